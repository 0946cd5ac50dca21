/*
 * Builds and drives the analysis area of the main window: an input panel for two addresses, a
 * keyword and options, a waiting panel, and result panels whose drawing is handed to view objects
 * that share one AnalysisState. Launching copies the fields and options into state_.Store, saves
 * the inputs through parts_.storeInput and starts the AnalysisRun. The run's progress updates the
 * waiting line's accessible description, and its end re-emits runFinished and then saves the run
 * to history. Views that choose a page route the choice to the detailed view, and PlaceUrlList
 * either floats the URL window beside the main window or docks its list in the comparison. Export
 * writes either a picture of the visible result panel or a document built from the stored results,
 * and remembers the folder for the next save dialog.
 */
#include "workspace/UinterfAnalysis.h"

#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFont>
#include <QFileInfo>
#include <QMimeData>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <cmath>

#include "engine/procedureanalyse.h"
#include "platform/application.h"
#include "platform/qtextconvert.h"
#include "platform/systemshell.h"
#include "workspace/UlisteURL.h"
#include "workspace/exportfile.h"
#include "workspace/resultformat.h"

namespace {

// URL 2 starts as another site's home page.
constexpr const char* kOtherSite = "http://www.example.org/";

// The local file a drag brings, as the address field shows it: its path, or its file:// address
// (its characters encoded) when the path has characters that the program's text cannot hold.
// Nothing when the drag brings no local file.
QString DroppedFile(const QMimeData* data) {
    // Null mime data gives no file, so the filter leaves the drag to the field.
    if (data == nullptr) return {};
    // Remote URLs are skipped; only the first local file among the drag's URLs is used.
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        // Round trip through the program's own text: if the path comes back unchanged it is shown
        // as is, otherwise characters would be lost and the encoded address is used instead.
        if (ToQString(FromQString(path)) == path) return path;
        return QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded));
    }
    return {};
}

// A file dropped on an address field fills it with the file's path.
class FileDrops : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true consumes the event, so the field's own drop handling does not also run; false
    // leaves the event to the field. Watched objects that are not line edits are ignored.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* field = qobject_cast<QLineEdit*>(watched);
        if (field == nullptr) return false;
        // Accepting both enter and move keeps the drop cursor while the pointer moves over the
        // field; a drag without a local file is left to the field's normal handling.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (DroppedFile(drag->mimeData()).isEmpty()) return false;
            drag->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString file = DroppedFile(drop->mimeData());
            if (file.isEmpty()) return false;
            // Replaces the field's whole text rather than inserting at the cursor; focus moves
            // there so Enter can start the run at once.
            field->setText(file);
            field->setFocus();
            drop->acceptProposedAction();
            return true;
        }
        return false;
    }
};

// The name under which the "Contenu principal seulement" box is kept ("1" checked, "0" not).
constexpr const char* kMainContentSetting = "ContenuPrincipal";

// The name under which the folder of the last export is kept.
constexpr const char* kExportFolderSetting = "DossierExport";

// The save dialog of the export, in French where it is Qt's own, opening in the folder given.
QString SaveFileDialog(QWidget* parent, const QString& title, const QString& filters, QString* chosenFilter,
                       const QString& folder) {
    // The dialog opens in folder; filters is one string of name filters separated by ";;".
    QFileDialog dialog(parent, title, folder, filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Dossier :"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Nom du fichier :"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Type :"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Enregistrer"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Annuler"));
    // Preselects the caller's filter so the type shown matches the one the caller expects.
    if (chosenFilter != nullptr && !chosenFilter->isEmpty()) dialog.selectNameFilter(*chosenFilter);
    // Cancel or no selection returns an empty string, which Export treats as nothing to do;
    // chosenFilter then keeps its earlier value.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // Reported back so the caller can pick the format even when the typed name has no extension.
    if (chosenFilter != nullptr) *chosenFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().front();
}

}  // namespace

