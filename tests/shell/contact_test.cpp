// The contact message and the information view of the main window.

#include <gtest/gtest.h>

#include "shell/productinfo.h"
#include "shell/settingsstore.h"
#include "tests/support/guitesting.h"
#include "tests/support/mainwindowrig.h"
#include "tests/support/makerserverrig.h"
#include "tests/support/testserver.h"

#include <atomic>
#include <thread>

namespace {

// Fixture for the contact tests. It serves the message and information addresses from a local test
// server, points the program's requests at that server, opens the main window and switches to the
// contact panel. Tests then read the bodies the server received and the texts of the message forms
// that were answered.
class Contact : public ::testing::Test {
protected:
    // The routes are set before the server starts. Both handlers run on the server's thread, so
    // every vector they fill is guarded by the fixture's mutex.
    void SetUp() override {
        server.Http().Post("/Liaison/ZVQEL/message.php",
                           [this](const httplib::Request& req, httplib::Response& res) {
                               // The handler sleeps before it takes the lock, so a delayed answer
                               // does not hold the mutex while it waits.
                               std::this_thread::sleep_for(std::chrono::milliseconds(delay.load()));
                               std::lock_guard<std::mutex> lock(mutex);
                               bodies.push_back(req.body);
                               // The status is read at answer time from an atomic, so a test can
                               // change it between sends without restarting the server.
                               res.status = status;
                               res.set_content("OK", "text/plain");
                           });
        server.Http().Get("/Liaison/ZVQEL/connectINFO.php",
                          [this](const httplib::Request& req, httplib::Response& res) {
                              std::lock_guard<std::mutex> lock(mutex);
                              infoTargets.push_back(req.target);
                              // These are UTF-8 bytes; the information test expects them shown as
                              // "Nouvelle version bientôt".
                              res.set_content("<p>Nouvelle version bient\xc3\xb4t</p>", "text/html");
                          });
        server.Start();
        // Every request of the program now goes to this server's root, so the message and
        // information requests reach the handlers above.
        rig.program.requests.SetRoots(server.Address("/"));
        window = &rig.Open();
        panel = Named<ContactPanel>(window, "PanelContact");
        // Clicks the middle of the second top entry, which opens the contact panel in the start
        // state.
        ClickAt(Named<ImageView>(window, "MenuHaut"),
                window->Status().TopEntryRects.at(1).Rect.center());  // "Nous contacter"
    }

    // Types the text into the message field and clicks "&Envoyer", answering the dialogs that
    // show with the acts given; returns the bodies the server received.
    std::vector<std::string> Send(const QString& text, std::vector<std::function<void(QWidget*)>> acts) {
        // The field gets focus first so the typed keys reach it.
        Named<QPlainTextEdit>(panel, "Memomsg")->setFocus();
        TypeText(Named<QPlainTextEdit>(panel, "Memomsg"), text);
        return Click(std::move(acts));
    }

    // Clicks "&Envoyer" on the text the field holds.
    std::vector<std::string> Click(std::vector<std::function<void(QWidget*)>> acts) {
        // The script stays alive through the click and the event processing that follows, so each
        // dialog the click opens is answered by the next act in order.
        ModalScript script(std::move(acts));
        QTest::mouseClick(Named<ShapedButton>(panel, "PCTCTenvoyer"), Qt::LeftButton);
        QApplication::processEvents();
        std::lock_guard<std::mutex> lock(mutex);
        // std::exchange hands back the bodies and leaves the vector empty. Each call therefore
        // reports only what arrived since the previous call: two sends in a row return one body
        // each.
        return std::exchange(bodies, {});
    }

