// server-load: a small load generator for quenby-server, on 127.0.0.1 only, bounded in
// connections and time. It measures, on a server already running with the demo data:
//
//   - how long other clients wait while 64 slow clients hold connections (a request head sent
//     one byte every 2 seconds);
//   - how much the server's memory grows with 8 requests of 200 000 header lines;
//   - update checks per second with 50 concurrent clients, over one connection each
//     (keep-alive) and over a new connection per check (one-shot).
//
//     server-load PORT SERVER_PID [SECONDS]
//
// or, with rate, only the answers per second of 50 clients on kept-alive connections, update
// checks or contact messages, of a server or of a proxy in front of servers:
//
//     server-load rate checks|messages PORT [SECONDS]

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int port = 0;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A connecting, non-blocking socket to the server.
int Connect() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return fd;
}

std::string Check(bool keepAlive) {
    return std::string("POST /update/updateproduit.php HTTP/1.1\r\nHost: 127.0.0.1\r\n") +
           (keepAlive ? "" : "Connection: close\r\n") +
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
           "22\r\n\r\nproduit=41&version=0.6";
}

// The length of the first whole reply in bytes, or 0 while it is not whole.
size_t WholeReply(const std::string& bytes) {
    const size_t end = bytes.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    // Header names in any case (a proxy may write them in lower case).
    std::string head = bytes.substr(0, end);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t at = head.find("content-length:");
    const size_t length = at == std::string::npos ? 0 : std::strtoul(bytes.c_str() + at + 15, nullptr, 10);
    return bytes.size() >= end + 4 + length ? end + 4 + length : 0;
}

std::string MessagePost() {
    const std::string body = "Usr=bench%40exemple.fr&Msg=Bonjour%2C+une+question+sur+la+version+0.6.";
    return "POST /Liaison/ZVQEL/message.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A client of the load: sends a check, waits for the whole reply, and again.
struct Client {
    int fd = -1;
    std::string out;
    std::string in;
    Clock::time_point sent;
};

struct Load {
    long answered = 0;
    long ok = 0;  // answered with 200
    long failed = 0;
    double slowestMs = 0;
};

// clients clients asking for the given time; keepAlive keeps each one's connection.
Load Run(int clients, bool keepAlive, std::chrono::milliseconds duration, const std::string& request) {
    std::vector<Client> all(static_cast<size_t>(clients));
    const auto start = [&](Client& c) {
        if (c.fd < 0) c.fd = Connect();
        c.out = request;
        c.in.clear();
        c.sent = Clock::now();
    };
    for (Client& c : all) start(c);
    Load load;
    const Clock::time_point end = Clock::now() + duration;
    std::vector<pollfd> ready(all.size());
    char buffer[16384];
    while (Clock::now() < end) {
        for (size_t i = 0; i < all.size(); ++i)
            ready[i] = {all[i].fd, static_cast<short>(all[i].out.empty() ? POLLIN : POLLOUT), 0};
        if (::poll(ready.data(), ready.size(), 100) <= 0) continue;
        for (size_t i = 0; i < all.size(); ++i) {
            Client& c = all[i];
            if (ready[i].revents == 0) continue;
            bool broken = (ready[i].revents & (POLLERR | POLLNVAL)) != 0;
            if (!broken && !c.out.empty()) {
                const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
                if (n > 0) c.out.erase(0, static_cast<size_t>(n));
                broken = n < 0 && errno != EAGAIN;
            } else if (!broken) {
                const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
                if (n > 0) c.in.append(buffer, static_cast<size_t>(n));
                broken = n == 0 || (n < 0 && errno != EAGAIN);
                if (WholeReply(c.in) != 0) {
                    ++load.answered;
                    load.slowestMs = std::max(load.slowestMs, Milliseconds(Clock::now() - c.sent));
                    if (c.in.compare(0, 12, "HTTP/1.1 200") != 0) {
                        ++load.failed;
                    } else {
                        ++load.ok;
                    }
                    if (!keepAlive) {
                        ::close(c.fd);
                        c.fd = -1;
                    }
                    start(c);
                    continue;
                }
            }
            if (broken) {
                ++load.failed;
                ::close(c.fd);
                c.fd = -1;
                start(c);
            }
        }
    }
    for (Client& c : all) ::close(c.fd);
    return load;
}

// The resident memory of a process, in bytes.
long Resident(const std::string& pid) {
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10) * 1024;
    return 0;
}

// One check on a connection of its own: the milliseconds until its whole reply, or -1 when
// none came within 5 seconds.
double Probe() {
    const Clock::time_point start = Clock::now();
    const int fd = Connect();
    std::string out = Check(false);
    std::string in;
    char buffer[4096];
    double result = -1;
    while (Clock::now() - start < std::chrono::seconds(5)) {
        pollfd ready{fd, static_cast<short>(out.empty() ? POLLIN : POLLOUT), 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        if (!out.empty()) {
            const ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN) break;
            if (n > 0) out.erase(0, static_cast<size_t>(n));
            continue;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0 && !(n < 0 && errno == EAGAIN)) break;
        if (n > 0) in.append(buffer, static_cast<size_t>(n));
        if (WholeReply(in) != 0) {
            if (in.compare(0, 12, "HTTP/1.1 200") == 0) result = Milliseconds(Clock::now() - start);
            break;
        }
    }
    ::close(fd);
    return result;
}

