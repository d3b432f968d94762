// The spectrum primitives: the transforms against a direct DFT and the
// impulse and sinusoid cases, refusal of lengths that are not powers of two
// without touching the output, and where the peak window, the band-pass and
// the notch put their taps (the off-by-one prone part of the estimator).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "pitch/fft.h"

namespace vorudizo {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<Complex> DirectDft(const std::vector<Complex>& x) {
    const int n = static_cast<int>(x.size());
    std::vector<Complex> out(n, Complex{0, 0});
    for (int k = 0; k < n; ++k) {
        for (int i = 0; i < n; ++i) {
            const double a = -2 * kPi * k * i / n;
            out[k].re += x[i].re * std::cos(a) - x[i].im * std::sin(a);
            out[k].im += x[i].re * std::sin(a) + x[i].im * std::cos(a);
        }
    }
    return out;
}

TEST(Fft, ImpulseGivesAllOnesAndTheScaledInverseGivesItBack) {
    for (int n : {1, 2, 8, 1024}) {
        std::vector<Complex> impulse(n, Complex{0, 0});
        impulse[0].re = 1;
        std::vector<Complex> spectrum(n, Complex{7, 7});
        ASSERT_TRUE(ForwardFft(impulse.data(), spectrum.data(), n));
        for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(spectrum[k].re, 1.0, 1e-12) << "n " << n << " bin " << k;
            EXPECT_NEAR(spectrum[k].im, 0.0, 1e-12) << "n " << n << " bin " << k;
        }
        ASSERT_TRUE(InverseFft(spectrum.data(), n, true));
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(spectrum[i].re, impulse[i].re, 1e-12) << "n " << n << " index " << i;
            EXPECT_NEAR(spectrum[i].im, 0.0, 1e-12) << "n " << n << " index " << i;
        }
    }
}

TEST(Fft, AgreesWithTheDirectTransformAndRoundTrips) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-100, 100);
    for (int n : {4, 32, 256}) {
        std::vector<Complex> x(n);
        for (auto& v : x) v = {value(random), value(random)};
        const std::vector<Complex> expected = DirectDft(x);
        std::vector<Complex> spectrum(n);
        ASSERT_TRUE(ForwardFft(x.data(), spectrum.data(), n));
        for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(spectrum[k].re, expected[k].re, 1e-8) << "n " << n << " bin " << k;
            EXPECT_NEAR(spectrum[k].im, expected[k].im, 1e-8) << "n " << n << " bin " << k;
        }
        // The same transform in place.
        std::vector<Complex> inPlace = x;
        ASSERT_TRUE(ForwardFft(inPlace.data(), inPlace.data(), n));
        for (int k = 0; k < n; ++k) EXPECT_NEAR(inPlace[k].re, spectrum[k].re, 1e-9) << k;

        ASSERT_TRUE(InverseFft(spectrum.data(), n, false));
        for (int i = 0; i < n; ++i) EXPECT_NEAR(spectrum[i].re, n * x[i].re, 1e-7) << "unscaled " << i;
    }
}

TEST(Fft, SinusoidEnergyLandsInItsBin) {
    constexpr int n = 512;
    constexpr int bin = 37;
    std::vector<Complex> wave(n);
    for (int i = 0; i < n; ++i) wave[i] = {std::cos(2 * kPi * bin * i / n) + 0.5 * std::sin(2 * kPi * bin * i / n), 0};
    std::vector<Complex> spectrum(n);
    ASSERT_TRUE(ForwardFft(wave.data(), spectrum.data(), n));
    // cos gives n/2 in bins 37 and n - 37; the sine's -i n/4 and +i n/4 show the sign convention.
    EXPECT_NEAR(spectrum[bin].re, n / 2.0, 1e-9);
    EXPECT_NEAR(spectrum[bin].im, -n / 4.0, 1e-9);
    EXPECT_NEAR(spectrum[n - bin].re, n / 2.0, 1e-9);
    EXPECT_NEAR(spectrum[n - bin].im, n / 4.0, 1e-9);
    for (int k = 0; k < n; ++k) {
        if (k == bin || k == n - bin) continue;
        EXPECT_NEAR(std::hypot(spectrum[k].re, spectrum[k].im), 0.0, 1e-9) << k;
    }
}

// The transform written out one butterfly at a time in plain doubles: the
// bit-reversal permutation, then per stage the twiddle recurrence from 1 and
// a, b <- a + w b, a - w b. Whatever the processor runs the butterflies
// with, every value must come out to the last bit as here.
std::vector<Complex> ReferenceTransform(std::vector<Complex> x, double sign) {
    const int n = static_cast<int>(x.size());
    for (int i = 0, j = 0; i < n; ++i) {
        if (i < j) std::swap(x[i], x[j]);
        int bit = n >> 1;
        while (bit > 0 && (j & bit) != 0) {
            j ^= bit;
            bit >>= 1;
        }
        j |= bit;
    }
    for (int half = 1; half < n; half <<= 1) {
        const double theta = sign * kPi / half;
        const double s = std::sin(0.5 * theta);
        const double stepRe = -2.0 * s * s;
        const double stepIm = std::sin(theta);
        double wRe = 1.0;
        double wIm = 0.0;
        for (int m = 0; m < half; ++m) {
            for (int block = 0; block < n; block += 2 * half) {
                Complex& a = x[block + m];
                Complex& b = x[block + m + half];
                const double tRe = wRe * b.re - wIm * b.im;
                const double tIm = wRe * b.im + wIm * b.re;
                b = Complex{a.re - tRe, a.im - tIm};
                a = Complex{a.re + tRe, a.im + tIm};
            }
            const double dRe = wRe * stepRe - wIm * stepIm;
            const double dIm = wIm * stepRe + wRe * stepIm;
            wRe += dRe;
            wIm += dIm;
        }
    }
    return x;
}

