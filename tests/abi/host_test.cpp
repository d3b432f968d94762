// The shared library seen from a host: linked against libvorudizo.so and the
// stand-in cut library, the single-character mode delivers one line mark and
// one U+3013 character with the region's box.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "drawn_image.h"
#include "recording_host.h"
#include "text_page.h"
#include "vorudizo.h"

namespace vorudizo::test {
namespace {

TEST(SharedLibraryHost, SingleCharacterModeDeliversOneMarkAndOneCharacter) {
    DrawnImage page({
        "..........",
        "..####....",
        "..#..#....",
        "..####....",
        "..........",
    });
    StartParams start = {sizeof(StartParams), 0, 0};
    ASSERT_EQ(RecogStart(&start), RECOG_OK);
    RecordingHost host;
    RegionRequest request = MakeRequest(page, Rect{2, 1, 6, 4});
    request.callbacks = host.Callbacks();
    EXPECT_EQ(RecogOneRegionEx(&request, 1, 1), RECOG_OK);
    EXPECT_EQ(host.Sequence(), "P0:1 M P1:1 C P2:0");
    const auto chars = host.Of(HostEvent::Char);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].code, 0x3013);
    EXPECT_EQ(chars[0].a, 2);
    EXPECT_EQ(chars[0].b, 1);
    EXPECT_EQ(chars[0].c, 6);
    EXPECT_EQ(chars[0].d, 4);
    EXPECT_EQ(RecogEnd(), 0);
}

// Four 6 x 6 blocks 4 apart along a line, drawn across or down the page.
DrawnImage FourBlocks(bool vertical) {
    DrawnImage page(vertical ? 12 : 44, vertical ? 44 : 12);
    for (int i = 0; i < 4; ++i) {
        const int a = 2 + i * 10;
        if (vertical) {
            page.fill(3, a, 9, a + 6);
        } else {
            page.fill(a, 3, a + 6, 9);
        }
    }
    return page;
}

TEST(SharedLibraryHost, SingleLineModeDeliversOneMarkThenTheSegmentsInReadingOrder) {
    for (int direction : {RECOG_HORIZONTAL, RECOG_VERTICAL}) {
        DrawnImage page = FourBlocks(direction == RECOG_VERTICAL);
        RecordingHost host;
        RegionRequest request = MakeRequest(page, direction);
        request.callbacks = host.Callbacks();
        ASSERT_EQ(RecogOneRegionEx(&request, 1, 0), RECOG_OK);
        EXPECT_EQ(host.Sequence(), "P0:1 M C C C P1:1 C P2:0") << direction;
        const auto chars = host.Of(HostEvent::Char);
        ASSERT_EQ(chars.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            const int along = direction == RECOG_VERTICAL ? chars[i].b : chars[i].a;
            EXPECT_EQ(along, 2 + i * 10) << direction << " char " << i;
            EXPECT_EQ(chars[i].code, 0x3013);
        }
    }
}

TEST(SharedLibraryHost, RegionModeDeliversEachLineAfterItsMark) {
    // Two lines of three 20-pixel blocks, and the same page turned.
    for (int direction : {RECOG_HORIZONTAL, RECOG_VERTICAL}) {
        const bool vertical = direction == RECOG_VERTICAL;
        DrawnImage page(vertical ? 70 : 100, vertical ? 100 : 70);
        for (int l = 0; l < 2; ++l) {
            for (int c = 0; c < 3; ++c) {
                const int a = 5 + c * 30, b = 5 + l * 35;
                if (vertical) {
                    page.fill(65 - b - 20, a, 65 - b, a + 20);
                } else {
                    page.fill(a, b, a + 20, b + 20);
                }
            }
        }
        RecordingHost host;
        RegionRequest request = MakeRequest(page, direction);
        request.callbacks = host.Callbacks();
        ASSERT_EQ(RecogOneRegion(&request), RECOG_OK);
        EXPECT_EQ(host.Sequence(), "P0:2 M C C P1:1 C M C C P1:2 C P2:0") << direction;
        const auto marks = host.Of(HostEvent::Mark);
        ASSERT_EQ(marks.size(), 2u);
        if (vertical) {
            EXPECT_GT(marks[0].a, marks[1].a) << "columns come right to left";
        } else {
            EXPECT_LT(marks[0].b, marks[1].b) << "lines come top to bottom";
        }
    }
}

