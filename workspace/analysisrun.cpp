#include "workspace/analysisrun.h"

#include <exception>

#include "engine/UnitTrelvoHTMLanalyse.h"

std::string RunKeyword(const AnalysisEngine& engine, const std::string& typed) {
    return engine.RemoveAccents ? FoldAccents(typed) : typed;
}

void RunAnalysisPages(AnalysisEngine& engine, PageFetcher& fetcher, RunStore& store,
                      const std::string& keyword, const std::function<bool()>& stopRequested,
                      const RunProgress& progress) {
    store.Pages.assign(store.RunUrls.size(), PageResult{});
    // The terms of the first two pages, kept for their gap.
    std::array<TermCounts, 2> firstCounts;
    const bool keywordGiven = !TrimControls(keyword).empty();
    bool stopped = false;
    for (size_t p = 0; p < store.RunUrls.size(); ++p) {
        PageResult& page = store.Pages[p];
        if (progress) progress(p, store.RunUrls.size());
        engine.ResetPageCounters();
        stopped = stopped || (stopRequested && stopRequested());
        int32_t status = 0;
        if (stopped) {
            engine.DocumentLines.clear();
            page.Skipped = true;
            page.Failure = FetchFailure::Stopped;
        } else {
            try {
                fetcher.Charge(store.RunUrls[p]);
            } catch (const std::exception& e) {
                // A failed page shows up as its status code, why it failed and empty figures.
                page.Error = e.what();
            }
            status = fetcher.StatusCode();
            page.Failure = fetcher.Failure();
            if (page.Failure == FetchFailure::None && !page.Error.empty()) page.Failure = FetchFailure::Other;
            page.Reason = fetcher.ReasonPhrase();
            page.Truncated = engine.PageTruncated;
            if (page.Truncated) page.FullSize = fetcher.FullSize();
            // What is not HTML nor text is no page, whatever its status.
            page.Analysed = (status == 200 || engine.PageTruncated) && page.Failure != FetchFailure::NotHtml;
            if (page.Analysed) engine.AnalysePage(engine.DocumentLines);
        }
        page.Figures = engine.SummarisePage(keyword, status);
        if (!page.Analysed) continue;
        if (store.TermLimit > 0) {
            TermCounts counts = TermCounts::Of(engine);
            page.Terms =
                FrequentTerms(counts, engine, page.Figures.Summary.SignificantWords, store.TermLimit);
            if (p < firstCounts.size()) firstCounts[p] = std::move(counts);
        }
        if (store.WithChecks) {
            // Without the split option, a keyword glued to typographic punctuation is said so.
            std::array<bool, 2> glued{};
            if (keywordGiven && !engine.SplitTypographic) {
                if (page.Figures.Rows[1].Occurrences == 0) glued[0] = KeywordBehindTypography(engine, keyword, ekTitle);
                if (page.Figures.Rows[2].Occurrences == 0) glued[1] = KeywordBehindTypography(engine, keyword, ekH1);
            }
            page.Checks = CheckPage(LookAtTags(engine.DocumentLines), page.Figures, keywordGiven, glued);
        }
    }
    if (progress) progress(store.RunUrls.size(), store.RunUrls.size());
    // A gap needs the terms of both pages: none when either could not be analysed.
    if (store.TermLimit > 0 && store.Pages.size() >= 2 && store.Pages[0].Analysed &&
        store.Pages[1].Analysed) {
        const int32_t words1 = store.Pages[0].Figures.Summary.SignificantWords;
        const int32_t words2 = store.Pages[1].Figures.Summary.SignificantWords;
        store.Pages[0].Gap = TermGap(firstCounts[0], firstCounts[1], engine, store.TermLimit, {words1, words2});
        store.Pages[1].Gap = TermGap(firstCounts[1], firstCounts[0], engine, store.TermLimit, {words2, words1});
    }
}
