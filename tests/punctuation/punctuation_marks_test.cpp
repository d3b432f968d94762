// Punctuation marks of horizontal lines: the shape rules that tell a comma
// from a full stop and a double from a single quotation mark, the filters
// that leave characters, colons, i-dots and middle dots alone, the order in
// which marks reach the line-level driver, lines that reach past the page,
// the memory-failure path, and one region end to end, where a comma lifted
// out before cutting comes back as its own character and the page is as it
// was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "drawn_image.h"
#include "fake_cutlib.h"
#include "base/memory.h"
#include "pipeline/driver_steps.h"
#include "punctuation/punctuation_marks.h"
#include "recording_host.h"
#include "vorudizo.h"

namespace vorudizo {
namespace {

using test::DrawnImage;
using test::HostEvent;
using test::RecordingHost;

constexpr int kLineRows = 20;  // rows of the drawn lines: marks of 4 to 7 pixels

// "code left,top,right,bottom", so that a failure shows the mark.
std::string Describe(const PunctMark& m) {
    char text[64];
    std::snprintf(text, sizeof text, "%x %d,%d,%d,%d", m.code, m.left, m.top, m.right, m.bottom);
    return text;
}

LineBox LineAt(int left, int top, int right, int bottom) {
    LineBox l{};
    l.left = left;
    l.top = top;
    l.right = right;
    l.bottom = bottom;
    l.thickness = bottom - top;
    l.length = right - left;
    l.flags = LineNormal;
    return l;
}

RegionContext ContextOf(DrawnImage& page) { return test::MakeContext(page); }

std::vector<std::string> FindMarks(DrawnImage& page, const std::vector<LineBox>& lines, int* status = nullptr) {
    RegionContext ctx = ContextOf(page);
    MarkArray marks;
    InitMarkArray(&marks);
    std::vector<LineBox> copy = lines;
    const int s = FindPunctuationMarks(&marks, &ctx, copy.data(), static_cast<int>(copy.size()));
    if (status != nullptr) *status = s;
    std::vector<std::string> out;
    for (int i = 0; i < marks.count; ++i) out.push_back(Describe(marks.items[i]));
    ReleaseMarkArray(&marks);
    return out;
}

// The whole page as one line.
std::vector<std::string> FindMarks(DrawnImage& page) {
    return FindMarks(page, {LineAt(0, 0, page.width(), page.height())});
}

// A line kLineRows high: the drawn rows from its top, and characters as
// solid blocks over the given column spans from top to bottom.
DrawnImage TopOfLine(const std::vector<std::string>& top, const std::vector<std::pair<int, int>>& characters) {
    int width = 0;
    for (const auto& r : top) width = std::max(width, static_cast<int>(r.size()));
    for (const auto& c : characters) width = std::max(width, c.second);
    DrawnImage page(width, kLineRows);
    for (int y = 0; y < static_cast<int>(top.size()); ++y)
        for (int x = 0; x < static_cast<int>(top[y].size()); ++x)
            if (top[y][x] == '#') page.set(x, y);
    for (const auto& c : characters) page.fill(c.first, 0, c.second, kLineRows);
    return page;
}

// A component covering the whole drawn shape.
InkComponent WholeShape(const DrawnImage& shape) {
    InkComponent c{};
    c.left = 0;
    c.top = 0;
    c.right = shape.width() - 1;
    c.bottom = shape.height() - 1;
    return c;
}

struct ShapeCase {
    const char* what;
    std::vector<std::string> rows;
    std::uint16_t code;
};

TEST(ClassifyBottomMark, TailsGapsAndTallShapesAreCommasBalancedBlobsFullStops) {
    const ShapeCase cases[] = {
        {"a compact blob", {"####", "####", "####", "####"}, kMarkFullStop},
        {"a column with ink, a gap and ink again", {"####", "#...", "####"}, kMarkComma},
        {"ink that starts below a blank top is no second run", {".##.", "####", "####", "####"}, kMarkFullStop},
        {"height twice the width", {"###", "###", "###", "###", "###"}, kMarkComma},
        {"height under twice the width", {"###", "###", "###", "###"}, kMarkFullStop},
        {"heavier above and taller by two", {"####", "####", "####", "####", ".##.", ".##."}, kMarkComma},
        {"heavier above but only as tall as wide", {"####", "####", "####", ".##."}, kMarkFullStop},
        {"a ring: ink around enclosed background",
         {"..####..", ".######.", "###..###", "##....##", "##....##", "###..###", ".######.", "..####.."},
         kMarkIdeographicFullStop},
        {"a ring of strokes touching corner to corner", {"..##..", ".#..#.", "#....#", ".#..#.", "..##.."},
         kMarkIdeographicFullStop},
        {"a ring open at one side is no ring", {"######", "#.....", "#.....", "#.....", "######"}, kMarkComma},
        {"a small ring with one pixel of its round missing", {".###.", "#...#", "#...#", "#....", ".###."},
         kMarkIdeographicFullStop},
        {"a stroke from the upper left down to the lower right",
         {".#......", "###.....", ".####...", "..####..", "...#####", "....####", ".....###", "......##"},
         kMarkIdeographicComma},
        {"a head with a tail down to the left",
         {"...###", "..####", "..####", "...###", "...##.", "..##..", ".##...", "##...."}, kMarkComma},
    };
    for (const auto& c : cases) {
        DrawnImage shape(c.rows);
        EXPECT_EQ(ClassifyBottomMark(WholeShape(shape), shape.rows()), c.code) << c.what << "\n" << shape.picture();
    }
}

TEST(ClassifyTopMark, NarrowMarksGoByProportionWideOnesByTheirMiddleColumn) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        bool rightmost;
        std::uint16_t code;
    };
    // Two strokes joined below: columns 0, 1, 4, 5 hold 4 counted pixels,
    // the middle column 2; the last row is not counted.
    const std::vector<std::string> joined = {"##..##", "##..##", "######", "######", "######"};
    const Case cases[] = {
        {"narrow and tall", {"####", "####", "####", "####", "####", "####"}, false, kMarkSingleQuote},
        {"narrow, wider than 9/10 of its height", {"#####", "#####", "#####", "#####", "#####"}, false,
         kMarkDoubleQuote},
        {"narrow, exactly 9/10 of its height", {"#####", "#####", "#####", "#####", "#####", "#####"}, false,
         kMarkSingleQuote},
        {"two strokes side by side", {"##..##", "##..##", "##..##", ".#...#"}, false, kMarkDoubleQuote},
        {"one wide stroke", {"######", "######", "######", "######"}, false, kMarkSingleQuote},
        {"joined strokes: the middle reaches half the peak", joined, false, kMarkSingleQuote},
        {"joined strokes, last on the line: under 3/4 of the peak", joined, true, kMarkDoubleQuote},
    };
    for (const auto& c : cases) {
        DrawnImage shape(c.rows);
        EXPECT_EQ(ClassifyTopMark(WholeShape(shape), shape.rows(), c.rightmost), c.code)
            << c.what << "\n" << shape.picture();
    }
}

