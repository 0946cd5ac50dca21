#pragma once

// Command line of quenby-analyse.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <optional>
#include <string>
#include <vector>

struct AnalyserOptions {
    bool keepAccents = false;
    bool json = false;
    bool csv = false;
    bool checks = false;
    bool splitTypographic = false;
    bool wordForms = false;
    bool pageInfo = false;
    size_t terms = 0;                // frequent terms kept per page, 0 for none
    int jobs = 1;                    // web pages fetched at once
    std::string keyword;             // Windows-1252
    std::vector<std::string> pages;  // as given on the command line
    std::string history;             // the history file the run is kept in; empty for none
    // --diff N M: the changes from run N to run M of the history, instead of an analysis.
    std::optional<std::pair<int64_t, int64_t>> diff;
};

inline constexpr const char* AnalyserUsage =
    "usage: quenby-analyse [--keep-accents] [--split-typographic] [--word-forms] [--terms N] [--checks] "
    "[--page-info] [--json | --csv] "
    "[--jobs N] [--history FILE] --keyword TEXT PAGE...\n"
    "       quenby-analyse --history FILE --diff N M [--json]";

// The most web pages fetched at once.
inline constexpr int MostAnalyserJobs = 64;

// The options, or nothing with error set to a one-line description of the problem.
std::optional<AnalyserOptions> ParseAnalyserOptions(const std::vector<std::string>& args, std::string& error);
