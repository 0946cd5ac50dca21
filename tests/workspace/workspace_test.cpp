// The analysis side of the main window, driven from typed inputs over pages served locally.

#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QListWidget>
#include <QProgressBar>
#include <QScrollBar>
#include <QToolTip>
#include <atomic>

#include "fetch/httppage.h"
#include "platform/qtextconvert.h"
#include "protocol/serveraddress.h"
#include "shell/settingsstore.h"
#include "tests/support/accessibility.h"
#include "tests/support/guitesting.h"
#include "tests/support/mainwindowrig.h"
#include "tests/support/testserver.h"

namespace {

// Figures of the detailed page, keyword "hotel": TITLE 3 words 1 hit (33%), H1 2/1 (50%),
// BODY 9/1 (11%, the last paragraph "fin" included), H4 2/0, A.title 2, A 1, IMG.alt 2/1 (50%),
// IMG.title 1; 22 significant words, 4 ignored.
const std::string kDetailPage =
    "<HTML><HEAD><TITLE>Hotel Paris plage</TITLE></HEAD><BODY>\r\n"
    "<H1>Hotel de la plage</H1>\r\n"
    "<P>Un hotel parmi sept autres maisons belles calmes vertes<BR>\r\n"
    "<H4>Chambres calmes</H4>\r\n"
    "<A HREF=\"c.html\" TITLE=\"Voir les chambres\">Chambres</A>\r\n"
    "<IMG SRC=\"p.jpg\" ALT=\"Piscine hotel\" TITLE=\"Vue\">\r\n"
    "<P>fin</P>\r\n";

// Builds count distinct words, each the stem followed by a number from 1 up and a space: Words(2,
// "mot") is "mot1 mot2 ".
std::string Words(int count, const char* stem) {
    std::string words;
    for (int i = 1; i <= count; ++i) words += std::string(stem) + std::to_string(i) + " ";
    return words;
}

class Workspace : public ::testing::Test {
protected:
    // Registers every route before Start, then opens the main window. gtest builds a new fixture
    // for each test, so each test gets its own server, window and counter.
    void SetUp() override {
        auto& http = server.Http();
        // Wraps a fixed body in a handler that answers it as HTML. The body is captured by value,
        // so it outlives this call.
        const auto page = [](std::string body) {
            return [body](const httplib::Request&, httplib::Response& res) {
                res.set_content(body, "text/html");
            };
        };
        http.Get("/detail", page(kDetailPage));
        http.Get("/other", page("<TITLE>Autre page de voyage</TITLE>\r\n<P>Rien ici<BR>\r\n"));
        // 850 distinct body words plus the two title words give this page 852 significant words.
        http.Get("/big", page("<TITLE>Grand site</TITLE><P>" + Words(850, "mot") + "<BR>"));
        // 120 significant words, 3 of them in the title.
        http.Get("/small", page("<TITLE>Hotel Paris plage</TITLE><P>" + Words(117, "terme") + "<BR>"));
        // Answers 404 with a body that contains the keyword. The runs below show "0 octets" and an
        // all-zero BODY row for it, so the body of an error answer is not analysed.
        http.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<P>Cette page hotel n'existe pas<BR>", "text/html");
        });
        // Counts requests so tests can tell whether a page was fetched at all. The handler runs on
        // the server's thread, hence the atomic counter.
        http.Get("/counted", [this](const httplib::Request&, httplib::Response& res) {
            ++countedHits;
            res.set_content(kDetailPage, "text/html");
        });
        // A request to /silent is held without an answer, so a run can be stopped while it waits.
        server.Stall("/silent");
        server.Start();
        // Both pointers refer into the window the rig opened.
        window = &rig.Open();
        analysis = &window->Workspace();
    }

    // Types the inputs and clicks the start button; returns once the run is over.
    void Run(const std::string& first, const std::string& second, const QString& keyword) {
        // After a run the input panel is hidden, so the first bottom entry brings it back before
        // typing. On a test's first run the panel is already shown.
        if (!Named<TransparentPanel>(window, "Panelanalyse1")->isVisible()) {
            ClickAt(Named<ImageView>(window, "ImageBas"),
                    window->Status().BottomEntryRects.at(0).Rect.center());  // "Nouvelle analyse"
        }
        TypeInto(Named<QLineEdit>(window, "PAGE"), QString::fromStdString(first));
        TypeInto(Named<QLineEdit>(window, "PAGE2"), QString::fromStdString(second));
        TypeInto(Named<QLineEdit>(window, "MC"), keyword);
        QTest::mouseClick(Named<ShapedButton>(window, "ButtonLancer"), Qt::LeftButton);
        // AwaitRun returns once the run is over. processEvents then lets pending updates reach the
        // views before the assertions read them.
        AwaitRun(window);
        QApplication::processEvents();
    }

    std::string At(const char* path) const { return server.Address(path); }

    static CellStyle StyleOf(GridWidget* grid, int column, int row) { return grid->StyleOf(column, row); }

    // Joins the five cells of one row of the detailed grid with "|": the label, then blocks,
    // words, occurrences and density.
    QString Row(int row) const {
        QStringList cells;
        for (int c = 0; c < 5; ++c) cells << Named<GridWidget>(window, "AdvResult")->Cell(c, row);
        return cells.join('|');
    }

    // Moves the pointer onto bar index of a series of a chart.
    static void PointAtBar(ChartWidget* chart, int series, int index) {
        // Aims at the horizontal centre, one pixel above the lower edge, so the point falls inside
        // the bar even when the bar is short.
        const QRectF bar = chart->BarRect(series, index);
        PointAt(chart, QPoint(static_cast<int>(bar.center().x()), static_cast<int>(bar.bottom()) - 1));
    }

    // Clicks the k-th measure of the comparison list. The tests below use 0 for "Nbr de blocs", 1
    // for "Nbr de mots", 3 for "Densité", 4 for readability and 5 for the page's words.
    void ChooseMeasure(int k) {
        QListWidget* list = Named<QListWidget>(window, "Listcomparatif");
        const QRect item = list->visualItemRect(list->item(k));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
        QApplication::processEvents();
    }

    void OpenComparison() {
        // The second entry of the top menu opens the comparison view.
        ClickAt(Named<ImageView>(window, "MenuHaut"), window->Status().TopEntryRects.at(1).Rect.center());
    }

    TestServer server;
    MainWindowRig rig;
    TInterf* window = nullptr;
    AnalysisWorkspace* analysis = nullptr;
    // Incremented on the server's thread and read on the test's.
    std::atomic<int> countedHits{0};
};

}  // namespace

// The keyword, the first address and accent folding start from their defaults, and the second
// address is not empty.
TEST_F(Workspace, InitialInputs) {
    EXPECT_EQ(Named<QLineEdit>(window, "MC")->text(), "quenby");
    EXPECT_EQ(Named<QLineEdit>(window, "PAGE")->text(), ToQString(SiteRoot()));
    EXPECT_TRUE(Named<QCheckBox>(window, "CheckAccent")->isChecked());
    EXPECT_FALSE(Named<QLineEdit>(window, "PAGE2")->text().isEmpty());
}