// 64 clients each send a head one byte every 2 seconds; meanwhile one-shot checks are made one
// after another. Gives the slowest check.
Load SlowClients(std::chrono::seconds duration) {
    const std::string head = "POST /update/updateproduit.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Lent: ";
    std::vector<int> slow;
    for (int i = 0; i < 64; ++i) slow.push_back(Connect());
    Load probes;
    const Clock::time_point end = Clock::now() + duration;
    Clock::time_point nextByte = Clock::now();
    size_t at = 0;
    while (Clock::now() < end) {
        if (Clock::now() >= nextByte) {
            for (const int fd : slow) ::send(fd, head.data() + at % head.size(), 1, MSG_NOSIGNAL);
            ++at;
            nextByte += std::chrono::seconds(2);
        }
        const double waited = Probe();
        ++probes.answered;
        if (waited < 0) ++probes.failed;
        probes.slowestMs = std::max(probes.slowestMs, waited < 0 ? 5000.0 : waited);
        ::usleep(100000);
    }
    for (const int fd : slow) ::close(fd);
    return probes;
}

// 8 connections each send a head of 200 000 header lines; gives the server's growth in bytes.
long HeaderFlood(const std::string& pid) {
    const long before = Resident(pid);
    std::string flood = "POST /update/updateproduit.php HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (int i = 0; i < 200000; ++i) flood += "X-" + std::to_string(i) + ": a\r\n";
    flood += "\r\n";
    std::vector<int> fds;
    std::vector<size_t> sent;
    for (int i = 0; i < 8; ++i) {
        fds.push_back(Connect());
        sent.push_back(0);
    }
    long peak = before;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    size_t done = 0;
    while (done < fds.size() && Clock::now() < end) {
        done = 0;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (sent[i] >= flood.size()) {
                ++done;
                continue;
            }
            const ssize_t n = ::send(fds[i], flood.data() + sent[i], flood.size() - sent[i], MSG_NOSIGNAL);
            if (n > 0) sent[i] += static_cast<size_t>(n);
            if (n < 0 && errno != EAGAIN) sent[i] = flood.size();  // the server closed it
        }
        peak = std::max(peak, Resident(pid));
        ::usleep(1000);
    }
    for (const int fd : fds) ::close(fd);
    ::usleep(200000);
    return std::max(peak, Resident(pid)) - before;
}

}  // namespace

// rate checks|messages PORT [SECONDS]: one line, the answers a second and the failures.
int Rate(int argc, char** argv) {
    const std::string what = argv[2];
    port = std::atoi(argv[3]);
    const auto seconds = std::chrono::seconds(argc > 4 ? std::clamp(std::atoi(argv[4]), 1, 30) : 3);
    if (port <= 0 || port > 65535 || (what != "checks" && what != "messages")) return 2;
    const Load load = Run(50, true, seconds, what == "checks" ? Check(true) : MessagePost());
    std::printf("%.0f %s/s (%ld failed, slowest %.0f ms)\n",
                static_cast<double>(load.ok) / static_cast<double>(seconds.count()), what.c_str(),
                load.failed, load.slowestMs);
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "rate") return Rate(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: server-load PORT SERVER_PID [SECONDS]\n"
                             "       server-load rate checks|messages PORT [SECONDS]\n");
        return 2;
    }
    port = std::atoi(argv[1]);
    const std::string pid = argv[2];
    const auto seconds = std::chrono::seconds(argc > 3 ? std::clamp(std::atoi(argv[3]), 1, 30) : 3);
    if (port <= 0 || port > 65535) return 2;

    const Load slow = SlowClients(std::chrono::seconds(6));
    std::printf(
        "64 slow clients holding connections: %ld checks made in 6 s, %ld unanswered, slowest %.0f ms "
        "(goal: under 2000)\n",
        slow.answered, slow.failed, slow.slowestMs);
    const long growth = HeaderFlood(pid);
    std::printf("8 requests of 200 000 header lines: server memory grew by %.1f MB (goal: under 64)\n",
                static_cast<double>(growth) / (1024.0 * 1024.0));
    const Load oneShot = Run(50, false, seconds, Check(false));
    const Load keepAlive = Run(50, true, seconds, Check(true));
    const double s = static_cast<double>(seconds.count());
    std::printf("50 concurrent clients, one-shot:   %.0f checks/s (%ld failed, slowest %.0f ms)\n",
                static_cast<double>(oneShot.answered) / s, oneShot.failed, oneShot.slowestMs);
    std::printf("50 concurrent clients, keep-alive: %.0f checks/s (%ld failed, slowest %.0f ms)\n",
                static_cast<double>(keepAlive.answered) / s, keepAlive.failed, keepAlive.slowestMs);
    std::printf(
        "keep-alive / one-shot: %.2f (goal: at least 1); goal: at least 5000 checks/s each\n",
        static_cast<double>(keepAlive.answered) / static_cast<double>(std::max(oneShot.answered, 1L)));
    return 0;
}
