// The launcher: its update check against the maker's server, the offer, the start of the
// updater, and the way to the main window whatever the server does.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMessageBox>

#include "protocol/replycoding.h"
#include "shell/productinfo.h"
#include "shell/settingsstore.h"
#include "tests/support/accessibility.h"
#include "tests/support/guitesting.h"
#include "tests/support/mainwindowrig.h"
#include "tests/support/makerserverrig.h"
#include "tests/support/testserver.h"

namespace {

// Builds the JSON that the data folder hands to the test server: a product entry whose version and
// major flag vary, an updater entry, and the keys given as raw JSON text. With the default "0.7"
// against a check that reports "0.6" (the body tested in LauncherRules), an offer is expected;
// passing "0.6" gives the no-update case.
std::string Config(bool major, const char* keys, const char* version = "0.7") {
    // Plain concatenation, so keys must already be valid JSON: "[17, 42]" makes the tail read
    // "keys": [17, 42]}.
    return std::string(R"({"product": {"number": 41, "version": ")") + version + R"(", "major": )" +
           (major ? "true" : "false") +
           R"(, "offer": "offre.html", "package": "v0.7"},
               "updater": {"number": 101, "version": "1.2", "package": "u1.2"},
               "info": "info.html", "keys": )" +
           keys + "}";
}

// Each test owns a rig whose program holds the launcher form. Tests point the program at a server
// through the site root environment variable, start it, and then check which of three ends was
// reached: main window, offer panel or ended signal.
class Launcher : public ::testing::Test {
protected:
    // Shows the launcher against a server and waits until the check has ended one way or
    // another.
    void StartAgainst(const std::string& root) {
        // The root is read from the environment, so it is set before program.Start and cleared in
        // TearDown; the overwrite flag 1 replaces any value a test left behind.
        setenv("QUENBY_SITE_ROOT", root.c_str(), 1);
        // Counts ended signals, so a test can tell the program ended rather than opened a window.
        QObject::connect(&launcher, &TFormLaucher::ended, [this] { ++terminated; });
        // Records each start as "program|parameters" and returns true as a successful start would;
        // no process is run unless a test swaps in ShellOpen afterwards.
        launcher.SetProgramStarter([this](const std::string& program, const std::string& parameters) {
            started.push_back(program + "|" + parameters);
            return true;
        });
        program.Start();
        // Waits up to 5 s for one of the ends. An ASSERT in a void helper only returns from the
        // helper, so the calling test goes on and fails on its own checks.
        ASSERT_TRUE(QTest::qWaitFor([this] { return Ended(); }, 5000));
    }
    // Cleared after every test, including those that set the variable themselves inside loops.
    void TearDown() override { unsetenv("QUENBY_SITE_ROOT"); }

    // Any one of the three ends counts; Interf is checked first because the main window exists
    // only on some paths.
    bool Ended() const {
        return (program.Interf && program.Interf->isVisible()) ||
               Named<Panel>(&launcher, "PanelUPDATE")->isVisible() || terminated > 0;
    }
    bool MainWindowShown() const { return program.Interf && program.Interf->isVisible(); }
    // The offer page in the rig's folder; some tests put a directory at this path to block
    // writing.
    fs::path OfferFile() const { return fs::path(rig.folder.filePath("maj.htm").toStdString()); }

    // The 400 ms timing is shorter than the 1500 ms delay of the slow servers below, which the
    // guard test relies on; QuittingDuringTheCheckEndsAtOnce raises the guard with SetGuard to
    // keep its check pending.
    MainWindowRig rig{ProgramTimings{HttpPageSource::DefaultWatchdog, std::chrono::milliseconds(400)}};
    // Declared after rig, so these references bind to an already constructed member, as members
    // are initialised in declaration order.
    AnalysisProgram& program = rig.program;
    TFormLaucher& launcher = program.FormLaucher;
    int terminated = 0;
    std::vector<std::string> started;
};

}  // namespace

