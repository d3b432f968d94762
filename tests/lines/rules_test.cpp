// Rule and underline removal against the scripted form library: when the
// profile statistics let a region be searched for a rule (300 entries, ink
// in every entry), which rectangle, orientation and minimum length are asked
// for, that only long enough lines are erased, that the profile is rebuilt
// after an erasure so blank rows part the lines again, which edge rows of a
// line are examined for an underline, and how the two underline searches
// are clipped to the page. A frame around the text is looked for in regions
// of every size, by its shape: a boxed character or an open box is none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "drawn_image.h"
#include "fake_formlib.h"
#include "base/memory.h"
#include "line_expect.h"
#include "lines/profile.h"
#include "lines/rules.h"

namespace vorudizo {
namespace {

using test::ContextFor;
using test::DrawnImage;
using test::FakeForm;
using test::FoundLine;

class RulesTest : public ::testing::Test {
protected:
    void SetUp() override { test::ResetFakeForm(); }
    void TearDown() override {
        EXPECT_EQ(FakeForm().liveLists, 0) << "every list goes back to the form library";
        test::ResetFakeForm();
    }
};

std::vector<std::string> Transpose(const std::vector<std::string>& rows) {
    std::vector<std::string> out(rows[0].size(), std::string(rows.size(), '.'));
    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; x < rows[y].size(); ++x) out[x][y] = rows[y][x];
    }
    return out;
}

// A region of horizontal text, 120 pixels wide: a line of 12 rows every 20
// rows (the first at row 4), each seven 10-pixel blocks at x = 16, 30, ...,
// and a 2-pixel vertical rule at x = 4, 5 down the whole height.
constexpr int kRuleLeft = 4;
constexpr int kRuleRight = 6;
DrawnImage RuledRegion(int height) {
    DrawnImage page(120, height);
    for (int top = 4; top + 12 <= height; top += 20) {
        for (int x = 16; x + 10 <= 116; x += 14) page.fill(x, top, x + 10, top + 12);
    }
    page.fill(kRuleLeft, 0, kRuleRight, height);
    return page;
}

// The region check over the whole page in one text direction: the profile
// the finders would hand it, then the call.
struct RegionRun {
    DrawnImage page;
    int direction;
    std::vector<ProfileEntry> profile;

    RegionRun(DrawnImage drawn, int dir) : page(std::move(drawn)), direction(dir) {
        const Rect whole = {0, 0, page.width(), page.height()};
        if (direction == RECOG_HORIZONTAL) {
            profile.assign(page.height(), ProfileEntry{});
            BuildRowProfile(page.rows(), profile.data(), whole);
        } else {
            profile.assign(page.width(), ProfileEntry{});
            BuildColumnProfileReversed(page.rows(), profile.data(), whole);
        }
    }
    void Run() {
        RegionContext ctx = ContextFor(page, direction);
        if (direction == RECOG_HORIZONTAL) {
            EraseRegionRules(&ctx, profile.data(), 0, page.height(), ZUZEZI_VERTICAL);
        } else {
            EraseRegionRules(&ctx, profile.data(), page.width(), 0, ZUZEZI_HORIZONTAL);
        }
    }
};

struct DirectionCase {
    const char* name;
    int direction;
};

class RegionRulesBothDirections : public RulesTest, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(RegionRulesBothDirections, ErasesTheRuleBesideTheTextAndRebuildsTheProfile) {
    const bool vertical = GetParam().direction == RECOG_VERTICAL;
    DrawnImage drawn = RuledRegion(320);
    RegionRun run(vertical ? DrawnImage(Transpose(drawn.text())) : drawn, GetParam().direction);
    // Rows 16..23 hold the rule alone before, nothing after.
    ASSERT_EQ(run.profile[20].inkCount, 2);
    const Rect rule = vertical ? Rect{0, kRuleLeft, 320, kRuleRight} : Rect{kRuleLeft, 0, kRuleRight, 320};
    FakeForm().lines = {FoundLine(rule.left, rule.top, rule.right, rule.bottom)};

    run.Run();

    ASSERT_EQ(FakeForm().detections.size(), 1u);
    const test::DetectCall& call = FakeForm().detections[0];
    // Across: from the first to the end of all ink; along: the region.
    const Rect search = vertical ? Rect{0, kRuleLeft, 320, 110} : Rect{kRuleLeft, 0, 110, 320};
    EXPECT_EQ(call.search.left, search.left);
    EXPECT_EQ(call.search.top, search.top);
    EXPECT_EQ(call.search.right, search.right);
    EXPECT_EQ(call.search.bottom, search.bottom);
    EXPECT_EQ(call.orientation, vertical ? ZUZEZI_HORIZONTAL : ZUZEZI_VERTICAL);
    EXPECT_EQ(call.minLength, 160);
    EXPECT_EQ(FakeForm().sequence, "DER");

