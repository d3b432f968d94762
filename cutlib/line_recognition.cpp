// Cutting a line's own pixels out of the page and recognising the line with
// an engine that reads line images.
#include "line_recognition.h"

#include <algorithm>

#include "ring_entries.h"

namespace direvadi {

namespace {

// Blank around the line: Tesseract reads worse without it, and measured on
// generated pages a quarter of the character size did as well as more.
constexpr int kMarginDivisor = 4;
constexpr int kMinMargin = 4;  // pixels

constexpr int kStretchRatio = 2;  // across against along: a mark this stretched is squashed
constexpr int kStretchNum = 3;    // and only when more than 3/2 of the character size across
constexpr int kStretchDen = 2;

// The image resampled across the reading direction (rows, or columns in
// vertical text) by target / ink, nearest pixel, margins included.
LineImage SquashedAcross(const LineImage& image, bool vertical, int ink, int target) {
    LineImage out = image;
    const int before = vertical ? image.width : image.height;
    const int after = std::max(1, static_cast<int>(static_cast<long long>(before) * target / ink));
    if (vertical) {
        out.width = after;
        out.bytesPerRow = (after + 7) / 8;
    } else {
        out.height = after;
    }
    out.bits.assign(static_cast<size_t>(out.bytesPerRow) * out.height, 0);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const int sx = vertical ? std::min(image.width - 1, static_cast<int>(static_cast<long long>(x) * ink / target)) : x;
            const int sy = vertical ? y : std::min(image.height - 1, static_cast<int>(static_cast<long long>(y) * ink / target));
            if (image.ink(sx, sy)) out.bits[static_cast<size_t>(y) * out.bytesPerRow + (x >> 3)] |= 0x80 >> (x & 7);
        }
    }
    return out;
}

// The image turned a quarter counter-clockwise, as the vertical recogniser
// turns a column: the vertical form of a bracket then lies as its
// horizontal form.
LineImage TurnedToLie(const LineImage& image) {
    LineImage out = image;
    out.width = image.height;
    out.height = image.width;
    out.bytesPerRow = (out.width + 7) / 8;
    out.bits.assign(static_cast<size_t>(out.bytesPerRow) * out.height, 0);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            if (image.ink(image.width - 1 - y, x)) out.bits[static_cast<size_t>(y) * out.bytesPerRow + (x >> 3)] |= 0x80 >> (x & 7);
        }
    }
    return out;
}

// A line that is one mark stretched across several lines (a bracket drawn
// over two lines or columns, kept as a line of its own): read at the
// region's character size, as the recogniser knows the mark, rather than
// stretched, which it reads as a bar. A vertical one is turned to lie as
// its horizontal form and read as a horizontal line: read as a column it
// came out as a bar or a square bracket more often than not.
bool IsStretchedMark(const std::vector<Span>& seen, int charSize) {
    if (seen.size() != 1 || charSize <= 0) return false;
    const Span& s = seen[0];
    return s.across > kStretchRatio * s.Length() && kStretchDen * s.across > kStretchNum * charSize;
}

