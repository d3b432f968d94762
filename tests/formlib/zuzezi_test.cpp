// The stand-in form library on its own: that it finds rules a few pixels
// thick across small breaks and a slight slope in both orientations, skips
// what is too short, thick or broken up to be a rule, erases exactly the rule
// by index while sparing the strokes that cross or touch it (also where the
// search rectangle cuts those strokes), and refuses bad calls without
// touching the page.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "drawn_image.h"
#include "zuzezi.h"

namespace {

using vorudizo::test::DrawnImage;

// A rule 3 pixels thick from x = 2 to x = 61 that rises by one row twice and
// has a 2-pixel break at x = 30.
const std::vector<std::string> kSlopedRule = {
    "................................................................",
    "................................................................",
    "..........................................####################..",
    "......................########..##############################..",
    "..############################..##############################..",
    "..############################..##########......................",
    "..####################..........................................",
    "................................................................",
    "................................................................",
};

std::vector<std::string> Transpose(const std::vector<std::string>& rows) {
    std::vector<std::string> out(rows[0].size(), std::string(rows.size(), '.'));
    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; x < rows[y].size(); ++x) out[x][y] = rows[y][x];
    }
    return out;
}

Rect Transpose(Rect r) { return {r.top, r.left, r.bottom, r.right}; }

Rect WholePage(const DrawnImage& page) { return {0, 0, page.width(), page.height()}; }

// Detects, copies the list out and releases it.
std::vector<ZuzeziLine> Detect(DrawnImage& page, Rect search, int orientation, int minLength, int* status = nullptr) {
    ZuzeziLine* list = nullptr;
    int32_t count = 0;
    const int s =
        DetectUnderLine(page.rows(), page.width(), page.height(), search, &list, &count, orientation, minLength);
    if (status != nullptr) *status = s;
    std::vector<ZuzeziLine> out(list, list + count);
    ReleaseUnderLine(list);
    return out;
}

struct OrientationCase {
    const char* name;
    int orientation;
};

class BothOrientations : public ::testing::TestWithParam<OrientationCase> {
protected:
    bool vertical() const { return GetParam().orientation == ZUZEZI_VERTICAL; }
    DrawnImage Draw(const std::vector<std::string>& rows) const {
        return DrawnImage(vertical() ? Transpose(rows) : rows);
    }
    Rect Box(Rect horizontal) const { return vertical() ? Transpose(horizontal) : horizontal; }
};

TEST_P(BothOrientations, FindsAThickRuleAcrossABreakAndASlightSlope) {
    DrawnImage page = Draw(kSlopedRule);
    int status = -1;
    const auto lines = Detect(page, WholePage(page), GetParam().orientation, 60, &status);
    ASSERT_EQ(status, ZUZEZI_OK);
    ASSERT_EQ(lines.size(), 1u);
    const ZuzeziLine& line = lines[0];
    const Rect box = Box({2, 2, 62, 7});
    EXPECT_EQ(line.left, box.left);
    EXPECT_EQ(line.top, box.top);
    EXPECT_EQ(line.right, box.right);
    EXPECT_EQ(line.bottom, box.bottom);
    EXPECT_EQ(line.thickness, 3);
    EXPECT_EQ(line.drift, -2);
    EXPECT_EQ(line.inkLength, 58);
}

TEST_P(BothOrientations, IgnoresALineShorterThanTheMinimum) {
    DrawnImage page = Draw(kSlopedRule);
    EXPECT_TRUE(Detect(page, WholePage(page), GetParam().orientation, 61).empty());
}

