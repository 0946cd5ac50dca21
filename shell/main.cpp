// Quenby_Ardentis: the analysis program. It opens with the launcher, which checks for an update
// and then opens the main window. With the single argument --version it prints its version and ends.

#include <cstdio>
#include <string>

#include "platform/application.h"
#include "shell/analysisprogram.h"
#include "shell/productinfo.h"

int main(int argc, char** argv) {
    // The version, for the maker's publishing and for the updater, which checks what it replaces.
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("Quenby_Ardentis %s\n", ProductVersion);
        return 0;
    }
    Application application(argc, argv);
    Application::SetName(QStringLiteral("Quenby Ardentis"));

    AnalysisProgram program;
    program.FormLaucher.show();
    return application.exec();
}
