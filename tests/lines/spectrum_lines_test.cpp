// The spectrum paths of line finding. On generated pages the real pitch
// estimator leads to one line per text line, in order (columns right to
// left). With scripted cut positions the trims are pinned where an off-by-one
// would move a line edge: leading blanks, the fragment trims of the first
// and last fifth, the minimum thickness, the record. Then the pair offers
// and their insertion, status 3 at the capacity, and every allocation
// failure with the rules for the caller's array.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../pitch/generated_profile.h"
#include "drawn_image.h"
#include "fake_formlib.h"
#include "base/memory.h"
#include "base/region_context.h"
#include "line_expect.h"
#include "lines/line_finding.h"
#include "lines/line_pair.h"
#include "lines/profile.h"
#include "lines/spectrum_lines.h"
#include "pitch/line_pitch.h"
#include "segment_fixture.h"

namespace vorudizo {
namespace {

using test::Box;
using test::Boxes;
using test::ContextFor;
using test::DrawnImage;
using test::GeneratedProfile;
using test::GenerateTextProfile;
using test::TextPageShape;

constexpr int kEdge = 40;  // the profiled rectangle's near edge, carried by blank entries

// A drawn profile, one character per entry: '#' 100 pixels of ink, '+' one
// pixel, '=' a rule of 400 pixels, '.' blank. Ink spans columns (rows)
// 100 .. 100 + count.
std::vector<ProfileEntry> DrawnProfile(const std::string& entries) {
    std::vector<ProfileEntry> profile;
    for (char c : entries) {
        const int ink = c == '#' ? 100 : c == '+' ? 1 : c == '=' ? 400 : 0;
        profile.push_back(ink == 0 ? ProfileEntry{0, kEdge, kEdge} : ProfileEntry{ink, 100, 100 + ink});
    }
    return profile;
}

// The scripted outside steps.
struct PitchScript {
    int answer = 0;
    std::vector<int> cuts;
    int period = 30;
    int seenLength = -1;
};
PitchScript gPitch;

PitchEstimate ScriptedPitch(const ProfileEntry*, int n, int** cuts, int* count, int* period) {
    gPitch.seenLength = n;
    if (gPitch.answer == kPitchFailed) return PitchEstimate::NoPeak;
    if (gPitch.answer == kPitchNoMemory) return PitchEstimate::NoMemory;
    int* out = GateAllocateArray<int>(gPitch.cuts.size() + 1);
    if (out == nullptr) return PitchEstimate::NoMemory;
    std::copy(gPitch.cuts.begin(), gPitch.cuts.end(), out);
    *cuts = out;
    *count = static_cast<int>(gPitch.cuts.size());
    *period = gPitch.period;
    return PitchEstimate::Found;
}

struct PairScript {
    // Answers for a pair whose upper line has this index field; -1 none.
    int splitAt = -1;
    int secondGap = 0;  // gapBefore of the second of the three given back
    bool always = false;
    std::vector<int> offered;  // index field of the upper line of each offer
    std::vector<int> periods;
    std::vector<int> lower;    // index field of the lower line of each offer
};
PairScript gPair;

int ScriptedResplit(RegionContext*, int period, const LineBox* pair, LineBox* three) {
    gPair.offered.push_back(pair[0].index);
    gPair.periods.push_back(period);
    gPair.lower.push_back(pair[1].index);
    if (!gPair.always && pair[0].index != gPair.splitAt) return 0;
    for (int i = 0; i < 3; ++i) {
        three[i] = LineBox{};
        three[i].index = 100 + i;
        three[i].top = pair[0].top + i;
        three[i].bottom = pair[0].top + i + 1;
        three[i].gapBefore = i == 1 ? gPair.secondGap : 0;
    }
    three[0].flags = LineTallHead;
    three[1].flags = LineSmall;
    three[2].flags = LineNormal;
    return 3;
}

// Answers for one line offered alone: three lines in its place when its
// thickness is at least this, else none.
struct JoinedScript {
    int splitFrom = 1 << 30;
    std::vector<int> offered;  // index field of each line offered
};
JoinedScript gJoined;

int ScriptedJoined(RegionContext*, const LineBox& line, LineBox* out) {
    gJoined.offered.push_back(line.index);
    if (line.thickness < gJoined.splitFrom) return 0;
    for (int i = 0; i < 3; ++i) {
        out[i] = LineBox{};
        out[i].index = 200 + i;
        out[i].top = line.top + i;
        out[i].bottom = line.top + i + 1;
    }
    out[0].flags = LineTallHead;
    return 3;
}

class SpectrumLines : public testing::Test {
protected:
    void SetUp() override {
        gate::Reset();
        gPitch = PitchScript{};
        gPair = PairScript{};
        gJoined = JoinedScript{};
        test::ResetFakeForm();  // the row path's underline checks ask it; it finds nothing
        baseline_ = gate::LiveBlocks();
    }
    void TearDown() override {
        GateRelease(lines_);
        ReleaseSegments(&ctx_);
        EXPECT_EQ(gate::LiveBlocks(), baseline_);
        gate::Reset();
        test::ResetFakeForm();
    }

    // Horizontal: the profile's entries are rows top .. top + size.
    int FindRows(std::vector<ProfileEntry>& profile, int top = 0, PitchEstimateFn estimate = ScriptedPitch,
                 PairResplitFn resplit = ScriptedResplit, JoinedResplitFn joined = nullptr) {
        const int bottom = top + static_cast<int>(profile.size());
        page_ = DrawnImage(1200, bottom + 2);
        ctx_ = ContextFor(page_, Rect{kEdge, top, 1200, bottom});
        return FindLinesWithSteps(&ctx_, profile.data(), top, bottom, &lines_, &count_, estimate, resplit, joined);
    }
    // Vertical: the profile's entries are columns leftEdge .. leftEdge + size.
    int FindCols(std::vector<ProfileEntry>& profile, int leftEdge = 0, PitchEstimateFn estimate = ScriptedPitch) {
        const int rightEdge = leftEdge + static_cast<int>(profile.size());
        page_ = DrawnImage(rightEdge + 2, 1200);
        ctx_ = ContextFor(page_, Rect{leftEdge, kEdge, rightEdge, 1200}, RECOG_VERTICAL);
        return FindColumnsWithSteps(&ctx_, profile.data(), rightEdge, leftEdge, &lines_, &count_, estimate);
    }
    std::vector<Box> Found() const { return Boxes(lines_, count_); }

