// Line grouping and refinement: size classes by thickness, the refinement of
// several classes or of one, the least-squares slope fit over the segments
// of the best line that settles the run state, and the size classification
// of lines found along a slant.
#include "lines/refine.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

#include "base/memory.h"
#include "base/region_context.h"
#include "segments/segment_filter.h"
#include "segments/segments.h"

namespace vorudizo {

namespace {

constexpr int kMinTextThickness = 10;  // pixels: thinner classes are fragments of a line, not text
constexpr int kMinSizeClass = 19;      // pixels: thinner classes never set the character size
constexpr int kCharSizeLimit = 76;     // pixels: a class this thick is not taken as the size on giving up
constexpr int kMinFitSegments = 6;     // segments needed for a slope fit
constexpr int kSeveralLines = 3;       // a class of fewer lines may be heads, not the text's size
constexpr int kSingleLineSpan = 76;    // pixels: thin lines spanning less may be fragments of one line


int Score(const LineBox& line) { return line.length + line.peakInk; }

// The first line with the highest score; with `normalOnly`, among the lines
// flagged LineNormal. -1 when no line qualifies.
int FindBestLine(const LineBox* lines, int lineCount, bool normalOnly) {
    int best = -1;
    for (int l = 0; l < lineCount; ++l) {
        if (normalOnly && (lines[l].flags & LineNormal) == 0) continue;
        if (best < 0 || Score(lines[l]) > Score(lines[best])) best = l;
    }
    return best;
}

// A slope-fitted line box is taller than its characters by the drift of the
// text along the line, and the gap between lines shorter by as much. The
// characters fill at least half the box: a drift beyond that says the box
// was no whole slanted line (pieces of several that the cuts parted), and
// the size it would leave, down to 0 or below, misleads every size test.
void CorrectForSlope(RegionContext* ctx, const LineBox& line) {
    if ((ctx->flags & RunSlopeFitted) == 0 || ctx->slantStep == 0) return;
    const int drift = line.length / ctx->slantStep;
    ctx->lineGap += drift;
    ctx->charSize = std::max(ctx->charSize - drift, ctx->charSize / 2);
}

int FitBestLine(RegionContext* ctx, LineBox* lines, int lineCount, bool normalOnly) {
    const int best = FindBestLine(lines, lineCount, normalOnly);
    assert(best >= 0);
    const int status = FitLineSlope(ctx, lines, best);
    if (status != RECOG_OK) return status;
    CorrectForSlope(ctx, lines[best]);
    return RECOG_OK;
}

// A thin line just before (above; in vertical text right of) a normal one
// and not wider than it is the detached top of the same line.
void JoinBrokenLine(const RegionContext* ctx, LineBox& line, const LineBox& previous, int tallLimit, int meanD) {
    const bool vertical = IsVerticalText(ctx);
    const int span = vertical ? previous.right - line.left : line.bottom - previous.top;
    if (span >= tallLimit || span <= meanD / 2 || line.gapBefore >= line.thickness) return;
    if (vertical) {
        if (line.top > previous.top || line.bottom < previous.bottom) return;
        line.right = previous.right;
    } else {
        if (line.left > previous.left || line.right < previous.right) return;
        line.top = previous.top;
    }
    line.thickness = span;
    line.gapBefore = previous.gapBefore;
    line.flags = LineNormal;
}

// The first line absorbs all the others (thin fragments of one line).
void MergeIntoFirstLine(const RegionContext* ctx, LineBox* lines, int lineCount) {
    AbsorbLines(lines, lineCount, IsVerticalText(ctx));
    lines[0].flags = LineNormal;
}

// Where the heights start to differ from the running mean m by about half
// of it (two segments in a row), the line is taken to start; the walk leaves
// m as the mean of the segments before that start.
bool HeightsAllowFit(const SegmentBox* segments, int count) {
    constexpr double kHalfOff = 0.5;         // fraction of m
    constexpr double kHalfOffTolerance = 0.1;  // fraction of m
    const auto halfOff = [&](double m, int height) {
        return std::fabs(std::fabs(m - height) / m - kHalfOff) < kHalfOffTolerance;
    };
    double m = segments[0].height;
    int start = 0;
    for (int i = 1; i <= count - 2; ++i) {
        if (halfOff(m, segments[i].height) && halfOff(m, segments[i + 1].height)) {
            start = i;
            break;
        }
        m = (m * i + segments[i].height) / (i + 1);
    }
    int sum = 0;
    for (int i = start; i < count; ++i) sum += segments[i].height;
    const int r = sum / (count - start);
    return !(m - r > 4 * r / 5);
}

// A fragment's thickness (under kMinTextThickness) beside a text line's at
// least twice as thick. The tolerance comes from the character size at entry, which is
// still the start value while the run is unsettled: with text much smaller
// than that, it spans both a text line and its thin neighbours (ruby beside
// 20-pixel columns, a detached stroke), and a class mixing them has a mean
// under kMinTextThickness, which reads as the fragments of one line and
// merges the whole region.
bool FragmentBesideText(int a, int b) {
    const int thin = std::min(a, b);
    const int thick = std::max(a, b);
    return thin < kMinTextThickness && thick >= kMinTextThickness && thick >= 2 * thin;
}

// Thin lines are the fragments of one line only where together they span
// less than the thickest line of text there is (the span within which the
// drivers take lines for one line). Small text scanned at low resolution
// makes lines under 10 pixels thick too; merged, a paragraph of them would
// become one line over the whole block, with its text lost.
bool FragmentsFitOneLine(const RegionContext* ctx, const LineBox* lines, int n) {
    const bool vertical = IsVerticalText(ctx);
    const int span = vertical ? lines[0].right - lines[n - 1].left : lines[n - 1].bottom - lines[0].top;
    return span < kSingleLineSpan;
}

}  // namespace

void GroupLinesBySize(RegionContext* ctx, LineBox* lines, int lineCount, SizeClass* classes, int* classCount) {
    *classCount = 0;
    if (lineCount <= 0) return;
    const int charSize = ctx->charSize;
    const int tolerance = charSize / 3;
    classes[0] = SizeClass{0, lines[0].thickness, 1};
    lines[0].sizeClass = 0;
    int count = 1;
    for (int l = 1; l < lineCount; ++l) {
        LineBox& line = lines[l];
        int nearest = 0;
        int distance = std::abs(classes[0].meanThickness - line.thickness);
        for (int k = 1; k < count; ++k) {
            const int d = std::abs(classes[k].meanThickness - line.thickness);
            if (d < distance) {
                nearest = k;
                distance = d;
            }
        }
        SizeClass& q = classes[nearest];
        if (distance > std::max(tolerance, std::min(charSize, q.meanThickness >> 1)) ||
            FragmentBesideText(q.meanThickness, line.thickness)) {
            classes[count] = SizeClass{count, line.thickness, 1};
            line.sizeClass = count;
            ++count;
        } else {
            q.meanThickness = (q.memberCount * q.meanThickness + line.thickness) / (q.memberCount + 1);
            ++q.memberCount;
            line.sizeClass = q.id;
        }
    }
    *classCount = count;
}

int RefineLines(RegionContext* ctx, LineBox* lines, int* lineCount, SizeClass* classes, int classCount,
                double factor) {
    int j = 0;
    while (j < classCount && classes[j].meanThickness <= kMinTextThickness) ++j;
    if (j == classCount) return RECOG_OK;

    const int charSize = ctx->charSize;
    int d = j;
    int distance = std::abs(classes[j].meanThickness - charSize);
    for (int k = j + 1; k < classCount; ++k) {
        const int dk = std::abs(classes[k].meanThickness - charSize);
        if (classes[k].meanThickness >= kMinSizeClass && dk < distance) {
            d = k;
            distance = dk;
        }
    }
    // A crowded first text class wins over a nearer but sparse one.
    if (classes[j].meanThickness < 2 * charSize && (classes[j].memberCount >> 3) > classes[d].memberCount) d = j;
    // A few lines at least twice as thick as a more crowded class are lines
    // held together or tall heads (a drop cap, the two brackets around a
    // pair of columns, a pair of lines a bracket joins), not the text's
    // size: the more crowded class wins. Its truncated running mean may come
    // down to 10 with low-resolution text of 10-13 pixels; as for one
    // class, 10 is text, not fragments.
    if (classes[d].memberCount < kSeveralLines) {
        for (int k = j; k < classCount; ++k) {
            if (classes[k].memberCount > classes[d].memberCount &&
                classes[k].meanThickness >= kMinTextThickness &&
                2 * classes[k].meanThickness <= classes[d].meanThickness) {
                d = k;
                break;
            }
        }
    }

    const int meanD = classes[d].meanThickness;
    const int tallLimit = meanD < 2 * charSize ? static_cast<int>(meanD * factor) : charSize + meanD;
    const bool unsettled = (ctx->flags & RunUnsettled) != 0;
    const int n = *lineCount;
    int gapSum = 0;
    int gapCount = 0;
    for (int l = 0; l < n; ++l) {
        LineBox& line = lines[l];
        if (line.flags == LineNormal) continue;
        if (line.sizeClass == classes[d].id) {
            if (unsettled) {
                line.flags = line.thickness >= 3 * tallLimit / 2 ? LineTall : LineNormal;
            } else {
                line.flags = line.thickness > 2 * charSize ? LineTall : LineNormal;
            }
            if (line.thickness <= 2 * std::min(charSize, meanD) / 5) line.flags = LineSmall;
            if (l > 0 && (lines[l - 1].flags & LineNormal) != 0) {
                gapSum += line.gapBefore;
                ++gapCount;
            }
        } else if (line.thickness > tallLimit) {
            line.flags = LineTall;
        } else {
            line.flags = line.thickness > 2 * meanD / 5 ? LineNormal : LineSmall;
        }
        if (l > 0 && (line.flags & LineNormal) != 0 && line.length / 3 < line.thickness &&
            (lines[l - 1].flags & LineSmall) != 0) {
            JoinBrokenLine(ctx, line, lines[l - 1], tallLimit, meanD);
        }
    }
    if (!unsettled) return RECOG_OK;
    if (gapCount > 0) ctx->lineGap = gapSum / gapCount;

    int normal = 0;
    int small = 0;
    for (int l = 0; l < n; ++l) {
        normal += (lines[l].flags & LineNormal) != 0;
        small += (lines[l].flags & LineSmall) != 0;
    }
    if (normal < 2 || (n - small) / normal >= 2) {
        if (meanD < kCharSizeLimit) ctx->charSize = meanD;
        return RECOG_OK;
    }
    ctx->charSize = meanD;
    return FitBestLine(ctx, lines, n, true);
}

int RefineSingleClass(RegionContext* ctx, LineBox* lines, int* lineCount, SizeClass* classes, int classCount) {
    (void)classCount;
    const int n = *lineCount;
    assert(n >= 1);
    const int mean = classes[0].meanThickness;
    const int charSize = ctx->charSize;
    const bool unsettled = (ctx->flags & RunUnsettled) != 0;
    if (n == 1) {
        if (lines[0].thickness > 4 * charSize / 3) return RECOG_OK;
        lines[0].flags = LineNormal;
    } else if (mean >= kMinTextThickness || !FragmentsFitOneLine(ctx, lines, n)) {
        const std::uint16_t flag = unsettled || mean < 2 * charSize ? LineNormal : LineTall;
        for (int l = 0; l < n; ++l) lines[l].flags = flag;
    } else {
        MergeIntoFirstLine(ctx, lines, n);
        *lineCount = 1;
        ctx->flags = RunStraight;
        return RECOG_OK;
    }
    if (!unsettled) return RECOG_OK;
    int gapSum = 0;
    for (int l = 0; l < n; ++l) gapSum += lines[l].gapBefore;
    ctx->lineGap = gapSum / n;
    ctx->charSize = mean;
    return FitBestLine(ctx, lines, n, false);
}

namespace {

// The least-squares slopes of the kept points' near and far edges (a, b)
// against their position x, in double precision, and the run state they
// settle: straight when either slope or the determinant is 0, else sloped
// by the flatter one.
void SettleSlope(RegionContext* ctx, const int* points, int kept) {
    // A step this long means no drift along any page: it keeps the step and
    // the sums made with it inside int.
    constexpr double kMaxSlantStep = 1 << 24;  // pixels
    double sx = 0, sxx = 0, sa = 0, sxa = 0, sb = 0, sxb = 0;
    for (int k = 0; k < kept; ++k) {
        const double x = points[3 * k];
        const double a = points[3 * k + 1];
        const double b = points[3 * k + 2];
        sx += x;
        sxx += x * x;
        sa += a;
        sxa += x * a;
        sb += b;
        sxb += x * b;
    }
    const double m = kept;
    const double det = m * sxx - sx * sx;
    const double slopeA = det != 0 ? (m * sxa - sx * sa) / det : 0;
    const double slopeB = det != 0 ? (m * sxb - sx * sb) / det : 0;
    if (det == 0 || slopeA == 0 || slopeB == 0) {
        ctx->flags = RunStraight;
        return;
    }
    const double slope = std::fabs(slopeA) < std::fabs(slopeB) ? slopeA : slopeB;
    const double step = std::trunc(1.0 / std::fabs(slope));
    ctx->flags = RunSlopeFitted;
    ctx->slantSign = slope < 0 ? 1 : 0;
    ctx->slantStep = step >= kMaxSlantStep ? static_cast<int>(kMaxSlantStep) : std::max(1, static_cast<int>(step));
}

}  // namespace

int FitLineSlope(RegionContext* ctx, LineBox* lines, int index) {
    const int direction = TextDirection(ctx);
    if (direction != RECOG_HORIZONTAL && direction != RECOG_VERTICAL) return RECOG_OK;
    const bool vertical = direction == RECOG_VERTICAL;
    const LineBox& line = lines[index];
    const Rect rect = {line.left, line.top, line.right, line.bottom};
    const int status = vertical ? BuildRowSegments(ctx, rect) : BuildColumnSegments(ctx, rect);
    if (status != RECOG_OK) return status;

    const int n = ctx->segmentCount;
    const SegmentBox* segments = ctx->segments;
    if (n < kMinFitSegments) {
        ctx->flags = RunStraight;
        return RECOG_OK;
    }
    if (!vertical && !HeightsAllowFit(segments, n)) return RECOG_OK;

    // Horizontal text fits the tops and bottoms against the left edges,
    // vertical text the left and right edges against the tops; segments
    // under 3/4 of the mean size across take no part.
    const auto across = [&](const SegmentBox& s) { return vertical ? s.width : s.height; };
    int sum = 0;
    for (int i = 0; i < n; ++i) sum += across(segments[i]);
    const int limit = sum / n * 3 / 4;
    int* points = GateAllocateArray<int>(3 * static_cast<std::size_t>(n));
    if (points == nullptr) {
        // As after a failed segment build: no segments are left behind.
        DropSegments(ctx);
        return RECOG_NO_MEMORY;
    }
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const SegmentBox& s = segments[i];
        if (across(s) < limit) continue;
        points[3 * kept] = vertical ? s.top : s.left;
        points[3 * kept + 1] = vertical ? s.left : s.top;
        points[3 * kept + 2] = vertical ? s.right : s.bottom;
        ++kept;
    }
    SettleSlope(ctx, points, kept);
    GateRelease(points);
    return RECOG_OK;
}

