// The stand-in form library: tracing straight horizontal and vertical lines
// from ink runs, erasing one found line while sparing the strokes that cross
// it, and releasing the lists handed out.
#include "zuzezi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(_WIN32)
#define ZUZEZI_API extern "C" __declspec(dllexport)
#else
#define ZUZEZI_API extern "C" __attribute__((visibility("default")))
#endif

namespace {

constexpr int kMaxThickness = ZUZEZI_MAX_THICKNESS;     // pixels across a line alone
constexpr int kThicknessPlay = ZUZEZI_THICKNESS_PLAY;   // pixels above the mean so far
constexpr int kMaxBreak = ZUZEZI_MAX_BREAK;             // blank positions bridged
constexpr int kRunPerPixel = ZUZEZI_MIN_RUN_PER_PIXEL;  // pixels along per pixel of drift
constexpr int kMinInkTenths = ZUZEZI_MIN_INK_TENTHS;    // inked positions per ten of length
// A run touching the search rectangle's edge across is followed this far
// beyond it: enough to tell a stroke that leaves the rectangle (thicker than
// a line) from a line lying on the edge.
constexpr int kOutsideReach = kMaxThickness + 1;  // pixels
// Pixels of sideways play for the next span: one for the slope, one more
// for every kRunPerPixel positions without a span of the line alone.
constexpr int kBaseSlack = 1;  // pixels

// The page seen along and across the sought direction: horizontal lines run
// along x, vertical lines along y.
struct Page {
    uint8_t** rows;
    int width;
    int height;
    bool horizontal;

    int AcrossLimit() const { return horizontal ? height : width; }
    bool Ink(int along, int across) const {
        const int x = horizontal ? along : across;
        const int y = horizontal ? across : along;
        return (rows[y][x >> 3] & (0x80 >> (x & 7))) != 0;
    }
    void Clear(int along, int across) const {
        const int x = horizontal ? along : across;
        const int y = horizontal ? across : along;
        rows[y][x >> 3] = static_cast<uint8_t>(rows[y][x >> 3] & ~(0x80 >> (x & 7)));
    }
};

// Half-open extent across at one position; begin == end at a break.
struct Span {
    int begin;
    int end;
    bool alone;  // the line's own ink; false where a stroke crosses it or at a break
};

struct Run {
    int begin;      // across, half-open
    int end;
    bool used;      // part of a traced line already: seeds no other
    bool seedless;  // inside a trace too short to be a line: starts none, may join one
};

// The ink runs across at every position along of the search rectangle.
struct RunTable {
    int alongBegin = 0;
    int alongEnd = 0;
    std::vector<Run> runs;
    std::vector<int> first;  // runs of position p: [first[p - alongBegin], first[p - alongBegin + 1])