TEST_F(Workspace, AWholeRunFromTypedInputsToTheDetailedView) {
    Run(At("/detail"), At("/other"), QStringLiteral("Hôtel"));

    EXPECT_EQ(window->Status().CurrentState, WindowState::Finished);
    EXPECT_EQ(window->Status().SelectedTopEntry, 1);
    EXPECT_TRUE(Named<TransparentPanel>(window, "PanelTableauSimple")->isVisible());
    EXPECT_FALSE(Named<TransparentPanel>(window, "PanelAttente")->isVisible());
    // The page selector lists both addresses, with the first one selected.
    EXPECT_EQ(Named<QComboBox>(window, "CombolisteURL")->count(), 2);
    EXPECT_EQ(Named<QComboBox>(window, "CombolisteURL")->currentIndex(), 0);
    EXPECT_EQ(Named<QComboBox>(window, "CombolisteURL")->itemText(1), QString::fromStdString(At("/other")));

    // The keyword folded in the field and the labels, stored as typed.
    EXPECT_EQ(Named<QLineEdit>(window, "MC")->text(), "Hotel");
    EXPECT_EQ(Named<Label>(window, "LabelMC1")->text(), "Hotel");
    EXPECT_EQ(Named<Label>(window, "LabelMC2")->text(), "Hotel");
    EXPECT_EQ(ReadSetting(rig.registry, "U1"), At("/detail"));
    EXPECT_EQ(ReadSetting(rig.registry, "U2"), At("/other"));
    EXPECT_EQ(ReadSetting(rig.registry, "MC"), "Hôtel");

    // The grid.
    EXPECT_EQ(Row(0), "|Nbr de blocs|Nbr de mots|Nbr d'occurences|Densité");
    // Density is occurrences over words, rounded to a whole percent: TITLE 1 of 3 is 33%, BODY 1
    // of 9 is 11%. A row without occurrences shows "- %".
    EXPECT_EQ(Row(1), "TITLE|1|3|1|33%");
    EXPECT_EQ(Row(2), "H1|1|2|1|50%");
    EXPECT_EQ(Row(3), "H2|0|0|0|- %");
    EXPECT_EQ(Row(5), "H4|1|2|0|- %");
    EXPECT_EQ(Row(7), "BODY|2|9|1|11%");  // the last paragraph, "fin", counts
    EXPECT_EQ(Row(8), "A|1|1|0|- %");
    EXPECT_EQ(Row(9), "A.title|1|2|0|- %");
    EXPECT_EQ(Row(10), "IMG.title|1|1|0|- %");
    EXPECT_EQ(Row(11), "IMG.alt|1|2|1|50%");

    // Colours and bold figures.
    GridWidget* grid = Named<GridWidget>(window, "AdvResult");
    EXPECT_EQ(StyleOf(grid, 4, 1).background, QColor(204, 255, 0));  // 33%: index 3
    EXPECT_EQ(StyleOf(grid, 4, 1).fontColour, QColor(Qt::black));
    EXPECT_EQ(StyleOf(grid, 4, 7).background, QColor(255, 102, 0));  // 11%: index 7
    EXPECT_EQ(StyleOf(grid, 4, 7).fontColour, QColor(Qt::white));
    EXPECT_EQ(StyleOf(grid, 4, 3).background, QColor(Qt::white));
    EXPECT_FALSE(StyleOf(grid, 4, 1).bold);
    EXPECT_TRUE(StyleOf(grid, 1, 1).bold);
    EXPECT_TRUE(StyleOf(grid, 3, 1).bold);
    EXPECT_FALSE(StyleOf(grid, 3, 5).bold);                               // no occurrence
    for (int c = 1; c <= 4; ++c) EXPECT_FALSE(StyleOf(grid, c, 3).bold);  // a row of zeros
    // The label column keeps the grid's default background.
    EXPECT_EQ(StyleOf(grid, 0, 1).background, grid->DefaultStyle(0, 1).background);

    // The charts.
    const ChartSeries& density = Named<ChartWidget>(window, "Chartsimpledensite")->Series(0);
    // One point per element row, 11 in all, in the order of the grid.
    ASSERT_EQ(density.points.size(), 11u);
    EXPECT_EQ(density.points[0].value, 33);
    EXPECT_EQ(density.points[0].label, "TITLE");
    EXPECT_EQ(density.points[2].value, 0);
    EXPECT_EQ(density.points[2].colour, QColor(Qt::black));
    EXPECT_EQ(density.points[6].colour, QColor(255, 102, 0));
    // With a highest density of 50, the axis goes up to 52.
    EXPECT_EQ(Named<ChartWidget>(window, "Chartsimpledensite")->ValueAxisMaximum(), 52.0);
    // Chart1 lists the rows in reverse order: IMG.alt is first and TITLE, the top bar, is last.
    const ChartSeries& shares = Named<ChartWidget>(window, "Chart1")->Series(0);
    ASSERT_EQ(shares.points.size(), 11u);
    EXPECT_EQ(shares.points[0].label, "IMG.alt");
    EXPECT_EQ(shares.points[10].label, "TITLE");
    EXPECT_EQ(shares.points[10].value, 3);
    EXPECT_EQ(shares.points[10].colour, QColor(255, 51, 0));  // 10 * 19 / 22 = 8
    EXPECT_EQ(shares.points[4].colour, QColor(255, 204, 0));  // BODY 9 of 22: 5
    const ChartSeries& pie = Named<ChartWidget>(window, "ChartREPARTITIONSIGNIFICATIF")->Series(0);
    ASSERT_EQ(pie.points.size(), 2u);
    // The pie sets the 22 significant words against the 4 ignored ones.
    EXPECT_EQ(pie.points[0].value, 22);
    EXPECT_EQ(pie.points[0].label, "Mots clés significatifs.");
    EXPECT_EQ(pie.points[1].value, 4);

    // The four figures.
    EXPECT_EQ(Named<Label>(window, "labelnbrsignificatif")->text(), "22");
    EXPECT_EQ(Named<Label>(window, "Labelnbrignore")->text(), "4");
    // The size is the length of the served body in bytes.
    EXPECT_EQ(Named<Label>(window, "labeltaille")->text(), QString::number(kDetailPage.size()) + " octets");
    EXPECT_EQ(Named<Label>(window, "LabelCodeRetour")->text(), "200");
}

