// quenby-analyse run as a program, on the sample pages and on bad command lines.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include "tests/support/testserver.h"

namespace {

namespace fs = std::filesystem;

// One run of the analyser: the exit code taken from the shell's wait status, or -1 if it did not
// exit normally, with everything it wrote to stdout and stderr.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Reads the whole file as bytes; a file that cannot be opened yields an empty string rather than
// an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the analyser in a folder with the given arguments (each quoted for the shell).
Outcome Analyse(const fs::path& folder, const std::vector<std::string>& args) {
    // One scratch folder per test process, created and removed by each call. Its name differs from
    // the PageFolder and history folders, so removing it leaves their pages alone.
    const fs::path scratch = fs::temp_directory_path() / ("quenby-cli-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    std::string command =
        "cd '" + folder.string() + "' && env -u http_proxy -u HTTP_PROXY '" QUENBY_ANALYSE_BIN "'";
    // Each argument is single-quoted, so spaces and accented text such as "hôtel" reach the
    // analyser as one argument.
    for (const std::string& arg : args) command += " '" + arg + "'";
    // Output goes to files rather than a pipe and is read back only after the command has
    // finished.
    command += " >'" + (scratch / "out").string() + "' 2>'" + (scratch / "err").string() + "'";
    // std::system returns a wait status, not the exit code; WIFEXITED and WEXITSTATUS unpack it,
    // and a run ended by a signal gives -1.
    const int raw = std::system(command.c_str());
    Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(scratch / "out"),
                    ReadFile(scratch / "err")};
    fs::remove_all(scratch);
    return outcome;
}

}  // namespace

TEST(Analyser, JsonFiguresOfTheSamplePages) {
    // The expected figures were counted by hand from the two pages.
    const Outcome o = Analyse(
        QUENBY_SAMPLES, {"--json", "--keyword", "hôtel", "hotel-de-la-plage.html", "hotel-les-pins.html"});
    ASSERT_EQ(o.status, 0) << o.err;
    // The whole stdout must equal the fixture byte for byte, so any change of spacing or field
    // order in the JSON breaks this test.
    EXPECT_EQ(o.out, ReadFile(fs::path(QUENBY_FIXTURES) / "sample-pages.json"));
    EXPECT_EQ(o.err, "");
}

TEST(Analyser, AnalysesPagesServedOverHttp) {
    TestServer server;
    for (const char* name : {"hotel-de-la-plage.html", "hotel-les-pins.html"}) {
        const std::string page = ReadFile(fs::path(QUENBY_SAMPLES) / name);
        // Each handler captures its page by value, so it keeps the text after the loop's local
        // string is gone.
        server.Http().Get(std::string("/") + name, [page](const httplib::Request&, httplib::Response& res) {
            res.set_content(page, "text/html");
        });
    }
    server.Start();
    const std::string first = server.Address("/hotel-de-la-plage.html");
    const std::string second = server.Address("/hotel-les-pins.html");
    // No handler is registered for this path, so the server answers it with 404, as the later
    // check expects.
    const std::string missing = server.Address("/absente.html");
    const Outcome o = Analyse(QUENBY_SAMPLES, {"--json", "--keyword", "hôtel", first, second, missing});
    ASSERT_EQ(o.status, 0) << o.err;

    // The same figures as from the files, and a failed fetch reported as such.
    std::string expected = ReadFile(fs::path(QUENBY_FIXTURES) / "sample-pages.json");
    // The fixture names the pages by file, and the quoted names are swapped for the server
    // addresses. 24 and 21 are the lengths of "hotel-de-la-plage.html" and "hotel-les-pins.html"
    // with their quotes: 22 + 2 and 19 + 2.
    expected.replace(expected.find("\"hotel-de-la-plage.html\""), 24, "\"" + first + "\"");
    expected.replace(expected.find("\"hotel-les-pins.html\""), 21, "\"" + second + "\"");
    // The last three characters of the fixture are left out of both sides, so the output may go on
    // with the third page where the fixture closes its list.
    EXPECT_EQ(o.out.substr(0, expected.size() - 3), expected.substr(0, expected.size() - 3));
    // The failed fetch keeps status 404, zero text and zero words, and names the failure kind
    // "http-status" beside a readable reason.
    EXPECT_NE(o.out.find("{\"address\": \"" + missing +
                         "\", \"status_code\": 404, \"error\": \"404 Not Found\", \"failure\": \"http-status\", "
                         "\"reason\": \"Le serveur a répondu 404 Not Found\", \"truncated\": false, "
                         "\"full_size\": null, \"text_length\": 0, "
                         "\"significant_words\": 0, \"ignored_words\": 0, "),
              std::string::npos)
        << o.out;
}