// A lone stretched bracket, squashed and lying in its horizontal form, is
// at times read as a square bracket or a bar where it is a corner bracket
// (every reading mode mistakes 「 for [ now and then, with no neighbour to
// go by). The two differ in their ink: a square bracket has a bar at both
// ends of its stem, a corner bracket at one (「 at the top, reaching right;
// 」 at the bottom, reaching left). Returns the corner bracket that the
// ink shows for such a reading, else 0.
std::uint16_t CornerBracketOf(const LineImage& image, std::uint16_t read) {
    const bool squareOrBar = read == u'[' || read == u']' || read == u'|' || read == u'\uFF3B' ||
                             read == u'\uFF3D' || read == u'\uFF5C';
    if (!squareOrBar) return 0;
    int x0 = image.width, x1 = 0, y0 = image.height, y1 = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (!image.ink(x, y)) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x + 1);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y + 1);
        }
    }
    const int h = y1 - y0;
    if (h <= 0) return 0;
    // The stem: the columns inked over at least half the mark's height.
    int s0 = -1, s1 = -1;
    for (int x = x0; x < x1; ++x) {
        int inked = 0;
        for (int y = y0; y < y1; ++y) inked += image.ink(x, y) ? 1 : 0;
        if (2 * inked < h) continue;
        if (s0 < 0) s0 = x;
        s1 = x + 1;
    }
    if (s0 < 0) return 0;
    // How far the ink of an end (a fifth of the height) reaches past the
    // stem on either side; a bar reaches a sixth of the height or more.
    const int band = std::max(1, h / 5);
    const int barReach = std::max(2, h / 6);
    const auto reach = [&](int from, int to, bool right) {
        int far = 0;
        for (int y = from; y < to; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (image.ink(x, y)) far = std::max(far, right ? x + 1 - s1 : s0 - x);
            }
        }
        return far >= barReach;
    };
    const bool topRight = reach(y0, y0 + band, true), topLeft = reach(y0, y0 + band, false);
    const bool bottomRight = reach(y1 - band, y1, true), bottomLeft = reach(y1 - band, y1, false);
    if (topRight && !topLeft && !bottomRight && !bottomLeft) return u'\u300C';
    if (bottomLeft && !bottomRight && !topRight && !topLeft) return u'\u300D';
    return 0;
}

// A reading whose every symbol's first score is at least this (of 255)
// confirms an earlier one alike. A repeat read less surely does not: on
// generated pages, stopping at those too lost most of what the further
// ways gain.
constexpr int kSureRepeatScore = 240;

bool IsSure(const std::vector<Symbol>& read) {
    return std::all_of(read.begin(), read.end(), [](const Symbol& s) { return s.scores[0] >= kSureRepeatScore; });
}

// Two readings of the same symbols, first reading by first reading.
bool SameText(const std::vector<Symbol>& a, const std::vector<Symbol>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Symbol& p, const Symbol& q) { return p.codes[0] == q.codes[0]; });
}

}  // namespace

double ReadingDoubt(double alignmentCost, const std::vector<Symbol>& symbols) {
    double doubt = alignmentCost;
    for (const Symbol& s : symbols) doubt += 1.0 - s.scores[0] / 255.0;
    return doubt;
}

int LineMargin(int charSize) { return std::max(kMinMargin, charSize / kMarginDivisor); }

LineImage CutSegmentImage(const RegionContext& ctx, int first, int last, int margin, int speckLimit) {
    const Rect u = UnionOfBoxes(ctx, first, last);
    LineImage image;
    image.originX = u.left - margin;
    image.originY = u.top - margin;
    image.margin = margin;
    image.width = u.right - u.left + 2 * margin;
    image.height = u.bottom - u.top + 2 * margin;
    image.bytesPerRow = (image.width + 7) / 8;
    image.bits.assign(static_cast<size_t>(image.bytesPerRow) * image.height, 0);
    for (int i = first; i <= last; ++i) {
        const SegmentBox& s = ctx.segments[i];
        if (std::max(s.right - s.left, s.bottom - s.top) <= speckLimit) continue;
        // Boxes come from the page's builders, but the edges are clipped all
        // the same so that no read leaves the page.
        const int left = std::max(s.left, 0);
        const int right = std::min(s.right, ctx.imageWidth);
        const int top = std::max(s.top, 0);
        const int bottom = std::min(s.bottom, ctx.imageHeight);
        for (int y = top; y < bottom; ++y) {
            const std::uint8_t* row = ctx.rows[y];
            std::uint8_t* out = &image.bits[static_cast<size_t>(y - image.originY) * image.bytesPerRow];
            for (int x = left; x < right; ++x) {
                if (row[x >> 3] & (0x80 >> (x & 7))) {
                    const int ox = x - image.originX;
                    out[ox >> 3] |= static_cast<std::uint8_t>(0x80 >> (ox & 7));
                }
            }
        }
    }
    return image;
}