    int Begin(int p) const { return first[p - alongBegin]; }
    int End(int p) const { return first[p - alongBegin + 1]; }
};

struct KeptLine {
    int32_t start;   // first position along
    int32_t length;  // spans
};

struct TracedLine {
    int start = 0;                  // first position along
    int length = 0;                 // positions traced: spans[0, length)
    std::unique_ptr<Span[]> spans;  // one per position from `start`; written before read
    size_t room = 0;                // spans allocated
    // Over the traced positions with ink: those where the line stands alone
    // (the seed's included) and the sum of their extents across, those
    // where a stroke crosses it, the extent across of all of them, and the
    // last span alone.
    int alone = 0;
    int aloneSum = 0;
    int crossed = 0;
    int acrossMin = 0;
    int acrossMax = 0;
    Span lastAlone = {0, 0, true};
};

// A handed-out list and what its erasures need, in one block: the header,
// the ZuzeziLine array the caller sees, then per line its first position
// and spans. The caller's release frees it all, so nothing of a detection
// outlives its list.
struct SpanExtent {
    int32_t begin;
    int32_t end;  // begin == end at a break
};
struct TraceRecord {
    int32_t start;      // first position along
    int32_t spanCount;  // one span per position from start
    int64_t firstSpan;  // index into the block's spans
};
struct ListBlock {
    int64_t lineCount;
    int64_t spanCount;
    // Followed by ZuzeziLine[lineCount], TraceRecord[lineCount], SpanExtent[spanCount].
};
static_assert(sizeof(ListBlock) % alignof(ZuzeziLine) == 0 && sizeof(TraceRecord) % alignof(SpanExtent) == 0,
              "the list and the spans follow their predecessors without padding");

ZuzeziLine* ListOf(ListBlock* block) { return reinterpret_cast<ZuzeziLine*>(block + 1); }
ListBlock* BlockOf(ZuzeziLine* list) { return reinterpret_cast<ListBlock*>(list) - 1; }
TraceRecord* TracesOf(ListBlock* block) {
    // The records start at the next 8-byte boundary after the list; the
    // block has 8 bytes of room for that.
    auto* end = reinterpret_cast<unsigned char*>(ListOf(block) + block->lineCount);
    const size_t pad = (8 - reinterpret_cast<uintptr_t>(end) % 8) % 8;
    return reinterpret_cast<TraceRecord*>(end + pad);
}
SpanExtent* SpansOf(ListBlock* block) { return reinterpret_cast<SpanExtent*>(TracesOf(block) + block->lineCount); }

// What EraseUnderLine may refer to: the calling thread's latest detection.
// Plain data only, so that a thread needs nothing done at its end (a
// thread_local with a destructor is registered with the runtime on first
// use, and a failed registration ends the process).
struct Detection {
    bool valid;
    uint8_t** rows;
    int width;
    int height;
    bool horizontal;
    ListBlock* block;  // the latest list's block; null when it found nothing
};

thread_local Detection tLatest = {false, nullptr, 0, 0, true, nullptr};

void ForgetLatest() {
    tLatest.valid = false;
    tLatest.rows = nullptr;
    tLatest.block = nullptr;
}

// Pixels [8 * byte, 8 * byte + 64) of a row as one word, pixel 8 * byte in
// bit 63; bytes at or past the row's end (rowBytes) read as blank.
uint64_t RowWord(const uint8_t* row, int byte, int rowBytes) {
    uint64_t w = 0;
    if (byte + 8 <= rowBytes) {
        std::memcpy(&w, row + byte, sizeof w);
#if !(defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
        w = __builtin_bswap64(w);
#endif
        return w;
    }
    for (int b = byte; b < rowBytes; ++b) w |= uint64_t{row[b]} << (56 - 8 * (b - byte));
    return w;
}

// The first pixel of [from, limit) of a row that is ink (ink) or blank
// (!ink), or limit when there is none; a word at a time. limit is at most
// the page's width, so the padding bits of a row's last byte never count.
int NextPixel(const uint8_t* row, int rowBytes, int from, int limit, bool ink) {
    for (int x = from; x < limit;) {
        const int byte = x >> 3;
        uint64_t w = RowWord(row, byte, rowBytes);
        if (!ink) w = ~w;
        w &= ~uint64_t{0} >> (x - 8 * byte);
        if (w != 0) return std::min(8 * byte + __builtin_clzll(w), limit);
        x = 8 * byte + 64;
    }
    return limit;
}

// For vertical lines: which rows of [alongBegin, alongEnd) have ink in the
// columns [acrossBegin, acrossEnd). A position without ink there holds no
// run of the table and no span of a line.
std::vector<uint8_t> InkedRows(const Page& page, int alongBegin, int alongEnd, int acrossBegin, int acrossEnd) {
    std::vector<uint8_t> inked(static_cast<size_t>(alongEnd - alongBegin), 0);
    const int rowBytes = (page.width + 7) / 8;
    for (int p = alongBegin; p < alongEnd; ++p) {
        inked[p - alongBegin] = NextPixel(page.rows[p], rowBytes, acrossBegin, acrossEnd, true) < acrossEnd;
    }
    return inked;
}

// A stretch along of inked positions with breaks of at most kMaxBreak
// between them, from its first inked position to one past its last. A
// position without ink across the search rectangle holds no run, so no
// trace bridges the gap between two stretches: a line lies in one stretch,
// is no longer than it, and the traces of one stretch mark only its runs.
struct Stretch {
    int begin;
    int end;
};

// Grows stretches from inked positions in order along and keeps those at
// least minLength long.
class StretchList {
public:
    StretchList(int minLength, std::vector<Stretch>* out) : minLength_(minLength), out_(out) {}
    // The positions [a, b), all inked, follow those added before.
    void Add(int a, int b) {
        if (start_ == kNone || a - last_ - 1 > kMaxBreak) {
            Close();
            start_ = a;
        }
        last_ = b - 1;
    }
    void Close() {
        if (start_ != kNone && last_ - start_ + 1 >= minLength_) out_->push_back({start_, last_ + 1});
        start_ = kNone;
    }

private:
    static constexpr int kNone = -1;
    int minLength_;
    std::vector<Stretch>* out_;
    int start_ = kNone;
    int last_ = kNone;
};

// The stretches at least minLength long of `inked` (position alongBegin + i
// at index i).
void LongInkedStretches(const std::vector<uint8_t>& inked, int alongBegin, int minLength, std::vector<Stretch>* out) {
    StretchList list(minLength, out);
    for (int i = 0; i < static_cast<int>(inked.size()); ++i) {
        if (inked[i] != 0) list.Add(alongBegin + i, alongBegin + i + 1);
    }
    list.Close();
}

// LongInkedStretches for horizontal lines, from the columns' bits: the rows
// [acrossBegin, acrossEnd) ORed eight bytes at a time, then the stretches
// grown a run of inked columns at a time.
void LongInkedColumnStretches(const Page& page, int alongBegin, int alongEnd, int acrossBegin, int acrossEnd,
                              int minLength, std::vector<Stretch>* out) {
    const int firstByte = alongBegin >> 3;
    const int lastByte = (alongEnd - 1) >> 3;
    const int bytes = lastByte - firstByte + 1;
    std::vector<uint8_t> any(static_cast<size_t>(bytes) + 8, 0);  // 8 blank bytes end the last word
    for (int y = acrossBegin; y < acrossEnd; ++y) {
        const uint8_t* row = page.rows[y] + firstByte;
        int j = 0;
        for (; j + 8 <= bytes; j += 8) {
            uint64_t a, w;
            std::memcpy(&a, any.data() + j, sizeof a);
            std::memcpy(&w, row + j, sizeof w);
            a |= w;
            std::memcpy(any.data() + j, &a, sizeof a);
        }
        for (; j < bytes; ++j) any[static_cast<size_t>(j)] |= row[j];
    }
    any[0] &= static_cast<uint8_t>(0xFF >> (alongBegin & 7));
    if ((alongEnd & 7) != 0) any[static_cast<size_t>(bytes - 1)] &= static_cast<uint8_t>(0xFF << (8 - (alongEnd & 7)));
    StretchList list(minLength, out);
    for (int k = 0; 8 * k < bytes; ++k) {
        uint64_t w;
        std::memcpy(&w, any.data() + 8 * k, sizeof w);
#if !(defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
        w = __builtin_bswap64(w);
#endif
        const int base = 8 * firstByte + 64 * k;  // the column of bit 63
        while (w != 0) {
            const int a = __builtin_clzll(w);
            const uint64_t after = ~w & (~uint64_t{0} >> a);
            const int b = after != 0 ? __builtin_clzll(after) : 64;
            list.Add(base + a, base + b);
            w = b == 64 ? 0 : w & (~uint64_t{0} >> b);
        }
    }
    list.Close();
}

// The runs of vertical ink (horizontal lines: runs across are runs down a
// column), found a row at a time over 64 columns per word: a run opens
// where a column's pixel is ink and the one above is not, and closes where
// it stops. A column's run is its maximal run inside [lowStop, highStop)
// and is kept when it meets [acrossBegin, acrossEnd), which is what the
// column-by-column walk of CollectRuns gives.
void CollectColumnRuns(const Page& page, int alongBegin, int alongEnd, int acrossBegin, int acrossEnd, int lowStop,
                       int highStop, RunTable* table) {
    const int width = alongEnd - alongBegin;
    const int firstByte = alongBegin >> 3;
    const int lastByte = (alongEnd - 1) >> 3;
    const int lead = alongBegin - 8 * firstByte;  // columns of the first word before alongBegin
    const int words = (lead + width + 63) / 64;
    const int rowBytes = (page.width + 7) / 8;  // bytes every page row holds
    std::vector<uint64_t> above(static_cast<size_t>(words), 0);
    // Written at a run's start before its end reads it.
    std::unique_ptr<int[]> openedAt(new int[static_cast<size_t>(width)]);
    struct Found {
        int column;  // from alongBegin
        int begin;
        int end;
    };
    std::vector<Found> found;
    found.reserve(static_cast<size_t>(width));
    std::vector<int> perColumn(static_cast<size_t>(width) + 1, 0);
    auto close = [&](int column, int end) {
        const int begin = openedAt[static_cast<size_t>(column)];
        if (begin < acrossEnd && end > acrossBegin) {
            found.push_back({column, begin, end});
            ++perColumn[static_cast<size_t>(column)];
        }
    };
    // Row highStop stands for a blank row that closes every run still open.
    for (int y = lowStop; y <= highStop; ++y) {
        const uint8_t* row = y < highStop ? page.rows[y] : nullptr;
        for (int k = 0; k < words; ++k) {
            // Bit 63 - i of the word is column 8 * firstByte + 64 * k + i.
            uint64_t w = 0;
            if (row != nullptr) {
                const int b0 = firstByte + 8 * k;
                if (b0 + 8 <= rowBytes) {
                    std::memcpy(&w, row + b0, sizeof w);
#if !(defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
                    w = __builtin_bswap64(w);
#endif
                } else {
                    const int b1 = std::min(lastByte, b0 + 7);
                    for (int b = b0; b <= b1; ++b) w |= uint64_t{row[b]} << (56 - 8 * (b - b0));
                }
                const int from = 64 * k;  // word columns from 8 * firstByte
                if (lead > from) w &= ~uint64_t{0} >> (lead - from);
                const int past = lead + width - from;  // columns of the word inside the span
                if (past < 64) w &= ~(~uint64_t{0} >> past);
            }
            const uint64_t was = above[static_cast<size_t>(k)];
            if ((w | was) == 0) continue;
            uint64_t ends = was & ~w;
            uint64_t starts = w & ~was;
            // Columns of one row are independent here: taken lowest bit first.
            const int last = 64 * k + 63 - lead;  // the column of bit 0
            for (; ends != 0; ends &= ends - 1) close(last - __builtin_ctzll(ends), y);
            for (; starts != 0; starts &= starts - 1) openedAt[static_cast<size_t>(last - __builtin_ctzll(starts))] = y;
            above[static_cast<size_t>(k)] = w;
        }
    }
    // Runs go into the table by column, and within a column by row: each
    // column's runs closed in row order.
    table->first.assign(static_cast<size_t>(width) + 1, 0);
    int total = 0;
    for (int c = 0; c < width; ++c) {
        table->first[static_cast<size_t>(c)] = total;
        total += perColumn[static_cast<size_t>(c)];
    }
    table->first[static_cast<size_t>(width)] = total;
    table->runs.resize(static_cast<size_t>(total));
    // perColumn becomes each column's next free slot.
    std::copy(table->first.begin(), table->first.end() - 1, perColumn.begin());
    for (const Found& f : found)
        table->runs[static_cast<size_t>(perColumn[static_cast<size_t>(f.column)]++)] = {f.begin, f.end, false, false};
}

// The runs of [alongBegin, alongEnd); `inked` (vertical lines only) holds
// whether position alongBegin + i has ink across at index i.
void CollectRuns(const Page& page, int alongBegin, int alongEnd, int acrossBegin, int acrossEnd, const uint8_t* inked,
                 RunTable* table) {
    table->alongBegin = alongBegin;
    table->alongEnd = alongEnd;
    const int lowStop = std::max(0, acrossBegin - kOutsideReach);
    const int highStop = std::min(page.AcrossLimit(), acrossEnd + kOutsideReach);
    if (page.horizontal) {
        CollectColumnRuns(page, alongBegin, alongEnd, acrossBegin, acrossEnd, lowStop, highStop, table);
        return;
    }
    // A row's runs, a word of pixels at a time: each maximal run of ink
    // inside [lowStop, highStop) that meets [acrossBegin, acrossEnd). Only a
    // run through acrossBegin can begin before it.
    const int rowBytes = (page.width + 7) / 8;
    table->first.assign(static_cast<size_t>(alongEnd - alongBegin) + 1, 0);
    for (int p = alongBegin; p < alongEnd; ++p) {
        table->first[p - alongBegin] = static_cast<int>(table->runs.size());
        if (inked[p - alongBegin] == 0) continue;
        const uint8_t* row = page.rows[p];
        int c = acrossBegin;
        for (;;) {
            c = NextPixel(row, rowBytes, c, acrossEnd, true);
            if (c >= acrossEnd) break;
            int begin = c;
            if (c == acrossBegin) {
                while (begin > lowStop && page.Ink(p, begin - 1)) --begin;
            }
            const int end = NextPixel(row, rowBytes, c + 1, highStop, false);
            table->runs.push_back({begin, end, false, false});
            c = end;
        }
    }
    table->first[alongEnd - alongBegin] = static_cast<int>(table->runs.size());
}

// The table's runs as a trace sees them: the runs of a position that meet a
// window across, marked used as they are met and listed, so that a rejected
// trace can give them back.
class TableRuns {
public:
    // Each run is met at most once by one trace (a trace visits each
    // position once), so the list of runs met needs no more room than the
    // table has runs.
    explicit TableRuns(RunTable* table)
        : table_(table), runs_(table->runs.data()), first_(table->first.data()), alongBegin_(table->alongBegin),
          taken_(new int[table->runs.size() + 1]) {}
    int AlongEnd() const { return table_->alongEnd; }

