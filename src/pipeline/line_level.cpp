// The line-level driver of both text directions, with the review of tall
// lines, the ink start, and, for horizontal text, the punctuation marks put
// back among the results and the merging of quotation-mark pairs.
#include "pipeline/line_level.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "base/memory.h"
#include "base/region_context.h"
#include "bitimage/pixel_tests.h"
#include "pipeline/delivery.h"
#include "pipeline/driver_steps.h"
#include "segments/segments.h"

namespace vorudizo {

namespace {

constexpr int kMaxVisitsInARow = 10;  // visits of one list index before moving on
constexpr std::uint16_t kApostrophe = 0x27;
constexpr std::uint16_t kLeftSingleQuote = 0x2018;
constexpr std::uint16_t kRightSingleQuote = 0x2019;
constexpr std::uint16_t kDoubleQuote = 0x22;


enum class Review { Failed, Revisit, Done, GivenUp };

// Removes line i in place.
void RemoveLine(LineBox* lines, int* count, int i) {
    std::memmove(lines + i, lines + i + 1, sizeof(LineBox) * (*count - i - 1));
    --*count;
}

// One review of line i: removal of a small line, or the splitting steps of
// a tall line.
Review ReviewLine(RegionContext* ctx, LineBox** lines, int* count, int i) {
    LineBox& line = (*lines)[i];
    if (line.flags == LineSmall) {
        RemoveLine(*lines, count, i);
        return Review::Revisit;
    }
    if (!(line.flags & LineTall)) return Review::Done;
    const bool straight = (ctx->flags & (RunStraight | RunSlopeFitted)) != 0;
    if (!straight && !(ctx->flags & RunSlanted)) return Review::Done;

    const DriverSteps& steps = ActiveDriverSteps();
    // A status that the tall split hands up makes the line be examined
    // again, as a change does; one the re-split hands up moves on to the
    // component split, as no change does.
    const SplitOutcome tall =
        straight ? steps.splitTallLine(ctx, lines, i, count) : steps.splitSlantedTallLine(ctx, lines, i, count);
    if (tall.failed()) return Review::Failed;
    if (!tall.unchanged()) return Review::Revisit;
    const SplitOutcome resplit = steps.resplitAlongSlant(ctx, lines, i, count);
    if (resplit.failed()) return Review::Failed;
    if (resplit.changed()) return Review::Revisit;

    const int before = *count;
    const SplitOutcome stacked = steps.splitStackedLines(ctx, lines, i, count);
    if (stacked.failed()) return Review::Failed;
    if (stacked.changed()) {
        const int c = ctx->charSize;
        const int tallLimit = straight && !IsVerticalText(ctx) ? 2 * c : 3 * c / 2;
        const int last = i + (*count - before);
        for (int j = i; j <= last && j < *count; ++j) {
            LineBox& part = (*lines)[j];
            part.flags = part.thickness > tallLimit ? LineTall : part.thickness < (c >> 1) ? LineSmall : LineNormal;
        }
    }
    return Review::Done;
}

// Counts consecutive visits of one index; true when the index has had its
// ten and the driver must move on.
struct VisitCounter {
    int index = -1;
    int visits = 0;
    int failure = RECOG_OK;
    bool Exhausted(int i) {
        visits = i == index ? visits + 1 : 1;
        index = i;
        return visits > kMaxVisitsInARow;
    }
};

// One visit of index i by the review loop of both forms: GivenUp once the
// index has had its ten visits, else the review's answer. On failure the
// counter's `failure` holds what the region call returns and the segments
// are gone.
Review VisitLine(RegionContext* ctx, LineBox** lines, int* count, int i, VisitCounter* counter) {
    if (counter->Exhausted(i)) return Review::GivenUp;
    const std::uint64_t refusals = GateRefusals();
    const Review r = ReviewLine(ctx, lines, count, i);
    if (r == Review::Failed) {
        ReleaseSegments(ctx);
        counter->failure = FailedStepStatus(refusals);
    }
    return r;
}

// The pixels of a mark as EraseMark clears them: its box, all edges
// inclusive, clipped to the image; empty when left > right or top > bottom.
PunctMark ClippedMark(const RegionContext* ctx, const PunctMark& m) {
    return PunctMark{m.left > 0 ? m.left : 0, m.top > 0 ? m.top : 0,
                     m.right < ctx->imageWidth - 1 ? m.right : ctx->imageWidth - 1,
                     m.bottom < ctx->imageHeight - 1 ? m.bottom : ctx->imageHeight - 1, m.code};
}

// A copy of the page's bytes under the marks, taken before they are
// erased and written back on every exit after it was taken. Erasing the
// marks is the only write to the page in between, so the bytes of the box
// around all of them are as much as a copy of the whole page would put
// back.
struct SavedImage {
    std::uint8_t* bytes = nullptr;
    int firstByte = 0;
    int top = 0;
    int width = 0;   // bytes per saved row
    int height = 0;  // rows

