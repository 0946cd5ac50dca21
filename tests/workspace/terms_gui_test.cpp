// The screen of frequent terms, the export and local pages in the main window, driven from typed
// inputs over the sample pages read as local files.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/qtextconvert.h"
#include "tests/support/files.h"
#include "tests/support/guitesting.h"
#include "workspace/resultformat.h"
#include "tests/support/mainwindowrig.h"
#include "workspace/exportfile.h"
#include "fetch/filepage.h"

namespace {

namespace fs = std::filesystem;

// The sample pages come from the folder named by QUENBY_SAMPLES and are opened as local files, not
// fetched.
const QString kPlage = QStringLiteral(QUENBY_SAMPLES "/hotel-de-la-plage.html");
const QString kPins = QStringLiteral(QUENBY_SAMPLES "/hotel-les-pins.html");

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What quenby-analyse prints for the arguments.
std::string Headless(const std::string& args) {
    // The output file name carries the process id, so separate test processes write to separate
    // files.
    const QString out = QDir::temp().filePath(QStringLiteral("quenby-headless-%1").arg(::getpid()));
    // The proxy variables are unset for the analyser's run. args are pasted into the shell line as
    // they are, so callers quote the paths themselves.
    const std::string command =
        "env -u http_proxy -u HTTP_PROXY '" QUENBY_ANALYSE_BIN "' " + args + " >'" + out.toStdString() + "'";
    // EXPECT rather than ASSERT: after a failed run the output is still read and its file removed.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const std::string text = ReadFile(out);
    QFile::remove(out);
    return text;
}

class TermsScreen : public ::testing::Test {
protected:
    // The rig opens the main window; the workspace behind it holds the run state that the tests
    // read.
    void SetUp() override {
        window = &rig.Open();
        analysis = &window->Workspace();
    }

    // Opens the new-analysis panel through the first bottom entry when it is hidden, types both
    // addresses and the keyword, and launches. It then waits for the run to end and handles
    // pending events so the views show the new results.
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

    // Top menu entry at index 2; the status then reports SelectedTopEntry 3, so that number counts
    // from one.
    void OpenTerms() {
        ClickAt(Named<ImageView>(window, "MenuHaut"), window->Status().TopEntryRects.at(2).Rect.center());
    }

    // Clicks "Exporter" with the dialog answering the file and the filter.
    void Export(const QString& file, const QString& filter) {
        // Stands in for the file dialog. It checks the title and that the offered filters include
        // the expected one, reports that filter as chosen and returns the file. An empty file is
        // how the last test cancels the dialog.
        analysis->SetExportFileAsker(
            [=](QWidget*, const QString& title, const QString& filters, QString* chosen) {
                EXPECT_EQ(title, "Exporter");
                EXPECT_TRUE(filters.contains(filter)) << filters.toStdString();
                *chosen = filter;
                return file;
            });
        // Bottom entry at index 1 is the export entry, whose help text the terms test checks.
        ClickAt(Named<ImageView>(window, "ImageBas"), window->Status().BottomEntryRects.at(1).Rect.center());
    }

    // Reads the display text of a cell through the model, as the view shows it.
    static QString Cell(QTableView* view, int row, int column) {
        return view->model()->index(row, column).data().toString();
    }

    MainWindowRig rig;
    QTemporaryDir scratch;
    TInterf* window = nullptr;
    AnalysisWorkspace* analysis = nullptr;
};

}  // namespace

