// The table of analysis steps called by the drivers.
#include "pipeline/driver_steps.h"

#include "analysis/line_analysis.h"
#include "components/stacked_lines.h"
#include "lines/line_finding.h"
#include "punctuation/punctuation_marks.h"

namespace vorudizo {

namespace {
const DriverSteps kDefaultSteps = {
    SplitTallLine, SplitSlantedTallLine, ResplitAlongSlant, SplitStackedLines,
    EstimateSlant, TrySlant,             FindPunctuationMarks,
};
const DriverSteps* gOverride = nullptr;
}  // namespace

const DriverSteps& ActiveDriverSteps() { return gOverride != nullptr ? *gOverride : kDefaultSteps; }
const DriverSteps& DefaultDriverSteps() { return kDefaultSteps; }
void OverrideDriverStepsForTesting(const DriverSteps* steps) { gOverride = steps; }

}  // namespace vorudizo
