/*
 * Runs a headless Chromium as a child process and drives it over a socket pair with JSON messages
 * terminated by NUL bytes, to obtain a page's rendered HTML. Start validates the address, browser
 * and sandbox, launches the browser, and the answers then chain by their purpose: find or open a
 * tab, attach, enable events, navigate. A poll timer evaluates a script in an isolated world to
 * learn when the document stops changing; CheckReady reads it once loaded, with no request pending
 * and quiet long enough, while the limit timer forces a read and the read timer ends stuck
 * scripts, then gives up. Every end goes through Finish, which bumps generation_ so stale
 * callbacks ignore themselves, kills the browser and calls the completion once.
 */
#include "platform/pagerenderer.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "text/windows1252.h"

extern char** environ;

using nlohmann::json;

namespace {

// Windows-1252 from a UTF-8 literal of this file.
std::string Text(const char* utf8) { return Utf8ToWindows1252(utf8).value_or(utf8); }

// Windows-1252 from text the browser sent (UTF-8).
std::string FromBrowser(const std::string& utf8) { return Utf8ToWindows1252(utf8).value_or("?"); }

// Caps both the set of pending request ids and the map of answered credentials, so a page firing
// endless requests cannot grow them without bound.
constexpr std::size_t MaxPendingRequests = 10000;
// How often the document's quietness is asked for while loading or settling.
constexpr int PollMs = 100;

// The name of the world the program reads the page from, apart from the page's own scripts.
constexpr const char* WorldName = "quenby-lecture";

// Milliseconds since the document last changed, and whether it has loaded; the observer is
// set up by the first call in each document.
constexpr const char* QuietScript = R"((() => {
  if (!globalThis.__watch) {
    const watch = { last: performance.now() };
    new MutationObserver(() => { watch.last = performance.now(); }).observe(document,
        { subtree: true, childList: true, attributes: true, characterData: true });
    globalThis.__watch = watch;
  }
  return { quiet: performance.now() - globalThis.__watch.last, complete: document.readyState === 'complete' };
})())";

// The doctype and the root element as text, at most cap code units (each of them at least one
// byte of UTF-8), with its length before the cut.
std::string ReadScript(std::size_t cap) {
    // cap is inserted twice as a decimal literal; the length returned is taken before the slice,
    // in UTF-16 code units, so the caller can tell the browser cut the text. toWellFormed replaces
    // lone surrogates, which could not become valid UTF-8 otherwise.
    return R"((() => {
  const d = document.doctype;
  let text = '';
  if (d) {
    text = '<!DOCTYPE ' + d.name;
    if (d.publicId) text += ' PUBLIC "' + d.publicId + '"';
    else if (d.systemId) text += ' SYSTEM';
    if (d.systemId) text += ' "' + d.systemId + '"';
    text += '>\n';
  }
  if (document.documentElement) text += document.documentElement.outerHTML;
  if (text.toWellFormed) text = text.toWellFormed();
  const length = text.length;
  if (length > )" + std::to_string(cap) + R"() text = text.slice(0, )" + std::to_string(cap) + R"();
  return { html: text, length: length, url: location.href };
})())";
}

// The longest prefix of text of at most max bytes that does not cut a UTF-8 sequence.
std::size_t Utf8Prefix(const std::string& text, std::size_t max) {
    // Walks back over continuation bytes (10xxxxxx) from the byte at max. For bytes 61 C3 A9 and
    // max 2, byte 2 is a continuation, so end becomes 1 and only the first byte is kept.
    if (text.size() <= max) return text.size();
    std::size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return end;
}

// Empty when the file is missing or does not hold a number; comparing that empty result with 0L is
// false, so a setting absent from the kernel never blocks the sandbox.
std::optional<long> ReadNumberFile(const char* path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    bool ok = false;
    const long value = file.readAll().trimmed().toLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// Ends the processes of this user whose command line names the folder: those the browser
// started in a session of their own (its crash handler), out of reach of its process group.
void KillStragglers(const std::string& folder) {
    // Every numeric directory under /proc is a process; entries of other users are usually
    // unreadable and skipped.
    QDir proc("/proc");
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const pid_t pid = entry.toInt(&ok);
        // Process 1 and anything that is not a process id are never killed.
        if (!ok || pid <= 1) continue;
        QFile commandLine("/proc/" + entry + "/cmdline");
        if (!commandLine.open(QIODevice::ReadOnly)) continue;
        // The command line is NUL-separated arguments; a plain substring match on the first 64 KiB
        // finds the profile folder in any of them.
        const QByteArray text = commandLine.read(64 * 1024);
        if (!text.contains(QByteArray::fromStdString(folder))) continue;
        // Only processes owned by this effective user are killed, checked through the owner of
        // their /proc entry.
        if (QFileInfo("/proc/" + entry).ownerId() != ::geteuid()) continue;
        ::kill(pid, SIGKILL);
    }
}

}  // namespace

