// The work array shared by the line finders: its capacity, the walk over
// maximal runs of ink entries of a profile, and the hand-out of the lines
// found as an array of exactly their number.
#ifndef VORUDIZO_LINES_LINE_WORK_H
#define VORUDIZO_LINES_LINE_WORK_H

#include <algorithm>
#include <cstdint>

#include "base/line_box.h"
#include "lines/profile.h"

namespace vorudizo {

constexpr int kEntriesPerLineSlot = 4;  // profile entries per record of a run-scan work array

inline int WorkCapacity(int entries) { return std::max(entries / kEntriesPerLineSlot, 1); }

// One run of ink entries while it is walked.
struct RunTally {
    int first;          // entry index of the run's first ink entry
    int thickness;      // ink entries
    int acrossMin;      // smallest inkFirst
    int acrossMax;      // largest inkEnd
    int peak;           // largest inkCount
    std::int64_t sum;   // total inkCount
};

enum class RunVerdict { Accepted, Dropped, Failed };

// The geometry of a closed run as a line. Rows: entry i is row origin + i.
// Columns (entries counted leftward): entry i is column origin - 1 - i, so
// the entries [first, end) cover the columns [origin - end, origin - first).
inline void PlaceRun(LineBox& line, const RunTally& run, int endEntry, int origin, bool columns) {
    const int first = columns ? origin - endEntry : origin + run.first;
    const int end = columns ? origin - run.first : origin + endEntry;
    std::int32_t& along0 = columns ? line.top : line.left;
    std::int32_t& along1 = columns ? line.bottom : line.right;
    (columns ? line.left : line.top) = first;
    (columns ? line.right : line.bottom) = end;
    along0 = run.acrossMin;
    along1 = run.acrossMax;
    line.length = along1 - along0;
    line.thickness = run.thickness;
    line.peakInk = run.peak;
}

// The zeroed work array of a run scan of `entries` profile entries, with
// room for *capacity records; null when memory is not available.
LineBox* TakeWorkArray(int entries, int* capacity);

// Walks profile[0, n) and closes every maximal run of ink entries with
// close(run, endEntry, record, &status), endEntry being the blank entry after
// the run or n. The record is work[*count] with its index set to *count; an
// accepted run moves on to the next record, a dropped one leaves its entries
// in the record's gap, a failed one ends the walk with `status`. Every blank
// entry adds to the gap of the record being collected. The walk stops once
// the work array is full, before it would touch a record past its end.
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
        work[*count].gapBefore += 1;
    }
    int status = 0;
    if (open) closeRun(n, &status);
    return status;
}

struct HandOut {
    bool releaseOld = true;      // release the caller's array first
    bool allocateEmpty = false;  // make an array also for no line
    bool reversed = false;       // last line first
};

// Stores work[0, found) in a new array of exactly `found` records. On
// RECOG_NO_MEMORY the caller's pointer is left empty. The work array stays
// the caller's.
int HandOutLines(const LineBox* work, int found, HandOut how, LineBox** lines, int* count);
// HandOutLines, then the work array is released.
int HandOutRuns(LineBox* work, int found, HandOut how, LineBox** lines, int* count);

}  // namespace vorudizo

#endif