TEST_F(Workspace, TheSelectorPicksThePageAndIgnoresTyping) {
    Run(At("/detail"), At("/other"), QStringLiteral("hotel"));
    QComboBox* urls = Named<QComboBox>(window, "CombolisteURL");
    urls->setFocus();
    // Typed letters do not move the selector; only the arrow keys change the page.
    QTest::keyClicks(urls, QStringLiteral("zz"));
    EXPECT_EQ(urls->currentIndex(), 0);
    QTest::keyClick(urls, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(urls->currentIndex(), 1);
    EXPECT_EQ(Row(1), "TITLE|1|2|0|- %");  // "Autre page de voyage": "autre" is a stop word
    // Switching pages refreshes the grid and the figures for the page selected.
    EXPECT_EQ(Named<Label>(window, "labelnbrsignificatif")->text(), "3");
    QTest::keyClick(urls, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(Row(1), "TITLE|1|3|1|33%");
}

TEST_F(Workspace, AnEmptySecondAddressAndAMissingPage) {
    // An empty second address still yields a second page, with an empty entry in the selector.
    Run(At("/missing"), "", QStringLiteral("hotel"));
    EXPECT_EQ(Named<QComboBox>(window, "CombolisteURL")->itemText(1), "");
    EXPECT_EQ(Named<Label>(window, "LabelCodeRetour")->text(), "404");
    EXPECT_EQ(Named<Label>(window, "labeltaille")->text(), "0 octets");
    EXPECT_EQ(Row(7), "BODY|0|0|0|- %");
    const PageSummary& second = analysis->State().Store.Pages[1].Figures.Summary;
    EXPECT_EQ(second.StatusCode, 0);
    // The second page keeps status 0 and a density of -1 for its rows.
    EXPECT_EQ(analysis->State().Store.Pages[1].Figures.Rows[1].Density, -1);
    // Unscanned pages: flat bars and shares of index 10.
    EXPECT_EQ(Named<ChartWidget>(window, "Chart1")->Series(0).points[0].colour, QColor(249, 0, 0));
    // With nothing scanned, the density axis stops at 25.
    EXPECT_EQ(Named<ChartWidget>(window, "Chartsimpledensite")->ValueAxisMaximum(), 25.0);
}

TEST_F(Workspace, EachPageSaysWhyItWasNotHadWhole) {
    // A refused connection, a file that is no text, a page cut at the analysed size.
    QFile image(rig.folder.filePath("photo.png"));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    image.close();
    QFile big(rig.folder.filePath("grande.html"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    QByteArray text;
    while (text.size() < 300000) text += "<P>hotel plage\r\n";
    big.write(text.left(300000));
    big.close();
    struct WhyCase {
        std::string address;
        QString code;
        QString size;
        QString reason;
    };
    // 300000 bytes over 1024 is about 293, hence "293.00 Ko". Port 1 on the loopback refuses the
    // connection, and local files report 200.
    const WhyCase cases[] = {
        {"http://127.0.0.1:1/", "0", "0 octets", "Connexion refusée par le serveur"},
        {FromQString(image.fileName()), "200", "0 octets", "Pas une page HTML (fichier qui n'est pas du texte)"},
        {FromQString(big.fileName()), "200", "138.00 Ko (coupée)",
         "Page coupée : seuls ses 124000 premiers caractères sont analysés sur 293.00 Ko"},
        {At("/missing"), "404", "0 octets", "Le serveur a répondu 404 Not Found"},
        {At("/detail"), "200", QString::number(kDetailPage.size()) + " octets", ""},
    };
    for (const WhyCase& c : cases) {
        Run(c.address, At("/other"), QStringLiteral("hotel"));
        EXPECT_EQ(Named<Label>(window, "LabelCodeRetour")->text(), c.code) << c.address;
        EXPECT_EQ(Named<Label>(window, "labeltaille")->text(), c.size) << c.address;
        EXPECT_EQ(Named<QLabel>(window, "LabelRaison")->text(), c.reason) << c.address;
        EXPECT_EQ(Named<QLabel>(window, "LabelRaison")->isVisible(), true);
        OpenComparison();
        // The comparison repeats both codes, and adds a line for URL 1's reason only when there is
        // one.
        EXPECT_EQ(Named<QLabel>(window, "LabelCodesRetour")->text(),
                  "Code retour  : URL 1 : " + c.code + " ; URL 2 : 200" +
                      (c.reason.isEmpty() ? QString() : "\nURL 1 : " + c.reason))
            << c.address;
    }
    // No check speaks of the image as of a page without a title.
    Run(FromQString(image.fileName()), At("/other"), QStringLiteral("hotel"));
    // A file that is not text gets no page checks at all, not even one for a missing title.
    EXPECT_TRUE(analysis->State().Store.Pages[0].Checks.empty());
}

TEST_F(Workspace, AnEmptyKeywordIsRefusedWithABox) {
    std::vector<QString> said;
    {
        // Answers the one modal box expected: records its labels, then closes it with Escape.
        ModalScript script({[&](QWidget* modal) {
            for (QLabel* label : modal->findChildren<QLabel*>()) said.push_back(label->text());
            QTest::keyClick(modal, Qt::Key_Escape);
        }});
        // A keyword of spaces counts as empty. The block ends the script before the checks below.
        Run(At("/counted"), At("/counted"), QStringLiteral("   "));
        ASSERT_EQ(script.Done(), 1);
    }
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const QString& text) {
        return text.contains("Indiquez le mot clé à analyser");
    }));
    // Nothing was fetched; the input panel waits.
    EXPECT_EQ(countedHits.load(), 0);
    EXPECT_EQ(window->Status().CurrentState, WindowState::Start);
    EXPECT_TRUE(Named<TransparentPanel>(window, "Panelanalyse1")->isVisible());
}

// Uses its own server and a page source with a 400 ms limit, so the stalled address runs out of
// time quickly.
TEST(WorkspaceTimeout, APageWithoutAnswerInTimeSaysSo) {
    TestServer server;
    server.Stall("/silent");
    server.Start();
    MainWindowRig rig;
    ProxySettings proxy;
    HttpPageSource quick(proxy, std::chrono::milliseconds(400));
    // The window is opened on the quicker source.
    TInterf* window = &rig.Open(&quick);
    TypeInto(Named<QLineEdit>(window, "PAGE"), QString::fromStdString(server.Address("/silent")));
    TypeInto(Named<QLineEdit>(window, "PAGE2"), QString());
    TypeInto(Named<QLineEdit>(window, "MC"), QStringLiteral("hotel"));
    QTest::mouseClick(Named<ShapedButton>(window, "ButtonLancer"), Qt::LeftButton);
    AwaitRun(window);
    QApplication::processEvents();
    EXPECT_EQ(window->Status().CurrentState, WindowState::Finished);
    // The code of the Parts for an abandoned fetch, and what happened.
    EXPECT_EQ(Named<Label>(window, "LabelCodeRetour")->text(), "404");
    EXPECT_EQ(Named<QLabel>(window, "LabelRaison")->text(), "Délai dépassé : pas de réponse complète dans le temps imparti");
}

TEST_F(Workspace, AccentsRemovedOrKept) {
    Run(At("/detail"), At("/other"), QStringLiteral("été"));
    // With folding on, "été" is analysed and shown as "ete", while the setting keeps the text as
    // typed.
    EXPECT_EQ(Named<QLineEdit>(window, "MC")->text(), "ete");
    EXPECT_EQ(Named<Label>(window, "LabelMC1")->text(), "ete");
    EXPECT_EQ(Named<Label>(window, "LabelMC2")->text(), "ete");
    EXPECT_EQ(ReadSetting(rig.registry, "MC"), "été");

    ClickAt(Named<ImageView>(window, "ImageBas"), window->Status().BottomEntryRects.at(0).Rect.center());
    // Back at the input panel, unchecking the box turns folding off for the next run, both in the
    // window and in the engine.
    QTest::mouseClick(Named<QCheckBox>(window, "CheckAccent"), Qt::LeftButton);
    ASSERT_FALSE(Named<QCheckBox>(window, "CheckAccent")->isChecked());
    TypeInto(Named<QLineEdit>(window, "MC"), QStringLiteral("été"));
    QTest::mouseClick(Named<ShapedButton>(window, "ButtonLancer"), Qt::LeftButton);
    AwaitRun(window);
    QApplication::processEvents();
    EXPECT_EQ(Named<QLineEdit>(window, "MC")->text(), "été");
    EXPECT_EQ(Named<Label>(window, "LabelMC1")->text(), "été");
    EXPECT_FALSE(rig.engine.RemovesAccents());
}

TEST_F(Workspace, PointerOnTheDetailedView) {
    Run(At("/detail"), At("/other"), QStringLiteral("hotel"));
    ASSERT_FALSE(Named<Panel>(window, "PanelAide")->isVisible());

    PointAtBar(Named<ChartWidget>(window, "Chart1"), 0, 10);  // the top bar: TITLE
    // Pointing at a bar highlights its grid row, 1 for TITLE, and opens the help panel with that
    // row's text.
    EXPECT_EQ(analysis->State().HighlightedRow, 1);
    EXPECT_TRUE(Named<Panel>(window, "PanelAide")->isVisible());
    EXPECT_EQ(Named<QLabel>(window, "LabelAidedetaille")->text(), " TITLE");
    EXPECT_TRUE(
        Named<QPlainTextEdit>(window, "Memoaide")->toPlainText().startsWith(" Balise <title> du document."));
    // The highlighted row's plain cells take the highlight colour.
    EXPECT_EQ(StyleOf(Named<GridWidget>(window, "AdvResult"), 2, 1).background, QColor(231, 232, 250));
    EXPECT_EQ(StyleOf(Named<GridWidget>(window, "AdvResult"), 4, 1).background,
              QColor(204, 255, 0));  // density colour wins

    PointAt(Named<ChartWidget>(window, "Chart1"),
            QPoint(Named<ChartWidget>(window, "Chart1")->width() - 3, 3));  // off the bars
    // Leaving the bars clears the highlight, back to row 0, and hides the help.
    EXPECT_EQ(analysis->State().HighlightedRow, 0);
    EXPECT_FALSE(Named<Panel>(window, "PanelAide")->isVisible());

    PointAtBar(Named<ChartWidget>(window, "Chartsimpledensite"), 0, 4);  // H4
    // The density chart follows grid order, so its bar 4 is H4 on grid row 5.
    EXPECT_EQ(analysis->State().HighlightedRow, 5);
    EXPECT_EQ(Named<QLabel>(window, "LabelAidedetaille")->text(), " H4");
    EXPECT_EQ(Named<QPlainTextEdit>(window, "Memoaide")->toPlainText(),
              " H2 indique un sous titre, etc jusqu'à H5");

    GridWidget* grid = Named<GridWidget>(window, "AdvResult");
    // Header and label cells of the grid show help too, but they leave the highlighted row as it
    // was.
    PointAt(grid, grid->CellRect(4, 0).center());
    EXPECT_EQ(Named<QLabel>(window, "LabelAidedetaille")->text(), " Densité");
    EXPECT_EQ(Named<QPlainTextEdit>(window, "Memoaide")->toPlainText(),
              " Représente le ratio entre le nombre d'occurences et le nombre de mots  significatifs.");
    EXPECT_EQ(analysis->State().HighlightedRow, 5);  // the grid leaves the highlight alone
    PointAt(grid, grid->CellRect(0, 8).center());
    EXPECT_EQ(Named<QLabel>(window, "LabelAidedetaille")->text(), " A");
    // The CRLF of entry 11 shows as a single line break in the panel.
    EXPECT_TRUE(
        Named<QPlainTextEdit>(window, "Memoaide")->toPlainText().contains("texte</a>.\nIl s'agit du texte"));
    PointAt(grid, grid->CellRect(2, 3).center());  // a figure
    EXPECT_FALSE(Named<Panel>(window, "PanelAide")->isVisible());

    // Pointing anywhere on the pie shows the help for significant words.
    PointAt(Named<ChartWidget>(window, "ChartREPARTITIONSIGNIFICATIF"),
            Named<ChartWidget>(window, "ChartREPARTITIONSIGNIFICATIF")->rect().center());
    EXPECT_TRUE(Named<Panel>(window, "PanelAide")->isVisible());
    EXPECT_EQ(Named<QLabel>(window, "LabelAidedetaille")->text(), " Mots significatifs");
    EXPECT_TRUE(Named<QPlainTextEdit>(window, "Memoaide")
                    ->toPlainText()
                    .startsWith(" Certains mots ne sont pas pris en compte"));
    // The return-code label shows a fixed line followed by the explanation of the code on screen.
    PointAt(Named<Label>(window, "LabelCodeRetour"), QPoint(2, 2));
    EXPECT_EQ(Named<QPlainTextEdit>(window, "Memoaide")->toPlainText(),
              "Header renvoyé par la page.\n200: requête effectuée avec succès ");
    EXPECT_EQ(Named<QLabel>(window, "LabelAidedetaille")->text(), " Code retour");  // its own heading
}

TEST_F(Workspace, ReturnCodeExplanations) {
    // After 404 is explained, the empty second page, with code 0, gets only the fixed line.
    Run(At("/missing"), "", QStringLiteral("hotel"));
    PointAt(Named<Label>(window, "LabelCodeRetour"), QPoint(2, 2));
    EXPECT_EQ(Named<QPlainTextEdit>(window, "Memoaide")->toPlainText(),
              "Header renvoyé par la page.\n404: la page demandée n'existe pas ");
    Named<QComboBox>(window, "CombolisteURL")->setFocus();
    QTest::keyClick(Named<QComboBox>(window, "CombolisteURL"), Qt::Key_Down);
    QApplication::processEvents();
    PointAt(Named<Label>(window, "LabelCodeRetour"), QPoint(2, 2));
    EXPECT_EQ(Named<QPlainTextEdit>(window, "Memoaide")->toPlainText(),
              "Header renvoyé par la page.");  // 0 has no explanation
}

TEST_F(Workspace, ComparisonForEachMeasure) {
    // "absent" is in neither page, so every density is "- %", and the comparison opens on block
    // counts.
    Run(At("/big"), At("/small"), QStringLiteral("absent"));
    OpenComparison();
    ASSERT_TRUE(Named<TransparentPanel>(window, "panelcomparatif")->isVisible());
    EXPECT_TRUE(rig.formURL.isVisible());
    EXPECT_EQ(Named<QListWidget>(window, "Listcomparatif")->currentRow(), 0);
    EXPECT_EQ(Named<ChartWidget>(window, "ChartCompare2page")->ValueAxisTitle(), "Nbr de blocs");
    EXPECT_EQ(Named<ChartWidget>(window, "ChartCompare2page")->ValueAxisMaximum(), 15.0);
    // Three columns: the labels, then one column per page. Row 0 holds the headers.
    EXPECT_EQ(Named<GridWidget>(window, "AdvComparatif")->ColCount(), 3);
    EXPECT_EQ(Named<GridWidget>(window, "AdvComparatif")->Cell(1, 0), "URL 1");
    EXPECT_EQ(Named<GridWidget>(window, "AdvComparatif")->Cell(2, 7), "1");

    ChooseMeasure(1);
    EXPECT_EQ(Named<QListWidget>(window, "Listcomparatif")->currentRow(), 1);
    EXPECT_EQ(Named<GridWidget>(window, "AdvComparatif")->Cell(1, 7), "850");
    // BODY of URL 1 has 850 words, and the axis goes 5 above that, to 855.
    EXPECT_EQ(Named<ChartWidget>(window, "ChartCompare2page")->ValueAxisMaximum(), 855.0);
    EXPECT_EQ(Named<ChartWidget>(window, "ChartCompare2page")->ValueAxisTitle(), "Nbr de mots");
    ASSERT_EQ(Named<ChartWidget>(window, "ChartCompare2page")->Series(0).points.size(), 11u);
    EXPECT_EQ(Named<ChartWidget>(window, "ChartCompare2page")->Series(0).points[6].value, 850);
    EXPECT_EQ(Named<ChartWidget>(window, "ChartCompare2page")->Series(1).points[6].colour,
              QColor(255, 128, 64));

    ChooseMeasure(3);
    // With no occurrence anywhere, every density cell reads "- %" and the axis drops back to 15.
    for (int r = 1; r <= 11; ++r) {
        EXPECT_EQ(Named<GridWidget>(window, "AdvComparatif")->Cell(1, r), "- %");
        EXPECT_EQ(Named<GridWidget>(window, "AdvComparatif")->Cell(2, r), "- %");
    }
    EXPECT_EQ(Named<ChartWidget>(window, "ChartCompare2page")->ValueAxisMaximum(), 15.0);

    ChooseMeasure(2);
    EXPECT_EQ(Named<GridWidget>(window, "AdvComparatif")->Cell(2, 1), "0");

    // Significant and ignored words: two bars per page.
    const ChartSeries& words = Named<ChartWidget>(window, "Chartcomparatifsignificatif")->Series(0);
    // Two bars per page, significant then ignored: 850 body words plus 2 title words give 852 for
    // URL 1.
    ASSERT_EQ(words.points.size(), 4u);
    EXPECT_EQ(words.points[0].label, "Significatifs URL 1");
    EXPECT_EQ(words.points[0].value, 852);
    EXPECT_EQ(words.points[3].label, "Ignorés URL 2");

    // The selected measure stays for the next build.
    OpenComparison();
    EXPECT_EQ(Named<QListWidget>(window, "Listcomparatif")->currentRow(), 2);
}

TEST_F(Workspace, ComparisonOfTheWholePagesReadabilityAndWords) {
    Run(At("/big"), At("/small"), QStringLiteral("absent"));
    OpenComparison();
    auto* grid = Named<GridWidget>(window, "AdvComparatif");
    auto* chart = Named<ChartWidget>(window, "ChartCompare2page");
    // The words of the body text: one row for the page, one bar per page.
    ChooseMeasure(5);
    EXPECT_EQ(chart->ValueAxisTitle(), "Mots de la page");
    ASSERT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->Cell(0, 1), "Page");
    EXPECT_EQ(grid->Cell(1, 1), "850");
    EXPECT_EQ(grid->Cell(2, 1), "117");
    ASSERT_EQ(chart->Series(0).points.size(), 1u);
    EXPECT_EQ(chart->Series(0).points[0].value, 850);
    EXPECT_EQ(chart->Series(1).points[0].value, 117);
    EXPECT_EQ(chart->ValueAxisMaximum(), 855.0);
    // A page of one endless sentence scores below zero: the grid says it, its bar stays at zero
    // on the scale of 0 to 100.
    ChooseMeasure(4);
    EXPECT_EQ(chart->ValueAxisTitle(), "Lisibilité");
    // The cell's description is its score followed by the verdict.
    EXPECT_TRUE(grid->Cell(1, 1).startsWith("-")) << grid->Cell(1, 1).toStdString();
    EXPECT_EQ(grid->CellDescription(1, 1), grid->Cell(1, 1) + " : très difficile");
    EXPECT_EQ(chart->Series(0).points[0].value, 0);
    EXPECT_EQ(chart->ValueAxisMaximum(), 105.0);
    // A page with no density is not coloured by one.
    EXPECT_EQ(StyleOf(grid, 1, 1).background, QColor(Qt::white));
    // Back to a measure per element kind: its rows and labels again.
    ChooseMeasure(0);
    ASSERT_EQ(grid->RowCount(), 12);
    EXPECT_EQ(grid->Cell(0, 1), "TITLE");
    EXPECT_EQ(grid->CellDescription(1, 1), "");
    EXPECT_EQ(grid->Cell(2, 7), "1");
    EXPECT_EQ(chart->Series(0).points.size(), 11u);
}