// Pure rules with no server: the check body, decoding of an offer reply, the offer page text and
// the updater command line.
TEST(LauncherRules, OfferReplyAndUpdaterCommand) {
    EXPECT_EQ(UpdateCheckBody(), "produit=41&version=0.6");
    ReplyWriter writer(0, 7);  // a key of 0: the fields start at 41
    // Two numbers then three texts; the expected offer is not major and keeps only the first two
    // texts as lines, so "0.7" is not a line.
    writer.WriteNumber(2);
    writer.WriteNumber(0);
    writer.WriteText("<p>Nouveau</p>", 41);
    writer.WriteText("", 41);
    writer.WriteText("0.7", 41);
    const UpdateOffer offer = ReadUpdateOffer(writer.Bytes());
    EXPECT_TRUE(offer.offered);
    EXPECT_FALSE(offer.major);
    EXPECT_EQ(offer.lines, (std::vector<std::string>{"<p>Nouveau</p>", ""}));
    // Each line is followed by CRLF between "<html>" and "</html>", so the empty line adds a bare
    // "\r\n".
    EXPECT_EQ(OfferPageText(offer), "<html>\r\n<p>Nouveau</p>\r\n\r\n</html>\r\n");
    // Cut anywhere, the reply offers nothing.
    for (size_t cut = 0; cut < writer.Bytes().size(); ++cut)
        EXPECT_FALSE(ReadUpdateOffer(writer.Bytes().substr(0, cut)).offered) << cut;

    // A slash is added only when the folder lacks one: "/opt/q" gives "/opt/q/morvaneupdater".
    EXPECT_EQ(UpdaterFile("/opt/Quenby Ardentis/"), "/opt/Quenby Ardentis/morvaneupdater");
    EXPECT_EQ(UpdaterFile("/opt/q"), "/opt/q/morvaneupdater");
    // Each space of the program path becomes '?', keeping the path one token, then a space and the
    // product number 41 follow; backslashes of the Windows path are left as they are.
    EXPECT_EQ(UpdaterParameters("/opt/Quenby Ardentis/Quenby_Ardentis"),
              "/opt/Quenby?Ardentis/Quenby_Ardentis 41");
    EXPECT_EQ(UpdaterParameters("C:\\Program Files\\App\\x.exe"), "C:\\Program?Files\\App\\x.exe 41");
}

// With the config version equal to the reported "0.6" no offer is made: the launcher hides and
// disables itself, writes no offer file and fills the main window from stored settings.
TEST_F(Launcher, NoUpdateOpensTheMainWindowWithTheLastInputs) {
    DataFolder data(Config(false, "[17, 42]", "0.6"));
    RunningServer server(data.path);
    // Written before Start; nothing is stored for PAGE2, and its field is expected empty.
    WriteSetting(program.registry, "U1", "http://www.plage.example/");
    // Accented Latin and Cyrillic text checks that stored settings keep non-ASCII characters.
    WriteSetting(program.registry, "MC", "hôtel отель");
    StartAgainst(server.Root());

    ASSERT_TRUE(MainWindowShown());
    EXPECT_FALSE(launcher.isVisible());
    EXPECT_FALSE(launcher.isEnabled());
    EXPECT_FALSE(Named<Panel>(&launcher, "PanelUPDATE")->isVisible());
    EXPECT_FALSE(fs::exists(OfferFile()));
    EXPECT_EQ(Named<QLineEdit>(program.Interf.get(), "PAGE")->text(), "http://www.plage.example/");
    EXPECT_EQ(Named<QLineEdit>(program.Interf.get(), "PAGE2")->text(), "");  // absent: the field is emptied
    EXPECT_EQ(Named<QLineEdit>(program.Interf.get(), "MC")->text(), QStringLiteral("hôtel отель"));
    // The service root is the site root plus a fixed path, the same path at which the keyboard
    // test's server takes messages.
    EXPECT_EQ(program.requests.ServiceRoot(), server.Root() + "Liaison/ZVQEL/");
    EXPECT_EQ(program.Interf->NextInformationLoad(), std::chrono::milliseconds(50000));
    // The log line shows the check was a POST to the update script and got status 200.
    EXPECT_TRUE(server.Logged("127.0.0.1 POST /update/updateproduit.php 200"));
    EXPECT_TRUE(program.MessForm != nullptr);
}

