#pragma once

// The analysis side of the main window: the input panel with the run controller, the waiting
// panel, the detailed view and the comparison view, placed on the main window and switched by
// its frame.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fetch/pagesource.h"
#include "fetch/renderedpage.h"
#include "platform/imageview.h"
#include "platform/panels.h"
#include "platform/shapedbutton.h"
#include "workspace/VariableText.h"
#include "workspace/analysisrun.h"
#include "workspace/analysisstate.h"
#include "workspace/comparisonview.h"
#include "workspace/detailview.h"
#include "workspace/historyview.h"
#include "workspace/spreadsheetcsv.h"
#include "workspace/pageview.h"
#include "workspace/termsview.h"
#include "workspace/textview.h"

class AnalysisEngine;
class TFormURL;

// Reads one kept value ("DossierExport") back, UTF-8; empty when there is none.
using ReadInput = std::function<std::string(const std::string& name)>;

// Keeps one input of the analysis panel ("U1", "U2" or "MC") for the next start, UTF-8.
using StoreInput = std::function<void(const std::string& name, const std::string& value)>;

// The objects of the program the analysis side works with.
struct AnalysisParts {
    AnalysisEngine& engine;
    PageSource& pages;
    TFormURL& formURL;
    const VariableText& texts;
    StoreInput storeInput;
    std::string homePage;  // the first address offered in URL 1
    HistoryStore* history = nullptr;  // where finished runs are kept; none without a history
    ReadInput readInput;
    // Where rendered pages come from (its settings are the window's); none: no rendering offered.
    RenderedPageSource* rendering = nullptr;
};

// What the analysis side tells the main window frame comes as signals; the frame decides what
// the window shows.
// The setting that keeps the "Formes du mot" box of the input panel ("1" checked).
inline constexpr const char* kWordFormsSetting = "FM";

class AnalysisWorkspace : public QObject {
    Q_OBJECT

public:
    // Creates the panels on the window, hidden.
    AnalysisWorkspace(QWidget* window, const AnalysisParts& parts);
    ~AnalysisWorkspace() override;
    AnalysisWorkspace(const AnalysisWorkspace&) = delete;
    AnalysisWorkspace& operator=(const AnalysisWorkspace&) = delete;

    // Places the panels' components for a client area of w by h, the information view being
    // webWidth wide; the frame has sized the content panels.
    void Layout(int w, int h, int webWidth);

    // The content panels of the analysis side, which the frame places and switches.
    std::vector<QWidget*> ContentPanels() const;

    // Hides the analysis panels and the URL list window.
    void HidePanels();

    // What the frame's menus and states show.
    void ShowInputPanel();
    void ShowWaitingPanel();
    // URL 1 takes the focus when the input panel shows (once the window takes input again).
    void FocusInput();
    void ShowDetailedView();
    void ShowComparison();
    void ShowTermsView();
    // "Texte analysé": the text the figures counted, the main content marked.
    void ShowTextView();
    // The "Page" screen for the page chosen in the detailed view.
    void ShowPageView();
    // "Historique": the past runs, and what changed between two of them.
    void ShowHistory();
    // Shows a run of the history in the result views as if it had just run; nothing is fetched.
    void OpenPastRun(const HistoryRun& run);
    HistoryView& History() { return *HistoryScreen; }

    // "Exporter": asks for a file, then saves the figures, terms and checks of both pages as
    // CSV or JSON, or the view on show as a PNG picture.
    void Export();

    // The file dialog of the export: the chosen file (empty when cancelled), chosenFilter set
    // to the filter chosen. Tests put their own.
    using SaveFileAsker = std::function<QString(QWidget* parent, const QString& title, const QString& filters,
                                                QString* chosenFilter)>;
    void SetExportFileAsker(SaveFileAsker ask) { AskExportFile = std::move(ask); }
    // The folder the file dialog opens in: where the last export went while it exists, else the
    // user's documents folder.
    QString ExportFolder() const;

