// Merging a line list into its first line, and release of a line array with
// what its lines own.
#include "base/line_box.h"

#include <algorithm>

#include "base/memory.h"

namespace vorudizo {

// Folds a list of lines into its first record, or releases a list with the cut lists its lines
// own. Merging needs a count of at least 1 and lines in their stored order, since the last one
// supplies the far edge.
void AbsorbLines(LineBox* lines, int count, bool vertical) {
    LineBox& first = lines[0];
    const LineBox& last = lines[count - 1];
    for (int l = 1; l < count; ++l) {
        if (vertical) {
            first.top = std::min(first.top, lines[l].top);
            first.bottom = std::max(first.bottom, lines[l].bottom);
        } else {
            first.left = std::min(first.left, lines[l].left);
            first.right = std::max(first.right, lines[l].right);
        }
    }
    if (vertical) {
        first.left = last.left;
        first.thickness = first.right - first.left;
        first.length = first.bottom - first.top;
    } else {
        first.bottom = last.bottom;
        first.thickness = first.bottom - first.top;
        first.length = first.right - first.left;
    }
}

void ReleaseLineArray(LineBox** lines, int* count) {
    if (*lines != nullptr) {
        // The cut-list pointers lie inside the block, so the lists are released before it.
        for (int i = 0; i < *count; ++i) GateRelease((*lines)[i].cutList);
        GateRelease(*lines);
    }
    *lines = nullptr;
    *count = 0;
}

}  // namespace vorudizo
