// Generated whole pages for the layout tests and benchmarks: blocks of
// character-like glyphs (bars in a square cell, a different glyph in every
// cell, so no long straight run crosses a line) written across or down, with pictures, frames, rules and page
// numbers, and the true blocks as they were drawn.
#ifndef VORUDIZO_TESTS_SUPPORT_LAYOUT_PAGES_H
#define VORUDIZO_TESTS_SUPPORT_LAYOUT_PAGES_H

#include <cstdint>
#include <random>
#include <vector>

#include "vorudizo_layout.h"

namespace vorudizo::test {

struct TrueBlock {
    Rect rect;  // the ink bounds of the block's glyphs
    int direction = RECOG_HORIZONTAL;
};

class LayoutPageBuilder {
public:
    LayoutPageBuilder(int width, int height, unsigned seed);

    // A block of `lines` lines of `cells` glyphs each (the last line holds
    // lastCells, or cells when 0), its cell box's top left at (left, top).
    // Horizontal lines run left to right and are stacked downwards; vertical
    // lines run downwards and are laid from right to left. Sizes in pixels.
    // The block goes to the end of the reading order.
    Rect AddText(int left, int top, int direction, int lines, int cells, int cell, int lineGap,
                 int charGap, int lastCells = 0);
    // A horizontal block of `count` narrow glyphs like Latin digits (half
    // as wide as tall, every other one a single stem), `gap` apart.
    // stemFirst: the odd ones are the stems (a number such as 191);
    // stroke: 0 for a tenth of the height.
    Rect AddDigits(int left, int top, int count, int height, int gap, bool stemFirst = false, int stroke = 0);
    // A horizontal line of `count` dense bold glyphs `cell` pixels square,
    // `gap` apart: a stem and a stack of bars `stroke` thick with white
    // 3 pixels high between them, which a coarse look fills in.
    Rect AddBoldGlyphs(int left, int top, int count, int cell, int stroke, int gap);
    // The last two blocks are one (a line with a wider space in it).
    void JoinLastBlocks();
    void AddFilledEllipse(const Rect& box);
    // A picture of lines: its outline and the two diagonals.
    void AddLineArt(const Rect& box, int stroke);
    void AddFrame(const Rect& box, int stroke);
    void Fill(const Rect& box);

    int width() const { return width_; }
    int height() const { return height_; }
    LayoutPage page() const;
    const std::vector<TrueBlock>& blocks() const { return blocks_; }
    std::vector<std::uint8_t>& bits() { return bits_; }

private:
    void Set(int x, int y);
    Rect DrawGlyph(int left, int top, int cell);

    int width_;
    int height_;
    std::vector<std::uint8_t> bits_;
    std::vector<const std::uint8_t*> rows_;
    std::vector<TrueBlock> blocks_;
    std::mt19937 random_;
};

}  // namespace vorudizo::test

#endif
