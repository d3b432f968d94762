// Rule and underline removal through the form library: the region check
// that erases long rules beside (across) the text and rebuilds the profile,
// and the edge-row check of one horizontal line for an underline or overline.
#include "lines/rules.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/memory.h"
#include "base/region_context.h"
#include "bitimage/bit_tables.h"
#include "bitimage/pixel_tests.h"
#include "zuzezi.h"

namespace vorudizo {
namespace {

// The pixels of a found line's box that lie outside the region, saved
// before the form library erases the line and put back after it: the form
// library clears whole ink runs across the line, which may reach past the
// search rectangle and past the region the host gave. One bit per pixel of
// the box, row by row; null when the box lies inside the region.
class OutsidePixels {
public:
    OutsidePixels(const RegionContext* ctx, const ZuzeziLine& line, const Rect& region)
        : ctx_(ctx), region_(region),
          box_{std::max(line.left, 0), std::max(line.top, 0), std::min(line.right, ctx->imageWidth),
               std::min(line.bottom, ctx->imageHeight)} {}
    OutsidePixels(const OutsidePixels&) = delete;
    OutsidePixels& operator=(const OutsidePixels&) = delete;
    ~OutsidePixels() { GateRelease(bits_); }

    // False when the pixels could not be saved.
    bool Save() {
        if (!ReachesOutside()) return true;
        const std::size_t pixels = static_cast<std::size_t>(box_.right - box_.left) * (box_.bottom - box_.top);
        bits_ = static_cast<std::uint8_t*>(GateAllocateZeroed((pixels + 7) / 8));
        if (bits_ == nullptr) return false;
        std::size_t i = 0;
        for (int y = box_.top; y < box_.bottom; ++y) {
            for (int x = box_.left; x < box_.right; ++x, ++i) {
                if (PixelIsInk(ctx_->rows, x, y)) bits_[i >> 3] = static_cast<std::uint8_t>(bits_[i >> 3] | (0x80 >> (i & 7)));
            }
        }
        return true;
    }
    void Restore() const {
        if (bits_ == nullptr) return;
        std::size_t i = 0;
        for (int y = box_.top; y < box_.bottom; ++y) {
            for (int x = box_.left; x < box_.right; ++x, ++i) {
                const bool inside = x >= region_.left && x < region_.right && y >= region_.top && y < region_.bottom;
                if (inside) continue;
                std::uint8_t& byte = ctx_->rows[y][x >> 3];
                const auto mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
                byte = (bits_[i >> 3] & (0x80 >> (i & 7))) != 0 ? byte | mask : byte & ~mask;
            }
        }
    }

private:
    bool ReachesOutside() const {
        if (box_.left >= box_.right || box_.top >= box_.bottom) return false;
        return box_.left < region_.left || box_.top < region_.top || box_.right > region_.right ||
               box_.bottom > region_.bottom;
    }

