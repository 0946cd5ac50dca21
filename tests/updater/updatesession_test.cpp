// The update session without a window, against makers' servers on 127.0.0.1: its checks, their
// watchdogs and the updater's own update; and hostile servers: what arrives broken, unsigned,
// signed for another role, too slowly, or through a folder field that names a local file never
// gets installed, and nothing of it stays behind.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include "tests/updater/updatertesting.h"
#include "updater/updatercheck.h"
#include "updater/updatesession.h"

namespace {

// What the window would show, recorded.
class RecordingView : public UpdateView {
public:
    void ShowStatus(const std::string& text) override { status = text; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void ShowDownloadLength(uint64_t length) override { announced = length; }
    void ShowDownloadProgress(uint64_t received) override { progress = std::max(progress, received); }
    void ShowInstalling() override { installing = true; }
    void ShowRetryPanel() override { retryPanel = true; }
    void SetLog(const std::vector<std::string>&) override {}
    void AppendLog(const std::string&) override {}

    std::string status;
    std::vector<std::string> messages;
    std::optional<uint64_t> announced;
    uint64_t progress = 0;  // the most the bar ever showed
    bool installing = false;
    bool retryPanel = false;
};

class Session : public ::testing::Test {
protected:
    void SetUp() override { InstallProduct(app); }
    void TearDown() override {
        session.reset();
        QDir::setCurrent(previous);
    }

    // A new session with its view, started as the window starts it.
    void Create() {
        view = RecordingView();
        session = std::make_unique<UpdateSession>(view, timings);
        session->PublicKey = publicKey;
        session->StartProgram = [this](const std::string& program, const std::string& parameters) {
            started.push_back(program + "|" + parameters);
            return true;
        };
        session->OnEnded = [this] { ++ended; };
    }