// Creates every panel as a child of window, wires the run's signals and the views' page choices,
// and ends with everything hidden; callers then show one panel through the Show methods.
AnalysisWorkspace::AnalysisWorkspace(QWidget* window, const AnalysisParts& parts)
    : window_(window),
      fileDrops_(new FileDrops(window)),
      parts_(parts),
      run_(std::make_unique<AnalysisRun>(parts.engine, parts.pages)) {
    // Both connections use window as context, so they stop when the window is destroyed; the
    // lambdas capture this.
    QObject::connect(run_.get(), &AnalysisRun::progressed, window,
                     [this](size_t done, size_t count) { ShowProgress(done, count); });
    QObject::connect(run_.get(), &AnalysisRun::runFinished, window, [this] { RunFinished(); });
    // Export asks for a file only through this function; by default it opens the French save
    // dialog in ExportFolder, so each export starts in the folder of the last one.
    AskExportFile = [this](QWidget* parent, const QString& title, const QString& filters, QString* chosen) {
        return SaveFileDialog(parent, title, filters, chosen, ExportFolder());
    };
    Panelanalyse1 = new TransparentPanel(window);
    Panelanalyse1->setObjectName(QStringLiteral("Panelanalyse1"));
    PanelTitle(Panelanalyse1, QStringLiteral("Lancer une analyse"));
    ImageFD2 = new ImageView(Panelanalyse1);
    ImageFD2->setObjectName(QStringLiteral("ImageFD2"));
    ImageFD2->SetPicture(QImage(QStringLiteral(":/pictures/decoration-analyse.png")));
    // Sized to the picture so that Layout can use its width to pin it to the right edge.
    ImageFD2->resize(ImageFD2->Picture().size());
    Label* url1Caption = CaptionAt(Panelanalyse1, QStringLiteral("URL 1:"), 40, 70, true);
    PAGE = new QLineEdit(ToQString(parts.homePage), Panelanalyse1);
    PAGE->setObjectName(QStringLiteral("PAGE"));
    PAGE->setGeometry(170, 66, 440, 22);
    Label* url2Caption = CaptionAt(Panelanalyse1, QStringLiteral("URL 2:"), 40, 110, true);
    PAGE2 = new QLineEdit(QString::fromLatin1(kOtherSite), Panelanalyse1);
    PAGE2->setObjectName(QStringLiteral("PAGE2"));
    PAGE2->setGeometry(170, 106, 440, 22);
    Label* keywordCaption = CaptionAt(Panelanalyse1, QStringLiteral("Mot(s) clé(s) :"), 40, 150, true);
    MC = new QLineEdit(QStringLiteral("quenby"), Panelanalyse1);
    MC->setObjectName(QStringLiteral("MC"));
    MC->setGeometry(170, 146, 260, 22);
    CheckAccent = new QCheckBox(QStringLiteral("Supprimer accent"), Panelanalyse1);
    CheckAccent->setObjectName(QStringLiteral("CheckAccent"));
    CheckAccent->setFont(ArialPixels(12));
    CheckAccent->setChecked(true);
    CheckAccent->move(450, 148);
    CheckAccent->adjustSize();
    CheckTypo = new QCheckBox(Utf8(SplitOptionCaption),
                              Panelanalyse1);
    CheckTypo->setObjectName(QStringLiteral("CheckTypo"));
    CheckTypo->setAccessibleName(CheckTypo->text());
    CheckTypo->setToolTip(QStringLiteral("Compter l’hôtel, «hôtel» et hôtel… comme le mot hôtel"));
    CheckTypo->setFont(ArialPixels(12));
    CheckTypo->setChecked(false);
    CheckTypo->move(170, 174);
    CheckTypo->adjustSize();
    // Rendering by the browser, chosen per address, beside its field.
    const std::string missing = parts.rendering ? parts.rendering->Missing() : std::string("");
    const auto renderBox = [&](const QString& name, const QString& url, int y) {
        auto* box = new QCheckBox(QStringLiteral("Rendu JavaScript"), Panelanalyse1);
        box->setObjectName(name);
        box->setAccessibleName(QStringLiteral("Rendu JavaScript de l'") + url);
        box->setFont(ArialPixels(12));
        box->setChecked(false);
        box->move(620, y);
        box->adjustSize();
        // Three cases: no renderer hides the box, a renderer missing something disables it with
        // the reason as tooltip and description, and a working renderer leaves it enabled with an
        // explanation.
        if (!parts.rendering) {
            box->hide();
        } else if (!missing.empty()) {
            box->setEnabled(false);
            box->setToolTip(ToQString(missing));
            box->setAccessibleDescription(ToQString(missing));
        } else {
            box->setToolTip(QStringLiteral("Analyser la page telle que le navigateur l'affiche une fois ses scripts "
                                           "exécutés (quelques secondes de plus par page)"));
        }
        return box;
    };
    // The y values 68 and 108 sit each box level with its address field, at 66 and 106.
    CheckRendu1 = renderBox(QStringLiteral("CheckRendu1"), QStringLiteral("URL 1"), 68);
    CheckRendu2 = renderBox(QStringLiteral("CheckRendu2"), QStringLiteral("URL 2"), 108);
    CheckSansBac = new QCheckBox(QStringLiteral("Autoriser le rendu sans bac à sable (risqué)"), Panelanalyse1);
    CheckSansBac->setObjectName(QStringLiteral("CheckSansBac"));
    CheckSansBac->setAccessibleName(CheckSansBac->text());
    CheckSansBac->setFont(ArialPixels(12));
    CheckSansBac->setChecked(false);
    // Under the other options, clear of the picture at the right.
    CheckSansBac->move(170, 246);
    CheckSansBac->adjustSize();
    CheckSansBac->setToolTip(QStringLiteral(
        "Quand le bac à sable du navigateur ne peut pas démarrer (compte root, système sans espaces de noms), "
        "rendre quand même les pages. Risqué : les scripts des pages s'exécutent alors sans protection, et une "
        "faille du navigateur exploitée par une page atteindrait votre compte et vos fichiers."));
    CheckSansBac->setAccessibleDescription(CheckSansBac->toolTip());
    // The sandbox option follows the same rules as the render boxes, but without a tooltip for the
    // missing part.
    if (!parts.rendering) CheckSansBac->hide();
    else if (!missing.empty()) CheckSansBac->setEnabled(false);
    if (parts.readInput) {
        // A saved "1" only checks an enabled box, so a kept choice is dropped when rendering
        // cannot run; the sandbox option is restored whatever its enabled state.
        CheckRendu1->setChecked(parts.readInput("RenduJS1") == "1" && CheckRendu1->isEnabled());
        CheckRendu2->setChecked(parts.readInput("RenduJS2") == "1" && CheckRendu2->isEnabled());
        CheckSansBac->setChecked(parts.readInput("RenduSansBac") == "1");
    }
    // This option is saved as soon as it is toggled, while the other options are saved only when a
    // run is launched.
    QObject::connect(CheckSansBac, &QCheckBox::toggled, CheckSansBac, [this](bool allowed) {
        if (parts_.storeInput) parts_.storeInput("RenduSansBac", allowed ? "1" : "0");
    });
    CheckContenu = new QCheckBox(Utf8(MainContentOptionCaption), Panelanalyse1);
    CheckContenu->setObjectName(QStringLiteral("CheckContenu"));
    CheckContenu->setAccessibleName(CheckContenu->text());
    CheckContenu->setToolTip(QStringLiteral("Compter seulement le texte propre de la page, sans menus, pieds de page, "
                                            "bandeaux ni listes de liens (le titre reste celui de la page)"));
    CheckContenu->setFont(ArialPixels(12));
    CheckContenu->setChecked(false);
    CheckContenu->move(170, 198);
    CheckContenu->adjustSize();
    CheckForms = new QCheckBox(QStringLiteral("Formes du mot"), Panelanalyse1);
    CheckForms->setObjectName(QStringLiteral("CheckForms"));
    CheckForms->setAccessibleName(CheckForms->text());
    CheckForms->setToolTip(QStringLiteral("Compter aussi hôtels pour hôtel, grande pour grand, analysé pour analyser"));
    CheckForms->setFont(ArialPixels(12));
    CheckForms->setChecked(false);
    CheckForms->move(170, 222);
    CheckForms->adjustSize();
    // Tab reaches the options in the order they stand.
    QWidget::setTabOrder(CheckForms, CheckSansBac);
    ButtonLancer = new ShapedButton(Panelanalyse1);
    ButtonLancer->setObjectName(QStringLiteral("ButtonLancer"));
    ButtonLancer->SetPicture(QImage(QStringLiteral(":/pictures/lancer.png")));
    ButtonLancer->SetCaption(QStringLiteral("Lancer l'analyse"));
    ButtonLancer->SetCaptionColour(Qt::white);
    ButtonLancer->SetCornerRadius(12);
    ButtonLancer->setFont(ArialPixels(14, true));
    // Placed at x 0 for now; Layout centres it horizontally.
    ButtonLancer->setGeometry(0, 274, 180, 38);
    QObject::connect(ButtonLancer, &ShapedButton::clicked, ButtonLancer, [this] { ButtonLancerClick(); });
    // A page file dropped on an address field fills it.
    for (QLineEdit* field : {PAGE, PAGE2}) {
        field->setAcceptDrops(true);
        // One shared filter object serves both address fields.
        field->installEventFilter(fileDrops_);
    }
    // Each field is named by its caption, without the colon.
    url1Caption->setBuddy(PAGE);
    url2Caption->setBuddy(PAGE2);
    keywordCaption->setBuddy(MC);
    PAGE->setAccessibleName(QStringLiteral("URL 1"));
    PAGE2->setAccessibleName(QStringLiteral("URL 2"));
    MC->setAccessibleName(QStringLiteral("Mot(s) clé(s)"));
    // Enter in any field starts the analysis, as the button does.
    for (QLineEdit* field : {PAGE, PAGE2, MC}) {
        QObject::connect(field, &QLineEdit::returnPressed, field, [this] {
            // Enter does nothing while the input panel is hidden, so a focused field on a hidden
            // panel cannot launch a run.
            if (Panelanalyse1->isVisible()) RunGuarded([this] { ButtonLancerClick(); });
        });
    }

    PanelAttente = new TransparentPanel(window);
    PanelAttente->setObjectName(QStringLiteral("PanelAttente"));
    PanelTitle(PanelAttente, QStringLiteral("Analyse En cours"));
    Patience =
        CaptionAt(PanelAttente, QStringLiteral("Merci de patienter durant l'analyse..."), 16, 40, true);
    Patience->setObjectName(QStringLiteral("LabelPatience"));
    // Only the text colour is changed, to red, on a copy of the label's own palette.
    QPalette red = Patience->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Patience->setPalette(red);

    PanelTableauSimple = new TransparentPanel(window);
    PanelTableauSimple->setObjectName(QStringLiteral("PanelTableauSimple"));
    PanelTitle(PanelTableauSimple, QStringLiteral("Tableau detaillé"));
    detailLeft_ = new TransparentPanel(PanelTableauSimple);
    detailLeft_->setObjectName(QStringLiteral("TPDTG"));
    detailRight_ = new TransparentPanel(PanelTableauSimple);
    detailRight_->setObjectName(QStringLiteral("TPDTD"));
    // The detailed view is given both halves of its panel and the shared state; the halves get
    // their size in Layout.
    Detail =
        std::make_unique<DetailedView>(PanelTableauSimple, detailLeft_, detailRight_, state_, parts.texts);

    panelcomparatif = new TransparentPanel(window);
    panelcomparatif->setObjectName(QStringLiteral("panelcomparatif"));
    PanelTitle(panelcomparatif, QStringLiteral("Tableau Comparatif"));
    comparisonLeft_ = new TransparentPanel(panelcomparatif);
    comparisonLeft_->setObjectName(QStringLiteral("TPCTG"));
    comparisonRight_ = new TransparentPanel(panelcomparatif);
    comparisonRight_->setObjectName(QStringLiteral("TPCTD"));
    // The comparison receives the detailed view's URL list and the separate URL window, between
    // which PlaceUrlList later docks and undocks that list.
    Comparison = std::make_unique<ComparisonView>(panelcomparatif, comparisonLeft_, comparisonRight_, state_,
                                                  Detail->UrlList(), parts.formURL);

    PanelMotsFrequents = new TransparentPanel(window);
    PanelMotsFrequents->setObjectName(QStringLiteral("PanelMotsFrequents"));
    PanelTitle(PanelMotsFrequents, QStringLiteral("Mots fréquents"));
    Terms = std::make_unique<TermsView>(PanelMotsFrequents, state_);
    // One page chosen for the detailed view and this one.
    Terms->WhenPageChosen([this](int index) { Detail->SelectUrl(index); });

    PanelPage = new TransparentPanel(window);
    PanelPage->setObjectName(QStringLiteral("PanelPage"));
    PanelTitle(PanelPage, QStringLiteral("Page"));
    PageScreen = std::make_unique<PageView>(PanelPage, state_);
    // The page, terms and text views all send their page choice to the detailed view, so one
    // selection drives every screen.
    PageScreen->WhenPageChosen([this](int index) { Detail->SelectUrl(index); });

    PanelHistorique = new TransparentPanel(window);
    PanelHistorique->setObjectName(QStringLiteral("PanelHistorique"));
    PanelTitle(PanelHistorique, QStringLiteral("Historique"));
    PanelTexte = new TransparentPanel(window);
    PanelTexte->setObjectName(QStringLiteral("PanelTexte"));
    PanelTitle(PanelTexte, QStringLiteral("Texte analysé"));
    TextScreen = std::make_unique<AnalysedTextView>(PanelTexte, state_);
    TextScreen->WhenPageChosen([this](int index) { Detail->SelectUrl(index); });

    HistoryScreen = std::make_unique<HistoryView>(PanelHistorique, parts.history);
    HistoryScreen->WhenRunOpened([this](const HistoryRun& run) { OpenPastRun(run); });

    // A change of highlighted URL in state_ repaints the URL window, which reads the current value
    // through the getter set on the next line.
    QObject::connect(&state_, &AnalysisState::HighlightedUrlChanged, &parts.formURL,
                     [&formURL = parts.formURL] { formURL.RepaintHighlight(); });
    parts.formURL.SetHighlightedUrl([this] { return state_.HighlightedUrl; });

    // The workspace starts with no panel and no URL window shown.
    HidePanels();
}

