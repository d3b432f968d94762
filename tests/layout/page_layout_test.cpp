// Whole generated pages through LayoutFindBlocks: each case draws a layout
// (columns, a heading, a picture with its caption, a frame, a page number,
// ruled vertical columns, mixed directions) and checks every block's
// rectangle, direction and place in the reading order.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "layout_pages.h"
#include "vorudizo_layout.h"

namespace vorudizo::test {
namespace {

constexpr int kWidth = 1240;  // pixels: A4 at 150 dpi
constexpr int kHeight = 1754;
constexpr int kH = RECOG_HORIZONTAL;
constexpr int kV = RECOG_VERTICAL;

struct PageCase {
    const char* name;
    std::function<void(LayoutPageBuilder*)> draw;  // adds the true blocks in reading order
};

std::string RectText(const Rect& r) {
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "]";
}

const PageCase kPages[] = {
    {"two_columns",
     [](LayoutPageBuilder* b) {
         b->AddText(100, 150, kH, 30, 14, 32, 16, 3);
         b->AddText(100 + 14 * 35 + 70, 150, kH, 28, 14, 32, 16, 3, 6);
     }},
    {"three_columns_running_head_page_number",
     [](LayoutPageBuilder* b) {
         b->AddText(100, 60, kH, 1, 12, 24, 10, 2);
         for (int c = 0; c < 3; ++c) b->AddText(100 + c * (11 * 30 + 60), 160, kH, 34, 11, 28, 14, 2, 4 + c);
         b->AddText(600, 1650, kH, 1, 2, 24, 10, 2);
     }},
    {"heading_over_two_columns",
     [](LayoutPageBuilder* b) {
         b->AddText(320, 100, kH, 1, 9, 56, 20, 6);
         b->AddText(100, 260, kH, 25, 14, 32, 18, 3);
         b->AddText(100 + 14 * 35 + 70, 260, kH, 25, 14, 32, 18, 3, 9);
     }},
    {"picture_with_caption_beside",
     [](LayoutPageBuilder* b) {
         b->AddText(100, 100, kH, 8, 30, 32, 16, 3);
         b->AddFilledEllipse(Rect{100, 540, 600, 940});
         b->AddText(660, 700, kH, 2, 14, 24, 10, 2, 8);
         b->AddText(100, 1010, kH, 10, 30, 32, 16, 3, 12);
     }},
    {"picture_of_lines_with_caption_below",
     [](LayoutPageBuilder* b) {
         b->AddText(100, 100, kH, 10, 30, 32, 16, 3);
         b->AddLineArt(Rect{300, 640, 900, 1100}, 4);
         b->AddText(420, 1140, kH, 1, 14, 24, 10, 2);
         b->AddText(100, 1260, kH, 8, 30, 32, 16, 3, 5);
     }},
    {"caption_with_a_wide_space_under_hatched_line_art",
     [](LayoutPageBuilder* b) {
         b->AddText(100, 100, kH, 10, 30, 32, 16, 3);
         b->AddLineArt(Rect{300, 640, 900, 1100}, 4);
         for (int k = 0; k < 12; ++k) b->Fill(Rect{340 + k * 45, 700 + (k % 3) * 120, 370 + k * 45, 706 + (k % 3) * 120});
         b->AddText(420, 1140, kH, 1, 3, 24, 10, 2);
         b->AddText(420 + 3 * 26 + 34, 1140, kH, 1, 9, 24, 10, 2);
         b->JoinLastBlocks();
         b->AddText(100, 1260, kH, 8, 30, 32, 16, 3, 5);
     }},
    {"line_running_on_alone_past_a_wide_space",
     [](LayoutPageBuilder* b) {
         // The second line goes on past the others' ends after a blank
         // wider than the block's gaps, which no other line crosses.
         b->AddText(100, 150, kH, 1, 14, 32, 16, 3);
         b->AddText(100, 198, kH, 1, 14, 32, 16, 3);
         b->JoinLastBlocks();
         b->AddText(100 + 14 * 35 + 40, 198, kH, 1, 8, 32, 16, 3);
         b->JoinLastBlocks();
         b->AddText(100, 246, kH, 3, 14, 32, 16, 3, 6);
         b->JoinLastBlocks();
     }},
    {"vertical_text_in_a_frame_with_page_number",
     [](LayoutPageBuilder* b) {
         b->AddFrame(Rect{120, 120, 1120, 1520}, 6);
         b->AddText(200, 200, kV, 14, 30, 40, 24, 2, 11);
         b->AddText(590, 1580, kH, 1, 2, 28, 10, 2);
     }},
    {"frame_around_a_body_and_its_drawing",
     [](LayoutPageBuilder* b) {
         // The frame's box holds everything; taking out its sides must not
         // make the whole of it a picture.
         b->AddFrame(Rect{80, 80, 1160, 1680}, 4);
         b->AddLineArt(Rect{130, 130, 470, 1300}, 4);
         b->AddText(560, 130, kV, 9, 30, 40, 24, 2, 12);
         b->AddText(150, 1340, kH, 1, 8, 28, 10, 2);
     }},
    {"ruled_vertical_columns",
     [](LayoutPageBuilder* b) {
         b->AddFrame(Rect{150, 150, 1090, 1550}, 8);
         b->AddText(230, 230, kV, 10, 26, 44, 44, 4, 7);
         for (int k = 1; k < 10; ++k) {
             const int x = 230 + k * 88 - 23;
             b->Fill(Rect{x, 190, x + 3, 1510});
         }
     }},
    {"ruled_columns_touching_their_rules_and_frame",
     [](LayoutPageBuilder* b) {
         // The rules run along the columns' edges and the frame 2 pixels
         // from the text, so at any coarse scale they join the glyphs.
         b->AddText(200, 200, kV, 12, 28, 40, 20, 3, 9);
         for (int k = 0; k <= 12; ++k) {
             const int x = 200 + k * 60 - 2;
             b->Fill(Rect{x - 18, 196, x - 16, 200 + 28 * 43});
         }
         b->AddFrame(Rect{150, 197, 200 + 12 * 60 + 4, 200 + 28 * 43 + 4}, 3);
     }},
    {"vertical_body_with_horizontal_caption",
     [](LayoutPageBuilder* b) {
         b->AddText(560, 120, kV, 9, 34, 40, 22, 2, 20);
         b->AddLineArt(Rect{90, 300, 450, 800}, 5);
         b->AddText(110, 840, kH, 2, 10, 28, 10, 2, 4);
     }},
    {"caption_with_a_space_level_with_the_body_and_a_page_number_of_digits",
     [](LayoutPageBuilder* b) {
         // The caption shares its rows with the body's last characters, so
         // its space is first seen beside the body, not in a line alone.
         b->AddText(600, 120, kV, 8, 30, 40, 24, 2, 30);
         b->AddLineArt(Rect{90, 300, 500, 1160}, 4);
         b->AddText(110, 1180, kH, 1, 2, 28, 10, 2);
         b->AddText(110 + 2 * 30 + 40, 1180, kH, 1, 7, 28, 10, 2);
         b->JoinLastBlocks();
         b->AddDigits(580, 1500, 3, 24, 6);
     }},
    {"heading_of_dense_bold_characters_over_a_column",
     [](LayoutPageBuilder* b) {
         // At a coarse scale the white between the bars fills in and the
         // characters look as solid as a filled shape.
         b->AddBoldGlyphs(400, 100, 3, 80, 7, 16);
         b->AddText(100, 260, kH, 20, 28, 32, 18, 3, 9);
     }},
    {"heading_of_dense_bold_characters_merged_along_their_line",
     [](LayoutPageBuilder* b) {
         // 3 pixels apart, the characters are one component at a coarse
         // scale, longer than any one character.
         b->AddBoldGlyphs(402, 100, 3, 80, 7, 3);
         b->AddText(100, 260, kH, 20, 28, 32, 18, 3, 9);
     }},
    {"page_number_of_narrow_digits_under_a_vertical_body",
     [](LayoutPageBuilder* b) {
         // Each one is a thin upright stroke three times as tall as the
         // block's typical thickness, which narrow glyphs alone make.
         b->AddText(150, 160, kV, 12, 30, 40, 24, 2, 9);
         b->AddDigits(580, 1520, 3, 22, 12, true, 6);
     }},
    {"vertical_heading_beside_body",
     [](LayoutPageBuilder* b) {
         b->AddText(1020, 160, kV, 1, 7, 64, 20, 8);
         b->AddText(150, 160, kV, 12, 34, 40, 24, 2, 9);
     }},
};

class PageLayout : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageLayout, BlocksRectanglesDirectionsAndOrder) {
    LayoutPageBuilder builder(kWidth, kHeight, 7);
    GetParam().draw(&builder);
    const LayoutPage page = builder.page();
    LayoutResult result{};
    ASSERT_EQ(LayoutFindBlocks(&page, &result), LAYOUT_OK);
    std::string found;
    for (int i = 0; i < result.blockCount; ++i) {
        found += RectText(result.blocks[i].rect) + (result.blocks[i].direction == kV ? "v " : "h ");
    }
    const std::vector<TrueBlock>& truth = builder.blocks();
    ASSERT_EQ(result.blockCount, static_cast<int>(truth.size())) << found;
    for (size_t i = 0; i < truth.size(); ++i) {
        EXPECT_EQ(RectText(result.blocks[i].rect), RectText(truth[i].rect)) << "block " << i << ": " << found;
        EXPECT_EQ(result.blocks[i].direction, truth[i].direction) << "block " << i << ": " << found;
    }
    LayoutReleaseBlocks(&result);
}

INSTANTIATE_TEST_SUITE_P(Generated, PageLayout, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorudizo::test
