// A scriptable, recording fake of the character-cut library, linked with the
// library's static archive in unit tests: each test sets what the recogniser
// answers and reads back what it was asked.
#ifndef VORUDIZO_TESTS_SUPPORT_FAKE_CUTLIB_H
#define VORUDIZO_TESTS_SUPPORT_FAKE_CUTLIB_H

#include <cstdint>
#include <functional>
#include <vector>

#include "direvadi.h"

namespace vorudizo::test {

struct LineCall {
    RegionContext context;            // as it was on entry (pointers included)
    std::vector<SegmentBox> segments; // the boxes it was given
};

struct IndexCall {
    int index;
    SegmentBox segment;
};

struct FakeCutLibrary {
    // Script. An unset RecogOneLine writes the entries of WriteLineEntries
    // with `codes` (U+3013 for boxes beyond them); unset shape questions
    // answer `recognizable` / `confident`.
    std::function<int(RegionContext*)> recogOneLine;
    std::function<int(RegionContext*, int, int*)> isRecognizable;
    std::function<int(RegionContext*, int, int*)> isRecognizableWithProbability;
    std::vector<std::uint16_t> codes;
    int recognizable = 1;
    int confident = 1;
    int loadStatus = 0;
    int freeStatus = 0;

    // Record.
    std::vector<StartParams> loads;
    std::vector<StartParams> frees;
    std::vector<LineCall> lineCalls;
    std::vector<IndexCall> recognizableCalls;
    std::vector<IndexCall> confidentCalls;
};

// The one fake of the test process; Reset between tests.
FakeCutLibrary& FakeCut();
void ResetFakeCut();

// What the stand-in writes for a line: one kind-8 entry with the union of
// the boxes, then one kind-1 entry per box (codes[i] or U+3013, score 0,
// tag i). Advances ringWrite with wrap; writes over nothing else.
void WriteLineEntries(RegionContext* ctx, const std::vector<std::uint16_t>& codes);

}  // namespace vorudizo::test

#endif
