// The page fetcher against servers started on 127.0.0.1, and the run loop on top of it.

#include "engine/HTTPload.h"

#include <gtest/gtest.h>

#include <QEventLoop>

#include "engine/pagelines.h"
#include "tests/engine/enginetesting.h"
#include "tests/support/testserver.h"
#include "workspace/analysisrun.h"

namespace {

using namespace std::chrono_literals;

// Two CRLF-ended lines, a TITLE and a body line, each holding the keyword "hotel"; its byte size
// is the TextLength expected for a page that is kept, and its two lines are what the slow route is
// expected to yield.
const std::string kPage = "<TITLE>Hotel de la plage</TITLE>\r\n<P>Un hotel face mer<BR>\r\n";

// Each test gets its own server with the routes below, the engine from EngineFixture, and a loader
// bound to that engine and to proxy; proxy is declared before loader so it exists when loader is
// built from it.
class Fetcher : public ::testing::Test, public EngineFixture {
protected:
    // Every route is registered before Start, so the first request of a test already finds its
    // handler.
    void SetUp() override {
        auto& http = server.Http();
        // Builds a handler that answers a fixed status with an HTML body; status and body are
        // captured by value so the handler stays valid after this lambda returns.
        const auto page = [](int status, std::string body) {
            return [status, body](const httplib::Request&, httplib::Response& res) {
                res.status = status;
                res.set_content(body, "text/html");
            };
        };
        http.Get("/ok", page(200, kPage));
        // Status 203 carries the same body as /ok; the tests expect it to be kept but not scanned
        // unless the page was cut.
        http.Get("/partial", page(203, kPage));
        http.Get("/missing", page(404, "<P>Cette page hotel n'existe pas<BR>"));
        http.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
        // Sits at the cap: the tests expect it whole, in two lines, with FetchedChars equal to
        // PageSizeCap, so the CRLF between the halves is not counted against the cap.
        http.Get("/exact",
                 page(200, std::string(PageSizeCap / 2, 'a') + "\r\n" + std::string(PageSizeCap / 2, 'b')));
        // The second line alone reaches the cap; only the first line is expected to survive, the
        // page is flagged as cut, and the closing "plage" line is lost.
        http.Get("/over", page(200, "<P>hotel<BR>\r\n" + std::string(PageSizeCap, 'c') + "\r\n<P>plage<BR>"));
        // Both over the cap and of status 203; the run is expected to analyse it because it was
        // cut.
        http.Get("/overpartial", page(203, "<P>hotel<BR>\r\n" + std::string(PageSizeCap, 'c')));
        // LF then CR between lines; the expected lines match those of the CRLF route.
        http.Get("/lfcr", page(200, "abc\n\rdef\n\rghi"));
        http.Get("/crlf", page(200, "abc\r\ndef\r\nghi"));
        // The length 12 keeps the embedded NUL in the body; the expected lines are "abc" and
        // "ghi", so the text from the NUL to the line end is dropped.
        http.Get("/nul", page(200, std::string("abc\0def\r\nghi", 12)));
        http.Get("/image", [](const httplib::Request&, httplib::Response& res) {
            // The length is given because the body holds NUL bytes; the image content type is what
            // makes this answer count as no page.
            res.set_content(std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "image/png");
        });
        http.Get("/utf8", [](const httplib::Request&, httplib::Response& res) {
            // Charset name in mixed case and in quotes; the answer is still expected to be read as
            // UTF-8.
            res.set_content("<P>caf\xC3\xA9<BR>", "text/html; Charset=\"UTF-8\"");
        });
        http.Get("/plain", [](const httplib::Request&, httplib::Response& res) {
            // A text/plain answer counts as a page, but its charset is not UTF-8.
            res.set_content("<P>texte brut<BR>", "text/plain; charset=iso-8859-1");
        });
        // /silent is expected never to answer in time, so fetches of it end only by the watchdog
        // or by Abort.
        server.Stall("/silent");
        // 1.2 s falls between the 300 ms and 2 s watchdogs used below, so it tells the two apart.
        server.Delayed("/slow", 1200ms, kPage);
        server.Start();
    }

    // Fetches as the run loop does: errors are the run's to ignore.
    int32_t Fetch(TDatamoduleload& loader, const std::string& address) {
        // Charge can throw HttpError; it is swallowed here as in the run loop, and the outcome is
        // read through StatusCode afterwards.
        try {
            loader.Charge(address);
        } catch (const HttpError&) {
        }
        return loader.StatusCode();
    }

