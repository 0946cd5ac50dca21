// What the terms screen, the export and the local pages decide without widgets.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "text/windows1252.h"
#include "workspace/exportfile.h"
#include "fetch/filepage.h"
#include "workspace/termstable.h"

namespace {

// Gathers the text of one column from every row, in row order, so a whole column can be compared
// with a single vector; each row must have more than column cells.
std::vector<std::string> Column(const TextTable& table, size_t column) {
    std::vector<std::string> out;
    for (const auto& row : table.Rows) out.push_back(row[column].Text);
    return out;
}

// Four terms whose counts are hits and whose densities are in tenths of a percent, so 385 shows as
// "38.5 %". Term text is Windows-1252, and "h\xF4tel" reads back from the table as UTF-8 "hôtel".
// Rows maps an element row to the term's hits there: as the checks below show, row 1 is TITLE and
// row 7 is BODY.
PageResult SomePage() {
    PageResult page;
    Term hotel{"h\xF4tel", 5, 385, {}};
    hotel.Rows[1] = 1;
    hotel.Rows[7] = 4;
    page.Terms = {hotel, Term{"plage", 3, 231, {}}, Term{"bord", 12, 923, {}}, Term{"zinc", 3, 231, {}}};
    // Each gap term holds its counts as {here, other} and its densities as {here, other}, in
    // tenths of a percent.
    page.Gap = {GapTerm{"piscine", {0, 4}, {0, 400}}, GapTerm{"chauffee", {1, 3}, {50, 300}}};
    page.Checks = {PageCheck{CheckId::ImgAltMissing, CheckSeverity::Warning, 2},
                   PageCheck{CheckId::TitleMissing, CheckSeverity::Error, 0}};
    return page;
}

}  // namespace

TEST(TermsTable, CellsOfTermsGapAndChecks) {
    const TextTable terms = TermsTable(SomePage());
    ASSERT_EQ(terms.Headers.size(), 14u);
    EXPECT_EQ(terms.Headers[2], "Densité");
    EXPECT_EQ(terms.Headers[13], "IMG.alt");
    EXPECT_EQ(Column(terms, 0), (std::vector<std::string>{"hôtel", "plage", "bord", "zinc"}));
    // Element row r lands in column r + 2. So TITLE (row 1) is in column 3, H1 (row 2) in column 4
    // and BODY (row 7) in column 9, and the last of the 14 headers is IMG.alt, row 11. A row
    // without hits stays empty.
    EXPECT_EQ(terms.Rows[0][2].Text, "38.5 %");
    EXPECT_EQ(terms.Rows[0][3].Text, "1");  // TITLE
    EXPECT_EQ(terms.Rows[0][9].Text, "4");  // BODY
    EXPECT_EQ(terms.Rows[0][4].Text, "");   // H1: none

    const TextTable gap = GapTable(SomePage());
    EXPECT_EQ(gap.Headers, (std::vector<std::string>{"Terme", "Cette page", "Autre page", "Densité ici",
                                                     "Densité autre", "Écart"}));
    EXPECT_EQ(Column(gap, 2), (std::vector<std::string>{"4", "3"}));
    EXPECT_EQ(Column(gap, 3), (std::vector<std::string>{"0.0 %", "5.0 %"}));
    EXPECT_EQ(Column(gap, 4), (std::vector<std::string>{"40.0 %", "30.0 %"}));
    // The gap is the other density minus this one. For chauffee that is 300 − 50 = 250 tenths,
    // shown as "25.0 %", where its counts would differ by only 2.
    EXPECT_EQ(Column(gap, 5), (std::vector<std::string>{"40.0 %", "25.0 %"}));  // by density, not count

    const TextTable checks = ChecksTable(SomePage());
    // Severities read as French words. A check's message is built from its figure, here 2 images.
    EXPECT_EQ(Column(checks, 0), (std::vector<std::string>{"Avertissement", "Erreur"}));
    EXPECT_EQ(checks.Rows[0][1].Text, "2 images sans texte alternatif (attribut alt).");
}

TEST(TermsTable, FormsGatheredUnderTheirMostFrequentForm) {
    PageResult page;
    page.Terms = {Term{"plage", 5, 385, {}},  Term{"h\xF4tels", 4, 308, {}}, Term{"h\xF4tel", 3, 231, {}},
                  Term{"grande", 2, 154, {}}, Term{"bord de mer", 2, 154, {}}, Term{"grand", 2, 154, {}},
                  Term{"analys\xE9", 1, 77, {}}, Term{"analyser", 1, 77, {}}};
    FrenchStemmer stemmer;
    // The stemmer merges "hôtels" and "hôtel" into one row of 4 + 3 = 7. Its density is the sum
    // 308 + 231 = 539 tenths, "53.9 %". A group is named after its most frequent form; between
    // "grand" and "grande", both at 2, the name is the one that comes first by its letters.
    const TextTable grouped = GroupedTermsTable(page, stemmer);
    EXPECT_EQ(grouped.Headers, (std::vector<std::string>{"Forme", "Nombre", "Densité", "Formes trouvées"}));
    // By the count of the forms together, forms of one count by their letters; a term of several
    // words stays alone.
    EXPECT_EQ(Column(grouped, 0), (std::vector<std::string>{"hôtels", "plage", "grand", "bord de mer", "analyser"}));
    EXPECT_EQ(Column(grouped, 1), (std::vector<std::string>{"7", "5", "4", "2", "2"}));
    EXPECT_EQ(Column(grouped, 2), (std::vector<std::string>{"53.9 %", "38.5 %", "30.8 %", "15.4 %", "15.4 %"}));
    EXPECT_EQ(Column(grouped, 3), (std::vector<std::string>{"hôtels (4), hôtel (3)", "plage (5)",
                                                            "grand (2), grande (2)", "bord de mer",
                                                            "analyser (1), analysé (1)"}));
    // The count cell also carries its number as Key, not only as text.
    EXPECT_EQ(grouped.Rows[0][1].Key, 7);
}

