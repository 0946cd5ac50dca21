#include "server/messagestore.h"

#include "server/postgresstore.h"
#include "server/sqlitestore.h"

bool IsPostgresAddress(std::string_view database) {
    return database.starts_with("postgresql://") || database.starts_with("postgres://");
}

std::string WithoutPassword(std::string_view database) {
    // scheme://user:password@host... : the password is the text between the first ':' after the
    // scheme and the last '@' before the path.
    const size_t scheme = database.find("://");
    if (scheme == std::string_view::npos) return std::string(database);
    const size_t start = scheme + 3;
    const size_t slash = database.find('/', start);
    const std::string_view authority = database.substr(start, slash == std::string_view::npos ? slash : slash - start);
    const size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(database);
    const size_t colon = authority.find(':');
    if (colon == std::string_view::npos || colon > at) return std::string(database);
    return std::string(database.substr(0, start + colon + 1)) + "***" + std::string(database.substr(start + at));
}

std::unique_ptr<MessageStore> OpenMessageStore(const std::string& database, const std::filesystem::path& dataFolder,
                                               MessageStore::Log log) {
    if (database.empty()) return std::make_unique<SqliteMessageStore>(dataFolder / "messages.sqlite");
    if (IsPostgresAddress(database)) return std::make_unique<PostgresMessageStore>(database, std::move(log));
    throw StoreError(database + ": not a database address (postgresql://...)");
}
