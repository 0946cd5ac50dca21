#include "engine/readability.h"

#include <hyphen.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/wordforms.h"
#include "text/windows1252.h"

namespace {

// Longer words are counted without the patterns.
constexpr size_t kLongestHyphenatedWord = 60;

bool IsLetter(unsigned char c) {
    const char lower = LowerWindows1252(static_cast<char>(c));
    const auto l = static_cast<unsigned char>(lower);
    return (l >= 'a' && l <= 'z') || (l >= 0xDF && l != 0xF7) || l == 0x9A || l == 0x9C ||
           l == 0x9E || l == 0x83;
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool IsApostrophe(unsigned char c) { return c == '\'' || c == 0x92; }

// Vowels of small Windows-1252 letters: a e i o u y, with their accents, and œ æ.
bool IsVowelLetter(unsigned char c) {
    switch (c) {
        case 'a': case 'e': case 'i': case 'o': case 'u': case 'y':
        case 0xE0: case 0xE1: case 0xE2: case 0xE3: case 0xE4: case 0xE5: case 0xE6:
        case 0xE8: case 0xE9: case 0xEA: case 0xEB:
        case 0xEC: case 0xED: case 0xEE: case 0xEF:
        case 0xF2: case 0xF3: case 0xF4: case 0xF5: case 0xF6:
        case 0xF9: case 0xFA: case 0xFB: case 0xFC: case 0xFD: case 0xFF:
        case 0x9C:
            return true;
        default:
            return false;
    }
}

constexpr unsigned char kEAcute = 0xE9;

bool IsDiaeresis(unsigned char c) { return c == 0xEB || c == 0xEF || c == 0xFC || c == 0xE4 || c == 0xF6; }

bool IsLiquid(unsigned char c) { return c == 'l' || c == 'r'; }

// Words in -ent where the ending is heard.
constexpr std::array<std::string_view, 58> kSpokenEnt = {
    "absent",    "accent",     "adjacent",   "adolescent", "agent",      "ardent",      "argent",
    "cent",      "client",     "cohérent",   "compétent",  "concurrent", "conscient",   "content",
    "continent", "couvent",    "décent",     "dent",       "différent",  "divergent",   "efficient",
    "équivalent", "évident",   "excellent",  "fréquent",   "gent",       "incident",    "inconvénient",
    "indulgent", "intelligent", "lent",      "innocent",   "orient",     "parent",      "patient",
    "permanent", "pertinent",  "précédent",  "présent",   "président",  "prudent",     "quotient",
    "récent",    "régent",     "résident",   "serpent",   "souvent",    "strident",    "subséquent",
    "talent",    "transparent", "urgent",    "vent",      "violent",    "accident",    "ingrédient",
    "conséquent", "insolent"};

bool EndsWith(std::string_view word, std::string_view end) { return word.ends_with(end); }

// Whether a word in -ent (small letters, Windows-1252, singular) is heard with its ending.
bool SpokenEnt(std::string_view word) {
    if (EndsWith(word, "ment")) return true;
    static const std::vector<std::string> spokenWords = [] {
        std::vector<std::string> words;
        for (const std::string_view spoken : kSpokenEnt) words.push_back(*Utf8ToWindows1252(spoken));
        return words;
    }();
    for (const std::string& w : spokenWords) {
        if (word == w) return true;
        // Compounds and prefixed forms: indifférent, incompétent, omniprésent.
        if (word.size() > w.size() && w.size() >= 6 && EndsWith(word, w)) return true;
    }
    return false;
}

}  // namespace

SyllableCounter::SyllableCounter(const std::string& patternFile) {
    dictionary_ = hnj_hyphen_load(patternFile.c_str());
    if (dictionary_ != nullptr) {
        // Every cut between syllables is wanted, also near the ends of the word.
        dictionary_->lhmin = 1;
        dictionary_->rhmin = 1;
    }
}

SyllableCounter::~SyllableCounter() {
    if (dictionary_ != nullptr) hnj_hyphen_free(dictionary_);
}

int32_t SyllableCounter::Syllables(std::string_view word) const {
    if (dictionary_ == nullptr) return 0;
    word = StripElision(word);
    int32_t total = 0;
    size_t from = 0;
    while (from <= word.size()) {
        const size_t dash = std::min(word.find('-', from), word.size());
        total += PartSyllables(word.substr(from, dash - from));
        from = dash + 1;
    }
    return total;
}

int32_t SyllableCounter::PartSyllables(std::string_view part) const {
    // Small letters only.
    std::string letters;
    for (const char c : part) {
        if (IsLetter(static_cast<unsigned char>(c))) letters += LowerWindows1252(c);
    }
    if (letters.empty()) return 0;
    const size_t n = letters.size();
    auto at = [&](size_t i) -> unsigned char { return i < n ? static_cast<unsigned char>(letters[i]) : 0; };

    // Which letters are vowels here.
    std::vector<bool> vowel(n);
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = at(i);
        bool v = IsVowelLetter(c);
        if (c == 'y' && i + 1 < n && IsVowelLetter(at(i + 1)) && i > 0) v = false;
        if (c == 'u' && i > 0 && at(i - 1) == 'q') v = false;
        if (c == 'u' && i > 0 && at(i - 1) == 'g' && i + 1 < n &&
            (at(i + 1) == 'e' || at(i + 1) == 'i' || at(i + 1) == kEAcute || at(i + 1) == 0xE8 ||
             at(i + 1) == 0xEA || at(i + 1) == 'y'))
            v = false;
        vowel[i] = v;
    }

