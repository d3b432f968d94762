// A kept labelling of a region answers the labelling of a rectangle inside
// it only with what labelling that rectangle itself gives (every field, in
// the same order), after whole components were cleared before it was kept
// and pixels changed after; and it does answer for a clean band of lines.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "drawn_image.h"
#include "base/memory.h"
#include "punctuation/ink_components.h"

namespace vorudizo {
namespace {

using test::DrawnImage;

std::string Describe(const InkComponent& c) {
    return "{" + std::to_string(c.left) + "," + std::to_string(c.top) + "," + std::to_string(c.right) + "," +
           std::to_string(c.bottom) + " runs " + std::to_string(c.runCount) + " parent " + std::to_string(c.parent) +
           " merged " + std::to_string(c.merged) + " first " + std::to_string(c.firstX) + "," +
           std::to_string(c.firstY) + "}";
}

std::vector<std::string> Describe(const InkComponent* c, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(Describe(c[i]));
    return out;
}

// What labelling `rect` directly gives, as the punctuation pass asks it.
std::vector<std::string> Labelled(DrawnImage& page, const Rect& rect, int limit) {
    InkComponent* c = nullptr;
    int capacity = 0;
    int count = 0;
    EXPECT_EQ(LabelComponentsGrowing(page.rows(), rect, &c, &capacity, limit, &count, 1, true), 0);
    std::vector<std::string> out = Describe(c, count);
    GateRelease(c);
    return out;
}

// Clears the 8-connected ink through (x, y) inside r, as the drawings step
// lifts a component.
void ClearComponent(DrawnImage& page, const Rect& r, int x, int y) {
    std::vector<std::pair<int, int>> stack{{x, y}};
    page.set(x, y, false);
    while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = px + dx, ny = py + dy;
                if (nx < r.left || nx >= r.right || ny < r.top || ny >= r.bottom || !page.ink(nx, ny)) continue;
                page.set(nx, ny, false);
                stack.push_back({nx, ny});
            }
        }
    }
}

// Labels `kept` over the page, clears whole components, and keeps it.
KeptLabelling Keep(DrawnImage& page, const Rect& kept, const std::vector<int>& clearRoots) {
    InkComponent* records = nullptr;
    int capacity = 0;
    int count = 0;
    EXPECT_EQ(LabelAllRecords(page.rows(), kept, &records, &capacity, &count, page.bytesPerRow()), 0);
    for (int k : clearRoots) {
        if (k < count && records[k].merged == 0) ClearComponent(page, kept, records[k].firstX, records[k].firstY);
    }
    KeptLabelling labelling;
    EXPECT_EQ(KeepLabelling(page.rows(), kept, records, count, &labelling), 0);
    return labelling;
}

