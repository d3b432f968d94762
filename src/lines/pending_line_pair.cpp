// Placeholder: the line-pair re-split is not built yet; every pair stays as
// it is. Removed when that step lands.
#include "lines/line_pair.h"

namespace vorudizo {

int ResplitLinePair(RegionContext*, int, const LineBox*, LineBox*) { return 0; }
int ResplitBox(RegionContext*, LineBox**, int, int*) { return 2; }

}  // namespace vorudizo
