#pragma once

// An installation over a product's folder as one transaction: whole or not at all, whenever the
// process dies.
//
//  1. A journal is written in the folder (through a temporary name, synced, renamed): the files
//     to be replaced and the folders to be created.
//  2. Every new file is written beside its target under a staged name (".NAME.quenby-new") and
//     synced, with the permissions an installed file may have.
//  3. The journal is written again, now listing the size and SHA-256 of every staged file: from
//     here on the installation goes forward.
//  4. Each old file is kept under a backup name (".NAME.quenby-old", a second link to it), then
//     the staged file is renamed over it; the files named "last" (the programs that state the
//     version) come after all the others.
//  5. The backups are removed, then the journal.
//
// At the next start, before anything else, each program calls RecoverInstallation on the
// folder: a journal found there is completed when every staged file is whole (or already in
// place), and undone otherwise (the backups put back, the new files and folders removed). Either
// way nothing of the installation is left behind: no staged file, backup or journal.
//
// Window-free and Qt-free but for the folder's lock: the updater and the analysis program both
// link it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The journal, in the product's folder, and its temporary name while it is written.
inline constexpr const char* InstallJournalName = ".quenby-installation.journal";
inline constexpr const char* InstallJournalTemporaryName = ".quenby-installation.journal.new";

// The permissions an installed file or folder gets, whatever its package says: never writable
// by group or others, never setuid, setgid or sticky; read and execute bits kept, and the owner
// may always read and write it.
unsigned InstalledMode(unsigned mode);

// The staged and backup names of a target, beside it.
std::filesystem::path StagedPathOf(const std::filesystem::path& target);
std::filesystem::path BackupPathOf(const std::filesystem::path& target);

// A file of the installation could not be staged or put in place; nothing of the installation
// remains (it was undone).
class TransactionError : public std::runtime_error {
public:
    TransactionError(const std::filesystem::path& target, const std::string& why)
        : std::runtime_error(why), target_(target) {}
    const std::filesystem::path& Target() const { return target_; }

private:
    std::filesystem::path target_;
};

// A file written under its staged name: its size and SHA-256 (lower-case hexadecimal).
struct StagedFile {
    uint64_t size = 0;
    std::string sha256;
};

// Called with the number of bytes of each block written; it may throw to abandon the work.
using StagingProgress = std::function<void(uint64_t bytes)>;

// Copies source to staged (created afresh with InstalledMode(mode)), synced when asked;
// TransactionError naming staged when it cannot.
StagedFile CopyToStaged(const std::filesystem::path& source, const std::filesystem::path& staged,
                        unsigned mode, bool sync, const StagingProgress& progress);

// The size and SHA-256 of a file, or nothing when it cannot be read whole.
std::optional<StagedFile> DigestOf(const std::filesystem::path& file);

struct InstallItem {
    std::filesystem::path relative;  // below the folder: where the file goes
    std::filesystem::path source;    // its new content
    unsigned mode = 0644;            // as the package gives it (InstalledMode is applied)
    bool folder = false;             // a folder to create (source unused)
};

class InstallTransaction {
public:
    explicit InstallTransaction(std::filesystem::path folder);

    // Called at every step boundary with the step's name ("journal", "staged", "renamed"...);
    // tests stop the process there.
    std::function<void(std::string_view step)> OnStep = [](std::string_view) {};
    // Called with the number of bytes staged so far, from the thread that installs; it may throw
    // to abandon the installation before anything is replaced (it is undone, and the exception
    // passed on).
    std::function<void(uint64_t staged)> OnProgress = [](uint64_t) {};
    // Writes source's bytes to the staged file (created afresh, InstalledMode(mode)), telling
    // progress of every block, and returns their size and SHA-256; throws TransactionError when
    // it cannot. CopyToStaged by default.
    std::function<StagedFile(const std::filesystem::path& source, const std::filesystem::path& staged,
                             unsigned mode, const StagingProgress& progress)>
        Stage;
    // Whether what is written reaches the disk before the next step (off only in tests that kill
    // the process, not the machine).
    bool Sync = true;

    // Installs the items, those for which last() holds after all the others; TransactionError
    // (after everything was undone) when a file cannot be staged or put in place.
    void Install(const std::vector<InstallItem>& items,
                 const std::function<bool(const std::filesystem::path& relative)>& last);

private:
    std::filesystem::path folder_;
};

enum class RecoveryOutcome {
    Nothing,     // no journal: nothing was interrupted
    Completed,   // an interrupted installation was completed
    RolledBack,  // an interrupted installation was undone
    Failed,      // a journal was found and could not be acted on (it stays for the next start)
};

// Completes or undoes an installation interrupted in folder. Only one process may do it at a
// time: the caller holds the folder's lock.
RecoveryOutcome RecoverInstallation(const std::filesystem::path& folder, bool sync = true);

// The same under the folder's lock (lockName in folder, the one the updater holds for the whole
// of its run), for a program that starts; Nothing when another process holds the lock (the
// updater, which recovers itself).
RecoveryOutcome RecoverInstallationUnderLock(const std::filesystem::path& folder,
                                             const std::string& lockName);
