#include "engine/procedureanalyse.h"

#include <cstring>
#include <limits>
#include <optional>

#include "engine/UnitTrelvoHTMLanalyse.h"
#include "engine/bytescan.h"
#include "engine/maincontent.h"
#include "engine/readability.h"
#include "engine/wordforms.h"
#include "text/asciitext.h"
#include "text/windows1252.h"

namespace {

// The scanner is no HTML parser: it recognises tags by a few upper-case prefixes only.
constexpr uint32_t kBoundary = 1u << 0;
constexpr uint32_t kTitleOn = 1u << 1;
constexpr uint32_t kTitleOff = 1u << 2;
constexpr uint32_t kHeadingOn = 1u << 3;   // with the heading level
constexpr uint32_t kHeadingOff = 1u << 4;  // with the heading level
constexpr uint32_t kLinkStart = 1u << 5;
constexpr uint32_t kLinkEnd = 1u << 6;
constexpr uint32_t kImage = 1u << 7;
constexpr uint32_t kSkipOn = 1u << 8;
constexpr uint32_t kSkipOff = 1u << 9;

constexpr std::string_view kPunctuation = ".,'\"!?;*/()-_";

constexpr std::array<bool, 256> PunctuationTable() {
    std::array<bool, 256> table{};
    for (const char c : kPunctuation) table[static_cast<unsigned char>(c)] = true;
    return table;
}

constexpr std::array<bool, 256> kIsPunctuation = PunctuationTable();

constexpr int kHeadingLevels = 5;
constexpr size_t kShortestCharsetTag = std::string_view("<charset=utf-8>").size();
constexpr size_t kLongestPrefix = 8;  // "<SCRIPT " and "</SCRIPT"

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// What a tag does, by its upper-cased beginning:
//   "<TITLE" title on; "</TITLE" boundary, title off;
//   "<H1".."<H5" boundary, heading on; "</H1".."</H5" heading off, and a boundary when ">"
//   follows at once;
//   "<A " boundary, link start; "</A" link end (every closing tag so beginning, "</ABBR>"
//   included, and whether or not the link had an address: an anchor like <A NAME=haut></A>
//   must not make the rest of the page link text), and a boundary for "</A>";
//   "<IMG " boundary, image; "<BR", "<TD", "<P" boundary;
//   "<SCRIPT ", "<STYLE " boundary, skip on; "</SCRIPT", "</STYLE" skip off.
uint32_t TagEffects(std::string_view tag, int& level) {
    const size_t n = std::min(tag.size(), kLongestPrefix);
    const auto at = [&](size_t i) { return i < n ? Upper(tag[i]) : '\0'; };
    // Whether the tag, upper-cased, begins with prefix.
    const auto starts = [&](const char* prefix) {
        size_t i = 0;
        while (prefix[i] != '\0' && at(i) == prefix[i]) ++i;
        return prefix[i] == '\0';
    };
    const auto headingDigit = [&](size_t i) { return at(i) >= '1' && at(i) <= '5' ? at(i) - '0' : 0; };
    if (n < 2) return 0;
    if (tag[1] == '/') {
        switch (at(2)) {
            case 'T':
                return starts("</TITLE") ? kBoundary | kTitleOff : 0u;
            case 'H':
                level = headingDigit(3);
                if (level == 0) return 0;
                return kHeadingOff | (at(4) == '>' ? kBoundary : 0u);
            case 'A':
                return kLinkEnd | (at(3) == '>' ? kBoundary : 0u);
            case 'S':
                return starts("</SCRIPT") || starts("</STYLE") ? kSkipOff : 0u;
            default:
                return 0;
        }
    }
    switch (at(1)) {
        case 'T':
            if (starts("<TITLE")) return kTitleOn;
            return at(2) == 'D' ? kBoundary : 0u;
        case 'H':
            level = headingDigit(2);
            return level != 0 ? kBoundary | kHeadingOn : 0u;
        case 'A':
            return at(2) == ' ' ? kBoundary | kLinkStart : 0u;
        case 'I':
            return starts("<IMG ") ? kBoundary | kImage : 0u;
        case 'B':
            return at(2) == 'R' ? kBoundary : 0u;
        case 'P':
            return kBoundary;
        case 'S':
            return starts("<SCRIPT ") || starts("<STYLE ") ? kBoundary | kSkipOn : 0u;
        default:
            return 0;
    }
}

// Whether text holds word (upper case), letters compared without their case.
bool ContainsNoCase(std::string_view text, std::string_view word) {
    if (word.empty() || text.size() < word.size()) return word.empty();
    for (size_t i = 0; i + word.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < word.size() && Upper(text[i + k]) == word[k]) ++k;
        if (k == word.size()) return true;
    }
    return false;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Whether a tag of the text, read from its "<" to its ">" as the scanner reads it, holds
// "CHARSET=" in any letter case.
bool AnyTagNamesCharset(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (true) {
        const char* open = FindByte(p, end, '<');
        if (open == end) return false;
        const char* close = FindByte(open, end, '>');
        if (close == end) return false;  // an unfinished tag is no tag
        const std::string_view tag(open, static_cast<size_t>(close + 1 - open));
        if (FindBeforeEquals(tag, "CHARSET") != std::string_view::npos) return true;
        p = close + 1;
    }
}

// A page whose tags say nothing of its character set, whose bytes are all valid UTF-8 and hold
// at least one from 80 up. The lines stand end to end, tags read over them as the scanner does;
// each line is checked on its own, as the bytes between them were no part of a character.
bool UndeclaredUtf8(const PageLineList& lines) {
    const std::string_view text(lines[0].data(), lines.TextSize());
    if (FindHighByte(text.data(), text.data() + text.size()) == text.data() + text.size()) return false;
    if (AnyTagNamesCharset(text)) return false;
    for (const std::string_view line : lines) {
        if (!IsValidUtf8(line)) return false;
    }
    return true;
}

// The text collected since the last block boundary. Most often it is one run of the page's text
// (the lines stand end to end in one buffer), read where it stands; it is copied to the
// engine's buffer only once a tab or a tag splits it. A space added after a run is only noted.
class PendingText {
public:
    explicit PendingText(std::string& buffer) : buffer_(buffer) { buffer_.clear(); }

