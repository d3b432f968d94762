// Run-length labelling of a rectangle's ink components: each row's runs,
// found a word at a time, joined to the runs of the row above, merges
// through parent links, and the final removal of absorbed and one-column
// components; and a labelling kept to answer for rectangles inside it.
#include "punctuation/ink_components.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstddef>
#include <cstring>
#include <utility>

#include "base/memory.h"

namespace vorudizo {

namespace {

constexpr int kNoMemory = 4;

// Most runs of one value a row of `width` pixels can hold.
std::size_t MaxRuns(int width) { return static_cast<std::size_t>(width) / 2 + 1; }

// The words of a rectangle's rows, worked out once per labelling: words
// firstWord to lastWord (64 pixels each, pixel 64 * k + i in bit 63 - i)
// hold its columns, the first and last cut by the masks; words before
// wholeEnd are read as one load (the row holds all eight bytes: rowBytes
// is known and reaches past them, or the word lies inside the span). A
// later word, the last of the span, is read from the row's last eight
// bytes when rowBytes is known and at least 8, otherwise byte by byte,
// only the bytes of pixels in the span.
struct RowWords {
    int left;
    int right;
    int firstWord;
    int lastWord;
    int wholeEnd;
    int rowBytes;  // 0 when not known
    std::uint64_t firstMask;
    std::uint64_t lastMask;
};

RowWords RowWordsOf(int left, int right, int rowBytes) {
    RowWords words{left,     right, left >> 6, (right - 1) >> 6, 0, rowBytes, ~std::uint64_t{0} >> (left & 63),
                   ~std::uint64_t{0}};
    if ((right & 63) != 0) words.lastMask = ~(~std::uint64_t{0} >> (right & 63));
    // Word k's bytes are 8k to 8k + 7.
    const int byRow = rowBytes >= 8 ? (rowBytes - 8) / 8 + 1 : 0;  // words the row holds whole
    const int bySpan = right >> 6;                                   // words ending inside the span
    words.wholeEnd = std::max(byRow, bySpan);
    return words;
}

// Word k of a row as it lies in memory: no byte order, so only good for
// telling a blank word.
std::uint64_t LoadRaw(const std::uint8_t* row, int k) {
    std::uint64_t w;
    std::memcpy(&w, row + 8 * static_cast<std::size_t>(k), sizeof w);
    return w;
}

std::uint64_t InPixelOrder(std::uint64_t w) {
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    return w;
}

std::uint64_t LoadWhole(const std::uint8_t* row, int k) { return InPixelOrder(LoadRaw(row, k)); }

std::uint64_t LoadPixels(const std::uint8_t* row, const RowWords& words, int k) {
    if (k < words.wholeEnd) return LoadWhole(row, k);
    if (words.rowBytes >= 8) {
        // Word k holds the row's last 1 to 7 bytes (8k < rowBytes < 8k + 8):
        // the row's last eight bytes, moved up to their place in the word.
        std::uint64_t w;
        std::memcpy(&w, row + words.rowBytes - 8, sizeof w);
        return InPixelOrder(w) << (8 * (8 * k + 8 - words.rowBytes));
    }
    std::uint64_t w = 0;
    const int xs = 64 * k;
    const int from = std::max(xs, words.left) >> 3;
    const int to = (std::min(xs + 64, words.right) - 1) >> 3;
    for (int byte = from; byte <= to; ++byte) w |= static_cast<std::uint64_t>(row[byte]) << (56 - 8 * (byte - 8 * k));
    return w;
}

// Puts the columns where word w (pixels xs to xs + 63) changes from one
// pixel to the next (run starts and one past run ends) before `out`, from
// the rightmost one down, and answers the new first. *carry holds the first
// pixel of the word to the right in bit 0 and moves on to w's. Walking down
// from the right lets the lowest set bit, the rightmost change, be found and
// cleared cheaply.
inline std::int32_t* PrependEdges(std::uint64_t w, int xs, std::uint64_t* carry, std::int32_t* out) {
    // Bit 63 - i: pixel i differs from pixel i + 1, a change at column xs + i + 1.
    std::uint64_t t = w ^ ((w << 1) | *carry);
    *carry = w >> 63;
    if (t == 0) return out;
    const int past = xs + 64;  // the column of a change in bit 0
    do {
        *--out = past - __builtin_ctzll(t);
        t &= t - 1;
    } while (t != 0);
    return out;
}

// Words of `Key` pixels only, k to k + 3 of a row, all inside the span and
// the row.
template <int Key>
bool BlockBlank(const std::uint8_t* row, int k) {
    constexpr std::uint64_t flip = Key == 0 ? ~std::uint64_t{0} : 0;
    const std::uint64_t any = (LoadRaw(row, k) ^ flip) | (LoadRaw(row, k + 1) ^ flip) | (LoadRaw(row, k + 2) ^ flip) |
                              (LoadRaw(row, k + 3) ^ flip);
    return any == 0;
}

// Copies the edges [srcStart, srcEnd) to end just before dstEnd and answers
// the first copied, eight at a time from the end down: up to seven entries
// below the first are read and written as well, which the rows' slack
// allows.
constexpr int kEdgeSlack = 8;
inline std::int32_t* CopyEdgesDown(std::int32_t* dstEnd, const std::int32_t* srcStart, const std::int32_t* srcEnd) {
    std::int32_t* const dstStart = dstEnd - (srcEnd - srcStart);
    do {
        srcEnd -= 8;
        dstEnd -= 8;
        std::memcpy(dstEnd, srcEnd, 8 * sizeof *dstEnd);
    } while (srcEnd > srcStart);
    return dstStart;
}

// The runs of `Key` pixels of a row of the span, found a word at a time
// from the right, as edges ending just before `past`: run i is
// [edges[2i], edges[2i + 1]) in page columns, left to right. Returns the
// first edge; there are at most 2 MaxRuns of its width. counts[k], for
// the words k after the first, is left holding the bytes of the edges
// of words k to last. With `Above`, `up` is the row above cut the same way
// before (its edges ending before upPast, its counts in upCounts): a
// stretch of inner words whose pixels, and the pixel after them, are those
// of the row above has the edges of those words above, which are copied
// rather than found again.
template <int Key, bool Above>
[[gnu::always_inline]] inline std::int32_t* CutRowIntoRuns(const std::uint8_t* row, const RowWords& words, std::int32_t* past,
                             std::int32_t* counts, const std::uint8_t* up, const std::int32_t* upPast,
                             const std::int32_t* upCounts) {
    constexpr std::uint64_t flip = Key == 0 ? ~std::uint64_t{0} : 0;
    constexpr unsigned flipByte = Key == 0 ? 0xFF : 0;
    std::uint64_t carry = 0;  // the pixel after the span counts as not `Key`
    std::int32_t* out = past;
    const int first = words.firstWord;
    const int last = words.lastWord;
    std::uint64_t w = (LoadPixels(row, words, last) ^ flip) & words.lastMask;
    if (first == last) {
        out = PrependEdges(w & words.firstMask, 64 * first, &carry, out);
    } else {
        // Word k's counts, this row's and the row above's.
        const auto c = [counts](int k) -> std::int32_t& { return counts[k]; };
        const auto upC = [upCounts](int k) { return upCounts[k]; };
        // Counts are kept in bytes of edges, which saves a division per word.
        const auto found = [past, &out]() {
            return static_cast<std::int32_t>(reinterpret_cast<char*>(past) - reinterpret_cast<char*>(out));
        };
        const auto upAt = [upPast](std::int32_t bytes) {
            return reinterpret_cast<const std::int32_t*>(reinterpret_cast<const char*>(upPast) - bytes);
        };
        out = PrependEdges(w, 64 * last, &carry, out);
        c(last) = found();
        for (int k = last - 1; k > first; --k) {
            const std::uint64_t raw = LoadRaw(row, k) ^ flip;
            if ((raw | carry) == 0) {
                // A blank word with a blank pixel after it changes nothing,
                // and leaves the carry blank: so do the blank blocks before it.
                const std::int32_t n = found();
                c(k) = n;
                while (k - 4 > first && BlockBlank<Key>(row, k - 4)) {
                    c(k - 1) = c(k - 2) = c(k - 3) = c(k - 4) = n;
                    k -= 4;
                }
                continue;
            }
            if (Above && raw == (LoadRaw(up, k) ^ flip) && carry == ((up[8 * k + 8] ^ flipByte) >> 7)) {
                // Words j + 1 to k repeat the row above, each with the word
                // after it, and so do their edges.
                int j = k - 1;
                while (j > first && LoadRaw(row, j) == LoadRaw(up, j)) --j;
                const std::int32_t shift = found() - upC(k + 1);
                out = CopyEdgesDown(out, upAt(upC(j + 1)), upAt(upC(k + 1)));
                for (int i = k; i > j; --i) c(i) = upC(i) + shift;
                carry = LoadWhole(row, j + 1) >> 63 ^ (flip & 1);
                k = j + 1;
                continue;
            }
            out = PrependEdges(InPixelOrder(raw), 64 * k, &carry, out);
            c(k) = found();
        }
        out = PrependEdges((LoadPixels(row, words, first) ^ flip) & words.firstMask, 64 * first, &carry, out);
    }
    // A run that holds the span's first pixel starts with the span; the mask
    // has started it already unless the span starts with a word.
    if (carry != 0) *--out = 64 * first;
    return out;
}

// The record that now stands for number n, halving the path on the way.
// Links only ever point at a record that stood for its component when the
// link was made, so chains end; a record stands for itself.
inline int ResolveComponent(InkComponent* components, int n) {
    for (;;) {
        const int p = components[n].parent;
        if (p == n) return n;
        const int g = components[p].parent;
        components[n].parent = g;
        n = g;
    }
}

void AbsorbComponent(InkComponent* components, int into, int from) {
    InkComponent& n = components[into];
    InkComponent& m = components[from];
    if (m.left < n.left) n.left = m.left;
    if (m.right > n.right) n.right = m.right;
    if (m.top < n.top) n.top = m.top;
    // n already ends in the current row, at or below m's last row.
    n.runCount += m.runCount;
    m.parent = into;
    m.merged = 1;
}

// Removes the records that `drop` selects, each overwritten by the last.
template <typename Drop>
int RemoveComponents(InkComponent* components, int count, Drop drop) {
    for (int i = 0; i < count;) {
        if (drop(components[i])) {
            components[i] = components[--count];
        } else {
            ++i;
        }
    }
    return count;
}

}  // namespace

namespace {

// Room for the records of one labelling: a fixed array, or one that grows
// through the gate as components are opened.
struct ComponentStore {
    InkComponent** array;
    int* capacity;
    bool grows;

