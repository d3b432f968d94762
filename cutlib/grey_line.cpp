// Separable Gaussian blur of a 1-bit line image into grey.
#include "grey_line.h"

#include <algorithm>
#include <cmath>

namespace direvadi {

namespace {

constexpr double kKernelSigmas = 3.0;     // the kernel reaches this many sigmas each way
constexpr double kBlurPerCharSize = 0.045;  // measured on generated pages: 3-5 % read best

}  // namespace

// A negative size counts as 0, and the resulting sigma of 0 makes BlurredGrey skip the blur; size
// 40 gives 1.8 pixels.
double LineBlur(int charSize) { return std::max(charSize, 0) * kBlurPerCharSize; }

std::vector<std::uint8_t> BlurredGrey(const LineImage& image, double sigma) {
    const int w = image.width;
    const int h = image.height;
    std::vector<std::uint8_t> grey(static_cast<size_t>(w) * h, 255);
    if (w <= 0 || h <= 0) return grey;
    // Written as a negation so that a NaN sigma also ends here, before sigma is used as a divisor.
    if (!(sigma > 0)) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (image.ink(x, y)) grey[static_cast<size_t>(y) * w + x] = 0;
            }
        }
        return grey;
    }
    // Sigma 1.8 gives ceil(5.4) = 6, so 13 weights; the minimum of 1 keeps a neighbour on each
    // side for tiny sigmas.
    const int radius = std::max(1, static_cast<int>(std::ceil(kKernelSigmas * sigma)));
    std::vector<float> kernel(2 * radius + 1);
    float total = 0;
    for (int k = -radius; k <= radius; ++k) {
        kernel[k + radius] = static_cast<float>(std::exp(-0.5 * k * k / (sigma * sigma)));
        total += kernel[k + radius];
    }
    // The weights must sum to 1 so that solid ink stays at full ink. They are not rescaled at the
    // edges, where the cut-off part counts as blank.
    for (float& k : kernel) k /= total;

    // Ink share along rows first, then down the columns.
    std::vector<float> along(static_cast<size_t>(w) * h, 0.0f);
    for (int y = 0; y < h; ++y) {
        float* out = &along[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            // Each ink pixel adds its weights to its neighbours, so blank pixels cost nothing; the
            // symmetric kernel makes this equal to gathering.
            if (!image.ink(x, y)) continue;
            const int from = std::max(0, x - radius);
            const int to = std::min(w - 1, x + radius);
            for (int xx = from; xx <= to; ++xx) out[xx] += kernel[xx - x + radius];
        }
    }
    std::vector<float> ink(w);
    for (int y = 0; y < h; ++y) {
        std::fill(ink.begin(), ink.end(), 0.0f);
        const int from = std::max(0, y - radius);
        const int to = std::min(h - 1, y + radius);
        // Adds whole weighted rows into one reused row buffer, reading memory in order instead of
        // striding down each column.
        for (int yy = from; yy <= to; ++yy) {
            const float k = kernel[yy - y + radius];
            const float* in = &along[static_cast<size_t>(yy) * w];
            for (int x = 0; x < w; ++x) ink[x] += k * in[x];
        }
        std::uint8_t* out = &grey[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            // Float rounding can take the sum slightly past 1, which would wrap in the byte below.
            const float clamped = std::min(1.0f, std::max(0.0f, ink[x]));
            out[x] = static_cast<std::uint8_t>(std::lround(255.0f * (1.0f - clamped)));
        }
    }
    return grey;
}

}  // namespace direvadi
