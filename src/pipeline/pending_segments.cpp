// Placeholder: the segment builders are not built yet, so a line yields no
// segment. Removed when the builders land.
#include "interface/region_call.h"
#include "pipeline/segments.h"

namespace vorudizo {

int BuildColumnSegments(RegionContext* ctx, const Rect&) {
    ReleaseSegments(ctx);
    return RECOG_OK;
}
int BuildRowSegments(RegionContext* ctx, const Rect&) {
    ReleaseSegments(ctx);
    return RECOG_OK;
}

}  // namespace vorudizo
