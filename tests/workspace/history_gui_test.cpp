// The "Historique" screen, the exports for French spreadsheets and the comparison's legend and
// URL list, in the main window, driven from typed inputs over local pages.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>

#include "platform/chartwidget.h"
#include "tests/support/guitesting.h"
#include "tests/support/mainwindowrig.h"
#include "workspace/exportfile.h"

namespace {

// The two sample pages from the samples folder set at build time; only kPlage is copied into the
// scratch folder, so the tests can edit or delete that copy and leave the samples untouched.
const QString kPlage = QStringLiteral(QUENBY_SAMPLES "/hotel-de-la-plage.html");
const QString kPins = QStringLiteral(QUENBY_SAMPLES "/hotel-les-pins.html");

// Reads a whole file in binary so that bytes are compared and edited exactly as stored; a file
// that cannot be opened yields an empty string.
std::string ReadBytesOf(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the file with the given bytes in binary; the temporary stream is flushed and closed at
// the end of the statement, so the file is complete before the next line reads or runs it.
void WriteBytesTo(const QString& path, const std::string& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

// Each test gets a fresh main window from the rig and its own copy of the first sample page in a
// temporary folder, which it can rewrite or remove.
class HistoryScreen : public ::testing::Test {
protected:
    // The window must be opened before Workspace is read from it; the copy's path, ending in
    // "ma-page.html", is what the address filter tests match with "ma-page".
    void SetUp() override {
        window = &rig.Open();
        analysis = &window->Workspace();
        page = scratch.filePath(QStringLiteral("ma-page.html"));
        WriteBytesTo(page, ReadBytesOf(kPlage));
    }

    // Starts one analysis the way a user would: the input panel is brought back through the bottom
    // bar's first entry when an earlier run hid it, the three fields are typed, then Lancer is
    // clicked. AwaitRun waits for the run to end, and processEvents lets the window apply the
    // results before the test reads them.
    void Run(const QString& first, const QString& second, const QString& keyword) {
        if (!Named<TransparentPanel>(window, "Panelanalyse1")->isVisible()) {
            ClickAt(Named<ImageView>(window, "ImageBas"),
                    window->Status().BottomEntryRects.at(0).Rect.center());  // "Nouvelle analyse"
        }
        TypeInto(Named<QLineEdit>(window, "PAGE"), first);
        TypeInto(Named<QLineEdit>(window, "PAGE2"), second);
        TypeInto(Named<QLineEdit>(window, "MC"), keyword);
        QTest::mouseClick(Named<ShapedButton>(window, "ButtonLancer"), Qt::LeftButton);
        AwaitRun(window);
        QApplication::processEvents();
    }

    // Clicks the last entry of the top bar, "Historique".
    void OpenHistory() {
        // TopEntryRects holds the hit areas of the top bar as the window laid them out, so the
        // click lands where the entry is drawn at any window size.
        ClickAt(Named<ImageView>(window, "MenuHaut"), window->Status().TopEntryRects.back().Rect.center());
    }

    QTableView* List() { return Named<QTableView>(window, "ListeHistorique"); }

    // role lets a test read data other than the text shown; it defaults to the display text.
    static QString Cell(QTableView* view, int row, int column, int role = Qt::DisplayRole) {
        return view->model()->index(row, column).data(role).toString();
    }

    // Clicks a row of a table, with the keys held.
    static void ClickRow(QTableView* view, int row, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        // The click goes to the centre of the row's cell in column 1, in viewport coordinates as
        // visualRect gives them; with Control held it adds the row to the selection instead of
        // replacing it.
        const QRect cell = view->visualRect(view->model()->index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, keys, cell.center());
    }

    // window and analysis point into objects the rig owns, so they are valid only while the rig
    // lives and must be taken again after the rig is reopened.
    MainWindowRig rig;
    QTemporaryDir scratch;
    QString page;
    TInterf* window = nullptr;
    AnalysisWorkspace* analysis = nullptr;
};

}  // namespace

TEST_F(HistoryScreen, RunsAreListedNewestFirstFilteredAndOpenedWithoutFetching) {
    // At the start the top bar offers it.
    ASSERT_EQ(window->Status().TopEntryRects.size(), 3u);
    // The count check above makes index 2 the last top entry, the one OpenHistory clicks; hovering
    // it puts its help text in Labelaide.
    PointAt(Named<ImageView>(window, "MenuHaut"), window->Status().TopEntryRects.at(2).Rect.center());
    EXPECT_EQ(Named<QLabel>(window, "Labelaide")->text(), "Retrouver une analyse passée et voir ce qui a changé depuis");

    // Run 1 uses the scratch copy with an accented keyword, run 2 the second sample; the list must
    // then show run 2 above run 1.
    Run(page, kPins, QStringLiteral("hôtel"));
    Run(kPins, kPlage, QStringLiteral("pins"));
    OpenHistory();
    ASSERT_TRUE(Named<TransparentPanel>(window, "PanelHistorique")->isVisible());
    ASSERT_EQ(List()->model()->rowCount(), 2);
    // Column 0 holds the run number, column 2 the keyword as the run stored it, column 3 the first
    // address.
    EXPECT_EQ(Cell(List(), 0, 0), "2");
    EXPECT_EQ(Cell(List(), 0, 2), "pins");
    EXPECT_EQ(Cell(List(), 1, 2), "hotel");  // as the run used it, accents removed
    EXPECT_EQ(Cell(List(), 1, 3), page);

    // Filtering as the user types.
    TypeInto(Named<QLineEdit>(window, "FiltreMotCle"), QStringLiteral("HOT"));
    // "HOT" matches only "hotel", so the keyword filter ignores case and leaves out run 2.
    ASSERT_EQ(List()->model()->rowCount(), 1);
    EXPECT_EQ(Cell(List(), 0, 0), "1");
    // The address filter applies on top of the keyword filter, so an address found nowhere empties
    // the list.
    TypeInto(Named<QLineEdit>(window, "FiltreAdresse"), QStringLiteral("nulle-part"));
    EXPECT_EQ(List()->model()->rowCount(), 0);
    // Retyping the address re-filters at once: "ma-page" matches run 1's first address while "HOT"
    // still holds.
    TypeInto(Named<QLineEdit>(window, "FiltreAdresse"), QStringLiteral("ma-page"));
    ASSERT_EQ(List()->model()->rowCount(), 1);

    // Opened with Return: the results of run 1, even though its page is gone.
    const std::vector<PageResult> kept = [&] {
        // Run 3 repeats run 1 while the page still exists, so kept holds figures that run 1's
        // stored results must equal once the page is gone.
        Run(page, kPins, QStringLiteral("hôtel"));  // the same figures as run 1
        return analysis->State().Store.Pages;
    }();
    // With the page deleted, only results read from the history can give status 200 below, not a
    // new fetch.
    QFile::remove(page);
    OpenHistory();
    TypeInto(Named<QLineEdit>(window, "FiltreAdresse"), QStringLiteral("ma-page"));
    TypeInto(Named<QLineEdit>(window, "FiltreMotCle"), QString());
    // Runs 1 and 3 both used the scratch page; with the keyword filter cleared both rows remain,
    // newest first, so row 1 is run 1.
    ASSERT_EQ(List()->model()->rowCount(), 2);
    List()->setFocus();
    // Setting the current index and pressing Return opens the run through the keyboard, without a
    // click.
    List()->setCurrentIndex(List()->model()->index(1, 0));
    QTest::keyClick(List(), Qt::Key_Return);
    QApplication::processEvents();
    // Opening a stored run leaves the window in the same state and panel as after a real run.
    EXPECT_EQ(window->Status().CurrentState, WindowState::Finished);
    EXPECT_TRUE(Named<TransparentPanel>(window, "PanelTableauSimple")->isVisible());
    const RunStore& store = analysis->State().Store;
    ASSERT_EQ(store.Pages.size(), 2u);
    EXPECT_EQ(store.Pages[0].Figures.Summary.StatusCode, 200);
    EXPECT_EQ(store.Pages[0].Figures.Summary.SignificantWords, kept[0].Figures.Summary.SignificantWords);
    EXPECT_EQ(store.Pages[0].Terms.size(), kept[0].Terms.size());
    // The URL combo is filled from the stored run's addresses, so the deleted page still appears
    // first.
    EXPECT_EQ(Named<QComboBox>(window, "CombolisteURL")->itemText(0), page);
    EXPECT_TRUE(Named<QLabel>(window, "Labelaide")->text().startsWith("Analyse 1 du ")) <<
        Named<QLabel>(window, "Labelaide")->text().toStdString();
    // Opening a run keeps no new run.
    OpenHistory();
    TypeInto(Named<QLineEdit>(window, "FiltreAdresse"), QString());
    // Three rows and not four: opening run 1 saved no new run.
    EXPECT_EQ(List()->model()->rowCount(), 3);
}

TEST_F(HistoryScreen, TwoRunsOfOneAddressShowWhatChangedColouredAsTheGrids) {
    // Run 1 uses the unedited copy with "plage" as the keyword.
    Run(page, kPins, QStringLiteral("plage"));
    // The page republished: "plage" gone from the title, a new word in the body.
    std::string bytes = ReadBytesOf(kPlage);
    // The title must exist, since both edits below are placed from it.
    const size_t title = bytes.find("<title>");
    ASSERT_NE(title, std::string::npos);
    // Two copies of a new word go into the title, so the second run has a new frequent term with a
    // count of 2; the insertion comes after <title>, so the offset found above stays valid.
    bytes.insert(bytes.find("</title>"), " piscine piscine");
    // The first "plage" at or after <title> (five characters) becomes "rivage", taking the keyword
    // out of the title.
    bytes.replace(bytes.find("plage", title), 5, "rivage");
    WriteBytesTo(page, bytes);
    Run(page, kPins, QStringLiteral("plage"));
    OpenHistory();
    ASSERT_EQ(List()->model()->rowCount(), 2);
    auto* changes = Named<QTableView>(window, "TableChangements");
    // Nothing is compared until two runs are selected.
    EXPECT_EQ(changes->model()->rowCount(), 0);
    // Row 0 is run 2 and is clicked first, then run 1 is added with Control; the caption still
    // begins with run 1, so the comparison runs from the older run to the newer whatever order
    // they were picked in.
    ClickRow(List(), 0);
    ClickRow(List(), 1, Qt::ControlModifier);
    const QString caption = Named<QLabel>(window, "LabelChangements")->text();
    EXPECT_TRUE(caption.startsWith("De l'analyse 1 (")) << caption.toStdString();
    // More than two rows, since at least the title's word count and the new term must appear.
    ASSERT_GT(changes->model()->rowCount(), 2) << caption.toStdString();
    bool titleWords = false;
    bool newTerm = false;
    // Columns: 0 the URL number, 1 the measure's caption, 2 the row or term, 3 the value before, 4
    // the value after.
    for (int row = 0; row < changes->model()->rowCount(); ++row) {
        const QString measure = Cell(changes, row, 1);
        const QString line = Cell(changes, row, 2);
        // The second address was not edited, so every change belongs to URL 1.
        EXPECT_EQ(Cell(changes, row, 0), "1");  // only URL 1 changed
        if (measure == "Nbr de mots" && line == "TITLE") {
            titleWords = true;
            // Coloured by the TITLE density of each run, as the grid colours it.
            const PageResult& now = analysis->State().Store.Pages[0];
            // The background of column 4 is the colour of the "after" value.
            const QColor after = changes->model()->index(row, 4).data(Qt::BackgroundRole).value<QColor>();
            // The colour is checked only for a density of zero or more.
            if (now.Figures.Rows[1].Density >= 0) {
                EXPECT_EQ(after, ToColour(ColourScale[DensityColourIndex(now.Figures.Rows[1].Density)]));
            }
        }
        if (measure == "Mot fréquent" && line == "piscine") {
            newTerm = true;
            // Run 1 had no such term, so its side reads "absent"; the new side is 2, the two
            // copies put in the title.
            EXPECT_EQ(Cell(changes, row, 3), "absent");
            EXPECT_EQ(Cell(changes, row, 4), "2");
            // The new term's count is coloured with the scale's first colour.
            EXPECT_EQ(changes->model()->index(row, 4).data(Qt::BackgroundRole).value<QColor>(),
                      ToColour(ColourScale[0]));
        }
    }
    EXPECT_TRUE(titleWords);
    EXPECT_TRUE(newTerm);
    // A screen reader hears a table of the changes, described by the caption.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(changes);
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->text(QAccessible::Name), "Ce qui a changé");
    EXPECT_EQ(table->text(QAccessible::Description), caption);
    EXPECT_TRUE(changes->focusPolicy() & Qt::TabFocus);
    // One run selected again: nothing compared.
    ClickRow(List(), 0);
    EXPECT_EQ(changes->model()->rowCount(), 0);
}

TEST_F(HistoryScreen, KeepingTimeAndClearingTheHistory) {
    Run(page, kPins, QStringLiteral("hôtel"));
    OpenHistory();
    // The keeping time starts at one year.
    auto* keep = Named<QComboBox>(window, "ComboConservation");
    EXPECT_EQ(keep->currentText(), "1 an");
    keep->setFocus();
    // Up selects the item above, 6 months, which the program's history then holds as 182 days; a
    // run made today stays listed.
    QTest::keyClick(keep, Qt::Key_Up);  // 6 months
    QApplication::processEvents();
    EXPECT_EQ(rig.program.history->KeepDays(), 182);
    EXPECT_EQ(List()->model()->rowCount(), 1);

    QString asked;
    // SetConfirm stands in for the dialog: the callback records the question and answers no, so
    // nothing is cleared.
    analysis->History().SetConfirm([&](const QString& question) {
        asked = question;
        return false;
    });
    QTest::mouseClick(Named<QPushButton>(window, "BoutonEffacer"), Qt::LeftButton);
    EXPECT_EQ(asked, "Effacer toutes les analyses de l'historique ?");
    EXPECT_EQ(List()->model()->rowCount(), 1);
    // With the callback answering yes, Space on the focused button clears both the list shown and
    // the stored history.
    analysis->History().SetConfirm([](const QString&) { return true; });
    Named<QPushButton>(window, "BoutonEffacer")->setFocus();
    QTest::keyClick(Named<QPushButton>(window, "BoutonEffacer"), Qt::Key_Space);
    EXPECT_EQ(List()->model()->rowCount(), 0);
    EXPECT_TRUE(rig.program.history->List().empty());
}

TEST_F(HistoryScreen, EveryControlIsNamedForScreenReaders) {
    OpenHistory();
    for (const char* name :
         {"FiltreAdresse", "FiltreMotCle", "ListeHistorique", "BoutonOuvrir", "ComboConservation", "BoutonEffacer"}) {
        // Each control must be reachable with Tab and have an accessible name that is not empty.
        QWidget* control = Named<QWidget>(window, name);
        EXPECT_TRUE(control->focusPolicy() & Qt::TabFocus) << name;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr) << name;
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << name;
    }
    // The run list must be presented to screen readers as a table.
    EXPECT_NE(QAccessible::queryAccessibleInterface(List())->tableInterface(), nullptr);
}

