// The line-pair re-split of the spectrum path: two neighbouring lines that
// share a tall leading character become the character and two text lines.
#ifndef VORUDIZO_LINES_LINE_PAIR_H
#define VORUDIZO_LINES_LINE_PAIR_H

#include "direvadi.h"
#include "lines/line_box.h"

namespace vorudizo {

// pair points at two consecutive lines; 1 when three lines were written to
// `three`, 0 when the pair stays as it is.
int ResplitLinePair(RegionContext* ctx, int period, const LineBox* pair, LineBox* three);

// 0 failure, 1 *boxes replaced, 2 unchanged, other: an IsRecognizable status.
int ResplitBox(RegionContext* ctx, LineBox** boxes, int index, int* count);

}  // namespace vorudizo

#endif
