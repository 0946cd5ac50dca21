/*
 * Installs a set of files and folders below one folder so that they all appear or none do, with a
 * journal that a later start can finish or undo. Install checks and plans the items, writes a
 * preparing journal, creates the missing folders, and copies each source to a hidden staged name
 * beside its target while recording its size and SHA-256. It then rewrites the journal as
 * committing and renames each staged file over its target, keeping any old file as a backup until
 * all are in place. A failure before the committing journal undoes everything. RecoverInstallation
 * reads a journal left behind and completes a committing one whose files all match their digests;
 * otherwise it rolls back.
 */
#include "platform/installtransaction.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLockFile>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A journal whose first line differs is rejected, and recovery reports Failed. A journal larger
// than 64 MiB is not read at all.
constexpr const char* kMagic = "quenby-installation 1";
constexpr uint64_t kLargestJournal = uint64_t{64} << 20;

// One planned file. hadOld means something other than a folder stood at the target when the
// installation was planned, so commit keeps it as a backup and rollback never deletes the target.
struct JournalFile {
    fs::path relative;
    bool hadOld = false;
    bool digested = false;  // size and sha256 known (the journal of the commit)
    uint64_t size = 0;
    std::string sha256;
};

// ParseJournal requires a committing journal to carry a digest for every file and a preparing one
// to carry none.
struct Journal {
    bool committing = false;
    std::vector<fs::path> folders;   // created by the installation, parents first
    std::vector<JournalFile> files;  // in the order they are put in place
};

std::string SystemError(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// Paths in the journal: every byte that could end a field or a line written %XX.
std::string Escaped(const std::string& text) {
    // For example, "my file%" becomes "my%20file%25". Bytes above 0x7f pass unchanged. Escaping
    // spaces and control bytes keeps each path a single whitespace-free field for ParseJournal's
    // >> reads.
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == '%' || byte == 0x7f) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> Unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A '%' needs two characters after it: "%2" at the end of a text fails. Only lowercase hex
        // is accepted, which is what Escaped writes.
        if (i + 2 >= text.size()) return std::nullopt;
        const std::string hex = text.substr(i + 1, 2);
        if (hex.size() != 2 || hex.find_first_not_of("0123456789abcdef") != std::string::npos)
            return std::nullopt;
        // stoi cannot throw here, since both characters were checked as hex digits.
        out += static_cast<char>(std::stoi(hex, nullptr, 16));
        i += 2;
    }
    return out;
}

// A relative path that stays below the folder.
bool IsSafeRelative(const fs::path& relative) {
    // Iterating "a/" yields an empty last part, so a trailing separator is rejected as well. The
    // same check guards both journal paths and install items.
    if (relative.empty() || relative.is_absolute() || relative.has_root_name()) return false;
    for (const fs::path& part : relative) {
        if (part.empty() || part == "." || part == "..") return false;
    }
    return true;
}

std::string JournalText(const Journal& journal) {
    std::ostringstream out;
    // The text is the magic line, a "state" line, one "folder" line per created folder, then lines
    // such as "file 1 1234 <64 hex> sub/a.txt", and finally "end". Files not yet digested write "-
    // -" for size and hash.
    out << kMagic << '\n' << "state " << (journal.committing ? "committing" : "preparing") << '\n';
    for (const fs::path& folder : journal.folders) out << "folder " << Escaped(folder.string()) << '\n';
    for (const JournalFile& file : journal.files) {
        out << "file " << (file.hadOld ? 1 : 0) << ' ';
        if (file.digested) {
            out << file.size << ' ' << file.sha256;
        } else {
            out << "- -";
        }
        out << ' ' << Escaped(file.relative.string()) << '\n';
    }
    out << "end\n";
    return out.str();
}

