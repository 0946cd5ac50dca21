#pragma once

// A page as a browser shows it once its scripts ran: Debian's chromium, headless, as a child
// process of its own (its own session and process group, its own temporary profile), driven over
// the DevTools protocol on a pair of pipes (no network port). Only the serialised document comes
// back: no binding is exposed to the page, and the document is read from an isolated world, so
// the page's scripts can neither call the program nor change what reading it returns.
//
// When is a page ready? After its load event, once the document has not changed (a
// MutationObserver on the whole document: nodes, attributes, text) and no request has been
// pending, started or ended (Network events of the page) for QuietTime, and at least MinimumWait
// after the navigation started; all within Limit. A page that has not settled then is taken as it
// stands and marked not settled. The defaults and their reasons are at RenderOptions.
//
// Every path ends the browser: Stop, the limit, a failure, the end of the rendering and the
// destructor kill its whole process group by id and reap it; the profile is removed after.

#include <QElapsedTimer>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>

#include <nlohmann/json_fwd.hpp>

#include "platform/proxysettings.h"

class QSocketNotifier;

// Whether the browser's sandbox can start for this process: an empty reason when it can, or why
// not, in French (Windows-1252).
struct SandboxState {
    bool Available = true;
    std::string Reason;
};

struct RenderOptions {
    // The browser: Debian's launcher, which runs /usr/lib/chromium/chromium in its place.
    std::string Browser = "/usr/bin/chromium";

    // The whole rendering, start of the browser and reading of the document included.
    std::chrono::milliseconds Limit{30000};

    // 500 ms: the quiet time after which browser automation (Puppeteer's and Playwright's
    // "network idle") takes a page as loaded. It is longer than the steps of scripts that build
    // a page piece by piece (animation frames, timers of 0 to 250 ms, debounces of 300 ms) and
    // than a request to a near server, and short enough not to add much to every page.
    std::chrono::milliseconds QuietTime{500};

    // 2 s from the start of the navigation: a script that waits on a timer shows neither
    // mutation nor request while it waits, so quiet alone would take the page too early.
    // Content deferred by a timer of up to 1-2 s (widgets started after the page, late
    // inserts) is then seen; crawlers that render pages wait about 3 s, and 2 s keeps the cost
    // of a fast page below that.
    std::chrono::milliseconds MinimumWait{2000};

    // The most bytes of the document kept (UTF-8); a longer document is cut there and marked.
    // Every message from the browser is bounded from it as well.
    std::size_t MaxBytes = 16 * 1024 * 1024;

    // The program's proxy: the browser goes through it, and answers its demand for credentials.
    ProxySettings Proxy;

    // Runs the browser without its sandbox when the sandbox cannot start. Only for a user who
    // accepts the risk: a page's script that breaks the browser then reaches this user's files.
    bool AllowWithoutSandbox = false;

    // Whether the sandbox can start; the system's answer unless set (the tests set it).
    std::function<SandboxState()> SandboxCheck;

    // Width and height of the browser's window, in pixels.
    int Width = 1280;
    int Height = 1024;
};

struct RenderedPage {
    // The failure in French (Windows-1252); empty when the document is there.
    std::string Error;

    // The doctype and document.documentElement.outerHTML, in UTF-8.
    std::string Document;
    bool Truncated = false;  // the document was longer than MaxBytes

    // Whether the page settled; false when it was taken as it stood at the limit.
    bool Settled = false;

    // The document's address at the end (after redirections and script navigations), and the
    // HTTP status of its main document when the browser told it (0 otherwise).
    std::string FinalUrl;
    int HttpStatus = 0;

    std::chrono::milliseconds Elapsed{0};

    bool Ok() const { return Error.empty(); }
};

class PageRenderer : public QObject {
    Q_OBJECT

public:
    explicit PageRenderer(RenderOptions options = {}, QObject* parent = nullptr);
    ~PageRenderer() override;
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    using Completion = std::function<void(const RenderedPage& page)>;

    // Starts rendering address (http or https) and returns; done is called once from the event
    // loop with the document or the failure (a refused sandbox, a missing browser, an address
    // the browser cannot load, a document it cannot read). One rendering at a time per object:
    // a Start while one runs stops that one first, without calling its done. The object may not
    // be destroyed from done; a new rendering may start there.
    void Start(const std::string& address, Completion done);

    // Ends the rendering: the browser is killed at once and done is called with the failure
    // StoppedText. Nothing when idle.
    void Stop();

    bool Running() const { return browser_ > 0 || done_ != nullptr; }

    // The browser's process id, which is also its process group's; 0 when none runs.
    pid_t BrowserProcess() const { return browser_; }

    // Whether the browser can be run: an empty text when it can, otherwise the French
    // (Windows-1252) text that says how to install it.
    static std::string BrowserMissing(const std::string& browser = RenderOptions{}.Browser);

    // Whether the sandbox can start for this process: not as root, and only with unprivileged
    // user namespaces (the system settings, then a trial in a child process).
    static SandboxState SystemSandbox();

    static const char* const StoppedText;

private:
    enum class Step { Idle, Attaching, Loading, Settling, Reading };

    void Fail(const std::string& text);
    void Finish(RenderedPage page);
    bool Launch(std::string& failure);
    void KillBrowser();
    int Send(const std::string& method, const nlohmann::json& params, const std::string& purpose,
             bool inPage = true);
    void Flush();
    void Receive();
    void Handle(const std::string& message);
    void Answer(const std::string& purpose, const nlohmann::json& message);
    void Event(const std::string& method, const nlohmann::json& params);
    void CheckReady();
    void Poll();
    void Read(bool settled);
    void Terminate();
    void MakeWorld();

    RenderOptions options_;
    Completion done_;
    std::string address_;
    Step step_ = Step::Idle;

    pid_t browser_ = 0;
    std::unique_ptr<QSocketNotifier> readable_;
    std::unique_ptr<QSocketNotifier> writable_;
    int channel_ = -1;  // the program's end of the socket pair
    std::unique_ptr<QTemporaryDir> profile_;
    std::string outgoing_;
    std::string incoming_;
    std::size_t maxMessage_ = 0;

    int nextId_ = 1;
    std::map<int, std::string> pending_;  // command id -> what its answer is for
    std::string session_;
    std::string frame_;
    std::string loader_;
    int world_ = 0;
    bool makingWorld_ = false;
    int enabling_ = 0;  // enable commands not answered yet
    bool polling_ = false;
    bool loaded_ = false;
    bool readingTerminated_ = false;
    bool readInWorld_ = false;
    bool settled_ = false;
    bool withoutSandbox_ = false;  // the sandbox cannot start and the caller allows that
    unsigned generation_ = 0;
    std::set<std::string> requests_;          // requests of the page still pending
    std::map<std::string, int> authAnswered_;  // proxy credentials given per request

    QElapsedTimer clock_;
    qint64 navigationStart_ = 0;
    qint64 lastChange_ = 0;  // ms on clock_ of the last mutation or network activity
    int httpStatus_ = 0;
    std::string responseUrl_;
    QTimer pollTimer_;
    QTimer limitTimer_;
    QTimer readTimer_;
};