    // Where the patterns cut: after letter i when cut[i].
    std::vector<bool> cut(n, false);
    if (n <= kLongestHyphenatedWord) {
        const std::string utf8 = Windows1252ToUtf8(letters);
        std::vector<char> hyphens(utf8.size() + 5, '0');
        char** rep = nullptr;
        int* pos = nullptr;
        int* cutAt = nullptr;
        if (hnj_hyphen_hyphenate2(dictionary_, utf8.data(), static_cast<int>(utf8.size()), hyphens.data(), nullptr,
                                  &rep, &pos, &cutAt) == 0) {
            // The marks stand on the last byte of each character.
            size_t character = 0;
            for (size_t b = 0; b < utf8.size(); ++b) {
                const bool lastByte =
                    b + 1 == utf8.size() || (static_cast<unsigned char>(utf8[b + 1]) & 0xC0) != 0x80;
                if (!lastByte) continue;
                if ((hyphens[b] & 1) != 0 && character < n) cut[character] = true;
                ++character;
            }
        }
        if (rep != nullptr) {
            for (size_t i = 0; i < utf8.size(); ++i) std::free(rep[i]);
            std::free(rep);
        }
        std::free(pos);
        std::free(cutAt);
    }

    // Where each vowel sound begins.
    std::vector<bool> starts(n, false);
    for (size_t i = 0; i < n; ++i) {
        if (!vowel[i]) continue;
        if (i == 0 || !vowel[i - 1]) {
            starts[i] = true;
            continue;
        }
        const unsigned char prev = at(i - 1);
        const unsigned char c = at(i);
        // ao is heard apart (pharaon, chaos) but in aou (août, saoul) and the -aon of a few
        // words of one syllable (paon, faon, taon).
        const bool aoTogether = prev == 'a' && c == 'o' &&
                                (at(i + 1) == 'u' || at(i + 1) == 0xFB ||
                                 (at(i + 1) == 'n' && n <= 5 && i == n - 2 - (at(n - 1) == 's' ? 1 : 0)));
        bool split = cut[i - 1] || IsDiaeresis(c) || prev == kEAcute || (c == kEAcute && prev != 'i') ||
                     (prev == 'a' && c == 'o' && !aoTogether) || (prev == 'o' && c == 'a') ||
                     (prev == 'o' && (c == 0xE8 || c == 0xEA));
        // After a consonant and l or r, i and u before a vowel are heard apart: cri-er, cru-el.
        if ((prev == 'i' || prev == 'u') && i >= 3 && !vowel[i - 2] && !vowel[i - 3] && IsLiquid(at(i - 2)) &&
            !(i >= 3 && at(i - 3) == at(i - 2)) && !(prev == 'u' && c == 'i') && !(prev == 'i' && at(i - 2) == 'l' && c == 'e' && i + 1 == n))
            split = true;
        // Within ou, oi, ai, au, ei, eu, œu and the like nothing is split.
        starts[i] = split;
    }

    int32_t count = 0;
    for (size_t i = 0; i < n; ++i) count += starts[i] ? 1 : 0;
    if (count == 0) return 1;

    // The silent final e: e, es, and ent of verbs, after a consonant or a vowel sound of its own.
    size_t endingAt = std::string::npos;
    const std::string_view w(letters);
    if (w.ends_with("e")) {
        endingAt = n - 1;
    } else if (w.ends_with("es")) {
        endingAt = n - 2;
    } else if (w.ends_with("ent") && n > 3 && !SpokenEnt(w)) {
        endingAt = n - 3;
    }
    if (endingAt != std::string::npos && count > 1 && starts[endingAt]) --count;
    // An e after a vowel (joue, vie, finies) is not heard either: it never began a sound.
    return std::max(count, 1);
}

namespace {

// Whether a text begins, past its blanks, with a small letter.
bool GoesOnIn(std::string_view next) {
    for (const char ch : next) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 32 || c == 0xA0) continue;
        return IsLetter(c) && LowerWindows1252(ch) == ch;
    }
    return false;
}

}  // namespace

