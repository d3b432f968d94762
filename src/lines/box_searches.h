// The line searches of one box of the pair re-split's box step, with the
// answers of earlier searches kept for a search of the same stretch again.
#ifndef VORUDIZO_LINES_BOX_SEARCHES_H
#define VORUDIZO_LINES_BOX_SEARCHES_H

#include <cstdint>

#include "base/line_box.h"
#include "direvadi.h"
#include "lines/profile.h"
#include "lines/split_axis.h"

namespace vorudizo {

// The box step asks the line finder about the same stretch of a box more
// than once (the lines after the head, then again as the head's first piece
// is tried). The finder reads the page and erases only the rules and
// underlines it finds, so a search that erased nothing, asked again about
// the same stretch while nothing has been erased since (RuleErasures), finds
// the same lines. Each slot holds an earlier answer the caller no longer
// uses, for such a repeat; the caller's answer is always the latest one.
// The profile a search fills is read by that search alone, so an answer
// from a slot leaves it as it is.
class BoxSearches {
public:
    BoxSearches() = default;
    BoxSearches(const BoxSearches&) = delete;
    BoxSearches& operator=(const BoxSearches&) = delete;
    ~BoxSearches();  // releases the slots, never the caller's answer

    // The lines found over `rect` across the whole of `box` (the profile
    // has room for the box across), handed over in *found, which held the
    // previous answer of this object or null (the caller may have released
    // an answer and set it to null); false when the finder failed, with
    // *found null. An answer is left unchanged until the next call.
    bool Find(RegionContext* ctx, const SplitAxis& axis, ProfileEntry* profile, const LineBox& box, const Rect& rect,
              LineBox** found, int* k);

private:
    struct Slot {
        Rect rect;
        LineBox* lines;          // owned by the slot, or the caller's once handed out
        int count;
        bool clean;              // its search erased nothing
        std::uint64_t erasures;  // RuleErasures() after its search
    };
    static constexpr int kSlots = 2;

    void Keep(const Slot& slot);

    Slot slots_[kSlots] = {};
    Slot handed_ = {};
};

}  // namespace vorudizo

#endif