    const DrawnImage& page = run.page;
    for (int i = 0; i < 320; ++i) {
        EXPECT_FALSE(vertical ? page.ink(i, kRuleLeft) : page.ink(kRuleLeft, i)) << i;
    }
    // The rebuilt profile: blank rows (columns, right to left) between the
    // lines, the text rows without the rule, blank entries at the search
    // rectangle's edge.
    const int gap = vertical ? 319 - 20 : 20;
    const int text = vertical ? 319 - 8 : 8;
    EXPECT_EQ(run.profile[gap].inkCount, 0);
    EXPECT_EQ(run.profile[gap].inkFirst, kRuleLeft);
    EXPECT_EQ(run.profile[text].inkCount, 70);
    EXPECT_EQ(run.profile[text].inkFirst, 16);
    int blank = 0;
    for (const ProfileEntry& e : run.profile) blank += e.inkCount == 0;
    EXPECT_EQ(blank, 4 + 15 * 8 + 4);
}

INSTANTIATE_TEST_SUITE_P(Rules, RegionRulesBothDirections,
                         ::testing::Values(DirectionCase{"Horizontal", RECOG_HORIZONTAL},
                                           DirectionCase{"Vertical", RECOG_VERTICAL}),
                         [](const ::testing::TestParamInfo<DirectionCase>& info) { return info.param.name; });

TEST_F(RulesTest, RegionStatisticsDecideWhetherTheFormLibraryIsAsked) {
    struct Case {
        const char* what;
        DrawnImage page;
        bool asked;
    };
    DrawnImage oneBlankRow = RuledRegion(320);
    oneBlankRow.fill(kRuleLeft, 100, kRuleRight, 101, false);  // row 100 lies between two lines
    // Between the lines a 2-pixel mark that jumps 3 pixels every row: light
    // rows, but no steady rule.
    DrawnImage wandering = RuledRegion(320);
    wandering.fill(kRuleLeft, 0, kRuleRight, 320, false);
    for (int y = 0; y < 320; ++y) wandering.fill(2 + 3 * (y % 4), y, 4 + 3 * (y % 4), y + 1);
    // The same text and rule with blank margins of 60 and 40 rows: the
    // margins say nothing about a rule.
    DrawnImage margins(120, 420);
    const DrawnImage inner = RuledRegion(320);
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 120; ++x) margins.set(x, 60 + y, inner.ink(x, y));
    // Margins around a region of 299 rows still leave it unexamined.
    DrawnImage smallWithMargins(120, 299);
    const DrawnImage small = RuledRegion(200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 120; ++x) smallWithMargins.set(x, 50 + y, small.ink(x, y));
    // Lines of one narrow block each: a quarter of the mean row's ink is
    // less than the rule alone holds, which is still the lightest row.
    DrawnImage shortLines(120, 320);
    for (int top = 4; top + 12 <= 320; top += 20) shortLines.fill(16, top, 22, top + 12);
    shortLines.fill(kRuleLeft, 0, kRuleRight, 320);
    // Two rows of the rule alone before the first line, then gaps of 8 and
    // 10 rows: the rows before the first line are no gap between lines.
    DrawnImage leadingEdge(120, 320);
    for (int top : {2, 22, 44}) {
        for (int x = 16; x + 10 <= 116; x += 14) leadingEdge.fill(x, top, x + 10, top + 12);
    }
    leadingEdge.fill(kRuleLeft, 0, kRuleRight, 320);
    const Case cases[] = {
        {"short lines", shortLines, true},
        {"rows before the first line", leadingEdge, true},
        {"299 rows", RuledRegion(299), false},
        {"300 rows", RuledRegion(300), true},
        {"one blank row", oneBlankRow, false},
        {"no steady rule", wandering, false},
        {"blank margins", margins, true},
        {"299 rows with margins", smallWithMargins, false},
    };
    for (const Case& c : cases) {
        test::ResetFakeForm();
        RegionRun run(c.page, RECOG_HORIZONTAL);
        const std::vector<ProfileEntry> before = run.profile;
        run.Run();
        ASSERT_EQ(FakeForm().detections.size(), c.asked ? 1u : 0u) << c.what;
        // A rule runs along at least half of the inked rows.
        if (c.asked) {
            EXPECT_EQ(FakeForm().detections[0].minLength, c.page.height() == 300 ? 150 : 160) << c.what;
        }
        // Nothing found, so the profile stays as it was.
        EXPECT_EQ(FakeForm().sequence, c.asked ? "DR" : "") << c.what;
        EXPECT_EQ(std::memcmp(before.data(), run.profile.data(), before.size() * sizeof(ProfileEntry)), 0) << c.what;
    }
}

