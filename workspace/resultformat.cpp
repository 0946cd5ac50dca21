/*
 * Turns a page's figures and fetch outcome into the French texts, numbers and colour indexes that
 * the result grid, the Page screen and the reports show. Sizes, shares and durations are rounded
 * in integer arithmetic with halves going up, through RoundedQuotient and Power10, while decimals
 * with a comma go through FrenchDecimal. Failure messages and report names are chosen per
 * FetchFailure, and FailureName and FailureNamed map the names both ways. Texts taken from the
 * page are stored as Windows-1252 and are converted to UTF-8 before being returned.
 */
#include "workspace/resultformat.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/pageinfo.h"
#include "engine/pagelines.h"
#include "text/windows1252.h"
#include "workspace/analysisrun.h"

namespace {

// num / den rounded to the nearest integer, halves upwards (both positive).
int64_t RoundedQuotient(int64_t num, int64_t den) {
    // This is the truncating quotient plus one when the remainder is at least half the divisor: 7
    // / 2 gives q = 3 with remainder 1, and 2 * 1 >= 2, so the result is 4; 7 / 3 stays 2, since 2
    // * 1 < 3.
    const int64_t q = num / den;
    return 2 * (num % den) >= den ? q + 1 : q;
}

// Computes 10^e by repeated multiplication, and any e of 0 or below gives 1, so callers that need
// a negative exponent scale the other operand instead.
int64_t Power10(int e) {
    int64_t p = 1;
    while (e-- > 0) p *= 10;
    return p;
}

}  // namespace

int DensityColourIndex(int32_t density) {
    // A density of 0 gives 50 / 5 = 10 and 12 gives 38 / 5 = 7; 50 or more gives 0 or a negative
    // quotient, which max lifts to 0.
    return std::max(0, (50 - density) / 5);
}

int ShareColourIndex(int32_t words, int32_t total) {
    // A total of zero counts as the lowest share, index 10, which also keeps the division below
    // away from zero.
    if (total == 0) return 10;
    // The value is widened to 64 bits because 10 * total can exceed int32. For example, 30 words
    // of 100 give 10 * 70 / 100 = 7; more words than the total give a negative index, which the
    // clamp turns into 0.
    const int64_t index = 10 * (static_cast<int64_t>(total) - words) / total;
    return static_cast<int>(std::clamp<int64_t>(index, 0, 10));
}

