#pragma once

// Everything the main window needs, created fresh for one test, with its settings in a file of
// the test's own and its click sound in the working folder.

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "platform/application.h"
#include "shell/analysisprogram.h"

class MainWindowRig {
public:
    explicit MainWindowRig(std::chrono::milliseconds watchdog = HttpPageSource::DefaultWatchdog)
        : MainWindowRig(ProgramTimings{watchdog}) {}
    explicit MainWindowRig(ProgramTimings timings) : program(timings) {
        Application::Instance()->OnException = Application::ShowExceptionBox;
    }
    ~MainWindowRig() {
        program.Interf.reset();
        program.history.reset();
        unsetenv("QUENBY_REGISTRY");
        unsetenv("QUENBY_HISTORY");
        QDir::setCurrent(previous_);
    }
    MainWindowRig(const MainWindowRig&) = delete;
    MainWindowRig& operator=(const MainWindowRig&) = delete;

    // Opens the main window with the given source of pages (the program's own by default).
    TInterf& Open(PageSource* source = nullptr) {
        TInterf& window = program.CreateMainWindow(source);
        QObject::connect(&window, &TInterf::closed, [this] { ++terminated; });
        window.show();
        QApplication::processEvents();
        return window;
    }

private:
    QString previous_ = QDir::currentPath();

public:
    QTemporaryDir folder;
    // The program's parts find their working folder and settings when they are created.
    bool prepared = Prepare();
    AnalysisProgram program;
    AnalysisEngine& engine = program.engine;
    Registry& registry = program.registry;
    TFormURL& formURL = program.FormURL;
    TMessForm& messForm = program.MessageForm();
    int terminated = 0;

private:
    bool Prepare() {
        QFile::copy(QStringLiteral(QUENBY_RESOURCES "/click.WAV"), folder.filePath("click.WAV"));
        setenv("QUENBY_REGISTRY", folder.filePath("registry.ini").toLocal8Bit().constData(), 1);
        setenv("QUENBY_HISTORY", folder.filePath("historique.sqlite").toLocal8Bit().constData(), 1);
        return QDir::setCurrent(folder.path());
    }
};

// Waits until the run of the window has finished (at most a minute); nothing when none is going.
inline void AwaitRun(TInterf* window) {
    const AnalysisRun& run = window->Workspace().Run();
    if (run.Running()) {
        QEventLoop loop;
        QObject::connect(&run, &AnalysisRun::runFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(std::chrono::minutes(1), &loop, &QEventLoop::quit);
        loop.exec();
    }
    QApplication::processEvents();
}

// Pages that never come: each fetch waits until it is stopped, which it counts (and may fail).
class IdleSource : public PageSource {
public:
    class Fetch : public PageFetch {
    public:
        explicit Fetch(IdleSource& source) : source_(source) {}
        void Stop() override {
            ++source_.stops;
            if (source_.failOnStop) throw std::runtime_error("panne");
        }

    private:
        IdleSource& source_;
    };

    std::unique_ptr<PageFetch> Start(const std::string&, PageDone) override {
        ++starts;
        return std::make_unique<Fetch>(*this);
    }

    int starts = 0;
    int stops = 0;
    bool failOnStop = false;
};
