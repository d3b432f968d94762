// The cut of lines at wide gaps along them, as a recursive cut of the
// line's rectangle: blank stretches along, then blank stretches across.
#include "lines/line_pieces.h"

#include <algorithm>
#include <cstring>

#include "base/memory.h"
#include "bitimage/pixel_tests.h"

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

// The stretches [from, to) along r (columns; vertical text: rows) that hold
// ink, split at blank stretches of at least `gap`; at most `max` of them,
// in reading order. Returns their number (0: r holds no ink).
int AlongPieces(Rows rows, bool vertical, const Rect& r, int gap, int* from, int* to, int max) {
    const int a0 = vertical ? r.top : r.left;
    const int a1 = vertical ? r.bottom : r.right;
    int n = 0;
    int blank = 0;
    bool open = false;
    for (int a = a0; a < a1; ++a) {
        if (AlongHasInk(rows, vertical, r, a)) {
            if (open && blank >= gap) {
                if (n == max) return n;
                ++n;
                from[n - 1] = a;
            } else if (!open) {
                open = true;
                ++n;
                from[n - 1] = a;
            }
            to[n - 1] = a + 1;
            blank = 0;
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

constexpr int kMaxPieces = 64;

// Whether r falls apart at wide gaps into two or more pieces that each
// reach half a character size along the line (the ends of a stretched
// bracket, a few pixels long, are no pieces of text).
bool HasSeparatePieces(Rows rows, bool vertical, const Rect& r, int gap, int characterSize) {
    int from[kMaxPieces];
    int to[kMaxPieces];
    const int n = AlongPieces(rows, vertical, r, gap, from, to, kMaxPieces);
    int substantial = 0;
    for (int k = 0; k < n; ++k) substantial += 2 * (to[k] - from[k]) >= characterSize;
    return substantial >= 2;
}

void Cut(Rows rows, bool vertical, const Rect& r, int gap, int depth, Pieces* out);

// The bands of r across the line (rows; vertical text: columns, right to
// left) separated by blank entries, each cut along in turn.
void CutAcross(Rows rows, bool vertical, const Rect& r, int gap, int depth, Pieces* out) {
    const int a0 = vertical ? r.left : r.top;
    const int a1 = vertical ? r.right : r.bottom;
    auto band = [&](int lo, int hi) {
        Rect b = r;
        (vertical ? b.left : b.top) = lo;
        (vertical ? b.right : b.bottom) = hi;
        Cut(rows, vertical, b, gap, depth + 1, out);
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
void Cut(Rows rows, bool vertical, const Rect& r, int gap, int depth, Pieces* out) {
    int from[kMaxPieces];
    int to[kMaxPieces];
    const int n = AlongPieces(rows, vertical, r, gap, from, to, kMaxPieces);
    if (n == 0) return;
    for (int k = 0; k < n; ++k) {
        Rect p = r;
        (vertical ? p.top : p.left) = from[k];
        (vertical ? p.bottom : p.right) = to[k];
        if (n > 1 && depth < kMaxDepth) {
            CutAcross(rows, vertical, p, gap, depth, out);
        } else {
            out->Add(TightLine(rows, vertical, p));
        }
    }
}

}  // namespace

int CutLinesAtWideGaps(const RegionContext* ctx, bool vertical, int characterSize, LineBox** lines, int* count) {
    if (characterSize <= 0 || *count == 0) return RECOG_OK;
    const int gap = kWideGapSizes * characterSize;
    Pieces all;
    bool cut = false;
    for (int i = 0; i < *count && !all.failed; ++i) {
        const LineBox& line = (*lines)[i];
        const Rect r{line.left, line.top, line.right, line.bottom};
        if (!HasSeparatePieces(ctx->rows, vertical, r, gap, characterSize)) {
            all.Add(line);
            continue;
        }
        cut = true;
        const int first = all.count;
        Cut(ctx->rows, vertical, r, gap, 0, &all);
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
