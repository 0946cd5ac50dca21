#pragma once

// The CSV exports of "Exporter": the figures, terms and checks of a run, each file opening with
// what the run was (keyword, date, settings, addresses). Two forms: for French spreadsheets
// (";" between fields, decimal commas, UTF-8 with a byte-order mark, French headers) and for
// programs (the headless analyser's CSV under a header of its own).

#include <cstdint>
#include <string>

#include "workspace/analysisrun.h"

// What a run was, for the top of an export; the keyword as the run used it (Windows-1252).
struct ExportContext {
    std::string Keyword;
    bool RemoveAccents = true;
    bool SplitTypographic = false;
    int64_t Time = 0;  // seconds since 1970 (UTC)
};

// The date as the program shows it: "13/12/2026 14:05" (local time).
std::string FrenchDateText(int64_t time);

// "2026-12-13T14:05:00Z"
std::string IsoTimeText(int64_t time);

// For programs: "keyword,…", "date,…", "remove_accents,…", "split_typographic,…", one
// "address,N,…" line per page, an empty line, then the headless analyser's CSV. UTF-8, CR LF.
std::string PlainCsvExport(const RunStore& store, const ExportContext& context);

// For French spreadsheets: a byte-order mark, the run's description ("Mot clé", "Date",
// "Supprimer accent", "Couper aux apostrophes, guillemets et tirets typographiques", "URL 1"…),
// then the tables with French headers, ";" between fields and decimal commas: the figures of each
// row, why a page was not had whole ("Adresse;Code retour;Raison", when a page was not), the
// frequent terms, the gap with both pages' densities, the checks. CR LF.
std::string FrenchCsvExport(const RunStore& store, const ExportContext& context);
