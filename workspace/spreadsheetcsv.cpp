/*
 * Builds the two CSV exports of a run. PlainCsvExport writes a comma-separated header of the run's
 * settings and addresses, then appends CsvReport's tables unchanged. FrenchCsvExport writes its
 * own semicolon-separated tables with French headers and decimal commas, behind a byte-order mark.
 * Both build their lines through Line, which passes each field through CsvField and ends the line
 * with CR LF. Keywords, addresses and terms arrive in Windows-1252 and are converted to UTF-8 as
 * they are written.
 */
#include "workspace/spreadsheetcsv.h"

#include <ctime>

#include "text/windows1252.h"
#include "workspace/resultformat.h"
#include "workspace/runreport.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
// The UTF-8 encoding of U+FEFF; spreadsheets that find it at the very start read the file as UTF-8
// rather than in a local code page.
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

// A number with one decimal written with a comma: "2,5".
std::string FrenchTenths(int32_t tenths) {
    // Only the first '.' is replaced, so "2.5" becomes "2,5"; a text with no point is returned as
    // it is.
    std::string text = TenthsText(tenths);
    const size_t point = text.find('.');
    if (point != std::string::npos) text[point] = ',';
    return text;
}

// Each field is quoted against the same separator the line uses, so a ';' inside an address is
// quoted in the French form but not in a comma form. Even an empty field list yields a CR LF line.
std::string Line(std::initializer_list<std::string> fields, char separator) {
    std::string out;
    bool first = true;
    for (const std::string& field : fields) {
        // A separator goes before every field except the first.
        if (!first) out += separator;
        first = false;
        out += CsvField(field, separator);
    }
    return out + kLineEnd;
}

}  // namespace

// localtime_r is the POSIX form and uses the machine's time zone; the day/month/year hours:minutes
// text is 16 characters, well inside the buffer.
std::string FrenchDateText(int64_t time) {
    const auto t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d/%m/%Y %H:%M", &local);
    return text;
}

