#pragma once

// Our unzip component, on libzip: extraction of a ZIP archive below a folder, stored paths
// restored, missing folders created, existing files overwritten, Unix permissions kept but for
// write permission to group and others and the setuid, setgid and sticky bits. An
// archive is checked whole before anything is written: an entry that would land outside the
// folder, a symbolic link, or damaged data refuses the whole archive.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Why an archive was refused or could not be extracted.
class ArchiveError : public std::runtime_error {
public:
    explicit ArchiveError(const std::string& what) : std::runtime_error(what) {}
};

struct ArchiveEntry {
    std::filesystem::path path;  // relative, safe
    bool directory = false;
    unsigned permissions = 0;  // rwx bits for owner, group, others; never writable by others
    uint64_t size = 0;
};

// The relative path an entry name stands for ("/" or "\" between its parts), or nothing when
// the name is empty, absolute, holds a drive letter, a ".." part or a character that no file
// name may hold.
std::optional<std::filesystem::path> SafeEntryPath(std::string_view name);

// Why an archive is refused.
enum class ArchiveProblem { Damaged, Unsafe, TooLarge };

class ArchiveRefused : public ArchiveError {
public:
    ArchiveRefused(ArchiveProblem problem, const std::string& what) : ArchiveError(what), problem_(problem) {}
    ArchiveProblem Problem() const { return problem_; }

private:
    ArchiveProblem problem_;
};

// Reads the whole archive and checks every entry and its data (CRC included); the entries, or
// ArchiveRefused naming the first problem. Names that clash (the same path twice once the
// separators are read, or a file where another entry needs a folder) are unsafe; archives whose
// content exceeds maxTotalBytes are too large. progress, when given, is called with the number of
// bytes of each block read; it may throw to abandon the work.
using ArchiveProgress = std::function<void(uint64_t bytes)>;
std::vector<ArchiveEntry> CheckArchive(const std::filesystem::path& archive, uint64_t maxTotalBytes,
                                       const ArchiveProgress& progress = {});

// Checks the archive, lets beforeWriting refuse it on its entries (by throwing), then extracts it
// below folder (created when missing). progress counts the bytes read by the check and then
// those written.
void ExtractArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                    uint64_t maxTotalBytes,
                    const std::function<void(const std::vector<ArchiveEntry>&)>& beforeWriting = {},
                    const ArchiveProgress& progress = {});
