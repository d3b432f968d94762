// Whole regions through the region drivers and the line-level driver, with
// the fake cut library: lines found in reading order in both directions,
// the thin-line and single-line rules, the one-time straightening of a
// slanted region, progress and cancellation, scripted analysis answers, and
// allocation-failure sweeps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "drawn_image.h"
#include "fake_cutlib.h"
#include "base/memory.h"
#include "pipeline/driver_steps.h"
#include "recording_host.h"
#include "step_codes.h"
#include "text_page.h"
#include "vorudizo.h"

namespace vorudizo {
namespace {

using test::DrawnImage;
using test::FakeCut;
using test::HostEvent;
using test::MakeRequest;
using test::RecordingHost;

using test::TextPage;

class RegionDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetFakeCut();
        gate::Reset();
        OverrideDriverStepsForTesting(nullptr);
    }
    void TearDown() override {
        OverrideDriverStepsForTesting(nullptr);
        gate::Reset();
    }

    int Run(DrawnImage& page, int direction, RecordingHost& host) {
        RegionRequest request = MakeRequest(page, direction);
        request.callbacks = host.Callbacks();
        return RecogOneRegion(&request);
    }
};

TEST_F(RegionDriverTest, HorizontalPageGivesItsLinesTopToBottomAndCharactersLeftToRight) {
    DrawnImage page = TextPage{3, 5, 20, 8, 14, 6, false}.Draw();
    RecordingHost host;
    ASSERT_EQ(Run(page, RECOG_HORIZONTAL, host), 0);
    const auto marks = host.Of(HostEvent::Mark);
    ASSERT_EQ(marks.size(), 3u) << host.Sequence();
    for (int l = 0; l < 3; ++l) {
        EXPECT_EQ(marks[l].b, 6 + l * 34) << "line " << l << " top";
        EXPECT_EQ(marks[l].d, 26 + l * 34) << "line " << l << " bottom";
    }
    const auto chars = host.Of(HostEvent::Char);
    ASSERT_EQ(chars.size(), 15u);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(chars[i].a, 6 + (i % 5) * 28) << i;
        EXPECT_EQ(chars[i].c, 26 + (i % 5) * 28) << i;
        EXPECT_EQ(chars[i].b, 6 + (i / 5) * 34) << i;
    }
    EXPECT_EQ(host.Sequence(), "P0:3 M C C C C P1:1 C M C C C C P1:2 C M C C C C P1:3 C P2:0");
    EXPECT_EQ(gate::LiveBlocks(), 0);
}

TEST_F(RegionDriverTest, VerticalPageGivesItsColumnsRightToLeftAndCharactersTopToBottom) {
    DrawnImage page = TextPage{3, 4, 20, 8, 14, 6, true}.Draw();
    RecordingHost host;
    ASSERT_EQ(Run(page, RECOG_VERTICAL, host), 0);
    const auto marks = host.Of(HostEvent::Mark);
    ASSERT_EQ(marks.size(), 3u) << host.Sequence();
    const int width = page.width();
    for (int l = 0; l < 3; ++l) EXPECT_EQ(marks[l].c, width - 6 - l * 34) << "column " << l << " right";
    const auto chars = host.Of(HostEvent::Char);
    ASSERT_EQ(chars.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(chars[i].b, 6 + (i % 4) * 28) << i;
        EXPECT_EQ(chars[i].c, width - 6 - (i / 4) * 34) << i;
    }
    EXPECT_EQ(gate::LiveBlocks(), 0);
}

TEST_F(RegionDriverTest, RegionOfThinLinesReturnsZeroWithNoCallback) {
    // Lines 9 rows thick are found but none reaches 10 rows.
    DrawnImage page = TextPage{3, 5, 9, 6, 8, 4, false}.Draw();
    RecordingHost host;
    EXPECT_EQ(Run(page, RECOG_HORIZONTAL, host), 0);
    EXPECT_TRUE(host.events().empty()) << host.Sequence();
    EXPECT_TRUE(FakeCut().lineCalls.empty());
    EXPECT_EQ(gate::LiveBlocks(), 0);
}

TEST_F(RegionDriverTest, BlankRegionsOfEverySizeReturnZeroWithTheirStagesAndNoLine) {
    // Under and over 500 rows (columns): the run scan and the spectrum path.
    for (const int size : {300, 499, 500, 1400, 3508}) {
        for (const int direction : {RECOG_HORIZONTAL, RECOG_VERTICAL}) {
            DrawnImage page(direction == RECOG_HORIZONTAL ? 400 : size, direction == RECOG_HORIZONTAL ? size : 400);
            RecordingHost host;
            test::ResetFakeCut();
            EXPECT_EQ(Run(page, direction, host), 0) << size << " " << direction;
            EXPECT_EQ(host.Sequence(), "P0:0 P2:0") << size << " " << direction;
            EXPECT_TRUE(FakeCut().lineCalls.empty());
        }
    }
    EXPECT_EQ(gate::LiveBlocks(), 0);
}

TEST_F(RegionDriverTest, OneLineOnABlankPageIsFoundAtEveryHeightAndPlace) {
    // Twelve 40-pixel characters 10 apart across a page 1,400 wide, near the
    // top, in the middle and near the bottom of pages 300 to 7,000 tall
    // (turned for vertical text).
    for (const int size : {300, 499, 500, 900, 1500, 2400, 3508, 5000, 7000}) {
        for (const int place : {5, size / 2, size - 46}) {
            for (const int direction : {RECOG_HORIZONTAL, RECOG_VERTICAL}) {
                const bool horizontal = direction == RECOG_HORIZONTAL;
                DrawnImage page(horizontal ? 1400 : size, horizontal ? size : 1400);
                for (int k = 0; k < 12; ++k) {
                    const int along = 100 + 50 * k;
                    if (horizontal) {
                        page.fill(along, place, along + 40, place + 40);
                    } else {
                        page.fill(place, along, place + 40, along + 40);
                    }
                }
                RecordingHost host;
                test::ResetFakeCut();
                EXPECT_EQ(Run(page, direction, host), 0);
                const auto marks = host.Of(HostEvent::Mark);
                ASSERT_EQ(marks.size(), 1u) << size << " at " << place << " " << direction << ": " << host.Sequence();
                EXPECT_EQ(horizontal ? marks[0].b : marks[0].a, place) << size << " at " << place;
                EXPECT_EQ(host.Of(HostEvent::Char).size(), 12u) << size << " at " << place << " " << direction;
            }
        }
    }
}