TEST_F(RulesTest, ARuleWhoseEdgeStaysPutIsSoughtWhateverTheEntriesBetweenTheLinesHold) {
    // The ruled text with specks above and below it (blank rows between), and
    // the same with lines that touch (as slanted lines overlap in the
    // profile), so no row holds the rule alone: the rule's first ink stays at
    // x = 4 along its 320
    // rows, so the form library is asked for lines of nine tenths of that.
    DrawnImage specks(120, 400);
    const DrawnImage inner = RuledRegion(320);
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 120; ++x) specks.set(x, 40 + y, inner.ink(x, y));
    specks.fill(100, 2, 102, 4);
    specks.fill(60, 396, 62, 398);
    DrawnImage tight(120, 320);
    for (int x = 16; x + 10 <= 116; x += 14) tight.fill(x, 0, x + 10, 320);
    tight.fill(kRuleLeft, 0, kRuleRight, 320);
    struct Case {
        const char* what;
        DrawnImage page;
        int ruleTop;
    };
    const Case cases[] = {{"specks in the margins", specks, 40}, {"lines touching", tight, 0}};
    for (const Case& c : cases) {
        test::ResetFakeForm();
        FakeForm().lines = {FoundLine(kRuleLeft, c.ruleTop, kRuleRight, c.ruleTop + 320)};
        RegionRun run(c.page, RECOG_HORIZONTAL);
        run.Run();
        ASSERT_EQ(FakeForm().detections.size(), 1u) << c.what;
        EXPECT_EQ(FakeForm().detections[0].minLength, 288) << c.what;
        EXPECT_EQ(FakeForm().sequence, "DER") << c.what;
        EXPECT_FALSE(run.page.ink(kRuleLeft, c.ruleTop + 100)) << c.what;
    }
}

TEST_F(RulesTest, AShortRuleBesideEveryLineIsSoughtThroughSpecksBesideIt) {
    // Four lines of 12 rows every 20 rows from row 150 in a region of 400
    // rows with specks near its top and bottom, so the inked stretch is
    // four times the rule; a speck just before the rule moves the first ink
    // of three rows, and a mark there (a label beyond the rule) that of ten.
    // The rule is sought along nine tenths of its steady run when it runs
    // beside every line, through the speck and the mark; a stroke beside two
    // lines (a tall head) or a rule beside only some of the lines is not.
    const auto page = [](int lines, int ruleTop, int ruleBottom, bool mark = false) {
        DrawnImage p(120, 400);
        if (mark) p.fill(0, 200, 2, 210);
        for (int k = 0; k < lines; ++k) {
            for (int x = 16; x + 10 <= 116; x += 14) p.fill(x, 150 + 20 * k, x + 10, 162 + 20 * k);
        }
        p.fill(kRuleLeft, ruleTop, kRuleRight, ruleBottom);
        p.fill(0, 180, 2, 183);
        p.fill(100, 10, 102, 12);
        p.fill(60, 388, 62, 390);
        return p;
    };
    struct Case {
        const char* what;
        DrawnImage page;
        int minLength;  // 0: not asked
    };
    const Case cases[] = {
        {"beside four lines", page(4, 146, 226), 72},
        {"a mark of ten rows beyond it", page(4, 146, 226, true), 72},
        {"beside two lines", page(2, 146, 186), 0},
        {"beside the last three of four", page(4, 166, 226), 0},
    };
    for (const Case& c : cases) {
        test::ResetFakeForm();
        RegionRun run(c.page, RECOG_HORIZONTAL);
        run.Run();
        ASSERT_EQ(FakeForm().detections.size(), c.minLength > 0 ? 1u : 0u) << c.what;
        if (c.minLength > 0) {
            EXPECT_EQ(FakeForm().detections[0].minLength, c.minLength) << c.what;
        }
    }
}