// Four combinations of major flag and keys, each with a fresh rig, server and root, so no state
// carries from one to the next.
TEST_F(Launcher, AnOfferIsWrittenAndShown) {
    for (const bool major : {false, true}) {
        // The expected page bytes are the same for both key arrays, so the written page must not
        // depend on the keys.
        for (const char* keys : {"[17, 42]", "[0, 200]"}) {
            SCOPED_TRACE(std::string(major ? "major " : "") + keys);
            MainWindowRig local{ProgramTimings{}};
            TFormLaucher& form = local.program.FormLaucher;
            DataFolder data(Config(major, keys));
            RunningServer server(data.path);
            // Set here directly rather than through StartAgainst; TearDown still clears it after
            // the loop.
            setenv("QUENBY_SITE_ROOT", server.Root().c_str(), 1);
            local.program.Start();
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return Named<Panel>(&form, "PanelUPDATE")->isVisible(); }, 5000));
            EXPECT_EQ(ReadBytes(fs::path(local.folder.filePath("maj.htm").toStdString())),
                      "<html>\r\n<h1>Version 0.7</h1>\r\n\r\n<p>Plus rapide.</p>\r\n</html>\r\n");
            EXPECT_EQ(form.OfferPage(), fs::path(local.folder.filePath("maj.htm").toStdString()));
            EXPECT_TRUE(Named<HtmlView>(&form, "WebBrowser1")->toPlainText().contains("Plus rapide."));
            // The decline button shows only for a minor update and the major notice only for a
            // major one; update and quit show in both.
            EXPECT_EQ(Named<ShapedButton>(&form, "BouttonPasMAJ")->isVisible(), !major);
            EXPECT_EQ(Named<QLabel>(&form, "LabelMajeure")->isVisible(), major);
            EXPECT_TRUE(Named<ShapedButton>(&form, "IAeverButton3")->isVisible());
            EXPECT_TRUE(Named<ShapedButton>(&form, "IAeverButton2")->isVisible());
            // While the offer is on screen no main window has been created.
            EXPECT_FALSE(local.program.Interf);
        }
    }
}

// Declining opens the main window without the ended signal, so terminated stays 0.
TEST_F(Launcher, DecliningAMinorUpdateOpensTheMainWindow) {
    DataFolder data(Config(false, "[3, 4]"));
    RunningServer server(data.path);
    StartAgainst(server.Root());
    ASSERT_TRUE(Named<Panel>(&launcher, "PanelUPDATE")->isVisible());
    launcher.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&launcher));
    QTest::keyClick(&launcher, Qt::Key_N, Qt::AltModifier);  // "&Ne pas mettre à jour"
    EXPECT_TRUE(MainWindowShown());
    EXPECT_FALSE(launcher.isVisible());
    EXPECT_EQ(terminated, 0);
}

TEST_F(Launcher, UpdatingStartsTheUpdaterAndEndsTheProgram) {
    DataFolder data(Config(true, "[3, 4]"));
    RunningServer server(data.path);
    StartAgainst(server.Root());
    ASSERT_TRUE(Named<Panel>(&launcher, "PanelUPDATE")->isVisible());
    // Set after the panel appears and before the key; the path and folder with spaces feed the
    // updater command expected below.
    launcher.SetProgramPlace("/opt/Quenby Ardentis/Quenby_Ardentis", "/opt/Quenby Ardentis/");
    launcher.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&launcher));
    QTest::keyClick(&launcher, Qt::Key_N, Qt::AltModifier);  // a major update cannot be declined
    EXPECT_FALSE(MainWindowShown());
    QTest::keyClick(&launcher, Qt::Key_M, Qt::AltModifier);  // "&Mettre à jour"
    EXPECT_EQ(started, (std::vector<std::string>{
                           "/opt/Quenby Ardentis/morvaneupdater|/opt/Quenby?Ardentis/Quenby_Ardentis 41"}));
    // One ended signal and no main window: the program stops after starting the updater.
    EXPECT_EQ(terminated, 1);
    EXPECT_FALSE(program.Interf);
}