    // Calls seed(begin, end, run) for each run of p that may start a line,
    // in order across.
    template <class F>
    void ForEachSeed(int p, F&& seed) {
        const int end = End(p);
        for (int r = Begin(p); r < end; ++r) {
            const Run& run = runs_[r];
            if (run.used || run.seedless || run.end - run.begin > kMaxThickness) continue;
            seed(run.begin, run.end, r);
        }
    }
    void TakeSeed(int, int r) {
        runs_[r].used = true;
        takenCount_ = 0;
    }
    // Where run r lies among the runs of p: the first guess for the
    // position after it.
    int Slot(int p, int r) const { return r - Begin(p); }
    // A position's runs are disjoint and in order across, so those that
    // meet [lo, hi) are consecutive, and their union runs from the first
    // one's begin to the last one's end. False when none meets it. *slot
    // is where to start looking: the previous position's slot of the
    // trace, which a row of text (a hundred runs and more) mostly keeps;
    // it is left at the slot of the first run that ends after lo.
    bool Meet(int p, int lo, int hi, int* slot, int* unionBegin, int* unionEnd) {
        const int first = Begin(p);
        const int end = End(p);
        if (first == end) return false;
        // The first run ending after lo, walked to from the slot (the runs'
        // ends rise across), by halving once the walk gets long.
        constexpr int kWalk = 8;  // runs
        int r = std::min(first + *slot, end - 1);
        const auto endsByLo = [lo](const Run& run) { return run.end <= lo; };
        if (endsByLo(runs_[r])) {
            int steps = 0;
            do {
                if (++r == end) break;
            } while (endsByLo(runs_[r]) && ++steps < kWalk);
            if (r < end && endsByLo(runs_[r])) r = static_cast<int>(std::partition_point(runs_ + r, runs_ + end, endsByLo) - runs_);
            if (r == end) {
                *slot = end - 1 - first;
                return false;
            }
        } else {
            for (int steps = 0; r > first && !endsByLo(runs_[r - 1]); --r) {
                if (++steps == kWalk) {
                    r = static_cast<int>(std::partition_point(runs_ + first, runs_ + r, endsByLo) - runs_);
                    break;
                }
            }
        }
        *slot = r - first;
        if (runs_[r].begin >= hi) return false;
        *unionBegin = runs_[r].begin;
        // Mostly a single run is met.
        do {
            runs_[r].used = true;
            taken_[takenCount_++] = r;
        } while (++r < end && runs_[r].begin < hi);
        *unionEnd = runs_[r - 1].end;
        return true;
    }
    // The runs met after the seed are free again; tooShort: they start none.
    void GiveBack(bool tooShort) {
        for (int i = 0; i < takenCount_; ++i) {
            runs_[taken_[i]].used = false;
            runs_[taken_[i]].seedless = tooShort;
        }
    }

private:
    int Begin(int p) const { return first_[p - alongBegin_]; }
    int End(int p) const { return first_[p - alongBegin_ + 1]; }

