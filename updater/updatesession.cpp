/*
 * Drives one update from check to restart on the window's thread. SearchNewVersion posts the
 * updater check and then the product check, DownloadUpdate receives the package into a part file
 * through PackageFile, VerifyPackage checks its signed statement, and Dezipper extracts and
 * installs it before Restart starts the follow-up program. Every state change goes through Enter,
 * which refuses any move MayFollow does not allow, and every failure goes through Fail, which
 * removes the part file and the package. The long file work runs through RunOffThread in a nested
 * event loop, and Cancel sets cancelled_ and abandon_, which each step polls in order to unwind.
 */
#include "updater/updatesession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "platform/guarded.h"
#include "platform/installtransaction.h"
#include "platform/packagesignature.h"
#include "platform/qtextconvert.h"
#include "platform/registry.h"
#include "protocol/packagestatement.h"
#include "protocol/productfiles.h"
#include "protocol/makerrequest.h"
#include "protocol/replycoding.h"
#include "protocol/serveraddress.h"
#include "protocol/versions.h"
#include "text/windows1252.h"
#include "updater/installation.h"
#include "updater/packagedownload.h"

namespace fs = std::filesystem;

namespace {

// Shown by Fail when the updater check gets no usable answer, unless the request watchdog already
// showed kSiteUnavailable.
constexpr const char* kNoConnection =
    "Pas de connection Internet vérifiez vos paramètres de proxy HTTP, Puis retentez l'opération.";
// Shown directly by OnRequestWatchdog when one check request outlasts its watchdog.
constexpr const char* kSiteUnavailable =
    "Le site pour la mise à jour n'est pas disponible pour le moment. Veuillez nous excuser et rententer "
    "l'opération plus tard.";
// kDownloadFailed and kInstallFailed are always passed together, as two boxes, when a package or
// signature transfer does not come through.
constexpr const char* kDownloadFailed = "Exception lors de la mise à jour... Verifiez vos parametres proxy.";
constexpr const char* kInstallFailed =
    "Un problème avec votre connection internet est survenu, vérifiez vos paramètres de proxy et votre "
    "connection, Puis retentez l'opération.";

// Shown when the signature file is missing, unreadable or refused, or when it does not match the
// package's size and SHA-256 digest.
constexpr const char* kNotVerified =
    "Le paquet de la mise à jour n'a pas pu être vérifié : il a peut-être été modifié en chemin. Rien n'a "
    "été installé ; retentez l'opération plus tard.";
// Shown when the signed statement names another product number or a version other than the one the
// check announced.
constexpr const char* kWrongPackage =
    "Le paquet reçu n'est pas celui de cette mise à jour : il a été publié pour un autre logiciel ou une "
    "autre version. Rien n'a été installé ; retentez l'opération plus tard.";
// Shown when the signed version is not newer than installedVersion_.
constexpr const char* kNotNewer =
    "Le paquet reçu n'est pas plus récent que la version installée. Rien n'a été installé ; retentez "
    "l'opération plus tard.";
// Set as refusal_ when the package's head carries status 404 or 410.
constexpr const char* kNotOnServer =
    "Le paquet de la mise à jour n'est pas sur le serveur : il n'a pas encore été publié ou en a été retiré. "
    "Rien n'a été installé ; retentez l'opération plus tard.";
// kDamaged through kUnwritable are the texts MessageFor picks for an ExtractionError's problem;
// kNoRoom and kTooLarge are also refusals from the package's head.
constexpr const char* kDamaged =
    "Le paquet de la mise à jour est endommagé. Rien n'a été installé ; retentez l'opération plus tard.";
constexpr const char* kUnsafe =
    "Le paquet de la mise à jour contient des fichiers qui ne peuvent pas être installés sans risque. Rien "
    "n'a été installé ; retentez l'opération plus tard.";
constexpr const char* kTooLarge =
    "Le paquet de la mise à jour est trop volumineux. Rien n'a été installé ; retentez l'opération plus "
    "tard.";
constexpr const char* kNoRoom =
    "La mise à jour ne tient pas dans la place libre du dossier du logiciel. Libérez de la place sur ce "
    "disque, puis retentez l'opération.";
constexpr const char* kUnwritable =
    "La mise à jour n'a pas pu être écrite dans le dossier du logiciel. Rien n'a été installé ; vérifiez "
    "la place libre et les droits de ce dossier, puis retentez l'opération.";

// Shown when CheckRate finds that the rate so far cannot finish the download within the deadline.
constexpr const char* kTooSlow =
    "La connexion est trop lente pour télécharger la mise à jour : à ce rythme, le téléchargement ne se "
    "terminerait pas dans le temps permis. Rien n'a été installé ; retentez l'opération plus tard ou avec "
    "une connexion plus rapide.";

// Status texts for the status line, in the order the steps show them; kInterrupted is shown by
// every visible failure.
constexpr const char* kSearching = "Recherche d'une nouvelle version de l'updater";
constexpr const char* kFetchingUpdater = "Connection pour téléchargement de l'updater";
constexpr const char* kFetchingProduct = "Connection pour téléchargement du logiciel";
constexpr const char* kDownloading = "Telechargement en cours de la mise a jour";
constexpr const char* kInstalling = "Installation de la mise à jour";
constexpr const char* kInterrupted = "Mise à jour interrompue";

// The largest check reply and the largest package taken.
constexpr uint64_t kLargestReply = 1 << 20;
// 512 MiB: a larger Content-Length is refused from the head, and the same bound is passed as the
// request's MaxBodyBytes; check replies take at most 1 MiB (1 << 20 = 1048576 bytes).
constexpr uint64_t kLargestPackage = uint64_t{512} << 20;

// Used when the installer's target check throws InstallError, before any file is replaced.
std::string InTheWay(const fs::path& target) {
    return "La mise à jour ne peut pas s'installer : « " + target.string() +
           " » est dans le chemin (un fichier à la place d'un dossier, un dossier à la place d'un fichier, "
           "ou "
           "un fichier qui ne peut pas être écrit). Rien n'a été modifié ; retentez l'opération une fois ce "
           "fichier déplacé.";
}

// Used for PackageProblem::UsersFile, naming the file and the kind of user file it is.
std::string UsersFileRefused(const std::string& file, const std::string& what) {
    return "Le paquet de la mise à jour contient le fichier « " + file +
           " », qui appartient à l'utilisateur (" + what +
           ") : une mise à jour ne le remplace jamais. Rien n'a été installé ; retentez l'opération plus "
           "tard.";
}

// The work of a thread of its own was abandoned (the window closed).
struct Abandoned {};

// Used when InstallAll throws InstallError while putting files in place.
std::string CannotReplace(const fs::path& target) {
    return "Le fichier \"" + target.string() +
           "\" n'a pas pu être remplacé. Fermez les programmes qui l'utilisent, puis retentez l'opération.";
}

// Keeps at most 300 bytes of the reason, turns every byte below a space (tabs, newlines) into a
// space, adds "..." when it was cut, then converts from Windows-1252 to the UTF-8 the view takes.
// A 310-byte reason holding a tab thus becomes 300 bytes, the tab a space, followed by "...".
std::string ShownReason(std::string_view reason) {
    constexpr size_t kLongest = 300;
    std::string shown;
    for (const char c : reason.substr(0, kLongest)) shown += static_cast<unsigned char>(c) < ' ' ? ' ' : c;
    if (reason.size() > kLongest) shown += "...";
    return Windows1252ToUtf8(shown);
}

// UsersFile maps to kUnsafe here, though Dezipper words that case itself with UsersFileRefused; a
// value outside the listed cases falls through to kDamaged.
const char* MessageFor(PackageProblem problem) {
    switch (problem) {
        case PackageProblem::Damaged:
            return kDamaged;
        case PackageProblem::Unsafe:
            return kUnsafe;
        case PackageProblem::TooLarge:
            return kTooLarge;
        case PackageProblem::NoRoom:
            return kNoRoom;
        case PackageProblem::Unwritable:
            return kUnwritable;
        case PackageProblem::UsersFile:
            return kUnsafe;
    }
    return kDamaged;
}

// Ended may follow every state but itself; otherwise each state allows a fixed set of successors.
// A retry must start again at CheckingUpdater, so Failed to Downloading is refused, and Verified
// leads only to Installing.
bool MayFollow(UpdateState from, UpdateState to) {
    using S = UpdateState;
    if (to == S::Ended) return from != S::Ended;
    switch (from) {
        case S::Idle:
        case S::Failed:
            return to == S::CheckingUpdater;
        case S::CheckingUpdater:
            return to == S::CheckingProduct || to == S::Downloading || to == S::Failed;
        case S::CheckingProduct:
            return to == S::Downloading || to == S::Failed;
        case S::Downloading:
            return to == S::FetchingSignature || to == S::Verified || to == S::Failed;
        case S::FetchingSignature:
            return to == S::Verified || to == S::Failed;
        case S::Verified:
            return to == S::Installing;
        case S::Installing:
            return to == S::Restarting || to == S::Failed;
        case S::Restarting:
        case S::Ended:
            return false;
    }
    return false;
}

}  // namespace