// A drawing: a frame of 3-pixel strokes with a diagonal stroke across it.
void DrawDrawing(DrawnImage* page, int left, int top, int right, int bottom) {
    page->fill(left, top, right, top + 3);
    page->fill(left, bottom - 3, right, bottom);
    page->fill(left, top, left + 3, bottom);
    page->fill(right - 3, top, right, bottom);
    for (int x = left; x < right; ++x) {
        const int y = top + (x - left) * (bottom - top - 2) / (right - left);
        page->fill(x, y, x + 1, y + 2);
    }
}

// Twenty-pixel characters 28 apart along, lines 34 apart across; `lines`
// lines (columns, right to left from acrossStart) of `chars`.
void DrawLines(DrawnImage* page, bool vertical, int lines, int chars, int acrossStart) {
    for (int l = 0; l < lines; ++l) {
        for (int k = 0; k < chars; ++k) {
            const int along = 20 + 28 * k;
            if (vertical) {
                const int x = acrossStart - 34 * l;
                page->fill(x, along, x + 20, along + 20);
            } else {
                const int y = acrossStart + 34 * l;
                page->fill(along, y, along + 20, y + 20);
            }
        }
    }
}

// A drawing sharing rows with the lines beside them is no part of any line
// (it used to join them all into one), a short label by it sharing a line's
// rows is a line of its own, and the page keeps the drawing.
TEST_F(RegionDriverTest, DrawingsBesideTheLinesAndTheirLabelsAreNoPartOfTheLines) {
    DrawnImage page(520, 200);
    DrawLines(&page, false, 4, 10, 20);       // lines at rows 20, 54, 88, 122; text ends at column 292
    DrawDrawing(&page, 330, 20, 470, 120);
    for (int k = 0; k < 3; ++k) page.fill(360 + 24 * k, 124, 374 + 24 * k, 138);  // the label
    const DrawnImage before = page;
    RecordingHost host;
    ASSERT_EQ(Run(page, RECOG_HORIZONTAL, host), 0);
    const auto marks = host.Of(HostEvent::Mark);
    ASSERT_EQ(marks.size(), 5u) << host.Sequence();
    for (int l = 0; l < 4; ++l) {
        EXPECT_EQ(marks[l].a, 20) << "line " << l;
        EXPECT_EQ(marks[l].b, 20 + 34 * l) << "line " << l;
        EXPECT_EQ(marks[l].c, 292) << "line " << l;
    }
    EXPECT_EQ(marks[4].a, 360);
    EXPECT_EQ(marks[4].b, 124);
    EXPECT_EQ(marks[4].c, 422);
    EXPECT_EQ(marks[4].d, 138);
    EXPECT_TRUE(page == before);
    EXPECT_EQ(gate::LiveBlocks(), 0);
}

// Filled shapes beside 20-pixel text: a disc-sized block 1.8 character
// sizes each way, a pillar 1.2 sizes wide standing across three lines, or a
// rule 3 pixels wide beside all four (a region this small is not checked
// for rules), is no character and no part of a line; the rule is erased
// as the rule check erases one, the rest put back. A block of a
// character's size at a line's end is one of its characters.
TEST_F(RegionDriverTest, FilledShapesLargerThanACharacterAreNoPartOfTheLines) {
    struct Case {
        const char* name;
        Rect shape;
        int firstLineRight;
        bool erased = false;
    };
    const Case cases[] = {
        {"block 1.8 sizes each way", Rect{330, 22, 366, 58}, 292},
        {"pillar across three lines", Rect{330, 20, 354, 120}, 292},
        {"rule beside four lines", Rect{330, 20, 333, 142}, 292, true},
        {"character-sized block", Rect{320, 20, 344, 40}, 344},
    };
    for (const Case& c : cases) {
        DrawnImage page(420, 170);
        DrawLines(&page, false, 4, 10, 20);  // lines at rows 20, 54, 88, 122; text ends at column 292
        DrawnImage before = page;
        page.fill(c.shape.left, c.shape.top, c.shape.right, c.shape.bottom);
        if (!c.erased) before = page;
        RecordingHost host;
        test::ResetFakeCut();
        ASSERT_EQ(Run(page, RECOG_HORIZONTAL, host), 0) << c.name;
        const auto marks = host.Of(HostEvent::Mark);
        ASSERT_EQ(marks.size(), 4u) << c.name << ": " << host.Sequence();
        for (int l = 0; l < 4; ++l) {
            EXPECT_EQ(marks[l].b, 20 + 34 * l) << c.name << ", line " << l;
            EXPECT_EQ(marks[l].d, 40 + 34 * l) << c.name << ", line " << l;
            EXPECT_EQ(marks[l].c, l == 0 ? c.firstLineRight : 292) << c.name << ", line " << l;
        }
        EXPECT_TRUE(page == before) << c.name;
    }
    EXPECT_EQ(gate::LiveBlocks(), 0);
}

// The dark band a scan leaves along the top and the right edge of a page
// (the book's edge), its inner border ragged: one component whose box holds
// all the text, as a frame's does, but it closes around nothing.
void DrawEdgeBands(DrawnImage* page) {
    page->fill(0, 0, page->width(), 12);
    for (int y = 0; y < page->height(); ++y) {
        const int depth = 30 + (y * 7) % 11;  // 30-40 pixels, changing from row to row
        page->fill(page->width() - depth, y, page->width(), y + 1);
    }
}

