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
#include <vector>

#include "engine/pagefetcher.h"
#include "engine/procedureanalyse.h"
#include "platform/httpclient.h"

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

    void Abort() override { httpcli.Abort(); }

    // The watchdog's tick: abandons the request in progress.
    void TimerALTTimer() { httpcli.Abort(); }

    // Characters put into DocumentLines by the current fetch.
    int32_t FetchedChars = 0;

    HttpClient httpcli;
    QTimer TimerALT;

private:
    AnalysisEngine& engine_;
    const ProxySettings& proxy_;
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
    // failed), whether it was cut at the cap, the status code, and the failure it raises.
    PageLineList Lines;
    bool Truncated = false;
    int32_t Status = 0;
    std::optional<HttpError> Failure;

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
};
