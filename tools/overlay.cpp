// Draws the line and character boxes of a page's results over the page and
// writes the picture as a small colour-mapped PNG.
#include "overlay.h"

#include <leptonica/allheaders.h>

#include <algorithm>

#include "block_overlay.h"

namespace vorudizo::cli {

namespace {

struct Colour {
    l_uint8 r, g, b;
};
constexpr Colour kLineColour = {0x1f, 0x5f, 0xff};
constexpr Colour kCharColour = {0xe0, 0x20, 0x20};
constexpr int kLineStroke = 2;  // pixels
constexpr int kLineOutset = 2;  // pixels between a line box and its stroke
constexpr int kCharStroke = 1;  // pixels

// Draws the half-open box grown by `outset` on each side, kept on the page.
void DrawBox(Pix* pix, const Rect& box, int outset, int stroke, Colour colour) {
    const int left = std::max(0, box.left - outset);
    const int top = std::max(0, box.top - outset);
    const int right = std::min<int>(pixGetWidth(pix), box.right + outset);
    const int bottom = std::min<int>(pixGetHeight(pix), box.bottom + outset);
    if (right <= left || bottom <= top) return;
    Box* b = boxCreate(left, top, right - left, bottom - top);
    if (b == nullptr) return;
    pixRenderBoxArb(pix, b, stroke, colour.r, colour.g, colour.b);
    boxDestroy(&b);
}

}  // namespace

bool WriteOverlay(const PackedPage& page, const PageResult& result, const std::string& path) {
    Pix* binary = PixFromPackedPage(page);
    if (binary == nullptr) return false;
    // Two bits per pixel with a colour map: white, black and the two box
    // colours, which keeps the PNG small.
    Pix* picture = pixConvert1To4Cmap(binary);
    pixDestroy(&binary);
    if (picture == nullptr) return false;
    if (!DrawBlocks(picture, result)) {
        pixDestroy(&picture);
        return false;
    }
    for (const RegionResult& region : result.regions) {
        for (const LineResult& line : region.lines) DrawBox(picture, line.box, kLineOutset, kLineStroke, kLineColour);
    }
    for (const RegionResult& region : result.regions) {
        for (const LineResult& line : region.lines) {
            for (const CharResult& ch : line.chars) DrawBox(picture, ch.box, 0, kCharStroke, kCharColour);
        }
    }
    const bool ok = pixWrite(path.c_str(), picture, IFF_PNG) == 0;
    pixDestroy(&picture);
    return ok;
}

}  // namespace vorudizo::cli
