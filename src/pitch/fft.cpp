// The complex transforms (iterative radix-2 with a bit-reversal permutation
// and the trigonometric twiddle recurrence), the peak window, the band-pass
// and notch built from it, and the period of a bin.
#include "pitch/fft.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorudizo {

const float PeakWindow[kPeakWindowTaps] = {
    0.002f,  0.004f, 0.009f, 0.01f,  0.035f, 0.063f, 0.106f, 0.169f, 0.257f, 0.36f,   0.5f,
    0.6417f, 0.7791f, 0.895f, 0.9726f, 1.0f,  0.9726f, 0.895f, 0.7791f, 0.6417f, 0.5f, 0.36f,
    0.257f,  0.169f, 0.106f, 0.063f, 0.035f, 0.01f,  0.009f, 0.004f, 0.002f};

namespace {

constexpr double kPi = 3.14159265358979323846;

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Steps j to the bit reversal of the next index, for an n-point transform.
int NextReversed(int j, int n) {
    int bit = n >> 1;
    while (bit > 0 && (j & bit) != 0) {
        j ^= bit;
        bit >>= 1;
    }
    return j | bit;
}

void SwapIntoReversedOrder(Complex* data, int n) {
    int j = 0;
    for (int i = 0; i < n; ++i) {
        if (i < j) {
            const Complex t = data[i];
            data[i] = data[j];
            data[j] = t;
        }
        j = NextReversed(j, n);
    }
}

// The bit reversal of index k among `bits` bits (k < 2^bits <= 2^30).
int Reversed(int k, int bits) {
    if (bits == 0) return 0;
    std::uint32_t r = static_cast<std::uint32_t>(k);
    r = ((r >> 1) & 0x55555555u) | ((r & 0x55555555u) << 1);
    r = ((r >> 2) & 0x33333333u) | ((r & 0x33333333u) << 2);
    r = ((r >> 4) & 0x0F0F0F0Fu) | ((r & 0x0F0F0F0Fu) << 4);
    r = ((r >> 8) & 0x00FF00FFu) | ((r & 0x00FF00FFu) << 8);
    r = (r >> 16) | (r << 16);
    return static_cast<int>(r >> (32 - bits));
}

// The butterfly a, b <- a + w b, a - w b, with the twiddle w held as the
// pairs (re, re) and (-im, im). With SSE2 both parts go at once, each
// rounded as the scalar form rounds it: w b = (re b.re + (-im) b.im,
// re b.im + im b.re), and x + (-y) is x - y exactly.
#if defined(__SSE2__)
void Butterfly(Complex& a, Complex& b, const double* wRe, const double* wIm) {
    const __m128d va = _mm_loadu_pd(&a.re);
    const __m128d vb = _mm_loadu_pd(&b.re);
    const __m128d t = _mm_add_pd(_mm_mul_pd(vb, _mm_loadu_pd(wRe)), _mm_mul_pd(_mm_shuffle_pd(vb, vb, 1), _mm_loadu_pd(wIm)));
    _mm_storeu_pd(&b.re, _mm_sub_pd(va, t));
    _mm_storeu_pd(&a.re, _mm_add_pd(va, t));
}
#else
void Butterfly(Complex& a, Complex& b, const double* wRe, const double* wIm) {
    const double re = wRe[0];
    const double im = wIm[1];
    const double tRe = re * b.re - im * b.im;
    const double tIm = re * b.im + im * b.re;
    b.re = a.re - tRe;
    b.im = a.im - tIm;
    a.re += tRe;
    a.im += tIm;
}
#endif

// Two butterflies side by side in one 256-bit register each way, the very
// operations of Butterfly on each (the processor's AVX, asked once; never
// fused multiply-adds, which round once where these round twice).
#if defined(__SSE2__) && defined(__x86_64__) && !defined(_WIN32) && (defined(__GNUC__) || defined(__clang__))
#define VORUDIZO_FFT_WIDE 1
typedef double TwoComplex __attribute__((vector_size(32)));
typedef long long TwoComplexLanes __attribute__((vector_size(32)));

__attribute__((target("avx"))) inline void WideButterflies(Complex* low, Complex* high, const double* wRe,
                                                           const double* wIm, int count) {
    for (int m = 0; m < count; m += 2) {
        TwoComplex va;
        TwoComplex vb;
        TwoComplex re;
        TwoComplex im;
        std::memcpy(&va, low + m, sizeof va);
        std::memcpy(&vb, high + m, sizeof vb);
        std::memcpy(&re, wRe + 2 * m, sizeof re);
        std::memcpy(&im, wIm + 2 * m, sizeof im);
#if defined(__clang__)
        const TwoComplex swapped = __builtin_shufflevector(vb, vb, 1, 0, 3, 2);
#else
        const TwoComplex swapped = __builtin_shuffle(vb, TwoComplexLanes{1, 0, 3, 2});
#endif
        const TwoComplex t = vb * re + swapped * im;
        const TwoComplex sum = va + t;
        const TwoComplex difference = va - t;
        std::memcpy(high + m, &difference, sizeof difference);
        std::memcpy(low + m, &sum, sizeof sum);
    }
}

// The blocks of 2 * half entries from `first` on, `blocks` of them one
// after another, each with the count twiddles from m0 (count even).
__attribute__((target("avx"))) void RunWideBlocks(Complex* first, int blocks, int half, const double* wRe,
                                                  const double* wIm, int count) {
    for (int j = 0; j < blocks; ++j) {
        Complex* low = first + 2 * half * static_cast<std::ptrdiff_t>(j);
        WideButterflies(low, low + half, wRe, wIm, count);
    }
}

bool WideButterfliesRun() {
    static const bool wide = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return wide;
}
#endif

// The input entries that may be other than zero, in natural order: [lo, hi).
struct InputBand {
    int lo;
    int hi;
};

// log2 n butterfly stages over data already in bit-reversed order; sign -1
// is the forward transform, +1 the inverse. Each stage's twiddle factors
// come from the same recurrence in m whatever the loop order. Up to
// kBufferedTwiddles of them are kept, so that the stage runs block by block
// through memory for each buffer of them. The butterflies of a stage touch
// disjoint pairs, so every order gives the same values.
//
// With a band, every input outside it is zero. A block of 2 * half entries
// holds the inputs whose indices agree in their low bits (n / (2 * half)
// residues apart), and a block none of whose inputs lies in the band holds
// zeros through the stage; while the band is narrower than the count of
// blocks, each band entry falls into a block of its own and only those
// blocks are run. The values of the blocks run are those of the full
// transform; a skipped block keeps zeros that the full one could have
// turned into zeros of the other sign.
//
// Out of line, so that every transform runs the same machine code: where
// doubles are computed in wider registers (x87) the values would otherwise
// depend on where the compiler put each copy.
[[gnu::noinline]] void RunButterflies(Complex* data, int n, double sign, const InputBand* band = nullptr) {
    constexpr int kBufferedTwiddles = 256;
    // Twiddle m as (re, re) at wRe[2m] and (-im, im) at wIm[2m].
    alignas(32) double wRe[2 * kBufferedTwiddles];
    alignas(32) double wIm[2 * kBufferedTwiddles];
#ifdef VORUDIZO_FFT_WIDE
    const bool wide = WideButterfliesRun();
#endif
    int blockBits = 0;  // log2 of the number of blocks in the stage
    while ((1 << blockBits) < n) ++blockBits;
    for (int half = 1; half < n; half <<= 1) {
        --blockBits;
        const double theta = sign * kPi / half;
        const double s = std::sin(0.5 * theta);
        const double stepRe = -2.0 * s * s;
        const double stepIm = std::sin(theta);
        double twRe = 1.0;
        double twIm = 0.0;
        const auto advance = [&]() {
            const double dRe = twRe * stepRe - twIm * stepIm;
            const double dIm = twIm * stepRe + twRe * stepIm;
            twRe += dRe;
            twIm += dIm;
        };
        const bool narrowBand = band != nullptr && band->hi - band->lo < (1 << blockBits);
        const int residues = (1 << blockBits) - 1;
        // The stage's twiddles are made a buffer at a time, in order of m,
        // and each buffer's butterflies run block by block.
        for (int m0 = 0; m0 < half; m0 += kBufferedTwiddles) {
            const int count = std::min(kBufferedTwiddles, half - m0);
            for (int m = 0; m < count; ++m) {
#if defined(__SSE2__)
                _mm_store_pd(wRe + 2 * m, _mm_set1_pd(twRe));
                _mm_store_pd(wIm + 2 * m, _mm_set_pd(twIm, -twIm));
#else
                wRe[2 * m] = twRe;
                wRe[2 * m + 1] = twRe;
                wIm[2 * m] = -twIm;
                wIm[2 * m + 1] = twIm;
#endif
                advance();
            }
            const int blocks = narrowBand ? band->hi - band->lo : n / (2 * half);
#ifdef VORUDIZO_FFT_WIDE
            // count is a power of two: even from the second stage on. A
            // full stage's blocks lie one after another.
            if (wide && count >= 2 && !narrowBand) {
                RunWideBlocks(data + m0, blocks, half, wRe, wIm, count);
                continue;
            }
#endif
            const auto runBlock = [&](int block) {
                Complex* low = data + block + m0;
                Complex* high = low + half;
#ifdef VORUDIZO_FFT_WIDE
                if (wide && count >= 2) return RunWideBlocks(low, 1, half, wRe, wIm, count);
#endif
                for (int m = 0; m < count; ++m) Butterfly(low[m], high[m], wRe + 2 * m, wIm + 2 * m);
            };
            // One loop for both kinds of stage, so that the band's blocks
            // run the very code the full stage runs.
            for (int j = 0; j < blocks; ++j) {
                runBlock((narrowBand ? Reversed((band->lo + j) & residues, blockBits) : j) * 2 * half);
            }
        }
    }
}

// First index of the window laid around `centre`: tap t lands on origin + t.
int WindowOrigin(double centre) {
    assert(std::isfinite(centre) && std::fabs(centre) < 1e9);
    return static_cast<int>(centre - kPeakWindowHalf);
}

// Tap value at index k of a window laid from `origin`, 0 off the taps.
double WindowTapAt(int k, int origin) {
    const int tap = k - origin;
    if (tap < 0 || tap >= kPeakWindowTaps) return 0.0;
    return static_cast<double>(PeakWindow[tap]);
}

}  // namespace