bool StraightForWantOfSegments(const RegionContext* ctx) {
    if (ctx->flags != RunStraight || ctx->segments == nullptr || ctx->segmentCount <= 0 ||
        ctx->segmentCount >= kMinFitSegments) {
        return false;
    }
    // Only a segment far longer along than across is a band of merged
    // lines; a short line of a few characters (a label, a cell of a table)
    // has few segments too, each about as long as it is thick, and no slant
    // to look for.
    constexpr int kBandLengthRatio = 4;
    const bool vertical = TextDirection(ctx) == RECOG_VERTICAL;
    for (int i = 0; i < ctx->segmentCount; ++i) {
        const SegmentBox& s = ctx->segments[i];
        const long long along = vertical ? s.height : s.width;
        const long long across = vertical ? s.width : s.height;
        if (along >= kBandLengthRatio * across) return true;
    }
    return false;
}

int GroupAndRefineLines(RegionContext* ctx, LineBox* lines, int* lineCount, double factor) {
    auto* classes = GateAllocateZeroedArray<SizeClass>(*lineCount > 0 ? static_cast<std::size_t>(*lineCount) : 1);
    if (classes == nullptr) return RECOG_NO_MEMORY;
    int classCount = 0;
    GroupLinesBySize(ctx, lines, *lineCount, classes, &classCount);
    const int status = classCount == 1 ? RefineSingleClass(ctx, lines, lineCount, classes, classCount)
                                       : RefineLines(ctx, lines, lineCount, classes, classCount, factor);
    GateRelease(classes);
    return status;
}

