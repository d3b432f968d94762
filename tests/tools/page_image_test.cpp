// Turning Leptonica images into the library's 1-bit rows and back: the bit
// order inside Leptonica's 32-bit words (which a byte copy gets wrong on a
// little-endian machine), pad bits, colour-mapped and transparent images,
// and the choice of threshold for grey pages.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include "page_image.h"

namespace vorudizo::test {
namespace {

using cli::Binarization;
using cli::PackedPage;

bool Pattern(int x, int y) { return (x * 7 + y * 3) % 5 == 0 || x == 0; }

struct PixDeleter {
    void operator()(Pix* p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

PixPtr PatternPix(int width, int height) {
    PixPtr pix(pixCreate(width, height, 1));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixSetPixel(pix.get(), x, y, Pattern(x, y) ? 1 : 0);
    return pix;
}

TEST(PackedPageFromPix, KeepsEveryPixelAndClearsPadBitsForEveryWidth) {
    for (const int width : {1, 7, 8, 9, 31, 32, 33, 45, 64, 100}) {
        PixPtr pix = PatternPix(width, 3);
        pixSetPadBits(pix.get(), 1);  // Leptonica may leave pad bits set
        PackedPage page;
        ASSERT_TRUE(cli::PackedPageFromPix(pix.get(), Binarization::Otsu, &page));
        ASSERT_EQ(page.width(), width);
        ASSERT_EQ(page.height(), 3);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < width; ++x) ASSERT_EQ(page.ink(x, y), Pattern(x, y)) << width << ": " << x << "," << y;
            const std::uint8_t last = page.rows()[y][page.bytesPerRow() - 1];
            const int usedBits = width % 8 == 0 ? 8 : width % 8;
            EXPECT_EQ(last & (0xFF >> usedBits), 0) << "pad bits of width " << width;
        }
        PixPtr back(cli::PixFromPackedPage(page));
        pixSetPadBits(pix.get(), 0);
        l_int32 same = 0;
        pixEqual(pix.get(), back.get(), &same);
        EXPECT_TRUE(same) << "round trip of width " << width;
    }
}

TEST(PackedPageFromPix, FirstPixelIsTheMostSignificantBitOfTheFirstByte) {
    PixPtr pix(pixCreate(16, 1, 1));
    pixSetPixel(pix.get(), 0, 0, 1);
    pixSetPixel(pix.get(), 9, 0, 1);
    PackedPage page;
    ASSERT_TRUE(cli::PackedPageFromPix(pix.get(), Binarization::Otsu, &page));
    EXPECT_EQ(page.rows()[0][0], 0x80);
    EXPECT_EQ(page.rows()[0][1], 0x40);
}

TEST(PackedPageFromPix, ColourMappedBinaryImagesAreReadByTheDarknessOfTheirEntries) {
    // Index 0 black and index 1 white: the opposite of Leptonica's plain 1-bit sense.
    PixPtr pix(pixCreate(10, 2, 1));
    pixSetAll(pix.get());
    pixSetPixel(pix.get(), 3, 1, 0);
    PixColormap* map = pixcmapCreate(1);
    pixcmapAddColor(map, 0, 0, 0);
    pixcmapAddColor(map, 255, 255, 255);
    pixSetColormap(pix.get(), map);
    PackedPage page;
    ASSERT_TRUE(cli::PackedPageFromPix(pix.get(), Binarization::Otsu, &page));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(page.ink(x, y), x == 3 && y == 1) << x << "," << y;
}

TEST(PackedPageFromPix, TransparentPixelsArePaper) {
    PixPtr pix(pixCreate(20, 20, 32));
    pixSetSpp(pix.get(), 4);
    pixSetAllArbitrary(pix.get(), 0x00000000);                               // black, fully transparent
    for (int x = 5; x < 15; ++x) pixSetPixel(pix.get(), x, 10, 0x000000FF);  // black, opaque
    PackedPage page;
    ASSERT_TRUE(cli::PackedPageFromPix(pix.get(), Binarization::Otsu, &page));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_EQ(page.ink(x, y), y == 10 && x >= 5 && x < 15) << x << "," << y;
}

TEST(OtsuThreshold, SplitsTwoPeaksAndFallsBackToTheMiddleForOneGrey) {
    std::vector<double> histogram(256, 0.0);
    histogram[40] = 300;
    histogram[45] = 100;
    histogram[200] = 900;
    histogram[210] = 50;
    const int t = cli::OtsuThreshold(histogram);
    EXPECT_GT(t, 45);
    EXPECT_LE(t, 200);

    std::vector<double> flat(256, 0.0);
    flat[90] = 1000;
    EXPECT_EQ(cli::OtsuThreshold(flat), 128);
}

// A page lit unevenly: paper from grey 110 on the left to 250 on the right,
// ink 100 darker than its paper. One global threshold cannot serve both ends.
PixPtr UnevenPage() {
    constexpr int kWidth = 240, kHeight = 80;
    PixPtr pix(pixCreate(kWidth, kHeight, 8));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int paper = 110 + 140 * x / (kWidth - 1);
            const bool ink = (x % 40) >= 10 && (x % 40) < 20 && y >= 30 && y < 50;
            pixSetPixel(pix.get(), x, y, ink ? paper - 100 : paper);
        }
    }
    return pix;
}

TEST(PackedPageFromPix, GreyPagesAreBinarisedByTheChosenMethod) {
    PixPtr pix = UnevenPage();
    PackedPage sauvola;
    ASSERT_TRUE(cli::PackedPageFromPix(pix.get(), Binarization::Sauvola, &sauvola));
    for (int x = 0; x < 240; ++x) {
        const bool ink = (x % 40) >= 10 && (x % 40) < 20;
        EXPECT_EQ(sauvola.ink(x, 40), ink) << "Sauvola, ink row, x " << x;
        EXPECT_FALSE(sauvola.ink(x, 5)) << "Sauvola, paper row, x " << x;
    }
    // Otsu's one threshold falls between the dark and the light paper, so the
    // dark end of the paper turns to ink: the reason Sauvola is offered.
    PackedPage otsu;
    ASSERT_TRUE(cli::PackedPageFromPix(pix.get(), Binarization::Otsu, &otsu));
    EXPECT_TRUE(otsu.ink(0, 5));
    EXPECT_FALSE(otsu.ink(239, 5));
    EXPECT_TRUE(otsu.ink(235 - 20, 40));
}

}  // namespace
}  // namespace vorudizo::test
