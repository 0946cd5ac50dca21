// Quenby_Ardentis: the analysis program. It opens with the launcher, which checks for an update
// and then opens the main window. With the single argument --version it prints its version and ends.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/application.h"
#include "platform/installtransaction.h"
#include "protocol/productfiles.h"
#include "shell/analysisprogram.h"
#include "shell/productinfo.h"

int main(int argc, char** argv) {
    // The version, for the maker's publishing and for the updater, which checks what it replaces.
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("Quenby_Ardentis %s\n", ProductVersion);
        return 0;
    }
    // An update interrupted in the program's folder is completed or undone before anything
    // else; a program replaced so starts again as its new self.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec &&
        RecoverInstallationUnderLock(self.parent_path(), UpdaterLockFileName) == RecoveryOutcome::Completed) {
        std::string name = self.filename().string();
        constexpr std::string_view kGone = " (deleted)";
        if (name.size() > kGone.size() && name.compare(name.size() - kGone.size(), kGone.size(), kGone) == 0)
            name.resize(name.size() - kGone.size());
        ::execv((self.parent_path() / name).c_str(), argv);
    }
    Application application(argc, argv);
    Application::SetName(QStringLiteral("Quenby Ardentis"));

    AnalysisProgram program;
    program.Start();
    return application.exec();
}
