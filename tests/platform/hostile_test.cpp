// The HTTP client against servers that misbehave: handlers that fail, aborts after the last
// byte, bodies over their limit, compressed bodies, silent or slow servers, and the texts of its
// failures.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <new>

#include "platform/httpclient.h"
#include "tests/support/hostileserver.h"
#include "text/windows1252.h"

using namespace std::chrono_literals;

namespace {

// Status line and one header shared by most servers below; each test appends its own headers and
// the blank line that ends the head, and a few cases leave that line off on purpose.
const char* kOk = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";

// Only Url is set, so every other setting keeps the default of HttpRequest.
HttpRequest RequestTo(const std::string& address) {
    HttpRequest request;
    request.Url = address;
    return request;
}

// A server that answers once with these bytes.
HostileServer::Body Once(std::string body) {
    // The body is moved into the lambda, which gives it whole on the call made with nothing sent
    // yet and an empty string for any later count.
    return [body = std::move(body)](uint64_t sent) { return sent == 0 ? body : std::string(); };
}

// The body compressed as gzip (RFC 1952), from zlib's stream that Qt makes.
std::string Gzip(const std::string& text) {
    // Level 9 is the strongest compression qCompress takes.
    const QByteArray zlib = qCompress(QByteArray::fromStdString(text), 9).mid(4);  // Qt's length first
    // A zlib stream of 30 bytes leaves 24 bytes of raw deflate, the form that gzip wraps.
    const QByteArray deflate = zlib.mid(2, zlib.size() - 6);  // without zlib's head and checksum
    // CRC-32 of the uncompressed text, computed bit by bit for gzip's trailer; starting from all
    // ones and inverting at the end are part of that checksum.
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char c : text) {
        crc ^= c;
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is folded in only for a set bit, with no branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    // The explicit length of ten keeps the zero bytes inside the head, which a plain C string
    // would cut at the first one.
    std::string out("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10);
    out.append(deflate.constData(), static_cast<size_t>(deflate.size()));
    // Trailer: the checksum, then the text's length truncated to 32 bits, each written low byte
    // first; a length of 300 gives the bytes 0x2C, 0x01, 0x00, 0x00.
    for (const uint32_t value : {crc, static_cast<uint32_t>(text.size())}) {
        for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
    }
    return out;
}

// The outcome of one request: status, the failure's text in UTF-8 (empty when none), the body
// and how long it took.
struct Outcome {
    // Read from the client after the request, so it is 0 when no status line arrived.
    int status = 0;
    std::string error;
    std::string body;
    // Milliseconds, from QElapsedTimer.
    qint64 elapsed = 0;
};

// Runs one GET on a fresh client. An HttpError never escapes: its text becomes outcome.error. Any
// other exception still ends the test.
Outcome Request(const HttpRequest& request) {
    HttpClient client;
    MemorySink body;
    client.SetReceiveSink(&body);
    Outcome outcome;
    QElapsedTimer timer;
    timer.start();
    try {
        client.Get(request);
    } catch (const HttpError& e) {
        // what() holds Windows-1252 text; converting it lets the tests compare it with UTF-8
        // literals that carry accents.
        outcome.error = Windows1252ToUtf8(e.what());
        // The raised status must match the client's own. Under 400 the text must also be the
        // reason phrase; for 400 and above, such as 503, it is not compared with it.
        EXPECT_EQ(e.Status(), client.StatusCode());
        if (e.Status() < 400) {
            EXPECT_EQ(e.what(), client.ReasonPhrase());
        }
    }
    outcome.elapsed = timer.elapsed();
    outcome.status = client.StatusCode();
    // Moved out of the sink, so whatever part arrived before a failure is kept.
    outcome.body = std::move(body.bytes);
    return outcome;
}

}  // namespace

// OnDocData throws bad_alloc on the first piece of body. The client must carry it out of Get as an
// HttpError named after the exception, and end with nothing pending.
TEST(HostileClient, AFailureInsideAHandlerBecomesTheRequestsFailure) {
    // The 300000 bytes announced keep the transfer going well past the first piece, so the throw
    // comes mid-body.
    HostileServer server(std::string(kOk) + "Content-Length: 300000\r\n\r\n",
                         HostileServer::Repeat(std::string(1000, 'a')));
    HttpClient client;
    client.OnDocData = [](size_t) { throw std::bad_alloc(); };
    try {
        client.Get(RequestTo(server.Address()));
        FAIL() << "no error raised";
    } catch (const HttpError& e) {
        EXPECT_STREQ(e.what(), "std::bad_alloc");
    }
    EXPECT_FALSE(client.Pending());
}

// 600 KiB is sent in one go, so much of it may already be buffered when the first piece arrives.
// Abort from that first OnDocData must still raise and stop delivery, leaving at most 64 KiB in
// the sink.
TEST(HostileClient, AnAbortEndsTheRequestAlsoAfterItsLastByte) {
    const std::string body(600 * 1024, 'b');
    HostileServer server(std::string(kOk) + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n",
                         Once(body));
    HttpClient client;
    MemorySink received;
    client.SetReceiveSink(&received);
    client.OnDocData = [&client](size_t) { client.Abort(); };
    EXPECT_THROW(client.Get(RequestTo(server.Address())), HttpError);
    EXPECT_EQ(client.StatusCode(), HttpClient::AbortStatus);
    EXPECT_LE(received.bytes.size(), 64u * 1024);
}

// The head has no Content-Length, so only the limit can stop the repeated 4096-byte pieces.
TEST(HostileClient, ABodyOverItsLimitFailsTheRequest) {
    HostileServer server(std::string(kOk) + "\r\n", HostileServer::Repeat(std::string(4096, 'x')), 0ms,
                         1 << 20);
    HttpRequest request = RequestTo(server.Address());
    // 64 * 1024 = 65536, the number in the expected text.
    request.MaxBodyBytes = 64 * 1024;
    const Outcome outcome = Request(request);
    // The status stays 200, since the header was whole before the body went over.
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.error, "La réponse dépasse 65536 octets");
    EXPECT_LE(outcome.body.size(), 64u * 1024);
}

