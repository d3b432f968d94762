// Delivery of result entries to the host's callbacks.
#include "pipeline/delivery.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace vorudizo {

namespace {

constexpr std::uint16_t kListEnd = 0xFFFF;   // ends a kind-1/2 candidate list
constexpr int kCandidates = 5;
constexpr int kCodeSlots = 32;               // codes[] entries of one result
constexpr int kScoresOffset = 100;           // bytes; score i at 100 + 2 i
constexpr std::uint8_t kNoScore = 255;

// Low byte of score word `index`. Indices past 10 read into `extra`, as the
// layout shares those bytes; the callers keep index below kCodeSlots, which
// stays inside the entry.
std::uint8_t ScoreAt(const ResultItem& item, int index) {
    assert(index >= 0 && index < kCodeSlots);
    return reinterpret_cast<const std::uint8_t*>(&item)[kScoresOffset + 2 * index];
}

// The middle of [first, last], rounded up: a region of up to 65535 pixels
// then lies within -32768 .. +32767 of it, edges included.
int MiddleOf(int first, int last) { return first + static_cast<int>((static_cast<std::int64_t>(last) - first + 1) / 2); }

// The number that the 16-bit mark value stands for modulo 65536 nearest
// `middle`: the value itself when it lies within -32768 .. +32767 of it.
int Unwrap(std::int16_t value, int middle) {
    const auto offset = static_cast<std::uint16_t>(static_cast<std::uint16_t>(value) - static_cast<std::uint32_t>(middle));
    return static_cast<int>(static_cast<std::int64_t>(middle) + static_cast<std::int16_t>(offset));
}

void ClearList(CandidateList& list) {
    for (int k = 0; k < kCandidates; ++k) {
        list.codes[k] = 0;
        list.scores[k] = kNoScore;
    }
}

// The list of a character without candidates: one code of score 0.
void SetBareList(CandidateList& list) {
    ClearList(list);
    list.scores[0] = 0;
}

void CallChar(const ProgressCallbacks& cb, int code, const ResultItem& item, const CandidateList& list,
              int charFlag) {
    cb.onChar(code, item.box.left, item.box.top, item.box.right, item.box.bottom, &list, item.extra, charFlag, 0,
              cb.userData, item.tag);
}

// Kinds 1 and 2: one character with up to five candidates, the list ending
// at the first 0xFFFF code. Output mode 2 keeps kind 1 back.
void DeliverCharacter(const RegionContext* ctx, ResultItem& item, const ProgressCallbacks& cb) {
    if (item.kind == ResultChar && ctx->outputMode == 2) return;
    CandidateList list;
    bool ended = false;
    for (int k = 0; k < kCandidates; ++k) {
        ended = ended || item.codes[k] == kListEnd;
        list.codes[k] = ended ? 0 : item.codes[k];
        list.scores[k] = ended ? kNoScore : ScoreAt(item, k);
    }
    if (cb.onChar != nullptr) CallChar(cb, item.codes[0], item, list, item.kind == ResultChar ? 1 : 0);
}

// Kind 9: charCount characters of one candidate each.
void DeliverBareGroup(ResultItem& item, const ProgressCallbacks& cb) {
    CandidateList list;
    SetBareList(list);
    std::memset(item.extra, 0, sizeof item.extra);
    if (cb.onChar == nullptr) return;
    // A count past the entry's 32 code slots cannot name more codes.
    const int n = item.charCount < kCodeSlots ? item.charCount : kCodeSlots;
    for (int j = 0; j < n; ++j) {
        list.codes[0] = item.codes[j];
        CallChar(cb, item.codes[j], item, list, 1);
    }
}

// Kinds 3 and 4: charCount characters whose candidates interleave.
void DeliverGroup(ResultItem& item, const ProgressCallbacks& cb) {
    const int n = item.charCount;
    if (cb.onChar == nullptr || n <= 0) return;
    CandidateList list;
    const int delivered = n < kCodeSlots ? n : kCodeSlots;
    for (int j = 0; j < delivered; ++j) {
        ClearList(list);
        std::memset(item.extra, 0, sizeof item.extra);
        // Candidate k of character j is codes[k n + j]; an index past the
        // code slots ends the list like a code 0.
        for (int k = 0; k < kCandidates; ++k) {
            const long index = static_cast<long>(k) * n + j;
            if (index >= kCodeSlots || item.codes[index] == 0) break;
            list.codes[k] = item.codes[index];
            list.scores[k] = ScoreAt(item, static_cast<int>(index));
        }
        CallChar(cb, item.codes[j], item, list, 1);
    }
}

// Kind 8: a line mark, its 16-bit values read back near the region.
void DeliverMark(const RegionContext* ctx, const ResultItem& item, const ProgressCallbacks& cb) {
    if (cb.onMark == nullptr) return;
    const auto* v = reinterpret_cast<const std::int16_t*>(item.scores);
    const Rect& r = ctx->region;
    const int midX = MiddleOf(r.left, r.right);
    const int midY = MiddleOf(r.top, r.bottom);
    cb.onMark(Unwrap(v[0], midX), Unwrap(v[1], midY), Unwrap(v[2], midX), Unwrap(v[3], midY), cb.userData);
}

// Kind 6: one character of one candidate.
void DeliverBare(ResultItem& item, const ProgressCallbacks& cb) {
    CandidateList list;
    SetBareList(list);
    std::memset(item.extra, 0, sizeof item.extra);
    if (cb.onChar == nullptr) return;
    list.codes[0] = item.codes[0];
    CallChar(cb, item.codes[0], item, list, 1);
}

void DeliverOne(RegionContext* ctx, ResultItem& item, const ProgressCallbacks& cb) {
    if (item.kind == ResultSilent) return;
    if (item.notice != 0 && cb.onNotice != nullptr) cb.onNotice(item.notice, cb.userData);
    switch (item.kind) {
    case ResultChar:
    case ResultCharAlt: DeliverCharacter(ctx, item, cb); break;
    case ResultBareGroup: DeliverBareGroup(item, cb); break;
    case ResultGroup:
    case ResultGroupAlt: DeliverGroup(item, cb); break;
    case ResultMark: DeliverMark(ctx, item, cb); break;
    case ResultBare: DeliverBare(item, cb); break;
    default: break;  // kind 5 and unknown kinds have no callback of their own
    }
}

}  // namespace

