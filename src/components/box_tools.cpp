// Tools on arrays of component boxes: merging overlapping boxes, the
// dominant box size by clustering, the least-squares line through box
// positions, long ink runs of a column and the sort orders.
#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "components/components.h"

namespace vorudizo {
namespace {

// Two spans overlap, or touch end to start, when their lengths together
// reach across their union.
bool SpansMeet(int a0, int a1, int b0, int b1) {
    return (a1 - a0) + (b1 - b0) >= std::max(a1, b1) - std::min(a0, b0);
}

bool BoxesMeet(const Rect& q, const Rect& r) {
    return SpansMeet(q.left, q.right, r.left, r.right) && SpansMeet(q.top, q.bottom, r.top, r.bottom);
}

Rect Union(const Rect& q, const Rect& r) {
    return Rect{std::min(q.left, r.left), std::min(q.top, r.top), std::max(q.right, r.right),
                std::max(q.bottom, r.bottom)};
}

int BoxSize(bool isHorizontal, const Rect& box) {
    return isHorizontal ? box.bottom - box.top : box.right - box.left;
}

}  // namespace

void MergeOverlappingBoxes(bool isHorizontal, Rect* boxes, int* count) {
    assert(count != nullptr && *count >= 0);
    bool merged = true;
    while (merged) {
        merged = false;
        for (int q = 0; q < *count; ++q) {
            int r = q + 1;
            while (r < *count) {
                // The boxes are ordered by their leading edge and the union
                // keeps q's, so no box past this one can meet q.
                const bool beyond = isHorizontal ? boxes[r].top > boxes[q].bottom : boxes[r].left > boxes[q].right;
                if (beyond) break;
                if (!BoxesMeet(boxes[q], boxes[r])) {
                    ++r;
                    continue;
                }
                boxes[q] = Union(boxes[q], boxes[r]);
                std::memmove(boxes + r, boxes + r + 1, sizeof(Rect) * static_cast<std::size_t>(*count - r - 1));
                --*count;
                merged = true;
            }
        }
    }
}

int DominantBoxSize(bool isHorizontal, const Rect* boxes, int n, int* size) {
    assert(boxes != nullptr && n >= 1 && size != nullptr);
    constexpr int kMaxTolerance = 9;  // pixels; below that, a quarter of the cluster's mean
    SizeCluster* clusters = GateAllocateArray<SizeCluster>(static_cast<std::size_t>(n));
    if (clusters == nullptr) return 0;
    int clusterCount = 1;
    clusters[0] = SizeCluster{BoxSize(isHorizontal, boxes[0]), 1};
    for (int b = 1; b < n; ++b) {
        const int s = BoxSize(isHorizontal, boxes[b]);
        int nearest = 0;
        for (int c = 1; c < clusterCount; ++c) {
            if (std::abs(s - clusters[c].mean) < std::abs(s - clusters[nearest].mean)) nearest = c;
        }
        SizeCluster& near = clusters[nearest];
        if (std::abs(s - near.mean) > std::min(near.mean >> 2, kMaxTolerance)) {
            clusters[clusterCount++] = SizeCluster{s, 1};
        } else {
            near.mean = (near.mean * near.count + s) / (near.count + 1);
            ++near.count;
        }
    }
    if (clusterCount > 1) std::sort(clusters, clusters + clusterCount, CompareSizeClusters);

    // The largest cluster, unless it holds less than half of the boxes: then
    // the last of the clusters after it that are no smaller in size and at
    // least half as populous.
    int i = 1;
    while (i < clusterCount && clusters[i].mean >= clusters[0].mean && clusters[i].count >= clusters[0].count / 2) {
        ++i;
    }
    *size = clusters[0].count >= n / 2 ? clusters[0].mean : clusters[i - 1].mean;
    GateRelease(clusters);
    return 1;
}

void FitBoxLine(bool isHorizontal, const Rect* boxes, int first, int last, float* slope, float* intercept,
                int fallback) {
    assert(boxes != nullptr && first <= last && slope != nullptr && intercept != nullptr);
    constexpr int kMinFitBoxes = 5;  // boxes; fewer leave the line as it was
    const int m = last - first + 1;
    if (m < kMinFitBoxes) return;
    double sx = 0.0;
    double sy = 0.0;
    double sxx = 0.0;
    double sxy = 0.0;
    for (int i = first; i <= last; ++i) {
        const Rect& b = boxes[i];
        const double x = isHorizontal ? b.right : b.bottom;
        const double y = isHorizontal ? b.top : b.right;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double det = m * sxx - sx * sx;
    if (det == 0.0) {
        *slope = 0.0f;
        *intercept = static_cast<float>(fallback);
        return;
    }
    *slope = static_cast<float>((m * sxy - sx * sy) * (1.0 / det));
    *intercept = static_cast<float>((sy * sxx - sxy * sx) * (1.0 / det));
}

int CountLongRunsInColumn(Rows rows, int y0, int y1, int x) {
    constexpr int kLongRun = 2;  // pixels
    int runs = 0;
    int run = 0;
    for (int y = y0; y < y1; ++y) {
        if (PixelIsInk(rows, x, y)) {
            ++run;
            continue;
        }
        if (run >= kLongRun) ++runs;
        run = 0;
    }
    if (run >= kLongRun) ++runs;
    return runs;
}

bool CompareSizeClusters(const SizeCluster& a, const SizeCluster& b) {
    if (a.count != b.count) return a.count > b.count;
    return a.mean > b.mean;
}

bool CompareBoxTops(const Rect& a, const Rect& b) { return a.top < b.top; }

bool CompareBoxRightsDescending(const Rect& a, const Rect& b) { return a.right > b.right; }

}  // namespace vorudizo
