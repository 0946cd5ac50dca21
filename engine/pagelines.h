#pragma once

// Cutting a received page into the lines the scanner reads, as its bytes arrive.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// Characters of line text kept per page (line separators not counted).
constexpr int32_t PageSizeCap = 124000;

// A character cap that never comes before the byte cap: the page is read up to PageByteCap.
constexpr int32_t NoPageSizeCap = INT32_MAX;

// Bytes of a page taken at most, whatever they hold (a page of empty lines never reaches the
// character cap); more counts as a page cut at the cap.
constexpr uint64_t PageByteCap = 16 << 20;

// The lines of a page: their text end to end in one buffer and where each ends, so that a page
// costs a few allocations however many lines it has; cleared, it keeps its room for the next
// page. Read like a vector of lines (each a view valid until the next change).
class PageLineList {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        const_iterator(const PageLineList* list, size_t index) : list_(list), index_(index) {}
        std::string_view operator*() const { return (*list_)[index_]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        const PageLineList* list_ = nullptr;
        size_t index_ = 0;
    };
    using iterator = const_iterator;
    using value_type = std::string_view;
    using size_type = size_t;

    PageLineList() = default;
    PageLineList(std::initializer_list<std::string_view> lines) {
        for (const std::string_view line : lines) push_back(line);
    }
    explicit PageLineList(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) push_back(line);
    }

    size_t size() const { return ends_.size(); }
    // Characters of all the lines together.
    size_t TextSize() const { return ends_.empty() ? 0 : ends_.back(); }
    bool empty() const { return ends_.empty(); }
    std::string_view operator[](size_t i) const {
        const size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(begin, ends_[i] - begin);
    }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, ends_.size()}; }

    // The lines stand end to end, in order, from here: TextSize() characters.
    const char* Data() const { return text_.data(); }
    // Where a character of a line stands in the lines set end to end.
    size_t Offset(const char* character) const { return static_cast<size_t>(character - text_.data()); }
    // Where line i begins in the lines set end to end.
    size_t LineBegin(size_t i) const { return i == 0 ? 0 : ends_[i - 1]; }

    // Adds a whole line (a line begun and not ended is dropped first).
    void push_back(std::string_view line) {
        DropOpenLine();
        text_.append(line);
        ends_.push_back(text_.size());
    }
    void clear() {
        text_.clear();
        ends_.clear();
    }

    // A line built piece by piece, in place after the whole lines: Extend adds to it, CloseLine
    // makes it a line when it is not empty, DropOpenLine forgets it. Until closed it is not part
    // of the list.
    void Extend(std::string_view piece) { text_.append(piece); }
    size_t OpenSize() const { return text_.size() - TextSize(); }
    void CloseLine() {
        if (OpenSize() != 0) ends_.push_back(text_.size());
    }
    void DropOpenLine() { text_.resize(TextSize()); }

    // The lines as strings of their own.
    std::vector<std::string> ToStrings() const { return {begin(), end()}; }

    bool operator==(const PageLineList& other) const {
        return ends_ == other.ends_ && std::string_view(text_).substr(0, TextSize()) ==
                                           std::string_view(other.text_).substr(0, TextSize());
    }
    bool operator==(const std::vector<std::string>& lines) const {
        return lines.size() == size() && std::equal(lines.begin(), lines.end(), begin());
    }

private:
    std::string text_;
    std::vector<size_t> ends_;
};

// Appends the non-empty lines of the bytes given, block after block, to lines, adding their
// lengths to fetchedChars. A line ends at CR, LF or CR LF, and at a byte 00 within it (the rest
// of that line is dropped). Once the total passes PageSizeCap, the line that crossed it and
// every line after it are dropped, and nothing more is taken (charCap instead of PageSizeCap
// when given).
class PageLineSplitter {
public:
    PageLineSplitter(PageLineList& lines, int32_t& fetchedChars, int32_t charCap = PageSizeCap)
        : lines_(lines), fetchedChars_(fetchedChars), charCap_(charCap) {}

    // Takes the next bytes; false once the cap has been passed (PageByteCap bytes included).
    bool Add(std::string_view bytes);

    // The bytes have ended: the last line counts even without its separator. False when the
    // cap has been passed.
    bool Finish();

    bool CapPassed() const { return capPassed_; }

    // Bytes taken so far.
    uint64_t Bytes() const { return bytes_; }

private:
    void EndLine();

    PageLineList& lines_;
    int32_t& fetchedChars_;
    int32_t charCap_;
    bool afterNul_ = false;
    bool capPassed_ = false;
    uint64_t bytes_ = 0;
};

// The whole of bytes at once: Add then Finish. Returns false when the total passed the cap.
bool LoadMemoFromMemoryStream(PageLineList& lines, std::string_view bytes, int32_t& fetchedChars);
