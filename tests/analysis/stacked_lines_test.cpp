// The split of a thick line candidate into stacked lines by its components:
// drawn rows (vertical text: columns) of cross-shaped characters become
// lines in reading order, spliced into the line array in place of the
// candidate; the limits and checks that keep a candidate whole; the
// confidence questions put to the cut library; and, on every path and
// under every allocation failure, the host's image exactly as it was and
// nothing leaked. The drivers rely on exactly 1 or 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "segment_fixture.h"
#include "analysis/stacked_lines.h"
#include "base/line_box.h"
#include "base/memory.h"
#include "drawn_image.h"
#include "fake_cutlib.h"
#include "step_codes.h"

namespace vorudizo {
namespace {

using test::DrawnImage;
using test::FakeCut;
using test::TestContext;

constexpr int kBar = 4;  // pixels, stroke width of a drawn character

// A character: two bars crossing in a size x size square. Its outermost
// columns and rows hold one bar's width of ink only.
void DrawCross(DrawnImage& page, int left, int top, int size) {
    const int mid = (size - kBar) / 2;
    page.fill(left + mid, top, left + mid + kBar, top + size);
    page.fill(left, top + mid, left + size, top + mid + kBar);
}

// One text line of `count` characters. Horizontal text runs to the right
// from (along0, across0); vertical text runs down from row along0 with its
// left edge at across0. Each character sits `rise` pixels further across
// than the one before (a sloped line).
void DrawLine(DrawnImage& page, bool vertical, int along0, int across0, int count, int size = 20, int pitch = 28,
              int rise = 0) {
    for (int c = 0; c < count; ++c) {
        const int along = along0 + c * pitch;
        const int across = across0 + c * rise;
        if (vertical) {
            DrawCross(page, across, along, size);
        } else {
            DrawCross(page, along, across, size);
        }
    }
}

// The candidate as line finding leaves it: its rectangle and the largest
// ink count of one row (vertical text: column) of it.
LineBox Candidate(const DrawnImage& page, bool vertical, const Rect& r) {
    LineBox l{};
    l.left = r.left;
    l.top = r.top;
    l.right = r.right;
    l.bottom = r.bottom;
    l.thickness = vertical ? r.right - r.left : r.bottom - r.top;
    l.length = vertical ? r.bottom - r.top : r.right - r.left;
    l.flags = LineTall;
    l.sizeClass = 3;
    l.index = 1;
    for (int a = vertical ? r.left : r.top; a < (vertical ? r.right : r.bottom); ++a) {
        int ink = 0;
        for (int b = vertical ? r.top : r.left; b < (vertical ? r.bottom : r.right); ++b) {
            ink += vertical ? page.ink(a, b) : page.ink(b, a);
        }
        l.peakInk = std::max(l.peakInk, ink);
    }
    return l;
}

std::string Describe(const LineBox& l) {
    return "rows " + std::to_string(l.top) + ".." + std::to_string(l.bottom) + " cols " + std::to_string(l.left) +
           ".." + std::to_string(l.right) + " thick " + std::to_string(l.thickness) + " len " +
           std::to_string(l.length);
}

struct StackedSplit {
    int result = 0;
    std::vector<std::string> lines;  // the lines that replaced the candidate
};

class StackedLinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetFakeCut();
        FakeCut().confident = 0;
        gate::Reset();
    }
    void TearDown() override {
        test::ResetFakeCut();
        gate::Reset();
    }

