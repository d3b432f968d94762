// The line-level driver on hand-made line lists: marks put back among the
// boxes and the ring entries, quotation-mark pairs, the page restored after
// marks were erased, the review of small and tall lines with scripted split
// answers, and the ink start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "drawn_image.h"
#include "fake_cutlib.h"
#include "base/memory.h"
#include "base/region_context.h"
#include "pipeline/driver_steps.h"
#include "pipeline/line_level.h"
#include "recording_host.h"
#include "step_codes.h"

namespace vorudizo {
namespace {

using test::DrawnImage;
using test::FakeCut;
using test::HostEvent;
using test::RecordingHost;

LineBox Line(int left, int top, int right, int bottom, std::uint16_t flags = LineNormal) {
    LineBox l{};
    l.left = left;
    l.top = top;
    l.right = right;
    l.bottom = bottom;
    l.thickness = bottom - top;
    l.length = right - left;
    l.flags = flags;
    return l;
}

// A region context over a page, as a region call builds it.
struct Region {
    DrawnImage page;
    std::vector<ResultItem> ring = std::vector<ResultItem>(kRingSlotCount);
    RegionContext ctx{};
    RecordingHost host;
    std::vector<LineBox> list;
    LineBox* lines = nullptr;
    int count = 0;

    Region(DrawnImage p, int direction, std::uint16_t runState) : page(std::move(p)) {
        ctx.imageWidth = page.width();
        ctx.imageHeight = page.height();
        ctx.rows = page.rows();
        ctx.region = {0, 0, page.width(), page.height()};
        ctx.direction = direction;
        ctx.flags = runState;
        ctx.charSize = kStartCharSize;
        ctx.lineGap = kStartLineGap;
        ctx.ring = ring.data();
    }
    ~Region() { GateRelease(lines); }

    // The driver owns a heap array that its steps may replace.
    void SetLines(const std::vector<LineBox>& l) {
        count = static_cast<int>(l.size());
        lines = GateAllocateArray<LineBox>(count);
        std::memcpy(lines, l.data(), sizeof(LineBox) * count);
    }
    int Run() { return RunLineLevel(&ctx, &lines, &count, host.Callbacks()); }
};

// Scripted marks and split answers for the driver's steps.
struct Steps {
    static inline std::vector<PunctMark> marks;
    static inline int splitTallAnswer = 2;
    static inline int splitTallCalls = 0;
    static inline int stackedAnswer = 2;
    static inline std::vector<int> stackedThicknesses;  // lines that replace the split line
    static void Reset() {
        marks.clear();
        splitTallAnswer = 2;
        splitTallCalls = 0;
        stackedAnswer = 2;
        stackedThicknesses.clear();
    }
    static DriverSteps Make() {
        DriverSteps s = DefaultDriverSteps();
        s.findPunctuationMarks = [](MarkArray* array, RegionContext*, LineBox*, int, const KeptLabelling*) {
            if (!marks.empty()) InsertMarks(array, 0, marks.data(), static_cast<int>(marks.size()));
            return 0;
        };
        s.splitTallLine = [](RegionContext*, LineBox**, int, int*) {
            ++splitTallCalls;
            return test::SplitFromCode(splitTallAnswer);
        };
        s.splitSlantedTallLine = s.splitTallLine;
        s.resplitAlongSlant = [](RegionContext*, LineBox**, int, int*) { return SplitOutcome::Unchanged(); };
        s.splitStackedLines = [](RegionContext*, LineBox** lines, int index, int* count) {
            if (stackedAnswer != 1) return test::SplitFromCode(stackedAnswer);
            stackedAnswer = 2;  // one split: the new lines are not split again
            // Replace line `index` by stacked lines of the scripted thicknesses.
            const int n = static_cast<int>(stackedThicknesses.size());
            auto* next = GateAllocateArray<LineBox>(*count + n - 1);
            std::memcpy(next, *lines, sizeof(LineBox) * index);
            const LineBox old = (*lines)[index];
            int top = old.top;
            for (int k = 0; k < n; ++k) {
                next[index + k] = Line(old.left, top, old.right, top + stackedThicknesses[k], old.flags);
                top += stackedThicknesses[k];
            }
            std::memcpy(next + index + n, *lines + index + 1, sizeof(LineBox) * (*count - index - 1));
            GateRelease(*lines);
            *lines = next;
            *count += n - 1;
            return SplitOutcome::Changed();
        };
        return s;
    }
};

class LineLevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetFakeCut();
        gate::Reset();
        Steps::Reset();
        steps_ = Steps::Make();
        OverrideDriverStepsForTesting(&steps_);
    }
    void TearDown() override {
        OverrideDriverStepsForTesting(nullptr);
        EXPECT_EQ(gate::LiveBlocks(), 0);
    }
    DriverSteps steps_;
};

