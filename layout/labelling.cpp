// The bounding boxes of the 8-connected components of a 1-bit Leptonica
// image, from its runs: each row's runs are joined to the runs of the row
// above that touch them (a union-find over runs), then every run widens the
// box of its component. The page-sized reduced images hold a few thousand
// components; run by run this costs a tenth of labelling them pixel by pixel.
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "layout_steps.h"

namespace vorudizo::layout {

namespace {

struct Run {
    int start;  // first pixel
    int end;    // one past the last pixel
    int row;
};

int FindRoot(std::vector<int>& parent, int i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

void Join(std::vector<int>& parent, int a, int b) {
    a = FindRoot(parent, a);
    b = FindRoot(parent, b);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
}

// Appends the runs of one row; Leptonica keeps pixel 0 in the most
// significant bit of each 32-bit word. Pixels past `width` are not read.
void AppendRowRuns(const l_uint32* line, int words, int width, int row, std::vector<Run>* runs) {
    int start = -1;
    for (int w = 0; w < words; ++w) {
        const l_uint32 word = line[w];
        if (start < 0 ? word == 0 : word == ~0u) continue;
        const int base = w * 32;
        for (int bit = 0; bit < 32;) {
            if (start < 0) {
                const l_uint32 ink = word << bit;
                if (ink == 0) break;
                bit += __builtin_clz(ink);
                start = base + bit;
            } else {
                const l_uint32 white = ~word << bit;  // bits shifted in count as ink: the run goes on
                if (white == 0) break;
                bit += __builtin_clz(white);
                runs->push_back(Run{start, base + bit, row});
                start = -1;
            }
        }
    }
    if (start >= 0) runs->push_back(Run{start, words * 32, row});
    // The last word's padding past the width.
    while (!runs->empty() && runs->back().row == row && runs->back().start >= width) runs->pop_back();
    if (!runs->empty() && runs->back().row == row) runs->back().end = std::min(runs->back().end, width);
}

// Pixels of [start, end) of a row that are ink.
int CountInk(const l_uint32* line, int start, int end) {
    int count = 0;
    for (int x = start; x < end;) {
        const int word = x >> 5;
        const int from = x & 31;
        const int to = std::min(32, from + (end - x));
        const l_uint32 bits = (from == 0 ? ~0u : (~0u >> from)) & (to == 32 ? ~0u : ~(~0u >> to));
        count += __builtin_popcount(line[word] & bits);
        x += to - from;
    }
    return count;
}

}  // namespace

void LabelComponentBoxes(Pix* pix, std::vector<Box>* boxes, Pix* mask, std::vector<double>* kept) {
    boxes->clear();
    const int width = pixGetWidth(pix);
    const int height = pixGetHeight(pix);
    const int wpl = pixGetWpl(pix);
    const l_uint32* data = pixGetData(pix);
    std::vector<Run> runs;
    std::vector<int> rowStart(static_cast<size_t>(height) + 1, 0);
    for (int y = 0; y < height; ++y) {
        rowStart[y] = static_cast<int>(runs.size());
        AppendRowRuns(data + static_cast<size_t>(y) * wpl, wpl, width, y, &runs);
    }
    rowStart[height] = static_cast<int>(runs.size());

    std::vector<int> parent(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) parent[i] = static_cast<int>(i);
    for (int y = 1; y < height; ++y) {
        int above = rowStart[y - 1];
        const int aboveEnd = rowStart[y];
        for (int i = rowStart[y]; i < rowStart[y + 1]; ++i) {
            // 8-connected: a run above touches when it reaches one pixel
            // beyond either end.
            while (above < aboveEnd && runs[above].end < runs[i].start) ++above;
            for (int a = above; a < aboveEnd && runs[a].start <= runs[i].end; ++a) Join(parent, i, a);
        }
    }
    std::vector<int> boxOf(runs.size(), -1);
    std::vector<long long> ink, masked;
    const l_uint32* maskData = mask != nullptr ? pixGetData(mask) : nullptr;
    const int maskWpl = mask != nullptr ? pixGetWpl(mask) : 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const int root = FindRoot(parent, static_cast<int>(i));
        const Run& r = runs[i];
        if (boxOf[root] < 0) {
            boxOf[root] = static_cast<int>(boxes->size());
            boxes->push_back(Box{r.start, r.row, r.end, r.row + 1});
            ink.push_back(0);
            masked.push_back(0);
        }
        if (maskData != nullptr) {
            ink[boxOf[root]] += r.end - r.start;
            masked[boxOf[root]] += CountInk(maskData + static_cast<size_t>(r.row) * maskWpl, r.start, r.end);
        }
        Box& b = (*boxes)[boxOf[root]];
        b.left = std::min(b.left, r.start);
        b.right = std::max(b.right, r.end);
        b.bottom = r.row + 1;
    }
    if (kept != nullptr) {
        kept->resize(boxes->size());
        for (size_t b = 0; b < boxes->size(); ++b) {
            (*kept)[b] = ink[b] > 0 ? 1.0 - static_cast<double>(masked[b]) / ink[b] : 1.0;
        }
    }
}

}  // namespace vorudizo::layout
