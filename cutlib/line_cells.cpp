// Spans of a line's segments along the reading direction, the line's
// character size and pitch, and the joining of segments into character cells.
#include "line_cells.h"

#include <algorithm>

namespace direvadi {

namespace {

// Segments at least this fraction of the character size long count as whole
// characters when the pitch is measured; halves of a split character do not.
constexpr int kPitchPieceDivisor = 2;
// Start-to-start distances outside [charSize / 2, 2 charSize] are not pitches.
constexpr int kPitchLowDivisor = 2;
constexpr int kPitchHighFactor = 2;
constexpr int kMinPitchSamples = 3;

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
    if (spans.empty()) return {std::max(ctx.charSize, 1), std::max(ctx.charSize, 1)};
    const Rect line = UnionOfBoxes(ctx, 0, static_cast<int>(spans.size()) - 1);
    const int across = ctx.direction == 1 ? line.right - line.left : line.bottom - line.top;
    // The region's estimate, unless this line's ink is thinner than it.
    const int size = std::max(ctx.charSize > 0 ? std::min(ctx.charSize, across) : across, 1);

    std::vector<int> distances;
    for (size_t i = 0; i + 1 < spans.size(); ++i) {
        const Span& a = spans[i];
        const Span& b = spans[i + 1];
        if (a.Length() * kPitchPieceDivisor < size || b.Length() * kPitchPieceDivisor < size) continue;
        const int d = b.start - a.start;
        if (d * kPitchLowDivisor >= size && d <= kPitchHighFactor * size) distances.push_back(d);
    }
    int pitch = size;
    if (static_cast<int>(distances.size()) >= kMinPitchSamples) {
        std::nth_element(distances.begin(), distances.begin() + distances.size() / 2, distances.end());
        pitch = distances[distances.size() / 2];
    }
    return {size, pitch};
}

std::vector<int> JoinIntoCells(const std::vector<Span>& spans, const LineMetrics& metrics) {
    std::vector<int> starts;
    const int n = static_cast<int>(spans.size());
    for (int i = 0; i < n;) {
        starts.push_back(i);
        int j = i + 1;
        int end = spans[i].end;
        while (j < n && spans[j].start - end <= metrics.JoinGap() &&
               std::max(end, spans[j].end) - spans[i].start <= metrics.CellLength()) {
            end = std::max(end, spans[j].end);
            ++j;
        }
        i = j;
    }
    return starts;
}

}  // namespace direvadi
