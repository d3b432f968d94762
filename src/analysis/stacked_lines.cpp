// The split of one thick line candidate into stacked text lines (vertical
// text: columns side by side) by its character-sized ink components, and the
// gap check that merges neighbours whose gap holds too much ink.
#include "analysis/stacked_lines.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/memory.h"
#include "base/region_context.h"
#include "bitimage/pixel_tests.h"
#include "components/components.h"

namespace vorudizo {
namespace {

constexpr SplitOutcome kSplitReplaced = SplitOutcome::Changed();
constexpr SplitOutcome kSplitUnchanged = SplitOutcome::Unchanged();

constexpr int kBoxChunk = 100;  // component boxes by which the array grows
constexpr int kGapScale = 3;    // weight of the gap ink against three times the line's peak

// The working storage of one call. Whatever is still held when it goes out
// of scope is given back, and the saved pixels are written back first, so
// every return leaves the image as it was.
struct SplitWork {
    Rows rows = nullptr;
    Rect rect = {0, 0, 0, 0};
    SavedRect saved = {nullptr};
    Rect* boxes = nullptr;
    int boxCount = 0;
    LineBox* found = nullptr;
    int foundCount = 0;
    std::uint32_t loneGroups = 0;  // bit i: found line i rests on a single box (the first 32)

    SplitWork(Rows r, const Rect& lineRect) : rows(r), rect(lineRect) {}
    SplitWork(const SplitWork&) = delete;
    SplitWork& operator=(const SplitWork&) = delete;
    ~SplitWork() {
        RestoreImage();
        ReleaseLineArray(&found, &foundCount);
    }

