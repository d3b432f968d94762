// The row tests of a band of columns down a vertical line: which rows hold
// ink in the band and which of its columns a run of rows inks, through a
// few masked words of each row.
#ifndef VORUDIZO_BITIMAGE_ROW_BAND_INK_H
#define VORUDIZO_BITIMAGE_ROW_BAND_INK_H

#include <cstdint>
#include <cstring>

#include "bitimage/bit_tables.h"
#include "bitimage/pixel_tests.h"

namespace vorudizo {

// Row marks made before: bit j % 64 of words[j / 64] for row first + j.
struct MarkedRows {
    const std::uint64_t* words = nullptr;
    int first = 0;
};

// The columns [left, right) of rows that are `rowBytes` long. The band's
// bytes are read as up to kMaxWords words from a fixed byte of every row:
// the band's first byte, or an earlier one where the words would pass the
// row's end. A band too wide for them (or a row shorter than them) is
// answered pixel test by pixel test.
class RowBandInk {
public:
    static constexpr int kMaxWords = 4;

    RowBandInk(Rows rows, int rowBytes, int left, int right) : rows_(rows), left_(left), right_(right) {
        if (left >= right) return;
        const int first = left >> 3;
        words_ = (((right - 1) >> 3) - first) / 8 + 1;
        base_ = first;
        if (base_ + 8 * words_ > rowBytes) base_ = rowBytes - 8 * words_;
        if (words_ > kMaxWords || base_ < 0) {
            words_ = 0;
            return;
        }
        std::uint8_t bytes[8 * kMaxWords] = {};
        for (int x = left; x < right; ++x) bytes[(x >> 3) - base_] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
        std::memcpy(masks_, bytes, sizeof masks_);
    }

    // Sets bit i % 64 of marks[i / 64] for each row y0 + i of [y0, y1) that
    // holds ink in the band, as RowHasInk answers, and clears the others
    // (the last word's bits past y1 included).
    void MarkRows(int y0, int y1, std::uint64_t* marks) const {
        switch (words_) {
            case 1: return MarkRowsOf<1>(y0, y1, marks);
            case 2: return MarkRowsOf<2>(y0, y1, marks);
            case 3: return MarkRowsOf<3>(y0, y1, marks);
            case 4: return MarkRowsOf<4>(y0, y1, marks);
            default: return MarkRowsOf<0>(y0, y1, marks);
        }
    }

    // MarkRows for the n rows y .. y + n - 1 (n <= 64) whose bytes start at
    // block[0 .. n - 1], into the bits 0 .. n - 1 of the answer: for a
    // caller that goes down the page a few rows at a time over several
    // bands.
    std::uint64_t MarkBlock(const std::uint8_t* const* block, int n, int y) const {
        switch (words_) {
            case 1: return MarkBlockOf<1>(block, n, y);
            case 2: return MarkBlockOf<2>(block, n, y);
            case 3: return MarkBlockOf<3>(block, n, y);
            case 4: return MarkBlockOf<4>(block, n, y);
            default: return MarkBlockOf<0>(block, n, y);
        }
    }

    // Calls visit(s, e) for each run [s, e) of rows of [y0, y1) that hold
    // ink in the band, in order, until visit returns false.
    template <typename Visit>
    void ForEachInkRun(int y0, int y1, Visit visit) const {
        constexpr int kChunkRows = 4096;
        std::uint64_t marks[kChunkRows / 64];
        int runStart = -1;  // of the open run; -1: none
        for (int c = y0; c < y1; c += kChunkRows) {
            const int e = y1 - c < kChunkRows ? y1 : c + kChunkRows;
            MarkRows(c, e, marks);
            if (!VisitMarkedRuns(MarkedRows{marks, c}, c, e, &runStart, visit)) return;
        }
        if (runStart >= 0) visit(runStart, y1);
    }

    // ForEachInkRun from marks made before, which hold the rows [y0, y1).
    template <typename Visit>
    static void ForEachMarkedRun(const MarkedRows& marks, int y0, int y1, Visit visit) {
        int runStart = -1;
        if (!VisitMarkedRuns(marks, y0, y1, &runStart, visit)) return;
        if (runStart >= 0) visit(runStart, y1);
    }