// Lines boxed by such a band end at their text (they used to run out to the
// band, the first one joined to the top band), and the page keeps the band.
TEST_F(RegionDriverTest, BandsAlongTwoEdgesOfAScanAreNoPartOfTheLines) {
    DrawnImage page(420, 200);
    DrawLines(&page, false, 4, 10, 40);  // lines at rows 40, 74, 108, 142; text ends at column 292
    DrawEdgeBands(&page);
    const DrawnImage before = page;
    RecordingHost host;
    ASSERT_EQ(Run(page, RECOG_HORIZONTAL, host), 0);
    const auto marks = host.Of(HostEvent::Mark);
    ASSERT_EQ(marks.size(), 4u) << host.Sequence();
    for (int l = 0; l < 4; ++l) {
        EXPECT_EQ(marks[l].a, 20) << "line " << l;
        EXPECT_EQ(marks[l].b, 40 + 34 * l) << "line " << l;
        EXPECT_EQ(marks[l].c, 292) << "line " << l;
        EXPECT_EQ(marks[l].d, 60 + 34 * l) << "line " << l;
    }
    EXPECT_TRUE(page == before);
    EXPECT_EQ(gate::LiveBlocks(), 0);
}

// A gutter shadow along the bottom edge under vertical text: a solid base
// with a comb of ragged teeth above it, less than half of its box inked,
// and a piece of its speckle on its box's top row, left of the teeth. The
// columns end at their text (the band used to run through all of them: one
// band, too ragged to be a solid shape, and the speckle in its box counted
// as text in a frame), and the page keeps the band.
TEST_F(RegionDriverTest, AGutterShadowAlongAnEdgeIsNoPartOfTheColumns) {
    DrawnImage page(400, 420);
    DrawLines(&page, true, 3, 10, 340);  // columns at 340, 306, 272; text ends at row 292
    page.fill(0, 412, 400, 420);
    for (int x = 30; x < 400; x += 3) page.fill(x, 393 + (x * 7) % 13, x + 1, 412);
    page.fill(8, 393, 12, 395);  // speckle, on the top row of the band's box
    const DrawnImage before = page;
    RecordingHost host;
    ASSERT_EQ(Run(page, RECOG_VERTICAL, host), 0);
    const auto marks = host.Of(HostEvent::Mark);
    ASSERT_EQ(marks.size(), 3u) << host.Sequence();
    for (int l = 0; l < 3; ++l) {
        EXPECT_EQ(marks[l].a, 340 - 34 * l) << "column " << l;
        EXPECT_EQ(marks[l].b, 20) << "column " << l;
        EXPECT_EQ(marks[l].d, 292) << "column " << l;
    }
    EXPECT_TRUE(page == before);
    EXPECT_EQ(gate::LiveBlocks(), 0);
}

TEST_F(RegionDriverTest, DrawingsUnderColumnsAndTheirLabelsAreNoPartOfTheColumns) {
    DrawnImage page(400, 520);
    DrawLines(&page, true, 3, 10, 340);  // columns at 340, 306, 272; text ends at row 292
    DrawDrawing(&page, 300, 330, 365, 470);
    for (int k = 0; k < 3; ++k) page.fill(274, 370 + 24 * k, 288, 384 + 24 * k);  // the label, left of it
    const DrawnImage before = page;
    RecordingHost host;
    ASSERT_EQ(Run(page, RECOG_VERTICAL, host), 0);
    const auto marks = host.Of(HostEvent::Mark);
    ASSERT_EQ(marks.size(), 4u) << host.Sequence();
    for (int l = 0; l < 3; ++l) {
        EXPECT_EQ(marks[l].a, 340 - 34 * l) << "column " << l;
        EXPECT_EQ(marks[l].b, 20) << "column " << l;
        EXPECT_EQ(marks[l].d, 292) << "column " << l;
    }
    EXPECT_EQ(marks[3].a, 274);
    EXPECT_EQ(marks[3].b, 370);
    EXPECT_EQ(marks[3].d, 432);
    EXPECT_TRUE(page == before);
    EXPECT_EQ(gate::LiveBlocks(), 0);
}

// Three glyphs of smaller type 30 pixels after the end of a column: set off
// to one side they are a label of their own; centred on the column they are
// its last characters.
TEST_F(RegionDriverTest, ASmallerLabelSetOffBesideAColumnsEndIsALineOfItsOwn) {
    struct Case {
        const char* name;
        int left;  // of the 14-pixel glyphs; the column is 272 .. 292
        std::size_t columns;
    };
    for (const Case c : {Case{"set off to the left", 266, 4u}, Case{"centred on the column", 275, 3u}}) {
        DrawnImage page(400, 440);
        DrawLines(&page, true, 3, 10, 340);  // columns at 340, 306, 272; text ends at row 292
        for (int k = 0; k < 3; ++k) page.fill(c.left, 322 + 20 * k, c.left + 14, 336 + 20 * k);
        RecordingHost host;
        test::ResetFakeCut();
        ASSERT_EQ(Run(page, RECOG_VERTICAL, host), 0);
        const auto marks = host.Of(HostEvent::Mark);
        ASSERT_EQ(marks.size(), c.columns) << c.name << ": " << host.Sequence();
        EXPECT_EQ(marks[2].d, c.columns == 4u ? 292 : 376) << c.name;
        if (c.columns == 4u) {
            EXPECT_EQ(marks[3].a, 266);
            EXPECT_EQ(marks[3].b, 322);
        }
    }
}

TEST_F(RegionDriverTest, LinesWithin76PixelsBothWaysAreOneLine) {
    struct Case {
        int span;  // rows from the first line's top to the last line's bottom
        std::size_t lines;
    };
    for (const Case c : {Case{70, 1u}, Case{75, 1u}, Case{76, 2u}, Case{80, 2u}}) {
        DrawnImage page(80, c.span + 10);
        page.fill(5, 5, 65, 25);                    // 60 columns wide
        page.fill(5, 5 + c.span - 20, 45, 5 + c.span);
        RecordingHost host;
        test::ResetFakeCut();
        ASSERT_EQ(Run(page, RECOG_HORIZONTAL, host), 0);
        EXPECT_EQ(host.Of(HostEvent::Mark).size(), c.lines) << "span " << c.span << ": " << host.Sequence();
        if (c.lines == 1) {
            ASSERT_EQ(FakeCut().lineCalls.size(), 1u);
            const auto& segs = FakeCut().lineCalls[0].segments;
            ASSERT_EQ(segs.size(), 1u);
            EXPECT_EQ(segs[0].top, 5);
            EXPECT_EQ(segs[0].bottom, 5 + c.span);
        }
    }
}

