// Frequent terms, their gap between two pages, the page checks and the typographic split.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/UnitTrelvoHTMLanalyse.h"
#include "engine/pagechecks.h"
#include "engine/pagelines.h"
#include "engine/terms.h"
#include "tests/engine/enginetesting.h"

namespace {

class Terms : public ::testing::Test, public EngineFixture {
protected:
    // Scans a page and counts its terms.
    TermCounts Count(const std::vector<std::string>& lines) {
        Scan(lines);
        return TermCounts::Of(engine);
    }

    std::vector<std::string> Texts(const std::vector<Term>& terms) const {
        std::vector<std::string> out;
        for (const Term& term : terms) out.push_back(Windows1252ToUtf8(term.Text));
        return out;
    }

    static int Row(const char* label) {
        for (int row = 1; row <= DisplayRowCount; ++row) {
            if (std::string_view(ElementRows[row].Label) == label) return row;
        }
        return 0;
    }
};

PageLineList PageLines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    PageLineList lines;
    int32_t fetched = 0;
    PageLineSplitter splitter(lines, fetched);
    splitter.Add(bytes);
    splitter.Finish();
    return lines;
}

}  // namespace

TEST_F(Terms, WordsAndPhrasesOfOneBlockByCountThenText) {
    const TermCounts counts = Count({"<title>Hotel plage Nice</title><h1>Hotel plage</h1>",
                                     "<p>Notre hotel plage est au bord de la mer. Hotel calme.",
                                     "<a href=x.html>Reserver hotel</a>"});
    const std::vector<Term> terms = FrequentTerms(counts, engine, engine.SignificantWordCount(), 6);
    EXPECT_EQ(engine.SignificantWordCount(), 13);
    EXPECT_EQ(Texts(terms), (std::vector<std::string>{"hotel", "hotel plage", "plage", "bord", "bord mer",
                                                      "bord mer hotel"}));
    EXPECT_EQ(terms[0].Count, 5);
    EXPECT_EQ(terms[0].DensityTenths, 385);  // 38.46
    EXPECT_EQ(terms[0].Rows[Row("TITLE")], 1);
    EXPECT_EQ(terms[0].Rows[Row("H1")], 1);
    EXPECT_EQ(terms[0].Rows[Row("BODY")], 2);
    EXPECT_EQ(terms[0].Rows[Row("A")], 1);
    EXPECT_EQ(terms[1].Count, 3);
    EXPECT_EQ(terms[1].Rows[Row("A")], 0);  // "reserver hotel" ends the link: no phrase crosses blocks
    EXPECT_EQ(terms[3].DensityTenths, 77);
    // Phrases never cross two blocks: "nice hotel" (title, then heading) is no term.
    TermKey crossing;
    crossing.Ids = {engine.WordId("nice"), engine.WordId("hotel"), 0};
    EXPECT_EQ(counts.CountOf(crossing), 0);
}

TEST_F(Terms, AWordCountsWhatTheSameWordFindsAsKeyword) {
    // On the sample pages, every word of the vocabulary as keyword: its occurrences over the
    // rows are its term count, row by row. (A word that kept a capital, such as an accented
    // capital folded to A, cannot be typed as keyword: the keyword is lower-cased.)
    for (const char* name : {"hotel-de-la-plage.html", "hotel-les-pins.html"}) {
        SCOPED_TRACE(name);
        engine.ResetPageCounters();
        engine.AnalysePage(PageLines(std::filesystem::path(QUENBY_SAMPLES) / name));
        const TermCounts counts = TermCounts::Of(engine);
        size_t words = 0;
        for (const TermTally& tally : counts.Tallies()) {
            const std::string& word = engine.Word(tally.Key.Ids[0]);
            if (tally.Key.Ids[1] != 0 ||
                word.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos)
                continue;
            ++words;
            const PageFigures figures = engine.SummarisePage(engine.Word(tally.Key.Ids[0]), 200);
            int32_t occurrences = 0;
            for (int row = 1; row <= DisplayRowCount; ++row) {
                EXPECT_EQ(figures.Rows[row].Occurrences, tally.Rows[row]) << engine.Word(tally.Key.Ids[0]);
                occurrences += figures.Rows[row].Occurrences;
            }
            EXPECT_EQ(occurrences, tally.Count);
        }
        EXPECT_GT(words, 20u);
    }
}

