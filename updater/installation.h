#pragma once

// The installation of a package: the archive checked and extracted into the extraction folder,
// then everything below its PROGRAM folder installed over the product's folder as one
// transaction (platform/installtransaction.h): whole or not at all, whenever the process dies.
// Both run on a thread of their own; their progress callbacks may throw to abandon them.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// Why a package cannot be installed.
enum class PackageProblem {
    Damaged,   // missing, not a zip archive, or its data does not read back
    Unsafe,    // names that leave the folder or clash, links
    TooLarge,  // more content than any package may hold
    NoRoom,    // its content does not fit the free space of the product's folder
    Unwritable,
    UsersFile,  // it holds a file the programs write for the user (File() names it)
};

class ExtractionError : public std::runtime_error {
public:
    ExtractionError(PackageProblem problem, const std::string& what, std::string file = {},
                    std::string usersWhat = {})
        : std::runtime_error(what),
          problem_(problem),
          file_(std::move(file)),
          usersWhat_(std::move(usersWhat)) {}
    PackageProblem Problem() const { return problem_; }
    // For UsersFile: the file's path below the product's folder, and what it holds for the user
    // (French).
    const std::string& File() const { return file_; }
    const std::string& UsersWhat() const { return usersWhat_; }

private:
    PackageProblem problem_;
    std::string file_;
    std::string usersWhat_;
};

// A file of the package could not be put in place; what() names it.
class InstallError : public std::runtime_error {
public:
    InstallError(const std::filesystem::path& target, const std::string& why)
        : std::runtime_error(why), target_(target) {}
    const std::filesystem::path& Target() const { return target_; }

private:
    std::filesystem::path target_;
};

// The largest content an update package may unpack to.
inline constexpr uint64_t MaxPackageContentBytes = uint64_t{2} << 30;

// Extracts the archive into the extraction folder (created when missing, kept afterwards), then
// deletes the archive; ExtractionError before anything is written when the archive is refused.
// Its content is written twice (extracted, then installed): it must fit twice in freeBytes, the
// free space of the product's folder. A package whose PROGRAM folder holds one of the user's files
// (protocol/productfiles.h, and the further relative paths usersFiles) is refused.
// progress: bytes read by the check, then written (twice the content in all); onEntries: the
// entries once checked.
struct ExtractionHooks {
    std::function<void(uint64_t bytes)> progress;
    std::function<void(uint64_t contentBytes)> onContent;
    std::vector<std::string> usersFiles;
};
void ExtractPackage(const std::filesystem::path& archive, const std::filesystem::path& extractionFolder,
                    uint64_t freeBytes, const ExtractionHooks& hooks = {});

// The free space of the file system that holds folder (the largest value when it cannot be told).
uint64_t FreeSpaceOf(const std::filesystem::path& folder);

// The programs that state the version, relative to the product's folder: installed after every
// other file.
inline const std::vector<std::string> VersionPrograms = {
    "Quenby_Ardentis",    "Quenby_Ardentis.exe",    "morvaneupdater",
    "morvaneupdater.exe", "PROGRAM/morvaneupdater", "PROGRAM/morvaneupdater.exe"};

class Installer {
public:
    // Every file below sourceRoot goes to the same place below targetRoot.
    Installer(std::filesystem::path sourceRoot, std::filesystem::path targetRoot);

    // A file that cannot be written beside its target is tried this many times in all, with the
    // wait between tries.
    int Attempts = 5;
    std::chrono::milliseconds RetryDelay{500};
    std::function<void(std::chrono::milliseconds)> Wait = [](std::chrono::milliseconds) {};
    // How one file is written under its staged name beside its target (a copy, synced, by
    // default); false when it could not be.
    std::function<bool(const std::filesystem::path& source, const std::filesystem::path& staged)> Replace;
    // Installed after every other file (relative to the target root).
    std::vector<std::string> LastFiles = VersionPrograms;
    // Bytes staged so far; may throw to abandon the installation (nothing is then replaced).
    std::function<void(uint64_t staged)> OnProgress = [](uint64_t) {};

    // Checks every target before anything is written: a file where a folder must go, a folder
    // where a file must go, or a target that cannot be written throws InstallError naming it.
    void CheckTargets();

    // Walks the source root (nothing when it is missing) and installs everything below it as one
    // transaction, once every target has been checked; InstallError (with nothing changed) when
    // a file cannot be put in place.
    void InstallAll();

private:
    std::filesystem::path TargetOf(const std::string& path) const;
    std::filesystem::path RelativeOf(const std::string& path) const;

    std::filesystem::path sourceRoot_;
    std::filesystem::path targetRoot_;
};
