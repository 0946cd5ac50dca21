#include "workspace/historystore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <system_error>

#include "text/windows1252.h"
#include "workspace/resultformat.h"
#include "workspace/runreport.h"
#include "workspace/spreadsheetcsv.h"

namespace fs = std::filesystem;

namespace {

// The tables of each version, applied in turn from the file's version to SchemaVersion. A new
// version adds its step here; the steps of released versions never change.
constexpr const char* kMigrations[] = {
    // Version 1.
    "CREATE TABLE runs(number INTEGER PRIMARY KEY AUTOINCREMENT, time INTEGER NOT NULL,"
    " keyword TEXT NOT NULL, remove_accents INTEGER NOT NULL, split_typographic INTEGER NOT NULL,"
    " term_limit INTEGER NOT NULL, with_checks INTEGER NOT NULL, addresses TEXT NOT NULL);"
    "CREATE INDEX runs_by_time ON runs(time);"
    "CREATE TABLE pages(run INTEGER NOT NULL REFERENCES runs(number) ON DELETE CASCADE,"
    " page INTEGER NOT NULL, address TEXT NOT NULL, status_code INTEGER NOT NULL, error TEXT NOT NULL,"
    " truncated INTEGER NOT NULL, skipped INTEGER NOT NULL, analysed INTEGER NOT NULL,"
    " text_length INTEGER NOT NULL, significant_words INTEGER NOT NULL, ignored_words INTEGER NOT NULL,"
    " PRIMARY KEY(run, page)) WITHOUT ROWID;"
    "CREATE TABLE page_rows(run INTEGER NOT NULL REFERENCES runs(number) ON DELETE CASCADE,"
    " page INTEGER NOT NULL, row INTEGER NOT NULL, blocks INTEGER NOT NULL, words INTEGER NOT NULL,"
    " occurrences INTEGER NOT NULL, density INTEGER NOT NULL, PRIMARY KEY(run, page, row)) WITHOUT ROWID;"
    "CREATE TABLE terms(run INTEGER NOT NULL REFERENCES runs(number) ON DELETE CASCADE,"
    " page INTEGER NOT NULL, rank INTEGER NOT NULL, text TEXT NOT NULL, count INTEGER NOT NULL,"
    " density_tenths INTEGER NOT NULL, rows TEXT NOT NULL, PRIMARY KEY(run, page, rank)) WITHOUT ROWID;"
    "CREATE TABLE gap(run INTEGER NOT NULL REFERENCES runs(number) ON DELETE CASCADE,"
    " page INTEGER NOT NULL, rank INTEGER NOT NULL, text TEXT NOT NULL, count1 INTEGER NOT NULL,"
    " count2 INTEGER NOT NULL, PRIMARY KEY(run, page, rank)) WITHOUT ROWID;"
    "CREATE TABLE checks(run INTEGER NOT NULL REFERENCES runs(number) ON DELETE CASCADE,"
    " page INTEGER NOT NULL, rank INTEGER NOT NULL, name TEXT NOT NULL, severity TEXT NOT NULL,"
    " count INTEGER NOT NULL, PRIMARY KEY(run, page, rank)) WITHOUT ROWID;"
    "CREATE TABLE settings(name TEXT PRIMARY KEY, value TEXT NOT NULL);",
    // Version 2: why a page failed, the whole size of a cut page, the densities of the gap and
    // whether a missing keyword is only glued to typographic punctuation.
    "ALTER TABLE pages ADD COLUMN failure TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE pages ADD COLUMN reason TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE pages ADD COLUMN full_size INTEGER NOT NULL DEFAULT -1;"
    "ALTER TABLE gap ADD COLUMN density1 INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE gap ADD COLUMN density2 INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE checks ADD COLUMN behind_typography INTEGER NOT NULL DEFAULT 0;",
};
// One migration step per schema version: adding a version without its step stops the build here.
static_assert(std::size(kMigrations) == HistoryStore::SchemaVersion);

constexpr int64_t kSecondsPerDay = 86400;
constexpr int kMostKeepDays = 36500;

// One prepared statement, finalised when it goes.
class Statement {
public:
    // If the statement cannot be prepared, the constructor throws through Fail with the
    // connection's current error, so a Statement that exists is always prepared.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) Fail();
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, int64_t value) {
        Check(sqlite3_bind_int64(statement_, index, value));
        return *this;
    }
    Statement& Bind(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is what allows temporaries such as
        // Utf8(...) to be bound inline in Save's chained calls.
        Check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // True while a row is there; throws on a failure.
    bool Step() {
        // SQLITE_DONE ends the rows quietly; busy, constraint or I/O results throw a HistoryError.
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW) return true;
        if (result != SQLITE_DONE) Fail();
        return false;
    }
    // Runs a statement that gives no rows, then makes it ready for new values.
    void Run() {
        // The reset lets Save reuse one prepared INSERT for every row of a page; each reuse
        // rebinds all of its parameters, so values left over from the previous row never leak.
        Step();
        sqlite3_reset(statement_);
    }
    int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
    std::string Text(int column) const {
        // A NULL column gives a null pointer and becomes an empty string. The length comes from
        // sqlite3_column_bytes rather than the terminating zero.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return text != nullptr ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement_, column)))
                               : std::string();
    }

private:
    void Check(int result) {
        if (result != SQLITE_OK) Fail();
    }
    [[noreturn]] void Fail();

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// Why a database could not be used, in the program's words.
std::string FailureText(sqlite3* db, int code) {
    // The mask reduces an extended result code to its primary code, so open failures reported with
    // extended codes still hit these cases.
    switch (code & 0xFF) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return "fichier endommagé";
        case SQLITE_READONLY:
            return "fichier en lecture seule";
        case SQLITE_FULL:
            return "plus de place sur le disque";
        case SQLITE_CANTOPEN:
            return "fichier impossible à ouvrir";
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return "accès refusé";
        default:
            // Other codes fall back to SQLite's own message, taken from the connection when one
            // exists.
            return db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    }
}

