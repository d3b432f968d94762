// region_bench: the time of one RecogOneRegion call over a whole page, on
// each sample page and on generated A4 pages (straight lines and columns,
// slanted both ways, mixed sizes with rules, sparse) at 150 to 1,200 dpi,
// with pixels per second, what the call delivered and the peak memory of a
// call as counters; a page cut into 1,024 regions for the cost per call;
// and, when built with Tesseract, its layout analysis and line finding on
// the same pages. After the run it prints how the time grows with the
// page's area and how the times compare with Tesseract's.
//
// Usage: region_bench [--samples-list FILE] [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifdef VORUDIZO_BENCH_WITH_TESSERACT
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#endif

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

RegionRequest MakeRequest(BenchPage* page, Rect region, Delivered* delivered) {
    RegionRequest request;
    std::memset(&request, 0, sizeof request);
    request.imageWidth = page->width;
    request.imageHeight = page->height;
    request.rows = page->rows.data();
    request.region = region;
    request.direction = page->direction;
    request.callbacks.userData = delivered;
    request.callbacks.onMark = CountMark;
    request.callbacks.onChar = CountChar;
    return request;
}

// Kilobytes of a /proc/self/status field ("VmHWM", "VmRSS"); -1 when unreadable.
long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
    return -1;
}

// Resident memory that one call over the whole page added at its peak, in
// bytes: free heap pages are handed back and the kernel's high-water mark is
// reset just before the call (Linux' clear_refs "5"), so what the call
// allocates and touches shows as growth; buffers the library keeps from an
// earlier call are not counted. -1 where that is not available.
double PeakCallBytes(const BenchPage& pristine) {
    BenchPage page = pristine;
    page.Relink();
    Delivered delivered;
    RegionRequest request = MakeRequest(&page, Rect{0, 0, page.width, page.height}, &delivered);
    RecogOneRegion(&request);  // the first call grows the library's lasting buffers
    page.bits = pristine.bits;
    request = MakeRequest(&page, Rect{0, 0, page.width, page.height}, &delivered);
    malloc_trim(0);  // freed heap pages leave, so the call's blocks show as new resident pages
    std::ofstream reset("/proc/self/clear_refs");
    if (!(reset << "5" << std::flush)) return -1;
    const long before = StatusKilobytes("VmRSS");
    RecogOneRegion(&request);
    const long peak = StatusKilobytes("VmHWM");
    if (before < 0 || peak < 0) return -1;
    return 1024.0 * static_cast<double>(peak - before);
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
        RegionRequest request = MakeRequest(&page, Rect{0, 0, page.width, page.height}, &delivered);
        state.ResumeTiming();
        status = RecogOneRegion(&request);
        benchmark::DoNotOptimize(status);
    }
    const double pixels = static_cast<double>(page.width) * page.height;
    state.counters["pixels/s"] = benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["lines"] = static_cast<double>(delivered.lines);
    state.counters["chars"] = static_cast<double>(delivered.chars);
    state.counters["status"] = status;
    const double peak = PeakCallBytes(pristine);
    // Peak memory of one call against the page's own bytes.
    if (peak >= 0) state.counters["peak/page"] = peak / static_cast<double>(pristine.bits.size());
}

// The page cut into a grid of `side` x `side` regions, one call each; the
// time is given per call.
void TimeRegionGrid(benchmark::State& state, const BenchPage& pristine, int side) {
    BenchPage page = pristine;
    page.Relink();
    Delivered delivered;
    int failed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        page.bits = pristine.bits;
        delivered = Delivered{};
        state.ResumeTiming();
        for (int gy = 0; gy < side; ++gy) {
            for (int gx = 0; gx < side; ++gx) {
                const Rect region{page.width * gx / side, page.height * gy / side, page.width * (gx + 1) / side,
                                  page.height * (gy + 1) / side};
                RegionRequest request = MakeRequest(&page, region, &delivered);
                if (RecogOneRegion(&request) != RECOG_OK) ++failed;
            }
        }
    }
    state.counters["calls"] = side * side;
    state.counters["s/call"] =
        benchmark::Counter(side * side, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["lines"] = static_cast<double>(delivered.lines);
    state.counters["failed"] = failed;
}

