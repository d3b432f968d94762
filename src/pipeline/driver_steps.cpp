// The table of analysis steps called by the drivers.
#include "pipeline/driver_steps.h"

#include "analysis/line_analysis.h"
#include "analysis/stacked_lines.h"
#include "base/memory.h"
#include "lines/line_finding.h"
#include "punctuation/punctuation_marks.h"

namespace vorudizo {

namespace {
// Picks the step table in force at each call and turns a failed step into a status. Entries are
// positional: the first four share one signature, so swapping them would still compile.
const DriverSteps kDefaultSteps = {
    SplitTallLine, SplitSlantedTallLine, ResplitAlongSlant, SplitStackedLines,
    EstimateSlant, TrySlant,             FindPunctuationMarks, SearchSlant,
};
const DriverSteps* gOverride = nullptr;
}  // namespace

// Any refusal since the snapshot counts as memory shortage, even one the step recovered from.
int FailedStepStatus(std::uint64_t refusalsBefore) {
    return GateRefusals() != refusalsBefore ? RECOG_NO_MEMORY : RECOG_ANALYSIS_FAILED;
}

const DriverSteps& ActiveDriverSteps() { return gOverride != nullptr ? *gOverride : kDefaultSteps; }
const DriverSteps& DefaultDriverSteps() { return kDefaultSteps; }
// Only the pointer is kept, so the caller's table must outlive its use.
void OverrideDriverStepsForTesting(const DriverSteps* steps) { gOverride = steps; }

}  // namespace vorudizo
