// Straightening a region in place and the size classification of lines
// found along a slant: a rising stroke comes out level, pixels outside the
// region stay, a failed scratch allocation leaves the page untouched, and
// the class nearest the starting size is chosen; every pixel lands where
// a pixel-by-pixel reading of the block moves puts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "drawn_image.h"
#include "base/memory.h"
#include "pipeline/deskew.h"

namespace vorudizo {
namespace {

using test::DrawnImage;

RegionContext ContextOver(DrawnImage& page, const Rect& region) { return test::MakeContext(page, region); }

std::vector<int> InkRows(const DrawnImage& page, const Rect& r) {
    std::vector<int> rows;
    for (int y = r.top; y < r.bottom; ++y) {
        int n = 0;
        for (int x = r.left; x < r.right; ++x) n += page.ink(x, y);
        if (n > 0) rows.push_back(n);
    }
    return rows;
}

TEST(DeskewRegion, RisingStrokeComesOutLevelAndTheRestOfThePageStays) {
    // A stroke rising one row every 10 columns, from row 20 at the left, in
    // a region that starts off a byte boundary; two pixels outside it.
    DrawnImage page(120, 40);
    const Rect region{5, 4, 105, 34};
    for (int x = 0; x < 100; ++x) page.set(region.left + x, region.top + 20 - x / 10);
    page.set(2, 2);
    page.set(110, 30);
    RegionContext ctx = ContextOver(page, region);
    ASSERT_EQ(DeskewRegion(&ctx, 1, 10), 1);
    // Whole-pixel block moves from a truncated origin: the stroke lies in
    // one row but for a pixel at the edge of each block, and the pixel whose
    // source falls left of the region is dropped.
    const std::vector<int> rows = InkRows(page, region);
    ASSERT_LE(rows.size(), 2u) << page.picture();
    EXPECT_GE(rows[0], 90) << page.picture();
    EXPECT_GE(rows[0] + (rows.size() > 1 ? rows[1] : 0), 98);
    EXPECT_TRUE(page.ink(2, 2));
    EXPECT_TRUE(page.ink(110, 30));
}

TEST(DeskewRegion, FallingStrokeIsStraightenedWithTheOtherOrientation) {
    DrawnImage page(100, 30);
    const Rect region{0, 0, 100, 30};
    for (int x = 0; x < 100; ++x) page.set(x, 5 + x / 20);
    RegionContext ctx = ContextOver(page, region);
    ASSERT_EQ(DeskewRegion(&ctx, 2, 20), 1);
    const std::vector<int> rows = InkRows(page, region);
    ASSERT_EQ(rows.size(), 1u) << page.picture();
    EXPECT_EQ(rows[0], 100);
}

// The straightening done pixel by pixel, as the contract reads: the region
// lifted into a scratch image whose column 0 is the region's first byte
// boundary, the origin from the first slanted row and column paths that
// meet ink, then step x step blocks copied back from the origin.
DrawnImage DeskewedPixelByPixel(const DrawnImage& before, const Rect& r, int orientation, int step) {
    DrawnImage page = before;
    const int H = r.bottom - r.top;
    const int sl = r.left % 8, sr = r.right - 8 * (r.left / 8);
    std::vector<std::vector<char>> sc(H, std::vector<char>(sr, 0));
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (page.ink(x, y)) {
                sc[y - r.top][x - r.left + sl] = 1;
                page.set(x, y, false);
            }
    auto ceilDiv = [](int a, int b) { return (a + b - 1) / b; };
    auto rowPath = [&](int e, int move) {
        for (int x = sl, row = e; x < sr; x += step, row += move)
            for (int xx = x; xx < std::min(x + step, sr); ++xx)
                if (row >= 0 && row < H && sc[row][xx]) return true;
        return false;
    };
    auto columnPath = [&](int f, int move) {
        for (int y = 0, column = f; y < H; y += step, column += move)
            for (int yy = y; yy < std::min(y + step, H); ++yy)
                if (column >= sl && column < sr && sc[yy][column]) return true;
        return false;
    };
    float g = 1.0f / static_cast<float>(step);
    int h, e, f;
    if (orientation == 1) {
        g = -g, h = -1, e = 0, f = sl - ceilDiv(H, step);
    } else {
        h = 1, f = sl, e = -ceilDiv(sr - sl, step);
    }
    while (e < H + ceilDiv(sr - sl, step) && !rowPath(e, orientation == 1 ? -1 : 1)) ++e;
    while (f < sr + ceilDiv(H, step) && !columnPath(f, orientation == 1 ? 1 : -1)) ++f;
    const float u = 1.0f / (g * g + 1.0f);
    const int b0 = static_cast<int>((static_cast<float>(f) * g + static_cast<float>(e)) * u);
    const int w0 = static_cast<int>((static_cast<float>(f) - static_cast<float>(e) * g) * u);
    const int W = r.right - r.left;
    const int columnBlocks = ceilDiv(W, step), rowBlocks = ceilDiv(H, step);
    for (int y = r.top; y < r.bottom; ++y) {
        const int i = std::min((y - r.top) / step, rowBlocks - 1);
        for (int x = r.left; x < r.right; ++x) {
            const int k = std::min((x - r.left) / step, columnBlocks - 1);
            const int sy = b0 + (y - r.top) + k * h;
            const int sx = w0 + (x - r.left) - i * h;
            if (sy >= 0 && sy < H && sx >= sl && sx < sr && sc[sy][sx]) page.set(x, y);
        }
    }
    return page;
}

TEST(DeskewRegion, MovesEveryPixelAsThePixelByPixelContractDoes) {
    // Slanted strokes and scattered specks on regions at every byte offset,
    // both orientations, steps from one pixel to wider than the region.
    std::mt19937 random(13);
    for (int trial = 0; trial < 120; ++trial) {
        const int width = 40 + static_cast<int>(random() % 160), height = 20 + static_cast<int>(random() % 80);
        DrawnImage page(width, height);
        const int left = static_cast<int>(random() % 17), top = static_cast<int>(random() % 5);
        const Rect region{left, top, width - static_cast<int>(random() % 9), height - static_cast<int>(random() % 5)};
        const int step = 1 + static_cast<int>(random() % (trial % 4 == 0 ? 3 : 90));
        const int orientation = 1 + trial % 2;
        for (int n = static_cast<int>(random() % 4); n > 0; --n) {
            const int y0 = static_cast<int>(random() % height), x0 = static_cast<int>(random() % width);
            for (int x = x0; x < width; ++x) {
                const int y = y0 + (orientation == 1 ? -1 : 1) * ((x - x0) / step);
                if (y < 0 || y >= height) break;
                page.set(x, y);
            }
        }
        if (trial % 7 != 3)
            for (int n = static_cast<int>(random() % 40); n > 0; --n)
                page.set(static_cast<int>(random() % width), static_cast<int>(random() % height));
        const DrawnImage expected = DeskewedPixelByPixel(page, region, orientation, step);
        RegionContext ctx = ContextOver(page, region);
        ASSERT_EQ(DeskewRegion(&ctx, orientation, step), 1);
        ASSERT_TRUE(page == expected) << "trial " << trial << ", step " << step << ", orientation " << orientation
                                      << "\nexpected:\n" << expected.picture() << "\ngot:\n" << page.picture();
    }
}

TEST(DeskewRegion, WithoutScratchMemoryThePageIsUntouched) {
    DrawnImage page(64, 20);
    for (int x = 0; x < 60; ++x) page.set(x, 15 - x / 10);
    const DrawnImage before = page;
    RegionContext ctx = ContextOver(page, Rect{0, 0, 64, 20});
    gate::Reset();
    gate::FailRequest(0);
    EXPECT_EQ(DeskewRegion(&ctx, 1, 10), 0);
    EXPECT_TRUE(page == before);
    gate::Reset();
    // A blank region has nothing to move and comes back blank.
    DrawnImage blank(40, 40);
    RegionContext empty = ContextOver(blank, Rect{0, 0, 40, 40});
    EXPECT_EQ(DeskewRegion(&empty, 2, 5), 1);
    EXPECT_TRUE(InkRows(blank, Rect{0, 0, 40, 40}).empty());
    EXPECT_EQ(gate::LiveBlocks(), 0);
}

TEST(ClassifyLinesBySize, ChoosesTheClassNearest38AmongThoseOf10OrMore) {
    struct Case {
        std::vector<int> means;
        int charSize;
    };
    const Case cases[] = {
        {{8, 30, 41}, 41},   // 41 is 3 from 38, 30 is 8
        {{8, 6}, 6},         // none reaches 10: the last class
        {{40, 36}, 40},      // a tie keeps the earlier class
        {{12, 76}, 12},
    };
    for (const auto& c : cases) {
        std::vector<SizeClass> classes;
        std::vector<LineBox> lines;
        for (int i = 0; i < static_cast<int>(c.means.size()); ++i) {
            classes.push_back({i, c.means[i], 1});
            LineBox l{};
            l.sizeClass = i;
            l.thickness = c.means[i];
            lines.push_back(l);
        }
        DrawnImage page(1, 1);
        RegionContext ctx = ContextOver(page, Rect{0, 0, 1, 1});
        ASSERT_EQ(ClassifyLinesBySize(&ctx, lines.data(), static_cast<int>(lines.size()), classes.data(),
                                      static_cast<int>(classes.size())),
                  0);
        EXPECT_EQ(ctx.charSize, c.charSize);
    }
    RegionContext ctx{};
    EXPECT_EQ(ClassifyLinesBySize(&ctx, nullptr, 0, nullptr, 0), 2);
}

TEST(ClassifyLinesBySize, FlagsOtherLinesByTheTallLimitAndAveragesGapsOfNormalNeighbours) {
    // Chosen class mean 30: tall above 45, normal above 15, small otherwise.
    const SizeClass classes[] = {{0, 30, 2}, {1, 50, 1}, {2, 12, 1}, {3, 46, 1}};
    struct L {
        int sizeClass, thickness, gapBefore;
        std::uint16_t flags;
    };
    const L input[] = {{0, 30, 5, LineNormal}, {0, 31, 10, LineNormal}, {1, 50, 7, LineTall},
                       {2, 12, 3, LineSmall},  {3, 46, 9, LineTall},    {2, 16, 4, LineNormal}};
    std::vector<LineBox> lines;
    for (const auto& l : input) {
        LineBox b{};
        b.sizeClass = l.sizeClass;
        b.thickness = l.thickness;
        b.gapBefore = l.gapBefore;
        lines.push_back(b);
    }
    DrawnImage page(1, 1);
    RegionContext ctx = ContextOver(page, Rect{0, 0, 1, 1});
    ASSERT_EQ(ClassifyLinesBySize(&ctx, lines.data(), 6, classes, 4), 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(lines[i].flags, input[i].flags) << i;
    EXPECT_EQ(ctx.charSize, 30);
    EXPECT_EQ(ctx.lineGap, 10) << "only the second line follows a normal line within the class";
}

}  // namespace
}  // namespace vorudizo
