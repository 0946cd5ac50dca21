#pragma once

// The HTTP client of both programs, on libcurl. Requests are synchronous: Get and Post return
// when the request has ended, running a nested event loop meanwhile (libcurl's multi interface
// driven by socket notifiers and a timer), so timers fire and windows repaint; a timer handler
// may call Abort during the wait. StartGet is the same request without the wait: it returns at
// once and tells its end to a handler, so that several clients fetch at the same time in one
// thread. One request at a time per client; a client keeps its connections open between
// requests, for the next one to the same server.

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/proxysettings.h"

class QEventLoop;
class QSocketNotifier;

// Every failure of a request: no connection, a name that does not resolve, an invalid address,
// a time limit, a transfer cut short or garbled, an abort, or an answer of status 400 or more.
// what() is the client's text.
// What kind of failure it was, for those a user can act on.
enum class HttpFailure {
    Other,
    Refused,       // the server (or the proxy) refused the connection
    NameNotFound,  // the server's (or the proxy's) name does not resolve
    TimedOut,      // a time limit of the request passed
    Aborted,       // Abort was called
    Status,        // the answer's status is 400 or more
};

class HttpError : public std::runtime_error {
public:
    HttpError(int status, const std::string& text, HttpFailure kind = HttpFailure::Other)
        : std::runtime_error(text), status_(status), kind_(kind) {}
    int Status() const { return status_; }
    HttpFailure Kind() const { return kind_; }

private:
    int status_;
    HttpFailure kind_;
};

// Where the body of an answer goes. Write answers false when it wants nothing more: the
// transfer then ends there, quietly, with the server's status.
class ReceiveSink {
public:
    virtual ~ReceiveSink() = default;
    virtual bool Write(const char* data, size_t length) = 0;
};

class MemorySink : public ReceiveSink {
public:
    bool Write(const char* data, size_t length) override {
        bytes.append(data, length);
        return true;
    }
    std::string bytes;
};

// How long a request may take. A zero duration or rate sets no limit.
struct HttpTimeLimits {
    // Until the connection (and its TLS handshake) is made.
    std::chrono::milliseconds Connect{30000};
    // A transfer receiving fewer than MinimumRate bytes a second over StallPeriod ends.
    uint32_t MinimumRate = 0;
    std::chrono::seconds StallPeriod{30};
    // The whole request, redirections included.
    std::chrono::milliseconds Total{0};
};

// One request. Texts are Windows-1252; an address without a scheme is taken as http.
struct HttpRequest {
    std::string Url;
    std::string Agent;
    std::string Accept;    // empty: no Accept line
    bool NoCache = false;  // sends "Pragma: no-cache"
    std::string Cookie;
    std::string Body;  // of a POST
    std::string BodyType = "application/x-www-form-urlencoded";
    ProxySettings Proxy;
    // The largest body accepted, counted as the sink receives it (decoded); 0: no limit. A
    // larger one fails the request.
    uint64_t MaxBodyBytes = 0;
    HttpTimeLimits Limits;
};

class HttpClient : public QObject {
public:
    static constexpr const char* AbortReason = "Connection aborted on request";
    static constexpr const char* BusyReason = "A request is already pending on this client";
    static constexpr int AbortStatus = 404;
    static constexpr int MaxRedirects = 10;

    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends the request and returns once its answer has been handed on. Raises HttpError when the
    // request fails or the answer's status is 400 or more (its body handed on first). A
    // redirection is followed up to MaxRedirects times, never from https to http; one not
    // followed is the answer.
    void Get(const HttpRequest& request);
    void Post(const HttpRequest& request);

    // What ended an asynchronous request: nothing, or the failure that Get would have raised.
    using Completion = std::function<void(const std::optional<HttpError>& failure)>;

    // Starts the request of Get and returns; done is called from the event loop once the request
    // has ended, its answer handed on with the same events. Raises HttpError at once for what
    // fails before anything is sent (an invalid address, a pending request). The client may not
    // be destroyed from done; a new request may start there.
    void StartGet(const HttpRequest& request, Completion done);

    // Ends the pending request (status 404, "Connection aborted on request"), also when its last
    // byte has arrived but not been handed on yet; nothing when idle. An asynchronous request
    // ends a moment later, from the event loop.
    void Abort();