int RecogniseLineWith(RegionContext* ctx, LineRecogniser& recogniser, std::uint8_t placeholderScore) {
    if (!RingIsUsable(ctx)) return DIREVADI_STATUS_BAD_PARAMS;
    if (FreeRingSlots(ctx) == 0) return DIREVADI_STATUS_RING_FULL;
    const std::vector<Span> spans = SpansOf(*ctx);
    const LineMetrics metrics = MeasureLine(*ctx, spans);
    std::vector<BoxEntry> entries(spans.size());  // Unread until mapped
    std::vector<Symbol> symbols;
    if (!spans.empty() && ctx->rows != nullptr) {
        const bool vertical = ctx->direction == 1;
        // The recogniser sees no specks, so they take no part in the mapping.
        std::vector<Span> seen;
        std::vector<int> index;
        for (size_t i = 0; i < spans.size(); ++i) {
            if (std::max(spans[i].Length(), spans[i].across) <= metrics.SpeckLimit()) continue;
            seen.push_back(spans[i]);
            index.push_back(static_cast<int>(i));
        }
        LineImage image = CutSegmentImage(*ctx, 0, static_cast<int>(spans.size()) - 1, LineMargin(metrics.charSize),
                                          metrics.SpeckLimit());
        const bool stretched = IsStretchedMark(seen, ctx->charSize);
        if (stretched) {
            image = SquashedAcross(image, vertical, seen[0].across, ctx->charSize);
            if (vertical) image = TurnedToLie(image);
        }
        // A squashed mark is read at the size it was squashed to, which also
        // sets how much the first way blurs it: the line's own measure is
        // the stretched length.
        image.charSize = stretched ? ctx->charSize : metrics.charSize;
        const int margin = LineMargin(metrics.charSize);
        const int across = vertical ? image.width - 2 * margin : image.height - 2 * margin;
        const LineShape shape = !vertical || stretched                             ? LineShape::Row
                                : 6 * across > kOneColumnSixths * metrics.charSize ? LineShape::Columns
                                                                                     : LineShape::Column;
        std::vector<BoxEntry> mapped;
        double leastDoubt = 0;
        std::vector<std::vector<Symbol>> readings;
        for (int way = 0; way < recogniser.Ways(shape); ++way) {
            std::vector<Symbol> read;
            const int status = recogniser.ReadLine(image, shape, way, &read);
            if (status != 0) return status;
            if (vertical && stretched) {
                // Boxes along the turned image are no places along the column.
                for (Symbol& s : read) s.alongStart = s.alongEnd = -1;
            }
            if (stretched && read.size() == 1) {
                Symbol& s = read[0];
                const std::uint16_t corner = CornerBracketOf(image, s.codes[0]);
                if (corner != 0) {
                    // The corner bracket first, at the reading's score; the
                    // reading stays among the candidates.
                    const int kept = std::min(s.count, kMaxCandidates - 1);
                    std::copy_backward(s.codes, s.codes + kept, s.codes + kept + 1);
                    std::copy_backward(s.scores, s.scores + kept, s.scores + kept + 1);
                    s.codes[0] = corner;
                    s.count = kept + 1;
                    for (int c = 1; c < s.count; ++c) {
                        if (s.codes[c] != corner) continue;
                        std::copy(s.codes + c + 1, s.codes + s.count, s.codes + c);
                        std::copy(s.scores + c + 1, s.scores + s.count, s.scores + c);
                        --s.count;
                        break;
                    }
                }
            }
            const auto alike = [&](const std::vector<Symbol>& r) { return SameText(r, read); };
            const bool repeated = IsSure(read) && std::any_of(readings.begin(), readings.end(), alike);
            double cost = 0;
            std::vector<BoxEntry> fit = MapSymbols(seen, metrics, read, &cost);
            const double doubt = ReadingDoubt(cost, read);
            readings.push_back(read);
            if (way == 0 || doubt < leastDoubt) {
                leastDoubt = doubt;
                symbols = std::move(read);
                mapped = std::move(fit);
            }
            if (repeated) break;
        }
        for (size_t j = 0; j < mapped.size(); ++j) {
            BoxEntry e = mapped[j];
            if (e.lastBox >= 0) e.lastBox = index[e.lastBox];
            entries[index[j]] = e;
        }
    }
    return WriteLineEntries(ctx, entries, symbols, metrics.charSize, placeholderScore);
}

}  // namespace direvadi