TEST_F(Workspace, TheShareCaptionAndTheUrlListHighlight) {
    Run(At("/big"), At("/small"), QStringLiteral("hotel"));
    OpenComparison();
    // The caption is three spaces until a bar has been pointed at.
    EXPECT_EQ(Named<QLabel>(window, "Labelcaption")->text(), "   ");
    PointAtBar(Named<ChartWidget>(window, "ChartAdvcomparatif"), 1, 10);  // TITLE of URL 2: 3 of 120 words
    // The share is shown with one decimal.
    EXPECT_EQ(Named<QLabel>(window, "Labelcaption")->text(),
              "2.5% des mots significatifs se trouvent dans la balise TITLE pour l'URL 2");
    EXPECT_EQ(analysis->State().HighlightedUrl, 2);
    PointAtBar(Named<ChartWidget>(window, "ChartAdvcomparatif"), 0, 4);  // BODY of URL 1: 850 of 852
    // 850 over 852 is 99.77, shown as 99.8%.
    EXPECT_EQ(Named<QLabel>(window, "Labelcaption")->text(),
              "99.8% des mots significatifs se trouvent dans la balise BODY pour l'URL 1");
    PointAt(Named<ChartWidget>(window, "ChartAdvcomparatif"), QPoint(2, 2));  // off the bars: nothing changes
    // A point off the bars keeps the last caption and page.
    EXPECT_EQ(analysis->State().HighlightedUrl, 1);
    EXPECT_TRUE(Named<QLabel>(window, "Labelcaption")->text().startsWith("99.8%"));

    GridWidget* list = Named<GridWidget>(&rig.formURL, "AdvlistURL");
    // Tells whether a row of the URL list window is highlighted, that is whether its first cell is
    // pure yellow.
    const auto yellow = [&](int row) { return StyleOf(list, 0, row).background == QColor(255, 255, 0); };
    GridWidget* grid = Named<GridWidget>(window, "AdvComparatif");
    // A cell in the second page's column designates URL 2, the list's row 1. The label column
    // designates neither page.
    PointAt(grid, grid->CellRect(2, 3).center());
    EXPECT_EQ(analysis->State().HighlightedUrl, 2);
    EXPECT_TRUE(yellow(1));
    EXPECT_FALSE(yellow(0));
    PointAt(grid, grid->CellRect(0, 3).center());  // the fixed column
    EXPECT_FALSE(yellow(0) || yellow(1));

    // Each bar of the words chart designates its page, and an empty corner clears the list.
    PointAtBar(Named<ChartWidget>(window, "Chartcomparatifsignificatif"), 0, 3);  // Ignorés URL 2
    EXPECT_TRUE(yellow(1));
    PointAtBar(Named<ChartWidget>(window, "Chartcomparatifsignificatif"), 0, 0);  // Significatifs URL 1
    EXPECT_TRUE(yellow(0));
    PointAt(Named<ChartWidget>(window, "Chartcomparatifsignificatif"), QPoint(2, 2));
    EXPECT_FALSE(yellow(0) || yellow(1));

    // A bar of the page chart sets both the page and the row, and makes row 7 of the grid bold.
    PointAtBar(Named<ChartWidget>(window, "ChartCompare2page"), 1, 6);  // BODY of URL 2
    EXPECT_EQ(analysis->State().HighlightedUrl, 2);
    EXPECT_EQ(analysis->State().HighlightedRow, 7);
    EXPECT_TRUE(StyleOf(grid, 1, 7).bold);
}