TEST_F(Terms, GapListsWhatTheSecondPageUsesMore) {
    const TermCounts first = Count({"<title>Hotel plage Nice</title><h1>Hotel plage</h1>"});
    const TermCounts second = Count({"<title>Hotel piscine Nice</title><h1>Piscine chauffee</h1>",
                                     "<p>Hotel avec piscine, piscine chauffee et plage.<br>"});
    // 5 significant words on the first page, 10 on the second: the gap goes by density.
    const std::vector<GapTerm> gap = TermGap(first, second, engine, 4, {5, 10});
    ASSERT_EQ(gap.size(), 4u);
    const std::vector<std::pair<std::string, std::array<int32_t, 2>>> expected = {
        {"piscine", {0, 4}}, {"chauffee", {0, 2}}, {"hotel piscine", {0, 2}}, {"piscine chauffee", {0, 2}}};
    for (size_t i = 0; i < gap.size(); ++i) {
        EXPECT_EQ(gap[i].Text, expected[i].first);
        EXPECT_EQ(gap[i].Count, expected[i].second);
    }
    EXPECT_EQ(gap[0].DensityTenths, (std::array<int32_t, 2>{0, 400}));
    // Neither hotel (2 on each page) nor nice (1 on each) is denser on the long page.
    for (const GapTerm& term : gap) EXPECT_TRUE(term.Text != "hotel" && term.Text != "nice");
    // The other way round, "hotel plage" comes first, and hotel is there: as often on both
    // pages, but twice as dense on the short one.
    const std::vector<GapTerm> back = TermGap(second, first, engine, 100, {10, 5});
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back[0].Text, "hotel plage");
    EXPECT_EQ(back[0].Count, (std::array<int32_t, 2>{0, 2}));
    EXPECT_EQ(back[0].DensityTenths, (std::array<int32_t, 2>{0, 400}));
    const auto hotel = std::find_if(back.begin(), back.end(), [](const GapTerm& t) { return t.Text == "hotel"; });
    ASSERT_NE(hotel, back.end());
    EXPECT_EQ(hotel->Count, (std::array<int32_t, 2>{2, 2}));
    EXPECT_EQ(hotel->DensityTenths, (std::array<int32_t, 2>{200, 400}));
}

TEST_F(Terms, CommonFrenchWordsAreNoTerms) {
    // une, cette, plus, aux, ont are significant words of the figures, but no terms; with the
    // accents removed, début and être of the figures' own list (debut, etre) neither. The
    // figures count 13 significant words: une plage cette plage aux galets ont plus charme
    // debut ete etre plage.
    const TermCounts counts =
        Count({"<p>Une plage, cette plage aux galets ont plus de charme. Début de l'été : être à la plage.<br>"});
    EXPECT_EQ(engine.SignificantWordCount(), 13);
    const std::vector<Term> terms = FrequentTerms(counts, engine, engine.SignificantWordCount(), 100);
    for (const Term& term : terms) {
        for (const char* common : {"une", "cette", "aux", "ont", "plus", "debut", "etre", "ete"}) {
            EXPECT_EQ((" " + term.Text + " ").find(std::string(" ") + common + " "), std::string::npos)
                << term.Text;
        }
    }
    // The phrases close over the words left out, as over the stop words of the figures.
    ASSERT_FALSE(terms.empty());
    EXPECT_EQ(terms[0].Text, "plage");
    EXPECT_EQ(terms[0].Count, 3);
    EXPECT_EQ(terms[0].DensityTenths, DensityTenthsOf(3, 13));  // over the figures' words
    EXPECT_NE(std::find_if(terms.begin(), terms.end(), [](const Term& t) { return t.Text == "plage plage"; }),
              terms.end());
    // The list merges the Snowball list and the figures' own, each also without accents.
    const std::vector<std::string>& list = TermStopWords();
    for (const char* word : {"une", "aux", "ont", "avec", "pour", "debut", "\xEAtre", "etre", "\xE9t\xE9s"})
        EXPECT_TRUE(std::binary_search(list.begin(), list.end(), std::string(word))) << word;
}

TEST_F(Terms, TiesByTextByteByByteAcrossWordBoundaries) {
    // "ab cd" before "ab\x19x": the space (20) comes after the control character 19.
    const TermCounts counts = Count({"<p>abc&#25;x zzz<br>abc dee<br>"});
    const std::vector<Term> terms = FrequentTerms(counts, engine, engine.SignificantWordCount(), 10);
    std::vector<std::string> texts;
    for (const Term& term : terms) texts.push_back(term.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"abc", "abc\x19x", "abc\x19x zzz", "abc dee", "dee", "zzz"}));
}

TEST(DensityTenths, RoundsHalvesToEven) {
    EXPECT_EQ(DensityTenthsOf(5, 13), 385);
    EXPECT_EQ(DensityTenthsOf(1, 8), 125);
    EXPECT_EQ(DensityTenthsOf(1, 16), 62);   // 6.25
    EXPECT_EQ(DensityTenthsOf(3, 16), 188);  // 18.75
    EXPECT_EQ(DensityTenthsOf(0, 10), 0);
    EXPECT_EQ(DensityTenthsOf(1, 0), 0);
}

