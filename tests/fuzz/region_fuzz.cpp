// Fuzz target over the region calls, with the library's code linked
// statically and the stand-in cut and form libraries. The input decodes into
// a page (size and pixels, drawn as blocks and rules or given as raw bytes),
// a region that may reach past the page, a direction, a mode pair, a
// progress call at which the host cancels and an allocation request that
// fails. The callbacks and the checks after the call hold what a host may
// rely on; any breach aborts, so libFuzzer keeps the input:
// - the status is one of the documented ones;
// - every character and line box lies inside the page and the clipped region;
// - progress runs stage 0 once first, stage 1 with values rising up to the
//   stage-0 total, stage 2 once last on success; nothing follows a
//   cancellation, and a cancelled call returns 15;
// - no pixel outside the clipped region changes;
// - an empty region or an unknown mode pair calls nothing;
// - nothing the call allocated is left behind.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/memory.h"
#include "direvadi.h"
#include "vorudizo.h"

namespace {

constexpr int kMaxSide = 720;  // pixels; from 500 on, lines are found by their pitch

// Reads the input front to back; past its end every byte is 0.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    int Word() { return Byte() | (Byte() << 8); }
    bool Empty() const { return at >= size; }
};

[[noreturn]] void Breach(const char* what) {
    std::fprintf(stderr, "host contract breached: %s\n", what);
    std::abort();
}

void Require(bool ok, const char* what) {
    if (!ok) Breach(what);
}

struct Page {
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    std::vector<std::uint8_t> bits;
    std::vector<std::uint8_t*> rows;

    Page(int w, int h) : width(w), height(h), rowBytes((w + 7) / 8) {
        bits.assign(static_cast<std::size_t>(rowBytes) * h, 0);
        for (int y = 0; y < h; ++y) rows.push_back(bits.data() + static_cast<std::size_t>(rowBytes) * y);
    }
    bool Ink(int x, int y) const { return (rows[y][x >> 3] & (0x80 >> (x & 7))) != 0; }
    void Fill(int x0, int y0, int x1, int y1) {
        for (int y = y0 < 0 ? 0 : y0; y < y1 && y < height; ++y)
            for (int x = x0 < 0 ? 0 : x0; x < x1 && x < width; ++x) rows[y][x >> 3] |= 0x80 >> (x & 7);
    }
};

// Blocks of text-like size in rows or columns, rules, and single pixels,
// so that the fuzzer reaches lines, splits and rules from few bytes.
void DrawShapes(Page& page, Input& in) {
    while (!in.Empty()) {
        const int kind = in.Byte() % 4;
        const int x = in.Word() % page.width;
        const int y = in.Word() % page.height;
        const std::uint8_t p = in.Byte();
        const std::uint8_t q = in.Byte();
        const int a = 1 + p % 64;
        switch (kind) {
        case 0:  // a run of 1 + q % 16 blocks a x a along a row (column), a step apart,
        case 1: {  // now and then underlined or overlined
            const int blocks = 1 + q % 16;
            const int step = a + 1 + in.Byte() % 16;
            const std::uint8_t extra = in.Byte();
            // Slanted runs of blocks, or straight ones with rules.
            const int slant = (extra & 3) == 0 ? static_cast<std::int8_t>(extra) / 16 : 0;
            for (int i = 0; i < blocks; ++i) {
                if (kind == 0) {
                    page.Fill(x + i * step, y + i * slant, x + i * step + a, y + i * slant + a);
                } else {
                    page.Fill(x + i * slant, y + i * step, x + i * slant + a, y + i * step + a);
                }
            }
            const int along = blocks * step + (extra >> 2) % 8 * 8;  // the rule may run on past the blocks
            const int thick = 1 + (extra >> 5) % 3;
            if ((extra & 1) != 0) page.Fill(x - 2, y + a - 1, x + along, y + a - 1 + thick);
            if ((extra & 2) != 0) page.Fill(x - 2, y - thick + 1, x + along, y + 1);
            break;
        }
        case 2:  // a rule across (p even) or down the page, 1 to 4 pixels thick
            if (p % 2 == 0) {
                page.Fill(0, y, page.width, y + 1 + q % 4);
            } else {
                page.Fill(x, 0, x + 1 + q % 4, page.height);
            }
            break;
        default:  // a small mark
            page.Fill(x, y, x + 1 + p % 6, y + 1 + q % 6);
            break;
        }
    }
}

