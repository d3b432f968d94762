// Line-pitch estimation of a tall (wide) region's profile: the period of its
// text lines and cut positions in the valleys between them.
#ifndef VORUDIZO_PITCH_LINE_PITCH_H
#define VORUDIZO_PITCH_LINE_PITCH_H

#include "base/profile_entry.h"

namespace vorudizo {

// The inner steps' codes for the two failures, beside bins and counts.
constexpr int kPitchFailed = -1;    // no usable spectral peak
constexpr int kPitchNoMemory = -2;  // a working array was not available

enum class PitchEstimate { Found, NoPeak, NoMemory };

// Found: *cuts is a new array of *count profile indices in [0, n - 1] (the
// caller releases it with GateRelease) and *period is in entries. Otherwise
// nothing is handed out and the outputs are untouched.
PitchEstimate EstimateLinePitch(const ProfileEntry* profile, int n, int** cuts, int* count, int* period);

}  // namespace vorudizo

#endif
