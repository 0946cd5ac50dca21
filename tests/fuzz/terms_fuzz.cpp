// Frequent terms and the light look at the tags on any page.
// Input: a byte of settings, then the page.

#include <algorithm>
#include <vector>

#include "engine/datamodule.h"
#include "engine/pagechecks.h"
#include "engine/pagelines.h"
#include "engine/procedureanalyse.h"
#include "engine/terms.h"
#include "tests/fuzz/fuzzing.h"

namespace {

// Tally keys hold up to three word ids with 0 for an empty place, so a single word has Ids[1] == 0
// and the sum below takes only those single-word tallies.
void CheckTerms(const AnalysisEngine& engine) {
    const TermCounts counts = TermCounts::Of(engine);
    // The words' counts add up to the page's significant words; every tally to its rows.
    int64_t words = 0;
    for (const TermTally& tally : counts.Tallies()) {
        // Every tally was seen at least once and starts with a word; ids fill from the front, so a
        // third id without a second fails.
        FUZZ_CHECK(tally.Count > 0 && tally.Key.Ids[0] != 0);
        FUZZ_CHECK(tally.Key.Ids[1] != 0 || tally.Key.Ids[2] == 0);
        int64_t rows = 0;
        // The per-row counts of a tally must add up to its Count, and looking the key up again
        // must give that same count.
        for (const int32_t n : tally.Rows) rows += n;
        FUZZ_CHECK(rows == tally.Count);
        FUZZ_CHECK(counts.CountOf(tally.Key) == tally.Count);
        if (tally.Key.Ids[1] == 0) words += tally.Count;
    }
    // The common French words are no terms.
    FUZZ_CHECK(words <= engine.SignificantWordCount());
    // The stop list is searched with std::binary_search, so it must stay sorted; any word of any
    // term, at any of its three places, must be absent from it.
    const std::vector<std::string>& left = TermStopWords();
    for (const TermTally& tally : counts.Tallies()) {
        for (const int32_t id : tally.Key.Ids) {
            if (id != 0) FUZZ_CHECK(!std::binary_search(left.begin(), left.end(), engine.Word(id)));
        }
    }

    // The first terms come by count, then by text; the gap to nothing is every term.
    const std::vector<Term> terms = FrequentTerms(counts, engine, engine.SignificantWordCount(), 25);
    // FrequentTerms is asked for 25: with 7 tallies it gives 7, with 40 it gives 25, ordered by
    // falling count and, on a tie, by rising text.
    FUZZ_CHECK(terms.size() == std::min<size_t>(25, counts.Tallies().size()));
    for (size_t i = 1; i < terms.size(); ++i) {
        FUZZ_CHECK(terms[i - 1].Count > terms[i].Count ||
                   (terms[i - 1].Count == terms[i].Count && terms[i - 1].Text < terms[i].Text));
    }
    // Each term's DensityTenths lies between 0 and 1000.
    for (const Term& term : terms) FUZZ_CHECK(term.DensityTenths >= 0 && term.DensityTenths <= 1000);
    // Compared with an empty TermCounts, every tally is a gap; the first 10 come by falling count
    // on this page, Count[1].
    const std::vector<GapTerm> gap = TermGap(TermCounts(), counts, engine, 10, {0, engine.SignificantWordCount()});
    FUZZ_CHECK(gap.size() == std::min<size_t>(10, counts.Tallies().size()));
    for (size_t i = 1; i < gap.size(); ++i) FUZZ_CHECK(gap[i - 1].Count[1] >= gap[i].Count[1]);
}

// The title text comes out with its ends trimmed, no doubled spaces and no byte below 32, whatever
// the tags held.
void CheckTags(const PageLineList& lines) {
    const PageTags tags = LookAtTags(lines);
    FUZZ_CHECK(tags.ImagesWithoutAlt >= 0 && tags.ImagesWithoutAlt <= tags.Images);
    FUZZ_CHECK(tags.H1Count >= 0);
    const std::string& title = tags.TitleText;
    FUZZ_CHECK(title.empty() || (title.front() != ' ' && title.back() != ' '));
    FUZZ_CHECK(title.find("  ") == std::string::npos);
    for (const char c : title) FUZZ_CHECK(static_cast<unsigned char>(c) >= 32);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const TdataM dataM;
    FuzzInput input(data, size);
    const uint8_t settings = input.Byte();
    PageLineList lines;
    int32_t fetched = 0;
    // The whole page is loaded at once here, not in blocks as a download gives it.
    LoadMemoFromMemoryStream(lines, input.Rest(), fetched);

    AnalysisEngine engine(dataM);
    // Bit 0 of the settings chooses accent removal; the second Use then reads that choice back and
    // keeps it, changing only the typographic split chosen by bit 1, so the order of the two calls
    // matters.
    engine.Use(WordRules((settings & 1) != 0, engine.SplitsTypographic()));
    engine.Use(WordRules(engine.RemovesAccents(), (settings & 2) != 0));
    engine.ResetPageCounters();
    engine.AnalysePage(lines);
    // Only when typographic splitting is on must no vocabulary word hold typographic punctuation.
    if (engine.SplitsTypographic()) {
        for (const std::string& word : engine.Vocabulary())
            FUZZ_CHECK(word.find_first_of(TypographicPunctuation) == std::string::npos);
    }
    CheckTerms(engine);
    CheckTags(lines);
    return 0;
}