    bool Empty() const { return !owned_ && size_ == 0; }

    void Append(const char* text, size_t size) {
        if (!owned_) {
            if (size_ == 0) {
                first_ = text;
                data_ = text;
                size_ = size;
                return;
            }
            if (!spaceAfter_ && data_ + size_ == text) {
                size_ += size;
                return;
            }
            buffer_.assign(data_, size_);
            if (spaceAfter_) buffer_ += ' ';
            owned_ = true;
            spaceAfter_ = false;
        }
        buffer_.append(text, size);
    }

    // One space after the text (two read as one: a space only ends the word before it).
    void AddSpace() {
        if (owned_) {
            buffer_ += ' ';
        } else if (size_ != 0) {
            spaceAfter_ = true;
        }
    }

    std::string_view Text() const {
        return owned_ ? std::string_view(buffer_) : std::string_view(data_, size_);
    }
    bool SpaceAfter() const { return spaceAfter_; }
    // Where the text began in the page's lines.
    const char* First() const { return first_; }

    void Clear() {
        if (owned_) buffer_.clear();
        owned_ = false;
        size_ = 0;
        spaceAfter_ = false;
    }

private:
    std::string& buffer_;
    bool owned_ = false;  // the text is in buffer_, else at data_
    const char* data_ = nullptr;
    const char* first_ = nullptr;
    size_t size_ = 0;
    bool spaceAfter_ = false;
};

// Reads the page lines once, as the scanner rules say: text goes to the pending text, tags
// switch the element context, and every text is handed to the engine's AddBlock with the kind
// of the context it stands in. The buffers are the engine's, kept from page to page.
class PageScanner {
public:
    PageScanner(AnalysisEngine& engine, std::string& pending, std::string& tag, std::string& converted,
                const PageLineList& lines, const MainContent* within)
        : engine_(engine), pending_(pending), tag_(tag), converted_(converted), lines_(lines) {
        if (within != nullptr) {
            within_.emplace(*within);
            content_ = within;
        }
    }

