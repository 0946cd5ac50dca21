// The maker's server on two instances behind HAProxy, their messages in PostgreSQL, all started
// by scripts/cluster on 127.0.0.1: clients check for updates and send messages while one
// instance is killed and started again, then while PostgreSQL is restarted.

#include <gtest/gtest.h>

#include <httplib.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/replycoding.h"
#include "server/postgresstore.h"
#include "text/asciitext.h"
#include "tests/support/files.h"

namespace {

using Clock = std::chrono::steady_clock;

// The output of a command (its standard error joined), and whether it succeeded.
bool RunCommand(const std::string& command, std::string& output) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return false;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    return ::pclose(pipe) == 0;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

std::string LastLine(const std::string& output) {
    const std::string text = Trimmed(output);
    const size_t at = text.rfind('\n');
    return at == std::string::npos ? text : text.substr(at + 1);
}

pid_t PidOf(const fs::path& file) {
    const std::string text = Trimmed(ReadBytes(file));
    return text.empty() ? 0 : static_cast<pid_t>(std::stol(text));
}

bool Ended(pid_t pid) {
    return ::kill(pid, 0) != 0;
}

// The cluster of a folder of the test's own, stopped when the test ends.
class Cluster {
public:
    Cluster() : folder_("quenby-cluster") {
        // PostgreSQL runs as an ordinary user, who must reach the folder.
        ::chmod(folder_.path.c_str(), 0755);
        dir_ = folder_.path / "cluster";
        started_ = Command("start " + dir_.string() + " --messages-per-minute 0", output_);
        const std::string last = LastLine(output_);
        const std::string prefix = "http://127.0.0.1:";
        if (started_ && last.rfind(prefix, 0) == 0) port_ = std::stoi(last.substr(prefix.size()));
    }
    ~Cluster() {
        std::string ignored;
        Command("stop " + dir_.string(), ignored);
    }
    Cluster(const Cluster&) = delete;
    Cluster& operator=(const Cluster&) = delete;

    bool Command(const std::string& arguments, std::string& output) const {
        return RunCommand(std::string("QUENBY_SERVER=") + QUENBY_SERVER_BIN + " " + QUENBY_CLUSTER + " " + arguments, output);
    }

    int Port() const { return port_; }
    const std::string& Output() const { return output_; }
    const fs::path& Dir() const { return dir_; }
    std::string Database() const {
        return "postgresql://quenby@127.0.0.1:" + Trimmed(ReadBytes(dir_ / "postgresql.port")) + "/quenby";
    }

private:
    TemporaryFolder folder_;
    fs::path dir_;
    std::string output_;
    bool started_ = false;
    int port_ = 0;
};

// One request of a client: what was asked, when, and what came back.
struct Outcome {
    enum Kind { Check, Message } kind;
    std::string id;  // the message's text
    Clock::time_point start, end;
    int status = 0;  // 0: no reply (the connection failed)
    bool right = false;
};

}  // namespace

