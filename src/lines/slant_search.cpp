// The slant search SearchSlant and the slant table it measures its trials
// from: the region's ink transposed once into bit vectors across the text,
// so that a trial costs a few word operations per slice instead of a pass
// over the region's pixels.
#include "lines/slant_search.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "base/memory.h"
#include "base/region_context.h"
#include "lines/line_work.h"

namespace vorudizo {

namespace {

constexpr int kWordBits = 64;

std::uint64_t LoadBigEndian(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    return w;
}

// LoadColumns near the span's end, where fewer than nine bytes are left.
std::uint64_t LoadColumnsAtEnd(const std::uint8_t* row, int first, int last, int shift) {
    std::uint64_t w = 0;
    for (int j = 0; j < 8; ++j) w = (w << 8) | (first + j <= last ? row[first + j] : 0u);
    return w << shift;
}

// The 64 pixels of a row from column x on, column x in the top bit; the
// columns from `right` on read as blank. Reads no byte past (right - 1) / 8.
inline std::uint64_t LoadColumns(const std::uint8_t* row, int x, int right) {
    assert(x < right);
    const int first = x >> 3;
    const int last = (right - 1) >> 3;
    const int shift = x & 7;
    std::uint64_t w;
    if (first + 8 <= last) {
        w = LoadBigEndian(row + first);
        if (shift != 0) w = (w << shift) | (row[first + 8] >> (8 - shift));
    } else {
        w = LoadColumnsAtEnd(row, first, last, shift);
    }
    const int count = right - x;
    if (count < kWordBits) w &= ~std::uint64_t{0} << (kWordBits - count);
    return w;
}

// Clears the bits from `from` on of v's `words` words.
void ClearBitsFrom(std::uint64_t* v, int words, int from) {
    int w = from / kWordBits;
    if (w >= words) return;
    if (from % kWordBits != 0) v[w++] &= ~std::uint64_t{0} << (kWordBits - from % kWordBits);
    std::fill(v + w, v + words, 0);
}

// Two words at a time; GCC and Clang map the pairs onto vector registers
// where the machine has them.
typedef std::uint64_t WordPair __attribute__((vector_size(16), may_alias));

template <int J>
void TransposeStage(std::uint64_t a[kWordBits], std::uint64_t m) {
    const WordPair mask = {m, m};
    // Unrolled whole: with the loop counters gone a stage is its 32 word
    // swaps.
#pragma GCC unroll 32
    for (int k0 = 0; k0 < kWordBits; k0 += 2 * J) {
#pragma GCC unroll 16
        for (int k = k0; k < k0 + J; k += 2) {
            WordPair& lo = *reinterpret_cast<WordPair*>(a + k);
            WordPair& hi = *reinterpret_cast<WordPair*>(a + k + J);
            const WordPair t = (lo ^ (hi >> J)) & mask;
            lo ^= t;
            hi ^= t << J;
        }
    }
}

// Transposes a 64 x 64 bit block in place: bit 63 - j of a[i] trades with
// bit 63 - i of a[j]. Each stage swaps the off-diagonal J x J quarters of
// every 2J x 2J block; from J = 2 on, two rows go at a time.
void TransposeBlock(std::uint64_t a[kWordBits]) {
    TransposeStage<32>(a, 0x00000000FFFFFFFFull);
    TransposeStage<16>(a, 0x0000FFFF0000FFFFull);
    TransposeStage<8>(a, 0x00FF00FF00FF00FFull);
    TransposeStage<4>(a, 0x0F0F0F0F0F0F0F0Full);
    TransposeStage<2>(a, 0x3333333333333333ull);
    constexpr std::uint64_t m = 0x5555555555555555ull;
#pragma GCC unroll 32
    for (int k = 0; k < kWordBits; k += 2) {
        const std::uint64_t t = (a[k] ^ (a[k + 1] >> 1)) & m;
        a[k] ^= t;
        a[k + 1] ^= t << 1;
    }
}

// Vectors start on an even word, so a pair never straddles two of them.
constexpr int kPairWords = 2;
constexpr int kGroupVectors = 8;  // vectors of a group

const std::uint64_t* VectorAt(const SlantTable& t, int i) { return t.block + static_cast<std::size_t>(i) * t.stride; }
std::uint64_t* VectorAt(SlantTable& t, int i) { return t.block + static_cast<std::size_t>(i) * t.stride; }
// The kinds of vector, `along` of each, in the order they are stored.
int UpToAt(const SlantTable& t) { return t.singles ? t.along : 0; }
int FromAt(const SlantTable& t) { return UpToAt(t) + t.along; }
int ScratchAt(const SlantTable& t) { return FromAt(t) + t.along; }
// Vector i ORed with those before it in its group, and with those after it.
const std::uint64_t* UpTo(const SlantTable& t, int i) { return VectorAt(t, UpToAt(t) + i); }
const std::uint64_t* From(const SlantTable& t, int i) { return VectorAt(t, FromAt(t) + i); }

// out = the OR of the `count` vectors of `from`, a pair of words at a time
// with the sum kept in registers; ORed into out when `into`.
void OrVectors(std::uint64_t* out, const std::uint64_t* const* from, int count, int stride, bool into) {
    for (int w = 0; w < stride; w += kPairWords) {
        WordPair acc = into ? *reinterpret_cast<const WordPair*>(out + w) : WordPair{};
        for (int i = 0; i < count; ++i) acc |= *reinterpret_cast<const WordPair*>(from[i] + w);
        *reinterpret_cast<WordPair*>(out + w) = acc;
    }
}

// The first vector of group g and the one after its last.
int GroupBegin(const SlantTable& t, int g) { return std::max(g * kGroupVectors - t.groupOffset, 0); }
int GroupEnd(const SlantTable& t, int g) { return std::min((g + 1) * kGroupVectors - t.groupOffset, t.along); }

// out = the OR of the vectors [from, to), to > from: across two groups or
// more, the first group's OR from `from` on, each whole group between (its
// first vector's OR with the rest), and the last group's up to to - 1;
// inside one group, one of those where the run starts or ends with the
// group, else the single vectors.
void OrSlice(const SlantTable& t, int from, int to, std::uint64_t* out) {
    constexpr int kBatch = 32;
    const std::uint64_t* batch[kBatch];
    int count = 0;
    bool into = false;
    const auto add = [&](const std::uint64_t* v) {
        batch[count++] = v;
        if (count == kBatch) {
            OrVectors(out, batch, count, t.stride, into);
            into = true;
            count = 0;
        }
    };
    const int firstGroup = (from + t.groupOffset) / kGroupVectors;
    const int lastGroup = (to - 1 + t.groupOffset) / kGroupVectors;
    if (firstGroup == lastGroup) {
        if (from == GroupBegin(t, firstGroup)) {
            add(UpTo(t, to - 1));
        } else if (to == GroupEnd(t, firstGroup)) {
            add(From(t, from));
        } else {
            assert(t.singles);
            for (int i = from; i < to; ++i) add(VectorAt(t, i));
        }
    } else {
        add(From(t, from));
        for (int g = firstGroup + 1; g < lastGroup; ++g) add(From(t, GroupBegin(t, g)));
        add(UpTo(t, to - 1));
    }
    OrVectors(out, batch, count, t.stride, into);
}

WordPair LoadPair(const std::uint64_t* p) {
    WordPair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void OrPair(std::uint64_t* p, WordPair v) {
    WordPair acc = LoadPair(p);
    acc |= v;
    std::memcpy(p, &acc, sizeof acc);
}

// acc |= src with every bit p moved to p + k (bits past the vector drop out).
void OrShiftedUp(std::uint64_t* acc, const std::uint64_t* src, int k, int words) {
    const int q = k / kWordBits;
    const int b = k % kWordBits;
    if (q >= words) return;
    if (b == 0) {
        for (int w = q; w < words; ++w) acc[w] |= src[w - q];
        return;
    }
    acc[q] |= src[0] >> b;
    int w = q + 1;
    for (; w + 1 < words; w += kPairWords)
        OrPair(acc + w, (LoadPair(src + w - q) >> b) | (LoadPair(src + w - q - 1) << (kWordBits - b)));
    for (; w < words; ++w) acc[w] |= (src[w - q] >> b) | (src[w - q - 1] << (kWordBits - b));
}

// acc |= src with every bit p moved to p - k (bits below 0 drop out).
void OrShiftedDown(std::uint64_t* acc, const std::uint64_t* src, int k, int words) {
    const int q = k / kWordBits;
    const int b = k % kWordBits;
    if (q >= words) return;
    if (b == 0) {
        for (int w = 0; w + q < words; ++w) acc[w] |= src[w + q];
        return;
    }
    int w = 0;
    for (; w + q + 2 < words; w += kPairWords)
        OrPair(acc + w, (LoadPair(src + w + q) << b) | (LoadPair(src + w + q + 1) >> (kWordBits - b)));
    for (; w + q + 1 < words; ++w) acc[w] |= (src[w + q] << b) | (src[w + q + 1] >> (kWordBits - b));
    acc[words - 1 - q] |= src[words - 1] << b;
}

// Clears the bits [0, from) and [to, words * 64) of v.
void KeepBits(std::uint64_t* v, int words, int from, int to) {
    to = std::max(to, from);
    ClearBitsFrom(v, words, to);
    const int whole = std::min(from / kWordBits, words);
    std::fill(v, v + whole, 0);
    if (whole < words && from % kWordBits != 0) v[whole] &= ~std::uint64_t{0} >> (from % kWordBits);
}

// The first p >= from with bit p equal to `ink`, or `limit` when none lies below it.
int NextBit(const std::uint64_t* v, int limit, int from, bool ink) {
    if (from >= limit) return limit;
    const int words = (limit + kWordBits - 1) / kWordBits;
    int w = from / kWordBits;
    std::uint64_t bits = (ink ? v[w] : ~v[w]) & (~std::uint64_t{0} >> (from % kWordBits));
    while (bits == 0) {
        if (++w == words) return limit;
        bits = ink ? v[w] : ~v[w];
    }
    return std::min(w * kWordBits + __builtin_clzll(bits), limit);
}

// The trial of an inked-entry vector over `entries` bits, as the run walk
// of the slanted finders would count it over `walked` entries: only as many
// runs become lines as the finders' work array holds, the first in entry
// order, which for vertical text runs from the highest bit down.
SlantTrial CountTrial(const std::uint64_t* v, int entries, int walked, bool reversed) {
    const int capacity = WorkCapacity(walked);
    int runs = 0;
    if (reversed) {
        for (int p = NextBit(v, entries, 0, true); p < entries; p = NextBit(v, entries, p, true)) {
            ++runs;
            p = NextBit(v, entries, p, false);
        }
    }
    SlantTrial trial;
    int firstInk = -1;
    int endInk = 0;
    int inked = 0;
    int run = 0;
    for (int p = NextBit(v, entries, 0, true); p < entries; p = NextBit(v, entries, p, true), ++run) {
        const int end = NextBit(v, entries, p, false);
        if (firstInk < 0) firstInk = p;
        endInk = end;
        inked += end - p;
        const bool kept = reversed ? run >= runs - capacity : run < capacity;
        if (kept && end - p >= kTrialMinThickness) ++trial.thickLines;
        p = end;
    }
    trial.blankEntries = firstInk < 0 ? 0 : endInk - firstInk - inked;
    return trial;
}

}  // namespace

bool BuildSlantTable(const RegionContext& ctx, int shortestStep, SlantTable* table) {
    const Rect& r = ctx.region;
    assert(r.left < r.right && r.top < r.bottom);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    SlantTable t;
    t.vertical = IsVerticalText(&ctx);
    t.across = t.vertical ? width : height;
    t.along = t.vertical ? height : width;
    t.words = (t.across + kWordBits - 1) / kWordBits;
    t.stride = (t.words + kPairWords - 1) / kPairWords * kPairWords;
    t.groupOffset = t.vertical ? 0 : r.left % kGroupVectors;
    // A slice of a step of eight or more spans two groups or fills one; the
    // last one, shorter, ends with the last group.
    t.singles = shortestStep < kGroupVectors;
    // Every word of the table's vectors is written below, blank ones too,
    // the pad word of an odd vector length included.
    const int kinds = t.singles ? 3 : 2;
    const std::size_t vectors = static_cast<std::size_t>(kinds) * t.along + 3;
    t.block = GateAllocateArray<std::uint64_t>(vectors * static_cast<std::size_t>(t.stride));
    if (t.block == nullptr) return false;
    if (t.stride > t.words) {
        for (int i = 0; i < kinds * t.along; ++i) VectorAt(t, i)[t.words] = 0;
    }

    const int spanWords = (width + kWordBits - 1) / kWordBits;  // words of a row span
    if (t.vertical) {
        for (int g0 = 0; g0 < height; g0 += kGroupVectors) {
            const int g1 = std::min(height, g0 + kGroupVectors);
            // Each row is read once: into its single vector when kept, the
            // OR up to it, and the OR from it, which takes the rows after
            // it in a second pass.
            for (int y = g0; y < g1; ++y) {
                std::uint64_t* upTo = VectorAt(t, UpToAt(t) + y);
                std::uint64_t* from = VectorAt(t, FromAt(t) + y);
                std::uint64_t* single = t.singles ? VectorAt(t, y) : nullptr;
                const std::uint64_t* before = y > g0 ? VectorAt(t, UpToAt(t) + y - 1) : nullptr;
                for (int g = 0; g < spanWords; ++g) {
                    const std::uint64_t v = LoadColumns(ctx.rows[r.top + y], r.left + g * kWordBits, r.right);
                    if (single != nullptr) single[g] = v;
                    upTo[g] = before != nullptr ? before[g] | v : v;
                    from[g] = v;
                }
            }
            for (int y = g1 - 2; y >= g0; --y) {
                std::uint64_t* from = VectorAt(t, FromAt(t) + y);
                const std::uint64_t* after = VectorAt(t, FromAt(t) + y + 1);
                for (int g = 0; g < spanWords; ++g) from[g] |= after[g];
            }
        }
    } else {
        // Blocks of 64 rows by 64 page columns (a page word), transposed, so
        // that a row's word is read as it lies; the region's edges cut the
        // first and the last block, and the groups are the page's bytes.
        // The blocks go down the region a band of kBandWords words of
        // columns at a time: each row's 64 bytes of the band (about one
        // cache line) are read once, and the band's 512 vectors of each kind
        // fill word after word. Row by row across the whole width instead,
        // each row word touches a line of every vector, more than the
        // caches hold on a large page.
        constexpr int kBandWords = 8;
        const int rowBytes = (ctx.imageWidth + 7) / 8;
        const int firstBlock = r.left / kWordBits;
        const int lastBlock = (r.right - 1) / kWordBits;
        alignas(16) std::uint64_t a[kWordBits];
        for (int band = firstBlock; band <= lastBlock; band += kBandWords) {
            const int bandEnd = std::min(lastBlock + 1, band + kBandWords);
            for (int rowWord = 0; rowWord < t.words; ++rowWord) {
                const int y0 = rowWord * kWordBits;
                const int rows = std::min(kWordBits, height - y0);
                for (int g = band; g < bandEnd; ++g) {
                    // Page columns x0 + c, c in [c0, c1), are vectors x0 + c - r.left.
                    const int x0 = g * kWordBits;
                    const int c0 = std::max(r.left - x0, 0);
                    const int c1 = std::min(r.right - x0, kWordBits);
                    std::uint64_t keep = ~std::uint64_t{0} >> c0;
                    if (c1 < kWordBits) keep &= ~(~std::uint64_t{0} >> c1);
                    const int b0 = g * 8;  // the block's first byte
                    std::uint64_t any = 0;
                    for (int i = 0; i < rows; ++i) {
                        const std::uint8_t* row = ctx.rows[r.top + y0 + i];
                        std::uint64_t w;
                        if (b0 + 8 <= rowBytes) {
                            w = LoadBigEndian(row + b0);
                        } else if (rowBytes >= 8) {
                            // The row's last eight bytes, moved up to byte b0.
                            w = LoadBigEndian(row + rowBytes - 8) << (8 * (b0 + 8 - rowBytes));
                        } else {
                            w = LoadColumnsAtEnd(row, b0, rowBytes - 1, 0);
                        }
                        a[i] = w & keep;
                        any |= a[i];
                    }
                    // Word rowWord of vector x0 + c0 - r.left's two group
                    // ORs (and of the vector itself, when kept).
                    std::uint64_t* to = VectorAt(t, x0 + c0 - r.left) + rowWord;
                    const std::size_t upTo = static_cast<std::size_t>(UpToAt(t)) * t.stride;
                    const std::size_t from = static_cast<std::size_t>(FromAt(t)) * t.stride;
                    if (any == 0) {
                        for (int c = c0; c < c1; ++c, to += t.stride) {
                            if (t.singles) to[0] = 0;
                            to[upTo] = to[from] = 0;
                        }
                        continue;
                    }
                    for (int i = rows; i < kWordBits; ++i) a[i] = 0;
                    TransposeBlock(a);
                    // The ORs within each group (a byte of page columns) are
                    // made while the block is at hand. Columns outside the
                    // region read blank and are not stored.
                    alignas(16) std::uint64_t before[kWordBits];
                    alignas(16) std::uint64_t after[kWordBits];
                    for (int c = 0; c < kWordBits; c += kGroupVectors) {
                        before[c] = a[c];
                        for (int i = c + 1; i < c + kGroupVectors; ++i) before[i] = before[i - 1] | a[i];
                        after[c + kGroupVectors - 1] = a[c + kGroupVectors - 1];
                        for (int i = c + kGroupVectors - 2; i >= c; --i) after[i] = after[i + 1] | a[i];
                    }
                    for (int c = c0; c < c1; ++c, to += t.stride) {
                        if (t.singles) to[0] = a[c];
                        to[upTo] = before[c];
                        to[from] = after[c];
                    }
                }
            }
        }
    }
    *table = t;
    return true;
}

void ReleaseSlantTable(SlantTable* table) {
    GateRelease(table->block);
    table->block = nullptr;
}

// The profile of a trial follows entry i through n slices of `step` along
// the text (the last ends at the region's edge), moving one entry across
// per slice; an entry is inked when any slice holds ink at its place. The
// entry ranges and cut-off paths are those of the slanted profiles over the
// whole region: maxShift = n - 1 entries at one end are never built, and a
// path that would pass the lowered edge ends there.
void MeasureSlantPair(SlantTable* table, int step, SlantTrial trials[2]) {
    SlantTable& t = *table;
    assert(step >= 1 && (t.singles || step >= kGroupVectors || step > t.along));
    const int words = t.words;
    const int across = t.across;
    std::uint64_t* slice = VectorAt(t, ScratchAt(t));
    std::uint64_t* bySign1 = VectorAt(t, ScratchAt(t) + 1);  // sense 1
    std::uint64_t* bySign0 = VectorAt(t, ScratchAt(t) + 2);  // sense 2
    std::fill(bySign1, bySign1 + words, 0);
    std::fill(bySign0, bySign0 + words, 0);
    const int n = (t.along - 1 + step) / step;
    const int maxShift = std::max(n - 1, 0);
    const int kept = std::max(across - maxShift, 0);  // entries of the shortened profile

    for (int k = 0; k < n; ++k) {
        const int from = k * step;
        OrSlice(t, from, k == n - 1 ? t.along : from + step, slice);
        // Slice k of entry i lies k entries on in the path's sense. Rows:
        // slantSign 1 rises, so entry i reads row i - k; slantSign 0 falls
        // to row i + k and ends at the profile's lowered bottom, row kept.
        // Columns (entry i is column right - 1 - i): slantSign 1 moves
        // left, so bit c reads column c - k; slantSign 0 moves right and
        // reads c + k, which never passes the region's right edge.
        OrShiftedUp(bySign1, slice, k, words);
        if (!t.vertical) ClearBitsFrom(slice, words, kept);
        OrShiftedDown(bySign0, slice, k, words);
    }
    if (t.vertical) {
        // slantSign 1 lowers the profile's right edge by maxShift: its
        // entries are the columns left + kept - 1 down to left. slantSign
        // 0 leaves its maxShift rightmost entries unbuilt.
        ClearBitsFrom(bySign1, words, kept);
        ClearBitsFrom(bySign0, words, kept);
        trials[0] = CountTrial(bySign1, across, kept, true);
        trials[1] = CountTrial(bySign0, across, across, true);
    } else {
        // slantSign 1 leaves its first maxShift entries unbuilt; slantSign
        // 0 ends the profile maxShift entries early.
        KeepBits(bySign1, words, maxShift, across);
        ClearBitsFrom(bySign0, words, kept);
        trials[0] = CountTrial(bySign1, across, across, false);
        trials[1] = CountTrial(bySign0, across, kept, false);
    }
}

bool SearchSlant(RegionContext ctx, int threshold, int* sense, int* step) {
    // Steps from gentle to steep: 1.06 apart (about 6 % of the slant) down to
    // kDenseSteps, every step below it, where a step's neighbour is already
    // more than 2.5 % of the slant away. kSteepestStep is about 7 degrees.
    constexpr int kGentlestStep = 150;  // pixels along per pixel across (0.4 degrees)
    constexpr int kDenseSteps = 40;
    constexpr int kSteepestStep = kSteepestSlantStep;
    constexpr double kStepRatio = 1.06;
    constexpr int kMaxSteps = 64;
    int steps[kMaxSteps];
    int stepCount = 0;
    double next = kGentlestStep;
    for (int s = kGentlestStep; s >= kSteepestStep && stepCount < kMaxSteps;) {
        steps[stepCount++] = s;
        if (s > kDenseSteps) {
            next /= kStepRatio;
            s = std::max(std::min(static_cast<int>(next + 0.5), s - 1), kDenseSteps);
        } else {
            --s;
        }
    }

    // An empty region has no line along any slant.
    const Rect& r = ctx.region;
    if (r.left >= r.right || r.top >= r.bottom) return false;
    SlantTable table;
    if (!BuildSlantTable(ctx, kSteepestStep, &table)) return false;

    // The same scan without a slant, one slice as long as the region: a
    // slant must part more lines than the straight profile does, not merely
    // undo a merge the caller made.
    SlantTrial pair[2];
    MeasureSlantPair(&table, table.along + 1, pair);
    const SlantTrial straight = pair[0];

    // Every other step first; then the steps beside the best of them. The
    // blank entries grow steadily towards the text's own slant, as its gaps
    // open, so the best of every other step lies beside it.
    const auto better = [](const SlantTrial& a, const SlantTrial& b) {
        return a.thickLines > b.thickLines || (a.thickLines == b.thickLines && a.blankEntries > b.blankEntries);
    };
    SlantTrial best{-1, -1};
    int bestIndex = -1;
    int bestSense = 0;
    const auto consider = [&](int k, int sn, const SlantTrial& trial) {
        if (bestIndex < 0 || better(trial, best)) {
            best = trial;
            bestIndex = k;
            bestSense = sn;
        }
    };
    for (int k = 0; k < stepCount; k += 2) {
        MeasureSlantPair(&table, steps[k], pair);
        for (int sn = 1; sn <= 2; ++sn) consider(k, sn, pair[sn - 1]);
    }
    const int coarse = bestIndex;
    const int coarseSense = bestSense;
    for (int k = coarse - 1; k <= coarse + 1; k += 2) {
        if (k < 0 || k >= stepCount) continue;
        MeasureSlantPair(&table, steps[k], pair);
        consider(k, coarseSense, pair[coarseSense - 1]);
    }
    ReleaseSlantTable(&table);
    // Along the text's own slant the gaps between its lines open up; a
    // slant that parts lines but leaves fewer blank entries than the
    // straight profile has parted them where a rule or a stroke joined them.
    if (best.thickLines <= std::max(threshold, straight.thickLines)) return false;
    if (best.blankEntries <= straight.blankEntries) return false;
    *sense = bestSense;
    *step = steps[bestIndex];
    return true;
}

}  // namespace vorudizo
