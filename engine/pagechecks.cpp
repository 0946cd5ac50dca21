/*
 * Reads the page's tags once for the checks, then turns them and the figures into a list of
 * checks. LookAtTags walks the lines, splitting them into text and tags and gathering a tag left
 * open at a line end across lines. It feeds each piece to TagLook, which counts H1s, images and
 * images without alt, notes a meta description and a UTF-8 charset, and collects the first title's
 * text outside script and style. CheckPage compares those tags and the figures' TITLE and H1 rows
 * with fixed limits. KeywordBehindTypography tells whether a missing keyword is glued to
 * typographic punctuation.
 */
#include "engine/pagechecks.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "engine/UnitTrelvoHTMLanalyse.h"
#include "engine/bytescan.h"
#include "engine/pageinfo.h"
#include "text/asciitext.h"
#include "text/windows1252.h"

namespace {

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == ':';
}

// Whether the tag is "<NAME" (or "</NAME" when closing), letters compared without case, with
// no further name character after it.
bool IsTag(std::string_view tag, std::string_view name, bool closing = false) {
    // start skips "<", or "</" for a closing tag.
    const size_t start = closing ? 2 : 1;
    if (tag.size() < start + name.size() || (closing && tag[1] != '/')) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = tag[start + i];
        // Only the tag's letters are upper-cased, so name must be given in upper case.
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper != name[i]) return false;
    }
    // The name must end there: "<imgx" does not match IMG, while "<img/>" and "<img src" do.
    return tag.size() == start + name.size() || !IsNameChar(tag[start + name.size()]);
}

bool HasText(std::string_view value) {
    return !TrimControls(value).empty();
}

// Blanks (characters 0 to 32) folded into single spaces, none at either end.
std::string FoldBlanks(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // The cast keeps bytes 128 and above as text, so only control bytes and the space fold; "
        // a \n b " gives "a b".
        if (static_cast<unsigned char>(c) <= 32) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

class TagLook {
public:
    void Tag(std::string_view tag) {
        // Inside script or style, every tag but the matching closing one is ignored, and Text
        // ignores the text.
        if (skipping_) {
            skipping_ = !IsTag(tag, "SCRIPT", true) && !IsTag(tag, "STYLE", true);
            return;
        }
        // Only the tags the checks read are looked into further.
        if (tag.size() < 2) return;
        const char first = static_cast<char>(tag[1] & ~0x20);
        if (first != 'S' && first != 'T' && first != 'H' && first != 'I' && first != 'M' && tag[1] != '/')
            return;
        if (IsTag(tag, "SCRIPT") || IsTag(tag, "STYLE")) {
            // Skipping starts unless the tag closes itself with "/>".
            skipping_ = tag.back() != '>' || tag.size() < 2 || tag[tag.size() - 2] != '/';
        } else if (IsTag(tag, "TITLE")) {
            // Only the first TITLE collects text; a later one is ignored.
            inTitle_ = !titleSeen_;
            titleSeen_ = true;
        } else if (IsTag(tag, "TITLE", true)) {
            inTitle_ = false;
        } else if (IsTag(tag, "H1")) {
            ++tags_.H1Count;
        } else if (IsTag(tag, "IMG")) {
            ++tags_.Images;
            if (!HasText(GetAttribute("alt", tag))) ++tags_.ImagesWithoutAlt;
        } else if (IsTag(tag, "META")) {
            // Any CHARSET attribute with UTF-8 anywhere in the tag, in any case, marks the page as
            // UTF-8; once set, it stays.
            if (!utf8_ && FindBeforeEquals(tag, "CHARSET") != std::string_view::npos &&
                UpperCaseAscii(tag).find("UTF-8") != std::string::npos) {
                utf8_ = true;
            }
            if (LowerCaseAscii(TrimControls(GetAttribute("name", tag))) == "description" &&
                HasText(GetAttribute("content", tag))) {
                tags_.MetaDescription = true;
            }
        }
    }

    void Text(std::string_view text) {
        // Title text is kept raw, with entities and encoding handled in Result.
        if (inTitle_ && !skipping_) title_.append(text);
    }

    void LineEnd() {
        // A line end inside the title counts as a blank, folded later.
        if (inTitle_) title_ += ' ';
    }

    // The title as the figures read it: its UTF-8 converted first, then its entities decoded.
    PageTags Result() {
        std::string title = title_;
        if (utf8_) {
            // When the conversion gives nothing, the bytes are kept as they are.
            if (std::optional<std::string> decoded = Utf8ToWindows1252(title)) title = std::move(*decoded);
        }
        tags_.TitleText = FoldBlanks(DecodeEntities(title));
        return tags_;
    }

private:
    PageTags tags_;
    std::string title_;
    bool inTitle_ = false;
    bool titleSeen_ = false;
    bool skipping_ = false;
    bool utf8_ = false;
};

}  // namespace

