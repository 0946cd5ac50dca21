// The HTTP client against servers started on 127.0.0.1.

#include "platform/httpclient.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QEventLoop>
#include <QTimer>

#include "tests/support/testserver.h"
#include "text/windows1252.h"

namespace {

// Only Url is set; each test changes whatever else it needs on its copy.
HttpRequest RequestTo(const std::string& address) {
    HttpRequest request;
    request.Url = address;
    return request;
}

// One server per test with fixed routes, plus a client whose body always lands in body. SetUp
// registers the routes before Start and links the sink before any request.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& http = server.Http();
        // The charset in the type must come back unchanged through ContentType() and RcvdHeader().
        http.Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<TITLE>Bonjour</TITLE>", "text/html; charset=iso-8859-1");
        });
        http.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<P>Page introuvable</P>", "text/html");
        });
        // Each /hop/n redirects to /hop/n-1 until /hop/0 answers, so /hop/n costs n redirections;
        // /hop/3 means four requests.
        http.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const int left = std::stoi(req.matches[1]);
            if (left == 0) {
                res.set_content("arrived", "text/plain");
            } else {
                res.set_redirect("/hop/" + std::to_string(left - 1));
            }
        });
        http.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            std::string seen = req.body;
            // Appends each header the client sent, one per line and empty when absent, so tests
            // see exactly which settings went out.
            for (const char* name : {"Content-Type", "User-Agent", "Accept", "Pragma", "Cookie"}) {
                seen += std::string("\n") + name + "=" + req.get_header_value(name);
            }
            res.set_content(seen, "text/plain");
        });
        // The /stall route is the one the abort tests wait on.
        server.Stall("/stall");
        server.Start();
        // Set once here; every test in the fixture reads or clears body.bytes.
        client.SetReceiveSink(&body);
    }

    HttpRequest At(const std::string& path) const { return RequestTo(server.Address(path)); }

    TestServer server;
    HttpClient client;
    MemorySink body;
};

}  // namespace

// Callbacks must fire in the order header end, document begin, end, and the OnDocData counts must
// sum to the body size. DocName drops the query, which gives page.html.
TEST_F(HttpClientTest, GetDeliversBodyHeadersAndEventsInOrder) {
    std::vector<std::string> events;
    client.OnHeaderEnd = [&] { events.push_back("header end"); };
    client.OnDocBegin = [&] { events.push_back("begin " + client.DocName()); };
    size_t received = 0;
    client.OnDocData = [&](size_t n) { received += n; };
    client.OnDocEnd = [&] { events.push_back("end"); };
    client.Get(At("/page.html?x=1"));

    EXPECT_EQ(client.StatusCode(), 200);
    EXPECT_EQ(client.ReasonPhrase(), "OK");
    EXPECT_EQ(body.bytes, "<TITLE>Bonjour</TITLE>");
    EXPECT_EQ(received, body.bytes.size());
    EXPECT_EQ(client.ContentType(), "text/html; charset=iso-8859-1");
    EXPECT_EQ(events, (std::vector<std::string>{"header end", "begin page.html", "end"}));
    // RcvdHeader keeps header lines as Name: value text.
    EXPECT_NE(std::find(client.RcvdHeader().begin(), client.RcvdHeader().end(),
                        "Content-Type: text/html; charset=iso-8859-1"),
              client.RcvdHeader().end());
}

// Every setting of the request must show up as a header, and the form content type is sent even
// though the request never sets it.
TEST_F(HttpClientTest, PostSendsTheRequestsSettings) {
    HttpRequest request = At("/echo");
    request.Body = "produit=41&version=0.6";
    request.Agent = "Mozilla/3.0 (compatible)";
    request.Accept = "image/gif, */*";
    request.NoCache = true;
    request.Cookie = "session=1";
    client.Post(request);
    EXPECT_EQ(
        body.bytes,
        "produit=41&version=0.6\nContent-Type=application/x-www-form-urlencoded\n"
        "User-Agent=Mozilla/3.0 (compatible)\nAccept=image/gif, */*\nPragma=no-cache\nCookie=session=1");

    // The next request carries only its own settings.
    body.bytes.clear();
    // A default request has an empty body and empty headers, which shows nothing from the first
    // request stayed on the client.
    client.Post(At("/echo"));
    EXPECT_EQ(body.bytes,
              "\nContent-Type=application/x-www-form-urlencoded\nUser-Agent=\nAccept=\nPragma=\nCookie=");
}

