#pragma once

// Finding a byte in a run of bytes.

#include <cstddef>
#include <cstring>

// The first c in [from, to), or to.
inline const char* FindByte(const char* from, const char* to, char c) {
    if (from == to) return to;
    const void* at = std::memchr(from, c, static_cast<size_t>(to - from));
    return at != nullptr ? static_cast<const char*>(at) : to;
}
