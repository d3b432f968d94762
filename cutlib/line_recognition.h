// Recognition of one line by an engine that reads a line image: the line's
// own pixels cut out of the page, the engine's call, and the mapping of what
// it read onto the segments and into the ring.
#ifndef DIREVADI_LINE_RECOGNITION_H
#define DIREVADI_LINE_RECOGNITION_H

#include <cstdint>
#include <vector>

#include "symbol_mapping.h"

namespace direvadi {

// A 1-bit picture of part of the page: bit 0x80 >> (x & 7) of byte
// bits[y * bytesPerRow + x / 8] is ink. Pixel (x, y) shows page pixel
// (originX + x, originY + y).
struct LineImage {
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    int originX = 0;
    int originY = 0;
    int margin = 0;  // blank pixels around the ink on every side
    int charSize = 0;  // the line's character size across the reading direction, pixels
    std::vector<std::uint8_t> bits;
    bool ink(int x, int y) const { return (bits[y * bytesPerRow + (x >> 3)] & (0x80 >> (x & 7))) != 0; }
};

// The pixels inside boxes first..last of ctx.segments, and nothing else,
// on a blank margin of `margin` pixels around their union; boxes whose
// longer side is at most `speckLimit` are left out (0 keeps every box).
LineImage CutSegmentImage(const RegionContext& ctx, int first, int last, int margin, int speckLimit);

// How a line image is to be read.
enum class LineShape {
    Row,      // a horizontal line, left to right
    Column,   // one vertical column, top to bottom
    Columns,  // a vertical line wider than a column, which may hold several
};

// Vertical lines whose ink is wider across than this many sixths of the
// line's character size are read as possibly several columns.
inline constexpr int kOneColumnSixths = 9;

class LineRecogniser {
public:
    virtual ~LineRecogniser() = default;
    // How many ways the recogniser has of reading a line of this shape; each
    // may misread where another does not.
    virtual int Ways(LineShape) const { return 1; }
    // Reads `image` as a line of the given shape in way `way` (0 ..
    // Ways(shape) - 1) and appends the symbols in reading order. 0, or a
    // status for the caller.
    virtual int ReadLine(const LineImage& image, LineShape shape, int way, std::vector<Symbol>* symbols) = 0;
};

// What a reading of a line is expected to get wrong, in symbols: the
// alignment's cost (a symbol without a segment, a segment without a symbol,
// boxes that fit the symbols badly) plus, for every symbol, the chance that
// it is misread, 1 - s / 255 with s its first score.
double ReadingDoubt(double alignmentCost, const std::vector<Symbol>& symbols);

// RecogOneLine with `recogniser`: the line's segments are read as one line
// image in the recogniser's ways, in order, each reading is mapped onto
// them, and the mapping of the reading with the least doubt is written (the
// earlier way on a tie). The ways stop at the first reading that repeats an
// earlier one symbol for symbol (first readings alike), every symbol read
// with a first score of at least 240: two ways that fail differently seldom
// fail alike and sure, so a further way would seldom be chosen.
int RecogniseLineWith(RegionContext* ctx, LineRecogniser& recogniser, std::uint8_t placeholderScore);

// Blank pixels around a line image, against the line's character size.
int LineMargin(int charSize);

}  // namespace direvadi

#endif
