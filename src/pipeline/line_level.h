// The line-level driver: the last review of tall lines, punctuation lifted
// out of horizontal lines, then recognition, mark insertion, quote merging,
// delivery and progress line by line.
#ifndef VORUDIZO_PIPELINE_LINE_LEVEL_H
#define VORUDIZO_PIPELINE_LINE_LEVEL_H

#include "base/line_box.h"
#include "direvadi.h"
#include "punctuation/ink_components.h"
#include "punctuation/mark_array.h"

namespace vorudizo {

// Recognises every line of *lines (which the review may replace) in order;
// the form follows the low byte of ctx->direction.
// `labelling`, when given, is the region's kept labelling for the
// punctuation of horizontal lines.
int RunLineLevel(RegionContext* ctx, LineBox** lines, int* count, const ProgressCallbacks& callbacks,
                 const KeptLabelling* labelling = nullptr);

// Sets ctx->inkStart: the column (vertical text: row) at which the ink met
// from the lines' start reaches charSize pixels. Always 0.
int ComputeInkStart(RegionContext* ctx, const LineBox* lines, int count);

// Puts `mark` among the boxes of the line just recognised and its entry
// among that line's ring entries. True when it was inserted.
bool InsertMark(RegionContext* ctx, const LineBox& line, const PunctMark& mark, const ProgressCallbacks& callbacks);

// Merges neighbouring single quotation marks waiting in the ring into
// double ones.
void MergeQuotePairs(RegionContext* ctx);

}  // namespace vorudizo

#endif
