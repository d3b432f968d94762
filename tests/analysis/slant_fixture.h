// Helpers of the slant and gap-trace tests: a region context over a drawn
// page, a page of slanted text lines, the quarter turn that makes a
// horizontal page vertical text, and a line list the steps may replace.
#ifndef VORUDIZO_TESTS_ANALYSIS_SLANT_FIXTURE_H
#define VORUDIZO_TESTS_ANALYSIS_SLANT_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/line_box.h"
#include "base/memory.h"
#include "direvadi.h"
#include "drawn_image.h"

// Own namespace, apart from the other helpers of this folder.
namespace vorudizo::test::slant {

using test::DrawnImage;

// Two lines four rows thick and two rows apart, one row higher every four
// columns: text rising to the right. With charSize 4 every cell of the box
// [0, 24) x [1, 16) holds one step of the stair.
inline const std::vector<std::string> kRisingPicture = {
    "........................",  // 0
    "....................####",  // 1
    "................########",  // 2
    "............############",  // 3
    "........################",  // 4
    "....################....",  // 5
    "################........",  // 6
    "############........####",  // 7
    "########........########",  // 8
    "####........############",  // 9
    "........################",  // 10
    "....################....",  // 11
    "################........",  // 12
    "############............",  // 13
    "########................",  // 14
    "####....................",  // 15
    "........................",  // 16
};
inline constexpr Rect kStairBox = {0, 1, 24, 16};

inline std::vector<std::string> Mirrored(std::vector<std::string> rows) {
    for (auto& r : rows) std::reverse(r.begin(), r.end());
    return rows;
}

inline RegionContext SlantContext(DrawnImage& page, int charSize, std::uint16_t runState,
                                  int direction = RECOG_HORIZONTAL) {
    RegionContext ctx = MakeContext(page, direction);
    ctx.flags = runState;
    ctx.charSize = charSize;
    return ctx;
}

// Text lines as bands of `thick` rows, `gap` blank rows apart, the first
// starting at row `top` in column 0; every `run` columns the bands move one
// row up (rising) or down. With charWidth > 0 a band is cut into
// characters of charWidth columns, one blank column apart. Rows beyond the
// page are left out.
struct SlantedLines {
    int width, height;
    int lines, thick, gap, top, run;
    bool rising;
    int charWidth = 0;

    int Shift(int x) const { return rising ? -(x / run) : x / run; }
    int LineTop(int line, int x) const { return top + line * (thick + gap) + Shift(x); }
    DrawnImage Draw() const {
        DrawnImage page(width, height);
        for (int x = 0; x < width; ++x) {
            if (charWidth > 0 && x % (charWidth + 1) == charWidth) continue;
            for (int l = 0; l < lines; ++l) {
                const int y0 = std::max(LineTop(l, x), 0);
                const int y1 = std::min(LineTop(l, x) + thick, height);
                if (y0 < y1) page.fill(x, y0, x + 1, y1);
            }
        }
        return page;
    }
};

// A quarter turn clockwise: the page's top row becomes the right column,
// so horizontal lines top to bottom become vertical text right to left.
inline DrawnImage Rotated(const DrawnImage& page) {
    DrawnImage out(page.height(), page.width());
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.ink(x, y)) out.set(page.height() - 1 - y, x);
    return out;
}

// The box [left, right) x [top, bottom) of `page` after Rotated.
inline Rect RotatedBox(const DrawnImage& page, const Rect& r) {
    return Rect{page.height() - r.bottom, r.left, page.height() - r.top, r.right};
}

inline LineBox MakeLine(const Rect& r, bool vertical, std::uint16_t flags = LineTall) {
    LineBox l{};
    l.left = r.left;
    l.top = r.top;
    l.right = r.right;
    l.bottom = r.bottom;
    l.thickness = vertical ? r.right - r.left : r.bottom - r.top;
    l.length = vertical ? r.bottom - r.top : r.right - r.left;
    l.peakInk = l.length;
    l.flags = flags;
    return l;
}

// A gate-owned line array as the region driver holds it; released with
// the cut lists its lines own.
struct LineList {
    LineBox* lines = nullptr;
    int count = 0;

    explicit LineList(const std::vector<LineBox>& from) {
        count = static_cast<int>(from.size());
        lines = GateAllocateArray<LineBox>(from.size());
        for (int i = 0; i < count; ++i) {
            lines[i] = from[i];
            lines[i].index = i;
        }
    }
    LineList(const LineList&) = delete;
    LineList& operator=(const LineList&) = delete;
    ~LineList() { ReleaseLineArray(&lines, &count); }

    std::vector<LineBox> Copy() const { return std::vector<LineBox>(lines, lines + count); }
};

inline std::string Describe(const LineBox& l) {
    return "[" + std::to_string(l.left) + "," + std::to_string(l.top) + "," + std::to_string(l.right) + "," +
           std::to_string(l.bottom) + "] thick " + std::to_string(l.thickness) + " flags " +
           std::to_string(l.flags) + " step " + std::to_string(l.slantStep);
}

inline bool SameLine(const LineBox& a, const LineBox& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom &&
           a.thickness == b.thickness && a.flags == b.flags && a.slantStep == b.slantStep && a.cutList == b.cutList;
}

}  // namespace vorudizo::test::slant

#endif
