#pragma once

// The parts of the analysis program, created in the order the program starts them, and its
// windows. The program's main and the tests build the program through this one class.

#include <chrono>
#include <memory>

#include "engine/datamodule.h"
#include "engine/procedureanalyse.h"
#include "fetch/pagesources.h"
#include "platform/registry.h"
#include "shell/Uinterf.h"
#include "shell/Ulancement.h"
#include "shell/UnitShowMess.h"
#include "shell/serverrequest.h"
#include "workspace/UlisteURL.h"
#include "workspace/VariableText.h"
#include "workspace/historystore.h"

// The waits of the program; tests shorten them.
struct ProgramTimings {
    std::chrono::milliseconds fetchWatchdog = HttpPageSource::DefaultWatchdog;
    std::chrono::milliseconds requestGuard = ServerRequests::DefaultGuard;
};

class AnalysisProgram {
public:
    explicit AnalysisProgram(ProgramTimings timings = {});
    ~AnalysisProgram();
    AnalysisProgram(const AnalysisProgram&) = delete;
    AnalysisProgram& operator=(const AnalysisProgram&) = delete;

    // The program's start-up: the message form, the user's proxy and the maker's server roots,
    // then the launcher, whose check leads to the main window or to the end of the program.
    void Start();

    // Opens the main window (created the first time, with the last inputs and the information
    // view); closing it ends the program.
    void OpenMainWindow();

    // The message form, created the first time.
    TMessForm& MessageForm();

    // Creates the main window on the program's parts (with another source of pages when one is
    // given); it replaces a window created before.
    TInterf& CreateMainWindow(PageSource* source = nullptr);

    // Fills the three inputs of the analysis panel from the settings; a missing value empties
    // its field.
    void RestoreInputs();

    // The history of runs: the file named by QUENBY_HISTORY, else historique.sqlite in the user's
    // data folder.
    static std::string HistoryPath();

    Registry registry;
    ProxySettings proxy;
    ServerRequests requests;
    VariableText texts;  // built before the launcher is created
    TFormLaucher FormLaucher;
    TdataM dataM;
    AnalysisEngine engine{dataM};
    TFormURL FormURL;
    // The pages of the web, and the local files typed or dropped in URL 1 and URL 2.
    PageSources pageSources;
    std::unique_ptr<HistoryStore> history;  // opened with the main window
    std::unique_ptr<TMessForm> MessForm;
    std::unique_ptr<TInterf> Interf;

private:
    // Shows an error that reached the top of the event loop, in a box of its own.
    void ShowErrorLater(const std::string& message);

    std::unique_ptr<TMessForm> errorForm_;
    bool errorShowing_ = false;
};
