/*
 * Builds the contact panel's controls at fixed positions and sends the typed message to the
 * maker's server. A press on "Envoyer" runs PCTCTenvoyerClick, which checks the message and its
 * encoded size, takes the reply address from the registry or asks for it through the message form
 * set by SetMessageForm, and passes the form body to Send. Send posts it through the shared
 * ServerRequests and reports the outcome. The address is stored as UTF-8 in the settings but
 * handled here as Windows-1252. The button event filter feeds the window's help line.
 */
#include "shell/contactpanel.h"

#include <QEvent>

#include "platform/disabledwhile.h"
#include "platform/qtextconvert.h"
#include "protocol/makerrequest.h"
#include "shell/Common.h"
#include "shell/UnitShowMess.h"
#include "shell/settingsstore.h"
#include "text/asciitext.h"
#include "text/windows1252.h"
#include "workspace/viewstyle.h"

namespace {

// These dialog texts are UTF-8 and are converted with Utf8ToWindows1252Lossy just before they
// reach the message form; kNotSent, the reason and then kKept are joined into one sentence.
constexpr const char* kAskAddress =
    "Pour que nous puissions vous répondre, indiquez votre adresse électronique :";
constexpr const char* kNotSent = "Votre message n'a pas pu être envoyé : ";
constexpr const char* kKept =
    ".\r\nIl reste dans la zone de texte : vous pourrez l'envoyer à nouveau dans un moment.";

constexpr const char* kEmptyMessage =
    "Votre message est vide : écrivez-le dans la zone de texte, puis cliquez sur « Envoyer ».";
constexpr const char* kSendHelp = "Envoyer votre message à l'équipe Quenby";
constexpr const char* kChangeHelp = "Changer l'adresse électronique à laquelle l'équipe Quenby vous répond";

// The settings keep the address as UTF-8; the form and the server's request work in Windows-1252,
// which every address the form accepts can be written in.
std::string KnownAddress(const Registry& registry) {
    return Utf8ToWindows1252Lossy(UserIdentifier(registry));
}

void KeepAddress(Registry& registry, const std::string& windows1252) {
    StoreUserIdentifier(registry, Windows1252ToUtf8(windows1252));
}

}  // namespace

std::optional<std::string> AddressProblem(const std::string& address) {
    for (const char c : address) {
        // Any byte up to the space is refused, control bytes included; bytes above 0x7F, such as
        // Windows-1252 accented letters, pass because of the unsigned cast.
        if (static_cast<unsigned char>(c) <= ' ') return "elle contient une espace";
    }
    const size_t at = address.find('@');
    if (at == std::string::npos) return "il y manque « @ » (par exemple marie@exemple.fr)";
    if (address.find('@', at + 1) != std::string::npos) return "elle contient plusieurs « @ »";
    if (at == 0) return "il y manque le nom avant « @ »";
    const std::string domain = address.substr(at + 1);
    if (domain.empty()) return "il y manque le domaine après « @ » (par exemple exemple.fr)";
    // The domain needs a dot that is not first, not last and not doubled: "exemple" and
    // "exemple..fr" are refused, while "a.b" passes.
    if (domain.find('.') == std::string::npos || domain.front() == '.' || domain.back() == '.' ||
        domain.find("..") != std::string::npos)
        return "son domaine « " + Windows1252ToUtf8(domain) + " » n'est pas un nom de domaine (par exemple exemple.fr)";
    return std::nullopt;
}

// Example: {"Bonjour", "Merci"} gives "\r\nBonjour\r\nMerci"; an empty list gives "", which the
// send treats as an empty message.
std::string ContactMessageText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\r\n" + line;
    return text;
}

std::string ContactMessageBody(const std::string& userIdentifier, const std::string& text) {
    // The size limits below are measured on this encoded body, not on the typed text.
    return "Usr=" + FormEncode(userIdentifier) + "&Msg=" + FormEncode(text);
}

