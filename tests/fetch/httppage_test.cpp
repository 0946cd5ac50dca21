// The pages of the web against servers started on 127.0.0.1, and the run on top of them.

#include "fetch/httppage.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include "engine/pageanalysis.h"
#include "engine/pagelines.h"
#include "tests/engine/enginetesting.h"
#include "tests/support/pagefetching.h"
#include "tests/support/testserver.h"
#include "workspace/analysisrun.h"

namespace {

using namespace std::chrono_literals;

// The body served by /ok, /partial and /slow. Tests compare TextLength with its byte count, CR LF
// included, so editing it moves those expectations. /slow's two-line check also depends on its
// single CR LF.
const std::string kPage = "<TITLE>Hotel de la plage</TITLE>\r\n<P>Un hotel face mer<BR>\r\n";

// Each test gets a fresh server, fresh proxy settings and a fresh fetcher. EngineFixture supplies
// the `engine` that the analysing tests use.
class Fetcher : public ::testing::Test, public EngineFixture {
protected:
    // Every route is registered before server.Start() at the end of this method.
    void SetUp() override {
        auto& http = server.Http();
        // Builds a handler that captures status and body by value, so each route keeps its own
        // copy of its page.
        const auto page = [](int status, std::string body) {
            return [status, body](const httplib::Request&, httplib::Response& res) {
                res.status = status;
                res.set_content(body, "text/html");
            };
        };
        http.Get("/ok", page(200, kPage));
        http.Get("/partial", page(203, kPage));
        // This body holds the keyword, yet the run expects TextLength 0: an error page yields no
        // lines to count.
        http.Get("/missing", page(404, "<P>Cette page hotel n'existe pas<BR>"));
        // The fetcher follows this redirection, so the run reports /ok's status and its title
        // occurrence for this address.
        http.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
        // Two halves of PageSizeCap / 2 bytes joined by CR LF. The separator does not count toward
        // the cap, so the line text totals PageSizeCap and the page is not cut.
        http.Get("/exact",
                 page(200, std::string(PageSizeCap / 2, 'a') + "\r\n" + std::string(PageSizeCap / 2, 'b')));
        // The first line fits, but the run of PageSizeCap bytes crosses the cap. That line is
        // dropped whole, and the later "plage" line is never reached.
        http.Get("/over", page(200, "<P>hotel<BR>\r\n" + std::string(PageSizeCap, 'c') + "\r\n<P>plage<BR>"));
        // The same overflow under status 203. It shows that a cut page is analysed even when its
        // status would otherwise skip the scan.
        http.Get("/overpartial", page(203, "<P>hotel<BR>\r\n" + std::string(PageSizeCap, 'c')));
        // LF CR must split exactly as CR LF does on /crlf; both give abc, def, ghi.
        http.Get("/lfcr", page(200, "abc\n\rdef\n\rghi"));
        http.Get("/crlf", page(200, "abc\r\ndef\r\nghi"));
        // The explicit length of 12 keeps the embedded NUL, which the const char* constructor
        // would stop at. The line holding it is dropped, leaving abc and ghi.
        http.Get("/nul", page(200, std::string("abc\0def\r\nghi", 12)));
        http.Get("/image", [](const httplib::Request&, httplib::Response& res) {
            // The explicit length keeps the NUL bytes in the body. The image/png type makes the
            // fetch a NotHtml failure with no lines.
            res.set_content(std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "image/png");
        });
        http.Get("/utf8", [](const httplib::Request&, httplib::Response& res) {
            // The parameter name is capitalised and its value quoted. The fetcher still reports
            // DeclaresUtf8 and the charset lower-cased as "utf-8".
            res.set_content("<P>caf\xC3\xA9<BR>", "text/html; Charset=\"UTF-8\"");
        });
        http.Get("/plain", [](const httplib::Request&, httplib::Response& res) {
            // text/plain counts as a page (failure None), and its declared charset is reported
            // without UTF-8.
            res.set_content("<P>texte brut<BR>", "text/plain; charset=iso-8859-1");
        });
        // Pages reached through permanent redirections, each naming its canonical address.
        const auto canonical = [](std::string href) {
            // Each page is only a head naming `href` as its canonical address, for the
            // canonical-versus-final-address test.
            return [href](const httplib::Request&, httplib::Response& res) {
                res.set_content("<html lang=fr><head><link rel=canonical href=\"" + href + "\"></head>",
                                "text/html");
            };
        };
        // /dir/c.html and /dir/ name themselves absolutely, and /dir/r.html names itself
        // relatively from /dir/. /dir/e.html names another page, which must raise
        // CanonicalElsewhere.
        http.Get("/dir/c.html", canonical(server.Address("/dir/c.html")));
        http.Get("/dir/r.html", canonical("../dir/r.html"));
        http.Get("/dir/", canonical(server.Address("/dir/")));
        http.Get("/dir/e.html", canonical("/dir/autre.html"));
        // Permanent (301) redirections. /old/twice.html reaches /dir/c.html through /old/c.html.
        // /old/silent leads to the stalled route, so that fetch is abandoned after a redirection.
        const std::pair<const char*, const char*> redirections[] = {
            {"/old/c.html", "/dir/c.html"}, {"/old/twice.html", "/old/c.html"},
            {"/old/r.html", "/dir/r.html"}, {"/dir", "/dir/"},
            {"/old/e.html", "/dir/e.html"}, {"/old/silent", "/silent"},
        };
        for (const auto& redirection : redirections) {
            // Copied into a std::string so each handler captures its own target.
            const std::string to = redirection.second;
            http.Get(redirection.first,
                     [to](const httplib::Request&, httplib::Response& res) { res.set_redirect(to, 301); });
        }
        // /silent never answers, and /slow answers kPage after 1.2 s. Together they exercise the
        // watchdog: /slow must fit within 2 s but not 300 ms.
        server.Stall("/silent");
        server.Delayed("/slow", 1200ms, kPage);
        server.Start();
    }