TEST(SharedLibraryHost, TallRegionsAreCutAtTheirLinePitchInReadingOrder) {
    // 20 lines of 22-pixel characters every 32 pixels: 646 rows (columns),
    // past the extent from which lines are found by their pitch.
    for (int direction : {RECOG_HORIZONTAL, RECOG_VERTICAL}) {
        const TextPage text{20, 12, 22, 6, 10, 8, direction == RECOG_VERTICAL};
        ASSERT_GE(text.Across(), 500);
        DrawnImage page = text.Draw();
        RecordingHost host;
        RegionRequest request = MakeRequest(page, direction);
        request.callbacks = host.Callbacks();
        ASSERT_EQ(RecogOneRegion(&request), RECOG_OK) << direction;
        const auto marks = host.Of(HostEvent::Mark);
        ASSERT_EQ(marks.size(), 20u) << direction;
        for (int l = 0; l < 20; ++l) {
            if (direction == RECOG_VERTICAL) {
                EXPECT_EQ(marks[l].c, text.Across() - text.LineStart(l)) << "column " << l << " right edge";
            } else {
                EXPECT_EQ(marks[l].b, text.LineStart(l)) << "line " << l << " top";
            }
        }
        EXPECT_EQ(host.Of(HostEvent::Char).size(), 240u) << direction;
    }
}

// Outlined 12 x 10 characters with a middle stroke, as text has light and
// heavy rows.
void DrawCharacter(DrawnImage& page, int x, int top) {
    page.fill(x, top, x + 10, top + 12);
    page.fill(x + 2, top + 2, x + 4, top + 10, false);
    page.fill(x + 6, top + 2, x + 8, top + 10, false);
}

TEST(SharedLibraryHost, RuleBesideTheTextIsErasedAndTheLinesAreFound) {
    // Sixteen lines every 20 rows and a 2-pixel rule down all 320 rows: no
    // row of the page is blank until the rule is gone.
    DrawnImage page(120, 320);
    for (int top = 4; top + 12 <= 320; top += 20)
        for (int x = 16; x + 10 <= 116; x += 14) DrawCharacter(page, x, top);
    DrawnImage text = page;
    page.fill(4, 0, 6, 320);
    for (int y = 0; y < page.height(); ++y) ASSERT_TRUE(page.ink(4, y));
    // An inked last row is left out of the region, so the rule's pixels in
    // row 319 stay.
    text.fill(4, 319, 6, 320);

    RecordingHost host;
    RegionRequest request = MakeRequest(page);
    request.callbacks = host.Callbacks();
    ASSERT_EQ(RecogOneRegion(&request), RECOG_OK);
    EXPECT_EQ(host.Of(HostEvent::Mark).size(), 16u) << host.Sequence();
    EXPECT_EQ(page.text(), text.text()) << "the rule's pixels are gone and the text is as it was";
}

TEST(SharedLibraryHost, UnderlinedLineLosesItsUnderlineAndKeepsItsCharacters) {
    // Five characters in rows 2..17, one with a descender down to the
    // underline in rows 20 and 21 that holds them in one line.
    DrawnImage page(140, 30);
    for (int i = 0; i < 5; ++i) {
        const int x = 6 + 22 * i;
        page.fill(x, 2, x + 16, 4);
        page.fill(x, 16, x + 16, 18);
        page.fill(x, 2, x + 2, 18);
        page.fill(x + 14, 2, x + 16, 18);
        page.fill(x + 7, 4, x + 9, 16);
    }
    page.fill(36, 18, 38, 20);
    DrawnImage expected = page;
    page.fill(4, 20, 115, 22);
    expected.fill(36, 20, 38, 22);  // under the descender the underline stays

    RecordingHost host;
    RegionRequest request = MakeRequest(page);
    request.callbacks = host.Callbacks();
    ASSERT_EQ(RecogOneRegion(&request), RECOG_OK);
    EXPECT_EQ(page.text(), expected.text()) << page.picture();
    EXPECT_EQ(host.Of(HostEvent::Char).size(), 5u) << host.Sequence();
}

// The pixels of `page` outside `region` that differ from `before`, as
// "(x,y)" entries.
std::string ChangedOutside(const DrawnImage& page, const DrawnImage& before, const Rect& region) {
    std::string changed;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const bool inside = x >= region.left && x < region.right && y >= region.top && y < region.bottom;
            if (!inside && page.ink(x, y) != before.ink(x, y))
                changed += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
    }
    return changed;
}

TEST(SharedLibraryHost, RulesAndUnderlinesAreErasedInsideTheRegionOnly) {
    // A line of five characters with an underline (or overline) that runs on
    // past the region's edges; the rule is three rows thick so that it can
    // also be cut by the region's top or bottom edge.
    struct Case {
        const char* what;
        int ruleTop;  // rows ruleTop .. ruleTop + 2
        Rect region;
    };
    const Case cases[] = {
        {"underline past the left and right edges", 20, {10, 1, 120, 27}},
        {"underline cut by the bottom edge", 20, {10, 1, 120, 22}},
        {"overline past the left and right edges", 0, {10, 0, 120, 20}},
        {"overline cut by the top edge", 0, {10, 2, 120, 20}},
        {"line ending at the right edge", 20, {0, 1, 114, 27}},
    };
    for (const Case& c : cases) {
        DrawnImage page(140, 28);
        for (int i = 0; i < 5; ++i) {
            const int x = 6 + 22 * i;
            page.fill(x, 4, x + 16, 6);
            page.fill(x, 16, x + 16, 18);
            page.fill(x, 4, x + 2, 18);
            page.fill(x + 14, 4, x + 16, 18);
        }
        // A stroke joins the rule to the line, as a descender (ascender) does.
        if (c.ruleTop > 4) {
            page.fill(36, 18, 38, c.ruleTop);
        } else {
            page.fill(36, c.ruleTop + 3, 38, 4);
        }
        page.fill(0, c.ruleTop, 140, c.ruleTop + 3);
        const DrawnImage before = page;
        RecordingHost host;
        RegionRequest request = MakeRequest(page, c.region);
        request.callbacks = host.Callbacks();
        ASSERT_EQ(RecogOneRegion(&request), RECOG_OK) << c.what;
        EXPECT_EQ(ChangedOutside(page, before, c.region), "") << c.what << "\n" << page.picture();
        // Inside the region the rule is gone away from the joining stroke.
        const int inside = std::max(c.ruleTop, c.region.top);
        EXPECT_FALSE(page.ink(60, inside)) << c.what << "\n" << page.picture();
    }
}