// One line of blocks at the given column spans, rows 10..30 of a page 40 rows
// tall and 140 columns wide (or wide enough for the last block).
DrawnImage LineOfBlocks(const std::vector<std::pair<int, int>>& spans) {
    int width = 140;
    for (const auto& s : spans) width = std::max(width, s.second + 20);
    DrawnImage page(width, 40);
    for (const auto& s : spans) page.fill(s.first, 10, s.second, 30);
    return page;
}

PunctMark Mark(int left, int right, std::uint16_t code, int top = 24, int bottom = 29) {
    return PunctMark{left, top, right, bottom, code};
}

std::vector<int> CharLefts(const RecordingHost& host) {
    std::vector<int> out;
    for (const auto& e : host.Of(HostEvent::Char)) out.push_back(e.a);
    return out;
}

TEST_F(LineLevelTest, MarkBetweenTwoBoxesBecomesTheMiddleBoxAndEntry) {
    Region r(LineOfBlocks({{10, 30}, {60, 80}}), RECOG_HORIZONTAL, RunStraight);
    r.SetLines({Line(10, 10, 80, 30)});
    Steps::marks = {Mark(40, 45, 0xFF0C)};
    ASSERT_EQ(r.Run(), 0);
    EXPECT_EQ(r.host.Sequence(), "P0:1 M C C P1:1 C P2:0");
    EXPECT_EQ(CharLefts(r.host), (std::vector<int>{10, 40, 60}));
    const auto chars = r.host.Of(HostEvent::Char);
    EXPECT_EQ(chars[1].code, 0xFF0C);
    EXPECT_EQ(chars[1].c, 45) << "the mark's inclusive right edge is passed on as it is";
    EXPECT_EQ(chars[1].d, 29);
    // The boxes the cut library saw were the characters only; the inserted
    // box carries its gap to the box before it.
    ASSERT_EQ(FakeCut().lineCalls.size(), 1u);
    EXPECT_EQ(FakeCut().lineCalls[0].segments.size(), 2u);
}

TEST_F(LineLevelTest, TheLineBoxTakesInTheMarksPutIntoIt) {
    // Characters on rows 10..29; a comma after the last one hangs below
    // them (rows 26..33) and one between them stays inside.
    Region r(LineOfBlocks({{10, 30}, {60, 80}}), RECOG_HORIZONTAL, RunStraight);
    r.SetLines({Line(10, 10, 95, 30)});
    Steps::marks = {Mark(40, 45, 0x3001), Mark(84, 89, 0x3001, 26, 33)};
    ASSERT_EQ(r.Run(), 0);
    ASSERT_EQ(CharLefts(r.host), (std::vector<int>{10, 40, 60, 84}));
    const auto lines = r.host.Of(HostEvent::Mark);
    ASSERT_EQ(lines.size(), 1u);
    const auto chars = r.host.Of(HostEvent::Char);
    const auto& last = chars.back();
    EXPECT_EQ(lines[0].a, 10);
    EXPECT_EQ(lines[0].b, 10);
    EXPECT_EQ(lines[0].c, last.c);
    EXPECT_EQ(lines[0].d, last.d);
}