    void RestoreImage() {
        if (saved.block != nullptr) RestoreRect(rows, rect, &saved);
        GateRelease(boxes);
        boxes = nullptr;
    }
};

// Only the low byte of the direction is examined, as by the region call.

bool Confident(RegionContext* ctx, int index) {
    int answer = 0;
    IsRecognizableWithProbability(ctx, index, &answer);
    return answer == 1;
}

// True when the segments the preceding analysis left in the context already
// read as confident characters: the line is then taken to be one line.
bool SegmentsReadAsOneLine(RegionContext* ctx) {
    constexpr double kSquareTolerance = 0.3;  // |height / width - 1| of a square character
    if (ctx->segmentCount > 2) {
        if (Confident(ctx, 1) && Confident(ctx, 2)) return true;
    }
    if (ctx->segmentCount == 2 && Confident(ctx, 1)) {
        const SegmentBox& s = ctx->segments[1];
        // A segment without width is no square.
        if (s.width > 0 && std::fabs(static_cast<double>(s.height) / s.width - 1.0) < kSquareTolerance) return true;
    }
    return false;
}

// Clears the outermost rows and columns of rect, the blank ring the tracer
// needs around the inner rectangle.
void EraseFrame(Rows rows, const Rect& r) {
    for (int x = r.left; x < r.right; ++x) {
        ClearBit(rows[r.top], x);
        ClearBit(rows[r.bottom - 1], x);
    }
    for (int y = r.top; y < r.bottom; ++y) {
        ClearBit(rows[y], r.left);
        ClearBit(rows[y], r.right - 1);
    }
}

// Traces and erases the components of inner one by one and keeps the
// character-sized ones. False when a limit or the memory ends the search.
bool CollectComponents(bool isHorizontal, SplitWork* work, const Rect& inner) {
    constexpr int kMinSide = 12;          // pixels; a kept component is larger both ways
    constexpr int kMinInnerLength = 114;  // pixels along the line
    constexpr int kMaxAccepted = 300;     // components
    constexpr int kMaxRejected = 1000;    // components
    const int innerW = inner.right - inner.left;
    const int innerH = inner.bottom - inner.top;
    int capacity = kBoxChunk;
    work->boxes = GateAllocateArray<Rect>(static_cast<std::size_t>(capacity));
    if (work->boxes == nullptr) return false;
    int rejected = 0;
    Rect box;
    // Each search goes on from the row (column) where the last component
    // started: everything before it is blank, as the start is the first ink
    // in reading order and erasing only takes ink away.
    Rect rest = inner;
    while (TraceComponentBox(isHorizontal, work->rows, rest, &box) == 1) {
        if (isHorizontal) {
            rest.top = box.top;
        } else {
            rest.left = box.left;
        }
        ClearRect(work->rows, box);
        const int h = box.bottom - box.top;
        const int w = box.right - box.left;
        // Not three quarters of the line across, and the line long enough
        // to hold several characters.
        const bool fits = isHorizontal ? h < (3 * innerH) / 4 && innerW > kMinInnerLength
                                       : w < (3 * innerW) / 4 && innerH > kMinInnerLength;
        if (h > kMinSide && w > kMinSide && fits) {
            if (work->boxCount == capacity) {
                auto* grown = static_cast<Rect*>(
                    GateResize(work->boxes, sizeof(Rect) * static_cast<std::size_t>(capacity + kBoxChunk)));
                if (grown == nullptr) return false;
                work->boxes = grown;
                capacity += kBoxChunk;
            }
            work->boxes[work->boxCount++] = box;
            if (work->boxCount == kMaxAccepted) return false;
        } else if (++rejected == kMaxRejected) {
            return false;
        }
    }
    return true;
}

// True when every segment the preceding analysis left in the context is
// one large character: about square and spanning nine tenths of the line
// across. A line of large characters (a heading set in the region above
// its text) then stays one line, however its characters' strokes group;
// lines stacked in one candidate leave segments as tall as the stack and
// only as wide as their characters, or as long as several of them.
bool SegmentsAreLargeCharacters(const RegionContext* ctx, const LineBox& l, bool isHorizontal) {
    constexpr double kSquareTolerance = 0.3;  // |across / along - 1| of a square character
    constexpr int kSpanTenths = 9;
    if (ctx->segmentCount <= 0) return false;
    const int thickness = isHorizontal ? l.bottom - l.top : l.right - l.left;
    for (int i = 0; i < ctx->segmentCount; ++i) {
        const SegmentBox& s = ctx->segments[i];
        const int across = isHorizontal ? s.height : s.width;
        const int along = isHorizontal ? s.width : s.height;
        if (along <= 0 || across * 10 < kSpanTenths * thickness) return false;
        if (std::fabs(static_cast<double>(across) / along - 1.0) >= kSquareTolerance) return false;
    }
    return true;
}

int BoxSize(bool isHorizontal, const Rect& b) { return isHorizontal ? b.bottom - b.top : b.right - b.left; }

// Keeps, in order, the boxes whose size lies strictly inside the band around
// the dominant size; returns their number.
int KeepDominantSizes(bool isHorizontal, Rect* boxes, int count, int dom) {
    constexpr int kNarrowBandFrom = 5;  // boxes; from this many the band is +-1/3, below it +-1/2
    const bool narrow = count >= kNarrowBandFrom;
    const int sMin = narrow ? (2 * dom) / 3 : dom / 2;
    const int sMax = narrow ? (4 * dom) / 3 : (3 * dom) / 2;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const int s = BoxSize(isHorizontal, boxes[i]);
        if (sMin < s && s < sMax) boxes[kept++] = boxes[i];
    }
    return kept;
}

// A group's extent across the line, half-open: rows (vertical text: columns).
struct Band {
    int lo;
    int hi;
};

// Groups the sorted boxes into lines that follow a fitted straight line and
// appends one new line per group to work->found.
void GroupBoxes(bool isHorizontal, const Rect& r, const Rect* boxes, int k, int dom, SplitWork* work) {
    int i = 0;
    while (i < k) {
        const Rect& seed = boxes[i];
        Band band = isHorizontal ? Band{seed.top, seed.bottom} : Band{seed.left, seed.right};
        // The leading edge is the top of a text line and the right edge of a
        // column; the line through the group's boxes predicts it.
        float slope = 0.0f;
        float intercept = static_cast<float>(isHorizontal ? seed.top : seed.right);
        int j = i + 1;
        for (; j < k; ++j) {
            const Rect& b = boxes[j];
            // The fit is in image coordinates, so the prediction is too.
            const float along = static_cast<float>(isHorizontal ? b.right : b.bottom);
            const int pred = static_cast<int>(slope * along + intercept);
            const bool outside = isHorizontal ? b.top > pred + (dom >> 1) : b.right < pred - (dom >> 1);
            if (outside) break;
            FitBoxLine(isHorizontal, boxes, i, j, &slope, &intercept, isHorizontal ? band.lo : band.hi);
            band.lo = std::min(band.lo, isHorizontal ? b.top : b.left);
            band.hi = std::max(band.hi, isHorizontal ? b.bottom : b.right);
        }

        LineBox& line = work->found[work->foundCount++];
        // The group's band across, the candidate's whole extent along.
        (isHorizontal ? line.top : line.left) = band.lo;
        (isHorizontal ? line.bottom : line.right) = band.hi;
        (isHorizontal ? line.left : line.top) = isHorizontal ? r.left : r.top;
        (isHorizontal ? line.right : line.bottom) = isHorizontal ? r.right : r.bottom;
        line.length = isHorizontal ? r.right - r.left : r.bottom - r.top;
        line.thickness = band.hi - band.lo;

        // Boxes centred inside the group's band belong to it already.
        while (j < k) {
            const Rect& b = boxes[j];
            const int mid = isHorizontal ? (b.top + b.bottom) / 2 : (b.left + b.right) / 2;
            if (mid < band.lo || mid >= band.hi) break;
            ++j;
        }
        if (j == i + 1 && work->foundCount <= 32) work->loneGroups |= std::uint32_t{1} << (work->foundCount - 1);
        i = j;
    }
}

// Among few boxes, a line that rests on one box and shares rows (vertical
// text: columns) with a neighbour is a part of the characters beside it,
// grouped apart by its edge: in a short column the strokes of 川 lie
// further left than the characters around them. Lines of straight text
// side by side share none.
bool LoneGroupOverlaps(bool isHorizontal, const SplitWork& work) {
    const auto lo = [&](int i) { return isHorizontal ? work.found[i].top : work.found[i].left; };
    const auto hi = [&](int i) { return isHorizontal ? work.found[i].bottom : work.found[i].right; };
    const auto overlap = [&](int a, int b) { return lo(a) < hi(b) && lo(b) < hi(a); };
    for (int i = 0; i < work.foundCount && i < 32; ++i) {
        if ((work.loneGroups >> i & 1U) == 0) continue;
        if ((i > 0 && overlap(i, i - 1)) || (i + 1 < work.foundCount && overlap(i, i + 1))) return true;
    }
    return false;
}

// Ink in the gap between text line p and the line q below it, scaled as the
// gap check compares it with the line's peak. Straight text moves both
// edges to the row of least ink.
int GapInkBetweenRows(const RegionContext* ctx, const LineBox& l, LineBox* p, LineBox* q) {
    const int lo = std::min(p->bottom, q->top);
    const int hi = std::max(p->bottom, q->top);
    if (ctx->slantStep == 0) {
        int least = CountInkInRow(ctx->rows, l.left, l.right, lo);
        int leastRow = lo;
        for (int y = lo + 1; y <= hi; ++y) {
            const int ink = CountInkInRow(ctx->rows, l.left, l.right, y);
            if (ink < least) {
                least = ink;
                leastRow = y;
            }
        }
        // The row of least ink separates the two and belongs to neither.
        p->bottom = leastRow;
        q->top = leastRow + 1;
        p->thickness = p->bottom - p->top;
        q->thickness = q->bottom - q->top;
        return kGapScale * least;
    }
    const Rect band = {l.left, lo, l.right, hi > lo ? hi : lo + 1};
    return kGapScale * CountSlantedInkColumnsInRect(ctx, band) / (band.bottom - band.top);
}

// The same for column p and the column q on its left; straight text counts
// the rows with ink at p's left edge, unweighted.
int GapInkBetweenColumns(const RegionContext* ctx, const LineBox& l, const LineBox& p, const LineBox& q) {
    if (ctx->slantStep == 0) return CountInkRowsAroundColumn(ctx->rows, l.top, l.bottom, p.left);
    const Rect band = {q.right < p.left ? q.right : p.left - 1, l.top, p.left, l.bottom};
    return kGapScale * CountSlantedInkRowsInRect(ctx, band) / (band.right - band.left);
}

// Compares each pair of neighbouring new lines with the ink of their gap
// and merges those whose gap holds too much of it. k is the number of boxes
// the lines were formed from.
void MergeInkedGaps(const RegionContext* ctx, const LineBox& l, int k, SplitWork* work) {
    constexpr int kClearGapRatio = 100;  // peak-to-gap ratio taken for a gap without ink
    constexpr int kPeakScale = 3;        // the line's peak ink counts three times
    constexpr int kManyBoxes = 10;       // boxes; above this the ratio limit is fixed
    constexpr int kManyBoxesLimit = 5;   // peak-to-gap ratio at or below which lines merge
    constexpr int kRunsPerBox = 8;       // long runs of the edge column per box that join lines
    const bool isHorizontal = !IsVerticalText(ctx);
    LineBox* lines = work->found;
    int c = 1;
    while (c < work->foundCount) {
        const int n = work->foundCount;
        LineBox& p = lines[c - 1];
        LineBox& q = lines[c];
        if (isHorizontal) {
            lines[0].top = l.top;
            lines[0].thickness = lines[0].bottom - l.top;
            lines[n - 1].bottom = l.bottom;
            lines[n - 1].thickness = l.bottom - lines[n - 1].top;
        }
        const int g = isHorizontal ? GapInkBetweenRows(ctx, l, &p, &q) : GapInkBetweenColumns(ctx, l, p, q);
        const int ratio = g == 0 ? kClearGapRatio : (kPeakScale * l.peakInk) / g;
        const int limit = k > kManyBoxes ? kManyBoxesLimit : (2 * k) / n;
        // Few boxes and a line edge crossed by many strokes: one line after all.
        const bool ruled = k >= 1 && k <= kManyBoxes &&
                           CountLongRunsInColumn(ctx->rows, l.top, l.bottom, p.left) / k > kRunsPerBox;
        const bool merge = ratio <= limit || ruled;
        if (!merge) {
            ++c;
            continue;
        }
        if (isHorizontal) {
            p.bottom = q.bottom;
            p.left = std::min(p.left, q.left);
            p.right = std::max(p.right, q.right);
            p.thickness = p.bottom - p.top;
            p.length = p.right - p.left;
        } else {
            p.left = q.left;
            p.top = std::min(p.top, q.top);
            p.bottom = std::max(p.bottom, q.bottom);
            p.thickness = p.right - p.left;
            p.length = p.bottom - p.top;
        }
        std::memmove(&q, &q + 1, sizeof(LineBox) * static_cast<std::size_t>(n - c - 1));
        --work->foundCount;
    }
}

}  // namespace

