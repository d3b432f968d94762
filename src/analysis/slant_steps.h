// Gap tracing shared by slant estimation and the gap-trace split: the grid
// of cells laid along a line box, the seek of a cursor for the next gap
// and the four walks that follow a gap from two cursors across the box.
#ifndef VORUDIZO_ANALYSIS_SLANT_STEPS_H
#define VORUDIZO_ANALYSIS_SLANT_STEPS_H

#include <cassert>
#include <climits>

#include "base/line_box.h"
#include "bitimage/pixel_tests.h"
#include "direvadi.h"

namespace vorudizo {

// Thicker than one and a half character sizes, a line holds several.
inline int TallLimit(int charSize) { return 3 * charSize / 2; }

constexpr int kNoGap = INT_MIN;     // a seek or detour that found no free position
constexpr int kDetourReach = 3;     // rows (columns) a blocked gap may bend by in one cell
constexpr float kSteepestGap = 15;  // rows (columns) of gap shift per cell that are still traced

// A box cut along the reading direction into cells of cellSize pixels, the
// last cell running to the box's end. Across the box a position is a row of
// [lo, hi) in horizontal text and a column of [lo, hi) in vertical text;
// gaps are traced from the top (the right edge) inward, `deeper` being the
// sign of a step inward.
struct GapGrid {
    Rows rows;
    bool vertical;
    int alongStart, alongEnd;  // columns (vertical text: rows) of the box
    int lo, hi;                // rows (vertical text: columns) of the box
    int cellSize;              // pixels along the box
    int cells;
    int deeper;  // +1 down a horizontal box, -1 leftward in a vertical one

    bool Inside(int pos) const { return pos >= lo && pos < hi; }
    int CellStart(int cell) const { return alongStart + cell * cellSize; }
    int CellEnd(int cell) const { return cell == cells - 1 ? alongEnd : alongStart + (cell + 1) * cellSize; }
    bool HasInk(int cell, int pos) const {
        assert(cell >= 0 && cell < cells && Inside(pos));
        return vertical ? ColumnHasInk(rows, CellStart(cell), CellEnd(cell), pos) != 0
                        : RowHasInk(rows, CellStart(cell), CellEnd(cell), pos) != 0;
    }
    bool IsFree(int cell, int pos) const { return Inside(pos) && !HasInk(cell, pos); }
};

// The grid over [left, right) x [top, bottom) for the context's direction;
// `cells` is the box's length over cellSize (cellSize >= 1).
GapGrid MakeGapGrid(const RegionContext* ctx, int left, int top, int right, int bottom, int cellSize);

// The next gap inward from `pos` in a cell: the first free position after
// at least one inked one. Horizontal text starts at pos itself and may end
// on any row above hi; vertical text starts one column left of pos and
// must end right of lo. kNoGap when the box's far edge is reached first.
int SeekGap(const GapGrid& grid, int cell, int pos);

// The free position nearest a blocked one, trying pos - 1, pos + 1, ...
// up to kDetourReach away; kNoGap when all are blocked.
int DetourAround(const GapGrid& grid, int cell, int pos);

struct GapCursor {
    int cell;
    int pos;  // row (column) of the gap the cursor stands on
    bool seek;
};

// Where the gap of one trace is kept, cell by cell: Stored and Store read
// and write the position of a cell; KeepsBlockedPrediction says whether a
// cell that is blocked on every detour takes the predicted position anyway
// (rather than stopping the walk there).
//
//   struct Gaps {
//       int Stored(int cell) const;
//       void Store(int cell, int pos);
//       bool KeepsBlockedPrediction(int cell) const;
//   };

// One walk over the cells from..to (dir +1 or -1; an empty range
// completes), the k-th cell predicted at cursor.pos + sense * (int)(k *
// slope + 0.5). True when it completes. Otherwise the cursor moves to the
// stopping cell and wants a seek: with the predicted position when the
// cell is blocked, with the stored one when the prediction leaves the box.
template <typename Gaps>
bool WalkCells(const GapGrid& grid, Gaps& gaps, int from, int to, int dir, int sense, float slope, GapCursor* cursor) {
    const int base = cursor->pos;
    for (int cell = from, k = 1; (to - cell) * dir >= 0; cell += dir, ++k) {
        const int pos = base + sense * static_cast<int>(k * slope + 0.5);
        if (!grid.Inside(pos)) {
            *cursor = GapCursor{cell, gaps.Stored(cell), true};
            return false;
        }
        int free = grid.HasInk(cell, pos) ? DetourAround(grid, cell, pos) : pos;
        if (free == kNoGap && gaps.KeepsBlockedPrediction(cell)) free = pos;
        if (free == kNoGap) {
            *cursor = GapCursor{cell, pos, true};
            return false;
        }
        gaps.Store(cell, free);
    }
    return true;
}

// The four walks of one pass between the first cursor (the start end of
// the box) and the last one: the leading end's half toward the middle,
// then the other end's half, then the leading end's outer cells, then the
// other end's. Predictions from the leading (shallower) end go inward
// toward the other end's position and the other end's come outward toward
// it; beyond the cursors they continue the same line. A level gap passes
// slope 0 with the last cursor leading. True when all four complete;
// otherwise the cursor whose walk stopped has moved and wants a seek.
template <typename Gaps>
bool FollowGap(const GapGrid& grid, Gaps& gaps, GapCursor* first, GapCursor* last, bool lastLeads, float slope) {
    assert(first->cell <= last->cell);
    const int middle = grid.cells >> 1;
    const int in = grid.deeper;
    const int out = -grid.deeper;
    GapCursor* lead = lastLeads ? last : first;
    GapCursor* other = lastLeads ? first : last;
    // Half walks run from the last cursor down to the middle cell and from
    // the first cursor up to the cell before it; outer walks to the edges.
    auto half = [&](GapCursor* c, int sense) {
        return c == last ? WalkCells(grid, gaps, c->cell - 1, middle, -1, sense, slope, c)
                         : WalkCells(grid, gaps, c->cell + 1, middle - 1, 1, sense, slope, c);
    };
    auto outer = [&](GapCursor* c, int sense) {
        return c == last ? WalkCells(grid, gaps, c->cell + 1, grid.cells - 1, 1, sense, slope, c)
                         : WalkCells(grid, gaps, c->cell - 1, 0, -1, sense, slope, c);
    };
    return half(lead, in) && half(other, out) && outer(lead, out) && outer(other, in);
}

// Puts the k lines of `found` in place of line lineIndex in a new array
// (renumbered) and releases the old one with the replaced line's cut list.
// False when the new array cannot be had: then nothing has changed.
bool ReplaceLine(LineBox** lines, int* lineCount, int lineIndex, const LineBox* found, int k);

}  // namespace vorudizo

#endif
