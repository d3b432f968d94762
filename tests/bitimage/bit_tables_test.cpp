// The bit tables: the load hook has built them before any test runs, and
// the corner values the pixel tests rely on hold.
#include <gtest/gtest.h>

#include "bitimage/bit_tables.h"

namespace vorudizo {
namespace {

TEST(BitTables, BuiltAtLoadWithTheCornerValues) {
    // No InitBitTables call here: the load hook must have run.
    EXPECT_EQ(HeadMask[0], 0xFF);
    EXPECT_EQ(TailMask[0], 0x00);
    EXPECT_EQ(HeadMask[7], 0x01);
    EXPECT_EQ(TailMask[7], 0xFE);
    EXPECT_EQ(PopCount[0xFF], 8);
    EXPECT_EQ(LeadingBlank[0x01], 7);
    EXPECT_EQ(TrailingBlank[0x80], 7);
    EXPECT_EQ(LeadingBlank[0], 0);
    EXPECT_EQ(TrailingBlank[0], 0);
}

TEST(BitTables, EveryEntryAgreesWithItsPixelDefinition) {
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(HeadMask[n] ^ TailMask[n], 0xFF) << n;
        EXPECT_EQ(PixelMask[n] & PixelClearMask[n], 0) << n;
        EXPECT_EQ(PixelMask[n] | PixelClearMask[n], 0xFF) << n;
        EXPECT_EQ(PixelMask[n], 0x80 >> n) << n;
    }
    for (int v = 1; v < 256; ++v) {
        EXPECT_EQ(PopCount[v], __builtin_popcount(v)) << v;
        EXPECT_EQ(LeadingBlank[v], __builtin_clz(v) - 24) << v;
        EXPECT_EQ(TrailingBlank[v], __builtin_ctz(v)) << v;
    }
}

}  // namespace
}  // namespace vorudizo
