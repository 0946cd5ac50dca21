#pragma once

// The application object of both programs, with the application-wide error event: an error
// that no handler caught is logged on standard error and reported through OnException instead
// of ending the program. Qt's
// own dialogs and buttons (the file dialog, the standard buttons) speak French, as the programs
// do, where Qt's French translation is installed.

#include <QApplication>
#include <QMessageBox>
#include <QTranslator>
#include <functional>
#include <string>

#include "platform/guarded.h"

class Application : public QApplication, public UnhandledErrorSink {
public:
    Application(int& argc, char** argv);

    // The running application object, or nullptr.
    static Application* Instance();

    // Names the application, which titles its error boxes. No display name is set: under a
    // window manager Qt would add it to the caption of every window titled otherwise.
    static void SetName(const QString& name);

    // How an unhandled error is shown once it is logged; ShowExceptionBox at first.
    std::function<void(const std::string& message)> OnException;

    // A plain message box titled with the application's display name, wide enough for its title
    // and its text.
    static void ShowExceptionBox(const std::string& message);

    void ReportException(const std::string& message) override;

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QTranslator qtTexts_;  // Qt's own dialogs and buttons in French
};

// Writes an unhandled error on standard error, after the application's name.
void LogUnhandledError(const std::string& message);

// The width a message box needs for its title to show whole in the window manager's title bar.
int MessageBoxMinimumWidth(const QString& title);

// A modal message box with an OK button, at least MessageBoxMinimumWidth(title) wide.
void ShowWideMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                        QWidget* parent = nullptr);
