#pragma once

// Checks of a page that web authors expect: title, main heading, image texts, description and
// the keyword in the title and the main heading. What the figures ignore (meta tags, images
// without a text) is read by a light look of its own at the page's tags; the figures do not
// change.

#include <array>
#include <cstdint>
#include <string_view>
#include <string>
#include <vector>

#include "engine/procedureanalyse.h"

// The tags of a page the checks need.
struct PageTags {
    std::string TitleText;  // decoded, blanks folded into single spaces, Windows-1252
    int32_t H1Count = 0;
    int32_t Images = 0;
    int32_t ImagesWithoutAlt = 0;
    bool MetaDescription = false;  // a <meta name="description"> with a content
};

// Reads the tags of the page lines.
PageTags LookAtTags(const PageLineList& lines);

enum class CheckSeverity { Error, Warning, Info };

enum class CheckId {
    TitleMissing,
    TitleTooLong,
    H1Missing,
    H1Multiple,
    ImgAltMissing,
    MetaDescriptionMissing,
    KeywordMissingTitle,
    KeywordMissingH1,
    // Of a run that measures the main content only: the page has none, or it keeps less than a
    // fifth of the page's words (Count: the share kept, in percent).
    MainContentMissing,
    MainContentSmall,
    // What the page tells search engines (engine/pageinfo.h).
    NoIndex,
    CanonicalElsewhere,
    LangMissing,
    DescriptionTooLong,
    JsonLdInvalid,
    LinkTextGeneric,
};

// A title longer than this many characters is too long.
constexpr int32_t LongestTitle = 60;

struct PageCheck {
    CheckId Id;
    CheckSeverity Severity;
    // images without a text, characters of a long title or description, share kept, invalid
    // JSON-LD blocks, generic links
    int32_t Count = 0;
    // Of a keyword missing from a row: it is there, but only glued to typographic punctuation,
    // which the split option would count.
    bool BehindTypography = false;
};

// Whether a word of the keyword (as the run passes it to the summary) stands in the blocks of
// that kind only glued to typographic punctuation: a word of such a block, cut at
// TypographicPunctuation, has a piece equal to it.
bool KeywordBehindTypography(const AnalysisEngine& engine, std::string_view keyword, int32_t kind);

// "title-missing", ...
const char* CheckName(CheckId id);
// "error", "warning", "info".
const char* SeverityName(CheckSeverity severity);

// The checks that apply to a page, in the order of CheckId; the keyword ones only when a
// keyword was given.
// glued: the keyword behind typographic punctuation in the title and in H1
// (KeywordBehindTypography), told with the keyword checks.
std::vector<PageCheck> CheckPage(const PageTags& tags, const PageFigures& figures, bool keywordGiven,
                                 std::array<bool, 2> glued = {});
