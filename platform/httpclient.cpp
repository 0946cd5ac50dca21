/*
 * Runs one HTTP request at a time on libcurl's multi interface, driven by the Qt event loop:
 * SocketCallback and TimerCallback turn libcurl's wishes into QSocketNotifiers and a QTimer, whose
 * signals call Act. Begin sets up a request, then Advance starts exchanges through StartExchange,
 * and each exchange's head and body reach ReceiveHeader and Receive, which record them in a fresh
 * Transfer. When libcurl reports an exchange done, Wake either quits Wait's nested loop (Run) or
 * queues Proceed (StartGet). EndExchange then yields a redirection to follow or the end, and
 * Finish sets the status, reason and outcome_ that Run throws and StartGet's completion receives.
 */
#include "platform/httpclient.h"

#include <curl/curl.h>

#include <QEventLoop>
#include <QSocketNotifier>
#include <QUrl>
#include <cerrno>
#include <cstring>

#include "platform/qtextconvert.h"
#include "text/asciitext.h"
#include "text/windows1252.h"

namespace {

// Bounds of an answer's head.
constexpr size_t kMaxHeadLine = 16 * 1024;
// Counted per head: each status line starts the count of lines and bytes afresh, so a 100 Continue
// head does not use up the final head's allowance.
constexpr size_t kMaxHeadBytes = 64 * 1024;
constexpr size_t kMaxHeadLines = 200;
// The body of a redirection that is followed is dropped; past this many bytes the connection is
// dropped with it.
constexpr uint64_t kMaxDroppedBody = 64 * 1024;

// A fixed text of the client, written here in UTF-8.
std::string Text(const char* utf8) {
    return Utf8ToWindows1252Lossy(utf8);
}

std::string Bytes(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool IsTls(const QUrl& url) {
    return url.scheme().toLower() == "https";
}

// The address as a URL, or an invalid URL when it is no http or https address.
QUrl UrlOf(const std::string& address) {
    QString text = ToQString(address);
    if (!text.contains(QStringLiteral("://"))) text.prepend(QStringLiteral("http://"));
    QUrl url(text, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) return {};
    return url;
}

// "host:port" as the texts name a server.
std::string Authority(const QUrl& url) {
    return FromQString(url.host()) + ":" + std::to_string(url.port(IsTls(url) ? 443 : 80));
}

// A duration in seconds as the texts write it: "20", "1,5".
std::string Seconds(long long milliseconds) {
    // Whole seconds, then tenths after a comma; remainders under 100 ms are dropped: 1500 gives
    // "1,5", 20000 gives "20", 1050 gives "1".
    std::string text = std::to_string(milliseconds / 1000);
    if (const long long tenths = (milliseconds % 1000) / 100; tenths != 0)
        text += "," + std::to_string(tenths);
    return text;
}

// The request was aborted, or the application is ending.
struct Aborted {};

// libcurl's own set-up, once for the process.
void InitialiseCurl() {
    // The static is set once per process, so a failed initialisation is not retried: every later
    // call throws again.
    static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    if (!initialised) throw HttpError(0, Text("Client HTTP indisponible : libcurl ne s'initialise pas"));
}

}  // namespace

// Why a request failed, with the status it leaves (0: no HTTP answer).
struct HttpClient::TransferFailure {
    int status;
    std::string reason;
    HttpFailure kind = HttpFailure::Other;
};

// One exchange with a server (or the proxy), and what has come of it so far.
struct HttpClient::Transfer {
    QUrl url;
    // Redirections followed before this exchange, compared with MaxRedirects in BeginDocument.
    int hop = 0;
    const HttpRequest* request = nullptr;
    // Owned here and freed by the destructor; libcurl reads it through CURLOPT_HTTPHEADER while
    // the exchange runs.
    curl_slist* headers = nullptr;
    char errors[CURL_ERROR_SIZE] = {};

    // The head being received (after a 1xx or a 407 answered with credentials, the next one).
    int status = 0;
    std::string reason;
    std::vector<std::string> lines;
    // Bytes of the current head's status line and header lines, line ends excluded, checked
    // against kMaxHeadBytes.
    size_t headBytes = 0;
    // True only once a blank line has ended a head whose status is 200 or more.
    bool headComplete = false;
    bool atHeadStart = true;  // the next line is a status line

