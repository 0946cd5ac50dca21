/*
 * Extracts an update package and installs what it holds over the product's folder. ExtractPackage
 * hands ExtractArchive a check that refuses the user's files and content that does not fit twice
 * in the free space, and turns each archive failure into an ExtractionError with its
 * PackageProblem. Installer walks the source root twice: CheckTargets tests every target first,
 * then InstallAll lists every file and folder and hands them to an InstallTransaction. Its Stage
 * callback retries each file, and the LastFiles are installed after all others.
 */
#include "updater/installation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/installtransaction.h"
#include "platform/ziparchive.h"
#include "protocol/productfiles.h"
#include "text/asciitext.h"
#include "updater/ScruteFichiers.h"

namespace fs = std::filesystem;

namespace {

// The longest relative path installed.
constexpr size_t kMaxRelativePath = 1000;

// The nearest folder above path that exists already.
fs::path NearestExisting(fs::path path) {
    // Climbs from the parent upward until a folder exists or the root is reached; an error from
    // exists counts as missing. For "a/b/c" where nothing exists the parents are "a/b", "a", then
    // "", which gives ".".
    std::error_code ec;
    do {
        path = path.parent_path();
    } while (!path.empty() && !fs::exists(path, ec) && path != path.root_path());
    return path.empty() ? fs::path(".") : path;
}

// A package's entry below its PROGRAM folder that names one of the user's files.
void RefuseUsersFiles(const std::vector<ArchiveEntry>& entries, const std::vector<std::string>& extra) {
    for (const ArchiveEntry& entry : entries) {
        // Only entries whose first part is "program" in any letter case are checked; all others
        // are skipped.
        auto part = entry.path.begin();
        // On a file system that ignores case, "program" is the PROGRAM folder.
        if (part == entry.path.end() || LowerCaseAscii(part->string()) != "program") continue;
        // The entry and each folder above it: a folder named as one of the user's files would
        // stand where that file must go.
        fs::path relative;
        // For "PROGRAM/x/y.txt" this checks "x", then "x/y.txt".
        for (++part; part != entry.path.end(); ++part) {
            relative /= *part;
            if (const std::optional<UsersFile> file = UsersFileAt(relative.generic_string(), extra))
                throw ExtractionError(PackageProblem::UsersFile,
                                      "the package holds " + entry.path.generic_string() + ", " + file->what,
                                      relative.generic_string(), file->what);
        }
    }
}

}  // namespace

void ExtractPackage(const fs::path& archive, const fs::path& extractionFolder, uint64_t freeBytes,
                    const ExtractionHooks& hooks) {
    std::error_code ec;
    if (!fs::is_regular_file(archive, ec))
        throw ExtractionError(PackageProblem::Damaged, archive.string() + ": missing");
    // Runs on the archive's entries before anything is written. The content must fit in half the
    // free bytes: 600 bytes fit in 1200 free bytes but not in 1199, whose half rounds down to 599.
    const auto fits = [&](const std::vector<ArchiveEntry>& entries) {
        RefuseUsersFiles(entries, hooks.usersFiles);
        uint64_t total = 0;
        for (const ArchiveEntry& entry : entries) total += entry.size;
        if (total > freeBytes / 2)
            throw ExtractionError(PackageProblem::NoRoom, "the package's " + std::to_string(total) +
                                                              " bytes do not fit twice in " +
                                                              std::to_string(freeBytes) + " free bytes");
        if (hooks.onContent) hooks.onContent(total);
    };
    try {
        ExtractArchive(archive, extractionFolder, MaxPackageContentBytes, fits, hooks.progress);
    } catch (const ArchiveRefused& e) {
        static constexpr PackageProblem kProblems[] = {PackageProblem::Damaged, PackageProblem::Unsafe,
                                                       PackageProblem::TooLarge};
        // Picks the problem by the position of the refusal's value: the first is Damaged, the
        // second Unsafe, the third TooLarge.
        throw ExtractionError(kProblems[static_cast<int>(e.Problem())], e.what());
    } catch (const ArchiveError& e) {
        throw ExtractionError(PackageProblem::Unwritable, e.what());
    } catch (const fs::filesystem_error& e) {
        throw ExtractionError(PackageProblem::Unwritable, e.what());
    }
    // Reached only after a whole extraction; a failure to delete is ignored.
    fs::remove(archive, ec);
}

