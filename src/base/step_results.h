// The named answers of the analysis steps: the outcome of a step that may
// edit the line list, the slant estimate, and (in pitch/) the pitch
// estimate. A status passed up from the character-cut library travels
// apart from the outcome, so it cannot be read as "changed".
#ifndef VORUDIZO_BASE_STEP_RESULTS_H
#define VORUDIZO_BASE_STEP_RESULTS_H

#include <ostream>

namespace vorudizo {

// What a split, re-split or merge step did to the line list it was given.
class SplitOutcome {
public:
    enum class Kind { Failed, Changed, Unchanged, Passed };

    static constexpr SplitOutcome Failed() { return SplitOutcome(Kind::Failed, 0); }
    // The list changed at the examined index (the array may be new).
    static constexpr SplitOutcome Changed() { return SplitOutcome(Kind::Changed, 0); }
    static constexpr SplitOutcome Unchanged() { return SplitOutcome(Kind::Unchanged, 0); }
    // A non-zero status of the character-cut library, or of a step's own
    // memory or line finder, handed up; the list is as the step left it.
    static constexpr SplitOutcome Passed(int status) { return SplitOutcome(Kind::Passed, status); }

    constexpr Kind kind() const { return kind_; }
    constexpr bool failed() const { return kind_ == Kind::Failed; }
    constexpr bool changed() const { return kind_ == Kind::Changed; }
    constexpr bool unchanged() const { return kind_ == Kind::Unchanged; }
    constexpr bool passed() const { return kind_ == Kind::Passed; }
    // The handed-up status; 0 unless passed().
    constexpr int status() const { return status_; }

    friend constexpr bool operator==(SplitOutcome a, SplitOutcome b) {
        return a.kind_ == b.kind_ && a.status_ == b.status_;
    }
    friend constexpr bool operator!=(SplitOutcome a, SplitOutcome b) { return !(a == b); }
    friend std::ostream& operator<<(std::ostream& out, SplitOutcome o) {
        switch (o.kind_) {
        case Kind::Failed: return out << "failed";
        case Kind::Changed: return out << "changed";
        case Kind::Unchanged: return out << "unchanged";
        case Kind::Passed: return out << "passed status " << o.status_;
        }
        return out;
    }

private:
    constexpr SplitOutcome(Kind kind, int status) : kind_(kind), status_(status) {}
    Kind kind_;
    int status_;
};

// The slant of a box measured by gap tracing. The two senses keep the
// values 1 and 2 by which the straightening and the slanted tests know
// them.
enum class SlantEstimate {
    Failed = 0,  // memory was not available
    Sense1 = 1,  // rising to the right (vertical text: leaning left going down)
    Sense2 = 2,  // falling to the right
    None = 3,    // no slant found
};

constexpr bool IsSlant(SlantEstimate e) { return e == SlantEstimate::Sense1 || e == SlantEstimate::Sense2; }
constexpr int SenseNumber(SlantEstimate e) { return static_cast<int>(e); }

}  // namespace vorudizo

#endif
