// Rule and underline removal through the form library: the region check
// that erases long rules beside (across) the text and rebuilds the profile,
// and the edge-row check of one horizontal line for an underline or overline.
#include "lines/rules.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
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
constexpr int kMinLightEntries = 10;   // entries
constexpr int kStableSlack = 1;        // pixels the ink of consecutive light entries may shift
constexpr int kRuleShareOfRegion = 2;  // a rule runs along at least 1 / 2 of the region

// The profile statistics of a rule running beside the text: every entry
// from the first inked one to the last has ink, the entries between lines
// hold little of it (the rule alone), at a steady place, in light runs of
// regular length. Blank margins before and after the ink say nothing about
// a rule and are left out. minFirst and maxEnd bound the ink of all entries;
// *inked is the length of the inked stretch.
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

int EraseRegionRules(RegionContext* ctx, ProfileEntry* profile, int first, int end, int orientation) {
    assert(orientation == ZUZEZI_VERTICAL || orientation == ZUZEZI_HORIZONTAL);
    const bool verticalText = orientation == ZUZEZI_HORIZONTAL;
    const int n = verticalText ? first - end : end - first;
    if (n < kMinRuledExtent) return RECOG_OK;
    int minFirst = 0;
    int maxEnd = 0;
    int inked = 0;
    if (!LooksRuled(profile, n, &minFirst, &maxEnd, &inked)) return RECOG_OK;

    // first and end are the region's top and bottom, or its right and left edge.
    const Rect search = verticalText ? Rect{end, minFirst, first, maxEnd} : Rect{minFirst, first, maxEnd, end};
    int erased = 0;
    // A rule beside the text runs along at least half of the inked stretch.
    const int status = EraseFoundLines(ctx, search, orientation, inked / kRuleShareOfRegion, &erased);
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

// The page's bytes in a word with the first byte on top: pixel order.
std::uint64_t FromBigEndian(std::uint64_t w) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return w;
#else
    return __builtin_bswap64(w);
#endif
}

// Ink of pixels [xs, xs + 64) of a row that lie in [left, right), pixel
// xs + i in bit 63 - i; xs is a multiple of 64. Reads only the bytes of
// pixels in [left, right).
std::uint64_t InkWindowAtEdge(const std::uint8_t* row, int xs, int left, int right);

inline std::uint64_t InkWindow(const std::uint8_t* row, int xs, int left, int right) {
    if (xs >= left && xs + 64 <= right) {
        std::uint64_t w;
        std::memcpy(&w, row + (xs >> 3), sizeof w);
        return FromBigEndian(w);
    }
    return InkWindowAtEdge(row, xs, left, right);
}

// A window that [left, right) cuts: only the bytes of its pixels inside.
std::uint64_t InkWindowAtEdge(const std::uint8_t* row, int xs, int left, int right) {
    const int from = std::max(xs, left);
    const int to = std::min(xs + 64, right);
    if (from >= to) return 0;
    std::uint64_t w = 0;
    const int firstByte = from >> 3;
    const int lastByte = (to - 1) >> 3;
    for (int b = firstByte; b <= lastByte; ++b) w |= static_cast<std::uint64_t>(row[b]) << (56 - 8 * (b - (xs >> 3)));
    const int lo = from - xs;  // first pixel kept
    const int hi = to - xs;    // one past the last
    const std::uint64_t keep = (~std::uint64_t{0} >> lo) & (hi == 64 ? ~std::uint64_t{0} : ~(~std::uint64_t{0} >> hi));
    return w & keep;
}

// Ink at (x, row's y) when x lies in r's columns; 0 outside.
inline int InkAt(const std::uint8_t* row, int x, const Rect& r) {
    return x >= r.left && x < r.right && BitIsSet(row, x);
}

