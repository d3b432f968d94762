// The tall-line split under slant, with the cut library's answers scripted.
// On slanted pages every rectangle the split examines must be a band that
// follows the slant: a straight band would mix the ink of neighbouring
// lines and find the wrong lines or none. The pages here fall one row every
// 8 columns (the vertical cases are the same drawings turned); the split
// must find the slanted lines beside a tall mark, keep a recognised head,
// cut off a trailing bar, leave ordinary text alone, refuse a split that
// only reproduces listed lines (which would make the driver loop), and keep
// the caller's list on every failure.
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

constexpr int kCharSize = 10;  // pixels: the small text is 8 rows thick, the tall line 38
constexpr int kStep = 8;       // columns per row of fall
constexpr int kPageWidth = 160;
constexpr int kPageHeight = 64;
constexpr int kOriginX = 2;  // the column at which the drawn bands have not fallen yet
constexpr int kTallTop = 2;  // rows of the tall line at its left end
constexpr int kTallBottom = 40;

// Rows fallen at column x.
int Fall(int x) { return (x - kOriginX) / kStep; }

struct RowBand {
    int top, bottom;  // at kOriginX
};
constexpr RowBand kUpper = {6, 14};
constexpr RowBand kLower = {26, 34};

// Columns [left, right) of `band`, every column fallen with the slant.
void DrawFallingBlock(DrawnImage& page, int left, int right, RowBand band) {
    for (int x = left; x < right; ++x) page.fill(x, band.top + Fall(x), x + 1, band.bottom + Fall(x));
}

// `count` small characters `width` columns wide, 6 apart from `left` on,
// taking turns between `bands`. Returns the right edge of the last one.
int DrawText(DrawnImage& page, int left, int count, const std::vector<RowBand>& bands, int width = 4) {
    int right = left;
    for (int j = 0; j < count; ++j) {
        const int x = left + 6 * j;
        DrawFallingBlock(page, x, x + width, bands[j % bands.size()]);
        right = x + width;
    }
    return right;
}

struct Drawing {
    DrawnImage page{kPageWidth, kPageHeight};
    LineBox line{};
};

// An upright tall character over the line's rows, then two falling lines.
Drawing HeadBeforeTwoLines(const std::vector<RowBand>& bands = {kUpper, kLower}) {
    Drawing d;
    d.page.fill(2, kTallTop, 22, kTallBottom);
    d.line = MakeLine(2, kTallTop, DrawText(d.page, 26, 6, bands), kTallBottom);
    return d;
}

// A short mark opens the upper line, two falling lines follow, and a bar
// that falls with them closes both; `trailing` further characters of the
// given width come after the bar, in the upper band.
Drawing BarClosesTwoLines(int trailing = 0, int lastWidth = 4) {
    Drawing d;
    d.page.fill(2, kTallTop, 5, 24);
    const int textRight = DrawText(d.page, 8, 6, {kUpper, kLower});
    const int barLeft = textRight + 4;
    DrawFallingBlock(d.page, barLeft, barLeft + 3, RowBand{kTallTop, kTallBottom});
    int right = barLeft + 3;
    for (int j = 0; j < trailing; ++j) {
        const int x = barLeft + 7 + 6 * j;
        const int w = j == trailing - 1 ? lastWidth : 4;
        DrawFallingBlock(d.page, x, x + w, kUpper);
        right = x + w;
    }
    d.line = MakeLine(2, kTallTop, right, kTallBottom);
    return d;
}

class SlantedTallSplit : public testing::TestWithParam<int> {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        ResetFakeCut();
        ResetFakeForm();
        gate::Reset();
    }

    int Direction() const { return GetParam(); }
    bool Vertical() const { return GetParam() == RECOG_VERTICAL; }

    // Falling text: the path moves down (slantSign 0), one row every kStep.
    SplitRun Split(const DrawnImage& page, const std::vector<LineBox>& lines, int index, int step = kStep) {
        return RunSplit(
            SplitSlantedTallLine, page, lines, index, Direction(),
            [step](RegionContext& c) {
                c.flags = RunSlanted;
                c.slantSign = 0;
                c.slantStep = step;
            },
            kCharSize);
    }
};

