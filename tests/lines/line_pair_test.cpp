// The line-pair re-split with the cut library's answer scripted: which
// pairs are merged at all (the gap limit), which tall segment may become a
// head (not the last one, not a narrow one, only one the recogniser
// accepts), the three lines that replace the pair and their flags with and
// without a settled run, the pair kept when the split would give other than
// three lines, and every allocation failure leaving the pair as it was.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "drawn_image.h"
#include "fake_cutlib.h"
#include "fake_formlib.h"
#include "base/memory.h"
#include "line_expect.h"
#include "lines/line_pair.h"
#include "step_codes.h"

namespace vorudizo {
namespace {

using test::DrawnImage;
using test::FakeCut;

constexpr int kPageHeight = 30;

// The pair the tests re-split: the upper line holds rows 0..14, the lower
// one rows 16..kPageHeight with `gap` blank rows before it, both over
// columns 2..80.
void MakePair(LineBox pair[2], int gap) {
    pair[0].top = 0;
    pair[0].bottom = 14;
    pair[0].gapBefore = 3;
    pair[1].top = 16;
    pair[1].bottom = kPageHeight;
    pair[1].gapBefore = gap;
    for (int k = 0; k < 2; ++k) {
        LineBox& l = pair[k];
        l.left = 2;
        l.right = 80;
        l.thickness = l.bottom - l.top;
        l.length = l.right - l.left;
        l.peakInk = 40;
    }
}

// A 30-row box: a tall character over columns [headLeft, headRight) and all
// rows, and lines of small text at the row ranges of `lines`, each with three
// 4-pixel characters; the characters of the lines take turns from textLeft
// on, 6 columns apart, so that no character's columns hold ink of another
// line and every small character is a segment of its own.
DrawnImage PairPage(int headLeft, int headRight, int textLeft, const std::vector<std::pair<int, int>>& lines) {
    DrawnImage page(90, kPageHeight);
    page.fill(headLeft, 0, headRight, kPageHeight);
    const int n = static_cast<int>(lines.size());
    for (int j = 0; j < 3 * n; ++j) {
        const int x = textLeft + 6 * j;
        page.fill(x, lines[j % n].first, x + 4, lines[j % n].second);
    }
    return page;
}

const std::vector<std::pair<int, int>> kTwoLines = {{3, 11}, {18, 26}};

std::string Describe(const LineBox& l) {
    return "#" + std::to_string(l.index) + " rows " + std::to_string(l.top) + ".." + std::to_string(l.bottom) +
           " cols " + std::to_string(l.left) + ".." + std::to_string(l.right) + " len " + std::to_string(l.length) +
           " peak " + std::to_string(l.peakInk) + " flags " + std::to_string(l.flags);
}

class LinePairTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetFakeCut();
        test::ResetFakeForm();
        gate::Reset();
    }
    void TearDown() override {
        test::ResetFakeCut();
        test::ResetFakeForm();
        gate::Reset();
    }

    // Runs the pair re-split over `page`: the upper line holds rows 0..14,
    // the lower one rows 16..30 with `gap` blank rows before it.
    int Resplit(DrawnImage& page, int period, int gap, std::uint16_t runState = RunStraight, int charSize = 16) {
        RegionContext ctx = test::ContextFor(page);
        ctx.flags = runState;
        ctx.charSize = charSize;
        LineBox pair[2] = {};
        MakePair(pair, gap);
        pair[0].sizeClass = 1;
        LineBox three[kPairResplitMax] = {};
        const int result = ResplitLinePair(&ctx, period, pair, three) == 3 ? 1 : 0;
        segmentsBuilt_ = ctx.segments != nullptr;
        after_ = ctx;
        GateRelease(ctx.segments);
        ctx.segments = nullptr;
        out_.clear();
        if (result == 1) {
            for (int i = 0; i < 3; ++i) out_.push_back(Describe(three[i]));
        }
        return result;
    }

    bool segmentsBuilt_ = false;
    RegionContext after_{};  // the context after the call
    std::vector<std::string> out_;
};

