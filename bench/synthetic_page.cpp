// Draws the generated benchmark pages: each character is a 日-like shape of
// strokes inside its cell, so lines have gaps between characters and the
// characters have inner white space, as print does.
#include "synthetic_page.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vorudizo::bench {

namespace {

// Lengths at 300 dpi; a page at another resolution scales them.
constexpr int kMargin = 150;      // pixels, about half an inch
constexpr int kCharSide = 40;     // pixels: 10-point type at 300 dpi
constexpr int kCharAdvance = 44;  // pixels between character origins
constexpr int kLinePitch = 64;    // pixels between line origins
constexpr int kStroke = 4;        // pixels
constexpr double kSlantDegrees = 2.0;

void SetInk(BenchPage* page, int x, int y) {
    page->bits[static_cast<std::size_t>(y) * page->bytesPerRow() + (x >> 3)] |=
        static_cast<std::uint8_t>(0x80 >> (x & 7));
}

bool Ink(const BenchPage& page, int x, int y) {
    return (page.bits[static_cast<std::size_t>(y) * page.bytesPerRow() + (x >> 3)] >> (7 - (x & 7))) & 1;
}

void FillRect(BenchPage* page, int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) SetInk(page, x, y);
}

// Outer frame, a middle bar and a centre stem, in a cell of `side` pixels.
void DrawCharacter(BenchPage* page, int left, int top, int side, int stroke) {
    const int right = left + side;
    const int bottom = top + side;
    const int middle = top + side / 2;
    FillRect(page, left, top, right, top + stroke);
    FillRect(page, left, bottom - stroke, right, bottom);
    FillRect(page, left, top, left + stroke, bottom);
    FillRect(page, right - stroke, top, right, bottom);
    FillRect(page, left, middle - stroke / 2, right, middle + stroke / 2);
    FillRect(page, left + side / 2 - stroke / 2, top, left + side / 2 + stroke / 2, middle);
}

struct Scale {
    double factor;
    int operator()(int at300) const { return std::max(1, static_cast<int>(std::lround(at300 * factor))); }
};

BenchPage GridPage(int width, int height, int direction, Scale s) {
    BenchPage page = BlankPage(width, height, direction);
    const int margin = s(kMargin), side = s(kCharSide), advance = s(kCharAdvance), pitch = s(kLinePitch);
    const int stroke = std::max(2, s(kStroke));
    if (direction == RECOG_HORIZONTAL) {
        for (int top = margin; top + side <= height - margin; top += pitch)
            for (int left = margin; left + side <= width - margin; left += advance)
                DrawCharacter(&page, left, top, side, stroke);
    } else {
        // Columns are read right to left; the grid is the same either way.
        for (int right = width - margin; right - side >= margin; right -= pitch)
            for (int top = margin; top + side <= height - margin; top += advance)
                DrawCharacter(&page, right - side, top, side, stroke);
    }
    return page;
}

// The page turned about its centre by `degrees` (positive: anticlockwise on
// screen), each target pixel taking the nearest source pixel.
BenchPage Turned(const BenchPage& source, double degrees) {
    BenchPage page = BlankPage(source.width, source.height, source.direction);
    const double radians = degrees * M_PI / 180.0;
    const double c = std::cos(radians), sn = std::sin(radians);
    const double cx = source.width / 2.0, cy = source.height / 2.0;
    for (int y = 0; y < page.height; ++y) {
        const double dy = y + 0.5 - cy;
        for (int x = 0; x < page.width; ++x) {
            const double dx = x + 0.5 - cx;
            // Inverse turn; y grows downwards, so anticlockwise on screen is +sn here.
            const int sx = static_cast<int>(std::floor(cx + c * dx - sn * dy));
            const int sy = static_cast<int>(std::floor(cy + sn * dx + c * dy));
            if (sx >= 0 && sy >= 0 && sx < source.width && sy < source.height && Ink(source, sx, sy))
                SetInk(&page, x, y);
        }
    }
    return page;
}

BenchPage MixedPage(int width, int height, Scale s) {
    BenchPage page = BlankPage(width, height, RECOG_HORIZONTAL);
    const int margin = s(kMargin);
    const int sides[] = {s(28), s(40), s(64)};
    const int stroke = std::max(2, s(kStroke));
    const int rule = std::max(2, s(3));
    int top = margin;
    for (int paragraph = 0; top < height - margin; ++paragraph) {
        const int side = sides[paragraph % 3];
        const int advance = side + side / 10, pitch = side + side * 6 / 10;
        for (int line = 0; line < 5 && top + side <= height - margin; ++line, top += pitch) {
            int left = margin;
            for (; left + side <= width - margin; left += advance) DrawCharacter(&page, left, top, side, stroke);
            // The second line of every paragraph is underlined.
            if (line == 1) FillRect(&page, margin, top + side + s(4), left - advance + side, top + side + s(4) + rule);
        }
        // A rule across the text column between paragraphs.
        if (top + pitch / 2 + rule <= height - margin)
            FillRect(&page, margin, top + s(8), width - margin, top + s(8) + rule);
        top += s(32);
    }
    return page;
}

BenchPage SparsePage(int width, int height, Scale s) {
    BenchPage page = BlankPage(width, height, RECOG_HORIZONTAL);
    const int margin = s(kMargin), side = s(kCharSide), advance = s(kCharAdvance);
    const int stroke = std::max(2, s(kStroke));
    const int lines = 6;
    for (int i = 0; i < lines; ++i) {
        const int top = margin + (height - 2 * margin - side) * i / (lines - 1);
        const int left = margin + (width - 2 * margin) * (i % 3) / 4;
        for (int k = 0; k < 12; ++k) DrawCharacter(&page, left + k * advance, top, side, stroke);
    }
    return page;
}

}  // namespace

BenchPage BlankPage(int width, int height, int direction) {
    BenchPage page;
    page.width = width;
    page.height = height;
    page.direction = direction;
    page.bits.assign(static_cast<std::size_t>(page.bytesPerRow()) * height, 0);
    page.Relink();
    return page;
}

void BenchPage::Relink() {
    rows.resize(height);
    for (int y = 0; y < height; ++y) rows[y] = bits.data() + static_cast<std::size_t>(y) * bytesPerRow();
}

const char* PageKindName(PageKind kind) {
    switch (kind) {
    case PageKind::Horizontal: return "horizontal";
    case PageKind::Vertical: return "vertical";
    case PageKind::SlantedUp: return "slanted+2";
    case PageKind::SlantedDown: return "slanted-2";
    case PageKind::Mixed: return "mixed_rules";
    case PageKind::Sparse: return "sparse";
    }
    return "?";
}

BenchPage MakeTextGridPage(int width, int height, int direction) {
    return GridPage(width, height, direction, Scale{1.0});
}

BenchPage MakeA4Page(PageKind kind, int dpi) {
    const Scale s{dpi / 300.0};
    const int width = s(kA4Width), height = s(kA4Height);
    switch (kind) {
    case PageKind::Horizontal: return GridPage(width, height, RECOG_HORIZONTAL, s);
    case PageKind::Vertical: return GridPage(width, height, RECOG_VERTICAL, s);
    case PageKind::SlantedUp: return Turned(GridPage(width, height, RECOG_HORIZONTAL, s), kSlantDegrees);
    case PageKind::SlantedDown: return Turned(GridPage(width, height, RECOG_HORIZONTAL, s), -kSlantDegrees);
    case PageKind::Mixed: return MixedPage(width, height, s);
    case PageKind::Sparse: return SparsePage(width, height, s);
    }
    return BlankPage(width, height, RECOG_HORIZONTAL);
}

}  // namespace vorudizo::bench
