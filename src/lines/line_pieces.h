// Lines cut apart at wide gaps along them: a short label beside a drawing,
// or a second block sharing a line's rows (columns), is no part of the line.
#ifndef VORUDIZO_LINES_LINE_PIECES_H
#define VORUDIZO_LINES_LINE_PIECES_H

#include "base/line_box.h"
#include "direvadi.h"

namespace vorudizo {

// Blank stretches along a line of at least kWideGapSizes character sizes
// cut it into pieces, when two or more of them reach half a character size
// along the line. Each piece becomes a line with the box of its own ink,
// and a piece whose ink leaves blank rows (vertical text: columns) across it
// is cut there too, and so on, a few levels down. Lines without such a gap
// stay exactly as they are. characterSize <= 0 cuts nothing. Pieces keep
// the line's place in the list, in reading order (horizontal: top to bottom,
// each band left to right; vertical: right to left, each band top to
// bottom); the first keeps the line's gapBefore, the others have 0. The
// array is replaced only when something was cut. 0, or 4 when memory is
// short (the list is then as it was).
constexpr int kWideGapSizes = 3;
int CutLinesAtWideGaps(const RegionContext* ctx, bool vertical, int characterSize, LineBox** lines, int* count);

}  // namespace vorudizo

#endif
