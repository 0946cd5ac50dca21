// What a page tells search engines before its text, and the checks made on it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pageinfo.h"
#include "tests/engine/enginetesting.h"

namespace {

// The lines of a test page: UTF-8 test text as it stands (the page then reads as UTF-8), or
// turned into Windows-1252 first.
PageLineList Lines(const std::string& page, bool windows1252 = false) {
    // By default the UTF-8 text is loaded as it stands. With windows1252 set, it goes through W
    // first.
    PageLineList lines;
    int32_t fetched = 0;
    LoadMemoFromMemoryStream(lines, windows1252 ? W(page) : page, fetched);
    return lines;
}

// Turns the texts read from the page from Windows-1252 into UTF-8 for comparison.
std::vector<std::string> Utf8(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (const std::string& text : texts) out.push_back(Windows1252ToUtf8(text));
    return out;
}

TEST(PageInfo, WhatSearchEnginesRead) {
    const PageInfo info = ReadPageInfo(Lines(R"(<!DOCTYPE html>
<html lang="fr-FR"><head><meta charset="utf-8">
<title>
  Hôtel &amp; plage   à Nice
</title>
<meta name="Description" content="Un hôtel  au bord de l’eau.">
<meta name="robots" content="index, nofollow">
<link rel="canonical" href="https://exemple.fr/hotel">
<link rel="alternate" hreflang="en" href="https://exemple.fr/en/hotel">
<link rel="alternate" hreflang="x-default" href="https://exemple.fr/">
<link rel="alternate" type="application/rss+xml" href="/flux">
<meta property="og:title" content="L’hôtel">
<meta property="og:description" content="Vue sur mer">
<meta property="og:image" content="https://exemple.fr/vue.jpg">
<script>var s = "<h1>pas un titre</h1>";</script>
</head><body>
<h1>Bienvenue à <em>l’hôtel</em></h1>
<!-- <h1>commentaire</h1> -->
<h1>Chambres</h1>
<p><a href="/a">Cliquez ici</a>, <a href="/b">lire la suite…</a>, <a href="/c">Nos chambres</a>
<a name="ancre">ici</a> <a href="/d"><img src="x.png" alt="En savoir plus"></a></p>
</body></html>)"));
    // Inside the title the entity is decoded, the new lines and runs of blanks fold into single
    // spaces, and the ends are trimmed.
    EXPECT_EQ(Windows1252ToUtf8(info.Title), "Hôtel & plage à Nice");
    // Counted in characters after folding: "Hôtel & plage à Nice" is 20, with ô and à counting one
    // each.
    EXPECT_EQ(info.TitleLength, 20);
    EXPECT_TRUE(info.HasDescription);
    // Matched though its name is written "Description". The double space folds to one, which gives
    // 26 characters.
    EXPECT_EQ(Windows1252ToUtf8(info.Description), "Un hôtel au bord de l’eau.");
    EXPECT_EQ(info.DescriptionLength, 26);
    // The h1 inside the script and the one inside the comment are skipped. The em inside the first
    // heading gives up its text.
    EXPECT_EQ(Utf8(info.H1), (std::vector<std::string>{"Bienvenue à l’hôtel", "Chambres"}));
    EXPECT_EQ(info.Lang, "fr-FR");
    EXPECT_EQ(info.Canonical, "https://exemple.fr/hotel");
    EXPECT_EQ(info.RobotsMeta, "index, nofollow");
    EXPECT_FALSE(info.NoIndex);
    EXPECT_TRUE(info.NoFollow);
    // Only links with hreflang are alternates. The feed link, also rel alternate, is left out.
    ASSERT_EQ(info.Alternates.size(), 2u);
    EXPECT_EQ(info.Alternates[0].Lang, "en");
    EXPECT_EQ(info.Alternates[0].Href, "https://exemple.fr/en/hotel");
    EXPECT_EQ(info.Alternates[1].Lang, "x-default");
    EXPECT_EQ(Windows1252ToUtf8(info.OgTitle), "L’hôtel");
    EXPECT_EQ(info.OgDescription, "Vue sur mer");
    EXPECT_EQ(info.OgImage, "https://exemple.fr/vue.jpg");
    EXPECT_TRUE(info.JsonLd.empty());
    // The anchor with a name and no href is not a link. The fourth generic one is the link whose
    // only text is its image's alt, "En savoir plus".
    EXPECT_EQ(info.Links, 4);
    EXPECT_EQ(info.GenericLinks, 3);
}

TEST(PageInfo, LengthsAreInCharactersWhateverTheCharacterSet) {
    const std::string page = "<html><head><title>Été à l’hôtel</title>"
                             "<meta name=\"description\" content=\"Ça coûte 5 €\"></head></html>";
    // Declared, undeclared and told by the answer, in UTF-8; and in Windows-1252.
    for (const std::string& variant :
         {std::string("<meta charset=\"UTF-8\">") + page, page, "\xEF\xBB\xBF" + page}) {
        const PageInfo info = ReadPageInfo(Lines(variant));
        // 13 characters in "Été à l’hôtel" and 12 in "Ça coûte 5 €", whatever the number of bytes.
        EXPECT_EQ(info.TitleLength, 13);
        EXPECT_EQ(Windows1252ToUtf8(info.Title), "Été à l’hôtel");
        EXPECT_EQ(info.DescriptionLength, 12);
    }
    // The page declares windows-1252 while its bytes are UTF-8. With the third argument true, the
    // length still comes out in characters: 13.
    const PageInfo told = ReadPageInfo(Lines("<meta charset=\"windows-1252\">" + page), {}, true);
    EXPECT_EQ(told.TitleLength, 13);
    // Here the bytes really are Windows-1252, as declared, and the text and length match the UTF-8
    // reading.
    const PageInfo windows = ReadPageInfo(Lines("<meta charset=\"windows-1252\">" + page, true));
    EXPECT_EQ(Windows1252ToUtf8(windows.Title), "Été à l’hôtel");
    EXPECT_EQ(windows.TitleLength, 13);
}

TEST(PageInfo, TextsReadAsAReaderReadsThem) {
    // Every entity of HTML, and the narrow no-break spaces of French typography, in the title,
    // the description and the headings; a comment in a heading is no part of it.
    const PageInfo info = ReadPageInfo(Lines(
        "<html><head><meta charset=utf-8><title>L&#8217;h&ocirc;tel &laquo;&nbsp;Mer&nbsp;&raquo; &hellip; &mdash; "
        "&euro; &#x2019; &#150; &bogus; &amp</title>"
        "<meta name=description content=\"Bonjour\u202F! Dès 10\u202F000 € &rsquo;\"></head>"
        "<body><h1>Titre <!-- <b>vieux</b> --></h1></body></html>"));
    // Named, decimal and hex entities are decoded. The unknown &bogus; and the unterminated &amp
    // at the end stay as written.
    EXPECT_EQ(Windows1252ToUtf8(info.Title), "L’hôtel «\u00A0Mer\u00A0» … — € ’ – &bogus; &amp");
    // The narrow no-break space U+202F, which Windows-1252 cannot hold, comes back as the no-break
    // space U+00A0.
    EXPECT_EQ(Windows1252ToUtf8(info.Description), "Bonjour\u00A0! Dès 10\u00A0000 € ’");
    // Counted in characters: Bonjour(7) plus a no-break space, "!", a space, "Dès", a space, "10",
    // a no-break space, "000", a space, "€", a space and "’" makes 24.
    EXPECT_EQ(info.DescriptionLength, 24);
    // The comment is removed along with its markup, and the space left before it is trimmed.
    EXPECT_EQ(Utf8(info.H1), (std::vector<std::string>{"Titre"}));
    // A description longer than what is kept tells its whole length.
    const PageInfo longer =
        ReadPageInfo(Lines("<meta name=description content=\"" + std::string(2500, 'd') + "\">"));
    // Only MaxInfoText characters are kept, while DescriptionLength still reports all 2500.
    EXPECT_EQ(longer.Description.size(), MaxInfoText);
    EXPECT_EQ(longer.DescriptionLength, 2500);
}

TEST(PageInfo, AttributesReadWholeWhereverTheyStand) {
    const PageInfo info = ReadPageInfo(Lines(
        "<html data-lang=\"en\" lang=\"fr\"><head>"
        "<meta name = \"description\" content = \"Accueil > Produits\">"
        "<meta name=\"robots\" data-content=\"noindex\" content=\"index\">"
        "<link data-rel=\"canonical\" rel=\"canonical\" data-href=\"https://x.fr/\" href=\"https://y.fr/\">"
        "<link rel=alternate data-hreflang=de href=https://y.fr/de>"
        "<title>Après le > de la meta</title></head></html>"));
    // data-lang, data-content, data-href and data-rel are other attributes, never taken for lang,
    // content, href or rel.
    EXPECT_EQ(info.Lang, "fr");
    // Spaces around "=" are allowed, and a ">" inside a quoted value does not end the tag.
    EXPECT_EQ(info.Description, "Accueil > Produits");
    EXPECT_FALSE(info.NoIndex);
    EXPECT_EQ(info.RobotsMeta, "index");
    EXPECT_EQ(info.Canonical, "https://y.fr/");
    // A link with only data-hreflang has no hreflang, so it is no alternate.
    EXPECT_TRUE(info.Alternates.empty());
    // The quoted ">" of the meta did not cut the markup short, so the title that follows is read
    // whole.
    EXPECT_EQ(Windows1252ToUtf8(info.Title), "Après le > de la meta");
}

TEST(PageInfo, RobotsDirectives) {
    // "none" sets both directives. An agent prefix such as "googlebot:" and other directives
    // around it are allowed. "noindexed" must not match as noindex, so directives are matched as
    // whole words.
    const std::tuple<const char*, bool, bool> cases[] = {
        {"noindex", true, false},           {"NOINDEX, NOFOLLOW", true, true}, {"none", true, true},
        {"index,follow", false, false},     {"googlebot: noindex", true, false}, {"nofollow", false, true},
        {"max-snippet:-1, noindex", true, false}, {"", false, false},        {"noindexed", false, false},
    };
    for (const auto& [value, noIndex, noFollow] : cases) {
        bool i = false;
        bool f = false;
        ReadRobotsDirectives(value, i, f);
        EXPECT_EQ(i, noIndex) << value;
        EXPECT_EQ(f, noFollow) << value;
    }
    // The answer's header can set NoIndex, while RobotsMeta holds only what the META tag says,
    // here nothing.
    const PageInfo header = ReadPageInfo(Lines("<html lang=fr><title>t</title></html>"), "noindex");
    EXPECT_TRUE(header.NoIndex);
    EXPECT_EQ(header.RobotsMeta, "");
}

TEST(PageInfo, StructuredData) {
    const PageInfo info = ReadPageInfo(Lines(R"(<html><head>
<script type="application/ld+json">
{"@context": "https://schema.org", "@type": "Hotel", "name": "Le Port",
 "address": {"@type": "PostalAddress", "addressLocality": "Nice"}}
</script>
<script type="application/ld+json">{"@graph": [{"@type": ["Organization", "Brand"]}, {"@type": "WebSite",
 "potentialAction": [{"@type": "SearchAction"}]}]}</script>
<SCRIPT TYPE="Application/LD+JSON">
{"@type": "Event",
 "name": "Fête", }
</SCRIPT>
<script type="application/ld+json">[{"@type": "Person"}, 3, "x"]</script>
<script type="application/ld+json">  </script>
<script type="application/ld+json">{"name": "a < b </scrip"}</script>
<script type="application/ld+json">{"@type": "Thing", "price": 1e400}</script>
<script type="application/ld+json">{"@type": "Ho\u0000tel\u001f"}</script>
</head></html>)"));
    // Eight script blocks in page order, the uppercase SCRIPT and type among them. Blocks that
    // fail to parse still take their place.
    ASSERT_EQ(info.JsonLd.size(), 8u);
    // A number out of range spoils its block only, told at the number.
    EXPECT_FALSE(info.JsonLd[6].Valid);
    // Column 29 is where the number 1e400 starts on its single line.
    EXPECT_EQ(Windows1252ToUtf8(info.JsonLd[6].Error), "nombre hors limites (ligne 1, colonne 29)");
    // Control characters are no part of a type.
    EXPECT_EQ(info.JsonLd[7].Types, (std::vector<std::string>{"Hotel"}));
    // Types are gathered from nested objects in order, arrays of types and the members of @graph
    // included.
    EXPECT_TRUE(info.JsonLd[0].Valid);
    EXPECT_EQ(info.JsonLd[0].Types, (std::vector<std::string>{"Hotel", "PostalAddress"}));
    EXPECT_EQ(info.JsonLd[1].Types, (std::vector<std::string>{"Organization", "Brand", "WebSite", "SearchAction"}));
    EXPECT_FALSE(info.JsonLd[2].Valid);
    EXPECT_EQ(Windows1252ToUtf8(info.JsonLd[2].Error), "JSON invalide (ligne 3, colonne 18)");
    // Inside an array, entries that are not objects give no types and do not spoil the block.
    EXPECT_EQ(info.JsonLd[3].Types, (std::vector<std::string>{"Person"}));
    EXPECT_FALSE(info.JsonLd[4].Valid);
    // A block of blanks only is invalid.
    EXPECT_EQ(Windows1252ToUtf8(info.JsonLd[4].Error).substr(0, 9), "bloc vide");
    // "</scrip" inside a JSON string does not end the script. The block is valid but has no @type.
    EXPECT_TRUE(info.JsonLd[5].Valid);
    EXPECT_TRUE(info.JsonLd[5].Types.empty());
}

TEST(PageInfo, HostileStructuredDataIsBounded) {
    // Nested far too deep: refused before the parser sees it.
    const JsonLdBlock deep = ReadJsonLd(std::string(100000, '[') + std::string(100000, ']'));
    EXPECT_FALSE(deep.Valid);
    // Brackets at offsets 0 to MaxJsonDepth-1 open levels 1 to MaxJsonDepth, so the bracket at
    // offset MaxJsonDepth is the first one too deep.
    EXPECT_EQ(deep.ErrorOffset, static_cast<size_t>(MaxJsonDepth));
    // Just deep enough: read.
    const std::string within = std::string(MaxJsonDepth - 1, '[') + "{\"@type\":\"T\"}" + std::string(MaxJsonDepth - 1, ']');
    EXPECT_TRUE(ReadJsonLd(within).Valid);
    EXPECT_EQ(ReadJsonLd(within).Types, (std::vector<std::string>{"T"}));
    // Brackets inside strings are no nesting.
    EXPECT_TRUE(ReadJsonLd("{\"a\": \"" + std::string(1000, '[') + "\"}").Valid);
    // Many types: bounded.
    std::string many = "[";
    for (int i = 0; i < 5000; ++i) many += std::string(i ? "," : "") + "{\"@type\":\"T\"}";
    many += "]";
    // Five thousand objects, but no more than MaxInfoItems types are kept.
    EXPECT_EQ(ReadJsonLd(many).Types.size(), MaxInfoItems);
    // Not UTF-8, a NUL, a cut text.
    EXPECT_FALSE(ReadJsonLd("{\"a\": \"\xFF\"}").Valid);
    // The explicit length keeps the NUL inside the nine-byte text.
    EXPECT_FALSE(ReadJsonLd(std::string("{\"a\"\0:1}", 9)).Valid);
    EXPECT_FALSE(ReadJsonLd("{\"@type\": \"Hotel\"").Valid);
    // A page of endless blocks and headings keeps its bounds.
    std::string page;
    // Three hundred headings and three hundred blocks. Each list stops at MaxInfoItems.
    for (int i = 0; i < 300; ++i) page += "<h1>t</h1><script type=\"application/ld+json\">{}</script>\n";
    const PageInfo info = ReadPageInfo(Lines(page));
    EXPECT_EQ(info.H1.size(), MaxInfoItems);
    EXPECT_EQ(info.JsonLd.size(), MaxInfoItems);
    // Headings and titles never closed: the headings kept, each read once.
    std::string headings;
    std::string titles;
    for (int i = 0; i < 20000; ++i) {
        headings += "<h1>x\n";
        titles += "<title>x\n";
    }
    EXPECT_EQ(ReadPageInfo(Lines(headings)).H1.size(), MaxInfoItems);
    // Twenty thousand unclosed titles. The kept title stays within one character of MaxInfoText.
    const int32_t titleLength = ReadPageInfo(Lines(titles)).TitleLength;
    EXPECT_LE(titleLength, static_cast<int32_t>(MaxInfoText));
    EXPECT_GE(titleLength, static_cast<int32_t>(MaxInfoText) - 1);
    // An unclosed script or title takes the rest of the page and no more.
    EXPECT_EQ(ReadPageInfo(Lines("<title>sans fin <b>x")).Title, "sans fin <b>x");
    // An unclosed ld+json script still gives one block, which is invalid.
    EXPECT_FALSE(ReadPageInfo(Lines("<script type=application/ld+json>{")).JsonLd.front().Valid);
}

TEST(PageInfo, GenericLinkTexts) {
    // Case, leading blanks and closing punctuation such as "!", "»" or "…" do not matter. The
    // whole text must be a generic phrase, so "ici et là" and the longer "lire la suite" are not
    // generic, and neither is an empty text.
    const std::pair<const char*, bool> cases[] = {
        {"cliquez ici", true},   {"Cliquez ICI !", true},   {"ici", true},         {"  en savoir plus »", true},
        {"Lire la suite…", true}, {"click here", true},      {"Read more", true},   {"EN SAVOIR PLUS", true},
        {"lire la suite de l’article", false}, {"Nos chambres", false}, {"", false}, {"ici et là", false},
    };
    for (const auto& [text, generic] : cases) EXPECT_EQ(IsGenericLinkText(W(text)), generic) << text;
}

TEST(PageInfo, AddressesResolved) {
    // The host is lowercased, the default port and the fragment are dropped, and a
    // protocol-relative link takes the page's scheme. An empty link resolves to the page itself
    // with "/" as its least path, and a page that is a local file gives an empty result.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"https://Exemple.FR/a/b.html", "https://exemple.fr/a/b.html", "https://exemple.fr/a/b.html"},
        {"https://exemple.fr/a/b.html", "/c", "https://exemple.fr/c"},
        {"https://exemple.fr/a/b.html", "c.html", "https://exemple.fr/a/c.html"},
        {"https://exemple.fr/a/b.html?x=1#top", "", "https://exemple.fr/a/b.html?x=1"},
        {"https://exemple.fr/a/b.html", "?p=2", "https://exemple.fr/a/b.html?p=2"},
        {"http://exemple.fr:80", "//autre.fr/x", "http://autre.fr/x"},
        {"http://exemple.fr:80", "", "http://exemple.fr/"},
        {"https://exemple.fr:443/x#f", "HTTPS://EXEMPLE.FR/x", "https://exemple.fr/x"},
        {"/home/moi/page.html", "https://exemple.fr/", ""},
        // Dot segments taken out of the path, never above the root, the query kept as it is.
        {"https://exemple.fr/dir/c.html", "./c.html", "https://exemple.fr/dir/c.html"},
        {"https://exemple.fr/dir/c.html", "../dir/c.html", "https://exemple.fr/dir/c.html"},
        {"https://exemple.fr/dir/c.html", ".", "https://exemple.fr/dir/"},
        {"https://exemple.fr/dir/c.html", "..", "https://exemple.fr/"},
        {"https://exemple.fr/a/b/c.html", "../../../../x.html", "https://exemple.fr/x.html"},
        {"https://exemple.fr/a/b/c.html", "./../b/./d/../e.html?v=../x",
         "https://exemple.fr/a/b/e.html?v=../x"},
        {"https://exemple.fr/a/c.html", "/a/./b/../c.html", "https://exemple.fr/a/c.html"},
        {"https://exemple.fr/a/c.html", "https://Exemple.fr/x/../a/c.html", "https://exemple.fr/a/c.html"},
        {"https://exemple.fr/a/c.html", "..hidden/.b", "https://exemple.fr/a/..hidden/.b"},
        {"https://exemple.fr/./a/../", "", "https://exemple.fr/"},
        // Written as sent: letters past ASCII in the %XX of their UTF-8, %xx in capitals, those of
        // unreserved characters as the characters, blanks encoded; one address, however spelled.
        {"https://exemple.fr/caf%c3%a9", "", "https://exemple.fr/caf%C3%A9"},
        {"https://exemple.fr/caf%c3%a9", "/caf\xE9", "https://exemple.fr/caf%C3%A9"},
        {"https://exemple.fr/", "/%7eami/a b", "https://exemple.fr/~ami/a%20b"},
        {"https://exemple.fr/", "/p?q=\xE9t\xE9&r=%2F", "https://exemple.fr/p?q=%C3%A9t%C3%A9&r=%2F"},
    };
    for (const auto& [page, link, resolved] : cases) EXPECT_EQ(ResolveAddress(page, link), resolved) << page << " " << link;
}

std::vector<std::string> Names(const std::vector<PageCheck>& checks) {
    std::vector<std::string> out;
    // Unlike the count in the page analysis tests, the count here is always written, so checks
    // without a number read ":0".
    for (const PageCheck& check : checks) out.push_back(CheckName(check.Id) + std::string(":") + std::to_string(check.Count));
    return out;
}

TEST(PageInfoChecks, ThePagesAndTheirChecks) {
    const std::string address = "https://exemple.fr/hotel";
    const std::string description161(161, 'd');
    const std::string description160(160, 'd');
    struct Case {
        std::string page;
        std::string header;
        std::vector<std::string> checks;
    };
    // 160 characters pass and 161 are flagged with the length as count. 80 "e", "é" and 79 "e"
    // pass as 160 characters, though they are 161 bytes in UTF-8. A fragment leaves the canonical
    // address the page's own, while a query makes it another. A blank lang counts as missing.
    const Case cases[] = {
        {"<html lang=fr><link rel=canonical href=/hotel><meta name=description content=\"" + description160 + "\">",
         "", {}},
        {"<html><body>", "", {"lang-missing:0"}},
        {"<html lang=\" \">", "", {"lang-missing:0"}},
        {"<html lang=fr><meta name=robots content=noindex>", "", {"noindex:0"}},
        {"<html lang=fr>", "noindex, nofollow", {"noindex:0"}},
        {"<html lang=fr><meta name=robots content=nofollow>", "", {}},
        {"<html lang=fr><link rel=canonical href=\"https://exemple.fr/hotel#haut\">", "", {}},
        {"<html lang=fr><link rel=canonical href=\"https://exemple.fr/hotel?page=2\">", "", {"canonical-elsewhere:0"}},
        {"<html lang=fr><link rel=\"canonical\" href=\"https://autre.fr/hotel\">", "", {"canonical-elsewhere:0"}},
        {"<html lang=fr><meta name=description content=\"" + description161 + "\">", "",
         {"description-too-long:161"}},
        {"<html lang=fr><meta name=description content=\"" + std::string(80, 'e') + "é" + std::string(79, 'e') + "\">",
         "", {}},
        {"<html lang=fr><script type=application/ld+json>{\"@type\":\"Hotel\"}</script>", "", {}},
        {"<html lang=fr><script type=application/ld+json>{</script><script type=application/ld+json>[1,]</script>",
         "", {"jsonld-invalid:2"}},
        {"<html lang=fr><a href=/a>ici</a> <a href=/b>Read more</a> <a href=/c>Nos tarifs</a>", "",
         {"link-text-generic:2"}},
        {"<html><meta name=robots content=none><link rel=canonical href=//autre.fr/>"
         "<script type=application/ld+json>x</script><a href=/>click here</a>",
         "", {"noindex:0", "canonical-elsewhere:0", "lang-missing:0", "jsonld-invalid:1", "link-text-generic:1"}},
    };
    // The header passes the answer's robots value to ReadPageInfo, as in the noindex, nofollow
    // case, where only noindex becomes a check.
    for (const Case& c : cases) {
        const PageInfo info = ReadPageInfo(Lines(c.page), c.header);
        EXPECT_EQ(Names(CheckPageInfo(info, address)), c.checks) << c.page;
    }
    // Of a page read from a file, the canonical address tells nothing.
    const PageInfo local = ReadPageInfo(Lines("<html lang=fr><link rel=canonical href=https://exemple.fr/>"));
    // The page's own address is a file path here, so no canonical address is compared and no check
    // is raised.
    EXPECT_TRUE(CheckPageInfo(local, "/home/moi/page.html").empty());
}

TEST(PageInfoChecks, NamesAndSeverities) {
    const std::tuple<CheckId, const char*, CheckSeverity> cases[] = {
        {CheckId::NoIndex, "noindex", CheckSeverity::Error},
        {CheckId::CanonicalElsewhere, "canonical-elsewhere", CheckSeverity::Warning},
        {CheckId::LangMissing, "lang-missing", CheckSeverity::Warning},
        {CheckId::DescriptionTooLong, "description-too-long", CheckSeverity::Warning},
        {CheckId::JsonLdInvalid, "jsonld-invalid", CheckSeverity::Warning},
        {CheckId::LinkTextGeneric, "link-text-generic", CheckSeverity::Info},
    };
    // Every field is set to fail, and Lang is left empty, so all six checks come back, in the
    // order of the table.
    PageInfo all;
    all.NoIndex = true;
    all.Canonical = "https://autre.fr/";
    all.DescriptionLength = 200;
    // A block that is not valid, with error "x" at offset 0.
    all.JsonLd = {JsonLdBlock{{}, false, "x", 0}};
    all.GenericLinks = 2;
    const std::vector<PageCheck> checks = CheckPageInfo(all, "https://exemple.fr/");
    ASSERT_EQ(checks.size(), std::size(cases));
    for (size_t i = 0; i < checks.size(); ++i) {
        const auto& [id, name, severity] = cases[i];
        EXPECT_EQ(checks[i].Id, id);
        EXPECT_STREQ(CheckName(id), name);
        EXPECT_TRUE(IsPageInfoCheck(id)) << name;
        EXPECT_EQ(checks[i].Severity, severity) << name;
    }
    // A missing title is a check of another kind, not one of those made on page information.
    EXPECT_FALSE(IsPageInfoCheck(CheckId::TitleMissing));
}

}  // namespace
