// Drawing of the generated layout pages: glyphs, blocks, shapes, frames.
#include "layout_pages.h"

#include <algorithm>
#include <cmath>

namespace vorudizo::test {

namespace {

// Draws synthetic pages into a 1-bit buffer and keeps, for each text block, the ink rectangle and
// direction that a layout result can be compared with. Drawing ends in Set, which drops pixels
// outside the page, while the recorded rectangles are not clipped. Text, digits and bold glyphs
// append to blocks_ in call order; ellipses, frames and line art leave no entry. Glyph shapes come
// from one seeded generator, so within one build the same seed and the same calls give the same
// page.
constexpr int kStrokeDivisor = 10;  // glyph strokes are a tenth of the cell

// An a without width counts as empty and yields b, which lets callers start from a zero rectangle
// without pulling the union to (0, 0).
Rect Union(const Rect& a, const Rect& b) {
    if (a.right <= a.left) return b;
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

}  // namespace

LayoutPageBuilder::LayoutPageBuilder(int width, int height, unsigned seed)
    : width_(width), height_(height), bits_(static_cast<size_t>((width + 7) / 8) * height, 0), random_(seed) {
    // The row pointers lead into bits_, so a page() taken earlier also shows later drawing, and
    // bits_ must not be resized after this.
    rows_.resize(height);
    for (int y = 0; y < height; ++y) rows_[y] = bits_.data() + static_cast<size_t>(y) * ((width + 7) / 8);
}

LayoutPage LayoutPageBuilder::page() const { return LayoutPage{width_, height_, rows_.data()}; }

void LayoutPageBuilder::Set(int x, int y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    bits_[static_cast<size_t>(y) * ((width_ + 7) / 8) + (x >> 3)] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
}

void LayoutPageBuilder::Fill(const Rect& box) {
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) Set(x, y);
}

// A bar along the top of the cell and one along its bottom, each of random
// length, a stem from top to bottom, a left stroke down to the bottom and
// two to four bars of random place and length inside. Returns the glyph's
// ink bounds.
Rect LayoutPageBuilder::DrawGlyph(int left, int top, int cell) {
    // With a cell of 40 the stroke is 4 and pos gives 0 to 36, so a stroke at any drawn offset
    // ends inside the cell. Cells below 30 get strokes of 2.
    const int stroke = std::max(2, cell / kStrokeDivisor);
    std::uniform_int_distribution<int> pos(0, cell - stroke);
    std::uniform_int_distribution<int> count(2, 4);
    const int stem = pos(random_);
    // The braces evaluate the draws from left to right, which fixes the glyph for a given seed.
    // Dividing the draws keeps the bars from vanishing: with a cell of 40 the top bar starts at 18
    // at the latest and ends at 28 at the earliest.
    const Rect bars[] = {
        Rect{left + stem, top, left + stem + stroke, top + cell},
        Rect{left + pos(random_) / 2, top, left + cell - pos(random_) / 3, top + stroke},
        Rect{left, top + cell - stroke, left + cell - pos(random_) / 2, top + cell},
        Rect{left, top + cell / 3, left + stroke, top + cell},
    };
    Rect ink{0, 0, 0, 0};
    for (const Rect& bar : bars) {
        Fill(bar);
        ink = Union(ink, bar);
    }
    const int inner = count(random_);
    for (int k = 0; k < inner; ++k) {
        const int a = pos(random_), b = pos(random_), c = pos(random_);
        // Even k gives a horizontal bar, odd k a vertical one. Adding stroke to the larger end
        // keeps the bar visible when a equals b; with a = 30, b = 12 and stroke 4 it runs from 12
        // to 34.
        const Rect bar = k % 2 == 0
                             ? Rect{left + std::min(a, b), top + c, left + std::max(a, b) + stroke, top + c + stroke}
                             : Rect{left + c, top + std::min(a, b), left + c + stroke, top + std::max(a, b) + stroke};
        Fill(bar);
        ink = Union(ink, bar);
    }
    return ink;
}

Rect LayoutPageBuilder::AddText(int left, int top, int direction, int lines, int cells, int cell, int lineGap,
                                int charGap, int lastCells) {
    Rect ink{0, 0, 0, 0};
    const int linePitch = cell + lineGap;
    const int charPitch = cell + charGap;
    for (int line = 0; line < lines; ++line) {
        const int n = line == lines - 1 && lastCells > 0 ? lastCells : cells;
        for (int k = 0; k < n; ++k) {
            int x, y;
            if (direction == RECOG_HORIZONTAL) {
                x = left + k * charPitch;
                y = top + line * linePitch;
            } else {
                x = left + (lines - 1 - line) * linePitch;
                y = top + k * charPitch;
            }
            ink = Union(ink, DrawGlyph(x, y, cell));
        }
    }
    blocks_.push_back(TrueBlock{ink, direction});
    return ink;
}

Rect LayoutPageBuilder::AddDigits(int left, int top, int count, int height, int gap, bool stemFirst, int stroke) {
    const int width = height / 2;
    if (stroke <= 0) stroke = std::max(2, height / kStrokeDivisor);
    Rect ink{0, 0, 0, 0};
    for (int k = 0; k < count; ++k) {
        const int x = left + k * (width + gap);
        // A stem stands in the middle of its full-width cell, so a block that begins with one has
        // its ink start right of left: at height 40 and stroke 4, by 20 / 2 - 4 / 2 = 8 pixels.
        const int stem = x + width / 2 - stroke / 2;
        // Without stemFirst k = 0, 2, 4 are rings; with it they are stems, so three glyphs give
        // stem, ring, stem.
        const bool ring = k % 2 == (stemFirst ? 1 : 0);
        const Rect box = ring ? Rect{x, top, x + width, top + height} : Rect{stem, top, stem + stroke, top + height};
        if (ring) {
            AddFrame(box, stroke);
        } else {
            Fill(box);
        }
        ink = Union(ink, box);
    }
    blocks_.push_back(TrueBlock{ink, RECOG_HORIZONTAL});
    return ink;
}

Rect LayoutPageBuilder::AddBoldGlyphs(int left, int top, int count, int cell, int stroke, int gap) {
    Rect ink{0, 0, 0, 0};
    for (int k = 0; k < count; ++k) {
        const int x = left + k * (cell + gap);
        Fill(Rect{x, top, x + stroke, top + cell});
        // With a cell of 35 and a stroke of 5 the bars start at 0, 8, 16, 24 and 32, and the last
        // is cut from 37 to 35 to stay in the cell.
        for (int y = top; y < top + cell; y += stroke + 3) {
            Fill(Rect{x + stroke + 3, y, x + cell, std::min(top + cell, y + stroke)});
        }
        ink = Union(ink, Rect{x, top, x + cell, top + cell});
    }
    blocks_.push_back(TrueBlock{ink, RECOG_HORIZONTAL});
    return ink;
}

// Needs at least two blocks. The merged block keeps the direction and the reading position of the
// earlier one, and no pixels change.
void LayoutPageBuilder::JoinLastBlocks() {
    const TrueBlock last = blocks_.back();
    blocks_.pop_back();
    blocks_.back().rect = Union(blocks_.back().rect, last.rect);
}

void LayoutPageBuilder::AddFilledEllipse(const Rect& box) {
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    const double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            // Adding 0.5 tests pixel centres, which keeps the shape symmetric: in a box from 0 to
            // 10, pixel 0 gives dx = -0.9 and pixel 9 gives 0.9.
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) Set(x, y);
        }
    }
}

