#pragma once

// The whole update, without a window: the updater's own check, the product check, the download
// of the package, its signature, the checks of the archive and of the targets, the extraction,
// the installation and the restart. One session per process, with explicit states, each entered
// only from the one before it:
//
//     Idle ─> CheckingUpdater ─> CheckingProduct ─> Downloading ─> FetchingSignature ─> Verified
//                  │    └──────────────────────────────^                 (no key) ──────────^
//     Verified ─> Installing ─> Restarting ─> Ended
//     any step ─> Failed ─> CheckingUpdater (the retry)           any state ─> Ended (closing)
//
// Installation is reachable only from Verified: a package that did not arrive whole (status 200,
// every announced byte) or whose signed statement does not hold is never extracted. No check or
// download starts while another runs, whatever the buttons, keys or timers do.
//
// The session runs on the window's thread; the long work on files (the package's digest, the
// archive's check, the extraction and the installation) runs on a thread of its own while the
// window goes on repainting and answering, and closing the window abandons it within a block of
// its reading or writing (an installation already putting files in place is completed).
//
// The window shows what the session tells its view and relays the user's actions; the tests
// drive the session with a view of their own.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/httpclient.h"
#include "updater/proxysettingsfile.h"
#include "updater/updatercheck.h"

// The waits of the updater; tests shorten them.
struct UpdaterTimings {
    std::chrono::milliseconds wholeCheck{10000};  // the whole check
    std::chrono::milliseconds oneRequest{20000};  // one check request
    std::chrono::milliseconds progress{500};
    // A download (package or signature) that receives fewer than stallBytes in a stall period
    // is abandoned.
    std::chrono::milliseconds stall{60000};
    uint64_t stallBytes = 1024;
    std::chrono::milliseconds retryDelay{500};
    // No request (a download included) lasts longer, however steadily it drips.
    std::chrono::milliseconds deadline{std::chrono::hours(6)};
    // Once a download of announced length has run this long, it is abandoned as soon as the
    // rate so far cannot finish it within the deadline.
    std::chrono::milliseconds rateGrace{20000};
};

enum class UpdateState {
    Idle,
    CheckingUpdater,
    CheckingProduct,
    Downloading,
    FetchingSignature,
    Verified,
    Installing,
    Restarting,
    Failed,
    Ended,
};

const char* StateName(UpdateState state);

// What the session shows. Texts are UTF-8.
class UpdateView {
public:
    virtual ~UpdateView() = default;
    virtual void ShowStatus(const std::string& text) = 0;
    // A plain message box; returns once the user has closed it.
    virtual void ShowMessage(const std::string& text) = 0;
    // The download's announced length: the progress bar appears, empty.
    virtual void ShowDownloadLength(uint64_t length) = 0;
    virtual void ShowDownloadProgress(uint64_t received) = 0;
    // The installation runs: the download's bar full, the installation's bar shown.
    virtual void ShowInstalling() = 0;
    // How far the verification and the installation have come (bytes read and written of all
    // they will read and write).
    virtual void ShowInstallProgress(uint64_t /*done*/, uint64_t /*total*/) {}
    // A step failed: no bar says that anything runs, and the proxy panel offers a retry.
    virtual void ShowRetryPanel() = 0;
    // The hidden log of the exchanges with the server.
    virtual void SetLog(const std::vector<std::string>& lines) = 0;
    virtual void AppendLog(const std::string& line) = 0;
};

class UpdateSession : public QObject {
public:
    explicit UpdateSession(UpdateView& view, UpdaterTimings timings = {}, QObject* parent = nullptr);
    ~UpdateSession() override;

    // Starts the first check from the event loop, for the product the command line names.
    void Begin(const UpdaterCommand& command, const std::string& baseUrl);
    // The retry of the proxy panel: a new check, only after a failure; false otherwise.
    bool Retry();
    // The window closes: whatever runs is abandoned (nothing more is shown or installed) and the
    // session ends.
    void Cancel();

    UpdateState State() const { return state_; }
    bool CanRetry() const { return state_ == UpdateState::Failed; }

    // The proxy used by every request from now on.
    void SetProxy(const ProxySettings& proxy) { proxy_ = proxy; }

    // The key the statements are checked with (the build's by default); empty: no signature is
    // asked for.
    std::string PublicKey;
    // The version the installed product states, when it can tell; asked before the download.
    std::function<std::optional<std::string>()> InstalledVersion;
    // Starts a program with a parameter text, as the system shell does.
    std::function<bool(const std::string& program, const std::string& parameters)> StartProgram;
    // The program ends (once, when the session has ended).
    std::function<void()> OnEnded;
    // The product's folder is left to whoever comes next (the lock on it released), just before
    // the follow-up program starts.
    std::function<void()> OnReleaseFolder;

