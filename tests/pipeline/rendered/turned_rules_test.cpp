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

const char* const kTexts[] = {"国境の長いトンネルを抜けると雪国であった", "夜の底が白くなった信号所に汽車が止まった",
                              "向側の座席から娘が立って来て島村の前の", "ガラス窓を落した雪の冷気が流れこんだ"};

// Renders kTexts[i] as line i at `lead` along and v0(i) across; false (with
// *why) when the font is missing. ink[i] is each line's ink across, along[i]
// its ink along, in writing coordinates.
template <class V0>
bool DrawLines(WritingPage* w, int em, int lead, V0 v0, std::vector<std::pair<int, int>>* ink,
               std::vector<std::pair<int, int>>* along, std::string* why) {
    const bool vertical = w->vertical;
    ink->assign(4, {1 << 30, 0});
    along->assign(4, {1 << 30, 0});
    for (int i = 0; i < 4; ++i) {
        test::RenderedLine line;
        if (!test::RenderLineIn(test::NotoSansJapanese(), kTexts[i], vertical, em, 0, &line, why)) return false;
        for (int y = 0; y < line.page.height(); ++y)
            for (int x = 0; x < line.page.width(); ++x) {
                if (!line.page.ink(x, y)) continue;
                // Vertical: x runs across the column to the left, y along it.
                const int u = lead + (vertical ? y : x);
                const int v = v0(i) + (vertical ? line.page.width() - 1 - x : y);
                w->Set(u, v);
                (*ink)[i] = {std::min((*ink)[i].first, v), std::max((*ink)[i].second, v + 1)};
                (*along)[i] = {std::min((*along)[i].first, u), std::max((*along)[i].second, u + 1)};
            }
    }
    return true;
}

// Runs the page as one region and checks that exactly the four lines come
// back, in reading order, each within a few pixels of its own ink across
// and, when `along` is given, along (the rules and frames left outside).
void ExpectLinesOfTheirInk(WritingPage& w, const std::vector<std::pair<int, int>>& ink,
                           const std::vector<std::pair<int, int>>* along, const std::string& what) {
    const bool vertical = w.vertical;
    test::RecordingHost host;
    RegionRequest request = test::MakeRequest(w.page, vertical ? RECOG_VERTICAL : RECOG_HORIZONTAL);
    request.callbacks = host.Callbacks();
    ASSERT_EQ(RecogOneRegion(&request), 0) << what;
    const auto marks = host.Of(test::HostEvent::Mark);
    ASSERT_EQ(marks.size(), 4u) << what << ": " << host.Sequence();
    for (int i = 0; i < 4; ++i) {
        const int lo = vertical ? w.page.width() - marks[i].c : marks[i].b;
        const int hi = vertical ? w.page.width() - marks[i].a : marks[i].d;
        EXPECT_NEAR(lo, ink[i].first, 3) << what << " line " << i;
        EXPECT_NEAR(hi, ink[i].second, 3) << what << " line " << i;
        if (along == nullptr) continue;
        EXPECT_NEAR(vertical ? marks[i].b : marks[i].a, (*along)[i].first, 3) << what << " line " << i;
        EXPECT_NEAR(vertical ? marks[i].d : marks[i].c, (*along)[i].second, 3) << what << " line " << i;
    }
}

TEST(TurnedRulesBetweenLines, AreNeverLines) {
    DirevadiStartParams params{};
    params.base.word0 = sizeof params;
    params.base.word2 = DIREVADI_ENGINE_GETA;
    ASSERT_EQ(RecogStart(&params.base), 0);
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
                std::vector<std::pair<int, int>> ink, along;
                std::string why;
                if (!DrawLines(&w, em, lead, [&](int i) { return margin + gap + i * pitch; }, &ink, &along, &why))
                    GTEST_SKIP() << why;
                // A rule midway in every gap and beside the outer lines, over the lines' length.
                for (int i = 0; i <= 4; ++i) {
                    const int v = margin + gap / 2 + i * pitch - 1 - drift / 2;
                    for (int u = lead - 10; u < lead + length + 10; ++u)
                        for (int k = 0; k < 3; ++k) w.Set(u, v + drift * (u - lead + 10) / (length + 20) + k);
                }
                const std::string what = std::string(vertical ? "vertical" : "horizontal") + " em " +
                                         std::to_string(em) + " drift " + std::to_string(drift);

                ExpectLinesOfTheirInk(w, ink, nullptr, what);
            }
        }
    }
    EXPECT_EQ(RecogEnd(), 0);
}

// A frame around the lines, turned as a slanted scan leaves it: its sides
// lean across the profile and fill no entry, so only its two ends are seen
// as rules across the text. The sides are frame too: no line runs into
// them or becomes one, in both directions and both ways of turning.
TEST(TurnedFrame, IsNeverPartOfALine) {
    DirevadiStartParams params{};
    params.base.word0 = sizeof params;
    params.base.word2 = DIREVADI_ENGINE_GETA;
    ASSERT_EQ(RecogStart(&params.base), 0);
    for (bool vertical : {true, false}) {
        for (int em : {28, 40}) {
            for (int turn : {-1, 1}) {
                const int gap = em * 3 / 5, pitch = em + gap, length = 20 * em;
                // The frame's sides along drift across by 1/30 of their
                // length (1.9 degrees) and its ends along by as much over
                // theirs; the turned frame stays 12 pixels off the text.
                const int thick = 2, lead = 60, margin = 60;
                const int textAcross = 4 * pitch - gap;
                const int drift = turn * (length + 100) / 30, tilt = -turn * (textAcross + 40) / 30;
                const int roomAlong = 12 + std::abs(tilt) / 2, roomAcross = 12 + std::abs(drift) / 2;
                const int run = length + 2 * roomAlong, across = textAcross + 2 * roomAcross;
                const int acrossAll = 2 * margin + across, alongAll = 2 * lead + run;
                WritingPage w{vertical ? test::DrawnImage(acrossAll, alongAll) : test::DrawnImage(alongAll, acrossAll),
                              vertical};
                std::vector<std::pair<int, int>> ink, along;
                std::string why;
                if (!DrawLines(&w, em, lead + roomAlong, [&](int i) { return margin + roomAcross + i * pitch; }, &ink,
                               &along, &why))
                    GTEST_SKIP() << why;
                // Frame point a along, c across from the frame's corner, turned.
                auto frame = [&](int a, int c) {
                    w.Set(lead + a + tilt * c / across - tilt / 2, margin + c + drift * a / run - drift / 2);
                };
                for (int k = 0; k < thick; ++k) {
                    for (int a = 0; a < run; ++a) {
                        frame(a, k);
                        frame(a, across - k);
                    }
                    for (int c = 0; c <= across; ++c) {
                        frame(k, c);
                        frame(run - 1 - k, c);
                    }
                }
                const std::string what = std::string(vertical ? "vertical" : "horizontal") + " em " +
                                         std::to_string(em) + " turn " + std::to_string(turn);

                ExpectLinesOfTheirInk(w, ink, &along, what);
            }
        }
    }
    EXPECT_EQ(RecogEnd(), 0);
}

}  // namespace
}  // namespace vorudizo