void Statement::Fail() {
    // The error code is read from the connection, so Fail must be called right after the failing
    // sqlite3 call.
    throw HistoryError(FailureText(db_, sqlite3_errcode(db_)));
}

// A LIKE pattern that finds the text anywhere, its wildcards taken as they are.
std::string ContainsPattern(const std::string& text) {
    // Each '%', '_' and '\' is preceded by a backslash, matching the ESCAPE '\' in List. For
    // example, "50%_x" becomes "%50\%\_x%", and an empty text becomes "%%", which matches every
    // row.
    std::string pattern = "%";
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

// The database holds UTF-8 and the program's strings are Windows-1252, so every text column is
// converted on the way in and, lossily, on the way out.
std::string Utf8(const std::string& windows1252) {
    return Windows1252ToUtf8(windows1252);
}

std::string FromUtf8(const std::string& utf8) {
    return Utf8ToWindows1252Lossy(utf8);
}

// Reverses the newline join of Save. "a\nb" gives {"a", "b"}, an empty string gives one empty
// address, and a trailing newline gives a trailing empty address.
std::vector<std::string> SplitAddresses(const std::string& joined) {
    std::vector<std::string> addresses;
    size_t start = 0;
    while (true) {
        const size_t end = joined.find('\n', start);
        addresses.push_back(joined.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return addresses;
}

// Index 0 of the array is skipped; rows 1 to DisplayRowCount are written in order with commas. For
// example, 4, 0, 2 over three rows gives "4,0,2".
std::string JoinedRows(const std::array<int32_t, DisplayRowCount + 1>& rows) {
    std::string text;
    for (int row = 1; row <= DisplayRowCount; ++row) {
        if (row > 1) text += ',';
        text += std::to_string(rows[row]);
    }
    return text;
}

// Fields are read in order. An empty or non-numeric field reads as 0 through strtol, rows beyond
// the text stay 0, and fields beyond DisplayRowCount are ignored. For example, "4,,2" gives 4, 0
// and 2.
std::array<int32_t, DisplayRowCount + 1> SplitRows(const std::string& text) {
    std::array<int32_t, DisplayRowCount + 1> rows{};
    size_t start = 0;
    for (int row = 1; row <= DisplayRowCount && start <= text.size(); ++row) {
        const size_t end = std::min(text.find(',', start), text.size());
        rows[row] = static_cast<int32_t>(std::strtol(text.substr(start, end - start).c_str(), nullptr, 10));
        start = end + 1;
    }
    return rows;
}

// The check ids known to this file; CheckIdNamed searches them and CheckChanges reports changes in
// this order.
constexpr CheckId kCheckIds[] = {CheckId::TitleMissing,        CheckId::TitleTooLong,
                                 CheckId::H1Missing,           CheckId::H1Multiple,
                                 CheckId::ImgAltMissing,       CheckId::MetaDescriptionMissing,
                                 CheckId::KeywordMissingTitle, CheckId::KeywordMissingH1,
                                 CheckId::MainContentMissing,  CheckId::MainContentSmall,
                                 CheckId::NoIndex,             CheckId::CanonicalElsewhere,
                                 CheckId::LangMissing,         CheckId::DescriptionTooLong,
                                 CheckId::JsonLdInvalid,       CheckId::LinkTextGeneric};

// Load drops a stored check whose name matches none of kCheckIds.
std::optional<CheckId> CheckIdNamed(const std::string& name) {
    for (const CheckId id : kCheckIds) {
        if (name == CheckName(id)) return id;
    }
    return std::nullopt;
}

// An unknown severity name reads as Info.
CheckSeverity SeverityNamed(const std::string& name) {
    for (const CheckSeverity severity : {CheckSeverity::Error, CheckSeverity::Warning, CheckSeverity::Info}) {
        if (name == SeverityName(severity)) return severity;
    }
    return CheckSeverity::Info;
}

// Formats the time in local time; the stamp SetAside asks for fits the 32-byte buffer with room to
// spare.
std::string TimeStamp(int64_t time, const char* format) {
    const auto t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

}  // namespace

// Whole seconds since the epoch, the unit of runs.time and of the cutoff in RemoveOldRuns.
int64_t HistoryStore::CurrentTime() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A file that fails to open but exists is set aside and replaced. A path whose file or folder does
// not exist means it cannot be created there, so the session runs in memory. Either way notice_
// explains it and db_ may still end up null. Pruning old runs runs last, and its failure is
// swallowed so that opening still succeeds.
HistoryStore::HistoryStore(const std::string& path, int64_t now) : path_(path) {
    std::string why;
    if (!OpenFile(path, why)) {
        std::error_code exists;
        if (fs::exists(path, exists)) {
            SetAside(why);
        } else {
            notice_ = "L'historique ne peut pas être enregistré dans « " + fs::path(path).parent_path().string() +
                      " » (" + why + ") : les analyses de cette session ne seront gardées que jusqu'à la "
                      "fermeture du programme.";
            OpenInMemory();
        }
    }
    try {
        RemoveOldRuns(now);
    } catch (const HistoryError&) {
        // The old runs go at the next start.
    }
}

HistoryStore::~HistoryStore() {
    sqlite3_close(db_);
}

// Missing parent folders are created first. On any failure the half-open handle is closed and db_
// is left null, which is what the other methods test for.
bool HistoryStore::OpenFile(const std::string& path, std::string& why) {
    std::error_code error;
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty() && !fs::exists(folder, error)) {
        fs::create_directories(folder, error);
        if (error) {
            why = "dossier impossible à créer : " + error.message();
            return false;
        }
    }
    const int opened = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (opened != SQLITE_OK) {
        why = FailureText(db_, opened);
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    // Turning extended codes off keeps sqlite3_errcode, and so Statement::Fail, on the primary
    // codes that FailureText handles.
    sqlite3_extended_result_codes(db_, 0);
    try {
        Prepare();
        return true;
    } catch (const HistoryError& failure) {
        why = failure.what();
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
}

// inMemory_ is set even if the memory database cannot be opened; db_ is then null, so Save and
// SetKeepDays throw, List returns nothing and Load returns nullopt.
void HistoryStore::OpenInMemory() {
    inMemory_ = true;
    sqlite3_close(db_);
    db_ = nullptr;
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
        try {
            Prepare();
            return;
        } catch (const HistoryError&) {
        }
    }
    sqlite3_close(db_);
    db_ = nullptr;
}

// sqlite3_exec runs every statement of the text, which is what lets one migration string carry
// several CREATE or ALTER statements.
void HistoryStore::Execute(const char* sql) const {
    char* message = nullptr;
    const int result = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (result != SQLITE_OK) {
        sqlite3_free(message);
        throw HistoryError(FailureText(db_, result));
    }
}

// Waits up to 2000 ms for another connection's lock before a statement fails as busy.
void HistoryStore::Prepare() {
    sqlite3_busy_timeout(db_, 2000);
    // Each run is one transaction of the write-ahead log: a crash loses at most the run being
    // written, never a part of it.
    Execute("PRAGMA foreign_keys = ON");
    {
        Statement journal(db_, "PRAGMA journal_mode = WAL");
        journal.Step();
    }
    Execute("PRAGMA synchronous = NORMAL");
    int version = 0;
    {
        Statement read(db_, "PRAGMA user_version");
        if (read.Step()) version = static_cast<int>(read.Int(0));
    }
    // Refusing here makes OpenFile fail on an existing file, so the constructor sets a newer
    // program's history aside instead of writing into it.
    if (version > SchemaVersion) throw HistoryError("écrit par une version plus récente du programme");
    // Reads the whole schema: a damaged header or schema shows here, not later.
    {
        Statement tables(db_, "SELECT count(*) FROM sqlite_master");
        tables.Step();
    }
    Execute("BEGIN IMMEDIATE");
    try {
        // The steps run from the stored version. For example, a new file (version 0) runs steps 0
        // and 1, while a version 1 file runs only step 1. All of them and the new user_version
        // commit together or not at all.
        for (int step = version; step < SchemaVersion; ++step) Execute(kMigrations[step]);
        Execute(("PRAGMA user_version = " + std::to_string(SchemaVersion)).c_str());
        // The tables this version reads are there.
        Statement check(db_, "SELECT count(*) FROM runs, pages, page_rows, terms, gap, checks, settings LIMIT 0");
        check.Step();
        Execute("COMMIT");
    } catch (const HistoryError&) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// The damaged file is renamed to the path plus ".mis-de-cote-" and a local timestamp. If that name
// exists, "-2", "-3" and so on are tried in turn, so earlier set-aside files are never
// overwritten.
void HistoryStore::SetAside(const std::string& why) {
    const std::string base = path_ + ".mis-de-cote-" + TimeStamp(CurrentTime(), "%Y%m%d-%H%M%S");
    std::string aside = base;
    std::error_code error;
    for (int n = 2; fs::exists(aside, error); ++n) aside = base + "-" + std::to_string(n);
    fs::rename(path_, aside, error);
    if (error) {
        notice_ = "L'historique « " + path_ + " » ne peut pas être ouvert (" + why +
                  ") ni mis de côté : les analyses de cette session ne seront gardées que jusqu'à la "
                  "fermeture du programme.";
        OpenInMemory();
        return;
    }
    // Its journal goes with it.
    for (const char* companion : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (fs::exists(path_ + companion, ignored)) fs::rename(path_ + companion, aside + companion, ignored);
    }
    const std::string asideName = fs::path(aside).filename().string();
    std::string reopenWhy;
    // Opening the path again creates an empty history with the current schema.
    if (OpenFile(path_, reopenWhy)) {
        notice_ = "L'historique « " + path_ + " » ne peut pas être ouvert (" + why +
                  ") ; il a été mis de côté sous le nom « " + asideName +
                  " » et un nouvel historique a été commencé.";
        return;
    }
    notice_ = "L'historique « " + path_ + " » ne peut pas être ouvert (" + why +
              ") ; il a été mis de côté sous le nom « " + asideName +
              " », mais aucun nouvel historique ne peut être écrit (" + reopenWhy +
              ") : les analyses de cette session ne seront gardées que jusqu'à la fermeture du programme.";
    OpenInMemory();
}

// Throws if no database is open. The addresses are joined with newlines in UTF-8 for
// runs.addresses, which List later splits.
int64_t HistoryStore::Save(const HistoryRun& run) {
    if (db_ == nullptr) throw HistoryError("historique indisponible");
    const RunStore& store = run.Store;
    std::string addresses;
    for (size_t p = 0; p < store.RunUrls.size(); ++p) {
        if (p > 0) addresses += '\n';
        addresses += Utf8(store.RunUrls[p]);
    }
    try {
        // BEGIN IMMEDIATE takes the write lock up front, and every insert of the run shares this
        // one transaction.
        Execute("BEGIN IMMEDIATE");
    } catch (const HistoryError& failure) {
        throw HistoryError(std::string("L'analyse n'a pas pu être gardée dans l'historique (") + failure.what() + ").");
    }
    try {
        Statement(db_,
                  "INSERT INTO runs(time, keyword, remove_accents, split_typographic, term_limit, with_checks,"
                  " addresses) VALUES(?, ?, ?, ?, ?, ?, ?)")
            .Bind(1, run.Time)
            .Bind(2, Utf8(run.Keyword))
            .Bind(3, run.RemoveAccents)
            .Bind(4, run.SplitTypographic)
            .Bind(5, static_cast<int64_t>(store.TermLimit))
            .Bind(6, store.WithChecks)
            .Bind(7, addresses)
            .Run();
        // runs.number is AUTOINCREMENT, so the row id just inserted is the run's number and is
        // never reused after deletions.
        const int64_t number = sqlite3_last_insert_rowid(db_);
        Statement page(db_,
                       "INSERT INTO pages(run, page, address, status_code, error, truncated, skipped, analysed,"
                       " text_length, significant_words, ignored_words, failure, reason, full_size)"
                       " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        Statement row(db_, "INSERT INTO page_rows VALUES(?, ?, ?, ?, ?, ?, ?)");
        Statement term(db_, "INSERT INTO terms VALUES(?, ?, ?, ?, ?, ?, ?)");
        Statement gap(db_,
                      "INSERT INTO gap(run, page, rank, text, count1, count2, density1, density2)"
                      " VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
        Statement check(db_,
                        "INSERT INTO checks(run, page, rank, name, severity, count, behind_typography)"
                        " VALUES(?, ?, ?, ?, ?, ?, ?)");
        // Pages are stored by 0-based position, up to the shorter of Pages and RunUrls; Load
        // rebuilds them in that order.
        for (size_t p = 0; p < store.Pages.size() && p < store.RunUrls.size(); ++p) {
            const PageResult& result = store.Pages[p];
            const PageSummary& summary = result.Figures.Summary;
            const auto index = static_cast<int64_t>(p);
            page.Bind(1, number)
                .Bind(2, index)
                .Bind(3, Utf8(store.RunUrls[p]))
                .Bind(4, summary.StatusCode)
                .Bind(5, Utf8(result.Error))
                .Bind(6, result.Truncated)
                .Bind(7, result.Skipped)
                .Bind(8, result.Analysed)
                .Bind(9, summary.TextLength)
                .Bind(10, summary.SignificantWords)
                .Bind(11, summary.IgnoredWords)
                .Bind(12, FailureName(result.Failure))
                .Bind(13, Utf8(result.Reason))
                .Bind(14, result.FullSize)
                .Run();
            // Rows are numbered from 1, matching the arrays indexed 1 to DisplayRowCount.
            for (int r = 1; r <= DisplayRowCount; ++r) {
                const ElementStats& s = result.Figures.Rows[r];
                row.Bind(1, number)
                    .Bind(2, index)
                    .Bind(3, r)
                    .Bind(4, s.Blocks)
                    .Bind(5, s.Words)
                    .Bind(6, s.Occurrences)
                    .Bind(7, s.Density)
                    .Run();
            }
            // The position t is stored as the rank so that Load's ORDER BY page, rank gives back
            // the terms, gap entries and checks in their saved order.
            for (size_t t = 0; t < result.Terms.size(); ++t) {
                const Term& kept = result.Terms[t];
                term.Bind(1, number)
                    .Bind(2, index)
                    .Bind(3, static_cast<int64_t>(t))
                    .Bind(4, Utf8(kept.Text))
                    .Bind(5, kept.Count)
                    .Bind(6, kept.DensityTenths)
                    .Bind(7, JoinedRows(kept.Rows))
                    .Run();
            }
            for (size_t t = 0; t < result.Gap.size(); ++t) {
                gap.Bind(1, number)
                    .Bind(2, index)
                    .Bind(3, static_cast<int64_t>(t))
                    .Bind(4, Utf8(result.Gap[t].Text))
                    .Bind(5, result.Gap[t].Count[0])
                    .Bind(6, result.Gap[t].Count[1])
                    .Bind(7, result.Gap[t].DensityTenths[0])
                    .Bind(8, result.Gap[t].DensityTenths[1])
                    .Run();
            }
            for (size_t c = 0; c < result.Checks.size(); ++c) {
                const PageCheck& kept = result.Checks[c];
                check.Bind(1, number)
                    .Bind(2, index)
                    .Bind(3, static_cast<int64_t>(c))
                    .Bind(4, std::string(CheckName(kept.Id)))
                    .Bind(5, std::string(SeverityName(kept.Severity)))
                    .Bind(6, kept.Count)
                    .Bind(7, kept.BehindTypography)
                    .Run();
            }
        }
        Execute("COMMIT");
        return number;
    } catch (const HistoryError& failure) {
        // Rolling back discards the run's header and every page written so far, so no partial run
        // remains.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw HistoryError(std::string("L'analyse n'a pas pu être gardée dans l'historique (") + failure.what() + ").");
    }
}

// The query is built with both LIKE conditions whenever either filter is set, and the empty one
// becomes "%%". The newest runs come first, ties going to the higher number, and a limit of 0
// means no limit. Keyword and addresses come back as stored in UTF-8, without the conversion Load
// applies.
std::vector<HistoryEntry> HistoryStore::List(const HistoryFilter& filter, size_t limit) const {
    std::vector<HistoryEntry> entries;
    if (db_ == nullptr) return entries;
    std::string sql = "SELECT number, time, keyword, addresses FROM runs";
    if (!filter.Address.empty() || !filter.Keyword.empty()) {
        sql += " WHERE addresses LIKE ?1 ESCAPE '\\' AND keyword LIKE ?2 ESCAPE '\\'";
    }
    sql += " ORDER BY time DESC, number DESC";
    if (limit > 0) sql += " LIMIT " + std::to_string(limit);
    Statement list(db_, sql.c_str());
    if (!filter.Address.empty() || !filter.Keyword.empty()) {
        list.Bind(1, ContainsPattern(filter.Address)).Bind(2, ContainsPattern(filter.Keyword));
    }
    while (list.Step()) {
        entries.push_back({list.Int(0), list.Int(1), list.Text(2), SplitAddresses(list.Text(3))});
    }
    return entries;
}

// Reads the header first; an unknown number gives nullopt. Pages are then read in page order and
// placed by position. The other tables are attached to pages by their stored index, and rows
// naming a page or row outside the loaded range are skipped. A negative term limit reads as 0.
std::optional<HistoryRun> HistoryStore::Load(int64_t number) const {
    if (db_ == nullptr) return std::nullopt;
    HistoryRun run;
    {
        Statement read(db_,
                       "SELECT time, keyword, remove_accents, split_typographic, term_limit, with_checks"
                       " FROM runs WHERE number = ?");
        read.Bind(1, number);
        if (!read.Step()) return std::nullopt;
        run.Number = number;
        run.Time = read.Int(0);
        run.Keyword = FromUtf8(read.Text(1));
        run.RemoveAccents = read.Int(2) != 0;
        run.SplitTypographic = read.Int(3) != 0;
        run.Store.TermLimit = static_cast<size_t>(std::max<int64_t>(0, read.Int(4)));
        run.Store.WithChecks = read.Int(5) != 0;
    }
    RunStore& store = run.Store;
    {
        Statement read(db_,
                       "SELECT address, status_code, error, truncated, skipped, analysed, text_length,"
                       " significant_words, ignored_words, failure, reason, full_size FROM pages"
                       " WHERE run = ? ORDER BY page");
        read.Bind(1, number);
        while (read.Step()) {
            store.RunUrls.push_back(FromUtf8(read.Text(0)));
            PageResult& page = store.Pages.emplace_back();
            page.Figures.Summary.StatusCode = static_cast<int32_t>(read.Int(1));
            page.Error = FromUtf8(read.Text(2));
            page.Truncated = read.Int(3) != 0;
            page.Skipped = read.Int(4) != 0;
            page.Analysed = read.Int(5) != 0;
            page.Figures.Summary.TextLength = static_cast<int32_t>(read.Int(6));
            page.Figures.Summary.SignificantWords = static_cast<int32_t>(read.Int(7));
            page.Figures.Summary.IgnoredWords = static_cast<int32_t>(read.Int(8));
            page.Failure = FailureNamed(read.Text(9));
            page.Reason = FromUtf8(read.Text(10));
            // Values below -1 read as -1, the column's default for runs saved before version 2.
            page.FullSize = std::max<int64_t>(-1, read.Int(11));
        }
    }
    // The stored page index is used as a vector position, which holds because Save writes pages 0
    // to n-1 without gaps.
    const auto pageOf = [&store](int64_t index) -> PageResult* {
        return index >= 0 && index < static_cast<int64_t>(store.Pages.size()) ? &store.Pages[static_cast<size_t>(index)]
                                                                              : nullptr;
    };
    {
        Statement read(db_,
                       "SELECT page, row, blocks, words, occurrences, density FROM page_rows WHERE run = ?");
        read.Bind(1, number);
        while (read.Step()) {
            PageResult* page = pageOf(read.Int(0));
            const int64_t row = read.Int(1);
            if (page == nullptr || row < 1 || row > DisplayRowCount) continue;
            ElementStats& s = page->Figures.Rows[static_cast<size_t>(row)];
            s.Blocks = static_cast<int32_t>(read.Int(2));
            s.Words = static_cast<int32_t>(read.Int(3));
            s.Occurrences = static_cast<int32_t>(read.Int(4));
            s.Density = static_cast<int32_t>(read.Int(5));
        }
    }
    {
        Statement read(db_,
                       "SELECT page, text, count, density_tenths, rows FROM terms WHERE run = ? ORDER BY page, rank");
        read.Bind(1, number);
        while (read.Step()) {
            PageResult* page = pageOf(read.Int(0));
            if (page == nullptr) continue;
            page->Terms.push_back({FromUtf8(read.Text(1)), static_cast<int32_t>(read.Int(2)),
                                   static_cast<int32_t>(read.Int(3)), SplitRows(read.Text(4))});
        }
    }
    {
        Statement read(db_,
                       "SELECT page, text, count1, count2, density1, density2 FROM gap WHERE run = ?"
                       " ORDER BY page, rank");
        read.Bind(1, number);
        while (read.Step()) {
            PageResult* page = pageOf(read.Int(0));
            if (page == nullptr) continue;
            page->Gap.push_back(
                {FromUtf8(read.Text(1)),
                 {static_cast<int32_t>(read.Int(2)), static_cast<int32_t>(read.Int(3))},
                 {static_cast<int32_t>(read.Int(4)), static_cast<int32_t>(read.Int(5))}});
        }
    }
    {
        Statement read(db_,
                       "SELECT page, name, severity, count, behind_typography FROM checks WHERE run = ?"
                       " ORDER BY page, rank");
        read.Bind(1, number);
        while (read.Step()) {
            PageResult* page = pageOf(read.Int(0));
            const std::optional<CheckId> id = CheckIdNamed(read.Text(1));
            if (page == nullptr || !id) continue;
            page->Checks.push_back(
                {*id, SeverityNamed(read.Text(2)), static_cast<int32_t>(read.Int(3)), read.Int(4) != 0});
        }
    }
    return run;
}

// The setting is kept as text. A missing, non-numeric (read by strtol as 0) or out-of-range value
// gives DefaultKeepDays.
int HistoryStore::KeepDays() const {
    if (db_ == nullptr) return DefaultKeepDays;
    Statement read(db_, "SELECT value FROM settings WHERE name = 'keep_days'");
    if (!read.Step()) return DefaultKeepDays;
    const long days = std::strtol(read.Text(0).c_str(), nullptr, 10);
    return days >= 1 && days <= kMostKeepDays ? static_cast<int>(days) : DefaultKeepDays;
}

// Out-of-range values are clamped rather than refused: 0 becomes 1, and 50000 becomes 36500. Old
// runs are pruned at once with the new value.
void HistoryStore::SetKeepDays(int days, int64_t now) {
    if (db_ == nullptr) throw HistoryError("historique indisponible");
    days = std::clamp(days, 1, kMostKeepDays);
    Statement(db_, "INSERT OR REPLACE INTO settings(name, value) VALUES('keep_days', ?)")
        .Bind(1, std::to_string(days))
        .Run();
    RemoveOldRuns(now);
}

// The cutoff is now minus the number of days times 86400 seconds. For example, 30 days removes
// runs older than now - 2592000. The count covers runs only, since sqlite3_changes leaves out rows
// deleted by the cascade.
int HistoryStore::RemoveOldRuns(int64_t now) {
    if (db_ == nullptr) return 0;
    Statement remove(db_, "DELETE FROM runs WHERE time < ?");
    remove.Bind(1, now - static_cast<int64_t>(KeepDays()) * kSecondsPerDay).Run();
    return sqlite3_changes(db_);
}

void HistoryStore::Clear() {
    if (db_ == nullptr) return;
    // The cascade also removes every child row; settings such as keep_days stay.
    Execute("DELETE FROM runs");
    // The space of the removed runs goes back to the disk.
    try {
        // A failed VACUUM is ignored: the runs are already gone and only the file keeps its size.
        Execute("VACUUM");
    } catch (const HistoryError&) {
    }
}

// Number stays at its default, since the store assigns it only when Save runs.
HistoryRun HistoryRunOf(const RunStore& store, const std::string& keyword, bool removeAccents,
                        bool splitTypographic, int64_t time) {
    HistoryRun run;
    run.Time = time;
    run.Keyword = keyword;
    run.RemoveAccents = removeAccents;
    run.SplitTypographic = splitTypographic;
    run.Store = store;
    return run;
}

// True as soon as any address of to appears, with exact string equality, among from's addresses.
bool RunsShareAnAddress(const HistoryRun& from, const HistoryRun& to) {
    for (const std::string& address : to.Store.RunUrls) {
        if (std::find(from.Store.RunUrls.begin(), from.Store.RunUrls.end(), address) != from.Store.RunUrls.end())
            return true;
    }
    return false;
}

namespace {

// Equal values add nothing. The densities travel with the change only so that
// HistoryCellColourIndex can colour its cells, and -1 means there is none.
void AddChange(std::vector<HistoryChange>& changes, const HistoryChange& base, const char* measure,
               const std::string& row, int64_t from, int64_t to, int32_t fromDensity = -1, int32_t toDensity = -1) {
    if (from == to) return;
    HistoryChange change = base;
    change.FromDensity = fromDensity;
    change.ToDensity = toDensity;
    change.Measure = measure;
    change.Row = row;
    change.From = from;
    change.To = to;
    changes.push_back(std::move(change));
}

// The failure of a page's fetch, its name kept in the texts of the change.
void FailureChange(std::vector<HistoryChange>& changes, const HistoryChange& base, FetchFailure from,
                   FetchFailure to) {
    if (from == to) return;
    HistoryChange change = base;
    change.Measure = "failure";
    change.From = static_cast<int64_t>(from);
    change.To = static_cast<int64_t>(to);
    change.FromText = FailureName(from);
    change.ToText = FailureName(to);
    changes.push_back(std::move(change));
}

// The failure of a fetch as the list of changes shows it.
std::string FailureCaption(const std::string& name) {
    switch (FailureNamed(name)) {
        case FetchFailure::None:
            return "aucun";
        case FetchFailure::Refused:
            return "connexion refusée";
        case FetchFailure::NameNotFound:
            return "nom de serveur introuvable";
        case FetchFailure::TimedOut:
            return "délai dépassé";
        case FetchFailure::Stopped:
            return "arrêté";
        case FetchFailure::HttpStatus:
            return "code retour autre que 200";
        case FetchFailure::TooLarge:
            return "page trop grande";
        case FetchFailure::NotHtml:
            return "pas une page HTML";
        case FetchFailure::Unreadable:
            return "fichier illisible";
        case FetchFailure::Other:
            return "autre échec";
        case FetchFailure::BrowserMissing:
            return "navigateur introuvable";
        case FetchFailure::SandboxRefused:
            return "rendu refusé (bac à sable)";
        case FetchFailure::RenderFailed:
            return "échec du rendu";
    }
    return name;
}

// Terms are matched by text and only their counts are compared. With duplicate texts, emplace
// keeps the first count. For example, before {a:3, b:2} and after {a:5, c:1} gives a 3→5, then c
// absent→1, then b 2→absent: the new run's order first, then the vanished terms.
void TermChanges(std::vector<HistoryChange>& changes, const HistoryChange& base, const PageResult& from,
                 const PageResult& to) {
    std::map<std::string, int32_t> before;
    for (const Term& term : from.Terms) before.emplace(term.Text, term.Count);
    std::map<std::string, int32_t> after;
    for (const Term& term : to.Terms) after.emplace(term.Text, term.Count);
    const auto add = [&](const std::string& text, std::optional<int64_t> was, std::optional<int64_t> is) {
        HistoryChange change = base;
        change.Measure = "term";
        change.Row = text;
        change.From = was;
        change.To = is;
        changes.push_back(std::move(change));
    };
    for (const Term& term : to.Terms) {
        const auto found = before.find(term.Text);
        if (found == before.end()) {
            add(term.Text, std::nullopt, term.Count);
        } else if (found->second != term.Count) {
            add(term.Text, found->second, term.Count);
        }
    }
    for (const Term& term : from.Terms) {
        if (after.count(term.Text) == 0) add(term.Text, term.Count, std::nullopt);
    }
}

// In kCheckIds order, a check yields a change when it appeared, disappeared, or changed count or
// severity. The side where it is absent leaves From or To empty.
void CheckChanges(std::vector<HistoryChange>& changes, const HistoryChange& base, const PageResult& from,
                  const PageResult& to) {
    const auto find = [](const std::vector<PageCheck>& checks, CheckId id) -> const PageCheck* {
        for (const PageCheck& check : checks) {
            if (check.Id == id) return &check;
        }
        return nullptr;
    };
    for (const CheckId id : kCheckIds) {
        const PageCheck* was = find(from.Checks, id);
        const PageCheck* is = find(to.Checks, id);
        if (was == nullptr && is == nullptr) continue;
        if (was != nullptr && is != nullptr && was->Count == is->Count && was->Severity == is->Severity) continue;
        HistoryChange change = base;
        change.Measure = "check";
        change.Row = CheckName(id);
        if (was != nullptr) {
            change.From = was->Count;
            change.FromText = SeverityName(was->Severity);
        }
        if (is != nullptr) {
            change.To = is->Count;
            change.ToText = SeverityName(is->Severity);
        }
        changes.push_back(std::move(change));
    }
}

}  // namespace

// Pages are matched by address, not position, and Page is the 1-based position in the newer run.
// For example, old [x, y] and new [y, z] compare y as page 1 against old position 1, and z is
// skipped. Terms and checks are compared only when both runs recorded them, so a run saved without
// them does not list every term or check as new.
std::vector<HistoryChange> RunChanges(const HistoryRun& from, const HistoryRun& to) {
    std::vector<HistoryChange> changes;
    const bool compareTerms = from.Store.TermLimit > 0 && to.Store.TermLimit > 0;
    const bool compareChecks = from.Store.WithChecks && to.Store.WithChecks;
    for (size_t p = 0; p < to.Store.RunUrls.size() && p < to.Store.Pages.size(); ++p) {
        const std::string& address = to.Store.RunUrls[p];
        const auto found = std::find(from.Store.RunUrls.begin(), from.Store.RunUrls.end(), address);
        if (found == from.Store.RunUrls.end()) continue;
        const auto index = static_cast<size_t>(found - from.Store.RunUrls.begin());
        if (index >= from.Store.Pages.size()) continue;
        const PageResult& was = from.Store.Pages[index];
        const PageResult& is = to.Store.Pages[p];
        HistoryChange base;
        base.Page = p + 1;
        base.Address = address;
        const PageSummary& a = was.Figures.Summary;
        const PageSummary& b = is.Figures.Summary;
        // Each page's changes come out together, in this fixed order, which the grouping by page
        // in ChangesText relies on.
        AddChange(changes, base, "status_code", {}, a.StatusCode, b.StatusCode);
        FailureChange(changes, base, was.Failure, is.Failure);
        AddChange(changes, base, "truncated", {}, was.Truncated, is.Truncated);
        AddChange(changes, base, "text_length", {}, a.TextLength, b.TextLength);
        AddChange(changes, base, "significant_words", {}, a.SignificantWords, b.SignificantWords);
        AddChange(changes, base, "ignored_words", {}, a.IgnoredWords, b.IgnoredWords);
        for (int row = 1; row <= DisplayRowCount; ++row) {
            const ElementStats& x = was.Figures.Rows[row];
            const ElementStats& y = is.Figures.Rows[row];
            const std::string label = ElementRows[row].Label;
            AddChange(changes, base, "blocks", label, x.Blocks, y.Blocks, x.Density, y.Density);
            AddChange(changes, base, "words", label, x.Words, y.Words, x.Density, y.Density);
            AddChange(changes, base, "occurrences", label, x.Occurrences, y.Occurrences, x.Density, y.Density);
            // A density change carries the density itself as its colour source, like the other
            // measures of the same row.
            AddChange(changes, base, "density", label, x.Density, y.Density, x.Density, y.Density);
        }
        if (compareTerms) TermChanges(changes, base, was, is);
        if (compareChecks) CheckChanges(changes, base, was, is);
    }
    return changes;
}

// A term only colours the newer side, when it is new. A check only colours the newer side: a check
// that is gone gets kBest, a new one is coloured by its severity, and one that merely changed is
// not coloured. Page-wide measures (empty Row) and changes without a density get none.
std::optional<int> HistoryCellColourIndex(const HistoryChange& change, bool to) {
    constexpr int kBest = 0;
    constexpr int kWarning = 6;
    constexpr int kError = 9;
    if (change.Measure == "term") return to && !change.From && change.To ? std::optional<int>(kBest) : std::nullopt;
    if (change.Measure == "check") {
        if (!to) return std::nullopt;
        if (!change.To) return kBest;
        if (change.From) return std::nullopt;
        return change.ToText == SeverityName(CheckSeverity::Error) ? kError : kWarning;
    }
    if (change.Row.empty()) return std::nullopt;
    const int32_t density = to ? change.ToDensity : change.FromDensity;
    if (density < 0) return std::nullopt;
    return DensityColourIndex(density);
}

// A measure with no caption here is shown under its own name.
std::string HistoryMeasureCaption(const std::string& measure) {
    if (measure == "status_code") return "Code retour";
    if (measure == "failure") return "Échec du chargement";
    if (measure == "truncated") return "Page coupée";
    if (measure == "text_length") return "Taille du fichier";
    if (measure == "significant_words") return "Mots significatifs";
    if (measure == "ignored_words") return "Mots ignorés";
    if (measure == "blocks") return std::string(MeasureCaptions[0]);
    if (measure == "words") return std::string(MeasureCaptions[1]);
    if (measure == "occurrences") return std::string(MeasureCaptions[2]);
    if (measure == "density") return std::string(MeasureCaptions[3]);
    if (measure == "term") return "Mot fréquent";
    if (measure == "check") return "Contrôle";
    return measure;
}

// For a check, a missing value reads "corrigé" on the newer side and "absent" on the older one,
// and a count is appended only when above 0. A missing value of any other measure except a term
// shows as "-".
std::string HistoryValueText(const HistoryChange& change, bool to) {
    const std::optional<int64_t>& value = to ? change.To : change.From;
    if (change.Measure == "term") return value ? std::to_string(*value) : std::string("absent");
    if (change.Measure == "check") {
        if (!value) return to ? "corrigé" : "absent";
        const std::string& severity = to ? change.ToText : change.FromText;
        std::string text = SeverityText(SeverityNamed(severity));
        if (*value > 0) text += " (" + std::to_string(*value) + ")";
        return text;
    }
    if (!value) return "-";
    if (change.Measure == "failure") return FailureCaption(to ? change.ToText : change.FromText);
    if (change.Measure == "truncated") return *value != 0 ? "oui" : "non";
    if (change.Measure == "density") return DensityText(static_cast<int32_t>(*value));
    if (change.Measure == "text_length") return SizeText(static_cast<int32_t>(*value));
    return std::to_string(*value);
}

// The output is UTF-8; addresses and row labels are converted from Windows-1252. Runs with no
// common address, or with no changes, get a single line after the heading.
std::string ChangesText(const HistoryRun& from, const HistoryRun& to, const std::vector<HistoryChange>& changes) {
    std::string out = "Changements de l'analyse " + std::to_string(from.Number) + " (" + FrenchDateText(from.Time) +
                      ") à l'analyse " + std::to_string(to.Number) + " (" + FrenchDateText(to.Time) + ")\n";
    if (!RunsShareAnAddress(from, to)) return out + "Les deux analyses n'ont aucune adresse en commun.\n";
    if (changes.empty()) return out + "Aucun changement.\n";
    // The page number starts at 0 and pages count from 1, so the first change always opens with
    // its page header, and a new header appears each time the page changes.
    size_t page = 0;
    for (const HistoryChange& change : changes) {
        if (change.Page != page) {
            page = change.Page;
            out += "\nPage " + std::to_string(page) + " : " + Windows1252ToUtf8(change.Address) + "\n";
        }
        out += "  " + HistoryMeasureCaption(change.Measure);
        if (change.Measure == "term") {
            out += " « " + Windows1252ToUtf8(change.Row) + " »";
        } else if (!change.Row.empty()) {
            out += " " + Windows1252ToUtf8(change.Row);
        }
        out += " : " + HistoryValueText(change, false) + " → " + HistoryValueText(change, true) + "\n";
    }
    return out;
}

namespace {

// Missing sides become null. Failure is given by name, truncated as a boolean, a check as an
// object with severity and count, and every other measure, density included, as its raw integer.
std::string JsonValue(const HistoryChange& change, bool to) {
    const std::optional<int64_t>& value = to ? change.To : change.From;
    if (!value) return "null";
    if (change.Measure == "failure") return JsonUtf8String(to ? change.ToText : change.FromText);
    if (change.Measure == "truncated") return *value != 0 ? "true" : "false";
    if (change.Measure == "check") {
        return "{\"severity\": " + JsonUtf8String(to ? change.ToText : change.FromText) +
               ", \"count\": " + std::to_string(*value) + "}";
    }
    return std::to_string(*value);
}

}  // namespace

// Built by hand, with every string passed through JsonUtf8String after conversion to UTF-8. The
// changes list is written even without a common address; common_address tells the reader which
// case applies.
std::string ChangesJson(const HistoryRun& from, const HistoryRun& to, const std::vector<HistoryChange>& changes) {
    std::string out = "{\"from\": " + std::to_string(from.Number) + ", \"to\": " + std::to_string(to.Number) +
                      ", \"common_address\": " + (RunsShareAnAddress(from, to) ? "true" : "false") +
                      ", \"changes\": [";
    for (size_t i = 0; i < changes.size(); ++i) {
        const HistoryChange& change = changes[i];
        if (i > 0) out += ", ";
        out += "{\"page\": " + std::to_string(change.Page) + ", \"address\": " +
               JsonUtf8String(Windows1252ToUtf8(change.Address)) + ", \"measure\": " + JsonUtf8String(change.Measure) +
               ", \"row\": " + (change.Row.empty() ? std::string("null") : JsonUtf8String(Windows1252ToUtf8(change.Row))) +
               ", \"from\": " + JsonValue(change, false) + ", \"to\": " + JsonValue(change, true) + "}";
    }
    return out + "]}\n";
}