TEST(FindPunctuationMarks, CommaAndFullStopAtTheBottomOfALine) {
    DrawnImage page({
        "######........######........######",
        "######........######........######",
        "######........######........######",
        "######........######........######",
        "######........######........######",
        "######........######........######",
        "######........######........######",
        "######........######........######",
        "######........######........######",
        "######........######........######",
        "######........######........######",
        "######........######........######",
        "######........######........######",
        "######........######........######",
        "######........######........######",
        "######..####..######..####..######",
        "######..####..######..####..######",
        "######....##..######..####..######",
        "######....#...######..####..######",
        "######...#....######........######",
    });
    const DrawnImage before = page;
    EXPECT_EQ(FindMarks(page), (std::vector<std::string>{"ff0c 8,15,11,19", "ff0e 22,15,25,18"}));
    EXPECT_TRUE(page == before) << "the image is only read";
}

TEST(FindPunctuationMarks, AThinRingIsLiftedWholeAsAnIdeographicFullStop) {
    // Its strokes touch only corner to corner; the mark's box, which the
    // driver erases, must hold all of it.
    std::vector<std::string> rows(kLineRows - 5, "######........######");
    const std::vector<std::string> ring = {
        "######...##...######",
        "######..#..#..######",
        "######.#....#.######",
        "######..#..#..######",
        "######...##...######",
    };
    rows.insert(rows.end(), ring.begin(), ring.end());
    DrawnImage page(rows);
    EXPECT_EQ(FindMarks(page), (std::vector<std::string>{"3002 7,15,12,19"})) << page.picture();
}