TEST_F(TermsScreen, LocalFilesAsPathsOrFileAddressesAnswer200) {
    // The first page as a plain path, the second as a file address: both must read with status
    // 200.
    Run(kPlage, QUrl::fromLocalFile(kPins).toString(), QStringLiteral("hôtel"));
    const std::vector<PageResult>& pages = analysis->State().Store.Pages;
    ASSERT_EQ(pages.size(), 2u);
    for (const PageResult& page : pages) {
        EXPECT_EQ(page.Figures.Summary.StatusCode, 200);
        EXPECT_GT(page.Figures.Summary.SignificantWords, 20);
    }
    EXPECT_EQ(Named<Label>(window, "LabelCodeRetour")->text(), "200");
    // Kept so the escaped file address can be shown to read the very same page.
    const int32_t plageWords = pages[0].Figures.Summary.SignificantWords;
    // A file address with escapes, and one that names no file.
    const QString spaced = scratch.filePath(QStringLiteral("page d'essai.html"));
    QFile::copy(kPlage, spaced);
    // FullyEncoded escapes the space and the apostrophe in the copied file's name. The second
    // address names no file, so that page must end with status 0 and an error.
    Run(QUrl::fromLocalFile(spaced).toString(QUrl::FullyEncoded), QStringLiteral("file:///nulle/part.html"),
        QStringLiteral("hôtel"));
    EXPECT_EQ(pages[0].Figures.Summary.StatusCode, 200);
    EXPECT_EQ(pages[0].Figures.Summary.SignificantWords, plageWords);
    EXPECT_EQ(pages[1].Figures.Summary.StatusCode, 0);
    EXPECT_FALSE(pages[1].Error.empty());
}

TEST_F(TermsScreen, AFileDroppedOnAnAddressFieldFillsIt) {
    // For each address field, a drag carrying a local file URL is accepted and its drop puts the
    // plain local path, not the URL, into the field.
    for (QLineEdit* field : {Named<QLineEdit>(window, "PAGE"), Named<QLineEdit>(window, "PAGE2")}) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(kPins)});
        const QPoint at = field->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(field->text(), kPins);
    }
    // Text that is no file is left to the field as it is.
    QMimeData text;
    text.setText(QStringLiteral("mot"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Named<QLineEdit>(window, "PAGE"), &enter);
    EXPECT_EQ(Named<QLineEdit>(window, "PAGE")->text(), kPins);
}

TEST_F(TermsScreen, TheTypographicBoxSplitsOnlyWhenTicked) {
    EXPECT_FALSE(Named<QCheckBox>(window, "CheckTypo")->isChecked());
    // Page 1 is kPins here. In its figures row at index 7 the keyword counts 0 with the box
    // unticked and 1 once typographic marks split words.
    constexpr int kBody = 7;
    Run(kPins, kPlage, QStringLiteral("hôtel"));
    EXPECT_EQ(analysis->State().Store.Pages[0].Figures.Rows[kBody].Occurrences, 0);
    // The fields are not typed again: the relaunch uses the addresses and keyword they still hold,
    // so only the box differs between the two runs.
    ClickAt(Named<ImageView>(window, "ImageBas"), window->Status().BottomEntryRects.at(0).Rect.center());
    QTest::mouseClick(Named<QCheckBox>(window, "CheckTypo"), Qt::LeftButton);
    EXPECT_TRUE(Named<QCheckBox>(window, "CheckTypo")->isChecked());
    QTest::mouseClick(Named<ShapedButton>(window, "ButtonLancer"), Qt::LeftButton);
    AwaitRun(window);
    EXPECT_EQ(analysis->State().Store.Pages[0].Figures.Rows[kBody].Occurrences, 1);
}

