// Commas, full stops and quotation marks of horizontal lines, found from
// the ink components of each line and collected in a mark array.
#ifndef VORUDIZO_PUNCTUATION_PUNCTUATION_MARKS_H
#define VORUDIZO_PUNCTUATION_PUNCTUATION_MARKS_H

#include "direvadi.h"
#include "lines/line_box.h"
#include "punctuation/mark_array.h"

namespace vorudizo {

// Appends the marks of every line to `marks` (initialised by the caller);
// 0, or 4 when a line's component array cannot be had.
int FindPunctuationMarks(MarkArray* marks, RegionContext* ctx, LineBox* lines, int lineCount);

}  // namespace vorudizo

#endif