    // Acts on the message form: remembers its text, answers with the button.
    std::function<void(QWidget*)> Answer(int button, const QString& input = {}) {
        // The lambda captures the fixture, so every form it answers adds its text to the same
        // shown list.
        return [this, button, input](QWidget* modal) {
            auto* form = dynamic_cast<TMessForm*>(modal);
            // On failure, ASSERT_NE returns from the lambda alone, leaving the form neither read
            // nor closed.
            ASSERT_NE(form, nullptr);
            shown.push_back(Named<QPlainTextEdit>(form, "Memo1")->toPlainText());
            // The input is typed only when Panel3 shows, that is, when the form asks for an
            // address. Forms that only inform ignore the input, and an empty input types nothing.
            if (Named<Panel>(form, "Panel3")->isVisible()) TypeText(Named<QLineEdit>(form, "Edit1"), input);
            // The tests use 1 to accept and 2 for "Annuler".
            form->done(button);
        };
    }

    TestServer server;
    // This is the HTTP status the message handler answers with. It is atomic because the server
    // thread reads it while the test sets it.
    std::atomic<int> status{200};
    // This is the wait, in milliseconds, before each message answer. The timeout case sets 2500,
    // above the 1500 ms given to the rig below.
    std::atomic<int> delay{0};
    MainWindowRig rig{ProgramTimings{HttpPageSource::DefaultWatchdog, std::chrono::milliseconds(1500)}};
    TInterf* window = nullptr;
    ContactPanel* panel = nullptr;
    // The mutex guards bodies and infoTargets, which the server thread fills and the test thread
    // reads.
    std::mutex mutex;
    std::vector<std::string> bodies;
    std::vector<std::string> infoTargets;
    // These are the texts of the answered forms, in order. Only the GUI thread touches them, so no
    // lock is taken.
    std::vector<QString> shown;
};

// This is the text of the form shown after a message is delivered.
const QString kThanks = "L'équipe Quenby vous remercie et vous répondra dans les plus brefs délais.";

}  // namespace

// Each line of the field is prefixed with CR LF, so {"a", "b"} gives "\r\na\r\nb" and no lines
// give "".
TEST(ContactRules, TheMessageOfTheFieldsLines) {
    EXPECT_EQ(ContactMessageText({}), "");
    EXPECT_EQ(ContactMessageText({"a", "b"}), "\r\na\r\nb");
    // In the form body, "@" becomes %40, "." becomes %2E, and CR and LF become %0D%0A.
    EXPECT_EQ(ContactMessageBody("marie@x.fr", "\r\n"), "Usr=marie%40x%2Efr&Msg=%0D%0A");
    // A space becomes "+", and each message byte above 127 is percent-encoded on its own: the
    // single byte 0xE9 gives %E9.
    EXPECT_EQ(ContactMessageBody("marie@x.fr", "\r\nBonjour \xe9t\xe9"),
              "Usr=marie%40x%2Efr&Msg=%0D%0ABonjour+%E9t%E9");
    // The address is encoded as the message is: a "+" or an "&" in it stays itself.
    EXPECT_EQ(ContactMessageBody("jean+seo&co@x.fr", "a"), "Usr=jean%2Bseo%26co%40x%2Efr&Msg=a");
    // An empty address still yields the Usr field, with nothing after the "=".
    EXPECT_EQ(ContactMessageBody("", "a"), "Usr=&Msg=a");
}

TEST_F(Contact, ThePanel) {
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(Named<QLabel>(panel, "PCTCTlabel1")->text(), "Nous contacter");
    EXPECT_EQ(Named<QLabel>(panel, "PCTCTlabel1")->pos(), QPoint(16, 10));
    EXPECT_EQ(Named<QLabel>(panel, "PCTCTlabel2")->pos(), QPoint(220, 30));
    EXPECT_EQ(Named<QLabel>(panel, "PCTCTlabel2")->text(),
              "Une remarque ? Une question ? Une suggestion ? \nN'hésitez pas à nous envoyer directement un "
              "message "
              "grâce à la zone de texte ci-dessous.");
    EXPECT_EQ(Named<QPlainTextEdit>(panel, "Memomsg")->geometry(), QRect(16, 72, 657, 250));
    EXPECT_EQ(Named<ShapedButton>(panel, "PCTCTenvoyer")->geometry(), QRect(266, 335, 119, 22));
    EXPECT_TRUE(Named<ShapedButton>(panel, "PCTCTenvoyer")->HasPicture());
    EXPECT_EQ(Named<ShapedButton>(panel, "PCTCTenvoyer")->CaptionLeft(), 30);
}

