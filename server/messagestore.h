#pragma once

// The contact messages the server received, behind one interface: an SQLite file beside the
// server (the default, for one machine) or a PostgreSQL database shared by any number of
// instances. A message is acknowledged only once it is committed.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class StoreError : public std::runtime_error {
public:
    explicit StoreError(const std::string& what) : std::runtime_error(what) {}
};

// The store cannot be reached for now (a lost database connection): the request may be made
// again later.
class StoreUnavailable : public StoreError {
public:
    explicit StoreUnavailable(const std::string& what) : StoreError(what) {}
};

// Texts are UTF-8.
struct StoredMessage {
    std::string received;  // UTC, as "2026-12-11 15:13:24"
    std::string user;
    std::string sender;  // the sender's address
    std::string text;
};

class MessageStore {
public:
    using Log = std::function<void(const std::string&)>;

    virtual ~MessageStore() = default;

    // Stores a message with the present time and returns once it is committed; StoreUnavailable
    // when the store cannot be reached, StoreError when it could not be written.
    virtual void Add(const std::string& user, const std::string& sender, const std::string& text) = 0;

    // Every message, oldest first.
    virtual std::vector<StoredMessage> All() const = 0;

    // Nothing when sender stored fewer than perMinute messages in the last 60 seconds, else the
    // seconds until the oldest of them is a minute old. Counted in the store, so that every
    // instance on it counts the same messages. StoreUnavailable or StoreError as Add.
    virtual std::optional<unsigned> WaitBeforeNext(const std::string& sender, unsigned perMinute) const = 0;

    // Whether the store answers now (a file store always does).
    virtual bool Ready() const { return true; }
};

// The version of the message tables this server writes; a store with a higher one is refused.
inline constexpr int MessageSchemaVersion = 2;

// Whether database names a PostgreSQL database ("postgresql://..." or "postgres://...").
bool IsPostgresAddress(std::string_view database);

// The store a server uses: the PostgreSQL database named by database when it is one, else the
// file messages.sqlite of dataFolder. log gets the store's own lines (lost and regained
// connections). StoreError names the problem.
std::unique_ptr<MessageStore> OpenMessageStore(const std::string& database, const std::filesystem::path& dataFolder,
                                               MessageStore::Log log = {});

// A database address with its password hidden, for the log.
std::string WithoutPassword(std::string_view database);