TEST_F(LineLevelTest, TheLineBoxIsTheUnionOfItsCharactersAndMarks) {
    // The cut library saw the line without its lifted marks; the box the
    // host is told for the line holds them again, edge for edge as the
    // boxes of the line's characters are told.
    struct Case {
        const char* what;
        PunctMark mark;
        int left, top, right, bottom;
    } cases[] = {
        {"a full stop after the last character", Mark(90, 95, 0x3002), 10, 10, 95, 30},
        {"a quote reaching above the line's top", Mark(40, 45, 0x2019, 8, 12), 10, 8, 80, 30},
        {"a comma inside the line's box", Mark(40, 45, 0x3001), 10, 10, 80, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ResetFakeCut();
        Region r(LineOfBlocks({{10, 30}, {60, 80}}), RECOG_HORIZONTAL, RunStraight);
        r.SetLines({Line(10, 10, 100, 30)});
        Steps::marks = {c.mark};
        ASSERT_EQ(r.Run(), 0);
        ASSERT_EQ(r.host.Of(HostEvent::Char).size(), 3u) << r.host.Sequence();
        const auto marks = r.host.Of(HostEvent::Mark);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0].a, c.left);
        EXPECT_EQ(marks[0].b, c.top);
        EXPECT_EQ(marks[0].c, c.right);
        EXPECT_EQ(marks[0].d, c.bottom);
    }
}

TEST_F(LineLevelTest, MarkBeforeTheFirstBoxNeedsASecondBox) {
    {
        Region r(LineOfBlocks({{50, 70}}), RECOG_HORIZONTAL, RunStraight);
        r.SetLines({Line(50, 10, 70, 30)});
        Steps::marks = {Mark(10, 15, 0x3002)};
        ASSERT_EQ(r.Run(), 0);
        EXPECT_EQ(CharLefts(r.host), (std::vector<int>{50}));
    }
    {
        Region r(LineOfBlocks({{50, 70}, {90, 110}}), RECOG_HORIZONTAL, RunStraight);
        r.SetLines({Line(50, 10, 110, 30)});
        Steps::marks = {Mark(10, 15, 0x3002)};
        ASSERT_EQ(r.Run(), 0);
        EXPECT_EQ(CharLefts(r.host), (std::vector<int>{10, 50, 90}));
        EXPECT_EQ(r.host.Of(HostEvent::Char)[0].code, 0x3002);
    }
}

TEST_F(LineLevelTest, AMarkGoesIntoOneLineOfThoseSharingItsRows) {
    // Two lines side by side on the same rows (a caption beside a column):
    // the mark lies between the first line's boxes and before the second
    // line's, so both would take it.
    Region r(LineOfBlocks({{10, 30}, {60, 80}, {200, 220}, {250, 270}}), RECOG_HORIZONTAL, RunStraight);
    r.SetLines({Line(10, 10, 80, 30), Line(200, 10, 270, 30)});
    Steps::marks = {Mark(40, 45, 0x3001)};
    ASSERT_EQ(r.Run(), 0);
    EXPECT_EQ(CharLefts(r.host), (std::vector<int>{10, 40, 60, 200, 250}));
}

TEST_F(LineLevelTest, AMarkFarBeforeALinesFirstBoxIsNotItsMark) {
    // A label on the rows of a text line, past the line's end: a mark
    // after the text line's last box is beyond it, and lies far before the
    // label's first box, so neither line takes it.
    Region r(LineOfBlocks({{10, 30}, {60, 80}, {400, 420}, {450, 470}}), RECOG_HORIZONTAL, RunStraight);
    r.SetLines({Line(10, 10, 80, 30), Line(400, 10, 470, 30)});
    Steps::marks = {Mark(100, 105, 0x3001)};
    ASSERT_EQ(r.Run(), 0);
    EXPECT_EQ(CharLefts(r.host), (std::vector<int>{10, 60, 400, 450}));
}