void Register(const std::string& name, const BenchPage& page) {
    benchmark::RegisterBenchmark(name.c_str(), [page](benchmark::State& state) { TimeRegionCall(state, page); })
        ->Unit(benchmark::kMillisecond);
}

// Generated pages are drawn when a benchmark first needs them, so a filtered
// run does not draw the 1,200 dpi pages it leaves out.
const BenchPage& GeneratedPage(PageKind kind, int dpi) {
    static std::map<std::pair<int, int>, std::unique_ptr<BenchPage>> pages;
    auto& slot = pages[{static_cast<int>(kind), dpi}];
    if (!slot) slot = std::make_unique<BenchPage>(MakeA4Page(kind, dpi));
    return *slot;
}

constexpr PageKind kKinds[] = {PageKind::Horizontal, PageKind::Vertical, PageKind::SlantedUp,
                               PageKind::SlantedDown, PageKind::Mixed,    PageKind::Sparse};
constexpr int kDpis[] = {150, 300, 600, 1200};

std::string PageName(PageKind kind, int dpi) {
    return std::string("a4/") + PageKindName(kind) + "/" + std::to_string(dpi) + "dpi";
}

#ifdef VORUDIZO_BENCH_WITH_TESSERACT
// Tesseract on the same page: its layout analysis (blocks, then lines) or,
// with the page taken as one block of text, its line finding alone.
void TimeTesseract(benchmark::State& state, PageKind kind, int dpi, bool wholeLayout) {
    const BenchPage& page = GeneratedPage(kind, dpi);
    Pix* pix = pixCreate(page.width, page.height, 1);
    l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    for (int y = 0; y < page.height; ++y) std::memcpy(data + y * wpl, page.rows[y], page.bytesPerRow());
    pixEndianByteSwap(pix);  // Leptonica keeps 1-bit rows in native 32-bit words
    pixSetResolution(pix, dpi, dpi);
    tesseract::TessBaseAPI api;
    api.InitForAnalysePage();
    const bool vertical = page.direction == RECOG_VERTICAL;
    api.SetPageSegMode(wholeLayout ? tesseract::PSM_AUTO_ONLY
                                   : (vertical ? tesseract::PSM_SINGLE_BLOCK_VERT_TEXT : tesseract::PSM_SINGLE_BLOCK));
    int lines = 0;
    for (auto _ : state) {
        api.SetImage(pix);
        tesseract::PageIterator* it = api.AnalyseLayout();
        state.PauseTiming();
        lines = 0;
        if (it != nullptr) {
            do {
                ++lines;
            } while (it->Next(tesseract::RIL_TEXTLINE));
            delete it;
        }
        state.ResumeTiming();
    }
    state.counters["lines"] = lines;
    api.End();
    pixDestroy(&pix);
}
#endif

// Collects the processor time of each benchmark (the median when
// repetitions ran) for the summary after the run. Processor time rather
// than wall time: on a shared machine a pinned run's wall time includes the
// other programs' turns on its core.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Colour only on a terminal; the library's own flag does not reach a reporter of ours.
    SummaryReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.function_name;
            const double seconds = run.GetAdjustedCPUTime() / 1e3;  // the benchmarks' unit is ms
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") medians_[name] = seconds;
            } else if (singles_.find(name) == singles_.end()) {
                singles_[name] = seconds;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Median when there is one, else the first run; -1 when it did not run.
    double Seconds(const std::string& name) const {
        auto m = medians_.find(name);
        if (m != medians_.end()) return m->second;
        auto s = singles_.find(name);
        return s != singles_.end() ? s->second : -1.0;
    }

private:
    std::map<std::string, double> medians_, singles_;
};