TEST_P(BothOrientations, BridgesThreeBlankPositionsButNotFour) {
    // Two rules of two 20-pixel pieces, 3 and 4 pixels apart, searched one
    // at a time: the first is one line, the second two lines or none.
    DrawnImage page = Draw({
        "................................................................",
        "..####################...####################...................",
        "................................................................",
        "................................................................",
        "..####################....####################..................",
        "................................................................",
    });
    const int o = GetParam().orientation;
    const auto bridged = Detect(page, Box({0, 0, 64, 3}), o, 30);
    ASSERT_EQ(bridged.size(), 1u);
    EXPECT_EQ(vertical() ? bridged[0].top : bridged[0].left, 2);
    EXPECT_EQ(vertical() ? bridged[0].bottom : bridged[0].right, 45);
    EXPECT_EQ(bridged[0].inkLength, 40);
    EXPECT_TRUE(Detect(page, Box({0, 3, 64, 6}), o, 30).empty());
    const auto pieces = Detect(page, Box({0, 3, 64, 6}), o, 20);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(vertical() ? pieces[0].top : pieces[0].left, 2);
    EXPECT_EQ(vertical() ? pieces[1].top : pieces[1].left, 26);
    EXPECT_EQ(vertical() ? pieces[1].bottom : pieces[1].right, 46);
}

TEST_P(BothOrientations, DoesNotTakeTheOtherOrientation) {
    DrawnImage page = Draw(kSlopedRule);
    const int other = vertical() ? ZUZEZI_HORIZONTAL : ZUZEZI_VERTICAL;
    EXPECT_TRUE(Detect(page, WholePage(page), other, 5).empty());
}

TEST_P(BothOrientations, ErasesOnlyTheLineOfTheGivenIndex) {
    // Two rules; erasing index 1 leaves the first one whole.
    DrawnImage page = Draw({
        "..........................................",
        ".########################################.",
        "..........................................",
        "..........................................",
        ".########################################.",
        ".########################################.",
        "..........................................",
    });
    ZuzeziLine* list = nullptr;
    int32_t count = 0;
    ASSERT_EQ(DetectUnderLine(page.rows(), page.width(), page.height(), WholePage(page), &list, &count,
                              GetParam().orientation, 30),
              ZUZEZI_OK);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].thickness, 1);
    EXPECT_EQ(list[1].thickness, 2);
    EXPECT_EQ(EraseUnderLine(page.rows(), page.width(), page.height(), 1), ZUZEZI_OK);
    ReleaseUnderLine(list);
    DrawnImage want = Draw({
        "..........................................",
        ".########################################.",
        "..........................................",
        "..........................................",
        "..........................................",
        "..........................................",
        "..........................................",
    });
    EXPECT_EQ(page.text(), want.text()) << page.picture();
}