// Whether [left, right) of a row holds ink, eight bytes at a time.
bool RowSpanHasInk(const std::uint8_t* row, int left, int right) {
    if (left >= right) return false;
    const int a = left >> 3;
    const int b = (right - 1) >> 3;
    const std::uint8_t tail = (right & 7) != 0 ? TailMask[right & 7] : std::uint8_t{0xFF};
    if (a == b) return (row[a] & HeadMask[left & 7] & tail) != 0;
    if ((row[a] & HeadMask[left & 7]) != 0 || (row[b] & tail) != 0) return true;
    int j = a + 1;
    std::uint64_t any = 0;
    for (; j + 8 <= b; j += 8) {
        std::uint64_t w;
        std::memcpy(&w, row + j, sizeof w);
        any |= w;
    }
    for (; j < b; ++j) any |= row[j];
    return any != 0;
}

// Pixels of the window at xs in row y that start a component in row order:
// ink with no ink left of it nor in the three pixels above it, all in r.
std::uint64_t WindowStarts(Rows rows, const Rect& r, int xs, int y) {
    if (xs > r.left && xs + 64 < r.right && y > r.top) {
        // A window inside r with its neighbours: whole words, and the pixels
        // either side are bit 0 of the byte before and bit 7 of the byte after.
        const std::uint8_t* row = rows[y] + (xs >> 3);
        std::uint64_t cur;
        std::memcpy(&cur, row, sizeof cur);
        if (cur == 0) return 0;
        cur = FromBigEndian(cur);
        const std::uint8_t* up = rows[y - 1] + (xs >> 3);
        std::uint64_t a;
        std::memcpy(&a, up, sizeof a);
        a = FromBigEndian(a);
        const std::uint64_t left = (cur >> 1) | (static_cast<std::uint64_t>(row[-1] & 1) << 63);
        const std::uint64_t above =
            a | (a >> 1) | (a << 1) | (static_cast<std::uint64_t>(up[-1] & 1) << 63) | (up[8] >> 7);
        return cur & ~left & ~above;
    }
    const std::uint64_t cur = InkWindow(rows[y], xs, r.left, r.right);
    if (cur == 0) return 0;
    const std::uint64_t left = (cur >> 1) | (static_cast<std::uint64_t>(InkAt(rows[y], xs - 1, r)) << 63);
    std::uint64_t above = 0;
    if (y > r.top) {
        const std::uint64_t a = InkWindow(rows[y - 1], xs, r.left, r.right);
        above = a | (a >> 1) | (a << 1) | (static_cast<std::uint64_t>(InkAt(rows[y - 1], xs - 1, r)) << 63) |
                static_cast<std::uint64_t>(InkAt(rows[y - 1], xs + 64, r));
    }
    return cur & ~left & ~above;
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

}  // namespace

int EraseRegionSpecks(RegionContext* ctx) {
    Rect r = ctx->region;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, ctx->imageWidth);
    r.bottom = std::min(r.bottom, ctx->imageHeight);
    Rows rows = ctx->rows;
    int erased = 0;
    // Rows are scanned in 64-pixel windows aligned to the page's 64-bit
    // columns. A search starts only at the first pixel of a component in row
    // order (nothing to its left or in the row above beside it); every
    // erasure can change the window's row and the one above, so the window's
    // starts are worked out again after it, right of the speck's start.
    for (int y = r.top; y < r.bottom; ++y) {
        // A blank row starts no component (earlier erasures are already in it).
        if (!RowSpanHasInk(rows[y], r.left, r.right)) continue;
        for (int xs = r.left & ~63; xs < r.right; xs += 64) {
            std::uint64_t done = 0;  // starts at or left of the last search
            std::uint64_t starts = WindowStarts(rows, r, xs, y);
            while (starts != 0) {
                const int bit = __builtin_clzll(starts);
                const int x = xs + bit;
                done |= ~std::uint64_t{0} << (63 - bit);
                starts &= ~done;
                Rect box{};
                if (!FindSpeck(rows, r, x, y, &box)) continue;
                for (int yy = box.top; yy < box.bottom; ++yy)
                    for (int xx = box.left; xx < box.right; ++xx)
                        rows[yy][xx >> 3] = static_cast<std::uint8_t>(rows[yy][xx >> 3] & ~(0x80 >> (xx & 7)));
                starts = WindowStarts(rows, r, xs, y) & ~done;
                ++erased;
            }
        }
    }
    return erased;
}

}  // namespace vorudizo