// Uses the real detached start: a shell script writes each argument it receives on its own line,
// showing how the command line was split.
TEST_F(Launcher, TheUpdaterStartsFromAFolderWithASpace) {
    TemporaryFolder install("quenby-install");
    const fs::path folder = install.path / "Mon Dossier";
    const fs::path record = install.path / "arguments.txt";
    Write(folder / "Quenby_Ardentis", "");
    Write(folder / "morvaneupdater",
          "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + record.string() + "'\n");
    // owner_all gives the owner read, write and execute, so the script can be run.
    fs::permissions(folder / "morvaneupdater", fs::perms::owner_all);
    DataFolder data(Config(false, "[3, 4]"));
    RunningServer server(data.path);
    StartAgainst(server.Root());
    // Set after StartAgainst because StartAgainst installs the recording starter, which would
    // replace ShellOpen if set earlier.
    launcher.SetProgramStarter(ShellOpen);  // the real start, detached
    launcher.SetProgramPlace((folder / "Quenby_Ardentis").string(), folder.string() + "/");
    QTest::mouseClick(Named<ShapedButton>(&launcher, "IAeverButton3"), Qt::LeftButton);
    EXPECT_EQ(terminated, 1);
    // The start is detached, so the record file is polled for up to 5 s until the last argument
    // "41" has been written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadBytes(record).find("41\n") != std::string::npos; }, 5000));
    // Two arguments: the path with '?' in place of the space, kept whole, then 41.
    EXPECT_EQ(ReadBytes(record), install.path.string() + "/Mon?Dossier/Quenby_Ardentis\n41\n");
}

// Nothing listens on loopback port 1, so the connection is refused; CloseNextBox closes the error
// box, after which the main window opens.
TEST_F(Launcher, AnUnreachableServerIsToldThenTheMainWindowOpens) {
    ClosedBox box;
    const auto watch = CloseNextBox(box);
    StartAgainst("http://127.0.0.1:1/");
    EXPECT_TRUE(QTest::qWaitFor([this] { return MainWindowShown(); }, 5000));
    EXPECT_EQ(box.title, "Quenby Ardentis");
    EXPECT_EQ(box.text, QString::fromUtf8("Connexion refusée par 127.0.0.1:1"));
}

// A 500 status goes through the same box as a refused connection, showing the status line.
TEST_F(Launcher, AnErrorStatusIsToldLikeAnyFailure) {
    TestServer server;
    server.Http().Post("/update/updateproduit.php",
                       [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    server.Start();
    ClosedBox box;
    const auto watch = CloseNextBox(box);
    StartAgainst(server.Address("/"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return MainWindowShown(); }, 5000));
    EXPECT_EQ(box.text, "500 Internal Server Error");
}

TEST_F(Launcher, TheGuardOpensTheMainWindowSilently) {
    TestServer server;
    server.Http().Post("/update/updateproduit.php", [](const httplib::Request&, httplib::Response& res) {
        // Answers after 1500 ms, past the rig's 400 ms timing, so the request is expected to time
        // out without any box.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        res.set_content("late", "text/plain");
    });
    server.Start();
    bool boxShown = false;
    // Any modal is closed at once so the test cannot block on it, and its appearance is recorded.
    const auto watch = WhenModal([&](QWidget* modal) {
        boxShown = true;
        modal->close();
    });
    StartAgainst(server.Address("/"));
    EXPECT_TRUE(MainWindowShown());
    EXPECT_TRUE(program.requests.TimedOut());
    EXPECT_FALSE(boxShown);
}

TEST_F(Launcher, AShortReplyOffersNothing) {
    TestServer server;
    server.Http().Post("/update/updateproduit.php", [](const httplib::Request&, httplib::Response& res) {
        // The explicit length 9 keeps the embedded zero bytes that a C string constructor would
        // stop at.
        res.set_content(std::string("\x05\x06\x00\x02\x00\x00\x00\x09<p>", 9), "application/octet-stream");
    });
    server.Start();
    StartAgainst(server.Address("/"));
    EXPECT_TRUE(MainWindowShown());
    EXPECT_FALSE(fs::exists(OfferFile()));
}

// A directory at the offer path makes writing there fail; with two folders given, the page is
// expected in the second, cache/Quenby/maj.htm.
TEST_F(Launcher, TheOfferGoesToTheCacheWhenTheWorkingFolderRefusesIt) {
    TemporaryFolder cache("quenby-cache");
    fs::create_directory(OfferFile());  // a folder in the way: the file cannot be written there
    // Set before the start so the check uses these folders.
    launcher.SetOfferFolders({OfferFile().parent_path(), cache.path / "Quenby"});
    DataFolder data(Config(false, "[3, 4]"));
    RunningServer server(data.path);
    StartAgainst(server.Root());
    ASSERT_TRUE(Named<Panel>(&launcher, "PanelUPDATE")->isVisible());
    EXPECT_EQ(launcher.OfferPage(), cache.path / "Quenby" / "maj.htm");
    EXPECT_NE(ReadBytes(launcher.OfferPage()).find("Plus rapide"), std::string::npos);
}

// Only the blocked folder is given, so the page has nowhere to go and the test expects the program
// to end after a message.
TEST_F(Launcher, AnOfferThatCannotBeWrittenAnywhereEndsTheProgram) {
    fs::create_directory(OfferFile());
    launcher.SetOfferFolders({OfferFile().parent_path()});
    DataFolder data(Config(false, "[3, 4]"));
    RunningServer server(data.path);
    QString message;
    // Captures the message form's text and closes each modal with done(1), so the start can go on.
    const auto watch = WhenModal([&](QWidget* modal) {
        if (auto* form = dynamic_cast<TMessForm*>(modal))
            message = Named<QPlainTextEdit>(form, "Memo1")->toPlainText();
        static_cast<QDialog*>(modal)->done(1);
    });
    StartAgainst(server.Root());
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(message.startsWith("La page de la mise à jour ne peut pas être enregistrée"))
        << message.toStdString();
    EXPECT_FALSE(Named<Panel>(&launcher, "PanelUPDATE")->isVisible());
    EXPECT_FALSE(program.Interf);
}

TEST_F(Launcher, QuittingDuringTheCheckEndsAtOnce) {
    TestServer server;
    server.Http().Post("/update/updateproduit.php", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // Four zero bytes, with the length given for the same reason as the short reply above.
        res.set_content(std::string("\0\0\0\0", 4), "application/octet-stream");
    });
    server.Start();
    // A 10 s guard cannot fire before the click, so only the quit button can end the check.
    program.requests.SetGuard(std::chrono::milliseconds(10000));
    bool boxShown = false;
    const auto watch = WhenModal([&](QWidget* modal) {
        boxShown = true;
        modal->close();
    });
    // The click comes while the check waits for its answer.
    QElapsedTimer sinceClick;
    // Every 20 ms: the first time a request is pending, the timer starts and Quitter is clicked;
    // isValid keeps the click to one.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!program.requests.Pending() || sinceClick.isValid()) return;
        sinceClick.start();
        QTest::mouseClick(Named<ShapedButton>(&launcher, "IAeverButton2"), Qt::LeftButton);
    });
    poll.start(20);
    StartAgainst(server.Address("/"));
    EXPECT_EQ(terminated, 1);
    EXPECT_FALSE(program.requests.Pending());
    // Under 1000 ms, less than the server's 1500 ms delay, so quitting did not wait for the reply.
    EXPECT_LT(sinceClick.elapsed(), 1000);
    // Lets queued events run so a late box would appear before boxShown is read.
    QTest::qWait(50);
    EXPECT_FALSE(boxShown);
    EXPECT_FALSE(program.Interf);
}

