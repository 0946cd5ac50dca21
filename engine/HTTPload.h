#pragma once

// The page fetcher: downloads one page over HTTP into the engine's DocumentLines, cut into
// lines and capped at PageSizeCap characters, under a watchdog.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pagefetcher.h"
#include "engine/procedureanalyse.h"
#include "platform/httpclient.h"

// Whether an answer of that Content-Type is a page to analyse: HTML or text, or no type said.
bool IsPageContentType(std::string_view contentType);

// Whether a Content-Type names the UTF-8 character set (charset=utf-8, any case, quoted or not).
bool ContentTypeNamesUtf8(std::string_view contentType);

// The body's whole size that the header lines announce (Content-Length of a body sent as it
// is), -1 when they do not.
int64_t AnnouncedLength(const std::vector<std::string>& headerLines);

// The kind of a failed fetch: an abort is a timeout when the watchdog made it, else a stop.
FetchFailure FailureOf(const HttpError& error, bool watchdogFired);

class TDatamoduleload : public QObject, public PageFetcher {
    Q_OBJECT

public:
    static constexpr const char* UserAgent = "QuenbyArdentis V0.5 ";
    static constexpr const char* AcceptedTypes = "text/html";
    static constexpr std::chrono::milliseconds DefaultWatchdog{20000};

    // proxy: the detected proxy, read at every fetch.
    TDatamoduleload(AnalysisEngine& engine, const ProxySettings& proxy,
                    std::chrono::milliseconds watchdog = DefaultWatchdog, QObject* parent = nullptr);

    // Fetches the page, cutting it into DocumentLines as it arrives and stopping once it is cut
    // at the cap; raises the client's HttpError when the transfer fails or the server answers
    // 400 or more, leaving DocumentLines empty.
    void Charge(const std::string& url) override;

    int32_t StatusCode() const override { return httpcli.StatusCode(); }
    FetchFailure Failure() const override { return failure_; }
    std::string ReasonPhrase() const override { return httpcli.ReasonPhrase(); }
    int64_t FullSize() const override { return fullSize_; }

    void Abort() override { httpcli.Abort(); }

    // The watchdog's tick: abandons the request in progress.
    void TimerALTTimer() {
        watchdogFired_ = true;
        httpcli.Abort();
    }

    // Characters put into DocumentLines by the current fetch.
    int32_t FetchedChars = 0;

    HttpClient httpcli;
    QTimer TimerALT;

private:
    AnalysisEngine& engine_;
    const ProxySettings& proxy_;
    FetchFailure failure_ = FetchFailure::None;
    int64_t fullSize_ = -1;
    bool watchdogFired_ = false;
};

// One page fetched as the fetcher fetches it (the same request, size cap and watchdog) but
// without waiting for it, into lines of its own: several of these fetch at the same time in
// one thread, each on its own client.
class TPageDownload : public QObject {
    Q_OBJECT

public:
    explicit TPageDownload(const ProxySettings& proxy,
                           std::chrono::milliseconds watchdog = TDatamoduleload::DefaultWatchdog,
                           QObject* parent = nullptr);
    ~TPageDownload() override;

    // Starts the fetch; done is called from the event loop once the page has ended, or not at
    // all when the fetch ends at once (an invalid address): Done() then answers true on return.
    void Start(const std::string& url, std::function<void()> done);
    bool Done() const { return done_; }
    // Abandons the fetch, which then ends as a fetch abandoned by the watchdog.
    void Abort() { client_.Abort(); }

    // Once done, what TDatamoduleload::Charge leaves: the page's lines (none when the fetch
    // failed), whether it was cut at the cap, whether the answer named UTF-8, the status code
    // and reason phrase, the failure it raises and its kind, the announced size.
    PageLineList Lines;
    bool Truncated = false;
    bool AnswerSaysUtf8 = false;
    int32_t Status = 0;
    std::string Reason;
    std::optional<HttpError> Failure;
    FetchFailure Kind = FetchFailure::None;
    int64_t FullSize = -1;

private:
    class LinesSink;
    void End(const std::optional<HttpError>& failure);

    const ProxySettings& proxy_;
    HttpClient client_;
    QTimer watchdog_;
    int32_t fetchedChars_ = 0;
    std::unique_ptr<LinesSink> sink_;
    std::function<void()> whenDone_;
    bool done_ = false;
    bool watchdogFired_ = false;
};
