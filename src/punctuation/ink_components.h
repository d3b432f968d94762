// Ink components of a rectangle by run-length labelling: one pass over the
// rows joins the runs of each row to the components of the row above.
#ifndef VORUDIZO_PUNCTUATION_INK_COMPONENTS_H
#define VORUDIZO_PUNCTUATION_INK_COMPONENTS_H

#include <cstdint>

#include "bitimage/pixel_tests.h"
#include "direvadi.h"

namespace vorudizo {

// One connected component; all four edges are inclusive (the last column
// and row of the component), unlike Rect.
struct InkComponent {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
    std::int32_t runCount;  // runs taken into the component
    std::int32_t parent;    // own number, or the number of the one that absorbed it
    std::uint8_t value;     // pixel value of its runs
    std::uint16_t merged;   // 1 once absorbed by another component
};

// Labels the runs of value `key` (1 = ink) in `rect`, which must lie inside
// the image. `components` is the caller's zero-filled array; *count holds its
// capacity on entry and the number of components found on return. Labelling
// stops once the array is full. Components absorbed by others and
// components one column wide are left out. 0, or 4 when the scratch rows
// cannot be had (*count and the array are then as they were).
int LabelComponents(Rows rows, const Rect& rect, InkComponent* components, int* count, int key);

// The same labelling into an array that grows with the components found, so
// that its size follows the ink rather than the rectangle: *components (null,
// or a gate block of *capacity records) grows through the gate and stays the
// caller's, to release, on every return. Labelling stops once `limit`
// components are open, as LabelComponents does at a full array of `limit`.
// With `bothDiagonals` a step down to the right joins as well, so that a
// thin stroke that only touches itself corner to corner (a small ring) is
// one component. rowBytes, when known (not 0), is the bytes of every row:
// words of the rectangle's edges are then read whole where the row holds
// them, which changes nothing but the speed. 0, or 4 when the scratch rows
// or a larger array cannot be had.
int LabelComponentsGrowing(Rows rows, const Rect& rect, InkComponent** components, int* capacity, int limit,
                           int* count, int key, bool bothDiagonals = false, int rowBytes = 0);

}  // namespace vorudizo

#endif
