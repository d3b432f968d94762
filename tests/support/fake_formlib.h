// A scriptable, recording fake of the form library, linked with the
// library's static archive in unit tests: each test scripts the lines a
// detection finds and reads back every detection, erasure and release.
#ifndef VORUDIZO_TESTS_SUPPORT_FAKE_FORMLIB_H
#define VORUDIZO_TESTS_SUPPORT_FAKE_FORMLIB_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zuzezi.h"

namespace vorudizo::test {

struct DetectCall {
    std::uint8_t** rows;
    int imageWidth;
    int imageHeight;
    Rect search;  // as passed, not clipped
    int orientation;
    int minLength;
};

struct EraseCall {
    int index;
    int detection;  // the detection it refers to: an index into `detections`
};

struct FakeFormLibrary {
    // Script. A detection finds answer(call) when `answer` is set, else
    // `lines`; it hands them out also when it returns a non-zero
    // detectStatus. An erasure with an index inside the latest list clears
    // that line's box (clipped to the page) when eraseClearsBox, and returns
    // eraseStatus; any other index returns ZUZEZI_STATUS_BAD_INDEX.
    std::function<std::vector<ZuzeziLine>(const DetectCall&)> answer;
    std::vector<ZuzeziLine> lines;
    int detectStatus = 0;
    int eraseStatus = 0;
    bool eraseClearsBox = true;

    // Record.
    std::vector<DetectCall> detections;
    std::vector<EraseCall> erasures;
    std::string sequence;  // 'D' detect, 'E' erase, 'R' release, in call order
    int liveLists = 0;     // lists handed out and not yet released

    // The fake's own: the latest list and every list not yet released.
    std::vector<ZuzeziLine> latest;
    std::vector<ZuzeziLine*> handedOut;
};

// The one fake of the test process; Reset between tests (it frees the
// lists still handed out).
FakeFormLibrary& FakeForm();
void ResetFakeForm();

// A found line with the given box and the three further words zero.
inline ZuzeziLine FoundLine(int left, int top, int right, int bottom) {
    return ZuzeziLine{left, top, right, bottom, 0, 0, 0};
}

}  // namespace vorudizo::test

#endif
