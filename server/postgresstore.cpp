#include "server/postgresstore.h"

#include <libpq-fe.h>
#include <sys/random.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "server/httpservice.h"

namespace {

// The steps from one version of the tables to the next: the first makes version 1. The texts
// are kept as bytes: a message may hold any character, NUL included, which PostgreSQL's text
// type refuses.
constexpr const char* kMigrations[] = {
    "CREATE TABLE messages ("
    " id bigserial PRIMARY KEY,"
    " received timestamptz NOT NULL DEFAULT now(),"
    " usr bytea NOT NULL,"
    " sender text NOT NULL,"
    " message bytea NOT NULL,"
    " token bytea NOT NULL UNIQUE)",
    "CREATE INDEX messages_by_sender ON messages (sender, received)",
};
static_assert(std::size(kMigrations) == MessageSchemaVersion);

// One line of libpq's error text.
std::string Reason(const PGconn* connection) {
    std::string text = connection != nullptr ? PQerrorMessage(connection) : "out of memory";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text.empty() ? "unknown error" : text;
}

struct ResultCloser {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultCloser>;

bool Run(PGconn* connection, const char* statement, std::string& error) {
    const Result result(PQexec(connection, statement));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return true;
    error = Reason(connection);
    return false;
}

// Creates the tables or brings them to this version, one instance at a time (a lock of the
// database held for the transaction); error tells what failed, fatal that trying again cannot help.
bool Migrate(PGconn* connection, std::string& error, bool& fatal) {
    if (!Run(connection, "BEGIN", error)) return false;
    const auto fail = [&] {
        std::string ignored;
        Run(connection, "ROLLBACK", ignored);
        return false;
    };
    if (!Run(connection, "SELECT pg_advisory_xact_lock(4101)", error) ||
        !Run(connection, "CREATE TABLE IF NOT EXISTS quenby_schema (version integer NOT NULL)", error))
        return fail();
    const Result found(PQexec(connection, "SELECT version FROM quenby_schema"));
    if (PQresultStatus(found.get()) != PGRES_TUPLES_OK) {
        error = Reason(connection);
        return fail();
    }
    const int version = PQntuples(found.get()) == 0 ? 0 : std::atoi(PQgetvalue(found.get(), 0, 0));
    if (version > MessageSchemaVersion) {
        error = "its tables are of version " + std::to_string(version) + ", newer than this server's " +
                std::to_string(MessageSchemaVersion);
        fatal = true;
        return fail();
    }
    if (version == MessageSchemaVersion) return Run(connection, "COMMIT", error) || fail();
    for (int step = version; step < MessageSchemaVersion; ++step)
        if (!Run(connection, kMigrations[step], error)) return fail();
    const std::string record = (version == 0 ? "INSERT INTO quenby_schema VALUES (" : "UPDATE quenby_schema SET version = (") +
                               std::to_string(MessageSchemaVersion) + ")";
    if (!Run(connection, record.c_str(), error) || !Run(connection, "COMMIT", error)) return fail();
    return true;
}

std::string Token() {
    std::string token(16, '\0');
    size_t got = 0;
    while (got < token.size()) {
        const ssize_t n = ::getrandom(token.data() + got, token.size() - got, 0);
        if (n > 0) got += static_cast<size_t>(n);
    }
    return token;
}

std::string Value(const PGresult* result, int row, int column) {
    return std::string(PQgetvalue(result, row, column), static_cast<size_t>(PQgetlength(result, row, column)));
}

}  // namespace

PostgresMessageStore::PostgresMessageStore(std::string address, Log log, PostgresOptions options)
    : address_(std::move(address)), log_(std::move(log)), options_(options) {
    if (!log_) log_ = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    if (options_.connections == 0) options_.connections = 1;
    char* parseError = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(address_.c_str(), &parseError);
    if (parsed == nullptr) {
        std::string reason = parseError != nullptr ? parseError : "cannot be read";
        PQfreemem(parseError);
        while (!reason.empty() && reason.back() == '\n') reason.pop_back();
        throw StoreError(WithoutPassword(address_) + ": " + reason);
    }
    PQconninfoFree(parsed);
    std::string error;
    bool fatal = false;
    if (PGconn* first = Connect(error, fatal)) {
        idle_.push_back(first);
        live_ = 1;
        answering_ = true;
    } else if (fatal) {
        throw StoreError(WithoutPassword(address_) + ": " + error);
    } else {
        Note("database " + WithoutPassword(address_) + " unreachable: " + error + "; trying again");
    }
    keeper_ = std::thread([this] { Keep(); });
}

PostgresMessageStore::~PostgresMessageStore() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
        // Connections lent to requests under way come back before the store goes.
        changed_.wait(lock, [this] { return idle_.size() == live_; });
    }
    keeper_.join();
    for (PGconn* connection : idle_) PQfinish(connection);
}