TEST_F(HistoryScreen, AHistoryThatCouldNotBeOpenedIsToldOnItsScreen) {
    // A damaged file: the next window opens a new history and says where the old one went.
    rig.program.Interf.reset();
    rig.program.history.reset();
    // A file of 4096 identical letters is not a database, so the new history must set it aside
    // when it opens.
    WriteBytesTo(QString::fromStdString(AnalysisProgram::HistoryPath()), std::string(4096, 'Z'));
    window = &rig.Open();
    // The notice about the old file is shown on the history screen, the third top entry.
    ClickAt(Named<ImageView>(window, "MenuHaut"), window->Status().TopEntryRects.at(2).Rect.center());
    const QString notice = Named<QLabel>(window, "LabelAvis")->text();
    EXPECT_TRUE(notice.contains("mis de côté")) << notice.toStdString();
    EXPECT_TRUE(Named<QLabel>(window, "LabelAvis")->isVisible());
}

TEST_F(HistoryScreen, TheFrenchCsvIsWrittenWhereTheLastExportWentAndConfirmed) {
    Run(page, kPins, QStringLiteral("hôtel"));
    // Before any export the default folder is Documents when it exists, otherwise the home folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(analysis->ExportFolder(), QFileInfo(documents).isDir() ? documents : QDir::homePath());
    QString offered;
    // The asker stands in for the save dialog: it records the filters offered and returns a name
    // without an extension; leaving the chosen filter untouched keeps the first one, which adds
    // ".csv".
    analysis->SetExportFileAsker([&](QWidget*, const QString&, const QString& filters, QString*) {
        offered = filters;
        return scratch.filePath(QStringLiteral("tableur"));  // the filter offered first is kept
    });
    // The bottom bar's second entry starts the export.
    ClickAt(Named<ImageView>(window, "ImageBas"), window->Status().BottomEntryRects.at(1).Rect.center());
    EXPECT_TRUE(offered.startsWith("CSV (tableur français) (*.csv)")) << offered.toStdString();
    const std::string csv = ReadBytesOf(scratch.filePath(QStringLiteral("tableur.csv")));
    // rfind from position 0 checks a prefix: the file must start with exactly these bytes, the
    // keyword without its accent, fields split by ';' and lines ended by CRLF.
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBFMot clé;hotel\r\nDate;", 0), 0u) << csv.substr(0, 80);
    EXPECT_NE(csv.find("URL 1;" + page.toStdString() + "\r\n"), std::string::npos);
    EXPECT_EQ(Named<QLabel>(window, "Labelaide")->text(), "Fichier enregistré : tableur.csv");
    // The folder of the last export becomes the default for the next one.
    EXPECT_EQ(analysis->ExportFolder(), QDir(scratch.path()).absolutePath());
    // Nothing half-written is left by a failed export.
    analysis->SetExportFileAsker([&](QWidget*, const QString&, const QString&, QString* chosen) {
        *chosen = QString::fromUtf8(ExportFilters[3]);
        return scratch.filePath(QStringLiteral("absent/tableur.csv"));
    });
    // box.text is filled from the next message box and awaited with qWaitFor below, since the box
    // may show after the click returns.
    ClosedBox box;
    const auto watch = CloseNextBox(box);
    ClickAt(Named<ImageView>(window, "ImageBas"), window->Status().BottomEntryRects.at(1).Rect.center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box.text.isEmpty(); }));
    EXPECT_TRUE(box.text.contains("le dossier n'existe pas")) << box.text.toStdString();
    // The failed export leaves no folder behind.
    EXPECT_FALSE(QDir(scratch.filePath(QStringLiteral("absent"))).exists());
}

