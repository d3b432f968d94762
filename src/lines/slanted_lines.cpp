// The slanted run scans FindSlantedLines and FindSlantedColumns, which
// carry line edges from slanted profile entries back to image rows
// (columns), and the slant trial TrySlant built on them.
#include <algorithm>
#include <cassert>

#include "base/memory.h"
#include "base/region_context.h"
#include "lines/line_finding.h"
#include "lines/line_work.h"

namespace vorudizo {

namespace {

constexpr int kTrialMinThickness = 10;  // rows (columns) of a line that counts in the slant trial

// Moves an edge by the slant shift d: up when the path rises (slantSign
// non-zero), down otherwise.
int ShiftEdge(int edge, int d, int slantSign) { return slantSign != 0 ? edge - d : edge + d; }

}  // namespace

int FindSlantedLines(RegionContext* ctx, const ProfileEntry* profile, Rect rect, LineBox** lines, int* count) {
    assert(rect.top <= rect.bottom);
    const int x0 = rect.left;
    const int y0 = rect.top;
    const int y1 = rect.bottom;
    int capacity = 0;
    LineBox* work = TakeWorkArray(y1 - y0, &capacity);
    if (work == nullptr) return RECOG_NO_MEMORY;

    // Entry i starts in row y0 + i at x0; at the line's left end its path
    // has shifted by d rows, which is where the line lies in the image.
    int found = 0;
    WalkRuns(profile, y1 - y0, work, capacity, &found, [&](const RunTally& run, int endEntry, LineBox& line, int*) {
        PlaceRun(line, run, endEntry, y0, false);
        const int d = ctx->slantStep == 0 ? line.left - x0 : (line.left - x0) / ctx->slantStep;
        if (line.top > y0) line.top = std::max(ShiftEdge(line.top, d, ctx->slantSign), y0);
        if (line.bottom < y1 - 1) line.bottom = std::min(ShiftEdge(line.bottom, d, ctx->slantSign), y1);
        return RunVerdict::Accepted;
    });
    // Unlike the other finders this one never releases the caller's array
    // and always hands out one, also for no line.
    HandOut how;
    how.releaseOld = false;
    how.allocateEmpty = true;
    return HandOutRuns(work, found, how, lines, count);
}

// The column twin stands apart from FindSlantedLines: its entries count
// leftward, its shift is taken at the line's top rather than its start, a
// zero step is raised in the caller's context, and its lines are handed out
// as the other finders do.
int FindSlantedColumns(RegionContext* ctx, const ProfileEntry* profile, Rect rect, LineBox** lines, int* count) {
    assert(rect.left <= rect.right);
    const int x0 = rect.left;
    const int y0 = rect.top;
    const int x1 = rect.right;
    int capacity = 0;
    LineBox* work = TakeWorkArray(x1 - x0, &capacity);
    if (work == nullptr) return RECOG_NO_MEMORY;

    // Entry i starts in column x1 - 1 - i at y0; at the line's top its path
    // has shifted by d columns.
    int found = 0;
    WalkRuns(profile, x1 - x0, work, capacity, &found, [&](const RunTally& run, int endEntry, LineBox& line, int*) {
        PlaceRun(line, run, endEntry, x1, true);
        // The row twin reads a zero step as 1; this one raises the step in
        // the caller's context, a change the caller sees.
        if (ctx->slantStep == 0) ctx->slantStep = 1;
        const int d = (line.top - y0) / ctx->slantStep;
        if (line.right < x1) line.right = std::min(ShiftEdge(line.right, d, ctx->slantSign), x1);
        if (line.left > x0) line.left = std::max(ShiftEdge(line.left, d, ctx->slantSign), x0);
        return RunVerdict::Accepted;
    });
    return HandOutRuns(work, found, HandOut{}, lines, count);
}

namespace {

// What finding lines along one slant gives: the lines at least
// kTrialMinThickness thick and the blank entries of the slanted profile
// between its inked ones (the cleaner the gaps along the slant, the more).
// False on any failure.
struct SlantTrial {
    int thickLines = 0;
    int blankEntries = 0;
};

bool RunSlantTrial(RegionContext ctx, int sense, int step, SlantTrial* trial) {
    ctx.slantSign = sense == 1 ? 1 : 0;
    ctx.slantStep = step == 0 ? 1 : step;
    const bool vertical = IsVerticalText(&ctx);
    Rect rect = ctx.region;
    const int entries = vertical ? rect.right - rect.left : rect.bottom - rect.top;
    ProfileEntry* profile = GateAllocateZeroedArray<ProfileEntry>(std::max(entries, 1));
    if (profile == nullptr) return false;

    LineBox* lines = nullptr;
    int count = 0;
    int status;
    if (vertical) {
        BuildSlantedColumnProfile(&ctx, profile, &rect);
        status = FindSlantedColumns(&ctx, profile, rect, &lines, &count);
    } else {
        BuildSlantedRowProfile(&ctx, profile, &rect);
        status = FindSlantedLines(&ctx, profile, rect, &lines, &count);
    }
    // Blank entries between the first and the last inked one: the margins,
    // and the entries a steeper path leaves unbuilt at the ends, say nothing
    // about the gaps.
    int firstInk = 0;
    while (firstInk < entries && profile[firstInk].inkCount == 0) ++firstInk;
    int endInk = entries;
    while (endInk > firstInk && profile[endInk - 1].inkCount == 0) --endInk;
    trial->blankEntries = 0;
    for (int i = firstInk; i < endInk; ++i) trial->blankEntries += profile[i].inkCount == 0;
    GateRelease(profile);
    if (status != RECOG_OK) return false;

    trial->thickLines = 0;
    for (int i = 0; i < count; ++i) trial->thickLines += lines[i].thickness >= kTrialMinThickness;
    GateRelease(lines);
    return true;
}

}  // namespace

bool TrySlant(RegionContext ctx, int sense, int step, int threshold) {
    SlantTrial trial;
    return RunSlantTrial(ctx, sense, step, &trial) && trial.thickLines > threshold;
}

bool SearchSlant(RegionContext ctx, int threshold, int* sense, int* step) {
    // Steps from gentle to steep: 1.06 apart (about 6 % of the slant) down to
    // kDenseSteps, every step below it, where a step's neighbour is already
    // more than 2.5 % of the slant away. kSteepestStep is about 7 degrees.
    constexpr int kGentlestStep = 150;  // pixels along per pixel across (0.4 degrees)
    constexpr int kDenseSteps = 40;
    constexpr int kSteepestStep = 8;
    constexpr double kStepRatio = 1.06;
    constexpr int kMaxSteps = 64;
    int steps[kMaxSteps];
    int stepCount = 0;
    double next = kGentlestStep;
    for (int s = kGentlestStep; s >= kSteepestStep && stepCount < kMaxSteps;) {
        steps[stepCount++] = s;
        if (s > kDenseSteps) {
            next /= kStepRatio;
            s = std::max(std::min(static_cast<int>(next + 0.5), s - 1), kDenseSteps);
        } else {
            --s;
        }
    }

    // The same scan without a slant: a slant must part more lines than the
    // straight profile does, not merely undo a merge the caller made.
    const int along = IsVerticalText(&ctx) ? ctx.region.bottom - ctx.region.top : ctx.region.right - ctx.region.left;
    SlantTrial straight;
    if (!RunSlantTrial(ctx, 1, std::max(along, 1) + 1, &straight)) return false;

    // Every other step first; then the steps beside the best of them. The
    // blank entries grow steadily towards the text's own slant, as its gaps
    // open, so the best of every other step lies beside it.
    const auto better = [](const SlantTrial& a, const SlantTrial& b) {
        return a.thickLines > b.thickLines || (a.thickLines == b.thickLines && a.blankEntries > b.blankEntries);
    };
    SlantTrial best{-1, -1};
    int bestIndex = -1;
    int bestSense = 0;
    const auto tryAt = [&](int k, int sn) {
        SlantTrial trial;
        if (!RunSlantTrial(ctx, sn, steps[k], &trial)) return false;
        if (bestIndex < 0 || better(trial, best)) {
            best = trial;
            bestIndex = k;
            bestSense = sn;
        }
        return true;
    };
    for (int k = 0; k < stepCount; k += 2) {
        for (int sn = 1; sn <= 2; ++sn) {
            if (!tryAt(k, sn)) return false;
        }
    }
    const int coarse = bestIndex;
    const int coarseSense = bestSense;
    for (int k = coarse - 1; k <= coarse + 1; k += 2) {
        if (k >= 0 && k < stepCount && !tryAt(k, coarseSense)) return false;
    }
    // Along the text's own slant the gaps between its lines open up; a
    // slant that parts lines but leaves fewer blank entries than the
    // straight profile has parted them where a rule or a stroke joined them.
    if (best.thickLines <= std::max(threshold, straight.thickLines)) return false;
    if (best.blankEntries <= straight.blankEntries) return false;
    *sense = bestSense;
    *step = steps[bestIndex];
    return true;
}

}  // namespace vorudizo
