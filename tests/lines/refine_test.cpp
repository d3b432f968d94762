// Line grouping and refinement: the size classes, the flags, character size
// and line gap that refinement settles, the joins and merges of broken
// lines, and the slope fit that decides between straight and sloped text.
// Each of these picks the pixel tests of every later step, so a wrong class
// or slope misreads the whole region.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memory.h"
#include "lines/refine.h"
#include "segment_fixture.h"

namespace vorudizo::test {
namespace {

LineBox MakeLine(int left, int top, int right, int bottom, bool vertical = false) {
    LineBox line{};
    line.left = left;
    line.top = top;
    line.right = right;
    line.bottom = bottom;
    line.thickness = vertical ? right - left : bottom - top;
    line.length = vertical ? bottom - top : right - left;
    return line;
}

// A page with the given boxes inked: {left, top, right, bottom}.
DrawnImage PageWithBoxes(int width, int height, const std::vector<Rect>& boxes) {
    DrawnImage image(width, height);
    for (const Rect& b : boxes) image.fill(b.left, b.top, b.right, b.bottom);
    return image;
}

// Seven 8 x 8 characters whose left edges are 16 columns apart and which
// rise one row from each to the next: a slope of exactly -1/16.
std::vector<Rect> RisingCharacters(int firstTop) {
    std::vector<Rect> boxes;
    for (int k = 0; k < 7; ++k) boxes.push_back(Rect{16 * k, firstTop - k, 16 * k + 8, firstTop - k + 8});
    return boxes;
}

// Lines 50 columns long of the given thicknesses, stacked 4 rows apart,
// grouped by size: the lines and their classes.
struct GroupedLines {
    std::vector<LineBox> lines;
    std::vector<SizeClass> classes;
    int classCount = 0;

