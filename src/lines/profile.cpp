// Projection profiles: the byte-wise row profile, the two straight column
// profiles (left to right, right to left) and the slanted row and column
// profiles that follow the context's slant.
#include "lines/profile.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bitimage/bit_tables.h"

namespace vorudizo {

namespace {

constexpr int kBitsPerByte = 8;  // pixels

// Ink of one row span; first < 0 when the span holds no ink.
struct SpanInk {
    int count;
    int first;  // x of the first ink pixel
    int end;    // one past the x of the last ink pixel
};

int FirstInkAt(int byte, std::uint8_t m) { return byte * kBitsPerByte + LeadingBlank[m]; }
int EndInkAt(int byte, std::uint8_t m) { return byte * kBitsPerByte + kBitsPerByte - TrailingBlank[m]; }

std::uint64_t LoadWord(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The first byte of [from, to) that is not 0, or -1; blank stretches are
// passed 32 bytes at a time where SSE2 is there, else eight.
int FirstInkedByte(const std::uint8_t* row, int from, int to) {
    int j = from;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (j + 32 <= to) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j + 16));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(a, b), zero)) != 0xFFFF) break;
        j += 32;
    }
#endif
    while (j + 8 <= to && LoadWord(row + j) == 0) j += 8;
    for (; j < to; ++j)
        if (row[j] != 0) return j;
    return -1;
}

// The last byte of [from, to) that is not 0, or -1.
int LastInkedByte(const std::uint8_t* row, int from, int to) {
    int j = to;
    while (j - 8 >= from && LoadWord(row + j - 8) == 0) j -= 8;
    for (--j; j >= from; --j)
        if (row[j] != 0) return j;
    return -1;
}

// Scans [x0, x1) of one row: forward to the first ink byte, backward from
// the span's end to the last one (blank stretches eight bytes at a time),
// and only then the bytes between them. Reads nothing outside the span's
// bytes; the byte x1 >> 3 is not read when x1 is a multiple of 8.
SpanInk ScanRowSpan(const std::uint8_t* row, int x0, int x1) {
    SpanInk ink{0, -1, -1};
    if (x0 >= x1) return ink;
    const int lb = x0 >> 3;
    const int rb = x1 >> 3;
    const bool partialLast = (x1 & 7) != 0;
    // With lb == rb the span lies inside one byte and x1 & 7 > x0 & 7.
    std::uint8_t m = row[lb] & HeadMask[x0 & 7];
    if (lb == rb) m &= TailMask[x1 & 7];

    int firstByte = -1;
    if (m != 0) {
        firstByte = lb;
    } else if (lb != rb) {
        firstByte = FirstInkedByte(row, lb + 1, rb);
        if (firstByte >= 0) m = row[firstByte];
        if (firstByte < 0 && partialLast) {
            const std::uint8_t last = row[rb] & TailMask[x1 & 7];
            if (last != 0) return SpanInk{PopCount[last], FirstInkAt(rb, last), EndInkAt(rb, last)};
        }
    }
    if (firstByte < 0) return ink;

    ink.count = PopCount[m];
    ink.first = FirstInkAt(firstByte, m);
    ink.end = EndInkAt(firstByte, m);
    if (lb == rb) return ink;

    int lastByte = firstByte;
    const std::uint8_t last = partialLast ? static_cast<std::uint8_t>(row[rb] & TailMask[x1 & 7]) : 0;
    if (last != 0) {
        lastByte = rb;
        ink.end = EndInkAt(rb, last);
        ink.count += PopCount[last];
    } else {
        const int j = LastInkedByte(row, firstByte + 1, rb);
        if (j >= 0) {
            lastByte = j;
            ink.end = EndInkAt(j, row[j]);
            ink.count += PopCount[row[j]];
        }
    }
    if (lastByte > firstByte + 1) ink.count += CountInkBytes(row + firstByte + 1, lastByte - firstByte - 1);
    return ink;
}

