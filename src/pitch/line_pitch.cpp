// EstimateLinePitch and its steps: the pitch bin chosen among the spectral
// peaks of the smoothed profile, the cut searches in the valleys of the
// band-passed profile, their refinement and filtering, and the pitch scores.
#include "pitch/line_pitch.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "base/memory.h"
#include "pitch/fft.h"
#include "pitch/line_pitch_steps.h"

namespace vorudizo {
namespace {

constexpr int kUnsetMinimum = 16777215;    // pixels of ink, above any profile value
constexpr double kValleyReach = 0.4347826086956522;  // of a pitch, each side of a valley (10/23)
constexpr double kValleyCeiling = 65.0;    // pixels of filtered ink; a valley lies below it
constexpr int kCutsFound = 0;              // a cut search had the memory it needed

// Releases its blocks when the estimator or a step returns.
class WorkBlocks {
public:
    WorkBlocks() = default;
    WorkBlocks(const WorkBlocks&) = delete;
    WorkBlocks& operator=(const WorkBlocks&) = delete;
    ~WorkBlocks() {
        for (int i = 0; i < held_; ++i) GateRelease(blocks_[i]);
    }
    template <typename T>
    T* Take(std::size_t count, bool zeroed = false) {
        assert(held_ < kSlots);
        T* block = zeroed ? GateAllocateZeroedArray<T>(count) : GateAllocateArray<T>(count);
        if (block != nullptr) blocks_[held_++] = block;
        return block;
    }

private:
    static constexpr int kSlots = 8;
    void* blocks_[kSlots] = {};
    int held_ = 0;
};

// Prefix sums: sums[k] = v[0] + ... + v[k].
void FillPrefixSums(const double* v, int n, double* sums) {
    double total = 0.0;
    for (int k = 0; k < n; ++k) {
        total += v[k];
        sums[k] = total;
    }
}

// The inclusive span [lo, hi] of `reach` entries each side of entry i.
struct Span {
    int lo;
    int hi;
};
Span ValleySpan(int i, double reach, int n) {
    const double below = i - reach;
    const int lo = below > 0 ? static_cast<int>(below) : 0;
    const int hi = static_cast<int>(std::min(i + reach, static_cast<double>(n - 1)));
    return {lo, hi};
}

bool IsLowestIn(const double* v, int i, Span span) {
    // Most entries lie on a slope of the band-passed profile: a lower
    // neighbour inside the span answers before the span is read from its
    // start.
    if (i > span.lo && v[i] > v[i - 1]) return false;
    if (i < span.hi && v[i] > v[i + 1]) return false;
    for (int j = span.lo; j <= span.hi; ++j) {
        if (v[i] > v[j]) return false;
    }
    return true;
}

// Whether entry i of v lies under the valley ceiling and is the lowest of
// its span of `reach` entries each side; *span is that span.
bool AtValleyBottom(const double* v, int n, int i, double reach, Span* span) {
    if (!(v[i] < kValleyCeiling)) return false;
    // A reach of a whole entry or more puts both neighbours inside the span,
    // so a lower one answers before the span is worked out.
    if (reach >= 1.0 && ((i > 0 && v[i] > v[i - 1]) || (i + 1 < n && v[i] > v[i + 1]))) return false;
    *span = ValleySpan(i, reach, n);
    return span->hi != span->lo && IsLowestIn(v, i, *span);
}

// Puts the profile's ends among the cuts when the outer cuts stay more than
// `reach` entries from them; no cut at all gives the two ends. The array
// has room for two more positions.
void AddEndCuts(int* cuts, int* count, int n, int reach) {
    if (*count == 0) {
        cuts[0] = 0;
        cuts[1] = n - 1;
        *count = 2;
        return;
    }
    if (cuts[*count - 1] + reach < n) cuts[(*count)++] = n - 1;
    if (cuts[0] - reach > 0) {
        std::memmove(cuts + 1, cuts, sizeof(int) * static_cast<std::size_t>(*count));
        cuts[0] = 0;
        ++*count;
    }
}

// The arrays of a cut search over n entries: the prefix sums of v (held by
// `work`) and room for n + 2 cuts, the two ends included, which go to the
// caller; `count` cuts are made.
struct CutSearch {
    WorkBlocks work;
    double* sums = nullptr;
    int* found = nullptr;
    int count = 0;

    // False, with nothing held, when memory is not available.
    bool Start(const double* v, int n) {
        assert(n >= 1);
        sums = work.Take<double>(static_cast<std::size_t>(n));
        found = GateAllocateArray<int>(static_cast<std::size_t>(n) + 2);
        if (sums == nullptr || found == nullptr) {
            GateRelease(found);
            found = nullptr;
            return false;
        }
        FillPrefixSums(v, n, sums);
        return true;
    }

