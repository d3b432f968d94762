// The fake form library's three calls.
#include "fake_formlib.h"

#include <algorithm>

namespace vorudizo::test {

namespace {
// Plays the form library from a script: DetectUnderLine hands out a heap copy of the scripted
// lines, EraseUnderLine works on an index into the latest result, and ReleaseUnderLine frees the
// copy. The shared gFake holds the latest lines, the lists still out and one letter per call,
// which lets a test check the order of detection, erasure and release.
FakeFormLibrary gFake;
}

FakeFormLibrary& FakeForm() { return gFake; }

void ResetFakeForm() {
    // Freed first, because the assignment below drops the record of these pointers.
    for (ZuzeziLine* list : gFake.handedOut) delete[] list;
    gFake = FakeFormLibrary();
}

}  // namespace vorudizo::test

using vorudizo::test::gFake;

extern "C" int DetectUnderLine(uint8_t** rows, int32_t imageWidth, int32_t imageHeight, Rect search, ZuzeziLine** lines,
                               int32_t* count, int32_t orientation, int32_t minLength) {
    const vorudizo::test::DetectCall call = {rows, imageWidth, imageHeight, search, orientation, minLength};
    gFake.detections.push_back(call);
    gFake.sequence += 'D';
    // Kept apart from the caller's array, so an erasure still finds its line after the list was
    // released.
    gFake.latest = gFake.answer ? gFake.answer(call) : gFake.lines;
    *lines = nullptr;
    *count = static_cast<int32_t>(gFake.latest.size());
    // An empty result gives a null list and a count of 0, and liveLists does not change.
    if (!gFake.latest.empty()) {
        *lines = new ZuzeziLine[gFake.latest.size()];
        std::copy(gFake.latest.begin(), gFake.latest.end(), *lines);
        gFake.handedOut.push_back(*lines);
        ++gFake.liveLists;
    }
    return gFake.detectStatus;
}

extern "C" int EraseUnderLine(uint8_t** rows, int32_t imageWidth, int32_t imageHeight, int32_t index) {
    // Recorded before the index check, so rejected erasures show up too; detection is -1 when
    // nothing has been detected yet.
    gFake.erasures.push_back({index, static_cast<int>(gFake.detections.size()) - 1});
    gFake.sequence += 'E';
    if (index < 0 || index >= static_cast<int>(gFake.latest.size())) return ZUZEZI_STATUS_BAD_INDEX;
    if (gFake.eraseClearsBox) {
        const ZuzeziLine& line = gFake.latest[static_cast<size_t>(index)];
        const int left = std::max(line.left, 0);
        const int right = std::min(line.right, imageWidth);
        const int top = std::max(line.top, 0);
        const int bottom = std::min(line.bottom, imageHeight);
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) rows[y][x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
        }
    }
    return gFake.eraseStatus;
}

extern "C" void ReleaseUnderLine(ZuzeziLine* lines) {
    gFake.sequence += 'R';
    if (lines == nullptr) return;
    auto it = std::find(gFake.handedOut.begin(), gFake.handedOut.end(), lines);
    if (it == gFake.handedOut.end()) return;  // not ours: a test sees it in liveLists
    gFake.handedOut.erase(it);
    --gFake.liveLists;
    delete[] lines;
}