enum Event { Progress, Char, Mark, Notice };

struct Host {
    const Page* page;
    Rect clipped;
    int cancelAt;  // progress call (0-based) that answers 0; -1 none
    int progressCalls = 0;
    int stage = -1;  // last stage seen
    int total = -1;  // stage 0's value
    int lastDone = 0;
    bool cancelled = false;
    bool finished = false;
    bool any = false;

    void Saw(Event e) {
        any = true;
        Require(!cancelled, "a callback after the host cancelled");
        Require(!finished, "a callback after stage 2");
        Require(e == Progress || stage >= 0, "a result before stage 0");
    }
    void CheckBox(int left, int top, int right, int bottom, const char* what) {
        Require(left <= right && top <= bottom, what);
        Require(left >= clipped.left && top >= clipped.top && right <= clipped.right && bottom <= clipped.bottom, what);
        Require(left >= 0 && top >= 0 && right <= page->width && bottom <= page->height, what);
    }
};

int OnProgress(int stage, int value, void* user) {
    Host& h = *static_cast<Host*>(user);
    h.Saw(Progress);
    switch (stage) {
    case RECOG_STAGE_START:
        Require(h.stage == -1, "stage 0 not first or twice");
        Require(value >= 0, "stage 0 with a negative total");
        h.total = value;
        break;
    case RECOG_STAGE_LINE_DONE:
        Require(h.stage >= 0, "stage 1 before stage 0");
        Require(value >= h.lastDone && value >= 1 && value <= (h.total > 0 ? h.total : 1), "stage 1 value out of order");
        h.lastDone = value;
        break;
    case RECOG_STAGE_FINISHED:
        Require(h.stage >= 0 && value == 0, "stage 2 before stage 0 or with a value");
        h.finished = true;
        break;
    default:
        Breach("an unknown progress stage");
    }
    h.stage = stage;
    const bool cancel = h.progressCalls++ == h.cancelAt && stage != RECOG_STAGE_FINISHED;
    if (cancel) h.cancelled = true;
    return cancel ? 0 : 1;
}

void OnMark(int a, int b, int c, int d, void* user) {
    Host& h = *static_cast<Host*>(user);
    h.Saw(Mark);
    h.CheckBox(a, b, c, d, "a line box outside the page or region");
}

void OnNotice(int, void* user) { static_cast<Host*>(user)->Saw(Notice); }

void OnChar(int, int left, int top, int right, int bottom, const CandidateList* list, const std::uint8_t* extra, int,
            int zero, void* user, std::uint32_t) {
    Host& h = *static_cast<Host*>(user);
    h.Saw(Char);
    Require(list != nullptr && extra != nullptr && zero == 0, "onChar arguments");
    h.CheckBox(left, top, right, bottom, "a character box outside the page or region");
}