TEST_F(LineLevelTest, InsertedBoxTakesItsGapFromThePreviousBox) {
    Region d(LineOfBlocks({{10, 30}, {60, 80}}), RECOG_HORIZONTAL, RunStraight);
    auto* boxes = GateAllocateZeroedArray<SegmentBox>(kSegmentCapacity);
    boxes[0] = {10, 10, 30, 30, 20, 20, 10};
    boxes[1] = {60, 10, 80, 30, 20, 20, 30};
    d.ctx.segments = boxes;
    d.ctx.segmentCount = 2;
    test::WriteLineEntries(&d.ctx, {0x41, 0x42});
    // B's entry, which the mark's slot holds until it moves up, carries a
    // recogniser's score, tag, extra block and notice of its own.
    d.ring[2].scores[0] = 200;
    d.ring[2].tag = 7;
    d.ring[2].extra[0] = 9;
    d.ring[2].notice = 3;
    ASSERT_TRUE(InsertMark(&d.ctx, Line(10, 10, 80, 30), Mark(40, 45, 0xFF0C), d.host.Callbacks()));
    ASSERT_EQ(d.ctx.segmentCount, 3);
    EXPECT_EQ(boxes[1].left, 40);
    EXPECT_EQ(boxes[1].gapBefore, 10);
    EXPECT_EQ(boxes[1].width, 5);
    EXPECT_EQ(boxes[2].gapBefore, 30) << "the next box keeps its gap";
    // Ring: mark entry at 0, then A, the inserted mark, B.
    EXPECT_EQ(d.ctx.ringWrite, 4);
    EXPECT_EQ(d.ring[1].codes[0], 0x41);
    EXPECT_EQ(d.ring[2].codes[0], 0xFF0C);
    EXPECT_EQ(d.ring[2].kind, ResultChar);
    EXPECT_EQ(d.ring[3].codes[0], 0x42);
    EXPECT_EQ(d.ring[2].scores[0], 0) << "the mark takes no other character's score";
    EXPECT_EQ(d.ring[2].tag, 0u);
    EXPECT_EQ(d.ring[2].extra[0], 0);
    EXPECT_EQ(d.ring[2].notice, 0) << "B's notice would reach the host twice";
    EXPECT_EQ(d.ring[3].scores[0], 200);
    EXPECT_EQ(d.ring[3].notice, 3);
    ReleaseSegments(&d.ctx);
}

TEST_F(LineLevelTest, SingleQuotePairsMergeIntoDoubleQuotes) {
    struct Case {
        std::vector<PunctMark> marks;
        std::vector<int> codes;  // delivered, in order
    };
    const Case cases[] = {
        {{Mark(40, 45, 0x2018, 10, 15), Mark(50, 55, 0x2019, 10, 15)}, {0x3013, 0x22, 0x3013}},
        {{Mark(40, 45, 0x2018, 10, 15), Mark(50, 55, 0x2019, 10, 15), Mark(60, 65, 0x2019, 10, 15)},
         {0x3013, 0x2018, 0x22, 0x3013}},
    };
    for (const auto& c : cases) {
        Region r(LineOfBlocks({{10, 30}, {100, 120}}), RECOG_HORIZONTAL, RunStraight);
        r.SetLines({Line(10, 10, 120, 30)});
        Steps::marks = c.marks;
        ASSERT_EQ(r.Run(), 0);
        std::vector<int> codes;
        for (const auto& e : r.host.Of(HostEvent::Char)) codes.push_back(e.code);
        EXPECT_EQ(codes, c.codes);
        const auto chars = r.host.Of(HostEvent::Char);
        const auto& pair = chars[c.codes.size() == 3 ? 1 : 2];
        EXPECT_EQ(pair.a, c.codes.size() == 3 ? 40 : 50) << "the pair covers both boxes";
        EXPECT_EQ(pair.c, c.codes.size() == 3 ? 55 : 65);
    }
}

TEST_F(LineLevelTest, MarksAreErasedWhileLinesAreCutAndThePageIsRestoredOnEveryExit) {
    DrawnImage page = LineOfBlocks({{10, 30}, {60, 80}});
    page.fill(40, 24, 46, 30);  // the comma's pixels
    const DrawnImage original = page;
    struct Case {
        int cancelAt;
        int lineStatus;
        int status;
    };
    for (const Case c : {Case{-1, 0, 0}, Case{1, 0, RECOG_CANCELLED}, Case{-1, 99, 99}}) {
        Region r(original, RECOG_HORIZONTAL, RunStraight);
        r.SetLines({Line(10, 10, 80, 30)});
        r.host.CancelAtProgressCall(c.cancelAt);
        Steps::marks = {Mark(40, 45, 0xFF0C)};
        static DrawnImage* current;
        static bool erasedWhileCut;
        static int lineStatus;
        current = &r.page;
        erasedWhileCut = false;
        lineStatus = c.lineStatus;
        FakeCut().recogOneLine = [](RegionContext* ctx) {
            erasedWhileCut = !current->ink(40, 24) && !current->ink(45, 29);
            test::WriteLineEntries(ctx, {});
            return lineStatus;
        };
        EXPECT_EQ(r.Run(), c.status);
        EXPECT_TRUE(erasedWhileCut);
        EXPECT_TRUE(r.page == original) << r.page.picture();
    }
}

