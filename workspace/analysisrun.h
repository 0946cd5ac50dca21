#pragma once

// The run of an analysis: every address of the run fetched (up to a number at once), scanned
// when it answered 200 or was cut at the size cap, and summarised in the order of the run, with
// one vocabulary for the whole run. No widgets here: the main window and the headless analyser
// both drive this machine.

#include <QObject>
#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/pageanalysis.h"
#include "fetch/pagesource.h"

// What a run leaves for the views: entry i of Pages belongs to RunUrls[i].
struct RunStore {
    std::vector<std::string> RunUrls;
    std::vector<PageResult> Pages;
    // Whether page i is rendered by the browser; a page past its end is not.
    std::vector<bool> RenderUrls;

    // What the run adds to the figures: the number of frequent terms (and of gap terms) kept
    // per page, 0 for none, the page checks, the page's information.
    size_t TermLimit = 0;
    bool WithChecks = false;
    // The run measured the pages' main content only, and matched the keyword's word forms (set
    // by the run from its settings).
    bool MainContentOnly = false;
    bool WordForms = false;
    // Each page's text, as counted, kept with its result (PageResult::Text).
    bool WithText = false;
    // What each page tells search engines and its readability (the reports give them then).
    bool WithPageInfo = false;

    int UrlCount() const { return static_cast<int>(RunUrls.size()); }
    bool Rendered(size_t page) const { return page < RenderUrls.size() && RenderUrls[page]; }
    bool AnyRendered() const {
        for (const bool rendered : RenderUrls)
            if (rendered) return true;
        return false;
    }
};

// The keyword text of a run: folded when the run removes accents.
std::string RunKeyword(bool removeAccents, const std::string& typed);

// The result of a page as the run shows it: its figures, and for a failed fetch the status code
// and the words the views show for its kind.
PageResult ShownResult(const FetchedPage& page, const AnalysisSettings& settings, AnalysisEngine& engine,
                       TermCounts* counts = nullptr);

// The figures of a page the run did not fetch because it was stopped before.
PageResult SkippedResult(const AnalysisSettings& settings, AnalysisEngine& engine);

// The states of a run, each entered from the one before:
// Idle -> Fetching -> (Stopping ->) Finished, and Finished -> Fetching for the next run.
enum class RunState {
    Idle,      // no run yet
    Fetching,  // pages in flight; those that came are analysed in the order of the run
    Stopping,  // stopped: the pages in flight are ending, no other page is fetched
    Finished,  // every page has its result
};

class AnalysisRun : public QObject {
    Q_OBJECT

public:
    // The most pages fetched at once.
    static constexpr int MostJobs = 64;

    // engine: the run's vocabulary; pages: where the pages come from. Both outlive the run.
    AnalysisRun(AnalysisEngine& engine, PageSource& pages, QObject* parent = nullptr);
    ~AnalysisRun() override;

    // Starts a run on store.RunUrls (Pages are filled as the pages are analysed), with jobs pages
    // fetched at once (1 to MostJobs). Returns at once; runFinished tells the end. Nothing while
    // a run is going.
    void Start(RunStore& store, const AnalysisSettings& settings, int jobs = 1);

    // The stop ("Arrêter"): the pages in flight end as stopped, the pages not fetched yet get the
    // figures of a page not fetched. Nothing when no run is going.
    void Stop();

    RunState State() const { return state_; }
    bool Running() const { return state_ == RunState::Fetching || state_ == RunState::Stopping; }
    // The last run was stopped.
    bool WasStopped() const { return stopped_; }

signals:
    void runStarted();
    // done pages of count have their results (told at the start, after each page and at the end).
    void progressed(size_t done, size_t count);
    void runFinished();

private:
    void Enter(RunState state);
    void FetchMore();
    void Arrived(uint64_t serial, size_t index, FetchedPage page);
    void AnalyseInOrder();
    void Finish();

    AnalysisEngine& engine_;
    PageSource& pages_;
    RunStore* store_ = nullptr;
    AnalysisSettings settings_;
    size_t jobs_ = 1;
    RunState state_ = RunState::Idle;
    bool stopped_ = false;
    size_t nextFetch_ = 0;    // the first page not started
    size_t nextResult_ = 0;   // the first page without its result
    std::map<size_t, std::unique_ptr<PageFetch>> inFlight_;
    std::map<size_t, FetchedPage> arrived_;  // come before their turn
    uint64_t serial_ = 0;  // of the run under way: a page of an earlier run is not taken
    std::array<TermCounts, 2> firstCounts_;   // the terms of the first two pages, for their gap
};
