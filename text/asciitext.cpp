/*
 * Byte-level helpers that treat text as single bytes. The case changes copy the input and alter
 * only A to Z or a to z. TrimmedView returns a view into the caller's text, and Trimmed copies
 * that view. SplitLines cuts at line feeds, and PercentDecoded turns %XX escapes into bytes
 * through HexValue.
 */
#include "text/asciitext.h"

std::string LowerCaseAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string UpperCaseAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string_view TrimmedView(std::string_view text, std::string_view blanks) {
    const size_t first = text.find_first_not_of(blanks);
    // Text that is empty or made only of blanks gives an empty view; this avoids calling substr
    // from npos.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string Trimmed(std::string_view text, std::string_view blanks) {
    return std::string(TrimmedView(text, blanks));
}

std::vector<std::string> SplitLines(std::string_view text, bool dropCarriageReturns) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        // "a\n\nb" yields "a", "", "b", while "a\n" yields only "a", because start then equals the
        // size and the loop stops.
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (dropCarriageReturns && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

namespace {

// Gives 0 to 15 for a hexadecimal digit, or -1 so that callers can reject a non-digit.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string PercentDecoded(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (plusIsSpace && c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}
