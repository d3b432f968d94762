// The spectrum paths of line finding for regions of 500 rows (columns) or
// more: FindLinesBySpectrum and FindColumnsBySpectrum cut the profile at the
// valleys of the line pitch, trim each stretch to its ink and, for rows,
// offer neighbouring lines to the pair re-split.
#include "lines/spectrum_lines.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "base/memory.h"
#include "lines/line_finding.h"
#include "lines/line_pair.h"
#include "lines/line_work.h"
#include "lines/rules.h"
#include "pitch/line_pitch.h"

namespace vorudizo {
namespace {

constexpr int kStretchFifths = 5;          // the end trims look into a fifth of the stretch
constexpr std::int32_t kUnsetFirst = 0xFFFFFF;  // pixels, above any coordinate
constexpr int kDenseShareOfPeriod = 2;     // rows: fragment trims need a mean ink above period / 2
constexpr int kRowLineShareOfPeriod = 3;   // a line needs period / 3 rows
constexpr int kColumnLineShareOfPeriod = 6;  // a column needs period / 6 columns

enum class Axis { Rows, Columns };

// The part [t, u) of the stretch between two cuts that holds its line.
struct Stretch {
    int t;
    int u;
};

// Trims the stretch [s, e] of `profile` (`length` entries) to its ink: t on
// the last blank entry before the ink (or s), u on the first blank entry
// after it (or e). Then a blank entry within the first and the last fifth
// may cut off a fragment at each end: for rows only when `rowTrims` (the
// stretch is dense enough), and always for columns, where the end trim takes
// the blank entry farthest from u.
Stretch TrimStretch(const ProfileEntry* profile, int length, int s, int e, Axis axis, bool rowTrims) {
    int t = s;
    for (int r = s; r < e && profile[r].inkCount < 1; ++r) t = r;
    int u = e;
    for (int r = e; r > s && profile[r].inkCount < 1; --r) u = r;

    const int fifth = (e - s) / kStretchFifths;
    const bool trims = axis == Axis::Columns || rowTrims;
    const int headEnd = std::min(t + fifth, length - 1);
    for (int r = t + 1; r < headEnd; ++r) {
        if (profile[r].inkCount == 0) {
            if (trims) t = r;
            break;
        }
    }
    const int tailEnd = std::max(u - fifth, 0);
    int tail = u;
    for (int r = u - 1; r > tailEnd; --r) {
        if (profile[r].inkCount == 0) {
            if (trims) tail = r;
            if (axis == Axis::Rows) break;
        }
    }
    u = tail;
    return {t, u};
}

// Extent across the profile and ink of the entries [t, u), blank entries
// included (they carry the profiled rectangle's near edge).
struct StretchInk {
    std::int32_t first = kUnsetFirst;
    std::int32_t end = 0;
    std::uint32_t peak = 0;
    std::int64_t sum = 0;  // positive counts only
    bool any = false;
};

StretchInk MeasureStretch(const ProfileEntry* profile, Stretch stretch) {
    StretchInk ink;
    for (int r = stretch.t; r < stretch.u; ++r) {
        const ProfileEntry& p = profile[r];
        ink.first = std::min(ink.first, p.inkFirst);
        ink.end = std::max(ink.end, p.inkEnd);
        ink.peak = std::max(ink.peak, static_cast<std::uint32_t>(p.inkCount));
        if (p.inkCount > 0) {
            ink.sum += p.inkCount;
            ink.any = true;
        }
    }
    return ink;
}

double MeanInkOfStretch(const ProfileEntry* profile, int s, int e) {
    if (e <= s) return 0.0;
    std::int64_t sum = 0;
    for (int r = s; r < e; ++r) sum += profile[r].inkCount;
    return static_cast<double>(sum) / (e - s + 1);
}

// The underline threshold of a horizontal line: ink of a rule row, from the
// line's mean ink per row scaled down for long thin lines.
int UnderlineThreshold(const RegionContext* ctx, const LineBox& line, std::int64_t sum) {
    constexpr int kInkScale = 40;           // multiple of the mean ink per row, for a ratio of 1
    constexpr int kWidthQuarters = 3;       // quarters of the region width: the threshold's cap
    constexpr double kThicknessPad = 0.01;  // rows
    const float shape = static_cast<float>(line.length) / static_cast<float>(line.thickness) + 0.5f;
    const int ratio = std::max(static_cast<int>(shape), 1);
    const int widthLimit = (kWidthQuarters * (ctx->region.right - ctx->region.left)) / 4;
    const double byInk = static_cast<double>(kInkScale / ratio) * static_cast<double>(sum) /
                         (line.thickness + kThicknessPad);
    return static_cast<int>(std::min(static_cast<double>(widthLimit), byInk));
}

// The work array and the cut positions of one pass of a finder.
struct PitchPass {
    LineBox* work = nullptr;
    int* cuts = nullptr;
    int cutCount = 0;
    int period = 0;