    // Runs the session against the server's base address until it waits for a retry or has
    // ended; true when it waits (the window would stay).
    bool Run(const std::string& root) {
        const UpdaterCommand command = std::get<UpdaterCommand>(
            ReadUpdaterCommand({CommandPath(), "41"}));
        EXPECT_TRUE(QDir::setCurrent(QString::fromStdString(command.ProgramFolder)));
        ended = 0;
        session->Begin(command, root + "Liaison/MajLogIcieL/");
        QElapsedTimer waited;
        waited.start();
        while (ended == 0 && !session->CanRetry() && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(ended > 0 || session->CanRetry()) << StateName(session->State());
        messages = view.messages;
        return ended == 0;
    }

    bool Start(const std::string& root) {
        Create();
        return Run(root);
    }

    bool PanelShown() const { return view.retryPanel; }
    // The product's program as the launcher's command line names it.
    std::string CommandPath() const { return CommandLinePath((app / "Quenby_Ardentis").string()); }

    void ExpectNothingInstalled(const char* what) const { ::ExpectNothingInstalled(app, started, what); }

    QString previous = QDir::currentPath();
    TemporaryFolder install{"quenby-session"};
    fs::path app = install.path / "Mon App";
    UpdaterTimings timings = TestTimings();
    RecordingView view;
    std::unique_ptr<UpdateSession> session;
    std::string publicKey;  // packages unsigned, unless a test says otherwise
    std::vector<std::string> messages;
    std::vector<std::string> started;
    int ended = 0;
};

}  // namespace

TEST_F(Session, ANewerUpdaterReplacesItselfFirst) {
    DataFolder data(ConfigWithUpdater("1.3"));
    MakeZip(data.path / "packages" / "u1.3" / "101.zip",
            {{"PROGRAM/PROGRAM/morvaneupdater", "#!/bin/sh\necho 1.3\n", 0100755}});
    RunningServer server(data.path);
    EXPECT_FALSE(Start(server.Root()));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(session->SelfUpdate());
    EXPECT_EQ(started, std::vector<std::string>{(app / "PROGRAM" / "morvaneupdater").string() + "|" +
                                                CommandPath() + " 41"});
    EXPECT_EQ(fs::status(app / "PROGRAM" / "morvaneupdater").permissions(), static_cast<fs::perms>(0755));
    EXPECT_TRUE(fs::exists(app / "41" / "PROGRAM" / "PROGRAM" / "morvaneupdater"));  // not in a folder 101
    EXPECT_EQ(server.Log(2).size(), 2u);                                             // no product check
}

TEST_F(Session, TheWatchdogOfTheWholeCheckCutsASilentServer) {
    TestServer server;
    AnswerTheCheckLate(server);
    timings.wholeCheck = std::chrono::milliseconds(300);
    EXPECT_TRUE(Start(server.Address("/")));
    EXPECT_EQ(messages, std::vector<std::string>{kNoConnection});  // not the other watchdog's message
    EXPECT_TRUE(PanelShown());
}

TEST_F(Session, TheWatchdogOfOneRequestTellsTheSiteIsUnavailable) {
    TestServer server;
    AnswerTheCheckLate(server);
    timings.oneRequest = std::chrono::milliseconds(300);
    EXPECT_TRUE(Start(server.Address("/")));
    EXPECT_EQ(messages, std::vector<std::string>{kSiteUnavailable});
    EXPECT_TRUE(PanelShown());
}

TEST_F(Session, AShortReplyIsAFailedCheck) {
    TestServer server;
    server.Http().Post(
        "/Liaison/MajLogIcieL/updateINFO.php", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(CheckReply(101, "", "u1.2").substr(0, 5), "application/octet-stream");
        });
    server.Start();
    EXPECT_TRUE(Start(server.Address("/")));
    EXPECT_EQ(messages, std::vector<std::string>{kNoConnection});
    EXPECT_TRUE(PanelShown());
}

TEST_F(Session, AStalledDownloadIsAbandoned) {
    // The server sends four bytes, then nothing until the test ends: only the updater's own
    // rule can end the download.
    std::atomic<bool> released{false};
    TestServer server;
    OfferVersionSeven(server);
    server.Http().Get(
        "/Liaison/MajLogIcieL/v0.7/41.zip", [&released](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/zip",
                                     [&released](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0) {
                                             while (!released)
                                                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                             return false;
                                         }
                                         return sink.write("PK\x03\x04", 4);
                                     });
        });
    server.Start();
    timings.stall = std::chrono::milliseconds(300);
    QElapsedTimer waited;
    waited.start();
    EXPECT_TRUE(Start(server.Address("/")));
    EXPECT_LT(waited.elapsed(), 5000);
    released = true;
    EXPECT_EQ(messages, (std::vector<std::string>{kDownloadFailed, kInstallFailed}));
    EXPECT_TRUE(PanelShown());
    ExpectNothingInstalled("stalled");
}

TEST_F(Session, AnUnsafePackageInstallsNothing) {
    DataFolder data(ConfigWithUpdater("1.2"));
    MakeZip(data.path / "packages" / "v0.7" / "41.zip",
            {{"PROGRAM/Quenby_Ardentis", "#!/bin/sh\n", 0100755}, {"PROGRAM/../../../evil.txt", "x"}});
    RunningServer server(data.path);
    EXPECT_TRUE(Start(server.Root()));
    EXPECT_EQ(messages, std::vector<std::string>{kUnsafe});
    ExpectNothingInstalled("unsafe");
    EXPECT_FALSE(fs::exists(install.path / "evil.txt"));
}

