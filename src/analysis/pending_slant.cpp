// Placeholder: slant estimation and the re-split along a line's own slant
// are not built yet; no slant is found and lines stay as they are. Removed
// when they land.
#include "analysis/line_analysis.h"

namespace vorudizo {

namespace {
constexpr int kUnchanged = 2;
constexpr int kNoSlant = 3;
}  // namespace

int ResplitAlongSlant(RegionContext*, LineBox**, int, int*) { return kUnchanged; }
int EstimateSlant(RegionContext*, int, int, int, int, int*) { return kNoSlant; }

}  // namespace vorudizo