    // ForEachInkRun that also gives each run's inked columns: visit(s, e,
    // lo, hi) with [lo, hi) the band's columns holding ink in the rows
    // [s, e), each answering as ColumnHasInk (lo = hi = -1: none). One walk
    // down the band, where runs and their columns apart take a second read
    // of every inked row.
    template <typename Visit>
    void ForEachInkRunWithColumns(int y0, int y1, Visit visit) const {
        switch (words_) {
            case 1: return RunsWithColumnsOf<1>(y0, y1, visit);
            case 2: return RunsWithColumnsOf<2>(y0, y1, visit);
            case 3: return RunsWithColumnsOf<3>(y0, y1, visit);
            case 4: return RunsWithColumnsOf<4>(y0, y1, visit);
            default: break;
        }
        ForEachInkRun(y0, y1, [&](int s, int e) {
            int lo = left_;
            while (lo < right_ && ColumnHasInk(rows_, s, e, lo) == 0) ++lo;
            if (lo == right_) return visit(s, e, -1, -1);
            int hi = right_;
            while (ColumnHasInk(rows_, s, e, hi - 1) == 0) --hi;
            return visit(s, e, lo, hi);
        });
    }

private:
    // The runs of the marked rows [c, e) that end inside them, with the run
    // left open by the rows before in *runStart (-1: none) and the one left
    // open here put back there; false once visit has returned false.
    template <typename Visit>
    static bool VisitMarkedRuns(const MarkedRows& marks, int c, int e, int* runStart, Visit visit) {
        for (int k = (c - marks.first) >> 6; marks.first + 64 * k < e; ++k) {
            const int base = marks.first + 64 * k;
            const int valid = e - base < 64 ? e - base : 64;
            const std::uint64_t w = marks.words[k];
            int i = c > base ? c - base : 0;
            while (i < valid) {
                // The next change of state from bit i on; one found past
                // `valid` ends the word, and a run open then goes on.
                const std::uint64_t rest = (*runStart < 0 ? w : ~w) >> i;
                if (rest == 0) break;
                const int j = i + __builtin_ctzll(rest);
                if (j >= valid) break;
                if (*runStart < 0) {
                    *runStart = base + j;
                } else {
                    if (!visit(*runStart, base + j)) return false;
                    *runStart = -1;
                }
                i = j;
            }
        }
        return true;
    }

    template <int kWords>
    std::uint64_t MarkBlockOf(const std::uint8_t* const* block, int n, int y) const {
        std::uint64_t word = 0;
        for (int r = n - 1; r >= 0; --r) {
            bool ink;
            if constexpr (kWords == 0) {
                ink = RowHasInk(rows_, left_, right_, y + r) != 0;
            } else {
                std::uint64_t any = 0;
                for (int i = 0; i < kWords; ++i) {
                    std::uint64_t w;
                    std::memcpy(&w, block[r] + base_ + 8 * i, sizeof w);
                    any |= w & masks_[i];
                }
                ink = any != 0;
            }
            word = 2 * word + static_cast<std::uint64_t>(ink);
        }
        return word;
    }

    // Blank rows and the rows of a run are passed in loops of their own.
    template <int kWords, typename Visit>
    void RunsWithColumnsOf(int y0, int y1, Visit visit) const {
        std::uint64_t w[kWords];
        // Row y's words into w; whether they hold ink in the band.
        const auto load = [&](int y) {
            const std::uint8_t* row = rows_[y] + base_;
            std::uint64_t ink = 0;
            for (int i = 0; i < kWords; ++i) {
                std::memcpy(&w[i], row + 8 * i, sizeof w[i]);
                ink |= w[i] & masks_[i];
            }
            return ink != 0;
        };
        int y = y0;
        for (;;) {
            while (y < y1 && !load(y)) ++y;
            if (y >= y1) return;
            const int start = y;
            std::uint64_t any[kWords];  // the run's rows ORed, unmasked
            for (int i = 0; i < kWords; ++i) any[i] = w[i];
            for (++y; y < y1 && load(y); ++y)
                for (int i = 0; i < kWords; ++i) any[i] |= w[i];
            int lo = -1;
            int hi = -1;
            ColumnsOf<kWords>(any, &lo, &hi);
            if (!visit(start, y, lo, hi)) return;
        }
    }

    // The band's columns [*lo, *hi) set in the rows ORed, or -1, -1.
    template <int kWords>
    void ColumnsOf(const std::uint64_t* any, int* lo, int* hi) const {
        *lo = -1;
        *hi = -1;
        for (int i = 0; i < kWords; ++i) {
            const std::uint64_t ink = PixelOrder(any[i] & masks_[i]);
            if (ink == 0) continue;
            const int x0 = 8 * (base_ + 8 * i);
            if (*lo < 0) *lo = x0 + __builtin_clzll(ink);
            *hi = x0 + 64 - __builtin_ctzll(ink);
        }
    }

    template <int kWords>
    void MarkRowsOf(int y0, int y1, std::uint64_t* marks) const {
        const auto inkAt = [&](int r) -> std::uint64_t {
            if constexpr (kWords == 0) {
                return RowHasInk(rows_, left_, right_, r) != 0;
            } else {
                const std::uint8_t* row = rows_[r] + base_;
                std::uint64_t any = 0;
                for (int i = 0; i < kWords; ++i) {
                    std::uint64_t w;
                    std::memcpy(&w, row + 8 * i, sizeof w);
                    any |= w & masks_[i];
                }
                return any != 0;
            }
        };
        for (int y = y0; y < y1; ++marks) {
            const int end = y1 - y < 64 ? y1 : y + 64;
            std::uint64_t word = 0;
            int r = end - 1;
            for (; r - 3 >= y; r -= 4) {
                word = 2 * word + inkAt(r);
                word = 2 * word + inkAt(r - 1);
                word = 2 * word + inkAt(r - 2);
                word = 2 * word + inkAt(r - 3);
            }
            for (; r >= y; --r) word = 2 * word + inkAt(r);
            *marks = word;
            y = end;
        }
    }

    Rows rows_;
    int left_;
    int right_;
    int base_ = 0;
    int words_ = 0;  // 0: the pixel tests answer
    std::uint64_t masks_[kMaxWords] = {};
};

}  // namespace vorudizo

#endif
