// The exported calls of the layout library: refused requests, empty pages,
// the direction of drawn regions, and failed allocations, which must give
// LAYOUT_NO_MEMORY with nothing handed out (and, under the sanitizer,
// nothing leaked), whichever allocation fails.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <cstdlib>
#include <new>

#include "drawn_image.h"
#include "layout_pages.h"
#include "vorudizo_layout.h"

namespace {

// Armed, the N-th allocation from here on fails: through operator new for
// the library's own containers, through Leptonica's image allocator for
// its images.
long gAllocationsLeft = -1;  // -1: never fail

// The counter stays at 0 once it gets there, so every later request fails too. With 2, two
// allocations succeed and the third and all after it fail, until the test sets the counter back to
// -1.
bool ShouldFail() {
    if (gAllocationsLeft < 0) return false;
    if (gAllocationsLeft == 0) return true;
    --gAllocationsLeft;
    return false;
}

// Reports failure by a null return, as C code expects, where operator new throws. Both draw on the
// same counter, so one sweep covers the two kinds in the order they are requested.
void* LeptonicaAlloc(size_t size) { return ShouldFail() ? nullptr : std::malloc(size); }
void LeptonicaFree(void* p) { std::free(p); }

}  // namespace

// Replaces the global operator for the whole test program, gtest included, so the counter must be
// armed only around the call under test. A size of 0 becomes 1 because malloc(0) may return null,
// which would look like a failure.
void* operator new(size_t size) {
    if (ShouldFail()) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Memory from the replaced operator new comes from malloc, so both forms of delete must give it
// back with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace vorudizo::test {
namespace {

// The page only borrows the image's row pointers, so the image must outlive it.
LayoutPage PageOf(DrawnImage& image) {
    return LayoutPage{image.width(), image.height(), const_cast<const std::uint8_t* const*>(image.rows())};
}

TEST(LayoutInterface, RefusesUnusableRequests) {
    DrawnImage image(16, 16);
    LayoutPage good = PageOf(image);
    std::vector<const std::uint8_t*> withNull(image.rows(), image.rows() + image.height());
    // A single null among 16 row pointers is enough for the page to be refused.
    withNull[5] = nullptr;
    const LayoutPage bad[] = {
        {0, 16, good.rows}, {16, -1, good.rows}, {16, 16, nullptr}, {16, 16, withNull.data()}};
    // Starts with a count of 3 and a non-null pointer that is no block array, so the checks below
    // show that a refused call empties the result itself.
    LayoutResult result{3, reinterpret_cast<LayoutBlock*>(&image)};
    EXPECT_EQ(LayoutFindBlocks(nullptr, &result), LAYOUT_BAD_REQUEST);
    EXPECT_EQ(result.blockCount, 0);
    EXPECT_EQ(result.blocks, nullptr);
    EXPECT_EQ(LayoutFindBlocks(&good, nullptr), LAYOUT_BAD_REQUEST);
    int32_t direction = 7;
    const Rect all{0, 0, 16, 16};
    EXPECT_EQ(LayoutFindDirection(&good, nullptr, &direction), LAYOUT_BAD_REQUEST);
    EXPECT_EQ(LayoutFindDirection(&good, &all, nullptr), LAYOUT_BAD_REQUEST);
    for (const LayoutPage& page : bad) {
        EXPECT_EQ(LayoutFindBlocks(&page, &result), LAYOUT_BAD_REQUEST);
        EXPECT_EQ(LayoutFindDirection(&page, &all, &direction), LAYOUT_BAD_REQUEST);
    }
    LayoutReleaseBlocks(nullptr);
}

// The dot at column 1, row 1 must give the rectangle 1, 1, 2, 2, as right and bottom are
// exclusive.
TEST(LayoutInterface, BlankPageHasNoBlocksAndOneDotIsOne) {
    DrawnImage blank(300, 200);
    DrawnImage dot({"...", ".#."});
    const struct {
        DrawnImage* image;
        int blocks;
    } cases[] = {{&blank, 0}, {&dot, 1}};
    for (const auto& c : cases) {
        const LayoutPage page = PageOf(*c.image);
        LayoutResult result{};
        ASSERT_EQ(LayoutFindBlocks(&page, &result), LAYOUT_OK);
        ASSERT_EQ(result.blockCount, c.blocks);
        if (c.blocks == 1) {
            const Rect r = result.blocks[0].rect;
            EXPECT_TRUE(r.left == 1 && r.top == 1 && r.right == 2 && r.bottom == 2);
        }
        LayoutReleaseBlocks(&result);
        EXPECT_EQ(result.blocks, nullptr);
    }
}

// Regions drawn with the generator's glyphs, each with its direction.
struct DirectionCase {
    // Becomes part of the gtest test name, so it may hold only letters, digits and underscores.
    const char* name;
    int direction;
    int lines, cells, cell, lineGap, charGap;
};

// The outline alone must not decide the direction: 12 vertical lines of 3 cells are about 514
// pixels wide (12 * 44 - 14) but only 96 high (3 * 33 - 3), and the same numbers drawn
// horizontally give a tall, narrow block.
const DirectionCase kDirections[] = {
    {"one_horizontal_line", RECOG_HORIZONTAL, 1, 12, 30, 12, 3},
    {"one_vertical_column", RECOG_VERTICAL, 1, 12, 30, 12, 3},
    {"two_characters_across", RECOG_HORIZONTAL, 1, 2, 30, 12, 3},
    {"two_characters_down", RECOG_VERTICAL, 1, 2, 30, 12, 3},
    {"horizontal_paragraph", RECOG_HORIZONTAL, 8, 20, 30, 14, 3},
    {"vertical_paragraph", RECOG_VERTICAL, 8, 20, 30, 14, 3},
    {"short_wide_vertical_block", RECOG_VERTICAL, 12, 3, 30, 14, 3},
    {"tall_narrow_horizontal_block", RECOG_HORIZONTAL, 12, 3, 30, 14, 3},
    {"tight_horizontal_lines", RECOG_HORIZONTAL, 6, 10, 40, 8, 2},
};

class RegionDirection : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(RegionDirection, IsFoundFromTheInk) {
    const DirectionCase& c = GetParam();
    LayoutPageBuilder builder(900, 900, 11);
    const Rect ink = builder.AddText(40, 40, c.direction, c.lines, c.cells, c.cell, c.lineGap, c.charGap);
    const LayoutPage page = builder.page();
    // The region is 20 pixels larger than the ink on each side, so its edges don't coincide with
    // the text's.
    const Rect around{ink.left - 20, ink.top - 20, ink.right + 20, ink.bottom + 20};
    int32_t direction = -1;
    ASSERT_EQ(LayoutFindDirection(&page, &around, &direction), LAYOUT_OK);
    EXPECT_EQ(direction, c.direction);
}

INSTANTIATE_TEST_SUITE_P(Drawn, RegionDirection, ::testing::ValuesIn(kDirections),
                         [](const ::testing::TestParamInfo<DirectionCase>& info) { return std::string(info.param.name); });

// Runs the same page with 0, 1, 2 and so on allocations allowed, until a run needs no more than it
// is given. The three texts are the three blocks; the ellipse adds none.
TEST(LayoutInterface, EveryFailedAllocationGivesNoMemory) {
    LayoutPageBuilder builder(600, 800, 3);
    builder.AddText(40, 40, RECOG_HORIZONTAL, 1, 8, 40, 10, 4);
    builder.AddText(40, 160, RECOG_HORIZONTAL, 10, 6, 28, 12, 2);
    builder.AddText(320, 160, RECOG_VERTICAL, 5, 15, 28, 14, 2);
    builder.AddFilledEllipse(Rect{60, 620, 300, 760});
    const LayoutPage page = builder.page();
    LayoutResult clean{};
    ASSERT_EQ(LayoutFindBlocks(&page, &clean), LAYOUT_OK);
    ASSERT_EQ(clean.blockCount, 3);

    // Set after the reference run. Both managers rest on malloc and free, so an image made under
    // one can be freed under the other.
    setPixMemoryManager(LeptonicaAlloc, LeptonicaFree);
    int failures = 0;
    for (long n = 0;; ++n) {
        LayoutResult result{};
        gAllocationsLeft = n;
        const int status = LayoutFindBlocks(&page, &result);
        // Disarmed before any check, since gtest allocates through the same operator new.
        gAllocationsLeft = -1;
        if (status == LAYOUT_OK) {
            // Past the last allocation: the same blocks as without failures.
            ASSERT_EQ(result.blockCount, clean.blockCount);
            for (int i = 0; i < clean.blockCount; ++i) {
                EXPECT_EQ(result.blocks[i].rect.left, clean.blocks[i].rect.left);
                EXPECT_EQ(result.blocks[i].direction, clean.blocks[i].direction);
            }
            LayoutReleaseBlocks(&result);
            break;
        }
        ASSERT_EQ(status, LAYOUT_NO_MEMORY) << "allocation " << n;
        EXPECT_EQ(result.blockCount, 0);
        EXPECT_EQ(result.blocks, nullptr);
        ++failures;
    }
    setPixMemoryManager(std::malloc, std::free);
    // Shows that the failures really reached the library: if neither hook were in use, the first
    // run would succeed and the sweep would end with 0 failures.
    EXPECT_GT(failures, 3);
    LayoutReleaseBlocks(&clean);
}

}  // namespace
}  // namespace vorudizo::test
