// Run-length labelling: drawn shapes give the components and inclusive
// boxes they should (diagonal steps join one way only, arms that meet lower
// down merge, holes and dots inside them stay apart, one-column strokes are
// dropped), labelling stops at a full array, and a failed scratch request
// leaves the caller's array and count as they were.
#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "drawn_image.h"
#include "base/memory.h"
#include "punctuation/ink_components.h"

namespace vorudizo {
namespace {

using test::DrawnImage;

struct Box {
    int left, top, right, bottom;
    bool operator==(const Box& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "{" << b.left << "," << b.top << "," << b.right << "," << b.bottom << "}";
}

// Labels `rect` (the whole page when empty) and answers the boxes in the
// order the array holds them.
std::vector<Box> Label(DrawnImage& page, Rect rect = Rect{}, int capacity = 64, int* status = nullptr,
                       std::vector<InkComponent>* out = nullptr) {
    if (rect.right == 0) rect = Rect{0, 0, page.width(), page.height()};
    std::vector<InkComponent> components(capacity);
    int count = capacity;
    const int s = LabelComponents(page.rows(), rect, components.data(), &count, 1);
    if (status != nullptr) *status = s;
    std::vector<Box> boxes;
    for (int i = 0; i < count; ++i) {
        const InkComponent& c = components[i];
        boxes.push_back({c.left, c.top, c.right, c.bottom});
    }
    if (out != nullptr) *out = std::vector<InkComponent>(components.begin(), components.begin() + count);
    return boxes;
}

struct ShapeCase {
    const char* what;
    std::vector<std::string> rows;
    std::vector<Box> boxes;  // in array order
};

TEST(LabelComponents, DrawnShapesGiveTheirComponentsWithInclusiveBoxes) {
    const ShapeCase cases[] = {
        {"a step down to the left joins: the run looks one cell past its end",
         {"..##",
          "##.."},
         {{0, 0, 3, 1}}},
        {"a step down to the right does not: the cell before a run is not read",
         {"##..",
          "..##"},
         {{0, 0, 1, 0}, {2, 1, 3, 1}}},
        {"shapes touching side by side in one row are one run",
         {"##.",
          "###",
          ".##"},
         {{0, 0, 2, 2}}},
        {"arms that meet in a lower row merge; the left one absorbs",
         {"##..##",
          "##..##",
          "######"},
         {{0, 0, 5, 2}}},
        {"an arm that starts higher passes its top to the one that absorbs it",
         {"....##",
          "##..##",
          "######"},
         {{0, 0, 5, 2}}},
        {"a ring is one component, a dot in its hole another",
         {"#######",
          "#.....#",
          "#..##.#",
          "#.....#",
          "#######"},
         {{0, 0, 6, 4}, {3, 2, 4, 2}}},
        {"one-column strokes are dropped and the last record moves into the gap",
         {"#..##.#",
          "#..##.#",
          "#..##.#"},
         {{3, 0, 4, 2}}},
        {"a blank page has none",
         {"....",
          "...."},
         {}},
    };
    for (const auto& c : cases) {
        DrawnImage page(c.rows);
        EXPECT_EQ(Label(page), c.boxes) << c.what << "\n" << page.picture();
    }
}

// A row of `width` columns inked over the given [from, to) column ranges.
std::string InkedRow(int width, std::initializer_list<std::pair<int, int>> runs) {
    std::string row(static_cast<std::size_t>(width), '.');
    for (const auto& r : runs) {
        for (int x = r.first; x < r.second; ++x) row[static_cast<std::size_t>(x)] = '#';
    }
    return row;
}

TEST(LabelComponents, RunsAcrossAndAtTheEdgesOfSixtyFourColumnWordsKeepTheirColumns) {
    // Row 0: a run ending on a word's last column and one just past the next
    // word's first; row 2: a run over two word edges, thickened below by one
    // whole word; rows 5-6: a whole word, and below it a word ending one
    // column before it starts (a step down to the left joins).
    constexpr int kWidth = 140;
    DrawnImage page({
        InkedRow(kWidth, {{60, 64}, {66, 68}}),
        InkedRow(kWidth, {}),
        InkedRow(kWidth, {{62, 130}}),
        InkedRow(kWidth, {{64, 128}}),
        InkedRow(kWidth, {}),
        InkedRow(kWidth, {{64, 128}}),
        InkedRow(kWidth, {{0, 64}}),
    });
    EXPECT_EQ(Label(page), (std::vector<Box>{{60, 0, 63, 0}, {66, 0, 67, 0}, {62, 2, 129, 3}, {0, 5, 127, 6}}))
        << page.picture();
    // Only part of the page: the rectangle's edges fall inside words.
    EXPECT_EQ(Label(page, Rect{61, 0, 129, 4}), (std::vector<Box>{{61, 0, 63, 0}, {66, 0, 67, 0}, {62, 2, 128, 3}}))
        << page.picture();
}

// Rows 1 and 3 repeat the inner word of the row above (columns 64-127) but
// not the pixel after it, so the run that ends on the word's last column
// there ends one column further on, or goes on into the next word. Row 7
// repeats the words at 128-255 only: its first run comes from the word
// before, which starts it further left, and goes on over the word edge.
TEST(LabelComponents, WordsThatRepeatTheRowAboveKeepTheirOwnRunEdges) {
    constexpr int kWidth = 260;
    DrawnImage page({
        InkedRow(kWidth, {{120, 140}}),
        InkedRow(kWidth, {{120, 128}}),
        InkedRow(kWidth, {{120, 140}, {200, 210}}),
        InkedRow(kWidth, {{70, 72}, {120, 128}, {200, 210}}),
        InkedRow(kWidth, {{70, 72}, {120, 128}}),
        InkedRow(kWidth, {}),
        InkedRow(kWidth, {{100, 140}, {200, 210}}),
        InkedRow(kWidth, {{90, 140}, {200, 210}}),
    });
    std::vector<InkComponent> out;
    EXPECT_EQ(Label(page, Rect{}, 64, nullptr, &out),
              (std::vector<Box>{{120, 0, 139, 4}, {200, 2, 209, 3}, {70, 3, 71, 4}, {90, 6, 139, 7}, {200, 6, 209, 7}}))
        << page.picture();
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].runCount, 5);
    EXPECT_EQ(out[3].runCount, 2);
}

// The labelling spelled out pixel by pixel: runs found column by column, and
// each run compared with every run of the row above. Records in the order
// opened, links as left by the merges (not flattened); stops once `limit`
// records are open.
std::vector<InkComponent> ReferenceRecords(const DrawnImage& page, const Rect& r, bool bothDiagonals, int key,
                                           int limit) {
    struct Run {
        int start, end, label;
    };
    std::vector<InkComponent> records;
    const auto root = [&records](int n) {
        while (records[static_cast<std::size_t>(n)].parent != n) n = records[static_cast<std::size_t>(n)].parent;
        return n;
    };
    std::vector<Run> above;
    for (int y = r.top; y < r.bottom; ++y) {
        std::vector<Run> current;
        for (int x = r.left; x < r.right; ++x) {
            if (page.ink(x, y) != (key == 1)) continue;
            if (!current.empty() && current.back().end == x) {
                ++current.back().end;
            } else {
                current.push_back({x, x + 1, -1});
            }
        }
        for (Run& run : current) {
            int n = -1;
            for (const Run& a : above) {
                const bool touches = a.end > run.start - (bothDiagonals ? 1 : 0) && a.start <= run.end;
                if (!touches) continue;
                const int m = root(a.label);
                if (n < 0) {
                    n = m;
                    InkComponent& c = records[static_cast<std::size_t>(n)];
                    c.left = std::min(c.left, run.start);
                    c.right = std::max(c.right, run.end - 1);
                    c.bottom = y;
                    ++c.runCount;
                } else if (m != n) {
                    InkComponent& into = records[static_cast<std::size_t>(n)];
                    InkComponent& from = records[static_cast<std::size_t>(m)];
                    into.left = std::min(into.left, from.left);
                    into.right = std::max(into.right, from.right);
                    into.top = std::min(into.top, from.top);
                    into.runCount += from.runCount;
                    from.parent = n;
                    from.merged = 1;
                }
            }
            if (n < 0) {
                n = static_cast<int>(records.size());
                records.push_back(InkComponent{run.start, y, run.end - 1, y, 1, n, static_cast<std::uint8_t>(key), 0,
                                               run.start, y});
                if (n + 1 == limit) return records;
            }
            run.label = n;
        }
        above = current;
    }
    return records;
}

// What a labelling answers of its records: absorbed and one-column ones
// left out, each overwritten by the last.
std::vector<InkComponent> ReferenceComponents(std::vector<InkComponent> records) {
    for (auto drop : {+[](const InkComponent& c) { return c.merged != 0; },
                      +[](const InkComponent& c) { return c.right == c.left; }}) {
        for (std::size_t i = 0; i < records.size();) {
            if (drop(records[i])) {
                records[i] = records.back();
                records.pop_back();
            } else {
                ++i;
            }
        }
    }
    return records;
}

std::string Fields(const InkComponent& c) {
    return "{" + std::to_string(c.left) + "," + std::to_string(c.top) + "," + std::to_string(c.right) + "," +
           std::to_string(c.bottom) + " runs " + std::to_string(c.runCount) + " parent " + std::to_string(c.parent) +
           " value " + std::to_string(c.value) + " merged " + std::to_string(c.merged) + " first " +
           std::to_string(c.firstX) + "," + std::to_string(c.firstY) + "}";
}

std::vector<std::string> Fields(const InkComponent* c, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(Fields(c[i]));
    return out;
}

std::vector<std::string> Fields(const std::vector<InkComponent>& c) {
    return Fields(c.data(), static_cast<int>(c.size()));
}

// Random ink of every density, with long runs over word edges, labelled over
// rectangles whose sides fall anywhere in a word (and on its edges): every
// record and every component, each field, as the pixel-by-pixel labelling
// gives them, in every mode the callers use. Every fifth page is wide and
// nearly blank, so that rows hold stretches of blank words several words
// long between inked ones, and words repeat the row above.
TEST(LabelComponents, EveryModeGivesThePixelByPixelRecordsOnRandomPages) {
    std::mt19937 random(20261225);
    for (int round = 0; round < 500; ++round) {
        const bool wide = round % 5 == 4;
        const int width = 1 + static_cast<int>(random() % (wide ? 1100 : 260));
        const int height = 1 + static_cast<int>(random() % 14);
        DrawnImage page(width, height);
        const int density = static_cast<int>(random() % (wide ? 3 : 90));
        for (int y = 0; y < height; ++y) {
            if (wide && y > 0 && random() % 2 == 0) {
                // The row above again, but for a pixel or two.
                for (int x = 0; x < width; ++x) page.set(x, y, page.ink(x, y - 1));
                for (int k = static_cast<int>(random() % 3); k > 0; --k) {
                    const int x = static_cast<int>(random() % static_cast<unsigned>(width));
                    page.set(x, y, !page.ink(x, y));
                }
                continue;
            }
            for (int x = 0; x < width; ++x) page.set(x, y, static_cast<int>(random() % 100) < density);
            if (random() % 3 == 0) {
                const int from = static_cast<int>(random() % static_cast<unsigned>(width));
                const int to = std::min(width, from + static_cast<int>(random() % (wide ? 600 : 140)));
                page.fill(from, y, to, y + 1, random() % 4 != 0);
            }
        }
        const int left = random() % 4 == 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(width));
        const int right = random() % 4 == 0 ? width : left + 1 + static_cast<int>(random() % (width - left));
        const int top = static_cast<int>(random() % static_cast<unsigned>(height));
        const Rect r{left, top, right, top + 1 + static_cast<int>(random() % (height - top))};
        const std::string where = "round " + std::to_string(round) + " rect " + std::to_string(r.left) + "," +
                                  std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                                  std::to_string(r.bottom) + "\n" + page.picture();

        // The region's labelling: every record, linked straight to its root.
        std::vector<InkComponent> expected = ReferenceRecords(page, r, true, 1, INT_MAX);
        for (InkComponent& c : expected) {
            int n = c.parent;
            while (expected[static_cast<std::size_t>(n)].parent != n) n = expected[static_cast<std::size_t>(n)].parent;
            c.parent = n;
        }
        InkComponent* records = nullptr;
        int capacity = 0;
        int count = 0;
        ASSERT_EQ(LabelAllRecords(page.rows(), r, &records, &capacity, &count, page.bytesPerRow()), 0);
        EXPECT_EQ(Fields(records, count), Fields(expected)) << where;
        GateRelease(records);

        // A line's labelling, stopped at a limit now and then, with and
        // without the row length known.
        const int limit = random() % 3 == 0 ? 1 + static_cast<int>(random() % 6) : INT_MAX;
        const std::vector<InkComponent> lineExpected = ReferenceComponents(ReferenceRecords(page, r, true, 1, limit));
        for (const int rowBytes : {0, page.bytesPerRow()}) {
            InkComponent* components = nullptr;
            capacity = 0;
            ASSERT_EQ(LabelComponentsGrowing(page.rows(), r, &components, &capacity, limit, &count, 1, true, rowBytes),
                      0);
            EXPECT_EQ(Fields(components, count), Fields(lineExpected)) << "row bytes " << rowBytes << " " << where;
            GateRelease(components);
        }

        // The fixed array, one diagonal only, ink and background.
        for (const int key : {1, 0}) {
            const int room = 1 + static_cast<int>(random() % 40);
            std::vector<InkComponent> fixed(static_cast<std::size_t>(room));
            count = room;
            ASSERT_EQ(LabelComponents(page.rows(), r, fixed.data(), &count, key), 0);
            EXPECT_EQ(Fields(fixed.data(), count), Fields(ReferenceComponents(ReferenceRecords(page, r, false, key, room))))
                << "key " << key << " room " << room << " " << where;
        }
    }
}

