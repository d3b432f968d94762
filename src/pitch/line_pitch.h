// Line-pitch estimation of a tall (wide) region's profile: the period of its
// text lines and cut positions in the valleys between them.
#ifndef VORUDIZO_PITCH_LINE_PITCH_H
#define VORUDIZO_PITCH_LINE_PITCH_H

#include "lines/profile.h"

namespace vorudizo {

// 0 on success, with *cuts a new array of *count profile indices in
// [0, n - 1] (the caller releases it with GateRelease) and *period in
// entries; -1 on failure, with nothing handed out.
int EstimateLinePitch(const ProfileEntry* profile, int n, int** cuts, int* count, int* period);

}  // namespace vorudizo

#endif
