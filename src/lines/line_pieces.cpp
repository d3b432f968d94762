// The cut of lines at wide gaps along them, as a recursive cut of the
// line's rectangle: blank stretches along, then blank stretches across.
#include "lines/line_pieces.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/memory.h"
#include "bitimage/column_ink.h"
#include "bitimage/pixel_tests.h"
#include "bitimage/row_band_ink.h"

namespace vorudizo {
namespace {

constexpr int kMaxDepth = 4;  // levels of cutting below the line

// The pieces collected for one line.
struct Pieces {
    LineBox* boxes = nullptr;
    int count = 0;
    int capacity = 0;
    bool failed = false;

    void Add(const LineBox& b) {
        if (failed) return;
        if (count == capacity) {
            const int grown = std::max(8, 2 * capacity);
            auto* more = static_cast<LineBox*>(GateResize(boxes, sizeof(LineBox) * static_cast<std::size_t>(grown)));
            if (more == nullptr) {
                failed = true;
                return;
            }
            boxes = more;
            capacity = grown;
        }
        boxes[count++] = b;
    }
};

// Ink of one line across entry (horizontal text: row y over [r.left,
// r.right); vertical text: column x over [r.top, r.bottom)).
int AcrossInk(Rows rows, bool vertical, const Rect& r, int at) {
    return vertical ? CountInkInColumn(rows, r.top, r.bottom, at) : CountInkInRow(rows, r.left, r.right, at);
}
bool AlongHasInk(Rows rows, bool vertical, const Rect& r, int at) {
    return vertical ? RowHasInk(rows, r.left, r.right, at) != 0 : ColumnHasInk(rows, r.top, r.bottom, at) != 0;
}

// Bytes of r's columns ORed down its rows, for lines up to this many
// bytes wide; wider ones test each column down the rows.
constexpr int kColumnInkBytes = 4096;

// Which columns of r (horizontal text) hold ink: byte (x >> 3) - (r.left >> 3)
// of `bytes` is the OR of that byte of every row of r. False when r is too
// wide for it.
bool OrRowsOfRect(Rows rows, const Rect& r, std::uint8_t* bytes) {
    const int b0 = r.left >> 3;
    const int n = ((r.right - 1) >> 3) - b0 + 1;
    if (n > kColumnInkBytes) return false;
    OrRowBytes(rows, r.top, r.bottom, b0, n, bytes);
    return true;
}

// The stretches [from, to) along r (columns; vertical text: rows) that hold
// ink, split at blank stretches of at least `gap`, in reading order; once
// there are `max` of them the last one runs on to the end. Returns their
// number (0: r holds no ink). Page rows are rowBytes long. `marks`, when
// given (vertical text), are the row marks of r's band over its rows.
int AlongPieces(Rows rows, int rowBytes, bool vertical, const Rect& r, int gap, int* from, int* to, int max,
                const MarkedRows* marks = nullptr) {
    const int a0 = vertical ? r.top : r.left;
    const int a1 = vertical ? r.bottom : r.right;
    int n = 0;
    int blank = 0;
    bool open = false;
    // A run of inked positions [s, e) after `blank` blank ones.
    const auto inkRun = [&](int s, int e) {
        if (open && blank >= gap && n < max) {
            ++n;
            from[n - 1] = s;
        } else if (!open) {
            open = true;
            ++n;
            from[n - 1] = s;
        }
        to[n - 1] = e;
        blank = 0;
    };
    if (vertical && r.right > r.left) {
        int lastEnd = a0;  // end of the last run of inked rows
        const auto visit = [&](int s, int e) {
            blank = s - lastEnd;
            inkRun(s, e);
            lastEnd = e;
            return true;
        };
        if (marks != nullptr) {
            RowBandInk::ForEachMarkedRun(*marks, a0, a1, visit);
        } else {
            RowBandInk(rows, rowBytes, r.left, r.right).ForEachInkRun(a0, a1, visit);
        }
        return n;
    }
    std::uint8_t columns[kColumnInkBytes + 8];  // eight more for whole-word reads
    const bool ored = !vertical && a1 > a0 && r.bottom > r.top && OrRowsOfRect(rows, r, columns);
    const int firstColumn = r.left & ~7;  // column of bit 7 of columns[0]
    if (ored) {
        int lastEnd = a0;
        ForEachBitRun(columns, a0 - firstColumn, a1 - firstColumn, [&](int s, int e) {
            blank = s + firstColumn - lastEnd;
            inkRun(s + firstColumn, e + firstColumn);
            lastEnd = e + firstColumn;
        });
        return n;
    }
    for (int a = a0; a < a1; ++a) {
        const bool ink = AlongHasInk(rows, vertical, r, a);
        if (ink) {
            inkRun(a, a + 1);
        } else {
            ++blank;
        }
    }
    return n;
}

// The line record of the ink in r, which holds some: the box of that ink.
LineBox TightLine(Rows rows, bool vertical, Rect r) {
    while (!AlongHasInk(rows, vertical, r, vertical ? r.top : r.left)) ++(vertical ? r.top : r.left);
    while (!AlongHasInk(rows, vertical, r, (vertical ? r.bottom : r.right) - 1)) --(vertical ? r.bottom : r.right);
    LineBox b{};
    int peak = 0;
    int c0 = -1;
    int c1 = -1;
    const int a0 = vertical ? r.left : r.top;
    const int a1 = vertical ? r.right : r.bottom;
    for (int c = a0; c < a1; ++c) {
        const int ink = AcrossInk(rows, vertical, r, c);
        if (ink == 0) continue;
        if (c0 < 0) c0 = c;
        c1 = c + 1;
        peak = std::max(peak, ink);
    }
    (vertical ? r.left : r.top) = c0;
    (vertical ? r.right : r.bottom) = c1;
    b.top = r.top;
    b.bottom = r.bottom;
    b.left = r.left;
    b.right = r.right;
    b.thickness = vertical ? r.right - r.left : r.bottom - r.top;
    b.length = vertical ? r.bottom - r.top : r.right - r.left;
    b.peakInk = peak;
    return b;
}

constexpr int kMaxPieces = 256;
constexpr int kPieceMaxTenths = 13;      // tenths of a character size across each piece of a cut line
constexpr int kDriftingPieceMaxTenths = 16;  // across the one piece a gentle slant may widen
constexpr int kGlyphGapQuarters = 1;     // quarter character sizes: blanks that part runs of glyphs
constexpr int kLabelMinSizes = 2;        // character sizes along a label at a line's end, at least
constexpr int kLabelMaxSizes = 8;        // and at most
constexpr int kOffsetFifths = 1;         // fifths of a character size the two middles differ by
constexpr int kThinnerPercent = 88;      // the label's extent across, in percent of the line's
constexpr int kLineWindowSizes = 4;     // character sizes of the line compared with a label, at least
constexpr int kLineMaxTenths = 12;       // tenths of a character size across the line beside a label

// The extent across of the ink of r's stretch [from, to) along (clipped to
// r); lo >= hi when it holds none.
void AcrossExtent(Rows rows, bool vertical, const Rect& r, int from, int to, int* lo, int* hi) {
    Rect w = r;
    (vertical ? w.top : w.left) = std::max(from, vertical ? r.top : r.left);
    (vertical ? w.bottom : w.right) = std::min(to, vertical ? r.bottom : r.right);
    const int a0 = vertical ? w.left : w.top;
    const int a1 = vertical ? w.right : w.bottom;
    *lo = a1;
    *hi = a0;
    // A vertical line's columns are tested from either side inwards, each
    // test ending at the column's first ink: the columns between the first
    // and the last inked one are never read.
    if (vertical) {
        int c = a0;
        while (c < a1 && ColumnHasInk(rows, w.top, w.bottom, c) == 0) ++c;
        if (c == a1) return;
        *lo = c;
        int d = a1 - 1;
        while (d > c && ColumnHasInk(rows, w.top, w.bottom, d) == 0) --d;
        *hi = d + 1;
        return;
    }
    for (int c = a0; c < a1; ++c) {
        const bool ink = vertical ? ColumnHasInk(rows, w.top, w.bottom, c) != 0 : RowHasInk(rows, w.left, w.right, c) != 0;
        if (!ink) continue;
        *lo = std::min(*lo, c);
        *hi = c + 1;
    }
}

// Whether the ink of [from, to) along r, at the line's end, is a short label
// in smaller type set beside the end of the line rather than its last
// characters: it is thinner across than as long a stretch of the line just
// before it (kLineWindowSizes at least, which hold a line's full height), and its middle lies off that stretch's middle; the stretch
// must be as thick as one straight line of text.
bool IsEndLabel(Rows rows, bool vertical, const Rect& r, int lineEnd, int from, int to, int size) {
    const int length = std::max(to - from, kLineWindowSizes * size);
    int lo0 = 0, hi0 = 0, lo1 = 0, hi1 = 0;
    AcrossExtent(rows, vertical, r, lineEnd - length, lineEnd, &lo0, &hi0);
    AcrossExtent(rows, vertical, r, from, to, &lo1, &hi1);
    const int line = hi0 - lo0;
    const int label = hi1 - lo1;
    // A stretch thicker than one straight line of text (a tall head beside
    // two lines, or a slanted line) says nothing of a label after it.
    if (line <= 0 || label <= 0 || 10 * line > kLineMaxTenths * size) return false;
    const bool thinner = 100 * label < kThinnerPercent * line;
    const bool off = 5 * std::abs((lo0 + hi0) - (lo1 + hi1)) >= 2 * kOffsetFifths * size;
    return thinner && off;
}

// The groups of r along: its runs of glyphs, parted where a blank of `gap`
// or more lies between two runs, and before a label at the line's end (the
// longest end stretch within the label lengths that is one). Returns the
// number of groups in from/to (at most kMaxPieces). `marks` as for AlongPieces.
int AlongGroups(Rows rows, int rowBytes, bool vertical, const Rect& r, int gap, int size, int* from, int* to,
                const MarkedRows* marks = nullptr) {
    int runFrom[kMaxPieces];
    int runTo[kMaxPieces];
    const int glyphGap = std::max((kGlyphGapQuarters * size) / 4, 1);
    const int n = AlongPieces(rows, rowBytes, vertical, r, glyphGap, runFrom, runTo, kMaxPieces, marks);
    int label = n;  // first run of the end label; n: none
    for (int k = n - 1; k > 0; --k) {
        const int length = runTo[n - 1] - runFrom[k];
        if (length > kLabelMaxSizes * size) break;
        // A label stands apart from the line it ends: the two halves of a
        // short slanted line, a glyph's gap apart, are no line and label.
        const bool apart = 2 * (runFrom[k] - runTo[k - 1]) >= size;
        // and the line before it is long enough to be compared with it (a
        // tall head before the rest of its line is no such line).
        const bool longLine = runTo[k - 1] - runFrom[0] >= kLineWindowSizes * size;
        if (length >= kLabelMinSizes * size && apart && longLine &&
            IsEndLabel(rows, vertical, r, runTo[k - 1], runFrom[k], runTo[n - 1], size)) {
            label = k;
        }
    }
    int groups = 0;
    for (int k = 0; k < n; ++k) {
        const bool part = k > 0 && (runFrom[k] - runTo[k - 1] >= gap || k == label);
        if (k == 0 || part) {
            from[groups] = runFrom[k];
            ++groups;
        }
        to[groups - 1] = runTo[k];
    }
    return groups;
}

// Whether r falls apart into two or more groups that each reach half a
// character size along the line (the ends of a stretched bracket, a few
// pixels long, are no pieces of text), each as thin across as one straight
// line: the straight band of a slanted line holds the parts of neighbouring
// lines, thicker than that, with gaps between them that part nothing.
// `marks` as for AlongPieces.
bool HasSeparatePieces(Rows rows, int rowBytes, bool vertical, const Rect& r, int gap, int characterSize,
                       const MarkedRows* marks) {
    int from[kMaxPieces];
    int to[kMaxPieces];
    const int n = AlongGroups(rows, rowBytes, vertical, r, gap, characterSize, from, to, marks);
    // One group may be thicker, by the drift of a gently slanted line, when
    // every other one is in smaller type than the text (a label): the part
    // of a neighbouring line of the text is as thick as the text.
    int substantial = 0;
    int drifting = 0;
    bool smaller = true;
    for (int k = 0; k < n; ++k) {
        if (2 * (to[k] - from[k]) < characterSize) continue;
        int lo = 0;
        int hi = 0;
        AcrossExtent(rows, vertical, r, from[k], to[k], &lo, &hi);
        const int across = hi - lo;
        ++substantial;
        if (10 * across <= kPieceMaxTenths * characterSize) {
            smaller = smaller && 100 * across < kThinnerPercent * characterSize;
            continue;
        }
        if (10 * across > kDriftingPieceMaxTenths * characterSize || ++drifting > 1) return false;
    }
    return substantial >= 2 && (drifting == 0 || smaller);
}

void Cut(Rows rows, int rowBytes, bool vertical, const Rect& r, int gap, int size, int depth, Pieces* out);

// The bands of r across the line (rows; vertical text: columns, right to
// left) separated by blank entries, each cut along in turn.
void CutAcross(Rows rows, int rowBytes, bool vertical, const Rect& r, int gap, int size, int depth, Pieces* out) {
    const int a0 = vertical ? r.left : r.top;
    const int a1 = vertical ? r.right : r.bottom;
    auto band = [&](int lo, int hi) {
        Rect b = r;
        (vertical ? b.left : b.top) = lo;
        (vertical ? b.right : b.bottom) = hi;
        Cut(rows, rowBytes, vertical, b, gap, size, depth + 1, out);
    };
    int end = -1;  // the open band's far edge, -1 while none is open
    if (vertical) {
        for (int c = a1 - 1; c >= a0; --c) {
            const bool ink = AcrossInk(rows, vertical, r, c) != 0;
            if (ink && end < 0) end = c + 1;
            if (!ink && end >= 0) {
                band(c + 1, end);
                end = -1;
            }
        }
        if (end >= 0) band(a0, end);
    } else {
        for (int c = a0; c < a1; ++c) {
            const bool ink = AcrossInk(rows, vertical, r, c) != 0;
            if (ink && end < 0) end = c;
            if (!ink && end >= 0) {
                band(end, c);
                end = -1;
            }
        }
        if (end >= 0) band(end, a1);
    }
}

// One band: cut along at the wide gaps, and each piece across again.
void Cut(Rows rows, int rowBytes, bool vertical, const Rect& r, int gap, int size, int depth, Pieces* out) {
    int from[kMaxPieces];
    int to[kMaxPieces];
    const int n = AlongGroups(rows, rowBytes, vertical, r, gap, size, from, to);
    if (n == 0) return;
    for (int k = 0; k < n; ++k) {
        Rect p = r;
        (vertical ? p.top : p.left) = from[k];
        (vertical ? p.bottom : p.right) = to[k];
        if (n > 1 && depth < kMaxDepth) {
            CutAcross(rows, rowBytes, vertical, p, gap, size, depth, out);
        } else {
            out->Add(TightLine(rows, vertical, p));
        }
    }
}

// The row marks of every vertical line's band, made in one pass down the
// page: a walk down each band on its own reads a word of every row per
// line, an order of memory that costs several times as much once the page
// is larger than the cache. Every band is marked over the same rows, from
// the first line's top to the last line's bottom, eight rows at a time:
// those rows' words stay in the first-level cache while every band takes
// them, and a band's eight marks go into its word at once. Owns its two
// gate blocks.
class LineRowMarks {
public:
    ~LineRowMarks() {
        GateRelease(bands_);
        GateRelease(words_);
    }

