/*
 * Reads local pages from regular files into the lines of a FetchedPage. FilePageSource picks the
 * path, either one recorded by Load or one derived from the address, and Start wraps it in a
 * FileFetch that reads on the next turn of the event loop. GiveBack keeps a few emptied line
 * lists, and Start reuses their storage for the next pages. ReadPageFile reads 64 KiB blocks
 * through a PageLineSplitter until the end of the file, an error or the cap. A zero byte near the
 * start marks a file that is not text.
 */
#include "fetch/filepage.h"

#include <QObject>
#include <QTimer>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "text/asciitext.h"
#include "text/windows1252.h"

namespace {

constexpr std::string_view kFileScheme = "file://";

// An empty path gives false without asking the filesystem. A missing or unreachable file reports
// through ec and also gives false instead of throwing.
bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// A file opened for reading that is a regular file when it is opened (checked on the open file,
// so that a path changed into a pipe or a device meanwhile never blocks nor streams forever).
class RegularFile {
public:
    // O_NONBLOCK lets the open itself return at once, even on a pipe with no writer. The size is
    // taken from the same fstat that checks the file type.
    explicit RegularFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        struct stat info {};
        // If fstat fails or the file is not regular, the descriptor is closed, so IsOpen is false
        // and size_ stays -1.
        if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))) Close();
        if (fd_ >= 0) size_ = static_cast<int64_t>(info.st_size);
    }
    ~RegularFile() { Close(); }
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int64_t Size() const { return size_; }
    // Bytes read into buffer, 0 at the end, -1 on an error.
    ssize_t Read(char* buffer, size_t size) {
        // A read interrupted by a signal (EINTR) is retried. Any other error returns -1 with errno
        // left as set.
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, size);
            if (got >= 0 || errno != EINTR) return got;
        }
    }

private:
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_;
    int64_t size_ = -1;
};

// Failed drops the lines and the truncation mark so that a failed page carries no partial text.
// Address, origin and any status already set are kept.
FetchedPage Failed(FetchedPage page, FetchFailure failure, std::string detail) {
    page.Lines.clear();
    page.Truncated = false;
    page.Failure = failure;
    page.Detail = std::move(detail);
    return page;
}

// A file read on the next turn of the event loop.
class FileFetch : public QObject, public PageFetch {
public:
    // The timer is tied to this object, so a fetch destroyed before the next turn never reads its
    // file. The done_ check in the lambda skips the read after Stop has already delivered.
    FileFetch(std::string address, std::string path, PageLineList room, int32_t charCap, PageDone done)
        : address_(std::move(address)), path_(std::move(path)), room_(std::move(room)), done_(std::move(done)) {
        QTimer::singleShot(0, this, [this, charCap] {
            // Not read once stopped.
            if (done_) Deliver(ReadPageFile(address_, path_, std::move(room_), charCap));
        });
    }

    // Stop delivers a page with no lines. Because Deliver empties done_, a Stop after delivery
    // does nothing, and the scheduled read is then skipped.
    void Stop() override {
        FetchedPage page;
        page.Address = address_;
        page.Origin = PageOrigin::File;
        page.Failure = FetchFailure::Stopped;
        Deliver(std::move(page));
    }

private:
    void Deliver(FetchedPage page) {
        // done_ is emptied before the call, so the page goes out at most once whichever path comes
        // first.
        if (PageDone done = std::exchange(done_, nullptr)) done(std::move(page));
    }

    std::string address_;
    std::string path_;
    PageLineList room_;
    PageDone done_;
};

}  // namespace

bool IsFileAddress(const std::string& address) {
    return LowerCaseAscii(address.substr(0, kFileScheme.size())) == kFileScheme;
}

std::string LocalPagePath(const std::string& address) {
    const std::string typed = Windows1252ToUtf8(address);
    if (!IsFileAddress(address)) return typed;
    // file:///path or file://localhost/path; the escapes stand for UTF-8 bytes.
    std::string_view rest = std::string_view(typed).substr(kFileScheme.size());
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return {};
    const std::string host = LowerCaseAscii(rest.substr(0, slash));
    if (!host.empty() && host != "localhost") return {};
    std::string_view path = rest.substr(slash);
    path = path.substr(0, path.find_first_of("?#"));
    return PercentDecoded(path);
}

