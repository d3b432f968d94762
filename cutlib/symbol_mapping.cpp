// Alignment of recognised symbols with a line's segments by dynamic
// programming over (segments used, symbols used), with costs in cells.
#include "symbol_mapping.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace direvadi {

namespace {

constexpr int kMaxJoin = 8;     // segments one symbol may cover
constexpr int kMaxCut = 8;      // symbols one segment may hold
constexpr double kSlack = 1.1;  // a character may run this far past its cell
constexpr double kOverrunCost = 4.0;      // per cell of overrun
constexpr double kBlankCost = 1.0;        // per cell of blank inside one character
constexpr double kCutCost = 1.0;          // per cut inside a segment
constexpr double kShortCutShare = 0.75;   // a cut segment holds at least this share of its cells
constexpr double kShortCutCost = 4.0;     // per cell it falls short
constexpr double kAdvanceCost = 1.0;       // per cell the next character starts off its place
constexpr double kUnreadCost = 0.6;       // a segment without symbol, plus its length in cells
constexpr double kStraySymbolCost = 2.0;  // a symbol without segment, read at the top score
constexpr double kDoubledStrayCost = 0.5; // ... that shares a candidate with a neighbour
constexpr double kApartCells = 1.5;       // two boxes reaching over this many cells are two glyphs
constexpr int kSharedScore = 64;          // of 255: the least score of a shared candidate
constexpr double kMisfitCost = 1.0;       // a mark over a character's box, or a character over a mark's
constexpr int kMarkBoxThirds = 1;         // a mark's box: longer side at most this many thirds of charSize
constexpr int kMarkFitThirds = 2;         // a mark fits boxes up to this many thirds
constexpr int kHalfWidthLast = 0x024F;    // Latin letters, digits and signs
constexpr int kHalfKanaFirst = 0xFF61;
constexpr int kHalfKanaLast = 0xFFDC;

enum Step : std::uint8_t { kNone, kJoin, kCut, kUnread, kStray };

struct Cell {
    double cost = std::numeric_limits<double>::infinity();
    Step step = kNone;
    int count = 0;  // segments joined, or symbols cut
};

// Marks whose glyph is a small blot or tick beside the character before it
// (commas, full stops, middle dots, quotation marks, sound marks): the
// recogniser's reading of them tells the size of the box they fill.
bool IsSmallMark(std::uint16_t code) {
    switch (code) {
    case u',': case u'.': case u'\'': case u'"': case u'`':
    case u'\u3001': case u'\u3002': case u'\u30FB': case u'\uFF0C': case u'\uFF0E': case u'\uFF65':
    case u'\uFE10': case u'\uFE11': case u'\uFE12': case u'\u2018': case u'\u2019': case u'\u201C':
    case u'\u201D': case u'\u309B': case u'\u309C':
        return true;
    default:
        return false;
    }
}

}  // namespace

bool IsHalfWidth(std::uint16_t code) {
    return code <= kHalfWidthLast || (code >= kHalfKanaFirst && code <= kHalfKanaLast);
}