    // Splits `candidate` of `page`, held as line 1 of three lines that own
    // cut lists, and checks what must hold after any call: the image bit for
    // bit as before, the neighbours kept with their cut lists, the array
    // untouched with result 2, and nothing leaked once the array is given
    // back. `prepare` may give the context segments or fail an allocation.
    StackedSplit Split(DrawnImage& page, const LineBox& candidate, int direction,
                       const std::function<void(RegionContext*)>& prepare = nullptr) {
        StackedSplit out;
        const std::int64_t live = gate::LiveBlocks();
        {
            TestContext ctx(page, direction);
            if (prepare) prepare(ctx.get());
            int count = 3;
            LineBox* lines = GateAllocateZeroedArray<LineBox>(3);
            lines[0].index = 0;
            lines[0].top = -50;
            lines[2].index = 2;
            lines[2].top = 5000;
            lines[1] = candidate;
            for (int i = 0; i < 3; ++i) {
                lines[i].cutList = GateAllocateZeroedArray<CutSpan>(2);
                lines[i].flags |= LineHasCuts;
            }
            const LineBox before[3] = {lines[0], lines[1], lines[2]};
            LineBox* const array = lines;
            const std::vector<std::uint8_t> image = page.bytes();

            out.result = test::Code(SplitStackedLines(ctx.get(), &lines, 1, &count));
            gate::FailRequest(-1);

            EXPECT_EQ(page.bytes(), image) << "the image must be as it was";
            if (out.result == 2) {
                EXPECT_EQ(lines, array);
                EXPECT_EQ(count, 3);
                for (int i = 0; i < 3; ++i) EXPECT_EQ(std::memcmp(&lines[i], &before[i], sizeof(LineBox)), 0) << i;
            } else {
                EXPECT_EQ(out.result, 1);
                EXPECT_GE(count, 4);
                EXPECT_EQ(std::memcmp(&lines[0], &before[0], sizeof(LineBox)), 0);
                EXPECT_EQ(std::memcmp(&lines[count - 1], &before[2], sizeof(LineBox)), 0);
                for (int i = 1; i + 1 < count; ++i) {
                    const LineBox& l = lines[i];
                    EXPECT_TRUE(l.index == 0 && l.gapBefore == 0 && l.sizeClass == 0 && l.peakInk == 0 &&
                                l.flags == 0 && l.slantStep == 0 && l.cutList == nullptr)
                        << "a new line carries its geometry only: " << i;
                    out.lines.push_back(Describe(l));
                }
            }
            ReleaseLineArray(&lines, &count);
            GateRelease(ctx->segments);
            ctx->segments = nullptr;
        }
        EXPECT_EQ(gate::LiveBlocks(), live) << "blocks leaked";
        return out;
    }
};

// Two rows of ten characters, 12 blank rows apart, in one 280 x 60 candidate.
DrawnImage TwoRows() {
    DrawnImage page(280, 60);
    DrawLine(page, false, 4, 4, 10);
    DrawLine(page, false, 4, 36, 10);
    return page;
}

// The same as two columns, 60 x 280; the right column is read first.
DrawnImage TwoColumns() {
    DrawnImage page(60, 280);
    DrawLine(page, true, 4, 36, 10);
    DrawLine(page, true, 4, 4, 10);
    return page;
}

TEST_F(StackedLinesTest, TwoRowsBecomeTwoLinesTopToBottom) {
    DrawnImage page = TwoRows();
    const StackedSplit out = Split(page, Candidate(page, false, Rect{0, 0, 280, 60}), RECOG_HORIZONTAL);
    ASSERT_EQ(out.result, 1);
    // The first line starts at the candidate's top, the last ends at its
    // bottom; they part at the first blank row below the upper characters.
    EXPECT_EQ(out.lines, (std::vector<std::string>{
                             "rows 0..24 cols 0..280 thick 24 len 280",
                             "rows 25..60 cols 0..280 thick 35 len 280",
                         }));
}

TEST_F(StackedLinesTest, TwoColumnsBecomeTwoLinesRightToLeft) {
    DrawnImage page = TwoColumns();
    const StackedSplit out = Split(page, Candidate(page, true, Rect{0, 0, 60, 280}), RECOG_VERTICAL);
    ASSERT_EQ(out.result, 1);
    // Columns keep their own edges and the candidate's rows.
    EXPECT_EQ(out.lines, (std::vector<std::string>{
                             "rows 0..280 cols 36..56 thick 20 len 280",
                             "rows 0..280 cols 4..24 thick 20 len 280",
                         }));
}

TEST_F(StackedLinesTest, ThreeRowsPartAtTheRowOfLeastInk) {
    // Specks in the first gap, too thin to be characters, leave row 30 as
    // the only blank row between the first two lines.
    DrawnImage page(280, 92);
    DrawLine(page, false, 4, 4, 10);
    DrawLine(page, false, 4, 36, 10);
    DrawLine(page, false, 4, 68, 10);
    for (int x = 27; x < 270; x += 28) {
        page.fill(x, 24, x + 1, 30);
        page.fill(x, 31, x + 1, 37);
    }
    const StackedSplit out = Split(page, Candidate(page, false, Rect{0, 0, 280, 92}), RECOG_HORIZONTAL);
    ASSERT_EQ(out.result, 1);
    EXPECT_EQ(out.lines, (std::vector<std::string>{
                             "rows 0..30 cols 0..280 thick 30 len 280",
                             "rows 31..56 cols 0..280 thick 25 len 280",
                             "rows 57..92 cols 0..280 thick 35 len 280",
                         }));
}

