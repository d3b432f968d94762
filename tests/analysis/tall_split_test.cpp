// The tall-line split at a tall character, with the cut library's answers
// scripted. A thick line candidate is often two lines of small text held
// together by one tall mark; the split must find those lines, keep a
// recognised leading character as a line of its own, and leave ordinary
// text and unsplittable marks alone, in both text directions (the vertical
// cases are the horizontal drawings turned). The list it hands back is what
// the drivers go on with, so its order, numbering, flags and gaps are
// checked, and every failure must leave the caller's list as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/line_analysis.h"
#include "base/memory.h"
#include "drawn_image.h"
#include "fake_cutlib.h"
#include "fake_formlib.h"
#include "tall_split_fixture.h"

namespace vorudizo::test {
namespace {

using split::Describe;
using split::MakeLine;
using split::RunSplit;
using split::SplitRun;

constexpr int kCharSize = 10;  // pixels: the small text is 8 rows thick, the tall line 36
constexpr int kPageWidth = 100;
constexpr int kPageHeight = 40;
constexpr int kTallTop = 2;  // rows of the tall line
constexpr int kTallBottom = 38;

struct RowBand {
    int top, bottom;
};
constexpr RowBand kUpper = {6, 14};
constexpr RowBand kLower = {24, 32};

// `count` small characters 4 columns wide, 6 apart from `left` on, taking
// turns between `bands` so that every character is a segment of its own.
// Returns the right edge of the last one.
int DrawText(DrawnImage& page, int left, int count, const std::vector<RowBand>& bands) {
    int right = left;
    for (int j = 0; j < count; ++j) {
        const RowBand& band = bands[j % bands.size()];
        const int x = left + 6 * j;
        page.fill(x, band.top, x + 4, band.bottom);
        right = x + 4;
    }
    return right;
}

// The tall marks, over the tall line's rows unless told otherwise.
void DrawSolidMark(DrawnImage& page) { page.fill(2, kTallTop, 22, kTallBottom); }
void DrawBar(DrawnImage& page, int left, int top = kTallTop, int bottom = kTallBottom) {
    page.fill(left, top, left + 3, bottom);
}
// A stroke from the top left to the bottom right, 3 columns thick: tall,
// about as wide as a character, but no column of it spans the line.
void DrawDiagonal(DrawnImage& page) {
    for (int y = kTallTop; y < kTallBottom; ++y) {
        const int x = 2 + (y - kTallTop) * 20 / (kTallBottom - kTallTop);
        page.fill(x, y, x + 3, y + 1);
    }
}

struct Drawing {
    DrawnImage page{kPageWidth, kPageHeight};
    LineBox line{};
};

// A solid tall character, then two lines of small text: the head case.
Drawing HeadBeforeTwoLines(const std::vector<RowBand>& bands = {kUpper, kLower}) {
    Drawing d;
    DrawSolidMark(d.page);
    const int right = DrawText(d.page, 26, 6, bands);
    d.line = MakeLine(2, kTallTop, right, kTallBottom);
    return d;
}

class TallSplit : public testing::TestWithParam<int> {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        ResetFakeCut();
        ResetFakeForm();
        gate::Reset();
        // By default nothing is recognised with confidence, so that the
        // confidence check lets the tall character through.
        FakeCut().confident = 0;
    }

    int Direction() const { return GetParam(); }
    bool Vertical() const { return GetParam() == RECOG_VERTICAL; }