TEST(FindPunctuationMarks, QuotationMarksAtTheTopOfALine) {
    struct Case {
        const char* what;
        std::vector<std::string> top;
        std::vector<std::pair<int, int>> characters;
        std::vector<std::string> marks;
    };
    const Case cases[] = {
        {"two apostrophes close together are one double mark",
         {"####..####...######",
          "####..####...######",
          "####..####...######",
          ".###...###...######",
          "..##....##...######",
          "..#.....#....######"},
         {{13, 19}},
         {"22 0,0,9,5"}},
        {"two apostrophes two of their widths apart stay single",
         {"####.....####...######",
          "####.....####...######",
          "####.....####...######",
          ".###......###...######",
          "..##.......##...######",
          "..#........#....######"},
         {{16, 22}},
         {"27 0,0,3,5", "27 9,0,12,5"}},
        {"three in a row give a double and a single mark",
         {"####..####..####...######",
          "####..####..####...######",
          "####..####..####...######",
          ".###...###...###...######",
          "..##....##....##...######",
          "..#.....#.....#....######"},
         {{19, 25}},
         {"22 0,0,9,5", "27 12,0,15,5"}},
        {"a wide mark last on its line is judged with the looser limit",
         {"######...##..##",
          "######...##..##",
          "######...######",
          "######...######",
          "######...######"},
         {{0, 6}},
         {"22 9,0,14,4"}},
        {"the same mark before another one is a single mark",
         {"######...##..##..........####",
          "######...##..##..........####",
          "######...######..........####",
          "######...######...........###",
          "######...######............##",
          "######.....................#."},
         {{0, 6}},
         {"27 9,0,14,4", "27 25,0,28,5"}},
    };
    for (const auto& c : cases) {
        DrawnImage page = TopOfLine(c.top, c.characters);
        EXPECT_EQ(FindMarks(page), c.marks) << c.what << "\n" << page.picture();
    }
}

TEST(FindPunctuationMarks, CharactersColonsAndDotsThatDoNotStandFreeAreLeftAlone) {
    // Lines 16 rows high: marks are 4 x 4 or 5 x 5; a bottom mark starts
    // below row 11, a top one ends above row 8.
    struct Case {
        const char* what;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"a dot with ink just above it, within its own height",
         {"........", "........", "........", "........", "........", "#######.", "#######.", "#######.",
          "#######.", "#######.", "#######.", "........", "..####..", "..####..", "..####..", "..####.."}},
        {"a dot under a column holding more than half the line's height",
         {"..####..", "..####..", "..####..", "..####..", "..####..", "..####..", "..####..", "..####..",
          "..####..", "..####..", "........", "........", "..####..", "..####..", "..####..", "..####.."}},
        {"the two dots of a colon",
         {"........", "........", "........", "..####..", "..####..", "..####..", "..####..", "........",
          "........", "........", "........", "........", "..####..", "..####..", "..####..", "..####.."}},
        {"the dot of an i, with ink below it",
         {"..####..", "..####..", "..####..", "..####..", "........", "..####..", "..####..", "..####..",
          "..####..", "..####..", "..####..", "..####..", "..####..", "..####..", "..####..", "..####.."}},
        {"a dot that starts on the upper edge of the lowest third",
         {"........", "........", "........", "........", "........", "........", "........", "........",
          "........", "........", "........", "..####..", "..####..", "..####..", "..####..", "........"}},
        {"a dot in the middle of the line",
         {"........", "........", "........", "........", "........", "........", "..####..", "..####..",
          "..####..", "..####..", "........", "........", "........", "........", "........", "........"}},
        {"characters",
         {"#######.", "#.....#.", "#.....#.", "#######.", "#.....#.", "#.....#.", "#######.", "...#....",
          "...#....", "#######.", "...#....", "...#....", "..#.#...", ".#...#..", "#.....#.", "........"}},
    };
    for (const auto& c : cases) {
        DrawnImage page(c.rows);
        EXPECT_TRUE(FindMarks(page).empty()) << c.what << "\n" << page.picture();
    }
    // The lone dot of the first two cases is a full stop.
    DrawnImage dot({"........", "........", "........", "........", "........", "........", "........", "........",
                    "........", "........", "........", "........", "..####..", "..####..", "..####..", "..####.."});
    EXPECT_EQ(FindMarks(dot), (std::vector<std::string>{"ff0e 2,12,5,15"}));
}

