// The maker's server: its configuration, its coded replies and its routes, on a port of
// 127.0.0.1.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include "platform/packagesignature.h"
#include "protocol/makerrequest.h"
#include "protocol/packagestatement.h"
#include "protocol/replycoding.h"
#include "server/makerserver.h"
#include "server/messagelisting.h"
#include "server/postgresstore.h"
#include "server/publishing.h"
#include "server/serverconfig.h"
#include "server/updatereplies.h"
#include "tests/support/makerserverrig.h"
#include "text/windows1252.h"

namespace fs = std::filesystem;

namespace {

httplib::Result PostForm(httplib::Client client, const std::string& path, const std::string& body) {
    return client.Post(path.c_str(), body, "application/x-www-form-urlencoded");
}

constexpr const char* kCheck =
    "POST /update/updateproduit.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 22\r\n\r\nproduit=41&version=0.7";

// A client connection speaking raw bytes, for what a well-behaved client never does.
class Raw {
public:
    explicit Raw(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Raw() { ::close(fd_); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    bool Connected() const { return connected_; }

    // Whether all of bytes went out (false once the server has closed).
    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
        return true;
    }

    // The status of the next reply, its body read whole, or 0 when the connection ends first
    // or nothing comes within the time given.
    int Status(std::chrono::milliseconds within = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        size_t end = std::string::npos;
        while ((end = pending_.find("\r\n\r\n")) == std::string::npos)
            if (!Receive(deadline)) return 0;
        const std::string head = pending_.substr(0, end + 4);
        const size_t at = head.find("Content-Length: ");
        const size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
        while (pending_.size() < head.size() + length)
            if (!Receive(deadline)) return 0;
        pending_.erase(0, head.size() + length);
        return head.compare(0, 9, "HTTP/1.1 ") == 0 ? std::stoi(head.substr(9, 3)) : 0;
    }

    // Whether the server closes the connection within the time given.
    bool ClosedWithin(std::chrono::milliseconds within) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (Receive(deadline)) pending_.clear();
        return std::chrono::steady_clock::now() < deadline;
    }

