// Generated pages of text-like ink: lines of square blocks in a regular
// grid, horizontal (lines top to bottom) or vertical (columns right to left).
#ifndef VORUDIZO_TESTS_SUPPORT_TEXT_PAGE_H
#define VORUDIZO_TESTS_SUPPORT_TEXT_PAGE_H

#include "drawn_image.h"

namespace vorudizo::test {

struct TextPage {
    int lines;    // text lines (vertical text: columns)
    int chars;    // blocks per line
    int size;     // block side, pixels
    int gap;      // pixels between blocks along a line
    int lineGap;  // pixels between lines
    int margin;   // blank pixels around the text
    bool vertical;

    int Along() const { return margin * 2 + chars * size + (chars - 1) * gap; }
    int Across() const { return margin * 2 + lines * size + (lines - 1) * lineGap; }
    // First pixel across of line l, counted from the top (vertical text: the
    // right edge, as a distance from it).
    int LineStart(int l) const { return margin + l * (size + lineGap); }
    int CharStart(int c) const { return margin + c * (size + gap); }

    DrawnImage Draw() const {
        DrawnImage page(vertical ? Across() : Along(), vertical ? Along() : Across());
        for (int l = 0; l < lines; ++l) {
            for (int c = 0; c < chars; ++c) {
                const int a = CharStart(c);
                const int b = LineStart(l);
                if (vertical) {
                    const int right = Across() - b;
                    page.fill(right - size, a, right, a + size);
                } else {
                    page.fill(a, b, a + size, b + size);
                }
            }
        }
        return page;
    }
};

}  // namespace vorudizo::test

#endif
