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
constexpr int kSharedScore = 64;          // of 255: the least score of a shared candidate
constexpr int kHalfWidthLast = 0x024F;    // Latin letters, digits and signs
constexpr int kHalfKanaFirst = 0xFF61;
constexpr int kHalfKanaLast = 0xFFDC;

enum Step : std::uint8_t { kNone, kJoin, kCut, kUnread, kStray };

struct Cell {
    double cost = std::numeric_limits<double>::infinity();
    Step step = kNone;
    int count = 0;  // segments joined, or symbols cut
};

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
    for (int k = 0; k < m; ++k) {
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
    const auto lead = [&](int a, int b) {
        const int mine = scoreFor(a, symbols[b].codes[0]);
        if (mine < 0 && scoreFor(b, symbols[a].codes[0]) < 0) return -1;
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
            double blank = 0;
            for (int j = i + 1; j <= std::min(n, i + kMaxJoin); ++j) {
                if (j > i + 1) {
                    blank += std::max(0, spans[j - 1].start - end);
                    end = std::max(end, spans[j - 1].end);
                }
                const double overrun = std::max(0.0, (end - spans[i].start) - kSlack * width[k]);
                if (overrun > cell) break;
                offer(j, k + 1,
                      base + kOverrunCost * overrun / cell + kBlankCost * blank / cell + advanceCost(i, j, advance[k]),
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
