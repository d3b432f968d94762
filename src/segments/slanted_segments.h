// Character segments of a line under a slant: the column and row builders
// that walk the line in slices of slantStep and move the tested band by one
// pixel per slice.
#ifndef VORUDIZO_SEGMENTS_SLANTED_SEGMENTS_H
#define VORUDIZO_SEGMENTS_SLANTED_SEGMENTS_H

#include "direvadi.h"

namespace vorudizo {

// linePosition: the first or last line keeps its outer edge from moving
// inwards with the slant.
constexpr int kInnerLine = 0;
constexpr int kFirstLine = 1;
constexpr int kLastLine = 2;

// Each replaces ctx->segments with the boxes of the line; 0 or 4. With no
// box kept, segmentCount is 0 and no array exists. A slantStep of 0 is
// raised to 1 in the context and stays so.
int BuildSlantedColumnSegments(RegionContext* ctx, const Rect& rect, int linePosition);
int BuildSlantedRowSegments(RegionContext* ctx, const Rect& rect, int linePosition);

}  // namespace vorudizo

#endif