TEST_F(LineLevelTest, EveryAllocationFailureLeavesThePageAsItWasAndNothingBehind) {
    // Two lines with a mark each: the mark array, the page copy and the
    // segments of both lines are taken from the gate.
    DrawnImage page(140, 80);
    page.fill(10, 10, 30, 30);
    page.fill(60, 10, 80, 30);
    page.fill(40, 24, 46, 30);
    page.fill(10, 50, 30, 70);
    page.fill(60, 50, 80, 70);
    page.fill(40, 64, 46, 70);
    const DrawnImage original = page;
    const auto run = [&](std::int64_t failAt, int* status) {
        Region r(original, RECOG_HORIZONTAL, RunStraight);
        r.SetLines({Line(10, 10, 80, 30), Line(10, 50, 80, 70)});
        Steps::marks = {Mark(40, 45, 0xFF0C), Mark(40, 45, 0xFF0C, 64, 69)};
        gate::Reset();
        gate::FailRequest(failAt);
        *status = r.Run();
        const std::uint64_t requests = gate::RequestCount();
        EXPECT_TRUE(r.page == original) << "request " << failAt;
        EXPECT_EQ(r.ctx.segmentCount, 0);
        return requests;
    };
    int status = -1;
    const auto total = static_cast<std::int64_t>(run(-1, &status));
    ASSERT_EQ(status, 0);
    ASSERT_GE(total, 4);
    for (std::int64_t n = 0; n < total; ++n) {
        run(n, &status);
        // The first request is the mark array's: without it the marks are
        // lost and the lines go on; every later failure ends the call with 4.
        EXPECT_EQ(status, n == 0 ? 0 : RECOG_NO_MEMORY) << "request " << n;
        EXPECT_EQ(gate::LiveBlocks(), 0) << "request " << n;
    }
}

TEST_F(LineLevelTest, SmallLinesAreRemovedAndProgressCountsTheEntryTotal) {
    DrawnImage page(100, 100);
    page.fill(10, 10, 40, 30);
    page.fill(10, 70, 40, 90);
    Region r(page, RECOG_HORIZONTAL, RunStraight);
    r.SetLines({Line(10, 10, 40, 30), Line(10, 40, 40, 44, LineSmall), Line(10, 70, 40, 90)});
    ASSERT_EQ(r.Run(), 0);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.host.Sequence(), "P0:3 M P1:1 C M P1:2 C P2:0");
}

TEST_F(LineLevelTest, TallLineThatKeepsChangingIsVisitedTenTimesInARow) {
    for (int direction : {RECOG_HORIZONTAL, RECOG_VERTICAL}) {
        Steps::Reset();
        Steps::splitTallAnswer = 1;  // "changed", every time
        DrawnImage page(100, 100);
        page.fill(10, 10, 90, 90);
        Region r(page, direction, RunStraight);
        r.SetLines({Line(10, 10, 90, 90, LineTall)});
        ASSERT_EQ(r.Run(), 0);
        EXPECT_EQ(Steps::splitTallCalls, 10);
        // Horizontal text still recognises the line; vertical text gives it
        // up, and tells the host so.
        EXPECT_EQ(FakeCut().lineCalls.size(), direction == RECOG_HORIZONTAL ? 1u : 0u);
        EXPECT_EQ(r.host.Sequence(), direction == RECOG_HORIZONTAL ? "P0:1 M P1:1 C P2:0" : "P0:1 N P2:0");
        test::ResetFakeCut();
    }
}

