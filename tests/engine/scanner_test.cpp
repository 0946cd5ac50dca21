// The HTML scanner: how page lines become blocks of element kinds.

#include <gtest/gtest.h>

#include "tests/engine/enginetesting.h"

namespace {

// One expected scan: a label printed when the expectation fails, the page's lines, and the blocks
// expected in page order, each an element kind with its text.
struct ScanCase {
    const char* what;
    // Each string is one page line without its line end. Consecutive lines are joined with nothing
    // between them, so "tout" and "le" become "toutle".
    std::vector<std::string> lines;  // UTF-8
    // An empty list means the page yields no block at all, as for "empty and unmatched tags".
    std::vector<BlockView> blocks;
};

class Scanner : public ::testing::Test, public EngineFixture {};

}  // namespace

// The cases run under the fixture's default word rules, which fold accents: "caf&eacute;" ends as
// "cafe". As "lengths, stop words and digits" shows, they also drop the stop words le, de, et and
// pour, even as "Pour", while keeping digits and mixed words.
TEST_F(Scanner, Cases) {
    // Trace of "inline tags separate words": <B> and </B> each read as one space, "le" is dropped
    // as a stop word, and the second <P> closes the block, giving "bonjour chers monde". In "an
    // entity cut by a tag" the <B> splits "&eac" from "ute;", so no entity is decoded.
    const ScanCase cases[] = {
        {"title", {"<TITLE>Hotel Paris</TITLE>"}, {{ekTitle, "hotel paris"}}},
        {"break inside a heading", {"<H1>Hotels<BR>Paris</H1>"}, {{ekH1, "hotels"}, {ekH1, "paris"}}},
        {"inline tags separate words",
         {"<P>Bonjour<B>chers</B>le monde<P>"},
         {{ekBody, "bonjour chers monde"}}},
        {"text after the last boundary counts",
         {"<P>Bonjour<B>chers</B>le monde"},
         {{ekBody, "bonjour chers monde"}}},
        {"last paragraph before closing tags",
         {"<P>Un<BR>Dernier paragraphe</P></BODY></HTML>"},
         {{ekBody, "dernier paragraphe"}}},
        {"lines are glued", {"<P>Bonjour tout", "le monde<BR>"}, {{ekBody, "bonjour toutle monde"}}},
        {"a tab is dropped", {"<P>Bon\tjour<P>"}, {{ekBody, "bonjour"}}},
        // Text split by tabs, tags and line ends in every order: a tag is one space, however
        // many tags follow one another, a tab and a line end are nothing.
        {"a tab then a tag", {"<P>port\t<B>jour<P>"}, {{ekBody, "port jour"}}},
        {"a tag then a tab", {"<P>port<B>\tjour<P>"}, {{ekBody, "port jour"}}},
        {"tags in a row", {"<P>port<B><I> <U>jour<P>"}, {{ekBody, "port jour"}}},
        {"a tab at a line end", {"<P>port\t", "jour<P>"}, {{ekBody, "portjour"}}},
        {"a tag at a line end", {"<P>port<B>", "jour<P>"}, {{ekBody, "port jour"}}},
        {"a tag over a line end", {"<P>port<B", "CLASS=x>jour<P>"}, {{ekBody, "port jour"}}},
        {"text over three lines", {"<P>b", "on", "jour fin<P>"}, {{ekBody, "bonjour fin"}}},
        {"runs of spaces", {"<P>   mer    .  ,plage  ..  x   fin   <B>  <P>"}, {{ekBody, "mer plage fin"}}},
        {"an entity cut by a line end", {"<P>caf&eac", "ute; fin<P>"}, {{ekBody, "cafe fin"}}},
        {"an entity cut by a tag", {"<P>caf&eac<B>ute; fin<P>"}, {{ekBody, "caf&eac ute fin"}}},
        {"link title and text",
         {"<A HREF=x.html TITLE=Chambres>Hotel</A>"},
         {{ekATitle, "chambres"}, {ekA, "hotel"}}},
        {"link inside a heading", {"<H2><A HREF=x>Hotel</A></H2>"}, {{ekH2, "hotel"}}},
        {"heading inside the title", {"<TITLE><H1>Hotel</H1></TITLE>"}, {{ekTitle, "hotel"}}},
        {"image attributes, also in a script",
         {"<SCRIPT TYPE=text/javascript>var abc = 1;<IMG SRC=a.gif ALT=Piscine TITLE='Vue mer'> vrai",
          "</SCRIPT><P>"},
         {{ekImgAlt, "piscine"}, {ekImgTitle, "vue mer"}}},
        {"script with attributes records nothing",
         {"<P>texte<BR><SCRIPT TYPE=x>code secret<BR>encore</SCRIPT><P>"},
         {{ekBody, "texte"}}},
        {"script without attributes loses the text before it",
         {"<P>texte perdu<SCRIPT>var abc;</SCRIPT>suite<P>"},
         {{ekBody, "suite"}}},
        {"a block starting with /* is dropped whole", {"<BR>/* note */ hotel paris<BR>"}, {}},
        {"/* after a tag or a tab is dropped too", {"<BR><B>/* note */<B> hotel<BR>\t/*", " paris<BR>"}, {}},
        {"/ and * split by a tag", {"<BR>/<B>* note paris<BR>"}, {{ekBody, "note paris"}}},
        {"one space before /* keeps it", {"<BR> /* note */ hotel paris<BR>"}, {{ekBody, "note hotel paris"}}},
        {"closing heading with a space is no boundary", {"<H1>Hotels</H1 ><P>"}, {{ekBody, "hotels"}}},
        {"anchor without address ends at its closing tag",
         {"<A NAME=haut></A>Texte libre<P>"},
         {{ekBody, "texte libre"}}},
        {"any closing tag beginning with </A ends the link",
         {"<A HREF=x>lien <ABBR>abc</ABBR> suite<P>"},
         {{ekBody, "lien abc suite"}}},
        {"unterminated tag ends the scan", {"<P>hotel<BR>paris<IMG SRC=x ALT=piscine"}, {{ekBody, "hotel"}}},
        {"a tag may span lines", {"<IMG SRC=a.gif", " ALT=Piscine>"}, {{ekImgAlt, "piscine"}}},
        {"IMG followed by a tab is no image", {"<IMG\tALT=piscine><BR>"}, {}},
        {"A glued to the next line is no link",
         {"<P>texte<A", "HREF=x TITLE=titre>lien</A>"},
         {{ekBody, "texte lien"}}},
        {"SCRIPT without attributes does not skip", {"<SCRIPT>alerte<BR>"}, {{ekBody, "alerte"}}},
        {"prefixes catch more than their element",
         {"<PRE>code<BR/>source<PARAM>prix<TDX>"},
         {{ekBody, "code"}, {ekBody, "source"}, {ekBody, "prix"}}},
        {"headings H3 to H5",
         {"<H3>trois</H3><H4>quatre</H4><H5>cinq</H5>"},
         {{ekH3, "trois"}, {ekH4, "quatre"}, {ekH5, "cinq"}}},
        {"lengths, stop words and digits",
         {"<P>le de et pour une mer 2008 hotel2008 Pour<P>"},
         {{ekBody, "une mer 2008 hotel2008"}}},
        {"entities, punctuation and accents",
         {"<P>L&#39;h&ocirc;tel &amp; le caf&eacute;, (2008)!<P>"},
         {{ekBody, "hotel cafe 2008"}}},
        {"&nbsp; separates words, a raw no-break space does not",
         {"<P>bord&nbsp;mer bord\xC2\xA0mer<P>"},
         {{ekBody, "bord mer bord\xC2\xA0mer"}}},
        {"empty and unmatched tags", {"<P><BR><><B><!-- x --><P>"}, {}},
        {"a stray > is text", {"<P>abc>def<P>"}, {{ekBody, "abc>def"}}},
    };
    // All cases share one test, so the label is what names a failing case.
    for (const ScanCase& c : cases) EXPECT_EQ(Scan(c.lines), c.blocks) << c.what;
}