bool ForwardFft(const Complex* source, Complex* destination, int n) {
    if (source == nullptr || destination == nullptr || !IsPowerOfTwo(n)) return false;
    if (source == destination) {
        SwapIntoReversedOrder(destination, n);
    } else {
        int j = 0;
        for (int i = 0; i < n; ++i) {
            destination[j] = source[i];
            j = NextReversed(j, n);
        }
    }
    RunButterflies(destination, n, -1.0);
    return true;
}

bool InverseFft(Complex* data, int n, bool scale) {
    if (data == nullptr || !IsPowerOfTwo(n)) return false;
    SwapIntoReversedOrder(data, n);
    RunButterflies(data, n, 1.0);
    if (scale) {
        for (int i = 0; i < n; ++i) {
            data[i].re /= n;
            data[i].im /= n;
        }
    }
    return true;
}

int BuildPeakWindow(int length, double centre, double* window) {
    assert(length >= 0 && (window != nullptr || length == 0));
    const int origin = WindowOrigin(centre);
    for (int k = 0; k < length; ++k) window[k] = WindowTapAt(k, origin);
    return 0;
}

namespace {

// out = the unscaled inverse transform of the band of the spectrum at bin,
// as BandPassInverse describes it.
void RunBandInverse(const Complex* spectrum, int n, double bin, Complex* out) {
    assert(spectrum != nullptr && out != nullptr && IsPowerOfTwo(n));
    const int origin = WindowOrigin(bin);
    const InputBand band{std::max(origin, 0), std::min(origin + kPeakWindowTaps, n)};
    int bits = 0;
    while ((1 << bits) < n) ++bits;
    Complex kept[kPeakWindowTaps];  // the band, read before out is cleared
    for (int k = band.lo; k < band.hi; ++k) {
        const double w = static_cast<double>(PeakWindow[k - origin]);
        kept[k - band.lo] = Complex{spectrum[k].re * w, spectrum[k].im * w};
    }
    std::fill(out, out + n, Complex{0.0, 0.0});
    for (int k = band.lo; k < band.hi; ++k) out[Reversed(k, bits)] = kept[k - band.lo];
    RunButterflies(out, n, 1.0, band.lo < band.hi ? &band : nullptr);
}

}  // namespace

