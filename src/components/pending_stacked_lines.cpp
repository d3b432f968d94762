// Placeholder: the stacked-line split is not built yet; every line stays as
// it is. Removed when it lands.
#include "components/stacked_lines.h"

namespace vorudizo {

int SplitStackedLines(RegionContext*, LineBox**, int, int*) { return 2; }

}  // namespace vorudizo
