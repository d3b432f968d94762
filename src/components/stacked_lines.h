// Splitting a line candidate into stacked text lines by its connected
// components.
#ifndef VORUDIZO_COMPONENTS_STACKED_LINES_H
#define VORUDIZO_COMPONENTS_STACKED_LINES_H

#include "direvadi.h"
#include "lines/line_box.h"

namespace vorudizo {

// 1: line lineIndex was replaced by two or more lines in reading order
// (*lines is a new array, *lineCount grew); 2: nothing changed. Never 0.
int SplitStackedLines(RegionContext* ctx, LineBox** lines, int lineIndex, int* lineCount);

}  // namespace vorudizo

#endif