// Kept as escaped single bytes rather than going through Text, being a constant needed before any
// call.
const char* const PageRenderer::StoppedText = "Rendu arr\xEAt\xE9";

// Wires the three timers: the poll timer repeats every PollMs; the limit timer fires once to force
// a read; the read timer fires once to terminate or fail the read. maxMessage_ allows six bytes
// per document byte plus 64 KiB: MaxBytes 1000000 gives 6065536, while MaxBytes 1000 still gives
// 65536 times 6 plus 65536, 458752.
PageRenderer::PageRenderer(RenderOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    pollTimer_.setInterval(PollMs);
    connect(&pollTimer_, &QTimer::timeout, this, [this] { Poll(); });
    limitTimer_.setSingleShot(true);
    limitTimer_.setTimerType(Qt::PreciseTimer);
    readTimer_.setTimerType(Qt::PreciseTimer);
    connect(&limitTimer_, &QTimer::timeout, this, [this] {
        // Once reading has begun the forced read would be a second one, so the limit no longer
        // applies.
        if (step_ == Step::Reading) return;
        Read(false);
    });
    readTimer_.setSingleShot(true);
    connect(&readTimer_, &QTimer::timeout, this, [this] { Terminate(); });
    // A cap of less than a few kilobytes would refuse the browser's own messages.
    maxMessage_ = std::max<std::size_t>(options_.MaxBytes, 64 * 1024) * 6 + 64 * 1024;
}

PageRenderer::~PageRenderer() {
    // The completion is dropped first, so a render cut short by destruction never calls back into
    // its owner.
    done_ = nullptr;
    KillBrowser();
}

std::string PageRenderer::BrowserMissing(const std::string& browser) {
    // An empty result means the browser exists and is executable; an empty path is always reported
    // missing.
    if (!browser.empty() && ::access(browser.c_str(), X_OK) == 0) return {};
    return Text("Le navigateur Chromium est introuvable (") + browser +
           Text(") : le rendu JavaScript en a besoin. Installez-le avec la commande "
                "\xC2\xAB apt install chromium \xC2\xBB.");
}

SandboxState PageRenderer::SystemSandbox() {
    // Each check returns the first reason found, in this order: root, the two kernel settings,
    // then the live trial.
    if (::geteuid() == 0)
        return {false, Text("le programme tourne sous le compte root, que le bac à sable refuse")};
    if (ReadNumberFile("/proc/sys/kernel/unprivileged_userns_clone") == 0L)
        return {false, Text("le système refuse les espaces de noms aux utilisateurs ordinaires "
                            "(kernel.unprivileged_userns_clone = 0)")};
    if (ReadNumberFile("/proc/sys/user/max_user_namespaces") == 0L)
        return {false, Text("le système n'accorde aucun espace de noms d'utilisateur "
                            "(user.max_user_namespaces = 0)")};
    // The settings may allow what a security module still refuses: a trial in a child.
    const pid_t child = ::fork();
    // The child only tries to enter a new user namespace and reports through its exit code; _exit
    // avoids running this process's atexit handlers and flushing its buffers twice.
    if (child == 0) _exit(::unshare(CLONE_NEWUSER) == 0 ? 0 : 1);
    int status = 0;
    // A failed fork, a failed wait, a signal or a nonzero exit all count as no sandbox.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return {false, Text("le système refuse de créer un espace de noms d'utilisateur")};
    // No reason found: the default-constructed state is returned.
    return {};
}

