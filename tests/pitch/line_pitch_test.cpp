// Line-pitch estimation: on generated pages of regular lines the period is
// found within a row and every cut falls in a gap, with a cut in each gap; a
// page without ink fails; every allocation failure is reported and leaks
// nothing. The steps are pinned where a slip would move cuts silently: the
// end rules, the truncated running minimum, the cut filter, the scores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "generated_profile.h"
#include "base/memory.h"
#include "pitch/line_pitch.h"
#include "pitch/line_pitch_steps.h"

namespace vorudizo {
namespace {

using test::GeneratedProfile;
using test::GenerateTextProfile;
using test::TextPageShape;

constexpr double kPi = 3.14159265358979323846;

std::vector<int> Cuts(const int* cuts, int count) { return std::vector<int>(cuts, cuts + count); }

struct PitchCase {
    int lines;
    int period;
    int thickness;
    int jitter;
    int specks;
    unsigned seed;
};

TEST(EstimateLinePitch, FindsThePeriodAndCutsInEveryGapOfRegularLines) {
    const PitchCase cases[] = {
        {15, 36, 22, 0, 0, 1},  {15, 60, 48, 1, 30, 2}, {20, 28, 20, 0, 0, 3}, {24, 44, 30, 1, 40, 4},
        {28, 20, 14, 0, 0, 5},  {30, 52, 36, 1, 40, 6}, {36, 24, 18, 1, 30, 7}, {40, 20, 16, 0, 20, 8},
        {40, 60, 42, 1, 60, 9}, {18, 40, 32, 1, 20, 10},
    };
    for (const PitchCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, period " << c.period << ", thickness " << c.thickness
                                        << ", jitter " << c.jitter << ", specks " << c.specks);
        const GeneratedProfile page =
            GenerateTextProfile(TextPageShape{c.lines, c.period, c.thickness, c.jitter, c.specks, c.seed});
        ASSERT_GE(page.size(), 500);
        const std::int64_t live = gate::LiveBlocks();
        int* cuts = nullptr;
        int count = 0;
        int period = 0;
        ASSERT_EQ(EstimateLinePitch(page.entries.data(), page.size(), &cuts, &count, &period), PitchEstimate::Found);
        EXPECT_EQ(gate::LiveBlocks(), live + 1);  // only the cut array is handed out
        EXPECT_NEAR(period, c.period, 1);
        const std::vector<int> found = Cuts(cuts, count);
        for (int cut : found) {
            EXPECT_GE(cut, 0);
            EXPECT_LT(cut, page.size());
            EXPECT_FALSE(page.InBand(cut)) << "cut " << cut << " inside a line";
        }
        for (std::size_t i = 0; i + 1 < page.bands.size(); ++i) {
            const int from = page.bands[i].end;
            const int to = page.bands[i + 1].first;
            const bool cutInGap = std::any_of(found.begin(), found.end(), [&](int v) { return v >= from && v < to; });
            EXPECT_TRUE(cutInGap) << "no cut between rows " << from << " and " << to;
        }
        GateRelease(cuts);
    }
}

// The column profile of four columns of 23-pixel vertical text 38 apart on a
// region 585 columns wide (a rendered page): the leftmost column is short
// and faint, and a character two columns tall fills the gap between the two
// at the right. The cores of a pitch two or three times the true one hold
// the blank gaps between columns; in so faint a profile a fixed margin under
// the core's mean would see none of them as light, and such a pitch won.
TEST(EstimateLinePitch, FaintColumnsOfSmallTextKeepTheirOwnPitch) {
    const int ink[] = {
        7,   24,  44,  44,  38,  31,  31,  38,  37,  29,  44,  56,  52,  39,  43,  49,  27,  27,  29,  36,  15,  0,
        0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   10,  23,  36,  60,  115, 149,
        128, 118, 127, 108, 119, 127, 124, 110, 93,  115, 123, 76,  52,  37,  23,  0,   0,   0,   0,   0,   0,   0,
        0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   10,  49,  61,  95,  158, 148, 149, 130, 102, 127, 129, 133,
        139, 105, 112, 137, 142, 109, 94,  86,  50,  26,  30,  37,  36,  32,  21,  5,   8,   11,  13,  20,  49,  46,
        42,  34,  9,   9,   26,  60,  165, 163, 154, 144, 139, 150, 153, 152, 162, 147, 143, 160, 156, 160, 159, 130,
        145, 77,  18};
    constexpr int kFirst = 214;  // the first inked column
    std::vector<ProfileEntry> profile(585, ProfileEntry{0, 0, 0});
    for (std::size_t k = 0; k < sizeof ink / sizeof ink[0]; ++k) profile[kFirst + k].inkCount = ink[k];
    int* cuts = nullptr;
    int count = 0;
    int period = 0;
    ASSERT_EQ(EstimateLinePitch(profile.data(), 585, &cuts, &count, &period), PitchEstimate::Found);
    EXPECT_NEAR(period, 38, 2);
    const std::vector<int> found = Cuts(cuts, count);
    GateRelease(cuts);
    // The gap between the two short columns at the left, blank in every row.
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](int v) { return v >= 235 && v < 252; }));
}

