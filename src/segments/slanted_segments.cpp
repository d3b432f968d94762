// The slant-following segment builders of horizontal and vertical lines:
// slices of slantStep along the line, each tested in a band shifted by one
// pixel per slice and clipped to the region.
#include "segments/slanted_segments.h"

#include <algorithm>
#include <cassert>

#include "base/memory.h"
#include "bitimage/pixel_tests.h"
#include "segments/segment_filter.h"

namespace vorudizo {

namespace {

// The band [first, end) moved by `shift` and clipped to [low, high), except
// for an outer edge that is kept where it is.
AcrossBand ShiftBand(int first, int end, int shift, int low, int high, bool keepFirst, bool keepEnd) {
    return AcrossBand{keepFirst ? first : std::max(first + shift, low), keepEnd ? end : std::min(end + shift, high)};
}

// Raises a zero step to 1 in the context; the builders need at least one
// pixel per slice.
int TakeSlantStep(RegionContext* ctx) {
    if (ctx->slantStep == 0) ctx->slantStep = 1;
    assert(ctx->slantStep >= 1);
    return ctx->slantStep;
}

}  // namespace

// Under slantSign 0 the bands move down: the first line keeps its top. Under
// a non-zero sign they move up: the last line keeps its bottom.
int BuildSlantedColumnSegments(RegionContext* ctx, const Rect& rect, int linePosition) {
    DropSegments(ctx);
    SegmentBox* scratch = TakeScratchBoxes();
    if (scratch == nullptr) return RECOG_NO_MEMORY;
    assert(LiesInsideImage(ctx, rect));
    const int step = TakeSlantStep(ctx);
    const int sense = ctx->slantSign == 0 ? 1 : -1;
    const bool keepTop = linePosition == kFirstLine && ctx->slantSign == 0;
    const bool keepBottom = linePosition == kLastLine && ctx->slantSign != 0;
    const Rect& region = ctx->region;
    const Rows rows = ctx->rows;

    // Slice j holds the positions whose offset from the line's start divided
    // by the step is j; the last slice ends at the line's end.
    const int count = ScanRuns(
            scratch, kColumnAxis, rect.left, rect.right,
            [&](int x) {
                const int shift = sense * ((x - rect.left) / step);
                return ShiftBand(rect.top, rect.bottom, shift, region.top, region.bottom, keepTop, keepBottom);
            },
            [&](int x, const AcrossBand& band) {
                return band.first < band.end && ColumnHasInk(rows, band.first, band.end, x) != 0;
            },
            [&](int x0, int x1, int y) { return SlantedRowHasInk(ctx, x0, x1, y) != 0; });
    const int c = std::min(ctx->charSize, rect.bottom - rect.top);
    return StoreSegments(ctx, scratch, count, NoiseLimits{c, c / 3}, kColumnAxis);
}

// Vertical lines run right to left. Under slantSign 0 the bands move right:
// the last (leftmost) line keeps its left edge. Under a non-zero sign they
// move left: the first (rightmost) line keeps its right edge.
int BuildSlantedRowSegments(RegionContext* ctx, const Rect& rect, int linePosition) {
    DropSegments(ctx);
    SegmentBox* scratch = TakeScratchBoxes();
    if (scratch == nullptr) return RECOG_NO_MEMORY;
    assert(LiesInsideImage(ctx, rect));
    const int step = TakeSlantStep(ctx);
    const int sense = ctx->slantSign == 0 ? 1 : -1;
    const bool keepLeft = linePosition == kLastLine && ctx->slantSign == 0;
    const bool keepRight = linePosition == kFirstLine && ctx->slantSign != 0;
    const Rect& region = ctx->region;
    const Rows rows = ctx->rows;

    const int count = ScanRuns(
            scratch, kRowAxis, rect.top, rect.bottom,
            [&](int y) {
                const int shift = sense * ((y - rect.top) / step);
                return ShiftBand(rect.left, rect.right, shift, region.left, region.right, keepLeft, keepRight);
            },
            [&](int y, const AcrossBand& band) {
                return band.first < band.end && RowHasInk(rows, band.first, band.end, y) != 0;
            },
            [&](int y0, int y1, int x) { return SlantedColumnHasInk(ctx, y0, y1, x) != 0; });
    const int c = std::min(ctx->charSize, rect.right - rect.left);
    return StoreSegments(ctx, scratch, count, NoiseLimits{c, c / 3}, kRowAxis);
}

}  // namespace vorudizo