TEST(KeptLabelling, AnswersOnlyWhatLabellingTheRectangleGivesOnRandomPages) {
    int asked = 0;
    int answered = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        // Every third page is wide enough that its kept copy leaves out the
        // blank rows.
        const int W = seed % 3 == 0 ? 2100 : 150, H = seed % 3 == 0 ? 260 : 72;
        DrawnImage page(W, H);
        // Lines of small shapes with blank rows between, some shapes
        // reaching into the next line, a rule now and then, and specks.
        std::vector<int> lineTops;
        for (int lineTop = 2; lineTop + 10 < page.height(); lineTop += pick(12, 16)) {
            lineTops.push_back(lineTop);
            for (int x = pick(0, 6); x + 8 < page.width(); x += pick(4, 12)) {
                const int top = lineTop + pick(0, 3), h = pick(1, 6), w = pick(1, 7);
                page.fill(x, top, x + w, top + h);
                if (pick(0, 14) == 0)  // a tail down into the gap or the next line
                    page.fill(x + w, top + h, x + w + 1, std::min(top + h + pick(2, 9), page.height()));
            }
            if (pick(0, 3) == 0) page.fill(pick(0, W * 4 / 15), lineTop + 9, pick(W * 2 / 5, W - 1), lineTop + 10);
        }
        lineTops.push_back(page.height());
        for (int k = 0; k < 8; ++k) page.set(pick(0, W - 1), pick(0, H - 1));
        const Rect kept = pick(0, 1) ? Rect{0, 0, W, H} : Rect{3, 2, W - 9, H - 2};
        std::vector<int> clear;
        for (int k = 0; k < 12; ++k) clear.push_back(pick(0, 200));
        KeptLabelling labelling = Keep(page, kept, clear);
        // Pixels changed after the labelling was kept: an erased stretch
        // of rule, a speck set.
        if (pick(0, 1)) {
            const int y = pick(0, H - 1), x = pick(0, W - 30);
            page.fill(x, y, x + pick(1, 30), y + 1, false);
        }
        if (pick(0, 2) == 0) page.set(pick(0, W - 1), pick(0, H - 1));
        // Dots two pixels wide (one column wide would be dropped) in the
        // gaps above lines, rows that were mostly blank.
        for (std::size_t k = 1; k + 1 < lineTops.size(); ++k) {
            const int x = pick(0, W - 2);
            if (pick(0, 2) == 0) page.fill(x, lineTops[k] - 1, x + 2, lineTops[k]);
        }
        for (int q = 0; q < 80; ++q) {
            Rect r;
            if (q % 2 == 0) {  // a line's band, its edges in the gaps around it or not
                const int k = pick(0, static_cast<int>(lineTops.size()) - 2);
                const int top = q % 4 == 0 ? std::max(lineTops[k] - pick(0, 2), 0) : pick(0, H - 12);
                const int bottom = q % 4 == 0 ? lineTops[k + 1] - pick(0, 2) : std::min(top + pick(8, 18), H);
                r = Rect{pick(0, 1) ? kept.left : pick(0, W * 2 / 5), top,
                         pick(0, 1) ? kept.right : pick(W * 8 / 15, W), bottom};
            } else {
                const int left = pick(0, W - 10), top = pick(0, H - 4);
                r = Rect{left, top, pick(left + 1, W), pick(top + 1, H)};
            }
            const int limits[] = {INT_MAX, (r.right - r.left) * (r.bottom - r.top) / 4, pick(1, 6)};
            const int limit = limits[pick(0, 2)];
            InkComponent* c = nullptr;
            int capacity = 0;
            int count = 0;
            const int status = ComponentsFromKept(labelling, page.rows(), r, limit, &c, &capacity, &count);
            ++asked;
            if (status == 0) {
                ++answered;
                EXPECT_EQ(Describe(c, count), Labelled(page, r, limit))
                    << "seed " << seed << " rect " << r.left << "," << r.top << "," << r.right << "," << r.bottom
                    << " limit " << limit << "\n"
                    << page.picture();
            } else {
                EXPECT_EQ(status, kNotFromKept);
            }
            GateRelease(c);
        }
        ReleaseKeptLabelling(&labelling);
    }
    // Not a test of refusals alone: a good share of the bands is answered.
    EXPECT_GT(answered, asked / 20) << answered << " of " << asked;
}