// Indexes the array by the enumerator's value, so the ten names must stay in the order the enum
// declares its ten states.
const char* StateName(UpdateState state) {
    static constexpr const char* kNames[] = {
        "Idle",     "CheckingUpdater", "CheckingProduct", "Downloading", "FetchingSignature",
        "Verified", "Installing",      "Restarting",      "Failed",      "Ended"};
    return kNames[static_cast<int>(state)];
}

// The package, written as its blocks arrive.
class UpdateSession::PackageFile : public ReceiveSink {
public:
    // Truncates, so a part file left by an earlier download starts empty.
    explicit PackageFile(const fs::path& path) : out_(path, std::ios::binary | std::ios::trunc) {}
    bool IsOpen() const { return out_.is_open(); }
    // Returns true for every block written; a stream in a failed state throws std::runtime_error
    // rather than returning false.
    bool Write(const char* data, size_t length) override {
        out_.write(data, static_cast<std::streamsize>(length));
        // A full disk fails the download.
        if (!out_) throw std::runtime_error("the package cannot be written");
        return true;
    }
    // False when something could not be written.
    bool Close() {
        // Closing flushes what is still buffered, so the stream state read after it also covers
        // the last blocks.
        out_.close();
        return static_cast<bool>(out_);
    }

private:
    std::ofstream out_;
};

