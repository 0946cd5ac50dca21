// morvaneupdater: brings an installed product up to date from the maker's server.
//
//     morvaneupdater PROGRAM_PATH PRODUCT_NUMBER
//     morvaneupdater --version
//
// PROGRAM_PATH is the product's executable with every space written "?"; the analysis
// program's launcher starts the updater so.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/application.h"
#include "updater/Unit1.h"
#include "updater/updatercheck.h"

int main(int argc, char** argv) {
    // The version, for the maker's publishing and for an updater that checks what it replaces.
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("morvaneupdater %s\n", UpdaterVersion);
        return 0;
    }
    Application application(argc, argv);
    Application::SetName(QStringLiteral("morvaneupdater"));
    // The session ends the program once whatever runs has been abandoned, not the window's close.
    Application::setQuitOnLastWindowClosed(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    TForm1 Form1;
    if (!Form1.FormCreate(args)) return 0;
    return application.exec();
}
