// The grey picture a line image is read from: unblurred it is the 1-bit
// image itself; blurred, ink spreads evenly both ways without being lost
// or gained, solid strokes stay full ink, and the edges read nothing
// outside the image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grey_line.h"

namespace {

using direvadi::BlurredGrey;
using direvadi::LineImage;

// '#' is ink.
LineImage Drawn(const std::vector<std::string>& rows) {
    LineImage image;
    image.height = static_cast<int>(rows.size());
    image.width = static_cast<int>(rows[0].size());
    image.bytesPerRow = (image.width + 7) / 8;
    image.bits.assign(static_cast<size_t>(image.bytesPerRow) * image.height, 0);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (rows[y][x] == '#') image.bits[static_cast<size_t>(y) * image.bytesPerRow + x / 8] |= 0x80 >> (x % 8);
        }
    }
    return image;
}

LineImage Blank(int width, int height) { return Drawn(std::vector<std::string>(height, std::string(width, '.'))); }

void Ink(LineImage* image, int x, int y) {
    image->bits[static_cast<size_t>(y) * image->bytesPerRow + x / 8] |= 0x80 >> (x % 8);
}

// Ink in pixels: 1 for a pixel of 0, none for 255.
double InkOf(const std::vector<std::uint8_t>& grey) {
    double ink = 0;
    for (std::uint8_t g : grey) ink += (255 - g) / 255.0;
    return ink;
}

TEST(GreyLine, UnblurredIsTheImageItselfAcrossByteEdges) {
    // Eleven columns: the ink crosses from the first byte of a row into the
    // second.
    const LineImage image = Drawn({
        "......###..",
        "#.........#",
        "...........",
    });
    for (const double sigma : {0.0, -1.0}) {
        const std::vector<std::uint8_t> grey = BlurredGrey(image, sigma);
        ASSERT_EQ(grey.size(), 33u);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 11; ++x) {
                EXPECT_EQ(grey[y * 11 + x], image.ink(x, y) ? 0 : 255) << "sigma " << sigma << " at " << x << "," << y;
            }
        }
    }
}

TEST(GreyLine, ABlurredDotSpreadsEvenlyAndKeepsItsInk) {
    // One ink pixel in the middle, for blurs below one pixel and above.
    for (const double sigma : {0.6, 1.5}) {
        LineImage image = Blank(21, 17);
        Ink(&image, 10, 8);
        const std::vector<std::uint8_t> grey = BlurredGrey(image, sigma);
        const auto at = [&](int x, int y) { return int{grey[y * 21 + x]}; };
        EXPECT_NEAR(InkOf(grey), 1.0, 0.05) << "sigma " << sigma;
        EXPECT_GT(at(10, 8), 0) << "a dot blurred is no longer full ink";
        for (int d = 1; d <= 3; ++d) {
            EXPECT_EQ(at(10 - d, 8), at(10 + d, 8)) << "left and right, sigma " << sigma << ", " << d;
            EXPECT_EQ(at(10, 8 - d), at(10, 8 + d)) << "above and below";
            EXPECT_EQ(at(10 - d, 8), at(10, 8 - d)) << "along and across alike";
            EXPECT_LE(at(10 + d - 1, 8), at(10 + d, 8)) << "lighter away from the dot";
        }
        EXPECT_EQ(at(0, 0), 255) << "far from the dot";
        EXPECT_EQ(at(20, 16), 255);
    }
}

TEST(GreyLine, SolidInkStaysFullAndInkAtTheEdgesStaysInside) {
    // A block far wider than the blur, touching the image's left, top and
    // bottom edges; outside the image counts as blank.
    LineImage image = Blank(30, 12);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 15; ++x) Ink(&image, x, y);
    }
    const std::vector<std::uint8_t> grey = BlurredGrey(image, 1.0);
    EXPECT_EQ(grey[6 * 30 + 7], 0) << "the block's inside";
    EXPECT_GT(grey[6 * 30 + 0], 0) << "the block's edge on the image's edge blurs into the blank beyond";
    EXPECT_LT(grey[6 * 30 + 0], 255);
    EXPECT_LT(grey[6 * 30 + 14], 128) << "the block's last column stays mostly ink";
    EXPECT_GT(grey[6 * 30 + 15], 128) << "the first blank column stays mostly blank";
    EXPECT_EQ(grey[6 * 30 + 29], 255);
    EXPECT_LT(InkOf(grey), 15.0 * 12.0) << "ink blurred past the image's edges is lost, not folded back";
}

TEST(GreyLine, TheBlurFollowsTheCharacterSize) {
    EXPECT_EQ(direvadi::LineBlur(0), 0.0);
    EXPECT_EQ(direvadi::LineBlur(-5), 0.0);
    EXPECT_GT(direvadi::LineBlur(20), 0.0);
    EXPECT_DOUBLE_EQ(direvadi::LineBlur(60), 3 * direvadi::LineBlur(20));
    EXPECT_LT(direvadi::LineBlur(40), 2.0) << "a blur of a few per cent, not a smear";
}

}  // namespace
