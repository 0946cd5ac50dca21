#pragma once

// The pages of a batch for the run loop: the web pages fetched ahead of their turn, up to a
// number at once, each with the page fetcher's limits, and handed on in the order of the batch;
// the local files read one at a time as their turn comes. The run sees what the page router
// would have given it, page after page.

#include <QEventLoop>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/analyseroptions.h"
#include "engine/HTTPload.h"
#include "engine/pagefetcher.h"
#include "engine/procedureanalyse.h"
#include "workspace/localpages.h"

class PageBatch : public PageFetcher {
public:
    static constexpr int MostJobs = MostAnalyserJobs;

    // addresses: the batch in the order the run asks for them; jobs: fetches at once, from 1 to
    // MostJobs. proxy and local are read during the run.
    PageBatch(AnalysisEngine& engine, LocalPages& local, const ProxySettings& proxy,
              std::vector<std::string> addresses, int jobs);
    ~PageBatch() override;
    PageBatch(const PageBatch&) = delete;
    PageBatch& operator=(const PageBatch&) = delete;

    // The next address of the batch; any other is fetched on its own.
    void Charge(const std::string& url) override;
    int32_t StatusCode() const override { return lastLocal_ ? local_.StatusCode() : status_; }
    FetchFailure Failure() const override { return lastLocal_ ? local_.Failure() : failure_; }
    std::string ReasonPhrase() const override { return lastLocal_ ? std::string() : reason_; }
    int64_t FullSize() const override { return lastLocal_ ? local_.FullSize() : fullSize_; }
    // Abandons every fetch under way.
    void Abort() override;

private:
    bool IsLocal(const std::string& address) const;
    // Starts fetching the web pages from the current one on while fewer than jobs_ are under way
    // or held.
    void FetchAhead();
    void Start(size_t index);
    // Waits in an event loop for the fetch of that page.
    void WaitFor(const TPageDownload& download);
    void Ended(const TPageDownload* download);

    AnalysisEngine& engine_;
    LocalPages& local_;
    const ProxySettings& proxy_;
    const std::vector<std::string> addresses_;
    const size_t jobs_;
    size_t next_ = 0;   // the page of the next Charge
    size_t ahead_ = 0;  // the first page not looked at for fetching yet
    std::map<size_t, std::unique_ptr<TPageDownload>> fetches_;  // started, not handed on
    QEventLoop* loop_ = nullptr;
    const TPageDownload* awaited_ = nullptr;
    int32_t status_ = 0;
    FetchFailure failure_ = FetchFailure::None;
    std::string reason_;
    int64_t fullSize_ = -1;
    bool lastLocal_ = false;  // the last page was a local file
};
