// slow-server: an HTTP server on 127.0.0.1 only that answers every GET with the same page after
// a fixed delay, as a distant or busy web server does; for the batch measures of scripts/bench.
// One thread, non-blocking sockets and poll; bounded in connections, request size, page size
// and lifetime. It prints "port N" once listening.
//
//     slow-server PAGE DELAY_MS SECONDS

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// With this many open connections the listener is polled for no events, so further clients wait in
// the listen backlog until one closes.
constexpr size_t kMostConnections = 256;
// A request that grows past this without its blank line is closed unanswered.
constexpr size_t kMostRequestBytes = 16 * 1024;
constexpr size_t kMostPageBytes = 4 * 1024 * 1024;

// One accepted client: it reads until the end of the headers, then waits until answerAt, then
// writes the reply from offset sent. A socket of -1 marks it closed and due for removal after the
// pass.
struct Connection {
    int socket = -1;
    std::string request;
    bool answering = false;
    Clock::time_point answerAt;
    size_t sent = 0;
};

// The entry is not erased here, so connections[i] keeps matching watched[i + 1] for the rest of
// the pass.
void Close(Connection& c) {
    ::close(c.socket);
    c.socket = -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: slow-server PAGE DELAY_MS SECONDS\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const long delayMs = std::strtol(argv[2], nullptr, 10);
    const long seconds = std::strtol(argv[3], nullptr, 10);
    // in reports failure here chiefly when the file could not be opened. strtol gives 0 for text
    // that is not a number, so such a delay means no delay and such a lifetime is refused.
    if (!in || page.size() > kMostPageBytes || delayMs < 0 || delayMs > 60000 || seconds < 1 ||
        seconds > 3600) {
        std::fprintf(stderr, "slow-server: bad page or figures\n");
        return 2;
    }
    // Built once and shared: each connection only keeps its own offset into it.
    const std::string reply =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(page.size()) +
        "\r\nConnection: close\r\n\r\n" + page;

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The port is left at zero so the kernel picks a free one; getsockname then reads it back for
    // the printed line.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 128) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("slow-server");
        return 1;
    }
    // The flush lets a reader on a pipe see the port at once.
    std::printf("port %d\n", ntohs(address.sin_port));
    std::fflush(stdout);

    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    const auto delay = std::chrono::milliseconds(delayMs);
    std::vector<Connection> connections;
    while (Clock::now() < end) {
        std::vector<pollfd> watched;
        // watched[0] is always the listener and watched[i + 1] is connections[i]; the loop after
        // poll relies on this order.
        watched.push_back(
            {listener, static_cast<short>(connections.size() < kMostConnections ? POLLIN : 0), 0});
        // 100 ms bounds how late the lifetime check can run; it is lowered to wake when the
        // earliest delayed answer falls due.
        int timeout = 100;
        for (const Connection& c : connections) {
            short events = POLLIN;
            if (c.answering) {
                const auto wait =
                    std::chrono::duration_cast<std::chrono::milliseconds>(c.answerAt - Clock::now());
                if (wait.count() <= 0) {
                    events = POLLOUT;
                } else {
                    // The socket stays in the poll set with no events, so errors and hangups are
                    // still reported but nothing is read during the delay.
                    events = 0;
                    // duration_cast truncates, so one is added: with 36.6 ms left, wait is 36 and
                    // poll sleeps 37 ms rather than waking just before the time.
                    timeout = std::min<int>(timeout, static_cast<int>(wait.count()) + 1);
                }
            }
            watched.push_back({c.socket, events, 0});
        }
        // A failed poll, such as one cut short by a signal, only starts a new pass.
        if (::poll(watched.data(), watched.size(), timeout) < 0) continue;
        for (size_t i = 0; i < connections.size(); ++i) {
            Connection& c = connections[i];
            // Accepting happens only after this loop, so every connection here has its entry in
            // watched.
            const short got = watched[i + 1].revents;
            if ((got & (POLLERR | POLLNVAL)) != 0) {
                Close(c);
            } else if ((got & (POLLIN | POLLHUP)) != 0 && !c.answering) {
                char buffer[4096];
                const ssize_t n = ::recv(c.socket, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    Close(c);
                    continue;
                }
                c.request.append(buffer, static_cast<size_t>(n));
                if (c.request.size() > kMostRequestBytes) {
                    Close(c);
                } else if (c.request.find("\r\n\r\n") != std::string::npos) {
                    c.answering = true;
                    c.answerAt = Clock::now() + delay;
                }
            } else if ((got & POLLOUT) != 0) {
                const ssize_t n =
                    ::send(c.socket, reply.data() + c.sent, reply.size() - c.sent, MSG_NOSIGNAL);
                if (n < 0) {
                    Close(c);
                } else if ((c.sent += static_cast<size_t>(n)) == reply.size()) {
                    ::shutdown(c.socket, SHUT_WR);
                    Close(c);
                }
            }
        }
        // Removal waits until after the pass so that the indices stay aligned during it.
        std::erase_if(connections, [](const Connection& c) { return c.socket < 0; });
        if ((watched[0].revents & POLLIN) != 0) {
            // The listener is non-blocking, so accept4 fails once no client is waiting, which ends
            // the loop.
            while (connections.size() < kMostConnections) {
                const int s = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
                if (s < 0) break;
                connections.push_back(Connection{s, {}, false, {}, 0});
            }
        }
    }
    // When the lifetime ends, open connections are closed even mid-reply.
    for (Connection& c : connections) Close(c);
    ::close(listener);
    return 0;
}
