#pragma once

// What search engines read of a page before its text: the title, the description, the H1
// headings, the language, the canonical address, the robots directives, the language
// alternates, the Open Graph tags and the structured data (JSON-LD), read from the page's lines
// by a light look at its tags; and the checks made on them.
//
// Texts are Windows-1252 (entities decoded, blanks folded into single spaces), the page read as
// UTF-8 when it says so (a byte-order mark, a META charset, the answer's Content-Type) or when
// it declares nothing and its bytes are valid UTF-8. Lengths are in characters. Everything is
// bounded: at most MaxInfoItems H1 headings, alternates and JSON-LD blocks, MaxInfoText
// characters a text, JSON-LD nested at most MaxJsonDepth deep.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pagechecks.h"
#include "engine/pagelines.h"

constexpr size_t MaxInfoItems = 100;
constexpr size_t MaxInfoText = 2000;
constexpr int MaxJsonDepth = 64;
// A description longer than this many characters is too long.
constexpr int32_t LongestDescription = 160;

struct LanguageAlternate {
    std::string Lang;  // the hreflang value, as written ("fr-CA", "x-default")
    std::string Href;
};

struct JsonLdBlock {
    std::vector<std::string> Types;  // every "@type" found, also in @graph and nested objects, in order
    bool Valid = true;
    std::string Error;      // when not valid: what is wrong and where, in French (Windows-1252)
    size_t ErrorOffset = 0;  // bytes from the block's start (UTF-8) to the fault
};

struct PageInfo {
    std::string Title;  // the first TITLE element
    int32_t TitleLength = 0;
    bool HasDescription = false;  // a <meta name="description"> with a content
    std::string Description;
    int32_t DescriptionLength = 0;
    std::vector<std::string> H1;
    std::string Lang;  // the lang attribute of the HTML element
    std::string Canonical;  // the href of the first <link rel="canonical">
    std::string RobotsMeta;  // the content of <meta name="robots">, as written
    bool NoIndex = false;    // said by the robots META tag or the X-Robots-Tag header
    bool NoFollow = false;
    std::vector<LanguageAlternate> Alternates;  // <link rel="alternate" hreflang=...>
    std::string OgTitle;
    std::string OgDescription;
    std::string OgImage;
    std::vector<JsonLdBlock> JsonLd;
    int32_t Links = 0;         // A elements with an href
    int32_t GenericLinks = 0;  // of them, those whose text says nothing of where they lead
};

// Reads the page. xRobotsTag: the X-Robots-Tag header of the answer (its values joined by
// commas), empty when none; answerSaysUtf8: the answer's Content-Type named UTF-8.
PageInfo ReadPageInfo(const PageLineList& lines, std::string_view xRobotsTag = {}, bool answerSaysUtf8 = false);

// Robots directives of a META content or an X-Robots-Tag header: "noindex", "nofollow", "none"
// (both), each possibly after a robot's name and a colon ("googlebot: noindex").
void ReadRobotsDirectives(std::string_view value, bool& noIndex, bool& noFollow);

// The structured data of one <script type="application/ld+json"> (UTF-8).
JsonLdBlock ReadJsonLd(std::string_view json);

// Whether a link text (Windows-1252) says nothing of where the link leads: "cliquez ici",
// "ici", "en savoir plus", "lire la suite", "click here", "read more" and the like, letters
// compared without case and accents, punctuation around ignored.
bool IsGenericLinkText(std::string_view text);

// The address a link points at from a page, for comparing them: relative links resolved, the
// scheme and host in small letters, default ports and the fragment left out, "/" for an empty
// path, dot segments taken out, the path and query written as sent (letters past ASCII as the
// %XX of their UTF-8, %xx in capitals). Empty when the page's address is not an http(s) address.
std::string ResolveAddress(std::string_view pageAddress, std::string_view link);

// Whether a check is one of those CheckPageInfo tells (noindex, canonical-elsewhere, lang-missing,
// description-too-long, jsonld-invalid, link-text-generic).
bool IsPageInfoCheck(CheckId id);

// The checks that apply to a page, in the order of their ids. pageAddress: where the page was
// fetched from; canonical-elsewhere is only told of an http(s) page. Count: the characters of a
// long description, the invalid blocks, the generic links.
std::vector<PageCheck> CheckPageInfo(const PageInfo& info, std::string_view pageAddress);
