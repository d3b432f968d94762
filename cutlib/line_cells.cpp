// Spans of a line's segments along the reading direction, the line's
// character size and pitch, and the joining of segments into character cells.
#include "line_cells.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace direvadi {

namespace {

// Start-to-start distances within [4/5, 8/5] of the character size count
// towards the pitch.
constexpr int kPitchLowNum = 4, kPitchLowDen = 5;
constexpr int kPitchHighNum = 8, kPitchHighDen = 5;
constexpr int kMinPitchSamples = 3;
// An em over the ink of a character across: the pitch when too few
// characters show it, and the least length of a character cell.
constexpr double kEmOverSize = 1.15;
constexpr double kBlankCost = 1.0;  // per cell of blank inside one character
constexpr size_t kSizeQuantileNumerator = 3;  // size and pitch: upper quartiles
constexpr size_t kSizeQuantileDenominator = 4;

}  // namespace

std::vector<Span> SpansOf(const RegionContext& ctx) {
    std::vector<Span> spans;
    const int n = ctx.segments == nullptr ? 0 : std::max(ctx.segmentCount, 0);
    spans.reserve(n);
    const bool vertical = ctx.direction == 1;
    for (int i = 0; i < n; ++i) {
        const SegmentBox& s = ctx.segments[i];
        if (vertical) {
            spans.push_back({s.top, s.bottom, s.right - s.left, s.gapBefore});
        } else {
            spans.push_back({s.left, s.right, s.bottom - s.top, s.gapBefore});
        }
    }
    return spans;
}

Rect UnionOfBoxes(const RegionContext& ctx, int first, int last) {
    const SegmentBox& f = ctx.segments[first];
    Rect box = {f.left, f.top, f.right, f.bottom};
    for (int i = first + 1; i <= last; ++i) {
        const SegmentBox& s = ctx.segments[i];
        box.left = std::min(box.left, s.left);
        box.top = std::min(box.top, s.top);
        box.right = std::max(box.right, s.right);
        box.bottom = std::max(box.bottom, s.bottom);
    }
    return box;
}

LineMetrics MeasureLine(const RegionContext& ctx, const std::vector<Span>& spans) {
    if (spans.empty()) return {std::max(ctx.charSize, 1), std::max(ctx.charSize, 1), std::max(ctx.charSize, 1)};
    // The line's own size: the upper quartile of its segments' extents
    // across, which a few small marks or one tall head do not move.
    std::vector<int> across;
    across.reserve(spans.size());
    for (const Span& s : spans) across.push_back(s.across);
    const size_t quartile = across.size() * kSizeQuantileNumerator / kSizeQuantileDenominator;
    std::nth_element(across.begin(), across.begin() + quartile, across.end());
    const int size = std::max(across[quartile], 1);

    // Start-to-start distances near one character size are characters
    // following one another; a piece of a character followed by the next
    // character lies closer, so the upper quartile stands for the pitch.
    std::vector<int> distances;
    for (size_t i = 0; i + 1 < spans.size(); ++i) {
        const int d = spans[i + 1].start - spans[i].start;
        if (d * kPitchLowDen >= size * kPitchLowNum && d * kPitchHighDen <= size * kPitchHighNum) distances.push_back(d);
    }
    int pitch = static_cast<int>(size * kEmOverSize + 0.5);
    if (static_cast<int>(distances.size()) >= kMinPitchSamples) {
        const size_t q = distances.size() * kSizeQuantileNumerator / kSizeQuantileDenominator;
        std::nth_element(distances.begin(), distances.begin() + q, distances.end());
        pitch = distances[q];
    }
    return {size, pitch, std::max(pitch, static_cast<int>(size * kEmOverSize + 0.5))};
}

std::vector<int> JoinIntoCells(const std::vector<Span>& spans, const LineMetrics& metrics) {
    // Least cost over the ways to cut the line into characters, in cells:
    // every character costs one, so boxes that fit one cell are joined
    // unless the blank they span and the miss of the next character's start
    // against the pitch cost more.
    const int n = static_cast<int>(spans.size());
    const double cell = std::max(metrics.CellLength(), 1);
    std::vector<double> best(n + 1, std::numeric_limits<double>::infinity());
    std::vector<int> from(n + 1, 0);
    best[0] = 0;
    for (int i = 0; i < n; ++i) {
        int end = spans[i].end;
        double blank = 0;
        for (int j = i + 1; j <= n; ++j) {
            if (j > i + 1) {
                const int gap = spans[j - 1].start - end;
                if (gap > metrics.JoinGap()) break;
                blank += std::max(gap, 0);
                end = std::max(end, spans[j - 1].end);
                if (end - spans[i].start > cell) break;
            }
            const double miss =
                j < n ? std::min<double>(std::abs(spans[j].start - spans[i].start - metrics.pitch), cell) : 0.0;
            const double cost = best[i] + 1.0 + (kBlankCost * blank + miss) / cell;
            if (cost < best[j]) {
                best[j] = cost;
                from[j] = i;
            }
        }
    }
    std::vector<int> starts;
    for (int j = n; j > 0; j = from[j]) starts.push_back(from[j]);
    std::reverse(starts.begin(), starts.end());
    return starts;
}

}  // namespace direvadi
