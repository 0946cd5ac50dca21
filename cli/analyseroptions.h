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
    bool mainContent = false;        // the figures of the main content only
    bool mainText = false;           // the main content's text instead of figures
    bool wordForms = false;          // a keyword word matches its French forms
    bool pageInfo = false;           // what each page tells search engines, and its readability
    size_t terms = 0;                // frequent terms kept per page, 0 for none
    int jobs = 1;                    // web pages fetched at once
    bool render = false;             // every page rendered by the browser
    bool renderWithoutSandbox = false;  // ... even when its sandbox cannot start
    int renderLimit = 30;            // seconds a rendering may take
    std::string keyword;             // Windows-1252
    std::vector<std::string> pages;  // as given on the command line
    std::string history;             // the history file the run is kept in; empty for none
    // --diff N M: the changes from run N to run M of the history, instead of an analysis.
    std::optional<std::pair<int64_t, int64_t>> diff;
};

inline constexpr const char* AnalyserUsage =
    "usage: quenby-analyse [--keep-accents] [--split-typographic] [--word-forms] [--main-content] [--terms N] "
    "[--checks] [--page-info] [--json | --csv] [--jobs N] [--render | --render-without-sandbox] "
    "[--render-limit SECONDS] [--history FILE] --keyword TEXT PAGE...\n"
    "       quenby-analyse --main-text PAGE...\n"
    "       quenby-analyse --history FILE --diff N M [--json]";

// The longest limit of a rendering, in seconds.
inline constexpr int MostRenderLimit = 300;

// What --render-without-sandbox prints on standard error (UTF-8).
inline constexpr const char* WithoutSandboxWarning =
    "Attention : les pages sont rendues par un navigateur sans son bac à sable. Les scripts des pages "
    "s'y exécutent sans cette protection : une faille du navigateur exploitée par une page donnerait "
    "alors accès à votre compte (vos fichiers, vos données). N'utilisez cette option que pour des pages "
    "de confiance ou sur une machine dédiée.";

// The most web pages fetched at once.
inline constexpr int MostAnalyserJobs = 64;

// The options, or nothing with error set to a one-line description of the problem.
std::optional<AnalyserOptions> ParseAnalyserOptions(const std::vector<std::string>& args, std::string& error);