    DrawnImage page_{8, 8};
    RegionContext ctx_{};
    LineBox* lines_ = nullptr;
    int count_ = 0;
    std::int64_t baseline_ = 0;
};

struct PageCase {
    int lines;
    int period;
    int thickness;
    int jitter;
    int specks;
};

TEST_F(SpectrumLines, RowsOfGeneratedPagesGiveOneLineEachTopToBottom) {
    const PageCase cases[] = {{15, 36, 24, 0, 0}, {24, 44, 30, 0, 0}, {40, 20, 15, 0, 0},
                              {20, 52, 38, 1, 40}, {30, 28, 20, 1, 30}};
    constexpr int kTop = 120;
    for (const PageCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, period " << c.period << ", thickness " << c.thickness);
        GeneratedProfile page = GenerateTextProfile(TextPageShape{c.lines, c.period, c.thickness, c.jitter, c.specks, 3});
        ASSERT_EQ(FindRows(page.entries, kTop, EstimateLinePitch, ResplitLinePair), 0);
        ASSERT_EQ(count_, c.lines);
        const std::vector<Box> found = Found();
        for (int i = 0; i < c.lines; ++i) {
            const auto& band = page.bands[i];
            if (c.specks == 0) {
                // Top on the blank row above the ink, whose left edge it takes.
                int right = 0, peak = 0;
                for (int r = band.first; r < band.end; ++r) {
                    right = std::max(right, page.entries[r].inkEnd);
                    peak = std::max(peak, page.entries[r].inkCount);
                }
                const int top = kTop + band.first - 1;
                const int gap = i == 0 ? band.first - 1 : top - found[i - 1].bottom;
                EXPECT_EQ(found[i], (Box{found[i].index, gap, top, kTop + band.end, band.end - band.first + 1, kEdge,
                                         right, right - kEdge, peak}))
                    << "line " << i;
            } else {
                // Dust in a gap may widen a line, never into another's ink.
                const int before = i == 0 ? 0 : page.bands[i - 1].end;
                const int after = i + 1 == c.lines ? page.size() : page.bands[i + 1].first;
                EXPECT_LE(found[i].top, kTop + band.first - 1) << "line " << i;
                EXPECT_GE(found[i].top, kTop + before) << "line " << i;
                EXPECT_GE(found[i].bottom, kTop + band.end) << "line " << i;
                EXPECT_LE(found[i].bottom, kTop + after) << "line " << i;
            }
            if (i > 0) {
                EXPECT_GT(found[i].index, found[i - 1].index);
            }
        }
    }
}

TEST_F(SpectrumLines, ColumnsOfGeneratedPagesComeOutRightToLeft) {
    const PageCase cases[] = {{15, 40, 28, 0, 0}, {30, 24, 18, 0, 0}, {25, 48, 34, 1, 40}};
    constexpr int kLeft = 60;
    for (const PageCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " columns, period " << c.period);
        GeneratedProfile page = GenerateTextProfile(TextPageShape{c.lines, c.period, c.thickness, c.jitter, c.specks, 5});
        ASSERT_EQ(FindCols(page.entries, kLeft, EstimateLinePitch), 0);
        ASSERT_EQ(count_, c.lines);
        const std::vector<Box> found = Found();
        for (int i = 0; i < c.lines; ++i) {
            const auto& band = page.bands[c.lines - 1 - i];  // rightmost first
            EXPECT_EQ(found[i].right, kLeft + band.end) << "line " << i;
            if (c.specks == 0) {
                EXPECT_EQ(found[i].left, kLeft + band.first - 1) << "line " << i;
                EXPECT_EQ(found[i].thickness, band.end - band.first + 1);
                EXPECT_EQ(found[i].top, kEdge);  // the blank column's edge
                EXPECT_EQ(found[i].length, found[i].bottom - found[i].top);
            }
            EXPECT_EQ(found[i].gapBefore, 0);
            if (i > 0) {
                EXPECT_LT(found[i].index, found[i - 1].index);
            }
        }
    }
}

// A page of 16 lines of 24 x 28 pixel characters, 40 rows apart, from its
// real profile: the row path finds each line from the row above its ink.
TEST_F(SpectrumLines, ADrawnPageThroughItsRowAndColumnProfiles) {
    constexpr int kLines = 16, kPeriod = 40, kHeight = 28, kFirst = 20;
    DrawnImage drawn(420, kLines * kPeriod + 2 * kFirst);
    for (int i = 0; i < kLines; ++i) {
        for (int x = 30; x + 24 <= 400; x += 32) drawn.fill(x, kFirst + i * kPeriod, x + 24, kFirst + i * kPeriod + kHeight);
    }
    page_ = drawn;
    const Rect region{10, 0, 410, page_.height()};
    ctx_ = ContextFor(page_, region);
    std::vector<ProfileEntry> rows(page_.height());
    BuildRowProfile(page_.rows(), rows.data(), region);
    ASSERT_EQ(FindLinesBySpectrum(&ctx_, rows.data(), region.top, region.bottom, &lines_, &count_), 0);
    ASSERT_EQ(count_, kLines);
    for (int i = 0; i < kLines; ++i) {
        EXPECT_EQ(lines_[i].top, kFirst + i * kPeriod - 1) << i;
        EXPECT_EQ(lines_[i].bottom, kFirst + i * kPeriod + kHeight) << i;
        EXPECT_EQ(lines_[i].left, region.left) << i;  // from the blank row above the ink
        EXPECT_EQ(lines_[i].right, 350 + 24) << i;  // the last character
    }
    EXPECT_EQ(drawn.bytes(), page_.bytes());  // no underline was found to erase

    // The page turned: the same lines as columns, rightmost first.
    page_ = Transposed(page_);
    const Rect across{0, 10, page_.width(), 410};
    ctx_ = ContextFor(page_, across, RECOG_VERTICAL);
    std::vector<ProfileEntry> columns(page_.width());
    BuildColumnProfile(page_.rows(), columns.data(), across);
    ASSERT_EQ(FindColumnsBySpectrum(&ctx_, columns.data(), across.right, across.left, &lines_, &count_), 0);
    ASSERT_EQ(count_, kLines);
    for (int i = 0; i < kLines; ++i) {
        const int k = kLines - 1 - i;
        EXPECT_EQ(lines_[i].left, kFirst + k * kPeriod - 1) << i;
        EXPECT_EQ(lines_[i].right, kFirst + k * kPeriod + kHeight) << i;
        EXPECT_EQ(lines_[i].top, across.top) << i;
    }
}

// Lines of framed characters (a frame, a middle bar and a half stem, the
// rows between the bars thinly inked) at text sizes of 10 to 200, everything
// scaled alike: at the largest, the gaps between lines are wider than the
// valley span of a third of the pitch, which the estimator may take, and
// the row path still finds each line from the row above its ink, the
// column path each column of the page turned.
TEST_F(SpectrumLines, LargeTextGivesOneLinePerTextLineAsSmallTextDoes) {
    constexpr int kLines = 40, kChars = 12;
    for (int side : {10, 20, 40, 80, 160, 200}) {
        SCOPED_TRACE(testing::Message() << "characters of " << side << " pixels");
        const int advance = side * 11 / 10, pitch = side * 8 / 5, stroke = std::max(2, side / 10), margin = side;
        DrawnImage drawn(2 * margin + kChars * advance, 2 * margin + kLines * pitch);
        for (int i = 0; i < kLines; ++i) {
            const int top = margin + i * pitch, bottom = top + side, middle = top + side / 2;
            for (int k = 0; k < kChars; ++k) {
                const int left = margin + k * advance, right = left + side, centre = left + side / 2;
                drawn.fill(left, top, right, top + stroke);
                drawn.fill(left, bottom - stroke, right, bottom);
                drawn.fill(left, top, left + stroke, bottom);
                drawn.fill(right - stroke, top, right, bottom);
                drawn.fill(left, middle - stroke / 2, right, middle + stroke / 2);
                drawn.fill(centre - stroke / 2, top, centre + stroke / 2, middle);
            }
        }
        page_ = drawn;
        const Rect region{0, 0, page_.width(), page_.height()};
        ctx_ = ContextFor(page_, region);
        std::vector<ProfileEntry> rows(page_.height());
        BuildRowProfile(page_.rows(), rows.data(), region);
        ASSERT_EQ(FindLinesBySpectrum(&ctx_, rows.data(), region.top, region.bottom, &lines_, &count_), 0);
        ASSERT_EQ(count_, kLines);
        for (int i = 0; i < kLines; ++i) {
            EXPECT_EQ(lines_[i].top, margin + i * pitch - 1) << i;
            EXPECT_EQ(lines_[i].bottom, margin + i * pitch + side) << i;
        }
        GateRelease(lines_);
        lines_ = nullptr;

        // Turned: the same lines as columns, rightmost first.
        page_ = Transposed(page_);
        const Rect across{0, 0, page_.width(), page_.height()};
        ctx_ = ContextFor(page_, across, RECOG_VERTICAL);
        std::vector<ProfileEntry> columns(page_.width());
        BuildColumnProfile(page_.rows(), columns.data(), across);
        ASSERT_EQ(FindColumnsBySpectrum(&ctx_, columns.data(), across.right, across.left, &lines_, &count_), 0);
        ASSERT_EQ(count_, kLines);
        for (int i = 0; i < kLines; ++i) {
            const int k = kLines - 1 - i;
            EXPECT_EQ(lines_[i].left, margin + k * pitch - 1) << i;
            EXPECT_EQ(lines_[i].right, margin + k * pitch + side) << i;
        }
        GateRelease(lines_);
        lines_ = nullptr;
        count_ = 0;
    }
}

// One stretch [s, e] trimmed, with scripted cuts and period 30 (rows: a
// line needs 10 rows, the fragment trims a mean above 15; columns: 5).
struct TrimCase {
    const char* name;
    std::string profile;
    std::vector<int> cuts;
    int rowsTop, rowsBottom;  // -1: no line
    int colsLeft, colsRight;
};

TEST_F(SpectrumLines, StretchesAreTrimmedToTheirInkAndTheirFragments) {
    // Index ruler:          0         1         2         3         4         5
    //                       012345678901234567890123456789012345678901234567890123
    const TrimCase cases[] = {
        {"leading blanks end one row above the ink",
         "......####################..........................", {0, 50}, 5, 26, 5, 26},
        {"a stretch with ink at its first entry keeps it",
         "####################................................", {0, 50}, 0, 20, 0, 20},
        // A fragment goes only when it lies nearer the ink across the cut
        // than its own line; otherwise it is the top of the line's own
        // characters, and the region's start has no ink at all.
        {"a dense top fragment apart from its line but alone in the region stays",
         ".....###.######################.....................", {0, 50}, 4, 31, 4, 31},
        {"a dense top fragment nearer the line above is cut off",
         ".#.########..#######################..................", {2, 52}, 11, 36, 11, 36},
        // A light stretch (a short line) sheds a head thinner than a third
        // of the period when it lies nearer the ink above (marks set under
        // the line before); a thicker one lies past the first fifth.
        {"a light thin top fragment nearer the line above is cut off too",
         ".+.++++++++..+++++++++++++++++++++++..................", {2, 52}, 11, 36, 11, 36},
        {"a light top fragment as near its line as the ink above stays",
         "+..++++++++..+++++++++++++++++++++++..................", {2, 52}, 2, 36, 2, 36},
        {"a fragment as near its line as the ink above stays",
         "#..########..#######################..................", {2, 52}, 2, 36, 2, 36},
        {"a blank just past the first fifth does not cut",
         ".#.#########..######################..................", {2, 52}, 2, 36, 2, 36},
        {"rows stop at the first blank of the last fifth, columns take the farthest",
         "..........##############################..##.#######..", {0, 47}, 9, 44, 9, 40},
        {"a rule at the head of a stretch goes, however near its line",
         "....===.#######################.....................", {0, 50}, 7, 31, 7, 31},
        {"so does a rule at its foot",
         "..........#######################.===...............", {0, 50}, 9, 33, 9, 33},
        {"a bottom fragment alone before the region's end stays",
         "..........##############################..##.##.......", {0, 48}, 9, 47, 9, 47},
        // A lone run under a third of the period is more than three times
        // thinner than it: the pitch is not used, the run scan takes the run.
        {"a lone run of eight under a period of 30 goes to the run scan",
         ".........########...................................", {0, 20}, 9, 17, 9, 17},
        {"so does a lone run of nine", ".........#########..................................", {0, 20}, 9, 18, 9,
         18},
        {"four columns are too thin", ".........###........................................", {0, 20}, -1, -1, -1, -1},
        {"a lone run within the first fifth of a stretch is no fragment of anything",
         ".........########...................................", {0, 50}, 9, 17, 9, 17},
        // Ink too thin and faint for any character at either end, apart
        // from the line by blanks, is left out of it.
        {"a speck before the line is no part of it",
         "...+..####################..........................", {0, 50}, 5, 26, 5, 26},
        {"nor one after it", "......####################..+.......................", {0, 50}, 5, 26, 5, 26},
        // A faint strip beside a column (ruby), beyond the last fifth.
        {"a faint strip after the ink stays with rows and leaves columns",
         "...####################..+++.++.....................", {0, 50}, 2, 28, 2, 23},
        // A ruby glyph with a blank column between its strokes is still
        // one strip: both its pieces leave the column, at either end.
        {"a faint strip in two pieces before the ink leaves columns whole",
         "...+++.++......####################.................", {0, 50}, 2, 35, 14, 35},
        {"so does one after it", "..............####################......++.+++......", {0, 50}, 13, 46, 13, 34},
        {"a stretch without ink gives nothing", "....................................................", {0, 50},
         -1, -1, -1, -1},
    };
    for (const TrimCase& c : cases) {
        SCOPED_TRACE(c.name);
        gPitch.cuts = c.cuts;
        std::vector<ProfileEntry> profile = DrawnProfile(c.profile);
        ASSERT_EQ(FindRows(profile), 0);
        if (c.rowsTop < 0) {
            EXPECT_EQ(count_, 0);
            EXPECT_EQ(lines_, nullptr);
        } else if (count_ == 1) {
            EXPECT_EQ(lines_[0].top, c.rowsTop);
            EXPECT_EQ(lines_[0].bottom, c.rowsBottom);
            EXPECT_EQ(lines_[0].thickness, c.rowsBottom - c.rowsTop);
        } else {
            ADD_FAILURE() << count_ << " lines";
        }
        GateRelease(lines_);
        lines_ = nullptr;

        ASSERT_EQ(FindCols(profile), 0);
        if (c.colsLeft < 0) {
            EXPECT_EQ(count_, 0);
        } else if (count_ == 1) {
            EXPECT_EQ(lines_[0].left, c.colsLeft);
            EXPECT_EQ(lines_[0].right, c.colsRight);
            EXPECT_EQ(lines_[0].thickness, c.colsRight - c.colsLeft);
        } else {
            ADD_FAILURE() << count_ << " columns";
        }
        GateRelease(lines_);
        lines_ = nullptr;
    }
}

// The blank entries have the last word over the pitch: no ink is no line
// (the estimator is not even asked), a pitch far above what the runs of ink
// show gives way to the run scan, and a run as thick as a line that no
// stretch kept becomes a line of its own. Lines as [near, far) entries, in
// the order handed out (columns right to left).
struct AgreementCase {
    const char* name;
    std::string profile;
    std::vector<int> cuts;
    int period;
    std::vector<std::pair<int, int>> rows, cols;
};

TEST_F(SpectrumLines, TheInkedEntriesOverruleTheirPitch) {
    const std::string run10(10, '#');
    const std::string gap5(5, '.');
    const std::string twoLines = gap5 + std::string(30, '#') + std::string(10, '.') + std::string(30, '#') + gap5;
    const AgreementCase cases[] = {
        {"no ink: no line", std::string(600, '.'), {0, 300, 599}, 30, {}, {}},
        {"three runs 15 apart under a pitch of 90: the run scan",
         gap5 + run10 + gap5 + run10 + gap5 + run10 + std::string(60, '.'), {0, 99}, 90,
         {{5, 15}, {20, 30}, {35, 45}}, {{35, 45}, {20, 30}, {5, 15}}},
        {"one run of 20 under a pitch of 90: the run scan",
         std::string(40, '.') + std::string(20, '#') + std::string(40, '.'), {0, 30, 99}, 90, {{40, 60}}, {{40, 60}}},
        {"a run after the last cut", gap5 + std::string(20, '#') + std::string(20, '.') + std::string(15, '#') + gap5,
         {0, 40}, 30, {{4, 25}, {45, 60}}, {{45, 60}, {4, 25}}},
        {"a run after the last cut thinner than a third of the pitch stays out",
         gap5 + std::string(20, '#') + std::string(20, '.') + std::string(9, '#') + gap5, {0, 40}, 30, {{4, 25}},
         {{4, 25}}},
        // Slanted lines merged into bands make the pitch that of the bands
        // (90 here); a line between two bands, thinner than a third of that
        // pitch and than half a band, still comes out as rows: a trim never
        // cuts more than a fifth of a stretch off, so it is no fragment.
        // Columns keep the third (ruby beside a column is cut off from
        // half its stretch).
        {"a line between two bands under the bands' pitch",
         gap5 + std::string(70, '#') + gap5 + std::string(25, '#') + std::string(3, '.') + std::string(70, '#') + gap5,
         {0, 77, 106, 182}, 90, {{4, 75}, {80, 105}, {107, 178}}, {{107, 178}, {79, 105}, {4, 75}}},
        // A pitch overestimated by half (90 for lines 40 apart) would leave
        // out a small last line of 3/4 of the body size: half the kept
        // lines' thickness lets it in.
        {"a small last line after the last cut under an overestimated pitch",
         gap5 + std::string(30, '#') + std::string(10, '.') + std::string(30, '#') + std::string(10, '.') +
             std::string(24, '#') + gap5,
         {0, 40, 80}, 90, {{4, 35}, {44, 75}, {85, 109}}, {{85, 109}, {44, 75}, {4, 35}}},
        // Two lines that a tall head joins make the only kept line, and the
        // pitch spans them: a line after them, under a third of that pitch
        // and under half the kept line, is still as thick as a character.
        {"a line after a joined pair under a pitch spanning the pair",
         gap5 + std::string(136, '#') + std::string(45, '.') + std::string(45, '#') + gap5, {0, 160}, 181,
         {{4, 141}, {186, 231}}, {{186, 231}, {4, 141}}},
        // A cut on ink splits a run: a part thinner than a line goes to
        // the line that holds the rest of the run.
        {"a cut two rows into a line gives them back to it", twoLines, {0, 40, 47, 79}, 30, {{4, 35}, {44, 75}},
         {{44, 75}, {4, 35}}},
        {"a cut three rows before a line's end gives them back to it", twoLines, {0, 40, 72, 79}, 30,
         {{4, 35}, {44, 75}}, {{44, 75}, {4, 35}}},
        // A pitch of 10 under runs of 30 is a fraction of the pitch: the
        // runs' spacing of 40 takes its place.
        {"a fractional pitch loses its cuts on ink that lie near a blank cut", twoLines, {0, 20, 40, 60, 79}, 10,
         {{4, 35}, {44, 75}}, {{44, 75}, {4, 35}}},
        // A pitch of 18 under runs of 30 with blanks of 25 between them is
        // a third of the pitch: under a true pitch a run thicker than it
        // is lines that touch, with no more than a line's gap after it.
        // The cut it put into the short last line goes.
        {"a third of the pitch loses the cut it put into a short last line",
         gap5 + std::string(30, '#') + std::string(25, '.') + std::string(30, '#') + std::string(25, '.') +
             std::string(30, '#') + std::string(25, '.') + std::string(20, '#') + gap5,
         {0, 35, 59, 90, 114, 145, 169, 180, 194}, 18, {{4, 35}, {59, 90}, {114, 145}, {169, 190}},
         {{169, 190}, {114, 145}, {59, 90}, {4, 35}}},
        // A short line's light middle rows draw a cut into the blank rows
        // under its first strokes: the strokes cut off, too thin for a
        // line and nearer its ink than any other, go back to it. Columns
        // keep such a strip apart (ruby hugs its column as closely).
        {"strokes that a cut took off a line's top go back to it",
         gap5 + std::string(30, '#') + std::string(35, '.') + std::string(8, '#') + std::string(3, '.') +
             std::string(25, '#') + gap5,
         {0, 38, 79, 110}, 30, {{4, 35}, {69, 106}}, {{80, 106}, {69, 78}, {4, 35}}},
        {"a cut on ink far from any blank cut stays",
         gap5 + std::string(30, '#') + std::string(10, '.') + std::string(70, '#') + gap5, {0, 40, 80, 119}, 10,
         {{4, 35}, {44, 80}, {80, 115}}, {{80, 115}, {44, 80}, {4, 35}}},
    };
    for (const AgreementCase& c : cases) {
        SCOPED_TRACE(c.name);
        gPitch.cuts = c.cuts;
        gPitch.period = c.period;
        gPitch.seenLength = -1;
        std::vector<ProfileEntry> profile = DrawnProfile(c.profile);
        ASSERT_EQ(FindRows(profile), 0);
        std::vector<std::pair<int, int>> got;
        for (int i = 0; i < count_; ++i) got.emplace_back(lines_[i].top, lines_[i].bottom);
        EXPECT_EQ(got, c.rows);
        if (c.rows.empty()) {
            EXPECT_EQ(gPitch.seenLength, -1);
        }
        GateRelease(lines_);
        lines_ = nullptr;

        profile = DrawnProfile(c.profile);
        ASSERT_EQ(FindCols(profile), 0);
        got.clear();
        for (int i = 0; i < count_; ++i) got.emplace_back(lines_[i].left, lines_[i].right);
        EXPECT_EQ(got, c.cols);
        GateRelease(lines_);
        lines_ = nullptr;
    }
}

TEST_F(SpectrumLines, ColumnsWithRubyBesideThemAreReadByTheirBlanks) {
    // Columns of 20 with ruby of 10 two blanks after each (six before the
    // next column) make a pitch of columns and ruby mixed, whose cuts fall
    // inside the columns: the blanks part every column whole, and the ruby
    // is no line.
    const std::string column(20, '#');
    const std::string ruby = ".." + std::string(10, '+') + "......";
    std::vector<ProfileEntry> profile = DrawnProfile("....." + column + ruby + column + ruby + column + ".....");
    gPitch.cuts = {0, 15, 40, 55, 78, 90, 105};
    gPitch.period = 12;
    ASSERT_EQ(FindCols(profile), 0);
    std::vector<std::pair<int, int>> got;
    for (int i = 0; i < count_; ++i) got.emplace_back(lines_[i].left, lines_[i].right);
    const std::vector<std::pair<int, int>> expected = {{81, 101}, {43, 63}, {5, 25}};
    EXPECT_EQ(got, expected);
    GateRelease(lines_);
    lines_ = nullptr;

    // A column of one character with a blank column inside its glyph is
    // two runs no wider together than a column: one line.
    const std::string split = std::string(5, '#') + "..." + std::string(12, '#');
    profile = DrawnProfile("....." + column + ruby + column + ruby + split + "......" + column + ".....");
    gPitch.cuts = {0, 15, 40, 55, 78, 95, 115, 131};
    ASSERT_EQ(FindCols(profile), 0);
    got.clear();
    for (int i = 0; i < count_; ++i) got.emplace_back(lines_[i].left, lines_[i].right);
    const std::vector<std::pair<int, int>> joined = {{107, 127}, {81, 101}, {43, 63}, {5, 25}};
    EXPECT_EQ(got, joined);
    // The ruby's columns count in the gap before the next column.
    for (int i = 1; i < count_; ++i) EXPECT_EQ(lines_[i].gapBefore, lines_[i - 1].left - lines_[i].right) << i;
    GateRelease(lines_);
    lines_ = nullptr;

    // A faint stroke hugging the rest of its glyph is no ruby when it is
    // far thinner than half a column: the two are still one column.
    const std::string stroke = std::string(13, '#') + ".." + std::string(5, '+');
    profile = DrawnProfile("....." + column + ruby + column + ruby + stroke + "......" + column + ".....");
    ASSERT_EQ(FindCols(profile), 0);
    got.clear();
    for (int i = 0; i < count_; ++i) got.emplace_back(lines_[i].left, lines_[i].right);
    EXPECT_EQ(got, joined);
}

TEST_F(SpectrumLines, RecordsCarryTheSegmentNumberGapsAndInkExtent) {
    std::vector<ProfileEntry> profile = DrawnProfile(
        "....############.........##.....####################.......############......");
    profile[6] = {250, 70, 1000};  // widest and densest row of the first line
    // Segment 1 holds only a two-row mark: no line, but its number is skipped.
    // Segment 2 starts on its first ink row, so no blank entry pulls its left edge.
    gPitch.cuts = {0, 20, 32, 55, 76};
    ASSERT_EQ(FindRows(profile, 200), 0);
    const std::vector<Box> expected = {
        {0, 3, 203, 216, 13, kEdge, 1000, 1000 - kEdge, 250},
        {2, 232 - 216, 232, 252, 20, 100, 200, 100, 100},
        {3, 258 - 252, 258, 271, 13, kEdge, 200, 200 - kEdge, 100},
    };
    EXPECT_EQ(Found(), expected);

    // Columns: the same stretches, handed out right to left, rows from the
    // entries; the mark of segment 1 is a column (7 of at least 30 / 6).
    ASSERT_EQ(FindCols(profile, 300), 0);
    const std::vector<Box> columns = {
        {3, 0, kEdge, 200, 13, 358, 371, 200 - kEdge, 100},
        {2, 0, 100, 200, 20, 332, 352, 100, 100},
        {1, 0, kEdge, 200, 7, 324, 331, 200 - kEdge, 100},
        {0, 0, kEdge, 1000, 13, 303, 316, 1000 - kEdge, 250},
    };
    EXPECT_EQ(Found(), columns);
}

TEST_F(SpectrumLines, TheEstimatorSeesTheRegionHeightButNeverMoreThanTheProfile) {
    // One line 30 rows thick in the middle: ink, so the estimator is asked.
    std::vector<ProfileEntry> profile =
        DrawnProfile(std::string(300, '.') + std::string(30, '#') + std::string(270, '.'));
    gPitch.cuts = {0, 500};
    const int top = 10;
    struct RegionCase {
        int regionBottom;
        int seen;
    };
    for (const RegionCase& c : {RegionCase{610, 600}, RegionCase{700, 600}, RegionCase{560, 550}}) {
        page_ = DrawnImage(1200, 720);
        ctx_ = ContextFor(page_, Rect{kEdge, top, 1200, c.regionBottom});
        ASSERT_EQ(FindLinesWithSteps(&ctx_, profile.data(), top, 610, &lines_, &count_, ScriptedPitch,
                                     ScriptedResplit),
                  0);
        EXPECT_EQ(gPitch.seenLength, c.seen) << c.regionBottom;
    }
}

TEST_F(SpectrumLines, EstimatorFailuresLeaveTheCallersArrayAlone) {
    struct FailCase {
        int answer;
        int status;
    };
    for (const FailCase& c : {FailCase{kPitchFailed, kFindPitchFailed}, FailCase{kPitchNoMemory, RECOG_NO_MEMORY}}) {
        gPitch.answer = c.answer;
        std::vector<ProfileEntry> profile = DrawnProfile("....#####################.....");
        LineBox* previous = GateAllocateZeroedArray<LineBox>(2);
        lines_ = previous;
        count_ = 2;
        EXPECT_EQ(FindRows(profile), c.status);
        EXPECT_EQ(lines_, previous);
        EXPECT_EQ(count_, 2);
        EXPECT_EQ(FindCols(profile), c.status);
        EXPECT_EQ(lines_, previous);
        EXPECT_EQ(count_, 2);
        GateRelease(lines_);
        lines_ = nullptr;
    }
}

TEST_F(SpectrumLines, SuccessReplacesTheCallersArrayAlsoWithNoLine) {
    std::vector<ProfileEntry> profile = DrawnProfile("....#####################.....");
    gPitch.cuts = {0, 29};
    lines_ = GateAllocateZeroedArray<LineBox>(3);
    count_ = 3;
    const std::int64_t live = gate::LiveBlocks();
    ASSERT_EQ(FindRows(profile), 0);
    EXPECT_EQ(count_, 1);
    EXPECT_EQ(gate::LiveBlocks(), live);  // the old array went, the new one came

    gPitch.cuts = {};  // no stretch at all, and ink too thin to be a line of its own
    profile = DrawnProfile("....++++......................");
    ASSERT_EQ(FindCols(profile), 0);
    EXPECT_EQ(lines_, nullptr);
    EXPECT_EQ(count_, 0);
    EXPECT_EQ(gate::LiveBlocks(), live - 1);
}

// Six lines 20 rows thick; the gaps before lines 1 .. 5 are 9, 40, 30, 31
// and 12 rows: lines 2 and 4 lie more than the period 30 below their
// predecessor, line 3 exactly that much.
std::vector<ProfileEntry> SixLines(std::vector<int>* cuts) {
    const int gaps[] = {5, 9, 40, 30, 31, 12};
    std::string rows;
    cuts->clear();
    for (int g : gaps) {
        cuts->push_back(static_cast<int>(rows.size()) + g / 2);
        rows += std::string(g + 1, '.') + std::string(20, '#');
    }
    rows += "......";
    cuts->push_back(static_cast<int>(rows.size()) - 1);
    return DrawnProfile(rows);
}

TEST_F(SpectrumLines, PairsAreOfferedFirstAndThenAfterWideGaps) {
    std::vector<ProfileEntry> profile = SixLines(&gPitch.cuts);
    ASSERT_EQ(FindRows(profile), 0);
    ASSERT_EQ(count_, 6);
    EXPECT_EQ(gPair.offered, (std::vector<int>{0, 2, 4}));  // upper line of each pair
    EXPECT_EQ(gPair.periods, (std::vector<int>(3, 30)));
    for (int i = 1; i < count_; ++i) EXPECT_EQ(lines_[i].gapBefore, (std::vector<int>{5, 9, 40, 30, 31, 12})[i]);
}

TEST_F(SpectrumLines, ThreeLinesReplaceAPairAndTheNextOfferStartsAtTheSecond) {
    struct InsertCase {
        int splitAt;
        int secondGap;
        std::vector<int> offered;
        std::vector<int> indices;  // index field of the lines handed out
    };
    const InsertCase cases[] = {
        // Pair (2, 3) split; the second of the three lies close: no offer.
        {2, 30, {0, 2, 4}, {0, 1, 100, 101, 102, 4, 5}},
        // Its second lies more than a period below the head: offered next.
        {2, 31, {0, 2, 101, 4}, {0, 1, 100, 101, 102, 4, 5}},
        // The first pair, always offered.
        {0, 0, {0, 2, 4}, {100, 101, 102, 2, 3, 4, 5}},
    };
    for (const InsertCase& c : cases) {
        gPair = PairScript{};
        gPair.splitAt = c.splitAt;
        gPair.secondGap = c.secondGap;
        std::vector<ProfileEntry> profile = SixLines(&gPitch.cuts);
        ASSERT_EQ(FindRows(profile), 0);
        EXPECT_EQ(gPair.offered, c.offered) << "split at " << c.splitAt;
        std::vector<int> indices;
        for (int i = 0; i < count_; ++i) indices.push_back(lines_[i].index);
        EXPECT_EQ(indices, c.indices) << "split at " << c.splitAt;
        const int head = std::find(indices.begin(), indices.end(), 100) - indices.begin();
        ASSERT_LT(head + 2, count_);
        EXPECT_EQ(lines_[head].flags, LineNormal);  // the tall head's flag is not kept
        EXPECT_EQ(lines_[head + 1].flags, LineSmall);
        EXPECT_EQ(lines_[head + 2].flags, LineNormal);
        GateRelease(lines_);
        lines_ = nullptr;
    }
}

TEST_F(SpectrumLines, AHeadsPartInTheGapGoesWithTheLinesAroundIt) {
    // Lines of 20 rows; between the first two, cut off as a line of its own,
    // the part of a head that fills their gap and touches both.
    struct Case {
        const char* what;
        int middle;  // rows of the line between
        int lower;   // the pair's lower line: 2 when the line between went with it
    } cases[] = {
        {"a part 16 rows thick (4/5 of a line)", 16, 2},
        {"a part 12 rows thick", 12, 2},
        {"a line as thick as its neighbours is a line", 20, 1},
    };
    for (const Case& c : cases) {
        gPair = PairScript{};
        const std::string rows = std::string(5, '.') + std::string(20, '#') + std::string(c.middle, '#') +
                                 std::string(20, '#') + std::string(10, '.') +
                                 std::string(20, '#') + std::string(6, '.');
        std::vector<ProfileEntry> profile = DrawnProfile(rows);
        const int third = 25 + c.middle;
        gPitch.cuts = {2, 25, third, third + 25, static_cast<int>(rows.size()) - 1};
        ASSERT_EQ(FindRows(profile), 0) << c.what;
        ASSERT_EQ(count_, 4) << c.what;
        ASSERT_FALSE(gPair.lower.empty()) << c.what;
        EXPECT_EQ(gPair.offered[0], 0) << c.what;
        EXPECT_EQ(gPair.lower[0], c.lower) << c.what;
        GateRelease(lines_);
        lines_ = nullptr;
    }
}

TEST_F(SpectrumLines, AShortThinHeadsPartAloneInTheGapGoesWithTheLinesAroundIt) {
    // Lines of 20 rows, 400 pixels long; between the first two, touching
    // neither, the middle stroke of a head (8 rows).
    struct Case {
        const char* what;
        int partLength;
        int lower;  // the pair's lower line: 2 when the part went with it
    } cases[] = {
        {"a part a quarter of the lines' length", 100, 2},
        {"a part as long as the lines is a line", 400, 1},
    };
    for (const Case& c : cases) {
        gPair = PairScript{};
        const std::string rows = std::string(5, '.') + std::string(20, '=') + std::string(4, '.') +
                                 std::string(8, '#') + std::string(4, '.') + std::string(20, '=') +
                                 std::string(10, '.') + std::string(20, '=') + std::string(6, '.');
        std::vector<ProfileEntry> profile = DrawnProfile(rows);
        for (int y = 29; y < 37; ++y) profile[y] = ProfileEntry{c.partLength, 100, 100 + c.partLength};
        gPitch.cuts = {2, 27, 39, 66, static_cast<int>(rows.size()) - 1};
        ASSERT_EQ(FindRows(profile), 0) << c.what;
        ASSERT_EQ(count_, 4) << c.what;
        ASSERT_FALSE(gPair.lower.empty()) << c.what;
        EXPECT_EQ(gPair.offered[0], 0) << c.what;
        EXPECT_EQ(gPair.lower[0], c.lower) << c.what;
        GateRelease(lines_);
        lines_ = nullptr;
    }
}

// The first line 45 rows thick, twice its neighbour: two lines that a head
// filling their gap joined. It is offered alone before any pair, and the
// three lines given back take its place; a line under 3/2 of the next is
// not offered.
TEST_F(SpectrumLines, ALineThreeHalvesAsThickAsTheNextIsOfferedAlone) {
    struct Case {
        int thick;
        std::vector<int> joinedOffers;
        std::vector<int> indices;
    } cases[] = {
        {45, {0}, {200, 201, 202, 1, 2}},
        {29, {}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        gPair = PairScript{};
        gJoined = JoinedScript{};
        gJoined.splitFrom = 40;
        const std::string rows = std::string(5, '.') + std::string(c.thick, '#') + std::string(10, '.') +
                                 std::string(20, '#') + std::string(40, '.') + std::string(20, '#') +
                                 std::string(6, '.');
        std::vector<ProfileEntry> profile = DrawnProfile(rows);
        const int second = 5 + c.thick + 5;
        gPitch.cuts = {2, second, second + 45, static_cast<int>(rows.size()) - 1};
        ASSERT_EQ(FindRows(profile, 0, ScriptedPitch, ScriptedResplit, ScriptedJoined), 0) << c.thick;
        EXPECT_EQ(gJoined.offered, c.joinedOffers) << c.thick;
        std::vector<int> indices;
        for (int i = 0; i < count_; ++i) indices.push_back(lines_[i].index);
        EXPECT_EQ(indices, c.indices) << c.thick;
        if (!c.joinedOffers.empty()) {
            EXPECT_EQ(lines_[0].flags, LineNormal);  // the head's flag is not kept
            EXPECT_TRUE(gPair.offered.empty() || gPair.offered[0] != 0);
        }
        GateRelease(lines_);
        lines_ = nullptr;
    }
}

TEST_F(SpectrumLines, MoreLinesThanTheCapacityGiveStatusThree) {
    // Columns: room for max(40 / 4, 1) = 10 lines; one-column lines every third column.
    std::string columns;
    for (int i = 0; i < 13; ++i) columns += ".#.";
    columns += ".";
    std::vector<ProfileEntry> narrow = DrawnProfile(columns);
    gPitch.period = 6;  // lines of one column are thick enough
    for (int k = 0; k <= 10; ++k) gPitch.cuts.push_back(3 * k);
    ASSERT_EQ(FindCols(narrow), 0);
    EXPECT_EQ(count_, 10);
    GateRelease(lines_);

    LineBox* previous = GateAllocateZeroedArray<LineBox>(1);
    lines_ = previous;
    count_ = 1;
    gPitch.cuts.push_back(33);
    EXPECT_EQ(FindCols(narrow), kFindTooManyLines);
    EXPECT_EQ(lines_, previous);
    EXPECT_EQ(count_, 1);

    // Rows: room for 12 lines; every pair split grows the array by one.
    std::vector<ProfileEntry> rows = DrawnProfile("..##..##....");
    gPitch.cuts = {0, 4, 11};
    gPitch.period = 3;
    gPair.always = true;
    gPair.secondGap = 100;
    EXPECT_EQ(FindRows(rows), kFindTooManyLines);
    EXPECT_EQ(lines_, previous);
    EXPECT_EQ(count_, 1);
    EXPECT_EQ(gPair.offered.size(), 11u);  // ten splits fit, the eleventh overflows
}

// Runs `find` failing each request in turn: either the failure lay inside the
// pair re-split (the pair stays, the result is as without failure) or the
// status is 4 with the caller's array untouched, or released when the result
// array itself failed. Nothing leaks.
template <typename Find>
void SweepAllocationFailures(Find find, LineBox** lines, int* count) {
    const std::int64_t live = gate::LiveBlocks();
    gate::Reset();
    ASSERT_EQ(find(), 0);
    const std::vector<Box> expected = Boxes(*lines, *count);
    ASSERT_FALSE(expected.empty());
    const auto requests = static_cast<std::int64_t>(gate::RequestCount());
    GateRelease(*lines);
    *lines = nullptr;
    int untouched = 0;
    int emptied = 0;
    for (std::int64_t n = 0; n < requests; ++n) {
        LineBox* previous = GateAllocateZeroedArray<LineBox>(1);
        *lines = previous;
        *count = 1;
        gate::Reset();
        gate::FailRequest(n);
        const int status = find();
        gate::Reset();
        if (status == RECOG_OK) {
            EXPECT_EQ(Boxes(*lines, *count), expected) << "request " << n;
        } else {
            EXPECT_EQ(status, RECOG_NO_MEMORY) << "request " << n;
            if (*lines == previous) {
                EXPECT_EQ(*count, 1) << "request " << n;
                ++untouched;
            } else {
                EXPECT_EQ(*lines, nullptr) << "request " << n;
                EXPECT_EQ(*count, 0) << "request " << n;
                ++emptied;
            }
        }
        GateRelease(*lines);
        *lines = nullptr;
        EXPECT_EQ(gate::LiveBlocks(), live) << "request " << n;
    }
    EXPECT_GT(untouched, 1);  // the work array and the estimator's arrays
    EXPECT_EQ(emptied, 1);    // the result array
}

TEST_F(SpectrumLines, EveryAllocationFailureOfTheRowPathIsStatusFour) {
    GeneratedProfile page = GenerateTextProfile(TextPageShape{18, 32, 22, 0, 0, 9});
    page_ = DrawnImage(1200, page.size() + 2);
    ctx_ = ContextFor(page_, Rect{kEdge, 0, 1200, page.size()});
    SweepAllocationFailures(
        [&] {
            const int status = FindLinesBySpectrum(&ctx_, page.entries.data(), 0, page.size(), &lines_, &count_);
            ReleaseSegments(&ctx_);
            return status;
        },
        &lines_, &count_);
}

TEST_F(SpectrumLines, EveryAllocationFailureOfTheColumnPathIsStatusFour) {
    GeneratedProfile page = GenerateTextProfile(TextPageShape{18, 32, 22, 0, 0, 9});
    page_ = DrawnImage(page.size() + 2, 1200);
    ctx_ = ContextFor(page_, Rect{0, kEdge, page.size(), 1200}, RECOG_VERTICAL);
    SweepAllocationFailures(
        [&] { return FindColumnsBySpectrum(&ctx_, page.entries.data(), page.size(), 0, &lines_, &count_); }, &lines_,
        &count_);
}

}  // namespace
}  // namespace vorudizo