TEST(EstimateLinePitch, APageWithoutInkFailsAndHandsOutNothing) {
    for (int n : {600, 1024, 1}) {
        std::vector<ProfileEntry> blank(n, ProfileEntry{0, 40, 40});
        int* cuts = reinterpret_cast<int*>(0x1);
        int count = -7;
        int period = -7;
        const std::int64_t live = gate::LiveBlocks();
        EXPECT_EQ(EstimateLinePitch(blank.data(), n, &cuts, &count, &period), PitchEstimate::NoPeak) << n;
        EXPECT_EQ(cuts, reinterpret_cast<int*>(0x1));
        EXPECT_EQ(count, -7);
        EXPECT_EQ(period, -7);
        EXPECT_EQ(gate::LiveBlocks(), live);
    }
}

TEST(EstimateLinePitch, EveryAllocationFailureIsReportedWithoutLeaks) {
    const GeneratedProfile page = GenerateTextProfile(TextPageShape{20, 30, 22, 1, 20, 11});
    const std::int64_t live = gate::LiveBlocks();
    gate::Reset();
    int* cuts = nullptr;
    int count = 0;
    int period = 0;
    ASSERT_EQ(EstimateLinePitch(page.entries.data(), page.size(), &cuts, &count, &period), PitchEstimate::Found);
    const std::vector<int> expected = Cuts(cuts, count);
    const int expectedPeriod = period;
    GateRelease(cuts);
    const auto requests = static_cast<std::int64_t>(gate::RequestCount());
    ASSERT_GT(requests, 5);
    for (std::int64_t n = 0; n < requests; ++n) {
        gate::Reset();
        gate::FailRequest(n);
        cuts = nullptr;
        count = -1;
        period = -1;
        EXPECT_EQ(EstimateLinePitch(page.entries.data(), page.size(), &cuts, &count, &period), PitchEstimate::NoMemory)
            << "request " << n;
        EXPECT_EQ(cuts, nullptr);
        EXPECT_EQ(count, -1);
        EXPECT_EQ(gate::LiveBlocks(), live) << "request " << n;
    }
    gate::Reset();
    ASSERT_EQ(EstimateLinePitch(page.entries.data(), page.size(), &cuts, &count, &period), PitchEstimate::Found);
    EXPECT_EQ(Cuts(cuts, count), expected);
    EXPECT_EQ(period, expectedPeriod);
    GateRelease(cuts);
}

