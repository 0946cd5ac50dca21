// quenby-analyse: the analysis of the main window, without a window, for scripts and batch work.

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/analyseroptions.h"
#include "engine/datamodule.h"
#include "engine/procedureanalyse.h"
#include "fetch/filepage.h"
#include "fetch/pagesources.h"
#include "platform/systemproxy.h"
#include "text/windows1252.h"
#include "workspace/analysisrun.h"
#include "workspace/historystore.h"
#include "workspace/runreport.h"

namespace {

constexpr int kBadInput = 2;

int Fail(const std::string& message) {
    std::fprintf(stderr, "quenby-analyse: %s\n", message.c_str());
    return kBadInput;
}

// The changes between two runs of the history, printed; 2 when either run is not there.
int PrintChanges(const AnalyserOptions& options) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(options.history, error)) return Fail("cannot read the history " + options.history);
    HistoryStore history(options.history);
    if (!history.Notice().empty()) std::fprintf(stderr, "quenby-analyse: %s\n", history.Notice().c_str());
    const auto [fromNumber, toNumber] = *options.diff;
    const std::optional<HistoryRun> from = history.Load(fromNumber);
    const std::optional<HistoryRun> to = history.Load(toNumber);
    if (!from || !to) return Fail("no run " + std::to_string(!from ? fromNumber : toNumber) + " in the history");
    const std::vector<HistoryChange> changes = RunChanges(*from, *to);
    const std::string report = options.json ? ChangesJson(*from, *to, changes) : ChangesText(*from, *to, changes);
    std::fwrite(report.data(), 1, report.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Keeps the run in the history; its number, or nothing with the reason on standard error.
std::optional<int64_t> KeepRun(const AnalyserOptions& options, const RunStore& store,
                               const AnalysisSettings& settings) {
    HistoryStore history(options.history);
    if (!history.Notice().empty()) std::fprintf(stderr, "quenby-analyse: %s\n", history.Notice().c_str());
    try {
        return history.Save(HistoryRunOf(store, settings.Keyword, settings.RemoveAccents, settings.SplitTypographic));
    } catch (const HistoryError& failure) {
        std::fprintf(stderr, "quenby-analyse: %s\n", failure.what());
        return std::nullopt;
    }
}

// The end asked by a signal (Ctrl-C, a kill): told through a pipe to the event loop, so that the
// run stops its fetches and renderings (whose browsers are killed by their ids) before the end.
int signalPipe[2] = {-1, -1};

void Signalled(int number) {
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Each page's main content, one block a line in UTF-8, the pages apart by an empty line (no
// block is empty). A page file that cannot be read stops it all before anything is printed; a
// page that cannot be had (a web page's failure) is said so on standard error and gives no line.
// The pages are read up to the byte cap: a page whose scripts fill the character cap keeps its text.
int PrintMainText(const AnalyserOptions& options) {
    const Registry registry;
    const ProxySettings proxy = DetectProxy(registry);
    PageSources pages(proxy);
    pages.SetCharCap(NoPageSizeCap);
    for (const std::string& given : options.pages) {
        const std::string address = Utf8ToWindows1252Lossy(given);
        const std::string path = IsFileAddress(given) ? LocalPagePath(given) : given;
        if (!PageSources::IsWebAddress(address) && !pages.Files().Load(address, path))
            return Fail("cannot read the page file " + given);
    }
    // One page after the other, each fetched from the program's event loop.
    bool allRead = true;
    std::string out;
    size_t next = 0;
    std::unique_ptr<PageFetch> fetch;
    std::function<void()> fetchNext = [&] {
        if (next == options.pages.size()) {
            QCoreApplication::quit();
            return;
        }
        const std::string& given = options.pages[next];
        if (next > 0) out += "\n";
        ++next;
        fetch = pages.Start(Utf8ToWindows1252Lossy(given), [&, given](FetchedPage page) {
            if (!page.Readable()) {
                const std::string why = page.Detail.empty() ? "status " + std::to_string(page.Status)
                                                            : Windows1252ToUtf8(page.Detail);
                std::fprintf(stderr, "quenby-analyse: cannot read %s (%s)\n", given.c_str(), why.c_str());
                allRead = false;
            } else {
                for (const PageTextBlock& block : AnalysedText(page, true)) {
                    if (block.Counted) out += block.Text + "\n";
                }
            }
            // The fetch that called is released on the next turn, out of its own call.
            QTimer::singleShot(0, QCoreApplication::instance(), [&] { fetchNext(); });
        });
    };
    QTimer::singleShot(0, QCoreApplication::instance(), [&] { fetchNext(); });
    QCoreApplication::exec();
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 && allRead ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    QCoreApplication application(argc, argv);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::printf("%s\n", AnalyserUsage);
        return 0;
    }
    std::string error;
    const auto options = ParseAnalyserOptions(args, error);
    if (!options) return Fail(error + " (see --help)");
    if (options->diff) return PrintChanges(*options);
    if (options->mainText) return PrintMainText(*options);

    const TdataM dataM;
    AnalysisEngine engine(dataM);
    AnalysisSettings settings;
    settings.RemoveAccents = !options->keepAccents;
    settings.SplitTypographic = options->splitTypographic;
    settings.MainContentOnly = options->mainContent;
    settings.WordForms = options->wordForms;
    settings.Keyword = RunKeyword(settings.RemoveAccents, options->keyword);

    const Registry registry;
    const ProxySettings proxy = DetectProxy(registry);
    PageSources pages(proxy);
    if (options->renderWithoutSandbox) std::fprintf(stderr, "quenby-analyse: %s\n", WithoutSandboxWarning);
    pages.Rendering().Settings().AllowWithoutSandbox = options->renderWithoutSandbox;
    pages.Rendering().Settings().Limit = std::chrono::seconds(options->renderLimit);
    // A browser named by the environment, for the tests.
    if (const char* browser = std::getenv("QUENBY_BROWSER"); browser != nullptr && *browser != '\0')
        pages.Rendering().SetBrowser(browser);
    RunStore store;
    store.TermLimit = options->terms;
    store.WithChecks = options->checks;
    store.WithPageInfo = options->pageInfo;
    for (const std::string& page : options->pages) {
        const std::string address = Utf8ToWindows1252Lossy(page);
        const std::string path = IsFileAddress(page) ? LocalPagePath(page) : page;
        if (!PageSources::IsWebAddress(address) && !pages.Files().Load(address, path)) {
            return Fail("cannot read the page file " + page);
        }
        store.RunUrls.push_back(address);
        store.RenderUrls.push_back(options->render);
    }

    AnalysisRun run(engine, pages);
    QObject::connect(&run, &AnalysisRun::runFinished, &application, &QCoreApplication::quit, Qt::QueuedConnection);
    int endSignal = 0;
    std::unique_ptr<QSocketNotifier> signalNotifier;
    if (::pipe(signalPipe) == 0) {
        signalNotifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, &application, [&] {
            char byte = 0;
            if (::read(signalPipe[0], &byte, 1) == 1 && endSignal == 0) endSignal = byte;
            run.Stop();
            if (!run.Running()) application.quit();
        });
        struct sigaction action {};
        action.sa_handler = Signalled;
        sigemptyset(&action.sa_mask);
        for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
    }
    try {
        run.Start(store, settings, options->jobs);
        application.exec();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quenby-analyse: %s\n", error.what());
        return 1;
    }
    // Ended by a signal: the run is stopped and its browsers gone; no report.
    if (endSignal != 0) return 128 + endSignal;

    const std::string& keyword = settings.Keyword;
    std::string report = options->json  ? JsonReport(store, keyword, settings.RemoveAccents)
                         : options->csv ? CsvReport(store)
                                        : TextReport(store, keyword);
    bool kept = true;
    if (!options->history.empty()) {
        const std::optional<int64_t> run = KeepRun(*options, store, settings);
        kept = run.has_value();
        // The run's number opens the report (the CSV stays the table programs read).
        if (run && options->json) report = "{\"run\": " + std::to_string(*run) + ", " + report.substr(1);
        if (run && !options->json && !options->csv)
            report = "Analyse " + std::to_string(*run) + " de l'historique\n\n" + report;
        if (run && options->csv) std::fprintf(stderr, "quenby-analyse: run %lld kept\n", static_cast<long long>(*run));
    }
    std::fwrite(report.data(), 1, report.size(), stdout);
    return std::fflush(stdout) == 0 && kept ? 0 : 1;
}