    void Read(bool answerSaysUtf8) {
        if (lines_.empty()) return;
        std::string_view first = lines_[0];
        // A byte-order mark is no text; it says UTF-8, as the answer's header may. A page that
        // says nothing of its character set is read as UTF-8 when it plainly is.
        const bool bom = first.substr(0, kByteOrderMark.size()) == kByteOrderMark;
        if (bom) first.remove_prefix(kByteOrderMark.size());
        utf8_ = bom || answerSaysUtf8 || UndeclaredUtf8(lines_);
        bool firstLine = true;
        for (const std::string_view line : lines_) {
            ReadLine(firstLine ? first : line);
            firstLine = false;
        }
        // The text after the last boundary is a block too; a tag the page leaves open is dropped
        // with the text before it.
        if (!inTag_) Flush();
    }

private:
    void ReadLine(std::string_view line) {
        const char* p = line.data();
        const char* end = p + line.size();
        while (p < end) {
            if (inTag_) {
                // A tag begun on an earlier line.
                const char* close = FindByte(p, end, '>');
                const char* stop = close != end ? close + 1 : end;
                tag_.append(p, static_cast<size_t>(stop - p));
                p = stop;
                if (close != end) {
                    inTag_ = false;
                    HandleTag(tag_);
                }
                continue;
            }
            // Text up to the next tag; a tab in it is dropped.
            const char* open = FindEither(p, end, '<', '\t');
            if (open != p) pending_.Append(p, static_cast<size_t>(open - p));
            p = open;
            if (open == end) break;
            if (*open == '\t') {
                ++p;
                continue;
            }
            pending_.AddSpace();
            tagStart_ = p;
            const char* close = FindByte(p, end, '>');
            if (close != end) {
                // The whole tag on this line: read where it stands.
                HandleTag(std::string_view(p, static_cast<size_t>(close + 1 - p)));
                p = close + 1;
            } else {
                tag_.assign(p, static_cast<size_t>(end - p));
                inTag_ = true;
                p = end;
            }
        }
    }

    void HandleTag(std::string_view tag) {
        // Only a tag that can hold "charset=utf-8" is looked into, and first for its "8", which
        // few tags have.
        if (!utf8_ && tag.size() >= kShortestCharsetTag &&
            FindByte(tag.data(), tag.data() + tag.size(), '8') != tag.data() + tag.size() &&
            FindBeforeEquals(tag, "CHARSET") != std::string_view::npos && ContainsNoCase(tag, "UTF-8")) {
            utf8_ = true;
        }
        int level = 0;
        const uint32_t effects = TagEffects(tag, level);
        if (effects == 0) return;
        if (effects & kBoundary) Flush();
        if (effects & kSkipOn) skipping_ = true;
        if (effects & kSkipOff) {
            skipping_ = false;
            pending_.Clear();
        }
        if (effects & kImage) {
            AddAttribute("alt", tag, ekImgAlt);
            AddAttribute("title", tag, ekImgTitle);
        }
        if (effects & kLinkEnd) inLink_ = false;
        if (effects & kLinkStart) {
            inLink_ = true;
            AddAttribute("title", tag, ekATitle);
        }
        if (effects & kTitleOn) inTitle_ = true;
        if (effects & kHeadingOn) inHeading_[level] = true;
        if (effects & kTitleOff) inTitle_ = false;
        if (effects & kHeadingOff) inHeading_[level] = false;
    }

    // An attribute's value, when there is one, is a block of its own, whatever the context.
    void AddAttribute(std::string_view name, std::string_view tag, int32_t kind) {
        const bool outside = within_ && !Counted(lines_.Offset(tagStart_));
        std::string_view value = AttributeValue(name, tag);
        if (value.empty()) return;
        // Read as the pending text is at a flush.
        if (utf8_ && !IsAscii(value) && Utf8ToWindows1252(value, converted_) && !converted_.empty())
            value = converted_;
        if (outside) {
            engine_.CountOutside(value);
        } else {
            engine_.AddBlock(value, kind);
        }
    }

    // The pending text becomes a block of the current kind, unless skipping; then it is emptied.
    void Flush() {
        // The page's title counts wherever the main content lies.
        if (!pending_.Empty() && !skipping_) {
            const bool outside = within_ && Kind() != ekTitle && !Counted(lines_.Offset(pending_.First()));
            std::string_view text = pending_.Text();
            // Text all ASCII reads the same in UTF-8; text that is not valid UTF-8 stays as it is.
            if (utf8_ && !IsAscii(text) && Utf8ToWindows1252(text, converted_) && !converted_.empty())
                text = converted_;
            // What lies outside the main content still counts among the words of the whole page.
            if (outside) {
                engine_.CountOutside(text, pending_.SpaceAfter());
            } else {
                engine_.AddBlock(text, Kind(), pending_.SpaceAfter());
            }
        }
        pending_.Clear();
    }

    // Whether what begins at the offset counts: it lies in the main content or its heading.
    bool Counted(size_t offset) { return within_->Contains(offset) || content_->InHeadline(offset); }