// The pixels [x, x + n) of a row, 0 < n <= 57, from bit 63 down, the rest
// zero; one word read whole when eight of the row's `readable` bytes lie
// from byte x >> 3 on, otherwise only the bytes that hold the pixels.
inline std::uint64_t SlicePixels(const std::uint8_t* row, int x, int n, int readable) {
    const int b0 = x >> 3;
    std::uint64_t w = 0;
    if (b0 + 8 <= readable) {
        std::memcpy(&w, row + b0, sizeof w);
#if !(defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
        w = __builtin_bswap64(w);
#endif
    } else {
        const int bytes = ((x & 7) + n + 7) >> 3;
        for (int j = 0; j < bytes; ++j) w |= std::uint64_t{row[b0 + j]} << (56 - 8 * j);
    }
    return (w << (x & 7)) & (~std::uint64_t{0} << (64 - n));
}

// ScanRowSpan for the slices of the slanted profiles, which are mostly
// short: a slice of up to 57 pixels is read through one word, one of up to
// 114 through two.
inline SpanInk ScanSlice(const std::uint8_t* row, int x0, int x1, int readable) {
    const int n = x1 - x0;
    if (n > 0 && n <= 57) {
        const std::uint64_t w = SlicePixels(row, x0, n, readable);
        if (w == 0) return SpanInk{0, -1, -1};
        return SpanInk{WordPopCount(w), x0 + __builtin_clzll(w), x0 + 64 - __builtin_ctzll(w)};
    }
    if (n > 57 && n <= 2 * 57) {
        const std::uint64_t a = SlicePixels(row, x0, 57, readable);
        const std::uint64_t b = SlicePixels(row, x0 + 57, n - 57, readable);
        if ((a | b) == 0) return SpanInk{0, -1, -1};
        const int first = a != 0 ? x0 + __builtin_clzll(a) : x0 + 57 + __builtin_clzll(b);
        const int end = b != 0 ? x0 + 57 + 64 - __builtin_ctzll(b) : x0 + 64 - __builtin_ctzll(a);
        return SpanInk{WordPopCount(a) + WordPopCount(b), first, end};
    }
    return ScanRowSpan(row, x0, x1);
}

// Ink of column x in the rows [y0, y1); first < 0 when there is none.
struct ColumnInk {
    int count;
    int first;  // row of the first ink pixel
    int last;   // row of the last ink pixel itself
};

ColumnInk ScanColumnSpan(Rows rows, int x, int y0, int y1) {
    const std::uint8_t mask = PixelMask[x & 7];
    const int byte = x >> 3;
    ColumnInk ink{0, -1, -1};
    for (int y = y0; y < y1; ++y) {
        if ((rows[y][byte] & mask) == 0) continue;
        if (ink.first < 0) ink.first = y;
        ink.last = y;
        ++ink.count;
    }
    return ink;
}

// Sixteen bytes of a row, as two 64-bit lanes for the bit-plane adders and
// as eight 16-bit lanes for the widening counters; GCC and Clang map both
// onto vector registers where the machine has them.
typedef std::uint64_t BlockBits __attribute__((vector_size(16)));
typedef std::uint16_t BlockLanes __attribute__((vector_size(16)));
constexpr int kBlockBytes = 16;
constexpr int kGroupRows = 16;  // rows taken into the bit-plane counters at once

// Carry-save adder of three bit planes: for every bit, 2 * high + low is
// the sum of the three.
inline void AddPlanes(BlockBits a, BlockBits b, BlockBits c, BlockBits* high, BlockBits* low) {
    const BlockBits u = a ^ b;
    *high = (a & b) | (u & c);
    *low = u ^ c;
}

// The first n bytes of p (0 < n < 16) in the block's first n bytes, the
// rest zero, reading no byte past p + n: overlapping loads shifted into
// place, so that a block cut by the rectangle's edge costs a few
// instructions rather than a copy of variable length.
inline BlockBits LoadPartialBlock(const std::uint8_t* p, int n) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;
    if (n >= 8) {
        std::memcpy(&lo, p, sizeof lo);
        if (n > 8) {
            std::memcpy(&hi, p + n - 8, sizeof hi);
            hi >>= 8 * (16 - n);  // drops the bytes below p + 8
        }
    } else if (n >= 4) {
        std::uint32_t a;
        std::uint32_t b;
        std::memcpy(&a, p, sizeof a);
        std::memcpy(&b, p + n - 4, sizeof b);
        lo = a | ((std::uint64_t{b} >> (8 * (8 - n))) << 32);
    } else {
        for (int j = 0; j < n; ++j) lo |= std::uint64_t{p[j]} << (8 * j);
    }
    return BlockBits{lo, hi};