TEST(TermsTable, SortsFiguresByValueTextsByBytesAndKeepsTies) {
    TextTable table = TermsTable(SomePage());
    // Ascending by count compares values: as text, "12" would come before "3". The equal counts of
    // plage and zinc keep their existing order.
    SortTable(table, 1, true);
    EXPECT_EQ(Column(table, 0), (std::vector<std::string>{"plage", "zinc", "hôtel", "bord"}));  // 3 3 5 12
    SortTable(table, 1, false);
    EXPECT_EQ(Column(table, 0), (std::vector<std::string>{"bord", "hôtel", "plage", "zinc"}));
    SortTable(table, 0, true);
    EXPECT_EQ(Column(table, 0), (std::vector<std::string>{"bord", "hôtel", "plage", "zinc"}));
    SortTable(table, 0, false);
    EXPECT_EQ(Column(table, 0), (std::vector<std::string>{"zinc", "plage", "hôtel", "bord"}));
    SortTable(table, 2, true);  // densities: 231 231 385 923, ties kept in order
    EXPECT_EQ(Column(table, 0), (std::vector<std::string>{"zinc", "plage", "hôtel", "bord"}));
    SortTable(table, 99, true);  // no such column: unchanged
    EXPECT_EQ(Column(table, 0), (std::vector<std::string>{"zinc", "plage", "hôtel", "bord"}));
    TextTable checks = ChecksTable(SomePage());
    // Sorting the severity column ascending puts "Erreur" first. The bytes of the text would not
    // give that order, since "A" comes before "E".
    SortTable(checks, 0, true);
    EXPECT_EQ(Column(checks, 0), (std::vector<std::string>{"Erreur", "Avertissement"}));
}

TEST(ExportFile, FormatByExtensionThenFilter) {
    struct FormatCase {
        const char* path;
        int filter;
        ExportFormat format;
        const char* written;
    };
    // The extensionless cases show that filter 0 gives CSV, 1 gives JSON and 2 gives PNG. A known
    // extension, in any letter case, wins over the filter. An unknown one such as ".txt" gets the
    // chosen format's extension appended.
    const FormatCase cases[] = {
        {"/t/a.csv", 1, ExportFormat::Csv, "/t/a.csv"},     {"/t/a.JSON", 0, ExportFormat::Json, "/t/a.JSON"},
        {"/t/a.png", 0, ExportFormat::Png, "/t/a.png"},     {"/t/a", 1, ExportFormat::Json, "/t/a.json"},
        {"/t/a.txt", 2, ExportFormat::Png, "/t/a.txt.png"}, {"/t/a", 0, ExportFormat::Csv, "/t/a.csv"},
    };
    for (const FormatCase& c : cases) {
        const ExportFormat format = ExportFormatOf(c.path, ExportFilters[c.filter]);
        EXPECT_EQ(format, c.format) << c.path;
        EXPECT_EQ(ExportPath(c.path, format), c.written) << c.path;
    }
}

TEST(ExportFile, WrittenWholeOrTold) {
    // The process id keeps concurrent runs of the suite from using the same temporary name.
    const auto path =
        std::filesystem::temp_directory_path() / ("quenby-export-" + std::to_string(::getpid()));
    std::string error;
    // The content must come back byte for byte, CRLF included, which is why it is read in binary
    // mode.
    ASSERT_TRUE(WriteExportFile(path.string(), "a,b\r\n", error)) << error;
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a,b\r\n");
    std::filesystem::remove(path);
    // A target under a folder that does not exist fails and puts a French message in error.
    EXPECT_FALSE(WriteExportFile((path / "no" / "folder").string(), "x", error));
    EXPECT_EQ(error, "le dossier n'existe pas");
    // A folder where the file should go: told, and nothing left beside it.
    std::filesystem::create_directory(path);
    EXPECT_FALSE(WriteExportFile(path.string(), "x", error));
    EXPECT_EQ(error, "un dossier porte ce nom");
    // After the failure, nothing named after the target with ".partiel" added may remain beside
    // it.
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".partiel"));
    std::filesystem::remove(path);
}

TEST(LocalPages, PathsOfFileAddresses) {
    struct PathCase {
        const char* address;  // UTF-8, converted as typed
        const char* path;
    };
    // Each address is given in UTF-8 and converted to Windows-1252 before the call, as typed text
    // would be. The cases cover several rules. The scheme may be in any case and the host
    // "localhost" is dropped. %-escapes are decoded, while a "%" that starts no escape stays as it
    // is. The query and fragment are cut off. Another host, or no path at all, gives an empty
    // path, and a plain relative path passes through.
    const PathCase cases[] = {
        {"file:///home/a/page.html", "/home/a/page.html"},
        {"FILE://localhost/home/a/page.html", "/home/a/page.html"},
        {"file:///home/a/page%20d%C3%A9mo.html", "/home/a/page démo.html"},
        {"file:///home/a/p.html?x=1#haut", "/home/a/p.html"},
        {"file:///a/100%.html", "/a/100%.html"},
        {"file://serveur/partage/p.html", ""},
        {"file://", ""},
        {"pages/été.html", "pages/été.html"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(LocalPagePath(Utf8ToWindows1252Lossy(c.address)), c.path) << c.address;
    }
    EXPECT_TRUE(IsFileAddress("File:///x"));
    // Only the start of the address counts, in any letter case.
    EXPECT_FALSE(IsFileAddress("http://x/file:///"));
}