    // False when memory cannot be had.
    bool Make(Rows rows, int rowBytes, const LineBox* lines, int count) {
        top_ = lines[0].top;
        int bottom = lines[0].bottom;
        for (int i = 0; i < count; ++i) {
            top_ = std::min(top_, lines[i].top);
            bottom = std::max(bottom, lines[i].bottom);
        }
        perBand_ = bottom > top_ ? (bottom - top_ + 63) / 64 : 1;
        bands_ = static_cast<RowBandInk*>(GateAllocate(sizeof(RowBandInk) * static_cast<std::size_t>(count)));
        words_ = GateAllocateZeroedArray<std::uint64_t>(static_cast<std::size_t>(perBand_) * count);
        if (bands_ == nullptr || words_ == nullptr) return false;
        // A box with no columns gets an empty band, which marks nothing.
        for (int i = 0; i < count; ++i)
            new (&bands_[i]) RowBandInk(rows, rowBytes, lines[i].left, std::max(lines[i].left, lines[i].right));
        constexpr int kBlockRows = 8;  // divides the 64 rows of a word of marks
        for (int y = top_; y < bottom; y += kBlockRows) {
            const int n = std::min(kBlockRows, bottom - y);
            const std::uint8_t* block[kBlockRows];
            for (int r = 0; r < n; ++r) block[r] = rows[y + r];
            std::uint64_t* word = words_ + ((y - top_) >> 6);
            const int shift = (y - top_) & 63;
            for (int i = 0; i < count; ++i, word += perBand_) *word |= bands_[i].MarkBlock(block, n, y) << shift;
        }
        return true;
    }

