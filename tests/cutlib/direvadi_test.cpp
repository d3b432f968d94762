// The stand-in cut library: what it writes into the ring for a line (leading
// line mark, one placeholder per character cell, one entry per box, never
// over a waiting entry), the start-up record, and the shape rules of the
// recognisability questions.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <cstring>
#include <vector>

#include "direvadi.h"

namespace {

// While set, every operator new of this program fails.
std::atomic<bool> gRefuseMemory{false};

// Both allocating operators below end here. It takes memory from malloc, because using new would
// call itself again. A size of zero is raised to 1, since malloc(0) may return null while operator
// new must give a valid pointer or throw.
void* Allocate(std::size_t size) {
    if (gRefuseMemory.load()) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

// Replacement operators must sit in the global namespace, outside the unnamed one, to take effect
// for the whole program. As new hands out malloc memory, each delete form here has to release it
// with free; change them only together.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// One line of boxes with its own ring and context. ctx keeps raw pointers into ring and boxes, so
// do not copy a fixture or grow its vectors after construction: the context would point at the
// wrong storage.
struct LineFixture {
    std::vector<ResultItem> ring = std::vector<ResultItem>(kRingSlotCount);
    std::vector<SegmentBox> boxes;
    RegionContext ctx{};

    explicit LineFixture(int count, int firstLeft = 10) {
        for (int i = 0; i < count; ++i) {
            const int left = firstLeft + 20 * i;
            // Boxes are 15 wide at a step of 20, which leaves the blank of 5 given last. Tops and
            // bottoms vary so that the line's bounds differ from those of a single box: i = 0
            // gives 5 to 30 (height 25), i = 1 gives 6 to 29 (25 - 1 - 1 = 23).
            boxes.push_back({left, 5 + i % 3, left + 15, 30 - i % 2, 15, 25 - i % 3 - i % 2, 5});
        }
        ctx.ring = ring.data();
        // data() of an empty vector need not be null, so the case without boxes passes null
        // explicitly.
        ctx.segments = boxes.empty() ? nullptr : boxes.data();
        ctx.segmentCount = count;
        ctx.charSize = 38;
    }
    // A line mark keeps the line's bounds as 16-bit numbers in the storage that character entries
    // use for scores. Use this only on a slot whose kind is ResultMark.
    const std::int16_t* MarkValues(int slot) const {
        return reinterpret_cast<const std::int16_t*>(ring[slot].scores);
    }
};

TEST(StandInRecogOneLine, WritesLineMarkThenOnePlaceholderPerBox) {
    LineFixture f(3);
    f.ctx.ringWrite = f.ctx.ringRead = 198;  // the entries wrap from 199 to 0
    ASSERT_EQ(RecogOneLine(&f.ctx), 0);
    // Four entries from slot 198 in a ring of 200: the mark in 198, the boxes in 199, 0 and 1, so
    // the next write goes to (198 + 4) % 200 = 2.
    EXPECT_EQ(f.ctx.ringWrite, 2);
    EXPECT_EQ(f.ctx.ringRead, 198);
    EXPECT_EQ(f.ctx.segmentCount, 3);
    EXPECT_EQ(f.ring[198].kind, ResultMark);
    const std::int16_t* v = f.MarkValues(198);
    EXPECT_EQ(v[0], 10);
    EXPECT_EQ(v[1], 5);
    // The mark holds the union of the boxes: the third box starts at 10 + 2 * 20 = 50 and ends at
    // 65.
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

struct CellPiece {
    int start, end;              // along the reading direction
    int acrossTop, acrossEnd;    // across it
};

struct CellCase {
    const char* name;
    std::vector<CellPiece> pieces;
    std::vector<int> starts;  // the first box of every character
};

class StandInCells : public ::testing::TestWithParam<int> {};

// Across [10, 40) is a 30-pixel character size; these lines are too short
// to measure a pitch, so a cell is 1.15 * 30 = 35 long and the blank inside
// it at most 21.
TEST_P(StandInCells, BoxesThatFitOneCellAreOneCharacter) {
    const bool vertical = GetParam() == RECOG_VERTICAL;
    // In the quotation mark case the blank before the third box is 32 - 13 = 19, within 21, but a
    // cell from 3 to 42 would be 39 long, so length parts them. In the last case the whole span of
    // 31 would fit, and only the blank of 27 - 4 = 23 parts the strokes.
    const CellCase cases[] = {
        {"two strokes and a dot, one character", {{0, 10, 10, 40}, {13, 24, 10, 40}, {25, 28, 10, 14}, {34, 62, 10, 40}}, {0, 3}},
        {"three strokes with blanks of a quarter cell (川; 三 in vertical text), one character",
         {{0, 4, 10, 40}, {12, 16, 10, 40}, {24, 28, 10, 40}, {40, 68, 10, 40}}, {0, 3}},
        {"whole characters stay apart", {{0, 28, 10, 40}, {32, 60, 10, 40}, {64, 92, 12, 38}}, {0, 1, 2}},
        {"a box longer than a cell stays alone", {{0, 75, 10, 40}, {78, 90, 10, 40}}, {0, 1}},
        {"a quotation mark of two strokes, then a character of two",
         {{3, 7, 10, 16}, {9, 13, 10, 16}, {32, 42, 10, 40}, {45, 59, 10, 40}}, {0, 2}},
        {"a blank wider than three fifths of a cell parts them", {{0, 4, 10, 40}, {27, 31, 10, 40}}, {0, 1}},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SegmentBox> boxes;
        int previous = 0;
        for (const CellPiece& p : c.pieces) {
            // Pieces are stated along and across the reading direction, so one table serves both.
            // Vertical text swaps the axes: start and end become top and bottom. The last value is
            // the blank since the previous piece along the reading direction.
            boxes.push_back(vertical ? SegmentBox{p.acrossTop, p.start, p.acrossEnd, p.end, p.acrossEnd - p.acrossTop,
                                                  p.end - p.start, p.start - previous}
                                     : SegmentBox{p.start, p.acrossTop, p.end, p.acrossEnd, p.end - p.start,
                                                  p.acrossEnd - p.acrossTop, p.start - previous});
            previous = p.end;
        }
        std::vector<ResultItem> ring(kRingSlotCount);
        RegionContext ctx{};
        ctx.direction = vertical ? RECOG_VERTICAL : RECOG_HORIZONTAL;
        ctx.ring = ring.data();
        ctx.segments = boxes.data();
        ctx.segmentCount = static_cast<int>(boxes.size());
        ctx.charSize = 38;
        ASSERT_EQ(RecogOneLine(&ctx), 0);
        ASSERT_EQ(ctx.ringWrite, 1 + static_cast<int>(boxes.size())) << "one entry per box";
        std::vector<int> starts;
        for (int i = 0; i < ctx.segmentCount; ++i) {
            const ResultItem& item = ring[1 + i];
            EXPECT_EQ(item.tag, static_cast<std::uint32_t>(i));
            // Boxes that continue a character still take a slot, as silent entries, which keeps
            // box i at ring[1 + i]. Their tag is checked before they are skipped.
            if (item.kind == ResultSilent) continue;
            ASSERT_EQ(item.kind, ResultChar) << i;
            EXPECT_EQ(item.codes[0], DIREVADI_GETA_MARK);
            starts.push_back(i);
        }
        EXPECT_EQ(starts, c.starts);
        // Each character's box is the union of its boxes.
        for (size_t g = 0; g < starts.size(); ++g) {
            // A character runs up to the box before the next start, or to the last box. With
            // starts {0, 3} and four boxes the groups are 0 to 2 and 3 to 3.
            const int last = g + 1 < starts.size() ? starts[g + 1] - 1 : ctx.segmentCount - 1;
            Rect u = {boxes[starts[g]].left, boxes[starts[g]].top, boxes[starts[g]].right, boxes[starts[g]].bottom};
            for (int i = starts[g] + 1; i <= last; ++i) {
                u = {std::min(u.left, boxes[i].left), std::min(u.top, boxes[i].top), std::max(u.right, boxes[i].right),
                     std::max(u.bottom, boxes[i].bottom)};
            }
            const Rect& box = ring[1 + starts[g]].box;
            EXPECT_TRUE(box.left == u.left && box.top == u.top && box.right == u.right && box.bottom == u.bottom)
                << "character " << g;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothDirections, StandInCells, ::testing::Values(RECOG_HORIZONTAL, RECOG_VERTICAL),
                         [](const auto& info) { return info.param == RECOG_VERTICAL ? "Vertical" : "Horizontal"; });

TEST(StandInRecogOneLine, NeverWritesOverWaitingEntries) {
    // 190 entries wait (read 5, write 195): 9 slots are free, so the mark
    // and 8 of the 20 boxes fit and the mark carries the truncation notice.
    LineFixture f(20);
    f.ctx.ringRead = 5;
    f.ctx.ringWrite = 195;
    f.ring[5].kind = 42;  // a waiting entry that must survive
    ASSERT_EQ(RecogOneLine(&f.ctx), 0);
    // Writing stops one slot short of the read position: 195 + 9 = 204, which wraps to 4. Reaching
    // 5 would make both positions equal, which is how an empty ring looks.
    EXPECT_EQ(f.ctx.ringWrite, 4);
    EXPECT_EQ(f.ring[5].kind, 42);
    EXPECT_EQ(f.ring[195].notice, DIREVADI_NOTICE_LINE_TRUNCATED);

    LineFixture full(2);
    full.ctx.ringRead = 10;
    full.ctx.ringWrite = 9;  // 199 entries wait
    EXPECT_EQ(RecogOneLine(&full.ctx), DIREVADI_STATUS_RING_FULL);
    EXPECT_EQ(full.ctx.ringWrite, 9);
}

TEST(StandInRecogOneLine, MemoryRunningOutGivesFourAndNoExceptionAndLeavesTheRing) {
    LineFixture f(6);
    f.ring[0].kind = 42;
    // The flag is up only around the call. The fixture needs memory before it, and gtest needs
    // memory to report a failed check after it.
    gRefuseMemory = true;
    int status = -1;
    EXPECT_NO_THROW(status = RecogOneLine(&f.ctx));
    gRefuseMemory = false;
    EXPECT_EQ(status, RECOG_NO_MEMORY);
    EXPECT_EQ(f.ctx.ringWrite, 0);
    // ringWrite starts at 0, so slot 0 is where the mark would have gone; the 42 shows that
    // nothing was written before the failure.
    EXPECT_EQ(f.ring[0].kind, 42);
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
    // word0 carries the record's size, which tells the library that the longer record with
    // placeholderScore stands behind the base pointer.
    params.base.word0 = sizeof params;
    params.placeholderScore = 77;
    ASSERT_EQ(LoadCutLibrary(&params.base), 0);
    LineFixture f(1);
    ASSERT_EQ(RecogOneLine(&f.ctx), 0);
    EXPECT_EQ(f.ring[1].scores[0], 77);

    StartParams unknown = {sizeof(StartParams), 0, 9};
    EXPECT_EQ(LoadCutLibrary(&unknown), DIREVADI_STATUS_BAD_PARAMS);
    EXPECT_EQ(LoadCutLibrary(nullptr), DIREVADI_STATUS_BAD_PARAMS);
    // RecogOneLine receives no settings, so the score must come from what the last accepted start
    // left in the library. A fresh fixture makes sure the 77 was written by this call.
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
    // charSize 40: recognisable when the larger side >= 10 and both <= 60,
    // or (several lines tall) the larger side <= 200 and <= twice the shorter;
    // confident when both sides lie in [20, 50] and aspect is at most 2.
    const ShapeCase cases[] = {
        {38, 40, 1, 1}, {9, 9, 0, 0},   {10, 4, 1, 0},   {60, 60, 1, 0},  {61, 30, 0, 0},   {20, 41, 1, 0},
        {20, 40, 1, 1}, {50, 50, 1, 1}, {100, 110, 1, 0}, {100, 200, 1, 0}, {201, 201, 0, 0}, {50, 110, 0, 0},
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
        // 7 is neither answer the questions give, so an overwritten value would show. Index -1
        // lies before the single segment and 1 is the first past it.
        int answer = 7;
        EXPECT_EQ(IsRecognizable(&ctx, index, &answer), DIREVADI_STATUS_BAD_INDEX);
        EXPECT_EQ(IsRecognizableWithProbability(&ctx, index, &answer), DIREVADI_STATUS_BAD_INDEX);
        EXPECT_EQ(answer, 7);
    }
}

}  // namespace