    // Room for record n; false when the array cannot grow.
    bool Reserve(int n) {
        if (n < *capacity) return true;
        if (!grows) return false;
        constexpr int kFirstRecords = 256;  // a line of text opens a few hundred
        const long long wanted = *capacity == 0 ? kFirstRecords : 2LL * *capacity;
        const int next = wanted > INT_MAX / static_cast<int>(sizeof(InkComponent))
                             ? INT_MAX / static_cast<int>(sizeof(InkComponent))
                             : static_cast<int>(wanted);
        if (next <= n) return false;
        auto* grown = static_cast<InkComponent*>(GateResize(*array, sizeof(InkComponent) * static_cast<std::size_t>(next)));
        if (grown == nullptr) return false;
        *array = grown;
        *capacity = next;
        return true;
    }
};

// What a labelling answers of its records: the absorbed ones and those one
// column wide are dropped, each overwritten by the last.
int DropMergedAndThin(InkComponent* components, int count) {
    count = RemoveComponents(components, count, [](const InkComponent& c) { return c.merged != 0; });
    return RemoveComponents(components, count, [](const InkComponent& c) { return c.right == c.left; });
}

// The runs of one row: edges as CutRowIntoRuns gives them, ending where
// a pair of kPastEveryColumn starts, so that walks over the runs stop
// there; and the component each run was joined to (a record that stood for
// it then).
struct RowRuns {
    std::int32_t* edges;
    std::int32_t* past;  // the pair of kPastEveryColumn
    std::int32_t* labels;
    std::int32_t* counts;  // edges of the words from each on, as CutRowIntoRuns leaves them
};

constexpr std::int32_t kPastEveryColumn = INT_MAX;

// Whether the runs at a and b, each a start and an end, have the same
// columns: both edges compared in one step.
inline bool SameColumns(const std::int32_t* a, const std::int32_t* b) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x == y;
}

// Labels rect into the store, stopping once `limit` components are open.
// 0 and the number kept in *count, or 4. With `allRecords` every record
// opened stays, each linked straight to the one standing for it.
//
// A run of this row touches a run above that ends after column
// start - reach (reach 1 with both diagonals, else 0) and starts at or
// before its end, one past its last column: a step down to the left always
// joins, one down to the right only with both diagonals. The leftmost run
// above it touches takes it into its component; the components of the
// others it touches are absorbed into that one, left to right. A run that
// touches none opens a record.
template <int Key, int Reach>
int LabelRuns(Rows rows, int rowBytes, const Rect& rect, ComponentStore store, int limit, int* count, bool allRecords) {
    constexpr int key = Key;
    constexpr int reach = Reach;
    const int width = rect.right - rect.left;
    if (width <= 0 || rect.bottom <= rect.top || limit == 0) {
        *count = 0;
        return 0;
    }
    // Each row's block: slack for the edge copies, its edges, the pair past
    // them, its labels, then the edge counts of its words.
    const std::size_t maxRuns = MaxRuns(width) + 1;
    const std::size_t wordCount = static_cast<std::size_t>(((rect.right - 1) >> 6) + 1);  // counts by page word
    const std::size_t blockSize = kEdgeSlack + 3 * maxRuns + wordCount;
    auto* aboveBlock = GateAllocateArray<std::int32_t>(blockSize);
    auto* currentBlock = aboveBlock != nullptr ? GateAllocateArray<std::int32_t>(blockSize) : nullptr;
    if (currentBlock == nullptr) {
        GateRelease(aboveBlock);
        return kNoMemory;
    }
    const auto rowRuns = [maxRuns](std::int32_t* block) {
        std::int32_t* past = block + kEdgeSlack + 2 * maxRuns - 2;
        past[0] = past[1] = kPastEveryColumn;
        return RowRuns{past, past, past + 2, past + 2 + maxRuns};
    };
    RowRuns above = rowRuns(aboveBlock);
    RowRuns current = rowRuns(currentBlock);
    const RowWords words = RowWordsOf(rect.left, rect.right, rowBytes);

    int found = 0;
    bool full = false;
    bool failed = false;
    for (int y = rect.top; y < rect.bottom && !full && !failed; ++y) {
        std::int32_t* edges =
            y > rect.top
                ? CutRowIntoRuns<Key, true>(rows[y], words, current.past, current.counts, rows[y - 1], above.past,
                                            above.counts)
                : CutRowIntoRuns<Key, false>(rows[y], words, current.past, current.counts, nullptr, above.past,
                                             above.counts);
        current.edges = edges;
        const int runs = static_cast<int>(current.past - edges) / 2;
        InkComponent* components = *store.array;
        // Run above j is edges a[0], a[1] with label *at; none before it
        // can touch this run or a later one.
        const std::int32_t* __restrict a = above.edges;
        std::int32_t* __restrict at = above.labels;
        std::int32_t* __restrict labels = current.labels;
        for (int r = 0; r < runs; ++r) {
            const int start = edges[2 * r];
            const int end = edges[2 * r + 1];
            int n;
            // A run above with the same columns is never skipped.
            if (!SameColumns(a, edges + 2 * r)) {
                const int reachFrom = start - reach;  // a run above ending at or before it cannot touch
                while (a[1] <= reachFrom) {
                    a += 2;
                    ++at;
                }
            }
            if (SameColumns(a, edges + 2 * r)) {
                // The same columns as a run above: its component's box
                // holds them already, the next run above starts past the
                // end, and no later run of this row reaches this one above,
                // nor reads its label again.
                n = *at;
                if (components[n].parent != n) n = ResolveComponent(components, n);
                InkComponent& c = components[n];
                c.bottom = y;
                ++c.runCount;
                a += 2;
                ++at;
            } else if (a[0] <= end) {
                n = ResolveComponent(components, *at);
                *at = n;
                InkComponent& c = components[n];
                // Mostly the box holds the run's columns already: written
                // only when it grows.
                if (start < c.left) c.left = start;
                if (end - 1 > c.right) c.right = end - 1;
                c.bottom = y;
                ++c.runCount;
                while (a[2] <= end) {
                    a += 2;
                    ++at;
                    const int m = ResolveComponent(components, *at);
                    *at = m;
                    if (m != n) AbsorbComponent(components, n, m);
                }
                // The runs above before the last one touched end a blank
                // pixel before it starts, so before the next run can reach.
            } else {
                if (!store.Reserve(found)) {
                    failed = true;
                    break;
                }
                components = *store.array;
                n = found++;
                components[n] = InkComponent{start, y, end - 1, y, 1, n, static_cast<std::uint8_t>(key), 0, start, y};
                if (found == limit) {
                    full = true;
                    break;
                }
            }
            labels[r] = n;
        }
        std::swap(above, current);
    }
    GateRelease(aboveBlock);
    GateRelease(currentBlock);
    if (failed) return kNoMemory;

    InkComponent* components = *store.array;
    if (allRecords) {
        for (int i = 0; i < found; ++i) components[i].parent = ResolveComponent(components, i);
        *count = found;
        return 0;
    }
    *count = DropMergedAndThin(components, found);
    return 0;
}

// Reach 1 with both diagonals, else 0.
int Label(Rows rows, int rowBytes, const Rect& rect, ComponentStore store, int limit, int* count, int key,
          bool bothDiagonals, bool allRecords = false) {
    if (key == 0) {
        return bothDiagonals ? LabelRuns<0, 1>(rows, rowBytes, rect, store, limit, count, allRecords)
                             : LabelRuns<0, 0>(rows, rowBytes, rect, store, limit, count, allRecords);
    }
    return bothDiagonals ? LabelRuns<1, 1>(rows, rowBytes, rect, store, limit, count, allRecords)
                         : LabelRuns<1, 0>(rows, rowBytes, rect, store, limit, count, allRecords);
}

}  // namespace