// The last text of the page, attribute values of UTF-8 pages, the capitals of Windows-1252 and
// the character set of pages that do not declare it in a tag, each on a small page.
TEST_F(Scanner, LastTextAttributesCapitalsAndCharacterSet) {
    // One case of this test. The lines are raw bytes: escapes such as \xE8 are single Windows-1252
    // bytes, not UTF-8. answerSaysUtf8 is copied into declaresUtf8 before the scan, and
    // removeAccents chooses accent folding for the case.
    struct MendCase {
        const char* what;
        std::vector<std::string> lines;  // raw bytes
        bool answerSaysUtf8;
        bool removeAccents;
        std::vector<BlockView> blocks;
    };
    // Worked case "no charset, one byte no UTF-8": \xE9 followed by 't' is no valid UTF-8, so the
    // whole page is read byte by byte. The pair \xC3\xA9 then reads as Ã and ©, and Ã is
    // lower-cased, giving "cafã©". In "a tag naming another charset" a declared non-UTF-8 charset
    // keeps that byte reading even though the bytes are valid UTF-8.
    const MendCase cases[] = {
        // The last text.
        {"three paragraphs, the third counted",
         {"<P>premier<P>second<P>troisi\xE8" "me"},
         false,
         true,
         {{ekBody, "premier"}, {ekBody, "second"}, {ekBody, "troisieme"}}},
        {"one paragraph gives one block", {"<BODY><P>Seul paragraphe</P></BODY>"}, false, true,
         {{ekBody, "seul paragraphe"}}},
        {"the last text keeps its context", {"<H1>Titre sans fin"}, false, true, {{ekH1, "titre fin"}}},
        {"a page ending inside a tag drops the text before it", {"<P>hotel<BR>paris<IMG SRC=x"}, false, true,
         {{ekBody, "hotel"}}},
        {"the text of a script is still not recorded", {"<P>mer<SCRIPT TYPE=x>code secret"}, false, true,
         {{ekBody, "mer"}}},
        // Attribute values in UTF-8 mode.
        {"IMG alt and title, A title decoded",
         {"<META charset=utf-8><IMG ALT=\"Lib\xC3\xA9ration\" TITLE='\xC3\x89" "dition'><A HREF=x "
          "TITLE=caf\xC3\xA9>"},
         false,
         true,
         {{ekImgAlt, "liberation"}, {ekImgTitle, "edition"}, {ekATitle, "cafe"}}},
        {"an attribute without an 8-bit form, an invalid one",
         {"<META charset=utf-8><IMG ALT=\"\xCE\xA9mega\" TITLE=\"caf\xE9\">"},
         false,
         false,
         {{ekImgAlt, "mega"}, {ekImgTitle, "café"}}},
        {"attribute values of a Windows-1252 page stay",
         {"<META charset=windows-1252><IMG ALT=\"caf\xC3\xA9\">"},
         false,
         false,
         {{ekImgAlt, "cafã©"}}},
        // Lower-casing of every capital.
        {"accented capitals", {"<P>\xC9" "cole \xC9" "DITION \xC0 \xD9NE \xDEORN<P>"}, false, false,
         {{ekBody, "école édition ùne þorn"}}},
        {"accented capitals, then folded", {"<P>\xC9t\xE9 \xC9" "DITION<P>"}, false, true,
         {{ekBody, "ete edition"}}},
        {"Š Œ Ž Ÿ and ×", {"<P>\x8Akoda \x8Cuvre \x8E" "elva \x9F\x9F\x9F A\xD7" "B<P>"}, false, false,
         {{ekBody, "škoda œuvre želva ÿÿÿ a×b"}}},
        // The character set.
        {"a byte-order mark says UTF-8 and is no text",
         {"\xEF\xBB\xBFplage<META charset=iso-8859-1><P>caf\xC3\xA9<P>"},
         false,
         false,
         {{ekBody, "plage"}, {ekBody, "café"}}},
        {"the HTTP answer says UTF-8", {"<META charset=iso-8859-1><P>caf\xC3\xA9<P>"}, true, false,
         {{ekBody, "café"}}},
        {"no charset anywhere, valid UTF-8", {"<P>caf\xC3\xA9", "cr\xC3\xA8me<P>"}, false, false,
         {{ekBody, "cafécrème"}}},
        {"no charset, one byte no UTF-8", {"<P>caf\xC3\xA9 \xE9tang<P>"}, false, false,
         {{ekBody, "cafã© étang"}}},
        {"no charset, a character cut by a line end", {"<P>caf\xC3", "\xA9<P>"}, false, false,
         {{ekBody, "cafã©"}}},
        {"a tag naming another charset", {"<meta CharSet=windows-1252><P>caf\xC3\xA9<P>"}, false, false,
         {{ekBody, "cafã©"}}},
        {"a tag over two lines naming a charset", {"<META CHAR", "SET=x><P>caf\xC3\xA9<P>"}, false, false,
         {{ekBody, "cafã©"}}},
        {"charset= in the text is no tag", {"<P>charset=x caf\xC3\xA9<P>"}, false, false,
         {{ekBody, "charset=x café"}}},
    };
    for (const MendCase& c : cases) {
        // Only the folding changes from case to case; the typographic splitting is carried over
        // from the engine's current rules.
        engine.Use(WordRules(c.removeAccents, engine.SplitsTypographic()));
        // Every case sets this before scanning, so no case inherits the previous case's answer.
        declaresUtf8 = c.answerSaysUtf8;
        EXPECT_EQ(Scan(c.lines, true), c.blocks) << c.what;
    }
}