TEST_F(Workspace, ComparisonCellsFollowTheDensity) {
    Run(At("/detail"), At("/other"), QStringLiteral("hotel"));
    OpenComparison();
    GridWidget* grid = Named<GridWidget>(window, "AdvComparatif");
    EXPECT_EQ(grid->Cell(1, 1), "1");  // blocks, coloured by the density of the row
    // Same colour as the detailed grid's 33%. The second page has no occurrence, so its cell stays
    // white.
    EXPECT_EQ(StyleOf(grid, 1, 1).background, QColor(204, 255, 0));
    EXPECT_EQ(StyleOf(grid, 1, 5).background, QColor(Qt::white));  // H4: no occurrence
    EXPECT_EQ(StyleOf(grid, 2, 1).background, QColor(Qt::white));
    PointAtBar(Named<ChartWidget>(window, "ChartCompare2page"), 0, 0);  // TITLE of URL 1
    ASSERT_EQ(analysis->State().HighlightedRow, 1);
    // In the highlighted row, the coloured cell keeps its density colour and turns bold, while the
    // other page's cell takes the highlight colour.
    EXPECT_TRUE(StyleOf(grid, 1, 1).bold);
    EXPECT_EQ(StyleOf(grid, 1, 1).background, QColor(204, 255, 0));
    EXPECT_EQ(StyleOf(grid, 2, 1).background, QColor(231, 232, 250));
    EXPECT_FALSE(StyleOf(grid, 2, 2).bold);
}

TEST_F(Workspace, TheUrlListWindow) {
    TFormURL& form = rig.formURL;
    // The list window starts hidden, as a tool window that stays above others, 336 by 70.
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), "Liste des urls");
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(form.size(), QSize(336, 70));

    Run(At("/detail"), "", QStringLiteral("hotel"));
    OpenComparison();
    ASSERT_TRUE(form.isVisible());
    // Beside the main window where the screen has room for it; the test's screen, 800 wide, has
    // none: its list is docked in the comparison, under the keyword, clear of the measures.
    ASSERT_EQ(form.screen()->availableGeometry(), QRect(0, 0, 800, 800));
    ASSERT_TRUE(form.Docked());
    EXPECT_TRUE(Named<TransparentPanel>(window, "TPCTG")->isAncestorOf(&form));
    EXPECT_FALSE(form.geometry().intersects(Named<QListWidget>(window, "Listcomparatif")->geometry()));
    EXPECT_TRUE(Named<QLabel>(window, "LabelListeURL")->isVisible());
    // One row per page, with the caption in column 0 and the address in column 1. The empty second
    // address leaves its cell empty.
    EXPECT_EQ(Named<GridWidget>(&form, "AdvlistURL")->RowCount(), 2);
    EXPECT_EQ(Named<GridWidget>(&form, "AdvlistURL")->Cell(0, 1), "URL 2");
    EXPECT_EQ(Named<GridWidget>(&form, "AdvlistURL")->Cell(1, 1), "");
    EXPECT_EQ(Named<GridWidget>(&form, "AdvlistURL")->Cell(1, 0), QString::fromStdString(At("/detail")));
    // The address column is wider than its text by more than 5 pixels.
    EXPECT_GT(Named<GridWidget>(&form, "AdvlistURL")->ColWidth(1),
              QFontMetrics(Named<GridWidget>(&form, "AdvlistURL")->CellFont())
                      .horizontalAdvance(Named<GridWidget>(&form, "AdvlistURL")->Cell(1, 0)) +
                  5);
    EXPECT_EQ(form.height(), 70);

    // Closing hides the window. Opening the comparison shows it again, and going to the detailed
    // view hides it.
    form.close();
    EXPECT_FALSE(form.isVisible());
    OpenComparison();
    EXPECT_TRUE(form.isVisible());
    ClickAt(Named<ImageView>(window, "MenuHaut"),
            window->Status().TopEntryRects.at(0).Rect.center());  // "Tableau detaillé"
    EXPECT_FALSE(form.isVisible());
}

