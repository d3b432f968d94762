// The steps of page layout, in the order LayoutFindBlocks runs them: the page
// as a Leptonica image and its 4x reduction, the rules taken out of it, the
// components of the reduced page sorted into text and non-text, the cut of
// the text into blocks with their reading order, and the refinement of each
// block on the full page (its rectangle and writing direction).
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
    int charSize = 0;  // the typical thickness of its components: reduced pixels while cutting, page pixels after
    Rect rect{};
    int direction = RECOG_HORIZONTAL;
};

// The page (or a rectangle of it) as a 1-bit Leptonica image, one pixel per
// page pixel. Null when memory was not available.
Pix* CopyPageToPix(const LayoutPage& page, const Rect& rect);

// The 4x reduction in which a reduced pixel is ink when any of its 16 page
// pixels is, so characters of a line merge while wider gaps stay open.
Pix* ReducePage(Pix* page);

// The boxes of the 8-connected components of a 1-bit image, in no fixed
// order. With `mask` (the same size), *kept gets, per box, how many of its
// pixels are not in the mask (may be null otherwise). Throws
// std::bad_alloc when memory was not available.
void LabelComponentBoxes(Pix* pix, std::vector<Box>* boxes, Pix* mask = nullptr, std::vector<double>* kept = nullptr);

// The thickness (shorter side) below which half of the boxes' length
// (longer side) lies; boxes shorter than two pixels are left out. 0 when
// none is left.
int TypicalThickness(const std::vector<Box>& boxes);

// The long thin straight lines of the reduced page (rules, the sides of
// frames and tables), which the caller takes out so that text touching
// them stays text. Null when memory was not available.
Pix* FindRules(Pix* reduced);

// `page`: the full-resolution page the reduction was made from (large
// characters are told from pictures there).
// Components of the reduced page (8-connected) with their kinds, and the
// components of `rules` (what RemoveRules took out) as rules. `pictures`:
// the boxes of the pictures found before the rules were taken out; the
// pieces inside one are part of it unless they are mostly text. Returns false
// when memory was not available. *charSize is the typical thickness of the
// page's components, in reduced pixels (0 without any).
bool FindComponents(Pix* page, Pix* reduced, Pix* rules, const std::vector<Box>& pictures, std::vector<Component>* components,
                    int* charSize);

// The boxes of the components of the reduced page, before its `rules`
// are taken out, that are pictures by their size against the page's text
// and keep most of their ink without the rules (a frame is all rules).
bool FindPictureAreas(Pix* page, Pix* reduced, Pix* rules, std::vector<Box>* pictures);

// Which way the lines of `members` run by the shape of their long
// components (a line's characters merge in the reduction): RECOG_HORIZONTAL,
// RECOG_VERTICAL, or -1 when the shapes do not say. pageCell: the page's
// character size in reduced pixels (0 when unknown); no cell is taken as
// thinner than half of it.
int VoteLineDirection(const std::vector<Component>& components, const std::vector<int>& members, int pageCell);

// Cuts the text components into blocks at wide white gaps and at rules,
// decides each block's direction on the full page and returns the blocks in
// reading order, their rects tightened to the text.
std::vector<Block> CutIntoBlocks(const std::vector<Component>& components, const LayoutPage& page);

// The writing direction of the ink inside `rect` of the full page.
// charSize: the character cell in page pixels, 0 when unknown; lineVote:
// what VoteLineDirection said, which wins when it says something.
int DecideDirection(const LayoutPage& page, const Rect& rect, int charSize, int lineVote);

// The full-page bounds of the ink of a block's components: each edge is
// found within the reduced pixel it lies in, from the components that reach
// that edge only, so a rule or a frame beside the text does not widen it.
Rect TightenToText(const LayoutPage& page, const std::vector<Component>& components, const Block& block);

}  // namespace vorudizo::layout

#endif
