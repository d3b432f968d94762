// Placeholder: the tall-line splits are not built yet; every line stays as
// it is. Removed when they land.
#include "analysis/line_analysis.h"

namespace vorudizo {

namespace {
constexpr int kUnchanged = 2;
}  // namespace

int SplitTallLine(RegionContext*, LineBox**, int, int*) { return kUnchanged; }
int SplitSlantedTallLine(RegionContext*, LineBox**, int, int*) { return kUnchanged; }

}  // namespace vorudizo
