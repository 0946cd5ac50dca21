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

#include <cerrno>
#include <cstdio>
#include <cstring>

// What the service keeps of one request while its body arrives.
struct HttpService::Exchange {
    IncomingRequest request;
    bool refused = false;
};

namespace {

std::string RemoteAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (info == nullptr || info->client_addr == nullptr) return "?";
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr* address = info->client_addr;
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    } else if (address->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    } else {
        return "?";
    }
    return text;
}

// The Content-Length a head states, or nothing when it states none or a malformed one.
std::optional<unsigned long long> StatedLength(MHD_Connection* connection) {
    const char* value =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (value == nullptr || *value == '\0') return std::nullopt;
    unsigned long long length = 0;
    for (const char* c = value; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || length > (1ULL << 50)) return std::nullopt;
        length = length * 10 + static_cast<unsigned>(*c - '0');
    }
    return length;
}

bool Queue(MHD_Connection* connection, const HttpReply& reply, int& status) {
    MHD_Response* response = nullptr;
    status = reply.status;
    if (reply.file) {
        const int fd = ::open(reply.file->c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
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
        response = MHD_create_response_from_buffer(reply.body.size(), const_cast<char*>(reply.body.data()),
                                                   MHD_RESPMEM_MUST_COPY);
    }
    if (response == nullptr) return false;
    if (!reply.contentType.empty() && status == reply.status)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(status), response);
    MHD_destroy_response(response);
    return queued == MHD_YES;
}

MHD_Result OnRequest(void* self, MHD_Connection* connection, const char* url, const char* method, const char*,
                     const char* data, size_t* size, void** context) {
    auto& service = *static_cast<HttpService*>(self);
    auto* exchange = static_cast<HttpService::Exchange*>(*context);
    try {
        if (exchange == nullptr) {
            // The head has come whole.
            service.HeadArrived(connection);
            exchange = new HttpService::Exchange;
            *context = exchange;
            exchange->request.method = method;
            exchange->request.path = url;
            exchange->request.remoteAddress = RemoteAddress(connection);
            const int lines = MHD_get_connection_values(connection, MHD_HEADER_KIND, nullptr, nullptr);
            if (lines < 0 || static_cast<size_t>(lines) > service.Limits().maxHeaderLines) {
                service.Refuse(connection, *exchange, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE,
                               "too many header lines");
                return MHD_YES;
            }
            const std::optional<unsigned long long> length = StatedLength(connection);
            if (length && *length > service.Limits().maxBody) {
                service.Refuse(connection, *exchange, MHD_HTTP_CONTENT_TOO_LARGE, "request body too large");
                return MHD_YES;
            }
            if (length) exchange->request.body.reserve(static_cast<size_t>(*length));
            return MHD_YES;
        }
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
        service.RequestArrived(connection);
        if (exchange->refused) return MHD_YES;
        return service.Answer(connection, *exchange) ? MHD_YES : MHD_NO;
    } catch (...) {
        return MHD_NO;
    }
}

void OnCompleted(void* self, MHD_Connection* connection, void** context, MHD_RequestTerminationCode) {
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
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int resolved = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (resolved != 0) {
        error = ::gai_strerror(resolved);
        return -1;
    }
    int listener = -1;
    for (addrinfo* at = found; at != nullptr && listener < 0; at = at->ai_next) {
        const int fd =
            ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
        if (fd < 0) continue;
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
    if (!log_) log_ = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

HttpService::~HttpService() {
    Stop();
}

int HttpService::Start(const std::string& host, int port) {
    if (daemon_ != nullptr) return port_;
    std::string error;
    const int listener = Listen(host, port, limits_.backlog, error);
    if (listener < 0)
        throw HttpServiceError("cannot listen on " + host + ":" + std::to_string(port) + ": " + error);
    port_ = PortOf(listener);
    stopping_ = false;
    daemon_ = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC, 0, nullptr, nullptr, &OnRequest, this,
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
    reaper_ = std::thread([this] { Reap(); });
    return port_;
}

void HttpService::Stop() {
    if (daemon_ == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(watchMutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    reaper_.join();
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
}

void HttpService::Opened(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    const int socket = info != nullptr ? info->connect_fd : -1;
    if (socket >= 0) {
        // Replies go out at once, not after the client's delayed acknowledgement.
        const int on = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    std::lock_guard<std::mutex> lock(watchMutex_);
    watched_[connection] = {socket, Clock::now() + limits_.headTime};
}

void HttpService::Closed(MHD_Connection* connection) {
    std::lock_guard<std::mutex> lock(watchMutex_);
    watched_.erase(connection);
}

void HttpService::HeadArrived(MHD_Connection* connection) {
    std::lock_guard<std::mutex> lock(watchMutex_);
    const auto found = watched_.find(connection);
    if (found != watched_.end()) found->second.deadline = Clock::now() + limits_.bodyTime;
}

void HttpService::RequestArrived(MHD_Connection* connection) {
    std::lock_guard<std::mutex> lock(watchMutex_);
    const auto found = watched_.find(connection);
    if (found != watched_.end()) found->second.deadline.reset();
}

void HttpService::ReplySent(MHD_Connection* connection) {
    std::lock_guard<std::mutex> lock(watchMutex_);
    const auto found = watched_.find(connection);
    if (found != watched_.end()) found->second.deadline = Clock::now() + limits_.headTime;
}

// Closes the connections whose head or body is late. The socket is shut down, not closed: the
// connection's thread then sees its end and closes it, and the socket stays the connection's
// until then (its entry is removed, under the same lock, before libmicrohttpd closes it).
void HttpService::Reap() {
    std::unique_lock<std::mutex> lock(watchMutex_);
    const auto period =
        std::min<std::chrono::milliseconds>(limits_.headTime / 4, std::chrono::milliseconds(250));
    while (!stopping_) {
        wake_.wait_for(lock, period, [this] { return stopping_; });
        const Clock::time_point now = Clock::now();
        for (auto& [connection, watched] : watched_) {
            if (!watched.deadline || *watched.deadline > now || watched.socket < 0) continue;
            ::shutdown(watched.socket, SHUT_RDWR);
            watched.deadline.reset();
        }
    }
}

bool HttpService::Answer(MHD_Connection* connection, Exchange& exchange) {
    HttpReply reply;
    try {
        reply = handler_(exchange.request);
    } catch (...) {
        reply = HttpReply{500, "text/plain", "internal error\n", std::nullopt};
    }
    int status = 0;
    const bool queued = Queue(connection, reply, status);
    log_(EscapeForLog(exchange.request.remoteAddress) + " " + EscapeForLog(exchange.request.method) + " " +
         EscapeForLog(exchange.request.path) + " " + std::to_string(status));
    return queued;
}

void HttpService::Dropped(Exchange& exchange, int status) {
    exchange.refused = true;
    exchange.request.body.clear();
    log_(EscapeForLog(exchange.request.remoteAddress) + " " + EscapeForLog(exchange.request.method) + " " +
         EscapeForLog(exchange.request.path) + " " + std::to_string(status) + " (closed)");
}

void HttpService::Refuse(MHD_Connection* connection, Exchange& exchange, int status, const std::string& why) {
    exchange.refused = true;
    exchange.request.body.clear();
    const HttpReply reply{status, "text/plain", why + "\n", std::nullopt};
    int sent = 0;
    Queue(connection, reply, sent);
    log_(EscapeForLog(exchange.request.remoteAddress) + " " + EscapeForLog(exchange.request.method) + " " +
         EscapeForLog(exchange.request.path) + " " + std::to_string(sent));
}