TEST_F(StackedLinesTest, SlopedRowsAreFollowedFarFromTheImageEdge) {
    // Rows rising one pixel for every 14 along, in a candidate that starts
    // 800 pixels into the page: read anywhere but where it was fitted, the
    // line of the upper row would run into the lower row and take it in.
    DrawnImage page(1100, 104);
    DrawLine(page, false, 804, 30, 10, 20, 28, -2);
    DrawLine(page, false, 804, 80, 10, 20, 28, -2);
    const StackedSplit out = Split(page, Candidate(page, false, Rect{800, 0, 1090, 102}), RECOG_HORIZONTAL);
    ASSERT_EQ(out.result, 1);
    EXPECT_EQ(out.lines, (std::vector<std::string>{
                             "rows 0..50 cols 800..1090 thick 50 len 290",
                             "rows 51..102 cols 800..1090 thick 51 len 290",
                         }));
}

struct KeptCase {
    const char* name;
    bool vertical;
    std::function<DrawnImage()> draw;
    Rect rect;
    int result;
};

TEST_F(StackedLinesTest, CandidatesThatStayWhole) {
    const KeptCase cases[] = {
        {"one row of text", false,
         [] {
             DrawnImage p(280, 60);
             DrawLine(p, false, 4, 20, 10);
             return p;
         },
         {0, 0, 280, 60}, 2},
        {"one column of text", true,
         [] {
             DrawnImage p(60, 280);
             DrawLine(p, true, 4, 20, 10);
             return p;
         },
         {0, 0, 60, 280}, 2},
        // The inner rectangle must be longer than 114 pixels.
        {"inner width 114", false,
         [] {
             DrawnImage p(116, 60);
             DrawLine(p, false, 4, 4, 4);
             DrawLine(p, false, 4, 36, 4);
             return p;
         },
         {0, 0, 116, 60}, 2},
        {"inner width 115", false,
         [] {
             DrawnImage p(117, 60);
             DrawLine(p, false, 4, 4, 4);
             DrawLine(p, false, 4, 36, 4);
             return p;
         },
         {0, 0, 117, 60}, 1},
        {"inner height 114", true,
         [] {
             DrawnImage p(60, 116);
             DrawLine(p, true, 4, 36, 4);
             DrawLine(p, true, 4, 4, 4);
             return p;
         },
         {0, 0, 60, 116}, 2},
        // A character must be more than 12 pixels both ways.
        {"characters of 12", false,
         [] {
             DrawnImage p(200, 40);
             DrawLine(p, false, 4, 4, 10, 12, 18);
             DrawLine(p, false, 4, 24, 10, 12, 18);
             return p;
         },
         {0, 0, 200, 40}, 2},
        {"characters of 13", false,
         [] {
             DrawnImage p(200, 42);
             DrawLine(p, false, 4, 4, 10, 13, 18);
             DrawLine(p, false, 4, 25, 10, 13, 18);
             return p;
         },
         {0, 0, 200, 42}, 1},
        // Two characters per row are fewer than a 400-pixel line holds.
        {"too few characters for the length", false,
         [] {
             DrawnImage p(400, 60);
             DrawLine(p, false, 4, 4, 2);
             DrawLine(p, false, 4, 36, 2);
             return p;
         },
         {0, 0, 400, 60}, 2},
        // Specks, too thin to be characters, fill the gap as densely as the
        // characters fill their rows: the two rows are one line after all.
        {"gap as inked as the text", false,
         [] {
             DrawnImage p = TwoRows();
             for (int x = 4; x < 256; x += 28) {
                 p.fill(x + 13, 24, x + 23, 37);
                 p.fill(x + 24, 24, x + 34, 37);
             }
             return p;
         },
         {0, 0, 280, 60}, 2},
        // A dashed rule down the candidate's first column holds many runs for
        // a line of few characters.
        {"dashed first column", false,
         [] {
             DrawnImage p(150, 60);
             DrawLine(p, false, 60, 4, 1);
             DrawLine(p, false, 60, 36, 1);
             for (int y = 0; y < 60; y += 3) p.fill(0, y, 1, y + 2);
             return p;
         },
         {0, 0, 150, 60}, 2},
        {"plain first column", false,
         [] {
             DrawnImage p(150, 60);
             DrawLine(p, false, 60, 4, 1);
             DrawLine(p, false, 60, 36, 1);
             return p;
         },
         {0, 0, 150, 60}, 1},
        // 300 accepted characters end the search.
        {"300 characters", false,
         [] {
             DrawnImage p(2560, 42);
             DrawLine(p, false, 4, 4, 150, 13, 17);
             DrawLine(p, false, 4, 25, 150, 13, 17);
             return p;
         },
         {0, 0, 2560, 42}, 2},
        {"298 characters", false,
         [] {
             DrawnImage p(2560, 42);
             DrawLine(p, false, 4, 4, 149, 13, 17);
             DrawLine(p, false, 4, 25, 149, 13, 17);
             return p;
         },
         {0, 0, 2560, 42}, 1},
        {"a rectangle without inner pixels", false, [] { return TwoRows(); }, {0, 0, 280, 2}, 2},
        {"an empty rectangle", false, [] { return TwoRows(); }, {10, 10, 10, 50}, 2},
    };
    for (const KeptCase& c : cases) {
        DrawnImage page = c.draw();
        const StackedSplit out =
            Split(page, Candidate(page, c.vertical, c.rect), c.vertical ? RECOG_VERTICAL : RECOG_HORIZONTAL);
        EXPECT_EQ(out.result, c.result) << c.name;
    }
}