#else
    std::uint8_t bytes[kBlockBytes] = {};
    for (int j = 0; j < n; ++j) bytes[j] = p[j];
    BlockBits v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
#endif
}

// Column profile entries built a row at a time, which reads the page in
// memory order rather than down each column. The columns go in chunks of
// kChunkBytes bytes. In each block of 16 bytes, groups of 16 rows go
// through a tree of carry-save adders into four bit planes (ones, twos,
// fours, eights); the tree's carry out, one bit for 16 ink pixels of a
// column, goes into counters that widen as they fill: 2-bit fields (even
// and odd bits apart) take 3 carries, 4-bit fields 5 of those sums, 8-bit
// fields 17 of these (255 carries), and then the entries take them,
// times 16. The four planes are added last. Bits of the edge bytes outside
// the rectangle are counted but never written.
//
// The same pass yields which columns a group inks (those whose planes
// change or carry out), and from that the first and last ink rows: a
// column the group inks for the first time has its first row looked up in
// the group's 16 rows at once. The groups' ink masks are kept for a band
// of kBandGroups groups; when the band is done, its columns are met from
// its last group up, and only the rows of a group that is some column's
// last in the band are read, bottom up, for the columns' last ink rows (a
// later band overwrites them). The cost so stays that of the area,
// whatever the glyphs' shapes.
void BuildColumnEntries(Rows rows, ProfileEntry* profile, const Rect& rect, bool reversed) {
    assert(rect.left <= rect.right && rect.top <= rect.bottom);
    const int width = rect.right - rect.left;
    for (int i = 0; i < width; ++i) profile[i] = ProfileEntry{0, rect.top, rect.top};
    if (width == 0 || rect.top == rect.bottom) return;
    const auto entry = [&](int x) -> ProfileEntry& { return profile[reversed ? rect.right - 1 - x : x - rect.left]; };

    constexpr int kChunkBytes = 256;
    // Stands in for the rows past the rectangle's bottom in its last group.
    static const std::uint8_t kBlankRow[kChunkBytes] = {};
    constexpr int kBandGroups = 64;  // groups whose ink masks are kept at once
    const int firstByte = rect.left >> 3;
    const int lastByte = (rect.right - 1) >> 3;
    for (int chunk = firstByte; chunk <= lastByte; chunk += kChunkBytes) {
        const int n = std::min(kChunkBytes, lastByte + 1 - chunk);
        // Adds c ink pixels to column x, which counts only inside the rectangle.
        const auto addInk = [&](int x, int c) {
            if (c != 0 && x >= rect.left && x < rect.right) entry(x).inkCount += c;
        };

        const int fullBlocks = n / kBlockBytes;
        const int tailBytes = n % kBlockBytes;  // of a last, partial block
        const int blocks = fullBlocks + (tailBytes != 0);
        constexpr int kBlocks = kChunkBytes / kBlockBytes;
        BlockBits ones[kBlocks] = {};
        BlockBits twos[kBlocks] = {};
        BlockBits fours[kBlocks] = {};
        BlockBits eights[kBlocks] = {};
        BlockLanes pairs[2][kBlocks] = {};              // [k & 1]: 2-bit fields, bits k and k + 2 ...
        BlockLanes nibbles[4][kBlocks] = {};            // [k & 3]: 4-bit fields, bits k and k + 4
        BlockLanes planes[kBitsPerByte][kBlocks] = {};  // [k]: 8-bit fields, bit k
        const BlockLanes m1 = {0x5555, 0x5555, 0x5555, 0x5555, 0x5555, 0x5555, 0x5555, 0x5555};
        const BlockLanes m2 = {0x3333, 0x3333, 0x3333, 0x3333, 0x3333, 0x3333, 0x3333, 0x3333};
        const BlockLanes m4 = {0x0F0F, 0x0F0F, 0x0F0F, 0x0F0F, 0x0F0F, 0x0F0F, 0x0F0F, 0x0F0F};
        const BlockLanes m8 = {0x0101, 0x0101, 0x0101, 0x0101, 0x0101, 0x0101, 0x0101, 0x0101};
        const auto foldPairs = [&]() {
            for (int b = 0; b < blocks; ++b) {
                for (int odd = 0; odd < 2; ++odd) {
                    nibbles[odd][b] += pairs[odd][b] & m2;             // bits odd, odd + 4
                    nibbles[odd + 2][b] += (pairs[odd][b] >> 2) & m2;  // bits odd + 2, odd + 6
                    pairs[odd][b] = BlockLanes{};
                }
            }
        };
        const auto foldNibbles = [&]() {
            for (int b = 0; b < blocks; ++b) {
                for (int k = 0; k < 4; ++k) {
                    planes[k][b] += nibbles[k][b] & m4;
                    planes[k + 4][b] += (nibbles[k][b] >> 4) & m4;
                    nibbles[k][b] = BlockLanes{};
                }
            }
        };
        // The 8-bit fields, each carry worth 16 pixels, into the entries;
        // with `planesToo` the four bit planes as well.
        const auto flush = [&](bool planesToo) {
            for (int b = 0; b < blocks; ++b) {
                for (int k = 0; k < kBitsPerByte; ++k) {
                    std::uint8_t carries[kBlockBytes];
                    std::memcpy(carries, &planes[k][b], sizeof carries);
                    planes[k][b] = BlockLanes{};
                    std::uint8_t rest[kBlockBytes] = {};
                    if (planesToo) {
                        // Bit k of each byte of the four planes, weighted 1, 2, 4, 8.
                        const auto bitK = [&](const BlockBits& plane) { return (BlockLanes(plane) >> k) & m8; };
                        const BlockLanes sum =
                            bitK(ones[b]) | (bitK(twos[b]) << 1) | (bitK(fours[b]) << 2) | (bitK(eights[b]) << 3);
                        std::memcpy(rest, &sum, sizeof rest);
                    }
                    const int x0 = 8 * (chunk + kBlockBytes * b) + 7 - k;
                    for (int j = 0; j < kBlockBytes; ++j) addInk(x0 + 8 * j, 16 * carries[j] + rest[j]);
                }
            }
        };
        // Calls visit(x) for every column of block b set in mask that lies
        // inside the rectangle.
        const auto forColumns = [&](int b, const BlockBits& mask, auto visit) {
            std::uint8_t bytes[kBlockBytes];
            std::memcpy(bytes, &mask, sizeof bytes);
            for (int j = 0; j < kBlockBytes; ++j) {
                for (unsigned bits = bytes[j]; bits != 0; bits &= bits - 1) {
                    const int x = 8 * (chunk + kBlockBytes * b + j) + 7 - __builtin_ctz(bits);
                    if (x >= rect.left && x < rect.right) visit(x);
                }
            }
        };

        // One group of rows through block b, whose bytes group[i] + 16 * b
        // on start; `load` reads one row's block. A column whose ink the
        // group adds to changes its four planes or carries out (16 pixels
        // leave the planes as they were): inks[b] gets those columns.
        const std::uint8_t* group[kGroupRows];
        BlockBits inks[kBlocks];
        BlockBits seen[kBlocks] = {};  // columns inked so far
        BlockBits bandInks[kBandGroups][kBlocks];  // inks of the band's groups
        BlockBits bandAny[kBlocks] = {};             // columns the band inks
        int bandTop = rect.top;                      // first row of the band
        int bandGroups = 0;
        const auto addGroup = [&](int b, auto load) {
            const int at = kBlockBytes * b;
            BlockBits one = ones[b];
            BlockBits two = twos[b];
            BlockBits four = fours[b];
            BlockBits eight = eights[b];
            BlockBits twoA, twoB, fourA, fourB, eightA, eightB, sixteen;
            AddPlanes(one, load(group[0] + at), load(group[1] + at), &twoA, &one);
            AddPlanes(one, load(group[2] + at), load(group[3] + at), &twoB, &one);
            AddPlanes(two, twoA, twoB, &fourA, &two);
            AddPlanes(one, load(group[4] + at), load(group[5] + at), &twoA, &one);
            AddPlanes(one, load(group[6] + at), load(group[7] + at), &twoB, &one);
            AddPlanes(two, twoA, twoB, &fourB, &two);
            AddPlanes(four, fourA, fourB, &eightA, &four);
            AddPlanes(one, load(group[8] + at), load(group[9] + at), &twoA, &one);
            AddPlanes(one, load(group[10] + at), load(group[11] + at), &twoB, &one);
            AddPlanes(two, twoA, twoB, &fourA, &two);
            AddPlanes(one, load(group[12] + at), load(group[13] + at), &twoA, &one);
            AddPlanes(one, load(group[14] + at), load(group[15] + at), &twoB, &one);
            AddPlanes(two, twoA, twoB, &fourB, &two);
            AddPlanes(four, fourA, fourB, &eightB, &four);
            AddPlanes(eight, eightA, eightB, &sixteen, &eight);
            inks[b] = (one ^ ones[b]) | (two ^ twos[b]) | (four ^ fours[b]) | (eight ^ eights[b]) | sixteen;
            ones[b] = one;
            twos[b] = two;
            fours[b] = four;
            eights[b] = eight;
            const BlockLanes carry = BlockLanes(sixteen);
            pairs[0][b] += carry & m1;
            pairs[1][b] += (carry >> 1) & m1;
        };
        // The columns of `fresh` get their first ink row from the group at
        // row y, searched from its top.
        const auto markFirstRows = [&](int b, int y, BlockBits fresh, auto load) {
            const int at = kBlockBytes * b;
            for (int i = 0; i < kGroupRows; ++i) {
                const BlockBits hit = load(group[i] + at) & fresh;
                if ((hit[0] | hit[1]) == 0) continue;
                forColumns(b, hit, [&](int x) { entry(x).inkFirst = y + i; });
                fresh &= ~hit;
                if ((fresh[0] | fresh[1]) == 0) return;
            }
        };
        const auto loadFull = [](const std::uint8_t* p) {
            BlockBits v;
            std::memcpy(&v, p, sizeof v);
            return v;
        };
        const auto loadTail = [&](const std::uint8_t* p) { return LoadPartialBlock(p, tailBytes); };
        const auto loadBlock = [&](int b, const std::uint8_t* p) {
            return b < fullBlocks ? loadFull(p) : loadTail(p);
        };
        // Points group[] at the rows of the group from row y.
        const auto gatherGroup = [&](int y) {
            if (y + kGroupRows <= rect.bottom) {
                for (int i = 0; i < kGroupRows; ++i) group[i] = rows[y + i] + chunk;
            } else {
                for (int i = 0; i < kGroupRows; ++i) group[i] = y + i < rect.bottom ? rows[y + i] + chunk : kBlankRow;
            }
        };
        // The last ink rows of the band's columns: from its last group up,
        // the rows of each group that is the last in the band to ink some
        // column of a block are read bottom up for those columns.
        const auto closeBand = [&]() {
            for (int b = 0; b < blocks; ++b) {
                BlockBits open = bandAny[b];
                bandAny[b] = BlockBits{};
                const int at = chunk + kBlockBytes * b;
                for (int i = bandGroups - 1; i >= 0 && (open[0] | open[1]) != 0; --i) {
                    BlockBits hit = bandInks[i][b] & open;
                    if ((hit[0] | hit[1]) == 0) continue;
                    open &= ~hit;
                    const int top = bandTop + kGroupRows * i;
                    for (int y = std::min(top + kGroupRows, rect.bottom) - 1; y >= top; --y) {
                        const BlockBits last = loadBlock(b, rows[y] + at) & hit;
                        if ((last[0] | last[1]) == 0) continue;
                        forColumns(b, last, [&](int x) { entry(x).inkEnd = y + 1; });
                        hit &= ~last;
                        if ((hit[0] | hit[1]) == 0) break;
                    }
                }
            }
        };
        int carryGroups = 0;
        int nibbleFolds = 0;
        int planeFolds = 0;
        for (int y = rect.top; y < rect.bottom; y += kGroupRows) {
            gatherGroup(y);
            for (int b = 0; b < fullBlocks; ++b) addGroup(b, loadFull);
            if (tailBytes != 0) addGroup(fullBlocks, loadTail);
            for (int b = 0; b < blocks; ++b) {
                const BlockBits ink = inks[b];
                bandInks[bandGroups][b] = ink;
                bandAny[b] |= ink;
                const BlockBits fresh = ink & ~seen[b];
                if ((fresh[0] | fresh[1]) == 0) continue;
                seen[b] |= fresh;
                markFirstRows(b, y, fresh, [&](const std::uint8_t* p) { return loadBlock(b, p); });
            }
            if (++bandGroups == kBandGroups || y + kGroupRows >= rect.bottom) {
                closeBand();
                bandTop += kGroupRows * bandGroups;
                bandGroups = 0;
            }
            if (++carryGroups == 3) {
                foldPairs();
                carryGroups = 0;
                if (++nibbleFolds == 5) {
                    foldNibbles();
                    nibbleFolds = 0;
                    if (++planeFolds == 17) {
                        flush(false);
                        planeFolds = 0;
                    }
                }
            }
        }
        foldPairs();
        foldNibbles();
        flush(true);
    }
}