TEST(Analyser, TextReportOfOnePage) {
    const Outcome o = Analyse(QUENBY_FIXTURES, {"--keep-accents", "--keyword", "café", "cafe.html"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("Page analysé : cafe.html\nMot clé analysé : café\n"), std::string::npos) << o.out;
    // The columns are blocks, words, occurrences and density: one TITLE block of 2 words with 1
    // occurrence gives 1 / 2 = 50%. The column padding is part of the expected text.
    EXPECT_NE(
        o.out.find("\nTITLE                      1                 2                 1               50%\n"),
        std::string::npos)
        << o.out;
    // 2 occurrences among 3 words is 66.7%, printed rounded as 67%.
    EXPECT_NE(
        o.out.find("\nBODY                       1                 3                 2               67%\n"),
        std::string::npos)
        << o.out;
    // The 5 significant words are the title's 2 plus the body's 3; the same 62 appears as
    // text_length in the JSON test of this page.
    EXPECT_NE(o.out.find("\nMots clés significatif : 5\nMots clés ignorés : 2\n"
                         "Taille du fichier : 62 octets\nCode retour  : 200\n"),
              std::string::npos)
        << o.out;
}

// A file:// address is read as its path is, escapes decoded; one of another machine is refused.
TEST(Analyser, FileAddressesAreReadAsTheirPaths) {
    const std::string folder = fs::path(QUENBY_FIXTURES).string();
    // The same page read by its relative name, used as the reference output.
    const Outcome path = Analyse(QUENBY_FIXTURES, {"--keep-accents", "--keyword", "café", "cafe.html"});
    // %65 is the percent-encoding of "e", so this address names cafe.html in the fixtures folder.
    const Outcome address = Analyse(QUENBY_FIXTURES, {"--keep-accents", "--keyword", "café", "file://" + folder + "/caf%65.html"});
    ASSERT_EQ(address.status, 0) << address.err;
    // Only the output from the first newline on is compared, since the first line names the page
    // by the address given, which differs between the two runs.
    EXPECT_EQ(address.out.substr(address.out.find('\n')), path.out.substr(path.out.find('\n')));
    // A host name before the path points to another machine; the analyser refuses it with exit
    // code 2 and the unreadable-file message.
    const Outcome remote = Analyse(QUENBY_FIXTURES, {"--keyword", "café", "file://autre-machine" + folder + "/cafe.html"});
    EXPECT_EQ(remote.status, 2);
    EXPECT_NE(remote.err.find("cannot read the page file"), std::string::npos) << remote.err;
}

TEST(Analyser, KeepAccentsShowsInTheJson) {
    const Outcome o =
        Analyse(QUENBY_FIXTURES, {"--json", "--keep-accents", "--keyword", "Café", "cafe.html"});
    ASSERT_EQ(o.status, 0) << o.err;
    // rfind(text, 0) == 0 holds only when the output starts with text, since the search may begin
    // only at position 0. The keyword is echoed as typed, "Café", and remove_accents is false.
    EXPECT_EQ(
        o.out.rfind(
            "{\"keyword\": \"Café\", \"remove_accents\": false, \"pages\": [{\"address\": \"cafe.html\", "
            "\"status_code\": 200, \"error\": null, \"failure\": null, \"reason\": null, \"truncated\": false, "
            "\"full_size\": null, \"text_length\": 62, ",
            0),
        0u)
        << o.out;
}

TEST(Analyser, BadCommandLines) {
    struct BadCase {
        std::vector<std::string> args;
        const char* problem;
    };
    // --jobs takes 1 to 64, as the next argument or after "="; 0, 65, -1, an empty value, trailing
    // letters and a missing value are each refused. The --diff cases need --history, exactly two
    // numeric run numbers, no page and no CSV.
    const BadCase cases[] = {
        {{"cafe.html"}, "no keyword"},
        {{"--keyword", "x"}, "no page"},
        {{"--keyword"}, "needs a text"},
        {{"--keyword", "x", "absent.html"}, "absent.html"},
        {{"--keyword", "x", "."}, "cannot read"},
        {{"--keyword", "x", "cafe.html", "absent.html"}, "absent.html"},
        {{"--colour", "--keyword", "x", "cafe.html"}, "--colour"},
        {{"--jobs", "0", "--keyword", "x", "cafe.html"}, "--jobs needs a number from 1 to 64"},
        {{"--jobs=65", "--keyword", "x", "cafe.html"}, "--jobs"},
        {{"--jobs=-1", "--keyword", "x", "cafe.html"}, "--jobs"},
        {{"--jobs=", "--keyword", "x", "cafe.html"}, "--jobs"},
        {{"--jobs", "4x", "--keyword", "x", "cafe.html"}, "--jobs"},
        {{"--keyword", "x", "cafe.html", "--jobs"}, "--jobs"},
        {{"--keyword", "x", "cafe.html", "--history"}, "--history needs a file"},
        {{"--diff", "1", "2"}, "--diff needs the history"},
        {{"--history", "h.sqlite", "--diff", "1"}, "--diff needs two run numbers"},
        {{"--history", "h.sqlite", "--diff", "1", "x"}, "--diff needs two run numbers"},
        {{"--history", "h.sqlite", "--diff", "1", "2", "cafe.html"}, "analyses no page"},
        {{"--history", "h.sqlite", "--diff", "1", "2", "--csv"}, "not CSV"},
        {{"--history", "absent.sqlite", "--diff", "1", "2"}, "cannot read the history absent.sqlite"},
    };
    // Every bad command line must exit with 2, print nothing on stdout and name its problem on
    // stderr.
    for (const BadCase& c : cases) {
        const Outcome o = Analyse(QUENBY_FIXTURES, c.args);
        EXPECT_EQ(o.status, 2) << c.problem;
        EXPECT_EQ(o.out, "") << c.problem;  // nothing reported as analysed
        EXPECT_NE(o.err.find(c.problem), std::string::npos) << o.err;
        // The first newline being the last character means stderr holds exactly one line.
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
    }
}

TEST(Analyser, CsvLinesForSpreadsheetsAndTheErrorOfAPage) {
    TestServer server;
    // A page whose only content is a title: "Cafe, bar" is 2 words, and with accents removed by
    // default it matches "café" once.
    server.Http().Get("/court.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<TITLE>Cafe, bar</TITLE>\r\n", "text/html");
    });
    server.Start();
    const std::string page = server.Address("/court.html");
    const Outcome o =
        Analyse(QUENBY_FIXTURES, {"--csv", "--keyword", "café", "cafe.html", page, "http://127.0.0.1:1/"});
    ASSERT_EQ(o.status, 0) << o.err;
    // A header, then one line per row and page; a row with no words, like H1 here, leaves density
    // empty.
    EXPECT_EQ(o.out.rfind("address,status,label,blocks,words,occurrences,density\r\n"
                          "cafe.html,200,TITLE,1,2,1,50\r\ncafe.html,200,H1,0,0,0,\r\n",
                          0),
              0u)
        << o.out;
    EXPECT_NE(o.out.find(page + ",200,TITLE,1,2,1,50\r\n"), std::string::npos) << o.out;
    // A page whose fetch failed still gets all its rows, with status 0 and zero counts.
    EXPECT_NE(o.out.find("http://127.0.0.1:1/,0,IMG.alt,0,0,0,\r\n"), std::string::npos) << o.out;
    // Then why the third page failed.
    EXPECT_NE(o.out.find("\r\n\r\naddress,status,failure,reason\r\n"
                         "http://127.0.0.1:1/,0,refused,Connexion refusée par le serveur\r\n"),
              std::string::npos)
        << o.out;
    // 37 lines: the header, 11 rows for each of the 3 pages (TITLE, H1 to H5, BODY, A, A.title,
    // IMG.title, IMG.alt, as in the terms header of a later test), and 3 for the failure section:
    // the empty line, its header and the one failed page.
    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1 + 3 * 11 + 3);

    const Outcome text = Analyse(QUENBY_FIXTURES, {"--keyword", "café", "http://127.0.0.1:1/"});
    // The text report gives the short reason and then the detailed error naming host and port.
    EXPECT_NE(text.out.find("Code retour  : 0\nRaison : Connexion refusée par le serveur\n"
                            "Erreur : Connexion refusée par 127.0.0.1:1\n"),
              std::string::npos)
        << text.out;
    // --csv and --json together are refused with exit code 2.
    EXPECT_EQ(Analyse(QUENBY_FIXTURES, {"--csv", "--json", "--keyword", "x", "cafe.html"}).status, 2);
}

TEST(Analyser, WhyAPageWasNotHadWhole) {
    // The oversized page and the non-text file are written to a scratch folder for this test alone
    // and removed at its end.
    const fs::path scratch = fs::temp_directory_path() / ("quenby-why-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(scratch / name, std::ios::binary) << bytes;
        return (scratch / name).string();
    };
    std::string big;
    while (big.size() < 200000) big += "<P>hotel plage\r\n";
    // The loop overshoots, then resize cuts to exactly 200000 bytes, the full_size the JSON
    // expects.
    big.resize(200000);
    const std::string cut = write("grande.html", big);
    // The length 16 is given so the string keeps its embedded zero bytes; built from a plain char
    // pointer it would end at the first one.
    const std::string image = write("image.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    struct WhyCase {
        std::string page;
        const char* json;
        const char* text;
    };
    const WhyCase cases[] = {
        {cut,
         "\"status_code\": 200, \"error\": null, \"failure\": null, \"reason\": \"Page coupée : seuls ses 124000 "
         "premiers caractères sont analysés sur 195.00 Ko\", \"truncated\": true, \"full_size\": 200000, ",
         "Taille du fichier : 138.00 Ko (coupée)\nCode retour  : 200\nRaison : Page coupée : seuls ses 124000 "
         "premiers caractères sont analysés sur 195.00 Ko\n"},
        {image,
         "\"status_code\": 200, \"error\": \"fichier qui n'est pas du texte\", \"failure\": \"not-html\", "
         "\"reason\": \"Pas une page HTML (fichier qui n'est pas du texte)\", \"truncated\": false, "
         "\"full_size\": null, \"text_length\": 0, \"significant_words\": 0, ",
         "Code retour  : 200\nRaison : Pas une page HTML (fichier qui n'est pas du texte)\n"},
    };
    for (const WhyCase& c : cases) {
        // Each case is checked twice: in the JSON with --checks and in the default text report.
        const Outcome json = Analyse(QUENBY_FIXTURES, {"--json", "--checks", "--keyword", "hotel", c.page});
        EXPECT_NE(json.out.find(c.json), std::string::npos) << json.out;
        const Outcome text = Analyse(QUENBY_FIXTURES, {"--keyword", "hotel", c.page});
        EXPECT_NE(text.out.find(c.text), std::string::npos) << text.out;
    }
    // No checks for what is no page: "La page n'a pas de titre" would be said of an image.
    EXPECT_EQ(Analyse(QUENBY_FIXTURES, {"--json", "--checks", "--keyword", "x", image}).out.find("title-missing"),
              std::string::npos);
    fs::remove_all(scratch);
}

