// Component boxes by border tracing, and the rectangle tools around it:
// erasing a rectangle, saving its pixels and writing them back.
#include "components/components.h"

#include <cassert>
#include <cstddef>
#include <cstring>

#include "base/memory.h"
#include "bitimage/bit_tables.h"

namespace vorudizo {
namespace {

// Direction codes 1..8 of the tracer, y growing downwards: west, south-west,
// south, south-east, east, north-east, north, north-west. Adding 1 turns by
// 45 degrees from west towards south. Index 0 is unused.
constexpr int kDirectionCount = 8;
constexpr int kStepX[kDirectionCount + 1] = {0, -1, -1, 0, 1, 1, 1, 0, -1};
constexpr int kStepY[kDirectionCount + 1] = {0, 0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kWest = 1;
constexpr int kSouth = 3;

// The direction `turns` steps of 45 degrees on from d, in 1..8.
int Turn(int d, int turns) { return (d - 1 + turns) % kDirectionCount + 1; }


// An ink pixel with at least one background neighbour. The neighbours are
// read only for ink, so a candidate on the blank ring costs one read.
bool IsBorderPixel(Rows rows, int x, int y) {
    if (!PixelIsInk(rows, x, y)) return false;
    for (int d = 1; d <= kDirectionCount; ++d) {
        if (!PixelIsInk(rows, x + kStepX[d], y + kStepY[d])) return true;
    }
    return false;
}

// The rightmost ink pixel of the topmost row of rect that holds ink.
bool FindStartByRows(Rows rows, const Rect& rect, int* startX, int* startY) {
    const int a = rect.left >> 3;
    const int b = rect.right >> 3;
    for (int y = rect.top; y < rect.bottom; ++y) {
        const std::uint8_t* row = rows[y];
        int at = -1;
        std::uint8_t byte = 0;
        if (a == b) {
            byte = static_cast<std::uint8_t>(row[a] & HeadMask[rect.left & 7] & TailMask[rect.right & 7]);
            if (byte != 0) at = a;
        } else {
            if ((rect.right & 7) != 0) {
                byte = static_cast<std::uint8_t>(row[b] & TailMask[rect.right & 7]);
                if (byte != 0) at = b;
            }
            for (int i = b - 1; at < 0 && i > a; --i) {
                byte = row[i];
                if (byte != 0) at = i;
            }
            if (at < 0) {
                byte = static_cast<std::uint8_t>(row[a] & HeadMask[rect.left & 7]);
                if (byte != 0) at = a;
            }
        }
        if (at >= 0) {
            *startX = 8 * at + 7 - TrailingBlank[byte];
            *startY = y;
            return true;
        }
    }
    return false;
}

// The topmost ink pixel of the leftmost column of rect that holds ink.
bool FindStartByColumns(Rows rows, const Rect& rect, int* startX, int* startY) {
    for (int x = rect.left; x < rect.right; ++x) {
        for (int y = rect.top; y < rect.bottom; ++y) {
            if (PixelIsInk(rows, x, y)) {
                *startX = x;
                *startY = y;
                return true;
            }
        }
    }
    return false;
}

void Widen(Rect* box, int x, int y) {
    if (y < box->top) box->top = y;
    if (y > box->bottom) box->bottom = y;
    if (x < box->left) box->left = x;
    if (x > box->right) box->right = x;
}

}  // namespace

int TraceComponentBox(bool isHorizontal, Rows rows, Rect rect, Rect* box) {
    assert(box != nullptr);
    if (rect.left >= rect.right || rect.top >= rect.bottom) return 0;
    // The blank ring around rect is read, so it must exist.
    assert(rect.left >= 1 && rect.top >= 1);

    int x = 0;
    int y = 0;
    const bool found = isHorizontal ? FindStartByRows(rows, rect, &x, &y) : FindStartByColumns(rows, rect, &x, &y);
    if (!found) return 0;

    // Inclusive edges while tracing.
    Rect traced = {x, y, x, y};
    // The first step looks along the start's own row and below it
    // (vertical text: its own column and to the right of it), where the
    // component can still continue.
    const int firstDirection = isHorizontal ? kWest : kSouth;
    constexpr int kFirstCandidates = 4;
    int d1 = 0;
    for (int i = 0; i < kFirstCandidates && d1 == 0; ++i) {
        const int d = firstDirection + i;
        if (IsBorderPixel(rows, x + kStepX[d], y + kStepY[d])) d1 = d;
    }
    if (d1 == 0) {
        *box = Rect{x, y, x + 1, y + 1};
        return 1;
    }
    const int x1 = x + kStepX[d1];
    const int y1 = y + kStepY[d1];

    // Each state (position, arrival direction) of a trace that returns to
    // its first step is visited once, and every position lies in rect, so a
    // trace longer than this cycles without returning and is cut off there.
    const long long maxSteps = static_cast<long long>(kDirectionCount) * (rect.right - rect.left) *
                               (rect.bottom - rect.top);
    // Neighbours tried from a position reached with direction d, as turns
    // from d; straight back (4 turns) is taken untested when none is border.
    constexpr int kSweep[] = {5, 6, 7, 0, 1, 2, 3};
    constexpr int kBack = 4;
    int px = x1;
    int py = y1;
    int d = d1;
    for (long long step = 0; step < maxSteps; ++step) {
        int next = 0;
        for (const int turns : kSweep) {
            const int c = Turn(d, turns);
            if (IsBorderPixel(rows, px + kStepX[c], py + kStepY[c])) {
                next = c;
                break;
            }
        }
        if (next == 0) next = Turn(d, kBack);
        px += kStepX[next];
        py += kStepY[next];
        d = next;
        if (px == x1 && py == y1 && d == d1) break;
        assert(px >= rect.left && px < rect.right && py >= rect.top && py < rect.bottom);
        Widen(&traced, px, py);
    }
    *box = Rect{traced.left, traced.top, traced.right + 1, traced.bottom + 1};
    return 1;
}

void ClearRect(Rows rows, const Rect& rect) {
    assert(rect.left <= rect.right && rect.top <= rect.bottom);
    if (rect.left >= rect.right) return;
    const int a = rect.left >> 3;
    const int b = rect.right >> 3;
    for (int y = rect.top; y < rect.bottom; ++y) {
        std::uint8_t* row = rows[y];
        if (a == b) {
            row[a] &= static_cast<std::uint8_t>(HeadMask[rect.right & 7] | TailMask[rect.left & 7]);
            continue;
        }
        row[a] &= TailMask[rect.left & 7];
        if (b > a + 1) std::memset(row + a + 1, 0, static_cast<std::size_t>(b - a - 1));
        if ((rect.right & 7) != 0) row[b] &= HeadMask[rect.right & 7];
    }
}

int SaveRect(Rows rows, const Rect& rect, SavedRect* saved) {
    assert(saved != nullptr);
    assert(rect.left <= rect.right && rect.top <= rect.bottom);
    const int height = rect.bottom - rect.top;
    const int a = rect.left >> 3;
    const int b = rect.right >> 3;
    const std::size_t rowBytes = static_cast<std::size_t>(b - a + 1);
    const std::size_t tableBytes = sizeof(std::uint8_t*) * static_cast<std::size_t>(height);
    void* block = GateAllocateZeroed(tableBytes + rowBytes * static_cast<std::size_t>(height));
    if (block == nullptr) return 0;
    auto** table = static_cast<std::uint8_t**>(block);
    std::uint8_t* copy = static_cast<std::uint8_t*>(block) + tableBytes;
    const bool empty = rect.left >= rect.right;
    for (int i = 0; i < height; ++i, copy += rowBytes) {
        table[i] = copy;
        // An empty span names no byte, and its byte may lie past the row.
        if (empty) continue;
        const std::uint8_t* row = rows[rect.top + i];
        if (a == b) {
            copy[0] = static_cast<std::uint8_t>(row[a] & HeadMask[rect.left & 7] & TailMask[rect.right & 7]);
            continue;
        }
        copy[0] = static_cast<std::uint8_t>(row[a] & HeadMask[rect.left & 7]);
        if (b > a + 1) std::memcpy(copy + 1, row + a + 1, static_cast<std::size_t>(b - a - 1));
        if ((rect.right & 7) != 0) copy[b - a] = static_cast<std::uint8_t>(row[b] & TailMask[rect.right & 7]);
    }
    saved->block = table;
    return 1;
}

void RestoreRect(Rows rows, const Rect& rect, SavedRect* saved) {
    assert(saved != nullptr && saved->block != nullptr);
    const int a = rect.left >> 3;
    const int b = rect.right >> 3;
    if (rect.left < rect.right) {
        for (int y = rect.top; y < rect.bottom; ++y) {
            std::uint8_t* row = rows[y];
            const std::uint8_t* copy = saved->block[y - rect.top];
            // The partial bytes are ORed: inside rect only erasing is undone,
            // and the pixels beside rect in the same byte keep their value.
            row[a] |= copy[0];
            if (a == b) continue;
            if (b > a + 1) std::memcpy(row + a + 1, copy + 1, static_cast<std::size_t>(b - a - 1));
            if ((rect.right & 7) != 0) row[b] |= copy[b - a];
        }
    }
    GateRelease(saved->block);
    saved->block = nullptr;
}

}  // namespace vorudizo
