// Straightening a slanted region once, in place, and the line classification
// of the slanted path shared by both region drivers.
#ifndef VORUDIZO_PIPELINE_DESKEW_H
#define VORUDIZO_PIPELINE_DESKEW_H

#include "direvadi.h"
#include "lines/line_box.h"
#include "pipeline/refine.h"

namespace vorudizo {

// Straightens text that rises or falls one pixel every `step` pixels
// (orientation 1 or 2) by moving step x step blocks of the region by whole
// pixels. False when its scratch memory is not available (the page is then
// untouched).
bool DeskewRegion(RegionContext* ctx, int orientation, int step);

// Flags the lines by the class nearest the starting character size and
// settles charSize and lineGap; 0, or RECOG_NO_LINE_CLASS with no class.
int ClassifyLinesBySize(RegionContext* ctx, LineBox* lines, int lineCount, const SizeClass* classes,
                        int classCount);

}  // namespace vorudizo

#endif
