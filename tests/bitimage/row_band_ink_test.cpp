// The band tests of a vertical line: row marks, runs of inked rows and each
// run's inked columns must answer as the pixel tests do, for bands cut
// inside words, bands moved back from the row's end, the widest band read
// by words and one too wide for them, and row spans that end off a word of
// marks, off a turn of the unrolled loops and across a chunk of marks; marks
// made once over a frame of rows answer for the spans inside it.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "bitimage/pixel_tests.h"
#include "bitimage/row_band_ink.h"
#include "drawn_image.h"

namespace vorudizo {
namespace {

using test::DrawnImage;

constexpr int kWidth = 300;  // 38 bytes a row
constexpr int kHeight = 4300;

// Sparse ink, denser in some stretches of rows, with blank stretches: a
// band of a few columns has blank and inked rows alike.
DrawnImage BandPage() {
    std::mt19937 random(13);
    DrawnImage page(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        const int in = (y / 50) % 3 == 0 ? 4 : (y / 50) % 3 == 1 ? 60 : 0;
        for (int x = 0; x < kWidth && in > 0; ++x)
            if (static_cast<int>(random() % 1000) < in) page.set(x, y);
    }
    page.set(0, 4095);  // a run across the chunk of marks
    page.set(0, 4096);
    page.set(299, 7);   // the last column of the row
    return page;
}

using Runs = std::vector<std::pair<int, int>>;

// The runs a fresh scan of the band gives.
Runs ScannedRuns(const RowBandInk& band, int y0, int y1) {
    Runs runs;
    band.ForEachInkRun(y0, y1, [&](int s, int e) {
        runs.emplace_back(s, e);
        return true;
    });
    return runs;
}

struct Band {
    int left, right;
};
// Cut inside words and bytes, on word edges, single columns, near the
// row's end (the words read from an earlier byte), four words, five.
const Band kBands[] = {{0, 1},     {63, 65},  {64, 128}, {5, 70},   {1, 256},
                       {0, 257},   {290, 300}, {299, 300}, {250, 300}, {200, 300}};
const std::pair<int, int> kSpans[] = {{0, kHeight}, {3, 4}, {5, 68}, {64, 128}, {1, 4298}, {7, 7}, {4090, 4101}};

// check(b, band, y0, y1) for every band of kBands and span of kSpans.
template <typename Check>
void ForEveryBandAndSpan(DrawnImage& page, Check check) {
    const int rowBytes = (kWidth + 7) / 8;
    for (const Band& b : kBands) {
        const RowBandInk band(page.rows(), rowBytes, b.left, b.right);
        for (const auto& [y0, y1] : kSpans) {
            SCOPED_TRACE(testing::Message() << "band [" << b.left << ", " << b.right << ") rows [" << y0 << ", " << y1 << ")");
            check(b, band, y0, y1);
        }
    }
}

TEST(RowBandInk, MarksAndRunsMatchTheRowTest) {
    DrawnImage page = BandPage();
    ForEveryBandAndSpan(page, [&](const Band& b, const RowBandInk& band, int y0, int y1) {
        if (y1 - y0 <= 4096) {
            std::vector<std::uint64_t> marks((y1 - y0 + 63) / 64 + 1, ~std::uint64_t{0});
            band.MarkRows(y0, y1, marks.data());
            for (int i = 0; i < 64 * ((y1 - y0 + 63) / 64); ++i) {
                const bool want = y0 + i < y1 && RowHasInk(page.rows(), b.left, b.right, y0 + i) != 0;
                ASSERT_EQ(((marks[i / 64] >> (i % 64)) & 1) != 0, want) << "row " << y0 + i;
            }
        }
        Runs want;
        for (int y = y0; y < y1; ++y) {
            if (RowHasInk(page.rows(), b.left, b.right, y) == 0) continue;
            if (!want.empty() && want.back().second == y) {
                ++want.back().second;
            } else {
                want.emplace_back(y, y + 1);
            }
        }
        ASSERT_EQ(ScannedRuns(band, y0, y1), want);
    });
}

// Marks made once over a frame of rows answer for any span inside it,
// starting and ending off the frame's words, as a fresh scan of the span.
TEST(RowBandInk, MarkedRunsOfASpanInsideTheFrameMatchAFreshScan) {
    DrawnImage page = BandPage();
    const int rowBytes = (kWidth + 7) / 8;
    constexpr int kFirst = 9;  // the frame's first row
    constexpr int kEnd = 4100;
    const std::pair<int, int> spans[] = {{9, 4100}, {70, 73}, {200, 201}, {140, 1000}, {4000, 4100}, {73, 137}};
    std::vector<std::uint64_t> marks((kEnd - kFirst + 63) / 64);
    for (const Band& b : kBands) {
        const RowBandInk band(page.rows(), rowBytes, b.left, b.right);
        band.MarkRows(kFirst, kFirst + 4096, marks.data());
        band.MarkRows(kFirst + 4096, kEnd, marks.data() + 64);
        for (const auto& [y0, y1] : spans) {
            SCOPED_TRACE(testing::Message() << "band [" << b.left << ", " << b.right << ") rows [" << y0 << ", " << y1 << ")");
            Runs runs;
            RowBandInk::ForEachMarkedRun(MarkedRows{marks.data(), kFirst}, y0, y1, [&](int s, int e) {
                runs.emplace_back(s, e);
                return true;
            });
            ASSERT_EQ(runs, ScannedRuns(band, y0, y1));
        }
    }
}

// Each run comes with the band's columns that hold ink in its rows: the
// runs and their columns match the row and column tests, also for the band
// too wide for the words, and the walk stops when told to.
TEST(RowBandInk, RunsCarryTheColumnsTheColumnTestFinds) {
    DrawnImage page = BandPage();
    ForEveryBandAndSpan(page, [&](const Band& b, const RowBandInk& band, int y0, int y1) {
        std::vector<std::vector<int>> want;
        for (const auto& [s, e] : ScannedRuns(band, y0, y1)) {
            int lo = -1;
            int hi = -1;
            for (int x = b.left; x < b.right; ++x) {
                if (ColumnHasInk(page.rows(), s, e, x) == 0) continue;
                if (lo < 0) lo = x;
                hi = x + 1;
            }
            want.push_back({s, e, lo, hi});
        }
        std::vector<std::vector<int>> got;
        band.ForEachInkRunWithColumns(y0, y1, [&](int s, int e, int lo, int hi) {
            got.push_back({s, e, lo, hi});
            return true;
        });
        ASSERT_EQ(got, want);
        if (want.size() < 2) return;
        got.clear();
        band.ForEachInkRunWithColumns(y0, y1, [&](int s, int e, int lo, int hi) {
            got.push_back({s, e, lo, hi});
            return got.size() < 2;
        });
        EXPECT_EQ(got, std::vector<std::vector<int>>(want.begin(), want.begin() + 2));
    });
}

}  // namespace
}  // namespace vorudizo