void PostgresMessageStore::Note(const std::string& line) const {
    log_("quenby-server: " + EscapeForLog(line));
}

PGconn* PostgresMessageStore::Connect(std::string& error, bool& fatal) {
    const std::string timeout = std::to_string(options_.connectSeconds);
    const char* keys[] = {"dbname", "connect_timeout", "application_name", nullptr};
    const char* values[] = {address_.c_str(), timeout.c_str(), "quenby-server", nullptr};
    PGconn* connection = PQconnectdbParams(keys, values, 1);
    if (connection == nullptr || PQstatus(connection) != CONNECTION_OK) {
        error = Reason(connection);
        PQfinish(connection);
        return nullptr;
    }
    // The database's notices ("relation already exists, skipping") are no news for the log.
    PQsetNoticeProcessor(connection, [](void*, const char*) {}, nullptr);
    if (!Migrate(connection, error, fatal)) {
        PQfinish(connection);
        return nullptr;
    }
    return connection;
}

bool PostgresMessageStore::Ready() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return live_ > 0 && answering_;
}

bool PostgresMessageStore::WaitReady(std::chrono::milliseconds within) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, within, [this] { return live_ > 0 && answering_; });
}

PGconn* PostgresMessageStore::Lease() const {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, options_.leaseWait, [this] { return !idle_.empty() || live_ == 0 || stopping_; });
    if (idle_.empty() || stopping_) throw StoreUnavailable("no connection to the database");
    PGconn* connection = idle_.back();
    idle_.pop_back();
    return connection;
}

void PostgresMessageStore::Release(PGconn* connection, bool broken) const {
    bool lost = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (broken) {
            PQfinish(connection);
            --live_;
            lost = answering_;
            answering_ = false;
        } else {
            idle_.push_back(connection);
            answering_ = true;
        }
    }
    changed_.notify_all();
    if (lost) Note("connection to the database lost; reconnecting");
}

void PostgresMessageStore::Add(const std::string& user, const std::string& sender, const std::string& text) {
    // The token makes a second attempt of the same message harmless: when a connection breaks
    // after the database committed the row but before it said so, the row is there once.
    const std::string token = Token();
    const char* values[] = {user.data(), sender.c_str(), text.data(), token.data()};
    const int lengths[] = {static_cast<int>(user.size()), static_cast<int>(sender.size()),
                           static_cast<int>(text.size()), static_cast<int>(token.size())};
    const int formats[] = {1, 0, 1, 1};
    for (int attempt = 0;; ++attempt) {
        PGconn* connection = Lease();
        const Result result(PQexecParams(connection,
                                         "INSERT INTO messages (usr, sender, message, token)"
                                         " VALUES ($1, $2, $3, $4) ON CONFLICT (token) DO NOTHING",
                                         4, nullptr, values, lengths, formats, 0));
        if (PQresultStatus(result.get()) == PGRES_COMMAND_OK) {
            Release(connection, false);
            return;
        }
        const std::string reason = Reason(connection);
        const bool broken = PQstatus(connection) == CONNECTION_BAD;
        Release(connection, broken);
        if (!broken) throw StoreError("database: " + reason);
        if (attempt == 1) throw StoreUnavailable("database connection lost: " + reason);
    }
}

