// Lines cut at wide gaps along them: what is cut, what stays whole, and
// the records of the pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "drawn_image.h"
#include "base/line_box.h"
#include "base/memory.h"
#include "line_expect.h"
#include "lines/line_pieces.h"

namespace vorudizo {
namespace {

using test::ContextFor;
using test::DrawnImage;

constexpr int kSize = 20;  // the character size the cut is given

// One horizontal line record over [left, right) x [top, bottom).
LineBox LineOver(int left, int top, int right, int bottom) {
    LineBox b{};
    b.top = top;
    b.bottom = bottom;
    b.left = left;
    b.right = right;
    b.thickness = bottom - top;
    b.length = right - left;
    b.gapBefore = 7;
    return b;
}

struct Cut {
    std::vector<LineBox> lines;
    int status;
};

// The vertical lines cut together, as the region driver hands them over.
std::vector<LineBox> CutVerticalLines(DrawnImage& page, const std::vector<LineBox>& in) {
    RegionContext ctx = ContextFor(page);
    auto* lines = GateAllocateZeroedArray<LineBox>(in.size());
    std::copy(in.begin(), in.end(), lines);
    int count = static_cast<int>(in.size());
    EXPECT_EQ(CutLinesAtWideGaps(&ctx, true, kSize, &lines, &count), 0);
    const std::vector<LineBox> out(lines, lines + count);
    GateRelease(lines);
    return out;
}

Cut CutLine(DrawnImage& page, const LineBox& line) {
    RegionContext ctx = ContextFor(page);
    auto* lines = GateAllocateZeroedArray<LineBox>(1);
    lines[0] = line;
    int count = 1;
    Cut out;
    out.status = CutLinesAtWideGaps(&ctx, false, kSize, &lines, &count);
    out.lines.assign(lines, lines + count);
    GateRelease(lines);
    return out;
}

// Twenty-pixel characters 24 apart along row `top`, from `left`, each
// `drop` rows lower than the one before (a slanted line).
void Characters(DrawnImage* page, int left, int top, int count, int drop = 0) {
    for (int k = 0; k < count; ++k) page->fill(left + 24 * k, top + k * drop, left + 24 * k + 20, top + k * drop + 20);
}

TEST(LinePieces, AWideGapPartsTwoPiecesEachWithTheBoxOfItsOwnInk) {
    DrawnImage page(700, 60);
    Characters(&page, 10, 20, 6);   // columns 10 .. 150
    Characters(&page, 300, 24, 4);  // three sizes and more further on, a little lower
    const Cut cut = CutLine(page, LineOver(10, 20, 392, 44));
    ASSERT_EQ(cut.status, 0);
    ASSERT_EQ(cut.lines.size(), 2u);
    EXPECT_EQ(cut.lines[0].left, 10);
    EXPECT_EQ(cut.lines[0].right, 150);
    EXPECT_EQ(cut.lines[0].top, 20);
    EXPECT_EQ(cut.lines[0].bottom, 40);
    EXPECT_EQ(cut.lines[0].gapBefore, 7);
    EXPECT_EQ(cut.lines[1].left, 300);
    EXPECT_EQ(cut.lines[1].right, 392);
    EXPECT_EQ(cut.lines[1].top, 24);
    EXPECT_EQ(cut.lines[1].bottom, 44);
    EXPECT_EQ(cut.lines[1].gapBefore, 0);
    EXPECT_EQ(cut.lines[1].index, 1);
}

TEST(LinePieces, WhatIsNoSeparatePieceLeavesTheLineAsItWas) {
    struct Case {
        const char* name;
        int gap;          // blank columns after the first six characters
        int secondCount;  // characters after the gap
        int drop;         // rows each character lies below the one before
        int secondWidth;  // of the pieces after the gap, when not characters
    };
    const Case cases[] = {
        {"a gap under three sizes", 58, 4, 0, 0},
        {"an end a few pixels long (a stretched bracket's)", 100, 0, 0, 3},
        {"a slanted band: its pieces are thicker than one line", 100, 4, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnImage page(700, 120);
        Characters(&page, 10, 10, 6, c.drop);
        const int second = 150 + c.gap;
        if (c.secondCount > 0) {
            Characters(&page, second, 10 + 6 * c.drop, c.secondCount, c.drop);
        } else {
            page.fill(second, 12, second + c.secondWidth, 30);
        }
        const LineBox line = LineOver(10, 10, 600, 10 + 20 + 10 * c.drop);
        const Cut cut = CutLine(page, line);
        ASSERT_EQ(cut.status, 0);
        ASSERT_EQ(cut.lines.size(), 1u);
        EXPECT_EQ(cut.lines[0].right, line.right);
        EXPECT_EQ(cut.lines[0].bottom, line.bottom);
        EXPECT_EQ(cut.lines[0].gapBefore, 7);
    }
}

// Along a horizontal line the columns are read from the rows ORed, byte by
// byte where whole bytes are blank or inked: a piece whose characters end on
// byte edges, then a gap of exactly three sizes, parts; one column less
// does not.
TEST(LinePieces, AGapOfThreeSizesAfterAPieceEndingOnAByteEdgeParts) {
    for (const int gap : {60, 59}) {
        SCOPED_TRACE(gap);
        DrawnImage page(400, 60);
        for (int x : {16, 40, 64}) page.fill(x, 20, x + 16, 40);  // ends at 32, 56, 80
        Characters(&page, 80 + gap, 20, 3);
        const int right = 80 + gap + 68;
        const Cut cut = CutLine(page, LineOver(16, 20, right, 40));
        ASSERT_EQ(cut.status, 0);
        if (gap < 60) {
            ASSERT_EQ(cut.lines.size(), 1u);
            EXPECT_EQ(cut.lines[0].right, right);
            continue;
        }
        ASSERT_EQ(cut.lines.size(), 2u);
        EXPECT_EQ(cut.lines[0].left, 16);
        EXPECT_EQ(cut.lines[0].right, 80);
        EXPECT_EQ(cut.lines[1].left, 80 + gap);
        EXPECT_EQ(cut.lines[1].right, right);
    }
}

// Down a vertical line the rows are tested a band of columns at a time: a
// gap of exactly three sizes parts the line, one row less does not, with the
// line's columns inside the row's words, in the last bytes of the row, and
// on a page narrower than a word. The line is 168 characters long, so that
// its second piece starts across the 4,096th row of the line.
TEST(LinePieces, AVerticalLineIsPartedAtAGapOfThreeSizes) {
    struct Case {
        const char* name;
        int pageWidth;
        int left;  // of the 20-pixel column
        int gap;   // blank rows before the last three characters
        bool parted;
    };
    const Case cases[] = {
        {"inside the row", 200, 10, 60, true},
        {"inside the row, a row short", 200, 10, 59, false},
        {"at the row's end", 200, 178, 60, true},
        {"at the row's end, a row short", 200, 178, 59, false},
        {"a narrow page", 40, 10, 60, true},
        {"a narrow page, a row short", 40, 10, 59, false},
    };
    constexpr int kTop = 12;
    constexpr int kFirstEnd = kTop + 24 * 167 + 20;  // 168 characters
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnImage page(c.pageWidth, 4200);
        for (int k = 0; k < 168; ++k) page.fill(c.left, kTop + 24 * k, c.left + 20, kTop + 24 * k + 20);
        const int second = kFirstEnd + c.gap;
        for (int k = 0; k < 3; ++k) page.fill(c.left, second + 24 * k, c.left + 20, second + 24 * k + 20);
        const int bottom = second + 24 * 2 + 20;
        LineBox line{};
        line.left = c.left;
        line.right = c.left + 20;
        line.top = kTop;
        line.bottom = bottom;
        line.thickness = 20;
        line.length = bottom - kTop;
        const std::vector<LineBox> out = CutVerticalLines(page, {line});
        if (!c.parted) {
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(out[0].top, kTop);
            EXPECT_EQ(out[0].bottom, bottom);
            continue;
        }
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0].top, kTop);
        EXPECT_EQ(out[0].bottom, kFirstEnd);
        EXPECT_EQ(out[1].top, second);
        EXPECT_EQ(out[1].bottom, bottom);
        for (const LineBox& b : out) {
            EXPECT_EQ(b.left, c.left);
            EXPECT_EQ(b.right, c.left + 20);
        }
    }
}

