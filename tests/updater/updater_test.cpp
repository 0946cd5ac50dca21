// The updater's window against a maker's server on 127.0.0.1, with a product folder of the
// test's own: the whole path from the check to the restart as the window shows it (status line,
// bars, messages), the command line, the proxy panel and its settings file, keys, clicks and
// closing during the work. The session's own decisions are tested without a window in
// updatesession_test.cpp.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <atomic>
#include <random>
#include <set>

#include "platform/application.h"
#include "platform/installtransaction.h"
#include "platform/packagesignature.h"
#include "protocol/packagestatement.h"
#include "protocol/replycoding.h"
#include "tests/support/accessibility.h"
#include "tests/support/guitesting.h"
#include "tests/support/makerserverrig.h"
#include "tests/support/testserver.h"
#include "tests/support/ziptesting.h"
#include "tests/updater/updatertesting.h"
#include "updater/Unit1.h"
#include "updater/UnitTrelvoCrypto.h"
#include "updater/updatercheck.h"

namespace {

class Updater : public ::testing::Test {
protected:
    void SetUp() override {
        InstallProduct(app);
        Application::Instance()->OnException = Application::ShowExceptionBox;
    }
    void TearDown() override {
        form.reset();
        QDir::setCurrent(previous);
        unsetenv("QUENBY_SITE_ROOT");
    }

    // Starts the updater against the server with the launcher's command line, and lets it run
    // until it waits for the user or has ended. True when the window stays.
    bool Start(const std::string& root, std::vector<std::string> args = {}) {
        MakeForm(root);
        form->Session().PublicKey = publicKey;
        if (args.empty()) args = {CommandPath(), "41"};
        if (form->FormCreate(args)) Settle();
        return !form->Ended();
    }

    // The updater's window against the server, its messages, started programs and end recorded.
    void MakeForm(const std::string& root) {
        setenv("QUENBY_SITE_ROOT", root.c_str(), 1);
        form = std::make_unique<TForm1>(timings);
        form->ShowMessageBox = [this](const std::string& text) { messages.push_back(text); };
        form->Session().StartProgram = [this](const std::string& program, const std::string& parameters) {
            started.push_back(program + "|" + parameters);
            return true;
        };
        form->OnTerminate = [this] { ++terminated; };
    }

