// Ink components of a line rectangle and the box tools of the stacked-line
// split: component boxes by border tracing, erasing, saving and restoring a
// rectangle, box merging, dominant box size, line fitting and run counting.
#ifndef VORUDIZO_COMPONENTS_COMPONENTS_H
#define VORUDIZO_COMPONENTS_COMPONENTS_H

#include <cstdint>

#include "bitimage/pixel_tests.h"
#include "vorudizo.h"

namespace vorudizo {

// A copy of the pixels of one rectangle. `block` is one heap block: a table
// of (bottom - top) row pointers, then the rows; each row holds the image
// bytes left >> 3 .. right >> 3 with every pixel outside [left, right)
// cleared, each pixel at its own bit position. Null when nothing is held.
struct SavedRect {
    std::uint8_t** block;
};

// One cluster of box sizes: the running mean of its members and their number.
struct SizeCluster {
    std::int32_t mean;
    std::int32_t count;
};

// The bounding box (half-open) of the component found first in `rect`:
// horizontal text starts from the rightmost ink pixel of rect's topmost ink
// row, vertical text from the topmost ink pixel of its leftmost ink column.
// 1 with *box set, 0 when rect holds no ink (box untouched). The one-pixel
// ring just outside rect must be background and inside the image.
int TraceComponentBox(bool isHorizontal, Rows rows, Rect rect, Rect* box);

// Every pixel of rect becomes background; pixels outside it keep theirs.
void ClearRect(Rows rows, const Rect& rect);

// 1 and a new copy of rect's pixels in *saved; 0 when memory is short
// (*saved untouched).
int SaveRect(Rows rows, const Rect& rect, SavedRect* saved);

// Writes the copy back (undoing any erasing inside rect; pixels outside it
// are never changed) and releases it; *saved is null afterwards.
void RestoreRect(Rows rows, const Rect& rect, SavedRect* saved);

// Merges boxes that overlap or touch in both directions, in place, until no
// pair is left; *count drops by one per merge. The boxes arrive ordered by
// top (vertical text: by left), as TraceComponentBox yields them.
void MergeOverlappingBoxes(bool isHorizontal, Rect* boxes, int* count);

// The size (height; vertical text: width) shared by most of the n >= 1 boxes,
// by clustering. 1 with *size set; 0 when memory is short.
int DominantBoxSize(bool isHorizontal, const Rect* boxes, int n, int* size);

// Least-squares line y = slope * x + intercept through the points of boxes
// first..last, (right, top) for horizontal text and (bottom, right) for
// vertical text. Up to four boxes leave slope and intercept as they are; a
// degenerate set of x gives slope 0 and intercept `fallback`.
void FitBoxLine(bool isHorizontal, const Rect* boxes, int first, int last, float* slope, float* intercept,
                int fallback);

// Maximal runs of two or more ink pixels in column x within [y0, y1).
int CountLongRunsInColumn(Rows rows, int y0, int y1, int x);

// Sort orders (strict "comes before" tests for an unstable sort).
// Larger count first; equal counts: larger mean first.
bool CompareSizeClusters(const SizeCluster& a, const SizeCluster& b);
// Top ascending (horizontal text).
bool CompareBoxTops(const Rect& a, const Rect& b);
// Right descending (vertical text).
bool CompareBoxRightsDescending(const Rect& a, const Rect& b);

}  // namespace vorudizo

#endif