TEST(PitchSteps, CountInkBlocksCountsLongSpansBetweenBlockEnds) {
    std::vector<double> s(100, 0.0);
    EXPECT_EQ(CountInkBlocks(s.data(), 100), 1);  // no ink
    s[50] = 3;
    EXPECT_EQ(CountInkBlocks(s.data(), 100), 1);  // one inked entry
    for (int i = 10; i < 20; ++i) s[i] = 4;
    for (int i = 40; i < 45; ++i) s[i] = 4;
    s[50] = 0;
    for (int i = 70; i < 90; ++i) s[i] = 4;
    // Positions 10, 19, 44, 89: spans 9, 25 and 45.
    EXPECT_EQ(CountInkBlocks(s.data(), 100), 2);
}

// q is a cosine of period 40 with valleys at 20, 60, ... 180 and peaks on
// both ends of its 201 entries.
std::vector<double> ValleyWave() {
    std::vector<double> q(201);
    for (int i = 0; i < 201; ++i) q[i] = 100 * std::cos(2 * kPi * i / 40);
    return q;
}

TEST(PitchSteps, CandidateCutsTakeTheValleysAndTheEndsBeyondFourFifthsOfAPitch) {
    const std::vector<double> q = ValleyWave();
    struct EndCase {
        int pitch;  // reach of the end rule: trunc(0.8 pitch)
        std::vector<int> cuts;
    };
    const EndCase cases[] = {
        {40, {20, 60, 100, 140, 180}},          // reach 32: both ends near enough
        {25, {20, 60, 100, 140, 180, 200}},     // reach 20: 20 - 20 is not beyond 0
        {24, {0, 20, 60, 100, 140, 180, 200}},  // reach 19
    };
    for (const EndCase& c : cases) {
        int* cuts = nullptr;
        int count = 0;
        ASSERT_EQ(FindCandidateCuts(q.data(), 201, c.pitch, &cuts, &count), 0);
        EXPECT_EQ(Cuts(cuts, count), c.cuts) << "pitch " << c.pitch;
        GateRelease(cuts);
    }
    // Nothing below 65 anywhere: the two ends.
    std::vector<double> high(201, 80.0);
    int* cuts = nullptr;
    int count = 0;
    ASSERT_EQ(FindCandidateCuts(high.data(), 201, 40, &cuts, &count), 0);
    EXPECT_EQ(Cuts(cuts, count), (std::vector<int>{0, 200}));
    GateRelease(cuts);
}

TEST(PitchSteps, FinalCutsMoveToTheFirstLightEntryAndAddEndsBeyondHalfAPeriod) {
    const std::vector<double> r = ValleyWave();
    // Ink of 50 except nine light rows around each valley of r, the valley
    // itself not the lightest: the cut moves to the first blank row.
    std::vector<double> x(201, 50.0);
    for (int v = 20; v <= 180; v += 40) {
        for (int i = v - 4; i <= v + 4; ++i) x[i] = i == v ? 1 : 0;
    }
    struct EndCase {
        int period;
        std::vector<int> cuts;
    };
    const EndCase cases[] = {
        {40, {16, 56, 96, 136, 176, 200}},     // reach 20: 16 - 20 is not beyond 0
        {30, {0, 16, 56, 96, 136, 176, 200}},  // reach 15
    };
    for (const EndCase& c : cases) {
        int* cuts = nullptr;
        int count = 0;
        ASSERT_EQ(FindCuts(x.data(), r.data(), 201, c.period, false, &cuts, &count), 0);
        EXPECT_EQ(Cuts(cuts, count), c.cuts) << "period " << c.period;
        GateRelease(cuts);
    }
    // A valley whose surroundings are not light enough is no cut: one blank
    // row at 100 only, against half the local mean.
    for (int i = 96; i <= 104; ++i) x[i] = 50;
    x[100] = 0;
    int* cuts = nullptr;
    int count = 0;
    ASSERT_EQ(FindCuts(x.data(), r.data(), 201, 40, false, &cuts, &count), 0);
    EXPECT_EQ(Cuts(cuts, count), (std::vector<int>{16, 56, 136, 176, 200}));
    GateRelease(cuts);
}

