// The straight run scans of line finding: FindLines (which hands tall
// regions to the spectrum path), FindLinesByRuns for rows with rule and
// underline removal, and its vertical twin FindColumnsByRuns.
#include "lines/line_finding.h"

#include <algorithm>
#include <cassert>

#include "interface/memory.h"
#include "lines/rules.h"

namespace vorudizo {

namespace {

constexpr int kEntriesPerLineSlot = 4;  // profile entries per record of the work array
constexpr int kMinLineRows = 5;         // rows; thinner horizontal runs are not lines

constexpr int kRulesBesideText = 0;  // region check: vertical rules beside horizontal text
constexpr int kRulesAcrossText = 1;  // region check: horizontal rules across vertical text

int WorkCapacity(int entries) { return std::max(entries / kEntriesPerLineSlot, 1); }

// One run of ink entries while it is walked.
struct RunTally {
    int first;       // entry index of the run's first ink entry
    int thickness;   // ink entries
    int acrossMin;   // smallest inkFirst
    int acrossMax;   // largest inkEnd
    int peak;        // largest inkCount
    int sum;         // total inkCount
};

enum class RunVerdict { Accepted, Dropped, Failed };

// Walks profile[0, n) and closes every maximal run of ink entries with
// close(run, endEntry, record, &status), endEntry being the blank entry
// after the run or n. The record is work[*count], its index already set to
// *count (its position in the array); an accepted run moves on
// to the next record, a dropped one leaves its entries in the record's gap.
// Every blank entry adds to the gap of the record being collected. The walk
// stops once the work array is full.
template <typename Close>
int WalkRuns(const ProfileEntry* profile, int n, LineBox* work, int capacity, int* count, Close close) {
    *count = 0;
    bool open = false;
    RunTally run{};
    // Closes the open run; false when the walk must end (failure or full).
    auto closeRun = [&](int endEntry, int* status) {
        open = false;
        LineBox& record = work[*count];
        record.index = *count;
        switch (close(run, endEntry, record, status)) {
        case RunVerdict::Failed: return false;
        case RunVerdict::Dropped: record.gapBefore += run.thickness; return true;
        case RunVerdict::Accepted: break;
        }
        ++*count;
        return *count < capacity;
    };
    for (int i = 0; i < n; ++i) {
        const ProfileEntry& e = profile[i];
        if (e.inkCount != 0) {
            if (!open) {
                open = true;
                run = RunTally{i, 0, e.inkFirst, e.inkEnd, 0, 0};
            }
            run.thickness += 1;
            run.sum += e.inkCount;
            run.acrossMin = std::min(run.acrossMin, e.inkFirst);
            run.acrossMax = std::max(run.acrossMax, e.inkEnd);
            run.peak = std::max(run.peak, e.inkCount);
            continue;
        }
        if (open) {
            int status = 0;
            if (!closeRun(i, &status)) return status;
        }
        // Record *count exists: the walk has stopped once the array is full.
        work[*count].gapBefore += 1;
    }
    int status = 0;
    if (open) closeRun(n, &status);
    return status;
}

// The underline threshold of an accepted horizontal line: the ink of a
// mean row scaled down for long thin lines, at most 3/4 of the line length.
int UnderlineThreshold(int sum, int thickness, int length) {
    constexpr int kMeanRowScale = 40;   // multiples of the mean row ink, before the ratio
    constexpr int kLengthShareNum = 3;  // at most 3/4 of the length
    constexpr int kLengthShareDen = 4;
    const int mean = sum / thickness;
    const int ratio = std::max(static_cast<int>(static_cast<float>(length) / static_cast<float>(thickness) + 0.5f), 1);
    return std::min(mean * kMeanRowScale / ratio, (kLengthShareNum * length) / kLengthShareDen);
}

// Releases the caller's previous array, then hands over exactly `found`
// records (none: *lines stays null). The work array is released either way.
int HandOutLines(LineBox* work, int found, LineBox** lines, int* count) {
    GateRelease(*lines);
    *lines = nullptr;
    *count = 0;
    if (found > 0) {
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

int FindLines(RegionContext* ctx, ProfileEntry* profile, int a, int b, LineBox** lines, int* count) {
    assert(a <= b);
    if (b - a < kSpectrumMinExtent) return FindLinesByRuns(ctx, profile, a, b, lines, count);
    return FindLinesBySpectrum(ctx, profile, a, b, lines, count);
}

int FindLinesByRuns(RegionContext* ctx, ProfileEntry* profile, int a, int b, LineBox** lines, int* count) {
    assert(a <= b);
    const int rows = b - a;
    const int capacity = WorkCapacity(rows);
    LineBox* work = GateAllocateZeroedArray<LineBox>(capacity);
    if (work == nullptr) return RECOG_NO_MEMORY;

    EraseRegionRules(ctx, profile, a, b, kRulesBesideText);

    auto closeLine = [&](const RunTally& run, int endEntry, LineBox& line, int* failure) {
        if (run.thickness < kMinLineRows) return RunVerdict::Dropped;
        line.top = a + run.first;
        line.bottom = a + endEntry;
        line.thickness = run.thickness;
        line.left = run.acrossMin;
        line.right = run.acrossMax;
        line.length = line.right - line.left;
        line.peakInk = run.peak;
        const int threshold = UnderlineThreshold(run.sum, run.thickness, line.length);
        *failure = EraseLineUnderlines(ctx, profile, a, work, line.index, threshold);
        return *failure != 0 ? RunVerdict::Failed : RunVerdict::Accepted;
    };
    int found = 0;
    const int status = WalkRuns(profile, rows, work, capacity, &found, closeLine);
    if (status != 0) {
        GateRelease(work);
        return status;
    }
    return HandOutLines(work, found, lines, count);
}

int FindColumnsByRuns(RegionContext* ctx, ProfileEntry* profile, int rightEdge, int leftEdge, LineBox** lines,
                      int* count) {
    assert(leftEdge <= rightEdge);
    const int columns = rightEdge - leftEdge;
    const int capacity = WorkCapacity(columns);
    LineBox* work = GateAllocateZeroedArray<LineBox>(capacity);
    if (work == nullptr) return RECOG_NO_MEMORY;

    EraseRegionRules(ctx, profile, rightEdge, leftEdge, kRulesAcrossText);

    // Entry i is column rightEdge - 1 - i: a run of entries [first, end)
    // covers the columns [rightEdge - end, rightEdge - first).
    int found = 0;
    WalkRuns(profile, columns, work, capacity, &found, [&](const RunTally& run, int endEntry, LineBox& line, int*) {
        line.right = rightEdge - run.first;
        line.left = rightEdge - endEntry;
        line.thickness = run.thickness;
        line.top = run.acrossMin;
        line.bottom = run.acrossMax;
        line.length = line.bottom - line.top;
        line.peakInk = run.peak;
        return RunVerdict::Accepted;
    });
    return HandOutLines(work, found, lines, count);
}

}  // namespace vorudizo