std::vector<std::vector<std::string>> SplitSentences(const std::vector<std::string>& blocks) {
    static const std::array<std::string_view, 24> kAbbreviations = {
        "m",   "mm",  "mme", "mmes", "mlle", "dr",   "pr",  "me",   "st",   "ste", "cf",  "vs",
        "ex",  "env", "av",  "apr",  "p",    "pp",   "vol", "chap", "fig",  "no",  "art", "mr"};
    std::vector<std::vector<std::string>> sentences;
    std::vector<std::string> sentence;
    for (size_t b = 0; b < blocks.size(); ++b) {
        const std::string& block = blocks[b];
        const size_t n = block.size();
        auto at = [&](size_t i) -> unsigned char { return i < n ? static_cast<unsigned char>(block[i]) : 0; };
        size_t i = 0;
        while (i < n) {
            const unsigned char c = at(i);
            if (IsLetter(c) || IsDigit(c)) {
                // A word: letters and digits, with inner apostrophes, hyphens and, between digits,
                // full stops and commas.
                size_t end = i;
                bool hasLetter = false;
                while (end < n) {
                    const unsigned char d = at(end);
                    if (IsLetter(d) || IsDigit(d)) {
                        hasLetter = hasLetter || IsLetter(d);
                        ++end;
                    } else if ((IsApostrophe(d) || d == '-') && end + 1 < n && IsLetter(at(end + 1)) && end > i &&
                               IsLetter(at(end - 1))) {
                        ++end;
                    } else if ((d == '.' || d == ',') && end > i && IsDigit(at(end - 1)) && IsDigit(at(end + 1))) {
                        ++end;
                    } else {
                        break;
                    }
                }
                if (hasLetter) sentence.emplace_back(block.substr(i, end - i));
                i = end;
                continue;
            }
            const bool ender = c == '.' || c == '!' || c == '?' || c == 0x85;
            if (!ender) {
                ++i;
                continue;
            }
            size_t end = i;
            bool strong = false;
            int stops = 0;
            while (end < n && (at(end) == '.' || at(end) == '!' || at(end) == '?' || at(end) == 0x85)) {
                strong = strong || at(end) != '.';
                stops += at(end) == '.' ? 1 : 0;
                ++end;
            }
            strong = strong || stops >= 3;
            // Closing quotes and brackets belong to the sentence.
            while (end < n && (at(end) == '"' || at(end) == ')' || at(end) == ']' || at(end) == 0xBB ||
                               at(end) == 0x94 || at(end) == 0x92 || at(end) == '\''))
                ++end;
            size_t next = end;
            while (next < n && (at(next) <= 32 || at(next) == 0xA0)) ++next;
            bool ends = end == n || next > end;
            if (ends && !strong) {
                // A lone full stop: not after an abbreviation or an initial (a single capital), nor
                // before a small letter.
                const std::string& lastWord = sentence.empty() ? std::string() : sentence.back();
                const std::string last = LowerCaseWindows1252(lastWord);
                const bool glued = i > 0 && (IsLetter(at(i - 1)) || IsDigit(at(i - 1)));
                const bool initial = lastWord.size() == 1 && last != lastWord;
                if (glued && !last.empty() &&
                    (initial || std::find(kAbbreviations.begin(), kAbbreviations.end(), last) != kAbbreviations.end()))
                    ends = false;
                const unsigned char following = at(next);
                if (next < n && IsLetter(following) && LowerWindows1252(static_cast<char>(following)) ==
                                                           static_cast<char>(following))
                    ends = false;
            }
            if (ends && !sentence.empty()) sentences.push_back(std::move(sentence));
            if (ends) sentence.clear();
            i = end;
        }
        // A block that ends without a full stop goes on in the next when that one begins with a
        // small letter: the page cut the sentence at a link or another element.
        if (!sentence.empty() && !GoesOnIn(b + 1 < blocks.size() ? blocks[b + 1] : std::string_view())) {
            sentences.push_back(std::move(sentence));
            sentence.clear();
        }
    }
    return sentences;
}

Readability MeasureReadability(const std::vector<std::string>& blocks, const SyllableCounter& syllables) {
    Readability r;
    const std::vector<std::vector<std::string>> sentences = SplitSentences(blocks);
    for (const std::vector<std::string>& sentence : sentences) {
        const auto words = static_cast<int32_t>(sentence.size());
        r.Words += words;
        ++r.Sentences;
        if (words > LongSentenceWords) ++r.LongSentences;
        if (syllables.Available()) {
            for (const std::string& word : sentence) r.Syllables += syllables.Syllables(word);
        }
    }
    if (r.Words == 0) return r;
    r.WordsPerSentence = static_cast<double>(r.Words) / r.Sentences;
    r.LongSentenceShare = static_cast<double>(r.LongSentences) / r.Sentences;
    r.ReadingMinutes = static_cast<double>(r.Words) / ReadingWordsPerMinute;
    if (!syllables.Available()) return r;
    r.Available = true;
    r.Score = 207.0 - 1.015 * r.WordsPerSentence - 73.6 * (static_cast<double>(r.Syllables) / r.Words);
    return r;
}

const char* ReadabilityBand(double score) {
    // The band of the score as it is shown, with one decimal.
    score = std::round(score * 10) / 10;
    if (score >= 90) return "tr\xE8s facile";
    if (score >= 80) return "facile";
    if (score >= 70) return "assez facile";
    if (score >= 60) return "standard";
    if (score >= 50) return "assez difficile";
    if (score >= 30) return "difficile";
    return "tr\xE8s difficile";
}
