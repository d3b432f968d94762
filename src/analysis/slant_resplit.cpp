// Re-split of a tall line along its own slant (ResplitAlongSlant), and the
// replacement of one line of a line list by several that the re-split and
// the gap-trace split share.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "analysis/line_analysis.h"
#include "analysis/slant_steps.h"
#include "base/memory.h"
#include "base/region_context.h"
#include "lines/line_finding.h"
#include "lines/profile.h"

namespace vorudizo {

bool ReplaceLine(LineBox** lines, int* lineCount, int lineIndex, const LineBox* found, int k) {
    const int count = *lineCount;
    assert(lineIndex >= 0 && lineIndex < count && k >= 1);
    LineBox* out = GateAllocateArray<LineBox>(static_cast<std::size_t>(count + k - 1));
    if (out == nullptr) return false;
    LineBox* old = *lines;
    std::memcpy(out, old, sizeof(LineBox) * lineIndex);
    std::memcpy(out + lineIndex, found, sizeof(LineBox) * k);
    std::memcpy(out + lineIndex + k, old + lineIndex + 1, sizeof(LineBox) * (count - lineIndex - 1));
    for (int i = 0; i < count + k - 1; ++i) out[i].index = i;
    GateRelease(old[lineIndex].cutList);
    GateRelease(old);
    *lines = out;
    *lineCount = count + k - 1;
    return true;
}

namespace {

constexpr SplitOutcome kChanged = SplitOutcome::Changed();
constexpr SplitOutcome kUnchanged = SplitOutcome::Unchanged();

// Moves the box's far edge (bottom when the text rises to the right, else
// top; vertical text: right, else left) to the first row (column) within
// half a character whose slanted path is free of ink. False when the path
// stays inked all that way: the lines run into each other there. Meeting
// the region's (the image's) edge first leaves the box as it is.
// The two searches of OpenFarEdge: from *edge towards larger positions, an
// edge that is exclusive (the free position becomes it), or towards smaller
// ones, an edge that is inclusive (the position after the free one becomes
// it). Both stop at `bound` and after `half` positions.
template <typename Inked>
bool OpenForward(int* edge, int half, int bound, Inked inked) {
    const int limit = *edge + half;
    int p = *edge;
    for (; p < limit && p < bound; ++p) {
        if (!inked(p)) {
            *edge = p;
            return true;
        }
    }
    return p != limit;
}

template <typename Inked>
bool OpenBackward(int* edge, int half, int bound, Inked inked) {
    const int limit = *edge - half;
    int p = *edge;
    for (; p > limit && p >= bound; --p) {
        if (!inked(p)) {
            *edge = p + 1;
            return true;
        }
    }
    return p != limit;
}

bool OpenFarEdge(const RegionContext* ctx, Rect* box) {
    const int half = ctx->charSize >> 1;
    const Rect& region = ctx->region;
    const bool rising = ctx->slantSign != 0;
    if (IsVerticalText(ctx)) {
        auto inked = [&](int x) { return SlantedColumnHasInk(ctx, box->top, box->bottom, x) != 0; };
        return rising ? OpenForward(&box->right, half, region.right, inked)
                      : OpenBackward(&box->left, half, region.left, inked);
    }
    auto inked = [&](int y) { return SlantedRowHasInk(ctx, box->left, box->right, y) != 0; };
    // Upward only the image's top row bounds the search.
    return rising ? OpenForward(&box->bottom, half, region.bottom, inked) : OpenBackward(&box->top, half, 0, inked);
}

// Cuts the opened box along the context's slant, which holds `step`.
SplitOutcome CutAlongStep(RegionContext* ctx, LineBox** lines, int lineIndex, int* lineCount, int step) {
    const LineBox& line = (*lines)[lineIndex];
    Rect box = {line.left, line.top, line.right, line.bottom};
    if (!OpenFarEdge(ctx, &box)) return SplitByGapTrace(ctx, lines, lineIndex, lineCount);

    const int charSize = ctx->charSize;
    const bool vertical = IsVerticalText(ctx);
    const int entries = charSize + (vertical ? box.right - box.left : box.bottom - box.top);
    ProfileEntry* profile = GateAllocateZeroedArray<ProfileEntry>(static_cast<std::size_t>(entries));
    if (profile == nullptr) return SplitOutcome::Passed(RECOG_NO_MEMORY);
    LineBox* found = nullptr;
    int k = 0;
    int status;
    if (vertical) {
        BuildSlantedColumnProfile(ctx, profile, &box);
        status = FindSlantedColumns(ctx, profile, box, &found, &k);
    } else {
        BuildSlantedRowProfile(ctx, profile, &box);
        status = FindSlantedLines(ctx, profile, box, &found, &k);
    }
    GateRelease(profile);
    if (status != RECOG_OK) {
        ReleaseLineArray(&found, &k);
        return SplitOutcome::Passed(status);
    }
    if (k < 2) {
        ReleaseLineArray(&found, &k);
        return SplitByGapTrace(ctx, lines, lineIndex, lineCount);
    }

    bool ownSlant = false;
    for (int i = 0; i < k; ++i) {
        LineBox& part = found[i];
        if (part.thickness < (charSize >> 1)) {
            part.flags = LineSmall;
        } else if (part.thickness > TallLimit(charSize)) {
            part.flags = LineTall;
        } else {
            part.flags = LineOwnSlant;
            part.slantStep = step;
            ownSlant = true;
        }
    }
    // Only small and tall pieces: the cut did not find the text lines.
    if (!ownSlant) {
        ReleaseLineArray(&found, &k);
        return kUnchanged;
    }
    if (!ReplaceLine(lines, lineCount, lineIndex, found, k)) {
        ReleaseLineArray(&found, &k);
        return SplitOutcome::Passed(RECOG_NO_MEMORY);
    }
    GateRelease(found);
    return kChanged;
}

}  // namespace

SplitOutcome ResplitAlongSlant(RegionContext* ctx, LineBox** lines, int lineIndex, int* lineCount) {
    assert(lineIndex >= 0 && lineIndex < *lineCount);
    const LineBox& line = (*lines)[lineIndex];
    int step = 0;
    const SlantEstimate answer = EstimateSlant(ctx, line.left, line.top, line.right, line.bottom, &step);
    if (answer == SlantEstimate::Failed) return SplitOutcome::Failed();
    if (answer == SlantEstimate::None) return kUnchanged;

    // A straight region takes the sense of the first line that shows one;
    // elsewhere a line must lean the region's way.
    if ((ctx->flags & RunStraight) != 0) {
        ctx->slantSign = answer == SlantEstimate::Sense1 ? 1 : 0;
    } else if ((answer == SlantEstimate::Sense1) != (ctx->slantSign != 0)) {
        return kUnchanged;
    }

    // The line's step stands in for the region's while the line is cut. A
    // step that came out 0 (a steep gap in small print) is cut as 1, the
    // least the slanted tests can follow.
    const int regionStep = ctx->slantStep;
    const int lineStep = std::max(step, 1);
    ctx->slantStep = lineStep;
    const SplitOutcome result = CutAlongStep(ctx, lines, lineIndex, lineCount, lineStep);
    ctx->slantStep = regionStep;
    return result;
}

}  // namespace vorudizo
