// The writing direction of a block from its ink at full resolution, and the
// tightening of a rectangle to the ink inside it. Both read the host's rows
// directly: which rows and which columns of the rectangle hold ink.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

#include "layout_steps.h"

namespace vorudizo::layout {

namespace {

constexpr int kMinGap = 2;          // pixels: narrower white runs are taken as noise
constexpr double kLineSpan = 1.6;   // a block at most this many cells thick holds one line
constexpr double kTwoCells = 1.8;   // a one-line block this many times as long as thick is vertical

// Whether row y holds ink in [left, right).
bool RowHasInk(const std::uint8_t* row, int left, int right) {
    const int first = left >> 3;
    const int last = (right - 1) >> 3;
    const std::uint8_t headMask = static_cast<std::uint8_t>(0xFF >> (left & 7));
    const std::uint8_t tailMask = static_cast<std::uint8_t>(0xFF << (7 - ((right - 1) & 7)));
    if (first == last) return (row[first] & headMask & tailMask) != 0;
    if (row[first] & headMask) return true;
    for (int b = first + 1; b < last; ++b) {
        if (row[b]) return true;
    }
    return (row[last] & tailMask) != 0;
}

// Which rows and columns of rect hold ink.
void ProjectInk(const LayoutPage& page, const Rect& rect, std::vector<char>* rows, std::vector<char>* columns) {
    const int first = rect.left >> 3;
    const int last = (rect.right - 1) >> 3;
    std::vector<std::uint8_t> any(static_cast<size_t>(last - first + 1), 0);
    rows->assign(static_cast<size_t>(rect.bottom - rect.top), 0);
    for (int y = rect.top; y < rect.bottom; ++y) {
        const std::uint8_t* row = page.rows[y];
        if (!RowHasInk(row, rect.left, rect.right)) continue;
        (*rows)[y - rect.top] = 1;
        for (int b = first; b <= last; ++b) any[b - first] |= row[b];
    }
    columns->assign(static_cast<size_t>(rect.right - rect.left), 0);
    for (int x = rect.left; x < rect.right; ++x) {
        (*columns)[x - rect.left] = (any[(x >> 3) - first] & (0x80 >> (x & 7))) != 0;
    }
}

// Runs of ink and of white between the first and the last inked entry.
struct RunSummary {
    int first = -1;  // first inked entry, -1 when none
    int last = -1;
    int interiorWhite = 0;  // entries in white runs of at least kMinGap
    int medianInkRun = 0;
};

RunSummary SummariseRuns(const std::vector<char>& ink) {
    RunSummary summary;
    const int n = static_cast<int>(ink.size());
    std::vector<int> inkRuns;
    for (int i = 0; i < n;) {
        const int start = i;
        const char value = ink[i];
        while (i < n && ink[i] == value) ++i;
        if (value) {
            if (summary.first < 0) summary.first = start;
            summary.last = i - 1;
            inkRuns.push_back(i - start);
        } else if (summary.first >= 0 && i < n && i - start >= kMinGap) {
            summary.interiorWhite += i - start;
        }
    }
    if (!inkRuns.empty()) {
        std::nth_element(inkRuns.begin(), inkRuns.begin() + inkRuns.size() / 2, inkRuns.end());
        summary.medianInkRun = inkRuns[inkRuns.size() / 2];
    }
    return summary;
}

}  // namespace

int DecideDirection(const LayoutPage& page, const Rect& rect, int charSize, int lineVote) {
    if (lineVote == RECOG_HORIZONTAL || lineVote == RECOG_VERTICAL) return lineVote;
    if (rect.right <= rect.left || rect.bottom <= rect.top) return RECOG_HORIZONTAL;
    std::vector<char> rows, columns;
    ProjectInk(page, rect, &rows, &columns);
    const RunSummary across = SummariseRuns(rows);    // white rows part horizontal lines
    const RunSummary along = SummariseRuns(columns);  // white columns part vertical lines
    if (across.first < 0) return RECOG_HORIZONTAL;
    const int height = across.last - across.first + 1;
    const int width = along.last - along.first + 1;
    // Without a known cell, the thinner of the typical ink runs either way
    // is one character: the line's thickness one way, a cell the other.
    const double cell = charSize > 0 ? charSize : std::max(1, std::min(across.medianInkRun, along.medianInkRun));

    // One line: no white run parts it across (narrow glyphs such as digits
    // make cells thinner than the line), or it is one cell thick.
    const bool oneRowOfCells = across.interiorWhite == 0 || height <= kLineSpan * cell;
    const bool oneColumnOfCells = along.interiorWhite == 0 || width <= kLineSpan * cell;
    if (oneRowOfCells && width >= height) return RECOG_HORIZONTAL;
    if (oneColumnOfCells && height >= kTwoCells * width) return RECOG_VERTICAL;
    if (oneRowOfCells || oneColumnOfCells) return RECOG_HORIZONTAL;
    // Lines are parted by wider white runs than the characters within a line.
    const double whiteRows = static_cast<double>(across.interiorWhite) / height;
    const double whiteColumns = static_cast<double>(along.interiorWhite) / width;
    return whiteColumns > whiteRows ? RECOG_VERTICAL : RECOG_HORIZONTAL;
}

Rect TightenToText(const LayoutPage& page, const std::vector<Component>& components, const Block& block) {
    const Box& r = block.reduced;
    const auto clipX = [&](int x) { return std::min(page.imageWidth, x * kReduction); };
    const auto clipY = [&](int y) { return std::min(page.imageHeight, y * kReduction); };
    // Full-page rows (columns) of the components that reach an edge.
    const auto rowHasText = [&](int y, auto reaches) {
        for (const int m : block.members) {
            const Box& b = components[m].box;
            if (reaches(b) && clipX(b.right) > clipX(b.left) && RowHasInk(page.rows[y], clipX(b.left), clipX(b.right)))
                return true;
        }
        return false;
    };
    const auto columnHasText = [&](int x, auto reaches) {
        const int byte = x >> 3;
        const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
        for (const int m : block.members) {
            const Box& b = components[m].box;
            if (!reaches(b)) continue;
            for (int y = clipY(b.top); y < clipY(b.bottom); ++y) {
                if (page.rows[y][byte] & bit) return true;
            }
        }
        return false;
    };
    Rect rect{clipX(r.left), clipY(r.top), clipX(r.right), clipY(r.bottom)};
    const auto atTop = [&](const Box& b) { return b.top == r.top; };
    const auto atBottom = [&](const Box& b) { return b.bottom == r.bottom; };
    const auto atLeft = [&](const Box& b) { return b.left == r.left; };
    const auto atRight = [&](const Box& b) { return b.right == r.right; };
    // The reduced edge pixel holds ink from one of its kReduction page rows
    // (columns), so each search ends inside it.
    for (int y = rect.top; y < std::min(rect.bottom, clipY(r.top + 1)); ++y) {
        if (rowHasText(y, atTop)) { rect.top = y; break; }
    }
    for (int y = rect.bottom - 1; y >= std::max(rect.top, clipY(r.bottom - 1)); --y) {
        if (rowHasText(y, atBottom)) { rect.bottom = y + 1; break; }
    }
    for (int x = rect.left; x < std::min(rect.right, clipX(r.left + 1)); ++x) {
        if (columnHasText(x, atLeft)) { rect.left = x; break; }
    }
    for (int x = rect.right - 1; x >= std::max(rect.left, clipX(r.right - 1)); --x) {
        if (columnHasText(x, atRight)) { rect.right = x + 1; break; }
    }
    return rect;
}

}  // namespace vorudizo::layout
