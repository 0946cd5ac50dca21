// What the HTTP client makes of any bytes a server sends back: a failure, or an answer whose
// body is consistent with the bytes sent. The input is the answer, sent whole on every
// connection the client opens to a server on 127.0.0.1 (its proxy, so that a redirection to any
// address comes back here too), then the connection's end.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/httpclient.h"
#include "tests/fuzz/fuzzing.h"

namespace {

// An answer longer than this is cut: it must fit in the socket's buffer, sent at once.
constexpr size_t kMaxAnswer = 64 * 1024;
constexpr uint64_t kMaxBody = 1 << 20;

QCoreApplication& Application() {
    static int argc = 1;
    static char name[] = "fuzz_httpresponse";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

// The server: answers every connection with the same bytes, then ends its side.
class AnswerServer {
public:
    explicit AnswerServer(std::string answer) : answer_(std::move(answer)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::listen(listener_, 16);
        notifier_ = std::make_unique<QSocketNotifier>(listener_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Accept(); });
    }
    ~AnswerServer() {
        notifier_.reset();
        for (const int connection : connections_) ::close(connection);
        ::close(listener_);
    }
    AnswerServer(const AnswerServer&) = delete;
    AnswerServer& operator=(const AnswerServer&) = delete;

    int Port() const { return port_; }

private:
    void Accept() {
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0) return;
        connections_.push_back(connection);
        const int buffer = 256 * 1024;
        ::setsockopt(connection, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        size_t done = 0;
        while (done < answer_.size()) {
            const ssize_t n = ::send(connection, answer_.data() + done, answer_.size() - done, MSG_NOSIGNAL);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // The request stays unread: closing now could cut the answer short.
        ::shutdown(connection, SHUT_WR);
    }

    std::string answer_;
    int listener_ = -1;
    int port_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<int> connections_;
};

bool Contains(const std::string& text, const std::string& lowerPart) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(lowerPart) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Application();
    const std::string answer(reinterpret_cast<const char*>(data), std::min(size, kMaxAnswer));
    AnswerServer server(answer);

    HttpRequest request;
    request.Url = "http://pages.example/page.html";
    request.Proxy = {"127.0.0.1", std::to_string(server.Port()), "", ""};
    request.MaxBodyBytes = kMaxBody;
    request.Limits.Total = std::chrono::seconds(5);
    HttpClient client;
    MemorySink body;
    client.SetReceiveSink(&body);
    uint64_t handedOn = 0;
    client.OnDocData = [&handedOn](size_t length) { handedOn += length; };
    bool failed = false;
    try {
        client.Get(request);
    } catch (const HttpError& e) {
        failed = true;
        FUZZ_CHECK(e.Status() == client.StatusCode());
        FUZZ_CHECK(std::string(e.what()) != "");
    }
    FUZZ_CHECK(handedOn == body.bytes.size());
    FUZZ_CHECK(body.bytes.size() <= kMaxBody);
    FUZZ_CHECK(!client.Pending());
    // The socket notifiers that the client let go, deleted as an event loop would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (failed) return 0;

    // An answer: a whole head (libcurl ends it at a line that begins with CR) with a status of three digits,
    // and a body that the bytes sent hold as they are when nothing was coded.
    FUZZ_CHECK(client.StatusCode() >= 100 && client.StatusCode() <= 399);
    FUZZ_CHECK(answer.find("\n\n") != std::string::npos || answer.find("\n\r") != std::string::npos);
    if (!Contains(answer, "content-encoding") && !Contains(answer, "chunked"))
        FUZZ_CHECK(answer.find(body.bytes) != std::string::npos);
    if (!Contains(answer, "content-encoding")) FUZZ_CHECK(body.bytes.size() <= answer.size());
    return 0;
}