    bool begun = false;        // the head was taken as the answer's or as a redirection's
    std::optional<QUrl> next;  // the redirection to follow; the body is dropped
    uint64_t dropped = 0;
    uint64_t delivered = 0;
    bool stopped = false;                    // the sink wanted nothing more
    std::optional<TransferFailure> failure;  // found here rather than by libcurl

    // Set by Act when libcurl reports the exchange finished; result then holds libcurl's code.
    bool done = false;
    CURLcode result = CURLE_OK;

    ~Transfer() { curl_slist_free_all(headers); }

    // The value of the last header of that name (letter case ignored), or nothing.
    std::optional<std::string> Value(const std::string& name) const {
        // Every matching line overwrites the value, so with two Location lines the second wins;
        // lines without a colon are skipped.
        std::optional<std::string> value;
        const std::string wanted = LowerCaseAscii(name);
        for (const std::string& line : lines) {
            const size_t colon = line.find(':');
            if (colon != std::string::npos && LowerCaseAscii(Trimmed(line.substr(0, colon))) == wanted)
                value = Trimmed(line.substr(colon + 1));
        }
        return value;
    }
};

// The notifiers of one socket that libcurl watches.
struct HttpClient::Watch {
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
};

HttpClient::HttpClient(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    // libcurl's timer has expired: Act passes CURL_SOCKET_TIMEOUT so that libcurl runs its
    // timeouts.
    connect(&timer_, &QTimer::timeout, this, [this] { Act(CURL_SOCKET_TIMEOUT, 0); });
}

void HttpClient::Start() {
    // Handles are made on the first request and kept for the client's life, so the multi handle's
    // cache of up to four connections outlives each request; later calls return at once.
    if (multi_ != nullptr) return;
    InitialiseCurl();
    multi_ = curl_multi_init();
    easy_ = curl_easy_init();
    if (multi_ == nullptr || easy_ == nullptr)
        throw HttpError(0, Text("Client HTTP indisponible : libcurl ne s'initialise pas"));
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &HttpClient::SocketCallback);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &HttpClient::TimerCallback);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 4L);
}

HttpClient::~HttpClient() {
    if (multi_ == nullptr) return;
    // The callbacks are cleared first, so that removing and cleaning up the handles calls nothing
    // back in this object.
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, nullptr);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, nullptr);
    if (transfer_) curl_multi_remove_handle(multi_, easy_);
    curl_easy_cleanup(easy_);
    curl_multi_cleanup(multi_);
}

void HttpClient::Get(const HttpRequest& request) {
    Run(request, false);
}

void HttpClient::Post(const HttpRequest& request) {
    Run(request, true);
}

void HttpClient::Abort() {
    // Only a running request is aborted; Wake then ends Wait's loop or queues Proceed, and the
    // request finishes with AbortStatus.
    if (!running_) return;
    aborted_ = true;
    Wake();
}

std::string HttpClient::DocumentNameOf(const std::string& address) {
    constexpr const char* kDefault = "document.htm";
    const size_t scheme = address.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t slash = address.find('/', start);
    const size_t query = address.find('?', start);
    if (slash == std::string::npos || (query != std::string::npos && query < slash)) return kDefault;
    const std::string path =
        address.substr(slash, query == std::string::npos ? std::string::npos : query - slash);
    if (path.back() == '/') return kDefault;
    return path.substr(path.rfind('/') + 1);
}

