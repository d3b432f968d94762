// The slanted run scans FindSlantedLines and FindSlantedColumns, which
// carry line edges from slanted profile entries back to image rows
// (columns), and the slant trials RunSlantTrial and TrySlant built on them.
#include <algorithm>
#include <cassert>

#include "base/memory.h"
#include "base/region_context.h"
#include "lines/line_finding.h"
#include "lines/line_work.h"

namespace vorudizo {

namespace {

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

bool TrySlant(RegionContext ctx, int sense, int step, int threshold) {
    SlantTrial trial;
    return RunSlantTrial(ctx, sense, step, &trial) && trial.thickLines > threshold;
}

}  // namespace vorudizo