// Where doubles are computed as doubles every value must be the reference's
// to the last bit; in wider registers (x87) the values depend on where the
// compiler keeps each one, and only the last bits may differ (the values
// here are up to about 10^5).
void ExpectSameValue(double got, double expected, const char* what, int n, int k) {
#if FLT_EVAL_METHOD == 0
    ASSERT_EQ(got, expected) << what << " n " << n << " index " << k;
#else
    ASSERT_NEAR(got, expected, 1e-6) << what << " n " << n << " index " << k;
#endif
}

TEST(Fft, EveryValueIsTheOneButterflyAtATimeTransformsToTheLastBit) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(-1000, 1000);
    for (int n = 1; n <= 1 << 14; n <<= 1) {
        std::vector<Complex> x(n);
        for (auto& v : x) v = {value(random), value(random)};
        const std::vector<Complex> forward = ReferenceTransform(x, -1.0);
        std::vector<Complex> spectrum(n);
        ASSERT_TRUE(ForwardFft(x.data(), spectrum.data(), n));
        std::vector<Complex> inverse = x;
        ASSERT_TRUE(InverseFft(inverse.data(), n, false));
        const std::vector<Complex> inverseExpected = ReferenceTransform(x, 1.0);
        // A band of the spectrum, as the pitch estimate keeps one.
        const double bin = n / 3.0;
        std::vector<Complex> band(n);
        BandPassInverse(spectrum.data(), n, bin, band.data());
        std::vector<Complex> windowed = forward;
        BandPassAtBin(windowed.data(), n, bin);
        const std::vector<Complex> bandExpected = ReferenceTransform(windowed, 1.0);
        for (int k = 0; k < n; ++k) {
            ExpectSameValue(spectrum[k].re, forward[k].re, "forward re", n, k);
            ExpectSameValue(spectrum[k].im, forward[k].im, "forward im", n, k);
            ExpectSameValue(inverse[k].re, inverseExpected[k].re, "inverse re", n, k);
            ExpectSameValue(inverse[k].im, inverseExpected[k].im, "inverse im", n, k);
            ExpectSameValue(band[k].re, bandExpected[k].re * (1.0 / n), "band re", n, k);
            ExpectSameValue(band[k].im, bandExpected[k].im * (1.0 / n), "band im", n, k);
        }
    }
}

TEST(Fft, RefusesLengthsThatAreNotPowersOfTwoAndLeavesTheOutputUntouched) {
    std::vector<Complex> source(8, Complex{1, 2});
    for (int n : {6, 0, -4, 3, 12}) {
        std::vector<Complex> destination(8, Complex{-3, 5});
        EXPECT_FALSE(ForwardFft(source.data(), destination.data(), n)) << n;
        EXPECT_FALSE(InverseFft(destination.data(), n, true)) << n;
        for (const Complex& c : destination) {
            EXPECT_EQ(c.re, -3) << n;
            EXPECT_EQ(c.im, 5) << n;
        }
    }
    std::vector<Complex> destination(8, Complex{-3, 5});
    EXPECT_FALSE(ForwardFft(nullptr, destination.data(), 8));
    EXPECT_FALSE(ForwardFft(source.data(), nullptr, 8));
    EXPECT_FALSE(InverseFft(nullptr, 8, false));
    EXPECT_EQ(destination[0].re, -3);
}

TEST(PeakWindow, IsSymmetricSinglePrecisionAroundItsCentre) {
    EXPECT_EQ(PeakWindow[kPeakWindowHalf], 1.0f);
    EXPECT_EQ(PeakWindow[0], 0.002f);
    EXPECT_EQ(PeakWindow[16], 0.9726f);
    for (int i = 0; i < kPeakWindowTaps; ++i) EXPECT_EQ(PeakWindow[i], PeakWindow[kPeakWindowTaps - 1 - i]) << i;
    // Widened from single precision, not the decimal written as a double.
    std::vector<double> w(64);
    BuildPeakWindow(64, 40, w.data());
    EXPECT_EQ(w[41], static_cast<double>(0.9726f));
    EXPECT_NE(w[41], 0.9726);
}

// Window of length `length` around `centre`, as (first index written, first tap).
struct WindowCase {
    int length;
    double centre;
    int firstIndex;  // index of the first non-zero entry
    int firstTap;    // the tap it holds
    int lastIndex;   // index of the last non-zero entry
};

