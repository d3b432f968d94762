// Character segments of one line: the straight builders for horizontal and
// vertical lines, and per-line recognition.
#ifndef VORUDIZO_PIPELINE_SEGMENTS_H
#define VORUDIZO_PIPELINE_SEGMENTS_H

#include "direvadi.h"

namespace vorudizo {

// Replace ctx->segments with the boxes of the line rectangle; 0 or 4.
int BuildColumnSegments(RegionContext* ctx, const Rect& rect);
int BuildRowSegments(RegionContext* ctx, const Rect& rect);

}  // namespace vorudizo

#endif
