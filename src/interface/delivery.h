// The result ring and its delivery: which waiting entries may go out now,
// turning entries into host callbacks, and appending with a flush when the
// ring fills.
#ifndef VORUDIZO_INTERFACE_DELIVERY_H
#define VORUDIZO_INTERFACE_DELIVERY_H

#include "direvadi.h"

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

}  // namespace vorudizo

#endif
