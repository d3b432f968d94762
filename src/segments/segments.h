// Character segments of one line: the straight builders for horizontal and
// vertical lines, the builders of lines cut by gap tracing, and per-line
// recognition.
#ifndef VORUDIZO_SEGMENTS_SEGMENTS_H
#define VORUDIZO_SEGMENTS_SEGMENTS_H

#include "base/line_box.h"
#include "base/region_context.h"
#include "direvadi.h"

namespace vorudizo {

// Each replaces ctx->segments with the boxes of the line; 0 or 4. With no
// box kept, segmentCount is 0 and no array exists.
int BuildColumnSegments(RegionContext* ctx, const Rect& rect);
int BuildRowSegments(RegionContext* ctx, const Rect& rect);
int BuildCutColumnSegments(RegionContext* ctx, LineBox* lines, int index);
int BuildCutRowSegments(RegionContext* ctx, LineBox* lines, int index);

// Cuts line `index` with the builder that suits it and recognises it:
// 0, 4, or a status of RecogOneLine. The ring slots the cut library may
// write are cleared first (see RingClearance).
int RecogniseLine(RegionContext* ctx, LineBox* lines, int index, int lineCount,
                  RingClearance* clearance = nullptr);

}  // namespace vorudizo

#endif