int ClassifyLinesBySize(RegionContext* ctx, LineBox* lines, int lineCount, const SizeClass* classes,
                        int classCount) {
    constexpr int kMinClassThickness = 10;  // pixels
    if (classCount <= 0) return RECOG_NO_LINE_CLASS;
    int first = -1;
    for (int c = 0; c < classCount; ++c) {
        if (classes[c].meanThickness >= kMinClassThickness) {
            first = c;
            break;
        }
    }
    if (first < 0) first = classCount - 1;
    int chosen = first;
    int distance = std::abs(classes[first].meanThickness - kStartCharSize);
    for (int c = first + 1; c < classCount; ++c) {
        if (classes[c].meanThickness < kMinClassThickness) continue;
        const int d = std::abs(classes[c].meanThickness - kStartCharSize);
        if (d < distance) {
            chosen = c;
            distance = d;
        }
    }
    const int c = classes[chosen].meanThickness;
    ctx->charSize = c;
    constexpr int kLargeText = 2 * kStartCharSize;  // pixels
    const int tallLimit = c >= kLargeText ? c + kStartCharSize : 3 * c / 2;
    int gapSum = 0;
    int gapCount = 0;
    for (int l = 0; l < lineCount; ++l) {
        LineBox& line = lines[l];
        if (line.sizeClass == classes[chosen].id) {
            line.flags = LineNormal;
            if (l > 0 && (lines[l - 1].flags & LineNormal)) {
                gapSum += line.gapBefore;
                ++gapCount;
            }
        } else if (line.thickness > tallLimit) {
            line.flags = LineTall;
        } else if (line.thickness > (c >> 1)) {
            line.flags = LineNormal;
        } else {
            line.flags = LineSmall;
        }
    }
    if (gapCount > 0) ctx->lineGap = gapSum / gapCount;
    return 0;
}

}  // namespace vorudizo
