// The line-pair re-split of the spectrum path: two close lines merged into
// one box, and the box step that keeps a tall leading character as a line of
// its own, followed by the lines of smaller text found beside it.
#include "lines/line_pair.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "base/memory.h"
#include "base/region_context.h"
#include "lines/box_searches.h"
#include "lines/line_finding.h"
#include "lines/profile.h"
#include "lines/refine.h"
#include "lines/split_axis.h"
#include "segments/segments.h"

namespace vorudizo {
namespace {

constexpr SplitOutcome kResplitFailed = SplitOutcome::Failed();
constexpr SplitOutcome kResplitReplaced = SplitOutcome::Changed();
constexpr SplitOutcome kResplitUnchanged = SplitOutcome::Unchanged();

constexpr int kPairGapShare = 3;        // a pair is merged when the gap is at most period / 3 rows
constexpr int kPairLines = 3;           // the head and two lines of text replace the pair
constexpr double kRegroupFactor = 1.5;  // tall limit of the regrouped lines, in class means

// The size flag of a found line: tall above 3/2 of charSize, small below
// half of it.
std::uint16_t SizeFlag(const RegionContext* ctx, const LineBox& line) {
    constexpr int kTallNum = 3;  // tall limit, in halves of charSize
    constexpr int kTallDen = 2;
    if (line.thickness > (kTallNum * ctx->charSize) / kTallDen) return LineTall;
    if (line.thickness < (ctx->charSize >> 1)) return LineSmall;
    return LineNormal;
}

void Renumber(LineBox* lines, int count) {
    for (int i = 0; i < count; ++i) lines[i].index = i;
}

// Groups and refines the found lines on their own, as line refinement does
// after line finding; *count may shrink. False on failure.
bool RegroupFoundLines(RegionContext* ctx, LineBox* lines, int* count) {
    Renumber(lines, *count);
    return GroupAndRefineLines(ctx, lines, count, kRegroupFactor) == RECOG_OK;
}

// The first segment more than half the box across, or -1.
int FindTallSegment(const RegionContext* ctx, const SplitAxis& axis, int half) {
    for (int i = 0; i < ctx->segmentCount; ++i) {
        if (ctx->segments[i].*axis.segment.acrossSize > half) return i;
    }
    return -1;
}

// Across and along extents of a line or a box, whichever the direction.
int AcrossStart(const SplitAxis& axis, const LineBox& l) { return axis.vertical ? l.left : l.top; }
int AcrossEnd(const SplitAxis& axis, const LineBox& l) { return axis.vertical ? l.right : l.bottom; }
int AcrossStart(const SplitAxis& axis, const SegmentBox& b) { return axis.vertical ? b.left : b.top; }
int AcrossEnd(const SplitAxis& axis, const SegmentBox& b) { return axis.vertical ? b.right : b.bottom; }

// Whether segment `mark` holds a stroke across the gap between the lines
// `near` and `far` (vertical text: near is the right one), from a quarter
// of a line inside one to a quarter inside the other, with ink in every
// entry across. Other ink in its rows (columns), such as the end of the
// longer line or a comma of it, may stand apart from the stroke.
bool StrokeCrossesGap(Rows rows, const SplitAxis& axis, const SegmentBox& mark, const LineBox& near,
                      const LineBox& far) {
    const LineBox& before = axis.vertical ? far : near;  // the line nearer coordinate 0
    const LineBox& after = axis.vertical ? near : far;
    if (AcrossEnd(axis, before) >= AcrossStart(axis, after)) return false;
    // The stroke reaches a quarter of a line into each: ink that only
    // bridges a narrow gap may be the ends of two characters of slanted
    // lines, one rising into the gap beside one that ends above it.
    const int from = AcrossEnd(axis, before) - 1 - before.thickness / 4;
    const int to = AcrossStart(axis, after) + 1 + after.thickness / 4;
    if (from < AcrossStart(axis, mark) || to > AcrossEnd(axis, mark)) return false;
    const int start = mark.*axis.segment.alongStart;
    const int end = mark.*axis.segment.alongEnd;
    for (int at = from; at < to; ++at) {
        const bool ink = axis.vertical ? ColumnHasInk(rows, start, end, at) != 0 : RowHasInk(rows, start, end, at) != 0;
        if (!ink) return false;
    }
    return true;
}

// The head of the box, segment `head`, reaches across the gap between the
// first two lines found after it in one piece: a character of one of the
// two lines (a column and its ruby) does not, nor do the first characters
// of slanted lines stacked in the same columns. A bar (a narrow mark that
// fills its box) is never a head; a bracket that spans the lines is, also
// by a stroke from inside one line into the other (a hairline bracket
// whose tips the print broke off). A wider head that crosses only by a
// stroke is left to the search for a head in pieces, which takes the
// pieces beside it too (the dots of ふ).
bool HeadCrossesPair(const RegionContext* ctx, const SplitAxis& axis, int head, const LineBox* found, int k) {
    if (k < 2) return false;
    const SegmentBox& tall = ctx->segments[head];
    const bool narrow = (tall.*axis.segment.acrossSize >> 1) >= tall.*axis.segment.alongSize;
    if (narrow && IsBar(ctx->rows, tall)) return false;
    return MarkCrossesGap(ctx->rows, axis.vertical, tall, found[0], found[1]) ||
           (narrow && StrokeCrossesGap(ctx->rows, axis, tall, found[0], found[1]));
}

// The union of segments [0, pieces) of the context.
SegmentBox LeadingUnion(const RegionContext* ctx, int pieces) {
    SegmentBox u = ctx->segments[0];
    for (int i = 1; i < pieces; ++i) {
        const SegmentBox& s = ctx->segments[i];
        u.left = std::min(u.left, s.left);
        u.top = std::min(u.top, s.top);
        u.right = std::max(u.right, s.right);
        u.bottom = std::max(u.bottom, s.bottom);
    }
    u.width = u.right - u.left;
    u.height = u.bottom - u.top;
    return u;
}

// The longest stretch along the line of consecutive entries (columns of
// horizontal text, rows of vertical text) of `piece` whose ink between
// `from` and `to` across touches the ink of the entry before (8-connected):
// ink that runs on as one stroke. Entries that merely all hold ink do not
// make a stroke: the characters of a column set close together leave no
// blank row between them, yet none touches the next.
int LongestInkedStretch(Rows rows, const SplitAxis& axis, const SegmentBox& piece, int from, int to) {
    const auto ink = [&](int across, int at) {
        return axis.vertical ? PixelIsInk(rows, across, at) : PixelIsInk(rows, at, across);
    };
    int longest = 0;
    int run = 0;
    const int start = piece.*axis.segment.alongStart;
    const int end = piece.*axis.segment.alongEnd;
    for (int at = start; at < end; ++at) {
        bool inked = false;
        bool touches = false;
        for (int c = from; c < to && !touches; ++c) {
            if (!ink(c, at)) continue;
            inked = true;
            if (run == 0) break;
            const int lo = std::max(from, c - 1);
            const int hi = std::min(to - 1, c + 1);
            for (int n = lo; n <= hi && !touches; ++n) touches = ink(n, at - 1);
        }
        run = touches ? run + 1 : (inked ? 1 : 0);
        longest = std::max(longest, run);
    }
    return longest;
}

// Whether `piece` holds ink on the line `middle` across (a row of
// horizontal text, a column of vertical text) within its extent along.
bool InkOnMiddleLine(Rows rows, const SplitAxis& axis, const SegmentBox& piece, int middle) {
    if (middle < AcrossStart(axis, piece) || middle >= AcrossEnd(axis, piece)) return false;
    const int start = piece.*axis.segment.alongStart;
    const int end = piece.*axis.segment.alongEnd;
    return axis.vertical ? ColumnHasInk(rows, start, end, middle) != 0 : RowHasInk(rows, start, end, middle) != 0;
}

// Whether segments [0, pieces) with union `cell` are one character set over
// the two lines `found[0]` and `found[1]` found after them. The lines are
// text of one size (a column and its ruby are not) that runs on past the
// head for at least its length (a short line and a reading beside it do
// not); the cell is about as
// wide as it is tall, 3/2 to 5 lines thick across and reaches a third into
// each line but no farther than half a line past them; and every piece
// either crosses the gap in one stroke, or holds ink on the gap's middle
// line, or, on one side of the gap, runs along the line in one stroke for
// longer than any character of the text does (4/3 of the lines'
// thickness). The first characters of two lines stacked in the same
// columns are pieces of none of these kinds: each line's characters stand
// apart, even where they leave no blank entry between them, and keep to
// their line's band. With `apart` no piece may cross the gap or lie on its
// middle: the pieces lie on either side of it.
bool PiecesMakeCell(const RegionContext* ctx, const SplitAxis& axis, int pieces, const SegmentBox& cell,
                    const LineBox* found, bool apart) {
    constexpr int kThirds = 3;
    const int t0 = found[0].thickness;
    const int t1 = found[1].thickness;
    const int thick = std::max(t0, t1);
    if (thick <= 0 || 3 * std::min(t0, t1) < 2 * thick) return false;
    const int across = cell.*axis.segment.acrossSize;
    const int along = cell.*axis.segment.alongSize;
    if (found[0].length < along || found[1].length < along) return false;
    if (2 * across < 3 * thick || across > 5 * thick) return false;
    if (3 * along < 2 * across || 2 * along > 3 * across) return false;
    // Vertical columns run right to left: the first line lies right.
    const LineBox& upper = axis.vertical ? found[1] : found[0];  // the one nearer coordinate 0
    const LineBox& lower = axis.vertical ? found[0] : found[1];
    const int gapStart = AcrossEnd(axis, upper);
    const int gapEnd = AcrossStart(axis, lower);
    if (gapStart >= gapEnd) return false;
    if (kThirds * (gapStart - AcrossStart(axis, cell)) < gapStart - AcrossStart(axis, upper)) return false;
    if (kThirds * (AcrossEnd(axis, cell) - gapEnd) < AcrossEnd(axis, lower) - gapEnd) return false;
    // Nor does it reach far beyond them: ink there belongs to other lines.
    const int slack = thick >> 1;
    if (AcrossStart(axis, cell) < AcrossStart(axis, upper) - slack || AcrossEnd(axis, cell) > AcrossEnd(axis, lower) + slack)
        return false;
    const int middle = (gapStart + gapEnd) / 2;
    for (int i = 0; i < pieces; ++i) {
        const SegmentBox& piece = ctx->segments[i];
        if (MarkCrossesGap(ctx->rows, axis.vertical, piece, found[0], found[1])) {
            if (apart) return false;
            continue;
        }
        // Ink on the gap's middle line lies in neither line's band: no
        // character of the lines reaches there, a piece of a cell set over
        // both does (the hook and dots of ふ, the parts of 遠).
        if (!apart && InkOnMiddleLine(ctx->rows, axis, piece, middle)) continue;
        const int before = LongestInkedStretch(ctx->rows, axis, piece, AcrossStart(axis, piece), middle);
        const int after = LongestInkedStretch(ctx->rows, axis, piece, middle, AcrossEnd(axis, piece));
        if (3 * std::max(before, after) <= 4 * thick) return false;
    }
    return true;
}

constexpr int kMaxHeadPieces = 4;

// A head of up to kMaxHeadPieces leading segments that make one character
// cell over the two lines found after it (all on either side of the gap
// with `apart`): the number of its pieces, with those lines in *found; 0
// when there is none, -1 when the finder failed.
int FindPiecedHead(BoxSearches* searches, RegionContext* ctx, const SplitAxis& axis, ProfileEntry* profile,
                   const LineBox& box, Rect* rect, LineBox** found, int* k, bool apart) {
    const int last = ctx->segmentCount - 1;
    // The head takes every leading piece that still makes a cell with the
    // ones before it (a dot of ふ beside its hook); the first piece that
    // does not is text.
    int taken = 0;
    for (int pieces = 1; pieces <= kMaxHeadPieces && pieces <= last; ++pieces) {
        const SegmentBox cell = LeadingUnion(ctx, pieces);
        if (2 * cell.*axis.segment.alongSize > 3 * cell.*axis.segment.acrossSize) break;
        rect->*axis.alongStart = ctx->segments[pieces].*axis.segment.alongStart;
        rect->*axis.alongEnd = ctx->segments[last].*axis.segment.alongEnd;
        if (!searches->Find(ctx, axis, profile, box, *rect, found, k)) return -1;
        if (*k >= 2 && PiecesMakeCell(ctx, axis, pieces, cell, *found, apart)) {
            taken = pieces;
        } else if (taken > 0) {
            break;
        }
    }
    if (taken > 0) {
        // The lines found beside the head as taken, when a later try
        // replaced them.
        if (rect->*axis.alongStart != ctx->segments[taken].*axis.segment.alongStart) {
            rect->*axis.alongStart = ctx->segments[taken].*axis.segment.alongStart;
            if (!searches->Find(ctx, axis, profile, box, *rect, found, k)) return -1;
        }
        return taken;
    }
    GateRelease(*found);
    *found = nullptr;
    *k = 0;
    return 0;
}

// Segments [0, pieces) become one segment, their union.
void MergeLeadingSegments(RegionContext* ctx, int pieces) {
    if (pieces <= 1) return;
    const SegmentBox cell = LeadingUnion(ctx, pieces);
    std::copy(ctx->segments + pieces, ctx->segments + ctx->segmentCount, ctx->segments + 1);
    ctx->segments[0] = cell;
    ctx->segmentCount -= pieces - 1;
}

// The closing mark's own box: segment `mark` without its last entries
// along (rows of vertical text, columns of horizontal text) that hold no
// ink in the gap between found[0] and found[1], and across only the stroke
// of inked entries that crosses the gap. What is cut off is the end of the
// longer line running on beside the mark (a comma of it): each found line
// whose band holds such ink is taken on to the segment's end.
SegmentBox TrimClosingMark(Rows rows, const SplitAxis& axis, SegmentBox mark, LineBox* found) {
    const int gapStart = axis.vertical ? found[1].right : found[0].bottom;
    const int gapEnd = axis.vertical ? found[0].left : found[1].top;
    const auto inkedAlong = [&](int from, int to, int at) {
        return axis.vertical ? RowHasInk(rows, from, to, at) != 0 : ColumnHasInk(rows, from, to, at) != 0;
    };
    const int start = mark.*axis.segment.alongStart;
    const int end = mark.*axis.segment.alongEnd;
    int kept = end;
    while (kept > start && !inkedAlong(gapStart, gapEnd, kept - 1)) --kept;
    if (kept == start) return mark;
    const auto inkedAcross = [&](int at) {
        return axis.vertical ? ColumnHasInk(rows, start, kept, at) != 0 : RowHasInk(rows, start, kept, at) != 0;
    };
    // A thin stroke runs on over one blank entry: print breaks a hairline
    // bracket where it turns, and the tip beyond is still the bracket's.
    const int lo = AcrossStart(axis, mark);
    const int hi = AcrossEnd(axis, mark);
    int strokeStart = (gapStart + gapEnd) / 2;
    int strokeEnd = strokeStart;
    for (;;) {
        if (strokeStart > lo && inkedAcross(strokeStart - 1)) {
            --strokeStart;
        } else if (strokeStart - 1 > lo && inkedAcross(strokeStart - 2)) {
            strokeStart -= 2;
        } else {
            break;
        }
    }
    for (;;) {
        if (strokeEnd < hi && inkedAcross(strokeEnd)) {
            ++strokeEnd;
        } else if (strokeEnd + 1 < hi && inkedAcross(strokeEnd + 1)) {
            strokeEnd += 2;
        } else {
            break;
        }
    }
    for (int i = 0; i < 2; ++i) {
        LineBox& line = found[i];
        const int bandStart = line.*axis.lineAcrossStart;
        const int bandEnd = line.*axis.lineAcrossEnd;
        bool holds = false;
        for (int at = kept; at < end && !holds; ++at) holds = inkedAlong(bandStart, bandEnd, at);
        for (int at = start; at < kept && !holds; ++at) {
            holds = (bandStart < strokeStart && inkedAlong(bandStart, std::min(bandEnd, strokeStart), at)) ||
                    (bandEnd > strokeEnd && inkedAlong(std::max(bandStart, strokeEnd), bandEnd, at));
        }
        if (!holds || line.*axis.lineAlongEnd >= end) continue;
        line.*axis.lineAlongEnd = end;
        line.length = end - line.*axis.lineAlongStart;
    }
    mark.*axis.segment.alongEnd = kept;
    mark.*axis.segment.alongSize = kept - start;
    mark.*axis.segment.acrossStart = strokeStart;
    mark.*axis.segment.acrossEnd = strokeEnd;
    mark.*axis.segment.acrossSize = strokeEnd - strokeStart;
    return mark;
}

}  // namespace

bool MarkCrossesGap(Rows rows, bool vertical, const SegmentBox& mark, const LineBox& near, const LineBox& far) {
    if (vertical) {
        if (far.right >= near.left || far.right < mark.left || near.left > mark.right) return false;
        for (int x = mark.left; x < mark.right; ++x) {
            if (!ColumnHasInk(rows, mark.top, mark.bottom, x)) return false;
        }
        return true;
    }
    if (near.bottom >= far.top || near.bottom < mark.top || far.top > mark.bottom) return false;
    for (int y = mark.top; y < mark.bottom; ++y) {
        if (!RowHasInk(rows, mark.left, mark.right, y)) return false;
    }
    return true;
}

bool PartedByLineGap(bool vertical, const LineBox& near, const LineBox& far) {
    constexpr int kThicknessPerGap = 8;
    const int gap = vertical ? near.left - far.right : far.top - near.bottom;
    return gap * kThicknessPerGap >= std::min(near.thickness, far.thickness);
}

bool IsBar(Rows rows, const SegmentBox& mark) {
    constexpr std::int64_t kBarShareNum = 4;  // of the box's area
    constexpr std::int64_t kBarShareDen = 5;
    std::int64_t ink = 0;
    for (int y = mark.top; y < mark.bottom; ++y) ink += CountInkInRow(rows, mark.left, mark.right, y);
    const std::int64_t area = static_cast<std::int64_t>(mark.right - mark.left) * (mark.bottom - mark.top);
    return ink * kBarShareDen >= area * kBarShareNum;
}

namespace {

// ResplitBox; with `apart` only a head in pieces on either side of the
// gap between the lines is taken. *pieced tells whether the head kept was
// made of several pieces.
SplitOutcome ResplitBoxOf(RegionContext* ctx, LineBox** boxes, int index, int* count, bool apart, bool* pieced) {
    *pieced = false;
    assert(boxes != nullptr && *boxes != nullptr && index >= 0 && index < *count);
    const SplitAxis& axis = SplitAxisOf(ctx);
    const LineBox box = (*boxes)[index];
    const int across = axis.vertical ? box.right - box.left : box.bottom - box.top;
    assert(across > 0);
    const int half = across >> 1;
    Rect rect = {box.left, box.top, box.right, box.bottom};

    const int built = axis.vertical ? BuildRowSegments(ctx, rect) : BuildColumnSegments(ctx, rect);
    if (built != RECOG_OK) return kResplitFailed;
    if (ctx->segmentCount == 0) return kResplitUnchanged;
    ProfileEntry* profile = GateAllocateZeroedArray<ProfileEntry>(static_cast<std::size_t>(across));
    if (profile == nullptr) return kResplitFailed;
    const int last = ctx->segmentCount - 1;
    int head = last == 0 ? -1 : FindTallSegment(ctx, axis, half);
    if (head < 0 || head == last) {
        GateRelease(profile);
        return kResplitUnchanged;
    }

    // The lines of the text after the tall segment.
    rect.*axis.alongStart = ctx->segments[head + 1].*axis.segment.alongStart;
    rect.*axis.alongEnd = ctx->segments[last].*axis.segment.alongEnd;
    BoxSearches searches;
    LineBox* found = nullptr;
    int k = 0;
    bool foundOk = searches.Find(ctx, axis, profile, box, rect, &found, &k);
    // A closing mark that spans the lines (a stretched bracket) holds them
    // together: the lines are found before it, and it becomes a line of its
    // own after them.
    int tail = -1;
    if (foundOk && !apart && k < 2 && last > head + 1 && ctx->segments[last].*axis.segment.acrossSize > half &&
        !IsBar(ctx->rows, ctx->segments[last])) {
        rect.*axis.alongEnd = ctx->segments[last - 1].*axis.segment.alongEnd;
        foundOk = searches.Find(ctx, axis, profile, box, rect, &found, &k);
        if (foundOk && k >= 2 &&
            (MarkCrossesGap(ctx->rows, axis.vertical, ctx->segments[last], found[0], found[1]) ||
             StrokeCrossesGap(ctx->rows, axis, ctx->segments[last], found[0], found[1]))) {
            tail = last;
        } else {
            k = 0;
        }
    }
    if (foundOk && (apart || !HeadCrossesPair(ctx, axis, head, found, k))) {
        // A head that is not one stroke across the gap may be a character
        // of several pieces (こ, 川, 昔 set two lines tall).
        tail = -1;
        const int pieces = FindPiecedHead(&searches, ctx, axis, profile, box, &rect, &found, &k, apart);
        foundOk = pieces >= 0;
        if (pieces > 0) {
            MergeLeadingSegments(ctx, pieces);
            head = 0;
            *pieced = true;
        } else {
            k = 0;
        }
    }
    GateRelease(profile);
    if (!foundOk) {
        GateRelease(found);
        ReleaseSegments(ctx);
        return kResplitFailed;
    }
    if (k < 2 || !PartedByLineGap(axis.vertical, found[0], found[1])) {
        GateRelease(found);
        ReleaseSegments(ctx);
        return kResplitUnchanged;
    }
    const SegmentBox tall = ctx->segments[head];
    // The two lines beside a tall head are parted by a line gap, not by the
    // gap between two strokes of one character: a short heading of large
    // characters whose second character has a blank entry across it (論,
    // 言) is no head and two lines. A line gap is at least an eighth of the
    // thinner line even under tight leading; a stroke gap is narrower.
    constexpr int kMinGapEighths = 1;
    const int lineGap = axis.vertical ? found[0].left - found[1].right : found[1].top - found[0].bottom;
    if (lineGap * 8 < kMinGapEighths * std::min(found[0].thickness, found[1].thickness)) {
        GateRelease(found);
        ReleaseSegments(ctx);
        return kResplitUnchanged;
    }
    // A mark about twice as tall as wide, or taller, is a bracket rather
    // than a character; it is not put to the cut library.
    const bool narrow = (tall.*axis.segment.acrossSize >> 1) >= tall.*axis.segment.alongSize;
    int answer = 1;
    const int recogStatus = narrow ? 0 : IsRecognizable(ctx, head, &answer);
    if (recogStatus != 0 || answer == 0) {
        GateRelease(found);
        return recogStatus != 0 ? SplitOutcome::Passed(recogStatus) : kResplitUnchanged;
    }

    // Grouping below may rebuild the context's segments.
    const SegmentBox closing = tail >= 0 ? TrimClosingMark(ctx->rows, axis, ctx->segments[tail], found) : SegmentBox{};
    LineBox headLine = box;
    headLine.*axis.lineAlongStart = ctx->segments[0].*axis.segment.alongStart;
    headLine.*axis.lineAlongEnd = tall.*axis.segment.alongEnd;
    headLine.length = headLine.*axis.lineAlongEnd - headLine.*axis.lineAlongStart;
    headLine.peakInk = headLine.length >> 1;
    headLine.flags = LineTallHead;

    if ((ctx->flags & RunUnsettled) != 0) {
        if (!RegroupFoundLines(ctx, found, &k)) {
            GateRelease(found);
            return kResplitFailed;
        }
    } else {
        for (int i = 0; i < k; ++i) found[i].flags = SizeFlag(ctx, found[i]);
    }

    // The head takes the box's place and the found lines follow it, then
    // the closing mark; the lines around the box stay where they were.
    const int tails = tail >= 0 ? 1 : 0;
    const int total = *count + k + tails;
    LineBox* lines = GateAllocateZeroedArray<LineBox>(static_cast<std::size_t>(total));
    if (lines == nullptr) {
        GateRelease(found);
        return kResplitFailed;
    }
    const LineBox* old = *boxes;
    std::copy(old, old + index, lines);
    lines[index] = headLine;
    std::copy(found, found + k, lines + index + 1);
    if (tails != 0) {
        LineBox& t = lines[index + 1 + k];
        t = headLine;
        t.*axis.lineAcrossStart = AcrossStart(axis, closing);
        t.*axis.lineAcrossEnd = AcrossEnd(axis, closing);
        t.thickness = closing.*axis.segment.acrossSize;
        t.*axis.lineAlongStart = closing.*axis.segment.alongStart;
        t.*axis.lineAlongEnd = closing.*axis.segment.alongEnd;
        t.length = closing.*axis.segment.alongSize;
        t.peakInk = t.length >> 1;
        t.gapBefore = 0;  // it shares its rows (columns) with the lines before it
    }
    std::copy(old + index + 1, old + *count, lines + index + 1 + k + tails);
    Renumber(lines, total);
    GateRelease(found);
    GateRelease(*boxes);
    *boxes = lines;
    *count = total;
    return kResplitReplaced;
}

// The box step on the single line *box (count 1). Only the array that comes
// back matters, not the step's answer. The box step may group and refine
// the lines it found, which measures the run on those lines alone; the
// region's run state stays as line finding has it, for the refinement of
// all its lines.
void ResplitKeepingRunState(RegionContext* ctx, LineBox** box, int* count, bool apart, bool* pieced) {
    const RegionContext measured = *ctx;
    (void)ResplitBoxOf(ctx, box, 0, count, apart, pieced);
    ctx->flags = measured.flags;
    ctx->slantSign = measured.slantSign;
    ctx->slantStep = measured.slantStep;
    ctx->charSize = measured.charSize;
    ctx->lineGap = measured.lineGap;
}

}  // namespace

SplitOutcome ResplitBox(RegionContext* ctx, LineBox** boxes, int index, int* count) {
    bool pieced = false;
    return ResplitBoxOf(ctx, boxes, index, count, false, &pieced);
}

int ResplitLinePair(RegionContext* ctx, int period, const LineBox* pair, LineBox* out) {
    const LineBox& upper = pair[0];  // vertical text: the right column
    const LineBox& lower = pair[1];
    const bool vertical = TextDirection(ctx) == RECOG_VERTICAL;
    // Vertical columns carry no gap of their own: the blank columns between.
    const int gap = vertical ? upper.left - lower.right : lower.gapBefore;
    // A wider gap, up to the thinner line's thickness, is still that of two
    // lines of one paragraph; a head whose pieces lie on either side of it
    // leaves it blank.
    const int thinner = vertical ? std::min(upper.right - upper.left, lower.right - lower.left)
                                 : std::min(upper.bottom - upper.top, lower.bottom - lower.top);
    const bool apart = gap > period / kPairGapShare;
    if (apart && gap > thinner) return 0;

    LineBox* box = GateAllocateZeroedArray<LineBox>(1);
    if (box == nullptr) return 0;
    box[0].gapBefore = upper.gapBefore;
    box[0].sizeClass = upper.sizeClass;
    box[0].peakInk = std::max(upper.peakInk, lower.peakInk);
    if (vertical) {
        box[0].left = lower.left;
        box[0].right = upper.right;
        box[0].thickness = upper.right - lower.left;
        box[0].top = std::min(upper.top, lower.top);
        box[0].bottom = std::max(upper.bottom, lower.bottom);
        box[0].length = box[0].bottom - box[0].top;
    } else {
        box[0].top = upper.top;
        box[0].bottom = lower.bottom;
        box[0].thickness = lower.bottom - upper.top;
        box[0].left = std::min(upper.left, lower.left);
        box[0].right = std::max(upper.right, lower.right);
        box[0].length = box[0].right - box[0].left;
    }
    int count = 1;
    bool pieced = false;
    ResplitKeepingRunState(ctx, &box, &count, apart, &pieced);

    // More lines than the head, two lines and a closing mark would lose the
    // text of the later ones: the pair then stays as it is, which covers all
    // its rows.
    const bool closed = count == kPairResplitMax && box[count - 1].flags == LineTallHead;
    const bool open = count == kPairLines && box[count - 1].flags != LineTallHead;
    // A head in pieces was split between the two lines, so each of them
    // holds some of it; a head that neither reaches is ink left of other
    // lines (what remains of a head already taken).
    const auto reaches = [&](const LineBox& line) {
        return vertical ? line.top < box[0].bottom && box[0].top < line.bottom
                        : line.left < box[0].right && box[0].left < line.right;
    };
    const bool held = !pieced || (reaches(upper) && reaches(lower));
    const bool split = box[0].flags == LineTallHead && (open || closed) && held;
    if (split) std::copy(box, box + count, out);
    GateRelease(box);
    return split ? count : 0;
}

int ResplitJoinedLine(RegionContext* ctx, const LineBox& line, LineBox* out) {
    LineBox* box = GateAllocateArray<LineBox>(1);
    if (box == nullptr) return 0;
    box[0] = line;
    int count = 1;
    bool pieced = false;
    ResplitKeepingRunState(ctx, &box, &count, false, &pieced);
    const bool open = count == kPairLines && box[count - 1].flags != LineTallHead;
    const bool closed = count == kPairResplitMax && box[count - 1].flags == LineTallHead;
    const bool split = box[0].flags == LineTallHead && (open || closed);
    if (split) std::copy(box, box + count, out);
    GateRelease(box);
    return split ? count : 0;
}

namespace {

// Lines [k, k + replaced) of *lines replaced by out[0, n), the head (and a
// closing mark) flagged LineNormal as line finding leaves them; false when
// memory ran out (the list is then as it was).
bool ReplaceLines(LineBox** lines, int* count, int k, int replaced, const LineBox* out, int n) {
    const int total = *count + n - replaced;
    LineBox* fresh = GateAllocateArray<LineBox>(static_cast<std::size_t>(total));
    if (fresh == nullptr) return false;
    std::copy(*lines, *lines + k, fresh);
    std::copy(out, out + n, fresh + k);
    std::copy(*lines + k + replaced, *lines + *count, fresh + k + n);
    fresh[k].flags = LineNormal;
    if (n == kPairResplitMax) fresh[k + n - 1].flags = LineNormal;
    Renumber(fresh, total);
    GateRelease(*lines);
    *lines = fresh;
    *count = total;
    return true;
}

}  // namespace

int LinesGivenBackFor(const LineBox* lines, int count, int k, int replaced) {
    Rect seen{lines[k].left, lines[k].top, lines[k].right, lines[k].bottom};
    for (int i = k + 1; i < k + replaced; ++i) {
        seen.left = std::min(seen.left, lines[i].left);
        seen.top = std::min(seen.top, lines[i].top);
        seen.right = std::max(seen.right, lines[i].right);
        seen.bottom = std::max(seen.bottom, lines[i].bottom);
    }
    while (k + replaced < count) {
        const LineBox& next = lines[k + replaced];
        if (next.left < seen.left || next.top < seen.top || next.right > seen.right || next.bottom > seen.bottom) break;
        ++replaced;
    }
    return replaced;
}

int ResplitRunPairs(RegionContext* ctx, LineBox** lines, int* count) {
    const bool vertical = TextDirection(ctx) == RECOG_VERTICAL;
    for (int k = 0; k + 1 < *count; ++k) {
        const LineBox* at = *lines + k;
        const int gapBefore = k == 0 ? 0 : vertical ? at[-1].left - at[0].right : at[0].top - at[-1].bottom;
        // The first pair, and every pair that opens after a blank line's
        // worth of gap, may open a paragraph.
        if (k > 0 && gapBefore <= std::max(at[-1].thickness, at[0].thickness)) continue;
        // A head that still joins its two lines (the strokes of こ, or the
        // ends of a stretched bracket, across the gap between two columns)
        // leaves one line 3/2 as thick as the next or more: that line alone
        // is the box first.
        if (2 * at[0].thickness >= 3 * at[1].thickness) {
            const std::uint64_t before = GateRefusals();
            LineBox joined[kPairResplitMax] = {};
            const int n = ResplitJoinedLine(ctx, at[0], joined);
            if (GateRefusals() != before) return RECOG_NO_MEMORY;
            if (n >= kPairLines) {
                const int replaced = LinesGivenBackFor(*lines, *count, k, 1);
                if (!ReplaceLines(lines, count, k, replaced, joined, n)) return RECOG_NO_MEMORY;
                k += n - 1;
                continue;
            }
        }
        LineBox pair[2] = {at[0], at[1]};
        int replaced = 2;
        // A piece of the head may lie alone between the pair (the middle
        // stroke of 川): a line under 2/3 as thick as the thinner of its
        // neighbours, no longer than three of them are thick, that starts
        // with them. The pair is then the lines around it, with its rows
        // (columns) joined to the lower one.
        if (k + 2 < *count) {
            const LineBox& piece = at[1];
            const LineBox& next = at[2];
            const int thinner = std::min(at[0].thickness, next.thickness);
            const int start = vertical ? std::min(at[0].top, next.top) : std::min(at[0].left, next.left);
            const int pieceStart = vertical ? piece.top : piece.left;
            if (3 * piece.thickness < 2 * thinner && piece.length <= 3 * thinner && pieceStart <= start + thinner) {
                pair[1] = next;
                if (vertical) {
                    pair[1].right = piece.right;
                    pair[1].top = std::min(next.top, piece.top);
                    pair[1].bottom = std::max(next.bottom, piece.bottom);
                    pair[1].thickness = pair[1].right - pair[1].left;
                } else {
                    pair[1].top = piece.top;
                    pair[1].gapBefore = piece.gapBefore;
                    pair[1].left = std::min(next.left, piece.left);
                    pair[1].right = std::max(next.right, piece.right);
                    pair[1].thickness = pair[1].bottom - pair[1].top;
                }
                replaced = 3;
            }
        }
        // The run scan has no period: the pair is close when its gap is at
        // most the thinner line's thickness, as any two lines of a
        // paragraph are.
        const int period = kPairGapShare * std::min(pair[0].thickness, pair[1].thickness);
        LineBox out[kPairResplitMax] = {};
        // Memory that ran out inside leaves the pair as it was; the region
        // still reports it.
        const std::uint64_t refusals = GateRefusals();
        const int n = ResplitLinePair(ctx, period, pair, out);
        if (GateRefusals() != refusals) return RECOG_NO_MEMORY;
        if (n < kPairLines) continue;
        replaced = LinesGivenBackFor(*lines, *count, k, replaced);
        if (!ReplaceLines(lines, count, k, replaced, out, n)) return RECOG_NO_MEMORY;
        k += n - 1;
    }
    return RECOG_OK;
}

}  // namespace vorudizo
