// The mapping of a recogniser's symbols, in reading order, onto the
// segments of a line: which segments one symbol covers (a join), which
// segment holds several symbols (a cut), and which segments no symbol read.
#ifndef DIREVADI_SYMBOL_MAPPING_H
#define DIREVADI_SYMBOL_MAPPING_H

#include <cstdint>
#include <vector>

#include "line_cells.h"

namespace direvadi {

enum { kMaxCandidates = 5 };

// One recognised character with up to five candidates, best first; scores
// 0..255, higher is more confident.
struct Symbol {
    std::uint16_t codes[kMaxCandidates] = {};
    std::uint8_t scores[kMaxCandidates] = {};
    int count = 0;
};

// What the ring entry of one segment carries.
struct BoxEntry {
    enum Kind {
        Joined,     // part of the character of an earlier segment: a silent entry
        Unread,     // no symbol fell on it: the placeholder, or silent for a speck
        Character,  // symbol `symbol`, covering segments up to `lastBox`
        Group       // `symbolCount` symbols from `symbol`, all inside this segment
    };
    Kind kind = Unread;
    int symbol = -1;
    int symbolCount = 0;
    int lastBox = -1;
};

// Segments' half-width symbols (Latin letters, digits, half-width kana)
// fill half a cell; all others a whole one.
bool IsHalfWidth(std::uint16_t code);

// Aligns the symbols with the spans in order, at the least cost: a symbol
// over several spans pays for the blanks it spans and for running past its
// cell; a span cut into several symbols pays per cut and for being shorter
// than their cells; a span no symbol covers, and a symbol no span holds,
// pay a fixed price. Returns one entry per span; `cost`, when given, gets
// the alignment's total cost.
std::vector<BoxEntry> MapSymbols(const std::vector<Span>& spans, const LineMetrics& metrics,
                                 const std::vector<Symbol>& symbols, double* cost = nullptr);

}  // namespace direvadi

#endif
