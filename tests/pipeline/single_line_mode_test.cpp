// The single-line mode of RecogOneRegionEx (1, 0) as a host sees it: the
// region is cut as one line by the straight builders, recognised through the
// fake cut library and delivered to the recording host, with the progress
// calls in their order. A box in the wrong place or order reaches the host
// as a misplaced character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawn_image.h"
#include "fake_cutlib.h"
#include "base/memory.h"
#include "recording_host.h"
#include "segment_fixture.h"
#include "vorudizo.h"

namespace vorudizo::test {
namespace {

class SingleLineMode : public testing::Test {
protected:
    void SetUp() override {
        ResetFakeCut();
        gate::Reset();
    }
    void TearDown() override { ResetFakeCut(); }

    int Run(DrawnImage& image, const Rect& region, int direction) {
        RegionRequest request = MakeRequest(image, region, direction);
        request.callbacks = host.Callbacks();
        const auto live = gate::LiveBlocks();
        const int status = RecogOneRegionEx(&request, 1, 0);
        EXPECT_EQ(gate::LiveBlocks(), live);
        return status;
    }

    std::vector<std::string> CharBoxes() const {
        std::vector<std::string> out;
        for (const auto& e : host.Of(HostEvent::Char)) out.push_back(Describe(Rect{e.a, e.b, e.c, e.d}));
        return out;
    }

    RecordingHost host;
};

// Three characters of one line, in a region that leaves a margin.
const std::vector<std::string> kLine = {
    "..................",
    "..................",
    "...###..#...####..",
    "...#.#..#.....#...",
    "...###..#....##...",
    "..................",
};

TEST_F(SingleLineMode, AHorizontalLineGoesOutLeftToRight) {
    DrawnImage image(kLine);
    EXPECT_EQ(Run(image, Rect{1, 1, 17, 6}, RECOG_HORIZONTAL), RECOG_OK);
    ASSERT_EQ(FakeCut().lineCalls.size(), 1u);
    EXPECT_EQ(host.Sequence(), "P0:1 M C C P1:1 C P2:0");
    EXPECT_EQ(CharBoxes(), (std::vector<std::string>{"[3,2,6,5]", "[8,2,9,5]", "[12,2,16,5]"}));
    const auto marks = host.Of(HostEvent::Mark);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(Describe(Rect{marks[0].a, marks[0].b, marks[0].c, marks[0].d}), "[3,2,16,5]");
}

TEST_F(SingleLineMode, AVerticalLineGoesOutTopToBottom) {
    DrawnImage image = Transposed(DrawnImage(kLine));
    EXPECT_EQ(Run(image, Rect{1, 1, 6, 17}, RECOG_VERTICAL), RECOG_OK);
    ASSERT_EQ(FakeCut().lineCalls.size(), 1u);
    EXPECT_EQ(host.Sequence(), "P0:1 M C C P1:1 C P2:0");
    EXPECT_EQ(CharBoxes(), (std::vector<std::string>{"[2,3,5,6]", "[2,8,5,9]", "[2,12,5,16]"}));
    const auto marks = host.Of(HostEvent::Mark);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(Describe(Rect{marks[0].a, marks[0].b, marks[0].c, marks[0].d}), "[2,3,5,16]");
}

TEST_F(SingleLineMode, ABlankRegionReportsProgressAndRecognisesNothing) {
    for (const int direction : {RECOG_HORIZONTAL, RECOG_VERTICAL}) {
        ResetFakeCut();
        host.Clear();
        DrawnImage image(20, 8);
        EXPECT_EQ(Run(image, Rect{2, 1, 18, 7}, direction), RECOG_OK);
        EXPECT_TRUE(FakeCut().lineCalls.empty());
        EXPECT_EQ(host.Sequence(), "P0:1 P1:1 P2:0") << direction;
    }
}

}  // namespace
}  // namespace vorudizo::test