TEST_F(LinePairTest, RecognisableTallHeadReplacesThePairByThreeLines) {
    DrawnImage page = PairPage(2, 22, 26, kTwoLines);
    const auto before = page.bytes();
    EXPECT_EQ(Resplit(page, 15, 5), 1);
    // The head runs from the first segment to the tall one's right edge,
    // with half that width as its peak; then the two lines, flagged by size
    // against charSize 16 (8 rows: normal).
    EXPECT_EQ(out_, (std::vector<std::string>{
                        "#0 rows 0..30 cols 2..22 len 20 peak 10 flags 16",
                        "#1 rows 3..11 cols 26..54 len 28 peak 12 flags 1",
                        "#2 rows 18..26 cols 32..60 len 28 peak 12 flags 1",
                    }));
    ASSERT_EQ(FakeCut().recognizableCalls.size(), 1u);
    EXPECT_EQ(FakeCut().recognizableCalls[0].index, 0);
    EXPECT_EQ(FakeCut().recognizableCalls[0].segment.height, kPageHeight);
    EXPECT_EQ(page.bytes(), before);
    EXPECT_EQ(gate::LiveBlocks(), 0);
}

TEST_F(LinePairTest, PairStaysUnlessEveryConditionHolds) {
    struct Case {
        const char* what;
        DrawnImage page;
        int period, gap;
        int recognizable;
        bool asked;  // was the recogniser asked about the head
    };
    const Case cases[] = {
        // period 15: the pair is merged up to a gap of 5 rows.
        {"gap of period / 3 + 1 rows", PairPage(2, 22, 26, kTwoLines), 15, 6, 1, false},
        {"gap of period / 3 rows, head recognised", PairPage(2, 22, 26, kTwoLines), 15, 5, 1, true},
        {"head not recognised", PairPage(2, 22, 26, kTwoLines), 15, 5, 0, true},
        {"the only tall segment is the last", PairPage(60, 80, 2, kTwoLines), 15, 5, 1, false},
        // 30 rows tall, 15 wide: 30 >> 1 >= 15.
        {"narrow tall first segment", PairPage(2, 17, 26, kTwoLines), 15, 5, 1, false},
        {"one line of text beside the head", PairPage(2, 22, 26, {{3, 26}}), 15, 5, 1, false},
        // Lines an eighth of the thinner one apart are parted by a line
        // gap, not by a blank row across one large character.
        {"two lines an eighth of their thickness apart", PairPage(2, 22, 26, {{3, 13}, {15, 26}}), 15, 5, 1, true},
        {"no tall segment", PairPage(0, 0, 2, kTwoLines), 15, 5, 1, false},
    };
    for (const Case& c : cases) {
        test::ResetFakeCut();
        FakeCut().recognizable = c.recognizable;
        DrawnImage page = c.page;
        const bool splits = c.asked && c.recognizable != 0;
        EXPECT_EQ(Resplit(page, c.period, c.gap), splits ? 1 : 0) << c.what;
        EXPECT_EQ(FakeCut().recognizableCalls.size(), c.asked ? 1u : 0u) << c.what;
        EXPECT_EQ(gate::LiveBlocks(), 0) << c.what;
    }
    // A pair that is not merged is not even cut into segments.
    DrawnImage page = PairPage(2, 22, 26, kTwoLines);
    Resplit(page, 15, 6);
    EXPECT_FALSE(segmentsBuilt_);
}

TEST_F(LinePairTest, StretchedBracketOverThePairIsALineOfItsOwn) {
    // A bracket over all 30 rows, 7 columns wide: narrow like the solid bar
    // that keeps the pair, but a stroke; it crosses the gap between the two
    // lines beside it and becomes the head without the recogniser's word.
    DrawnImage page = PairPage(0, 0, 12, kTwoLines);
    page.fill(2, 0, 4, kPageHeight);
    page.fill(2, 0, 9, 3);
    page.fill(2, kPageHeight - 3, 9, kPageHeight);
    FakeCut().recognizable = 0;
    EXPECT_EQ(Resplit(page, 15, 5), 1);
    EXPECT_EQ(out_, (std::vector<std::string>{
                        "#0 rows 0..30 cols 2..9 len 7 peak 3 flags 16",
                        "#1 rows 3..11 cols 12..40 len 28 peak 12 flags 1",
                        "#2 rows 18..26 cols 18..46 len 28 peak 12 flags 1",
                    }));
    EXPECT_TRUE(FakeCut().recognizableCalls.empty());
    EXPECT_EQ(gate::LiveBlocks(), 0);
}