TEST_F(Terms, TypographicPunctuationSplitsOnlyWhenAsked) {
    const std::vector<std::string> page = {
        "<p>l\x92h\xF4tel \xABh\xF4tel\xBB h\xF4tel\x85 \x96 h\xF4tel\x97plage "
        "\x93h\xF4tel\x94 \x91h\xF4tel\x92<br>"};
    const auto hotels = [&] {
        Scan(page, true);
        return engine.SummarisePage("hotel", 200).Rows[7].Occurrences;  // BODY
    };
    EXPECT_EQ(hotels(), 0);
    engine.Use(WordRules(engine.RemovesAccents(), true));
    EXPECT_EQ(hotels(), 6);
    EXPECT_EQ(Blocks()[0].words, "hotel hotel hotel hotel plage hotel hotel");
    engine.Use(WordRules(false, engine.SplitsTypographic()));
    Scan(page, true);
    EXPECT_EQ(Blocks()[0].words, "hôtel hôtel hôtel hôtel plage hôtel hôtel");

    // Written as numeric references, as many sites write them.
    Scan({"<p>l&#8217;h&#244;tel &#8220;plage&#8221; &#8211; &#8216;mer&#8217;<br>"}, true);
    EXPECT_EQ(Blocks()[0].words, "hôtel plage mer");
    engine.Use(WordRules(engine.RemovesAccents(), false));
    Scan({"<p>l&#8217;h&#244;tel<br>"}, true);
    EXPECT_EQ(Blocks()[0].words, "l\x19hôtel");
}

TEST(PageChecks, WhatTheTagsTell) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        PageTags tags;
    };
    const Case cases[] = {
        {"all there",
         {"<html><head><META CHARSET=utf-8><title>H\xC3\xB4tel &amp; plage</title>",
          "<meta name=\"Description\" content=\"Un h\xC3\xB4tel.\"></head>",
          "<h1 class=x>Hotel</h1><img src=a.jpg alt=\"Vue\"><h10>x</h10>"},
         {"H\xF4tel & plage", 1, 1, 0, true}},
        {"nothing there",
         {"<title>  </title><meta name=description content=\"  \"><meta name=keywords content=x>",
          "<img src=a.jpg><IMG SRC=b.jpg ALT=''><img src=c.jpg", "alt=Vue><img/>"},
         {"", 0, 4, 3, false}},
        {"title over lines, tags in a script ignored",
         {"<TITLE>Hotel", "de la\tplage</TITLE><script>", "document.write('<h1>x</h1><img src=y>');",
          "</script><H1>A</H1><h1>B</h1>"},
         {"Hotel de la plage", 2, 0, 0, false}},
        {"tags over lines",
         {"<meta", "name=\"description\"", "content=\"x\"><h1", "class=\"t\">H</h1><img", "src=\"a.jpg\">"},
         {"", 1, 1, 1, true}},
        {"an entity in a UTF-8 title",
         {"<meta charset=\"utf-8\"><title>Caf&eacute; \xC3\xA0 la plage</title>"},
         {"Caf\xE9 \xE0 la plage", 0, 0, 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PageTags tags = LookAtTags(PageLineList(c.lines));
        EXPECT_EQ(tags.TitleText, c.tags.TitleText);
        EXPECT_EQ(tags.H1Count, c.tags.H1Count);
        EXPECT_EQ(tags.Images, c.tags.Images);
        EXPECT_EQ(tags.ImagesWithoutAlt, c.tags.ImagesWithoutAlt);
        EXPECT_EQ(tags.MetaDescription, c.tags.MetaDescription);
    }
}

TEST(PageChecks, EachOnlyWhenItApplies) {
    PageFigures found;
    found.Rows[1].Occurrences = 1;
    found.Rows[2].Occurrences = 2;
    const PageFigures missing;
    const std::string sixty(60, 'x');
    struct Case {
        PageTags tags;
        const PageFigures* figures;
        bool keyword;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases = {
        {{"Titre", 1, 2, 0, true}, &found, true, {}},
        {{sixty, 1, 0, 0, true}, &found, true, {}},
        {{sixty + "y", 1, 0, 0, true}, &found, true, {"title-too-long"}},
        {{"", 0, 3, 2, false},
         &missing,
         true,
         {"title-missing", "h1-missing", "img-alt-missing", "meta-description-missing",
          "keyword-missing-title", "keyword-missing-h1"}},
        {{"", 0, 3, 2, false},
         &missing,
         false,
         {"title-missing", "h1-missing", "img-alt-missing", "meta-description-missing"}},
        {{"Titre", 3, 0, 0, true}, &found, true, {"h1-multiple"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ids;
        for (const PageCheck& check : CheckPage(c.tags, *c.figures, c.keyword))
            ids.push_back(CheckName(check.Id));
        EXPECT_EQ(ids, c.ids);
    }
    const std::vector<PageCheck> checks = CheckPage({sixty + "yz", 3, 5, 4, true}, found, true);
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_EQ(checks[0].Count, 62);
    EXPECT_EQ(checks[0].Severity, CheckSeverity::Warning);
    EXPECT_EQ(checks[1].Count, 3);
    EXPECT_EQ(checks[2].Count, 4);
}
