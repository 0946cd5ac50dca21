#include "platform/systemshell.h"

#include <QApplication>
#include <QOperatingSystemVersion>
#include <QProcess>

#include "platform/application.h"
#include "platform/qtextconvert.h"

SystemVersion CurrentSystemVersion() {
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    if (os.type() != QOperatingSystemVersion::Windows) return {};
    return {os.majorVersion(), os.minorVersion(), SystemPlatform::WindowsNT, ""};
}

void DefaultBeep() {
    QApplication::beep();
}

void PlainMessageBox(const std::string& title, const std::string& text, QWidget* parent) {
    ShowWideMessageBox(QMessageBox::Information, ToQString(title), ToQString(text), parent);
}

bool ShellOpen(const std::string& program, const std::string& parameters) {
    return QProcess::startDetached(QString::fromStdString(program),
                                   QString::fromStdString(parameters).split(' ', Qt::SkipEmptyParts));
}

bool ShellOpenLocal(const std::string& program, const std::string& parameters) {
    return QProcess::startDetached(QString::fromLocal8Bit(program),
                                   QString::fromLocal8Bit(parameters).split(' ', Qt::SkipEmptyParts));
}
