/*
 * Counts a page's terms (each significant word, and each run of two or three consecutive
 * significant words inside one block) and ranks them. TermCounts::Of drops the stop-word ids from
 * every block, then tallies each key in an open-addressing table whose slots point into a vector
 * of tallies. FrequentTerms and TermGap sort only the prefix they return, breaking ties with the
 * terms' text read byte by byte through TermReader, and turn keys back into words with TermText.
 * Both rely on the engine still holding the vocabulary the keys were counted with.
 */
#include "engine/terms.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string_view>

#include "engine/UnitTrelvoHTMLanalyse.h"
#include "engine/datamodule.h"
#include "text/windows1252.h"

namespace {

// Reads the text of a term character by character, without building it: its words with one
// space between two.
class TermReader {
public:
    // Enter loads the first word's text; a key whose first id is 0 is Done at once and yields no
    // character.
    TermReader(const TermKey& key, const AnalysisEngine& engine) : key_(key), engine_(engine) { Enter(); }

    // A key uses at most MaxTermWords places, and the first place holding 0 ends it.
    bool Done() const { return word_ == MaxTermWords || key_.Ids[word_] == 0; }

    // The current character; a space between two words.
    unsigned char Current() const { return atSpace_ ? ' ' : static_cast<unsigned char>(text_[at_]); }

    // After the last character of a word, the reader moves to the next word and first yields one
    // space. atSpace_ is set only when a word follows, so a term never ends in a space.
    void Next() {
        if (atSpace_) {
            atSpace_ = false;
            return;
        }
        if (++at_ < text_.size()) return;
        ++word_;
        at_ = 0;
        Enter();
        atSpace_ = !Done();
    }

private:
    void Enter() {
        if (!Done()) text_ = engine_.Word(key_.Ids[word_]);
    }

