// The mark array: growth, insertion, removal and release.
#include "punctuation/mark_array.h"

#include <cassert>
#include <cstring>

#include "base/memory.h"

namespace vorudizo {

namespace {
// Marks lie in one contiguous block, had on the first insertion that needs room. Insertion and
// removal shift the tail, so records keep their order. InitMarkArray must come first, as the
// others read its fields.
constexpr int kMarkGrowStep = 1024;         // records
constexpr int kMarkInitialCapacity = 1024;  // records
}  // namespace

void InitMarkArray(MarkArray* array) {
    array->count = 0;
    array->capacity = 0;
    array->growStep = kMarkGrowStep;
    array->initialCapacity = kMarkInitialCapacity;
    array->items = nullptr;
}

int GrowMarkArray(MarkArray* array, int wanted) {
    // The larger of the request and one step more: at capacity 1024, wanting 1025 gives 2048,
    // wanting 5000 gives 5000.
    int newCapacity = wanted > array->capacity + array->growStep ? wanted : array->capacity + array->growStep;
    PunctMark* storage;
    if (array->items != nullptr) {
        storage = static_cast<PunctMark*>(GateResize(array->items, sizeof(PunctMark) * newCapacity));
    } else {
        if (newCapacity < array->initialCapacity) newCapacity = array->initialCapacity;
        storage = GateAllocateArray<PunctMark>(newCapacity);
    }
    // The fields change only once storage is had, so a failure leaves count and capacity true.
    if (storage == nullptr) return 0;
    array->items = storage;
    array->capacity = newCapacity;
    return 1;
}

int InsertMarks(MarkArray* array, int position, const PunctMark* records, int n) {
    assert(position >= 0 && position <= array->count && n >= 0);
    if (array->capacity < array->count + n && !GrowMarkArray(array, array->count + n)) return -1;
    if (n == 0) return position;
    if (position < array->count) {
        std::memmove(array->items + position + n, array->items + position,
                     sizeof(PunctMark) * (array->count - position));
    }
    // `records` must not point into this array: growth may have moved the block and the shift its
    // contents.
    std::memcpy(array->items + position, records, sizeof(PunctMark) * n);
    array->count += n;
    return position;
}

void RemoveMark(MarkArray* array, int position) {
    assert(position >= 0 && position < array->count);
    // For the last record this moves zero bytes; capacity stays for later insertions.
    std::memmove(array->items + position, array->items + position + 1,
                 sizeof(PunctMark) * (array->count - position - 1));
    --array->count;
}

void ReleaseMarkArray(MarkArray* array) {
    if (array->items != nullptr) GateRelease(array->items);
    // Cleared with capacity, so a later insertion starts anew with the kept growth settings.
    array->items = nullptr;
    array->count = 0;
    array->capacity = 0;
}

}  // namespace vorudizo
