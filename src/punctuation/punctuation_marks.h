// Commas, full stops and quotation marks of horizontal lines, found from
// the ink components of each line and collected in a mark array.
#ifndef VORUDIZO_PUNCTUATION_PUNCTUATION_MARKS_H
#define VORUDIZO_PUNCTUATION_PUNCTUATION_MARKS_H

#include <cstdint>

#include "base/line_box.h"
#include "bitimage/pixel_tests.h"
#include "direvadi.h"
#include "punctuation/ink_components.h"
#include "punctuation/mark_array.h"

namespace vorudizo {

// The codes a mark is given.
constexpr std::uint16_t kMarkComma = 0xFF0C;        // fullwidth comma
constexpr std::uint16_t kMarkFullStop = 0xFF0E;     // fullwidth full stop
constexpr std::uint16_t kMarkIdeographicComma = 0x3001;     // 、
constexpr std::uint16_t kMarkIdeographicFullStop = 0x3002;  // 。
constexpr std::uint16_t kMarkDoubleQuote = 0x22;    // quotation mark
constexpr std::uint16_t kMarkSingleQuote = 0x27;    // apostrophe

// Appends the marks of every line to `marks` (initialised by the caller),
// line by line in array order and left to right within a line; every mark
// lies inside the image. A line's components are taken from `labelling`
// (the region's, when kept) where it answers for the line, else labelled.
// 0, or 4 when a line's component array cannot be had (the marks of the
// earlier lines stay).
int FindPunctuationMarks(MarkArray* marks, RegionContext* ctx, LineBox* lines, int lineCount,
                         const KeptLabelling* labelling = nullptr);

// A candidate at the bottom of a line: a ring (ink around enclosed
// background) is kMarkIdeographicFullStop, a stroke from the upper left
// down to the lower right kMarkIdeographicComma; otherwise kMarkComma or
// kMarkFullStop.
std::uint16_t ClassifyBottomMark(const InkComponent& component, Rows rows);
// A candidate at the top of a line: kMarkDoubleQuote or kMarkSingleQuote;
// `rightmost` for the component with the largest left on its line.
std::uint16_t ClassifyTopMark(const InkComponent& component, Rows rows, bool rightmost);

// Orders components by left, ascending, for an unstable sort.
bool CompareComponentLefts(const InkComponent& a, const InkComponent& b);

}  // namespace vorudizo

#endif
