// Pages rendered by the browser, served on 127.0.0.1: text written by scripts, pages that never
// settle or never yield, a stop midway, bounds, and the refusals (no browser, no sandbox). The
// tests run as root, so with the option that allows the browser without its sandbox.

#include "platform/pagerenderer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/processes.h"
#include "tests/support/testserver.h"
#include "text/windows1252.h"

namespace {

using namespace std::chrono_literals;

// A limit well over what a page takes, for a machine under load; the tests of the limit set theirs.
// The live processes whose command line names the folder.
std::vector<int> LiveNaming(const std::string& folder) {
    std::vector<int> found;
    // The entries include "." and "..", and folders that are not processes; toInt fails on those,
    // and they are skipped.
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        if (!ok) continue;
        // The command line's arguments are separated by NUL bytes, but the folder is searched for
        // as a substring, so it is found inside any one argument. A process that ended since the
        // listing yields empty text and is skipped.
        std::ifstream commandLine("/proc/" + std::to_string(pid) + "/cmdline");
        const std::string text((std::istreambuf_iterator<char>(commandLine)), std::istreambuf_iterator<char>());
        if (text.find(folder) == std::string::npos) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The command name in /proc/<pid>/stat sits in parentheses and may itself hold spaces or
        // ')', so the last ')' is searched for; the state letter follows it after one space. In
        // "812 (chrome) S 1 …" it is 'S'. A zombie ('Z') has already exited and is only waiting to
        // be reaped, so it is not counted as live.
        const auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z') found.push_back(pid);
    }
    return found;
}

// The sandbox is waived because these tests run as root, where the browser's own sandbox refuses
// to start.
RenderOptions TestOptions(std::chrono::milliseconds limit = 10s) {
    RenderOptions options;
    options.Limit = limit;
    options.AllowWithoutSandbox = true;
    return options;
}

// Renders address and waits for the end (at most a generous bound over the limit).
RenderedPage Render(PageRenderer& renderer, const std::string& address, pid_t* group = nullptr) {
    // Empty until the callback runs, which tells a render that never ended apart from an empty
    // page.
    std::optional<RenderedPage> result;
    QEventLoop loop;
    renderer.Start(address, [&](const RenderedPage& page) {
        result = page;
        loop.quit();
    });
    // Read while the browser is still running; after the end it is 0. The value is also the
    // process group that LiveInGroup checks.
    if (group) *group = renderer.BrowserProcess();
    // Guards against a render that never ends: the loop quits after 60 s, result stays empty and
    // the expectation below fails.
    QTimer::singleShot(60s, &loop, &QEventLoop::quit);
    // The callback may already have run inside Start; its quit() would then come before exec() and
    // be lost, so the loop would wait for the 60 s timer.
    if (!result) loop.exec();
    EXPECT_TRUE(result.has_value()) << "no end";
    return result.value_or(RenderedPage{});
}

// The script sits in the head and runs before the body is parsed, so scripts that write into the
// empty paragraph "t" wait for DOMContentLoaded, a timer or a fetch.
std::string Page(const std::string& script, const std::string& body = "<p id=\"t\"></p>") {
    return "<!DOCTYPE html>\n<html><head><title>Essai</title><script>" + script + "</script></head><body>" + body +
           "</body></html>";
}

class PageRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        // BrowserMissing returns a message when the browser cannot be found and an empty string
        // otherwise.
        if (!PageRenderer::BrowserMissing().empty()) GTEST_SKIP() << "chromium is not installed";
        // The browser's profiles in a folder of this test, to find whatever it leaves.
        ASSERT_TRUE(temporary.isValid());
        // Kept so TearDown can restore it; a null array means TMPDIR was unset, which differs from
        // set but empty.
        previousTemp = qgetenv("TMPDIR");
        // The browser makes its profile under TMPDIR, so the profile lands in this test's folder,
        // where ExpectNothingLeft looks for leftovers.
        qputenv("TMPDIR", temporary.path().toUtf8());
        auto& http = server.Http();
        // The handler copies html because it is called after SetUp has returned and the argument
        // is gone.
        const auto serve = [&http](const std::string& path, const std::string& html) {
            http.Get(path, [html](const httplib::Request&, httplib::Response& res) {
                res.set_content(html, "text/html; charset=utf-8");
            });
        };
        serve("/at-once.html", Page("document.addEventListener('DOMContentLoaded', () => {"
                                    "document.getElementById('t').textContent = 'Texte écrit par le script'; });"));
        serve("/dialog.html", Page("document.addEventListener('DOMContentLoaded', () => {"
                                   " alert('Bonjour'); if (!confirm('Continuer ?'))"
                                   " document.getElementById('t').textContent = 'Texte écrit par le script'; });"));
        serve("/timer.html", Page("setTimeout(() => { document.getElementById('t').textContent ="
                                  " 'Texte écrit par le script'; }, 600);"));
        serve("/fetched.html", Page("fetch('/part.txt').then(r => r.text()).then(t => {"
                                    " document.getElementById('t').textContent = t; });"));
        // The answer comes 800 ms late, so the text appears only well after the load event.
        server.Delayed("/part.txt", 800ms, "Texte écrit par le script");
        // The text changes every 100 ms, so the page never settles and is taken at the limit.
        serve("/restless.html", Page("let n = 0; setInterval(() => {"
                                     " document.getElementById('t').textContent = 'Texte écrit par le script ' + (++n);"
                                     " }, 100);"));
        // The endless loop blocks the parser, so the paragraph after the script is never parsed.
        serve("/loop.html", Page("", "<p>Avant la boucle</p><script>while (true) {}</script><p>Jamais</p>"));
        // 50000 "é" are 100000 bytes in UTF-8, far above the cap DocumentIsCutAtTheCap sets.
        serve("/big.html", Page("document.addEventListener('DOMContentLoaded', () => {"
                                " document.getElementById('t').textContent = 'é'.repeat(50000); });"));
        http.Get("/missing.html", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<!DOCTYPE html>\n<html><head></head><body><p>Introuvable</p></body></html>",
                            "text/html");
        });
        http.Get("/moved.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/at-once.html");
        });
        serve("/static.html", StaticSource);
        server.Start();
    }

    // PageWithoutScriptsIsItsSource expects the rendered document to equal this text byte for
    // byte, so it has no whitespace or markup that the browser would write back differently.
    static constexpr const char* StaticSource =
        "<!DOCTYPE html>\n<html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Une page sans script</title>"
        "</head><body><h1>Référencement</h1><p>Des mots, des <b>mots</b> et encore des mots.</p>"
        "<ul><li>un</li><li>deux</li></ul></body></html>";

    void TearDown() override {
        if (previousTemp.isNull()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", previousTemp);
    }

    // Nothing of a browser is left: no process started from its profile, no profile.
    void ExpectNothingLeft() {
        EXPECT_TRUE(LiveNaming(temporary.path().toStdString()).empty());
        // The profile folders must be gone too, not just the processes.
        EXPECT_TRUE(QDir(temporary.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    // Removed with its contents when the fixture is destroyed, after TearDown has restored TMPDIR.
    QTemporaryDir temporary;
    QByteArray previousTemp;
    TestServer server;
};

TEST_F(PageRendererTest, TextWrittenByScriptsIsInTheDocument) {
    struct Case {
        const char* path;
        const char* why;
    };
    const Case cases[] = {
        {"/at-once.html", "written as the document is parsed"},
        {"/timer.html", "written by a timer after the load event"},
        {"/fetched.html", "written from a second resource, answered late"},
        {"/moved.html", "after a redirection"},
        {"/dialog.html", "after dialogs, answered as a user who declines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new renderer for each case, so no case depends on the state another left.
        PageRenderer renderer(TestOptions());
        const RenderedPage page = Render(renderer, server.Address(c.path));
        ASSERT_TRUE(page.Ok()) << page.Error;
        EXPECT_NE(page.Document.find("<p id=\"t\">Texte écrit par le script</p>"), std::string::npos) << page.Document;
        // rfind with position 0 only matches at the start, so this checks that the document begins
        // with the doctype.
        EXPECT_EQ(page.Document.rfind("<!DOCTYPE html>\n<html>", 0), 0u) << page.Document;
        EXPECT_TRUE(page.Settled);
        EXPECT_EQ(page.HttpStatus, 200);
        if (std::string(c.path) == "/moved.html") EXPECT_EQ(page.FinalUrl, server.Address("/at-once.html"));
        else EXPECT_EQ(page.FinalUrl, server.Address(c.path));
        // Even a page that settles at once is held for at least the default minimum wait.
        EXPECT_GE(page.Elapsed, RenderOptions{}.MinimumWait);
    }
}

TEST_F(PageRendererTest, StatusOfTheMainDocument) {
    PageRenderer renderer(TestOptions());
    const RenderedPage page = Render(renderer, server.Address("/missing.html"));
    ASSERT_TRUE(page.Ok()) << page.Error;
    EXPECT_EQ(page.HttpStatus, 404);
    EXPECT_NE(page.Document.find("Introuvable"), std::string::npos);
}

TEST_F(PageRendererTest, PageWithoutScriptsIsItsSource) {
    PageRenderer renderer(TestOptions());
    const RenderedPage page = Render(renderer, server.Address("/static.html"));
    ASSERT_TRUE(page.Ok()) << page.Error;
    EXPECT_EQ(page.Document, StaticSource);
    EXPECT_TRUE(page.Settled);
    EXPECT_FALSE(page.Truncated);
}

TEST_F(PageRendererTest, PageThatNeverSettlesIsTakenAtTheLimit) {
    PageRenderer renderer(TestOptions(4s));
    pid_t group = 0;
    const RenderedPage page = Render(renderer, server.Address("/restless.html"), &group);
    ASSERT_TRUE(page.Ok()) << page.Error;
    EXPECT_FALSE(page.Settled);
    EXPECT_NE(page.Document.find("Texte écrit par le script "), std::string::npos);
    // Taken at the limit: not before the minimum wait, and well within a bound that a loaded
    // machine keeps too.
    EXPECT_GE(page.Elapsed, RenderOptions{}.MinimumWait);
    // The limit plus 6 s of slack for a loaded machine.
    EXPECT_LE(page.Elapsed, 4s + 6s);
    EXPECT_FALSE(renderer.Running());
    ASSERT_GT(group, 0);
    // Every process of the browser's group has ended, not only the one started.
    EXPECT_TRUE(LiveInGroup(group).empty());
    ExpectNothingLeft();
}

TEST_F(PageRendererTest, ScriptThatNeverYieldsIsEndedWithinTheLimit) {
    PageRenderer renderer(TestOptions(4s));
    pid_t group = 0;
    const RenderedPage page = Render(renderer, server.Address("/loop.html"), &group);
    EXPECT_LE(page.Elapsed, 4s + 6s);
    // Either the script was ended and the document read as it stood, or the page is given up.
    if (page.Ok()) {
        EXPECT_FALSE(page.Settled);
        EXPECT_NE(page.Document.find("Avant la boucle"), std::string::npos);
        EXPECT_EQ(page.Document.find("Jamais"), std::string::npos);
    }
    ASSERT_GT(group, 0);
    EXPECT_TRUE(LiveInGroup(group).empty());
    // Cleared once the render has ended.
    EXPECT_EQ(renderer.BrowserProcess(), 0);
    ExpectNothingLeft();
}

TEST_F(PageRendererTest, StopEndsTheBrowserAtOnce) {
    PageRenderer renderer(TestOptions(10s));
    std::optional<RenderedPage> result;
    renderer.Start(server.Address("/restless.html"), [&](const RenderedPage& page) { result = page; });
    const pid_t group = renderer.BrowserProcess();
    ASSERT_GT(group, 0);
    QEventLoop loop;
    QTimer::singleShot(1500ms, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_FALSE(result.has_value());
    // The browser is checked to be alive before the stop, so its absence afterwards is due to
    // Stop.
    EXPECT_FALSE(LiveInGroup(group).empty());
    renderer.Stop();
    // Stop delivers the result itself, with no event loop run in between.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->Error, PageRenderer::StoppedText);
    EXPECT_TRUE(LiveInGroup(group).empty());
    ExpectNothingLeft();
    EXPECT_FALSE(renderer.Running());
    // The object renders again after a stop.
    const RenderedPage again = Render(renderer, server.Address("/static.html"));
    EXPECT_TRUE(again.Ok()) << again.Error;
}

TEST_F(PageRendererTest, DestructorEndsTheBrowser) {
    pid_t group = 0;
    bool called = false;
    {
        PageRenderer renderer(TestOptions(10s));
        renderer.Start(server.Address("/restless.html"), [&](const RenderedPage&) { called = true; });
        group = renderer.BrowserProcess();
        QEventLoop loop;
        QTimer::singleShot(1s, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ASSERT_GT(group, 0);
    EXPECT_TRUE(LiveInGroup(group).empty());
    ExpectNothingLeft();
    // A renderer destroyed midway ends the browser without calling the callback.
    EXPECT_FALSE(called);
}

TEST_F(PageRendererTest, DocumentIsCutAtTheCap) {
    RenderOptions options = TestOptions();
    options.MaxBytes = 1001;
    PageRenderer renderer(options);
    const RenderedPage page = Render(renderer, server.Address("/big.html"));
    ASSERT_TRUE(page.Ok()) << page.Error;
    EXPECT_TRUE(page.Truncated);
    // Cut before the last "é" (two bytes) rather than through it.
    EXPECT_EQ(page.Document.size(), 1000u);
    EXPECT_TRUE(IsValidUtf8(page.Document));
}

TEST_F(PageRendererTest, AddressTheBrowserCannotLoad) {
    PageRenderer renderer(TestOptions());
    // A port nothing listens on: the server's, once it has stopped listening, is not sure to
    // stay free; port 9 (discard) on the loopback is closed here.
    const RenderedPage page = Render(renderer, "http://127.0.0.1:9/");
    EXPECT_FALSE(page.Ok());
    // The error text is in Windows-1252, so the expected phrase is converted before the search.
    EXPECT_NE(page.Error.find(Utf8ToWindows1252("n'a pas pu charger la page").value()), std::string::npos)
        << page.Error;
}

// The program's proxy, which asks for credentials: the browser's requests go through it, and
// the credentials are given once; wrong ones do not loop.
TEST_F(PageRendererTest, ProxyWithCredentials) {
    TestServer proxy;
    // Atomic because the proxy's handler runs on the server's threads while the test reads the
    // counts.
    std::atomic<int> asked{0};
    std::atomic<int> served{0};
    // The pattern matches every path; a request sent to a proxy carries the full address as its
    // target, which the page echoes back.
    proxy.Http().Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
        // "utilisatrice:mot de passé", the password in UTF-8 as the browser sends it.
        if (req.get_header_value("Proxy-Authorization") != "Basic dXRpbGlzYXRyaWNlOm1vdCBkZSBwYXNzw6k=") {
            ++asked;
            res.status = 407;
            res.set_header("Proxy-Authenticate", "Basic realm=\"essai\"");
            res.set_content("<p>Identifiez-vous</p>", "text/html");
            return;
        }
        ++served;
        res.set_content(Page("", "<p>Par le proxy : " + req.target + "</p>"), "text/html");
    });
    proxy.Start();
    struct Case {
        const char* password;  // UTF-8, as the settings hold it
        bool through;
    };
    // One case with the right password, whose last character is two UTF-8 bytes, and one with a
    // wrong password.
    for (const Case c : {Case{"mot de pass\xC3\xA9", true}, Case{"faux", false}}) {
        SCOPED_TRACE(c.password);
        asked = 0;
        served = 0;
        RenderOptions options = TestOptions();
        options.Proxy = {"127.0.0.1", std::to_string(proxy.Port()), "utilisatrice", c.password};
        PageRenderer renderer(options);
        // A .invalid name never resolves, so the page can only come through the proxy.
        const RenderedPage page = Render(renderer, "http://site-distant.invalid/page.html");
        EXPECT_GE(asked.load(), 1);
        if (c.through) {
            ASSERT_TRUE(page.Ok()) << page.Error;
            EXPECT_NE(page.Document.find("Par le proxy : http://site-distant.invalid/page.html"), std::string::npos)
                << page.Document;
            EXPECT_EQ(page.HttpStatus, 200);
        } else {
            EXPECT_EQ(served.load(), 0);
            // Wrong credentials are asked for a bounded number of times; a loop would push the
            // count higher.
            EXPECT_LE(asked.load(), 4);
            EXPECT_EQ(page.Document.find("Par le proxy"), std::string::npos);
        }
    }
}

// Refusals that start no browser at all.
TEST(PageRendererRefusal, MissingBrowserSaysHowToInstallIt) {
    RenderOptions options = TestOptions();
    options.Browser = "/nonexistent/chromium";
    // The message for a missing browser tells how to install it, and the same text ends the
    // render.
    EXPECT_NE(PageRenderer::BrowserMissing(options.Browser).find("apt install chromium"), std::string::npos);
    PageRenderer renderer(options);
    const RenderedPage page = Render(renderer, "http://127.0.0.1:9/");
    EXPECT_NE(page.Error.find("apt install chromium"), std::string::npos) << page.Error;
    // No browser process was started.
    EXPECT_EQ(renderer.BrowserProcess(), 0);
}

TEST(PageRendererRefusal, OnlyWebAddresses) {
    // Other schemes, an empty address and an http address without a host are all refused before
    // any browser starts.
    for (const char* address : {"file:///etc/passwd", "chrome://settings", "javascript:alert(1)", "", "http://"}) {
        SCOPED_TRACE(address);
        PageRenderer renderer(TestOptions());
        const RenderedPage page = Render(renderer, address);
        EXPECT_NE(page.Error.find("http ou https"), std::string::npos) << page.Error;
        EXPECT_EQ(renderer.BrowserProcess(), 0);
    }
}

TEST(PageRendererRefusal, SandboxThatCannotStartIsRefusedUnlessAllowed) {
    RenderOptions options = TestOptions();
    options.Browser = "/bin/true";  // never run: the refusal comes first
    options.AllowWithoutSandbox = false;
    // The check is replaced so that it reports a sandbox that cannot start, with a reason the
    // message must quote.
    options.SandboxCheck = [] { return SandboxState{false, "raison d'essai"}; };
    PageRenderer renderer(options);
    std::optional<RenderedPage> result;
    QEventLoop loop;
    renderer.Start("http://127.0.0.1:9/", [&](const RenderedPage& page) {
        result = page;
        loop.quit();
    });
    EXPECT_EQ(renderer.BrowserProcess(), 0);
    // The callback has not run yet: even a refusal is delivered from the event loop, not inside
    // Start.
    EXPECT_FALSE(result.has_value()) << "the end is told from the event loop";
    loop.exec();
    ASSERT_TRUE(result.has_value());
    const std::string expected =
        Utf8ToWindows1252("Rendu JavaScript impossible : le bac à sable du navigateur ne peut pas démarrer "
                          "(raison d'essai)")
            .value();
    // The message starts with the expected phrase, the reason in parentheses, and may go on after
    // it.
    EXPECT_EQ(result->Error.rfind(expected, 0), 0u) << result->Error;
}

TEST(PageRendererRefusal, SystemSandboxRefusesRoot) {
    const SandboxState state = PageRenderer::SystemSandbox();
    // As root the system sandbox is reported unavailable, with a reason naming root; for other
    // users the state is available exactly when the reason is empty.
    if (::geteuid() == 0) {
        EXPECT_FALSE(state.Available);
        EXPECT_NE(state.Reason.find("root"), std::string::npos);
    } else {
        EXPECT_EQ(state.Available, state.Reason.empty());
    }
}

}  // namespace
