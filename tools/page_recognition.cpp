// The callbacks of a region call, the grouping of characters into lines by
// the line marks, and the timing and change check around one call.
#include "page_recognition.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <utility>

namespace vorudizo::cli {

namespace {

// Runs one library call and turns its stream of callbacks into a RegionResult. RecogniseRegion
// passes its local LineCollector as userData, and the callbacks cast it back and record marks,
// notices and characters in it through Guarded. When recording runs out of memory, the failed flag
// makes OnProgress cancel the call, and RecogniseRegion throws after the library has returned.
constexpr int kCandidateSlots = 5;  // slots of a CandidateList

// Copies what it needs out of the list, so the result keeps no pointer to it. A null list gives no
// candidates; codes {A, B, 0, 0, 0} give two, and a list with all five slots filled ends at the
// loop bound.
void RecordChar(LineCollector* collector, int code, const Rect& box, const CandidateList* list) {
    CharResult ch;
    ch.box = box;
    ch.code = static_cast<std::uint16_t>(code);
    if (list != nullptr) {
        for (int k = 0; k < kCandidateSlots; ++k) {
            // An empty slot holds code 0; the list has no holes before it.
            if (list->codes[k] == 0) break;
            ch.candidates.push_back(Candidate{list->codes[k], list->scores[k]});
        }
    }
    collector->OnChar(std::move(ch));
}

// No exception may leave a callback: the library's frames cannot be unwound.
template <typename Record>
void Guarded(void* user, Record record) noexcept {
    auto* collector = static_cast<LineCollector*>(user);
    if (collector->failed) return;
    try {
        record(collector);
    } catch (const std::bad_alloc&) {
        // Only bad_alloc is turned into the flag. Any other exception would meet the noexcept and
        // end the program, so a recorder must throw nothing else.
        collector->failed = true;
    }
}

int OnProgress(int, int, void* user) { return static_cast<LineCollector*>(user)->failed ? 0 : 1; }

void OnMark(int a, int b, int c, int d, void* user) {
    Guarded(user, [&](LineCollector* collector) { collector->OnMark(Rect{a, b, c, d}); });
}

void OnNotice(int notice, void* user) {
    Guarded(user, [&](LineCollector* collector) { collector->OnNotice(notice); });
}

void OnChar(int code, int left, int top, int right, int bottom, const CandidateList* list, const std::uint8_t*, int,
            int, void* user, std::uint32_t) {
    Guarded(user, [&](LineCollector* collector) { RecordChar(collector, code, Rect{left, top, right, bottom}, list); });
}

// Line mode gives the flags (1, 0) and Char mode (1, 1), so a character call is a whole-line call
// too.
int WholeLineFlag(CallMode mode) { return mode == CallMode::Region ? 0 : 1; }
int WholeCharFlag(CallMode mode) { return mode == CallMode::Char ? 1 : 0; }

}  // namespace

// An empty box is not neutral here: a zeroed Rect would stretch the union to the origin. That is
// why a leading line starts from its first character's box.
Rect UnionBox(const Rect& a, const Rect& b) {
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// A region beyond the page comes out inverted rather than zeroed: {110, 0, 130, 20} on a page 100
// wide gives left 110 and right 100. IsEmpty therefore compares with <= instead of testing for
// equality.
Rect ClipToPage(const Rect& region, int width, int height) {
    return Rect{std::max(region.left, 0), std::max(region.top, 0), std::min(region.right, width),
                std::min(region.bottom, height)};
}

bool IsEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// A mark with no characters after it still leaves a line, with an empty chars list.
void LineCollector::OnMark(const Rect& box) {
    LineResult line;
    line.box = box;
    lines_.push_back(std::move(line));
    openedByMark_ = true;
}

void LineCollector::OnChar(CharResult ch) {
    if (lines_.empty()) {
        LineResult line;
        line.box = ch.box;
        lines_.push_back(std::move(line));
        openedByMark_ = false;
    } else if (!openedByMark_) {
        // Only a line without a mark grows; a mark's box stays as delivered even if a character
        // reaches outside it.
        lines_.back().box = UnionBox(lines_.back().box, ch.box);
    }
    lines_.back().chars.push_back(std::move(ch));
}

RegionResult RecogniseRegion(PackedPage* page, const Rect& rect, int direction, CallMode mode) {
    LineCollector collector;
    RegionRequest request;
    std::memset(&request, 0, sizeof request);
    request.imageWidth = page->width();
    request.imageHeight = page->height();
    request.rows = page->rows();
    request.region = rect;
    request.direction = direction;
    request.callbacks.userData = &collector;
    request.callbacks.onProgress = OnProgress;
    request.callbacks.onMark = OnMark;
    request.callbacks.onNotice = OnNotice;
    request.callbacks.onChar = OnChar;

    // Copied before the call, which may change the pixels, and before the clock starts, so the
    // copy is not counted in elapsedMs.
    const std::vector<std::uint8_t> before = page->bytes();
    const auto start = std::chrono::steady_clock::now();
    const int status = mode == CallMode::Region ? RecogOneRegion(&request)
                                                : RecogOneRegionEx(&request, WholeLineFlag(mode), WholeCharFlag(mode));
    const auto end = std::chrono::steady_clock::now();

    // directionFound and block keep their defaults here, since this function is not told how the
    // region was chosen.
    RegionResult result;
    result.rect = rect;
    result.direction = direction;
    result.mode = mode;
    result.status = status;
    result.elapsedMs = std::chrono::duration<double, std::milli>(end - start).count();
    // Tested whatever the status says, so a partly recorded result is never returned.
    if (collector.failed) throw std::bad_alloc();
    // Compares the whole page, not just rect.
    result.imageChanged = page->bytes() != before;
    result.lines = collector.TakeLines();
    result.notices = collector.TakeNotices();
    return result;
}

}  // namespace vorudizo::cli
