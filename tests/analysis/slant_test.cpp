// EstimateSlant: the sense and step of the gap traced between two slanted
// lines in both text directions, the step's truncation, the boxes that give
// no slant (level gaps, too few cells, no character size, a gap along the
// far edge), the order of its checks around its one allocation, and that
// it changes neither the page nor the context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
using test::slant::kRisingPicture;
using test::slant::kStairBox;
using test::slant::Mirrored;
using test::slant::Rotated;
using test::slant::RotatedBox;
using test::slant::SlantContext;

constexpr int kUntouched = -99;

struct Answer {
    int sense;
    int step;
};

Answer Estimate(DrawnImage& page, const Rect& box, int charSize, int direction) {
    RegionContext ctx = SlantContext(page, charSize, RunUnsettled, direction);
    Answer a{0, kUntouched};
    a.sense = test::Code(EstimateSlant(&ctx, box.left, box.top, box.right, box.bottom, &a.step));
    return a;
}

TEST(EstimateSlant, SenseAndStepOfTheGapBetweenTwoSlantedLines) {
    // The gap's left end lies five rows below its right end: 24 / (5 + 1).
    // Turned a quarter clockwise the same gap runs down to the left in
    // vertical text, which is its sense 2 (and the mirror image's 1).
    DrawnImage rising(kRisingPicture);
    DrawnImage falling(Mirrored(kRisingPicture));
    DrawnImage risingColumns = Rotated(rising);
    DrawnImage fallingColumns = Rotated(falling);
    struct Case {
        const char* what;
        DrawnImage* page;
        Rect box;
        int direction;
        Answer want;
    };
    const Case cases[] = {
        {"rising to the right", &rising, kStairBox, RECOG_HORIZONTAL, {1, 4}},
        {"falling to the right", &falling, kStairBox, RECOG_HORIZONTAL, {2, 4}},
        {"columns of the rising page", &risingColumns, RotatedBox(rising, kStairBox), RECOG_VERTICAL, {2, 4}},
        {"columns of the falling page", &fallingColumns, RotatedBox(falling, kStairBox), RECOG_VERTICAL, {1, 4}},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> pixels = c.page->bytes();
        RegionContext ctx = SlantContext(*c.page, 4, RunUnsettled, c.direction);
        const RegionContext before = ctx;
        int step = kUntouched;
        gate::Reset();
        EXPECT_EQ(test::Code(EstimateSlant(&ctx, c.box.left, c.box.top, c.box.right, c.box.bottom, &step)), c.want.sense)
            << c.what;
        EXPECT_EQ(step, c.want.step) << c.what;
        EXPECT_EQ(std::memcmp(&before, &ctx, sizeof ctx), 0) << c.what << ": the context changed";
        EXPECT_EQ(c.page->bytes(), pixels) << c.what << ": the page changed";
        EXPECT_EQ(gate::LiveBlocks(), 0) << c.what;
    }
}

TEST(EstimateSlant, StepIsTheBoxLengthOverTheEndsDistancePlusOneTruncated) {
    // Lines ten rows thick rise by two rows across a box 400 pixels wide;
    // the ends of the traced gap lie two rows apart: 400 / 3.
    test::slant::SlantedLines lines{400, 40, 2, 10, 6, 10, 134, true};
    DrawnImage page = lines.Draw();
    const Answer a = Estimate(page, Rect{0, 8, 400, 36}, 20, RECOG_HORIZONTAL);
    EXPECT_EQ(a.sense, 1);
    EXPECT_EQ(a.step, 133);
}

