#pragma once

// Fetches and runs driven to their end from a test: the test waits in an event loop of its own
// until the page has come or the run has finished.

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "fetch/httppage.h"
#include "workspace/analysisrun.h"

// The page of one fetch from the source; during (when given) is called once the fetch has
// started. A fetch that has not ended within the limit fails the test.
inline FetchedPage FetchPage(PageSource& source, const std::string& address,
                             const std::function<void(PageFetch&)>& during = {},
                             std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    std::optional<FetchedPage> page;
    QEventLoop loop;
    const std::unique_ptr<PageFetch> fetch = source.Start(address, [&](FetchedPage got) {
        page = std::move(got);
        loop.quit();
    });
    if (during) during(*fetch);
    if (!page) {
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_TRUE(page.has_value()) << address;
    return page ? std::move(*page) : FetchedPage{};
}

// A page source of the web with the fetch tests' ways: each fetch waited for, the last page kept.
class WebFetcher {
public:
    explicit WebFetcher(const ProxySettings& proxy, std::chrono::milliseconds watchdog = HttpPageSource::DefaultWatchdog)
        : source(proxy, watchdog) {}

    // Fetches the page; its status.
    int32_t Fetch(const std::string& address, const std::function<void(PageFetch&)>& during = {}) {
        page = FetchPage(source, address, during);
        return page.Status;
    }

    HttpPageSource source;
    FetchedPage page;  // the last one
};

// Runs the analysis of store.RunUrls to its end, with the word rules the engine last used;
// during (when given) is called once the run has started.
inline void RunPages(AnalysisEngine& engine, PageSource& pages, RunStore& store, const std::string& keyword,
                     int jobs = 1, const std::function<void(AnalysisRun&)>& during = {}) {
    AnalysisSettings settings = WordRules(engine.RemovesAccents(), engine.SplitsTypographic());
    settings.Keyword = keyword;
    AnalysisRun run(engine, pages);
    QEventLoop loop;
    QObject::connect(&run, &AnalysisRun::runFinished, &loop, &QEventLoop::quit);
    run.Start(store, settings, jobs);
    if (during) during(run);
    if (run.Running()) {
        QTimer::singleShot(std::chrono::minutes(2), &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_EQ(run.State(), RunState::Finished);
}
