// Components of the reduced page and their kinds: text, small marks that
// join a block later, rules, and pictures (filled shapes, line art, frames,
// halftones, which the reduction fills in).
#include <leptonica/allheaders.h>

#include <algorithm>

#include "layout_steps.h"

namespace vorudizo::layout {

namespace {

// Thresholds in units of the page's character size (the median thickness of
// the components, reduced pixels) unless a unit is given.
constexpr double kSmallSide = 0.35;      // longer side below this: a mark, a speck
constexpr int kMinSmallSide = 2;         // reduced pixels
constexpr double kRuleLength = 4.0;      // a rule is at least this long ...
constexpr double kRuleThickness = 0.3;   // ... and at most this thick
constexpr int kMinRuleThickness = 2;     // reduced pixels
constexpr double kTextThickness = 2.2;   // thicker components are pictures ...
constexpr double kLargeGlyphSide = 4.5;  // ... unless no longer than a large glyph
constexpr double kGlyphMinDensity = 0.15;  // ink per box pixel of a large glyph
constexpr double kGlyphMaxDensity = 0.75;
constexpr double kGlyphMaxCore = 0.5;    // part of the ink left by a 3x3 erosion
constexpr int kConnectivity = 8;

// Owned boxes, so a failed allocation of the component list frees them too.
struct OwnedBoxes {
    BOXA* boxes;
    ~OwnedBoxes() { boxaDestroy(&boxes); }
};

// A thick component that may still be one large character (a heading's):
// glyph-sized, neither solid nor a thin outline. Returns -1 when memory was
// not available, 1 for a glyph, 0 otherwise.
int LooksLikeLargeGlyph(Pix* reduced, const Box& b) {
    BOX* box = boxCreate(b.left, b.top, b.width(), b.height());
    if (box == nullptr) return -1;
    Pix* clip = pixClipRectangle(reduced, box, nullptr);
    boxDestroy(&box);
    if (clip == nullptr) return -1;
    l_int32 ink = 0;
    pixCountPixels(clip, &ink, nullptr);
    const double density = static_cast<double>(ink) / (static_cast<double>(b.width()) * b.height());
    int verdict = 0;
    if (density >= kGlyphMinDensity && density <= kGlyphMaxDensity) {
        Pix* core = pixErodeBrick(nullptr, clip, 3, 3);
        if (core == nullptr) {
            verdict = -1;
        } else {
            l_int32 coreInk = 0;
            pixCountPixels(core, &coreInk, nullptr);
            verdict = coreInk <= kGlyphMaxCore * ink ? 1 : 0;
            pixDestroy(&core);
        }
    }
    pixDestroy(&clip);
    return verdict;
}

}  // namespace

// The many detached dots and strokes of characters count for little
// against the lines they belong to, and a frame or a picture for no more
// than one line of its length.
int TypicalThickness(const std::vector<Box>& boxes) {
    std::vector<std::pair<int, long long>> sides;  // thickness, length
    sides.reserve(boxes.size());
    long long total = 0;
    for (const Box& b : boxes) {
        const int longer = std::max(b.width(), b.height());
        if (longer < kMinSmallSide) continue;
        sides.emplace_back(std::min(b.width(), b.height()), longer);
        total += longer;
    }
    if (sides.empty()) return 0;
    std::sort(sides.begin(), sides.end());
    long long below = 0;
    for (const auto& [thickness, length] : sides) {
        below += length;
        if (2 * below >= total) return thickness;
    }
    return sides.back().first;
}

bool FindComponents(Pix* reduced, Pix* rules, std::vector<Component>* components, int* charSize) {
    components->clear();
    *charSize = 0;
    OwnedBoxes owned{pixConnCompBB(reduced, kConnectivity)};
    BOXA* found = owned.boxes;
    if (found == nullptr) return false;
    const int count = boxaGetCount(found);
    components->reserve(count);
    for (int i = 0; i < count; ++i) {
        l_int32 x = 0, y = 0, w = 0, h = 0;
        boxaGetBoxGeometry(found, i, &x, &y, &w, &h);
        components->push_back(Component{Box{x, y, x + w, y + h}, ComponentKind::Text});
    }

    const size_t textAndPictures = components->size();
    {
        OwnedBoxes ruleBoxes{pixConnCompBB(rules, kConnectivity)};
        if (ruleBoxes.boxes == nullptr) return false;
        for (int i = 0; i < boxaGetCount(ruleBoxes.boxes); ++i) {
            l_int32 x = 0, y = 0, w = 0, h = 0;
            boxaGetBoxGeometry(ruleBoxes.boxes, i, &x, &y, &w, &h);
            components->push_back(Component{Box{x, y, x + w, y + h}, ComponentKind::Rule});
        }
    }
    std::vector<Box> boxes;
    boxes.reserve(textAndPictures);
    for (size_t i = 0; i < textAndPictures; ++i) boxes.push_back((*components)[i].box);
    const int size = TypicalThickness(boxes);
    if (size == 0) return true;
    *charSize = size;
    const double s = size;
    for (size_t i = 0; i < textAndPictures; ++i) {
        Component& c = (*components)[i];
        const int thin = std::min(c.box.width(), c.box.height());
        const int longer = std::max(c.box.width(), c.box.height());
        if (longer < std::max<double>(kMinSmallSide, kSmallSide * s)) {
            c.kind = ComponentKind::Small;
        } else if (longer >= kRuleLength * s && thin <= std::max<double>(kMinRuleThickness, kRuleThickness * s)) {
            c.kind = ComponentKind::Rule;
        } else if (thin > kTextThickness * s) {
            int glyph = 0;
            if (longer <= kLargeGlyphSide * s) {
                glyph = LooksLikeLargeGlyph(reduced, c.box);
                if (glyph < 0) return false;
            }
            c.kind = glyph == 1 ? ComponentKind::Text : ComponentKind::Picture;
        }
    }
    // What lies wholly inside a picture's box is part of it: the strokes of
    // a drawing that its rules' removal left apart, its hatching, its dots.
    std::vector<Box> pictures;
    for (const Component& c : *components) {
        if (c.kind == ComponentKind::Picture) pictures.push_back(c.box);
    }
    for (Component& c : *components) {
        if (c.kind != ComponentKind::Text && c.kind != ComponentKind::Small) continue;
        for (const Box& p : pictures) {
            if (c.box.left >= p.left && c.box.top >= p.top && c.box.right <= p.right && c.box.bottom <= p.bottom) {
                c.kind = ComponentKind::Picture;
                break;
            }
        }
    }
    return true;
}

}  // namespace vorudizo::layout