    // Adds the end cuts within endReach of either end and hands the cuts
    // to the caller.
    int HandOut(int n, int endReach, int** cuts, int* cutCount) {
        AddEndCuts(found, &count, n, endReach);
        *cuts = found;
        *cutCount = count;
        found = nullptr;
        return kCutsFound;
    }
};

}  // namespace

int CountInkBlocks(const double* smoothed, int n) {
    constexpr int kLongSpan = 15;  // entries
    int first = -1;
    int last = -1;
    for (int k = 0; k < n; ++k) {
        if (smoothed[k] > 0) {
            if (first < 0) first = k;
            last = k;
        }
    }
    if (first < 0 || first >= last) return 1;
    int blocks = 0;
    int previous = first;
    for (int k = first; k < last; ++k) {
        if (smoothed[k] != 0 && smoothed[k + 1] == 0) {
            if (k - previous > kLongSpan) ++blocks;
            previous = k;
        }
    }
    if (last - previous > kLongSpan) ++blocks;
    return blocks;
}

int FindCandidateCuts(const double* q, int n, int pitch, int** cuts, int* count) {
    constexpr double kEndReach = 0.8;  // of a pitch
    CutSearch search;
    if (!search.Start(q, n)) return kPitchNoMemory;
    const double reach = pitch * kValleyReach;
    const double* sums = search.sums;
    for (int i = 0; i < n; ++i) {
        Span span;
        if (!AtValleyBottom(q, n, i, reach, &span)) continue;
        if (q[i] < (sums[span.hi] - sums[span.lo]) / (span.hi - span.lo)) search.found[search.count++] = i;
    }
    return search.HandOut(n, static_cast<int>(pitch * kEndReach), cuts, count);
}

int FindCuts(const double* x, const double* r, int n, int period, bool blankSpansCut, int** cuts, int* count) {
    constexpr double kEndReach = 0.5;               // of a pitch
    constexpr double kShiftReach = 0.16666666666666666;  // of a pitch: how far a cut may move to lighter ink
    constexpr int kLongPeriod = 35;                 // entries
    constexpr int kLongPeriodSpread = 3;            // entries each side of a cut
    constexpr int kSpreadDivisor = 12;              // short periods: period / 12 each side
    constexpr double kSpreadPadding = 0.1;          // entries added to the spread's width
    CutSearch search;
    if (!search.Start(x, n)) return kPitchNoMemory;
    const double* sums = search.sums;
    const double reach = period * kValleyReach;
    const double shift = period * kShiftReach;
    const int spread = period > kLongPeriod ? kLongPeriodSpread : period / kSpreadDivisor;
    for (int i = 0; i < n; ++i) {
        Span span;
        if (!AtValleyBottom(r, n, i, reach, &span)) continue;
        const double halfMean = (sums[span.hi] - sums[span.lo]) / (2 * span.hi - 2 * span.lo);

        const int from = std::max(static_cast<int>(i - shift), 0);
        const int to = static_cast<int>(std::min(i + shift, static_cast<double>(n - 1)));
        int at = i;
        double lightest = x[i];
        for (int j = from; j <= to; ++j) {
            if (x[j] < lightest) {
                lightest = x[j];
                at = j;
            }
        }
        if (blankSpansCut && !(halfMean > 0.0)) {
            search.found[search.count++] = at;
            continue;
        }
        if (!(lightest < halfMean)) continue;

        const int lo = std::max(at - spread, 0);
        const int hi = std::min(at + spread, n - 1);
        const double spreadMean = (sums[hi] - sums[lo]) / (static_cast<float>(hi - lo) + kSpreadPadding);
        if (halfMean > static_cast<int>(spreadMean)) search.found[search.count++] = at;
    }
    return search.HandOut(n, static_cast<int>(period * kEndReach), cuts, count);
}

void RefineCuts(const double* v, int n, int* cuts, int count, int pitch) {
    constexpr double kReachPerPitch = 0.25;  // entries each side, per entry of pitch
    constexpr double kReachExtra = 1.0;      // entries
    const double reach = pitch * kReachPerPitch + kReachExtra;
    for (int k = 1; k < count - 1; ++k) {
        const int c = cuts[k];
        const int from = static_cast<int>(std::max(c - reach, 0.0));
        const int to = static_cast<int>(std::min(c + reach, static_cast<double>(n - 1)));
        // The minimum is held truncated, so of nearly equal values the first wins.
        int lightest = kUnsetMinimum;
        for (int j = from; j < to; ++j) {
            if (v[j] < lightest) {
                lightest = static_cast<int>(v[j]);
                cuts[k] = j;
            }
        }
    }
}

int FilterCuts(const double* x, int* cuts, int count) {
    constexpr double kMinStretchInk = 2.0;   // mean ink per entry
    constexpr double kStretchPadding = 0.1;  // entries added to a stretch's length
    // A cut stays when the stretch before or after it holds ink; the flag of
    // the stretch before is carried because the kept cuts overwrite the front.
    bool inkBefore = false;
    int kept = 0;
    for (int k = 0; k < count; ++k) {
        bool inkAfter = false;
        if (k + 1 < count) {
            const int b = cuts[k];
            const int e = cuts[k + 1];
            double sum = 0.0;
            for (int j = b; j < e; ++j) sum += x[j];
            inkAfter = sum / (e - b + kStretchPadding) > kMinStretchInk;
        }
        const int position = cuts[k];
        if (inkBefore || inkAfter) cuts[kept++] = position;
        inkBefore = inkAfter;
    }
    return kept;
}

double FitResidual(double* smoothed, const double* q, int n) {
    constexpr double kScale = 100.0;  // per entry of the profile
    constexpr double kLift = 0.1;     // ink
    double lowest = kUnsetMinimum;
    for (int i = 0; i < n; ++i) lowest = std::min(lowest, q[i]);
    const double lift = std::fabs(lowest) + kLift;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = (kScale / n) * (smoothed[i] - (q[i] + lift));
        sum += d * d;
        smoothed[i] += kLift;  // once its difference is taken
    }
    return (1.0 / n) * sum;
}

