/*
 * Tests the history store that keeps each analysis run in an SQLite file: saving and reading whole
 * runs back, listing with filters, the keeping time, and what it does with a damaged, newer,
 * older, missing or read-only file or folder, including after a writer is killed mid-save. Helpers
 * open the file directly with SQLite to change or inspect it beneath the store, and start the
 * probe process, as another user when the tests run as root, so that permissions apply. Each
 * History test gets a fresh temporary folder holding the file. The last tests turn two runs into a
 * list of changes and check their text and JSON forms.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/historyruns.h"
#include "workspace/resultformat.h"

// The test's environment is passed on to the spawned probe.
extern char** environ;

namespace {

// Seconds in a day, used to age runs by whole days.
constexpr int64_t kDay = 86400;
// Passed to the store as its "now", so the age of every run is exact and does not depend on the
// clock.
constexpr int64_t kNow = 1800000000;  // a fixed "now" for the keeping time

// A history in a folder of its own.
class History : public ::testing::Test {
protected:
    // The folder exists only for one test, so every test starts with no history file.
    TemporaryFolder folder{"quenby-history"};
    std::string path = (folder.path / "historique.sqlite").string();
};

// Opens a file with SQLite itself and runs one statement; its first value.
std::string SqlValue(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string value = "(open failed)";
    // Opened read-write without the create flag: a missing file fails and yields "(open failed)"
    // instead of making an empty database.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            // A NULL value reads as an empty string.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            value = text != nullptr ? text : "";
        } else {
            value = sqlite3_errmsg(db);
        }
        // sqlite3_finalize and sqlite3_close accept a null pointer, so both run on every path,
        // also after a failed open, which may still leave a handle.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

// The files of the folder whose name holds a text, without the journals beside them.
std::vector<fs::path> FilesHolding(const fs::path& folder, const std::string& part) {
    // Matching is on the file name only, in the folder's own order.
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // SQLite keeps WAL and shared-memory files beside a database under these suffixes; they
        // are left out so only the set-aside databases are counted.
        const bool journal = name.ends_with("-wal") || name.ends_with("-shm");
        if (name.find(part) != std::string::npos && !journal) found.push_back(entry.path());
    }
    return found;
}

// Compares every kept field of two runs: the run's settings, then page by page the summary,
// display rows, fetch fields, terms, gap terms and checks, each list in order.
void ExpectSameRun(const HistoryRun& kept, const HistoryRun& read) {
    EXPECT_EQ(read.Time, kept.Time);
    EXPECT_EQ(read.Keyword, kept.Keyword);
    EXPECT_EQ(read.RemoveAccents, kept.RemoveAccents);
    EXPECT_EQ(read.SplitTypographic, kept.SplitTypographic);
    EXPECT_EQ(read.Store.RunUrls, kept.Store.RunUrls);
    EXPECT_EQ(read.Store.TermLimit, kept.Store.TermLimit);
    EXPECT_EQ(read.Store.WithChecks, kept.Store.WithChecks);
    // ASSERT stops the comparison before indexing when the page counts differ.
    ASSERT_EQ(read.Store.Pages.size(), kept.Store.Pages.size());
    for (size_t p = 0; p < kept.Store.Pages.size(); ++p) {
        const PageResult& a = kept.Store.Pages[p];
        const PageResult& b = read.Store.Pages[p];
        EXPECT_EQ(b.Figures.Summary.StatusCode, a.Figures.Summary.StatusCode);
        EXPECT_EQ(b.Figures.Summary.TextLength, a.Figures.Summary.TextLength);
        EXPECT_EQ(b.Figures.Summary.SignificantWords, a.Figures.Summary.SignificantWords);
        EXPECT_EQ(b.Figures.Summary.IgnoredWords, a.Figures.Summary.IgnoredWords);
        // Display rows run from 1 to DisplayRowCount inclusive; index 0 is not compared.
        for (int row = 1; row <= DisplayRowCount; ++row) {
            EXPECT_EQ(b.Figures.Rows[row].Blocks, a.Figures.Rows[row].Blocks);
            EXPECT_EQ(b.Figures.Rows[row].Words, a.Figures.Rows[row].Words);
            EXPECT_EQ(b.Figures.Rows[row].Occurrences, a.Figures.Rows[row].Occurrences);
            EXPECT_EQ(b.Figures.Rows[row].Density, a.Figures.Rows[row].Density);
        }
        EXPECT_EQ(b.Error, a.Error);
        EXPECT_EQ(b.Analysed, a.Analysed);
        EXPECT_EQ(b.Truncated, a.Truncated);
        EXPECT_EQ(b.Skipped, a.Skipped);
        EXPECT_EQ(b.Failure, a.Failure);
        EXPECT_EQ(b.Reason, a.Reason);
        EXPECT_EQ(b.FullSize, a.FullSize);
        ASSERT_EQ(b.Terms.size(), a.Terms.size());
        for (size_t t = 0; t < a.Terms.size(); ++t) {
            EXPECT_EQ(b.Terms[t].Text, a.Terms[t].Text);
            EXPECT_EQ(b.Terms[t].Count, a.Terms[t].Count);
            EXPECT_EQ(b.Terms[t].DensityTenths, a.Terms[t].DensityTenths);
            EXPECT_EQ(b.Terms[t].Rows, a.Terms[t].Rows);
        }
        ASSERT_EQ(b.Gap.size(), a.Gap.size());
        for (size_t t = 0; t < a.Gap.size(); ++t) {
            EXPECT_EQ(b.Gap[t].Text, a.Gap[t].Text);
            EXPECT_EQ(b.Gap[t].Count, a.Gap[t].Count);
            EXPECT_EQ(b.Gap[t].DensityTenths, a.Gap[t].DensityTenths);
        }
        ASSERT_EQ(b.Checks.size(), a.Checks.size());
        for (size_t c = 0; c < a.Checks.size(); ++c) {
            EXPECT_EQ(b.Checks[c].Id, a.Checks[c].Id);
            EXPECT_EQ(b.Checks[c].Severity, a.Checks[c].Severity);
            EXPECT_EQ(b.Checks[c].Count, a.Checks[c].Count);
            EXPECT_EQ(b.Checks[c].BehindTypography, a.Checks[c].BehindTypography);
        }
    }
}

// Runs the probe, as the user nobody when the tests run as root (whom no permission stops);
// what it printed.
std::string RunProbe(const std::vector<std::string>& args) {
    std::vector<std::string> command;
    // Root ignores file permissions, so setpriv runs the probe under another user and group with
    // no extra groups, and the read-only files below apply to it.
    if (geteuid() == 0) command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    command.push_back(QUENBY_HISTORY_PROBE);
    command.insert(command.end(), args.begin(), args.end());
    std::string line;
    // Each word is put between single quotes for the shell that popen starts.
    for (const std::string& part : command) line += "'" + part + "' ";
    // Error output is merged into the text read back, so messages from setpriv or the probe reach
    // the checks.
    FILE* pipe = popen((line + "2>&1").c_str(), "r");
    if (pipe == nullptr) return {};
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    // The probe's exit status is not checked; only its output is.
    pclose(pipe);
    return out;
}

}  // namespace

TEST_F(History, KeepsEachRunWholeAndReadsItBack) {
    // The second argument fixes the store's "now".
    HistoryStore history(path, kNow);
    EXPECT_TRUE(history.Notice().empty()) << history.Notice();
    EXPECT_FALSE(history.InMemory());
    HistoryRun first = SampleRun(3, kNow - 100);
    // The first run is given a failure, a size beyond 32 bits, a reason, gap densities and an
    // extra check, each of which must survive the round trip.
    first.Store.Pages[1].Error = "Connexion refus\xE9" "e";
    first.Store.Pages[1].Analysed = false;
    first.Store.Pages[1].Failure = FetchFailure::Refused;
    first.Store.Pages[0].Truncated = true;
    first.Store.Pages[0].FullSize = 3'000'000'000;  // beyond 32 bits
    first.Store.Pages[0].Reason = "Non trouv\xE9";
    first.Store.Pages[0].Failure = FetchFailure::HttpStatus;
    first.Store.Pages[0].Gap[1].DensityTenths = {25, 1000};
    first.Store.Pages[0].Checks.push_back({CheckId::KeywordMissingTitle, CheckSeverity::Warning, 0, true});
    first.RemoveAccents = false;
    first.SplitTypographic = true;
    const HistoryRun second = SampleRun(4, kNow - 50, "file:///site/index.html", "", "plage");
    const int64_t a = history.Save(first);
    const int64_t b = history.Save(second);
    // Numbers start at 1 and grow by one with each save.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    ExpectSameRun(first, *history.Load(a));
    ExpectSameRun(second, *history.Load(b));
    // A number never saved gives an empty optional.
    EXPECT_FALSE(history.Load(3).has_value());
    // The file records the schema version in user_version.
    EXPECT_EQ(SqlValue(path, "PRAGMA user_version"), std::to_string(HistoryStore::SchemaVersion));

    // Still there once the history is opened again.
    HistoryStore again(path, kNow);
    // A second store over the same file reads the same run, so the data is in the file and not
    // only in memory.
    ExpectSameRun(first, *again.Load(a));
}

TEST_F(History, ListsNewestFirstAndFiltersByAddressAndKeyword) {
    HistoryStore history(path, kNow);
    history.Save(SampleRun(1, kNow - 300, "https://www.hotel-plage.fr/", "https://a.fr/", "h\xF4tel"));
    history.Save(SampleRun(2, kNow - 100, "https://camping.fr/", "https://b.fr/", "camping 100%"));
    history.Save(SampleRun(3, kNow - 200, "https://www.HOTEL-plage.fr/tarifs", "", "plage"));
    // Collects the numbers of the listed entries in list order.
    const auto numbers = [&](const HistoryFilter& filter) {
        std::vector<int64_t> out;
        for (const HistoryEntry& entry : history.List(filter)) out.push_back(entry.Number);
        return out;
    };
    struct FilterCase {
        HistoryFilter filter;
        std::vector<int64_t> numbers;
    };
    // Run times are 300, 100 and 200 seconds before now, which gives the order 2, 3, 1. "100%"
    // matches only itself and "1_0" matches nothing, so % and _ are not treated as patterns;
    // "b.fr" matches run 2 through its second address.
    const FilterCase cases[] = {
        {{}, {2, 3, 1}},                          // newest first, by date
        {{"hotel-plage", ""}, {3, 1}},            // case does not matter
        {{"", "h\xC3\xB4tel"}, {1}},              // UTF-8 keyword
        {{"plage", "plage"}, {3}},                // both
        {{"", "100%"}, {2}},                      // wildcards taken as they are
        {{"", "1_0"}, {}},
        {{"b.fr", ""}, {2}},                      // any address of the run
        {{"nulle-part", ""}, {}},
    };
    for (const FilterCase& c : cases) {
        EXPECT_EQ(numbers(c.filter), c.numbers) << c.filter.Address << " / " << c.filter.Keyword;
    }
    const std::vector<HistoryEntry> all = history.List();
    // Each entry lists all its run's addresses in order, the empty second one included and the
    // case kept.
    EXPECT_EQ(all[1].Addresses, (std::vector<std::string>{"https://www.HOTEL-plage.fr/tarifs", ""}));
    EXPECT_EQ(all[2].Keyword, "h\xC3\xB4tel");
    // The second argument limits how many entries are returned.
    EXPECT_EQ(history.List({}, 1).size(), 1u);
}

TEST_F(History, KeepsRunsForTheChosenTimeAndClearsOnDemand) {
    {
        HistoryStore history(path, kNow);
        // The keeping time defaults to 365 days.
        EXPECT_EQ(history.KeepDays(), 365);
        // Runs 400, 40 and 1 day old.
        history.Save(SampleRun(1, kNow - 400 * kDay));
        history.Save(SampleRun(2, kNow - 40 * kDay));
        history.Save(SampleRun(3, kNow - kDay));
    }
    // Opening removes what is past a year.
    HistoryStore history(path, kNow);
    // The run 400 days old was removed when the store opened.
    EXPECT_EQ(history.List().size(), 2u);
    // Shortening the time to 30 days removes the 40-day-old run at once, leaving run 3.
    history.SetKeepDays(30, kNow);
    EXPECT_EQ(history.KeepDays(), 30);
    ASSERT_EQ(history.List().size(), 1u);
    EXPECT_EQ(history.List()[0].Number, 3);
    history.Clear();
    EXPECT_TRUE(history.List().empty());
    // Numbers are never given twice, so that a number read earlier never names another run.
    EXPECT_EQ(history.Save(SampleRun(4, kNow)), 4);
    // The keeping time is read back from the file by a new store.
    EXPECT_EQ(HistoryStore(path, kNow).KeepDays(), 30);
}

TEST_F(History, ADamagedFileIsSetAsideAndANewOneStarted) {
    {
        HistoryStore history(path, kNow);
        history.Save(SampleRun(1, kNow));
    }
    // Damage: the header overwritten, then a file that is no database at all.
    for (const std::string& damage : {std::string("garbage"), std::string(4096, '\x5A')}) {
        // The first damage overwrites only the first seven bytes; the second replaces up to 4096
        // bytes. The second round damages the file started in the first, so each round sets aside
        // a different file.
        std::string bytes = ReadBytes(path);
        bytes.replace(0, std::min(bytes.size(), damage.size()), damage);
        Write(path, bytes);
        // Counted before opening, since the first round already left one file aside.
        const std::vector<fs::path> asideBefore = FilesHolding(folder.path, ".mis-de-cote-");
        HistoryStore history(path, kNow);
        EXPECT_NE(history.Notice().find("endommag"), std::string::npos) << history.Notice();
        EXPECT_NE(history.Notice().find("mis de côté"), std::string::npos) << history.Notice();
        EXPECT_FALSE(history.InMemory());
        EXPECT_TRUE(history.List().empty());
        // The new file starts numbering again at 1.
        EXPECT_EQ(history.Save(SampleRun(2, kNow)), 1);
        const std::vector<fs::path> aside = FilesHolding(folder.path, ".mis-de-cote-");
        ASSERT_EQ(aside.size(), asideBefore.size() + 1);
        // The notice names the file just set aside (the folder lists its files in no set order).
        for (const fs::path& file : aside) {
            // The new set-aside file is the one absent from the earlier listing.
            const bool isNew = std::find(asideBefore.begin(), asideBefore.end(), file) == asideBefore.end();
            if (isNew) {
                EXPECT_NE(history.Notice().find(file.filename().string()), std::string::npos);
            }
        }
    }
    // Both damaged files kept, under names of their own.
    EXPECT_EQ(FilesHolding(folder.path, ".mis-de-cote-").size() >= 2, true);
}

TEST_F(History, AFileOfANewerVersionIsSetAsideUntouched) {
    {
        HistoryStore history(path, kNow);
        history.Save(SampleRun(1, kNow));
    }
    // user_version 99 is above any version the store knows; SqlValue's result is ignored, since a
    // setting gives no row.
    SqlValue(path, "PRAGMA user_version = 99");
    ASSERT_EQ(SqlValue(path, "PRAGMA user_version"), "99");
    const std::string before = ReadBytes(path);
    HistoryStore history(path, kNow);
    EXPECT_NE(history.Notice().find("version plus récente"), std::string::npos) << history.Notice();
    EXPECT_TRUE(history.List().empty());
    const std::vector<fs::path> aside = FilesHolding(folder.path, ".mis-de-cote-");
    ASSERT_EQ(aside.size(), 1u);
    // The set-aside file still holds its one run, so it was moved as it was.
    EXPECT_EQ(SqlValue(aside[0].string(), "SELECT count(*) FROM runs"), "1");
}

TEST_F(History, AFileOfTheFirstVersionIsBroughtUpToDate) {
    // An empty file, as a first start leaves it, and a file of version 0 (no tables yet).
    Write(path, "");
    HistoryStore history(path, kNow);
    EXPECT_TRUE(history.Notice().empty()) << history.Notice();
    EXPECT_EQ(history.Save(SampleRun(1, kNow)), 1);
    // Opening brought it to the current schema, with no notice.
    EXPECT_EQ(SqlValue(path, "PRAGMA user_version"), std::to_string(HistoryStore::SchemaVersion));
}

TEST_F(History, AFileOfVersionOneKeepsItsRunsAndGetsTheNewFieldsAtTheirDefaults) {
    // A file as version 1 wrote it: the same tables without the columns added since.
    HistoryRun kept = SampleRun(1, kNow);
    // Every field added since version 1 is given a value, so that the defaults read back below
    // differ from it.
    kept.Store.Pages[0].Failure = FetchFailure::TimedOut;
    kept.Store.Pages[0].Reason = "OK";
    kept.Store.Pages[0].FullSize = 700000;
    kept.Store.Pages[0].Gap[0].DensityTenths = {0, 15};
    kept.Store.Pages[0].Checks[0].BehindTypography = true;
    {
        HistoryStore history(path, kNow);
        history.Save(kept);
    }
    // Dropping the columns added since version 1 and setting user_version to 1 gives a file in the
    // shape version 1 wrote.
    for (const char* sql : {"ALTER TABLE pages DROP COLUMN failure", "ALTER TABLE pages DROP COLUMN reason",
                            "ALTER TABLE pages DROP COLUMN full_size", "ALTER TABLE gap DROP COLUMN density1",
                            "ALTER TABLE gap DROP COLUMN density2",
                            "ALTER TABLE checks DROP COLUMN behind_typography", "PRAGMA user_version = 1"}) {
        SqlValue(path, sql);
    }
    ASSERT_EQ(SqlValue(path, "PRAGMA user_version"), "1");
    ASSERT_NE(SqlValue(path, "SELECT failure FROM pages"), "");  // the column is gone

    // Opening upgrades the file to the current version without a notice, keeping its run.
    HistoryStore history(path, kNow);
    EXPECT_TRUE(history.Notice().empty()) << history.Notice();
    EXPECT_EQ(SqlValue(path, "PRAGMA user_version"), std::to_string(HistoryStore::SchemaVersion));
    ASSERT_EQ(history.List().size(), 1u);
    const std::optional<HistoryRun> read = history.Load(1);
    ASSERT_TRUE(read.has_value());
    // The expected values after the upgrade: no failure, an empty reason, FullSize -1, gap
    // densities 0 and 0, and no check behind typography.
    for (PageResult& page : kept.Store.Pages) {
        page.Failure = FetchFailure::None;
        page.Reason.clear();
        page.FullSize = -1;
        for (GapTerm& term : page.Gap) term.DensityTenths = {0, 0};
        for (PageCheck& check : page.Checks) check.BehindTypography = false;
    }
    ExpectSameRun(kept, *read);
    // New runs keep the new fields.
    HistoryRun next = SampleRun(2, kNow);
    next.Store.Pages[0].FullSize = 12345;
    // Save returns the new number, which Load reads straight back.
    ExpectSameRun(next, *history.Load(history.Save(next)));
}

TEST_F(History, AMissingFolderIsMade) {
    // Neither "a" nor "b" exists; the store must create both.
    const std::string deep = (folder.path / "a" / "b" / "historique.sqlite").string();
    HistoryStore history(deep, kNow);
    EXPECT_TRUE(history.Notice().empty()) << history.Notice();
    EXPECT_EQ(history.Save(SampleRun(1, kNow)), 1);
    EXPECT_TRUE(fs::exists(deep));
}

TEST_F(History, AReadOnlyFolderKeepsTheRunsInMemoryAndTheFileAsItWas) {
    {
        HistoryStore history(path, kNow);
        history.Save(SampleRun(1, kNow));
    }
    // The journal folded back into the file, so that the folder holds the file alone.
    SqlValue(path, "PRAGMA wal_checkpoint(TRUNCATE)");
    fs::remove(path + "-wal");
    fs::remove(path + "-shm");
    const std::string before = ReadBytes(path);
    // A read-only file in a folder without write permission: nothing can be created, renamed or
    // written there.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(folder.path, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string out = RunProbe({"open", path});
    // A folder that cannot be made at all.
    const std::string below = RunProbe({"open", (folder.path / "dessous" / "historique.sqlite").string()});
    // Write permission comes back before the checks, so the temporary folder can be removed at the
    // end of the test.
    fs::permissions(folder.path, fs::perms::owner_all);
    EXPECT_NE(below.find("memory\n"), std::string::npos) << below;
    EXPECT_NE(below.find("ne peut pas être enregistré dans"), std::string::npos) << below;
    EXPECT_NE(below.find("saved 1"), std::string::npos) << below;
    EXPECT_NE(out.find("memory\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ni mis de côté"), std::string::npos) << out;
    EXPECT_NE(out.find("saved 1"), std::string::npos) << out;
    // The run went to memory only: the file's bytes are unchanged and nothing was set aside.
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(FilesHolding(folder.path, ".mis-de-cote-").empty());
}

TEST_F(History, AReadOnlyFileInAWritableFolderIsSetAside) {
    {
        HistoryStore history(path, kNow);
        history.Save(SampleRun(1, kNow));
    }
    SqlValue(path, "PRAGMA wal_checkpoint(TRUNCATE)");
    fs::remove(path + "-wal");
    fs::remove(path + "-shm");
    // Only the file is read-only; the folder is writable, so the file can be moved aside and a new
    // one written ("file" in the output).
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(folder.path, fs::perms::all);
    const std::string out = RunProbe({"open", path});
    EXPECT_NE(out.find("file\n"), std::string::npos) << out;
    EXPECT_NE(out.find("mis de côté"), std::string::npos) << out;
    EXPECT_NE(out.find("saved 1"), std::string::npos) << out;
    const std::vector<fs::path> aside = FilesHolding(folder.path, ".mis-de-cote-");
    ASSERT_FALSE(aside.empty());
    // The set-aside file still holds the run saved before.
    EXPECT_EQ(SqlValue(aside[0].string(), "SELECT count(*) FROM runs"), "1");
}

// A writer killed (SIGKILL, by its pid) at many moments of its writing: every run the history
// lists afterwards is whole, and the file is sound.
TEST_F(History, AWriterKilledAtAnyMomentLeavesOnlyWholeRuns) {
    // All rounds write to the same file, so the runs of every round add up.
    constexpr int kKills = 6;
    for (int round = 0; round < kKills; ++round) {
        int out[2];
        // The probe's stdout is the pipe's write end; the child closes the read end.
        ASSERT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string probe = QUENBY_HISTORY_PROBE;
        std::vector<char*> argv = {const_cast<char*>(probe.c_str()), const_cast<char*>("write"),
                                   const_cast<char*>(path.c_str()), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes its write end so that fgets sees end of file once the probe dies.
        close(out[1]);
        // Lets it keep a few runs, then kills it in the middle of the next one, at a moment that
        // moves with each round.
        FILE* lines = fdopen(out[0], "r");
        char line[64];
        // Waits for two "saved" lines, so each round adds at least two whole runs before the kill;
        // that gives the 2 * kKills lower bound checked below.
        for (int saved = 0; saved < 2 && std::fgets(line, sizeof line, lines) != nullptr; ++saved) {
        }
        // The delay is 0, 700, 1400 up to 3500 microseconds, moving the kill to a different point
        // of the next save.
        std::this_thread::sleep_for(std::chrono::microseconds(700 * round));
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The probe must have died from the signal rather than exited on its own.
        EXPECT_TRUE(WIFSIGNALED(status));
        std::fclose(lines);
    }
    // Opened without a fixed "now".
    HistoryStore history(path);
    EXPECT_TRUE(history.Notice().empty()) << history.Notice();
    const std::vector<HistoryEntry> runs = history.List();
    EXPECT_GE(runs.size(), static_cast<size_t>(2 * kKills));
    for (const HistoryEntry& entry : runs) {
        const std::optional<HistoryRun> run = history.Load(entry.Number);
        ASSERT_TRUE(run.has_value());
        ASSERT_EQ(run->Store.Pages.size(), 2u) << entry.Number;
        for (const PageResult& page : run->Store.Pages) {
            // Every listed run must be whole: two pages, each with 200 terms, checks and status
            // 200; a save cut short would show fewer.
            EXPECT_EQ(page.Terms.size(), 200u) << entry.Number;
            EXPECT_FALSE(page.Checks.empty()) << entry.Number;
            EXPECT_EQ(page.Figures.Summary.StatusCode, 200);
        }
    }
    // The file passes SQLite's integrity check and no page belongs to a run that is not listed.
    EXPECT_EQ(SqlValue(path, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(SqlValue(path, "SELECT count(*) FROM pages WHERE run NOT IN (SELECT number FROM runs)"), "0");
}

TEST(HistoryChanges, MeasureByMeasureRowByRow) {
    HistoryRun from = SampleRun(0, kNow - 10, "https://a.fr/", "https://b.fr/", "plage", 3);
    from.Number = 4;
    HistoryRun to = from;
    to.Number = 7;
    // The pages in the other order: matched by their address.
    std::swap(to.Store.RunUrls[0], to.Store.RunUrls[1]);
    std::swap(to.Store.Pages[0], to.Store.Pages[1]);
    PageResult& a = to.Store.Pages[1];  // https://a.fr/
    // Row 7 is BODY and row 3 is H2, as the expected lines below show: 70 becomes 75 and -1
    // becomes 12.
    a.Figures.Rows[7].Words += 5;
    a.Figures.Rows[3].Density = 12;  // was -1: the keyword appeared in H2
    a.Figures.Summary.StatusCode = 404;
    a.Terms[0].Count += 1;
    a.Terms.erase(a.Terms.begin() + 1);
    a.Terms.push_back({"piscine", 2, 5, {}});
    // The h1-missing check is gone and a title-missing check is new.
    a.Checks = {{CheckId::TitleMissing, CheckSeverity::Error, 0}};  // h1-missing fixed, title-missing new

    const std::vector<HistoryChange> changes = RunChanges(from, to);
    std::vector<std::string> seen;
    for (const HistoryChange& c : changes) {
        // An absent side is shown as "-".
        const auto value = [](const std::optional<int64_t>& v) { return v ? std::to_string(*v) : std::string("-"); };
        seen.push_back(std::to_string(c.Page) + " " + c.Measure + " " + c.Row + " " + value(c.From) + " " +
                       value(c.To));
    }
    const std::string firstTerm = from.Store.Pages[0].Terms[0].Text;
    const std::string goneTerm = from.Store.Pages[0].Terms[1].Text;
    // Changes come in this order: status, densities, word counts, terms (changed, new, gone), then
    // checks (new, gone), each naming the later run's page number.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "2 status_code  200 404",
                        "2 density H2 -1 12",
                        "2 words BODY 70 75",
                        "2 term " + firstTerm + " 3 4",
                        "2 term piscine - 2",
                        "2 term " + goneTerm + " 2 -",
                        "2 check title-missing - 0",
                        "2 check h1-missing 0 -",
                    }));
    EXPECT_EQ(changes[0].Address, "https://a.fr/");
    // false gives the earlier value and true the later one: a density of -1 shows as "- %", 12 as
    // "12%", and a check gone from the later run as "corrigé".
    EXPECT_EQ(HistoryValueText(changes[1], false), "- %");
    EXPECT_EQ(HistoryValueText(changes[1], true), "12%");
    EXPECT_EQ(HistoryValueText(changes[7], true), "corrigé");

    // Only the chosen changes are written; the status has a null row, and a gone check has an
    // object for "from" and null for "to".
    const std::string json = ChangesJson(from, to, {changes[0], changes[7]});
    EXPECT_EQ(json,
              "{\"from\": 4, \"to\": 7, \"common_address\": true, \"changes\": ["
              "{\"page\": 2, \"address\": \"https://a.fr/\", \"measure\": \"status_code\", \"row\": null, "
              "\"from\": 200, \"to\": 404}, "
              "{\"page\": 2, \"address\": \"https://a.fr/\", \"measure\": \"check\", \"row\": \"h1-missing\", "
              "\"from\": {\"severity\": \"warning\", \"count\": 0}, \"to\": null}]}\n");
    const std::string text = ChangesText(from, to, changes);
    // The text groups changes under their page and address, with a caption for each measure.
    EXPECT_NE(text.find("Page 2 : https://a.fr/\n  Code retour : 200 → 404\n  Densité H2 : - % → 12%\n"),
              std::string::npos)
        << text;

    // Same runs: nothing; no address in common: said so.
    EXPECT_TRUE(RunChanges(from, from).empty());
    // With no address in common there are no changes, and the text says so.
    HistoryRun elsewhere = SampleRun(0, kNow, "https://c.fr/", "https://d.fr/");
    EXPECT_FALSE(RunsShareAnAddress(from, elsewhere));
    EXPECT_TRUE(RunChanges(from, elsewhere).empty());
    EXPECT_NE(ChangesText(from, elsewhere, {}).find("aucune adresse en commun"), std::string::npos);
}

TEST(HistoryChanges, ACutAndAFailureOfTheFetchAreChanges) {
    HistoryRun from = SampleRun(0, kNow - 10, "https://a.fr/", "https://b.fr/", "plage", 3);
    from.Number = 1;
    // Page 2 starts timed out and recovers; page 1 becomes cut and gets an HTTP status failure.
    from.Store.Pages[1].Failure = FetchFailure::TimedOut;
    HistoryRun to = from;
    to.Number = 2;
    to.Store.Pages[0].Truncated = true;
    to.Store.Pages[0].Failure = FetchFailure::HttpStatus;
    to.Store.Pages[1].Failure = FetchFailure::None;

    const std::vector<HistoryChange> changes = RunChanges(from, to);
    struct Expected {
        size_t page;
        const char* measure;
        const char* fromText;  // as the views show it
        const char* toText;
        const char* json;
    };
    const Expected expected[] = {
        {1, "failure", "aucun", "code retour autre que 200", "\"from\": \"\", \"to\": \"http-status\""},
        {1, "truncated", "non", "oui", "\"from\": false, \"to\": true"},
        {2, "failure", "délai dépassé", "aucun", "\"from\": \"timeout\", \"to\": \"\""},
    };
    // Exactly three changes, page 1's failure listed before its truncation.
    ASSERT_EQ(changes.size(), std::size(expected));
    for (size_t i = 0; i < changes.size(); ++i) {
        const HistoryChange& c = changes[i];
        SCOPED_TRACE(c.Measure);
        EXPECT_EQ(c.Page, expected[i].page);
        EXPECT_EQ(c.Measure, expected[i].measure);
        EXPECT_EQ(HistoryValueText(c, false), expected[i].fromText);
        EXPECT_EQ(HistoryValueText(c, true), expected[i].toText);
        // In JSON no failure is an empty string and the others are named "http-status" and
        // "timeout".
        EXPECT_NE(ChangesJson(from, to, {c}).find(expected[i].json), std::string::npos) << ChangesJson(from, to, {c});
    }
    EXPECT_EQ(HistoryMeasureCaption("failure"), "Échec du chargement");
    EXPECT_EQ(HistoryMeasureCaption("truncated"), "Page coupée");
    EXPECT_NE(ChangesText(from, to, changes).find("  Page coupée : non → oui\n"), std::string::npos);
}

TEST(HistoryFailureNames, EachFailureIsReadBackFromItsNameAndAnUnknownNameIsNone) {
    for (const FetchFailure failure :
         {FetchFailure::None, FetchFailure::Refused, FetchFailure::NameNotFound, FetchFailure::TimedOut,
          FetchFailure::Stopped, FetchFailure::HttpStatus, FetchFailure::NotHtml, FetchFailure::Unreadable,
          FetchFailure::Other}) {
        // Every failure's name reads back as that failure.
        EXPECT_EQ(FailureNamed(FailureName(failure)), failure) << FailureName(failure);
    }
    // An unknown name reads as no failure.
    EXPECT_EQ(FailureNamed("panne"), FetchFailure::None);
}
