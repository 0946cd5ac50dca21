/*
 * Hands the run its pages in batch order while keeping up to jobs_ web fetches started ahead of
 * their turn. Charge with the expected next address calls FetchAhead, takes that page's download
 * out of fetches_ or reads a local file when none was started, and waits in a nested event loop
 * for the download to end. The last page's status, failure, reason and size are kept for the
 * getters. Abort abandons every download still held.
 */
#include "cli/pagebatch.h"

#include <algorithm>
#include <utility>

#include "workspace/pagerouter.h"

PageBatch::PageBatch(AnalysisEngine& engine, LocalPages& local, const ProxySettings& proxy,
                     std::vector<std::string> addresses, int jobs)
    : engine_(engine),
      local_(local),
      proxy_(proxy),
      addresses_(std::move(addresses)),
      jobs_(static_cast<size_t>(std::clamp(jobs, 1, MostJobs))) {}

PageBatch::~PageBatch() = default;

bool PageBatch::IsLocal(const std::string& address) const {
    // As the page router decides.
    return !PageRouter::IsWebAddress(address) && local_.Serves(address);
}

void PageBatch::Start(size_t index) {
    auto download = std::make_unique<TPageDownload>(proxy_);
    TPageDownload* started = download.get();
    fetches_[index] = std::move(download);
    // The callback holds a raw pointer; fetches_ owns the download until Charge takes it.
    started->Start(addresses_[index], [this, started] { Ended(started); });
}

void PageBatch::FetchAhead() {
    // Downloads that have ended but are not yet handed on stay in fetches_ and still count against
    // jobs_; a local address takes no place but still advances ahead_.
    ahead_ = std::max(ahead_, next_);
    while (ahead_ < addresses_.size() && fetches_.size() < jobs_) {
        if (!IsLocal(addresses_[ahead_])) Start(ahead_);
        ++ahead_;
    }
}

void PageBatch::Ended(const TPageDownload* download) {
    // Only the download being waited for ends the nested loop; the others just stay done in
    // fetches_.
    if (loop_ != nullptr && download == awaited_) loop_->quit();
}

void PageBatch::WaitFor(const TPageDownload& download) {
    if (download.Done()) return;
    QEventLoop loop;
    loop_ = &loop;
    awaited_ = &download;
    // Left for nothing of ours when the application is ending: the page waits no more.
    loop.exec();
    loop_ = nullptr;
    awaited_ = nullptr;
}

void PageBatch::Charge(const std::string& url) {
    // Everything is reset first, so a throw below leaves none of the previous page behind.
    engine_.DocumentLines.clear();
    engine_.PageTruncated = false;
    engine_.AnswerSaysUtf8 = false;
    status_ = 0;
    failure_ = FetchFailure::None;
    reason_.clear();
    fullSize_ = -1;
    lastLocal_ = false;
    std::unique_ptr<TPageDownload> download;
    if (next_ < addresses_.size() && addresses_[next_] == url) {
        const size_t index = next_;
        // Called before ++next_, so a web page at this index gets its download started if it had
        // none yet.
        FetchAhead();
        ++next_;
        const auto found = fetches_.find(index);
        if (found == fetches_.end()) {
            // A local file, read now.
            lastLocal_ = true;
            local_.Charge(url);
            return;
        }
        download = std::move(found->second);
        fetches_.erase(found);
    } else if (IsLocal(url)) {
        lastLocal_ = true;
        local_.Charge(url);
        return;
    } else {
        download = std::make_unique<TPageDownload>(proxy_);
        TPageDownload* started = download.get();
        download->Start(url, [this, started] { Ended(started); });
    }
    WaitFor(*download);
    // Its place goes to the next page to fetch.
    FetchAhead();
    // The loop was left without the download ending (the application is ending), so the page
    // counts as stopped.
    if (!download->Done()) {
        status_ = HttpClient::AbortStatus;
        failure_ = FetchFailure::Stopped;
        throw HttpError(status_, HttpClient::AbortReason, HttpFailure::Aborted);
    }
    status_ = download->Status;
    failure_ = download->Kind;
    reason_ = download->Reason;
    fullSize_ = download->FullSize;
    // The figures are saved before the throw, so the getters report this failure.
    if (download->Failure) throw *download->Failure;
    engine_.DocumentLines = std::move(download->Lines);
    engine_.PageTruncated = download->Truncated;
    engine_.AnswerSaysUtf8 = download->AnswerSaysUtf8;
}

void PageBatch::Abort() {
    for (auto& [index, download] : fetches_) download->Abort();
}