// Of the eight words, le, de, et and pour are ignored, and une, mer, 2008 and hotel2008 are
// significant. The one block holds all four significant words, so it is also the largest.
TEST_F(Scanner, CountsSignificantAndIgnoredWords) {
    Scan({"<P>le de et pour une mer 2008 hotel2008<P>"});
    EXPECT_EQ(engine.SignificantWordCount(), 4);
    EXPECT_EQ(engine.IgnoredWordCount(), 4);
    EXPECT_EQ(engine.BlockCount(), 1);
    EXPECT_EQ(engine.MaxBlockWords(), 4);
}

// Without folding, the accented stop words "été" and "début" are recognised and ignored, leaving
// only "café". After folding they become "ete" and "debut", which the second scan keeps as
// ordinary words.
TEST_F(Scanner, WithoutFoldingAccentedStopWordsAreIgnored) {
    engine.Use(WordRules(false, engine.SplitsTypographic()));
    EXPECT_EQ(Scan({"<P>été début café<P>"}), (std::vector<BlockView>{{ekBody, "café"}}));
    EXPECT_EQ(engine.IgnoredWordCount(), 2);
    engine.Use(WordRules(true, engine.SplitsTypographic()));
    EXPECT_EQ(Scan({"<P>été début café<P>"}), (std::vector<BlockView>{{ekBody, "ete debut cafe"}}));
}