    // Whether the server closes the connection within 3 seconds while a byte keeps coming every
    // tenth of a second: bytes never let a request go on for ever.
    bool ClosedWhileTrickling() {
        std::atomic<bool> done{false};
        std::thread trickle([&] {
            for (int i = 0; i < 40 && !done; ++i) {
                Send("x");
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        const bool closed = ClosedWithin(std::chrono::seconds(3));
        done = true;
        trickle.join();
        return closed;
    }

private:
    bool Receive(std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{fd_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[16384];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        pending_.append(buffer, static_cast<size_t>(got));
        return true;
    }

    int fd_;
    bool connected_ = false;
    std::string pending_;
};

// The resident memory of this process, in bytes.
size_t ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
    return 0;
}

// quenby-server started on a data folder and a free port of 127.0.0.1, its standard error read
// up to the first line, which tells the port; killed when the test ends, unless stopped.
class ServerChild {
public:
    explicit ServerChild(const fs::path& data) {
        int errors[2];
        if (::pipe(errors) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(errors[1], 2);
            ::execl(QUENBY_SERVER_BIN, QUENBY_SERVER_BIN, "--data", data.c_str(), "--listen", "127.0.0.1:0",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(errors[1]);
        log_ = errors[0];
        char c = 0;
        while (::read(log_, &c, 1) == 1 && c != '\n') firstLine_ += c;
        const std::string marker = "listening on http://127.0.0.1:";
        if (const size_t at = firstLine_.find(marker); at != std::string::npos)
            port_ = std::stoi(firstLine_.substr(at + marker.size()));
    }
    ~ServerChild() {
        if (pid_ > 0) Stop(SIGKILL);
        if (log_ >= 0) ::close(log_);
    }
    ServerChild(const ServerChild&) = delete;
    ServerChild& operator=(const ServerChild&) = delete;

    int Port() const { return port_; }  // 0 when the first line told none
    const std::string& FirstLine() const { return firstLine_; }

    // Sends the signal and waits for the end: the wait status.
    int Stop(int signal) {
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return status;
    }

    // The rest of the log, read to its end and closed on another thread, so that the server
    // never waits on it.
    std::thread DrainLog() {
        const int fd = std::exchange(log_, -1);
        return std::thread([fd] {
            char buffer[4096];
            while (::read(fd, buffer, sizeof buffer) > 0) {
            }
            ::close(fd);
        });
    }

private:
    pid_t pid_ = 0;
    int log_ = -1;
    int port_ = 0;
    std::string firstLine_;
};

}  // namespace

TEST(ServerReplies, TheProductCheckOffersANewerVersion) {
    DataFolder data;
    const ServerConfig config = LoadServerConfig(data.path);
    ReplyReader offer(ProductUpdateReply(config, 41, *ParseVersion("0.6"), {17, 42}));
    const int64_t start = 2 * 17 * 42 + 41;
    ASSERT_EQ(offer.ReadNumber(), 3);
    EXPECT_EQ(offer.ReadNumber(), 1);  // major
    EXPECT_EQ(offer.ReadText(start), "<h1>Version 0.7</h1>");
    EXPECT_EQ(offer.ReadText(start), "");
    EXPECT_EQ(offer.ReadText(start), "<p>Plus rapide.</p>");
    EXPECT_EQ(offer.ReadText(start), "0.7");
    EXPECT_EQ(offer.ReadPos, offer.Bytes().size());

    for (const auto& [produit, version] : {std::pair{41, "0.7"}, {41, "0.10"}, {42, "0.1"}}) {
        ReplyReader none(ProductUpdateReply(config, produit, *ParseVersion(version), {0, 9}));
        EXPECT_EQ(none.ReadNumber(), 0) << produit << " " << version;
        EXPECT_EQ(none.Bytes().size(), 4u);
    }
}

TEST(ServerReplies, TheUpdaterCheckNamesVersionAndFolder) {
    DataFolder data;
    const ServerConfig config = LoadServerConfig(data.path);
    const auto read = [](const std::string& bytes, int produit) {
        ReplyReader reader(bytes);
        const int64_t k = reader.ResponseKey1 * reader.ResponseKey2;
        std::string first = reader.ReadText(produit + 2 * k);
        std::string second = reader.ReadText(produit + 3 * k);
        return std::pair{first, second};
    };
    EXPECT_EQ(read(*UpdateInfoReply(config, 101, *ParseVersion("1.2"), {200, 201}), 101),
              (std::pair<std::string, std::string>{"1.3", "u1.3"}));
    EXPECT_EQ(read(*UpdateInfoReply(config, 101, *ParseVersion("1.3"), {3, 0}), 101),
              (std::pair<std::string, std::string>{"", "u1.3"}));
    EXPECT_EQ(read(*UpdateInfoReply(config, 41, *ParseVersion("0.05"), {255, 255}), 41),
              (std::pair<std::string, std::string>{"0.7", "v0.7"}));
    EXPECT_FALSE(UpdateInfoReply(config, 7, *ParseVersion("1.0"), {1, 1}));
}

TEST(ServerConfiguration, ABadDataFolderNamesTheFileAndTheProblem) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> spoil;
        const char* file;
        const char* problem;
    };
    const Case cases[] = {
        {"no server.json", [](const fs::path& d) { fs::remove(d / "server.json"); }, "server.json",
         "missing"},
        {"not JSON", [](const fs::path& d) { Write(d / "server.json", "{\"product\": "); }, "server.json",
         "not valid JSON"},
        {"no product", [](const fs::path& d) { Write(d / "server.json", "{}"); }, "server.json",
         "has no \"product\""},
        {"missing offer", [](const fs::path& d) { fs::remove(d / "offre.html"); }, "offre.html", "missing"},
        {"missing info", [](const fs::path& d) { fs::remove(d / "info.html"); }, "info.html", "missing"},
        {"offer with ÿ", [](const fs::path& d) { Write(d / "offre.html", "<p>ok</p>\n<p>d\xffner</p>\n"); },
         "offre.html", "line 2 cannot be sent"},
        {"bad version",
         [](const fs::path& d) {
             std::string config = kConfig;
             config.replace(config.find("\"0.7\""), 5, "\"sept\"");
             Write(d / "server.json", config);
         },
         "server.json", "is not a dotted number"},
        {"bad keys",
         [](const fs::path& d) {
             std::string config = kConfig;
             config.replace(config.find("[17, 42]"), 8, "[17, 420]");
             Write(d / "server.json", config);
         },
         "server.json", "keys must be"},
        {"escaping package",
         [](const fs::path& d) {
             std::string config = kConfig;
             config.replace(config.find("\"v0.7\""), 6, "\"../x\"");
             Write(d / "server.json", config);
         },
         "server.json", "one folder name"},
    };
    for (const Case& c : cases) {
        DataFolder data;
        c.spoil(data.path);
        try {
            LoadServerConfig(data.path);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const ConfigError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find((data.path / c.file).string()), std::string::npos)
                << c.what << ": " << message;
            EXPECT_NE(message.find(c.problem), std::string::npos) << c.what << ": " << message;
        }
    }
}

TEST(ServerRoutes, EachEndpointAnswers) {
    DataFolder data;
    RunningServer running(data.path);
    auto result = PostForm(running.Client(), "/update/updateproduit.php", "produit=41&version=0.6");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    ReplyReader offer(result->body);
    EXPECT_EQ(offer.ResponseKey1, 17);
    EXPECT_EQ(offer.ReadNumber(), 3);

    result = PostForm(running.Client(), "/Liaison/MajLogIcieL/updateINFO.php", "produit=101&version=1.2");
    ASSERT_TRUE(result);
    ReplyReader info(result->body);
    EXPECT_EQ(info.ReadText(101 + 2 * 17 * 42), "1.3");

    result = running.Client().Get("/Liaison/ZVQEL/connectINFO.php?IdS=abc&PT2=0.6");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, "<p>Bienvenue</p>");
    EXPECT_EQ(result->get_header_value("Content-Type"), "text/html");

    result =
        PostForm(running.Client(), "/Liaison/ZVQEL/message.php", "Usr=marie@x.fr&Msg=%0D%0ABonjour+%E9t%E9");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, "OK");
    const std::vector<StoredMessage> stored = running.messages.All();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].user, "marie@x.fr");
    EXPECT_EQ(stored[0].text, "\r\nBonjour été");
    EXPECT_EQ(stored[0].sender, "127.0.0.1");
    EXPECT_EQ(stored[0].received.size(), 19u);  // 2026-12-11 15:13:24

    EXPECT_TRUE(running.Logged("127.0.0.1 POST /update/updateproduit.php 200"));
    EXPECT_EQ(running.Log(4).size(), 4u);
}