std::optional<unsigned> PostgresMessageStore::WaitBeforeNext(const std::string& sender, unsigned perMinute) const {
    const std::string limit = std::to_string(perMinute);
    const char* values[] = {sender.c_str(), limit.c_str()};
    for (int attempt = 0;; ++attempt) {
        PGconn* connection = Lease();
        // The sender's last perMinute messages of the minute, and when the oldest of them leaves it.
        const Result result(PQexecParams(connection,
                                         "SELECT count(*), coalesce(ceil(extract(epoch FROM min(received)"
                                         " + interval '60 seconds' - now())), 0)::bigint"
                                         " FROM (SELECT received FROM messages WHERE sender = $1"
                                         " AND received > now() - interval '60 seconds'"
                                         " ORDER BY received DESC LIMIT $2::bigint) recent",
                                         2, nullptr, values, nullptr, nullptr, 0));
        if (PQresultStatus(result.get()) == PGRES_TUPLES_OK && PQntuples(result.get()) == 1) {
            Release(connection, false);
            if (std::strtoull(PQgetvalue(result.get(), 0, 0), nullptr, 10) < perMinute) return std::nullopt;
            return static_cast<unsigned>(std::clamp<long long>(std::atoll(PQgetvalue(result.get(), 0, 1)), 1, 60));
        }
        const std::string reason = Reason(connection);
        const bool broken = PQstatus(connection) == CONNECTION_BAD;
        Release(connection, broken);
        if (!broken) throw StoreError("database: " + reason);
        if (attempt == 1) throw StoreUnavailable("database connection lost: " + reason);
    }
}

std::vector<StoredMessage> PostgresMessageStore::All() const {
    PGconn* connection = Lease();
    const Result result(PQexecParams(connection,
                                     "SELECT to_char(received AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'),"
                                     " usr, sender, message FROM messages ORDER BY id",
                                     0, nullptr, nullptr, nullptr, nullptr, 1));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        const std::string reason = Reason(connection);
        const bool broken = PQstatus(connection) == CONNECTION_BAD;
        Release(connection, broken);
        if (broken) throw StoreUnavailable("database connection lost: " + reason);
        throw StoreError("database: " + reason);
    }
    Release(connection, false);
    std::vector<StoredMessage> messages;
    const int rows = PQntuples(result.get());
    messages.reserve(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row)
        messages.push_back({Value(result.get(), row, 0), Value(result.get(), row, 1), Value(result.get(), row, 2),
                            Value(result.get(), row, 3)});
    return messages;
}

void PostgresMessageStore::Keep() {
    std::chrono::milliseconds backoff = options_.minBackoff;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (live_ < options_.connections) {
            lock.unlock();
            std::string error;
            bool fatal = false;
            PGconn* connection = Connect(error, fatal);
            lock.lock();
            if (connection != nullptr) {
                if (stopping_) {
                    PQfinish(connection);
                    break;
                }
                const bool regained = live_ == 0;
                idle_.push_back(connection);
                ++live_;
                answering_ = true;
                backoff = options_.minBackoff;
                changed_.notify_all();
                if (regained) {
                    lock.unlock();
                    Note("database " + WithoutPassword(address_) + " reachable");
                    lock.lock();
                }
                continue;
            }
            // The first failure after a success is told; then one line at each longest wait.
            if (backoff == options_.minBackoff || backoff == options_.maxBackoff) {
                lock.unlock();
                Note("database " + WithoutPassword(address_) + " unreachable: " + error + "; next attempt in " +
                     std::to_string(backoff.count()) + " ms");
                lock.lock();
            }
            changed_.wait_for(lock, backoff, [this] { return stopping_; });
            backoff = std::min(backoff * 2, options_.maxBackoff);
            continue;
        }
        changed_.wait_for(lock, options_.pingPeriod, [this] { return stopping_ || live_ < options_.connections; });
        if (stopping_ || live_ < options_.connections) continue;
        // The idle connections are tried one at a time, each lent to the keeper meanwhile.
        const size_t count = idle_.size();
        for (size_t i = 0; i < count && !stopping_ && !idle_.empty(); ++i) {
            PGconn* connection = idle_.front();
            idle_.erase(idle_.begin());
            lock.unlock();
            std::string error;
            const bool alive = Run(connection, "SELECT 1", error) || PQstatus(connection) != CONNECTION_BAD;
            Release(connection, !alive);
            lock.lock();
        }
    }
}
