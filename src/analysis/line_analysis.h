// Line analysis: re-splitting line candidates that hold several text lines
// (at a tall character, under a slant, along the line's own slant, by
// tracing the gaps chunk by chunk) and measuring the slant of a line box by
// gap tracing. Each member serves both text directions, choosing by the
// context's direction.
#ifndef VORUDIZO_ANALYSIS_LINE_ANALYSIS_H
#define VORUDIZO_ANALYSIS_LINE_ANALYSIS_H

#include "base/line_box.h"
#include "base/step_results.h"
#include "direvadi.h"

namespace vorudizo {

// The splitting steps. Changed: the list changed at lineIndex (*lines and
// *lineCount may be new). Passed: a status of the character-cut library
// (SplitSlantedTallLine also hands up its segment builder's 4).
SplitOutcome SplitTallLine(RegionContext* ctx, LineBox** lines, int lineIndex, int* lineCount);
SplitOutcome SplitSlantedTallLine(RegionContext* ctx, LineBox** lines, int lineIndex, int* lineCount);
// ResplitAlongSlant hands up 4 when its own memory ran out (the line stays)
// and a line finder's status.
SplitOutcome ResplitAlongSlant(RegionContext* ctx, LineBox** lines, int lineIndex, int* lineCount);
// Replaces the line by cut lines (LineHasCuts) whose cutList holds, per
// chunk of charSize pixels along the line, the bounds across it; Failed when
// memory ran out or more than 100 cut lines would be needed.
SplitOutcome SplitByGapTrace(RegionContext* ctx, LineBox** lines, int lineIndex, int* lineCount);

// Slant of the box [left, right) x [top, bottom): one of the two senses with
// *step set, None (*step untouched), or Failed when memory ran out.
SlantEstimate EstimateSlant(RegionContext* ctx, int left, int top, int right, int bottom, int* step);

}  // namespace vorudizo

#endif