TEST_P(BothOrientations, FindsEachOfManyRulesThatShareEveryPosition) {
    // Sloped rules four rows apart: a position holds up to 24 runs, so a
    // trace looks its run up among many, and the one it finds must be its
    // own rule's, a row lower halfway along (a neighbour's run taken instead
    // would also cut the neighbour's start). The first twelve run from
    // x = 12 to 39; rule 12 starts ten positions before all others, so its
    // trace finds twelve new runs before its own at x = 12 and loses them at
    // x = 40. Each of the others has a 2-pixel break of its own, so the
    // runs before a trace's own one change by one there.
    constexpr int kRules = 24;
    constexpr int kShort = 12;  // rules 0..11
    constexpr int kFirst = 12;  // the rule that starts first
    const auto start = [](int k) { return k == kFirst ? 2 : 12; };
    const auto end = [](int k) { return k < kShort ? 40 : 62; };
    const auto breaks = [](int k, int x) { return k >= kShort && (x == 44 + 2 * (k % 8) || x == 45 + 2 * (k % 8)); };
    std::vector<std::string> rows(4 * kRules + 4, std::string(64, '.'));
    for (int k = 0; k < kRules; ++k)
        for (int x = start(k); x < end(k); ++x)
            if (!breaks(k, x)) rows[2 + 4 * k + (x - 2) / 30][x] = '#';
    DrawnImage page = Draw(rows);
    const auto lines = Detect(page, WholePage(page), GetParam().orientation, 25);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kRules));
    for (int i = 0; i < kRules; ++i) {
        const int k = i == 0 ? kFirst : i <= kFirst ? i - 1 : i;  // in the order their traces start
        SCOPED_TRACE(k);
        const ZuzeziLine& line = lines[i];
        const Rect box = Box({start(k), 2 + 4 * k, end(k), 4 + 4 * k});
        EXPECT_EQ(line.left, box.left);
        EXPECT_EQ(line.top, box.top);
        EXPECT_EQ(line.right, box.right);
        EXPECT_EQ(line.bottom, box.bottom);
        EXPECT_EQ(line.drift, 1);
        EXPECT_EQ(line.inkLength, end(k) - start(k) - (k >= kShort ? 2 : 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Zuzezi, BothOrientations,
                         ::testing::Values(OrientationCase{"Horizontal", ZUZEZI_HORIZONTAL},
                                           OrientationCase{"Vertical", ZUZEZI_VERTICAL}),
                         [](const ::testing::TestParamInfo<OrientationCase>& info) { return info.param.name; });

TEST(ZuzeziDetect, SkipsWhatIsNoRule) {
    struct Case {
        const char* what;
        int minLength;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"a bar thicker than a rule",
         12,
         {"..............................", "..............................", "..##########################..",
          "..##########################..", "..##########################..", "..##########################..",
          "..##########################..", "..##########################..", "..##########################..",
          "..##########################..", "..##########################..", ".............................."}},
        {"a break longer than a rule bridges",
         41,
         {"..............................................................................................",
          ".#######################################....#######################################........",
          ".............................................................................................."}},
        {"bottom strokes of neighbouring characters",
         12,
         {"..#####...#####...#####...####", "..#####...#####...#####...####", ".............................."}},
        {"a diagonal",
         12,
         {"##........................", "..##......................", "....##....................",
          "......##..................", "........##................", "..........##..............",
          "............##............", "..............##.........."}},
    };
    for (const Case& c : cases) {
        DrawnImage page(c.rows);
        EXPECT_TRUE(Detect(page, WholePage(page), ZUZEZI_HORIZONTAL, c.minLength).empty()) << c.what;
    }
}

TEST(ZuzeziDetect, HorizontalAndVerticalSearchesAgreeOnTransposedPages) {
    // The two orientations collect their runs in different orders (down
    // the columns, a word of columns at a time, or along the rows), so
    // pages of rules,
    // broken and sloped, crossed by strokes, and rows of boxes whose edges
    // nearly join, give the same lines and erase the same pixels either
    // way; search rectangles from a few rows to the whole page reach the
    // page's edges, where runs are cut off.
    std::mt19937 random(11);
    for (int trial = 0; trial < 200; ++trial) {
        const int width = 70 + static_cast<int>(random() % 200), height = 30 + static_cast<int>(random() % 60);
        std::vector<std::string> rows(height, std::string(width, '.'));
        auto set = [&](int x, int y) {
            if (x >= 0 && x < width && y >= 0 && y < height) rows[y][x] = '#';
        };
        for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n) {
            const int y0 = static_cast<int>(random() % height), x0 = static_cast<int>(random() % (width / 2));
            const int length = 20 + static_cast<int>(random() % width), thick = 1 + static_cast<int>(random() % 6);
            const int slope = 15 + static_cast<int>(random() % 60);
            for (int x = x0; x < x0 + length; ++x) {
                if (random() % 25 == 0) continue;  // a break
                for (int t = 0; t < thick; ++t) set(x, y0 + t + (x - x0) / slope);
            }
        }
        for (int n = static_cast<int>(random() % 30); n > 0; --n) {
            const int x0 = static_cast<int>(random() % width), y0 = static_cast<int>(random() % height);
            const int tall = 2 + static_cast<int>(random() % 25), wide = 1 + static_cast<int>(random() % 3);
            for (int y = y0; y < y0 + tall; ++y)
                for (int x = x0; x < x0 + wide; ++x) set(x, y);
        }
        // Boxes side by side, a pixel or a few apart, their sides leaning.
        for (int n = static_cast<int>(random() % 3); n > 0; --n) {
            const int y0 = static_cast<int>(random() % height), size = 8 + static_cast<int>(random() % 20);
            const int apart = 1 + static_cast<int>(random() % 4), lean = 4 + static_cast<int>(random() % 20);
            const int edge = 1 + static_cast<int>(random() % 3);
            for (int x0 = static_cast<int>(random() % 8); x0 + size < width; x0 += size + apart) {
                for (int t = 0; t < edge; ++t) {
                    for (int x = x0; x < x0 + size; ++x) {
                        set(x, y0 + t + (x - x0) / (2 * lean));
                        set(x, y0 + size - 1 - t + (x - x0) / (2 * lean));
                    }
                    for (int y = y0; y < y0 + size; ++y) {
                        set(x0 + t + (y - y0) / lean, y);
                        set(x0 + size - 1 - t + (y - y0) / lean, y);
                    }
                }
            }
        }
        const int left = static_cast<int>(random() % 10), top = static_cast<int>(random() % (height / 2));
        const Rect search = {left, top, width - static_cast<int>(random() % 10),
                             top + 1 + static_cast<int>(random() % (height - top))};
        const int minLength = 10 + static_cast<int>(random() % 40);
        DrawnImage across(rows);
        DrawnImage down(Transpose(rows));
        const auto found = Detect(across, search, ZUZEZI_HORIZONTAL, minLength);
        const auto twin = Detect(down, Transpose(search), ZUZEZI_VERTICAL, minLength);
        ASSERT_EQ(found.size(), twin.size()) << "trial " << trial << "\n" << across.picture();
        for (size_t i = 0; i < found.size(); ++i) {
            const ZuzeziLine& a = found[i];
            const ZuzeziLine& b = twin[i];
            EXPECT_EQ(a.left, b.top) << "trial " << trial << ", line " << i;
            EXPECT_EQ(a.top, b.left);
            EXPECT_EQ(a.right, b.bottom);
            EXPECT_EQ(a.bottom, b.right);
            EXPECT_EQ(a.thickness, b.thickness);
            EXPECT_EQ(a.drift, b.drift);
            EXPECT_EQ(a.inkLength, b.inkLength);
        }
        // Erasing every line leaves the two pages transposes of each other.
        for (int pass = 0; pass < 2; ++pass) {
            DrawnImage& page = pass == 0 ? across : down;
            ZuzeziLine* list = nullptr;
            int32_t count = 0;
            ASSERT_EQ(DetectUnderLine(page.rows(), page.width(), page.height(), pass == 0 ? search : Transpose(search),
                                      &list, &count, pass == 0 ? ZUZEZI_HORIZONTAL : ZUZEZI_VERTICAL, minLength),
                      ZUZEZI_OK);
            for (int j = 0; j < count; ++j) EXPECT_EQ(EraseUnderLine(page.rows(), page.width(), page.height(), j), ZUZEZI_OK);
            ReleaseUnderLine(list);
        }
        EXPECT_EQ(Transpose(across.text()), down.text()) << "trial " << trial;
    }
}

