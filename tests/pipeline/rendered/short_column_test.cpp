// A short line of real glyphs alone on a large blank region, as sparse pages
// have them: a few characters give the line's measurements little to go
// on, and a character of separate strokes (川) leaves blank lanes along the
// line between its strokes. The line comes back where it stands, as one
// line holding all its ink. The region runs through the shared library with
// the cut library's default engine, whose answers the splits ask for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drawn_image.h"
#include "direvadi.h"
#include "recording_host.h"
#include "rendered_text.h"
#include "vorudizo.h"

namespace vorudizo {
namespace {

test::Font NotoSerif() { return test::Font{VORUDIZO_TEST_CJK_SERIF_FONT, "Noto Serif CJK JP", "fonts-noto-cjk"}; }

struct InkCount {
    Rect box;
    int pixels;
};

InkCount Ink(const test::DrawnImage& page) {
    InkCount ink{{page.width(), page.height(), 0, 0}, 0};
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.ink(x, y)) {
                ink.box.left = std::min(ink.box.left, x);
                ink.box.top = std::min(ink.box.top, y);
                ink.box.right = std::max(ink.box.right, x + 1);
                ink.box.bottom = std::max(ink.box.bottom, y + 1);
                ++ink.pixels;
            }
    return ink;
}

TEST(ShortLineOnALargeRegion, ComesBackInPlaceAsOneLine) {
    DirevadiStartParams params{};
    params.base.word0 = sizeof params;
    params.base.word2 = DIREVADI_ENGINE_GETA;
    ASSERT_EQ(RecogStart(&params.base), 0);
    struct Case {
        test::Font font;
        const char* text;
        bool vertical;
    };
    const Case cases[] = {
        {NotoSerif(), "行く川の", true},
        {test::NotoSansJapanese(), "行く川の", true},
        {NotoSerif(), "彼らは夜", true},
        {NotoSerif(), "行く川の", false},
    };
    for (const Case& c : cases) {
        for (int em = 40; em <= 64; ++em) {
            test::RenderedLine line;
            std::string why;
            if (!test::RenderLineIn(c.font, c.text, c.vertical, em, 0, &line, &why)) GTEST_SKIP() << why;
            // The text 615 pixels in and 804 down on a region 2,511 pixels
            // across its lines and 1,400 along them.
            test::DrawnImage page = c.vertical ? test::DrawnImage(2511, 1400) : test::DrawnImage(1400, 2511);
            for (int y = 0; y < line.page.height(); ++y)
                for (int x = 0; x < line.page.width(); ++x)
                    if (line.page.ink(x, y)) page.set(615 + x, 804 + y);
            const InkCount drawn = Ink(page);
            const std::string what =
                std::string(c.font.family) + " " + c.text + (c.vertical ? " vertical " : " horizontal ") + std::to_string(em);

            test::RecordingHost host;
            RegionRequest request = test::MakeRequest(page, c.vertical ? RECOG_VERTICAL : RECOG_HORIZONTAL);
            request.callbacks = host.Callbacks();
            ASSERT_EQ(RecogOneRegion(&request), 0) << what;
            // Specks of a pixel or two may go; the text is neither moved
            // nor straightened.
            const InkCount left = Ink(page);
            EXPECT_LE(drawn.pixels - left.pixels, 4) << what;
            const auto marks = host.Of(test::HostEvent::Mark);
            ASSERT_EQ(marks.size(), 1u) << what << ": " << host.Sequence();
            EXPECT_EQ(marks[0].a, left.box.left) << what;
            EXPECT_EQ(marks[0].b, left.box.top) << what;
            EXPECT_EQ(marks[0].c, left.box.right) << what;
            EXPECT_EQ(marks[0].d, left.box.bottom) << what;
        }
    }
    EXPECT_EQ(RecogEnd(), 0);
}

}  // namespace
}  // namespace vorudizo
