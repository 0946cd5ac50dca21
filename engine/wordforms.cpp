/*
 * Gives French words a key shared by their forms, so that different forms of a word can be
 * grouped. StripElision removes a leading elided word. FrenchStemmer::Key lowercases the word,
 * puts back é for -ee/-ees endings, stems it through libstemmer (converting Windows-1252 to UTF-8
 * and back), folds accents and trims final e's. WordForms caches one key per vocabulary id,
 * extended by Update, and SameForm scans that cache. GroupForms merges word counts by key and
 * orders forms and groups by count.
 */
#include "engine/wordforms.h"

#include <libstemmer.h>

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <unordered_map>

#include "engine/UnitTrelvoHTMLanalyse.h"
#include "text/windows1252.h"

namespace {

constexpr char kApostrophe = '\'';
constexpr char kTypographicApostrophe = '\x92';  // ’ in Windows-1252
// What the entity &#8217; (’) becomes in the words of the figures.
constexpr char kEntityApostrophe = '\x19';

// The elided words, longest first so that "jusqu'" is not taken for a word ending in "qu'".
constexpr std::array<std::string_view, 12> kElided = {"jusqu", "lorsqu", "puisqu", "qu", "l", "d", "j",
                                                      "m",     "n",      "s",      "t",  "c"};

}  // namespace

std::string_view StripElision(std::string_view word) {
    for (const std::string_view elided : kElided) {
        // At least one character must follow the apostrophe, so "l'" alone is kept. For "L'homme",
        // "l" matches without case and "homme" is returned.
        if (word.size() <= elided.size() + 1) continue;
        const char mark = word[elided.size()];
        if (mark != kApostrophe && mark != kTypographicApostrophe && mark != kEntityApostrophe) continue;
        bool same = true;
        for (size_t i = 0; i < elided.size() && same; ++i) same = LowerWindows1252(word[i]) == elided[i];
        if (same) return word.substr(elided.size() + 1);
    }
    return word;
}

FrenchStemmer::FrenchStemmer() : stemmer_(sb_stemmer_new("french", "UTF_8")) {
    // libstemmer gives null when it cannot create the French UTF-8 stemmer.
    if (stemmer_ == nullptr) throw std::bad_alloc();
}

FrenchStemmer::~FrenchStemmer() { sb_stemmer_delete(stemmer_); }

std::string FrenchStemmer::Stem(std::string_view word) {
    // utf8_ is reused as a buffer across calls, so one object must not stem from two threads.
    utf8_ = Windows1252ToUtf8(word);
    const sb_symbol* stem =
        sb_stemmer_stem(stemmer_, reinterpret_cast<const sb_symbol*>(utf8_.data()), static_cast<int>(utf8_.size()));
    // Only when the stemmer runs out of memory.
    if (stem == nullptr) return std::string(word);
    // The stem buffer belongs to the stemmer and is reused on its next call, so it is copied out
    // at once.
    const std::string_view out(reinterpret_cast<const char*>(stem), static_cast<size_t>(sb_stemmer_length(stemmer_)));
    std::optional<std::string> back = Utf8ToWindows1252(out);
    // When the stem cannot be converted back to Windows-1252, the word itself is returned.
    return back ? std::move(*back) : std::string(word);
}

std::string FrenchStemmer::Key(std::string_view word) {
    std::string lower = LowerCaseWindows1252(StripElision(word));
    if (lower.empty()) return {};
    // A folded word ending in "ee" or "ees" is a past participle (analysée, créées) or a noun in
    // -ée (idée): given back its accent, it has the stem of its accented form.
    std::string_view ending = std::string_view(lower).substr(lower.size() >= 3 ? lower.size() - 3 : 0);
    if (ending.ends_with("ees")) {
        lower.replace(lower.size() - 3, 1, "\xE9");
    } else if (ending.ends_with("ee")) {
        lower.replace(lower.size() - 2, 1, "\xE9");
    }
    std::string key = FoldAccents(Stem(lower));
    while (key.size() > 1 && key.back() == 'e') key.pop_back();
    return key;
}

void WordForms::Update(const std::vector<std::string>& vocabulary) {
    keys_.reserve(vocabulary.size());
    // Starts at the keys already held, so each word is stemmed once. This relies on the vocabulary
    // keeping its order as it grows.
    for (size_t i = keys_.size(); i < vocabulary.size(); ++i) keys_.push_back(stemmer_.Key(vocabulary[i]));
}

const std::string& WordForms::KeyOf(int32_t id) const {
    // An unknown id gets a reference to a static empty string, valid for the whole run.
    static const std::string none;
    if (id < 1 || static_cast<size_t>(id) > keys_.size()) return none;
    return keys_[static_cast<size_t>(id) - 1];
}

std::vector<int32_t> WordForms::SameForm(std::string_view word) {
    std::vector<int32_t> ids;
    const std::string key = stemmer_.Key(word);
    if (key.empty()) return ids;
    // A linear scan over every key, which gives the ids in increasing order.
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == key) ids.push_back(static_cast<int32_t>(i + 1));
    }
    return ids;
}

std::vector<FormGroup> GroupForms(FrenchStemmer& stemmer, const std::vector<std::string>& words,
                                  const std::vector<int32_t>& counts) {
    std::vector<FormGroup> groups;
    std::unordered_map<std::string, size_t> byKey;
    const size_t n = std::min(words.size(), counts.size());
    for (size_t i = 0; i < n; ++i) {
        std::string key = stemmer.Key(words[i]);
        // A word without letters has an empty key and forms a group under its own text.
        if (key.empty()) key = words[i];
        const auto [at, added] = byKey.try_emplace(key, groups.size());
        if (added) groups.push_back({std::move(key), 0, {}, {}});
        FormGroup& group = groups[at->second];
        group.Count += counts[i];
        // The same word given twice counts as one form.
        const auto same = std::find(group.Forms.begin(), group.Forms.end(), words[i]);
        if (same != group.Forms.end()) {
            group.FormCounts[static_cast<size_t>(same - group.Forms.begin())] += counts[i];
        } else {
            group.Forms.push_back(words[i]);
            group.FormCounts.push_back(counts[i]);
        }
    }
    for (FormGroup& group : groups) {
        // Forms and FormCounts are parallel vectors, so an index permutation is sorted and both
        // are rebuilt from it.
        std::vector<size_t> order(group.Forms.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            if (group.FormCounts[a] != group.FormCounts[b]) return group.FormCounts[a] > group.FormCounts[b];
            return group.Forms[a] < group.Forms[b];
        });
        FormGroup sorted{group.Key, group.Count, {}, {}};
        for (const size_t i : order) {
            sorted.Forms.push_back(std::move(group.Forms[i]));
            sorted.FormCounts.push_back(group.FormCounts[i]);
        }
        group = std::move(sorted);
    }
    std::sort(groups.begin(), groups.end(), [](const FormGroup& a, const FormGroup& b) {
        if (a.Count != b.Count) return a.Count > b.Count;
        // Every group holds at least one form, so front() is always valid.
        return a.Forms.front() < b.Forms.front();
    });
    return groups;
}
