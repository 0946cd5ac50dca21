#pragma once

// The message store in a PostgreSQL database, shared by any number of server instances.
//
// A small pool of connections serves the requests, each connection used by one thread at a
// time. A keeper thread opens the missing connections, with a back-off that doubles from
// minBackoff up to maxBackoff while the database cannot be reached, and tries the idle ones
// every pingPeriod, so that a restarted database is noticed before a request meets it. A
// request never waits for a connection to be opened: without one it fails at once with
// StoreUnavailable.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/messagestore.h"

struct pg_conn;

struct PostgresOptions {
    size_t connections = 4;
    std::chrono::milliseconds minBackoff{100};
    std::chrono::milliseconds maxBackoff{5000};
    std::chrono::milliseconds pingPeriod{1000};
    // How long a request waits for a connection that another request is using.
    std::chrono::milliseconds leaseWait{2000};
    // The time libpq may take to open one connection, in seconds.
    int connectSeconds = 3;
};

class PostgresMessageStore : public MessageStore {
public:
    // Checks the address and tries a first connection, which also creates or brings up to this
    // version the tables (StoreError when the address is malformed or the tables are of a newer
    // version); when the database does not answer yet, the keeper goes on trying.
    PostgresMessageStore(std::string address, Log log = {}, PostgresOptions options = {});
    ~PostgresMessageStore() override;
    PostgresMessageStore(const PostgresMessageStore&) = delete;
    PostgresMessageStore& operator=(const PostgresMessageStore&) = delete;

    void Add(const std::string& user, const std::string& sender, const std::string& text) override;
    std::vector<StoredMessage> All() const override;
    std::optional<unsigned> WaitBeforeNext(const std::string& sender, unsigned perMinute) const override;
    // Whether a connection is open and the last use of one succeeded.
    bool Ready() const override;

    // Waits until Ready() or the time has passed; gives Ready().
    bool WaitReady(std::chrono::milliseconds within) const;

private:
    pg_conn* Lease() const;
    void Release(pg_conn* connection, bool broken) const;
    // A new connection with the tables ready, or nullptr with the reason in error (fatal when
    // trying again cannot help: tables of a newer version).
    pg_conn* Connect(std::string& error, bool& fatal);
    void Keep();
    void Note(const std::string& line) const;

    std::string address_;
    Log log_;
    PostgresOptions options_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable std::vector<pg_conn*> idle_;
    mutable size_t live_ = 0;      // idle and lent connections
    mutable bool answering_ = false;  // the last use of a connection succeeded
    bool stopping_ = false;
    std::thread keeper_;
};
