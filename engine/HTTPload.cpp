#include "engine/HTTPload.h"

#include <functional>
#include <utility>

#include "engine/pagelines.h"

namespace {

constexpr std::chrono::milliseconds kDeadlineMargin{2000};

// The request of a page. The watchdog abandons the fetch; should neither its tick nor the page's
// sink run in time (a server that goes silent while the event loop is held up), the client's own
// deadline ends it a little later.
HttpRequest PageRequest(const std::string& url, const ProxySettings& proxy,
                        std::chrono::milliseconds watchdog) {
    HttpRequest request;
    request.Url = url;
    request.Agent = TDatamoduleload::UserAgent;
    request.Accept = TDatamoduleload::AcceptedTypes;
    request.Proxy = {proxy.Host, proxy.Port, "", ""};
    request.Limits.Total = watchdog + kDeadlineMargin;
    return request;
}

}  // namespace

// The page's lines, cut as the bytes arrive; it wants no more once the page is cut at the cap.
// Under a flood of data the watchdog's tick may come late: the sink also calls it once the
// watchdog's time is past.
class PageLinesSink : public ReceiveSink {
public:
    PageLinesSink(PageLineList& lines, int32_t& fetchedChars, std::chrono::steady_clock::time_point deadline,
                  std::function<void()> late)
        : splitter_(lines, fetchedChars), deadline_(deadline), late_(std::move(late)) {}

    bool Write(const char* data, size_t length) override {
        if (late_ && std::chrono::steady_clock::now() >= deadline_) std::exchange(late_, nullptr)();
        return splitter_.Add(std::string_view(data, length));
    }

    // The page has ended; true when it was cut.
    bool Finish() { return !splitter_.Finish(); }

private:
    PageLineSplitter splitter_;
    std::chrono::steady_clock::time_point deadline_;
    std::function<void()> late_;
};

namespace {

// Stops the watchdog and detaches the page however the fetch ends.
class FetchInProgress {
public:
    FetchInProgress(QTimer& timer, HttpClient& client, ReceiveSink& page) : timer_(timer), client_(client) {
        client_.SetReceiveSink(&page);
        timer_.start();
    }
    ~FetchInProgress() {
        timer_.stop();
        client_.SetReceiveSink(nullptr);
    }
    FetchInProgress(const FetchInProgress&) = delete;
    FetchInProgress& operator=(const FetchInProgress&) = delete;

private:
    QTimer& timer_;
    HttpClient& client_;
};

}  // namespace

TDatamoduleload::TDatamoduleload(AnalysisEngine& engine, const ProxySettings& proxy,
                                 std::chrono::milliseconds watchdog, QObject* parent)
    : QObject(parent), engine_(engine), proxy_(proxy) {
    TimerALT.setInterval(watchdog);
    TimerALT.setSingleShot(false);
    connect(&TimerALT, &QTimer::timeout, this, &TDatamoduleload::TimerALTTimer);
}

void TDatamoduleload::Charge(const std::string& url) {
    engine_.DocumentLines.clear();
    // Cleared for every page, so that one page cut at the cap does not make later pages count
    // as cut.
    engine_.PageTruncated = false;
    FetchedChars = 0;
    PageLinesSink page(engine_.DocumentLines, FetchedChars,
                       std::chrono::steady_clock::now() + TimerALT.intervalAsDuration(),
                       [this] { TimerALTTimer(); });
    const FetchInProgress fetch(TimerALT, httpcli, page);

    const HttpRequest request = PageRequest(url, proxy_, TimerALT.intervalAsDuration());
    try {
        httpcli.Get(request);
    } catch (...) {
        // A failed fetch leaves no text.
        engine_.DocumentLines.clear();
        throw;
    }
    engine_.PageTruncated = page.Finish();
}

class TPageDownload::LinesSink : public PageLinesSink {
public:
    using PageLinesSink::PageLinesSink;
};

TPageDownload::TPageDownload(const ProxySettings& proxy, std::chrono::milliseconds watchdog, QObject* parent)
    : QObject(parent), proxy_(proxy) {
    watchdog_.setInterval(watchdog);
    watchdog_.setSingleShot(true);
    connect(&watchdog_, &QTimer::timeout, this, [this] { client_.Abort(); });
}

TPageDownload::~TPageDownload() = default;

void TPageDownload::Start(const std::string& url, std::function<void()> done) {
    Lines.clear();
    Truncated = false;
    Status = 0;
    Failure.reset();
    done_ = false;
    fetchedChars_ = 0;
    const auto interval = watchdog_.intervalAsDuration();
    sink_ = std::make_unique<LinesSink>(Lines, fetchedChars_, std::chrono::steady_clock::now() + interval,
                                        [this] { client_.Abort(); });
    client_.SetReceiveSink(sink_.get());
    whenDone_ = nullptr;
    watchdog_.start();
    try {
        client_.StartGet(PageRequest(url, proxy_, interval),
                         [this](const std::optional<HttpError>& failure) { End(failure); });
    } catch (const HttpError& e) {
        End(e);
        return;
    }
    whenDone_ = std::move(done);
}

void TPageDownload::End(const std::optional<HttpError>& failure) {
    watchdog_.stop();
    client_.SetReceiveSink(nullptr);
    Status = client_.StatusCode();
    Failure = failure;
    if (failure) {
        // A failed fetch leaves no text.
        Lines.clear();
    } else {
        Truncated = sink_->Finish();
    }
    sink_.reset();
    done_ = true;
    if (const std::function<void()> done = std::exchange(whenDone_, nullptr)) done();
}