void BandPassInverse(const Complex* spectrum, int n, double bin, Complex* out) {
    RunBandInverse(spectrum, n, bin, out);
    // n is a power of two, so the product is the quotient InverseFft takes.
    const double scale = 1.0 / n;
    for (int i = 0; i < n; ++i) {
        out[i].re *= scale;
        out[i].im *= scale;
    }
}

void BandPassInverseReal(const Complex* spectrum, int n, double bin, Complex* work, double* re, int count) {
    assert(re != nullptr && count >= 0 && count <= n);
    RunBandInverse(spectrum, n, bin, work);
    const double scale = 1.0 / n;
    for (int i = 0; i < count; ++i) re[i] = work[i].re * scale;
}

// The window is applied tap by tap rather than built into an array first:
// the same values, and no allocation that could fail.
void BandPassAtBin(Complex* data, int n, double bin) {
    assert(data != nullptr || n == 0);
    const int origin = WindowOrigin(bin);
    for (int k = 0; k < n; ++k) {
        const double w = WindowTapAt(k, origin);
        data[k].re *= w;
        data[k].im *= w;
    }
}

// Entries off the taps are multiplied by exactly 1 and so are left alone.
void NotchAtBin(double* values, int length, double bin) {
    assert(values != nullptr || length == 0);
    const int origin = WindowOrigin(bin);
    const int end = std::min(length, origin + kPeakWindowTaps);
    for (int k = std::max(origin, 0); k < end; ++k) {
        const double w = WindowTapAt(k, origin);
        values[k] *= 1.0 - w * w;
    }
}

double PeriodOfBin(double bin, int n) { return n / bin; }

}  // namespace vorudizo
