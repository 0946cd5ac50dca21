#include "cli/analyseroptions.h"

#include "text/windows1252.h"

namespace {

constexpr size_t kMostTerms = 100000;

// A number from 1 to most, in decimal digits only.
bool ParseCount(const std::string& text, size_t most, size_t& count) {
    if (text.empty() || text.size() > 6) return false;
    size_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<size_t>(c - '0');
    }
    if (value < 1 || value > most) return false;
    count = value;
    return true;
}

// The value of an option given as "--name VALUE" or "--name=VALUE", at args[i]; false when
// it is missing.
bool OptionValue(const std::vector<std::string>& args, size_t& i, const std::string& name,
                 std::string& value) {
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
