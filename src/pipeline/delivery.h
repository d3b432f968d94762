// The result ring and its delivery: which waiting entries may go out now,
// turning entries into host callbacks, appending with a flush when the ring
// fills, and the host's progress calls.
#ifndef VORUDIZO_PIPELINE_DELIVERY_H
#define VORUDIZO_PIPELINE_DELIVERY_H

#include "direvadi.h"
#include "vorudizo.h"

namespace vorudizo {

constexpr int kRingSlots = kRingSlotCount;  // entries; indices wrap from 199 to 0

inline int NextSlot(int slot) { return slot + 1 == kRingSlots ? 0 : slot + 1; }
inline int PreviousSlot(int slot) { return slot == 0 ? kRingSlots - 1 : slot - 1; }

// The slot up to which delivery may go now: everything waiting, except that
// the newest entry stays back unless its kind is 5 or 6.
int DeliveryBoundary(const RegionContext* ctx);

// Delivers the slots from ringRead up to `end` (exclusive, with wrap) and
// sets ringRead = end. `end` may be 200 when ringRead is 0: then all 200
// slots go out and ringRead becomes 0.
void DeliverResults(RegionContext* ctx, int end, const ProgressCallbacks& callbacks);

// For code that appends entries itself: advances ringWrite by one, delivers
// up to DeliveryBoundary when the ring became full, then wraps 200 to 0.
void AdvanceRingWrite(RegionContext* ctx, const ProgressCallbacks& callbacks);

// Widens the line box that a kind-8 entry carries (its four 16-bit values,
// read near the middle of ctx's region as delivery reads them) to take in
// `box`, a character put into the line after the cut library wrote it.
void GrowLineMark(const RegionContext* ctx, ResultItem* mark, const Rect& box);

// onProgress(stage, value); false when the host asks to cancel. A host
// without the callback never cancels.
inline bool ReportProgress(const ProgressCallbacks& cb, int stage, int value) {
    return cb.onProgress == nullptr || cb.onProgress(stage, value, cb.userData) != 0;
}
// The last progress call of a region call, whose answer is not asked.
inline void ReportFinished(const ProgressCallbacks& cb) {
    if (cb.onProgress != nullptr) cb.onProgress(RECOG_STAGE_FINISHED, 0, cb.userData);
}

}  // namespace vorudizo

#endif
