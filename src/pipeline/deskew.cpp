// The one-time straightening of a region: its pixels lifted into a scratch
// image and written back in blocks of step x step pixels.
#include "pipeline/deskew.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "bitimage/pixel_tests.h"

namespace vorudizo {

namespace {

struct Scratch {
    std::uint8_t** rows;
    Rect s;  // the moved pixels, in scratch coordinates
};

bool RowSpanHasInk(const std::uint8_t* row, int x0, int x1) {
    for (int x = x0; x < x1; ++x)
        if (BitIsSet(row, x)) return true;
    return false;
}

// The slanted row path from row e: slices of `step` columns from S.left,
// the row moving by `rowMove` after each slice.
bool SlantedRowPathHasInk(const Scratch& sc, int e, int step, int rowMove) {
    int row = e;
    for (int x = sc.s.left; x < sc.s.right; x += step) {
        const int end = x + step < sc.s.right ? x + step : sc.s.right;
        if (row >= sc.s.top && row < sc.s.bottom && RowSpanHasInk(sc.rows[row], x, end)) return true;
        row += rowMove;
    }
    return false;
}

// The slanted column path from column f: slices of `step` rows from S.top,
// the column moving by `columnMove` after each slice.
bool SlantedColumnPathHasInk(const Scratch& sc, int f, int step, int columnMove) {
    int column = f;
    for (int y = sc.s.top; y < sc.s.bottom; y += step) {
        const int end = y + step < sc.s.bottom ? y + step : sc.s.bottom;
        if (column >= sc.s.left && column < sc.s.right) {
            for (int yy = y; yy < end; ++yy)
                if (BitIsSet(sc.rows[yy], column)) return true;
        }
        column += columnMove;
    }
    return false;
}

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// Moves the region's pixels into the scratch image, keeping their bit
// positions within the byte, and clears them on the page.
void LiftRegion(RegionContext* ctx, const Scratch& sc, int byteOrigin) {
    const Rect& r = ctx->region;
    for (int y = 0; y < r.bottom - r.top; ++y) {
        std::uint8_t* page = ctx->rows[r.top + y];
        for (int x = r.left; x < r.right; ++x) {
            if (BitIsSet(page, x)) {
                SetBit(sc.rows[y], x - 8 * byteOrigin);
                ClearBit(page, x);
            }
        }
    }
}

// The scratch pixel that lands on the region's top-left corner: from the
// first inked slanted row and column, projected on the slant.
struct Origin {
    int row;     // B0
    int column;  // W0
    int shift;   // h: +1 or -1 per block
};

Origin FindOrigin(const Scratch& sc, int orientation, int step) {
    const int H = sc.s.bottom - sc.s.top;
    float g = 1.0f / static_cast<float>(step);
    int h, e, f;
    if (orientation == 1) {
        g = -g;
        h = -1;
        e = sc.s.top;
        f = sc.s.left - CeilDiv(H, step);
    } else {
        h = 1;
        f = sc.s.left;
        e = sc.s.top - CeilDiv(sc.s.right - sc.s.left, step);
    }
    // The first inked slanted row and column. A path started past these
    // limits can meet no pixel, so a blank scratch image stops there.
    const int rowMove = orientation == 1 ? -1 : 1;
    const int rowLimit = sc.s.bottom + CeilDiv(sc.s.right - sc.s.left, step);
    while (e < rowLimit && !SlantedRowPathHasInk(sc, e, step, rowMove)) ++e;
    const int columnMove = orientation == 1 ? 1 : -1;
    const int columnLimit = sc.s.right + CeilDiv(H, step);
    while (f < columnLimit && !SlantedColumnPathHasInk(sc, f, step, columnMove)) ++f;

    const float u = 1.0f / (g * g + 1.0f);
    const int b0 = static_cast<int>((static_cast<float>(f) * g + static_cast<float>(e)) * u);
    const int w0 = static_cast<int>((static_cast<float>(f) - static_cast<float>(e) * g) * u);
    return Origin{b0, w0, h};
}

// Writes the scratch pixels back in blocks of step x step, each block moved
// by whole pixels from the origin; a source outside the scratch image
// copies nothing.
void WriteBlocksBack(RegionContext* ctx, const Scratch& sc, const Origin& o, int step) {
    const Rect& r = ctx->region;
    const int W = r.right - r.left;
    const int columnBlocks = CeilDiv(W, step);
    const int rowBlocks = CeilDiv(r.bottom - r.top, step);
    for (int i = 0; i < rowBlocks; ++i) {
        const int yEnd = i == rowBlocks - 1 ? r.bottom : r.top + (i + 1) * step;
        for (int y = r.top + i * step; y < yEnd; ++y) {
            std::uint8_t* page = ctx->rows[y];
            for (int k = 0; k < columnBlocks; ++k) {
                const int xk = r.left + k * step;
                const int len = k == columnBlocks - 1 ? W - (columnBlocks - 1) * step : step;
                const int srcRow = o.row + (y - r.top) + k * o.shift;
                if (srcRow < sc.s.top || srcRow >= sc.s.bottom) continue;
                int srcStart = o.column + (xk - r.left) - i * o.shift;
                int srcEnd = srcStart + len;
                int pageStart = xk;
                if (srcStart < sc.s.left) {
                    pageStart += sc.s.left - srcStart;
                    srcStart = sc.s.left;
                }
                if (srcEnd > sc.s.right) srcEnd = sc.s.right;
                const std::uint8_t* src = sc.rows[srcRow];
                for (int sx = srcStart, px = pageStart; sx < srcEnd; ++sx, ++px)
                    if (BitIsSet(src, sx)) SetBit(page, px);
            }
        }
    }
}

}  // namespace

bool DeskewRegion(RegionContext* ctx, int orientation, int step) {
    assert(step > 0);
    if (step <= 0) return false;
    const Rect r = ctx->region;
    const int H = r.bottom - r.top;
    const int byteOrigin = r.left / 8;
    const int B = r.right / 8 - byteOrigin + 1;  // bytes per scratch row

    // One block: the row table, then the rows.
    const std::size_t tableBytes = sizeof(std::uint8_t*) * static_cast<std::size_t>(H);
    auto* block = static_cast<std::uint8_t*>(GateAllocateZeroed(tableBytes + static_cast<std::size_t>(H) * B));
    if (block == nullptr) return false;
    Scratch sc;
    sc.rows = reinterpret_cast<std::uint8_t**>(block);
    for (int y = 0; y < H; ++y) sc.rows[y] = block + tableBytes + static_cast<std::size_t>(y) * B;
    sc.s = {r.left % 8, 0, r.right - 8 * byteOrigin, H};

    LiftRegion(ctx, sc, byteOrigin);
    WriteBlocksBack(ctx, sc, FindOrigin(sc, orientation, step), step);
    GateRelease(block);
    return true;
}


}  // namespace vorudizo
