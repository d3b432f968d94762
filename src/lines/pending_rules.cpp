// Placeholder: rule and underline removal are not built yet; they erase
// nothing. Removed when that step lands.
#include "lines/rules.h"

namespace vorudizo {

void EraseRegionRules(RegionContext*, ProfileEntry*, int, int, int) {}
int EraseLineUnderlines(RegionContext*, const ProfileEntry*, int, LineBox*, int, int) { return 0; }

}  // namespace vorudizo
