// Draws the generated benchmark pages: each character is a 日-like shape of
// strokes inside its cell, so lines have gaps between characters and the
// characters have inner white space, as print does.
#include "synthetic_page.h"

#include <cstddef>

namespace vorudizo::bench {

namespace {

constexpr int kMargin = 150;      // pixels, about half an inch
constexpr int kCharSide = 40;     // pixels: 10-point type at 300 dpi
constexpr int kCharAdvance = 44;  // pixels between character origins
constexpr int kLinePitch = 64;    // pixels between line origins
constexpr int kStroke = 4;        // pixels

void SetInk(BenchPage* page, int x, int y) {
    page->bits[static_cast<std::size_t>(y) * page->bytesPerRow() + (x >> 3)] |=
        static_cast<std::uint8_t>(0x80 >> (x & 7));
}

void FillRect(BenchPage* page, int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) SetInk(page, x, y);
}

// Outer frame, a middle bar and a centre stem.
void DrawCharacter(BenchPage* page, int left, int top) {
    const int right = left + kCharSide;
    const int bottom = top + kCharSide;
    const int middle = top + kCharSide / 2;
    FillRect(page, left, top, right, top + kStroke);
    FillRect(page, left, bottom - kStroke, right, bottom);
    FillRect(page, left, top, left + kStroke, bottom);
    FillRect(page, right - kStroke, top, right, bottom);
    FillRect(page, left, middle - kStroke / 2, right, middle + kStroke / 2);
    FillRect(page, left + kCharSide / 2 - kStroke / 2, top, left + kCharSide / 2 + kStroke / 2, middle);
}

}  // namespace

void BenchPage::Relink() {
    rows.resize(height);
    for (int y = 0; y < height; ++y) rows[y] = bits.data() + static_cast<std::size_t>(y) * bytesPerRow();
}

BenchPage MakeTextGridPage(int width, int height, int direction) {
    BenchPage page;
    page.width = width;
    page.height = height;
    page.direction = direction;
    page.bits.assign(static_cast<std::size_t>(page.bytesPerRow()) * height, 0);
    page.Relink();
    if (direction == RECOG_HORIZONTAL) {
        for (int top = kMargin; top + kCharSide <= height - kMargin; top += kLinePitch)
            for (int left = kMargin; left + kCharSide <= width - kMargin; left += kCharAdvance)
                DrawCharacter(&page, left, top);
    } else {
        // Columns are read right to left; the grid is the same either way.
        for (int right = width - kMargin; right - kCharSide >= kMargin; right -= kLinePitch)
            for (int top = kMargin; top + kCharSide <= height - kMargin; top += kCharAdvance)
                DrawCharacter(&page, right - kCharSide, top);
    }
    return page;
}

}  // namespace vorudizo::bench
