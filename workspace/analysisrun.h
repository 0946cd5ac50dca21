#pragma once

// The run loop of an analysis: every address of the run fetched, scanned when it answered
// 200 or was cut at the size cap, and summarised, with one vocabulary for the whole run.
// No widgets here: the main window and the headless analyser both drive this loop.

#include <functional>
#include <string>
#include <vector>

#include "engine/pagechecks.h"
#include "engine/pagefetcher.h"
#include "engine/procedureanalyse.h"
#include "engine/terms.h"

struct PageResult {
    PageFigures Figures;
    bool Truncated = false;
    bool Skipped = false;   // the run was stopped before this page was fetched
    std::string Error;      // why the fetch failed, as the fetcher tells it; empty when it did not
    FetchFailure Failure = FetchFailure::None;  // what kind of failure, beside the status code
    std::string Reason;     // the reason phrase the server sent with its status, if any
    int64_t FullSize = -1;  // of a page cut at the cap: its whole size in bytes, -1 when unknown
    bool Analysed = false;  // the page was scanned

    // When the run asks for them, and only for a page that was scanned:
    std::vector<Term> Terms;        // the most frequent terms
    std::vector<GapTerm> Gap;       // the terms the other of the first two pages uses more
    std::vector<PageCheck> Checks;  // the checks that apply
};

// What a run leaves for the views: entry i of Pages belongs to RunUrls[i].
struct RunStore {
    std::vector<std::string> RunUrls;
    std::vector<PageResult> Pages;

    // What the run adds to the figures: the number of frequent terms (and of gap terms) kept
    // per page, 0 for none, and the page checks.
    size_t TermLimit = 0;
    bool WithChecks = false;

    int UrlCount() const { return static_cast<int>(RunUrls.size()); }
};

// The keyword text of a run: folded when the engine removes accents.
std::string RunKeyword(const AnalysisEngine& engine, const std::string& typed);

// Fetches, scans and summarises every address of store.RunUrls in order. When stopRequested
// answers true before a page, that page and the following ones are not fetched and get the
// figures of a failed fetch with status code 0. progress is told how many pages are done
// before each page and once all are.
using RunProgress = std::function<void(size_t done, size_t count)>;
void RunAnalysisPages(AnalysisEngine& engine, PageFetcher& fetcher, RunStore& store,
                      const std::string& keyword, const std::function<bool()>& stopRequested = {},
                      const RunProgress& progress = {});
