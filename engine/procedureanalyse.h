#pragma once

// The analysis engine: settings, page text, vocabulary, blocks and counters of the page being
// analysed, the HTML scanner that fills them and the summary that turns them into figures.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/datamodule.h"
#include "engine/pagelines.h"
#include "engine/wordindex.h"

struct MainContent;
class WordForms;
class SyllableCounter;

// How a run reads its pages: the keyword, the rules that cut text into words, and what it adds
// to the figures.
struct AnalysisSettings {
    std::string Keyword;  // as the run measures it (folded when accents are removed), Windows-1252
    int32_t MinWordLength = 3;
    bool RemoveAccents = true;
    // Also split words at the typographic apostrophes and quotes, dashes and ellipsis.
    bool SplitTypographic = false;
    size_t TermLimit = 0;     // frequent terms (and gap terms) kept per page, 0 for none
    bool WithChecks = false;  // the page checks
    // Count only the page's main content (TITLE stays the page's); the whole page when it has none.
    bool MainContentOnly = false;
    bool KeepText = false;  // the page's text, as counted, kept with its figures
    // A keyword word also matches the page's words of the same French form (hôtel, hôtels).
    bool WordForms = false;
    bool WithPageInfo = false;  // what the page tells search engines, and its readability
};

// Settings with only the word rules given.
inline AnalysisSettings WordRules(bool removeAccents, bool splitTypographic = false) {
    AnalysisSettings settings;
    settings.RemoveAccents = removeAccents;
    settings.SplitTypographic = splitTypographic;
    return settings;
}

// Element kind codes carried by every block.
enum ElementKind : int32_t {
    ekTitle = 1,
    ekH1 = 2,
    ekH2 = 3,
    ekA = 4,
    ekBody = 5,
    ekImgAlt = 6,
    ekImgTitle = 7,
    ekATitle = 8,
    ekH3 = 9,
    ekH4 = 10,
    ekH5 = 11,
};

struct DisplayRow {
    int32_t Kind;
    const char* Label;
};

// Number of display rows; row 0 is the header row of the result grid and carries no kind.
constexpr int DisplayRowCount = 11;

// The order in which every grid and chart shows the kinds.
inline constexpr std::array<DisplayRow, DisplayRowCount + 1> ElementRows = {{
    {0, ""},
    {ekTitle, "TITLE"},
    {ekH1, "H1"},
    {ekH2, "H2"},
    {ekH3, "H3"},
    {ekH4, "H4"},
    {ekH5, "H5"},
    {ekBody, "BODY"},
    {ekA, "A"},
    {ekATitle, "A.title"},
    {ekImgTitle, "IMG.title"},
    {ekImgAlt, "IMG.alt"},
}};

struct Block {
    int32_t WordCount = 0;
    int32_t Kind = 0;
    std::vector<int32_t> WordIds;  // vocabulary ids in text order
};

struct PageSummary {
    int32_t SignificantWords = 0;
    int32_t IgnoredWords = 0;
    int32_t StatusCode = 0;
    int32_t TextLength = 0;
};

// Density is -1 when the keyword does not occur.
struct ElementStats {
    int32_t Blocks = 0;
    int32_t Words = 0;
    int32_t Occurrences = 0;
    int32_t Density = -1;
};

// Figures of one page: its summary and one ElementStats per display row 1 to 11 (0 unused).
struct PageFigures {
    PageSummary Summary;
    std::array<ElementStats, DisplayRowCount + 1> Rows;
};

class AnalysisEngine {
public:
    explicit AnalysisEngine(const TdataM& dataM);
    ~AnalysisEngine();
    AnalysisEngine(const AnalysisEngine&) = delete;
    AnalysisEngine& operator=(const AnalysisEngine&) = delete;

    // Start-up values of the word rules and counters.
    void InitAnalysis();

    // The word rules of the settings, for the pages from now on.
    void Use(const AnalysisSettings& settings);
    bool RemovesAccents() const { return removeAccents_; }
    bool SplitsTypographic() const { return splitTypographic_; }
    bool MatchesWordForms() const { return wordForms_; }

    // The French syllables, the hyphenation patterns loaded at the first call.
    const SyllableCounter& Syllables();

    // Counters and blocks of the page about to be fetched back to zero.
    void ResetPageCounters();

    // Cuts the page lines into blocks (see the scanner rules in the source). Given the page's
    // main content (found in the same lines), only the blocks that begin inside it are recorded,
    // and only the attributes of its tags. declaresUtf8: the answer named the UTF-8 character set.
    void AnalysePage(const PageLineList& lines, const MainContent* within = nullptr, bool declaresUtf8 = false);

    // Normalises a text and records at most one block of the given kind. With spaceAfter, the
    // text is read as if a space followed it.
    void AddBlock(std::string_view text, int32_t kind, bool spaceAfter = false);

    // Counts the significant words of a text that lies outside what is measured, into
    // OutsideWordCount, and records nothing: no block, no counter, no new word.
    void CountOutside(std::string_view text, bool spaceAfter = false);

    // Figures of the page last analysed (its text length included), for the keyword text of
    // the run.
    PageFigures SummarisePage(std::string_view keyword, int32_t statusCode);

    bool IsStopWord(std::string_view word) const { return dataM_.Contains(word); }

