// The growable array of punctuation marks found in a region's lines: it
// starts without storage, grows in large steps, inserts at any position and
// removes one record.
#ifndef VORUDIZO_PUNCTUATION_MARK_ARRAY_H
#define VORUDIZO_PUNCTUATION_MARK_ARRAY_H

#include <cstdint>

namespace vorudizo {

// One punctuation mark; all four edges are inclusive (the last column and
// row of the mark), unlike Rect.
struct PunctMark {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
    std::uint16_t code;
};

// Invariant: 0 <= count <= capacity; items is null exactly when capacity is 0.
struct MarkArray {
    std::int32_t count;
    std::int32_t capacity;
    std::int32_t growStep;         // records, at least, per growth
    std::int32_t initialCapacity;  // records, at least, of the first storage
    PunctMark* items;
};

void InitMarkArray(MarkArray* array);
// 1 on success, 0 when memory cannot be had (the array is then unchanged).
int GrowMarkArray(MarkArray* array, int wanted);
// Inserts n records before `position` (count appends); returns position, or
// -1 when the storage cannot grow (the array is then unchanged).
int InsertMarks(MarkArray* array, int position, const PunctMark* records, int n);
// 0 <= position < count is the caller's duty.
void RemoveMark(MarkArray* array, int position);
// Safe on an empty array and more than once.
void ReleaseMarkArray(MarkArray* array);

}  // namespace vorudizo

#endif
