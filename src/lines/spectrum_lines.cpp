// The spectrum paths of line finding for regions of 500 rows (columns) or
// more: FindLinesBySpectrum and FindColumnsBySpectrum cut the profile at the
// valleys of the line pitch, trim each stretch to its ink and, for rows,
// offer neighbouring lines to the pair re-split.
#include "lines/spectrum_lines.h"

#include <algorithm>
#include <climits>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "base/region_context.h"
#include "lines/line_finding.h"
#include "lines/line_pair.h"
#include "lines/line_work.h"
#include "lines/rules.h"
#include "pitch/line_pitch.h"

namespace vorudizo {
namespace {

constexpr int kStretchFifths = 5;          // the end trims look into a fifth of the stretch
constexpr std::int32_t kUnsetFirst = 0xFFFFFF;  // pixels, above any coordinate
constexpr int kDenseShareOfPeriod = 2;     // rows: fragment trims need a mean ink above period / 2
constexpr int kRowLineShareOfPeriod = 3;   // a line needs period / 3 rows
constexpr int kColumnLineShareOfPeriod = 6;  // a column needs period / 6 columns
constexpr int kSpeckShareOfPeriod = 8;     // a speck run: under period / 8 entries, at most that much ink

enum class Axis { Rows, Columns };

// The part [t, u) of the stretch between two cuts that holds its line.
struct Stretch {
    int t;
    int u;
};

// Blank entries between the ink entry before `from` (walking down to 0) and
// `from`; INT_MAX when no ink lies before it.
int BlanksBefore(const ProfileEntry* profile, int from) {
    for (int r = from - 1; r >= 0; --r)
        if (profile[r].inkCount != 0) return from - 1 - r;
    return INT_MAX;
}

// Blank entries from `from` up to the next ink entry (below `length`);
// INT_MAX when no ink follows.
int BlanksFrom(const ProfileEntry* profile, int length, int from) {
    for (int r = from; r < length; ++r)
        if (profile[r].inkCount != 0) return r - from;
    return INT_MAX;
}

// Entries [from, to) hold a rule, not text: every ink entry is filled over
// nine tenths of its extent, and that extent is three times the stretch the
// fragment lies in or more (a character's stroke fills its own width only).
bool HoldsRule(const ProfileEntry* profile, int from, int to, int stretchEntries) {
    constexpr int kFilledTenths = 9;
    constexpr int kExtentOverStretch = 3;
    bool any = false;
    for (int r = from; r < to; ++r) {
        const ProfileEntry& p = profile[r];
        if (p.inkCount == 0) continue;
        const std::int64_t extent = static_cast<std::int64_t>(p.inkEnd) - p.inkFirst;
        if (extent < static_cast<std::int64_t>(kExtentOverStretch) * stretchEntries) return false;
        if (static_cast<std::int64_t>(p.inkCount) * 10 < kFilledTenths * extent) return false;
        any = true;
    }
    return any;
}

// Entries [from, to) of a column stretch hold ruby or other small ink beside
// the column rather than a part of it: their mean ink per inked entry is
// under 1 / kFaintShare of that of the rest of the stretch [s, e).
constexpr int kFaintShare = 3;
bool HoldsFaintFragment(const ProfileEntry* profile, int from, int to, int s, int e) {
    if (from >= to) return false;
    std::int64_t fragment = 0;
    std::int64_t rest = 0;
    int fragmentEntries = 0;
    int restEntries = 0;
    for (int r = s; r < e; ++r) {
        const int ink = profile[r].inkCount;
        if (ink <= 0) continue;
        const bool inFragment = r >= from && r < to;
        (inFragment ? fragment : rest) += ink;
        ++(inFragment ? fragmentEntries : restEntries);
    }
    if (fragmentEntries == 0 || restEntries == 0) return false;
    return fragment * kFaintShare * restEntries < rest * fragmentEntries;
}

// Trims the stretch [s, e] of `profile` (`length` entries, line pitch
// `period`) to its ink: t on the last blank entry before the ink (or s), u
// on the first blank entry after it (or e). Then a blank entry within the
// first and the last fifth may cut off a fragment at each end: for rows only
// when `rowTrims` (the stretch is dense enough), and always for columns,
// where the end trim takes the blank entry farthest from u. A fragment goes
// only when it is a rule or lies nearer the ink across the cut than the rest
// of its own stretch: otherwise it is the top (bottom) of the line's own
// characters. A cut that falls on ink splits a run of ink; the run goes
// whole to the side that holds more of it when the other side's part is
// thinner than a line, so no line loses the first or last rows of its
// characters to a neighbouring stretch.
Stretch TrimStretch(const ProfileEntry* profile, int length, int s, int e, int period, Axis axis,
                    bool rowTrims) {
    int t = s;
    for (int r = s; r < e && profile[r].inkCount < 1; ++r) t = r;
    int u = e;
    for (int r = e; r > s && profile[r].inkCount < 1; --r) u = r;

    const int fifth = (e - s) / kStretchFifths;
    const bool trims = axis == Axis::Columns || rowTrims;
    const int thinnerThanLine = period / kRowLineShareOfPeriod;
    const int headEnd = std::min(t + fifth, length - 1);
    const int headInk = profile[t].inkCount != 0 ? t : t + 1;
    for (int r = t + 1; r < headEnd; ++r) {
        if (profile[r].inkCount == 0) {
            const bool apart = BlanksBefore(profile, headInk) < BlanksFrom(profile, length, r);
            // A light stretch (a short line) sheds a head thinner than a
            // line too: marks set under the line before (emphasis dots), or
            // that line's underhang, lie nearer it than this line's body.
            const bool thin = r - headInk < thinnerThanLine;
            if ((trims || thin) && (apart || HoldsRule(profile, headInk, r, e - s))) t = r;
            break;
        }
    }
    const int tailEnd = std::max(u - fifth, 0);
    int tail = u;
    for (int r = u - 1; r > tailEnd; --r) {
        if (profile[r].inkCount == 0) {
            if (trims) tail = r;
            if (axis == Axis::Rows) break;
        }
    }
    if (tail != u) {
        // The blank run holding `tail` reaches down to the line's body and,
        // for columns, may reach up towards the fragment as well.
        // 64-bit: BlanksBefore is INT_MAX when no ink lies above.
        const std::int64_t ownGap = static_cast<std::int64_t>(BlanksBefore(profile, tail + 1)) +
                                    std::min(BlanksFrom(profile, u, tail + 1), u - tail - 1);
        const bool apart = BlanksFrom(profile, length, u) < ownGap;
        if (!apart && !HoldsRule(profile, tail + 1, u, e - s)) tail = u;
    }
    u = tail;

    const auto runStart = [&](int at) {
        while (at > 0 && profile[at - 1].inkCount != 0) --at;
        return at;
    };
    const auto runEnd = [&](int at) {
        while (at < length && profile[at].inkCount != 0) ++at;
        return at;
    };
    if (t == s && s > 0 && profile[s].inkCount != 0 && profile[s - 1].inkCount != 0) {
        const int before = s - runStart(s);
        if (before < thinnerThanLine && before < runEnd(s) - s) t = std::max(runStart(s) - 1, 0);
    }
    if (u == e && e < length && profile[e].inkCount != 0 && profile[e - 1].inkCount != 0) {
        const int after = runEnd(e) - e;
        if (after < thinnerThanLine && after < e - runStart(e)) u = runEnd(e);
    }
    return {t, u};
}

// A column stretch without the faint fragments at its ends (ruby beside
// the column, apart from it by blank columns): looked for within the half
// of the trimmed stretch at each end, since ruby reaches past the fifth
// that the trims look into. A ruby glyph may have a blank column of its own
// (the gap between two strokes), so each end sheds faint runs one after
// another, each weighed against what is left, until the next run is no
// fragment.
Stretch DropFaintFragments(const ProfileEntry* profile, Stretch st) {
    const int half = (st.u - st.t) / 2;
    const int headLimit = st.t + half;
    const int tailLimit = st.u - 1 - half;
    for (;;) {
        int a = st.t;
        while (a < st.u && profile[a].inkCount == 0) ++a;
        int b = a;
        while (b < st.u && profile[b].inkCount != 0) ++b;
        if (b >= headLimit || !HoldsFaintFragment(profile, a, b, st.t, st.u)) break;
        st.t = b;
        while (st.t + 1 < st.u && profile[st.t + 1].inkCount == 0) ++st.t;
    }
    for (;;) {
        int z = st.u - 1;
        while (z >= st.t && profile[z].inkCount == 0) --z;
        int y = z;
        while (y >= st.t && profile[y].inkCount != 0) --y;
        if (y <= tailLimit || !HoldsFaintFragment(profile, y + 1, z + 1, st.t, st.u)) break;
        while (y - 1 > st.t && profile[y - 1].inkCount == 0) --y;
        st.u = y;
    }
    return st;
}

// A trimmed stretch without the specks at its ends: a run of ink entries
// at either end that is thinner than a speck run and holds no more ink per
// entry than one, apart from the rest by blank entries, is ink left on the
// page (no character has so thin and faint a part of its own), so the
// stretch ends at the blank entry before (after) the next run, as the trim
// itself leaves it.
Stretch DropSpeckRuns(const ProfileEntry* profile, Stretch st, int period) {
    const int limit = std::max(period / kSpeckShareOfPeriod, 1);
    const auto faint = [&](int from, int to) {
        if (to - from >= limit) return false;
        for (int r = from; r < to; ++r)
            if (profile[r].inkCount > limit) return false;
        return true;
    };
    for (;;) {
        int a = st.t;
        while (a < st.u && profile[a].inkCount == 0) ++a;
        int b = a;
        while (b < st.u && profile[b].inkCount != 0) ++b;
        int c = b;
        while (c < st.u && profile[c].inkCount == 0) ++c;
        if (c >= st.u || !faint(a, b)) break;
        st.t = c - 1;
    }
    for (;;) {
        int a = st.u - 1;
        while (a >= st.t && profile[a].inkCount == 0) --a;
        int b = a;
        while (b >= st.t && profile[b].inkCount != 0) --b;
        int c = b;
        while (c >= st.t && profile[c].inkCount == 0) --c;
        if (c < st.t || !faint(b + 1, a + 1)) break;
        st.u = c + 1;
    }
    return st;
}

// Extent across the profile and ink of the entries [t, u), blank entries
// included (they carry the profiled rectangle's near edge).
struct StretchInk {
    std::int32_t first = kUnsetFirst;
    std::int32_t end = 0;
    std::uint32_t peak = 0;
    std::int64_t sum = 0;  // positive counts only
    bool any = false;
};

StretchInk MeasureStretch(const ProfileEntry* profile, Stretch stretch) {
    StretchInk ink;
    for (int r = stretch.t; r < stretch.u; ++r) {
        const ProfileEntry& p = profile[r];
        ink.first = std::min(ink.first, p.inkFirst);
        ink.end = std::max(ink.end, p.inkEnd);
        ink.peak = std::max(ink.peak, static_cast<std::uint32_t>(p.inkCount));
        if (p.inkCount > 0) {
            ink.sum += p.inkCount;
            ink.any = true;
        }
    }
    return ink;
}

double MeanInkOfStretch(const ProfileEntry* profile, int s, int e) {
    if (e <= s) return 0.0;
    std::int64_t sum = 0;
    for (int r = s; r < e; ++r) sum += profile[r].inkCount;
    return static_cast<double>(sum) / (e - s + 1);
}

// The underline threshold of a horizontal line: ink of a rule row, from the
// line's mean ink per row scaled down for long thin lines.
int UnderlineThreshold(const RegionContext* ctx, const LineBox& line, std::int64_t sum) {
    constexpr int kInkScale = 40;           // multiple of the mean ink per row, for a ratio of 1
    constexpr int kWidthQuarters = 3;       // quarters of the region width: the threshold's cap
    constexpr double kThicknessPad = 0.01;  // rows
    const float shape = static_cast<float>(line.length) / static_cast<float>(line.thickness) + 0.5f;
    const int ratio = std::max(static_cast<int>(shape), 1);
    const int widthLimit = (kWidthQuarters * (ctx->region.right - ctx->region.left)) / 4;
    const double byInk = static_cast<double>(kInkScale / ratio) * static_cast<double>(sum) /
                         (line.thickness + kThicknessPad);
    return static_cast<int>(std::min(static_cast<double>(widthLimit), byInk));
}

// The work array and the cut positions of one pass of a finder.
struct PitchPass {
    LineBox* work = nullptr;
    int capacity = 0;  // records of `work`
    int* cuts = nullptr;
    int cutCount = 0;
    int period = 0;

