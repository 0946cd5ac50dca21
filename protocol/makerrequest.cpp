/*
 * Form coding for requests to the maker's server: FormEncode escapes a text byte by byte, and
 * DecodeForm splits a body into pairs and decodes each name and value with DecodeFormValue.
 */
#include "protocol/makerrequest.h"

#include "text/asciitext.h"

namespace {

char HexDigit(int v) {
    return "0123456789ABCDEF"[v & 0xF];
}

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::string FormEncode(std::string_view text, FormKeep keep) {
    const bool keepDashAndLine = keep == FormKeep::LettersDigitsDashAndLine;
    std::string out;
    // Every byte takes at most three characters ("%XX"), so this one reservation covers the worst
    // case.
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ') {
            out += '+';
        } else if (IsAsciiAlnum(c) || (keepDashAndLine && (c == '-' || c == '_'))) {
            out += ch;
        } else {
            out += '%';
            // The byte 0xE9 gives "%E9": 0xE9 >> 4 is 14, which HexDigit turns into E, and its low
            // four bits are 9.
            out += HexDigit(c >> 4);
            out += HexDigit(c);
        }
    }
    return out;
}

std::string DecodeFormValue(std::string_view text) {
    return PercentDecoded(text, true);
}

std::map<std::string, std::string> DecodeForm(std::string_view body) {
    std::map<std::string, std::string> values;
    size_t start = 0;
    // The <= lets the last pair, which has no "&" after it, be read. An empty body or a trailing
    // "&" yields an empty pair, which is skipped.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view pair = body.substr(start, end - start);
        if (!pair.empty()) {
            const size_t equals = pair.find('=');
            const std::string name = DecodeFormValue(pair.substr(0, equals));
            const std::string value =
                equals == std::string_view::npos ? std::string() : DecodeFormValue(pair.substr(equals + 1));
            // emplace leaves a name already present alone, so the first value is the one kept.
            values.emplace(name, value);
        }
        start = end + 1;
    }
    return values;
}
