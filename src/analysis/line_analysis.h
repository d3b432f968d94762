// Line analysis: re-splitting line candidates that hold several text lines
// (at a tall character, under a slant, along the line's own slant, by
// tracing the gaps chunk by chunk) and measuring the slant of a line box by
// gap tracing. Each member serves both text directions, choosing by the
// context's direction.
#ifndef VORUDIZO_ANALYSIS_LINE_ANALYSIS_H
#define VORUDIZO_ANALYSIS_LINE_ANALYSIS_H

#include "direvadi.h"
#include "lines/line_box.h"

namespace vorudizo {

// The splitting steps: 0 failure; 1 the list changed at lineIndex (*lines
// and *lineCount may be new); 2 unchanged; any other value a status of the
// character-cut library passed through (SplitSlantedTallLine also passes up
// its segment builder's 4).
int SplitTallLine(RegionContext* ctx, LineBox** lines, int lineIndex, int* lineCount);
int SplitSlantedTallLine(RegionContext* ctx, LineBox** lines, int lineIndex, int* lineCount);
// ResplitAlongSlant also answers 4 when its own memory ran out (the line
// stays) and passes a line finder's status through.
int ResplitAlongSlant(RegionContext* ctx, LineBox** lines, int lineIndex, int* lineCount);
// Replaces the line by cut lines (LineHasCuts) whose cutList holds, per
// chunk of charSize pixels along the line, the bounds across it: 1 changed,
// 2 unchanged, 0 no memory or more than 100 cut lines.
int SplitByGapTrace(RegionContext* ctx, LineBox** lines, int lineIndex, int* lineCount);

// Slant of the box [left, right) x [top, bottom): 1 or 2 a slant in one of
// the two senses with *step set, 3 none (*step untouched), 0 no memory.
int EstimateSlant(RegionContext* ctx, int left, int top, int right, int bottom, int* step);

}  // namespace vorudizo

#endif