AnalysisWorkspace::~AnalysisWorkspace() {
    // The URL list window belongs to the program: it leaves the comparison it was docked in.
    Comparison->UndockUrlList();
}

// w is the available width and webWidth the width taken by the web area; the second size is not
// used. Example: w 1000, webWidth 300 and a 180 wide button give (1000 - 310 - 180) / 2 = 255 as
// the button's x. The picture is placed so that its right edge stands 5 pixels short of w, after
// subtracting the input panel's own x.
void AnalysisWorkspace::Layout(int w, int, int webWidth) {
    ImageFD2->move(w - 5 - ImageFD2->width() - Panelanalyse1->x(), 40);
    const int left = static_cast<int>(std::nearbyint((w - (webWidth + 10) - ButtonLancer->width()) / 2.0));
    ButtonLancer->move(left, ButtonLancer->y());
    // The upper half of a result view, cut into its left and right panels.
    const auto halves = [](const QWidget* view, QWidget* left, QWidget* right) {
        // nearbyint rounds to nearest under the default mode, halves to even: a height of 401
        // gives 200.5, so a half of 200.
        const int half = static_cast<int>(std::nearbyint(view->height() / 2.0));
        left->setGeometry(0, 0, view->width() / 2, half);
        // The right panel takes what the integer half leaves: a width of 801 gives 400 on the left
        // and 401 on the right.
        right->setGeometry(view->width() / 2, 0, view->width() - view->width() / 2, half);
    };
    halves(PanelTableauSimple, detailLeft_, detailRight_);
    halves(panelcomparatif, comparisonLeft_, comparisonRight_);
    // The views lay out only after the halves are sized, since they draw inside them.
    Detail->Layout();
    Comparison->Layout();
    Terms->Layout();
    TextScreen->Layout();
    PageScreen->Layout();
    HistoryScreen->Layout();
}

