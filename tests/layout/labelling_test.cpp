// Component boxes from runs against Leptonica's own 8-connected labelling,
// on drawn fixtures (diagonal touches, runs across word boundaries, ink in
// the last column) and on random images of several densities and widths.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "layout_steps.h"

namespace vorudizo::layout {
namespace {

using BoxTuple = std::tuple<int, int, int, int>;

// The widest string sets the width, and shorter rows are blank to their right, since pixCreate
// clears the image. Anything but '#' is blank. The caller owns the Pix and must destroy it.
Pix* PixFromRows(const std::vector<std::string>& rows) {
    int width = 0;
    for (const std::string& r : rows) width = std::max<int>(width, r.size());
    Pix* pix = pixCreate(width, static_cast<int>(rows.size()), 1);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '#') pixSetPixel(pix, static_cast<int>(x), static_cast<int>(y), 1);
    return pix;
}

// Sorted, so that the comparison doesn't depend on the order in which components are found. Right
// and bottom are exclusive: a lone pixel at (2, 0) is {2, 0, 3, 1}.
std::vector<BoxTuple> Ours(Pix* pix) {
    std::vector<Box> boxes;
    LabelComponentBoxes(pix, &boxes);
    std::vector<BoxTuple> out;
    for (const Box& b : boxes) out.emplace_back(b.left, b.top, b.right, b.bottom);
    std::sort(out.begin(), out.end());
    return out;
}

// Leptonica gives a corner and a size, so the size is added to reach the exclusive edges that Ours
// reports: x 2 with w 1 ends at 3. The 8 makes diagonal neighbours one component.
std::vector<BoxTuple> Leptonicas(Pix* pix) {
    BOXA* boxes = pixConnCompBB(pix, 8);
    std::vector<BoxTuple> out;
    for (int i = 0; i < boxaGetCount(boxes); ++i) {
        l_int32 x, y, w, h;
        boxaGetBoxGeometry(boxes, i, &x, &y, &w, &h);
        out.emplace_back(x, y, x + w, y + h);
    }
    boxaDestroy(&boxes);
    std::sort(out.begin(), out.end());
    return out;
}

// Expected boxes are listed in sorted order, as Ours returns them. Leptonica packs 32 pixels to a
// word, so the run over columns 30 to 35 continues into the second word, and column 32 of the
// 33-wide image is alone in its word.
TEST(LabelComponentBoxes, DrawnFixtures) {
    const struct {
        const char* name;
        std::vector<std::string> rows;
        std::vector<BoxTuple> boxes;
    } cases[] = {
        {"diagonal touch joins", {"#...", ".#..", "..#.", "...#"}, {{0, 0, 4, 4}}},
        {"a gap of one pixel parts", {"#.#"}, {{0, 0, 1, 1}, {2, 0, 3, 1}}},
        {"U shape joins at the bottom", {"#..#", "#..#", "####"}, {{0, 0, 4, 3}}},
        {"run across the word boundary",
         {"..............................######......", "..............................#...........",
          "...........................................#"},
         {{30, 0, 36, 2}, {43, 2, 44, 3}}},
        {"ink in the last column of a 33-wide image",
         {"................................#", "...............................#."}, {{31, 0, 33, 2}}},
        {"blank", {"....", "...."}, {}},
    };
    for (const auto& c : cases) {
        Pix* pix = PixFromRows(c.rows);
        EXPECT_EQ(Ours(pix), c.boxes) << c.name;
        pixDestroy(&pix);
    }
}

// The value per component is the share of its ink outside the mask. The mask covers 2 of the 4
// pixels at top left, leaving 0.5, 1 of the 2 at top right, leaving 0.5, and both at bottom left,
// leaving 0.0.
TEST(LabelComponentBoxes, CountsWhatAMaskLeavesOfEachComponent) {
    Pix* pix = PixFromRows({"####..##", "........", "#.......", "#......."});
    Pix* mask = PixFromRows({"##.....#", "........", "#.......", "#......."});
    std::vector<Box> boxes;
    std::vector<double> kept;
    LabelComponentBoxes(pix, &boxes, mask, &kept);
    ASSERT_EQ(boxes.size(), 3u);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const double expected = boxes[i].left == 6 ? 0.5 : boxes[i].top == 2 ? 0.0 : 0.5;
        EXPECT_DOUBLE_EQ(kept[i], expected) << "box at " << boxes[i].left << "," << boxes[i].top;
    }
    pixDestroy(&mask);
    pixDestroy(&pix);
}

// The fixed seed makes a failure repeatable. Widths 31, 32 and 33 end just before, at and just
// after a word's end.
TEST(LabelComponentBoxes, SameBoxesAsLeptonicaOnRandomImages) {
    std::mt19937 random(5);
    for (const int width : {1, 31, 32, 33, 95, 200}) {
        for (const double density : {0.05, 0.3, 0.55, 0.9}) {
            Pix* pix = pixCreate(width, 40, 1);
            std::bernoulli_distribution ink(density);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < width; ++x)
                    if (ink(random)) pixSetPixel(pix, x, y, 1);
            EXPECT_EQ(Ours(pix), Leptonicas(pix)) << "width " << width << ", density " << density;
            pixDestroy(&pix);
        }
    }
}

}  // namespace
}  // namespace vorudizo::layout