    SplitRun Split(const DrawnImage& page, const std::vector<LineBox>& lines, int index,
                       std::uint16_t runState = RunStraight) {
        return RunSplit(
            SplitTallLine, page, lines, index, Direction(), [&](RegionContext& c) { c.flags = runState; }, kCharSize);
    }
};

INSTANTIATE_TEST_SUITE_P(BothDirections, TallSplit, testing::Values(RECOG_HORIZONTAL, RECOG_VERTICAL),
                         [](const auto& info) { return info.param == RECOG_VERTICAL ? "Vertical" : "Horizontal"; });

// Lines around the examined one, as records only: the split must keep them.
const LineBox kBefore = MakeLine(2, 0, 60, 1, LineNormal, 111);
const LineBox kAfter = MakeLine(2, 39, 60, 40, LineNormal, 222);

std::vector<LineBox> AroundLine(const LineBox& line) {
    std::vector<LineBox> lines = {kBefore, line, kAfter};
    for (int i = 0; i < 3; ++i) lines[i].index = i;
    return lines;
}

TEST_P(TallSplit, RecognisedTallHeadBecomesALineOfItsOwnBeforeTheLinesBesideIt) {
    const Drawing d = HeadBeforeTwoLines();
    const SplitRun out = Split(d.page, AroundLine(d.line), 1);
    ASSERT_EQ(out.result, 1);
    EXPECT_FALSE(out.sameArray);
    // The head keeps the line's rows and spans the first segment to the tall
    // one, with half that length as its peak; the found lines follow in
    // reading order, flagged by size (8 rows against charSize 10: normal),
    // with the gaps the finder counted; the neighbours stay as they were.
    EXPECT_EQ(Describe(out.lines), (std::vector<std::string>{
                                       "#0 gap 0 rows 0..1 cols 2..60 thick 1 len 58 peak 111 flags 1",
                                       "#1 gap 0 rows 2..38 cols 2..22 thick 36 len 20 peak 10 flags 16",
                                       "#2 gap 4 rows 6..14 cols 26..54 thick 8 len 28 peak 12 flags 1",
                                       "#3 gap 10 rows 24..32 cols 32..60 thick 8 len 28 peak 12 flags 1",
                                       "#4 gap 0 rows 39..40 cols 2..60 thick 1 len 58 peak 222 flags 1",
                                   }));
    ASSERT_EQ(FakeCut().recognizableCalls.size(), 1u);
    EXPECT_EQ(FakeCut().recognizableCalls[0].index, 0);
    // Horizontal text first asks whether the character after the tall one is
    // a confident character (it is not, so the next one is not asked);
    // vertical text never asks.
    ASSERT_EQ(FakeCut().confidentCalls.size(), Vertical() ? 0u : 1u);
    if (!Vertical()) {
        EXPECT_EQ(FakeCut().confidentCalls[0].index, 1);
    }
    EXPECT_EQ(out.leaked, 0);

    // Only when both characters after the tall one are confident is the line
    // ordinary text; one of them is not enough.
    Reset();
    FakeCut().isRecognizableWithProbability = [](RegionContext*, int index, int* answer) {
        *answer = index == 1 ? 1 : 0;
        return 0;
    };
    EXPECT_EQ(Split(d.page, AroundLine(d.line), 1).result, 1);
    EXPECT_EQ(FakeCut().confidentCalls.size(), Vertical() ? 0u : 2u);
}

TEST_P(TallSplit, TallMarkAtThePageEdgeIsMeasuredByThePageOwnPixels) {
    // The page is 48 columns wide, a whole number of bytes, and a short bar
    // (19 rows, just taller than half the line) ends at its right edge: the
    // ink beside the bar's last column must not be read from beyond the
    // row, where the next row's first pixels (the stroke at column 0) are.
    // Measured right, the bar spans too few rows to close the lines.
    DrawnImage page(48, kPageHeight);
    DrawBar(page, 2, kTallTop, 22);
    ASSERT_EQ(DrawText(page, 8, 6, {kUpper, kLower}), 42);
    page.fill(45, kTallTop, 48, 21);
    page.fill(0, kTallTop, 1, kTallBottom);
    const LineBox line = MakeLine(2, kTallTop, 48, kTallBottom);
    const SplitRun out = Split(page, {line}, 0);
    EXPECT_EQ(out.result, 2);
    EXPECT_EQ(Describe(out.lines), Describe(std::vector<LineBox>{line}));
}

TEST_P(TallSplit, OutcomeFollowsTheShapeOfTheTallSegmentAndTheRecogniser) {
    struct Case {
        const char* what;
        Drawing (*draw)();
        int recognizable;
        int confident;
        int result[2];          // horizontal, vertical
        int linesAdded[2];      // to the one examined line
        int recognizerAsks[2];  // IsRecognizable calls
    };
    const Case cases[] = {
        {"two lines of small text and no tall mark",
         [] {
             Drawing d;
             d.line = MakeLine(2, kTallTop, DrawText(d.page, 2, 8, {kUpper, kLower}), kTallBottom);
             return d;
         },
         1,
         0,
         {2, 2},
         {0, 0},
         {0, 0}},
        {"a single segment covering the line",
         [] {
             Drawing d;
             DrawSolidMark(d.page);
             d.line = MakeLine(2, kTallTop, 22, kTallBottom);
             return d;
         },
         1,
         0,
         {2, 2},
         {0, 0},
         {0, 0}},
        {"the only tall segment is the last",
         [] {
             Drawing d;
             const int right = DrawText(d.page, 2, 6, {kUpper, kLower});
             d.page.fill(right + 4, kTallTop, right + 24, kTallBottom);
             d.line = MakeLine(2, kTallTop, right + 24, kTallBottom);
             return d;
         },
         1,
         0,
         {2, 2},
         {0, 0},
         {0, 0}},
        // A blank row across a large character (論 of a short heading)
        // parts it into two "lines" a stroke gap apart: no head.
        {"the lines after the tall one are a stroke gap apart",
         [] { return HeadBeforeTwoLines({{6, 19}, {20, 32}}); },
         1,
         0,
         {2, 2},
         {0, 0},
         {0, 0}},
        {"the characters after the tall one are confident",
         [] { return HeadBeforeTwoLines(); },
         1,
         1,
         {2, 1},
         {0, 2},
         {0, 1}},
        {"a narrow bar leads, and nothing tall trails",
         [] {
             Drawing d;
             DrawBar(d.page, 2);
             d.line = MakeLine(2, kTallTop, DrawText(d.page, 8, 6, {kUpper, kLower}), kTallBottom);
             return d;
         },
         1,
         0,
         {2, 2},
         {0, 0},
         {0, 0}},
        {"an unrecognised diagonal stroke leads",
         [] {
             Drawing d;
             DrawDiagonal(d.page);
             d.line = MakeLine(2, kTallTop, DrawText(d.page, 28, 6, {kUpper, kLower}), kTallBottom);
             return d;
         },
         0,
         0,
         {2, 2},
         {0, 0},
         {1, 1}},
        // Every column of the mark spans the line: it is a mark across both
        // lines, which replace the line without it.
        {"an unrecognised solid mark leads", [] { return HeadBeforeTwoLines(); }, 0, 0, {1, 1}, {1, 1}, {1, 1}},
        {"one line of text after the head", [] { return HeadBeforeTwoLines({kUpper}); }, 1, 0, {2, 2}, {0, 0}, {0, 0}},
        // A short mark opens the upper line, a bar closes both: the lines
        // before the bar replace the line.
        {"a bar closes two lines",
         [] {
             Drawing d;
             DrawBar(d.page, 2, kTallTop, 22);
             const int right = DrawText(d.page, 8, 6, {kUpper, kLower});
             DrawBar(d.page, right + 4);
             d.line = MakeLine(2, kTallTop, right + 7, kTallBottom);
             return d;
         },
         1,
         0,
         {1, 1},
         {1, 1},
         {0, 0}},
    };
    const int dir = Vertical() ? 1 : 0;
    for (const Case& c : cases) {
        Reset();
        FakeCut().recognizable = c.recognizable;
        FakeCut().confident = c.confident;
        const Drawing d = c.draw();
        const SplitRun out = Split(d.page, {d.line}, 0);
        EXPECT_EQ(out.result, c.result[dir]) << c.what;
        EXPECT_EQ(out.lines.size(), 1u + c.linesAdded[dir]) << c.what;
        EXPECT_EQ(out.sameArray, out.result == 2) << c.what;
        EXPECT_EQ(static_cast<int>(FakeCut().recognizableCalls.size()), c.recognizerAsks[dir]) << c.what;
        if (out.result == 2) {
            EXPECT_EQ(Describe(out.lines), Describe(std::vector<LineBox>{d.line})) << c.what;
        }
        for (int i = 0; i < static_cast<int>(out.lines.size()); ++i) EXPECT_EQ(out.lines[i].index, i) << c.what;
        EXPECT_EQ(out.leaked, 0) << c.what;
    }
}

// A bracket stretched over the line's rows, 7 columns wide: a 2-column
// stroke with arms of 3 rows at its ends toward `inside` (+1 right, -1 left).
void DrawStretchedBracket(DrawnImage& page, int stroke, int inside) {
    page.fill(stroke, kTallTop, stroke + 2, kTallBottom);
    const int armEnd = stroke + 7 * inside;
    const int lo = std::min(stroke, armEnd);
    const int hi = std::max(stroke + 2, armEnd);
    page.fill(lo, kTallTop, hi, kTallTop + 3);
    page.fill(lo, kTallBottom - 3, hi, kTallBottom);
}

TEST_P(TallSplit, StretchedBracketsAroundTwoLinesBecomeLinesOfTheirOwn) {
    // An opening bracket before two lines of text and its twin after them,
    // both over all rows and both narrow (36 rows, 7 columns) but no solid
    // bar: each is a line of its own, and the two lines hold only their text.
    // A solid bar in the closing bracket's place holds the lines together
    // and is no bracket: the line stays.
    for (const bool solidClosing : {false, true}) {
        Reset();
        FakeCut().recognizable = 0;
        Drawing d;
        DrawStretchedBracket(d.page, 2, 1);
        const int right = DrawText(d.page, 14, 6, {kUpper, kLower});
        ASSERT_EQ(right, 48);
        if (solidClosing) {
            DrawBar(d.page, 54);
        } else {
            DrawStretchedBracket(d.page, 59, -1);
        }
        d.line = MakeLine(2, kTallTop, 61, kTallBottom);
        const SplitRun out = Split(d.page, {d.line}, 0);
        std::vector<LineBox> want = {d.line};
        if (!solidClosing) {
            want = {MakeLine(2, kTallTop, 9, kTallBottom, LineTallHead, 3), MakeLine(14, 6, 42, 14, LineNormal),
                    MakeLine(20, 24, 48, 32, LineNormal), MakeLine(52, kTallTop, 61, kTallBottom, LineTallHead, 4)};
        }
        EXPECT_EQ(out.result, solidClosing ? 2 : 1);
        std::vector<LineBox> got = out.lines;
        ASSERT_EQ(got.size(), want.size()) << solidClosing;
        for (size_t i = 0; i < got.size(); ++i) {
            // Numbering, gaps and the ink peaks of the text lines are the
            // finder's.
            want[i].index = got[i].index;
            want[i].gapBefore = got[i].gapBefore;
            if (want[i].flags == LineNormal) want[i].peakInk = got[i].peakInk;
        }
        EXPECT_EQ(Describe(got), Describe(want)) << solidClosing;
        // A narrow mark is never put to the recogniser.
        EXPECT_EQ(FakeCut().recognizableCalls.size(), 0u) << solidClosing;
        EXPECT_EQ(out.leaked, 0);
    }
}

TEST_P(TallSplit, FoundLinesReplaceTheLineWithTheirGapsToTheNeighboursRepaired) {
    // The line's box reaches beyond its ink on both sides; narrowed to the
    // ink it holds two lines at once.
    Drawing d;
    const int right = DrawText(d.page, 20, 6, {kUpper, kLower});
    ASSERT_EQ(right, 54);
    d.line = MakeLine(0, kTallTop, 90, kTallBottom);
    const SplitRun out = Split(d.page, AroundLine(d.line), 1);
    ASSERT_EQ(out.result, 1);
    // The first found line counts its gap from the line before (row 1), the
    // line after counts from the last found one.
    EXPECT_EQ(Describe(out.lines), (std::vector<std::string>{
                                       "#0 gap 0 rows 0..1 cols 2..60 thick 1 len 58 peak 111 flags 1",
                                       "#1 gap 5 rows 6..14 cols 20..48 thick 8 len 28 peak 12 flags 1",
                                       "#2 gap 10 rows 24..32 cols 26..54 thick 8 len 28 peak 12 flags 1",
                                       "#3 gap 7 rows 39..40 cols 2..60 thick 1 len 58 peak 222 flags 1",
                                   }));
    EXPECT_TRUE(FakeCut().recognizableCalls.empty());
    EXPECT_EQ(out.leaked, 0);
}

TEST_P(TallSplit, TrailingBarIsCutOffTheLinesItCloses) {
    Drawing d;
    DrawBar(d.page, 2, kTallTop, 22);
    const int right = DrawText(d.page, 8, 6, {kUpper, kLower});
    DrawBar(d.page, right + 4);
    d.line = MakeLine(2, kTallTop, right + 7, kTallBottom);
    const SplitRun out = Split(d.page, {d.line}, 0);
    ASSERT_EQ(out.result, 1);
    // The short opening mark stays with the upper line, which is then 20
    // rows thick (tall against charSize 10, its rows holding 3 + 12 ink
    // pixels); the bar is in neither line.
    EXPECT_EQ(Describe(out.lines), (std::vector<std::string>{
                                       "#0 gap 0 rows 2..22 cols 2..36 thick 20 len 34 peak 15 flags 2",
                                       "#1 gap 2 rows 24..32 cols 14..42 thick 8 len 28 peak 12 flags 1",
                                   }));
}

TEST_P(TallSplit, UnsettledRunRegroupsTheListAfterAReplace) {
    // Lines 12 rows thick make one class of their own: its mean becomes the
    // character size, and the slope fit over too few segments settles the
    // run as straight.
    Drawing d;
    DrawText(d.page, 20, 6, {{4, 16}, {22, 34}});
    d.line = MakeLine(0, kTallTop, 90, kTallBottom);
    const SplitRun out = Split(d.page, {d.line}, 0, RunUnsettled);
    ASSERT_EQ(out.result, 1);
    ASSERT_EQ(out.lines.size(), 2u);
    for (const LineBox& l : out.lines) EXPECT_EQ(l.flags, LineNormal) << Describe(l);
    EXPECT_EQ(out.after.charSize, 12);
    EXPECT_EQ(out.after.flags, RunStraight);
    EXPECT_EQ(out.leaked, 0);
}

TEST_P(TallSplit, UnsettledHeadWhoseLinesCollapseIntoOne) {
    // Text lines 6 rows thick are fragments of one line to the grouping,
    // which merges them.
    const Drawing d = HeadBeforeTwoLines({{6, 12}, {24, 30}});
    const std::string head = "#1 gap 0 rows 2..38 cols 2..22 thick 36 len 20 peak 10 flags 16";

    // Alone in the list: the head and the merged line.
    SplitRun out = Split(d.page, {d.line}, 0, RunUnsettled);
    ASSERT_EQ(out.result, 1);
    if (Vertical()) {
        // Vertical text: the merged line is the whole list.
        ASSERT_EQ(out.lines.size(), 1u);
        EXPECT_NE(out.lines[0].flags, LineTallHead);
    } else {
        ASSERT_EQ(out.lines.size(), 2u);
        EXPECT_EQ(Describe(out.lines[0]), "#0 gap 0 rows 2..38 cols 2..22 thick 36 len 20 peak 10 flags 16");
        EXPECT_EQ(out.lines[1].top, 6);
        EXPECT_EQ(out.lines[1].bottom, 30);
    }
    EXPECT_EQ(out.after.flags, RunStraight);
    EXPECT_EQ(out.leaked, 0);

    // After a thin line, everything collapses into one: horizontal text
    // keeps the list but the examined line now carries the head's box and
    // flag; vertical text again makes the merged line the whole list.
    Reset();
    std::vector<LineBox> lines = {MakeLine(2, 0, 60, 1, LineNormal), d.line};
    lines[0].thickness = 6;
    lines[1].index = 1;
    out = Split(d.page, lines, 1, RunUnsettled);
    if (Vertical()) {
        EXPECT_EQ(out.result, 1);
        EXPECT_EQ(out.lines.size(), 1u);
    } else {
        EXPECT_EQ(out.result, 2);
        EXPECT_TRUE(out.sameArray);
        ASSERT_EQ(out.lines.size(), 2u);
        EXPECT_EQ(Describe(out.lines[0]), Describe(lines[0]));
        EXPECT_EQ(Describe(out.lines[1]), head);
    }
    EXPECT_EQ(out.leaked, 0);
}

TEST_P(TallSplit, RecogniserErrorIsPassedUpWithTheListUnchanged) {
    constexpr int kCutError = 0x77;
    FakeCut().isRecognizable = [](RegionContext*, int, int* answer) {
        *answer = 1;
        return kCutError;
    };
    const Drawing d = HeadBeforeTwoLines();
    const std::vector<LineBox> lines = AroundLine(d.line);
    const SplitRun out = Split(d.page, lines, 1);
    EXPECT_EQ(out.result, kCutError);
    EXPECT_TRUE(out.sameArray);
    EXPECT_EQ(Describe(out.lines), Describe(lines));
    EXPECT_EQ(out.leaked, 0);
}

TEST_P(TallSplit, EveryFailedAllocationGivesZeroAndKeepsTheList) {
    struct Case {
        const char* what;
        Drawing drawing;
        std::uint16_t runState;
        int recognizable;
    };
    Drawing wide;
    DrawText(wide.page, 20, 6, {{4, 16}, {22, 34}});
    wide.line = MakeLine(0, kTallTop, 90, kTallBottom);
    Drawing bar;
    DrawBar(bar.page, 2, kTallTop, 22);
    DrawBar(bar.page, DrawText(bar.page, 8, 6, {kUpper, kLower}) + 4);
    bar.line = MakeLine(2, kTallTop, 49, kTallBottom);
    const Case cases[] = {
        {"head kept", HeadBeforeTwoLines(), RunStraight, 1},
        {"head dropped after the stroke scan", HeadBeforeTwoLines(), RunStraight, 0},
        {"narrowed replace", wide, RunStraight, 1},
        {"tail cut", bar, RunStraight, 1},
        {"regrouped replace", wide, RunUnsettled, 1},
        {"regrouped head", HeadBeforeTwoLines({{4, 16}, {22, 34}}), RunUnsettled, 1},
    };
    for (const Case& c : cases) {
        const int recognizable = c.recognizable;
        const std::uint16_t runState = c.runState;
        split::SweepAllocationFailures(
            SplitTallLine, c.drawing.page, AroundLine(c.drawing.line), 1, Direction(),
            [&](RegionContext& ctx) { ctx.flags = runState; }, kCharSize, {0}, c.what,
            [&] {
                Reset();
                FakeCut().recognizable = recognizable;
            });
    }
}

}  // namespace
}  // namespace vorudizo::test