std::string ShareText(int32_t words, int32_t total) {
    // A non-positive count or total prints as a plain 0, which keeps the divisions below away from
    // zero and negative values.
    if (total <= 0 || words <= 0) return "0";
    // share = 100 * words / total; keep 3 significant digits, halves upwards, in integers.
    const int64_t num = 100 * static_cast<int64_t>(words);
    const int64_t den = total;
    int exponent = 0;  // 10^exponent <= share < 10^(exponent + 1)
    // Tests share >= 10^e in integers only: for e >= 0 the divisor is scaled up, and for e < 0 the
    // numerator is, because Power10 of a negative exponent is 1.
    const auto atLeastPower = [&](int e) {
        return e >= 0 ? num >= den * Power10(e) : num * Power10(-e) >= den;
    };
    while (atLeastPower(exponent + 1)) ++exponent;
    while (!atLeastPower(exponent)) --exponent;
    // After the two loops, which start from 0, exponent is the floor of log10(share). For 1 word
    // of 3 (share 33.3), 100 >= 3 * 10 holds but 100 >= 3 * 100 does not, so exponent is 1 and
    // scale is 1.
    const int scale = 2 - exponent;  // digits kept after the decimal point
    // The share times 10^scale, rounded, has three digits, or reads 1000 when rounding carries
    // over. 1 of 3 gives Round(1000 / 3) = 333; 1 of 21 gives scale 2 and Round(10000 / 21) = 476;
    // a share of 2000 gives scale -1 and Round(2000 / 10) = 200.
    const int64_t digits =
        scale >= 0 ? RoundedQuotient(num * Power10(scale), den) : RoundedQuotient(num, den * Power10(-scale));
    const int decimals = std::max(0, scale);
    std::string text = std::to_string(digits);
    // For shares of 1000 and more, the places dropped by rounding come back as zeros, so 200 at
    // scale -1 becomes 2000.
    if (scale < 0) text += std::string(-scale, '0');
    if (decimals > 0) {
        // Shares below 1 have fewer digits than decimals, so leading zeros make room for the units
        // digit: 1 word of 1000 gives 100 at scale 3, padded to 0100 and then written 0.100.
        if (static_cast<int>(text.size()) <= decimals) text.insert(0, decimals + 1 - text.size(), '0');
        text.insert(text.size() - decimals, ".");
        while (text.back() == '0') text.pop_back();
        // Trailing zeros are cut only when there are decimals, so a whole share such as 100 keeps
        // its zeros. 0.100 becomes 0.1, 2.50 becomes 2.5, and a carried 99.96, written 100.0, ends
        // as 100 once the lone point is removed.
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

std::string DensityText(int32_t density) {
    // Any negative density prints the dash, not only -1.
    return density < 0 ? std::string("- %") : std::to_string(density) + "%";
}

std::string SizeText(int32_t textLength) {
    constexpr int64_t kKilo = 1024;
    const int64_t n = textLength;
    if (n < kKilo) return std::to_string(n) + " octets";

    // 10^e <= n / 1024 < 10^(e+1); three significant digits keep multiples of 10^(e-2),
    // that is 10^e hundredths.
    int64_t power = 1;
    while (n >= kKilo * power * 10) power *= 10;
    // power ends as the largest 10^e with n >= 1024 * 10^e, so the size in Ko is rounded to a
    // multiple of power hundredths. 1536 bytes give power 1 and Round(153600 / 1024) = 150, shown
    // as 1.50 Ko; 12390 bytes give power 10 and Round(1239000 / 10240) = 121, times 10 is 1210,
    // shown as 12.10 Ko.
    const int64_t hundredths = RoundedQuotient(n * 100, kKilo * power) * power;
    const int64_t cents = hundredths % 100;
    // The cents are padded to two digits, so 105 hundredths prints 1.05 rather than 1.5.
    return std::to_string(hundredths / 100) + "." + (cents < 10 ? "0" : "") + std::to_string(cents) + " Ko";
}

std::string ByteSizeText(int64_t bytes) {
    constexpr int64_t kMega = 1024 * 1024;
    // Below 1 Mio the byte count fits in int32, so the cast keeps its value and the octets or Ko
    // form of SizeText applies.
    if (bytes < kMega) return SizeText(static_cast<int32_t>(bytes));
    // Counts hundredths of a Mio with halves going up, so 5242880 bytes give 500, shown as 5.00
    // Mo; unlike SizeText, there is no limit on significant digits here.
    const int64_t hundredths = RoundedQuotient(bytes * 100, kMega);
    const int64_t cents = hundredths % 100;
    return std::to_string(hundredths / 100) + "." + (cents < 10 ? "0" : "") + std::to_string(cents) + " Mo";
}

std::string PageSizeText(const PageResult& page) {
    const std::string size = SizeText(page.Figures.Summary.TextLength);
    return page.Truncated ? size + " (coupée)" : size;
}

namespace {

std::string FailureReason(const PageResult& page) {
    // Converted once up front because several cases below fall back on the page's own error text.
    const std::string error = Windows1252ToUtf8(page.Error);
    switch (page.Failure) {
        case FetchFailure::None:
            return {};
        case FetchFailure::Refused:
            return "Connexion refusée par le serveur";
        case FetchFailure::NameNotFound:
            return "Nom de serveur introuvable";
        case FetchFailure::TimedOut:
            return "Délai dépassé : pas de réponse complète dans le temps imparti";
        case FetchFailure::Stopped:
            // Skipped tells a page that was never loaded because the run was stopped apart from
            // one whose loading was cut short.
            return page.Skipped ? "Non chargée : analyse arrêtée par « Arrêter »"
                                : "Chargement arrêté par « Arrêter »";
        case FetchFailure::TooLarge:
            return "Page trop grande pour être lue";
        case FetchFailure::HttpStatus: {
            // The status code comes from the page's summary figures and is followed by Reason only
            // when that text is not empty.
            const std::string reason = Windows1252ToUtf8(page.Reason);
            return "Le serveur a répondu " + std::to_string(page.Figures.Summary.StatusCode) +
                   (reason.empty() ? std::string() : " " + reason);
        }
        case FetchFailure::NotHtml:
            // For a non-HTML page, any error text is added in brackets instead of replacing the
            // message.
            return "Pas une page HTML" + (error.empty() ? std::string() : " (" + error + ")");
        case FetchFailure::Unreadable:
            // From this case on, a non-empty error text replaces the default message entirely.
            return error.empty() ? std::string("Fichier illisible") : error;
        case FetchFailure::Other:
            return error.empty() ? std::string("Échec du chargement") : error;
        case FetchFailure::BrowserMissing:
            return error.empty() ? std::string("Navigateur introuvable : installez-le avec « apt install chromium »")
                                 : error;
        case FetchFailure::SandboxRefused:
            return error.empty() ? std::string("Rendu JavaScript refusé : le bac à sable du navigateur ne peut pas démarrer")
                                 : error;
        case FetchFailure::RenderFailed:
            return error.empty() ? std::string("Échec du rendu JavaScript") : error;
    }
    // Reached only for a value outside the listed enumerators, which gives an empty reason, as
    // None does.
    return {};
}

}  // namespace

std::string PageNoteText(const PageResult& page) {
    // The failure comes first, and a truncation note is appended after it with " ; ", so one page
    // can carry both.
    std::string note = FailureReason(page);
    if (page.Truncated) {
        if (!note.empty()) note += " ; ";
        // PageSizeCap is quoted as a count of characters; when FullSize is known (not negative),
        // the whole size follows, in bytes, through ByteSizeText.
        note += "Page coupée : seuls ses " + std::to_string(PageSizeCap) + " premiers caractères sont analysés";
        if (page.FullSize >= 0) note += " sur " + ByteSizeText(page.FullSize);
    }
    return note;
}

std::string RenderNoteText(const PageResult& page) {
    // No note for a page that was not rendered, for a browser that never ran (missing, or refused
    // by its sandbox), or for a failed page with no render time; a rendered page that failed after
    // some time still gets a note.
    if (!page.Rendered || page.Failure == FetchFailure::BrowserMissing ||
        page.Failure == FetchFailure::SandboxRefused || (page.RenderMs <= 0 && page.Failure != FetchFailure::None))
        return {};
    // A page that had not settled was taken at RenderLimitMs while it was still changing, so the
    // limit is shown instead of the time spent.
    if (!page.Settled) {
        return "Rendu JavaScript : page analysée à la limite de " + SecondsText(page.RenderLimitMs) +
               " (elle change encore)";
    }
    return "Rendu JavaScript : " + SecondsText(page.RenderMs);
}

std::string SecondsText(int64_t milliseconds) {
    if (milliseconds < 0) milliseconds = 0;
    // Adding 50 rounds to the nearest tenth with halves going up: 3249 ms gives 32, shown as 3,2
    // s, and 29960 ms gives 300, where the zero tenth drops the comma to give 30 s.
    const int64_t tenths = (milliseconds + 50) / 100;
    if (tenths % 10 == 0) return std::to_string(tenths / 10) + " s";
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " s";
}

// These names are written in the JSON and CSV reports and read back by FailureNamed, so renaming
// one changes both the reports and what can be parsed.
std::string FailureName(FetchFailure failure) {
    switch (failure) {
        case FetchFailure::None:
            return {};
        case FetchFailure::Refused:
            return "refused";
        case FetchFailure::NameNotFound:
            return "name-not-found";
        case FetchFailure::TimedOut:
            return "timeout";
        case FetchFailure::Stopped:
            return "stopped";
        case FetchFailure::HttpStatus:
            return "http-status";
        case FetchFailure::TooLarge:
            return "too-large";
        case FetchFailure::NotHtml:
            return "not-html";
        case FetchFailure::Unreadable:
            return "unreadable";
        case FetchFailure::Other:
            return "other";
        case FetchFailure::BrowserMissing:
            return "browser-missing";
        case FetchFailure::SandboxRefused:
            return "sandbox-refused";
        case FetchFailure::RenderFailed:
            return "render-failed";
    }
    return {};
}

FetchFailure FailureNamed(const std::string& name) {
    // Scans every failure except None and compares names, so a failure left out of this list could
    // be written by FailureName but never read back.
    for (const FetchFailure failure :
         {FetchFailure::Refused, FetchFailure::NameNotFound, FetchFailure::TimedOut, FetchFailure::Stopped,
          FetchFailure::HttpStatus, FetchFailure::TooLarge, FetchFailure::NotHtml, FetchFailure::Unreadable, FetchFailure::Other,
          FetchFailure::BrowserMissing, FetchFailure::SandboxRefused, FetchFailure::RenderFailed}) {
        if (FailureName(failure) == name) return failure;
    }
    return FetchFailure::None;
}

std::string TenthsText(int32_t tenths) {
    // Integer division and remainder split the tenths: 25 gives 2.5 and 0 gives 0.0.
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string CheckText(const PageCheck& check) {
    const std::string n = std::to_string(check.Count);
    switch (check.Id) {
        case CheckId::TitleMissing:
            return "La page n'a pas de titre (balise TITLE vide ou absente).";
        case CheckId::TitleTooLong:
            return "Le titre compte " + n + " caractères, plus que les " + std::to_string(LongestTitle) +
                   " conseillés.";
        case CheckId::H1Missing:
            return "La page n'a pas de titre H1.";
        case CheckId::H1Multiple:
            return "La page a " + n + " titres H1 ; un seul est conseillé.";
        case CheckId::ImgAltMissing:
            return check.Count == 1 ? "1 image sans texte alternatif (attribut alt)."
                                    : n + " images sans texte alternatif (attribut alt).";
        case CheckId::MetaDescriptionMissing:
            return "La page n'a pas de description (balise meta name=\"description\").";
        case CheckId::KeywordMissingTitle:
            // BehindTypography means the keyword was found only when glued to typographic
            // punctuation, so the text points to the option that would count it instead of saying
            // the keyword is missing.
            return check.BehindTypography ? "Le mot clé n'apparaît dans le titre que collé à une apostrophe, un "
                                            "guillemet ou un tiret typographique (l’hôtel, «hôtel») : l'option « " +
                                                std::string(SplitOptionCaption) + " » (--split-typographic) le compte."
                                          : "Le mot clé n'apparaît pas dans le titre.";
        case CheckId::KeywordMissingH1:
            return check.BehindTypography ? "Le mot clé n'apparaît dans le titre H1 que collé à une apostrophe, un "
                                            "guillemet ou un tiret typographique (l’hôtel, «hôtel») : l'option « " +
                                                std::string(SplitOptionCaption) + " » (--split-typographic) le compte."
                                          : "Le mot clé n'apparaît pas dans le titre H1.";
        case CheckId::MainContentMissing:
            return "contenu principal introuvable: page entière analysée";
        case CheckId::MainContentSmall:
            return "Le contenu principal ne garde que " + n + " % des mots de la page : le reste (menus, pieds de "
                   "page, listes de liens) n'est pas compté.";
        case CheckId::NoIndex:
        case CheckId::CanonicalElsewhere:
        case CheckId::LangMissing:
        case CheckId::DescriptionTooLong:
        case CheckId::JsonLdInvalid:
        case CheckId::LinkTextGeneric:
            // These checks are worded by InfoCheckText. The id is mapped through InfoCheckIdOf and
            // the result is dereferenced, so each id listed here needs a mapping there.
            return InfoCheckText({*InfoCheckIdOf(check.Id), check.Severity, check.Count});
    }
    return {};
}

std::string MeasuredText(const PageResult& page) {
    // The order matters: a page that was not analysed gets no line, a run outside main-content
    // mode means the whole page, and only after that does a missing main content take over.
    if (!page.Analysed) return {};
    if (!page.MainContentAsked) return "Mesuré sur la page entière";
    if (!page.MainContentFound) return "Contenu principal introuvable : page entière analysée";
    return "Mesuré sur le contenu principal (" + std::to_string(page.KeptPercent()) + " % des mots de la page)";
}

const char* MeasuredName(const PageResult& page) {
    return page.MeasuredMainContent() ? "main-content" : "page";
}

std::string SeverityText(CheckSeverity severity) {
    switch (severity) {
        case CheckSeverity::Error:
            return "Erreur";
        case CheckSeverity::Warning:
            return "Avertissement";
        case CheckSeverity::Info:
            return "Information";
    }
    return {};
}

std::string FrenchDecimal(double value, int decimals) {
    char text[64];
    // decimals sets the precision through %.*f, so 12.46 with one decimal prints 12.5, and the
    // point then becomes a comma: 12,5.
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string out = text;
    std::replace(out.begin(), out.end(), '.', ',');
    return out;
}

std::optional<double> PageMeasureValue(const PageResult& page, size_t measure) {
    if (!page.Analysed || !page.HasInfo) return std::nullopt;
    // Measure 0 is the readability score, which also needs Reading.Available; any other index
    // gives the word count.
    if (measure == 0) {
        if (!page.Reading.Available) return std::nullopt;
        return page.Reading.Score;
    }
    return page.Reading.Words;
}

std::string PageMeasureText(const PageResult& page, size_t measure) {
    const std::optional<double> value = PageMeasureValue(page, measure);
    if (!value) return "-";
    // The score is written with a comma, and the word count is written whole, e.g. 845.
    if (measure == 0) return FrenchDecimal(*value);
    return std::to_string(static_cast<int64_t>(*value));
}

std::string PageMeasureDescription(const PageResult& page, size_t measure) {
    const std::optional<double> value = PageMeasureValue(page, measure);
    // Only a score that is present gets its band after it; everything else reads as
    // PageMeasureText does, including the dash.
    if (measure != 0 || !value) return PageMeasureText(page, measure);
    return FrenchDecimal(*value) + " : " + Windows1252ToUtf8(ReadabilityBand(*value));
}

namespace {

// A text of the page (Windows-1252) for a line, "(aucun)" when empty.
std::string ShownInfo(const std::string& windows1252, const char* none = "(aucun)") {
    return windows1252.empty() ? std::string(none) : Windows1252ToUtf8(windows1252);
}

std::string CharactersText(int32_t count) {
    // Uses the singular for 0 and 1 and the plural above that.
    return std::to_string(count) + (count > 1 ? " caractères" : " caractère");
}

}  // namespace

std::vector<PageInfoRow> PageInfoRows(const PageInfo& info, const Readability& r) {
    std::vector<PageInfoRow> rows;
    const auto add = [&rows](const char* field, const char* label, std::string value) {
        rows.push_back({field, label, std::move(value)});
    };
    add("title", "Titre", info.Title.empty() ? "(aucun)" : Windows1252ToUtf8(info.Title) + " (" + CharactersText(info.TitleLength) + ")");
    // HasDescription decides, not emptiness, so a description that is present but empty shows its
    // length: 0 caractère.
    add("description", "Description",
        !info.HasDescription ? "(aucune)"
                             : Windows1252ToUtf8(info.Description) + " (" + CharactersText(info.DescriptionLength) + ")");
    std::string h1;
    for (const std::string& text : info.H1) h1 += (h1.empty() ? "" : " | ") + Windows1252ToUtf8(text);
    // Several H1 texts are joined by a vertical bar and take the plural caption.
    add("h1", info.H1.size() > 1 ? "Titres H1" : "Titre H1", h1.empty() ? "(aucun)" : h1);
    add("words", "Nombre de mots", std::to_string(r.Words));
    add("lang", "Langue", ShownInfo(info.Lang, "(non déclarée)"));
    add("canonical", "Adresse canonique", ShownInfo(info.Canonical, "(aucune)"));
    std::string robots = ShownInfo(info.RobotsMeta, "(aucune balise robots)");
    // The noindex and nofollow flags are appended after the robots meta content, or after the note
    // saying there is none.
    robots += info.NoIndex ? " ; noindex" : "";
    robots += info.NoFollow ? " ; nofollow" : "";
    add("robots", "Robots", robots);
    std::string alternates;
    for (const LanguageAlternate& a : info.Alternates)
        alternates += (alternates.empty() ? "" : " | ") + Windows1252ToUtf8(a.Lang) + " : " + Windows1252ToUtf8(a.Href);
    add("hreflang", "Versions linguistiques (hreflang)", alternates.empty() ? "(aucune)" : alternates);
    add("og_title", "Open Graph : titre", ShownInfo(info.OgTitle));
    add("og_description", "Open Graph : description", ShownInfo(info.OgDescription, "(aucune)"));
    add("og_image", "Open Graph : image", ShownInfo(info.OgImage, "(aucune)"));
    std::string jsonld;
    for (const JsonLdBlock& block : info.JsonLd) {
        std::string types;
        for (const std::string& type : block.Types) types += (types.empty() ? "" : ", ") + Windows1252ToUtf8(type);
        // A valid block lists its types joined by commas, or (sans @type) when it has none; an
        // invalid block shows its error.
        std::string one = block.Valid ? (types.empty() ? "(sans @type)" : types) : "erreur : " + Windows1252ToUtf8(block.Error);
        jsonld += (jsonld.empty() ? "" : " | ") + one;
    }
    add("jsonld", "Données structurées (JSON-LD)", jsonld.empty() ? "(aucune)" : jsonld);
    add("links", "Liens", std::to_string(info.Links) + " dont " + std::to_string(info.GenericLinks) +
                               " au texte qui ne dit pas où il mène");
    add("readability", "Lisibilité (Kandel et Moles)",
        r.Available ? FrenchDecimal(r.Score) + " : " + Windows1252ToUtf8(ReadabilityBand(r.Score))
                    : std::string("non mesurée"));
    add("words_per_sentence", "Mots par phrase", FrenchDecimal(r.WordsPerSentence) + " (" + std::to_string(r.Sentences) +
                                                     (r.Sentences > 1 ? " phrases)" : " phrase)"));
    add("long_sentences", "Phrases longues (plus de 25 mots)",
        std::to_string(r.LongSentences) + " (" + FrenchDecimal(r.LongSentenceShare * 100) + " %)");
    add("reading_minutes", "Temps de lecture", FrenchDecimal(r.ReadingMinutes) + " min");
    return rows;
}