void PageRenderer::Start(const std::string& address, Completion done) {
    // A render still running is abandoned without its completion being called, so only the newest
    // caller ever hears back.
    if (Running()) {
        done_ = nullptr;
        KillBrowser();
    }
    // Invalidates every callback queued for the previous render, which compares its captured
    // generation with this one.
    ++generation_;
    address_ = address;
    done_ = std::move(done);
    clock_.start();

    // Web pages only: no file of this machine, no page of the browser's own.
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    // Each check runs only while no failure has been found, so the first reason wins.
    std::string failure;
    // StrictMode rejects malformed addresses; file:, data: and the browser's own schemes fail the
    // scheme test, and an address without host fails too.
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty())
        failure = Text("Rendu JavaScript impossible : l'adresse doit être une adresse web (http ou https)");
    if (failure.empty()) failure = BrowserMissing(options_.Browser);
    if (failure.empty()) {
        // A SandboxCheck in the options replaces the system probe, which forks a child.
        const SandboxState sandbox = options_.SandboxCheck ? options_.SandboxCheck() : SystemSandbox();
        // Without the sandbox the render goes ahead only when AllowWithoutSandbox is set.
        if (!sandbox.Available && !options_.AllowWithoutSandbox)
            failure = Text("Rendu JavaScript impossible : le bac à sable du navigateur ne peut pas "
                           "démarrer (") +
                      sandbox.Reason +
                      Text("). Le rendu sans bac à sable doit être permis expressément : un script "
                           "hostile qui percerait le navigateur atteindrait alors vos fichiers.");
        // Recorded even when allowed, because Launch reads it to add --no-sandbox.
        withoutSandbox_ = !sandbox.Available;
    }
    // Launch adds its own reason to failure when it cannot start the browser.
    if (failure.empty()) Launch(failure);
    if (!failure.empty()) {
        // done is called from the event loop, as for every other end.
        const unsigned generation = generation_;
        // Deferred to the event loop so done never runs inside Start; a newer Start before the
        // timer fires changes generation_ and drops this failure.
        QTimer::singleShot(0, this, [this, generation, failure] {
            if (generation == generation_) Fail(failure);
        });
        return;
    }
    step_ = Step::Attaching;
    // The grace left for reading is a quarter of the limit, at most two seconds: a 30 s limit
    // forces the read at 28 s, a 4 s limit at 3 s.
    const auto grace = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(2000), options_.Limit / 4);
    limitTimer_.start(options_.Limit - grace);
    // Nothing a page offers for download is written anywhere.
    Send("Browser.setDownloadBehavior", {{"behavior", "deny"}}, "", false);
    // The browser's first tab, rather than one more (and one more renderer process).
    Send("Target.getTargets", json::object(), "targets", false);
}

