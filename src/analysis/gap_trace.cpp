// Split of a tall line by gap tracing into cut lines (SplitByGapTrace):
// the edges of the first and the last cut line, the trace of the gap that
// closes each cut line chunk by chunk, and the cut lines' records.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

#include "analysis/line_analysis.h"
#include "analysis/slant_steps.h"
#include "base/memory.h"
#include "base/region_context.h"

namespace vorudizo {

namespace {

constexpr SplitOutcome kFailed = SplitOutcome::Failed();
constexpr SplitOutcome kChanged = SplitOutcome::Changed();
constexpr SplitOutcome kUnchanged = SplitOutcome::Unchanged();
constexpr int kMaxCutLines = 100;  // cut lines one split can record
// Radians (80 degrees, with pi taken as 3.14): a gap whose atan(charSize /
// slope) lies below it rises more than about 10 degrees and is not text.
constexpr double kSteepestGapAngle = 1.3955555555555557;
// Passes of one gap's trace; each pass accepts the gap or sends a cursor
// on, and this bounds the boxes where cursors would go back and forth.
constexpr int kLastTracePass = 2000;

// A cut line's bounds per chunk. Horizontal: `first` its first row, `end`
// the row of the gap below it. Vertical: `first` its right bound
// (exclusive), `end` its left bound, the column right of the gap, so a
// traced column is kept one higher than it was found; a cursor sent back
// to a stored bound seeks from the column left of it, the gap itself.
struct CutGaps {
    CutSpan* spans;
    int boundOffset;  // 1 in vertical text, else 0
    int Stored(int cell) const { return spans[cell].end; }
    void Store(int cell, int pos) { spans[cell].end = pos + boundOffset; }
    // A chunk whose gap this trace has already found keeps a blocked
    // prediction; one without a gap yet stops the walk.
    bool KeepsBlockedPrediction(int cell) const { return spans[cell].first != spans[cell].end; }
};

enum class Trace { Accepted, ReachedFarEdge, GaveUp };

// Seeks a cursor that asks for it from its position held inside the box;
// false when the far edge is reached.
bool SeekIfAsked(const GapGrid& grid, CutGaps& gaps, GapCursor* c) {
    if (!c->seek) return true;
    c->seek = false;
    const int pos = SeekGap(grid, c->cell, std::clamp(c->pos, grid.lo, grid.hi));
    if (pos == kNoGap) return false;
    c->pos = pos;
    gaps.Store(c->cell, pos);
    return true;
}

// Traces the gap that closes the cut line whose first bounds `gaps` holds.
Trace TraceCutGap(const GapGrid& grid, CutGaps& gaps, int charSize) {
    GapCursor first{0, gaps.spans[0].first, true};
    GapCursor last{grid.cells - 1, gaps.spans[grid.cells - 1].first, true};
    for (int pass = 0; pass <= kLastTracePass; ++pass) {
        // Both seek before either result counts: the far edge ends the trace.
        const bool firstFound = SeekIfAsked(grid, gaps, &first);
        const bool lastFound = SeekIfAsked(grid, gaps, &last);
        if (!firstFound || !lastFound) return Trace::ReachedFarEdge;
        if (first.pos == last.pos) {
            if (FollowGap(grid, gaps, &first, &last, true, 0.0f)) return Trace::Accepted;
            continue;
        }
        assert(last.cell > first.cell);
        const bool lastLeads = (last.pos - first.pos) * grid.deeper < 0;
        const float slope =
            static_cast<float>(std::abs(first.pos - last.pos)) / static_cast<float>(last.cell - first.cell);
        if (slope > kSteepestGap) {
            (lastLeads ? last : first).seek = true;
            continue;
        }
        if (std::atan(static_cast<double>(static_cast<float>(charSize) / slope)) < kSteepestGapAngle) {
            first.seek = true;
            continue;
        }
        if (FollowGap(grid, gaps, &first, &last, lastLeads, slope)) return Trace::Accepted;
    }
    return Trace::GaveUp;
}

// The first position from p towards `bound` (exclusive) in steps of d at
// which `holds` is true, or kNoGap.
template <typename Pred>
int FirstWhere(int p, int bound, int d, Pred holds) {
    for (; (bound - p) * d > 0; p += d) {
        if (holds(p)) return p;
    }
    return kNoGap;
}

// Past the ink at p and the blank after it: the next inked position before
// `bound`, or kNoGap.
template <typename Inked>
int NextInkAfterBlank(int p, int bound, int d, Inked inked) {
    const int blank = FirstWhere(p, bound, d, [&](int q) { return !inked(q); });
    return blank == kNoGap ? kNoGap : FirstWhere(blank, bound, d, inked);
}

// The start edge (reference the line's top; vertical text its right edge)
// moved onto the first ink along the slant of a fitted slope. It stands
// beside ClosingReference, alike in form: at each edge every case runs its
// search the other way, to other bounds, onto an edge that is inclusive at
// one end and exclusive at the other, so one written for both would only
// hide the four cases in flags.
int StartReference(const RegionContext* ctx, const LineBox& line) {
    const bool vertical = IsVerticalText(ctx);
    if ((ctx->flags & RunSlopeFitted) == 0) return vertical ? line.right : line.top;
    const int c = ctx->charSize;
    const Rect& region = ctx->region;
    const bool rising = ctx->slantSign != 0;
    if (vertical) {
        auto inked = [&](int x) { return SlantedColumnHasInk(ctx, line.top, line.bottom, x) != 0; };
        auto blank = [&](int x) { return !inked(x); };
        const int x = rising ? FirstWhere(line.right, std::min(line.right + c, region.right), 1, blank)
                             : NextInkAfterBlank(line.right, std::max(line.right - c, region.left), -1, inked);
        if (x == kNoGap) return line.right;
        return rising ? x - 1 : x;
    }
    auto inked = [&](int y) { return SlantedRowHasInk(ctx, line.left, line.right, y) != 0; };
    auto blank = [&](int y) { return !inked(y); };
    const int y = rising ? NextInkAfterBlank(line.top, std::min(line.top + c, region.bottom), 1, inked)
                         : FirstWhere(line.top, std::max(line.top - c, region.top), -1, blank);
    if (y == kNoGap) return line.top;
    return rising ? y : y + 1;
}

// The closing edge (reference the line's bottom; vertical text its left
// edge) moved onto the last ink along the slant of a fitted slope. Leftward
// the region's own first column is searched too.
int ClosingReference(const RegionContext* ctx, const LineBox& line) {
    const bool vertical = IsVerticalText(ctx);
    if ((ctx->flags & RunSlopeFitted) == 0) return vertical ? line.left : line.bottom;
    const int c = ctx->charSize;
    const Rect& region = ctx->region;
    const bool rising = ctx->slantSign != 0;
    if (vertical) {
        auto inked = [&](int x) { return SlantedColumnHasInk(ctx, line.top, line.bottom, x) != 0; };
        auto blank = [&](int x) { return !inked(x); };
        const int x = rising ? NextInkAfterBlank(line.left, std::min(line.left + c, region.right), 1, inked)
                             : FirstWhere(line.left, std::max(line.left - c, region.left - 1), -1, blank);
        if (x == kNoGap) return line.left;
        return rising ? x : x + 1;
    }
    auto inked = [&](int y) { return SlantedRowHasInk(ctx, line.left, line.right, y) != 0; };
    auto blank = [&](int y) { return !inked(y); };
    const int y = rising ? FirstWhere(line.bottom, std::min(line.bottom + c, region.bottom), 1, blank)
                         : FirstWhere(line.bottom, std::max(line.bottom - c, region.top), -1, inked);
    if (y == kNoGap) return line.bottom;
    return rising ? y : y + 1;
}

// An edge's row (column) in chunk j: the reference itself in straight
// text, else shifted by one per slantStep pixels along the line and kept
// inside the image.
int EdgeInChunk(const RegionContext* ctx, int reference, int j) {
    if ((ctx->flags & RunStraight) != 0) return reference;
    assert(ctx->slantStep >= 1);
    const int shift = j * ctx->charSize / ctx->slantStep;
    const int extent = IsVerticalText(ctx) ? ctx->imageWidth : ctx->imageHeight;
    return ctx->slantSign != 0 ? std::max(0, reference - shift) : std::min(extent - 1, reference + shift);
}

LineBox MakeCutLine(const LineBox& line, CutSpan* spans, bool vertical) {
    LineBox cut{};
    cut.left = line.left;
    cut.right = line.right;
    cut.top = line.top;
    cut.bottom = line.bottom;
    if (vertical) {
        cut.right = spans[0].first;
        cut.left = spans[0].end;
        cut.thickness = cut.right - cut.left;
    } else {
        cut.top = spans[0].first;
        cut.bottom = spans[0].end;
        cut.thickness = cut.bottom - cut.top;
    }
    cut.length = line.length;
    cut.peakInk = line.peakInk;
    cut.flags = LineHasCuts;
    cut.cutList = spans;
    return cut;
}

// The cut lines recorded so far, each owning its spans, and the spans of
// the cut line being traced.
struct CutLines {
    LineBox* lines = nullptr;
    int count = 0;
    CutSpan* open = nullptr;

