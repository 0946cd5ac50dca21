// The engine against the analysis written the plain way, on random pages made of the pieces
// real pages are made of, in Windows-1252 and in UTF-8: the same blocks, the same vocabulary,
// the same figures.

#include <gtest/gtest.h>

#include <random>

#include "engine/UnitTrelvoHTMLanalyse.h"
#include "engine/pagelines.h"
#include "tests/engine/enginetesting.h"
#include "tests/engine/referenceengine.h"

namespace {

const char* const kPieces[] = {
    "<TITLE>",
    "</TITLE>",
    "<title lang=fr>",
    "</Title >",
    "<H1>",
    "</H1>",
    "<h2 class=a>",
    "</h2>",
    "<H3>",
    "</H3 >",
    "<H4>",
    "</H4>",
    "<h5>",
    "</H5>",
    "<P>",
    "<p class=\"x\">",
    "</p>",
    "<BR>",
    "<br/>",
    "<TD>",
    "<td align=left>",
    "<A HREF=\"a.html\">",
    "<a href='b.html' title='Voir les chambres'>",
    "<A NAME=haut>",
    "</A>",
    "</a >",
    "</ABBR>",
    "<IMG SRC=a.gif ALT=\"Piscine chauffée\">",
    "<img src=b.jpg alt=x title=Vue>",
    "<img alt=\"\" title=\"Plage &amp; mer\">",
    "<SCRIPT type=x>",
    "<script>",
    "</SCRIPT>",
    "<STYLE media=all>",
    "</style>",
    "<meta charset=\"UTF-8\">",
    "<B>",
    "</B>",
    "<!-- note -->",
    "<",
    ">",
    "&",
    "&eacute;",
    "&amp;amp;",
    "&#233;",
    "&#99999999999;",
    "&lt;",
    "&nbsp;",
    "&Agrave;",
    "&yuml;",
    "hôtel",
    "Hôtel",
    "HOTEL",
    "plage",
    "été",
    "\xc3\xa9t\xc3\xa9",
    "mer",
    "la",
    "de",
    "et",
    "les",
    "chambres",
    "vue",
    "sur",
    "piscine",
    "a",
    "bb",
    "  ",
    " ",
    "\t",
    ".",
    ",",
    "'",
    "!",
    "?",
    ";",
    "*",
    "/",
    "(",
    ")",
    "-",
    "_",
    "/*",
    "\"",
    "é",
    "À",
    "œ",
    "ÉDITION",
    "École",
    "ŒUVRE",
    "ŠKODA",
    "ŽĎ",
    "ŸŸŸ",
    "Þ×Ø",
    "<IMG ALT=\"Édition spéciale\" TITLE=Libération>",
    "<A HREF=x TITLE=\"L’hôtel\">",
    "<META charset=iso-8859-1>",
};

// What UTF-8 pages hold besides: characters with and without a Windows-1252 form, runs of ASCII
// of every length, and bytes that are no UTF-8 (a stray byte, a cut character, Latin-1, a
// character cut by a tab that the scanner drops).
const char* const kUtf8Pieces[] = {
    "\xE2\x80\x99",
    "\xE2\x80\x9C",
    "\xE2\x82\xAC",
    "\xC5\x93uvre",
    "\xE6\x97\xA5\xE6\x9C\xAC",
    "\xCE\xA9",
    "\xF0\x9F\x98\x80",
    "\xC2\xA0",
    "chambre",
    "vacances",
    "abcdefghijklmnopq",
    "Sejour a la plage 2026",
    "\xC3",
    "\xE2\x82",
    "\x80",
    "\xE9t\xE9",
    "\xC3\t\xA9",
    "\xC0\xAF",
};

// How a page is written: in Windows-1252, or in UTF-8 said by its first tag, by nothing at
// all, or by a byte-order mark.
enum class Coding { Windows1252, Utf8Tag, Utf8Unsaid, Utf8Mark };

// A page of random pieces; a UTF-8 page keeps its pieces in UTF-8.
std::vector<std::string> RandomPage(std::mt19937& random, Coding coding) {
    const bool utf8 = coding != Coding::Windows1252;
    std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
    std::uniform_int_distribution<size_t> utf8Piece(0, std::size(kUtf8Pieces) - 1);
    std::uniform_int_distribution<int> count(0, 120);
    std::uniform_int_distribution<int> breakLine(0, 9);
    std::string bytes;
    if (coding == Coding::Utf8Tag) bytes = "<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">";
    if (coding == Coding::Utf8Mark) bytes = "\xEF\xBB\xBF";
    const int pieces = count(random);
    for (int i = 0; i < pieces; ++i) {
        if (!utf8) {
            bytes += W(kPieces[piece(random)]);
        } else if (breakLine(random) < 3) {
            bytes += kUtf8Pieces[utf8Piece(random)];
        } else {
            bytes += kPieces[piece(random)];
        }
        if (breakLine(random) == 0) bytes += "\r\n";
        if (breakLine(random) == 1) bytes += ' ';
    }
    if (breakLine(random) == 0) bytes += std::string(1200, 'z');  // a word past the 999-character piece
    PageLineList lines;
    int32_t fetched = 0;
    LoadMemoFromMemoryStream(lines, bytes, fetched);
    return lines.ToStrings();
}

}  // namespace