TEST(ServerRoutes, BadInputGetsAClearStatus) {
    DataFolder data;
    RunningServer running(data.path);
    const struct {
        const char* path;
        const char* body;
        int status;
    } cases[] = {
        {"/update/updateproduit.php", "version=0.6", 400},
        {"/update/updateproduit.php", "produit=41", 400},
        {"/update/updateproduit.php", "produit=quarante&version=0.6", 400},
        {"/update/updateproduit.php", "produit=41&version=v6", 400},
        {"/Liaison/MajLogIcieL/updateINFO.php", "produit=101&version=", 400},
        {"/Liaison/MajLogIcieL/updateINFO.php", "produit=7&version=1.0", 404},
        {"/Liaison/ZVQEL/message.php", "Usr=x", 400},
        {"/inconnu.php", "a=b", 404},
    };
    for (const auto& c : cases) {
        const auto result = PostForm(running.Client(), c.path, c.body);
        ASSERT_TRUE(result) << c.path;
        EXPECT_EQ(result->status, c.status) << c.path << " " << c.body;
    }
    const auto big = PostForm(running.Client(), "/Liaison/ZVQEL/message.php",
                              "Usr=x&Msg=" + std::string(MakerServer::MaxRequestBytes, 'a'));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    EXPECT_TRUE(running.messages.All().empty());
    // The server still answers after all of it.
    EXPECT_EQ(PostForm(running.Client(), "/update/updateproduit.php", "produit=41&version=0.7")->status, 200);
}

TEST(ServerRoutes, MessagesSurviveARestart) {
    DataFolder data;
    {
        RunningServer running(data.path);
        PostForm(running.Client(), "/Liaison/ZVQEL/message.php", "Usr=a&Msg=premier");
        PostForm(running.Client(), "/Liaison/ZVQEL/message.php", "Usr=b&Msg=second");
    }
    RunningServer again(data.path);
    const std::vector<StoredMessage> stored = again.messages.All();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].text, "premier");
    EXPECT_EQ(stored[1].user, "b");
}

TEST(ServerRoutes, PackagesAreServedByteForByteAndNothingElse) {
    DataFolder data;
    std::string package;
    for (int i = 0; i < 300000; ++i) package += static_cast<char>(i * 7 % 256);
    Write(data.path / "packages" / "v0.7" / "41.zip", package);
    Write(data.path / "packages" / "v0.7" / "41.zip.sig", "signature");
    Write(data.path / "secret.zip", "not to be served");
    fs::create_symlink(data.path / "secret.zip", data.path / "packages" / "v0.7" / "lien.zip");
    RunningServer running(data.path);

    auto result = running.Client().Get("/Liaison/MajLogIcieL/v0.7/41.zip");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->get_header_value("Content-Length"), std::to_string(package.size()));
    EXPECT_EQ(result->body, package);
    EXPECT_EQ(running.Client().Get("/Liaison/MajLogIcieL/v0.7/41.zip.sig")->body, "signature");

    for (const char* path :
         {"/Liaison/MajLogIcieL/v0.7/../../secret.zip", "/Liaison/MajLogIcieL/%2e%2e/secret.zip",
          "/Liaison/MajLogIcieL/v0.7/%2E%2E/%2E%2E/secret.zip", "/Liaison/MajLogIcieL//etc/passwd",
          "/Liaison/MajLogIcieL/v0.7/lien.zip", "/Liaison/MajLogIcieL/v0.7/absent.zip",
          "/Liaison/MajLogIcieL/server.json"}) {
        httplib::Client client = running.Client();
        const auto refused = client.Get(path);
        ASSERT_TRUE(refused) << path;
        EXPECT_EQ(refused->status, 404) << path;
    }
    EXPECT_FALSE(running.maker.PackageFile("/etc/passwd.zip"));
    EXPECT_FALSE(running.maker.PackageFile("v0.7\\41.zip"));
    EXPECT_TRUE(running.maker.PackageFile("v0.7/41.zip"));
}

TEST(ServerProgram, StartsOnTheDemoDataAndStopsOnSigterm) {
    DataFolder data;
    fs::copy(QUENBY_DEMO, data.path, fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    // The server takes a free port and tells it on its first line.
    ServerChild server(data.path);
    ASSERT_NE(server.Port(), 0) << server.FirstLine();
    const int port = server.Port();
    std::string reply;
    {
        httplib::Client client("127.0.0.1", port);
        const auto result = client.Post("/update/updateproduit.php", "produit=41&version=0.6",
                                        "application/x-www-form-urlencoded");
        ASSERT_TRUE(result);
        reply = result->body;
    }
    EXPECT_EQ(ReplyReader(reply).ReadNumber(), 0);  // the demo offers no update

    const int status = server.Stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // Version 0.7 published in the demo data is offered, with a package that is there to download.
    TemporaryFolder work;
    Write(work.path / "41.zip", "PK paquet");
    Publish(data.path, {work.path / "41.zip", "0.7", false, false, std::nullopt, std::nullopt});
    const ServerConfig offer = LoadServerConfig(data.path);
    ReplyReader reader(ProductUpdateReply(offer, 41, *ParseVersion("0.6"), {17, 42}));
    const int lines = reader.ReadNumber();
    EXPECT_GT(lines, 3);
    EXPECT_EQ(reader.ReadNumber(), 0);  // not major
    EXPECT_EQ(reader.ReadText(2 * 17 * 42 + 41), "<html>");
    EXPECT_TRUE(fs::is_regular_file(data.path / "packages" / offer.product.package / "41.zip"));
    // Every configuration the demo ships offers only packages it holds.
    for (const auto& entry : fs::directory_iterator(QUENBY_DEMO)) {
        if (entry.path().extension() != ".json") continue;
        const ServerConfig shipped = LoadServerConfig(QUENBY_DEMO, entry.path());
        if (ReplyReader(ProductUpdateReply(shipped, 41, *ParseVersion("0.6"), {17, 42})).ReadNumber() == 0)
            continue;
        EXPECT_TRUE(fs::is_regular_file(fs::path(QUENBY_DEMO) / "packages" / shipped.product.package / "41.zip"))
            << entry.path();
    }
}

TEST(ServerProgram, EveryAcknowledgedMessageSurvivesAKill) {
    // Four clients of one address, far past the usual cap of messages.
    std::string config = kConfig;
    config.insert(config.rfind('}'), R"(, "limits": {"messagesPerMinute": 0})");
    DataFolder data(config);
    ServerChild server(data.path);
    ASSERT_NE(server.Port(), 0) << server.FirstLine();
    const int port = server.Port();
    std::thread drain = server.DrainLog();
    // Four clients send messages, one after the other each, until the server is killed.
    std::atomic<int> acknowledged{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 4; ++i) {
        clients.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", port);
            for (int n = 0; n < 10000; ++n) {
                const auto result = client.Post("/Liaison/ZVQEL/message.php",
                                                "Usr=" + std::to_string(i) + "&Msg=" + std::to_string(n),
                                                "application/x-www-form-urlencoded");
                if (!result) return;
                if (result->status == 200) ++acknowledged;
            }
        });
    }
    while (acknowledged < 40) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.Stop(SIGKILL);
    for (std::thread& client : clients) client.join();
    drain.join();
    SqliteMessageStore store(data.path / "messages.sqlite");
    EXPECT_GE(store.All().size(), static_cast<size_t>(acknowledged.load()));
}

