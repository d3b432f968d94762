// Drawings lifted out of a region: the character size measured from the
// region's components, the components far larger than it (and what lies in
// their boxes) cleared run by run, and the runs put back at the end.
#include "pipeline/drawings.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "base/memory.h"
#include "base/region_context.h"
#include "punctuation/ink_components.h"

namespace vorudizo {
namespace {

constexpr int kMinSizedComponents = 8;     // components a region needs to be measured
constexpr int kMinComponentSide = 4;       // pixels: smaller ink says nothing of the character size
constexpr int kSizeDecile = 9;             // the size is the ninth decile of the components' sides
constexpr int kDrawingSpan = 3;            // character sizes along the longer side of a drawing
constexpr int kDrawingDepthHalves = 3;     // half character sizes along its shorter side
constexpr int kSolidPercent = 60;          // of a solid shape's box that is inked
constexpr int kSolidSpanHalves = 4;        // half character sizes along a solid bar along the lines
constexpr int kSolidDepthHalves = 3;       // half character sizes along a solid shape's shorter side
constexpr int kSolidBarDepthHalves = 1;    // half character sizes across a solid bar along the lines
constexpr int kSolidPillarSpan = 4;        // character sizes along a solid shape standing across the lines
constexpr int kFrameTextComponents = 10;   // character-sized components inside a frame around text
constexpr int kTextSideHalves = 3;         // half character sizes: the largest side of a text component
constexpr int kHeadSpan = 4;               // character sizes: the most a head two lines tall spans each way
constexpr int kClosedSidePercent = 50;     // of each side of its box that a frame's own ink runs along

// Boxes with right and bottom exclusive.
Rect BoxOf(const InkComponent& c) { return Rect{c.left, c.top, c.right + 1, c.bottom + 1}; }
int LongerSide(const Rect& b) { return std::max(b.right - b.left, b.bottom - b.top); }
int ShorterSide(const Rect& b) { return std::min(b.right - b.left, b.bottom - b.top); }
bool Encloses(const Rect& outer, const Rect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool Reserve(LiftedInk* lifted, int more) {
    if (lifted->count + more <= lifted->capacity) return true;
    const int capacity = std::max(2 * lifted->capacity, lifted->count + more + 64);
    auto* grown = static_cast<InkRun*>(GateResize(lifted->runs, sizeof(InkRun) * static_cast<std::size_t>(capacity)));
    if (grown == nullptr) return false;
    lifted->runs = grown;
    lifted->capacity = capacity;
    return true;
}

// Clears the maximal ink run of row y through x within [r.left, r.right)
// and records it. False when memory is short (nothing cleared then).
bool LiftRun(LiftedInk* lifted, const Rect& r, int x, int y) {
    if (!Reserve(lifted, 1)) return false;
    std::uint8_t* row = lifted->rows[y];
    int x0 = x;
    while (x0 > r.left && BitIsSet(row, x0 - 1)) --x0;
    int x1 = x + 1;
    while (x1 < r.right && BitIsSet(row, x1)) ++x1;
    for (int i = x0; i < x1; ++i) ClearBit(row, i);
    lifted->runs[lifted->count++] = InkRun{y, x0, x1};
    return true;
}

// Lifts the 8-connected ink through (x, y), within r, run by run: the runs
// recorded from `first` on are the component's, and each is examined in
// turn for ink touching it in the rows above and below. *box and *pixels
// describe what was lifted. False when memory is short.
bool LiftComponent(LiftedInk* lifted, const Rect& r, int x, int y, Rect* box, std::int64_t* pixels) {
    const int first = lifted->count;
    if (!LiftRun(lifted, r, x, y)) return false;
    *box = Rect{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    *pixels = 0;
    for (int k = first; k < lifted->count; ++k) {
        const InkRun run = lifted->runs[k];
        box->left = std::min(box->left, run.x0);
        box->right = std::max(box->right, run.x1);
        box->top = std::min(box->top, run.y);
        box->bottom = std::max(box->bottom, run.y + 1);
        *pixels += run.x1 - run.x0;
        const int from = std::max(run.x0 - 1, r.left);
        const int to = std::min(run.x1 + 1, r.right);
        for (int ny = run.y - 1; ny <= run.y + 1; ny += 2) {
            if (ny < r.top || ny >= r.bottom) continue;
            const std::uint8_t* row = lifted->rows[ny];
            for (int nx = from; nx < to; ++nx) {
                if (BitIsSet(row, nx) && !LiftRun(lifted, r, nx, ny)) return false;
            }
        }
    }
    return true;
}

// Puts back the runs from `first` on and forgets them.
void PutBack(LiftedInk* lifted, int first) {
    for (int k = first; k < lifted->count; ++k) {
        const InkRun& run = lifted->runs[k];
        for (int x = run.x0; x < run.x1; ++x) SetBit(lifted->rows[run.y], x);
    }
    lifted->count = first;
}

// Lifts the component that labelling boxed as `want`: the ink of want's top
// row is traced piece by piece, and a piece that does not lie inside want
// (another component crossing that row) is put back. True once it is
// lifted; false when it is gone already (lifted with an earlier drawing) or
// when memory is short (*failed).
bool LiftLabelled(LiftedInk* lifted, const Rect& r, const Rect& want, bool* failed) {
    const std::uint8_t* row = lifted->rows[want.top];
    for (int x = want.left; x < want.right; ++x) {
        if (!BitIsSet(row, x)) continue;
        const int first = lifted->count;
        Rect box{};
        std::int64_t pixels = 0;
        if (!LiftComponent(lifted, r, x, want.top, &box, &pixels)) {
            *failed = true;
            return false;
        }
        // Only the component's own box is want: a smaller piece inside it on
        // its top row (the speckle of a ragged band) is another component.
        if (box.left == want.left && box.top == want.top && box.right == want.right && box.bottom == want.bottom) {
            return true;
        }
        PutBack(lifted, first);
    }
    return false;
}

// Whether the component whose runs are runs[first, count) closes around
// what its box holds: along each of the box's four sides its own ink lies
// within half a character of that side over most of the side's length, as
// a frame's or a table's does. The dark band a scan leaves along two edges
// of a page (the book's edge, a gutter shadow) meets at the corner and
// boxes the whole text too, but runs along two sides only. False with
// *failed set when memory is short.
bool ClosesAround(const LiftedInk& lifted, int first, const Rect& b, int size, bool* failed) {
    const int depth = std::max(1, size / 2);
    const int width = b.right - b.left;
    const int height = b.bottom - b.top;
    // Per position along each side (top, bottom: columns; left, right: rows),
    // whether the component has ink there within the side's strip.
    auto* seen = GateAllocateArray<std::uint8_t>(2 * static_cast<std::size_t>(width) + 2 * height);
    if (seen == nullptr) {
        *failed = true;
        return false;
    }
    std::fill(seen, seen + 2 * width + 2 * height, std::uint8_t{0});
    std::uint8_t* top = seen;
    std::uint8_t* bottom = top + width;
    std::uint8_t* left = bottom + width;
    std::uint8_t* right = left + height;
    for (int k = first; k < lifted.count; ++k) {
        const InkRun& run = lifted.runs[k];
        if (run.y < b.top + depth) std::fill(top + (run.x0 - b.left), top + (run.x1 - b.left), std::uint8_t{1});
        if (run.y >= b.bottom - depth) std::fill(bottom + (run.x0 - b.left), bottom + (run.x1 - b.left), std::uint8_t{1});
        if (run.x0 < b.left + depth) left[run.y - b.top] = 1;
        if (run.x1 > b.right - depth) right[run.y - b.top] = 1;
    }
    auto mostly = [](const std::uint8_t* side, int n) {
        return std::count(side, side + n, std::uint8_t{1}) * 100 >= static_cast<std::ptrdiff_t>(kClosedSidePercent) * n;
    };
    const bool closed = mostly(top, width) && mostly(bottom, width) && mostly(left, height) && mostly(right, height);
    GateRelease(seen);
    return closed;
}

// Whether the component boxed `b` may be a character set two lines tall
// at the start of its lines (a drop cap, or a piece of one): no larger
// than such a head each way, nothing inked before it along its rows
// (vertical text: columns) in the region, and ink right after it within a
// character size. A drawing beside text has the lines' text before it.
bool MayOpenTheLines(Rows rows, const Rect& r, const Rect& b, int size, bool vertical) {
    if (LongerSide(b) > kHeadSpan * size) return false;
    if (vertical) {
        if (b.top > r.top && RectHasInk(rows, Rect{b.left, r.top, b.right, b.top})) return false;
        return b.bottom < r.bottom && RectHasInk(rows, Rect{b.left, b.bottom, b.right, std::min(r.bottom, b.bottom + size)});
    }
    if (b.left > r.left && RectHasInk(rows, Rect{r.left, b.top, b.left, b.bottom})) return false;
    return b.right < r.right && RectHasInk(rows, Rect{b.right, b.top, std::min(r.right, b.right + size), b.bottom});
}

// Whether a box lies along an edge of the region r over three quarters of
// that edge's length or more.
bool EdgeBand(const Rect& b, const Rect& r) {
    constexpr int kEdgeQuarters = 3;
    const bool rows = 4 * (b.right - b.left) >= kEdgeQuarters * (r.right - r.left);
    const bool columns = 4 * (b.bottom - b.top) >= kEdgeQuarters * (r.bottom - r.top);
    return (rows && (b.top == r.top || b.bottom == r.bottom)) || (columns && (b.left == r.left || b.right == r.right));
}

}  // namespace

int LiftRegionDrawings(RegionContext* ctx, LiftedInk* lifted) {
    lifted->rows = ctx->rows;
    lifted->count = 0;
    lifted->characterSize = 0;
    ReleaseKeptLabelling(&lifted->labelling);
    Rect r = ctx->region;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, ctx->imageWidth);
    r.bottom = std::min(r.bottom, ctx->imageHeight);
    if (r.left >= r.right || r.top >= r.bottom) return RECOG_OK;
    // A blank region (a blank back of a page, a margin cut as a region) has
    // no components to measure: settled by the first inked row, not by
    // labelling every row.
    if (!RectHasInk(ctx->rows, r)) return RECOG_OK;

    InkComponent* records = nullptr;
    int capacity = 0;
    int recordCount = 0;
    const int rowBytes = (ctx->imageWidth + 7) / 8;
    if (LabelAllRecords(ctx->rows, r, &records, &capacity, &recordCount, rowBytes) != 0) {
        GateRelease(records);
        return RECOG_NO_MEMORY;
    }
    auto* components = GateAllocateArray<InkComponent>(recordCount > 0 ? recordCount : 1);
    if (components == nullptr) {
        GateRelease(records);
        return RECOG_NO_MEMORY;
    }
    const int n = ComponentsOfRecords(records, recordCount, components);
    auto* sides = GateAllocateArray<int>(n > 0 ? n : 1);
    if (sides == nullptr) {
        GateRelease(components);
        GateRelease(records);
        return RECOG_NO_MEMORY;
    }
    int sized = 0;
    for (int i = 0; i < n; ++i) {
        const int side = LongerSide(BoxOf(components[i]));
        if (side >= kMinComponentSide) sides[sized++] = side;
    }
    int size = 0;
    if (sized >= kMinSizedComponents) {
        const int at = (sized * kSizeDecile) / 10;
        std::nth_element(sides, sides + at, sides + sized);
        size = sides[at];
    }
    GateRelease(sides);
    lifted->characterSize = size;

    int status = RECOG_OK;
    for (int i = 0; i < n && size > 0 && status == RECOG_OK; ++i) {
        const Rect b = BoxOf(components[i]);
        const int longer = LongerSide(b);
        const int shorter = ShorterSide(b);
        const bool vertical = TextDirection(ctx) == RECOG_VERTICAL;
        // A head that opens its lines is left to them unless it is solid.
        const bool large = longer >= kDrawingSpan * size && 2 * shorter >= kDrawingDepthHalves * size &&
                           !MayOpenTheLines(ctx->rows, r, b, size, vertical);
        // A solid bar along the lines (a filled shape no wider across than a
        // character) is no character either; one that stands across them
        // may be a tall character, and must be wider to be taken.
        const int along = vertical ? b.bottom - b.top : b.right - b.left;
        const int across = vertical ? b.right - b.left : b.bottom - b.top;
        const bool solidBar = 2 * along >= kSolidSpanHalves * size && 2 * across >= kSolidBarDepthHalves * size;
        // Across the lines, one longer than a head two lines tall with its
        // gap is no character however narrow.
        const bool solidPillar = across >= kSolidPillarSpan * size;
        // Thinner than half a character along, it is a rule beside the text
        // (on regions too small for the rule check it would join every line
        // it passes): erased for good, as the rule check erases one.
        const bool rule = solidPillar && 2 * along < kSolidBarDepthHalves * size;
        // Otherwise one and a half sizes each way: no text component is
        // larger along its longer side.
        const bool maybeSolid = solidBar || solidPillar || 2 * shorter >= kSolidDepthHalves * size;
        if (!large && !maybeSolid) continue;
        int textInside = 0;
        for (int j = 0; j < n && textInside < kFrameTextComponents; ++j) {
            const Rect inner = BoxOf(components[j]);
            if (j != i && Encloses(b, inner) && 2 * LongerSide(inner) <= kTextSideHalves * size) ++textInside;
        }
        const bool holdsText = textInside >= kFrameTextComponents;
        // The dark band a scan leaves along an edge of the page (the book's
        // edge, a gutter shadow) runs along most of the region's edge, ragged
        // and speckled rather than solid; the speckle of its fringe lies in
        // its box like text in a frame. Less than one and a half sizes deep
        // its box holds no framed text (every side of so thin a box lies
        // near its ink, as a frame's would), so all in it is lifted.
        const bool edgeBand = !large && EdgeBand(b, r);
        if (holdsText && !large && !edgeBand) continue;
        const int first = lifted->count;
        bool failed = false;
        if (!LiftLabelled(lifted, r, b, &failed)) {
            if (failed) status = RECOG_NO_MEMORY;
            continue;
        }
        if (holdsText && !edgeBand) {
            // A frame or a table around the text stays for the rule steps;
            // ink that boxes the text without closing around it is lifted
            // alone, the text it boxes left in place.
            if (ClosesAround(*lifted, first, b, size, &failed) || failed) {
                PutBack(lifted, first);
                if (failed) status = RECOG_NO_MEMORY;
            }
            continue;
        }
        // The component as traced; a solid shape must be mostly ink.
        Rect box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        std::int64_t pixels = 0;
        for (int k = first; k < lifted->count; ++k) {
            const InkRun& run = lifted->runs[k];
            box.left = std::min(box.left, run.x0);
            box.right = std::max(box.right, run.x1);
            box.top = std::min(box.top, run.y);
            box.bottom = std::max(box.bottom, run.y + 1);
            pixels += run.x1 - run.x0;
        }
        const std::int64_t area = static_cast<std::int64_t>(box.right - box.left) * (box.bottom - box.top);
        if (!large && !edgeBand && pixels * 100 < kSolidPercent * area) {
            PutBack(lifted, first);
            continue;
        }
        // Everything inside the drawing's box belongs to it.
        for (int j = 0; j < n && status == RECOG_OK; ++j) {
            const Rect inner = BoxOf(components[j]);
            if (j == i || !Encloses(box, inner)) continue;
            if (!LiftLabelled(lifted, r, inner, &failed) && failed) status = RECOG_NO_MEMORY;
        }
        if (rule && status == RECOG_OK) lifted->count = first;
    }
    GateRelease(components);
    // The lines' punctuation is sought in horizontal text only.
    if (status == RECOG_OK && !IsVerticalText(ctx)) {
        if (KeepLabelling(ctx->rows, r, records, recordCount, &lifted->labelling) != 0) status = RECOG_NO_MEMORY;
    } else {
        GateRelease(records);
    }
    if (status != RECOG_OK) RestoreDrawings(lifted);
    return status;
}

void RestoreDrawings(LiftedInk* lifted) {
    if (lifted->rows != nullptr) PutBack(lifted, 0);
    GateRelease(lifted->runs);
    lifted->runs = nullptr;
    lifted->count = 0;
    lifted->capacity = 0;
    ReleaseKeptLabelling(&lifted->labelling);
}

}  // namespace vorudizo