    // Returns the fetched status, 0 when no answer came. The page itself is left in fetcher.page
    // for the assertions that follow.
    int32_t Fetch(WebFetcher& fetcher, const std::string& address) { return fetcher.Fetch(address); }

    TestServer server;
    // The proxy test assigns this after `loader` is built and expects `loader` to go through it.
    // Declaring it before `loader` makes it constructed first.
    ProxySettings proxy;
    WebFetcher loader{proxy};
};

}  // namespace

// RunPages fetches RunUrls in order and stores one page per address at the same index, scanning
// for the keyword "hotel".
TEST_F(Fetcher, StatusesAndWhatIsAnalysed) {
    RunStore store;
    store.RunUrls = {server.Address("/ok"), server.Address("/partial"), server.Address("/missing"),
                     server.Address("/moved")};
    RunPages(engine, loader.source, store, "hotel");

    const auto& ok = store.Pages[0].Figures;
    EXPECT_EQ(ok.Summary.StatusCode, 200);
    EXPECT_EQ(ok.Summary.TextLength, static_cast<int32_t>(kPage.size()));
    EXPECT_EQ(ok.Rows[1].Occurrences, 1);  // TITLE
    EXPECT_EQ(ok.Rows[7].Occurrences, 1);  // BODY

    // The text length is still recorded, but SignificantWords stays 0 because no scan ran.
    const auto& partial = store.Pages[1].Figures;  // kept, not scanned
    EXPECT_EQ(partial.Summary.StatusCode, 203);
    EXPECT_EQ(partial.Summary.TextLength, static_cast<int32_t>(kPage.size()));
    EXPECT_EQ(partial.Summary.SignificantWords, 0);

    const auto& missing = store.Pages[2].Figures;  // an error page: no lines at all
    EXPECT_EQ(missing.Summary.StatusCode, 404);
    EXPECT_EQ(missing.Summary.TextLength, 0);
    EXPECT_EQ(missing.Summary.SignificantWords, 0);

    // Reported with the status of where the redirection led, not the redirection's own.
    const auto& moved = store.Pages[3].Figures;
    EXPECT_EQ(moved.Summary.StatusCode, 200);
    EXPECT_EQ(moved.Rows[1].Occurrences, 1);
}

