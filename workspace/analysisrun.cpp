#include "workspace/analysisrun.h"

#include <QMetaObject>
#include <algorithm>
#include <utility>

#include "engine/UnitTrelvoHTMLanalyse.h"

namespace {

// How a fetch abandoned by the stop or the watchdog is shown: the status code and the words of
// a request aborted.
constexpr int32_t kAbandonedStatus = 404;
constexpr const char* kAbandonedText = "Connection aborted on request";

bool Abandoned(const FetchedPage& page) {
    return (page.Failure == FetchFailure::Stopped || page.Failure == FetchFailure::TimedOut) &&
           page.Origin == PageOrigin::Web && page.Detail.empty();
}

// The words shown for the failure of a fetch.
std::string FailureWords(const FetchedPage& page) {
    if (Abandoned(page)) return kAbandonedText;
    if (page.Failure == FetchFailure::NotHtml)
        return page.Origin == PageOrigin::File ? "fichier qui n'est pas du texte" : "type de contenu " + page.ContentType;
    return page.Detail;
}

// A page whose fetch or analysis raised an error: shown failed, with the error's words, so that
// the run goes on to the next page.
FetchedPage FailedPage(const std::string& address, const char* what) {
    FetchedPage failed;
    failed.Address = address;
    failed.Failure = FetchFailure::Other;
    failed.Detail = what;
    return failed;
}

}  // namespace

std::string RunKeyword(bool removeAccents, const std::string& typed) {
    return removeAccents ? FoldAccents(typed) : typed;
}

PageResult ShownResult(const FetchedPage& page, const AnalysisSettings& settings, AnalysisEngine& engine,
                       TermCounts* counts) {
    PageResult result = Analyse(page, settings, engine, counts);
    result.Error = FailureWords(page);
    if (Abandoned(page)) {
        result.Figures.Summary.StatusCode = kAbandonedStatus;
        result.Reason = kAbandonedText;
    }
    return result;
}

PageResult SkippedResult(const AnalysisSettings& settings, AnalysisEngine& engine) {
    FetchedPage none;
    PageResult result = Analyse(none, settings, engine);
    result.Skipped = true;
    result.Failure = FetchFailure::Stopped;
    return result;
}

AnalysisRun::AnalysisRun(AnalysisEngine& engine, PageSource& pages, QObject* parent)
    : QObject(parent), engine_(engine), pages_(pages) {}

AnalysisRun::~AnalysisRun() = default;

void AnalysisRun::Enter(RunState state) {
    state_ = state;
}

void AnalysisRun::Start(RunStore& store, const AnalysisSettings& settings, int jobs) {
    if (Running()) return;
    store_ = &store;
    settings_ = settings;
    settings_.TermLimit = store.TermLimit;
    settings_.WithChecks = store.WithChecks;
    settings_.KeepText = store.WithText;
    store.MainContentOnly = settings.MainContentOnly;
    store.WordForms = settings.WordForms;
    // The window reads the pages' information for its screen, its reports give it only when asked.
    settings_.WithPageInfo = settings.WithPageInfo || store.WithPageInfo;
    jobs_ = static_cast<size_t>(std::clamp(jobs, 1, MostJobs));
    stopped_ = false;
    ++serial_;
    nextFetch_ = 0;
    nextResult_ = 0;
    arrived_.clear();
    firstCounts_ = {};
    store.Pages.assign(store.RunUrls.size(), PageResult{});
    Enter(RunState::Fetching);
    emit runStarted();
    emit progressed(0, store.RunUrls.size());
    FetchMore();
    // A run without pages ends on the next turn of the event loop, as every other run does.
    if (store.RunUrls.empty()) QMetaObject::invokeMethod(this, [this] { AnalyseInOrder(); }, Qt::QueuedConnection);
}

void AnalysisRun::Stop() {
    if (state_ != RunState::Fetching) return;
    stopped_ = true;
    Enter(RunState::Stopping);
    // Their pages come back as stopped, on later turns of the event loop.
    for (auto& [index, fetch] : inFlight_) fetch->Stop();
    if (inFlight_.empty()) QMetaObject::invokeMethod(this, [this] { AnalyseInOrder(); }, Qt::QueuedConnection);
}

