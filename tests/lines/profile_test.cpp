// Projection profiles: the byte-wise row profile must count exactly the
// pixels of [left, right) and never read the byte at a right edge on a byte
// boundary; the column profiles give their two column orders; the slanted
// profiles follow the slant, skip the entries whose path would leave the
// region (leaving the caller's zeros) and lower the rectangle's far edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "drawn_image.h"
#include "line_expect.h"
#include "lines/profile.h"

namespace vorudizo {

inline bool operator==(const ProfileEntry& a, const ProfileEntry& b) {
    return a.inkCount == b.inkCount && a.inkFirst == b.inkFirst && a.inkEnd == b.inkEnd;
}
inline std::ostream& operator<<(std::ostream& out, const ProfileEntry& e) {
    return out << "{" << e.inkCount << ", " << e.inkFirst << ", " << e.inkEnd << "}";
}

namespace {

using test::ContextFor;
using test::DrawnImage;
using Profile = std::vector<ProfileEntry>;

TEST(RowProfile, CountsOnlyTheSpanAndLocatesItsFirstAndLastInk) {
    // Row 0 is solid ink and lies outside every rectangle below.
    DrawnImage page({
        "################################",
        //0       8       16      24
        "#.#..#.#..........##....#....#..",
    });
    struct Case {
        int left, right;
        ProfileEntry want;
    };
    const Case cases[] = {
        {1, 5, {1, 2, 3}},      // one byte: pixels 0 and 5 are outside
        {3, 5, {0, 3, 3}},      // blank span: first = end = left
        {5, 6, {1, 5, 6}},      // a single pixel
        {1, 8, {3, 2, 8}},      // ink up to the byte's last pixel
        {8, 16, {0, 8, 8}},     // one blank full byte
        {8, 25, {3, 18, 25}},   // first ink in a middle byte, last in the partial byte
        {8, 24, {2, 18, 20}},   // the partial byte's ink at 24 lies at right
        {20, 31, {2, 24, 30}},  // the only ink is in the partial last byte
        {6, 24, {3, 7, 20}},    // right on a byte boundary
        {1, 25, {6, 2, 25}},    // first, middle and last byte all count
        {0, 32, {8, 0, 30}},
        {16, 16, {0, 16, 16}},  // empty span
    };
    for (const Case& c : cases) {
        ProfileEntry entry{};
        BuildRowProfile(page.rows(), &entry, Rect{c.left, 1, c.right, 2});
        EXPECT_EQ(entry, c.want) << "[" << c.left << ", " << c.right << ")";
    }
}

// A row of `width` pixels, density percent of them ink, in a buffer of
// exactly its bytes (the sanitizer build reports a read past one).
std::vector<std::uint8_t> RandomRow(std::mt19937& random, int width, int density) {
    std::vector<std::uint8_t> row((width + 7) / 8, 0);
    for (int x = 0; x < width; ++x)
        if (static_cast<int>(random() % 100) < density) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    return row;
}

// The entry of [left, right) counted pixel by pixel.
ProfileEntry CountedEntry(const std::vector<std::uint8_t>& row, int left, int right) {
    ProfileEntry want{0, left, left};
    for (int x = left; x < right; ++x) {
        if ((row[x >> 3] & (0x80 >> (x & 7))) == 0) continue;
        if (want.inkCount++ == 0) want.inkFirst = x;
        want.inkEnd = x + 1;
    }
    return want;
}

TEST(RowProfile, SpansOfEveryLengthAndOffsetMatchAPixelCount) {
    // Rows of sparse, dense and solid ink, each in a buffer of exactly its
    // bytes; spans from one pixel to the whole row, at every offset within
    // a byte.
    std::mt19937 random(5);
    const int width = 301;
    std::vector<std::vector<std::uint8_t>> buffers;
    for (int density : {0, 3, 50, 97, 100}) buffers.push_back(RandomRow(random, width, density));
    for (auto& row : buffers) {
        std::uint8_t* rows[] = {row.data()};
        for (int trial = 0; trial < 400; ++trial) {
            const int left = static_cast<int>(random() % width);
            const int right = left + static_cast<int>(random() % (width - left + 1));
            const ProfileEntry want = CountedEntry(row, left, right);
            ProfileEntry entry{};
            BuildRowProfile(rows, &entry, Rect{left, 0, right, 1});
            ASSERT_EQ(entry, want) << "[" << left << ", " << right << ")";
        }
    }
}

TEST(RowProfile, WithTheRowLengthKnownNarrowSpansMatchAPixelCountUpToTheRowsEnd) {
    // Rows of exactly their bytes, as above; the profile is told that length
    // and reads narrow spans (up to three words) whole where the row holds
    // them. Every span of up to 200 pixels from every start, so that the
    // words of the last ones reach past the row's end and must not be read.
    std::mt19937 random(11);
    const int width = 333;
    const int bytes = (width + 7) / 8;
    for (int density : {3, 50, 100}) {
        std::vector<std::uint8_t> row = RandomRow(random, width, density);
        std::uint8_t* rows[] = {row.data()};
        for (int left = 0; left < width; ++left) {
            for (int right = left + 1; right <= std::min(width, left + 200); ++right) {
                ProfileEntry entry{};
                BuildRowProfile(rows, &entry, Rect{left, 0, right, 1}, bytes);
                ASSERT_EQ(entry, CountedEntry(row, left, right))
                    << "[" << left << ", " << right << ") density " << density;
            }
        }
    }
}

TEST(RowProfile, RightOnAByteBoundaryDoesNotReadTheNextByte) {
    // Row 0 is exactly two bytes long, so a read of byte 2 leaves the
    // buffer (the sanitizer build reports it); row 1 has ink in byte 2.
    std::vector<std::uint8_t> exact = {0x00, 0x81};
    std::vector<std::uint8_t> inkAfter = {0x10, 0x00, 0xFF};
    std::uint8_t* rows[] = {exact.data(), inkAfter.data()};
    Profile profile(2);
    BuildRowProfile(rows, profile.data(), Rect{0, 0, 16, 2});
    EXPECT_EQ(profile[0], (ProfileEntry{2, 8, 16}));
    EXPECT_EQ(profile[1], (ProfileEntry{1, 3, 4}));
    BuildRowProfile(rows, profile.data(), Rect{9, 0, 16, 2});
    EXPECT_EQ(profile[0], (ProfileEntry{1, 15, 16}));
    EXPECT_EQ(profile[1], (ProfileEntry{0, 9, 9}));
}

TEST(ColumnProfile, BothOrdersStayInsideTheRowsOfTheRect) {
    DrawnImage page({
        "#.##",  // row 0 lies outside the rectangle
        "..#.",
        "#.#.",
        "....",
    });
    const Rect rect{0, 1, 4, 4};
    const Profile leftToRight = {{1, 2, 3}, {0, 1, 1}, {2, 1, 3}, {0, 1, 1}};
    Profile profile(4);
    BuildColumnProfile(page.rows(), profile.data(), rect);
    EXPECT_EQ(profile, leftToRight);
    BuildColumnProfileReversed(page.rows(), profile.data(), rect);
    EXPECT_EQ(profile, Profile(leftToRight.rbegin(), leftToRight.rend()));
}

// The column profile of rect by a pixel count down every column.
Profile CountedColumnProfile(const DrawnImage& page, const Rect& rect) {
    Profile want;
    for (int x = rect.left; x < rect.right; ++x) {
        ProfileEntry e{0, rect.top, rect.top};
        for (int y = rect.top; y < rect.bottom; ++y) {
            if (!page.ink(x, y)) continue;
            if (e.inkCount++ == 0) e.inkFirst = y;
            e.inkEnd = y + 1;
        }
        want.push_back(e);
    }
    return want;
}

void ExpectBothOrdersMatchACount(DrawnImage& page, const Rect& rect) {
    SCOPED_TRACE(testing::Message() << "[" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << ")");
    const Profile want = CountedColumnProfile(page, rect);
    Profile profile(want.size());
    BuildColumnProfile(page.rows(), profile.data(), rect);
    ASSERT_EQ(profile, want);
    BuildColumnProfileReversed(page.rows(), profile.data(), rect);
    ASSERT_EQ(profile, Profile(want.rbegin(), want.rend()));
}

// Rectangles over two chunks of columns (2,048 pixels each) and more than
// 255 rows, cut inside bytes, on a page of sparse ink with a band of blank
// columns, columns whose only ink is in the rectangle's first or last row,
// and a solid block: both orders match a pixel count down every column.
TEST(ColumnProfile, WideAndTallRectanglesMatchAPixelCount) {
    std::mt19937 random(9);
    DrawnImage page(2200, 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 2200; ++x)
            if (random() % 100 == 0 && (x < 1000 || x >= 1100)) page.set(x, y);
    page.fill(1500, 200, 1540, 500);
    const Rect rects[] = {{0, 0, 2200, 600}, {3, 17, 2197, 583}, {2047, 300, 2050, 301}, {5, 0, 13, 600}};
    for (const Rect& rect : rects) {
        page.set(rect.left + 1, rect.top);        // alone in its column
        page.set(rect.right - 2, rect.bottom - 1);
        ExpectBothOrdersMatchACount(page, rect);
    }
}

// Rows are counted 16 at a time and carried into counters emptied every
// 4,080 rows; a block of 16 bytes cut by the rectangle's right edge is read
// in pieces. Dense ink and solid columns taller than 4,080 rows, heights
// off a multiple of 16 and every width of a cut block: both orders match.
TEST(ColumnProfile, TallDenseRectanglesOfEveryBlockWidthMatchAPixelCount) {
    std::mt19937 random(21);
    DrawnImage page(300, 4200);
    for (int y = 0; y < 4200; ++y)
        for (int x = 0; x < 300; ++x)
            if (random() % 3 != 0) page.set(x, y);
    page.fill(9, 0, 11, 4200);      // solid columns 9 and 10
    page.fill(130, 0, 131, 4200);   // a solid column in the second block
    const Rect tall[] = {{0, 0, 300, 4200}, {9, 1, 290, 4198}, {3, 4079, 140, 4097}, {100, 7, 101, 8}};
    for (const Rect& rect : tall) ExpectBothOrdersMatchACount(page, rect);
    // Widths of 1 to 17 bytes from a cut first byte: tails of 1..15 bytes,
    // one whole block, and a whole block with one byte more.
    for (int bytes = 1; bytes <= 17; ++bytes) ExpectBothOrdersMatchACount(page, Rect{5, 0, 8 * bytes - 2, 4131});
}

// The first and last ink rows come from the group of 16 rows that first
// and last inks a column, the last one looked up in bands of 64 groups and
// overwritten by a later band. Columns with one or two pixels at random
// rows of a 4,500-row page (282 groups: five bands, the last one short),
// pixels at every row of a group and in the rectangle's short last group,
// and ink just above and below the rectangle in its own columns and in the
// cut edge bytes: both orders match.
TEST(ColumnProfile, SparseColumnsGetTheirFirstAndLastRowFromAnyGroup) {
    std::mt19937 random(5);
    DrawnImage page(700, 4500);
    for (int x = 0; x < 700; ++x) {
        if (x % 7 == 3) continue;  // blank columns between inked ones
        page.set(x, random() % 4500);
        if (x % 2 == 0) page.set(x, random() % 4500);
    }
    for (int x = 0; x < 16; ++x) page.set(40 + x, 1000 + x);  // every row of group 62
    const Rect rects[] = {{0, 0, 700, 4500}, {37, 9, 661, 4490}, {5, 1003, 300, 1013}};
    for (const Rect& rect : rects) {
        for (const int x : {rect.left, rect.left + 1, rect.right - 1}) {
            if (rect.top > 0) page.set(x, rect.top - 1);
            if (rect.bottom < 4500) page.set(x, rect.bottom);
        }
        page.set(rect.left + 2, rect.bottom - 1);  // the last row, in the short last group
        ExpectBothOrdersMatchACount(page, rect);
    }
}

// A 10-pixel page in which a path of two 4-pixel slices from x = 1 picks
// up ink one row further on in its second slice.
DrawnImage SlantedRowPage() {
    return DrawnImage({
        ".##.......",
        ".......#..",
        "..........",
        "....#.....",
        ".....##...",
        "##########",
    });
}

TEST(SlantedRowProfile, SlicesOfEveryLengthMatchAPixelCountAlongThePath) {
    // Random ink on a page whose width is no multiple of 8, steps from one
    // pixel to wider than the page, both senses, rectangles at every byte
    // offset: each built entry is the pixel count, first and end along its
    // path (which ends at the lowered bottom), and the entries a path would
    // leave the region by stay zero.
    std::mt19937 random(9);
    for (int trial = 0; trial < 150; ++trial) {
        DrawnImage page(90 + static_cast<int>(random() % 300), 12 + static_cast<int>(random() % 30));
        for (int n = static_cast<int>(random() % 600); n > 0; --n)
            page.set(static_cast<int>(random() % page.width()), static_cast<int>(random() % page.height()));
        RegionContext ctx = ContextFor(page);
        const int steps[] = {1, 7, 30, 57, 58, 90, 114, 115, 200, 1000};
        ctx.slantStep = steps[trial % 10];
        ctx.slantSign = trial % 3 == 0 ? 1 : 0;
        const int left = static_cast<int>(random() % 20);
        const int right = page.width() - static_cast<int>(random() % 20);
        Rect rect{left, 0, right, page.height()};
        Profile profile(page.height());
        BuildSlantedRowProfile(&ctx, profile.data(), &rect);
        const bool down = ctx.slantSign == 0;
        const int slices = (right - left + ctx.slantStep - 1) / ctx.slantStep;
        const int shift = slices - 1;
        for (int i = 0; i < page.height(); ++i) {
            const bool built = down ? i < page.height() - shift : i >= shift;
            ProfileEntry want{0, 0, 0};
            if (built) {
                want = {0, left, left};
                for (int x = left; x < right; ++x) {
                    const int y = i + (down ? 1 : -1) * ((x - left) / ctx.slantStep);
                    if (y < 0 || y >= rect.bottom) break;  // the path ends at the lowered bottom
                    if (!page.ink(x, y)) continue;
                    if (want.inkCount++ == 0) want.inkFirst = x;
                    want.inkEnd = x + 1;
                }
            }
            ASSERT_EQ(profile[i], want) << "trial " << trial << ", step " << ctx.slantStep << ", entry " << i;
        }
    }
}

TEST(SlantedRowProfile, FallingPathLowersBottomAndLeavesSkippedEntriesZero) {
    DrawnImage page = SlantedRowPage();
    RegionContext ctx = ContextFor(page);
    ctx.slantStep = 4;
    ctx.slantSign = 0;
    Rect rect{1, 0, 9, 6};
    Profile profile(6);  // the caller's zeros
    BuildSlantedRowProfile(&ctx, profile.data(), &rect);
    // Two slices, so one row of shift: the last entry would run below the
    // region and is skipped; row 5 is never read.
    EXPECT_EQ(rect.bottom, 5);
    const Profile want = {{3, 1, 8}, {0, 1, 1}, {0, 1, 1}, {3, 4, 7}, {0, 1, 1}, {0, 0, 0}};
    EXPECT_EQ(profile, want);
}

TEST(SlantedRowProfile, RisingPathSkipsTheTopEntries) {
    DrawnImage page = SlantedRowPage();
    RegionContext ctx = ContextFor(page);
    ctx.slantStep = 4;
    ctx.slantSign = 1;
    Rect rect{1, 0, 9, 6};
    Profile profile(6);
    BuildSlantedRowProfile(&ctx, profile.data(), &rect);
    EXPECT_EQ(rect.bottom, 6);
    const Profile want = {{0, 0, 0}, {0, 1, 1}, {1, 7, 8}, {1, 4, 5}, {0, 1, 1}, {6, 1, 7}};
    EXPECT_EQ(profile, want);
}

TEST(SlantedProfiles, StepZeroIsStepOne) {
    DrawnImage page({
        "#...",
        ".#..",
        "..#.",
        "...#",
        "....",
        "....",
        "....",
    });
    for (int sign : {0, 1}) {
        RegionContext ctx = ContextFor(page);
        ctx.slantSign = sign;
        Rect rows0{0, 0, 4, 7}, rows1 = rows0, cols0 = rows0, cols1 = rows0;
        Profile r0(7), r1(7), c0(4), c1(4);
        ctx.slantStep = 0;
        BuildSlantedRowProfile(&ctx, r0.data(), &rows0);
        BuildSlantedColumnProfile(&ctx, c0.data(), &cols0);
        ctx.slantStep = 1;
        BuildSlantedRowProfile(&ctx, r1.data(), &rows1);
        BuildSlantedColumnProfile(&ctx, c1.data(), &cols1);
        EXPECT_EQ(r0, r1) << sign;
        EXPECT_EQ(rows0.bottom, rows1.bottom) << sign;
        EXPECT_EQ(c0, c1) << sign;
        EXPECT_EQ(cols0.right, cols1.right) << sign;
    }
    // One-pixel slices: the falling diagonal is one entry of four pixels.
    RegionContext ctx = ContextFor(page);
    Rect rect{0, 0, 4, 7};
    Profile profile(7);
    BuildSlantedRowProfile(&ctx, profile.data(), &rect);
    EXPECT_EQ(rect.bottom, 4);
    EXPECT_EQ(profile[0], (ProfileEntry{4, 0, 4}));
}

// Columns of 8 rows (rows 1..8) in two 4-row slices.
DrawnImage SlantedColumnPage() {
    return DrawnImage({
        "......",
        "....#.",
        "......",
        ".....#",
        "......",
        "...#..",
        "#.....",
        "......",
        "...#.#",
    });
}

TEST(SlantedColumnProfile, LeftwardPathLowersRightAndEndsOnTheLastInkRow) {
    DrawnImage page = SlantedColumnPage();
    const Rect region{0, 1, 6, 9};
    RegionContext ctx = ContextFor(page, region, RECOG_VERTICAL);
    ctx.slantStep = 4;
    ctx.slantSign = 1;
    Rect rect = region;
    Profile profile(6);
    BuildSlantedColumnProfile(&ctx, profile.data(), &rect);
    // The right edge comes down by the one column of shift and the entries
    // count from it: entry 0 is column 4, so column 5 is not profiled.
    EXPECT_EQ(rect.right, 5);
    EXPECT_EQ(rect.left, 0);
    const Profile want = {{3, 1, 8}, {0, 1, 1}, {0, 1, 1}, {1, 6, 6}, {0, 1, 1}, {0, 0, 0}};
    EXPECT_EQ(profile, want);
}

TEST(SlantedColumnProfile, RightwardPathSkipsTheRightmostEntries) {
    DrawnImage page = SlantedColumnPage();
    const Rect region{0, 1, 6, 9};
    RegionContext ctx = ContextFor(page, region, RECOG_VERTICAL);
    ctx.slantStep = 4;
    ctx.slantSign = 0;
    Rect rect = region;
    Profile profile(6);
    BuildSlantedColumnProfile(&ctx, profile.data(), &rect);
    EXPECT_EQ(rect.right, 6);
    const Profile want = {{0, 0, 0}, {2, 1, 8}, {0, 1, 1}, {2, 5, 8}, {0, 1, 1}, {0, 1, 1}};
    EXPECT_EQ(profile, want);
}

TEST(SlantedProfiles, PathLongerThanTheRectLeavesItEmptyNotInverted) {
    DrawnImage page(16, 4);
    page.fill(0, 0, 16, 4);
    RegionContext ctx = ContextFor(page);
    ctx.slantStep = 1;  // 16 slices: 15 rows of shift in a 4-row page
    Rect rows{0, 0, 16, 4};
    Profile profile(4);
    BuildSlantedRowProfile(&ctx, profile.data(), &rows);
    EXPECT_EQ(rows.bottom, rows.top);
    EXPECT_EQ(profile, Profile(4));

    ctx.slantSign = 1;
    ctx.region = Rect{0, 0, 4, 16};
    DrawnImage tall(4, 16);
    ctx.rows = tall.rows();
    Rect columns{0, 0, 4, 16};
    Profile columnProfile(4);
    BuildSlantedColumnProfile(&ctx, columnProfile.data(), &columns);
    EXPECT_EQ(columns.right, columns.left);
    EXPECT_EQ(columnProfile, Profile(4));
}

}  // namespace
}  // namespace vorudizo
