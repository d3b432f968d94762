// The byte lookup tables of the 1-bit image: masks for partial bytes and
// single pixels, ink counts and the position of the first and last ink pixel
// of a byte. Filled once at load, read-only afterwards.
#ifndef VORUDIZO_BITIMAGE_BIT_TABLES_H
#define VORUDIZO_BITIMAGE_BIT_TABLES_H

#include <cstdint>
#include <cstring>

namespace vorudizo {

extern std::uint8_t HeadMask[8];        // 0xFF >> n: pixels n..7
extern std::uint8_t TailMask[8];        // ~HeadMask[n]: pixels 0..n-1
extern std::uint8_t PixelMask[8];       // 0x80 >> n
extern std::uint8_t PixelClearMask[8];  // ~PixelMask[n]
extern std::uint8_t PopCount[256];      // ink pixels of a byte
extern std::uint8_t LeadingBlank[256];  // blank pixels before the first ink; 0 for 0
extern std::uint8_t TrailingBlank[256]; // blank pixels after the last ink; 0 for 0

// Fills the seven tables. Runs from a load-time constructor before any
// export can be called; calling it again rewrites the same values.
void InitBitTables();

// Ink pixels of each byte of a word, in that byte (0 .. 8), without relying
// on a population-count instruction; the counts of up to 31 words may be
// added before SumOfByteCounts.
inline std::uint64_t ByteInkCounts(std::uint64_t w) {
    w -= (w >> 1) & 0x5555555555555555ULL;
    w = (w & 0x3333333333333333ULL) + ((w >> 2) & 0x3333333333333333ULL);
    return (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
}
inline int SumOfByteCounts(std::uint64_t counts) {
    return static_cast<int>((counts * 0x0101010101010101ULL) >> 56);
}

// Ink pixels of eight bytes at once.
inline int WordPopCount(std::uint64_t w) { return SumOfByteCounts(ByteInkCounts(w)); }

// Ink pixels of the bytes [0, count) of `bytes`, with the processor's
// population-count instruction where it has one (asked once at load).
int CountInkBytes(const std::uint8_t* bytes, int count);
// Ink pixels of `keep` in a word of each of the rows [y0, y1): the `bytes`
// bytes (1 .. 8) from byte `byte` of the row, in pixel order from bit 63;
// only those bytes are read.
int CountKeptInkOfRows(std::uint8_t* const* rows, int y0, int y1, int byte, int bytes, std::uint64_t keep);

// A word loaded from eight bytes of a row, in pixel order: the first byte's
// first pixel in bit 63.
inline std::uint64_t PixelOrder(std::uint64_t w) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return w;
#else
    return __builtin_bswap64(w);
#endif
}

// The N bytes (1 .. 8) from p in the top bytes of a word in pixel order, the
// first byte on top and the rest 0; only those bytes are read.
template <int N>
std::uint64_t LoadLeadingBytes(const std::uint8_t* p) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, N);  // the first byte in the lowest byte on little-endian processors
    return PixelOrder(w);
}

// LoadLeadingBytes for a count n (0 .. 8) known only at run time.
inline std::uint64_t LoadLeadingBytes(const std::uint8_t* p, int n) {
    switch (n) {
    case 1: return LoadLeadingBytes<1>(p);
    case 2: return LoadLeadingBytes<2>(p);
    case 3: return LoadLeadingBytes<3>(p);
    case 4: return LoadLeadingBytes<4>(p);
    case 5: return LoadLeadingBytes<5>(p);
    case 6: return LoadLeadingBytes<6>(p);
    case 7: return LoadLeadingBytes<7>(p);
    case 8: return LoadLeadingBytes<8>(p);
    default: return 0;
    }
}

}  // namespace vorudizo

#endif
