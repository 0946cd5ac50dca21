// French word forms: which words share a form, with and without their accents, the elided
// articles in front of them, the forms of a page's vocabulary, and the frequent terms gathered.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/UnitTrelvoHTMLanalyse.h"
#include "engine/wordforms.h"
#include "tests/engine/enginetesting.h"

namespace {

// A FormCase holds two words and whether the stemmer must give them one key.
struct FormCase {
    const char* first;
    const char* second;
    bool same;
};

TEST(WordForms, FrenchWordsGroupedOrNot) {
    // Plurals, feminines, participles and "cheval"/"chevaux" must share a key. Words that only
    // share a prefix, such as "hôtel"/"hôte" or "mot"/"motif", must not.
    const FormCase cases[] = {
        {"hôtel", "hôtels", true},
        {"grand", "grande", true},
        {"grand", "grands", true},
        {"grande", "grandes", true},
        {"analyser", "analysé", true},
        {"analyser", "analyses", true},
        {"analysée", "analysées", true},
        {"créer", "créées", true},
        {"cheval", "chevaux", true},
        {"fenêtre", "fenêtres", true},
        {"église", "églises", true},
        {"réservation", "réservations", true},
        {"Hôtel", "hôtels", true},
        // Different words stay apart.
        {"hôtel", "hôte", false},
        {"grand", "grain", false},
        {"analyse", "analogue", false},
        {"page", "pages", true},
        {"page", "pagination", false},
        {"mot", "mots", true},
        {"mot", "motif", false},
        {"chat", "chaton", false},
        {"porte", "portail", false},
    };
    FrenchStemmer stemmer;
    for (const FormCase& c : cases) {
        const std::string a = W(c.first);
        const std::string b = W(c.second);
        // As written, both folded (as the engine holds them by default), and one of each.
        EXPECT_EQ(stemmer.Key(a) == stemmer.Key(b), c.same) << c.first << " / " << c.second;
        EXPECT_EQ(stemmer.Key(FoldAccents(a)) == stemmer.Key(FoldAccents(b)), c.same)
            << c.first << " / " << c.second << " without accents";
        EXPECT_EQ(stemmer.Key(a) == stemmer.Key(FoldAccents(b)), c.same)
            << c.first << " / " << c.second << " one without accents";
    }
}

// A leading elided article or pronoun is removed, whether it is followed by a straight or a
// typographic apostrophe, and the case of what remains is kept. "aujourd'hui", "presqu'île" and a
// bare "l'" stay whole.
TEST(WordForms, ElidedArticlesAndPronounsAreLeftOut) {
    const std::pair<const char*, const char*> cases[] = {
        {"l'hôtel", "hôtel"},         {"l’hôtel", "hôtel"},           {"L'Hôtel", "Hôtel"},
        {"d'hôtels", "hôtels"},       {"qu'il", "il"},                {"n'analyse", "analyse"},
        {"s'ouvre", "ouvre"},         {"j'analyse", "analyse"},       {"c'est", "est"},
        {"m'écrire", "écrire"},       {"t'écrire", "écrire"},         {"jusqu'ici", "ici"},
        {"jusqu’à", "à"},             {"lorsqu'on", "on"},            {"puisqu'elle", "elle"},
        {"QU'IL", "IL"},
        // Not an elision: kept whole.
        {"aujourd'hui", "aujourd'hui"}, {"l'", "l'"},                 {"hôtel", "hôtel"},
        {"presqu'île", "presqu'île"},
    };
    for (const auto& [word, stripped] : cases)
        EXPECT_EQ(StripElision(W(word)), W(stripped)) << word;

    // Key strips the elision before stemming, so "l’hôtel" and "hôtels" meet on one key.
    FrenchStemmer stemmer;
    EXPECT_EQ(stemmer.Key(W("l’hôtel")), stemmer.Key(W("hôtels")));
    EXPECT_EQ(stemmer.Key(W("d'analyses")), stemmer.Key(W("analyser")));
}

// "analysé" and "analyses" reduce to the same stem "analys". The empty word stays empty, and "l'"
// keys to itself because no word follows its apostrophe.
TEST(WordForms, StemsOfTheStemmer) {
    FrenchStemmer stemmer;
    const std::pair<const char*, const char*> cases[] = {
        {"hôtels", "hôtel"}, {"grandes", "grand"}, {"analysé", "analys"}, {"analyses", "analys"},
        {"chevaux", "cheval"}, {"", ""},
    };
    for (const auto& [word, stem] : cases) EXPECT_EQ(stemmer.Stem(W(word)), W(stem)) << word;
    EXPECT_EQ(stemmer.Key(""), "");
    EXPECT_EQ(stemmer.Key("l'"), "l'");
}

// This fixture keeps one engine across several scans, so the vocabulary grows between Update
// calls.
class WordFormsOfAPage : public ::testing::Test, public EngineFixture {};

// Each accent setting gets a fresh EngineFixture, so no vocabulary carries over. SameForm returns
// vocabulary ids whose key equals the key of the given word. "hôtes" and "Hôtellerie" stay out of
// the "hôtel" forms. A word absent from the page, or the empty word, yields nothing.
TEST(WordForms, AKeywordWordFindsEveryFormOfThePage) {
    for (const bool removeAccents : {true, false}) {
        EngineFixture page;
        AnalysisEngine& engine = page.engine;
        AnalysisSettings settings;
        settings.RemoveAccents = removeAccents;
        engine.Use(settings);
        page.Scan({"<title>Hôtel de la plage</title>",
              "<body><p>Nos hôtels, l'hôtel du port et la grande Hôtellerie.</p>",
              "<p>Grands hôtes et grand hôtel.</p></body>"});
        WordForms forms;
        forms.Update(engine.Vocabulary());
        ASSERT_EQ(forms.Size(), engine.Vocabulary().size());
        std::vector<std::string> found;
        for (const int32_t id : forms.SameForm(W("hôtel"))) found.push_back(Windows1252ToUtf8(engine.Word(id)));
        std::sort(found.begin(), found.end());
        if (removeAccents) {
            EXPECT_EQ(found, (std::vector<std::string>{"hotel", "hotels"}));
        } else {
            EXPECT_EQ(found, (std::vector<std::string>{"hôtel", "hôtels"}));
        }
        found.clear();
        for (const int32_t id : forms.SameForm(W("grand"))) found.push_back(Windows1252ToUtf8(engine.Word(id)));
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, (std::vector<std::string>{"grand", "grande", "grands"}));
        EXPECT_TRUE(forms.SameForm("").empty());
        EXPECT_TRUE(forms.SameForm(W("piscine")).empty());
    }
}

