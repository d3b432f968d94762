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
class LineCollector {
public:
    void OnMark(const Rect& box);
    void OnChar(CharResult ch);
    void OnNotice(int notice) { notices_.push_back(notice); }

    std::vector<LineResult> TakeLines() { return std::move(lines_); }
    std::vector<int> TakeNotices() { return std::move(notices_); }

private:
    std::vector<LineResult> lines_;
    std::vector<int> notices_;
    bool openedByMark_ = false;  // whether lines_.back() came from a mark
};

// Runs one call of the library over `rect` of the page (which it may change)
// and collects what it delivered. The caller keeps rect inside the page.
RegionResult RecogniseRegion(PackedPage* page, const Rect& rect, int direction, CallMode mode);

// Half-open union of two boxes.
Rect UnionBox(const Rect& a, const Rect& b);

}  // namespace vorudizo::cli

#endif