    const RegionContext* ctx_;
    Rect region_;
    Rect box_;
    std::uint8_t* bits_ = nullptr;
};

// Detects the lines of `orientation` in `search`, clipped to the region, and
// erases every one at least minLength long, measured the caller's way, from
// the region only; the list goes back to the form library whatever the
// detection answered. *erased counts the lines erased. 0, or 4 when the
// pixels outside the region could not be saved around an erasure.
int EraseFoundLines(RegionContext* ctx, const Rect& search, int orientation, int minLength, int* erased) {
    *erased = 0;
    const Rect& region = ctx->region;
    const Rect clipped = {std::max(search.left, region.left), std::max(search.top, region.top),
                          std::min(search.right, region.right), std::min(search.bottom, region.bottom)};
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) return RECOG_OK;
    ZuzeziLine* found = nullptr;
    std::int32_t count = 0;
    const int status =
        DetectUnderLine(ctx->rows, ctx->imageWidth, ctx->imageHeight, clipped, &found, &count, orientation, minLength);
    int result = RECOG_OK;
    if (status == 0 && count > 0 && found != nullptr) {
        for (int j = 0; j < count && result == RECOG_OK; ++j) {
            const ZuzeziLine& line = found[j];
            const int length = orientation == ZUZEZI_HORIZONTAL ? line.right - line.left : line.bottom - line.top;
            if (length < minLength) continue;
            OutsidePixels outside(ctx, line, region);
            if (!outside.Save()) {
                result = RECOG_NO_MEMORY;
                break;
            }
            if (EraseUnderLine(ctx->rows, ctx->imageWidth, ctx->imageHeight, j) == 0) ++*erased;
            outside.Restore();
        }
    }
    ReleaseUnderLine(found);
    return result;
}

constexpr int kMinRuledExtent = 300;   // profile entries (rows, columns) a region needs to be examined
constexpr int kLightShare = 4;         // light: at most mean / kLightShare ink pixels
constexpr int kLightestShare = 2;      // the lightest entry is light when at most mean / kLightestShare
constexpr int kMinLightEntries = 10;   // entries
constexpr int kStableSlack = 1;        // pixels the ink of consecutive light entries may shift
constexpr int kRuleShareOfRegion = 2;  // a rule runs along at least 1 / 2 of the region

// The profile statistics of a rule running beside the text: every entry
// from the first inked one to the last has ink, the entries between lines
// hold little of it (the rule alone), at a steady place, in light runs of
// regular length. Blank margins before and after the ink say nothing about
// a rule and are left out, and so are the light entries before the first
// heavy one, as those after the last: the edge of the first line over the
// rule, not a gap between lines. minFirst and maxEnd bound the ink of all
// entries; *inked is the length of the inked stretch.
bool LooksRuled(const ProfileEntry* profile, int n, int* minFirst, int* maxEnd, int* inked) {
    int lo = 0;
    while (lo < n && profile[lo].inkCount == 0) ++lo;
    int hi = n;
    while (hi > lo && profile[hi - 1].inkCount == 0) --hi;
    *inked = hi - lo;
    if (hi == lo) return false;
    profile += lo;
    n = hi - lo;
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
    // Beside short lines a quarter of the mean ink can be less than the
    // rule alone holds; the entries as light as the lightest one are then
    // the rule's, when that one is plainly lighter than the mean.
    const int mean = static_cast<int>(sum / n);
    const int q = std::max(mean / kLightShare, minCount <= mean / kLightestShare ? minCount : 0);
    if (minCount <= 0 || minCount > q) return false;
    int start = 0;
    while (start < n && profile[start].inkCount <= q) ++start;

    int lightRows = 0;
    int lightRuns = 0;
    int stableRows = 0;
    int regularRuns = 0;
    int total = 0;      // R: pairs of consecutive light entries, over the whole walk
    int previous = 0;   // P: R when the previous light run ended
    int prevFirst = 0;  // of the previous light entry of this run; 0 none
    int prevEnd = 0;
    bool prevLight = false;
    for (int i = start; i < n; ++i) {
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

// A rule beside the text by its shape alone, for text whose lines leave no
// entry to the rule (slanted lines overlap across the profile) or whose
// margins hold specks: the longest run of inked entries whose first ink (or
// last ink) stays put, moving by at most kStableSlack from one entry to the
// next, as along a rule that lies before (after) the text. Text alone gives
// no long run: a line's own first and last ink jump with its characters, and
// the entries between lines are blank or start elsewhere. A speck just
// beyond the rule moves the edge for at most kSpeckSide entries, a label
// beyond it for fewer entries than the rule's edge held still before, after
// which the edge comes back to where the rule is: the run goes on through
// them (the form library then tells whether the rule does). Specks in
// the margins, which make the inked stretch longer than the rule, do not
// matter. Entries [*from, *to).
void FindSteadyEdgeRun(const ProfileEntry* profile, int n, int* from, int* to) {
    *from = 0;
    *to = 0;
    for (int side = 0; side < 2; ++side) {
        const auto edge = [&](int i) { return side == 0 ? profile[i].inkFirst : profile[i].inkEnd; };
        // The first entry after i where the edge is back within
        // kStableSlack of `at`; -1 when there is none. The entries from i up
        // to it hold ink with their edges beyond the rule's: at most
        // kSpeckSide of them within a speck's size of each other, as a
        // speck's are, or no more of them than the `steady` entries before
        // (a label or a mark beyond the rule).
        const auto backOnEdge = [&](int i, int at, int steady) {
            int lo = edge(i);
            int hi = edge(i);
            for (int j = i; j < std::min(n, i + std::max(kSpeckSide, steady) + 1); ++j) {
                if (profile[j].inkCount == 0) return -1;
                const int e = edge(j);
                if (j > i && std::abs(e - at) <= kStableSlack) {
                    const bool speck = j - i <= kSpeckSide && hi - lo < kSpeckSide;
                    return speck || j - i <= steady ? j : -1;
                }
                const bool beyond = side == 0 ? e < at - kStableSlack : e > at + kStableSlack;
                if (!beyond) return -1;
                lo = std::min(lo, e);
                hi = std::max(hi, e);
            }
            return -1;
        };
        int start = -1;
        int steadyFrom = -1;  // where the edge last came back to the run
        for (int i = 0; i <= n; ++i) {
            const bool steady = i < n && profile[i].inkCount > 0 && start >= 0 && i > start &&
                                std::abs(edge(i) - edge(i - 1)) <= kStableSlack;
            if (steady) continue;
            if (start >= 0 && i < n && i > start) {
                const int back = backOnEdge(i, edge(i - 1), i - steadyFrom);
                if (back > 0) {
                    i = back;
                    steadyFrom = back;
                    continue;
                }
            }
            if (start >= 0 && i - start > *to - *from) {
                *from = start;
                *to = i;
            }
            start = i < n && profile[i].inkCount > 0 ? i : -1;
            steadyFrom = start;
        }
    }
}

// Whether a steady run shorter than kMinRuledExtent lies beside the whole
// text as a rule does: it crosses two gaps between lines or more (runs of
// light entries, at most a kLightShare-th of the run's mean ink: the rule
// alone, or with a speck, with heavy entries on both sides), and no heavy
// entry lies outside it. Beside three lines it is longer than any
// character's stroke (a tall head spans two lines and one gap); a run beside
// only some of the lines is the rest of something else.
bool RunsBesideAllLines(const ProfileEntry* profile, int n, int from, int to) {
    constexpr int kMinGapsCrossed = 2;
    if (to <= from) return false;
    std::int64_t sum = 0;
    for (int i = from; i < to; ++i) sum += profile[i].inkCount;
    const std::int64_t q = sum / (to - from) / kLightShare;
    for (int i = 0; i < n; ++i) {
        if ((i < from || i >= to) && profile[i].inkCount > q) return false;
    }
    int gaps = 0;
    bool heavySeen = false;
    bool inGap = false;
    for (int i = from; i < to; ++i) {
        const bool light = profile[i].inkCount <= q;
        if (light) {
            inGap = heavySeen;
        } else {
            if (inGap) ++gaps;
            inGap = false;
            heavySeen = true;
        }
    }
    return gaps >= kMinGapsCrossed;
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

constexpr int kMinFramedEntries = 3 * ZUZEZI_MAX_THICKNESS;  // entries: edges, distance, text
constexpr int kEdgeSlack = 2;                                // pixels an edge's ends may differ by

// An entry filled over nine tenths of its ink extent, which is at least
// kMinFramedEntries long: a frame's edge (or a rule) across the profile.
bool IsFilledEntry(const ProfileEntry& e) {
    constexpr int kFilledTenths = 9;
    const int extent = e.inkEnd - e.inkFirst;
    return e.inkCount > 0 && extent >= kMinFramedEntries && e.inkCount * 10 >= kFilledTenths * extent;
}

// A frame around the text: two filled entries with the same ends (the
// frame's edges across the profile), at least kMinFramedEntries apart, and
// in every entry between them ink within a rule's thickness of both ends
// (the frame's sides). The first filled entry is the near edge and the
// last one matching it the far edge, so stray ink outside the frame (specks,
// a mark in the margin) does not hide it. The frame lies over entries
// [*lo, *hi) and, across them, over [*first, *end).
bool FindFrame(const ProfileEntry* profile, int n, int* lo, int* hi, int* first, int* end) {
    int a = 0;
    while (a < n && !IsFilledEntry(profile[a])) ++a;
    if (a == n) return false;
    const ProfileEntry& near = profile[a];
    int b = n - 1;
    const auto matches = [&](const ProfileEntry& e) {
        return IsFilledEntry(e) && std::abs(e.inkFirst - near.inkFirst) <= kEdgeSlack &&
               std::abs(e.inkEnd - near.inkEnd) <= kEdgeSlack;
    };
    while (b >= a + kMinFramedEntries && !matches(profile[b])) --b;
    if (b < a + kMinFramedEntries) return false;
    const int f = std::min(near.inkFirst, profile[b].inkFirst);
    const int t = std::max(near.inkEnd, profile[b].inkEnd);
    for (int i = a + 1; i < b; ++i) {
        const ProfileEntry& e = profile[i];
        if (e.inkCount == 0 || e.inkFirst >= f + ZUZEZI_MAX_THICKNESS || e.inkEnd <= t - ZUZEZI_MAX_THICKNESS) {
            return false;
        }
    }
    *lo = a;
    *hi = b + 1;
    *first = f;
    *end = t;
    return true;
}

// Whether the ink inside `inner` is text rather than one boxed character
// (a character such as a square with a square inside is framed ink too):
// two runs of inked rows or more, or one run at least twice as long as it
// is thick, or a row that crosses ten strokes or more. Rows run along `inner`'s top to bottom for horizontal text;
// for vertical text the roles of rows and columns swap.
bool HoldsText(Rows rows, const Rect& inner, bool verticalText) {
    constexpr int kLengthOverThickness = 2;
    const int acrossBegin = verticalText ? inner.left : inner.top;
    const int acrossEnd = verticalText ? inner.right : inner.bottom;
    const int alongBegin = verticalText ? inner.top : inner.left;
    const int alongEnd = verticalText ? inner.bottom : inner.right;
    const auto inkedAcross = [&](int c) {
        return verticalText ? ColumnHasInk(rows, inner.top, inner.bottom, c) != 0
                            : RowHasInk(rows, inner.left, inner.right, c) != 0;
    };
    const auto inkedAlong = [&](int p) {
        return verticalText ? RowHasInk(rows, inner.left, inner.right, p) != 0
                            : ColumnHasInk(rows, inner.top, inner.bottom, p) != 0;
    };
    int runs = 0;
    int first = -1;
    int last = -1;
    bool previous = false;
    for (int c = acrossBegin; c < acrossEnd; ++c) {
        const bool ink = inkedAcross(c);
        if (ink && !previous) ++runs;
        if (ink) {
            if (first < 0) first = c;
            last = c;
        }
        previous = ink;
    }
    if (runs >= 2) return true;
    if (runs == 0) return false;
    int from = alongBegin;
    while (from < alongEnd && !inkedAlong(from)) ++from;
    int to = alongEnd;
    while (to > from && !inkedAlong(to - 1)) --to;
    if (to - from >= kLengthOverThickness * (last - first + 1)) return true;
    // Slanted lines overlap across the profile, so a block of them is one
    // run however many lines it holds: a boxed character is a few strokes
    // along any row (column), a line of text many.
    constexpr int kTextStrokes = 10;
    for (int c = acrossBegin; c < acrossEnd; ++c) {
        int strokes = 0;
        bool inked = false;
        for (int p = alongBegin; p < alongEnd && strokes < kTextStrokes; ++p) {
            const bool ink = verticalText ? PixelIsInk(rows, c, p) : PixelIsInk(rows, p, c);
            strokes += ink && !inked;
            inked = ink;
        }
        if (strokes >= kTextStrokes) return true;
    }
    return false;
}

// Erases a frame around the text (with the rules of a table drawn inside
// it): the lines of both orientations that run along nine tenths of the
// frame or more. The frame's sides would fill every entry of the profile
// and its edges would become lines or parts of lines. `box` is the frame
// in page coordinates; *erased counts the lines erased.
int EraseFrame(RegionContext* ctx, const Rect& box, bool verticalText, int* erased) {
    constexpr int kFrameTenths = 9;
    *erased = 0;
    const Rect inner = {box.left + ZUZEZI_MAX_THICKNESS, box.top + ZUZEZI_MAX_THICKNESS,
                        box.right - ZUZEZI_MAX_THICKNESS, box.bottom - ZUZEZI_MAX_THICKNESS};
    if (inner.left >= inner.right || inner.top >= inner.bottom) return RECOG_OK;
    if (!HoldsText(ctx->rows, inner, verticalText)) return RECOG_OK;
    int found = 0;
    int status = EraseFoundLines(ctx, box, ZUZEZI_HORIZONTAL, (box.right - box.left) * kFrameTenths / 10, &found);
    *erased += found;
    if (status != RECOG_OK) return status;
    status = EraseFoundLines(ctx, box, ZUZEZI_VERTICAL, (box.bottom - box.top) * kFrameTenths / 10, &found);
    *erased += found;
    return status;
}

// The frame check of the region, before the rule check: it needs no size
// or share of light entries, since a frame's shape says enough. The
// profile is rebuilt over the region when a frame went.
int EraseRegionFrame(RegionContext* ctx, ProfileEntry* profile, int first, int end, bool verticalText) {
    const int n = verticalText ? first - end : end - first;
    int lo = 0;
    int hi = 0;
    int minFirst = 0;
    int maxEnd = 0;
    if (!FindFrame(profile, n, &lo, &hi, &minFirst, &maxEnd)) return RECOG_OK;
    const Rect box = verticalText ? Rect{first - hi, minFirst, first - lo, maxEnd}
                                  : Rect{minFirst, first + lo, maxEnd, first + hi};
    int erased = 0;
    const int status = EraseFrame(ctx, box, verticalText, &erased);
    if (erased == 0) return status;
    std::memset(profile, 0, sizeof(ProfileEntry) * static_cast<std::size_t>(n));
    if (verticalText) {
        BuildColumnProfileReversed(ctx->rows, profile, Rect{end, ctx->region.top, first, ctx->region.bottom});
    } else {
        BuildRowProfile(ctx->rows, profile, Rect{ctx->region.left, first, ctx->region.right, end});
    }
    return status;
}

}  // namespace

int EraseRegionRules(RegionContext* ctx, ProfileEntry* profile, int first, int end, int orientation) {
    assert(orientation == ZUZEZI_VERTICAL || orientation == ZUZEZI_HORIZONTAL);
    const bool verticalText = orientation == ZUZEZI_HORIZONTAL;
    const int n = verticalText ? first - end : end - first;
    const int frameStatus = EraseRegionFrame(ctx, profile, first, end, verticalText);
    if (frameStatus != RECOG_OK) return frameStatus;
    if (n < kMinRuledExtent) return RECOG_OK;
    int minFirst = 0;
    int maxEnd = 0;
    int inked = 0;
    const bool ruled = LooksRuled(profile, n, &minFirst, &maxEnd, &inked);
    int from = 0;
    int to = 0;
    if (!ruled) FindSteadyEdgeRun(profile, n, &from, &to);
    // The steady run must be a rule's: long enough to be examined at all and
    // along half the inked stretch, as below, or beside all the lines
    // (specks in the margins stretch the inked stretch, not the text).
    const bool steady = !ruled && ((to - from >= kMinRuledExtent && to - from >= inked / kRuleShareOfRegion) ||
                                   RunsBesideAllLines(profile, n, from, to));
    if (!ruled && !steady) return RECOG_OK;

    // first and end are the region's top and bottom, or its right and left edge.
    const Rect search = verticalText ? Rect{end, minFirst, first, maxEnd} : Rect{minFirst, first, maxEnd, end};
    int erased = 0;
    // A rule beside the text runs along at least half of the inked stretch,
    // or along nine tenths of its steady run.
    constexpr int kSteadyRunTenths = 9;
    const int minLength = ruled ? inked / kRuleShareOfRegion : (to - from) * kSteadyRunTenths / 10;
    const int status = EraseFoundLines(ctx, search, orientation, minLength, &erased);
    if (erased == 0) return status;
    std::memset(profile, 0, sizeof(ProfileEntry) * static_cast<std::size_t>(n));
    if (verticalText) {
        BuildColumnProfileReversed(ctx->rows, profile, search);
    } else {
        BuildRowProfile(ctx->rows, profile, search);
    }
    return status;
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

    // Both searches are clipped to the region, which lies inside the page.
    const int minLength = kUnderlineThicknesses * line.thickness;
    int erased = 0;
    if (bottomRule) {
        const Rect below = {line.left, line.bottom - k - kRuleMargin, line.right + 1, line.bottom + kRuleMargin};
        const int status = EraseFoundLines(ctx, below, ZUZEZI_HORIZONTAL, minLength, &erased);
        if (status != RECOG_OK) return status;
    }
    if (topRule) {
        const Rect above = {line.left, line.top - kRuleMargin, line.right + 1, line.top + k + kRuleMargin};
        return EraseFoundLines(ctx, above, ZUZEZI_HORIZONTAL, minLength, &erased);
    }
    return RECOG_OK;
}

namespace {

// Ink of the 64-pixel windows of rows that lie in [left, right): window xs
// (a multiple of 64) holds pixel xs + i in bit 63 - i. Only the first and
// the last window of the span are cut by its edges; a window is read as one
// word when it lies inside the row, otherwise byte by byte up to the row's
// last byte.
class WindowInk {
public:
    WindowInk(int rowBytes, int left, int right)
        : rowBytes_(rowBytes), firstXs_(left & ~63), lastXs_((right - 1) & ~63),
          keepFirst_(~std::uint64_t{0} >> (left - firstXs_)),
          keepLast_(right - lastXs_ == 64 ? ~std::uint64_t{0} : ~(~std::uint64_t{0} >> (right - lastXs_))) {}

    // xs is one of the span's windows.
    std::uint64_t operator()(const std::uint8_t* row, int xs) const {
        assert(xs >= firstXs_ && xs <= lastXs_);
        const int base = xs >> 3;
        std::uint64_t w = 0;
        if (base + 8 <= rowBytes_) {
            std::memcpy(&w, row + base, sizeof w);
            w = PixelOrder(w);
        } else {
            w = LoadLeadingBytes(row + base, rowBytes_ - base);
        }
        if (xs == firstXs_) w &= keepFirst_;
        if (xs == lastXs_) w &= keepLast_;
        return w;
    }

private:
    int rowBytes_;
    int firstXs_;
    int lastXs_;
    std::uint64_t keepFirst_;
    std::uint64_t keepLast_;
};

// Ink at (x, row's y) when x lies in r's columns; 0 outside.
int InkAt(const std::uint8_t* row, int x, const Rect& r) { return x >= r.left && x < r.right && BitIsSet(row, x); }

// Pixels of the window at xs in row y where a speck search starts: ink
// with no ink left of it nor in the three pixels above it, all in r, that
// is not the first of four ink pixels in a row along the row or down the
// column (its component would be wider or taller than any speck). cur is
// the window's own ink in row y.
std::uint64_t WindowStarts(Rows rows, const WindowInk& ink, const Rect& r, int xs, int y, std::uint64_t cur) {
    static_assert(kSpeckSide < 4, "four pixels in a row are more than a speck");
    if (cur == 0) return 0;
    constexpr std::uint64_t kFirst = std::uint64_t{1} << 63;  // pixel xs
    constexpr std::uint64_t kLast = 1;                         // pixel xs + 63
    std::uint64_t starts = cur & ~(cur >> 1);
    // The pixels beside the window matter only to its first and last pixel.
    if ((starts & kFirst) != 0 && InkAt(rows[y], xs - 1, r)) starts &= ~kFirst;
    if (y > r.top && starts != 0) {
        const std::uint64_t a = ink(rows[y - 1], xs);
        starts &= ~(a | (a >> 1) | (a << 1));
        if ((starts & kFirst) != 0 && InkAt(rows[y - 1], xs - 1, r)) starts &= ~kFirst;
        if ((starts & kLast) != 0 && InkAt(rows[y - 1], xs + 64, r)) starts &= ~kLast;
    }
    if (starts == 0) return 0;
    std::uint64_t fourInRow = cur & (cur << 1) & (cur << 2) & (cur << 3);
    if (y + 3 < r.bottom) {
        fourInRow |= cur & ink(rows[y + 1], xs) & ink(rows[y + 2], xs) & ink(rows[y + 3], xs);
    }
    return starts & ~fourInRow;
}

// The box of the 8-connected ink around (x, y) when it fits in a
// kSpeckSide square and has blank all around it within the clearance, all
// inside `r`; false otherwise.
bool FindSpeck(Rows rows, const Rect& r, int x, int y, Rect* box) {
    constexpr int kMaxPixels = kSpeckSide * kSpeckSide;
    int stackX[kMaxPixels];
    int stackY[kMaxPixels];
    bool seen[kSpeckSide * 2 + 1][kSpeckSide * 2 + 1] = {};  // around (x, y)
    int depth = 0;
    Rect b{x, y, x + 1, y + 1};
    stackX[depth] = x;
    stackY[depth++] = y;
    seen[kSpeckSide][kSpeckSide] = true;
    while (depth > 0) {
        --depth;
        const int px = stackX[depth];
        const int py = stackY[depth];
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = px + dx;
                const int ny = py + dy;
                if (nx < r.left || nx >= r.right || ny < r.top || ny >= r.bottom) continue;
                if (!PixelIsInk(rows, nx, ny)) continue;
                const int sx = nx - x + kSpeckSide;
                const int sy = ny - y + kSpeckSide;
                if (sx < 0 || sy < 0 || sx > 2 * kSpeckSide || sy > 2 * kSpeckSide) return false;
                if (seen[sy][sx]) continue;
                seen[sy][sx] = true;
                b = Rect{std::min(b.left, nx), std::min(b.top, ny), std::max(b.right, nx + 1),
                         std::max(b.bottom, ny + 1)};
                if (b.right - b.left > kSpeckSide || b.bottom - b.top > kSpeckSide) return false;
                if (depth == kMaxPixels) return false;
                stackX[depth] = nx;
                stackY[depth++] = ny;
            }
        }
    }
    const int x0 = std::max(b.left - kSpeckClearance, r.left);
    const int x1 = std::min(b.right + kSpeckClearance, r.right);
    const int y0 = std::max(b.top - kSpeckClearance, r.top);
    const int y1 = std::min(b.bottom + kSpeckClearance, r.bottom);
    for (int yy = y0; yy < y1; ++yy) {
        for (int xx = x0; xx < x1; ++xx) {
            const bool inside = xx >= b.left && xx < b.right && yy >= b.top && yy < b.bottom;
            if (!inside && PixelIsInk(rows, xx, yy)) return false;
        }
    }
    *box = b;
    return true;
}

// Whether a speck-sized piece b lies inside a line: ink that is no speck
// along the reading direction on both sides of it within kSpeckReach
// (horizontal text: in the piece's own rows, left and right of it; vertical
// text: in its columns, above and below), read on the page with every speck
// erased. Small glyphs scanned at low resolution, and thin strokes of a
// light scan, break into such pieces; the rows (columns) of a line hold ink
// around them anyway, so kept they neither make, join nor stretch a line. A
// speck in the blank between lines has no ink in its rows (columns), and
// specks among specks only (the back of the leaf showing through, salt
// noise) none that is no speck.
constexpr int kSpeckReach = 20;  // pixels
bool LiesInsideLine(Rows rows, const Rect& r, const Rect& b, bool vertical) {
    const auto inkBeside = [&](bool before) {
        const int start = vertical ? b.top : b.left;
        const int end = vertical ? b.bottom : b.right;
        const int from = std::max(before ? start - kSpeckReach : end, vertical ? r.top : r.left);
        const int to = std::min(before ? start : end + kSpeckReach, vertical ? r.bottom : r.right);
        for (int a = from; a < to; ++a)
            for (int c = vertical ? b.left : b.top; c < (vertical ? b.right : b.bottom); ++c)
                if (vertical ? PixelIsInk(rows, c, a) : PixelIsInk(rows, a, c)) return true;
        return false;
    };
    return inkBeside(true) && inkBeside(false);
}

// Possible speck starts of a window from its own ink and the ink of the
// window above (0 in the region's top row): a superset of WindowStarts, which
// also looks beside the window and below it. Nearly every window of text
// has none.
std::uint64_t MaybeStarts(std::uint64_t cur, std::uint64_t above) {
    // Ink with blank above it first: inside strokes there is none.
    const std::uint64_t tops = cur & ~(above | (above >> 1) | (above << 1));
    if (tops == 0) return 0;
    return tops & ~(cur >> 1) & ~((cur << 1) & (cur << 2) & (cur << 3));
}

void EraseBox(Rows rows, const Rect& box) {
    for (int yy = box.top; yy < box.bottom; ++yy)
        for (int xx = box.left; xx < box.right; ++xx)
            rows[yy][xx >> 3] = static_cast<std::uint8_t>(rows[yy][xx >> 3] & ~(0x80 >> (xx & 7)));
}

// The specks of a region, gathered before any is erased, each with its
// ink: which lie inside a line is judged with all of them erased, and those
// come back.
struct Speck {
    Rect box;
    std::uint16_t ink;  // bit 3 * row + column of the box, from its top left
};
struct SpeckList {
    Speck* specks = nullptr;
    int count = 0;
    int room = 0;
    bool failed = false;

    ~SpeckList() { GateRelease(specks); }
    void Add(Rows rows, const Rect& box) {
        static_assert(kSpeckSide * kSpeckSide <= 16, "a speck's ink fits the mask");
        if (failed) return;
        if (count == room) {
            const int grown = room > 0 ? 2 * room : 256;
            void* more = GateResize(specks, sizeof(Speck) * static_cast<std::size_t>(grown));
            if (more == nullptr) {
                failed = true;
                return;
            }
            specks = static_cast<Speck*>(more);
            room = grown;
        }
        std::uint16_t ink = 0;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                if (PixelIsInk(rows, x, y)) ink |= 1u << (kSpeckSide * (y - box.top) + x - box.left);
        specks[count++] = Speck{box, ink};
    }
};

// Searches the starts of the window at xs in row y in order and hands the
// specks found to `list`.
void GatherWindowSpecks(Rows rows, const WindowInk& ink, const Rect& r, int xs, int y, SpeckList* list) {
    std::uint64_t starts = WindowStarts(rows, ink, r, xs, y, ink(rows[y], xs));
    while (starts != 0) {
        const int bit = __builtin_clzll(starts);
        starts &= ~(std::uint64_t{1} << (63 - bit));
        Rect box{};
        if (FindSpeck(rows, r, xs + bit, y, &box)) list->Add(rows, box);
    }
}

// The page's bytes of 64-pixel word `word` of a row, in memory order.
std::uint64_t RawWordAt(const std::uint8_t* row, int word) {
    std::uint64_t w;
    std::memcpy(&w, row + 8 * static_cast<std::size_t>(word), sizeof w);
    return w;
}

// Whether a word of [word, word + kSpeckBlockWords) of a row holds ink with
// blank straight above it in `up`.
constexpr int kSpeckBlockWords = 4;
bool BlockMayStart(const std::uint8_t* row, const std::uint8_t* up, int word) {
    const std::size_t at = 8 * static_cast<std::size_t>(word);
#if defined(__SSE2__)
    __m128i any = _mm_setzero_si128();
    for (int k = 0; k < kSpeckBlockWords / 2; ++k) {
        const __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at + 16 * k));
        const __m128i above = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + at + 16 * k));
        any = _mm_or_si128(any, _mm_andnot_si128(above, cur));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF;