TEST_F(TermsScreen, TermsGapAndChecksOfThePageChosen) {
    Run(kPlage, kPins, QStringLiteral("hôtel"));
    // After a run the top menu has six entries and the bottom bar two.
    ASSERT_EQ(window->Status().TopEntryRects.size(), 6u);
    // Hovering, not clicking, puts the entry's help text into Labelaide.
    PointAt(Named<ImageView>(window, "MenuHaut"), window->Status().TopEntryRects.at(2).Rect.center());
    EXPECT_EQ(Named<QLabel>(window, "Labelaide")->text(),
              "Voir les mots fréquents et les contrôles d'une page web");
    ASSERT_EQ(window->Status().BottomEntryRects.size(), 2u);
    PointAt(Named<ImageView>(window, "ImageBas"), window->Status().BottomEntryRects.at(1).Rect.center());
    EXPECT_EQ(Named<QLabel>(window, "Labelaide")->text(),
              "Enregistrer les résultats (CSV, JSON) ou la vue (PNG)");

    OpenTerms();
    EXPECT_TRUE(Named<TransparentPanel>(window, "PanelMotsFrequents")->isVisible());
    EXPECT_FALSE(Named<TransparentPanel>(window, "PanelTableauSimple")->isVisible());
    EXPECT_EQ(window->Status().SelectedTopEntry, 3);
    const PageResult& first = analysis->State().Store.Pages[0];
    QTableView* table = Named<QTableView>(window, "TableMots");
    // One table row for each term of page 1.
    ASSERT_EQ(table->model()->rowCount(), static_cast<int>(first.Terms.size()));
    ASSERT_GT(first.Terms.size(), 10u);
    EXPECT_EQ(table->model()->headerData(0, Qt::Horizontal).toString(), "Terme");
    EXPECT_EQ(table->model()->headerData(9, Qt::Horizontal).toString(), "BODY");
    EXPECT_EQ(Cell(table, 0, 0), ToQString(first.Terms[0].Text));
    EXPECT_EQ(Cell(table, 0, 1), QString::number(first.Terms[0].Count));
    EXPECT_EQ(Cell(table, 0, 2), QString::fromStdString(TenthsText(first.Terms[0].DensityTenths)) + " %");

    // A click on a header sorts by that column, a second click the other way.
    const QRect header = table->horizontalHeader()->geometry();
    const int termColumn = table->horizontalHeader()->sectionViewportPosition(0) + 10;
    QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(termColumn, header.height() / 2));
    std::vector<QString> texts;
    for (int r = 0; r < table->model()->rowCount(); ++r) texts.push_back(Cell(table, r, 0));
    // Compared as UTF-8 bytes, so the view's order of term texts must agree with byte order for
    // these terms.
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end(), [](const QString& a, const QString& b) {
        return a.toStdString() < b.toStdString();
    }));
    const int countColumn = table->horizontalHeader()->sectionViewportPosition(1) + 10;
    // Two clicks on the count column. Rather than assume the resulting order, the test reads it
    // from the sort indicator and checks the first and last counts against it.
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(countColumn, header.height() / 2));
    }
    const Qt::SortOrder order = table->horizontalHeader()->sortIndicatorOrder();
    const int firstCount = Cell(table, 0, 1).toInt();
    const int lastCount = Cell(table, table->model()->rowCount() - 1, 1).toInt();
    EXPECT_TRUE(order == Qt::AscendingOrder ? firstCount <= lastCount : firstCount >= lastCount);
    // First and last counts must differ, or an unsorted table holding a single repeated count
    // would pass.
    EXPECT_NE(firstCount, lastCount);

    // The gap and the checks of URL 1, then of URL 2 chosen with the keyboard.
    ASSERT_EQ(Named<QTableView>(window, "TableEcart")->model()->rowCount(),
              static_cast<int>(first.Gap.size()));
    ASSERT_FALSE(first.Gap.empty());
    EXPECT_EQ(Cell(Named<QTableView>(window, "TableEcart"), 0, 0), ToQString(first.Gap[0].Text));
    // Column 2 is the count on page 2 (Count[1]); column 1 holds page 1's.
    EXPECT_EQ(Cell(Named<QTableView>(window, "TableEcart"), 0, 2), QString::number(first.Gap[0].Count[1]));
    // Both densities, and their difference by which the gap goes.
    EXPECT_EQ(Cell(Named<QTableView>(window, "TableEcart"), 0, 3),
              QString::fromStdString(TenthsText(first.Gap[0].DensityTenths[0]) + " %"));
    EXPECT_EQ(Cell(Named<QTableView>(window, "TableEcart"), 0, 4),
              QString::fromStdString(TenthsText(first.Gap[0].DensityTenths[1]) + " %"));
    EXPECT_EQ(Named<QTableView>(window, "TableEcart")->model()->headerData(5, Qt::Horizontal).toString(), "Écart");
    EXPECT_EQ(Named<QTableView>(window, "TableControles")->model()->rowCount(),
              static_cast<int>(first.Checks.size()));
    // Down on the focused page list selects page 2; the terms and checks tables must follow it.
    Named<QComboBox>(window, "CombolisteURLMots")->setFocus();
    QTest::keyClick(Named<QComboBox>(window, "CombolisteURLMots"), Qt::Key_Down);
    EXPECT_EQ(Named<QComboBox>(window, "CombolisteURLMots")->currentIndex(), 1);
    const PageResult& second = analysis->State().Store.Pages[1];
    EXPECT_EQ(Cell(table, 0, 0), ToQString(second.Terms[0].Text));
    ASSERT_FALSE(second.Checks.empty());
    EXPECT_EQ(Cell(Named<QTableView>(window, "TableControles"), 0, 1),
              QString::fromStdString(CheckText(second.Checks[0])));
    // The detailed view shows the same page.
    ClickAt(Named<ImageView>(window, "MenuHaut"), window->Status().TopEntryRects.at(0).Rect.center());
    EXPECT_EQ(Named<QComboBox>(window, "CombolisteURL")->currentIndex(), 1);
}

