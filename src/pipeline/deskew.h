// Straightening a slanted region once, in place.
#ifndef VORUDIZO_PIPELINE_DESKEW_H
#define VORUDIZO_PIPELINE_DESKEW_H

#include "base/line_box.h"
#include "direvadi.h"
#include "lines/refine.h"

namespace vorudizo {

// Straightens text that rises or falls one pixel every `step` pixels
// (orientation 1 or 2) by moving step x step blocks of the region by whole
// pixels. False when its scratch memory is not available (the page is then
// untouched).
bool DeskewRegion(RegionContext* ctx, int orientation, int step);

}  // namespace vorudizo

#endif
