// Projection profiles: the word-wide row profile, the two straight column
// profiles (left to right, right to left) and the slanted row and column
// profiles that follow the context's slant.
#include "lines/profile.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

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

// Ink pixels of a word, without relying on a population-count instruction
// (the library is built for the baseline x86-64 and other targets).
inline int InkInWord(std::uint64_t w) {
    w -= (w >> 1) & 0x5555555555555555u;
    w = (w & 0x3333333333333333u) + ((w >> 2) & 0x3333333333333333u);
    w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((w * 0x0101010101010101u) >> 56);
}

// The pixels [x, x + n) of a row, n <= 57, from bit 63 down, the rest zero.
// `readable` bytes of the row may be read: one word when eight of them lie
// from byte x >> 3 on, otherwise only the bytes that hold the pixels.
inline std::uint64_t PixelsFrom(const std::uint8_t* row, int x, int n, int readable) {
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

// Eight bytes of a row from byte j, pixel 8j at bit 63.
std::uint64_t BytesFrom(const std::uint8_t* row, int j) {
    std::uint64_t w;
    std::memcpy(&w, row + j, sizeof w);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return w;
#else
    return __builtin_bswap64(w);
#endif
}

// Scans [x0, x1) of one row, x1 - x0 > 57: its partial first and last
// bytes and whole words of eight bytes between them. Reads nothing outside
// the span's bytes; the byte x1 >> 3 is not read when x1 is a multiple of 8.
SpanInk ScanLongRowSpan(const std::uint8_t* row, int x0, int x1) {
    SpanInk ink{0, -1, -1};
    // Each piece [x, x + n) holds its pixels from bit 63 down.
    auto add = [&ink](std::uint64_t w, int x) {
        if (w == 0) return;
        ink.count += InkInWord(w);
        if (ink.first < 0) ink.first = x + __builtin_clzll(w);
        ink.end = x + 64 - __builtin_ctzll(w);
    };
    const int lb = x0 >> 3;
    const int lastByte = (x1 - 1) >> 3;
    add(std::uint64_t{static_cast<std::uint8_t>(row[lb] & HeadMask[x0 & 7])} << 56, 8 * lb);
    int j = lb + 1;
    for (; j + 8 <= lastByte; j += 8) {
        std::uint64_t raw;
        std::memcpy(&raw, row + j, sizeof raw);
        if (raw != 0) add(BytesFrom(row, j), 8 * j);  // blank words are common between lines
    }
    for (; j < lastByte; ++j) add(std::uint64_t{row[j]} << 56, 8 * j);
    const std::uint8_t tail = (x1 & 7) != 0 ? TailMask[x1 & 7] : std::uint8_t{0xFF};
    add(std::uint64_t{static_cast<std::uint8_t>(row[lastByte] & tail)} << 56, 8 * lastByte);
    return ink;
}

// Scans [x0, x1) of one row. The slices of the slanted profiles are mostly
// short: a span of at most 57 pixels is answered inline through one word.
// `readable` as for PixelsFrom; 0 reads only the span's bytes.
inline SpanInk ScanRowSpan(const std::uint8_t* row, int x0, int x1, int readable = 0) {
    if (x1 - x0 > 57) return ScanLongRowSpan(row, x0, x1);
    if (x0 >= x1) return SpanInk{0, -1, -1};
    const std::uint64_t w = PixelsFrom(row, x0, x1 - x0, readable);
    if (w == 0) return SpanInk{0, -1, -1};
    return SpanInk{InkInWord(w), x0 + __builtin_clzll(w), x0 + 64 - __builtin_ctzll(w)};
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

// Eight 8-bit counters in one word: byte k of Spread[b] is pixel k of b
// (pixel 0 is the byte's top bit), so adding Spread of a row's byte counts
// the ink of its eight columns at once.
struct SpreadTable {
    std::uint64_t lanes[256];
    constexpr SpreadTable() : lanes() {
        for (int b = 0; b < 256; ++b)
            for (int k = 0; k < 8; ++k)
                if (b & (0x80 >> k)) lanes[b] |= std::uint64_t{1} << (8 * k);
    }
};
constexpr SpreadTable kSpread;

// Column profile entries built a row at a time, which reads the page in
// memory order rather than down each column. The columns go in chunks of
// kChunkBytes bytes, whose counters live on the stack; the counters are
// 8-bit lanes emptied into the entries every 255 rows. The first ink row of
// every column comes from a top-down pass, the last from a bottom-up one
// that stops once every inked column has been met.
void BuildColumnEntries(Rows rows, ProfileEntry* profile, const Rect& rect, bool reversed) {
    assert(rect.left <= rect.right && rect.top <= rect.bottom);
    const int width = rect.right - rect.left;
    for (int i = 0; i < width; ++i) profile[i] = ProfileEntry{0, rect.top, rect.top};
    if (width == 0 || rect.top == rect.bottom) return;
    const auto entry = [&](int x) -> ProfileEntry& { return profile[reversed ? rect.right - 1 - x : x - rect.left]; };

    constexpr int kChunkBytes = 256;
    constexpr int kLaneRows = 255;  // rows a lane can count before it overflows
    const int firstByte = rect.left >> 3;
    const int lastByte = (rect.right - 1) >> 3;
    const std::uint8_t firstMask = HeadMask[rect.left & 7];
    const std::uint8_t lastMask = (rect.right & 7) != 0 ? TailMask[rect.right & 7] : 0xFF;
    for (int chunk = firstByte; chunk <= lastByte; chunk += kChunkBytes) {
        const int n = std::min(kChunkBytes, lastByte + 1 - chunk);
        std::uint64_t lanes[kChunkBytes] = {};
        std::uint8_t seen[kChunkBytes] = {};
        // The row's byte j of the chunk, masked to the rectangle.
        const auto inkByte = [&](const std::uint8_t* row, int j) -> std::uint8_t {
            std::uint8_t b = row[chunk + j];
            if (chunk + j == firstByte) b &= firstMask;
            if (chunk + j == lastByte) b &= lastMask;
            return b;
        };
        const auto flush = [&]() {
            for (int j = 0; j < n; ++j) {
                std::uint64_t l = lanes[j];
                for (int k = 0; l != 0; ++k, l >>= 8)
                    if ((l & 0xFF) != 0) entry(8 * (chunk + j) + k).inkCount += static_cast<int>(l & 0xFF);
                lanes[j] = 0;
            }
        };
        // Calls visit(j, b) for the chunk's nonzero bytes of a row, skipping
        // blank stretches eight bytes at a time.
        const auto forInk = [&](const std::uint8_t* row, auto visit) {
            int j = 0;
            for (; j + 8 <= n; j += 8) {
                std::uint64_t word;
                std::memcpy(&word, row + chunk + j, sizeof word);
                if (word == 0) continue;
                for (int t = j; t < j + 8; ++t) {
                    const std::uint8_t b = inkByte(row, t);
                    if (b != 0) visit(t, b);
                }
            }
            for (; j < n; ++j) {
                const std::uint8_t b = inkByte(row, j);
                if (b != 0) visit(j, b);
            }
        };
        int pending = 0;
        for (int y = rect.top; y < rect.bottom; ++y) {
            forInk(rows[y], [&](int j, std::uint8_t b) {
                lanes[j] += kSpread.lanes[b];
                std::uint8_t fresh = b & static_cast<std::uint8_t>(~seen[j]);
                seen[j] |= b;
                for (; fresh != 0; fresh &= static_cast<std::uint8_t>(fresh - 1))
                    entry(8 * (chunk + j) + 7 - __builtin_ctz(fresh)).inkFirst = y;
            });
            if (++pending == kLaneRows) {
                flush();
                pending = 0;
            }
        }
        flush();
        // Bottom-up: every column with ink gets its last ink row.
        std::uint8_t inked[kChunkBytes];
        int open = 0;  // bytes with an inked column not yet met from below
        for (int j = 0; j < n; ++j) {
            inked[j] = seen[j];
            seen[j] = 0;
            if (inked[j] != 0) ++open;
        }
        for (int y = rect.bottom - 1; y >= rect.top && open > 0; --y) {
            forInk(rows[y], [&](int j, std::uint8_t b) {
                std::uint8_t fresh = b & static_cast<std::uint8_t>(~seen[j]);
                if (fresh == 0) return;
                seen[j] |= b;
                if (seen[j] == inked[j]) --open;
                for (; fresh != 0; fresh &= static_cast<std::uint8_t>(fresh - 1))
                    entry(8 * (chunk + j) + 7 - __builtin_ctz(fresh)).inkEnd = y + 1;
            });
        }
    }
}

// A zero slantStep means one-pixel slices.
int SliceLength(const RegionContext* ctx) { return ctx->slantStep == 0 ? 1 : ctx->slantStep; }

// Number of slices of a span of `extent` pixels, the last one possibly short.
int SliceCount(int extent, int s) { return (extent - 1 + s) / s; }

}  // namespace

void BuildRowProfile(Rows rows, ProfileEntry* profile, const Rect& rect) {
    assert(rect.left <= rect.right && rect.top <= rect.bottom);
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
        for (int k = 0; k < n; ++k) {
            if (y < top || y >= rect->bottom) break;
            const int sliceEnd = k == n - 1 ? rect->right : x + s;
            const SpanInk ink = ScanRowSpan(ctx->rows[y], x, sliceEnd, readable);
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