    ~PitchPass() {
        GateRelease(cuts);
        GateRelease(work);
    }
};

// Takes a zeroed work array of `capacity` records and the cut positions of
// the first `length` entries (at most the profile's own `entries`, so the
// estimator never reads past it); 0, kFindPitchFailed or RECOG_NO_MEMORY.
int StartPitchPass(PitchEstimateFn estimate, const ProfileEntry* profile, int entries, int length, int capacity,
                   PitchPass* pass) {
    pass->work = GateAllocateZeroedArray<LineBox>(static_cast<std::size_t>(capacity));
    if (pass->work == nullptr) return RECOG_NO_MEMORY;
    const int n = std::min(length, entries);
    const PitchEstimate answer = estimate(profile, n, &pass->cuts, &pass->cutCount, &pass->period);
    if (answer == PitchEstimate::NoMemory) return RECOG_NO_MEMORY;
    if (answer == PitchEstimate::NoPeak) return kFindPitchFailed;
    for (int k = 0; k < pass->cutCount; ++k) assert(pass->cuts[k] >= 0 && pass->cuts[k] < n);
    return RECOG_OK;
}

// Offers pair (0, 1), then each pair (k, k + 1) whose line k lies more than
// `period` below its predecessor. Three lines given back replace the pair,
// the first flagged LineNormal, and the next pair starts at the second of
// them. 0, or kFindTooManyLines when the array (room for `capacity`) would
// overflow.
int OfferLinePairs(RegionContext* ctx, int period, LineBox* lines, int* count, int capacity,
                   PairResplitFn resplit) {
    assert(*count <= capacity);
    for (int k = 0; k + 1 < *count; ++k) {
        if (k > 0 && lines[k].gapBefore <= period) continue;
        LineBox three[3] = {};
        if (!resplit(ctx, period, lines + k, three)) continue;
        if (*count + 1 > capacity) return kFindTooManyLines;
        std::memmove(lines + k + 3, lines + k + 2, sizeof(LineBox) * static_cast<std::size_t>(*count - k - 2));
        std::memcpy(lines + k, three, sizeof three);
        lines[k].flags = LineNormal;
        ++*count;
    }
    return RECOG_OK;
}

// The stretch between two cuts trimmed to its ink and measured; false when
// it is thinner than `minThickness` or holds no ink.
bool MeasureLineStretch(const ProfileEntry* profile, int length, int s, int e, Axis axis, bool dense,
                        int minThickness, Stretch* stretch, StretchInk* ink) {
    *stretch = TrimStretch(profile, length, s, e, axis, dense);
    if (stretch->u - stretch->t < minThickness) return false;
    *ink = MeasureStretch(profile, *stretch);
    return ink->any;
}

// The line of stretch k: across the reading direction the stretch counted
// from `origin`, along it the extent of its ink.
LineBox StretchLine(int k, const Stretch& stretch, const StretchInk& ink, int origin, bool columns) {
    LineBox line{};
    line.index = k;
    (columns ? line.left : line.top) = origin + stretch.t;
    (columns ? line.right : line.bottom) = origin + stretch.u;
    line.thickness = stretch.u - stretch.t;
    (columns ? line.top : line.left) = ink.first;
    (columns ? line.bottom : line.right) = ink.end;
    line.length = ink.end - ink.first;
    line.peakInk = static_cast<std::int32_t>(ink.peak);
    return line;
}

}  // namespace

int FindLinesWithSteps(RegionContext* ctx, ProfileEntry* profile, int a, int b, LineBox** lines, int* count,
                       PitchEstimateFn estimate, PairResplitFn resplit) {
    assert(ctx != nullptr && profile != nullptr && lines != nullptr && count != nullptr && b >= a);
    assert(estimate != nullptr && resplit != nullptr);
    const int height = b - a;
    const int capacity = std::max(height, 1);
    PitchPass pass;
    const int start =
        StartPitchPass(estimate, profile, height, ctx->region.bottom - ctx->region.top, capacity, &pass);
    if (start != RECOG_OK) return start;
    LineBox* work = pass.work;
    const int period = pass.period;

    int found = 0;
    int status = RECOG_OK;
    for (int k = 0; k + 1 < pass.cutCount && status == RECOG_OK; ++k) {
        const int s = pass.cuts[k];
        const int e = pass.cuts[k + 1];
        const bool dense = MeanInkOfStretch(profile, s, e) > period / kDenseShareOfPeriod;
        Stretch stretch;
        StretchInk ink;
        if (!MeasureLineStretch(profile, height, s, e, Axis::Rows, dense, period / kRowLineShareOfPeriod, &stretch,
                                &ink)) {
            continue;
        }
        if (found == capacity) {
            status = kFindTooManyLines;
            break;
        }
        LineBox line = StretchLine(k, stretch, ink, a, false);
        line.gapBefore = found == 0 ? stretch.t : line.top - work[found - 1].bottom;
        work[found] = line;
        status = EraseLineUnderlines(ctx, profile, a, work, found, UnderlineThreshold(ctx, line, ink.sum));
        ++found;
    }
    if (status == RECOG_OK && found > 1) {
        status = OfferLinePairs(ctx, period, work, &found, capacity, resplit);
    }
    if (status == RECOG_OK) status = HandOutLines(work, found, HandOut{}, lines, count);
    return status;
}

int FindColumnsWithSteps(RegionContext* ctx, ProfileEntry* profile, int rightEdge, int leftEdge, LineBox** lines,
                         int* count, PitchEstimateFn estimate) {
    assert(ctx != nullptr && profile != nullptr && lines != nullptr && count != nullptr && rightEdge >= leftEdge);
    assert(estimate != nullptr);
    const int width = rightEdge - leftEdge;
    const int capacity = WorkCapacity(width);
    PitchPass pass;
    const int start =
        StartPitchPass(estimate, profile, width, ctx->region.right - ctx->region.left, capacity, &pass);
    if (start != RECOG_OK) return start;
    LineBox* work = pass.work;

    int found = 0;
    int status = RECOG_OK;
    for (int k = 0; k + 1 < pass.cutCount; ++k) {
        Stretch stretch;
        StretchInk ink;
        if (!MeasureLineStretch(profile, width, pass.cuts[k], pass.cuts[k + 1], Axis::Columns, true,
                                pass.period / kColumnLineShareOfPeriod, &stretch, &ink)) {
            continue;
        }
        if (found == capacity) {
            status = kFindTooManyLines;
            break;
        }
        work[found++] = StretchLine(k, stretch, ink, leftEdge, true);
    }
    if (status == RECOG_OK) {
        HandOut rightToLeft;
        rightToLeft.reversed = true;
        status = HandOutLines(work, found, rightToLeft, lines, count);
    }
    return status;
}

int FindLinesBySpectrum(RegionContext* ctx, ProfileEntry* profile, int a, int b, LineBox** lines, int* count) {
    return FindLinesWithSteps(ctx, profile, a, b, lines, count, EstimateLinePitch, ResplitLinePair);
}

int FindColumnsBySpectrum(RegionContext* ctx, ProfileEntry* profile, int rightEdge, int leftEdge,
                          LineBox** lines, int* count) {
    return FindColumnsWithSteps(ctx, profile, rightEdge, leftEdge, lines, count, EstimateLinePitch);
}

}  // namespace vorudizo