TEST(FindPunctuationMarks, KeepsOnlyComponentsSizedLikePunctuation) {
    // maxSize = 3h/10 and minSize = max(h/15, 3), on the inclusive extents
    // dw and dh; a mark may be at most twice as wide as high.
    struct Case {
        int lineRows;
        int width, height;  // pixels of the blob
        bool atTop;
        bool kept;
    };
    const Case cases[] = {
        {10, 4, 4, true, true},     {10, 3, 4, true, false},    {10, 5, 4, true, false},
        {10, 4, 5, true, false},    {30, 4, 4, false, true},    {30, 3, 4, false, false},
        {30, 4, 3, false, false},   {30, 10, 9, false, true},   {30, 11, 9, false, false},
        {30, 7, 4, false, true},    {30, 8, 4, false, false},   {30, 5, 10, true, true},
        {30, 5, 11, true, false},   {60, 4, 4, false, false},   {60, 5, 5, false, true},
    };
    for (const auto& c : cases) {
        DrawnImage page(c.width + 4, c.lineRows);
        const int top = c.atTop ? 0 : c.lineRows - c.height;
        page.fill(2, top, 2 + c.width, top + c.height);
        EXPECT_EQ(FindMarks(page).size(), c.kept ? 1u : 0u)
            << c.width << " x " << c.height << " in a line of " << c.lineRows << (c.atTop ? " at the top" : "");
    }
}

bool IsSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    std::size_t i = 0;
    for (const auto& w : whole)
        if (i < part.size() && part[i] == w) ++i;
    return i == part.size();
}

// Two lines 20 rows high, rows 0..19 and 30..49. Line 0: a character, a
// full stop, an apostrophe at its top right; line 1: an apostrophe at its
// top left, then a character.
DrawnImage TwoLines() {
    DrawnImage page(20, 50);
    page.fill(0, 0, 6, 20);
    page.fill(9, 15, 13, 19);
    page.fill(16, 0, 20, 6);
    page.fill(0, 30, 4, 36);
    page.fill(8, 30, 14, 50);
    return page;
}
const std::vector<LineBox> kTwoLines = {LineAt(0, 0, 20, 20), LineAt(0, 30, 20, 50)};

TEST(FindPunctuationMarks, MarksFollowTheLinesAndApostrophesJoinOnlyWithinALine) {
    DrawnImage page = TwoLines();
    // The apostrophes at the end of line 0 and the start of line 1 are
    // neighbours in the array but not on the page.
    EXPECT_EQ(FindMarks(page, kTwoLines),
              (std::vector<std::string>{"ff0e 9,15,12,18", "27 16,0,19,5", "27 0,30,3,35"}));
}

TEST(FindPunctuationMarks, LinesReachingPastThePageGiveMarksInsideIt) {
    // 20 columns: the rows hold three bytes, the last one half padding.
    DrawnImage page(20, kLineRows);
    page.fill(0, 0, 6, kLineRows);
    page.fill(15, 15, 19, 19);
    const std::vector<std::string> inside = {"ff0e 15,15,18,18"};
    EXPECT_EQ(FindMarks(page, {LineAt(0, 0, 20, kLineRows)}), inside);
    int status = -1;
    EXPECT_EQ(FindMarks(page, {LineAt(-8, -3, 40, kLineRows + 3)}, &status), inside);
    EXPECT_EQ(status, 0);
    // A line of a few pixels, and one wholly off the page, hold no mark.
    EXPECT_TRUE(FindMarks(page, {LineAt(16, 16, 17, 19), LineAt(30, 0, 40, 10)}, &status).empty());
    EXPECT_EQ(status, 0);
}

