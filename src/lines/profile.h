// Projection profiles of a rectangle of the page: straight row and column
// profiles and the slanted ones that follow the context's slant. None
// allocates: the caller hands in a zero-filled array of the right length.
#ifndef VORUDIZO_LINES_PROFILE_H
#define VORUDIZO_LINES_PROFILE_H

#include <cstdint>

#include "base/profile_entry.h"
#include "bitimage/pixel_tests.h"
#include "direvadi.h"

namespace vorudizo {

// Entry i is row rect.top + i. rowBytes, when known (not 0), is the bytes
// of every row: a narrow rectangle's rows are then read a word at a time
// where the row holds the word, which changes nothing but the speed.
void BuildRowProfile(Rows rows, ProfileEntry* profile, const Rect& rect, int rowBytes = 0);
// Entry i is column rect.left + i.
void BuildColumnProfile(Rows rows, ProfileEntry* profile, const Rect& rect);
// Entry i is column rect.right - 1 - i.
void BuildColumnProfileReversed(Rows rows, ProfileEntry* profile, const Rect& rect);
// Rows followed along the slant; may lower rect->bottom (read the profiled
// height back from it).
void BuildSlantedRowProfile(const RegionContext* ctx, ProfileEntry* profile, Rect* rect);
// Columns right to left followed along the slant; may lower rect->right.
void BuildSlantedColumnProfile(const RegionContext* ctx, ProfileEntry* profile, Rect* rect);

}  // namespace vorudizo

#endif
