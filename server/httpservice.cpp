/*
 * Serves HTTP through libmicrohttpd and hands each complete request to the handler. It limits
 * connections per address, header lines, body size and the time a head or body may take. The free
 * callbacks below forward the library's events to HttpService: OnConnection to Opened and Closed;
 * OnRequest to HeadArrived, WithinCap, RequestArrived and Answer; OnCompleted to Ended and
 * ReplySent. Their counts per address, per forwarded client and per connection, and the requests
 * under way, are shared under watchMutex_. Start runs the daemon and a reaper thread that shuts
 * down late sockets; Drain closes the listener and waits, then calls Stop.
 */
#include "server/httpservice.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

// What the service keeps of one request while its body arrives.
struct HttpService::Exchange {
    // Built from the head on the first call, then filled with the body chunk by chunk.
    IncomingRequest request;
    // The socket's address. request.remoteAddress may instead become the client named by a trusted
    // proxy.
    std::string peer;
    // Once set, later body chunks are discarded and the handler is not called.
    bool refused = false;
    bool counted = false;    // among the requests under way of its forwarded client
};

namespace {

std::string AddressText(const sockaddr* address) {
    if (address == nullptr) return "?";
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    } else if (address->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    } else {
        return "?";
    }
    return text;
}

std::string RemoteAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    return AddressText(info == nullptr ? nullptr : info->client_addr);
}

// The last address of the X-Forwarded-For lines of a request: the one its proxy added.
MHD_Result LastForwarded(void* last, MHD_ValueKind, const char* key, const char* value) {
    // Each matching line overwrites the string, so the last line wins. Returning MHD_YES keeps the
    // walk going.
    if (key != nullptr && value != nullptr && strcasecmp(key, "X-Forwarded-For") == 0)
        *static_cast<std::string*>(last) = value;
    return MHD_YES;
}

// An IPv4 or IPv6 address in its usual form, or nothing.
std::optional<std::string> ParseAddress(std::string text) {
    const size_t comma = text.rfind(',');
    if (comma != std::string::npos) text.erase(0, comma + 1);
    const size_t start = text.find_first_not_of(" \t");
    const size_t end = text.find_last_not_of(" \t");
    if (start == std::string::npos) return std::nullopt;
    text = text.substr(start, end - start + 1);
    unsigned char binary[sizeof(in6_addr)];
    char normal[INET6_ADDRSTRLEN] = {};
    // Parsing and printing again gives one text per address, so "2001:DB8::0:1" and "2001:db8::1"
    // count as the same client.
    if (inet_pton(AF_INET, text.c_str(), binary) == 1) {
        inet_ntop(AF_INET, binary, normal, sizeof normal);
        return std::string(normal);
    }
    if (inet_pton(AF_INET6, text.c_str(), binary) == 1) {
        inet_ntop(AF_INET6, binary, normal, sizeof normal);
        return std::string(normal);
    }
    return std::nullopt;
}

MHD_Result OnAccept(void* self, const sockaddr* address, socklen_t) {
    // No exception may leave a callback into the C library; one that is thrown here refuses the
    // connection.
    try {
        return static_cast<HttpService*>(self)->Accept(AddressText(address)) ? MHD_YES : MHD_NO;
    } catch (...) {
        return MHD_NO;
    }
}

// The Content-Length a head states, or nothing when it states none or a malformed one.
std::optional<unsigned long long> StatedLength(MHD_Connection* connection) {
    const char* value =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (value == nullptr || *value == '\0') return std::nullopt;
    unsigned long long length = 0;
    for (const char* c = value; *c != '\0'; ++c) {
        // The check comes before the multiplication, so length stays far below 2^64. A value such
        // as "12a", "-1" or an enormous one counts as unstated, and the limit is then enforced as
        // the body arrives.
        if (*c < '0' || *c > '9' || length > (1ULL << 50)) return std::nullopt;
        length = length * 10 + static_cast<unsigned>(*c - '0');
    }
    return length;
}

