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
// there), the last one overlapping the one before when n is not a multiple:
// ORing a byte twice changes nothing.
inline void OrRowBytes(Rows rows, int top, int bottom, int firstByte, int n, std::uint8_t* bytes) {
    std::memset(bytes, 0, static_cast<std::size_t>(n));
    const auto orWord = [bytes](const std::uint8_t* row, int k) {
        std::uint64_t acc;
        std::uint64_t w;
        std::memcpy(&acc, bytes + k, sizeof acc);
        std::memcpy(&w, row + k, sizeof w);
        acc |= w;
        std::memcpy(bytes + k, &acc, sizeof acc);
    };
    if (n < 8) {
        for (int y = top; y < bottom; ++y) {
            const std::uint8_t* row = rows[y] + firstByte;
            for (int k = 0; k < n; ++k) bytes[k] = static_cast<std::uint8_t>(bytes[k] | row[k]);
        }
        return;
    }
#if defined(__SSE2__)
    if (n >= 16) {
        const auto orBlock = [bytes](const std::uint8_t* row, int k) {
            const __m128i acc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + k), _mm_or_si128(acc, w));
        };
        for (int y = top; y < bottom; ++y) {
            const std::uint8_t* row = rows[y] + firstByte;
            for (int k = 0; k + 16 <= n; k += 16) orBlock(row, k);
            if (n % 16 != 0) orBlock(row, n - 16);
        }
        return;
    }
#endif
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* row = rows[y] + firstByte;
        for (int k = 0; k + 8 <= n; k += 8) orWord(row, k);
        if (n % 8 != 0) orWord(row, n - 8);
    }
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
