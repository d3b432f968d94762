// The hand-out of a finder's lines.
#include "lines/line_work.h"

#include "base/memory.h"

namespace vorudizo {

int HandOutLines(const LineBox* work, int found, HandOut how, LineBox** lines, int* count) {
    // With releaseOld false the old pointer is overwritten unreleased, so its owner must hold it
    // elsewhere.
    if (how.releaseOld) GateRelease(*lines);
    *lines = nullptr;
    *count = 0;
    if (found == 0 && !how.allocateEmpty) return RECOG_OK;
    LineBox* out = GateAllocateArray<LineBox>(static_cast<std::size_t>(found));
    if (out == nullptr) return RECOG_NO_MEMORY;
    // Records are copied whole: reversed with found 3, out[0] is work[2] and keeps that record's
    // index.
    for (int i = 0; i < found; ++i) out[i] = work[how.reversed ? found - 1 - i : i];
    *lines = out;
    *count = found;
    return RECOG_OK;
}

LineBox* TakeWorkArray(int entries, int* capacity) {
    *capacity = WorkCapacity(entries);
    // WalkRuns adds to gapBefore without setting it first, so the records must start zeroed.
    return GateAllocateZeroedArray<LineBox>(static_cast<std::size_t>(*capacity));
}

int HandOutRuns(LineBox* work, int found, HandOut how, LineBox** lines, int* count) {
    const int status = HandOutLines(work, found, how, lines, count);
    // Released on failure too, so the caller must not touch work afterwards.
    GateRelease(work);
    return status;
}

}  // namespace vorudizo
