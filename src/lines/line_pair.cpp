// The line-pair re-split of the spectrum path: two close lines merged into
// one box, and the box step that keeps a tall leading character as a line of
// its own, followed by the lines of smaller text found beside it.
#include "lines/line_pair.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "base/memory.h"
#include "base/region_context.h"
#include "lines/line_finding.h"
#include "lines/profile.h"
#include "lines/refine.h"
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

// The first segment taller than half the box, or -1.
int FindTallSegment(const RegionContext* ctx, int half) {
    for (int i = 0; i < ctx->segmentCount; ++i) {
        if (ctx->segments[i].height > half) return i;
    }
    return -1;
}

}  // namespace

SplitOutcome ResplitBox(RegionContext* ctx, LineBox** boxes, int index, int* count) {
    assert(boxes != nullptr && *boxes != nullptr && index >= 0 && index < *count);
    const LineBox box = (*boxes)[index];
    const int rows = box.bottom - box.top;
    assert(rows > 0);
    const int half = rows >> 1;
    Rect rect = {box.left, box.top, box.right, box.bottom};

    if (BuildColumnSegments(ctx, rect) != RECOG_OK) return kResplitFailed;
    if (ctx->segmentCount == 0) return kResplitUnchanged;
    ProfileEntry* profile = GateAllocateZeroedArray<ProfileEntry>(static_cast<std::size_t>(rows));
    if (profile == nullptr) return kResplitFailed;
    const int last = ctx->segmentCount - 1;
    const int head = last == 0 ? -1 : FindTallSegment(ctx, half);
    if (head < 0 || head == last) {
        GateRelease(profile);
        return kResplitUnchanged;
    }

    // The lines of the text after the tall segment.
    rect.left = ctx->segments[head + 1].left;
    rect.right = ctx->segments[last].right;
    BuildRowProfile(ctx->rows, profile, rect);
    LineBox* found = nullptr;
    int k = 0;
    const int findStatus = FindLinesByRuns(ctx, profile, box.top, box.bottom, &found, &k);
    GateRelease(profile);
    if (findStatus != RECOG_OK) {
        GateRelease(found);
        ReleaseSegments(ctx);
        return kResplitFailed;
    }
    const SegmentBox tall = ctx->segments[head];
    // A mark about twice as tall as wide, or taller, is a bracket or a bar
    // rather than a character.
    if (k < 2 || (tall.height >> 1) >= tall.width) {
        GateRelease(found);
        ReleaseSegments(ctx);
        return kResplitUnchanged;
    }
    int answer = 0;
    const int recogStatus = IsRecognizable(ctx, head, &answer);
    if (recogStatus != 0 || answer == 0) {
        GateRelease(found);
        return recogStatus != 0 ? SplitOutcome::Passed(recogStatus) : kResplitUnchanged;
    }

    LineBox headLine = box;
    headLine.left = ctx->segments[0].left;
    headLine.right = tall.right;
    headLine.length = headLine.right - headLine.left;
    headLine.peakInk = (tall.right - ctx->segments[0].left) >> 1;
    headLine.flags = LineTallHead;

    if ((ctx->flags & RunUnsettled) != 0) {
        if (!RegroupFoundLines(ctx, found, &k)) {
            GateRelease(found);
            return kResplitFailed;
        }
    } else {
        for (int i = 0; i < k; ++i) found[i].flags = SizeFlag(ctx, found[i]);
    }

    // The head takes the box's place and the found lines follow it; the
    // lines around the box stay where they were.
    const int total = *count + k;
    LineBox* lines = GateAllocateZeroedArray<LineBox>(static_cast<std::size_t>(total));
    if (lines == nullptr) {
        GateRelease(found);
        return kResplitFailed;
    }
    const LineBox* old = *boxes;
    std::copy(old, old + index, lines);
    lines[index] = headLine;
    std::copy(found, found + k, lines + index + 1);
    std::copy(old + index + 1, old + *count, lines + index + 1 + k);
    Renumber(lines, total);
    GateRelease(found);
    GateRelease(*boxes);
    *boxes = lines;
    *count = total;
    return kResplitReplaced;
}

bool ResplitLinePair(RegionContext* ctx, int period, const LineBox* pair, LineBox* three) {
    const LineBox& upper = pair[0];
    const LineBox& lower = pair[1];
    if (lower.gapBefore > period / kPairGapShare) return false;

    LineBox* box = GateAllocateZeroedArray<LineBox>(kPairLines);
    if (box == nullptr) return false;
    box[0].gapBefore = upper.gapBefore;
    box[0].top = upper.top;
    box[0].bottom = lower.bottom;
    box[0].thickness = lower.bottom - upper.top;
    box[0].sizeClass = upper.sizeClass;
    box[0].left = std::min(upper.left, lower.left);
    box[0].right = std::max(upper.right, lower.right);
    box[0].length = box[0].right - box[0].left;
    box[0].peakInk = std::max(upper.peakInk, lower.peakInk);
    int count = 1;
    // Only the array that comes back matters, not the step's answer.
    (void)ResplitBox(ctx, &box, 0, &count);

    // More lines than three would lose the text of the later ones: the pair
    // then stays as it is, which covers all its rows.
    const bool split = box[0].flags == LineTallHead && count == kPairLines;
    if (split) std::copy(box, box + kPairLines, three);
    GateRelease(box);
    return split;
}

}  // namespace vorudizo