// A zero slantStep means one-pixel slices.
int SliceLength(const RegionContext* ctx) { return ctx->slantStep == 0 ? 1 : ctx->slantStep; }

// Number of slices of a span of `extent` pixels, the last one possibly short.
int SliceCount(int extent, int s) { return (extent - 1 + s) / s; }

// The row profile of a span of kWords words from byte firstByte of every
// row, keep[k] the span's pixels of word k (pixel order).
template <int kWords>
void BuildWordSpanProfile(Rows rows, ProfileEntry* profile, const Rect& rect, int firstByte,
                          const std::uint64_t* keep) {
    const int x = 8 * firstByte;
    for (int y = rect.top; y < rect.bottom; ++y) {
        const std::uint8_t* row = rows[y] + firstByte;
        std::uint64_t w[kWords];
        std::uint64_t any = 0;
        for (int k = 0; k < kWords; ++k) {
            w[k] = PixelOrder(LoadWord(row + 8 * k)) & keep[k];
            any |= w[k];
        }
        ProfileEntry entry{0, rect.left, rect.left};
        if (any != 0) {
            int first = 0;
            while (w[first] == 0) ++first;
            int last = kWords - 1;
            while (w[last] == 0) --last;
            entry.inkFirst = x + 64 * first + __builtin_clzll(w[first]);
            entry.inkEnd = x + 64 * last + 64 - __builtin_ctzll(w[last]);
            std::uint64_t counts = 0;
            for (int k = 0; k < kWords; ++k) counts += ByteInkCounts(w[k]);
            entry.inkCount = SumOfByteCounts(counts);
        }
        profile[y - rect.top] = entry;
    }
}

}  // namespace