TEST(ReferenceComparison, TheEngineGivesThePlainFigures) {
    std::mt19937 random(2026);
    const char* keywords[] = {"hotel", "Hôtel plage",       "ete",     "été",   "piscine chauffee vue",
                              "",      "chambres chambres", "ÉDITION", "Œuvre", "libération"};
    for (const bool removeAccents : {true, false}) {
        TdataM dataM;
        AnalysisEngine engine(dataM);
        engine.Use(WordRules(removeAccents, engine.SplitsTypographic()));
        ReferenceAnalysis reference(dataM, removeAccents);
        for (int round = 0; round < 2250; ++round) {
            const Coding codings[] = {Coding::Windows1252, Coding::Windows1252, Coding::Utf8Tag,
                                      Coding::Utf8Unsaid, Coding::Utf8Mark};
            const std::vector<std::string> lines = RandomPage(random, codings[round % std::size(codings)]);
            // Now and then the HTTP answer names UTF-8.
            const bool answerSaysUtf8 = round % 7 == 0;
            engine.ResetPageCounters();
            engine.AnalysePage(PageLineList(lines), nullptr, answerSaysUtf8);
            reference.NewPage();
            reference.AnalysePage(lines, answerSaysUtf8);
            ASSERT_EQ(engine.Vocabulary(), reference.Vocabulary) << "round " << round;
            ASSERT_EQ(engine.SignificantWordCount(), reference.Significant) << "round " << round;
            ASSERT_EQ(engine.IgnoredWordCount(), reference.Ignored) << "round " << round;
            ASSERT_EQ(engine.Blocks().size(), reference.Blocks.size()) << "round " << round;
            for (size_t b = 0; b < engine.Blocks().size(); ++b) {
                ASSERT_EQ(engine.Blocks()[b].Kind, reference.Blocks[b].Kind)
                    << "round " << round << " block " << b;
                ASSERT_EQ(engine.Blocks()[b].WordIds, reference.Blocks[b].WordIds)
                    << "round " << round << " block " << b;
            }
            const std::string typed = W(keywords[round % std::size(keywords)]);
            const std::string keyword = engine.RemovesAccents() ? FoldAccents(typed) : typed;
            const PageFigures mine = engine.SummarisePage(keyword, 200);
            const PageFigures plain = reference.Summarise(keyword, 200, lines);
            ASSERT_EQ(mine.Summary.SignificantWords, plain.Summary.SignificantWords);
            ASSERT_EQ(mine.Summary.IgnoredWords, plain.Summary.IgnoredWords);
            ASSERT_EQ(mine.Summary.TextLength, plain.Summary.TextLength);
            for (int row = 1; row <= DisplayRowCount; ++row) {
                const ElementStats& a = mine.Rows[row];
                const ElementStats& b = plain.Rows[row];
                ASSERT_EQ(std::tie(a.Blocks, a.Words, a.Occurrences, a.Density),
                          std::tie(b.Blocks, b.Words, b.Occurrences, b.Density))
                    << "round " << round << " row " << row;
            }
        }
    }
}
