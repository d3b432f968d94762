// The pixel tests: byte-wise spans that must count only their own pixels
// and never read past the span's last byte, the column and neighbour tests,
// the slanted paths that stop at the region's edge, and the rectangle
// counters.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "bitimage/pixel_tests.h"
#include "drawn_image.h"

namespace vorudizo {
namespace {

using test::DrawnImage;

struct SpanCase {
    int x0, x1;
    int count;
};

TEST(RowSpans, CountOnlyThePixelsOfTheSpan) {
    //                    0       8       16      24
    DrawnImage page({"#.#.####..##.#.#########.#......"});
    const SpanCase cases[] = {
        {0, 0, 0},   {3, 3, 0},   {0, 1, 1},   {1, 2, 0},    {2, 7, 4},   {0, 8, 6},
        {4, 8, 4},   {8, 16, 4},  {6, 18, 8},  {13, 25, 10}, {0, 32, 19}, {25, 32, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CountInkInRow(page.rows(), c.x0, c.x1, 0), c.count) << c.x0 << ".." << c.x1;
        EXPECT_EQ(RowHasInk(page.rows(), c.x0, c.x1, 0), c.count > 0 ? 1 : 0) << c.x0 << ".." << c.x1;
        EXPECT_EQ(RectHasInk(page.rows(), Rect{c.x0, 0, c.x1, 1}), c.count > 0) << c.x0 << ".." << c.x1;
    }
}

TEST(RowSpans, SpanEndingOnAByteBoundaryDoesNotReadTheNextByte) {
    // A row of exactly two bytes followed by a byte we own and fill with ink:
    // a span [0, 16) or [9, 16) must not look at it.
    std::vector<std::uint8_t> bytes = {0x00, 0x01, 0xFF};
    std::uint8_t* rows[] = {bytes.data()};
    EXPECT_EQ(CountInkInRow(rows, 0, 16, 0), 1);
    EXPECT_EQ(CountInkInRow(rows, 9, 16, 0), 1);
    EXPECT_EQ(RowHasInk(rows, 0, 15, 0), 0);
    EXPECT_FALSE(RectHasInk(rows, Rect{0, 0, 15, 1}));
    bytes[1] = 0;
    EXPECT_EQ(RowHasInk(rows, 0, 16, 0), 0);
    EXPECT_FALSE(RectHasInk(rows, Rect{0, 0, 16, 1}));
    EXPECT_FALSE(RectHasInk(rows, Rect{9, 0, 16, 1}));
    EXPECT_EQ(CountInkInRow(rows, 8, 16, 0), 0);
}

TEST(ColumnSpans, ColumnHasInkRaisesANegativeStartAndCountDoesNot) {
    DrawnImage page({
        "#..",
        "...",
        ".#.",
        "##.",
    });
    EXPECT_EQ(ColumnHasInk(page.rows(), -3, 1, 0), 1);
    EXPECT_EQ(ColumnHasInk(page.rows(), 1, 3, 0), 0);
    EXPECT_EQ(ColumnHasInk(page.rows(), 0, 4, 2), 0);
    EXPECT_EQ(CountInkInColumn(page.rows(), 0, 4, 0), 2);
    EXPECT_EQ(CountInkInColumn(page.rows(), 1, 4, 1), 2);
    EXPECT_EQ(CountInkInColumn(page.rows(), 2, 2, 1), 0);
}

// The column test reads rows four at a time: one ink pixel at every row of
// an 11-row column, beside solid columns in the same byte, against every
// span of rows, finds ink exactly when the span holds that row.
TEST(ColumnSpans, ColumnHasInkFindsALonePixelInEverySpan) {
    constexpr int kRows = 11;
    for (int k = 0; k < kRows; ++k) {
        DrawnImage page(8, kRows);
        page.fill(2, 0, 3, kRows);
        page.fill(4, 0, 5, kRows);
        page.set(3, k);
        for (int y0 = 0; y0 <= kRows; ++y0)
            for (int y1 = y0; y1 <= kRows; ++y1)
                ASSERT_EQ(ColumnHasInk(page.rows(), y0, y1, 3), y0 <= k && k < y1 ? 1 : 0)
                    << "pixel at row " << k << ", rows [" << y0 << ", " << y1 << ")";
    }
}

// The runs of inked columns come from the rows ORed in chunks of 2,048
// columns: on a page of sparse dots with blank bands (one across a chunk's
// edge) and a column inked only in the last row, rectangles cut inside
// bytes, across the chunks' edges, one column wide, blank, and with a
// negative top give the runs and ends that ColumnHasInk gives column by
// column.
TEST(ColumnSpans, InkedColumnRunsAgreeWithTheColumnTest) {
    DrawnImage page(4200, 30);
    for (int x = 0; x < 4200; ++x) {
        const bool blank = (x >= 100 && x < 180) || (x >= 2040 && x < 2060) || (x / 7) % 9 == 4;
        if (!blank && (x * 7919) % 11 < 3) page.set(x, (x * 31) % 29);
    }
    page.set(2047, 29);
    const Rect rects[] = {{0, 0, 4200, 30},  {3, 2, 4195, 27},  {2047, 29, 2048, 30}, {101, 0, 179, 30},
                          {9, -4, 2070, 10}, {2043, 0, 4101, 30}, {5, 5, 5, 9}};
    for (const Rect& r : rects) {
        SCOPED_TRACE(testing::Message() << "[" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")");
        int runs = 0, first = -1, last = -1;
        bool previous = false;
        for (int x = r.left; x < r.right; ++x) {
            const bool ink = ColumnHasInk(page.rows(), r.top, r.bottom, x) != 0;
            runs += ink && !previous;
            if (ink && first < 0) first = x;
            if (ink) last = x;
            previous = ink;
        }
        int gotFirst = 0, gotLast = 0;
        EXPECT_EQ(InkedColumnRuns(page.rows(), r, &gotFirst, &gotLast), runs);
        EXPECT_EQ(gotFirst, first);
        EXPECT_EQ(gotLast, last);
    }
}

TEST(ColumnSpans, WordOfColumnsCountsEachColumnLikeTheColumnCount) {
    //           0       8       16      24      32      40      48      56      64
    DrawnImage page({"#..#....########.#.#.#.#........#.......##....#.........#.####.#.#......#",
                     "##.#.....#......................#....#..##......#.......#..##..##.#.....#",
                     "#.......#.......#.......#.......#.......#.......#.......#.....##..#.....#",
                     "...#...........................................................#.......#"});
    const SpanCase spans[] = {{0, 64, 0}, {3, 11, 0}, {57, 64, 0}, {63, 64, 0}, {64, 73, 0},
                              {65, 72, 0}, {8, 9, 0},  {17, 40, 0}, {1, 2, 0}};
    for (const auto& c : spans) {
        for (const auto& rows : {std::pair<int, int>{0, 4}, {1, 3}, {2, 2}}) {
            int counts[64];
            CountInkInColumnWord(page.rows(), rows.first, rows.second, c.x0, c.x1, counts);
            for (int x = c.x0; x < c.x1; ++x) {
                EXPECT_EQ(counts[x - c.x0], CountInkInColumn(page.rows(), rows.first, rows.second, x))
                    << "column " << x << " of " << c.x0 << ".." << c.x1 << ", rows " << rows.first << ".." << rows.second;
            }
        }
    }
}

TEST(ColumnSpans, WordOfColumnsLeavesOutTheColumnsPastItsSpan) {
    // Rows of two bytes, each followed by a byte we own and fill with ink,
    // which a span ending at column 16 or earlier must not count.
    std::vector<std::uint8_t> a = {0x80, 0x01, 0xFF};
    std::vector<std::uint8_t> b = {0x00, 0x01, 0xFF};
    std::uint8_t* rows[] = {a.data(), b.data()};
    int counts[64];
    CountInkInColumnWord(rows, 0, 2, 0, 16, counts);
    const std::vector<int> got(counts, counts + 16);
    const std::vector<int> want = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
    EXPECT_EQ(got, want);
    CountInkInColumnWord(rows, 0, 2, 9, 15, counts);
    EXPECT_EQ(std::vector<int>(counts, counts + 6), std::vector<int>(6, 0));
}

TEST(NeighbourTests, CountInkAboveAndBelowTheRow) {
    DrawnImage page({
        "#.......",
        "..#.....",
        "....#...",
        "........",
    });
    // Row 1 sees column 0 (above), 2 (own) and 4 (below).
    EXPECT_EQ(CountInkColumnsAroundRow(page.rows(), 0, 8, 1), 3);
    EXPECT_EQ(CountInkColumnsAroundRow(page.rows(), 1, 4, 1), 1);
    // Row 2 sees column 2 above and 4 itself; row 0 is out of its reach.
    EXPECT_EQ(CountInkColumnsAroundRow(page.rows(), 0, 8, 2), 2);
}

TEST(NeighbourTests, CountInkBesideTheColumnAcrossByteEdges) {
    //                 0       8       16
    DrawnImage page({"........#...............",   // x = 8: beside column 7 (next byte)
                     ".......#................",   // x = 7: beside column 8 (byte before)
                     "..........#.............",   // x = 10
                     "........................"});
    EXPECT_EQ(CountInkRowsAroundColumn(page.rows(), 0, 4, 7), 2);  // rows 0 (x+1) and 1 (x)
    EXPECT_EQ(CountInkRowsAroundColumn(page.rows(), 0, 4, 8), 2);  // rows 0 (x) and 1 (x-1)
    EXPECT_EQ(CountInkRowsAroundColumn(page.rows(), 0, 4, 9), 2);  // rows 0 (x-1) and 2 (x+1)
    EXPECT_EQ(CountInkRowsAroundColumn(page.rows(), 0, 4, 12), 0);
    EXPECT_EQ(CountInkRowsAroundColumn(page.rows(), 2, 2, 9), 0);
}

RegionContext SlantContext(DrawnImage& page, int sign, int step, Rect region) {
    RegionContext ctx = test::MakeContext(page, region);
    ctx.slantSign = sign;
    ctx.slantStep = step;
    return ctx;
}

TEST(SlantedPaths, RowPathMovesOneRowPerSliceAndStopsAtTheRegionEdge) {
    // With step 4 from row 1: slices [0,4) row 1, [4,8) row 2, [8,10) row 3.
    DrawnImage page({
        "..........",
        "....#.....",  // ink in slice 1's columns, but on slice 0's row
        ".........#",  // ink in slice 2's columns, but on slice 1's row
        "........#.",  // slice 2, its own row
        "..........",
    });
    RegionContext down = SlantContext(page, 0, 4, Rect{0, 0, 10, 5});
    EXPECT_EQ(SlantedRowHasInk(&down, 0, 10, 1), 1);
    EXPECT_EQ(SlantedRowHasInk(&down, 0, 8, 1), 0);  // slices 0 and 1 only: rows 1, 2 miss the ink
    // The same walk inside a region that ends before row 3 stops with 0.
    RegionContext shortRegion = SlantContext(page, 0, 4, Rect{0, 0, 10, 3});
    EXPECT_EQ(SlantedRowHasInk(&shortRegion, 0, 10, 1), 0);
    // Ink in the first slice answers 1 even though later rows leave the region.
    RegionContext tight = SlantContext(page, 0, 4, Rect{0, 1, 10, 2});
    EXPECT_EQ(SlantedRowHasInk(&tight, 3, 10, 1), 1);
    // slantSign != 0 walks upward: from row 3, [4,8) on row 3 then [8,10)
    // on row 2 meets the ink at x = 9; walking downward it misses it.
    RegionContext up = SlantContext(page, 1, 4, Rect{0, 0, 10, 5});
    EXPECT_EQ(SlantedRowHasInk(&up, 4, 10, 3), 1);
    EXPECT_EQ(SlantedRowHasInk(&down, 4, 10, 3), 0);
}

TEST(SlantedPaths, ColumnPathIsTheRowPathWithAxesExchanged) {
    DrawnImage page({
        ".....",
        "...#.",
        ".....",
        ".....",
        "..#..",
        ".....",
    });
    // Step 3 from column 1: rows [0,3) in column 1, [3,6) in column 2.
    RegionContext right = SlantContext(page, 0, 3, Rect{0, 0, 5, 6});
    EXPECT_EQ(SlantedColumnHasInk(&right, 0, 6, 1), 1);
    EXPECT_EQ(SlantedColumnHasInk(&right, 0, 3, 1), 0);  // one slice: the straight test
    // The second slice's column lies outside a region two columns wide.
    RegionContext narrow = SlantContext(page, 0, 3, Rect{0, 0, 2, 6});
    EXPECT_EQ(SlantedColumnHasInk(&narrow, 0, 6, 1), 0);
    // slantSign != 0 moves left: the second slice tests column 0.
    RegionContext left = SlantContext(page, 1, 3, Rect{0, 0, 5, 6});
    EXPECT_EQ(SlantedColumnHasInk(&left, 0, 6, 1), 0);
    EXPECT_EQ(SlantedColumnHasInk(&left, 0, 6, 3), 1);
}

TEST(RectCounters, RectHasInkAgreesWithItsRowsOnRandomPages) {
    // Wide spans go through whole words: one inked pixel anywhere in the
    // rectangle, and none just outside it, must be seen the same way.
    std::uint32_t seed = 12345;
    const auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    for (int trial = 0; trial < 300; ++trial) {
        const int width = 1 + next(300);
        const int height = 1 + next(6);
        DrawnImage page(width, height);
        const int dots = next(3);
        for (int d = 0; d < dots; ++d) {
            const int x = next(width);
            const int y = next(height);
            page.fill(x, y, x + 1, y + 1);
        }
        const int left = next(width);
        const int right = left + next(width - left + 1);
        const int top = next(height);
        const int bottom = top + next(height - top + 1);
        bool any = false;
        for (int y = top; y < bottom; ++y) any = any || RowHasInk(page.rows(), left, right, y) != 0;
        EXPECT_EQ(RectHasInk(page.rows(), Rect{left, top, right, bottom}), any)
            << width << "x" << height << " [" << left << "," << top << "," << right << "," << bottom << ")";
    }
}

// One dot at each column of a row three words wide, against rectangles that
// start or end right at it, beside it or far from it: every word of a wide
// span (first, between, last) is read, and only inside the span.
TEST(RectCounters, RectHasInkSeesOneDotAtEveryColumnOfTheSpanOnly) {
    constexpr int kWidth = 200;
    for (int x = 0; x < kWidth; ++x) {
        DrawnImage page(kWidth, 2);
        page.fill(x, 1, x + 1, 2);
        const std::pair<int, int> spans[] = {{0, kWidth}, {x, x + 1}, {x + 1, kWidth}, {0, x},
                                             {x - 40, x + 40}, {x - 70, x - 1}, {x - 3, x + 90}};
        for (auto [left, right] : spans) {
            left = std::max(left, 0);
            right = std::min(right, kWidth);
            if (left >= right) continue;
            EXPECT_EQ(RectHasInk(page.rows(), Rect{left, 0, right, 2}), left <= x && x < right)
                << "dot " << x << ", span [" << left << ", " << right << ")";
        }
    }
}

TEST(RectCounters, CountInkedRowsAndColumnsOfTheRectangle) {
    DrawnImage page({
        "#.....",
        "......",
        "..##..",
        ".....#",
    });
    EXPECT_EQ(CountInkRowsInRect(page.rows(), Rect{0, 0, 6, 4}), 3);
    EXPECT_EQ(CountInkRowsInRect(page.rows(), Rect{1, 0, 5, 4}), 1);
    EXPECT_EQ(CountInkColumnsInRect(page.rows(), Rect{0, 0, 6, 4}), 4);
    EXPECT_EQ(CountInkColumnsInRect(page.rows(), Rect{0, 1, 6, 3}), 2);
    EXPECT_EQ(CountInkRowsInRect(page.rows(), Rect{2, 2, 2, 4}), 0);
    // Ink in a rectangle: only its own pixels count, in every row.
    EXPECT_TRUE(RectHasInk(page.rows(), Rect{0, 0, 6, 4}));
    EXPECT_FALSE(RectHasInk(page.rows(), Rect{1, 0, 5, 2}));
    EXPECT_TRUE(RectHasInk(page.rows(), Rect{1, 0, 5, 3}));
    EXPECT_FALSE(RectHasInk(page.rows(), Rect{0, 1, 5, 2}));
    EXPECT_TRUE(RectHasInk(page.rows(), Rect{5, 1, 6, 4}));
    EXPECT_FALSE(RectHasInk(page.rows(), Rect{2, 2, 2, 4}));
    RegionContext ctx = SlantContext(page, 0, 2, Rect{0, 0, 6, 4});
    // Row paths of step 2 down from each row: row 0 has ink in its first
    // slice, row 1 meets (2, 2) in its second; rows 2 and 3 leave the region
    // before they reach any ink.
    EXPECT_EQ(CountSlantedInkRowsInRect(&ctx, Rect{0, 0, 6, 4}), 2);
    EXPECT_EQ(CountSlantedInkColumnsInRect(&ctx, Rect{0, 0, 6, 4}), 4);
}

}  // namespace
}  // namespace vorudizo
