// The stand-in character-cut library's five calls: engine selection from the
// start-up record, the placeholder engine that joins segments into character
// cells and reads nothing, and the Tesseract engine when it is built in.
#include "direvadi.h"

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>

#include "line_cells.h"
#include "ring_entries.h"
#ifdef DIREVADI_WITH_TESSERACT
#include "tesseract_engine.h"
#endif

#if defined(_WIN32)
#define DIREVADI_API extern "C" __declspec(dllexport)
#else
#define DIREVADI_API extern "C" __attribute__((visibility("default")))
#endif

namespace {

using namespace direvadi;

constexpr std::uint32_t kDefaultScore = 0;  // a placeholder carries no confidence
constexpr std::uint32_t kMaxScore = 255;

struct Settings {
    std::uint32_t engine = DIREVADI_ENGINE_GETA;
    std::uint32_t placeholderScore = kDefaultScore;
};

Settings gSettings;

bool IndexIsValid(const RegionContext* ctx, int index) {
    return ctx != nullptr && ctx->segments != nullptr && index >= 0 && index < ctx->segmentCount;
}

int RecogniseWithPlaceholders(RegionContext* ctx) {
    const std::vector<Span> spans = SpansOf(*ctx);
    std::vector<BoxEntry> entries(spans.size());
    const LineMetrics metrics = MeasureLine(*ctx, spans);
    if (!spans.empty()) {
        const std::vector<int> starts = JoinIntoCells(spans, metrics);
        for (size_t g = 0; g < starts.size(); ++g) {
            const int first = starts[g];
            const int last = g + 1 < starts.size() ? starts[g + 1] - 1 : static_cast<int>(spans.size()) - 1;
            entries[first] = {BoxEntry::Character, -1, 1, last};
            for (int i = first + 1; i <= last; ++i) entries[i] = {BoxEntry::Joined, -1, 0, last};
        }
    }
    return WriteLineEntries(ctx, entries, {}, metrics.charSize, static_cast<std::uint8_t>(gSettings.placeholderScore));
}

// The shape rules of the placeholder engine.
int ShapeRecognizable(const SegmentBox& s, int c) {
    const int larger = std::max(s.width, s.height);
    const int shorter = std::min(s.width, s.height);
    if (larger < c / 4) return 0;
    if (s.width <= 3 * c / 2 && s.height <= 3 * c / 2) return 1;
    // A character set several lines tall (a drop cap) keeps a character's
    // proportions; a longer box is a bracket, a bar or two stacked
    // characters. The bound leaves room for a charSize that is still the
    // start value while lines are found.
    return larger <= 5 * c && larger <= 2 * shorter ? 1 : 0;
}

int ShapeConfident(const SegmentBox& s, int c) {
    const int lo = c / 2;
    const int hi = 5 * c / 4;
    const int shorter = std::min(s.width, s.height);
    const int longer = std::max(s.width, s.height);
    const bool sized = s.width >= lo && s.width <= hi && s.height >= lo && s.height <= hi;
    return sized && longer <= 2 * shorter ? 1 : 0;
}

}  // namespace

static int LoadWith(const StartParams* params) {
    if (params == nullptr) return DIREVADI_STATUS_BAD_PARAMS;
    Settings next;
    next.engine = params->word2;
    std::string dataFolder;
    if (params->word0 >= offsetof(DirevadiStartParams, placeholderScore) + sizeof(std::uint32_t)) {
        const auto* extended = reinterpret_cast<const DirevadiStartParams*>(params);
        next.placeholderScore = std::min(extended->placeholderScore, kMaxScore);
        if (params->word0 >= sizeof(DirevadiStartParams) && extended->dataFolder != nullptr) {
            dataFolder = extended->dataFolder;
        }
    }
    switch (next.engine) {
    case DIREVADI_ENGINE_GETA: break;
    case DIREVADI_ENGINE_TESSERACT: {
#ifdef DIREVADI_WITH_TESSERACT
        const int status = tess::Start(dataFolder);
        if (status != 0) return status;
        break;
#else
        return DIREVADI_STATUS_NO_ENGINE;
#endif
    }
    default: return DIREVADI_STATUS_BAD_PARAMS;
    }
#ifdef DIREVADI_WITH_TESSERACT
    if (next.engine != DIREVADI_ENGINE_TESSERACT) tess::Stop();
#endif
    gSettings = next;
    return 0;
}

DIREVADI_API int FreeCutLibrary(const StartParams* /*kept*/) {
#ifdef DIREVADI_WITH_TESSERACT
    tess::Stop();
#endif
    gSettings = Settings();
    return 0;
}

static int RecogniseOneLine(RegionContext* ctx) {
    if (!RingIsUsable(ctx)) return DIREVADI_STATUS_BAD_PARAMS;
#ifdef DIREVADI_WITH_TESSERACT
    if (gSettings.engine == DIREVADI_ENGINE_TESSERACT) {
        tess::ThreadRecogniser recogniser;
        return RecogniseLineWith(ctx, recogniser, static_cast<std::uint8_t>(gSettings.placeholderScore));
    }
#endif
    return RecogniseWithPlaceholders(ctx);
}

