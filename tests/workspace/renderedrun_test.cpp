// Pages rendered by the browser inside a run and through quenby-analyse, served on 127.0.0.1:
// text written by scripts (at once, after a timer, from a second resource), a page that never
// settles, a script that loops, the stop during a rendering, a missing browser, the sandbox
// refused, and the same address raw and rendered in one run. The tests run as root, so they
// allow the browser without its sandbox.

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <fcntl.h>
#include <sys/wait.h>
#include <csignal>
#include <thread>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/datamodule.h"
#include "fetch/pagesources.h"
#include "tests/support/processes.h"
#include "tests/support/testserver.h"
#include "workspace/analysisrun.h"
#include "workspace/resultformat.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Builds a small document with the script in the head. The default body is one empty paragraph
// with id t, which the page scripts fill.
std::string Page(const std::string& script, const std::string& body = "<p id=\"t\"></p>") {
    return "<!DOCTYPE html>\n<html><head><title>Essai</title><script>" + script + "</script></head><body>" + body +
           "</body></html>";
}

// A page without scripts, written as the browser serialises it.
constexpr const char* kStatic =
    "<!DOCTYPE html>\n<html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Une page sans script</title>"
    "</head><body><h1>Référencement naturel</h1><p>Des mots, des <b>mots</b> et encore du référencement.</p>"
    "<ul><li>un</li><li>deux</li></ul></body></html>";

constexpr const char* kWritten = "Référencement écrit par le script de la page";

// Each test gets a local HTTP server with the pages below. The test is skipped when no browser can
// be found, because every case here renders.
class RenderedRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PageRenderer::BrowserMissing().empty()) GTEST_SKIP() << "chromium is not installed";
        auto& http = server.Http();
        const auto serve = [&http](const std::string& path, const std::string& html) {
            // The handler captures html by value, so it keeps its own copy after SetUp returns.
            http.Get(path, [html](const httplib::Request&, httplib::Response& res) {
                res.set_content(html, "text/html; charset=utf-8");
            });
        };
        // One JavaScript statement that puts kWritten into paragraph t. kWritten holds no single
        // quote, so the single-quoted literal stays well formed.
        const std::string write = std::string("document.getElementById('t').textContent = '") + kWritten + "';";
        // The text is written at three different moments: at DOMContentLoaded, 600 ms after the
        // script runs, and after /part.txt arrives.
        serve("/at-once.html", Page("document.addEventListener('DOMContentLoaded', () => {" + write + "});"));
        serve("/timer.html", Page("setTimeout(() => {" + write + "}, 600);"));
        serve("/fetched.html", Page("fetch('/part.txt').then(r => r.text()).then(t => {"
                                    " document.getElementById('t').textContent = t; });"));
        // The server answers /part.txt only after 800 ms, so the text appears late and not at
        // load.
        server.Delayed("/part.txt", 800ms, kWritten);
        // The text changes every 100 ms, so this page never stops changing.
        serve("/restless.html", Page("let n = 0; setInterval(() => {"
                                     " document.getElementById('t').textContent = 'Texte ' + (++n); }, 100);"));
        // The inline script loops forever, so the paragraph after it is never parsed.
        serve("/loop.html", Page("", "<p>Avant la boucle</p><script>while (true) {}</script><p>Jamais</p>"));
        serve("/static.html", kStatic);
        // Pages reached through a permanent redirection, naming their canonical address.
        serve("/canonical.html",
              Page("", "<link rel=\"canonical\" href=\"" + server.Address("/canonical.html") + "\">"));
        serve("/elsewhere.html", Page("", "<link rel=\"canonical\" href=\"/static.html\">"));
        for (const char* name : {"/canonical.html", "/elsewhere.html"}) {
            const std::string to = name;
            // /moved/canonical.html and /moved/elsewhere.html answer 301 to the plain page. The
            // path is copied into the lambda because name changes on each pass of the loop.
            http.Get(std::string("/moved") + name,
                     [to](const httplib::Request&, httplib::Response& res) { res.set_redirect(to, 301); });
        }
        // Called after every handler is registered.
        server.Start();
    }

    TestServer server;
};

