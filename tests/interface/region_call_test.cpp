// The exported calls through the static archive and the fake cut library:
// the mode table, empty regions, the request checks at the boundary, the
// single-character mode end to end with progress and cancellation, the
// start-up words, and an allocation-failure sweep.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "drawn_image.h"
#include "fake_cutlib.h"
#include "base/memory.h"
#include "recording_host.h"
#include "vorudizo.h"

namespace vorudizo {
namespace {

using test::DrawnImage;
using test::FakeCut;
using test::HostEvent;
using test::MakeRequest;
using test::RecordingHost;

// Gives each test a small drawn page and fresh shared state: the fake cut library, which records
// the calls it gets and plays back set answers, and the allocation gate, which counts requests and
// can fail a chosen one. Both are global, so a test that makes several calls resets them itself
// wherever a count or a planted failure must belong to one call. The tests then compare three
// things: the returned status, the host's event sequence, and what reached the cut library.
class RegionCallTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetFakeCut();
        gate::Reset();
        // The start words outlast a call, and one test sets the output mode to 2, which holds
        // characters back; starting with zeros keeps that out of the other tests.
        const StartParams zero = {0, 0, 0};
        RecogStart(&zero);
        // The second reset drops the load that RecogStart has just recorded, so a test that counts
        // loads sees only its own.
        test::ResetFakeCut();
    }
    // A failure planted with FailRequest must not outlast the test that set it.
    void TearDown() override { gate::Reset(); }

    // The page is 16 by 5 and its ink fills columns 3 to 8 of rows 1 to 3, so Rect{3, 1, 9, 4},
    // with right and bottom exclusive, is the tight box around it.
    DrawnImage page_{{
        "................",
        "...######.......",
        "...#....#.......",
        "...######.......",
        "................",
    }};
};

