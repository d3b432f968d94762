// The boundary checks, the region context and the region, single-line and
// single-character modes.
#include "interface/region_call.h"

#include <climits>
#include <cstdint>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#include <immintrin.h>
#endif

#include "base/memory.h"
#include "base/region_context.h"
#include "pipeline/delivery.h"
#include "pipeline/region_drivers.h"
#include "segments/segments.h"

namespace vorudizo {

namespace {

StartParams gKeptStart = {0, 0, 0};

// Whether any of the first `height` row pointers is null. Every row is
// checked, since steps such as the form library's line erasure and the page
// copy around erased punctuation reach rows outside the region; the table is
// read a vector of pointers at a time, without a branch per row.
bool AnyRowIsNullPortably(std::uint8_t* const* rows, int height) {
    typedef std::uintptr_t PointerLanes __attribute__((vector_size(16)));
    constexpr int kLanes = sizeof(PointerLanes) / sizeof(std::uintptr_t);
    constexpr int kStep = 4 * kLanes;
    // x | -x has its top bit set exactly when x is not 0.
    PointerLanes all = ~PointerLanes{};
    int y = 0;
    for (; y + kStep <= height; y += kStep) {
        PointerLanes a, b, c, d;
        std::memcpy(&a, rows + y, sizeof a);
        std::memcpy(&b, rows + y + kLanes, sizeof b);
        std::memcpy(&c, rows + y + 2 * kLanes, sizeof c);
        std::memcpy(&d, rows + y + 3 * kLanes, sizeof d);
        all &= (a | -a) & (b | -b) & (c | -c) & (d | -d);
    }
    std::uintptr_t set = ~std::uintptr_t{0};
    for (int k = 0; k < kLanes; ++k) set &= all[k];
    bool null = (set >> (8 * sizeof(std::uintptr_t) - 1)) == 0;
    for (; y < height; ++y) null |= rows[y] == nullptr;
    return null;
}

// The same test four 256-bit vectors of pointers a step, for processors
// with 256-bit integer compares; it is most of what a call on a small blank
// region costs.
// Not on Windows, whose compilers may spill 256-bit values to a stack
// aligned for 128 bits.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#define VORUDIZO_WIDE_ROW_CHECK 1
// All bits of a lane set where the pointer there is null.
__attribute__((target("avx2"))) inline __m256i NullLanes(std::uint8_t* const* rows, __m256i zero) {
    const __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows));
    return sizeof(std::uintptr_t) == 8 ? _mm256_cmpeq_epi64(lanes, zero) : _mm256_cmpeq_epi32(lanes, zero);
}

__attribute__((target("avx2"))) bool AnyRowIsNullWide(std::uint8_t* const* rows, int height) {
    constexpr int kLanes = static_cast<int>(sizeof(__m256i) / sizeof(std::uintptr_t));
    constexpr int kStep = 4 * kLanes;
    const __m256i zero = _mm256_setzero_si256();
    __m256i any = zero;
    int y = 0;
    for (; y + kStep <= height; y += kStep) {
        const __m256i a = _mm256_or_si256(NullLanes(rows + y, zero), NullLanes(rows + y + kLanes, zero));
        const __m256i b = _mm256_or_si256(NullLanes(rows + y + 2 * kLanes, zero), NullLanes(rows + y + 3 * kLanes, zero));
        any = _mm256_or_si256(any, _mm256_or_si256(a, b));
    }
    bool null = !_mm256_testz_si256(any, any);
    for (; y < height; ++y) null |= rows[y] == nullptr;
    return null;
}
#endif

bool AnyRowIsNull(std::uint8_t* const* rows, int height) {
#ifdef VORUDIZO_WIDE_ROW_CHECK
    static const bool wide = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    if (wide) return AnyRowIsNullWide(rows, height);
#endif
    return AnyRowIsNullPortably(rows, height);
}

// Checks what the host handed in before anything reads a pixel, and clips
// the region to the image. Returns RECOG_OK with *empty set when there is
// nothing to do, RECOG_BAD_REQUEST for an unusable request,
// RECOG_REGION_TOO_LARGE for a region whose line boxes would wrap.
int CheckRequest(const RegionRequest* request, Rect* clipped, bool* empty) {
    if (request == nullptr) return RECOG_BAD_REQUEST;
    const Rect r = request->region;
    *empty = r.right <= r.left || r.bottom <= r.top;
    if (*empty) return RECOG_OK;
    const int width = request->imageWidth;
    const int height = request->imageHeight;
    // The bytes of a row are (width + 7) / 8: keep that sum inside int.
    if (width <= 0 || height <= 0 || width > INT_MAX - 7) return RECOG_BAD_REQUEST;
    if (request->rows == nullptr || AnyRowIsNull(request->rows, height)) return RECOG_BAD_REQUEST;
    clipped->left = r.left < 0 ? 0 : r.left;
    clipped->top = r.top < 0 ? 0 : r.top;
    clipped->right = r.right > width ? width : r.right;
    clipped->bottom = r.bottom > height ? height : r.bottom;
    *empty = clipped->right <= clipped->left || clipped->bottom <= clipped->top;
    if (*empty) return RECOG_OK;
    // Line marks carry 16 bits: beyond this extent their boxes would wrap.
    if (clipped->right - clipped->left > RECOG_MAX_REGION_EXTENT ||
        clipped->bottom - clipped->top > RECOG_MAX_REGION_EXTENT) {
        return RECOG_REGION_TOO_LARGE;
    }
    return RECOG_OK;
}