    bool Pending() const { return running_; }

    // The certificates (a PEM file) that this client trusts for https instead of the system's;
    // empty: the system's.
    void SetTrustedCertificates(const std::string& pemFile) { trustedCertificates_ = pemFile; }

    // The body goes to the sink set at the time each block arrives (none: it is dropped);
    // the document-begin handler may set it.
    void SetReceiveSink(ReceiveSink* sink) { sink_ = sink; }

    // Results of the last request.
    int StatusCode() const { return status_; }
    const std::string& ReasonPhrase() const { return reason_; }
    const std::vector<std::string>& RcvdHeader() const { return headerLines_; }  // as received
    const std::string& ContentType() const { return contentType_; }
    const std::string& DocName() const { return docName_; }
    // Where the answer came from: the request's address, or where the redirections followed led.
    const QUrl& AnswerUrl() const { return url_; }

    // Events during a request: all header lines received, body begins, a block of the given
    // length arrived, body ended.
    std::function<void()> OnHeaderEnd;
    std::function<void()> OnDocBegin;
    std::function<void(size_t)> OnDocData;
    std::function<void()> OnDocEnd;

    // Name of the document an address asks for: the last segment of its path, cut before any
    // "?"; "document.htm" when the path is empty or ends with "/".
    static std::string DocumentNameOf(const std::string& address);

private:
    struct Transfer;
    struct Watch;
    struct TransferFailure;

    // libcurl's handles, made for the first request.
    void Start();
    void Run(const HttpRequest& request, bool post);
    // Checks the request and takes it as the pending one.
    void Begin(const HttpRequest& request, bool post);
    // One exchange with the server (to url_): its start, then, once it has ended or is abandoned,
    // the redirection's status and the address to go on to when the answer is a redirection to
    // follow.
    void StartExchange();
    std::optional<std::pair<int, QUrl>> EndExchange();
    // Ends the exchange that has ended (none when first) and starts the next one; true once the
    // request has ended, with outcome_ set.
    bool Advance(bool first);
    bool Finish(const std::optional<TransferFailure>& failure);
    // Waits in a nested event loop until the transfer has ended or is abandoned.
    void Wait();
    // The exchange has ended or is abandoned: the synchronous wait ends, or the asynchronous
    // request goes on from the event loop.
    void Wake();
    void Proceed(uint64_t serial);

    // libcurl's calls.
    static size_t HeaderCallback(char* data, size_t size, size_t count, void* client);
    static size_t WriteCallback(char* data, size_t size, size_t count, void* client);
    static int SocketCallback(void* easy, int socket, int what, void* client, void* socketData);
    static int TimerCallback(void* multi, long milliseconds, void* client);
    size_t ReceiveHeader(const char* data, size_t length);
    size_t Receive(const char* data, size_t length);
    // The head of the answer is complete: events, or the decision to follow it.
    void BeginDocument();
    void Act(int socket, int events);
    void CheckDone();

    void* multi_ = nullptr;
    void* easy_ = nullptr;
    std::map<int, std::unique_ptr<Watch>> watches_;
    QTimer timer_;
    std::string trustedCertificates_;

    // The pending request.
    HttpRequest request_;
    QUrl url_;
    bool post_ = false;
    int hop_ = 0;
    std::chrono::steady_clock::time_point end_;
    uint64_t serial_ = 0;
    Completion done_;  // set for an asynchronous request
    std::optional<HttpError> outcome_;

    std::unique_ptr<Transfer> transfer_;
    ReceiveSink* sink_ = nullptr;
    QEventLoop* loop_ = nullptr;
    bool acting_ = false;
    bool running_ = false;
    bool aborted_ = false;
    bool documentBegun_ = false;
    bool stoppedBySink_ = false;  // the sink wanted nothing more

    int status_ = 0;
    std::string reason_;
    std::vector<std::string> headerLines_;
    std::string contentType_;
    std::string docName_;
};

// Posts the request with a guard timer switched on for its duration, and keeps the whole body of
// the answer in response, also when the request fails (the HttpError then goes on).
void PostUnderGuard(HttpClient& client, const HttpRequest& request, QTimer& guard, std::string& response);
