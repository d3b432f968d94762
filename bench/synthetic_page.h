// Generated pages for the benchmarks: A4 pages at a chosen resolution filled
// with character-sized ink shapes in lines or columns, straight, slanted, of
// mixed sizes with rules, or sparse.
#ifndef VORUDIZO_BENCH_SYNTHETIC_PAGE_H
#define VORUDIZO_BENCH_SYNTHETIC_PAGE_H

#include <cstdint>
#include <vector>

#include "vorudizo.h"

namespace vorudizo::bench {

inline constexpr int kA4Width = 2480;   // pixels at 300 dpi
inline constexpr int kA4Height = 3508;  // pixels at 300 dpi

// A 1-bit page with its row table; copyable so a run can restore it.
struct BenchPage {
    int width = 0;
    int height = 0;
    int direction = RECOG_HORIZONTAL;
    std::vector<std::uint8_t> bits;
    std::vector<std::uint8_t*> rows;

    void Relink();
    int bytesPerRow() const { return (width + 7) / 8; }
};

enum class PageKind {
    Horizontal,   // lines of 10-point characters across the page
    Vertical,     // columns of the same characters, read right to left
    SlantedUp,    // the horizontal page turned 2 degrees anticlockwise
    SlantedDown,  // the horizontal page turned 2 degrees clockwise
    Mixed,        // paragraphs of 7, 10 and 16 points, rules between them, an underlined line
    Sparse,       // a handful of short lines spread over the page
};

const char* PageKindName(PageKind kind);

// A page of `width` x `height` with no ink, its row table linked.
BenchPage BlankPage(int width, int height, int direction);

// Lines of text (horizontal) or columns (vertical) across the whole page at 300 dpi.
BenchPage MakeTextGridPage(int width, int height, int direction);

// An A4 page of `kind` at `dpi`; every length of the drawing scales with it.
BenchPage MakeA4Page(PageKind kind, int dpi);

}  // namespace vorudizo::bench

#endif
