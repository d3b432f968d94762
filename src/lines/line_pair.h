// The line-pair re-split of the spectrum path: two neighbouring lines that
// share a tall leading character become the character and two text lines.
#ifndef VORUDIZO_LINES_LINE_PAIR_H
#define VORUDIZO_LINES_LINE_PAIR_H

#include "base/line_box.h"
#include "bitimage/pixel_tests.h"
#include "base/step_results.h"
#include "direvadi.h"

namespace vorudizo {

// Whether the segment is one piece across the gap between two neighbouring
// found lines (`near` above, or right of, `far`): the gap lies within the
// segment's rows (vertical text: columns), and every one of those rows holds
// ink within the segment's extent along the line. A drop cap or a stretched
// bracket is; two characters stacked in the same columns leave a blank
// between them somewhere, whatever the slant, and a character of one of the
// lines (a column and its ruby) reaches across no gap. Lines that touch
// leave no gap to cross: false. (A drop cap with a blank row inside, as 昔
// has, is not taken for a piece either.)
bool MarkCrossesGap(Rows rows, bool vertical, const SegmentBox& mark, const LineBox& near, const LineBox& far);

// Whether two lines found beside a tall mark (near: the upper one; vertical
// text: the right one) are parted by a line gap rather than by the gap
// between two strokes of one character: blank entries between them of at
// least an eighth of the thinner one. A short heading of large characters
// whose second character has a blank entry across it (論, 言) gives two
// "lines" a stroke gap apart; a line gap stays wider than that even under
// tight leading.
bool PartedByLineGap(bool vertical, const LineBox& near, const LineBox& far);

// Whether a mark at least twice as tall as wide (across the line, against
// its extent along it) is a bar: its ink fills 4/5 of its box or more. A
// stretched bracket is a stroke and fills far less.
bool IsBar(Rows rows, const SegmentBox& mark);

// Lines that may replace a pair: the head, two lines of text and a closing
// mark after them.
inline constexpr int kPairResplitMax = 4;

// How many lines from k on the lines given back for `replaced` lines at k
// stand in for: those, and every line after them whose box lies within
// theirs. The box of a line that a head joins to its neighbour may take in
// that neighbour too; the box step then gives it back among its own lines,
// and kept as well its text would come out twice.
int LinesGivenBackFor(const LineBox* lines, int count, int k, int replaced);

// pair points at two consecutive lines; the number of lines written to
// `out` (room for kPairResplitMax): 3 or 4, or 0 when the pair stays as it
// is.
int ResplitLinePair(RegionContext* ctx, int period, const LineBox* pair, LineBox* out);

// One line that two lines joined by a head crossing their gap make (the
// strokes of a character in pieces, or a stretched bracket whose ends fill
// the gap), put to the box step alone: the head, the two lines and a
// closing mark when there is one in `out` (3 or 4), or 0 when it is not
// such a line.
int ResplitJoinedLine(RegionContext* ctx, const LineBox& line, LineBox* out);

// The pair re-split over the lines of the run scan (which, unlike the
// spectrum path, has no period): the first pair, and each pair after a gap
// wider than its lines are thick, is offered, and the lines given back
// replace it. A thin piece of a head alone between the pair joins it, and
// a line 3/2 as thick as the next is first tried alone for a head in
// pieces that joins two lines. 0, or RECOG_NO_MEMORY when memory ran out
// on the way.
int ResplitRunPairs(RegionContext* ctx, LineBox** lines, int* count);

// Changed: *boxes replaced; Passed: an IsRecognizable status.
SplitOutcome ResplitBox(RegionContext* ctx, LineBox** boxes, int index, int* count);

}  // namespace vorudizo

#endif
