// The straight segment builders (columns of a horizontal line, rows of a
// vertical one), the builders of lines cut by gap tracing, their shared noise
// filter and speck merge, and per-line recognition.
#include "segments/segments.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "base/memory.h"
#include "base/region_context.h"
#include "bitimage/column_ink.h"
#include "bitimage/pixel_tests.h"
#include "bitimage/row_band_ink.h"
#include "bitimage/text_axis.h"
#include "segments/segment_filter.h"
#include "segments/slanted_segments.h"

namespace vorudizo {

namespace {

constexpr int kSpeckSize = 2;    // pixels: a box no larger on both sides is a speck
constexpr int kAdjacentGap = 1;  // blank positions between a speck and the box that absorbs it

struct KeptRange {
    int first;
    int end;
};

bool IsSmall(const SegmentBox& box, int limit) { return box.width <= limit && box.height <= limit; }

bool LiesAcrossWithin(const SegmentBox& inner, const SegmentBox& outer, const SegmentAxis& axis) {
    return inner.*axis.acrossStart >= outer.*axis.acrossStart && inner.*axis.acrossEnd <= outer.*axis.acrossEnd;
}

// Small boxes at either end of the line go when a gap wider than
// limits.gap parts them from the rest; small boxes close to the text stay.
KeptRange FilterNoise(const SegmentBox* boxes, int count, const NoiseLimits& limits) {
    KeptRange kept = {0, count};
    for (int e = 1; e <= count && IsSmall(boxes[e - 1], limits.small); ++e) {
        if (e < count && boxes[e].gapBefore > limits.gap) kept.first = e;
    }
    for (int k = count - 1; k >= kept.first && IsSmall(boxes[k], limits.small); --k) {
        if (k > 0 && boxes[k].gapBefore > limits.gap) kept.end = k;
    }
    return kept;
}

// Copies the kept boxes into `out`; a speck right beside a box whose across
// extent holds it is folded into that box (the previous one first). A box
// that absorbed a speck keeps its across extent and its gapBefore.
int CopyMergingSpecks(SegmentBox* boxes, const KeptRange& kept, SegmentBox* out, const SegmentAxis& axis) {
    int made = 0;
    for (int i = kept.first; i < kept.end; ++i) {
        const SegmentBox& box = boxes[i];
        const bool speck = box.width <= kSpeckSize && box.height <= kSpeckSize;
        if (speck && box.gapBefore == kAdjacentGap && made > 0 && LiesAcrossWithin(box, out[made - 1], axis)) {
            SegmentBox& previous = out[made - 1];
            previous.*axis.alongEnd = box.*axis.alongEnd;
            previous.*axis.alongSize = previous.*axis.alongEnd - previous.*axis.alongStart;
            continue;
        }
        if (speck && i + 1 < kept.end && boxes[i + 1].gapBefore == kAdjacentGap &&
            LiesAcrossWithin(box, boxes[i + 1], axis)) {
            SegmentBox& next = boxes[i + 1];
            next.*axis.alongStart = box.*axis.alongStart;
            next.*axis.alongSize = next.*axis.alongEnd - next.*axis.alongStart;
            continue;
        }
        out[made++] = box;
    }
    return made;
}

// A cut line's row (column) test follows the slant unless the run is
// straight; a slantStep of 0 means no slant to follow.
bool UsesStraightAcrossTest(const RegionContext* ctx) {
    return (ctx->flags & RunStraight) != 0 || ctx->slantStep < 1;
}

// Chunk of a cut line holding the position `offset` from the line's start;
// the last chunk runs to the line's end.
int ChunkOf(int offset, int chunkSize, int chunks) { return std::min(offset / chunkSize, chunks - 1); }

// A character size that refinement drove to 0 or below gives no chunk
// rather than a division by it.
int ChunkCount(int length, int chunkSize) { return chunkSize > 0 ? length / chunkSize : 0; }

int RecogniseSegments(RegionContext* ctx, RingClearance* clearance) {
    if (ctx->segmentCount == 0) return RECOG_OK;
    ClearRingForLine(ctx, clearance);
    return RecogOneLine(ctx);
}

}  // namespace

void DropSegments(RegionContext* ctx) {
    ReleaseSegments(ctx);
    GateRelease(ctx->segments);
    ctx->segments = nullptr;
}

// Not cleared: the run scan writes every field of each box it counts, and
// nothing reads past the count.
SegmentBox* TakeScratchBoxes() { return GateAllocateArray<SegmentBox>(kSegmentCapacity); }

int StoreSegments(RegionContext* ctx, SegmentBox* scratch, int count, const NoiseLimits& limits,
                  const SegmentAxis& axis) {
    assert(ctx->segments == nullptr && ctx->segmentCount == 0);
    const KeptRange kept = FilterNoise(scratch, count, limits);
    if (kept.first == kept.end) {
        GateRelease(scratch);
        ctx->segmentCount = 0;
        return RECOG_OK;
    }
    // Not cleared: the boxes below segmentCount are all written, and nothing
    // reads past the count.
    SegmentBox* segments = GateAllocateArray<SegmentBox>(kSegmentCapacity);
    if (segments == nullptr) {
        GateRelease(scratch);
        ctx->segmentCount = 0;
        return RECOG_NO_MEMORY;
    }
    ctx->segmentCount = CopyMergingSpecks(scratch, kept, segments, axis);
    ctx->segments = segments;
    GateRelease(scratch);
    return RECOG_OK;
}

namespace {

// Which columns of the rows [top, bottom) hold ink, each answering as
// ColumnHasInk, for columns asked in increasing order: the rows are ORed
// together a chunk of columns at a time, reading the page row by row rather
// than down every column, and the ORed bits are searched a word at a time.
class ColumnInkChunks {
public:
    ColumnInkChunks(Rows rows, int top, int bottom, int right) : rows_(rows), top_(top), bottom_(bottom), right_(right) {}