#ifdef DIREVADI_WITH_TESSERACT
// Tesseract confidences (0..100) of a segment read alone.
constexpr float kRecognizableConfidence = 60.0f;
constexpr float kConfidentConfidence = 85.0f;

// Whether Tesseract reads segment `index` alone as a character. Its
// single-character mode at times reads nothing, or reads with little
// confidence, in a large glyph alone (a drop cap) that raw-line mode reads
// surely; so a segment that the first mode does not read is read once more
// in the second.
static int TesseractRecognizable(const RegionContext& ctx, int index, bool* yes) {
    *yes = false;
    for (const tess::SegmentMode mode : {tess::SegmentMode::Character, tess::SegmentMode::RawLine}) {
        tess::SegmentReading r;
        const int status = tess::ReadSegment(ctx, index, mode, &r);
        if (status != 0) return status;
        if (r.symbols > 0 && r.confidence >= kRecognizableConfidence) {
            *yes = true;
            return 0;
        }
    }
    return 0;
}

// Whether Tesseract reads segment `index` alone as one character with
// confidence. Made to read one character, Tesseract reads two characters
// of neighbouring lines in one box (a segment cut across two lines beside a
// drop cap) as one, at times surely; read as a block it finds both lines.
// So a confident character must also read as at most one symbol as a block.
static int TesseractConfident(const RegionContext& ctx, int index, bool* yes) {
    *yes = false;
    tess::SegmentReading r;
    int status = tess::ReadSegment(ctx, index, tess::SegmentMode::Character, &r);
    if (status != 0 || r.symbols != 1 || r.confidence < kConfidentConfidence) return status;
    status = tess::ReadSegment(ctx, index, tess::SegmentMode::Block, &r);
    if (status == 0) *yes = r.symbols <= 1;
    return status;
}
#endif

// Both questions about one segment: the Tesseract engine answers from what
// it reads on the box alone (`fromReading`), the placeholder engine from the
// box's shape against charSize (`fromShape`).
static int AnswerAbout(RegionContext* ctx, int index, int* answer,
                       int (*fromReading)(const RegionContext&, int, bool*),
                       int (*fromShape)(const SegmentBox&, int)) {
    if (!IndexIsValid(ctx, index) || answer == nullptr) return DIREVADI_STATUS_BAD_INDEX;
#ifdef DIREVADI_WITH_TESSERACT
    if (gSettings.engine == DIREVADI_ENGINE_TESSERACT) {
        bool yes = false;
        const int status = fromReading(*ctx, index, &yes);
        if (status != 0) return status;
        *answer = yes ? 1 : 0;
        return 0;
    }
#else
    (void)fromReading;
#endif
    *answer = fromShape(ctx->segments[index], ctx->charSize);
    return 0;
}

#ifdef DIREVADI_WITH_TESSERACT
constexpr auto kRecognizableReading = TesseractRecognizable;
constexpr auto kConfidentReading = TesseractConfident;
#else
constexpr int (*kRecognizableReading)(const RegionContext&, int, bool*) = nullptr;
constexpr int (*kConfidentReading)(const RegionContext&, int, bool*) = nullptr;
#endif

static int AnswerRecognizable(RegionContext* ctx, int index, int* answer) {
    return AnswerAbout(ctx, index, answer, kRecognizableReading, ShapeRecognizable);
}

static int AnswerConfident(RegionContext* ctx, int index, int* answer) {
    return AnswerAbout(ctx, index, answer, kConfidentReading, ShapeConfident);
}

// No exception leaves a call of this library, since it would unwind the
// caller's C frames: memory running out answers RECOG_NO_MEMORY, the status
// the region calls pass up for it, and anything an engine throws besides
// DIREVADI_STATUS_ENGINE_FAILED.
template <typename Call>
static int WithoutExceptions(Call call) noexcept {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return RECOG_NO_MEMORY;
    } catch (...) {
        return DIREVADI_STATUS_ENGINE_FAILED;
    }
}

DIREVADI_API int LoadCutLibrary(const StartParams* params) {
    return WithoutExceptions([&] { return LoadWith(params); });
}

DIREVADI_API int RecogOneLine(RegionContext* ctx) {
    return WithoutExceptions([&] { return RecogniseOneLine(ctx); });
}

DIREVADI_API int IsRecognizable(RegionContext* ctx, int index, int* answer) {
    return WithoutExceptions([&] { return AnswerRecognizable(ctx, index, answer); });
}

DIREVADI_API int IsRecognizableWithProbability(RegionContext* ctx, int index, int* answer) {
    return WithoutExceptions([&] { return AnswerConfident(ctx, index, answer); });
}
