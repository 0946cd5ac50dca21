#include "engine/pageanalysis.h"

#include <array>
#include <optional>
#include <utility>

PageResult Analyse(const FetchedPage& page, const AnalysisSettings& settings, AnalysisEngine& engine,
                   TermCounts* counts) {
    PageResult result;
    engine.Use(settings);
    engine.ResetPageCounters();
    result.Failure = page.Failure;
    result.Reason = page.Reason;
    result.Truncated = page.Truncated;
    if (page.Truncated) result.FullSize = page.FullSize;
    result.Analysed = page.Readable();
    if (result.Analysed) engine.AnalysePage(page.Lines, nullptr, page.DeclaresUtf8);
    result.Figures = engine.SummarisePage(settings.Keyword, page.Status);
    // A page that is not read still tells how much text came.
    result.Figures.Summary.TextLength = TextLengthOf(page.Lines);
    if (!result.Analysed) return result;
    if (settings.TermLimit > 0) {
        TermCounts pageCounts = TermCounts::Of(engine);
        result.Terms =
            FrequentTerms(pageCounts, engine, result.Figures.Summary.SignificantWords, settings.TermLimit);
        if (counts != nullptr) *counts = std::move(pageCounts);
    }
    std::optional<PageInfo> info;
    if (settings.WithChecks || settings.WithPageInfo) info = ReadPageInfo(page.Lines, page.RobotsTag, page.DeclaresUtf8);
    if (settings.WithPageInfo) {
        result.HasInfo = true;
        result.Info = *info;
        result.Reading = MeasureReadability(engine.BodyTexts, engine.Syllables());
    }
    if (settings.WithChecks) {
        const bool keywordGiven = !TrimControls(settings.Keyword).empty();
        // Without the split option, a keyword glued to typographic punctuation is said so.
        std::array<bool, 2> glued{};
        if (keywordGiven && !settings.SplitTypographic) {
            if (result.Figures.Rows[1].Occurrences == 0)
                glued[0] = KeywordBehindTypography(engine, settings.Keyword, ekTitle);
            if (result.Figures.Rows[2].Occurrences == 0)
                glued[1] = KeywordBehindTypography(engine, settings.Keyword, ekH1);
        }
        result.Checks = CheckPage(LookAtTags(page.Lines), result.Figures, keywordGiven, glued);
        for (const InfoCheck& check : CheckPageInfo(*info, page.Address)) result.Checks.push_back(AsPageCheck(check));
    }
    return result;
}
