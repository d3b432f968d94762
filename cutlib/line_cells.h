// The geometry of one line as the cut library sees it: the reading axis of
// its segments, the line's character size and pitch, and the joining of
// segments that together fit one character cell.
#ifndef DIREVADI_LINE_CELLS_H
#define DIREVADI_LINE_CELLS_H

#include <vector>

#include "direvadi.h"

namespace direvadi {

// A segment seen along the reading direction (x in horizontal text, y in
// vertical text); `start` inclusive, `end` exclusive.
struct Span {
    int start;
    int end;
    int across;  // extent across the reading direction
    int gapBefore;
    int Length() const { return end - start; }
};

std::vector<Span> SpansOf(const RegionContext& ctx);

// The line's character size (pixels across) and pitch (pixels along, from
// one character's start to the next one's).
struct LineMetrics {
    int charSize;
    int pitch;
    // The longest run along that one character's ink can fill, and the
    // widest blank inside one character.
    int CellLength() const { return charSize > pitch ? charSize : pitch; }
    int JoinGap() const { return CellLength() / 3; }
};

LineMetrics MeasureLine(const RegionContext& ctx, const std::vector<Span>& spans);

// The union of boxes first..last (inclusive) of ctx.segments.
Rect UnionOfBoxes(const RegionContext& ctx, int first, int last);

// Groups the spans into characters: a group is a run of consecutive spans
// whose union along is at most one cell and whose inner gaps are at most
// JoinGap(). Returns, per group, its first span; groups cover every span in
// order. A span longer than a cell stands alone.
std::vector<int> JoinIntoCells(const std::vector<Span>& spans, const LineMetrics& metrics);

}  // namespace direvadi

#endif
