/*
 * Recomputes the page analysis in the slowest direct way so that the engine's figures can be
 * checked against it. AnalysePage walks every byte of every line, gathers the text between tags,
 * and hands it to AddBlock at each boundary tag; AddBlock decodes, lower-cases, strips
 * punctuation, optionally folds accents and splits the text into words. The words fill Blocks and
 * the two counters, and they take ids from Vocabulary. NewPage clears the blocks and counters but
 * keeps Vocabulary, so a word keeps its id from page to page. Summarise reads what the last
 * AnalysePage left.
 */
#pragma once

// The analysis written the plain way, rule after rule, with nothing done for speed: the
// engine's figures must always be the same as these.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/UnitTrelvoHTMLanalyse.h"
#include "engine/datamodule.h"
#include "engine/procedureanalyse.h"
#include "text/windows1252.h"

// The decoding as the rules state it, one table row after the other, each replacing its first
// occurrence while there is one. The engine's one-pass decoding must agree with it.
inline std::string ReferenceDecode(std::string rest) {
    std::string out;
    while (true) {
        // Numeric references are handled first, in one left-to-right scan: each "&#" up to the
        // next ';' is either turned into one byte or put back as it was.
        const size_t start = rest.find("&#");
        if (start == std::string::npos) break;
        out += rest.substr(0, start);
        rest.erase(0, start + 2);
        const size_t semi = rest.find(';');
        // With no ';' after it, the scan stops; the consumed "&#" is not put back, and what
        // follows is kept undecoded.
        if (semi == std::string::npos) break;
        const std::string content = rest.substr(0, semi);
        rest.erase(0, semi + 1);
        bool digits = !content.empty();
        for (const char c : content) digits = digits && c >= '0' && c <= '9';
        // The value counts, not the digits: leading zeros change nothing.
        const size_t first = content.find_first_not_of('0');
        const std::string significant = first == std::string::npos ? "0" : content.substr(first);
        // The value is taken modulo 256, e.g. "&#0065;" gives 65 and "&#321;" gives 321 % 256 =
        // 65. "&#99999999999;" has 11 significant digits, and 2147483648 is over the limit, so
        // both stay as written.
        if (digits && significant.size() <= 10 && std::stoll(significant) <= 2147483647LL) {
            out += static_cast<char>(std::stoll(significant) % 256);
        } else {
            out += "&#" + content + ";";
        }
    }
    std::string text = out + rest;
    const EntityTable& table = BuildEntityTable();
    // The search restarts from the beginning after each replacement, so a character just put in
    // can join the text after it into another match of the same row or a later one.
    for (int row = 1; row <= EntityTable::RowCount; ++row) {
        const std::string& entity = table.Row(row).Entity;
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity)) {
            text.replace(at, entity.size(), 1, table.Row(row).Character);
        }
    }
    return text;
}

