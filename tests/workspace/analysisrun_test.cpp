// The run over the addresses of a run: a machine driven by the pages as they come.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>

#include "engine/pagelines.h"
#include "fetch/pagesources.h"
#include "tests/engine/enginetesting.h"
#include "tests/support/pagefetching.h"
#include "workspace/analysisrun.h"

namespace {

struct FakeAnswer {
    int32_t status = 200;
    std::string body;
    FetchFailure failure = FetchFailure::None;
    int delayMs = 0;  // how long the page takes to come
};

// Answers each address as told, after its delay, from the event loop; counts the fetches at
// once.
class FakeSource : public PageSource {
public:
    class Fetch : public QObject, public PageFetch {
    public:
        Fetch(FakeSource& source, FetchedPage page, int delayMs, PageDone done)
            : source_(source), page_(std::move(page)), done_(std::move(done)) {
            // Counts this fetch as in flight as soon as it exists, and keeps the highest count
            // seen so the tests can check how many fetches the run keeps going at once.
            ++source_.inFlight;
            source_.mostInFlight = std::max(source_.mostInFlight, source_.inFlight);
            // With the fetch itself as the timer's context, the answer is dropped if the fetch is
            // destroyed before its delay ends. Even a zero delay answers on a later turn of the
            // event loop, never inside Start.
            QTimer::singleShot(delayMs, this, [this] { End(std::move(page_)); });
        }
        ~Fetch() override {
            // A fetch destroyed before it answered still holds its callback; this undoes the
            // constructor's increment, so inFlight returns to zero whether a page came or not.
            if (done_) --source_.inFlight;
        }
        void Stop() override {
            // The stopped page carries only the address and the Stopped failure, with no status,
            // lines or detail. Any text the run shows for it comes from the run itself.
            ++source_.stops;
            FetchedPage stopped;
            stopped.Address = page_.Address;
            stopped.Failure = FetchFailure::Stopped;
            // As the web does: the page comes back stopped on a later turn.
            QTimer::singleShot(0, this, [this, stopped] { End(stopped); });
        }

    private:
        void End(FetchedPage page) {
            // A second answer, from Stop or from the original delay, finds the callback gone and
            // does nothing, so each fetch answers exactly once.
            if (!done_) return;
            --source_.inFlight;
            source_.order.push_back(page.Address);
            // The callback is moved out and cleared before it runs. The destructor then does not
            // decrement again, and a call back into this fetch from the callback finds nothing to
            // call.
            std::exchange(done_, nullptr)(std::move(page));
        }
        FakeSource& source_;
        FetchedPage page_;
        PageDone done_;
    };

    std::unique_ptr<PageFetch> Start(const std::string& address, PageDone done) override {
        // Counted before the throw, so an address that raises still shows as a fetch.
        ++fetches;
        // Any address beginning with "raise" throws from Start itself instead of answering later.
        // This is how the run's handling of a source that fails to start is tested.
        if (address.rfind("raise", 0) == 0) throw std::runtime_error("panne de la source");
        // Reading the map with [] inserts a default answer for an address the test did not set.
        // That answer is status 200 with an empty body and no failure.
        const FakeAnswer& answer = answers[address];
        FetchedPage page;
        page.Address = address;
        page.Status = answer.status;
        page.Failure = answer.failure;
        int32_t fetched = 0;
        // The page is marked cut when the loader reports false. The test with a body longer than
        // PageSizeCap expects this flag to be set.
        page.Truncated = !LoadMemoFromMemoryStream(page.Lines, answer.body, fetched);
        // An HttpStatus failure keeps the text, so a 203 page can still be measured. Every other
        // failure drops the lines and gives the run the detail "refused" to show as the error.
        if (answer.failure != FetchFailure::None && answer.failure != FetchFailure::HttpStatus) {
            page.Lines.clear();
            page.Detail = "refused";
        }
        return std::make_unique<Fetch>(*this, std::move(page), answer.delayMs, std::move(done));
    }

    std::map<std::string, FakeAnswer> answers;
    int fetches = 0;
    int inFlight = 0;
    int mostInFlight = 0;
    int stops = 0;
    std::vector<std::string> order;  // the addresses in the order their pages came
};

// Each test gets a fresh source and store. The engine comes from EngineFixture.
class RunLoop : public ::testing::Test, public EngineFixture {
protected:
    FakeSource source;
    RunStore store;