    MarkedRows Of(int i) const { return MarkedRows{words_ + static_cast<std::size_t>(perBand_) * i, top_}; }

private:
    RowBandInk* bands_ = nullptr;
    std::uint64_t* words_ = nullptr;
    int top_ = 0;
    int perBand_ = 0;  // words of each band's marks
};

}  // namespace

int CutLinesAtWideGaps(const RegionContext* ctx, bool vertical, int characterSize, LineBox** lines, int* count) {
    if (characterSize <= 0 || *count == 0) return RECOG_OK;
    const int gap = kWideGapSizes * characterSize;
    const int rowBytes = (ctx->imageWidth + 7) / 8;
    LineRowMarks marks;
    if (vertical && !marks.Make(ctx->rows, rowBytes, *lines, *count)) return RECOG_NO_MEMORY;
    Pieces all;
    bool cut = false;
    for (int i = 0; i < *count && !all.failed; ++i) {
        const LineBox& line = (*lines)[i];
        const Rect r{line.left, line.top, line.right, line.bottom};
        const MarkedRows lineMarks = vertical ? marks.Of(i) : MarkedRows{};
        if (!HasSeparatePieces(ctx->rows, rowBytes, vertical, r, gap, characterSize, vertical ? &lineMarks : nullptr)) {
            all.Add(line);
            continue;
        }
        cut = true;
        const int first = all.count;
        Cut(ctx->rows, rowBytes, vertical, r, gap, characterSize, 0, &all);
        if (!all.failed && all.count > first) all.boxes[first].gapBefore = line.gapBefore;
    }
    if (all.failed || !cut) {
        GateRelease(all.boxes);
        return all.failed ? RECOG_NO_MEMORY : RECOG_OK;
    }
    for (int i = 0; i < all.count; ++i) all.boxes[i].index = i;
    ReleaseLineArray(lines, count);
    *lines = all.boxes;
    *count = all.count;
    return RECOG_OK;
}

}  // namespace vorudizo
