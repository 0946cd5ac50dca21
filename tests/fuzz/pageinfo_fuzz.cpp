// What search engines read of any bytes, the checks on it, and the readability and word forms of
// the page's text: within their bounds, and consistent.
// Input: a byte of settings (how the bytes arrive, the answer said UTF-8), the X-Robots-Tag
// header up to a line feed, then the page.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/maincontent.h"
#include "engine/pageinfo.h"
#include "engine/pagelines.h"
#include "engine/readability.h"
#include "engine/wordforms.h"
#include "tests/fuzz/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const SyllableCounter syllables;
    static FrenchStemmer stemmer;
    FuzzInput input(data, size);
    const uint8_t settings = input.Byte();
    const std::string_view header = input.Until('\n', 200);
    const std::string_view page = input.Rest();

    PageLineList lines;
    int32_t fetched = 0;
    PageLineSplitter splitter(lines, fetched);
    const size_t block = (settings & 1) != 0 ? 7 : 1 << 20;
    bool going = true;
    for (size_t at = 0; going && at < page.size(); at += block) going = splitter.Add(page.substr(at, block));
    if (going) splitter.Finish();

    const PageInfo info = ReadPageInfo(lines, header, (settings & 2) != 0);
    FUZZ_CHECK(info.TitleLength == static_cast<int32_t>(info.Title.size()));
    FUZZ_CHECK(info.Title.size() <= MaxInfoText && info.Description.size() <= MaxInfoText);
    FUZZ_CHECK(info.HasDescription || info.Description.empty());
    FUZZ_CHECK(info.H1.size() <= MaxInfoItems && info.Alternates.size() <= MaxInfoItems);
    FUZZ_CHECK(info.JsonLd.size() <= MaxInfoItems);
    FUZZ_CHECK(info.GenericLinks >= 0 && info.GenericLinks <= info.Links);
    for (const JsonLdBlock& jsonLd : info.JsonLd) {
        FUZZ_CHECK(jsonLd.Valid == jsonLd.Error.empty());
        FUZZ_CHECK(jsonLd.Types.size() <= MaxInfoItems);
    }
    const std::vector<PageCheck> checks = CheckPageInfo(info, "https://exemple.fr/a/b?c#d");
    FUZZ_CHECK(checks.size() <= 6);
    for (size_t i = 1; i < checks.size(); ++i) FUZZ_CHECK(checks[i - 1].Id < checks[i].Id);

    // The page's text: every word is of a sentence and has a syllable at least.
    const std::vector<std::string> text = MainContentText(lines, MainContent{});
    const Readability readability = MeasureReadability(text, syllables);
    FUZZ_CHECK(readability.LongSentences <= readability.Sentences && readability.Sentences <= readability.Words);
    FUZZ_CHECK(readability.LongSentences == 0 || readability.Words > LongSentenceWords * readability.LongSentences);
    if (syllables.Available()) FUZZ_CHECK(readability.Syllables >= readability.Words);
    FUZZ_CHECK(readability.Available == (syllables.Available() && readability.Words > 0));

    // Word forms: an elision only ever leaves the end of a word.
    size_t words = 0;
    for (const std::vector<std::string>& sentence : SplitSentences(text)) {
        for (const std::string& word : sentence) {
            if (++words > 2000) break;
            const std::string_view stripped = StripElision(word);
            FUZZ_CHECK(!stripped.empty() && std::string_view(word).ends_with(stripped));
            stemmer.Key(word);
        }
    }
    return 0;
}