// Every panel the workspace switches between; the URL window is not among them and is handled
// separately.
std::vector<QWidget*> AnalysisWorkspace::ContentPanels() const {
    return {Panelanalyse1,      PanelAttente, PanelTableauSimple, panelcomparatif, PanelMotsFrequents,
            PanelPage,          PanelHistorique, PanelTexte};
}

void AnalysisWorkspace::HidePanels() {
    for (QWidget* panel : ContentPanels()) panel->hide();
    parts_.formURL.hide();
}

void AnalysisWorkspace::ShowInputPanel() {
    Panelanalyse1->show();
}

void AnalysisWorkspace::FocusInput() {
    // isHidden checks only the panel's own flag, so focus is set even before the main window
    // itself is shown.
    if (!Panelanalyse1->isHidden()) PAGE->setFocus();
}

void AnalysisWorkspace::ShowWaitingPanel() {
    PanelAttente->show();
}

void AnalysisWorkspace::ShowDetailedView() {
    PanelTableauSimple->show();
    // Each result view is refreshed when its panel is shown, not when the run ends.
    Detail->ShowSelectedPage();
}

void AnalysisWorkspace::ShowComparison() {
    panelcomparatif->show();
    Comparison->BuildComparison();
    PlaceUrlList();
}

// If UrlListBeside finds room on the window's screen beside its frame for the URL window's frame
// size, the list is undocked and the window shown there; with no room, or no screen, the list is
// docked in the comparison instead.
void AnalysisWorkspace::PlaceUrlList() {
    TFormURL& form = parts_.formURL;
    const QScreen* screen = window_->screen();
    const std::optional<QPoint> beside =
        screen != nullptr ? UrlListBeside(screen->availableGeometry(), window_->frameGeometry(),
                                          Comparison->UrlListFrameSize())
                          : std::nullopt;
    if (beside) {
        Comparison->UndockUrlList();
        form.ShowAt(*beside);
    } else {
        Comparison->DockUrlList();
        form.show();
    }
}

