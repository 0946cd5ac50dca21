// quenby-analyse: the analysis of the main window, without a window, for scripts and batch work.

#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/analyseroptions.h"
#include "engine/datamodule.h"
#include "engine/procedureanalyse.h"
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

    const TdataM dataM;
    AnalysisEngine engine(dataM);
    AnalysisSettings settings;
    settings.RemoveAccents = !options->keepAccents;
    settings.SplitTypographic = options->splitTypographic;
    settings.WordForms = options->wordForms;
    settings.Keyword = RunKeyword(settings.RemoveAccents, options->keyword);

    const Registry registry;
    const ProxySettings proxy = DetectProxy(registry);
    PageSources pages(proxy);
    RunStore store;
    store.TermLimit = options->terms;
    store.WithChecks = options->checks;
    store.WithPageInfo = options->pageInfo;
    for (const std::string& page : options->pages) {
        const std::string address = Utf8ToWindows1252Lossy(page);
        if (!PageSources::IsWebAddress(address) && !pages.Files().Load(address, page)) {
            return Fail("cannot read the page file " + page);
        }
        store.RunUrls.push_back(address);
    }

    AnalysisRun run(engine, pages);
    QObject::connect(&run, &AnalysisRun::runFinished, &application, &QCoreApplication::quit, Qt::QueuedConnection);
    run.Start(store, settings, options->jobs);
    application.exec();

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
