// Draws the generated golden pages. A character is one of a few stroke
// shapes inside its cell, so lines have gaps between characters and inner
// white space; widths vary along a line so that no two neighbours agree by
// accident. A slant is drawn as a shear: each column (row, in vertical text)
// moves across by one pixel every `step` pixels along.
#include "generated_pages.h"

#include <algorithm>

#include "vorudizo.h"

namespace vorudizo::golden {

namespace {

using cli::PackedPage;

struct Shear {
    int step = 0;    // pixels along per pixel across; 0 for none
    int sign = 1;    // +1: across grows along the line, -1: it shrinks
    int origin = 0;  // the along position of no shift
    int At(int along) const { return step == 0 ? 0 : sign * ((along - origin) / step); }
};

void Set(PackedPage* page, int x, int y) {
    if (x >= 0 && y >= 0 && x < page->width() && y < page->height()) page->set(x, y, true);
}

void Fill(PackedPage* page, int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) Set(page, x, y);
}

// Whether cell pixel (u, v) of a w x h cell is ink in shape `variant`.
bool ShapeInk(int variant, int u, int v, int w, int h) {
    const int s = std::max(2, std::min(w, h) / 9);  // stroke, pixels
    const bool frame = u < s || v < s || u >= w - s || v >= h - s;
    const bool bar = v >= h / 2 - s / 2 && v < h / 2 - s / 2 + s;
    const bool stem = u >= w / 2 - s / 2 && u < w / 2 - s / 2 + s;
    switch (variant % 4) {
    case 0: return frame || bar || (stem && v < h / 2);  // a boxed bar with a short stem
    case 1: return bar || stem || (v < s && u > w / 4 && u < 3 * w / 4);  // a cross with a cap
    case 2: return frame;  // an open box
    default: return (v < s) || bar || (v >= h - s) || (stem && v > h / 4);  // three bars and a stem
    }
}

// One character with its cell's top-left at (left, top); the shear moves
// its pixels across.
void Glyph(PackedPage* page, int left, int top, int w, int h, int variant, bool vertical, const Shear& shear) {
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u) {
            if (!ShapeInk(variant, u, v, w, h)) continue;
            const int x = left + u, y = top + v;
            if (vertical) {
                Set(page, x + shear.At(y), y);
            } else {
                Set(page, x, y + shear.At(x));
            }
        }
}

// A line of `count` characters of side `size`, `advance` pixels apart,
// starting at `along` and lying at `across` (the top of a horizontal line,
// the left of a vertical column). Returns the along position after it.
int TextLine(PackedPage* page, bool vertical, int along, int across, int count, int size, int advance,
             int seed, const Shear& shear = {}) {
    for (int i = 0; i < count; ++i) {
        const int k = seed + i;
        const int narrow = (k * 7) % 5;  // pixels taken off the cell's width
        const int w = size - narrow;
        const int a = along + i * advance;
        if (vertical) {
            Glyph(page, across + narrow / 2, a, w, size, k, true, shear);
        } else {
            Glyph(page, a, across, w, size, k, false, shear);
        }
    }
    return along + count * advance;
}

// Lines of text across the page, `pitch` apart, with lengths varying from
// line to line. Vertical text is drawn from the right edge leftwards.
void TextBlock(PackedPage* page, bool vertical, int lines, int chars, int size, int advance, int pitch,
               int margin, const Shear& shear = {}) {
    for (int l = 0; l < lines; ++l) {
        const int count = chars - (l * 3) % 4;
        const int across = vertical ? page->width() - margin - size - l * pitch : margin + l * pitch;
        TextLine(page, vertical, margin, across, count, size, advance, l * 5, shear);
    }
}

PackedPage HorizontalRuns() {
    PackedPage page(640, 360);
    TextBlock(&page, false, 5, 13, 36, 44, 64, 30);
    return page;
}

PackedPage VerticalRuns() {
    PackedPage page(420, 600);
    TextBlock(&page, true, 5, 12, 36, 44, 70, 30);
    return page;
}

PackedPage HorizontalPitch() {
    PackedPage page(600, 760);
    TextBlock(&page, false, 11, 12, 36, 44, 64, 40);
    return page;
}

PackedPage VerticalPitch() {
    PackedPage page(760, 560);
    TextBlock(&page, true, 11, 11, 36, 44, 64, 40);
    return page;
}

PackedPage HorizontalRulesAndUnderline() {
    PackedPage page(720, 380);
    TextBlock(&page, false, 5, 13, 36, 46, 66, 60);
    Fill(&page, 24, 20, 27, 360);    // a rule down the left margin
    Fill(&page, 60, 190, 680, 192);  // a rule across, between lines 2 and 3
    Fill(&page, 152, 99, 380, 101);  // an underline below five characters of line 1
    return page;
}

