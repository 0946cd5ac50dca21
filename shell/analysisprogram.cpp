#include "shell/analysisprogram.h"

#include "platform/qtextconvert.h"
#include "protocol/serveraddress.h"
#include "shell/settingsstore.h"

AnalysisProgram::AnalysisProgram(ProgramTimings timings)
    : requests(proxy, timings.requestGuard),
      FormLaucher(*this),
      Datamoduleload(engine, proxy, timings.fetchWatchdog) {}

TMessForm& AnalysisProgram::MessageForm() {
    if (!MessForm) MessForm = std::make_unique<TMessForm>();
    return *MessForm;
}

TInterf& AnalysisProgram::CreateMainWindow(PageFetcher* fetcher) {
    Interf.reset();
    const StoreInput store = [this](const std::string& name, const std::string& value) {
        WriteSetting(registry, name, value);
    };
    pages = std::make_unique<PageRouter>(fetcher != nullptr ? *fetcher : Datamoduleload, localPages);
    Interf = std::make_unique<TInterf>(AnalysisParts{engine, *pages, FormURL, texts, store, SiteRoot()},
                                       ShellParts{requests, registry}, MessForm.get());
    return *Interf;
}

void AnalysisProgram::RestoreInputs() {
    Interf->Workspace().RestoreInputs(ToQString(ReadSetting(registry, "U1")),
                                      ToQString(ReadSetting(registry, "U2")),
                                      ToQString(ReadSetting(registry, "MC")));
}
