// FreeType rendering of test lines in em cells.
#include "rendered_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>

namespace vorudizo::test {

namespace {

// Renders a UTF-8 line with FreeType into a 1-bit page, giving each code point a square cell of
// emPixels, across or down. RenderLine chooses the default font and passes on to RenderLineIn,
// which opens the face, sizes the page from the decoded length, thresholds each glyph bitmap and
// releases the FreeType handles. If FreeType does not start or the font is not found, it returns
// false with a reason in why and leaves out as it was.
constexpr double kEmAscent = 0.88;  // baseline of the ideographic em box, in em
constexpr unsigned kInkCover = 128;

// The lead byte gives the length and the top bits, and each further byte adds six: E3 81 82 goes
// 0x3, 0xC1, 0x3042. Bytes are not validated, and a sequence cut off by the end yields what its
// bytes gave so far.
std::u32string Decode(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        char32_t cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < length && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
        out.push_back(cp);
        i += length;
    }
    return out;
}

FT_Face OpenFace(FT_Library library, const Font& font) {
    FT_Face face = nullptr;
    if (font.file == nullptr || font.file[0] == '\0') return nullptr;
    if (FT_New_Face(library, font.file, 0, &face) != 0) return nullptr;
    // Read before the loop, which closes face 0 when its family does not match. A collection file
    // holds several faces; the one returned belongs to the caller.
    const long faces = face->num_faces;
    for (long i = 0; i < faces; ++i) {
        if (i > 0 && FT_New_Face(library, font.file, i, &face) != 0) return nullptr;
        if (face->family_name != nullptr && std::strcmp(face->family_name, font.family) == 0) return face;
        FT_Done_Face(face);
    }
    return nullptr;
}

}  // namespace

Font NotoSansJapanese() { return Font{VORUDIZO_TEST_CJK_FONT, "Noto Sans CJK JP", "fonts-noto-cjk"}; }

bool RenderLine(const std::string& utf8, bool vertical, int emPixels, int margin, RenderedLine* out,
                std::string* why) {
    return RenderLineIn(NotoSansJapanese(), utf8, vertical, emPixels, margin, out, why);
}

bool RenderLineIn(const Font& font, const std::string& utf8, bool vertical, int emPixels, int margin,
                  RenderedLine* out, std::string* why) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        *why = "FreeType did not start";
        return false;
    }
    FT_Face face = OpenFace(library, font);
    if (face == nullptr) {
        FT_Done_FreeType(library);
        *why = std::string("no ") + font.family + " in " + (font.file != nullptr ? font.file : "") + " (Debian " +
               font.package + ")";
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, emPixels);
    const std::u32string text = Decode(utf8);
    const int along = static_cast<int>(text.size()) * emPixels;
    const int width = 2 * margin + (vertical ? emPixels : along);
    const int height = 2 * margin + (vertical ? along : emPixels);
    out->page = DrawnImage(width, height);
    out->line = {margin, margin, width - margin, height - margin};
    for (size_t i = 0; i < text.size(); ++i) {
        // A glyph that fails to load leaves its cell blank, and the following cells keep their
        // places.
        if (FT_Load_Char(face, text[i], FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        const int cellLeft = margin + (vertical ? 0 : static_cast<int>(i) * emPixels);
        const int cellTop = margin + (vertical ? static_cast<int>(i) * emPixels : 0);
        // FreeType gives the advance in 1/64 pixel. Narrow glyphs are centred in the cell: with
        // emPixels 40 and an advance of 20 they move right by 10.
        const int advance = static_cast<int>(g->advance.x >> 6);
        const int x0 = cellLeft + (emPixels - advance) / 2 + g->bitmap_left;
        // bitmap_top counts upwards from the baseline, so it is subtracted: with emPixels 40 the
        // baseline is at 35, and a bitmap_top of 33 starts the glyph 2 pixels below the cell's
        // top.
        const int y0 = cellTop + static_cast<int>(kEmAscent * emPixels) - g->bitmap_top;
        for (unsigned row = 0; row < g->bitmap.rows; ++row) {
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                const int x = x0 + static_cast<int>(col);
                const int y = y0 + static_cast<int>(row);
                // A glyph can reach past its cell and even off the page, and DrawnImage::set does
                // not check its coordinates.
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                if (g->bitmap.buffer[row * g->bitmap.pitch + col] >= kInkCover) out->page.set(x, y);
            }
        }
    }
    // The face goes first, since closing the library also destroys the faces opened from it.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

}  // namespace vorudizo::test