TEST_F(Session, OnlyAPackageSignedForItsNumberAndVersionIsInstalled) {
    DataFolder data(ConfigWithUpdater("1.2"));  // the check announces 0.7
    const fs::path package = data.path / "packages" / "v0.7" / "41.zip";
    MakeZip(package, kProductPackage);
    const std::string secret = DevelopmentSecret();
    publicKey = DevelopmentPublicKey();
    ASSERT_EQ(publicKey, UpdatePublicKey);  // the build's own key
    RunningServer server(data.path);

    const auto refused = [&](const char* what, const std::string& message) {
        messages.clear();
        EXPECT_TRUE(Start(server.Root())) << what;
        EXPECT_EQ(messages, std::vector<std::string>{message}) << what;
        EXPECT_TRUE(PanelShown()) << what;
        ExpectNothingInstalled(what);
    };
    refused("without a signature", kNotVerified);

    Sign(package, 41, "0.7", secret);
    std::string bytes = ReadBytes(package);
    bytes[bytes.size() / 2] ^= 1;
    Write(package, bytes);
    refused("altered after signing", kNotVerified);

    MakeZip(package, kProductPackage);
    Sign(package, 41, "0.7", MakeSigningKeys().secretKey);
    refused("signed with another key", kNotVerified);

    Write(package.string() + ".sig", SignText(ReadBytes(package), secret) + "\n");
    refused("a bare signature of the bytes", kNotVerified);

    Sign(package, 101, "0.7", secret);
    refused("signed for the updater", kWrongPackage);

    Sign(package, 41, "0.8", secret);
    refused("signed for another version than the check announced", kWrongPackage);

    Sign(package, 41, "0.7", secret);
    Write(app / "Quenby_Ardentis", "#!/bin/sh\necho 0.7\n");
    messages.clear();
    EXPECT_TRUE(Start(server.Root()));
    EXPECT_EQ(messages, std::vector<std::string>{kNotNewer});  // the installed product states 0.7
    EXPECT_FALSE(fs::exists(app / "41"));

    Write(app / "Quenby_Ardentis", "#!/bin/sh\necho 0.6\n");
    messages.clear();
    EXPECT_FALSE(Start(server.Root()));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(ReadBytes(app / "Quenby_Ardentis"), "#!/bin/sh\necho 0.7\n");
    EXPECT_EQ(started.size(), 1u);
    EXPECT_TRUE(server.Logged("127.0.0.1 GET /Liaison/MajLogIcieL/v0.7/41.zip.sig 200"));
}

TEST_F(Session, APackageThatDidNotArriveWholeIsNeverInstalled) {
    // A package answered with an error status, or cut short of its announced length: with or
    // without a key, nothing is extracted, the signature is not even asked for. A package the
    // server does not have is told as such, not as a fault of the proxy or the connection, and
    // the error page's length and bytes never move the bar.
    const fs::path package = install.path / "41.zip";
    MakeZip(package, kProductPackage);
    const std::string zip = ReadBytes(package);
    TestServer server;
    OfferVersionSeven(server);
    std::atomic<int> answer{0};
    std::atomic<int> signatureRequests{0};
    const int kinds = 4;
    server.Http().Get("/Liaison/MajLogIcieL/v0.7/41.zip.sig",
                      [&](const httplib::Request&, httplib::Response& res) {
                          ++signatureRequests;
                          res.status = 404;
                      });
    server.Http().Get("/Liaison/MajLogIcieL/v0.7/41.zip",
                      [&](const httplib::Request&, httplib::Response& res) {
                          if (answer < 3) {
                              res.status = answer == 0 ? 404 : answer == 1 ? 410 : 503;
                              res.set_content(zip, "application/zip");
                              return;
                          }
                          // Announces more than it sends, then closes.
                          res.set_content_provider(zip.size() + 100, "application/zip",
                                                   [&zip](size_t offset, size_t, httplib::DataSink& sink) {
                                                       if (offset >= zip.size()) return false;
                                                       return sink.write(zip.data(), zip.size());
                                                   });
                      });
    server.Start();
    for (const std::string& key : {DevelopmentPublicKey(), std::string()}) {
        for (int kind = 0; kind < kinds; ++kind) {
            answer = kind;
            publicKey = key;
            messages.clear();
            const char* names[] = {"404 with a zip", "410 with a zip", "503 with a zip", "cut short"};
            const std::string what = names[kind] + std::string(key.empty() ? ", no key" : ", with a key");
            EXPECT_TRUE(Start(server.Address("/"))) << what;
            const std::vector<std::string> told =
                kind < 2 ? std::vector<std::string>{kNotOnServer}
                         : std::vector<std::string>{kDownloadFailed, kInstallFailed};
            EXPECT_EQ(messages, told) << what;
            if (kind < 3) {
                EXPECT_FALSE(view.announced) << what;
                EXPECT_EQ(view.progress, 0u) << what;
            }
            ExpectNothingInstalled(what.c_str());
        }
    }
    EXPECT_EQ(signatureRequests, 0);
}