// A 404 still fills the sink before Get raises, and the raised text is the status followed by the
// reason phrase.
TEST_F(HttpClientTest, AnErrorStatusDeliversItsBodyThenRaises) {
    try {
        client.Get(At("/missing"));
        FAIL() << "no error raised";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.Status(), 404);
        EXPECT_STREQ(e.what(), "404 Not Found");
    }
    EXPECT_EQ(client.StatusCode(), 404);
    EXPECT_EQ(body.bytes, "<P>Page introuvable</P>");
}

// /hop/10 needs ten redirections and is followed to the end. /hop/11 needs eleven, so the client
// stops at the last 302 and returns it without raising.
TEST_F(HttpClientTest, FollowsTenRedirectionsButNotEleven) {
    client.Get(At("/hop/10"));
    EXPECT_EQ(client.StatusCode(), 200);
    EXPECT_EQ(body.bytes, "arrived");

    body.bytes.clear();
    client.Get(At("/hop/11"));  // a redirection not followed raises nothing
    EXPECT_EQ(client.StatusCode(), 302);
}

// Five requests in all (one, plus three for /hop/2, plus one) must come from one client port,
// meaning one kept-alive connection.
TEST(HttpClientConnections, RequestsToOneServerShareAConnection) {
    TestServer server;
    // Ten requests per connection and one second of idle time leave room for all five.
    server.Http().set_keep_alive_max_count(10);
    server.Http().set_keep_alive_timeout(1);
    std::vector<int> ports;  // the client's port of each request, in order
    server.Http().Get(R"(/hop/(\d+))", [&ports](const httplib::Request& req, httplib::Response& res) {
        ports.push_back(req.remote_port);
        const int left = std::stoi(req.matches[1]);
        if (left == 0) {
            res.set_content("arrived", "text/plain");
        } else {
            res.set_redirect("/hop/" + std::to_string(left - 1));
        }
    });
    server.Start();
    HttpClient client;
    client.Get(RequestTo(server.Address("/hop/0")));
    client.Get(RequestTo(server.Address("/hop/2")));
    client.Get(RequestTo(server.Address("/hop/0")));
    // Checks the request count first, so a different redirection count fails here rather than in
    // the port comparison.
    ASSERT_EQ(ports.size(), 5u);
    for (const int port : ports) EXPECT_EQ(port, ports.front());
}

TEST_F(HttpClientTest, AnAddressWithoutSchemeIsHttp) {
    client.Get(RequestTo("127.0.0.1:" + std::to_string(server.Port()) + "/page.html"));
    EXPECT_EQ(client.StatusCode(), 200);
}

// Get must keep the event loop turning, or the timer could not fire while it waits on /stall.
TEST_F(HttpClientTest, AbortFromATimerEndsTheWait) {
    QTimer::singleShot(100, [&] { client.Abort(); });
    try {
        client.Get(At("/stall"));
        FAIL() << "no error raised";
    } catch (const HttpError& e) {
        EXPECT_STREQ(e.what(), "Connection aborted on request");
    }
    // An abort is reported as 404, with the abort text as reason phrase.
    EXPECT_EQ(client.StatusCode(), 404);
    EXPECT_EQ(client.ReasonPhrase(), "Connection aborted on request");
    EXPECT_FALSE(client.Pending());
    // Abort with nothing pending must neither raise nor break the next request.
    client.Abort();                // idle: nothing happens
    client.Get(At("/page.html"));  // and the client serves again
    EXPECT_EQ(client.StatusCode(), 200);
}

// A Get made inside OnDocBegin while the first request is pending must raise at once, without
// harming the first request.
TEST_F(HttpClientTest, ASecondRequestWhilePendingIsRefused) {
    std::string refusal;
    client.OnDocBegin = [&] {
        try {
            client.Get(At("/page.html"));
        } catch (const HttpError& e) {
            refusal = e.what();
        }
    };
    client.Get(At("/page.html"));
    EXPECT_EQ(refusal, "A request is already pending on this client");
    EXPECT_EQ(client.StatusCode(), 200);
    EXPECT_EQ(body.bytes, "<TITLE>Bonjour</TITLE>");
}

