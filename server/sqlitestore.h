#pragma once

// The message store in an SQLite file; every message is its own transaction, so a stored
// message survives a restart and a crash of the server.

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "server/messagestore.h"

struct sqlite3;

class SqliteMessageStore : public MessageStore {
public:
    // Opens the file, creating it and its table when missing and bringing an older one up to
    // this version; StoreError names the problem.
    explicit SqliteMessageStore(const std::filesystem::path& file);
    ~SqliteMessageStore() override;
    SqliteMessageStore(const SqliteMessageStore&) = delete;
    SqliteMessageStore& operator=(const SqliteMessageStore&) = delete;

    void Add(const std::string& user, const std::string& sender, const std::string& text) override;
    std::vector<StoredMessage> All() const override;
    std::optional<unsigned> WaitBeforeNext(const std::string& sender, unsigned perMinute) const override;

private:
    void Execute(const char* statement) const;
    int UserVersion() const;

    sqlite3* db_ = nullptr;
    std::string path_;
    mutable std::mutex mutex_;
};