    RunTable* table_;
    Run* runs_;
    const int* first_;
    int alongBegin_;
    std::unique_ptr<int[]> taken_;
    int takenCount_ = 0;
};

// Follows a line from the seed run [seedBegin, seedEnd) at position p0,
// the seedSlot-th run there.
// Every run met is marked used (and listed by `runs` for a give-back), and
// *out is left with the traced positions up to the last one with ink (its
// spans keep their room from trace to trace: span i is position start + i).
// Spans are written field by field: copying a whole Span just after its
// one-byte `alone` was written stalls the store forwarding.
void Trace(TableRuns* runs, int p0, int seedBegin, int seedEnd, int seedSlot, TracedLine* out) {
    TracedLine& line = *out;
    const size_t room = static_cast<size_t>(runs->AlongEnd() - p0);
    if (line.room < room) {
        line.spans.reset(new Span[room]);
        line.room = room;
    }
    Span* const spans = line.spans.get();
    line.start = p0;
    Span span = {seedBegin, seedEnd, true};
    size_t n = 0;
    auto append = [spans, &n](int begin, int end, bool alone) {
        Span& s = spans[n++];
        s.begin = begin;
        s.end = end;
        s.alone = alone;
    };
    append(span.begin, span.end, span.alone);
    size_t lastInk = 0;
    int blank = 0;
    int sinceAlone = 0;
    int aloneCount = 1;
    int aloneSum = seedEnd - seedBegin;
    int meanThickness = aloneSum;  // (aloneSum + aloneCount / 2) / aloneCount
    int crossed = 0;
    int acrossMin = seedBegin;
    int acrossMax = seedEnd;
    const int alongEnd = runs->AlongEnd();
    int slot = seedSlot;
    for (int p = p0 + 1; p < alongEnd; ++p) {
        const int slack = kBaseSlack + sinceAlone / kRunPerPixel;
        int unionBegin = 0;
        int unionEnd = 0;
        // The runs met belong to this line whether it stands alone there or a
        // stroke crosses it (a crossing stroke's run holds the line's pixels),
        // and start no other.
        const bool met = runs->Meet(p, span.begin - slack, span.end + slack, &slot, &unionBegin, &unionEnd);
        ++sinceAlone;
        if (!met) {
            if (++blank > kMaxBreak) break;
            append(0, 0, false);
            continue;
        }
        blank = 0;
        // A sudden swell is a stroke that merely touches the line.
        const int thickness = unionEnd - unionBegin;
        span.alone = thickness <= kMaxThickness && thickness <= meanThickness + kThicknessPlay;
        if (span.alone) {
            span = {unionBegin, unionEnd, true};
            sinceAlone = 0;
            ++aloneCount;
            aloneSum += thickness;
            meanThickness = (aloneSum + aloneCount / 2) / aloneCount;
            acrossMin = std::min(acrossMin, unionBegin);
            acrossMax = std::max(acrossMax, unionEnd);
        } else {
            // A stroke crosses the line here: the span carries over.
            ++crossed;
        }
        append(span.begin, span.end, span.alone);
        lastInk = n - 1;
    }
    line.length = static_cast<int>(lastInk + 1);
    line.alone = aloneCount;
    line.aloneSum = aloneSum;
    line.crossed = crossed;
    line.acrossMin = acrossMin;
    line.acrossMax = acrossMax;
    line.lastAlone = span;
}

// Box and measures of a traced line, and whether it is reported.
bool Describe(const TracedLine& line, bool horizontal, int minLength, ZuzeziLine* out) {
    const int length = line.length;
    if (length < minLength) return false;
    const int alone = line.alone;
    const int crossed = line.crossed;
    const long long aloneSum = line.aloneSum;
    const int acrossMin = line.acrossMin;
    const int acrossMax = line.acrossMax;
    const Span firstAlone = line.spans[0];
    const Span lastAlone = line.lastAlone;
    if ((alone + crossed) * 10 < length * kMinInkTenths) return false;
    if (alone * 2 < alone + crossed) return false;
    const int drift = (lastAlone.begin + lastAlone.end - firstAlone.begin - firstAlone.end) / 2;
    if (std::abs(drift) * kRunPerPixel > length) return false;
    const int first = line.start;
    const int end = line.start + length;
    if (horizontal) {
        *out = {first, acrossMin, end, acrossMax, 0, 0, 0};
    } else {
        *out = {acrossMin, first, acrossMax, end, 0, 0, 0};
    }
    out->thickness = static_cast<int32_t>((aloneSum + alone / 2) / alone);
    out->drift = drift;
    out->inkLength = alone + crossed;
    return true;
}

// Traces a line from every run that may start one, position by position
// along, and keeps those Describe reports.
void TraceAll(TableRuns* runs, int alongBegin, int alongEnd, bool horizontal, int minLength, TracedLine& line,
              std::vector<KeptLine>* found, std::vector<Span>* foundSpans, std::vector<ZuzeziLine>* boxes) {
    for (int p = alongBegin; p < alongEnd; ++p) {
        runs->ForEachSeed(p, [&](int begin, int end, int seed) {
            runs->TakeSeed(p, seed);
            Trace(runs, p, begin, end, runs->Slot(p, seed), &line);
            ZuzeziLine box;
            if (Describe(line, horizontal, minLength, &box)) {
                found->push_back({line.start, line.length});
                foundSpans->insert(foundSpans->end(), line.spans.get(), line.spans.get() + line.length);
                boxes->push_back(box);
            } else {
                // A rejected trace (a text stroke, mostly) gives its runs
                // back, so a line it ran into can still start from them. A
                // trace that ended short of the minimum length ran into no
                // line: a trace started further along it would end at the
                // same break, so its runs start none, which keeps detection
                // linear in the rectangle's runs.
                runs->GiveBack(line.length < minLength);
            }
        });
    }
}

int Detect(const Page& page, Rect search, int minLength, ZuzeziLine** lines, int32_t* count) {
    const int alongBegin = page.horizontal ? search.left : search.top;
    const int alongEnd = page.horizontal ? search.right : search.bottom;
    const int acrossBegin = page.horizontal ? search.top : search.left;
    const int acrossEnd = page.horizontal ? search.bottom : search.right;

    // Only a stretch of ink at least minLength long can hold a line, so
    // runs are collected and traced there alone. Horizontal lines need the
    // inked columns only to find the stretches; their runs are collected
    // down whole rows.
    std::vector<uint8_t> inked;
    std::vector<Stretch> stretches;
    if (page.horizontal) {
        LongInkedColumnStretches(page, alongBegin, alongEnd, acrossBegin, acrossEnd, minLength, &stretches);
    } else {
        inked = InkedRows(page, alongBegin, alongEnd, acrossBegin, acrossEnd);
        LongInkedStretches(inked, alongBegin, minLength, &stretches);
    }
    if (stretches.empty()) {
        tLatest.block = nullptr;
        tLatest.valid = true;
        *lines = nullptr;
        *count = 0;
        return ZUZEZI_OK;
    }
    std::vector<KeptLine> found;
    std::vector<Span> foundSpans;  // the found lines' spans, one after the other
    foundSpans.reserve(static_cast<size_t>(alongEnd - alongBegin));
    std::vector<ZuzeziLine> boxes;
    TracedLine line;  // its room serves every stretch
    for (const Stretch& stretch : stretches) {
        RunTable table;
        const uint8_t* inkedFrom = inked.empty() ? nullptr : inked.data() + (stretch.begin - alongBegin);
        CollectRuns(page, stretch.begin, stretch.end, acrossBegin, acrossEnd, inkedFrom, &table);
        TableRuns runs(&table);
        TraceAll(&runs, stretch.begin, stretch.end, page.horizontal, minLength, line, &found, &foundSpans, &boxes);
    }

    ZuzeziLine* list = nullptr;
    ListBlock* block = nullptr;
    if (!boxes.empty()) {
        const size_t spans = foundSpans.size();
        const size_t n = boxes.size();
        const size_t bytes = sizeof(ListBlock) + n * sizeof(ZuzeziLine) + 8 + n * sizeof(TraceRecord) +
                             spans * sizeof(SpanExtent);
        block = static_cast<ListBlock*>(std::malloc(bytes));
        if (block == nullptr) return ZUZEZI_STATUS_NO_MEMORY;
        block->lineCount = static_cast<int64_t>(n);
        block->spanCount = static_cast<int64_t>(spans);
        list = ListOf(block);
        std::copy(boxes.begin(), boxes.end(), list);
        TraceRecord* traces = TracesOf(block);
        SpanExtent* extents = SpansOf(block);
        int64_t next = 0;
        for (size_t i = 0; i < n; ++i) {
            traces[i] = {found[i].start, found[i].length, next};
            next += found[i].length;
        }
        for (size_t i = 0; i < spans; ++i) extents[i] = {foundSpans[i].begin, foundSpans[i].end};
    }
    tLatest.block = block;
    tLatest.valid = true;
    *lines = list;
    *count = static_cast<int32_t>(boxes.size());
    return ZUZEZI_OK;
}

// Clears rows [begin, end) in columns [from, to) except in the columns with
// ink just above or below those rows (a stroke that crosses or touches the
// line there).
void EraseColumns(const Page& page, int from, int to, int begin, int end, int limit) {
    const uint8_t* before = begin > 0 ? page.rows[begin - 1] : nullptr;
    const uint8_t* after = end < limit ? page.rows[end] : nullptr;
    for (int b = from >> 3; b <= (to - 1) >> 3; ++b) {
        uint8_t clear = 0xFF;
        if (b == from >> 3) clear &= static_cast<uint8_t>(0xFF >> (from & 7));
        if (b == (to - 1) >> 3) clear &= static_cast<uint8_t>(0xFF << (7 - ((to - 1) & 7)));
        if (before != nullptr) clear &= static_cast<uint8_t>(~before[b]);
        if (after != nullptr) clear &= static_cast<uint8_t>(~after[b]);
        if (clear == 0) continue;
        for (int y = begin; y < end; ++y) page.rows[y][b] = static_cast<uint8_t>(page.rows[y][b] & ~clear);
    }
}

}  // namespace

