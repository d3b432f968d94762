// SplitTallLine: a line candidate held together by one tall mark is split
// into the lines beside the mark, keeps a tall leading character as a line
// of its own, or stays. Both text directions, with straight pixel tests.
#include <algorithm>
#include <cassert>

#include "analysis/line_analysis.h"
#include "analysis/tall_split_steps.h"
#include "base/memory.h"
#include "bitimage/pixel_tests.h"
#include "lines/line_finding.h"
#include "lines/line_pair.h"
#include "lines/profile.h"
#include "lines/refine.h"
#include "segments/segment_filter.h"
#include "segments/segments.h"

namespace vorudizo {

using tall::kSplitChanged;
using tall::kSplitFailed;
using tall::kSplitUnchanged;

namespace {

constexpr double kRegroupFactor = 1.5;  // tall limit of regrouped lines, in class means
constexpr int kConfident = 1;           // the one answer that means "recognised with confidence"
constexpr int kScanStride = 2;          // columns (rows) between stroke samples
constexpr int kFirstSample = 3;         // columns (rows) in from the segment's edge, past the seed sample

// Groups and refines a whole line array, as after line finding; *count may
// shrink when thin fragments are merged. False on failure.
bool RegroupLines(RegionContext* ctx, LineBox* lines, int* count) {
    return GroupAndRefineLines(ctx, lines, count, kRegroupFactor) == RECOG_OK;
}

// One examination of line `lineIndex`. `rect` is where lines are found: its
// across edges stay those of the line, its along edges follow the segments.
// Owns the profile and the lines found last; both go when it ends.
struct TallLineSplit : tall::SplitWork {
    Rect rect;
    int half;  // half the line's extent across the reading direction

    TallLineSplit(RegionContext* c, const SplitAxis& a, LineBox** l, int index, int* count)
        : SplitWork(c, a, l, index, count), rect(tall::LineRect(line)) {
        half = (line.*axis.lineAcrossEnd - line.*axis.lineAcrossStart) >> 1;
    }

    void FillProfile() {
        if (axis.vertical) {
            BuildColumnProfileReversed(ctx->rows, profile, rect);
        } else {
            BuildRowProfile(ctx->rows, profile, rect);
        }
    }

    // Runs the finder over the line's rows (columns) with the profile as it
    // stands; false on failure.
    bool RunFinder() {
        DiscardFound();
        const int status = axis.vertical ? FindColumnsByRuns(ctx, profile, line.right, line.left, &found, &foundCount)
                                         : FindLinesByRuns(ctx, profile, line.top, line.bottom, &found, &foundCount);
        if (status == RECOG_OK) DropStrokes();
        return status == RECOG_OK;
    }

    // A found line thinner than a fifth of the examined line, no longer
    // than the examined line is thick (one character), whose ink runs
    // unbroken along all of it (its fullest row or column holds ink over
    // nine tenths of its length, where a line of characters has gaps) is
    // one stroke of one glyph that a blank lane parts from the rest of its
    // character (the right stroke of 川), not a line beside a tall mark. A
    // rule runs on far longer and stays a line of its own.
    void DropStrokes() {
        const int across = line.*axis.lineAcrossEnd - line.*axis.lineAcrossStart;
        int kept = 0;
        for (int k = 0; k < foundCount; ++k) {
            const LineBox& f = found[k];
            if (5 * f.thickness < across && f.length <= across && 10 * f.peakInk >= 9 * f.length) continue;
            found[kept++] = f;
        }
        foundCount = kept;
    }

    bool FindLinesInRect() {
        FillProfile();
        return RunFinder();
    }

    // A tall last segment that spans the lines found before it in one stroke
    // (a stretched closing bracket): its index once set aside, else -1.
    int closingMark = -1;

    bool CrossesFoundGap(const SegmentBox& mark) const {
        return foundCount >= 2 && MarkCrossesGap(ctx->rows, axis.vertical, mark, found[0], found[1]);
    }

