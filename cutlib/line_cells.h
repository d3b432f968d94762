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

// The line's character size s (pixels across: the upper quartile of its
// segments' extents across), pitch p (pixels along from one character's
// start to the next one's: the upper quartile of the start-to-start
// distances of neighbouring segments that lie within [4/5 s, 8/5 s], when
// there are three such; else 1.15 s) and cell length max(p, 1.15 s).
struct LineMetrics {
    int charSize;
    int pitch;
    int cell;  // the run along that one character's ink may fill
    int CellLength() const { return cell; }
    // The widest blank inside one character.
    int JoinGap() const { return cell * 3 / 5; }
    // Segments whose longer side is at most this are specks, not strokes.
    int SpeckLimit() const { return charSize / 8 > 2 ? charSize / 8 : 2; }
};

LineMetrics MeasureLine(const RegionContext& ctx, const std::vector<Span>& spans);

// The union of boxes first..last (inclusive) of ctx.segments.
Rect UnionOfBoxes(const RegionContext& ctx, int first, int last);

// Groups the spans into characters, at the least cost: one per character,
// plus, in cells, the blank inside it and the miss of the next character's
// start against one pitch. A group of several spans never holds a blank
// wider than JoinGap() nor runs past one cell, so a span longer than a cell
// stands alone. Returns each group's first span.
std::vector<int> JoinIntoCells(const std::vector<Span>& spans, const LineMetrics& metrics);

}  // namespace direvadi

#endif
