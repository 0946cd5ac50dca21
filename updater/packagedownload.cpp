/*
 * Reads the length that a package download's answer announces from its header lines.
 */
#include "updater/packagedownload.h"

#include "text/asciitext.h"

std::optional<uint64_t> ContentLengthOf(const std::vector<std::string>& headerLines) {
    constexpr size_t kMaxDigits = 18;
    std::optional<uint64_t> length;
    for (const std::string& line : headerLines) {
        const size_t at = UpperCaseAscii(line).find("CONTENT-LENGTH");
        if (at == std::string::npos) continue;
        const size_t colon = line.find(':', at);
        if (colon == std::string::npos) continue;
        const std::string value = Trimmed(std::string_view(line).substr(colon + 1), " ");
        // At most 18 digits, so the value stays below 10^18 and fits in 64 bits; a value such as
        // "12a" skips the line.
        if (value.empty() || value.size() > kMaxDigits ||
            value.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A later valid line replaces an earlier one.
        length = std::stoull(value);
    }
    return length;
}
