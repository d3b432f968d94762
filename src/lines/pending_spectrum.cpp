// Placeholder: the spectrum paths for regions of 500 rows (columns) or more
// are not built yet; they report that the spectrum analysis failed. Removed
// when that step lands.
#include "lines/line_finding.h"

namespace vorudizo {

int FindLinesBySpectrum(RegionContext*, ProfileEntry*, int, int, LineBox**, int*) { return kFindPitchFailed; }
int FindColumns(RegionContext*, ProfileEntry*, int, int, LineBox**, int*) { return kFindPitchFailed; }

}  // namespace vorudizo