bool Documented(int status) {
    switch (status) {
    case RECOG_OK:
    case RECOG_ANALYSIS_FAILED:
    case RECOG_NO_LINE_CLASS:
    case RECOG_TOO_MANY_LINES:
    case RECOG_NO_MEMORY:
    case RECOG_CANCELLED:
    case RECOG_BAD_REQUEST:
    case RECOG_REGION_TOO_LARGE:
    case DIREVADI_STATUS_BAD_INDEX:
    case DIREVADI_STATUS_RING_FULL:
        return true;
    default:
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartParams start = {sizeof(StartParams), 0, DIREVADI_ENGINE_GETA};
    return RecogStart(&start) == RECOG_OK ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    // Mostly small pages, which run fast; now and then one up to kMaxSide.
    const bool large = (in.Byte() & 1) != 0;
    const int width = 1 + (large ? in.Word() % kMaxSide : in.Byte());
    const int height = 1 + (large ? in.Word() % kMaxSide : in.Byte());
    // Edges from 40 pixels before the page to 40 past it.
    Rect region;
    region.left = in.Word() % (width + 81) - 40;
    region.top = in.Word() % (height + 81) - 40;
    region.right = in.Word() % (width + 81) - 40;
    region.bottom = in.Word() % (height + 81) - 40;
    const std::uint8_t flags = in.Byte();
    const bool wholePage = (flags & 1) != 0;
    if (wholePage) region = Rect{0, 0, width, height};
    const int modes[][2] = {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0}};
    const int* mode = modes[((flags >> 1) & 7) % 6];
    // Directions 0 and 1 mostly; now and then another low byte or high bits.
    const std::uint8_t d = in.Byte();
    const int direction = d < 240 ? (d & 1) | ((d & 2) ? 0x100 : 0) : d;
    const int cancelAt = (flags & 0x80) != 0 ? in.Byte() % 32 : -1;
    // Now and then one allocation request of the call fails.
    const std::int64_t failRequest = (flags & 0x20) != 0 ? in.Byte() : -1;

    Page page(width, height);
    if ((flags & 0x40) != 0) {
        for (std::uint8_t& byte : page.bits) byte = in.Byte();
    } else {
        DrawShapes(page, in);
    }
    const std::vector<std::uint8_t> before = page.bits;

    Host host;
    host.page = &page;
    host.cancelAt = cancelAt;
    host.clipped = Rect{region.left < 0 ? 0 : region.left, region.top < 0 ? 0 : region.top,
                        region.right > width ? width : region.right, region.bottom > height ? height : region.bottom};
    const bool empty = host.clipped.left >= host.clipped.right || host.clipped.top >= host.clipped.bottom;

    RegionRequest request;
    std::memset(&request, 0, sizeof request);
    request.imageWidth = width;
    request.imageHeight = height;
    request.rows = page.rows.data();
    request.region = region;
    request.direction = direction;
    request.callbacks.userData = &host;
    request.callbacks.onProgress = OnProgress;
    request.callbacks.onMark = OnMark;
    request.callbacks.onNotice = OnNotice;
    request.callbacks.onChar = OnChar;

    const bool known = (mode[0] == 0 && mode[1] == 0) || mode[0] == 1;
    vorudizo::gate::Reset();
    vorudizo::gate::FailRequest(failRequest);
    const std::int64_t liveBefore = vorudizo::gate::LiveBlocks();
    // An unknown pair must not even look at the request.
    const int status = known ? RecogOneRegionEx(&request, mode[0], mode[1]) : RecogOneRegionEx(nullptr, mode[0], mode[1]);
    vorudizo::gate::Reset();
    Require(vorudizo::gate::LiveBlocks() == liveBefore, "a block left allocated");

    Require(Documented(status), "an undocumented status");
    if (!known || empty) Require(status == RECOG_OK && !host.any, "an empty region or unknown mode did something");
    // An unknown direction builds the context (whose ring may be refused) and runs nothing.
    if (known && mode[0] == 0 && (direction & 0xFF) > 1 && !empty) {
        Require((status == RECOG_OK || (status == RECOG_NO_MEMORY && failRequest >= 0)) && !host.any,
                "an unknown direction did something");
    }
    if (status == RECOG_NO_MEMORY) Require(failRequest >= 0, "4 without a failed allocation");
    if (host.cancelled) Require(status == RECOG_CANCELLED, "a cancelled call that did not return 15");
    if (status == RECOG_CANCELLED) Require(host.cancelled, "15 without a cancellation");
    if (status == RECOG_OK && host.any) Require(host.finished, "success without stage 2");
    if (status != RECOG_OK) Require(!host.finished, "stage 2 on a failed call");

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool inside = !empty && x >= host.clipped.left && x < host.clipped.right && y >= host.clipped.top &&
                                y < host.clipped.bottom;
            const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
            const std::size_t at = static_cast<std::size_t>(page.rowBytes) * y + (x >> 3);
            if (!inside && ((page.bits[at] ^ before[at]) & mask) != 0) Breach("a pixel outside the region changed");
        }
    }
    return 0;
}
