#include "engine/pagelines.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Where the next CR, LF and byte 00 stand in a block of bytes, each looked for with memchr only
// once the reader has passed the one found before: a page without CR or 00 costs one search
// for each per block, not per line.
class LineEnds {
public:
    explicit LineEnds(std::string_view bytes) : bytes_(bytes) {}

    // Position of the first CR or LF (and of the first byte 00 when withNul) from pos, or the
    // size.
    size_t From(size_t pos, bool withNul) {
        size_t end = std::min(Next(lf_, '\n', pos), Next(cr_, '\r', pos));
        if (withNul) end = std::min(end, Next(nul_, '\0', pos));
        return end;
    }

private:
    // The next c at or after pos; found is where the last search found it (npos: never looked).
    size_t Next(size_t& found, char c, size_t pos) {
        if (found == std::string_view::npos || (found < pos && found != bytes_.size())) {
            const void* at = std::memchr(bytes_.data() + pos, c, bytes_.size() - pos);
            found = at != nullptr ? static_cast<size_t>(static_cast<const char*>(at) - bytes_.data())
                                  : bytes_.size();
        }
        return found;
    }

    std::string_view bytes_;
    size_t lf_ = std::string_view::npos;
    size_t cr_ = std::string_view::npos;
    size_t nul_ = std::string_view::npos;
};

}  // namespace

void PageLineSplitter::EndLine() {
    lines_.CloseLine();
    afterNul_ = false;
}

bool PageLineSplitter::Add(std::string_view bytes) {
    bytes_ += bytes.size();
    if (bytes_ > PageByteCap) {
        lines_.DropOpenLine();
        capPassed_ = true;
    }
    size_t pos = 0;
    LineEnds lineEnds(bytes);
    while (!capPassed_ && pos < bytes.size()) {
        if (afterNul_) {
            // The rest of a line after a byte 00 is dropped.
            const size_t end = lineEnds.From(pos, false);
            if (end == bytes.size()) return true;
            EndLine();
            pos = end + 1;
            continue;
        }
        const size_t end = lineEnds.From(pos, true);
        const size_t length = end - pos;
        const int64_t total = static_cast<int64_t>(fetchedChars_) + static_cast<int64_t>(length);
        fetchedChars_ = static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
        if (total > charCap_) {
            lines_.DropOpenLine();
            capPassed_ = true;
            return false;
        }
        if (lines_.OpenSize() == 0 && end != bytes.size() && bytes[end] != '\0') {
            // A whole line within the block goes to the list as it stands.
            if (length != 0) lines_.push_back(bytes.substr(pos, length));
            pos = end + 1;
            continue;
        }
        lines_.Extend(bytes.substr(pos, length));
        if (end == bytes.size()) return true;
        if (bytes[end] == '\0') {
            afterNul_ = true;
        } else {
            EndLine();
        }
        pos = end + 1;
    }
    return !capPassed_;
}

bool PageLineSplitter::Finish() {
    if (!capPassed_) EndLine();
    return !capPassed_;
}

bool LoadMemoFromMemoryStream(PageLineList& lines, std::string_view bytes, int32_t& fetchedChars) {
    PageLineSplitter splitter(lines, fetchedChars);
    return splitter.Add(bytes) && splitter.Finish();
}
