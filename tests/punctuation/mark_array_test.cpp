// The mark array: storage comes in steps of 1024 records, growth keeps the
// records, insertion and removal move the right ones, and a failed growth
// leaves the array as it was.
#include <gtest/gtest.h>

#include "base/memory.h"
#include "punctuation/mark_array.h"

namespace vorudizo {
namespace {

// The id can be read back from either end of the record: Mark(7) has left 7 and code 0x3007, so a
// misplaced record shows up.
PunctMark Mark(int id) { return PunctMark{id, id, id + 1, id + 1, static_cast<std::uint16_t>(0x3000 + id)}; }

TEST(MarkArray, GrowsInStepsOf1024AndKeepsItsRecords) {
    gate::Reset();
    MarkArray a;
    InitMarkArray(&a);
    EXPECT_EQ(a.items, nullptr);
    const PunctMark first = Mark(0);
    ASSERT_EQ(InsertMarks(&a, 0, &first, 1), 0);
    EXPECT_EQ(a.capacity, 1024);
    // Appending at a.count returns the index of the new record; these 1023 inserts fill the first
    // step exactly.
    for (int i = 1; i < 1024; ++i) {
        const PunctMark m = Mark(i);
        ASSERT_EQ(InsertMarks(&a, a.count, &m, 1), i);
    }
    EXPECT_EQ(a.capacity, 1024);
    // Record 1025 is the first that does not fit, so this insert has to grow the array before it
    // stores anything.
    const PunctMark next = Mark(1024);
    ASSERT_EQ(InsertMarks(&a, a.count, &next, 1), 1024);
    EXPECT_EQ(a.capacity, 2048);
    for (int i = 0; i <= 1024; ++i) ASSERT_EQ(a.items[i].left, i);
    ReleaseMarkArray(&a);
    EXPECT_EQ(gate::LiveBlocks(), 0);
}

TEST(MarkArray, InsertsBeforeAPositionAndRemovesOne) {
    MarkArray a;
    InitMarkArray(&a);
    const PunctMark ab[] = {Mark(1), Mark(2)};
    InsertMarks(&a, 0, ab, 2);
    const PunctMark xyz[] = {Mark(7), Mark(8), Mark(9)};
    ASSERT_EQ(InsertMarks(&a, 0, xyz, 3), 0);
    const int order[] = {7, 8, 9, 1, 2};
    ASSERT_EQ(a.count, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a.items[i].left, order[i]);
    // Checking the last field too shows that whole records were shifted, not just their left
    // edges.
    EXPECT_EQ(a.items[3].code, 0x3001);
    RemoveMark(&a, 1);
    const int afterMiddle[] = {7, 9, 1, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a.items[i].left, afterMiddle[i]);
    // Index 3 is the last of the four remaining records, so nothing follows it to be moved down.
    RemoveMark(&a, 3);
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(a.items[2].left, 1);
    ReleaseMarkArray(&a);
}

TEST(MarkArray, FailedGrowthLeavesTheArrayUnchangedAndReleaseIsRepeatable) {
    gate::Reset();
    MarkArray a;
    InitMarkArray(&a);
    const PunctMark m = Mark(3);
    gate::FailRequest(0);
    // Failure is -1 here because 0 is a valid insert position; GrowMarkArray below reports it as
    // 0.
    EXPECT_EQ(InsertMarks(&a, 0, &m, 1), -1);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(a.items, nullptr);

    // The forced failure applies to one request only, so the same insert now succeeds without a
    // reset.
    ASSERT_EQ(InsertMarks(&a, 0, &m, 1), 0);
    PunctMark* before = a.items;
    gate::FailRequest(0);
    EXPECT_EQ(GrowMarkArray(&a, 5000), 0);
    EXPECT_EQ(a.items, before);
    EXPECT_EQ(a.capacity, 1024);
    EXPECT_EQ(a.items[0].left, 3);

    ReleaseMarkArray(&a);
    // The first release must leave the array empty with null items, or this one would free the
    // block twice.
    ReleaseMarkArray(&a);
    EXPECT_EQ(a.items, nullptr);
    EXPECT_EQ(a.count, 0);
    MarkArray never;
    InitMarkArray(&never);
    ReleaseMarkArray(&never);
    EXPECT_EQ(never.capacity, 0);
    EXPECT_EQ(gate::LiveBlocks(), 0);
    gate::Reset();
}

}  // namespace
}  // namespace vorudizo
