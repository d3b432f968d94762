// The overlay picture: the page as the library left it, with every line box
// and every character box drawn on it in two colours, written as PNG.
#ifndef VORUDIZO_TOOLS_OVERLAY_H
#define VORUDIZO_TOOLS_OVERLAY_H

#include <string>

#include "page_image.h"
#include "page_json.h"

namespace vorudizo::cli {

// Line boxes are blue, drawn just outside the box so they do not hide the
// character boxes (red, on their own edges); text blocks found by the
// layout step are green with their reading-order number. Returns false on failure.
bool WriteOverlay(const PackedPage& page, const PageResult& result, const std::string& path);

}  // namespace vorudizo::cli

#endif
