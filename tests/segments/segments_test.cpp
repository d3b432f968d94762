// The straight and cut-line segment builders and per-line recognition. The
// boxes of drawn lines (gaps, tightening, noise at the ends, specks, the box
// cap) are what the cut library reads, so a wrong edge or gap is a wrong
// character; the builder chosen per line and the statuses decide whether a
// region goes on. Vertical cases are the horizontal drawings transposed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_cutlib.h"
#include "base/memory.h"
#include "segment_fixture.h"
#include "segments/segments.h"

namespace vorudizo::test {
namespace {

Rect Whole(const DrawnImage& image) { return Rect{0, 0, image.width(), image.height()}; }

// Runs the straight builder of `direction` over `picture` (transposed for
// vertical text, with the rectangle transposed too).
std::vector<std::string> BuildStraight(const std::vector<std::string>& picture, int direction, Rect rect,
                                       int charSize = 38) {
    DrawnImage drawn(picture);
    DrawnImage image = direction == RECOG_VERTICAL ? Transposed(drawn) : drawn;
    if (direction == RECOG_VERTICAL) rect = Transpose(rect);
    TestContext ctx(image, direction, charSize);
    const int status = direction == RECOG_VERTICAL ? BuildRowSegments(ctx.get(), rect)
                                                   : BuildColumnSegments(ctx.get(), rect);
    EXPECT_EQ(status, RECOG_OK);
    return Boxes(ctx.ctx);
}

std::vector<std::string> InReadingOrder(const std::vector<std::string>& boxes, int direction) {
    return direction == RECOG_VERTICAL ? TransposeBoxes(boxes) : boxes;
}

class StraightBuilders : public testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(BothDirections, StraightBuilders, testing::Values(RECOG_HORIZONTAL, RECOG_VERTICAL),
                         [](const auto& info) { return info.param == RECOG_VERTICAL ? "Vertical" : "Horizontal"; });

TEST_P(StraightBuilders, RunsAreTightenedToTheirInkAndCountTheBlankBeforeThem) {
    const std::vector<std::string> picture = {
        "................",
        "..##....#.....##",
        "..##...###....##",
        "...#....#.....##",
        "................",
    };
    // The rectangle starts one column in: the first gap counts from there,
    // and the last run is closed at the rectangle's end.
    EXPECT_EQ(BuildStraight(picture, GetParam(), Rect{1, 0, 16, 5}),
              InReadingOrder({"[2,1,4,4]+1", "[7,1,10,4]+3", "[14,1,16,4]+4"}, GetParam()));
}

TEST_P(StraightBuilders, SpecksRightBesideABoxThatHoldsThemAcrossAreMerged) {
    struct Case {
        const char* what;
        std::vector<std::string> picture;
        std::vector<std::string> boxes;
    } cases[] = {
        {"one column before: the next box takes it and keeps its gap",
         {"....###", "..#.###", "....###", "....###"},
         {"[2,0,7,4]+1"}},
        {"one column after: the previous box takes it",
         {"###....", "###.#..", "###....", "###...."},
         {"[0,0,5,4]+0"}},
        {"between two boxes: the previous one wins",
         {"###...###", "###.#.###", "###...###", "###...###"},
         {"[0,0,5,4]+0", "[6,0,9,4]+1"}},
        {"two columns away: a box of its own",
         {"###.....", "###..#..", "###.....", "###....."},
         {"[0,0,3,4]+0", "[5,1,6,2]+2"}},
        {"beside but outside the box's rows",
         {"....#", "###..", "###..", "###.."},
         {"[0,1,3,4]+0", "[4,0,5,1]+1"}},
        {"three columns wide is no speck",
         {"###....", "###.###", "###....", "###...."},
         {"[0,0,3,4]+0", "[4,1,7,2]+1"}},
    };
    for (const Case& c : cases) {
        DrawnImage image(c.picture);
        EXPECT_EQ(BuildStraight(c.picture, GetParam(), Whole(image)), InReadingOrder(c.boxes, GetParam()))
            << c.what;
    }
}

TEST_P(StraightBuilders, TheBoxCapKeepsTheFiveHundredthRunAndEndsTheScan) {
    // Runs one column wide and three rows high, one blank column apart.
    for (const int runs : {500, 501}) {
        std::vector<std::string> picture(3, std::string());
        for (int i = 0; i < runs; ++i)
            for (auto& row : picture) row += i + 1 < runs ? "#." : "#";
        DrawnImage image(picture);
        const auto boxes = BuildStraight(picture, GetParam(), Whole(image));
        ASSERT_EQ(boxes.size(), 500u) << runs;
        EXPECT_EQ(boxes.front(), InReadingOrder({"[0,0,1,3]+0"}, GetParam())[0]);
        EXPECT_EQ(boxes.back(), InReadingOrder({"[998,0,999,3]+1"}, GetParam())[0]) << runs;
    }
}

// A line longer than the chunks the page is read in (4,096 positions along):
// a run across a word's edge, a run of the chunk's last position alone, one
// from just after it, and one across the next chunk's edge to the line's end
// are boxes of their own with their gaps.
TEST_P(StraightBuilders, RunsAtWordAndChunkEdgesAreWholeBoxes) {
    std::vector<std::string> picture(3, std::string(8300, '.'));
    for (auto& row : picture) {
        row.replace(60, 10, 10, '#');
        row[4095] = '#';
        row.replace(4097, 3, 3, '#');
        row.replace(4160, 4140, 4140, '#');
    }
    DrawnImage image(picture);
    EXPECT_EQ(BuildStraight(picture, GetParam(), Whole(image)),
              InReadingOrder({"[60,0,70,3]+60", "[4095,0,4096,3]+4025", "[4097,0,4100,3]+1", "[4160,0,8300,3]+60"},
                             GetParam()));
}

// Ink running on past both ends of the rectangle, whose edges fall inside
// bytes and words of the page: the runs are cut at the rectangle, and a
// one-column run at its last column is a box.
TEST_P(StraightBuilders, RunsCrossingTheRectanglesEdgesAreCutThere) {
    std::vector<std::string> picture(3, std::string(140, '.'));
    for (auto& row : picture) {
        row.replace(0, 13, 13, '#');
        row.replace(62, 4, 4, '#');
        row[124] = '#';
        row.replace(126, 14, 14, '#');
    }
    picture[1][125] = '#';
    EXPECT_EQ(BuildStraight(picture, GetParam(), Rect{11, 0, 125, 3}),
              InReadingOrder({"[11,0,13,3]+0", "[62,0,66,3]+49", "[124,0,125,3]+58"}, GetParam()));
}

// A line much thicker than a word of the page: the ink is tested across the
// whole band, which is read in words when the row holds them and byte by
// byte when it ends too soon; ink just past the band is not the line's.
TEST_P(StraightBuilders, ALineThickerThanAWordTakesInkOnlyInsideItsBand) {
    for (const int across : {160, 200}) {
        std::vector<std::string> picture(static_cast<std::size_t>(across), std::string(12, '.'));
        picture[0][2] = '#';    // the band's first pixel across
        picture[149][5] = '#';  // its last
        picture[150][8] = '#';  // the first one past it
        picture[77][10] = '#';  // inside, in a middle word
        const auto boxes = BuildStraight(picture, GetParam(), Rect{0, 0, 12, 150});
        EXPECT_EQ(boxes, InReadingOrder({"[2,0,3,1]+2", "[5,149,6,150]+2", "[10,77,11,78]+4"}, GetParam()))
            << across << " pixels across";
    }
}

TEST(NoiseFilter, SmallBoxesGoOnlyWhenAWideGapPartsThemFromTheText) {
    // Lines four rows high: the gap limit is 4 columns and a small box at most
    // 2 x 2. Small boxes sit in the top two rows, text fills all four.
    struct Case {
        const char* what;
        const char* top;
        const char* bottom;
        std::vector<std::string> boxes;
    } cases[] = {
        {"leading, far", "##.......####", ".........####", {"[9,0,13,4]+7"}},
        {"leading, near", "##...####", ".....####", {"[0,0,2,2]+0", "[5,0,9,4]+3"}},
        {"leading, a gap of exactly the limit", "##....####", "......####", {"[0,0,2,2]+0", "[6,0,10,4]+4"}},
        {"trailing, far", "####.......##", "####.........", {"[0,0,4,4]+0"}},
        {"trailing, near", "####...##", "####.....", {"[0,0,4,4]+0", "[7,0,9,2]+3"}},
        {"far then near: only the far one goes", "##.....##..####", "...........####",
         {"[7,0,9,2]+5", "[11,0,15,4]+2"}},
        {"near then far: both go", "##..##.....####", "...........####", {"[11,0,15,4]+5"}},
        {"nothing but far small boxes", "##.....##", ".........", {}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> picture = {c.top, c.top, c.bottom, c.bottom};
        DrawnImage image(picture);
        EXPECT_EQ(BuildStraight(picture, RECOG_HORIZONTAL, Whole(image)), c.boxes) << c.what;
    }
}

TEST(NoiseFilter, SmallLimitIsHalfTheLineAcrossInHorizontalTextAndAThirdInVertical) {
    // A 30-row line: c = 30; a 12 x 12 blob 31 columns before the text is
    // small under s = 15 but not under s = 10.
    DrawnImage image(63, 30);
    image.fill(0, 0, 12, 12);
    image.fill(43, 0, 63, 30);
    TestContext horizontal(image);
    ASSERT_EQ(BuildColumnSegments(horizontal.get(), Whole(image)), RECOG_OK);
    EXPECT_EQ(Boxes(horizontal.ctx), (std::vector<std::string>{"[43,0,63,30]+31"}));

    DrawnImage turned = Transposed(image);
    TestContext vertical(turned, RECOG_VERTICAL);
    ASSERT_EQ(BuildRowSegments(vertical.get(), Whole(turned)), RECOG_OK);
    EXPECT_EQ(Boxes(vertical.ctx), (std::vector<std::string>{"[0,0,12,12]+0", "[0,43,30,63]+31"}));
}

TEST(StraightBuilders, ABlankLineLeavesNoArrayAndTheOldSegmentsAreGone) {
    DrawnImage image(20, 6);
    // The old array goes also when it was left behind with a count of 0.
    for (const int previousCount : {3, 0}) {
        for (const int direction : {RECOG_HORIZONTAL, RECOG_VERTICAL}) {
            TestContext ctx(image, direction);
            const auto live = gate::LiveBlocks();
            ctx->segments = GateAllocateZeroedArray<SegmentBox>(kSegmentCapacity);
            ctx->segmentCount = previousCount;
            const int status = direction == RECOG_VERTICAL ? BuildRowSegments(ctx.get(), Whole(image))
                                                           : BuildColumnSegments(ctx.get(), Whole(image));
            EXPECT_EQ(status, RECOG_OK);
            EXPECT_EQ(ctx->segmentCount, 0);
            EXPECT_EQ(ctx->segments, nullptr);
            EXPECT_EQ(gate::LiveBlocks(), live) << previousCount << " " << direction;
        }
    }
}

// A line cut by gap tracing: chunks of charSize (4) columns, each tested only
// between its own two rows. Chunk 1 leaves out row 0, where a stray pixel
// sits; the run that opens in chunk 0 goes on into chunk 1 but keeps the rows
// of chunk 0.
const std::vector<std::string> kCutPicture = {
    "......#.......",
    ".##...........",
    ".#####........",
    "....##....#...",
    ".....#....#...",
    "..........#...",
};

struct CutCase {
    const char* what;
    std::uint16_t runFlags;
    int slantStep;
    std::vector<CutSpan> spans;  // rows of each chunk, horizontal form
    std::vector<std::string> boxes;
};

class CutBuilders : public testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(BothDirections, CutBuilders, testing::Values(RECOG_HORIZONTAL, RECOG_VERTICAL),
                         [](const auto& info) { return info.param == RECOG_VERTICAL ? "Vertical" : "Horizontal"; });

TEST_P(CutBuilders, EachChunkIsTestedInItsOwnBand) {
    const int direction = GetParam();
    const CutCase cases[] = {
        {"straight run: rows tightened straight", RunStraight, 0, {{0, 3}, {2, 5}, {3, 6}},
         {"[1,1,6,3]+1", "[10,3,11,6]+4"}},
        // Along the slant (2 columns a row, downwards) the path from row 0
        // reaches the ink at column 5, row 2.
        {"slanted run: rows tightened along the slant", RunSlanted, 2, {{0, 3}, {2, 5}, {3, 6}},
         {"[1,0,6,3]+1", "[10,3,11,6]+4"}},
        {"no slant step: rows tightened straight", RunSlanted, 0, {{0, 3}, {2, 5}, {3, 6}},
         {"[1,1,6,3]+1", "[10,3,11,6]+4"}},
        {"a chunk whose bounds come inverted holds nothing", RunStraight, 0, {{0, 3}, {2, 5}, {6, 3}},
         {"[1,1,6,3]+1"}},
    };
    for (const CutCase& c : cases) {
        DrawnImage drawn(kCutPicture);
        DrawnImage image = direction == RECOG_VERTICAL ? Transposed(drawn) : drawn;
        TestContext ctx(image, direction, 4);
        ctx->flags = c.runFlags;
        ctx->slantStep = c.slantStep;
        std::vector<CutSpan> spans = c.spans;
        LineBox line{};
        line.left = 0;
        line.right = 12;
        line.top = 0;
        line.bottom = 6;
        line.thickness = 6;
        if (direction == RECOG_VERTICAL) {
            // A vertical span holds the right bound first, the left one second.
            for (auto& s : spans) s = CutSpan{s.end, s.first};
            line.top = 0;
            line.bottom = 12;
            line.left = 0;
            line.right = 6;
        }
        line.flags = LineHasCuts;
        line.cutList = spans.data();
        const int status = direction == RECOG_VERTICAL ? BuildCutRowSegments(ctx.get(), &line, 0)
                                                       : BuildCutColumnSegments(ctx.get(), &line, 0);
        EXPECT_EQ(status, RECOG_OK);
        EXPECT_EQ(Boxes(ctx.ctx), InReadingOrder(c.boxes, direction)) << c.what;
    }
}

TEST_P(CutBuilders, ALineShorterThanOneCharacterGivesNoBox) {
    const int direction = GetParam();
    DrawnImage drawn(kCutPicture);
    DrawnImage image = direction == RECOG_VERTICAL ? Transposed(drawn) : drawn;
    CutSpan spans[3] = {{0, 6}, {0, 6}, {0, 6}};
    struct Case {
        int length;
        int charSize;
    } cases[] = {{3, 4}, {12, 0}};  // no chunk; no chunk size at all
    for (const Case& c : cases) {
        TestContext ctx(image, direction, c.charSize);
        ctx->flags = RunStraight;
        LineBox line{};
        line.right = direction == RECOG_VERTICAL ? 6 : c.length;
        line.bottom = direction == RECOG_VERTICAL ? c.length : 6;
        line.thickness = 6;
        line.flags = LineHasCuts;
        line.cutList = spans;
        const auto live = gate::LiveBlocks();
        const int status = direction == RECOG_VERTICAL ? BuildCutRowSegments(ctx.get(), &line, 0)
                                                       : BuildCutColumnSegments(ctx.get(), &line, 0);
        EXPECT_EQ(status, RECOG_OK);
        EXPECT_EQ(ctx->segmentCount, 0) << c.length << " " << c.charSize;
        EXPECT_EQ(ctx->segments, nullptr);
        EXPECT_EQ(gate::LiveBlocks(), live);
    }
}

class RecogniseLineTest : public testing::Test {
protected:
    void SetUp() override {
        ResetFakeCut();
        gate::Reset();
    }
    void TearDown() override {
        ResetFakeCut();
        gate::Reset();
    }

    static LineBox LineOver(const Rect& r) {
        LineBox line{};
        line.left = r.left;
        line.top = r.top;
        line.right = r.right;
        line.bottom = r.bottom;
        line.thickness = r.bottom - r.top;
        line.length = r.right - r.left;
        return line;
    }
};

const std::vector<std::string> kTwoCharacters = {
    "..........",
    ".###..###.",
    ".#.#...#..",
    ".###..###.",
    "..........",
};

TEST_F(RecogniseLineTest, ABlankLineIsNotRecognised) {
    DrawnImage image(12, 5);
    TestContext ctx(image);
    LineBox line = LineOver(Whole(image));
    EXPECT_EQ(RecogniseLine(ctx.get(), &line, 0, 1), RECOG_OK);
    EXPECT_TRUE(FakeCut().lineCalls.empty());
    EXPECT_EQ(ctx->segmentCount, 0);
}

TEST_F(RecogniseLineTest, TheCutLibraryGetsTheLinesBoxesAndItsStatusComesBack) {
    for (const int answer : {0, 0x55}) {
        ResetFakeCut();
        FakeCut().recogOneLine = [answer](RegionContext*) { return answer; };
        DrawnImage image(kTwoCharacters);
        TestContext ctx(image);
        LineBox line = LineOver(Whole(image));
        EXPECT_EQ(RecogniseLine(ctx.get(), &line, 0, 1), answer);
        ASSERT_EQ(FakeCut().lineCalls.size(), 1u);
        std::vector<std::string> seen;
        for (const auto& s : FakeCut().lineCalls[0].segments) seen.push_back(Describe(s));
        EXPECT_EQ(seen, (std::vector<std::string>{"[1,1,4,4]+1", "[6,1,9,4]+2"}));
    }
}

TEST_F(RecogniseLineTest, AnOwnSlantLineIsCutUnderItsStepAndTheContextsStepComesBack) {
    for (const int answer : {0, 9}) {
        ResetFakeCut();
        FakeCut().recogOneLine = [answer](RegionContext*) { return answer; };
        DrawnImage image(kTwoCharacters);
        TestContext ctx(image);
        ctx->slantStep = 7;
        LineBox line = LineOver(Whole(image));
        line.flags = LineOwnSlant;
        line.slantStep = 3;
        EXPECT_EQ(RecogniseLine(ctx.get(), &line, 0, 1), answer);
        ASSERT_EQ(FakeCut().lineCalls.size(), 1u);
        EXPECT_EQ(FakeCut().lineCalls[0].context.slantStep, 3);
        EXPECT_EQ(ctx->slantStep, 7) << answer;
    }
}

TEST_F(RecogniseLineTest, ACutLineIsCutByItsChunksAndItsCutListReleased) {
    DrawnImage image(kCutPicture);
    TestContext ctx(image, RECOG_HORIZONTAL, 4);
    ctx->flags = RunStraight;
    LineBox line = LineOver(Rect{0, 0, 12, 6});
    line.flags = LineHasCuts;
    line.cutList = GateAllocateArray<CutSpan>(3);
    line.cutList[0] = {0, 3};
    line.cutList[1] = {2, 5};
    line.cutList[2] = {3, 6};
    const auto live = gate::LiveBlocks();
    EXPECT_EQ(RecogniseLine(ctx.get(), &line, 0, 1), RECOG_OK);
    EXPECT_EQ(line.cutList, nullptr);
    EXPECT_EQ(gate::LiveBlocks(), live);  // the list went, the new segments came
    ASSERT_EQ(FakeCut().lineCalls.size(), 1u);
    EXPECT_EQ(Boxes(ctx.ctx), (std::vector<std::string>{"[1,1,6,3]+1", "[10,3,11,6]+4"}));
}

TEST_F(RecogniseLineTest, TheFirstLineKeepsItsTopUnderTheRunsSlantOnlyAtTheRegionsTop) {
    // Bands move down one row per two columns. A dash in row 1 at columns
    // 6-7 lies in the band of the fourth slice only while the band's top
    // stays at the line's top.
    const std::vector<std::string> picture = {
        "........", "##....##", "##......", "##......", "........", "........", "........", "........",
    };
    struct Case {
        const char* what;
        std::uint16_t lineFlags;
        std::uint16_t runFlags;
        int regionTop;
        std::size_t boxes;
    } cases[] = {
        {"region's slant, line at the region's top", 0, RunSlanted, 1, 2},
        {"region's slant, line below the region's top", 0, RunSlanted, 0, 1},
        {"own slant: the first line of the list", LineOwnSlant, RunStraight, 0, 2},
    };
    for (const Case& c : cases) {
        ResetFakeCut();
        DrawnImage image(picture);
        TestContext ctx(image, Rect{0, c.regionTop, 8, 8});
        ctx->flags = c.runFlags;
        ctx->slantStep = 2;
        LineBox lines[2] = {LineOver(Rect{0, 1, 8, 4}), LineOver(Rect{0, 5, 8, 8})};
        lines[0].flags = c.lineFlags;
        lines[0].slantStep = 2;
        EXPECT_EQ(RecogniseLine(ctx.get(), lines, 0, 2), RECOG_OK);
        EXPECT_EQ(ctx->segmentCount, static_cast<int>(c.boxes)) << c.what;
    }
}

TEST_F(RecogniseLineTest, UnderTheRunsSlantAStepOfZeroIsRaisedForGood) {
    DrawnImage image(kTwoCharacters);
    TestContext ctx(image);
    ctx->flags = RunSlanted;
    ctx->slantStep = 0;
    LineBox line = LineOver(Whole(image));
    EXPECT_EQ(RecogniseLine(ctx.get(), &line, 0, 1), RECOG_OK);
    EXPECT_EQ(ctx->slantStep, 1);
    EXPECT_EQ(ctx->segmentCount, 2);
}

// Every allocation of a builder, and of RecogniseLine through each builder,
// failed in turn: status 4, no segments, nothing leaked and nothing sent to
// the cut library. A cut line's list is released all the same.
TEST_F(RecogniseLineTest, EveryFailedAllocationGivesFourAndLeavesNothingBehind) {
    struct Case {
        const char* what;
        std::uint16_t lineFlags;
        std::uint16_t runFlags;
        int direction;
    } cases[] = {
        {"straight, horizontal", 0, RunStraight, RECOG_HORIZONTAL},
        {"straight, vertical", 0, RunStraight, RECOG_VERTICAL},
        {"cut, horizontal", LineHasCuts, RunStraight, RECOG_HORIZONTAL},
        {"cut, vertical", LineHasCuts, RunStraight, RECOG_VERTICAL},
        {"own slant", LineOwnSlant, RunStraight, RECOG_HORIZONTAL},
        {"region's slant, vertical", 0, RunSlanted, RECOG_VERTICAL},
    };
    for (const Case& c : cases) {
        DrawnImage drawn(kCutPicture);
        DrawnImage image = c.direction == RECOG_VERTICAL ? Transposed(drawn) : drawn;
        int failures = 0;
        for (int n = 0;; ++n) {
            ResetFakeCut();
            TestContext ctx(image, c.direction, 4);
            ctx->flags = c.runFlags;
            ctx->slantStep = 5;
            LineBox line = LineOver(Whole(image));
            line.flags = c.lineFlags;
            line.slantStep = 2;
            if (c.lineFlags & LineHasCuts) {
                line.cutList = GateAllocateArray<CutSpan>(3);
                const CutSpan band = c.direction == RECOG_VERTICAL ? CutSpan{6, 0} : CutSpan{0, 6};
                for (int j = 0; j < 3; ++j) line.cutList[j] = band;
            }
            // The cut list is the line's and goes either way.
            const auto live = gate::LiveBlocks() - (line.cutList != nullptr ? 1 : 0);
            gate::FailRequest(n);
            const int status = RecogniseLine(ctx.get(), &line, 0, 1);
            gate::FailRequest(-1);
            EXPECT_EQ(ctx->slantStep, 5) << c.what;
            EXPECT_EQ(line.cutList, nullptr) << c.what;
            if (status == RECOG_OK) {
                EXPECT_EQ(FakeCut().lineCalls.size(), 1u) << c.what;
                break;
            }
            ++failures;
            EXPECT_EQ(status, RECOG_NO_MEMORY) << c.what << " request " << n;
            EXPECT_EQ(ctx->segmentCount, 0) << c.what;
            EXPECT_EQ(ctx->segments, nullptr) << c.what;
            EXPECT_TRUE(FakeCut().lineCalls.empty()) << c.what;
            EXPECT_EQ(gate::LiveBlocks(), live) << c.what;
        }
        EXPECT_EQ(failures, 2) << c.what;  // the scratch boxes, then the kept ones
    }
}

}  // namespace
}  // namespace vorudizo::test