int LabelComponents(Rows rows, const Rect& rect, InkComponent* components, int* count, int key) {
    assert(count != nullptr && *count >= 0);
    int capacity = *count;
    return Label(rows, 0, rect, ComponentStore{&components, &capacity, false}, capacity, count, key, false);
}

int LabelComponentsGrowing(Rows rows, const Rect& rect, InkComponent** components, int* capacity, int limit,
                           int* count, int key, bool bothDiagonals, int rowBytes) {
    assert(components != nullptr && capacity != nullptr && count != nullptr && limit >= 0);
    return Label(rows, rowBytes, rect, ComponentStore{components, capacity, true}, limit, count, key, bothDiagonals);
}

int LabelAllRecords(Rows rows, const Rect& rect, InkComponent** records, int* capacity, int* count, int rowBytes) {
    assert(records != nullptr && capacity != nullptr && count != nullptr);
    return Label(rows, rowBytes, rect, ComponentStore{records, capacity, true}, INT_MAX, count, 1, true, true);
}

int ComponentsOfRecords(const InkComponent* records, int count, InkComponent* out) {
    if (count > 0) std::memcpy(out, records, sizeof(InkComponent) * static_cast<std::size_t>(count));
    return DropMergedAndThin(out, count);
}

namespace {

// Whether the n bytes from p are all 0: the first is, and each equals the
// next (memcmp reads them many at a time).
bool BytesBlank(const std::uint8_t* p, int n) {
    return n <= 0 || (p[0] == 0 && std::memcmp(p, p + 1, static_cast<std::size_t>(n - 1)) == 0);
}

}  // namespace

