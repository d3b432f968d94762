// Spectrum primitives of the line-pitch estimator: the complex transforms of
// power-of-two length, the 31-tap peak window with the band-pass and notch
// built from it, and the period of a frequency bin. Double precision on
// arrays owned by the caller.
#ifndef VORUDIZO_PITCH_FFT_H
#define VORUDIZO_PITCH_FFT_H

namespace vorudizo {

struct Complex {
    double re;
    double im;
};

constexpr int kPeakWindowTaps = 31;
constexpr int kPeakWindowHalf = 15;  // taps on each side of the centre tap
// Symmetric about tap kPeakWindowHalf (1.0); kept in single precision and
// widened to double where it is applied.
extern const float PeakWindow[kPeakWindowTaps];

// false, with `destination` untouched, when an array is missing or n is not
// a positive power of two; else destination = unnormalised transform of
// source. source and destination may be the same array.
bool ForwardFft(const Complex* source, Complex* destination, int n);
// In place; refused on the same conditions. With `scale` every value is
// divided by n, so InverseFft(ForwardFft(x)) gives x back.
bool InverseFft(Complex* data, int n, bool scale);

// window[0 .. length) = 0 except the taps of PeakWindow laid from
// trunc(centre - 15); taps outside [0, length) are dropped. Always 0.
int BuildPeakWindow(int length, double centre, double* window);
// Multiplies entry k (both parts) by tap k of BuildPeakWindow(n, bin):
// everything farther than 15 bins from bin becomes 0.
void BandPassAtBin(Complex* data, int n, double bin);
// out = InverseFft(BandPassAtBin(copy of spectrum, n, bin), n, scaled):
// the same values, save that an entry the band leaves at zero may be a zero
// of the other sign. Only the band's 31 entries are read; spectrum and out
// may be the same array. n must be a power of two (asserted).
void BandPassInverse(const Complex* spectrum, int n, double bin, Complex* out);
// re[0 .. count) = the real parts of BandPassInverse's first count values,
// count <= n; `work` (n entries, not the spectrum) is overwritten.
void BandPassInverseReal(const Complex* spectrum, int n, double bin, Complex* work, double* re, int count);
// Multiplies values[k] by 1 - w[k]^2, w = BuildPeakWindow(length, bin):
// the entry at an integral bin becomes 0, entries 16 bins away or more stay.
void NotchAtBin(double* values, int length, double bin);
// Period in entries of frequency bin `bin` of an n-point transform.
double PeriodOfBin(double bin, int n);

}  // namespace vorudizo

#endif
