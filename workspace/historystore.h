#pragma once

// The history of analyses: every finished run kept in a local SQLite database (its date,
// addresses, keyword, settings, and each page's figures, terms and checks), listed newest first,
// filtered, opened again, and compared with another run of the same address. One transaction per
// run, so a crash or a full disk never leaves half a run. A file that cannot be used (damaged,
// written by a newer version, read-only) is set aside under another name and a new history
// started; when no history can be written at all, the runs of the session are kept in memory.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "workspace/analysisrun.h"

// A run as the history keeps it; the texts are Windows-1252, as the run used them.
struct HistoryRun {
    int64_t Number = 0;  // given by the history when the run is kept
    int64_t Time = 0;    // seconds since 1970 (UTC)
    std::string Keyword;  // as the run passed it to the summary (folded when accents are removed)
    bool RemoveAccents = true;
    bool SplitTypographic = false;
    RunStore Store;  // the addresses and each page's results
};

// One line of the list of runs.
struct HistoryEntry {
    int64_t Number = 0;
    int64_t Time = 0;
    std::string Keyword;                 // UTF-8
    std::vector<std::string> Addresses;  // UTF-8
};

// What the list shows: runs whose addresses and keyword hold these texts (UTF-8, letters A to Z
// compared without regard to case); an empty text matches every run.
struct HistoryFilter {
    std::string Address;
    std::string Keyword;
};

// A failure of the history store, in French.
class HistoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct sqlite3;

class HistoryStore {
public:
    // The version of the tables this build writes; a file of an older version is brought up to it.
    static constexpr int SchemaVersion = 2;
    // How long runs are kept when nothing else was chosen.
    static constexpr int DefaultKeepDays = 365;

    // Opens the history at path, creating it (and its folder) when missing. Never throws: a file
    // that cannot be used is set aside and a new one started, or the runs are kept in memory, and
    // Notice() says so. now: the current time, for the runs past their keeping time.
    explicit HistoryStore(const std::string& path, int64_t now = CurrentTime());
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // What happened to a file that could not be opened, in French; empty when all went well.
    const std::string& Notice() const { return notice_; }
    // True when the runs are only kept in memory, for this session.
    bool InMemory() const { return inMemory_; }
    const std::string& Path() const { return path_; }

    // Keeps a run whole or not at all; gives its number. Throws HistoryError when it could not be
    // written (the history is as it was before).
    int64_t Save(const HistoryRun& run);

    // The runs matching the filter, newest first; at most limit of them (0: all).
    std::vector<HistoryEntry> List(const HistoryFilter& filter = {}, size_t limit = 0) const;

    // A run as it was kept, or nothing when there is no run of that number.
    std::optional<HistoryRun> Load(int64_t number) const;

    // How many days runs are kept (1 to 36500), and its change, which removes the runs older
    // than that at once.
    int KeepDays() const;
    void SetKeepDays(int days, int64_t now = CurrentTime());
    // Removes the runs older than the keeping time; gives how many went.
    int RemoveOldRuns(int64_t now = CurrentTime());
    // "Effacer l'historique": removes every run.
    void Clear();

    static int64_t CurrentTime();

private:
    bool OpenFile(const std::string& path, std::string& why);
    void OpenInMemory();
    void Prepare();  // creates or brings the tables up to date; throws HistoryError
    void SetAside(const std::string& why);
    void Execute(const char* sql) const;

    sqlite3* db_ = nullptr;
    std::string path_;
    std::string notice_;
    bool inMemory_ = false;
};

// What changed from one run to another, page by page, for the pages of the second run whose
// address the first run also analysed.
struct HistoryChange {
    size_t Page = 0;      // 1-based, in the second run
    std::string Address;  // Windows-1252
    // "status_code", "text_length", "significant_words", "ignored_words"; "failure" (values the
    // FetchFailure, texts its name in the reports, empty for none); "truncated" (0 or 1);
    // "blocks", "words", "occurrences", "density" of a display row; "term" (Row is the term,
    // values its count); "check" (Row is its name, values its severity).
    std::string Measure;
    std::string Row;  // a display row label, a term (Windows-1252) or a check name; empty for a page figure
    // Values; nothing when absent from that run (a term or a check that appeared or went).
    std::optional<int64_t> From;
    std::optional<int64_t> To;
    // For the checks: "error", "warning", "info", empty when absent; for a failure, its name.
    std::string FromText;
    std::string ToText;
    // For the measures of a display row: that row's density in each run (-1 without the keyword),
    // which colours the values as the grids do.
    int32_t FromDensity = -1;
    int32_t ToDensity = -1;
};

// True when both runs analysed at least one address in common.
bool RunsShareAnAddress(const HistoryRun& from, const HistoryRun& to);

std::vector<HistoryChange> RunChanges(const HistoryRun& from, const HistoryRun& to);

// The caption of a measure of a change ("Nbr de mots", "Code retour", "Mot fréquent"…) and a
// value of a change as the views show it ("12%", "- %", "absent", "corrigé"…), UTF-8.
std::string HistoryMeasureCaption(const std::string& measure);
std::string HistoryValueText(const HistoryChange& change, bool to);

// The index on the density colour scale of a value of a change, as the grids colour it: a
// display row's measures by that row's density in that run; a term that appeared and a check
// fixed in the best colour, a new check in the colour of its severity; nothing for no colour.
std::optional<int> HistoryCellColourIndex(const HistoryChange& change, bool to);

// The changes as text ("Page …", one line per change) and as JSON ({"from": N, "to": M,
// "changes": [{"page", "address", "measure", "row", "from", "to"}, …]}).
std::string ChangesText(const HistoryRun& from, const HistoryRun& to, const std::vector<HistoryChange>& changes);
std::string ChangesJson(const HistoryRun& from, const HistoryRun& to, const std::vector<HistoryChange>& changes);

// A run of the history as the history keeps it, from a run that just ended.
HistoryRun HistoryRunOf(const RunStore& store, const std::string& keyword, bool removeAccents,
                        bool splitTypographic, int64_t time = HistoryStore::CurrentTime());
