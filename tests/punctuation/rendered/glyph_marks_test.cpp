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
test::Font IpaMincho() { return test::Font{VORUDIZO_TEST_IPA_MINCHO_FONT, "IPAMincho", "fonts-ipafont-mincho"}; }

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
        if (c.all) {
            EXPECT_EQ(matched, std::size(expected)) << where;
        }
    }
}

// The voicing marks of kana belong to their character: lifting them as
// quotation marks would leave a broken glyph and a stray quote. Real
// quotation marks between ideographs are still lifted with their codes.
TEST(GlyphMarks, VoicingMarksStayInTheirKanaWhileQuotesAreLifted) {
    // Quotation marks stand in the odd cells: curly double and single marks,
    // then the typewriter forms.
    const char* quoted = "日\u201c本\u201d語\u2018漢\u2019字'記'録\"字\"";
    const struct {
        int cell;
        std::uint16_t code;
        bool typewriter;
    } expected[] = {{1, kMarkDoubleQuote, false}, {3, kMarkDoubleQuote, false}, {5, kMarkSingleQuote, false},
                    {7, kMarkSingleQuote, false}, {9, kMarkSingleQuote, true},  {11, kMarkSingleQuote, true},
                    {13, kMarkDoubleQuote, true}, {15, kMarkDoubleQuote, true}};
    const struct {
        test::Font font;
        int em;
        bool curly;       // the curly marks are large enough to be lifted with their codes
        bool typewriter;  // so are the typewriter ones
    } cases[] = {
        {IpaGothic(), 20, false, false},
        {IpaGothic(), 28, false, false},
        {IpaGothic(), 32, true, true},
        {IpaGothic(), 48, true, true},
        {IpaGothic(), 64, true, true},
        {test::NotoSansJapanese(), 24, false, false},
        {test::NotoSansJapanese(), 28, false, false},
        {test::NotoSansJapanese(), 32, true, false},
        {test::NotoSansJapanese(), 48, true, true},
        {test::NotoSansJapanese(), 51, true, false},
        {test::NotoSansJapanese(), 64, true, true},
    };
    // Beside taller ideographs the line's middle runs through the lower
    // stroke of a voicing mark.
    const char* voiced[] = {"でがばぱざ", "日でが本ばぱ語ざ", "ぴぶでぽご", "文字で注釈が"};
    for (const auto& c : cases) {
        const std::string where = std::string(c.font.family) + " at " + std::to_string(c.em) + " pixels";
        std::string why;
        for (const char* text : voiced) {
            test::RenderedLine r;
            if (!test::RenderLineIn(c.font, text, false, c.em, kMargin, &r, &why)) break;
            for (const PunctMark& m : MarksOf(r))
                ADD_FAILURE() << where << ", " << text << ": code " << m.code << " lifted in cell "
                              << (m.left - kMargin) / c.em << "\n"
                              << test::DrawnImage(r.page.text(Rect{std::max(m.left - c.em / 2, 0), 0,
                                                                    std::min(m.right + c.em / 4, r.page.width()),
                                                                    r.page.height()}))
                                     .picture();
        }
        test::RenderedLine r;
        if (!test::RenderLineIn(c.font, quoted, false, c.em, kMargin, &r, &why)) {
            std::printf("skipped: %s\n", why.c_str());
            continue;
        }
        const std::vector<PunctMark> marks = MarksOf(r);
        for (const PunctMark& m : marks) {
            const int cell = (m.left - kMargin) / c.em;
            EXPECT_TRUE(std::any_of(std::begin(expected), std::end(expected), [&](const auto& e) { return e.cell == cell; }))
                << where << ": a mark in cell " << cell;
        }
        for (const auto& e : expected) {
            if (!(e.typewriter ? c.typewriter : c.curly)) continue;
            const auto m = std::find_if(marks.begin(), marks.end(),
                                         [&](const PunctMark& x) { return (x.left - kMargin) / c.em == e.cell; });
            if (m == marks.end()) {
                ADD_FAILURE() << where << ": no mark in cell " << e.cell;
            } else {
                EXPECT_EQ(m->code, e.code) << where << ", cell " << e.cell;
            }
        }
    }
}

// The four dots under a glyph are no full stops, also where the outer one
// stands clear of the glyph's body; the full stop after it still is one.
TEST(GlyphMarks, DotsUnderAGlyphStayInItWhileTheFullStopAfterItIsLifted) {
    for (const int em : {24, 30, 40, 56}) {
        const std::string where = "IPAMincho at " + std::to_string(em) + " pixels";
        test::RenderedLine r;
        std::string why;
        if (!test::RenderLineIn(IpaMincho(), "啼鳥。夜点魚", false, em, kMargin, &r, &why)) {
            std::printf("skipped: %s\n", why.c_str());
            return;
        }
        std::vector<int> cells;
        for (const PunctMark& m : MarksOf(r)) cells.push_back((m.left - kMargin) / em);
        EXPECT_EQ(cells, std::vector<int>{2}) << where;
    }
}

}  // namespace
}  // namespace vorudizo
