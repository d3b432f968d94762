// The straight run scans of line finding: FindLines (which hands tall
// regions to the spectrum path), FindLinesByRuns for rows with rule and
// underline removal, and its vertical twin FindColumnsByRuns.
#include "lines/line_finding.h"

#include <algorithm>
#include <cassert>

#include "base/memory.h"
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

// The work array of a run scan, taken before the region's rules are
// erased; `status` tells when either failed (no array is held then).
struct RunScan {
    LineBox* work = nullptr;
    int capacity = 0;
    int found = 0;
    int status = RECOG_OK;

    bool Start(RegionContext* ctx, ProfileEntry* profile, int from, int to, int rulesKind, int entries) {
        work = TakeWorkArray(entries, &capacity);
        status = work == nullptr ? RECOG_NO_MEMORY : EraseRegionRules(ctx, profile, from, to, rulesKind);
        if (status == RECOG_OK) return true;
        GateRelease(work);
        work = nullptr;
        return false;
    }
};

}  // namespace

int FindLines(RegionContext* ctx, ProfileEntry* profile, int a, int b, LineBox** lines, int* count) {
    assert(a <= b);
    if (b - a < kSpectrumMinExtent) return FindLinesByRuns(ctx, profile, a, b, lines, count);
    return FindLinesBySpectrum(ctx, profile, a, b, lines, count);
}

int FindLinesByRuns(RegionContext* ctx, ProfileEntry* profile, int a, int b, LineBox** lines, int* count) {
    assert(a <= b);
    const int rows = b - a;
    RunScan scan;
    if (!scan.Start(ctx, profile, a, b, kRulesBesideText, rows)) return scan.status;

    auto closeLine = [&](const RunTally& run, int endEntry, LineBox& line, int* failure) {
        if (run.thickness < kMinLineRows) return RunVerdict::Dropped;
        PlaceRun(line, run, endEntry, a, false);
        const int threshold = UnderlineThreshold(run.sum, run.thickness, line.length);
        *failure = EraseLineUnderlines(ctx, profile, a, scan.work, line.index, threshold);
        return *failure != 0 ? RunVerdict::Failed : RunVerdict::Accepted;
    };
    const int status = WalkRuns(profile, rows, scan.work, scan.capacity, &scan.found, closeLine);
    if (status != 0) {
        GateRelease(scan.work);
        return status;
    }
    return HandOutRuns(scan.work, scan.found, HandOut{}, lines, count);
}

int JoinColumnPieces(LineBox* lines, int* count) {
    if (*count < 2) return RECOG_OK;
    int* widths = GateAllocateArray<int>(static_cast<std::size_t>(*count));
    if (widths == nullptr) return RECOG_NO_MEMORY;
    for (int i = 0; i < *count; ++i) widths[i] = lines[i].thickness;
    std::nth_element(widths, widths + *count / 2, widths + *count);
    const int median = widths[*count / 2];
    GateRelease(widths);
    int kept = 1;
    for (int k = 1; k < *count; ++k) {
        LineBox& right = lines[kept - 1];
        const LineBox& left = lines[k];
        const int blank = right.left - left.right;
        const int thinner = std::min(right.thickness, left.thickness);
        const int wider = std::max(right.thickness, left.thickness);
        if (blank < thinner && 2 * thinner <= wider && right.right - left.left <= median) {
            right.left = left.left;
            right.top = std::min(right.top, left.top);
            right.bottom = std::max(right.bottom, left.bottom);
            right.thickness = right.right - right.left;
            right.length = right.bottom - right.top;
            right.peakInk = std::max(right.peakInk, left.peakInk);
            continue;
        }
        lines[kept] = left;
        lines[kept].index = kept;
        ++kept;
    }
    *count = kept;
    return RECOG_OK;
}

int FindColumnsByRuns(RegionContext* ctx, ProfileEntry* profile, int rightEdge, int leftEdge, LineBox** lines,
                      int* count) {
    assert(leftEdge <= rightEdge);
    const int columns = rightEdge - leftEdge;
    RunScan scan;
    if (!scan.Start(ctx, profile, rightEdge, leftEdge, kRulesAcrossText, columns)) return scan.status;
    WalkRuns(profile, columns, scan.work, scan.capacity, &scan.found,
             [&](const RunTally& run, int endEntry, LineBox& line, int*) {
                 PlaceRun(line, run, endEntry, rightEdge, true);
                 return RunVerdict::Accepted;
             });
    return HandOutRuns(scan.work, scan.found, HandOut{}, lines, count);
}

}  // namespace vorudizo
