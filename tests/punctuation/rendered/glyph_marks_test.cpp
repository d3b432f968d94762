// Punctuation marks of real glyphs, drawn from Japanese fonts at several
// sizes: the ideographic comma and full stop and the full-width Latin forms
// come back with the code of their own shape, and every lifted mark's box
// holds all the ink of its glyph, so that erasing the box leaves nothing of
// the mark for the cut library to read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "drawn_image.h"
#include "punctuation/punctuation_marks.h"
#include "rendered_text.h"

namespace vorudizo {
namespace {

constexpr int kMargin = 8;

test::Font IpaGothic() { return test::Font{VORUDIZO_TEST_IPA_GOTHIC_FONT, "IPAGothic", "fonts-ipafont-gothic"}; }

// The line box is the ink's extent, as line finding gives it.
LineBox InkLine(const test::DrawnImage& page) {
    LineBox line{};
    line.left = page.width();
    line.top = page.height();
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.ink(x, y)) {
                line.left = std::min(line.left, x);
                line.top = std::min(line.top, y);
                line.right = std::max(line.right, x + 1);
                line.bottom = std::max(line.bottom, y + 1);
            }
    line.thickness = line.bottom - line.top;
    line.length = line.right - line.left;
    line.flags = LineNormal;
    return line;
}

std::vector<PunctMark> MarksOf(test::RenderedLine& r) {
    RegionContext ctx = test::MakeContext(r.page);
    LineBox line = InkLine(r.page);
    MarkArray marks;
    InitMarkArray(&marks);
    FindPunctuationMarks(&marks, &ctx, &line, 1);
    std::vector<PunctMark> out(marks.items, marks.items + marks.count);
    ReleaseMarkArray(&marks);
    return out;
}

// Ink of the em cell outside the mark's box.
int InkOutside(const test::RenderedLine& r, int cellLeft, int cellRight, const PunctMark& m) {
    int n = 0;
    for (int y = 0; y < r.page.height(); ++y)
        for (int x = cellLeft; x < cellRight; ++x)
            if (r.page.ink(x, y) && (x < m.left || x > m.right || y < m.top || y > m.bottom)) ++n;
    return n;
}

TEST(GlyphMarks, EachMarkHasTheCodeOfItsShapeAndItsBoxHoldsTheWholeGlyph) {
    // The marks stand in cells 2, 4, 7 and 9.
    const char* text = "日本、語。日本，語．";
    const struct {
        int cell;
        std::uint16_t code;
    } expected[] = {{2, kMarkIdeographicComma}, {4, kMarkIdeographicFullStop}, {7, kMarkComma}, {9, kMarkFullStop}};
    const struct {
        test::Font font;
        int em;
        bool all;  // every mark stands low and free enough to be lifted
    } cases[] = {
        {IpaGothic(), 24, false}, {IpaGothic(), 32, false}, {IpaGothic(), 40, false},
        {IpaGothic(), 48, true},  {IpaGothic(), 64, true},  {test::NotoSansJapanese(), 40, false},
        {test::NotoSansJapanese(), 64, false},
    };
    for (const auto& c : cases) {
        test::RenderedLine r;
        std::string why;
        if (!test::RenderLineIn(c.font, text, false, c.em, kMargin, &r, &why)) {
            std::printf("skipped: %s\n", why.c_str());
            continue;
        }
        const std::string where = std::string(c.font.family) + " at " + std::to_string(c.em) + " pixels";
        const std::vector<PunctMark> marks = MarksOf(r);
        size_t matched = 0;
        for (const PunctMark& m : marks) {
            const int cell = (m.left - kMargin) / c.em;
            const auto* e = std::find_if(std::begin(expected), std::end(expected),
                                         [&](const auto& x) { return x.cell == cell; });
            ASSERT_NE(e, std::end(expected)) << where << ": a mark in cell " << cell;
            EXPECT_EQ(m.code, e->code) << where << ", cell " << cell;
            const int cellLeft = kMargin + cell * c.em;
            EXPECT_EQ(InkOutside(r, cellLeft, cellLeft + c.em, m), 0)
                << where << ", cell " << cell << "\n"
                << test::DrawnImage(r.page.text(Rect{cellLeft, 0, cellLeft + c.em, r.page.height()})).picture();
            ++matched;
        }
        if (c.all) EXPECT_EQ(matched, std::size(expected)) << where;
    }
}

}  // namespace
}  // namespace vorudizo