    ~PitchPass() {
        GateRelease(cuts);
        GateRelease(work);
    }
};

bool ProfileHasInk(const ProfileEntry* profile, int n) {
    for (int i = 0; i < n; ++i)
        if (profile[i].inkCount != 0) return true;
    return false;
}

// A profile without ink: the finders hand out no line, whatever the size.
constexpr int kBlankProfile = INT_MIN;

// Takes a zeroed work array of `capacity` records and the cut positions of
// the first `length` entries (at most the profile's own `entries`, so the
// estimator never reads past it); 0, kFindPitchFailed or RECOG_NO_MEMORY.
int StartPitchPass(PitchEstimateFn estimate, const ProfileEntry* profile, int entries, int length, int capacity,
                   PitchPass* pass) {
    if (!ProfileHasInk(profile, entries)) return kBlankProfile;
    pass->capacity = capacity;
    pass->work = GateAllocateZeroedArray<LineBox>(static_cast<std::size_t>(capacity));
    if (pass->work == nullptr) return RECOG_NO_MEMORY;
    const int n = std::min(length, entries);
    const PitchEstimate answer = estimate(profile, n, &pass->cuts, &pass->cutCount, &pass->period);
    if (answer == PitchEstimate::NoMemory) return RECOG_NO_MEMORY;
    if (answer == PitchEstimate::NoPeak) return kFindPitchFailed;
    for (int k = 0; k < pass->cutCount; ++k) assert(pass->cuts[k] >= 0 && pass->cuts[k] < n);
    return RECOG_OK;
}

// Offers pair (0, 1), then each pair (k, k + 1) whose line k lies more than
// `period` below its predecessor. The lines given back (the head, two lines,
// and a closing mark when there is one) replace the pair, the head and the
// closing mark flagged LineNormal, and the next pair starts at the second of
// them. 0, or kFindTooManyLines when the array (room for `capacity`) would
// overflow.
// Vertical columns come right to left, and their gap is the blank columns
// right of each. A tall head may also have left a fragment of its own
// between the pair: a line thinner than both of its neighbours that touches
// both, as the part of a head (or the strokes of two brackets) that fills
// the gap between its two lines does; a gap is thinner than the lines of
// its paragraph, and text lines touch no neighbour on this path. The pair
// is then the lines around it, with the fragment's rows (columns) joined to
// the lower one, and the lines given back replace all three.
int OfferLinePairs(RegionContext* ctx, int period, LineBox* lines, int* count, int capacity,
                   PairResplitFn resplit, JoinedResplitFn joined) {
    assert(*count <= capacity);
    const bool vertical = IsVerticalText(ctx);
    const auto gapBefore = [&](int k) {
        return vertical ? lines[k - 1].left - lines[k].right : lines[k].top - lines[k - 1].bottom;
    };
    const auto replace = [&](int k, int replaced, const LineBox* out, int n) {
        if (*count + n - replaced > capacity) return false;
        std::memmove(lines + k + n, lines + k + replaced,
                     sizeof(LineBox) * static_cast<std::size_t>(*count - k - replaced));
        std::memcpy(lines + k, out, sizeof(LineBox) * static_cast<std::size_t>(n));
        lines[k].flags = LineNormal;
        if (n == kPairResplitMax) lines[k + n - 1].flags = LineNormal;
        *count += n - replaced;
        return true;
    };
    for (int k = 0; k + 1 < *count; ++k) {
        const int gap = k == 0 ? 0 : vertical ? gapBefore(k) : lines[k].gapBefore;
        if (k > 0 && gap <= period) continue;
        // A head whose ink fills the gap between its two lines leaves them
        // one line between two cuts, 3/2 as thick as the next or more: that
        // line alone is the box first.
        if (joined != nullptr && 2 * lines[k].thickness >= 3 * lines[k + 1].thickness) {
            LineBox out[kPairResplitMax] = {};
            const int n = joined(ctx, lines[k], out);
            if (n >= 3) {
                if (!replace(k, LinesGivenBackFor(lines, *count, k, 1), out, n)) return kFindTooManyLines;
                k += n - 1;
                continue;
            }
        }
        LineBox pair[2] = {lines[k], lines[k + 1]};
        int replaced = 2;
        // Or alone between them, touching neither (the middle stroke of 川
        // across two columns): a line under 2/3 as thick as the thinner
        // neighbour and at most half as long as the shorter one. (Where
        // along a line starts says little here: a stretch's blank entries
        // count from the region's edge.)
        const auto alone = [&]() {
            const LineBox& piece = lines[k + 1];
            const LineBox& next = lines[k + 2];
            const int thinner = std::min(lines[k].thickness, next.thickness);
            const int shorter = std::min(lines[k].length, next.length);
            return 3 * piece.thickness < 2 * thinner && 2 * piece.length <= shorter;
        };
        const bool fragment =
            k + 2 < *count && lines[k + 1].thickness < std::min(lines[k].thickness, lines[k + 2].thickness) &&
            ((gapBefore(k + 1) <= 1 && gapBefore(k + 2) <= 1) || alone());
        if (fragment) {
            const LineBox& piece = lines[k + 1];
            pair[1] = lines[k + 2];
            if (vertical) {
                pair[1].right = piece.right;
                pair[1].top = std::min(pair[1].top, piece.top);
                pair[1].bottom = std::max(pair[1].bottom, piece.bottom);
            } else {
                pair[1].top = piece.top;
                pair[1].gapBefore = piece.gapBefore;
                pair[1].left = std::min(pair[1].left, piece.left);
                pair[1].right = std::max(pair[1].right, piece.right);
            }
            pair[1].thickness = vertical ? pair[1].right - pair[1].left : pair[1].bottom - pair[1].top;
            replaced = 3;
        }
        LineBox out[kPairResplitMax] = {};
        const int n = resplit(ctx, period, pair, out);
        if (n < 3) continue;
        if (!replace(k, LinesGivenBackFor(lines, *count, k, replaced), out, n)) return kFindTooManyLines;
    }
    return RECOG_OK;
}


// The maximal runs of ink entries at least kMinRunEntries long: what the
// blank entries of the profile say about where lines lie, whatever the
// spectrum says.
constexpr int kMinRunEntries = 5;        // thinner runs are specks or rules, not text
constexpr int kPeriodsPerRunSpacing = 4;  // a period over 4 run spacings is contradicted
constexpr int kRunsPerPeriod = 3;         // a period over 3 times the thickest run is contradicted

struct InkRuns {
    int* first = nullptr;  // entry of each run's first ink entry
    int* end = nullptr;    // entry after each run's last ink entry
    int count = 0;

