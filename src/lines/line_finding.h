// Line finding: the run scans, the spectrum paths for tall (wide) regions,
// the slanted scans and the slant trial. Each hands the caller a new array
// of exactly the lines found (see each finder for the old array).
#ifndef VORUDIZO_LINES_LINE_FINDING_H
#define VORUDIZO_LINES_LINE_FINDING_H

#include "base/line_box.h"
#include "direvadi.h"
#include "lines/profile.h"

namespace vorudizo {

constexpr int kSpectrumMinExtent = 500;  // rows (columns) from which the spectrum path is used

// Status codes of the finders besides 0 and RECOG_NO_MEMORY.
constexpr int kFindPitchFailed = 1;   // the spectrum analysis failed
constexpr int kFindTooManyLines = 3;  // more lines than the capacity

// Horizontal text; profile entries 0 .. b - a - 1 are rows a .. b - 1.
int FindLines(RegionContext* ctx, ProfileEntry* profile, int a, int b, LineBox** lines, int* count);
int FindLinesByRuns(RegionContext* ctx, ProfileEntry* profile, int a, int b, LineBox** lines, int* count);
// The spectrum path of FindLines (b - a >= 500).
int FindLinesBySpectrum(RegionContext* ctx, ProfileEntry* profile, int a, int b, LineBox** lines, int* count);

// Vertical text. FindColumnsBySpectrum takes a left-to-right profile (500
// columns or more), FindColumnsByRuns a right-to-left one; both are handed
// the right and the left edge.
int FindColumnsBySpectrum(RegionContext* ctx, ProfileEntry* profile, int rightEdge, int leftEdge,
                          LineBox** lines, int* count);
int FindColumnsByRuns(RegionContext* ctx, ProfileEntry* profile, int rightEdge, int leftEdge, LineBox** lines,
                      int* count);

// Joins the pieces of one column that the run scan parted (right to left
// lines, as FindColumnsByRuns hands them out): a glyph's stroke apart from
// the rest of its column by a blank column narrower than the stroke, no
// more than half as wide as the rest, the two together no wider than the
// median line. Renumbers `index`; the joined line keeps the gap before its
// right piece. 0, or RECOG_NO_MEMORY (nothing joined).
int JoinColumnPieces(LineBox* lines, int* count);

// Slanted scans over slanted profiles of `rect`. FindSlantedLines always
// allocates a new array (also for zero lines) and never releases *lines.
int FindSlantedLines(RegionContext* ctx, const ProfileEntry* profile, Rect rect, LineBox** lines, int* count);
int FindSlantedColumns(RegionContext* ctx, const ProfileEntry* profile, Rect rect, LineBox** lines, int* count);

constexpr int kTrialMinThickness = 10;  // rows (columns) of a line that counts in a slant trial

// What finding lines along one slant gives: the lines at least
// kTrialMinThickness thick and the blank entries of the slanted profile
// between its inked ones (the cleaner the gaps along the slant, the more).
struct SlantTrial {
    int thickLines = 0;
    int blankEntries = 0;
};

// The trial along (sense, step) over ctx's whole region, from its slanted
// profile and line finder; false on any failure.
bool RunSlantTrial(RegionContext ctx, int sense, int step, SlantTrial* trial);

// Whether finding lines along (sense, step) gives more than `threshold`
// lines at least 10 pixels thick (false also on any failure).
bool TrySlant(RegionContext ctx, int sense, int step, int threshold);

// The slant trial over the slants from about 0.4 to 7 degrees in both
// senses: the (sense, step) along which the most lines at least 10 pixels
// thick are found (ties: the cleanest gaps, then the gentler slant). It
// must find more than `threshold` lines and more than the same scan finds
// straight, and leave more blank entries between the inked ones than the
// straight profile. False when no slant does, or on failure. The trials
// come from one slant table (lines/slant_search.h), not from profiles.
bool SearchSlant(RegionContext ctx, int threshold, int* sense, int* step);

}  // namespace vorudizo

#endif