void AnalysisWorkspace::ShowHistory() {
    PanelHistorique->show();
    HistoryScreen->Refresh();
}

// Loads a saved run in place of the current results: the store, the URL list, the keyword and the
// context all come from it, so later exports describe that run.
void AnalysisWorkspace::OpenPastRun(const HistoryRun& run) {
    state_.Store = run.Store;
    QStringList urls;
    for (const std::string& url : run.Store.RunUrls) urls << ToQString(url);
    Detail->SetUrls(urls);
    runKeyword_ = run.Keyword;
    runContext_ = {run.Keyword, run.RemoveAccents, run.SplitTypographic, run.Time};
    Detail->ShowKeyword(ToQString(run.Keyword));
    Comparison->ShowKeyword(ToQString(run.Keyword));
    // Emitted as for a finished run, but KeepRun is not called, so opening a run does not save it
    // again.
    emit runFinished();
    emit noticed(QStringLiteral("Analyse %1 du %2 ouverte depuis l'historique")
                          .arg(run.Number)
                          .arg(QString::fromStdString(FrenchDateText(run.Time))));
}

void AnalysisWorkspace::KeepRun() {
    // Nothing is saved without a history store or after a stopped run; a save failure becomes a
    // notice instead of leaving the method.
    if (parts_.history == nullptr || run_->WasStopped()) return;
    try {
        parts_.history->Save(HistoryRunOf(state_.Store, runContext_.Keyword, runContext_.RemoveAccents,
                                          runContext_.SplitTypographic, runContext_.Time));
    } catch (const HistoryError& failure) {
        emit noticed(QString::fromStdString(failure.what()));
    }
}

