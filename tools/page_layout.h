// The tool's page-layout step: which regions a page is run as, in which
// order and direction. Without given regions the layout library finds the
// page's text blocks; a direction left to the tool is found per region.
#ifndef VORUDIZO_TOOLS_PAGE_LAYOUT_H
#define VORUDIZO_TOOLS_PAGE_LAYOUT_H

#include <string>
#include <vector>

#include "page_image.h"
#include "vorudizo.h"

namespace vorudizo::cli {

// A direction to be found from each region's ink (--direction auto).
inline constexpr int kAutoDirection = -2;

// --layout auto: find the text blocks; none: the whole page is one region.
enum class LayoutChoice { Auto, None };

struct PlannedRegion {
    Rect rect{};
    int direction = RECOG_HORIZONTAL;
    bool directionFound = false;  // found from the ink, not given
    int block = 0;                // place in the reading order from 1; 0 when not a found block
};

// The regions of one page in the order they are to be run. `given`: the
// regions of --region, already clipped to the page (empty: none given).
// `direction`: RECOG_HORIZONTAL, RECOG_VERTICAL or kAutoDirection.
// Throws std::bad_alloc when memory was not available.
std::vector<PlannedRegion> PlanRegions(const PackedPage& page, const std::vector<Rect>& given, int direction,
                                       LayoutChoice layout);

bool ParseLayoutChoice(const std::string& text, LayoutChoice* choice);

}  // namespace vorudizo::cli

#endif
