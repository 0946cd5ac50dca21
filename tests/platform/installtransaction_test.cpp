// An installation as one transaction: a process killed at any step of it leaves, once the next
// start has recovered, the product wholly old or wholly new, with nothing of the installation
// left behind; a file that cannot be staged, or an installation abandoned, changes nothing.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <stdexcept>

#include "platform/installtransaction.h"
#include "tests/support/files.h"

namespace {

constexpr const char* kLockName = "morvaneupdater.lock";

struct Entry {
    std::string bytes;  // "<folder>" for a folder
    unsigned mode = 0;
    bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::string, Entry>;

// Everything below folder: each file's bytes and mode, each folder.
Snapshot Take(const fs::path& folder) {
    Snapshot snapshot;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = entry.path().lexically_relative(folder).string();
        if (relative == kLockName) continue;
        struct stat info;
        ::lstat(entry.path().c_str(), &info);
        snapshot[relative] = {entry.is_directory() ? "<folder>" : ReadBytes(entry.path()),
                              static_cast<unsigned>(info.st_mode & 07777)};
    }
    return snapshot;
}

std::string Describe(const Snapshot& snapshot, const Snapshot& old, const Snapshot& updated) {
    std::string text;
    for (const auto& [path, entry] : snapshot) {
        const auto inOld = old.find(path);
        const auto inNew = updated.find(path);
        const char* which = inOld != old.end() && inOld->second == entry       ? "old"
                            : inNew != updated.end() && inNew->second == entry ? "new"
                                                                               : "NEITHER";
        text += path + " (" + which + ")\n";
    }
    return text;
}

void WriteMode(const fs::path& file, const std::string& bytes, unsigned mode) {
    Write(file, bytes);
    fs::permissions(file, static_cast<fs::perms>(mode));
}

// The product installed (version 0.6) and the package's files (0.7), with the files each has
// alone: several hundred files in folders old and new.
struct Product {
    explicit Product(const fs::path& root) : app(root / "App"), source(root / "source") {
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = FileName(i);
            items.push_back({name, source / name, i % 7 == 0 ? 0755u : 0644u});
            Write(source / name,
                  "nouveau " + std::to_string(i) + "\n" + std::string(static_cast<size_t>(i), 'n'));
            fs::permissions(source / name, static_cast<fs::perms>(items.back().mode));
        }
        items.push_back({"aide/vide", {}, 0755, true});
        items.push_back({"Quenby_Ardentis", source / "Quenby_Ardentis", 0755});
        items.push_back({"morvaneupdater", source / "morvaneupdater", 0755});
        WriteMode(source / "Quenby_Ardentis", "#!/bin/sh\necho 0.7\n", 0755);
        WriteMode(source / "morvaneupdater", "#!/bin/sh\necho 1.3\n", 0755);
    }

    static std::string FileName(int i) {
        // The first half replaces files of the installed product; the second half is new, in
        // folders that do not exist yet.
        const char* folder =
            i < kFiles / 2 ? (i % 3 == 0 ? "data/" : "") : (i % 2 == 0 ? "nouveau/" : "nouveau/sous/");
        return folder + std::string("f") + std::to_string(i) + ".txt";
    }

    void InstallOld() const {
        std::error_code ec;
        fs::remove_all(app, ec);
        fs::create_directories(app);
        for (int i = 0; i < kFiles / 2; ++i)
            WriteMode(app / FileName(i), "ancien " + std::to_string(i), 0644);
        WriteMode(app / "Quenby_Ardentis", "#!/bin/sh\necho 0.6\n", 0755);
        WriteMode(app / "morvaneupdater", "#!/bin/sh\necho 1.2\n", 0755);
        WriteMode(app / "garde.txt", "pas dans le paquet", 0600);
        WriteMode(app / "ProxyUPD.prm", "réglages", 0600);
    }

    static bool Last(const fs::path& relative) {
        return relative == "Quenby_Ardentis" || relative == "morvaneupdater";
    }