int HttpClient::SocketCallback(void*, int socket, int what, void* client, void*) {
    auto& self = *static_cast<HttpClient*>(client);
    // libcurl stops watching the socket; an unknown socket is ignored.
    if (what == CURL_POLL_REMOVE) {
        const auto found = self.watches_.find(socket);
        if (found == self.watches_.end()) return 0;
        // Called while one of these notifiers signals: they go once control is back in the loop.
        for (std::unique_ptr<QSocketNotifier>* notifier : {&found->second->read, &found->second->write}) {
            if (*notifier == nullptr) continue;
            (*notifier)->setEnabled(false);
            notifier->release()->deleteLater();
        }
        self.watches_.erase(found);
        return 0;
    }
    std::unique_ptr<Watch>& watch = self.watches_[socket];
    if (!watch) watch = std::make_unique<Watch>();
    // A notifier is made only when its direction is first wanted and is afterwards just enabled or
    // disabled, so a socket switching from CURL_POLL_IN to CURL_POLL_OUT keeps both; each
    // activation hands Act the socket and the matching CURL_CSELECT flag.
    const auto use = [&self, socket](std::unique_ptr<QSocketNotifier>& notifier, QSocketNotifier::Type type,
                                     int events, bool wanted) {
        if (!notifier && wanted) {
            notifier = std::make_unique<QSocketNotifier>(socket, type);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, &self,
                             [&self, socket, events] { self.Act(socket, events); });
        }
        if (notifier) notifier->setEnabled(wanted);
    };
    use(watch->read, QSocketNotifier::Read, CURL_CSELECT_IN, what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    use(watch->write, QSocketNotifier::Write, CURL_CSELECT_OUT,
        what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
    return 0;
}

int HttpClient::TimerCallback(void*, long milliseconds, void* client) {
    auto& self = *static_cast<HttpClient*>(client);
    if (milliseconds < 0) {
        self.timer_.stop();
    } else {
        // A time of 0 fires on the next pass of the event loop; longer waits are capped at one day
        // (86,400,000 ms) to fit the int that QTimer takes.
        self.timer_.start(static_cast<int>(std::min<long>(milliseconds, 24L * 3600 * 1000)));
    }
    return 0;
}

void HttpClient::Act(int socket, int events) {
    if (multi_ == nullptr) return;
    // libcurl is not entered again from one of its own calls (a handler running an event loop).
    if (acting_) return;
    acting_ = true;
    int running = 0;
    curl_multi_socket_action(multi_, socket, events, &running);
    acting_ = false;
    // Completion messages are read after every action; messages for other handles, or arriving
    // when no transfer exists, are skipped.
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE || !transfer_ || message->easy_handle != easy_) continue;
        // This only marks the exchange done; Advance, run by Wait's caller or by Proceed, ends it
        // after Act has returned.
        transfer_->done = true;
        transfer_->result = message->data.result;
        Wake();
    }
}

size_t HttpClient::HeaderCallback(char* data, size_t size, size_t count, void* client) {
    return static_cast<HttpClient*>(client)->ReceiveHeader(data, size * count);
}

size_t HttpClient::WriteCallback(char* data, size_t size, size_t count, void* client) {
    return static_cast<HttpClient*>(client)->Receive(data, size * count);
}

// Returning 0 aborts the exchange; the TransferFailure stored first is what EndExchange reports,
// ahead of libcurl's own code.
size_t HttpClient::ReceiveHeader(const char* data, size_t length) {
    Transfer& t = *transfer_;
    // Trailers of a chunked body are not part of the head.
    if (t.begun) return length;
    std::string line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.size() > kMaxHeadLine) {
        t.failure = TransferFailure{t.status, Text("En-tête de la réponse trop grand")};
        return 0;
    }
    if (t.atHeadStart) {
        // A status line: "HTTP/1.1 200 OK", "HTTP/2 200". A status outside 100 to 999 is no
        // HTTP answer.
        const size_t space = line.find(' ');
        // Worked cases: "HTTP/1.1 200 OK" has its space at 8, code "200", a space at 12 and reason
        // "OK"; "HTTP/2 200" ends at 10 = 6 + 4 with an empty reason; "HTTP/1.1 099" fails on the
        // leading 0, and "HTTP/1.1 2000" on the digit at 12.
        const std::string code = space == std::string::npos ? std::string() : line.substr(space + 1, 3);
        const bool valid = code.size() == 3 && code.find_first_not_of("0123456789") == std::string::npos &&
                           code[0] != '0' && (line.size() == space + 4 || line[space + 4] == ' ');
        if (!valid) {
            t.failure = TransferFailure{0, Text("Statut HTTP invalide : ") + line.substr(0, 40)};
            return 0;
        }
        t.status = std::stoi(code);
        t.reason = line.size() > space + 5 ? line.substr(space + 5) : std::string();
        t.lines.clear();
        t.headBytes = line.size();
        t.headComplete = false;
        t.atHeadStart = false;
        return length;
    }
    if (line.empty()) {
        t.atHeadStart = true;
        // A blank line ends a head. After a 1xx the next line is again a status line, and the head
        // counts as complete only for a final status.
        t.headComplete = t.status >= 200;
        return length;
    }
    t.headBytes += line.size();
    t.lines.push_back(std::move(line));
    // Both bounds cover the whole head so far: the 201st line, or a total past 65,536 bytes, fails
    // the exchange.
    if (t.lines.size() > kMaxHeadLines || t.headBytes > kMaxHeadBytes) {
        t.failure = TransferFailure{t.status, Text("En-tête de la réponse trop grand")};
        return 0;
    }
    return length;
}