// A line of two 30-pixel characters `length` pixels apart end to end, from
// (5, 5) on, across or down the page.
DrawnImage LongLine(int length, bool vertical) {
    const int along = length + 10;
    DrawnImage page(vertical ? 40 : along, vertical ? along : 40);
    for (const int a : {5, 5 + length - 30}) {
        if (vertical) {
            page.fill(5, a, 35, a + 30);
        } else {
            page.fill(a, 5, a + 30, 35);
        }
    }
    return page;
}

TEST(SharedLibraryHost, LineBoxesAreExactUpToTheLargestRegionAndLargerRegionsAreRefused) {
    struct Case {
        int length;  // pixels from the first character's start to the last one's end
        int regionOffset;  // the region starts this far along the page
        int status;
    };
    const Case cases[] = {
        {40000, 0, RECOG_OK},
        {40000, 3, RECOG_OK},  // a region that starts past column 0 is measured from its own centre
        {65000, 0, RECOG_OK},
        {65530, 2, RECOG_REGION_TOO_LARGE},  // 65,538 pixels along
    };
    for (const Case& c : cases) {
        for (int direction : {RECOG_HORIZONTAL, RECOG_VERTICAL}) {
            const bool vertical = direction == RECOG_VERTICAL;
            DrawnImage page = LongLine(c.length, vertical);
            const int along = c.length + 10;
            Rect region = vertical ? Rect{0, c.regionOffset, 40, along} : Rect{c.regionOffset, 0, along, 40};
            if (c.status != RECOG_OK) region = vertical ? Rect{0, 0, 40, along} : Rect{0, 0, along, 40};
            RecordingHost host;
            RegionRequest request = MakeRequest(page, region, direction);
            request.callbacks = host.Callbacks();
            ASSERT_EQ(RecogOneRegion(&request), c.status) << c.length << " direction " << direction;
            const std::string what = std::to_string(c.length) + (vertical ? " vertical" : " horizontal");
            if (c.status != RECOG_OK) {
                EXPECT_TRUE(host.events().empty()) << what << ": " << host.Sequence();
                continue;
            }
            const auto marks = host.Of(HostEvent::Mark);
            ASSERT_EQ(marks.size(), 1u) << what << ": " << host.Sequence();
            const int end = 5 + c.length;
            EXPECT_EQ(marks[0].a, 5) << what;
            EXPECT_EQ(marks[0].b, 5) << what;
            EXPECT_EQ(marks[0].c, vertical ? 35 : end) << what;
            EXPECT_EQ(marks[0].d, vertical ? end : 35) << what;
            const auto chars = host.Of(HostEvent::Char);
            ASSERT_EQ(chars.size(), 2u) << what;
            EXPECT_EQ(vertical ? chars[1].d : chars[1].c, end) << what;
        }
    }
}

TEST(SharedLibraryHost, BadRequestsGetTheDocumentedStatus) {
    EXPECT_EQ(RecogOneRegion(nullptr), RECOG_BAD_REQUEST);
    EXPECT_EQ(RecogStart(nullptr), RECOG_BAD_REQUEST);
}

// The status texts come from the public header, without a fifth export:
// each status of the library has its own, any other value has none.
TEST(StatusText, EveryStatusOfTheLibraryHasItsOwnTextAndNoOtherValueHasOne) {
    const int statuses[] = {RECOG_OK,        RECOG_ANALYSIS_FAILED, RECOG_NO_LINE_CLASS, RECOG_TOO_MANY_LINES,
                            RECOG_NO_MEMORY, RECOG_CANCELLED,       RECOG_BAD_REQUEST,   RECOG_REGION_TOO_LARGE};
    std::set<std::string> texts;
    for (const int s : statuses) {
        ASSERT_NE(RecogStatusText(s), nullptr) << s;
        EXPECT_TRUE(texts.insert(RecogStatusText(s)).second) << s << " shares its text";
    }
    for (const int other : {5, 14, 16, -3, 0x100}) EXPECT_EQ(RecogStatusText(other), nullptr) << other;
}

}  // namespace
}  // namespace vorudizo::test