TEST_F(RulesTest, OnlyLinesOfHalfTheRegionAreErased) {
    // A found line of 140 rows (a text stroke, say) stays; so does the
    // profile when no line was long enough.
    struct Case {
        const char* what;
        std::vector<ZuzeziLine> lines;
        int detectStatus;
        std::vector<int> erased;
        bool rebuilt;
    };
    const Case cases[] = {
        {"rule and short line", {FoundLine(kRuleLeft, 0, kRuleRight, 320), FoundLine(60, 10, 62, 150)}, 0, {0}, true},
        {"short line only", {FoundLine(60, 10, 62, 150)}, 0, {}, false},
        {"just half the region", {FoundLine(kRuleLeft, 0, kRuleRight, 160)}, 0, {0}, true},
        {"detection failed", {FoundLine(kRuleLeft, 0, kRuleRight, 320)}, ZUZEZI_STATUS_NO_MEMORY, {}, false},
    };
    for (const Case& c : cases) {
        test::ResetFakeForm();
        FakeForm().lines = c.lines;
        FakeForm().detectStatus = c.detectStatus;
        RegionRun run(RuledRegion(320), RECOG_HORIZONTAL);
        const std::vector<ProfileEntry> before = run.profile;
        run.Run();
        std::vector<int> erased;
        for (const auto& e : FakeForm().erasures) erased.push_back(e.index);
        EXPECT_EQ(erased, c.erased) << c.what;
        EXPECT_EQ(FakeForm().sequence.back(), 'R') << c.what;
        EXPECT_EQ(FakeForm().liveLists, 0) << c.what;
        EXPECT_TRUE(run.page.ink(60, 30)) << c.what << ": the short line's pixels stay";
        const bool same = std::memcmp(before.data(), run.profile.data(), before.size() * sizeof(ProfileEntry)) == 0;
        EXPECT_EQ(same, !c.rebuilt) << c.what;
    }
}

// A region of horizontal text under 300 rows inside a frame 2 pixels thick
// around (4, 4)-(96, 76): three lines of 12 rows, each six 10-pixel blocks.
// Blank rows part the lines only once the frame's sides are gone. A speck
// lies in the margin outside the frame.
const Rect kFrame = {4, 4, 96, 76};
DrawnImage FramedRegion() {
    DrawnImage page(100, 80);
    page.fill(0, 40, 2, 42);
    for (int top = 14; top + 12 <= 66; top += 20) {
        for (int x = 14; x + 10 <= 86; x += 12) page.fill(x, top, x + 10, top + 12);
    }
    page.fill(kFrame.left, kFrame.top, kFrame.right, kFrame.top + 2);
    page.fill(kFrame.left, kFrame.bottom - 2, kFrame.right, kFrame.bottom);
    page.fill(kFrame.left, kFrame.top, kFrame.left + 2, kFrame.bottom);
    page.fill(kFrame.right - 2, kFrame.top, kFrame.right, kFrame.bottom);
    return page;
}

// The form library finds the edges of the frame drawn on `page` (sides when
// vertical lines are sought, top and bottom edges otherwise).
void ScriptFrameEdges(const Rect& f) {
    FakeForm().answer = [f](const test::DetectCall& call) {
        if (call.orientation == ZUZEZI_HORIZONTAL) {
            return std::vector<ZuzeziLine>{FoundLine(f.left, f.top, f.right, f.top + 2),
                                           FoundLine(f.left, f.bottom - 2, f.right, f.bottom)};
        }
        return std::vector<ZuzeziLine>{FoundLine(f.left, f.top, f.left + 2, f.bottom),
                                       FoundLine(f.right - 2, f.top, f.right, f.bottom)};
    };
}

Rect Transposed(const Rect& r) { return Rect{r.top, r.left, r.bottom, r.right}; }

TEST_P(RegionRulesBothDirections, ErasesTheFrameAroundTheTextOfASmallRegion) {
    const bool vertical = GetParam().direction == RECOG_VERTICAL;
    const Rect frame = vertical ? Transposed(kFrame) : kFrame;
    RegionRun run(vertical ? DrawnImage(Transpose(FramedRegion().text())) : FramedRegion(), GetParam().direction);
    ScriptFrameEdges(frame);

    run.Run();

    // Both orientations are searched over the frame's box, for lines of nine
    // tenths of its width or height, and all four edges go.
    ASSERT_EQ(FakeForm().detections.size(), 2u);
    for (const test::DetectCall& call : FakeForm().detections) {
        EXPECT_EQ(call.search.left, frame.left);
        EXPECT_EQ(call.search.top, frame.top);
        EXPECT_EQ(call.search.right, frame.right);
        EXPECT_EQ(call.search.bottom, frame.bottom);
        const int extent = call.orientation == ZUZEZI_HORIZONTAL ? frame.right - frame.left : frame.bottom - frame.top;
        EXPECT_EQ(call.minLength, extent * 9 / 10);
    }
    EXPECT_EQ(FakeForm().sequence, "DEERDEER");
    // The profile: no ink before the first line or between lines, and the
    // text rows hold the blocks alone.
    const int n = static_cast<int>(run.profile.size());
    const auto entry = [&](int i) { return run.profile[vertical ? n - 1 - i : i]; };
    for (int i = 0; i < 14; ++i) EXPECT_EQ(entry(i).inkCount, 0) << i;
    for (int i = 26; i < 34; ++i) EXPECT_EQ(entry(i).inkCount, 0) << i;
    EXPECT_EQ(entry(20).inkCount, 60);
}