// Called once per exchange, at the first body byte or from EndExchange when there is no body; it
// decides between following a redirection and publishing the answer.
void HttpClient::BeginDocument() {
    Transfer& t = *transfer_;
    t.begun = true;
    // A redirection is followed when it keeps the same safety: never from https to http.
    const std::optional<std::string> location = t.Value("Location");
    const bool redirection =
        t.status == 301 || t.status == 302 || t.status == 303 || t.status == 307 || t.status == 308;
    // Past MaxRedirects, or without a Location, the redirection answer itself is published, and
    // below status 400 it is no error.
    if (redirection && location && t.hop < MaxRedirects) {
        const QUrl next = t.url.resolved(QUrl(ToQString(*location), QUrl::TolerantMode));
        const QString scheme = next.scheme().toLower();
        const bool lessSafe = IsTls(t.url) && scheme == "http";
        if (next.isValid() && !next.host().isEmpty() && (scheme == "http" || scheme == "https") &&
            !lessSafe) {
            // Nothing of the document is published for a followed hop, so handlers see only the
            // final answer's head.
            t.next = next;
            return;
        }
    }
    // The head becomes the client's answer before OnHeaderEnd; an abort asked for by that handler
    // skips OnDocBegin.
    documentBegun_ = true;
    status_ = t.status;
    reason_ = t.reason;
    headerLines_ = t.lines;
    contentType_ = t.Value("Content-Type").value_or("");
    if (OnHeaderEnd) OnHeaderEnd();
    if (aborted_) return;
    if (OnDocBegin) OnDocBegin();
}

size_t HttpClient::Receive(const char* data, size_t length) {
    Transfer& t = *transfer_;
    // No exception may pass back through libcurl's C callback: failures are recorded here, and
    // returning 0 stops the exchange.
    try {
        if (!t.begun) BeginDocument();
        if (aborted_) return 0;
        // A followed redirection's body is drained. Past 65,536 bytes, returning 0 drops the
        // connection, yet EndExchange still follows the redirection because it checks next before
        // libcurl's result.
        if (t.next) {
            t.dropped += length;
            return t.dropped > kMaxDroppedBody ? 0 : length;
        }
        if (length == 0) return 0;
        t.delivered += length;
        const uint64_t limit = t.request->MaxBodyBytes;
        // MaxBodyBytes 0 means no limit. The check follows the count, so with a limit of 100 and
        // chunks of 60 and 60, the second chunk fails unwritten after the sink got 60 bytes.
        if (limit != 0 && t.delivered > limit) {
            t.failure =
                TransferFailure{status_, Text("La réponse dépasse ") + std::to_string(limit) + " octets"};
            return 0;
        }
        // A sink that refuses stops the exchange without error, and Finish then reports no status
        // error either.
        if (sink_ && !sink_->Write(data, length)) {
            t.stopped = true;
            return 0;
        }
        if (OnDocData) OnDocData(length);
        // An abort asked for while the body was handed on ends the request there, even when
        // every byte has arrived already.
        if (aborted_) return 0;
        return length;
    } catch (const std::exception& e) {
        // A handler's failure, a full memory: the request's failure.
        t.failure = TransferFailure{status_, e.what()};
    } catch (...) {
        t.failure = TransferFailure{status_, Text("Erreur inconnue pendant la réception")};
    }
    return 0;
}

