// Ink components of a rectangle by run-length labelling: one pass over the
// rows joins the runs of each row to the components of the row above. A
// region's labelling can be kept and give the components of its lines.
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
    std::int32_t firstX;    // the first pixel labelled into the record, in raster order:
    std::int32_t firstY;    // a pixel of the component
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

// Every record that LabelComponentsGrowing (both diagonals, 1 = ink) opens
// over `rect`, the absorbed ones too, in the order opened, so that their
// firstY never decreases; each one's `parent` names the record that stands
// for its component in the end (its own number for those). *records (null,
// or a gate block of *capacity records) grows through the gate and stays the
// caller's, to release, on every return. 0, or 4.
int LabelAllRecords(Rows rows, const Rect& rect, InkComponent** records, int* capacity, int* count, int rowBytes);

// The components LabelComponentsGrowing gives, in its order, from the
// records of LabelAllRecords: written to `out` (room for `count`); returns
// their number.
int ComponentsOfRecords(const InkComponent* records, int count, InkComponent* out);

// A labelling of a rectangle kept to answer later labellings of smaller
// rectangles inside it without reading the ink again: the records of
// LabelAllRecords, a copy of the rectangle's inked rows as they stood when
// it was kept (whole components may have been cleared between the labelling
// and then: those are known as gone from their first pixel), and how many
// components that are still there reach across each boundary between rows.
struct KeptLabelling {
    Rect rect = {0, 0, 0, 0};
    InkComponent* records = nullptr;  // gate block, owned
    int count = 0;
    void* block = nullptr;            // gate block, owned: the four arrays below
    int* crossing = nullptr;          // rect rows + 1 entries: [k] counts components over rows rect.top + k - 1 and + k
    int* rowCopy = nullptr;           // per row: its copy's number in `bytes`, or -1 for a row blank when kept
    std::uint8_t* gone = nullptr;     // per record: 1 for a component no longer on the page when kept
    std::uint8_t* bytes = nullptr;    // copies of the inked rows, bytes firstByte to firstByte + rowBytes - 1
    int firstByte = 0;
    int rowBytes = 0;
};

// Keeps the `count` records of LabelAllRecords over `rect` (taking them
// over, also on failure) with the page as it is now. 0, or 4 when the copy
// cannot be had (then *kept is empty).
int KeepLabelling(Rows rows, const Rect& rect, InkComponent* records, int count, KeptLabelling* kept);
void ReleaseKeptLabelling(KeptLabelling* kept);

// The components LabelComponentsGrowing(rows, rect, ..., limit, ..., 1, true)
// would give, in its order, taken from `kept` when that is sure to give the
// same: rect lies inside the kept one, its pixels are as they were kept, no
// component reaches across its top or bottom edge, and every component in
// its rows lies wholly inside it or wholly beside it. 0 with the components
// in *components (the same growing array as there), 4 when that array
// cannot grow, kNotFromKept when rect must be labelled anew.
constexpr int kNotFromKept = -1;
int ComponentsFromKept(const KeptLabelling& kept, Rows rows, const Rect& rect, int limit, InkComponent** components,
                       int* capacity, int* count);

}  // namespace vorudizo

#endif
