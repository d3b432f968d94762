// Projection profiles: the byte-wise row profile, the two straight column
// profiles (left to right, right to left) and the slanted row and column
// profiles that follow the context's slant.
#include "lines/profile.h"

#include <algorithm>
#include <cassert>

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

// Scans [x0, x1) of one row a byte at a time: forward to the first ink
// byte, backward from the span's end to the last one, and only then the
// bytes between them. Reads nothing outside the span's bytes; the byte
// x1 >> 3 is not read when x1 is a multiple of 8.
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
        for (int j = lb + 1; j < rb; ++j) {
            if (row[j] != 0) {
                firstByte = j;
                m = row[j];
                break;
            }
        }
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
        for (int j = rb - 1; j > firstByte; --j) {
            if (row[j] != 0) {
                lastByte = j;
                ink.end = EndInkAt(j, row[j]);
                ink.count += PopCount[row[j]];
                break;
            }
        }
    }
    for (int j = firstByte + 1; j < lastByte; ++j) ink.count += PopCount[row[j]];
    return ink;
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

// Entry `i` of the straight column profiles is column firstColumn + i * step.
void BuildColumnEntries(Rows rows, ProfileEntry* profile, const Rect& rect, int firstColumn, int step) {
    assert(rect.left <= rect.right && rect.top <= rect.bottom);
    const int width = rect.right - rect.left;
    for (int i = 0; i < width; ++i) {
        const ColumnInk ink = ScanColumnSpan(rows, firstColumn + i * step, rect.top, rect.bottom);
        profile[i] = ink.first < 0 ? ProfileEntry{0, rect.top, rect.top} : ProfileEntry{ink.count, ink.first, ink.last + 1};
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
    BuildColumnEntries(rows, profile, rect, rect.left, 1);
}

void BuildColumnProfileReversed(Rows rows, ProfileEntry* profile, const Rect& rect) {
    BuildColumnEntries(rows, profile, rect, rect.right - 1, -1);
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
    for (int i = first; i < end; ++i) {
        ProfileEntry entry{0, rect->left, rect->left};
        bool inked = false;
        int x = rect->left;
        int y = top + i;
        for (int k = 0; k < n; ++k) {
            if (y < top || y >= rect->bottom) break;
            const int sliceEnd = k == n - 1 ? rect->right : x + s;
            const SpanInk ink = ScanRowSpan(ctx->rows[y], x, sliceEnd);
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