void HttpClient::Wait() {
    // loop_ lets Wake quit this nested loop once Act has marked the exchange done or Abort has
    // been asked for.
    QEventLoop loop;
    loop_ = &loop;
    while (!transfer_->done && !aborted_) {
        loop.exec();
        // Left for nothing of ours: the application is ending, and the request is abandoned.
        if (!transfer_->done) aborted_ = true;
    }
    loop_ = nullptr;
}

namespace {

// The kind of a failure that libcurl found.
HttpFailure FailureKind(CURLcode code, CURL* easy) {
    long connectCode = 0;
    curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    // A proxy that refused the CONNECT makes the failure Other, whatever libcurl's code.
    if (connectCode >= 300) return HttpFailure::Other;
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return HttpFailure::NameNotFound;
        case CURLE_COULDNT_CONNECT: {
            long error = 0;
            curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &error);
            // Only a refused connection, as errno reports it, is Refused; other connect errors are
            // Other.
            return error == ECONNREFUSED ? HttpFailure::Refused : HttpFailure::Other;
        }
        case CURLE_OPERATION_TIMEDOUT:
            return HttpFailure::TimedOut;
        default:
            return HttpFailure::Other;
    }
}

// The text of a failure that libcurl found.
std::string FailureText(CURLcode code, CURL* easy, const HttpRequest& request, const QUrl& url,
                        const char* details) {
    const std::string detail = details;
    const bool viaProxy = !request.Proxy.Host.empty();
    // The proxy's settings are UTF-8; the client's messages are Windows-1252.
    const std::string proxy = Utf8ToWindows1252Lossy(request.Proxy.Host + ":" + request.Proxy.Port);
    const std::string server = Authority(url);
    const std::string host = FromQString(url.host());
    long connectCode = 0;
    curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    curl_off_t connectTime = 0;
    curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connectTime);
    const bool connected = connectTime > 0;
    if (viaProxy && connectCode >= 300)
        return Text("Le proxy ") + proxy + Text(" a refusé la connexion à ") + server + " (code " +
               std::to_string(connectCode) + ")";
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return Text("Nom d'hôte introuvable : ") + host;
        case CURLE_COULDNT_RESOLVE_PROXY:
            return Text("Nom du proxy introuvable : ") + Utf8ToWindows1252Lossy(request.Proxy.Host);
        case CURLE_COULDNT_CONNECT: {
            long error = 0;
            curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &error);
            const std::string where = viaProxy ? Text("le proxy ") + proxy : server;
            if (error == ECONNREFUSED) return Text("Connexion refusée par ") + where;
            if (error == ENETUNREACH || error == EHOSTUNREACH) return Text("Hôte injoignable : ") + where;
            return Text("Connexion impossible à ") + where;
        }
        case CURLE_OPERATION_TIMEDOUT:
            // libcurl's detail text tells the low-speed limit apart from the time limits.
            if (detail.find("too slow") != std::string::npos)
                return Text("Transfert trop lent : moins de ") + std::to_string(request.Limits.MinimumRate) +
                       Text(" octets par seconde pendant ") +
                       std::to_string(request.Limits.StallPeriod.count()) + " s (" + server + ")";
            // Connect and Total counts are read as milliseconds. The connect limit is blamed when
            // nothing connected and it was the tighter one: Connect 10000 with Total 20000 gives
            // "en 10 s"; Total 0 sets no total limit.
            if (!connected &&
                (request.Limits.Total.count() == 0 || request.Limits.Connect < request.Limits.Total))
                return Text("Délai de connexion dépassé : pas de connexion à ") +
                       (viaProxy ? Text("le proxy ") + proxy : server) + " en " +
                       Seconds(request.Limits.Connect.count()) + " s";
            return Text("Délai dépassé : pas de réponse complète de ") + server + " en " +
                   Seconds(request.Limits.Total.count()) + " s";
        case CURLE_PARTIAL_FILE: {
            curl_off_t announced = -1;
            curl_off_t received = 0;
            curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
            // A Content-Length makes the announced size known, so 500 bytes received of 1000
            // announced names both numbers.
            if (announced >= 0)
                return Text("Transfert interrompu : ") + server + Text(" a fermé la connexion après ") +
                       std::to_string(received) + " des " + std::to_string(announced) +
                       Text(" octets annoncés");
            return Text("Transfert interrompu : ") + server +
                   Text(" a fermé la connexion avant la fin de la réponse");
        }
        case CURLE_RECV_ERROR:
            if (detail.find("chunk") != std::string::npos)
                return Text("Transfert interrompu : corps découpé (chunked) invalide de ") + server;
            return Text("Transfert interrompu : erreur de réception depuis ") + server;
        case CURLE_SEND_ERROR:
            return Text("Transfert interrompu : erreur d'envoi vers ") + server;
        case CURLE_GOT_NOTHING:
            return Text("Aucune réponse de ") + server + Text(" : connexion fermée");
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return Text("Réponse qui n'est pas du HTTP de ") + server;
        case CURLE_BAD_CONTENT_ENCODING:
            return Text("Réponse compressée illisible de ") + server;
        case CURLE_PEER_FAILED_VERIFICATION:
            return Text("Certificat de ") + host + Text(" non reconnu : connexion sécurisée refusée");
        case CURLE_SSL_CONNECT_ERROR:
            return Text("Connexion sécurisée impossible avec ") + server;
        case CURLE_SSL_CACERT_BADFILE:
            return Text("Certificats de confiance illisibles");
        case CURLE_URL_MALFORMAT:
            return Text("Adresse invalide : ") + FromQString(url.toString());
        case CURLE_OUT_OF_MEMORY:
            return Text("Mémoire insuffisante pour la requête vers ") + server;
        default:
            return Text("Échec de la requête vers ") + server + " : " +
                   (detail.empty() ? std::string(curl_easy_strerror(code)) : detail);
    }
}

}  // namespace