TEST_F(RegionDriverTest, VerticalColumnsWithin76PixelsBothWaysAreOneColumn) {
    DrawnImage page(90, 80);
    page.fill(60, 5, 80, 65);  // the first (rightmost) column, 60 rows long
    page.fill(10, 5, 30, 45);  // 70 columns from its right edge
    RecordingHost host;
    ASSERT_EQ(Run(page, RECOG_VERTICAL, host), 0);
    EXPECT_EQ(host.Of(HostEvent::Mark).size(), 1u) << host.Sequence();
}

// Two short lines of 20-pixel characters with 4-pixel gaps between them,
// 70 pixels from the first line's edge to the last one's and 68 along: two
// lines of small text, unlike the two solid strokes above. A line of
// characters beside a single solid piece is still one line.
TEST_F(RegionDriverTest, TwoShortLinesOfSeparateCharactersWithin76PixelsStayTwoLines) {
    struct Case {
        int secondLineCharacters;  // 0: one solid stroke 68 pixels long
        std::size_t lines;
    };
    for (const bool vertical : {false, true}) {
        for (const Case c : {Case{3, 2u}, Case{2, 2u}, Case{0, 1u}}) {
            DrawnImage page(90, 90);
            // Along the line a runs from 5; across, the first line takes
            // 5 .. 25 and the second 55 .. 75 (vertical: from the right).
            auto block = [&](int a0, int a1, int b0, int b1) {
                if (vertical) page.fill(89 - b1, a0, 89 - b0, a1);
                else page.fill(a0, b0, a1, b1);
            };
            for (int k = 0; k < 2; ++k) block(5 + 24 * k, 25 + 24 * k, 5, 25);
            if (c.secondLineCharacters == 0) block(5, 73, 55, 75);
            for (int k = 0; k < c.secondLineCharacters; ++k) block(5 + 24 * k, 25 + 24 * k, 55, 75);
            RecordingHost host;
            test::ResetFakeCut();
            ASSERT_EQ(Run(page, vertical ? RECOG_VERTICAL : RECOG_HORIZONTAL, host), 0);
            EXPECT_EQ(host.Of(HostEvent::Mark).size(), c.lines)
                << (vertical ? "vertical, " : "horizontal, ") << c.secondLineCharacters << " characters: "
                << host.Sequence();
        }
    }
}

TEST_F(RegionDriverTest, ProgressCountsLinesAndCancellationEndsTheCall) {
    struct Case {
        int cancelAt;
        int status;
        const char* sequence;
    };
    const Case cases[] = {
        {-1, 0, "P0:2 M C C P1:1 C M C C P1:2 C P2:0"},
        {0, RECOG_CANCELLED, "P0:2"},
        {1, RECOG_CANCELLED, "P0:2 M C C P1:1"},
    };
    for (int direction : {RECOG_HORIZONTAL, RECOG_VERTICAL}) {
        for (const auto& c : cases) {
            DrawnImage page = TextPage{2, 3, 20, 8, 14, 6, direction == RECOG_VERTICAL}.Draw();
            RecordingHost host;
            host.CancelAtProgressCall(c.cancelAt);
            gate::Reset();
            EXPECT_EQ(Run(page, direction, host), c.status);
            EXPECT_EQ(host.Sequence(), c.sequence) << "direction " << direction;
            EXPECT_EQ(gate::LiveBlocks(), 0);
        }
    }
}

// Scripted analysis steps, reset by each test.
struct Script {
    static inline int splitTallLine = 2;
    static inline int splitStackedLines = 2;
    static inline int estimateSlant = 3;
    static inline int slantStep = 0;
    static inline int trySlant = 0;
    static inline int estimateCalls = 0;
    static inline int splitStackedCalls = 0;
    static inline bool memoryRefused = false;  // a failing step had a request refused
    static void Reset() {
        splitTallLine = 2;
        splitStackedLines = 2;
        estimateSlant = 3;
        slantStep = 0;
        trySlant = 0;
        estimateCalls = 0;
        splitStackedCalls = 0;
        memoryRefused = false;
    }
    // A step's answer 0, after its one allocation was refused when the
    // script says so.
    static int Failing(int answer) {
        if (answer == 0 && memoryRefused) {
            gate::FailRequest(0);
            EXPECT_EQ(GateAllocate(64), nullptr);
        }
        return answer;
    }
    static DriverSteps Steps() {
        DriverSteps steps = DefaultDriverSteps();
        steps.splitTallLine = [](RegionContext*, LineBox**, int, int*) { return test::SplitFromCode(Failing(splitTallLine)); };
        steps.splitStackedLines = [](RegionContext*, LineBox**, int, int*) {
            ++splitStackedCalls;
            return test::SplitFromCode(Failing(splitStackedLines));
        };
        steps.estimateSlant = [](RegionContext*, int, int, int, int, int* step) {
            // Answers a slant on the first call only, as a straightened
            // region has none left.
            if (estimateCalls++ > 0) return SlantEstimate::None;
            if (estimateSlant == 1 || estimateSlant == 2) *step = slantStep;
            return test::SlantFromCode(Failing(estimateSlant));
        };
        steps.trySlant = [](RegionContext, int, int, int) { return trySlant == 1; };
        // The slant comes from the scripted estimate and trial alone.
        steps.searchSlant = [](RegionContext, int, int*, int*) { return false; };
        return steps;
    }
};