    const TermKey& key_;
    const AnalysisEngine& engine_;
    int word_ = 0;
    size_t at_ = 0;
    std::string_view text_;
    bool atSpace_ = false;
};

// Whether the text of a comes before the text of b, byte by byte.
bool TextBefore(const TermKey& a, const TermKey& b, const AnalysisEngine& engine) {
    // Equal keys give equal text, and returning false keeps the comparison a strict ordering for
    // partial_sort.
    if (a == b) return false;
    TermReader ra(a, engine);
    TermReader rb(b, engine);
    while (!ra.Done() && !rb.Done()) {
        if (ra.Current() != rb.Current()) return ra.Current() < rb.Current();
        ra.Next();
        rb.Next();
    }
    // A term that is a prefix of the other comes first. With "site" against "site web", ra is Done
    // after four characters while rb stands on the space, so the result is true.
    return ra.Done() && !rb.Done();
}

// Keeps the rounded density within int32_t when a count is far larger than the word total.
int32_t Clamped(int64_t value) {
    return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

}  // namespace

// The list is built once, on the first call. The std::set merges the words that are duplicates
// after folding with those of the figures' list, and it sorts them.
const std::vector<std::string>& TermStopWords() {
    static const std::vector<std::string> words = [] {
        std::set<std::string> all;
        const auto add = [&](const std::string& word) {
            all.insert(word);
            all.insert(FoldAccents(word));
        };
        std::string_view text = FrenchStopWordsText;
        while (!text.empty()) {
            // find gives npos on the last line when no newline follows it. min turns that into the
            // text's size, and the second min keeps remove_prefix from going past the end.
            const size_t end = std::min(text.find('\n'), text.size());
            std::string_view line = text.substr(0, end);
            text.remove_prefix(std::min(end + 1, text.size()));
            line = line.substr(0, line.find('|'));
            while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.remove_suffix(1);
            while (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ') line.remove_prefix(1);
            if (line.empty()) continue;
            // A line that cannot be converted to Windows-1252 is skipped.
            if (const std::optional<std::string> word = Utf8ToWindows1252(line)) add(*word);
        }
        const TdataM figures;
        for (const std::string& word : figures.stopwordlist()) add(word);
        return std::vector<std::string>(all.begin(), all.end());
    }();
    return words;
}

uint64_t TermCounts::Hash(const TermKey& key) {
    // Each id is spread by its own odd multiplier. The final shift brings high bits down, because
    // the table index keeps only the low bits.
    uint64_t h = static_cast<uint32_t>(key.Ids[0]) * 0x9E3779B97F4A7C15ULL;
    h ^= static_cast<uint32_t>(key.Ids[1]) * 0xC2B2AE3D27D4EB4FULL;
    h ^= static_cast<uint32_t>(key.Ids[2]) * 0x165667B19E3779F9ULL;
    return h ^ (h >> 31);
}

// Linear probing. The loop ends only because Of leaves the table at most half full. A new key is
// appended with count 0, and its slot stores the index + 1 so that 0 can mean empty. The reserve
// in Of covers every possible key, so push_back does not move the tallies.
TermTally& TermCounts::TallyOf(const TermKey& key) {
    for (size_t i = Hash(key) & mask_;; i = (i + 1) & mask_) {
        const uint32_t slot = slots_[i];
        if (slot == 0) {
            tallies_.push_back(TermTally{key, 0, {}});
            slots_[i] = static_cast<uint32_t>(tallies_.size());
            return tallies_.back();
        }
        if (tallies_[slot - 1].Key == key) return tallies_[slot - 1];
    }
}

int32_t TermCounts::CountOf(const TermKey& key) const {
    // A default-constructed TermCounts has no slots, and probing it would index an empty vector.
    if (slots_.empty()) return 0;
    for (size_t i = Hash(key) & mask_;; i = (i + 1) & mask_) {
        const uint32_t slot = slots_[i];
        if (slot == 0) return 0;
        if (tallies_[slot - 1].Key == key) return tallies_[slot - 1].Count;
    }
}

TermCounts TermCounts::Of(const AnalysisEngine& engine) {
    TermCounts counts;
    // At most three terms start at each word: the table is sized once, at most half full.
    size_t words = 0;
    for (const Block& block : engine.Blocks()) words += block.WordIds.size();
    // The capacity stays a power of two so that mask_ acts as a modulo. For 100 words it must
    // reach 600: 64, 128, 256, 512, 1024.
    size_t capacity = 64;
    while (capacity < 2 * MaxTermWords * words) capacity *= 2;
    counts.slots_.assign(capacity, 0);
    counts.mask_ = capacity - 1;
    counts.tallies_.reserve(std::min(MaxTermWords * words, capacity / 2));

    // Maps a block kind to its display row. Kinds outside 1..DisplayRowCount count under row 0.
    std::array<int32_t, DisplayRowCount + 1> rowOfKind{};
    for (int row = 1; row <= DisplayRowCount; ++row) rowOfKind[ElementRows[row].Kind] = row;
    // The vocabulary ids of the words left out: few, looked up once per page.
    std::vector<int32_t> left;
    // Words the page never uses have id 0 and are skipped. The sort allows the binary_search
    // below.
    for (const std::string& word : TermStopWords()) {
        if (const int32_t id = engine.WordId(word); id != 0) left.push_back(id);
    }
    std::sort(left.begin(), left.end());
    std::vector<int32_t> ids;
    for (const Block& block : engine.Blocks()) {
        const int32_t row = block.Kind >= 1 && block.Kind <= DisplayRowCount ? rowOfKind[block.Kind] : 0;
        ids.clear();
        // Stop words are removed before phrases are built. With "de" and "la" left out, "prix de
        // la maison" gives the phrase "prix maison". ids is rebuilt for each block, so no phrase
        // spans two blocks.
        for (const int32_t id : block.WordIds) {
            if (!std::binary_search(left.begin(), left.end(), id)) ids.push_back(id);
        }
        for (size_t i = 0; i < ids.size(); ++i) {
            TermKey key;
            // The key grows one word at a time, counting the 1-, 2- and 3-word terms that start at
            // i. For ids a b c d, i = 0 counts a, ab and abc, while i = 3 counts only d.
            for (size_t k = 0; k < MaxTermWords && i + k < ids.size(); ++k) {
                key.Ids[k] = ids[i + k];
                TermTally& tally = counts.TallyOf(key);
                ++tally.Count;
                ++tally.Rows[row];
            }
        }
    }
    return counts;
}

std::string TermText(const TermKey& key, const AnalysisEngine& engine) {
    std::string text;
    for (const int32_t id : key.Ids) {
        if (id == 0) break;
        if (!text.empty()) text += ' ';
        text += engine.Word(id);
    }
    return text;
}

int32_t DensityTenthsOf(int64_t count, int64_t words) {
    if (count <= 0 || words <= 0) return 0;
    // count × 1000 / words is tenths of a percent. For 3 in 800, the quotient is 3 with a
    // remainder of 600, and 1200 > 800 rounds it to 4. For 1 in 400, the exact value 2.5 stays 2
    // (even); 3 in 400 gives 7.5, which becomes 8.
    const int64_t scaled = count * 1000;
    int64_t tenths = scaled / words;
    const int64_t twiceRest = 2 * (scaled % words);
    if (twiceRest > words || (twiceRest == words && tenths % 2 != 0)) ++tenths;
    return Clamped(tenths);
}

std::vector<Term> FrequentTerms(const TermCounts& counts, const AnalysisEngine& engine,
                                int32_t significantWords, size_t n) {
    const std::vector<TermTally>& tallies = counts.Tallies();
    std::vector<const TermTally*> order;
    order.reserve(tallies.size());
    for (const TermTally& tally : tallies) order.push_back(&tally);
    const size_t kept = std::min(n, order.size());
    // Pointers are sorted so the tallies are not copied, and only the first kept entries are
    // ordered.
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept), order.end(),
                      [&](const TermTally* a, const TermTally* b) {
                          if (a->Count != b->Count) return a->Count > b->Count;
                          return TextBefore(a->Key, b->Key, engine);
                      });
    std::vector<Term> terms;
    terms.reserve(kept);
    for (size_t i = 0; i < kept; ++i) {
        const TermTally& tally = *order[i];
        terms.push_back({TermText(tally.Key, engine), tally.Count,
                         DensityTenthsOf(tally.Count, significantWords), tally.Rows});
    }
    return terms;
}