TEST(KeptLabelling, AnswersACleanBandWithoutTheClearedShapeAndRefusesAChangedOne) {
    DrawnImage page({
        "..........................",
        ".##..###...#....####......",
        ".##..#.#..###...####..##..",
        ".##..###...#..........##..",
        "..........................",
        "...####.......##..........",
        "...#..#.......##......#...",
        "...####..............###..",
        "..........................",
    });
    const Rect whole{0, 0, page.width(), page.height()};
    // Record 3 is the 4 x 2 block of the first line: cleared, as a drawing.
    KeptLabelling labelling = Keep(page, whole, {3});
    ASSERT_TRUE(page.text()[1].substr(17, 4) == "....") << page.picture();
    const Rect first{0, 0, page.width(), 4}, second{0, 4, page.width(), page.height()};
    for (const Rect& band : {first, second}) {
        InkComponent* c = nullptr;
        int capacity = 0;
        int count = 0;
        ASSERT_EQ(ComponentsFromKept(labelling, page.rows(), band, INT_MAX, &c, &capacity, &count), 0);
        EXPECT_EQ(Describe(c, count), Labelled(page, band, INT_MAX));
        EXPECT_EQ(count, band.top == 0 ? 4 : 3);
        GateRelease(c);
    }
    // Refused: a band whose edge cuts the ring of line two, one whose side
    // cuts a shape, one past the kept rectangle, one holding a changed pixel.
    InkComponent* c = nullptr;
    int capacity = 0;
    int count = 0;
    EXPECT_EQ(ComponentsFromKept(labelling, page.rows(), Rect{0, 0, 26, 6}, INT_MAX, &c, &capacity, &count),
              kNotFromKept);
    EXPECT_EQ(ComponentsFromKept(labelling, page.rows(), Rect{0, 0, 6, 4}, INT_MAX, &c, &capacity, &count),
              kNotFromKept);
    page.set(24, 7);
    EXPECT_EQ(ComponentsFromKept(labelling, page.rows(), second, INT_MAX, &c, &capacity, &count), kNotFromKept);
    EXPECT_EQ(ComponentsFromKept(labelling, page.rows(), first, INT_MAX, &c, &capacity, &count), 0);
    // A row that was blank (not copied) must still be blank.
    page.set(3, 0);
    EXPECT_EQ(ComponentsFromKept(labelling, page.rows(), first, INT_MAX, &c, &capacity, &count), kNotFromKept);
    page.set(3, 0, false);
    EXPECT_EQ(ComponentsFromKept(labelling, page.rows(), first, INT_MAX, &c, &capacity, &count), 0);
    GateRelease(c);
    ReleaseKeptLabelling(&labelling);
    InkComponent* records = nullptr;
    int n = 0;
    capacity = 0;
    ASSERT_EQ(LabelAllRecords(page.rows(), Rect{0, 0, 13, 4}, &records, &capacity, &n, page.bytesPerRow()), 0);
    KeptLabelling part;
    ASSERT_EQ(KeepLabelling(page.rows(), Rect{0, 0, 13, 4}, records, n, &part), 0);
    c = nullptr;
    capacity = 0;
    EXPECT_EQ(ComponentsFromKept(part, page.rows(), first, INT_MAX, &c, &capacity, &count), kNotFromKept);
    ReleaseKeptLabelling(&part);
}

TEST(KeptLabelling, MemoryRefusedForTheCopyOrTheAnswerIsStatus4AndLeaksNothing) {
    DrawnImage page({
        ".##..###..",
        ".##..#.#..",
    });
    const Rect whole{0, 0, page.width(), page.height()};
    gate::Reset();
    InkComponent* records = nullptr;
    int capacity = 0;
    int n = 0;
    ASSERT_EQ(LabelAllRecords(page.rows(), whole, &records, &capacity, &n, page.bytesPerRow()), 0);
    KeptLabelling labelling;
    gate::FailRequest(0);
    EXPECT_EQ(KeepLabelling(page.rows(), whole, records, n, &labelling), 4);
    EXPECT_EQ(labelling.records, nullptr);
    EXPECT_EQ(gate::LiveBlocks(), 0) << "the records are released with the refusal";
    gate::Reset();
    labelling = Keep(page, whole, {});
    InkComponent* c = nullptr;
    capacity = 0;
    int count = 0;
    gate::FailRequest(0);
    EXPECT_EQ(ComponentsFromKept(labelling, page.rows(), whole, INT_MAX, &c, &capacity, &count), 4);
    EXPECT_EQ(c, nullptr);
    ReleaseKeptLabelling(&labelling);
    EXPECT_EQ(gate::LiveBlocks(), 0);
    gate::Reset();
}

}  // namespace
}  // namespace vorudizo