ContactPanel::ContactPanel(QWidget* parent, ServerRequests& requests, Registry& registry,
                           const VariableText& texts)
    : TransparentPanel(parent), requests_(requests), registry_(registry), texts_(texts) {
    setObjectName(QStringLiteral("PanelContact"));
    titleLabel_ = PanelTitle(this, QStringLiteral("Nous contacter"));
    titleLabel_->setObjectName(QStringLiteral("PCTCTlabel1"));
    invitationLabel_ = new QLabel(QStringLiteral("Une remarque ? Une question ? Une suggestion ? \n"
                                            "N'hésitez pas à nous envoyer directement un message grâce à la "
                                            "zone de texte ci-dessous."),
                             this);
    invitationLabel_->setObjectName(QStringLiteral("PCTCTlabel2"));
    invitationLabel_->setFont(ArialPixels(12));
    invitationLabel_->move(220, 30);
    invitationLabel_->adjustSize();
    messageEdit_ = new QPlainTextEdit(this);
    messageEdit_->setObjectName(QStringLiteral("Memomsg"));
    messageEdit_->setGeometry(16, 72, 657, 250);
    messageEdit_->setFont(ArialPixels(12));
    messageEdit_->setAccessibleName(QStringLiteral("Votre message"));
    messageEdit_->setTabChangesFocus(true);  // Tab goes on to "Envoyer"
    sendButton_ = new ShapedButton(this);
    sendButton_->setObjectName(QStringLiteral("PCTCTenvoyer"));
    sendButton_->SetCaption(QStringLiteral("&Envoyer"));
    sendButton_->setFont(TahomaPixels(12));
    sendButton_->setGeometry(266, 335, 119, 22);
    connect(sendButton_, &ShapedButton::clicked, this, [this] { PCTCTenvoyerClick(); });
    sendButton_->setAccessibleDescription(QString::fromUtf8(kSendHelp));
    // Through this filter, pointer entry and focus on either button set the help text, and leaving
    // clears it.
    sendButton_->installEventFilter(this);

    addressLabel_ = new QLabel(this);
    addressLabel_->setObjectName(QStringLiteral("PCTCTadresse"));
    addressLabel_->setFont(ArialPixels(11));
    addressLabel_->setGeometry(16, 364, 420, 18);
    changeAddressButton_ = new ShapedButton(this);
    changeAddressButton_->setObjectName(QStringLiteral("PCTCTchanger"));
    changeAddressButton_->SetCaption(QStringLiteral("&Changer d'adresse"));
    changeAddressButton_->setFont(TahomaPixels(12));
    changeAddressButton_->setGeometry(440, 362, 160, 22);
    connect(changeAddressButton_, &ShapedButton::clicked, this, [this] { PCTCTchangerClick(); });
    changeAddressButton_->setAccessibleDescription(QString::fromUtf8(kChangeHelp));
    changeAddressButton_->installEventFilter(this);
    // ShowAddress runs again at each showing, so the line follows the registry's value at that
    // moment.
    ShowAddress();
}

void ContactPanel::ShowAddress() {
    const std::string address = KnownAddress(registry_);
    addressLabel_->setText(address.empty()
                              ? QStringLiteral("Aucune adresse pour la réponse : elle vous sera demandée à l'envoi.")
                              : QStringLiteral("Réponse à : ") + ToQString(address));
    // The tooltip repeats the whole text, which a long address can push past the label's fixed
    // 420-pixel width.
    addressLabel_->setToolTip(addressLabel_->text());
}

void ContactPanel::showEvent(QShowEvent* event) {
    ShowAddress();
    TransparentPanel::showEvent(event);
}

bool ContactPanel::eventFilter(QObject* watched, QEvent* event) {
    const bool send = watched == sendButton_;
    if (send || watched == changeAddressButton_) {
        const QEvent::Type type = event->type();
        if (type == QEvent::Enter || type == QEvent::FocusIn)
            emit helpChanged(QString::fromUtf8(send ? kSendHelp : kChangeHelp));
        if (type == QEvent::Leave || type == QEvent::FocusOut) emit helpChanged({});
    }
    // The base result is returned, so the buttons still handle these events themselves.
    return TransparentPanel::eventFilter(watched, event);
}

std::optional<std::string> ContactPanel::AskAddress(const std::string& known) {
    std::string question = kAskAddress;
    QString preset = ToQString(known);
    // The loop ends only on an empty or valid address or on a cancel; each retry presets the field
    // with the rejected text.
    while (true) {
        messForm_->PresetInput(preset);
        // Any result of the input dialog other than 1 counts as a cancel.
        if (ShowMessageDialog(messForm_, Utf8ToWindows1252Lossy(question), mkInput) != 1) return std::nullopt;
        const std::string address = Trimmed(FromQString(messForm_->InputText()));
        // An empty answer skips the check and comes back empty, which callers take as "no
        // address".
        const std::optional<std::string> problem = address.empty() ? std::nullopt : AddressProblem(address);
        if (!problem) return address;
        // Asked again, with what was typed and why it does not do.
        question = "L'adresse « " + Windows1252ToUtf8(address) + " » ne convient pas : " + *problem + ".\r\n" +
                   kAskAddress;
        preset = ToQString(address);
    }
}

std::optional<std::string> ContactPanel::AskedUserIdentifier() {
    std::string identifier = KnownAddress(registry_);
    // A stored address is used without asking; with no message form the known value is returned
    // even when empty, and the message then goes without an address.
    if (!identifier.empty() || messForm_ == nullptr) return identifier;
    const std::optional<std::string> asked = AskAddress({});
    if (!asked) return std::nullopt;
    // An empty answer is sent as it is but not stored, so the next send asks again.
    if (!asked->empty()) KeepAddress(registry_, *asked);
    ShowAddress();
    return asked;
}