ZUZEZI_API int DetectUnderLine(uint8_t** rows, int32_t imageWidth, int32_t imageHeight, Rect search, ZuzeziLine** lines,
                               int32_t* count, int32_t orientation, int32_t minLength) {
    ForgetLatest();
    if (lines == nullptr || count == nullptr) return ZUZEZI_STATUS_BAD_ARGUMENT;
    *lines = nullptr;
    *count = 0;
    if (rows == nullptr || imageWidth <= 0 || imageHeight <= 0 || minLength < 1) return ZUZEZI_STATUS_BAD_ARGUMENT;
    if (orientation != ZUZEZI_HORIZONTAL && orientation != ZUZEZI_VERTICAL) return ZUZEZI_STATUS_BAD_ARGUMENT;
    if (search.right < search.left || search.bottom < search.top) return ZUZEZI_STATUS_BAD_ARGUMENT;

    const Page page = {rows, imageWidth, imageHeight, orientation == ZUZEZI_HORIZONTAL};
    tLatest.rows = rows;
    tLatest.width = imageWidth;
    tLatest.height = imageHeight;
    tLatest.horizontal = page.horizontal;
    Rect clipped = {std::max(search.left, 0), std::max(search.top, 0), std::min(search.right, imageWidth),
                    std::min(search.bottom, imageHeight)};
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) {
        tLatest.valid = true;
        return ZUZEZI_OK;
    }
    try {
        const int status = Detect(page, clipped, minLength, lines, count);
        if (status != ZUZEZI_OK) ForgetLatest();
        return status;
    } catch (const std::bad_alloc&) {
        ForgetLatest();
        *lines = nullptr;
        *count = 0;
        return ZUZEZI_STATUS_NO_MEMORY;
    }
}