TEST(LabelComponentsGrowing, WithBothDiagonalsAStepDownToTheRightJoinsToo) {
    const ShapeCase cases[] = {
        {"a step down to the right joins",
         {"##..",
          "..##"},
         {{0, 0, 3, 1}}},
        {"a thin ring whose strokes touch only corner to corner is one component",
         {"..##..",
          ".#..#.",
          "#....#",
          ".#..#.",
          "..##.."},
         {{0, 0, 5, 4}}},
        {"shapes a blank column apart stay apart",
         {"##...",
          "...##"},
         {{0, 0, 1, 0}, {3, 1, 4, 1}}},
    };
    for (const auto& c : cases) {
        DrawnImage page(c.rows);
        InkComponent* components = nullptr;
        int capacity = 0;
        int count = 0;
        ASSERT_EQ(LabelComponentsGrowing(page.rows(), Rect{0, 0, page.width(), page.height()}, &components, &capacity,
                                         64, &count, 1, true),
                  0);
        std::vector<Box> boxes;
        for (int i = 0; i < count; ++i)
            boxes.push_back({components[i].left, components[i].top, components[i].right, components[i].bottom});
        GateRelease(components);
        EXPECT_EQ(boxes, c.boxes) << c.what << "\n" << page.picture();
    }
}

