// Which columns of a band of rows hold ink: the rows' bytes ORed together,
// and the runs of set bits of the result found a word at a time.
#ifndef VORUDIZO_BITIMAGE_COLUMN_INK_H
#define VORUDIZO_BITIMAGE_COLUMN_INK_H

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "bitimage/bit_tables.h"
#include "bitimage/pixel_tests.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorudizo {

// bytes[0 .. n) = the OR of the bytes [firstByte, firstByte + n) of the rows
// [top, bottom); only those bytes of the rows are read. A span of eight
// bytes or more is ORed in whole words (16 bytes at a time where SSE2 is
// there); when n is not a multiple of that step, the last step's bytes are
// read overlapping the step before and ORed into a register of their own,
// put into `bytes` once at the end: ORing a byte twice changes nothing, and
// no load has to wait on a store it partly overlaps.
inline void OrRowBytes(Rows rows, int top, int bottom, int firstByte, int n, std::uint8_t* bytes) {
    std::memset(bytes, 0, static_cast<std::size_t>(n));
    if (n < 8) {
        for (int y = top; y < bottom; ++y) {
            const std::uint8_t* row = rows[y] + firstByte;
            for (int k = 0; k < n; ++k) bytes[k] = static_cast<std::uint8_t>(bytes[k] | row[k]);
        }
        return;
    }
    const auto load = [](const std::uint8_t* p) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    const auto orInto = [&](int k, std::uint64_t w) {
        std::uint64_t acc = load(bytes + k);
        acc |= w;
        std::memcpy(bytes + k, &acc, sizeof acc);
    };
    if (n < 16) {
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        for (int y = top; y < bottom; ++y) {
            const std::uint8_t* row = rows[y] + firstByte;
            head |= load(row);
            tail |= load(row + n - 8);
        }
        orInto(0, head);
        orInto(n - 8, tail);
        return;
    }
#if defined(__SSE2__)
    const auto loadBlock = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const int whole = n & ~15;
    __m128i tail = _mm_setzero_si128();
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* row = rows[y] + firstByte;
        for (int k = 0; k < whole; k += 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + k), _mm_or_si128(loadBlock(bytes + k), loadBlock(row + k)));
        }
        if (whole != n) tail = _mm_or_si128(tail, loadBlock(row + n - 16));
    }
    if (whole != n) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + n - 16), _mm_or_si128(loadBlock(bytes + n - 16), tail));
    }
#else
    const int whole = n & ~7;
    std::uint64_t tail = 0;
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* row = rows[y] + firstByte;
        for (int k = 0; k < whole; k += 8) orInto(k, load(row + k));
        if (whole != n) tail |= load(row + n - 8);
    }
    if (whole != n) orInto(n - 8, tail);
#endif
}

// The first position of [from, to) whose bit in `bits` is `set`, or to;
// position p is bit 7 - (p & 7) of byte p >> 3. Words are read whole, so
// `bits` must have eight readable bytes from byte (to - 1) >> 3 on; bits at
// or past `to` are never looked at.
inline int NextBit(const std::uint8_t* bits, int from, int to, bool set) {
    int p = from;
    while (p < to) {
        std::uint64_t w;
        std::memcpy(&w, bits + (p >> 3), sizeof w);
        w = PixelOrder(w) << (p & 7);
        if (!set) w = ~w;
        const int valid = std::min(64 - (p & 7), to - p);
        if (valid < 64) w &= ~(~std::uint64_t{0} >> valid);
        if (w != 0) return p + __builtin_clzll(w);
        p += valid;
    }
    return to;
}

// Calls visit(s, e) for each run [s, e) of set bits among the positions
// [from, to) of `bits`, in order; `bits` as for NextBit.
template <typename Visit>
void ForEachBitRun(const std::uint8_t* bits, int from, int to, Visit visit) {
    int s = NextBit(bits, from, to, true);
    while (s < to) {
        const int e = NextBit(bits, s, to, false);
        visit(s, e);
        s = NextBit(bits, e, to, true);
    }
}

}  // namespace vorudizo

#endif
