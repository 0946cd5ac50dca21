#pragma once

// The HTTP side of the maker's server, on libmicrohttpd in its event-driven mode: a few threads
// each wait on epoll for all their connections, so that a slow or idle client costs a socket and
// a bounded amount of memory, never a thread. The requests are given whole (head and body) to
// one handler; its reply is sent in one piece.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

class HttpServiceError : public std::runtime_error {
public:
    explicit HttpServiceError(const std::string& what) : std::runtime_error(what) {}
};

struct IncomingRequest {
    std::string method;
    std::string path;  // percent-decoded, without the query
    // The client's address: the connection's peer, or the address a trusted proxy forwarded.
    std::string remoteAddress;
    std::string body;
};

struct HttpReply {
    int status = 200;
    std::string contentType = "text/plain";
    std::string body;
    // Served instead of body when given (a file that cannot be opened gives 404).
    std::optional<std::filesystem::path> file;
    // Added to the request's log line, in brackets, when not empty: why it was refused.
    std::string note = {};
    // A Retry-After header in seconds, when not 0.
    unsigned retryAfter = 0;
    // Not logged (a load balancer's health checks, twice a second), unless refused.
    bool quiet = false;
};

struct HttpLimits {
    // Bodies above this are refused with 413; every body up to it is taken.
    size_t maxBody = 64 * 1024;
    // A request head must have come whole within this time of the connection's start or of the
    // previous reply; the connection is closed otherwise.
    std::chrono::milliseconds headTime{10000};
    // Its body must have come whole within this time of its head; the connection is closed
    // otherwise.
    std::chrono::milliseconds bodyTime{30000};
    // A connection on which nothing moves for this time is closed.
    unsigned idleSeconds = 10;
    // The memory of one connection: its buffers and its whole request head. A head that does
    // not fit gets 431.
    size_t connectionMemory = 32 * 1024;
    // A head with more header lines gets 431.
    size_t maxHeaderLines = 100;
    unsigned maxConnections = 1000;
    int backlog = 1024;
    unsigned threads = 2;
    // The connections one address may hold at once (0: no cap). The requests of the connections
    // past it get 503 and the connection is closed; past twice the cap a connection is closed
    // at once. Behind a trusted proxy the cap counts the client's requests under way.
    unsigned connectionsPerAddress = 0;
    // The peers whose X-Forwarded-For header names the client (its last address).
    std::vector<std::string> trustedProxies;
    // On Drain, the requests under way are given this long to end.
    std::chrono::milliseconds drainTime{10000};
};

class HttpService {
public:
    using Handler = std::function<HttpReply(const IncomingRequest&)>;
    using Log = std::function<void(const std::string&)>;

    // log gets one line per request answered ("ADDRESS METHOD PATH STATUS", every control
    // character escaped); without it the lines go to standard error.
    explicit HttpService(Handler handler, Log log = {}, HttpLimits limits = {});
    ~HttpService();
    HttpService(const HttpService&) = delete;
    HttpService& operator=(const HttpService&) = delete;

    // Listens on host:port (port 0: any free port) and serves in threads of its own; gives the
    // port. HttpServiceError when it cannot.
    int Start(const std::string& host, int port);
    // Closes every connection and ends the threads; also done by the destructor.
    void Stop();
    // Stops accepting connections, lets the requests under way end (within drainTime), then
    // stops. Gives the number of requests still under way when the time ran out.
    size_t Drain();

    int Port() const { return port_; }

    // For the connection callbacks of libmicrohttpd.
    struct Exchange;
    void Opened(MHD_Connection* connection);
    void Closed(MHD_Connection* connection);
    void HeadArrived(MHD_Connection* connection);
    // The request has come whole: its reply may take as long as the client reads it.
    void RequestArrived(MHD_Connection* connection);
    void ReplySent(MHD_Connection* connection);
    bool Answer(MHD_Connection* connection, Exchange& exchange);
    void Refuse(MHD_Connection* connection, Exchange& exchange, int status, const std::string& why);
    void Dropped(Exchange& exchange, int status);
    // Whether a connection from address may be accepted (below twice the cap).
    bool Accept(const std::string& address);
    // The client's address for a request on connection: the peer or, from a trusted proxy, the
    // address it forwarded.
    std::string ClientAddress(MHD_Connection* connection, const std::string& peer) const;
    // Whether the request of exchange passes the address's cap; counts it while under way.
    bool WithinCap(MHD_Connection* connection, Exchange& exchange);
    void Ended(Exchange& exchange);

    const HttpLimits& Limits() const { return limits_; }

private:
    void Reap();

    Handler handler_;
    Log log_;
    HttpLimits limits_;
    MHD_Daemon* daemon_ = nullptr;
    int port_ = 0;

    // The head deadline of each connection that waits for a head, by its socket.
    using Clock = std::chrono::steady_clock;
    struct Watched {
        int socket = -1;
        std::optional<Clock::time_point> deadline;
        std::string peer;
        bool overCap = false;  // opened while its address held its cap of connections
    };
    std::mutex watchMutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool draining_ = false;
    std::unordered_map<MHD_Connection*, Watched> watched_;
    std::unordered_map<std::string, unsigned> connectionsOf_;  // by peer address
    std::unordered_map<std::string, unsigned> requestsOf_;     // under way, by forwarded client
    size_t underWay_ = 0;                                       // requests between head and reply
    Clock::time_point lastRefusalLine_{};
    size_t refusedSinceLine_ = 0;
    std::thread reaper_;
};

// text with every control character, DEL, byte above 127 and backslash written as \xHH, so
// that a logged value stays on its line and cannot pass for another.
std::string EscapeForLog(std::string_view text);