std::optional<Journal> ParseJournal(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    // Any unknown line, malformed field or missing "end" line rejects the whole journal. Nothing
    // partial is returned.
    if (!std::getline(in, line) || line != kMagic) return std::nullopt;
    Journal journal;
    if (!std::getline(in, line)) return std::nullopt;
    if (line == "state committing") {
        journal.committing = true;
    } else if (line != "state preparing") {
        return std::nullopt;
    }
    bool ended = false;
    while (std::getline(in, line)) {
        if (line == "end") {
            ended = true;
            break;
        }
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "folder") {
            std::string path;
            fields >> path;
            const std::optional<std::string> plain = Unescaped(path);
            if (!plain || !IsSafeRelative(*plain)) return std::nullopt;
            journal.folders.emplace_back(*plain);
        } else if (kind == "file") {
            // hadOld starts at -1, so a missing or non-numeric field fails the 0-or-1 check.
            int hadOld = -1;
            std::string size;
            std::string sha256;
            std::string path;
            fields >> hadOld >> size >> sha256 >> path;
            const std::optional<std::string> plain = Unescaped(path);
            if ((hadOld != 0 && hadOld != 1) || !plain || !IsSafeRelative(*plain)) return std::nullopt;
            JournalFile file;
            file.relative = *plain;
            file.hadOld = hadOld == 1;
            if (size != "-") {
                // At most 19 digits keeps stoull below 2^64, since 10^19 − 1 fits. The hash is
                // checked only for its length of 64.
                if (size.empty() || size.size() > 19 ||
                    size.find_first_not_of("0123456789") != std::string::npos || sha256.size() != 64)
                    return std::nullopt;
                file.digested = true;
                file.size = std::stoull(size);
                file.sha256 = sha256;
            }
            if (journal.committing != file.digested) return std::nullopt;
            journal.files.push_back(std::move(file));
        } else {
            return std::nullopt;
        }
    }
    if (!ended) return std::nullopt;
    return journal;
}

// The names of the journal, of staged files and of backups.
bool IsReservedName(const std::string& name) {
    // A name equal to a suffix alone is not reserved, because endsWith needs a longer name.
    // Reserving these names stops an item from overwriting the journal or another target's staged
    // or backup file.
    const auto endsWith = [&](const std::string& end) {
        return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    return name == InstallJournalName || name == InstallJournalTemporaryName ||
           (!name.empty() && name.front() == '.' && (endsWith(".quenby-new") || endsWith(".quenby-old")));
}

void SyncFolder(const fs::path& folder, bool sync) {
    // A folder that cannot be opened is simply not synced, and no error is raised.
    if (!sync) return;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Short writes continue from where they stopped, and EINTR is retried. Any other error returns
// false with errno set.
bool WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

// The journal written whole under its temporary name, synced, then renamed into place.
void WriteJournal(const fs::path& folder, const Journal& journal, bool sync,
                  const std::function<void(std::string_view)>& onStep) {
    const std::string text = JournalText(journal);
    const fs::path temporary = folder / InstallJournalTemporaryName;
    const fs::path path = folder / InstallJournalName;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw TransactionError(path, SystemError(path.string(), errno));
    // The text goes out in two halves with a step reported between them, while only the temporary
    // name holds the partial text.
    const size_t half = text.size() / 2;
    bool written = WriteAll(fd, text.data(), half);
    if (written) onStep("journal-written-in-part");
    written = written && WriteAll(fd, text.data() + half, text.size() - half);
    // errno is taken before fsync and close can change it. When the writes succeeded but fsync
    // failed, the error reported is EIO rather than fsync's own.
    const int error = errno;
    const bool synced = !sync || ::fsync(fd) == 0;
    ::close(fd);
    if (!written || !synced) {
        ::unlink(temporary.c_str());
        throw TransactionError(path, SystemError(path.string(), written ? EIO : error));
    }
    // rename replaces the journal in one step, so a crash leaves either the old journal or the new
    // one whole. The folder sync after it makes the rename last.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.c_str());
        throw TransactionError(path, SystemError(path.string(), renameError));
    }
    SyncFolder(folder, sync);
    onStep("journal");
}

// Errors are ignored. The temporary is removed too, since an interrupted WriteJournal may have
// left it.
void RemoveJournal(const fs::path& folder, bool sync) {
    ::unlink((folder / InstallJournalName).c_str());
    ::unlink((folder / InstallJournalTemporaryName).c_str());
    SyncFolder(folder, sync);
}

// lstat does not follow links, so a symbolic link counts as existing even when its target is
// missing.
bool Exists(const fs::path& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The SHA-256 of a file's bytes and their number, or nothing when it cannot be read whole.
std::optional<StagedFile> DigestFileOf(const fs::path& file) {
    // With O_NOFOLLOW, a symbolic link at the path fails the open, so it is never digested.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    StagedFile digest;
    std::vector<unsigned char> buffer(256 * 1024);
    while (true) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        crypto_hash_sha256_update(&state, buffer.data(), static_cast<unsigned long long>(got));
        digest.size += static_cast<uint64_t>(got);
    }
    ::close(fd);
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, hash);
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    digest.sha256 = hex;
    return digest;
}

