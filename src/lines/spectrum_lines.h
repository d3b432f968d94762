// The spectrum paths of line finding with their two outside steps passed
// in: the line-pitch estimator and the pair re-split. FindLinesBySpectrum
// and FindColumnsBySpectrum (line_finding.h) run them with
// EstimateLinePitch and ResplitLinePair; tests run them with scripted steps.
#ifndef VORUDIZO_LINES_SPECTRUM_LINES_H
#define VORUDIZO_LINES_SPECTRUM_LINES_H

#include "base/line_box.h"
#include "direvadi.h"
#include "lines/profile.h"
#include "pitch/line_pitch.h"

namespace vorudizo {

// The shape of EstimateLinePitch; a found cut array is released by the
// finder.
using PitchEstimateFn = PitchEstimate (*)(const ProfileEntry* profile, int n, int** cuts, int* count, int* period);
// The shape of ResplitLinePair: true when three lines were written to `three`.
using PairResplitFn = bool (*)(RegionContext* ctx, int period, const LineBox* pair, LineBox* three);

int FindLinesWithSteps(RegionContext* ctx, ProfileEntry* profile, int a, int b, LineBox** lines, int* count,
                       PitchEstimateFn estimate, PairResplitFn resplit);
int FindColumnsWithSteps(RegionContext* ctx, ProfileEntry* profile, int rightEdge, int leftEdge, LineBox** lines,
                         int* count, PitchEstimateFn estimate);

}  // namespace vorudizo

#endif