TEST_F(LinePairTest, ClosingBracketBesideTheLongerLineEndIsALineOfItsOwn) {
    // Brackets over the pair, the closing one at columns 50..55; the upper
    // line runs on past it with a character that touches the closing stroke
    // (one column segment with it). The closing mark's line holds the
    // bracket alone and the upper line takes its last character.
    DrawnImage page = PairPage(0, 0, 12, kTwoLines);
    page.fill(2, 0, 4, kPageHeight);
    page.fill(2, 0, 9, 3);
    page.fill(2, kPageHeight - 3, 9, kPageHeight);
    page.fill(53, 0, 55, kPageHeight);
    page.fill(50, 0, 55, 3);
    page.fill(50, kPageHeight - 3, 55, kPageHeight);
    page.fill(55, 3, 59, 11);
    FakeCut().recognizable = 0;
    RegionContext ctx = test::ContextFor(page);
    ctx.flags = RunStraight;
    ctx.charSize = 16;
    LineBox pair[2] = {};
    MakePair(pair, 5);
    LineBox out[kPairResplitMax] = {};
    ASSERT_EQ(ResplitLinePair(&ctx, 15, pair, out), kPairResplitMax);
    GateRelease(ctx.segments);
    std::vector<std::string> got;
    for (const LineBox& l : out) got.push_back(Describe(l));
    EXPECT_EQ(got, (std::vector<std::string>{
                       "#0 rows 0..30 cols 2..9 len 7 peak 3 flags 16",
                       "#1 rows 3..11 cols 12..59 len 47 peak 12 flags 1",
                       "#2 rows 18..26 cols 18..46 len 28 peak 12 flags 1",
                       "#3 rows 0..30 cols 50..55 len 5 peak 2 flags 16",
                   }));
    EXPECT_EQ(gate::LiveBlocks(), 0);
}

TEST_F(LinePairTest, RecogniserErrorEndsTheBoxStepAndKeepsThePair) {
    DrawnImage page = PairPage(2, 22, 26, kTwoLines);
    RegionContext ctx = test::ContextFor(page);
    ctx.flags = RunStraight;
    ctx.charSize = 16;
    constexpr int kCutError = 0x77;
    FakeCut().isRecognizable = [](RegionContext*, int, int* answer) {
        *answer = 1;
        return kCutError;
    };
    LineBox* boxes = GateAllocateZeroedArray<LineBox>(1);
    boxes[0].top = 0;
    boxes[0].bottom = kPageHeight;
    boxes[0].left = 2;
    boxes[0].right = 80;
    boxes[0].thickness = kPageHeight;
    int count = 1;
    LineBox* const original = boxes;
    EXPECT_EQ(test::Code(ResplitBox(&ctx, &boxes, 0, &count)), kCutError);
    EXPECT_EQ(boxes, original);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(boxes[0].flags, 0);
    GateRelease(boxes);
    GateRelease(ctx.segments);
    EXPECT_EQ(gate::LiveBlocks(), 0);

    // The pair step treats it as no split.
    EXPECT_EQ(Resplit(page, 15, 5), 0);
}

TEST_F(LinePairTest, BoxStepKeepsTheLinesAroundTheBox) {
    // The box is line 1 of three; the head takes its place and the two found
    // lines follow it, before the last line.
    DrawnImage page = PairPage(2, 22, 26, kTwoLines);
    RegionContext ctx = test::ContextFor(page);
    ctx.flags = RunStraight;
    ctx.charSize = 16;
    LineBox* boxes = GateAllocateZeroedArray<LineBox>(3);
    boxes[1].top = 0;
    boxes[1].bottom = kPageHeight;
    boxes[1].left = 2;
    boxes[1].right = 80;
    boxes[1].thickness = kPageHeight;
    boxes[0].peakInk = 111;
    boxes[2].peakInk = 222;
    int count = 3;
    EXPECT_EQ(test::Code(ResplitBox(&ctx, &boxes, 1, &count)), 1);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(boxes[0].peakInk, 111);
    EXPECT_EQ(boxes[1].flags, LineTallHead);
    EXPECT_EQ(boxes[2].top, 3);
    EXPECT_EQ(boxes[3].top, 18);
    EXPECT_EQ(boxes[4].peakInk, 222);
    for (int i = 0; i < count; ++i) EXPECT_EQ(boxes[i].index, i);
    GateRelease(boxes);
    GateRelease(ctx.segments);
    EXPECT_EQ(gate::LiveBlocks(), 0);
}

