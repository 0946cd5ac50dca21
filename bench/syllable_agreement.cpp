// The syllables the engine counts against those of the French pronunciations espeak-ng gives.
//
//     syllable-agreement WORDS PRONUNCIATIONS [PATTERNS]
//
// WORDS: one word a line (UTF-8); PRONUNCIATIONS: espeak-ng's IPA of each, one a line in the same
// order. A pronunciation's syllables are its vowel symbols, but for y before a vowel, which
// espeak-ng writes for the glide of lui and suivre. Prints each word that disagrees,
// then the agreement.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "engine/readability.h"
#include "text/windows1252.h"

namespace {

// Vowel symbols of the IPA that espeak-ng writes for French (UTF-8).
int VowelSymbols(std::string_view ipa) {
    static const std::string_view kVowels[] = {"a", "e", "i", "o", "u", "y", "\xC9\x91" /* ɑ */,
                                               "\xC9\x9B" /* ɛ */, "\xC9\x94" /* ɔ */, "\xC3\xB8" /* ø */,
                                               "\xC5\x93" /* œ */, "\xC9\x99" /* ə */, "\xC9\x90" /* ɐ */,
                                               "\xC9\x9C" /* ɜ */, "\xC9\xAA" /* ɪ */, "\xCA\x8A" /* ʊ */};
    int count = 0;
    for (size_t i = 0; i < ipa.size();) {
        // A change of language, "(en)", is no sound.
        if (ipa[i] == '(') {
            const size_t close = ipa.find(')', i);
            i = close == std::string_view::npos ? ipa.size() : close + 1;
            continue;
        }
        size_t step = 1;
        // espeak-ng writes the glide of "lui" and "suivre" as y before the vowel: no sound of its own.
        if (ipa[i] == 'y') {
            size_t next = i + 1;
            while (ipa.substr(next).starts_with("\xCB\x88") || ipa.substr(next).starts_with("\xCB\x8C")) next += 2;
            bool glide = false;
            for (const std::string_view vowel : kVowels) glide = glide || ipa.substr(next).starts_with(vowel);
            if (glide) {
                i = next;
                continue;
            }
        }
        for (const std::string_view vowel : kVowels) {
            if (ipa.substr(i).starts_with(vowel)) {
                ++count;
                step = vowel.size();
                break;
            }
        }
        i += step;
    }
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: syllable-agreement WORDS PRONUNCIATIONS [PATTERNS]\n");
        return 2;
    }
    const SyllableCounter counter(argc > 3 ? argv[3] : FrenchHyphenationFile);
    if (!counter.Available()) {
        std::fprintf(stderr, "the hyphenation patterns could not be loaded\n");
        return 1;
    }
    std::ifstream words(argv[1]);
    std::ifstream pronunciations(argv[2]);
    std::string word;
    std::string ipa;
    int total = 0;
    int same = 0;
    int over = 0;
    while (std::getline(words, word) && std::getline(pronunciations, ipa)) {
        const std::string text = Utf8ToWindows1252Lossy(word);
        const int ours = counter.Syllables(text);
        const int theirs = VowelSymbols(ipa);
        ++total;
        if (ours == theirs) {
            ++same;
        } else {
            over += ours > theirs ? 1 : 0;
            std::printf("%-24s %d  espeak-ng %d  %s\n", word.c_str(), ours, theirs, ipa.c_str());
        }
    }
    std::printf("%d words, %d with the same syllables (%.1f %%); %d more, %d fewer\n", total, same,
                total ? 100.0 * same / total : 0.0, over, total - same - over);
    return 0;
}
