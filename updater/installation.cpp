#include "updater/installation.h"

#include <unistd.h>

#include <atomic>
#include <vector>

#include "platform/ziparchive.h"
#include "updater/ScruteFichiers.h"

namespace fs = std::filesystem;

namespace {

// The longest relative path installed.
constexpr size_t kMaxRelativePath = 1000;

std::string TemporaryName(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    return "." + target.filename().string() + ".maj" + std::to_string(counter++);
}

// The nearest folder above path that exists already.
fs::path NearestExisting(fs::path path) {
    std::error_code ec;
    do {
        path = path.parent_path();
    } while (!path.empty() && !fs::exists(path, ec) && path != path.root_path());
    return path.empty() ? fs::path(".") : path;
}

}  // namespace

void ExtractPackage(const fs::path& archive, const fs::path& extractionFolder, uint64_t freeBytes) {
    std::error_code ec;
    if (!fs::is_regular_file(archive, ec))
        throw ExtractionError(PackageProblem::Damaged, archive.string() + ": missing");
    const auto fits = [freeBytes](const std::vector<ArchiveEntry>& entries) {
        uint64_t total = 0;
        for (const ArchiveEntry& entry : entries) total += entry.size;
        if (total > freeBytes / 2)
            throw ExtractionError(PackageProblem::NoRoom, "the package's " + std::to_string(total) +
                                                              " bytes do not fit twice in " +
                                                              std::to_string(freeBytes) + " free bytes");
    };
    try {
        ExtractArchive(archive, extractionFolder, MaxPackageContentBytes, fits);
    } catch (const ArchiveRefused& e) {
        static constexpr PackageProblem kProblems[] = {PackageProblem::Damaged, PackageProblem::Unsafe,
                                                       PackageProblem::TooLarge};
        throw ExtractionError(kProblems[static_cast<int>(e.Problem())], e.what());
    } catch (const ArchiveError& e) {
        throw ExtractionError(PackageProblem::Unwritable, e.what());
    } catch (const fs::filesystem_error& e) {
        throw ExtractionError(PackageProblem::Unwritable, e.what());
    }
    fs::remove(archive, ec);
}

uint64_t FreeSpaceOf(const fs::path& folder) {
    std::error_code ec;
    const fs::space_info space = fs::space(folder, ec);
    return ec ? UINT64_MAX : space.available;
}

bool ReplaceFile(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    const fs::path temporary = target.parent_path() / TemporaryName(target);
    if (!fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec)) {
        fs::remove(temporary, ec);
        return false;
    }
    fs::permissions(temporary, fs::status(source, ec).permissions(), ec);
    fs::rename(temporary, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

Installer::Installer(fs::path sourceRoot, fs::path targetRoot)
    : sourceRoot_(std::move(sourceRoot)), targetRoot_(std::move(targetRoot)) {}

fs::path Installer::TargetOf(const std::string& path) const {
    std::string relative = path.substr(std::min(path.size(), sourceRoot_.string().size() + 1));
    if (relative.size() > kMaxRelativePath) relative.resize(kMaxRelativePath);
    return targetRoot_ / relative;
}

void Installer::InstallFile(const std::string& path) {
    const fs::path target = TargetOf(path);
    for (int attempt = 1; attempt <= Attempts; ++attempt) {
        if (Replace(path, target)) return;
        if (attempt < Attempts) Wait(RetryDelay);
    }
    throw InstallError(target, "cannot replace " + target.string());
}

void Installer::InstallFolder(const std::string& path) {
    const fs::path target = TargetOf(path);
    std::error_code ec;
    fs::create_directories(target, ec);
    if (!fs::is_directory(target, ec))
        throw InstallError(target, "cannot create the folder " + target.string());
}

void Installer::CheckTargets() {
    const auto inTheWay = [](const fs::path& target, const char* why) {
        throw InstallError(target, target.string() + " " + why);
    };
    FolderWalk walk;
    walk.FileAction = [&](const std::string& path) {
        const fs::path target = TargetOf(path);
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(target, ec);
        if (fs::is_directory(status)) inTheWay(target, "is a folder where the package has a file");
        if (fs::exists(status) && ::access(target.c_str(), W_OK) != 0) inTheWay(target, "cannot be written");
        const fs::path folder = target.parent_path();
        if (fs::is_directory(folder, ec) && ::access(folder.c_str(), W_OK | X_OK) != 0)
            inTheWay(target, "lies in a folder that cannot be written");
    };
    walk.FolderAction = [&](const std::string& path) {
        const fs::path target = TargetOf(path);
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(target, ec);
        if (fs::exists(status) && !fs::is_directory(status))
            inTheWay(target, "is a file where the package has a folder");
        if (!fs::exists(status) && ::access(NearestExisting(target).c_str(), W_OK | X_OK) != 0)
            inTheWay(target, "cannot be created");
    };
    walk.WalkFolder(sourceRoot_.string(), "*.*", true);
}

void Installer::InstallAll(const std::function<void()>& processMessages) {
    CheckTargets();
    FolderWalk walk;
    walk.FileAction = [this](const std::string& path) { InstallFile(path); };
    walk.FolderAction = [this](const std::string& path) { InstallFolder(path); };
    walk.ProcessMessages = processMessages;
    walk.WalkFolder(sourceRoot_.string(), "*.*", true);
}
