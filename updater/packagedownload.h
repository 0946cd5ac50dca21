#pragma once

// The download of a package: the length its answer announces, which sizes the progress bar.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The number of the last "Content-Length" line (the header name in any letter case), or
// nothing when no line gives a decimal length.
std::optional<uint64_t> ContentLengthOf(const std::vector<std::string>& headerLines);