TEST_F(RulesTest, OnlyAFrameAroundTextIsErasedFromASmallRegion) {
    // A boxed character (one square inside a square) is framed ink but no
    // text; a box open at one side, or without its last edge, is no frame.
    DrawnImage boxed(44, 44);
    boxed.fill(4, 4, 40, 6);
    boxed.fill(4, 38, 40, 40);
    boxed.fill(4, 4, 6, 40);
    boxed.fill(38, 4, 40, 40);
    boxed.fill(14, 14, 30, 30);
    DrawnImage open = FramedRegion();
    open.fill(kFrame.right - 2, kFrame.top + 2, kFrame.right, kFrame.bottom - 2, false);
    DrawnImage noFarEdge = FramedRegion();
    noFarEdge.fill(kFrame.left, kFrame.bottom - 2, kFrame.right, kFrame.bottom, false);
    struct Case {
        const char* what;
        DrawnImage page;
    };
    const Case cases[] = {{"boxed character", boxed}, {"open box", open}, {"no far edge", noFarEdge}};
    for (const Case& c : cases) {
        test::ResetFakeForm();
        ScriptFrameEdges(kFrame);
        RegionRun run(c.page, RECOG_HORIZONTAL);
        run.Run();
        EXPECT_EQ(FakeForm().detections.size(), 0u) << c.what;
    }
}

TEST_F(RulesTest, AFrameAroundSlantedLinesIsErased) {
    // Three lines of twelve blocks, each block a row lower than the one
    // before, so the lines overlap across the profile and every row inside
    // the frame holds ink: one run of rows, no longer than twice its
    // thickness, yet a row crosses a dozen strokes, so text.
    DrawnImage page(100, 80);
    page.fill(kFrame.left, kFrame.top, kFrame.right, kFrame.top + 2);
    page.fill(kFrame.left, kFrame.bottom - 2, kFrame.right, kFrame.bottom);
    page.fill(kFrame.left, kFrame.top, kFrame.left + 2, kFrame.bottom);
    page.fill(kFrame.right - 2, kFrame.top, kFrame.right, kFrame.bottom);
    for (int l = 0; l < 3; ++l) {
        for (int k = 0; k < 12; ++k) page.fill(14 + 6 * k, 14 + 16 * l + k, 18 + 6 * k, 26 + 16 * l + k);
    }
    ScriptFrameEdges(kFrame);
    RegionRun run(page, RECOG_HORIZONTAL);
    run.Run();
    EXPECT_EQ(FakeForm().detections.size(), 2u);
    EXPECT_EQ(FakeForm().sequence, "DEERDEER");
}

// A horizontal line of `thickness` rows from row `top` on a page 48 pixels
// wide and `height` rows tall: sparse character columns over x = 4..43, and
// full rows (an underline or overline) at the offsets of `ruleRows` from the
// top (negative: from the bottom, -1 being the last row).
struct LinePage {
    DrawnImage page;
    LineBox line{};
    std::vector<ProfileEntry> profile;

    LinePage(int top, int thickness, const std::vector<int>& ruleRows, int height, int inkRight = 44)
        : page(48, height) {
        const int bottom = top + thickness;
        for (int x = 4; x < inkRight; ++x) {
            if ((x - 4) % 6 >= 2 && (x - 4) % 6 < 4) page.fill(x, top, x + 1, bottom);
        }
        for (int r : ruleRows) {
            const int y = r >= 0 ? top + r : bottom + r;
            page.fill(4, y, inkRight, y + 1);
        }
        profile.assign(height, ProfileEntry{});
        BuildRowProfile(page.rows(), profile.data(), Rect{0, 0, page.width(), height});
        line.top = top;
        line.bottom = bottom;
        line.thickness = thickness;
        line.left = 1 << 30;
        for (int y = top; y < bottom; ++y) {
            line.left = std::min(line.left, profile[y].inkFirst);
            line.right = std::max(line.right, profile[y].inkEnd);
            line.peakInk = std::max(line.peakInk, profile[y].inkCount);
        }
        line.length = line.right - line.left;
    }
    void Run(int threshold) { EXPECT_EQ(RunIn(Rect{0, 0, page.width(), page.height()}, threshold), 0); }
    int RunIn(const Rect& region, int threshold) {
        RegionContext ctx = ContextFor(page, region);
        return EraseLineUnderlines(&ctx, profile.data(), 0, &line, 0, threshold);
    }
};