// status receives the status actually queued, which is 404 when the file cannot be served.
bool Queue(MHD_Connection* connection, const HttpReply& reply, int& status, bool closing = false) {
    MHD_Response* response = nullptr;
    status = reply.status;
    if (reply.file) {
        const int fd = ::open(reply.file->c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        // The descriptor is closed here only when fstat fails or the file is not regular;
        // otherwise it goes to the response.
        if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            response = MHD_create_response_from_fd64(static_cast<uint64_t>(info.st_size), fd);
        } else if (fd >= 0) {
            ::close(fd);
        }
        if (response == nullptr) {
            static const char kMissing[] = "no such file\n";
            status = MHD_HTTP_NOT_FOUND;
            response = MHD_create_response_from_buffer(sizeof kMissing - 1, const_cast<char*>(kMissing),
                                                       MHD_RESPMEM_PERSISTENT);
            if (response != nullptr)
                MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain");
        }
    } else {
        // MUST_COPY is used because the reply's body may go away as soon as this returns.
        response = MHD_create_response_from_buffer(reply.body.size(), const_cast<char*>(reply.body.data()),
                                                   MHD_RESPMEM_MUST_COPY);
    }
    if (response == nullptr) return false;
    // The reply's content type is left off a substituted 404, which keeps its own text/plain.
    if (!reply.contentType.empty() && status == reply.status)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
    if (reply.retryAfter != 0)
        MHD_add_response_header(response, MHD_HTTP_HEADER_RETRY_AFTER, std::to_string(reply.retryAfter).c_str());
    // Set while draining and on a cap refusal, so the client does not keep the connection.
    if (closing) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(status), response);
    MHD_destroy_response(response);
    return queued == MHD_YES;
}

// Called once with the complete head (no exchange yet), then once per body chunk (*size not 0),
// then once with *size 0 when the request is whole.
MHD_Result OnRequest(void* self, MHD_Connection* connection, const char* url, const char* method, const char*,
                     const char* data, size_t* size, void** context) {
    auto& service = *static_cast<HttpService*>(self);
    auto* exchange = static_cast<HttpService::Exchange*>(*context);
    try {
        if (exchange == nullptr) {
            // The head has come whole.
            service.HeadArrived(connection);
            // Freed by OnCompleted, which also runs Ended on it.
            exchange = new HttpService::Exchange;
            *context = exchange;
            exchange->request.method = method;
            exchange->request.path = url;
            exchange->peer = RemoteAddress(connection);
            // Set to the socket's address first, so a refusal for too many lines is logged under
            // that address.
            exchange->request.remoteAddress = exchange->peer;
            // With no iterator, the call only counts the header lines.
            const int lines = MHD_get_connection_values(connection, MHD_HEADER_KIND, nullptr, nullptr);
            if (lines < 0 || static_cast<size_t>(lines) > service.Limits().maxHeaderLines) {
                service.Refuse(connection, *exchange, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE,
                               "too many header lines");
                return MHD_YES;
            }
            // The forwarded address is read only after the line count has passed. It is read
            // before WithinCap, which counts requests under that address.
            exchange->request.remoteAddress = service.ClientAddress(connection, exchange->peer);
            if (!service.WithinCap(connection, *exchange)) return MHD_YES;
            const std::optional<unsigned long long> length = StatedLength(connection);
            if (length && *length > service.Limits().maxBody) {
                service.Refuse(connection, *exchange, MHD_HTTP_CONTENT_TOO_LARGE, "request body too large");
                return MHD_YES;
            }
            // The stated length is within maxBody here, so the reservation is bounded.
            if (length) exchange->request.body.reserve(static_cast<size_t>(*length));
            return MHD_YES;
        }
        // Setting *size to 0 below tells the library the chunk was consumed. A refused exchange
        // consumes its chunks without keeping them.
        if (*size != 0) {
            if (!exchange->refused) {
                if (exchange->request.body.size() + *size > service.Limits().maxBody) {
                    // A body without a stated length that outgrows the limit: no reply can be
                    // queued while it arrives, so the connection is closed.
                    service.Dropped(*exchange, MHD_HTTP_CONTENT_TOO_LARGE);
                    return MHD_NO;
                } else {
                    exchange->request.body.append(data, *size);
                }
            }
            *size = 0;
            return MHD_YES;
        }
        // The body is whole: the deadline is lifted while the handler runs and the reply goes out.
        service.RequestArrived(connection);
        if (exchange->refused) return MHD_YES;
        // MHD_NO closes the connection when the reply could not be queued.
        return service.Answer(connection, *exchange) ? MHD_YES : MHD_NO;
    } catch (...) {
        return MHD_NO;
    }
}

