/*
 * Turns the command-line words into AnalyserOptions in one pass. Words that do not start with
 * "--", and every word after a lone "--", are pages. Flags set booleans, and options that take a
 * value read it from the next word or from after "=". After the pass, combinations are checked in
 * a fixed order: JSON with CSV, then the main-text mode, then the diff mode, and last the ordinary
 * analysis, which needs a keyword and a page. On any failure the message is put in error and
 * nullopt is returned.
 */
#include "cli/analyseroptions.h"

#include "text/windows1252.h"

namespace {

constexpr size_t kMostTerms = 100000;
constexpr size_t kMostRunNumber = 999999;

// A number from 1 to most, in decimal digits only.
bool ParseCount(const std::string& text, size_t most, size_t& count) {
    // More than six characters are refused before any digit is summed, so the value stays at most
    // 999999 and cannot overflow. Leading zeros pass: "007" gives 7.
    if (text.empty() || text.size() > 6) return false;
    size_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<size_t>(c - '0');
    }
    // count is written only on success, so a failed parse leaves the caller's value as it was.
    if (value < 1 || value > most) return false;
    count = value;
    return true;
}

// The value of an option given as "--name VALUE" or "--name=VALUE", at args[i]; false when
// it is missing.
bool OptionValue(const std::vector<std::string>& args, size_t& i, const std::string& name,
                 std::string& value) {
    // The bare name takes the next word and advances i past it. Otherwise the caller has matched
    // "name=", so the value starts after the "="; "--jobs=" gives an empty value, which is then
    // refused.
    if (args[i] == name) {
        if (i + 1 >= args.size()) return false;
        value = args[++i];
    } else {
        value = args[i].substr(name.size() + 1);
    }
    return true;
}

}  // namespace

std::optional<AnalyserOptions> ParseAnalyserOptions(const std::vector<std::string>& args,
                                                    std::string& error) {
    AnalyserOptions options;
    bool haveKeyword = false;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A word shorter than two characters, a lone "-" or "-x" is taken as a page, not an
        // option.
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            options.pages.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--keep-accents") {
            options.keepAccents = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--csv") {
            options.csv = true;
        } else if (arg == "--checks") {
            options.checks = true;
        } else if (arg == "--split-typographic") {
            options.splitTypographic = true;
        } else if (arg == "--main-content") {
            options.mainContent = true;
        } else if (arg == "--main-text") {
            options.mainText = true;
        } else if (arg == "--word-forms") {
            options.wordForms = true;
        } else if (arg == "--page-info") {
            options.pageInfo = true;
        } else if (arg == "--terms" || arg.rfind("--terms=", 0) == 0) {
            std::string value;
            if (arg == "--terms") {
                if (i + 1 >= args.size()) {
                    error = "the option --terms needs a number";
                    return std::nullopt;
                }
                value = args[++i];
            } else {
                value = arg.substr(std::string("--terms=").size());
            }
            if (!ParseCount(value, kMostTerms, options.terms)) {
                error = "the option --terms needs a number from 1 to " + std::to_string(kMostTerms);
                return std::nullopt;
            }
        } else if (arg == "--jobs" || arg.rfind("--jobs=", 0) == 0) {
            std::string value;
            size_t jobs = 0;
            if (!OptionValue(args, i, "--jobs", value) ||
                !ParseCount(value, static_cast<size_t>(MostAnalyserJobs), jobs)) {
                error = "the option --jobs needs a number from 1 to " + std::to_string(MostAnalyserJobs);
                return std::nullopt;
            }
            options.jobs = static_cast<int>(jobs);
        } else if (arg == "--render") {
            options.render = true;
        } else if (arg == "--render-without-sandbox") {
            options.render = true;
            options.renderWithoutSandbox = true;
        } else if (arg == "--render-limit" || arg.rfind("--render-limit=", 0) == 0) {
            std::string value;
            size_t seconds = 0;
            if (!OptionValue(args, i, "--render-limit", value) ||
                !ParseCount(value, static_cast<size_t>(MostRenderLimit), seconds)) {
                error = "the option --render-limit needs a number of seconds from 1 to " + std::to_string(MostRenderLimit);
                return std::nullopt;
            }
            options.renderLimit = static_cast<int>(seconds);
        } else if (arg == "--history" || arg.rfind("--history=", 0) == 0) {
            if (!OptionValue(args, i, "--history", options.history) || options.history.empty()) {
                error = "the option --history needs a file";
                return std::nullopt;
            }
        } else if (arg == "--diff") {
            size_t from = 0;
            size_t to = 0;
            // Both following words are checked before i moves past them, so a failed --diff
            // consumes nothing.
            if (i + 2 >= args.size() || !ParseCount(args[i + 1], kMostRunNumber, from) ||
                !ParseCount(args[i + 2], kMostRunNumber, to)) {
                error = "the option --diff needs two run numbers";
                return std::nullopt;
            }
            i += 2;
            options.diff = std::make_pair(static_cast<int64_t>(from), static_cast<int64_t>(to));
        } else if (arg == "--keyword" || arg.rfind("--keyword=", 0) == 0) {
            std::string value;
            if (arg == "--keyword") {
                if (i + 1 >= args.size()) {
                    error = "the option --keyword needs a text";
                    return std::nullopt;
                }
                value = args[++i];
            } else {
                value = arg.substr(std::string("--keyword=").size());
            }
            // haveKeyword records that the option was given, since the converted text may be
            // empty.
            options.keyword = Utf8ToWindows1252Lossy(value);
            haveKeyword = true;
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    if (options.json && options.csv) {
        error = "--json and --csv cannot be given together";
        return std::nullopt;
    }
    if (options.mainText) {
        // The text alone: nothing that would add figures to it.
        if (options.diff || options.json || options.csv || options.checks || options.terms > 0 ||
            !options.history.empty()) {
            error = "--main-text prints the text alone, without figures, reports or history";
        } else if (options.pages.empty()) {
            error = "no page given";
        } else {
            return options;
        }
        return std::nullopt;
    }
    // The diff mode reads two runs from the history file and analyses no page, so pages, a keyword
    // and main content are refused with it.
    if (options.diff) {
        if (options.history.empty()) {
            error = "--diff needs the history it reads (--history FILE)";
        } else if (!options.pages.empty() || haveKeyword || options.mainContent) {
            error = "--diff compares two runs of the history and analyses no page";
        } else if (options.csv) {
            error = "--diff gives text or JSON, not CSV";
        } else {
            return options;
        }
        return std::nullopt;
    }
    // This is the ordinary analysis, which needs both a keyword and at least one page.
    if (!haveKeyword) {
        error = "no keyword given (--keyword TEXT)";
        return std::nullopt;
    }
    if (options.pages.empty()) {
        error = "no page given";
        return std::nullopt;
    }
    return options;
}
