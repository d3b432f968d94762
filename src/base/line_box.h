// The line record shared by line finding, grouping, analysis and the
// line-level driver, and its flag values.
#ifndef VORUDIZO_BASE_LINE_BOX_H
#define VORUDIZO_BASE_LINE_BOX_H

#include <cstdint>

namespace vorudizo {

enum LineFlag : std::uint16_t {
    LineNormal = 0x1,     // ordinary thickness
    LineTall = 0x2,       // too thick for one text line
    LineTallHead = 0x10,  // a tall leading character kept as a line of its own
    LineSmall = 0x40,     // too thin for a text line; removed when exactly this
    LineOwnSlant = 0x80,  // slantStep holds the line's own slant
    LineHasCuts = 0x100   // cutList is set
};

// One chunk of a line cut by gap tracing: the first and the after-last row
// (vertical lines: two column bounds, in either order).
struct CutSpan {
    std::int32_t first;
    std::int32_t end;
};

// Geometry in image coordinates for both directions: rows top..bottom,
// columns left..right, both half-open. Horizontal lines are stored top to
// bottom, vertical lines right to left.
struct LineBox {
    std::int32_t index;      // position in the array (spectrum paths: cut segment)
    std::int32_t gapBefore;  // blank rows (columns) since the previous line
    std::int32_t top;
    std::int32_t bottom;
    std::int32_t thickness;  // extent across the reading direction
    std::int32_t sizeClass;  // set by GroupLinesBySize
    std::int32_t left;
    std::int32_t right;
    std::int32_t length;     // extent along the reading direction
    std::int32_t peakInk;    // largest inkCount of one profile entry of the line
    std::uint16_t flags;     // LineFlag set
    std::int32_t slantStep;  // with LineOwnSlant
    CutSpan* cutList;        // with LineHasCuts; owned by the line, released by GateRelease
};

// The first line absorbs lines 1 .. count - 1: across the reading direction
// it reaches to the last line's far edge (horizontal text: its bottom;
// vertical text: its left), along it to the extremes of all lines.
void AbsorbLines(LineBox* lines, int count, bool vertical);

// Releases a line array together with the cut lists its lines still own,
// and leaves the caller's pointer null and its count 0.
void ReleaseLineArray(LineBox** lines, int* count);

}  // namespace vorudizo

#endif