TEST_F(LineLevelTest, GivenUpColumnIsNoticedInReadingOrder) {
    // Three columns, the middle one tall and split forever: the notice comes
    // after everything of the first column and before the third's results.
    Steps::splitTallAnswer = 1;
    DrawnImage page(200, 100);
    for (int x : {150, 90, 20}) page.fill(x, 10, x + 20, 90);
    Region r(page, RECOG_VERTICAL, RunStraight);
    r.SetLines({Line(150, 10, 170, 90), Line(80, 10, 120, 90, LineTall), Line(20, 10, 40, 90)});
    ASSERT_EQ(r.Run(), 0);
    EXPECT_EQ(r.host.Sequence(), "P0:3 M P1:1 C N M P1:3 C P2:0");
    const auto notices = r.host.Of(HostEvent::Notice);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].code, RECOG_NOTICE_LINE_GIVEN_UP);
}

TEST_F(LineLevelTest, ReviewOnlyRunsUnderASettledOrSlantedRun) {
    struct Case {
        std::uint16_t runState;
        int calls;
    };
    for (const Case c : {Case{RunUnsettled, 0}, Case{RunStraight, 1}, Case{RunSlopeFitted, 1}, Case{RunSlanted, 1}}) {
        Steps::Reset();
        DrawnImage page(100, 100);
        Region r(page, RECOG_HORIZONTAL, c.runState);
        r.ctx.slantStep = 1;
        r.SetLines({Line(10, 10, 90, 90, LineTall)});
        ASSERT_EQ(r.Run(), 0);
        EXPECT_EQ(Steps::splitTallCalls, c.calls) << c.runState;
    }
}

TEST_F(LineLevelTest, FailedReviewEndsWithStatus1) {
    Steps::splitTallAnswer = 0;
    DrawnImage page(100, 100);
    Region r(page, RECOG_HORIZONTAL, RunStraight);
    r.SetLines({Line(10, 10, 90, 90, LineTall)});
    EXPECT_EQ(r.Run(), RECOG_ANALYSIS_FAILED);
    EXPECT_EQ(r.host.Sequence(), "P0:1");
}

// A refused allocation inside a review step is memory, not analysis: the
// real tall split over a head mark before two lines of small text, with
// every one of its requests refused in turn, in both run states it serves.
TEST_F(LineLevelTest, AllocationRefusedInsideATallLineReviewGivesStatus4) {
    DriverSteps real = DefaultDriverSteps();
    real.findPunctuationMarks = [](MarkArray*, RegionContext*, LineBox*, int, const KeptLabelling*) { return 0; };
    OverrideDriverStepsForTesting(&real);
    DrawnImage page(100, 40);
    page.fill(2, 2, 22, 38);  // the tall head
    for (int j = 0; j < 6; ++j) page.fill(26 + 6 * j, j % 2 ? 24 : 6, 30 + 6 * j, j % 2 ? 32 : 14);
    for (const std::uint16_t runState : {RunStraight, RunSlanted}) {
        const auto run = [&](std::int64_t failAt) {
            test::ResetFakeCut();
            FakeCut().confident = 0;
            Region r(page, RECOG_HORIZONTAL, runState);
            r.ctx.charSize = 10;
            r.ctx.slantStep = 1000;
            r.SetLines({Line(2, 2, 60, 38, LineTall)});
            gate::Reset();
            gate::FailRequest(failAt);
            return r.Run();
        };
        ASSERT_EQ(run(-1), 0);
        const auto total = static_cast<std::int64_t>(gate::RequestCount());
        int refusedInReview = 0;
        for (std::int64_t n = 0; n < total; ++n) {
            const int status = run(n);
            EXPECT_TRUE(status == 0 || status == RECOG_NO_MEMORY) << "run " << runState << " request " << n << ": " << status;
            refusedInReview += status == RECOG_NO_MEMORY;
        }
        EXPECT_GT(refusedInReview, 0) << "run " << runState;
    }
    gate::Reset();
}