TEST(Analyser, AKeywordBehindTypographicPunctuationIsSaidSo) {
    // The title "L’hôtel «Les Dunes»" holds hôtel only glued to ’: the check says so and names
    // the option; with the option on, the keyword counts and the check is gone.
    const Outcome off = Analyse(QUENBY_FIXTURES, {"--checks", "--keyword", "hôtel", "typographic.html"});
    // Without --split-typographic, the check names the glued case and the option that would count
    // it.
    EXPECT_NE(off.out.find("(keyword-missing-title) : Le mot clé n'apparaît dans le titre que collé à une "
                           "apostrophe, un guillemet ou un tiret typographique (l’hôtel, «hôtel») : l'option « "
                           "Couper aux apostrophes, guillemets et tirets typographiques » (--split-typographic) "
                           "le compte."),
              std::string::npos)
        << off.out;
    const Outcome on =
        Analyse(QUENBY_FIXTURES, {"--checks", "--split-typographic", "--keyword", "hôtel", "typographic.html"});
    // With the option the keyword counts in the title, so the check disappears.
    EXPECT_EQ(on.out.find("keyword-missing-title"), std::string::npos) << on.out;
    // A keyword that is not there at all keeps the plain text.
    const Outcome absent = Analyse(QUENBY_FIXTURES, {"--checks", "--keyword", "piscine", "typographic.html"});
    EXPECT_NE(absent.out.find("(keyword-missing-title) : Le mot clé n'apparaît pas dans le titre."),
              std::string::npos)
        << absent.out;
}

TEST(Analyser, FrequentTermsAndTheGapToTheSecondPage) {
    // Counted by hand: 13 significant words on the first page, 10 on the second.
    const Outcome o = Analyse(QUENBY_FIXTURES, {"--json", "--terms", "4", "--keyword", "hotel",
                                                "terms-plage.html", "terms-piscine.html"});
    ASSERT_EQ(o.status, 0) << o.err;
    // The gap comes first and lists words the second page uses more than the first: piscine 0 and
    // 4 times, 4 / 10 = 40.0% of the second page's words; chauffee 2 / 10 = 20.0%.
    EXPECT_EQ(
        o.out.rfind("{\"keyword\": \"hotel\", \"remove_accents\": true, \"gap\": [{\"text\": \"piscine\", "
                    "\"count\": [0, 4], \"density\": [0.0, 40.0]}, {\"text\": \"chauffee\", \"count\": [0, 2], "
                    "\"density\": [0.0, 20.0]}, {\"text\": \"hotel piscine\", \"count\": [0, 2], \"density\": [0.0, "
                    "20.0]}, {\"text\": \"piscine chauffee\", \"count\": [0, 2], \"density\": [0.0, 20.0]}], "
                    "\"pages\": [",
                    0),
        0u)
        << o.out;
    // Densities are of the 13 significant words: hotel 5 / 13 = 38.5%, hotel plage and plage 3 /
    // 13 = 23.1%, bord 1 / 13 = 7.7%. rows counts each term per labelled part, and --terms 4 keeps
    // four terms.
    EXPECT_NE(
        o.out.find(
            "\"terms\": [{\"text\": \"hotel\", \"count\": 5, \"density\": 38.5, \"rows\": {\"TITLE\": 1, "
            "\"H1\": 1, \"BODY\": 2, \"A\": 1}}, {\"text\": \"hotel plage\", \"count\": 3, \"density\": "
            "23.1, \"rows\": {\"TITLE\": 1, \"H1\": 1, \"BODY\": 1}}, {\"text\": \"plage\", \"count\": 3, "
            "\"density\": 23.1, \"rows\": {\"TITLE\": 1, \"H1\": 1, \"BODY\": 1}}, {\"text\": \"bord\", "
            "\"count\": 1, \"density\": 7.7, \"rows\": {\"BODY\": 1}}]}"),
        std::string::npos)
        << o.out;
    // On the second page piscine is 4 / 10 = 40.0% and chauffee 2 / 10 = 20.0%.
    EXPECT_NE(o.out.find("\"terms\": [{\"text\": \"piscine\", \"count\": 4, \"density\": 40.0, \"rows\": "
                         "{\"TITLE\": 1, \"H1\": 1, \"BODY\": 2}}, {\"text\": \"chauffee\", \"count\": 2, "
                         "\"density\": 20.0, \"rows\": {\"H1\": 1, \"BODY\": 1}}, "),
              std::string::npos)
        << o.out;
    // The figures are those of the run without terms; one page alone has no gap.
    const Outcome plain = Analyse(QUENBY_FIXTURES, {"--json", "--keyword", "hotel", "terms-plage.html"});
    const Outcome alone =
        Analyse(QUENBY_FIXTURES, {"--json", "--terms", "1", "--keyword", "hotel", "terms-plage.html"});
    // With a single page there is nothing to compare, so no gap key.
    EXPECT_EQ(alone.out.find("\"gap\""), std::string::npos);
    // Both outputs agree up to four characters before the plain report's end; the terms list is
    // added after that point.
    EXPECT_EQ(alone.out.substr(0, plain.out.size() - 4), plain.out.substr(0, plain.out.size() - 4));
    EXPECT_NE(alone.out.find(", \"terms\": [{\"text\": \"hotel\", \"count\": 5, "), std::string::npos);
}

TEST(Analyser, PageChecksEachWhenItApplies) {
    struct CheckCase {
        const char* page;
        const char* checks;
    };
    // Each page's list is matched as the whole JSON array with its closing braces, so an extra or
    // reordered check fails. The title of checks-excess.html has 62 characters against the 60
    // advised.
    const CheckCase cases[] = {
        {"checks-complete.html", "\"checks\": []}"},
        {"checks-lacking.html",
         "\"checks\": [{\"id\": \"title-missing\", \"severity\": \"error\", \"text\": \"La page n'a pas de "
         "titre "
         "(balise TITLE vide ou absente).\"}, {\"id\": \"h1-missing\", \"severity\": \"warning\", \"text\": "
         "\"La "
         "page n'a pas de titre H1.\"}, {\"id\": \"img-alt-missing\", \"severity\": \"warning\", \"text\": "
         "\"2 "
         "images sans texte alternatif (attribut alt).\"}, {\"id\": \"meta-description-missing\", "
         "\"severity\": "
         "\"warning\", \"text\": \"La page n'a pas de description (balise meta "
         "name=\\\"description\\\").\"}, "
         "{\"id\": \"keyword-missing-title\", \"severity\": \"warning\", \"text\": \"Le mot clé n'apparaît "
         "pas dans "
         "le titre.\"}, {\"id\": \"keyword-missing-h1\", \"severity\": \"warning\", \"text\": \"Le mot clé "
         "n'apparaît pas dans le titre H1.\"}]}"},
        {"checks-excess.html",
         "\"checks\": [{\"id\": \"title-too-long\", \"severity\": \"warning\", \"text\": \"Le titre compte "
         "62 "
         "caractères, plus que les 60 conseillés.\"}, {\"id\": \"h1-multiple\", \"severity\": \"info\", "
         "\"text\": "
         "\"La page a 2 titres H1 ; un seul est conseillé.\"}]}"},
    };
    // checks-complete.html must produce an empty list, the other two pages exactly their listed
    // checks.
    for (const CheckCase& c : cases) {
        const Outcome o = Analyse(QUENBY_FIXTURES, {"--json", "--checks", "--keyword", "hôtel", c.page});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.out.find(c.checks), std::string::npos) << o.out;
    }
    // A page that could not be fetched has no checks.
    const Outcome failed =
        Analyse(QUENBY_FIXTURES, {"--json", "--checks", "--keyword", "x", "http://127.0.0.1:1/"});
    EXPECT_NE(failed.out.find("\"checks\": []}]}"), std::string::npos) << failed.out;
}