TEST(EstimateSlant, BoxesWithoutAMeasurableSlant) {
    DrawnImage rising(kRisingPicture);
    DrawnImage risingColumns = Rotated(rising);
    DrawnImage level({
        "........................",
        "########################",
        "########################",
        "########################",
        "########################",
        "........................",
        "........................",
        "########################",
        "########################",
        "########################",
        "########################",
        "........................",
    });
    struct Case {
        const char* what;
        DrawnImage* page;
        Rect box;
        int charSize;
        int direction;
        Answer want;
    };
    const Rect columns = RotatedBox(rising, kStairBox);
    const Case cases[] = {
        {"a level gap, then the bottom", &level, {0, 0, 24, 12}, 4, RECOG_HORIZONTAL, {3, kUntouched}},
        {"one line and no gap", &level, {0, 1, 24, 5}, 4, RECOG_HORIZONTAL, {3, kUntouched}},
        {"no character size", &rising, kStairBox, 0, RECOG_HORIZONTAL, {3, kUntouched}},
        {"three cells", &rising, {0, 1, 12, 16}, 4, RECOG_HORIZONTAL, {3, kUntouched}},
        {"four cells leave no room between the middle and the last", &rising, {0, 1, 16, 16}, 4,
         RECOG_HORIZONTAL, {3, kUntouched}},
        {"five cells are enough", &rising, {0, 1, 20, 16}, 4, RECOG_HORIZONTAL, {1, 4}},
        {"vertical text: two cells", &risingColumns, {columns.left, 0, columns.right, 8}, 4, RECOG_VERTICAL,
         {3, kUntouched}},
        {"vertical text: three cells are enough", &risingColumns, {columns.left, 0, columns.right, 12}, 4,
         RECOG_VERTICAL, {2, 4}},
        // The deeper end of the gap lies at row 10.
        {"gap two rows above the bottom", &rising, {0, 1, 24, 12}, 4, RECOG_HORIZONTAL, {3, kUntouched}},
        {"gap three rows above the bottom", &rising, {0, 1, 24, 13}, 4, RECOG_HORIZONTAL, {1, 4}},
        // In the columns the deeper end lies at column 6.
        {"vertical text: gap two columns right of the left edge", &risingColumns, {4, 0, columns.right, 24}, 4,
         RECOG_VERTICAL, {3, kUntouched}},
        {"vertical text: gap three columns right of the left edge", &risingColumns, {3, 0, columns.right, 24}, 4,
         RECOG_VERTICAL, {2, 4}},
    };
    for (const Case& c : cases) {
        const Answer a = Estimate(*c.page, c.box, c.charSize, c.direction);
        EXPECT_EQ(a.sense, c.want.sense) << c.what;
        EXPECT_EQ(a.step, c.want.step) << c.what;
    }
}

TEST(EstimateSlant, EndsBentAgainstTheSenseByDetoursGiveTheBoxLengthAsStep) {
    // The cursors' rows say the gap falls to the right, but the detours
    // left its end cells one row the other way round: the end distance plus
    // one is -1. A step that comes out 0 or negative would hand the slanted
    // tests a step they cannot follow; the box length stands for "level".
    DrawnImage page({
        "..................................",
        "..................................",
        "..................................",
        "............................###...",
        "............................###...",
        "............................###...",
        "............................###...",
        ".......................########...",
        "#####.....########.....######.....",
        "#####.....########.....######.....",
        "#####..................######..###",
        ".......................######..###",
        "########.......................###",
        "########........................##",
        "................................##",
        "................................##",
    });
    const Answer a = Estimate(page, Rect{0, 0, 34, 16}, 3, RECOG_HORIZONTAL);
    EXPECT_EQ(a.sense, 2);
    EXPECT_EQ(a.step, 34);
}

TEST(EstimateSlant, MemoryFailureGivesZeroOnceTheBoxHasTwoCells) {
    // The work array is taken after the two-cell check and before the
    // four-cell one.
    DrawnImage page(kRisingPicture);
    struct Case {
        const char* what;
        Rect box;
        int want;
    };
    const Case cases[] = {
        {"the slanted box", kStairBox, 0},
        {"three cells", {0, 1, 12, 16}, 0},
        {"one cell", {0, 1, 4, 16}, 3},
    };
    for (const Case& c : cases) {
        RegionContext ctx = SlantContext(page, 4, RunUnsettled);
        int step = kUntouched;
        gate::Reset();
        gate::FailRequest(0);
        EXPECT_EQ(test::Code(EstimateSlant(&ctx, c.box.left, c.box.top, c.box.right, c.box.bottom, &step)), c.want) << c.what;
        gate::Reset();
        EXPECT_EQ(step, kUntouched) << c.what;
        EXPECT_EQ(gate::LiveBlocks(), 0) << c.what;
    }
}

}  // namespace
}  // namespace vorudizo