TEST(FindPunctuationMarks, FailedComponentArrayEndsWith4AndKeepsTheMarksOfEarlierLines) {
    DrawnImage page = TwoLines();
    const std::vector<std::string> all = FindMarks(page, kTwoLines);
    ASSERT_EQ(all.size(), 3u);
    const std::vector<std::string> firstLine(all.begin(), all.begin() + 2);
    gate::Reset();
    FindMarks(page, kTwoLines);
    const auto total = static_cast<std::int64_t>(gate::RequestCount());
    bool keptFirstLine = false;
    for (std::int64_t n = 0; n < total; ++n) {
        gate::Reset();
        gate::FailRequest(n);
        int status = -1;
        const std::vector<std::string> marks = FindMarks(page, kTwoLines, &status);
        EXPECT_EQ(gate::LiveBlocks(), 0) << "request " << n;
        if (status == 4) {
            // Line 0's array (no marks yet) or line 1's (line 0's stay).
            EXPECT_TRUE(marks.empty() || marks == firstLine) << "request " << n;
            keptFirstLine = keptFirstLine || marks == firstLine;
        } else {
            // Labelling scratch or mark storage: only marks are lost, the
            // others keep their order.
            EXPECT_EQ(status, 0) << "request " << n;
            EXPECT_LT(marks.size(), all.size()) << "request " << n;
            EXPECT_TRUE(IsSubsequence(marks, all)) << "request " << n;
        }
    }
    EXPECT_TRUE(keptFirstLine);
    gate::Reset();
}

// The component records follow the ink, not the line's area: a long line
// with two characters and a full stop between them (one record per four
// pixels of area would be 1.1 MB) finds its mark where no block over
// 256 KB can be had (the scratch rows of the labelling take 96 KB).
TEST(FindPunctuationMarks, LongSparseLineNeedsMemoryForItsInkOnly) {
    for (const int left : {20, 6000}) {
        DrawnImage page(8000, kLineRows);
        page.fill(left, 0, left + 20, kLineRows);
        page.fill(left + 40, 0, left + 60, kLineRows);
        page.fill(left + 28, 15, left + 32, 19);
        gate::Reset();
        gate::FailLargerThan(256 * 1024);
        int status = -1;
        const std::vector<std::string> marks = FindMarks(page, {LineAt(0, 0, page.width(), page.height())}, &status);
        gate::Reset();
        EXPECT_EQ(status, 0) << left;
        char expected[64];
        std::snprintf(expected, sizeof expected, "ff0e %d,15,%d,18", left + 28, left + 31);
        EXPECT_EQ(marks, std::vector<std::string>{expected}) << left;
    }
}

TEST(PunctuationEndToEnd, CommaBetweenCharactersComesBackAsItsOwnCharacter) {
    test::ResetFakeCut();
    gate::Reset();
    OverrideDriverStepsForTesting(nullptr);
    // One line, rows 10..33: two characters of 24 x 24 and a comma with a
    // tail in the lowest third between them.
    DrawnImage page(90, 44);
    page.fill(10, 10, 34, 34);
    page.fill(50, 10, 74, 34);
    const std::vector<std::string> comma = {"####", "####", "####", "..##", "..##", "..#.", ".#.."};
    for (int y = 0; y < static_cast<int>(comma.size()); ++y)
        for (int x = 0; x < 4; ++x)
            if (comma[y][x] == '#') page.set(40 + x, 27 + y);
    const DrawnImage before = page;

    RecordingHost host;
    RegionRequest request = test::MakeRequest(page);
    request.callbacks = host.Callbacks();
    ASSERT_EQ(RecogOneRegion(&request), 0);

    const auto chars = host.Of(HostEvent::Char);
    ASSERT_EQ(chars.size(), 3u) << host.Sequence();
    EXPECT_EQ(chars[0].a, 10);
    EXPECT_EQ(chars[1].code, kMarkComma);
    EXPECT_EQ(chars[1].a, 40);
    EXPECT_EQ(chars[1].b, 27);
    EXPECT_EQ(chars[1].c, 43) << "the mark's inclusive edges are passed on as they are";
    EXPECT_EQ(chars[1].d, 33);
    EXPECT_EQ(chars[2].a, 50);
    EXPECT_EQ(chars[0].code, DIREVADI_GETA_MARK);
    EXPECT_EQ(chars[2].code, DIREVADI_GETA_MARK);
    // The cut library saw the characters only: the comma was lifted out.
    ASSERT_EQ(test::FakeCut().lineCalls.size(), 1u);
    EXPECT_EQ(test::FakeCut().lineCalls[0].segments.size(), 2u);
    EXPECT_TRUE(page == before) << page.picture();
    EXPECT_EQ(gate::LiveBlocks(), 0);
}

}  // namespace
}  // namespace vorudizo
