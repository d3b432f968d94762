// Helpers of the segment-builder and refinement tests: a region context over
// a drawn page that gives its segments back to the gate, boxes as short text
// ("[left,top,right,bottom]+gapBefore") and the transposed page, so one
// drawing serves horizontal and vertical text.
#ifndef VORUDIZO_TESTS_PIPELINE_SEGMENT_FIXTURE_H
#define VORUDIZO_TESTS_PIPELINE_SEGMENT_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/memory.h"
#include "direvadi.h"
#include "drawn_image.h"

namespace vorudizo::test {

// A context as a region call builds it, over the whole of `image` unless a
// region is given, with its own ring. Releases the ring and whatever
// segments it holds at the end.
struct TestContext {
    RegionContext ctx{};

    explicit TestContext(DrawnImage& image, int direction = RECOG_HORIZONTAL, int charSize = 38)
        : TestContext(image, Rect{0, 0, image.width(), image.height()}, direction, charSize) {}
    TestContext(DrawnImage& image, const Rect& region, int direction = RECOG_HORIZONTAL, int charSize = 38) {
        ctx = MakeContext(image, region, direction);
        ctx.charSize = charSize;
        ctx.ring = GateAllocateZeroedArray<ResultItem>(kRingSlotCount);
    }
    TestContext(const TestContext&) = delete;
    TestContext& operator=(const TestContext&) = delete;
    ~TestContext() {
        GateRelease(ctx.segments);
        GateRelease(ctx.ring);
    }

    RegionContext* operator->() { return &ctx; }
    RegionContext* get() { return &ctx; }
};

inline std::string Describe(const SegmentBox& b) {
    return "[" + std::to_string(b.left) + "," + std::to_string(b.top) + "," + std::to_string(b.right) + "," +
           std::to_string(b.bottom) + "]+" + std::to_string(b.gapBefore);
}

inline std::string Describe(const Rect& r) {
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "]";
}

// The context's boxes as text; also checks that every width and height
// agrees with the box's edges.
inline std::vector<std::string> Boxes(const RegionContext& ctx) {
    std::vector<std::string> out;
    for (int i = 0; i < ctx.segmentCount; ++i) {
        const SegmentBox& b = ctx.segments[i];
        EXPECT_EQ(b.width, b.right - b.left) << Describe(b);
        EXPECT_EQ(b.height, b.bottom - b.top) << Describe(b);
        out.push_back(Describe(b));
    }
    return out;
}

// Boxes drawn from their text form with the axes exchanged.
inline std::string TransposeBox(const std::string& box) {
    int l, t, r, b, g;
    std::sscanf(box.c_str(), "[%d,%d,%d,%d]+%d", &l, &t, &r, &b, &g);
    return "[" + std::to_string(t) + "," + std::to_string(l) + "," + std::to_string(b) + "," + std::to_string(r) +
           "]+" + std::to_string(g);
}

inline std::vector<std::string> TransposeBoxes(const std::vector<std::string>& boxes) {
    std::vector<std::string> out;
    for (const auto& b : boxes) out.push_back(TransposeBox(b));
    return out;
}

inline Rect Transpose(const Rect& r) { return Rect{r.top, r.left, r.bottom, r.right}; }

inline DrawnImage Transposed(const DrawnImage& image) {
    DrawnImage out(image.height(), image.width());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.ink(x, y)) out.set(y, x);
    return out;
}

}  // namespace vorudizo::test

#endif
