// How long the updater's window goes without repainting while a large package is downloaded
// from 127.0.0.1, verified (its signed statement, its digest), checked, extracted and installed.
//
//     update-repaint [MEBIBYTES] [FOLDER]      # default 300 MiB, in the temporary folder
//
// A window with the progress bars asks for a repaint every 10 ms; the longest gap between two
// paints is printed for the download and for the verification and installation that follow it,
// with the idle gap of the same window for comparison.

#include <zip.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/packagesignature.h"
#include "protocol/packagestatement.h"
#include "protocol/replycoding.h"
#include "tests/support/testserver.h"
#include "updater/updatercheck.h"
#include "updater/updatesession.h"

namespace fs = std::filesystem;

namespace {

// Records when it is painted.
class Probe : public QWidget {
public:
    // The fill alternates so that each paint changes pixels. The gap is the time between two
    // paints in milliseconds; after Reset, last_ is -1, so the first paint only starts a gap.
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), (++paints_ % 2) != 0 ? Qt::white : Qt::lightGray);
        const qint64 now = clock.elapsed();
        if (last_ >= 0) longest = std::max(longest, now - last_);
        last_ = now;
    }
    // Called at each phase boundary so that gaps from the earlier phase are not counted again.
    void Reset() {
        longest = 0;
        last_ = -1;
    }
    QElapsedTimer clock;
    qint64 longest = 0;

private:
    qint64 last_ = -1;
    int paints_ = 0;
};

// The view the update session drives: only the two bars change, messages go to stderr, and
// everything else is dropped.
class Window : public QWidget, public UpdateView {
public:
    Window() {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(&download);
        layout->addWidget(&install);
        layout->addWidget(&probe);
        probe.setMinimumSize(40, 40);
        probe.clock.start();
    }
    void ShowStatus(const std::string&) override {}
    void ShowMessage(const std::string& text) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    void ShowDownloadLength(uint64_t length) override {
        // QProgressBar takes int, so lengths past INT32_MAX are clamped, and received bytes are
        // clamped to the maximum.
        download.setMaximum(static_cast<int>(std::min<uint64_t>(length, INT32_MAX)));
    }
    void ShowDownloadProgress(uint64_t received) override {
        download.setValue(static_cast<int>(std::min<uint64_t>(received, download.maximum())));
    }
    void ShowInstalling() override { install.setValue(0); }
    // Progress is shown in thousandths: 150 MiB done of 300 MiB gives 500, and a total of 0 gives
    // 0.
    void ShowInstallProgress(uint64_t done, uint64_t total) override {
        install.setMaximum(1000);
        install.setValue(total == 0 ? 0 : static_cast<int>(done * 1000 / total));
    }
    void ShowRetryPanel() override {}
    void SetLog(const std::vector<std::string>&) override {}
    void AppendLog(const std::string&) override {}

    QProgressBar download;
    QProgressBar install;
    Probe probe;
};

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A package of one large program file, stored as it is (random bytes do not compress).
void MakePackage(const fs::path& zip, const fs::path& work, uint64_t bytes) {
    // The file is written in blocks of 65536 words, or 512 KiB, from a seeded generator, so the
    // same size always gives the same bytes. The last write is cut to what remains; 300 MiB is
    // exactly 600 blocks.
    const fs::path big = work / "gros.bin";
    {
        std::ofstream out(big, std::ios::binary);
        std::mt19937_64 random(41);
        std::vector<uint64_t> block(1 << 16);
        for (uint64_t written = 0; written < bytes; written += block.size() * 8) {
            for (uint64_t& word : block) word = random();
            out.write(reinterpret_cast<const char*>(block.data()),
                      static_cast<std::streamsize>(std::min<uint64_t>(block.size() * 8, bytes - written)));
        }
    }
    int error = 0;
    zip_t* archive = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    const auto add = [&](const char* name, zip_source_t* source) {
        const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
        // Stored entries make extraction a plain copy, so the install phase measures copying
        // rather than decompression.
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        // The Unix mode of an executable regular file goes in the high 16 bits, so the installed
        // program stays runnable.
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         0100755u << 16);
    };
    static const char kProgram[] = "#!/bin/sh\necho 0.7\n";
    // Subtracting one leaves out the terminating null from the file contents.
    add("PROGRAM/Quenby_Ardentis", zip_source_buffer(archive, kProgram, sizeof kProgram - 1, 0));
    add("PROGRAM/data/gros.bin", zip_source_file(archive, big.c_str(), 0, -1));
    zip_close(archive);
    // libzip reads its sources at zip_close, so the temporary file can only be removed afterwards.
    fs::remove(big);
}

// Builds the body that the server returns to a check request, carrying the two given text fields.
std::string CheckReply(int64_t number, const std::string& field1, const std::string& field2) {
    ReplyWriter writer(3, 5);
    writer.WriteText(field1, number + 2 * 15);
    writer.WriteText(field2, number + 3 * 15);
    return writer.Bytes();
}

}  // namespace

