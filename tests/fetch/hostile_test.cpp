// Servers that misbehave: bodies without end, floods, bad status lines, bodies cut short,
// broken chunks. A fetch stays bounded in bytes, memory and time, and every failure is one.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <fstream>
#include <new>

#include "fetch/httppage.h"
#include "engine/pagelines.h"
#include "tests/engine/enginetesting.h"
#include "tests/support/hostileserver.h"
#include "tests/support/pagefetching.h"
#include "workspace/analysisrun.h"

using namespace std::chrono_literals;

namespace {

// The peak of the process's resident memory since the last reset, in bytes.
uint64_t PeakMemory() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

const char* kOk = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";

// What a fetch may add to the process's peak memory. AddressSanitizer keeps freed blocks aside
// for a while (its quarantine), so that a build with it holds more.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kFetchMemory = uint64_t{320} << 20;
#else
constexpr uint64_t kFetchMemory = uint64_t{48} << 20;
#endif

class Hostile : public ::testing::Test, public EngineFixture {
protected:
    // Fetches the address; the status code, whatever the fetch raised.
    int Fetch(WebFetcher& fetcher, const std::string& address) {
        QElapsedTimer timer;
        timer.start();
        fetcher.Fetch(address);
        elapsed = timer.elapsed();
        page = fetcher.page;
        error = page.Detail;
        return page.Status;
    }

    int32_t KeptChars() const {
        int32_t chars = 0;
        for (const std::string_view line : page.Lines) chars += static_cast<int32_t>(line.size());
        return chars;
    }

    ProxySettings proxy;
    WebFetcher loader{proxy};
    FetchedPage page;   // the last one
    std::string error;  // the words of its failure
    qint64 elapsed = 0;
};

}  // namespace

TEST_F(Hostile, ABodyOfTwoGigabytesIsCutAtTheCapWithoutFillingMemory) {
    std::string block;
    while (block.size() < 64 * 1024) block += "<P>Un hotel face a la mer, des chambres calmes.<BR>\r\n";
    HostileServer server(std::string(kOk) + "Content-Length: 2147483648\r\n\r\n",
                         HostileServer::Repeat(block));
    ResetPeakMemory();
    const uint64_t before = PeakMemory();
    EXPECT_EQ(Fetch(loader, server.Address()), 200);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(page.Truncated);
    EXPECT_LE(KeptChars(), PageSizeCap);
    EXPECT_GT(KeptChars(), PageSizeCap - 100);
    EXPECT_LT(elapsed, 5000);
    EXPECT_LT(PeakMemory() - before, kFetchMemory);
}

TEST_F(Hostile, AFloodOfEmptyLinesStopsAtTheByteCap) {
    HostileServer server(std::string(kOk) + "\r\n", HostileServer::Repeat(std::string(64 * 1024, '\n')));
    ResetPeakMemory();
    const uint64_t before = PeakMemory();
    EXPECT_EQ(Fetch(loader, server.Address()), 200);
    EXPECT_TRUE(page.Truncated);
    EXPECT_TRUE(page.Lines.empty());
    EXPECT_LT(elapsed, 15000);  // cut by the byte cap, long before the watchdog
    EXPECT_LT(PeakMemory() - before, kFetchMemory);
    EXPECT_LT(server.Sent(), PageByteCap + (uint64_t{8} << 20));  // the client stopped taking it
}

TEST_F(Hostile, TheWatchdogCutsAFloodOnTime) {
    // About 3 MB a second of empty lines: the byte cap would take five seconds.
    HostileServer server(std::string(kOk) + "\r\n", HostileServer::Repeat(std::string(64 * 1024, '\n')),
                         20ms);
    WebFetcher quick(proxy, 500ms);
    EXPECT_EQ(Fetch(quick, server.Address()), 0);
    EXPECT_EQ(page.Failure, FetchFailure::TimedOut);
    EXPECT_GE(elapsed, 400);
    EXPECT_LT(elapsed, 2500);
    EXPECT_TRUE(page.Lines.empty());
}

TEST_F(Hostile, BrokenAnswersFailWithTheClientsText) {
    struct Case {
        const char* what;
        std::string head;
        std::string body;
        int status;
    };
    const Case cases[] = {
        {"a negative status", "HTTP/1.1 -5 Minus\r\nContent-Length: 12\r\n\r\n", "<P>hotel<BR>", 0},
        {"a status of four digits", "HTTP/1.1 2000 Trop\r\nContent-Length: 12\r\n\r\n", "<P>hotel<BR>", 0},
        {"a body shorter than its length", std::string(kOk) + "Content-Length: 1000\r\n\r\n",
         "<P>hotel hotel hotel<BR>\r\n", 200},
        {"a chunk size that is no number", std::string(kOk) + "Transfer-Encoding: chunked\r\n\r\n",
         "c\r\n<P>hotel<BR>\r\nzz\r\n<P>hotel<BR>\r\n0\r\n\r\n", 200},
        {"a broken chunk size first", std::string(kOk) + "Transfer-Encoding: chunked\r\n\r\n",
         "zz\r\n<P>hotel<BR>\r\n", 200},
        {"a chunk cut short", std::string(kOk) + "Transfer-Encoding: chunked\r\n\r\n",
         "c\r\n<P>hotel<BR>\r\n100\r\n<P>hotel", 200},
        {"no last chunk", std::string(kOk) + "Transfer-Encoding: chunked\r\n\r\n", "c\r\n<P>hotel<BR>\r\n",
         200},
        {"not HTTP at all", "SSH-2.0-OpenSSH\r\n", "", 0},
        {"a body that does not decompress",
         std::string(kOk) + "Content-Encoding: gzip\r\nContent-Length: 20\r\n\r\n", "ceci n'est pas gzip!",
         200},
    };
    for (const Case& c : cases) {
        HostileServer server(c.head, [&c](uint64_t sent) { return sent == 0 ? c.body : std::string(); });
        EXPECT_EQ(Fetch(loader, server.Address()), c.status) << c.what;
        EXPECT_NE(error, "") << c.what;
        EXPECT_EQ(page.Reason, error) << c.what;
        EXPECT_TRUE(page.Lines.empty()) << c.what;

        // The run tells the failure with the page, and does not scan it.
        RunStore store;
        store.RunUrls = {server.Address()};
        RunPages(engine, loader.source, store, "hotel");
        EXPECT_EQ(store.Pages[0].Error, error) << c.what;
        EXPECT_EQ(store.Pages[0].Figures.Summary.SignificantWords, 0) << c.what;
    }
}