    InkRuns() = default;
    InkRuns(const InkRuns&) = delete;
    InkRuns& operator=(const InkRuns&) = delete;
    ~InkRuns() {
        GateRelease(first);
        GateRelease(end);
    }
};

bool CollectInkRuns(const ProfileEntry* profile, int n, InkRuns* runs) {
    const auto room = static_cast<std::size_t>(n / (kMinRunEntries + 1) + 1);
    runs->first = GateAllocateArray<int>(room);
    runs->end = GateAllocateArray<int>(room);
    if (runs->first == nullptr || runs->end == nullptr) return false;
    int start = -1;
    for (int i = 0; i <= n; ++i) {
        const bool ink = i < n && profile[i].inkCount != 0;
        if (ink && start < 0) start = i;
        if (ink || start < 0) continue;
        if (i - start >= kMinRunEntries) {
            runs->first[runs->count] = start;
            runs->end[runs->count] = i;
            ++runs->count;
        }
        start = -1;
    }
    return true;
}

// A period is contradicted by the blank entries when the runs of ink follow
// each other (median start-to-start spacing) at well under the period, or
// when even the thickest run is far thinner than it: the estimate is then a
// multiple of the true pitch, as a mostly blank profile gives it, and its
// cuts would put several lines into one stretch or none. Lines that touch
// make runs thicker and farther apart, never the other way.
bool PeriodContradicted(InkRuns* runs, int period) {
    if (runs->count == 0) return false;
    int thickest = 0;
    for (int i = 0; i < runs->count; ++i) thickest = std::max(thickest, runs->end[i] - runs->first[i]);
    if (period > kRunsPerPeriod * thickest) return true;
    if (runs->count < 2) return false;
    const int spacings = runs->count - 1;
    int* spacing = GateAllocateArray<int>(static_cast<std::size_t>(spacings));
    if (spacing == nullptr) return false;
    for (int i = 0; i < spacings; ++i) spacing[i] = runs->first[i + 1] - runs->first[i];
    std::nth_element(spacing, spacing + spacings / 2, spacing + spacings);
    const int median = spacing[spacings / 2];
    GateRelease(spacing);
    return period > kPeriodsPerRunSpacing * median;
}

// The median of `count` values, which it reorders; 0 for none.
int MedianOf(int* values, int count) {
    if (count == 0) return 0;
    std::nth_element(values, values + count / 2, values + count);
    return values[count / 2];
}

// A period that even the median run of ink spans more than twice is a
// fraction of the true pitch, and some of its cuts fall inside the lines,
// cutting the first or last rows of their characters off. Then the runs'
// median start-to-start spacing becomes the period, and a cut on ink goes
// when a cut on blank entries lies within half that period (a cut on ink
// with none near it parts lines that a tall character joins). Lines that touch make
// runs thicker, but no thicker than the lines they hold, so a true pitch is
// never taken for a fraction unless most lines touch in threes. So is a
// period that the median run spans more than once while the median blank
// between runs is wider than it too: under a true pitch a run thicker than
// the period holds lines that touch, and the blank after it is one line's
// gap, never a whole pitch (a third of the pitch put cuts into a short last
// line, whose thinner ink the valleys follow). False when memory runs out.
bool MendFractionalPitch(const ProfileEntry* profile, int n, PitchPass* pass) {
    constexpr int kPeriodsPerMedianRun = 2;
    InkRuns runs;
    if (!CollectInkRuns(profile, n, &runs)) return false;
    if (runs.count < 2) return true;
    int* values = GateAllocateArray<int>(static_cast<std::size_t>(runs.count));
    if (values == nullptr) return false;
    for (int i = 0; i < runs.count; ++i) values[i] = runs.end[i] - runs.first[i];
    const int medianRun = MedianOf(values, runs.count);
    for (int i = 0; i + 1 < runs.count; ++i) values[i] = runs.first[i + 1] - runs.end[i];
    const int medianBlank = MedianOf(values, runs.count - 1);
    for (int i = 0; i + 1 < runs.count; ++i) values[i] = runs.first[i + 1] - runs.first[i];
    const int medianSpacing = MedianOf(values, runs.count - 1);
    GateRelease(values);
    const bool fraction = medianRun > kPeriodsPerMedianRun * pass->period ||
                          (medianRun > pass->period && medianBlank > pass->period);
    if (!fraction) return true;
    pass->period = medianSpacing;
    const int reach = medianSpacing / 2;
    const auto blankCutNear = [&](int c) {
        for (int k = 0; k < pass->cutCount; ++k) {
            const int other = pass->cuts[k];
            if (profile[other].inkCount == 0 && std::abs(other - c) <= reach) return true;
        }
        return false;
    };
    int kept = 0;
    for (int k = 0; k < pass->cutCount; ++k) {
        const int c = pass->cuts[k];
        const bool end = k == 0 || k + 1 == pass->cutCount;
        if (end || profile[c].inkCount == 0 || !blankCutNear(c)) pass->cuts[kept++] = c;
    }
    pass->cutCount = kept;
    return true;
}

// Columns with ruby beside them: the blank columns part every column from
// its ruby, but the pitch of the profile is that of columns and ruby mixed
// (a fraction of the column pitch, whose cuts split columns), or its cuts
// fall between a column and its own ruby. A ruby run is at most
// kRubyWidthTenths of the run beside it across and holds under half its
// ink per entry, and it hugs that run: the blank between them is narrower
// than the blank on its other side. Ruby is text of half the size, so a
// run under kRubyMinWidthTenths of the median width of the other runs is a
// stroke of a column's glyph that a blank column parts from the rest of
// it, not ruby. When at least two runs are ruby and they stand beside a
// third of the other runs or more, the run scan reads the region's columns.
constexpr int kRubyWidthTenths = 6;
constexpr int kRubyMinWidthTenths = 3;
constexpr int kRubyInkShare = 2;
constexpr int kRubyColumnsShare = 3;

struct RubyLayout {
    bool* ruby = nullptr;  // per run of the InkRuns it was measured on
    int rubyCount = 0;