void OnCompleted(void* self, MHD_Connection* connection, void** context, MHD_RequestTerminationCode) {
    // Ended runs only when an exchange was made. ReplySent then restarts the head deadline for a
    // next request on the same connection.
    if (auto* exchange = static_cast<HttpService::Exchange*>(*context)) static_cast<HttpService*>(self)->Ended(*exchange);
    delete static_cast<HttpService::Exchange*>(*context);
    *context = nullptr;
    static_cast<HttpService*>(self)->ReplySent(connection);
}

void OnConnection(void* self, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code) {
    auto& service = *static_cast<HttpService*>(self);
    try {
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            service.Opened(connection);
        } else {
            service.Closed(connection);
        }
    } catch (...) {
    }
}

// A listening socket on host:port with a backlog of its own, or -1 with the reason in error.
int Listen(const std::string& host, int port, int backlog, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_PASSIVE gives addresses to bind to; AI_NUMERICSERV takes the port as a number without a
    // service lookup.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int resolved = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (resolved != 0) {
        error = ::gai_strerror(resolved);
        return -1;
    }
    int listener = -1;
    // Tries the resolved addresses in order until one binds and listens. error keeps the reason of
    // the last failure.
    for (addrinfo* at = found; at != nullptr && listener < 0; at = at->ai_next) {
        const int fd =
            ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
        if (fd < 0) continue;
        // SO_REUSEADDR lets a restarted service bind while old connections on the port are still
        // in TIME_WAIT.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, at->ai_addr, at->ai_addrlen) == 0 && ::listen(fd, backlog) == 0) {
            listener = fd;
        } else {
            error = std::strerror(errno);
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    return listener;
}

// The bound port, which tells the kernel's choice when port 0 was asked for. Returns -1 on failure
// or for another family.
int PortOf(int listener) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return -1;
}

}  // namespace