TEST_F(RulesTest, UnderlineCheckExaminesOneEdgeRowPerEightRowsAtEachEdge) {
    // The character rows hold 14 of 40 pixels: not dense, and below the
    // threshold 60; a full row of 40 is dense and above 60 / 2.
    struct Case {
        const char* what;
        int thickness;
        std::vector<int> ruleRows;
        int threshold;
        std::string searches;  // 'B' below the line, 'T' above it, in call order
    };
    const Case cases[] = {
        {"7 rows: never examined", 7, {-1, 0}, 60, ""},
        {"7 rows, every row above the threshold", 7, {}, 10, ""},
        {"8 rows: bottom edge row", 8, {-1}, 60, "B"},
        {"8 rows: top edge row", 8, {0}, 60, "T"},
        {"8 rows: second rows are not edge rows", 8, {-2, 1}, 60, ""},
        {"16 rows: second rows are edge rows", 16, {-2, 1}, 60, "BT"},
        {"16 rows: third rows are not", 16, {-3, 2}, 60, ""},
        {"above the threshold without being dense", 8, {}, 10, "BT"},
        {"dense but not above half the threshold", 8, {-1}, 200, ""},
    };
    for (const Case& c : cases) {
        test::ResetFakeForm();
        LinePage lp(4, c.thickness, c.ruleRows, c.thickness + 8);
        lp.Run(c.threshold);
        std::string searches;
        for (const test::DetectCall& call : FakeForm().detections) {
            searches += call.search.top < lp.line.top ? 'T' : 'B';
            EXPECT_EQ(call.orientation, ZUZEZI_HORIZONTAL) << c.what;
            EXPECT_EQ(call.minLength, 2 * c.thickness) << c.what;
        }
        EXPECT_EQ(searches, c.searches) << c.what;
    }
}

TEST_F(RulesTest, UnderlineSearchesAreClippedToThePage) {
    struct Case {
        const char* what;
        int top;
        std::vector<int> ruleRows;
        int height;
        Rect search;
        int inkRight = 44;  // characters and rule end here
    };
    const Case cases[] = {
        // Line rows 4..12 (k = 1) on a 20-row page: no clipping.
        {"below, inside the page", 4, {-1}, 20, {4, 9, 45, 14}},
        {"above, inside the page", 4, {0}, 20, {4, 2, 45, 7}},
        // The line ends at the page's last row: the search stops there.
        {"below, at the page's bottom", 4, {-1}, 12, {4, 9, 45, 12}},
        // The line starts at row 1: the search starts at row 0.
        {"above, at the page's top", 1, {0}, 20, {4, 0, 45, 4}},
        // Characters up to the page's last column: the search ends there.
        {"below, at the page's right edge", 4, {-1}, 20, {4, 9, 48, 14}, 48},
    };
    for (const Case& c : cases) {
        test::ResetFakeForm();
        LinePage lp(c.top, 8, c.ruleRows, c.height, c.inkRight);
        lp.Run(60);
        ASSERT_EQ(FakeForm().detections.size(), 1u) << c.what;
        const Rect& s = FakeForm().detections[0].search;
        EXPECT_EQ(s.left, c.search.left) << c.what;
        EXPECT_EQ(s.top, c.search.top) << c.what;
        EXPECT_EQ(s.right, c.search.right) << c.what;
        EXPECT_EQ(s.bottom, c.search.bottom) << c.what;
    }
}

// The form library may report (and clear) a line wider and thicker than the
// search: its runs are whole runs of the page. Whatever it reports, the
// search it is given lies inside the region and no pixel outside the region
// changes, at either pair of edges; without memory to keep those pixels the
// line stays and the answer is 4.
TEST_F(RulesTest, UnderlineSearchAndErasureStayInsideTheRegion) {
    struct Case {
        const char* what;
        std::vector<int> ruleRows;
        Rect region;
        ZuzeziLine found;
        bool memory;
    };
    // Line rows 4..12 of a 48 x 20 page, characters in columns 4..43.
    const Case cases[] = {
        {"right and bottom edges", {-1}, {0, 2, 44, 14}, FoundLine(0, 11, 48, 16), true},
        {"left and top edges", {0}, {4, 4, 48, 20}, FoundLine(0, 1, 48, 6), true},
        {"no memory to keep the outside", {-1}, {0, 2, 44, 14}, FoundLine(0, 11, 48, 16), false},
    };
    for (const Case& c : cases) {
        test::ResetFakeForm();
        LinePage lp(4, 8, c.ruleRows, 20);
        lp.page.fill(c.found.left, c.found.top, c.found.right, c.found.bottom);
        const DrawnImage before = lp.page;
        FakeForm().lines = {c.found};
        if (!c.memory) gate::FailRequest(0);
        EXPECT_EQ(lp.RunIn(c.region, 60), c.memory ? 0 : RECOG_NO_MEMORY) << c.what;
        gate::Reset();
        ASSERT_EQ(FakeForm().detections.size(), 1u) << c.what;
        const Rect& s = FakeForm().detections[0].search;
        EXPECT_TRUE(s.left >= c.region.left && s.top >= c.region.top && s.right <= c.region.right &&
                    s.bottom <= c.region.bottom)
            << c.what << ": search " << s.left << "," << s.top << "," << s.right << "," << s.bottom;
        const Rect& r = c.region;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 48; ++x) {
                const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                const bool inBox = x >= c.found.left && x < c.found.right && y >= c.found.top && y < c.found.bottom;
                const bool erased = c.memory && inside && inBox;
                EXPECT_EQ(lp.page.ink(x, y), erased ? false : before.ink(x, y))
                    << c.what << " at " << x << "," << y << "\n" << lp.page.picture();
            }
        }
        EXPECT_EQ(FakeForm().sequence, c.memory ? "DER" : "DR") << c.what;
    }
}

