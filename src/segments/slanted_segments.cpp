// The slant-following segment builders of horizontal and vertical lines:
// slices of slantStep along the line, each tested in a band shifted by one
// pixel per slice and clipped to the region.
#include "segments/slanted_segments.h"

#include <algorithm>
#include <cassert>

#include "base/memory.h"
#include "bitimage/text_axis.h"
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

// Slice j holds the positions whose offset from the line's start divided by
// the step is j; the last slice ends at the line's end. Under slantSign 0 the
// bands move to larger across positions (down, right): the line at the
// across start keeps that edge. Under a non-zero sign they move back: the
// line at the across end keeps it. Vertical lines run right to left, so
// their first line lies at the across end.
template <class Axis>
int BuildSlantedSegments(RegionContext* ctx, const Rect& rect, int linePosition) {
    DropSegments(ctx);
    SegmentBox* scratch = TakeScratchBoxes();
    if (scratch == nullptr) return RECOG_NO_MEMORY;
    assert(LiesInsideImage(ctx, rect));
    const int step = TakeSlantStep(ctx);
    const int sense = ctx->slantSign == 0 ? 1 : -1;
    const int lineAtStart = Axis::kVertical ? kLastLine : kFirstLine;
    const int lineAtEnd = Axis::kVertical ? kFirstLine : kLastLine;
    const bool keepStart = linePosition == lineAtStart && ctx->slantSign == 0;
    const bool keepEnd = linePosition == lineAtEnd && ctx->slantSign != 0;
    const int bandStart = rect.*Axis::kAcrossStart;
    const int bandEnd = rect.*Axis::kAcrossEnd;
    const int low = ctx->region.*Axis::kAcrossStart;
    const int high = ctx->region.*Axis::kAcrossEnd;
    const int begin = rect.*Axis::kAlongStart;
    const Rows rows = ctx->rows;

    const int count = ScanRuns(
        scratch, BoxAxisOf<Axis>(), begin, rect.*Axis::kAlongEnd,
        [&](int p) { return ShiftBand(bandStart, bandEnd, sense * ((p - begin) / step), low, high, keepStart, keepEnd); },
        [&](int p, const AcrossBand& band) {
            return band.first < band.end && Axis::CrossHasInk(rows, band.first, band.end, p);
        },
        [&](int p0, int p1, int q) { return Axis::SlantedAlongHasInk(ctx, p0, p1, q); });
    const int c = std::min(ctx->charSize, bandEnd - bandStart);
    return StoreSegments(ctx, scratch, count, NoiseLimits{c, c / 3}, BoxAxisOf<Axis>());
}

}  // namespace

int BuildSlantedColumnSegments(RegionContext* ctx, const Rect& rect, int linePosition) {
    return BuildSlantedSegments<HorizontalAxis>(ctx, rect, linePosition);
}

int BuildSlantedRowSegments(RegionContext* ctx, const Rect& rect, int linePosition) {
    return BuildSlantedSegments<VerticalAxis>(ctx, rect, linePosition);
}

}  // namespace vorudizo
