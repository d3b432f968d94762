// The slanted run scans FindSlantedLines and FindSlantedColumns, which
// carry line edges from slanted profile entries back to image rows
// (columns), and the slant trial TrySlant built on them.
#include <algorithm>
#include <cassert>

#include "interface/memory.h"
#include "lines/line_finding.h"

namespace vorudizo {

namespace {

constexpr int kEntriesPerLineSlot = 4;  // profile entries per record of the work array
constexpr int kTrialMinThickness = 10;  // rows (columns) of a line that counts in the slant trial

int WorkCapacity(int entries) { return std::max(entries / kEntriesPerLineSlot, 1); }

// One run of ink entries while it is walked.
struct RunTally {
    int first;      // entry index of the run's first ink entry
    int thickness;  // ink entries
    int acrossMin;  // smallest inkFirst
    int acrossMax;  // largest inkEnd
    int peak;       // largest inkCount
};

// Walks profile[0, n), closing every maximal run of ink entries into
// work[*count] with close(run, endEntry, record), endEntry being the blank
// entry after the run or n. Blank entries add to the gap of the record being
// collected. Stops once the work array is full.
template <typename Close>
void WalkRuns(const ProfileEntry* profile, int n, LineBox* work, int capacity, int* count, Close close) {
    *count = 0;
    bool open = false;
    RunTally run{};
    auto closeRun = [&](int endEntry) {
        open = false;
        LineBox& record = work[*count];
        record.index = *count;
        close(run, endEntry, record);
        ++*count;
        return *count < capacity;
    };
    for (int i = 0; i < n; ++i) {
        const ProfileEntry& e = profile[i];
        if (e.inkCount != 0) {
            if (!open) {
                open = true;
                run = RunTally{i, 0, e.inkFirst, e.inkEnd, 0};
            }
            run.thickness += 1;
            run.acrossMin = std::min(run.acrossMin, e.inkFirst);
            run.acrossMax = std::max(run.acrossMax, e.inkEnd);
            run.peak = std::max(run.peak, e.inkCount);
            continue;
        }
        if (open && !closeRun(i)) return;
        work[*count].gapBefore += 1;
    }
    if (open) closeRun(n);
}

// Moves an edge by the slant shift d: up when the path rises (slantSign
// non-zero), down otherwise.
int ShiftEdge(int edge, int d, int slantSign) { return slantSign != 0 ? edge - d : edge + d; }

// Hands over exactly `found` records in a new array. `allocateEmpty` also
// makes a block for no line; `releaseOld` first releases the caller's array.
// On failure *lines is left empty; the work array is released either way.
int HandOutLines(LineBox* work, int found, bool releaseOld, bool allocateEmpty, LineBox** lines, int* count) {
    if (releaseOld) GateRelease(*lines);
    *lines = nullptr;
    *count = 0;
    if (found > 0 || allocateEmpty) {
        LineBox* result = GateAllocateArray<LineBox>(found);
        if (result == nullptr) {
            GateRelease(work);
            return RECOG_NO_MEMORY;
        }
        std::copy(work, work + found, result);
        *lines = result;
        *count = found;
    }
    GateRelease(work);
    return RECOG_OK;
}

}  // namespace

int FindSlantedLines(RegionContext* ctx, const ProfileEntry* profile, Rect rect, LineBox** lines, int* count) {
    assert(rect.top <= rect.bottom);
    const int x0 = rect.left;
    const int y0 = rect.top;
    const int y1 = rect.bottom;
    const int capacity = WorkCapacity(y1 - y0);
    LineBox* work = GateAllocateZeroedArray<LineBox>(capacity);
    if (work == nullptr) return RECOG_NO_MEMORY;

    // Entry i starts in row y0 + i at x0; at the line's left end its path
    // has shifted by d rows, which is where the line lies in the image.
    int found = 0;
    WalkRuns(profile, y1 - y0, work, capacity, &found, [&](const RunTally& run, int endEntry, LineBox& line) {
        line.top = y0 + run.first;
        line.bottom = y0 + endEntry;
        line.thickness = run.thickness;
        line.left = run.acrossMin;
        line.right = run.acrossMax;
        line.length = line.right - line.left;
        line.peakInk = run.peak;
        const int d = ctx->slantStep == 0 ? line.left - x0 : (line.left - x0) / ctx->slantStep;
        if (line.top > y0) line.top = std::max(ShiftEdge(line.top, d, ctx->slantSign), y0);
        if (line.bottom < y1 - 1) line.bottom = std::min(ShiftEdge(line.bottom, d, ctx->slantSign), y1);
    });
    return HandOutLines(work, found, false, true, lines, count);
}

int FindSlantedColumns(RegionContext* ctx, const ProfileEntry* profile, Rect rect, LineBox** lines, int* count) {
    assert(rect.left <= rect.right);
    const int x0 = rect.left;
    const int y0 = rect.top;
    const int x1 = rect.right;
    const int capacity = WorkCapacity(x1 - x0);
    LineBox* work = GateAllocateZeroedArray<LineBox>(capacity);
    if (work == nullptr) return RECOG_NO_MEMORY;

    // Entry i starts in column x1 - 1 - i at y0; at the line's top its path
    // has shifted by d columns.
    int found = 0;
    WalkRuns(profile, x1 - x0, work, capacity, &found, [&](const RunTally& run, int endEntry, LineBox& line) {
        line.right = x1 - run.first;
        line.left = x1 - endEntry;
        line.thickness = run.thickness;
        line.top = run.acrossMin;
        line.bottom = run.acrossMax;
        line.length = line.bottom - line.top;
        line.peakInk = run.peak;
        // The row twin reads a zero step as 1; this one raises the step in
        // the caller's context, a change the caller sees.
        if (ctx->slantStep == 0) ctx->slantStep = 1;
        const int d = (line.top - y0) / ctx->slantStep;
        if (line.right < x1) line.right = std::min(ShiftEdge(line.right, d, ctx->slantSign), x1);
        if (line.left > x0) line.left = std::max(ShiftEdge(line.left, d, ctx->slantSign), x0);
    });
    return HandOutLines(work, found, true, false, lines, count);
}

int TrySlant(RegionContext ctx, int sense, int step, int threshold) {
    ctx.slantSign = sense == 1 ? 1 : 0;
    ctx.slantStep = step == 0 ? 1 : step;
    const bool vertical = (ctx.direction & 0xFF) == RECOG_VERTICAL;
    Rect rect = ctx.region;
    const int entries = vertical ? rect.right - rect.left : rect.bottom - rect.top;
    ProfileEntry* profile = GateAllocateZeroedArray<ProfileEntry>(std::max(entries, 1));
    if (profile == nullptr) return 0;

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
    GateRelease(profile);
    if (status != RECOG_OK) return 0;

    int thick = 0;
    for (int i = 0; i < count; ++i) thick += lines[i].thickness >= kTrialMinThickness;
    GateRelease(lines);
    return thick > threshold ? 1 : 0;
}

}  // namespace vorudizo