// A lone newline counts as content. It is sent as a single CR LF, thanked, and the field is
// cleared.
TEST_F(Contact, MessagesAreSentAsTheirLinesAndThanked) {
    StoreUserIdentifier(rig.registry, "marie@x.fr");
    EXPECT_EQ(Send("\n", {Answer(1)}), std::vector<std::string>{"Usr=marie%40x%2Efr&Msg=%0D%0A"});
    EXPECT_EQ(shown, std::vector<QString>{kThanks});
    EXPECT_EQ(Named<QPlainTextEdit>(panel, "Memomsg")->toPlainText(), "");
    EXPECT_EQ(Send("Bonjour", {Answer(1)}), std::vector<std::string>{"Usr=marie%40x%2Efr&Msg=%0D%0ABonjour"});
    // "é" is sent as the single byte %E9, not as two UTF-8 bytes.
    EXPECT_EQ(Send(QStringLiteral("é"), {Answer(1)}),
              std::vector<std::string>{"Usr=marie%40x%2Efr&Msg=%0D%0A%E9"});
    EXPECT_TRUE(Named<ShapedButton>(panel, "PCTCTenvoyer")->isEnabled());
}

TEST_F(Contact, AnEmptyFieldSendsNothingAndSaysWhy) {
    StoreUserIdentifier(rig.registry, "marie@x.fr");
    // No request is made; the only form shown gives the reason.
    EXPECT_TRUE(Send("", {Answer(1)}).empty());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].startsWith("Votre message est vide")) << shown[0].toStdString();
}

// AddressProblem returns no value for an accepted address and otherwise a text that names what is
// wrong.
TEST(ContactRules, WhatAnAddressLacks) {
    for (const char* good : {"marie@exemple.fr", "jean+seo@x.fr", "a.b-c@sous.domaine.example"})
        EXPECT_FALSE(AddressProblem(good).has_value()) << good;
    const struct {
        const char* address;
        const char* said;
    } bad[] = {
        {"marie", "manque « @ »"},          {"marie@", "le domaine après « @ »"},
        {"@exemple.fr", "le nom avant « @ »"}, {"marie@exemple", "n'est pas un nom de domaine"},
        {"marie@exemple.", "n'est pas un nom de domaine"}, {"a@b@c.fr", "plusieurs « @ »"},
        {"marie @x.fr", "une espace"},
    };
    for (const auto& c : bad) {
        const std::optional<std::string> problem = AddressProblem(c.address);
        ASSERT_TRUE(problem.has_value()) << c.address;
        EXPECT_NE(problem->find(c.said), std::string::npos) << c.address << ": " << *problem;
    }
}

TEST_F(Contact, AnAddressWithoutADomainIsAskedAgainWithTheReason) {
    ASSERT_EQ(UserIdentifier(rig.registry), "");
    // "marie" is refused, then "marie@x" too, then "marie@x.fr" sends.
    EXPECT_EQ(Send("Bonjour", {Answer(1, "marie"), Answer(1, "@x.fr"), Answer(1, "marie@x.fr"), Answer(1)}),
              std::vector<std::string>{"Usr=marie%40x%2Efr&Msg=%0D%0ABonjour"});
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_TRUE(shown[1].startsWith("L'adresse « marie » ne convient pas : il y manque « @ »"))
        << shown[1].toStdString();
    EXPECT_TRUE(shown[1].contains("adresse électronique"));
    EXPECT_TRUE(shown[2].contains("le nom avant « @ »")) << shown[2].toStdString();
    EXPECT_EQ(shown[3], kThanks);
    EXPECT_EQ(UserIdentifier(rig.registry), "marie@x.fr");
    // A refused address and then "Annuler": nothing sent, nothing stored, the text kept.
    StoreUserIdentifier(rig.registry, "");
    shown.clear();
    // Two forms appear: the refusal of "marie", then the request answered with "Annuler".
    EXPECT_TRUE(Send("Encore", {Answer(1, "marie"), Answer(2)}).empty());
    EXPECT_EQ(UserIdentifier(rig.registry), "");
    EXPECT_EQ(Named<QPlainTextEdit>(panel, "Memomsg")->toPlainText(), "Encore");
}