// Gzip and deflate bodies must both reach the sink as the original page, and MaxBodyBytes must
// count decoded bytes, not bytes on the wire.
TEST(HostileClient, CompressedAnswersAreDecodedAndTheLimitCountsDecodedBytes) {
    // The page holds non-ASCII single bytes, so an equal body shows that decoding changed no byte.
    const std::string page = "<TITLE>H\xF4tel de la plage</TITLE><P>Chambres face \xE0 la mer.</P>";
    const std::string packed = Gzip(page);
    HostileServer gzip(std::string(kOk) + "Content-Encoding: gzip\r\nContent-Length: " +
                           std::to_string(packed.size()) + "\r\n\r\n",
                       Once(packed));
    Outcome outcome = Request(RequestTo(gzip.Address()));
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.body, page);

    // Here deflate means the zlib stream with its head and checksum kept, as qCompress makes it
    // once the length prefix is dropped.
    const QByteArray zlib = qCompress(QByteArray::fromStdString(page)).mid(4);
    HostileServer deflate(std::string(kOk) + "Content-Encoding: deflate\r\nContent-Length: " +
                              std::to_string(zlib.size()) + "\r\n\r\n",
                          Once(zlib.toStdString()));
    outcome = Request(RequestTo(deflate.Address()));
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.body, page);

    // Four megabytes that travel as a few kilobytes: the limit holds on what is decoded.
    const std::string bomb = Gzip(std::string(4 << 20, ' '));
    // 4 << 20 = 4194304 spaces must pack under 64 KiB, or the case would not show a small transfer
    // growing past the limit.
    ASSERT_LT(bomb.size(), 64u * 1024);
    HostileServer bombServer(std::string(kOk) + "Content-Encoding: gzip\r\nContent-Length: " +
                                 std::to_string(bomb.size()) + "\r\n\r\n",
                             Once(bomb));
    HttpRequest request = RequestTo(bombServer.Address());
    // 1 << 20 = 1048576, a quarter of the decoded size.
    request.MaxBodyBytes = 1 << 20;
    outcome = Request(request);
    EXPECT_EQ(outcome.error, "La réponse dépasse 1048576 octets");
    EXPECT_LE(outcome.body.size(), 1u << 20);
}