TEST_F(HistoryScreen, TheComparisonNamesUrl1AndUrl2WithTheirColours) {
    Run(page, kPins, QStringLiteral("hôtel"));
    // The top bar's second entry opens the comparison.
    ClickAt(Named<ImageView>(window, "MenuHaut"), window->Status().TopEntryRects.at(1).Rect.center());
    QWidget* legend = Named<QWidget>(window, "LegendCompare2page");
    ASSERT_TRUE(legend->isVisible());
    // The legend's description names both colours in words for screen readers.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(legend)->text(QAccessible::Description),
              "URL 1 : bleu ; URL 2 : orange");
    // In the picture of the view, inside the chart, the colours of both pages.
    auto* panel = Named<TransparentPanel>(window, "panelcomparatif");
    // grab renders the panel with its children, so the legend's pixels are read as they are shown;
    // place is the legend's rectangle mapped into the panel's coordinates.
    const QImage picture = panel->grab().toImage();
    const QRect place(legend->mapTo(panel, QPoint(0, 0)), legend->size());
    bool blue = false;
    bool orange = false;
    for (int y = place.top(); y <= place.bottom(); ++y) {
        for (int x = place.left(); x <= place.right(); ++x) {
            // Exact pixel values are compared, so any blending or other shade would fail the
            // check.
            blue = blue || picture.pixelColor(x, y) == QColor(0, 0, 255);
            orange = orange || picture.pixelColor(x, y) == QColor(255, 128, 64);
        }
    }
    EXPECT_TRUE(blue && orange);
    // legend->geometry() is in its parent's coordinates; moving it by the chart's position lets it
    // be compared with the chart's geometry, so the legend must lie inside the chart.
    EXPECT_TRUE(Named<ChartWidget>(window, "ChartCompare2page")->geometry().contains(legend->geometry().translated(
        Named<ChartWidget>(window, "ChartCompare2page")->pos())));
}