    GroupedLines(RegionContext* ctx, const std::vector<int>& thicknesses) {
        int top = 0;
        for (int t : thicknesses) {
            lines.push_back(MakeLine(0, top, 50, top + t));
            top += t + 4;
        }
        classes.resize(lines.size());
        GroupLinesBySize(ctx, lines.data(), static_cast<int>(lines.size()), classes.data(), &classCount);
    }
};

std::string DescribeClasses(const SizeClass* classes, int count) {
    std::string out;
    for (int k = 0; k < count; ++k) {
        out += "{" + std::to_string(classes[k].id) + "," + std::to_string(classes[k].meanThickness) + "," +
               std::to_string(classes[k].memberCount) + "}";
    }
    return out;
}

TEST(GroupLinesBySize, LinesJoinTheNearestClassWithinItsTolerance) {
    struct Case {
        int charSize;
        std::vector<int> thicknesses;
        const char* classes;
        std::vector<int> memberOf;
    } cases[] = {
        // 60 lies 29 from 31, beyond max(12, min(38, 15)) = 15.
        {38, {30, 32, 60}, "{0,31,2}{1,60,1}", {0, 0, 1}},
        // The tolerance is at least charSize / 3: 19 <= 20.
        {60, {10, 29}, "{0,19,2}", {0, 0}},
        // It grows with half the class mean; the mean is an integer one.
        {38, {40, 58, 62}, "{0,53,3}", {0, 0, 0}},
        // 40 is 20 from both classes; the first one decides, and its
        // tolerance (12) is too small.
        {38, {20, 60, 40}, "{0,20,1}{1,60,1}{2,40,1}", {0, 1, 2}},
        // Ruby beside small columns: 8 and 19 lie within 12 of each other,
        // but a fragment's thickness never shares a class with a text line
        // twice as thick, whichever comes first.
        {38, {8, 19, 8, 19, 19}, "{0,8,2}{1,19,3}", {0, 1, 0, 1, 1}},
        {38, {19, 9, 18}, "{0,18,2}{1,9,1}", {0, 1, 0}},
        // Fragments among themselves, and a fragment beside a line under
        // twice as thick, still join.
        {38, {6, 7, 5}, "{0,5,3}", {0, 0, 0}},
        {38, {8, 15}, "{0,11,2}", {0, 0}},
    };
    for (const Case& c : cases) {
        DrawnImage image(4, 4);
        TestContext ctx(image, RECOG_HORIZONTAL, c.charSize);
        std::vector<LineBox> lines;
        for (int t : c.thicknesses) {
            LineBox line{};
            line.thickness = t;
            line.sizeClass = -1;
            lines.push_back(line);
        }
        std::vector<SizeClass> classes(lines.size());
        int count = -1;
        GroupLinesBySize(ctx.get(), lines.data(), static_cast<int>(lines.size()), classes.data(), &count);
        EXPECT_EQ(DescribeClasses(classes.data(), count), c.classes);
        for (std::size_t l = 0; l < lines.size(); ++l) EXPECT_EQ(lines[l].sizeClass, c.memberOf[l]) << c.classes;
    }
}

class RefineTest : public testing::Test {
protected:
    void SetUp() override { gate::Reset(); }
    void TearDown() override { gate::Reset(); }
};

TEST_F(RefineTest, OneLineTallerThanFourThirdsOfTheSizeIsLeftAlone) {
    DrawnImage image = PageWithBoxes(120, 60, RisingCharacters(20));
    TestContext ctx(image);
    LineBox line = MakeLine(0, 0, 112, 52);
    SizeClass cls = {0, 52, 1};
    int count = 1;
    const auto requests = gate::RequestCount();
    EXPECT_EQ(RefineSingleClass(ctx.get(), &line, &count, &cls, 1), RECOG_OK);
    EXPECT_EQ(line.flags, 0);
    EXPECT_EQ(ctx->flags, RunUnsettled);
    EXPECT_EQ(ctx->charSize, 38);
    EXPECT_EQ(ctx->lineGap, 18);
    EXPECT_EQ(gate::RequestCount(), requests);  // no slope fit was tried
}

TEST_F(RefineTest, OneLineOfUpToFourThirdsSetsTheSizeAndIsFittedAndCorrected) {
    // Seven 8 x 8 characters rising two rows every 16 columns: slope -1/8.
    std::vector<Rect> steep;
    for (int k = 0; k < 7; ++k) steep.push_back(Rect{16 * k, 20 - 2 * k, 16 * k + 8, 28 - 2 * k});
    struct Case {
        const char* what;
        std::vector<Rect> boxes;
        int top, bottom;  // the line's rows; it spans columns 0 .. 112
        int step, charSize, lineGap;
    } cases[] = {
        // The line drifts 112 / 16 = 7 rows: the size loses them, the gap gains them.
        {"a drift of 7 rows in 50", RisingCharacters(20), 0, 50, 16, 50 - 7, 6 + 7},
        // A drift of 112 / 8 = 14 rows in 20: the size keeps half of its 20
        // (subtracting the whole drift left 6, and a steeper drift a size of
        // 0 or less, which every later size test misreads); the gap gains it all.
        {"a drift of 14 rows in 20", steep, 8, 28, 8, 10, 6 + 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawnImage image = PageWithBoxes(120, 60, c.boxes);
        TestContext ctx(image);
        LineBox line = MakeLine(0, c.top, 112, c.bottom);
        line.gapBefore = 6;
        SizeClass cls = {0, c.bottom - c.top, 1};
        int count = 1;
        EXPECT_EQ(RefineSingleClass(ctx.get(), &line, &count, &cls, 1), RECOG_OK);
        EXPECT_EQ(line.flags, LineNormal);
        EXPECT_EQ(ctx->flags, RunSlopeFitted);
        EXPECT_EQ(ctx->slantStep, c.step);
        EXPECT_EQ(ctx->charSize, c.charSize);
        EXPECT_EQ(ctx->lineGap, c.lineGap);
    }
}

TEST_F(RefineTest, ThinFragmentsOfOneClassBecomeOneStraightLine) {
    for (const bool vertical : {false, true}) {
        DrawnImage image(60, 60);
        TestContext ctx(image, vertical ? RECOG_VERTICAL : RECOG_HORIZONTAL);
        std::vector<LineBox> lines;
        if (vertical) {  // right to left
            lines = {MakeLine(40, 5, 46, 40, true), MakeLine(30, 2, 37, 30, true), MakeLine(20, 8, 25, 50, true)};
        } else {
            lines = {MakeLine(5, 10, 40, 16), MakeLine(2, 17, 30, 24), MakeLine(8, 25, 50, 30)};
        }
        std::vector<SizeClass> classes(3);
        int classCount = 0;
        int count = 3;
        GroupLinesBySize(ctx.get(), lines.data(), count, classes.data(), &classCount);
        ASSERT_EQ(classCount, 1);
        EXPECT_EQ(RefineSingleClass(ctx.get(), lines.data(), &count, classes.data(), classCount), RECOG_OK);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(ctx->flags, RunStraight);
        const LineBox& l = lines[0];
        EXPECT_EQ(l.flags, LineNormal);
        if (vertical) {
            EXPECT_EQ(Describe(Rect{l.left, l.top, l.right, l.bottom}), "[20,2,46,50]");
            EXPECT_EQ(l.thickness, 26);
        } else {
            EXPECT_EQ(Describe(Rect{l.left, l.top, l.right, l.bottom}), "[2,10,50,30]");
            EXPECT_EQ(l.thickness, 20);
        }
        EXPECT_EQ(l.length, 48);
    }
}

// Small text scanned at low resolution: lines 9 rows (columns) thick, 10
// apart, each a row of 9 x 9 characters. Together they are far thicker than
// one line may be, so they are lines of their own, not fragments of one.
TEST_F(RefineTest, ThinLinesTooFarApartForOneLineStayApart) {
    for (const bool vertical : {false, true}) {
        constexpr int kLines = 6;
        constexpr int kPitch = 19;
        std::vector<Rect> boxes;
        std::vector<LineBox> lines;
        for (int l = 0; l < kLines; ++l) {
            // Vertical text runs right to left.
            const int across = vertical ? 200 - kPitch * (l + 1) : 10 + kPitch * l;
            for (int k = 0; k < 8; ++k) {
                const int along = 10 + 12 * k;
                boxes.push_back(vertical ? Rect{across, along, across + 9, along + 9}
                                         : Rect{along, across, along + 9, across + 9});
            }
            lines.push_back(vertical ? MakeLine(across, 10, across + 9, 103, true)
                                     : MakeLine(10, across, 103, across + 9));
            lines.back().gapBefore = l == 0 ? 10 : kPitch - 9;
        }
        DrawnImage image = PageWithBoxes(210, 210, boxes);
        TestContext ctx(image, vertical ? RECOG_VERTICAL : RECOG_HORIZONTAL);
        std::vector<SizeClass> classes(kLines);
        int classCount = 0;
        int count = kLines;
        GroupLinesBySize(ctx.get(), lines.data(), count, classes.data(), &classCount);
        ASSERT_EQ(classCount, 1);
        EXPECT_EQ(RefineSingleClass(ctx.get(), lines.data(), &count, classes.data(), classCount), RECOG_OK);
        ASSERT_EQ(count, kLines) << (vertical ? "vertical" : "horizontal");
        for (int l = 0; l < kLines; ++l) {
            EXPECT_EQ(lines[l].flags, LineNormal);
            EXPECT_EQ(lines[l].thickness, 9);
        }
        EXPECT_EQ(ctx->lineGap, (10 + (kLines - 1) * (kPitch - 9)) / kLines);
    }
}

TEST_F(RefineTest, TheSlopeFitSettlesTheRun) {
    std::vector<Rect> rising = RisingCharacters(10);
    std::vector<Rect> falling;
    std::vector<Rect> level;
    for (int k = 0; k < 7; ++k) {
        falling.push_back(Rect{16 * k, 4 + k, 16 * k + 8, 12 + k});
        level.push_back(Rect{16 * k, 6, 16 * k + 8, 14});
    }
    std::vector<Rect> five(level.begin(), level.begin() + 5);
    // Six segments are the fewest a fit takes.
    std::vector<Rect> sixRising(rising.begin(), rising.begin() + 6);
    std::vector<Rect> fiveRising(rising.begin(), rising.begin() + 5);
    // Tops rise 1 per 16 columns, bottoms 1 per 8: the flatter edge counts.
    std::vector<Rect> shrinking;
    for (int k = 0; k < 7; ++k) shrinking.push_back(Rect{16 * k, 20 - k, 16 * k + 8, 40 - 2 * k});
    // Two segments of 20 rows, then five of 10: the line starts at the third
    // segment, and the first ones are too tall beside the rest for a fit.
    std::vector<Rect> tallThenHalf;
    for (int k = 0; k < 7; ++k) tallThenHalf.push_back(Rect{10 * k, 0, 10 * k + 6, k < 2 ? 20 : 10});

    // Vertical text has no start test: segments 20 and 10 rows long,
    // drifting one column left per 24 rows, are fitted all the same.
    std::vector<Rect> longThenShort;
    for (int k = 0; k < 7; ++k) longThenShort.push_back(Rect{24 * k, 10 - k, 24 * k + (k < 2 ? 20 : 10), 18 - k});

    struct Case {
        const char* what;
        bool vertical;
        std::vector<Rect> boxes;  // horizontal form
        int lineBottom;
        int flags;
        int slantStep;
        int slantSign;
    } cases[] = {
        {"five segments", false, five, 20, RunStraight, 0, 0},
        {"rising", false, rising, 20, RunSlopeFitted, 16, 1},
        {"six rising segments", false, sixRising, 20, RunSlopeFitted, 16, 1},
        {"five rising segments", false, fiveRising, 20, RunStraight, 0, 0},
        {"falling", false, falling, 20, RunSlopeFitted, 16, 0},
        {"level", false, level, 20, RunStraight, 0, 0},
        {"rising tops, steeper bottoms", false, shrinking, 48, RunSlopeFitted, 16, 1},
        {"tall then half", false, tallThenHalf, 20, RunUnsettled, 0, 0},
        {"vertical, drifting left", true, rising, 20, RunSlopeFitted, 16, 1},
        {"vertical: no start test", true, longThenShort, 20, RunSlopeFitted, 24, 1},
    };
    for (const Case& c : cases) {
        std::vector<Rect> boxes = c.boxes;
        if (c.vertical)
            for (Rect& b : boxes) b = Transpose(b);
        DrawnImage image =
            c.vertical ? PageWithBoxes(c.lineBottom, 160, boxes) : PageWithBoxes(160, c.lineBottom, boxes);
        TestContext ctx(image, c.vertical ? RECOG_VERTICAL : RECOG_HORIZONTAL);
        LineBox line = c.vertical ? MakeLine(0, 0, c.lineBottom, 160, true) : MakeLine(0, 0, 160, c.lineBottom);
        EXPECT_EQ(FitLineSlope(ctx.get(), &line, 0), RECOG_OK) << c.what;
        EXPECT_EQ(ctx->flags, c.flags) << c.what;
        EXPECT_EQ(ctx->slantStep, c.slantStep) << c.what;
        EXPECT_EQ(ctx->slantSign, c.slantSign) << c.what;
    }
}

TEST_F(RefineTest, TooFewSegmentsLeaveTheRunUnmeasuredOnlyWhenOneIsABand) {
    // A slope fit over fewer than six segments settles the run straight;
    // only a segment at least four times as long as it is thick (slanted
    // lines merged into one band) leaves the straightness in doubt.
    const std::vector<Rect> squares = {{0, 0, 8, 8}, {16, 0, 24, 8}, {32, 0, 40, 8}};
    const std::vector<Rect> band = {{0, 0, 80, 20}};
    const std::vector<Rect> nearlyBand = {{0, 0, 79, 20}};
    const std::vector<Rect> bandAndSquare = {{0, 0, 8, 8}, {20, 0, 100, 20}};
    std::vector<Rect> sixBands;
    for (int k = 0; k < 6; ++k) sixBands.push_back(Rect{90 * k, 0, 90 * k + 80, 20});
    struct Case {
        const char* what;
        std::vector<Rect> boxes;  // horizontal form
        bool inDoubt;
    } cases[] = {
        {"three squares", squares, false},
        {"one band", band, true},
        {"a band a column short of four times", nearlyBand, false},
        {"a band beside a square", bandAndSquare, true},
        {"six bands are enough to fit", sixBands, false},
    };
    for (const Case& c : cases) {
        for (const bool vertical : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.what << (vertical ? ", vertical" : ""));
            std::vector<Rect> boxes = c.boxes;
            if (vertical)
                for (Rect& b : boxes) b = Transpose(b);
            DrawnImage image = vertical ? PageWithBoxes(20, 560, boxes) : PageWithBoxes(560, 20, boxes);
            TestContext ctx(image, vertical ? RECOG_VERTICAL : RECOG_HORIZONTAL);
            LineBox line = vertical ? MakeLine(0, 0, 20, 560, true) : MakeLine(0, 0, 560, 20);
            ASSERT_EQ(FitLineSlope(ctx.get(), &line, 0), RECOG_OK);
            EXPECT_EQ(StraightForWantOfSegments(ctx.get()), c.inDoubt);
        }
    }
}

TEST_F(RefineTest, TooFewNormalLinesGiveUpWithTheSizeOfTheChosenClass) {
    struct Case {
        const char* what;
        std::vector<int> thicknesses;
        std::vector<std::uint16_t> flags;
    } cases[] = {
        {"one normal line", {30, 100, 5}, {LineNormal, LineTall, LineSmall}},
        {"normal lines outnumbered two to one", {30, 31, 100, 100, 100},
         {LineNormal, LineNormal, LineTall, LineTall, LineTall}},
    };
    for (const Case& c : cases) {
        DrawnImage image(60, 600);
        TestContext ctx(image);
        GroupedLines g(ctx.get(), c.thicknesses);
        int count = static_cast<int>(g.lines.size());
        const auto requests = gate::RequestCount();
        EXPECT_EQ(RefineLines(ctx.get(), g.lines.data(), &count, g.classes.data(), g.classCount, 1.5), RECOG_OK);
        for (std::size_t l = 0; l < g.lines.size(); ++l) EXPECT_EQ(g.lines[l].flags, c.flags[l]) << c.what << " " << l;
        EXPECT_EQ(ctx->charSize, 30) << c.what;
        EXPECT_EQ(ctx->flags, RunUnsettled) << c.what;
        EXPECT_EQ(gate::RequestCount(), requests) << c.what;  // no slope fit
    }
}

TEST_F(RefineTest, TheSizeClassAndTheSizeOnGivingUpStopAtTheirLimits) {
    // Each pair of cases lies on both sides of one limit: text classes are
    // thicker than 10 rows, a class of 19 rows or more may set the size in
    // place of the first text class, and giving up takes the size of the
    // chosen class only under 76 rows.
    struct Case {
        const char* what;
        int charSize;
        std::vector<int> thicknesses;
        int size;  // charSize afterwards
    } cases[] = {
        {"no class above 10 rows: nothing changes", 15, {10, 3}, 15},
        {"a class of 11 rows is text; one line of it gives up", 15, {11, 3}, 11},
        {"a class of 19 rows, nearer the size, is chosen", 20, {11, 19}, 19},
        {"a class of 18 rows is not", 20, {11, 18}, 11},
        {"giving up on a class of 75 rows takes its size", 38, {75, 200, 5}, 75},
        {"giving up on a class of 76 rows keeps the size", 38, {76, 200, 5}, 38},
    };
    for (const Case& c : cases) {
        DrawnImage image(60, 400);
        TestContext ctx(image, RECOG_HORIZONTAL, c.charSize);
        GroupedLines g(ctx.get(), c.thicknesses);
        int count = static_cast<int>(g.lines.size());
        ASSERT_EQ(g.classCount, count) << c.what << ": one class per line";
        EXPECT_EQ(RefineLines(ctx.get(), g.lines.data(), &count, g.classes.data(), g.classCount, 1.5), RECOG_OK)
            << c.what;
        EXPECT_EQ(ctx->charSize, c.size) << c.what;
    }
}

TEST_F(RefineTest, AFewLinesTwiceAsThickAsAMoreCrowdedClassDoNotSetTheSize) {
    // Lines held together by a tall head (50 rows), nearer the start size
    // than the text's own class of 20 rows: the more crowded class sets the
    // size and the thick lines are tall; none of the text lines is small
    // (with the size at 50, a text line of 20 rows or less was small and
    // removed). Two thick lines against two text lines are not outweighed.
    struct Case {
        std::vector<int> thicknesses;
        int size;
    } cases[] = {
        {{50, 20, 20, 20}, 20},
        {{50, 20, 20}, 20},
        {{50, 50, 20, 20, 20}, 20},
        {{50, 50, 20, 20}, 50},
        // Columns of a low-resolution scan under the two columns' joined
        // top: the crowded class's truncated running mean comes to 10.
        {{32, 11, 13, 11, 10, 11, 11, 11, 11, 11, 12, 11}, 10},
    };
    for (const Case& c : cases) {
        DrawnImage image(60, 400);
        TestContext ctx(image, RECOG_HORIZONTAL, 38);
        GroupedLines g(ctx.get(), c.thicknesses);
        int count = static_cast<int>(g.lines.size());
        ASSERT_EQ(g.classCount, 2);
        ASSERT_EQ(RefineLines(ctx.get(), g.lines.data(), &count, g.classes.data(), g.classCount, 1.5), RECOG_OK);
        EXPECT_EQ(ctx->charSize, c.size) << c.thicknesses.size();
        if (c.size != 50) {
            for (int l = 0; l < count; ++l) {
                EXPECT_EQ(g.lines[l].flags, g.lines[l].thickness >= 2 * c.size ? LineTall : LineNormal) << l;
            }
        }
    }
}

TEST_F(RefineTest, EnoughNormalLinesFitTheBestOneAndCorrectForItsDrift) {
    // Two text lines of one class and a thin line of its own; the first
    // line scores highest and carries the rising characters.
    DrawnImage image = PageWithBoxes(120, 60, RisingCharacters(10));
    TestContext ctx(image);
    std::vector<LineBox> lines = {MakeLine(0, 0, 112, 20), MakeLine(0, 26, 100, 46), MakeLine(0, 50, 100, 53)};
    lines[1].gapBefore = 6;
    lines[2].gapBefore = 4;
    int count = 3;
    std::vector<SizeClass> classes(3);
    int classCount = 0;
    GroupLinesBySize(ctx.get(), lines.data(), count, classes.data(), &classCount);
    ASSERT_EQ(classCount, 2);
    EXPECT_EQ(RefineLines(ctx.get(), lines.data(), &count, classes.data(), classCount, 1.5), RECOG_OK);
    EXPECT_EQ(lines[0].flags, LineNormal);
    EXPECT_EQ(lines[1].flags, LineNormal);
    EXPECT_EQ(lines[2].flags, LineSmall);
    EXPECT_EQ(ctx->flags, RunSlopeFitted);
    EXPECT_EQ(ctx->slantStep, 16);
    EXPECT_EQ(ctx->charSize, 20 - 112 / 16);
    EXPECT_EQ(ctx->lineGap, 6 + 112 / 16);
}

TEST_F(RefineTest, AThinLineJustBeforeANormalOneIsJoinedToIt) {
    // Thicknesses 4, 20, 20 in a straight run: the 4 is a class of its own
    // and small; the next line takes it in when the two fit within the
    // tall limit (30) and the normal line spans it.
    struct Case {
        const char* what;
        bool vertical;
        int thinLeft;  // along the line
        bool joined;
    } cases[] = {
        {"horizontal", false, 10, true},
        {"vertical", true, 10, true},
        {"thin line reaching past the normal one", false, 2, false},
    };
    for (const Case& c : cases) {
        DrawnImage image(100, 100);
        TestContext ctx(image, c.vertical ? RECOG_VERTICAL : RECOG_HORIZONTAL);
        ctx->flags = RunStraight;
        std::vector<LineBox> lines;
        if (c.vertical) {  // right to left
            lines = {MakeLine(86, c.thinLeft, 90, 40, true), MakeLine(64, 5, 84, 55, true),
                     MakeLine(30, 5, 50, 55, true)};
        } else {
            lines = {MakeLine(c.thinLeft, 10, 40, 14), MakeLine(5, 16, 55, 36), MakeLine(5, 50, 55, 70)};
        }
        lines[0].gapBefore = 9;
        lines[1].gapBefore = 2;
        int count = 3;
        std::vector<SizeClass> classes(3);
        int classCount = 0;
        GroupLinesBySize(ctx.get(), lines.data(), count, classes.data(), &classCount);
        EXPECT_EQ(RefineLines(ctx.get(), lines.data(), &count, classes.data(), classCount, 1.5), RECOG_OK);
        EXPECT_EQ(lines[0].flags, LineSmall) << c.what;
        EXPECT_EQ(lines[1].flags, LineNormal) << c.what;
        const LineBox& l = lines[1];
        if (!c.joined) {
            EXPECT_EQ(l.thickness, 20) << c.what;
            EXPECT_EQ(l.gapBefore, 2) << c.what;
            continue;
        }
        EXPECT_EQ(l.thickness, 26) << c.what;
        EXPECT_EQ(l.gapBefore, 9) << c.what;
        EXPECT_EQ(Describe(Rect{l.left, l.top, l.right, l.bottom}), c.vertical ? "[64,5,90,55]" : "[5,10,55,36]")
            << c.what;
    }
}

// Every allocation of the fit, alone and inside each refinement, failed in
// turn: status 4, no segments, nothing leaked.
TEST_F(RefineTest, EveryFailedAllocationGivesFourAndLeavesNothingBehind) {
    enum Operation { Fit, FitVertical, Several, Single };
    for (const Operation op : {Fit, FitVertical, Several, Single}) {
        std::vector<Rect> boxes = RisingCharacters(10);
        if (op == FitVertical)
            for (Rect& b : boxes) b = Transpose(b);
        DrawnImage image = op == FitVertical ? PageWithBoxes(60, 120, boxes) : PageWithBoxes(120, 60, boxes);
        int failures = 0;
        for (int n = 0;; ++n) {
            TestContext ctx(image, op == FitVertical ? RECOG_VERTICAL : RECOG_HORIZONTAL);
            std::vector<LineBox> lines = {MakeLine(0, 0, 112, 20), MakeLine(0, 26, 100, 46), MakeLine(0, 50, 100, 53)};
            if (op == FitVertical) lines[0] = MakeLine(0, 0, 20, 112, true);
            std::vector<SizeClass> classes(3);
            int classCount = 0;
            int count = op == Single ? 1 : 3;
            GroupLinesBySize(ctx.get(), lines.data(), count, classes.data(), &classCount);
            const auto live = gate::LiveBlocks();
            gate::FailRequest(n);
            int status = RECOG_OK;
            switch (op) {
            case Fit:
            case FitVertical: status = FitLineSlope(ctx.get(), lines.data(), 0); break;
            case Several:
                status = RefineLines(ctx.get(), lines.data(), &count, classes.data(), classCount, 1.5);
                break;
            case Single: status = RefineSingleClass(ctx.get(), lines.data(), &count, classes.data(), classCount); break;
            }
            gate::FailRequest(-1);
            if (status == RECOG_OK) {
                EXPECT_EQ(ctx->flags, RunSlopeFitted) << op;
                break;
            }
            ++failures;
            EXPECT_EQ(status, RECOG_NO_MEMORY) << op << " request " << n;
            EXPECT_EQ(ctx->segmentCount, 0) << op;
            EXPECT_EQ(ctx->segments, nullptr) << op;
            EXPECT_EQ(gate::LiveBlocks(), live) << op;
        }
        // The builder's scratch and kept boxes, then the fit's points.
        EXPECT_EQ(failures, 3) << op;
    }
}

}  // namespace
}  // namespace vorudizo::test
