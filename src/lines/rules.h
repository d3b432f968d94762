// Rule and underline removal through the form library: the region check for
// rules beside (across) the text, and the underline check of one line.
#ifndef VORUDIZO_LINES_RULES_H
#define VORUDIZO_LINES_RULES_H

#include "base/line_box.h"
#include "direvadi.h"
#include "lines/profile.h"

namespace vorudizo {

// orientation 0: vertical rules beside horizontal text (row profile, first
// and end = region top and bottom); 1: horizontal rules across vertical text
// (right-to-left column profile, first and end = right and left edge).
// May erase rules from the page and rebuild the profile in place.
// Both searches and erasures here stay inside the context's region: no
// pixel outside it changes. 0, or 4 when memory to keep the pixels outside
// the region around an erasure is not available.
constexpr int kRulesBesideText = 0;
constexpr int kRulesAcrossText = 1;
int EraseRegionRules(RegionContext* ctx, ProfileEntry* profile, int first, int end, int orientation);

// Looks for an underline or overline at the edges of horizontal line
// `index` and erases it from the page; `profile` is the region's row profile
// starting at row regionTop. 0 or 4, as above.
int EraseLineUnderlines(RegionContext* ctx, const ProfileEntry* profile, int regionTop, LineBox* lines, int index,
                        int threshold);

// Erases the specks of the region from the page: ink of at most
// kSpeckSide x kSpeckSide pixels with no other ink within kSpeckClearance
// pixels around it, as scanners leave it. Such ink is no part of any
// character at 300 dpi (the smallest full stop or dot is larger, or close to
// its character), and left in place it makes, joins and stretches lines.
// Ink of that size with other ink along the reading direction on both sides
// within a short reach lies inside a line (a piece of a broken glyph of a
// light or low-resolution scan) and stays. Only pixels inside the region
// are read or changed. Returns the number of specks erased, or -1 with the
// page unchanged when memory ran short.
constexpr int kSpeckSide = 3;       // pixels
constexpr int kSpeckClearance = 2;  // pixels of blank around a speck
int EraseRegionSpecks(RegionContext* ctx);

}  // namespace vorudizo

#endif
