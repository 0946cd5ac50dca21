#pragma once

// The updater's settings file "ProxyUPD.prm": five scrambled fields, the proxy switch ("VRAI"
// or "FAUX"), host, port, user name and password. The values are UTF-8 text. In the file, a
// text that Windows-1252 can write is stored in Windows-1252, as it always was, so that every
// updater reads it; any other text is stored as UTF-8 after the byte order mark EF BB BF (which
// no Windows-1252 text of the file begins with), which older updaters read as a longer text of
// their own characters. A stored field holds at most 255 bytes: a longer UTF-8 text is cut at
// the last whole character that fits.

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/proxysettings.h"
#include "protocol/productfiles.h"

// What the proxy panel shows and the file holds.
struct ProxyPanelValues {
    bool useProxy = false;
    std::string host;
    std::string port;
    std::string user;
    std::string password;
};

// The bytes of one text in a field, before scrambling, and the text of a field's bytes.
std::string StoredFieldText(std::string_view utf8);
std::string FieldTextOf(std::string_view stored);

// The file's bytes for the values.
std::string ProxySettingsBytes(const ProxyPanelValues& values);

// The fields of a file's bytes, read in order until one runs past the end (or claims more than
// 255 characters): the texts read so far (UTF-8), and whether all five were read.
struct ProxySettingsRead {
    std::array<std::optional<std::string>, 5> fields;
    bool complete = false;
};
ProxySettingsRead ReadProxySettingsBytes(std::string_view bytes);

// Writes the file, readable and writable by its owner only; false when it could not be written
// whole.
bool WriteProxySettingsFile(const std::filesystem::path& file, const ProxyPanelValues& values);

// The file's bytes (as far as five fields can reach), or nothing when it cannot be read.
std::optional<std::string> ReadProxySettingsFile(const std::filesystem::path& file);
