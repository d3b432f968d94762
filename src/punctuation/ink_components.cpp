// Run-length labelling of a rectangle's ink components: runs joined through
// a row of labels, merges through parent links, and the final removal of
// absorbed and one-column components.
#include "punctuation/ink_components.h"

#include <cassert>
#include <climits>
#include <utility>

#include "base/memory.h"

namespace vorudizo {

namespace {

constexpr int kNoMemory = 4;
constexpr std::int32_t kEmptyCell = -1;  // a label cell no component covers

// One run of equal pixels of the row being labelled. Columns are held in 32
// bits: a page may be wider than a 16-bit column can count.
struct Run {
    std::int32_t start;
    std::int32_t length;  // pixels; 0 closes the list
    std::uint8_t value;
};

std::uint8_t PixelValue(Rows rows, int x, int y) { return PixelIsInk(rows, x, y) ? 1 : 0; }

// Cuts row y of [left, right) into runs; `runs` holds right - left + 1.
// Whole bytes that continue the current run are stepped over at once, as a
// text row is mostly blank.
void CutRowIntoRuns(Rows rows, int left, int right, int y, Run* runs) {
    const std::uint8_t* row = rows[y];
    int n = 0;
    runs[0].start = left;
    runs[0].value = PixelValue(rows, left, y);
    int x = left + 1;
    while (x < right) {
        if ((x & 7) == 0 && x + 8 <= right) {
            const std::uint8_t same = runs[n].value != 0 ? 0xFF : 0x00;
            if (row[x >> 3] == same) {
                x += 8;
                continue;
            }
        }
        const std::uint8_t v = PixelValue(rows, x, y);
        if (v != runs[n].value) {
            runs[n].length = x - runs[n].start;
            ++n;
            runs[n].start = x;
            runs[n].value = v;
        }
        ++x;
    }
    runs[n].length = right - runs[n].start;
    runs[n + 1] = Run{right, 0, 0};
}

void ClearCells(std::int32_t* cells, int n) {
    for (int i = 0; i < n; ++i) cells[i] = kEmptyCell;
}

// The component that now stands for number n. Links only ever point at a
// component that was not merged when the link was made, so chains end.
int ResolveComponent(const InkComponent* components, int n) {
    while (components[n].merged != 0) n = components[n].parent;
    return n;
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
        constexpr int kFirstRecords = 64;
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

// Labels rect into the store, stopping once `limit` components are open.
// 0 and the number kept in *count, or 4.
// Joins the run of row y (cells [first, last] of the label row) to the
// components it touches in the row above and answers the one it belongs to,
// or kEmptyCell when it touches none. The row above is read up to one cell
// past the run, and one cell before it only with `bothDiagonals`: otherwise
// a step down to the left joins, one down to the right does not.
int JoinRunAbove(InkComponent* components, std::int32_t* above, const Run& run, int first, int last, int y,
                 bool bothDiagonals) {
    const int lastColumn = run.start + run.length - 1;
    int n = kEmptyCell;
    for (int i = bothDiagonals && first > 0 ? first - 1 : first; i <= last + 1; ++i) {
        if (above[i] == kEmptyCell) continue;
        const int m = ResolveComponent(components, above[i]);
        above[i] = m;
        if (n == kEmptyCell) {
            n = m;
            InkComponent& c = components[n];
            if (run.start < c.left) c.left = run.start;
            if (lastColumn > c.right) c.right = lastColumn;
            c.bottom = y;
            ++c.runCount;
        } else if (m != n) {
            AbsorbComponent(components, n, m);
        }
    }
    return n;
}

int Label(Rows rows, const Rect& rect, ComponentStore store, int limit, int* count, int key, bool bothDiagonals) {
    const int width = rect.right - rect.left;
    if (width <= 0 || rect.bottom <= rect.top || limit == 0) {
        *count = 0;
        return 0;
    }
    const int cellCount = width + 1;  // per label row; the cell past the last column stays empty
    Run* runs = GateAllocateArray<Run>(static_cast<std::size_t>(width) + 1);
    std::int32_t* cells =
        runs != nullptr ? GateAllocateArray<std::int32_t>(2 * static_cast<std::size_t>(cellCount)) : nullptr;
    if (cells == nullptr) {
        GateRelease(runs);
        return kNoMemory;
    }
    std::int32_t* above = cells;
    std::int32_t* current = cells + cellCount;
    ClearCells(above, cellCount);

    int found = 0;
    bool full = false;
    bool failed = false;
    for (int y = rect.top; y < rect.bottom && !full && !failed; ++y) {
        CutRowIntoRuns(rows, rect.left, rect.right, y, runs);
        ClearCells(current, cellCount);
        InkComponent* components = *store.array;
        for (const Run* run = runs; run->length > 0; ++run) {
            if (run->value != key) continue;
            const int first = run->start - rect.left;
            const int last = first + run->length - 1;
            int n = JoinRunAbove(components, above, *run, first, last, y, bothDiagonals);
            if (n == kEmptyCell) {
                if (!store.Reserve(found)) {
                    failed = true;
                    break;
                }
                components = *store.array;
                n = found++;
                const int lastColumn = run->start + run->length - 1;
                components[n] = InkComponent{run->start, y, lastColumn, y, 1, n, static_cast<std::uint8_t>(key), 0};
                if (found == limit) {
                    full = true;
                    break;
                }
            }
            for (int i = first; i <= last; ++i) current[i] = n;
        }
        std::swap(above, current);
    }
    GateRelease(cells);
    GateRelease(runs);
    if (failed) return kNoMemory;

    InkComponent* components = *store.array;
    found = RemoveComponents(components, found, [](const InkComponent& c) { return c.merged != 0; });
    found = RemoveComponents(components, found, [](const InkComponent& c) { return c.right == c.left; });
    *count = found;
    return 0;
}

}  // namespace

int LabelComponents(Rows rows, const Rect& rect, InkComponent* components, int* count, int key) {
    assert(count != nullptr && *count >= 0);
    int capacity = *count;
    return Label(rows, rect, ComponentStore{&components, &capacity, false}, capacity, count, key, false);
}

int LabelComponentsGrowing(Rows rows, const Rect& rect, InkComponent** components, int* capacity, int limit,
                           int* count, int key, bool bothDiagonals) {
    assert(components != nullptr && capacity != nullptr && count != nullptr && limit >= 0);
    return Label(rows, rect, ComponentStore{components, capacity, true}, limit, count, key, bothDiagonals);
}

}  // namespace vorudizo