// Default hooks: the build's key, the installed version asked from the program itself when
// DownloadUpdate needs it, and the package client's head, document and data events routed to the
// session.
UpdateSession::UpdateSession(UpdateView& view, UpdaterTimings timings, QObject* parent)
    : QObject(parent), view_(view), timings_(timings) {
    PublicKey = UpdatePublicKey;
    InstalledVersion = [this]() -> std::optional<std::string> { return StatedVersion(programPath_); };
    packageClient_.OnHeaderEnd = [this] { OnPackageHeaderEnd(); };
    packageClient_.OnDocBegin = [this] { OnPackageDocBegin(); };
    packageClient_.OnDocData = [this](size_t length) { OnPackageData(length); };

    // Sets up each QTimer once, with its interval, single-shot or repeating, and a timeout that
    // calls the given member through RunGuarded; the two watchdogs fire once, the progress and
    // stall timers repeat.
    const auto timer = [this](QTimer& t, std::chrono::milliseconds interval, bool once,
                              void (UpdateSession::*tick)()) {
        t.setInterval(interval);
        t.setSingleShot(once);
        QObject::connect(&t, &QTimer::timeout, this,
                         [this, tick] { RunGuarded([this, tick] { (this->*tick)(); }); });
    };
    timer(checkWatchdog_, timings_.wholeCheck, true, &UpdateSession::OnCheckWatchdog);
    timer(requestWatchdog_, timings_.oneRequest, true, &UpdateSession::OnRequestWatchdog);
    timer(progressTimer_, timings_.progress, false, &UpdateSession::ShowProgress);
    timer(stallTimer_, timings_.stall, false, &UpdateSession::OnStallCheck);
}

UpdateSession::~UpdateSession() {
    // Work still running on a thread of its own stops at its next ThrowIfAbandoned.
    abandon_ = true;
}

void UpdateSession::ThrowIfAbandoned() const {
    // Called from the worker thread's callbacks, which is why abandon_ is atomic; Abandoned is
    // caught by the step that started the work.
    if (abandon_) throw Abandoned{};
}