// A page of memory that faults when read: a call that must not look at
// the request gets a pointer into it.
const RegionRequest* UnreadableRequest() {
    // Mapped once and kept for the whole run; PROT_NONE makes a read of any field end the test
    // program instead of passing unnoticed.
    static void* page = mmap(nullptr, static_cast<size_t>(sysconf(_SC_PAGESIZE)), PROT_NONE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return static_cast<const RegionRequest*>(page);
}

TEST_F(RegionCallTest, UnknownModePairsReturnZeroWithoutReadingTheRequest) {
    // The known pairs are 0,0 and 1,0 and 1,1. The second flag without the first is unknown, and
    // so is a value other than 0 or 1: 2 and -1 do not count as set.
    const int pairs[][2] = {{0, 1}, {2, 0}, {1, 2}, {-1, 0}, {0, -1}};
    for (const auto& p : pairs) EXPECT_EQ(RecogOneRegionEx(UnreadableRequest(), p[0], p[1]), 0);
    EXPECT_TRUE(FakeCut().lineCalls.empty());
}

TEST_F(RegionCallTest, EmptyOrInvertedRegionReturnsZeroWithNoCallbackInEveryMode) {
    // In order: no width (5 to 5), no height (2 to 2), left beyond right (9 to 3), top beyond
    // bottom (4 to 1).
    const Rect regions[] = {{5, 1, 5, 4}, {3, 2, 9, 2}, {9, 1, 3, 4}, {3, 4, 9, 1}};
    const int modes[][2] = {{0, 0}, {1, 0}, {1, 1}};
    for (const Rect& region : regions) {
        for (const auto& m : modes) {
            RecordingHost host;
            RegionRequest request = MakeRequest(page_, region);
            request.callbacks = host.Callbacks();
            // The answer must still be 0 and not RECOG_BAD_REQUEST, so the test for an empty
            // region has to come before the check of the row table.
            request.rows = nullptr;  // an empty region needs no pixels
            EXPECT_EQ(RecogOneRegionEx(&request, m[0], m[1]), 0);
            EXPECT_TRUE(host.events().empty());
        }
    }
    EXPECT_TRUE(FakeCut().lineCalls.empty());
    // The gate was last reset before SetUp called RecogStart, so this count also covers the
    // start-up call.
    EXPECT_EQ(gate::RequestCount(), 0u) << "nothing is allocated for an empty region";
}

TEST_F(RegionCallTest, UnusableRequestsGetTheBadRequestStatus) {
    // In a known mode a null request is refused with a status, unlike an unknown mode pair, which
    // gives 0 before the pointer matters.
    EXPECT_EQ(RecogOneRegion(nullptr), RECOG_BAD_REQUEST);
    EXPECT_EQ(RecogOneRegionEx(nullptr, 1, 1), RECOG_BAD_REQUEST);

    struct Case {
        const char* what;
        int width, height;
        bool nullTable, nullRow;
    };
    const Case cases[] = {
        {"null row table", 16, 5, true, false},  {"a null row", 16, 5, false, true},
        {"zero width", 0, 5, false, false},      {"negative height", 16, -1, false, false},
        {"width whose row bytes overflow", 0x7FFFFFFF, 5, false, false},
    };
    for (const auto& c : cases) {
        DrawnImage page = page_;
        // A copy of the row pointers, so that one can be nulled while the drawing keeps its own
        // table.
        std::vector<std::uint8_t*> rows(page.rows(), page.rows() + page.height());
        if (c.nullRow) rows[4] = nullptr;
        RegionRequest request = MakeRequest(page, Rect{0, 0, 16, 5});
        // Only the request's claim changes; the drawing stays 16 by 5. A size that does not fit
        // must therefore be refused before any row is read by it.
        request.imageWidth = c.width;
        request.imageHeight = c.height;
        request.rows = c.nullTable ? nullptr : rows.data();
        RecordingHost host;
        request.callbacks = host.Callbacks();
        for (int mode = 0; mode < 3; ++mode) {
            // Modes 0, 1 and 2 become the pairs 0,0 and 1,0 and 1,1, the three known ones.
            EXPECT_EQ(RecogOneRegionEx(&request, mode > 0, mode > 1), RECOG_BAD_REQUEST) << c.what;
        }
        EXPECT_TRUE(host.events().empty()) << c.what;
    }
    EXPECT_EQ(gate::LiveBlocks(), 0);
}

// The row table is checked in blocks of pointers: a null row is found in
// every place of a table taller than a block, far from the region too.
TEST_F(RegionCallTest, ANullRowAnywhereInTheTableIsRefused) {
    DrawnImage page(16, 41);
    page.fill(3, 1, 9, 4);
    // The region covers only rows 0 to 4, so from row 5 on the null lies outside it and must be
    // refused all the same.
    for (int y = 0; y < page.height(); ++y) {
        std::vector<std::uint8_t*> rows(page.rows(), page.rows() + page.height());
        rows[y] = nullptr;
        RegionRequest request = MakeRequest(page, Rect{0, 0, 16, 5});
        request.rows = rows.data();
        RecordingHost host;
        request.callbacks = host.Callbacks();
        EXPECT_EQ(RecogOneRegion(&request), RECOG_BAD_REQUEST) << "null row " << y;
        EXPECT_TRUE(host.events().empty()) << "null row " << y;
    }
    // The counter-check: the same page and region with the full table pass, so the refusals above
    // come from the null row alone.
    RegionRequest request = MakeRequest(page, Rect{0, 0, 16, 5});
    EXPECT_EQ(RecogOneRegion(&request), RECOG_OK) << "no null row";
}

TEST_F(RegionCallTest, RegionReachingOutsideTheImageIsClippedBeforeAnyPixelIsRead) {
    RecordingHost host;
    RegionRequest request = MakeRequest(page_, Rect{-20, -7, 1000, 300});
    request.callbacks = host.Callbacks();
    ASSERT_EQ(RecogOneRegionEx(&request, 1, 1), 0);
    ASSERT_EQ(FakeCut().lineCalls.size(), 1u);
    const RegionContext& ctx = FakeCut().lineCalls[0].context;
    EXPECT_EQ(ctx.region.left, 0);
    EXPECT_EQ(ctx.region.top, 0);
    EXPECT_EQ(ctx.region.right, 16);
    EXPECT_EQ(ctx.region.bottom, 5);
    // In this mode the one segment is the region itself, so its edges show that the clipped region
    // was used, 0 to 16 and not -20 to 1000.
    const SegmentBox& box = FakeCut().lineCalls[0].segments[0];
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 16);

    // Wholly outside: empty after clipping, so 0 and nothing happens.
    RecordingHost outside;
    // Left is 40 on a page 16 wide, so nothing remains between the edges once they are clipped.
    RegionRequest far = MakeRequest(page_, Rect{40, 0, 60, 5});
    far.callbacks = outside.Callbacks();
    EXPECT_EQ(RecogOneRegionEx(&far, 1, 1), 0);
    EXPECT_TRUE(outside.events().empty());
    // Still the one call from the first half; the fake was not reset in between.
    EXPECT_EQ(FakeCut().lineCalls.size(), 1u);
}

