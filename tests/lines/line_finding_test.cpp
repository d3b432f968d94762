// The straight run scans: the 5-row minimum of horizontal lines and the gap
// accounting of dropped runs, the line edges at the region's ends, vertical
// lines stored right to left, the stop at the work array's capacity, rule
// removal before the walk and the underline threshold handed on (through the
// fake form library), the hand-over of the caller's array, and every
// allocation failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawn_image.h"
#include "fake_formlib.h"
#include "base/memory.h"
#include "line_expect.h"
#include "lines/line_finding.h"

namespace vorudizo {
namespace {

using test::Box;
using test::Boxes;
using test::ContextFor;
using test::DrawnImage;
using test::FakeForm;
using test::FoundLine;
using test::ResetFakeForm;

struct Found {
    int status;
    std::vector<Box> lines;
};

// Rows [a, b) of the page, profiled over the full width.
Found FindRows(DrawnImage& page, int a, int b) {
    RegionContext ctx = ContextFor(page, Rect{0, a, page.width(), b});
    std::vector<ProfileEntry> profile(b - a);
    BuildRowProfile(page.rows(), profile.data(), ctx.region);
    LineBox* lines = nullptr;
    int count = -1;
    const int status = FindLinesByRuns(&ctx, profile.data(), a, b, &lines, &count);
    Found found{status, Boxes(lines, count)};
    if (count == 0) {
        EXPECT_EQ(lines, nullptr);
    }
    GateRelease(lines);
    return found;
}

// Columns [left, right) of the page, profiled right to left over all rows.
Found FindCols(DrawnImage& page, int left, int right) {
    RegionContext ctx = ContextFor(page, Rect{left, 0, right, page.height()}, RECOG_VERTICAL);
    std::vector<ProfileEntry> profile(right - left);
    BuildColumnProfileReversed(page.rows(), profile.data(), ctx.region);
    LineBox* lines = nullptr;
    int count = -1;
    const int status = FindColumnsByRuns(&ctx, profile.data(), right, left, &lines, &count);
    Found found{status, Boxes(lines, count)};
    if (count == 0) {
        EXPECT_EQ(lines, nullptr);
    }
    GateRelease(lines);
    return found;
}

struct RowCase {
    const char* what;
    std::vector<std::string> page;
    int a, b;
    std::vector<Box> want;
};

TEST(FindLinesByRuns, FindsRunsOfAtLeastFiveRows) {
    const RowCase cases[] = {
        {"a 4-row run is dropped; its rows count into the next gap",
         {"..........",
          "..##......",
          "..##......",
          "..##......",
          "..##......",
          "..........",
          ".####.....",
          ".#..#.....",
          ".#..#.....",
          ".#..#.....",
          ".####.....",
          ".........."},
         0, 12,
         {{0, 6, 6, 11, 5, 1, 5, 4, 4}}},
        {"the last row inked closes the line at b; a is the first row",
         {"##########",
          "..........",
          "...#......",
          "...##.....",
          "...###....",
          "...####...",
          "...#####.."},
         1, 7,
         {{0, 1, 2, 7, 5, 3, 8, 5, 5}}},
        {"two lines, numbered in order, each with its own gap",
         {"#.........",
          "#.........",
          "#.........",
          "#.........",
          "#.........",
          "..........",
          "..........",
          ".....##...",
          "....#..#..",
          "....####..",
          "....#..#..",
          "....#..#..",
          "....#..#..",
          ".........."},
         0, 14,
         {{0, 0, 0, 5, 5, 0, 1, 1, 1}, {1, 2, 7, 13, 6, 4, 8, 4, 4}}},
        {"a region without a 5-row run has no line",
         {"..........", "####......", "####......", "..........", "....######", ".........."},
         0, 6,
         {}},
        // Capacity 1: the walk stops at the line and writes nothing after
        // the one record.
        {"six rows hold one line", {"#", "#", "#", "#", "#", "."}, 0, 6, {{0, 0, 0, 5, 5, 0, 1, 1, 1}}},
    };
    for (const RowCase& c : cases) {
        DrawnImage page(c.page);
        const Found found = FindRows(page, c.a, c.b);
        EXPECT_EQ(found.status, 0) << c.what;
        EXPECT_EQ(found.lines, c.want) << c.what;
    }
}

TEST(FindColumnsByRuns, StoresLinesRightToLeftWithoutAMinimumThickness) {
    struct ColumnCase {
        const char* what;
        std::vector<std::string> page;
        int left, right;
        std::vector<Box> want;
    };
    const ColumnCase cases[] = {
        {"one ink column is a line of thickness 1",
         {".....", "..#..", "..#..", "..#..", "....."},
         0, 5,
         {{0, 2, 1, 4, 1, 2, 3, 3, 3}}},
        {"the rightmost line comes first; a line open at the end reaches the left edge",
         {"##..#...",
          "#...##..",
          "....#...",
          "........",
          "....#..."},
         0, 8,
         {{0, 2, 0, 5, 2, 4, 6, 5, 4}, {1, 2, 0, 2, 2, 0, 2, 2, 2}}},
        {"a sub-range counts its gaps from its own right edge",
         {"#..#...#", "#..#...#", "...#...#"},
         2, 7,
         {{0, 3, 0, 3, 1, 3, 4, 3, 3}}},
        // Capacity 8 / 4 = 2: the walk stops after the second line.
        {"capacity reached stops the walk", {"#.#.#.#."}, 0, 8, {{0, 1, 0, 1, 1, 6, 7, 1, 1}, {1, 1, 0, 1, 1, 4, 5, 1, 1}}},
    };
    for (const ColumnCase& c : cases) {
        DrawnImage page(c.page);
        const Found found = FindCols(page, c.left, c.right);
        EXPECT_EQ(found.status, 0) << c.what;
        EXPECT_EQ(found.lines, c.want) << c.what;
    }
}

TEST(RunScans, EraseRulesBesideTheTextBeforeTheWalk) {
    // 300 rows (columns) with a rule along one edge: no blank row separates
    // the 15 lines until the rule is erased and the profile rebuilt.
    constexpr int kExtent = 300;
    for (const int direction : {RECOG_HORIZONTAL, RECOG_VERTICAL}) {
        const bool vertical = direction == RECOG_VERTICAL;
        ResetFakeForm();
        FakeForm().answer = [&](const test::DetectCall& call) {
            std::vector<ZuzeziLine> found;
            if (!vertical && call.orientation == ZUZEZI_VERTICAL) found.push_back(FoundLine(0, 0, 1, kExtent));
            if (vertical && call.orientation == ZUZEZI_HORIZONTAL) found.push_back(FoundLine(0, 0, kExtent, 1));
            return found;
        };
        DrawnImage page = vertical ? DrawnImage(kExtent, 64) : DrawnImage(64, kExtent);
        for (int at = 5; at < kExtent; at += 20) {
            if (vertical) {
                page.fill(at, 8, at + 10, 48);
            } else {
                page.fill(8, at, 48, at + 10);
            }
        }
        if (vertical) {
            page.fill(0, 0, kExtent, 1);
        } else {
            page.fill(0, 0, 1, kExtent);
        }
        const Found found = vertical ? FindCols(page, 0, kExtent) : FindRows(page, 0, kExtent);
        EXPECT_EQ(found.status, 0) << direction;
        ASSERT_EQ(found.lines.size(), 15u) << direction;
        const Box& first = found.lines.front();
        EXPECT_EQ(vertical ? first.right : first.bottom, vertical ? kExtent - 5 : 15) << direction;
        EXPECT_EQ(first.thickness, 10) << direction;
        ASSERT_FALSE(FakeForm().detections.empty()) << direction;
        EXPECT_EQ(FakeForm().detections[0].orientation, vertical ? ZUZEZI_HORIZONTAL : ZUZEZI_VERTICAL) << direction;
    }
    ResetFakeForm();
}

TEST(FindLinesByRuns, UnderlineThresholdDecidesWhichEdgeRowIsARule) {
    // A line of 8 rows (rows 1..8) whose bottom row holds `bottomInk`
    // scattered pixels, too sparse to count as a dense row: only an ink
    // count above the threshold T makes it a rule, which the form library
    // is then asked to find.
    struct Case {
        const char* what;
        int width;
        std::vector<int> topRow;  // x of the ink pixels of row 1
        int middleInk;            // pixels of each of rows 2..7
        std::vector<int> bottomRow;
        bool detected;
    };
    std::vector<int> every3rd21, every3rd20, dense31, dense30;
    for (int i = 0; i < 21; ++i) every3rd21.push_back(3 * i);
    every3rd20.assign(every3rd21.begin(), every3rd21.end() - 1);
    for (int x = 0; x < 35; ++x) {
        if (x != 5 && x != 12 && x != 19 && x != 26) dense31.push_back(x);
    }
    dense30 = dense31;
    dense30.erase(dense30.end() - 2);
    const Case cases[] = {
        // length 76, thickness 8: ratio 9.5 rounds to 10; mean 5: T = 20
        {"T from the mean, 21 pixels", 80, {0, 37, 75}, 3, every3rd21, true},
        {"T from the mean, 20 pixels", 80, {0, 37, 75}, 3, every3rd20, false},
        // length 40: ratio 5, mean 4: 4 * 40 / 5 = 32, capped at 3/4 of 40
        {"T from the length, 31 pixels", 40, {0, 39}, 1, dense31, true},
        {"T from the length, 30 pixels", 40, {0, 39}, 1, dense30, false},
    };
    for (const Case& c : cases) {
        ResetFakeForm();
        DrawnImage page(c.width, 10);
        for (int x : c.topRow) page.set(x, 1);
        for (int y = 2; y < 8; ++y) {
            for (int i = 0; i < c.middleInk; ++i) page.set(10 + 10 * i, y);
        }
        for (int x : c.bottomRow) page.set(x, 8);
        const Found found = FindRows(page, 0, 10);
        ASSERT_EQ(found.lines.size(), 1u) << c.what;
        EXPECT_EQ(FakeForm().detections.size(), c.detected ? 1u : 0u) << c.what;
        if (c.detected && !FakeForm().detections.empty()) {
            EXPECT_EQ(FakeForm().detections[0].orientation, ZUZEZI_HORIZONTAL) << c.what;
        }
    }
    ResetFakeForm();
}

TEST(FindLines, RegionsUnder500RowsUseTheRunScanAndTallerOnesTheSpectrum) {
    // Bars of 4 rows every 10 rows: the run scan drops them all, a line
    // pitch of 10 would keep them.
    for (const int height : {499, 500}) {
        DrawnImage page(64, height);
        for (int y = 0; y + 4 <= height; y += 10) page.fill(8, y, 56, y + 4);
        DrawnImage copy = page;
        RegionContext ctx = ContextFor(page);
        RegionContext direct = ContextFor(copy);
        std::vector<ProfileEntry> profile(height), directProfile(height);
        BuildRowProfile(page.rows(), profile.data(), ctx.region);
        BuildRowProfile(copy.rows(), directProfile.data(), direct.region);
        LineBox* lines = nullptr;
        LineBox* directLines = nullptr;
        int count = 0;
        int directCount = 0;
        const int status = FindLines(&ctx, profile.data(), 0, height, &lines, &count);
        const int directStatus =
            height < 500 ? FindLinesByRuns(&direct, directProfile.data(), 0, height, &directLines, &directCount)
                         : FindLinesBySpectrum(&direct, directProfile.data(), 0, height, &directLines, &directCount);
        EXPECT_EQ(status, directStatus) << height;
        if (status == 0 && directStatus == 0) {
            EXPECT_EQ(Boxes(lines, count), Boxes(directLines, directCount)) << height;
        }
        if (height < 500) {
            EXPECT_EQ(count, 0);
        }
        GateRelease(lines);
        GateRelease(directLines);
    }
}

TEST(RunScans, ReleaseTheCallersArrayAndLeaveItEmptyWithoutLines) {
    DrawnImage page({"....", "....", "....", "...."});
    RegionContext ctx = ContextFor(page);
    std::vector<ProfileEntry> profile(4);
    BuildRowProfile(page.rows(), profile.data(), ctx.region);
    const std::int64_t live = gate::LiveBlocks();
    LineBox* lines = GateAllocateArray<LineBox>(3);
    int count = 3;
    EXPECT_EQ(FindLinesByRuns(&ctx, profile.data(), 0, 4, &lines, &count), 0);
    EXPECT_EQ(lines, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(gate::LiveBlocks(), live);

    BuildColumnProfileReversed(page.rows(), profile.data(), ctx.region);
    lines = GateAllocateArray<LineBox>(3);
    count = 3;
    EXPECT_EQ(FindColumnsByRuns(&ctx, profile.data(), 4, 0, &lines, &count), 0);
    EXPECT_EQ(lines, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(gate::LiveBlocks(), live);
}

// Fails each allocation request of one call in turn, with an old array in
// the caller's pointer: a failure before the caller's array is touched
// leaves it as it was, a later one has released it and left the pointer
// empty; nothing leaks either way. The sweep ends at the first success.
template <typename Find>
void SweepAllocationFailures(const char* what, int wantLines, Find find) {
    int failures = 0;
    for (int n = 0;; ++n) {
        gate::Reset();
        const std::int64_t live = gate::LiveBlocks();
        LineBox* old = GateAllocateArray<LineBox>(2);
        LineBox* lines = old;
        int count = 2;
        gate::FailRequest(n);
        const int status = find(&lines, &count);
        gate::Reset();
        if (status == 0) {
            EXPECT_EQ(count, wantLines) << what;
            GateRelease(lines);
            EXPECT_EQ(gate::LiveBlocks(), live) << what << ": old array not released";
            break;
        }
        ++failures;
        EXPECT_EQ(status, RECOG_NO_MEMORY) << what << " request " << n;
        if (lines == old) {
            EXPECT_EQ(n, 0) << what << ": only the work array fails before the hand-over";
            EXPECT_EQ(count, 2) << what;
            GateRelease(old);
        } else {
            EXPECT_EQ(lines, nullptr) << what << " request " << n;
            EXPECT_EQ(count, 0) << what;
        }
        EXPECT_EQ(gate::LiveBlocks(), live) << what << " request " << n;
        if (n > 10) break;
    }
    EXPECT_EQ(failures, 2) << what << ": the work array and the result array";
}

TEST(RunScans, AllocationFailures) {
    DrawnImage page({
        "#.#.....",
        "#.#.....",
        "#.#.....",
        "#.#.....",
        "#.#.....",
        "........",
    });
    RegionContext ctx = ContextFor(page);
    std::vector<ProfileEntry> rows(6), columns(8);
    BuildRowProfile(page.rows(), rows.data(), ctx.region);
    BuildColumnProfileReversed(page.rows(), columns.data(), ctx.region);
    SweepAllocationFailures("FindLinesByRuns", 1, [&](LineBox** lines, int* count) {
        return FindLinesByRuns(&ctx, rows.data(), 0, 6, lines, count);
    });
    SweepAllocationFailures("FindColumnsByRuns", 2, [&](LineBox** lines, int* count) {
        return FindColumnsByRuns(&ctx, columns.data(), 8, 0, lines, count);
    });
}

// Columns as the run scan hands them out, right to left, each [left, right)
// over rows 0 .. 100.
std::vector<LineBox> Columns(const std::vector<std::pair<int, int>>& spans) {
    std::vector<LineBox> lines;
    for (const auto& [left, right] : spans) {
        LineBox line{};
        line.index = static_cast<int>(lines.size());
        line.left = left;
        line.right = right;
        line.thickness = right - left;
        line.bottom = 100;
        line.length = 100;
        lines.push_back(line);
    }
    return lines;
}

TEST(JoinColumnPieces, JoinsAStrokeThatABlankColumnPartsFromItsColumnOnly) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> columns, want;
    };
    const Case cases[] = {
        {"a stroke one blank column left of the rest of its column joins it",
         {{200, 225}, {160, 185}, {131, 142}, {127, 130}, {90, 115}},
         {{200, 225}, {160, 185}, {127, 142}, {90, 115}}},
        {"two half columns side by side stay two",
         {{200, 225}, {160, 185}, {136, 148}, {121, 133}, {90, 115}},
         {{200, 225}, {160, 185}, {136, 148}, {121, 133}, {90, 115}}},
        {"a column and the ruby beside it are wider than a column",
         {{200, 225}, {188, 198}, {160, 185}, {90, 115}},
         {{200, 225}, {188, 198}, {160, 185}, {90, 115}}},
        {"a stroke as far from the rest as it is wide stays apart",
         {{200, 225}, {160, 185}, {131, 142}, {125, 128}, {90, 115}},
         {{200, 225}, {160, 185}, {131, 142}, {125, 128}, {90, 115}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<LineBox> lines = Columns(c.columns);
        int count = static_cast<int>(lines.size());
        ASSERT_EQ(JoinColumnPieces(lines.data(), &count), 0);
        std::vector<std::pair<int, int>> got;
        for (int i = 0; i < count; ++i) {
            got.emplace_back(lines[i].left, lines[i].right);
            EXPECT_EQ(lines[i].index, i);
            EXPECT_EQ(lines[i].thickness, lines[i].right - lines[i].left);
        }
        EXPECT_EQ(got, c.want);
    }
    // Without memory for the median nothing is joined, and the call says so.
    std::vector<LineBox> lines = Columns(cases[0].columns);
    int count = static_cast<int>(lines.size());
    gate::FailRequest(0);
    EXPECT_EQ(JoinColumnPieces(lines.data(), &count), RECOG_NO_MEMORY);
    gate::Reset();
    EXPECT_EQ(count, 5);
}

}  // namespace
}  // namespace vorudizo