    // Runs the event loop until the program ends, 10 s at most.
    void RunUntilTerminated() {
        QElapsedTimer overall;
        overall.start();
        while (terminated == 0 && overall.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // Runs the event loop until the session waits for the user (after a failure) or has ended.
    void Settle() {
        QElapsedTimer waited;
        waited.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        } while (!Settled() && waited.elapsed() < 20000);
        ASSERT_TRUE(Settled()) << StateName(form->Session().State());
    }
    bool Settled() const {
        const UpdateState state = form->Session().State();
        return form->Ended() || (state == UpdateState::Failed && form->Session().CanRetry());
    }

    std::string CommandPath() const { return CommandLinePath((app / "Quenby_Ardentis").string()); }

    template <typename Widget = QWidget>
    Widget* Child(const char* name) const {
        Widget* widget = form->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    bool PanelShown() const { return Child("pANELGlobProxy")->isVisible(); }
    QString Status() const { return Child<QLabel>("LabelEtat")->text(); }

    void ExpectNothingInstalled(const char* what) const { ::ExpectNothingInstalled(app, started, what); }

    QString previous = QDir::currentPath();
    TemporaryFolder install{"quenby-updater"};
    fs::path app = install.path / "Mon App";
    UpdaterTimings timings = TestTimings();
    std::unique_ptr<TForm1> form;
    std::string publicKey;  // packages unsigned, unless a test says otherwise
    std::vector<std::string> messages;
    std::vector<std::string> started;
    int terminated = 0;
};

}  // namespace

TEST_F(Updater, TheProductIsDownloadedInstalledAndStartedAgain) {
    DataFolder data(ConfigWithUpdater("1.2"));
    MakeZip(data.path / "packages" / "v0.7" / "41.zip", kProductPackage);
    RunningServer server(data.path);
    EXPECT_FALSE(Start(server.Root()));

    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(started, std::vector<std::string>{(app / "Quenby_Ardentis").string() + "|MAJ"});
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(ReadBytes(app / "Quenby_Ardentis"), "#!/bin/sh\necho 0.7\n");
    EXPECT_EQ(fs::status(app / "Quenby_Ardentis").permissions(), static_cast<fs::perms>(0755));
    EXPECT_EQ(ReadBytes(app / "data" / "x.txt"), "x");
    EXPECT_FALSE(fs::exists(app / "readme.txt"));
    EXPECT_TRUE(fs::exists(app / "41" / "readme.txt"));
    EXPECT_FALSE(fs::exists(app / "41.zip"));
    EXPECT_EQ(form->Session().PackageFileName(), "41.zip");
    EXPECT_EQ(form->Session().State(), UpdateState::Ended);
    EXPECT_EQ(QDir::currentPath().toStdString(), app.string());
    EXPECT_EQ(Status(), "Installation de la mise à jour");
    auto* bar = Child<QProgressBar>("ProgressBar1");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), static_cast<int>(fs::file_size(data.path / "packages/v0.7/41.zip")));
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(Child("ProgressBar2")->isVisible());
    EXPECT_FALSE(PanelShown());
    // A first start makes the settings file: 19 bytes, the owner's only.
    EXPECT_EQ(fs::file_size(app / "ProxyUPD.prm"), 19u);
    EXPECT_EQ(fs::status(app / "ProxyUPD.prm").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(server.Logged("127.0.0.1 GET /Liaison/MajLogIcieL/v0.7/41.zip 200"));
    EXPECT_EQ(server.Log(3).size(), 3u);
}

TEST_F(Updater, TheCommandLine) {
    EXPECT_FALSE(Start("http://127.0.0.1:1/", {"seul"}));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(terminated, 1);

    terminated = 0;
    EXPECT_FALSE(Start("http://127.0.0.1:1/", {CommandPath(), "quarante et un"}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("\"quarante et un\" n'est pas un nombre"), std::string::npos);
    EXPECT_EQ(terminated, 1);

    messages.clear();
    EXPECT_FALSE(Start("http://127.0.0.1:1/", {"Quenby_Ardentis", "41"}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("ne désigne pas de dossier"), std::string::npos);
}

TEST_F(Updater, AFailedProductCheckIsToldAndCanBeRetried) {
    std::atomic<int> status{500};
    TestServer server;
    server.Http().Post("/Liaison/MajLogIcieL/updateINFO.php",
                       [&](const httplib::Request& req, httplib::Response& res) {
                           if (req.body == "produit=101&version=1.2") {
                               res.set_content(CheckReply(101, "", "u1.2"), "application/octet-stream");
                           } else if (status == 200) {
                               res.set_content(CheckReply(41, "0.7", "v0.7"), "application/octet-stream");
                           } else {
                               res.status = status;
                           }
                       });
    const fs::path package = install.path / "41.zip";
    MakeZip(package, kProductPackage);
    server.Http().Get("/Liaison/MajLogIcieL/v0.7/41.zip",
                      [&](const httplib::Request&, httplib::Response& res) {
                          res.set_content(ReadBytes(package), "application/zip");
                      });
    server.Start();
    EXPECT_TRUE(Start(server.Address("/")));
    EXPECT_EQ(messages, std::vector<std::string>{"500 Internal Server Error"});
    EXPECT_TRUE(PanelShown());
    EXPECT_TRUE(started.empty());

    status = 200;
    messages.clear();
    QTest::mouseClick(Child("IAeverButton1"), Qt::LeftButton);
    Settle();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(started.size(), 1u);
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(terminated, 1);
}

// After a failure the retry panel is at hand by keys alone, its fields named by their captions.
TEST_F(Updater, TheRetryPanelByKeysAndAsAScreenReaderHearsIt) {
    std::atomic<int> checks{0};
    TestServer server;
    server.Http().Post("/Liaison/MajLogIcieL/updateINFO.php",
                       [&](const httplib::Request&, httplib::Response& res) {
                           ++checks;
                           res.status = 500;
                       });
    server.Start();
    const AccessibleEvents heard;
    ASSERT_TRUE(Start(server.Address("/")));
    ASSERT_TRUE(PanelShown());
    // Each state was told to screen readers as it came, the failure last.
    const std::vector<HeardEvent> states = heard.Of(Child("LabelEtat"), QAccessible::NameChanged);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back().name, Status());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const auto focus = [] { return QApplication::focusWidget(); };
    const Heard retry = HeardOf(focus());
    EXPECT_EQ(retry.name, "Tenter à nouveau");
    EXPECT_EQ(retry.role, QAccessible::Button);
    EXPECT_TRUE(retry.actions.contains(QAccessibleActionInterface::pressAction()));
    EXPECT_EQ(HeardOf(Child("ProgressBar1")).name, "Téléchargement");
    EXPECT_EQ(HeardOf(Child("utilisateur")).name, "Utilisateur");
    EXPECT_EQ(HeardOf(Child("motdepasse")).name, "Mot de passe");

    // Back to "Utiliser un proxy HTTP": Space shows the proxy's fields, each named by its caption.
    for (int i = 0; i < 10 && HeardOf(focus()).name != "Utiliser un proxy HTTP"; ++i)
        QTest::keyClick(focus(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(HeardOf(focus()).role, QAccessible::CheckBox);
    ASSERT_FALSE(Child<QCheckBox>("ProxyOupas")->isChecked());
    QTest::keyClick(focus(), Qt::Key_Space);
    ASSERT_TRUE(Child("PanelPROXY")->isVisible());
    QTest::keyClick(focus(), Qt::Key_Tab);
    EXPECT_EQ(HeardOf(focus()).name, "Proxy");
    QTest::keyClick(focus(), Qt::Key_Tab);
    EXPECT_EQ(HeardOf(focus()).name, "Port");

    // Return in a field tries again, as "Tenter à nouveau" does.
    const int before = checks;
    QTest::keyClick(focus(), Qt::Key_Return);
    Settle();
    EXPECT_GT(checks, before);
    EXPECT_TRUE(PanelShown());
}

TEST_F(Updater, TheProxyPanelAndItsSettingsFile) {
    Write(app / "ProxyUPD.prm",
          ScrambleField("vrai", FieldStartValues[0]) + ScrambleField("relais", FieldStartValues[1]) +
              ScrambleField("3128", FieldStartValues[2]) + ScrambleField("", FieldStartValues[3]) +
              ScrambleField("", FieldStartValues[4]));
    EXPECT_TRUE(Start("http://127.0.0.1:1/"));
    EXPECT_EQ(messages, std::vector<std::string>{kNoConnection});
    ASSERT_TRUE(PanelShown());
    auto* useProxy = Child<QCheckBox>("ProxyOupas");
    auto* identification = Child<QCheckBox>("CheckIdtfHTTP");
    EXPECT_FALSE(useProxy->isChecked());  // "vrai" is not "VRAI"
    EXPECT_FALSE(Child("PanelPROXY")->isVisible());
    EXPECT_EQ(Child<QLineEdit>("EditProxy")->text(), "relais");
    EXPECT_EQ(form->Proxy().Host, "");
    EXPECT_FALSE(identification->isChecked());
    EXPECT_FALSE(Child("Panelsock")->isHidden());  // shown at first although its box is unchecked

    QTest::mouseClick(useProxy, Qt::LeftButton);
    EXPECT_TRUE(Child("PanelPROXY")->isVisible());
    EXPECT_EQ(form->Proxy().Host, "relais");
    QTest::mouseClick(identification, Qt::LeftButton);
    QTest::mouseClick(identification, Qt::LeftButton);
    EXPECT_FALSE(Child("Panelsock")->isVisible());
    QTest::mouseClick(useProxy, Qt::LeftButton);
    EXPECT_EQ(form->Proxy().Host, "");  // at once, and the file keeps the old values
    EXPECT_EQ(ReadBytes(app / "ProxyUPD.prm").substr(3, 4),
              ScrambleField("vrai", FieldStartValues[0]).substr(3));

    // Typed values and "Tenter à nouveau": saved, read again, tried again.
    QTest::mouseClick(useProxy, Qt::LeftButton);
    auto* user = Child<QLineEdit>("utilisateur");
    user->setFocus();
    TypeText(user, QStringLiteral("Hélène"));
    EXPECT_EQ(user->maxLength(), 255);
    messages.clear();
    QTest::mouseClick(Child("IAeverButton1"), Qt::LeftButton);
    Settle();
    const ProxySettingsRead read = ReadProxySettingsBytes(ReadBytes(app / "ProxyUPD.prm"));
    ASSERT_TRUE(read.complete);
    EXPECT_EQ(*read.fields[0], "VRAI");
    EXPECT_EQ(*read.fields[3], "Hélène");
    EXPECT_EQ(form->Proxy().User, "Hélène");
    EXPECT_EQ(messages, std::vector<std::string>{kNoConnection});  // the proxy "relais" is not there
}

TEST_F(Updater, ProxyCredentialsGoWithAUserEvenWithoutIdentification) {
    std::string authorization;
    TestServer proxy;
    proxy.Http().Post(".*", [&](const httplib::Request& req, httplib::Response& res) {
        authorization = req.get_header_value("Proxy-Authorization");
        // Credentials are given when the proxy asks for them.
        res.status = authorization.empty() ? 407 : 503;
        if (authorization.empty()) res.set_header("Proxy-Authenticate", "Basic realm=\"relais\"");
    });
    proxy.Start();
    Write(app / "ProxyUPD.prm",
          ProxySettingsBytes({true, "127.0.0.1", std::to_string(proxy.Port()), "marie", "s3cret"}));
    EXPECT_TRUE(Start("http://maker.example/"));
    EXPECT_EQ(authorization, "Basic bWFyaWU6czNjcmV0");
    EXPECT_FALSE(Child<QCheckBox>("CheckIdtfHTTP")->isChecked());
}

// Credentials in any script reach the proxy as they were typed, in UTF-8, from the file as from
// the panel.
TEST_F(Updater, ProxyCredentialsInAnyScriptReachTheProxyWhole) {
    std::vector<std::string> authorizations;
    TestServer proxy;
    proxy.Http().Post(".*", [&](const httplib::Request& req, httplib::Response& res) {
        const std::string authorization = req.get_header_value("Proxy-Authorization");
        if (!authorization.empty()) authorizations.push_back(authorization);
        res.status = authorization.empty() ? 407 : 503;
        if (authorization.empty()) res.set_header("Proxy-Authenticate", "Basic realm=\"relais\"");
    });
    proxy.Start();
    const auto basic = [](const std::string& user, const std::string& password) {
        return "Basic " + QByteArray::fromStdString(user + ":" + password).toBase64().toStdString();
    };
    Write(app / "ProxyUPD.prm",
          ProxySettingsBytes({true, "127.0.0.1", std::to_string(proxy.Port()), "Пётр", "пароль€"}));
    EXPECT_TRUE(Start("http://maker.example/"));
    EXPECT_EQ(form->Proxy().User, "Пётр");
    EXPECT_EQ(form->Proxy().Password, "пароль€");
    ASSERT_FALSE(authorizations.empty());
    EXPECT_EQ(authorizations.back(), basic("Пётр", "пароль€"));
    EXPECT_EQ(Child<QLineEdit>("motdepasse")->text(), QStringLiteral("пароль€"));

    // Typed in the panel, saved and tried again: the same.
    ASSERT_TRUE(PanelShown());
    {
        auto* password = Child<QLineEdit>("motdepasse");
        password->clear();
        password->setFocus();
        TypeText(password, QStringLiteral("密码Ω"));
        QTest::mouseClick(Child("IAeverButton1"), Qt::LeftButton);
        Settle();
        EXPECT_EQ(form->Proxy().Password, "密码Ω");
        EXPECT_EQ(authorizations.back(), basic("Пётр", "密码Ω"));
        EXPECT_EQ(*ReadProxySettingsBytes(ReadBytes(app / "ProxyUPD.prm")).fields[4], "密码Ω");
    }
}

TEST_F(Updater, ASettingsFileThatCannotBeWrittenIsNotRetriedForEver) {
    fs::create_directories(app / "ProxyUPD.prm");  // neither readable nor writable as a file
    EXPECT_TRUE(Start("http://127.0.0.1:1/"));
    EXPECT_EQ(messages, std::vector<std::string>{kNoConnection});
    EXPECT_EQ(form->Proxy().Host, "");
    // A cut file is rewritten whole from the panel, which holds the fields read before the cut.
    fs::remove(app / "ProxyUPD.prm");
    Write(app / "ProxyUPD.prm", ProxySettingsBytes({true, "relais", "3128", "", ""}).substr(0, 17));
    EXPECT_TRUE(Start("http://127.0.0.1:1/"));
    EXPECT_TRUE(Child<QCheckBox>("ProxyOupas")->isChecked());
    EXPECT_EQ(Child<QLineEdit>("EditProxy")->text(), "relais");
    EXPECT_EQ(fs::file_size(app / "ProxyUPD.prm"), ProxySettingsBytes({true, "relais", "", "", ""}).size());
}

TEST_F(Updater, DownloadsWithoutLengthOrAsAnImage) {
    const fs::path package = install.path / "41.zip";
    MakeZip(package, kProductPackage);
    TestServer server;
    OfferVersionSeven(server);
    std::string type = "application/zip";
    server.Http().Get("/Liaison/MajLogIcieL/v0.7/41.zip",
                      [&](const httplib::Request&, httplib::Response& res) {
                          const std::string bytes = ReadBytes(package);
                          res.set_chunked_content_provider(type, [bytes](size_t, httplib::DataSink& sink) {
                              sink.write(bytes.data(), bytes.size());
                              sink.done();
                              return true;
                          });
                      });
    server.Start();
    EXPECT_FALSE(Start(server.Address("/")));
    EXPECT_FALSE(Child("ProgressBar1")->isVisible());  // no length announced
    EXPECT_EQ(ReadBytes(app / "data" / "x.txt"), "x");

    // The local name is the updater's own, whatever the answer's type.
    type = "image/jpeg";
    fs::remove(app / "data" / "x.txt");
    started.clear();
    EXPECT_FALSE(Start(server.Address("/")));
    EXPECT_EQ(form->Session().PackageFileName(), "41.zip");
    EXPECT_EQ(ReadBytes(app / "data" / "x.txt"), "x");
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(Updater, APackageNotOnTheServerIsToldAsSuchAndNothingIsKept) {
    DataFolder data(ConfigWithUpdater("1.2"));  // no package published: the server answers 404
    RunningServer server(data.path);
    MakeForm(server.Root());
    form->Session().PublicKey = publicKey;
    // While the message is read, the download's bar says nothing was received.
    std::vector<bool> barFull;
    form->ShowMessageBox = [&](const std::string& text) {
        messages.push_back(text);
        const auto* bar = Child<QProgressBar>("ProgressBar1");
        barFull.push_back(bar->isVisible() && bar->value() == bar->maximum());
    };
    if (form->FormCreate({CommandPath(), "41"})) Settle();
    EXPECT_FALSE(form->Ended());
    EXPECT_EQ(messages, (std::vector<std::string>{kNotOnServer}));
    EXPECT_EQ(barFull, (std::vector<bool>{false}));
    ExpectNothingInstalled("error page");
    EXPECT_TRUE(PanelShown());
    // Nothing says that an installation runs any more.
    EXPECT_EQ(Status(), "Mise à jour interrompue");
    EXPECT_FALSE(Child("ProgressBar1")->isVisible());
    EXPECT_FALSE(Child("ProgressBar2")->isVisible());
    EXPECT_EQ(terminated, 0);
}

TEST_F(Updater, AFileThatCannotBeReplacedStopsTheInstallation) {
    DataFolder data(ConfigWithUpdater("1.2"));
    MakeZip(data.path / "packages" / "v0.7" / "41.zip", kProductPackage);
    RunningServer server(data.path);
    fs::remove(app / "Quenby_Ardentis");
    Write(app / "Quenby_Ardentis" / "occupe", "un dossier là où le programme doit aller");
    EXPECT_TRUE(Start(server.Root()));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find((app / "Quenby_Ardentis").string()), std::string::npos) << messages[0];
    EXPECT_TRUE(PanelShown());
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(Updater, KeysAndClicksDuringADownloadStartNothing) {
    const fs::path package = install.path / "41.zip";
    MakeZip(package,
            {{"PROGRAM/Quenby_Ardentis", "#!/bin/sh\necho 0.7\n" + std::string(20000, '#'), 0100755, true}});
    SlowPackageServer slow(ReadBytes(package));
    slow.failFirst = true;
    EXPECT_TRUE(Start(slow.server.Address("/")));
    ASSERT_EQ(slow.checks, 2);
    // "Tenter à nouveau": the panel hides; its button, hidden, may still hold the focus.
    ShapedButton* retry = Child<ShapedButton>("IAeverButton1");
    retry->setFocus();
    QTest::keyClick(retry, Qt::Key_Return);
    // The download runs in the event loop's nested waits, where timers fire: keys and clicks
    // come from a timer.
    int pressed = 0;
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        if (form->Session().State() != UpdateState::Downloading) return;
        QTest::keyClick(retry, Qt::Key_Return);
        QTest::keyClick(retry, Qt::Key_Space);
        QTest::mouseClick(retry, Qt::LeftButton);
        ++pressed;
    });
    presser.start(30);
    Settle();
    presser.stop();
    EXPECT_GT(pressed, 3);
    EXPECT_EQ(slow.checks, 4);  // the first try and the one retry
    EXPECT_EQ(messages, (std::vector<std::string>{kDownloadFailed, kInstallFailed}));
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(Updater, ClosingTheWindowEndsEverythingAtOnce) {
    const fs::path package = install.path / "41.zip";
    MakeZip(package, {{"PROGRAM/Quenby_Ardentis", std::string(200000, '#'), 0100755, true}});
    SlowPackageServer slow(ReadBytes(package));
    MakeForm(slow.server.Address("/"));
    ASSERT_TRUE(form->FormCreate({CommandPath(), "41"}));
    // Closed once the download runs (in the nested waits, where timers fire).
    QElapsedTimer waited;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (form->Session().State() != UpdateState::Downloading || waited.isValid()) return;
        waited.start();
        form->close();
    });
    closer.start(50);
    RunUntilTerminated();
    closer.stop();
    ASSERT_TRUE(waited.isValid());
    EXPECT_EQ(terminated, 1);
    EXPECT_LT(waited.elapsed(), 1000);
    EXPECT_EQ(form->Session().State(), UpdateState::Ended);
    EXPECT_TRUE(messages.empty());
    ExpectNothingInstalled("closed");
}

TEST_F(Updater, TheWindow) {
    form = std::make_unique<TForm1>();
    EXPECT_TRUE(form->windowTitle().startsWith("Logiciel de mise a jour Morvane"));
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(0xD1, 0xD1, 0xD1));
    EXPECT_EQ(Child<QLabel>("Label2")->text(), "V 1.2 ");
    EXPECT_EQ(Child("Label2")->pos(), QPoint(521, 396));
    EXPECT_EQ(Child("LabelEtat")->pos(), QPoint(112, 56));
    EXPECT_TRUE(Child("LabelEtat")->font().bold());
    EXPECT_EQ(Child("ProgressBar1")->geometry(), QRect(85, 88, 354, 22));
    EXPECT_EQ(Child("ProgressBar2")->geometry(), QRect(86, 139, 354, 22));
    EXPECT_TRUE(Child("DisplayMemo")->isHidden());
    EXPECT_EQ(Child("pANELGlobProxy")->geometry(), QRect(40, 128, 449, 273));
    EXPECT_EQ(Child<QCheckBox>("ProxyOupas")->text(), "Utiliser un proxy HTTP");
    EXPECT_EQ(Child("PanelPROXY")->geometry(), QRect(48, 40, 369, 153));
    EXPECT_EQ(Child("EditProxy")->geometry(), QRect(99, 11, 169, 21));
    EXPECT_EQ(Child("EditPort")->geometry(), QRect(99, 35, 169, 21));
    EXPECT_EQ(Child<QCheckBox>("CheckIdtfHTTP")->text(), "Identification nécessaire");
    EXPECT_EQ(Child("CheckIdtfHTTP")->pos(), QPoint(16, 63));
    EXPECT_EQ(Child("Panelsock")->geometry(), QRect(7, 84, 313, 49));
    EXPECT_EQ(Child("utilisateur")->pos(), QPoint(96, 2));
    EXPECT_EQ(Child("motdepasse")->pos(), QPoint(96, 28));
    EXPECT_EQ(Child<QLineEdit>("motdepasse")->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(Child("IAeverButton1")->geometry(), QRect(128, 211, 151, 31));
    EXPECT_TRUE(Child("pANELGlobProxy")->isHidden());
}

TEST_F(Updater, ClosingTheWindowWhileTheInstalledVersionIsAskedInstallsNothing) {
    SignedOffer offer;
    RunningServer server(offer.data.path);
    MakeForm(server.Root());
    form->Session().PublicKey = DevelopmentPublicKey();
    // The user closes the window while the installed product is asked its version (the
    // package whole and its statement verified).
    form->Session().InstalledVersion = [this]() -> std::optional<std::string> {
        form->close();
        return StatedVersion((app / "Quenby_Ardentis").string());
    };
    ASSERT_TRUE(form->FormCreate({CommandPath(), "41"}));
    RunUntilTerminated();
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(form->Session().State(), UpdateState::Ended);
    ExpectNothingInstalled("closed while the version was asked");
}

TEST_F(Updater, TheProductIsStartedAgainFromAFolderWithAccents) {
    app = install.path / "Téléchargements" / "Mon App";
    Write(app / "Quenby_Ardentis", "#!/bin/sh\necho 0.6\n");
    fs::permissions(app / "Quenby_Ardentis", static_cast<fs::perms>(0755));
    DataFolder data(ConfigWithUpdater("1.2"));
    MakeZip(data.path / "packages" / "v0.7" / "41.zip",
            {{"PROGRAM/Quenby_Ardentis", "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/relance.txt\"\n",
              0100755}});
    RunningServer server(data.path);
    setenv("QUENBY_SITE_ROOT", server.Root().c_str(), 1);
    form = std::make_unique<TForm1>(timings);  // the system's own way of starting the product
    form->ShowMessageBox = [this](const std::string& text) { messages.push_back(text); };
    form->OnTerminate = [this] { ++terminated; };
    form->Session().PublicKey.clear();  // an unsigned package, as in the first test
    ASSERT_TRUE(form->FormCreate({CommandPath(), "41"}));
    Settle();
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(messages.empty()) << messages.front();
    QElapsedTimer waited;
    waited.start();
    while (!fs::exists(app / "relance.txt") && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(fs::exists(app / "relance.txt")) << "the updated product was not started again";
}

TEST_F(Updater, TheWindowGoesOnDuringALargeInstallationAndClosingAbandonsIt) {
    // A package of 48 MiB: while it is verified, checked, extracted and staged, the window's
    // timers fire, the installation's bar moves, and closing the window abandons the work within
    // a fraction of a second, leaving the product as it was.
    SignedOffer offer;
    std::string big(48 << 20, '\0');
    std::mt19937 random(41);
    for (size_t i = 0; i < big.size(); i += 4) {
        const uint32_t word = random();
        std::memcpy(big.data() + i, &word, 4);
    }
    MakeZip(offer.package, {{"PROGRAM/Quenby_Ardentis", "#!/bin/sh\necho 0.7\n", 0100755},
                            {"PROGRAM/data/gros.bin", big, 0100644, true}});
    Sign(offer.package, 41, "0.7", DevelopmentSecret());
    RunningServer server(offer.data.path);
    MakeForm(server.Root());
    form->Session().PublicKey = DevelopmentPublicKey();
    ASSERT_TRUE(form->FormCreate({CommandPath(), "41"}));
    auto* bar = Child<QProgressBar>("ProgressBar2");
    std::set<int> seen;
    QElapsedTimer waited;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const UpdateState state = form->Session().State();
        if (state != UpdateState::FetchingSignature && state != UpdateState::Installing) return;
        if (bar->isVisible()) seen.insert(bar->value());
        // Closed once the bar has moved a few times during the installation itself.
        if (state == UpdateState::Installing && seen.size() >= 4 && !waited.isValid()) {
            waited.start();
            form->close();
        }
    });
    watcher.start(10);
    RunUntilTerminated();
    watcher.stop();
    ASSERT_TRUE(waited.isValid()) << "the bar did not move: " << seen.size() << " values";
    EXPECT_EQ(terminated, 1);
    EXPECT_LT(waited.elapsed(), 1000);
    EXPECT_TRUE(messages.empty());
    ExpectNothingInstalled("closed while installing");
    for (const auto& entry : fs::recursive_directory_iterator(app))
        EXPECT_EQ(entry.path().filename().string().find(".quenby-"), std::string::npos) << entry.path();
}

TEST_F(Updater, AnInstallationKilledHalfWayIsCompletedBeforeTheCheck) {
    // A child process installs 0.7 and is killed (by its id) once the first file is renamed into
    // place; the updater started next completes it before anything else.
    const fs::path source = install.path / "source";
    Write(source / "Quenby_Ardentis", "#!/bin/sh\necho 0.7\n");
    Write(source / "data" / "x.txt", "nouveau");
    Write(app / "data" / "x.txt", "ancien");
    const pid_t child = ::fork();
    if (child == 0) {
        InstallTransaction transaction(app);
        transaction.Sync = false;
        transaction.OnStep = [](std::string_view step) {
            if (step == "renamed") ::raise(SIGSTOP);
        };
        transaction.Install({{"data/x.txt", source / "data" / "x.txt", 0644},
                             {"Quenby_Ardentis", source / "Quenby_Ardentis", 0755}},
                            [](const fs::path& relative) { return relative == "Quenby_Ardentis"; });
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, WUNTRACED);
    ASSERT_TRUE(WIFSTOPPED(status));
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ASSERT_EQ(ReadBytes(app / "data" / "x.txt"), "nouveau");
    ASSERT_EQ(ReadBytes(app / "Quenby_Ardentis"), kInstalledProgram);  // the program comes last
    ASSERT_TRUE(fs::exists(app / InstallJournalName));

    // No server answers: the check fails, once the product is whole.
    EXPECT_TRUE(Start("http://127.0.0.1:9/"));
    EXPECT_EQ(ReadBytes(app / "Quenby_Ardentis"), "#!/bin/sh\necho 0.7\n");
    EXPECT_EQ(ReadBytes(app / "data" / "x.txt"), "nouveau");
    for (const auto& entry : fs::recursive_directory_iterator(app)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.find(".quenby-") == std::string::npos) << entry.path();
    }
    EXPECT_EQ(messages, std::vector<std::string>{kNoConnection});
}
