// The punctuation pass over horizontal lines: candidates filtered by size,
// stacking and free-standing, classified as comma, full stop or quotation
// mark, and neighbouring apostrophes joined into double marks.
#include "punctuation/punctuation_marks.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdlib>

#include "base/memory.h"

namespace vorudizo {

namespace {

constexpr int kNoMemory = 4;

// Records overwritten by the last one, the moved record examined next.
void RemoveComponentAt(InkComponent* components, int* count, int i) {
    components[i] = components[--*count];
}

int Extent(int first, int last) { return last - first; }  // inclusive edges: one less than the pixels

// Ink tests over rows [y0, y1) of column x that answer 0 for an empty or
// inverted span, which a mark at the line's top edge produces.
int ColumnInkCount(Rows rows, int y0, int y1, int x) { return y0 < y1 ? CountInkInColumn(rows, y0, y1, x) : 0; }
bool ColumnInk(Rows rows, int y0, int y1, int x) { return y0 < y1 && ColumnHasInk(rows, y0, y1, x) != 0; }

// Keeps components sized like punctuation of a line `h` rows high.
int FilterBySize(InkComponent* c, int count, int h) {
    constexpr int kMaxSizeTenths = 3;    // of the line height
    constexpr int kMinSizeDivisor = 15;  // the line height over this
    constexpr int kMinSizeFloor = 3;     // pixels
    constexpr int kMaxWidthPerHeight = 2;  // width over height, on the extents
    const int maxSize = kMaxSizeTenths * h / 10;
    const int minSize = std::max(h / kMinSizeDivisor, kMinSizeFloor);
    for (int i = 0; i < count;) {
        const int dw = Extent(c[i].left, c[i].right);
        const int dh = Extent(c[i].top, c[i].bottom);
        if (dh > maxSize || dw > maxSize || dh < minSize || dw < minSize || dw > kMaxWidthPerHeight * dh) {
            RemoveComponentAt(c, &count, i);
        } else {
            ++i;
        }
    }
    return count;
}

// Two similar components in the same columns, such as the dots of a colon.
bool AreStacked(const InkComponent& a, const InkComponent& b) {
    constexpr int kToleranceDivisor = 3;  // of the smaller extent
    constexpr int kMinTolerance = 2;      // pixels
    constexpr int kHeightToleranceTimes = 2;
    const int dwa = Extent(a.left, a.right), dwb = Extent(b.left, b.right);
    const int dha = Extent(a.top, a.bottom), dhb = Extent(b.top, b.bottom);
    const int tw = std::max(std::min(dwa, dwb) / kToleranceDivisor, kMinTolerance);
    const int th = std::max(std::min(dha, dhb) / kToleranceDivisor, kMinTolerance);
    return std::abs(a.left - b.left) < tw && std::abs(a.right - b.right) < tw &&
           std::abs(dha - dhb) < kHeightToleranceTimes * th;
}

int RemoveStackedPairs(InkComponent* c, int count) {
    for (int i = 0; i < count;) {
        bool removed = false;
        for (int j = i + 1; j < count; ++j) {
            if (!AreStacked(c[i], c[j])) continue;
            RemoveComponentAt(c, &count, j);
            RemoveComponentAt(c, &count, i);
            removed = true;
            break;
        }
        if (!removed) ++i;
    }
    return count;
}

// No other ink where a mark's neighbours would be: below a mark of the
// upper half; above a lower mark, within its own height, and no crowded
// column over it (the dot of an i-like letter is no mark). The mark's last
// column is not examined.
bool StandsFree(Rows rows, const Rect& r, const InkComponent& c, int mid) {
    if (c.bottom < mid) {
        for (int x = c.left; x < c.right; ++x) {
            if (ColumnInk(rows, c.bottom + 1, r.bottom, x)) return false;
        }
        return true;
    }
    constexpr int kCrowdedDivisor = 2;  // a column holding over half the line height is crowded
    // The band above reaches as high as the mark (c.top - (c.bottom - c.top)).
    const int bandFirst = std::max(r.top, 2 * c.top - c.bottom) + 1;
    const int crowded = (r.bottom - r.top) / kCrowdedDivisor;  // pixels in one column
    for (int x = c.left; x < c.right; ++x) {
        if (ColumnInk(rows, bandFirst, c.top, x)) return false;
        if (ColumnInkCount(rows, r.top + 1, c.top, x) > crowded) return false;
    }
    return true;
}

int KeepFreeStanding(Rows rows, const Rect& r, InkComponent* c, int count) {
    const int mid = (r.top + r.bottom) / 2;
    for (int i = 0; i < count;) {
        if (StandsFree(rows, r, c[i], mid)) {
            ++i;
        } else {
            RemoveComponentAt(c, &count, i);
        }
    }
    return count;
}

// Whether pixel (x, y) lies inside the box of one of the `count` candidates.
bool InCandidateBox(const InkComponent* c, int count, int x, int y) {
    for (int k = 0; k < count; ++k)
        if (x >= c[k].left && x <= c[k].right && y >= c[k].top && y <= c[k].bottom) return true;
    return false;
}

// Where a mark may sit: in the lowest third of the line (a comma or full
// stop) or wholly in its upper half (a quotation mark).
constexpr int kBottomZoneDivisor = 3;
int BottomZone(const Rect& r) { return r.bottom - (r.bottom - r.top) / kBottomZoneDivisor; }
bool IsBottomMark(const Rect& r, const InkComponent& c) { return c.top > BottomZone(r); }
bool IsTopMark(const Rect& r, const InkComponent& c) { return c.bottom < (r.top + r.bottom) / 2; }

// Drops the candidates that sit where no mark does; their ink is glyph ink
// from here on (the lower of a voicing mark's two strokes reaches below
// the line's middle).
int KeepMarkPlaces(const Rect& r, InkComponent* c, int count) {
    for (int i = 0; i < count;) {
        if (IsBottomMark(r, c[i]) || IsTopMark(r, c[i])) {
            ++i;
        } else {
            RemoveComponentAt(c, &count, i);
        }
    }
    return count;
}

// Whether the rectangle [x0, x1] x [y0, y1] (clipped to the line) holds ink
// that lies in no candidate's box.
bool GlyphInkIn(Rows rows, const Rect& r, const InkComponent* c, int count, int x0, int x1, int y0, int y1) {
    x0 = std::max(x0, r.left);
    x1 = std::min(x1, r.right - 1);
    y0 = std::max(y0, r.top);
    y1 = std::min(y1, r.bottom - 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (PixelIsInk(rows, x, y) && !InCandidateBox(c, count, x, y)) return true;
    return false;
}

// A mark that the ink of a full-size glyph closely flanks is part of that
// glyph. In the upper half, ink at its side or below its side, within
// `gap` pixels: the voicing strokes and ring at the upper right of a kana,
// an accent beside its letter; a quotation mark stands apart from the
// characters around it by at least the side bearings of both. At the
// bottom, ink right after it in its own rows, within its own width, of a
// piece that starts no higher than the mark (no ink within `gap` above its
// top): the outer dot of a row of four under a glyph; a comma or full stop
// sits at the start of its own cell, whose blank follows it. Ink of the other
// candidates (the other stroke of a double mark) does not count as glyph ink.
bool FlankedByGlyph(Rows rows, const Rect& r, const InkComponent* c, int count, int i, int gap) {
    const InkComponent& m = c[i];
    if (IsBottomMark(r, m)) {
        // The piece must start as low as the mark: a glyph's stem that
        // runs down past it is a neighbour, not a part.
        for (int x = m.right + 1; x <= std::min(2 * m.right - m.left + 1, r.right - 1); ++x)
            if (GlyphInkIn(rows, r, c, count, x, x, m.top, m.bottom) &&
                !GlyphInkIn(rows, r, c, count, x, x, m.top - gap, m.top - 1))
                return true;
        return false;
    }
    return GlyphInkIn(rows, r, c, count, m.left - gap, m.right + gap, m.top, m.bottom + gap);
}

// Drops the candidates that a glyph flanks. Every candidate is judged
// against the same set of candidate boxes, so the verdict does not depend
// on their order: the flanked ones are tagged first (a negative run count,
// which no labelled component has) and removed afterwards.
int DropGlyphParts(Rows rows, const Rect& r, InkComponent* c, int count) {
    constexpr int kGapDivisor = 16;  // of the line height
    constexpr int kMinGap = 1;       // pixels
    const int gap = std::max((r.bottom - r.top) / kGapDivisor, kMinGap);
    for (int i = 0; i < count; ++i)
        if (FlankedByGlyph(rows, r, c, count, i, gap)) c[i].runCount = -c[i].runCount;
    for (int i = 0; i < count;) {
        if (c[i].runCount < 0) {
            RemoveComponentAt(c, &count, i);
        } else {
            ++i;
        }
    }
    return count;
}

// Appends the marks among a line's sorted candidates; a mark the array
// cannot take is dropped.
void AppendMarks(MarkArray* marks, Rows rows, const Rect& r, const InkComponent* c, int count) {
    for (int i = 0; i < count; ++i) {
        std::uint16_t code;
        if (IsBottomMark(r, c[i])) {
            code = ClassifyBottomMark(c[i], rows);
        } else if (IsTopMark(r, c[i])) {
            code = ClassifyTopMark(c[i], rows, i == count - 1);
        } else {
            continue;
        }
        const PunctMark mark{c[i].left, c[i].top, c[i].right, c[i].bottom, code};
        InsertMarks(marks, marks->count, &mark, 1);
    }
}

// Two apostrophes close together are one double mark, so three in a row
// give a double and a single mark. Only this line's records, from `first`,
// are compared: the last mark of the line above is no neighbour.
void JoinApostrophePairs(MarkArray* marks, int first) {
    constexpr int kPairGapWidths = 2;  // gap limit, in widths of the first mark
    for (int i = first; i < marks->count - 1; ++i) {
        PunctMark& a = marks->items[i];
        const PunctMark& b = marks->items[i + 1];
        if (a.code != kMarkSingleQuote || b.code != kMarkSingleQuote) continue;
        if (b.left - a.right >= kPairGapWidths * (a.right - a.left)) continue;
        a.code = kMarkDoubleQuote;
        a.left = std::min(a.left, b.left);
        a.top = std::min(a.top, b.top);
        a.right = std::max(a.right, b.right);
        a.bottom = std::max(a.bottom, b.bottom);
        RemoveMark(marks, i + 1);
    }
}

// The line's rectangle, kept inside the page so that every pixel read and
// every mark (which the driver erases) lies in the image.
Rect LineRect(const RegionContext* ctx, const LineBox& line) {
    return Rect{std::max(line.left, 0), std::max(line.top, 0), std::min(line.right, ctx->imageWidth),
                std::min(line.bottom, ctx->imageHeight)};
}

// Background inside the box that no path of background pixels (side to
// side steps) joins to the box's border: the hole of a ring. The box is
// looked at on a grid of at most kGrid by kGrid cells, a cell being ink
// when any pixel of it is, so that a mark of a very tall line keeps its
// ring closed and no memory is needed.
bool EnclosesBackground(const InkComponent& c, Rows rows) {
    constexpr int kGrid = 64;  // cells per side; one 64-bit mask per row
    const int w = c.right - c.left + 1;
    const int h = c.bottom - c.top + 1;
    const int step = std::max((std::max(w, h) + kGrid - 1) / kGrid, 1);
    const int gw = (w + step - 1) / step;
    const int gh = (h + step - 1) / step;
    if (gw < 3 || gh < 3) return false;
    std::uint64_t background[kGrid];
    std::uint64_t reached[kGrid];
    const std::uint64_t all = gw == 64 ? ~0ULL : (1ULL << gw) - 1;
    for (int gy = 0; gy < gh; ++gy) {
        std::uint64_t ink = 0;
        for (int y = c.top + gy * step; y < std::min(c.top + (gy + 1) * step, c.bottom + 1); ++y)
            for (int x = c.left; x <= c.right; ++x)
                if (PixelIsInk(rows, x, y)) ink |= 1ULL << ((x - c.left) / step);
        background[gy] = ~ink & all;
        const std::uint64_t border = gy == 0 || gy == gh - 1 ? all : (1ULL | 1ULL << (gw - 1));
        reached[gy] = background[gy] & border;
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (int gy = 0; gy < gh; ++gy) {
            std::uint64_t r = reached[gy];
            if (gy > 0) r |= reached[gy - 1] & background[gy];
            if (gy < gh - 1) r |= reached[gy + 1] & background[gy];
            for (std::uint64_t before = 0; before != r;) {
                before = r;
                r |= ((r << 1) | (r >> 1)) & background[gy];
            }
            if (r != reached[gy]) {
                reached[gy] = r;
                grew = true;
            }
        }
    }
    for (int gy = 0; gy < gh; ++gy)
        if (background[gy] != reached[gy]) return true;
    return false;
}

// A stroke that runs from the upper left down to the lower right: the ink
// of the lowest rows lies clearly right of the ink of the top rows (by over
// a quarter of the width). Centres are compared in units of half pixels.
bool SlantsDownRight(const InkComponent& c, Rows rows) {
    constexpr int kShiftQuarters = 1;  // of the width
    const int band = std::max((c.bottom - c.top + 1) / 3, 1);
    long long upperSum = 0, upperCount = 0, lowerSum = 0, lowerCount = 0;
    for (int k = 0; k < band; ++k) {
        for (int x = c.left; x <= c.right; ++x) {
            if (PixelIsInk(rows, x, c.top + k)) {
                upperSum += x;
                ++upperCount;
            }
            if (PixelIsInk(rows, x, c.bottom - k)) {
                lowerSum += x;
                ++lowerCount;
            }
        }
    }
    if (upperCount == 0 || lowerCount == 0) return false;
    // lower/lowerCount - upper/upperCount > width/4, without division.
    const long long width = c.right - c.left + 1;
    return 4 * (lowerSum * upperCount - upperSum * lowerCount) > kShiftQuarters * width * upperCount * lowerCount;
}

}  // namespace

bool CompareComponentLefts(const InkComponent& a, const InkComponent& b) { return a.left < b.left; }

std::uint16_t ClassifyBottomMark(const InkComponent& c, Rows rows) {
    constexpr int kHeavyTopDivisor = 5;  // heavier above: upper exceeds lower by over 1/this of upper
    constexpr int kTallForWidth = 2;     // height over width, on the extents
    constexpr int kTallerThanWide = 1;   // pixels
    // A ring is the ideographic full stop and a stroke slanting down to the
    // right the ideographic comma, whatever their size; the full-width
    // Latin forms are a solid dot and a head with a tail below or to the
    // left.
    if (EnclosesBackground(c, rows)) return kMarkIdeographicFullStop;
    if (SlantsDownRight(c, rows)) return kMarkIdeographicComma;
    const int mid = (c.top + c.bottom) / 2;
    int upper = 0;
    int lower = 0;
    for (int k = 0; k <= mid - c.top; ++k) {
        upper += CountInkInRow(rows, c.left, c.right + 1, c.top + k);
        lower += CountInkInRow(rows, c.left, c.right + 1, c.bottom - k);
    }
    // A column that has ink, a gap and ink again holds a comma's tail.
    for (int x = c.left; x <= c.right; ++x) {
        bool firstRunEnded = false;
        for (int y = c.top; y < c.bottom; ++y) {
            const bool ink = PixelIsInk(rows, x, y);
            const bool inkBelow = PixelIsInk(rows, x, y + 1);
            if (!firstRunEnded) {
                firstRunEnded = ink && !inkBelow;
            } else if (!ink && inkBelow) {
                return kMarkComma;
            }
        }
    }
    const int dw = Extent(c.left, c.right);
    const int dh = Extent(c.top, c.bottom);
    if (dh >= kTallForWidth * dw) return kMarkComma;
    if (upper - lower > upper / kHeavyTopDivisor && dh - dw > kTallerThanWide) return kMarkComma;
    return kMarkFullStop;
}

std::uint16_t ClassifyTopMark(const InkComponent& c, Rows rows, bool rightmost) {
    constexpr int kNarrowWidth = 5;         // pixels; judged by proportion alone
    constexpr int kNarrowDoubleTenths = 9;  // of the height, in width
    constexpr int kThinMiddleDivisor = 2;   // of the peak column count
    constexpr int kRightmostThinMiddleQuarters = 3;
    const int width = c.right - c.left + 1;
    const int height = c.bottom - c.top + 1;
    if (width <= kNarrowWidth) return width > kNarrowDoubleTenths * height / 10 ? kMarkDoubleQuote : kMarkSingleQuote;
    // The mark's last row is not counted. Only the largest count and the
    // middle one matter, so no buffer of counts is kept.
    int kmax = 0;
    for (int x = c.left; x <= c.right; ++x) kmax = std::max(kmax, CountInkInColumn(rows, c.top, c.bottom, x));
    const int kmid = CountInkInColumn(rows, c.top, c.bottom, (c.left + c.right) / 2);
    // A thin middle column means two strokes side by side; the last mark of
    // a line, often a closing quote, is given a looser limit.
    const int limit = rightmost ? kRightmostThinMiddleQuarters * kmax / 4 : kmax / kThinMiddleDivisor;
    return kmid < limit ? kMarkDoubleQuote : kMarkSingleQuote;
}

int FindPunctuationMarks(MarkArray* marks, RegionContext* ctx, LineBox* lines, int lineCount,
                         const KeptLabelling* labelling) {
    assert(marks != nullptr && ctx != nullptr && (lines != nullptr || lineCount == 0));
    constexpr int kLineAreaPerComponent = 4;  // pixels of line area per record
    for (int l = 0; l < lineCount; ++l) {
        const Rect r = LineRect(ctx, lines[l]);
        const int w = r.right - r.left;
        const int h = r.bottom - r.top;
        if (w <= 0 || h <= 0) continue;
        const int first = marks->count;
        const long long records = static_cast<long long>(w) * h / kLineAreaPerComponent;
        // Both diagonals join: a thin ring or stroke that touches itself
        // only corner to corner is one mark, so that erasing its box takes
        // all of it off the line.
        // A line under four pixels has room for no record and can hold no
        // component of mark size.
        if (records == 0) continue;
        // Labelling stops at one record per kLineAreaPerComponent pixels;
        // the array itself grows with the components found.
        const int limit = records > INT_MAX ? INT_MAX : static_cast<int>(records);
        InkComponent* components = nullptr;
        int capacity = 0;
        int count = 0;
        const int rowBytes = (ctx->imageWidth + 7) / 8;
        int status = labelling != nullptr
                         ? ComponentsFromKept(*labelling, ctx->rows, r, limit, &components, &capacity, &count)
                         : kNotFromKept;
        if (status == kNotFromKept)
            status = LabelComponentsGrowing(ctx->rows, r, &components, &capacity, limit, &count, 1, true, rowBytes);
        if (status != 0) {
            GateRelease(components);
            return kNoMemory;
        }
        count = FilterBySize(components, count, h);
        count = RemoveStackedPairs(components, count);
        count = KeepFreeStanding(ctx->rows, r, components, count);
        count = KeepMarkPlaces(r, components, count);
        count = DropGlyphParts(ctx->rows, r, components, count);
        if (count > 0) {
            std::sort(components, components + count, CompareComponentLefts);
            AppendMarks(marks, ctx->rows, r, components, count);
        }
        GateRelease(components);
        JoinApostrophePairs(marks, first);
    }
    return 0;
}

}  // namespace vorudizo