TEST_F(Contact, TheAddressCanBeChangedFromThePanel) {
    StoreUserIdentifier(rig.registry, "marie@x.fr");
    // ShowAddress refreshes the label from the stored identifier.
    panel->ShowAddress();
    EXPECT_EQ(Named<QLabel>(panel, "PCTCTadresse")->text(), "Réponse à : marie@x.fr");
    auto* change = Named<ShapedButton>(panel, "PCTCTchanger");
    EXPECT_TRUE(change->isVisible());
    const auto clickChange = [&](std::vector<std::function<void(QWidget*)>> acts) {
        ModalScript script(std::move(acts));
        QTest::mouseClick(change, Qt::LeftButton);
        QApplication::processEvents();
    };
    // The known address is in the field; a wrong one is refused and asked again.
    QString offered;
    clickChange({[&](QWidget* modal) {
                     offered = Named<QLineEdit>(modal, "Edit1")->text();
                     Answer(1, "paul")(modal);
                 },
                 Answer(1, "paul@y.fr")});
    EXPECT_EQ(offered, "marie@x.fr");
    EXPECT_EQ(UserIdentifier(rig.registry), "paul@y.fr");
    EXPECT_EQ(Named<QLabel>(panel, "PCTCTadresse")->text(), "Réponse à : paul@y.fr");
    // "Annuler" keeps it; an empty answer forgets it, and the next message asks again.
    clickChange({Answer(2)});
    EXPECT_EQ(UserIdentifier(rig.registry), "paul@y.fr");
    clickChange({[&](QWidget* modal) {
        Named<QLineEdit>(modal, "Edit1")->setFocus();
        // Delete on the selected address empties the field, and the empty answer then types
        // nothing.
        QTest::keyClick(Named<QLineEdit>(modal, "Edit1"), Qt::Key_Delete);  // the address is selected
        Answer(1, "")(modal);
    }});
    EXPECT_EQ(UserIdentifier(rig.registry), "");
    EXPECT_TRUE(Named<QLabel>(panel, "PCTCTadresse")->text().startsWith("Aucune adresse"));
    shown.clear();
    // With the address forgotten, sending asks for one again, so two forms appear: the request and
    // the thanks.
    EXPECT_EQ(Send("Bonjour", {Answer(1, "lea@z.fr"), Answer(1)}),
              std::vector<std::string>{"Usr=lea%40z%2Efr&Msg=%0D%0ABonjour"});
}

// The help line follows the pointer: a top entry and the send button set it on entering, leaving
// the button clears it, and tab focus on the change button sets it too.
TEST_F(Contact, RestingOnTheButtonsExplainsThem) {
    auto* help = Named<QLabel>(window, "Labelaide");
    PointAt(Named<ImageView>(window, "MenuHaut"), window->Status().TopEntryRects.at(0).Rect.center());
    EXPECT_EQ(help->text(), "Lancer une analyse");
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(Named<ShapedButton>(panel, "PCTCTenvoyer"), &enter);
    EXPECT_EQ(help->text(), "Envoyer votre message à l'équipe Quenby");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Named<ShapedButton>(panel, "PCTCTenvoyer"), &leave);
    EXPECT_EQ(help->text(), "");
    Named<ShapedButton>(panel, "PCTCTchanger")->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(help->text().startsWith("Changer l'adresse électronique")) << help->text().toStdString();
}

