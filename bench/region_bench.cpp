// region_bench: the time of one RecogOneRegion call over a whole page, on
// each sample page and on generated A4 pages of horizontal and vertical
// text, with pixels per second and what the call delivered as counters.
//
// Usage: region_bench [--samples-list FILE] [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "synthetic_page.h"
#include "vorudizo.h"

#ifdef VORUDIZO_BENCH_WITH_SAMPLES
#include "cli_options.h"
#include "page_image.h"
#endif

namespace vorudizo::bench {

namespace {

struct Delivered {
    long long lines = 0;
    long long chars = 0;
};

void CountMark(int, int, int, int, void* user) { ++static_cast<Delivered*>(user)->lines; }

void CountChar(int, int, int, int, int, const CandidateList*, const std::uint8_t*, int, int, void* user,
               std::uint32_t) {
    ++static_cast<Delivered*>(user)->chars;
}

// The library writes into the page (straightening, erased rules), so every
// call gets a fresh copy; the copy is not timed.
void TimeRegionCall(benchmark::State& state, const BenchPage& pristine) {
    BenchPage page = pristine;
    page.Relink();
    Delivered delivered;
    int status = RECOG_OK;
    for (auto _ : state) {
        state.PauseTiming();
        page.bits = pristine.bits;
        delivered = Delivered{};
        RegionRequest request;
        std::memset(&request, 0, sizeof request);
        request.imageWidth = page.width;
        request.imageHeight = page.height;
        request.rows = page.rows.data();
        request.region = Rect{0, 0, page.width, page.height};
        request.direction = page.direction;
        request.callbacks.userData = &delivered;
        request.callbacks.onMark = CountMark;
        request.callbacks.onChar = CountChar;
        state.ResumeTiming();
        status = RecogOneRegion(&request);
        benchmark::DoNotOptimize(status);
    }
    const double pixels = static_cast<double>(page.width) * page.height;
    state.counters["pixels/s"] = benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["lines"] = static_cast<double>(delivered.lines);
    state.counters["chars"] = static_cast<double>(delivered.chars);
    state.counters["status"] = status;
}

void Register(const std::string& name, const BenchPage& page) {
    benchmark::RegisterBenchmark(name.c_str(), [page](benchmark::State& state) { TimeRegionCall(state, page); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

#ifdef VORUDIZO_BENCH_WITH_SAMPLES
// The sample pages as the list file names them, each with its direction.
bool RegisterSamples(const std::string& listPath) {
    cli::Options options;
    const cli::ParseOutcome parsed = cli::ParseArguments({"--list", listPath}, &options);
    if (!parsed.ok) {
        std::fprintf(stderr, "region_bench: %s\n", parsed.error.c_str());
        return false;
    }
    cli::SilenceLeptonica();
    for (const cli::PageJob& job : options.pages) {
        cli::PackedPage loaded;
        std::string detail;
        if (cli::LoadPage(job.path, cli::Binarization::Otsu, &loaded, &detail) != cli::LoadResult::Ok) {
            std::fprintf(stderr, "region_bench: %s: %s\n", job.path.c_str(), detail.c_str());
            return false;
        }
        BenchPage page;
        page.width = loaded.width();
        page.height = loaded.height();
        page.direction = job.direction;
        page.bits = loaded.bytes();
        page.Relink();
        const std::string file = job.path.substr(job.path.find_last_of('/') + 1);
        Register("sample/" + file, page);
    }
    return true;
}
#endif

}  // namespace

}  // namespace vorudizo::bench

int main(int argc, char** argv) {
    using namespace vorudizo::bench;
    benchmark::Initialize(&argc, argv);
    std::string listPath;
#ifdef VORUDIZO_BENCH_WITH_SAMPLES
    listPath = VORUDIZO_SAMPLES_LIST;
#endif
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--samples-list") == 0 && i + 1 < argc) {
            listPath = argv[++i];
        } else {
            std::fprintf(stderr, "region_bench: unknown argument '%s'\n", argv[i]);
            return 2;
        }
    }

    StartParams start = {sizeof(StartParams), 0, 0};
    if (RecogStart(&start) != RECOG_OK) {
        std::fprintf(stderr, "region_bench: RecogStart failed\n");
        return 1;
    }
#ifdef VORUDIZO_BENCH_WITH_SAMPLES
    if (!listPath.empty() && !RegisterSamples(listPath)) return 1;
#endif
    Register("a4_300dpi/horizontal", MakeTextGridPage(kA4Width, kA4Height, RECOG_HORIZONTAL));
    Register("a4_300dpi/vertical", MakeTextGridPage(kA4Width, kA4Height, RECOG_VERTICAL));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return RecogEnd() == RECOG_OK ? 0 : 1;
}
