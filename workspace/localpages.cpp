#include "workspace/localpages.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/pagelines.h"
#include "text/asciitext.h"
#include "text/windows1252.h"

namespace {

constexpr std::string_view kFileScheme = "file://";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns each valid %XX escape into its byte, so "a%20b" becomes "a b"; an incomplete or non-hex
// escape such as "%4" or "%zz" is kept as typed.
std::string PercentDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The error_code overload keeps a missing or inaccessible path from throwing; such a path just
// gives false.
bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

bool IsFileAddress(const std::string& address) {
    return LowerCaseAscii(address.substr(0, kFileScheme.size())) == kFileScheme;
}

std::string LocalPagePath(const std::string& address) {
    const std::string typed = Windows1252ToUtf8(address);
    if (!IsFileAddress(address)) return typed;
    // file:///path or file://localhost/path; the escapes stand for UTF-8 bytes.
    std::string_view rest = std::string_view(typed).substr(kFileScheme.size());
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return {};
    const std::string host = LowerCaseAscii(rest.substr(0, slash));
    if (!host.empty() && host != "localhost") return {};
    std::string_view path = rest.substr(slash);
    path = path.substr(0, path.find_first_of("?#"));
    return PercentDecoded(path);
}

bool LocalPages::Load(const std::string& address, const std::string& path) {
    if (!IsRegularFile(path)) return false;
    if (!std::ifstream(path, std::ios::binary)) return false;
    // A later Load for the same address replaces its path.
    paths_[address] = path;
    return true;
}

std::string LocalPages::PathOf(const std::string& address) const {
    const auto it = paths_.find(address);
    return it != paths_.end() ? it->second : LocalPagePath(address);
}

bool LocalPages::Serves(const std::string& address) const {
    return paths_.count(address) != 0 || IsFileAddress(address) || IsRegularFile(LocalPagePath(address));
}

// State is reset first, so a throw leaves no lines and status 0, with the failure Unreadable
// unless a later step changed it.
void LocalPages::Charge(const std::string& url) {
    engine_.DocumentLines.clear();
    engine_.PageTruncated = false;
    engine_.AnswerSaysUtf8 = false;
    status_ = 0;
    failure_ = FetchFailure::Unreadable;
    fullSize_ = -1;
    const std::string path = PathOf(url);
    if (!IsRegularFile(path)) throw std::runtime_error("Fichier introuvable : " + Utf8ToWindows1252Lossy(path));
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Fichier illisible : " + Utf8ToWindows1252Lossy(path));
    int32_t fetched = 0;
    PageLineSplitter splitter(engine_.DocumentLines, fetched);
    char block[64 * 1024];
    bool going = true;
    bool first = true;
    while (going && in) {
        in.read(block, sizeof block);
        const std::streamsize got = in.gcount();
        if (got <= 0) continue;
        const std::string_view bytes(block, static_cast<size_t>(got));
        // Only the first TextProbeBytes bytes of the first block are probed for a NUL.
        if (first && bytes.substr(0, TextProbeBytes).find('\0') != std::string_view::npos) {
            // Not text: an image, an archive, a document of a word processor.
            engine_.DocumentLines.clear();
            failure_ = FetchFailure::NotHtml;
            status_ = 200;  // read as every local page is, but no page
            throw std::runtime_error("fichier qui n'est pas du texte");
        }
        first = false;
        going = splitter.Add(bytes);
    }
    // bad() marks a read error, as opposed to the end of file that ends the loop normally.
    if (in.bad()) {
        engine_.DocumentLines.clear();
        throw std::runtime_error("Fichier illisible : " + Utf8ToWindows1252Lossy(path));
    }
    // Truncated when the splitter refused more bytes or Finish failed; only then is the file's
    // full size recorded, otherwise FullSize stays -1.
    engine_.PageTruncated = !(going && splitter.Finish());
    failure_ = FetchFailure::None;
    status_ = 200;
    if (engine_.PageTruncated) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        if (!ec) fullSize_ = static_cast<int64_t>(size);
    }
}
