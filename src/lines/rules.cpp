// Rule and underline removal through the form library: the region check
// that erases long rules beside (across) the text and rebuilds the profile,
// and the edge-row check of one horizontal line for an underline or overline.
#include "lines/rules.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zuzezi.h"

namespace vorudizo {
namespace {

// Detects the lines of `orientation` in `search` and erases every one at
// least minLength long, measured the caller's way; the list goes back to the
// form library whatever the detection answered. Returns the lines erased.
int EraseFoundLines(RegionContext* ctx, const Rect& search, int orientation, int minLength) {
    ZuzeziLine* found = nullptr;
    std::int32_t count = 0;
    const int status =
        DetectUnderLine(ctx->rows, ctx->imageWidth, ctx->imageHeight, search, &found, &count, orientation, minLength);
    int erased = 0;
    if (status == 0 && count > 0 && found != nullptr) {
        for (int j = 0; j < count; ++j) {
            const ZuzeziLine& line = found[j];
            const int length = orientation == ZUZEZI_HORIZONTAL ? line.right - line.left : line.bottom - line.top;
            if (length < minLength) continue;
            if (EraseUnderLine(ctx->rows, ctx->imageWidth, ctx->imageHeight, j) == 0) ++erased;
        }
    }
    ReleaseUnderLine(found);
    return erased;
}

constexpr int kMinRuledExtent = 300;   // profile entries (rows, columns) a region needs to be examined
constexpr int kLightShare = 4;         // light: at most mean / kLightShare ink pixels
constexpr int kMinLightEntries = 10;   // entries
constexpr int kStableSlack = 1;        // pixels the ink of consecutive light entries may shift
constexpr int kRuleShareOfRegion = 2;  // a rule runs along at least 1 / 2 of the region

// The profile statistics of a rule running beside the text: every entry has
// ink, the entries between lines hold little of it (the rule alone), at a
// steady place, in light runs of regular length. minFirst and maxEnd bound
// the ink of all entries.
bool LooksRuled(const ProfileEntry* profile, int n, int* minFirst, int* maxEnd) {
    int minCount = profile[0].inkCount;
    *minFirst = profile[0].inkFirst;
    *maxEnd = profile[0].inkEnd;
    std::int64_t sum = 0;
    for (int i = 0; i < n; ++i) {
        minCount = std::min(minCount, profile[i].inkCount);
        *minFirst = std::min(*minFirst, profile[i].inkFirst);
        *maxEnd = std::max(*maxEnd, profile[i].inkEnd);
        sum += profile[i].inkCount;
    }
    const int q = static_cast<int>(sum / n) / kLightShare;
    if (minCount <= 0 || minCount > q) return false;

    int lightRows = 0;
    int lightRuns = 0;
    int stableRows = 0;
    int regularRuns = 0;
    int total = 0;      // R: pairs of consecutive light entries, over the whole walk
    int previous = 0;   // P: R when the previous light run ended
    int prevFirst = 0;  // of the previous light entry of this run; 0 none
    int prevEnd = 0;
    bool prevLight = false;
    for (int i = 0; i < n; ++i) {
        const ProfileEntry& e = profile[i];
        const bool light = e.inkCount <= q;
        if (light) {
            ++lightRows;
            if (prevLight) ++total;
            const int pf = prevFirst != 0 ? prevFirst : e.inkFirst;
            const int pe = prevEnd != 0 ? prevEnd : e.inkEnd;
            if (std::abs(pf - e.inkFirst) <= kStableSlack && std::abs(pe - e.inkEnd) <= kStableSlack) ++stableRows;
            prevFirst = e.inkFirst;
            prevEnd = e.inkEnd;
        } else if (prevLight) {
            ++lightRuns;
            const int p = previous != 0 ? previous : total;
            if (std::abs(p - total) <= total / 2) ++regularRuns;
            previous = total;
            prevFirst = 0;
            prevEnd = 0;
        }
        prevLight = light;
    }
    return lightRows >= kMinLightEntries && lightRuns >= 1 && (3 * stableRows) / 2 > lightRows &&
           2 * regularRuns >= lightRuns;
}

constexpr int kRowsPerEdgeRow = 8;        // line rows per edge row examined at each edge
constexpr int kRuleMargin = 2;            // rows the search reaches beyond the examined edge rows
constexpr int kDensePeakTenths = 7;       // a dense row's ink, in tenths of the line's fullest row
constexpr int kDenseSpanTenths = 9;       // a dense row's ink, in tenths of its ink span (exceeded)
constexpr int kDenseThresholdShare = 2;   // a dense row's ink exceeds threshold / 2 as well
constexpr int kUnderlineThicknesses = 2;  // an underline is at least two line thicknesses long

// A row that is an underline: more ink than the line's threshold, or more
// than denseThreshold with nearly all of its ink span inked.
bool IsRuleRow(const ProfileEntry& e, int threshold, int denseThreshold) {
    if (e.inkCount > threshold) return true;
    return e.inkCount > denseThreshold && e.inkCount * 10 > kDenseSpanTenths * (e.inkEnd - e.inkFirst);
}

}  // namespace

void EraseRegionRules(RegionContext* ctx, ProfileEntry* profile, int first, int end, int orientation) {
    assert(orientation == ZUZEZI_VERTICAL || orientation == ZUZEZI_HORIZONTAL);
    const bool verticalText = orientation == ZUZEZI_HORIZONTAL;
    const int n = verticalText ? first - end : end - first;
    if (n < kMinRuledExtent) return;
    int minFirst = 0;
    int maxEnd = 0;
    if (!LooksRuled(profile, n, &minFirst, &maxEnd)) return;

    // first and end are the region's top and bottom, or its right and left edge.
    const Rect search = verticalText ? Rect{end, minFirst, first, maxEnd} : Rect{minFirst, first, maxEnd, end};
    if (EraseFoundLines(ctx, search, orientation, n / kRuleShareOfRegion) == 0) return;
    std::memset(profile, 0, sizeof(ProfileEntry) * static_cast<std::size_t>(n));
    if (verticalText) {
        BuildColumnProfileReversed(ctx->rows, profile, search);
    } else {
        BuildRowProfile(ctx->rows, profile, search);
    }
}

int EraseLineUnderlines(RegionContext* ctx, const ProfileEntry* profile, int regionTop, LineBox* lines, int index,
                        int threshold) {
    const LineBox& line = lines[index];
    const int k = line.thickness / kRowsPerEdgeRow;
    if (k <= 0) return 0;
    assert(line.top >= regionTop && line.bottom - line.top >= k);
    const int denseThreshold = std::max((line.peakInk * kDensePeakTenths) / 10, threshold / kDenseThresholdShare);

    bool bottomRule = false;
    bool topRule = false;
    for (int i = 0; i < k && !(bottomRule && topRule); ++i) {
        if (!bottomRule) bottomRule = IsRuleRow(profile[line.bottom - 1 - i - regionTop], threshold, denseThreshold);
        if (!topRule) topRule = IsRuleRow(profile[line.top + i - regionTop], threshold, denseThreshold);
    }

    const int minLength = kUnderlineThicknesses * line.thickness;
    if (bottomRule) {
        const Rect below = {line.left, std::max(line.bottom - k - kRuleMargin, 0), line.right + 1,
                            std::min(line.bottom + kRuleMargin, ctx->imageHeight)};
        EraseFoundLines(ctx, below, ZUZEZI_HORIZONTAL, minLength);
    }
    if (topRule) {
        const Rect above = {line.left, std::max(line.top - kRuleMargin, 0), line.right + 1, line.top + k + kRuleMargin};
        EraseFoundLines(ctx, above, ZUZEZI_HORIZONTAL, minLength);
    }
    return 0;
}

}  // namespace vorudizo
