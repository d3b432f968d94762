// Placeholders for pipeline steps that are not built yet. Each answers as if
// the step found nothing to do; each is removed when its step lands.
#include "interface/region_call.h"
#include "pipeline/region_drivers.h"
#include "pipeline/segments.h"

namespace vorudizo {

// Placeholder: no line finding yet, so a region yields no line.
int RunHorizontalRegion(RegionContext*, const ProgressCallbacks&) { return RECOG_OK; }
int RunVerticalRegion(RegionContext*, const ProgressCallbacks&) { return RECOG_OK; }

// Placeholder: no segment builder yet, so a line yields no segment.
int BuildColumnSegments(RegionContext* ctx, const Rect&) {
    ReleaseSegments(ctx);
    return RECOG_OK;
}
int BuildRowSegments(RegionContext* ctx, const Rect&) {
    ReleaseSegments(ctx);
    return RECOG_OK;
}

}  // namespace vorudizo
