// The one-time straightening of a region: its pixels lifted into a scratch
// image and written back in blocks of step x step pixels.
#include "pipeline/deskew.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "bitimage/bit_tables.h"
#include "bitimage/pixel_tests.h"

namespace vorudizo {

namespace {

// Scratch rows are kPad bytes longer than the pixels they hold, so a word
// of eight bytes can be read from any of their bytes.
constexpr int kPad = 8;  // bytes

struct Scratch {
    std::uint8_t** rows;
    std::uint8_t* base;     // the first row's first byte; rows follow `stride` apart
    std::ptrdiff_t stride;  // bytes
    Rect s;                 // the moved pixels, in scratch coordinates
    int rowBytes;        // bytes of pixels per scratch row, without the padding
};

std::uint64_t LoadWord(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return w;
#else
    return __builtin_bswap64(w);
#endif
}

void StoreWord(std::uint8_t* p, std::uint64_t w) {
#if !(defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
    w = __builtin_bswap64(w);
#endif
    std::memcpy(p, &w, sizeof w);
}

// The first ink pixel in [x0, x1) of a row, or -1.
int FirstInk(const std::uint8_t* row, int x0, int x1) {
    if (x0 >= x1) return -1;
    int a = x0 >> 3;
    const int last = (x1 - 1) >> 3;
    std::uint8_t m = static_cast<std::uint8_t>(row[a] & HeadMask[x0 & 7]);
    while (m == 0) {
        if (++a > last) return -1;
        // Whole blank words are skipped eight bytes at a time.
        while (a + 8 <= last) {
            std::uint64_t w;
            std::memcpy(&w, row + a, sizeof w);
            if (w != 0) break;
            a += 8;
        }
        m = row[a];
    }
    const int x = 8 * a + LeadingBlank[m];
    return x < x1 ? x : -1;
}

// The last ink pixel in [x0, x1) of a row, or -1.
int LastInk(const std::uint8_t* row, int x0, int x1) {
    if (x0 >= x1) return -1;
    const int first = x0 >> 3;
    int b = (x1 - 1) >> 3;
    std::uint8_t m = static_cast<std::uint8_t>(row[b] & (0xFF << (7 - ((x1 - 1) & 7))));
    while (m == 0) {
        if (--b < first) return -1;
        while (b - 8 >= first) {
            std::uint64_t w;
            std::memcpy(&w, row + b - 7, sizeof w);
            if (w != 0) break;
            b -= 8;
        }
        m = row[b];
    }
    const int x = 8 * b + 7 - TrailingBlank[m];
    return x >= x0 ? x : -1;
}

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// Moves the region's pixels into the scratch image, keeping their bit
// positions within the byte, and clears them on the page. Each scratch row
// is `stride` bytes; those past the region's last byte are cleared.
void LiftRegion(RegionContext* ctx, const Scratch& sc, int byteOrigin, std::size_t stride) {
    const Rect& r = ctx->region;
    if (r.left >= r.right) {
        for (int y = 0; y < r.bottom - r.top; ++y) std::memset(sc.rows[y], 0, stride);
        return;
    }
    const int a = r.left >> 3;
    const int b = (r.right - 1) >> 3;
    const std::uint8_t head = HeadMask[r.left & 7];
    const std::uint8_t tail = (r.right & 7) != 0 ? TailMask[r.right & 7] : std::uint8_t{0xFF};
    const std::size_t written = static_cast<std::size_t>(b - byteOrigin) + 1;
    for (int y = 0; y < r.bottom - r.top; ++y) {
        std::uint8_t* page = ctx->rows[r.top + y];
        std::uint8_t* lifted = sc.rows[y] + (a - byteOrigin);
        std::memset(sc.rows[y] + written, 0, stride - written);
        if (a == b) {
            const std::uint8_t keep = head & tail;
            lifted[0] = static_cast<std::uint8_t>(page[a] & keep);
            page[a] = static_cast<std::uint8_t>(page[a] & ~keep);
            continue;
        }
        lifted[0] = static_cast<std::uint8_t>(page[a] & head);
        page[a] = static_cast<std::uint8_t>(page[a] & ~head);
        std::memcpy(lifted + 1, page + a + 1, static_cast<std::size_t>(b - a - 1));
        std::memset(page + a + 1, 0, static_cast<std::size_t>(b - a - 1));
        lifted[b - a] = static_cast<std::uint8_t>(page[b] & tail);
        page[b] = static_cast<std::uint8_t>(page[b] & ~tail);
    }
}

// The scratch pixel that lands on the region's top-left corner: from the
// first inked slanted row and column, projected on the slant.
struct Origin {
    int row;     // B0
    int column;  // W0
    int shift;   // h: +1 or -1 per block
};

// The slanted row path from row e crosses slices of `step` columns from
// S.left, its row moving by `rowMove` after each slice, so the ink pixel
// (x, y) lies on the path from e = y - rowMove * ((x - S.left) / step).
// Answers the least such e that is at least `from` (INT_MAX when none): the
// first path from `from` on that meets ink.
int FirstRowPathWithInk(const Scratch& sc, int from, int step, int rowMove) {
    int best = INT_MAX;
    // Each row is searched only where its ink would give a path before the
    // best one found so far.
    for (int y = sc.s.top; y < sc.s.bottom; ++y) {
        const std::uint8_t* row = sc.rows[y];
        if (rowMove < 0) {
            // e = y + slice: the first ink at or after slice from - y.
            const long lead = std::max(0L, static_cast<long>(from) - y);
            const long x0 = sc.s.left + lead * step;
            // e < best: slice < best - y.
            const long x1 = best == INT_MAX ? sc.s.right
                                            : std::min<long>(sc.s.right, sc.s.left + (static_cast<long>(best) - y) * step);
            if (x0 >= x1) continue;
            const int x = FirstInk(row, static_cast<int>(x0), static_cast<int>(x1));
            if (x >= 0) best = std::min(best, y + (x - sc.s.left) / step);
        } else {
            // e = y - slice: the last ink at or before slice y - from.
            if (y < from) continue;
            const long x1 = std::min<long>(sc.s.left + (static_cast<long>(y) - from + 1) * step, sc.s.right);
            // e < best: slice > y - best.
            const long x0 = best == INT_MAX ? sc.s.left
                                            : sc.s.left + std::max(0L, static_cast<long>(y) - best + 1) * step;
            if (x0 >= x1) continue;
            const int x = LastInk(row, static_cast<int>(x0), static_cast<int>(x1));
            if (x >= 0) best = std::min(best, y - (x - sc.s.left) / step);
        }
    }
    return best;
}

// The slanted column path from column f crosses slices of `step` rows from
// S.top, its column moving by `columnMove` after each slice, so the ink
// pixel (x, y) lies on the path from f = x - columnMove * ((y - S.top) / step).
// Answers the least such f that is at least `from` (INT_MAX when none).
int FirstColumnPathWithInk(const Scratch& sc, int from, int step, int columnMove) {
    int best = INT_MAX;
    for (int y = sc.s.top; y < sc.s.bottom; ++y) {
        const int shift = columnMove * ((y - sc.s.top) / step);
        const long x0 = std::max(static_cast<long>(sc.s.left), static_cast<long>(from) + shift);
        // f < best: x < best + shift.
        const long x1 = best == INT_MAX ? sc.s.right : std::min<long>(sc.s.right, static_cast<long>(best) + shift);
        if (x0 >= x1) continue;
        const int x = FirstInk(sc.rows[y], static_cast<int>(x0), static_cast<int>(x1));
        if (x >= 0) best = std::min(best, x - shift);
    }
    return best;
}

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
    if (e < rowLimit) e = std::min(FirstRowPathWithInk(sc, e, step, rowMove), rowLimit);
    const int columnMove = orientation == 1 ? 1 : -1;
    const int columnLimit = sc.s.right + CeilDiv(H, step);
    if (f < columnLimit) f = std::min(FirstColumnPathWithInk(sc, f, step, columnMove), columnLimit);

