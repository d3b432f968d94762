// The stand-in character-cut library: engine selection from the start-up
// record, the placeholder recogniser that reports every segment as U+3013,
// and the shape rules of the two recognisability questions.
#include "direvadi.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#define DIREVADI_API extern "C" __declspec(dllexport)
#else
#define DIREVADI_API extern "C" __attribute__((visibility("default")))
#endif

namespace {

constexpr int kRingSlots = kRingSlotCount;
constexpr std::uint16_t kListEnd = 0xFFFF;
constexpr std::uint32_t kDefaultScore = 0;  // a placeholder carries no confidence

struct Settings {
    std::uint32_t engine = DIREVADI_ENGINE_GETA;
    std::uint32_t placeholderScore = kDefaultScore;
};

Settings gSettings;

int NextSlot(int slot) { return slot + 1 == kRingSlots ? 0 : slot + 1; }

// Entries waiting for delivery; at most kRingSlots - 1, since a ring whose
// write index met its read index would read as empty.
int WaitingEntries(const RegionContext* ctx) {
    return (ctx->ringWrite - ctx->ringRead + kRingSlots) % kRingSlots;
}

ResultItem& TakeSlot(RegionContext* ctx) {
    ResultItem& item = ctx->ring[ctx->ringWrite];
    std::memset(&item, 0, sizeof item);
    ctx->ringWrite = NextSlot(ctx->ringWrite);
    return item;
}

bool IndexIsValid(const RegionContext* ctx, int index) {
    return ctx != nullptr && ctx->segments != nullptr && index >= 0 && index < ctx->segmentCount;
}

}  // namespace

DIREVADI_API int LoadCutLibrary(const StartParams* params) {
    if (params == nullptr) return DIREVADI_STATUS_BAD_PARAMS;
    Settings next;
    next.engine = params->word2;
    if (next.engine != DIREVADI_ENGINE_GETA) return DIREVADI_STATUS_BAD_PARAMS;
    if (params->word0 >= sizeof(DirevadiStartParams)) {
        const auto* extended = reinterpret_cast<const DirevadiStartParams*>(params);
        next.placeholderScore = std::min<std::uint32_t>(extended->placeholderScore, 255);
    }
    gSettings = next;
    return 0;
}

DIREVADI_API int FreeCutLibrary(const StartParams* /*kept*/) {
    gSettings = Settings();
    return 0;
}

DIREVADI_API int RecogOneLine(RegionContext* ctx) {
    if (ctx == nullptr || ctx->ring == nullptr || ctx->ringWrite < 0 || ctx->ringWrite >= kRingSlots ||
        ctx->ringRead < 0 || ctx->ringRead >= kRingSlots)
        return DIREVADI_STATUS_BAD_PARAMS;
    const int n = ctx->segments == nullptr ? 0 : std::max(ctx->segmentCount, 0);
    const int free = kRingSlots - 1 - WaitingEntries(ctx);
    if (free == 0) return DIREVADI_STATUS_RING_FULL;

    Rect lineBox = {0, 0, 0, 0};
    for (int i = 0; i < n; ++i) {
        const SegmentBox& s = ctx->segments[i];
        if (i == 0) {
            lineBox = {s.left, s.top, s.right, s.bottom};
        } else {
            lineBox.left = std::min(lineBox.left, s.left);
            lineBox.top = std::min(lineBox.top, s.top);
            lineBox.right = std::max(lineBox.right, s.right);
            lineBox.bottom = std::max(lineBox.bottom, s.bottom);
        }
    }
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
        const SegmentBox& s = ctx->segments[i];
        ResultItem& item = TakeSlot(ctx);
        item.kind = ResultChar;
        item.tag = static_cast<std::uint32_t>(i);
        item.box = {s.left, s.top, s.right, s.bottom};
        item.charCount = 1;
        item.codes[0] = DIREVADI_GETA_MARK;
        item.codes[1] = kListEnd;
        item.scores[0] = static_cast<std::uint16_t>(gSettings.placeholderScore);
    }
    return 0;
}

DIREVADI_API int IsRecognizable(RegionContext* ctx, int index, int* answer) {
    if (!IndexIsValid(ctx, index) || answer == nullptr) return DIREVADI_STATUS_BAD_INDEX;
    const SegmentBox& s = ctx->segments[index];
    const int c = ctx->charSize;
    const int larger = std::max(s.width, s.height);
    *answer = larger >= c / 4 && s.width <= 3 * c / 2 && s.height <= 3 * c / 2 ? 1 : 0;
    return 0;
}

DIREVADI_API int IsRecognizableWithProbability(RegionContext* ctx, int index, int* answer) {
    if (!IndexIsValid(ctx, index) || answer == nullptr) return DIREVADI_STATUS_BAD_INDEX;
    const SegmentBox& s = ctx->segments[index];
    const int c = ctx->charSize;
    const int lo = c / 2;
    const int hi = 5 * c / 4;
    const int shorter = std::min(s.width, s.height);
    const int longer = std::max(s.width, s.height);
    const bool sized = s.width >= lo && s.width <= hi && s.height >= lo && s.height <= hi;
    *answer = sized && longer <= 2 * shorter ? 1 : 0;
    return 0;
}