// Creates a fresh profile folder and the channel, then spawns the browser; on failure it fills
// failure, releases what it made and returns false.
bool PageRenderer::Launch(std::string& failure) {
    // QTemporaryDir replaces the XXXXXX with a unique suffix and removes the folder when reset.
    profile_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/quenby-rendu-XXXXXX");
    if (!profile_->isValid()) {
        failure = Text("Rendu JavaScript impossible : pas de dossier temporaire pour le navigateur");
        profile_.reset();
        return false;
    }
    int pair[2];
    // Both ends are close-on-exec, so neither reaches the browser except through the explicit dup2
    // below.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        failure = Text("Rendu JavaScript impossible : pas de canal vers le navigateur");
        return false;
    }
    // The browser's end goes to its descriptors 3 and 4; kept above them until then.
    const int browserEnd = ::fcntl(pair[1], F_DUPFD_CLOEXEC, 10);
    ::close(pair[1]);
    // Our end is made non-blocking, so Flush and Receive stop at EAGAIN instead of stalling the
    // event loop.
    channel_ = pair[0];
    ::fcntl(channel_, F_SETFL, ::fcntl(channel_, F_GETFL) | O_NONBLOCK);

    // With --remote-debugging-pipe the browser reads commands from descriptor 3 and writes to 4;
    // here both are the same socket. The tab starts on about:blank, and navigation happens only
    // after attaching.
    std::vector<std::string> args = {
        options_.Browser,
        "--headless=new",
        "--remote-debugging-pipe",
        "--user-data-dir=" + profile_->path().toStdString(),
        "--window-size=" + std::to_string(options_.Width) + "," + std::to_string(options_.Height),
        "--disable-gpu",
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-extensions",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-breakpad",
        "--disable-crash-reporter",
        "--disable-dev-shm-usage",
        "--password-store=basic",
        "--mute-audio",
        "--hide-scrollbars",
        "--disable-features=Translate,MediaRouter,OptimizationHints,SpareRendererForSitePerProcess",
    };
    if (options_.Proxy.Host.empty()) {
        args.push_back("--no-proxy-server");
    } else {
        std::string host = options_.Proxy.Host;
        if (host.find("://") == std::string::npos) host = "http://" + host;
        if (!options_.Proxy.Port.empty()) host += ":" + options_.Proxy.Port;
        args.push_back("--proxy-server=" + host);
        // Like the program's own requests, those to this machine go through the proxy too.
        args.push_back("--proxy-bypass-list=<-loopback>");
    }
    if (withoutSandbox_) args.push_back("--no-sandbox");
    args.push_back("about:blank");

    std::vector<char*> argv;
    // argv points into args' strings, so args must stay alive until posix_spawn has returned.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The browser's standard streams go to /dev/null, so its logging never mixes with this
    // program's output.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // dup2 clears close-on-exec on the new descriptor, so only 3 and 4 are inherited; browserEnd
    // was kept at 10 or above so it cannot be one of them.
    posix_spawn_file_actions_adddup2(&actions, browserEnd, 3);
    posix_spawn_file_actions_adddup2(&actions, browserEnd, 4);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // The child starts with no blocked signal and every signal at its default action, whatever
    // this process blocks or ignores.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // A session of its own: its process group holds the browser and everything it starts.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // The browser's settings and crash reports (its crash handler is started apart, in a
    // session of its own) stay in the profile, not in the user's folders.
    std::vector<std::string> environment;
    // The environment is copied, minus the three variables replaced just below, which point into
    // the profile so they disappear with it.
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        if (text.starts_with("XDG_CONFIG_HOME=") || text.starts_with("XDG_CACHE_HOME=") || text.starts_with("TMPDIR="))
            continue;
        environment.emplace_back(text);
    }
    environment.push_back("XDG_CONFIG_HOME=" + profile_->path().toStdString() + "/config");
    environment.push_back("XDG_CACHE_HOME=" + profile_->path().toStdString() + "/cache");
    // Its temporary files too (its shared memory, kept out of a small /dev/shm).
    QDir(profile_->path()).mkdir("tmp");
    environment.push_back("TMPDIR=" + profile_->path().toStdString() + "/tmp");
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // posix_spawn returns an error number rather than setting errno; zero means the child started.
    const int result = ::posix_spawn(&pid, options_.Browser.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(browserEnd);
    // Our copy of the browser's end is already closed whatever the result, so the browser's exit
    // shows as end of file on channel_.
    if (result != 0) {
        failure = Text("Rendu JavaScript impossible : le navigateur ne démarre pas (") + options_.Browser + ")";
        ::close(channel_);
        channel_ = -1;
        profile_.reset();
        return false;
    }
    browser_ = pid;
    // Readable triggers Receive at once; the write notifier stays off until Flush meets a full
    // socket, or it would fire continuously.
    readable_ = std::make_unique<QSocketNotifier>(channel_, QSocketNotifier::Read);
    connect(readable_.get(), &QSocketNotifier::activated, this, [this] { Receive(); });
    writable_ = std::make_unique<QSocketNotifier>(channel_, QSocketNotifier::Write);
    writable_->setEnabled(false);
    connect(writable_.get(), &QSocketNotifier::activated, this, [this] { Flush(); });
    return true;
}

// Stops every timer, closes the channel, kills and reaps the browser and its group, removes the
// profile, and resets all per-render state to Idle; it never calls the completion.
void PageRenderer::KillBrowser() {
    pollTimer_.stop();
    limitTimer_.stop();
    readTimer_.stop();
    readable_.reset();
    writable_.reset();
    if (channel_ >= 0) ::close(channel_);
    channel_ = -1;
    // The group is killed first, then the browser itself in case the group signal did not reach
    // it; the blocking wait reaps it, retrying on EINTR.
    if (browser_ > 0) {
        // The group's id is the browser's, ours until we reap it: it cannot name someone else's.
        ::kill(-browser_, SIGKILL);
        ::kill(browser_, SIGKILL);
        int status = 0;
        while (::waitpid(browser_, &status, 0) < 0 && errno == EINTR) {
        }
        browser_ = 0;
    }
    if (profile_) {
        // Done before the profile is deleted, while its path still identifies the browser's
        // remaining processes.
        KillStragglers(profile_->path().toStdString());
        profile_.reset();
    }
    step_ = Step::Idle;
    outgoing_.clear();
    incoming_.clear();
    // Releases the buffer, which may have grown to maxMessage_.
    incoming_.shrink_to_fit();
    pending_.clear();
    session_.clear();
    frame_.clear();
    loader_.clear();
    world_ = 0;
    makingWorld_ = false;
    enabling_ = 0;
    polling_ = false;
    loaded_ = false;
    readingTerminated_ = false;
    readInWorld_ = false;
    settled_ = false;
    requests_.clear();
    authAnswered_.clear();
    lastChange_ = 0;
    navigationStart_ = 0;
    httpStatus_ = 0;
    responseUrl_.clear();
}

void PageRenderer::Stop() {
    // Nothing happens when idle; otherwise the render ends with StoppedText as its error.
    if (!Running()) return;
    Fail(StoppedText);
}

