// What every segment builder shares: dropping the previous segments, the run
// scan along a line with its gap counting and box cap, the noise filter, the
// speck merge and the hand-over of the kept boxes to the context.
#ifndef VORUDIZO_SEGMENTS_SEGMENT_FILTER_H
#define VORUDIZO_SEGMENTS_SEGMENT_FILTER_H

#include <cassert>
#include <cstdint>

#include "direvadi.h"

namespace vorudizo {

// Which box fields run along the reading direction and which across it, so
// one scan, filter and merge serve horizontal and vertical lines.
struct SegmentAxis {
    std::int32_t SegmentBox::*alongStart;
    std::int32_t SegmentBox::*alongEnd;
    std::int32_t SegmentBox::*alongSize;
    std::int32_t SegmentBox::*acrossStart;
    std::int32_t SegmentBox::*acrossEnd;
    std::int32_t SegmentBox::*acrossSize;
};

// Horizontal text: runs of columns, tightened to rows.
inline constexpr SegmentAxis kColumnAxis = {&SegmentBox::left,  &SegmentBox::right,  &SegmentBox::width,
                                            &SegmentBox::top,   &SegmentBox::bottom, &SegmentBox::height};
// Vertical text: runs of rows, tightened to columns.
inline constexpr SegmentAxis kRowAxis = {&SegmentBox::top,  &SegmentBox::bottom, &SegmentBox::height,
                                         &SegmentBox::left, &SegmentBox::right,  &SegmentBox::width};

// The box fields of the scan along a text axis (bitimage/text_axis.h).
template <class Axis>
constexpr const SegmentAxis& BoxAxisOf() {
    return Axis::kVertical ? kRowAxis : kColumnAxis;
}

// The rows (columns) across the line in which a position is tested and with
// which a run opened there starts; half-open.
struct AcrossBand {
    int first;
    int end;
};

// The two limits of the noise filter: `gap` is c (blank positions), `small`
// is s (pixels on both sides).
struct NoiseLimits {
    int gap;
    int small;
};

// Callers keep every line rectangle inside the image; an empty one reads
// nothing. For asserts.
inline bool LiesInsideImage(const RegionContext* ctx, const Rect& rect) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) return true;
    return rect.left >= 0 && rect.top >= 0 && rect.right <= ctx->imageWidth && rect.bottom <= ctx->imageHeight;
}

// Releases the context's segments, also an array left behind with a count of
// 0 (it still belongs to the context), and leaves segments null, count 0.
void DropSegments(RegionContext* ctx);

// Room for kSegmentCapacity boxes from the gate, not cleared, or null.
SegmentBox* TakeScratchBoxes();

// Filters the `count` scratch boxes, copies the kept ones into a new
// segments array with the speck merge and releases the scratch array on
// every path. 0, or RECOG_NO_MEMORY with segmentCount 0 and no array.
int StoreSegments(RegionContext* ctx, SegmentBox* scratch, int count, const NoiseLimits& limits,
                  const SegmentAxis& axis);

// Shrinks [*first, *end) to the positions where `hasInk` holds: the first
// from the start, then the last from the end down to the new start. A side
// with no such position stays as it was.
template <typename HasInk>
void TightenSpan(std::int32_t* first, std::int32_t* end, HasInk hasInk) {
    for (int q = *first; q < *end; ++q) {
        if (hasInk(q)) {
            *first = q;
            break;
        }
    }
    for (int q = *end - 1; q >= *first; --q) {
        if (hasInk(q)) {
            *end = q + 1;
            break;
        }
    }
}

// Scans the positions [begin, end) along a line into `boxes` and returns the
// number of boxes made. bandAt(p) gives the band in which position p is
// tested, inkAt(p, band) whether it holds ink, and acrossInk(a0, a1, q)
// whether the run [a0, a1) holds ink at the across position q (used to
// tighten a closed box inside its opening band). Every blank position counts
// into the gapBefore of the next box, the closing one included. The scan
// ends with the kSegmentCapacity-th box.
template <typename BandAt, typename InkAt, typename AcrossInk>
int ScanRuns(SegmentBox* boxes, const SegmentAxis& axis, int begin, int end, BandAt bandAt, InkAt inkAt,
             AcrossInk acrossInk) {
    int count = 0;
    int gap = 0;
    bool open = false;
    const auto close = [&](int at) {
        SegmentBox& box = boxes[count++];
        box.*axis.alongEnd = at;
        box.*axis.alongSize = at - box.*axis.alongStart;
        const int a0 = box.*axis.alongStart;
        TightenSpan(&(box.*axis.acrossStart), &(box.*axis.acrossEnd),
                    [&](int q) { return acrossInk(a0, at, q); });
        box.*axis.acrossSize = box.*axis.acrossEnd - box.*axis.acrossStart;
        open = false;
    };
    for (int p = begin; p < end && count < kSegmentCapacity; ++p) {
        const AcrossBand band = bandAt(p);
        if (inkAt(p, band)) {
            if (!open) {
                SegmentBox& box = boxes[count];
                box.*axis.alongStart = p;
                box.*axis.acrossStart = band.first;
                box.*axis.acrossEnd = band.end;
                box.gapBefore = gap;
                gap = 0;
                open = true;
            }
        } else {
            if (open) close(p);
            ++gap;
        }
    }
    // An open run implies room: the scan stops only once a box fills the cap.
    if (open) {
        assert(count < kSegmentCapacity);
        close(end);
    }
    return count;
}

// ScanRuns for a line whose band stays the same all along, from the runs of
// inked positions: forEachRun(visit) calls visit(s, e, lo, hi) for each
// run [s, e) of [begin, end) in order until visit returns false, with
// [lo, hi) the band's positions across that hold ink in the run (lo < 0:
// none, and the band stays whole, as TightenSpan leaves it). Gives the
// boxes ScanRuns gives: each run is a box, its gapBefore the blank
// positions since the last box (or begin), and the scan ends with the
// kSegmentCapacity-th.
template <typename ForEachRun>
int ScanBandRuns(SegmentBox* boxes, const SegmentAxis& axis, int begin, const AcrossBand& band, ForEachRun forEachRun) {
    int count = 0;
    int lastEnd = begin;
    forEachRun([&](int s, int e, int lo, int hi) {
        SegmentBox& box = boxes[count++];
        box.*axis.alongStart = s;
        box.*axis.alongEnd = e;
        box.*axis.alongSize = e - s;
        box.*axis.acrossStart = lo >= 0 ? lo : band.first;
        box.*axis.acrossEnd = lo >= 0 ? hi : band.end;
        box.gapBefore = s - lastEnd;
        box.*axis.acrossSize = box.*axis.acrossEnd - box.*axis.acrossStart;
        lastEnd = e;
        return count < kSegmentCapacity;
    });
    return count;
}

}  // namespace vorudizo

#endif