// Three lines of 20-row blocks rising one row every `step` columns: their
// bands overlap in the row profile, so line finding sees one thick line.
DrawnImage SlantedPage(int step) {
    constexpr int kWidth = 400, kHeight = 150;
    DrawnImage page(kWidth, kHeight);
    for (int l = 0; l < 3; ++l) {
        const int baseTop = 40 + l * 30;
        for (int c = 0; c < 16; ++c) {
            const int left = 8 + c * 24;
            for (int x = left; x < left + 18; ++x) {
                const int top = baseTop - x / step;
                page.fill(x, top, x + 1, top + 20);
            }
        }
    }
    return page;
}

TEST_F(RegionDriverTest, SlantedRegionIsStraightenedOnceAndAnalysedAgain) {
    Script::Reset();
    Script::estimateSlant = 1;  // rising to the right
    Script::slantStep = 20;
    Script::trySlant = 1;
    const DriverSteps steps = Script::Steps();
    OverrideDriverStepsForTesting(&steps);

    DrawnImage page = SlantedPage(20);
    RecordingHost host;
    ASSERT_EQ(Run(page, RECOG_HORIZONTAL, host), 0);
    EXPECT_EQ(Script::estimateCalls, 1) << "the straightened region needs no slant analysis";
    EXPECT_EQ(host.Of(HostEvent::Mark).size(), 3u) << host.Sequence();
    // Straight now: each line's ink rows form one band of 20 rows, and blank
    // rows separate the bands.
    std::vector<int> bandHeights;
    int run = 0;
    for (int y = 0; y < page.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < page.width() && !ink; ++x) ink = page.ink(x, y);
        if (ink) {
            ++run;
        } else if (run > 0) {
            bandHeights.push_back(run);
            run = 0;
        }
    }
    ASSERT_EQ(bandHeights.size(), 3u);
    for (int h : bandHeights) EXPECT_LE(h, 22);
    EXPECT_EQ(gate::LiveBlocks(), 0);
}

// A slant that the search finds must be able to part the thickest line
// into two lines along it. The search is scripted to answer a steep slant
// (one column every 9 rows): a short column of four 56-pixel characters of
// two bars each loses 27 of its 56 columns to the drift and cannot hold
// two columns: it stays as it is, one column in place. A gentle slant, and
// three merged slanted lines, are straightened as before.
TEST_F(RegionDriverTest, SearchedSlantIsFollowedOnlyWhereTheBandCanHoldTwoLines) {
    static int searchStep = 0;
    static int searchCalls = 0;
    DriverSteps steps = DefaultDriverSteps();
    steps.searchSlant = [](RegionContext, int, int* sense, int* step) {
        if (searchCalls++ > 0) return false;
        *sense = 1;
        *step = searchStep;
        return true;
    };
    OverrideDriverStepsForTesting(&steps);

    searchStep = 9;
    searchCalls = 0;
    DrawnImage column(1600, 1400);
    for (int k = 0; k < 4; ++k) {
        const int top = 800 + 64 * k;
        column.fill(615, top, 671, top + 16);
        column.fill(615, top + 40, 671, top + 56);
    }
    const DrawnImage drawn = column;
    RecordingHost host;
    ASSERT_EQ(Run(column, RECOG_VERTICAL, host), 0);
    EXPECT_EQ(searchCalls, 1);
    EXPECT_TRUE(column == drawn) << "a short column is not straightened";
    const auto marks = host.Of(HostEvent::Mark);
    ASSERT_EQ(marks.size(), 1u) << host.Sequence();
    EXPECT_EQ(marks[0].a, 615);
    EXPECT_EQ(marks[0].b, 800);
    EXPECT_EQ(marks[0].c, 671);
    EXPECT_EQ(marks[0].d, 800 + 64 * 3 + 56);

    // A gentle slant (one column in 100 rows) moves the line by 10 columns
    // along its 1,048 rows, under a quarter of a character: it parts no
    // glyph and is followed as the search answered.
    searchStep = 100;
    searchCalls = 0;
    DrawnImage gentle = drawn;
    RecordingHost gentleHost;
    ASSERT_EQ(Run(gentle, RECOG_VERTICAL, gentleHost), 0);
    EXPECT_FALSE(gentle == drawn) << "a gentle slant is followed";

    searchStep = 20;
    searchCalls = 0;
    DrawnImage slanted = SlantedPage(20);
    RecordingHost slantedHost;
    ASSERT_EQ(Run(slanted, RECOG_HORIZONTAL, slantedHost), 0);
    EXPECT_FALSE(slanted == SlantedPage(20)) << "merged slanted lines are straightened";
    EXPECT_EQ(slantedHost.Of(HostEvent::Mark).size(), 3u) << slantedHost.Sequence();
    EXPECT_EQ(gate::LiveBlocks(), 0);
}

// Five lines of 36-pixel blocks, 60 rows apart, shifted one row every
// `step` columns (negative: falling to the right) over 1,000 columns: the
// gaps between the lines move by more than a line pitch from one end of
// the band to the other.
DrawnImage SteepPage(int step) {
    constexpr int kWidth = 1040, kHeight = 520;  // the lowest line falling right ends at row 510
    DrawnImage page(kWidth, kHeight);
    for (int l = 0; l < 5; ++l) {
        const int baseTop = 140 + l * 60;
        for (int c = 0; c < 24; ++c) {
            const int left = 10 + c * 42;
            for (int x = left; x < left + 36; ++x) {
                const int top = baseTop - x / step;
                // Two strokes with a blank between, as in many characters,
                // at a height that changes from block to block.
                const int blank = 6 + (c % 4) * 7;
                page.fill(x, top, x + 1, top + blank);
                page.fill(x, top + blank + 4, x + 1, top + 36);
            }
        }
    }
    return page;
}

TEST_F(RegionDriverTest, SteepSlantOfEitherSenseOverALongBandGivesItsLinesOneByOne) {
    for (int step : {11, -11, 16, -16}) {  // about 5 and 3.5 degrees
        SCOPED_TRACE(step);
        test::ResetFakeCut();
        DrawnImage page = SteepPage(step);
        RecordingHost host;
        ASSERT_EQ(Run(page, RECOG_HORIZONTAL, host), 0);
        EXPECT_EQ(host.Of(HostEvent::Mark).size(), 5u) << host.Sequence();
        EXPECT_EQ(gate::LiveBlocks(), 0);
    }
}

