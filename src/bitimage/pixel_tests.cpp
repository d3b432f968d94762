// Row, column, neighbour, slanted and rectangle ink tests.
#include "bitimage/pixel_tests.h"

#include <cassert>
#include <cstring>

#include "bitimage/bit_tables.h"

namespace vorudizo {

namespace {

int StepSense(const RegionContext* ctx) { return ctx->slantSign == 0 ? 1 : -1; }

}  // namespace

// Both walk the whole bytes of the span eight at a time.
int CountInkInRow(Rows rows, int x0, int x1, int y) {
    assert(x0 <= x1);
    if (x0 >= x1) return 0;
    const std::uint8_t* row = rows[y];
    const int a = x0 >> 3;
    const int b = x1 >> 3;
    if (a == b) return PopCount[row[a] & HeadMask[x0 & 7] & TailMask[x1 & 7]];
    int count = PopCount[row[a] & HeadMask[x0 & 7]];
    int i = a + 1;
    for (; i + 8 <= b; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, row + i, sizeof w);
        count += WordPopCount(w);
    }
    for (; i < b; ++i) count += PopCount[row[i]];
    if ((x1 & 7) != 0) count += PopCount[row[b] & TailMask[x1 & 7]];
    return count;
}

int RowHasInk(Rows rows, int x0, int x1, int y) {
    assert(x0 <= x1);
    if (x0 >= x1) return 0;
    const std::uint8_t* row = rows[y];
    const int a = x0 >> 3;
    const int b = x1 >> 3;
    if (a == b) return (row[a] & HeadMask[x0 & 7] & TailMask[x1 & 7]) != 0;
    if ((row[a] & HeadMask[x0 & 7]) != 0) return 1;
    int i = a + 1;
    for (; i + 8 <= b; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, row + i, sizeof w);
        if (w != 0) return 1;
    }
    for (; i < b; ++i)
        if (row[i] != 0) return 1;
    return (x1 & 7) != 0 && (row[b] & TailMask[x1 & 7]) != 0;
}

int CountInkInColumn(Rows rows, int y0, int y1, int x) {
    const std::uint8_t mask = PixelMask[x & 7];
    const int byte = x >> 3;
    int count = 0;
    for (int y = y0; y < y1; ++y) count += (rows[y][byte] & mask) != 0;
    return count;
}

namespace {

// Adds each row's ink in the kept columns to counts[column - 8 * b0 - lead].
template <int N>
void CountKeptInk(Rows rows, int y0, int y1, int b0, int lead, std::uint64_t keep, int* counts) {
    for (int y = y0; y < y1; ++y) {
        std::uint64_t w = LoadLeadingBytes<N>(rows[y] + b0) & keep;
        while (w != 0) {
            const int bit = __builtin_clzll(w);
            ++counts[bit - lead];
            w &= ~(std::uint64_t{1} << (63 - bit));
        }
    }
}

// The bytes of the columns [x0, x1) of one word: from byte *b0, *bytes of
// them (only bytes inside the row), their pixels `keep` in pixel order with
// bit 63 for column 8 * b0.
std::uint64_t ColumnSpanBytes(int x0, int x1, int* b0, int* bytes) {
    assert(x0 < x1 && x0 >> 6 == (x1 - 1) >> 6);
    *b0 = x0 >> 3;
    *bytes = ((x1 - 1) >> 3) - *b0 + 1;
    const int lead = x0 - 8 * *b0;
    return (~std::uint64_t{0} >> lead) & (~std::uint64_t{0} << (64 - (x1 - 8 * *b0)));
}

}  // namespace

int CountInkInColumnSpan(Rows rows, int y0, int y1, int x0, int x1) {
    int b0 = 0;
    int bytes = 0;
    const std::uint64_t keep = ColumnSpanBytes(x0, x1, &b0, &bytes);
    return CountKeptInkOfRows(rows, y0, y1, b0, bytes, keep);
}

