#pragma once

// Runs as a history keeps them, made up for the tests and the bench: two pages with figures,
// frequent terms, a gap and checks that depend on a seed, so that runs differ.

#include <cstdint>
#include <string>

#include "workspace/historystore.h"

inline PageResult SamplePage(int seed, size_t termCount) {
    PageResult page;
    page.Analysed = true;
    page.Figures.Summary = {300 + seed % 50, 120 + seed % 7, 200, 4000 + seed};
    for (int row = 1; row <= DisplayRowCount; ++row) {
        ElementStats& s = page.Figures.Rows[row];
        s.Blocks = row + seed % 3;
        s.Words = 10 * row + seed % 5;
        s.Occurrences = row % 3 == 0 ? 0 : 1 + seed % 2;
        s.Density = s.Occurrences == 0 ? -1 : 100 * s.Occurrences / s.Words;
    }
    for (size_t t = 0; t < termCount; ++t) {
        Term term;
        term.Text = (t % 3 == 0 ? "h\xF4tel " : "plage ") + std::to_string(t + static_cast<size_t>(seed % 4));
        term.Count = static_cast<int32_t>(termCount - t);
        term.DensityTenths = static_cast<int32_t>(t % 100);
        term.Rows[7] = term.Count;
        page.Terms.push_back(term);
    }
    page.Gap = {{"pins", {0, 3}}, {"parc", {1, 2}}};
    page.Checks = {{CheckId::H1Missing, CheckSeverity::Warning, 0}};
    if (seed % 2 == 1) page.Checks.push_back({CheckId::ImgAltMissing, CheckSeverity::Warning, 2 + seed % 3});
    return page;
}

// A run of two pages, seed telling the figures; the addresses and keyword as given (Windows-1252).
inline HistoryRun SampleRun(int seed, int64_t time, const std::string& url1 = "https://www.hotel-plage.fr/",
                            const std::string& url2 = "https://www.hotel-pins.fr/", const std::string& keyword = "h\xF4tel",
                            size_t termCount = 200) {
    HistoryRun run;
    run.Time = time;
    run.Keyword = keyword;
    run.Store.RunUrls = {url1, url2};
    run.Store.TermLimit = 200;
    run.Store.WithChecks = true;
    run.Store.Pages = {SamplePage(seed, termCount), SamplePage(seed + 1, termCount)};
    return run;
}