TEST_F(Session, TheServersFolderNeverPicksALocalFile) {
    Write(app / "ProxyUPD.prm", "réglages");
    for (const char* folder : {"v0.7/Quenby_Ardentis?", "x/ProxyUPD.prm?", "../..", "v0.7/41.zip?"}) {
        TestServer server;
        server.Http().Post("/Liaison/MajLogIcieL/updateINFO.php", [folder](const httplib::Request& req,
                                                                           httplib::Response& res) {
            const bool self = req.body.find("produit=101") != std::string::npos;
            res.set_content(self ? CheckReply(101, "", "u") : CheckReply(41, "0.7", folder),
                            "application/octet-stream");
        });
        server.Http().Get(".*", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("PK pas un paquet", "application/zip");
        });
        server.Start();
        EXPECT_TRUE(Start(server.Address("/"))) << folder;
        ExpectNothingInstalled(folder);
        EXPECT_EQ(ReadBytes(app / "ProxyUPD.prm"), "réglages") << folder;
    }
}

TEST_F(Session, TheSignatureHasTheDownloadsTimeNotTheChecks) {
    DataFolder data(ConfigWithUpdater("1.2"));
    const fs::path package = data.path / "packages" / "v0.7" / "41.zip";
    MakeZip(package, kProductPackage);
    Sign(package, 41, "0.7", DevelopmentSecret());
    publicKey = DevelopmentPublicKey();
    RunningServer maker(data.path);
    // The signature comes after the whole check's watchdog has fired.
    TestServer server;
    server.Http().Post(
        "/Liaison/MajLogIcieL/updateINFO.php", [&](const httplib::Request& req, httplib::Response& res) {
            auto answer = maker.Client().Post(req.path, req.body, "application/x-www-form-urlencoded");
            res.set_content(answer->body, "application/octet-stream");
        });
    server.Http().Get("/Liaison/MajLogIcieL/v0.7/41.zip",
                      [&](const httplib::Request&, httplib::Response& res) {
                          res.set_content(ReadBytes(package), "application/zip");
                      });
    server.Delayed("/Liaison/MajLogIcieL/v0.7/41.zip.sig", std::chrono::milliseconds(700),
                   ReadBytes(package.string() + ".sig"));
    server.Start();
    timings.wholeCheck = std::chrono::milliseconds(300);
    EXPECT_FALSE(Start(server.Address("/")));
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(Session, ACurrentUpdatersReplyMayEndAfterItsIndicator) {
    DataFolder data(ConfigWithUpdater("1.2"));
    MakeZip(data.path / "packages" / "v0.7" / "41.zip", kProductPackage);
    RunningServer maker(data.path);
    TestServer server;
    server.Http().Post("/Liaison/MajLogIcieL/updateINFO.php", [&](const httplib::Request& req,
                                                                  httplib::Response& res) {
        if (req.body == "produit=101&version=1.2") {
            res.set_content(std::string("\x11\x2a\x00\x00", 4), "application/octet-stream");
            return;
        }
        res.set_content(maker.Client().Post(req.path, req.body, "application/x-www-form-urlencoded")->body,
                        "application/octet-stream");
    });
    server.Http().Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
        res.set_content(maker.Client().Get(req.path)->body, "application/zip");
    });
    server.Start();
    EXPECT_FALSE(Start(server.Address("/")));
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(Session, ADownloadTooSlowIsAbandoned) {
    const fs::path package = install.path / "41.zip";
    MakeZip(package, {{"PROGRAM/Quenby_Ardentis", std::string(100000, '#'), 0100755, true}});
    SlowPackageServer slow(ReadBytes(package));
    slow.blockSize = 10;  // 100 bytes a second: it never ends in silence, it only drips
    slow.delay = std::chrono::milliseconds(100);
    timings.stall = std::chrono::milliseconds(500);
    EXPECT_TRUE(Start(slow.server.Address("/")));
    EXPECT_EQ(messages, (std::vector<std::string>{kDownloadFailed, kInstallFailed}));
    ExpectNothingInstalled("drip");
}