TEST_F(TermsScreen, EveryNewControlIsReachedByTabAndNamed) {
    EXPECT_FALSE(Named<QCheckBox>(window, "CheckTypo")->accessibleName().isEmpty());
    Named<QLineEdit>(window, "MC")->setFocus();
    QWidget* reached = Named<QLineEdit>(window, "MC");
    // At most three Tab presses from the keyword field must reach the typographic box.
    for (int i = 0; i < 3 && reached != Named<QCheckBox>(window, "CheckTypo"); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached = QApplication::focusWidget();
    }
    EXPECT_EQ(reached, Named<QCheckBox>(window, "CheckTypo"));

    Run(kPlage, kPins, QStringLiteral("hôtel"));
    OpenTerms();
    // The terms screen's controls in the Tab order the loop below expects, starting from the page
    // list.
    const std::vector<QWidget*> controls = {
        Named<QComboBox>(window, "CombolisteURLMots"), Named<QTableView>(window, "TableMots"),
        Named<QTableView>(window, "TableEcart"), Named<QTableView>(window, "TableControles")};
    Named<QComboBox>(window, "CombolisteURLMots")->setFocus();
    for (size_t i = 1; i < controls.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), controls[i]) << i;
    }
    // Each control must carry a name for screen readers.
    for (QWidget* control : controls) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << control->objectName().toStdString();
    }
    QAccessibleInterface* table =
        QAccessible::queryAccessibleInterface(Named<QTableView>(window, "TableMots"));
    // The table must expose a table interface to screen readers, with the model's row count.
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->tableInterface()->rowCount(),
              Named<QTableView>(window, "TableMots")->model()->rowCount());
}

TEST_F(TermsScreen, ExportedDocumentsAreTheHeadlessAnalysersAndThePictureTheView) {
    Run(kPlage, kPins, QStringLiteral("hôtel"));
    // The headless analyser gets the window's term limit, checks and keyword. The two sample paths
    // are in single quotes for the shell line Headless builds.
    const std::string args = "--terms " + std::to_string(AnalysisWorkspace::WindowTermLimit) +
                             " --checks --keyword hôtel '" + kPlage.toStdString() + "' '" +
                             kPins.toStdString() + "'";

    const QString json = scratch.filePath(QStringLiteral("figures.json"));
    Export(json, QString::fromUtf8(ExportFilters[1]));
    // The JSON file must match the headless analyser's output byte for byte.
    EXPECT_EQ(ReadFile(json), Headless("--json " + args));

    // No extension: the filter chosen gives it. The CSV for programs is the headless analyser's
    // under the lines that say what the run was.
    Export(scratch.filePath(QStringLiteral("figures")), QString::fromUtf8(ExportFilters[0]));
    const std::string csv = ReadFile(scratch.filePath(QStringLiteral("figures.csv")));
    const std::string head = "keyword,hotel\r\ndate,";
    EXPECT_EQ(csv.rfind(head, 0), 0u) << csv.substr(0, 200);
    // The blank line ends the run's header. Skipping its two CRLFs (4 bytes) leaves the figures
    // table, which must equal the headless --csv output.
    const size_t table = csv.find("\r\n\r\naddress,status,");
    ASSERT_NE(table, std::string::npos);
    // The local page appears in the header as its plain path.
    EXPECT_NE(csv.find("\r\naddress,1," + kPlage.toStdString() + "\r\n"), std::string::npos);
    EXPECT_EQ(csv.substr(table + 4), Headless("--csv " + args));
    // The help label reports the name of the file just written.
    EXPECT_EQ(Named<QLabel>(window, "Labelaide")->text(), "Fichier enregistré : figures.csv");

    OpenTerms();
    // The PNG filter saves a picture of the current view, here the terms panel, at that panel's
    // size.
    Export(scratch.filePath(QStringLiteral("vue")), QString::fromUtf8(ExportFilters[2]));
    const QImage picture(scratch.filePath(QStringLiteral("vue.png")));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), Named<TransparentPanel>(window, "PanelMotsFrequents")->size());

    // A file that cannot be written is told in a box; a cancelled dialog writes nothing.
    ClosedBox box;
    // watch must stay alive for the rest of the test so the next message box is closed and its
    // text copied into box.
    const auto watch = CloseNextBox(box);
    // The folder "absent" is not created, so writing fails and an error box must appear.
    Export(scratch.filePath(QStringLiteral("absent/figures.json")), QString::fromUtf8(ExportFilters[1]));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box.text.isEmpty(); }));
    EXPECT_TRUE(box.text.contains(QStringLiteral("n'a pas pu être enregistré"))) << box.text.toStdString();
    // Files counted before the cancelled export, which must add none.
    const auto before = QDir(scratch.path()).entryList(QDir::Files).size();
    Export(QString(), QString::fromUtf8(ExportFilters[1]));
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files).size(), before);
}