TEST(Analyser, TypographicPunctuationSplitsWhenAsked) {
    struct TypoCase {
        const char* page;
        const char* off;
        const char* on;
    };
    // Without the option both bodies show 0 occurrences and density -1; with it, 3 of 4 words give
    // 75, and 1 of 26 gives 3.8, written 4.
    const TypoCase cases[] = {
        {"typographic.html",
         "\"label\": \"BODY\", \"blocks\": 1, \"words\": 4, \"occurrences\": 0, \"density\": -1}",
         "\"label\": \"BODY\", \"blocks\": 1, \"words\": 4, \"occurrences\": 3, \"density\": 75}"},
        {QUENBY_SAMPLES "/hotel-les-pins.html",
         "\"label\": \"BODY\", \"blocks\": 5, \"words\": 26, \"occurrences\": 0, \"density\": -1}",
         "\"label\": \"BODY\", \"blocks\": 5, \"words\": 26, \"occurrences\": 1, \"density\": 4}"},
    };
    for (const TypoCase& c : cases) {
        const Outcome off = Analyse(QUENBY_FIXTURES, {"--json", "--keyword", "hôtel", c.page});
        const Outcome on =
            Analyse(QUENBY_FIXTURES, {"--json", "--split-typographic", "--keyword", "hôtel", c.page});
        EXPECT_NE(off.out.find(c.off), std::string::npos) << off.out;
        EXPECT_NE(on.out.find(c.on), std::string::npos) << on.out;
    }
}

TEST(Analyser, TermsAndChecksInTheTextReportAndTheCsv) {
    const Outcome text = Analyse(QUENBY_FIXTURES, {"--terms", "2", "--checks", "--keyword", "hotel",
                                                   "terms-plage.html", "terms-piscine.html"});
    ASSERT_EQ(text.status, 0) << text.err;
    // The text report pads each term into columns: count 5, density 38.5%, then its count per
    // labelled part.
    EXPECT_NE(
        text.out.find("\nMots fréquents :\n  hotel                                          5     38.5%   "
                      "TITLE 1, H1 1, BODY 2, A 1\n"),
        std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("\nContrôles :\n  Avertissement (meta-description-missing) : "),
              std::string::npos);
    // Gap lines give both counts, then both densities: piscine 0 and 4, 0.0 % and 40.0 %.
    EXPECT_NE(text.out.find("\nMots que la page 2 emploie plus que la page 1 (nombre et densité sur chaque page) :\n"
                            "  piscine                                        0       4     0.0 %    40.0 %\n"),
              std::string::npos);

    const Outcome csv = Analyse(QUENBY_FIXTURES, {"--csv", "--terms", "2", "--checks", "--keyword", "hotel",
                                                  "terms-plage.html", "terms-piscine.html"});
    // CSV sections are separated by an empty line; the terms section follows the last page's
    // IMG.alt row and has one column per labelled part, 11 in all.
    EXPECT_NE(
        csv.out.find("terms-piscine.html,200,IMG.alt,0,0,0,\r\n\r\n"
                     "address,term,count,density,TITLE,H1,H2,H3,H4,H5,BODY,A,A.title,IMG.title,IMG.alt\r\n"
                     "terms-plage.html,hotel,5,38.5,1,1,0,0,0,0,2,1,0,0,0\r\n"),
        std::string::npos)
        << csv.out;
    // After the terms come the gap and then the checks; a check text holding quotes is quoted
    // whole with its inner quotes doubled, as CSV requires.
    EXPECT_NE(csv.out.find("\r\n\r\nterm,count1,count2,density1,density2\r\npiscine,0,4,0.0,40.0\r\n"
                           "chauffee,0,2,0.0,20.0\r\n\r\n"
                           "address,id,severity,text\r\nterms-plage.html,meta-description-missing,warning,"
                           "\"La page n'a pas de description (balise meta name=\"\"description\"\").\"\r\n"),
              std::string::npos)
        << csv.out;

    // --terms refuses 0, text, negatives and 1000001 with exit code 2.
    for (const char* bad : {"0", "x", "-3", "1000001"}) {
        const Outcome o = Analyse(QUENBY_FIXTURES, {"--terms", bad, "--keyword", "x", "cafe.html"});
        EXPECT_EQ(o.status, 2) << bad;
        EXPECT_NE(o.err.find("--terms"), std::string::npos) << o.err;
    }
}

TEST(Analyser, PagesFetchedAtOnceComeOutAsOneAfterTheOther) {
    // The first pages answer last, so that the fetches end in another order than the batch's;
    // among them a missing page, a transfer cut short, a page over the size cap, a refused
    // connection, and local files in between.
    TestServer server;
    const std::string plage = ReadFile(fs::path(QUENBY_SAMPLES) / "hotel-de-la-plage.html");
    const std::string pins = ReadFile(fs::path(QUENBY_SAMPLES) / "hotel-les-pins.html");
    std::vector<std::string> pages;
    for (int i = 0; i < 12; ++i) {
        const std::string path = "/page" + std::to_string(i) + ".html";
        // Page i waits 40 × (12 − i) ms, page 0 480 ms and page 11 only 40 ms, so with several
        // jobs the later pages finish first. Even pages serve one sample, odd pages the other.
        server.Delayed(path, std::chrono::milliseconds(40 * (12 - i)), i % 2 == 0 ? plage : pins);
        pages.push_back(server.Address(path));
    }
    // The provider announces the whole page's length, writes half of it on the first call and
    // returns false on any later one, so the response stops short of its announced size.
    server.Http().Get("/cut.html", [&plage](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(plage.size(), "text/html",
                                 [&plage](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset > 0) return false;
                                     sink.write(plage.data(), plage.size() / 2);
                                     return true;
                                 });
    });
    // At least 300000 bytes, more than the 200000-byte page reported cut in
    // WhyAPageWasNotHadWhole.
    std::string large;
    while (large.size() < 300000) large += "<P>Un hôtel au bord de la plage, une piscine.</P>\r\n";
    server.Http().Get("/large.html", [&large](const httplib::Request&, httplib::Response& res) {
        res.set_content(large, "text/html");
    });
    server.Start();
    // Each insert counts positions in the list as grown by the ones before it. The final 19
    // entries are page0, cafe.html, page1, page2, absente, cut, terms-plage.html, page3, page4,
    // large, the refused address, page5 to page11, checks-complete.html.
    pages.insert(pages.begin() + 1, "cafe.html");
    pages.insert(pages.begin() + 4, server.Address("/absente.html"));
    pages.insert(pages.begin() + 5, server.Address("/cut.html"));
    pages.insert(pages.begin() + 6, "terms-plage.html");
    pages.insert(pages.begin() + 9, server.Address("/large.html"));
    pages.insert(pages.begin() + 10, "http://127.0.0.1:1/");
    pages.push_back("checks-complete.html");

    // JSON and CSV with terms and checks, then the default text report with checks.
    const std::vector<std::vector<std::string>> formats = {
        {"--json", "--terms", "5", "--checks"}, {"--csv", "--terms", "3", "--checks"}, {"--checks"}};
    for (const std::vector<std::string>& format : formats) {
        std::vector<std::string> args = format;
        args.insert(args.end(), {"--keyword", "hôtel"});
        args.insert(args.end(), pages.begin(), pages.end());
        const Outcome one = Analyse(QUENBY_FIXTURES, args);
        ASSERT_EQ(one.status, 0) << one.err;
        // The same arguments with 16 fetches at once must give the same stdout, byte for byte, as
        // one at a time.
        args.insert(args.begin(), {"--jobs", "16"});
        const Outcome many = Analyse(QUENBY_FIXTURES, args);
        ASSERT_EQ(many.status, 0) << many.err;
        EXPECT_EQ(many.out, one.out) << format[0];
        EXPECT_EQ(many.err, "");
        // The order of pages and the kinds of failure are checked on the JSON only.
        if (format[0] != "--json") continue;
        // The pages in the order given, with what each fetch came to.
        size_t at = 0;
        for (const std::string& page : pages) {
            // Searching from the previous match's position proves the pages come out in the order
            // given.
            at = one.out.find("{\"address\": \"" + page + "\"", at);
            ASSERT_NE(at, std::string::npos) << page;
        }
        // The missing page, the cut transfer, the capped page and the refused connection each
        // leave their own trace.
        for (const char* seen : {"\"status_code\": 404, \"error\": \"404 Not Found\"", "a fermé la connexion",
                                 "\"truncated\": true", "Connexion refusée"}) {
            EXPECT_NE(one.out.find(seen), std::string::npos) << seen;
        }
    }
}

