#pragma once

// French word forms: the Snowball French stemmer (libstemmer) on the engine's words, so that a
// keyword word finds the page's words of the same stem (hôtel and hôtels; grand, grande and
// grands; analyser, analysé and analyses), and the frequent terms can be gathered by stem.
//
// Words are Windows-1252, as the engine holds them; the stemmer reads UTF-8, converted here.
// An elided article or pronoun in front of a word (l', d', qu', jusqu'... with ' or ’) is no
// part of its form and is left out before stemming.
//
// The engine folds accents by default, and the stemmer does not always give a folded word the
// stem of its accented form (analysée gives "analys", analysee gives "analyse"). A word's key is
// therefore its stem, folded, without the e's that end it: analysée, analysee and analyser all
// have the key "analys", and a page folded or not groups the same way.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The word without an elided article or pronoun in front of it: l' d' j' m' n' s' t' c' qu'
// jusqu' lorsqu' puisqu' (with the apostrophe ' or the typographic ’), letters compared without
// case. A word that is nothing but the elision stays as it is.
std::string_view StripElision(std::string_view word);

// The Snowball French stemmer. Holds the stemmer's state: one object per thread.
class FrenchStemmer {
public:
    FrenchStemmer();
    ~FrenchStemmer();
    FrenchStemmer(const FrenchStemmer&) = delete;
    FrenchStemmer& operator=(const FrenchStemmer&) = delete;

    // The Snowball stem of a word (Windows-1252, small letters), as the stemmer gives it.
    std::string Stem(std::string_view word);

    // The key words of one form share: the elision left out, small letters, the stem folded
    // (FoldAccents) without its final e's. Empty for a word without letters.
    std::string Key(std::string_view word);

private:
    struct sb_stemmer* stemmer_;
    std::string utf8_;
};

// Keys of the words of a vocabulary (1-based ids, as the engine numbers them), each stemmed
// once: a vocabulary only grows, and Update stems only the words added since the last call.
class WordForms {
public:
    // Keys for the words of vocabulary not seen yet (vocabulary[i] has the id i + 1).
    void Update(const std::vector<std::string>& vocabulary);

    // Key of a vocabulary id (Update must have seen it); empty for an unknown id.
    const std::string& KeyOf(int32_t id) const;

    // Ids of every word seen whose key is that of word (a keyword word, Windows-1252), in
    // increasing order; none when the word has no letters.
    std::vector<int32_t> SameForm(std::string_view word);

    // Number of ids seen.
    size_t Size() const { return keys_.size(); }

private:
    FrenchStemmer stemmer_;
    std::vector<std::string> keys_;  // keys_[id - 1]
};

// One group of frequent terms of the same stem.
struct FormGroup {
    std::string Key;
    int32_t Count = 0;                // the counts of its forms together
    std::vector<std::string> Forms;   // the words found, most frequent first, ties by text
    std::vector<int32_t> FormCounts;  // the count of each form
};

// Words with their counts gathered by form: the groups by decreasing count, ties by their
// most frequent form's text. words and counts go in pairs.
std::vector<FormGroup> GroupForms(FrenchStemmer& stemmer, const std::vector<std::string>& words,
                                  const std::vector<int32_t>& counts);