TEST_F(RegionCallTest, SingleCharacterModeRecognisesTheRegionAsOneBox) {
    RecordingHost host;
    RegionRequest request = MakeRequest(page_, Rect{3, 1, 9, 4});
    request.callbacks = host.Callbacks();
    FakeCut().codes = {0x5B57};
    ASSERT_EQ(RecogOneRegionEx(&request, 1, 1), 0);
    // The character is delivered between the second and the third progress call.
    EXPECT_EQ(host.Sequence(), "P0:1 M P1:1 C P2:0");
    ASSERT_EQ(FakeCut().lineCalls.size(), 1u);
    const test::LineCall& call = FakeCut().lineCalls[0];
    ASSERT_EQ(call.segments.size(), 1u);
    const SegmentBox& box = call.segments[0];
    // The box is in page coordinates, not relative to the region: left is 3, not 0.
    EXPECT_EQ(box.left, 3);
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.right, 9);
    EXPECT_EQ(box.bottom, 4);
    EXPECT_EQ(box.width, 16) << "the box carries the request's image size";
    EXPECT_EQ(box.height, 5);
    EXPECT_EQ(box.gapBefore, 0);
    // The context handed to the cut library holds the starting values.
    EXPECT_EQ(call.context.flags, RunUnsettled);
    EXPECT_EQ(call.context.charSize, 38);
    EXPECT_EQ(call.context.lineGap, 18);
    EXPECT_EQ(call.context.cutParamA, 7);
    EXPECT_EQ(call.context.cutParamB, 5);
    EXPECT_EQ(call.context.ringWrite, 0);
    EXPECT_EQ(call.context.imageWidth, 16);
    EXPECT_EQ(host.Of(HostEvent::Char)[0].code, 0x5B57);
    EXPECT_EQ(gate::LiveBlocks(), 0);
}

TEST_F(RegionCallTest, CancellationAndCutLibraryFailureEndTheCall) {
    struct Case {
        int cancelAt;     // progress call that answers 0, -1 none
        int lineStatus;   // what RecogOneLine returns
        int status;
        const char* sequence;
    };
    // An answer of 0 to the first progress call stops before the cut library is reached, to the
    // second after the line is cut but before its character is delivered. A failing line status
    // such as 77 is returned unchanged, with no further callback.
    const Case cases[] = {
        {0, 0, RECOG_CANCELLED, "P0:1"},
        {1, 0, RECOG_CANCELLED, "P0:1 M P1:1"},
        {2, 0, 0, "P0:1 M P1:1 C P2:0"},  // the last progress answer is ignored
        {-1, 77, 77, "P0:1"},
    };
    for (const auto& c : cases) {
        // Clears the previous case's line hook and recorded calls, so that the count below belongs
        // to this case.
        test::ResetFakeCut();
        RecordingHost host;
        host.CancelAtProgressCall(c.cancelAt);
        if (c.lineStatus != 0) {
            const int s = c.lineStatus;
            FakeCut().recogOneLine = [s](RegionContext* ctx) {
                test::WriteLineEntries(ctx, {});
                return s;
            };
        }
        RegionRequest request = MakeRequest(page_, Rect{3, 1, 9, 4});
        request.callbacks = host.Callbacks();
        EXPECT_EQ(RecogOneRegionEx(&request, 1, 1), c.status) << c.sequence;
        EXPECT_EQ(host.Sequence(), c.sequence);
        // Only a cancel at the very first progress call keeps the cut library from being called.
        EXPECT_EQ(FakeCut().lineCalls.size(), c.cancelAt == 0 ? 0u : 1u);
        EXPECT_EQ(gate::LiveBlocks(), 0);
    }
}