TEST(LabelComponents, CellsOfAMergedComponentResolveToTheOneThatAbsorbedIt) {
    // Row 3: the run at 3..8 meets the dot's component (opened in row 2)
    // first and absorbs the frame; the cells of the run at 0..1 still hold
    // the frame's number, which row 4 must resolve.
    DrawnImage page({
        "##########",
        "##......##",
        "##.##...##",
        "##.######.",
        "#######...",
    });
    std::vector<InkComponent> found;
    EXPECT_EQ(Label(page, Rect{}, 64, nullptr, &found), (std::vector<Box>{{0, 0, 9, 4}}));
    ASSERT_EQ(found.size(), 1u);
    // Frame: rows 0, 1, 2 (two runs each but row 0) and 3; dot: rows 2, 3;
    // row 4: one run. Each run is counted once.
    EXPECT_EQ(found[0].runCount, 9);
    EXPECT_EQ(found[0].value, 1);
    EXPECT_EQ(found[0].merged, 0);
}

TEST(LabelComponents, LabelsOnlyItsRectangleInPageCoordinates) {
    DrawnImage page({
        "##........",
        "##..####..",
        "....####..",
        "....####.#",
        "......####",
    });
    // Columns 3..8, rows 1..3: the corner blocks and the bottom row lie outside.
    EXPECT_EQ(Label(page, Rect{3, 1, 9, 4}), (std::vector<Box>{{4, 1, 7, 3}}));
}