TEST_F(Fetcher, SendsItsAgentAndAcceptListThroughTheDetectedProxy) {
    // Answers any request with this fixed reply and keeps the raw request it received for
    // inspection.
    RawRequestServer proxyServer("HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: close\r\n\r\nrelayed");
    // Host and port of the recording server; the two remaining fields are left empty.
    proxy = {"127.0.0.1", std::to_string(proxyServer.Port()), "", ""};

    EXPECT_EQ(Fetch(loader, "http://www.concurrent.example/"), 200);
    EXPECT_EQ(loader.page.Lines, (std::vector<std::string>{"relayed"}));
    const std::string request = proxyServer.Request();
    // rfind at position 0 is a prefix test: through a proxy the request line carries the absolute
    // address.
    EXPECT_EQ(request.rfind("GET http://www.concurrent.example/ HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("\r\nUser-Agent: QuenbyArdentis V0.5 \r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("\r\nAccept: text/html\r\n"), std::string::npos) << request;
    // None of these headers may appear when the proxy fields are empty and no body is sent.
    for (const char* absent : {"Proxy-Authorization", "Pragma", "Cookie", "Content-Type"}) {
        EXPECT_EQ(request.find(absent), std::string::npos) << absent << " in " << request;
    }
}

TEST_F(Fetcher, TheWatchdogAbandonsASilentServerAndIsFreshForTheNextPage) {
    // A 2 s watchdog.
    WebFetcher quick(proxy, 2000ms);
    QElapsedTimer timer;
    timer.start();
    // Abandoned: no answer to tell of, and shown as a request aborted.
    EXPECT_EQ(Fetch(quick, server.Address("/silent")), 0);
    // 3.5 s leaves margin above the 2 s watchdog, yet fails if the fetch waited for a server that
    // never answers.
    EXPECT_LT(timer.elapsed(), 3500);
    EXPECT_EQ(quick.page.Failure, FetchFailure::TimedOut);
    EXPECT_TRUE(quick.page.Lines.empty());
    EXPECT_FALSE(quick.page.Truncated);
    // ShownResult presents a timeout as status 404 with the abort wording, so reports look as they
    // did for an aborted request.
    const PageResult shown = ShownResult(quick.page, AnalysisSettings{}, engine);
    EXPECT_EQ(shown.Figures.Summary.StatusCode, 404);
    EXPECT_EQ(shown.Error, "Connection aborted on request");

    // Answered after 1.2 s: within a fresh 2 s watchdog.
    EXPECT_EQ(Fetch(quick, server.Address("/slow")), 200);
    EXPECT_EQ(quick.page.Lines.size(), 2u);
}

TEST_F(Fetcher, CapOnLineText) {
    EXPECT_EQ(Fetch(loader, server.Address("/exact")), 200);
    EXPECT_FALSE(loader.page.Truncated);
    EXPECT_EQ(loader.page.Lines.size(), 2u);
    // The lines hold exactly PageSizeCap bytes of text without being marked as truncated, so the
    // cap is inclusive.
    EXPECT_EQ(loader.page.Lines[0].size() + loader.page.Lines[1].size(), static_cast<size_t>(PageSizeCap));

    EXPECT_EQ(Fetch(loader, server.Address("/over")), 200);
    EXPECT_TRUE(loader.page.Truncated);
    EXPECT_EQ(loader.page.Lines, (std::vector<std::string>{"<P>hotel<BR>"}));

    // Each page is judged on its own.
    EXPECT_EQ(Fetch(loader, server.Address("/ok")), 200);
    EXPECT_FALSE(loader.page.Truncated);
}

TEST_F(Fetcher, APageCutAtTheCapIsAnalysedWhateverItsStatus) {
    RunStore store;
    store.RunUrls = {server.Address("/overpartial"), server.Address("/partial")};
    RunPages(engine, loader.source, store, "hotel");
    EXPECT_EQ(store.Pages[0].Figures.Summary.StatusCode, 203);
    EXPECT_TRUE(store.Pages[0].Truncated);
    // BODY still counts the "hotel" line that fitted before the cut.
    EXPECT_EQ(store.Pages[0].Figures.Rows[7].Occurrences, 1);
    EXPECT_FALSE(store.Pages[1].Truncated);  // the next page is judged on its own
    EXPECT_EQ(store.Pages[1].Figures.Summary.SignificantWords, 0);
}

TEST_F(Fetcher, LineSeparatorsAndNulBytes) {
    Fetch(loader, server.Address("/lfcr"));
    // Copied because the next Fetch overwrites loader.page.
    const PageLineList lfcr = loader.page.Lines;
    Fetch(loader, server.Address("/crlf"));
    EXPECT_EQ(loader.page.Lines, lfcr);
    EXPECT_EQ(lfcr, (std::vector<std::string>{"abc", "def", "ghi"}));
    Fetch(loader, server.Address("/nul"));
    EXPECT_EQ(loader.page.Lines, (std::vector<std::string>{"abc", "ghi"}));
}

TEST_F(Fetcher, BadAddressesGiveNoLinesAndNoScan) {
    // 5 s bounds the name lookup of the .invalid host.
    WebFetcher quick(proxy, 5000ms);
    RunStore store;
    // An empty address, an unknown scheme, a space in the host, a port above 65535, an
    // unresolvable name, and a port with no listener.
    store.RunUrls = {"",
                     "htp://x",
                     "http://exa mple.com/",
                     "http://127.0.0.1:99999/",
                     "http://nulle-part.invalid/",
                     "http://127.0.0.1:1/"};
    RunPages(engine, quick.source, store, "hotel");
    for (size_t i = 0; i < store.RunUrls.size(); ++i) {
        const PageSummary& summary = store.Pages[i].Figures.Summary;
        // A name that does not resolve in time is abandoned by the watchdog.
        EXPECT_TRUE(summary.StatusCode == 0 || summary.StatusCode == 404) << store.RunUrls[i];
        EXPECT_EQ(summary.TextLength, 0) << store.RunUrls[i];
        EXPECT_EQ(summary.SignificantWords, 0) << store.RunUrls[i];
    }
    // The empty address in particular never reaches the watchdog and reports 0.
    EXPECT_EQ(store.Pages[0].Figures.Summary.StatusCode, 0);
}

TEST_F(Fetcher, EveryEndingComesOnceFromTheEventLoop) {
    // Every kind of ending, with a short watchdog: the page comes once, never inside Start, and
    // a failure leaves no lines.
    HttpPageSource quick(proxy, 300ms);
    for (const char* path : {"/ok", "/partial", "/missing", "/moved", "/exact", "/over", "/overpartial",
                             "/lfcr", "/nul", "/silent", "/image", "/utf8", "htp://x"}) {
        const std::string address = path[0] == '/' ? server.Address(path) : path;
        QEventLoop loop;
        int ends = 0;
        FetchedPage page;
        // The callback counts its calls and stops the loop. The unique_ptr keeps the fetch alive
        // until the loop has run.
        const std::unique_ptr<PageFetch> fetch = quick.Start(address, [&](FetchedPage got) {
            ++ends;
            page = std::move(got);
            loop.quit();
        });
        // Still zero right after Start: the ending must never be delivered from inside Start, even
        // for an unusable address.
        EXPECT_EQ(ends, 0) << path;
        // A 10 s guard, so a missing callback fails the test instead of hanging it.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        // Runs any events still queued after the loop stops, so a second delivery would show up as
        // ends == 2.
        QCoreApplication::processEvents();
        EXPECT_EQ(ends, 1) << path;
        EXPECT_EQ(page.Address, address);
        EXPECT_EQ(page.Origin, PageOrigin::Web);
        // Pages ending with no failure or with an HTTP status may carry lines; every other kind
        // must leave none.
        if (page.Failure != FetchFailure::None && page.Failure != FetchFailure::HttpStatus) {
            EXPECT_TRUE(page.Lines.empty()) << path;
        }
    }
    // An address that cannot be fetched ends on the next turn, as a failure without status.
    const FetchedPage bad = FetchPage(quick, "htp://x");
    EXPECT_EQ(bad.Status, 0);
    EXPECT_EQ(bad.Failure, FetchFailure::Other);
    EXPECT_FALSE(bad.Detail.empty());
}

TEST(FetcherHeaders, ContentTypesAndAnnouncedLengths) {
    // An empty type counts as a page, as do text/plain and XHTML; matching ignores case and
    // parameters.
    for (const char* type : {"", "text/html", "TEXT/HTML; charset=utf-8", "text/plain", "application/xhtml+xml"})
        EXPECT_TRUE(IsPageContentType(type)) << type;
    for (const char* type : {"image/png", "application/pdf", "application/octet-stream", "video/mp4"})
        EXPECT_FALSE(IsPageContentType(type)) << type;
    // The charset parameter is found whatever its case, quoting, spacing or position among other
    // parameters.
    for (const char* type : {"text/html; charset=utf-8", "text/html;charset=UTF-8", "text/html; CHARSET=\"utf-8\"",
                             "text/html; q=1; charset='Utf-8'", "text/html; charset = utf-8 "})
        EXPECT_TRUE(ContentTypeNamesUtf8(type)) << type;
    // Only "utf-8" counts: "utf8", "utf-16", and a utf-8 under some other parameter name do not.
    for (const char* type : {"", "text/html", "text/html; charset=iso-8859-1", "text/html; charset=utf8",
                             "text/html; x-charset=latin1; y=utf-8", "text/html; charset=utf-16"})
        EXPECT_FALSE(ContentTypeNamesUtf8(type)) << type;
    // -1 means no whole size is known: the header is absent or malformed, the body is chunked, or
    // a content encoding makes the length that of the coded body.
    EXPECT_EQ(AnnouncedLength({"Content-Type: text/html", "Content-Length: 5242880"}), 5242880);
    EXPECT_EQ(AnnouncedLength({"content-length:  12 "}), 12);
    EXPECT_EQ(AnnouncedLength({"Content-Length: 12", "Content-Encoding: gzip"}), -1);  // the coded size
    EXPECT_EQ(AnnouncedLength({"Content-Length: 1x"}), -1);
    EXPECT_EQ(AnnouncedLength({"Transfer-Encoding: chunked"}), -1);
}

TEST_F(Fetcher, EachFailureSaysWhatKindItIs) {
    WebFetcher quick(proxy, 1500ms);
    struct KindCase {
        std::string address;
        FetchFailure kind;
        int32_t status;
    };
    const KindCase cases[] = {
        {server.Address("/ok"), FetchFailure::None, 200},
        {server.Address("/partial"), FetchFailure::HttpStatus, 203},
        {server.Address("/missing"), FetchFailure::HttpStatus, 404},
        {server.Address("/image"), FetchFailure::NotHtml, 200},
        {server.Address("/plain"), FetchFailure::None, 200},
        {"http://127.0.0.1:1/", FetchFailure::Refused, 0},
        {server.Address("/silent"), FetchFailure::TimedOut, 0},
        {"http://nulle-part.invalid/", FetchFailure::NameNotFound, 0},
    };
    for (const KindCase& c : cases) {
        EXPECT_EQ(Fetch(quick, c.address), c.status) << c.address;
        // A name that does not resolve in time is abandoned by the watchdog.
        if (c.kind == FetchFailure::NameNotFound && quick.page.Failure == FetchFailure::TimedOut) continue;
        EXPECT_EQ(quick.page.Failure, c.kind) << c.address;
    }
    // What is no page leaves no text.
    Fetch(quick, server.Address("/image"));
    EXPECT_TRUE(quick.page.Lines.empty());
    // The server's reason and content type are kept even though the body is refused.
    EXPECT_EQ(quick.page.Reason, "OK");
    EXPECT_EQ(quick.page.ContentType, "image/png");

    // The run keeps the kind beside the status, and does not analyse what is no page.
    RunStore store;
    store.RunUrls = {server.Address("/image"), server.Address("/missing")};
    RunPages(engine, quick.source, store, "hotel");
    EXPECT_EQ(store.Pages[0].Failure, FetchFailure::NotHtml);
    EXPECT_FALSE(store.Pages[0].Analysed);
    // The stored error names the refused content type.
    EXPECT_NE(store.Pages[0].Error.find("image/png"), std::string::npos);
    EXPECT_EQ(store.Pages[1].Failure, FetchFailure::HttpStatus);
    EXPECT_EQ(store.Pages[1].Error, "404 Not Found");
}

TEST_F(Fetcher, AnAbortIsAStopUnlessTheWatchdogMadeIt) {
    WebFetcher quick(proxy, 5000ms);
    // The hook receives the running fetch and stops it after 300 ms, well before the 5 s watchdog.
    // The ending is therefore Stopped, with no detail.
    EXPECT_EQ(quick.Fetch(server.Address("/silent"),
                          [](PageFetch& fetch) { QTimer::singleShot(300ms, [&fetch] { fetch.Stop(); }); }),
              0);
    EXPECT_EQ(quick.page.Failure, FetchFailure::Stopped);
    EXPECT_TRUE(quick.page.Detail.empty());
    // Shown as today: status 404 and the words of a request aborted.
    const PageResult shown = ShownResult(quick.page, AnalysisSettings{}, engine);
    EXPECT_EQ(shown.Figures.Summary.StatusCode, 404);
    EXPECT_EQ(shown.Error, "Connection aborted on request");
    EXPECT_EQ(shown.Failure, FetchFailure::Stopped);
    // The next fetch is judged on its own.
    WebFetcher shorter(proxy, 300ms);
    EXPECT_EQ(Fetch(shorter, server.Address("/silent")), 0);
    EXPECT_EQ(shorter.page.Failure, FetchFailure::TimedOut);
}

TEST_F(Fetcher, TheAnswersCharacterSetAndTheWholeSizeOfACutPage) {
    Fetch(loader, server.Address("/utf8"));
    EXPECT_TRUE(loader.page.DeclaresUtf8);
    EXPECT_EQ(loader.page.Charset, "utf-8");
    // Declared UTF-8 text reaches the blocks decoded, so the body block reads as a single word.
    Analyse(loader.page, WordRules(false), engine);
    EXPECT_EQ(Blocks(), (std::vector<BlockView>{{ekBody, "café"}}));
    Fetch(loader, server.Address("/plain"));
    EXPECT_FALSE(loader.page.DeclaresUtf8);
    EXPECT_EQ(loader.page.Charset, "iso-8859-1");

    // A page of 200000 bytes sent as it is: its Content-Length is its whole size.
    const std::string body = "<P>hotel<BR>\r\n" + std::string(200000 - 14, 'c');
    RawRequestServer big("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 200000\r\n\r\n" + body);
    Fetch(loader, "http://127.0.0.1:" + std::to_string(big.Port()) + "/");
    EXPECT_TRUE(loader.page.Truncated);
    // FullSize comes from Content-Length, which is reported for a cut page.
    EXPECT_EQ(loader.page.FullSize, 200000);
    // Told for a cut page only; a compressed answer tells no whole size.
    Fetch(loader, server.Address("/ok"));
    // -1 for a page that was not cut.
    EXPECT_EQ(loader.page.FullSize, -1);
}

TEST(FetcherHeaders, TheAddressAPageCameFrom) {
    // One byte per 'a' already puts the path at MaxFinalAddress, so the whole address is over the
    // limit and must be rejected.
    const std::string overlong = "http://exemple.fr/" + std::string(MaxFinalAddress, 'a');
    // Each case gives the address fetched, the address answered, and what FinalAddressOf keeps. It
    // keeps nothing when the answer equals the given address after its fragment is dropped, a
    // missing scheme is added and non-ASCII is percent-encoded, or when the answer is not usable.
    const std::tuple<std::string, QUrl, std::string> cases[] = {
        {"http://exemple.fr/a", QUrl("http://exemple.fr/a"), ""},
        {"http://exemple.fr/a#haut", QUrl("http://exemple.fr/a"), ""},
        {"exemple.fr/a", QUrl("http://exemple.fr/a"), ""},
        {"http://exemple.fr/caf\xE9", QUrl("http://exemple.fr/caf%C3%A9"), ""},
        {"http://exemple.fr/a", QUrl("https://www.exemple.fr/a/"), "https://www.exemple.fr/a/"},
        {"http://exemple.fr/a", QUrl("https://exemple.fr/caf\u00e9#haut"), "https://exemple.fr/caf%C3%A9"},
        {"http://exemple.fr/a", QUrl("about:blank"), ""},
        {"http://exemple.fr/a", QUrl(), ""},
        {"http://exemple.fr/a", QUrl(QString::fromStdString(overlong)), ""},
    };
    for (const auto& [given, answered, kept] : cases)
        EXPECT_EQ(FinalAddressOf(given, answered), kept) << given << " " << answered.toString().toStdString();
}

// A page's canonical address is compared with where its server's redirections led; the report
// keeps the address as given.
TEST_F(Fetcher, TheCanonicalIsComparedWithWhereTheRedirectionsLed) {
    struct Case {
        const char* path;
        const char* final;  // empty: not redirected
        bool elsewhere;
    };
    const Case cases[] = {
        {"/old/c.html", "/dir/c.html", false},      // the canonical names the final address
        {"/old/twice.html", "/dir/c.html", false},  // after two redirections
        {"/old/r.html", "/dir/r.html", false},      // a relative canonical, resolved from there
        {"/dir", "/dir/", false},                   // a slash added
        {"/dir/c.html", "", false},
        {"/old/e.html", "/dir/e.html", true},  // the canonical names another page
    };
    // The engine's own accent and typographic settings, with checks switched on so
    // CanonicalElsewhere can be raised.
    AnalysisSettings settings = WordRules(engine.RemovesAccents(), engine.SplitsTypographic());
    settings.WithChecks = true;
    for (const Case& c : cases) {
        EXPECT_EQ(Fetch(loader, server.Address(c.path)), 200) << c.path;
        // The page keeps the address as given; only FinalAddress follows the redirections.
        EXPECT_EQ(loader.page.Address, server.Address(c.path));
        EXPECT_EQ(loader.page.FinalAddress, *c.final ? server.Address(c.final) : "") << c.path;
        const PageResult result = Analyse(loader.page, settings, engine);
        const bool elsewhere =
            std::any_of(result.Checks.begin(), result.Checks.end(),
                        [](const PageCheck& check) { return check.Id == CheckId::CanonicalElsewhere; });
        EXPECT_EQ(elsewhere, c.elsewhere) << c.path;
    }
    // A fetch abandoned after a redirection tells no address.
    WebFetcher quick(proxy, 500ms);
    EXPECT_EQ(Fetch(quick, server.Address("/old/silent")), 0);
    EXPECT_EQ(quick.page.FinalAddress, "");
}