TEST_F(LineLevelTest, LinesOfAStackedSplitAreFlaggedByThickness) {
    // charSize 38: straight horizontal text calls a line tall above 76 rows,
    // slanted or vertical text above 57; below 19 rows a line is small.
    struct Case {
        int direction;
        std::uint16_t runState;
        std::vector<int> thicknesses;
        std::vector<std::uint16_t> flags;
    };
    const Case cases[] = {
        {RECOG_HORIZONTAL, RunStraight, {70, 77, 18}, {LineNormal, LineTall}},
        {RECOG_HORIZONTAL, RunSlanted, {57, 58, 19}, {LineNormal, LineTall, LineNormal}},
        {RECOG_VERTICAL, RunStraight, {60, 19, 18}, {LineTall, LineNormal}},
    };
    for (const auto& c : cases) {
        Steps::Reset();
        Steps::stackedAnswer = 1;
        Steps::stackedThicknesses = c.thicknesses;
        DrawnImage page(300, 300);
        Region r(page, c.direction, c.runState);
        r.ctx.slantStep = 1;
        r.SetLines({Line(10, 10, 200, 200, LineTall)});
        ASSERT_EQ(r.Run(), 0);
        // The small line (flagged exactly LineSmall) was removed by the review.
        ASSERT_EQ(r.count, static_cast<int>(c.flags.size()));
        for (int i = 0; i < r.count; ++i) EXPECT_EQ(r.lines[i].flags, c.flags[i]) << i;
    }
}

TEST_F(LineLevelTest, InkStartIsWhereTheInkFromTheLinesStartReachesCharSize) {
    DrawnImage page({
        "..........",
        "...#..##..",
        "...#..##..",
        "......#...",
    });
    struct Case {
        int charSize;
        int lineLeft;
        int inkStart;
    };
    // Columns 3, 6, 7 hold 2, 3 and 2 pixels.
    const Case cases[] = {{2, 0, 3}, {3, 0, 6}, {5, 0, 6}, {6, 0, 7}, {8, 0, 10}, {4, 4, 7}, {3, 20, 6}};
    for (const auto& c : cases) {
        Region r(page, RECOG_HORIZONTAL, RunStraight);
        r.ctx.charSize = c.charSize;
        const LineBox lines[] = {Line(c.lineLeft, 0, 10, 4), Line(0, 0, 10, 4, LineSmall)};
        ComputeInkStart(&r.ctx, lines, 2);
        EXPECT_EQ(r.ctx.inkStart, c.inkStart) << "charSize " << c.charSize << " from " << c.lineLeft;
    }
}

// A line much wider than the first blocks the columns are counted in: the
// sum is reached in a later block, at either edge of a word, and on the
// region's last column, from a start on or off a block's edge.
TEST_F(LineLevelTest, InkStartIsFoundInLaterBlocksAndAtWordEdges) {
    DrawnImage page(300, 4);
    // Columns 7, 63, 64, 127, 200 and 299 hold 1, 2, 1, 2, 3 and 1 pixels.
    for (const auto& [x, pixels] : {std::pair{7, 1}, {63, 2}, {64, 1}, {127, 2}, {200, 3}, {299, 1}}) {
        page.fill(x, 0, x + 1, pixels);
    }
    struct Case {
        int charSize;
        int lineLeft;
        int inkStart;
    };
    const Case cases[] = {{1, 0, 7},    {2, 0, 63},   {3, 0, 63},  {4, 0, 64},   {5, 0, 127}, {6, 0, 127},
                          {7, 0, 200},  {9, 0, 200},  {10, 0, 299}, {11, 0, 300}, {2, 5, 63},  {5, 5, 127},
                          {1, 64, 64},  {4, 64, 200}, {7, 64, 299}, {1, 201, 299}};
    for (const auto& c : cases) {
        Region r(page, RECOG_HORIZONTAL, RunStraight);
        r.ctx.charSize = c.charSize;
        const LineBox lines[] = {Line(c.lineLeft, 0, 300, 4)};
        ComputeInkStart(&r.ctx, lines, 1);
        EXPECT_EQ(r.ctx.inkStart, c.inkStart) << "charSize " << c.charSize << " from " << c.lineLeft;
    }
}

}  // namespace
}  // namespace vorudizo
