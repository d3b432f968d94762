// slant_bench: the slant search over a whole generated A4 page, and the
// slant table it builds, at 300 and 1,200 dpi. On a straight page the
// search finds no slant and still measures every trial, which is what a
// large page pays when its lines merge before the search (one call each
// time the driver asks). `faults` is the minor page faults per call: pages
// the allocator had to map afresh, each zeroed by the kernel on first touch.
//
// Usage: slant_bench [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstring>

#include "base/region_context.h"
#include "lines/line_finding.h"
#include "lines/slant_search.h"
#include "bench_context.h"
#include "synthetic_page.h"

namespace vorudizo::bench {
namespace {

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void CountFaults(benchmark::State& state, long before) {
    if (state.iterations() == 0) return;
    state.counters["faults"] = static_cast<double>(MinorFaults() - before) / static_cast<double>(state.iterations());
}

// Arguments: page kind (PageKind's order), dpi.
void BM_SlantSearch(benchmark::State& state) {
    BenchPage page = MakeA4Page(static_cast<PageKind>(state.range(0)), static_cast<int>(state.range(1)));
    const RegionContext ctx = WholePageContext(page, RunUnsettled);
    int found = 0;
    const long faults = MinorFaults();
    for (auto _ : state) {
        int sense = 0;
        int step = 0;
        found += SearchSlant(ctx, 1, &sense, &step);
        benchmark::DoNotOptimize(step);
    }
    CountFaults(state, faults);
    state.SetLabel(PageKindName(static_cast<PageKind>(state.range(0))));
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    state.counters["pixels"] = benchmark::Counter(static_cast<double>(page.width) * page.height,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SlantTable(benchmark::State& state) {
    BenchPage page = MakeA4Page(static_cast<PageKind>(state.range(0)), static_cast<int>(state.range(1)));
    const RegionContext ctx = WholePageContext(page, RunUnsettled);
    const long faults = MinorFaults();
    for (auto _ : state) {
        SlantTable table;
        if (!BuildSlantTable(ctx, kSteepestSlantStep, &table)) {
            state.SkipWithError("no memory for the slant table");
            break;
        }
        benchmark::DoNotOptimize(table.block);
        ReleaseSlantTable(&table);
    }
    CountFaults(state, faults);
    state.SetLabel(PageKindName(static_cast<PageKind>(state.range(0))));
}

void PageArgs(benchmark::internal::Benchmark* b) {
    for (PageKind kind : {PageKind::Horizontal, PageKind::Vertical, PageKind::SlantedUp})
        for (int dpi : {300, 1200}) b->Args({static_cast<int>(kind), dpi});
}

BENCHMARK(BM_SlantSearch)->Apply(PageArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlantTable)->Apply(PageArgs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorudizo::bench

BENCHMARK_MAIN();
