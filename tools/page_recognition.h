// What one region call delivered, grouped into lines (LineCollector), and
// RecogniseRegion, which runs one call of the library on a page and times it.
#ifndef VORUDIZO_TOOLS_PAGE_RECOGNITION_H
#define VORUDIZO_TOOLS_PAGE_RECOGNITION_H

#include <cstdint>
#include <vector>

#include "page_image.h"
#include "vorudizo.h"

namespace vorudizo::cli {

enum class CallMode { Region, Line, Char };

struct Candidate {
    std::uint16_t code = 0;
    int score = 0;
};

struct CharResult {
    Rect box{};
    std::uint16_t code = 0;
    std::vector<Candidate> candidates;  // in the library's order, empty slots left out
};

struct LineResult {
    Rect box{};
    std::vector<CharResult> chars;
};

struct RegionResult {
    Rect rect{};
    int direction = RECOG_HORIZONTAL;
    bool directionFound = false;  // found from the ink, not given
    int block = 0;                // place of a found text block in the reading order, from 1
    CallMode mode = CallMode::Region;
    int status = RECOG_OK;
    double elapsedMs = 0;
    bool imageChanged = false;
    std::vector<LineResult> lines;
    std::vector<int> notices;  // non-zero notices, in delivery order
};

// Groups delivered characters into lines. Each line mark opens a line whose
// box is the mark; the characters after it belong to it. Characters that
// arrive before any mark form one leading line whose box is their union.
// The On* calls may throw std::bad_alloc; the callbacks of a region call
// catch it and cancel the call (see RecogniseRegion).
class LineCollector {
public:
    void OnMark(const Rect& box);
    void OnChar(CharResult ch);
    void OnNotice(int notice) { notices_.push_back(notice); }

    // Set by a callback that could not record what it was given; the rest
    // of the call is ignored and the next onProgress cancels it.
    bool failed = false;

    std::vector<LineResult> TakeLines() { return std::move(lines_); }
    std::vector<int> TakeNotices() { return std::move(notices_); }

private:
    std::vector<LineResult> lines_;
    std::vector<int> notices_;
    bool openedByMark_ = false;  // whether lines_.back() came from a mark
};

// Runs one call of the library over `rect` of the page (which it may change)
// and collects what it delivered. The caller keeps rect inside the page.
// Throws std::bad_alloc when memory runs out, but never through the
// library's frames: a callback that fails cancels the call through the next
// onProgress, and the exception is raised once the library has returned.
RegionResult RecogniseRegion(PackedPage* page, const Rect& rect, int direction, CallMode mode);

// Half-open union of two boxes.
Rect UnionBox(const Rect& a, const Rect& b);

// The region as the library clips it to a width x height page (empty when
// it lies wholly outside).
Rect ClipToPage(const Rect& region, int width, int height);
bool IsEmpty(const Rect& r);

}  // namespace vorudizo::cli

#endif
