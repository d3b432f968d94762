// Row profiles of generated pages of regular text lines, for the pitch and
// spectrum-path tests: a known period, bands of ink with a text-like rise
// and fall, optional jitter of the band edges and specks of dust in the gaps.
#ifndef VORUDIZO_TESTS_PITCH_GENERATED_PROFILE_H
#define VORUDIZO_TESTS_PITCH_GENERATED_PROFILE_H

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "lines/profile.h"

namespace vorudizo::test {

struct TextPageShape {
    int lines;
    int period;     // rows from one line's start to the next
    int thickness;  // ink rows of a line
    int jitter;     // rows each band edge may move
    int specks;     // rows of dust (1 or 2 pixels) scattered over the gaps
    unsigned seed;
    int left = 40;     // the profiled rectangle's left edge, carried by blank rows
    int inkFrom = 90;  // columns of the ink of a text row
    int inkTo = 1150;
    int peakInk = 300;  // pixels of the densest row of a line
};

struct InkBand {
    int first;  // first ink row
    int end;    // row after the last ink row
};

struct GeneratedProfile {
    std::vector<ProfileEntry> entries;
    std::vector<InkBand> bands;
    int size() const { return static_cast<int>(entries.size()); }
    // Whether a row lies in a band of ink.
    bool InBand(int row) const {
        return std::any_of(bands.begin(), bands.end(), [&](const InkBand& b) { return row >= b.first && row < b.end; });
    }
};

// A margin of one period above the first line and below the last.
inline GeneratedProfile GenerateTextProfile(const TextPageShape& shape) {
    std::mt19937 random(shape.seed);
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    GeneratedProfile page;
    const int rows = (shape.lines + 2) * shape.period;
    page.entries.assign(rows, ProfileEntry{0, shape.left, shape.left});
    for (int i = 0; i < shape.lines; ++i) {
        const int start = (i + 1) * shape.period + between(-shape.jitter, shape.jitter);
        const int end = start + shape.thickness + between(-shape.jitter, shape.jitter);
        page.bands.push_back({start, end});
        const int t = end - start;
        for (int r = start; r < end; ++r) {
            const double rise = std::sin(3.14159265358979 * (r - start + 0.5) / t);
            const int ink = std::max(1, static_cast<int>(shape.peakInk * (0.3 + 0.7 * rise)) + between(-20, 20));
            page.entries[r] = {ink, shape.inkFrom + between(0, 30), shape.inkTo - between(0, 30)};
        }
    }
    for (int k = 0; k < shape.specks; ++k) {
        const int r = between(0, rows - 1);
        if (page.InBand(r) || page.InBand(r - 1) || page.InBand(r + 1)) continue;
        const int x = between(shape.inkFrom, shape.inkTo - 2);
        const int count = between(1, 2);
        page.entries[r] = {count, x, x + count};
    }
    return page;
}

}  // namespace vorudizo::test

#endif