void PageRenderer::Fail(const std::string& text) {
    RenderedPage page;
    page.Error = text;
    // A failure still carries the last document URL and HTTP status seen.
    page.FinalUrl = responseUrl_;
    page.HttpStatus = httpStatus_;
    Finish(std::move(page));
}

void PageRenderer::Finish(RenderedPage page) {
    page.Elapsed = std::chrono::milliseconds(clock_.isValid() ? clock_.elapsed() : 0);
    // The generation changes before the browser is killed and done is called, so anything still
    // queued for this render ignores itself.
    ++generation_;
    KillBrowser();
    // done is moved out and cleared first, so a completion that calls Start installs its own
    // callback without this one being overwritten or run twice.
    Completion done = std::move(done_);
    done_ = nullptr;
    if (done) done(page);
}

// Ids rise from nextId_; each message ends with a NUL, the pipe's delimiter. The purpose is kept
// by id for Answer; an empty purpose matches no branch there, so the answer is discarded.
int PageRenderer::Send(const std::string& method, const json& params, const std::string& purpose, bool inPage) {
    const int id = nextId_++;
    json message = {{"id", id}, {"method", method}, {"params", params}};
    if (inPage) message["sessionId"] = session_;
    // Invalid UTF-8 in a parameter is replaced rather than throwing.
    outgoing_ += message.dump(-1, ' ', false, json::error_handler_t::replace);
    outgoing_.push_back('\0');
    pending_[id] = purpose;
    Flush();
    return id;
}

