// The regions of a page from the layout library (text blocks in reading
// order, each with its direction), from --region, or the whole page.
#include "page_layout.h"

#include <new>

#include "vorudizo_layout.h"

namespace vorudizo::cli {

namespace {

LayoutPage LayoutPageOf(const PackedPage& page) {
    return LayoutPage{page.width(), page.height(), const_cast<PackedPage&>(page).rows()};
}

void Require(int status) {
    if (status == LAYOUT_NO_MEMORY) throw std::bad_alloc();
}

PlannedRegion WithDirection(const LayoutPage& page, const Rect& rect, int direction) {
    PlannedRegion region;
    region.rect = rect;
    region.direction = direction;
    if (direction == kAutoDirection) {
        int32_t found = RECOG_HORIZONTAL;
        Require(LayoutFindDirection(&page, &rect, &found));
        region.direction = found;
        region.directionFound = true;
    }
    return region;
}

// A block's rectangle is the bounds of its ink, so its last column and last
// row hold ink; the region call takes a region whose last row (vertical
// text: last column) holds ink for one row narrower, which would cut the
// ink of the block's last line. One pixel more on those two sides, inside
// the page, hands the whole block over; if that pixel line is inked by
// something else, the call drops it and the block is as found.
Rect WithTrailingEdge(const Rect& block, const PackedPage& page) {
    Rect r = block;
    if (r.right < page.width()) ++r.right;
    if (r.bottom < page.height()) ++r.bottom;
    return r;
}

}  // namespace

bool ParseLayoutChoice(const std::string& text, LayoutChoice* choice) {
    if (text == "auto") {
        *choice = LayoutChoice::Auto;
    } else if (text == "none") {
        *choice = LayoutChoice::None;
    } else {
        return false;
    }
    return true;
}

std::vector<PlannedRegion> PlanRegions(const PackedPage& page, const std::vector<Rect>& given, int direction,
                                       LayoutChoice layout) {
    const LayoutPage layoutPage = LayoutPageOf(page);
    std::vector<PlannedRegion> plan;
    if (!given.empty() || layout == LayoutChoice::None) {
        const std::vector<Rect> whole{Rect{0, 0, page.width(), page.height()}};
        for (const Rect& r : given.empty() ? whole : given) plan.push_back(WithDirection(layoutPage, r, direction));
        return plan;
    }
    LayoutResult blocks{};
    Require(LayoutFindBlocks(&layoutPage, &blocks));
    try {
        for (int i = 0; i < blocks.blockCount; ++i) {
            PlannedRegion region;
            region.rect = WithTrailingEdge(blocks.blocks[i].rect, page);
            region.direction = direction == kAutoDirection ? blocks.blocks[i].direction : direction;
            region.directionFound = direction == kAutoDirection;
            region.block = i + 1;
            plan.push_back(region);
        }
    } catch (...) {
        LayoutReleaseBlocks(&blocks);
        throw;
    }
    LayoutReleaseBlocks(&blocks);
    return plan;
}

}  // namespace vorudizo::cli
