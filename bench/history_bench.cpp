// The history with 10 000 runs kept (each of two pages with their 200 frequent terms, as the main
// window keeps them): listing them newest first, and filtering them by address and by keyword,
// as the "Historique" screen does at each key typed. A frame is 16 ms.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/historyruns.h"

namespace {

constexpr int kRuns = 10000;

// The history, made once for all the benchmarks of the process: runs of 50 sites over a year.
HistoryStore& History() {
    static const std::string folder =
        (std::filesystem::temp_directory_path() / ("quenby-history-bench-" + std::to_string(::getpid()))).string();
    // Removed at the end of the process, after the history is closed.
    static const struct Removal {
        ~Removal() { std::filesystem::remove_all(folder); }
    } removal;
    static std::unique_ptr<HistoryStore> history = [] {
        std::filesystem::remove_all(folder);
        auto store = std::make_unique<HistoryStore>(folder + "/historique.sqlite");
        const int64_t now = HistoryStore::CurrentTime();
        for (int i = 0; i < kRuns; ++i) {
            const std::string site = "https://www.site-" + std::to_string(i % 50) + ".fr/";
            const std::string keyword = i % 3 == 0 ? "h\xF4tel" : i % 3 == 1 ? "camping" : "location plage";
            store->Save(SampleRun(i, now - (kRuns - i) * 3000, site + "page-" + std::to_string(i % 7) + ".html",
                                  "https://www.concurrent-" + std::to_string(i % 20) + ".fr/", keyword));
        }
        return store;
    }();
    return *history;
}

void ListAll(benchmark::State& state) {
    HistoryStore& history = History();
    for (auto _ : state) benchmark::DoNotOptimize(history.List());
    state.counters["runs"] = static_cast<double>(history.List().size());
}

void FilterByAddress(benchmark::State& state) {
    HistoryStore& history = History();
    for (auto _ : state) benchmark::DoNotOptimize(history.List({"site-7.fr", ""}));
    state.counters["runs"] = static_cast<double>(history.List({"site-7.fr", ""}).size());
}

void FilterByKeyword(benchmark::State& state) {
    HistoryStore& history = History();
    for (auto _ : state) benchmark::DoNotOptimize(history.List({"", "plage"}));
    state.counters["runs"] = static_cast<double>(history.List({"", "plage"}).size());
}

void FilterByBoth(benchmark::State& state) {
    HistoryStore& history = History();
    for (auto _ : state) benchmark::DoNotOptimize(history.List({"concurrent-1", "camp"}));
}

// Opening one run to show it again.
void LoadOne(benchmark::State& state) {
    HistoryStore& history = History();
    for (auto _ : state) benchmark::DoNotOptimize(history.Load(kRuns / 2));
}

}  // namespace

BENCHMARK(ListAll)->Unit(benchmark::kMillisecond);
BENCHMARK(FilterByAddress)->Unit(benchmark::kMillisecond);
BENCHMARK(FilterByKeyword)->Unit(benchmark::kMillisecond);
BENCHMARK(FilterByBoth)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadOne)->Unit(benchmark::kMillisecond);