void CountInkInColumnWord(Rows rows, int y0, int y1, int x0, int x1, int* counts) {
    for (int k = 0; k < x1 - x0; ++k) counts[k] = 0;
    int b0 = 0;
    int bytes = 0;
    const std::uint64_t keep = ColumnSpanBytes(x0, x1, &b0, &bytes);
    const int lead = x0 - 8 * b0;
    // The byte count is fixed for the whole walk down the rows.
    switch (bytes) {
    case 1: CountKeptInk<1>(rows, y0, y1, b0, lead, keep, counts); break;
    case 2: CountKeptInk<2>(rows, y0, y1, b0, lead, keep, counts); break;
    case 3: CountKeptInk<3>(rows, y0, y1, b0, lead, keep, counts); break;
    case 4: CountKeptInk<4>(rows, y0, y1, b0, lead, keep, counts); break;
    case 5: CountKeptInk<5>(rows, y0, y1, b0, lead, keep, counts); break;
    case 6: CountKeptInk<6>(rows, y0, y1, b0, lead, keep, counts); break;
    case 7: CountKeptInk<7>(rows, y0, y1, b0, lead, keep, counts); break;
    default: CountKeptInk<8>(rows, y0, y1, b0, lead, keep, counts); break;
    }
}

// Four rows to a test: a blank column is read whole, so the cost per row is
// most of what the test costs. Reads no row outside [y0, y1).
int ColumnHasInk(Rows rows, int y0, int y1, int x) {
    const std::uint8_t mask = PixelMask[x & 7];
    const int byte = x >> 3;
    int y = y0 < 0 ? 0 : y0;
    for (; y + 4 <= y1; y += 4) {
        if (((rows[y][byte] | rows[y + 1][byte] | rows[y + 2][byte] | rows[y + 3][byte]) & mask) != 0) return 1;
    }
    for (; y < y1; ++y) {
        if (rows[y][byte] & mask) return 1;
    }
    return 0;
}

// The rows are ORed a chunk of columns at a time, eight bytes at a step,
// rather than each column tested down the rows: a blank column would be
// read to the bottom.
int InkedColumnRuns(Rows rows, const Rect& rect, int* first, int* last) {
    constexpr int kChunkBytes = 256;
    *first = -1;
    *last = -1;
    int runs = 0;
    bool previous = false;
    const int top = rect.top < 0 ? 0 : rect.top;
    for (int x0 = rect.left; x0 < rect.right; x0 += 8 * kChunkBytes) {
        const int x1 = x0 + 8 * kChunkBytes < rect.right ? x0 + 8 * kChunkBytes : rect.right;
        const int b0 = x0 >> 3;
        const int n = ((x1 - 1) >> 3) - b0 + 1;  // bytes, up to kChunkBytes + 1
        std::uint8_t any[kChunkBytes + 1] = {};
        for (int y = top; y < rect.bottom; ++y) {
            const std::uint8_t* row = rows[y] + b0;
            int j = 0;
            for (; j + 8 <= n; j += 8) {
                std::uint64_t a;
                std::uint64_t w;
                std::memcpy(&a, any + j, sizeof a);
                std::memcpy(&w, row + j, sizeof w);
                a |= w;
                std::memcpy(any + j, &a, sizeof a);
            }
            for (; j < n; ++j) any[j] = static_cast<std::uint8_t>(any[j] | row[j]);
        }
        for (int x = x0; x < x1; ++x) {
            const bool ink = (any[(x >> 3) - b0] & PixelMask[x & 7]) != 0;
            if (ink && !previous) ++runs;
            if (ink) {
                if (*first < 0) *first = x;
                *last = x;
            }
            previous = ink;
        }
    }
    return runs;
}

int CountInkColumnsAroundRow(Rows rows, int x0, int x1, int y) {
    const std::uint8_t* above = rows[y - 1];
    const std::uint8_t* here = rows[y];
    const std::uint8_t* below = rows[y + 1];
    int count = 0;
    for (int x = x0; x < x1; ++x) {
        const std::uint8_t mask = PixelMask[x & 7];
        const int byte = x >> 3;
        if ((above[byte] & mask) || (here[byte] & mask) || (below[byte] & mask)) ++count;
    }
    return count;
}

int CountInkRowsAroundColumn(Rows rows, int y0, int y1, int x) {
    const int byte = x >> 3;
    const int bit = x & 7;
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* row = rows[y];
        bool ink;
        if (bit == 0) {
            ink = (row[byte - 1] & PixelMask[7]) || (row[byte] & (PixelMask[0] | PixelMask[1]));
        } else if (bit == 7) {
            ink = (row[byte] & (PixelMask[6] | PixelMask[7])) || (row[byte + 1] & PixelMask[0]);
        } else {
            ink = (row[byte] & (PixelMask[bit - 1] | PixelMask[bit] | PixelMask[bit + 1])) != 0;
        }
        count += ink;
    }
    return count;
}