// Copies source to staged (created afresh with the mode given), synced when asked; its size and
// SHA-256.
StagedFile CopyStaged(const fs::path& source, const fs::path& staged, unsigned mode, bool sync,
                      const StagingProgress& progress) {
    // The staged name is removed and then created with O_EXCL and O_NOFOLLOW, so nothing left
    // there, a link included, is ever written through. If progress throws, the partial copy is
    // removed and the exception goes on.
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw TransactionError(staged, SystemError(source.string(), errno));
    ::unlink(staged.c_str());
    const int out = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        throw TransactionError(staged, SystemError(staged.string(), error));
    }
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    StagedFile written;
    std::vector<unsigned char> buffer(256 * 1024);
    int error = 0;
    try {
        while (true) {
            const ssize_t got = ::read(in, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                error = errno;
                break;
            }
            if (got == 0) break;
            if (!WriteAll(out, reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(got))) {
                error = errno;
                break;
            }
            crypto_hash_sha256_update(&state, buffer.data(), static_cast<unsigned long long>(got));
            written.size += static_cast<uint64_t>(got);
            progress(static_cast<uint64_t>(got));
        }
    } catch (...) {
        ::close(in);
        ::close(out);
        ::unlink(staged.c_str());
        throw;
    }
    // The mode is set only after the copy, through InstalledMode. Whichever of fchmod, fsync and
    // close fails first gives the error, and any error removes the staged file.
    if (error == 0 && ::fchmod(out, InstalledMode(mode)) != 0) error = errno;
    if (error == 0 && sync && ::fsync(out) != 0) error = errno;
    ::close(in);
    if (::close(out) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(staged.c_str());
        throw TransactionError(staged, SystemError(staged.string(), error));
    }
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, hash);
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    written.sha256 = hex;
    return written;
}

void SyncParents(const fs::path& folder, const Journal& journal, bool sync) {
    if (!sync) return;
    // The set counts each folder once: ten files in one subfolder sync it once, plus the root.
    std::set<fs::path> parents{folder};
    for (const JournalFile& file : journal.files) parents.insert((folder / file.relative).parent_path());
    for (const fs::path& parent : parents) SyncFolder(parent, sync);
}

// Undoes what the journal lists: the backups put back, the files that had no old one and the
// staged files removed, the folders the installation created removed when empty, the journal
// last. Throws TransactionError when an old file cannot be put back (the journal then stays).
void RollBack(const fs::path& folder, const Journal& journal, bool sync) {
    // Files are undone last first. Only a committing journal can have backups or replaced targets;
    // for a preparing one the targets are untouched and only staged files go. A target with no old
    // file is deleted only when committing, because then it is a new file.
    for (auto it = journal.files.rbegin(); it != journal.files.rend(); ++it) {
        const fs::path target = folder / it->relative;
        const fs::path backup = BackupPathOf(target);
        if (journal.committing && Exists(backup)) {
            if (::rename(backup.c_str(), target.c_str()) != 0)
                throw TransactionError(target, SystemError(target.string(), errno));
        } else if (journal.committing && !it->hadOld && Exists(target)) {
            ::unlink(target.c_str());
        }
        ::unlink(StagedPathOf(target).c_str());
    }
    // Folders are removed children first. rmdir leaves any folder that is not empty, so anything
    // else put there stays.
    for (auto it = journal.folders.rbegin(); it != journal.folders.rend(); ++it)
        ::rmdir((folder / *it).c_str());
    SyncParents(folder, journal, sync);
    RemoveJournal(folder, sync);
}