// Six addresses that fail before any status arrives: empty, unknown scheme, a space in the host, a
// port over 65535, a file address, and port 1 where nothing listens.
TEST_F(HttpClientTest, BadAddressesAndRefusedConnectionsGiveStatusZero) {
    const std::string closed = "http://127.0.0.1:1/";
    for (const std::string& address :
         {std::string(), std::string("htp://x"), std::string("http://exa mple.com/"),
          std::string("http://127.0.0.1:99999/"), std::string("file:///etc/hostname"), closed}) {
        EXPECT_THROW(client.Get(RequestTo(address)), HttpError) << address;
        EXPECT_EQ(client.StatusCode(), 0) << address;
        EXPECT_FALSE(client.Pending());
    }
    // Nothing may reach the sink for any of them.
    EXPECT_EQ(body.bytes, "");
    try {
        client.Get(RequestTo(closed));
    } catch (const HttpError& e) {
        // what() is Windows-1252 text, converted here to compare with a UTF-8 literal.
        EXPECT_EQ(Windows1252ToUtf8(e.what()), "Connexion refusée par 127.0.0.1:1");
    }
}

TEST_F(HttpClientTest, RequestsStartedOnSeveralClientsEndEachWithItsOwnAnswer) {
    // Four clients at once in one event loop: a page after redirections, a missing page, a
    // stalled request aborted from a timer, a refused connection; each ends once, with the
    // failure Get would raise, and the client serves again afterwards.
    struct Case {
        std::string address;
        std::string failure;  // empty: none
        int status;
        std::string body;
    };
    const std::vector<Case> cases = {
        {server.Address("/hop/3"), "", 200, "arrived"},
        {server.Address("/missing"), "404 Not Found", 404, "<P>Page introuvable</P>"},
        {server.Address("/stall"), "Connection aborted on request", 404, ""},
        {"http://127.0.0.1:1/", Utf8ToWindows1252Lossy("Connexion refusée par 127.0.0.1:1"), 0, ""},
    };
    std::vector<std::unique_ptr<HttpClient>> clients;
    // Sized up front and never resized, so the pointer each client keeps from SetReceiveSink stays
    // valid.
    std::vector<MemorySink> bodies(cases.size());
    std::vector<std::vector<std::string>> ends(cases.size());
    std::vector<int> docEnds(cases.size(), 0);
    QEventLoop loop;
    // Counts down in each end callback; the loop quits when all four have ended.
    size_t left = cases.size();
    for (size_t i = 0; i < cases.size(); ++i) {
        clients.push_back(std::make_unique<HttpClient>());
        HttpClient& c = *clients.back();
        c.SetReceiveSink(&bodies[i]);
        c.OnDocEnd = [&docEnds, i] { ++docEnds[i]; };
        // Records each end with its failure text, or an empty string, so a second call for the
        // same client would show as a second entry.
        c.StartGet(RequestTo(cases[i].address), [&, i](const std::optional<HttpError>& failure) {
            ends[i].push_back(failure ? failure->what() : "");
            if (--left == 0) loop.quit();
        });
        EXPECT_TRUE(c.Pending());
        // A blocking Get on a pending client must raise without disturbing the request already
        // started.
        EXPECT_THROW(c.Get(RequestTo(cases[i].address)), HttpError);  // one request at a time
    }
    // The stalled case is ended by Abort after 300 ms; the ten-second timer only guards against a
    // hang.
    QTimer::singleShot(300, [&] { clients[2]->Abort(); });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    for (size_t i = 0; i < cases.size(); ++i) {
        // Exactly one end per client, carrying the expected failure.
        EXPECT_EQ(ends[i], std::vector<std::string>{cases[i].failure}) << cases[i].address;
        EXPECT_EQ(clients[i]->StatusCode(), cases[i].status) << cases[i].address;
        EXPECT_EQ(bodies[i].bytes, cases[i].body) << cases[i].address;
        EXPECT_FALSE(clients[i]->Pending());
    }
    // OnDocEnd fires for the page and the 404, whose bodies arrived, and not for the aborted or
    // refused requests.
    EXPECT_EQ(docEnds, (std::vector<int>{1, 1, 0, 0}));
    // The aborted client must serve a blocking Get afterwards.
    clients[2]->Get(At("/page.html"));
    EXPECT_EQ(bodies[2].bytes, "<TITLE>Bonjour</TITLE>");
    // What fails before anything is sent fails at once.
    EXPECT_THROW(clients[0]->StartGet(RequestTo("htp://x"), [](const std::optional<HttpError>&) { FAIL(); }),
                 HttpError);
    // The failed StartGet leaves the client idle.
    EXPECT_FALSE(clients[0]->Pending());
}