namespace {

// A slanted path of both axes: the span [p0, p1) along, in slices of
// slantStep, each slice one position further across (in the slant's sense)
// than the one before; 0 as soon as the path leaves [low, high) across.
template <typename SpanHasInk>
int SlantedPathHasInk(const RegionContext* ctx, int p0, int p1, int q, int low, int high, SpanHasInk spanHasInk) {
    const int s = ctx->slantStep;
    assert(s >= 1);
    const int d = StepSense(ctx);
    const int n = (s + p1 - 1 - p0) / s;
    int start = p0;
    for (int i = 0; i < n; ++i) {
        const int across = q + i * d;
        if (across < low || across >= high) return 0;
        const int end = i == n - 1 ? p1 : start + s;
        if (spanHasInk(start, end, across)) return 1;
        start = end;
    }
    return 0;
}

}  // namespace

int SlantedRowHasInk(const RegionContext* ctx, int x0, int x1, int y) {
    return SlantedPathHasInk(ctx, x0, x1, y, ctx->region.top, ctx->region.bottom,
                             [&](int a, int b, int row) { return RowHasInk(ctx->rows, a, b, row) != 0; });
}

int SlantedColumnHasInk(const RegionContext* ctx, int y0, int y1, int x) {
    return SlantedPathHasInk(ctx, y0, y1, x, ctx->region.left, ctx->region.right,
                             [&](int a, int b, int column) { return ColumnHasInk(ctx->rows, a, b, column) != 0; });
}

int CountInkRowsInRect(Rows rows, const Rect& rect) {
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y) count += RowHasInk(rows, rect.left, rect.right, y);
    return count;
}

bool RectHasInk(Rows rows, const Rect& rect) {
    // The byte span and its edge masks are worked out once: a blank region
    // is read whole on every call, so the per-row cost is most of what a
    // blank call costs. The tail byte is read only when a pixel of it lies
    // inside, so a span ending at the row's end reads no byte past it.
    if (rect.left >= rect.right) return false;
    const int a = rect.left >> 3;
    const int b = rect.right >> 3;
    const std::uint8_t head = HeadMask[rect.left & 7];
    const std::uint8_t tail = TailMask[rect.right & 7];
    const bool tailInside = (rect.right & 7) != 0;
    const int last = tailInside ? b : b - 1;  // the span's last byte
    if (last - a + 1 >= 8) {
        // Whole words: the first from byte a, the last ending on byte
        // `last`, and those between; they may overlap, which an ink test
        // does not mind, but only the first holds byte a and only the last
        // byte `last`, so each edge mask is applied once.
        std::uint8_t firstBytes[8] = {head, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        std::uint8_t lastBytes[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, tailInside ? tail : std::uint8_t{0xFF}};
        std::uint64_t firstMask;
        std::uint64_t lastMask;
        std::memcpy(&firstMask, firstBytes, sizeof firstMask);
        std::memcpy(&lastMask, lastBytes, sizeof lastMask);
        if (last - a + 1 == 8) firstMask = lastMask = firstMask & lastMask;  // one word, read twice
        const auto load = [](const std::uint8_t* p) {
            std::uint64_t w;
            std::memcpy(&w, p, sizeof w);
            return w;
        };
        for (int y = rect.top; y < rect.bottom; ++y) {
            const std::uint8_t* row = rows[y];
            std::uint64_t any = (load(row + a) & firstMask) | (load(row + last - 7) & lastMask);
            for (int i = a + 8; i < last - 7; i += 8) any |= load(row + i);
            if (any != 0) return true;
        }
        return false;
    }
    for (int y = rect.top; y < rect.bottom; ++y) {
        const std::uint8_t* row = rows[y];
        if (a == b) {
            if ((row[a] & head & tail) != 0) return true;
            continue;
        }
        if ((row[a] & head) != 0 || (tailInside && (row[b] & tail) != 0)) return true;
        for (int i = a + 1; i < b; ++i)
            if (row[i] != 0) return true;
    }
    return false;
}

int CountInkColumnsInRect(Rows rows, const Rect& rect) {
    int count = 0;
    for (int x = rect.left; x < rect.right; ++x) count += ColumnHasInk(rows, rect.top, rect.bottom, x);
    return count;
}

int CountSlantedInkRowsInRect(const RegionContext* ctx, const Rect& rect) {
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y) count += SlantedRowHasInk(ctx, rect.left, rect.right, y);
    return count;
}

int CountSlantedInkColumnsInRect(const RegionContext* ctx, const Rect& rect) {
    int count = 0;
    for (int x = rect.left; x < rect.right; ++x) count += SlantedColumnHasInk(ctx, rect.top, rect.bottom, x);
    return count;
}

}  // namespace vorudizo