TEST(ZuzeziDetect, ClipsTheSearchRectangleToThePage) {
    DrawnImage page(kSlopedRule);
    int status = -1;
    const auto lines = Detect(page, {-100, -100, 1000, 1000}, ZUZEZI_HORIZONTAL, 60, &status);
    EXPECT_EQ(status, ZUZEZI_OK);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].left, 2);
    EXPECT_EQ(lines[0].right, 62);

    EXPECT_TRUE(Detect(page, {100, 0, 200, 9}, ZUZEZI_HORIZONTAL, 1, &status).empty());
    EXPECT_EQ(status, ZUZEZI_OK);
    // Along, a line ends at the rectangle's edge.
    const auto cut = Detect(page, {0, 0, 40, 9}, ZUZEZI_HORIZONTAL, 30, &status);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].right, 40);
}

TEST(ZuzeziDetect, VerticalRunsAreWholeAcrossWordEdgesAndEndAtThePage) {
    // Vertical rules 4 pixels wide: one across the 64-pixel word edge
    // (x = 62..65), one against the page's right edge (x = 136..139) in rows
    // whose last byte has its padding bits (x = 140..143) set. A run met by
    // the search is taken whole on either side of it (within reach), and
    // never into the padding.
    DrawnImage page(140, 48);
    page.fill(62, 2, 66, 46);
    page.fill(136, 2, 140, 46);
    for (int y = 0; y < page.height(); ++y) page.rows()[y][page.bytesPerRow() - 1] |= 0x0F;
    struct Case {
        int left, right;           // search columns
        std::vector<int> lefts;    // found lines' first columns
        std::vector<int> rights;
    };
    const Case cases[] = {
        {0, 140, {62, 136}, {66, 140}},
        {64, 140, {62, 136}, {66, 140}},  // the run through the left edge reaches back to x = 62
        {0, 63, {62}, {66}},              // and through the right edge on to x = 65
        {65, 137, {62, 136}, {66, 140}},
        {66, 136, {}, {}},
    };
    for (const Case& c : cases) {
        const auto lines = Detect(page, {c.left, 0, c.right, page.height()}, ZUZEZI_VERTICAL, 30);
        ASSERT_EQ(lines.size(), c.lefts.size()) << "search " << c.left << ".." << c.right;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].left, c.lefts[i]) << "search " << c.left << ".." << c.right;
            EXPECT_EQ(lines[i].right, c.rights[i]) << "search " << c.left << ".." << c.right;
            EXPECT_EQ(lines[i].thickness, 4);
            EXPECT_EQ(lines[i].top, 2);
            EXPECT_EQ(lines[i].bottom, 46);
        }
    }
}

