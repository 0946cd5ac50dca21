// Renders every screen of the program, offscreen and at its real size, into PNG files: the
// launcher while it checks and with an offer (minor and major), the input panel with the
// information view filled, the waiting panel, the detailed view after a run over two local
// pages (also with the pointer on a density bar and the help panel showing), the comparison
// view for each measure, the URL list window, the screen of frequent terms, the file dialog of
// the export, the history with the changes between two runs, the contact panel, each kind of message dialog,
// and the updater while it checks, while it downloads and with its proxy panel.

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>

#include "shell/Common.h"
#include "tests/support/guitesting.h"
#include "tests/support/mainwindowrig.h"
#include "tests/support/makerserverrig.h"
#include "tests/support/testserver.h"
#include "tests/support/ziptesting.h"
#include "text/windows1252.h"
#include "updater/Unit1.h"

namespace {

QDir folder;
// The pages the server sends after the first page was republished.
std::atomic<bool> republished{false};

void Save(QWidget* widget, const char* name) {
    const QString path = folder.filePath(QString::fromLatin1(name) + ".png");
    widget->grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Moves the pointer onto a point of a widget, coming from just outside it, as the window
// system would: through the widget's window, in its coordinates. (A move made by placing the
// cursor is lost on a scaled offscreen screen, which compares the cursor's device pixels with
// the windows' logical places.)
void MoveTo(QWidget* widget, QPoint at) {
    QWindow* window = widget->window()->windowHandle();
    if (window == nullptr) {
        std::fprintf(stderr, "the pointer cannot reach %s, whose window is not shown\n",
                     qPrintable(widget->objectName()));
        return;
    }
    const auto inWindow = [&](QPoint point) { return window->mapFromGlobal(widget->mapToGlobal(point)); };
    QTest::mouseMove(window, inWindow(QPoint(-2, -2)));
    QTest::mouseMove(window, inWindow(at));
    QApplication::processEvents();
}

void Click(QWidget* widget, QPoint at) {
    MoveTo(widget, at);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
}

// Clicks the entry at index (from 0) of the window's top or bottom bar, as drawn now; says so
// when the bar has no such entry or the pointer does not reach it.
void ClickEntry(TInterf& window, bool top, size_t index) {
    const TInterf::FrameStatus& status = window.Status();
    const std::vector<EntryRect>& rects = top ? status.TopEntryRects : status.BottomEntryRects;
    if (index >= rects.size()) {
        std::fprintf(stderr, "the %s bar has no entry %zu\n", top ? "top" : "bottom", index + 1);
        return;
    }
    auto* bar = Named<ImageView>(&window, top ? "MenuHaut" : "ImageBas");
    const QPoint at = rects[index].Rect.center();
    MoveTo(bar, at);
    if ((top ? status.HoveredTopEntry : status.HoveredBottomEntry) != rects[index].Entry)
        std::fprintf(stderr, "the pointer does not reach entry %zu of the %s bar\n", index + 1,
                     top ? "top" : "bottom");
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
}

// Shows a message (UTF-8 here) of a kind, saves the dialog and closes it.
void SaveDialog(TMessForm& form, const char* message, int kind, const char* name) {
    QTimer::singleShot(200, [&form, name] {
        QApplication::processEvents();
        Save(&form, name);
        form.done(1);
    });
    ShowMessageDialog(&form, Utf8ToWindows1252Lossy(message), kind);
}

// The demo data of the maker's server, offering 0.7 (major or not).
void DemoData(const fs::path& folder, bool major) {
    fs::copy(QUENBY_DEMO, folder, fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    std::string config = ReadBytes(folder / "server.json");
    for (const std::string_view version : {"\"version\": \"0.6\"", "\"package\": \"v0.6\""}) {
        const size_t at = config.find(version);
        if (at != std::string::npos) config[at + version.size() - 2] = '7';
    }
    if (major) config.replace(config.find("\"major\": false"), 14, "\"major\": true");
    Write(folder / "server.json", config);
}

// The launcher against a server: while its check waits, then with the offer.
void SaveLauncher(bool major, const char* checking, const char* offer) {
    TemporaryFolder data("quenby-screens");
    DemoData(data.path, major);
    RunningServer server(data.path);
    MainWindowRig rig;
    TFormLaucher& launcher = rig.program.FormLaucher;
    setenv("QUENBY_SITE_ROOT", server.Root().c_str(), 1);
    if (checking != nullptr) {
        server.delayMilliseconds = 600;
        QTimer::singleShot(800, [&] { Save(&launcher, checking); });
    }
    rig.program.Start();
    if (!QTest::qWaitFor([&] { return Named<Panel>(&launcher, "PanelUPDATE")->isVisible(); }, 10000))
        std::fprintf(stderr, "the launcher shows no offer\n");
    QTest::qWait(100);
    Save(&launcher, offer);
    unsetenv("QUENBY_SITE_ROOT");
}

// The updater against a server that answers slowly: while it checks, while it downloads, and
// with its proxy panel after a failure.
void SaveUpdater() {
    TemporaryFolder install("quenby-screens");
    const fs::path app = install.path / "Quenby Ardentis";
    Write(app / "Quenby_Ardentis", "");
    const fs::path package = install.path / "41.zip";
    std::string filler;
    for (int i = 0; i < 200000; ++i) filler += static_cast<char>(i * 37 % 251);
    MakeZip(package, {{"PROGRAM/Quenby_Ardentis", "#!/bin/sh\n", 0100755},
                      {"PROGRAM/data.bin", filler, 0100644, true}});
    const std::string bytes = ReadBytes(package);

    TestServer server;
    server.Http().Post("/Liaison/MajLogIcieL/updateINFO.php",
                       [](const httplib::Request& req, httplib::Response& res) {
                           std::this_thread::sleep_for(std::chrono::milliseconds(500));
                           const bool self = req.body.find("produit=101") != std::string::npos;
                           const int64_t number = self ? 101 : 41;
                           ReplyWriter writer(3, 5);
                           writer.WriteText(self ? "" : "0.7", number + 30);
                           writer.WriteText(self ? "u1.2" : "v0.7", number + 45);
                           res.set_content(writer.Bytes(), "application/octet-stream");
                       });
    server.Http().Get(
        "/Liaison/MajLogIcieL/v0.7/41.zip", [&bytes](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                bytes.size(), "application/zip", [&bytes](size_t offset, size_t, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    const size_t block = std::min<size_t>(16 * 1024, bytes.size() - offset);
                    return sink.write(bytes.data() + offset, block);
                });
        });
    server.Start();
    const QString previous = QDir::currentPath();
    setenv("QUENBY_SITE_ROOT", server.Address("/").c_str(), 1);
    {
        TForm1 form;
        form.ShowMessageBox = [](const std::string&) {};
        form.Session().StartProgram = [](const std::string&, const std::string&) { return true; };
        form.Session().PublicKey.clear();
        bool ended = false;
        form.OnTerminate = [&ended] { ended = true; };
        QTimer::singleShot(300, [&] { Save(&form, "19-mise-a-jour-verification"); });
        QTimer::singleShot(1800, [&] { Save(&form, "20-mise-a-jour-telechargement"); });
        if (form.FormCreate({(app / "Quenby_Ardentis").string(), "41"})) {
            QElapsedTimer waited;
            waited.start();
            while (!ended && !form.Session().CanRetry() && waited.elapsed() < 20000)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    {
        Write(app / "ProxyUPD.prm", ProxySettingsBytes({true, "relais.example", "3128", "", ""}));
        setenv("QUENBY_SITE_ROOT", "http://127.0.0.1:1/", 1);
        TForm1 form;
        form.ShowMessageBox = [](const std::string&) {};
        if (form.FormCreate({(app / "Quenby_Ardentis").string(), "41"})) {
            QElapsedTimer waited;
            waited.start();
            while (!form.Session().CanRetry() && waited.elapsed() < 20000)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        Save(&form, "21-mise-a-jour-proxy");
    }
    unsetenv("QUENBY_SITE_ROOT");
    QDir::setCurrent(previous);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application application(argc, argv);
    Application::SetName(QStringLiteral("Quenby Ardentis"));
    folder.setPath(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots"));
    QDir().mkpath(folder.path());

    TestServer server;
    for (const char* name : {"hotel-de-la-plage.html", "hotel-les-pins.html"}) {
        const std::string page = ReadFile(std::string(QUENBY_SAMPLES "/") + name);
        // The first page republished: a longer title, a paragraph more.
        std::string later = page;
        later.insert(later.find("</title>"), " - piscine chauff\xE9" "e");
        later.insert(later.find("</body>"), "<p>Piscine chauff\xE9" "e face \xE0 la plage, ouverte toute l'ann\xE9" "e.</p>");
        server.Http().Get(std::string("/") + name, [page, later](const httplib::Request&, httplib::Response& res) {
            res.set_content(republished ? later : page, "text/html");
        });
    }
    server.Stall("/lente.html");
    server.Start();

    SaveLauncher(false, "15-lanceur-verification", "16-lanceur-offre");
    SaveLauncher(true, nullptr, "17-lanceur-offre-majeure");
    SaveUpdater();

    TemporaryFolder demo("quenby-screens");
    DemoData(demo.path, false);
    RunningServer maker(demo.path);

    MainWindowRig rig(std::chrono::milliseconds(1500));
    rig.program.requests.SetRoots(maker.Root());
    TInterf& window = rig.Open();
    window.StartInformationView();
    if (!QTest::qWaitFor([&] { return !Named<HtmlView>(&window, "WebPUB")->toPlainText().isEmpty(); }, 5000))
        std::fprintf(stderr, "the information view stays empty\n");
    Named<QLineEdit>(&window, "PAGE")
        ->setText(QString::fromStdString(server.Address("/hotel-de-la-plage.html")));
    Named<QLineEdit>(&window, "PAGE2")
        ->setText(QString::fromStdString(server.Address("/hotel-les-pins.html")));
    Named<QLineEdit>(&window, "MC")->setText(QStringLiteral("hôtel"));
    Save(&window, "01-saisie");
    Named<QCheckBox>(&window, "CheckContenu")->setChecked(true);
    Save(&window, "01b-saisie-contenu-principal");
    Named<QCheckBox>(&window, "CheckContenu")->setChecked(false);

    // The waiting panel, during a run whose first page never answers.
    const QString second = Named<QLineEdit>(&window, "PAGE2")->text();
    Named<QLineEdit>(&window, "PAGE2")->setText(QString::fromStdString(server.Address("/lente.html")));
    QTimer::singleShot(500, [&] { Save(&window, "02-attente"); });
    QTest::mouseClick(Named<ShapedButton>(&window, "ButtonLancer"), Qt::LeftButton);
    AwaitRun(&window);
    ClickEntry(window, false, 0);  // "Nouvelle analyse"
    Named<QLineEdit>(&window, "PAGE2")->setText(second);
    Named<QLineEdit>(&window, "MC")->setText(QStringLiteral("hôtel"));

    QTest::mouseClick(Named<ShapedButton>(&window, "ButtonLancer"), Qt::LeftButton);
    AwaitRun(&window);
    QApplication::processEvents();
    Save(&window, "03-tableau-detaille");

    auto* density = Named<ChartWidget>(&window, "Chartsimpledensite");
    const QRectF bar = density->BarRect(0, 0);
    MoveTo(density, QPoint(static_cast<int>(bar.center().x()), static_cast<int>(bar.bottom()) - 2));
    Save(&window, "04-tableau-detaille-densite-aide");
    MoveTo(Named<Label>(&window, "LabelCodeRetour"), QPoint(2, 2));
    Save(&window, "05-tableau-detaille-code-retour");
    auto* grid = Named<GridWidget>(&window, "AdvResult");
    MoveTo(grid, grid->CellRect(0, 8).center());  // row "A": the longest help
    Save(&window, "05b-tableau-detaille-aide-longue");

    ClickEntry(window, true, 1);  // "Tableau comparatif"
    const char* measures[] = {"06-comparatif-blocs",   "07-comparatif-mots",       "08-comparatif-occurences",
                              "09-comparatif-densite", "09b-comparatif-lisibilite", "09c-comparatif-mots-page"};
    QListWidget* list = Named<QListWidget>(&window, "Listcomparatif");
    // The measures of the whole page first, so that the density stays chosen for what follows.
    for (const int k : {4, 5, 0, 1, 2, 3}) {
        Click(list->viewport(), list->visualItemRect(list->item(k)).center());
        if (k == 1) {
            const QRectF share = Named<ChartWidget>(&window, "ChartAdvcomparatif")->BarRect(1, 4);
            MoveTo(Named<ChartWidget>(&window, "ChartAdvcomparatif"), share.center().toPoint());
        }
        Save(&window, measures[k]);
    }
    MoveTo(Named<GridWidget>(&window, "AdvComparatif"),
           Named<GridWidget>(&window, "AdvComparatif")->CellRect(2, 3).center());
    Save(&rig.formURL, "10-liste-des-urls");

    ClickEntry(window, true, 2);  // "Mots fréquents"
    Save(&window, "22-mots-frequents");
    ClickEntry(window, true, 3);  // "Page"
    Save(&window, "22b-page");
    ClickEntry(window, true, 2);  // "Mots fréquents"
    // "Exporter": its file dialog, closed once saved.
    QTimer::singleShot(500, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            if (auto* name = dialog->findChild<QLineEdit*>())
                name->setText(QStringLiteral("analyse-hotel.csv"));
            QApplication::processEvents();
            Save(dialog, "23-exporter");
            dialog->reject();
        }
    });
    ClickEntry(window, false, 1);  // "Exporter"

    // The page republished and analysed again; the history lists both runs and what changed.
    republished = true;
    ClickEntry(window, false, 0);  // "Nouvelle analyse"
    QTest::mouseClick(Named<ShapedButton>(&window, "ButtonLancer"), Qt::LeftButton);
    AwaitRun(&window);
    QApplication::processEvents();
    ClickEntry(window, true, window.Status().TopEntryRects.size() - 1);  // "Historique"
    auto* runs = Named<QTableView>(&window, "ListeHistorique");
    Click(runs->viewport(), runs->visualRect(runs->model()->index(0, 1)).center());
    Save(&window, "24-historique");
    const QPoint older = runs->visualRect(runs->model()->index(1, 1)).center();
    QTest::mouseClick(runs->viewport(), Qt::LeftButton, Qt::ControlModifier, older);
    QApplication::processEvents();
    Save(&window, "25-historique-changements");

    // An article among its menu and footer, measured on its main content: "Texte analysé".
    {
        TemporaryFolder pages("quenby-screens");
        Write(pages.path / "article.html",
              "<html><head><meta charset=\"utf-8\"><title>Hôtel de la Plage à Biarritz</title></head><body>\n"
              "<nav><a href=/>Accueil</a> <a href=/chambres>Nos chambres</a> <a href=/tarifs>Tarifs</a> "
              "<a href=/contact>Contact</a></nav>\n<div class=\"cookie-banner\">Ce site utilise des cookies. "
              "<a href=/ok>Accepter</a></div>\n<article><h1>Une semaine à l'hôtel de la Plage</h1>\n"
              "<p>Nous avons passé une semaine merveilleuse dans cet hôtel familial, face à la plage, avec une "
              "chambre lumineuse, un petit déjeuner copieux et un accueil chaleureux de toute l'équipe.</p>\n"
              "<p>Le village, à deux pas, compte des boulangeries, un marché le jeudi et plusieurs restaurants "
              "de poissons, où les prix restent raisonnables, même au mois d'août.</p>\n"
              "<p>La piscine chauffée de l'hôtel, ouverte de mai à septembre, plaît aux enfants, tandis que les "
              "parents profitent du jardin, des transats et de la vue sur la baie.</p>\n</article>\n"
              "<footer><p>Hôtel de la Plage, 12 avenue de la Mer, Biarritz. Mentions légales.</p>"
              "<a href=/plan>Plan du site</a> <a href=/presse>Presse</a></footer></body></html>\n");
        ClickEntry(window, false, 0);  // "Nouvelle analyse"
        Named<QLineEdit>(&window, "PAGE")->setText(QString::fromStdString((pages.path / "article.html").string()));
        Named<QCheckBox>(&window, "CheckContenu")->setChecked(true);
        QTest::mouseClick(Named<ShapedButton>(&window, "ButtonLancer"), Qt::LeftButton);
        AwaitRun(&window);
        QApplication::processEvents();
        const auto& top = EntriesOf(WindowState::Finished).top;
        for (size_t i = 0; i < top.size(); ++i) {
            if (top[i].caption == QStringLiteral("Texte analysé")) ClickEntry(window, true, i);
        }
        Save(&window, "26-texte-analyse");
        Named<QCheckBox>(&window, "CheckContenu")->setChecked(false);
    }

    ClickEntry(window, false, 0);  // "Nouvelle analyse"
    ClickEntry(window, true, 1);   // "Nous contacter"
    Named<QPlainTextEdit>(&window, "Memomsg")
        ->setPlainText(
            QStringLiteral("Bonjour,\n\nPourriez-vous ajouter l'analyse des balises H6 ?\n\nMerci, Marie"));
    Save(&window, "18-contact");

    SaveDialog(rig.messForm, "Le fichier \"maj.htm\" ne peut pas être écrit.", mkMessage, "11-message");
    SaveDialog(rig.messForm, "Voulez-vous vraiment quitter Quenby Ardentis ?", mkConfirm, "12-confirmation");
    SaveDialog(rig.messForm, "Votre adresse électronique :", mkInput, "13-saisie");
    SaveDialog(
        rig.messForm,
        "Une ligne assez longue pour que la zone de texte la coupe en deux morceaux, afin de voir la hauteur "
        "suivre.\r\nEt une deuxième ligne.",
        mkConfirmAlt, "14-confirmation-longue");
    return 0;
}
