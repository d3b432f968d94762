// Helpers of the tall-line split tests: pages drawn as horizontal text and
// turned a quarter for vertical text (the top rows become the right-hand
// columns, so line order, gaps and reading order carry over), line records
// as short text, and one run of a split step over a gate-owned copy of a
// line list that reports what the step left behind.
#ifndef VORUDIZO_TESTS_ANALYSIS_TALL_SPLIT_FIXTURE_H
#define VORUDIZO_TESTS_ANALYSIS_TALL_SPLIT_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "segment_fixture.h"
#include "base/line_box.h"
#include "base/memory.h"
#include "direvadi.h"
#include "drawn_image.h"
#include "step_codes.h"

// Own namespace: the names are plain, and other test files may have theirs.
namespace vorudizo::test::split {

// Vertical text from a horizontal drawing: pixel (x, y) goes to
// (height - 1 - y, x).
inline DrawnImage TurnedPage(const DrawnImage& page) {
    DrawnImage out(page.height(), page.width());
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.ink(x, y)) out.set(page.height() - 1 - y, x);
    return out;
}

// A horizontal line record as the line of the turned page, and back; the
// measures along and across keep their values.
inline LineBox TurnLine(LineBox l, int pageHeight) {
    const LineBox h = l;
    l.left = pageHeight - h.bottom;
    l.right = pageHeight - h.top;
    l.top = h.left;
    l.bottom = h.right;
    return l;
}
inline LineBox UnturnLine(LineBox l, int pageHeight) {
    const LineBox v = l;
    l.top = pageHeight - v.right;
    l.bottom = pageHeight - v.left;
    l.left = v.top;
    l.right = v.bottom;
    return l;
}

inline std::string Describe(const LineBox& l) {
    return "#" + std::to_string(l.index) + " gap " + std::to_string(l.gapBefore) + " rows " + std::to_string(l.top) +
           ".." + std::to_string(l.bottom) + " cols " + std::to_string(l.left) + ".." + std::to_string(l.right) +
           " thick " + std::to_string(l.thickness) + " len " + std::to_string(l.length) + " peak " +
           std::to_string(l.peakInk) + " flags " + std::to_string(l.flags);
}

inline std::vector<std::string> Describe(const std::vector<LineBox>& lines) {
    std::vector<std::string> out;
    for (const LineBox& l : lines) out.push_back(Describe(l));
    return out;
}

// A line record with the given box; the thickness and length follow it.
inline LineBox MakeLine(int left, int top, int right, int bottom, std::uint16_t flags = LineTall, int peakInk = 40) {
    LineBox l{};
    l.top = top;
    l.bottom = bottom;
    l.thickness = bottom - top;
    l.left = left;
    l.right = right;
    l.length = right - left;
    l.peakInk = peakInk;
    l.flags = flags;
    return l;
}

using SplitStepFn = vorudizo::SplitOutcome (*)(RegionContext* ctx, LineBox** lines, int lineIndex, int* lineCount);

struct SplitRun {
    int result = -1;
    std::vector<LineBox> lines;  // the list after the call, in horizontal terms
    bool sameArray = false;      // the caller's pointer still names the array it had
    RegionContext after{};       // the context after the call
    std::uint64_t requests = 0;  // allocation requests the step made
    std::int64_t leaked = 0;     // blocks still live once the list and the segments are released
};

// Runs `step` over line `index` of `lines` on `page`, all given as
// horizontal text and turned first for vertical text (a slant sign is then
// flipped too: a path moving down the page moves left across the turned
// one). `setUp` adjusts the context, in horizontal terms, before the call;
// `failAt` >= 0 makes that allocation request of the step fail.
inline SplitRun RunSplit(SplitStepFn step, const DrawnImage& page, const std::vector<LineBox>& lines, int index,
                             int direction, const std::function<void(RegionContext&)>& setUp, int charSize,
                             std::int64_t failAt = -1) {
    const bool vertical = direction == RECOG_VERTICAL;
    const int h = page.height();
    DrawnImage image = vertical ? TurnedPage(page) : page;
    SplitRun out;
    const std::int64_t liveBefore = gate::LiveBlocks();
    {
        TestContext ctx(image, direction, charSize);
        ctx->flags = RunStraight;
        if (setUp) setUp(ctx.ctx);
        if (vertical) ctx->slantSign = ctx->slantSign != 0 ? 0 : 1;
        int count = static_cast<int>(lines.size());
        LineBox* array = GateAllocateArray<LineBox>(lines.size());
        for (int i = 0; i < count; ++i) array[i] = vertical ? TurnLine(lines[i], h) : lines[i];
        LineBox* const original = array;
        const std::uint64_t requestsBefore = gate::RequestCount();
        if (failAt >= 0) gate::FailRequest(failAt);
        out.result = Code(step(ctx.get(), &array, index, &count));
        gate::FailRequest(-1);
        out.requests = gate::RequestCount() - requestsBefore;
        out.sameArray = array == original;
        // A step that lost the list leaves nothing to read.
        if (array == nullptr) count = 0;
        for (int i = 0; i < count; ++i) out.lines.push_back(vertical ? UnturnLine(array[i], h) : array[i]);
        out.after = ctx.ctx;
        ReleaseLineArray(&array, &count);
    }
    out.leaked = gate::LiveBlocks() - liveBefore;
    return out;
}

// Makes every allocation request of a clean run fail in turn: each must
// give one of `failures`, keep the caller's list as it was and leave
// nothing behind.
inline void SweepAllocationFailures(SplitStepFn step, const DrawnImage& page, const std::vector<LineBox>& lines,
                                    int index, int direction, const std::function<void(RegionContext&)>& setUp,
                                    int charSize, const std::vector<int>& failures, const std::string& what,
                                    const std::function<void()>& resetFakes) {
    resetFakes();
    const SplitRun clean = RunSplit(step, page, lines, index, direction, setUp, charSize);
    ASSERT_GT(clean.requests, 0u) << what;
    for (std::uint64_t n = 0; n < clean.requests; ++n) {
        resetFakes();
        const SplitRun failed =
            RunSplit(step, page, lines, index, direction, setUp, charSize, static_cast<std::int64_t>(n));
        const std::string where = what + ", request " + std::to_string(n) + " of " + std::to_string(clean.requests);
        EXPECT_NE(std::find(failures.begin(), failures.end(), failed.result), failures.end())
            << where << ": result " << failed.result;
        EXPECT_TRUE(failed.sameArray) << where;
        EXPECT_EQ(Describe(failed.lines), Describe(lines)) << where;
        EXPECT_EQ(failed.leaked, 0) << where;
    }
}

}  // namespace vorudizo::test::split

#endif
