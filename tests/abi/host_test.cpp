// The shared library seen from a host: linked against libvorudizo.so and the
// stand-in cut library, the single-character mode delivers one line mark and
// one U+3013 character with the region's box.
#include <gtest/gtest.h>

#include "drawn_image.h"
#include "recording_host.h"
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

TEST(SharedLibraryHost, BadRequestsGetTheDocumentedStatus) {
    EXPECT_EQ(RecogOneRegion(nullptr), RECOG_BAD_REQUEST);
    EXPECT_EQ(RecogStart(nullptr), RECOG_BAD_REQUEST);
}

}  // namespace
}  // namespace vorudizo::test