// Tries the kept folder if it still exists, then the Documents folder if it exists, and falls back
// to the home folder; a kept folder deleted since the last export thus gives Documents.
QString AnalysisWorkspace::ExportFolder() const {
    const QString kept = parts_.readInput ? QString::fromStdString(parts_.readInput(kExportFolderSetting)) : QString();
    if (!kept.isEmpty() && QFileInfo(kept).isDir()) return kept;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void AnalysisWorkspace::ShowTermsView() {
    // The terms, page and text views all open on the page currently selected in the detailed
    // view's URL list.
    Terms->ShowPages(Detail->Urls(), Detail->UrlList().currentIndex());
}

void AnalysisWorkspace::ShowPageView() {
    PageScreen->ShowPages(Detail->Urls(), Detail->UrlList().currentIndex());
}

void AnalysisWorkspace::ShowTextView() {
    TextScreen->ShowPages(Detail->Urls(), Detail->UrlList().currentIndex());
}

// Returns the first visible result panel in this order; the input, waiting and history panels
// never count, so a picture export from them finds no view.
QWidget* AnalysisWorkspace::CurrentView() const {
    for (QWidget* panel : {PanelTableauSimple, panelcomparatif, PanelMotsFrequents, PanelPage, PanelTexte}) {
        if (panel->isVisible()) return panel;
    }
    return nullptr;
}

void AnalysisWorkspace::Export() {
    if (!AskExportFile) return;
    QStringList filters;
    for (const int index : ExportFilterOrder) filters << QString::fromUtf8(ExportFilters[index]);
    // The first filter in ExportFilterOrder is preselected in the dialog.
    QString filter = filters.front();
    const QString chosen =
        AskExportFile(window_, QStringLiteral("Exporter"), filters.join(QStringLiteral(";;")), &filter);
    if (chosen.isEmpty()) return;
    // The format comes from both the chosen name and the filter picked; the path returned by
    // ExportPath is the one written and reported.
    const ExportFormat format = ExportFormatOf(chosen.toStdString(), filter.toStdString());
    const QString path = QString::fromStdString(ExportPath(chosen.toStdString(), format));
    std::string error;
    bool saved = false;
    if (format == ExportFormat::Png) {
        QWidget* view = CurrentView();
        // grab renders the panel to a picture; a missing view or a failed write both give the
        // error text.
        saved = view != nullptr && view->grab().save(path, "PNG");
        if (!saved) error = "image impossible à écrire";
    } else {
        saved = WriteExportFile(path.toStdString(), ExportDocument(state_.Store, runContext_, format), error);
    }
    if (saved) {
        // The folder is kept only after a successful save, so a failed export does not change
        // where the next dialog opens.
        if (parts_.storeInput) parts_.storeInput(kExportFolderSetting, QFileInfo(path).absolutePath().toStdString());
        emit noticed(QStringLiteral("Fichier enregistré : %1").arg(QFileInfo(path).fileName()));
    } else {
        // Failure is shown in a message box with the path and the reason; success only emits a
        // notice with the file name.
        PlainMessageBox("Quenby Ardentis",
                        FromQString(QStringLiteral("Le fichier %1 n'a pas pu être enregistré (%2).")
                                        .arg(path, QString::fromStdString(error))),
                        window_);
    }
}

void AnalysisWorkspace::StopRun() {
    run_->Stop();
}

void AnalysisWorkspace::ButtonLancerClick() {
    // Without a keyword there is nothing to measure: the run does not start.
    if (MC->text().trimmed().isEmpty()) {
        PlainMessageBox("Quenby Ardentis",
                        FromQString(QStringLiteral("Indiquez le mot clé à analyser : le champ « Mot(s) clé(s) » est "
                                                   "vide.")),
                        window_);
        MC->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The keyword check comes first, so an empty keyword is reported even during a run; a launch
    // while a run is going is ignored.
    if (run_->Running()) return;
    // Always exactly two addresses, even when a field is empty.
    state_.Store.RunUrls = {FromQString(PAGE->text()), FromQString(PAGE2->text())};
    const bool rendering = parts_.rendering != nullptr;
    // One render flag per address, in the same order as RunUrls, and both false when there is no
    // renderer.
    state_.Store.RenderUrls = {rendering && CheckRendu1->isChecked(), rendering && CheckRendu2->isChecked()};
    // Written into the renderer's settings for this run; saving this choice is left to the toggle
    // handler.
    if (rendering) parts_.rendering->Settings().AllowWithoutSandbox = CheckSansBac->isChecked();
    Detail->SetUrls({PAGE->text(), PAGE2->text()});
    state_.Store.TermLimit = WindowTermLimit;
    state_.Store.WithChecks = true;
    state_.Store.WithText = true;

    // runStarted is emitted before the inputs are saved and the run starts.
    emit runStarted();
    if (parts_.storeInput) {
        parts_.storeInput("U1", PAGE->text().toStdString());
        parts_.storeInput("U2", PAGE2->text().toStdString());
        // The keyword is saved as typed, before StartRun may rewrite it without accents.
        parts_.storeInput("MC", MC->text().toStdString());
        // Render choices are saved only while the boxes are enabled, so a disabled state never
        // overwrites earlier choices.
        if (parts_.rendering && CheckRendu1->isEnabled()) {
            parts_.storeInput("RenduJS1", CheckRendu1->isChecked() ? "1" : "0");
            parts_.storeInput("RenduJS2", CheckRendu2->isChecked() ? "1" : "0");
        }
        parts_.storeInput(kMainContentSetting, CheckContenu->isChecked() ? "1" : "0");
        parts_.storeInput(kWordFormsSetting, CheckForms->isChecked() ? "1" : "0");
    }

    StartRun();
}

void AnalysisWorkspace::StartRun() {
    AnalysisSettings settings;
    settings.RemoveAccents = CheckAccent->isChecked();
    settings.SplitTypographic = CheckTypo->isChecked();
    settings.MainContentOnly = CheckContenu->isChecked();
    settings.WordForms = CheckForms->isChecked();
    settings.WithPageInfo = true;  // for the "Page" screen
    // With accents removed, the field itself is rewritten to the run's form of the keyword, so the
    // views, the history and the search all use the same text.
    if (settings.RemoveAccents) MC->setText(ToQString(RunKeyword(true, FromQString(MC->text()))));
    Detail->ShowKeyword(MC->text());
    Comparison->ShowKeyword(MC->text());
    runKeyword_ = FromQString(MC->text());
    settings.Keyword = runKeyword_;
    // The context's time is taken at launch; history and export use it rather than the end time.
    runContext_ = {runKeyword_, settings.RemoveAccents, settings.SplitTypographic, HistoryStore::CurrentTime()};
    run_->Start(state_.Store, settings);
}

void AnalysisWorkspace::RunFinished() {
    // runFinished goes out before KeepRun, so a history failure notice arrives after the results
    // are shown.
    emit runFinished();
    // Told after the results show, so that nothing covers it.
    KeepRun();
}

void AnalysisWorkspace::ShowProgress(size_t done, size_t count) {
    // The panel shows no progress; screen readers are told it as the description of its line.
    Patience->setAccessibleDescription(done >= count
                                           ? QStringLiteral("Analyse terminée")
                                           : QStringLiteral("Page %1 sur %2 : ").arg(done + 1).arg(count) +
                                                 ToQString(state_.Store.RunUrls[done]));
}

// Only sets the fields; nothing is saved and no run starts.
void AnalysisWorkspace::RestoreInputs(const QString& url1, const QString& url2, const QString& keyword) {
    PAGE->setText(url1);
    PAGE2->setText(url2);
    MC->setText(keyword);
}

void AnalysisWorkspace::RestoreMainContentOnly(const std::string& kept) {
    // Only the text "1" checks the box; any other kept text, empty included, leaves it unchecked.
    CheckContenu->setChecked(kept == "1");
}

void AnalysisWorkspace::RestoreWordForms(bool on) {
    CheckForms->setChecked(on);
}

void AnalysisWorkspace::ApplyMainWindowLook(const QColor& face) {
    // The same colour is used for both faces, so the button does not change colour between its two
    // states.
    ButtonLancer->SetFaceColours(face, face);
}