// Each run kept in the history with its number at the top of the report; the changes from one
// run to another, by page, measure and row, as text and as JSON.
TEST(Analyser, RunsKeptInAHistoryAndTheirChanges) {
    const fs::path folder = fs::temp_directory_path() / ("quenby-cli-history-" + std::to_string(::getpid()));
    // A folder left by an earlier run under the same process id is removed first, so the history
    // starts empty and the first run is numbered 1.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string history = (folder / "historique.sqlite").string();
    const fs::path page = folder / "page.html";
    // Each call replaces the page file whole, so the second run sees only the new text.
    const auto writePage = [&](const std::string& body) { std::ofstream(page, std::ios::binary) << body; };
    writePage("<title>Hotel de la plage</title><h1>Hotel</h1><p>Une plage de sable fin</p>");
    const Outcome first =
        Analyse(folder, {"--history", history, "--json", "--terms", "5", "--checks", "--keyword", "plage", "page.html"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out.rfind("{\"run\": 1, \"keyword\": \"plage\", ", 0), 0u) << first.out;
    // The rest of the report is the report without history.
    const Outcome plain = Analyse(folder, {"--json", "--terms", "5", "--checks", "--keyword", "plage", "page.html"});
    // Dropping "\"run\": 1, " from the start gives exactly the report of a run without history.
    EXPECT_EQ("{" + first.out.substr(std::string("{\"run\": 1, ").size()), plain.out);

    // The new page drops the H1 and "plage" from the title and adds "pins", which the changes
    // below list.
    writePage("<title>Hotel des pins</title><p>Une plage et une piscine</p>");
    const Outcome second =
        Analyse(folder, {"--history", history, "--terms", "5", "--checks", "--keyword", "plage", "page.html"});
    ASSERT_EQ(second.status, 0) << second.err;
    // The text report starts with the run's number in the history.
    EXPECT_EQ(second.out.rfind("Analyse 2 de l'historique\n\n", 0), 0u) << second.out;

    const Outcome json = Analyse(folder, {"--history", history, "--diff", "1", "2", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out.rfind("{\"from\": 1, \"to\": 2, \"common_address\": true, \"changes\": [", 0), 0u);
    // A term or check absent from a run is null on that side; TITLE occurrences go 1 → 0 since the
    // new title lacks "plage".
    for (const std::string& change : {
             std::string("{\"page\": 1, \"address\": \"page.html\", \"measure\": \"occurrences\", \"row\": "
                         "\"TITLE\", \"from\": 1, \"to\": 0}"),
             std::string("\"measure\": \"blocks\", \"row\": \"H1\", \"from\": 1, \"to\": 0}"),
             std::string("\"measure\": \"term\", \"row\": \"pins\", \"from\": null, \"to\": 1}"),
             std::string("\"measure\": \"check\", \"row\": \"h1-missing\", \"from\": null, \"to\": "
                         "{\"severity\": \"warning\", \"count\": 0}}"),
         }) {
        EXPECT_NE(json.out.find(change), std::string::npos) << change << "\n" << json.out;
    }
    const Outcome text = Analyse(folder, {"--history", history, "--diff", "1", "2"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Page 1 : page.html\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("  Nbr de blocs H1 : 1 → 0\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("  Contrôle h1-missing : absent → Avertissement\n"), std::string::npos) << text.out;

    // A run number not in the history fails with exit code 2.
    const Outcome missing = Analyse(folder, {"--history", history, "--diff", "1", "9"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("no run 9 in the history"), std::string::npos) << missing.err;
    fs::remove_all(folder);
}

namespace {

// An article among page furniture: a menu, a cookie banner, a footer of links.
const std::string kArticleTitle = "<html><head><meta charset=\"utf-8\"><title>Hôtel de la Plage</title></head><body>";
const std::string kArticleText =
    "<h2>Une semaine au bord de la mer</h2>\n"
    "<p>Nous avons passé une semaine merveilleuse dans cet hôtel familial, face à la plage, avec une "
    "chambre lumineuse, un petit déjeuner copieux et un accueil chaleureux de toute l'équipe.</p>\n"
    "<p>Le village, à deux pas, compte des boulangeries, un marché le jeudi et plusieurs restaurants "
    "de poissons, où les prix restent raisonnables, même au mois d'août.</p>\n"
    "<p>La piscine chauffée, ouverte de mai à septembre, plaît aux enfants, tandis que les parents "
    "profitent du jardin, des transats et de la vue sur la baie.</p>\n"
    "<p>Pour venir, la gare la plus proche est à dix minutes en taxi, et le parking de l'hôtel, "
    "gratuit, se réserve à l'avance par téléphone ou par courriel.</p>\n";
// The menu and footer links repeat "plage" in every label, so counts over the whole page differ
// from those of the article alone.
const std::string kFurnitureBefore =
    "<nav><ul><li><a href=/>Accueil plage</a></li><li><a href=/chambres>Chambres plage</a></li>"
    "<li><a href=/tarifs>Tarifs plage</a></li><li><a href=/contact>Contact plage</a></li></ul></nav>\n"
    "<div class=\"cookie-banner\">Ce site utilise des cookies de mesure d'audience. <a href=/ok>Accepter</a></div>\n";
const std::string kFurnitureAfter =
    "<footer><p>Plage privée, copyright, mentions légales et plan du site.</p>"
    "<a href=/a>Plan plage</a> <a href=/b>Presse plage</a> <a href=/c>Emplois plage</a></footer>\n";

// Assembles the head and title, the optional beforeBody, the menu and cookie banner, the article
// and the footer in that order; beforeBody lets a test put bulk ahead of the article.
std::string ArticlePage(const std::string& beforeBody = "") {
    return kArticleTitle + beforeBody + kFurnitureBefore + "<article>" + kArticleText + "</article>" +
           kFurnitureAfter + "</body></html>\n";
}

// The article's blocks as --main-text prints them.
const std::string kArticleLines =
    "Une semaine au bord de la mer\n"
    "Nous avons passé une semaine merveilleuse dans cet hôtel familial, face à la plage, avec une chambre "
    "lumineuse, un petit déjeuner copieux et un accueil chaleureux de toute l'équipe.\n"
    "Le village, à deux pas, compte des boulangeries, un marché le jeudi et plusieurs restaurants de "
    "poissons, où les prix restent raisonnables, même au mois d'août.\n"
    "La piscine chauffée, ouverte de mai à septembre, plaît aux enfants, tandis que les parents profitent "
    "du jardin, des transats et de la vue sur la baie.\n"
    "Pour venir, la gare la plus proche est à dix minutes en taxi, et le parking de l'hôtel, gratuit, se "
    "réserve à l'avance par téléphone ou par courriel.\n";

// A home page of links: no main content.
const std::string kLinksPage =
    "<html><head><title>Plages</title></head><body><ul><li><a href=/1>Plage nord</a></li>"
    "<li><a href=/2>Plage sud</a></li><li><a href=/3>Plage est</a></li></ul></body></html>\n";

// A folder of pages written for one test, removed after it.
class PageFolder {
public:
    // The folder's name differs from the scratch folder of Analyse, so each call's cleanup leaves
    // these pages in place.
    PageFolder() : path_(fs::temp_directory_path() / ("quenby-cli-pages-" + std::to_string(::getpid()))) {
        fs::create_directories(path_);
    }
    // Destruction removes the folder even when an ASSERT ends the test early.
    ~PageFolder() { fs::remove_all(path_); }
    // Writes in binary mode, replacing any file of that name.
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// The value after "key": in a JSON report of one page, as its text.
std::string JsonValue(const std::string& json, const std::string& key) {
    // Matches the first "key": anywhere, so with several pages it reads the first page's value.
    const size_t at = json.find("\"" + key + "\": ");
    if (at == std::string::npos) return "(none)";
    // The 4 covers the two quotes, the colon and the space: for "truncated" found at position 10,
    // the value starts at 10 + 9 + 4 = 23.
    const size_t begin = at + key.size() + 4;
    // The value ends at the next comma or closing brace, which suits numbers, booleans and strings
    // without commas; a string comes back with its quotes, as in "\"main-content\"".
    return json.substr(begin, json.find_first_of(",}", begin) - begin);
}

}  // namespace

TEST(Analyser, MainTextPrintsTheArticleAloneOnePageAfterTheOther) {
    PageFolder folder;
    folder.Write("article.html", ArticlePage());
    folder.Write("links.html", kLinksPage);
    // --main-text alone, with no keyword, prints the article's blocks one per line and nothing
    // else.
    const Outcome one = Analyse(folder.Path(), {"--main-text", "article.html"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, kArticleLines);
    EXPECT_EQ(one.err, "");
    // Pages apart by an empty line; a page without main content gives its whole text.
    const Outcome two = Analyse(folder.Path(), {"--main-text", "article.html", "links.html", "article.html"});
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(two.out, kArticleLines + "\nPlage nord\nPlage sud\nPlage est\n\n" + kArticleLines);
    // A page file that cannot be read is said so before anything is printed.
    const Outcome missing = Analyse(folder.Path(), {"--main-text", "article.html", "absent.html"});
    // Exit 2 and empty stdout even though article.html was readable and listed first.
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("absent.html"), std::string::npos);
}

TEST(Analyser, MainTextReadsThePageBeyondTheCharactersTheFiguresKeep) {
    PageFolder folder;
    // Scripts fill more than the characters a page keeps for its figures, before the article.
    std::string scripts = "<script>\n";
    while (scripts.size() < 130000) scripts += "var tracking = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10];\n";
    scripts += "</script>\n";
    // The scripts, over 130000 characters, sit ahead of the article, beyond the 124000 characters
    // that the cut-page reason in WhyAPageWasNotHadWhole names as analysed.
    folder.Write("heavy.html", ArticlePage(scripts));
    const Outcome text = Analyse(folder.Path(), {"--main-text", "heavy.html"});
    ASSERT_EQ(text.status, 0) << text.err;
    // --main-text still finds the whole article past them.
    EXPECT_EQ(text.out, kArticleLines);
    // The figures keep their cap: the page is cut there.
    const Outcome figures = Analyse(folder.Path(), {"--json", "--main-content", "--keyword", "plage", "heavy.html"});
    ASSERT_EQ(figures.status, 0) << figures.err;
    EXPECT_EQ(JsonValue(figures.out, "truncated"), "true");
}

TEST(Analyser, MainContentFiguresCountTheArticleAndTitleOnly) {
    PageFolder folder;
    folder.Write("article.html", ArticlePage());
    // The same page with nothing around the article: its figures are those of the main content.
    folder.Write("bare.html", kArticleTitle + "<article>" + kArticleText + "</article></body></html>\n");
    folder.Write("links.html", kLinksPage);
    const Outcome main = Analyse(folder.Path(), {"--json", "--main-content", "--keyword", "plage", "article.html"});
    const Outcome bare = Analyse(folder.Path(), {"--json", "--keyword", "plage", "bare.html"});
    const Outcome whole = Analyse(folder.Path(), {"--json", "--keyword", "plage", "article.html"});
    ASSERT_EQ(main.status, 0) << main.err;
    ASSERT_EQ(bare.status, 0) << bare.err;
    ASSERT_EQ(whole.status, 0) << whole.err;
    // Compares from the first "rows" key to the end of the output, so all the row figures must
    // match.
    const auto rows = [](const std::string& json) { return json.substr(json.find("\"rows\"")); };
    EXPECT_EQ(rows(main.out), rows(bare.out));
    EXPECT_EQ(JsonValue(main.out, "significant_words"), JsonValue(bare.out, "significant_words"));
    // measured names what the figures were taken from.
    EXPECT_EQ(JsonValue(main.out, "measured"), "\"main-content\"");
    EXPECT_EQ(JsonValue(main.out, "main_content_found"), "true");
    // The share kept is of the whole page's significant words.
    const int kept = std::stoi(JsonValue(main.out, "significant_words"));
    const int page = std::stoi(JsonValue(whole.out, "significant_words"));
    EXPECT_EQ(JsonValue(main.out, "page_significant_words"), std::to_string(page));
    EXPECT_LT(kept, page);
    // kept_percent is rounded to the nearest, halves up: kept 60 of page 90 gives (6000 + 45) / 90
    // = 67.
    EXPECT_EQ(JsonValue(main.out, "kept_percent"), std::to_string((kept * 100 + page / 2) / page));
    // Without the option, the report names nothing of it.
    EXPECT_EQ(whole.out.find("measured"), std::string::npos);
    EXPECT_EQ(whole.out.find("kept_percent"), std::string::npos);

    // A page without main content: measured whole, and said so in every report.
    const Outcome links = Analyse(folder.Path(), {"--json", "--main-content", "--checks", "--keyword", "plage", "links.html"});
    ASSERT_EQ(links.status, 0) << links.err;
    EXPECT_EQ(JsonValue(links.out, "measured"), "\"page\"");
    EXPECT_EQ(JsonValue(links.out, "main_content_found"), "false");
    // With the whole page measured, kept_percent is 100.
    EXPECT_EQ(JsonValue(links.out, "kept_percent"), "100");
    EXPECT_NE(links.out.find("\"id\": \"main-content-missing\""), std::string::npos);
    EXPECT_NE(links.out.find("contenu principal introuvable: page entière analysée"), std::string::npos);

    const Outcome csv = Analyse(folder.Path(), {"--csv", "--main-content", "--keyword", "plage", "article.html", "links.html"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    // The main-content section has one row per page, with found written 1 or 0.
    EXPECT_NE(csv.out.find("\r\naddress,measured,main_content_found,page_significant_words,kept_percent\r\n"
                           "article.html,main-content,1," + std::to_string(page) + "," +
                           JsonValue(main.out, "kept_percent") + "\r\nlinks.html,page,0,"),
              std::string::npos)
        << csv.out;
    const Outcome text = Analyse(folder.Path(), {"--main-content", "--keyword", "plage", "article.html", "links.html"});
    ASSERT_EQ(text.status, 0) << text.err;
    // The text report repeats the kept_percent of the JSON run.
    EXPECT_NE(text.out.find("Mesuré sur le contenu principal (" + JsonValue(main.out, "kept_percent") +
                            " % des mots de la page)\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("Contenu principal introuvable : page entière analysée\n"), std::string::npos);
}

TEST(Analyser, MainContentChecksWarnWhenLittleOrNothingIsKept) {
    PageFolder folder;
    // A short article lost in a long list of links keeps less than a fifth of the page's words.
    std::string links = "<ul>";
    // 120 links of several words each outweigh the article's five blocks.
    for (int i = 0; i < 120; ++i)
        links += "<li><a href=/p" + std::to_string(i) + ">Destination balnéaire numéro " + std::to_string(i) +
                 " avec piscine</a></li>";
    links += "</ul>\n";
    folder.Write("small.html", kArticleTitle + "<article>" + kArticleText + "</article>" + links + "</body></html>\n");
    folder.Write("article.html", ArticlePage());
    const Outcome o = Analyse(folder.Path(), {"--json", "--main-content", "--checks", "--keyword", "plage",
                                              "small.html", "article.html"});
    ASSERT_EQ(o.status, 0) << o.err;
    // The output is split at the first mention of article.html: what precedes is small.html's
    // entry.
    const std::string small = o.out.substr(0, o.out.find("article.html"));
    const std::string article = o.out.substr(o.out.find("article.html"));
    ASSERT_EQ(JsonValue(small, "measured"), "\"main-content\"") << small;
    // Less than 20 percent kept raises main-content-small.
    EXPECT_LT(std::stoi(JsonValue(small, "kept_percent")), 20);
    EXPECT_NE(small.find("\"id\": \"main-content-small\""), std::string::npos);
    EXPECT_NE(small.find("% des mots de la page"), std::string::npos);
    // The full article page raises neither main-content check.
    EXPECT_EQ(article.find("main-content-"), std::string::npos);
    // Without the option there is no such check.
    const Outcome plain = Analyse(folder.Path(), {"--json", "--checks", "--keyword", "plage", "small.html"});
    EXPECT_EQ(plain.out.find("main-content"), std::string::npos);
}

TEST(Analyser, MainTextStandsAlone) {
    struct BadCase {
        std::vector<std::string> args;
        const char* problem;
    };
    // --main-text refuses every report option; --main-content with --diff is refused as analysing
    // no page.
    const BadCase cases[] = {
        {{"--main-text"}, "no page"},
        {{"--main-text", "--json", "cafe.html"}, "--main-text"},
        {{"--main-text", "--csv", "cafe.html"}, "--main-text"},
        {{"--main-text", "--checks", "cafe.html"}, "--main-text"},
        {{"--main-text", "--terms", "3", "cafe.html"}, "--main-text"},
        {{"--main-text", "--history", "h.sqlite", "cafe.html"}, "--main-text"},
        {{"--history", "h.sqlite", "--diff", "1", "2", "--main-content"}, "analyses no page"},
    };
    for (const BadCase& c : cases) {
        const Outcome o = Analyse(QUENBY_FIXTURES, c.args);
        EXPECT_EQ(o.status, 2) << c.problem;
        EXPECT_EQ(o.out, "") << c.problem;
        EXPECT_NE(o.err.find(c.problem), std::string::npos) << o.err;
    }
}

TEST(Analyser, WordFormsFindEveryFormOfTheKeyword) {
    // word-forms.html: "hôtels" in the title, "L’hôtel" in H1, and in the body hôtel, hôtels,
    // l'hôtel (the ASCII apostrophe splits), l’Hôtel and d’hôtels (the typographic one does not).
    struct FormCase {
        const char* option;
        const char* title;
        const char* h1;
        const char* body;
    };
    // Without --word-forms only hôtel and l'hôtel count in the body, 2; with it hôtels, l’Hôtel
    // and d’hôtels add 3 to make 5, and the title's hôtels and the H1's L’hôtel count once each.
    const FormCase cases[] = {
        {nullptr, "\"words\": 3, \"occurrences\": 0,", "\"words\": 2, \"occurrences\": 0,",
         "\"words\": 10, \"occurrences\": 2,"},
        {"--word-forms", "\"words\": 3, \"occurrences\": 1,", "\"words\": 2, \"occurrences\": 1,",
         "\"words\": 10, \"occurrences\": 5,"},
    };
    for (const FormCase& c : cases) {
        std::vector<std::string> args = {"--json", "--keyword", "hôtel", "word-forms.html"};
        if (c.option != nullptr) args.insert(args.begin(), c.option);
        const Outcome o = Analyse(QUENBY_FIXTURES, args);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.out.find(std::string("{\"label\": \"TITLE\", \"blocks\": 1, ") + c.title), std::string::npos) << o.out;
        EXPECT_NE(o.out.find(std::string("{\"label\": \"H1\", \"blocks\": 1, ") + c.h1), std::string::npos) << o.out;
        EXPECT_NE(o.out.find(std::string("{\"label\": \"BODY\", \"blocks\": 1, ") + c.body), std::string::npos) << o.out;
        // The words themselves do not change; the report says the forms were matched.
        EXPECT_NE(o.out.find("\"significant_words\": 15,"), std::string::npos) << o.out;
        // The word_forms flag appears exactly when the option is given.
        EXPECT_EQ(o.out.find(", \"word_forms\": true") != std::string::npos, c.option != nullptr) << o.out;
    }
    // A keyword with an elision finds the forms as well; "grand" finds "grande".
    const Outcome elided = Analyse(QUENBY_FIXTURES, {"--json", "--word-forms", "--keyword", "d’hôtel", "word-forms.html"});
    EXPECT_NE(elided.out.find("{\"label\": \"BODY\", \"blocks\": 1, \"words\": 10, \"occurrences\": 5,"), std::string::npos)
        << elided.out;
    const Outcome grand = Analyse(QUENBY_FIXTURES, {"--json", "--word-forms", "--keyword", "grand", "word-forms.html"});
    EXPECT_NE(grand.out.find("{\"label\": \"BODY\", \"blocks\": 1, \"words\": 10, \"occurrences\": 1,"), std::string::npos)
        << grand.out;
}

TEST(Analyser, ReportsUnchangedWhenTheKeywordHasNoOtherForm) {
    for (const char* format : {"--json", "--csv", "--text"}) {
        std::vector<std::string> args = {"--terms", "5", "--keyword", "plage", "hotel-de-la-plage.html",
                                         "hotel-les-pins.html"};
        // "--text" is never passed: it stands for the default text report.
        if (std::string(format) != "--text") args.insert(args.begin(), format);
        const Outcome without = Analyse(QUENBY_SAMPLES, args);
        args.insert(args.begin(), "--word-forms");
        const Outcome with = Analyse(QUENBY_SAMPLES, args);
        ASSERT_EQ(without.status, 0) << without.err;
        // The same but for the JSON's saying that the forms were matched.
        std::string withOut = with.out;
        if (std::string(format) == "--json") {
            const std::string flag = ", \"word_forms\": true";
            const size_t at = withOut.find(flag);
            ASSERT_NE(at, std::string::npos) << withOut;
            withOut.erase(at, flag.size());
        }
        EXPECT_EQ(withOut, without.out) << format;
        // No readability data appears without --page-info.
        EXPECT_EQ(without.out.find("readability"), std::string::npos);
    }
}

TEST(Analyser, PageInfoInTheJsonTheTextAndTheCsv) {
    const Outcome o = Analyse(QUENBY_FIXTURES, {"--json", "--page-info", "--keyword", "hôtel", "page-info.html"});
    ASSERT_EQ(o.status, 0) << o.err;
    const char* parts[] = {
        // Two sentences of four words in the body; the link is no body text.
        "\"readability\": {\"score\": ",
        "\"words_per_sentence\": 4.0, \"long_sentences\": 0.000, \"reading_minutes\": 0.0}",
        "\"page\": {\"title\": \"Hôtel de la plage à Nice\", \"title_length\": 24, \"description\": \"Un hôtel face "
        "à la mer.\", \"description_length\": 23, \"h1\": [\"Hôtel de la plage\"], \"words\": 8, \"lang\": \"fr\", "
        "\"canonical\": \"https://example.org/hotel\", \"robots\": {\"meta\": \"index, nofollow\", \"noindex\": "
        "false, \"nofollow\": true}, \"hreflang\": [{\"lang\": \"en\", \"href\": \"https://example.org/en/hotel\"}], "
        "\"og\": {\"title\": \"L’hôtel\", \"description\": null, \"image\": \"https://example.org/vue.jpg\"}, "
        "\"jsonld\": [{\"types\": [\"Hotel\"], \"error\": null}, {\"types\": [], \"error\": \"JSON invalide",
    };
    // Each part is looked for on its own, so other fields may fall between them.
    for (const char* part : parts) EXPECT_NE(o.out.find(part), std::string::npos) << part << "\n" << o.out;

    const Outcome text = Analyse(QUENBY_FIXTURES, {"--page-info", "--keyword", "hôtel", "page-info.html"});
    EXPECT_NE(text.out.find("  Titre : Hôtel de la plage à Nice (24 caractères)\n"), std::string::npos) << text.out;
    // The text report writes decimals with a comma, "4,0".
    EXPECT_NE(text.out.find("  Mots par phrase : 4,0 (2 phrases)\n"), std::string::npos) << text.out;
    const Outcome csv = Analyse(QUENBY_FIXTURES, {"--csv", "--page-info", "--keyword", "hôtel", "page-info.html"});
    // In CSV each piece of page info is a line of address, field and value.
    EXPECT_NE(csv.out.find("\r\naddress,field,value\r\npage-info.html,title,Hôtel de la plage à Nice (24 caractères)\r\n"),
              std::string::npos)
        << csv.out;
    EXPECT_NE(csv.out.find("page-info.html,lang,fr\r\n"), std::string::npos) << csv.out;
    // A page that could not be fetched has no information.
    const Outcome failed =
        Analyse(QUENBY_FIXTURES, {"--json", "--page-info", "--keyword", "x", "http://127.0.0.1:1/"});
    EXPECT_NE(failed.out.find("\"readability\": null, \"page\": null}]}"), std::string::npos) << failed.out;
}

// The canonical address of a page is compared with where its server's redirections led, and the
// report names the page by the address it was given.
TEST(Analyser, TheCanonicalOfARedirectedPage) {
    TestServer server;
    // Makes a handler serving a page whose canonical link is href; href is captured by value into
    // each handler.
    const auto canonical = [](std::string href) {
        return [href](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html lang=fr><head><title>Hôtel</title><link rel=canonical href=\"" + href +
                                "\"></head><body><h1>Hôtel</h1></body></html>",
                            "text/html; charset=utf-8");
        };
    };
    // c.html names itself by its absolute address, r.html by a relative href that resolves back to
    // /dir/r.html, and e.html names another page.
    server.Http().Get("/dir/c.html", canonical(server.Address("/dir/c.html")));
    server.Http().Get("/dir/r.html", canonical("../dir/r.html"));
    server.Http().Get("/dir/e.html", canonical(server.Address("/dir/autre.html")));
    for (const char* name : {"c.html", "r.html", "e.html"}) {
        const std::string to = std::string("/dir/") + name;
        // Each /old/ path redirects with 301 to the /dir/ page of the same name.
        server.Http().Get(std::string("/old/") + name, [to](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(to, 301);
        });
    }
    server.Start();
    struct Case {
        const char* path;
        bool elsewhere;
    };
    // Only e.html's canonical leads elsewhere than where the redirect landed.
    const Case cases[] = {{"/old/c.html", false}, {"/old/r.html", false}, {"/old/e.html", true}};
    std::vector<std::string> args = {"--json", "--checks", "--keyword", "hôtel"};
    for (const Case& c : cases) args.push_back(server.Address(c.path));
    const Outcome o = Analyse(QUENBY_FIXTURES, args);
    ASSERT_EQ(o.status, 0) << o.err;
    for (const Case& c : cases) {
        // The page is found by the /old/ address it was given, not the address it was redirected
        // to.
        const size_t at = o.out.find("{\"address\": \"" + server.Address(c.path) + "\"");
        ASSERT_NE(at, std::string::npos) << c.path << "\n" << o.out;
        // The page's slice runs up to the next page's entry, or to the end for the last one.
        const std::string page = o.out.substr(at, o.out.find("{\"address\": ", at + 1) - at);
        EXPECT_EQ(page.find("\"canonical-elsewhere\"") != std::string::npos, c.elsewhere) << c.path << "\n"
                                                                                          << page;
    }
}

TEST(Analyser, PageTextsInTheCsvAreNeverFormulas) {
    PageFolder folder;
    // The title, description and H1 start with =, @ and -, characters a spreadsheet would read as
    // a formula.
    folder.Write("formula.html", "<html lang=fr><head><title>=1+1</title>"
                                 "<meta name=description content=\"@SUM(A1)\"></head><body><h1>-2</h1></body></html>");
    const Outcome csv = Analyse(folder.Path(), {"--csv", "--page-info", "--keyword", "x", "formula.html"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    // The CSV puts an apostrophe in front; the length in brackets is of the text itself: "=1+1"
    // has 4 characters, "@SUM(A1)" 8.
    EXPECT_NE(csv.out.find("formula.html,title,'=1+1 (4 caractères)\r\n"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find("formula.html,description,'@SUM(A1) (8 caractères)\r\n"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find("formula.html,h1,'-2\r\n"), std::string::npos) << csv.out;
    // The JSON keeps the texts as they are.
    const Outcome json = Analyse(folder.Path(), {"--json", "--page-info", "--keyword", "x", "formula.html"});
    EXPECT_NE(json.out.find("\"title\": \"=1+1\""), std::string::npos) << json.out;
}
