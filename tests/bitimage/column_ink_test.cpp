// The column ink of a band: the OR of the rows' bytes for every span length
// around the word and 16-byte steps (each row in a buffer that ends with
// the span, so that a read past it shows under the sanitizers), and the
// word-wide run search against a bit-by-bit walk at every start and end
// inside a word.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "bitimage/column_ink.h"

namespace vorudizo {
namespace {

TEST(ColumnInk, OrRowBytesOrsExactlyTheSpansBytes) {
    std::mt19937 random(3);
    constexpr int kRows = 5;
    for (int first = 0; first < 3; ++first) {
        for (int n = 1; n <= 40; ++n) {
            std::vector<std::vector<std::uint8_t>> buffers(kRows, std::vector<std::uint8_t>(first + n));
            std::vector<std::uint8_t*> rows;
            for (auto& b : buffers) {
                for (auto& v : b) v = static_cast<std::uint8_t>(random() & random() & random());
                rows.push_back(b.data());
            }
            std::vector<std::uint8_t> want(n, 0);
            for (const auto& b : buffers)
                for (int k = 0; k < n; ++k) want[k] = static_cast<std::uint8_t>(want[k] | b[first + k]);
            std::vector<std::uint8_t> got(n, 0xA5);
            OrRowBytes(rows.data(), 0, kRows, first, n, got.data());
            ASSERT_EQ(got, want) << "first byte " << first << ", " << n << " bytes";
        }
    }
}

TEST(ColumnInk, RunsAreThoseOfABitByBitWalk) {
    std::mt19937 random(9);
    constexpr int kBits = 200;
    std::vector<std::uint8_t> bits(kBits / 8 + 8);
    for (int density : {0, 10, 50, 90, 100}) {
        for (int i = 0; i < kBits / 8; ++i) {
            std::uint8_t b = 0;
            for (int k = 0; k < 8; ++k)
                if (static_cast<int>(random() % 100) < density) b = static_cast<std::uint8_t>(b | (0x80 >> k));
            bits[i] = b;
        }
        const auto set = [&](int p) { return ((bits[p >> 3] >> (7 - (p & 7))) & 1) != 0; };
        for (int from = 0; from < 70; from += 3) {
            for (int to = from; to <= kBits; to += 7) {
                std::vector<std::pair<int, int>> want;
                for (int p = from; p < to;) {
                    if (!set(p)) {
                        ++p;
                        continue;
                    }
                    const int s = p;
                    while (p < to && set(p)) ++p;
                    want.emplace_back(s, p);
                }
                std::vector<std::pair<int, int>> got;
                ForEachBitRun(bits.data(), from, to, [&](int s, int e) { got.emplace_back(s, e); });
                ASSERT_EQ(got, want) << "density " << density << ", [" << from << ", " << to << ")";
            }
        }
    }
}

}  // namespace
}  // namespace vorudizo
