// The shared steps of the tall-line splits: size flags, splicing found lines
// into the line array and handing it over, gap repair, and the ink counts
// beside a column (row) that never read outside the page.
#include "analysis/tall_split_steps.h"

#include <algorithm>
#include <cassert>

#include "base/memory.h"
#include "bitimage/pixel_tests.h"

namespace vorudizo::tall {

// Replaces one tall line of a line array by the lines found inside it, and supplies the measures
// such a split needs. ReplaceBySizedLines runs the sequence: flag the found lines, splice them
// into a new array, repair the gaps at the two seams, then hand the array over. The caller's array
// is not touched before that last step, so a failed allocation leaves it whole. SplitWork holds
// one examination's profile and found lines and releases both at its end.
std::uint16_t SizeFlagOf(const RegionContext* ctx, int thickness) {
    constexpr int kTallNum = 3;  // tall above 3/2 of charSize
    constexpr int kTallDen = 2;
    if (thickness > (kTallNum * ctx->charSize) / kTallDen) return LineTall;
    if (thickness < (ctx->charSize >> 1)) return LineSmall;
    return LineNormal;
}

void SetSizeFlags(const RegionContext* ctx, LineBox* lines, int count) {
    for (int i = 0; i < count; ++i) lines[i].flags = SizeFlagOf(ctx, lines[i].thickness);
}

int StrokeThreshold(const RegionContext* ctx, const LineBox& line) {
    constexpr int kShareNum = 4;  // of the line's thickness
    constexpr int kShareDen = 5;
    // The two terms meet at a thickness of five character sizes. With charSize 38, thickness 100
    // gives max(62, 80) = 80, and thickness 250 gives max(212, 200) = 212.
    return std::max(line.thickness - ctx->charSize, (kShareNum * line.thickness) / kShareDen);
}

void RenumberLines(LineBox* lines, int count) {
    for (int i = 0; i < count; ++i) lines[i].index = i;
}

LineBox* SpliceLines(const LineBox* lines, int count, int at, const LineBox* head, const LineBox* found, int k) {
    assert(at >= 0 && at < count && k >= 0);
    // The replaced line drops out: 5 lines with a head and k = 2 make 4 + 1 + 2 = 7.
    const int total = count - 1 + (head != nullptr ? 1 : 0) + k;
    LineBox* fresh = GateAllocateArray<LineBox>(static_cast<std::size_t>(std::max(total, 1)));
    if (fresh == nullptr) return nullptr;
    LineBox* out = std::copy(lines, lines + at, fresh);
    if (head != nullptr) *out++ = *head;
    out = std::copy(found, found + k, out);
    std::copy(lines + at + 1, lines + count, out);
    RenumberLines(fresh, total);
    return fresh;
}

void AdoptLines(LineBox** lines, int* lineCount, LineBox* fresh, int freshCount, int replaced) {
    assert(replaced >= 0 && replaced < *lineCount);
    // The replaced line's list goes first, since its pointer is read from the block released next.
    // The other lists stay, because `fresh` points to them.
    GateRelease((*lines)[replaced].cutList);
    GateRelease(*lines);
    RenumberLines(fresh, freshCount);
    *lines = fresh;
    *lineCount = freshCount;
}

void ReleaseCutLists(LineBox* lines, int from, int to) {
    for (int i = from; i < to; ++i) {
        GateRelease(lines[i].cutList);
        lines[i].cutList = nullptr;
    }
}

void RepairGapsAround(const SplitAxis& axis, LineBox* lines, int count, int first, int k) {
    assert(k >= 1 && first + k <= count);
    // Horizontal lines run top to bottom, vertical ones right to left: the
    // gap is the blank rows above a line, or the blank columns right of it.
    const auto gap = [&](const LineBox& before, const LineBox& after) {
        return axis.vertical ? before.left - after.right : after.top - before.bottom;
    };
    // At index 0 there is no line before, so gapBefore keeps the value it came with.
    if (first > 0) lines[first].gapBefore = gap(lines[first - 1], lines[first]);
    const int next = first + k;
    if (next < count) lines[next].gapBefore = gap(lines[next - 1], lines[next]);
}

int CountInkBeside(const RegionContext* ctx, const SplitAxis& axis, int first, int end, int at) {
    const Rows rows = ctx->rows;
    const int limit = axis.vertical ? ctx->imageHeight : ctx->imageWidth;
    assert(at >= 0 && at < limit);
    if (at >= 1 && at + 1 < limit) {
        return axis.vertical ? CountInkColumnsAroundRow(rows, first, end, at)
                             : CountInkRowsAroundColumn(rows, first, end, at);
    }
    // At the page's edge the missing neighbour is blank.
    const int lo = std::max(at - 1, 0);
    const int hi = std::min(at + 1, limit - 1);
    int count = 0;
    for (int q = first; q < end; ++q) {
        bool ink = false;
        // Stops at the first ink pixel, so a row (column) adds at most 1. For `at` = 0 on a wider
        // page, only positions 0 and 1 are read.
        for (int p = lo; p <= hi && !ink; ++p) ink = axis.vertical ? PixelIsInk(rows, q, p) : PixelIsInk(rows, p, q);
        count += ink ? 1 : 0;
    }
    return count;
}

SplitOutcome ReplaceBySizedLines(const RegionContext* ctx, const SplitAxis& axis, LineBox** lines, int* lineCount,
                                 int at, LineBox* found, int k) {
    SetSizeFlags(ctx, found, k);
    // Must equal the total SpliceLines reaches without a head, as the steps below take it for the
    // array's length.
    const int freshCount = *lineCount + k - 1;
    LineBox* fresh = SpliceLines(*lines, *lineCount, at, nullptr, found, k);
    if (fresh == nullptr) return kSplitFailed;
    RepairGapsAround(axis, fresh, freshCount, at, k);
    AdoptLines(lines, lineCount, fresh, freshCount, at);
    return kSplitChanged;
}

// `line` is a copy, so its geometry stays readable after AdoptLines releases the array it came
// from. `axis` is kept by reference and must outlive this object.
SplitWork::SplitWork(RegionContext* c, const SplitAxis& a, LineBox** l, int index, int* count)
    : ctx(c), axis(a), lines(l), lineIndex(index), lineCount(count), line((*l)[index]),
      threshold(StrokeThreshold(c, (*l)[index])) {}

SplitWork::~SplitWork() {
    DiscardFound();
    GateRelease(profile);
}

void SplitWork::DiscardFound() {
    // Leaves `found` null and its count 0, so the destructor can follow an earlier discard.
    ReleaseLineArray(&found, &foundCount);
}

}  // namespace vorudizo::tall