TEST(LabelComponents, ManyComponentsKeepTheirOwnNumbers) {
    // 300 blocks of 2 x 2 in one band: no component number may stand for
    // another, even past 255.
    constexpr int kBlocks = 300;
    DrawnImage page(kBlocks * 3, 2);
    for (int k = 0; k < kBlocks; ++k) page.fill(3 * k, 0, 3 * k + 2, 2);
    const std::vector<Box> boxes = Label(page, Rect{}, 1000);
    ASSERT_EQ(boxes.size(), static_cast<std::size_t>(kBlocks));
    for (int k = 0; k < kBlocks; ++k) EXPECT_EQ(boxes[k], (Box{3 * k, 0, 3 * k + 1, 1})) << k;
}

TEST(LabelComponents, StopsAsSoonAsTheArrayIsFull) {
    DrawnImage page({
        "##.##",
        "##.##",
    });
    // Capacity 1: the first run opens the only record and nothing more is
    // read, so the block ends in row 0.
    EXPECT_EQ(Label(page, Rect{}, 1), (std::vector<Box>{{0, 0, 1, 0}}));
    // Capacity 2: the second block's first run fills the array.
    EXPECT_EQ(Label(page, Rect{}, 2), (std::vector<Box>{{0, 0, 1, 0}, {3, 0, 4, 0}}));
    // Capacity 0: nothing is written.
    EXPECT_TRUE(Label(page, Rect{}, 0).empty());
}

TEST(LabelComponents, FailedScratchRequestLeavesArrayAndCountAsTheyWere) {
    DrawnImage page({
        "##.##",
        "##.##",
    });
    for (int failAt : {0, 1}) {
        gate::Reset();
        InkComponent components[4] = {};
        components[0].left = 77;
        int count = 4;
        gate::FailRequest(failAt);
        EXPECT_EQ(LabelComponents(page.rows(), Rect{0, 0, 5, 2}, components, &count, 1), 4) << failAt;
        EXPECT_EQ(count, 4);
        EXPECT_EQ(components[0].left, 77);
        EXPECT_EQ(gate::LiveBlocks(), 0) << failAt;
    }
    gate::Reset();
    int count = 4;
    InkComponent components[4] = {};
    EXPECT_EQ(LabelComponents(page.rows(), Rect{0, 0, 5, 2}, components, &count, 1), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(gate::RequestCount(), 2u) << "two scratch buffers, nothing else";
    EXPECT_EQ(gate::LiveBlocks(), 0);
}

}  // namespace
}  // namespace vorudizo