TEST(ServerProgram, ABadDataFolderStopsTheServerWithOneLine) {
    DataFolder data;
    fs::remove(data.path / "info.html");
    const std::string command = std::string(QUENBY_SERVER_BIN) + " --data " + data.path.string() + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    const int status = ::pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(output, "quenby-server: " + (data.path / "info.html").string() + ": missing (named in " +
                          (data.path / "server.json").string() + ")\n");
}

TEST(ServerPublishing, APackageIsStoredSignedAndOffered) {
    DataFolder data;
    TemporaryFolder work;
    const fs::path zip = work.path / "41.zip";
    Write(zip, "PK paquet");
    Write(work.path / "offre.html", "<p>Nouveautés de la 0.8</p>\n");
    const SigningKeys keys = MakeSigningKeys();
    Publish(data.path, {zip, "0.8", false, true, work.path / "offre.html", keys.secretKey});

    const fs::path stored = data.path / "packages" / "v0.8" / "41.zip";
    EXPECT_EQ(ReadBytes(stored), "PK paquet");
    // The signature binds the bytes to the product number and the version published.
    const std::optional<SignedStatement> read = ReadSignatureFile(ReadBytes(stored.string() + ".sig"));
    ASSERT_TRUE(read);
    EXPECT_TRUE(VerifyText(read->signedText, read->signature, keys.publicKey));
    EXPECT_EQ(read->statement, (PackageStatement{41, "0.8", 9, DigestFile(stored)->sha256}));
    const ServerConfig config = LoadServerConfig(data.path);
    EXPECT_EQ(config.product.version, "0.8");
    EXPECT_EQ(config.product.package, "v0.8");
    EXPECT_TRUE(config.product.major);
    EXPECT_EQ(config.product.offerLines, std::vector<std::string>{"<p>Nouveautés de la 0.8</p>"});
    EXPECT_EQ(config.updater.version, "1.3");  // untouched
    EXPECT_EQ(config.keys, (std::pair{17, 42}));

    // The updater's own package, unsigned; a default offer for a product without one.
    Publish(data.path, {zip, "1.4", true, false, std::nullopt, std::nullopt});
    EXPECT_TRUE(fs::exists(data.path / "packages" / "u1.4" / "101.zip"));
    EXPECT_FALSE(fs::exists(data.path / "packages" / "u1.4" / "101.zip.sig"));
    EXPECT_EQ(LoadServerConfig(data.path).updater.package, "u1.4");
    Publish(data.path, {zip, "0.9", false, false, std::nullopt, std::nullopt});
    EXPECT_NE(ReadBytes(data.path / "offre-0.9.html").find("Quenby Ardentis 0.9 est disponible"),
              std::string::npos);
    EXPECT_FALSE(LoadServerConfig(data.path).product.major);
}

TEST(ServerPublishing, ABadPublicationChangesNothing) {
    DataFolder data;
    TemporaryFolder work;
    Write(work.path / "41.zip", "PK");
    const std::string before = ReadBytes(data.path / "server.json");
    EXPECT_THROW(Publish(data.path, {work.path / "41.zip", "sept", false, false, std::nullopt, std::nullopt}),
                 ConfigError);
    EXPECT_THROW(
        Publish(data.path, {work.path / "absent.zip", "0.8", false, false, std::nullopt, std::nullopt}),
        ConfigError);
    Write(work.path / "offre.html", "<p>d\xffner</p>");  // a line the replies cannot carry
    EXPECT_THROW(Publish(data.path,
                         {work.path / "41.zip", "0.8", false, false, work.path / "offre.html", std::nullopt}),
                 ConfigError);
    EXPECT_EQ(ReadBytes(data.path / "server.json"), before);
    EXPECT_FALSE(fs::exists(data.path / "packages" / "v0.8"));
    EXPECT_FALSE(fs::exists(data.path / "server.json.candidate"));
    EXPECT_FALSE(fs::exists(data.path / "offre-0.8.html.candidate"));
    EXPECT_FALSE(fs::exists(data.path / "offre-0.8.html"));
}

