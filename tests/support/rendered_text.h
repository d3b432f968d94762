// Lines of real text for tests: glyphs of Debian's Noto Sans CJK JP (or
// another font) drawn
// with FreeType into a 1-bit page (half cover is ink), one em cell per
// character, horizontal left to right or vertical top to bottom.
#ifndef VORUDIZO_TESTS_SUPPORT_RENDERED_TEXT_H
#define VORUDIZO_TESTS_SUPPORT_RENDERED_TEXT_H

#include <string>

#include "drawn_image.h"

namespace vorudizo::test {

struct RenderedLine {
    DrawnImage page{1, 1};
    Rect line{};  // the em cells of the text
};

// A face of a font file (a collection's faces are searched by family), and
// the Debian package that brings it, for the skip message.
struct Font {
    const char* file;
    const char* family;
    const char* package;
};

// Noto Sans CJK JP, the default face.
Font NotoSansJapanese();

// Draws `utf8` in `font` at `emPixels`; as RenderLine otherwise.
bool RenderLineIn(const Font& font, const std::string& utf8, bool vertical, int emPixels, int margin,
                  RenderedLine* out, std::string* why);

// Draws `utf8` at `emPixels` with `margin` blank pixels around it. Returns
// false (and says why) when the font cannot be had; tests then skip.
bool RenderLine(const std::string& utf8, bool vertical, int emPixels, int margin, RenderedLine* out,
                std::string* why);

}  // namespace vorudizo::test

#endif
