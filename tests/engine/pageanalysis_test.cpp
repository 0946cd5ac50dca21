// The analysis of a page as a value: the checks of what it tells search engines beside the
// others, its information and the readability of the blocks it counted.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pageanalysis.h"
#include "tests/engine/enginetesting.h"

namespace {

// Every page answers with status 200. Each line is turned into Windows-1252 through W, and the
// robots tag is the answer's header value, empty by default.
FetchedPage PageOf(const std::vector<std::string>& lines, const std::string& address, const std::string& robotsTag = {}) {
    FetchedPage page;
    page.Address = address;
    page.Status = 200;
    page.RobotsTag = robotsTag;
    for (const std::string& line : lines) page.Lines.push_back(W(line));
    return page;
}

// The checks told of what the page tells search engines, each as "name" or "name:count".
std::vector<std::string> InfoChecks(const PageResult& result) {
    // Checks for which InfoCheckIdOf gives nothing are skipped. A count is added only when it is
    // not zero, so a case expects "noindex" bare but "jsonld-invalid:2" with its number.
    std::vector<std::string> out;
    for (const PageCheck& check : result.Checks) {
        if (!InfoCheckIdOf(check.Id)) continue;
        std::string text = CheckName(check.Id);
        if (check.Count != 0) text += ":" + std::to_string(check.Count);
        out.push_back(text);
    }
    return out;
}

}  // namespace

TEST(PageAnalysis, ChecksOfWhatThePageTellsSearchEngines) {
    const std::string head = "<html lang=\"fr\"><head><title>Hôtel</title><meta name=\"description\" content=\"Un hôtel.\">";
    const std::string tail = "</head><body><h1>Hôtel</h1><p>Un hôtel calme.</p></body></html>";
    // 161 characters, one more than a description may hold, as the expected
    // "description-too-long:161" shows.
    const std::string longText(161, 'a');
    struct CheckCase {
        const char* what;
        std::vector<std::string> lines;
        std::string address;
        std::string robotsTag;
        std::vector<std::string> expected;
    };
    // The relative canonical case differs from the page's address only by host case, the default
    // port and a fragment, so it resolves to the page itself. A local file name is never compared
    // with a canonical address.
    const std::vector<CheckCase> cases = {
        {"a complete page", {head + tail}, "https://example.org/hotel", "", {}},
        {"noindex by the META tag", {head + "<meta name=\"robots\" content=\"noindex, follow\">" + tail},
         "https://example.org/", "", {"noindex"}},
        {"noindex by the answer's header", {head + tail}, "https://example.org/", "googlebot: noindex", {"noindex"}},
        {"a canonical address elsewhere", {head + "<link rel=\"canonical\" href=\"https://example.org/autre\">" + tail},
         "https://example.org/hotel", "", {"canonical-elsewhere"}},
        {"the canonical address is the page's own, written relative",
         {head + "<link rel=\"canonical\" href=\"/hotel#haut\">" + tail}, "https://EXAMPLE.org:443/hotel", "", {}},
        {"a local file is no address to compare",
         {head + "<link rel=\"canonical\" href=\"https://example.org/autre\">" + tail}, "page.html", "", {}},
        {"no language", {"<html><head><title>Hôtel</title><meta name=\"description\" content=\"Un hôtel.\">" + tail},
         "page.html", "", {"lang-missing"}},
        {"a description too long",
         {"<html lang=\"fr\"><head><title>Hôtel</title><meta name=\"description\" content=\"" + longText + "\">" + tail},
         "page.html", "", {"description-too-long:161"}},
        {"invalid structured data, counted",
         {head + "<script type=\"application/ld+json\">{\"@type\": \"Hotel\"}</script>",
          "<script type=\"application/ld+json\">{\"@type\": </script><script type=\"application/ld+json\">[1,</script>" +
              tail},
         "page.html", "", {"jsonld-invalid:2"}},
        {"generic link texts, counted",
         {head + "</head><body><h1>Hôtel</h1><p><a href=\"/a\">Cliquez ici</a> <a href=\"/b\">En savoir plus…</a> "
                 "<a href=\"/c\">Nos chambres</a> <a href=\"/d\">Read more</a></p></body></html>"},
         "page.html", "", {"link-text-generic:3"}},
    };
    // A new fixture for each case keeps one page's vocabulary and counters out of the next.
    for (const CheckCase& c : cases) {
        EngineFixture fixture;
        AnalysisSettings settings;
        settings.Keyword = "hotel";
        settings.WithChecks = true;
        const PageResult result = Analyse(PageOf(c.lines, c.address, c.robotsTag), settings, fixture.engine);
        EXPECT_EQ(InfoChecks(result), c.expected) << c.what;
        // The other checks stay what they were: this page lacks none of them.
        EXPECT_EQ(result.Checks.size(), c.expected.size()) << c.what;
    }
}

TEST(PageAnalysis, InformationAndReadabilityOnlyWhenAsked) {
    const std::vector<std::string> lines = {
        "<html lang=\"fr\"><head><title>Le chat</title></head><body><h1>Un titre qui ne compte pas</h1>",
        "<p>Le chat dort. Le chien mange.</p><a href=\"/x\">Un lien non plus</a><p>Il pleut.</p></body></html>"};
    EngineFixture fixture;
    AnalysisSettings settings;
    // Without WithPageInfo there is no info and no body text is gathered.
    const PageResult plain = Analyse(PageOf(lines, "page.html"), settings, fixture.engine);
    EXPECT_FALSE(plain.HasInfo);
    EXPECT_TRUE(fixture.engine.BodyTexts().empty());
    settings.WithPageInfo = true;
    const PageResult asked = Analyse(PageOf(lines, "page.html"), settings, fixture.engine);
    ASSERT_TRUE(asked.HasInfo);
    EXPECT_EQ(asked.Info.Title, "Le chat");
    EXPECT_EQ(asked.Info.Lang, "fr");
    // Only the body text: three sentences, eight words.
    EXPECT_EQ(asked.Reading.Sentences, 3);
    EXPECT_EQ(asked.Reading.Words, 8);
    // Asking for information must not change any figure row.
    for (int row = 1; row <= DisplayRowCount; ++row) {
        EXPECT_EQ(asked.Figures.Rows[row].Words, plain.Figures.Rows[row].Words) << row;
        EXPECT_EQ(asked.Figures.Rows[row].Blocks, plain.Figures.Rows[row].Blocks) << row;
    }
}