// --- quenby-analyse ---

struct Outcome {
    // The exit code, or -1 when the process did not exit normally, for instance when a signal
    // ended it.
    int status;
    std::string out;
    std::string err;
};

std::string ReadFile(const fs::path& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Outcome Analyser(const std::vector<std::string>& args, const std::string& environment = {}) {
    const fs::path scratch = fs::temp_directory_path() / ("quenby-render-cli-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    // QUENBY_ANALYSE_BIN is a string literal, joined at compile time with the quotes around it.
    std::string command = "env -u http_proxy -u HTTP_PROXY " + environment + " '" QUENBY_ANALYSE_BIN "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    command += " >'" + (scratch / "out").string() + "' 2>'" + (scratch / "err").string() + "'";
    const int raw = std::system(command.c_str());
    Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(scratch / "out"), ReadFile(scratch / "err")};
    fs::remove_all(scratch);
    return outcome;
}

// Word count of the first row labelled BODY, or -1 when no such row exists. A missing row
// therefore fails both the 0 and the 4 checks.
int BodyWords(const nlohmann::json& page) {
    for (const auto& row : page["rows"])
        if (row["label"] == "BODY") return row["words"].get<int>();
    return -1;
}

TEST_F(RenderedRunTest, AnalyserReadsTextWrittenByScripts) {
    const std::vector<std::string> pages = {server.Address("/at-once.html"), server.Address("/timer.html"),
                                            server.Address("/fetched.html")};
    // Three pages run two at a time with rendering allowed without the sandbox. The JSON report is
    // then checked page by page.
    std::vector<std::string> args = {"--json", "--jobs", "2", "--render-without-sandbox", "--keyword", "référencement"};
    args.insert(args.end(), pages.begin(), pages.end());
    const Outcome rendered = Analyser(args);
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    // The warning says what the option risks.
    EXPECT_NE(rendered.err.find("sans son bac à sable"), std::string::npos) << rendered.err;
    const auto report = nlohmann::json::parse(rendered.out);
    ASSERT_EQ(report["pages"].size(), 3u);
    for (const auto& page : report["pages"]) {
        SCOPED_TRACE(page["address"].get<std::string>());
        EXPECT_TRUE(page["failure"].is_null()) << page.dump();
        EXPECT_EQ(page["status_code"], 200);
        EXPECT_EQ(page["rendered"], true);
        EXPECT_EQ(page["settled"], true);
        // Each rendered page is expected to take at least 2000 ms, including the two that had
        // their text before any timer fired.
        EXPECT_GE(page["render_ms"].get<int>(), 2000);
        EXPECT_EQ(BodyWords(page), 4) << page.dump();
        EXPECT_EQ(page["rows"][6]["occurrences"], 1) << page.dump();
    }

    // Without the option the same pages hold no text.
    std::vector<std::string> raw = {"--json", "--keyword", "référencement"};
    raw.insert(raw.end(), pages.begin(), pages.end());
    const Outcome served = Analyser(raw);
    ASSERT_EQ(served.status, 0) << served.err;
    EXPECT_EQ(served.out.find("\"rendered\""), std::string::npos);
    const nlohmann::json servedReport = nlohmann::json::parse(served.out);
    for (const auto& page : servedReport["pages"]) EXPECT_EQ(BodyWords(page), 0);
}

// The canonical address of a rendered page is compared with where the browser ended, and the
// report names the page by the address it was given.
TEST_F(RenderedRunTest, AnalyserComparesTheCanonicalWithTheAddressReached) {
    const std::string reached = server.Address("/moved/canonical.html");
    const std::string elsewhere = server.Address("/moved/elsewhere.html");
    const Outcome o = Analyser({"--json", "--checks", "--jobs", "2", "--render-without-sandbox", "--keyword",
                                "essai", reached, elsewhere});
    ASSERT_EQ(o.status, 0) << o.err;
    const auto report = nlohmann::json::parse(o.out);
    ASSERT_EQ(report["pages"].size(), 2u);
    // True when any check of the page has the id canonical-elsewhere.
    const auto canonicalElsewhere = [](const nlohmann::json& page) {
        for (const auto& check : page["checks"])
            if (check["id"] == "canonical-elsewhere") return true;
        return false;
    };
    // The report keeps the address it was given, /moved/…, even though the browser ended on the
    // redirect target.
    EXPECT_EQ(report["pages"][0]["address"], reached);
    EXPECT_EQ(report["pages"][0]["rendered"], true);
    EXPECT_FALSE(canonicalElsewhere(report["pages"][0])) << report["pages"][0].dump();
    EXPECT_EQ(report["pages"][1]["address"], elsewhere);
    EXPECT_TRUE(canonicalElsewhere(report["pages"][1])) << report["pages"][1].dump();
}

TEST_F(RenderedRunTest, FiguresOfAPageWithoutScriptsAreTheSameRendered) {
    // The first pass passes --json twice. The second adds --terms=5, so both reports can be
    // compared as JSON.
    for (const char* format : {"--json", "--terms=5"}) {
        SCOPED_TRACE(format);
        const std::vector<std::string> common = {"--json", format, "--checks", "--keyword", "référencement",
                                                 server.Address("/static.html")};
        const Outcome served = Analyser(common);
        std::vector<std::string> withRendering = common;
        // Rendering is the only difference. Once the three keys that only rendering writes are
        // removed, the two reports must be equal as a whole.
        withRendering.insert(withRendering.begin(), "--render-without-sandbox");
        const Outcome rendered = Analyser(withRendering);
        ASSERT_EQ(served.status, 0) << served.err;
        ASSERT_EQ(rendered.status, 0) << rendered.err;
        auto renderedReport = nlohmann::json::parse(rendered.out);
        auto& page = renderedReport["pages"][0];
        EXPECT_EQ(page["rendered"], true);
        for (const char* key : {"rendered", "render_ms", "settled"}) page.erase(key);
        EXPECT_EQ(renderedReport, nlohmann::json::parse(served.out));
    }
}

TEST_F(RenderedRunTest, AnalyserTakesRestlessAndLoopingPagesAtTheLimit) {
    // The limit is given here as two arguments, and below as --render-limit=4, so both spellings
    // are exercised.
    const Outcome o = Analyser({"--render-without-sandbox", "--render-limit", "4", "--jobs", "2", "--keyword", "texte",
                                server.Address("/restless.html"), server.Address("/loop.html")});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("Rendu JavaScript : page analysée à la limite de 4 s (elle change encore)"),
              std::string::npos)
        << o.out;
    // The looping page is read as it stood or given up with the browser's reason, never hangs.
    const Outcome json = Analyser({"--json", "--render-without-sandbox", "--render-limit=4", "--keyword", "texte",
                                   server.Address("/loop.html")});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto page = nlohmann::json::parse(json.out)["pages"][0];
    // The looping page is accepted in two forms: read as it stood, then marked as not settled, or
    // failed with render-failed. Either way it must end within 10 s.
    EXPECT_TRUE(page["failure"].is_null() || page["failure"] == "render-failed") << page.dump();
    if (page["failure"].is_null()) {
        EXPECT_EQ(page["settled"], false);
    }
    EXPECT_LE(page["render_ms"].get<int>(), 10000);
}