std::vector<GapTerm> TermGap(const TermCounts& first, const TermCounts& second, const AnalysisEngine& engine,
                             size_t n, std::array<int32_t, 2> words) {
    struct Candidate {
        const TermTally* tally;
        int32_t firstCount;
        int64_t difference;  // of the densities, over the product of the two pages' words
    };
    // c2 / w2 - c1 / w1 compares as c2 x w1 - c1 x w2 (a page without words has density 0).
    const int64_t w1 = words[0];
    const int64_t w2 = words[1];
    std::vector<Candidate> more;
    // Only terms of the second page are candidates: a term absent there cannot be denser there.
    for (const TermTally& tally : second.Tallies()) {
        const int32_t firstCount = first.CountOf(tally.Key);
        // When the first page has no words, its density is 0 and the second count alone orders the
        // candidates.
        const int64_t difference = w1 > 0 ? int64_t{tally.Count} * w1 - int64_t{firstCount} * w2 : tally.Count;
        if (w2 > 0 && difference > 0) more.push_back({&tally, firstCount, difference});
    }
    const size_t kept = std::min(n, more.size());
    std::partial_sort(more.begin(), more.begin() + static_cast<std::ptrdiff_t>(kept), more.end(),
                      [&](const Candidate& a, const Candidate& b) {
                          if (a.difference != b.difference) return a.difference > b.difference;
                          return TextBefore(a.tally->Key, b.tally->Key, engine);
                      });
    std::vector<GapTerm> gap;
    gap.reserve(kept);
    for (size_t i = 0; i < kept; ++i) {
        const Candidate& c = more[i];
        gap.push_back({TermText(c.tally->Key, engine),
                       {c.firstCount, c.tally->Count},
                       {DensityTenthsOf(c.firstCount, w1), DensityTenthsOf(c.tally->Count, w2)}});
    }
    return gap;
}