    SplitOutcome Examine();
    int SetAsideClosingMark(int tallIndex);
    bool FollowersConfident(int tallIndex);
    SplitOutcome ScanHeadStroke(int tallIndex);
    SplitOutcome TryTail();
    SplitOutcome ReplaceLine();
    SplitOutcome KeepHead(int tallIndex);
    bool AppendClosingLine(const LineBox& head);
};

// The set-aside closing mark as a line of its own after the found lines,
// shaped as the head line is; false when memory is not available.
bool TallLineSplit::AppendClosingLine(const LineBox& head) {
    LineBox* longer = GateAllocateArray<LineBox>(static_cast<std::size_t>(foundCount) + 1);
    if (longer == nullptr) return false;
    std::copy(found, found + foundCount, longer);
    const SegmentBox& mark = Segment(closingMark);
    LineBox& closing = longer[foundCount];
    closing = head;
    closing.*axis.lineAlongStart = AlongStart(axis, mark);
    closing.*axis.lineAlongEnd = AlongEnd(axis, mark);
    closing.length = AlongSize(axis, mark);
    closing.peakInk = AlongSize(axis, mark) >> 1;
    const int k = foundCount + 1;
    DiscardFound();
    found = longer;
    foundCount = k;
    return true;
}

SplitOutcome TallLineSplit::Examine() {
    const int last = LastSegment();
    // Narrowing: the line's box may reach beyond its segments.
    if (rect.*axis.alongStart < AlongStart(axis, Segment(0)) || rect.*axis.alongEnd > AlongEnd(axis, Segment(last))) {
        rect.*axis.alongStart = AlongStart(axis, Segment(0));
        rect.*axis.alongEnd = AlongEnd(axis, Segment(last));
        if (!FindLinesInRect()) {
            DropSegments(ctx);
            return kSplitFailed;
        }
        if (foundCount >= 2) return ReplaceLine();
        DiscardFound();
    }
    if (last == 0) return kSplitUnchanged;

    int tallIndex = -1;
    for (int i = 0; i <= last; ++i) {
        if (AcrossSize(axis, Segment(i)) > half) {
            tallIndex = i;
            break;
        }
    }
    if (tallIndex < 0 || tallIndex == last) return kSplitUnchanged;

    // Everything after the tall segment.
    rect.*axis.alongStart = AlongStart(axis, Segment(tallIndex + 1));
    rect.*axis.alongEnd = AlongEnd(axis, Segment(last));
    FillProfile();
    // Vertical text has no confidence check.
    if (!axis.vertical && FollowersConfident(tallIndex)) return kSplitUnchanged;

    if (!RunFinder()) {
        DropSegments(ctx);
        return kSplitFailed;
    }
    if (foundCount == 0) {
        DropSegments(ctx);
        return kSplitUnchanged;
    }
    if (foundCount == 1) {
        const int closing = SetAsideClosingMark(tallIndex);
        if (closing < 0) return kSplitFailed;
        if (closing == 0) return TryTail();
    }

    // Two "lines" a stroke gap apart are one character's parts: the line is
    // text with one large character (a short heading), not several lines.
    // The segments stay for the steps after, as with confident followers.
    if (!PartedByLineGap(axis.vertical, found[0], found[1])) return kSplitUnchanged;
    const SegmentBox tallSegment = Segment(tallIndex);
    // A mark about twice as tall as wide, or taller, is a bracket or a bar.
    // A bar is left to the tail test; a bracket that spans the lines beside
    // it is a line of its own.
    if ((AcrossSize(axis, tallSegment) >> 1) >= AlongSize(axis, tallSegment)) {
        if (!IsBar(ctx->rows, tallSegment) && CrossesFoundGap(tallSegment)) return KeepHead(tallIndex);
        closingMark = -1;
        return TryTail();
    }
    int answer = 0;
    const int status = IsRecognizable(ctx, tallIndex, &answer);
    if (status != 0) return SplitOutcome::Passed(status);
    // A character recognised in the tall segment is a head when it spans
    // the lines beside it in one piece; several characters stacked in the
    // same columns (first characters of slanted lines) are not.
    if (answer != 0 && CrossesFoundGap(tallSegment)) return KeepHead(tallIndex);
    return ScanHeadStroke(tallIndex);
}

// With one line found after the tall leading segment: a tall last segment
// may hold the lines together as the head does (a closing bracket stretched
// over them). The lines are then found before it; when there are two or
// more and the segment crosses the gap between them it is set aside as
// `closingMark` (1). Otherwise the lines after the head are found again as
// they were (0). -1 when the finder failed.
int TallLineSplit::SetAsideClosingMark(int tallIndex) {
    const int last = LastSegment();
    if (last < tallIndex + 2 || AcrossSize(axis, Segment(last)) <= half || IsBar(ctx->rows, Segment(last))) return 0;
    const Rect after = rect;
    rect.*axis.alongEnd = AlongEnd(axis, Segment(last - 1));
    if (!FindLinesInRect()) return -1;
    if (CrossesFoundGap(Segment(last))) {
        closingMark = last;
        return 1;
    }
    rect = after;
    return FindLinesInRect() ? 0 : -1;
}

// Whether the one or two segments after the tall one are characters
// recognised with confidence: then the line is ordinary text with one large
// character, not several lines.
bool TallLineSplit::FollowersConfident(int tallIndex) {
    const int last = LastSegment();
    const auto confident = [&](int index) {
        int answer = 0;
        (void)IsRecognizableWithProbability(ctx, std::min(index, last), &answer);
        return answer == kConfident;
    };
    if (last - tallIndex >= 2) return confident(tallIndex + 1) && confident(tallIndex + 2);
    return confident(tallIndex + 1);
}

// The head-stroke scan over an unrecognised tall leading segment: a stroke
// that covers most of the line's rows (columns) marks a mark that spans the
// lines; one that never does leaves the decision to the tail test.
SplitOutcome TallLineSplit::ScanHeadStroke(int tallIndex) {
    const int first = line.*axis.lineAcrossStart;
    const int end = line.*axis.lineAcrossEnd;
    const int inkLines = axis.vertical ? CountInkColumnsInRect(ctx->rows, rect) : CountInkRowsInRect(ctx->rows, rect);
    const int tallStart = AlongStart(axis, Segment(tallIndex));
    const int nextStart = AlongStart(axis, Segment(tallIndex + 1));
    int best = tall::CountInkBeside(ctx, axis, first, end, tallStart + 1);
    int at = tallStart + kFirstSample;
    for (; at < nextStart; at += kScanStride) {
        const int c = tall::CountInkBeside(ctx, axis, first, end, at);
        if (c > best) {
            best = c;
            continue;
        }
        if (c > inkLines) continue;
        if (best <= threshold) return TryTail();
        break;
    }
    // The vertical member looks for the lines from the row after the stop.
    if (axis.vertical) rect.top = std::min(at + 1, rect.bottom);
    if (!FindLinesInRect()) return kSplitFailed;
    // A stroke that spans the lines is a mark across them. A character in
    // one piece across them (a drop cap the recogniser could not read)
    // stays a line of its own rather than being left out of every line; a
    // solid bar is left out.
    if (foundCount < 2) return kSplitUnchanged;
    const SegmentBox& mark = Segment(tallIndex);
    return !IsBar(ctx->rows, mark) && CrossesFoundGap(mark) ? KeepHead(tallIndex) : ReplaceLine();
}

// The tail test: the lines before the last tall segment, cut where the
// stroke of that segment ends.
SplitOutcome TallLineSplit::TryTail() {
    const int last = LastSegment();
    int tailIndex = 0;
    for (int i = last; i >= 0; --i) {
        if (AcrossSize(axis, Segment(i)) > half) {
            tailIndex = i;
            break;
        }
    }
    if (tailIndex <= 1) return kSplitUnchanged;
    rect.*axis.alongStart = AlongStart(axis, Segment(0));
    rect.*axis.alongEnd = AlongEnd(axis, Segment(tailIndex - 1));
    if (!FindLinesInRect()) return kSplitFailed;
    if (foundCount < 2) return kSplitUnchanged;

    const int first = line.*axis.lineAcrossStart;
    const int end = line.*axis.lineAcrossEnd;
    const int inkLines = axis.vertical ? CountInkColumnsInRect(ctx->rows, rect) : CountInkRowsInRect(ctx->rows, rect);
    // The vertical member seeds its best count one row further in.
    const int seedOffset = axis.vertical ? 2 : 1;
    const int tailEnd = AlongEnd(axis, Segment(tailIndex));
    const int previousEnd = AlongEnd(axis, Segment(tailIndex - 1));
    int best = tall::CountInkBeside(ctx, axis, first, end, tailEnd - seedOffset);
    int at = tailEnd - kFirstSample;
    for (; at > previousEnd; at -= kScanStride) {
        const int c = tall::CountInkBeside(ctx, axis, first, end, at);
        if (c > best) {
            best = c;
            continue;
        }
        if (c > inkLines) continue;
        if (best <= threshold) return kSplitUnchanged;
        break;
    }
    rect.*axis.alongEnd = std::max(at - 1, rect.*axis.alongStart);
    if (!FindLinesInRect()) return kSplitFailed;
    return foundCount >= 2 ? ReplaceLine() : kSplitUnchanged;
}

// The found lines take the examined line's place.
SplitOutcome TallLineSplit::ReplaceLine() {
    const LineBox* old = *lines;
    const int count = *lineCount;
    if ((ctx->flags & RunUnsettled) != 0) {
        int freshCount = count + foundCount - 1;
        LineBox* fresh = tall::SpliceLines(old, count, lineIndex, nullptr, found, foundCount);
        if (fresh == nullptr) return kSplitFailed;
        const int spliced = freshCount;
        // Until grouping has succeeded the caller's array stays as it was.
        if (!RegroupLines(ctx, fresh, &freshCount)) {
            GateRelease(fresh);
            return kSplitFailed;
        }
        tall::ReleaseCutLists(fresh, freshCount, spliced);
        tall::AdoptLines(lines, lineCount, fresh, freshCount, lineIndex);
        return kSplitChanged;
    }
    return tall::ReplaceBySizedLines(ctx, axis, lines, lineCount, lineIndex, found, foundCount);
}

// The tall leading character becomes a line of its own (the examined line,
// narrowed to the segments up to the character), the found lines follow it.
SplitOutcome TallLineSplit::KeepHead(int tallIndex) {
    const SegmentBox& tallSegment = Segment(tallIndex);
    LineBox head = line;
    head.*axis.lineAlongStart = AlongStart(axis, Segment(0));
    head.*axis.lineAlongEnd = AlongEnd(axis, tallSegment);
    head.length = head.*axis.lineAlongEnd - head.*axis.lineAlongStart;
    head.peakInk = (AlongEnd(axis, tallSegment) - AlongStart(axis, Segment(0))) >> 1;
    head.flags = LineTallHead;
    head.cutList = nullptr;  // the examined line's cut list leaves with it

    if (closingMark >= 0 && !AppendClosingLine(head)) return kSplitFailed;
    const LineBox* old = *lines;
    const int count = *lineCount;
    if ((ctx->flags & RunUnsettled) == 0) {
        tall::SetSizeFlags(ctx, found, foundCount);
        if (closingMark >= 0) found[foundCount - 1].flags = LineTallHead;
        LineBox* fresh = tall::SpliceLines(old, count, lineIndex, &head, found, foundCount);
        if (fresh == nullptr) return kSplitFailed;
        tall::AdoptLines(lines, lineCount, fresh, count + foundCount, lineIndex);
        return kSplitChanged;
    }

    // The found lines are grouped with the others first; the head (and the
    // closing mark) join them afterwards. Grouping may rebuild the context's
    // segments.
    const int closings = closingMark >= 0 ? 1 : 0;
    const int textCount = foundCount - closings;
    const int spliced = count + textCount - 1;
    int grouped = spliced;
    LineBox* temp = tall::SpliceLines(old, count, lineIndex, nullptr, found, textCount);
    if (temp == nullptr) return kSplitFailed;
    if (!RegroupLines(ctx, temp, &grouped)) {
        GateRelease(temp);
        return kSplitFailed;
    }
    if (grouped == 1 && (axis.vertical || count > 1)) {
        if (!axis.vertical) {
            // Everything collapsed into one line: the list stays, but the
            // examined line keeps its narrowed box and the head flag.
            LineBox& kept = (*lines)[lineIndex];
            kept.*axis.lineAlongStart = head.*axis.lineAlongStart;
            kept.*axis.lineAlongEnd = head.*axis.lineAlongEnd;
            kept.length = head.length;
            kept.peakInk = head.peakInk;
            kept.flags = head.flags;
            GateRelease(temp);
            return kSplitUnchanged;
        }
        // Vertical text: the single grouped line becomes the whole list.
        tall::ReleaseCutLists(temp, 1, spliced);
        tall::AdoptLines(lines, lineCount, temp, 1, lineIndex);
        return kSplitChanged;
    }
    LineBox* fresh = GateAllocateArray<LineBox>(static_cast<std::size_t>(grouped) + 1 + closings);
    if (fresh == nullptr) {
        GateRelease(temp);
        return kSplitFailed;
    }
    const int before = std::min(lineIndex, grouped);
    // The closing mark follows the found lines as far as grouping kept them.
    const int kept = std::max(0, std::min(std::max(textCount - (spliced - grouped), 1), grouped - before));
    LineBox* out = std::copy(temp, temp + before, fresh);
    *out++ = head;
    out = std::copy(temp + before, temp + before + kept, out);
    if (closings != 0) *out++ = found[foundCount - 1];
    std::copy(temp + before + kept, temp + grouped, out);
    tall::ReleaseCutLists(temp, grouped, spliced);
    GateRelease(temp);
    tall::AdoptLines(lines, lineCount, fresh, grouped + 1 + closings, lineIndex);
    return kSplitChanged;
}

}  // namespace

SplitOutcome SplitTallLine(RegionContext* ctx, LineBox** lines, int lineIndex, int* lineCount) {
    assert(ctx != nullptr && lines != nullptr && *lines != nullptr && lineCount != nullptr);
    assert(lineIndex >= 0 && lineIndex < *lineCount);
    const SplitAxis& axis = SplitAxisOf(ctx);
    TallLineSplit split(ctx, axis, lines, lineIndex, lineCount);
    assert(LiesInsideImage(ctx, split.rect));

    const int status = axis.vertical ? BuildRowSegments(ctx, split.rect) : BuildColumnSegments(ctx, split.rect);
    if (status != RECOG_OK) return kSplitFailed;
    if (ctx->segmentCount == 0) return kSplitUnchanged;
    const int entries = AcrossExtent(axis, split.rect);
    assert(entries > 0);
    split.profile = GateAllocateZeroedArray<ProfileEntry>(static_cast<std::size_t>(entries));
    if (split.profile == nullptr) return kSplitFailed;
    return split.Examine();
}

}  // namespace vorudizo