#else
    std::uint64_t any = 0;
    for (int k = 0; k < kSpeckBlockWords; ++k) any |= RawWordAt(row, word + k) & ~RawWordAt(up, word + k);
    return any != 0;
#endif
}

}  // namespace

int EraseRegionSpecks(RegionContext* ctx) {
    Rect r = ctx->region;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, ctx->imageWidth);
    r.bottom = std::min(r.bottom, ctx->imageHeight);
    Rows rows = ctx->rows;
    // A blank region has no specks; finding that out needs no window.
    if (r.left >= r.right || r.top >= r.bottom || !RectHasInk(rows, r)) return 0;
    const WindowInk ink((ctx->imageWidth + 7) / 8, r.left, r.right);
    const bool vertical = IsVerticalText(ctx);
    const int firstWord = r.left >> 6;
    const int lastWord = (r.right - 1) >> 6;
    SpeckList list;
    // Rows are scanned in 64-pixel windows aligned to the page's 64-bit
    // columns, in row order. A search starts only at the first pixel of a component in row
    // order (nothing to its left or in the row above beside it). The windows
    // strictly between the first and the last lie whole inside the row and
    // the region, so they are read as plain words.
    const auto edgeWindow = [&](int word, int y) {
        const int xs = word << 6;
        const std::uint64_t cur = ink(rows[y], xs);
        if (cur == 0) return;
        if (MaybeStarts(cur, y > r.top ? ink(rows[y - 1], xs) : 0) == 0) return;
        GatherWindowSpecks(rows, ink, r, xs, y, &list);
    };
    // Every start is ink with blank straight above it, a test that needs no
    // byte order: most words of a page fail it as loaded, and a block of
    // words in a row that all fail it is passed at once.
    const auto word = [&](int y, const std::uint8_t* row, const std::uint8_t* up, int w) {
        const std::uint64_t raw = RawWordAt(row, w);
        const std::uint64_t rawUp = up != nullptr ? RawWordAt(up, w) : 0;
        if ((raw & ~rawUp) != 0 && MaybeStarts(PixelOrder(raw), PixelOrder(rawUp)) != 0) {
            GatherWindowSpecks(rows, ink, r, w << 6, y, &list);
        }
    };
    const auto scan = [&] {
        for (int y = r.top; y < r.bottom; ++y) {
            edgeWindow(firstWord, y);
            const std::uint8_t* row = rows[y];
            const std::uint8_t* up = y > r.top ? rows[y - 1] : nullptr;
            int w = firstWord + 1;
            if (up != nullptr) {
                for (; w + kSpeckBlockWords <= lastWord; w += kSpeckBlockWords) {
                    if (!BlockMayStart(row, up, w)) continue;
                    for (int k = 0; k < kSpeckBlockWords; ++k) word(y, row, up, w + k);
                }
            }
            for (; w < lastWord; ++w) word(y, row, up, w);
            if (lastWord > firstWord) edgeWindow(lastWord, y);
        }
    };
    scan();
    if (list.failed) return -1;
    if (list.count == 0) return 0;
    // Every speck is erased, then those that lie inside a line come back:
    // each is judged on the page without specks, whatever the search order.
    for (int k = 0; k < list.count; ++k) EraseBox(rows, list.specks[k].box);
    int erased = 0;
    for (int k = 0; k < list.count; ++k) {
        const Speck& speck = list.specks[k];
        if (!LiesInsideLine(rows, r, speck.box, vertical)) {
            ++erased;
            continue;
        }
        const Rect& b = speck.box;
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x)
                if ((speck.ink >> (kSpeckSide * (y - b.top) + x - b.left)) & 1)
                    rows[y][x >> 3] = static_cast<std::uint8_t>(rows[y][x >> 3] | (0x80 >> (x & 7)));
    }
    return erased;
}

}  // namespace vorudizo
