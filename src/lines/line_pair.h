// The line-pair re-split of the spectrum path: two neighbouring lines that
// share a tall leading character become the character and two text lines.
#ifndef VORUDIZO_LINES_LINE_PAIR_H
#define VORUDIZO_LINES_LINE_PAIR_H

#include "base/line_box.h"
#include "base/step_results.h"
#include "direvadi.h"

namespace vorudizo {

// pair points at two consecutive lines; true when three lines were written
// to `three`, false when the pair stays as it is.
bool ResplitLinePair(RegionContext* ctx, int period, const LineBox* pair, LineBox* three);

// Changed: *boxes replaced; Passed: an IsRecognizable status.
SplitOutcome ResplitBox(RegionContext* ctx, LineBox** boxes, int index, int* count);

}  // namespace vorudizo

#endif