void ReleaseKeptLabelling(KeptLabelling* kept) {
    GateRelease(kept->records);
    GateRelease(kept->block);
    *kept = KeptLabelling{};
}

int KeepLabelling(Rows rows, const Rect& rect, InkComponent* records, int count, KeptLabelling* kept) {
    ReleaseKeptLabelling(kept);
    const int height = rect.bottom - rect.top;
    const int firstByte = rect.left >> 3;
    const int rowBytes = rect.right > rect.left ? ((rect.right - 1) >> 3) - firstByte + 1 : 0;
    // The blank rows of a large copy (the gaps between lines) are left out;
    // a small one, a small region's, is taken whole rather than sorted.
    constexpr std::size_t kWholeCopyBytes = 64 * 1024;
    const bool dropBlank = static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height) > kWholeCopyBytes;
    int inked = height;
    if (dropBlank) {
        for (int y = rect.top; y < rect.bottom; ++y) inked -= BytesBlank(rows[y] + firstByte, rowBytes) ? 1 : 0;
    }
    const std::size_t crossingBytes = sizeof(int) * (static_cast<std::size_t>(height) + 2);
    const std::size_t rowCopyBytes = sizeof(int) * static_cast<std::size_t>(height);
    const std::size_t copyBytes = static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(inked);
    void* block = GateAllocate(crossingBytes + rowCopyBytes + static_cast<std::size_t>(count) + copyBytes);
    if (block == nullptr) {
        GateRelease(records);
        return kNoMemory;
    }
    kept->rect = rect;
    kept->records = records;
    kept->count = count;
    kept->block = block;
    kept->crossing = static_cast<int*>(block);
    kept->rowCopy = kept->crossing + height + 2;
    kept->gone = static_cast<std::uint8_t*>(block) + crossingBytes + rowCopyBytes;
    kept->bytes = kept->gone + count;
    kept->firstByte = firstByte;
    kept->rowBytes = rowBytes;
    int copies = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rows[rect.top + y] + firstByte;
        if (dropBlank && BytesBlank(row, rowBytes)) {
            kept->rowCopy[y] = -1;
            continue;
        }
        kept->rowCopy[y] = copies;
        std::memcpy(kept->bytes + static_cast<std::size_t>(rowBytes) * copies++, row, rowBytes);
    }
    // Components are cleared whole, so a component whose first pixel is
    // blank now is gone; the others count for the boundaries they reach over.
    int* crossing = kept->crossing;
    std::memset(crossing, 0, crossingBytes);
    for (int i = 0; i < count; ++i) {
        const InkComponent& c = records[i];
        kept->gone[i] = 0;
        if (c.merged != 0) continue;
        if (!BitIsSet(rows[c.firstY], c.firstX)) {
            kept->gone[i] = 1;
            continue;
        }
        ++crossing[c.top - rect.top + 1];
        --crossing[c.bottom - rect.top + 1];
    }
    for (int k = 1; k <= height; ++k) crossing[k] += crossing[k - 1];
    return 0;
}