// Builds the context. The ring is not zero-filled here: its slots are
// cleared as lines come to be recognised (RingClearance). Returns 0 or 4.
int BuildContext(const RegionRequest* request, const Rect& region, RegionContext* ctx) {
    std::memset(ctx, 0, sizeof *ctx);
    ctx->outputMode = gKeptStart.outputMode;
    ctx->imageWidth = request->imageWidth;
    ctx->imageHeight = request->imageHeight;
    ctx->rows = request->rows;
    ctx->region = region;
    ctx->direction = request->direction;
    ctx->flags = RunUnsettled;
    ctx->slantSign = 0;
    ctx->slantStep = 0;
    ctx->charSize = kStartCharSize;
    ctx->lineGap = kStartLineGap;
    ctx->inkStart = 0;
    ctx->segments = nullptr;
    ctx->segmentCount = 0;
    ctx->ringWrite = 0;
    ctx->ringRead = 0;
    ctx->ring = GateAllocateArray<ResultItem>(kRingSlots);
    if (ctx->ring == nullptr) return RECOG_NO_MEMORY;
    ctx->cutParamA = kCutParamA;
    ctx->cutParamB = kCutParamB;
    return RECOG_OK;
}

void ReleaseContext(RegionContext* ctx) {
    ReleaseSegments(ctx);
    GateRelease(ctx->segments);
    ctx->segments = nullptr;
    GateRelease(ctx->ring);
    ctx->ring = nullptr;
}

int RunRegionMode(RegionContext* ctx, const ProgressCallbacks& cb) {
    switch (TextDirection(ctx)) {
    case RECOG_HORIZONTAL: return RunHorizontalRegion(ctx, cb);
    case RECOG_VERTICAL: return RunVerticalRegion(ctx, cb);
    default: return RECOG_OK;
    }
}

// Steps shared by the single-line and single-character modes once the
// segments are recognised: deliver, report a line done, deliver the rest.
int FinishSingle(RegionContext* ctx, const ProgressCallbacks& cb) {
    DeliverResults(ctx, DeliveryBoundary(ctx), cb);
    if (!ReportProgress(cb, RECOG_STAGE_LINE_DONE, 1)) return RECOG_CANCELLED;
    if (ctx->ringWrite != ctx->ringRead) DeliverResults(ctx, ctx->ringWrite, cb);
    ReportFinished(cb);
    return RECOG_OK;
}

int RunSingleLine(RegionContext* ctx, const ProgressCallbacks& cb) {
    if (!ReportProgress(cb, RECOG_STAGE_START, 1)) return RECOG_CANCELLED;
    int status = RECOG_OK;
    switch (TextDirection(ctx)) {
    case RECOG_HORIZONTAL: status = BuildColumnSegments(ctx, ctx->region); break;
    case RECOG_VERTICAL: status = BuildRowSegments(ctx, ctx->region); break;
    default: break;
    }
    if (status != RECOG_OK) return status;
    if (ctx->segmentCount > 0) {
        ClearRingForLine(ctx, nullptr);
        status = RecogOneLine(ctx);
        if (status != RECOG_OK) return status;
    }
    return FinishSingle(ctx, cb);
}

int RunSingleChar(RegionContext* ctx, const ProgressCallbacks& cb) {
    auto* box = GateAllocateZeroedArray<SegmentBox>(1);
    if (box == nullptr) return RECOG_NO_MEMORY;
    box->left = ctx->region.left;
    box->top = ctx->region.top;
    box->right = ctx->region.right;
    box->bottom = ctx->region.bottom;
    // The character's box spans the request's whole image size here, as the
    // cut library expects of this mode.
    box->width = ctx->imageWidth;
    box->height = ctx->imageHeight;
    box->gapBefore = 0;
    ctx->segments = box;
    ctx->segmentCount = 1;
    if (!ReportProgress(cb, RECOG_STAGE_START, 1)) return RECOG_CANCELLED;
    ClearRingForLine(ctx, nullptr);
    const int status = RecogOneLine(ctx);
    if (status != RECOG_OK) return status;
    return FinishSingle(ctx, cb);
}

}  // namespace

const StartParams& KeptStartParams() { return gKeptStart; }
void KeepStartParams(const StartParams& params) { gKeptStart = params; }

int RunRegionCall(const RegionRequest* request, RegionMode mode) {
    Rect region;
    bool empty = false;
    const int check = CheckRequest(request, &region, &empty);
    if (check != RECOG_OK || empty) return check;

    // The callbacks live in the call's own frame, copied out of the request.
    const ProgressCallbacks callbacks = request->callbacks;
    RegionContext ctx;
    int status = BuildContext(request, region, &ctx);
    if (status != RECOG_OK) return status;
    switch (mode) {
    case RegionMode::Region: status = RunRegionMode(&ctx, callbacks); break;
    case RegionMode::SingleLine: status = RunSingleLine(&ctx, callbacks); break;
    case RegionMode::SingleChar: status = RunSingleChar(&ctx, callbacks); break;
    }
    ReleaseContext(&ctx);
    return status;
}

}  // namespace vorudizo
