#pragma once

// How easy a page's text is to read in French: the reading-ease score of Kandel and Moles
// (Flesch's formula adapted to French), the words per sentence, the share of long sentences and
// the reading time.
//
// Sentences. A sentence ends at ".", "!", "?" or "…" (a run of them counts once, closing quotes
// and brackets after it belong to it) followed by a blank or the end of the block, and at the
// end of a text block (a heading, a paragraph, a cell), unless the next block begins with a small
// letter: a link or another element cut the sentence there. A full stop does not end a sentence
// inside a number (3.5), after an initial (J. Dupont), after a common abbreviation (M., Mme, Dr,
// cf., p., ex., env., vol....), or before a word in small letters (etc. et la suite). A sentence
// without a word is no sentence.
//
// Words. A word is a run of letters and digits holding at least one letter; an apostrophe or a
// hyphen between two letters keeps it whole (l'homme, peut-être count one word). Numbers are no
// words. Entities are read as the characters they stand for (l&rsquo;homme is l’homme).
//
// Syllables. The French hyphenation patterns (Debian's hyphen-fr through libhyphen) cut the word
// where its syllables part; they never cut after a word's first vowel, between two vowels nor
// before its last two letters, so each piece counts its vowel sounds: a run of vowels is one
// sound (ou, eau, oi, ai), but for the French hiatus (é before a vowel, a vowel before é, a
// vowel with a diaeresis, ao and oa, i or u after a consonant and l or r as in cri-er and
// cru-el); u after q, and after g before e or i, is no vowel; nor is y before a vowel. The silent
// final e of French counts no syllable: e, es, and the verb ending ent after a consonant (they
// parlent), when the word has another vowel sound; ent stays a syllable in -ment words and in
// the nouns and adjectives of a short list (client, souvent, présent...). An elided article or
// pronoun (l', qu'...) adds none.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where Debian installs the French hyphenation patterns.
inline constexpr const char* FrenchHyphenationFile = "/usr/share/hyphen/hyph_fr.dic";

// Counts the syllables of French words (Windows-1252). Holds the loaded patterns: one object the
// program owns, read by one thread at a time.
class SyllableCounter {
public:
    explicit SyllableCounter(const std::string& patternFile = FrenchHyphenationFile);
    ~SyllableCounter();
    SyllableCounter(const SyllableCounter&) = delete;
    SyllableCounter& operator=(const SyllableCounter&) = delete;

    // Whether the patterns were loaded; without them no syllable is counted.
    bool Available() const { return dictionary_ != nullptr; }

    // Syllables of one word: 0 for a word without a letter or when the patterns are missing,
    // otherwise at least 1. A compound (peut-être) counts the syllables of its parts.
    int32_t Syllables(std::string_view word) const;

private:
    int32_t PartSyllables(std::string_view part) const;

    struct _HyphenDict* dictionary_ = nullptr;
};

// A sentence longer than this many words is long.
constexpr int32_t LongSentenceWords = 25;
// Words read in a minute.
constexpr int32_t ReadingWordsPerMinute = 230;

// The words of a text (Windows-1252), each as it stands, by the rules above, in sentences.
std::vector<std::vector<std::string>> SplitSentences(const std::vector<std::string>& blocks);

struct Readability {
    // Whether the score could be given: a text with words, and the hyphenation patterns loaded.
    bool Available = false;
    int32_t Words = 0;
    int32_t Sentences = 0;
    int32_t Syllables = 0;      // 0 when the patterns are missing
    int32_t LongSentences = 0;  // sentences of more than LongSentenceWords words
    double Score = 0;           // 207 - 1.015 x words per sentence - 73.6 x syllables per word
    double WordsPerSentence = 0;
    double LongSentenceShare = 0;  // of the sentences, 0 to 1
    double ReadingMinutes = 0;     // words / ReadingWordsPerMinute
};

// The readability of a page's text blocks (Windows-1252, entities decoded).
Readability MeasureReadability(const std::vector<std::string>& blocks, const SyllableCounter& syllables);

// The band of a score, in words: "très facile" (90 and more), "facile" (80), "assez facile"
// (70), "standard" (60), "assez difficile" (50), "difficile" (30), "très difficile" (below).
// Windows-1252.
const char* ReadabilityBand(double score);
