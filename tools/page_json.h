// The JSON document of one page: its image, size and, per region, the call's
// status, timing, whether the page changed, and the lines with their chars.
#ifndef VORUDIZO_TOOLS_PAGE_JSON_H
#define VORUDIZO_TOOLS_PAGE_JSON_H

#include <string>
#include <vector>

#include "page_recognition.h"

namespace vorudizo::cli {

struct PageResult {
    std::string image;  // the path as given
    int page = 0;       // 1-based page of a file of several pages; 0 for a file of one
    int width = 0;
    int height = 0;
    std::vector<RegionResult> regions;
};

// One compact JSON object, without a trailing newline.
std::string PageJson(const PageResult& page);

const char* DirectionName(int direction);
const char* ModeName(CallMode mode);

}  // namespace vorudizo::cli

#endif
