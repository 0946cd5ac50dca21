#pragma once

// Texts and figures of the result views that need no widget: the grid captions and the
// formatting of sizes and densities.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pagechecks.h"
#include "engine/fetchedpage.h"
#include "engine/pageinfo.h"
#include "engine/readability.h"

struct PageResult;

// Headers of the four measure columns of the result grid (UTF-8, as the widgets take them).
inline constexpr std::array<std::string_view, 4> MeasureCaptions = {"Nbr de blocs", "Nbr de mots",
                                                                    "Nbr d'occurences", "Densité"};
// The measures of a whole page that the comparison sets side by side after those four (UTF-8):
// the readability score and the words of the text it is measured on.
inline constexpr std::array<std::string_view, 2> PageMeasureCaptions = {"Lisibilité", "Mots de la page"};

// Captions of the four single figures of the detailed view (UTF-8).
inline constexpr std::string_view SignificantCaption = "Mots clés significatif :";
inline constexpr std::string_view IgnoredCaption = "Mots clés ignorés :";
inline constexpr std::string_view SizeCaption = "Taille du fichier :";
inline constexpr std::string_view ReturnCodeCaption = "Code retour  :";
inline constexpr std::string_view PageCaption = "Page analysé :";
inline constexpr std::string_view KeywordCaption = "Mot clé analysé :";
// The option of the input panel that also splits words at typographic punctuation (UTF-8).
inline constexpr std::string_view MainContentOptionCaption = "Contenu principal seulement";
inline constexpr std::string_view SplitOptionCaption = "Couper aux apostrophes, guillemets et tirets typographiques";

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// The density colour scale, index 0 (high density) to 10.
inline constexpr std::array<Rgb, 11> ColourScale = {{
    {153, 255, 102},
    {153, 255, 51},
    {204, 255, 51},
    {204, 255, 0},
    {255, 255, 0},
    {255, 204, 0},
    {255, 153, 0},
    {255, 102, 0},
    {255, 51, 0},
    {255, 0, 0},
    {249, 0, 0},
}};

// Index on the scale of a density of at least 0: (50 - d) / 5 truncated, at least 0.
int DensityColourIndex(int32_t density);

// Index on the scale of a row's share of the page's words: 10 without words, else
// (100 - words / total * 100) / 10 truncated; computed exactly.
int ShareColourIndex(int32_t words, int32_t total);

// Text drawn on a scale colour is white above index 5.
inline bool WhiteTextOn(int index) {
    return index > 5;
}

// A share in percent in general format: at most 3 significant digits, "." as separator, no
// trailing zeros (25, 33.3, 100, 4.76, 2.5). The share is words / total * 100, 0 for no total.
std::string ShareText(int32_t words, int32_t total);

// "12%", or "- %" for a density of -1.
std::string DensityText(int32_t density);

// "1023 octets" below 1024; above, the size in Ko to 3 significant digits with 2 decimals
// ("1.50 Ko", "12.10 Ko").
std::string SizeText(int32_t textLength);

// A whole size in bytes: "1023 octets", "12.10 Ko" (as SizeText) below 1 Mio, "5.00 Mo" above.
std::string ByteSizeText(int64_t bytes);

// The size shown for a page: SizeText of its text, followed by "(coupée)" for a page cut at the
// analysed size.
std::string PageSizeText(const PageResult& page);

// Why a page was not had whole, in French (UTF-8): the failure of its fetch, and that it was
// cut at the analysed size with its whole size when known; empty for a page that came whole.
std::string PageNoteText(const PageResult& page);

// The failure's name in the reports ("refused", "timeout", ...), empty for none.
std::string FailureName(FetchFailure failure);

// Of a page rendered by the browser: how long it took, or that it was taken at the limit while it
// still changed ("Rendu JavaScript : 3,2 s"); empty for a page not rendered. UTF-8.
std::string RenderNoteText(const PageResult& page);

// A duration in seconds, to the tenth, with a decimal comma ("3,2 s", "30 s").
std::string SecondsText(int64_t milliseconds);
// The failure of that name; None for an empty or unknown name.
FetchFailure FailureNamed(const std::string& name);

// A density given in tenths with one decimal: "2.5", "0.0", "100.0".
std::string TenthsText(int32_t tenths);

// What a check says, in French (UTF-8).
std::string CheckText(const PageCheck& check);

// What the figures of a scanned page measure, in a short line: "Mesuré sur la page entière",
// "Mesuré sur le contenu principal (62 % des mots de la page)" or, when the page has no main
// content, that the whole page was analysed. Empty for a page that was not scanned.
std::string MeasuredText(const PageResult& page);

// "main-content" or "page", as the reports name what was measured.
const char* MeasuredName(const PageResult& page);

// The severity of a check in French: "Erreur", "Avertissement", "Information".
std::string SeverityText(CheckSeverity severity);

// One line of what a page tells search engines, or of its readability: the field's name in the
// CSV report, its caption and its value in French (UTF-8); several values (H1, alternates,
// JSON-LD blocks) are joined by " | ".
struct PageInfoRow {
    std::string Field;
    std::string Label;
    std::string Value;
};

// The lines of a page's information and readability, in the order the Page screen shows them.
std::vector<PageInfoRow> PageInfoRows(const PageInfo& info, const Readability& reading);

// A page's value of the page measure given (an index of PageMeasureCaptions), how the comparison
// writes it ("62,3", "845", "-" for none) and how it tells it in full ("62,3 : facile"); nothing
// for a page measured without its information or, for the score, without words.
std::optional<double> PageMeasureValue(const PageResult& page, size_t measure);
std::string PageMeasureText(const PageResult& page, size_t measure);
std::string PageMeasureDescription(const PageResult& page, size_t measure);

// A figure with one decimal and a comma, as French writes it ("12,5").
std::string FrenchDecimal(double value, int decimals = 1);