void LayoutPageBuilder::AddFrame(const Rect& box, int stroke) {
    Fill(Rect{box.left, box.top, box.right, box.top + stroke});
    Fill(Rect{box.left, box.bottom - stroke, box.right, box.bottom});
    Fill(Rect{box.left, box.top, box.left + stroke, box.bottom});
    Fill(Rect{box.right - stroke, box.top, box.right, box.bottom});
}

void LayoutPageBuilder::AddLineArt(const Rect& box, int stroke) {
    AddFrame(box, stroke);
    const int w = box.right - box.left, h = box.bottom - box.top;
    // One step per pixel of the longer side moves each coordinate by at most 1, so the diagonals
    // have no gaps. The box needs an extent above zero, as steps is a divisor.
    const int steps = std::max(w, h);
    for (int i = 0; i <= steps; ++i) {
        const int x = box.left + static_cast<int>(static_cast<long long>(w - stroke) * i / steps);
        const int y1 = box.top + static_cast<int>(static_cast<long long>(h - stroke) * i / steps);
        const int y2 = box.bottom - stroke - static_cast<int>(static_cast<long long>(h - stroke) * i / steps);
        Fill(Rect{x, y1, x + stroke, y1 + stroke});
        Fill(Rect{x, y2, x + stroke, y2 + stroke});
    }
}

}  // namespace vorudizo::test
