#include "updater/proxysettingsfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "text/windows1252.h"
#include "updater/UnitTrelvoCrypto.h"

namespace {

// Five fields of at most 255 characters and their length bytes.
constexpr size_t kLargestFile = 5 * (3 + MaxFieldLength);

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The longest start of a UTF-8 text that holds at most limit bytes and ends on a whole character.
std::string_view WholeCharactersWithin(std::string_view utf8, size_t limit) {
    if (utf8.size() <= limit) return utf8;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    return utf8.substr(0, end);
}

}  // namespace

std::string StoredFieldText(std::string_view utf8) {
    // Not UTF-8 at all: its characters are kept as far as Windows-1252 can.
    if (!IsValidUtf8(utf8)) return Utf8ToWindows1252Lossy(utf8).substr(0, MaxFieldLength);
    const std::string_view text = utf8;
    // Windows-1252 writes the text when the text comes back whole from it ("?" stands for what it
    // cannot write).
    if (const std::optional<std::string> windows1252 = Utf8ToWindows1252(text);
        windows1252 && Windows1252ToUtf8(*windows1252) == text && !windows1252->starts_with(kUtf8Mark)) {
        return windows1252->substr(0, MaxFieldLength);
    }
    return std::string(kUtf8Mark) + std::string(WholeCharactersWithin(text, MaxFieldLength - kUtf8Mark.size()));
}

std::string FieldTextOf(std::string_view stored) {
    if (stored.starts_with(kUtf8Mark) && IsValidUtf8(stored.substr(kUtf8Mark.size())))
        return std::string(stored.substr(kUtf8Mark.size()));
    return Windows1252ToUtf8(stored);
}

std::string ProxySettingsBytes(const ProxyPanelValues& values) {
    const std::string* texts[] = {&values.host, &values.port, &values.user, &values.password};
    std::string bytes = ScrambleField(values.useProxy ? "VRAI" : "FAUX", FieldStartValues[0]);
    for (size_t i = 0; i < 4; ++i) bytes += ScrambleField(StoredFieldText(*texts[i]), FieldStartValues[i + 1]);
    return bytes;
}

ProxySettingsRead ReadProxySettingsBytes(std::string_view bytes) {
    ProxySettingsRead read;
    size_t pos = 0;
    for (size_t field = 0; field < read.fields.size(); ++field) {
        if (bytes.size() - pos < 3) return read;
        const auto byte = [&](size_t i) {
            return static_cast<size_t>(static_cast<unsigned char>(bytes[pos + i]));
        };
        const size_t length = byte(0) * 65025 + byte(1) * 255 + byte(2);
        pos += 3;
        if (length > MaxFieldLength || bytes.size() - pos < length) return read;
        read.fields[field] = FieldTextOf(UnscrambleText(bytes.substr(pos, length), FieldStartValues[field]));
        pos += length;
    }
    read.complete = true;
    return read;
}

bool WriteProxySettingsFile(const std::filesystem::path& file, const ProxyPanelValues& values) {
    const std::string bytes = ProxySettingsBytes(values);
#ifdef _WIN32
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
#else
    // The file holds a password: only its owner reads it, from the moment it exists.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    return closed && written == bytes.size();
#endif
}

std::optional<std::string> ReadProxySettingsFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // Whatever follows the five fields is never read.
    std::string bytes(kLargestFile, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return std::nullopt;
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}