// `pairs` pairs of lines of 34-pixel blocks, the two of a pair 10 rows apart
// and the pairs 40 rows apart, shifted one row every `step` columns over
// 960 columns: the slant merges each pair into one band of its own; with
// `single`, one more line stands alone after the pairs; `margin` blank rows
// above the first line.
DrawnImage PairedSlantedPage(int pairs, int step, bool single, int margin = 20) {
    const int shift = 960 / std::abs(step);
    const int lines = 2 * pairs + (single ? 1 : 0);
    DrawnImage page(1000, margin + 20 + (pairs + 1) * 118 + shift);
    for (int l = 0; l < lines; ++l) {
        const int baseTop = margin + (step > 0 ? shift : 0) + (l / 2) * 118 + (l % 2) * 44;
        for (int c = 0; c < 24; ++c) {
            const int left = 20 + c * 40;
            for (int x = left; x < left + 34; ++x) {
                const int top = baseTop - (x - 20) / step;
                const int blank = 5 + (c % 3) * 8;
                page.fill(x, top, x + 1, top + blank);
                page.fill(x, top + blank + 4, x + 1, top + 34);
            }
        }
    }
    return page;
}

TEST_F(RegionDriverTest, LinesASlantMergesInPairsComeOutOneByOne) {
    // Bands that all look alike settle a slope fitted over one of them; a
    // line beside them leaves the run unsettled.
    for (const bool single : {false, true}) {
        for (const int step : {40, -40, 20, -20}) {
        SCOPED_TRACE(::testing::Message() << "step " << step << (single ? ", with a single line" : ""));
        test::ResetFakeCut();
        DrawnImage page = PairedSlantedPage(3, step, single);
        RecordingHost host;
        ASSERT_EQ(Run(page, RECOG_HORIZONTAL, host), 0);
        EXPECT_EQ(host.Of(HostEvent::Mark).size(), single ? 7u : 6u) << host.Sequence();
        EXPECT_EQ(gate::LiveBlocks(), 0);
        }
    }
}

TEST_F(RegionDriverTest, AWideTopMarginDoesNotHideTheSlantOfFewBands) {
    // Two bands under a margin far wider than the gap between them: the
    // margin is no gap between lines, and the slant must still be searched.
    for (const int step : {40, -40}) {
        SCOPED_TRACE(step);
        test::ResetFakeCut();
        DrawnImage page = PairedSlantedPage(2, step, false, 300);
        RecordingHost host;
        ASSERT_EQ(Run(page, RECOG_HORIZONTAL, host), 0);
        EXPECT_EQ(host.Of(HostEvent::Mark).size(), 4u) << host.Sequence();
        EXPECT_EQ(gate::LiveBlocks(), 0);
    }
}

// Two groups of `perGroup` (three) lines of 30-pixel blocks (line pitch
// 42), shifted one pixel across every `step` pixels along over 24 blocks; with
// `staggered` the blocks of every other line sit half a block further
// along, as glyphs of neighbouring lines do, so that the straight profile
// makes each group one band whose ink leaves no blank entry along it (one
// segment, too few for a slope fit). A blank wider than the drift parts the
// two groups. Vertical text has the same page turned: columns right to
// left, drifting sideways down the page.
DrawnImage MergedSlantedGroups(int step, bool vertical, bool staggered = true, int perGroup = 3) {
    constexpr int kBlocks = 24, kSize = 30, kPitch = 42, kAlong = kBlocks * 40;
    const int lines = 2 * perGroup;
    const int group = (perGroup - 1) * kPitch + kSize;
    const int drift = kAlong / std::abs(step);
    const int groupGap = drift + 10;
    const int across = 16 + drift + 2 * group + groupGap;
    DrawnImage page(vertical ? across : kAlong + 60, vertical ? kAlong + 60 : across);
    for (int l = 0; l < lines; ++l) {
        const int base = 8 + (step > 0 ? drift : 0) + (l % perGroup) * kPitch + (l / perGroup) * (group + groupGap);
        for (int c = 0; c < kBlocks; ++c) {
            const int from = 20 + c * 40 + (staggered ? (l % 2) * 20 : 0);
            for (int a = from; a < from + kSize; ++a) {
                const int at = base - (a - 20) / step;
                if (vertical) {
                    page.fill(across - at - kSize, a, across - at, a + 1);
                } else {
                    page.fill(a, at, a + 1, at + kSize);
                }
            }
        }
    }
    return page;
}

// Runs MergedSlantedGroups for each step in both directions and expects
// `lines` lines found.
void ExpectLinesOfMergedGroups(std::initializer_list<int> steps, bool staggered, int perGroup, std::size_t lines) {
    for (const bool vertical : {false, true}) {
        for (const int step : steps) {
            SCOPED_TRACE(::testing::Message() << (vertical ? "vertical" : "horizontal") << ", step " << step);
            test::ResetFakeCut();
            DrawnImage page = MergedSlantedGroups(step, vertical, staggered, perGroup);
            RecordingHost host;
            RegionRequest request = MakeRequest(page, vertical ? RECOG_VERTICAL : RECOG_HORIZONTAL);
            request.callbacks = host.Callbacks();
            ASSERT_EQ(RecogOneRegion(&request), 0);
            EXPECT_EQ(host.Of(HostEvent::Mark).size(), lines) << host.Sequence();
            EXPECT_EQ(gate::LiveBlocks(), 0);
        }
    }
}

TEST_F(RegionDriverTest, BandsTooMergedForASlopeFitAreStillSearchedForASlant) {
    // A band with too few segments to fit a slope to says nothing of
    // whether the text is straight: the region stays unsettled, and the
    // slant search parts the bands into their lines.
    ExpectLinesOfMergedGroups({14, -14, 24, -24}, true, 3, 6);
}

