// The host's 1-bit rows as a Leptonica image, its 4x reduction, and the
// removal of rules from the reduced page by morphology.
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cassert>
#include <cstring>

#include "layout_steps.h"

namespace vorudizo::layout {

namespace {

constexpr int kMinSide = 8;  // pixels

}  // namespace

Pix* CopyPageToPix(const LayoutPage& page, const Rect& rect) {
    assert(rect.left >= 0 && rect.top >= 0 && rect.right <= page.imageWidth && rect.bottom <= page.imageHeight);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // Whole 4x4 cells, at least two either way: the reduction drops a
    // partial cell at the right and bottom edges.
    const auto cells = [](int side) { return (std::max(side, kMinSide) + kReduction - 1) / kReduction * kReduction; };
    Pix* pix = pixCreate(cells(width), cells(height), 1);
    if (pix == nullptr) return nullptr;
    l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    // Rows are copied byte for byte, then every word is put in the machine's
    // order: Leptonica keeps pixel 0 in the most significant bit of a word.
    // A rect that starts inside a byte is shifted into place bit by bit.
    if ((rect.left & 7) == 0) {
        const int bytes = (width + 7) / 8;
        for (int y = 0; y < height; ++y) {
            std::memcpy(data + static_cast<size_t>(y) * wpl, page.rows[rect.top + y] + (rect.left >> 3), bytes);
        }
        pixEndianByteSwap(pix);
    } else {
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = page.rows[rect.top + y];
            l_uint32* line = data + static_cast<size_t>(y) * wpl;
            for (int x = 0; x < width; ++x) {
                const int px = rect.left + x;
                if (row[px >> 3] & (0x80 >> (px & 7))) SET_DATA_BIT(line, x);
            }
        }
    }
    // Bits past the width in the last word may hold the host's padding.
    pixSetPadBits(pix, 0);
    return pix;
}

namespace {

constexpr int kRuleLengthDivisor = 12;  // a rule runs at least this part of the page's shorter side ...
constexpr int kMinRuleLength = 40;      // ... and at least this many reduced pixels (160 page pixels)
constexpr int kThickLine = 4;           // reduced pixels: no rule is this thick

// The runs of at least `length` along one axis that are thinner than
// kThickLine across it: opening by a line keeps long runs, opening that
// across keeps the thick bands (merged text, filled shapes), the rest is rules.
Pix* ThinLongRuns(Pix* reduced, int length, bool horizontal) {
    Pix* runs = horizontal ? pixOpenCompBrick(nullptr, reduced, length, 1) : pixOpenCompBrick(nullptr, reduced, 1, length);
    if (runs == nullptr) return nullptr;
    Pix* thick = horizontal ? pixOpenBrick(nullptr, runs, 1, kThickLine) : pixOpenBrick(nullptr, runs, kThickLine, 1);
    if (thick == nullptr) {
        pixDestroy(&runs);
        return nullptr;
    }
    pixSubtract(runs, runs, thick);
    pixDestroy(&thick);
    return runs;
}

}  // namespace

Pix* FindRules(Pix* reduced) {
    const int shorter = std::min(pixGetWidth(reduced), pixGetHeight(reduced));
    const int length = std::max(kMinRuleLength, shorter / kRuleLengthDivisor);
    Pix* rules = ThinLongRuns(reduced, length, true);
    if (rules == nullptr) return nullptr;
    Pix* down = ThinLongRuns(reduced, length, false);
    if (down == nullptr) {
        pixDestroy(&rules);
        return nullptr;
    }
    pixOr(rules, rules, down);
    pixDestroy(&down);
    return rules;
}

Pix* ReducePage(Pix* page) {
    // Rank 1 at both levels: a reduced pixel is ink when any pixel under it is.
    return pixReduceRankBinaryCascade(page, 1, 1, 0, 0);
}

}  // namespace vorudizo::layout