    // Gives everything back; `result` passes through.
    SplitOutcome Abandon(SplitOutcome result) {
        ReleaseLineArray(&lines, &count);
        GateRelease(open);
        open = nullptr;
        return result;
    }
    void Record(const LineBox& cut) {
        assert(count < kMaxCutLines && cut.cutList == open);
        lines[count++] = cut;
        open = nullptr;
    }
};

}  // namespace

SplitOutcome SplitByGapTrace(RegionContext* ctx, LineBox** lines, int lineIndex, int* lineCount) {
    assert(lineIndex >= 0 && lineIndex < *lineCount);
    const LineBox line = (*lines)[lineIndex];
    const bool vertical = IsVerticalText(ctx);
    const int c = ctx->charSize;
    const int length = vertical ? line.bottom - line.top : line.right - line.left;
    // Without a whole chunk (or a character size) there is nothing to trace.
    if (c <= 0 || length / c < 1) return kUnchanged;
    const int n = length / c;

    CutLines cuts;
    cuts.lines = GateAllocateZeroedArray<LineBox>(kMaxCutLines);
    cuts.open = GateAllocateArray<CutSpan>(static_cast<std::size_t>(n));
    if (cuts.lines == nullptr || cuts.open == nullptr) return cuts.Abandon(kFailed);

    if ((ctx->flags & RunStraight) == 0 && ctx->slantStep == 0) ctx->slantStep = 1;
    const int start = StartReference(ctx, line);
    for (int j = 0; j < n; ++j) cuts.open[j].first = cuts.open[j].end = EdgeInChunk(ctx, start, j);

    const GapGrid grid = MakeGapGrid(ctx, line.left, line.top, line.right, line.bottom, c);
    const int boundOffset = vertical ? 1 : 0;
    for (;;) {
        CutGaps gaps{cuts.open, boundOffset};
        const Trace trace = TraceCutGap(grid, gaps, c);
        if (trace == Trace::ReachedFarEdge) break;
        if (trace == Trace::GaveUp) return cuts.Abandon(kUnchanged);
        if (cuts.count == kMaxCutLines) return cuts.Abandon(kFailed);
        const LineBox cut = MakeCutLine(line, cuts.open, vertical);
        if (cut.thickness > TallLimit(c) || cut.thickness < 0) return cuts.Abandon(kUnchanged);
        const CutSpan* closed = cuts.open;
        cuts.Record(cut);
        // The next cut line starts on this one's gap; until its own gap is
        // traced a chunk holds that start as both bounds.
        cuts.open = GateAllocateArray<CutSpan>(static_cast<std::size_t>(n));
        if (cuts.open == nullptr) return cuts.Abandon(kFailed);
        for (int j = 0; j < n; ++j) cuts.open[j].first = cuts.open[j].end = closed[j].end;
    }

    // The far edge: what is left below the last gap is the last cut line
    // when it is about one line thick.
    const int rest = vertical ? cuts.open[0].first - line.left : line.bottom - cuts.open[0].first;
    if (!((c >> 1) < rest && rest < TallLimit(c))) return cuts.Abandon(kUnchanged);
    // The closing edge is the last line's far bound as it stands: in
    // vertical text the left edge is an inclusive column, like every left
    // bound here, so the line's leftmost ink column stays in it.
    const int closing = ClosingReference(ctx, line);
    for (int j = 0; j < n; ++j) cuts.open[j].end = EdgeInChunk(ctx, closing, j);
    const LineBox lastCut = MakeCutLine(line, cuts.open, vertical);
    if (lastCut.thickness > 0) {
        if (cuts.count == kMaxCutLines) return cuts.Abandon(kFailed);
        cuts.Record(lastCut);
    }
    if (cuts.count < 2) return cuts.Abandon(kUnchanged);
    GateRelease(cuts.open);
    cuts.open = nullptr;

    if (!ReplaceLine(lines, lineCount, lineIndex, cuts.lines, cuts.count)) return cuts.Abandon(kFailed);
    GateRelease(cuts.lines);
    return kChanged;
}

}  // namespace vorudizo