INSTANTIATE_TEST_SUITE_P(BothDirections, SlantedTallSplit, testing::Values(RECOG_HORIZONTAL, RECOG_VERTICAL),
                         [](const auto& info) { return info.param == RECOG_VERTICAL ? "Vertical" : "Horizontal"; });

TEST_P(SlantedTallSplit, RecognisedHeadBecomesALineOfItsOwnBeforeTheFallingLines) {
    const Drawing d = HeadBeforeTwoLines();
    const SplitRun out = Split(d.page, {d.line}, 0);
    ASSERT_EQ(out.result, 1);
    // The head keeps the rows of the line's left end (its band there, which
    // the upright mark fills); each found line lies at the rows its band has
    // fallen to at its own left end: 3 rows at columns 26 and 32.
    const std::vector<std::string> horizontal = {
        "#0 gap 0 rows 2..40 cols 2..22 thick 38 len 20 peak 10 flags 16",
        "#1 gap 4 rows 9..17 cols 26..54 thick 8 len 28 peak 12 flags 1",
        "#2 gap 12 rows 29..37 cols 32..60 thick 8 len 28 peak 12 flags 1",
    };
    // Vertical lines found by the slanted finder end at their last ink row
    // (one short along) and count their gap from the profile's edge, which
    // the path moving away from it has lowered.
    const std::vector<std::string> vertical = {
        "#0 gap 0 rows 2..40 cols 2..22 thick 38 len 20 peak 10 flags 16",
        "#1 gap 0 rows 9..17 cols 26..53 thick 8 len 27 peak 12 flags 1",
        "#2 gap 12 rows 29..37 cols 32..59 thick 8 len 27 peak 12 flags 1",
    };
    EXPECT_EQ(Describe(out.lines), Vertical() ? vertical : horizontal);
    ASSERT_EQ(FakeCut().recognizableCalls.size(), 1u);
    EXPECT_EQ(FakeCut().recognizableCalls[0].index, 0);
    EXPECT_TRUE(FakeCut().confidentCalls.empty());
    EXPECT_EQ(out.leaked, 0);
}

TEST_P(SlantedTallSplit, BarClosingTwoFallingLinesIsCutOff) {
    const Drawing d = BarClosesTwoLines();
    const SplitRun out = Split(d.page, {d.line}, 0);
    ASSERT_EQ(out.result, 1);
    ASSERT_EQ(out.lines.size(), 2u);
    // The opening mark stays with the upper line (22 rows: tall); the lower
    // line starts at column 14, where its band has fallen one row.
    if (!Vertical()) {
        EXPECT_EQ(Describe(out.lines), (std::vector<std::string>{
                                           "#0 gap 0 rows 2..24 cols 2..36 thick 22 len 34 peak 15 flags 2",
                                           "#1 gap 2 rows 27..35 cols 14..42 thick 8 len 28 peak 12 flags 1",
                                       }));
    }
    EXPECT_EQ(out.lines[1].top, 27);
    EXPECT_EQ(out.lines[1].bottom, 35);
    EXPECT_TRUE(FakeCut().recognizableCalls.empty());
    EXPECT_EQ(out.leaked, 0);
}

