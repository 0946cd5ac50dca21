#include "engine/HTTPload.h"

#include <functional>
#include <utility>

#include "engine/pagelines.h"
#include "text/asciitext.h"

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

// The text of a Content-Type up to its first ";", or of one of its parameters, trimmed and in
// small letters (ASCII).
std::string LowerTrimmed(std::string_view text) {
    return LowerCaseAscii(TrimmedView(text));
}

// "Not a page" message of a failed fetch, with the type received.
std::string NotPageText(const std::string& contentType) {
    return "type de contenu " + contentType;
}

}  // namespace

bool IsPageContentType(std::string_view contentType) {
    const std::string type = LowerTrimmed(contentType.substr(0, contentType.find(';')));
    if (type.empty()) return true;
    return type.rfind("text/", 0) == 0 || type.find("html") != std::string::npos;
}

bool ContentTypeNamesUtf8(std::string_view contentType) {
    size_t from = contentType.find(';');
    while (from != std::string_view::npos) {
        const size_t next = contentType.find(';', from + 1);
        const std::string_view parameter = contentType.substr(from + 1, next == std::string_view::npos
                                                                             ? std::string_view::npos
                                                                             : next - from - 1);
        const size_t equals = parameter.find('=');
        if (equals != std::string_view::npos && LowerTrimmed(parameter.substr(0, equals)) == "charset") {
            std::string value = LowerTrimmed(parameter.substr(equals + 1));
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = LowerTrimmed(std::string_view(value).substr(1, value.size() - 2));
            return value == "utf-8";
        }
        from = next;
    }
    return false;
}

int64_t AnnouncedLength(const std::vector<std::string>& headerLines) {
    int64_t length = -1;
    bool coded = false;
    for (const std::string& line : headerLines) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = LowerTrimmed(std::string_view(line).substr(0, colon));
        const std::string value = LowerTrimmed(std::string_view(line).substr(colon + 1));
        if (name == "content-encoding" && !value.empty() && value != "identity") coded = true;
        if (name != "content-length") continue;
        length = -1;
        if (value.empty() || value.size() > 15 || value.find_first_not_of("0123456789") != std::string::npos)
            continue;
        length = std::stoll(value);
    }
    return coded ? -1 : length;
}

FetchFailure FailureOf(const HttpError& error, bool watchdogFired) {
    switch (error.Kind()) {
        case HttpFailure::Refused:
            return FetchFailure::Refused;
        case HttpFailure::NameNotFound:
            return FetchFailure::NameNotFound;
        case HttpFailure::TimedOut:
            return FetchFailure::TimedOut;
        case HttpFailure::Aborted:
            return watchdogFired ? FetchFailure::TimedOut : FetchFailure::Stopped;
        case HttpFailure::Status:
            return FetchFailure::HttpStatus;
        case HttpFailure::Other:
            break;
    }
    return FetchFailure::Other;
}

// The page's lines, cut as the bytes arrive; it wants no more once the page is cut at the cap.
// Under a flood of data the watchdog's tick may come late: the sink also calls it once the
// watchdog's time is past.
class PageLinesSink : public ReceiveSink {
public:
    PageLinesSink(PageLineList& lines, int32_t& fetchedChars, std::chrono::steady_clock::time_point deadline,
                  std::function<void()> late, const HttpClient& client)
        : splitter_(lines, fetchedChars), deadline_(deadline), late_(std::move(late)), client_(client) {}

    bool Write(const char* data, size_t length) override {
        if (late_ && std::chrono::steady_clock::now() >= deadline_) std::exchange(late_, nullptr)();
        // An answer that is no page is not taken.
        if (!IsPageContentType(client_.ContentType())) return false;
        return splitter_.Add(std::string_view(data, length));
    }

    // The page has ended; true when it was cut.
    bool Finish() { return !splitter_.Finish(); }

private:
    PageLineSplitter splitter_;
    std::chrono::steady_clock::time_point deadline_;
    std::function<void()> late_;
    const HttpClient& client_;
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
    engine_.AnswerSaysUtf8 = false;
    failure_ = FetchFailure::None;
    fullSize_ = -1;
    watchdogFired_ = false;
    FetchedChars = 0;
    PageLinesSink page(engine_.DocumentLines, FetchedChars,
                       std::chrono::steady_clock::now() + TimerALT.intervalAsDuration(),
                       [this] { TimerALTTimer(); }, httpcli);
    const FetchInProgress fetch(TimerALT, httpcli, page);

    const HttpRequest request = PageRequest(url, proxy_, TimerALT.intervalAsDuration());
    try {
        httpcli.Get(request);
    } catch (const HttpError& e) {
        // A failed fetch leaves no text.
        engine_.DocumentLines.clear();
        failure_ = FailureOf(e, watchdogFired_);
        throw;
    } catch (...) {
        engine_.DocumentLines.clear();
        failure_ = FetchFailure::Other;
        throw;
    }
    if (!IsPageContentType(httpcli.ContentType())) {
        engine_.DocumentLines.clear();
        failure_ = FetchFailure::NotHtml;
        throw HttpError(httpcli.StatusCode(), NotPageText(httpcli.ContentType()));
    }
    if (httpcli.StatusCode() != 200) failure_ = FetchFailure::HttpStatus;
    engine_.AnswerSaysUtf8 = ContentTypeNamesUtf8(httpcli.ContentType());
    engine_.PageTruncated = page.Finish();
    if (engine_.PageTruncated) fullSize_ = AnnouncedLength(httpcli.RcvdHeader());
}

class TPageDownload::LinesSink : public PageLinesSink {
public:
    using PageLinesSink::PageLinesSink;
};

TPageDownload::TPageDownload(const ProxySettings& proxy, std::chrono::milliseconds watchdog, QObject* parent)
    : QObject(parent), proxy_(proxy) {
    watchdog_.setInterval(watchdog);
    watchdog_.setSingleShot(true);
    connect(&watchdog_, &QTimer::timeout, this, [this] {
        watchdogFired_ = true;
        client_.Abort();
    });
}

TPageDownload::~TPageDownload() = default;

void TPageDownload::Start(const std::string& url, std::function<void()> done) {
    Lines.clear();
    Truncated = false;
    AnswerSaysUtf8 = false;
    Status = 0;
    Reason.clear();
    Failure.reset();
    Kind = FetchFailure::None;
    FullSize = -1;
    done_ = false;
    watchdogFired_ = false;
    fetchedChars_ = 0;
    const auto interval = watchdog_.intervalAsDuration();
    sink_ = std::make_unique<LinesSink>(
        Lines, fetchedChars_, std::chrono::steady_clock::now() + interval,
        [this] {
            watchdogFired_ = true;
            client_.Abort();
        },
        client_);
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
    Reason = client_.ReasonPhrase();
    Failure = failure;
    if (failure) {
        // A failed fetch leaves no text.
        Lines.clear();
        Kind = FailureOf(*failure, watchdogFired_);
    } else if (!IsPageContentType(client_.ContentType())) {
        Lines.clear();
        Kind = FetchFailure::NotHtml;
        Failure = HttpError(Status, NotPageText(client_.ContentType()));
    } else {
        if (Status != 200) Kind = FetchFailure::HttpStatus;
        AnswerSaysUtf8 = ContentTypeNamesUtf8(client_.ContentType());
        Truncated = sink_->Finish();
        if (Truncated) FullSize = AnnouncedLength(client_.RcvdHeader());
    }
    sink_.reset();
    done_ = true;
    if (const std::function<void()> done = std::exchange(whenDone_, nullptr)) done();
}