SplitOutcome SplitStackedLines(RegionContext* ctx, LineBox** lines, int lineIndex, int* lineCount) {
    assert(ctx != nullptr && lines != nullptr && *lines != nullptr && lineCount != nullptr);
    assert(lineIndex >= 0 && lineIndex < *lineCount);
    const LineBox l = (*lines)[lineIndex];
    const Rect r = {l.left, l.top, l.right, l.bottom};
    const bool isHorizontal = !IsVerticalText(ctx);
    Rows rows = ctx->rows;

    constexpr std::int64_t kMaxArea = 4000000;  // pixels
    if (static_cast<std::int64_t>(r.bottom - r.top) * (r.right - r.left) > kMaxArea) return kSplitUnchanged;
    // An empty rectangle holds no component, and its frame would lie outside it.
    if (r.left >= r.right || r.top >= r.bottom) return kSplitUnchanged;
    assert(r.left >= 0 && r.top >= 0 && r.right <= ctx->imageWidth && r.bottom <= ctx->imageHeight);

    SplitWork work(rows, r);
    if (SaveRect(rows, r, &work.saved) == 0) return kSplitUnchanged;
    if (SegmentsReadAsOneLine(ctx) || SegmentsAreLargeCharacters(ctx, l, isHorizontal)) return kSplitUnchanged;

    const Rect inner = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    if (inner.left >= inner.right || inner.top >= inner.bottom) return kSplitUnchanged;
    EraseFrame(rows, r);

    if (!CollectComponents(isHorizontal, &work, inner)) return kSplitUnchanged;
    MergeOverlappingBoxes(isHorizontal, work.boxes, &work.boxCount);
    if (work.boxCount == 0) return kSplitUnchanged;
    int dom = 0;
    if (DominantBoxSize(isHorizontal, work.boxes, work.boxCount, &dom) == 0) return kSplitUnchanged;
    const int k = KeepDominantSizes(isHorizontal, work.boxes, work.boxCount, dom);
    std::sort(work.boxes, work.boxes + k, isHorizontal ? CompareBoxTops : CompareBoxRightsDescending);

    // Fewer boxes than the line's length holds at one character per three
    // dominant sizes are not taken, unless there are plenty anyway.
    constexpr int kPlentyOfBoxes = 10;  // boxes
    const int along = isHorizontal ? r.right - r.left : r.bottom - r.top;
    const int expected = dom > 0 ? along / (3 * dom) : k;
    if (k == 0 || (k < kPlentyOfBoxes && k < expected)) return kSplitUnchanged;

    work.found = GateAllocateZeroedArray<LineBox>(static_cast<std::size_t>(k));
    if (work.found == nullptr) return kSplitUnchanged;
    GroupBoxes(isHorizontal, r, work.boxes, k, dom, &work);
    work.RestoreImage();
    if (work.foundCount < 2) return kSplitUnchanged;
    if (k < kPlentyOfBoxes && LoneGroupOverlaps(isHorizontal, work)) return kSplitUnchanged;

    MergeInkedGaps(ctx, l, k, &work);
    if (work.foundCount < 2) return kSplitUnchanged;
    // Overlapping groups can leave a line without rows (columns) between
    // the moved edges; such a split is not taken.
    for (int i = 0; i < work.foundCount; ++i) {
        const LineBox& line = work.found[i];
        if (line.bottom <= line.top || line.right <= line.left) return kSplitUnchanged;
    }

    const int n = work.foundCount;
    const int total = *lineCount + n - 1;
    LineBox* merged = GateAllocateArray<LineBox>(static_cast<std::size_t>(total));
    if (merged == nullptr) return kSplitUnchanged;
    const LineBox* old = *lines;
    std::copy(old, old + lineIndex, merged);
    std::copy(work.found, work.found + n, merged + lineIndex);
    std::copy(old + lineIndex + 1, old + *lineCount, merged + lineIndex + n);
    // The lines around L moved with their cut lists; L's own goes with it.
    GateRelease(old[lineIndex].cutList);
    GateRelease(*lines);
    *lines = merged;
    *lineCount = total;
    return kSplitReplaced;
}

}  // namespace vorudizo
