// What the two tall-line splits share: their answers, the size flags of
// found lines, the edits of the line array, and ink counts beside a column (row).
#ifndef VORUDIZO_ANALYSIS_TALL_SPLIT_STEPS_H
#define VORUDIZO_ANALYSIS_TALL_SPLIT_STEPS_H

#include <cstdint>

#include "base/line_box.h"
#include "base/profile_entry.h"
#include "base/region_context.h"
#include "base/step_results.h"
#include "direvadi.h"
#include "lines/split_axis.h"
#include "segments/segment_filter.h"

// The helpers live in their own namespace so that names as plain as
// RenumberLines stay clear of other steps of line analysis.
namespace vorudizo::tall {

inline constexpr SplitOutcome kSplitFailed = SplitOutcome::Failed();
inline constexpr SplitOutcome kSplitChanged = SplitOutcome::Changed();
inline constexpr SplitOutcome kSplitUnchanged = SplitOutcome::Unchanged();

inline Rect LineRect(const LineBox& line) { return Rect{line.left, line.top, line.right, line.bottom}; }

// LineTall above 3/2 charSize, LineSmall below half of it, else LineNormal.
std::uint16_t SizeFlagOf(const RegionContext* ctx, int thickness);
void SetSizeFlags(const RegionContext* ctx, LineBox* lines, int count);

// Rows (columns) a stroke must cover to span the line's text lines: 4/5 of
// the line's thickness, or all of it but one character size.
int StrokeThreshold(const RegionContext* ctx, const LineBox& line);

void RenumberLines(LineBox* lines, int count);

// A new array from the gate: lines[0, at) + *head (when given) + found[0, k)
// + lines[at + 1, count), renumbered; null when memory is not available.
// The lines keep their cut-list pointers: the old and the new array share
// them until one of the two blocks is given up.
LineBox* SpliceLines(const LineBox* lines, int count, int at, const LineBox* head, const LineBox* found, int k);

// Makes `fresh` (freshCount lines) the caller's array. Line `replaced` of the
// old array leaves the list, and its cut list with it; the cut lists of the
// other lines now belong to the copies in `fresh`.
void AdoptLines(LineBox** lines, int* lineCount, LineBox* fresh, int freshCount, int replaced);

// Releases the cut lists of lines[from, to) (lines that leave a list whose
// block stays allocated).
void ReleaseCutLists(LineBox* lines, int from, int to);

// Blank rows (columns) between the lines found at [first, first + k) of
// `lines` and their neighbours, written into the first found line and into
// the line after the last one.
void RepairGapsAround(const SplitAxis& axis, LineBox* lines, int count, int first, int k);

// What one examination by either tall split holds: the line as it was on
// entry, its stroke threshold, and the profile and the lines found last,
// which go when the examination ends.
struct SplitWork {
    RegionContext* ctx;
    const SplitAxis& axis;
    LineBox** lines;
    int lineIndex;
    int* lineCount;
    const LineBox line;
    int threshold;  // stroke coverage that marks a real stroke, rows (columns)
    ProfileEntry* profile = nullptr;
    LineBox* found = nullptr;
    int foundCount = 0;

    SplitWork(RegionContext* c, const SplitAxis& a, LineBox** l, int index, int* count);
    SplitWork(const SplitWork&) = delete;
    SplitWork& operator=(const SplitWork&) = delete;
    ~SplitWork();

    const SegmentBox& Segment(int i) const { return ctx->segments[i]; }
    int LastSegment() const { return ctx->segmentCount - 1; }
    void DiscardFound();
};

// Line `at` of the caller's array gives way to found[0, k), flagged by size,
// with the gaps to their neighbours repaired. kSplitChanged, or kSplitFailed
// (the caller's array untouched) when memory is not available.
SplitOutcome ReplaceBySizedLines(const RegionContext* ctx, const SplitAxis& axis, LineBox** lines, int* lineCount,
                                 int at, LineBox* found, int k);

// Rows of [first, end) with ink in column at - 1, at or at + 1 (horizontal),
// or columns of [first, end) with ink in row at - 1, at or at + 1
// (vertical). A neighbour outside the page counts as blank.
int CountInkBeside(const RegionContext* ctx, const SplitAxis& axis, int first, int end, int at);

}  // namespace vorudizo::tall

#endif
