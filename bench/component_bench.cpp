// component_bench: the component steps whose cost must follow the ink, not
// the area: the stacked-line split of a thick column whose ink is many
// small components (each component search used to start again at the
// column's left edge), the punctuation pass over a long, sparse line
// (its component records used to be sized from the line's area), and the
// labelling of a whole A4 page's ink, per run; the form library's line
// search over one underlined line of text (the underline check's band) and
// over a wide box of thick strokes (a frame's sides sought across a line).
//
// Usage: component_bench [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "analysis/stacked_lines.h"
#include "base/memory.h"
#include "punctuation/ink_components.h"
#include "punctuation/mark_array.h"
#include "punctuation/punctuation_marks.h"
#include "zuzezi.h"
#include "bench_context.h"
#include "synthetic_page.h"

namespace vorudizo::bench {
namespace {

void Fill(BenchPage& page, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) page.rows[y][x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
}

// A column candidate `height` rows tall and 300 wide holding specks (too
// small to keep) every 6 pixels: every one is traced, and the search for
// the next starts where the last one began.
void BM_StackedSplitOfASpeckledColumn(benchmark::State& state) {
    const int height = static_cast<int>(state.range(0));
    BenchPage pristine = BlankPage(320, height + 20, RECOG_VERTICAL);
    for (int y = 12; y + 3 < height + 8; y += 6)
        for (int x = 12; x + 3 < 308; x += 6) Fill(pristine, x, y, x + 3, y + 3);
    BenchPage page = pristine;
    page.Relink();
    bool changed = false;
    for (auto _ : state) {
        state.PauseTiming();
        page.bits = pristine.bits;
        RegionContext ctx = WholePageContext(page, RunStraight);
        auto* lines = GateAllocateZeroedArray<LineBox>(1);
        lines[0].left = 10;
        lines[0].top = 10;
        lines[0].right = 310;
        lines[0].bottom = height + 10;
        lines[0].thickness = 300;
        lines[0].length = height;
        int count = 1;
        state.ResumeTiming();
        const SplitOutcome outcome = SplitStackedLines(&ctx, &lines, 0, &count);
        benchmark::DoNotOptimize(outcome);
        changed = outcome.changed();
        state.PauseTiming();
        ReleaseLineArray(&lines, &count);
        state.ResumeTiming();
    }
    state.counters["changed"] = changed;
}
BENCHMARK(BM_StackedSplitOfASpeckledColumn)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// A line `width` pixels long and 60 rows high with two characters and a
// full stop at its start: the rest is blank.
void BM_PunctuationOfALongSparseLine(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    BenchPage page = BlankPage(width, 60, RECOG_HORIZONTAL);
    Fill(page, 20, 0, 60, 60);
    Fill(page, 100, 0, 140, 60);
    Fill(page, 74, 50, 80, 56);
    RegionContext ctx = WholePageContext(page, RunStraight);
    LineBox line{};
    line.right = width;
    line.bottom = 60;
    line.thickness = 60;
    line.length = width;
    int found = 0;
    for (auto _ : state) {
        MarkArray marks;
        InitMarkArray(&marks);
        FindPunctuationMarks(&marks, &ctx, &line, 1);
        found = marks.count;
        ReleaseMarkArray(&marks);
    }
    state.counters["marks"] = found;
}
BENCHMARK(BM_PunctuationOfALongSparseLine)->Arg(20000)->Arg(60000)->Unit(benchmark::kMillisecond);

// The records of a whole A4 page at 300 dpi, as the drawings step labels
// it: arg 0 the benchmark's straight lines of box characters (most runs
// repeat the columns of the run above), 1 the page turned by 2 degrees,
// 2 lines of random ink (few runs repeat).
void BM_LabelAllRecordsOfAnA4Page(benchmark::State& state) {
    BenchPage page;
    if (state.range(0) == 2) {
        page = BlankPage(kA4Width, kA4Height, RECOG_HORIZONTAL);
        std::mt19937 random(7);
        for (int top = 100; top + 40 < kA4Height - 100; top += 60) {
            for (int y = top; y < top + 40; ++y) {
                for (int x = 100; x < kA4Width - 100; ++x) {
                    if (random() % 100 < 35) page.rows[y][x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
                }
            }
        }
    } else {
        page = MakeA4Page(state.range(0) == 0 ? PageKind::Horizontal : PageKind::SlantedUp, 300);
    }
    page.Relink();
    const Rect whole{0, 0, page.width, page.height};
    long long runs = 0;
    int count = 0;
    for (auto _ : state) {
        InkComponent* records = nullptr;
        int capacity = 0;
        if (LabelAllRecords(page.rows.data(), whole, &records, &capacity, &count, page.bytesPerRow()) != 0) {
            state.SkipWithError("no memory");
            break;
        }
        runs = 0;
        for (int i = 0; i < count; ++i) runs += records[i].merged == 0 ? records[i].runCount : 0;
        GateRelease(records);
    }
    state.counters["records"] = count;
    state.counters["runs"] = static_cast<double>(runs);
    state.counters["runs/s"] = benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LabelAllRecordsOfAnA4Page)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// An A4-wide line of box characters (`side` pixels, strokes `stroke`
// thick, 1/10 of a side apart) on a page `width` pixels wide, with an
// underline `rule` rows thick `gap` rows below it; the line's top is row
// `top`.
BenchPage UnderlinedLine(int width, int top, int side, int stroke, int gap, int rule) {
    BenchPage page = BlankPage(width, top + side + gap + rule + top, RECOG_HORIZONTAL);
    const int margin = top;
    int right = margin;
    for (int left = margin; left + side <= width - margin; left += side + side / 10) {
        right = left + side;
        Fill(page, left, top, right, top + stroke);
        Fill(page, left, top + side - stroke, right, top + side);
        Fill(page, left, top, left + stroke, top + side);
        Fill(page, right - stroke, top, right, top + side);
        Fill(page, left, top + side / 2 - stroke / 2, right, top + side / 2 + stroke / 2);
    }
    Fill(page, margin, top + side + gap, right, top + side + gap + rule);
    return page;
}

// One DetectUnderLine call and the release of its list. Arg 0: horizontal
// lines in the band of the underline and the characters' feet at 300 dpi
// (the underline is found); arg 1: vertical lines across the whole line at
// 1,200 dpi, whose strokes are too thick to be lines (nothing is found).
void BM_FormLineSearch(benchmark::State& state) {
    const bool horizontal = state.range(0) == 0;
    BenchPage page = horizontal ? UnderlinedLine(kA4Width, 40, 40, 4, 4, 3) : UnderlinedLine(4 * kA4Width, 160, 160, 16, 16, 12);
    page.Relink();
    const int top = horizontal ? 40 : 160;
    const int side = horizontal ? 40 : 160;
    const Rect search = horizontal ? Rect{0, top + side - 7, page.width, top + side + 4 + 3 + 2}
                                   : Rect{top, top, page.width - top, top + side};
    const int minLength = horizontal ? 2 * side : side * 9 / 10;
    int found = 0;
    for (auto _ : state) {
        ZuzeziLine* lines = nullptr;
        std::int32_t count = 0;
        if (DetectUnderLine(page.rows.data(), page.width, page.height, search, &lines, &count,
                            horizontal ? ZUZEZI_HORIZONTAL : ZUZEZI_VERTICAL, minLength) != ZUZEZI_OK) {
            state.SkipWithError("refused");
            break;
        }
        found = count;
        ReleaseUnderLine(lines);
    }
    state.counters["lines"] = found;
}
BENCHMARK(BM_FormLineSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorudizo::bench

BENCHMARK_MAIN();