TEST_F(Contact, TheAddressIsAskedOnceAndACancelSendsNothing) {
    ASSERT_EQ(UserIdentifier(rig.registry), "");
    EXPECT_TRUE(Send("Bonjour", {Answer(2)}).empty());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains("adresse électronique"));
    EXPECT_EQ(Named<QPlainTextEdit>(panel, "Memomsg")->toPlainText(), "Bonjour");  // kept for another try
    EXPECT_EQ(UserIdentifier(rig.registry), "");

    shown.clear();
    // Typing "" adds nothing, so the "Bonjour" kept from the cancelled attempt is what is sent.
    EXPECT_EQ(Send("", {Answer(1, "paul@y.fr"), Answer(1)}),
              std::vector<std::string>{"Usr=paul%40y%2Efr&Msg=%0D%0ABonjour"});
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(UserIdentifier(rig.registry), "paul@y.fr");
    shown.clear();
    // Only the thanks form is shown, because the stored address is reused.
    EXPECT_EQ(Send("Merci", {Answer(1)}).size(), 1u);  // not asked again
    EXPECT_EQ(shown, std::vector<QString>{kThanks});
}

TEST_F(Contact, AnEmptyAddressSendsWithoutOne) {
    ASSERT_EQ(UserIdentifier(rig.registry), "");
    // An empty address is accepted and the message is sent with an empty Usr.
    EXPECT_EQ(Send("Bonjour", {Answer(1, ""), Answer(1)}),
              std::vector<std::string>{"Usr=&Msg=%0D%0ABonjour"});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], kThanks);
    EXPECT_EQ(Named<QPlainTextEdit>(panel, "Memomsg")->toPlainText(), "");
}

TEST_F(Contact, AMessageThatIsNotDeliveredIsKeptAndSaidSo) {
    StoreUserIdentifier(rig.registry, "marie@x.fr");
    // This server declares 20 bytes of content but sends only the 2 of "OK", so the transfer ends
    // short.
    RawRequestServer cut("HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\nOK");
    const struct {
        const char* what;
        std::string root;
        int status;
        int delay;
        const char* said;
    } cases[] = {
        {"no server", "http://127.0.0.1:1/", 200, 0, "Connexion refusée par 127.0.0.1:1"},
        {"refused", server.Address("/"), 500, 0, "code 500"},
        {"too large for the server", server.Address("/"), 413, 0, "code 413"},
        {"cut transfer", "http://127.0.0.1:" + std::to_string(cut.Port()) + "/", 200, 0, "a fermé la connexion"},
        {"no answer in time", server.Address("/"), 200, 2500, "pas répondu à temps"},
    };
    // Each case sets the root, status and delay, restores the text and sends. It then expects
    // exactly one failure form naming the cause, the text still in the field, and the button
    // enabled again.
    for (const auto& c : cases) {
        rig.program.requests.SetRoots(c.root);
        status = c.status;
        delay = c.delay;
        shown.clear();
        Named<QPlainTextEdit>(panel, "Memomsg")->setPlainText("Bonjour");
        Click({Answer(1)});
        ASSERT_EQ(shown.size(), 1u) << c.what;
        EXPECT_TRUE(shown[0].startsWith("Votre message n'a pas pu être envoyé"))
            << c.what << ": " << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(QString::fromUtf8(c.said))) << c.what << ": " << shown[0].toStdString();
        EXPECT_EQ(Named<QPlainTextEdit>(panel, "Memomsg")->toPlainText(), "Bonjour") << c.what;
        EXPECT_TRUE(Named<ShapedButton>(panel, "PCTCTenvoyer")->isEnabled()) << c.what;
    }
    // Sent again once the server takes it.
    rig.program.requests.SetRoots(server.Address("/"));
    status = 200;
    delay = 0;
    shown.clear();
    // The same text, kept by the failures, goes through once the server answers 200 without delay.
    EXPECT_EQ(Click({Answer(1)}), std::vector<std::string>{"Usr=marie%40x%2Efr&Msg=%0D%0ABonjour"});
    EXPECT_EQ(shown, std::vector<QString>{kThanks});
    EXPECT_EQ(Named<QPlainTextEdit>(panel, "Memomsg")->toPlainText(), "");
}