    void Install(const std::function<void(std::string_view)>& onStep) const {
        InstallTransaction transaction(app);
        transaction.Sync = false;  // the process is killed, not the machine
        transaction.OnStep = onStep;
        transaction.Install(items, Last);
    }

    static constexpr int kFiles = 300;
    fs::path app;
    fs::path source;
    std::vector<InstallItem> items;
};

// Runs the installation in a child process that stops itself at step `stopAt` (1-based); the
// test then kills it by its id. False when the installation ended before that step.
bool KillAtStep(const Product& product, int stopAt) {
    const pid_t child = ::fork();
    if (child == 0) {
        int step = 0;
        try {
            product.Install([&](std::string_view) {
                if (++step == stopAt) ::raise(SIGSTOP);
            });
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, WUNTRACED);
    if (!WIFSTOPPED(status)) return false;
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return true;
}

// A folder of its own in memory when the system has one: the test kills processes, not the
// machine, and a disk would spend its time flushing the renames over old files.
struct MemoryFolder {
    MemoryFolder() {
        const fs::path memory = "/dev/shm";
        std::error_code ec;
        path = (fs::is_directory(memory, ec) && ::access(memory.c_str(), W_OK) == 0
                    ? memory
                    : fs::temp_directory_path()) /
               ("quenby-transaction-" + std::to_string(::getpid()));
        fs::remove_all(path, ec);
        fs::create_directories(path);
    }
    ~MemoryFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

}  // namespace

// The steps are shared out among four tests of their own, each killing the installation at
// every fourth step, so that they run side by side. Under AddressSanitizer a process forks some
// hundred times slower: there, where the point is the memory checks, each test kills at every
// sixteenth of its steps only.
class KillAtEveryStep : public ::testing::TestWithParam<int> {};

#if defined(__SANITIZE_ADDRESS__)
constexpr int kThinning = 16;
#else
constexpr int kThinning = 1;
#endif

TEST_P(KillAtEveryStep, LeavesTheProductWhollyOldOrWhollyNewOnceRecovered) {
    constexpr int kShares = 4;
    constexpr int kStride = kShares * kThinning;
    MemoryFolder folder;
    const Product product(folder.path);

    product.InstallOld();
    const Snapshot old = Take(product.app);
    std::vector<std::string> steps;
    product.Install([&](std::string_view step) { steps.emplace_back(step); });
    const Snapshot updated = Take(product.app);
    ASSERT_NE(old, updated);
    EXPECT_EQ(updated.at("ProxyUPD.prm"), (Entry{"réglages", 0600}));
    EXPECT_EQ(updated.at("garde.txt"), old.at("garde.txt"));
    EXPECT_EQ(RecoverInstallation(product.app), RecoveryOutcome::Nothing);
    // Every step the test stops at: the journal written in part and whole, each folder, each
    // file staged, the journal of the commit, each old file kept, each rename, each backup
    // removed.
    const auto count = [&](const char* name) { return std::count(steps.begin(), steps.end(), name); };
    EXPECT_EQ(count("journal-written-in-part"), 2);
    EXPECT_EQ(count("journal"), 2);
    EXPECT_EQ(count("staged"), Product::kFiles + 2);
    EXPECT_EQ(count("renamed"), Product::kFiles + 2);
    EXPECT_EQ(count("kept"), Product::kFiles / 2 + 2);
    EXPECT_EQ(count("cleaned"), Product::kFiles / 2 + 2);
    EXPECT_EQ(count("done"), 1);

    int wholeOld = 0;
    int wholeNew = 0;
    for (int stopAt = 1 + GetParam(); stopAt <= static_cast<int>(steps.size()); stopAt += kStride) {
        product.InstallOld();
        ASSERT_TRUE(KillAtStep(product, stopAt)) << "step " << stopAt << " never came";
        const Snapshot interrupted = Take(product.app);
        // The programs that state the version are put in place after everything else.
        if (interrupted.at("Quenby_Ardentis") == updated.at("Quenby_Ardentis")) {
            for (const auto& [path, entry] : updated)
                EXPECT_TRUE(path == "morvaneupdater" ||
                            (interrupted.count(path) != 0 && interrupted.at(path) == entry))
                    << "step " << stopAt << " (" << steps[stopAt - 1] << "): " << path
                    << " is old while the program states the new version";
        }
        const RecoveryOutcome outcome = RecoverInstallation(product.app, false);
        const Snapshot recovered = Take(product.app);
        if (recovered == old) {
            ++wholeOld;
            EXPECT_TRUE(outcome == RecoveryOutcome::RolledBack || outcome == RecoveryOutcome::Nothing)
                << stopAt;
        } else if (recovered == updated) {
            ++wholeNew;
            // Nothing to complete once the journal itself is gone, at the last step.
            EXPECT_EQ(outcome, stopAt == static_cast<int>(steps.size()) ? RecoveryOutcome::Nothing
                                                                        : RecoveryOutcome::Completed)
                << stopAt;
        } else {
            ADD_FAILURE() << "killed at step " << stopAt << " (" << steps[stopAt - 1]
                          << "), the product is neither old nor new:\n"
                          << Describe(recovered, old, updated);
            break;
        }
        // Recovered once, there is nothing more to do.
        ASSERT_EQ(RecoverInstallation(product.app, false), RecoveryOutcome::Nothing);
    }
    // Up to the journal of the commit the installation is undone; from then on it is completed.
    const int commit =
        static_cast<int>(std::find(steps.begin() + 2, steps.end(), "journal") - steps.begin()) + 1;
    const auto sharedOut = [&](int from, int to) {  // the steps of [from, to] this test kills at
        int count = 0;
        for (int step = from; step <= to; ++step) count += (step - 1) % kStride == GetParam();
        return count;
    };
    EXPECT_EQ(wholeOld, sharedOut(1, commit - 1));
    EXPECT_EQ(wholeNew, sharedOut(commit, static_cast<int>(steps.size())));
}

INSTANTIATE_TEST_SUITE_P(InstallTransaction, KillAtEveryStep, ::testing::Range(0, 4));

TEST(InstallTransaction, DamagedOrMissingStagedFilesAreUndoneAtRecovery) {
    TemporaryFolder folder("quenby-transaction");
    const Product product(folder.path);
    product.InstallOld();
    const Snapshot old = Take(product.app);
    // Killed just after the journal of the commit: every staged file waits for its rename.
    int journals = 0;
    int stopAt = 0;
    try {
        product.Install([&](std::string_view step) {
            ++stopAt;
            if (step == "journal" && ++journals == 2) throw std::runtime_error("stop counting");
        });
    } catch (const std::runtime_error&) {
    }
    ASSERT_EQ(journals, 2);
    const struct {
        const char* what;
        std::function<void(const fs::path&)> harm;
    } cases[] = {
        {"a staged file cut short", [](const fs::path& staged) { fs::resize_file(staged, 3); }},
        {"a staged file changed", [](const fs::path& staged) { Write(staged, "nouveau 9\nxxxxxxxxY"); }},
        {"a staged file gone", [](const fs::path& staged) { fs::remove(staged); }},
    };
    for (const auto& c : cases) {
        product.InstallOld();
        ASSERT_TRUE(KillAtStep(product, stopAt)) << c.what;
        const fs::path staged = StagedPathOf(product.app / Product::FileName(9));
        ASSERT_TRUE(fs::exists(staged)) << c.what;
        c.harm(staged);
        EXPECT_EQ(RecoverInstallation(product.app, false), RecoveryOutcome::RolledBack) << c.what;
        EXPECT_EQ(Take(product.app), old) << c.what;
    }
}

TEST(InstallTransaction, AFileThatCannotBeStagedOrAnAbandonedInstallationChangesNothing) {
    TemporaryFolder folder("quenby-transaction");
    const Product product(folder.path);
    product.InstallOld();
    const Snapshot old = Take(product.app);

    InstallTransaction failing(product.app);
    int staged = 0;
    failing.Stage = [&](const fs::path& source, const fs::path& stagedPath, unsigned mode,
                        const StagingProgress& progress) {
        if (++staged == 200) throw TransactionError(stagedPath, "disque plein");
        return CopyToStaged(source, stagedPath, mode, false, progress);
    };
    try {
        failing.Install(product.items, Product::Last);
        ADD_FAILURE() << "installed";
    } catch (const TransactionError& e) {
        EXPECT_NE(e.what(), std::string());
    }
    EXPECT_EQ(Take(product.app), old);

    InstallTransaction abandoned(product.app);
    abandoned.OnProgress = [](uint64_t staged) {
        if (staged > 5000) throw std::runtime_error("abandonné");
    };
    EXPECT_THROW(abandoned.Install(product.items, Product::Last), std::runtime_error);
    EXPECT_EQ(Take(product.app), old);
    EXPECT_EQ(RecoverInstallation(product.app), RecoveryOutcome::Nothing);
}

TEST(InstallTransaction, InstalledModesAreNeverWritableByOthersNorSpecial) {
    const struct {
        unsigned given;
        unsigned installed;
    } cases[] = {
        {0777, 0755}, {04755, 0755}, {02755, 0755}, {01777, 0755}, {0666, 0644},
        {0700, 0700}, {0750, 0750},  {0000, 0600},  {0644, 0644},  {0775, 0755},
        {0444, 0644}, {0555, 0755},  {0400, 0600},
    };
    TemporaryFolder folder("quenby-transaction");
    std::vector<InstallItem> items;
    for (const auto& c : cases) {
        const std::string name = "f" + std::to_string(c.given);
        Write(folder.path / "source" / name, name);
        items.push_back({name, folder.path / "source" / name, c.given});
        EXPECT_EQ(InstalledMode(c.given), c.installed) << std::oct << c.given;
    }
    items.push_back({"dossier", {}, 0777, true});
    fs::create_directories(folder.path / "App");
    ::umask(0);  // whatever the process's mask lets through
    InstallTransaction(folder.path / "App").Install(items, {});
    ::umask(022);
    for (const auto& c : cases) {
        struct stat info;
        ASSERT_EQ(::stat((folder.path / "App" / ("f" + std::to_string(c.given))).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.installed) << std::oct << c.given;
    }
    EXPECT_EQ(fs::status(folder.path / "App" / "dossier").permissions(), static_cast<fs::perms>(0755));
}

TEST(InstallTransaction, AJournalThatCannotBeReadStaysAndNothingIsTouched) {
    TemporaryFolder folder("quenby-transaction");
    const fs::path app = folder.path / "App";
    Write(app / "Quenby_Ardentis", "ancien");
    Write(app / ".Quenby_Ardentis.quenby-new", "nouveau");
    for (const std::string& journal :
         {std::string("n'importe quoi\n"), std::string("quenby-installation 1\nstate committing\n"),
          std::string("quenby-installation 1\nstate preparing\nfile 1 - - ../../etc/passwd\nend\n"),
          std::string("quenby-installation 1\nstate preparing\nfile 1 - - /etc/passwd\nend\n")}) {
        Write(app / InstallJournalName, journal);
        EXPECT_EQ(RecoverInstallation(app), RecoveryOutcome::Failed) << journal;
        EXPECT_EQ(ReadBytes(app / InstallJournalName), journal);
        EXPECT_EQ(ReadBytes(app / "Quenby_Ardentis"), "ancien");
    }
    // A journal written in part only (the process died while writing it) is dropped.
    fs::remove(app / InstallJournalName);
    Write(app / InstallJournalTemporaryName, "quenby-installation 1\nsta");
    EXPECT_EQ(RecoverInstallationUnderLock(app, kLockName), RecoveryOutcome::Nothing);
    EXPECT_FALSE(fs::exists(app / InstallJournalTemporaryName));
    // A start with nothing to recover takes no lock and writes nothing.
    fs::remove(app / kLockName);
    EXPECT_EQ(RecoverInstallationUnderLock(app, kLockName), RecoveryOutcome::Nothing);
    EXPECT_FALSE(fs::exists(app / kLockName));
}
