// The analysis steps the region drivers and the line-level driver call,
// gathered in one table so that tests can script what each step answers.
// The table names the real steps unless a test replaces it.
#ifndef VORUDIZO_PIPELINE_DRIVER_STEPS_H
#define VORUDIZO_PIPELINE_DRIVER_STEPS_H

#include <cstdint>

#include "base/line_box.h"
#include "base/step_results.h"
#include "direvadi.h"
#include "punctuation/ink_components.h"
#include "punctuation/mark_array.h"

namespace vorudizo {

using SplitStep = SplitOutcome (*)(RegionContext* ctx, LineBox** lines, int lineIndex, int* lineCount);

struct DriverSteps {
    SplitStep splitTallLine;
    SplitStep splitSlantedTallLine;
    SplitStep resplitAlongSlant;
    SplitStep splitStackedLines;
    SlantEstimate (*estimateSlant)(RegionContext* ctx, int left, int top, int right, int bottom, int* step);
    bool (*trySlant)(RegionContext ctx, int sense, int step, int threshold);
    int (*findPunctuationMarks)(MarkArray* marks, RegionContext* ctx, LineBox* lines, int lineCount,
                                const KeptLabelling* labelling);
    bool (*searchSlant)(RegionContext ctx, int threshold, int* sense, int* step);
};

// The status of a step that answered failure (0): memory when the gate
// refused a request since `refusalsBefore` (GateRefusals() taken before the
// step), an analysis failure otherwise.
int FailedStepStatus(std::uint64_t refusalsBefore);

// The table in force.
const DriverSteps& ActiveDriverSteps();
// The real steps.
const DriverSteps& DefaultDriverSteps();
// Test seam: `steps` replaces the table until called again with null.
void OverrideDriverStepsForTesting(const DriverSteps* steps);

}  // namespace vorudizo

#endif
