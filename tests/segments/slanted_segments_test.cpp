// The slant-following segment builders: which band each slice tests (the
// shift per slice, the kept outer edge of the first and last line, the clip
// to the region), a zero step, a single slice, the box cap and failed
// allocations. A wrong band mixes in the ink of the neighbouring line or
// loses characters. Vertical cases are the horizontal drawings transposed;
// there the first line is the rightmost, so first and last trade places.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memory.h"
#include "segment_fixture.h"
#include "segments/segments.h"
#include "segments/slanted_segments.h"

namespace vorudizo::test {
namespace {

struct SlantRun {
    int slantSign;
    int slantStep;
    int linePosition;  // as for a horizontal line
};

// Runs the slanted builder of `direction` over `picture` (transposed for
// vertical text, with rectangle, region and line position to match).
std::vector<std::string> BuildSlanted(const std::vector<std::string>& picture, int direction, Rect rect,
                                      Rect region, const SlantRun& run, int* stepAfter = nullptr) {
    DrawnImage drawn(picture);
    const bool vertical = direction == RECOG_VERTICAL;
    DrawnImage image = vertical ? Transposed(drawn) : drawn;
    int position = run.linePosition;
    if (vertical) {
        rect = Transpose(rect);
        region = Transpose(region);
        position = position == kFirstLine ? kLastLine : position == kLastLine ? kFirstLine : kInnerLine;
    }
    TestContext ctx(image, region, direction);
    ctx->flags = RunSlanted;
    ctx->slantSign = run.slantSign;
    ctx->slantStep = run.slantStep;
    const int status = vertical ? BuildSlantedRowSegments(ctx.get(), rect, position)
                                : BuildSlantedColumnSegments(ctx.get(), rect, position);
    EXPECT_EQ(status, RECOG_OK);
    if (stepAfter != nullptr) *stepAfter = ctx->slantStep;
    const auto boxes = Boxes(ctx.ctx);
    return vertical ? TransposeBoxes(boxes) : boxes;
}

Rect Whole(const std::vector<std::string>& picture) {
    DrawnImage image(picture);
    return Rect{0, 0, image.width(), image.height()};
}

class SlantedBuilders : public testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(BothDirections, SlantedBuilders, testing::Values(RECOG_HORIZONTAL, RECOG_VERTICAL),
                         [](const auto& info) { return info.param == RECOG_VERTICAL ? "Vertical" : "Horizontal"; });

TEST_P(SlantedBuilders, AStepOfZeroWalksOneColumnARowAndStaysOne) {
    // A one-row line over a diagonal stroke: only the slices moving down one
    // row per column keep finding ink.
    const std::vector<std::string> picture = {"#.....", ".#....", "..#...", "...#..", "....#.", "......"};
    int stepAfter = -1;
    EXPECT_EQ(BuildSlanted(picture, GetParam(), Rect{0, 0, 6, 1}, Whole(picture), {0, 0, kInnerLine}, &stepAfter),
              (std::vector<std::string>{"[0,0,5,1]+0"}));
    EXPECT_EQ(stepAfter, 1);
}

TEST_P(SlantedBuilders, AStepWiderThanTheLineIsTheStraightScan) {
    const std::vector<std::string> picture = {
        "#####.#####.###", "...............", ".###.....#.....", ".#.#....###..##",
        ".###.....#...##", "...............", "######.########",
    };
    const Rect rect = {0, 1, 15, 6};
    const auto slanted = BuildSlanted(picture, GetParam(), rect, Whole(picture), {1, 100, kInnerLine});
    EXPECT_EQ(slanted, (std::vector<std::string>{"[1,2,4,5]+1", "[8,2,11,5]+4", "[13,3,15,5]+2"}));
}

TEST_P(SlantedBuilders, EachSliceTestsItsShiftedBandClippedToTheRegion) {
    // Slices of two columns over a line of rows 4-6; a dash at columns 6-7
    // lies in slice 3, whose band is three rows off unless an edge is kept.
    struct Case {
        const char* what;
        SlantRun run;
        int regionTop;
        int regionBottom;
        int dashRow;
        bool seen;
    } cases[] = {
        {"down: the band has moved off the line's top", {0, 2, kInnerLine}, 0, 12, 4, false},
        {"down: the first line keeps its top", {0, 2, kFirstLine}, 0, 12, 4, true},
        {"down: the last line's bottom moves too", {0, 2, kLastLine}, 0, 12, 9, true},
        {"down: the band reaches three rows below", {0, 2, kInnerLine}, 0, 12, 9, true},
        {"down: the band stops at the region's bottom", {0, 2, kInnerLine}, 0, 9, 9, false},
        {"down: clipped, the band still tests inside", {0, 2, kInnerLine}, 0, 9, 8, true},
        {"up: the band has moved off the line's bottom", {1, 2, kInnerLine}, 0, 12, 6, false},
        {"up: the last line keeps its bottom", {1, 2, kLastLine}, 0, 12, 6, true},
        {"up: the first line's top moves too", {1, 2, kFirstLine}, 0, 12, 1, true},
        {"up: the band reaches three rows above", {1, 2, kInnerLine}, 0, 12, 1, true},
        {"up: the band stops at the region's top", {1, 2, kInnerLine}, 2, 12, 1, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> picture(12, std::string(16, '.'));
        picture[c.dashRow].replace(6, 2, "##");
        const Rect region = {0, c.regionTop, 16, c.regionBottom};
        const std::vector<std::string> expected = {"[6," + std::to_string(c.dashRow) + ",8," +
                                                   std::to_string(c.dashRow + 1) + "]+6"};
        EXPECT_EQ(BuildSlanted(picture, GetParam(), Rect{0, 4, 16, 7}, region, c.run),
                  c.seen ? expected : std::vector<std::string>{})
            << c.what;
    }
}

TEST_P(SlantedBuilders, TheBoxCapHoldsAcrossSlices) {
    // One-column slices whose bands all cover the three rows of the line.
    for (const int runs : {500, 501}) {
        std::vector<std::string> picture(3, std::string());
        for (int i = 0; i < runs; ++i)
            for (auto& row : picture) row += i + 1 < runs ? "#." : "#";
        const auto boxes = BuildSlanted(picture, GetParam(), Whole(picture), Whole(picture), {0, 1, kFirstLine});
        ASSERT_EQ(boxes.size(), 500u) << runs;
        EXPECT_EQ(boxes.back(), "[998,0,999,3]+1") << runs;
    }
}

TEST_P(SlantedBuilders, EveryFailedAllocationGivesFourAndLeavesNothingBehind) {
    const bool vertical = GetParam() == RECOG_VERTICAL;
    const std::vector<std::string> picture = {".###..###.", ".#.#...#..", ".###..###."};
    DrawnImage drawn(picture);
    DrawnImage image = vertical ? Transposed(drawn) : drawn;
    const Rect rect = {0, 0, image.width(), image.height()};
    int failures = 0;
    for (int n = 0;; ++n) {
        TestContext ctx(image, GetParam());
        ctx->slantStep = 3;
        ctx->segments = GateAllocateZeroedArray<SegmentBox>(kSegmentCapacity);
        ctx->segmentCount = 1;
        const auto live = gate::LiveBlocks() - 1;  // the old segments go in any case
        gate::FailRequest(n);
        const int status = vertical ? BuildSlantedRowSegments(ctx.get(), rect, kInnerLine)
                                    : BuildSlantedColumnSegments(ctx.get(), rect, kInnerLine);
        gate::FailRequest(-1);
        if (status == RECOG_OK) {
            EXPECT_EQ(ctx->segmentCount, 2);
            break;
        }
        ++failures;
        EXPECT_EQ(status, RECOG_NO_MEMORY) << n;
        EXPECT_EQ(ctx->segmentCount, 0) << n;
        EXPECT_EQ(ctx->segments, nullptr) << n;
        EXPECT_EQ(gate::LiveBlocks(), live) << n;
    }
    EXPECT_EQ(failures, 2);
}

}  // namespace
}  // namespace vorudizo::test
