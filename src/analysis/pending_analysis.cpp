// Placeholder: the line-analysis steps are not built yet. The splits leave
// every line unchanged and no slant is ever found. Removed when they land.
#include "analysis/line_analysis.h"

namespace vorudizo {

namespace {
constexpr int kUnchanged = 2;
constexpr int kNoSlant = 3;
}  // namespace

int SplitTallLine(RegionContext*, LineBox**, int, int*) { return kUnchanged; }
int SplitSlantedTallLine(RegionContext*, LineBox**, int, int*) { return kUnchanged; }
int ResplitAlongSlant(RegionContext*, LineBox**, int, int*) { return kUnchanged; }
int EstimateSlant(RegionContext*, int, int, int, int, int*) { return kNoSlant; }

}  // namespace vorudizo