// The name is the last path segment with any query removed first. A missing path, an empty last
// segment or an empty address give document.htm.
TEST(HttpClientNames, DocumentNameOfAnAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/Liaison/MajLogIcieL/v2/41.zip", "41.zip"},
        {"http://h/a/page.php?x=1/2", "page.php"},
        {"http://h/a/", "document.htm"},
        {"http://h", "document.htm"},
        {"http://h?x=/y", "document.htm"},
        {"h/index.html", "index.html"},
        {"", "document.htm"},
    };
    for (const auto& [address, name] : cases) EXPECT_EQ(HttpClient::DocumentNameOf(address), name) << address;
}

namespace {

// A proxy on 127.0.0.1 that answers every request itself, after asking for credentials in the
// given scheme ("Basic", "Digest", or none) when it has a user.
class AskingProxy {
public:
    // Every GET, whatever its target, is recorded with its Proxy-Authorization value before any
    // check, so tests also see the refused attempts.
    AskingProxy(std::string scheme, std::string user, std::string password)
        : scheme_(std::move(scheme)), user_(std::move(user)), password_(std::move(password)) {
        proxy_.Http().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            targets.push_back(req.target);
            authorizations.push_back(req.get_header_value("Proxy-Authorization"));
            // An empty scheme never challenges; otherwise a request without acceptable credentials
            // gets 407 and a challenge in that scheme.
            if (!scheme_.empty() && !Accepts(req)) {
                res.status = 407;
                res.set_header("Proxy-Authenticate", scheme_ == "Basic"
                                                         ? "Basic realm=\"relais\""
                                                         : "Digest realm=\"relais\", nonce=\"" + nonce_ +
                                                               "\", qop=\"auth\", algorithm=MD5");
                return;
            }
            res.set_content("via proxy", "text/plain");
        });
        proxy_.Start();
    }

    std::string Address(const std::string& path) const { return proxy_.Address(path); }

    // Fields in the order host, port, user, password.
    ProxySettings Settings(const std::string& user, const std::string& password) const {
        return {"127.0.0.1", std::to_string(proxy_.Port()), user, password};
    }

    std::vector<std::string> targets;
    std::vector<std::string> authorizations;

private:
    static std::string Md5(const std::string& text) {
        return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
            .toHex()
            .toStdString();
    }

    // The value of a field of a Digest answer, quoted or not.
    static std::string Field(const std::string& answer, const std::string& name) {
        // Takes the first match of name=. A quoted value runs to the next quote; an unquoted one
        // runs to the next comma or to the end of the text.
        const size_t at = answer.find(name + "=");
        if (at == std::string::npos) return {};
        size_t start = at + name.size() + 1;
        const bool quoted = answer[start] == '"';
        if (quoted) ++start;
        const size_t end = answer.find(quoted ? '"' : ',', start);
        return answer.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }

    // For Basic, the header must equal Basic followed by the base64 of user:password. For Digest,
    // username and nonce must match, and the response is recomputed as MD5 of
    // HA1:nonce:nc:cnonce:qop:HA2. HA1 comes from user, realm relais and password; HA2 comes from
    // method and uri.
    bool Accepts(const httplib::Request& req) const {
        const std::string answer = req.get_header_value("Proxy-Authorization");
        if (scheme_ == "Basic") {
            const QByteArray pair = QByteArray::fromStdString(user_ + ":" + password_).toBase64();
            return answer == "Basic " + pair.toStdString();
        }
        if (answer.rfind("Digest ", 0) != 0 || Field(answer, "username") != user_ ||
            Field(answer, "nonce") != nonce_)
            return false;
        const std::string ha1 = Md5(user_ + ":relais:" + password_);
        const std::string ha2 = Md5(req.method + ":" + Field(answer, "uri"));
        const std::string expected = Md5(ha1 + ":" + nonce_ + ":" + Field(answer, "nc") + ":" +
                                         Field(answer, "cnonce") + ":" + Field(answer, "qop") + ":" + ha2);
        return Field(answer, "response") == expected;
    }

    TestServer proxy_;
    std::string scheme_;
    std::string user_;
    std::string password_;
    // Fixed, so every challenge carries the same nonce that Accepts checks.
    std::string nonce_ = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
};

}  // namespace

