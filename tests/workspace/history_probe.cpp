// A process that uses a history file for the tests, so that they can kill it mid-write or run it
// as another user:
//   history_probe write FILE   keeps runs, one after the other, printing "saved N" after each
//   history_probe open FILE    opens the history, prints "notice: …", "memory" or "file", keeps
//                              one run and prints "saved N" or "error: …"

#include <cstdio>
#include <string>

#include "tests/support/historyruns.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string mode = argv[1];
    HistoryStore history(argv[2]);
    if (mode == "write") {
        for (int seed = 0;; ++seed) {
            const int64_t number = history.Save(SampleRun(seed, HistoryStore::CurrentTime()));
            std::printf("saved %lld\n", static_cast<long long>(number));
            std::fflush(stdout);
        }
    }
    if (mode != "open") return 2;
    std::printf("notice: %s\n%s\n", history.Notice().c_str(), history.InMemory() ? "memory" : "file");
    try {
        std::printf("saved %lld\n", static_cast<long long>(history.Save(SampleRun(1, HistoryStore::CurrentTime()))));
    } catch (const HistoryError& failure) {
        std::printf("error: %s\n", failure.what());
    }
    return 0;
}
