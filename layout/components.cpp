// Components of the reduced page and their kinds: text, small marks that
// join a block later, rules, and pictures (filled shapes, line art, frames,
// halftones, which the reduction fills in).
#include <leptonica/allheaders.h>

#include <algorithm>

#include "layout_steps.h"

namespace vorudizo::layout {

namespace {

// Thresholds in units of the page's character size (the typical thickness of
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
constexpr double kGlyphMaxCore = 0.5;    // part of the ink left by a 3x3 erosion (reduced page) ...
constexpr double kStrokeBrick = 0.25;    // ... or by a square this part of a character wide (full page)
constexpr double kPictureKeepsInk = 0.5;    // part of its ink a picture keeps without its rules
constexpr double kTextShareOfPicture = 0.6;  // of the pieces' box area: a picture that is mostly text is text
constexpr int kLineShape = 3;            // a component this many times as long as thick shows its line's direction
constexpr double kVoteMargin = 2.0;      // one way's area must be this many times the other's

// Ink share of `clip` and the share of its ink that an erosion by a square
// of side `brick` leaves, or false when memory was not available.
bool DensityAndCore(Pix* clip, int brick, double* density, double* core) {
    l_int32 ink = 0;
    pixCountPixels(clip, &ink, nullptr);
    *density = static_cast<double>(ink) / (static_cast<double>(pixGetWidth(clip)) * pixGetHeight(clip));
    *core = 1.0;
    if (ink == 0 || *density < kGlyphMinDensity || *density > kGlyphMaxDensity) return true;
    Pix* eroded = pixErodeBrick(nullptr, clip, brick, brick);
    if (eroded == nullptr) return false;
    l_int32 coreInk = 0;
    pixCountPixels(eroded, &coreInk, nullptr);
    pixDestroy(&eroded);
    *core = static_cast<double>(coreInk) / ink;
    return true;
}

// Whether the clip of `box` (null box: all of it) is glyph-like: neither
// solid nor a thin outline. -1 when memory was not available.
int GlyphLike(Pix* pix, const Box& b, int brick) {
    BOX* box = boxCreate(b.left, b.top, b.width(), b.height());
    if (box == nullptr) return -1;
    Pix* clip = pixClipRectangle(pix, box, nullptr);
    boxDestroy(&box);
    if (clip == nullptr) return -1;
    double density = 0, core = 1;
    const bool ok = DensityAndCore(clip, brick, &density, &core);
    pixDestroy(&clip);
    if (!ok) return -1;
    return density >= kGlyphMinDensity && density <= kGlyphMaxDensity && core <= kGlyphMaxCore ? 1 : 0;
}

// A thick component that may still be one large character (a heading's):
// glyph-sized, neither solid nor a thin outline. The reduction fills the
// narrow white between the strokes of a dense bold character, so one that
// looks solid there is looked at again on the full page, where its strokes,
// thinner than a quarter of a body character, wear away under an erosion
// that leaves most of a filled shape. `size`: the page's character size in
// reduced pixels. Returns -1 when memory was not available, 1 for a glyph,
// 0 otherwise.
int LooksLikeLargeGlyph(Pix* reduced, Pix* page, const Box& b, int size) {
    const int reducedVerdict = GlyphLike(reduced, b, 3);
    if (reducedVerdict != 0 || page == nullptr) return reducedVerdict;
    const int brick = std::max(3, static_cast<int>(kStrokeBrick * size * kReduction));
    const Box full{b.left * kReduction, b.top * kReduction, std::min(pixGetWidth(page), b.right * kReduction),
                   std::min(pixGetHeight(page), b.bottom * kReduction)};
    if (full.width() <= 0 || full.height() <= 0) return 0;
    return GlyphLike(page, full, brick);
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

namespace {

bool Inside(const Box& c, const Box& p) {
    return c.left >= p.left && c.top >= p.top && c.right <= p.right && c.bottom <= p.bottom;
}

// Sorts components[from..] into kinds against the character size.
bool Classify(Pix* reduced, Pix* page, int size, std::vector<Component>* components, size_t from, size_t to) {
    const double s = size;
    for (size_t i = from; i < to; ++i) {
        Component& c = (*components)[i];
        const int thin = std::min(c.box.width(), c.box.height());
        const int longer = std::max(c.box.width(), c.box.height());
        c.kind = ComponentKind::Text;
        if (longer < std::max<double>(kMinSmallSide, kSmallSide * s)) {
            c.kind = ComponentKind::Small;
        } else if (longer >= kRuleLength * s && thin <= std::max<double>(kMinRuleThickness, kRuleThickness * s)) {
            c.kind = ComponentKind::Rule;
        } else if (thin > kTextThickness * s) {
            int glyph = 0;
            // A heading's large characters may merge along their line in
            // the reduction: glyph-thick is enough, whatever the length.
            if (longer <= kLargeGlyphSide * s || thin <= kLargeGlyphSide * s) {
                glyph = LooksLikeLargeGlyph(reduced, page, c.box, size);
                if (glyph < 0) return false;
            }
            c.kind = glyph == 1 ? ComponentKind::Text : ComponentKind::Picture;
        }
    }
    return true;
}

int SizeOf(const std::vector<Component>& components, size_t count) {
    std::vector<Box> boxes;
    boxes.reserve(count);
    for (size_t i = 0; i < count; ++i) boxes.push_back(components[i].box);
    return TypicalThickness(boxes);
}

}  // namespace

bool FindPictureAreas(Pix* page, Pix* reduced, Pix* rules, std::vector<Box>* pictures) {
    pictures->clear();
    std::vector<Box> found;
    std::vector<double> kept;
    LabelComponentBoxes(reduced, &found, rules, &kept);
    std::vector<Component> components;
    components.reserve(found.size());
    for (const Box& b : found) components.push_back(Component{b, ComponentKind::Text});
    const int size = SizeOf(components, components.size());
    if (size == 0) return true;
    if (!Classify(reduced, page, size, &components, 0, components.size())) return false;
    for (size_t i = 0; i < components.size(); ++i) {
        if (components[i].kind == ComponentKind::Picture && kept[i] >= kPictureKeepsInk) pictures->push_back(components[i].box);
    }
    return true;
}

bool FindComponents(Pix* page, Pix* reduced, Pix* rules, const std::vector<Box>& pictures, std::vector<Component>* components,
                    int* charSize) {
    components->clear();
    *charSize = 0;
    std::vector<Box> found;
    LabelComponentBoxes(reduced, &found);
    components->reserve(found.size());
    for (const Box& b : found) components->push_back(Component{b, ComponentKind::Text});
    const size_t textAndPictures = components->size();
    LabelComponentBoxes(rules, &found);
    for (const Box& b : found) components->push_back(Component{b, ComponentKind::Rule});
    const int size = SizeOf(*components, textAndPictures);
    if (size == 0) return true;
    *charSize = size;
    if (!Classify(reduced, page, size, components, 0, textAndPictures)) return false;

    // What lies wholly inside a picture's box is part of it: its hatching,
    // its dots, and the strokes that taking out its straight lines left
    // apart, unless text makes most of it (ruled columns joined by their
    // rules, text touching its frame).
    std::vector<Box> areas;
    for (const Box& p : pictures) {
        long long text = 0, all = 0;
        for (size_t i = 0; i < textAndPictures; ++i) {
            const Component& c = (*components)[i];
            if (!Inside(c.box, p)) continue;
            const long long area = static_cast<long long>(c.box.width()) * c.box.height();
            all += area;
            if (c.kind == ComponentKind::Text) text += area;
        }
        if (text < kTextShareOfPicture * all) areas.push_back(p);
    }
    for (size_t i = 0; i < textAndPictures; ++i) {
        if ((*components)[i].kind == ComponentKind::Picture) areas.push_back((*components)[i].box);
    }
    for (Component& c : *components) {
        if (c.kind != ComponentKind::Text && c.kind != ComponentKind::Small) continue;
        for (const Box& p : areas) {
            if (Inside(c.box, p)) {
                c.kind = ComponentKind::Picture;
                break;
            }
        }
    }
    return true;
}

int VoteLineDirection(const std::vector<Component>& components, const std::vector<int>& members, int pageCell) {
    std::vector<Box> boxes;
    boxes.reserve(members.size());
    for (const int m : members) boxes.push_back(components[m].box);
    // Strokes that came apart from their characters are thinner than a
    // line and say nothing of its direction.
    const int thickness = TypicalThickness(boxes);
    long long across = 0, down = 0;
    for (const int m : members) {
        const Box& b = components[m].box;
        if (components[m].kind != ComponentKind::Text) continue;
        if (2 * std::min(b.width(), b.height()) < thickness) continue;
        // A line piece is several cells long: one narrow glyph (a digit) is
        // not, even where narrow glyphs alone make the block's thickness.
        const int cell = std::max({thickness, std::min(b.width(), b.height()), pageCell / 2});
        const int cells = kLineShape * cell;
        const long long area = static_cast<long long>(b.width()) * b.height();
        if (b.width() >= cells) across += area;
        if (b.height() >= cells) down += area;
    }
    if (across > kVoteMargin * down) return RECOG_HORIZONTAL;
    if (down > kVoteMargin * across) return RECOG_VERTICAL;
    return -1;
}

}  // namespace vorudizo::layout