// A vertical stroke through the rule (x = 8), a two-pixel stroke ending on it
// from above (x = 20, 21) and one starting under it (x = 30).
const std::vector<std::string> kCrossedRule = {
    "........#...........##..................", "........#...........##..................",
    "........#...........##..................", "........#...........##..................",
    "........#...........##..................", "........#...........##..................",
    "........#...........##..................", "........#...........##..................",
    "........#...........##..................", "........#...........##..................",
    "..####################################..", "..####################################..",
    "........#.....................#.........", "........#.....................#.........",
    "........#.....................#.........", "........#.....................#.........",
    "........#.....................#.........", "........#.....................#.........",
    "........#.....................#.........", "........#.....................#.........",
    "........#.....................#.........", "........#.....................#.........",
};

TEST(ZuzeziErase, ClearsTheRuleAndSparesStrokesThatCrossOrTouchIt) {
    // The search rectangle holds only the rule's rows and one row each side,
    // so the strokes are cut by it: they must still be seen as strokes.
    const Rect search = {0, 9, 40, 13};
    DrawnImage page(kCrossedRule);
    ZuzeziLine* list = nullptr;
    int32_t count = 0;
    ASSERT_EQ(DetectUnderLine(page.rows(), page.width(), page.height(), search, &list, &count, ZUZEZI_HORIZONTAL, 30),
              ZUZEZI_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].left, 2);
    EXPECT_EQ(list[0].right, 38);
    EXPECT_EQ(list[0].top, 10);
    EXPECT_EQ(list[0].bottom, 12);
    EXPECT_EQ(EraseUnderLine(page.rows(), page.width(), page.height(), 0), ZUZEZI_OK);
    ReleaseUnderLine(list);

    std::vector<std::string> want = kCrossedRule;
    want[10] = "........#...........##........#.........";
    want[11] = want[10];
    EXPECT_EQ(page.text(), DrawnImage(want).text()) << page.picture();
}