TEST_F(LinePairTest, PairStaysWhenTheSplitGivesOtherThanThreeLines) {
    // Three lines of text beside the head: the box step gives four lines,
    // and taking only three would drop the text of the fourth.
    DrawnImage three = PairPage(2, 22, 26, {{1, 7}, {11, 17}, {21, 27}});
    RegionContext ctx = test::ContextFor(three);
    ctx.flags = RunStraight;
    ctx.charSize = 16;
    LineBox* boxes = GateAllocateZeroedArray<LineBox>(1);
    boxes[0] = LineBox{0, 0, 0, kPageHeight, kPageHeight, 0, 2, 80, 78, 40, 0, 0, nullptr};
    int count = 1;
    EXPECT_EQ(test::Code(ResplitBox(&ctx, &boxes, 0, &count)), 1);
    EXPECT_EQ(count, 4);
    GateRelease(boxes);
    GateRelease(ctx.segments);
    EXPECT_EQ(Resplit(three, 15, 5), 0);

    // Unsettled run: lines of 8 rows fall into one class of thin fragments,
    // which refinement merges into one line, so the box comes back with two.
    DrawnImage two = PairPage(2, 22, 26, kTwoLines);
    EXPECT_EQ(Resplit(two, 15, 5, RunUnsettled), 0);
}

TEST_F(LinePairTest, UnsettledRunRegroupsTheFoundLines) {
    // Lines of 12 rows form one class of text: both flagged normal.
    DrawnImage page = PairPage(2, 22, 26, {{2, 14}, {17, 29}});
    EXPECT_EQ(Resplit(page, 15, 5, RunUnsettled, 38), 1);
    ASSERT_EQ(out_.size(), 3u);
    EXPECT_EQ(out_[0], "#0 rows 0..30 cols 2..22 len 20 peak 10 flags 16");
    EXPECT_EQ(out_[1], "#1 rows 2..14 cols 26..54 len 28 peak 12 flags 1");
    EXPECT_EQ(out_[2], "#2 rows 17..29 cols 32..60 len 28 peak 12 flags 1");
    // Refining the two found lines measures nothing for the region: its run
    // state is still what line finding has.
    EXPECT_EQ(after_.flags, RunUnsettled);
    EXPECT_EQ(after_.charSize, 38);
}

// A vertical line whose box a bracket's strokes stretched over its left
// neighbour (columns 192 .. 309, the neighbour 192 .. 232; seen on a
// generated page): the lines the box step gives back for it stand in for
// the neighbour as well, else the neighbour's text comes out twice. A line
// reaching out of the examined box, along or across, stays.
TEST(LinesGivenBack, StandInForTheLinesInsideTheBoxTheyCameFrom) {
    const auto column = [](int left, int top, int right, int bottom) {
        LineBox b{};
        b.left = left;
        b.top = top;
        b.right = right;
        b.bottom = bottom;
        return b;
    };
    struct Case {
        const char* name;
        LineBox next;
        int replaced;
    };
    const Case cases[] = {
        {"inside", column(192, 0, 232, 1020), 2},
        {"on the edges", column(192, 0, 309, 1021), 2},
        {"longer", column(192, 0, 232, 1030), 1},
        {"further left", column(150, 0, 232, 1020), 1},
    };
    for (const Case& c : cases) {
        const LineBox lines[] = {column(192, 0, 309, 1021), c.next, column(115, 0, 157, 878)};
        EXPECT_EQ(LinesGivenBackFor(lines, 3, 0, 1), c.replaced) << c.name;
    }
    // A pair's box is the union of the two.
    const LineBox pair[] = {column(260, 0, 309, 900), column(200, 40, 240, 1000), column(210, 10, 230, 990),
                            column(115, 0, 157, 878)};
    EXPECT_EQ(LinesGivenBackFor(pair, 4, 0, 2), 3);
}

TEST_F(LinePairTest, EveryAllocationFailureKeepsThePair) {
    DrawnImage page = PairPage(2, 22, 26, kTwoLines);
    const auto before = page.bytes();
    gate::Reset();
    ASSERT_EQ(Resplit(page, 15, 5), 1);
    const auto requests = static_cast<int>(gate::RequestCount());
    ASSERT_GT(requests, 3);
    for (int n = 0; n < requests; ++n) {
        gate::Reset();
        gate::FailRequest(n);
        EXPECT_EQ(Resplit(page, 15, 5), 0) << "request " << n;
        EXPECT_EQ(gate::LiveBlocks(), 0) << "request " << n;
        EXPECT_EQ(page.bytes(), before) << "request " << n;
    }
}

}  // namespace
}  // namespace vorudizo
