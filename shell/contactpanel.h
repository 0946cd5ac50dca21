#pragma once

// The contact panel of the main window: the user types a free message and sends it to the
// maker with "&Envoyer".

#include <QLabel>
#include <QPlainTextEdit>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/panels.h"
#include "platform/registry.h"
#include "platform/shapedbutton.h"
#include "shell/serverrequest.h"
#include "workspace/VariableText.h"

class TMessForm;

// What is wrong with an e-mail address typed for the answers (a French phrase, UTF-8), or
// nothing when it has a name, one "@" and a domain with a dot, without blanks.
std::optional<std::string> AddressProblem(const std::string& address);

// The message of the lines: each one preceded by CR LF.
std::string ContactMessageText(const std::vector<std::string>& lines);

// "Usr=" + the form encoding (flag 0) of the identifier + "&Msg=" + that of the text.
std::string ContactMessageBody(const std::string& userIdentifier, const std::string& text);

class ContactPanel : public TransparentPanel {
    Q_OBJECT

public:
    static constexpr const char* MessageScript = "message.php";
    static constexpr int ThanksEntry = 80;
    // The largest body the maker's server takes; a longer message is not sent.
    static constexpr size_t MaxBodyBytes = 64 * 1024;

    ContactPanel(QWidget* parent, ServerRequests& requests, Registry& registry, const VariableText& texts);

    // The message form of the program, once it exists.
    void SetMessageForm(TMessForm* form) { messForm_ = form; }

    // "&Envoyer": sends the typed message; asks first for the user's e-mail address when none
    // is known (a cancelled question sends nothing and keeps the message; an empty answer
    // sends the message without an address). Only a delivered message is thanked for and
    // cleared; a message that could not be delivered, or is too long to be, is kept and the
    // dialog says why.
    void PCTCTenvoyerClick();

    // "Changer d'adresse": asks for the address the answers go to, the one known filled in; an
    // empty answer forgets it, "Annuler" keeps it.
    void PCTCTchangerClick();

    // The main window gives the buttons their look.
    void ApplyMainWindowLook(const QImage& buttonPicture, const QColor& face);

    // The address line under the message, as the registry holds the address.
    void ShowAddress();

signals:
    // The explanation of the button under the pointer or with the focus (empty when it
    // leaves), for the window's explanation line.
    void helpChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* titleLabel_;
    QLabel* invitationLabel_;
    QPlainTextEdit* messageEdit_;
    ShapedButton* sendButton_;
    QLabel* addressLabel_;
    ShapedButton* changeAddressButton_;

    // The identifier to send, asked for and stored when missing; nothing when the user
    // cancelled.
    std::optional<std::string> AskedUserIdentifier();
    // Asks for an address until it is a valid one or empty; nothing when the user cancelled.
    // known: what the field shows first.
    std::optional<std::string> AskAddress(const std::string& known);
    void Send(const std::string& body);

    ServerRequests& requests_;
    Registry& registry_;
    const VariableText& texts_;
    TMessForm* messForm_ = nullptr;
    bool sending_ = false;
};