uint64_t FreeSpaceOf(const fs::path& folder) {
    std::error_code ec;
    const fs::space_info space = fs::space(folder, ec);
    // When the space cannot be read, the largest value means the fit check never refuses for room.
    return ec ? UINT64_MAX : space.available;
}

Installer::Installer(fs::path sourceRoot, fs::path targetRoot)
    : sourceRoot_(std::move(sourceRoot)), targetRoot_(std::move(targetRoot)) {}

fs::path Installer::RelativeOf(const std::string& path) const {
    // Drops the root and the separator after it: with root "/x/src", "/x/src/PROGRAM/a" gives
    // "PROGRAM/a". std::min gives an empty result for a path no longer than the root. The result
    // is cut to 1000 characters.
    std::string relative = path.substr(std::min(path.size(), sourceRoot_.string().size() + 1));
    if (relative.size() > kMaxRelativePath) relative.resize(kMaxRelativePath);
    return relative;
}

fs::path Installer::TargetOf(const std::string& path) const {
    return targetRoot_ / RelativeOf(path);
}

void Installer::CheckTargets() {
    const auto inTheWay = [](const fs::path& target, const char* why) {
        throw InstallError(target, target.string() + " " + why);
    };
    FolderWalk walk;
    walk.FileAction = [&](const std::string& path) {
        const fs::path target = TargetOf(path);
        std::error_code ec;
        // symlink_status judges a link at the target as the link itself, not as what it points to.
        const fs::file_status status = fs::symlink_status(target, ec);
        if (fs::is_directory(status)) inTheWay(target, "is a folder where the package has a file");
        if (fs::exists(status) && ::access(target.c_str(), W_OK) != 0) inTheWay(target, "cannot be written");
        const fs::path folder = target.parent_path();
        // The staged copy is written beside the target, so an existing parent must be writable and
        // searchable. A parent that is still missing is checked by FolderAction instead.
        if (fs::is_directory(folder, ec) && ::access(folder.c_str(), W_OK | X_OK) != 0)
            inTheWay(target, "lies in a folder that cannot be written");
    };
    walk.FolderAction = [&](const std::string& path) {
        const fs::path target = TargetOf(path);
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(target, ec);
        if (fs::exists(status) && !fs::is_directory(status))
            inTheWay(target, "is a file where the package has a folder");
        // A folder still to be created needs its nearest existing ancestor to be writable and
        // searchable.
        if (!fs::exists(status) && ::access(NearestExisting(target).c_str(), W_OK | X_OK) != 0)
            inTheWay(target, "cannot be created");
    };
    walk.WalkFolder(sourceRoot_.string(), "*.*", true);
}

void Installer::InstallAll() {
    CheckTargets();
    std::vector<InstallItem> items;
    FolderWalk walk;
    walk.FileAction = [&](const std::string& path) {
        struct stat info;
        // Keeps only the permission bits; a file whose stat fails is given 0644.
        const unsigned mode = ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0644;
        items.push_back({RelativeOf(path), path, mode});
    };
    walk.FolderAction = [&](const std::string& path) { items.push_back({RelativeOf(path), {}, 0755, true}); };
    walk.WalkFolder(sourceRoot_.string(), "*.*", true);

    InstallTransaction transaction(targetRoot_);
    transaction.OnProgress = [this](uint64_t staged) { OnProgress(staged); };
    // A false from Replace, a missing digest or a TransactionError each count as one failed try.
    // With 5 attempts, four waits of RetryDelay separate the five tries before InstallError.
    transaction.Stage = [this](const fs::path& source, const fs::path& staged, unsigned mode,
                               const StagingProgress& progress) {
        const fs::path target = TargetOf(source.string());
        for (int attempt = 1;; ++attempt) {
            try {
                if (!Replace) return CopyToStaged(source, staged, mode, true, progress);
                if (Replace(source, staged)) {
                    ::chmod(staged.c_str(), InstalledMode(mode));
                    if (const std::optional<StagedFile> digest = DigestOf(staged)) return *digest;
                }
            } catch (const TransactionError&) {
            }
            if (attempt >= Attempts) throw InstallError(target, "cannot replace " + target.string());
            Wait(RetryDelay);
        }
    };
    // Compares generic strings, so "PROGRAM/morvaneupdater" matches whatever the separator.
    const auto last = [this](const fs::path& relative) {
        return std::find(LastFiles.begin(), LastFiles.end(), relative.generic_string()) != LastFiles.end();
    };
    try {
        transaction.Install(items, last);
    } catch (const TransactionError& e) {
        throw InstallError(e.Target(), e.what());
    }
}