// A proxy that never challenges: the client must send the absolute address as target and keep the
// configured credentials to itself.
TEST(HttpClientProxy, RequestsGoThroughTheProxyWithoutCredentialsUnlessAsked) {
    AskingProxy proxy("", "", "");
    HttpClient client;
    MemorySink body;
    client.SetReceiveSink(&body);
    HttpRequest request = RequestTo("http://pages.example/accueil.html");
    request.Proxy = proxy.Settings("marie", "s3cret");
    client.Get(request);
    EXPECT_EQ(body.bytes, "via proxy");
    EXPECT_EQ(proxy.targets, std::vector<std::string>{"http://pages.example/accueil.html"});
    EXPECT_EQ(proxy.authorizations, std::vector<std::string>{""});  // not asked: not sent

    // A user without a proxy host sends nothing to anyone.
    request.Url = proxy.Address("/direct");
    // With no proxy host the request goes straight to its own address, with the plain path /direct
    // as target.
    request.Proxy.Host.clear();
    client.Get(request);
    EXPECT_EQ(proxy.targets.back(), "/direct");
    EXPECT_EQ(proxy.authorizations.back(), "");

    request.Proxy = proxy.Settings("marie", "s3cret");
    // A proxy host without a port fails before any status, so the status is 0.
    request.Proxy.Port = "";
    EXPECT_THROW(client.Get(request), HttpError);
    EXPECT_EQ(client.StatusCode(), 0);
}

// For each scheme, the first request goes without credentials and gets 407; the second carries an
// answer in that scheme, so exactly two are recorded.
TEST(HttpClientProxy, ProxyCredentialsAnswerTheProxysDemand) {
    for (const std::string scheme : {"Basic", "Digest"}) {
        AskingProxy proxy(scheme, "marie", "s3cret");
        HttpClient client;
        MemorySink body;
        client.SetReceiveSink(&body);
        HttpRequest request = RequestTo("http://pages.example/accueil.html");
        request.Proxy = proxy.Settings("marie", "s3cret");
        client.Get(request);
        EXPECT_EQ(client.StatusCode(), 200) << scheme;
        EXPECT_EQ(body.bytes, "via proxy") << scheme;
        ASSERT_EQ(proxy.authorizations.size(), 2u) << scheme;
        EXPECT_EQ(proxy.authorizations[1].rfind(scheme + " ", 0), 0u) << proxy.authorizations[1];

        // Wrong credentials: the proxy's refusal is the answer.
        body.bytes.clear();
        // With a wrong password, the 407 becomes the request's failure.
        request.Proxy.Password = "faux";
        try {
            client.Get(request);
            FAIL() << "no error raised";
        } catch (const HttpError& e) {
            EXPECT_EQ(e.Status(), 407) << scheme;
        }
    }
}

TEST(HttpClientProxy, AProxyReachedOverTls) {
    const std::string tls = QUENBY_FIXTURES "/tls/";
    auto proxy = TestServer::Secure(tls + "cert.pem", tls + "key.pem");
    std::string target;
    proxy->Http().Get(".*", [&target](const httplib::Request& req, httplib::Response& res) {
        target = req.target;
        res.set_content("via proxy", "text/plain");
    });
    proxy->Start();
    HttpClient client;
    client.SetTrustedCertificates(tls + "cert.pem");
    MemorySink body;
    client.SetReceiveSink(&body);
    HttpRequest request = RequestTo("http://pages.example/accueil.html");
    request.Proxy = {"https://127.0.0.1", std::to_string(proxy->Port()), "", ""};
    client.Get(request);
    EXPECT_EQ(body.bytes, "via proxy");
    EXPECT_EQ(target, "http://pages.example/accueil.html");
}

// Trust set on one client must not carry over to another; the second client falls back to the
// system's certificates and fails with status 0.
TEST(HttpClientTls, EachClientTrustsItsOwnCertificates) {
    const std::string tls = QUENBY_FIXTURES "/tls/";
    auto server = TestServer::Secure(tls + "cert.pem", tls + "key.pem");
    server->Http().Get("/secure", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("chiffre", "text/plain");
    });
    server->Start();
    const HttpRequest request = RequestTo("https://127.0.0.1:" + std::to_string(server->Port()) + "/secure");

    MemorySink body;
    HttpClient trusting;
    trusting.SetTrustedCertificates(tls + "cert.pem");
    trusting.SetReceiveSink(&body);
    trusting.Get(request);
    EXPECT_EQ(trusting.StatusCode(), 200);
    EXPECT_EQ(body.bytes, "chiffre");

    HttpClient other;  // trusts the system's certificates only
    try {
        other.Get(request);
        FAIL() << "no error raised";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.Status(), 0);
        EXPECT_EQ(Windows1252ToUtf8(e.what()),
                  "Certificat de 127.0.0.1 non reconnu : connexion sécurisée refusée");
    }
}