TEST_F(Session, WhatAnEarlierExtractionLeftIsNeverInstalled) {
    // The extraction folder outlives every update, and a failed one. What the signed package
    // does not hold must not reach the product, nor keep the package from installing.
    struct Case {
        const char* what;
        fs::path left;  // below the extraction folder
        bool folder;
    };
    const Case cases[] = {
        {"a file of an earlier package", "PROGRAM/ancien.sh", false},
        {"a folder where the package now has a file", "PROGRAM/data/x.txt", true},
    };
    publicKey = DevelopmentPublicKey();
    for (const Case& c : cases) {
        SignedOffer offer;
        RunningServer server(offer.data.path);
        fs::remove_all(app / "41");
        fs::remove_all(app / "data");
        fs::remove(app / "ancien.sh");
        Write(app / "Quenby_Ardentis", "#!/bin/sh\necho 0.6\n");
        if (c.folder) {
            Write(app / "41" / c.left / "reste", "x");
        } else {
            Write(app / "41" / c.left, "#!/bin/sh\necho pas signe\n");
        }
        messages.clear();
        started.clear();
        EXPECT_FALSE(Start(server.Root())) << c.what;
        EXPECT_TRUE(messages.empty()) << c.what << ": " << (messages.empty() ? "" : messages.front());
        EXPECT_EQ(ReadBytes(app / "Quenby_Ardentis"), "#!/bin/sh\necho 0.7\n") << c.what;
        EXPECT_FALSE(fs::exists(app / "ancien.sh")) << c.what;
    }
}

TEST_F(Session, AnInstallationThatCannotGoOnLeavesNoExtraction) {
    SignedOffer offer;
    publicKey = DevelopmentPublicKey();
    RunningServer server(offer.data.path);
    fs::create_directories(app / "data" / "x.txt");  // a folder where the package has a file
    EXPECT_TRUE(Start(server.Root()));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find((app / "data" / "x.txt").string()), std::string::npos) << messages[0];
    EXPECT_FALSE(fs::exists(app / "41")) << "the verified package's files stay for the next update";
}

TEST_F(Session, OnlyTheContentLengthHeaderAnnouncesTheLength) {
    // Caches and storage services add headers of their own whose names hold "Content-Length";
    // the package arrived whole all the same.
    const fs::path package = install.path / "41.zip";
    MakeZip(package, kProductPackage);
    TestServer server;
    OfferVersionSeven(server);
    server.Http().Get("/Liaison/MajLogIcieL/v0.7/41.zip",
                      [&](const httplib::Request&, httplib::Response& res) {
                          res.set_header("X-Goog-Stored-Content-Length", "12");
                          res.set_content(ReadBytes(package), "application/zip");
                      });
    server.Start();
    EXPECT_FALSE(Start(server.Address("/")));
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(ReadBytes(app / "data" / "x.txt"), "x");
}

TEST_F(Session, WhatIsInstalledIsWhatWasVerified) {
    // Nothing keeps a second updater from running on the same folder (the user starts it
    // twice): it receives its own download, here unsigned bytes from a hostile network, under
    // the same local name while the first one, its package verified, asks the product its
    // version.
    SignedOffer offer;
    RunningServer maker(offer.data.path);
    const fs::path hostile = install.path / "pirate.zip";
    MakeZip(hostile, {{"PROGRAM/Quenby_Ardentis", "#!/bin/sh\necho pirate\n", 0100755}});
    publicKey = DevelopmentPublicKey();
    Create();
    session->InstalledVersion = [&]() -> std::optional<std::string> {
        // What the second updater's download does to the part file.
        const fs::path part = app / session->PartFileName();
        fs::remove(part);
        Write(part, ReadBytes(hostile));
        return StatedVersion((app / "Quenby_Ardentis").string());
    };
    Run(maker.Root());
    EXPECT_NE(ReadBytes(app / "Quenby_Ardentis"), "#!/bin/sh\necho pirate\n") << "unsigned bytes installed";
}

