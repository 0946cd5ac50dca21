#pragma once

// The reports of a run: a plain report per page, one JSON document, or CSV lines for
// spreadsheets; quenby-analyse prints them and the main window exports them. The frequent
// terms, their gap and the checks are added when the run asked for them.

#include <string>

#include "workspace/analysisrun.h"

// keyword: the text the run passed to the summary (after folding), Windows-1252. The text report
// shows at most 60 characters of a term; the JSON and the CSV give it whole.
std::string TextReport(const RunStore& store, const std::string& keyword);
std::string JsonReport(const RunStore& store, const std::string& keyword, bool removeAccents);

// A header line, then one line per page and display row: address, status, label, blocks, words,
// occurrences, density (empty when the keyword does not occur). UTF-8, CR LF line ends. When the
// run has terms, an empty line and the table of terms (address, term, count, density, then
// the count per display row), then one of the gap (term, count1, count2); when it has checks,
// an empty line and the table of checks (address, id, severity, text). A run that measured the
// main content adds, after the figures, a table of what was measured per scanned page (address,
// measured, main_content_found, page_significant_words, kept_percent).
std::string CsvReport(const RunStore& store);

// A CSV field, quoted (its quotes doubled) when it holds the separator, a quote or a line break.
std::string CsvField(const std::string& utf8, char separator = ',');

// A UTF-8 text as a JSON string: quotes, backslashes and control characters escaped.
std::string JsonUtf8String(const std::string& utf8);
