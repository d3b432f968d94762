// Placeholder: the punctuation finder is not built yet; it finds no mark.
// Removed when it lands.
#include "punctuation/punctuation_marks.h"

namespace vorudizo {

int FindPunctuationMarks(MarkArray*, RegionContext*, LineBox*, int) { return 0; }

}  // namespace vorudizo