ZUZEZI_API int EraseUnderLine(uint8_t** rows, int32_t imageWidth, int32_t imageHeight, int32_t index) {
    if (rows == nullptr || imageWidth <= 0 || imageHeight <= 0) return ZUZEZI_STATUS_BAD_ARGUMENT;
    if (!tLatest.valid || rows != tLatest.rows || imageWidth != tLatest.width || imageHeight != tLatest.height ||
        tLatest.block == nullptr || index < 0 || index >= tLatest.block->lineCount) {
        return ZUZEZI_STATUS_BAD_INDEX;
    }
    const Page page = {rows, imageWidth, imageHeight, tLatest.horizontal};
    const TraceRecord& line = TracesOf(tLatest.block)[index];
    const SpanExtent* spans = SpansOf(tLatest.block) + line.firstSpan;
    const int limit = page.AcrossLimit();
    if (page.horizontal) {
        // Positions are columns, each erased on its own: columns in a row
        // with the same span are erased together, a byte of each row at a
        // time.
        for (int i = 0; i < line.spanCount;) {
            int j = i + 1;
            while (j < line.spanCount && spans[j].begin == spans[i].begin && spans[j].end == spans[i].end) ++j;
            if (spans[i].end > spans[i].begin) {
                EraseColumns(page, line.start + i, line.start + j, spans[i].begin, spans[i].end, limit);
            }
            i = j;
        }
        return ZUZEZI_OK;
    }
    int p = line.start;
    for (int i = 0; i < line.spanCount; ++i) {
        const SpanExtent& s = spans[i];
        if (s.end > s.begin) {
            const bool strokeBefore = s.begin > 0 && page.Ink(p, s.begin - 1);
            const bool strokeAfter = s.end < limit && page.Ink(p, s.end);
            if (!strokeBefore && !strokeAfter) {
                for (int c = s.begin; c < s.end; ++c) page.Clear(p, c);
            }
        }
        ++p;
    }
    return ZUZEZI_OK;
}

ZUZEZI_API void ReleaseUnderLine(ZuzeziLine* lines) {
    if (lines == nullptr) return;
    ListBlock* block = BlockOf(lines);
    if (block == tLatest.block) ForgetLatest();
    std::free(block);
}
