// Splitting a line candidate into stacked text lines by its connected
// components.
#ifndef VORUDIZO_ANALYSIS_STACKED_LINES_H
#define VORUDIZO_ANALYSIS_STACKED_LINES_H

#include "base/line_box.h"
#include "base/step_results.h"
#include "direvadi.h"

namespace vorudizo {

// Changed: line lineIndex was replaced by two or more lines in reading
// order (*lines is a new array, *lineCount grew); otherwise Unchanged, also
// when memory ran short. Never Failed.
SplitOutcome SplitStackedLines(RegionContext* ctx, LineBox** lines, int lineIndex, int* lineCount);

}  // namespace vorudizo

#endif