double LightRowScore(const double* smoothed, const int* cuts, int count, int pitch) {
    constexpr double kCoreShare = 0.2;  // of the core's mean ink
    constexpr double kLightMargin = 2.0;  // ink
    if (count <= 0) return 1.0;
    const int trim = pitch / 4;
    int light = 0;
    for (int k = 0; k + 1 < count; ++k) {
        const int b = cuts[k];
        const int e = cuts[k + 1];
        const int from = std::min(b + trim, e);
        const int to = std::max(b, e - trim);
        if (from >= to) continue;
        double sum = 0.0;
        for (int j = from; j < to; ++j) sum += smoothed[j];
        const double bar = sum / (to - from) * kCoreShare;
        // The margin is at most half the bar: in the faint profile of small
        // or sparse text (a core's mean ink under ten per entry) a fixed
        // margin would leave even the blank entries in a core unseen, and a
        // pitch two or three times the true one, whose cores hold the gaps
        // between lines, would go unpunished.
        const double margin = std::min(kLightMargin, bar / 2);
        for (int j = from; j < to; ++j) {
            if (smoothed[j] + margin < bar) ++light;
        }
    }
    return static_cast<double>(light) / count + 1.0;
}

double CutInkScore(const double* smoothed, int n, const int* cuts, int count, int pitch) {
    constexpr double kMeanShare = 0.5;  // of the surrounding mean ink
    constexpr double kMinAllowance = 3.0;  // ink
    if (count <= 0) return 1.0;
    const int reach = pitch / 2;
    double excess = 0.0;
    for (int k = 1; k < count - 1; ++k) {
        const int v = cuts[k];
        const int from = std::max(v - reach, 0);
        const int to = std::min(v + reach, n - 1);
        double mean = 0.0;
        if (to > from) {
            double sum = 0.0;
            for (int j = from; j < to; ++j) sum += smoothed[j];
            mean = sum / (to - from);
        }
        const double over = smoothed[v] - std::max(kMeanShare * mean, kMinAllowance);
        if (over > 0) excess += over;
    }
    return std::sqrt(excess / count) + 1.0;
}