PackedPage VerticalRules() {
    PackedPage page(440, 600);
    TextBlock(&page, true, 5, 11, 36, 46, 72, 40);
    Fill(&page, 30, 20, 410, 23);     // a rule across the top
    Fill(&page, 222, 60, 224, 560);   // a rule down between columns 2 and 3
    return page;
}

PackedPage HorizontalStraightened() {
    PackedPage page(720, 420);
    TextBlock(&page, false, 5, 14, 36, 46, 44, 40, Shear{28, 1, 40});
    return page;
}

PackedPage VerticalStraightened() {
    PackedPage page(440, 720);
    TextBlock(&page, true, 5, 14, 36, 46, 44, 40, Shear{28, -1, 40});
    return page;
}

// Slanted columns so close that straight finding merges them into one
// thick column, which the line-level driver then splits.
PackedPage VerticalMergedSlant() {
    PackedPage page(440, 300);
    TextBlock(&page, true, 5, 6, 36, 46, 42, 30, Shear{32, 1, 30});
    return page;
}

// Two lines whose characters alternate so that their cells overlap across
// but no ink touches: no blank row separates them, their components do.
void StackedPair(PackedPage* page, bool vertical, int along, int across, int count, int size) {
    const int advance = 2 * size + 12;
    TextLine(page, vertical, along, across, count, size, advance, 0);
    TextLine(page, vertical, along + size + 6, across + size - 6, count, size, advance, 2);
}

PackedPage HorizontalStacked() {
    PackedPage page(640, 140);
    StackedPair(&page, false, 30, 30, 6, 36);
    return page;
}

PackedPage VerticalStacked() {
    PackedPage page(140, 640);
    StackedPair(&page, true, 30, 30, 6, 36);
    return page;
}

// A comma, a full stop and quotation marks among the characters.
PackedPage HorizontalPunctuation() {
    PackedPage page(720, 300);
    for (int l = 0; l < 3; ++l) {
        const int top = 40 + l * 80;
        int x = 40;
        x = TextLine(&page, false, x, top, 4, 36, 44, l);
        Fill(&page, x, top + 28, x + 6, top + 38);  // a comma: a stroke at the foot
        Fill(&page, x + 2, top + 38, x + 5, top + 42);
        x += 14;
        x = TextLine(&page, false, x, top, 3, 36, 44, l + 4);
        Fill(&page, x, top + 30, x + 7, top + 37);  // a full stop
        x += 16;
        // Two quote strokes: close together on the first lines (one mark),
        // farther apart on the last (two marks, joined among the results).
        const int apart = l < 2 ? 7 : 14;
        Fill(&page, x, top, x + 4, top + 9);
        Fill(&page, x + apart, top, x + apart + 4, top + 9);
        x += apart + 11;
        x = TextLine(&page, false, x, top, 3, 36, 44, l + 7);
        Fill(&page, x, top, x + 4, top + 9);  // a single closing quote
    }
    return page;
}

// One line holding a character twice as tall as the rest, joining it to the
// line below.
PackedPage HorizontalTallCharacter() {
    PackedPage page(640, 300);
    TextBlock(&page, false, 4, 12, 36, 46, 60, 30);
    Fill(&page, 30 + 5 * 46, 30 + 60, 30 + 5 * 46 + 30, 30 + 60 + 96);
    return page;
}

// Lines of equal length from the page's top-left corner (vertical text:
// top-right), `pitch` apart; lines after `closeAfter` lie `closer` pixels
// nearer to the one before them.
void EvenLines(PackedPage* page, bool vertical, int lines, int chars, int size, int advance, int pitch,
               const Shear& shear, int closeAfter = -1, int closer = 0) {
    constexpr int kMargin = 30;
    for (int l = 0; l < lines; ++l) {
        const int offset = l * pitch - (closeAfter >= 0 && l > closeAfter ? closer : 0);
        const int across = vertical ? page->width() - kMargin - size - offset : kMargin + offset;
        TextLine(page, vertical, kMargin, across, chars, size, advance, l * 5, shear);
    }
}

// Slanted lines that straight finding merges, too short for straightening:
// about nine slices of one step along each.
PackedPage HorizontalSlantedState() {
    PackedPage page(400, 400);
    EvenLines(&page, false, 5, 5, 36, 46, 44, Shear{26, 1, 30});
    return page;
}

PackedPage VerticalSlantedState() {
    PackedPage page(400, 400);
    EvenLines(&page, true, 5, 5, 36, 46, 42, Shear{26, 1, 30});
    return page;
}

// As above with the last two columns closer, so that one column found along
// the slant is tall.
PackedPage VerticalSlantedTall() {
    PackedPage page(400, 400);
    EvenLines(&page, true, 5, 5, 36, 46, 42, Shear{26, 1, 30}, 2, 10);
    return page;
}