TEST_F(Workspace, StopDuringARunSkipsWhatIsLeft) {
    // At 300 ms, while the first page stalls, checks that the run is waiting, then clicks the
    // first bottom entry. The reasons below show that this stops the run.
    QTimer::singleShot(300, [this] {
        ASSERT_EQ(window->Status().CurrentState, WindowState::Running);
        ASSERT_TRUE(Named<TransparentPanel>(window, "PanelAttente")->isVisible());
        ClickAt(Named<ImageView>(window, "ImageBas"), window->Status().BottomEntryRects.at(0).Rect.center());
    });
    Run(At("/silent"), At("/counted"), QStringLiteral("hotel"));
    EXPECT_EQ(window->Status().CurrentState, WindowState::Finished);
    EXPECT_TRUE(Named<TransparentPanel>(window, "PanelTableauSimple")->isVisible());
    // The cut-off fetch reports 404. The second page, never started, is marked Skipped with code
    // 0, and /counted was never requested.
    EXPECT_EQ(analysis->State().Store.Pages[0].Figures.Summary.StatusCode, 404);
    EXPECT_TRUE(analysis->State().Store.Pages[1].Skipped);
    EXPECT_EQ(analysis->State().Store.Pages[1].Figures.Summary.StatusCode, 0);
    EXPECT_EQ(countedHits.load(), 0);
    // Each page says why it has no figures: the code of the Parts, and which stop it was.
    EXPECT_EQ(Named<Label>(window, "LabelCodeRetour")->text(), "404");
    EXPECT_EQ(Named<QLabel>(window, "LabelRaison")->text(), "Chargement arrêté par « Arrêter »");
    Named<QComboBox>(window, "CombolisteURL")->setFocus();
    QTest::keyClick(Named<QComboBox>(window, "CombolisteURL"), Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(Named<Label>(window, "LabelCodeRetour")->text(), "0");
    EXPECT_EQ(Named<QLabel>(window, "LabelRaison")->text(), "Non chargée : analyse arrêtée par « Arrêter »");
    OpenComparison();
    EXPECT_EQ(Named<QLabel>(window, "LabelCodesRetour")->text(),
              "Code retour  : URL 1 : 404 ; URL 2 : 0\nURL 1 : Chargement arrêté par « Arrêter »\n"
              "URL 2 : Non chargée : analyse arrêtée par « Arrêter »");

    // The next run starts afresh.
    Run(At("/counted"), At("/counted"), QStringLiteral("hotel"));
    // The counter goes from 0 to 2: both pages of the new run are fetched, and the figures are
    // complete again.
    EXPECT_EQ(countedHits.load(), 2);
    EXPECT_EQ(Row(1), "TITLE|1|3|1|33%");
}

TEST_F(Workspace, EveryHelpTextIsReadableWhole) {
    Run(At("/detail"), At("/other"), QStringLiteral("hotel"));
    auto* grid = Named<GridWidget>(window, "AdvResult");
    auto* help = Named<Panel>(window, "PanelAide");
    // The sixteen help entries: the four measure headers, the element rows, the return code.
    std::vector<std::pair<QWidget*, QPoint>> spots;
    // The 4 measure headers, DisplayRowCount element labels and the return-code label give 16
    // spots.
    for (int column = 1; column <= 4; ++column) spots.emplace_back(grid, grid->CellRect(column, 0).center());
    for (int row = 1; row <= DisplayRowCount; ++row)
        spots.emplace_back(grid, grid->CellRect(0, row).center());
    spots.emplace_back(Named<Label>(window, "LabelCodeRetour"), QPoint(2, 2));
    ASSERT_EQ(spots.size(), 16u);
    for (size_t entry = 0; entry < spots.size(); ++entry) {
        PointAt(spots[entry].first, spots[entry].second);
        ASSERT_TRUE(help->isVisible()) << entry;
        // A scroll maximum of 0 means the whole text fits without scrolling. The panel must also
        // end inside the detailed view.
        EXPECT_EQ(Named<QPlainTextEdit>(window, "Memoaide")->verticalScrollBar()->maximum(), 0) << entry;
        EXPECT_LE(help->geometry().bottom(), Named<TransparentPanel>(window, "PanelTableauSimple")->height())
            << entry;
    }
    // Row "A", the longest, reaches down over the charts, above them.
    PointAt(Named<GridWidget>(window, "AdvResult"),
            Named<GridWidget>(window, "AdvResult")->CellRect(0, 8).center());
    EXPECT_TRUE(Named<Panel>(window, "PanelAide")->isVisible());
    EXPECT_GT(Named<Panel>(window, "PanelAide")->geometry().bottom(),
              Named<ChartWidget>(window, "Chartsimpledensite")->y());
    // As the last child of its parent, the panel is painted after its siblings, so it lies above
    // the charts.
    EXPECT_EQ(Named<Panel>(window, "PanelAide")->parentWidget()->children().last(),
              Named<Panel>(window, "PanelAide"));
}

TEST_F(Workspace, LongAddressesAreReadWholeInTooltips) {
    // The query string makes the address too long for the selector or the list column to show.
    const std::string address =
        At("/detail") + "?campagne=hiver-2026&source=lettre-d-information&page=chambres-vue-mer";
    Run(address, At("/other"), QStringLiteral("hotel"));
    QComboBox* urls = Named<QComboBox>(window, "CombolisteURL");
    EXPECT_EQ(urls->toolTip(), QString::fromStdString(address));
    EXPECT_EQ(urls->itemData(0, Qt::ToolTipRole).toString(), QString::fromStdString(address));

    OpenComparison();
    GridWidget* list = Named<GridWidget>(&rig.formURL, "AdvlistURL");
    // Sends the tooltip event directly instead of hovering and waiting.
    QHelpEvent help(QEvent::ToolTip, list->CellRect(1, 0).center(),
                    list->mapToGlobal(list->CellRect(1, 0).center()));
    QApplication::sendEvent(list, &help);
    EXPECT_EQ(QToolTip::text(), QString::fromStdString(address));
}

TEST_F(Workspace, EnterInAnyFieldStartsTheAnalysisAndUrl1HasTheFocus) {
    // The window must be active for the focus checks below.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ClickAt(Named<ImageView>(window, "MenuHaut"),
            window->Status().TopEntryRects.at(0).Rect.center());  // "Lancer"
    // Opening the input view puts the focus in the first address field.
    EXPECT_EQ(QApplication::focusWidget(), Named<QLineEdit>(window, "PAGE"));
    TypeInto(Named<QLineEdit>(window, "PAGE"), QString::fromStdString(At("/detail")));
    TypeInto(Named<QLineEdit>(window, "PAGE2"), QString::fromStdString(At("/other")));
    TypeInto(Named<QLineEdit>(window, "MC"), QStringLiteral("hotel"));
    // Return in the keyword field starts the run, just as the button does.
    QTest::keyClick(Named<QLineEdit>(window, "MC"), Qt::Key_Return);
    AwaitRun(window);
    EXPECT_EQ(window->Status().CurrentState, WindowState::Finished);
    EXPECT_EQ(Row(1), "TITLE|1|3|1|33%");
}

// What a screen reader hears of the results: the grids as tables of the figures, the charts'
// figures, and the keys that move through the grids.

namespace {

// Reads the accessible names of the cells, in order.
QStringList Names(const QList<QAccessibleInterface*>& cells) {
    QStringList names;
    for (QAccessibleInterface* cell : cells) names << cell->text(QAccessible::Name);
    return names;
}

// Assumes the widget has an accessible interface.
QString Description(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description);
}

}  // namespace

