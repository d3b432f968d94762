// Generated pages for the benchmarks: an A4 page at 300 dpi filled with a
// regular grid of character-sized ink shapes in lines or columns.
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

// Lines of text (horizontal) or columns (vertical) across the whole page.
BenchPage MakeTextGridPage(int width, int height, int direction);

}  // namespace vorudizo::bench

#endif