    int32_t Kind() const {
        if (inTitle_) return ekTitle;
        constexpr std::array<int32_t, kHeadingLevels + 1> kHeadingKinds = {0, ekH1, ekH2, ekH3, ekH4, ekH5};
        for (int level = 1; level <= kHeadingLevels; ++level) {
            if (inHeading_[level]) return kHeadingKinds[level];
        }
        return inLink_ ? ekA : ekBody;
    }

    AnalysisEngine& engine_;
    PendingText pending_;
    std::string& tag_;        // a tag that runs over the end of its line
    std::string& converted_;  // the pending text read as UTF-8
    const PageLineList& lines_;
    std::optional<MainContentCursor> within_;  // the main content, when only it counts
    const MainContent* content_ = nullptr;
    const char* tagStart_ = nullptr;  // the "<" of the tag being read, in the lines
    bool inTag_ = false;

    // The element context.
    bool inTitle_ = false;
    std::array<bool, kHeadingLevels + 1> inHeading_{};  // levels 1 to 5
    bool inLink_ = false;
    bool skipping_ = false;
    bool utf8_ = false;  // the page is read as UTF-8
};

}  // namespace

AnalysisEngine::AnalysisEngine(const TdataM& dataM) : dataM_(dataM) {
    // Stop words have negative ids: stop word -id is stopwordlist()[-id - 1].
    const std::vector<std::string>& stopWords = dataM_.stopwordlist();
    for (size_t i = 0; i < stopWords.size(); ++i) {
        const uint64_t hash = WordIndex::Hash(stopWords[i]);
        if (KnownWord(stopWords[i], hash) == 0) knownWords_.Insert(hash, -static_cast<int32_t>(i + 1));
    }
    InitAnalysis();
}

AnalysisEngine::~AnalysisEngine() = default;

const SyllableCounter& AnalysisEngine::Syllables() {
    if (!syllables_) syllables_ = std::make_unique<SyllableCounter>();
    return *syllables_;
}

void AnalysisEngine::InitAnalysis() {
    Use(AnalysisSettings{});
    ResetPageCounters();
}

void AnalysisEngine::Use(const AnalysisSettings& settings) {
    minWordLength_ = settings.MinWordLength;
    removeAccents_ = settings.RemoveAccents;
    splitTypographic_ = settings.SplitTypographic;
    wordForms_ = settings.WordForms;
    keepBodyTexts_ = settings.WithPageInfo;
}

void AnalysisEngine::ResetPageCounters() {
    significantWords_ = 0;
    ignoredWords_ = 0;
    outsideWords_ = 0;
    // The id lists of the blocks are kept for the blocks of the next page.
    for (Block& block : blocks_) {
        if (block.WordIds.capacity() == 0) continue;
        block.WordIds.clear();
        spareWordIds_.push_back(std::move(block.WordIds));
    }
    blocks_.clear();
    bodyTexts_.clear();
    maxBlockWords_ = 0;
    textLength_ = 0;
}

int32_t AnalysisEngine::WordId(std::string_view word) const {
    const int32_t id = KnownWord(word, WordIndex::Hash(word));
    return id > 0 ? id : 0;
}

int32_t AnalysisEngine::KnownWord(std::string_view word, uint64_t hash) const {
    const std::vector<std::string>& stopWords = dataM_.stopwordlist();
    return knownWords_.FindWith(word, hash, [&](int32_t id) -> const std::string& {
        return id > 0 ? vocabulary_[static_cast<size_t>(id - 1)] : stopWords[static_cast<size_t>(-id - 1)];
    });
}

// Inlined in AddBlock, its one user, which calls it for every piece.
[[gnu::always_inline]] inline void AnalysisEngine::AddPiece(std::string_view piece) {
    // Characters 0 to 32 at either end are no part of the word.
    if (static_cast<unsigned char>(piece.front()) <= 32 || static_cast<unsigned char>(piece.back()) <= 32) {
        piece = TrimControls(piece);
        if (piece.empty()) return;
    }
    if (static_cast<int64_t>(piece.size()) < minWordLength_) {
        ++ignoredWords_;
        return;
    }
    // One search tells a stop word, a word already met and a new word apart.
    const uint64_t hash = WordIndex::Hash(piece);
    int32_t id = KnownWord(piece, hash);
    if (id < 0) {
        ++ignoredWords_;
        return;
    }
    if (id == 0) {
        if (countOnly_) {
            ++significantWords_;
            return;
        }
        vocabulary_.emplace_back(piece);
        id = static_cast<int32_t>(vocabulary_.size());
        knownWords_.Insert(hash, id);
    }
    ++significantWords_;
    wordIds_.push_back(id);
}