    TestServer server;
    ProxySettings proxy;
    // Uses the loader's default watchdog; tests needing a shorter one build their own loader on
    // the same engine.
    TDatamoduleload loader{engine, proxy};
};

}  // namespace

TEST_F(Fetcher, StatusesAndWhatIsAnalysed) {
    RunStore store;
    store.RunUrls = {server.Address("/ok"), server.Address("/partial"), server.Address("/missing"),
                     server.Address("/moved")};
    // The run fills store.Pages in the order of RunUrls, with "hotel" as the keyword.
    RunAnalysisPages(engine, loader, store, "hotel");

    const auto& ok = store.Pages[0].Figures;
    EXPECT_EQ(ok.Summary.StatusCode, 200);
    EXPECT_EQ(ok.Summary.TextLength, static_cast<int32_t>(kPage.size()));
    EXPECT_EQ(ok.Rows[1].Occurrences, 1);  // TITLE
    EXPECT_EQ(ok.Rows[7].Occurrences, 1);  // BODY

    const auto& partial = store.Pages[1].Figures;  // kept, not scanned
    EXPECT_EQ(partial.Summary.StatusCode, 203);
    EXPECT_EQ(partial.Summary.TextLength, static_cast<int32_t>(kPage.size()));
    // No significant words, because a 203 page that was not cut is never scanned.
    EXPECT_EQ(partial.Summary.SignificantWords, 0);

    const auto& missing = store.Pages[2].Figures;  // an error page: no lines at all
    EXPECT_EQ(missing.Summary.StatusCode, 404);
    // The server sent a body with the 404, yet nothing of it is kept.
    EXPECT_EQ(missing.Summary.TextLength, 0);
    EXPECT_EQ(missing.Summary.SignificantWords, 0);

    const auto& moved = store.Pages[3].Figures;
    // The redirect is followed, so the status is that of /ok, and its TITLE row is filled.
    EXPECT_EQ(moved.Summary.StatusCode, 200);
    EXPECT_EQ(moved.Rows[1].Occurrences, 1);
}