TEST(ZuzeziErase, UnderlinedTextLineLosesItsUnderlineAndKeepsItsCharacters) {
    // Five 16 x 16 characters in rows 2..17, one with a descender down to the
    // underline (rows 20, 21). The line is rows 2..21, 20 rows thick; this is
    // the bottom search rectangle of the library's line check for it.
    DrawnImage page(140, 30);
    for (int i = 0; i < 5; ++i) {
        const int x = 6 + 22 * i;
        page.fill(x, 2, x + 16, 4);        // top stroke
        page.fill(x, 16, x + 16, 18);      // bottom stroke
        page.fill(x, 2, x + 2, 18);        // left stroke
        page.fill(x + 14, 2, x + 16, 18);  // right stroke
        page.fill(x + 7, 4, x + 9, 16);    // middle stroke
    }
    page.fill(36, 18, 38, 20);  // descender of the second character
    DrawnImage expected = page;
    page.fill(4, 20, 115, 22);      // the underline
    expected.fill(36, 20, 38, 22);  // what stays of it: under the descender
    const int thickness = 20;
    const int k = thickness / 8;
    const Rect bottomSearch = {4, 22 - k - 2, 114 + 1, 22 + 2};

    ZuzeziLine* list = nullptr;
    int32_t count = 0;
    ASSERT_EQ(DetectUnderLine(page.rows(), page.width(), page.height(), bottomSearch, &list, &count, ZUZEZI_HORIZONTAL,
                              2 * thickness),
              ZUZEZI_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].left, 4);
    EXPECT_EQ(list[0].right, 115);
    for (int j = 0; j < count; ++j) EXPECT_EQ(EraseUnderLine(page.rows(), page.width(), page.height(), j), 0);
    ReleaseUnderLine(list);
    EXPECT_EQ(page.text(), expected.text()) << page.picture();
}

TEST(ZuzeziErase, RuleBesideAColumnOfTextGoesAndTheTextStays) {
    // Sixteen lines of 12-row characters (outlined boxes with a middle
    // stroke) every 20 rows, and a 2-pixel rule at x = 4, 5 down all 320
    // rows: the region check asks for vertical lines of half the height.
    DrawnImage page(120, 320);
    for (int top = 4; top + 12 <= 320; top += 20) {
        for (int x = 16; x + 10 <= 116; x += 14) {
            page.fill(x, top, x + 10, top + 12);
            page.fill(x + 2, top + 2, x + 4, top + 10, false);
            page.fill(x + 6, top + 2, x + 8, top + 10, false);
        }
    }
    DrawnImage expected = page;
    page.fill(4, 0, 6, 320);
    ZuzeziLine* list = nullptr;
    int32_t count = 0;
    ASSERT_EQ(DetectUnderLine(page.rows(), page.width(), page.height(), Rect{4, 0, 110, 320}, &list, &count,
                              ZUZEZI_VERTICAL, 160),
              ZUZEZI_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].left, 4);
    EXPECT_EQ(list[0].top, 0);
    EXPECT_EQ(list[0].right, 6);
    EXPECT_EQ(list[0].bottom, 320);
    EXPECT_EQ(EraseUnderLine(page.rows(), page.width(), page.height(), 0), ZUZEZI_OK);
    ReleaseUnderLine(list);
    EXPECT_TRUE(page == expected) << page.picture();
}