TEST_F(Contact, AMessageLongerThanTheServerTakesIsNotSent) {
    StoreUserIdentifier(rig.registry, "jean+seo@exemple.fr");
    DataFolder data;
    RunningServer maker(data.path);
    rig.program.requests.SetRoots(maker.Root());
    // 21 000 accented letters: 63 000 bytes once encoded, stored whole; 22 000: refused.
    Named<QPlainTextEdit>(panel, "Memomsg")->setPlainText(QString(21000, QChar(0xe9)));
    Click({Answer(1)});
    EXPECT_EQ(shown, std::vector<QString>{kThanks});
    const std::vector<StoredMessage> stored = maker.messages.All();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].user, "jean+seo@exemple.fr");
    // The stored text is decoded: the CR LF prefix followed by the letters, and the user with its
    // "+" intact.
    EXPECT_EQ(QString::fromStdString(stored[0].text), "\r\n" + QString(21000, QChar(0xe9)));

    shown.clear();
    Named<QPlainTextEdit>(panel, "Memomsg")->setPlainText(QString(22000, QChar(0xe9)));
    Click({Answer(1)});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains("trop long")) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains("65536")) << shown[0].toStdString();
    EXPECT_EQ(Named<QPlainTextEdit>(panel, "Memomsg")->toPlainText().size(), 22000);
    // The refused message reached no storage: the count is still the one from before.
    EXPECT_EQ(maker.messages.All().size(), 1u);
}

TEST_F(Contact, OneSendAtATime) {
    StoreUserIdentifier(rig.registry, "marie@x.fr");
    // This holds the first request at the server for 300 ms, so the timer at 100 ms fires while it
    // is still pending.
    delay = 300;
    Named<QPlainTextEdit>(panel, "Memomsg")->setPlainText("Bonjour");
    // A second press of the button, by mouse and by keyboard, while the first send waits.
    QTimer::singleShot(100, panel, [this] {
        QTest::mouseClick(Named<ShapedButton>(panel, "PCTCTenvoyer"), Qt::LeftButton);
        QTest::keyClick(window, Qt::Key_E, Qt::AltModifier);
        panel->PCTCTenvoyerClick();
    });
    EXPECT_EQ(Click({Answer(1)}).size(), 1u);
    EXPECT_EQ(shown, std::vector<QString>{kThanks});
}

TEST_F(Contact, TheInformationViewLoadsItsPageAndReloadsEvery50Seconds) {
    // The session id has 16 characters and is stored, so a second call returns the same one.
    const std::string id = InfoSessionId(rig.registry);
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(InfoSessionId(rig.registry), id);  // made once
    EXPECT_EQ(window->InformationAddress(),
              server.Address("/Liaison/ZVQEL/connectINFO.php?IdS=") + id + "&PT2=" + ProductVersion);
    // No reload is planned until the view starts; afterwards one is planned every 50000 ms.
    EXPECT_EQ(window->NextInformationLoad(), std::nullopt);
    window->StartInformationView();
    EXPECT_EQ(window->NextInformationLoad(), std::chrono::milliseconds(50000));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return Named<HtmlView>(window, "WebPUB")->toPlainText().contains("Nouvelle version"); }));
    EXPECT_EQ(Named<HtmlView>(window, "WebPUB")->toPlainText(), "Nouvelle version bientôt");

    // With an empty id and an empty version, both parameters are kept with nothing after their
    // "=".
    EXPECT_EQ(InformationAddressFor(rig.program.requests.ServiceRoot(), "", ""),
              server.Address("/Liaison/ZVQEL/connectINFO.php?IdS=&PT2="));
}