// Puts every staged file in place (an old file first kept as its backup), then removes the
// backups and the journal. A file whose staged copy is gone is already in place.
void CommitForward(const fs::path& folder, const Journal& journal, bool sync,
                   const std::function<void(std::string_view)>& onStep) {
    for (const JournalFile& file : journal.files) {
        const fs::path target = folder / file.relative;
        const fs::path staged = StagedPathOf(target);
        // A missing staged file was already renamed into place by an earlier run, so a rerun skips
        // it.
        if (!Exists(staged)) continue;
        const fs::path backup = BackupPathOf(target);
        // A backup from an earlier run is never overwritten, since the target may already hold the
        // new file. A hard link keeps the target present while the backup is made.
        if (file.hadOld && !Exists(backup) && Exists(target)) {
            if (::link(target.c_str(), backup.c_str()) != 0) {
                // A file system without hard links: the old file moves aside instead, and the
                // staged one follows at once (the journal completes it either way).
                if (::rename(target.c_str(), backup.c_str()) != 0)
                    throw TransactionError(target, SystemError(target.string(), errno));
            }
            onStep("kept");
        }
        // rename replaces the target in one step.
        if (::rename(staged.c_str(), target.c_str()) != 0)
            throw TransactionError(target, SystemError(target.string(), errno));
        onStep("renamed");
    }
    // Renames are made durable before the backups are removed, and the journal goes last. A crash
    // before that point leaves a committing journal that recovery can complete.
    SyncParents(folder, journal, sync);
    for (const JournalFile& file : journal.files) {
        const fs::path backup = BackupPathOf(folder / file.relative);
        if (Exists(backup)) {
            ::unlink(backup.c_str());
            onStep("cleaned");
        }
    }
    SyncParents(folder, journal, sync);
    RemoveJournal(folder, sync);
    onStep("done");
}

// Every file of a committing journal either staged whole or already in place.
bool EveryFileIsThere(const fs::path& folder, const Journal& journal) {
    // The staged copy is checked when present, the target otherwise. Any file that is unreadable
    // or differs in size or hash makes recovery roll back instead.
    for (const JournalFile& file : journal.files) {
        const fs::path target = folder / file.relative;
        const fs::path staged = StagedPathOf(target);
        const std::optional<StagedFile> digest = DigestFileOf(Exists(staged) ? staged : target);
        if (!digest || digest->size != file.size || digest->sha256 != file.sha256) return false;
    }
    return true;
}

}  // namespace

StagedFile CopyToStaged(const fs::path& source, const fs::path& staged, unsigned mode, bool sync,
                        const StagingProgress& progress) {
    // sodium_init is run at each entry point before any hashing, because hashing needs libsodium
    // started.
    if (sodium_init() < 0) throw TransactionError(staged, "libsodium cannot start");
    return CopyStaged(source, staged, mode, sync, progress);
}

std::optional<StagedFile> DigestOf(const fs::path& file) {
    if (sodium_init() < 0) return std::nullopt;
    return DigestFileOf(file);
}

// For example, 0444 becomes 0644, 0777 becomes 0755, and 04755 becomes 0755, since the mask drops
// the set-ID bits.
unsigned InstalledMode(unsigned mode) {
    // The owner may always read and write it: a file installed read-only would otherwise stand
    // in the way of every later update that replaces it.
    return (mode & 0755) | 0600;
}