TEST_F(StackedLinesTest, HugeCandidateIsLeftWithoutLookingAtIt) {
    DrawnImage page(2000, 2001);
    DrawLine(page, false, 4, 4, 10);
    DrawLine(page, false, 4, 36, 10);
    const std::uint64_t requests = gate::RequestCount();
    const StackedSplit out = Split(page, Candidate(page, false, Rect{0, 0, 2000, 2001}), RECOG_HORIZONTAL,
                                   [](RegionContext* ctx) {
                                       ctx->segments = GateAllocateZeroedArray<SegmentBox>(3);
                                       ctx->segmentCount = 3;
                                   });
    EXPECT_EQ(out.result, 2);
    EXPECT_TRUE(FakeCut().confidentCalls.empty());
    // The test's own ring, segments, array and cut lists are the only requests.
    EXPECT_EQ(gate::RequestCount() - requests, 6u);
}

SegmentBox Segment(int left, int top, int width, int height) {
    return SegmentBox{left, top, left + width, top + height, width, height, 0};
}

TEST_F(StackedLinesTest, ConfidentSegmentsKeepTheCandidate) {
    struct Case {
        const char* name;
        std::vector<SegmentBox> segments;
        std::map<int, int> answers;  // segment index -> answer; others 0
        int status;                  // what the fake returns; never looked at
        std::vector<int> asked;
        int result;
    };
    const SegmentBox square = Segment(30, 4, 20, 20);
    const SegmentBox tall = Segment(30, 4, 20, 40);
    const SegmentBox flat = Segment(30, 4, 0, 20);
    const Case cases[] = {
        {"second and third confident", {square, square, square}, {{1, 1}, {2, 1}}, 0, {1, 2}, 2},
        {"third not confident", {square, square, square}, {{1, 1}}, 0, {1, 2}, 1},
        {"second not confident", {square, square, square}, {{2, 1}}, 0, {1}, 1},
        {"an error status counts for nothing", {square, square, square}, {{1, 1}, {2, 1}}, 7, {1, 2}, 2},
        {"only answer 1 is confident", {square, square, square}, {{1, 2}, {2, 2}}, 0, {1}, 1},
        {"two, the second confident and square", {square, square}, {{1, 1}}, 0, {1}, 2},
        {"two, the second confident but tall", {square, tall}, {{1, 1}}, 0, {1}, 1},
        {"two, the second confident without width", {square, flat}, {{1, 1}}, 0, {1}, 1},
        {"two, the second not confident", {square, square}, {}, 0, {1}, 1},
        {"one segment", {square}, {{0, 1}}, 0, {}, 1},
    };
    for (const Case& c : cases) {
        test::ResetFakeCut();
        FakeCut().isRecognizableWithProbability = [&c](RegionContext*, int index, int* answer) {
            const auto it = c.answers.find(index);
            *answer = it == c.answers.end() ? 0 : it->second;
            return c.status;
        };
        DrawnImage page = TwoRows();
        const StackedSplit out = Split(page, Candidate(page, false, Rect{0, 0, 280, 60}), RECOG_HORIZONTAL,
                                       [&c](RegionContext* ctx) {
                                           const int n = static_cast<int>(c.segments.size());
                                           ctx->segments = GateAllocateArray<SegmentBox>(kSegmentCapacity);
                                           std::copy(c.segments.begin(), c.segments.end(), ctx->segments);
                                           ctx->segmentCount = n;
                                       });
        EXPECT_EQ(out.result, c.result) << c.name;
        std::vector<int> asked;
        for (const auto& call : FakeCut().confidentCalls) asked.push_back(call.index);
        EXPECT_EQ(asked, c.asked) << c.name;
    }
}