TEST_F(Fetcher, SendsItsAgentAndAcceptListThroughTheDetectedProxy) {
    // The raw server records the request it receives and answers the fixed reply, so here it plays
    // the proxy.
    RawRequestServer proxyServer("HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: close\r\n\r\nrelayed");
    // Only host and port are set; with the other two fields empty, no Proxy-Authorization header
    // may appear.
    proxy = {"127.0.0.1", std::to_string(proxyServer.Port()), "", ""};

    // The host name is never resolved here: the request goes to the proxy, which is expected to
    // get the absolute address in its request line.
    EXPECT_EQ(Fetch(loader, "http://www.concurrent.example/"), 200);
    EXPECT_EQ(engine.DocumentLines, (std::vector<std::string>{"relayed"}));
    const std::string request = proxyServer.Request();
    EXPECT_EQ(request.rfind("GET http://www.concurrent.example/ HTTP/1.1\r\n", 0), 0u) << request;
    // The agent string is expected with a trailing space before the CRLF.
    EXPECT_NE(request.find("\r\nUser-Agent: QuenbyArdentis V0.5 \r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("\r\nAccept: text/html\r\n"), std::string::npos) << request;
    for (const char* absent : {"Proxy-Authorization", "Pragma", "Cookie", "Content-Type"}) {
        EXPECT_EQ(request.find(absent), std::string::npos) << absent << " in " << request;
    }
}

TEST_F(Fetcher, TheWatchdogAbandonsASilentServerAndIsFreshForTheNextPage) {
    TDatamoduleload quick(engine, proxy, 2000ms);
    // The watchdog abort reports 404 with its own reason phrase and leaves no lines and no cut
    // flag.
    EXPECT_EQ(Fetch(quick, server.Address("/silent")), 404);
    EXPECT_EQ(quick.httpcli.ReasonPhrase(), "Connection aborted on request");
    EXPECT_TRUE(engine.DocumentLines.empty());
    EXPECT_FALSE(engine.PageTruncated);
    // The watchdog must be stopped once the fetch ends, or it could fire during the next one.
    EXPECT_FALSE(quick.TimerALT.isActive());

    // Answered after 1.2 s: within a fresh 2 s watchdog.
    EXPECT_EQ(Fetch(quick, server.Address("/slow")), 200);
    EXPECT_EQ(engine.DocumentLines.size(), 2u);
}

TEST_F(Fetcher, CapOnLineText) {
    EXPECT_EQ(Fetch(loader, server.Address("/exact")), 200);
    EXPECT_FALSE(engine.PageTruncated);
    EXPECT_EQ(engine.DocumentLines.size(), 2u);
    // FetchedChars counts line text only, so a page exactly at the cap is not marked as cut.
    EXPECT_EQ(loader.FetchedChars, PageSizeCap);

    EXPECT_EQ(Fetch(loader, server.Address("/over")), 200);
    EXPECT_TRUE(engine.PageTruncated);
    // The first line is kept while the line that crosses the cap is dropped whole.
    EXPECT_EQ(engine.DocumentLines, (std::vector<std::string>{"<P>hotel<BR>"}));

    // The flag is cleared by the next fetch.
    EXPECT_EQ(Fetch(loader, server.Address("/ok")), 200);
    EXPECT_FALSE(engine.PageTruncated);
}

TEST_F(Fetcher, APageCutAtTheCapIsAnalysedWhateverItsStatus) {
    RunStore store;
    store.RunUrls = {server.Address("/overpartial"), server.Address("/partial")};
    RunAnalysisPages(engine, loader, store, "hotel");
    EXPECT_EQ(store.Pages[0].Figures.Summary.StatusCode, 203);
    EXPECT_TRUE(store.Pages[0].Truncated);
    // Rows[7] is the body row, as in the first test: the cut 203 page is scanned and finds "hotel"
    // once.
    EXPECT_EQ(store.Pages[0].Figures.Rows[7].Occurrences, 1);
    EXPECT_FALSE(store.Pages[1].Truncated);  // the next page is judged on its own
    EXPECT_EQ(store.Pages[1].Figures.Summary.SignificantWords, 0);
}

TEST_F(Fetcher, LineSeparatorsAndNulBytes) {
    Fetch(loader, server.Address("/lfcr"));
    const PageLineList lfcr = engine.DocumentLines;
    Fetch(loader, server.Address("/crlf"));
    // LF-CR and CR-LF separators give the same three lines.
    EXPECT_EQ(engine.DocumentLines, lfcr);
    EXPECT_EQ(lfcr, (std::vector<std::string>{"abc", "def", "ghi"}));
    Fetch(loader, server.Address("/nul"));
    // The NUL ends its line early.
    EXPECT_EQ(engine.DocumentLines, (std::vector<std::string>{"abc", "ghi"}));
}

TEST_F(Fetcher, BadAddressesGiveNoLinesAndNoScan) {
    TDatamoduleload quick(engine, proxy, 5000ms);
    RunStore store;
    // An empty address, an unknown scheme, a space in the host, a port out of range, a reserved
    // .invalid name, and a port expected to refuse.
    store.RunUrls = {"",
                     "htp://x",
                     "http://exa mple.com/",
                     "http://127.0.0.1:99999/",
                     "http://nulle-part.invalid/",
                     "http://127.0.0.1:1/"};
    RunAnalysisPages(engine, quick, store, "hotel");
    for (size_t i = 0; i < store.RunUrls.size(); ++i) {
        const PageSummary& summary = store.Pages[i].Figures.Summary;
        // A name that does not resolve in time is abandoned by the watchdog.
        EXPECT_TRUE(summary.StatusCode == 0 || summary.StatusCode == 404) << store.RunUrls[i];
        EXPECT_EQ(summary.TextLength, 0) << store.RunUrls[i];
        EXPECT_EQ(summary.SignificantWords, 0) << store.RunUrls[i];
    }
    // The empty address is expected to fail at once with status 0, not by the watchdog.
    EXPECT_EQ(store.Pages[0].Figures.Summary.StatusCode, 0);
}

TEST_F(Fetcher, ADownloadLeavesWhatTheFetcherLeaves) {
    // Every kind of ending, fetched both ways with a short watchdog: the same lines, cut, status
    // and failure.
    TDatamoduleload shortLoader(engine, proxy, 300ms);
    // Each path is fetched first by the blocking loader, then by an asynchronous download, and
    // every result field of the two must agree.
    for (const char* path : {"/ok", "/partial", "/missing", "/moved", "/exact", "/over", "/overpartial",
                             "/lfcr", "/nul", "/silent", "/image", "/utf8"}) {
        const std::string address = server.Address(path);
        std::string failure;
        try {
            shortLoader.Charge(address);
        } catch (const HttpError& e) {
            failure = e.what();
        }

        TPageDownload download(proxy, 300ms);
        QEventLoop loop;
        int ends = 0;
        // The end callback must run exactly once; it also quits the local loop.
        download.Start(address, [&] {
            ++ends;
            loop.quit();
        });
        // For a reachable address Start returns before the download ends.
        EXPECT_FALSE(download.Done());
        // A 10 s guard quits the loop, so a download that never ends fails the ASSERT instead of
        // hanging the test.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        ASSERT_TRUE(download.Done()) << path;
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(download.Lines, engine.DocumentLines) << path;
        EXPECT_EQ(download.Truncated, engine.PageTruncated) << path;
        EXPECT_EQ(download.Status, shortLoader.StatusCode()) << path;
        // Failures are compared by message, an absent failure matching an empty message.
        EXPECT_EQ(download.Failure ? std::string(download.Failure->what()) : "", failure) << path;
        EXPECT_EQ(download.Kind, shortLoader.Failure()) << path;
        EXPECT_EQ(download.AnswerSaysUtf8, engine.AnswerSaysUtf8) << path;
        EXPECT_EQ(download.FullSize, shortLoader.FullSize()) << path;
    }
    // An address that cannot be fetched ends at once.
    TPageDownload download(proxy);
    // For an unusable address Start ends at once, without calling the callback.
    download.Start("htp://x", [] { FAIL(); });
    EXPECT_TRUE(download.Done());
    EXPECT_EQ(download.Status, 0);
    EXPECT_TRUE(download.Failure.has_value());
}

TEST(FetcherHeaders, ContentTypesAndAnnouncedLengths) {
    // An empty content type counts as a page, and so does XHTML.
    for (const char* type : {"", "text/html", "TEXT/HTML; charset=utf-8", "text/plain", "application/xhtml+xml"})
        EXPECT_TRUE(IsPageContentType(type)) << type;
    for (const char* type : {"image/png", "application/pdf", "application/octet-stream", "video/mp4"})
        EXPECT_FALSE(IsPageContentType(type)) << type;
    // The charset name is matched case-insensitively, quoted or not, with spaces around the equals
    // sign allowed.
    for (const char* type : {"text/html; charset=utf-8", "text/html;charset=UTF-8", "text/html; CHARSET=\"utf-8\"",
                             "text/html; q=1; charset='Utf-8'", "text/html; charset = utf-8 "})
        EXPECT_TRUE(ContentTypeNamesUtf8(type)) << type;
    // "utf8" without a hyphen, a parameter whose name only ends in "charset", and UTF-16 are not
    // accepted.
    for (const char* type : {"", "text/html", "text/html; charset=iso-8859-1", "text/html; charset=utf8",
                             "text/html; x-charset=latin1; y=utf-8", "text/html; charset=utf-16"})
        EXPECT_FALSE(ContentTypeNamesUtf8(type)) << type;
    EXPECT_EQ(AnnouncedLength({"Content-Type: text/html", "Content-Length: 5242880"}), 5242880);
    // Header names are matched case-insensitively and surrounding spaces are ignored.
    EXPECT_EQ(AnnouncedLength({"content-length:  12 "}), 12);
    EXPECT_EQ(AnnouncedLength({"Content-Length: 12", "Content-Encoding: gzip"}), -1);  // the coded size
    // A length with trailing junk, or no length at all, gives -1.
    EXPECT_EQ(AnnouncedLength({"Content-Length: 1x"}), -1);
    EXPECT_EQ(AnnouncedLength({"Transfer-Encoding: chunked"}), -1);
}

TEST_F(Fetcher, EachFailureSaysWhatKindItIs) {
    TDatamoduleload quick(engine, proxy, 1500ms);
    struct KindCase {
        std::string address;
        FetchFailure kind;
        int32_t status;
    };
    // The silent server fails as TimedOut yet reports 404, while a refused connection and an
    // unknown name report 0.
    const KindCase cases[] = {
        {server.Address("/ok"), FetchFailure::None, 200},
        {server.Address("/partial"), FetchFailure::HttpStatus, 203},
        {server.Address("/missing"), FetchFailure::HttpStatus, 404},
        {server.Address("/image"), FetchFailure::NotHtml, 200},
        {server.Address("/plain"), FetchFailure::None, 200},
        {"http://127.0.0.1:1/", FetchFailure::Refused, 0},
        {server.Address("/silent"), FetchFailure::TimedOut, 404},
        {"http://nulle-part.invalid/", FetchFailure::NameNotFound, 0},
    };
    for (const KindCase& c : cases) {
        EXPECT_EQ(Fetch(quick, c.address), c.status) << c.address;
        // A name that does not resolve in time is abandoned by the watchdog.
        if (c.kind == FetchFailure::NameNotFound && quick.Failure() == FetchFailure::TimedOut) continue;
        EXPECT_EQ(quick.Failure(), c.kind) << c.address;
    }
    // What is no page leaves no text.
    Fetch(quick, server.Address("/image"));
    EXPECT_TRUE(engine.DocumentLines.empty());
    // The HTTP exchange itself succeeded, so the reason phrase stays "OK" even though no text is
    // kept.
    EXPECT_EQ(quick.ReasonPhrase(), "OK");

    // The run keeps the kind beside the status, and does not analyse what is no page.
    RunStore store;
    store.RunUrls = {server.Address("/image"), server.Address("/missing")};
    RunAnalysisPages(engine, quick, store, "hotel");
    EXPECT_EQ(store.Pages[0].Failure, FetchFailure::NotHtml);
    EXPECT_FALSE(store.Pages[0].Analysed);
    // The error text names the content type received.
    EXPECT_NE(store.Pages[0].Error.find("image/png"), std::string::npos);
    EXPECT_EQ(store.Pages[1].Failure, FetchFailure::HttpStatus);
    EXPECT_EQ(store.Pages[1].Error, "404 Not Found");
}

TEST_F(Fetcher, AnAbortIsAStopUnlessTheWatchdogMadeIt) {
    TDatamoduleload quick(engine, proxy, 5000ms);
    // The timer fires during Charge, so Abort arrives while the fetch is still waiting.
    QTimer::singleShot(300ms, [&] { quick.Abort(); });
    EXPECT_EQ(Fetch(quick, server.Address("/silent")), 404);
    // An Abort from outside reads as Stopped, while the same 404 caused by the watchdog reads as
    // TimedOut.
    EXPECT_EQ(quick.Failure(), FetchFailure::Stopped);
    // The next fetch is judged on its own.
    TDatamoduleload shorter(engine, proxy, 300ms);
    EXPECT_EQ(Fetch(shorter, server.Address("/silent")), 404);
    EXPECT_EQ(shorter.Failure(), FetchFailure::TimedOut);
}

TEST_F(Fetcher, TheAnswersCharacterSetAndTheWholeSizeOfACutPage) {
    Fetch(loader, server.Address("/utf8"));
    EXPECT_TRUE(engine.AnswerSaysUtf8);
    // Accents are kept so that the UTF-8 "é" shows in the expected block.
    engine.RemoveAccents = false;
    engine.ResetPageCounters();
    engine.AnalysePage(engine.DocumentLines);
    EXPECT_EQ(Blocks(), (std::vector<BlockView>{{ekBody, "café"}}));
    Fetch(loader, server.Address("/plain"));
    EXPECT_FALSE(engine.AnswerSaysUtf8);

    // A page of 200000 bytes sent as it is: its Content-Length is its whole size.
    const std::string body = "<P>hotel<BR>\r\n" + std::string(200000 - 14, 'c');
    // No compression, so the announced length is the whole size, reported after the page is cut.
    RawRequestServer big("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 200000\r\n\r\n" + body);
    Fetch(loader, "http://127.0.0.1:" + std::to_string(big.Port()) + "/");
    EXPECT_TRUE(engine.PageTruncated);
    EXPECT_EQ(loader.FullSize(), 200000);
    // Told for a cut page only; a compressed answer tells no whole size.
    Fetch(loader, server.Address("/ok"));
    // /ok is not cut, so no whole size is reported.
    EXPECT_EQ(loader.FullSize(), -1);
}
