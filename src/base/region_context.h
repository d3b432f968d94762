// What every step may ask of the region context: the measurements a call
// starts from, the text direction, and the release of the segment array.
#ifndef VORUDIZO_BASE_REGION_CONTEXT_H
#define VORUDIZO_BASE_REGION_CONTEXT_H

#include "direvadi.h"
#include "vorudizo.h"

namespace vorudizo {

constexpr int kStartCharSize = 38;  // pixels, before any measurement
constexpr int kStartLineGap = 18;   // pixels

// Only the low byte of the direction word names the direction; a value
// other than RECOG_HORIZONTAL and RECOG_VERTICAL is left to each step.
inline int TextDirection(const RegionContext* ctx) { return ctx->direction & 0xFF; }
inline bool IsVerticalText(const RegionContext* ctx) { return TextDirection(ctx) == RECOG_VERTICAL; }

// Releases ctx->segments if present and sets segmentCount to 0.
void ReleaseSegments(RegionContext* ctx);

}  // namespace vorudizo

#endif