TEST(PitchSteps, FinalCutsTakeBlankSpanValleysOnlyWhenAsked) {
    // Lines of 90 ink rows and blank gaps of 60 (pitch 150), as at high
    // resolution, under a band-passed wave of a third of the pitch: its
    // valleys at 30, 180, 330, ... lie mid-gap, where the whole span of 21
    // rows each side is blank; the others lie 20 rows deep in ink.
    constexpr int n = 1350;
    std::vector<double> x(n, 0.0);
    for (int top = 60; top + 90 <= n; top += 150) {
        for (int i = top; i < top + 90; ++i) x[i] = 400;
    }
    std::vector<double> r(n);
    for (int i = 0; i < n; ++i) r[i] = -100 * std::cos(2 * kPi * (i - 30) / 50);
    struct BlankCase {
        bool blankSpansCut;
        std::vector<int> cuts;
    };
    const BlankCase cases[] = {
        {false, {0, 1349}},
        {true, {0, 30, 180, 330, 480, 630, 780, 930, 1080, 1230, 1349}},
    };
    for (const BlankCase& c : cases) {
        int* cuts = nullptr;
        int count = 0;
        ASSERT_EQ(FindCuts(x.data(), r.data(), n, 50, c.blankSpansCut, &cuts, &count), 0);
        EXPECT_EQ(Cuts(cuts, count), c.cuts) << "blank spans cut: " << c.blankSpansCut;
        GateRelease(cuts);
    }
}

TEST(PitchSteps, RefineCutsHoldsTheMinimumTruncatedAndKeepsTheOuterCuts) {
    std::vector<double> v(40, 9.0);
    v[0] = 0;
    v[7] = 0.9;  // truncated to 0: the later, smaller values cannot replace it
    v[9] = 0.2;
    v[12] = 0.0;
    v[15] = -5;  // just past the exclusive end of [10 - 5, 10 + 5)
    v[39] = -1;
    std::vector<int> cuts = {3, 10, 30};
    RefineCuts(v.data(), 40, cuts.data(), 3, 16);  // reach 16 / 4 + 1 = 5
    EXPECT_EQ(cuts, (std::vector<int>{3, 7, 30}));

    // The end of the range is clipped to n - 1, still exclusive.
    std::vector<double> w(40, 9.0);
    w[38] = 1;
    w[39] = 0;
    std::vector<int> late = {0, 37, 39};
    RefineCuts(w.data(), 40, late.data(), 3, 16);
    EXPECT_EQ(late, (std::vector<int>{0, 38, 39}));
}

TEST(PitchSteps, FilterCutsKeepsCutsBesideAStretchWithInk) {
    std::vector<double> x(40, 1.0);
    for (int i = 20; i < 30; ++i) x[i] = 5;
    std::vector<int> cuts = {0, 10, 20, 30};
    ASSERT_EQ(FilterCuts(x.data(), cuts.data(), 4), 2);
    EXPECT_EQ((std::vector<int>{cuts[0], cuts[1]}), (std::vector<int>{20, 30}));

    // Mean ink over (length + 0.1): 20 over ten entries is light, 21 is not.
    std::vector<double> edge(30, 0.0);
    for (int i = 0; i < 10; ++i) edge[i] = 2;
    for (int i = 10; i < 20; ++i) edge[i] = i == 10 ? 3 : 2;
    std::vector<int> pair = {0, 10, 20};
    ASSERT_EQ(FilterCuts(edge.data(), pair.data(), 3), 2);
    EXPECT_EQ((std::vector<int>{pair[0], pair[1]}), (std::vector<int>{10, 20}));

    // Equal cuts: the empty stretch between them marks neither.
    std::vector<double> y(30, 0.0);
    for (int i = 0; i < 10; ++i) y[i] = 6;
    std::vector<int> twice = {0, 10, 10, 20};
    ASSERT_EQ(FilterCuts(y.data(), twice.data(), 4), 2);
    EXPECT_EQ((std::vector<int>{twice[0], twice[1]}), (std::vector<int>{0, 10}));
}

