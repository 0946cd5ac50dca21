#include "shell/analysisprogram.h"

#include <QStandardPaths>

#include "platform/qtextconvert.h"
#include "protocol/productfiles.h"
#include "protocol/serveraddress.h"
#include "shell/settingsstore.h"

AnalysisProgram::AnalysisProgram(ProgramTimings timings)
    : requests(proxy, timings.requestGuard),
      FormLaucher(*this),
      pageSources(proxy, timings.fetchWatchdog) {}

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
    Interf = std::make_unique<TInterf>(AnalysisParts{engine, source != nullptr ? *source : pageSources, FormURL, texts, store, SiteRoot(), history.get(), read},
                                       ShellParts{requests, registry}, MessForm.get());
    return *Interf;
}

std::string AnalysisProgram::HistoryPath() {
    const QByteArray chosen = qgetenv("QUENBY_HISTORY");
    if (!chosen.isEmpty()) return chosen.toStdString();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return (folder + QLatin1Char('/') + QString::fromUtf8(HistoryDatabaseName)).toStdString();
}

void AnalysisProgram::RestoreInputs() {
    Interf->Workspace().RestoreInputs(ToQString(ReadSetting(registry, "U1")),
                                      ToQString(ReadSetting(registry, "U2")),
                                      ToQString(ReadSetting(registry, "MC")));
}