void BuildRowProfile(Rows rows, ProfileEntry* profile, const Rect& rect, int rowBytes) {
    assert(rect.left <= rect.right && rect.top <= rect.bottom);
    // A span of a few words is read whole, word by word from its first
    // byte, when every row holds those words; wider ones are scanned from
    // both ends, which passes their blank stretches faster.
    constexpr int kWordSpanWords = 3;
    const int firstByte = rect.left >> 3;
    const int words = rect.right > rect.left ? (((rect.right - 1) >> 3) - firstByte) / 8 + 1 : 0;
    if (words > 0 && words <= kWordSpanWords && firstByte + 8 * words <= rowBytes) {
        std::uint64_t keep[kWordSpanWords];
        for (int k = 0; k < words; ++k) keep[k] = ~std::uint64_t{0};
        keep[0] &= ~std::uint64_t{0} >> (rect.left & 7);
        const int tailPixels = rect.right - 8 * (firstByte + 8 * (words - 1));  // 1..64
        if (tailPixels < 64) keep[words - 1] &= ~(~std::uint64_t{0} >> tailPixels);
        switch (words) {
        case 1: BuildWordSpanProfile<1>(rows, profile, rect, firstByte, keep); break;
        case 2: BuildWordSpanProfile<2>(rows, profile, rect, firstByte, keep); break;
        default: BuildWordSpanProfile<3>(rows, profile, rect, firstByte, keep); break;
        }
        return;
    }
    for (int y = rect.top; y < rect.bottom; ++y) {
        const SpanInk ink = ScanRowSpan(rows[y], rect.left, rect.right);
        profile[y - rect.top] =
            ink.first < 0 ? ProfileEntry{0, rect.left, rect.left} : ProfileEntry{ink.count, ink.first, ink.end};
    }
}

