/*
 * Tests the two CSV exports of a run: the French spreadsheet form and the plain form for programs.
 * The checks cover their header lines, quoting, decimal commas, reason and gap tables, and how the
 * export filter and the file extension choose the form. A last test has LibreOffice Calc open the
 * French file headless and convert it to HTML. It then reads that HTML back into cells to see that
 * fields land in separate columns and that figures come back as numbers. Lines splits the CRLF
 * output, and Between, WithoutTags and HtmlCells pull cells out of Calc's HTML.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/support/files.h"
#include "tests/support/historyruns.h"
#include "workspace/exportfile.h"
#include "workspace/spreadsheetcsv.h"

namespace {

constexpr int64_t kTime = 1800000000;  // 2027-01-15T08:00:00Z

ExportContext Context() {
    // Keyword, then accent removal on and typographic splitting off, as the "oui"/"non" and
    // true/false header rows of both forms show, then the run time.
    return {"h\xF4tel", true, false, kTime};
}

RunStore SampleStore() {
    // The first address holds a semicolon, so the French form has to quote it while the plain
    // comma form writes it bare.
    HistoryRun run = SampleRun(1, kTime, "https://www.hotel.fr/?a=1;b=2", "https://pins.fr/", "h\xF4tel", 3);
    // Densities in tenths for the two pages of the first gap row: {0, 25} comes out as 0,0 and 2,5
    // in the French gap table.
    run.Store.Pages[0].Gap[0].DensityTenths = {0, 25};
    run.Store.Pages[0].Gap[1].DensityTenths = {5, 10};
    return run.Store;
}

// Splits only at CRLF; text after the last CRLF is not returned, so the file's final line must end
// with CRLF to be seen.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The cells of an HTML table as LibreOffice writes it: per row, the text of each cell and its
// value when it is a number ("sdval").
struct Cell {
    std::string text;
    std::string value;
};
// The text between two marks from a place, the place moved past the end mark; empty when absent.
std::string Between(const std::string& text, size_t& at, const std::string& open, const std::string& close) {
    const size_t begin = text.find(open, at);
    if (begin == std::string::npos) {
        at = std::string::npos;
        return {};
    }
    const size_t end = text.find(close, begin + open.size());
    if (end == std::string::npos) {
        at = std::string::npos;
        return {};
    }
    at = end + close.size();
    return text.substr(begin + open.size(), end - begin - open.size());
}

// Keeps only what lies outside '<' ... '>' pairs; entities such as &amp; are left as written.
std::string WithoutTags(const std::string& html) {
    std::string text;
    bool inTag = false;
    for (const char c : html) {
        if (c == '<') inTag = true;
        if (!inTag) text += c;
        if (c == '>') inTag = false;
    }
    return text;
}

// Each <tr>...</tr> becomes a row. In it, each "<td" up to its ">" gives the attributes and the
// text up to "</td>" gives the content. The sdval attribute is read from the attributes, empty
// when the cell has none.
std::vector<std::vector<Cell>> HtmlCells(const std::string& html) {
    std::vector<std::vector<Cell>> rows;
    for (size_t at = 0; at != std::string::npos;) {
        const std::string row = Between(html, at, "<tr>", "</tr>");
        // Between returns empty both for an empty row and for no row, so only at tells the loop to
        // stop.
        if (at == std::string::npos) break;
        std::vector<Cell>& cells = rows.emplace_back();
        for (size_t in = 0; in != std::string::npos;) {
            const std::string attributes = Between(row, in, "<td", ">");
            if (in == std::string::npos) break;
            // An empty open mark: the content starts right after the ">" that closed the td tag.
            const std::string content = Between(row, in, "", "</td>");
            // The search restarts at 0 for each cell because attributes is a string of its own.
            size_t value = 0;
            const std::string number = Between(attributes, value, "sdval=\"", "\"");
            cells.push_back({WithoutTags(content), number});
        }
    }
    return rows;
}

}  // namespace

TEST(SpreadsheetCsv, FrenchFormHasItsMarkSemicolonsCommasAndFrenchHeaders) {
    const std::string csv = FrenchCsvExport(SampleStore(), Context());
    // The file must start with the three-byte mark; substr(3) drops it before the lines are split.
    ASSERT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u);
    const std::vector<std::string> lines = Lines(csv.substr(3));
    // More than 20 lines, so the fixed indexes below stay in range.
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(lines[0], "Mot clé;hôtel");
    EXPECT_EQ(lines[1].rfind("Date;", 0), 0u);
    EXPECT_EQ(lines[2], "Supprimer accent;oui");
    EXPECT_EQ(lines[3], "Couper aux apostrophes, guillemets et tirets typographiques;non");
    EXPECT_EQ(lines[4], "URL 1;\"https://www.hotel.fr/?a=1;b=2\"");
    EXPECT_EQ(lines[5], "URL 2;https://pins.fr/");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "Adresse;Code retour;Balise;Nbr de blocs;Nbr de mots;Nbr d'occurences;Densité (%)");
    // 2 occurrences among 11 words is 18.2 %, written as the whole number 18.
    EXPECT_EQ(lines[8], "\"https://www.hotel.fr/?a=1;b=2\";200;TITLE;2;11;2;18");
    EXPECT_EQ(lines[10], "\"https://www.hotel.fr/?a=1;b=2\";200;H2;4;31;0;");  // no keyword: empty density
    const std::string terms = "Adresse;Mot;Nombre;Densité (%);TITLE;H1;H2;H3;H4;H5;BODY;A;A.title;IMG.title;IMG.alt";
    // The terms table is found by its header line, not by position; at[2] is the second row under
    // that header.
    const auto at = std::find(lines.begin(), lines.end(), terms);
    ASSERT_NE(at, lines.end());
    // Term densities use a decimal comma ("0,1"), which the semicolon separator leaves unquoted.
    EXPECT_EQ(at[2], "\"https://www.hotel.fr/?a=1;b=2\";plage 2;2;0,1;0;0;0;0;0;0;2;0;0;0;0");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Adresse;Contrôle;Gravité;Texte"), lines.end());
}

TEST(SpreadsheetCsv, FrenchFormSaysWhyAPageWasNotHadWholeAndGivesTheGapsDensities) {
    RunStore store = SampleStore();
    // Returns the rows after a header line up to the first empty line or the end, or nothing when
    // the header is absent.
    const auto table = [](const std::vector<std::string>& lines, const std::string& header) {
        std::vector<std::string> rows;
        auto at = std::find(lines.begin(), lines.end(), header);
        if (at == lines.end()) return rows;
        for (++at; at != lines.end() && !at->empty(); ++at) rows.push_back(*at);
        return rows;
    };
    const std::string reasons = "Adresse;Code retour;Raison";
    // Both pages whole: no such table.
    EXPECT_EQ(FrenchCsvExport(store, Context()).find(reasons), std::string::npos);

    // Page 1 is made truncated with a full size of 5 MiB, and page 2 a failed fetch with status
    // 404. Both must then appear in the reasons table, in page order.
    store.Pages[0].Truncated = true;
    store.Pages[0].FullSize = 5 * 1024 * 1024;
    store.Pages[1].Figures.Summary.StatusCode = 404;
    store.Pages[1].Failure = FetchFailure::HttpStatus;
    store.Pages[1].Reason = "Not Found";
    const std::vector<std::string> lines = Lines(FrenchCsvExport(store, Context()).substr(3));
    const std::vector<std::string> notes = table(lines, reasons);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].rfind("\"https://www.hotel.fr/?a=1;b=2\";200;Page coupée : seuls ses ", 0), 0u) << notes[0];
    // 5 * 1024 * 1024 bytes are written as "5.00 Mo".
    EXPECT_NE(notes[0].find("sur 5.00 Mo"), std::string::npos) << notes[0];
    EXPECT_EQ(notes[1], "https://pins.fr/;404;Le serveur a répondu 404 Not Found");

    // Tenths come out with one decimal and a comma: 25 gives 2,5 and 5 gives 0,5.
    EXPECT_EQ(table(lines, "Mot employé plus par la page 2;Nombre page 1;Nombre page 2;Densité page 1 (%);"
                           "Densité page 2 (%)"),
              (std::vector<std::string>{"pins;0;3;0,0;2,5", "parc;1;2;0,5;1,0"}));
}

TEST(SpreadsheetCsv, PlainFormIsTheAnalysersCsvUnderTheRun) {
    const RunStore store = SampleStore();
    const std::string csv = PlainCsvExport(store, Context());
    const std::string head =
        "keyword,hôtel\r\ndate,2027-01-15T08:00:00Z\r\nremove_accents,true\r\nsplit_typographic,false\r\n"
        "address,1,https://www.hotel.fr/?a=1;b=2\r\naddress,2,https://pins.fr/\r\n\r\n";
    // The plain form has English keys, commas, the date in ISO form and the address with its
    // semicolon left bare, then a blank line before the figures table.
    ASSERT_EQ(csv.rfind(head, 0), 0u) << csv.substr(0, 300);
    EXPECT_EQ(csv.substr(head.size()).rfind("address,status,label,blocks,words,occurrences,density\r\n", 0), 0u);
    // ExportDocument picks the same writer as the direct calls for each format.
    EXPECT_EQ(ExportDocument(store, Context(), ExportFormat::Csv), csv);
    EXPECT_EQ(ExportDocument(store, Context(), ExportFormat::FrenchCsv), FrenchCsvExport(store, Context()));
}

TEST(SpreadsheetCsv, TheFormOfACsvFileIsTheFilterChosen) {
    // With the French filter, a .csv name or no extension gives the French form, but a .json
    // extension overrides the filter. With filter 0 the same .csv name gives the plain form, so
    // the filter alone decides between the two CSV forms.
    EXPECT_EQ(ExportFormatOf("/t/a.csv", ExportFilters[3]), ExportFormat::FrenchCsv);
    EXPECT_EQ(ExportFormatOf("/t/a", ExportFilters[3]), ExportFormat::FrenchCsv);
    EXPECT_EQ(ExportFormatOf("/t/a.json", ExportFilters[3]), ExportFormat::Json);
    EXPECT_EQ(ExportFormatOf("/t/a.csv", ExportFilters[0]), ExportFormat::Csv);
    // The extension of the chosen format is added to a name that has none.
    EXPECT_EQ(ExportPath("/t/a", ExportFormat::FrenchCsv), "/t/a.csv");
    EXPECT_EQ(ExportFilterOrder[0], 3);  // the French form comes first
}

// LibreOffice Calc, headless, opens the file as a French Calc does (semicolons, UTF-8, French
// conventions): each field in its own column, the numbers read as numbers, the decimal comma
// understood, the accents right.
TEST(SpreadsheetCsv, FrenchFormOpensAsColumnsInLibreOfficeCalc) {
    // The folder holds the CSV, Calc's profile and its output, so HOME and UserInstallation both
    // point into it and no existing user profile is read or changed.
    TemporaryFolder folder("quenby-calc");
    const fs::path csv = folder.path / "analyse.csv";
    Write(csv, FrenchCsvExport(SampleStore(), Context()));
    // timeout bounds the conversion at 120 seconds, and the output is silenced. Calc writes
    // analyse.html into the "sortie" subfolder.
    const std::string command = "cd '" + folder.path.string() + "' && HOME='" + folder.path.string() +
                                "' timeout 120 soffice -env:UserInstallation=file://" + folder.path.string() +
                                "/profil --headless --infilter='Text - txt - csv (StarCalc):59,34,76,1,,1036' "
                                "--convert-to html --outdir sortie analyse.csv >/dev/null 2>&1";
    // The status is 0 only when soffice ran and finished within the timeout.
    ASSERT_EQ(std::system(command.c_str()), 0) << "soffice (libreoffice-calc-nogui) failed";
    const std::vector<std::vector<Cell>> rows = HtmlCells(ReadBytes(folder.path / "sortie" / "analyse.html"));
    ASSERT_GT(rows.size(), 20u);
    EXPECT_EQ(rows[0][0].text, "Mot clé");
    EXPECT_EQ(rows[0][1].text, "hôtel");
    // An sdval attribute on the date cell means Calc stored a value rather than plain text.
    EXPECT_FALSE(rows[1][1].value.empty()) << "the date is read as a date";
    EXPECT_EQ(rows[4][1].text, "https://www.hotel.fr/?a=1;b=2");
    // Row 7 is the figures header; the size check guards the index 6 read below.
    ASSERT_GE(rows[7].size(), 7u);
    EXPECT_EQ(rows[7][6].text, "Densité (%)");
    // The TITLE row of URL 1: seven columns, the figures numbers.
    EXPECT_EQ(rows[8][0].text, "https://www.hotel.fr/?a=1;b=2");
    EXPECT_EQ(rows[8][1].value, "200");
    EXPECT_EQ(rows[8][2].text, "TITLE");
    EXPECT_EQ(rows[8][4].value, "11");
    EXPECT_EQ(rows[8][6].value, "18");
    // A term's density with its decimal comma: a number.
    bool found = false;
    for (const std::vector<Cell>& row : rows) {
        if (row.size() > 3 && row[1].text == "plage 2") {
            found = true;
            // sdval is written with a decimal point, so the French "0,1" read as a number shows as
            // 0.1.
            EXPECT_EQ(row[3].value, "0.1");
        }
    }
    EXPECT_TRUE(found);
    // The gap's densities, decimal commas too: numbers.
    found = false;
    for (const std::vector<Cell>& row : rows) {
        // Gap rows hold the word, both counts and both densities, so row[4] is the page 2 density
        // "2,5".
        if (row.size() >= 5 && row[0].text == "pins") {
            found = true;
            EXPECT_EQ(row[2].value, "3");
            EXPECT_EQ(row[4].value, "2.5");
        }
    }
    EXPECT_TRUE(found);
}