    // Frequent terms kept per page in the window.
    static constexpr size_t WindowTermLimit = 200;

    // "Arrêter" during a run: the pending fetch is abandoned and the pages not yet fetched
    // are skipped.
    void StopRun();
    bool StopRequested() const { return run_->WasStopped(); }
    // The run of the analysis; it tells its start, progress and end by its signals.
    const AnalysisRun& Run() const { return *run_; }

    // The inputs kept from the last start.
    void RestoreInputs(const QString& url1, const QString& url2, const QString& keyword);
    // The "Contenu principal seulement" box as kept from the last start ("1" checked).
    void RestoreMainContentOnly(const std::string& kept);
    // The "Formes du mot" box as the settings keep it.
    void RestoreWordForms(bool on);
    // The main window gives the start button its face.
    void ApplyMainWindowLook(const QColor& face);

    // The figures of the last run and what the pointer designates. Read only.
    const AnalysisState& State() const { return state_; }

signals:
    // The inputs are taken: the window shows that a run is in progress.
    void runStarted();
    // Every page has its figures (or a past run is opened): the window shows the results.
    void runFinished();
    // A short news for the user (a file saved, a run that could not be kept), on the help line.
    void noticed(const QString& text);

private:
    // The start button: starts an analysis of the two addresses and returns; the results show
    // when the run has finished.
    void ButtonLancerClick();
    void StartRun();
    void RunFinished();
    // The content panel on show after a run.
    QWidget* CurrentView() const;
    // Keeps the run that just ended in the history; a failure is told on the help line.
    void KeepRun();
    // The URL list beside the main window when the screen has room, else inside the comparison.
    void PlaceUrlList();

    SaveFileAsker AskExportFile;

    // Input panel.
    TransparentPanel* Panelanalyse1;
    QLineEdit* PAGE;
    QLineEdit* PAGE2;
    QLineEdit* MC;
    QCheckBox* CheckAccent;
    QCheckBox* CheckTypo;
    // "Rendu JavaScript" of URL 1 and URL 2, and the permission to render without the sandbox.
    QCheckBox* CheckRendu1 = nullptr;
    QCheckBox* CheckRendu2 = nullptr;
    QCheckBox* CheckSansBac = nullptr;
    QCheckBox* CheckContenu = nullptr;  // "Contenu principal seulement"
    QCheckBox* CheckForms;
    ShapedButton* ButtonLancer;
    ImageView* ImageFD2;

    // Waiting panel; screen readers are told the page being fetched, then the end of the run.
    TransparentPanel* PanelAttente;
    QLabel* Patience;  // its description tells screen readers how far the run is
    void ShowProgress(size_t done, size_t count);

    // Result views and their half-height panels: the upper left and right halves of the detailed
    // view (objects TPDTG and TPDTD) and of the comparison (TPCTG and TPCTD).
    TransparentPanel* PanelTableauSimple;
    TransparentPanel* detailLeft_;
    TransparentPanel* detailRight_;
    TransparentPanel* panelcomparatif;
    TransparentPanel* comparisonLeft_;
    TransparentPanel* comparisonRight_;
    TransparentPanel* PanelMotsFrequents;
    TransparentPanel* PanelPage;
    TransparentPanel* PanelHistorique;
    TransparentPanel* PanelTexte;

    AnalysisState state_;
    std::unique_ptr<DetailedView> Detail;
    std::unique_ptr<ComparisonView> Comparison;
    std::unique_ptr<TermsView> Terms;
    std::unique_ptr<PageView> PageScreen;
    std::unique_ptr<HistoryView> HistoryScreen;
    std::unique_ptr<AnalysedTextView> TextScreen;

    QWidget* window_;
    QObject* fileDrops_;
    std::string runKeyword_;
    ExportContext runContext_;  // what the run on show was, for the top of the exports
    AnalysisParts parts_;
    std::unique_ptr<AnalysisRun> run_;
};