    // The during hook receives the AnalysisRun. The tests use it to connect to the run's signals
    // or to schedule a Stop.
    void Run(std::vector<std::string> urls, const std::string& keyword, int jobs = 1,
             const std::function<void(AnalysisRun&)>& during = {}) {
        store.RunUrls = std::move(urls);
        // The keyword is folded the same way the engine treats accents, so text and keyword are
        // compared alike.
        RunPages(engine, source, store, RunKeyword(engine.RemovesAccents(), W(keyword)), jobs, during);
    }

    const ElementStats& Body(int page) const { return store.Pages[page].Figures.Rows[7]; }
};

const std::string kPage = "<TITLE>Hotel</TITLE>\r\n<P>hotel plage<BR>\r\n";

}  // namespace

TEST_F(RunLoop, ScansOnly200AndTruncatedPages) {
    // Four kinds of answer in one run: a plain 200, a 203 with its text, a refused 404, and a 203
    // whose body passes the size cap.
    source.answers["ok"] = {200, kPage};
    source.answers["partial"] = {203, kPage, FetchFailure::HttpStatus};
    source.answers["missing"] = {404, "<P>introuvable page<BR>", FetchFailure::Refused};
    source.answers["big"] = {203, "<P>hotel plage<BR>\r\n" + std::string(PageSizeCap, 'x'), FetchFailure::HttpStatus};
    Run({"ok", "partial", "missing", "big"}, "hotel");

    ASSERT_EQ(store.Pages.size(), 4u);
    EXPECT_EQ(Body(0).Occurrences, 1);
    // Three words in all: "Hotel" in the title, and "hotel" and "plage" in the paragraph.
    EXPECT_EQ(store.Pages[0].Figures.Summary.SignificantWords, 3);

    // 203: text kept and measured, but not scanned.
    EXPECT_EQ(store.Pages[1].Figures.Summary.StatusCode, 203);
    // The length counts every byte of kPage, the CR LF pairs included.
    EXPECT_EQ(store.Pages[1].Figures.Summary.TextLength, static_cast<int32_t>(kPage.size()));
    EXPECT_EQ(store.Pages[1].Figures.Summary.SignificantWords, 0);
    EXPECT_EQ(Body(1).Density, -1);

    // A failed fetch: its status, no text, nothing scanned, and the run goes on.
    EXPECT_EQ(store.Pages[2].Figures.Summary.StatusCode, 404);
    EXPECT_EQ(store.Pages[2].Figures.Summary.TextLength, 0);
    EXPECT_EQ(store.Pages[2].Error, "refused");
    EXPECT_EQ(Body(2).Blocks, 0);

    // Cut at the cap: scanned whatever the status.
    EXPECT_TRUE(store.Pages[3].Truncated);
    // The cut page is scanned whatever its status, so the keyword near its start is still found.
    EXPECT_EQ(Body(3).Occurrences, 1);
}

TEST_F(RunLoop, IdenticalAddressesAreFetchedTwiceWithIdenticalFigures) {
    source.answers["same"] = {200, kPage};
    Run({"same", "same"}, "plage");
    // There is no reuse between equal addresses: each entry of the run goes to the source again.
    EXPECT_EQ(source.fetches, 2);
    EXPECT_EQ(Body(0).Occurrences, 1);
    EXPECT_EQ(Body(1).Occurrences, Body(0).Occurrences);
    EXPECT_EQ(store.Pages[1].Figures.Summary.SignificantWords, store.Pages[0].Figures.Summary.SignificantWords);
}

TEST_F(RunLoop, AnEmptyAddressIsFetchedAndFails) {
    source.answers["a"] = {200, kPage};
    source.answers[""] = {0, "", FetchFailure::Other};
    // The empty address is passed to the source like any other. Here its answer is a failure of
    // kind Other with status 0.
    Run({"a", ""}, "hotel");
    EXPECT_EQ(source.fetches, 2);
    EXPECT_EQ(store.Pages[1].Figures.Summary.StatusCode, 0);
    EXPECT_EQ(Body(1).Density, -1);
}

TEST_F(RunLoop, KeywordIsFoldedOnlyWhenAccentsAreRemoved) {
    EXPECT_EQ(RunKeyword(true, W("été")), "ete");
    EXPECT_EQ(RunKeyword(false, W("été")), W("été"));
}