TEST_F(RegionCallTest, RegionModeBuildsAndReleasesTheContextForAnyDirection) {
    for (int direction : {0, 1, 2, 0x100, 0x201}) {
        RecordingHost host;
        RegionRequest request = MakeRequest(page_, direction);
        request.callbacks = host.Callbacks();
        // Reset after the request is built, so the count below is that of the region call alone.
        gate::Reset();
        EXPECT_EQ(RecogOneRegion(&request), 0) << direction;
        EXPECT_GE(gate::RequestCount(), 1u) << "the ring is allocated";
        EXPECT_EQ(gate::LiveBlocks(), 0);
        // Only the low byte names the direction: 0x100 acts as 0 and 0x201 as 1. That leaves 2 as
        // the one value here with no callbacks, though it too returns 0 and allocates the ring.
        if ((direction & 0xFF) > 1) {
            EXPECT_TRUE(host.events().empty());
        }
    }
    RegionRequest request = MakeRequest(page_);
    gate::FailRequest(0);
    EXPECT_EQ(RecogOneRegion(&request), RECOG_NO_MEMORY);
}

TEST_F(RegionCallTest, StartUpWordsReachTheCutLibraryAndTheContext) {
    StartParams params = {12, 2, 0xABCD};
    // A load status other than 0 is handed back by RecogStart, yet the start words still take
    // effect, as the call below shows with its output mode of 2.
    FakeCut().loadStatus = 5;
    EXPECT_EQ(RecogStart(&params), 5);
    ASSERT_EQ(FakeCut().loads.size(), 1u);
    EXPECT_EQ(FakeCut().loads[0].word2, 0xABCDu);

    // outputMode 2 keeps kind-1 characters back.
    RecordingHost host;
    RegionRequest request = MakeRequest(page_, Rect{3, 1, 9, 4});
    request.callbacks = host.Callbacks();
    ASSERT_EQ(RecogOneRegionEx(&request, 1, 1), 0);
    EXPECT_EQ(FakeCut().lineCalls[0].context.outputMode, 2u);
    // The same sequence as for a delivered character, only without the C: progress goes on to its
    // last step.
    EXPECT_EQ(host.Sequence(), "P0:1 M P1:1 P2:0");

    // RecogEnd likewise returns the library's own status and hands it the three words given at the
    // start.
    FakeCut().freeStatus = 9;
    EXPECT_EQ(RecogEnd(), 9);
    ASSERT_EQ(FakeCut().frees.size(), 1u);
    EXPECT_EQ(FakeCut().frees[0].word0, 12u);
    EXPECT_EQ(FakeCut().frees[0].outputMode, 2u);
    EXPECT_EQ(FakeCut().frees[0].word2, 0xABCDu);
}

TEST_F(RegionCallTest, EveryAllocationFailureOfASingleCharacterCallGivesStatus4AndLeaksNothing) {
    // A first run without failures counts the allocations, so the loop below can fail each in
    // turn.
    RegionRequest probe = MakeRequest(page_, Rect{3, 1, 9, 4});
    gate::Reset();
    ASSERT_EQ(RecogOneRegionEx(&probe, 1, 1), 0);
    const auto requests = static_cast<std::int64_t>(gate::RequestCount());
    // Pinned because the loop expects no callback for any n; an allocation added after the first
    // progress call would break that.
    ASSERT_EQ(requests, 2) << "the ring and the one box";
    for (std::int64_t n = 0; n < requests; ++n) {
        test::ResetFakeCut();
        RecordingHost host;
        RegionRequest request = MakeRequest(page_, Rect{3, 1, 9, 4});
        request.callbacks = host.Callbacks();
        // The count starts anew right before the call, so n = 0 fails its first request and n = 1
        // its second.
        gate::Reset();
        gate::FailRequest(n);
        EXPECT_EQ(RecogOneRegionEx(&request, 1, 1), RECOG_NO_MEMORY) << n;
        EXPECT_EQ(gate::LiveBlocks(), 0) << n;
        EXPECT_TRUE(host.events().empty()) << "both allocations come before the first callback";
        EXPECT_TRUE(FakeCut().lineCalls.empty()) << n;
    }
}

}  // namespace
}  // namespace vorudizo
