/*
 * Answers line searches for one box, running the line finder only when no earlier result still
 * holds. A call takes back the caller's array, tries it, then the slots, and only then searches. A
 * match compares the rectangle and erasure count, not the box or axis, so one object must serve a
 * single box. Each array has one owner, the caller or a slot.
 */
#include "lines/box_searches.h"

#include <algorithm>

#include "base/memory.h"
#include "lines/line_finding.h"
#include "lines/rules.h"

namespace vorudizo {
namespace {

bool SameRect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool Search(RegionContext* ctx, const SplitAxis& axis, ProfileEntry* profile, const LineBox& box, const Rect& rect,
            LineBox** found, int* k) {
    if (axis.vertical) {
        // Cleared for the whole box across, since an earlier search may have left values there.
        std::fill(profile, profile + (box.right - box.left), ProfileEntry{});
        BuildColumnProfileReversed(ctx->rows, profile, rect);
        return FindColumnsByRuns(ctx, profile, box.right, box.left, found, k) == RECOG_OK;
    }
    std::fill(profile, profile + (box.bottom - box.top), ProfileEntry{});
    BuildRowProfile(ctx->rows, profile, rect, (ctx->imageWidth + 7) / 8);
    return FindLinesByRuns(ctx, profile, box.top, box.bottom, found, k) == RECOG_OK;
}

}  // namespace

BoxSearches::~BoxSearches() {
    for (Slot& slot : slots_) GateRelease(slot.lines);
}

bool BoxSearches::Find(RegionContext* ctx, const SplitAxis& axis, ProfileEntry* profile, const LineBox& box,
                       const Rect& rect, LineBox** found, int* k) {
    const std::uint64_t erasures = RuleErasures();
    const auto answers = [&](const Slot& slot) {
        return slot.lines != nullptr && slot.clean && slot.erasures == erasures && SameRect(slot.rect, rect);
    };
    // The previous answer, when the caller still holds it, is kept too;
    // anything else it holds was not handed out here and goes.
    Slot previous{};
    if (*found != nullptr && *found == handed_.lines) {
        previous = handed_;
    } else {
        GateRelease(*found);
    }
    *found = nullptr;
    *k = 0;
    Slot* hit = nullptr;
    for (Slot& slot : slots_) {
        if (answers(slot)) hit = &slot;
    }
    if (answers(previous)) {
        handed_ = previous;
    } else if (hit != nullptr) {
        handed_ = *hit;
        *hit = previous;
    } else {
        // Cleared before the search: the old array passes to a slot, and a failure must not leave
        // it recorded as the caller's.
        handed_ = Slot{};
        Keep(previous);
        if (!Search(ctx, axis, profile, box, rect, found, k)) return false;
        // An erasure during the search, say from 4 to 5, makes `clean` false, so this result is
        // never reused.
        handed_ = Slot{rect, *found, *k, RuleErasures() == erasures, RuleErasures()};
    }
    *found = handed_.lines;
    *k = handed_.count;
    return true;
}

// The new slot takes the place of the oldest one.
void BoxSearches::Keep(const Slot& slot) {
    if (slot.lines == nullptr) return;
    // Released first, because the shift below overwrites the last slot's pointer.
    GateRelease(slots_[kSlots - 1].lines);
    for (int i = kSlots - 1; i > 0; --i) slots_[i] = slots_[i - 1];
    slots_[0] = slot;
}

}  // namespace vorudizo