    const float u = 1.0f / (g * g + 1.0f);
    const int b0 = static_cast<int>((static_cast<float>(f) * g + static_cast<float>(e)) * u);
    const int w0 = static_cast<int>((static_cast<float>(f) - static_cast<float>(e) * g) * u);
    return Origin{b0, w0, h};
}

// The pixels of one block that lie in one 64-bit word of its source row:
// source columns 64 * word .. 64 * word + 63, column 64 * word in bit 63.
struct Piece {
    std::ptrdiff_t offset;  // of the word's first byte from the band's row0, bytes
    std::uint64_t mask;     // the block's columns in the word
    int word;
};

// The pieces of one band of `step` rows, block by block. Within a band
// every block moves by the same number of columns (the band's), so the
// blocks' source pixels are gathered word by word in source columns and
// the whole row is shifted once. Where each block's pixels come from
// depends on the band and the block only, so it is worked out once per
// band. firstPiece[k] is block k's first piece; firstPiece[columnBlocks]
// ends the list. Returns the source column of the band's first block.
int BandPieces(const Scratch& sc, const Origin& o, int step, int band, int W, Piece* pieces, int* firstPiece) {
    const int columnBlocks = CeilDiv(W, step);
    const int src0 = o.column - band * o.shift;
    int n = 0;
    int srcStart = src0;
    for (int k = 0; k < columnBlocks; ++k, srcStart += step) {
        firstPiece[k] = n;
        const int len = k == columnBlocks - 1 ? W - (columnBlocks - 1) * step : step;
        const int from = std::max(srcStart, sc.s.left);
        const int to = std::min(srcStart + len, sc.s.right);
        const std::ptrdiff_t rowOffset = static_cast<std::ptrdiff_t>(k) * o.shift * sc.stride;
        for (int w = from >> 6; from < to && w <= (to - 1) >> 6; ++w) {
            const int lo = std::max(from, 64 * w) - 64 * w;
            const int hi = std::min(to, 64 * w + 64) - 64 * w;  // 1..64
            const std::uint64_t below = hi == 64 ? ~std::uint64_t{0} : ~(~std::uint64_t{0} >> hi);
            pieces[n++] = Piece{rowOffset + 8 * w, (~std::uint64_t{0} >> lo) & below, w};
        }
    }
    firstPiece[columnBlocks] = n;
    return src0;
}

// Writes the scratch pixels back in blocks of step x step, each block moved
// by whole pixels from the origin; a source outside the scratch image
// copies nothing. `pieces` holds room for every block's pieces (two per
// block and one more per 64 pixels of the region's width), `firstPiece`
// one more than the blocks, `gathered` sc.rowBytes / 8 + 3 words.
void WriteBlocksBack(RegionContext* ctx, const Scratch& sc, const Origin& o, int step, Piece* pieces,
                     int* firstPiece, std::uint64_t* gathered) {
    const Rect& r = ctx->region;
    const int W = r.right - r.left;
    const int columnBlocks = CeilDiv(W, step);
    const int rowBlocks = CeilDiv(r.bottom - r.top, step);
    // A blank word on either side of the gathered words: g[-1] is valid.
    std::uint64_t* const g = gathered + 1;
    // The region's bytes of a page row, a to b; those of its pixels are
    // blank after the lift, so the assembled row is ORed in whole bytes.
    // Page byte a + 8t starts chunk t, which holds scratch columns
    // 64t .. 64t + 63 of the line (scratch column 0 is the page's column
    // 8a); the last chunk may be short.
    const int a = r.left >> 3;
    const int b = (r.right - 1) >> 3;
    const int chunks = (b - a) / 8 + 1;
    for (int i = 0; i < rowBlocks; ++i) {
        const int src0 = BandPieces(sc, o, step, i, W, pieces, firstPiece);
        // Line column c shows source column c + move: chunk t's bits are the
        // gathered bits from 64t + move on, words t + q and t + q + 1
        // shifted by bit.
        const int move = src0 - sc.s.left;
        const int q = move >= 0 ? move / 64 : -((63 - move) / 64);
        const int bit = move - 64 * q;
        const int yEnd = i == rowBlocks - 1 ? r.bottom : r.top + (i + 1) * step;
        for (int y = r.top + i * step; y < yEnd; ++y) {
            // Block k's source row is row0 + k * shift; only the blocks whose
            // row lies in the scratch image copy anything.
            const int row0 = o.row + (y - r.top);
            int kFirst = 0;
            int kEnd = columnBlocks;
            if (o.shift > 0) {
                kFirst = std::max(0, sc.s.top - row0);
                kEnd = std::min(columnBlocks, sc.s.bottom - row0);
            } else {
                kFirst = std::max(0, row0 - sc.s.bottom + 1);
                kEnd = std::min(columnBlocks, row0 - sc.s.top + 1);
            }
            if (kFirst >= kEnd || firstPiece[kFirst] == firstPiece[kEnd]) continue;
            const int jFirst = firstPiece[kFirst];
            const int jEnd = firstPiece[kEnd];
            const int wFirst = pieces[jFirst].word;
            const int wLast = pieces[jEnd - 1].word;
            std::fill(g + wFirst - 1, g + wLast + 2, 0);
            const std::uint8_t* const row0Bytes = sc.base + static_cast<std::ptrdiff_t>(row0) * sc.stride;
            for (int j = jFirst; j < jEnd; ++j) {
                const Piece& piece = pieces[j];
                g[piece.word] |= LoadWord(row0Bytes + piece.offset) & piece.mask;
            }
            // Only the chunks that read a gathered word: t + q in
            // [wFirst - 1, wLast].
            const int tFirst = std::max(0, wFirst - 1 - q);
            const int tEnd = std::min(chunks, wLast - q + 1);
            std::uint8_t* const page = ctx->rows[y];
            for (int t = tFirst; t < tEnd; ++t) {
                const std::uint64_t high = g[t + q];
                const std::uint64_t v = bit == 0 ? high : (high << bit) | (g[t + q + 1] >> (64 - bit));
                if (v == 0) continue;
                std::uint8_t* to = page + a + 8 * t;
                const int bytes = std::min(8, b + 1 - (a + 8 * t));
                if (bytes == 8) {
                    StoreWord(to, LoadWord(to) | v);
                } else {
                    for (int k = 0; k < bytes; ++k) to[k] = static_cast<std::uint8_t>(to[k] | (v >> (56 - 8 * k)));
                }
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

    // One block: the row table, the rows and the line, then a band's pieces,
    // the index of each block's first piece and the gathered row. Only the
    // rows' bytes past the lifted pixels need clearing: the lift writes the
    // rest, the pieces and their index are written before they are read,
    // and the gathered words are cleared row by row.
    const std::size_t tableBytes = sizeof(std::uint8_t*) * static_cast<std::size_t>(H);
    const std::size_t stride = static_cast<std::size_t>(B) + kPad;
    const std::size_t rowsEnd = tableBytes + static_cast<std::size_t>(H) * stride;
    const std::size_t piecesAt = (rowsEnd + alignof(Piece) - 1) / alignof(Piece) * alignof(Piece);
    const int columnBlocks = CeilDiv(r.right - r.left, step);
    const std::size_t pieceCount =
        2 * static_cast<std::size_t>(columnBlocks) + static_cast<std::size_t>(r.right - r.left) / 64 + 2;
    const std::size_t firstAt = piecesAt + pieceCount * sizeof(Piece);
    const std::size_t gatheredAt = (firstAt + (static_cast<std::size_t>(columnBlocks) + 1) * sizeof(int) + 7) / 8 * 8;
    const std::size_t gatheredWords = static_cast<std::size_t>(B) / 8 + 3;
    auto* block = static_cast<std::uint8_t*>(GateAllocate(gatheredAt + gatheredWords * sizeof(std::uint64_t)));
    if (block == nullptr) return false;
    Scratch sc;
    sc.rows = reinterpret_cast<std::uint8_t**>(block);
    for (int y = 0; y < H; ++y) sc.rows[y] = block + tableBytes + static_cast<std::size_t>(y) * stride;
    sc.base = block + tableBytes;
    sc.stride = static_cast<std::ptrdiff_t>(stride);
    sc.rowBytes = B;
    sc.s = {r.left % 8, 0, r.right - 8 * byteOrigin, H};

    LiftRegion(ctx, sc, byteOrigin, stride);
    WriteBlocksBack(ctx, sc, FindOrigin(sc, orientation, step), step, reinterpret_cast<Piece*>(block + piecesAt),
                    reinterpret_cast<int*>(block + firstAt), reinterpret_cast<std::uint64_t*>(block + gatheredAt));
    GateRelease(block);
    return true;
}


}  // namespace vorudizo
