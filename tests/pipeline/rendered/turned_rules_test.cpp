// Vertical columns of real glyphs with a printed rule between every two of
// them and beside the first and the last, the rules turned a little as a
// slanted scan leaves them: a rule 3 pixels wide that drifts across over its
// length fills more columns of the profile than its width, enough to pass
// for a thin line of text. Every column comes back as one line bounded by
// its own text, and no rule becomes a line.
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

// A rule `width` pixels wide from (x, top) down to (x + drift, bottom).
void DrawTurnedRule(test::DrawnImage* page, int x, int top, int bottom, int drift, int width) {
    for (int y = top; y < bottom; ++y) {
        const int at = x + drift * (y - top) / (bottom - top);
        for (int k = 0; k < width; ++k) page->set(at + k, y);
    }
}

TEST(TurnedRulesBetweenColumns, AreNeverLines) {
    DirevadiStartParams params{};
    params.base.word0 = sizeof params;
    params.base.word2 = DIREVADI_ENGINE_GETA;
    ASSERT_EQ(RecogStart(&params.base), 0);
    const char* texts[] = {"国境の長いトンネルを抜けると雪国であった", "夜の底が白くなった信号所に汽車が止まった",
                           "向側の座席から娘が立って来て島村の前の", "ガラス窓を落した雪の冷気が流れこんだ"};
    // Loose columns, a gap of one em, and rules drifting 0.6 em across
    // their length (1.7 degrees): thicker in the profile than half an em,
    // yet clear of the text.
    for (int em : {30, 36, 44}) {
        for (int drift : {-(em * 3 / 5), em * 3 / 5}) {
            const int gap = em;
            const int pitch = em + gap;
            std::vector<test::RenderedLine> columns(4);
            std::string why;
            for (int i = 0; i < 4; ++i)
                if (!test::RenderLineIn(test::NotoSansJapanese(), texts[i], true, em, 0, &columns[i], &why))
                    GTEST_SKIP() << why;
            const int top = 60, length = 20 * em;
            test::DrawnImage page(2 * 60 + 4 * pitch + gap + 2 * std::abs(drift), top + length + 60);
            // Columns right to left; ink boxes kept for the check.
            std::vector<Rect> ink(4, Rect{page.width(), page.height(), 0, 0});
            const int right = page.width() - 60 - std::abs(drift);
            for (int i = 0; i < 4; ++i) {
                const int x0 = right - (i + 1) * pitch;
                const test::DrawnImage& c = columns[i].page;
                for (int y = 0; y < c.height(); ++y)
                    for (int x = 0; x < c.width(); ++x)
                        if (c.ink(x, y)) {
                            page.set(x0 + x, top + y);
                            ink[i].left = std::min(ink[i].left, x0 + x);
                            ink[i].top = std::min(ink[i].top, top + y);
                            ink[i].right = std::max(ink[i].right, x0 + x + 1);
                            ink[i].bottom = std::max(ink[i].bottom, top + y + 1);
                        }
            }
            // A rule in every gap and beside the outer columns, midway, over the columns' length.
            for (int i = 0; i <= 4; ++i) {
                const int x = right - i * pitch - gap / 2 - 1 - drift / 2;
                DrawTurnedRule(&page, x, top - 10, top + length + 10, drift, 3);
            }
            const std::string what = "em " + std::to_string(em) + " drift " + std::to_string(drift);

            test::RecordingHost host;
            RegionRequest request = test::MakeRequest(page, RECOG_VERTICAL);
            request.callbacks = host.Callbacks();
            ASSERT_EQ(RecogOneRegion(&request), 0) << what;
            const auto marks = host.Of(test::HostEvent::Mark);
            ASSERT_EQ(marks.size(), 4u) << what << ": " << host.Sequence();
            // Marks come right to left, as the columns; each within a few
            // pixels of its column's ink (the rules' pixels left outside).
            for (int i = 0; i < 4; ++i) {
                EXPECT_NEAR(marks[i].a, ink[i].left, 3) << what << " column " << i;
                EXPECT_NEAR(marks[i].c, ink[i].right, 3) << what << " column " << i;
            }
        }
    }
    EXPECT_EQ(RecogEnd(), 0);
}

}  // namespace
}  // namespace vorudizo
