// How well the main content is found, and what it costs.
//
//     extraction-eval [--pages] [--cap] [--text NAME] DIR
//         For every DIR/NAME.html.gz beside its expected main text DIR/NAME.txt: precision,
//         recall and F1 of the main content's 4-word shingles against the expected text's (the
//         shingle counts of each page compared, then averaged over the pages), and the same for
//         the whole page's text. --pages prints each page's figures, worst first; --cap reads
//         only what the fetcher keeps of a page (its first PageSizeCap characters); --text NAME
//         prints the main text of one page.
//
//     extraction-eval --analyse [--main-content] PAGE...
//         Analyses each page file as the engine does (lines, scanner, figures), with the main
//         content found first and the figures counted on it with --main-content: the program
//         whose instructions scripts/bench counts.

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/datamodule.h"
#include "engine/maincontent.h"
#include "engine/pagelines.h"
#include "engine/procedureanalyse.h"
#include "text/windows1252.h"

namespace {

// Reads the whole file in 64 KiB chunks. A file that cannot be opened gives an empty string, so a
// missing expected text is compared as an empty one.
std::string ReadFile(const std::filesystem::path& path) {
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[1 << 16];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

// Decompresses through zlib in 64 KiB chunks. A file that cannot be opened gives an empty string,
// and a negative return from gzread ends the loop, keeping what was read so far.
std::string ReadGzip(const std::filesystem::path& path) {
    std::string out;
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) return out;
    char buffer[1 << 16];
    int n = 0;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    gzclose(file);
    return out;
}

// The page's lines as the engine cuts them, without the fetcher's cap unless asked.
PageLineList LinesOf(std::string_view bytes, bool cap) {
    PageLineList lines;
    // With the cap, the page goes through the fetcher's own loader, which cuts and caps the lines.
    if (cap) {
        int32_t fetched = 0;
        LoadMemoFromMemoryStream(lines, bytes, fetched);
        return lines;
    }
    // Without the cap, the bytes are split at every CR, LF or NUL and empty runs are dropped, so
    // "a\r\n\r\nb" gives the two lines "a" and "b".
    size_t begin = 0;
    // i runs up to bytes.size() inclusive, so a last line with no terminator is still kept.
    for (size_t i = 0; i <= bytes.size(); ++i) {
        if (i == bytes.size() || bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\0') {
            if (i > begin) lines.push_back(bytes.substr(begin, i - begin));
            begin = i + 1;
        }
    }
    return lines;
}

// Encodes one code point as 1 to 4 UTF-8 bytes, chosen by range. For example 0xE9 is below 0x800,
// so it becomes 0xC0|3 = 0xC3 followed by 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The entities pages write most, beside the numeric ones and the Latin-1 letters.
const std::unordered_map<std::string_view, char32_t>& NamedEntities() {
    // The table is built once, on the first call. Its keys are views of string literals, which
    // last for the whole program.
    static const std::unordered_map<std::string_view, char32_t> table = [] {
        std::unordered_map<std::string_view, char32_t> t = {
            {"amp", '&'},       {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
            {"nbsp", 0xA0},     {"rsquo", 0x2019}, {"lsquo", 0x2018}, {"rdquo", 0x201D}, {"ldquo", 0x201C},
            {"laquo", 0xAB},    {"raquo", 0xBB},   {"ndash", 0x2013}, {"mdash", 0x2014}, {"hellip", 0x2026},
            {"copy", 0xA9},     {"reg", 0xAE},     {"trade", 0x2122}, {"middot", 0xB7},  {"bull", 0x2022},
            {"deg", 0xB0},      {"euro", 0x20AC},  {"pound", 0xA3},   {"times", 0xD7},   {"shy", 0xAD},
            {"thinsp", 0x2009}, {"ensp", 0x2002},  {"emsp", 0x2003},  {"zwnj", 0x200C},  {"zwj", 0x200D},
            {"oelig", 0x153},   {"OElig", 0x152},  {"sbquo", 0x201A}, {"bdquo", 0x201E}, {"prime", 0x2032},
            {"frac12", 0xBD},   {"iexcl", 0xA1},   {"iquest", 0xBF},  {"sect", 0xA7},    {"para", 0xB6},
        };
        // latin[c] names the letter at U+00C0 + c. The two null slots, U+00D7 and U+00F7, are
        // skipped because they are not letters; "times" is in the list above.
        static const char* const latin[64] = {
            "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig", "Ccedil",
            "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc", "Iuml",
            "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",  nullptr,
            "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN", "szlig",
            "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig", "ccedil",
            "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc", "iuml",
            "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",  nullptr,
            "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn", "yuml"};
        for (char32_t c = 0; c < 64; ++c) {
            // emplace leaves an existing key unchanged, so a name already in t keeps its first
            // value.
            if (latin[c] != nullptr) t.emplace(latin[c], 0xC0 + c);
        }
        return t;
    }();
    return table;
}

// The text of a page's block as UTF-8: the page's bytes read as UTF-8 (as Windows-1252 when they
// are not), entities decoded.
std::string ToUtf8(std::string_view text) {
    std::string source(text);
    // Bytes that are ASCII, or that Utf8ToWindows1252 accepts, are kept as they are. Any other
    // bytes are read as Windows-1252 and converted to UTF-8.
    if (!IsAscii(source) && !Utf8ToWindows1252(source).has_value()) source = Windows1252ToUtf8(text);
    std::string out;
    for (size_t i = 0; i < source.size(); ++i) {
        if (source[i] != '&') {
            out += source[i];
            continue;
        }
        // An entity must close with ';' no more than 12 characters after the '&', which allows a
        // name of at most 11 characters. Otherwise the '&' is copied literally and scanning goes
        // on with the next character.
        const size_t semicolon = source.find(';', i + 1);
        if (semicolon == std::string::npos || semicolon - i > 12) {
            out += '&';
            continue;
        }
        const std::string_view name(source.data() + i + 1, semicolon - i - 1);
        char32_t c = 0;
        // A numeric entity is decimal, or hexadecimal after x or X. At most 7 digits are allowed,
        // so stoul cannot overflow. For example "&#x20AC;" gives 0x20AC, which is written as the
        // three bytes E2 82 AC.
        if (!name.empty() && name[0] == '#') {
            const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
            const std::string digits(name.substr(hex ? 2 : 1));
            if (!digits.empty() && digits.size() <= 7 &&
                digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") == std::string::npos)
                c = static_cast<char32_t>(std::stoul(digits, nullptr, hex ? 16 : 10));
            // Values beyond the last Unicode code point, like &#0; and unknown names, leave c at
            // 0.
            if (c > 0x10FFFF) c = 0;
        } else if (const auto it = NamedEntities().find(name); it != NamedEntities().end()) {
            c = it->second;
        }
        // The entity is left undecoded. Only the '&' is copied here; the rest of it, such as
        // "foo;", is copied by the following iterations, so "&foo;" stays "&foo;".
        if (c == 0) {
            out += '&';
            continue;
        }
        AppendUtf8(out, c);
        // The loop's ++i then moves past the ';'. The decoded text is never scanned again, so
        // "&amp;amp;" decodes once, to "&amp;".
        i = semicolon;
    }
    return out;
}

// Whether a code point is part of a word: letters and digits of any script, as a regular
// expression's \w takes them (punctuation, symbols and spaces of Unicode are not).
bool IsWordCodePoint(char32_t c) {
    // In ASCII, letters, digits and underscore count as word characters.
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    // Between 0x80 and 0xBF, only the ordinal indicators, the micro sign and the superscript
    // digits count.
    if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA || c == 0xB2 || c == 0xB3 || c == 0xB9;
    if (c == 0xD7 || c == 0xF7) return false;
    if (c >= 0x2000 && c <= 0x2BFF) return false;  // punctuation, symbols, arrows, shapes
    if (c >= 0x2E00 && c <= 0x2E7F) return false;
    if (c >= 0x3000 && c <= 0x303F) return false;
    if (c >= 0xFE30 && c <= 0xFE4F) return false;
    if (c >= 0xFF00 && c <= 0xFF0F) return false;
    if (c >= 0xFF1A && c <= 0xFF20) return false;
    if (c >= 0xFFF0 && c <= 0xFFFF) return false;
    if (c >= 0x1F000) return false;  // emoji and pictographs
    // Any code point not excluded by the ranges above counts as part of a word, whichever script
    // it belongs to.
    return true;
}

// Decodes UTF-8 by its lead byte alone, without checking the continuation bytes, and copies each
// word's bytes unchanged. A lead byte too close to the end, or a stray continuation byte, is taken
// as a single code point equal to the byte. For example "l'été" gives the tokens "l" and "été".
std::vector<std::string> Tokens(std::string_view text) {
    std::vector<std::string> tokens;
    std::string token;
    size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        char32_t c = byte;
        size_t length = 1;
        if (byte >= 0xF0 && i + 3 < text.size()) {
            c = (byte & 0x07u) << 18 | (text[i + 1] & 0x3Fu) << 12 | (text[i + 2] & 0x3Fu) << 6 |
                (text[i + 3] & 0x3Fu);
            length = 4;
        } else if (byte >= 0xE0 && i + 2 < text.size()) {
            c = (byte & 0x0Fu) << 12 | (text[i + 1] & 0x3Fu) << 6 | (text[i + 2] & 0x3Fu);
            length = 3;
        } else if (byte >= 0xC0 && i + 1 < text.size()) {
            c = (byte & 0x1Fu) << 6 | (text[i + 1] & 0x3Fu);
            length = 2;
        }
        if (IsWordCodePoint(c)) {
            token.append(text.substr(i, length));
        } else if (!token.empty()) {
            tokens.push_back(std::move(token));
            token.clear();
        }
        i += length;
    }
    if (!token.empty()) tokens.push_back(std::move(token));
    return tokens;
}

// Counts every run of 4 consecutive tokens: a b c d e gives "a\x01b\x01c\x01d\x01" and
// "b\x01c\x01d\x01e\x01". Fewer than 4 tokens make a single shingle of all of them, and no tokens
// make an empty map.
std::unordered_map<std::string, int> Shingles(std::string_view text) {
    constexpr size_t kWords = 4;
    const std::vector<std::string> tokens = Tokens(text);
    std::unordered_map<std::string, int> shingles;
    const size_t count = tokens.size() >= kWords ? tokens.size() - kWords + 1 : 1;
    for (size_t i = 0; i < count; ++i) {
        std::string shingle;
        for (size_t k = i; k < std::min(i + kWords, tokens.size()); ++k) {
            shingle += tokens[k];
            // The separator after each token keeps ("ab", "c") apart from ("a", "bc").
            shingle += '\x01';
        }
        if (!shingle.empty()) ++shingles[shingle];
    }
    return shingles;
}

struct Match {
    // Tp counts shingles found in both texts, Fp those found only in the found text, and Fn those
    // found only in the expected text.
    double Tp = 0, Fp = 0, Fn = 0;  // shares of the page's shingles
};

// Compares the shingles as multisets. For example, expected {x:2, y:1} against found {x:1, z:1}
// gives Tp 1, Fn 2 and Fp 1, which become 0.25, 0.5 and 0.25 of 4. Dividing by the sum leaves the
// ratios unchanged.
Match Compare(std::string_view expected, std::string_view found) {
    const auto truth = Shingles(expected);
    const auto guess = Shingles(found);
    Match m;
    for (const auto& [key, count] : truth) {
        const auto it = guess.find(key);
        const int other = it == guess.end() ? 0 : it->second;
        m.Tp += std::min(count, other);
        m.Fn += std::max(0, count - other);
    }
    for (const auto& [key, count] : guess) {
        const auto it = truth.find(key);
        const int other = it == truth.end() ? 0 : it->second;
        m.Fp += std::max(0, count - other);
    }
    const double sum = m.Tp + m.Fp + m.Fn;
    if (sum > 0) {
        m.Tp /= sum;
        m.Fp /= sum;
        m.Fn /= sum;
    }
    return m;
}

double PrecisionOf(const Match& m) {
    // Two empty texts, or two identical ones, score 1. Found text with no shingles scores 0 when
    // some were expected.
    if (m.Fp == 0 && m.Fn == 0) return 1;
    if (m.Tp == 0 && m.Fp == 0) return 0;
    return m.Tp / (m.Tp + m.Fp);
}

double RecallOf(const Match& m) {
    if (m.Fp == 0 && m.Fn == 0) return 1;
    if (m.Tp == 0 && m.Fn == 0) return 0;
    return m.Tp / (m.Tp + m.Fn);
}

struct Scores {
    double Precision = 0, Recall = 0, F1 = 0;
};

// A page enters the precision average only if it has found shingles, and the recall average only
// if it has expected ones. F1 comes from the two averages, so precision 0.5 and recall 1/3 give
// 0.4.
Scores Average(const std::vector<Match>& matches) {
    double precision = 0, recall = 0;
    size_t withGuess = 0, withTruth = 0;
    for (const Match& m : matches) {
        if (m.Tp + m.Fp > 0) {
            precision += PrecisionOf(m);
            ++withGuess;
        }
        if (m.Tp + m.Fn > 0) {
            recall += RecallOf(m);
            ++withTruth;
        }
    }
    Scores s;
    s.Precision = withGuess ? precision / static_cast<double>(withGuess) : 0;
    s.Recall = withTruth ? recall / static_cast<double>(withTruth) : 0;
    s.F1 = s.Precision + s.Recall > 0 ? 2 * s.Precision * s.Recall / (s.Precision + s.Recall) : 0;
    return s;
}

// Every block ends with a newline. A newline is not a word character, so no shingle joins the end
// of one block to the start of the next.
std::string Joined(const std::vector<std::string>& blocks) {
    std::string text;
    for (const std::string& block : blocks) {
        text += ToUtf8(block);
        text += '\n';
    }
    return text;
}

int Evaluate(const std::filesystem::path& dir, bool perPage, bool cap, const std::string& show) {
    std::vector<std::filesystem::path> pages;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // Only names with something before ".html.gz" are kept. Sorting gives the pages the same
        // order on every run.
        if (name.size() > 8 && name.ends_with(".html.gz")) pages.push_back(entry.path());
    }
    std::sort(pages.begin(), pages.end());
    struct PageScore {
        std::string Name;
        Match Main, Whole;
        bool Found;
        double Kept;
    };
    std::vector<PageScore> scores;
    std::vector<Match> main, whole;
    size_t notFound = 0;
    for (const auto& path : pages) {
        const std::string file = path.filename().string();
        const std::string name = file.substr(0, file.size() - 8);
        // With --text, every other page is skipped. The first page with that name prints its main
        // text and returns below.
        if (!show.empty() && name != show) continue;
        const std::string expected = ReadFile(dir / (name + ".txt"));
        const PageLineList lines = LinesOf(ReadGzip(path), cap);
        const MainContent content = FindMainContent(lines);
        const std::string found = Joined(MainContentText(lines, content));
        if (name == show) {
            std::fwrite(found.data(), 1, found.size(), stdout);
            return 0;
        }
        // A default MainContent gives the whole page's text, which is scored against the same
        // expected text.
        const std::string all = Joined(MainContentText(lines, MainContent{}));
        scores.push_back({name, Compare(expected, found), Compare(expected, all), content.Found,
                          content.PageChars ? static_cast<double>(content.KeptChars) /
                                                  static_cast<double>(content.PageChars)
                                            : 0});
        main.push_back(scores.back().Main);
        whole.push_back(scores.back().Whole);
        if (!content.Found) ++notFound;
    }
    // Reaching this point with a name given means no page had that name.
    if (!show.empty()) {
        std::fprintf(stderr, "extraction-eval: no page %s\n", show.c_str());
        return 1;
    }
    if (perPage) {
        // Each page's F1 comes from its own precision and recall. The ascending sort puts the
        // worst pages first.
        const auto f1 = [](const Match& m) {
            const double p = PrecisionOf(m), r = RecallOf(m);
            return p + r > 0 ? 2 * p * r / (p + r) : 0.0;
        };
        std::sort(scores.begin(), scores.end(),
                  [&](const PageScore& a, const PageScore& b) { return f1(a.Main) < f1(b.Main); });
        std::printf("%-24s %6s %6s %6s %6s %5s %s\n", "page", "F1", "prec.", "recall", "whole", "kept", "");
        for (const PageScore& s : scores) {
            std::printf("%-24s %6.3f %6.3f %6.3f %6.3f %4.0f%% %s\n", s.Name.c_str(), f1(s.Main),
                        PrecisionOf(s.Main), RecallOf(s.Main), f1(s.Whole), 100 * s.Kept,
                        s.Found ? "" : "(whole page)");
        }
        std::printf("\n");
    }
    const Scores m = Average(main);
    const Scores w = Average(whole);
    std::printf("%zu pages%s, 4-word shingles      F1  precision  recall\n", pages.size(),
                cap ? " cut at the fetcher's cap" : "");
    std::printf(
        "main content                      %6.3f  %9.3f  %6.3f   (%zu pages without one: whole page)\n", m.F1,
        m.Precision, m.Recall, notFound);
    std::printf("whole page (today's figures)      %6.3f  %9.3f  %6.3f\n", w.F1, w.Precision, w.Recall);
    return 0;
}

// One engine serves every file, and its page counters are reset before each one. Each file is
// loaded through the capped loader, and the SignificantWords of all the files are summed.
int Analyse(const std::vector<std::string>& files, bool mainContent) {
    const TdataM dataM;
    AnalysisEngine engine(dataM);
    int64_t words = 0;
    PageLineList lines;
    for (const std::string& file : files) {
        const std::string bytes = ReadFile(file);
        engine.ResetPageCounters();
        lines.clear();
        int32_t fetched = 0;
        LoadMemoFromMemoryStream(lines, bytes, fetched);
        if (mainContent) {
            const MainContent content = FindMainContent(lines);
            // content is found first, and the analysis counts its figures on it.
            engine.AnalysePage(lines, &content);
        } else {
            engine.AnalysePage(lines);
        }
        words += engine.SummarisePage("hotel", 200).Summary.SignificantWords;
    }
    // The total alone is printed, as one number on stdout.
    std::printf("%lld\n", static_cast<long long>(words));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool perPage = false, cap = false, analyse = false, mainContent = false;
    std::string show;
    std::vector<std::string> rest;
    // Flags may come in any order, and everything else is positional. A "--text" with no name
    // after it becomes positional and leads to the usage message.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--pages") {
            perPage = true;
        } else if (args[i] == "--cap") {
            cap = true;
        } else if (args[i] == "--analyse") {
            analyse = true;
        } else if (args[i] == "--main-content") {
            mainContent = true;
        } else if (args[i] == "--text" && i + 1 < args.size()) {
            show = args[++i];
        } else {
            rest.push_back(args[i]);
        }
    }
    // --analyse comes first; --pages, --cap and --text are then ignored.
    if (analyse) return Analyse(rest, mainContent);
    // Exactly one folder is required; anything else prints the usage and exits with 2.
    if (rest.size() != 1) {
        std::fprintf(stderr,
                     "usage: extraction-eval [--pages] [--cap] [--text NAME] DIR\n"
                     "       extraction-eval --analyse [--main-content] PAGE...\n");
        return 2;
    }
    return Evaluate(rest[0], perPage, cap, show);
}
