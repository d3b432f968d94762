// Writing one line's results into the context's ring: the leading line mark,
// then one entry per segment in segment order, never over a waiting entry.
#ifndef DIREVADI_RING_ENTRIES_H
#define DIREVADI_RING_ENTRIES_H

#include <cstdint>
#include <vector>

#include "symbol_mapping.h"

namespace direvadi {

// Whether the ring indices can be written at all.
bool RingIsUsable(const RegionContext* ctx);
// Slots that can be written without touching a waiting entry.
int FreeRingSlots(const RegionContext* ctx);

// Writes the line mark and the entries of `entries` (one per segment). A
// Character entry with symbol -1 is the placeholder; an Unread segment is
// one when at least half of `charSize` long on one side. Returns 0, or
// DIREVADI_STATUS_RING_FULL when not even the mark fits.
int WriteLineEntries(RegionContext* ctx, const std::vector<BoxEntry>& entries, const std::vector<Symbol>& symbols,
                     int charSize, std::uint8_t placeholderScore);

}  // namespace direvadi

#endif