void ContactPanel::PCTCTchangerClick() {
    // sending_ refuses an address change while a send is running.
    if (messForm_ == nullptr || sending_) return;
    // The focus is noted before the dialog takes it, so a keyboard user lands back on the button.
    const bool refocus = changeAddressButton_->hasFocus();
    const std::optional<std::string> asked = AskAddress(KnownAddress(registry_));
    // Any answer, an empty one included, is written; a cancel leaves the registry as it was, and
    // the line is refreshed either way.
    if (asked) KeepAddress(registry_, *asked);
    ShowAddress();
    if (refocus) changeAddressButton_->setFocus(Qt::OtherFocusReason);
}

void ContactPanel::PCTCTenvoyerClick() {
    // sending_ refuses a nested send, and the enabled check refuses a press on the disabled
    // button.
    if (!sendButton_->isEnabled() || sending_) return;
    sending_ = true;
    // Disabled while it sends, the button loses the focus: a keyboard user gets it back.
    struct Done {
        bool& flag;
        ShapedButton* button;
        bool refocus;
        // Done runs on every return path. It is declared before the DisabledWhile guard, so it is
        // destroyed after it and gives the focus back once the button can take it again.
        ~Done() {
            flag = false;
            if (refocus) button->setFocus(Qt::OtherFocusReason);
        }
    } done{sending_, sendButton_, sendButton_->hasFocus()};
    const DisabledWhile sending(*sendButton_);
    // The text is empty only when SplitLines yields no line.
    const std::string text = ContactMessageText(SplitLines(FromQString(messageEdit_->toPlainText()), false));
    if (text.empty()) {
        ShowMessageDialog(messForm_, Utf8ToWindows1252Lossy(kEmptyMessage), mkMessage);
        return;
    }
    // A message too long even without an address is refused before the address is asked for.
    const size_t length = ContactMessageBody(KnownAddress(registry_), text).size();
    // Example: an encoded body of 70,000 bytes is over 65,536 and is refused, and the dialog
    // states the measured length.
    if (length > MaxBodyBytes) {
        ShowMessageDialog(
            messForm_,
            Utf8ToWindows1252Lossy(
                "Votre message est trop long pour être envoyé : une fois codé pour l'envoi, il fait " +
                std::to_string(length) +
                " octets, et le serveur en accepte au plus 65536 (une lettre accentuée, un signe "
                "ou un saut de ligne en compte 3 ou 6).\r\nRaccourcissez-le, ou envoyez-le en "
                "plusieurs fois."),
            mkMessage);
        return;
    }
    const std::optional<std::string> identifier = AskedUserIdentifier();
    // A cancelled address question ends the send here, and the message stays in the box.
    if (!identifier) return;
    Send(ContactMessageBody(*identifier, text));
}

void ContactPanel::Send(const std::string& body) {
    // The body now carries the address that was asked for, which can push past the limit that the
    // earlier check let through.
    if (body.size() > MaxBodyBytes) {
        ShowMessageDialog(
            messForm_,
            Utf8ToWindows1252Lossy(std::string(kNotSent) +
                                   "avec votre adresse, il dépasse les 65536 octets que le serveur "
                                   "accepte" +
                                   kKept),
            mkMessage);
        return;
    }
    std::string failure;  // Windows-1252, as the HTTP client words its failures
    try {
        requests_.PostRequest(requests_.ServiceRoot() + MessageScript, body);
    } catch (const HttpError& e) {
        const std::string reason = e.what();
        // The guard's abandon is recognised by TimedOut, not by the exception's text.
        if (requests_.TimedOut()) {
            failure = Utf8ToWindows1252Lossy("le serveur n'a pas répondu à temps");
        } else if (e.Status() >= 400 && reason.rfind(std::to_string(e.Status()), 0) == 0) {
            failure = Utf8ToWindows1252Lossy("le serveur l'a refusé (code " + std::to_string(e.Status()) + ")");
        } else {
            failure = reason;
        }
    } catch (const std::exception& e) {
        // Any other standard exception shows its own text.
        failure = e.what();
    }
    // The reply body is dropped in every case; this send reads only whether the post threw.
    requests_.ClearResponse();
    if (!failure.empty()) {
        ShowMessageDialog(messForm_, Utf8ToWindows1252Lossy(kNotSent) + failure + Utf8ToWindows1252Lossy(kKept),
                          mkMessage);
        return;
    }
    // The box is cleared only here, after a post that threw nothing.
    messageEdit_->clear();
    ShowMessageDialog(messForm_, texts_[ThanksEntry], mkMessage);
}

void ContactPanel::ApplyMainWindowLook(const QImage& buttonPicture, const QColor& face) {
    for (ShapedButton* button : {sendButton_, changeAddressButton_}) {
        button->SetFaceColours(face, face);
        button->SetPicture(buttonPicture);
    }
    sendButton_->SetCaptionLeft(30);
}