TEST(ZuzeziErase, RefusesAnIndexOutsideTheLatestDetectionAndTouchesNothing) {
    DrawnImage page(kCrossedRule);
    DrawnImage other(kCrossedRule);
    const auto before = page.bytes();
    ZuzeziLine* list = nullptr;
    int32_t count = 0;
    ASSERT_EQ(DetectUnderLine(page.rows(), page.width(), page.height(), WholePage(page), &list, &count,
                              ZUZEZI_HORIZONTAL, 30),
              ZUZEZI_OK);
    ASSERT_EQ(count, 1);
    EXPECT_NE(EraseUnderLine(page.rows(), page.width(), page.height(), 1), 0);
    EXPECT_NE(EraseUnderLine(page.rows(), page.width(), page.height(), -1), 0);
    // Another page, or this page with another size, is not the detection's.
    EXPECT_NE(EraseUnderLine(other.rows(), other.width(), other.height(), 0), 0);
    EXPECT_NE(EraseUnderLine(page.rows(), page.width() - 1, page.height(), 0), 0);
    EXPECT_NE(EraseUnderLine(nullptr, page.width(), page.height(), 0), 0);
    EXPECT_EQ(page.bytes(), before);
    EXPECT_EQ(other.bytes(), before);

    // Once the list is released its lines cannot be erased.
    ReleaseUnderLine(list);
    EXPECT_NE(EraseUnderLine(page.rows(), page.width(), page.height(), 0), 0);
    EXPECT_EQ(page.bytes(), before);

    // A detection that finds nothing leaves nothing to erase either.
    EXPECT_TRUE(Detect(page, {0, 0, 5, 5}, ZUZEZI_HORIZONTAL, 30).empty());
    EXPECT_NE(EraseUnderLine(page.rows(), page.width(), page.height(), 0), 0);
    EXPECT_EQ(page.bytes(), before);
}

TEST(ZuzeziErase, TheLatestDetectionBelongsToItsThread) {
    DrawnImage page(kCrossedRule);
    ZuzeziLine* list = nullptr;
    int32_t count = 0;
    ASSERT_EQ(DetectUnderLine(page.rows(), page.width(), page.height(), WholePage(page), &list, &count,
                              ZUZEZI_HORIZONTAL, 30),
              ZUZEZI_OK);
    ASSERT_EQ(count, 1);
    int otherThreadErase = 0;
    std::thread([&] {
        DrawnImage blank(10, 10);
        otherThreadErase = EraseUnderLine(page.rows(), page.width(), page.height(), 0);
        (void)Detect(blank, WholePage(blank), ZUZEZI_HORIZONTAL, 5);
    }).join();
    EXPECT_NE(otherThreadErase, 0);
    EXPECT_EQ(EraseUnderLine(page.rows(), page.width(), page.height(), 0), ZUZEZI_OK);
    ReleaseUnderLine(list);
    EXPECT_FALSE(page.ink(3, 10));
}

TEST(ZuzeziDetect, RefusesBadArguments) {
    DrawnImage page(kSlopedRule);
    const Rect whole = WholePage(page);
    struct Case {
        const char* what;
        bool nullRows;
        int width, height;
        Rect search;
        int orientation, minLength;
    };
    const Case cases[] = {
        {"null rows", true, page.width(), page.height(), whole, ZUZEZI_HORIZONTAL, 10},
        {"zero width", false, 0, page.height(), whole, ZUZEZI_HORIZONTAL, 10},
        {"negative height", false, page.width(), -1, whole, ZUZEZI_HORIZONTAL, 10},
        {"unknown orientation", false, page.width(), page.height(), whole, 2, 10},
        {"minimum length 0", false, page.width(), page.height(), whole, ZUZEZI_HORIZONTAL, 0},
        {"inverted rectangle", false, page.width(), page.height(), {40, 0, 10, 9}, ZUZEZI_HORIZONTAL, 10},
    };
    for (const Case& c : cases) {
        ZuzeziLine* list = reinterpret_cast<ZuzeziLine*>(&page);  // must be overwritten
        int32_t count = 77;
        EXPECT_NE(DetectUnderLine(c.nullRows ? nullptr : page.rows(), c.width, c.height, c.search, &list, &count,
                                  c.orientation, c.minLength),
                  0)
            << c.what;
        EXPECT_EQ(list, nullptr) << c.what;
        EXPECT_EQ(count, 0) << c.what;
    }
    int32_t count = 0;
    ZuzeziLine* list = nullptr;
    EXPECT_NE(DetectUnderLine(page.rows(), page.width(), page.height(), whole, nullptr, &count, 1, 10), 0);
    EXPECT_NE(DetectUnderLine(page.rows(), page.width(), page.height(), whole, &list, nullptr, 1, 10), 0);
    ReleaseUnderLine(nullptr);
}

}  // namespace
