// The step answers as the numbers the protocols were written in (a split:
// 0 failed, 1 changed, 2 unchanged, any other value a handed-up status; a
// slant: its sense number, 3 none, 0 failed), so that tables of cases can
// hold them next to statuses, and scripted steps can answer from them.
#ifndef VORUDIZO_TESTS_SUPPORT_STEP_CODES_H
#define VORUDIZO_TESTS_SUPPORT_STEP_CODES_H

#include "base/step_results.h"

namespace vorudizo::test {

inline int Code(SplitOutcome o) {
    switch (o.kind()) {
    case SplitOutcome::Kind::Failed: return 0;
    case SplitOutcome::Kind::Changed: return 1;
    case SplitOutcome::Kind::Unchanged: return 2;
    case SplitOutcome::Kind::Passed: return o.status();
    }
    return -1;
}

inline SplitOutcome SplitFromCode(int code) {
    switch (code) {
    case 0: return SplitOutcome::Failed();
    case 1: return SplitOutcome::Changed();
    case 2: return SplitOutcome::Unchanged();
    default: return SplitOutcome::Passed(code);
    }
}

inline int Code(SlantEstimate e) { return static_cast<int>(e); }
inline SlantEstimate SlantFromCode(int code) { return static_cast<SlantEstimate>(code); }

}  // namespace vorudizo::test

#endif