TEST_F(RulesTest, UnderlinedLineLosesItsUnderlineAndKeepsItsCharacters) {
    // Rows 4..11; the underline is row 11. Of the two lines found under it
    // the one shorter than twice the thickness stays. (The fake clears the
    // whole box of the line it erases.)
    LinePage lp(4, 8, {-1}, 16);
    LinePage plain(4, 8, {}, 16);
    plain.page.fill(4, 11, 44, 12, false);
    FakeForm().lines = {FoundLine(30, 11, 45, 12), FoundLine(4, 11, 44, 12)};
    lp.Run(60);
    ASSERT_EQ(FakeForm().erasures.size(), 1u);
    EXPECT_EQ(FakeForm().erasures[0].index, 1);
    EXPECT_EQ(FakeForm().sequence, "DER");
    EXPECT_EQ(lp.page.text(), plain.page.text()) << lp.page.picture();
}

TEST_F(RulesTest, NothingIsErasedWhenTheDetectionFails) {
    LinePage lp(4, 8, {-1}, 16);
    const auto before = lp.page.bytes();
    FakeForm().lines = {FoundLine(4, 11, 44, 12)};
    FakeForm().detectStatus = ZUZEZI_STATUS_BAD_ARGUMENT;
    lp.Run(60);
    EXPECT_EQ(FakeForm().sequence, "DR");
    EXPECT_EQ(lp.page.bytes(), before);
}

// Specks: 8-connected ink of at most 3 x 3 pixels with two blank pixels all
// around goes; anything larger, or within two pixels of other ink (a dot
// beside its stroke), stays. Only the region (columns 1 .. 28, rows 1 .. 10)
// is read and changed: the ink at its corners and right of it is outside.
TEST(SpeckErasure, OnlyLoneInkOfThreePixelsOrLessGoes) {
    const std::vector<std::string> drawn = {
        "#..............................",
        "..#....##......###.............",
        "...............###.............",
        ".......##......###.............",
        "....................####.......",
        "..####.........................",
        "..####.......#.#...........#.##",
        "..####.........................",
        "..####................#........",
        ".....................#.........",
        "....................#..........",
        "#..............................",
    };
    const std::vector<std::string> expected = {
        "#..............................",
        ".......##......................",
        "...............................",
        ".......##......................",
        "....................####.......",
        "..####.........................",
        "..####.......#.#.............##",
        "..####.........................",
        "..####.........................",
        "...............................",
        "...............................",
        "#..............................",
    };
    DrawnImage page(drawn);
    RegionContext ctx = ContextFor(page, Rect{1, 1, 29, 11});
    EXPECT_EQ(EraseRegionSpecks(&ctx), 4);
    EXPECT_EQ(page.text(), expected) << page.picture();
}

// Ink rectangles drawn on a page, and whether the speck erasure must take
// each away.
struct SpeckInk {
    int left, top, right, bottom;
    bool erased;
};

// Draws `ink` on a blank page, erases the specks of `region` and expects
// exactly the rectangles marked erased gone, `specks` of them counted.
void ExpectSpecksErased(int width, int height, const std::vector<SpeckInk>& ink, const Rect& region, int specks,
                        int direction = RECOG_HORIZONTAL) {
    DrawnImage page(width, height);
    for (const SpeckInk& p : ink) page.fill(p.left, p.top, p.right, p.bottom);
    DrawnImage expected = page;
    for (const SpeckInk& p : ink) {
        if (p.erased) expected.fill(p.left, p.top, p.right, p.bottom, false);
    }
    RegionContext ctx = ContextFor(page, region, direction);
    EXPECT_EQ(EraseRegionSpecks(&ctx), specks);
    EXPECT_EQ(page.text(), expected.text()) << page.picture();
}