TEST_F(Workspace, TheGridsAreReadAsTablesOfTheFigures) {
    Run(At("/detail"), At("/other"), QStringLiteral("hotel"));
    const auto& pages = analysis->State().Store.Pages;
    ASSERT_EQ(pages.size(), 2u);

    QAccessibleInterface* detail =
        QAccessible::queryAccessibleInterface(Named<GridWidget>(window, "AdvResult"));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->role(), QAccessible::Table);
    EXPECT_EQ(detail->text(QAccessible::Name), "Tableau detaillé");
    QAccessibleTableInterface* table = detail->tableInterface();
    ASSERT_NE(table, nullptr);
    // The table leaves out the label column and the header row, giving 11 rows of 4 figures, so
    // grid row r is table row r - 1.
    ASSERT_EQ(table->rowCount(), DisplayRowCount);
    ASSERT_EQ(table->columnCount(), 4);
    for (int row = 1; row <= DisplayRowCount; ++row) {
        const ElementStats& s = pages[0].Figures.Rows[row];
        const QStringList figures = {QString::number(s.Blocks), QString::number(s.Words),
                                     QString::number(s.Occurrences),
                                     QString::fromStdString(DensityText(s.Density))};
        for (int column = 0; column < 4; ++column) {
            QAccessibleInterface* cell = table->cellAt(row - 1, column);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->role(), QAccessible::Cell);
            EXPECT_EQ(cell->text(QAccessible::Name), figures[column]) << row << "," << column;
            QAccessibleTableCellInterface* place = cell->tableCellInterface();
            ASSERT_NE(place, nullptr);
            // Each cell names its headers: the element label for its row and the measure caption
            // for its column.
            EXPECT_EQ(Names(place->rowHeaderCells()),
                      QStringList{QString::fromLatin1(ElementRows[row].Label)});
            EXPECT_EQ(Names(place->columnHeaderCells()), QStringList{Utf8(MeasureCaptions[column])});
        }
    }
    // The title row of the page, as heard: TITLE, 1 block, 3 words, 1 occurrence, 33%.
    QStringList title;
    for (int column = 0; column < 4; ++column) title << table->cellAt(0, column)->text(QAccessible::Name);
    EXPECT_EQ(title, QStringList({"1", "3", "1", "33%"}));
    // Each header tells what it means, as the help panel does under the pointer.
    QAccessibleInterface* titleHeader = table->cellAt(0, 0)->tableCellInterface()->rowHeaderCells().at(0);
    EXPECT_EQ(titleHeader->role(), QAccessible::RowHeader);
    // Headers carry the help text as their description.
    EXPECT_TRUE(titleHeader->text(QAccessible::Description).startsWith("Balise <title> du document."));
    QAccessibleInterface* densityHeader =
        table->cellAt(0, 3)->tableCellInterface()->columnHeaderCells().at(0);
    EXPECT_EQ(densityHeader->text(QAccessible::Description),
              "Représente le ratio entre le nombre d'occurences et le nombre de mots  significatifs.");

    // The comparison: one column per page, for the measure chosen.
    OpenComparison();
    ChooseMeasure(1);  // "Nbr de mots"
    QAccessibleInterface* comparison =
        QAccessible::queryAccessibleInterface(Named<GridWidget>(window, "AdvComparatif"));
    EXPECT_EQ(comparison->role(), QAccessible::Table);
    EXPECT_EQ(comparison->text(QAccessible::Name), "Tableau Comparatif");
    QAccessibleTableInterface* both = comparison->tableInterface();
    ASSERT_NE(both, nullptr);
    ASSERT_EQ(both->rowCount(), DisplayRowCount);
    // One column per page, for the chosen measure.
    ASSERT_EQ(both->columnCount(), 2);
    for (int page = 0; page < 2; ++page) {
        EXPECT_EQ(both->columnDescription(page), QStringLiteral("URL %1").arg(page + 1));
        // The header says which address the page is, as the URL list window does.
        EXPECT_EQ(both->cellAt(0, page)->tableCellInterface()->columnHeaderCells().at(0)->text(
                      QAccessible::Description),
                  QString::fromStdString(At(page == 0 ? "/detail" : "/other")));
        for (int row = 1; row <= DisplayRowCount; ++row) {
            EXPECT_EQ(both->cellAt(row - 1, page)->text(QAccessible::Name),
                      QString::number(pages[page].Figures.Rows[row].Words))
                << page << "," << row;
        }
    }
}

TEST_F(Workspace, TheChartsGiveTheirFigures) {
    Run(At("/detail"), At("/other"), QStringLiteral("hotel"));
    struct Case {
        const char* chart;
        QString name;
        QString figures;  // the start of the description
    };
    // Descriptions list each label with its figure, and the share charts add a rounded share.
    // IMG.alt 2 of 22 is 9 % and IMG.title 1 of 22 is 5 %. In the pie, 22 of 26 words is 85 %.
    const Case detailed[] = {
        {"Chartsimpledensite", QStringLiteral("Densité par balise"),
         QStringLiteral("TITLE : 33 %; H1 : 50 %; H2 : 0 %")},
        {"Chart1", QStringLiteral("Répartition par balise"),
         QStringLiteral("IMG.alt : 2 (9 %); IMG.title : 1 (5 %)")},
        {"ChartREPARTITIONSIGNIFICATIF", QStringLiteral("Répartition des mots"),
         QStringLiteral("Mots clés significatifs : 22 (85 %); Mots clés ignorés : 4 (15 %)")},
    };
    for (const Case& c : detailed) {
        QAccessibleInterface* chart =
            QAccessible::queryAccessibleInterface(Named<ChartWidget>(window, c.chart));
        EXPECT_EQ(chart->role(), QAccessible::Chart) << c.chart;
        EXPECT_EQ(chart->text(QAccessible::Name), c.name) << c.chart;
        EXPECT_TRUE(chart->text(QAccessible::Description).startsWith(c.figures))
            << c.chart << ": " << chart->text(QAccessible::Description).toStdString();
    }
    // TITLE, 3 of 22 words, is 13.6 %, shown as "14 %".
    EXPECT_TRUE(Description(Named<ChartWidget>(window, "Chart1")).endsWith("TITLE : 3 (14 %)"));

    OpenComparison();
    ChooseMeasure(3);  // "Densité"
    const QString pages = Description(Named<ChartWidget>(window, "ChartCompare2page"));
    // Each page's figures follow "URL n :", and the pages are separated by ". ".
    EXPECT_TRUE(pages.startsWith("URL 1 : TITLE : 33 %; H1 : 50 %")) << pages.toStdString();
    EXPECT_TRUE(pages.contains(". URL 2 : TITLE : 0 %")) << pages.toStdString();
    EXPECT_TRUE(Description(Named<ChartWidget>(window, "Chartcomparatifsignificatif"))
                    .startsWith("Significatifs URL 1 : 22; Ignorés URL 1 : 4; Significatifs URL 2 : "));
    // Here 2 of 22 keeps one decimal with a comma: "9,1 %".
    EXPECT_TRUE(
        Description(Named<ChartWidget>(window, "ChartAdvcomparatif")).startsWith("URL 1 : IMG.alt : 9,1 %"));
}

TEST_F(Workspace, KeysMoveThroughTheGridsAsThePointerDoes) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    Run(At("/detail"), At("/other"), QStringLiteral("hotel"));
    auto* grid = Named<GridWidget>(window, "AdvResult");
    auto* help = Named<Panel>(window, "PanelAide");
    // The page list, then the grid.
    QComboBox* urls = Named<QComboBox>(window, "CombolisteURL");
    urls->setFocus();
    // Tab from the page selector enters the grid on its first figure, column 1 of row 1.
    QTest::keyClick(urls, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(grid->CurrentCell(), QPoint(1, 1));

    // A header with the focus shows its help, as under the pointer; a figure hides it.
    struct Step {
        Qt::Key key;
        QString heard;
        QString help;  // empty: no help shown
    };
    // Starting from (1,1): Up reaches the header, End the last column, Down TITLE's density, Home
    // the label column, PageDown the last row, and Right that row's first figure.
    const Step steps[] = {
        {Qt::Key_Up, QStringLiteral("Nbr de blocs"), QStringLiteral(" Nbr de blocs")},
        {Qt::Key_End, QStringLiteral("Densité"), QStringLiteral(" Densité")},
        {Qt::Key_Down, QStringLiteral("33%"), {}},
        {Qt::Key_Home, QStringLiteral("TITLE"), QStringLiteral(" TITLE")},
        {Qt::Key_PageDown, QStringLiteral("IMG.alt"), QStringLiteral(" IMG.alt")},
        {Qt::Key_Right, QStringLiteral("1"), {}},
    };
    for (const Step& step : steps) {
        // Records accessibility events from here on. Each key must give exactly one Focus event,
        // naming the new cell.
        AccessibleEvents events;
        QTest::keyClick(grid, step.key);
        const auto focus = events.Of(grid, QAccessible::Focus);
        ASSERT_EQ(focus.size(), 1u) << step.key;
        EXPECT_EQ(focus[0].name, step.heard) << step.key;
        EXPECT_EQ(help->isVisible(), !step.help.isEmpty()) << step.key;
        if (!step.help.isEmpty()) {
            EXPECT_EQ(Named<QLabel>(window, "LabelAidedetaille")->text(), step.help) << step.key;
        }
    }

    // In the comparison, the column of the current cell designates its page in the URL list.
    OpenComparison();
    auto* measures = Named<QListWidget>(window, "Listcomparatif");
    measures->setFocus();
    QTest::keyClick(measures, Qt::Key_Tab);
    auto* both = Named<GridWidget>(window, "AdvComparatif");
    ASSERT_EQ(QApplication::focusWidget(), both);
    // Right moves to URL 2's column, and Left moves back to URL 1's.
    QTest::keyClick(both, Qt::Key_Right);
    EXPECT_EQ(analysis->State().HighlightedUrl, 2);
    QTest::keyClick(both, Qt::Key_Left);
    EXPECT_EQ(analysis->State().HighlightedUrl, 1);
}