TEST_P(SlantedTallSplit, OutcomeFollowsTheShapeOfTheTallSegmentAndTheRecogniser) {
    struct Case {
        const char* what;
        Drawing drawing;
        int recognizable;
        int result;
        int linesAdded;
        int recognizerAsks;
    };
    Drawing plain;
    plain.line = MakeLine(2, kTallTop, DrawText(plain.page, 2, 10, {kUpper, kLower}), kTallBottom);
    Drawing single;
    single.page.fill(2, kTallTop, 22, kTallBottom);
    single.line = MakeLine(2, kTallTop, 22, kTallBottom);
    // 44 columns by 22 rows: tall against the line, but twice as long as it
    // is tall.
    Drawing flat;
    flat.page.fill(2, kTallTop, 46, 24);
    flat.line = MakeLine(2, kTallTop, DrawText(flat.page, 50, 6, {kUpper, kLower}), kTallBottom);
    // A trailing mark 13 rows tall bridges the two lines after the opening
    // mark: taller than a quarter of the head band, though not than half.
    Drawing third;
    third.page.fill(2, kTallTop, 5, 24);
    const int textRight = DrawText(third.page, 8, 6, {kUpper, kLower});
    DrawFallingBlock(third.page, textRight + 4, textRight + 8, RowBand{14, 27});
    third.line = MakeLine(2, kTallTop, textRight + 8, kTallBottom);
    const Case cases[] = {
        {"two falling lines and no tall mark", plain, 1, 2, 0, 0},
        {"a single segment covering the line", single, 1, 2, 0, 0},
        {"an unrecognised flat mark leads", flat, 0, 2, 0, 1},
        // The stroke scan stops where the mark ends; the lines after it
        // replace the line.
        {"an unrecognised solid mark leads", HeadBeforeTwoLines(), 0, 1, 1, 1},
        {"one line after the head, nothing tall trails", HeadBeforeTwoLines({kUpper}), 1, 2, 0, 0},
        {"a trailing mark a third of the line tall", third, 1, 1, 1, 0},
        // 1.5 times the tail band's 38 rows is 57 columns from the bar's
        // left edge to the line's end.
        {"57 columns from the bar on", BarClosesTwoLines(8, 8), 1, 1, 1, 0},
        {"58 columns from the bar on", BarClosesTwoLines(8, 9), 1, 2, 0, 0},
    };
    for (const Case& c : cases) {
        Reset();
        FakeCut().recognizable = c.recognizable;
        const SplitRun out = Split(c.drawing.page, {c.drawing.line}, 0);
        EXPECT_EQ(out.result, c.result) << c.what;
        EXPECT_EQ(out.lines.size(), 1u + c.linesAdded) << c.what;
        EXPECT_EQ(static_cast<int>(FakeCut().recognizableCalls.size()), c.recognizerAsks) << c.what;
        EXPECT_TRUE(FakeCut().confidentCalls.empty()) << c.what;
        if (out.result == 2) {
            EXPECT_TRUE(out.sameArray) << c.what;
            EXPECT_EQ(Describe(out.lines), Describe(std::vector<LineBox>{c.drawing.line})) << c.what;
        }
        EXPECT_EQ(out.leaked, 0) << c.what;
    }
}

// Two falling lines inside a box wider than their ink: narrowed to the ink,
// the box holds the two lines at once.
Drawing TwoLinesInAWideBox() {
    Drawing d;
    DrawText(d.page, 26, 6, {kUpper, kLower});
    d.line = MakeLine(0, kTallTop, 90, kTallBottom);
    return d;
}

TEST_P(SlantedTallSplit, SplitThatReproducesListedLinesChangesNothing) {
    const Drawing d = TwoLinesInAWideBox();
    const SplitRun first = Split(d.page, {d.line}, 0);
    ASSERT_EQ(first.result, 1);
    ASSERT_EQ(first.lines.size(), 2u);

    // The same box again, between the two lines it split into: the split
    // would only add them once more, which would keep the driver busy
    // forever. Any difference in a measure makes it a change again.
    std::vector<LineBox> lines = {first.lines[0], d.line, first.lines[1]};
    for (int i = 0; i < 3; ++i) lines[i].index = i;
    Reset();
    SplitRun again = Split(d.page, lines, 1);
    EXPECT_EQ(again.result, 2);
    EXPECT_TRUE(again.sameArray);
    EXPECT_EQ(Describe(again.lines), Describe(lines));

    lines[2].peakInk += 1;
    Reset();
    again = Split(d.page, lines, 1);
    EXPECT_EQ(again.result, 1);
    ASSERT_EQ(again.lines.size(), 4u);
    // The found lines sit between their listed twins, with the gap to the
    // line before counted from its bottom.
    EXPECT_EQ(again.lines[1].top, first.lines[0].top);
    EXPECT_EQ(again.lines[1].gapBefore, first.lines[0].top - first.lines[0].bottom);
    EXPECT_EQ(again.leaked, 0);
}

TEST_P(SlantedTallSplit, ZeroSlantStepWorksAsOneAndStaysOne) {
    const Drawing d = HeadBeforeTwoLines();
    const SplitRun zero = Split(d.page, {d.line}, 0, 0);
    EXPECT_EQ(zero.after.slantStep, 1);
    // With one-pixel slices the band beside the head falls off the page
    // before the text: no line is found there, and the recognised head alone
    // does not replace the line.
    EXPECT_EQ(zero.result, 2);
    EXPECT_TRUE(zero.sameArray);
    EXPECT_EQ(FakeCut().recognizableCalls.size(), 1u);
    EXPECT_EQ(zero.leaked, 0);
    Reset();
    const SplitRun one = Split(d.page, {d.line}, 0, 1);
    EXPECT_EQ(one.result, zero.result);
    EXPECT_EQ(Describe(one.lines), Describe(zero.lines));
}

