// The slant table, with and without its single vectors, against the
// profile trials it stands in for (every step, both senses, both
// directions, regions that start and end inside a byte and inside a 64-bit
// word, paths longer than the region, more runs than a finder's work array
// holds), and the search over it on drawn slanted text.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "drawn_image.h"
#include "base/memory.h"
#include "line_expect.h"
#include "lines/line_finding.h"
#include "lines/slant_search.h"

namespace vorudizo {
namespace {

using test::ContextFor;
using test::DrawnImage;

// Lines `thickness` thick with `gap` blank between them, drawn as blocks
// of `charWidth` pixels with 2 blank between; each line moves one pixel
// across per `drawStep` pixels along it (down or right when `falling`).
// Vertical text swaps the axes. Lines start at `from` across, the last
// before `to` (negative: the page's edge).
void DrawSlantedLines(DrawnImage& page, bool vertical, int from, int thickness, int gap, int drawStep, bool falling,
                      int charWidth = 6, int to = -1) {
    const int along = vertical ? page.height() : page.width();
    const int across = vertical ? page.width() : page.height();
    for (int base = from; base < (to < 0 ? across : to); base += thickness + gap) {
        for (int a = 0; a < along; ++a) {
            if (a % (charWidth + 2) >= charWidth) continue;
            const int shift = a / drawStep;
            const int c0 = falling ? base + shift : base - shift;
            for (int c = std::max(c0, 0); c < std::min(c0 + thickness, across); ++c) {
                if (vertical) {
                    page.set(c, a);
                } else {
                    page.set(a, c);
                }
            }
        }
    }
}

void Speckle(DrawnImage& page, int permille, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pick(0, 999);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (pick(random) < permille) page.set(x, y);
}

std::string Describe(const SlantTrial& t) {
    return std::to_string(t.thickLines) + " thick, " + std::to_string(t.blankEntries) + " blank";
}

TEST(SlantTable, MeasuresWhatTheProfileTrialsFind) {
    enum class Ink { Lines, Speckles, EveryOtherRow, Full };
    struct Case {
        const char* what;
        int direction;
        int width, height;
        Rect region;
        Ink ink;
    };
    const Case cases[] = {
        {"lines, region inside bytes", RECOG_HORIZONTAL, 300, 200, {5, 3, 291, 197}, Ink::Lines},
        {"lines over several words", RECOG_HORIZONTAL, 260, 300, {0, 0, 260, 300}, Ink::Lines},
        {"speckles: more runs than the work array", RECOG_HORIZONTAL, 150, 130, {3, 1, 146, 129}, Ink::Speckles},
        {"every other row inked", RECOG_HORIZONTAL, 70, 129, {1, 0, 66, 129}, Ink::EveryOtherRow},
        {"low region: steep paths leave no entry", RECOG_HORIZONTAL, 400, 12, {0, 1, 397, 12}, Ink::Full},
        {"one column", RECOG_HORIZONTAL, 9, 40, {3, 0, 4, 40}, Ink::Speckles},
        {"vertical lines", RECOG_VERTICAL, 200, 300, {7, 2, 193, 299}, Ink::Lines},
        {"vertical lines over several words", RECOG_VERTICAL, 330, 260, {0, 0, 330, 260}, Ink::Lines},
        {"vertical speckles", RECOG_VERTICAL, 131, 150, {2, 3, 129, 150}, Ink::Speckles},
        {"vertical every other column inked", RECOG_VERTICAL, 129, 70, {0, 1, 129, 66}, Ink::EveryOtherRow},
        {"narrow vertical region", RECOG_VERTICAL, 12, 400, {1, 0, 12, 397}, Ink::Full},
    };
    for (const Case& c : cases) {
        const bool vertical = c.direction == RECOG_VERTICAL;
        DrawnImage page(c.width, c.height);
        switch (c.ink) {
        case Ink::Lines:
            // Both senses on one page: falling lines, rising ones across
            // them from the middle on, and speckles in the gaps.
            DrawSlantedLines(page, vertical, 4, 14, 9, 23, true);
            DrawSlantedLines(page, vertical, 150, 11, 30, 11, false, 9, 400);
            Speckle(page, 2, 7);
            break;
        case Ink::Speckles: Speckle(page, 40, 11); break;
        case Ink::EveryOtherRow:
            for (int i = 0; i < (vertical ? c.width : c.height); i += 2) {
                if (vertical) {
                    page.fill(i, 0, i + 1, c.height);
                } else {
                    page.fill(0, i, c.width, i + 1);
                }
            }
            break;
        case Ink::Full: page.fill(0, 0, c.width, c.height); break;
        }
        const RegionContext ctx = ContextFor(page, c.region, c.direction);
        const int along = vertical ? c.region.bottom - c.region.top : c.region.right - c.region.left;
        std::vector<int> steps = {along, along + 1, along + 40};
        for (int s = 1; s <= 160; ++s) steps.push_back(s);
        // A table for the search's steps alone keeps no single vectors.
        for (const int shortest : {1, kSteepestSlantStep}) {
            SlantTable table;
            ASSERT_TRUE(BuildSlantTable(ctx, shortest, &table)) << c.what;
            for (const int step : steps) {
                if (step < shortest && step <= along) continue;
                SlantTrial fast[2];
                MeasureSlantPair(&table, step, fast);
                for (int sense = 1; sense <= 2; ++sense) {
                    SlantTrial want;
                    ASSERT_TRUE(RunSlantTrial(ctx, sense, step, &want)) << c.what;
                    EXPECT_EQ(Describe(fast[sense - 1]), Describe(want))
                        << c.what << ": sense " << sense << ", step " << step << ", shortest " << shortest;
                }
            }
            ReleaseSlantTable(&table);
        }
    }
}

// Pages of thin lines (runs of one entry along their slant) then thick
// ones, of random sizes, slants and shares: where the thin runs alone fill
// the finders' work array, which lines count depends on its capacity and
// on the entry order, both of which move with the step.
TEST(SlantTable, MeasuresWhatTheProfileTrialsFindOnRandomPages) {
    std::mt19937 random(2024);
    const auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int page = 0; page < 60; ++page) {
        const int direction = page % 2 == 0 ? RECOG_HORIZONTAL : RECOG_VERTICAL;
        const bool vertical = direction == RECOG_VERTICAL;
        const int along = uniform(40, 180);
        const int across = uniform(40, 180);
        DrawnImage image = vertical ? DrawnImage(across, along) : DrawnImage(along, across);
        const int drawStep = uniform(4, 30);
        const bool falling = uniform(0, 1) == 1;
        // About as many thin runs as the work array holds (a quarter of the
        // entries), first in entry order: at the top, or at the right of
        // vertical text.
        const int split = across / 2 + uniform(-8, 8);
        const int thick = uniform(10, 14);
        const int gap = uniform(1, 4);
        if (vertical) {
            DrawSlantedLines(image, vertical, -along / drawStep, thick, gap, drawStep, falling, 1 << 20, split);
            DrawSlantedLines(image, vertical, split + 1, 1, 1, drawStep, falling, 1 << 20, across + along / drawStep);
        } else {
            DrawSlantedLines(image, vertical, -along / drawStep, 1, 1, drawStep, falling, 1 << 20, split);
            DrawSlantedLines(image, vertical, split + 1, thick, gap, drawStep, falling, 1 << 20, across + along / drawStep);
        }
        const RegionContext ctx = ContextFor(image, direction);
        SlantTable table;
        ASSERT_TRUE(BuildSlantTable(ctx, 1, &table));
        for (int step = 1; step <= along + 1; ++step) {
            SlantTrial fast[2];
            MeasureSlantPair(&table, step, fast);
            for (int sense = 1; sense <= 2; ++sense) {
                SlantTrial want;
                ASSERT_TRUE(RunSlantTrial(ctx, sense, step, &want));
                EXPECT_EQ(Describe(fast[sense - 1]), Describe(want))
                    << "page " << page << (vertical ? " (vertical)" : "") << ": sense " << sense << ", step " << step;
            }
        }
        ReleaseSlantTable(&table);
    }
}

TEST(SearchSlant, FindsTheSlantOfDrawnLinesAndNoneOfStraightOnes) {
    struct Case {
        const char* what;
        int direction;
        int drawStep;  // 0: straight lines
        bool falling;
        int wantSense;  // 0: no slant found
    };
    const Case cases[] = {
        {"falling one row per 20 columns", RECOG_HORIZONTAL, 20, true, 2},
        {"rising one row per 31 columns", RECOG_HORIZONTAL, 31, false, 1},
        {"straight lines", RECOG_HORIZONTAL, 0, true, 0},
        {"columns moving right one per 25 rows", RECOG_VERTICAL, 25, true, 2},
        {"columns moving left one per 14 rows", RECOG_VERTICAL, 14, false, 1},
        {"straight columns", RECOG_VERTICAL, 0, true, 0},
    };
    for (const Case& c : cases) {
        const bool vertical = c.direction == RECOG_VERTICAL;
        DrawnImage page = vertical ? DrawnImage(260, 400) : DrawnImage(400, 260);
        // Lines 16 thick with 4 blank between: a shift of more than 4 over
        // the region's length joins every line with the next, straight.
        DrawSlantedLines(page, vertical, -30, 16, 4, c.drawStep == 0 ? 1 << 20 : c.drawStep, c.falling);
        int sense = -1;
        int step = -1;
        const bool found = SearchSlant(ContextFor(page, c.direction), 0, &sense, &step);
        if (c.wantSense == 0) {
            EXPECT_FALSE(found) << c.what << ": sense " << sense << ", step " << step;
            continue;
        }
        ASSERT_TRUE(found) << c.what;
        EXPECT_EQ(sense, c.wantSense) << c.what;
        // Along a step within 5 % of the drawn one, no line's path crosses
        // into its 4-pixel gap over the page.
        EXPECT_NEAR(step, c.drawStep, c.drawStep / 20.0 + 1) << c.what;
    }
}

TEST(SearchSlant, RefusedMemoryIsCountedAndNothingLeaks) {
    DrawnImage page(400, 260);
    DrawSlantedLines(page, false, 0, 16, 4, 20, true);
    const RegionContext ctx = ContextFor(page);
    gate::Reset();
    const std::int64_t live = gate::LiveBlocks();
    const std::uint64_t refusals = GateRefusals();
    gate::FailRequest(0);
    int sense = 0;
    int step = 0;
    EXPECT_FALSE(SearchSlant(ctx, 0, &sense, &step));
    gate::Reset();
    EXPECT_GT(GateRefusals(), refusals);
    EXPECT_EQ(gate::LiveBlocks(), live);
    EXPECT_TRUE(SearchSlant(ctx, 0, &sense, &step));
    EXPECT_EQ(gate::LiveBlocks(), live);
}

}  // namespace
}  // namespace vorudizo
