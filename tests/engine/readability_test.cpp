// Readability: syllables of French words, sentences, the score and its band, and a missing
// dictionary of hyphenation patterns.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/readability.h"
#include "tests/engine/enginetesting.h"

namespace {

const SyllableCounter& Counter() {
    static const SyllableCounter counter;
    return counter;
}

TEST(Syllables, FrenchWords) {
    ASSERT_TRUE(Counter().Available()) << FrenchHyphenationFile;
    const std::pair<const char*, int> cases[] = {
        // Plain words, cut by the patterns.
        {"paquet", 2}, {"paquets", 2}, {"configuration", 5}, {"certificat", 4}, {"rapidement", 4},
        {"fichier", 2}, {"serveur", 2}, {"système", 2}, {"analysées", 4},
        // Where the patterns do not cut: the first vowel, two vowels, the last letters.
        {"été", 2}, {"église", 2}, {"aérien", 3}, {"création", 3}, {"théâtre", 2}, {"poésie", 3},
        {"chaos", 2}, {"naïf", 2}, {"européen", 4}, {"réunion", 3}, {"pharaon", 3},
        // ao heard as one in aou and in a few words of one syllable.
        {"août", 1}, {"saoul", 1}, {"paon", 1}, {"faons", 1}, {"taon", 1},
        // Vowels written together that make one sound, and glides.
        {"eau", 1}, {"oiseau", 2}, {"ciel", 1}, {"lion", 1}, {"lui", 1}, {"suivre", 1}, {"nuit", 1},
        {"virtuel", 2}, {"manuel", 2}, {"depuis", 2}, {"payer", 2}, {"voyage", 2}, {"crayon", 2},
        {"qui", 1}, {"guerre", 1}, {"guide", 1},
        // I and u after a consonant and l or r are heard apart.
        {"crier", 2}, {"cruel", 2}, {"client", 2}, {"février", 3},
        // The silent final e, es and ent of verbs; ent heard in -ment and in nouns and adjectives.
        {"parle", 1}, {"parles", 1}, {"parlent", 1}, {"correspondent", 3}, {"fenêtre", 2}, {"être", 1},
        {"une", 1}, {"le", 1}, {"les", 1}, {"de", 1}, {"vie", 1}, {"joue", 1}, {"envoyée", 3},
        {"souvent", 2}, {"différent", 3}, {"présent", 2}, {"moment", 2}, {"fréquent", 2},
        // Every written e between consonants counts, where speech may drop it (espeak-ng gives
        // one fewer for these): our count follows the written word, as the hyphenation does.
        {"développement", 5}, {"seulement", 3}, {"contenu", 3}, {"maintenance", 3}, {"trouverez", 3},
        // The final e after two consonants is not heard either (espeak-ng keeps it).
        {"lorsque", 1}, {"quelques", 1},
        // Elisions, compounds, capitals, no letters.
        {"l'hôtel", 2}, {"qu’il", 1}, {"peut-être", 2}, {"PAQUET", 2}, {"123", 0}, {"", 0}, {"-", 0},
    };
    for (const auto& [word, syllables] : cases) EXPECT_EQ(Counter().Syllables(W(word)), syllables) << word;
}

TEST(Syllables, LongAndStrangeWordsAreCountedSafely) {
    EXPECT_EQ(Counter().Syllables(std::string(5000, 'a')), 1);
    EXPECT_EQ(Counter().Syllables(std::string(200, 'b') + "a"), 1);
    std::string mixed;
    for (int i = 0; i < 500; ++i) mixed += "ba";
    EXPECT_EQ(Counter().Syllables(mixed), 500);
    std::string bytes;
    for (int c = 1; c < 256; ++c) bytes += static_cast<char>(c);
    EXPECT_GE(Counter().Syllables(bytes), 1);
}

TEST(Syllables, WithoutThePatternsNothingIsCounted) {
    const SyllableCounter missing("/nonexistent/hyph_fr.dic");
    EXPECT_FALSE(missing.Available());
    EXPECT_EQ(missing.Syllables("paquet"), 0);
    const Readability r = MeasureReadability({"Une phrase courte. Une autre."}, missing);
    EXPECT_FALSE(r.Available);
    EXPECT_EQ(r.Words, 5);
    EXPECT_EQ(r.Sentences, 2);
    EXPECT_EQ(r.Syllables, 0);
    EXPECT_DOUBLE_EQ(r.ReadingMinutes, 5.0 / 230);
}

std::vector<std::string> Joined(const std::vector<std::vector<std::string>>& sentences) {
    std::vector<std::string> out;
    for (const std::vector<std::string>& sentence : sentences) {
        std::string text;
        for (const std::string& word : sentence) text += (text.empty() ? "" : " ") + Windows1252ToUtf8(word);
        out.push_back(text);
    }
    return out;
}

TEST(Sentences, WhereTheyEnd) {
    struct Case {
        std::vector<std::string> blocks;
        std::vector<std::string> sentences;
    };
    const Case cases[] = {
        {{"Il pleut. Il fait froid ! Vraiment ? Oui… Bon."},
         {"Il pleut", "Il fait froid", "Vraiment", "Oui", "Bon"}},
        // Each block ends its sentence, even without a mark.
        {{"Un titre", "Le texte suit. Sans point"}, {"Un titre", "Le texte suit", "Sans point"}},
        // Numbers are no words and their stops end nothing.
        {{"La version 3.5 sort le 12.03 à 14 h. Fin."}, {"La version sort le à h", "Fin"}},
        // Abbreviations, initials, a stop before a small letter.
        {{"M. Dupont et Mme Durand. J. R. R. Tolkien écrit. Voir p. 12 et cf. la note."},
         {"M Dupont et Mme Durand", "J R R Tolkien écrit", "Voir p et cf la note"}},
        {{"Des pommes, des poires, etc. Puis des noix."}, {"Des pommes des poires etc", "Puis des noix"}},
        // Runs of marks, closing quotes and brackets.
        {{"« Quoi ?! » dit-il. (Oui.) Fin..."}, {"Quoi", "dit-il", "Oui", "Fin"}},
        {{"Attendez... la suite."}, {"Attendez", "la suite"}},
        // Elisions and compounds are one word; no words, no sentence.
        {{"L'hôtel est peut-être fermé.", "...", "", "12 34."}, {"L'hôtel est peut-être fermé"}},
        {{"www.example.com est un site."}, {"www example com est un site"}},
        // A link cut the sentence: it goes on in a block that begins with a small letter.
        {{"Voir", "la suite et la fin.", "Titre sans point", "Autre phrase"},
         {"Voir la suite et la fin", "Titre sans point", "Autre phrase"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> blocks;
        for (const std::string& block : c.blocks) blocks.push_back(W(block));
        EXPECT_EQ(Joined(SplitSentences(blocks)), c.sentences) << c.blocks.front();
    }
}

TEST(Readability, ScoreAndFigures) {
    // 2 sentences, 10 words, 12 syllables (ca-na-pé).
    const Readability r =
        MeasureReadability({W("Le chat dort sur le canapé."), W("Il fait très beau.")}, Counter());
    ASSERT_TRUE(r.Available);
    EXPECT_EQ(r.Sentences, 2);
    EXPECT_EQ(r.Words, 10);
    EXPECT_EQ(r.Syllables, 12);
    EXPECT_DOUBLE_EQ(r.WordsPerSentence, 5);
    EXPECT_NEAR(r.Score, 207 - 1.015 * 5 - 73.6 * 1.2, 1e-9);
    EXPECT_EQ(r.LongSentences, 0);
    EXPECT_DOUBLE_EQ(r.ReadingMinutes, 10.0 / 230);
    EXPECT_STREQ(ReadabilityBand(r.Score), "tr\xE8s facile");

    // One sentence of 26 words and one of 25 (in blocks of their own, the second beginning with a
    // capital): one long sentence of two.
    std::string longer;
    for (int i = 0; i < 26; ++i) longer += "mot ";
    std::string shorter = "Mot ";
    for (int i = 1; i < 25; ++i) shorter += "mot ";
    const Readability l = MeasureReadability({longer, shorter}, Counter());
    EXPECT_EQ(l.LongSentences, 1);
    EXPECT_DOUBLE_EQ(l.LongSentenceShare, 0.5);

    const Readability empty = MeasureReadability({"", "12 ...", "<>"}, Counter());
    EXPECT_FALSE(empty.Available);
    EXPECT_EQ(empty.Words, 0);
    EXPECT_EQ(empty.Sentences, 0);
}

TEST(Readability, Bands) {
    const std::pair<double, const char*> cases[] = {
        {120, "tr\xE8s facile"}, {90, "tr\xE8s facile"}, {89.9, "facile"},  {80, "facile"},
        {79.5, "assez facile"},  {70, "assez facile"},   {65, "standard"},  {60, "standard"},
        {55, "assez difficile"}, {50, "assez difficile"}, {49.9, "difficile"}, {30, "difficile"},
        {29.9, "tr\xE8s difficile"}, {-40, "tr\xE8s difficile"},
        // The band of the score as shown with one decimal.
        {89.96, "tr\xE8s facile"}, {29.94, "tr\xE8s difficile"},
    };
    for (const auto& [score, band] : cases) EXPECT_STREQ(ReadabilityBand(score), band) << score;
}

}  // namespace
