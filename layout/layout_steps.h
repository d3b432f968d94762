// The steps of page layout, in the order LayoutFindBlocks runs them: the page
// as a Leptonica image and its 4x reduction, the components of the reduced
// page sorted into text and non-text, the cut of the text into blocks with
// their reading order, and the writing direction of one block.
#ifndef VORUDIZO_LAYOUT_LAYOUT_STEPS_H
#define VORUDIZO_LAYOUT_LAYOUT_STEPS_H

#include <cstdint>
#include <vector>

#include "vorudizo_layout.h"

struct Pix;

namespace vorudizo::layout {

// Full-resolution pixels per pixel of the reduced page.
inline constexpr int kReduction = 4;

// Half-open box in the coordinates of one image (reduced or full).
struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

enum class ComponentKind { Text, Small, Rule, Picture };

struct Component {
    Box box;  // reduced page
    ComponentKind kind = ComponentKind::Text;
};

// A block before and after refinement: `reduced` while cutting, `rect` on
// the full page once tightened.
struct Block {
    Box reduced;
    std::vector<int> members;  // components
    int charSize = 0;  // reduced pixels, the median thickness of its components
    Rect rect{};
    int direction = RECOG_HORIZONTAL;
};

// The page (or a rectangle of it) as a 1-bit Leptonica image, one pixel per
// page pixel. Null when memory was not available.
Pix* CopyPageToPix(const LayoutPage& page, const Rect& rect);

// The 4x reduction in which a reduced pixel is ink when any of its 16 page
// pixels is, so characters of a line merge while wider gaps stay open.
Pix* ReducePage(Pix* page);

// The thickness (shorter side) below which half of the boxes' length
// (longer side) lies; boxes shorter than two pixels are left out. 0 when
// none is left.
int TypicalThickness(const std::vector<Box>& boxes);

// Takes the long thin straight lines (rules, the sides of frames and
// tables) out of the reduced page, so text that touches them stays text.
// Returns their pixels, or null when memory was not available.
Pix* RemoveRules(Pix* reduced);

// Components of the reduced page (8-connected) with their kinds. Returns
// false when memory was not available. *charSize is the median thickness
// of the text components, in reduced pixels (0 without text).
// `rules`: what RemoveRules took out; its components are rules.
bool FindComponents(Pix* reduced, Pix* rules, std::vector<Component>* components, int* charSize);

// Cuts the text components into blocks at wide white gaps and at rules,
// decides each block's direction on the full page and returns the blocks in
// reading order, their rects tightened to the text.
std::vector<Block> CutIntoBlocks(const std::vector<Component>& components, const LayoutPage& page);

// The writing direction of the ink inside `rect` of the full page.
// charSize: the character cell in page pixels, 0 when unknown.
int DecideDirection(const LayoutPage& page, const Rect& rect, int charSize);

// The full-page bounds of the ink of a block's components: each edge is
// found within the reduced pixel it lies in, from the components that reach
// that edge only, so a rule or a frame beside the text does not widen it.
Rect TightenToText(const LayoutPage& page, const std::vector<Component>& components, const Block& block);

}  // namespace vorudizo::layout

#endif
