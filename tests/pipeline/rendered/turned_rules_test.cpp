// Lines of real glyphs with a printed rule between every two of them and
// beside the first and the last, the rules turned a little as a slanted
// scan leaves them: a rule 3 pixels wide that drifts across over its length
// fills more entries of the profile than its width, enough to pass for a
// thin line of text. Every line comes back as one line bounded by its own
// text, and no rule becomes a line, in both directions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "drawn_image.h"
#include "direvadi.h"
#include "recording_host.h"
#include "rendered_text.h"
#include "vorudizo.h"

namespace vorudizo {
namespace {

// A page seen in writing coordinates: u along the lines, v across them from
// the first line on (vertical: columns right to left from the right edge).
struct WritingPage {
    test::DrawnImage page;
    bool vertical;
    void Set(int u, int v) {
        if (vertical) {
            page.set(page.width() - 1 - v, u);
        } else {
            page.set(u, v);
        }
    }
};

TEST(TurnedRulesBetweenLines, AreNeverLines) {
    DirevadiStartParams params{};
    params.base.word0 = sizeof params;
    params.base.word2 = DIREVADI_ENGINE_GETA;
    ASSERT_EQ(RecogStart(&params.base), 0);
    const char* texts[] = {"国境の長いトンネルを抜けると雪国であった", "夜の底が白くなった信号所に汽車が止まった",
                           "向側の座席から娘が立って来て島村の前の", "ガラス窓を落した雪の冷気が流れこんだ"};
    // Loose lines, a gap of one em, and rules drifting 0.6 em across their
    // length (1.7 degrees): thicker in the profile than half an em, yet
    // clear of the text.
    for (bool vertical : {true, false}) {
        for (int em : {30, 44}) {
            for (int drift : {-(em * 3 / 5), em * 3 / 5}) {
                const int gap = em, pitch = em + gap, margin = 60 + std::abs(drift);
                // A wide margin before the lines along: a profile's line box
                // may span the whole region along, margins and all.
                const int length = 20 * em, lead = 5 * em;
                const int acrossAll = 2 * margin + 4 * pitch + gap;
                WritingPage w{vertical ? test::DrawnImage(acrossAll, lead + length + 60)
                                       : test::DrawnImage(lead + length + 60, acrossAll),
                              vertical};
                // Each line's ink across, in writing coordinates.
                std::vector<std::pair<int, int>> ink(4, {acrossAll, 0});
                for (int i = 0; i < 4; ++i) {
                    test::RenderedLine line;
                    std::string why;
                    if (!test::RenderLineIn(test::NotoSansJapanese(), texts[i], vertical, em, 0, &line, &why))
                        GTEST_SKIP() << why;
                    const int v0 = margin + gap + i * pitch;
                    for (int y = 0; y < line.page.height(); ++y)
                        for (int x = 0; x < line.page.width(); ++x) {
                            if (!line.page.ink(x, y)) continue;
                            // Vertical: x runs across the column to the left, y along it.
                            const int u = lead + (vertical ? y : x);
                            const int v = v0 + (vertical ? line.page.width() - 1 - x : y);
                            w.Set(u, v);
                            ink[i].first = std::min(ink[i].first, v);
                            ink[i].second = std::max(ink[i].second, v + 1);
                        }
                }
                // A rule midway in every gap and beside the outer lines, over the lines' length.
                for (int i = 0; i <= 4; ++i) {
                    const int v = margin + gap / 2 + i * pitch - 1 - drift / 2;
                    for (int u = lead - 10; u < lead + length + 10; ++u)
                        for (int k = 0; k < 3; ++k) w.Set(u, v + drift * (u - lead + 10) / (length + 20) + k);
                }
                const std::string what = std::string(vertical ? "vertical" : "horizontal") + " em " +
                                         std::to_string(em) + " drift " + std::to_string(drift);

                test::RecordingHost host;
                RegionRequest request = test::MakeRequest(w.page, vertical ? RECOG_VERTICAL : RECOG_HORIZONTAL);
                request.callbacks = host.Callbacks();
                ASSERT_EQ(RecogOneRegion(&request), 0) << what;
                const auto marks = host.Of(test::HostEvent::Mark);
                ASSERT_EQ(marks.size(), 4u) << what << ": " << host.Sequence();
                // Marks come in reading order; each lies within a few
                // pixels of its line's ink across (the rules left outside).
                for (int i = 0; i < 4; ++i) {
                    const int lo = vertical ? w.page.width() - marks[i].c : marks[i].b;
                    const int hi = vertical ? w.page.width() - marks[i].a : marks[i].d;
                    EXPECT_NEAR(lo, ink[i].first, 3) << what << " line " << i;
                    EXPECT_NEAR(hi, ink[i].second, 3) << what << " line " << i;
                }
            }
        }
    }
    EXPECT_EQ(RecogEnd(), 0);
}

}  // namespace
}  // namespace vorudizo
