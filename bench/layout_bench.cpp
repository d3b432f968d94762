// layout_bench: the time of LayoutFindBlocks over generated A4 pages at
// 300 dpi, a horizontal page (heading, two columns, a picture with its
// caption, running head and page number) and a vertical one (a frame, ruled
// columns, a drawing with a horizontal caption), with the blocks found; and
// over page images given with --page (read through the tool's loader).
//
// Usage: layout_bench [--page IMAGE]... [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <cstring>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "layout_pages.h"
#include "synthetic_page.h"
#include "vorudizo_layout.h"

#ifdef VORUDIZO_BENCH_WITH_SAMPLES
#include "page_image.h"
#endif

namespace vorudizo::bench {

namespace {

using test::LayoutPageBuilder;

// Draws the horizontal page on a fixed layout, so block counts can be compared between runs. The
// second column, the ellipse and its caption take their places from the first column's width, so
// they move together when that changes.
LayoutPageBuilder HorizontalPage() {
    LayoutPageBuilder b(kA4Width, kA4Height, 1);
    b.AddText(200, 120, RECOG_HORIZONTAL, 1, 20, 36, 12, 4);
    b.AddText(640, 260, RECOG_HORIZONTAL, 1, 10, 96, 20, 10);
    // Width of 22 characters, each 40 pixels plus a gap of 4: 968. The second column therefore
    // starts at 200 + 968 + 120 = 1288.
    const int column = 22 * 44;
    b.AddText(200, 480, RECOG_HORIZONTAL, 44, 22, 40, 24, 4, 9);
    b.AddText(200 + column + 120, 480, RECOG_HORIZONTAL, 18, 22, 40, 24, 4);
    b.AddFilledEllipse(Rect{200 + column + 120, 1720, 200 + column + 120 + 600, 2320});
    b.AddText(200 + column + 120 + 660, 1900, RECOG_HORIZONTAL, 4, 6, 30, 10, 3, 2);
    b.AddText(200 + column + 120, 2440, RECOG_HORIZONTAL, 14, 22, 40, 24, 4, 5);
    b.AddText(1200, 3400, RECOG_HORIZONTAL, 1, 3, 36, 12, 3);
    return b;
}

LayoutPageBuilder VerticalPage() {
    LayoutPageBuilder b(kA4Width, kA4Height, 2);
    b.AddFrame(Rect{160, 200, 2320, 3300}, 10);
    // Distance from one text column to the next: 50 for the characters and 60 for the gap. It must
    // agree with the sizes passed to AddText below, or the rules run through the characters.
    const int pitch = 50 + 60;
    b.AddText(1080, 300, RECOG_VERTICAL, 11, 52, 50, 60, 6, 30);
    // Each rule is 4 pixels wide in the middle of a gap: for k = 1 it covers 1158 to 1162, and the
    // gap runs from 1130 to 1190. Eleven columns have ten gaps, hence k from 1 to 10.
    for (int k = 1; k < 11; ++k) b.Fill(Rect{1080 + k * pitch - 32, 260, 1080 + k * pitch - 28, 3240});
    b.AddLineArt(Rect{260, 400, 960, 1400}, 8);
    b.AddText(300, 1460, RECOG_HORIZONTAL, 3, 16, 36, 14, 3, 7);
    b.AddText(1180, 3360, RECOG_HORIZONTAL, 1, 3, 36, 12, 3);
    return b;
}

// The release is timed along with the search. The counters show the last iteration, and a failing
// call does not stop the run but appears in `status`. A `trueBlocks` of 0 means the right count is
// unknown and drops that counter.
void TimePage(benchmark::State& state, const LayoutPage& page, double trueBlocks) {
    int status = LAYOUT_OK;
    int blocks = 0;
    for (auto _ : state) {
        LayoutResult result{};
        status = LayoutFindBlocks(&page, &result);
        blocks = result.blockCount;
        LayoutReleaseBlocks(&result);
        benchmark::DoNotOptimize(status);
    }
    state.counters["blocks"] = blocks;
    if (trueBlocks > 0) state.counters["true_blocks"] = trueBlocks;
    state.counters["status"] = status;
}

void TimeLayout(benchmark::State& state, const LayoutPageBuilder& builder) {
    TimePage(state, builder.page(), static_cast<double>(builder.blocks().size()));
}

}  // namespace

}  // namespace vorudizo::bench

int main(int argc, char** argv) {
    using namespace vorudizo::bench;
    std::vector<std::string> images;
    // Arguments not taken here are moved down over the removed ones, with argv[0] kept: `--page
    // a.png --benchmark_filter=x` leaves the filter at argv[1] and argc at 2.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--page") == 0 && i + 1 < argc) {
            images.push_back(argv[++i]);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
#ifdef VORUDIZO_BENCH_WITH_SAMPLES
    // Sized once and static, because the registered lambdas keep only an index and read the page
    // when the benchmark runs.
    static std::vector<vorudizo::cli::PackedPage> loaded(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        std::string detail;
        if (vorudizo::cli::LoadPage(images[i], vorudizo::cli::Binarization::Otsu, &loaded[i], &detail) !=
            vorudizo::cli::LoadResult::Ok) {
            std::fprintf(stderr, "layout_bench: %s\n", detail.c_str());
            return 2;
        }
        const std::string name = "layout_page/" + std::filesystem::path(images[i]).filename().string();
        benchmark::RegisterBenchmark(name.c_str(), [i](benchmark::State& s) {
            const LayoutPage page{loaded[i].width(), loaded[i].height(), loaded[i].rows()};
            TimePage(s, page, 0);
        })->Unit(benchmark::kMillisecond)->UseRealTime();
    }
#else
    if (!images.empty()) {
        std::fprintf(stderr, "layout_bench: --page needs the tool's image loader, which is not built\n");
        return 2;
    }
#endif
    // Static, so the captureless lambdas below can reach the pages; both are drawn even when a
    // filter leaves them out.
    static const auto horizontal = HorizontalPage();
    static const auto vertical = VerticalPage();
    benchmark::RegisterBenchmark("layout_a4_300dpi/horizontal", [](benchmark::State& s) { TimeLayout(s, horizontal); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("layout_a4_300dpi/vertical", [](benchmark::State& s) { TimeLayout(s, vertical); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