TEST_F(RegionDriverTest, BandsSeveralCharactersThickAreSearchedForASlant) {
    // Bands of six lines are under four times as long as they are thick, so
    // their few segments do not call for the search, and a slope fitted
    // over a band leans with the band, not with its lines. Each band is ten
    // blocks thick: several lines merged.
    ExpectLinesOfMergedGroups({14, -14}, true, 6, 12);
}

TEST_F(RegionDriverTest, AGentleSlopeOverBandsOfThreeLinesIsSearchedForASlant) {
    // A drift of 14 pixels over the lines merges lines 12 rows apart into
    // bands of three; the slope fitted over a band drifts by less than an
    // eighth of the band's thickness, which refinement takes for the
    // character size, but by far more than an eighth of the blocks' own.
    ExpectLinesOfMergedGroups({68, -68}, false, 3, 6);
}

TEST_F(RegionDriverTest, ConfirmedSlantOnAShortLineIsAdoptedNotStraightened) {
    // 400 / 50 = 8 slices: fewer than 10, so the slant is followed instead.
    Script::Reset();
    Script::estimateSlant = 2;
    Script::slantStep = 50;
    Script::trySlant = 1;
    const DriverSteps steps = Script::Steps();
    OverrideDriverStepsForTesting(&steps);
    DrawnImage page = SlantedPage(20);
    const DrawnImage before = page;
    RecordingHost host;
    ASSERT_EQ(Run(page, RECOG_HORIZONTAL, host), 0);
    EXPECT_TRUE(page == before) << "the page is not straightened";
    ASSERT_FALSE(FakeCut().lineCalls.empty());
    const RegionContext& ctx = FakeCut().lineCalls[0].context;
    EXPECT_EQ(ctx.flags, RunSlanted);
    EXPECT_EQ(ctx.slantStep, 50);
    EXPECT_EQ(ctx.slantSign, 0);
}

// The thresholds of the drivers at their edges: each case sits on one side
// of a limit, so moving the limit by one changes the outcome of a case.
TEST_F(RegionDriverTest, ALineOfTenRowsIsTextAndOneOfNineIsNot) {
    for (const int thickness : {9, 10}) {
        DrawnImage page = TextPage{1, 8, thickness, 6, 8, 4, false}.Draw();
        RecordingHost host;
        test::ResetFakeCut();
        EXPECT_EQ(Run(page, RECOG_HORIZONTAL, host), 0);
        EXPECT_EQ(host.Of(HostEvent::Mark).size(), thickness >= 10 ? 1u : 0u)
            << thickness << " rows: " << host.Sequence();
    }
}

TEST_F(RegionDriverTest, StraighteningNeedsTenSlicesOfTheStepAlongTheThickestLine) {
    // The thickest line of SlantedPage spans columns 8 to 386: 378 / 37 = 10
    // slices, 378 / 38 = 9.
    struct Case {
        int step;
        bool straightened;
    };
    for (const Case c : {Case{37, true}, Case{38, false}}) {
        Script::Reset();
        Script::estimateSlant = 2;
        Script::slantStep = c.step;
        Script::trySlant = 1;
        const DriverSteps steps = Script::Steps();
        OverrideDriverStepsForTesting(&steps);
        test::ResetFakeCut();
        DrawnImage page = SlantedPage(20);
        const DrawnImage before = page;
        RecordingHost host;
        ASSERT_EQ(Run(page, RECOG_HORIZONTAL, host), 0) << "step " << c.step;
        EXPECT_EQ(!(page == before), c.straightened) << "step " << c.step;
        ASSERT_FALSE(FakeCut().lineCalls.empty()) << "step " << c.step;
        EXPECT_EQ(FakeCut().lineCalls[0].context.flags == RunSlanted, !c.straightened) << "step " << c.step;
    }
}

// Thicknesses of the lines that the line-level driver reviews as tall.
struct TallReview {
    static inline std::vector<int> thicknesses;
    static DriverSteps Steps() {
        DriverSteps steps = DefaultDriverSteps();
        steps.splitTallLine = [](RegionContext*, LineBox** lines, int i, int*) {
            thicknesses.push_back((*lines)[i].thickness);
            return SplitOutcome::Unchanged();
        };
        steps.resplitAlongSlant = [](RegionContext*, LineBox**, int, int*) { return SplitOutcome::Unchanged(); };
        steps.splitStackedLines = [](RegionContext*, LineBox**, int, int*) { return SplitOutcome::Unchanged(); };
        return steps;
    }
};

TEST_F(RegionDriverTest, FromFiveHundredRowsTheTallLimitIsTwiceTheLineSizeBelowItOneAndAHalf) {
    // Four lines of equal thickness set the line size. Below 500 rows a line
    // is tall above 1.5 x 32 = 48 rows: 49 is, 47 is not (1.4 and 1.6 would
    // swap them). From 500 rows the pitch finder measures each line one row
    // thicker and the limit is 2 x 31 = 62 for lines drawn 30 rows thick:
    // the line drawn 62 rows thick (63) is tall, the one drawn 60 rows thick
    // (61) is not (2.1 and 1.9 would swap them), and a row less of region
    // makes both tall.
    struct Case {
        int height;
        std::vector<int> drawn;
        std::vector<int> tall;
    };
    const Case cases[] = {
        {400, {32, 32, 32, 32, 49, 47}, {49}},
        {499, {30, 30, 30, 30, 60, 62}, {60, 62}},
        {500, {30, 30, 30, 30, 60, 62}, {63}},
    };
    for (const Case& c : cases) {
        DrawnImage page(260, c.height);
        int top = 20;
        for (const int thickness : c.drawn) {
            for (int k = 0; k < 8; ++k) page.fill(10 + k * 30, top, 10 + k * 30 + 22, top + thickness);
            top += thickness + 24;
        }
        TallReview::thicknesses.clear();
        const DriverSteps steps = TallReview::Steps();
        OverrideDriverStepsForTesting(&steps);
        RecordingHost host;
        ASSERT_EQ(Run(page, RECOG_HORIZONTAL, host), 0) << c.height;
        EXPECT_EQ(TallReview::thicknesses, c.tall) << c.height << " rows";
    }
}