TEST_F(RenderedRunTest, AnalyserRefusalsSayWhatToDo) {
    // One refusal case: its label, the rendering option, extra environment, the expected failure
    // id and a fragment the reason must hold.
    struct Case {
        const char* why;
        std::vector<std::string> options;
        std::string environment;
        const char* failure;
        const char* text;
    };
    std::vector<Case> cases = {
        {"no browser", {"--render-without-sandbox"}, "QUENBY_BROWSER=/nonexistent/chromium", "browser-missing",
         "apt install chromium"},
    };
    // As root the sandbox cannot start: refused unless allowed, never started without it.
    if (::geteuid() == 0)
        cases.push_back({"sandbox refused", {"--render"}, "", "sandbox-refused", "bac à sable"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> args = c.options;
        for (const char* arg : {"--json", "--keyword", "texte"}) args.push_back(arg);
        args.push_back(server.Address("/at-once.html"));
        const Outcome o = Analyser(args, c.environment);
        // A refused rendering still exits with 0. The failure is reported per page, with no body
        // words read.
        ASSERT_EQ(o.status, 0) << o.err;
        const auto page = nlohmann::json::parse(o.out)["pages"][0];
        EXPECT_EQ(page["failure"], c.failure) << page.dump();
        EXPECT_NE(page["reason"].get<std::string>().find(c.text), std::string::npos) << page.dump();
        EXPECT_EQ(BodyWords(page), 0);
    }
}

TEST_F(RenderedRunTest, AnalyserEndedBySignalLeavesNoBrowser) {
    const std::string address = server.Address("/restless.html");
    // The analyser runs in a child process with standard output and standard error sent to
    // /dev/null. The 20 s limit keeps it rendering the restless page for the length of the test.
    const pid_t analyser = ::fork();
    ASSERT_GE(analyser, 0);
    if (analyser == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(QUENBY_ANALYSE_BIN, QUENBY_ANALYSE_BIN, "--render-without-sandbox", "--render-limit", "20",
                "--keyword", "texte", address.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The browser is its child, in a process group of its own.
    std::vector<pid_t> browsers;
    // Polls every 100 ms for up to 10 s until the analyser has live children.
    for (int wait = 0; wait < 100 && browsers.empty(); ++wait) {
        std::this_thread::sleep_for(100ms);
        browsers = LiveChildrenOf(analyser);
    }
    ASSERT_FALSE(browsers.empty());
    std::this_thread::sleep_for(1s);
    // After a second the browser groups must still be alive, so the test checks that SIGTERM ended
    // them, not that they ended on their own.
    for (const pid_t group : browsers) EXPECT_FALSE(LiveInGroup(group).empty());
    ::kill(analyser, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(analyser, &status, 0), analyser);
    EXPECT_TRUE(WIFEXITED(status));
    // A SIGTERM must end the analyser with a normal exit of 128 + 15 = 143, not by dying from the
    // signal. Every browser group must be gone once it has exited.
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    for (const pid_t group : browsers) EXPECT_TRUE(LiveInGroup(group).empty()) << group;
}

// --- the run ---

class RunFixture {
public:
    // Members are built in declaration order: the engine takes dataM, the page sources take proxy,
    // and the run takes both. Rendering is allowed without the sandbox with a 10 s limit, and the
    // end of the run quits the loop.
    RunFixture() : engine(dataM), pages(proxy), run(engine, pages) {
        pages.Rendering().Settings().AllowWithoutSandbox = true;
        pages.Rendering().Settings().Limit = 10s;
        QObject::connect(&run, &AnalysisRun::runFinished, &loop, &QEventLoop::quit);
    }
    void Wait() {
        // A 60 s timer bounds the wait. The loop runs only while the run is still going, since a
        // runFinished that was already sent would never quit it.
        QTimer::singleShot(60s, &loop, &QEventLoop::quit);
        if (run.Running()) loop.exec();
    }

    TdataM dataM;
    AnalysisEngine engine;
    ProxySettings proxy;
    PageSources pages;
    AnalysisRun run;
    QEventLoop loop;
    AnalysisSettings settings;
};

// The same address is listed twice, the first copy read raw and the second rendered, with two
// pages in flight.
TEST_F(RenderedRunTest, SameAddressRawAndRenderedSideBySide) {
    RunFixture f;
    RunStore store;
    store.RunUrls = {server.Address("/timer.html"), server.Address("/timer.html")};
    store.RenderUrls = {false, true};
    f.settings.Keyword = "referencement";
    // With accents removed, the keyword "referencement" matches the accented text the page writes.
    f.settings.RemoveAccents = true;
    f.run.Start(store, f.settings, 2);
    f.Wait();
    ASSERT_EQ(f.run.State(), RunState::Finished);
    const PageResult& raw = store.Pages[0];
    const PageResult& rendered = store.Pages[1];
    EXPECT_FALSE(raw.Rendered);
    EXPECT_TRUE(RenderNoteText(raw).empty());
    EXPECT_EQ(raw.Figures.Rows[7].Words, 0);
    EXPECT_TRUE(rendered.Rendered);
    EXPECT_TRUE(rendered.Settled);
    EXPECT_EQ(rendered.Failure, FetchFailure::None);
    EXPECT_EQ(rendered.Figures.Rows[7].Words, 4);
    // rfind from position 0 returns 0 only when the note starts with that prefix.
    EXPECT_EQ(RenderNoteText(rendered).rfind("Rendu JavaScript : ", 0), 0u) << RenderNoteText(rendered);
    // Once the run has finished, the renderer holds no browser.
    EXPECT_TRUE(f.pages.Rendering().Browsers().empty());
}

TEST_F(RenderedRunTest, StopDuringRenderingsLeavesNoBrowser) {
    RunFixture f;
    RunStore store;
    store.RunUrls = {server.Address("/restless.html"), server.Address("/restless.html"),
                     server.Address("/static.html")};
    store.RenderUrls = {true, true, true};
    f.run.Start(store, f.settings, 2);
    // At most the run's number of pages in flight are rendered at once.
    std::vector<pid_t> browsers = f.pages.Rendering().Browsers();
    ASSERT_EQ(browsers.size(), 2u);
    QEventLoop settle;
    // A nested 1.5 s event loop lets both renderings get under way before the stop.
    QTimer::singleShot(1500ms, &settle, &QEventLoop::quit);
    settle.exec();
    for (const pid_t group : browsers) EXPECT_FALSE(LiveInGroup(group).empty());
    f.run.Stop();
    // Stop ends the browser groups before it returns, as checked right after. The stopped pages
    // are marked Stopped, and the page that never started is marked Skipped.
    for (const pid_t group : browsers) EXPECT_TRUE(LiveInGroup(group).empty()) << group;
    f.Wait();
    ASSERT_EQ(f.run.State(), RunState::Finished);
    EXPECT_TRUE(f.run.WasStopped());
    EXPECT_EQ(store.Pages[0].Failure, FetchFailure::Stopped);
    EXPECT_EQ(store.Pages[1].Failure, FetchFailure::Stopped);
    EXPECT_TRUE(store.Pages[2].Skipped);
    EXPECT_TRUE(f.pages.Rendering().Browsers().empty());
}

TEST_F(RenderedRunTest, EndOfTheProgramEndsTheBrowsers) {
    // The browser groups are copied out of the scope before the fixture is destroyed, so they can
    // be checked afterwards.
    std::vector<pid_t> browsers;
    {
        RunFixture f;
        RunStore store;
        store.RunUrls = {server.Address("/restless.html")};
        store.RenderUrls = {true};
        f.run.Start(store, f.settings, 1);
        browsers = f.pages.Rendering().Browsers();
        ASSERT_EQ(browsers.size(), 1u);
        // The run and its sources go as a program's objects go at its end, the run under way.
    }
    // Destroying the run and its sources during a rendering must end every browser group they
    // started.
    for (const pid_t group : browsers) EXPECT_TRUE(LiveInGroup(group).empty()) << group;
}

}  // namespace