// For example, "bin/tool" becomes "bin/.tool" plus the staged suffix. It stays in the target's
// folder, so its rename never crosses file systems.
fs::path StagedPathOf(const fs::path& target) {
    return target.parent_path() / ("." + target.filename().string() + ".quenby-new");
}

fs::path BackupPathOf(const fs::path& target) {
    return target.parent_path() / ("." + target.filename().string() + ".quenby-old");
}

InstallTransaction::InstallTransaction(fs::path folder) : folder_(std::move(folder)) {}

// Files for which last answers true are staged and put in place after all others.
void InstallTransaction::Install(const std::vector<InstallItem>& items,
                                 const std::function<bool(const fs::path&)>& last) {
    if (sodium_init() < 0) throw TransactionError(folder_, "libsodium cannot start");
    std::vector<const InstallItem*> files;
    std::vector<const InstallItem*> lastFiles;
    Journal journal;
    std::set<fs::path> folders;
    // Each prefix of the path is visited. Only missing folders are recorded, parents first and
    // once each, and a non-folder in the way fails before anything is changed.
    const auto addFolders = [&](const fs::path& relativeFolder) {
        fs::path walked;
        for (const fs::path& part : relativeFolder) {
            walked /= part;
            if (folders.count(walked) != 0) continue;
            const fs::path absolute = folder_ / walked;
            struct stat info;
            if (::lstat(absolute.c_str(), &info) == 0) {
                if (!S_ISDIR(info.st_mode))
                    throw TransactionError(absolute,
                                           absolute.string() + " is a file where a folder is needed");
                continue;
            }
            folders.insert(walked);
            journal.folders.push_back(walked);
        }
    };
    for (const InstallItem& item : items) {
        // Reserved names and paths that leave the folder are refused before anything is written.
        if (IsReservedName(item.relative.filename().string()))
            throw TransactionError(folder_ / item.relative,
                                   item.relative.string() + ": a name the installation keeps for itself");
        if (!IsSafeRelative(item.relative))
            throw TransactionError(folder_ / item.relative,
                                   "not below the folder: " + item.relative.string());
        if (item.folder) {
            addFolders(item.relative);
            continue;
        }
        addFolders(item.relative.parent_path());
        (last && last(item.relative) ? lastFiles : files).push_back(&item);
    }
    // journal.files follows the order of files, so index i in the staging loop refers to the same
    // item in both.
    files.insert(files.end(), lastFiles.begin(), lastFiles.end());
    for (const InstallItem* item : files) {
        JournalFile file;
        file.relative = item->relative;
        const fs::path target = folder_ / item->relative;
        struct stat info;
        // A folder at a file's target is refused. Anything else there, a link included, is marked
        // hadOld.
        if (::lstat(target.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode))
                throw TransactionError(target, target.string() + " is a folder where a file is needed");
            file.hadOld = true;
        }
        journal.files.push_back(std::move(file));
    }

    // The preparing journal exists before the first folder is created, so recovery finds and
    // undoes any run that stops after this point.
    WriteJournal(folder_, journal, Sync, OnStep);
    uint64_t stagedBytes = 0;
    try {
        for (const fs::path& created : journal.folders) {
            const fs::path absolute = folder_ / created;
            // EEXIST is accepted. chmod sets 0755 afterwards because mkdir's mode is narrowed by
            // the umask.
            if (::mkdir(absolute.c_str(), 0755) != 0 && errno != EEXIST)
                throw TransactionError(absolute, SystemError(absolute.string(), errno));
            ::chmod(absolute.c_str(), 0755);
            SyncFolder(absolute.parent_path(), Sync);
            OnStep("folder");
        }
        for (size_t i = 0; i < files.size(); ++i) {
            const fs::path target = folder_ / files[i]->relative;
            // Names of ours that an earlier run may have left.
            ::unlink(BackupPathOf(target).c_str());
            // The total runs across files: after a 100-byte file and a 50-byte one, the last
            // report is 150.
            const StagingProgress progress = [&](uint64_t more) {
                stagedBytes += more;
                OnProgress(stagedBytes);
            };
            // A Stage handler replaces the copy and receives no sync flag.
            const StagedFile written =
                Stage ? Stage(files[i]->source, StagedPathOf(target), files[i]->mode, progress)
                      : CopyStaged(files[i]->source, StagedPathOf(target), files[i]->mode, Sync, progress);
            journal.files[i].digested = true;
            journal.files[i].size = written.size;
            journal.files[i].sha256 = written.sha256;
            OnStep("staged");
        }
        SyncParents(folder_, journal, Sync);
        // From this write on, recovery may complete the installation instead of undoing it.
        journal.committing = true;
        WriteJournal(folder_, journal, Sync, OnStep);
    } catch (...) {
        // With committing reset, RollBack removes only staged files and created folders and leaves
        // the targets alone. Its own errors are swallowed so that the original exception goes on.
        journal.committing = false;
        try {
            RollBack(folder_, journal, Sync);
        } catch (const TransactionError&) {
        }
        throw;
    }
    try {
        // A failed commit is undone with backups restored. A TransactionError from RollBack then
        // goes on in place of the first one, and the journal stays.
        CommitForward(folder_, journal, Sync, OnStep);
    } catch (const TransactionError&) {
        RollBack(folder_, journal, Sync);
        throw;
    }
}