TEST_P(SlantedTallSplit, FirstAndLastLinesKeepTheirOuterEdgeWhileCut) {
    // A blob in the top (bottom) right corner of the box: the band of an
    // inner line has moved away from that edge by then, the band of the
    // first line under a falling slant (of the last under a rising one)
    // keeps it, so only those see the blob as a segment.
    struct Case {
        const char* what;
        int slantSign;
        int index, count;
        int segments;
    };
    const Case cases[] = {
        {"falling, first of three", 0, 0, 3, 1}, {"falling, the only line", 0, 0, 1, 1},
        {"falling, inner line", 0, 1, 3, 0},     {"falling, last of three", 0, 2, 3, 0},
        {"rising, last of three", 1, 2, 3, 1},   {"rising, inner line", 1, 1, 3, 0},
        {"rising, first of three", 1, 0, 3, 0},
    };
    for (const Case& c : cases) {
        DrawnImage page(kPageWidth, kPageHeight);
        const LineBox box = MakeLine(10, 20, 60, 40);
        if (c.slantSign == 0) {
            page.fill(50, 20, 54, 23);
        } else {
            page.fill(50, 37, 54, 40);
        }
        std::vector<LineBox> lines(static_cast<std::size_t>(c.count), MakeLine(10, 0, 60, 1, LineNormal));
        lines[static_cast<std::size_t>(c.index)] = box;
        for (int i = 0; i < c.count; ++i) lines[static_cast<std::size_t>(i)].index = i;
        Reset();
        const int sign = c.slantSign;
        const SplitRun out = RunSplit(
            SplitSlantedTallLine, page, lines, c.index, Direction(),
            [sign](RegionContext& ctx) {
                ctx.flags = RunSlanted;
                ctx.slantSign = sign;
                ctx.slantStep = kStep;
            },
            kCharSize);
        EXPECT_EQ(out.result, 2) << c.what;
        EXPECT_EQ(out.after.segmentCount, c.segments) << c.what;
    }
}

TEST_P(SlantedTallSplit, RecogniserErrorIsPassedUpWithTheListUnchanged) {
    constexpr int kCutError = 0x77;
    FakeCut().isRecognizable = [](RegionContext*, int, int* answer) {
        *answer = 1;
        return kCutError;
    };
    const Drawing d = HeadBeforeTwoLines();
    const SplitRun out = Split(d.page, {d.line}, 0);
    EXPECT_EQ(out.result, kCutError);
    EXPECT_TRUE(out.sameArray);
    EXPECT_EQ(Describe(out.lines), Describe(std::vector<LineBox>{d.line}));
    EXPECT_EQ(out.leaked, 0);
}

TEST_P(SlantedTallSplit, EveryFailedAllocationFailsAndKeepsTheList) {
    struct Case {
        const char* what;
        Drawing drawing;
        int recognizable;
    };
    const Case cases[] = {
        {"head kept", HeadBeforeTwoLines(), 1},
        {"head dropped after the stroke scan", HeadBeforeTwoLines(), 0},
        {"narrowed replace", TwoLinesInAWideBox(), 1},
        {"tail cut", BarClosesTwoLines(), 1},
    };
    for (const Case& c : cases) {
        std::vector<LineBox> lines = {MakeLine(2, 0, 60, 1, LineNormal), c.drawing.line,
                                      MakeLine(2, 62, 60, 63, LineNormal)};
        for (int i = 0; i < 3; ++i) lines[static_cast<std::size_t>(i)].index = i;
        const int recognizable = c.recognizable;
        // The segment builder's own failure is its status 4, passed up; any
        // later one is the split's failure, 0.
        split::SweepAllocationFailures(
            SplitSlantedTallLine, c.drawing.page, lines, 1, Direction(),
            [](RegionContext& ctx) {
                ctx.flags = RunSlanted;
                ctx.slantSign = 0;
                ctx.slantStep = kStep;
            },
            kCharSize, {0, RECOG_NO_MEMORY}, c.what,
            [&] {
                Reset();
                FakeCut().recognizable = recognizable;
            });
    }
}