std::string EscapeForLog(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes, bytes from 0x7f up and the backslash itself are escaped. A request
        // therefore cannot break a log line, and a "\x" in an escaped text is always an escape: a
        // line feed gives "\x0a" and a backslash gives "\x5c".
        if (byte < 0x20 || byte >= 0x7f || byte == '\\') {
            escaped += "\\x";
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 15];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

HttpService::HttpService(Handler handler, Log log, HttpLimits limits)
    : handler_(std::move(handler)), log_(std::move(log)), limits_(limits) {
    // Without a log function, lines go to standard error.
    if (!log_) log_ = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

HttpService::~HttpService() {
    Stop();
}

int HttpService::Start(const std::string& host, int port) {
    // Already running: returns the bound port, and host and port are not used.
    if (daemon_ != nullptr) return port_;
    std::string error;
    const int listener = Listen(host, port, limits_.backlog, error);
    if (listener < 0)
        throw HttpServiceError("cannot listen on " + host + ":" + std::to_string(port) + ": " + error);
    // Read from the socket, so Start(host, 0) returns the port the kernel chose.
    port_ = PortOf(listener);
    // Reset so that a service that was stopped or drained can start again.
    stopping_ = false;
    draining_ = false;
    // The listening socket is opened here and passed in, so its backlog is limits_.backlog. Every
    // callback receives this object.
    daemon_ = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC, 0, &OnAccept, this, &OnRequest, this,
        MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(listener), MHD_OPTION_THREAD_POOL_SIZE,
        static_cast<unsigned int>(limits_.threads), MHD_OPTION_CONNECTION_LIMIT,
        static_cast<unsigned int>(limits_.maxConnections), MHD_OPTION_CONNECTION_TIMEOUT,
        static_cast<unsigned int>(limits_.idleSeconds), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        static_cast<size_t>(limits_.connectionMemory), MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, this,
        MHD_OPTION_NOTIFY_CONNECTION, &OnConnection, this, MHD_OPTION_END);
    if (daemon_ == nullptr) {
        ::close(listener);
        throw HttpServiceError("cannot serve on " + host + ":" + std::to_string(port));
    }
    // The reaper starts only once the daemon runs; Stop joins it.
    reaper_ = std::thread([this] { Reap(); });
    return port_;
}

void HttpService::Stop() {
    if (daemon_ == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(watchMutex_);
        // Set under the lock, so the reaper, which tests it while holding the lock, cannot miss
        // the wake-up.
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined before the daemon stops, so the reaper never shuts down a socket while the daemon is
    // closing its connections.
    reaper_.join();
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
}

size_t HttpService::Drain() {
    if (daemon_ == nullptr) return 0;
    {
        std::lock_guard<std::mutex> lock(watchMutex_);
        // From now on Answer marks each reply with Connection: close, so kept-alive clients
        // reconnect elsewhere.
        draining_ = true;
    }
    // No new connection: the listening socket is closed (a balancer sends the next ones to
    // another instance); the connections already open are served until their requests end.
    const MHD_socket listener = MHD_quiesce_daemon(daemon_);
    if (listener != MHD_INVALID_SOCKET) ::close(listener);
    size_t left = 0;
    {
        std::unique_lock<std::mutex> lock(watchMutex_);
        // Ended notifies when underWay_ reaches 0. After drainTime the wait gives up, and the
        // number still under way is returned.
        wake_.wait_for(lock, limits_.drainTime, [this] { return underWay_ == 0; });
        left = underWay_;
    }
    Stop();
    return left;
}

bool HttpService::Accept(const std::string& address) {
    // A cap of 0 turns every per-address check off.
    if (limits_.connectionsPerAddress == 0) return true;
    // A trusted proxy carries the connections of many clients.
    if (std::find(limits_.trustedProxies.begin(), limits_.trustedProxies.end(), address) != limits_.trustedProxies.end())
        return true;
    std::lock_guard<std::mutex> lock(watchMutex_);
    const auto found = connectionsOf_.find(address);
    // A connection is refused here only at twice the cap. With a cap of 4, counts 0 to 7 are
    // accepted, so 8 connections are held and the 9th is closed here. Those past the 4th are
    // marked over the cap in Opened and answered 503.
    if (found == connectionsOf_.end() || found->second < 2 * limits_.connectionsPerAddress) return true;
    // One line a second at most, whatever the rate of refusals.
    ++refusedSinceLine_;
    const Clock::time_point now = Clock::now();
    if (now - lastRefusalLine_ >= std::chrono::seconds(1)) {
        log_(EscapeForLog(address) + " - - closed (" + std::to_string(refusedSinceLine_) +
             " connection(s) past twice the cap of " + std::to_string(limits_.connectionsPerAddress) +
             " per address)");
        refusedSinceLine_ = 0;
        lastRefusalLine_ = now;
    }
    return false;
}

std::string HttpService::ClientAddress(MHD_Connection* connection, const std::string& peer) const {
    // Only a trusted proxy's forwarded address is believed. Any other peer, or a missing or
    // malformed forwarded address, gives the socket's address.
    if (std::find(limits_.trustedProxies.begin(), limits_.trustedProxies.end(), peer) == limits_.trustedProxies.end())
        return peer;
    std::string forwarded;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &LastForwarded, &forwarded);
    return ParseAddress(forwarded).value_or(peer);
}

bool HttpService::WithinCap(MHD_Connection* connection, Exchange& exchange) {
    const unsigned cap = limits_.connectionsPerAddress;
    bool over = false;
    {
        std::lock_guard<std::mutex> lock(watchMutex_);
        if (cap == 0) return true;
        // A different address can only come from a trusted proxy's forwarded line. Such a proxy's
        // connections carry many clients, so requests are counted per client instead of
        // connections per address.
        if (exchange.request.remoteAddress != exchange.peer) {
            // Behind a proxy: the client's requests under way.
            unsigned& count = requestsOf_[exchange.request.remoteAddress];
            over = count >= cap;
            if (!over) {
                ++count;
                // counted makes Ended give the count back exactly once.
                exchange.counted = true;
            }
        } else {
            const auto found = watched_.find(connection);
            // A direct client was judged when its connection opened.
            over = found != watched_.end() && found->second.overCap;
        }
    }
    // The reply is queued and logged outside the lock. Queue closes the connection, and the
    // refused flag keeps the body and the handler away.
    if (over) {
        exchange.refused = true;
        const HttpReply reply{503, "text/plain", "too many connections from this address\n", std::nullopt,
                              "past the cap of " + std::to_string(cap) + " connections per address", 1};
        int sent = 0;
        Queue(connection, reply, sent, true);
        log_(EscapeForLog(exchange.request.remoteAddress) + " " + EscapeForLog(exchange.request.method) + " " +
             EscapeForLog(exchange.request.path) + " " + std::to_string(sent) + " (" + reply.note + ")");
    }
    return !over;
}

void HttpService::Ended(Exchange& exchange) {
    std::lock_guard<std::mutex> lock(watchMutex_);
    if (exchange.counted) {
        const auto found = requestsOf_.find(exchange.request.remoteAddress);
        // Entries leave the map at 0, so it holds only clients that have requests under way.
        if (found != requestsOf_.end() && --found->second == 0) requestsOf_.erase(found);
        exchange.counted = false;
    }
    if (underWay_ > 0) --underWay_;
    // wake_ is shared with the reaper, whose wait ends only on stopping_, so a notify here serves
    // Drain.
    if (underWay_ == 0) wake_.notify_all();
}

void HttpService::Opened(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    const int socket = info != nullptr ? info->connect_fd : -1;
    if (socket >= 0) {
        // Replies go out at once, not after the client's delayed acknowledgement.
        const int on = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    const std::string peer = RemoteAddress(connection);
    std::lock_guard<std::mutex> lock(watchMutex_);
    // held is the count before this connection. With a cap of 4, the fifth connection (held 4) is
    // over the cap, unless it comes from a trusted proxy.
    const unsigned held = connectionsOf_[peer]++;
    const bool overCap = limits_.connectionsPerAddress != 0 && held >= limits_.connectionsPerAddress &&
                         std::find(limits_.trustedProxies.begin(), limits_.trustedProxies.end(), peer) ==
                             limits_.trustedProxies.end();
    // A connection past the cap gets a second to send its head, which is then refused.
    const auto headTime = overCap ? std::min<std::chrono::milliseconds>(limits_.headTime, std::chrono::seconds(1))
                                  : limits_.headTime;
    // Every connection starts with a deadline for its head; the reaper shuts it down if the head
    // does not come in time.
    watched_[connection] = {socket, Clock::now() + headTime, peer, overCap};
}

void HttpService::Closed(MHD_Connection* connection) {
    std::lock_guard<std::mutex> lock(watchMutex_);
    const auto found = watched_.find(connection);
    // A connection that Opened never recorded changes no count.
    if (found == watched_.end()) return;
    const auto held = connectionsOf_.find(found->second.peer);
    if (held != connectionsOf_.end() && --held->second == 0) connectionsOf_.erase(held);
    watched_.erase(found);
}

void HttpService::HeadArrived(MHD_Connection* connection) {
    std::lock_guard<std::mutex> lock(watchMutex_);
    // Each request counts as under way from its head until OnCompleted calls Ended; Drain waits on
    // this count.
    ++underWay_;
    const auto found = watched_.find(connection);
    // The head time gives way to the body time, counted from now.
    if (found != watched_.end()) found->second.deadline = Clock::now() + limits_.bodyTime;
}

void HttpService::RequestArrived(MHD_Connection* connection) {
    std::lock_guard<std::mutex> lock(watchMutex_);
    const auto found = watched_.find(connection);
    // There is no deadline while the handler works and the reply is sent.
    if (found != watched_.end()) found->second.deadline.reset();
}

void HttpService::ReplySent(MHD_Connection* connection) {
    std::lock_guard<std::mutex> lock(watchMutex_);
    const auto found = watched_.find(connection);
    // A kept-alive connection gets the head time again to send its next request.
    if (found != watched_.end()) found->second.deadline = Clock::now() + limits_.headTime;
}

// Closes the connections whose head or body is late. The socket is shut down, not closed: the
// connection's thread then sees its end and closes it, and the socket stays the connection's
// until then (its entry is removed, under the same lock, before libmicrohttpd closes it).
void HttpService::Reap() {
    std::unique_lock<std::mutex> lock(watchMutex_);
    // A quarter of headTime, at most 250 ms, so a late connection is shut down soon after its
    // deadline.
    const auto period =
        std::min<std::chrono::milliseconds>(limits_.headTime / 4, std::chrono::milliseconds(250));
    while (!stopping_) {
        // The wait releases the lock, so the callbacks can update watched_ between rounds.
        wake_.wait_for(lock, period, [this] { return stopping_; });
        const Clock::time_point now = Clock::now();
        for (auto& [connection, watched] : watched_) {
            if (!watched.deadline || *watched.deadline > now || watched.socket < 0) continue;
            ::shutdown(watched.socket, SHUT_RDWR);
            // Cleared so that each late connection is shut down once.
            watched.deadline.reset();
        }
    }
}

bool HttpService::Answer(MHD_Connection* connection, Exchange& exchange) {
    HttpReply reply;
    try {
        reply = handler_(exchange.request);
    } catch (...) {
        // A throwing handler becomes a 500 reply, so its exception never reaches the library.
        reply = HttpReply{500, "text/plain", "internal error\n", std::nullopt};
    }
    int status = 0;
    bool closing = false;
    {
        std::lock_guard<std::mutex> lock(watchMutex_);
        // Read under the lock, since Drain sets it from another thread.
        closing = draining_;
    }
    const bool queued = Queue(connection, reply, status, closing);
    // quiet hides only successful replies. A failure, including a 404 for a missing file, is
    // always logged.
    if (reply.quiet && status < 400) return queued;
    log_(EscapeForLog(exchange.request.remoteAddress) + " " + EscapeForLog(exchange.request.method) + " " +
         EscapeForLog(exchange.request.path) + " " + std::to_string(status) +
         (reply.note.empty() ? "" : " (" + EscapeForLog(reply.note) + ")"));
    return queued;
}

void HttpService::Dropped(Exchange& exchange, int status) {
    // No reply is queued and OnRequest closes the connection. The partial body is cleared to free
    // its memory now.
    exchange.refused = true;
    exchange.request.body.clear();
    log_(EscapeForLog(exchange.request.remoteAddress) + " " + EscapeForLog(exchange.request.method) + " " +
         EscapeForLog(exchange.request.path) + " " + std::to_string(status) + " (closed)");
}

void HttpService::Refuse(MHD_Connection* connection, Exchange& exchange, int status, const std::string& why) {
    exchange.refused = true;
    exchange.request.body.clear();
    // Queued at once, with the connection kept open. The body that follows is read and discarded
    // through the refused flag.
    const HttpReply reply{status, "text/plain", why + "\n", std::nullopt};
    int sent = 0;
    Queue(connection, reply, sent);
    log_(EscapeForLog(exchange.request.remoteAddress) + " " + EscapeForLog(exchange.request.method) + " " +
         EscapeForLog(exchange.request.path) + " " + std::to_string(sent));
}