// A vertical line's pieces are measured across from the columns at either
// side inwards: a piece 26 columns wide (1.3 sizes) beside blank columns of
// the line's box still counts as one line's width and the line parts at its
// wide gap; 27 columns is too thick and the line stays whole.
TEST(LinePieces, AVerticalPieceAsWideAsOneLineParts) {
    for (const int width : {26, 27}) {
        SCOPED_TRACE(width);
        DrawnImage page(100, 400);
        for (int k = 0; k < 6; ++k) page.fill(10, 10 + 24 * k, 10 + width, 30 + 24 * k);  // rows 10 .. 150
        for (int k = 0; k < 4; ++k) page.fill(12, 250 + 24 * k, 32, 270 + 24 * k);      // rows 250 .. 342
        LineBox line{};
        line.left = 9;  // a blank column on either side
        line.right = 11 + width;
        line.top = 10;
        line.bottom = 342;
        line.thickness = line.right - line.left;
        line.length = line.bottom - line.top;
        const std::vector<LineBox> out = CutVerticalLines(page, {line});
        if (width > 26) {
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(out[0].left, 9);
            continue;
        }
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0].left, 10);
        EXPECT_EQ(out[0].right, 10 + width);
        EXPECT_EQ(out[0].bottom, 150);
        EXPECT_EQ(out[1].left, 12);
        EXPECT_EQ(out[1].right, 32);
        EXPECT_EQ(out[1].top, 250);
    }
}

