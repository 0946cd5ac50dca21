/*
 * Keeps the contact messages on one SQLite connection guarded by a mutex, so each public method
 * runs its statement alone. The constructor opens or creates the file and, inside one write
 * transaction, applies the kMigrations steps from the file's user_version up to
 * MessageSchemaVersion. Each statement is prepared on every call and owned by a Statement, which
 * finalizes it on every exit, a thrown StoreError included.
 */
#include "server/sqlitestore.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace {

struct StatementCloser {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

// Copies a text column by its byte count, so embedded NUL bytes are kept; SQL NULL gives an empty
// string.
std::string Column(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text == nullptr ? std::string()
                           : std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

// The steps from one version of the tables to the next: the first makes version 1 (a file of
// the first servers has its table already), the second the index that counts a sender's
// recent messages.
constexpr const char* kMigrations[] = {
    "CREATE TABLE IF NOT EXISTS messages ("
    " id INTEGER PRIMARY KEY,"
    " received TEXT NOT NULL,"
    " user TEXT NOT NULL,"
    " sender TEXT NOT NULL,"
    " message TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS messages_by_sender ON messages (sender, received)",
};
// Ties the number of steps to the schema version: kMigrations[n] takes the tables from version n
// to version n+1.
static_assert(std::size(kMigrations) == MessageSchemaVersion);

}  // namespace

SqliteMessageStore::SqliteMessageStore(const std::filesystem::path& file) : path_(file.string()) {
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // A failed open can still allocate a handle that carries the message, and that handle must
        // be closed; a null handle means the allocation itself failed.
        const std::string reason = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError(path_ + ": cannot be opened: " + reason);
    }
    // Waits up to 5 seconds on a lock held by another connection before a statement reports the
    // database as busy.
    sqlite3_busy_timeout(db_, 5000);
    try {
        Execute("PRAGMA synchronous = FULL");
        // Each step and its version number in one transaction: a crash leaves the one or the
        // other version, never half of a step.
        Execute("BEGIN IMMEDIATE");
        // BEGIN IMMEDIATE has taken the write lock before the version is read, so two servers
        // opening the same file cannot both run a step.
        const int version = UserVersion();
        if (version > MessageSchemaVersion) {
            Execute("ROLLBACK");
            throw StoreError(path_ + ": its tables are of version " + std::to_string(version) +
                             ", newer than this server's " + std::to_string(MessageSchemaVersion));
        }
        // A file at version 1 with MessageSchemaVersion 2 runs only kMigrations[1] and then
        // records 2; a file already at 2 runs nothing and keeps its user_version.
        for (int step = version; step < MessageSchemaVersion; ++step) Execute(kMigrations[step]);
        if (version < MessageSchemaVersion)
            Execute(("PRAGMA user_version = " + std::to_string(MessageSchemaVersion)).c_str());
        Execute("COMMIT");
    } catch (...) {
        // The destructor does not run when a constructor throws, so the handle is closed here, and
        // closing it also drops a transaction still open.
        sqlite3_close(db_);
        throw;
    }
}

SqliteMessageStore::~SqliteMessageStore() {
    sqlite3_close(db_);
}

void SqliteMessageStore::Execute(const char* statement) const {
    char* error = nullptr;
    // The error text from sqlite3_exec is allocated by SQLite, so it is copied into the exception
    // and then freed.
    if (sqlite3_exec(db_, statement, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string reason = error != nullptr ? error : "unknown error";
        sqlite3_free(error);
        throw StoreError(path_ + ": " + reason);
    }
}

int SqliteMessageStore::UserVersion() const {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &raw, nullptr) != SQLITE_OK)
        throw StoreError(path_ + ": " + sqlite3_errmsg(db_));
    const Statement pragma(raw);
    if (sqlite3_step(raw) != SQLITE_ROW) throw StoreError(path_ + ": " + sqlite3_errmsg(db_));
    return sqlite3_column_int(raw, 0);
}

void SqliteMessageStore::Add(const std::string& user, const std::string& sender, const std::string& text) {
    const std::lock_guard<std::mutex> lock(mutex_);
    sqlite3_stmt* raw = nullptr;
    // received is the current UTC time in SQLite's text form, which the sender window query
    // compares as text; with no transaction open, the insert commits on its own.
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO messages (received, user, sender, message)"
                           " VALUES (datetime('now'), ?1, ?2, ?3)",
                           -1, &raw, nullptr) != SQLITE_OK) {
        throw StoreError(path_ + ": " + sqlite3_errmsg(db_));
    }
    const Statement insert(raw);
    const auto bind = [&](int index, const std::string& value) {
        // SQLITE_TRANSIENT makes SQLite copy each value, so the bindings never depend on the
        // caller's strings after the call.
        sqlite3_bind_text(raw, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    };
    bind(1, user);
    bind(2, sender);
    bind(3, text);
    if (sqlite3_step(raw) != SQLITE_DONE) throw StoreError(path_ + ": " + sqlite3_errmsg(db_));
}

std::optional<unsigned> SqliteMessageStore::WaitBeforeNext(const std::string& sender, unsigned perMinute) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    sqlite3_stmt* raw = nullptr;
    // The sender's last perMinute messages of the minute, and when the oldest of them leaves it.
    if (sqlite3_prepare_v2(db_,
                           "SELECT count(*), coalesce(min(strftime('%s', received)) + 60 - strftime('%s', 'now'), 0)"
                           " FROM (SELECT received FROM messages WHERE sender = ?1"
                           " AND received > datetime('now', '-60 seconds') ORDER BY received DESC LIMIT ?2)",
                           -1, &raw, nullptr) != SQLITE_OK) {
        throw StoreError(path_ + ": " + sqlite3_errmsg(db_));
    }
    const Statement select(raw);
    sqlite3_bind_text(raw, 1, sender.data(), static_cast<int>(sender.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(raw, 2, perMinute);
    if (sqlite3_step(raw) != SQLITE_ROW) throw StoreError(path_ + ": " + sqlite3_errmsg(db_));
    // Fewer than perMinute recent messages means no wait. Otherwise the oldest of the newest
    // perMinute messages leaves the minute after the returned seconds, clamped to 1..60: with a
    // limit of 20 and that message 45 seconds old, the wait is 60 - 45 = 15.
    if (static_cast<unsigned>(sqlite3_column_int64(raw, 0)) < perMinute) return std::nullopt;
    return static_cast<unsigned>(std::clamp<sqlite3_int64>(sqlite3_column_int64(raw, 1), 1, 60));
}

std::vector<StoredMessage> SqliteMessageStore::All() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT received, user, sender, message FROM messages ORDER BY id", -1, &raw,
                           nullptr) != SQLITE_OK) {
        throw StoreError(path_ + ": " + sqlite3_errmsg(db_));
    }
    const Statement select(raw);
    std::vector<StoredMessage> messages;
    int step = SQLITE_ROW;
    // Rows come in id order, which is the order of insertion; the loop stops at the first result
    // that is not a row, and any result but SQLITE_DONE is an error.
    while ((step = sqlite3_step(raw)) == SQLITE_ROW)
        messages.push_back({Column(raw, 0), Column(raw, 1), Column(raw, 2), Column(raw, 3)});
    if (step != SQLITE_DONE) throw StoreError(path_ + ": " + sqlite3_errmsg(db_));
    return messages;
}