    // Updater state, for the window and the tests.
    const std::string& ProgramPath() const { return programPath_; }
    const std::string& ProductNumber() const { return productNumber_; }
    const std::string& ProgramFolder() const { return programFolder_; }
    const std::string& BaseUrl() const { return baseUrl_; }
    bool SelfUpdate() const { return selfUpdate_; }
    const std::string& PackageFileName() const { return packageFileName_; }
    uint64_t BytesReceived() const { return bytesReceived_; }

    // The local names: the package is received under PartFileName and becomes PackageFileName
    // once whole and verified. Both are made from the product number alone.
    std::string PartFileName() const { return productNumber_ + ".zip.part"; }

private:
    class PackageFile;
    struct Refusal;

    void Enter(UpdateState next);
    void SearchNewVersion();
    void PostToUpdateServer(const std::string& address, const std::string& body);
    void DownloadUpdate(const std::string& address);
    // The package received whole under its part name; false after a failure (told).
    bool FetchPackage(const std::string& address);
    // The signed statement fetched and checked against the package; false after a refusal.
    bool VerifyPackage(const std::string& address);
    void Dezipper();
    void Restart();
    // Runs work on a thread of its own while the window's events are processed; rethrows what it
    // threw. workDone_ and workTotal_ tell its progress.
    void RunOffThread(const std::function<void()>& work);
    // Throws when the window has closed meanwhile: the work under way is abandoned.
    void ThrowIfAbandoned() const;
    // The download is abandoned when the rate so far cannot finish it within the deadline.
    void CheckRate();

    // The package client's events: an answer's head, its document's start, a block of its body.
    void OnPackageHeaderEnd();
    void OnPackageDocBegin();
    void OnPackageData(size_t length);
    // The bars told how far the download, the verification or the installation has come.
    void ShowProgress();
    void OnRequestWatchdog();
    void OnCheckWatchdog();
    void OnStallCheck();

    // A failure after which the panel offers a retry; the part file and the package are gone.
    void Fail(const std::vector<std::string>& messages);
    void DiscardPackage();
    void EndSession();
    // A request to address through the proxy, taking at most maxBodyBytes.
    HttpRequest RequestTo(const std::string& address, uint64_t maxBodyBytes) const;
    std::filesystem::path InFolder(const std::string& name) const;

    UpdateView& view_;
    UpdaterTimings timings_;
    UpdateState state_ = UpdateState::Idle;
    bool cancelled_ = false;
    bool running_ = false;  // a step runs (its requests wait in nested event loops)
    bool endAnnounced_ = false;

    std::string programPath_;
    std::string productNumber_;
    int64_t productNumberValue_ = 0;
    std::string programFolder_;
    std::string baseUrl_;
    std::string responseBytes_;
    bool selfUpdate_ = false;
    bool failureReported_ = false;
    std::string announcedVersion_;  // field 1 of the check that named the package
    std::string packageFileName_;
    uint64_t bytesReceived_ = 0;
    uint64_t bytesAtLastStallCheck_ = 0;
    std::string installedVersion_;   // what the package must be newer than
    const char* refusal_ = nullptr;  // why a download was refused from its head
    bool stalled_ = false;
    bool tooSlow_ = false;
    std::optional<uint64_t> announced_;  // the download's announced length
    QElapsedTimer downloadClock_;
    bool working_ = false;  // work runs on its own thread
    std::atomic<bool> abandon_{false};
    std::atomic<uint64_t> workDone_{0};
    std::atomic<uint64_t> workTotal_{0};
    ProxySettings proxy_;

    HttpClient checkClient_;    // the updater's and the product's checks (posts)
    HttpClient packageClient_;  // the package and its signature (downloads)
    QTimer checkWatchdog_;      // the whole check
    QTimer requestWatchdog_;    // one check request
    QTimer progressTimer_;      // the bars' refresh
    QTimer stallTimer_;         // a download that stalls
    std::unique_ptr<PackageFile> packageFile_;
};

// Runs work on a thread of its own while the window's thread processes its events (in a nested
// loop), and returns once it has ended; rethrows what it threw.
void RunWhileTheWindowGoesOn(const std::function<void()>& work);

// The version a program states with --version (the last word of the first line it prints), or
// nothing when it does not answer within a few seconds or names no version.
std::optional<std::string> StatedVersion(const std::string& program);
