// SplitByGapTrace: a tall line cut into lines flagged LineHasCuts whose
// cut lists hold the bounds of every chunk, level and along a slant, in
// both text directions; the cut lists read back by the cut-line segment
// builders; the lines it leaves alone (no chunk, one text line, pieces of
// implausible thickness, a character bridging a gap); its limit of 100 cut
// lines; and every allocation failure, after which nothing has changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/line_analysis.h"
#include "base/memory.h"
#include "drawn_image.h"
#include "segments/segments.h"
#include "slant_fixture.h"
#include "step_codes.h"

namespace vorudizo {
namespace {

using test::DrawnImage;
using test::slant::Describe;
using test::slant::LineList;
using test::slant::MakeLine;
using test::slant::Rotated;
using test::slant::RotatedBox;
using test::slant::SameLine;
using test::slant::SlantContext;
using test::slant::SlantedLines;

// Two lines of characters four pixels square, two rows apart; with
// charSize 5 every chunk holds one character of each line.
const std::vector<std::string> kTwoLevelLines = {
    "..............................",  // 0
    "####.####.####.####.####.####.",  // 1
    "####.####.####.####.####.####.",
    "####.####.####.####.####.####.",
    "####.####.####.####.####.####.",  // 4
    "..............................",  // 5
    "..............................",
    "####.####.####.####.####.####.",  // 7
    "####.####.####.####.####.####.",
    "####.####.####.####.####.####.",
    "####.####.####.####.####.####.",  // 10
    "..............................",
};
constexpr Rect kTwoLevelBox = {0, 1, 30, 11};

struct Bounds {
    std::vector<int> first, end;
    bool operator==(const Bounds& o) const { return first == o.first && end == o.end; }
};

std::ostream& operator<<(std::ostream& out, const Bounds& b) {
    out << "first";
    for (int v : b.first) out << " " << v;
    out << " / end";
    for (int v : b.end) out << " " << v;
    return out;
}

Bounds BoundsOf(const LineBox& line, int chunks) {
    Bounds b;
    for (int j = 0; j < chunks; ++j) {
        b.first.push_back(line.cutList[j].first);
        b.end.push_back(line.cutList[j].end);
    }
    return b;
}

Bounds Level(int chunks, int first, int end) {
    return Bounds{std::vector<int>(chunks, first), std::vector<int>(chunks, end)};
}

std::vector<std::string> SegmentsOf(RegionContext* ctx, LineBox* lines, int index, bool vertical) {
    const int status = vertical ? BuildCutRowSegments(ctx, lines, index) : BuildCutColumnSegments(ctx, lines, index);
    EXPECT_EQ(status, 0);
    std::vector<std::string> out;
    for (int i = 0; i < ctx->segmentCount; ++i) {
        const SegmentBox& s = ctx->segments[i];
        out.push_back("[" + std::to_string(s.left) + "," + std::to_string(s.top) + "," + std::to_string(s.right) +
                      "," + std::to_string(s.bottom) + "]");
    }
    GateRelease(ctx->segments);
    ctx->segments = nullptr;
    ctx->segmentCount = 0;
    return out;
}

TEST(SplitByGapTrace, LevelGapGivesCutLinesWithEqualBoundsInEveryChunk) {
    // Vertical text holds a column's right bound first and its left bound
    // second; the columns of the turned page are 7..10 and 1..4.
    DrawnImage rows(kTwoLevelLines);
    DrawnImage columns = Rotated(rows);
    struct Case {
        const char* what;
        DrawnImage* page;
        Rect box;
        int direction;
        Bounds want[2];
        std::vector<std::string> firstSegments[2];
    };
    const Case cases[] = {
        {"horizontal", &rows, kTwoLevelBox, RECOG_HORIZONTAL, {Level(6, 1, 5), Level(6, 5, 11)},
         {{"[0,1,4,5]", "[5,1,9,5]"}, {"[0,7,4,11]", "[5,7,9,11]"}}},
        {"vertical", &columns, RotatedBox(rows, kTwoLevelBox), RECOG_VERTICAL, {Level(6, 11, 7), Level(6, 7, 1)},
         {{"[7,0,11,4]", "[7,5,11,9]"}, {"[1,0,5,4]", "[1,5,5,9]"}}},
    };
    for (const Case& c : cases) {
        const bool vertical = c.direction == RECOG_VERTICAL;
        RegionContext ctx = SlantContext(*c.page, 5, RunStraight, c.direction);
        gate::Reset();
        {
            LineList list({MakeLine({0, 0, 2, 2}, vertical, LineNormal), MakeLine(c.box, vertical),
                           MakeLine({3, 3, 5, 5}, vertical, LineNormal)});
            const std::vector<LineBox> before = list.Copy();
            ASSERT_EQ(test::Code(SplitByGapTrace(&ctx, &list.lines, 1, &list.count)), 1) << c.what;
            ASSERT_EQ(list.count, 4) << c.what;
            EXPECT_TRUE(SameLine(list.lines[0], before[0])) << c.what;
            EXPECT_TRUE(SameLine(list.lines[3], before[2])) << c.what;
            for (int i = 0; i < 4; ++i) EXPECT_EQ(list.lines[i].index, i) << c.what;
            for (int k = 0; k < 2; ++k) {
                const LineBox& cut = list.lines[1 + k];
                EXPECT_EQ(cut.flags, LineHasCuts) << c.what << " " << Describe(cut);
                ASSERT_NE(cut.cutList, nullptr) << c.what;
                EXPECT_EQ(BoundsOf(cut, 6), c.want[k]) << c.what << " cut line " << k;
                // The record carries chunk 0's bounds and the line's length.
                const int near = vertical ? cut.right : cut.top;
                const int far = vertical ? cut.left : cut.bottom;
                EXPECT_EQ(near, cut.cutList[0].first) << c.what;
                EXPECT_EQ(far, cut.cutList[0].end) << c.what;
                EXPECT_EQ(cut.thickness, vertical ? cut.right - cut.left : cut.bottom - cut.top) << c.what;
                EXPECT_EQ(vertical ? cut.bottom - cut.top : cut.right - cut.left, 30) << c.what;
                // The segment builders read each cut line's chunks back: the
                // characters of that line only, all of their pixels.
                const std::vector<std::string> segments = SegmentsOf(&ctx, list.lines, 1 + k, vertical);
                ASSERT_EQ(segments.size(), 6u) << c.what << " cut line " << k;
                EXPECT_EQ(std::vector<std::string>(segments.begin(), segments.begin() + 2), c.firstSegments[k])
                    << c.what << " cut line " << k;
            }
        }
        EXPECT_EQ(gate::LiveBlocks(), 0) << c.what;
    }
}

TEST(SplitByGapTrace, SlantedGapGivesBoundsThatStepAlongTheSlant) {
    // Lines three rows thick, two rows apart, one row higher every 20
    // columns; charSize 4 gives 15 chunks and the region's step is 20, so
    // the edges move one row every five chunks. Without a fitted slope the
    // first line starts at the box's top and rises from there; with one,
    // its start is first moved down onto the ink along the slant.
    DrawnImage page = SlantedLines{60, 20, 2, 3, 2, 5, 20, true}.Draw();
    const std::vector<int> gap = {8, 8, 8, 8, 8, 7, 7, 7, 7, 7, 7, 6, 6, 6, 6};
    const std::vector<int> closing = {13, 13, 13, 13, 13, 12, 12, 12, 12, 12, 11, 11, 11, 11, 11};
    struct Case {
        const char* what;
        std::uint16_t run;
        std::vector<int> start;
    };
    const Case cases[] = {
        {"slanted run", RunSlanted, {3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1}},
        {"fitted slope", RunSlopeFitted, {5, 5, 5, 5, 5, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        RegionContext ctx = SlantContext(page, 4, c.run);
        ctx.slantSign = 1;
        ctx.slantStep = 20;
        LineList list({MakeLine({0, 3, 60, 13}, false)});
        ASSERT_EQ(test::Code(SplitByGapTrace(&ctx, &list.lines, 0, &list.count)), 1) << c.what;
        ASSERT_EQ(list.count, 2) << c.what;
        EXPECT_EQ(BoundsOf(list.lines[0], 15), (Bounds{c.start, gap})) << c.what;
        EXPECT_EQ(BoundsOf(list.lines[1], 15), (Bounds{gap, closing})) << c.what;
        EXPECT_EQ(list.lines[0].top, c.start[0]) << c.what;
        EXPECT_EQ(list.lines[1].bottom, 13) << c.what;
    }
}

TEST(SplitByGapTrace, ZeroStepOfASlantedRegionIsRaisedToOne) {
    DrawnImage page(kTwoLevelLines);
    RegionContext ctx = SlantContext(page, 5, RunSlanted);
    ctx.slantSign = 1;
    ctx.slantStep = 0;
    LineList list({MakeLine(kTwoLevelBox, false)});
    ASSERT_EQ(test::Code(SplitByGapTrace(&ctx, &list.lines, 0, &list.count)), 1);
    EXPECT_EQ(ctx.slantStep, 1);
    // At step 1 the edges rise five rows per chunk of five columns, and stop
    // at the image's top row.
    EXPECT_EQ(BoundsOf(list.lines[0], 6).first, (std::vector<int>{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(BoundsOf(list.lines[1], 6).end, (std::vector<int>{11, 6, 1, 0, 0, 0}));
}

TEST(SplitByGapTrace, LinesItLeavesAlone) {
    DrawnImage two(kTwoLevelLines);
    // A line of one row below the gap, and two blank rows before the box
    // ends: the gap under it leaves a remainder of one row.
    DrawnImage thinLast({
        "..............................",
        "####.####.####.####.####.####.",
        "####.####.####.####.####.####.",
        "####.####.####.####.####.####.",
        "####.####.####.####.####.####.",
        "..............................",
        "..............................",
        "####.####.####.####.####.####.",
        "..............................",
        "..............................",
    });
    // Three lines; a tall character bridges the first or the second gap in
    // chunk 3, where no detour gets past it.
    auto threeLines = [](int bridgeTop) {
        DrawnImage page(30, 18);
        for (int l = 0; l < 3; ++l)
            for (int c = 0; c < 6; ++c) page.fill(5 * c, 1 + 6 * l, 5 * c + 4, 5 + 6 * l);
        if (bridgeTop >= 0) page.fill(15, bridgeTop, 20, bridgeTop + 10);
        return page;
    };
    DrawnImage firstGapBridged = threeLines(1);
    DrawnImage secondGapBridged = threeLines(7);
    struct Case {
        const char* what;
        DrawnImage* page;
        Rect box;
        int charSize;
    };
    const Case cases[] = {
        {"no chunk: charSize over the line's length", &two, kTwoLevelBox, 31},
        {"no character size", &two, kTwoLevelBox, 0},
        {"a single text line", &two, {0, 1, 30, 5}, 5},
        {"a cut line over 1.5 character sizes", &two, kTwoLevelBox, 2},
        {"a remainder of 1.5 character sizes", &two, kTwoLevelBox, 4},
        {"a remainder of under half a character size", &thinLast, {0, 1, 30, 9}, 5},
        {"a character bridging the first gap", &firstGapBridged, {0, 1, 30, 17}, 5},
        {"a character bridging the second gap", &secondGapBridged, {0, 1, 30, 17}, 5},
    };
    for (const Case& c : cases) {
        RegionContext ctx = SlantContext(*c.page, c.charSize, RunStraight);
        const std::int64_t live = gate::LiveBlocks();
        LineList list({MakeLine(c.box, false)});
        const std::vector<LineBox> before = list.Copy();
        LineBox* const pointer = list.lines;
        EXPECT_EQ(test::Code(SplitByGapTrace(&ctx, &list.lines, 0, &list.count)), 2) << c.what;
        EXPECT_EQ(list.lines, pointer) << c.what;
        ASSERT_EQ(list.count, 1) << c.what;
        EXPECT_TRUE(SameLine(list.lines[0], before[0])) << c.what;
        EXPECT_EQ(gate::LiveBlocks(), live + 1) << c.what << ": only the list itself is held";
    }
    // Without a bridge the three lines are found.
    DrawnImage open = threeLines(-1);
    RegionContext ctx = SlantContext(open, 5, RunStraight);
    LineList list({MakeLine({0, 1, 30, 17}, false)});
    EXPECT_EQ(test::Code(SplitByGapTrace(&ctx, &list.lines, 0, &list.count)), 1);
    EXPECT_EQ(list.count, 3);
}

TEST(SplitByGapTrace, RecordsAtMostOneHundredCutLines) {
    // Lines two rows thick one row apart in a single chunk of charSize 3:
    // each cut line is three rows (the first two) and the last one closes
    // at the box's bottom.
    for (const int lines : {100, 101}) {
        DrawnImage page(3, 3 * lines);
        for (int l = 0; l < lines; ++l) page.fill(0, 3 * l, 3, 3 * l + 2);
        RegionContext ctx = SlantContext(page, 3, RunStraight);
        const std::int64_t live = gate::LiveBlocks();
        {
            LineList list({MakeLine({0, 0, 3, 3 * lines - 1}, false)});
            LineBox* const pointer = list.lines;
            const int result = test::Code(SplitByGapTrace(&ctx, &list.lines, 0, &list.count));
            if (lines == 100) {
                EXPECT_EQ(result, 1);
                ASSERT_EQ(list.count, 100);
                EXPECT_EQ(list.lines[99].top, 3 * 99 - 1);
                EXPECT_EQ(list.lines[99].bottom, 3 * 100 - 1);
            } else {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(list.lines, pointer);
                EXPECT_EQ(list.count, 1);
            }
        }
        EXPECT_EQ(gate::LiveBlocks(), live) << lines << " lines";
    }
}

TEST(SplitByGapTrace, EveryAllocationFailureGivesZeroAndChangesNothing) {
    DrawnImage rows(kTwoLevelLines);
    DrawnImage columns = Rotated(rows);
    DrawnImage slanted = SlantedLines{60, 20, 2, 3, 2, 5, 20, true}.Draw();
    struct Case {
        const char* what;
        DrawnImage* page;
        Rect box;
        int charSize;
        std::uint16_t run;
        int direction;
    };
    const Case cases[] = {
        {"level, horizontal", &rows, kTwoLevelBox, 5, RunStraight, RECOG_HORIZONTAL},
        {"level, vertical", &columns, RotatedBox(rows, kTwoLevelBox), 5, RunStraight, RECOG_VERTICAL},
        {"slanted", &slanted, {0, 3, 60, 13}, 4, RunSlanted, RECOG_HORIZONTAL},
    };
    for (const Case& c : cases) {
        const bool vertical = c.direction == RECOG_VERTICAL;
        RegionContext ctx = SlantContext(*c.page, c.charSize, c.run, c.direction);
        ctx.slantSign = 1;
        ctx.slantStep = 20;
        const std::vector<LineBox> lines = {MakeLine({0, 0, 2, 2}, vertical, LineNormal), MakeLine(c.box, vertical)};
        std::uint64_t total = 0;
        {
            LineList list(lines);
            gate::Reset();
            ASSERT_EQ(test::Code(SplitByGapTrace(&ctx, &list.lines, 1, &list.count)), 1) << c.what;
            total = gate::RequestCount();
        }
        for (std::uint64_t n = 0; n < total; ++n) {
            const std::int64_t live = gate::LiveBlocks();
            {
                LineList list(lines);
                const std::vector<LineBox> before = list.Copy();
                LineBox* const pointer = list.lines;
                gate::Reset();
                gate::FailRequest(static_cast<std::int64_t>(n));
                EXPECT_EQ(test::Code(SplitByGapTrace(&ctx, &list.lines, 1, &list.count)), 0) << c.what << ": request " << n;
                gate::Reset();
                EXPECT_EQ(list.lines, pointer) << c.what << ": request " << n;
                ASSERT_EQ(list.count, 2) << c.what << ": request " << n;
                for (int i = 0; i < 2; ++i) EXPECT_TRUE(SameLine(list.lines[i], before[i])) << c.what;
            }
            EXPECT_EQ(gate::LiveBlocks(), live) << c.what << ": request " << n;
        }
    }
}

}  // namespace
}  // namespace vorudizo
