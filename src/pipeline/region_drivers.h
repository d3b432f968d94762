// The region drivers: one region of horizontal or vertical text from the
// built context to the last delivered result.
#ifndef VORUDIZO_PIPELINE_REGION_DRIVERS_H
#define VORUDIZO_PIPELINE_REGION_DRIVERS_H

#include "direvadi.h"

namespace vorudizo {

int RunHorizontalRegion(RegionContext* ctx, const ProgressCallbacks& callbacks);
int RunVerticalRegion(RegionContext* ctx, const ProgressCallbacks& callbacks);

}  // namespace vorudizo

#endif
