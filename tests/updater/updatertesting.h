/*
 * Shared fixtures for the updater tests: the French messages the session shows, a coder of check
 * replies, test servers that offer product version 0.7 quickly, late or slowly, a signer that
 * writes a package's .sig file, and helpers that install a 0.6 product and assert that nothing was
 * installed. Each check handler tells the two checks apart by looking for "produit=101" in the
 * request body. The updater's own check gets number 101 with an empty version, and the product
 * check gets 41 with version 0.7 and folder v0.7. Sign must run after a package's bytes are final,
 * since its statement holds their size and SHA-256.
 */
#pragma once

// What the updater's tests share: the messages, check replies and servers of the maker, the
// product package, and its signed statement.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/packagesignature.h"
#include "protocol/packagestatement.h"
#include "protocol/replycoding.h"
#include "tests/support/files.h"
#include "tests/support/makerserverrig.h"
#include "tests/support/testserver.h"
#include "tests/support/ziptesting.h"
#include "updater/updatesession.h"

// Tests compare the recorded view messages with these strings for equality, so the session's
// wording and these constants must stay identical.
inline const std::string kNoConnection =
    "Pas de connection Internet vérifiez vos paramètres de proxy HTTP, Puis retentez l'opération.";
inline const std::string kSiteUnavailable =
    "Le site pour la mise à jour n'est pas disponible pour le moment. Veuillez nous excuser et rententer "
    "l'opération plus tard.";
inline const std::string kDownloadFailed =
    "Exception lors de la mise à jour... Verifiez vos parametres proxy.";
inline const std::string kNotVerified =
    "Le paquet de la mise à jour n'a pas pu être vérifié : il a peut-être été modifié en chemin. Rien n'a "
    "été "
    "installé ; retentez l'opération plus tard.";
inline const std::string kWrongPackage =
    "Le paquet reçu n'est pas celui de cette mise à jour : il a été publié pour un autre logiciel ou une "
    "autre version. Rien n'a été installé ; retentez l'opération plus tard.";
inline const std::string kNotNewer =
    "Le paquet reçu n'est pas plus récent que la version installée. Rien n'a été installé ; retentez "
    "l'opération plus tard.";
inline const std::string kUnsafe =
    "Le paquet de la mise à jour contient des fichiers qui ne peuvent pas être installés sans risque. Rien "
    "n'a été installé ; retentez l'opération plus tard.";
inline const std::string kNotOnServer =
    "Le paquet de la mise à jour n'est pas sur le serveur : il n'a pas encore été publié ou en a été retiré. "
    "Rien n'a été installé ; retentez l'opération plus tard.";
inline const std::string kInstallFailed =
    "Un problème avec votre connection internet est survenu, vérifiez vos paramètres de proxy et votre "
    "connection, Puis retentez l'opération.";

// A check reply as the maker's server codes it.
inline std::string CheckReply(int64_t number, const std::string& field1, const std::string& field2) {
    ReplyWriter writer(3, 5);
    // Each field is written with an amount derived from the number: for 41 these are 71 and 86.
    writer.WriteText(field1, number + 2 * 15);
    writer.WriteText(field2, number + 3 * 15);
    return writer.Bytes();
}

inline std::string ConfigWithUpdater(const char* updaterVersion) {
    // The updater's package folder stays u1.3 whatever version is passed; only the version string
    // changes from one test to another.
    return std::string(
               R"({"product": {"number": 41, "version": "0.7", "offer": "offre.html", "package": "v0.7"},
        "updater": {"number": 101, "version": ")") +
           updaterVersion + R"(", "package": "u1.3"}, "info": "info.html"})";
}

inline const std::vector<ZipEntry> kProductPackage = {
    {"PROGRAM/Quenby_Ardentis", "#!/bin/sh\necho 0.7\n", 0100755},
    {"PROGRAM/data/x.txt", "x"},
    {"readme.txt", "lisez-moi"},
};

// Checks that offer no new updater and version 0.7 of the product, in packages/v0.7.
inline void OfferVersionSeven(TestServer& server) {
    server.Http().Post("/Liaison/MajLogIcieL/updateINFO.php",
                       [](const httplib::Request& req, httplib::Response& res) {
                           // A substring match on the form body, so any parameter order still
                           // routes the updater's check.
                           const bool self = req.body.find("produit=101") != std::string::npos;
                           res.set_content(self ? CheckReply(101, "", "u") : CheckReply(41, "0.7", "v0.7"),
                                           "application/octet-stream");
                       });
}

