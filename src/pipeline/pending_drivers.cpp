// Placeholder: the region drivers are not built yet, so a region yields no
// line and returns 0. Removed when the drivers land.
#include "pipeline/region_drivers.h"

namespace vorudizo {

int RunHorizontalRegion(RegionContext*, const ProgressCallbacks&) { return RECOG_OK; }
int RunVerticalRegion(RegionContext*, const ProgressCallbacks&) { return RECOG_OK; }

}  // namespace vorudizo
