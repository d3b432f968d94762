// The exported calls of the page-layout library: request checks, the run of
// the steps, and the hand-out of the blocks. No exception leaves a call: a
// failed allocation anywhere gives LAYOUT_NO_MEMORY.
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "layout_steps.h"

namespace vorudizo::layout {

namespace {

// Rejects what the steps would otherwise dereference or index blindly. Row lengths can't be
// checked here: the caller must supply at least (imageWidth + 7) / 8 bytes per row, so a width of
// 10 needs 2.
bool PageIsUsable(const LayoutPage* page) {
    if (page == nullptr || page->rows == nullptr || page->imageWidth <= 0 || page->imageHeight <= 0) return false;
    for (int y = 0; y < page->imageHeight; ++y) {
        if (page->rows[y] == nullptr) return false;
    }
    return true;
}

// Owns the two images of a run.
struct Images {
    Pix* page = nullptr;
    Pix* reduced = nullptr;
    Pix* rules = nullptr;
    // Runs on every early return and when a step throws. Images not yet made are still null, which
    // pixDestroy accepts.
    ~Images() {
        pixDestroy(&rules);
        pixDestroy(&reduced);
        pixDestroy(&page);
    }
};

// The text components and the character size of rect, in reduced pixels.
int FindRectComponents(const LayoutPage& page, const Rect& rect, std::vector<Component>* components,
                       int* charSize) {
    Images images;
    images.page = CopyPageToPix(page, rect);
    if (images.page == nullptr) return LAYOUT_NO_MEMORY;
    images.reduced = ReducePage(images.page);
    if (images.reduced == nullptr) return LAYOUT_NO_MEMORY;
    std::vector<Box> pictures;
    images.rules = FindRules(images.reduced);
    if (images.rules == nullptr) return LAYOUT_NO_MEMORY;
    // Must come before the subtraction below: picture areas are judged on the reduced page with
    // its rules still in it.
    if (!FindPictureAreas(images.page, images.reduced, images.rules, &pictures)) return LAYOUT_NO_MEMORY;
    // In place: `reduced` loses the rule pixels, while `rules` keeps them for FindComponents to
    // report as rules.
    pixSubtract(images.reduced, images.reduced, images.rules);
    return FindComponents(images.page, images.reduced, images.rules, pictures, components, charSize) ? LAYOUT_OK
                                                                                         : LAYOUT_NO_MEMORY;
}

int FindBlocks(const LayoutPage& page, LayoutResult* result) {
    std::vector<Component> components;
    int charSize = 0;
    const int status = FindRectComponents(page, Rect{0, 0, page.imageWidth, page.imageHeight}, &components, &charSize);
    if (status != LAYOUT_OK) return status;
    const std::vector<Block> blocks = CutIntoBlocks(components, page);
    // A page without blocks is a success; the result keeps the null pointer and zero count set by
    // LayoutFindBlocks.
    if (blocks.empty()) return LAYOUT_OK;
    // Allocated with malloc because LayoutReleaseBlocks frees it with std::free. malloc returns
    // null instead of throwing, hence the separate check.
    auto* out = static_cast<LayoutBlock*>(std::malloc(blocks.size() * sizeof(LayoutBlock)));
    if (out == nullptr) return LAYOUT_NO_MEMORY;
    for (size_t i = 0; i < blocks.size(); ++i) {
        out[i] = LayoutBlock{blocks[i].rect, blocks[i].direction, blocks[i].charSize};
    }
    // Published only once the array is filled, so an earlier failure leaves the result empty.
    result->blocks = out;
    result->blockCount = static_cast<int32_t>(blocks.size());
    return LAYOUT_OK;
}

int FindDirection(const LayoutPage& page, const Rect& rect, int32_t* direction) {
    std::vector<Component> components;
    int charSize = 0;
    const int status = FindRectComponents(page, rect, &components, &charSize);
    if (status != LAYOUT_OK) return status;
    // Every component votes, whatever its kind. The vote takes charSize in reduced pixels, while
    // DecideDirection reads the full page and needs it times kReduction: 5 becomes 20, and 0 stays
    // 0 for unknown.
    std::vector<int> all(components.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    *direction = DecideDirection(page, rect, charSize * kReduction, VoteLineDirection(components, all, charSize));
    return LAYOUT_OK;
}

}  // namespace

}  // namespace vorudizo::layout

extern "C" {

VORUDIZO_LAYOUT_API int LayoutFindBlocks(const LayoutPage* page, LayoutResult* result) {
    using namespace vorudizo::layout;
    if (result == nullptr) return LAYOUT_BAD_REQUEST;
    // Cleared before the page is checked, so a rejected request also leaves an empty result. The
    // old pointer is overwritten, not freed: release a reused result first.
    result->blockCount = 0;
    result->blocks = nullptr;
    if (!PageIsUsable(page)) return LAYOUT_BAD_REQUEST;
    try {
        return FindBlocks(*page, result);
    } catch (const std::bad_alloc&) {
        LayoutReleaseBlocks(result);
        return LAYOUT_NO_MEMORY;
    }
}

VORUDIZO_LAYOUT_API void LayoutReleaseBlocks(LayoutResult* result) {
    if (result == nullptr) return;
    // free ignores null, and the fields are reset, so releasing an empty or already released
    // result does nothing.
    std::free(result->blocks);
    result->blocks = nullptr;
    result->blockCount = 0;
}

VORUDIZO_LAYOUT_API int LayoutFindDirection(const LayoutPage* page, const Rect* rect, int32_t* direction) {
    using namespace vorudizo::layout;
    if (direction == nullptr || rect == nullptr) return LAYOUT_BAD_REQUEST;
    *direction = RECOG_HORIZONTAL;
    if (!PageIsUsable(page)) return LAYOUT_BAD_REQUEST;
    // Keeps later row and byte indexes inside the page: on a page 100 wide, -5..120 becomes
    // 0..100.
    const Rect clipped{std::max(0, rect->left), std::max(0, rect->top), std::min(page->imageWidth, rect->right),
                       std::min(page->imageHeight, rect->bottom)};
    // A rectangle wholly outside ends up inverted, as 120..150 becomes 120..100; it counts as
    // empty and reports horizontal.
    if (clipped.right <= clipped.left || clipped.bottom <= clipped.top) return LAYOUT_OK;
    try {
        return FindDirection(*page, clipped, direction);
    } catch (const std::bad_alloc&) {
        *direction = RECOG_HORIZONTAL;
        return LAYOUT_NO_MEMORY;
    }
}

}  // extern "C"
