// Release of a line array with what its lines own.
#include "lines/line_box.h"

#include "interface/memory.h"

namespace vorudizo {

void ReleaseLineArray(LineBox* lines, int count) {
    if (lines == nullptr) return;
    for (int i = 0; i < count; ++i) GateRelease(lines[i].cutList);
    GateRelease(lines);
}

}  // namespace vorudizo
