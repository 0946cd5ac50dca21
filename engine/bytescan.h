#pragma once

// Finding a byte in a run of bytes: sixteen bytes compared at once where the processor can,
// without the cost of a call, since most runs of a page (a tag, the text between two tags) are
// short.

#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bytescan {

#if defined(__SSE2__)
// Bits of the bytes of 16 at p equal to a or b.
inline unsigned Matches(const char* p, __m128i a, __m128i b) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(sixteen, a), _mm_cmpeq_epi8(sixteen, b))));
}
#endif

}  // namespace bytescan

// The first a or b in [from, to), or to.
inline const char* FindEither(const char* from, const char* to, char a, char b) {
    constexpr std::ptrdiff_t kWidth = 16;
#if defined(__SSE2__)
    if (to - from >= kWidth) {
        const __m128i va = _mm_set1_epi8(a);
        const __m128i vb = _mm_set1_epi8(b);
        for (; to - from >= kWidth; from += kWidth) {
            if (const unsigned found = bytescan::Matches(from, va, vb); found != 0)
                return from + std::countr_zero(found);
        }
        if (from == to) return to;
        // The last sixteen bytes, of which those before from were already looked at.
        const std::ptrdiff_t seen = kWidth - (to - from);
        const unsigned found = bytescan::Matches(to - kWidth, va, vb) >> seen;
        return found != 0 ? from + std::countr_zero(found) : to;
    }
#endif
    for (; from < to; ++from) {
        if (*from == a || *from == b) return from;
    }
    return to;
}

// The first c in [from, to), or to.
inline const char* FindByte(const char* from, const char* to, char c) {
    return FindEither(from, to, c, c);
}

// The first byte from 80 up in [from, to), or to: sixty-four bytes looked at together where the
// processor can, since a page is most often ASCII for long runs, or to its end.
inline const char* FindHighByte(const char* from, const char* to) {
#if defined(__SSE2__)
    constexpr std::ptrdiff_t kBlock = 64;
    const auto load = [](const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    for (; to - from >= kBlock; from += kBlock) {
        const __m128i any = _mm_or_si128(_mm_or_si128(load(from), load(from + 16)),
                                         _mm_or_si128(load(from + 32), load(from + 48)));
        if (_mm_movemask_epi8(any) != 0) break;
    }
    for (; to - from >= 16; from += 16) {
        if (const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(load(from))); high != 0)
            return from + std::countr_zero(high);
    }
#endif
    for (; from < to; ++from) {
        if (static_cast<unsigned char>(*from) >= 0x80) return from;
    }
    return to;
}