FetchedPage ReadPageFile(const std::string& address, const std::string& path, PageLineList room, int32_t charCap) {
    FetchedPage page;
    // room is emptied but keeps its capacity, so lines from a given-back list never appear in this
    // page.
    room.clear();
    page.Lines = std::move(room);
    page.Address = address;
    page.Origin = PageOrigin::File;
    if (!IsRegularFile(path))
        return Failed(std::move(page), FetchFailure::Unreadable, "Fichier introuvable : " + Utf8ToWindows1252Lossy(path));
    RegularFile in(path);
    if (!in.IsOpen()) return Failed(std::move(page), FetchFailure::Unreadable, "Fichier illisible : " + Utf8ToWindows1252Lossy(path));
    int32_t fetched = 0;
    // The splitter appends to page.Lines and counts characters in fetched. Its Add returns false
    // once charCap is reached.
    PageLineSplitter splitter(page.Lines, fetched, charCap);
    char block[64 * 1024];
    bool going = true;
    bool first = true;
    bool failed = false;
    while (going) {
        const ssize_t got = in.Read(block, sizeof block);
        // got is 0 at the end of the file and -1 on an error. Both end the loop, but only -1 marks
        // the read as failed.
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        const std::string_view bytes(block, static_cast<size_t>(got));
        // Only the first block is probed, and within it at most TextProbeBytes (8000) bytes, fewer
        // if the file is shorter.
        if (first && bytes.substr(0, FilePageSource::TextProbeBytes).find('\0') != std::string_view::npos) {
            // Not text: an image, an archive, a document of a word processor. Read as every local
            // page is, but no page.
            page.Status = 200;
            return Failed(std::move(page), FetchFailure::NotHtml, {});
        }
        first = false;
        going = splitter.Add(bytes);
    }
    if (failed) return Failed(std::move(page), FetchFailure::Unreadable, "Fichier illisible : " + Utf8ToWindows1252Lossy(path));
    // Finish runs only when no Add refused input (short-circuit). The page is truncated when the
    // cap stopped the input or when Finish reports a cut.
    page.Truncated = !(going && splitter.Finish());
    page.Status = 200;
    // FullSize is the size fstat gave at open, and it is set only for truncated pages.
    if (page.Truncated) page.FullSize = in.Size();
    return page;
}

bool FilePageSource::Load(const std::string& address, const std::string& path) {
    // The file is checked by path and by opening it. The temporary RegularFile closes at the end
    // of the expression. Loading the same address again replaces its path.
    if (!IsRegularFile(path) || !RegularFile(path).IsOpen()) return false;
    paths_[address] = path;
    return true;
}

std::string FilePageSource::PathOf(const std::string& address) const {
    const auto it = paths_.find(address);
    // A path recorded by Load wins over the path the address itself names.
    return it != paths_.end() ? it->second : LocalPagePath(address);
}

bool FilePageSource::Serves(const std::string& address) const {
    // The last test asks the filesystem, so a plain path such as "/tmp/a.html" to an existing file
    // counts as served.
    return paths_.count(address) != 0 || IsFileAddress(address) || IsRegularFile(LocalPagePath(address));
}

std::unique_ptr<PageFetch> FilePageSource::Start(const std::string& address, PageDone done) {
    PageLineList room;
    // The most recently given-back list is reused; otherwise the page starts from an empty list.
    if (!room_.empty()) {
        room = std::move(room_.back());
        room_.pop_back();
    }
    return std::make_unique<FileFetch>(address, PathOf(address), std::move(room), charCap_, std::move(done));
}

void FilePageSource::GiveBack(PageLineList lines) {
    // A few pages' room is enough for the pages in flight of a run.
    constexpr size_t kKept = 4;
    // Lists beyond the fourth are dropped, and their storage is freed.
    if (room_.size() < kKept) room_.push_back(std::move(lines));
}
