// The horizontal and vertical region drivers: line finding, grouping and
// refinement, the analysis of the thickest line (split, slant trial, one
// straightening with a restart, or the slanted state), then the line-level
// driver.
#include "pipeline/region_drivers.h"

#include <algorithm>
#include <cstring>

#include "base/memory.h"
#include "base/region_context.h"
#include "bitimage/bit_tables.h"
#include "bitimage/pixel_tests.h"
#include "lines/line_finding.h"
#include "lines/line_pair.h"
#include "lines/line_pieces.h"
#include "lines/profile.h"
#include "lines/refine.h"
#include "lines/rules.h"
#include "zuzezi.h"
#include "pipeline/deskew.h"
#include "pipeline/drawings.h"
#include "pipeline/driver_steps.h"
#include "pipeline/line_level.h"

namespace vorudizo {

namespace {

constexpr int kMinLineThickness = 10;   // pixels: thinner lines are not text
constexpr int kSingleLineSpan = 76;     // pixels: lines within this in both axes are one line
constexpr int kMinDeskewSlices = 10;    // slices of `step` along the thickest line
constexpr int kSlantWindowSizes = 8;    // character sizes along a window of a band measured for slant
constexpr double kSmallRegionFactor = 1.5;
constexpr double kTallRegionFactor = 2.0;
constexpr int kTallRegionRows = 500;    // rows

enum Axis { Horizontal, Vertical };

// Owned arrays of a driver call, released together on every exit.
struct DriverState {
    ProfileEntry* profile = nullptr;
    LineBox* lines = nullptr;
    int count = 0;
    LiftedInk drawings;  // out of the page from line finding to the end