void AnalysisEngine::CountOutside(std::string_view text, bool spaceAfter) {
    const int32_t significant = significantWords_;
    const int32_t ignored = ignoredWords_;
    countOnly_ = true;
    AddBlock(text, 0, spaceAfter);
    countOnly_ = false;
    outsideWords_ += significantWords_ - significant;
    significantWords_ = significant;
    ignoredWords_ = ignored;
}

void AnalysisEngine::AddBlock(std::string_view text, int32_t kind, bool spaceAfter) {
    if (text.substr(0, 2) == "/*") return;
    std::string_view source = text;
    if (std::memchr(text.data(), '&', text.size()) != nullptr) {
        decoded_.assign(text);
        DecodeEntitiesInPlace(decoded_);
        source = decoded_;
    }
    if (keepBodyTexts_ && kind == ekBody) bodyTexts_.emplace_back(source);
    // Lower case, punctuation to spaces and, when asked, accents folded, in one pass: each step
    // turns one character into at most one. The words are taken as the pass meets the spaces,
    // each written from the start of normal_.
    if (table_ == nullptr || tableRemovesAccents_ != removeAccents_ ||
        tableSplitsTypographic_ != splitTypographic_) {
        table_ = &TableFor(removeAccents_, splitTypographic_);
        tableRemovesAccents_ = removeAccents_;
        tableSplitsTypographic_ = splitTypographic_;
    }
    const NormalTable& table = *table_;
    normal_.resize(source.size());
    char* const word = normal_.data();
    char* end = word;
    wordIds_.clear();
    const char* const stop = source.data() + source.size();
    for (const char* p = source.data(); p != stop; ++p) {
        const int16_t to = table[static_cast<unsigned char>(*p)];
        if (to > ' ') {
            *end++ = static_cast<char>(to);
        } else if (to == ' ') {
            if (end != word) {
                AddPiece(std::string_view(word, static_cast<size_t>(end - word)));
                end = word;
            } else {
                // A space stays a space in every table: a run of them ends nothing.
                while (p + 1 != stop && p[1] == ' ') ++p;
            }
        } else if (to >= 0) {
            *end++ = static_cast<char>(to);
        }
    }
    if (spaceAfter && end != word) {
        AddPiece(std::string_view(word, static_cast<size_t>(end - word)));
        end = word;
    }
    // After the last space, pieces of at most 999 characters, the 1000th of each dropped.
    constexpr size_t kNoSpaceLimit = 1000;
    std::string_view rest(word, static_cast<size_t>(end - word));
    for (; rest.size() >= kNoSpaceLimit; rest.remove_prefix(kNoSpaceLimit))
        AddPiece(rest.substr(0, kNoSpaceLimit - 1));
    if (!rest.empty()) AddPiece(rest);
    if (wordIds_.empty() || countOnly_) return;

    Block& block = blocks_.emplace_back();
    if (!spareWordIds_.empty()) {
        block.WordIds = std::move(spareWordIds_.back());
        spareWordIds_.pop_back();
    }
    block.WordIds.assign(wordIds_.begin(), wordIds_.end());
    block.Kind = kind;
    block.WordCount = static_cast<int32_t>(wordIds_.size());
    maxBlockWords_ = std::max(maxBlockWords_, block.WordCount);
}

void AnalysisEngine::AnalysePage(const PageLineList& lines, const MainContent* within, bool declaresUtf8) {
    textLength_ = TextLengthOf(lines);
    PageScanner(*this, pending_, tag_, converted_, lines, within).Read(declaresUtf8);
}