// Each exchange gets a new Transfer and a reset easy handle, so none of the previous hop's options
// remain; the request, address and method come from members set by Begin and Advance.
void HttpClient::StartExchange() {
    const HttpRequest& request = request_;
    const QUrl& url = url_;
    const bool post = post_;
    const auto end = end_;
    transfer_ = std::make_unique<Transfer>();
    Transfer& t = *transfer_;
    t.url = url;
    t.hop = hop_;
    t.request = &request;

    CURL* easy = easy_;
    curl_easy_reset(easy);
    const std::string address = Bytes(url.toEncoded(QUrl::RemoveFragment));
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errors);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpClient::HeaderCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpClient::WriteCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // libcurl follows no redirection itself: BeginDocument chooses, refusing https to http.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // The heads of a proxy's CONNECT answer never reach ReceiveHeader, which parses every head it
    // gets as the answer's.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // Every coding libcurl knows is asked for and decoded.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    if (!request.Agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, request.Agent.c_str());
    if (!request.Cookie.empty()) curl_easy_setopt(easy, CURLOPT_COOKIE, request.Cookie.c_str());
    // An empty "Accept:" removes libcurl's default header; "Expect:" likewise keeps libcurl from
    // waiting for 100 Continue on a POST.
    const std::string accept = "Accept:" + (request.Accept.empty() ? std::string() : " " + request.Accept);
    const std::string bodyType = "Content-Type: " + request.BodyType;
    t.headers = curl_slist_append(t.headers, accept.c_str());
    t.headers = curl_slist_append(t.headers, "Expect:");
    if (request.NoCache) t.headers = curl_slist_append(t.headers, "Pragma: no-cache");
    if (post && !request.BodyType.empty()) t.headers = curl_slist_append(t.headers, bodyType.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);
    if (post) {
        // The size is set first so that COPYPOSTFIELDS copies that many bytes, zero bytes
        // included, rather than measuring a C string.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.Body.c_str());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }

    // The proxy of the request, and none from the environment.
    const ProxySettings& proxy = request.Proxy;
    std::string proxyAddress;
    if (!proxy.Host.empty()) {
        proxyAddress = proxy.Host.find("://") == std::string::npos ? "http://" + proxy.Host : proxy.Host;
        proxyAddress += ":" + proxy.Port;
    }
    curl_easy_setopt(easy, CURLOPT_PROXY, proxyAddress.c_str());
    if (!proxy.Host.empty() && !proxy.User.empty()) {
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxy.User.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxy.Password.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
    }
    if (!trustedCertificates_.empty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, trustedCertificates_.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO, trustedCertificates_.c_str());
    }

    const HttpTimeLimits& limits = request.Limits;
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.Connect.count()));
    if (limits.MinimumRate > 0 && limits.StallPeriod.count() > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(limits.MinimumRate));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.StallPeriod.count()));
    }
    // The total limit spans the whole request, redirections included: Begin fixes end_, and each
    // exchange gets what is left, at least 1 ms, since 0 would mean no limit to libcurl. With
    // Total 20 s and a first hop of 15 s, the next hop gets about 5000 ms.
    if (limits.Total.count() > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(left.count(), 1)));
    }

    if (curl_multi_add_handle(multi_, easy) != CURLM_OK)
        throw TransferFailure{0, Text("Échec de la requête vers ") + Authority(url)};
}