void BuildColumnProfile(Rows rows, ProfileEntry* profile, const Rect& rect) {
    BuildColumnEntries(rows, profile, rect, false);
}

void BuildColumnProfileReversed(Rows rows, ProfileEntry* profile, const Rect& rect) {
    BuildColumnEntries(rows, profile, rect, true);
}

// Entry i follows row top + i from `left` to `right` in slices of s pixels,
// shifting one row after each slice. Entries whose path would leave the
// context's region across the rows are skipped (left at the caller's zeros);
// when that cuts entries off the bottom, rect->bottom comes up with them.
void BuildSlantedRowProfile(const RegionContext* ctx, ProfileEntry* profile, Rect* rect) {
    assert(rect->left <= rect->right && rect->top <= rect->bottom);
    const int s = SliceLength(ctx);
    const bool down = ctx->slantSign == 0;
    const int n = SliceCount(rect->right - rect->left, s);
    const int maxShift = std::max(n - 1, 0);
    const int top = rect->top;

    int first = std::max(top, ctx->region.top) - top;
    int end = std::min(rect->bottom, ctx->region.bottom) - top;
    if (!down && top - maxShift < ctx->region.top) first += maxShift;
    if (down && rect->bottom + maxShift >= ctx->region.bottom) end -= maxShift;
    // A path longer than the rectangle is high leaves no entry at all; the
    // rectangle then ends empty rather than inverted.
    end = std::max(end, 0);
    if (top + end < rect->bottom) rect->bottom = top + end;

    const int rowStep = down ? 1 : -1;
    const int readable = (ctx->imageWidth + 7) / 8;  // bytes of every page row
    for (int i = first; i < end; ++i) {
        ProfileEntry entry{0, rect->left, rect->left};
        bool inked = false;
        int x = rect->left;
        int y = top + i;
        // The path stops where it would leave [top, rect->bottom): slice k
        // lies on row top + i + k * rowStep.
        const int inside = down ? rect->bottom - top - i : i + 1;
        const int slices = std::min(n, std::max(inside, 0));
        for (int k = 0; k < slices; ++k) {
            const int sliceEnd = k == n - 1 ? rect->right : x + s;
            const SpanInk ink = ScanSlice(ctx->rows[y], x, sliceEnd, readable);
            if (ink.first >= 0) {
                if (!inked) entry.inkFirst = ink.first;
                inked = true;
                entry.inkEnd = ink.end;
                entry.inkCount += ink.count;
            }
            x = sliceEnd;
            y += rowStep;
        }
        profile[i] = entry;
    }
}