RecoveryOutcome RecoverInstallation(const fs::path& folder, bool sync) {
    ::unlink((folder / InstallJournalTemporaryName).c_str());
    const fs::path path = folder / InstallJournalName;
    if (!Exists(path)) return RecoveryOutcome::Nothing;
    if (sodium_init() < 0) return RecoveryOutcome::Failed;
    std::error_code ec;
    // The size is checked before any read.
    const uint64_t size = fs::file_size(path, ec);
    if (ec || size > kLargestJournal) return RecoveryOutcome::Failed;
    std::ifstream in(path, std::ios::binary);
    std::string text(size, '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(size))) return RecoveryOutcome::Failed;
    const std::optional<Journal> journal = ParseJournal(text);
    if (!journal) return RecoveryOutcome::Failed;
    // A journal that stays (it could not be removed) is an installation not yet ended: the next
    // start must find it again, and nothing may take it for done meanwhile.
    const auto ended = [&](RecoveryOutcome outcome) { return Exists(path) ? RecoveryOutcome::Failed : outcome; };
    try {
        // The installation is completed only when the journal is committing and every file
        // matches. A commit that fails falls through to the rollback.
        if (journal->committing && EveryFileIsThere(folder, *journal)) {
            try {
                CommitForward(folder, *journal, sync, [](std::string_view) {});
                return ended(RecoveryOutcome::Completed);
            } catch (const TransactionError&) {
                // Undone below.
            }
        }
        RollBack(folder, *journal, sync);
        return ended(RecoveryOutcome::RolledBack);
    } catch (const TransactionError&) {
        return RecoveryOutcome::Failed;
    }
}

RecoveryOutcome RecoverInstallationUnderLock(const fs::path& folder, const std::string& lockName) {
    // Most starts find nothing, and take no lock for it.
    if (!Exists(folder / InstallJournalName) && !Exists(folder / InstallJournalTemporaryName))
        return RecoveryOutcome::Nothing;
    QLockFile lock(QString::fromLocal8Bit((folder / lockName).c_str()));
    lock.setStaleLockTime(0);
    // tryLock(0) returns at once. A lock held elsewhere gives Nothing, and any other lock error
    // gives Failed. Recovery runs with the sync default of its declaration.
    if (!lock.tryLock(0)) {
        return lock.error() == QLockFile::LockFailedError ? RecoveryOutcome::Nothing
                                                          : RecoveryOutcome::Failed;
    }
    return RecoverInstallation(folder);
}