    // The first column of [x, end) whose ink is `ink`, or end; end <= right.
    int Next(int x, int end, bool ink) {
        while (x < end) {
            if (x < chunkStart_ || x >= chunkEnd_) Fill(x);
            const int limit = std::min(end, chunkEnd_);
            const int found = chunkStart_ + NextBit(any_, x - chunkStart_, limit - chunkStart_, ink);
            if (found < limit) return found;
            x = limit;
        }
        return end;
    }

private:
    static constexpr int kChunkBytes = 512;

    void Fill(int x) {
        chunkStart_ = x & ~7;
        chunkEnd_ = std::min(right_, chunkStart_ + 8 * kChunkBytes);
        const int first = chunkStart_ >> 3;
        const int n = ((chunkEnd_ - 1) >> 3) - first + 1;  // bytes inside the row
        OrRowBytes(rows_, top_ < 0 ? 0 : top_, bottom_, first, n, any_);
    }

    Rows rows_;
    int top_;
    int bottom_;
    int right_;
    int chunkStart_ = 0;
    int chunkEnd_ = 0;
    // Eight bytes beyond the chunk, so that a word may be read from its last byte.
    std::uint8_t any_[kChunkBytes + 8] = {};
};

// The noise filter drops specks under half the line's size in horizontal
// text and under a third in vertical text. Along a horizontal line the
// runs of inked columns come from ColumnInkChunks, which answers as
// ColumnHasInk; down a vertical one the runs of inked rows from RowBandInk.
template <class Axis>
int BuildStraightSegments(RegionContext* ctx, const Rect& rect) {
    DropSegments(ctx);
    SegmentBox* scratch = TakeScratchBoxes();
    if (scratch == nullptr) return RECOG_NO_MEMORY;
    assert(LiesInsideImage(ctx, rect));
    const Rows rows = ctx->rows;
    const AcrossBand band = {rect.*Axis::kAcrossStart, rect.*Axis::kAcrossEnd};
    const auto acrossInk = [&](int p0, int p1, int q) { return Axis::AlongHasInk(rows, p0, p1, q); };
    const int begin = rect.*Axis::kAlongStart;
    const int end = rect.*Axis::kAlongEnd;
    int count;
    if constexpr (Axis::kVertical) {
        // A run's span across is the whole band, whose inked columns come
        // with the run.
        const RowBandInk rowInk(rows, (ctx->imageWidth + 7) / 8, band.first, band.end);
        count = ScanBandRuns(scratch, BoxAxisOf<Axis>(), begin, band,
                             [&](auto visit) { rowInk.ForEachInkRunWithColumns(begin, end, visit); });
    } else {
        ColumnInkChunks columnInk(rows, band.first, band.end, rect.right);
        // Each run's band is narrowed to its inked rows as TightenSpan does.
        const auto forEachRun = [&](auto visit) {
            int s = columnInk.Next(begin, end, true);
            while (s < end) {
                const int e = columnInk.Next(s, end, false);
                std::int32_t first = band.first;
                std::int32_t last = band.end;
                TightenSpan(&first, &last, [&](int q) { return acrossInk(s, e, q); });
                if (!visit(s, e, first, last)) return;
                s = columnInk.Next(e, end, true);
            }
        };
        count = ScanBandRuns(scratch, BoxAxisOf<Axis>(), begin, band, forEachRun);
    }
    const int c = std::min(ctx->charSize, band.end - band.first);
    return StoreSegments(ctx, scratch, count, NoiseLimits{c, Axis::kVertical ? c / 3 : c >> 1}, BoxAxisOf<Axis>());
}

// The cut lists come from gap tracing with one span per chunk of charSize
// pixels along the line. A span whose bounds come inverted, as the trace may
// leave them, is an empty band: nothing of that chunk is inked.
template <class Axis>
int BuildCutSegments(RegionContext* ctx, LineBox* lines, int index) {
    DropSegments(ctx);
    const LineBox& line = lines[index];
    const Rect box = {line.left, line.top, line.right, line.bottom};
    const int begin = box.*Axis::kAlongStart;
    const int end = box.*Axis::kAlongEnd;
    const int chunkSize = ctx->charSize;
    const int chunks = ChunkCount(end - begin, chunkSize);
    SegmentBox* scratch = TakeScratchBoxes();
    if (scratch == nullptr) return RECOG_NO_MEMORY;
    int count = 0;
    if (chunks > 0) {
        assert(line.cutList != nullptr);
        assert(LiesInsideImage(ctx, box));
        const CutSpan* spans = line.cutList;
        const Rows rows = ctx->rows;
        const bool straight = UsesStraightAcrossTest(ctx);
        count = ScanRuns(
            scratch, BoxAxisOf<Axis>(), begin, end,
            [&](int p) {
                const CutSpan& span = spans[ChunkOf(p - begin, chunkSize, chunks)];
                // A vertical line's span holds its right bound (exclusive)
                // first and its left bound second.
                return Axis::kVertical ? AcrossBand{span.end, span.first} : AcrossBand{span.first, span.end};
            },
            [&](int p, const AcrossBand& band) {
                return band.first < band.end && Axis::CrossHasInk(rows, band.first, band.end, p);
            },
            [&](int p0, int p1, int q) {
                return straight ? Axis::AlongHasInk(rows, p0, p1, q) : Axis::SlantedAlongHasInk(ctx, p0, p1, q);
            });
    }
    const int c = std::min(ctx->charSize, line.thickness);
    return StoreSegments(ctx, scratch, count, NoiseLimits{c, c / 3}, BoxAxisOf<Axis>());
}

}  // namespace

int BuildColumnSegments(RegionContext* ctx, const Rect& rect) { return BuildStraightSegments<HorizontalAxis>(ctx, rect); }
int BuildRowSegments(RegionContext* ctx, const Rect& rect) { return BuildStraightSegments<VerticalAxis>(ctx, rect); }

int BuildCutColumnSegments(RegionContext* ctx, LineBox* lines, int index) {
    return BuildCutSegments<HorizontalAxis>(ctx, lines, index);
}
int BuildCutRowSegments(RegionContext* ctx, LineBox* lines, int index) {
    return BuildCutSegments<VerticalAxis>(ctx, lines, index);
}

int RecogniseLine(RegionContext* ctx, LineBox* lines, int index, int lineCount, RingClearance* clearance) {
    assert(index >= 0 && index < lineCount);
    LineBox& line = lines[index];
    const Rect rect = {line.left, line.top, line.right, line.bottom};
    const bool vertical = TextDirection(ctx) == RECOG_VERTICAL;

    if ((line.flags & LineOwnSlant) != 0) {
        // The line is cut and recognised under its own step; the context's
        // step is back on every way out.
        const int contextStep = ctx->slantStep;
        ctx->slantStep = line.slantStep;
        const int position = index == 0 ? kFirstLine : index == lineCount - 1 ? kLastLine : kInnerLine;
        int status = vertical ? BuildSlantedRowSegments(ctx, rect, position)
                              : BuildSlantedColumnSegments(ctx, rect, position);
        if (status == RECOG_OK) status = RecogniseSegments(ctx, clearance);
        ctx->slantStep = contextStep;
        return status;
    }

    int status;
    if ((line.flags & LineHasCuts) != 0) {
        status = vertical ? BuildCutRowSegments(ctx, lines, index) : BuildCutColumnSegments(ctx, lines, index);
        // Nulled so that whoever releases the line list later cannot free it twice.
        GateRelease(line.cutList);
        line.cutList = nullptr;
    } else if ((ctx->flags & RunSlanted) != 0) {
        const Rect& region = ctx->region;
        const int position = index == 0 && line.top == region.top                     ? kFirstLine
                             : index == lineCount - 1 && line.bottom == region.bottom ? kLastLine
                                                                                      : kInnerLine;
        status = vertical ? BuildSlantedRowSegments(ctx, rect, position)
                          : BuildSlantedColumnSegments(ctx, rect, position);
    } else {
        status = vertical ? BuildRowSegments(ctx, rect) : BuildColumnSegments(ctx, rect);
    }
    if (status != RECOG_OK) return status;
    return RecogniseSegments(ctx, clearance);
}

}  // namespace vorudizo