TEST(ServerLoad, SlowClientsDoNotHoldUpTheOthers) {
    DataFolder data;
    RunningServer running(data.path);
    // Sixteen clients send a head one byte at a time, a byte a second, while others ask.
    const std::string head = "POST /update/updateproduit.php HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    std::vector<std::unique_ptr<Raw>> slow;
    for (int i = 0; i < 16; ++i) slow.push_back(std::make_unique<Raw>(running.Port()));
    for (int second = 0; second < 4; ++second) {
        for (auto& client : slow) client->Send(head.substr(second, 1));
        Raw probe(running.Port());
        ASSERT_TRUE(probe.Send(kCheck));
        EXPECT_EQ(probe.Status(std::chrono::seconds(2)), 200) << "after " << second << " s";
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

TEST(ServerLoad, AHeadThatTakesTooLongIsCut) {
    DataFolder data;
    HttpLimits limits = MakerServer::Limits();
    limits.headTime = std::chrono::milliseconds(1000);
    RunningServer running(data.path, limits);
    Raw slow(running.Port());
    ASSERT_TRUE(slow.Send("POST /update/"));
    // Bytes keep coming, but the head is not whole in time.
    EXPECT_TRUE(slow.ClosedWhileTrickling());
    // An idle connection is let go the same way once its reply is sent.
    Raw idle(running.Port());
    ASSERT_TRUE(idle.Send(kCheck));
    EXPECT_EQ(idle.Status(), 200);
    EXPECT_TRUE(idle.ClosedWithin(std::chrono::seconds(3)));
}

TEST(ServerLoad, ABodyThatTakesTooLongIsCut) {
    DataFolder data;
    HttpLimits limits = MakerServer::Limits();
    limits.bodyTime = std::chrono::milliseconds(1000);
    RunningServer running(data.path, limits);
    Raw slow(running.Port());
    ASSERT_TRUE(
        slow.Send("POST /Liaison/ZVQEL/message.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                  "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 1000\r\n\r\n"));
    // A byte now and then, well within the idle limit, never the whole body in time.
    EXPECT_TRUE(slow.ClosedWhileTrickling());
    // A whole request is answered as before.
    Raw whole(running.Port());
    ASSERT_TRUE(whole.Send(kCheck));
    EXPECT_EQ(whole.Status(), 200);
}

TEST(ServerLoad, AFloodOfHeaderLinesIsRefusedWithoutGrowingTheServer) {
    DataFolder data;
    RunningServer running(data.path);
    const struct {
        const char* what;
        size_t lines;
        size_t lineLength;
    } cases[] = {{"many short lines", 200000, 0}, {"a few long lines", 40, 4000}, {"just too many", 101, 0}};
    // The heads are made before the memory is first read: only the server's share is counted.
    std::vector<std::string> floods;
    for (const auto& c : cases) {
        std::string flood = "POST /update/updateproduit.php HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        for (size_t i = 0; i < c.lines; ++i)
            flood += "X-" + std::to_string(i) + ": " + std::string(c.lineLength, 'a') + "\r\n";
        flood +=
            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 22\r\n\r\n"
            "produit=41&version=0.7";
        floods.push_back(std::move(flood));
    }
    const size_t before = ResidentBytes();
    for (size_t k = 0; k < floods.size(); ++k) {
        for (int round = 0; round < 8; ++round) {
            Raw client(running.Port());
            client.Send(floods[k]);  // the server may close before all of it is sent
            const int status = client.Status();
            EXPECT_NE(status, 200) << cases[k].what;
            if (status != 0) {
                EXPECT_EQ(status, 431) << cases[k].what;
            }
        }
    }
    EXPECT_LT(ResidentBytes(), before + 64 * 1024 * 1024);
    // A head of usual size is still answered.
    Raw client(running.Port());
    ASSERT_TRUE(client.Send(kCheck));
    EXPECT_EQ(client.Status(), 200);
}

TEST(ServerLoad, OneConnectionCarriesRequestsInARow) {
    DataFolder data;
    RunningServer running(data.path);
    Raw client(running.Port());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(client.Send(kCheck)) << i;
        EXPECT_EQ(client.Status(), 200) << i;
    }
    // Two requests in one write get two replies, in order.
    ASSERT_TRUE(client.Send(std::string(kCheck) +
                            "GET /Liaison/ZVQEL/inconnu.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(client.Status(), 200);
    EXPECT_EQ(client.Status(), 404);
}

TEST(ServerLoad, ABurstOfConnectionsIsTakenAtOnce) {
    DataFolder data;
    RunningServer running(data.path);
    // Fifty connections at once: all are taken by the system's queue before the server accepts
    // any (a short queue drops the others' first attempt, which is tried again a second later).
    std::vector<int> sockets;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(running.Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<pollfd> waiting;
    for (int i = 0; i < 50; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        sockets.push_back(fd);
        waiting.push_back({fd, POLLOUT, 0});
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
    size_t connected = 0;
    while (connected < waiting.size() && std::chrono::steady_clock::now() < deadline) {
        ::poll(waiting.data(), waiting.size(), 50);
        connected = 0;
        for (pollfd& entry : waiting)
            if ((entry.revents & POLLOUT) != 0 || entry.fd < 0) {
                entry.fd = -1;
                ++connected;
            }
    }
    EXPECT_EQ(connected, 50u);
    for (const int fd : sockets) ::close(fd);
}

TEST(ServerLoad, ALoggedPathStaysOnItsLine) {
    DataFolder data;
    RunningServer running(data.path);
    for (const char* path : {"/Liaison/ZVQEL/connectINFO.php%0a127.0.0.1%20GET%20/faux%20200",
                             "/x%0d%0a127.0.0.1 GET /faux 200", "/x%1b[2J%7f%5c"}) {
        Raw client(running.Port());
        ASSERT_TRUE(client.Send(std::string("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        EXPECT_EQ(client.Status(), 404) << path;
    }
    const std::vector<std::string> log = running.Log(3);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "127.0.0.1 GET /Liaison/ZVQEL/connectINFO.php\\x0a127.0.0.1 GET /faux 200 404");
    for (const std::string& line : log)
        for (const char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << line;
    EXPECT_EQ(EscapeForLog("a\\b\r\n\x7f\xe9"), "a\\x5cb\\x0d\\x0a\\x7f\\xe9");
}

TEST(ServerLoad, EveryMessageUpToTheLimitIsStored) {
    DataFolder data;
    RunningServer running(data.path);
    const std::string prefix = "Usr=jean%2Bseo%40exemple.fr&Msg=";
    for (const size_t size : {size_t{10 * 1024}, size_t{60 * 1024}, MakerServer::MaxRequestBytes}) {
        // Accented letters, three bytes each once encoded, up to the size of body wanted.
        std::string text;
        while (prefix.size() + text.size() + 3 <= size) text += "%E9";
        text.append(size - prefix.size() - text.size(), 'a');
        const auto result = PostForm(running.Client(), "/Liaison/ZVQEL/message.php", prefix + text);
        ASSERT_TRUE(result) << size;
        EXPECT_EQ(result->status, 200) << size;
    }
    const std::vector<StoredMessage> stored = running.messages.All();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].user, "jean+seo@exemple.fr");
    EXPECT_EQ(stored[1].text.substr(0, 4), "éé");
}

TEST(ServerRoutes, MalformedRequestsGet400AndOversizedOnes413) {
    DataFolder data;
    RunningServer running(data.path);
    const std::string post = "POST /update/updateproduit.php HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const struct {
        const char* what;
        std::string request;
        int status;
    } cases[] = {
        {"header line without a colon", post + "sans deux-points\r\n\r\n", 400},
        {"length not a number", post + "Content-Length: abc\r\n\r\n", 400},
        {"broken chunk", post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        {"stated length over 64 KiB", post + "Content-Length: 65537\r\n\r\n" + std::string(65537, 'a'), 413},
    };
    for (const auto& c : cases) {
        Raw client(running.Port());
        client.Send(c.request);
        EXPECT_EQ(client.Status(), c.status) << c.what;
    }
    // A chunked body that outgrows 64 KiB ends its connection without a reply.
    Raw chunked(running.Port());
    chunked.Send(post + "Transfer-Encoding: chunked\r\n\r\n10000\r\n" + std::string(0x10000, 'a') +
                 "\r\n1\r\na\r\n0\r\n\r\n");
    EXPECT_EQ(chunked.Status(), 0);
    EXPECT_TRUE(running.messages.All().empty());
}

TEST(ServerMessages, TheListingShowsWhatWasSentOnItsOwnLines) {
    const struct {
        const char* sent;
        const char* shown;
    } cases[] = {
        {"Bonjour, été ñ 東京", "Bonjour, été ñ 東京"},
        {"ligne 1\r\nligne 2", "ligne 1\\x0d\\x0aligne 2"},
        {"\x1b[2J\x1b]0;titre\x07", "\\x1b[2J\\x1b]0;titre\\x07"},
        {"avant\nfaux", "avant\\x0afaux"},
        {"a\\x0ab", "a\\x5cx0ab"},
        {"\x7f\xff\xc3", "\\x7f\\xff\\xc3"},
        {"fin\xe2\x80\xae" "cod.exe", "fin\\xe2\\x80\\xaecod.exe"},  // right-to-left override
        {"\xc2\x9b" "31m", "\\xc2\\x9b31m"},                         // C1 control sequence introducer
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeForListing(c.sent), c.shown) << c.sent;
    EXPECT_EQ(EscapeForListing(std::string("a\0b", 3)), "a\\x00b");

    const std::string listing = ListMessages({{"2026-12-11 15:13:24", "x@y.fr\n2026-01-01 00:00:00 UTC  from 1.2.3.4",
                                                "127.0.0.1", std::string("texte\0cache", 11)}});
    EXPECT_EQ(listing,
              "2026-12-11 15:13:24 UTC  from 127.0.0.1  user x@y.fr\\x0a2026-01-01 00:00:00 UTC  from 1.2.3.4\n"
              "texte\\x00cache\n\n");
}

TEST(ServerMessages, TheProgramListsTheStoredMessagesEscaped) {
    DataFolder data;
    {
        SqliteMessageStore store(data.path / "messages.sqlite");
        store.Add("marie@x.fr", "127.0.0.1", "Bonjour\r\n\x1b[2Jété");
    }
    const std::string command = std::string(QUENBY_SERVER_BIN) + " messages --data " + data.path.string();
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_NE(output.find(" UTC  from 127.0.0.1  user marie@x.fr\nBonjour\\x0d\\x0a\\x1b[2Jété\n\n"),
              std::string::npos)
        << output;
}

TEST(ServerStore, TheFileCarriesItsVersionAndANewerOneIsRefused) {
    TemporaryFolder folder("quenby-store");
    const fs::path file = folder.path / "messages.sqlite";
    {
        // A file of the first servers: the table without a version number.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db,
                     "CREATE TABLE messages (id INTEGER PRIMARY KEY, received TEXT NOT NULL, user TEXT NOT NULL,"
                     " sender TEXT NOT NULL, message TEXT NOT NULL);"
                     "INSERT INTO messages VALUES (1, '2026-01-02 03:04:05', 'u', '1.2.3.4', 'ancien');",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    {
        SqliteMessageStore store(file);
        store.Add("v", "127.0.0.1", "nouveau");
        const std::vector<StoredMessage> all = store.All();
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[0].text, "ancien");
        EXPECT_EQ(all[1].text, "nouveau");
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(statement, 0), MessageSchemaVersion);
        sqlite3_finalize(statement);
        sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    try {
        SqliteMessageStore newer(file);
        FAIL() << "a file of a newer version was opened";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("version 99"), std::string::npos) << e.what();
    }
}

TEST(ServerStore, TheDatabaseIsChosenByItsAddress) {
    EXPECT_TRUE(IsPostgresAddress("postgresql://quenby@127.0.0.1:5432/quenby"));
    EXPECT_TRUE(IsPostgresAddress("postgres://127.0.0.1/q"));
    EXPECT_FALSE(IsPostgresAddress("messages.sqlite"));
    EXPECT_EQ(WithoutPassword("postgresql://quenby:secret@127.0.0.1:5432/q"), "postgresql://quenby:***@127.0.0.1:5432/q");
    EXPECT_EQ(WithoutPassword("postgresql://quenby@127.0.0.1/q"), "postgresql://quenby@127.0.0.1/q");
    EXPECT_THROW(OpenMessageStore("mysql://x", "."), StoreError);
    EXPECT_THROW(PostgresMessageStore("postgresql://[::1/q"), StoreError);
    // Nothing listens there: the store is not ready, a message fails at once and says so.
    TemporaryFolder folder("quenby-store");
    std::vector<std::string> lines;
    std::mutex linesMutex;
    PostgresOptions options;
    options.connectSeconds = 1;
    PostgresMessageStore store(
        "postgresql://quenby@127.0.0.1:1/quenby",
        [&](const std::string& line) {
            std::lock_guard<std::mutex> lock(linesMutex);
            lines.push_back(line);
        },
        options);
    EXPECT_FALSE(store.Ready());
    const auto before = std::chrono::steady_clock::now();
    EXPECT_THROW(store.Add("u", "127.0.0.1", "perdu"), StoreUnavailable);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    std::lock_guard<std::mutex> lock(linesMutex);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("unreachable"), std::string::npos) << lines[0];
}

TEST(ServerConfiguration, TheCapsTheProxiesAndTheDatabaseAreRead) {
    std::string config = kConfig;
    config.insert(config.rfind('}'),
                  R"(, "database": "postgresql://q@127.0.0.1/q", "trustedProxies": ["127.0.0.1", "::1"],
                     "limits": {"connectionsPerAddress": 5, "messagesPerMinute": 7})");
    DataFolder data(config);
    const ServerConfig read = LoadServerConfig(data.path);
    EXPECT_EQ(read.database, "postgresql://q@127.0.0.1/q");
    EXPECT_EQ(read.perAddress.connections, 5u);
    EXPECT_EQ(read.perAddress.messagesPerMinute, 7u);
    EXPECT_EQ(read.trustedProxies, (std::vector<std::string>{"127.0.0.1", "::1"}));
    EXPECT_EQ(LoadServerConfig(DataFolder().path).perAddress.connections, 64u);

    for (const char* bad : {R"(, "database": "/tmp/x.sqlite")", R"(, "trustedProxies": ["proxy.local"])",
                            R"(, "trustedProxies": "127.0.0.1")", R"(, "limits": {"messagesPerMinute": -1})",
                            R"(, "limits": {"connectionsPerAddress": "10"})"}) {
        std::string broken = kConfig;
        broken.insert(broken.rfind('}'), bad);
        DataFolder folder(broken);
        EXPECT_THROW(LoadServerConfig(folder.path), ConfigError) << bad;
    }
}

TEST(ServerCaps, OneAddressPostsOnlySoManyMessagesAMinute) {
    std::string config = kConfig;
    config.insert(config.rfind('}'), R"(, "limits": {"messagesPerMinute": 3})");
    DataFolder data(config);
    RunningServer running(data.path);
    std::vector<int> statuses;
    for (int i = 0; i < 5; ++i)
        statuses.push_back(PostForm(running.Client(), "/Liaison/ZVQEL/message.php", "Usr=a&Msg=m")->status);
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 429, 429}));
    // Until the first of the three is a minute old.
    const auto refused = PostForm(running.Client(), "/Liaison/ZVQEL/message.php", "Usr=a&Msg=m");
    const int wait = std::stoi(refused->get_header_value("Retry-After"));
    EXPECT_GE(wait, 55);
    EXPECT_LE(wait, 60);
    EXPECT_EQ(running.messages.All().size(), 3u);
    EXPECT_TRUE(running.Logged(
        "127.0.0.1 POST /Liaison/ZVQEL/message.php 429 (past the cap of 3 messages a minute per address)"));
    // Checks are not messages.
    EXPECT_EQ(PostForm(running.Client(), "/update/updateproduit.php", "produit=41&version=0.7")->status, 200);
    // The messages of the minute are counted in the store: another instance on it counts them too,
    // the older ones and those of other addresses do not count.
    EXPECT_TRUE(running.messages.WaitBeforeNext("127.0.0.1", 3));
    EXPECT_FALSE(running.messages.WaitBeforeNext("127.0.0.1", 4));
    EXPECT_FALSE(running.messages.WaitBeforeNext("10.0.0.1", 1));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data.path / "messages.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "UPDATE messages SET received = datetime('now', '-61 seconds')", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(PostForm(running.Client(), "/Liaison/ZVQEL/message.php", "Usr=a&Msg=m")->status, 200);
}

TEST(ServerCaps, OneAddressHoldsOnlySoManyConnections) {
    DataFolder data;
    HttpLimits limits = MakerServer::Limits();
    limits.connectionsPerAddress = 4;
    RunningServer running(data.path, limits);
    std::vector<std::unique_ptr<Raw>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<Raw>(running.Port()));
        ASSERT_TRUE(held.back()->Send(kCheck));
        EXPECT_EQ(held.back()->Status(), 200);
    }
    // The fifth is told, then closed.
    Raw fifth(running.Port());
    ASSERT_TRUE(fifth.Send(kCheck));
    EXPECT_EQ(fifth.Status(), 503);
    EXPECT_TRUE(fifth.ClosedWithin(std::chrono::seconds(2)));
    EXPECT_TRUE(running.Logged(
        "127.0.0.1 POST /update/updateproduit.php 503 (past the cap of 4 connections per address)"));
    // Past twice the cap, connections are closed at once, with one line for them all.
    std::vector<std::unique_ptr<Raw>> more;
    for (int i = 0; i < 8; ++i) more.push_back(std::make_unique<Raw>(running.Port()));
    EXPECT_TRUE(more.back()->ClosedWithin(std::chrono::seconds(2)));
    // Once a connection is let go, another is taken.
    held.pop_back();
    more.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    Raw again(running.Port());
    ASSERT_TRUE(again.Send(kCheck));
    EXPECT_EQ(again.Status(), 200);
}

TEST(ServerCaps, BehindATrustedProxyTheForwardedAddressCounts) {
    std::string config = kConfig;
    config.insert(config.rfind('}'), R"(, "limits": {"messagesPerMinute": 1})");
    DataFolder data(config);
    const auto post = [](int port, const std::string& forwarded) {
        Raw client(port);
        client.Send("POST /Liaison/ZVQEL/message.php HTTP/1.1\r\nHost: 127.0.0.1\r\n" + forwarded +
                    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 9\r\n\r\nUsr=a&Msg");
        return client.Status();
    };
    {
        // Not trusted: the header is the client's word and counts for nothing.
        RunningServer running(data.path);
        EXPECT_EQ(post(running.Port(), "X-Forwarded-For: 10.0.0.1\r\n"), 200);
        EXPECT_EQ(post(running.Port(), "X-Forwarded-For: 10.0.0.2\r\n"), 429);
        EXPECT_EQ(running.messages.All().back().sender, "127.0.0.1");
    }
    fs::remove(data.path / "messages.sqlite");
    HttpLimits limits = MakerServer::Limits();
    limits.trustedProxies = {"127.0.0.1"};
    RunningServer running(data.path, limits);
    // The proxy's own line is the last one; what the client wrote before it is not believed.
    EXPECT_EQ(post(running.Port(), "X-Forwarded-For: 10.0.0.9, 10.0.0.1\r\n"), 200);
    EXPECT_EQ(post(running.Port(), "X-Forwarded-For: 10.0.0.1\r\nX-Forwarded-For: 10.0.0.2\r\n"), 200);
    EXPECT_EQ(post(running.Port(), "X-Forwarded-For: 10.0.0.5\r\nX-Forwarded-For: 10.0.0.1\r\n"), 429);
    // A forwarded value that is no address leaves the proxy's.
    EXPECT_EQ(post(running.Port(), "X-Forwarded-For: 10.0.0.1\r\nX-Forwarded-For: nobody\r\n"), 200);
    std::vector<std::string> senders;
    for (const StoredMessage& message : running.messages.All()) senders.push_back(message.sender);
    EXPECT_EQ(senders, (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "127.0.0.1"}));
    EXPECT_TRUE(running.Logged("10.0.0.1 POST /Liaison/ZVQEL/message.php 429 (past the cap of 1 messages a minute per address)"));
}

TEST(ServerProgram, AHealthCheckAndAStopThatLetsTheRequestsUnderWayEnd) {
    DataFolder data;
    HttpLimits limits = MakerServer::Limits();
    limits.drainTime = std::chrono::seconds(5);
    RunningServer running(data.path, limits);
    const auto health = running.Client().Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, "ready\n");

    running.delayMilliseconds = 700;
    Raw slow(running.Port());
    ASSERT_TRUE(slow.Send(kCheck));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::atomic<size_t> cut{99};
    std::thread stopping([&] { cut = running.service.Drain(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // No new connection is taken meanwhile; the request under way gets its answer.
    Raw late(running.Port());
    EXPECT_FALSE(late.Connected() && late.Send(kCheck) && late.Status(std::chrono::seconds(2)) == 200);
    EXPECT_EQ(slow.Status(), 200);
    stopping.join();
    EXPECT_EQ(cut.load(), 0u);
}

TEST(ServerCaps, ATrustedProxyIsNotCappedButItsClientsAre) {
    DataFolder data;
    HttpLimits limits = MakerServer::Limits();
    limits.connectionsPerAddress = 2;
    limits.trustedProxies = {"127.0.0.1"};
    RunningServer running(data.path, limits);
    const auto check = [](const std::string& client) {
        return "POST /update/updateproduit.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Forwarded-For: " + client +
               "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 22\r\n\r\n"
               "produit=41&version=0.7";
    };
    // Six connections of the proxy, far past twice the cap, for six clients.
    std::vector<std::unique_ptr<Raw>> proxy;
    for (int i = 0; i < 6; ++i) {
        proxy.push_back(std::make_unique<Raw>(running.Port()));
        ASSERT_TRUE(proxy.back()->Send(check("10.0.0." + std::to_string(i + 1))));
    }
    for (auto& connection : proxy) EXPECT_EQ(connection->Status(), 200);
    // Three requests of one client under way at once (their bodies not sent yet): the third is
    // past its cap.
    const std::string request = check("10.0.0.9");
    const std::string head = request.substr(0, request.size() - 22);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(proxy[i]->Send(head));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(proxy[2]->Status(), 503);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(proxy[i]->Send("produit=41&version=0.7"));
        EXPECT_EQ(proxy[i]->Status(), 200);
    }
    EXPECT_TRUE(running.Logged("10.0.0.9 POST /update/updateproduit.php 503 (past the cap of 2 connections per address)"));
}