TEST_F(RunLoop, AStopRightAfterAPageSkipsAllThatFollow) {
    source.answers["a"] = {200, kPage};
    // With one job and a page that answers on the next turn, the first progress report comes
    // before the second page is asked for. Stopping there leaves the other two never fetched.
    Run({"a", "a", "a"}, "hotel", 1, [](AnalysisRun& run) {
        QObject::connect(&run, &AnalysisRun::progressed, &run, [&run](size_t done, size_t) {
            if (done == 1) run.Stop();
        });
    });
    EXPECT_EQ(source.fetches, 1);
    EXPECT_FALSE(store.Pages[0].Skipped);
    EXPECT_TRUE(store.Pages[1].Skipped);
    EXPECT_TRUE(store.Pages[2].Skipped);
}

TEST_F(RunLoop, StoppingSkipsThePagesNotYetFetched) {
    source.answers["a"] = {200, kPage};
    // The second page takes five seconds, so the stop scheduled at 300 ms lands while it is still
    // in flight.
    source.answers["b"] = {200, kPage, FetchFailure::None, 5000};
    source.answers["c"] = {200, kPage};
    // Stopped while the second page is in flight: the third is never asked for.
    Run({"a", "b", "c"}, "hotel", 1,
        [](AnalysisRun& run) { QTimer::singleShot(300, &run, [&run] { run.Stop(); }); });
    EXPECT_EQ(source.fetches, 2);
    // Only the fetch in flight is asked to stop. The first has already answered, and the third was
    // never started.
    EXPECT_EQ(source.stops, 1);
    EXPECT_FALSE(store.Pages[0].Skipped);
    EXPECT_EQ(Body(0).Occurrences, 1);
    EXPECT_EQ(store.Pages[0].Figures.Rows[1].Occurrences, 1);
    // Stopped during its fetch: shown as a request aborted.
    EXPECT_FALSE(store.Pages[1].Skipped);
    EXPECT_EQ(store.Pages[1].Failure, FetchFailure::Stopped);
    // The stopped fetch has no status of its own, yet it shows status 404 with the same
    // aborted-request text as both error and reason.
    EXPECT_EQ(store.Pages[1].Figures.Summary.StatusCode, 404);
    EXPECT_EQ(store.Pages[1].Error, "Connection aborted on request");
    EXPECT_EQ(store.Pages[1].Reason, "Connection aborted on request");
    // Never fetched.
    EXPECT_TRUE(store.Pages[2].Skipped);
    EXPECT_EQ(store.Pages[2].Failure, FetchFailure::Stopped);
    EXPECT_EQ(store.Pages[2].Figures.Summary.StatusCode, 0);
    EXPECT_EQ(store.Pages[2].Figures.Summary.TextLength, 0);
    // A page never fetched is marked skipped and stopped, but with status 0, no text and no error
    // message.
    EXPECT_EQ(store.Pages[2].Error, "");
    EXPECT_EQ(Body(2).Density, -1);
}

TEST_F(RunLoop, StopIsAnEventOfTheRunNotOfTheIdleMachine) {
    AnalysisRun run(engine, source);
    // Stop with no run going leaves the machine Idle and does not set WasStopped.
    run.Stop();  // nothing going: nothing happens
    EXPECT_EQ(run.State(), RunState::Idle);
    EXPECT_FALSE(run.WasStopped());
    source.answers["a"] = {200, kPage, FetchFailure::None, 5000};
    store.RunUrls = {"a", "a", "a"};
    QEventLoop loop;
    QObject::connect(&run, &AnalysisRun::runFinished, &loop, &QEventLoop::quit);
    // Start begins the first two fetches at once, before it returns, since inFlight is already 2
    // right after.
    run.Start(store, AnalysisSettings{}, 2);
    EXPECT_EQ(run.State(), RunState::Fetching);
    EXPECT_EQ(source.inFlight, 2);
    run.Stop();
    EXPECT_EQ(run.State(), RunState::Stopping);
    // A Start while Stopping is ignored: no store is reset and no new fetch begins.
    run.Start(store, AnalysisSettings{}, 2);  // no second run while one ends
    EXPECT_EQ(source.fetches, 2);
    // Both five-second pages come back stopped from the event loop well before their delay, and
    // the run then finishes.
    loop.exec();
    EXPECT_EQ(run.State(), RunState::Finished);
    EXPECT_TRUE(run.WasStopped());
    EXPECT_EQ(source.inFlight, 0);
    EXPECT_EQ(store.Pages[0].Figures.Summary.StatusCode, 404);
    EXPECT_EQ(store.Pages[1].Figures.Summary.StatusCode, 404);
    EXPECT_TRUE(store.Pages[2].Skipped);
}