// Strict UTF-8 read one character at a time, as the rules state it: nothing when the text is not
// valid UTF-8, and "?" for a character without a Windows-1252 form.
inline std::optional<std::string> ReferenceUtf8(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        // b(k) reads byte k of the character at i. Bytes after the lead are read only once the
        // length check below has passed.
        const auto b = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
        size_t length = 0;
        char32_t cp = 0;
        // The lead byte fixes the length. A continuation byte (0x80 to 0xBF) or anything from 0xF8
        // up cannot start a character.
        if (b(0) < 0x80) {
            length = 1;
            cp = b(0);
        } else if (b(0) >= 0xC0 && b(0) < 0xE0) {
            length = 2;
            cp = b(0) & 0x1F;
        } else if (b(0) >= 0xE0 && b(0) < 0xF0) {
            length = 3;
            cp = b(0) & 0x0F;
        } else if (b(0) >= 0xF0 && b(0) < 0xF8) {
            length = 4;
            cp = b(0) & 0x07;
        } else {
            return std::nullopt;
        }
        // A character cut off by the end of the text, such as a lone "\xC3", makes the whole text
        // invalid.
        if (i + length > text.size()) return std::nullopt;
        for (size_t k = 1; k < length; ++k) {
            if ((b(k) & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (b(k) & 0x3F);
        }
        const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Overlong forms are refused, e.g. "\xC0\xAF" decodes to 0x2F, below the two-byte minimum
        // 0x80. Surrogates and values past 0x10FFFF are refused too.
        if (cp < shortest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        int byte = -1;
        // The byte is found by trying all 256 Windows-1252 bytes, and the last match wins. A
        // character from outside the code page, such as a CJK ideograph, finds none.
        for (int c = 0; c < 256; ++c) {
            if (Windows1252ToCodePoint(static_cast<unsigned char>(c)) == cp) byte = c;
        }
        out += byte < 0 ? '?' : static_cast<char>(byte);
        i += length;
    }
    return out;
}

// Each of the first FoldRowCount table rows replaces every copy of its character with its plain
// spelling, in row order.
inline std::string ReferenceFold(std::string text) {
    const EntityTable& table = BuildEntityTable();
    for (int row = 1; row <= EntityTable::FoldRowCount; ++row) {
        const char c = table.Row(row).Character;
        for (size_t at = text.find(c); at != std::string::npos; at = text.find(c)) {
            text.replace(at, 1, table.Row(row).Plain);
        }
    }
    return text;
}

// Only A to Z change, and bytes from 128 up pass through.
inline std::string ReferenceLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Every Windows-1252 capital to its small letter, the letters listed one by one.
inline std::string ReferenceLowerWindows1252(std::string text) {
    // The two strings pair up by position. A byte listed in neither, such as 0xD7 between 0xD6 and
    // 0xD8, is kept.
    static const std::string capitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                        "\x8A\x8C\x8E\x9F"
                                        "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF"
                                        "\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD8\xD9\xDA\xDB\xDC\xDD\xDE";
    static const std::string smalls = "abcdefghijklmnopqrstuvwxyz"
                                      "\x9A\x9C\x9E\xFF"
                                      "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"
                                      "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF8\xF9\xFA\xFB\xFC\xFD\xFE";
    for (char& c : text) {
        const size_t at = capitals.find(c);
        if (at != std::string::npos) c = smalls[at];
    }
    return text;
}

// ASCII only, which is enough to match tag and attribute names.
inline std::string ReferenceUpper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The value of an attribute: after NAME= in the upper-cased tag, up to the closing quote, or
// unquoted up to a space, else up to a ">".
inline std::string ReferenceAttribute(const std::string& name, const std::string& tag) {
    // The key is found in the upper-cased copy, but the value is cut from the original tag at the
    // same offset, so its case is kept. Upper-casing ASCII never changes the length.
    const std::string upper = ReferenceUpper(tag);
    const std::string key = ReferenceUpper(name) + "=";
    const size_t at = upper.find(key);
    if (at == std::string::npos) return {};
    // The first "NAME=" anywhere in the tag is used. E.g. for "<img src=b.jpg alt=x title=Vue>",
    // alt gives "x" (cut at the space) and title gives "Vue" (no space, so cut at '>').
    const std::string rest = tag.substr(at + key.size());
    if (rest.empty()) return {};
    if (rest[0] == '"' || rest[0] == '\'') {
        const size_t close = rest.find(rest[0], 1);
        // A quote that is never closed gives an empty value.
        return close == std::string::npos ? std::string() : rest.substr(1, close - 1);
    }
    size_t end = rest.find(' ');
    if (end == std::string::npos) end = rest.find('>');
    return end == std::string::npos ? std::string() : rest.substr(0, end);
}

// The pieces of a text: up to the next space, or 999 characters once no space is left (the
// 1000th is dropped); each trimmed of characters 0 to 32, empty ones included.
inline std::vector<std::string> ReferencePieces(const std::string& text) {
    // Example: for 1200 'z' with no space, the pieces are 999 'z' from 0, then 200 'z' from 1000,
    // since character 999 is skipped. " a" gives "" and "a", but "a " gives only "a", as the loop
    // ends at the text's end.
    std::vector<std::string> pieces;
    size_t i = 0;
    bool spaceLeft = true;
    while (i < text.size()) {
        std::string piece;
        const size_t space = spaceLeft ? text.find(' ', i) : std::string::npos;
        if (space == std::string::npos) spaceLeft = false;
        if (spaceLeft) {
            piece = text.substr(i, space - i);
            i = space + 1;
        } else {
            piece = text.substr(i, 999);
            i += 1000;
        }
        while (!piece.empty() && static_cast<unsigned char>(piece.front()) <= 32) piece.erase(0, 1);
        while (!piece.empty() && static_cast<unsigned char>(piece.back()) <= 32) piece.pop_back();
        pieces.push_back(piece);
    }
    return pieces;
}

// Holds one page's blocks and word counts, plus a vocabulary that grows across pages. The call
// order is NewPage, then AnalysePage, then Summarise.
class ReferenceAnalysis {
public:
    ReferenceAnalysis(const TdataM& dataM, bool removeAccents)
        : dataM_(dataM), removeAccents_(removeAccents) {}

    // A word's id is its position here plus one, so id 0 is never given.
    std::vector<std::string> Vocabulary;
    std::vector<Block> Blocks;
    int32_t Significant = 0;
    int32_t Ignored = 0;

    void NewPage() {
        Blocks.clear();
        Significant = 0;
        Ignored = 0;
    }

    void AddBlock(const std::string& raw, int32_t kind) {
        if (raw.rfind("/*", 0) == 0) return;
        std::string text = ReferenceLowerWindows1252(ReferenceDecode(raw));
        for (char& c : text) {
            if (std::string_view(".,'\"!?;*/()-_").find(c) != std::string_view::npos) c = ' ';
        }
        if (removeAccents_) text = ReferenceFold(text);
        Block block;
        block.Kind = kind;
        for (const std::string& piece : ReferencePieces(text)) {
            if (piece.empty()) continue;
            // A piece under 3 bytes, or one in the data module's list, counts as ignored and gets
            // no id.
            if (piece.size() < 3 || dataM_.Contains(piece)) {
                ++Ignored;
                continue;
            }
            ++Significant;
            size_t id = 0;
            while (id < Vocabulary.size() && Vocabulary[id] != piece) ++id;
            if (id == Vocabulary.size()) Vocabulary.push_back(piece);
            block.WordIds.push_back(static_cast<int32_t>(id + 1));
        }
        // A block without a significant word is not kept, though its ignored words stay counted.
        if (block.WordIds.empty()) return;
        block.WordCount = static_cast<int32_t>(block.WordIds.size());
        Blocks.push_back(block);
    }

    // answerSaysUtf8: the HTTP answer named charset=utf-8.
    void AnalysePage(std::vector<std::string> lines, bool answerSaysUtf8 = false) {
        // The answer's charset starts the page off as UTF-8. A byte-order mark, the content check
        // or a later tag can also switch it on, and nothing switches it off.
        bool title = false, link = false, skipping = false, utf8 = answerSaysUtf8;
        // A byte-order mark: UTF-8, and no text.
        if (!lines.empty() && lines[0].rfind("\xEF\xBB\xBF", 0) == 0) {
            utf8 = true;
            lines[0].erase(0, 3);
        }
        // No tag holds CHARSET=, every line is UTF-8, one byte at least is from 80 up.
        if (!utf8) {
            std::string all;
            for (const std::string& line : lines) all += line;
            bool charsetTag = false;
            for (size_t open = all.find('<'); open != std::string::npos && !charsetTag;) {
                const size_t close = all.find('>', open);
                if (close == std::string::npos) break;
                charsetTag = ReferenceUpper(all.substr(open, close + 1 - open)).find("CHARSET=") != std::string::npos;
                open = all.find('<', close);
            }
            bool valid = true;
            for (const std::string& line : lines) valid = valid && ReferenceUtf8(line).has_value();
            bool high = false;
            for (const char c : all) high = high || static_cast<unsigned char>(c) > 127;
            utf8 = !charsetTag && valid && high;
        }
        std::array<bool, 6> heading{};
        std::string pending, tag;
        bool inTag = false;
        // Title beats every heading, a lower heading number beats a higher one, and a link beats
        // body text.
        const auto kind = [&]() -> int32_t {
            if (title) return ekTitle;
            const int32_t kinds[] = {0, ekH1, ekH2, ekH3, ekH4, ekH5};
            for (int l = 1; l <= 5; ++l) {
                if (heading[l]) return kinds[l];
            }
            return link ? ekA : ekBody;
        };
        const auto flush = [&] {
            std::string text = pending;
            pending.clear();
            // Text that is not valid UTF-8 is kept as its raw bytes, and so is text that decodes
            // to nothing.
            if (utf8) {
                const std::optional<std::string> decoded = ReferenceUtf8(text);
                if (decoded && !decoded->empty()) text = *decoded;
            }
            // Text inside script or style is thrown away here, but the flush still empties
            // pending.
            if (!skipping) AddBlock(text, kind());
        };
        // An attribute's value, decoded as a flushed text is.
        const auto attribute = [&](const char* name) {
            std::string value = ReferenceAttribute(name, tag);
            if (utf8) {
                const std::optional<std::string> decoded = ReferenceUtf8(value);
                if (decoded && !decoded->empty()) value = *decoded;
            }
            return value;
        };
        const auto starts = [](const std::string& upper, const char* prefix) {
            return upper.rfind(prefix, 0) == 0;
        };
        for (const std::string& line : lines) {
            for (const char c : line) {
                if (!inTag) {
                    if (c == '<') {
                        // The space keeps text on either side of a tag apart, e.g. "a<B>b" gives
                        // "a b".
                        if (!pending.empty()) pending += ' ';
                        tag = "<";
                        inTag = true;
                    } else if (c != '\t') {
                        pending += c;
                    }
                    continue;
                }
                tag += c;
                if (c != '>') continue;
                inTag = false;
                const std::string u = ReferenceUpper(tag);
                // A charset tag met partway through affects only text flushed after it.
                if (!utf8 && u.find("CHARSET=") != std::string::npos && u.find("UTF-8") != std::string::npos)
                    utf8 = true;
                int on = 0, off = 0;
                for (int l = 1; l <= 5; ++l) {
                    if (starts(u, ("<H" + std::to_string(l)).c_str())) on = l;
                    if (starts(u, ("</H" + std::to_string(l)).c_str())) off = l;
                }
                // The prefixes need their exact form. "</a >" is no boundary, though it still ends
                // the link. "<script>" (no space) neither flushes nor starts skipping. "</H3 >" is
                // no boundary, since u[4] is a space, yet it still clears heading 3.
                const bool boundary = starts(u, "</TITLE") || on != 0 || starts(u, "<A ") ||
                                      starts(u, "</A>") || starts(u, "<IMG ") || starts(u, "<BR") ||
                                      starts(u, "<TD") || starts(u, "<P") || starts(u, "<SCRIPT ") ||
                                      starts(u, "<STYLE ") || (off != 0 && u.size() >= 5 && u[4] == '>');
                if (boundary) flush();
                if (starts(u, "<SCRIPT ") || starts(u, "<STYLE ")) skipping = true;
                // A closing script or style tag discards pending text even when no opening tag
                // came before it.
                if (starts(u, "</SCRIPT") || starts(u, "</STYLE")) {
                    skipping = false;
                    pending.clear();
                }
                // Alt and title blocks come after the flush, so they follow the text that came
                // before the image.
                if (starts(u, "<IMG ")) {
                    const std::string alt = attribute("alt");
                    if (!alt.empty()) AddBlock(alt, ekImgAlt);
                    const std::string imgTitle = attribute("title");
                    if (!imgTitle.empty()) AddBlock(imgTitle, ekImgTitle);
                }
                if (starts(u, "</A")) link = false;
                if (starts(u, "<A ")) {
                    link = true;
                    const std::string linkTitle = attribute("title");
                    if (!linkTitle.empty()) AddBlock(linkTitle, ekATitle);
                }
                // The flags change only after the flush, so text before "<H1>" is flushed with the
                // kind that held until then.
                if (starts(u, "<TITLE")) title = true;
                if (on != 0) heading[on] = true;
                if (starts(u, "</TITLE")) title = false;
                if (off != 0) heading[off] = false;
            }
        }
        // The text after the last boundary counts, unless the page ends inside a tag.
        if (!inTag) flush();
    }

    // The figures of the page: rows in display order, densities in whole percent with halves to
    // the even neighbour.
    PageFigures Summarise(const std::string& keyword, int32_t status,
                          const std::vector<std::string>& lines) const {
        PageFigures figures;
        int64_t length = 0;
        // Each line counts two more bytes for its line break, e.g. lines "abc" and "de" give 9.
        for (const std::string& line : lines) length += static_cast<int64_t>(line.size()) + 2;
        figures.Summary = {Significant, Ignored, status, static_cast<int32_t>(length)};
        std::vector<int32_t> keywordIds;
        // The keyword is lower-cased but not folded here. A word written twice gives its id twice,
        // so each occurrence of it counts twice. An empty keyword matches nothing.
        for (const std::string& piece : ReferencePieces(ReferenceLowerWindows1252(keyword))) {
            for (size_t id = 0; id < Vocabulary.size(); ++id) {
                if (!piece.empty() && Vocabulary[id] == piece)
                    keywordIds.push_back(static_cast<int32_t>(id + 1));
            }
        }
        for (int row = 1; row <= DisplayRowCount; ++row) {
            ElementStats& stats = figures.Rows[row];
            int64_t occurrences = 0;
            for (const Block& block : Blocks) {
                if (block.Kind != ElementRows[row].Kind) continue;
                ++stats.Blocks;
                stats.Words += block.WordCount;
                for (const int32_t word : block.WordIds) {
                    for (const int32_t id : keywordIds) occurrences += word == id;
                }
            }
            stats.Occurrences = static_cast<int32_t>(occurrences);
            // The density is -1 when the row has no occurrence.
            stats.Density = -1;
            if (occurrences > 0 && stats.Words > 0) {
                const int64_t scaled = occurrences * 100;
                int64_t density = scaled / stats.Words;
                const int64_t twice = 2 * (scaled % stats.Words);
                // Examples: 1 occurrence in 3 words is 33 remainder 1, which stays 33. For 3 in 8,
                // 300/8 is 37 remainder 4, an exact half, and odd 37 becomes 38. For 1 in 8, 12
                // remainder 4 stays at the even 12.
                if (twice > stats.Words || (twice == stats.Words && density % 2 != 0)) ++density;
                stats.Density = static_cast<int32_t>(density);
            }
        }
        return figures;
    }

private:
    // A reference only, so the data module must outlive the analysis.
    const TdataM& dataM_;
    bool removeAccents_;
};
