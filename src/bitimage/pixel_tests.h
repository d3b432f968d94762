// Ink tests on the 1-bit page: spans of a row or a column, neighbour tests,
// slanted paths and rectangle counters. Byte-wise with the bit tables; they
// check no bounds: callers keep every pixel they name inside the image.
#ifndef VORUDIZO_BITIMAGE_PIXEL_TESTS_H
#define VORUDIZO_BITIMAGE_PIXEL_TESTS_H

#include <cstdint>

#include "direvadi.h"

namespace vorudizo {

using Rows = std::uint8_t* const*;

// Bit x of one row, most significant bit leftmost.
inline bool BitIsSet(const std::uint8_t* row, int x) { return (row[x >> 3] & (0x80 >> (x & 7))) != 0; }
inline void SetBit(std::uint8_t* row, int x) { row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80 >> (x & 7))); }
inline void ClearBit(std::uint8_t* row, int x) {
    row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] & ~(0x80 >> (x & 7)));
}

inline bool PixelIsInk(Rows rows, int x, int y) { return BitIsSet(rows[y], x); }

// Spans are half-open: [x0, x1) along row y, [y0, y1) along column x.
int CountInkInRow(Rows rows, int x0, int x1, int y);
int CountInkInColumn(Rows rows, int y0, int y1, int x);
// counts[k] = CountInkInColumn(rows, y0, y1, x0 + k) for every column of
// [x0, x1), which must lie within one 64-column word (x0 / 64 == (x1 - 1) / 64):
// one pass down the rows instead of one per column.
void CountInkInColumnWord(Rows rows, int y0, int y1, int x0, int x1, int* counts);
// The sum of those counts: the ink of the columns [x0, x1) of one word over
// the rows [y0, y1).
int CountInkInColumnSpan(Rows rows, int y0, int y1, int x0, int x1);
int RowHasInk(Rows rows, int x0, int x1, int y);
// A negative y0 is raised to 0.
int ColumnHasInk(Rows rows, int y0, int y1, int x);
// The maximal runs of columns of rect that hold ink in its rows (each as
// ColumnHasInk answers), counted; *first and *last are the first and last
// inked columns, -1 when there are none.
int InkedColumnRuns(Rows rows, const Rect& rect, int* first, int* last);
// Columns of [x0, x1) with ink in row y-1, y or y+1 (those rows must exist).
int CountInkColumnsAroundRow(Rows rows, int x0, int x1, int y);
// Rows of [y0, y1) with ink in column x-1, x or x+1 (inside the row bytes).
int CountInkRowsAroundColumn(Rows rows, int y0, int y1, int x);

// Slanted paths follow ctx.slantSign / ctx.slantStep (slantStep >= 1) and
// stop with 0 as soon as they leave ctx.region across the reading direction.
int SlantedRowHasInk(const RegionContext* ctx, int x0, int x1, int y);
int SlantedColumnHasInk(const RegionContext* ctx, int y0, int y1, int x);

int CountInkRowsInRect(Rows rows, const Rect& rect);
// Whether any row of rect holds ink; stops at the first that does.
bool RectHasInk(Rows rows, const Rect& rect);
int CountInkColumnsInRect(Rows rows, const Rect& rect);
int CountSlantedInkRowsInRect(const RegionContext* ctx, const Rect& rect);
int CountSlantedInkColumnsInRect(const RegionContext* ctx, const Rect& rect);

}  // namespace vorudizo

#endif