// The page upside down: falling text becomes rising text.
DrawnImage Mirrored(const DrawnImage& page) {
    DrawnImage out(page.width(), page.height());
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.ink(x, y)) out.set(x, page.height() - 1 - y);
    return out;
}

TEST_P(SlantedTallSplit, BandsFollowTheSlantEitherWayAndGrowToInkBeyondThem) {
    // The first character of the upper line reaches 6 rows above its band,
    // out of the head band: the found line grows to it. Upside down, with
    // the slant rising, the same happens at the bottom of the lower line.
    Drawing d = HeadBeforeTwoLines();
    d.page.fill(26, 3, 30, 9);
    struct Case {
        int slantSign;
        int recognizable;
        std::vector<std::string> lines;  // horizontal text
        int differsVertically;           // the one line whose rows vertical text does not share, or -1
    };
    const Case cases[] = {
        // Kept head: the first found line is grown at its top.
        {0,
         1,
         {"#0 gap 0 rows 2..40 cols 2..22 thick 38 len 20 peak 10 flags 16",
          "#1 gap 0 rows 3..17 cols 26..54 thick 14 len 28 peak 12 flags 1",
          "#2 gap 12 rows 29..37 cols 32..60 thick 8 len 28 peak 12 flags 1"},
         -1},
        // Rising: the last found line is grown at its bottom.
        {1,
         1,
         {"#0 gap 0 rows 24..62 cols 2..22 thick 38 len 20 peak 10 flags 16",
          "#1 gap 6 rows 27..35 cols 32..60 thick 8 len 28 peak 12 flags 1",
          "#2 gap 12 rows 47..61 cols 26..54 thick 14 len 28 peak 12 flags 1"},
         -1},
        // The head dropped after the stroke scan: the band after the stop is
        // grown before the lines are found in it.
        {0,
         0,
         {"#0 gap 0 rows 3..17 cols 26..54 thick 14 len 28 peak 12 flags 1",
          "#1 gap 11 rows 29..38 cols 32..60 thick 9 len 28 peak 12 flags 1"},
         0},
        {1,
         0,
         {"#0 gap 5 rows 26..35 cols 32..60 thick 9 len 28 peak 12 flags 1",
          "#1 gap 11 rows 47..61 cols 26..54 thick 14 len 28 peak 12 flags 1"},
         -1},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.slantSign != 0 ? "rising" : "falling") +
                                 (c.recognizable != 0 ? ", head kept" : ", head dropped");
        const DrawnImage page = c.slantSign != 0 ? Mirrored(d.page) : d.page;
        const LineBox line = c.slantSign != 0 ? MakeLine(d.line.left, kPageHeight - d.line.bottom, d.line.right,
                                                         kPageHeight - d.line.top)
                                              : d.line;
        Reset();
        FakeCut().recognizable = c.recognizable;
        const int sign = c.slantSign;
        const SplitRun out = RunSplit(
            SplitSlantedTallLine, page, {line}, 0, Direction(),
            [sign](RegionContext& ctx) {
                ctx.flags = RunSlanted;
                ctx.slantSign = sign;
                ctx.slantStep = kStep;
            },
            kCharSize);
        EXPECT_EQ(out.result, 1) << what;
        if (!Vertical()) {
            EXPECT_EQ(Describe(out.lines), c.lines) << what;
            continue;
        }
        // Vertical text: the same rows (columns of the turned page), but for
        // one line that the slanted column profile, which moves its right
        // edge in with a leftward path, sees shorter.
        ASSERT_EQ(out.lines.size(), c.lines.size()) << what;
        for (int i = 0; i < static_cast<int>(c.lines.size()); ++i) {
            if (i == c.differsVertically) continue;
            const std::string& expected = c.lines[static_cast<std::size_t>(i)];
            const std::string rows =
                expected.substr(expected.find("rows"), expected.find(" cols") - expected.find("rows"));
            EXPECT_NE(Describe(out.lines[static_cast<std::size_t>(i)]).find(rows), std::string::npos)
                << what << " " << i;
        }
    }
}

}  // namespace
}  // namespace vorudizo::test