    ~DriverState() {
        GateRelease(profile);
        ReleaseLines();
        RestoreDrawings(&drawings);
    }
    void ReleaseProfile() {
        GateRelease(profile);
        profile = nullptr;
    }
    void ReleaseLines() {
        ReleaseLineArray(&lines, &count);
    }
};

int CountThickLines(const LineBox* lines, int count) {
    int n = 0;
    for (int i = 0; i < count; ++i) n += lines[i].thickness >= kMinLineThickness;
    return n;
}

// Whether a found line is a rule drawn along the lines rather than text: in
// nine tenths of its entries along or more it holds one run of ink across,
// no thicker than a rule alone (the form library's limit), and it is at
// least kRuleLengthPerThickness times as long as it is thick. A rule turned
// with slanted text is several pixels thicker in the profile than its own
// width, enough to pass for a thin line; text never holds one thin run in
// nearly every entry, since the blank entries between its characters count
// against it. Boxes are inclusive.
// The bits of page byte `byte` that lie in columns [x0, x1].
std::uint8_t ColumnsOfByte(int byte, int x0, int x1) {
    std::uint8_t m = 0xFF;
    if (byte == x0 >> 3) m &= static_cast<std::uint8_t>(0xFF >> (x0 & 7));
    if (byte == x1 >> 3) m &= static_cast<std::uint8_t>(0xFF << (7 - (x1 & 7)));
    return m;
}

// The OR of the `mask` bits of page byte `byte` over rows [y0, y1].
std::uint8_t ByteColumnInk(Rows rows, int byte, std::uint8_t mask, int y0, int y1) {
    std::uint8_t any = 0;
    for (int y = y0; y <= y1; ++y) any |= rows[y][byte];
    return any & mask;
}

// Which of the eight columns of page byte `byte` (within `mask`) hold, over
// rows [y0, y1], exactly one run of ink no longer than a rule is thick: bit
// planes of "a run has started" and "a second one has", and of "ink lies
// ZUZEZI_MAX_THICKNESS rows or more below earlier ink", a row at a time.
std::uint8_t ThinByteColumns(Rows rows, int byte, std::uint8_t mask, int y0, int y1) {
    std::uint8_t one = 0, two = 0, far = 0, above = 0, previous = 0;
    for (int y = y0; y <= y1; ++y) {
        const std::uint8_t b = rows[y][byte] & mask;
        if (y - ZUZEZI_MAX_THICKNESS >= y0) above |= rows[y - ZUZEZI_MAX_THICKNESS][byte] & mask;
        const std::uint8_t starts = b & static_cast<std::uint8_t>(~previous);
        two |= one & starts;
        one |= starts;
        far |= b & above;
        previous = b;
    }
    return one & static_cast<std::uint8_t>(~two) & static_cast<std::uint8_t>(~far);
}

// The ink of row y across columns [x0, x1]: its number of runs, and its
// first and last column (-1 without ink). Read up to eight bytes at a time;
// only the bytes of those columns are read.
int RowRuns(Rows rows, int y, int x0, int x1, int* first, int* last) {
    const std::uint8_t* row = rows[y];
    int runs = 0;
    *first = *last = -1;
    std::uint64_t before = 0;  // the pixel left of the box counts as blank
    const int lastByte = x1 >> 3;
    for (int byte = x0 >> 3; byte <= lastByte;) {
        const int n = std::min(8, lastByte - byte + 1);
        std::uint64_t w = LoadLeadingBytes(row + byte, n);
        const int at = 8 * byte;  // the column of bit 63
        if (x0 > at) w &= ~std::uint64_t{0} >> (x0 - at);
        if (x1 - at < 63) w &= ~std::uint64_t{0} << (63 - (x1 - at));
        if (w != 0) {
            runs += WordPopCount(w & ~((w >> 1) | (before << 63)));
            if (*first < 0) *first = at + __builtin_clzll(w);
            *last = at + 63 - __builtin_ctzll(w);
        }
        before = w & 1;
        byte += n;
    }
    return runs;
}

bool IsRuleAlongLines(Rows rows, const Rect& region, const LineBox& box, bool vertical) {
    constexpr int kRuleLengthPerThickness = 8;
    constexpr int kRuleEntryTenths = 9;
    // Only the region's pixels are read, whatever the box says.
    LineBox line = box;
    line.left = std::max(line.left, region.left);
    line.top = std::max(line.top, region.top);
    line.right = std::min(line.right, region.right - 1);
    line.bottom = std::min(line.bottom, region.bottom - 1);
    const int entries = vertical ? line.bottom - line.top + 1 : line.right - line.left + 1;
    const int across = vertical ? line.right - line.left + 1 : line.bottom - line.top + 1;
    if (entries <= 0 || across <= 0) return false;
    // A box may run on past its ink along (horizontal lines span the region
    // here): the blank entries before the first ink and after the last say
    // nothing; those between count against a rule. Entries are page columns
    // of horizontal lines, read eight at a time down the box, and page rows
    // of vertical ones.
    int from = -1, to = -1;
    if (vertical) {
        int first = 0, last = 0;
        for (int y = line.top; y <= line.bottom && from < 0; ++y)
            if (RowRuns(rows, y, line.left, line.right, &first, &last) != 0) from = y;
        for (int y = line.bottom; y >= from && from >= 0 && to < 0; --y)
            if (RowRuns(rows, y, line.left, line.right, &first, &last) != 0) to = y;
    } else {
        for (int byte = line.left >> 3; byte <= line.right >> 3 && from < 0; ++byte) {
            const std::uint8_t ink = ByteColumnInk(rows, byte, ColumnsOfByte(byte, line.left, line.right), line.top, line.bottom);
            if (ink != 0) from = 8 * byte + __builtin_clz(static_cast<unsigned>(ink)) - 24;
        }
        for (int byte = line.right >> 3; byte >= line.left >> 3 && from >= 0 && to < 0; --byte) {
            const std::uint8_t ink = ByteColumnInk(rows, byte, ColumnsOfByte(byte, line.left, line.right), line.top, line.bottom);
            if (ink != 0) to = 8 * byte + 7 - __builtin_ctz(static_cast<unsigned>(ink));
        }
    }
    if (from < 0) return false;
    const int along = to - from + 1;
    if (along < kRuleLengthPerThickness * across) return false;
    const int allowed = along - along * kRuleEntryTenths / 10;  // entries that may differ
    int other = 0;
    if (vertical) {
        for (int y = from; y <= to && other <= allowed; ++y) {
            int first = 0, last = 0;
            const int runs = RowRuns(rows, y, line.left, line.right, &first, &last);
            other += runs != 1 || last - first + 1 > ZUZEZI_MAX_THICKNESS;
        }
    } else {
        for (int byte = from >> 3; byte <= to >> 3 && other <= allowed; ++byte) {
            const std::uint8_t mask = ColumnsOfByte(byte, from, to);
            const std::uint8_t thin = ThinByteColumns(rows, byte, mask, line.top, line.bottom);
            other += WordPopCount(mask) - WordPopCount(thin);
        }
    }
    return other <= allowed;
}

// Drops the found lines that are rules along the lines (see above); a rule
// is never a line, and its profile run would count as one everywhere after.
void DropRulesAlongLines(const RegionContext* ctx, LineBox* lines, int* count, Axis axis) {
    int kept = 0;
    for (int i = 0; i < *count; ++i) {
        if (IsRuleAlongLines(ctx->rows, ctx->region, lines[i], axis == Vertical)) {
            if ((lines[i].flags & LineHasCuts) != 0) GateRelease(lines[i].cutList);
            continue;
        }
        lines[kept++] = lines[i];
    }
    *count = kept;
}

int ThickestLine(const LineBox* lines, int count) {
    int best = 0;
    for (int i = 1; i < count; ++i)
        if (lines[i].thickness > lines[best].thickness) best = i;
    return best;
}

void RestartRun(RegionContext* ctx) {
    ctx->flags = RunUnsettled;
    ctx->charSize = kStartCharSize;
    ctx->lineGap = kStartLineGap;
}

// Whether a line is a short line of text rather than a stroke or one piece
// of a character: at least half again as long as it is thick, and parted
// along its length, at blanks across its whole thickness, into two or more
// runs of ink a quarter of its thickness long or more (specks are shorter).
// A kana may itself part into runs; a solid bar parts into none.
bool HoldsTwoCharacters(Rows rows, const LineBox& line, Axis axis) {
    if (line.thickness < kMinLineThickness) return false;
    const bool vertical = axis == Vertical;
    const int from = vertical ? line.top : line.left;
    const int to = vertical ? line.bottom : line.right;
    if (2 * (to - from) < 3 * line.thickness) return false;
    const int minRun = (line.thickness + 3) / 4;
    int runs = 0;
    int run = 0;
    for (int p = from; p <= to; ++p) {
        const bool ink = p < to && (vertical ? RowHasInk(rows, line.left, line.right, p)
                                             : ColumnHasInk(rows, line.top, line.bottom, p));
        if (ink) {
            ++run;
            continue;
        }
        runs += run >= minRun;
        if (runs >= 2) return true;
        run = 0;
    }
    return false;
}

// Lines lying within kSingleLineSpan in both directions are one line: the
// first absorbs the rest, unless two of them each hold two characters side
// by side (two short lines of small text, not the pieces of one character).
void MergeSingleLine(Rows rows, LineBox* lines, int* count, Axis axis) {
    if (*count < 2) return;
    const LineBox& first = lines[0];
    const LineBox& last = lines[*count - 1];
    const bool vertical = axis == Vertical;
    const int across = vertical ? first.right - last.left : last.bottom - first.top;
    if (across >= kSingleLineSpan) return;
    int lo = vertical ? first.top : first.left;
    int hi = vertical ? first.bottom : first.right;
    for (int i = 1; i < *count; ++i) {
        lo = std::min(lo, vertical ? lines[i].top : lines[i].left);
        hi = std::max(hi, vertical ? lines[i].bottom : lines[i].right);
    }
    if (hi - lo >= kSingleLineSpan) return;
    int textLines = 0;
    for (int i = 0; i < *count && textLines < 2; ++i) textLines += HoldsTwoCharacters(rows, lines[i], axis);
    if (textLines >= 2) return;
    AbsorbLines(lines, *count, vertical);
    *count = 1;
}

// Grouping and the size classification of the slanted path.
int GroupAndClassify(RegionContext* ctx, DriverState& st) {
    auto* classes = GateAllocateZeroedArray<SizeClass>(st.count > 0 ? st.count : 1);
    if (classes == nullptr) return RECOG_NO_MEMORY;
    int classCount = 0;
    if (st.count > 0) GroupLinesBySize(ctx, st.lines, st.count, classes, &classCount);
    const int status = ClassifyLinesBySize(ctx, st.lines, st.count, classes, classCount);
    GateRelease(classes);
    return status;
}

// Finds the lines of the region straight: rows for horizontal text, columns
// for vertical text (the run scan under 500 columns, the spectrum path from
// 500 on). The profile is allocated by the caller.
int FindStraightLines(RegionContext* ctx, DriverState& st, Axis axis) {
    const Rect& r = ctx->region;
    if (axis == Horizontal) {
        std::memset(st.profile, 0, sizeof(ProfileEntry) * (r.bottom - r.top));
        BuildRowProfile(ctx->rows, st.profile, r, (ctx->imageWidth + 7) / 8);
        const int status = FindLines(ctx, st.profile, r.top, r.bottom, &st.lines, &st.count);
        if (status != RECOG_OK || r.bottom - r.top >= kSpectrumMinExtent) return status;
        return ResplitRunPairs(ctx, &st.lines, &st.count);
    }
    const int w = r.right - r.left;
    std::memset(st.profile, 0, sizeof(ProfileEntry) * w);
    if (w < kSpectrumMinExtent) {
        BuildColumnProfileReversed(ctx->rows, st.profile, r);
        int status = FindColumnsByRuns(ctx, st.profile, r.right, r.left, &st.lines, &st.count);
        if (status == RECOG_OK) status = JoinColumnPieces(st.lines, &st.count);
        return status != RECOG_OK ? status : ResplitRunPairs(ctx, &st.lines, &st.count);
    }
    BuildColumnProfile(ctx->rows, st.profile, r);
    return FindColumnsBySpectrum(ctx, st.profile, r.right, r.left, &st.lines, &st.count);
}

// Finds the lines again along the adopted slant.
int FindLinesAlongSlant(RegionContext* ctx, DriverState& st, Axis axis) {
    const Rect& r = ctx->region;
    const int n = axis == Horizontal ? r.bottom - r.top : r.right - r.left;
    st.profile = GateAllocateZeroedArray<ProfileEntry>(n);
    if (st.profile == nullptr) return RECOG_NO_MEMORY;
    Rect profiled = r;
    st.ReleaseLines();
    int status;
    if (axis == Horizontal) {
        BuildSlantedRowProfile(ctx, st.profile, &profiled);
        status = FindSlantedLines(ctx, st.profile, profiled, &st.lines, &st.count);
    } else {
        BuildSlantedColumnProfile(ctx, st.profile, &profiled);
        status = FindSlantedColumns(ctx, st.profile, profiled, &st.lines, &st.count);
    }
    st.ReleaseProfile();
    return status;
}

// The last-row (vertical text: last-column) test and the clip of the
// working rectangle; false when nothing is left to do.
bool PrepareRegion(RegionContext* ctx, Axis axis) {
    Rect& r = ctx->region;
    if (axis == Horizontal) {
        if (RowHasInk(ctx->rows, r.left, r.right, r.bottom - 1)) --r.bottom;
    } else {
        const int left = r.left > 0 ? r.left : 0;
        const int top = r.top > 0 ? r.top : 0;
        const int bottom = r.bottom < ctx->imageHeight ? r.bottom : ctx->imageHeight;
        const int lastColumn = (r.right < ctx->imageWidth ? r.right : ctx->imageWidth) - 1;
        if (ColumnHasInk(ctx->rows, top, bottom, lastColumn)) --r.right;
        r.left = left;
        r.top = top;
        r.bottom = bottom;
    }
    return r.left < r.right && r.top < r.bottom;
}

// What the analysis of the thickest line leaves to do.
enum class Next { LineLevel, Restart, End };

// A confirmed slant: straightened once when the thickest line holds enough
// slices of the step (Restart), else adopted, with the lines found again
// along it and classified (LineLevel). End with *status on failure.
Next FollowSlant(RegionContext* ctx, DriverState& st, Axis axis, const LineBox& t, int orientation, int step,
                 bool* once, int* status) {
    const int along = axis == Horizontal ? t.right - t.left : t.bottom - t.top;
    if (step != 0 && *once && along / step >= kMinDeskewSlices) {
        *once = false;
        // Vertical text is straightened with the senses exchanged.
        const int deskewOrientation = axis == Horizontal ? orientation : (orientation == 1 ? 2 : 1);
        // The drawings are straightened with the text and lifted again.
        RestoreDrawings(&st.drawings);
        if (DeskewRegion(ctx, deskewOrientation, step)) {
            st.ReleaseLines();
            RestartRun(ctx);
            return Next::Restart;
        }
        *status = LiftRegionDrawings(ctx, &st.drawings);
        if (*status != RECOG_OK) return Next::End;
    }
    ctx->slantStep = step;
    ctx->flags = RunSlanted;
    ctx->slantSign = orientation == 1 ? 1 : 0;
    *status = FindLinesAlongSlant(ctx, st, axis);
    if (*status == RECOG_OK) *status = GroupAndClassify(ctx, st);
    return *status == RECOG_OK ? Next::LineLevel : Next::End;
}

// The slant of the thickest line. Under a strong slant the gaps between the
// lines of a long band of merged lines shift by more than a line across it,
// and the trace finds no gap it can follow: no slant. Then windows of the
// band, kSlantWindowSizes character sizes long and overlapping by half, are
// measured from its start on, and the first that shows a slant gives it
// (the step, pixels along per pixel across, holds for the whole band).
SlantEstimate EstimateBandSlant(const DriverSteps& steps, RegionContext* ctx, const LineBox& t, Axis axis,
                                int* step) {
    SlantEstimate answer = steps.estimateSlant(ctx, t.left, t.top, t.right, t.bottom, step);
    if (answer != SlantEstimate::None || ctx->charSize <= 0) return answer;
    const int window = kSlantWindowSizes * ctx->charSize;
    const int start = axis == Horizontal ? t.left : t.top;
    const int end = axis == Horizontal ? t.right : t.bottom;
    if (end - start < 2 * window) return answer;
    for (int from = start; from + window <= end; from += window / 2) {
        answer = axis == Horizontal ? steps.estimateSlant(ctx, from, t.top, from + window, t.bottom, step)
                                    : steps.estimateSlant(ctx, t.left, from, t.right, from + window, step);
        if (answer != SlantEstimate::None) return answer;
    }
    return answer;
}

// Whether the thickest line can be two lines or more along a slant of
// `step`: straightened, a band of slanted lines loses its drift along the
// slant (its length over the step), and what is left must hold two lines of
// three quarters of a character each. A band that cannot was parted through
// the gaps inside its glyphs (a short column of a few characters parts
// along a steep diagonal between a radical and the rest of a character).
// The character is the one measured from the region's components, which a
// merge of lines does not enlarge; without one, refinement's.
bool BandHoldsTwoLinesAlong(const RegionContext* ctx, const DriverState& st, int step) {
    if (step <= 0 || st.count == 0) return true;
    const LineBox& t = st.lines[ThickestLine(st.lines, st.count)];
    const int character = st.drawings.characterSize > 0 ? st.drawings.characterSize : ctx->charSize;
    if (character <= 0) return true;
    // A slant that moves the band by less than a quarter of a character
    // along its length parts no glyph and moves little when followed.
    const long long drift = t.length / step;
    if (4 * drift < character) return true;
    constexpr int kQuartersOfTwoLines = 6;  // two lines of three quarters of a character
    const long long left = static_cast<long long>(t.thickness) - drift;
    return 4 * left >= static_cast<long long>(kQuartersOfTwoLines) * character;
}

// The slant search over the region's lines: the slant found is followed as
// a confirmed one (*searched set); End with status 4 when memory ran out.
Next FollowSearchedSlant(RegionContext* ctx, DriverState& st, Axis axis, bool* once, int* status, bool* searched) {
    const std::uint64_t refusals = GateRefusals();
    int sense = 0;
    int step = 0;
    *searched = ActiveDriverSteps().searchSlant(*ctx, CountThickLines(st.lines, st.count), &sense, &step) &&
                BandHoldsTwoLinesAlong(ctx, st, step);
    if (*searched) {
        const LineBox t = st.lines[ThickestLine(st.lines, st.count)];
        return FollowSlant(ctx, st, axis, t, sense, step, once, status);
    }
    if (GateRefusals() == refusals) return Next::LineLevel;
    *searched = true;
    *status = RECOG_NO_MEMORY;
    return Next::End;
}

// A fitted slope that moves the text along the longest line by half the
// line gap or more (the gap as refinement left it, widened by that move)
// and by an eighth of a character: enough to merge lines. With one size
// class refinement counts the margin before the first line as a gap; on a
// region of few lines that margin outweighs the gaps between them, so the
// gap is never taken wider than the mean gap between the lines, widened by
// the drift as refinement widens its own. The character is the smaller of
// refinement's size and the one measured from the region's components:
// lines that the slant merged make refinement's size that of a band of
// several lines.
bool SlopeDriftsHalfTheGap(const RegionContext* ctx, const DriverState& st) {
    if ((ctx->flags & RunSlopeFitted) == 0 || ctx->slantStep <= 0 || st.count == 0) return false;
    int longest = 0;
    long long between = 0;
    for (int i = 0; i < st.count; ++i) {
        longest = std::max(longest, st.lines[i].length);
        if (i > 0) between += st.lines[i].gapBefore;
    }
    const int drift = longest / ctx->slantStep;
    long long gap = ctx->lineGap;
    if (st.count >= 2) gap = std::min(gap, between / (st.count - 1) + drift);
    const int measured = st.drawings.characterSize;
    const int character = measured > 0 ? std::min(ctx->charSize, measured) : ctx->charSize;
    constexpr int kEighthsOfCharacter = 8;
    return drift > 0 && 2LL * drift >= gap && kEighthsOfCharacter * drift >= character;
}

// A line several characters thick, by the size measured from the region's
// components, is a band of lines merged across the profile (two lines and
// their gap make under three). When a slant merged them, the slope fitted
// over a band's segments is no measure of it (their ends lean with the
// band, not with its lines), and a band wider than a quarter of its length
// has too short a segment to call for the search on that ground. Refinement's
// own size is that of the band.
bool HoldsMergedBand(const DriverState& st) {
    constexpr int kBandCharacters = 3;
    const int measured = st.drawings.characterSize;
    if (measured <= 0 || st.count == 0) return false;
    return st.lines[ThickestLine(st.lines, st.count)].thickness >= kBandCharacters * measured;
}

// The unsettled run's look at its thickest line: the split at a tall
// character, then a slant measured and tried, then the split by components.
// End with *status when the region ends here.
Next AnalyseThickestLine(RegionContext* ctx, DriverState& st, Axis axis, double factor, bool* once, int* status) {
    const DriverSteps& steps = ActiveDriverSteps();
    const int thickest = ThickestLine(st.lines, st.count);
    const LineBox t = st.lines[thickest];
    // Slanted lines merge into bands across the profile; along their slant
    // they part again, while a tall character or stacked lines stay merged
    // along every slant. So the slants are tried first.
    bool searched = false;
    const Next afterSearch = FollowSearchedSlant(ctx, st, axis, once, status, &searched);
    if (searched) return afterSearch;
    std::uint64_t refusals = GateRefusals();
    const SplitOutcome tall = steps.splitTallLine(ctx, &st.lines, thickest, &st.count);
    if (tall.failed()) {
        *status = FailedStepStatus(refusals);
        return Next::End;
    }
    // A changed list, and a status the split handed up, go straight to the
    // line-level driver.
    if (!tall.unchanged()) return Next::LineLevel;

    int step = 0;
    refusals = GateRefusals();
    const SlantEstimate slant = EstimateBandSlant(steps, ctx, t, axis, &step);
    if (slant == SlantEstimate::Failed) {
        *status = FailedStepStatus(refusals);
        return Next::End;
    }
    const int orientation = SenseNumber(slant);
    if (IsSlant(slant) && steps.trySlant(*ctx, orientation, step, CountThickLines(st.lines, st.count))) {
        return FollowSlant(ctx, st, axis, t, orientation, step, once, status);
    }

    refusals = GateRefusals();
    const SplitOutcome stacked = steps.splitStackedLines(ctx, &st.lines, thickest, &st.count);
    if (stacked.failed()) {
        *status = FailedStepStatus(refusals);
        return Next::End;
    }
    if (stacked.changed()) {
        // The horizontal driver starts the measurements over; the vertical
        // one refines from where it stands.
        if (axis == Horizontal) RestartRun(ctx);
        *status = GroupAndRefineLines(ctx, st.lines, &st.count, factor);
        if (*status != RECOG_OK) return Next::End;
    }
    return Next::LineLevel;
}

// The driver of both directions; where they differ the two forms stand side
// by side.
int RunRegion(RegionContext* ctx, const ProgressCallbacks& cb, Axis axis) {
    if (!PrepareRegion(ctx, axis)) return RECOG_OK;
    // Specks would count as ink in every profile and segment from here on.
    EraseRegionSpecks(ctx);
    const Rect& r = ctx->region;
    const int extent = axis == Horizontal ? r.bottom - r.top : r.right - r.left;
    const double factor = axis == Horizontal && extent >= kTallRegionRows ? kTallRegionFactor : kSmallRegionFactor;
    DriverState st;
    bool once = true;

    for (;;) {  // one pass, restarted once after a straightening
        // Drawings would join and stretch the lines beside them.
        int status = LiftRegionDrawings(ctx, &st.drawings);
        if (status != RECOG_OK) return status;
        st.profile = GateAllocateZeroedArray<ProfileEntry>(extent);
        if (st.profile == nullptr) return RECOG_NO_MEMORY;
        status = FindStraightLines(ctx, st, axis);
        st.ReleaseProfile();
        if (status == RECOG_OK) {
            status = CutLinesAtWideGaps(ctx, axis == Vertical, st.drawings.characterSize, &st.lines, &st.count);
        }
        if (status != RECOG_OK) return status;
        DropRulesAlongLines(ctx, st.lines, &st.count, axis);
        if (CountThickLines(st.lines, st.count) == 0) {
            // A region with no line at all (a blank back of a page) reports
            // its progress stages like any other; one whose lines are all
            // too thin delivers nothing.
            if (st.count == 0) return RunLineLevel(ctx, &st.lines, &st.count, cb, &st.drawings.labelling);
            return RECOG_OK;
        }
        MergeSingleLine(ctx->rows, st.lines, &st.count, axis);

        status = GroupAndRefineLines(ctx, st.lines, &st.count, factor);
        if (status != RECOG_OK) return status;
        if (SlopeDriftsHalfTheGap(ctx, st) || StraightForWantOfSegments(ctx) ||
            (!(ctx->flags & RunUnsettled) && HoldsMergedBand(st))) {
            // A slope fitted over one line leaves lines that its slant
            // merged as they are, and neither a line too merged to fit a
            // slope to nor a band several characters thick settles
            // anything: the slant search may still part them.
            bool searched = false;
            const Next next = FollowSearchedSlant(ctx, st, axis, &once, &status, &searched);
            if (next == Next::End) return status;
            if (next == Next::Restart) continue;
            break;
        }
        if (!(ctx->flags & RunUnsettled)) break;

        const Next next = AnalyseThickestLine(ctx, st, axis, factor, &once, &status);
        if (next == Next::End) return status;
        if (next == Next::LineLevel) break;
    }
    return RunLineLevel(ctx, &st.lines, &st.count, cb, &st.drawings.labelling);
}

}  // namespace

int RunHorizontalRegion(RegionContext* ctx, const ProgressCallbacks& callbacks) {
    return RunRegion(ctx, callbacks, Horizontal);
}

int RunVerticalRegion(RegionContext* ctx, const ProgressCallbacks& callbacks) {
    return RunRegion(ctx, callbacks, Vertical);
}

}  // namespace vorudizo