TEST(Cluster, NoAcknowledgedMessageIsLostOrDoubledWhileAnInstanceAndTheDatabaseRestart) {
    Cluster cluster;
    ASSERT_NE(cluster.Port(), 0) << cluster.Output();
    const int offeredLines = static_cast<int>(
        SplitLines(ReadBytes(fs::path(QUENBY_DEMO) / "offre.html"), true).size());

    std::atomic<bool> running{true};
    std::mutex outcomesMutex;
    std::vector<Outcome> outcomes;
    std::vector<std::thread> clients;
    constexpr int kClients = 12;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            std::vector<Outcome> mine;
            httplib::Client client("127.0.0.1", cluster.Port());
            client.set_keep_alive(true);
            client.set_connection_timeout(5);
            client.set_read_timeout(10);
            for (int n = 0; running && n < 20000; ++n) {
                Outcome outcome;
                outcome.kind = n % 2 == 0 ? Outcome::Check : Outcome::Message;
                outcome.start = Clock::now();
                if (outcome.kind == Outcome::Check) {
                    // An older program is offered the update, the current one nothing.
                    const bool older = n % 4 == 0;
                    const auto result = client.Post("/update/updateproduit.php",
                                                    older ? "produit=41&version=0.5" : "produit=41&version=0.6",
                                                    "application/x-www-form-urlencoded");
                    outcome.end = Clock::now();
                    if (result) {
                        outcome.status = result->status;
                        try {
                            ReplyReader reply(result->body);
                            outcome.right = result->status == 200 && reply.ReadNumber() == (older ? offeredLines : 0);
                        } catch (const std::exception&) {
                            outcome.right = false;
                        }
                    }
                } else {
                    outcome.id = "c" + std::to_string(c) + "-" + std::to_string(n);
                    const auto result = client.Post("/Liaison/ZVQEL/message.php", "Usr=test&Msg=" + outcome.id,
                                                    "application/x-www-form-urlencoded");
                    outcome.end = Clock::now();
                    if (result) {
                        outcome.status = result->status;
                        outcome.right = result->status == 200 && result->body == "OK";
                    }
                }
                mine.push_back(outcome);
                if (!outcome.right) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            std::lock_guard<std::mutex> lock(outcomesMutex);
            outcomes.insert(outcomes.end(), mine.begin(), mine.end());
        });
    }

    std::string output;
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // One instance killed by its id, started again three seconds later.
    const pid_t instance = PidOf(cluster.Dir() / "server1.pid");
    ASSERT_GT(instance, 0);
    const Clock::time_point killed = Clock::now();
    ASSERT_EQ(::kill(instance, SIGKILL), 0);
    // The process takes a moment to end: a request sent to it meanwhile is under way on it too.
    while (!Ended(instance)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const Clock::time_point gone = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_TRUE(cluster.Command("restart " + cluster.Dir().string() + " server1", output)) << output;

    // PostgreSQL stopped (its fast shutdown) and started again.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const pid_t database = PidOf(cluster.Dir() / "postgresql.pid");
    ASSERT_GT(database, 0);
    const Clock::time_point databaseDown = Clock::now();
    ASSERT_EQ(::kill(database, SIGINT), 0);
    for (int i = 0; i < 300 && !Ended(database); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(cluster.Command("restart " + cluster.Dir().string() + " postgresql", output)) << output;
    const Clock::time_point databaseUp = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(9));
    running = false;
    for (std::thread& client : clients) client.join();

    // What the clients saw.
    std::map<std::string, int> acknowledged;
    std::vector<std::string> cutMessages;
    size_t checks = 0, messages = 0, cutByTheKill = 0, refusedWhileTheDatabaseWasDown = 0;
    const auto ms = [&](Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(t - killed).count();
    };
    for (const Outcome& outcome : outcomes) {
        (outcome.kind == Outcome::Check ? checks : messages)++;
        if (outcome.right) {
            if (outcome.kind == Outcome::Message) acknowledged[outcome.id]++;
            continue;
        }
        const bool underWayAtTheKill = outcome.start <= gone && outcome.end >= killed;
        // Messages only: refused with a status while the database did not answer (and until the
        // instances had their connections again).
        const bool duringTheRestart = outcome.kind == Outcome::Message && outcome.status == 503 &&
                                      outcome.end >= databaseDown && outcome.start <= databaseUp + std::chrono::seconds(7);
        if (underWayAtTheKill) {
            ++cutByTheKill;
            if (outcome.kind == Outcome::Message) cutMessages.push_back(outcome.id);
            std::printf("under way at the kill: %s, %s, from %lld to %lld ms after it\n",
                        outcome.kind == Outcome::Check ? "check" : ("message " + outcome.id).c_str(),
                        outcome.status == 0 ? "no reply" : ("status " + std::to_string(outcome.status)).c_str(),
                        static_cast<long long>(ms(outcome.start)), static_cast<long long>(ms(outcome.end)));
        } else if (duringTheRestart) {
            ++refusedWhileTheDatabaseWasDown;
        } else {
            ADD_FAILURE() << (outcome.kind == Outcome::Check ? "check" : "message " + outcome.id) << " failed with status "
                          << outcome.status << ", from " << ms(outcome.start) << " to " << ms(outcome.end)
                          << " ms after the kill (database down at " << ms(databaseDown) << ", up at "
                          << ms(databaseUp) << ")";
        }
    }
    std::printf("%zu checks, %zu messages (%zu acknowledged); %zu requests cut by the kill, %zu messages refused "
                "while the database restarted\n",
                checks, messages, acknowledged.size(), cutByTheKill, refusedWhileTheDatabaseWasDown);
    EXPECT_GT(checks, 500u);
    EXPECT_GT(acknowledged.size(), 500u);

    // What the database holds: every acknowledged message once, nothing that was not sent.
    PostgresMessageStore store(cluster.Database(), [](const std::string&) {});
    ASSERT_TRUE(store.WaitReady(std::chrono::seconds(10)));
    std::map<std::string, int> stored;
    for (const StoredMessage& message : store.All()) stored[message.text]++;
    for (const auto& [id, count] : acknowledged) {
        EXPECT_EQ(count, 1) << id;
        const auto found = stored.find(id);
        EXPECT_EQ(found == stored.end() ? 0 : found->second, 1) << id;
    }
    for (const auto& [id, count] : stored) {
        EXPECT_EQ(count, 1) << id;
        EXPECT_EQ(id.rfind("c", 0), 0u) << id;
    }
    size_t cutButStored = 0;
    for (const std::string& id : cutMessages) cutButStored += stored.count(id);
    std::printf("%zu messages stored; of the %zu messages cut by the kill, %zu were stored all the same\n",
                stored.size(), cutMessages.size(), cutButStored);

    // The listing of the database shows them all, a header line and a text line each.
    std::string listing;
    ASSERT_TRUE(RunCommand(std::string(QUENBY_SERVER_BIN) + " messages --database " + cluster.Database(), listing))
        << listing.substr(0, 500);
    size_t headers = 0;
    for (size_t at = listing.find("  user test\n"); at != std::string::npos; at = listing.find("  user test\n", at + 1))
        ++headers;
    EXPECT_EQ(headers, stored.size());
    const std::string first = acknowledged.begin()->first;
    EXPECT_NE(listing.find("  user test\n" + first + "\n\n"), std::string::npos) << first;

    // The messages of a sender's last minute are counted in the database.
    EXPECT_FALSE(store.WaitBeforeNext("192.0.2.7", 2));
    store.Add("cap", "192.0.2.7", "un");
    store.Add("cap", "192.0.2.7", "deux");
    EXPECT_FALSE(store.WaitBeforeNext("192.0.2.7", 3));
    const std::optional<unsigned> wait = store.WaitBeforeNext("192.0.2.7", 2);
    ASSERT_TRUE(wait);
    EXPECT_GE(*wait, 55u);
    EXPECT_LE(*wait, 60u);

    // Tables of a version newer than the program's are refused, not written.
    PGconn* connection = PQconnectdb(cluster.Database().c_str());
    ASSERT_EQ(PQstatus(connection), CONNECTION_OK) << PQerrorMessage(connection);
    PQclear(PQexec(connection, "UPDATE quenby_schema SET version = 99"));
    PQfinish(connection);
    std::string refused;
    EXPECT_FALSE(RunCommand(std::string(QUENBY_SERVER_BIN) + " messages --database " + cluster.Database(), refused));
    EXPECT_NE(refused.find("its tables are of version 99, newer than this server's"), std::string::npos) << refused;
}