int SelectPitchBin(double* smoothed, int n, const double* magnitudes, int magnitudeCount, const Complex* spectrum,
                   int fftLength, double* bestFiltered) {
    constexpr int kLowestBin = 3;            // bins
    constexpr int kLowBinDivisor = 150;      // the search starts at most at fftLength / 150
    constexpr int kHighBinDivisor = 10;      // and ends before fftLength / 10
    constexpr int kPasses = 4;               // spectral peaks tried
    constexpr double kNoScore = -16777215.0;
    int low = std::max(CountInkBlocks(smoothed, n), kLowestBin);
    low = std::min(low, fftLength / kLowBinDivisor);
    const int high = fftLength / kHighBinDivisor;
    if (low >= high) return kPitchFailed;
    assert(high <= magnitudeCount);
    const int half = low / 2;

    WorkBlocks work;
    double* peaks = work.Take<double>(static_cast<std::size_t>(magnitudeCount));
    Complex* filtered = work.Take<Complex>(static_cast<std::size_t>(fftLength));
    double* q = work.Take<double>(static_cast<std::size_t>(n));
    if (peaks == nullptr || filtered == nullptr || q == nullptr) return kPitchNoMemory;
    // The best pass's filtered profile is kept by trading arrays, not copied.
    double* kept = bestFiltered;
    std::memcpy(peaks, magnitudes, sizeof(double) * static_cast<std::size_t>(magnitudeCount));

    double best = kNoScore;
    int result = kPitchFailed;
    for (int pass = 0; pass < kPasses; ++pass) {
        NotchAtBin(peaks, magnitudeCount, half);
        int bin = -1;
        double peak = 0.0;
        for (int k = low; k < high; ++k) {
            if (peaks[k] > peak) {
                peak = peaks[k];
                bin = k;
            }
        }
        if (bin < 0) return kPitchFailed;

        BandPassInverseReal(spectrum, fftLength, bin, filtered, q, n);

        const int pitch = static_cast<int>(PeriodOfBin(bin, fftLength));
        int* cuts = nullptr;
        int count = 0;
        if (FindCandidateCuts(q, n, pitch, &cuts, &count) != kCutsFound) return kPitchNoMemory;
        RefineCuts(smoothed, n, cuts, count, pitch);
        const double g = FitResidual(smoothed, q, n);
        const double h = LightRowScore(smoothed, cuts, count, pitch);
        const double l = CutInkScore(smoothed, n, cuts, count, pitch);
        GateRelease(cuts);

        NotchAtBin(peaks, magnitudeCount, bin);
        const double score = peak / (l * g * h * h);
        if (score > best) {
            best = score;
            result = bin;
            std::swap(q, kept);
        }
    }
    if (result >= 0 && kept != bestFiltered) {
        std::memcpy(bestFiltered, kept, sizeof(double) * static_cast<std::size_t>(n));
    }
    return result;
}

PitchEstimate EstimateLinePitch(const ProfileEntry* profile, int n, int** cuts, int* count, int* period) {
    constexpr double kInverseLn2 = 1.4426950408889634;
    constexpr double kSmoothWeight = 0.2;     // per entry of the four-entry sum
    constexpr int kMaxProfileLength = 1 << 29;  // entries; keeps the transform length an int
    assert(cuts != nullptr && count != nullptr && period != nullptr);
    if (profile == nullptr || n < 1 || n > kMaxProfileLength) return PitchEstimate::NoPeak;
    const int fftLength = static_cast<int>(std::pow(2.0, std::ceil(std::log(static_cast<double>(n)) * kInverseLn2)));
    const auto entries = static_cast<std::size_t>(n);

    WorkBlocks work;
    double* x = work.Take<double>(entries);
    double* s = work.Take<double>(entries);
    Complex* spectrum = work.Take<Complex>(static_cast<std::size_t>(fftLength), true);
    double* magnitudes = work.Take<double>(entries);
    double* r = work.Take<double>(entries);
    if (x == nullptr || s == nullptr || spectrum == nullptr || magnitudes == nullptr || r == nullptr) {
        return PitchEstimate::NoMemory;
    }

    for (int i = 0; i < n; ++i) x[i] = profile[i].inkCount;
    auto at = [&](int i) { return i >= 0 && i < n ? x[i] : 0.0; };
    for (int i = 0; i < n; ++i) s[i] = kSmoothWeight * (at(i - 2) + at(i - 1) + x[i] + at(i + 1));

    for (int i = 0; i < n; ++i) spectrum[i].re = s[i];
    ForwardFft(spectrum, spectrum, fftLength);
    for (int k = 0; k < n; ++k) magnitudes[k] = std::fabs(spectrum[k].re) + std::fabs(spectrum[k].im);

    const int bin = SelectPitchBin(s, n, magnitudes, n / 2, spectrum, fftLength, r);
    if (bin == kPitchNoMemory) return PitchEstimate::NoMemory;
    if (bin < 0) return PitchEstimate::NoPeak;
    const int pitch = static_cast<int>(PeriodOfBin(bin, fftLength));

    int* found = nullptr;
    int foundCount = 0;
    if (FindCuts(x, r, n, pitch, false, &found, &foundCount) != kCutsFound) return PitchEstimate::NoMemory;
    // A valley whose whole span is blank fails both strict comparisons of
    // the search (0 < 0). That span fits into a gap between lines once the
    // gaps are wider than 0.87 of the period, as they are at high resolution
    // when the period is a fraction of the pitch: then no valley in a gap is
    // kept and the whole profile is one stretch. Such valleys are then
    // taken as cuts; where inner cuts were found they stand as before.
    if (foundCount <= 2 && CountInkBlocks(x, n) > 1) {
        GateRelease(found);
        found = nullptr;
        if (FindCuts(x, r, n, pitch, true, &found, &foundCount) != kCutsFound) return PitchEstimate::NoMemory;
    }
    RefineCuts(x, n, found, foundCount, pitch);
    foundCount = FilterCuts(x, found, foundCount);

    *cuts = found;
    *count = foundCount;
    *period = pitch;
    return PitchEstimate::Found;
}

}  // namespace vorudizo