std::vector<BoxEntry> MapSymbols(const std::vector<Span>& spans, const LineMetrics& metrics,
                                 const std::vector<Symbol>& symbols, double* cost) {
    const int n = static_cast<int>(spans.size());
    const int m = static_cast<int>(symbols.size());
    const double cell = std::max(metrics.CellLength(), 1);
    const double pitch = std::max(metrics.pitch, 1);
    std::vector<double> width(m), advance(m);
    std::vector<bool> mark(m);
    for (int k = 0; k < m; ++k) {
        mark[k] = IsSmallMark(symbols[k].codes[0]);
        const bool half = IsHalfWidth(symbols[k].codes[0]);
        width[k] = half ? cell / 2 : cell;
        advance[k] = half ? pitch / 2 : pitch;
    }

    // A recogniser that reads one character twice (二 then ニ, or ラ then
    // ヲ over one glyph) gives two neighbours of which one lists the other's
    // reading among its candidates; one of them is the likelier stray, not
    // an innocent symbol elsewhere whose loss would shift every later symbol
    // onto the wrong segment. Of the two, the one whose reading leads less
    // over the other's is the cheaper to leave out. Candidates scored below
    // kSharedScore are filler.
    // Returns how far a's first reading leads over its score for b's first
    // reading, 0..255, or -1 when neither lists the other's reading.
    const auto scoreFor = [&](int a, std::uint16_t code) {
        for (int x = 0; x < symbols[a].count; ++x) {
            if (symbols[a].codes[x] == code && symbols[a].scores[x] >= kSharedScore) return int{symbols[a].scores[x]};
        }
        return -1;
    };
    // Two neighbours whose boxes together are no longer than a cell and
    // reach into one span only (by more than an eighth of a cell), a span
    // too short to be cut into both, are one glyph read as two symbols (ラ
    // then ヲ over ヲ, the glyph's box split between them), even where
    // neither lists the other: the surer reading leads by its score over
    // the other's. The recogniser's boxes are rough (at times one box over
    // several glyphs, or a glyph late), so nothing looser counts.
    const double tolerance = cell / 8;
    const auto sameGlyph = [&](int a, int b) {
        const Symbol& p = symbols[a];
        const Symbol& q = symbols[b];
        if (p.alongStart < 0 || q.alongStart < 0) return false;
        const int first = std::min(p.alongStart, q.alongStart);
        const int last = std::max(p.alongEnd, q.alongEnd);
        if (last - first > cell) return false;
        int reached = -1;
        for (int i = 0; i < n; ++i) {
            if (std::min(last, spans[i].end) - std::max(first, spans[i].start) <= tolerance) continue;
            if (reached >= 0) return false;
            reached = i;
        }
        return reached >= 0 && spans[reached].Length() < kShortCutShare * (width[a] + width[b]);
    };
    // Boxes this far apart are two glyphs whatever their readings: a
    // character written twice (処処) is no doubled reading.
    const auto apart = [&](int a, int b) {
        const Symbol& p = symbols[a];
        const Symbol& q = symbols[b];
        if (p.alongStart < 0 || q.alongStart < 0) return false;
        return std::max(p.alongEnd, q.alongEnd) - std::min(p.alongStart, q.alongStart) > kApartCells * cell;
    };
    const auto lead = [&](int a, int b) {
        if (apart(a, b)) return -1;
        const int mine = scoreFor(a, symbols[b].codes[0]);
        if (mine < 0 && scoreFor(b, symbols[a].codes[0]) < 0) {
            if (!sameGlyph(a, b)) return -1;
            return std::max(0, symbols[a].scores[0] - symbols[b].scores[0]);
        }
        return std::max(0, symbols[a].scores[0] - std::max(mine, 0));
    };
    // A symbol the recogniser was less sure of is the likelier stray: the
    // price falls to half at a score of 0.
    std::vector<double> strayCost(m);
    for (int k = 0; k < m; ++k) strayCost[k] = kStraySymbolCost * (0.5 + 0.5 * symbols[k].scores[0] / 255.0);
    for (int k = 0; k < m; ++k) {
        for (const int b : {k - 1, k + 1}) {
            if (b < 0 || b >= m) continue;
            const int l = lead(k, b);
            if (l >= 0) strayCost[k] = std::min(strayCost[k], kDoubledStrayCost * (1.0 + l / 255.0));
        }
    }

    // A mark read over a box of a character's size, or a character over a
    // box of a mark's size, is the symbols sitting one box off their glyphs:
    // a stray symbol (a mark the recogniser saw twice, a character read
    // into the blank after a mark) shifts every later symbol onto the next
    // box until a character cut into two boxes takes the shift back, which
    // costs nothing else. `longer` is the longer side of the boxes' union.
    const int thirds = std::max(metrics.charSize, 1);
    const auto misfit = [&](int k, int longer) {
        const bool markBox = 3 * longer <= kMarkBoxThirds * thirds;
        const bool fitsMark = 3 * longer <= kMarkFitThirds * thirds;
        return (mark[k] ? !fitsMark : markBox) ? kMisfitCost : 0.0;
    };

    // table[i * (m + 1) + k]: the cheapest way to use i spans and k symbols.
    std::vector<Cell> table(static_cast<size_t>(n + 1) * (m + 1));
    const auto at = [&](int i, int k) -> Cell& { return table[static_cast<size_t>(i) * (m + 1) + k]; };
    const auto offer = [&](int i, int k, double cost, Step step, int count) {
        Cell& c = at(i, k);
        if (cost < c.cost) c = {cost, step, count};
    };
    // Characters follow one another at the pitch (half of it for half-width
    // ones): the segment after a character should start that far after it.
    const auto advanceCost = [&](int first, int next, double expected) {
        if (next >= n) return 0.0;
        const double off = std::abs((spans[next].start - spans[first].start) - expected);
        return kAdvanceCost * std::min(off, cell) / cell;
    };
    at(0, 0).cost = 0;
    for (int i = 0; i <= n; ++i) {
        for (int k = 0; k <= m; ++k) {
            const double base = at(i, k).cost;
            if (base == std::numeric_limits<double>::infinity()) continue;
            if (k < m) offer(i, k + 1, base + strayCost[k], kStray, 1);
            if (i == n) continue;
            offer(i + 1, k, base + kUnreadCost + spans[i].Length() / cell, kUnread, 1);
            if (k == m) continue;
            // Symbol k over spans i .. j - 1.
            int end = spans[i].end;
            int across = spans[i].across;
            double blank = 0;
            for (int j = i + 1; j <= std::min(n, i + kMaxJoin); ++j) {
                if (j > i + 1) {
                    blank += std::max(0, spans[j - 1].start - end);
                    end = std::max(end, spans[j - 1].end);
                    across = std::max(across, spans[j - 1].across);
                }
                const double overrun = std::max(0.0, (end - spans[i].start) - kSlack * width[k]);
                if (overrun > cell) break;
                offer(j, k + 1,
                      base + kOverrunCost * overrun / cell + kBlankCost * blank / cell + advanceCost(i, j, advance[k]) +
                          misfit(k, std::max(end - spans[i].start, across)),
                      kJoin, j - i);
            }
            // Span i holding symbols k .. k + q - 1.
            double cells = width[k];
            double advances = advance[k];
            for (int q = 2; q <= std::min(kMaxCut, m - k); ++q) {
                cells += width[k + q - 1];
                advances += advance[k + q - 1];
                const double length = spans[i].Length();
                const double shortfall = std::max(0.0, kShortCutShare * cells - length);
                const double overrun = std::max(0.0, length - kSlack * cells);
                offer(i + 1, k + q,
                      base + kCutCost * (q - 1) + kShortCutCost * shortfall / cell + kOverrunCost * overrun / cell +
                          advanceCost(i, i + 1, advances),
                      kCut, q);
            }
        }
    }

    if (cost != nullptr) *cost = at(n, m).cost;
    std::vector<BoxEntry> entries(n);
    for (int i = n, k = m; i > 0 || k > 0;) {
        const Cell& c = at(i, k);
        switch (c.step) {
        case kStray: k -= 1; break;
        case kUnread: i -= 1; entries[i] = BoxEntry{}; break;
        case kJoin: {
            const int first = i - c.count;
            k -= 1;
            entries[first] = {BoxEntry::Character, k, 1, i - 1};
            for (int j = first + 1; j < i; ++j) entries[j] = {BoxEntry::Joined, k, 0, i - 1};
            i = first;
            break;
        }
        case kCut:
            i -= 1;
            k -= c.count;
            entries[i] = {BoxEntry::Group, k, c.count, i};
            break;
        case kNone: i = 0; k = 0; break;  // unreachable: every state has a way back
        }
    }
    return entries;
}

}  // namespace direvadi