void AnalysisRun::FetchMore() {
    while (state_ == RunState::Fetching && nextFetch_ < store_->RunUrls.size() && inFlight_.size() < jobs_ &&
           nextFetch_ < nextResult_ + jobs_) {
        const size_t index = nextFetch_++;
        const uint64_t serial = serial_;
        const std::string& address = store_->RunUrls[index];
        const PageWay way = store_->Rendered(index) ? PageWay::Rendered : PageWay::AsServed;
        try {
            std::unique_ptr<PageFetch> fetch = pages_.StartAs(address, way, [this, serial, index](FetchedPage page) {
                // Taken on a turn of the event loop of its own, out of the fetch's calls.
                QMetaObject::invokeMethod(
                    this,
                    [this, serial, index, page = std::move(page)]() mutable { Arrived(serial, index, std::move(page)); },
                    Qt::QueuedConnection);
            });
            if (fetch) {
                inFlight_.emplace(index, std::move(fetch));
                continue;
            }
            arrived_.emplace(index, FailedPage(address, "no source for the page"));
        } catch (const std::exception& error) {
            arrived_.emplace(index, FailedPage(address, error.what()));
        }
        QMetaObject::invokeMethod(this, [this, serial] { if (serial == serial_) AnalyseInOrder(); }, Qt::QueuedConnection);
    }
}

void AnalysisRun::Arrived(uint64_t serial, size_t index, FetchedPage page) {
    if (serial != serial_ || !Running() || inFlight_.erase(index) == 0) return;
    arrived_.emplace(index, std::move(page));
    AnalyseInOrder();
}

void AnalysisRun::AnalyseInOrder() {
    if (!Running()) return;
    const size_t count = store_->RunUrls.size();
    while (nextResult_ < count) {
        const size_t p = nextResult_;
        const auto found = arrived_.find(p);
        if (found != arrived_.end()) {
            const FetchedPage& page = found->second;
            // A local file stopped before it was read was not fetched.
            TermCounts* counts = p < firstCounts_.size() ? &firstCounts_[p] : nullptr;
            try {
                if (page.Failure == FetchFailure::Stopped && page.Origin == PageOrigin::File) {
                    store_->Pages[p] = SkippedResult(settings_, engine_);
                } else {
                    store_->Pages[p] = ShownResult(page, settings_, engine_, counts);
                }
            } catch (const std::exception& error) {
                if (counts != nullptr) *counts = {};
                store_->Pages[p] = ShownResult(FailedPage(page.Address, error.what()), settings_, engine_, counts);
            }
            pages_.GiveBack(std::move(found->second.Lines));
            arrived_.erase(found);
        } else if (state_ == RunState::Stopping && p >= nextFetch_) {
            store_->Pages[p] = SkippedResult(settings_, engine_);
        } else {
            break;
        }
        ++nextResult_;
        emit progressed(nextResult_, count);
    }
    if (nextResult_ == count) {
        Finish();
        return;
    }
    FetchMore();
}

void AnalysisRun::Finish() {
    RunStore& store = *store_;
    // A gap needs the terms of both pages: none when either could not be analysed.
    if (store.TermLimit > 0 && store.Pages.size() >= 2 && store.Pages[0].Analysed && store.Pages[1].Analysed) {
        const int32_t words1 = store.Pages[0].Figures.Summary.SignificantWords;
        const int32_t words2 = store.Pages[1].Figures.Summary.SignificantWords;
        try {
            store.Pages[0].Gap = TermGap(firstCounts_[0], firstCounts_[1], engine_, store.TermLimit, {words1, words2});
            store.Pages[1].Gap = TermGap(firstCounts_[1], firstCounts_[0], engine_, store.TermLimit, {words2, words1});
        } catch (const std::exception&) {
            // The figures stand without the gap.
            store.Pages[0].Gap.clear();
            store.Pages[1].Gap.clear();
        }
    }
    firstCounts_ = {};
    Enter(RunState::Finished);
    emit runFinished();
}