std::optional<std::pair<int, QUrl>> HttpClient::EndExchange() {
    // Removed first, so the easy handle is free for the next StartExchange's reset.
    curl_multi_remove_handle(multi_, easy_);
    Transfer& t = *transfer_;
    const HttpRequest& request = request_;
    const QUrl& url = url_;
    CURL* easy = easy_;
    // Checks go in a fixed order: an abort, then a failure found by the callbacks, then a stop by
    // the sink, then libcurl's result.
    if (aborted_) throw Aborted{};
    if (t.failure) throw *t.failure;
    if (t.stopped) {
        stoppedBySink_ = true;
        return std::nullopt;
    }
    // A complete head with no body byte before libcurl failed is still published, so a redirection
    // in it is followed and the failure carries its status.
    if (t.result != CURLE_OK && !t.begun && t.headComplete) BeginDocument();
    if (aborted_) throw Aborted{};
    if (t.next) return std::make_pair(t.status, *t.next);
    if (t.result != CURLE_OK)
        throw TransferFailure{status_, FailureText(t.result, easy, request, url, t.errors),
                              FailureKind(t.result, easy)};
    // A connection that ends inside the head brings no answer.
    if (!t.begun && !t.headComplete)
        throw TransferFailure{0, Text("Transfert interrompu : ") + Authority(url) +
                                     Text(" a fermé la connexion au milieu de l'en-tête de la réponse")};
    if (!t.begun) BeginDocument();
    if (aborted_) throw Aborted{};
    if (t.next) return std::make_pair(t.status, *t.next);
    return std::nullopt;
}

void HttpClient::Begin(const HttpRequest& request, bool post) {
    // Only one request runs at a time: a second while one runs is refused with BusyReason.
    // Validation comes before Start, so a malformed address or proxy port fails without touching
    // libcurl.
    if (running_) throw HttpError(0, BusyReason);
    status_ = 0;
    reason_.clear();
    headerLines_.clear();
    contentType_.clear();
    aborted_ = false;
    documentBegun_ = false;
    stoppedBySink_ = false;
    outcome_.reset();
    docName_ = DocumentNameOf(request.Url);

    QUrl url = UrlOf(request.Url);
    if (url.isEmpty()) throw HttpError(0, Text("Adresse invalide : '") + request.Url + "'");
    if (!request.Proxy.Host.empty()) {
        bool ok = false;
        const int port = QString::fromStdString(request.Proxy.Port).toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            throw HttpError(0, Text("Port du proxy invalide : '") + Utf8ToWindows1252Lossy(request.Proxy.Port) + "'");
    }

    Start();
    request_ = request;
    url_ = url;
    post_ = post;
    hop_ = 0;
    end_ = std::chrono::steady_clock::now() + request.Limits.Total;
    // serial_ marks the request, so a Proceed queued for an earlier one does nothing.
    ++serial_;
    running_ = true;
}

