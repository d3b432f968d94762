// The text blocks of the layout step on the overlay picture: each block's
// rectangle in green with its place in the reading order beside it.
#ifndef VORUDIZO_TOOLS_BLOCK_OVERLAY_H
#define VORUDIZO_TOOLS_BLOCK_OVERLAY_H

#include "page_json.h"

struct Pix;

namespace vorudizo::cli {

// Draws onto a colour-mapped picture with room for one more colour.
// Returns false when memory was not available.
bool DrawBlocks(Pix* picture, const PageResult& result);

}  // namespace vorudizo::cli

#endif