// The same rule across 64-pixel words on a page of 200 columns (25 bytes a
// row, so the last word is cut by the row's end) with the region's edges in
// the first and the last word: specks that straddle a word boundary, lie in
// a middle word or in the cut last word go (each word against the word
// above it, not its neighbour); ink two pixels away in the next
// word keeps a dot, and a run of four across a boundary stays.
TEST(SpeckErasure, SpecksAcrossWordBoundariesAndInTheCutLastWord) {
    ExpectSpecksErased(200, 12,
                       {
                           {63, 2, 65, 3, true},       // straddles the first and the second word
                           {127, 5, 129, 6, true},     // straddles two middle words, and one row lower
                           {128, 6, 129, 7, true},
                           {190, 3, 193, 4, true},     // three wide in the last word
                           {194, 8, 195, 9, true},     // in the last word's bytes past the row's end
                           {100, 9, 101, 10, true},    // below blank, while the next word has ink above the same bit
                           {164, 5, 168, 9, false},
                           {60, 5, 64, 9, false},      // a block ending at the word boundary ...
                           {65, 6, 66, 7, false},      // ... with a dot two pixels away in the next word
                           {126, 10, 130, 11, false},  // four across a boundary
                           {1, 6, 2, 7, false},        // left of the region
                           {198, 6, 199, 7, false},    // right of the region
                       },
                       Rect{3, 0, 197, 12}, 5);
}

// A page of 21 words a row, whose middle words 1 .. 19 are passed four at
// a time while none holds ink with blank above it: a speck in the region's
// top row, in the last word of a block, in the first word after a passed
// block, in the last pixel of a block, in the words left over after the
// blocks, and one under ink of the row above in the same word go; a block
// of 4 x 4 amid them stays.
TEST(SpeckErasure, SpecksInEveryPlaceOfTheWordBlocksGo) {
    ExpectSpecksErased(1340, 16,
                       {
                           {140, 0, 142, 1, true},      // word 2, in the region's top row
                           {574, 4, 576, 6, true},      // word 8, the second block's last
                           {576, 9, 577, 10, true},     // word 9, right after the second block
                           {1087, 12, 1088, 13, true},  // word 16, the fourth block's last pixel
                           {1100, 4, 1103, 5, true},    // word 17, left over, in the rows of the speck in word 8
                           {1250, 13, 1251, 16, true},  // word 19, the last inner word, at the page's bottom
                           {780, 2, 784, 3, false},     // word 12: a stroke above ...
                           {788, 5, 789, 6, true},      // ... and a speck under it in the same word
                           {900, 7, 904, 11, false},    // word 14: four by four
                       },
                       Rect{5, 0, 1335, 16}, 7);
}

// A line of small glyphs broken by a light threshold at low resolution:
// strokes and stroke pieces along rows 10-19. A piece with ink that is no
// speck within 20 pixels on both sides along the line lies inside it and
// stays; a piece whose only neighbour on one side is another speck (the
// line's first pieces) goes, as do specks in the blank rows around the line
// and after its end. Vertical text: the same drawing turned, along the
// columns.
TEST(SpeckErasure, PiecesOfBrokenGlyphsInsideALineStay) {
    const std::vector<SpeckInk> line = {
        {30, 12, 32, 14, true},    // the line's first piece: nothing before it
        {38, 11, 40, 13, true},    // only a speck before it: judged without the specks
        {52, 10, 54, 20, false},   // a stroke
        {62, 15, 64, 16, false},   // between two strokes
        {70, 10, 72, 20, false},   // a stroke
        {80, 14, 81, 15, false},   // the stroke left of it, a piece 12 to the right
        {93, 14, 95, 16, false},   // a last piece ...
        {100, 10, 101, 20, false}, // ... before the line's last stroke
        {60, 3, 62, 5, true},      // above the line
        {75, 26, 76, 27, true},    // below it
        {108, 12, 110, 14, true},  // after its end
    };
    ExpectSpecksErased(130, 32, line, Rect{0, 0, 130, 32}, 5);
    std::vector<SpeckInk> turned;
    for (const SpeckInk& p : line) turned.push_back(SpeckInk{p.top, p.left, p.bottom, p.right, p.erased});
    ExpectSpecksErased(32, 130, turned, Rect{0, 0, 32, 130}, 5, RECOG_VERTICAL);

    // The specks are gathered before any is erased: when the list cannot
    // grow the page is left as it came.
    DrawnImage page(130, 32);
    for (const SpeckInk& p : line) page.fill(p.left, p.top, p.right, p.bottom);
    const std::vector<std::string> before = page.text();
    RegionContext ctx = ContextFor(page, Rect{0, 0, 130, 32});
    gate::FailRequest(0);
    EXPECT_EQ(EraseRegionSpecks(&ctx), -1);
    gate::Reset();
    EXPECT_EQ(page.text(), before);
}

}  // namespace
}  // namespace vorudizo
