#pragma once

// Command line of quenby-analyse.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct AnalyserOptions {
    bool keepAccents = false;
    bool json = false;
    bool csv = false;
    bool checks = false;
    bool splitTypographic = false;
    size_t terms = 0;                // frequent terms kept per page, 0 for none
    int jobs = 1;                    // web pages fetched at once
    std::string keyword;             // Windows-1252
    std::vector<std::string> pages;  // as given on the command line
};

inline constexpr const char* AnalyserUsage =
    "usage: quenby-analyse [--keep-accents] [--split-typographic] [--terms N] [--checks] [--json | --csv] "
    "[--jobs N] --keyword TEXT PAGE...";

// The most web pages fetched at once.
inline constexpr int MostAnalyserJobs = 64;

// The options, or nothing with error set to a one-line description of the problem.
std::optional<AnalyserOptions> ParseAnalyserOptions(const std::vector<std::string>& args, std::string& error);
