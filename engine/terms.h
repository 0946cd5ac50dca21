#pragma once

// Frequent terms of a page: its significant words, and the phrases of 2 and 3 consecutive
// significant words of one block, counted over the page's blocks after the same
// normalisation as the figures. A word's count is therefore the number of occurrences the same
// word finds as the keyword. Counted only when asked, from the blocks of the page the engine
// has just analysed; terms of two pages of one run compare by their vocabulary ids.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/procedureanalyse.h"

// The French stop words of the Snowball project, as shipped in engine/data (UTF-8, "|" begins a
// comment).
extern const char* const FrenchStopWordsText;

// The words the terms leave out besides those the figures ignore (Windows-1252): the French
// stop words above merged with the figures' own list, each also with its accents folded, as
// the words of a page are when accents are removed.
const std::vector<std::string>& TermStopWords();

// Longest phrase counted, in words.
constexpr int MaxTermWords = 3;

// A word or a phrase by its vocabulary ids; unused places are 0.
struct TermKey {
    std::array<int32_t, MaxTermWords> Ids{};
    bool operator==(const TermKey&) const = default;
};

struct TermTally {
    TermKey Key;
    int32_t Count = 0;
    std::array<int32_t, DisplayRowCount + 1> Rows{};  // count per display row 1 to 11
};

// Every term of one page with its counts.
class TermCounts {
public:
    TermCounts() = default;

    // Counts the terms of the blocks the engine holds now. The words of TermStopWords are no
    // terms and are left out of the phrases, as the stop words of the figures are.
    static TermCounts Of(const AnalysisEngine& engine);

    // Count of a term over the page, 0 when it does not occur.
    int32_t CountOf(const TermKey& key) const;

    const std::vector<TermTally>& Tallies() const { return tallies_; }

private:
    TermTally& TallyOf(const TermKey& key);
    static uint64_t Hash(const TermKey& key);

    std::vector<TermTally> tallies_;
    std::vector<uint32_t> slots_;  // index + 1 into tallies_, 0 for an empty slot
    size_t mask_ = 0;
};

struct Term {
    std::string Text;  // the words joined by one space, Windows-1252
    int32_t Count = 0;
    int32_t DensityTenths = 0;  // count / significant words x 100, in tenths
    std::array<int32_t, DisplayRowCount + 1> Rows{};
};

// The text of a term: its words joined by one space.
std::string TermText(const TermKey& key, const AnalysisEngine& engine);

// Density in tenths of a percent, halves to the even neighbour; 0 without words.
int32_t DensityTenthsOf(int64_t count, int64_t words);

// The n first terms by count, ties by text.
std::vector<Term> FrequentTerms(const TermCounts& counts, const AnalysisEngine& engine,
                                int32_t significantWords, size_t n);

struct GapTerm {
    std::string Text;
    std::array<int32_t, 2> Count{};          // on the first page, on the second
    std::array<int32_t, 2> DensityTenths{};  // count / the page's significant words x 100, in tenths
};

// Up to n terms of a higher density on the second page than on the first, by decreasing
// difference of density (exactly, not of the rounded tenths), ties by text; words: the
// significant words of the first page and of the second.
std::vector<GapTerm> TermGap(const TermCounts& first, const TermCounts& second, const AnalysisEngine& engine,
                             size_t n, std::array<int32_t, 2> words);
