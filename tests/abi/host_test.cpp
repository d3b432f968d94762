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

TEST(SharedLibraryHost, BadRequestsGetTheDocumentedStatus) {
    EXPECT_EQ(RecogOneRegion(nullptr), RECOG_BAD_REQUEST);
    EXPECT_EQ(RecogStart(nullptr), RECOG_BAD_REQUEST);
}

}  // namespace
}  // namespace vorudizo::test
