// The region call: checking the host's request at the boundary, building
// and releasing the region context, and the three modes of a region call.
#ifndef VORUDIZO_INTERFACE_REGION_CALL_H
#define VORUDIZO_INTERFACE_REGION_CALL_H

#include "base/region_context.h"
#include "direvadi.h"

namespace vorudizo {

constexpr int kCutParamA = 7;
constexpr int kCutParamB = 5;

enum class RegionMode { Region, SingleLine, SingleChar };

// Runs one region call in the given mode. Checks the request, builds the
// context and the ring, runs the mode and releases everything on every path.
int RunRegionCall(const RegionRequest* request, RegionMode mode);

// The start-up words kept by RecogStart (zero before the first call).
const StartParams& KeptStartParams();
void KeepStartParams(const StartParams& params);

}  // namespace vorudizo

#endif