TEST_F(RunLoop, NFetchesInFlightAndResultsInTheOrderOfTheRun) {
    // Pages that come in the reverse order of the run.
    std::vector<std::string> urls;
    for (int i = 0; i < 8; ++i) {
        const std::string url = "p" + std::to_string(i);
        // Delays run from 400 ms for p0 down to 120 ms for p7. With several jobs, later pages
        // answer first. Each title holds two words, "hotel" and "pageN", with one occurrence of
        // the keyword.
        source.answers[url] = {200, "<TITLE>hotel page" + url + "</TITLE>\r\n", FetchFailure::None, 400 - 40 * i};
        urls.push_back(url);
    }
    for (const int jobs : {1, 3, 8}) {
        SCOPED_TRACE(jobs);
        // Only these two counters are reset between rounds; source.fetches keeps growing.
        source.mostInFlight = 0;
        source.order.clear();
        std::vector<size_t> told;
        Run(urls, "hotel", jobs, [&told](AnalysisRun& run) {
            QObject::connect(&run, &AnalysisRun::progressed, &run, [&told](size_t done, size_t) { told.push_back(done); });
        });
        // Three and eight jobs are both reached with eight pages, and one job never overlaps.
        EXPECT_EQ(source.mostInFlight, jobs);
        if (jobs > 1) {
            EXPECT_NE(source.order, urls);  // they did come out of order
        }
        // Progress counts finished pages one by one, whatever order they arrive in.
        EXPECT_EQ(told, (std::vector<size_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        for (size_t p = 0; p < urls.size(); ++p) {
            EXPECT_EQ(store.Pages[p].Figures.Rows[1].Words, 2) << p;
            EXPECT_EQ(store.Pages[p].Figures.Rows[1].Occurrences, 1) << p;
        }
    }
}

TEST_F(RunLoop, TheFiguresDoNotDependOnTheJobs) {
    source.answers["a"] = {200, kPage, FetchFailure::None, 50};
    source.answers["b"] = {200, "<P>plage hotel plage<BR>\r\n", FetchFailure::None, 0};
    source.answers["c"] = {404, "", FetchFailure::HttpStatus, 10};
    // A term limit and the checks are switched on, so terms, checks and gaps are compared too, not
    // only the counts.
    store.TermLimit = 5;
    store.WithChecks = true;
    Run({"a", "b", "c", "a"}, "plage", 1);
    // A copy is taken, because the second Run rewrites store.Pages.
    const std::vector<PageResult> one = store.Pages;
    Run({"a", "b", "c", "a"}, "plage", 4);
    ASSERT_EQ(store.Pages.size(), one.size());
    for (size_t p = 0; p < one.size(); ++p) {
        EXPECT_EQ(store.Pages[p].Figures.Summary.SignificantWords, one[p].Figures.Summary.SignificantWords);
        EXPECT_EQ(store.Pages[p].Figures.Rows[7].Occurrences, one[p].Figures.Rows[7].Occurrences);
        EXPECT_EQ(store.Pages[p].Terms.size(), one[p].Terms.size());
        EXPECT_EQ(store.Pages[p].Checks.size(), one[p].Checks.size());
        EXPECT_EQ(store.Pages[p].Gap.size(), one[p].Gap.size());
    }
}

TEST_F(RunLoop, ProgressIsToldAtTheStartAfterEachPageAndAtTheEnd) {
    source.answers["a"] = {200, kPage};
    source.answers["b"] = {404, "", FetchFailure::Refused};
    std::vector<std::tuple<size_t, size_t>> told;
    int started = 0;
    AnalysisRun run(engine, source);
    // Connected with no context object, so these handlers live as long as the run.
    QObject::connect(&run, &AnalysisRun::runStarted, [&] { ++started; });
    QObject::connect(&run, &AnalysisRun::progressed, [&](size_t done, size_t count) { told.emplace_back(done, count); });
    QEventLoop loop;
    QObject::connect(&run, &AnalysisRun::runFinished, &loop, &QEventLoop::quit);
    store.RunUrls = {"a", "b", "a"};
    run.Start(store, AnalysisSettings{}, 1);
    loop.exec();
    EXPECT_EQ(started, 1);
    // One report before any page, as (0, 3), then one after each page, the refused one included.
    EXPECT_EQ(told, (std::vector<std::tuple<size_t, size_t>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));

    // A run without pages ends too, from the event loop.
    store.RunUrls = {};
    run.Start(store, AnalysisSettings{}, 1);
    // Even with no pages the run is still Running when Start returns. It reaches Finished only
    // once the event loop turns.
    EXPECT_TRUE(run.Running());
    loop.exec();
    EXPECT_EQ(run.State(), RunState::Finished);
}

TEST_F(RunLoop, ANewRunReplacesEveryFigure) {
    source.answers["a"] = {200, kPage};
    Run({"a", "a"}, "hotel");
    // The same address now answers 500 with no text, and nothing from the first run's figures is
    // left behind.
    source.answers["a"] = {500, "", FetchFailure::HttpStatus};
    Run({"a", "a"}, "hotel");
    EXPECT_EQ(store.Pages[0].Figures.Summary.StatusCode, 500);
    EXPECT_EQ(Body(0).Occurrences, 0);
}

TEST_F(RunLoop, AGapOnlyBetweenTwoPagesAnalysed) {
    source.answers["ok"] = {200, kPage};
    source.answers["missing"] = {404, "", FetchFailure::HttpStatus};
    store.TermLimit = 5;
    Run({"ok", "ok"}, "hotel");
    // Two pages with the same terms leave no gap between them.
    EXPECT_TRUE(store.Pages[0].Gap.empty());  // the same terms: nothing used more
    Run({"missing", "ok"}, "hotel");
    EXPECT_FALSE(store.Pages[1].Terms.empty());
    // Page 1 has terms, but page 0 failed and has none, so no gap is formed on either side.
    EXPECT_TRUE(store.Pages[0].Gap.empty()) << "a page that failed has no terms to compare";
    EXPECT_TRUE(store.Pages[1].Gap.empty());
}

TEST_F(RunLoop, LocalFilesAndTheirFailuresThroughTheOneChoiceOfSource) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("quenby-run-" + std::to_string(QCoreApplication::applicationPid()));
    std::filesystem::create_directories(folder);
    const std::string page = (folder / "page.html").string();
    const std::string binary = (folder / "image.png").string();
    std::ofstream(page, std::ios::binary) << kPage;
    // The explicit length of 16 keeps the bytes after the embedded NULs, where a plain string
    // literal would stop.
    std::ofstream(binary, std::ios::binary) << std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    const ProxySettings proxy;
    PageSources sources(proxy);
    EXPECT_TRUE(sources.IsLocal(page));
    EXPECT_TRUE(sources.IsLocal("file://" + page));
    EXPECT_FALSE(sources.IsLocal("http://" + page));
    EXPECT_FALSE(sources.IsLocal((folder / "absent.html").string()));

    store.RunUrls = {page, "file://" + page, binary, "file://" + (folder / "absent.html").string()};
    // PageSources picks the local reader or the web for each address. The keyword is passed as is,
    // without RunKeyword.
    RunPages(engine, sources, store, "hotel", 2);
    EXPECT_EQ(store.Pages[0].Figures.Summary.StatusCode, 200);
    EXPECT_EQ(store.Pages[0].Figures.Rows[1].Occurrences, 1);
    EXPECT_EQ(store.Pages[1].Figures.Rows[1].Occurrences, 1);
    EXPECT_EQ(store.Pages[2].Failure, FetchFailure::NotHtml);
    // A file that is not text still counts as status 200, but fails as NotHtml and is not
    // analysed.
    EXPECT_EQ(store.Pages[2].Figures.Summary.StatusCode, 200);
    EXPECT_EQ(store.Pages[2].Error, "fichier qui n'est pas du texte");
    EXPECT_FALSE(store.Pages[2].Analysed);
    EXPECT_EQ(store.Pages[3].Failure, FetchFailure::Unreadable);
    EXPECT_EQ(store.Pages[3].Figures.Summary.StatusCode, 0);
    EXPECT_EQ(store.Pages[3].Error.rfind("Fichier introuvable : ", 0), 0u);
    // Only EXPECT checks come before this line, so the folder is removed even when one of them
    // fails.
    std::filesystem::remove_all(folder);
}

// A source whose start raises an error: that page is shown failed with the error's words, the
// others are analysed, and the run ends, also when no page could be started at all.
TEST_F(RunLoop, APageWhoseFetchRaisesIsShownFailedAndTheRunGoesOn) {
    source.answers["a"] = {200, kPage};
    // Repeated with one and with three jobs, so a failure raised at start is handled with or
    // without other fetches in flight.
    for (const int jobs : {1, 3}) {
        SCOPED_TRACE(jobs);
        Run({"a", "raise", "a"}, "hotel", jobs);
        EXPECT_EQ(store.Pages[0].Figures.Rows[1].Occurrences, 1);
        EXPECT_EQ(store.Pages[1].Failure, FetchFailure::Other);
        EXPECT_EQ(store.Pages[1].Error, "panne de la source");
        // The exception's message becomes the page's error. The page gets status 0 and is not
        // analysed.
        EXPECT_EQ(store.Pages[1].Figures.Summary.StatusCode, 0);
        EXPECT_FALSE(store.Pages[1].Analysed);
        EXPECT_EQ(store.Pages[2].Figures.Rows[1].Occurrences, 1);
    }
    // Both addresses begin with "raise", so no page of this run can start, and the run must still
    // end.
    Run({"raise", "raise-again"}, "hotel");
    EXPECT_EQ(store.Pages[1].Error, "panne de la source");
}

namespace {

// Keeps every page's callback, to be called by the test when and as often as it likes (a source
// that answers late, or twice).
class HeldSource : public PageSource {
public:
    struct Fetch : PageFetch {
        // Stop does nothing here, so a page arrives only when the test calls its held callback.
        void Stop() override {}
    };
    std::unique_ptr<PageFetch> Start(const std::string&, PageDone done) override {
        held.push_back(std::move(done));
        return std::make_unique<Fetch>();
    }
    std::vector<PageDone> held;
};

// A page with status 200 and the given lines but no address. Whether the lines were cut is
// ignored.
FetchedPage PageOf(const std::string& body) {
    FetchedPage page;
    page.Status = 200;
    int32_t fetched = 0;
    LoadMemoFromMemoryStream(page.Lines, body, fetched);
    return page;
}

}  // namespace

// A page of an earlier run that comes late is never taken as a page of the run under way.
TEST_F(RunLoop, ALatePageOfAnEarlierRunIsNotTaken) {
    HeldSource held;
    AnalysisRun run(engine, held);
    AnalysisSettings settings;
    settings.Keyword = "hotel";
    const auto finish = [&run] {
        QEventLoop loop;
        QObject::connect(&run, &AnalysisRun::runFinished, &loop, &QEventLoop::quit);
        // The twenty-second timer keeps the test from hanging if runFinished never comes.
        QTimer::singleShot(std::chrono::seconds(20), &loop, &QEventLoop::quit);
        // The loop runs only while the run is still going. A finish signalled before this point
        // would otherwise never quit it.
        if (run.Running()) loop.exec();
    };
    store.RunUrls = {"a"};
    run.Start(store, settings, 1);
    // The only page of the first run is delivered directly. Its title holds one word.
    held.held[0](PageOf("<TITLE>plage</TITLE>\r\n"));
    finish();
    ASSERT_EQ(run.State(), RunState::Finished);
    EXPECT_EQ(store.Pages[0].Figures.Rows[1].Words, 1);

    RunStore second;
    second.RunUrls = {"b"};
    run.Start(second, settings, 1);
    ASSERT_EQ(held.held.size(), 2u);
    // The first run's callback is called again during the second run. Its two occurrences of
    // "hotel" must not appear in the second store.
    held.held[0](PageOf("<TITLE>hotel hotel</TITLE>\r\n"));  // the first run's page, again
    QCoreApplication::processEvents();
    // The stale page does not finish the second run, which still waits for its own.
    EXPECT_TRUE(run.Running());
    held.held[1](PageOf("<TITLE>hotel plage</TITLE>\r\n"));
    finish();
    ASSERT_EQ(run.State(), RunState::Finished);
    EXPECT_EQ(second.Pages[0].Figures.Rows[1].Words, 2);
    // Two words with one occurrence: the figures come from the second run's own page, "hotel
    // plage", and not from the late "hotel hotel".
    EXPECT_EQ(second.Pages[0].Figures.Rows[1].Occurrences, 1);
}