// The calling thread spins a nested event loop while the worker runs; the worker's exception is
// carried back as an exception_ptr and rethrown only after join, once the thread has ended.
void RunWhileTheWindowGoesOn(const std::function<void()>& work) {
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued, so the quit runs on the loop's own thread; if the worker finishes before exec
        // starts, the posted quit still waits in the queue and ends the loop.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

// working_ makes ShowProgress show workDone_ of workTotal_ instead of the download's bytes; it is
// reset whether the work returns or throws.
void UpdateSession::RunOffThread(const std::function<void()>& work) {
    working_ = true;
    try {
        RunWhileTheWindowGoesOn(work);
    } catch (...) {
        working_ = false;
        throw;
    }
    working_ = false;
}

void UpdateSession::Enter(UpdateState next) {
    // A forbidden move throws std::logic_error, e.g. "the update cannot go from Downloading to
    // Installing".
    if (!MayFollow(state_, next))
        throw std::logic_error(std::string("the update cannot go from ") + StateName(state_) + " to " +
                               StateName(next));
    state_ = next;
}

fs::path UpdateSession::InFolder(const std::string& name) const {
    return fs::path(programFolder_) / name;
}

// After Cancel no request starts: it throws the same HttpError an aborted transfer gives, so the
// caller's HttpError handling takes the usual failure path.
HttpRequest UpdateSession::RequestTo(const std::string& address, uint64_t maxBodyBytes) const {
    // Once the window has closed, no request starts.
    if (cancelled_) throw HttpError(HttpClient::AbortStatus, HttpClient::AbortReason, HttpFailure::Aborted);
    HttpRequest request;
    request.Url = address;
    WithMakerFields(request);
    request.Proxy = proxy_;
    request.MaxBodyBytes = maxBodyBytes;
    // No request, a download included, may exceed the deadline (six hours by default).
    request.Limits.Total = timings_.deadline;
    return request;
}

// Enter refuses any state but Idle or Failed; the search itself runs from the event loop through a
// zero-delay timer, so Begin returns first.
void UpdateSession::Begin(const UpdaterCommand& command, const std::string& baseUrl) {
    programPath_ = command.ProgramPath;
    productNumber_ = command.ProductNumber;
    productNumberValue_ = command.productNumber;
    programFolder_ = command.ProgramFolder;
    baseUrl_ = baseUrl;
    Enter(UpdateState::CheckingUpdater);
    QTimer::singleShot(0, this, Guarded([this] { SearchNewVersion(); }));
}

// Only from Failed and never after Cancel; repeats Begin's path with the command already stored.
bool UpdateSession::Retry() {
    if (!CanRetry() || cancelled_) return false;
    Enter(UpdateState::CheckingUpdater);
    QTimer::singleShot(0, this, Guarded([this] { SearchNewVersion(); }));
    return true;
}

// While a step runs, aborting both clients makes the waiting request fail; that step then calls
// Fail, which with cancelled_ set ends the session.
void UpdateSession::Cancel() {
    cancelled_ = true;
    abandon_ = true;
    if (running_) {
        // The step under way unwinds through its failure path, which ends the session.
        checkClient_.Abort();
        packageClient_.Abort();
        return;
    }
    if (state_ != UpdateState::Ended) EndSession();
}

// While a step runs, the state becomes Ended but OnEnded waits: the Running guard calls EndSession
// again when the step unwinds. endAnnounced_ keeps OnEnded to a single call.
void UpdateSession::EndSession() {
    if (state_ != UpdateState::Ended) Enter(UpdateState::Ended);
    for (QTimer* t : {&checkWatchdog_, &requestWatchdog_, &progressTimer_, &stallTimer_}) t->stop();
    if (running_ || endAnnounced_) return;
    endAnnounced_ = true;
    if (OnEnded) OnEnded();
}

// After Cancel nothing is shown and the session ends; otherwise each message gets its own box, and
// an empty list shows only the status and the retry panel.
void UpdateSession::Fail(const std::vector<std::string>& messages) {
    progressTimer_.stop();
    stallTimer_.stop();
    DiscardPackage();
    if (cancelled_) {
        EndSession();
        return;
    }
    Enter(UpdateState::Failed);
    view_.ShowStatus(kInterrupted);
    for (const std::string& message : messages) view_.ShowMessage(message);
    view_.ShowRetryPanel();
}

// The sink is detached before the file is destroyed so no block lands in a deleted sink; removal
// errors are ignored, and nothing is removed before a folder is known, so no name is resolved
// against the working directory.
void UpdateSession::DiscardPackage() {
    packageClient_.SetReceiveSink(nullptr);
    packageFile_.reset();
    std::error_code ec;
    if (programFolder_.empty()) return;
    fs::remove(InFolder(PartFileName()), ec);
    if (!packageFileName_.empty()) fs::remove(InFolder(packageFileName_), ec);
}

void UpdateSession::SearchNewVersion() {
    // A stale zero-delay call, or a second one, does nothing outside CheckingUpdater.
    if (state_ != UpdateState::CheckingUpdater) return;
    if (cancelled_) {
        EndSession();
        return;
    }
    // Marks running_ for Cancel and EndSession during the step; on every exit, if the session
    // ended meanwhile, EndSession runs again with running_ false to announce the end.
    struct Running {
        UpdateSession& session;
        explicit Running(UpdateSession& s) : session(s) { session.running_ = true; }
        ~Running() {
            session.running_ = false;
            if (session.state_ == UpdateState::Ended) session.EndSession();
        }
    } running(*this);

    selfUpdate_ = false;
    responseBytes_.clear();
    // Started only when idle, so one whole-check limit spans both checks.
    if (!checkWatchdog_.isActive()) checkWatchdog_.start();
    view_.ShowStatus(kSearching);
    // Set by OnRequestWatchdog once it has shown kSiteUnavailable, so the failure below adds no
    // second box.
    failureReported_ = false;

    CheckFields self;
    try {
        PostToUpdateServer(baseUrl_ + CheckScript, SelfCheckBody());
        self = ReadSelfCheckReply(responseBytes_);
    } catch (const std::exception&) {
        // No answer, a refusal, an error status or a reply shorter than its fields.
        requestWatchdog_.stop();
        Fail(failureReported_ ? std::vector<std::string>{} : std::vector<std::string>{kNoConnection});
        return;
    }
    // A non-empty field 1 means a newer updater: its package, named after UpdaterNumber, is
    // downloaded and the product check is skipped.
    if (!self.field1.empty()) {
        view_.ShowStatus(kFetchingUpdater);
        selfUpdate_ = true;
        announcedVersion_ = self.field1;
        DownloadUpdate(PackageAddress(baseUrl_, self.field2, std::to_string(UpdaterNumber) + ".zip"));
        return;
    }

    // The product check runs only when the updater needs no update.
    Enter(UpdateState::CheckingProduct);
    responseBytes_.clear();
    CheckFields product;
    try {
        PostToUpdateServer(baseUrl_ + CheckScript, ProductCheckBody(productNumber_));
        product = ReadCheckReply(responseBytes_, productNumberValue_);
    } catch (const ShortReply&) {
        Fail({kNoConnection});
        return;
    } catch (const HttpError& e) {
        // Told as the client words it (the server's own reason phrase included, bounded and
        // without control characters); the panel then offers a retry.
        Fail({ShownReason(e.what())});
        return;
    }
    view_.ShowStatus(kFetchingProduct);
    responseBytes_.clear();
    announcedVersion_ = product.field1;
    DownloadUpdate(PackageAddress(baseUrl_, product.field2, productNumber_ + ".zip"));
}

void UpdateSession::PostToUpdateServer(const std::string& address, const std::string& body) {
    // The check's reply is kept in responseBytes_, at most 1 MiB, under the per-request watchdog.
    HttpRequest request = RequestTo(address, kLargestReply);
    request.Body = body;
    PostUnderGuard(checkClient_, request, requestWatchdog_, responseBytes_);
}

void UpdateSession::OnRequestWatchdog() {
    // Aborting makes the pending post fail; the message is shown here and failureReported_ spares
    // the failure path from adding kNoConnection.
    requestWatchdog_.stop();
    checkClient_.Abort();
    if (cancelled_) return;
    view_.ShowMessage(kSiteUnavailable);
    failureReported_ = true;
}

void UpdateSession::OnCheckWatchdog() {
    // Aborts without a message of its own: the failing post then reports kNoConnection, or the
    // client's reason during the product check.
    checkWatchdog_.stop();
    checkClient_.Abort();
}

void UpdateSession::CheckRate() {
    // Acts only while the package downloads with a known length, once, and after the grace period.
    if (state_ != UpdateState::Downloading || !announced_ || tooSlow_) return;
    const qint64 elapsed = downloadClock_.elapsed();
    if (elapsed < timings_.rateGrace.count() || bytesReceived_ == 0 || bytesReceived_ >= *announced_) return;
    // At the rate so far, the whole package takes announced × elapsed / received.
    const long double whole = static_cast<long double>(*announced_) * static_cast<long double>(elapsed) /
                              static_cast<long double>(bytesReceived_);
    if (whole > static_cast<long double>(timings_.deadline.count())) {
        tooSlow_ = true;
        packageClient_.Abort();
    }
}

void UpdateSession::OnStallCheck() {
    // Every stall period, the bytes since the last check are compared with stallBytes (1024 in 60
    // s by default); fewer marks stalled_ and aborts.
    if (bytesReceived_ - bytesAtLastStallCheck_ < timings_.stallBytes) {
        stalled_ = true;
        packageClient_.Abort();
        return;
    }
    bytesAtLastStallCheck_ = bytesReceived_;
}

void UpdateSession::DownloadUpdate(const std::string& address) {
    Enter(UpdateState::Downloading);
    // What the package must be newer than, known before anything is received: the updater's own
    // version, or the one the installed product states (at least the one this updater was built
    // with, for a product that cannot tell).
    installedVersion_ = selfUpdate_ ? UpdaterVersion : BuildProductVersion;
    if (!selfUpdate_) {
        const std::optional<std::string> stated = InstalledVersion ? InstalledVersion() : std::nullopt;
        if (stated && ParseVersion(*stated) &&
            IsNewer(*ParseVersion(*stated), *ParseVersion(installedVersion_)))
            installedVersion_ = *stated;
    }
    if (cancelled_) {
        Fail({});
        return;
    }
    // False means Fail has already been called and shown its messages.
    if (!FetchPackage(address)) return;
    // With no key the session moves straight from Downloading to Verified, which MayFollow allows.
    if (!PublicKey.empty()) {
        Enter(UpdateState::FetchingSignature);
        if (!VerifyPackage(address)) return;
    }
    if (cancelled_) {
        Fail({});
        return;
    }
    std::error_code ec;
    // Only a whole, verified package ever carries the .zip name; the part name holds everything
    // before that.
    fs::rename(InFolder(PartFileName()), InFolder(packageFileName_), ec);
    if (ec) {
        Fail({kUnwritable});
        return;
    }
    Enter(UpdateState::Verified);
    Dezipper();
}

bool UpdateSession::FetchPackage(const std::string& address) {
    progressTimer_.start();
    view_.SetLog({});
    // The package name is set before DiscardPackage so that a package left earlier is removed
    // along with the part file.
    packageFileName_ = productNumber_ + ".zip";
    DiscardPackage();
    bytesReceived_ = 0;
    bytesAtLastStallCheck_ = 0;
    refusal_ = nullptr;
    stalled_ = false;
    tooSlow_ = false;
    announced_.reset();
    downloadClock_.start();

    packageFile_ = std::make_unique<PackageFile>(InFolder(PartFileName()));
    if (!packageFile_->IsOpen()) {
        view_.AppendLog("Error opening file: " + InFolder(PartFileName()).string());
        Fail({kUnwritable});
        return false;
    }
    packageClient_.SetReceiveSink(packageFile_.get());
    stallTimer_.start();
    bool failed = false;
    try {
        // Get returns once the transfer ends; meanwhile the timers and the client's head, document
        // and data callbacks run.
        packageClient_.Get(RequestTo(address, kLargestPackage));
    } catch (const HttpError&) {
        failed = true;
    }
    stallTimer_.stop();
    ShowProgress();
    progressTimer_.stop();
    packageClient_.SetReceiveSink(nullptr);
    const bool written = packageFile_->Close();
    packageFile_.reset();

    // Order matters: a cancel is silent, then a refusal read from the head, then a too-slow rate;
    // a stall or any other failure falls to the generic pair of messages.
    if (cancelled_) {
        Fail({});
        return false;
    }
    if (refusal_) {
        Fail({refusal_});
        return false;
    }
    if (tooSlow_) {
        Fail({kTooSlow});
        return false;
    }
    // The client fails a transfer that ends short of its Content-Length; the announced length of
    // the progress bar, read as leniently as the bar always was, decides nothing.
    const bool whole = !failed && written && packageClient_.StatusCode() == 200;
    if (!whole) {
        Fail({kDownloadFailed, kInstallFailed});
        return false;
    }
    return true;
}

bool UpdateSession::VerifyPackage(const std::string& address) {
    MemorySink signature;
    packageClient_.SetReceiveSink(&signature);
    // Aligning the stall counter with the package's bytes makes the stall check count only the
    // signature's bytes, since OnPackageData keeps adding to bytesReceived_.
    bytesAtLastStallCheck_ = bytesReceived_;
    stalled_ = false;
    stallTimer_.start();
    bool fetched = true;
    bool connectionLost = false;
    try {
        packageClient_.Get(RequestTo(address + ".sig", MaxSignatureFileBytes));
    } catch (const HttpError& e) {
        fetched = false;
        // An answer that refuses (no signature there) is told as unsigned; a transfer that did
        // not come through, as the download's failure.
        connectionLost = stalled_ || e.Status() < 400 || e.Kind() == HttpFailure::Aborted;
    }
    stallTimer_.stop();
    packageClient_.SetReceiveSink(nullptr);
    if (cancelled_) {
        Fail({});
        return false;
    }
    if (connectionLost) {
        Fail({kDownloadFailed, kInstallFailed});
        return false;
    }
    const std::optional<SignedStatement> read =
        fetched && packageClient_.StatusCode() == 200 ? ReadSignatureFile(signature.bytes) : std::nullopt;
    std::optional<FileDigest> digest;
    const fs::path part = InFolder(PartFileName());
    std::error_code ec;
    workDone_ = 0;
    workTotal_ = fs::file_size(part, ec);
    progressTimer_.start();
    try {
        // The digest is computed on a thread of its own, its progress counted in workDone_ against
        // the part file's size; an abandoned digest leaves digest empty.
        RunOffThread([&] {
            digest = DigestFile(part, [this](uint64_t bytes) {
                ThrowIfAbandoned();
                workDone_ += bytes;
            });
        });
    } catch (const Abandoned&) {
    }
    progressTimer_.stop();
    if (cancelled_) {
        Fail({});
        return false;
    }
    // Every condition must hold: a statement was read, its signature checks with PublicKey, and
    // the digest's size and SHA-256 equal the statement's.
    if (!read || !VerifyText(read->signedText, read->signature, PublicKey) || !digest ||
        digest->size != read->statement.size || digest->sha256 != read->statement.sha256) {
        Fail({kNotVerified});
        return false;
    }
    const PackageStatement& statement = read->statement;
    const int64_t expectedNumber = selfUpdate_ ? UpdaterNumber : productNumberValue_;
    // The check's field 1 announces the version: a signed package is taken only for it.
    if (statement.product != expectedNumber || statement.version != announcedVersion_) {
        Fail({kWrongPackage});
        return false;
    }
    if (!IsNewer(*ParseVersion(statement.version), *ParseVersion(installedVersion_))) {
        Fail({kNotNewer});
        return false;
    }
    return true;
}

void UpdateSession::OnPackageHeaderEnd() {
    // Runs for every answer head; the log is replaced each time, while the signature's heads are
    // logged but not checked.
    const std::vector<std::string>& lines = packageClient_.RcvdHeader();
    view_.SetLog(lines);
    if (state_ != UpdateState::Downloading) return;
    // Each answer's head says its own length: a redirection's is not the package's.
    announced_.reset();
    // Only the package's own answer moves the bar: an error page's length and bytes are not the
    // package's. A server that has no such package says so; the connection and the proxy are fine.
    const int status = packageClient_.StatusCode();
    if (status != 200) {
        // 404 and 410 are worded as a package not on the server; any other status other than 200
        // aborts with no refusal and ends in the generic download failure.
        if (status == 404 || status == 410) refusal_ = kNotOnServer;
        packageClient_.Abort();
        return;
    }
    if (const std::optional<uint64_t> length = ContentLengthOf(lines)) {
        // Too large wins when both bounds are exceeded; a head without Content-Length leaves
        // announced_ empty, so CheckRate never acts.
        if (*length > kLargestPackage || *length > FreeSpaceOf(programFolder_)) {
            refusal_ = *length > kLargestPackage ? kTooLarge : kNoRoom;
            packageClient_.Abort();
            return;
        }
        // Counting restarts so that only this answer's body moves the bar.
        bytesReceived_ = 0;
        announced_ = *length;
        view_.ShowDownloadLength(*length);
    }
}

void UpdateSession::OnPackageDocBegin() {
    const std::string name = packageClient_.DocName();
    view_.AppendLog(packageClient_.ContentType() + " => " + name);
    view_.AppendLog("Document = " + name);
    // The status changes only for the package, not for its signature.
    if (state_ == UpdateState::Downloading) view_.ShowStatus(kDownloading);
}

void UpdateSession::OnPackageData(size_t length) {
    // Counts every block the package client receives, the signature's included.
    bytesReceived_ += length;
}

void UpdateSession::ShowProgress() {
    // working_ chooses the installation's bar; otherwise the download's bar moves and the rate is
    // checked at each refresh (every 500 ms by default).
    if (working_) {
        view_.ShowInstallProgress(workDone_, workTotal_);
        return;
    }
    view_.ShowDownloadProgress(bytesReceived_);
    CheckRate();
}

void UpdateSession::Dezipper() {
    Enter(UpdateState::Installing);
    view_.ShowInstalling();
    view_.ShowStatus(kInstalling);
    const fs::path folder(programFolder_);
    // The package is extracted into a folder named after the product number, and its PROGRAM
    // subfolder is installed into the product's folder.
    const fs::path extraction = folder / productNumber_;
    const fs::path package = folder / packageFileName_;
    // The settings file is the user's too when it lies in the product's folder.
    std::vector<std::string> usersFiles;
    // (The store names it in the engine's text; the file system takes the system's own.)
    const fs::path settings =
        fs::path(QString::fromStdString(Registry::StorePath()).toLocal8Bit().toStdString()).lexically_normal();
    // E.g. a folder F and a settings file F/conf/s.ini give "conf/s.ini", listed as the user's; a
    // settings file outside F gives a path starting with ".." and is not listed.
    const fs::path inFolder = settings.lexically_relative(folder.lexically_normal());
    if (!inFolder.empty() && *inFolder.begin() != "..") usersFiles.push_back(inFolder.generic_string());

    Installer installer(extraction / "PROGRAM", folder);
    installer.RetryDelay = timings_.retryDelay;
    // Runs on the worker thread and sleeps in 10 ms steps so that closing the window stops a retry
    // wait almost at once.
    installer.Wait = [this](std::chrono::milliseconds delay) {
        const auto until = std::chrono::steady_clock::now() + delay;
        while (std::chrono::steady_clock::now() < until) {
            ThrowIfAbandoned();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    // The program's own file is handed to the installer as the last file.
    installer.LastFiles.push_back(fs::path(programPath_).filename().string());
    // The archive is read by its check and written by its extraction, then its content staged:
    // three times the content in all, known once the check has read it (the package's size until
    // then).
    std::error_code ec;
    // E.g. a 10 MB package starts at 0 of 30 MB; once the check reads 40 MB of content, it is 40
    // of 120, extraction adds up to 80, and staging moves it on from 80.
    uint64_t content = fs::file_size(package, ec);
    workDone_ = 0;
    workTotal_ = 3 * content;
    installer.OnProgress = [&](uint64_t staged) {
        ThrowIfAbandoned();
        workDone_ = 2 * content + staged;
    };
    ExtractionHooks hooks;
    hooks.usersFiles = usersFiles;
    hooks.progress = [this](uint64_t bytes) {
        ThrowIfAbandoned();
        workDone_ += bytes;
    };
    hooks.onContent = [&](uint64_t total) {
        content = total;
        workDone_ = total;
        workTotal_ = 3 * total;
    };

    // Tells which step threw an InstallError: during CheckTargets the target is in the way,
    // otherwise it could not be replaced.
    enum class Step { Extracting, Checking, Installing } step = Step::Extracting;
    std::vector<std::string> failure;
    progressTimer_.start();
    try {
        RunOffThread([&] {
            try {
                // Only what the verified package holds is installed: nothing an earlier
                // extraction left.
                std::error_code removed;
                // An earlier extraction that cannot be removed fails the installation as
                // unwritable.
                fs::remove_all(extraction, removed);
                if (removed) throw ExtractionError(PackageProblem::Unwritable, removed.message());
                ExtractPackage(package, extraction, FreeSpaceOf(folder), hooks);
                step = Step::Checking;
                installer.CheckTargets();
                step = Step::Installing;
                installer.InstallAll();
            } catch (...) {
                // Any failure removes the extraction folder before the outer handlers word it.
                std::error_code ignored;
                fs::remove_all(extraction, ignored);
                throw;
            }
        });
    } catch (const Abandoned&) {
    } catch (const ExtractionError& e) {
        view_.AppendLog(e.what());
        if (e.Problem() == PackageProblem::UsersFile) {
            failure = {UsersFileRefused(e.File(), e.UsersWhat())};
        } else {
            failure = {MessageFor(e.Problem())};
        }
    } catch (const InstallError& e) {
        // Nothing is started: the user can retry once the file is free.
        failure = {step == Step::Checking ? InTheWay(e.Target()) : CannotReplace(e.Target())};
    } catch (const std::exception& e) {
        view_.AppendLog(e.what());
        failure = {kUnwritable};
    }
    progressTimer_.stop();
    // After Cancel the failure is silent, whatever the step reported.
    if (!failure.empty() || cancelled_) {
        Fail(cancelled_ ? std::vector<std::string>{} : failure);
        return;
    }
    // Fills the bar, whatever estimate workTotal_ held.
    view_.ShowInstallProgress(workTotal_, workTotal_);
    Restart();
}

void UpdateSession::Restart() {
    // OnReleaseFolder runs before any program starts, so the program started next finds the folder
    // free; after Cancel nothing starts and the session only ends.
    Enter(UpdateState::Restarting);
    // The new updater, or the product, may run the next update at once.
    if (OnReleaseFolder) OnReleaseFolder();
    if (!cancelled_) {
        const fs::path folder(programFolder_);
        if (selfUpdate_) {
            // A self-update starts the new updater from PROGRAM with the product's path and
            // number, so it can run the product's update in turn; otherwise the product starts
            // with "MAJ".
            StartProgram((folder / "PROGRAM" / "morvaneupdater").string(),
                         CommandLinePath(programPath_) + " " + productNumber_);
        } else {
            StartProgram(programPath_, "MAJ");
        }
    }
    EndSession();
}

std::optional<std::string> StatedVersion(const std::string& program) {
    // Runs the program with --version and waits at most 5 s in a nested loop that the finish, an
    // error or the timer ends; a program still running is killed and states nothing.
    constexpr int kWaitMilliseconds = 5000;
    constexpr qint64 kLargestAnswer = 4096;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A program that does not know the option must not show a window.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QEventLoop wait;
    QObject::connect(&process, &QProcess::finished, &wait, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &wait, &QEventLoop::quit);
    QTimer::singleShot(kWaitMilliseconds, &wait, &QEventLoop::quit);
    process.start(QString::fromLocal8Bit(program), {QStringLiteral("--version")});
    // A start that already failed skips the wait rather than waiting out the full five seconds.
    if (process.state() != QProcess::NotRunning) wait.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    // A crash or a non-zero exit counts as no answer.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
    const QString answer = QString::fromUtf8(process.readAllStandardOutput().left(kLargestAnswer));
    // Takes the last space-separated word of the first line of at most 4096 bytes, kept only when
    // ParseVersion accepts it.
    const QStringList words =
        answer.section(QLatin1Char('\n'), 0, 0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return std::nullopt;
    const std::string version = words.last().toStdString();
    if (!ParseVersion(version)) return std::nullopt;
    return version;
}