TEST(UrlListPlace, BesideTheMainWindowWhereTheAreaHasRoomElseDocked) {
    // The outer size of the URL list, 344 by 100 pixels.
    const QSize list(344, 100);
    struct PlaceCase {
        QRect area;
        QRect main;
        std::optional<QPoint> place;
    };
    // Each case gives the available area, the main window's frame and the expected top-left
    // corner, or nullopt when the list is docked. In the first case the frame ends at
    // 459+1000=1459 and the list starts 8 pixels further, at 1467; in the second 900−344−8=548
    // puts it on the left; in the fifth y 100 keeps the 100-high list inside an area 200 high, and
    // an area 80 high cannot hold it at all.
    const PlaceCase cases[] = {
        {{0, 0, 1920, 1040}, {459, 164, 1000, 750}, QPoint(1467, 264)},  // room at the right
        {{0, 0, 1920, 1040}, {900, 164, 1000, 750}, QPoint(548, 264)},   // at the left only
        {{0, 0, 1366, 728}, {182, 8, 1000, 750}, std::nullopt},          // no room: docked
        {{0, 0, 1280, 720}, {189, 22, 900, 675}, std::nullopt},
        {{0, 0, 1920, 200}, {0, 0, 900, 675}, QPoint(908, 100)},         // kept on the area
        {{0, 0, 1920, 80}, {0, 0, 900, 675}, std::nullopt},              // too low for it
    };
    for (const PlaceCase& c : cases) {
        // The area's size is printed so a failure names its case.
        EXPECT_EQ(UrlListBeside(c.area, c.main, list), c.place) << c.area.width() << "x" << c.area.height();
    }
}