// Rising lines that straight finding merges and whose slant is not
// confirmed: the component split separates them.
PackedPage HorizontalStackedSplit() {
    PackedPage page(400, 400);
    EvenLines(&page, false, 5, 5, 36, 46, 44, Shear{26, -1, 30});
    return page;
}

// A tall page of small text whose first two lines share a leading
// character taller than either: the pair re-split of the pitch path.
PackedPage HorizontalPairResplit() {
    PackedPage page(600, 560);
    constexpr int kHeadWidth = 40, kHeadHeight = 44;
    for (int l = 0; l < 12; ++l) {
        const int start = l < 2 ? 30 + kHeadWidth + 10 : 30;
        TextLine(&page, false, start, 30 + l * 36, 14, 24, 30, l * 5);
    }
    Glyph(&page, 30, 30, kHeadWidth, kHeadHeight, 0, false, Shear{});
    return page;
}

// Straight lines, then a tall leading character with two lines of smaller
// text beside it: the line-level tall-line split.
PackedPage HorizontalTallHead() {
    PackedPage page(640, 400);
    EvenLines(&page, false, 4, 10, 36, 46, 60, Shear{});
    constexpr int kTop = 280, kHeadWidth = 56, kHeadHeight = 70, kSmall = 30;
    Glyph(&page, 30, kTop, kHeadWidth, kHeadHeight, 0, false, Shear{});
    TextLine(&page, false, 30 + kHeadWidth + 10, kTop, 10, kSmall, 36, 3);
    TextLine(&page, false, 30 + kHeadWidth + 10, kTop + kSmall + 10, 10, kSmall, 36, 7);
    return page;
}

}  // namespace

const std::vector<GeneratedPage>& GeneratedPages() {
    static const std::vector<GeneratedPage> pages = {
        {"h_runs_straight", "horizontal, under 500 rows: lines by runs, refinement settles straight", RECOG_HORIZONTAL,
         HorizontalRuns},
        {"v_runs_straight", "vertical, under 500 columns: columns by runs", RECOG_VERTICAL, VerticalRuns},
        {"h_pitch_tall", "horizontal, 500 rows and more: lines by pitch, factor 2.0", RECOG_HORIZONTAL,
         HorizontalPitch},
        {"v_pitch_tall", "vertical, 500 columns and more: columns by pitch", RECOG_VERTICAL, VerticalPitch},
        {"h_rules_underline", "rules across and down and an underline erased; the component split of the thickest line", RECOG_HORIZONTAL,
         HorizontalRulesAndUnderline},
        {"v_rules", "vertical text beside rules across and down; the component split of the thickest column", RECOG_VERTICAL, VerticalRules},
        {"h_straightened", "slant confirmed on a long line: the region is straightened and analysed again",
         RECOG_HORIZONTAL, HorizontalStraightened},
        {"v_straightened", "vertical slant straightened with the senses exchanged", RECOG_VERTICAL,
         VerticalStraightened},
        {"v_merged_slant", "slanted columns merged by straight finding: the line-level tall-line split",
         RECOG_VERTICAL, VerticalMergedSlant},
        {"h_stacked_declined", "two interleaved lines: the component split is tried and declines", RECOG_HORIZONTAL,
         HorizontalStacked},
        {"v_stacked_declined", "two interleaved columns: the component split is tried and declines",
         RECOG_VERTICAL, VerticalStacked},
        {"h_slanted_state", "slant confirmed on lines too short to straighten: the slanted state", RECOG_HORIZONTAL,
         HorizontalSlantedState},
        {"v_slanted_state", "vertical slanted state", RECOG_VERTICAL, VerticalSlantedState},
        {"v_slanted_tall", "slanted state with a tall column: the slanted splits of the line-level driver",
         RECOG_VERTICAL, VerticalSlantedTall},
        {"h_stacked_split", "merged lines with no confirmed slant: the component split of the thickest line",
         RECOG_HORIZONTAL, HorizontalStackedSplit},
        {"h_pair_resplit", "a tall leading character shared by two lines on the pitch path: the pair re-split",
         RECOG_HORIZONTAL, HorizontalPairResplit},
        {"h_tall_head", "a tall leading character beside two small lines: the line-level tall-line split",
         RECOG_HORIZONTAL, HorizontalTallHead},
        {"h_punctuation", "commas, full stops and quotes lifted out and put back; two quotes joined among the results", RECOG_HORIZONTAL,
         HorizontalPunctuation},
        {"h_tall_character", "a tall character joining two lines: the line-level component split", RECOG_HORIZONTAL,
         HorizontalTallCharacter},
    };
    return pages;
}

}  // namespace vorudizo::golden
