// The text operations: entities, lower-casing, punctuation, accents, stop words, attributes
// and form encoding.

#include <gtest/gtest.h>

#include <random>

#include "engine/UnitTrelvoHTMLanalyse.h"
#include "tests/engine/enginetesting.h"
#include "tests/engine/referenceengine.h"
#include "text/asciitext.h"

namespace {

struct TextCase {
    const char* input;  // UTF-8
    const char* expected;
};

}  // namespace

// The expected results show named entities replaced in a fixed order, so an "&amp;" that produces
// a new entity is decoded again only when that entity's row comes later. Numeric references must
// be decimal and end with a semicolon. A value wraps modulo 256: 338 - 256 = 82, which is "R".
TEST(DecodeEntities, Cases) {
    const TextCase cases[] = {
        {"caf&eacute; &amp; th&#233;", "café & thé"},
        {"&amp;lt;", "<"},             // row 59 makes "&lt;", which row 64 decodes
        {"&amp;eacute;", "&eacute;"},  // row 38 came before row 59
        {"&amp;amp;amp;", "&"},        // each "&amp;" made anew is replaced again
        {"&#38;#233;", "é"},           // not examined again by the numeric pass, then row 62
        {"a&#b;c", "a&#b;c"},
        {"x &# y", "x  y"},  // no semicolon: the numeric pass stops there
        {"&#;", "&#;"},
        {"&#12345678901;", "&#12345678901;"},
        {"&#2147483648;", "&#2147483648;"},
        {"&#x41;", "&#x41;"},
        {"&#338;", "R"},  // 338 modulo 256
        {"&#0065;", "A"},
        {"&EACUTE; &Eacute; &eacute;", "&EACUTE; É é"},
        {"l&rsquo;h&ocirc;tel &euro;", "l&rsquo;hôtel &euro;"},
        {"a&nbsp;b&quot;c&gt;d&lt;e&#62;", "a b\"c>d<e>"},
        {"&&amp;;", "&&;"},
        {"sans entité", "sans entité"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(Windows1252ToUtf8(DecodeEntities(W(c.input))), c.expected) << c.input;
    // These results are control bytes or 0xFF, so they are compared as raw bytes. 8217 = 32 × 256
    // + 25 gives byte 0x19, and 2147483647 modulo 256 gives 0xFF. The length 2 keeps the NUL in
    // the expected string, which a plain literal would end at.
    EXPECT_EQ(DecodeEntities("&#8217;"), "\x19");
    EXPECT_EQ(DecodeEntities("&#2147483647;"), "\xFF");
    EXPECT_EQ(DecodeEntities("&#0;x"), std::string("\0x", 2));
}

// Random chains of entity fragments are compared with the reference decoder: 5000 rounds of 1 to
// 24 pieces. The fixed seed makes a failing text reproducible, and ASSERT stops at the first one
// so that it is printed alone.
TEST(DecodeEntities, AgreesWithTheRowByRowReplacement) {
    const std::vector<std::string> pieces = {
        "&",   "#",           ";",     "amp",  "amp;", "&amp;",   "&lt;",   "lt;",   "eacute;", "&eacute;",
        "&#",  "233",         "62;",   "38;",  "x",    " ",       "&nbsp;", "E",     "&Eacute", "&quot;",
        "gt;", "99999999999", "&#38;", "\xE9", "&#62", "Agrave;", "&yuml;", "#233;", "&#x",     "0",
    };
    std::mt19937 random(20261211);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const int count = 1 + static_cast<int>(random() % 24);
        for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
        ASSERT_EQ(DecodeEntities(text), ReferenceDecode(text)) << text;
    }
}

TEST(FoldAccents, Cases) {
    const TextCase cases[] = {
        {"Été", "Ete"}, {"été", "ete"}, {"Œuvre", "Œuvre"}, {"Ærø", "r"}, {"àÀçÇñÑÿýÝ", "aAcCnNyyY"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(Windows1252ToUtf8(FoldAccents(W(c.input))), c.expected) << c.input;
}

// One string holding all 256 byte values checks every byte against the reference in a single call.
TEST(FoldAccents, AgreesWithTheRowByRowReplacement) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(FoldAccents(all), ReferenceFold(all));
}

TEST(LowerCase, TouchesOnlyAsciiLetters) {
    // "@", "[", "`" and "{" sit right next to the ASCII letter ranges, so a range bound that is
    // off by one changes them.
    EXPECT_EQ(Windows1252ToUtf8(LowerCaseAscii(W("Été HÔTEL Zz@[`{"))), "Été hÔtel zz@[`{");
    EXPECT_EQ(Windows1252ToUtf8(UpperCaseAscii(W("été hôtel"))), "éTé HôTEL");
}

TEST(LowerCase, WordsLoseEveryWindows1252Capital) {
    EXPECT_EQ(Windows1252ToUtf8(LowerCaseWindows1252(W("Été ÉDITION ÀÖØÞ Œuvre ŠŽŸ × Zz@[`{"))),
              "été édition àöøþ œuvre šžÿ × zz@[`{");
    // Every byte against the letters listed one by one; nothing lower-cased changes again.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // The second check holds the function idempotent: lower-casing an already lower-cased string
    // changes nothing.
    EXPECT_EQ(LowerCaseWindows1252(all), ReferenceLowerWindows1252(all));
    EXPECT_EQ(LowerCaseWindows1252(LowerCaseWindows1252(all)), LowerCaseWindows1252(all));
}

TEST(SplitPunctuation, ThirteenCharactersBecomeSpaces) {
    // The 13 listed characters each become one space, so "(2008)" keeps its length. Other
    // punctuation, including the typographic apostrophe and the guillemets, is left as is.
    EXPECT_EQ(Windows1252ToUtf8(SplitPunctuation(W("porte-fenêtre (2008)"))), "porte fenêtre  2008 ");
    EXPECT_EQ(SplitPunctuation(".,'\"!?;*/()-_"), std::string(13, ' '));
    EXPECT_EQ(Windows1252ToUtf8(SplitPunctuation(W("l'hôtel l’hôtel a:b&c#d+e=f%g «h» – 2"))),
              "l hôtel l’hôtel a:b&c#d+e=f%g «h» – 2");
}

TEST(StopWords, TheListAndTheTest) {
    TdataM dataM;
    // The list has 126 entries running from "alors" to "être", and 22 of them are shorter than 3
    // bytes.
    ASSERT_EQ(dataM.stopwordlist().size(), 126u);
    EXPECT_EQ(Windows1252ToUtf8(dataM.stopwordlist().front()), "alors");
    EXPECT_EQ(Windows1252ToUtf8(dataM.stopwordlist()[30]), "début");
    EXPECT_EQ(Windows1252ToUtf8(dataM.stopwordlist().back()), "être");
    int shorter = 0;
    for (const std::string& word : dataM.stopwordlist()) shorter += word.size() < 3;
    EXPECT_EQ(shorter, 22);

    AnalysisEngine engine(dataM);
    // The lookup is exact: a capital or a removed accent ("Pour", "debut") is not found, and
    // neither is the empty string.
    EXPECT_TRUE(engine.IsStopWord("pour"));
    EXPECT_FALSE(engine.IsStopWord("Pour"));
    EXPECT_TRUE(engine.IsStopWord(W("début")));
    EXPECT_FALSE(engine.IsStopWord("debut"));
    EXPECT_FALSE(engine.IsStopWord(""));
}

TEST(GetAttribute, Cases) {
    struct AttributeCase {
        const char* name;
        const char* tag;
        const char* value;
    };
    // The name matches in any case, at its first occurrence anywhere in the tag. That is why
    // "DATA-ALT=" and the "title=" inside the HREF win. An unquoted value ends at a space or ">",
    // and a quote that never closes gives "". Spaces around "=" also give "". Entities and spaces
    // inside quotes are kept.
    const AttributeCase cases[] = {
        {"alt", "<IMG SRC=a.gif ALT='Vue mer'>", "Vue mer"},
        {"alt", "<img src=a.gif alt=\"Vue mer\" title=x>", "Vue mer"},
        {"ALT", "<img alt=Piscine>", "Piscine"},
        {"alt", "<img alt=Piscine chauffee>", "Piscine"},
        {"alt", "<IMG ALT=>", ""},
        {"alt", "<IMG ALT=\"Vue mer>", ""},
        {"alt", "<IMG ALT=''>", ""},
        {"alt", "<IMG ALT = x>", ""},
        {"alt", "<IMG SRC=a.gif>", ""},
        {"alt", "<IMG DATA-ALT=x ALT=y>", "x"},
        {"title", "<A HREF='p.php?title=z' TITLE='w'>", "z'"},
        {"title", "<A TITLE=&eacute;t&eacute;>", "&eacute;t&eacute;"},
        {"alt", "<IMG ALT=\"  Vue mer  \">", "  Vue mer  "},
        {"alt", "ALT=x", ""},
    };
    for (const AttributeCase& c : cases) EXPECT_EQ(GetAttribute(c.name, c.tag), c.value) << c.tag;
}
