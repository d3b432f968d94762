// The segment release shared by every step that builds segments.
#include "base/region_context.h"

#include "base/memory.h"

namespace vorudizo {

void ReleaseSegments(RegionContext* ctx) {
    if (ctx->segmentCount != 0) {
        GateRelease(ctx->segments);
        ctx->segments = nullptr;
        ctx->segmentCount = 0;
    }
}

}  // namespace vorudizo
