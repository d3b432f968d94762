// Helpers of the line-finding tests: a context over a drawn page, the line
// records reduced to the fields the finders set (so a failure prints them),
// and a check that the fields the finders must leave alone stay zero.
#ifndef VORUDIZO_TESTS_LINES_LINE_EXPECT_H
#define VORUDIZO_TESTS_LINES_LINE_EXPECT_H

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "base/line_box.h"
#include "direvadi.h"
#include "drawn_image.h"

namespace vorudizo::test {

inline RegionContext ContextFor(DrawnImage& page, const Rect& region, int direction = RECOG_HORIZONTAL) {
    return MakeContext(page, region, direction);
}

inline RegionContext ContextFor(DrawnImage& page, int direction = RECOG_HORIZONTAL) {
    return ContextFor(page, Rect{0, 0, page.width(), page.height()}, direction);
}

struct Box {
    int index, gapBefore, top, bottom, thickness, left, right, length, peakInk;
    bool operator==(const Box& o) const {
        return index == o.index && gapBefore == o.gapBefore && top == o.top && bottom == o.bottom &&
               thickness == o.thickness && left == o.left && right == o.right && length == o.length &&
               peakInk == o.peakInk;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "{index " << b.index << " gap " << b.gapBefore << " rows " << b.top << ".." << b.bottom
               << " thick " << b.thickness << " cols " << b.left << ".." << b.right << " len " << b.length
               << " peak " << b.peakInk << "}";
}

// The records as Boxes; every field the finders do not set must be zero.
inline std::vector<Box> Boxes(const LineBox* lines, int count) {
    std::vector<Box> out;
    for (int i = 0; i < count; ++i) {
        const LineBox& l = lines[i];
        EXPECT_EQ(l.sizeClass, 0) << i;
        EXPECT_EQ(l.flags, 0) << i;
        EXPECT_EQ(l.slantStep, 0) << i;
        EXPECT_EQ(l.cutList, nullptr) << i;
        out.push_back(Box{l.index, l.gapBefore, l.top, l.bottom, l.thickness, l.left, l.right, l.length, l.peakInk});
    }
    return out;
}

}  // namespace vorudizo::test

#endif