// gmtime_r gives UTC, which the trailing "Z" states; the text is 20 characters.
std::string IsoTimeText(int64_t time) {
    const auto t = static_cast<std::time_t>(time);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string PlainCsvExport(const RunStore& store, const ExportContext& context) {
    constexpr char kComma = ',';
    // The keyword is kept in Windows-1252 by the run, hence the conversion.
    std::string out = Line({"keyword", Windows1252ToUtf8(context.Keyword)}, kComma);
    out += Line({"date", IsoTimeText(context.Time)}, kComma);
    out += Line({"remove_accents", context.RemoveAccents ? "true" : "false"}, kComma);
    out += Line({"split_typographic", context.SplitTypographic ? "true" : "false"}, kComma);
    // Addresses are numbered from 1, in the order of RunUrls.
    for (int p = 0; p < store.UrlCount(); ++p)
        out += Line({"address", std::to_string(p + 1), Windows1252ToUtf8(store.RunUrls[p])}, kComma);
    // The extra CR LF is the empty line between this header and CsvReport, which starts with its
    // own header line.
    return out + kLineEnd + CsvReport(store);
}

std::string FrenchCsvExport(const RunStore& store, const ExportContext& context) {
    constexpr char kSemicolon = ';';
    const auto yesNo = [](bool value) { return std::string(value ? "oui" : "non"); };
    // The mark must be the first bytes of the file, before any description line.
    std::string out = kByteOrderMark;
    out += Line({"Mot clé", Windows1252ToUtf8(context.Keyword)}, kSemicolon);
    out += Line({"Date", FrenchDateText(context.Time)}, kSemicolon);
    out += Line({"Supprimer accent", yesNo(context.RemoveAccents)}, kSemicolon);
    out += Line({std::string(SplitOptionCaption), yesNo(context.SplitTypographic)}, kSemicolon);
    for (int p = 0; p < store.UrlCount(); ++p)
        out += Line({"URL " + std::to_string(p + 1), Windows1252ToUtf8(store.RunUrls[p])}, kSemicolon);

    out += kLineEnd;
    // The fourth figure column holds the density, hence the " (%)" on its caption.
    out += Line({"Adresse", "Code retour", "Balise", std::string(MeasureCaptions[0]), std::string(MeasureCaptions[1]),
                 std::string(MeasureCaptions[2]), std::string(MeasureCaptions[3]) + " (%)"},
                kSemicolon);
    for (int p = 0; p < store.UrlCount(); ++p) {
        const PageFigures& figures = store.Pages[p].Figures;
        // Display rows run from 1 to DisplayRowCount inclusive; index 0 of Rows is not exported.
        for (int row = 1; row <= DisplayRowCount; ++row) {
            const ElementStats& s = figures.Rows[row];
            // The status code repeats on every row of a page; a negative density, where the
            // keyword does not occur, leaves the last field empty.
            out += Line({Windows1252ToUtf8(store.RunUrls[p]), std::to_string(figures.Summary.StatusCode),
                         ElementRows[row].Label, std::to_string(s.Blocks), std::to_string(s.Words),
                         std::to_string(s.Occurrences), s.Density < 0 ? std::string() : std::to_string(s.Density)},
                        kSemicolon);
        }
    }

    // Why a page was not had whole: its failure, or its cut at the analysed size.
    bool anyNote = false;
    // The scan stops at the first page with a note; the notes table is written only when at least
    // one page has one.
    for (int p = 0; p < store.UrlCount() && !anyNote; ++p) anyNote = !PageNoteText(store.Pages[p]).empty();
    if (anyNote) {
        out += kLineEnd;
        out += Line({"Adresse", "Code retour", "Raison"}, kSemicolon);
        for (int p = 0; p < store.UrlCount(); ++p) {
            const std::string note = PageNoteText(store.Pages[p]);
            if (note.empty()) continue;
            out += Line({Windows1252ToUtf8(store.RunUrls[p]), std::to_string(store.Pages[p].Figures.Summary.StatusCode),
                         note},
                        kSemicolon);
        }
    }

    // The terms and the gap are written only when the run asked for terms, i.e. TermLimit is above
    // zero.
    if (store.TermLimit > 0) {
        out += kLineEnd;
        std::string header = "Adresse;Mot;Nombre;Densité (%)";
        for (int row = 1; row <= DisplayRowCount; ++row) header += std::string(";") + ElementRows[row].Label;
        out += header + kLineEnd;
        for (int p = 0; p < store.UrlCount(); ++p) {
            // The address is quoted once per page and reused for each of its terms.
            const std::string address = CsvField(Windows1252ToUtf8(store.RunUrls[p]), kSemicolon);
            for (const Term& term : store.Pages[p].Terms) {
                out += address + ";" + CsvField(Windows1252ToUtf8(term.Text), kSemicolon) + ";" +
                       std::to_string(term.Count) + ";" + FrenchTenths(term.DensityTenths);
                for (int row = 1; row <= DisplayRowCount; ++row) out += ";" + std::to_string(term.Rows[row]);
                out += kLineEnd;
            }
        }
        // The gap needs two pages and is read from the first page only; Count[0] and
        // DensityTenths[0] are page 1, index 1 page 2.
        if (store.UrlCount() >= 2) {
            out += kLineEnd;
            out += Line({"Mot employé plus par la page 2", "Nombre page 1", "Nombre page 2", "Densité page 1 (%)",
                         "Densité page 2 (%)"},
                        kSemicolon);
            for (const GapTerm& term : store.Pages[0].Gap) {
                out += Line({Windows1252ToUtf8(term.Text), std::to_string(term.Count[0]), std::to_string(term.Count[1]),
                             FrenchTenths(term.DensityTenths[0]), FrenchTenths(term.DensityTenths[1])},
                            kSemicolon);
            }
        }
    }
    // With checks on, the header is written even when no page has a check.
    if (store.WithChecks) {
        out += kLineEnd;
        out += Line({"Adresse", "Contrôle", "Gravité", "Texte"}, kSemicolon);
        for (int p = 0; p < store.UrlCount(); ++p) {
            for (const PageCheck& check : store.Pages[p].Checks) {
                out += Line({Windows1252ToUtf8(store.RunUrls[p]), CheckName(check.Id), SeverityText(check.Severity),
                             CheckText(check)},
                            kSemicolon);
            }
        }
    }
    return out;
}