TEST_F(Workspace, ThePageListsAreNamedByTheirCaption) {
    Run(At("/detail"), At("/other"), QStringLiteral("hotel"));
    ClickAt(Named<ImageView>(window, "MenuHaut"),
            window->Status().TopEntryRects.at(2).Rect.center());  // "Mots fréquents"
    for (const char* name : {"CombolisteURL", "CombolisteURLMots"}) {
        QComboBox* urls = Named<QComboBox>(window, name);
        // Each selector takes the focus by Tab and is labelled by the caption.
        EXPECT_TRUE(urls->focusPolicy() & Qt::TabFocus) << name;
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(urls);
        EXPECT_EQ(list->role(), QAccessible::ComboBox) << name;
        // Labelled by its caption, which screen readers read before the address chosen.
        QStringList captions;
        for (const auto& [label, relation] : list->relations(QAccessible::Label))
            captions << label->text(QAccessible::Name);
        EXPECT_EQ(captions, QStringList{QStringLiteral("Page analysé :")}) << name;
        // Value is the selected address, and the child list holds both addresses.
        EXPECT_EQ(list->text(QAccessible::Value), QString::fromStdString(At("/detail"))) << name;
        ASSERT_GE(list->childCount(), 1) << name;
        QAccessibleInterface* items = list->child(0);
        EXPECT_EQ(items->role(), QAccessible::List) << name;
        ASSERT_EQ(items->childCount(), 2) << name;
        EXPECT_EQ(items->child(1)->text(QAccessible::Name), QString::fromStdString(At("/other"))) << name;
    }
}

TEST_F(Workspace, TheProgressOfARunIsAnnounced) {
    // The waiting panel shows its two lines and nothing more; its red line's description tells
    // screen readers how far the run is.
    auto* panel = Named<TransparentPanel>(window, "PanelAttente");
    // The line whose description changes as the run goes on.
    auto* line = Named<QLabel>(panel, "LabelPatience");
    EXPECT_EQ(line->text(), "Merci de patienter durant l'analyse...");
    EXPECT_TRUE(panel->findChildren<QProgressBar*>().isEmpty());

    // Events are recorded from before the run, so every description set during it is caught, in
    // order.
    AccessibleEvents events;
    Run(At("/detail"), At("/other"), QStringLiteral("hotel"));
    QStringList said;
    for (const HeardEvent& event : events.Of(line, QAccessible::DescriptionChanged))
        said << event.description;
    EXPECT_EQ(said, QStringList({"Page 1 sur 2 : " + QString::fromStdString(At("/detail")),
                                 "Page 2 sur 2 : " + QString::fromStdString(At("/other")),
                                 QStringLiteral("Analyse terminée")}));
}

TEST_F(Workspace, TheUrlListWindowLeavesTheFocusInTheMainWindow) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    Run(At("/detail"), At("/other"), QStringLiteral("hotel"));
    OpenComparison();
    ASSERT_TRUE(rig.formURL.isVisible());
    auto* measures = Named<QListWidget>(window, "Listcomparatif");
    measures->setFocus();
    QTest::qWait(50);  // the window system's activation events
    EXPECT_EQ(QApplication::activeWindow(), window);
    EXPECT_EQ(QApplication::focusWidget(), measures);
    // The list window never takes the focus and shows without activating, so the measures list
    // keeps it.
    EXPECT_EQ(rig.formURL.focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(rig.formURL.testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST(WorkspaceRendering, WithoutTheBrowserTheBoxesSayHowToInstallIt) {
    MainWindowRig rig;
    // A browser path that does not exist makes rendering unavailable before the window opens.
    rig.program.pageSources.Rendering().SetBrowser("/nonexistent/chromium");
    TInterf* window = &rig.Open();
    for (const char* name : {"CheckRendu1", "CheckRendu2", "CheckSansBac"}) {
        SCOPED_TRACE(name);
        QCheckBox* box = Named<QCheckBox>(window, name);
        EXPECT_FALSE(box->isEnabled());
        EXPECT_FALSE(box->isChecked());
    }
    EXPECT_TRUE(Named<QCheckBox>(window, "CheckRendu1")->toolTip().contains("apt install chromium"));
    EXPECT_TRUE(Named<QCheckBox>(window, "CheckRendu2")->accessibleDescription().contains("apt install chromium"));
}

TEST(WorkspaceRendering, SameAddressRawAndRenderedAndTheChoiceRemembered) {
    // Needs a real chromium; the test is skipped otherwise.
    if (!PageRenderer::BrowserMissing().empty()) GTEST_SKIP() << "chromium is not installed";
    TestServer server;
    server.Http().Get("/script", [](const httplib::Request&, httplib::Response& res) {
        // The keyword text appears only once the script has run. A raw fetch therefore finds no
        // body words, while a rendered one finds "Hotel hotel", 2 occurrences once folded.
        res.set_content("<!DOCTYPE html>\n<html><head><title>Essai</title><script>"
                        "document.addEventListener('DOMContentLoaded', () => {"
                        " document.getElementById('t').textContent = 'Hotel hotel plage'; });"
                        "</script></head><body><p id=\"t\"></p></body></html>",
                        "text/html; charset=utf-8");
    });
    server.Start();
    MainWindowRig rig;
    TInterf* window = &rig.Open();
    QCheckBox* first = Named<QCheckBox>(window, "CheckRendu1");
    QCheckBox* second = Named<QCheckBox>(window, "CheckRendu2");
    QCheckBox* withoutSandbox = Named<QCheckBox>(window, "CheckSansBac");
    // Off by default.
    EXPECT_FALSE(first->isChecked());
    EXPECT_FALSE(second->isChecked());
    EXPECT_FALSE(withoutSandbox->isChecked());
    EXPECT_TRUE(withoutSandbox->toolTip().contains("faille du navigateur"));
    // The tests run as root: the sandbox cannot start.
    second->setFocus();
    // Space toggles the focused box: the second page will be rendered, and the click turns on
    // running without the sandbox.
    QTest::keyClick(second, Qt::Key_Space);
    QTest::mouseClick(withoutSandbox, Qt::LeftButton, Qt::NoModifier, QPoint(6, withoutSandbox->height() / 2));
    EXPECT_TRUE(second->isChecked());
    EXPECT_TRUE(withoutSandbox->isChecked());
    TypeInto(Named<QLineEdit>(window, "PAGE"), QString::fromStdString(server.Address("/script")));
    TypeInto(Named<QLineEdit>(window, "PAGE2"), QString::fromStdString(server.Address("/script")));
    TypeInto(Named<QLineEdit>(window, "MC"), QStringLiteral("hotel"));
    QTest::mouseClick(Named<ShapedButton>(window, "ButtonLancer"), Qt::LeftButton);
    AwaitRun(window);
    ASSERT_EQ(window->Workspace().Run().State(), RunState::Finished);
    const RunStore& store = window->Workspace().State().Store;
    ASSERT_EQ(store.Pages.size(), 2u);
    // Same address on both sides, but only the second page is rendered.
    EXPECT_FALSE(store.Pages[0].Rendered);
    EXPECT_EQ(store.Pages[0].Figures.Rows[7].Words, 0);
    EXPECT_TRUE(store.Pages[1].Rendered);
    EXPECT_EQ(store.Pages[1].Figures.Rows[7].Occurrences, 2);
    // The detailed view says the page was rendered and how long it took; the comparison says
    // which page is the rendered one.
    ClickAt(Named<ImageView>(window, "MenuHaut"), window->Status().TopEntryRects.at(1).Rect.center());
    QApplication::processEvents();
    const QString codes = Named<QLabel>(window, "LabelCodesRetour")->text();
    EXPECT_TRUE(codes.contains("URL 2 (rendue) : Rendu JavaScript : ")) << codes.toStdString();
    EXPECT_FALSE(codes.contains("URL 1 (rendue)")) << codes.toStdString();
    // Remembered with the settings.
    EXPECT_EQ(ReadSetting(rig.registry, "RenduJS1"), "0");
    EXPECT_EQ(ReadSetting(rig.registry, "RenduJS2"), "1");
    EXPECT_EQ(ReadSetting(rig.registry, "RenduSansBac"), "1");
}
