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

// A region call's ring is not zero-filled when it is allocated: a slot is
// cleared just before a line's recognition may write it for the first time.
// Slots below `cleared` have been cleared or written during the call, since
// ringWrite starts at 0 and passes every slot in order.
struct RingClearance {
    int cleared = 0;
};

// Clears the slots RecogOneLine may write next (the line's mark and one per
// segment, from ringWrite, no more than the free slots) that the call has
// not cleared or written yet; without a clearance, every one of them not
// yet passed by ringWrite.
void ClearRingForLine(RegionContext* ctx, RingClearance* clearance);

}  // namespace vorudizo

#endif