TEST(PitchSteps, FitResidualComparesWithTheLiftedSignalThenRaisesTheProfile) {
    std::vector<double> s = {1, 2, 3, 4};
    const std::vector<double> q = {-1, 0, 1, 0};
    // Lift |min q| + 0.1 = 1.1; differences 0.9, 0.9, 0.9, 2.9 scaled by 100 / 4.
    EXPECT_NEAR(FitResidual(s.data(), q.data(), 4), (3 * 22.5 * 22.5 + 72.5 * 72.5) / 4, 1e-9);
    EXPECT_NEAR(s[0], 1.1, 1e-12);
    EXPECT_NEAR(s[3], 4.1, 1e-12);
}

TEST(PitchSteps, ScoresCountLightCoreRowsAndInkOnInnerCuts) {
    std::vector<double> s(40, 50.0);
    s[5] = 1;    // 1 + 2 below a fifth of the core's mean: light
    s[6] = 7.9;  // 7.9 + 2 above it
    const std::vector<int> cuts = {0, 20, 39};
    // Cores [2, 18) and [22, 37) for pitch 8: one light row over three cuts.
    EXPECT_NEAR(LightRowScore(s.data(), cuts.data(), 3, 8), 1.0 + 1.0 / 3.0, 1e-12);

    std::vector<double> t(40, 10.0);
    t[20] = 30;
    // Window [16, 24): mean 12.5, allowance max(6.25, 3); excess 23.75 over three cuts.
    EXPECT_NEAR(CutInkScore(t.data(), 40, cuts.data(), 3, 8), std::sqrt(23.75 / 3) + 1, 1e-12);
    t[20] = 2;  // below the allowance of 3: no excess
    EXPECT_NEAR(CutInkScore(t.data(), 40, cuts.data(), 3, 8), 1.0, 1e-12);
}

// The bin chosen keeps its own filtered profile, whichever of the four
// passes won: value for value what the band-pass inverse gives at that bin.
TEST(PitchSteps, SelectPitchBinHandsOutTheFilteredProfileOfTheBinItChose) {
    for (const TextPageShape& shape : {TextPageShape{20, 30, 22, 1, 20, 11}, TextPageShape{15, 60, 48, 1, 30, 2},
                                       TextPageShape{40, 20, 16, 0, 20, 8}, TextPageShape{18, 40, 12, 1, 60, 5}}) {
        const GeneratedProfile page = GenerateTextProfile(shape);
        const int n = page.size();
        int fftLength = 1;
        while (fftLength < n) fftLength *= 2;
        std::vector<double> s(n);
        std::vector<Complex> spectrum(fftLength, Complex{0, 0});
        for (int i = 0; i < n; ++i) s[i] = spectrum[i].re = page.entries[i].inkCount;
        ASSERT_TRUE(ForwardFft(spectrum.data(), spectrum.data(), fftLength));
        std::vector<double> magnitudes(n / 2);
        for (int k = 0; k < n / 2; ++k) magnitudes[k] = std::fabs(spectrum[k].re) + std::fabs(spectrum[k].im);
        std::vector<double> kept(n, -1.0);
        const int bin = SelectPitchBin(s.data(), n, magnitudes.data(), n / 2, spectrum.data(), fftLength, kept.data());
        ASSERT_GT(bin, 0) << shape.period;
        std::vector<Complex> expected(fftLength);
        BandPassInverse(spectrum.data(), fftLength, bin, expected.data());
        for (int i = 0; i < n; ++i) ASSERT_EQ(kept[i], expected[i].re) << "period " << shape.period << " entry " << i;
    }
}

}  // namespace
}  // namespace vorudizo
