// The context a step benchmark hands the library's internal steps: the
// whole page as the region, with the start-of-call measurements and the
// run state the step expects.
#ifndef VORUDIZO_BENCH_CONTEXT_H
#define VORUDIZO_BENCH_CONTEXT_H

#include <cstdint>
#include <cstring>

#include "base/region_context.h"
#include "synthetic_page.h"

namespace vorudizo::bench {

inline RegionContext WholePageContext(BenchPage& page, std::uint16_t flags) {
    RegionContext ctx;
    std::memset(&ctx, 0, sizeof ctx);
    ctx.imageWidth = page.width;
    ctx.imageHeight = page.height;
    ctx.rows = page.rows.data();
    ctx.region = Rect{0, 0, page.width, page.height};
    ctx.direction = page.direction;
    ctx.flags = flags;
    ctx.charSize = kStartCharSize;
    ctx.lineGap = kStartLineGap;
    return ctx;
}

}  // namespace vorudizo::bench

#endif
