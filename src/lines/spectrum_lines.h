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
// The shape of ResplitLinePair: the number of lines (3 or 4) written to
// `out`, which has room for kPairResplitMax, or 0.
using PairResplitFn = int (*)(RegionContext* ctx, int period, const LineBox* pair, LineBox* out);

// The shape of ResplitJoinedLine: one line that two lines and a head
// crossing their gap make, put to the box step alone; 3 or 4 lines written
// to `out`, or 0.
using JoinedResplitFn = int (*)(RegionContext* ctx, const LineBox& line, LineBox* out);

// Without `joined` no line is offered alone.
int FindLinesWithSteps(RegionContext* ctx, ProfileEntry* profile, int a, int b, LineBox** lines, int* count,
                       PitchEstimateFn estimate, PairResplitFn resplit, JoinedResplitFn joined = nullptr);
// Without `resplit` no pair of columns is offered for a re-split.
int FindColumnsWithSteps(RegionContext* ctx, ProfileEntry* profile, int rightEdge, int leftEdge, LineBox** lines,
                         int* count, PitchEstimateFn estimate, PairResplitFn resplit = nullptr,
                         JoinedResplitFn joined = nullptr);

}  // namespace vorudizo

#endif