    int32_t BlockCount() const { return static_cast<int32_t>(blocks_.size()); }
    int32_t VocabularyCount() const { return static_cast<int32_t>(vocabulary_.size()); }

    // Word of a 1-based vocabulary id.
    const std::string& Word(int32_t id) const { return vocabulary_[id - 1]; }

    // 1-based id of a word, or 0 when the vocabulary does not hold it.
    int32_t WordId(std::string_view word) const;

    // Distinct significant words; the id of Vocabulary()[i] is i + 1. Never cleared.
    const std::vector<std::string>& Vocabulary() const { return vocabulary_; }

    // Blocks of the page being analysed; block b (1-based) is Blocks()[b - 1].
    const std::vector<Block>& Blocks() const { return blocks_; }
    int32_t MaxBlockWords() const { return maxBlockWords_; }

    int32_t SignificantWordCount() const { return significantWords_; }
    int32_t IgnoredWordCount() const { return ignoredWords_; }
    // Significant words of the page that lie outside its main content, when only it is measured.
    int32_t OutsideWordCount() const { return outsideWords_; }

    // Vocabulary ids of the keyword words, rebuilt by every SummarisePage. With word forms, every
    // id of a keyword word's form stands there once for that keyword word.
    const std::vector<int32_t>& KeywordIds() const { return keywordIds_; }

    // The decoded texts of the BODY blocks of the page, in page order, kept when the settings ask
    // for the page's information (the blocks the scanner hands over, words or not).
    const std::vector<std::string>& BodyTexts() const { return bodyTexts_; }

private:
    // What each character becomes in a word: -1 for nothing.
    using NormalTable = std::array<int16_t, 256>;
    static const NormalTable& PlainTable();
    static const NormalTable& FoldingTable();
    static const NormalTable& TableFor(bool removeAccents, bool splitTypographic);

    // The id of a word of the vocabulary, minus the number of a stop word, or 0.
    int32_t KnownWord(std::string_view word, uint64_t hash) const;
    // One piece of a block's text: ignored, or a significant word added to wordIds_.
    void AddPiece(std::string_view piece);

    const TdataM& dataM_;
    std::vector<std::string> vocabulary_;
    std::vector<Block> blocks_;
    int32_t maxBlockWords_ = 0;
    int32_t significantWords_ = 0;
    int32_t ignoredWords_ = 0;
    int32_t outsideWords_ = 0;
    std::vector<int32_t> keywordIds_;
    std::vector<std::string> bodyTexts_;
    int32_t minWordLength_ = 3;
    bool removeAccents_ = true;
    bool splitTypographic_ = false;
    bool countOnly_ = false;  // in CountOutside
    bool wordForms_ = false;
    bool keepBodyTexts_ = false;
    std::unique_ptr<WordForms> forms_;  // made when a run first matches word forms
    std::unique_ptr<SyllableCounter> syllables_;
    int32_t textLength_ = 0;  // of the page last analysed
    // The table of the settings AddBlock last met.
    const NormalTable* table_ = nullptr;
    bool tableRemovesAccents_ = false;
    bool tableSplitsTypographic_ = false;
    WordIndex knownWords_;  // the vocabulary's words and the stop words
    // Buffers kept from block to block.
    std::string pending_;
    std::string tag_;
    std::string decoded_;
    std::string normal_;
    std::string converted_;
    std::vector<int32_t> wordIds_;
    std::vector<std::vector<int32_t>> spareWordIds_;  // id lists of the blocks of earlier pages
};

// Every one of these characters becomes a space.
std::string SplitPunctuation(std::string_view text);

// The typographic characters that SplitTypographic also turns into spaces (Windows-1252):
// ’ ‘ “ ” « » – — …, and what the numeric references pages write them with (&#8217; and the
// like) decode to, their code taken modulo 256 as every numeric reference is.
inline constexpr std::string_view TypographicPunctuation =
    "\x92\x91\x93\x94\xAB\xBB\x96\x97\x85"
    "\x13\x14\x18\x19\x1C\x1D";

// Splits a text into its pieces the way the engine does: up to the first space, or 999
// characters when no space is left (the 1000th is dropped), each piece trimmed of characters
// 0 to 32. Calls piece(std::string_view) for every piece, empty ones included.
template <typename OnPiece>
void ForEachPiece(std::string_view text, OnPiece&& piece);

// Keyword density in whole percent, halves to the even neighbour; -1 without occurrences.
int32_t DensityOf(int64_t occurrences, int64_t words);

// Sum of the line lengths plus 2 per line.
int32_t TextLengthOf(const PageLineList& lines);

std::string_view TrimControls(std::string_view text);

template <typename OnPiece>
void ForEachPiece(std::string_view text, OnPiece&& piece) {
    constexpr size_t kNoSpaceLimit = 1000;
    size_t i = 0;
    bool spaceLeft = true;
    while (i < text.size()) {
        size_t end = std::string_view::npos;
        if (spaceLeft) {
            end = text.find(' ', i);
            spaceLeft = end != std::string_view::npos;
        }
        size_t next = 0;
        if (spaceLeft) {
            next = end + 1;
        } else {
            end = std::min(i + kNoSpaceLimit - 1, text.size());
            next = std::min(i + kNoSpaceLimit, text.size());
        }
        piece(TrimControls(text.substr(i, end - i)));
        i = next;
    }
}
