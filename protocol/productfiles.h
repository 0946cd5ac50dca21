#pragma once

// The files the programs write for the user in the product's folder. An update package never
// holds one of them: the updater refuses such a package before anything is written, and the
// maker's publishing refuses to build it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The updater's proxy settings (scrambled, the proxy password among them).
inline constexpr const char* ProxySettingsFileName = "ProxyUPD.prm";
// The settings store's file, where there is no registry.
inline constexpr const char* SettingsFileName = "registry.ini";
// The lock of the product's folder while an update runs.
inline constexpr const char* UpdaterLockFileName = "morvaneupdater.lock";
// The update offer page the launcher writes.
inline constexpr const char* OfferPageName = "maj.htm";
// The history of the analyses.
inline constexpr const char* HistoryDatabaseName = "historique.sqlite";
// A package being downloaded: the product number followed by this.
inline constexpr const char* PartFileSuffix = ".zip.part";

struct UsersFile {
    std::string name;  // as the package names it
    std::string what;  // what it holds for the user, in French
};

// The user's file that a path relative to the product's folder ("/" or "\" between its parts)
// names, letter case aside, or nothing. extra: further relative paths of the user's files (the
// settings file, when it lies in the product's folder).
std::optional<UsersFile> UsersFileAt(std::string_view relative, const std::vector<std::string>& extra = {});
