// Requests to the maker's server: what they send, the guard, failures and overlapping calls.

#include "shell/serverrequest.h"

#include <gtest/gtest.h>

#include <QTimer>

#include "protocol/serveraddress.h"
#include "tests/support/testserver.h"

namespace {

// A local server with three routes: a fixed four-byte reply that records the request, a 404 with a
// body, and a slow route that waits up to slowMs or until TearDown releases it.
class ServerRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& http = server.Http();
        http.Post("/update/updateproduit.php", [this](const httplib::Request& req, httplib::Response& res) {
            seen = req;
            // The length 4 is passed so the two embedded zero bytes stay in the reply.
            res.set_content(std::string("\x11\x2a\0\0", 4), "application/octet-stream");
        });
        http.Post("/absent.php", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("page absente", "text/html");
        });
        http.Post("/lent.php", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock<std::mutex> lock(mutex);
            // The slow handler waits until stopping is set or slowMs passes; TearDown sets
            // stopping so a long wait does not hold the server when a test ends.
            released.wait_for(lock, std::chrono::milliseconds(slowMs), [this] { return stopping; });
            res.set_content("lent", "text/plain");
        });
        server.Start();
        // Every root that requests builds is derived from this base address.
        requests.SetRoots(server.Address("/"));
    }
    void TearDown() override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        released.notify_all();
    }

    // Declared before requests, so it is destroyed after it.
    TestServer server;  // outlives the client's open connection
    ProxySettings proxy;
    // 300 ms is the guard: a request still unanswered after it is abandoned.
    ServerRequests requests{proxy, std::chrono::milliseconds(300)};
    httplib::Request seen;
    std::mutex mutex;
    std::condition_variable released;
    bool stopping = false;
    // 10000 ms keeps lent.php silent well past the 300 ms guard unless a test lowers it.
    int slowMs = 10000;
};

}  // namespace

TEST_F(ServerRequestTest, TheRootsOfTheServer) {
    EXPECT_EQ(requests.SiteRoot(), server.Address("/"));
    EXPECT_EQ(requests.ServiceRoot(), server.Address("/Liaison/ZVQEL/"));
    EXPECT_EQ(std::string(UpdatePath), "Liaison/MajLogIcieL/");
}

TEST_F(ServerRequestTest, APostSendsTheFormWithTheClientSettings) {
    requests.PostRequest(requests.SiteRoot() + "update/updateproduit.php", "produit=41&version=0.6");
    EXPECT_EQ(seen.body, "produit=41&version=0.6");
    EXPECT_EQ(seen.get_header_value("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen.get_header_value("User-Agent"), "Mozilla/3.0 (compatible)");
    EXPECT_EQ(seen.get_header_value("Accept"), "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    EXPECT_EQ(seen.get_header_value("Pragma"), "no-cache");
    EXPECT_FALSE(seen.has_header("Cookie"));
    EXPECT_FALSE(seen.has_header("Proxy-Authorization"));
    // Response keeps the raw bytes, zeros included; the reply reads as the number 0.
    EXPECT_EQ(requests.Response(), std::string("\x11\x2a\0\0", 4));
    EXPECT_EQ(requests.Reply().ReadNumber(), 0);
    EXPECT_FALSE(requests.TimedOut());
    EXPECT_FALSE(requests.GuardActive());
}

TEST_F(ServerRequestTest, TheGuardAbandonsASilentServer) {
    try {
        // lent.php stays silent for 10 s, so the 300 ms guard fires first and PostRequest throws.
        requests.PostRequest(requests.SiteRoot() + "lent.php", "a=1");
        FAIL() << "no error raised";
    } catch (const HttpError& e) {
        EXPECT_STREQ(e.what(), "Connection aborted on request");
    }
    EXPECT_TRUE(requests.TimedOut());
    // After an abandon the response is empty and the guard is off again.
    EXPECT_EQ(requests.Response(), "");
    EXPECT_FALSE(requests.GuardActive());
}

TEST_F(ServerRequestTest, FailuresRaiseAndKeepTheReplyBody) {
    // A successful reply first, so the 404 below can be seen to replace it with the error page's
    // body.
    requests.PostRequest(requests.SiteRoot() + "update/updateproduit.php", "a=1");  // an earlier reply
    EXPECT_THROW(requests.PostRequest(requests.SiteRoot() + "absent.php", "a=1"), HttpError);
    EXPECT_EQ(requests.Response(), "page absente");
    EXPECT_FALSE(requests.TimedOut());

    try {
        // Nothing is expected to listen on port 1, so the connection fails: Status is 0 without an
        // HTTP status, and the earlier response is cleared.
        requests.PostRequest("http://127.0.0.1:1/update/updateproduit.php", "a=1");
        FAIL() << "no error raised";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.Status(), 0);
        EXPECT_STRNE(e.what(), "");
    }
    EXPECT_EQ(requests.Response(), "");
    EXPECT_FALSE(requests.TimedOut());
}

TEST_F(ServerRequestTest, ASecondRequestWhileOneIsPendingIsRefused) {
    // lent.php now answers after 200 ms, inside the 5000 ms guard, so the first request succeeds.
    slowMs = 200;
    requests.SetGuard(std::chrono::milliseconds(5000));
    std::string refusal;
    // The timer fires at 50 ms while the first request is still waiting, so PostRequest must keep
    // running Qt events meanwhile; the second request is refused and the pending one still
    // completes.
    QTimer::singleShot(50, [&] {
        try {
            requests.PostRequest(requests.SiteRoot() + "update/updateproduit.php", "b=2");
        } catch (const HttpError& e) {
            refusal = e.what();
        }
    });
    requests.PostRequest(requests.SiteRoot() + "lent.php", "a=1");
    EXPECT_EQ(refusal, "A request is already pending on this client");
    EXPECT_EQ(requests.Response(), "lent");
    EXPECT_FALSE(requests.TimedOut());
}