// No start is made, so the fixed size, flags, texts and panel geometry are those of the unstarted
// form.
TEST_F(Launcher, TheWindow) {
    EXPECT_EQ(launcher.size(), QSize(650, 531));
    EXPECT_TRUE(launcher.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(launcher.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(Named<QLabel>(&launcher, "LabelTitre")->text(), "Quenby Ardentis");
    EXPECT_TRUE(Named<QLabel>(&launcher, "LabelVersion")->text().contains(ProductVersion));
    EXPECT_EQ(Named<QLabel>(&launcher, "LabelBeta")->text(), "VERSION BETA ");
    EXPECT_TRUE(Named<QLabel>(&launcher, "LabelBeta")->font().italic() &&
                Named<QLabel>(&launcher, "LabelBeta")->font().bold());
    EXPECT_EQ(Named<Panel>(&launcher, "PanelUPDATE")->size(), QSize(613, 441));
    EXPECT_EQ(Named<HtmlView>(&launcher, "WebBrowser1")->size(), QSize(582, 337));
    EXPECT_EQ(Named<QLabel>(&launcher, "LabelMajeure")->text(),
              "Cette mise à jour \"majeure\" doit être réalisée.\nCliquez sur \"Mettre à jour\".");
    EXPECT_EQ(Named<QLabel>(&launcher, "LabelMajeure")->geometry().topLeft().x(),
              Named<ShapedButton>(&launcher, "BouttonPasMAJ")->x());
    EXPECT_FALSE(Named<ImageView>(&launcher, "ImageProduit")->Picture().isNull());
    EXPECT_FALSE(program.Interf);  // created by the launcher only
}

namespace {

// The keys reach the widget that has the focus, as they do under a window system.
void PressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The application's focus widget, or the window when nothing has the focus.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : window, key, modifiers);
}

}  // namespace

TEST_F(Launcher, TheKeyboardDrivesTheOffer) {
    // Each case runs on a fresh rig; updates means one start and one ended signal, declines means
    // a visible main window.
    const struct {
        const char* what;
        bool major;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool updates;
        bool declines;
    } cases[] = {
        {"Alt+M", false, Qt::Key_M, Qt::AltModifier, true, false},
        {"Return on the focus", false, Qt::Key_Return, Qt::NoModifier, true, false},
        {"Space on the focus", true, Qt::Key_Space, Qt::NoModifier, true, false},
        {"Enter on the keypad", false, Qt::Key_Enter, Qt::KeypadModifier, true, false},
        {"Alt+N", false, Qt::Key_N, Qt::AltModifier, false, true},
        {"Alt+N on a major update", true, Qt::Key_N, Qt::AltModifier, false, false},
        {"Escape", false, Qt::Key_Escape, Qt::NoModifier, false, true},
        {"Escape on a major update", true, Qt::Key_Escape, Qt::NoModifier, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindowRig local{ProgramTimings{}};
        TFormLaucher& form = local.program.FormLaucher;
        std::vector<std::string> starts;
        form.SetProgramStarter([&](const std::string& program, const std::string&) {
            starts.push_back(program);
            return true;
        });
        int ended = 0;
        QObject::connect(&form, &TFormLaucher::ended, [&] { ++ended; });
        DataFolder data(Config(c.major, "[3, 4]"));
        RunningServer server(data.path);
        setenv("QUENBY_SITE_ROOT", server.Root().c_str(), 1);
        local.program.Start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Named<Panel>(&form, "PanelUPDATE")->isVisible(); }, 5000));
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // The update button starts with the focus, which is why Return, Space and keypad Enter
        // update.
        EXPECT_EQ(QApplication::focusWidget(), Named<ShapedButton>(&form, "IAeverButton3"));
        PressKey(&form, c.key, c.modifiers);
        EXPECT_EQ(starts.size(), c.updates ? 1u : 0u);
        EXPECT_EQ(ended, c.updates ? 1 : 0);  // never "Quitter" alone
        EXPECT_EQ(local.program.Interf != nullptr && local.program.Interf->isVisible(), c.declines);
    }
}