PageFigures AnalysisEngine::SummarisePage(std::string_view keyword, int32_t statusCode) {
    PageFigures figures;
    figures.Summary = {significantWords_, ignoredWords_, statusCode, textLength_};

    keywordIds_.clear();
    if (wordForms_ && !forms_) forms_ = std::make_unique<WordForms>();
    if (wordForms_) forms_->Update(vocabulary_);
    ForEachPiece(LowerCaseWindows1252(keyword), [&](std::string_view piece) {
        if (piece.empty() || vocabulary_.empty()) return;
        const int32_t id = WordId(piece);
        if (wordForms_) {
            // A stop word or a word too short to count stays without forms, as it stays
            // without occurrences.
            const std::string_view bare = StripElision(piece);
            if (KnownWord(piece, WordIndex::Hash(piece)) >= 0 &&
                static_cast<int64_t>(bare.size()) >= minWordLength_) {
                const std::vector<int32_t> same = forms_->SameForm(piece);
                if (!same.empty()) {
                    keywordIds_.insert(keywordIds_.end(), same.begin(), same.end());
                    return;
                }
            }
        }
        if (id != 0) keywordIds_.push_back(id);
    });

    // How many times each id stands in keywordIds_.
    std::unordered_map<int32_t, int64_t> repeats;
    for (const int32_t id : keywordIds_) ++repeats[id];

    std::array<int32_t, DisplayRowCount + 1> rowOfKind{};
    for (int row = 1; row <= DisplayRowCount; ++row) rowOfKind[ElementRows[row].Kind] = row;

    std::array<int64_t, DisplayRowCount + 1> occurrences{};
    for (const Block& block : blocks_) {
        const int32_t row = block.Kind >= 1 && block.Kind <= DisplayRowCount ? rowOfKind[block.Kind] : 0;
        if (row == 0) continue;
        ++figures.Rows[row].Blocks;
        figures.Rows[row].Words += block.WordCount;
        if (repeats.empty()) continue;
        for (const int32_t id : block.WordIds) {
            const auto it = repeats.find(id);
            if (it != repeats.end()) occurrences[row] += it->second;
        }
    }
    for (int row = 1; row <= DisplayRowCount; ++row) {
        ElementStats& stats = figures.Rows[row];
        stats.Occurrences =
            static_cast<int32_t>(std::min<int64_t>(occurrences[row], std::numeric_limits<int32_t>::max()));
        stats.Density = DensityOf(occurrences[row], stats.Words);
    }
    return figures;
}

const AnalysisEngine::NormalTable& AnalysisEngine::PlainTable() {
    static const NormalTable table = [] {
        NormalTable t{};
        for (int c = 0; c < 256; ++c) {
            char to = LowerWindows1252(static_cast<char>(c));
            if (kIsPunctuation[static_cast<unsigned char>(to)]) to = ' ';
            t[c] = static_cast<unsigned char>(to);
        }
        return t;
    }();
    return table;
}

const AnalysisEngine::NormalTable& AnalysisEngine::FoldingTable() {
    static const NormalTable table = [] {
        NormalTable t = PlainTable();
        const EntityTable& entities = BuildEntityTable();
        for (int c = 0; c < 256; ++c) {
            if (t[c] < 0) continue;
            if (const std::string* plain = entities.FoldOf(static_cast<unsigned char>(t[c])))
                t[c] = plain->empty() ? int16_t{-1} : static_cast<unsigned char>((*plain)[0]);
        }
        return t;
    }();
    return table;
}

const AnalysisEngine::NormalTable& AnalysisEngine::TableFor(bool removeAccents, bool splitTypographic) {
    struct Tables {
        NormalTable plain = PlainTable();
        NormalTable folding = FoldingTable();
        NormalTable plainSplitting = Splitting(plain);
        NormalTable foldingSplitting = Splitting(folding);

        static NormalTable Splitting(NormalTable t) {
            for (const char c : TypographicPunctuation) t[static_cast<unsigned char>(c)] = ' ';
            return t;
        }
    };
    static const Tables tables;
    if (splitTypographic) return removeAccents ? tables.foldingSplitting : tables.plainSplitting;
    return removeAccents ? tables.folding : tables.plain;
}

std::string SplitPunctuation(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (kIsPunctuation[static_cast<unsigned char>(c)]) c = ' ';
    }
    return out;
}

int32_t DensityOf(int64_t occurrences, int64_t words) {
    if (occurrences <= 0 || words <= 0) return -1;
    const int64_t scaled = occurrences * 100;
    int64_t density = scaled / words;
    const int64_t twiceRest = 2 * (scaled % words);
    if (twiceRest > words || (twiceRest == words && density % 2 != 0)) ++density;
    return static_cast<int32_t>(std::min<int64_t>(density, std::numeric_limits<int32_t>::max()));
}

int32_t TextLengthOf(const PageLineList& lines) {
    // Each line with its CR LF.
    const int64_t length = static_cast<int64_t>(lines.TextSize()) + 2 * static_cast<int64_t>(lines.size());
    return static_cast<int32_t>(std::min<int64_t>(length, std::numeric_limits<int32_t>::max()));
}

std::string_view TrimControls(std::string_view text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= 32) ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32) --last;
    return text.substr(first, last - first);
}
