/*
 * Checks the French display texts for file sizes, densities, shares and page checks, and the
 * colour-scale index that a density or a word share maps to, including which scale colours take
 * white text.
 */
#include "workspace/resultformat.h"

#include <gtest/gtest.h>

TEST(ResultFormat, SizeText) {
    // The expected texts keep three significant digits and show them with two decimals: 12345 /
    // 1024 = 12.06 gives 12.10 Ko, 10235 / 1024 = 9.995 gives 10.00 Ko, and 1048576 / 1024 = 1024
    // gives 1020.00 Ko; under 1024 the count stays in octets.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0 octets"},       {1023, "1023 octets"}, {1024, "1.00 Ko"},       {1536, "1.50 Ko"},
        {12345, "12.10 Ko"},   {10235, "10.00 Ko"},   {10230, "9.99 Ko"},      {1152, "1.13 Ko"},
        {102400, "100.00 Ko"}, {372000, "363.00 Ko"}, {1048576, "1020.00 Ko"}, {124248, "121.00 Ko"},
    };
    for (const auto& [length, text] : cases) EXPECT_EQ(SizeText(length), text) << length;
}

TEST(ResultFormat, DensityText) {
    EXPECT_EQ(DensityText(12), "12%");
    EXPECT_EQ(DensityText(0), "0%");
    // A negative density stands for no value and shows as "- %", not as a number.
    EXPECT_EQ(DensityText(-1), "- %");
}

TEST(ColourScale, DensityIndex) {
    // Each step of five points lowers the index by one: index = 10 - ceil(density / 5), held at 0.
    // So 21 gives 10 - 5 = 5, 20 gives 10 - 4 = 6, and anything above 45 gives 0.
    const std::pair<int32_t, int> cases[] = {{0, 10}, {1, 9},  {5, 9},  {6, 8},  {10, 8}, {11, 7},
                                             {15, 7}, {16, 6}, {20, 6}, {21, 5}, {25, 5}, {26, 4},
                                             {30, 4}, {31, 3}, {35, 3}, {36, 2}, {40, 2}, {41, 1},
                                             {45, 1}, {46, 0}, {50, 0}, {51, 0}, {60, 0}, {200, 0}};
    for (const auto& [density, index] : cases) EXPECT_EQ(DensityColourIndex(density), index) << density;
    // 21 on (255, 204, 0) with black text; 20 on (255, 153, 0) with white text.
    EXPECT_EQ(ColourScale[DensityColourIndex(21)], (Rgb{255, 204, 0}));
    EXPECT_FALSE(WhiteTextOn(DensityColourIndex(21)));
    EXPECT_EQ(ColourScale[DensityColourIndex(20)], (Rgb{255, 153, 0}));
    EXPECT_TRUE(WhiteTextOn(DensityColourIndex(20)));
    EXPECT_EQ(ColourScale[DensityColourIndex(0)], (Rgb{249, 0, 0}));
}

TEST(ColourScale, ShareIndexIsExact) {
    struct ShareCase {
        int32_t words, total;
        int index;
    };
    // The index follows the share that is left, floor((100 - 100 * words / total) / 10), held
    // within 0..10. For example 3/21 leaves 85.7 and gives 8, and 50/40 goes below zero and is
    // held at 0. A total of 0 gives 10 whatever the word count.
    const ShareCase cases[] = {
        {0, 0, 10}, {5, 0, 10},   {40, 40, 0}, {0, 40, 10},
        {3, 21, 8}, {8, 21, 6},   {1, 10, 9},  // 90 exactly, not 89.99999
        {3, 10, 7}, {7, 10, 3},   {1, 3, 6},   {2, 3, 3},
        {9, 10, 1}, {99, 100, 0}, {50, 40, 0},  // more words than the page holds: kept on the scale
    };
    for (const ShareCase& c : cases)
        EXPECT_EQ(ShareColourIndex(c.words, c.total), c.index) << c.words << "/" << c.total;
}

TEST(ResultFormat, ShareText) {
    struct ShareCase {
        int32_t words, total;
        const char* text;
    };
    // Shares keep three significant digits and drop trailing zeros. So 10/40 gives "25" and
    // 1/124000 gives "0.000806", while 1999/2000 = 99.95 rounds up to "100". A total of 0 gives
    // "0".
    const ShareCase cases[] = {
        {10, 40, "25"},          {1, 3, "33.3"},      {40, 40, "100"},   {1, 21, "4.76"},
        {3, 120, "2.5"},         {0, 40, "0"},        {5, 0, "0"},       {850, 852, "99.8"},
        {2, 3, "66.7"},          {1, 8, "12.5"},      {49, 400, "12.3"},  // 12.25: the half goes up
        {1, 124000, "0.000806"}, {1999, 2000, "100"}, {1, 1000, "0.1"},  {3, 1000, "0.3"},
    };
    for (const ShareCase& c : cases)
        EXPECT_EQ(ShareText(c.words, c.total), c.text) << c.words << "/" << c.total;
}

TEST(ResultFormat, TextsOfTheChecksOfWhatAPageTellsSearchEngines) {
    // The check's count goes into its sentence and picks the singular or the plural wording: 1
    // bloc ... est, 3 blocs ... sont.
    const std::pair<PageCheck, const char*> cases[] = {
        {{CheckId::NoIndex, CheckSeverity::Error, 0},
         "La page demande aux moteurs de recherche de ne pas l'indexer (noindex)."},
        {{CheckId::CanonicalElsewhere, CheckSeverity::Warning, 0},
         "L'adresse canonique de la page (balise link rel=\"canonical\") désigne une autre page."},
        {{CheckId::LangMissing, CheckSeverity::Warning, 0},
         "La page ne déclare pas sa langue (attribut lang de la balise HTML)."},
        {{CheckId::DescriptionTooLong, CheckSeverity::Warning, 200},
         "La description compte 200 caractères, plus que les 160 conseillés."},
        {{CheckId::JsonLdInvalid, CheckSeverity::Warning, 1}, "1 bloc de données structurées (JSON-LD) est illisible."},
        {{CheckId::JsonLdInvalid, CheckSeverity::Warning, 3},
         "3 blocs de données structurées (JSON-LD) sont illisibles."},
        {{CheckId::LinkTextGeneric, CheckSeverity::Info, 1},
         "1 lien a un texte qui ne dit pas où il mène (« cliquez ici », « en savoir plus »...)."},
        {{CheckId::LinkTextGeneric, CheckSeverity::Info, 2},
         "2 liens ont un texte qui ne dit pas où ils mènent (« cliquez ici », « en savoir plus »...)."},
    };
    // A failing case is labelled by the check's name, so the case that broke can be identified.
    for (const auto& [check, text] : cases) EXPECT_EQ(CheckText(check), text) << CheckName(check.Id);
}