// The declaration takes effect only from its own line onward. The first line is read byte by byte
// as "cafã©", while the later lines are decoded from UTF-8 into single bytes.
TEST_F(Scanner, Utf8PagesAreReadAsWindows1252FromTheDeclaration) {
    // Raw bytes: the page holds UTF-8 text, once before and once after its declaration.
    const std::vector<std::string> page = {
        "<P>caf\xC3\xA9<BR>",
        "<META content=\"text/html; charset=UTF-8\">",
        "<P>caf\xC3\xA9 \xCE\xA9mega<BR>",
        "<P>caf\xE9<BR>",             // not valid UTF-8: analysed as it is
        "<IMG ALT=\"caf\xC3\xA9\">",  // attribute values are decoded too
    };
    // Folding is off so the accented results stay visible in the expected blocks.
    engine.Use(WordRules(false, engine.SplitsTypographic()));
    EXPECT_EQ(Scan(page, true), (std::vector<BlockView>{
                                    {ekBody, "cafã©"},      // Ã lower-cased to ã
                                    {ekBody, "café mega"},  // Ω has no byte: "?", then a space
                                    {ekBody, "café"},
                                    {ekImgAlt, "café"},
                                }));
}

TEST_F(Scanner, Utf8CharactersCutByLineEndsTabsAndTags) {
    // The text of a block is read as UTF-8 whole: a character cut by a line end or a tab is
    // whole again; one cut by a tag, or by the block's end, leaves the block as it is.
    engine.Use(WordRules(false, engine.SplitsTypographic()));
    // Trace: "caf\xC3" and "\xA9 cr\xC3\t\xA8me" are glued, and the tab vanishes, so both
    // characters are whole again, giving "café crème". In the second block <B> stands as a space
    // between \xC3 and \xA9, so the block is invalid and is read byte by byte; its lone © leaves
    // no word. In the third block the block ends after \xC3.
    EXPECT_EQ(Scan({"<META charset=utf-8><P>caf\xC3", "\xA9 cr\xC3\t\xA8me<BR>", "<P>caf\xC3<B>\xA9 fin<BR>",
                    "<P>fin caf\xC3<BR>"},
                   true),
              (std::vector<BlockView>{{ekBody, "café crème"}, {ekBody, "cafã fin"}, {ekBody, "fin cafã"}}));
}

