// The fake character-cut library's five calls.
#include "fake_cutlib.h"

#include <algorithm>
#include <cstring>

namespace vorudizo::test {

namespace {
// Answers the character-cut calls from a script: each C entry point records what it was given in
// the shared gFake, then returns the configured status or answer, or runs the function a test has
// set. Without such a function RecogOneLine falls back to WriteLineEntries, which claims ring
// slots one by one through TakeSlot. Scripts and records stay in gFake until ResetFakeCut replaces
// it.
FakeCutLibrary gFake;

// Clearing the slot removes what an earlier lap of the ring left in it, so callers set only the
// fields they need.
ResultItem& TakeSlot(RegionContext* ctx) {
    ResultItem& item = ctx->ring[ctx->ringWrite];
    std::memset(&item, 0, sizeof item);
    ctx->ringWrite = ctx->ringWrite + 1 == kRingSlotCount ? 0 : ctx->ringWrite + 1;
    return item;
}
}  // namespace

FakeCutLibrary& FakeCut() { return gFake; }
void ResetFakeCut() { gFake = FakeCutLibrary(); }

void WriteLineEntries(RegionContext* ctx, const std::vector<std::uint16_t>& codes) {
    Rect line = {0, 0, 0, 0};
    for (int i = 0; i < ctx->segmentCount; ++i) {
        const SegmentBox& s = ctx->segments[i];
        // The first box seeds the union, since starting from the zero rectangle would pull left
        // and top to 0. Without segments the mark carries an all-zero box.
        if (i == 0) {
            line = {s.left, s.top, s.right, s.bottom};
        } else {
            line = {std::min(line.left, s.left), std::min(line.top, s.top), std::max(line.right, s.right),
                    std::max(line.bottom, s.bottom)};
        }
    }
    ResultItem& mark = TakeSlot(ctx);
    mark.kind = ResultMark;
    // A mark uses the scores storage for four 16-bit values, so coordinates must fit in int16_t;
    // box holds the same values at full width.
    auto* v = reinterpret_cast<std::int16_t*>(mark.scores);
    v[0] = static_cast<std::int16_t>(line.left);
    v[1] = static_cast<std::int16_t>(line.top);
    v[2] = static_cast<std::int16_t>(line.right);
    v[3] = static_cast<std::int16_t>(line.bottom);
    mark.box = line;
    for (int i = 0; i < ctx->segmentCount; ++i) {
        const SegmentBox& s = ctx->segments[i];
        ResultItem& item = TakeSlot(ctx);
        item.kind = ResultChar;
        item.tag = static_cast<std::uint32_t>(i);
        item.box = {s.left, s.top, s.right, s.bottom};
        item.charCount = 1;
        item.codes[0] = i < static_cast<int>(codes.size()) ? codes[i] : static_cast<std::uint16_t>(DIREVADI_GETA_MARK);
        item.codes[1] = 0xFFFF;
    }
}

}  // namespace vorudizo::test

using vorudizo::test::gFake;

extern "C" int LoadCutLibrary(const StartParams* params) {
    // A null pointer is recorded as an empty StartParams, so the size of loads still equals the
    // number of calls.
    gFake.loads.push_back(params != nullptr ? *params : StartParams{});
    return gFake.loadStatus;
}

extern "C" int FreeCutLibrary(const StartParams* kept) {
    gFake.frees.push_back(kept != nullptr ? *kept : StartParams{});
    return gFake.freeStatus;
}

extern "C" int RecogOneLine(RegionContext* ctx) {
    vorudizo::test::LineCall call;
    // Recorded before any script runs, so its changes do not show. The context copy still points
    // at the live segments, hence the separate copy of the boxes.
    call.context = *ctx;
    call.segments.assign(ctx->segments, ctx->segments + ctx->segmentCount);
    gFake.lineCalls.push_back(call);
    if (gFake.recogOneLine) return gFake.recogOneLine(ctx);
    vorudizo::test::WriteLineEntries(ctx, gFake.codes);
    return 0;
}

extern "C" int IsRecognizable(RegionContext* ctx, int index, int* answer) {
    // The box is read even when a script answers, so index must be valid in ctx->segments.
    gFake.recognizableCalls.push_back({index, ctx->segments[index]});
    if (gFake.isRecognizable) return gFake.isRecognizable(ctx, index, answer);
    *answer = gFake.recognizable;
    return 0;
}

extern "C" int IsRecognizableWithProbability(RegionContext* ctx, int index, int* answer) {
    gFake.confidentCalls.push_back({index, ctx->segments[index]});
    if (gFake.isRecognizableWithProbability) return gFake.isRecognizableWithProbability(ctx, index, answer);
    *answer = gFake.confident;
    return 0;
}
