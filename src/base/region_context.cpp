// The segment release shared by every step that builds segments.
#include "base/region_context.h"

#include <algorithm>
#include <cstring>

#include "base/memory.h"

namespace vorudizo {

void ReleaseSegments(RegionContext* ctx) {
    if (ctx->segmentCount != 0) {
        GateRelease(ctx->segments);
        ctx->segments = nullptr;
        ctx->segmentCount = 0;
    }
}

void ClearRingForLine(RegionContext* ctx, RingClearance* clearance) {
    constexpr int slots = kRingSlotCount;
    const int waiting = (ctx->ringWrite - ctx->ringRead + slots) % slots;
    // One slot always stays free: a write index that met the read index
    // would read as an empty ring.
    const int free = slots - 1 - waiting;
    const int end = ctx->ringWrite + std::min(ctx->segmentCount + 1, free);
    int from = ctx->ringWrite;
    if (clearance != nullptr) from = std::max(from, clearance->cleared);
    // Slots past 199 wrap to ones the call has written before.
    const int to = std::min(end, slots);
    if (from < to) std::memset(ctx->ring + from, 0, sizeof(ResultItem) * static_cast<std::size_t>(to - from));
    if (clearance != nullptr) clearance->cleared = std::max(clearance->cleared, to);
}

}  // namespace vorudizo