TEST_F(TermsScreen, TheFileDialogGivesTheFileAndItsType) {
    Run(kPlage, kPins, QStringLiteral("hôtel"));
    const QString target = scratch.filePath(QStringLiteral("par-dialogue"));
    QString filters;
    // The real file dialog is driven this time. Other modal windows are ignored, and the JSON
    // filter plus a name without extension must yield target.json.
    const auto watch = WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr) return;
        filters = dialog->nameFilters().join(QStringLiteral(";;"));
        dialog->selectNameFilter(QString::fromUtf8(ExportFilters[1]));
        dialog->selectFile(target);
        // While the dialog still lists its first folder, the selection may leave the name
        // field empty: the name is then typed there, as a user does.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name->text().isEmpty()) QTest::keyClicks(name, target);
        QTest::keyClick(name, Qt::Key_Return);
    });
    ClickAt(Named<ImageView>(window, "ImageBas"), window->Status().BottomEntryRects.at(1).Rect.center());
    // The file is written after the dialog closes, so the test waits for it to appear.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(target + ".json"); }));
    // The French spreadsheet form is offered first, as ExportFilterOrder[0] == 3 requires.
    EXPECT_EQ(filters,
              "CSV (tableur français) (*.csv);;CSV pour les programmes (*.csv);;Données JSON (*.json);;Image PNG de "
              "la vue (*.png)");
    EXPECT_EQ(ReadFile(target + ".json").rfind("{\"keyword\": \"hotel\", ", 0), 0u);
}

TEST_F(TermsScreen, AFileWhoseNameTheProgramCannotWriteIsDroppedAsItsAddress) {
    // Cyrillic has no Windows-1252 form: the field gets the file's address, which reads it.
    TemporaryFolder folder;
    const fs::path page = folder.path / "страница.html";
    Write(page, "<title>Hotel</title>\n");
    auto* field = window->findChild<QLineEdit*>(QStringLiteral("PAGE"));
    ASSERT_NE(field, nullptr);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(page.string()))});
    QDragEnterEvent enter(field->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    QDropEvent drop(field->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &drop);
    EXPECT_TRUE(field->text().startsWith(QStringLiteral("file:///"))) << field->text().toStdString();
    EXPECT_FALSE(field->text().contains(QLatin1Char('?')));
    EXPECT_EQ(LocalPagePath(FromQString(field->text())), page.string());
}