// Three time limits, each checked by its French text and by the elapsed time: Total against a
// server that never answers, MinimumRate over StallPeriod against a trickle, and Connect against a
// listener whose queue is full.
TEST(HostileClient, TimeLimitsHoldWithSilentAndSlowServers) {
    // Takes connections and never answers.
    uint16_t silentPort = 0;
    const int silent = ListenOnLoopback(8, silentPort);
    const std::string silentAddress = "http://127.0.0.1:" + std::to_string(silentPort) + "/";
    HttpRequest request = RequestTo(silentAddress);
    // A limit of 1000ms is printed in the text as 1 s.
    request.Limits.Total = 1000ms;
    Outcome outcome = Request(request);
    // Status 0 because no status line ever arrived.
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.error, "Délai dépassé : pas de réponse complète de 127.0.0.1:" +
                                 std::to_string(silentPort) + " en 1 s");
    // At least 900 ms shows the wait was not cut short; the bound of 3000 allows for a slow
    // machine.
    EXPECT_GE(outcome.elapsed, 900);
    EXPECT_LT(outcome.elapsed, 3000);

    // Ten bytes every 300 ms: under 1000 bytes a second for a second.
    HostileServer slow(std::string(kOk) + "Content-Length: 1000000\r\n\r\n",
                       HostileServer::Repeat(std::string(10, 's')), 300ms);
    request = RequestTo(slow.Address());
    // 10 bytes every 300 ms is about 33 bytes a second, far under 1000.
    request.Limits.MinimumRate = 1000;
    request.Limits.StallPeriod = 1s;
    outcome = Request(request);
    EXPECT_EQ(outcome.status, 200);
    // rfind at position 0 checks only the prefix, so the text may go on after it.
    EXPECT_EQ(outcome.error.rfind("Transfert trop lent : moins de 1000 octets par seconde pendant 1 s", 0),
              0u)
        << outcome.error;
    EXPECT_LT(outcome.elapsed, 5000);

    // A server whose queue of connections is full: the connection is never made.
    uint16_t fullPort = 0;
    // Backlog 0, then four nonblocking connects whose results are ignored, so the queue is full
    // before the client tries.
    const int full = ListenOnLoopback(0, fullPort);
    std::vector<int> waiting;
    for (int i = 0; i < 4; ++i) {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(fullPort);
        ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        waiting.push_back(socket);
    }
    request = RequestTo("http://127.0.0.1:" + std::to_string(fullPort) + "/");
    request.Limits.Connect = 500ms;
    outcome = Request(request);
    EXPECT_EQ(outcome.status, 0);
    // 500ms is printed with a decimal comma, as 0,5 s.
    EXPECT_EQ(outcome.error, "Délai de connexion dépassé : pas de connexion à 127.0.0.1:" +
                                 std::to_string(fullPort) + " en 0,5 s");
    EXPECT_LT(outcome.elapsed, 3000);
    for (const int socket : waiting) ::close(socket);
    ::close(full);
    ::close(silent);
}

// Each case is one raw head and body, sent once, together with the status and the French failure
// text it must give.
TEST(HostileClient, FailuresSayWhatFailedInFrench) {
    struct Case {
        std::string head;
        std::string body;
        // 0 when the reply never gave a usable status line.
        int status;
        std::string error;  // its beginning
    };
    // The first body is 26 bytes of the 1000 announced. The chunk size c is hex for 12, the length
    // of <P>hotel<BR>, so zz sits where the next size belongs. The third body ends with no last
    // chunk.
    const Case cases[] = {
        {std::string(kOk) + "Content-Length: 1000\r\n\r\n", "<P>hotel hotel hotel<BR>\r\n", 200,
         "Transfert interrompu : 127.0.0.1:PORT a fermé la connexion après 26 des 1000 octets annoncés"},
        {std::string(kOk) + "Transfer-Encoding: chunked\r\n\r\n", "c\r\n<P>hotel<BR>\r\nzz\r\n", 200,
         "Transfert interrompu : corps découpé (chunked) invalide de 127.0.0.1:PORT"},
        {std::string(kOk) + "Transfer-Encoding: chunked\r\n\r\n", "c\r\n<P>hotel<BR>\r\n", 200,
         "Transfert interrompu : 127.0.0.1:PORT a fermé la connexion avant la fin de la réponse"},
        {"HTTP/1.1 2000 Trop\r\nContent-Length: 0\r\n\r\n", "", 0,
         "Réponse qui n'est pas du HTTP de 127.0.0.1:PORT"},
        {"SSH-2.0-OpenSSH\r\n", "", 0, "Réponse qui n'est pas du HTTP de 127.0.0.1:PORT"},
        {"HTTP/1.1 302 Found\r\nLocation: /ailleurs\r\nContent-Length: 4", "", 0,
         "Transfert interrompu : 127.0.0.1:PORT a fermé la connexion au milieu de l'en-tête de la réponse"},
        {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n", "", 0,
         "Transfert interrompu : 127.0.0.1:PORT a fermé la connexion au milieu de l'en-tête de la réponse"},
        {std::string(kOk) + "Content-Encoding: gzip\r\nContent-Length: 20\r\n\r\n", "ceci n'est pas gzip!",
         200, "Réponse compressée illisible de 127.0.0.1:PORT"},
        {"HTTP/1.1 503 Service Unavailable\r\nContent-Length: 6\r\n\r\n", "plein!", 503,
         "503 Service Unavailable"},
    };
    // A new server for each case, so no case sees another's connection.
    for (const Case& c : cases) {
        HostileServer server(c.head, Once(c.body));
        const Outcome outcome = Request(RequestTo(server.Address()));
        std::string expected = c.error;
        if (const size_t at = expected.find("PORT"); at != std::string::npos)
            expected.replace(at, 4, server.Address().substr(17, server.Address().size() - 18));
        EXPECT_EQ(outcome.status, c.status) << c.head;
        EXPECT_EQ(outcome.error, expected) << c.head;
    }
}