// On the screens of tests/CMakeLists.txt: the URL list covers neither the measures, the return
// codes nor the charts of the comparison, as a window beside the main one or docked in the view.
TEST(FrameOnScreen, TheUrlListCoversNeitherTheMeasuresNorTheCharts) {
    // Runs only where the test environment variable is set, since the layout depends on the
    // screen.
    if (std::getenv("QUENBY_TEST_SCREEN") == nullptr)
        GTEST_SKIP() << "only on the screens of tests/CMakeLists.txt";
    MainWindowRig rig;
    TInterf& window = rig.Open();
    // The window is activated and awaited so that the keyboard focus used below belongs to it.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    TypeInto(Named<QLineEdit>(&window, "PAGE"), kPlage);
    TypeInto(Named<QLineEdit>(&window, "PAGE2"), kPins);
    QTest::mouseClick(Named<ShapedButton>(&window, "ButtonLancer"), Qt::LeftButton);
    AwaitRun(&window);
    QApplication::processEvents();
    // After the run the keyboard is on "Tableau detaillé"; the next entry is the comparison.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // Tab moves to the comparison entry and Return opens it, all through the keyboard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    TFormURL& urls = rig.formURL;
    ASSERT_TRUE(Named<QWidget>(&window, "panelcomparatif")->isVisible()) << static_cast<int>(window.Status().CurrentState);
    ASSERT_TRUE(urls.isVisible()) << urls.Docked();
    // onScreen gives a widget's rectangle in global coordinates; a list standing beside the window
    // is measured with its frame instead.
    const auto onScreen = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    const QRect list = urls.Docked() ? onScreen(&urls) : urls.frameGeometry();
    // The list must overlap none of these widgets of the comparison.
    for (const char* name : {"Listcomparatif", "ChartCompare2page", "Chartcomparatifsignificatif", "AdvComparatif",
                             "LabelCodesRetour"}) {
        EXPECT_FALSE(list.intersects(onScreen(Named<QWidget>(&window, name)))) << name;
    }
    if (urls.Docked()) {
        // The codes label as high as its text, the caption of the list below it.
        const QLabel* codes = Named<QLabel>(&window, "LabelCodesRetour");
        // heightForWidth is the height the label needs for its wrapped text at its current width.
        EXPECT_GE(codes->height(), codes->heightForWidth(codes->width()));
        const QRect caption = onScreen(Named<QLabel>(&window, "LabelListeURL"));
        EXPECT_FALSE(caption.intersects(onScreen(codes)));
        EXPECT_FALSE(caption.intersects(list));
    }
    const QRect area = window.screen()->availableGeometry();
    if (urls.Docked()) {
        // Docked, the list must lie within the comparison panel.
        EXPECT_TRUE(onScreen(Named<QWidget>(&window, "panelcomparatif")).contains(list));
        // Docked only where no side of the main window has room for it.
        EXPECT_LT(area.right() - window.frameGeometry().right(), urls.OuterSize().width() + 8);
    } else {
        // Beside the window, the list must not overlap it and must stay within the available area.
        EXPECT_FALSE(list.intersects(window.frameGeometry()));
        EXPECT_TRUE(area.contains(list));
    }
    // The list's grid shows the first address in row 1, column 0.
    EXPECT_EQ(Named<GridWidget>(&urls, "AdvlistURL")->Cell(1, 0), kPlage);
}