TEST_F(Session, NoSecondCheckWhileOneRunsAndClosingEndsAtOnce) {
    const fs::path package = install.path / "41.zip";
    MakeZip(package, {{"PROGRAM/Quenby_Ardentis", std::string(20000, '#'), 0100755, true}});
    SlowPackageServer slow(ReadBytes(package));
    Create();
    // During the download: a retry is refused, then the window closes.
    int refused = 0;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (session->State() != UpdateState::Downloading) return;
        if (!session->Retry()) ++refused;
        if (refused == 3) session->Cancel();
    });
    during.start(50);
    Run(slow.server.Address("/"));
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(session->State(), UpdateState::Ended);
    EXPECT_EQ(slow.checks, 2);
    EXPECT_TRUE(messages.empty());
    ExpectNothingInstalled("closed");
    EXPECT_FALSE(session->Retry());
}

TEST_F(Session, NoDownloadOutlastsItsDeadline) {
    // A steady drip that the rate rule lets through: the deadline ends it.
    const fs::path package = install.path / "41.zip";
    MakeZip(package, {{"PROGRAM/Quenby_Ardentis", std::string(2000000, '#'), 0100755, true}});
    SlowPackageServer slow(ReadBytes(package));
    timings.stall = std::chrono::milliseconds(300);
    timings.deadline = std::chrono::milliseconds(1500);
    EXPECT_TRUE(Start(slow.server.Address("/")));
    EXPECT_EQ(messages, (std::vector<std::string>{kDownloadFailed, kInstallFailed}));
    ExpectNothingInstalled("deadline");
}

TEST_F(Session, APackageHoldingTheUsersFilesIsRefusedBeforeAnythingIsWritten) {
    // The user's proxy settings (with the password), the settings store where it lies in the
    // product's folder, the lock, the offer page, a download under way and the history: no
    // package replaces them, whatever its letter case or folder separators.
    const struct {
        const char* entry;
        const char* named;
        const char* what;
    } cases[] = {
        {"PROGRAM/ProxyUPD.prm", "ProxyUPD.prm", "ses réglages de proxy"},
        {"PROGRAM/PROXYUPD.PRM", "PROXYUPD.PRM", "ses réglages de proxy"},
        {"PROGRAM/maj.htm", "maj.htm", "la page d'annonce de la mise à jour"},
        {"PROGRAM/morvaneupdater.lock", "morvaneupdater.lock", "le verrou de la mise à jour"},
        {"PROGRAM/historique.sqlite", "historique.sqlite", "l'historique de ses analyses"},
        {"PROGRAM/41.zip.part", "41.zip.part", "une mise à jour en cours de téléchargement"},
        {"PROGRAM/registry.ini", "registry.ini", "ses réglages"},
        {"PROGRAM/réglages/registre.ini", "réglages/registre.ini", "ses réglages"},
        // A folder where one of them must go, and the top folder in another letter case.
        {"PROGRAM/morvaneupdater.lock/x", "morvaneupdater.lock", "le verrou de la mise à jour"},
        {"PROGRAM/ProxyUPD.prm/x/y", "ProxyUPD.prm", "ses réglages de proxy"},
        {"program/ProxyUPD.prm", "ProxyUPD.prm", "ses réglages de proxy"},
    };
    setenv("QUENBY_REGISTRY", (app / "réglages" / "registre.ini").c_str(), 1);
    for (const auto& c : cases) {
        Write(app / "ProxyUPD.prm", "réglages de l'utilisateur");
        fs::permissions(app / "ProxyUPD.prm", static_cast<fs::perms>(0600));
        DataFolder data(ConfigWithUpdater("1.2"));
        std::vector<ZipEntry> entries = kProductPackage;
        entries.push_back({c.entry, "réglages du paquet", 0100644});
        MakeZip(data.path / "packages" / "v0.7" / "41.zip", entries);
        RunningServer server(data.path);
        started.clear();
        EXPECT_TRUE(Start(server.Root())) << c.entry;
        EXPECT_EQ(
            messages,
            std::vector<std::string>{"Le paquet de la mise à jour contient le fichier « " +
                                     std::string(c.named) + " », qui appartient à l'utilisateur (" + c.what +
                                     ") : une mise à jour ne le remplace jamais. Rien n'a été "
                                     "installé ; retentez l'opération plus tard."})
            << c.entry;
        ExpectNothingInstalled(c.entry);
        EXPECT_EQ(ReadBytes(app / "ProxyUPD.prm"), "réglages de l'utilisateur") << c.entry;
        EXPECT_EQ(fs::status(app / "ProxyUPD.prm").permissions(), static_cast<fs::perms>(0600)) << c.entry;
        EXPECT_FALSE(fs::exists(app / "data")) << c.entry;
    }
    unsetenv("QUENBY_REGISTRY");
}