// A step's failure is an analysis failure (1) unless memory ran out in it (4).
TEST_F(RegionDriverTest, FailuresOfTheThickestLineEndTheRegionWith1OrWith4WhenMemoryRanOut) {
    struct Case {
        int splitTall, estimate, splitStacked;
        bool memoryRefused;
    };
    for (const Case c : {Case{0, 3, 2, false}, Case{2, 0, 2, false}, Case{2, 3, 0, false}, Case{0, 3, 2, true},
                         Case{2, 0, 2, true}, Case{2, 3, 0, true}}) {
        Script::Reset();
        Script::memoryRefused = c.memoryRefused;
        Script::splitTallLine = c.splitTall;
        Script::estimateSlant = c.estimate;
        Script::splitStackedLines = c.splitStacked;
        const DriverSteps steps = Script::Steps();
        OverrideDriverStepsForTesting(&steps);
        for (int direction : {RECOG_HORIZONTAL, RECOG_VERTICAL}) {
            Script::estimateCalls = 0;
            // One line 60 pixels thick leaves the run unsettled.
            DrawnImage page(120, 120);
            page.fill(10, 10, 110, 70);
            if (direction == RECOG_VERTICAL) page = DrawnImage(120, 120), page.fill(10, 10, 70, 110);
            RecordingHost host;
            EXPECT_EQ(Run(page, direction, host), c.memoryRefused ? RECOG_NO_MEMORY : RECOG_ANALYSIS_FAILED)
                << c.splitTall << c.estimate << c.splitStacked << c.memoryRefused << " direction " << direction;
            EXPECT_TRUE(host.events().empty());
            EXPECT_EQ(gate::LiveBlocks(), 0);
        }
    }
}

// Counts the allocations of one call, then fails each in turn.
template <typename Call>
void SweepAllocations(Call call, const char* what) {
    gate::Reset();
    ASSERT_EQ(call(), 0) << what;
    const auto total = static_cast<std::int64_t>(gate::RequestCount());
    ASSERT_GT(total, 2) << what;
    for (std::int64_t n = 0; n < total; ++n) {
        test::ResetFakeCut();
        gate::Reset();
        gate::FailRequest(n);
        EXPECT_EQ(call(), RECOG_NO_MEMORY) << what << ": request " << n << " of " << total;
        EXPECT_EQ(gate::LiveBlocks(), 0) << what << ": request " << n;
    }
    gate::Reset();
}

// The punctuation pass is scripted away here: its allocations only cost a
// line its marks, never the region (next test).
TEST_F(RegionDriverTest, EveryAllocationFailureOfAWholeRegionGivesStatus4AndLeaksNothing) {
    DriverSteps steps = DefaultDriverSteps();
    steps.findPunctuationMarks = [](MarkArray*, RegionContext*, LineBox*, int, const KeptLabelling*) { return 0; };
    OverrideDriverStepsForTesting(&steps);
    for (int direction : {RECOG_HORIZONTAL, RECOG_VERTICAL}) {
        const DrawnImage original = TextPage{3, 7, 20, 8, 14, 6, direction == RECOG_VERTICAL}.Draw();
        DrawnImage page = original;
        SweepAllocations(
            [&] {
                page = original;
                RecordingHost host;
                return Run(page, direction, host);
            },
            direction == RECOG_HORIZONTAL ? "horizontal" : "vertical");
    }
}

// A drawing lifted out of the page for the call is back on every path,
// also when memory runs out while it is traced or lifted.
TEST_F(RegionDriverTest, AllocationFailuresLeaveTheDrawingsOnThePage) {
    DriverSteps steps = DefaultDriverSteps();
    steps.findPunctuationMarks = [](MarkArray*, RegionContext*, LineBox*, int, const KeptLabelling*) { return 0; };
    OverrideDriverStepsForTesting(&steps);
    DrawnImage drawing(520, 200);
    DrawLines(&drawing, false, 4, 10, 20);
    DrawDrawing(&drawing, 330, 20, 470, 120);
    DrawnImage bands(420, 200);
    DrawLines(&bands, false, 4, 10, 40);
    DrawEdgeBands(&bands);
    for (const DrawnImage* original : {&drawing, &bands}) {
        DrawnImage page = *original;
        SweepAllocations(
            [&] {
                page = *original;
                RecordingHost host;
                const int status = Run(page, RECOG_HORIZONTAL, host);
                EXPECT_TRUE(page == *original) << "status " << status;
                return status;
            },
            original == &drawing ? "drawing" : "edge bands");
    }
}

TEST_F(RegionDriverTest, AllocationFailuresWithPunctuationLoseMarksOrEndWith4AndRestoreThePage) {
    // A line with a comma between two characters: the comma is lifted out of
    // the page during the call and must be back afterwards on every path.
    DrawnImage original(160, 50);
    original.fill(10, 10, 40, 40);
    original.fill(80, 10, 110, 40);
    original.fill(55, 35, 59, 40);  // the comma's dot at the foot of the line
    original.fill(57, 40, 59, 43);
    gate::Reset();
    DrawnImage page = original;
    RecordingHost probe;
    ASSERT_EQ(Run(page, RECOG_HORIZONTAL, probe), 0);
    const auto total = static_cast<std::int64_t>(gate::RequestCount());
    for (std::int64_t n = 0; n < total; ++n) {
        page = original;
        RecordingHost host;
        gate::Reset();
        gate::FailRequest(n);
        const int status = Run(page, RECOG_HORIZONTAL, host);
        EXPECT_TRUE(status == 0 || status == RECOG_NO_MEMORY) << "request " << n << ": " << status;
        EXPECT_TRUE(page == original) << "request " << n << "\n" << page.picture();
        EXPECT_EQ(gate::LiveBlocks(), 0) << "request " << n;
    }
}

}  // namespace
}  // namespace vorudizo