// After the second scan, Update stems only the ids it has not seen, and the key of id 1 stays the
// same. Ids start at 1, so 0 and any id past Size give an empty key.
TEST_F(WordFormsOfAPage, EachWordIsStemmedOnceAsTheVocabularyGrows) {
    Scan({"<p>hôtel hôtels</p>"});
    WordForms forms;
    forms.Update(engine.Vocabulary());
    const size_t before = forms.Size();
    const std::string firstKey = forms.KeyOf(1);
    Scan({"<p>grande grands hôtel</p>"});
    forms.Update(engine.Vocabulary());
    EXPECT_EQ(forms.Size(), engine.Vocabulary().size());
    EXPECT_GT(forms.Size(), before);
    EXPECT_EQ(forms.KeyOf(1), firstKey);
    EXPECT_EQ(forms.KeyOf(0), "");
    EXPECT_EQ(forms.KeyOf(static_cast<int32_t>(forms.Size()) + 1), "");
}

// Duplicate words merge their counts, so the two "hôtel" entries give 3 + 1 = 4, and the group
// totals 5 + 4 = 9. Inside a group, forms go by count and then by text. "grand" comes before
// "grande" at 2 each, even though "grande" is listed first. At the tie of 5, the "grand" group
// comes before the "plage" group. Empty inputs give no groups.
TEST(WordForms, FrequentTermsGatheredWithTheirForms) {
    FrenchStemmer stemmer;
    const std::vector<std::string> words = {W("hôtels"), W("plage"), W("hôtel"), W("grande"), W("grand"),
                                            W("plages"), W("grands"), W("hôtel")};
    const std::vector<int32_t> counts = {5, 4, 3, 2, 2, 1, 1, 1};
    const std::vector<FormGroup> groups = GroupForms(stemmer, words, counts);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].Count, 9);
    EXPECT_EQ(groups[0].Forms, (std::vector<std::string>{W("hôtels"), W("hôtel")}));
    EXPECT_EQ(groups[0].FormCounts, (std::vector<int32_t>{5, 4}));
    EXPECT_EQ(groups[1].Count, 5);
    EXPECT_EQ(groups[1].Forms, (std::vector<std::string>{"grand", "grande", "grands"}));
    EXPECT_EQ(groups[1].FormCounts, (std::vector<int32_t>{2, 2, 1}));
    EXPECT_EQ(groups[2].Count, 5);
    EXPECT_EQ(groups[2].Forms, (std::vector<std::string>{"plage", "plages"}));
    EXPECT_TRUE(GroupForms(stemmer, {}, {}).empty());
}

}  // namespace