// The first page switches the scanner to UTF-8 through its declaration, and the second page must
// not inherit that.
TEST_F(Scanner, Utf8ModeDoesNotCarryOverToTheNextPage) {
    Scan({"<META charset=utf-8><P>x<BR>"});
    engine.Use(WordRules(false, engine.SplitsTypographic()));
    // The next page is no UTF-8 as a whole (its second block is Latin-1).
    EXPECT_EQ(Scan({"<P>caf\xC3\xA9<BR>", "<P>\xE9tang<BR>"}, true),
              (std::vector<BlockView>{{ekBody, "cafã©"}, {ekBody, "étang"}}));
}

// Trace for 2500 letters: 999 are kept, 1 dropped, 999 kept, 1 dropped, and the last 500 are kept.
// That makes three words adding back up to 2500.
TEST_F(Scanner, LongWordsAreCutEvery1000Characters) {
    // 2500 letters without a space: 999 kept, the 1000th dropped, and so on. Page text always
    // reaches its boundary with a space after it, so attribute values show the rule.
    Scan({"<IMG ALT=" + std::string(2500, 'a') + ">"});
    ASSERT_EQ(engine.BlockCount(), 1);
    const Block& block = engine.Blocks()[0];
    ASSERT_EQ(block.WordCount, 3);
    // Both 999-letter pieces are the same word, so they share one vocabulary id.
    EXPECT_EQ(block.WordIds[0], block.WordIds[1]);
    EXPECT_EQ(engine.Word(block.WordIds[0]).size(), 999u);
    EXPECT_EQ(engine.Word(block.WordIds[2]).size(), 500u);
    // With a space somewhere, the piece before it is taken whole.
    Scan({"<P>" + std::string(1500, 'b') + " fin<P>"});
    // 1500 letters exceed the cut length, yet they come out as one word because the space ends the
    // piece before any cut applies.
    EXPECT_EQ(engine.Word(engine.Blocks()[0].WordIds[0]).size(), 1500u);
}

TEST_F(Scanner, LongWordsOfPageTextEndAtTagsWhole) {
    // Page text always meets a tag last, which reads as a space: its words are never cut.
    const std::string b999(999, 'b');
    const std::string b1000(1000, 'b');
    const std::string b2000(2000, 'b');
    // Each case is one page and the word lengths expected in its single block. Tabs vanish, tags
    // split words, and a line end glues, so 999 and 1000 letters across a line end make one word
    // of 1999. A tag split over lines ("<B" then ">") still counts as a tag.
    const struct {
        std::vector<std::string> lines;
        std::vector<size_t> sizes;
    } cases[] = {
        {{"<P>" + b2000 + "<P>"}, {2000}},
        {{"<P>" + b1000 + "<B><I>" + b999 + "<P>"}, {1000, 999}},
        {{"<P>" + b1000 + "\t<B>" + b2000 + "\t<P>"}, {1000, 2000}},
        {{"<P>" + b999, b1000 + "<P>"}, {1999}},
        {{"<P>" + b1000 + "<B", ">" + b999 + "<", "P>"}, {1000, 999}},
    };
    for (const auto& c : cases) {
        Scan(c.lines, true);
        ASSERT_EQ(engine.BlockCount(), 1);
        std::vector<size_t> sizes;
        for (const int32_t id : engine.Blocks()[0].WordIds) sizes.push_back(engine.Word(id).size());
        // The first line's length differs between cases, so it labels the failing one.
        EXPECT_EQ(sizes, c.sizes) << c.lines[0].size();
    }
}

// Ids follow first appearance and start at 1: hotel is 1, plage 2, piscine 3. The second page,
// "plage hotel piscine", therefore gives {2, 1, 3}, and only piscine is added to the vocabulary.
TEST_F(Scanner, VocabularyKeepsItsIdsAcrossPages) {
    Scan({"<P>hotel plage<P>"});
    const int32_t hotel = engine.WordId("hotel");
    ASSERT_NE(hotel, 0);
    Scan({"<P>plage hotel piscine<P>"});
    EXPECT_EQ(engine.WordId("hotel"), hotel);
    EXPECT_EQ(engine.VocabularyCount(), 3);
    EXPECT_EQ(engine.Blocks()[0].WordIds, (std::vector<int32_t>{2, 1, 3}));
}