// The updater's own check answered only after a second and a half.
inline void AnswerTheCheckLate(TestServer& server) {
    server.Http().Post("/Liaison/MajLogIcieL/updateINFO.php",
                       [](const httplib::Request&, httplib::Response& res) {
                           // This blocks the server's handler thread for 1.5 s, which is longer
                           // than the 300 ms watchdogs the tests set.
                           std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                           res.set_content(CheckReply(101, "", "u"), "application/octet-stream");
                       });
    // Started here, unlike OfferVersionSeven, whose callers add the package route before starting.
    server.Start();
}

// The signature file of a package, as the maker publishes it.
inline void Sign(const fs::path& package, int64_t number, const std::string& version,
                 const std::string& secret) {
    const std::optional<FileDigest> digest = DigestFile(package);
    // ASSERT_TRUE only returns from this void helper on failure, so no .sig file is written for an
    // unreadable package.
    ASSERT_TRUE(digest);
    const PackageStatement statement{number, version, digest->size, digest->sha256};
    Write(package.string() + ".sig",
          SignatureFileText(statement, SignText(StatementText(statement), secret)));
}

inline std::string DevelopmentSecret() {
    // QUENBY_DEV_KEY is a string literal that is joined to the suffix at compile time.
    return ReadBytes(QUENBY_DEV_KEY ".key");
}

inline std::string DevelopmentPublicKey() {
    std::string key = ReadBytes(QUENBY_DEV_KEY ".pub");
    // Drops the file's last byte so that the key equals the build's key, which the signing test
    // asserts.
    key.pop_back();
    return key;
}

// A product check that offers 0.7, and its package sent slowly: a block every 100 ms.
struct SlowPackageServer {
    explicit SlowPackageServer(const std::string& zip) {
        server.Http().Post("/Liaison/MajLogIcieL/updateINFO.php", [this](const httplib::Request& req,
                                                                         httplib::Response& res) {
            // Atomic because handlers run on the server's threads while the test reads the count.
            ++checks;
            const bool self = req.body.find("produit=101") != std::string::npos;
            res.set_content(self ? CheckReply(101, "", "u") : CheckReply(41, "0.7", "v0.7"),
                            "application/octet-stream");
        });
        server.Http().Get("/Liaison/MajLogIcieL/v0.7/41.zip", [this, zip](const httplib::Request&,
                                                                          httplib::Response& res) {
            // exchange returns the old value and clears it in one step, so only the first download
            // gets the 503.
            if (failFirst.exchange(false)) {
                res.status = 503;
                return;
            }
            res.set_content_provider(
                zip.size(), "application/zip", [this, zip](size_t offset, size_t, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(delay);
                    const size_t block = std::min<size_t>(blockSize, zip.size() - offset);
                    return sink.write(zip.data() + offset, block);
                });
        });
        server.Start();
    }
    // Members are constructed before the constructor body runs, and server is destroyed first, so
    // its handlers stop before the fields they capture go away.
    std::atomic<int> checks{0};
    std::atomic<bool> failFirst{false};
    // Read on every provider call, so a test may change delay and blockSize after construction.
    std::chrono::milliseconds delay{100};
    size_t blockSize = 2048;
    TestServer server;
};

// The maker's server offering 0.7, its package signed with the development key.
struct SignedOffer {
    SignedOffer() {
        MakeZip(package, kProductPackage);
        Sign(package, 41, "0.7", DevelopmentSecret());
    }
    DataFolder data{ConfigWithUpdater("1.2")};
    // Declared after data because it is built from data.path.
    fs::path package = data.path / "packages" / "v0.7" / "41.zip";
};

// The installed product the tests update: version 0.6, a script that states it.
inline const std::string kInstalledProgram = "#!/bin/sh\necho 0.6\n";

inline void InstallProduct(const fs::path& app) {
    Write(app / "Quenby_Ardentis", kInstalledProgram);
    // Executable so that the session can run it to learn the version it states.
    fs::permissions(app / "Quenby_Ardentis", static_cast<fs::perms>(0755));
}

// The updater's waits, short enough for tests and long enough for a loaded machine.
inline UpdaterTimings TestTimings() {
    return {std::chrono::milliseconds(5000),
            std::chrono::milliseconds(5000),
            std::chrono::milliseconds(100),
            std::chrono::milliseconds(5000),
            1024,
            std::chrono::milliseconds(10)};
}

// Nothing of a package stays in the product's folder, nor is anything of it installed.
inline void ExpectNothingInstalled(const fs::path& app, const std::vector<std::string>& started,
                                   const std::string& what) {
    EXPECT_EQ(ReadBytes(app / "Quenby_Ardentis"), kInstalledProgram) << what;
    // The extraction folder "41", the zip and its part file must all be gone, and no program may
    // have been started.
    EXPECT_FALSE(fs::exists(app / "41")) << what;
    EXPECT_FALSE(fs::exists(app / "41.zip")) << what;
    EXPECT_FALSE(fs::exists(app / "41.zip.part")) << what;
    EXPECT_TRUE(started.empty()) << what;
}