TEST(PeakWindow, LaysItsTapsFromTheTruncatedCentreAndDropsThoseOutside) {
    const WindowCase cases[] = {
        {64, 3.7, 0, 11, 19},    // a = trunc(-11.3) = -11: taps 11..30 on 0..19
        {64, 30.0, 15, 0, 45},   // the whole window, centre tap on 30
        {64, 30.9, 15, 0, 45},   // truncation, not rounding
        {40, 38.0, 23, 0, 39},   // near the end: only the taps below the length
        {40, 39.5, 24, 0, 39},
        {64, 0.0, 0, 15, 15},    // a = -15: only the centre half
    };
    for (const WindowCase& c : cases) {
        std::vector<double> w(c.length, 99.0);
        EXPECT_EQ(BuildPeakWindow(c.length, c.centre, w.data()), 0);
        for (int k = 0; k < c.length; ++k) {
            const bool inside = k >= c.firstIndex && k <= c.lastIndex;
            const double expected = inside ? static_cast<double>(PeakWindow[c.firstTap + k - c.firstIndex]) : 0.0;
            EXPECT_EQ(w[k], expected) << "centre " << c.centre << " index " << k;
        }
    }
}

TEST(PeakWindow, NotchZeroesTheCentreAndSparesEntriesSixteenBinsAway) {
    for (int d : {2, 15, 30, 60}) {
        std::vector<double> m(64, 10.0);
        NotchAtBin(m.data(), 64, d);
        EXPECT_EQ(m[d], 0.0) << d;
        for (int k = 0; k < 64; ++k) {
            const int distance = std::abs(k - d);
            if (distance >= 16) {
                EXPECT_EQ(m[k], 10.0) << "notch " << d << " index " << k;
            } else if (distance > 0) {
                const double w = PeakWindow[kPeakWindowHalf + k - d];
                EXPECT_DOUBLE_EQ(m[k], 10.0 * (1 - w * w)) << "notch " << d << " index " << k;
                EXPECT_GT(m[k], 0.0);
            }
        }
    }
}

TEST(PeakWindow, BandPassKeepsBothPartsNearTheBinAndClearsTheMirror) {
    constexpr int n = 128;
    std::vector<Complex> x(n, Complex{1, -2});
    BandPassAtBin(x.data(), n, 40);
    for (int k = 0; k < n; ++k) {
        const double w = std::abs(k - 40) <= 15 ? static_cast<double>(PeakWindow[k - 25]) : 0.0;
        EXPECT_EQ(x[k].re, w) << k;
        EXPECT_EQ(x[k].im, -2 * w) << k;
    }
    EXPECT_EQ(x[n - 40].re, 0.0);
}

// The band's inverse against the band-pass and the full inverse, value for
// value (== also lets a zero of either sign match), for bins whose band lies
// inside, reaches past either end of, or covers the whole transform, and
// lengths where the band is wider than the early stages' block count or not.
TEST(PeakWindow, BandPassInverseGivesTheFullInversesValues) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(-1000, 1000);
    for (int n : {1, 2, 16, 32, 64, 512, 4096, 1 << 15}) {
        std::vector<Complex> spectrum(n);
        for (auto& v : spectrum) v = {value(random), value(random)};
        for (double bin : {0.0, 3.0, 7.5, 15.0, 40.0, n / 2.0, n - 20.0, n - 1.0, n + 10.0}) {
            std::vector<Complex> expected = spectrum;
            BandPassAtBin(expected.data(), n, bin);
            ASSERT_TRUE(InverseFft(expected.data(), n, true));
            std::vector<Complex> out(n, Complex{7, 7});
            BandPassInverse(spectrum.data(), n, bin, out.data());
            std::vector<Complex> inPlace = spectrum;
            BandPassInverse(inPlace.data(), n, bin, inPlace.data());
            // The real parts alone, of all but the last few values.
            const int count = n - std::min(n, 3);
            std::vector<Complex> work(n);
            std::vector<double> re(n, 7.0);
            BandPassInverseReal(spectrum.data(), n, bin, work.data(), re.data(), count);
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(re[i], i < count ? expected[i].re : 7.0) << "real parts, n " << n << " bin " << bin << " index " << i;
            }
            for (int i = 0; i < n; ++i) {
                ASSERT_TRUE(out[i].re == expected[i].re && out[i].im == expected[i].im)
                    << "n " << n << " bin " << bin << " index " << i << ": " << out[i].re << ", " << out[i].im
                    << " against " << expected[i].re << ", " << expected[i].im;
                ASSERT_TRUE(inPlace[i].re == out[i].re && inPlace[i].im == out[i].im) << "in place, n " << n << " bin " << bin;
            }
        }
    }
}

TEST(PeakWindow, PeriodOfBinIsTheLengthOverTheBin) {
    EXPECT_DOUBLE_EQ(PeriodOfBin(8, 1024), 128.0);
    EXPECT_DOUBLE_EQ(PeriodOfBin(3, 1024), 1024.0 / 3.0);
    EXPECT_EQ(static_cast<int>(PeriodOfBin(30, 1024)), 34);
}

}  // namespace
}  // namespace vorudizo
