#include "shell/analysisprogram.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>

#include "platform/application.h"
#include "platform/guarded.h"
#include "platform/qtextconvert.h"
#include "platform/systemproxy.h"
#include "protocol/productfiles.h"
#include "protocol/serveraddress.h"
#include "shell/Common.h"
#include "shell/settingsstore.h"

namespace {

// The texts of the program are built before its first window.
VariableText& Built(VariableText& texts) {
    texts.BuildTextTable();
    return texts;
}

}  // namespace

AnalysisProgram::AnalysisProgram(ProgramTimings timings)
    : requests(proxy, timings.requestGuard),
      FormLaucher((Built(texts), requests)),
      pageSources(proxy, timings.fetchWatchdog) {
    QObject::connect(&FormLaucher, &TFormLaucher::mainWindowWanted, &FormLaucher,
                     Guarded([this] { OpenMainWindow(); }));
    QObject::connect(&FormLaucher, &TFormLaucher::ended, &FormLaucher, [] { QCoreApplication::quit(); });
}

AnalysisProgram::~AnalysisProgram() {
    // The error event shows errors in this program's message form: not once the program is gone.
    if (Application* application = Application::Instance()) application->OnException = Application::ShowExceptionBox;
}

void AnalysisProgram::Start() {
    MessageForm();
    FormLaucher.SetMessageForm(MessForm.get());
    proxy = DetectProxy(registry);
    requests.SetRoots(SiteRoot());
    FormLaucher.show();
}

void AnalysisProgram::OpenMainWindow() {
    if (!Interf) {
        TInterf& window = CreateMainWindow();
        QObject::connect(&window, &TInterf::closed, &window, [] { QCoreApplication::quit(); });
        RestoreInputs();
        window.StartInformationView();
    }
    Interf->show();
}

TMessForm& AnalysisProgram::MessageForm() {
    if (!MessForm) MessForm = std::make_unique<TMessForm>();
    return *MessForm;
}

TInterf& AnalysisProgram::CreateMainWindow(PageSource* source) {
    Interf.reset();
    const StoreInput store = [this](const std::string& name, const std::string& value) {
        WriteSetting(registry, name, value);
    };
    const ReadInput read = [this](const std::string& name) { return ReadSetting(registry, name); };
    if (!history) history = std::make_unique<HistoryStore>(HistoryPath());
    Interf = std::make_unique<TInterf>(AnalysisParts{engine, source != nullptr ? *source : pageSources, FormURL, texts, store, SiteRoot(), history.get(), read,
                                                    source != nullptr ? nullptr : &pageSources.Rendering()},
                                       ShellParts{requests, registry}, MessForm.get());
    // From now on an error that reaches the top of the event loop shows in the program's own
    // message form (the application logs it first).
    if (Application* application = Application::Instance()) {
        application->OnException = [this](const std::string& message) { ShowErrorLater(message); };
    }
    return *Interf;
}

void AnalysisProgram::ShowErrorLater(const std::string& message) {
    // Shown from a turn of the event loop of its own, never from inside the handler that failed
    // (a paint event, a box already open), and one at a time: the application has already
    // written every error on standard error.
    if (errorShowing_) return;
    errorShowing_ = true;
    QTimer::singleShot(0, &FormLaucher, [this, message] {
        if (!errorForm_) errorForm_ = std::make_unique<TMessForm>();
        ShowUnhandledError(errorForm_.get(), message);
        errorShowing_ = false;
    });
}

std::string AnalysisProgram::HistoryPath() {
    const QByteArray chosen = qgetenv("QUENBY_HISTORY");
    if (!chosen.isEmpty()) return chosen.toStdString();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return (folder + QLatin1Char('/') + QString::fromUtf8(HistoryDatabaseName)).toStdString();
}

void AnalysisProgram::RestoreInputs() {
    Interf->Workspace().RestoreInputs(QString::fromStdString(ReadSetting(registry, "U1")),
                                      QString::fromStdString(ReadSetting(registry, "U2")),
                                      QString::fromStdString(ReadSetting(registry, "MC")));
    Interf->Workspace().RestoreMainContentOnly(ReadSetting(registry, "ContenuPrincipal"));
    Interf->Workspace().RestoreWordForms(ReadSetting(registry, kWordFormsSetting) == "1");
}
