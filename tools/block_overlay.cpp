// Block rectangles and their reading-order numbers on the overlay.
#include "block_overlay.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <string>

namespace vorudizo::cli {

namespace {

constexpr l_int32 kRed = 0x10, kGreen = 0xa0, kBlue = 0x30;
// Text on a colour-mapped picture is given as 0xRRGGBB00.
constexpr l_uint32 kTextColour = (static_cast<l_uint32>(kRed) << 24) | (kGreen << 16) | (kBlue << 8);
constexpr int kBlockStroke = 3;  // pixels
constexpr int kBlockOutset = 6;  // pixels outside the block's text
constexpr int kFontSize = 20;    // the largest of Leptonica's built-in bitmap fonts, in points
constexpr int kNumberGap = 2;    // pixels between the number and the rectangle

}  // namespace

bool DrawBlocks(Pix* picture, const PageResult& result) {
    const bool any = std::any_of(result.regions.begin(), result.regions.end(),
                                 [](const RegionResult& r) { return r.block > 0; });
    if (!any) return true;
    L_BMF* font = bmfCreate(nullptr, kFontSize);
    if (font == nullptr) return false;
    const int width = pixGetWidth(picture), height = pixGetHeight(picture);
    bool ok = true;
    for (const RegionResult& region : result.regions) {
        if (region.block <= 0) continue;
        const Rect& r = region.rect;
        const int left = std::max(0, r.left - kBlockOutset), top = std::max(0, r.top - kBlockOutset);
        const int right = std::min(width, r.right + kBlockOutset), bottom = std::min(height, r.bottom + kBlockOutset);
        if (right <= left || bottom <= top) continue;
        BOX* box = boxCreate(left, top, right - left, bottom - top);
        if (box == nullptr) {
            ok = false;
            break;
        }
        pixRenderBoxArb(picture, box, kBlockStroke, kRed, kGreen, kBlue);
        boxDestroy(&box);
        // The number above the rectangle's top left corner, or just inside
        // it when the rectangle starts at the top of the page.
        const int baseline = top - kNumberGap >= font->baseline1 ? top - kNumberGap : top + kBlockStroke + font->baseline1;
        l_int32 drawn = 0, overflow = 0;
        pixSetTextline(picture, font, std::to_string(region.block).c_str(), kTextColour, left, baseline,
                       &drawn, &overflow);
    }
    bmfDestroy(&font);
    return ok;
}

}  // namespace vorudizo::cli
