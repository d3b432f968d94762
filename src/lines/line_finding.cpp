// The straight run scans of line finding: FindLines (which hands tall
// regions to the spectrum path), FindLinesByRuns for rows with rule and
// underline removal, and its vertical twin FindColumnsByRuns.
#include "lines/line_finding.h"

#include <algorithm>
#include <cassert>

#include "interface/memory.h"
#include "lines/line_work.h"
#include "lines/rules.h"

namespace vorudizo {

namespace {

constexpr int kMinLineRows = 5;         // rows; thinner horizontal runs are not lines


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

// Hands out what the walk found and releases the work array.
int HandOutRuns(LineBox* work, int found, LineBox** lines, int* count) {
    const int status = HandOutLines(work, found, HandOut{}, lines, count);
    GateRelease(work);
    return status;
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

    const int rules = EraseRegionRules(ctx, profile, a, b, kRulesBesideText);
    if (rules != RECOG_OK) {
        GateRelease(work);
        return rules;
    }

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
    return HandOutRuns(work, found, lines, count);
}

int FindColumnsByRuns(RegionContext* ctx, ProfileEntry* profile, int rightEdge, int leftEdge, LineBox** lines,
                      int* count) {
    assert(leftEdge <= rightEdge);
    const int columns = rightEdge - leftEdge;
    const int capacity = WorkCapacity(columns);
    LineBox* work = GateAllocateZeroedArray<LineBox>(capacity);
    if (work == nullptr) return RECOG_NO_MEMORY;

    const int rules = EraseRegionRules(ctx, profile, rightEdge, leftEdge, kRulesAcrossText);
    if (rules != RECOG_OK) {
        GateRelease(work);
        return rules;
    }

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
    return HandOutRuns(work, found, lines, count);
}

}  // namespace vorudizo
