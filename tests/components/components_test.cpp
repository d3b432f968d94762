// The box tools of the stacked-line split: component boxes traced on drawn
// shapes (holes, touching and separate components, the two-pixel trace that
// keeps only its start, never a pixel beyond the blank ring), the erase /
// save / restore round trip at byte edges, box merging across passes, the
// dominant size, the line fit and long-run counting. A wrong box or a pixel
// left erased here becomes a wrong line split.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memory.h"
#include "components/components.h"
#include "drawn_image.h"

namespace vorudizo {
namespace {

using test::DrawnImage;

std::string Describe(const Rect& r) {
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "]";
}

// The picture inside a blank one-pixel ring, inside a ring of ink: the
// tracer must find the shape without ever reaching the outer ink.
constexpr int kFrame = 2;  // pixels from the page edge to the picture

DrawnImage Framed(const std::vector<std::string>& picture) {
    int width = 0;
    for (const auto& row : picture) width = std::max(width, static_cast<int>(row.size()));
    const int height = static_cast<int>(picture.size());
    DrawnImage page(width + 2 * kFrame, height + 2 * kFrame);
    page.fill(0, 0, page.width(), page.height());
    page.fill(1, 1, page.width() - 1, page.height() - 1, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < static_cast<int>(picture[y].size()); ++x)
            if (picture[y][x] == '#') page.set(x + kFrame, y + kFrame);
    return page;
}

Rect PictureRect(const DrawnImage& page) {
    return Rect{kFrame, kFrame, page.width() - kFrame, page.height() - kFrame};
}

Rect Shift(const Rect& r, int by) { return Rect{r.left + by, r.top + by, r.right + by, r.bottom + by}; }

// Traces and erases components until none is left; boxes in picture
// coordinates.
std::vector<std::string> TraceAll(const std::vector<std::string>& picture, bool isHorizontal) {
    DrawnImage page = Framed(picture);
    std::vector<std::string> out;
    Rect box;
    while (TraceComponentBox(isHorizontal, page.rows(), PictureRect(page), &box) == 1) {
        out.push_back(Describe(Shift(box, -kFrame)));
        ClearRect(page.rows(), box);
        if (out.size() > 100) break;  // a tracer that erases nothing would never stop
    }
    return out;
}

struct TraceCase {
    const char* name;
    std::vector<std::string> picture;
    const char* horizontal;  // box of the first component, picture coordinates
    const char* vertical;
};

TEST(TraceComponentBox, FirstComponentOfDrawnShapes) {
    const TraceCase cases[] = {
        {"isolated pixel", {".....", "..#..", "....."}, "[2,1,3,2]", "[2,1,3,2]"},
        {"solid block, centre never visited", {"###", "###", "###"}, "[0,0,3,3]", "[0,0,3,3]"},
        // The trace steps to the other pixel and back; that first position
        // is not passed a second time in another direction, so only the
        // start is in the box.
        {"row pair", {"##"}, "[1,0,2,1]", "[0,0,1,1]"},
        {"column pair", {"#", "#"}, "[0,0,1,1]", "[0,0,1,1]"},
        {"square with a hole", {"#####", "#...#", "#...#", "#...#", "#####"}, "[0,0,5,5]", "[0,0,5,5]"},
        {"cup open at the top", {"#...#", "#...#", "#####"}, "[0,0,5,3]", "[0,0,5,3]"},
        {"cross", {"..#..", "..#..", "#####", "..#..", "..#.."}, "[0,0,5,5]", "[0,0,5,5]"},
        {"rising diagonal", {"...#", "..#.", ".#..", "#..."}, "[0,0,4,4]", "[0,0,4,4]"},
        // The trace comes back to its first position from the left branch
        // before it has been down the right one.
        {"branches meeting at the first step", {"#.##", ".#.#", "#..#", "...#"}, "[0,0,4,4]", "[0,0,4,4]"},
        {"blocks touching at a corner", {"##..", "##..", "..##", "..##"}, "[0,0,4,4]", "[0,0,4,4]"},
        // Horizontal text starts at the topmost row, vertical text at the
        // leftmost column.
        {"two components", {"......##", "##....##", "##......"}, "[6,0,8,2]", "[0,1,2,3]"},
    };
    for (const TraceCase& c : cases) {
        for (const bool isHorizontal : {true, false}) {
            DrawnImage page = Framed(c.picture);
            const DrawnImage before = page;
            Rect box = {-1, -1, -1, -1};
            ASSERT_EQ(TraceComponentBox(isHorizontal, page.rows(), PictureRect(page), &box), 1) << c.name;
            EXPECT_EQ(Describe(Shift(box, -kFrame)), isHorizontal ? c.horizontal : c.vertical)
                << c.name << (isHorizontal ? " (horizontal)" : " (vertical)");
            EXPECT_TRUE(page == before) << c.name << ": the tracer only reads";
        }
    }
}

TEST(TraceComponentBox, NoInkLeavesTheBoxAlone) {
    DrawnImage page = Framed({"....", "...."});
    for (const bool isHorizontal : {true, false}) {
        Rect box = {7, 7, 7, 7};
        EXPECT_EQ(TraceComponentBox(isHorizontal, page.rows(), PictureRect(page), &box), 0);
        EXPECT_EQ(Describe(box), "[7,7,7,7]");
    }
}

TEST(TraceComponentBox, TracingAndErasingYieldsComponentsInScanOrder) {
    // A ring with a dot inside it, a row pair and a block; erasing the
    // ring's box takes the dot with it, the pair comes out in two pieces.
    const std::vector<std::string> picture = {
        "#####.......",
        "#...#...###.",
        "#.#.#...###.",
        "#...#.......",
        "#####..##...",
    };
    EXPECT_EQ(TraceAll(picture, true),
              (std::vector<std::string>{"[0,0,5,5]", "[8,1,11,3]", "[8,4,9,5]", "[7,4,8,5]"}));
    EXPECT_EQ(TraceAll(picture, false),
              (std::vector<std::string>{"[0,0,5,5]", "[7,4,8,5]", "[8,1,11,3]", "[8,4,9,5]"}));
}

// Deterministic noise, so every byte edge has ink on both sides.
DrawnImage NoisePage(int width, int height) {
    DrawnImage page(width, height);
    unsigned state = 12345u;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            if ((state >> 16) & 1u) page.set(x, y);
        }
    return page;
}

bool InRect(const Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

TEST(SavedRect, ClearSaveRestoreAtByteEdges) {
    constexpr int kWidth = 40;  // a multiple of 8: a rectangle can end at the row's end
    constexpr int kHeight = 6;
    const Rect rects[] = {
        {9, 1, 13, 3},         // inside one byte
        {8, 0, 16, 2},         // exactly one byte
        {3, 2, 21, 5},         // partial bytes at both ends, whole bytes between
        {5, 1, 24, 4},         // ends on a byte boundary
        {0, 3, kWidth, kHeight},  // the whole width down to the last row
        {7, 0, 8, kHeight},    // one column
        {10, 2, 10, 4},        // no columns
    };
    const DrawnImage original = NoisePage(kWidth, kHeight);
    for (const Rect& r : rects) {
        const std::int64_t live = gate::LiveBlocks();

        DrawnImage cleared = original;
        ClearRect(cleared.rows(), r);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(cleared.ink(x, y), InRect(r, x, y) ? false : original.ink(x, y))
                    << Describe(r) << " pixel " << x << "," << y;

        // Round trip: the image is bit for bit as before.
        DrawnImage page = original;
        SavedRect saved = {nullptr};
        ASSERT_EQ(SaveRect(page.rows(), r, &saved), 1);
        ClearRect(page.rows(), r);
        RestoreRect(page.rows(), r, &saved);
        EXPECT_TRUE(page == original) << Describe(r) << "\n" << page.picture();
        EXPECT_EQ(saved.block, nullptr);

        // Restoring into a blank page writes back exactly rect's pixels.
        DrawnImage blank = original;
        ASSERT_EQ(SaveRect(blank.rows(), r, &saved), 1);
        blank.fill(0, 0, kWidth, kHeight, false);
        RestoreRect(blank.rows(), r, &saved);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(blank.ink(x, y), InRect(r, x, y) && original.ink(x, y))
                    << Describe(r) << " pixel " << x << "," << y;

        EXPECT_EQ(gate::LiveBlocks(), live) << Describe(r);
    }
}

TEST(SavedRect, SaveWithoutMemoryChangesNothing) {
    DrawnImage page = NoisePage(24, 4);
    const DrawnImage before = page;
    const std::int64_t live = gate::LiveBlocks();
    gate::Reset();
    gate::FailRequest(0);
    SavedRect saved = {nullptr};
    EXPECT_EQ(SaveRect(page.rows(), Rect{2, 0, 20, 4}, &saved), 0);
    gate::Reset();
    EXPECT_EQ(saved.block, nullptr);
    EXPECT_TRUE(page == before);
    EXPECT_EQ(gate::LiveBlocks(), live);
}

struct MergeCase {
    const char* name;
    std::vector<Rect> boxes;  // horizontal text; vertical text gets them transposed
    std::vector<std::string> merged;
};

Rect Transposed(const Rect& r) { return Rect{r.top, r.left, r.bottom, r.right}; }

TEST(MergeOverlappingBoxes, MergesUntilAPassFindsNothing) {
    const MergeCase cases[] = {
        {"touching along x", {{0, 0, 5, 4}, {5, 2, 8, 6}}, {"[0,0,8,6]"}},
        {"one column apart", {{0, 0, 5, 4}, {6, 2, 8, 6}}, {"[0,0,5,4]", "[6,2,8,6]"}},
        {"overlap along x only", {{0, 0, 5, 4}, {2, 5, 8, 9}}, {"[0,0,5,4]", "[2,5,8,9]"}},
        {"touching along y", {{0, 0, 5, 4}, {2, 4, 8, 9}}, {"[0,0,8,9]"}},
        // The first box, widened by the third, reaches the second only in
        // the next pass.
        {"needs a second pass", {{0, 0, 10, 10}, {20, 2, 30, 12}, {8, 4, 22, 6}}, {"[0,0,30,12]"}},
    };
    for (const MergeCase& c : cases) {
        for (const bool isHorizontal : {true, false}) {
            std::vector<Rect> boxes;
            for (const Rect& b : c.boxes) boxes.push_back(isHorizontal ? b : Transposed(b));
            int count = static_cast<int>(boxes.size());
            MergeOverlappingBoxes(isHorizontal, boxes.data(), &count);
            std::vector<std::string> out;
            for (int i = 0; i < count; ++i) out.push_back(Describe(isHorizontal ? boxes[i] : Transposed(boxes[i])));
            EXPECT_EQ(out, c.merged) << c.name << (isHorizontal ? " (horizontal)" : " (vertical)");
        }
    }
}

TEST(DominantBoxSize, SizeOfTheLeadingCluster) {
    struct Case {
        std::vector<int> sizes;
        int dominant;
    };
    const Case cases[] = {
        {{20, 21, 40, 22}, 20},           // clusters (20, 3) and (40, 1)
        {{33}, 33},                       // a single box
        {{20, 30, 40, 50, 30}, 30},       // the only cluster of two holds half
        {{20, 20, 40, 60, 80, 100}, 40},  // (20, 2) holds less than half: the last
                                          // cluster after it that is larger and
                                          // at least half as populous
        {{40, 50, 40}, 40},               // 50 lies 10 from 40: beyond the tolerance,
                                          // a quarter of the mean but at most 9
    };
    for (const Case& c : cases) {
        for (const bool isHorizontal : {true, false}) {
            std::vector<Rect> boxes;
            for (int i = 0; i < static_cast<int>(c.sizes.size()); ++i) {
                // The size is the height for horizontal text, the width for
                // vertical text; the other side is a decoy.
                const int s = c.sizes[i];
                boxes.push_back(isHorizontal ? Rect{10 * i, 5, 10 * i + 7, 5 + s} : Rect{5, 10 * i, 5 + s, 10 * i + 7});
            }
            const std::int64_t live = gate::LiveBlocks();
            int size = -1;
            ASSERT_EQ(DominantBoxSize(isHorizontal, boxes.data(), static_cast<int>(boxes.size()), &size), 1);
            EXPECT_EQ(size, c.dominant) << "sizes from " << c.sizes[0];
            EXPECT_EQ(gate::LiveBlocks(), live);
        }
    }
}

TEST(DominantBoxSize, NoMemoryLeavesTheSize) {
    const Rect boxes[] = {{0, 0, 5, 20}, {6, 0, 11, 21}};
    gate::Reset();
    gate::FailRequest(0);
    int size = -1;
    EXPECT_EQ(DominantBoxSize(true, boxes, 2, &size), 0);
    gate::Reset();
    EXPECT_EQ(size, -1);
}

TEST(FitBoxLine, FitsFromFiveBoxesOn) {
    // Points (right, top) on top = right / 2 + 3; vertical text reads
    // (bottom, right) from the same numbers.
    std::vector<Rect> h;
    std::vector<Rect> v;
    for (int i = 0; i < 6; ++i) {
        const int x = 10 + 4 * i;
        const int y = x / 2 + 3;
        h.push_back(Rect{x - 6, y, x, y + 9});
        v.push_back(Rect{y - 9, x - 6, y, x});
    }
    for (const bool isHorizontal : {true, false}) {
        const Rect* boxes = isHorizontal ? h.data() : v.data();
        float slope = 7.0f;
        float intercept = 8.0f;
        FitBoxLine(isHorizontal, boxes, 1, 4, &slope, &intercept, 99);
        EXPECT_EQ(slope, 7.0f) << "four boxes change nothing";
        EXPECT_EQ(intercept, 8.0f);
        FitBoxLine(isHorizontal, boxes, 1, 5, &slope, &intercept, 99);
        EXPECT_FLOAT_EQ(slope, 0.5f);
        EXPECT_FLOAT_EQ(intercept, 3.0f);
    }
    // All points at one x: no slope to fit.
    const Rect stacked[] = {{0, 1, 8, 5}, {0, 9, 8, 12}, {0, 20, 8, 22}, {0, 30, 8, 33}, {0, 40, 8, 44}};
    float slope = 7.0f;
    float intercept = 8.0f;
    FitBoxLine(true, stacked, 0, 4, &slope, &intercept, 17);
    EXPECT_EQ(slope, 0.0f);
    EXPECT_EQ(intercept, 17.0f);
}

TEST(CountLongRunsInColumn, CountsRunsOfTwoOrMore) {
    // Column 1 from the top: a single pixel, a run of 2, a run of 3, a
    // single, and a run of 2 still open at the end.
    const std::vector<std::string> rows = {
        ".#.", "...", ".#.", ".#.", "...", ".#.", ".#.", ".#.", "#.#", ".#.", "...", ".#.", ".#.",
    };
    DrawnImage page(rows);
    EXPECT_EQ(CountLongRunsInColumn(page.rows(), 0, page.height(), 1), 3);
    EXPECT_EQ(CountLongRunsInColumn(page.rows(), 0, 12, 1), 2) << "the run cut at y1 is a single pixel";
    EXPECT_EQ(CountLongRunsInColumn(page.rows(), 3, 7, 1), 1) << "runs are counted within [y0, y1) only";
    EXPECT_EQ(CountLongRunsInColumn(page.rows(), 0, page.height(), 0), 0);
}

}  // namespace
}  // namespace vorudizo
