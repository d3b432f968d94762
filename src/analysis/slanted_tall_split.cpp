// SplitSlantedTallLine: the tall-line split for slanted text, where every
// rectangle examined is a band that follows the region's slant. Both text
// directions.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "analysis/line_analysis.h"
#include "analysis/tall_split_steps.h"
#include "base/memory.h"
#include "bitimage/pixel_tests.h"
#include "lines/line_finding.h"
#include "lines/profile.h"
#include "segments/segment_filter.h"
#include "segments/slanted_segments.h"

namespace vorudizo {

using tall::kSplitChanged;
using tall::kSplitFailed;
using tall::kSplitUnchanged;

namespace {

constexpr int kScanStride = 2;  // columns (rows) between stroke samples

// True when the two records describe the same line as far as a split can
// tell: a split that only reproduces lines already listed changes nothing.
bool SameLine(const LineBox& a, const LineBox& b) {
    return a.top == b.top && a.bottom == b.bottom && a.thickness == b.thickness && a.sizeClass == b.sizeClass &&
           a.left == b.left && a.right == b.right && a.length == b.length && a.peakInk == b.peakInk &&
           a.slantStep == b.slantStep;
}

// One examination of line `lineIndex` under the context's slant. Owns the
// profile and the lines found last; both go when it ends.
struct SlantedTallSplit : tall::SplitWork {
    int sign;  // across shift per slantStep along: +1 down (right), -1 up (left)
    int profileLength = 0;

    SlantedTallSplit(RegionContext* c, const SplitAxis& a, LineBox** l, int index, int* count)
        : SplitWork(c, a, l, index, count), sign(c->slantSign != 0 ? -1 : 1) {}

    int AcrossLimit() const { return axis.vertical ? ctx->imageWidth : ctx->imageHeight; }

    // The line's rows (columns) moved to along position p, kept on the page
    // and at least one pixel thick.
    AcrossBand BandAt(int p) const {
        const int d = ((p - line.*axis.lineAlongStart) / ctx->slantStep) * sign;
        AcrossBand band = {line.*axis.lineAcrossStart + d, line.*axis.lineAcrossEnd + d};
        ClampBand(&band);
        return band;
    }
    void ClampBand(AcrossBand* band) const {
        band->first = std::max(std::min(AcrossLimit() - 2, band->first), 0);
        band->end = std::max(std::min(AcrossLimit() - 1, band->end), band->first + 1);
    }
    void MoveBand(AcrossBand* band, int by) const {
        band->first += by;
        band->end += by;
        ClampBand(band);
    }

    // The rectangle [alongStart, alongEnd) along, with the band at its start
    // across.
    Rect BandRect(int alongStart, int alongEnd) const {
        const AcrossBand band = BandAt(alongStart);
        Rect rect{};
        rect.*axis.alongStart = alongStart;
        rect.*axis.alongEnd = alongEnd;
        rect.*axis.acrossStart = band.first;
        rect.*axis.acrossEnd = band.end;
        return rect;
    }

    bool SlantedInk(int a0, int a1, int q) const {
        return (axis.vertical ? SlantedColumnHasInk(ctx, a0, a1, q) : SlantedRowHasInk(ctx, a0, a1, q)) != 0;
    }

    // Grows the across edge [*first, *end) of the box [a0, a1) along by up
    // to charSize pixels while the slanted path over the box holds ink: the
    // far edge (bottom, right) when the path rises, the near edge otherwise.
    void Grow(std::int32_t* first, std::int32_t* end, int a0, int a1) const {
        const Rect& region = ctx->region;
        if (ctx->slantSign != 0) {
            const int regionEnd = axis.vertical ? region.right : region.bottom;
            const int start = *end;
            for (int q = start; q < start + ctx->charSize && q < regionEnd; ++q) {
                if (!SlantedInk(a0, a1, q)) {
                    *end = q;
                    return;
                }
            }
            return;
        }
        const int regionFirst = axis.vertical ? region.left : region.top;
        const int start = *first;
        for (int q = start; q > start - ctx->charSize && q >= regionFirst; --q) {
            if (!SlantedInk(a0, a1, q)) {
                *first = q + 1;
                return;
            }
        }
    }
    void GrowRect(Rect* rect) const {
        Grow(&(rect->*axis.acrossStart), &(rect->*axis.acrossEnd), rect->*axis.alongStart, rect->*axis.alongEnd);
    }

