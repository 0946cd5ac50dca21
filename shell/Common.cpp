/*
 * Shows messages through the message form and falls back to a plain system box when the form is
 * missing or raises.
 */
#include "shell/Common.h"

#include <QApplication>
#include <stdexcept>

#include "platform/qtextconvert.h"
#include "platform/systemshell.h"
#include "shell/UnitShowMess.h"
#include "text/windows1252.h"

int ShowMessageDialog(TMessForm* form, const std::string& message, int kind) {
    try {
        if (form == nullptr) throw std::runtime_error("the message form does not exist");
        return form->ShowMessage(message, kind);
    } catch (const std::exception&) {
        // The fallback box puts EXCEPT: before the text, and the call then returns 0.
        PlainMessageBox(FromQString(QApplication::applicationDisplayName()), "EXCEPT:" + message);
        return 0;
    }
}

void ShowUnhandledError(TMessForm* form, const std::string& message) {
    // The fixed notice is converted to Windows-1252 before the message is appended to it.
    ShowMessageDialog(form,
                      Utf8ToWindows1252Lossy("Une erreur inattendue a interrompu l'opération en cours ; "
                                             "Quenby Ardentis continue.\r\n\r\n") +
                          message,
                      mkMessage);
}