PageTags LookAtTags(const PageLineList& lines) {
    TagLook look;
    std::string tag;  // a tag that runs over the end of its line
    bool inTag = false;
    for (const std::string_view line : lines) {
        const char* p = line.data();
        const char* end = p + line.size();
        while (p < end) {
            if (inTag) {
                const char* close = FindByte(p, end, '>');
                // stop includes the '>', so the gathered tag ends with it.
                const char* stop = close != end ? close + 1 : end;
                tag.append(p, stop);
                p = stop;
                if (close != end) {
                    inTag = false;
                    look.Tag(tag);
                }
                continue;
            }
            const char* open = FindByte(p, end, '<');
            // The text before the '<' (the rest of the line when there is none) goes to the title,
            // even when empty.
            look.Text(std::string_view(p, static_cast<size_t>(open - p)));
            if (open == end) break;
            const char* close = FindByte(open, end, '>');
            if (close != end) {
                look.Tag(std::string_view(open, static_cast<size_t>(close + 1 - open)));
                p = close + 1;
            } else {
                // A tag without '>' on its line is kept and continued on the next line; LineEnd is
                // then not called for this line.
                tag.assign(open, end);
                inTag = true;
                p = end;
            }
        }
        // A line end inside a tag separates its words as a space would.
        if (inTag) {
            tag += ' ';
        } else {
            look.LineEnd();
        }
    }
    return look.Result();
}

const char* CheckName(CheckId id) {
    switch (id) {
        case CheckId::TitleMissing:
            return "title-missing";
        case CheckId::TitleTooLong:
            return "title-too-long";
        case CheckId::H1Missing:
            return "h1-missing";
        case CheckId::H1Multiple:
            return "h1-multiple";
        case CheckId::ImgAltMissing:
            return "img-alt-missing";
        case CheckId::MetaDescriptionMissing:
            return "meta-description-missing";
        case CheckId::KeywordMissingTitle:
            return "keyword-missing-title";
        case CheckId::KeywordMissingH1:
            return "keyword-missing-h1";
        case CheckId::MainContentMissing:
            return "main-content-missing";
        case CheckId::MainContentSmall:
            return "main-content-small";
        case CheckId::NoIndex:
        case CheckId::CanonicalElsewhere:
        case CheckId::LangMissing:
        case CheckId::DescriptionTooLong:
        case CheckId::JsonLdInvalid:
        case CheckId::LinkTextGeneric:
            // These checks come from the page information, and their names come from there too.
            return InfoCheckName(*InfoCheckIdOf(id));
    }
    // Reached only for a value outside the listed enumerators.
    return "";
}

const char* SeverityName(CheckSeverity severity) {
    switch (severity) {
        case CheckSeverity::Error:
            return "error";
        case CheckSeverity::Warning:
            return "warning";
        case CheckSeverity::Info:
            return "info";
    }
    return "";
}

bool KeywordBehindTypography(const AnalysisEngine& engine, std::string_view keyword, int32_t kind) {
    std::vector<std::string> wanted;
    // The keyword is lower-cased and split into pieces; empty pieces are dropped, and no pieces
    // means no glued keyword.
    ForEachPiece(LowerCaseWindows1252(keyword), [&](std::string_view piece) {
        if (!piece.empty()) wanted.emplace_back(piece);
    });
    if (wanted.empty()) return false;
    // Indexed by word id, with room for ids up to the vocabulary's size; each distinct word of the
    // blocks is looked at once.
    std::vector<bool> seen(engine.Vocabulary().size() + 1, false);
    for (const Block& block : engine.Blocks()) {
        if (block.Kind != kind) continue;
        for (const int32_t id : block.WordIds) {
            if (seen[static_cast<size_t>(id)]) continue;
            seen[static_cast<size_t>(id)] = true;
            const std::string_view word = engine.Word(id);
            // A word without typographic punctuation has nothing glued to it.
            if (word.find_first_of(TypographicPunctuation) == std::string_view::npos) continue;
            size_t from = 0;
            // "AxB", with x one of those characters, gives the pieces "A" and "B"; two such
            // characters side by side give an empty piece, which is skipped. At the word's end,
            // cut is its size and from passes it, ending the loop.
            while (from <= word.size()) {
                const size_t cut = std::min(word.find_first_of(TypographicPunctuation, from), word.size());
                const std::string_view piece = word.substr(from, cut - from);
                if (!piece.empty() && std::find(wanted.begin(), wanted.end(), piece) != wanted.end()) return true;
                from = cut + 1;
            }
        }
    }
    return false;
}

std::vector<PageCheck> CheckPage(const PageTags& tags, const PageFigures& figures, bool keywordGiven,
                                 std::array<bool, 2> glued) {
    std::vector<PageCheck> checks;
    // Counted in bytes of the folded, decoded Windows-1252 title.
    const auto titleLength = static_cast<int32_t>(tags.TitleText.size());
    if (titleLength == 0) checks.push_back({CheckId::TitleMissing, CheckSeverity::Error, 0});
    if (titleLength > LongestTitle)
        checks.push_back({CheckId::TitleTooLong, CheckSeverity::Warning, titleLength});
    if (tags.H1Count == 0) checks.push_back({CheckId::H1Missing, CheckSeverity::Warning, 0});
    // The value of a check carries the count: the H1s here, the images without alt below.
    if (tags.H1Count > 1) checks.push_back({CheckId::H1Multiple, CheckSeverity::Info, tags.H1Count});
    if (tags.ImagesWithoutAlt > 0)
        checks.push_back({CheckId::ImgAltMissing, CheckSeverity::Warning, tags.ImagesWithoutAlt});
    if (!tags.MetaDescription) checks.push_back({CheckId::MetaDescriptionMissing, CheckSeverity::Warning, 0});
    if (keywordGiven) {
        // Rows 1 and 2 are TITLE and H1.
        if (figures.Rows[1].Occurrences == 0)
            checks.push_back({CheckId::KeywordMissingTitle, CheckSeverity::Warning, 0, glued[0]});
        if (figures.Rows[2].Occurrences == 0)
            checks.push_back({CheckId::KeywordMissingH1, CheckSeverity::Warning, 0, glued[1]});
    }
    return checks;
}