TEST_F(Launcher, TheOfferAsAScreenReaderHearsIt) {
    DataFolder data(Config(false, "[3, 4]"));
    RunningServer server(data.path);
    StartAgainst(server.Root());
    ASSERT_TRUE(Named<Panel>(&launcher, "PanelUPDATE")->isVisible());
    for (const char* name : {"Mettre à jour", "Ne pas mettre à jour", "Quitter"}) {
        QAccessibleInterface* button = ShownControl(&launcher, QString::fromUtf8(name), QAccessible::Button);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(HeardOf(button).actions.contains(QAccessibleActionInterface::pressAction())) << name;
    }
    EXPECT_NE(ShownControl(&launcher, "Nouvelle version", QAccessible::StaticText), nullptr);
    // Pressed through its action, "Ne pas mettre à jour" opens the main window.
    ShownControl(&launcher, QString::fromUtf8("Ne pas mettre à jour"), QAccessible::Button)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(MainWindowShown());
    EXPECT_EQ(terminated, 0);
}

// Keys must not reach a hidden or disabled button, whether sent as shortcuts to the form or to the
// button itself.
TEST_F(Launcher, AHiddenOrDisabledButtonTakesNoKey) {
    MainWindowRig local{ProgramTimings{}};
    TFormLaucher& form = local.program.FormLaucher;
    int ended = 0;
    QObject::connect(&form, &TFormLaucher::ended, [&] { ++ended; });
    int starts = 0;
    // ++starts is at least 1, so the starter always returns true while counting calls.
    form.SetProgramStarter([&](const std::string&, const std::string&) { return ++starts > 0; });
    form.SetStartDelay(std::chrono::hours(1));  // no check: the offer stays hidden
    local.program.Start();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_FALSE(Named<Panel>(&form, "PanelUPDATE")->isVisible());
    // The panel is hidden, so these shortcuts must neither open the main window nor end the
    // program.
    QTest::keyClick(&form, Qt::Key_M, Qt::AltModifier);
    QTest::keyClick(&form, Qt::Key_N, Qt::AltModifier);
    EXPECT_FALSE(local.program.Interf);
    EXPECT_EQ(ended, 0);
    // Keys sent to the hidden button itself.
    QTest::keyClick(Named<ShapedButton>(&form, "IAeverButton3"), Qt::Key_Return);
    QTest::keyClick(Named<ShapedButton>(&form, "BouttonPasMAJ"), Qt::Key_Space);
    EXPECT_FALSE(local.program.Interf);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(starts, 0);
    // Disabled, Quitter takes neither Alt+Q nor Return; enabled again, Alt+Q ends the program
    // once.
    Named<ShapedButton>(&form, "IAeverButton2")->setEnabled(false);
    QTest::keyClick(&form, Qt::Key_Q, Qt::AltModifier);
    QTest::keyClick(Named<ShapedButton>(&form, "IAeverButton2"), Qt::Key_Return);
    EXPECT_EQ(ended, 0);
    Named<ShapedButton>(&form, "IAeverButton2")->setEnabled(true);
    QTest::keyClick(&form, Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(ended, 1);
}

TEST_F(Launcher, TheMajorUpdateNoticeStaysInsideThePanel) {
    // The panel rectangle less a 15 px margin on each side.
    const QRect inside = Named<Panel>(&launcher, "PanelUPDATE")->rect().adjusted(15, 15, -15, -15);
    const QRect label = Named<QLabel>(&launcher, "LabelMajeure")->geometry();
    EXPECT_TRUE(inside.contains(label))
        << label.x() << "," << label.y() << " " << label.width() << "x" << label.height();
    // The wrapped text's height at the label's width fits its height, so no line is cut.
    EXPECT_LE(Named<QLabel>(&launcher, "LabelMajeure")->heightForWidth(label.width()), label.height());
    EXPECT_EQ(label.left(), Named<ShapedButton>(&launcher, "BouttonPasMAJ")->x());
    EXPECT_EQ(label.right(), Named<HtmlView>(&launcher, "WebBrowser1")->geometry().right());
    EXPECT_TRUE(Named<QLabel>(&launcher, "LabelMajeure")->wordWrap());
}

// The program started as its main starts it ends when the launcher's "Quitter" is pressed, or
// when the main window it opened is closed.
TEST(ProgramStart, TheProgramEndsWithItsWindows) {
    // Both ends are run; each pass points at a refused address, and the hour-long start delay
    // keeps any check from running.
    for (const bool throughTheMainWindow : {false, true}) {
        SCOPED_TRACE(throughTheMainWindow ? "main window closed" : "Quitter");
        setenv("QUENBY_SITE_ROOT", "http://127.0.0.1:1/", 1);
        MainWindowRig rig{ProgramTimings{}};
        TFormLaucher& launcher = rig.program.FormLaucher;
        launcher.SetStartDelay(std::chrono::hours(1));  // no check
        rig.program.Start();
        EXPECT_TRUE(launcher.isVisible());
        // A zero delay runs the action once exec below has started the event loop; the ASSERT
        // inside only returns from this lambda.
        QTimer::singleShot(0, &launcher, [&] {
            if (throughTheMainWindow) {
                launcher.LaunchMainWindow();
                ASSERT_TRUE(rig.program.Interf && rig.program.Interf->isVisible());
                rig.program.Interf->close();
            } else {
                Named<ShapedButton>(&launcher, "IAeverButton2")->Press();
            }
        });
        // Exits with 1 after 10 s, so a program that never ends fails the EXPECT below instead of
        // hanging.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QApplication::exit(1); });
        guard.start(10000);
        // 0 means the program ended the loop itself; the guard's exit gives 1.
        EXPECT_EQ(QApplication::exec(), 0);
        unsetenv("QUENBY_SITE_ROOT");
    }
}