// Three large characters of a heading, each of an upper and a lower stroke
// group offset along the line (as 序 or 論 set large): their components
// fall into two bands of tops, yet each character's column segment is a
// square as thick as the line.
TEST_F(StackedLinesTest, LargeSquareCharactersKeepTheCandidate) {
    DrawnImage page(180, 60);
    std::vector<SegmentBox> large, narrow;
    for (int x : {4, 62, 120}) {
        DrawCross(page, x, 4, 20);
        DrawCross(page, x + 28, 32, 20);
        large.push_back(Segment(x, 4, 48, 48));
        // The same ink parted into its two groups: segments as tall as the
        // line and half as wide, as stacked lines in the same columns give.
        narrow.push_back(Segment(x, 4, 20, 48));
        narrow.push_back(Segment(x + 28, 4, 20, 48));
    }
    struct Case {
        const char* name;
        std::vector<SegmentBox> segments;
        int result;
    };
    const Case cases[] = {
        {"square segments as thick as the line", large, 2},
        {"segments of half the width", narrow, 1},
        {"no segments", {}, 1},
    };
    for (const Case& c : cases) {
        test::ResetFakeCut();
        // No segment reads as a confident character.
        FakeCut().isRecognizableWithProbability = [](RegionContext*, int, int* answer) {
            *answer = 0;
            return 0;
        };
        DrawnImage drawn = page;
        const StackedSplit out = Split(drawn, Candidate(drawn, false, Rect{0, 2, 180, 54}), RECOG_HORIZONTAL,
                                       [&c](RegionContext* ctx) {
                                           ctx->segments = GateAllocateArray<SegmentBox>(kSegmentCapacity);
                                           std::copy(c.segments.begin(), c.segments.end(), ctx->segments);
                                           ctx->segmentCount = static_cast<int>(c.segments.size());
                                       });
        EXPECT_EQ(out.result, c.result) << c.name;
    }
}

TEST_F(StackedLinesTest, EveryAllocationFailureLeavesEverythingAsItWas) {
    struct Case {
        const char* name;
        bool vertical;
        std::function<DrawnImage()> draw;
        Rect rect;
    };
    const Case cases[] = {
        {"two rows", false, TwoRows, {0, 0, 280, 60}},
        {"two columns", true, TwoColumns, {0, 0, 60, 280}},
        // More than 100 characters: the box array grows.
        {"two long rows", false,
         [] {
             DrawnImage p(1040, 42);
             DrawLine(p, false, 4, 4, 60, 13, 17);
             DrawLine(p, false, 4, 25, 60, 13, 17);
             return p;
         },
         {0, 0, 1040, 42}},
    };
    for (const Case& c : cases) {
        const int direction = c.vertical ? RECOG_VERTICAL : RECOG_HORIZONTAL;
        // After the context, the test's own array and cut lists take four requests.
        constexpr int kOwnRequests = 4;
        DrawnImage page = c.draw();
        const LineBox candidate = Candidate(page, c.vertical, c.rect);
        std::uint64_t start = 0;
        const auto count = [&start](RegionContext*) { start = gate::RequestCount(); };
        ASSERT_EQ(Split(page, candidate, direction, count).result, 1) << c.name;
        const int requests = static_cast<int>(gate::RequestCount() - start) - kOwnRequests;
        ASSERT_GT(requests, 0);
        for (int n = 0; n < requests; ++n) {
            DrawnImage fresh = c.draw();
            const StackedSplit out = Split(fresh, candidate, direction, [n](RegionContext*) {
                gate::FailRequest(kOwnRequests + n);
            });
            EXPECT_EQ(out.result, 2) << c.name << ", request " << n << " failing";
        }
    }
}

}  // namespace
}  // namespace vorudizo
