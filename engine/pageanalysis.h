#pragma once

// The analysis of one page as a function: a fetched page and the run's settings in, the page's
// figures (and its terms and checks when the settings ask for them) out. The engine passed in
// holds the run's vocabulary, the one state shared from page to page, and the buffers the pages
// reuse.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/fetchedpage.h"
#include "engine/maincontent.h"
#include "engine/pagechecks.h"
#include "engine/pageinfo.h"
#include "engine/procedureanalyse.h"
#include "engine/readability.h"
#include "engine/terms.h"

struct PageResult {
    PageFigures Figures;
    bool Truncated = false;
    bool Skipped = false;   // the run was stopped before this page was fetched
    std::string Error;      // why the fetch failed, in the words shown; empty when it did not
    FetchFailure Failure = FetchFailure::None;  // what kind of failure, beside the status code
    std::string Reason;     // the reason phrase the server sent with its status, if any
    int64_t FullSize = -1;  // of a page cut at the cap: its whole size in bytes, -1 when unknown
    bool Analysed = false;  // the page was scanned
    // A page rendered by the browser: whether it settled, the time it took and its limit.
    bool Rendered = false;
    bool Settled = true;
    int64_t RenderMs = 0;
    int64_t RenderLimitMs = 0;

    // What the figures measure: the whole page, or its main content when the run asked for it
    // and the page has one (else the whole page, and MainContentFound says so).
    bool MainContentAsked = false;
    bool MainContentFound = false;
    // Significant words of the whole page, whatever was measured (of a page that was scanned).
    int32_t PageWords = 0;

    // The figures count only the main content.
    bool MeasuredMainContent() const { return MainContentAsked && MainContentFound; }
    // The share of the page's significant words the figures count, in whole percent (100 for a
    // page without words).
    int32_t KeptPercent() const;

    // When the run asks for them, and only for a page that was scanned:
    std::vector<Term> Terms;        // the most frequent terms
    std::vector<GapTerm> Gap;       // the terms the other of the first two pages uses more
    std::vector<PageCheck> Checks;  // the checks that apply
    // With settings.KeepText: the page's text as AnalysedText gives it.
    std::vector<PageTextBlock> Text;
    // With settings.WithPageInfo: what the page tells search engines, and the readability of
    // the BODY blocks the analysis counted.
    bool HasInfo = false;
    PageInfo Info;
    Readability Reading;
};

// The page's blocks, counters and figures; its frequent terms when settings.TermLimit is not 0
// its checks with settings.WithChecks (those of what it tells search engines with them) and its
// information and readability with settings.WithPageInfo, for a page that was scanned. The figures carry the
// page's own status; the blocks of the page stay in the engine until the next page. counts, when
// given, receives the page's term counts (with its frequent terms only).
// A main content that keeps less than this share of the page's words (in percent) is said so.
constexpr int32_t SmallestKeptPercent = 20;

PageResult Analyse(const FetchedPage& page, const AnalysisSettings& settings, AnalysisEngine& engine,
                   TermCounts* counts = nullptr);

// The text of a readable page as the figures read it, one block a string in UTF-8 (entities
// decoded, characters as the engine takes them), each marked counted or not: with
// mainContentOnly, only the blocks of the main content count, unless the page has none (found,
// when given, tells). Nothing for a page that is not readable.
std::vector<PageTextBlock> AnalysedText(const FetchedPage& page, bool mainContentOnly, bool* found = nullptr);
