// The slanted run scans and the slant trial: line edges carried from
// slanted profile entries back to the image rows (columns) at the line's
// left end (top), the edges that are kept or clamped, FindSlantedColumns
// raising a zero step in the caller's context, the different ownership of
// FindSlantedLines, the trial's count against its threshold, and every
// allocation failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawn_image.h"
#include "base/memory.h"
#include "line_expect.h"
#include "lines/line_finding.h"

namespace vorudizo {
namespace {

using test::Box;
using test::Boxes;
using test::ContextFor;
using test::DrawnImage;

TEST(FindSlantedLines, FallingSlantMovesEdgesDownToTheLineStart) {
    // Slices of 4 columns, one row down per slice. Line A starts at x = 8
    // (d = 2) in the first profile entry; line B starts at x = 4 (d = 1).
    DrawnImage page({
        "................",
        "................",
        "........####....",
        "........########",
        "............####",
        "....####........",
        "....########....",
        "....############",
        "........########",
        "............####",
        "................",
        "................",
    });
    RegionContext ctx = ContextFor(page);
    ctx.slantStep = 4;
    ctx.slantSign = 0;
    Rect rect = ctx.region;
    std::vector<ProfileEntry> profile(12);
    BuildSlantedRowProfile(&ctx, profile.data(), &rect);
    ASSERT_EQ(rect.bottom, 9);
    LineBox* lines = nullptr;
    int count = -1;
    ASSERT_EQ(FindSlantedLines(&ctx, profile.data(), rect, &lines, &count), 0);
    // A touches the top of the rectangle and keeps its top; its bottom and
    // both edges of B move down by their d.
    const std::vector<Box> want = {{0, 0, 0, 4, 2, 8, 16, 8, 8}, {1, 2, 5, 8, 3, 4, 16, 12, 12}};
    EXPECT_EQ(Boxes(lines, count), want);
    GateRelease(lines);
}

TEST(FindSlantedLines, EdgeConversionRules) {
    // Profiles of 8 entries for the rows 10..17 of a rectangle whose left
    // edge is x = 2; '#' is an ink entry whose first ink lies at `inkFirst`.
    struct Case {
        const char* what;
        int slantSign, slantStep;
        const char* entries;
        int inkFirst;
        int top, bottom;
    };
    const Case cases[] = {
        {"falling, d = 2", 0, 4, "...##...", 10, 15, 17},
        {"rising, d = 2", 1, 4, "...##...", 10, 11, 13},
        {"step 0 counts one row per pixel", 0, 0, "...##...", 4, 15, 17},
        {"rising top raised to the rectangle's top", 1, 4, ".##.....", 10, 10, 11},
        {"falling bottom lowered to the rectangle's bottom", 0, 4, "...###..", 14, 16, 18},
        {"a bottom at the last row but one is kept", 1, 4, "..#####.", 10, 10, 17},
        {"a line open at the end ends at the bottom", 1, 4, "......##", 10, 14, 18},
    };
    for (const Case& c : cases) {
        std::vector<ProfileEntry> profile;
        for (const char* e = c.entries; *e; ++e) {
            profile.push_back(*e == '#' ? ProfileEntry{3, c.inkFirst, c.inkFirst + 3} : ProfileEntry{0, 2, 2});
        }
        DrawnImage page(1, 1);
        RegionContext ctx = ContextFor(page);
        ctx.slantSign = c.slantSign;
        ctx.slantStep = c.slantStep;
        LineBox* lines = nullptr;
        int count = -1;
        ASSERT_EQ(FindSlantedLines(&ctx, profile.data(), Rect{2, 10, 30, 18}, &lines, &count), 0) << c.what;
        ASSERT_EQ(count, 1) << c.what;
        EXPECT_EQ(lines[0].top, c.top) << c.what;
        EXPECT_EQ(lines[0].bottom, c.bottom) << c.what;
        EXPECT_EQ(ctx.slantStep, c.slantStep) << c.what << ": the row scan leaves the step alone";
        GateRelease(lines);
    }
}

TEST(FindSlantedLines, AlwaysAllocatesAndNeverReleasesTheOldArray) {
    DrawnImage page(8, 8);
    RegionContext ctx = ContextFor(page);
    ctx.slantStep = 8;
    std::vector<ProfileEntry> profile(8);
    Rect rect = ctx.region;
    BuildSlantedRowProfile(&ctx, profile.data(), &rect);
    const std::int64_t live = gate::LiveBlocks();
    LineBox* old = GateAllocateArray<LineBox>(1);
    LineBox* lines = old;
    int count = 1;
    ASSERT_EQ(FindSlantedLines(&ctx, profile.data(), rect, &lines, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_NE(lines, nullptr);
    EXPECT_NE(lines, old);
    EXPECT_EQ(gate::LiveBlocks(), live + 2);
    GateRelease(lines);
    GateRelease(old);
}

TEST(FindSlantedColumns, RightwardSlantMovesEdgesAlongTheLineTop) {
    // Slices of 4 rows, one column right per slice: the line's ink starts
    // at row 4 (d = 1), where it covers the columns 2..3.
    DrawnImage page({
        "........",
        "........",
        "........",
        "........",
        "..##....",
        "..##....",
        "..##....",
        "..##....",
        "...##...",
        "...##...",
        "...##...",
        "...##...",
    });
    RegionContext ctx = ContextFor(page, RECOG_VERTICAL);
    ctx.slantStep = 4;
    ctx.slantSign = 0;
    Rect rect = ctx.region;
    std::vector<ProfileEntry> profile(8);
    BuildSlantedColumnProfile(&ctx, profile.data(), &rect);
    ASSERT_EQ(rect.right, 8);
    LineBox* lines = nullptr;
    int count = -1;
    ASSERT_EQ(FindSlantedColumns(&ctx, profile.data(), rect, &lines, &count), 0);
    // bottom is the last ink row itself, as the slanted column profile gives it.
    const std::vector<Box> want = {{0, 5, 4, 11, 2, 2, 4, 7, 8}};
    EXPECT_EQ(Boxes(lines, count), want);
    GateRelease(lines);
}

TEST(FindSlantedColumns, RaisesAZeroStepInTheCallersContextWhenItClosesALine) {
    struct Case {
        std::string row;
        int wantStep;
        int wantLines;
    };
    for (const Case& c : {Case{"..#.", 1, 1}, Case{"....", 0, 0}}) {
        DrawnImage page({c.row});
        RegionContext ctx = ContextFor(page, RECOG_VERTICAL);
        ctx.slantStep = 0;
        Rect rect = ctx.region;
        std::vector<ProfileEntry> profile(4);
        BuildSlantedColumnProfile(&ctx, profile.data(), &rect);
        LineBox* lines = nullptr;
        int count = -1;
        ASSERT_EQ(FindSlantedColumns(&ctx, profile.data(), rect, &lines, &count), 0);
        EXPECT_EQ(count, c.wantLines) << c.row;
        EXPECT_EQ(ctx.slantStep, c.wantStep) << c.row;
        if (count == 0) {
            EXPECT_EQ(lines, nullptr) << c.row;
        }
        GateRelease(lines);
    }
}

// Straight bands of the given thicknesses, one blank row (column) after each.
DrawnImage BandPage(const std::vector<int>& thicknesses, int direction) {
    int extent = 0;
    for (int t : thicknesses) extent += t + 1;
    DrawnImage page = direction == RECOG_VERTICAL ? DrawnImage(extent, 8) : DrawnImage(8, extent);
    int at = 0;
    for (int t : thicknesses) {
        if (direction == RECOG_VERTICAL) {
            page.fill(at, 0, at + t, 8);
        } else {
            page.fill(0, at, 8, at + t);
        }
        at += t + 1;
    }
    return page;
}

TEST(TrySlant, AnswersWhetherMoreThanThresholdLinesAreAtLeast10Thick) {
    struct Case {
        int direction;
        std::vector<int> thicknesses;
        int want;
    };
    const Case cases[] = {
        {RECOG_HORIZONTAL, {10, 10, 10, 9}, 0},
        {RECOG_HORIZONTAL, {10, 10, 10, 10}, 1},
        {RECOG_VERTICAL, {10, 10, 10, 9}, 0},
        {RECOG_VERTICAL, {10, 12, 10, 10}, 1},
    };
    for (const Case& c : cases) {
        DrawnImage page = BandPage(c.thicknesses, c.direction);
        // A step as long as the page's lines: one slice, so straight bands.
        EXPECT_EQ(TrySlant(ContextFor(page, c.direction), 0, 8, 3), c.want)
            << "direction " << c.direction << ", last band " << c.thicknesses.back();
    }
}

TEST(TrySlant, FollowsTheSlantItIsGiven) {
    // Four lines 10 rows thick falling one row per 8 columns: straight, their
    // rows overlap into one band; along the slant they are four lines.
    DrawnImage page(32, 50);
    for (int base : {0, 12, 24, 36}) {
        for (int k = 0; k < 4; ++k) page.fill(8 * k, base + k, 8 * k + 8, base + k + 10);
    }
    const RegionContext ctx = ContextFor(page);
    EXPECT_EQ(TrySlant(ctx, 2, 8, 3), 1);   // any sense but 1 falls
    EXPECT_EQ(TrySlant(ctx, 1, 8, 3), 0);   // rising
    EXPECT_EQ(TrySlant(ctx, 0, 32, 3), 0);  // one slice: straight
}

TEST(SlantedScans, AllocationFailures) {
    DrawnImage page({
        "#.#.....",
        "#.#.....",
        "........",
        "........",
        "#.#.....",
        "........",
        "........",
        "........",
    });
    RegionContext rowsCtx = ContextFor(page);
    rowsCtx.slantStep = 8;
    Rect rowsRect = rowsCtx.region;
    std::vector<ProfileEntry> rows(8);
    BuildSlantedRowProfile(&rowsCtx, rows.data(), &rowsRect);
    RegionContext colsCtx = ContextFor(page, RECOG_VERTICAL);
    colsCtx.slantStep = 8;
    Rect colsRect = colsCtx.region;
    std::vector<ProfileEntry> columns(8);
    BuildSlantedColumnProfile(&colsCtx, columns.data(), &colsRect);

    // Request 0 is the work array: the caller's array stays as it was. Request
    // 1 is the result: FindSlantedColumns has released the old array,
    // FindSlantedLines never does; both leave the pointer empty.
    for (const bool slantedRows : {true, false}) {
        const char* what = slantedRows ? "FindSlantedLines" : "FindSlantedColumns";
        for (int n = 0; n < 3; ++n) {
            gate::Reset();
            const std::int64_t live = gate::LiveBlocks();
            LineBox* old = GateAllocateArray<LineBox>(2);
            LineBox* lines = old;
            int count = 2;
            gate::FailRequest(n);
            const int status = slantedRows ? FindSlantedLines(&rowsCtx, rows.data(), rowsRect, &lines, &count)
                                           : FindSlantedColumns(&colsCtx, columns.data(), colsRect, &lines, &count);
            gate::Reset();
            const bool oldReleased = !slantedRows && n > 0;
            if (n == 2) {
                EXPECT_EQ(status, 0) << what;
                EXPECT_EQ(count, 2) << what;
                GateRelease(lines);
            } else {
                EXPECT_EQ(status, RECOG_NO_MEMORY) << what << " request " << n;
                EXPECT_EQ(lines, n == 0 ? old : nullptr) << what << " request " << n;
                EXPECT_EQ(count, n == 0 ? 2 : 0) << what << " request " << n;
            }
            if (!oldReleased) GateRelease(old);
            EXPECT_EQ(gate::LiveBlocks(), live) << what << " request " << n;
        }
    }

    DrawnImage bands = BandPage({10, 10, 10, 10}, RECOG_HORIZONTAL);
    const RegionContext trial = ContextFor(bands);
    for (int n = 0; n < 3; ++n) {
        gate::Reset();
        const std::int64_t live = gate::LiveBlocks();
        gate::FailRequest(n);
        EXPECT_EQ(TrySlant(trial, 0, 8, 3), 0) << "request " << n;
        gate::Reset();
        EXPECT_EQ(gate::LiveBlocks(), live) << "request " << n;
    }
    EXPECT_EQ(TrySlant(trial, 0, 8, 3), 1);
}

}  // namespace
}  // namespace vorudizo