// A column drifting two columns every character (a gentle slant the region
// was not straightened for) is 30 columns wide, thicker than one straight
// line: it parts from a label of smaller type three sizes below it, but
// not from a piece as thick as the text (a neighbouring line's part in a
// straight band across a slanted page).
TEST(LinePieces, ADriftingColumnPartsFromALabelOfSmallerTypeOnly) {
    struct Case {
        const char* name;
        int width;  // of the three glyphs after the gap
        int height;
        std::size_t pieces;
    };
    const Case cases[] = {{"a label of 14-pixel glyphs", 14, 14, 2u}, {"text-sized glyphs", 20, 20, 1u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnImage page(100, 400);
        for (int k = 0; k < 6; ++k) page.fill(10 + 2 * k, 10 + 24 * k, 30 + 2 * k, 30 + 24 * k);  // rows 10 .. 150
        for (int k = 0; k < 3; ++k) page.fill(12, 250 + 18 * k, 12 + c.width, 250 + 18 * k + c.height);
        LineBox line{};
        line.left = 10;
        line.right = 40;
        line.top = 10;
        line.bottom = 250 + 36 + c.height;
        line.thickness = line.right - line.left;
        line.length = line.bottom - line.top;
        const std::vector<LineBox> out = CutVerticalLines(page, {line});
        ASSERT_EQ(out.size(), c.pieces);
        if (c.pieces == 1u) {
            EXPECT_EQ(out[0].bottom, line.bottom);
            continue;
        }
        EXPECT_EQ(out[0].left, 10);
        EXPECT_EQ(out[0].right, 40);
        EXPECT_EQ(out[0].bottom, 150);
        EXPECT_EQ(out[1].left, 12);
        EXPECT_EQ(out[1].right, 26);
        EXPECT_EQ(out[1].top, 250);
        EXPECT_EQ(out[1].bottom, 300);
    }
}

// The rows of all vertical lines are marked in one pass over the rows from
// the first line's top to the last one's bottom: lines that start and end
// on different rows, off a word of marks, with ink in a band above and below
// its own line, each part (or stay whole) as they would alone.
TEST(LinePieces, VerticalLinesOfDifferentRowsPartAsEachWouldAlone) {
    DrawnImage page(200, 700);
    const auto column = [&](int left, int top, int characters) {
        for (int k = 0; k < characters; ++k) page.fill(left, top + 24 * k, left + 20, top + 24 * k + 20);
    };
    column(10, 5, 6);     // line A: rows 5 .. 145, a gap of 100, rows 245 .. 337
    column(10, 245, 4);
    column(60, 37, 8);    // line B: rows 37 .. 225, whole
    column(60, 0, 1);     // ink in B's band above and below its rows
    column(60, 330, 3);
    column(110, 100, 5);  // line C: rows 100 .. 216, a gap of 101, rows 317 .. 361
    column(110, 317, 2);
    const auto vertical = [](int left, int top, int bottom) {
        LineBox b{};
        b.left = left;
        b.right = left + 20;
        b.top = top;
        b.bottom = bottom;
        b.thickness = 20;
        b.length = bottom - top;
        return b;
    };
    const std::vector<LineBox> out =
        CutVerticalLines(page, {vertical(10, 5, 337), vertical(60, 37, 225), vertical(110, 100, 361)});
    const int want[][4] = {{10, 5, 30, 145},    {10, 245, 30, 337},  {60, 37, 80, 225},
                           {110, 100, 130, 216}, {110, 317, 130, 361}};
    ASSERT_EQ(out.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].left, want[i][0]);
        EXPECT_EQ(out[i].top, want[i][1]);
        EXPECT_EQ(out[i].right, want[i][2]);
        EXPECT_EQ(out[i].bottom, want[i][3]);
    }
}

TEST(LinePieces, MemoryRunningOutLeavesTheListAsItWas) {
    DrawnImage page(700, 60);
    Characters(&page, 10, 20, 6);
    Characters(&page, 300, 24, 4);
    gate::Reset();
    gate::FailFrom(1);  // the line array itself is had; the pieces are not
    const Cut cut = CutLine(page, LineOver(10, 20, 392, 44));
    gate::Reset();
    EXPECT_EQ(cut.status, RECOG_NO_MEMORY);
    ASSERT_EQ(cut.lines.size(), 1u);
    EXPECT_EQ(cut.lines[0].right, 392);
}

}  // namespace
}  // namespace vorudizo
