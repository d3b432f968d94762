// ResplitAlongSlant: a tall line cut along the slant measured on it into
// lines flagged LineOwnSlant with that step, in both text directions; the
// sense taken over in straight runs and checked against the region's
// elsewhere; the hand-over to the gap trace when the far edge stays inked;
// the cuts that leave the line alone; a measured step of 0; and every
// allocation failure, after which the list and the context's step are as
// they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/line_analysis.h"
#include "base/memory.h"
#include "drawn_image.h"
#include "slant_fixture.h"
#include "step_codes.h"

namespace vorudizo {
namespace {

using test::DrawnImage;
using test::slant::Describe;
using test::slant::kRisingPicture;
using test::slant::kStairBox;
using test::slant::LineList;
using test::slant::MakeLine;
using test::slant::Mirrored;
using test::slant::Rotated;
using test::slant::RotatedBox;
using test::slant::SameLine;
using test::slant::SlantContext;
using test::slant::SlantedLines;

constexpr int kRegionStep = 7;  // the region's own step, different from every line's

// A neighbour on either side of the examined line, so the replacement
// shows where it went.
std::vector<LineBox> AroundTallLine(const Rect& box, bool vertical) {
    return {MakeLine({0, 0, 2, 2}, vertical, LineNormal), MakeLine(box, vertical),
            MakeLine({3, 3, 5, 5}, vertical, LineNormal)};
}

// Extent across the reading direction, the part the cut decides.
std::string Across(const LineBox& l, bool vertical) {
    return vertical ? "columns " + std::to_string(l.left) + ".." + std::to_string(l.right)
                    : "rows " + std::to_string(l.top) + ".." + std::to_string(l.bottom);
}

void ExpectSameList(const LineList& list, const std::vector<LineBox>& before, LineBox* pointer, const char* what) {
    EXPECT_EQ(list.lines, pointer) << what;
    ASSERT_EQ(list.count, static_cast<int>(before.size())) << what;
    for (int i = 0; i < list.count; ++i)
        EXPECT_TRUE(SameLine(list.lines[i], before[i])) << what << ": line " << i << " " << Describe(list.lines[i]);
}

TEST(ResplitAlongSlant, CutsTheLineAlongItsOwnSlantIntoLinesThatCarryIt) {
    // The stair's gap gives step 4; each line is found at its left end.
    DrawnImage rising(kRisingPicture);
    DrawnImage columns = Rotated(rising);
    struct Case {
        const char* what;
        DrawnImage* page;
        Rect box;
        int direction;
        int regionSign;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"horizontal", &rising, kStairBox, RECOG_HORIZONTAL, 1, {"rows 6..10", "rows 12..16"}},
        {"vertical", &columns, RotatedBox(rising, kStairBox), RECOG_VERTICAL, 0, {"columns 7..11", "columns 1..5"}},
    };
    for (const Case& c : cases) {
        const bool vertical = c.direction == RECOG_VERTICAL;
        RegionContext ctx = SlantContext(*c.page, 4, RunSlanted, c.direction);
        ctx.slantSign = c.regionSign;
        ctx.slantStep = kRegionStep;
        gate::Reset();
        {
            LineList list(AroundTallLine(c.box, vertical));
            const std::vector<LineBox> before = list.Copy();
            ASSERT_EQ(test::Code(ResplitAlongSlant(&ctx, &list.lines, 1, &list.count)), 1) << c.what;
            ASSERT_EQ(list.count, 4) << c.what;
            EXPECT_TRUE(SameLine(list.lines[0], before[0])) << c.what;
            EXPECT_TRUE(SameLine(list.lines[3], before[2])) << c.what;
            std::vector<std::string> across;
            for (int i = 0; i < list.count; ++i) EXPECT_EQ(list.lines[i].index, i) << c.what;
            for (int i = 1; i <= 2; ++i) {
                EXPECT_EQ(list.lines[i].flags, LineOwnSlant) << c.what << " " << Describe(list.lines[i]);
                EXPECT_EQ(list.lines[i].slantStep, 4) << c.what;
                across.push_back(Across(list.lines[i], vertical));
            }
            EXPECT_EQ(across, c.want) << c.what;
            EXPECT_EQ(ctx.slantStep, kRegionStep) << c.what;
            EXPECT_EQ(ctx.slantSign, c.regionSign) << c.what;
        }
        EXPECT_EQ(gate::LiveBlocks(), 0) << c.what;
    }
}

TEST(ResplitAlongSlant, StraightRunTakesTheSenseOfTheLine) {
    DrawnImage rising(kRisingPicture);
    DrawnImage falling(Mirrored(kRisingPicture));
    struct Case {
        const char* what;
        DrawnImage* page;
        int signBefore;
        int signAfter;
    };
    const Case cases[] = {
        {"rising line", &rising, 0, 1},
        {"falling line", &falling, 1, 0},
    };
    for (const Case& c : cases) {
        RegionContext ctx = SlantContext(*c.page, 4, RunStraight);
        ctx.slantSign = c.signBefore;
        ctx.slantStep = kRegionStep;
        LineList list({MakeLine(kStairBox, false)});
        EXPECT_EQ(test::Code(ResplitAlongSlant(&ctx, &list.lines, 0, &list.count)), 1) << c.what;
        EXPECT_EQ(list.count, 2) << c.what;
        EXPECT_EQ(ctx.slantSign, c.signAfter) << c.what;
        EXPECT_EQ(ctx.slantStep, kRegionStep) << c.what;
    }
}

TEST(ResplitAlongSlant, LineWithoutTheRegionsSlantStaysWithoutProfileWork) {
    // Only the slant measure allocates: its work array is the one request.
    DrawnImage rising(kRisingPicture);
    DrawnImage falling(Mirrored(kRisingPicture));
    DrawnImage level({
        "........................",
        "########################",
        "########################",
        "########################",
        "........................",
        "........................",
        "########################",
        "########################",
        "########################",
        "........................",
    });
    struct Case {
        const char* what;
        DrawnImage* page;
        Rect box;
        std::uint16_t run;
        int regionSign;
    };
    const Case cases[] = {
        {"rising line in a falling region", &rising, kStairBox, RunSlanted, 0},
        {"falling line in a rising region", &falling, kStairBox, RunSlopeFitted, 1},
        {"level lines", &level, {0, 1, 24, 9}, RunSlanted, 1},
    };
    for (const Case& c : cases) {
        RegionContext ctx = SlantContext(*c.page, 4, c.run);
        ctx.slantSign = c.regionSign;
        ctx.slantStep = kRegionStep;
        LineList list(AroundTallLine(c.box, false));
        const std::vector<LineBox> before = list.Copy();
        LineBox* const pointer = list.lines;
        const std::int64_t live = gate::LiveBlocks();
        gate::Reset();
        EXPECT_EQ(test::Code(ResplitAlongSlant(&ctx, &list.lines, 1, &list.count)), 2) << c.what;
        EXPECT_EQ(gate::RequestCount(), 1u) << c.what;
        EXPECT_EQ(gate::LiveBlocks(), live) << c.what;
        ExpectSameList(list, before, pointer, c.what);
        EXPECT_EQ(ctx.slantSign, c.regionSign) << c.what;
        EXPECT_EQ(ctx.slantStep, kRegionStep) << c.what;
    }
}

// Lines three rows thick and two apart, one row higher every 20 columns;
// with charSize 4 the gap between them measures step 20.
SlantedLines GentleLines() { return SlantedLines{60, 20, 2, 3, 2, 5, 20, true}; }
constexpr Rect kGentleBox = {0, 3, 60, 13};

TEST(ResplitAlongSlant, FarEdgeInkedForHalfACharacterHandsTheLineToTheGapTrace) {
    // A descender below the lower line keeps the slanted path under the
    // box inked for both rows of half a character: the straight cut along
    // the slant cannot open the box, and the gap trace cuts it instead,
    // chunk by chunk along the line's step (4 pixels per chunk over 20).
    struct Case {
        const char* what;
        bool descender;
        std::uint16_t flags;
    };
    const Case cases[] = {
        {"open far edge", false, LineOwnSlant},
        {"inked far edge", true, LineHasCuts},
    };
    for (const Case& c : cases) {
        DrawnImage page = GentleLines().Draw();
        if (c.descender) page.fill(36, 12, 45, 13);
        RegionContext ctx = SlantContext(page, 4, RunSlanted);
        ctx.slantSign = 1;
        ctx.slantStep = kRegionStep;
        LineList list({MakeLine(kGentleBox, false)});
        ASSERT_EQ(test::Code(ResplitAlongSlant(&ctx, &list.lines, 0, &list.count)), 1) << c.what;
        ASSERT_EQ(list.count, 2) << c.what;
        for (int i = 0; i < 2; ++i) EXPECT_EQ(list.lines[i].flags, c.flags) << c.what << " line " << i;
        if (c.descender) {
            std::vector<int> firstRows;
            for (int j = 0; j < 15; ++j) firstRows.push_back(list.lines[0].cutList[j].first);
            EXPECT_EQ(firstRows, (std::vector<int>{3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1}));
        }
        EXPECT_EQ(ctx.slantStep, kRegionStep) << c.what;
    }
}

TEST(ResplitAlongSlant, CutIntoOnlySmallOrOnlyTallPiecesLeavesTheLine) {
    DrawnImage stair(kRisingPicture);
    SlantedLines thin{80, 24, 2, 3, 3, 5, 20, true};
    DrawnImage thinPage = thin.Draw();
    struct Case {
        const char* what;
        DrawnImage* page;
        Rect box;
        int charSize;
    };
    const Case cases[] = {
        {"four-row lines at charSize 2 are tall", &stair, kStairBox, 2},
        {"three-row lines at charSize 8 are small", &thinPage, {0, 2, 80, 14}, 8},
    };
    for (const Case& c : cases) {
        RegionContext ctx = SlantContext(*c.page, c.charSize, RunSlanted);
        ctx.slantSign = 1;
        ctx.slantStep = kRegionStep;
        const std::int64_t live = gate::LiveBlocks();
        LineList list({MakeLine(c.box, false)});
        const std::vector<LineBox> before = list.Copy();
        LineBox* const pointer = list.lines;
        EXPECT_EQ(test::Code(ResplitAlongSlant(&ctx, &list.lines, 0, &list.count)), 2) << c.what;
        ExpectSameList(list, before, pointer, c.what);
        EXPECT_EQ(ctx.slantStep, kRegionStep) << c.what;
        EXPECT_EQ(gate::LiveBlocks(), live + 1) << c.what << ": only the list itself is held";
    }
}

TEST(ResplitAlongSlant, MeasuredStepOfZeroIsFollowedAsOne) {
    // Steep broken strokes in small print: the gap shifts by more rows than
    // the box is wide, so the measured step truncates to 0, which no
    // slanted test can follow.
    DrawnImage page({
        "..............",
        "............##",
        "............##",
        "..........##..",
        "..........##..",
        "..............",
        ".........#....",
        ".........#...#",
        ".......#.....#",
        ".......#...#..",
        "...........#..",
        "....##........",
        "....##..##....",
        "..#.....##....",
        "..#...##......",
        "......##......",
        "##............",
        "##..#.........",
        "....#.........",
        "..##..........",
        "..##..........",
    });
    RegionContext ctx = SlantContext(page, 2, RunSlanted);
    ctx.slantSign = 1;
    ctx.slantStep = kRegionStep;
    int step = -1;
    ASSERT_EQ(test::Code(EstimateSlant(&ctx, 0, 0, 14, 21, &step)), 1);
    ASSERT_EQ(step, 0);
    LineList list({MakeLine({0, 0, 14, 21}, false)});
    ASSERT_EQ(test::Code(ResplitAlongSlant(&ctx, &list.lines, 0, &list.count)), 1);
    int ownSlant = 0;
    for (int i = 0; i < list.count; ++i) {
        if (list.lines[i].flags != LineOwnSlant) continue;
        ++ownSlant;
        EXPECT_EQ(list.lines[i].slantStep, 1) << Describe(list.lines[i]);
    }
    EXPECT_GT(ownSlant, 0);
    EXPECT_EQ(ctx.slantStep, kRegionStep);
}

TEST(ResplitAlongSlant, EveryAllocationFailureLeavesListAndStepAsTheyWere) {
    // The slant measure's failure answers 0; the re-split's own answer 4;
    // the gap trace's (after a hand-over) answer 0.
    DrawnImage stair(kRisingPicture);
    DrawnImage gentle = GentleLines().Draw();
    gentle.fill(36, 12, 45, 13);
    struct Case {
        const char* what;
        DrawnImage* page;
        Rect box;
        int charSize;
        int laterFailure;
    };
    const Case cases[] = {
        {"straight cut along the slant", &stair, kStairBox, 4, RECOG_NO_MEMORY},
        {"hand-over to the gap trace", &gentle, kGentleBox, 4, 0},
    };
    for (const Case& c : cases) {
        RegionContext ctx = SlantContext(*c.page, c.charSize, RunSlanted);
        ctx.slantSign = 1;
        ctx.slantStep = kRegionStep;
        std::uint64_t total = 0;
        {
            LineList list(AroundTallLine(c.box, false));
            gate::Reset();
            ASSERT_EQ(test::Code(ResplitAlongSlant(&ctx, &list.lines, 1, &list.count)), 1) << c.what;
            total = gate::RequestCount();
        }
        ASSERT_GT(total, 2u) << c.what;
        for (std::uint64_t n = 0; n < total; ++n) {
            const std::int64_t live = gate::LiveBlocks();
            {
                LineList list(AroundTallLine(c.box, false));
                const std::vector<LineBox> before = list.Copy();
                LineBox* const pointer = list.lines;
                gate::Reset();
                gate::FailRequest(static_cast<std::int64_t>(n));
                const int result = test::Code(ResplitAlongSlant(&ctx, &list.lines, 1, &list.count));
                gate::Reset();
                EXPECT_EQ(result, n == 0 ? 0 : c.laterFailure) << c.what << ": request " << n << " of " << total;
                ExpectSameList(list, before, pointer, c.what);
                EXPECT_EQ(ctx.slantStep, kRegionStep) << c.what << ": request " << n;
            }
            EXPECT_EQ(gate::LiveBlocks(), live) << c.what << ": request " << n;
        }
    }
}

}  // namespace
}  // namespace vorudizo