int ComponentsFromKept(const KeptLabelling& kept, Rows rows, const Rect& rect, int limit, InkComponent** components,
                       int* capacity, int* count) {
    const Rect& whole = kept.rect;
    if (kept.block == nullptr || rect.left < whole.left || rect.top < whole.top || rect.right > whole.right ||
        rect.bottom > whole.bottom || rect.left >= rect.right || rect.top >= rect.bottom) {
        return kNotFromKept;
    }
    if (kept.crossing[rect.top - whole.top] != 0 || kept.crossing[rect.bottom - whole.top] != 0) return kNotFromKept;
    // The pixels of rect, compared whole bytes at a time (pixels beside rect
    // in its edge bytes included), must be as they were kept.
    const int from = (rect.left >> 3) - kept.firstByte;
    const int bytes = ((rect.right - 1) >> 3) - (rect.left >> 3) + 1;
    for (int y = rect.top; y < rect.bottom; ++y) {
        const std::uint8_t* now = rows[y] + kept.firstByte + from;
        const int copy = kept.rowCopy[y - whole.top];
        if (copy < 0) {
            if (!BytesBlank(now, bytes)) return kNotFromKept;
            continue;
        }
        const std::uint8_t* was = kept.bytes + static_cast<std::size_t>(kept.rowBytes) * copy + from;
        if (std::memcmp(now, was, static_cast<std::size_t>(bytes)) != 0) return kNotFromKept;
    }
    // No component reaches over rect's top or bottom edge, so the records of
    // the components in its rows are those opened in them, and those lie
    // together: records are opened row by row.
    const InkComponent* records = kept.records;
    const auto openedAbove = [](const InkComponent& c, int y) { return c.firstY < y; };
    const int lo = static_cast<int>(std::lower_bound(records, records + kept.count, rect.top, openedAbove) - records);
    const int hi =
        static_cast<int>(std::lower_bound(records + lo, records + kept.count, rect.bottom, openedAbove) - records);
    const auto inside = [&rect](const InkComponent& c) { return c.left >= rect.left && c.right < rect.right; };
    int wanted = 0;
    for (int i = lo; i < hi; ++i) {
        const InkComponent& root = records[records[i].parent];
        if (kept.gone[records[i].parent] != 0) continue;
        if (inside(root)) {
            ++wanted;
        } else if (root.right >= rect.left && root.left < rect.right) {
            return kNotFromKept;  // partly inside: cut by rect's side
        }
    }
    // Labelling rect would open exactly these records, in this order; one
    // that stops at `limit` is left to the labelling itself.
    if (wanted >= limit) return kNotFromKept;
    if (wanted > *capacity) {
        const std::size_t size = sizeof(InkComponent) * static_cast<std::size_t>(wanted);
        auto* grown = static_cast<InkComponent*>(GateResize(*components, size));
        if (grown == nullptr) return kNoMemory;
        *components = grown;
        *capacity = wanted;
    }
    InkComponent* out = *components;
    int n = 0;
    for (int i = lo; i < hi; ++i) {
        const int root = records[i].parent;
        if (kept.gone[root] != 0 || !inside(records[root])) continue;
        out[n] = records[i];
        if (root == i) out[n].parent = n;  // the numbering of a labelling of rect alone
        ++n;
    }
    *count = DropMergedAndThin(out, n);
    return 0;
}

}  // namespace vorudizo