    bool Take(const RegionContext* ctx, const MarkArray& marks) {
        int left = ctx->imageWidth, right = -1, bottom = -1;
        top = ctx->imageHeight;
        for (int i = 0; i < marks.count; ++i) {
            const PunctMark m = ClippedMark(ctx, marks.items[i]);
            if (m.left > m.right || m.top > m.bottom) continue;
            left = std::min(left, m.left);
            right = std::max(right, m.right);
            top = std::min(top, m.top);
            bottom = std::max(bottom, m.bottom);
        }
        if (right >= left) {
            firstByte = left >> 3;
            width = (right >> 3) - firstByte + 1;
            height = bottom - top + 1;
        }
        // A block even when no mark has a pixel on the page, so that the
        // allocation is made whenever there are marks.
        const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        bytes = static_cast<std::uint8_t*>(GateAllocate(size > 0 ? size : 1));
        if (bytes == nullptr) return false;
        for (int y = 0; y < height; ++y)
            std::memcpy(bytes + static_cast<std::size_t>(width) * y, ctx->rows[top + y] + firstByte, width);
        return true;
    }
    void Restore(RegionContext* ctx) {
        if (bytes == nullptr) return;
        for (int y = 0; y < height; ++y)
            std::memcpy(ctx->rows[top + y] + firstByte, bytes + static_cast<std::size_t>(width) * y, width);
        GateRelease(bytes);
        bytes = nullptr;
    }
};

// Clears the pixels of a mark, whose edges are all inclusive.
void EraseMark(RegionContext* ctx, const PunctMark& mark) {
    const PunctMark m = ClippedMark(ctx, mark);
    for (int y = m.top; y <= m.bottom; ++y) {
        std::uint8_t* row = ctx->rows[y];
        for (int x = m.left; x <= m.right; ++x) ClearBit(row, x);
    }
}

int Finish(RegionContext* ctx, const ProgressCallbacks& cb) {
    if (ctx->ringWrite != ctx->ringRead) DeliverResults(ctx, ctx->ringWrite, cb);
    ReportFinished(cb);
    ReleaseSegments(ctx);
    return RECOG_OK;
}

// Stage 0 with the entry count and the ink start, where both forms begin;
// false when the host cancelled.
bool StartLines(RegionContext* ctx, const LineBox* lines, int count, const ProgressCallbacks& cb) {
    if (!ReportProgress(cb, RECOG_STAGE_START, count)) {
        ReleaseSegments(ctx);
        return false;
    }
    // Only the cut library reads the ink start, and without a line it is
    // never called.
    if (count > 0) ComputeInkStart(ctx, lines, count);
    return true;
}

// Both forms start after StartLines; `total` is the entry count of lines,
// which caps the progress values.
int RunHorizontalLines(RegionContext* ctx, LineBox** lines, int* count, int total, const ProgressCallbacks& cb,
                       const KeptLabelling* labelling) {
    VisitCounter counter;
    for (int i = 0; i < *count;) {
        const Review r = VisitLine(ctx, lines, count, i, &counter);
        if (r == Review::Failed) return counter.failure;
        if (r == Review::Done || r == Review::GivenUp) ++i;
    }

    MarkArray marks;
    InitMarkArray(&marks);
    ActiveDriverSteps().findPunctuationMarks(&marks, ctx, *lines, *count, labelling);
    // The page is copied only when marks will be erased from it: without
    // marks it stays as it is and the copy would change nothing.
    SavedImage saved;
    if (marks.count > 0 && !saved.Take(ctx, marks)) {
        ReleaseMarkArray(&marks);
        ReleaseSegments(ctx);
        return RECOG_NO_MEMORY;
    }
    for (int m = 0; m < marks.count; ++m) EraseMark(ctx, marks.items[m]);

    int status = RECOG_OK;
    RingClearance clearance;
    for (int v = 0; v < *count; ++v) {
        status = RecogniseLine(ctx, *lines, v, *count, &clearance);
        if (status != RECOG_OK) break;
        const LineBox& line = (*lines)[v];
        // A mark goes into one line only: lines side by side on the same rows
        // (a caption beside a column) would otherwise each deliver it.
        for (int m = 0; m < marks.count;) {
            const PunctMark& mark = marks.items[m];
            if (mark.bottom < line.top) {
                ++m;
                continue;
            }
            if (mark.top > line.bottom) break;
            if (InsertMark(ctx, line, mark, cb)) {
                RemoveMark(&marks, m);
            } else {
                ++m;
            }
        }
        MergeQuotePairs(ctx);
        DeliverResults(ctx, DeliveryBoundary(ctx), cb);
        if (!ReportProgress(cb, RECOG_STAGE_LINE_DONE, v + 1 < total ? v + 1 : total)) {
            status = RECOG_CANCELLED;
            break;
        }
    }
    if (status == RECOG_OK) status = Finish(ctx, cb);
    ReleaseSegments(ctx);
    ReleaseMarkArray(&marks);
    saved.Restore(ctx);
    return status;
}

// Tells the host of a line given up: an entry that carries only the notice,
// in the ring after the entries of the lines before, delivered at once (an
// entry of kind 5 lets everything waiting go).
void NoticeGivenUpLine(RegionContext* ctx, const LineBox& line, const ProgressCallbacks& cb) {
    ResultItem& item = ctx->ring[ctx->ringWrite];
    std::memset(&item, 0, sizeof item);
    item.kind = ResultFlush;
    item.notice = RECOG_NOTICE_LINE_GIVEN_UP;
    item.box = {line.left, line.top, line.right, line.bottom};
    AdvanceRingWrite(ctx, cb);
    DeliverResults(ctx, DeliveryBoundary(ctx), cb);
}

int RunVerticalLines(RegionContext* ctx, LineBox** lines, int* count, int total, const ProgressCallbacks& cb) {
    VisitCounter counter;
    RingClearance clearance;
    for (int i = 0; i < *count;) {
        const Review r = VisitLine(ctx, lines, count, i, &counter);
        if (r == Review::Failed) return counter.failure;
        if (r == Review::GivenUp) {
            NoticeGivenUpLine(ctx, (*lines)[i], cb);  // not recognised
            ++i;
            continue;
        }
        if (r == Review::Revisit) continue;
        const int status = RecogniseLine(ctx, *lines, i, *count, &clearance);
        if (status != RECOG_OK) {
            ReleaseSegments(ctx);
            return status;
        }
        DeliverResults(ctx, DeliveryBoundary(ctx), cb);
        if (!ReportProgress(cb, RECOG_STAGE_LINE_DONE, i + 1 < total ? i + 1 : total)) {
            ReleaseSegments(ctx);
            return RECOG_CANCELLED;
        }
        ++i;
    }
    return Finish(ctx, cb);
}

bool IsSingleQuote(std::uint16_t code) {
    return code == kApostrophe || code == kLeftSingleQuote || code == kRightSingleQuote;
}

}  // namespace

int ComputeInkStart(RegionContext* ctx, const LineBox* lines, int count) {
    const Rect& r = ctx->region;
    const bool vertical = IsVerticalText(ctx);
    const int lo = vertical ? r.top : r.left;
    const int hi = vertical ? r.bottom : r.right;
    bool found = false;
    int f = 0;
    for (int i = 0; i < count; ++i) {
        if (lines[i].flags == LineSmall) continue;
        const int edge = vertical ? lines[i].top : lines[i].left;
        if (!found || edge < f) f = edge;
        found = true;
    }
    const int start = found && f >= lo && f < hi ? f : lo;
    int sum = 0;
    if (vertical) {
        for (int p = start; p < hi; ++p) {
            sum += CountInkInRow(ctx->rows, r.left, r.right, p);
            if (sum >= ctx->charSize) {
                ctx->inkStart = p;
                return 0;
            }
        }
    } else {
        // Columns are counted a block at a time, down the rows once per block.
        // The blocks start at 8 columns, as the count often reaches the
        // character size within the first few, and double up to a word.
        int counts[64];
        int width = 8;
        for (int p0 = start; p0 < hi; width = width < 64 ? 2 * width : 64) {
            const int end = (p0 / width + 1) * width;  // aligned, so inside one word
            const int p1 = end < hi ? end : hi;
            // A block whose ink leaves the sum short of the character size
            // is added whole. The block where it is reached is halved, the
            // left half's ink added while the sum stays short, down to eight
            // columns, which are counted column by column.
            const int blockInk = CountInkInColumnSpan(ctx->rows, r.top, r.bottom, p0, p1);
            if (sum + blockInk < ctx->charSize) {
                sum += blockInk;
                p0 = p1;
                continue;
            }
            int from = p0;
            int to = p1;
            while (to - from > 8) {
                const int mid = from + (to - from) / 2;
                const int leftInk = CountInkInColumnSpan(ctx->rows, r.top, r.bottom, from, mid);
                if (sum + leftInk >= ctx->charSize) {
                    to = mid;
                } else {
                    sum += leftInk;
                    from = mid;
                }
            }
            CountInkInColumnWord(ctx->rows, r.top, r.bottom, from, to, counts);
            for (int p = from; p < to; ++p) {
                sum += counts[p - from];
                if (sum >= ctx->charSize) {
                    ctx->inkStart = p;
                    return 0;
                }
            }
            assert(false && "the block's ink reaches the character size");
            p0 = p1;
        }
    }
    ctx->inkStart = hi;
    return 0;
}

bool InsertMark(RegionContext* ctx, const LineBox& line, const PunctMark& mark, const ProgressCallbacks& cb) {
    const int n = ctx->segmentCount;
    SegmentBox* boxes = ctx->segments;
    if (n == 0 || boxes == nullptr) return false;
    const int w = mark.right - mark.left;
    // A mark before a line's first character sits within two of its
    // widths: farther off it is another line's, on the same rows (a label
    // beside a drawing at the end of a text line), which would take it in
    // and run its box across the gap between them.
    constexpr int kLeadingMarkReachBoxes = 2;
    const bool nearFirst = boxes[0].left - mark.right <= kLeadingMarkReachBoxes * (boxes[0].right - boxes[0].left);
    int place = -1;
    for (int k = 0; k + 1 < n && place < 0; ++k) {
        if (boxes[k].right < mark.right + w && mark.right <= boxes[k + 1].left) {
            place = k + 1;
        } else if (k == 0 && mark.right < boxes[0].left && nearFirst) {
            place = 0;
        }
    }
    if (place < 0 && boxes[n - 1].right < mark.right + w && mark.right <= line.right) place = n;
    if (place < 0) return false;

    // With nothing waiting, no slot holds this line's entries (and slot 0 may
    // never have been written): the mark has nowhere to go.
    const int waiting = (ctx->ringWrite - ctx->ringRead + kRingSlots) % kRingSlots;
    if (waiting == 0) return false;
    // The entry of box j sits behind the line's leading entry, which follows
    // the entry held back from the previous line (none on the first line).
    const bool firstLine = ctx->ringRead == 0 && ctx->ring[0].kind == ResultMark;
    const int offset = firstLine ? 1 : 2;
    const int slot = (ctx->ringRead + place + offset) % kRingSlots;
    const int reach = (slot - ctx->ringRead + kRingSlots) % kRingSlots;
    // A mark goes in only where the ring holds this line's entries and one
    // more entry cannot run over the oldest waiting one, and while the box
    // array has room.
    const bool ringFull = ctx->ringRead != 0 && waiting >= kRingSlots - 1;
    if (reach > waiting || ringFull || n >= kSegmentCapacity) return false;

    std::memmove(boxes + place + 1, boxes + place, sizeof(SegmentBox) * (n - place));
    SegmentBox& box = boxes[place];
    box.left = mark.left;
    box.top = mark.top;
    box.right = mark.right;
    box.bottom = mark.bottom;
    box.width = mark.right - mark.left;
    box.height = mark.bottom - mark.top;
    box.gapBefore = place == 0 ? 0 : mark.left - boxes[place - 1].right;

    // Every waiting entry from the new slot on moves up one slot; when the
    // ring holds what the line wrote, these are the entries of the boxes
    // that moved up, and no waiting entry is ever overwritten.
    const int toMove = waiting - reach;
    for (int moved = 0, s = ctx->ringWrite; moved < toMove; ++moved) {
        const int from = PreviousSlot(s);
        ctx->ring[s] = ctx->ring[from];
        s = from;
    }
    // The slot still holds the entry that moved up (or one delivered before
    // the ring wrapped): clear it whole, so that the mark carries no other
    // character's scores, tag, extra block or notice (a notice would reach
    // the host twice).
    ResultItem& item = ctx->ring[slot];
    std::memset(&item, 0, sizeof item);
    item.kind = ResultChar;
    item.box = {mark.left, mark.top, mark.right, mark.bottom};
    item.charCount = 1;
    item.codes[0] = mark.code;
    // The line's box is the union of its characters' boxes, and the mark is
    // one of them now: a comma below the last character's baseline, lifted
    // before the line was cut, would otherwise stick out of its own line.
    ResultItem& lead = ctx->ring[(ctx->ringRead + offset - 1) % kRingSlots];
    if (lead.kind == ResultMark) GrowLineMark(ctx, &lead, item.box);
    ++ctx->segmentCount;
    AdvanceRingWrite(ctx, cb);
    return true;
}

void MergeQuotePairs(RegionContext* ctx) {
    for (int i = ctx->ringWrite - 1; i >= ctx->ringRead + 1;) {
        ResultItem& before = ctx->ring[i - 1];
        ResultItem& item = ctx->ring[i];
        const int width = item.box.right - item.box.left;
        if (IsSingleQuote(before.codes[0]) && IsSingleQuote(item.codes[0]) &&
            before.box.left - item.box.left < 2 * width) {
            before.codes[0] = kDoubleQuote;
            if (item.box.left < before.box.left) before.box.left = item.box.left;
            if (item.box.top < before.box.top) before.box.top = item.box.top;
            if (item.box.right > before.box.right) before.box.right = item.box.right;
            if (item.box.bottom > before.box.bottom) before.box.bottom = item.box.bottom;
            std::memmove(ctx->ring + i, ctx->ring + i + 1, sizeof(ResultItem) * (ctx->ringWrite - 1 - i));
            // The box array stays; its count never drops to 0 under it.
            if (ctx->segmentCount > 1) --ctx->segmentCount;
            --ctx->ringWrite;
            i -= 2;
        } else {
            --i;
        }
    }
}

int RunLineLevel(RegionContext* ctx, LineBox** lines, int* count, const ProgressCallbacks& callbacks,
                 const KeptLabelling* labelling) {
    const int total = *count;
    if (!StartLines(ctx, *lines, *count, callbacks)) return RECOG_CANCELLED;
    return IsVerticalText(ctx) ? RunVerticalLines(ctx, lines, count, total, callbacks)
                               : RunHorizontalLines(ctx, lines, count, total, callbacks, labelling);
}

}  // namespace vorudizo