void PrintSummary(const SummaryReporter& reporter) {
    std::printf("\nGrowth with the page's area (time ~ area^k):\n");
    for (PageKind kind : kKinds) {
        std::string line;
        for (std::size_t i = 0; i + 1 < std::size(kDpis); ++i) {
            const double a = reporter.Seconds(PageName(kind, kDpis[i]));
            const double b = reporter.Seconds(PageName(kind, kDpis[i + 1]));
            if (a <= 0 || b <= 0) continue;
            const double area = (static_cast<double>(kDpis[i + 1]) / kDpis[i]) * (static_cast<double>(kDpis[i + 1]) / kDpis[i]);
            char part[64];
            std::snprintf(part, sizeof part, "  %d->%d dpi k=%.2f", kDpis[i], kDpis[i + 1], std::log(b / a) / std::log(area));
            line += part;
        }
        const double a = reporter.Seconds(PageName(kind, 300)), b = reporter.Seconds(PageName(kind, 1200));
        if (a > 0 && b > 0) {
            char part[64];
            std::snprintf(part, sizeof part, "  300->1200 dpi k=%.2f", std::log(b / a) / std::log(16.0));
            line += part;
        }
        if (!line.empty()) std::printf("  %-12s%s\n", PageKindName(kind), line.c_str());
    }
#ifdef VORUDIZO_BENCH_WITH_TESSERACT
    std::printf("\nTesseract's time over this library's on the same page:\n");
    for (PageKind kind : {PageKind::Horizontal, PageKind::Vertical}) {
        const double ours = reporter.Seconds(PageName(kind, 300));
        const double layout = reporter.Seconds(std::string("tesseract/layout/") + PageKindName(kind) + "/300dpi");
        const double lines = reporter.Seconds(std::string("tesseract/lines/") + PageKindName(kind) + "/300dpi");
        if (ours <= 0) continue;
        if (layout > 0) std::printf("  %-12s layout analysis %.1fx", PageKindName(kind), layout / ours);
        if (lines > 0) std::printf("  line finding %.1fx", lines / ours);
        if (layout > 0 || lines > 0) std::printf("\n");
    }
#endif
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
    for (PageKind kind : kKinds) {
        for (int dpi : kDpis) {
            benchmark::RegisterBenchmark(PageName(kind, dpi).c_str(),
                                         [kind, dpi](benchmark::State& state) {
                                             TimeRegionCall(state, GeneratedPage(kind, dpi));
                                         })
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark("a4/horizontal/300dpi/1024_regions",
                                 [](benchmark::State& state) {
                                     TimeRegionGrid(state, GeneratedPage(PageKind::Horizontal, 300), 32);
                                 })
        ->Unit(benchmark::kMillisecond);
    // The same grid over a page without ink: the fixed cost of a call alone.
    benchmark::RegisterBenchmark("a4/blank/300dpi/1024_regions",
                                 [](benchmark::State& state) {
                                     BenchPage blank = GeneratedPage(PageKind::Horizontal, 300);
                                     std::fill(blank.bits.begin(), blank.bits.end(), 0);
                                     TimeRegionGrid(state, blank, 32);
                                 })
        ->Unit(benchmark::kMillisecond);
#ifdef VORUDIZO_BENCH_WITH_TESSERACT
    for (PageKind kind : {PageKind::Horizontal, PageKind::Vertical}) {
        for (bool whole : {true, false}) {
            const std::string name =
                std::string("tesseract/") + (whole ? "layout/" : "lines/") + PageKindName(kind) + "/300dpi";
            benchmark::RegisterBenchmark(name.c_str(),
                                         [kind, whole](benchmark::State& state) {
                                             TimeTesseract(state, kind, 300, whole);
                                         })
                ->Unit(benchmark::kMillisecond);
        }
    }
#endif
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter);
    benchmark::Shutdown();
    return RecogEnd() == RECOG_OK ? 0 : 1;
}
