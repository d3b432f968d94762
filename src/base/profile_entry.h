// One entry of a projection profile, shared by the profile builders, the
// line finders and the line-pitch estimator.
#ifndef VORUDIZO_BASE_PROFILE_ENTRY_H
#define VORUDIZO_BASE_PROFILE_ENTRY_H

#include <cstdint>

namespace vorudizo {

struct ProfileEntry {
    std::int32_t inkCount;  // ink pixels of the row (column) inside the rectangle
    std::int32_t inkFirst;  // first ink x (column profiles: y), inclusive
    std::int32_t inkEnd;    // one past the last ink (slanted column profile: the last ink row itself)
};

}  // namespace vorudizo

#endif