void GrowLineMark(const RegionContext* ctx, ResultItem* mark, const Rect& box) {
    auto* v = reinterpret_cast<std::int16_t*>(mark->scores);
    const Rect& r = ctx->region;
    const int midX = MiddleOf(r.left, r.right);
    const int midY = MiddleOf(r.top, r.bottom);
    v[0] = static_cast<std::int16_t>(std::min(Unwrap(v[0], midX), box.left));
    v[1] = static_cast<std::int16_t>(std::min(Unwrap(v[1], midY), box.top));
    v[2] = static_cast<std::int16_t>(std::max(Unwrap(v[2], midX), box.right));
    v[3] = static_cast<std::int16_t>(std::max(Unwrap(v[3], midY), box.bottom));
}

int DeliveryBoundary(const RegionContext* ctx) {
    if (ctx->ringWrite == ctx->ringRead) return ctx->ringWrite;
    // Slot `last` holds the newest waiting entry: a ringWrite of 0 with
    // entries waiting means the ring has wrapped, so slot 199 was written.
    const int last = ctx->ringWrite == 0 ? kRingSlots - 1 : ctx->ringWrite - 1;
    const int kind = ctx->ring[last].kind;
    return kind == ResultFlush || kind == ResultBare ? ctx->ringWrite : last;
}

void DeliverResults(RegionContext* ctx, int end, const ProgressCallbacks& callbacks) {
    assert(end >= 0 && end <= kRingSlots);
    assert(ctx->ringRead >= 0 && ctx->ringRead < kRingSlots);
    if (ctx->ringRead == end) return;
    const int stop = end == kRingSlots ? 0 : end;
    int slot = ctx->ringRead;
    do {
        DeliverOne(ctx, ctx->ring[slot], callbacks);
        slot = NextSlot(slot);
    } while (slot != stop);
    ctx->ringRead = stop;
}

void AdvanceRingWrite(RegionContext* ctx, const ProgressCallbacks& callbacks) {
    ++ctx->ringWrite;
    const bool full = ctx->ringWrite == ctx->ringRead - 1 || (ctx->ringRead == 0 && ctx->ringWrite == kRingSlots);
    if (full) DeliverResults(ctx, DeliveryBoundary(ctx), callbacks);
    if (ctx->ringWrite == kRingSlots) ctx->ringWrite = 0;
}

}  // namespace vorudizo
