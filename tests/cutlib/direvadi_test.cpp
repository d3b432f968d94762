// The stand-in cut library: what it writes into the ring for a line (leading
// line mark, one placeholder per box, never over a waiting entry), the
// start-up record, and the shape rules of the recognisability questions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "direvadi.h"

namespace {

struct LineFixture {
    std::vector<ResultItem> ring = std::vector<ResultItem>(kRingSlotCount);
    std::vector<SegmentBox> boxes;
    RegionContext ctx{};

    explicit LineFixture(int count, int firstLeft = 10) {
        for (int i = 0; i < count; ++i) {
            const int left = firstLeft + 20 * i;
            boxes.push_back({left, 5 + i % 3, left + 15, 30 - i % 2, 15, 25 - i % 3 - i % 2, 5});
        }
        ctx.ring = ring.data();
        ctx.segments = boxes.empty() ? nullptr : boxes.data();
        ctx.segmentCount = count;
        ctx.charSize = 38;
    }
    const std::int16_t* MarkValues(int slot) const {
        return reinterpret_cast<const std::int16_t*>(ring[slot].scores);
    }
};

TEST(StandInRecogOneLine, WritesLineMarkThenOnePlaceholderPerBox) {
    LineFixture f(3);
    f.ctx.ringWrite = f.ctx.ringRead = 198;  // the entries wrap from 199 to 0
    ASSERT_EQ(RecogOneLine(&f.ctx), 0);
    EXPECT_EQ(f.ctx.ringWrite, 2);
    EXPECT_EQ(f.ctx.ringRead, 198);
    EXPECT_EQ(f.ctx.segmentCount, 3);
    EXPECT_EQ(f.ring[198].kind, ResultMark);
    const std::int16_t* v = f.MarkValues(198);
    EXPECT_EQ(v[0], 10);
    EXPECT_EQ(v[1], 5);
    EXPECT_EQ(v[2], 65);
    EXPECT_EQ(v[3], 30);
    const int slots[] = {199, 0, 1};
    for (int i = 0; i < 3; ++i) {
        const ResultItem& item = f.ring[slots[i]];
        EXPECT_EQ(item.kind, ResultChar) << i;
        EXPECT_EQ(item.codes[0], DIREVADI_GETA_MARK) << i;
        EXPECT_EQ(item.codes[1], 0xFFFF) << i;
        EXPECT_EQ(item.box.left, f.boxes[i].left) << i;
        EXPECT_EQ(item.box.bottom, f.boxes[i].bottom) << i;
        EXPECT_EQ(item.tag, static_cast<std::uint32_t>(i));
    }
}

TEST(StandInRecogOneLine, NeverWritesOverWaitingEntries) {
    // 190 entries wait (read 5, write 195): 9 slots are free, so the mark
    // and 8 of the 20 boxes fit and the mark carries the truncation notice.
    LineFixture f(20);
    f.ctx.ringRead = 5;
    f.ctx.ringWrite = 195;
    f.ring[5].kind = 42;  // a waiting entry that must survive
    ASSERT_EQ(RecogOneLine(&f.ctx), 0);
    EXPECT_EQ(f.ctx.ringWrite, 4);
    EXPECT_EQ(f.ring[5].kind, 42);
    EXPECT_EQ(f.ring[195].notice, DIREVADI_NOTICE_LINE_TRUNCATED);

    LineFixture full(2);
    full.ctx.ringRead = 10;
    full.ctx.ringWrite = 9;  // 199 entries wait
    EXPECT_EQ(RecogOneLine(&full.ctx), DIREVADI_STATUS_RING_FULL);
    EXPECT_EQ(full.ctx.ringWrite, 9);
}

TEST(StandInRecogOneLine, LineWithoutBoxesStillGetsItsMark) {
    LineFixture f(0);
    ASSERT_EQ(RecogOneLine(&f.ctx), 0);
    EXPECT_EQ(f.ctx.ringWrite, 1);
    EXPECT_EQ(f.ring[0].kind, ResultMark);
    EXPECT_EQ(f.ring[0].notice, 0);
}

TEST(StandInStart, RecordSizeSelectsSettingsAndUnknownEnginesAreRefused) {
    DirevadiStartParams params{};
    params.base.word0 = sizeof params;
    params.placeholderScore = 77;
    ASSERT_EQ(LoadCutLibrary(&params.base), 0);
    LineFixture f(1);
    ASSERT_EQ(RecogOneLine(&f.ctx), 0);
    EXPECT_EQ(f.ring[1].scores[0], 77);

    StartParams unknown = {sizeof(StartParams), 0, 9};
    EXPECT_EQ(LoadCutLibrary(&unknown), DIREVADI_STATUS_BAD_PARAMS);
    EXPECT_EQ(LoadCutLibrary(nullptr), DIREVADI_STATUS_BAD_PARAMS);
    LineFixture g(1);
    ASSERT_EQ(RecogOneLine(&g.ctx), 0);
    EXPECT_EQ(g.ring[1].scores[0], 77) << "a refused record leaves the settings in force";

    StartParams plain = {sizeof(StartParams), 0, DIREVADI_ENGINE_GETA};
    ASSERT_EQ(LoadCutLibrary(&plain), 0);
    EXPECT_EQ(FreeCutLibrary(&plain), 0);
}

struct ShapeCase {
    int width, height;
    int recognizable, confident;
};

TEST(StandInShapeRules, AnswerFromTheBoxAgainstCharSize) {
    // charSize 40: recognisable when the larger side >= 10 and both <= 60;
    // confident when both sides lie in [20, 50] and aspect is at most 2.
    const ShapeCase cases[] = {
        {38, 40, 1, 1}, {9, 9, 0, 0},   {10, 4, 1, 0},  {60, 60, 1, 0},
        {61, 30, 0, 0}, {20, 41, 1, 0}, {20, 40, 1, 1}, {50, 50, 1, 1},
    };
    for (const auto& c : cases) {
        SegmentBox box = {0, 0, c.width, c.height, c.width, c.height, 0};
        RegionContext ctx{};
        ctx.segments = &box;
        ctx.segmentCount = 1;
        ctx.charSize = 40;
        int answer = -1;
        ASSERT_EQ(IsRecognizable(&ctx, 0, &answer), 0);
        EXPECT_EQ(answer, c.recognizable) << c.width << "x" << c.height;
        ASSERT_EQ(IsRecognizableWithProbability(&ctx, 0, &answer), 0);
        EXPECT_EQ(answer, c.confident) << c.width << "x" << c.height;
    }
}

TEST(StandInShapeRules, IndexOutsideTheSegmentsIsAnErrorAndLeavesTheAnswer) {
    SegmentBox box = {0, 0, 10, 10, 10, 10, 0};
    RegionContext ctx{};
    ctx.segments = &box;
    ctx.segmentCount = 1;
    ctx.charSize = 38;
    for (int index : {-1, 1}) {
        int answer = 7;
        EXPECT_EQ(IsRecognizable(&ctx, index, &answer), DIREVADI_STATUS_BAD_INDEX);
        EXPECT_EQ(IsRecognizableWithProbability(&ctx, index, &answer), DIREVADI_STATUS_BAD_INDEX);
        EXPECT_EQ(answer, 7);
    }
}

}  // namespace