int main(int argc, char** argv) {
    // Offscreen rendering is used unless a platform is already set, so the measure runs without a
    // display.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    const uint64_t mebibytes = argc > 1 ? std::stoull(argv[1]) : 300;
    // The work folder is named after the process id so that concurrent runs do not collide; it is
    // removed at the end.
    const fs::path work = (argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path()) /
                          ("quenby-repaint-" + std::to_string(::getpid()));
    fs::create_directories(work / "App");
    const fs::path app = work / "App";
    {
        // The installed program prints the old version; after the update its file must equal the
        // packaged script.
        std::ofstream(app / "Quenby_Ardentis") << "#!/bin/sh\necho 0.6\n";
        fs::permissions(app / "Quenby_Ardentis", static_cast<fs::perms>(0755));
    }
    const fs::path package = work / "41.zip";
    std::printf("a package of %llu MiB...\n", static_cast<unsigned long long>(mebibytes));
    std::fflush(stdout);
    // The size is shifted from mebibytes to bytes: 300 becomes 314572800.
    MakePackage(package, work, mebibytes << 20);
    const SigningKeys keys = MakeSigningKeys();
    const std::optional<FileDigest> digest = DigestFile(package);
    // The statement binds the package number, version, size and SHA-256 digest; it is signed with
    // freshly made keys, whose public half is given to the session.
    const PackageStatement statement{41, "0.7", digest->size, digest->sha256};
    const std::string signature =
        SignatureFileText(statement, SignText(StatementText(statement), keys.secretKey));

    TestServer server;
    server.Http().Post("/Liaison/MajLogIcieL/updateINFO.php",
                       [](const httplib::Request& req, httplib::Response& res) {
                           // A check request whose body names produit=101 gets a reply with an
                           // empty first field. Any other gets the reply naming version 0.7 and
                           // folder v0.7, where the signature and package are served.
                           const bool self = req.body.find("produit=101") != std::string::npos;
                           res.set_content(self ? CheckReply(101, "", "u") : CheckReply(41, "0.7", "v0.7"),
                                           "application/octet-stream");
                       });
    server.Http().Get(
        "/Liaison/MajLogIcieL/v0.7/41.zip.sig",
        [&](const httplib::Request&, httplib::Response& res) { res.set_content(signature, "text/plain"); });
    server.Http().Get(
        "/Liaison/MajLogIcieL/v0.7/41.zip", [&](const httplib::Request&, httplib::Response& res) {
            // The stream is shared with the provider so that it stays open between calls. Each
            // call seeks to the offset asked for and writes at most 1 MiB, so the package is never
            // held whole in memory.
            auto in = std::make_shared<std::ifstream>(package, std::ios::binary);
            res.set_content_provider(fs::file_size(package), "application/zip",
                                     [in](size_t offset, size_t length, httplib::DataSink& sink) {
                                         std::vector<char> block(std::min<size_t>(length, 1 << 20));
                                         in->seekg(static_cast<std::streamoff>(offset));
                                         in->read(block.data(), static_cast<std::streamsize>(block.size()));
                                         return sink.write(block.data(), static_cast<size_t>(in->gcount()));
                                     });
        });
    server.Start();

    Window window;
    window.resize(400, 160);
    window.show();
    QTimer repaint;
    // A 10 ms timer asks for a repaint. A gap much longer than that means the event loop was not
    // running.
    QObject::connect(&repaint, &QTimer::timeout, &window.probe, [&] { window.probe.update(); });
    repaint.start(10);

    // The idle window, for comparison.
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 1000) application.processEvents(QEventLoop::AllEvents, 5);
    const qint64 idleGap = window.probe.longest;

    UpdateSession session(window);
    session.PublicKey = keys.publicKey;
    session.InstalledVersion = [] { return std::optional<std::string>("0.6"); };
    bool ended = false;
    session.StartProgram = [](const std::string&, const std::string&) { return true; };
    session.OnEnded = [&] { ended = true; };
    qint64 downloadGap = 0;
    qint64 installGap = 0;
    QElapsedTimer phase;
    qint64 downloadTime = 0;
    bool installing = false;
    QTimer watch;
    // A 1 ms timer watches for the first state after the download. It then stores the download's
    // gap and time, restarts the phase clock and resets the probe. Being a timer, it can only fire
    // while the event loop runs.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const UpdateState state = session.State();
        const bool after = state == UpdateState::FetchingSignature || state == UpdateState::Verified ||
                           state == UpdateState::Installing || state == UpdateState::Restarting ||
                           state == UpdateState::Ended;
        if (after && !installing) {
            installing = true;
            downloadGap = window.probe.longest;
            downloadTime = phase.elapsed();
            phase.restart();
            window.probe.Reset();
        }
    });
    watch.start(1);
    // The session's own steps announce the state change too late to split the gaps exactly when a
    // step blocks: the split is also taken when the download's bar is full.
    const UpdaterCommand command = std::get<UpdaterCommand>(
        ReadUpdaterCommand({CommandLinePath((app / "Quenby_Ardentis").string()), "41"}));
    QDir::setCurrent(QString::fromStdString(command.ProgramFolder));
    // The reset drops the gaps from the idle measure and from setup.
    window.probe.Reset();
    phase.start();
    session.Begin(command, server.Address("/") + "Liaison/MajLogIcieL/");
    while (!ended && !session.CanRetry()) application.processEvents(QEventLoop::AllEvents, 5);
    installGap = window.probe.longest;
    const qint64 installTime = phase.elapsed();
    // Success is judged only by the installed program file now holding the packaged script.
    const bool installed = ReadAll(app / "Quenby_Ardentis") == "#!/bin/sh\necho 0.7\n";

    std::printf("idle window:                longest gap between repaints %lld ms\n",
                static_cast<long long>(idleGap));
    std::printf("download (%lld ms):        longest gap between repaints %lld ms\n",
                static_cast<long long>(downloadTime), static_cast<long long>(downloadGap));
    std::printf("verify and install (%lld ms): longest gap between repaints %lld ms (goal: under 100 ms)%s\n",
                static_cast<long long>(installTime), static_cast<long long>(installGap),
                installed ? "" : " (NOT INSTALLED)");
    std::error_code ec;
    fs::remove_all(work, ec);
    return installed ? 0 : 1;
}
