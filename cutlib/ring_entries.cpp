// The ring entries of one line: kind 8 line mark, kind 1 characters, kind 3
// groups for a segment cut into several characters, kind 7 for a segment
// that belongs to an earlier segment's character.
#include "ring_entries.h"

#include <algorithm>
#include <cstring>

namespace direvadi {

namespace {

constexpr int kRingSlots = kRingSlotCount;
constexpr std::uint16_t kListEnd = 0xFFFF;
constexpr int kScoreWords = 11;  // score indices 0..10; later ones overlap `extra`

int NextSlot(int slot) { return slot + 1 == kRingSlots ? 0 : slot + 1; }

ResultItem& TakeSlot(RegionContext* ctx) {
    ResultItem& item = ctx->ring[ctx->ringWrite];
    std::memset(&item, 0, sizeof item);
    ctx->ringWrite = NextSlot(ctx->ringWrite);
    return item;
}

Rect BoxOf(const SegmentBox& s) { return {s.left, s.top, s.right, s.bottom}; }

// A segment no symbol fell on shows as the placeholder when it is big enough
// to be a character of its own: its larger side at least half the character
// size. Smaller ones are strokes or specks, and a placeholder for them would
// only add a character that is not there.
bool LooksLikeCharacter(const SegmentBox& s, int charSize) {
    return 2 * std::max(s.right - s.left, s.bottom - s.top) >= charSize;
}

void WritePlaceholder(ResultItem& item, std::uint8_t score) {
    item.kind = ResultChar;
    item.charCount = 1;
    item.codes[0] = DIREVADI_GETA_MARK;
    item.codes[1] = kListEnd;
    item.scores[0] = score;
}

void WriteCharacter(ResultItem& item, const Symbol& symbol) {
    item.kind = ResultChar;
    item.charCount = 1;
    const int count = std::min<int>(symbol.count, kMaxCandidates);
    for (int c = 0; c < count; ++c) {
        item.codes[c] = symbol.codes[c];
        item.scores[c] = symbol.scores[c];
    }
    if (count < kMaxCandidates) item.codes[count] = kListEnd;
}

// Candidate c of character j sits at index c * n + j; a candidate whose score
// index would pass 10 is left out, and a code 0 ends each list.
void WriteGroup(ResultItem& item, const Symbol* symbols, int n) {
    item.kind = ResultGroup;
    item.charCount = n;
    for (int j = 0; j < n; ++j) {
        for (int c = 0; c < symbols[j].count && c < kMaxCandidates; ++c) {
            const int index = c * n + j;
            if (index >= kScoreWords) break;
            item.codes[index] = symbols[j].codes[c];
            item.scores[index] = symbols[j].scores[c];
        }
    }
}

}  // namespace

bool RingIsUsable(const RegionContext* ctx) {
    return ctx != nullptr && ctx->ring != nullptr && ctx->ringWrite >= 0 && ctx->ringWrite < kRingSlots &&
           ctx->ringRead >= 0 && ctx->ringRead < kRingSlots;
}

// Entries waiting for delivery are at most kRingSlots - 1, since a ring whose
// write index met its read index would read as empty.
int FreeRingSlots(const RegionContext* ctx) {
    return kRingSlots - 1 - (ctx->ringWrite - ctx->ringRead + kRingSlots) % kRingSlots;
}

int WriteLineEntries(RegionContext* ctx, const std::vector<BoxEntry>& entries, const std::vector<Symbol>& symbols,
                     int charSize, std::uint8_t placeholderScore) {
    const int n = static_cast<int>(entries.size());
    const int free = FreeRingSlots(ctx);
    if (free == 0) return DIREVADI_STATUS_RING_FULL;

    const Rect lineBox = n == 0 ? Rect{0, 0, 0, 0} : UnionOfBoxes(*ctx, 0, n - 1);
    ResultItem& mark = TakeSlot(ctx);
    mark.kind = ResultMark;
    auto* values = reinterpret_cast<std::int16_t*>(mark.scores);
    values[0] = static_cast<std::int16_t>(lineBox.left);
    values[1] = static_cast<std::int16_t>(lineBox.top);
    values[2] = static_cast<std::int16_t>(lineBox.right);
    values[3] = static_cast<std::int16_t>(lineBox.bottom);
    mark.box = lineBox;

    const int written = std::min(n, free - 1);
    if (written < n) mark.notice = DIREVADI_NOTICE_LINE_TRUNCATED;
    for (int i = 0; i < written; ++i) {
        const BoxEntry& e = entries[i];
        const SegmentBox& s = ctx->segments[i];
        ResultItem& item = TakeSlot(ctx);
        item.tag = static_cast<std::uint32_t>(i);
        item.box = BoxOf(s);
        switch (e.kind) {
        case BoxEntry::Joined: item.kind = ResultSilent; break;
        case BoxEntry::Unread:
            if (LooksLikeCharacter(s, std::max(charSize, ctx->charSize))) {
                WritePlaceholder(item, placeholderScore);
            } else {
                item.kind = ResultSilent;
            }
            break;
        case BoxEntry::Character:
            // A joined character reaches as far as the ring holds its parts.
            item.box = UnionOfBoxes(*ctx, i, std::min(e.lastBox, written - 1));
            if (e.symbol < 0) {
                WritePlaceholder(item, placeholderScore);
            } else {
                WriteCharacter(item, symbols[e.symbol]);
            }
            break;
        case BoxEntry::Group: WriteGroup(item, &symbols[e.symbol], e.symbolCount); break;
        }
    }
    return 0;
}

}  // namespace direvadi
