// The page seen along a line of text: a horizontal line runs along rows and
// is crossed by columns, a vertical line the other way round. Each axis is a
// type chosen at compile time, so a walk written once over "along" and
// "across" calls the row or column tests directly, over the same row
// pointers, with no copy of the pixels and no indirect call in its loops.
#ifndef VORUDIZO_BITIMAGE_TEXT_AXIS_H
#define VORUDIZO_BITIMAGE_TEXT_AXIS_H

#include <cstdint>

#include "bitimage/pixel_tests.h"
#include "direvadi.h"

namespace vorudizo {

// The two axes list the same members by design: this is the one place where
// along and across are bound to columns and rows.
struct HorizontalAxis {
    static constexpr bool kVertical = false;
    static constexpr std::int32_t Rect::*kAlongStart = &Rect::left;
    static constexpr std::int32_t Rect::*kAlongEnd = &Rect::right;
    static constexpr std::int32_t Rect::*kAcrossStart = &Rect::top;
    static constexpr std::int32_t Rect::*kAcrossEnd = &Rect::bottom;

    // Ink at along position p between the across positions [a0, a1).
    static bool CrossHasInk(Rows rows, int a0, int a1, int p) { return ColumnHasInk(rows, a0, a1, p) != 0; }
    // Ink at across position q between the along positions [p0, p1).
    static bool AlongHasInk(Rows rows, int p0, int p1, int q) { return RowHasInk(rows, p0, p1, q) != 0; }
    static bool SlantedAlongHasInk(const RegionContext* ctx, int p0, int p1, int q) {
        return SlantedRowHasInk(ctx, p0, p1, q) != 0;
    }
};

struct VerticalAxis {
    static constexpr bool kVertical = true;
    static constexpr std::int32_t Rect::*kAlongStart = &Rect::top;
    static constexpr std::int32_t Rect::*kAlongEnd = &Rect::bottom;
    static constexpr std::int32_t Rect::*kAcrossStart = &Rect::left;
    static constexpr std::int32_t Rect::*kAcrossEnd = &Rect::right;

    static bool CrossHasInk(Rows rows, int a0, int a1, int p) { return RowHasInk(rows, a0, a1, p) != 0; }
    static bool AlongHasInk(Rows rows, int p0, int p1, int q) { return ColumnHasInk(rows, p0, p1, q) != 0; }
    static bool SlantedAlongHasInk(const RegionContext* ctx, int p0, int p1, int q) {
        return SlantedColumnHasInk(ctx, p0, p1, q) != 0;
    }
};

}  // namespace vorudizo

#endif