TEST_F(Session, InstalledFilesAreNeverWritableByOthersNorSpecial) {
    DataFolder data(ConfigWithUpdater("1.2"));
    MakeZip(data.path / "packages" / "v0.7" / "41.zip",
            {{"PROGRAM/Quenby_Ardentis", "#!/bin/sh\necho 0.7\n", 0100777},
             {"PROGRAM/outil", "#!/bin/sh\n", 0104755},
             {"PROGRAM/partage/", "", 041777},
             {"PROGRAM/partage/notes.txt", "n", 0100666},
             {"PROGRAM/groupe.txt", "g", 0102664},
             {"PROGRAM/lecture.txt", "l", 0100444}});
    RunningServer server(data.path);
    EXPECT_FALSE(Start(server.Root()));
    EXPECT_TRUE(messages.empty()) << messages.front();
    const struct {
        const char* file;
        unsigned mode;
    } installed[] = {{"Quenby_Ardentis", 0755},
                     {"outil", 0755},
                     {"partage", 0755},
                     {"partage/notes.txt", 0644},
                     {"groupe.txt", 0644},
                     {"lecture.txt", 0644}};  // read-only, it would stand in the way of the next update
    for (const auto& file : installed) {
        struct stat info;
        ASSERT_EQ(::stat((app / file.file).c_str(), &info), 0) << file.file;
        EXPECT_EQ(info.st_mode & 07777, file.mode) << file.file;
    }
    EXPECT_EQ(StatedVersion((app / "Quenby_Ardentis").string()), "0.7");  // still a program
    // Nothing of the installation is left beside the installed files.
    for (const auto& entry : fs::recursive_directory_iterator(app)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.find(".quenby-") == std::string::npos && name.find("journal") == std::string::npos)
            << entry.path();
    }
}

TEST_F(Session, ADownloadThatCannotEndWithinItsDeadlineIsAbandonedEarly) {
    // 20 KiB a second with 2 MB announced: at that rate the download would take 100 seconds,
    // more than its deadline; it is abandoned once the grace period has shown the rate.
    const fs::path package = install.path / "41.zip";
    MakeZip(package, {{"PROGRAM/Quenby_Ardentis", std::string(2000000, '#'), 0100755, true}});
    SlowPackageServer slow(ReadBytes(package));
    timings.deadline = std::chrono::milliseconds(20000);
    timings.rateGrace = std::chrono::milliseconds(400);
    QElapsedTimer waited;
    waited.start();
    EXPECT_TRUE(Start(slow.server.Address("/")));
    EXPECT_LT(waited.elapsed(), 10000);
    EXPECT_EQ(messages,
              std::vector<std::string>{
                  "La connexion est trop lente pour télécharger la mise à jour : à ce rythme, le "
                  "téléchargement ne se terminerait pas dans le temps permis. Rien n'a été installé ; "
                  "retentez l'opération plus tard ou avec une connexion plus rapide."});
    EXPECT_TRUE(PanelShown());
    ExpectNothingInstalled("too slow");

    // A rate that finishes in time is let through.
    const fs::path small = install.path / "petit.zip";
    MakeZip(small,
            {{"PROGRAM/Quenby_Ardentis", "#!/bin/sh\necho 0.7\n" + std::string(20000, '#'), 0100755, true}});
    SlowPackageServer steady(ReadBytes(small));
    messages.clear();
    EXPECT_FALSE(Start(steady.server.Address("/")));
    EXPECT_TRUE(messages.empty()) << messages.front();
}