    RubyLayout() = default;
    RubyLayout(const RubyLayout&) = delete;
    RubyLayout& operator=(const RubyLayout&) = delete;
    ~RubyLayout() { GateRelease(ruby); }
    bool Found(const InkRuns& runs) const {
        return rubyCount >= 2 && kRubyColumnsShare * rubyCount >= runs.count - rubyCount;
    }
};

// False when memory runs out.
bool MeasureRubyLayout(const ProfileEntry* profile, const InkRuns& runs, RubyLayout* layout) {
    if (runs.count < 3) return true;
    layout->ruby = GateAllocateArray<bool>(static_cast<std::size_t>(runs.count));
    int* widths = GateAllocateArray<int>(static_cast<std::size_t>(runs.count));
    if (layout->ruby == nullptr || widths == nullptr) {
        GateRelease(widths);
        return false;
    }
    const auto inkOf = [&](int i) {
        std::int64_t sum = 0;
        for (int e = runs.first[i]; e < runs.end[i]; ++e) sum += profile[e].inkCount;
        return sum;
    };
    const auto widthOf = [&](int i) { return runs.end[i] - runs.first[i]; };
    // The blank entries between run i and run i + 1.
    const auto blankAfter = [&](int i) { return runs.first[i + 1] - runs.end[i]; };
    const auto rubyBeside = [&](int i, int j, int nearBlank, int farBlank) {
        if (10 * widthOf(i) > kRubyWidthTenths * widthOf(j) || nearBlank >= farBlank) return false;
        return kRubyInkShare * inkOf(i) * widthOf(j) < inkOf(j) * widthOf(i);
    };
    for (int i = 0; i < runs.count; ++i) {
        const int before = i > 0 ? blankAfter(i - 1) : INT_MAX;
        const int after = i + 1 < runs.count ? blankAfter(i) : INT_MAX;
        const bool ruby = (i > 0 && rubyBeside(i, i - 1, before, after)) ||
                          (i + 1 < runs.count && rubyBeside(i, i + 1, after, before));
        layout->ruby[i] = ruby;
    }
    int others = 0;
    for (int i = 0; i < runs.count; ++i)
        if (!layout->ruby[i]) widths[others++] = widthOf(i);
    const int column = MedianOf(widths, others);
    GateRelease(widths);
    for (int i = 0; i < runs.count; ++i) {
        if (layout->ruby[i] && 10 * widthOf(i) < kRubyMinWidthTenths * column) layout->ruby[i] = false;
        layout->rubyCount += layout->ruby[i];
    }
    return true;
}

// The run scan's columns of a ruby layout (right to left; the runs count
// from the profile's left edge) without the ruby, which is no part of the
// text's columns (the stretches of the pitch shed it as well; as lines of
// their own the many thin strips would make the ruby's size the region's
// character size). A dropped strip's columns count in the next line's gap.
void DropRubyStrips(const InkRuns& runs, const RubyLayout& layout, int leftEdge, LineBox* lines, int* count) {
    const auto isRuby = [&](const LineBox& line) {
        for (int i = 0; i < runs.count; ++i) {
            if (layout.ruby[i] && leftEdge + runs.first[i] < line.right && leftEdge + runs.end[i] > line.left) {
                return true;
            }
        }
        return false;
    };
    int kept = 0;
    int carried = 0;  // columns of dropped strips since the last kept line
    for (int k = 0; k < *count; ++k) {
        LineBox line = lines[k];
        if (isRuby(line)) {
            carried += line.gapBefore + line.thickness;
            continue;
        }
        line.gapBefore += carried;
        carried = 0;
        line.index = kept;
        lines[kept++] = line;
    }
    *count = kept;
}

// Where a line of `work` (entries [near(line), far(line)) of the profile)
// overlaps the run [s, e).
template <typename Near, typename Far>
bool RunCovered(const LineBox* work, int found, int s, int e, Near nearEdge, Far farEdge) {
    for (int i = 0; i < found; ++i)
        if (nearEdge(work[i]) < e && farEdge(work[i]) > s) return true;
    return false;
}

// Puts `line` into work[0, *found) in the order of `key`.
template <typename Key>
void InsertInOrder(LineBox* work, int* found, const LineBox& line, Key key) {
    int at = *found;
    while (at > 0 && key(work[at - 1]) > key(line)) --at;
    std::memmove(work + at + 1, work + at, sizeof(LineBox) * static_cast<std::size_t>(*found - at));
    work[at] = line;
    ++*found;
}

// The line of the run [s, e) of ink entries, as the run scan makes it.
StretchInk MeasureRun(const ProfileEntry* profile, int s, int e) {
    StretchInk ink;
    for (int r = s; r < e; ++r) {
        ink.first = std::min(ink.first, profile[r].inkFirst);
        ink.end = std::max(ink.end, profile[r].inkEnd);
        ink.peak = std::max(ink.peak, static_cast<std::uint32_t>(profile[r].inkCount));
    }
    return ink;
}

int CutIndexOf(const int* cuts, int cutCount, int entry) {
    int k = 0;
    while (k + 1 < cutCount && cuts[k + 1] <= entry) ++k;
    return k;
}

// The stretch between two cuts trimmed to its ink and measured; false when
// it is thinner than `minThickness` or holds no ink.
bool MeasureLineStretch(const ProfileEntry* profile, int length, int s, int e, int period, Axis axis, bool dense,
                        int minThickness, Stretch* stretch, StretchInk* ink) {
    *stretch = DropSpeckRuns(profile, TrimStretch(profile, length, s, e, period, axis, dense), period);
    if (axis == Axis::Columns) *stretch = DropFaintFragments(profile, *stretch);
    if (stretch->u - stretch->t < minThickness) return false;
    *ink = MeasureStretch(profile, *stretch);
    return ink->any;
}

// The line over profile entries [first, end), counted across the reading
// direction from `origin`, and along it the extent of its ink.
LineBox SpanLine(int index, int first, int end, const StretchInk& ink, int origin, bool columns) {
    LineBox line{};
    line.index = index;
    (columns ? line.left : line.top) = origin + first;
    (columns ? line.right : line.bottom) = origin + end;
    line.thickness = end - first;
    (columns ? line.top : line.left) = ink.first;
    (columns ? line.bottom : line.right) = ink.end;
    line.length = ink.end - ink.first;
    line.peakInk = static_cast<std::int32_t>(ink.peak);
    return line;
}

// A run of ink at least `minThickness` thick, or half as thick as the
// median kept line, or as thick as the character size `textSize`, that no
// kept line covers (before the first cut, after
// the last, or trimmed away whole) is a line of its own, put in order among
// the others; rows then have their gaps measured again. The kept lines'
// own thickness speaks for a small last line (a note at 3/4 of the body
// size) when the period is overestimated; the character size for a line
// after a pair that a tall head joined, when that pair is the only kept
// line and the period spans it. A row run between two cuts that is thicker
// than a fifth of their stretch is no fragment a trim cut off (the trims
// look no further into a stretch), nor a speck run, so it is a line however
// thin against the period: slanted lines merged into bands give the bands'
// pitch, and a line between two bands then fills a stretch too thin for a
// line of that pitch. kFindTooManyLines when the work array is full,
// RECOG_NO_MEMORY when no room for the median was had.
int AddUncoveredRuns(const ProfileEntry* profile, const InkRuns& runs, const PitchPass& pass, int minThickness,
                     int textSize, int origin, bool columns, int* found) {
    LineBox* const work = pass.work;
    if (textSize > 0) minThickness = std::min(minThickness, textSize);
    if (*found > 0) {
        int* thickness = GateAllocateArray<int>(static_cast<std::size_t>(*found));
        if (thickness == nullptr) return RECOG_NO_MEMORY;
        for (int i = 0; i < *found; ++i) thickness[i] = work[i].thickness;
        minThickness = std::min(minThickness, MedianOf(thickness, *found) / 2);
        GateRelease(thickness);
    }
    const auto nearEdge = [&](const LineBox& l) { return (columns ? l.left : l.top) - origin; };
    const auto farEdge = [&](const LineBox& l) { return (columns ? l.right : l.bottom) - origin; };
    const auto withinOneStretch = [&](int s, int e) {
        const int k = CutIndexOf(pass.cuts, pass.cutCount, s);
        if (k + 1 >= pass.cutCount || pass.cuts[k] > s || pass.cuts[k + 1] < e) return false;
        const int stretch = pass.cuts[k + 1] - pass.cuts[k];
        return (e - s) * kStretchFifths > stretch && e - s >= pass.period / kSpeckShareOfPeriod;
    };
    for (int i = 0; i < runs.count; ++i) {
        const int s = runs.first[i];
        const int e = runs.end[i];
        if (e - s < minThickness && (columns || !withinOneStretch(s, e))) continue;
        if (RunCovered(work, *found, s, e, nearEdge, farEdge)) continue;
        if (*found == pass.capacity) return kFindTooManyLines;
        const LineBox line =
            SpanLine(CutIndexOf(pass.cuts, pass.cutCount, s), s, e, MeasureRun(profile, s, e), origin, columns);
        InsertInOrder(work, found, line, [&](const LineBox& l) { return columns ? l.left : l.top; });
        if (columns) continue;
        for (int j = 0; j < *found; ++j) {
            work[j].gapBefore = j == 0 ? work[j].top - origin : work[j].top - work[j - 1].bottom;
        }
    }
    return RECOG_OK;
}

// A row run too thin to be a line of its own that no kept line covers,
// lying nearer the ink of the kept line under it than any other ink and
// apart from it by fewer blank rows than it is thick, is the top strokes of
// that line's characters that a cut took off: a short line's light middle
// rows draw a cut into the blank rows under its first strokes (the upper
// strokes of こ and え above the rest). The line takes it back. Only a run
// within one stretch between two cuts counts, and only above a line: under
// one, a row of small marks (the hanging punctuation of columns read as
// rows) would make the line taller than its characters. Columns keep such
// strips apart: ruby beside a column hugs it as closely.
void JoinCutOffRows(const ProfileEntry* profile, int length, const InkRuns& runs, const PitchPass& pass,
                    int minThickness, int origin, LineBox* work, int found) {
    for (int i = 0; i < runs.count; ++i) {
        const int s = runs.first[i];
        const int e = runs.end[i];
        if (e - s >= minThickness) continue;
        // A run that a cut crosses is the trims' to share out.
        const int k = CutIndexOf(pass.cuts, pass.cutCount, s);
        if (k + 1 >= pass.cutCount || pass.cuts[k] > s || pass.cuts[k + 1] < e) continue;
        int below = -1;  // the first kept line under the run
        bool covered = false;
        for (int j = 0; j < found && below < 0; ++j) {
            const int top = work[j].top - origin;
            const int bottom = work[j].bottom - origin;
            if (top < e && bottom > s) covered = true;
            if (top >= e) below = j;
        }
        if (covered || below < 0) continue;
        const int blanksBelow = BlanksFrom(profile, length, e);
        // A kept line starts on the blank entry before its ink.
        if (work[below].top - origin > e + blanksBelow || blanksBelow >= e - s ||
            blanksBelow >= BlanksBefore(profile, s)) {
            continue;
        }
        LineBox* line = &work[below];
        line->top = origin + std::max(s - 1, 0);
        const StretchInk ink = MeasureRun(profile, s, e);
        line->left = std::min(line->left, ink.first);
        line->right = std::max(line->right, ink.end);
        line->length = line->right - line->left;
        line->thickness = line->bottom - line->top;
        line->peakInk = std::max(line->peakInk, static_cast<std::int32_t>(ink.peak));
    }
    for (int j = 0; j < found; ++j) {
        work[j].gapBefore = j == 0 ? work[j].top - origin : work[j].top - work[j - 1].bottom;
    }
}

}  // namespace

int FindLinesWithSteps(RegionContext* ctx, ProfileEntry* profile, int a, int b, LineBox** lines, int* count,
                       PitchEstimateFn estimate, PairResplitFn resplit, JoinedResplitFn joined) {
    assert(ctx != nullptr && profile != nullptr && lines != nullptr && count != nullptr && b >= a);
    assert(estimate != nullptr && resplit != nullptr);
    const int height = b - a;
    // A rule beside the text would fill every row between the lines.
    const int rules = EraseRegionRules(ctx, profile, a, b, kRulesBesideText);
    if (rules != RECOG_OK) return rules;
    PitchPass pass;
    const int start = StartPitchPass(estimate, profile, height, ctx->region.bottom - ctx->region.top,
                                     std::max(height, 1), &pass);
    if (start == kBlankProfile) return HandOutLines(nullptr, 0, HandOut{}, lines, count);
    if (start != RECOG_OK) return start;
    if (!MendFractionalPitch(profile, height, &pass)) return RECOG_NO_MEMORY;
    LineBox* const work = pass.work;
    const int capacity = pass.capacity;
    const int period = pass.period;
    const int minThickness = period / kRowLineShareOfPeriod;

    int found = 0;
    int status = RECOG_OK;
    for (int k = 0; k + 1 < pass.cutCount && status == RECOG_OK; ++k) {
        const int s = pass.cuts[k];
        const int e = pass.cuts[k + 1];
        const bool dense = MeanInkOfStretch(profile, s, e) > period / kDenseShareOfPeriod;
        Stretch stretch;
        StretchInk ink;
        if (!MeasureLineStretch(profile, height, s, e, period, Axis::Rows, dense, minThickness, &stretch, &ink)) {
            continue;
        }
        if (found == capacity) {
            status = kFindTooManyLines;
            break;
        }
        LineBox line = SpanLine(k, stretch.t, stretch.u, ink, a, false);
        line.gapBefore = found == 0 ? stretch.t : line.top - work[found - 1].bottom;
        work[found] = line;
        status = EraseLineUnderlines(ctx, profile, a, work, found, UnderlineThreshold(ctx, line, ink.sum));
        ++found;
    }
    InkRuns runs;
    if (status == RECOG_OK && !CollectInkRuns(profile, height, &runs)) status = RECOG_NO_MEMORY;
    if (status == RECOG_OK && PeriodContradicted(&runs, period)) {
        return FindLinesByRuns(ctx, profile, a, b, lines, count);
    }
    if (status == RECOG_OK) status = AddUncoveredRuns(profile, runs, pass, minThickness, ctx->charSize, a, false, &found);
    if (status == RECOG_OK) JoinCutOffRows(profile, height, runs, pass, minThickness, a, work, found);
    if (status == RECOG_OK && found > 1) {
        status = OfferLinePairs(ctx, period, work, &found, capacity, resplit, joined);
    }
    if (status == RECOG_OK) status = HandOutLines(work, found, HandOut{}, lines, count);
    return status;
}

int FindColumnsWithSteps(RegionContext* ctx, ProfileEntry* profile, int rightEdge, int leftEdge, LineBox** lines,
                         int* count, PitchEstimateFn estimate, PairResplitFn resplit, JoinedResplitFn joined) {
    assert(ctx != nullptr && profile != nullptr && lines != nullptr && count != nullptr && rightEdge >= leftEdge);
    assert(estimate != nullptr);
    const int width = rightEdge - leftEdge;
    // A rule across the text would fill every column between the lines; the
    // region check reads and rebuilds the columns right to left.
    std::reverse(profile, profile + width);
    const int rules = EraseRegionRules(ctx, profile, rightEdge, leftEdge, kRulesAcrossText);
    std::reverse(profile, profile + width);
    if (rules != RECOG_OK) return rules;
    PitchPass pass;
    const int start =
        StartPitchPass(estimate, profile, width, ctx->region.right - ctx->region.left, WorkCapacity(width), &pass);
    if (start == kBlankProfile) return HandOutLines(nullptr, 0, HandOut{}, lines, count);
    if (start != RECOG_OK) return start;
    if (!MendFractionalPitch(profile, width, &pass)) return RECOG_NO_MEMORY;

    int found = 0;
    int status = RECOG_OK;
    for (int k = 0; k + 1 < pass.cutCount; ++k) {
        Stretch stretch;
        StretchInk ink;
        if (!MeasureLineStretch(profile, width, pass.cuts[k], pass.cuts[k + 1], pass.period, Axis::Columns, true,
                                pass.period / kColumnLineShareOfPeriod, &stretch, &ink)) {
            continue;
        }
        if (found == pass.capacity) {
            status = kFindTooManyLines;
            break;
        }
        pass.work[found++] = SpanLine(k, stretch.t, stretch.u, ink, leftEdge, true);
    }
    InkRuns runs;
    if (status == RECOG_OK && !CollectInkRuns(profile, width, &runs)) status = RECOG_NO_MEMORY;
    RubyLayout ruby;
    if (status == RECOG_OK && !MeasureRubyLayout(profile, runs, &ruby)) status = RECOG_NO_MEMORY;
    if (status == RECOG_OK && (PeriodContradicted(&runs, pass.period) || ruby.Found(runs))) {
        // The run scan reads the columns right to left.
        std::reverse(profile, profile + width);
        const int scanned = FindColumnsByRuns(ctx, profile, rightEdge, leftEdge, lines, count);
        if (scanned != RECOG_OK || !ruby.Found(runs)) return scanned;
        DropRubyStrips(runs, ruby, leftEdge, *lines, count);
        return JoinColumnPieces(*lines, count);
    }
    // A run must be as thick as a row line: a thinner run at a stretch's
    // start is the fragment its trim cut off.
    if (status == RECOG_OK) {
        status = AddUncoveredRuns(profile, runs, pass, pass.period / kRowLineShareOfPeriod, ctx->charSize, leftEdge,
                                  true, &found);
    }
    if (status == RECOG_OK && resplit != nullptr && found > 1) {
        // The pairs are offered in reading order, right to left.
        std::reverse(pass.work, pass.work + found);
        status = OfferLinePairs(ctx, pass.period, pass.work, &found, pass.capacity, resplit, joined);
        std::reverse(pass.work, pass.work + found);
    }
    if (status == RECOG_OK) {
        HandOut rightToLeft;
        rightToLeft.reversed = true;
        status = HandOutLines(pass.work, found, rightToLeft, lines, count);
    }
    return status;
}

int FindLinesBySpectrum(RegionContext* ctx, ProfileEntry* profile, int a, int b, LineBox** lines, int* count) {
    return FindLinesWithSteps(ctx, profile, a, b, lines, count, EstimateLinePitch, ResplitLinePair, ResplitJoinedLine);
}

int FindColumnsBySpectrum(RegionContext* ctx, ProfileEntry* profile, int rightEdge, int leftEdge,
                          LineBox** lines, int* count) {
    return FindColumnsWithSteps(ctx, profile, rightEdge, leftEdge, lines, count, EstimateLinePitch, ResplitLinePair,
                                ResplitJoinedLine);
}

}  // namespace vorudizo
