// The steps of line-pitch estimation: choosing the pitch bin, the cut
// searches and their refinement and filtering, and the three measures that
// score a candidate pitch. Internal to the estimator; declared for its tests.
#ifndef VORUDIZO_PITCH_LINE_PITCH_STEPS_H
#define VORUDIZO_PITCH_LINE_PITCH_STEPS_H

#include "pitch/fft.h"

namespace vorudizo {

// Tries up to four spectral peaks in [a, fftLength / 10) of `magnitudes`
// (magnitudeCount = n / 2 entries) and answers the bin whose filtered
// profile explains the lines best, kPitchFailed or kPitchNoMemory.
// `smoothed` is raised by 0.1 per pass tried (see FitResidual). With a bin
// answered, bestFiltered[0 .. n) holds the real part of BandPassInverse of
// the spectrum at that bin.
int SelectPitchBin(double* smoothed, int n, const double* magnitudes, int magnitudeCount, const Complex* spectrum,
                   int fftLength, double* bestFiltered);

// Number of gaps longer than 15 entries between the first ink, the ends of
// the ink blocks and the last ink; 1 when the profile has at most one inked
// entry.
int CountInkBlocks(const double* smoothed, int n);

// Cut positions in the valleys of the filtered profile q at pitch f. Each
// puts a new array of at most n + 2 positions in *cuts (the caller releases
// it); 0 or kPitchNoMemory, with nothing handed out on failure.
int FindCandidateCuts(const double* q, int n, int pitch, int** cuts, int* count);
// The final cut search: valleys of the filtered signal r, placed at the
// lightest nearby entries of the unsmoothed profile x.
// blankSpansCut: a valley whose span holds no ink at all is a cut too.
int FindCuts(const double* x, const double* r, int n, int period, bool blankSpansCut, int** cuts, int* count);

// Moves every inner cut to the lightest entry of v within about a quarter
// pitch of it.
void RefineCuts(const double* v, int n, int* cuts, int count, int pitch);
// Keeps only the cuts next to a stretch whose mean ink exceeds 2; answers
// the new count (the kept cuts are moved to the front, in order).
int FilterCuts(const double* x, int* cuts, int count);

// Mean squared, scaled difference between s and q lifted to be positive.
// Raises every smoothed[i] by 0.1 once the differences are taken.
double FitResidual(double* smoothed, const double* q, int n);
// 1 + light entries in the cores of the stretches, per cut.
double LightRowScore(const double* smoothed, const int* cuts, int count, int pitch);
// 1 + root of the ink found on the inner cuts above their surroundings, per cut.
double CutInkScore(const double* smoothed, int n, const int* cuts, int count, int pitch);

}  // namespace vorudizo

#endif