void PageRenderer::Flush() {
    // Sends as much as the socket takes, erasing what went out, until the queue is empty.
    while (!outgoing_.empty() && channel_ >= 0) {
        const ssize_t sent = ::send(channel_, outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            outgoing_.erase(0, static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        // Full socket: the write notifier calls Flush again once there is room.
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (writable_) writable_->setEnabled(true);
            return;
        }
        // The browser is gone: Receive sees the end of its channel.
        outgoing_.clear();
        break;
    }
    // Reached only with nothing left to send, so write notifications are turned off.
    if (writable_) writable_->setEnabled(false);
}

// Drains the socket until EAGAIN, splitting the stream on NUL bytes and handling each message as
// it completes.
void PageRenderer::Receive() {
    const unsigned generation = generation_;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::recv(channel_, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // A read of zero is end of file: the browser closed or died.
        if (got <= 0) {
            Fail(Text("Le navigateur s'est arrêté pendant le rendu de la page"));
            return;
        }
        // The search starts at the old end, since the bytes already buffered held no NUL.
        std::size_t start = incoming_.size();
        incoming_.append(buffer, static_cast<std::size_t>(got));
        std::size_t end;
        while ((end = incoming_.find('\0', start)) != std::string::npos) {
            const std::string message = incoming_.substr(0, end);
            incoming_.erase(0, end + 1);
            start = 0;
            Handle(message);
            // A message that ended the render has killed the browser and cleared the buffers;
            // reading must stop.
            if (generation != generation_) return;  // ended by that message
        }
        // Checked after splitting, so only an unfinished message longer than maxMessage_ ends the
        // render.
        if (incoming_.size() > maxMessage_) {
            Fail(Text("Le navigateur a envoyé un message trop long (plus de ") + std::to_string(maxMessage_) +
                 " octets)");
            return;
        }
    }
}

void PageRenderer::Handle(const std::string& text) {
    // Parsed without exceptions: malformed text gives a discarded value, which is not an object
    // and is ignored.
    const json message = json::parse(text, nullptr, false);
    if (!message.is_object()) return;
    if (message.contains("id")) {
        const auto id = message["id"];
        if (!id.is_number_integer()) return;
        // Answers to unknown ids, or ids already answered, are ignored.
        const auto it = pending_.find(id.get<int>());
        if (it == pending_.end()) return;
        const std::string purpose = it->second;
        pending_.erase(it);
        Answer(purpose, message);
        return;
    }
    const auto method = message.find("method");
    if (method == message.end() || !method->is_string()) return;
    const auto session = message.find("sessionId");
    // Events are accepted only from the attached page session; browser-level events and those of
    // other sessions are dropped.
    if (session == message.end() || !session->is_string() || *session != session_ || session_.empty()) return;
    const auto params = message.find("params");
    Event(method->get<std::string>(), params != message.end() && params->is_object() ? *params : json::object());
}

namespace {

// Empty when the pointer leads nowhere or to a value that is not a string.
std::string StringAt(const json& value, const json::json_pointer& pointer) {
    if (!value.contains(pointer)) return {};
    const json& found = value.at(pointer);
    return found.is_string() ? found.get<std::string>() : std::string();
}

std::string ProtocolError(const json& message) {
    return FromBrowser(StringAt(message, json::json_pointer("/error/message")));
}

}  // namespace

// Moves the render one step forward for each answer, by the purpose its request was sent with.
void PageRenderer::Answer(const std::string& purpose, const json& message) {
    const bool failed = message.contains("error");
    if (purpose == "targets") {
        const json::json_pointer list("/result/targetInfos");
        // The first target of type page is reused; with none, or an error, a new blank tab is
        // created.
        if (!failed && message.contains(list) && message.at(list).is_array()) {
            for (const json& target : message.at(list)) {
                if (target.is_object() && target.value("type", "") == "page" && target.contains("targetId") &&
                    target["targetId"].is_string()) {
                    frame_ = target["targetId"].get<std::string>();
                    Send("Target.attachToTarget", {{"targetId", frame_}, {"flatten", true}}, "attach", false);
                    return;
                }
            }
        }
        Send("Target.createTarget", {{"url", "about:blank"}}, "target", false);
    } else if (purpose == "target") {
        if (failed) return Fail(Text("Le navigateur n'ouvre pas de page : ") + ProtocolError(message));
        frame_ = StringAt(message, json::json_pointer("/result/targetId"));
        Send("Target.attachToTarget", {{"targetId", frame_}, {"flatten", true}}, "attach", false);
    } else if (purpose == "attach") {
        session_ = StringAt(message, json::json_pointer("/result/sessionId"));
        // A session id is needed for every command sent in the page afterwards.
        if (failed || session_.empty())
            return Fail(Text("Le navigateur n'ouvre pas de page : ") + ProtocolError(message));
        // The events are on before the navigation starts, so that none of them is missed.
        enabling_ = 2;
        // enabling_ counts enable answers still awaited: 2 here, 3 when Fetch is enabled too;
        // navigation waits for the last.
        Send("Page.enable", json::object(), "enable");
        // No bodies are kept for later reading: only the events count.
        Send("Network.enable", {{"maxTotalBufferSize", 0}, {"maxResourceBufferSize", 0}, {"maxPostDataSize", 0}},
             "enable");
        // Fetch interception is enabled only when proxy credentials exist, to answer
        // authentication challenges.
        if (!options_.Proxy.User.empty() || !options_.Proxy.Password.empty()) {
            ++enabling_;
            Send("Fetch.enable", {{"handleAuthRequests", true}, {"patterns", json::array({{{"urlPattern", "*"}}})}},
                 "enable");
        }
    } else if (purpose == "enable") {
        if (failed) return Fail(Text("Le navigateur refuse une commande : ") + ProtocolError(message));
        // Any failed enable has already ended the render; only the last answer goes on to
        // navigate.
        if (--enabling_ > 0) return;
        step_ = Step::Loading;
        // The minimum wait is measured from this point, not from Start.
        navigationStart_ = clock_.elapsed();
        Send("Page.navigate", {{"url", address_}}, "navigate");
    } else if (purpose == "navigate") {
        const std::string error = StringAt(message, json::json_pointer("/result/errorText"));
        // Either a protocol error or a navigation error text ends the render, with the browser's
        // message as the reason.
        if (failed || !error.empty())
            return Fail(Text("Le navigateur n'a pas pu charger la page (") +
                        FromBrowser(failed ? StringAt(message, json::json_pointer("/error/message")) : error) + ")");
        loader_ = StringAt(message, json::json_pointer("/result/loaderId"));
        // Polling starts only after navigation was accepted.
        pollTimer_.start();
    } else if (purpose == "world") {
        // A missing or non-integer context id leaves world_ at 0, and the next Poll asks again.
        makingWorld_ = false;
        const auto context = message.contains(json::json_pointer("/result/executionContextId"))
                                 ? message.at(json::json_pointer("/result/executionContextId"))
                                 : json();
        world_ = context.is_number_integer() ? context.get<int>() : 0;
    } else if (purpose == "quiet") {
        polling_ = false;
        const auto value = message.contains(json::json_pointer("/result/result/value"))
                               ? message.at(json::json_pointer("/result/result/value"))
                               : json();
        if (failed || message.contains(json::json_pointer("/result/exceptionDetails")) || !value.is_object() ||
            !value.contains("quiet") || !value["quiet"].is_number()) {
            world_ = 0;  // the document was replaced: a new world for the new one
            return;
        }
        const qint64 now = clock_.elapsed();
        // The script's readyState check also catches a load event that fired before events were
        // enabled.
        const bool complete = value.contains("complete") && value["complete"] == true;
        if (complete && !loaded_) {
            // The load event, seen by the document itself.
            loaded_ = true;
            lastChange_ = std::max(lastChange_, now);
            if (step_ == Step::Loading) step_ = Step::Settling;
        }
        // A negative quiet time is clamped to 0. At 5000 ms with quiet 1200, the last change is at
        // least 3800 ms.
        const qint64 quiet = static_cast<qint64>(std::max(0.0, value["quiet"].get<double>()));
        lastChange_ = std::max(lastChange_, now - quiet);
        CheckReady();
    } else if (purpose == "read") {
        const auto value = message.contains(json::json_pointer("/result/result/value"))
                               ? message.at(json::json_pointer("/result/result/value"))
                               : json();
        if (failed || !value.is_object() || !value.contains("html") || !value["html"].is_string()) {
            // The isolated world can vanish with a navigation; the read is retried once in the
            // page's main context.
            if (readInWorld_) {
                // The world went with its document: read from the page's own.
                readInWorld_ = false;
                Send("Runtime.evaluate", {{"expression", ReadScript(options_.MaxBytes)}, {"returnByValue", true}},
                     "read");
                return;
            }
            return Fail(Text("Le document rendu n'a pas pu être lu"));
        }
        RenderedPage page;
        page.Document = value["html"].get<std::string>();
        const std::size_t cut = Utf8Prefix(page.Document, options_.MaxBytes);
        const double length = value.contains("length") && value["length"].is_number() ? value["length"].get<double>() : 0;
        // Truncated when the byte cut shortened the text or when the browser's slice did: a length
        // of 1500 units with MaxBytes 1000 is truncated even if its first 1000 units fit.
        page.Truncated = cut < page.Document.size() || length > static_cast<double>(options_.MaxBytes);
        page.Document.resize(cut);
        page.Settled = settled_;
        // The URL the document reports; the last document response URL when it is absent.
        page.FinalUrl = value.contains("url") && value["url"].is_string() ? value["url"].get<std::string>() : responseUrl_;
        page.HttpStatus = httpStatus_;
        Finish(std::move(page));
    }
}

void PageRenderer::Event(const std::string& method, const json& params) {
    // While reading, only interception events are handled, because a paused request or unanswered
    // challenge could hold the page's scripts.
    if (step_ == Step::Reading) {
        // Requests still answered while reading: a paused one would hold the page.
        if (method != "Fetch.requestPaused" && method != "Fetch.authRequired") return;
    }
    const qint64 now = clock_.elapsed();
    if (method == "Page.loadEventFired") {
        loaded_ = true;
        lastChange_ = std::max(lastChange_, now);
        if (step_ == Step::Loading) step_ = Step::Settling;
        // The load gives a document to create the isolated world in, if none exists.
        if (world_ == 0) MakeWorld();
    } else if (method == "Page.frameStartedLoading") {
        // Only the main frame counts: its new document invalidates the world and the load state.
        if (StringAt(params, json::json_pointer("/frameId")) == frame_) {
            loaded_ = false;
            world_ = 0;
            lastChange_ = now;
        }
    } else if (method == "Network.requestWillBeSent") {
        const std::string type = StringAt(params, json::json_pointer("/type"));
        const std::string id = StringAt(params, json::json_pointer("/requestId"));
        // A stream that stays open for good does not keep a page from being ready.
        if (type != "EventSource" && !id.empty() && requests_.size() < MaxPendingRequests) requests_.insert(id);
        lastChange_ = now;
    } else if (method == "Network.loadingFinished" || method == "Network.loadingFailed") {
        requests_.erase(StringAt(params, json::json_pointer("/requestId")));
        lastChange_ = now;
    } else if (method == "Network.responseReceived") {
        lastChange_ = now;
        // A Document response in the main frame gives the status and URL reported with the result.
        if (StringAt(params, json::json_pointer("/type")) == "Document" &&
            StringAt(params, json::json_pointer("/frameId")) == frame_) {
            const json::json_pointer status("/response/status");
            if (params.contains(status) && params.at(status).is_number())
                httpStatus_ = static_cast<int>(params.at(status).get<double>());
            responseUrl_ = StringAt(params, json::json_pointer("/response/url"));
        }
    } else if (method == "Page.javascriptDialogOpening") {
        // alert, confirm, prompt and the question before leaving would hold the page's scripts:
        // they are answered at once, as a user who declines.
        Send("Page.handleJavaScriptDialog", {{"accept", false}}, "");
    } else if (method == "Fetch.requestPaused") {
        // Paused requests continue unchanged; interception exists only for authentication.
        Send("Fetch.continueRequest", {{"requestId", StringAt(params, json::json_pointer("/requestId"))}}, "");
    } else if (method == "Fetch.authRequired") {
        const std::string id = StringAt(params, json::json_pointer("/requestId"));
        const bool proxy = StringAt(params, json::json_pointer("/authChallenge/source")) == "Proxy";
        // The credentials once per request: a proxy that refuses them is not asked again.
        json response = {{"response", "CancelAuth"}};
        // authAnswered_[id]++ is 0 only on the first challenge of a request, so credentials go
        // once; any server challenge, a repeat, or a full map is cancelled.
        if (proxy && authAnswered_.size() < MaxPendingRequests && authAnswered_[id]++ == 0)
            response = {{"response", "ProvideCredentials"},
                        {"username", options_.Proxy.User},
                        {"password", options_.Proxy.Password}};
        Send("Fetch.continueWithAuth", {{"requestId", id}, {"authChallengeResponse", response}}, "");
    }
}

// At most one world request is outstanding, and only once a frame is known.
void PageRenderer::MakeWorld() {
    if (makingWorld_ || frame_.empty()) return;
    makingWorld_ = true;
    world_ = 0;
    Send("Page.createIsolatedWorld", {{"frameId", frame_}, {"worldName", WorldName}, {"grantUniveralAccess", false}},
         "world");
}

void PageRenderer::Poll() {
    if (step_ != Step::Loading && step_ != Step::Settling) return;
    // Without a world this tick creates one and polls on a later tick.
    if (world_ == 0) {
        MakeWorld();
        return;
    }
    // One quiet evaluation at a time; its answer clears polling_.
    if (polling_) return;
    polling_ = true;
    Send("Runtime.evaluate", {{"expression", QuietScript}, {"contextId", world_}, {"returnByValue", true}}, "quiet");
}

void PageRenderer::CheckReady() {
    // Ready requires settling after the load and no request pending, then both delays: with
    // MinimumWait 1000 and QuietTime 500, navigation at 200 and last change at 1300, reading
    // starts at 1800.
    if (step_ != Step::Settling || !loaded_ || !requests_.empty()) return;
    const qint64 now = clock_.elapsed();
    if (now - navigationStart_ < options_.MinimumWait.count()) return;
    if (now - lastChange_ < options_.QuietTime.count()) return;
    Read(true);
}

void PageRenderer::Read(bool settled) {
    // Only one read per render, and none once finished.
    if (step_ == Step::Reading || step_ == Step::Idle) return;
    // A limit reached before navigation began means the tab never opened.
    if (step_ == Step::Attaching) {
        return Fail(Text("Le navigateur n'a pas ouvert la page dans le temps imparti (") +
                    std::to_string(options_.Limit.count() / 1000) + " s)");
    }
    step_ = Step::Reading;
    settled_ = settled;
    pollTimer_.stop();
    limitTimer_.stop();
    // What is left of the limit: half to read, then half after stopping the page's script.
    const qint64 left = std::max<qint64>(options_.Limit.count() - clock_.elapsed(), 200);
    // Half of what is left of the limit, at least 100 ms: with a 30000 ms limit at 28000 ms
    // elapsed, 1000 ms.
    readTimer_.start(static_cast<int>(left / 2));
    // Read in the isolated world when one exists, so page scripts cannot alter the read function's
    // globals.
    readInWorld_ = world_ != 0;
    json params = {{"expression", ReadScript(options_.MaxBytes)}, {"returnByValue", true}};
    if (readInWorld_) params["contextId"] = world_;
    Send("Runtime.evaluate", params, "read");
}

void PageRenderer::Terminate() {
    if (step_ != Step::Reading) return;
    // A second expiry means the read still has no answer after terminating scripts, so the render
    // fails.
    if (readingTerminated_) {
        return Fail(Text("La page ne répond plus : un de ses scripts ne rend pas la main (limite de ") +
                    std::to_string(options_.Limit.count() / 1000) + " s)");
    }
    // A script that never yields holds the reading: it is ended, then the reading goes on.
    readingTerminated_ = true;
    Send("Runtime.terminateExecution", json::object(), "");
    // The rest of the limit, at least 100 ms, is allowed after the termination request.
    const qint64 left = std::max<qint64>(options_.Limit.count() - clock_.elapsed(), 100);
    readTimer_.start(static_cast<int>(left));
}