TEST_F(TermsScreen, ThePageScreenByKeyboardAndScreenReader) {
    Run(kPlage, kPins, QStringLiteral("hôtel"));
    // Top entry at index 3 opens the page screen and hides the terms panel.
    PointAt(Named<ImageView>(window, "MenuHaut"), window->Status().TopEntryRects.at(3).Rect.center());
    EXPECT_EQ(Named<QLabel>(window, "Labelaide")->text(),
              "Voir ce qu'une page dit aux moteurs de recherche (titre, description, balises) et sa lisibilité");
    ClickAt(Named<ImageView>(window, "MenuHaut"), window->Status().TopEntryRects.at(3).Rect.center());
    EXPECT_TRUE(Named<TransparentPanel>(window, "PanelPage")->isVisible());
    EXPECT_FALSE(Named<TransparentPanel>(window, "PanelMotsFrequents")->isVisible());
    QTableView* table = Named<QTableView>(window, "TablePage");
    const PageResult& first = analysis->State().Store.Pages[0];
    // Page 1 must have page information, whose title heads the table.
    ASSERT_TRUE(first.HasInfo);
    EXPECT_EQ(Cell(table, 0, 0), "Titre");
    EXPECT_TRUE(Cell(table, 0, 1).startsWith(ToQString(first.Info.Title))) << Cell(table, 0, 1).toStdString();
    bool readability = false;
    for (int r = 0; r < table->model()->rowCount(); ++r) {
        // The readability row shows the score with the French decimal form.
        if (Cell(table, r, 0) == "Lisibilité (Kandel et Moles)") {
            readability = true;
            EXPECT_TRUE(Cell(table, r, 1).contains(QString::fromUtf8(FrenchDecimal(first.Reading.Score))));
        }
    }
    EXPECT_TRUE(readability);

    // The page list, then the table, by Tab; the second page chosen with the keyboard.
    QComboBox* pages = Named<QComboBox>(window, "CombolistePage");
    pages->setFocus();
    // Down selects page 2 and the table switches to its title.
    QTest::keyClick(pages, Qt::Key_Down);
    EXPECT_EQ(pages->currentIndex(), 1);
    const PageResult& second = analysis->State().Store.Pages[1];
    EXPECT_TRUE(Cell(table, 0, 1).startsWith(ToQString(second.Info.Title)));
    // Tab goes from the page list straight to the table.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), table);
    for (QWidget* control : {static_cast<QWidget*>(pages), static_cast<QWidget*>(table)}) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << control->objectName().toStdString();
    }
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(table);
    ASSERT_NE(accessible->tableInterface(), nullptr);
    EXPECT_EQ(accessible->tableInterface()->rowCount(), table->model()->rowCount());
    // Screen readers must get the first cell's text, "Titre", through the table interface.
    QAccessibleInterface* cell = accessible->tableInterface()->cellAt(0, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), "Titre");
    // The detailed view shows the same page.
    ClickAt(Named<ImageView>(window, "MenuHaut"), window->Status().TopEntryRects.at(0).Rect.center());
    EXPECT_EQ(Named<QComboBox>(window, "CombolisteURL")->currentIndex(), 1);
}

TEST_F(TermsScreen, WordFormsBoxReachedByTabAndTermsGroupedByForm) {
    // The word-forms box starts unticked, has an accessible name, follows CheckContenu in Tab
    // order and is ticked with Space.
    QCheckBox* forms = Named<QCheckBox>(window, "CheckForms");
    EXPECT_FALSE(forms->isChecked());
    EXPECT_EQ(forms->accessibleName(), "Formes du mot");
    Named<QCheckBox>(window, "CheckContenu")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), forms);
    QTest::keyClick(forms, Qt::Key_Space);
    EXPECT_TRUE(forms->isChecked());
    Run(kPlage, kPins, QStringLiteral("hôtel"));
    OpenTerms();
    QCheckBox* group = Named<QCheckBox>(window, "CheckRegrouper");
    QTableView* table = Named<QTableView>(window, "TableMots");
    // Row count before grouping; grouping by word form may merge rows but must leave at least one.
    const int terms = table->model()->rowCount();
    group->setFocus();
    QTest::keyClick(group, Qt::Key_Space);
    ASSERT_TRUE(group->isChecked());
    // Once grouped, column 3 lists the forms found for each term.
    EXPECT_EQ(table->model()->headerData(3, Qt::Horizontal).toString(), "Formes trouvées");
    EXPECT_LE(table->model()->rowCount(), terms);
    EXPECT_GT(table->model()->rowCount(), 0);
}
