// The slant table: the region's ink as bit vectors across the text (one
// per column of horizontal text, one per row of vertical text), from which
// the slant search measures a trial slant without building its profile.
#ifndef VORUDIZO_LINES_SLANT_SEARCH_H
#define VORUDIZO_LINES_SLANT_SEARCH_H

#include <cstdint>

#include "direvadi.h"
#include "lines/line_finding.h"

namespace vorudizo {

// A slant trial reads no more of its profile than which entries hold ink:
// the runs of such entries are the lines it finds, each as thick as its
// run, and the blank entries between the first and the last inked one are
// its gap count. So a trial is the OR, over its slices, of each slice's
// "has ink" bits across the text, shifted by the slice's number.
//
// Bit vectors hold bit p in word p / 64 at bit 63 - p % 64, the order of
// the image's own bytes. For horizontal text, vector c holds the rows
// (bit p: row region.top + p) with ink in column region.left + c; for
// vertical text, vector r the columns (bit p: column region.left + p)
// with ink in row region.top + r.
// Vectors are read in runs of consecutive ones, ORed: for that the table
// holds for vector i its OR with the vectors before it in its group and its
// OR with those after it, so that a run reads two vectors and one per whole
// group between them. Vector i lies in group (i + groupOffset) / 8: groups
// of eight, the first one shorter when groupOffset > 0, the last one cut at
// `along`. A run of fewer than eight vectors may lie inside a group without
// touching either of its ends; only then are the single vectors read, so
// they are kept only for trials of steps below eight.
struct SlantTable {
    bool vertical = false;
    int across = 0;   // bits of a vector: rows (horizontal), columns (vertical)
    int along = 0;    // vectors: columns (horizontal), rows (vertical)
    int words = 0;    // 64-bit words of one vector's bits
    int stride = 0;   // words from one vector to the next (words, made even)
    int groupOffset = 0;  // vectors missing from the first group, 0..7
    bool singles = false; // the single vectors are kept, before the group ORs
    std::uint64_t* block = nullptr;  // [singles,] ORs up to, ORs from, each `along` vectors; three of scratch
};

// The steepest step the slant search tries: about 7 degrees.
constexpr int kSteepestSlantStep = 8;  // pixels along per pixel across

// Fills *table from ctx's region (non-empty, inside the image) for trials
// of steps from shortestStep on; false when memory is not available.
// ReleaseSlantTable gives the block back.
bool BuildSlantTable(const RegionContext& ctx, int shortestStep, SlantTable* table);
void ReleaseSlantTable(SlantTable* table);

// What RunSlantTrial gives for (1, step) in trials[0] and (2, step) in
// trials[1], from the table (step at least the table's shortest step).
void MeasureSlantPair(SlantTable* table, int step, SlantTrial trials[2]);

}  // namespace vorudizo

#endif
