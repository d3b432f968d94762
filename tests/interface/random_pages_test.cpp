// Whole region calls on generated pages that no test draws by hand: noise
// of every density, blocks, strokes and slanted bands, regions that reach
// past the page, every mode and direction. Each call must return a status of
// its own table, leave nothing allocated, and (under the sanitizers) read
// nothing outside the page. Fixed seeds keep failures reproducible.
#include <gtest/gtest.h>

#include <random>

#include "drawn_image.h"
#include "fake_cutlib.h"
#include "base/memory.h"
#include "recording_host.h"
#include "vorudizo.h"

namespace vorudizo {
namespace {

using test::DrawnImage;
using test::RecordingHost;

// Pages up to `largest` pixels a side; from 500 on, lines are found by
// their pitch.
DrawnImage RandomPage(std::mt19937& rng, int largest) {
    std::uniform_int_distribution<int> size(1, largest);
    DrawnImage page(size(rng), size(rng));
    const int w = page.width(), h = page.height();
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_int_distribution<int> x(0, w - 1), y(0, h - 1);
    const int shapes = std::uniform_int_distribution<int>(0, 40)(rng);
    for (int s = 0; s < shapes; ++s) {
        const int x0 = x(rng), y0 = y(rng);
        switch (kind(rng)) {
        case 0: {  // a block
            const int x1 = std::min(w, x0 + 1 + x(rng) / 4), y1 = std::min(h, y0 + 1 + y(rng) / 4);
            page.fill(x0, y0, x1, y1);
            break;
        }
        case 1:  // a rule across or down the page
            if (rng() & 1) {
                page.fill(0, y0, w, std::min(h, y0 + 2));
            } else {
                page.fill(x0, 0, std::min(w, x0 + 2), h);
            }
            break;
        case 2: {  // a slanted band of text-like ink
            const int step = 1 + static_cast<int>(rng() % 30);
            for (int xx = 0; xx < w; ++xx) {
                const int top = y0 + ((rng() & 1) ? xx / step : -xx / step);
                for (int yy = std::max(0, top); yy < std::min(h, top + 12); ++yy)
                    if (rng() % 3 == 0) page.set(xx, yy);
            }
            break;
        }
        default:  // noise
            for (int i = 0; i < w * h / 20; ++i) page.set(x(rng), y(rng));
            break;
        }
    }
    return page;
}

TEST(RandomPages, EveryCallReturnsAKnownStatusAndLeaksNothing) {
    std::mt19937 rng(20261222);
    for (int round = 0; round < 300; ++round) {
        DrawnImage page = RandomPage(rng, round % 10 == 0 ? 700 : 260);
        std::uniform_int_distribution<int> edge(-40, 300);
        Rect region = {edge(rng), edge(rng), edge(rng), edge(rng)};
        if (round % 3 == 0) region = Rect{0, 0, page.width(), page.height()};
        const int direction = static_cast<int>(rng() % 3 == 0 ? rng() % 4 : rng() % 2);
        const int mode = static_cast<int>(rng() % 3);
        test::ResetFakeCut();
        gate::Reset();
        RecordingHost host;
        RegionRequest request = test::MakeRequest(page, region, direction);
        request.callbacks = host.Callbacks();
        const int status = RecogOneRegionEx(&request, mode > 0, mode > 1);
        EXPECT_TRUE(status == 0 || status == RECOG_ANALYSIS_FAILED || status == RECOG_NO_LINE_CLASS ||
                    status == RECOG_TOO_MANY_LINES)
            << "round " << round << " status " << status << "\n" << page.picture();
        EXPECT_EQ(gate::LiveBlocks(), 0) << "round " << round;
        if (HasFailure()) break;
    }
}

TEST(RandomPages, AFailedAllocationAnywhereGives4OrAnAnswerAndLeaksNothing) {
    std::mt19937 rng(1222);
    for (int round = 0; round < 300; ++round) {
        DrawnImage page = RandomPage(rng, round % 10 == 0 ? 700 : 260);
        const int direction = static_cast<int>(rng() % 2);
        test::ResetFakeCut();
        gate::Reset();
        gate::FailRequest(static_cast<std::int64_t>(rng() % 60));
        RecordingHost host;
        RegionRequest request = test::MakeRequest(page, direction);
        request.callbacks = host.Callbacks();
        const int status = RecogOneRegion(&request);
        EXPECT_TRUE(status == 0 || status == RECOG_ANALYSIS_FAILED || status == RECOG_NO_LINE_CLASS ||
                    status == RECOG_TOO_MANY_LINES || status == RECOG_NO_MEMORY)
            << "round " << round << " status " << status;
        EXPECT_EQ(gate::LiveBlocks(), 0) << "round " << round;
        if (HasFailure()) break;
    }
    gate::Reset();
}

}  // namespace
}  // namespace vorudizo