// Returns true once the request has finished; with first false, it ends the exchange under way,
// then either finishes or starts the next hop.
bool HttpClient::Advance(bool first) {
    std::optional<TransferFailure> failure;
    try {
        if (!first) {
            const std::optional<std::pair<int, QUrl>> next = EndExchange();
            if (!next) return Finish(std::nullopt);
            // As browsers do: a redirected POST becomes a GET, but for 307 and 308.
            post_ = post_ && (next->first == 307 || next->first == 308);
            url_ = next->second;
            ++hop_;
        }
        StartExchange();
        return false;
    } catch (const TransferFailure& e) {
        failure = e;
    } catch (const Aborted&) {
        aborted_ = true;
    } catch (const std::exception& e) {
        // A handler's failure, a full memory: the request's failure.
        failure = TransferFailure{status_, e.what()};
    }
    return Finish(failure);
}

bool HttpClient::Finish(const std::optional<TransferFailure>& failure) {
    // The Transfer goes first, and running_ is cleared before OnDocEnd, which runs only when a
    // document was begun.
    transfer_.reset();
    running_ = false;
    if (documentBegun_ && OnDocEnd) OnDocEnd();

    // An abort outweighs any failure, and a failure outweighs any status. A status of 400 or more
    // is an error unless the sink stopped the body: 404 Not Found gives "404 Not Found" of kind
    // Status.
    if (aborted_) {
        status_ = AbortStatus;
        reason_ = AbortReason;
        outcome_ = HttpError(status_, reason_, HttpFailure::Aborted);
    } else if (failure) {
        status_ = failure->status;
        reason_ = failure->reason;
        outcome_ = HttpError(status_, reason_, failure->kind);
    } else if (status_ >= 400 && !stoppedBySink_) {
        outcome_ = HttpError(status_, std::to_string(status_) + " " + reason_, HttpFailure::Status);
    }
    return true;
}

void HttpClient::Run(const HttpRequest& request, bool post) {
    Begin(request, post);
    // Each pass waits for the exchange started by the previous Advance; the outcome, if any, is
    // thrown once the request has finished.
    for (bool ended = Advance(true); !ended; ended = Advance(false)) Wait();
    if (outcome_) throw HttpError(*outcome_);
}

void HttpClient::StartGet(const HttpRequest& request, Completion done) {
    Begin(request, false);
    // A request that fails before its first exchange is under way throws at once; otherwise done
    // is kept for Proceed.
    if (Advance(true)) throw HttpError(*outcome_);
    done_ = std::move(done);
}

void HttpClient::Proceed(uint64_t serial) {
    // A call for a request that has ended, or for an exchange still under way.
    if (serial != serial_ || !done_ || !transfer_ || (!transfer_->done && !aborted_)) return;
    if (!Advance(false)) return;
    // done_ is cleared before the call, so the completion runs once, and a Wake meanwhile queues
    // nothing for it.
    const Completion done = std::exchange(done_, nullptr);
    done(outcome_);
}

void HttpClient::Wake() {
    // Run's Wait has a loop to quit; a StartGet request instead gets Proceed queued with its
    // serial, to run after libcurl's call has returned.
    if (loop_ != nullptr) {
        loop_->quit();
    } else if (done_) {
        QMetaObject::invokeMethod(
            this, [this, serial = serial_] { Proceed(serial); }, Qt::QueuedConnection);
    }
}

namespace {

// Keeps the answer's body and stops the guard however the request ends.
class GuardedRequest {
public:
    // The guard timer runs only for the post: it is started here and stopped in the destructor
    // even when Post throws, and the body received so far then goes to response.
    GuardedRequest(HttpClient& client, QTimer& guard, std::string& response)
        : client_(client), guard_(guard), response_(response) {
        client_.SetReceiveSink(&body_);
        guard_.start();
    }
    ~GuardedRequest() {
        guard_.stop();
        client_.SetReceiveSink(nullptr);
        response_ = std::move(body_.bytes);
    }
    GuardedRequest(const GuardedRequest&) = delete;
    GuardedRequest& operator=(const GuardedRequest&) = delete;

private:
    HttpClient& client_;
    QTimer& guard_;
    std::string& response_;
    MemorySink body_;
};

}  // namespace

// guarded lives for the whole Post, so its destructor runs after the request has ended, thrown or
// not.
void PostUnderGuard(HttpClient& client, const HttpRequest& request, QTimer& guard, std::string& response) {
    const GuardedRequest guarded(client, guard, response);
    client.Post(request);
}