    int CountSlantedInkLines(const Rect& rect) const {
        return axis.vertical ? CountSlantedInkColumnsInRect(ctx, rect) : CountSlantedInkRowsInRect(ctx, rect);
    }

    // Slanted profile of `rect` and the slanted run scan over it; false on
    // failure. An empty rectangle holds no line.
    bool FindLinesIn(Rect rect) {
        DiscardFound();
        const int entries = AcrossExtent(axis, rect);
        if (entries <= 0 || rect.*axis.alongEnd <= rect.*axis.alongStart) return true;
        assert(entries <= profileLength);
        std::memset(profile, 0, sizeof(ProfileEntry) * static_cast<std::size_t>(entries));
        int status;
        if (axis.vertical) {
            BuildSlantedColumnProfile(ctx, profile, &rect);
            status = FindSlantedColumns(ctx, profile, rect, &found, &foundCount);
        } else {
            BuildSlantedRowProfile(ctx, profile, &rect);
            status = FindSlantedLines(ctx, profile, rect, &found, &foundCount);
        }
        return status == RECOG_OK;
    }

    SplitOutcome Examine();
    int ScanStroke(int from, int length, int d, int inkLines) const;
    SplitOutcome ScanHeadStroke(int tallIndex, const Rect& headRect);
    SplitOutcome TryTail(const Rect& headRect);
    SplitOutcome ReplaceLine();
    SplitOutcome KeepHead(int tallIndex);
};

SplitOutcome SlantedTallSplit::Examine() {
    const int last = LastSegment();
    const int first = AlongStart(axis, Segment(0));
    const int lastEnd = AlongEnd(axis, Segment(last));
    // Narrowing: the line's box may reach beyond its segments.
    if (first != line.*axis.lineAlongStart || lastEnd != line.*axis.lineAlongEnd) {
        if (!FindLinesIn(BandRect(first, lastEnd))) {
            DropSegments(ctx);
            return kSplitFailed;
        }
        if (foundCount >= 2) return ReplaceLine();
        DiscardFound();
    }
    if (last == 0) return kSplitUnchanged;

    const int half = (line.*axis.lineAcrossEnd - line.*axis.lineAcrossStart) >> 1;
    int tallIndex = -1;
    for (int i = 0; i < last; ++i) {
        if (AcrossSize(axis, Segment(i)) > half) {
            tallIndex = i;
            break;
        }
    }
    if (tallIndex < 0) return kSplitUnchanged;

    const Rect headRect = BandRect(AlongStart(axis, Segment(tallIndex + 1)), lastEnd);
    if (!FindLinesIn(headRect)) {
        DropSegments(ctx);
        return kSplitFailed;
    }
    if (foundCount == 1) return TryTail(headRect);

    int answer = 0;
    const int status = IsRecognizable(ctx, tallIndex, &answer);
    if (status != 0) return SplitOutcome::Passed(status);
    if (answer != 0) return KeepHead(tallIndex);
    const SegmentBox& tallSegment = Segment(tallIndex);
    // A mark at least twice as long as it is tall spans no lines.
    if ((AlongSize(axis, tallSegment) >> 1) >= AcrossSize(axis, tallSegment)) return kSplitUnchanged;
    return ScanHeadStroke(tallIndex, headRect);
}

// The stroke scan of both ends: from `from` over `length` positions towards
// larger ones (d = +1, the head) or smaller ones (d = -1, the tail), in
// slices of slantStep with the band moving one pixel along the slant per
// slice. The ink beside each sampled position rises to a best count; the
// scan stops at the first position whose ink falls to inkLines or below
// once the best exceeds the stroke threshold. Answers the position where it
// stopped or ran out. Forward a slice's last position is not sampled,
// backward it is.
int SlantedTallSplit::ScanStroke(int from, int length, int d, int inkLines) const {
    const int step = ctx->slantStep;
    AcrossBand band = BandAt(from);
    int best = tall::CountInkBeside(ctx, axis, band.first, band.end, from + d);
    const int slices = (length + step - 1) / step;
    int at = from + d;
    bool stopped = false;
    for (int j = 0; j < slices && !stopped; ++j) {
        const int sliceStart = from + d * j * step;
        const int sliceEnd = j == slices - 1 ? from + d * length : sliceStart + d * step;
        const int stop = d > 0 ? sliceEnd : sliceEnd - 1;
        for (at = sliceStart + d; (stop - at) * d > 0; at += d * kScanStride) {
            const int c = tall::CountInkBeside(ctx, axis, band.first, band.end, at);
            if (c > best) {
                best = c;
            } else if (c <= inkLines && best > threshold) {
                stopped = true;
                break;
            }
        }
        if (!stopped) MoveBand(&band, d * sign);
    }
    return at;
}

// The head-stroke scan over an unrecognised tall leading segment, in slices
// of slantStep with the band moving along the slant: where a full stroke
// gives way to the ink of the text lines, the lines start.
SplitOutcome SlantedTallSplit::ScanHeadStroke(int tallIndex, const Rect& headRect) {
    const int inkLines = CountSlantedInkLines(headRect);
    const int spanStart = AlongStart(axis, Segment(tallIndex));
    const int spanEnd = AlongStart(axis, Segment(tallIndex + 1));
    const int lastEnd = AlongEnd(axis, Segment(LastSegment()));
    const int at = ScanStroke(spanStart, spanEnd - spanStart, 1, inkLines);

    const int start = std::min(at + 1, lastEnd);
    Rect rect = BandRect(start, lastEnd);
    GrowRect(&rect);
    if (!FindLinesIn(rect)) return kSplitFailed;
    return foundCount != 1 ? ReplaceLine() : kSplitUnchanged;
}

// The tail test, after the lines beside the head came out as one: a tall
// trailing segment (taller than a quarter of the head band) may hold the
// lines before it together.
SplitOutcome SlantedTallSplit::TryTail(const Rect& headRect) {
    const int last = LastSegment();
    constexpr int kQuarterShift = 2;  // a tail segment need only be taller than a quarter of the band
    const int quarter = AcrossExtent(axis, headRect) >> kQuarterShift;
    int tailIndex = 0;
    for (int i = last; i >= 0; --i) {
        if (AcrossSize(axis, Segment(i)) > quarter) {
            tailIndex = i;
            break;
        }
    }
    if (tailIndex == 0) return kSplitUnchanged;

    const int first = AlongStart(axis, Segment(0));
    const Rect tailRect = BandRect(first, AlongEnd(axis, Segment(tailIndex - 1)));
    if (!FindLinesIn(tailRect)) {
        DropSegments(ctx);
        return kSplitFailed;
    }
    constexpr int kTrailNum = 3;  // a trailing part longer than 3/2 of the band is text, not a mark
    constexpr int kTrailDen = 2;
    const int trailing = AlongEnd(axis, Segment(last)) - AlongStart(axis, Segment(tailIndex));
    if (foundCount == 1 || trailing > (kTrailNum * AcrossExtent(axis, tailRect)) / kTrailDen) {
        return kSplitUnchanged;
    }

    const int inkLines = CountSlantedInkLines(tailRect);
    const int spanEnd = AlongEnd(axis, Segment(tailIndex));
    // Horizontal text scans from the segment before the tall one on,
    // vertical text the tall segment's own rows only.
    const int spanStart =
        axis.vertical ? AlongStart(axis, Segment(tailIndex)) : AlongStart(axis, Segment(tailIndex - 1));
    const int at = ScanStroke(spanEnd, spanEnd - spanStart, -1, inkLines);

    const int end = std::max(at - 1, first);
    Rect rect = BandRect(first, end);
    GrowRect(&rect);
    if (!FindLinesIn(rect)) return kSplitFailed;
    return foundCount >= 2 ? ReplaceLine() : kSplitUnchanged;
}

// The found lines take the examined line's place, unless they are all
// listed already.
SplitOutcome SlantedTallSplit::ReplaceLine() {
    if (foundCount == 0) return kSplitUnchanged;
    const LineBox* old = *lines;
    const int count = *lineCount;
    bool reproduced = true;
    for (int f = 0; f < foundCount && reproduced; ++f) {
        reproduced = std::any_of(old, old + count, [&](const LineBox& l) { return SameLine(found[f], l); });
    }
    if (reproduced) return kSplitUnchanged;

    return tall::ReplaceBySizedLines(ctx, axis, lines, lineCount, lineIndex, found, foundCount);
}

// The tall leading character becomes a line of its own, its band grown to
// its ink; the found lines follow, the outermost one grown the same way.
SplitOutcome SlantedTallSplit::KeepHead(int tallIndex) {
    // Without lines beside the head there is nothing to put after it, and
    // the head alone would drop the rest of the line: keep the line.
    if (foundCount == 0) return kSplitUnchanged;
    const int first = AlongStart(axis, Segment(0));
    const int headEnd = AlongEnd(axis, Segment(tallIndex));
    LineBox head = line;
    head.*axis.lineAlongStart = first;
    head.*axis.lineAlongEnd = headEnd;
    head.length = headEnd - first;
    head.peakInk = (headEnd - first) >> 1;
    const AcrossBand band = BandAt(first);
    head.*axis.lineAcrossStart = band.first;
    head.*axis.lineAcrossEnd = band.end;
    Grow(&(head.*axis.lineAcrossStart), &(head.*axis.lineAcrossEnd), first, headEnd);
    head.thickness = head.*axis.lineAcrossEnd - head.*axis.lineAcrossStart;
    head.flags = LineTallHead;
    head.cutList = nullptr;  // the examined line's cut list leaves with it

    tall::SetSizeFlags(ctx, found, foundCount);
    // The growth faces the far edge (bottom, right) when the path rises.
    // Horizontal lines run top to bottom, vertical ones right to left, so
    // the line that has that edge outermost is the last or the first one.
    const bool farEdge = ctx->slantSign != 0;
    LineBox& outer = farEdge != axis.vertical ? found[foundCount - 1] : found[0];
    Grow(&(outer.*axis.lineAcrossStart), &(outer.*axis.lineAcrossEnd), outer.*axis.lineAlongStart,
         outer.*axis.lineAlongEnd);
    outer.thickness = outer.*axis.lineAcrossEnd - outer.*axis.lineAcrossStart;

    const int count = *lineCount;
    LineBox* fresh = tall::SpliceLines(*lines, count, lineIndex, &head, found, foundCount);
    if (fresh == nullptr) return kSplitFailed;
    tall::AdoptLines(lines, lineCount, fresh, count + foundCount, lineIndex);
    return kSplitChanged;
}

}  // namespace

SplitOutcome SplitSlantedTallLine(RegionContext* ctx, LineBox** lines, int lineIndex, int* lineCount) {
    assert(ctx != nullptr && lines != nullptr && *lines != nullptr && lineCount != nullptr);
    assert(lineIndex >= 0 && lineIndex < *lineCount);
    if (ctx->slantStep == 0) ctx->slantStep = 1;
    const SplitAxis& axis = SplitAxisOf(ctx);
    SlantedTallSplit split(ctx, axis, lines, lineIndex, lineCount);
    const Rect box = tall::LineRect(split.line);
    assert(LiesInsideImage(ctx, box));

    const int position = lineIndex == 0 ? kFirstLine : lineIndex == *lineCount - 1 ? kLastLine : kInnerLine;
    const int status =
        axis.vertical ? BuildSlantedRowSegments(ctx, box, position) : BuildSlantedColumnSegments(ctx, box, position);
    if (status != RECOG_OK) return SplitOutcome::Passed(status);
    if (ctx->segmentCount == 0) return kSplitUnchanged;
    split.profileLength = std::max(ctx->charSize + AcrossExtent(axis, box), 1);
    split.profile = GateAllocateZeroedArray<ProfileEntry>(static_cast<std::size_t>(split.profileLength));
    if (split.profile == nullptr) return kSplitFailed;
    return split.Examine();
}

}  // namespace vorudizo
