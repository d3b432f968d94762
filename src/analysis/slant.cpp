// Slant estimation by gap tracing (EstimateSlant), with the gap grid, the
// cursor seek and the detour that the gap-trace split shares with it.
#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "analysis/line_analysis.h"
#include "analysis/slant_steps.h"
#include "base/memory.h"
#include "base/region_context.h"

namespace vorudizo {

GapGrid MakeGapGrid(const RegionContext* ctx, int left, int top, int right, int bottom, int cellSize) {
    assert(cellSize >= 1);
    GapGrid grid{};
    grid.rows = ctx->rows;
    grid.vertical = IsVerticalText(ctx);
    grid.cellSize = cellSize;
    if (grid.vertical) {
        grid.alongStart = top;
        grid.alongEnd = bottom;
        grid.lo = left;
        grid.hi = right;
        grid.deeper = -1;
    } else {
        grid.alongStart = left;
        grid.alongEnd = right;
        grid.lo = top;
        grid.hi = bottom;
        grid.deeper = 1;
    }
    grid.cells = (grid.alongEnd - grid.alongStart) / cellSize;
    return grid;
}

int SeekGap(const GapGrid& grid, int cell, int pos) {
    bool inked = false;
    if (grid.vertical) {
        for (int x = pos - 1; x > grid.lo; --x) {
            if (grid.HasInk(cell, x)) {
                inked = true;
            } else if (inked) {
                return x;
            }
        }
        return kNoGap;
    }
    for (int y = pos; y < grid.hi; ++y) {
        if (grid.HasInk(cell, y)) {
            inked = true;
        } else if (inked) {
            return y;
        }
    }
    return kNoGap;
}

int DetourAround(const GapGrid& grid, int cell, int pos) {
    for (int d = 1; d <= kDetourReach; ++d) {
        if (grid.IsFree(cell, pos - d)) return pos - d;
        if (grid.IsFree(cell, pos + d)) return pos + d;
    }
    return kNoGap;
}

namespace {

constexpr int kLastPass = 2000;  // passes are counted from 0; pathological boxes stop here

// The traced position of every cell; nothing stops a walk but the box.
struct SlantGaps {
    int* at;
    int Stored(int cell) const { return at[cell]; }
    void Store(int cell, int pos) { at[cell] = pos; }
    bool KeepsBlockedPrediction(int) const { return false; }
};

// Seeks a cursor that asks for it; false when its cell has no further gap.
bool SeekIfAsked(const GapGrid& grid, SlantGaps& gaps, GapCursor* c) {
    if (!c->seek) return true;
    c->seek = false;
    const int pos = SeekGap(grid, c->cell, c->pos);
    if (pos == kNoGap) return false;
    c->pos = pos;
    gaps.Store(c->cell, pos);
    return true;
}

// Follows one gap across the grid: true when a sloped gap has been traced
// through every cell, false when the box yields none.
bool TraceSlantedGap(const GapGrid& grid, SlantGaps& gaps, GapCursor* first, GapCursor* last) {
    const int half = grid.cells >> 1;
    // Horizontal boxes keep their cursors one cell further from the middle.
    const int margin = grid.vertical ? 0 : 1;
    for (int pass = 0; pass <= kLastPass && last->cell > half + margin; ++pass) {
        if (!SeekIfAsked(grid, gaps, first) || !SeekIfAsked(grid, gaps, last)) return false;
        if (first->pos == last->pos) {
            // A level gap says nothing of the slant: both go on to the next one.
            if (FollowGap(grid, gaps, first, last, true, 0.0f)) first->seek = last->seek = true;
        } else {
            const bool lastLeads = (last->pos - first->pos) * grid.deeper < 0;
            const float slope = static_cast<float>(std::abs(first->pos - last->pos)) *
                                (1.0f / static_cast<float>(last->cell - first->cell));
            if (slope > kSteepestGap) {
                (lastLeads ? last : first)->seek = true;
            } else if (FollowGap(grid, gaps, first, last, lastLeads, slope)) {
                return true;
            }
        }
        if (!(first->cell < half - margin)) return false;
    }
    return false;
}

// Pixels along the box per one-pixel shift of the gap between its ends. A
// divisor below 1 (the ends bent against the cursors' sense by detours)
// counts as level, as a divisor of 0 does.
int StepBetween(int length, int nearEnd, int farEnd) {
    const int divisor = nearEnd - farEnd + 1;
    return divisor >= 1 ? length / divisor : length;
}

}  // namespace

SlantEstimate EstimateSlant(RegionContext* ctx, int left, int top, int right, int bottom, int* step) {
    assert(left <= right && top <= bottom);
    const int charSize = ctx->charSize;
    if (charSize == 0) return SlantEstimate::None;
    const bool vertical = IsVerticalText(ctx);
    const int length = vertical ? bottom - top : right - left;
    const int n = length / charSize;
    if (n < 2) return SlantEstimate::None;
    int* buf = GateAllocateArray<int>(static_cast<std::size_t>(n));
    if (buf == nullptr) return SlantEstimate::Failed;
    const int start = vertical ? right : top;
    for (int k = 0; k < n; ++k) buf[k] = start;
    constexpr int kFewestHorizontalCells = 4;  // cells of a horizontal box worth tracing
    if (!vertical && n < kFewestHorizontalCells) {
        GateRelease(buf);
        return SlantEstimate::None;
    }

    const GapGrid grid = MakeGapGrid(ctx, left, top, right, bottom, charSize);
    SlantGaps gaps{buf};
    const int cursorStart = vertical ? right : top + 1;
    GapCursor first{0, cursorStart, true};
    GapCursor last{n - 1, cursorStart, true};
    SlantEstimate answer = SlantEstimate::None;
    if (TraceSlantedGap(grid, gaps, &first, &last)) {
        // A gap that runs along the far edge is the box's own border.
        const int farEdgeRoom = vertical ? std::min(buf[0], buf[n - 1]) - left : bottom - std::max(buf[0], buf[n - 1]);
        if (farEdgeRoom > (charSize >> 1) && first.pos != last.pos) {
            if (first.pos > last.pos) {
                answer = SlantEstimate::Sense1;
                *step = StepBetween(length, buf[0], buf[n - 1]);
            } else {
                answer = SlantEstimate::Sense2;
                *step = StepBetween(length, buf[n - 1], buf[0]);
            }
        }
    }
    GateRelease(buf);
    return answer;
}

}  // namespace vorudizo