// The vertical twin, kept beside the row form rather than merged with it:
// entry i follows column (right - 1 - i) down the rows in slices of s rows,
// shifting one column after each slice; its inkEnd is the last ink row
// itself where the row form's is exclusive; cutting entries off lowers
// rect->right (not the left edge), and entries are counted from the
// lowered right.
void BuildSlantedColumnProfile(const RegionContext* ctx, ProfileEntry* profile, Rect* rect) {
    assert(rect->left <= rect->right && rect->top <= rect->bottom);
    const int s = SliceLength(ctx);
    const bool rightward = ctx->slantSign == 0;
    const int n = SliceCount(rect->bottom - rect->top, s);
    const int maxShift = std::max(n - 1, 0);
    const int left = rect->left;

    int first = rect->right - std::min(rect->right, ctx->region.right);
    int end = rect->right - std::max(left, ctx->region.left);
    if (rightward) {
        first += maxShift;
    } else {
        end -= maxShift;
    }
    end = std::max(end, 0);  // as in the row twin: empty, never inverted
    if (left + end < rect->right) rect->right = left + end;

    const int columnStep = rightward ? 1 : -1;
    for (int i = first; i < end; ++i) {
        ProfileEntry entry{0, rect->top, rect->top};
        bool inked = false;
        int y = rect->top;
        int x = rect->right - 1 - i;
        for (int k = 0; k < n; ++k) {
            if (x < left || x >= rect->right) break;
            const int sliceEnd = k == n - 1 ? rect->bottom : y + s;
            const ColumnInk ink = ScanColumnSpan(ctx->rows, x, y, sliceEnd);
            if (ink.first >= 0) {
                if (!inked) entry.inkFirst = ink.first;
                inked = true;
                entry.inkEnd = ink.last;
                entry.inkCount += ink.count;
            }
            y = sliceEnd;
            x += columnStep;
        }
        profile[i] = entry;
    }
}

}  // namespace vorudizo
