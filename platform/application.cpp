#include "platform/application.h"

#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSpacerItem>
#include <cstdio>

#include "platform/qtextconvert.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv), OnException(ShowExceptionBox) {
    // Where the Windows fonts the windows name are missing, their metric twins stand in.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
    // Without the translation Qt's texts simply stay in English.
    if (qtTexts_.load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&qtTexts_);
}

int MessageBoxMinimumWidth(const QString& title) {
    // The window manager draws the title in a font near the application's, beside an icon and
    // up to three buttons of about a line's height each: room for all of them.
    const QFontMetrics metrics(QApplication::font());
    return metrics.horizontalAdvance(title) + 6 * metrics.height() + 48;
}

void ShowWideMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* parent) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    // A box is as wide as its title needs, not only as its text; the text wraps as usual.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(
            new QSpacerItem(MessageBoxMinimumWidth(title), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
            grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
}

void Application::ShowExceptionBox(const std::string& message) {
    ShowWideMessageBox(QMessageBox::Critical, QApplication::applicationDisplayName(), ToQString(message));
}

void Application::SetName(const QString& name) {
    QApplication::setApplicationName(name);
}

Application* Application::Instance() {
    return dynamic_cast<Application*>(QCoreApplication::instance());
}

void Application::ReportException(const std::string& message) {
    // Logged first, so that it is kept whatever the showing does.
    LogUnhandledError(message);
    if (OnException) OnException(message);
}

void LogUnhandledError(const std::string& message) {
    const QByteArray text = (QCoreApplication::applicationName() + QStringLiteral(" : erreur non traitée : ") +
                             ToQString(message))
                                .toUtf8();
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ReportException(e.what());
    } catch (...) {
        ReportException("unknown error");
    }
    return false;
}
