// The axis table that lets one walk of the line splits and the pair re-split
// serve horizontal and vertical lines.
#ifndef VORUDIZO_LINES_SPLIT_AXIS_H
#define VORUDIZO_LINES_SPLIT_AXIS_H

#include <cstdint>

#include "base/line_box.h"
#include "base/region_context.h"
#include "segments/segment_filter.h"

namespace vorudizo {

// Which fields of a segment, a rectangle and a line run along the reading
// direction and which across it. The splits choose it at run time, once per
// call: their walks go through the segment builders and the line finders,
// not over pixels, so a table serves them where the pixel walks take the
// compile-time axes (bitimage/text_axis.h). Its field lists mirror
// SegmentAxis for the other two records.
struct SplitAxis {
    bool vertical;
    SegmentAxis segment;
    std::int32_t Rect::*alongStart;
    std::int32_t Rect::*alongEnd;
    std::int32_t Rect::*acrossStart;
    std::int32_t Rect::*acrossEnd;
    std::int32_t LineBox::*lineAlongStart;
    std::int32_t LineBox::*lineAlongEnd;
    std::int32_t LineBox::*lineAcrossStart;
    std::int32_t LineBox::*lineAcrossEnd;
};

// Horizontal text reads along columns, vertical text along rows.
inline constexpr SplitAxis kHorizontalSplit = {
    false, kColumnAxis,                                      //
    &Rect::left, &Rect::right, &Rect::top, &Rect::bottom,    //
    &LineBox::left, &LineBox::right, &LineBox::top, &LineBox::bottom};
inline constexpr SplitAxis kVerticalSplit = {
    true, kRowAxis,                                          //
    &Rect::top, &Rect::bottom, &Rect::left, &Rect::right,    //
    &LineBox::top, &LineBox::bottom, &LineBox::left, &LineBox::right};

inline const SplitAxis& SplitAxisOf(const RegionContext* ctx) {
    return TextDirection(ctx) == RECOG_VERTICAL ? kVerticalSplit : kHorizontalSplit;
}

inline int AlongStart(const SplitAxis& axis, const SegmentBox& s) { return s.*axis.segment.alongStart; }
inline int AlongEnd(const SplitAxis& axis, const SegmentBox& s) { return s.*axis.segment.alongEnd; }
inline int AlongSize(const SplitAxis& axis, const SegmentBox& s) { return s.*axis.segment.alongSize; }
inline int AcrossSize(const SplitAxis& axis, const SegmentBox& s) { return s.*axis.segment.acrossSize; }
inline int AcrossExtent(const SplitAxis& axis, const Rect& r) { return r.*axis.acrossEnd - r.*axis.acrossStart; }

}  // namespace vorudizo

#endif
