// Result delivery: which waiting entries go out after a line, how each kind
// of entry turns into callbacks (candidate lists, marks, notices, silence),
// the wrap from 199 to 0, and the flush of code that appends entries itself.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/region_context.h"
#include "pipeline/delivery.h"
#include "recording_host.h"

namespace vorudizo {
namespace {

using test::HostEvent;
using test::RecordingHost;

struct Ring {
    std::vector<ResultItem> slots = std::vector<ResultItem>(kRingSlots);
    RegionContext ctx{};
    Ring() { ctx.ring = slots.data(); }

    // Appends an entry of `kind` at ringWrite with code `code` and box left = code.
    ResultItem& Add(int kind, std::uint16_t code = 0x4E00) {
        ResultItem& item = slots[ctx.ringWrite];
        std::memset(&item, 0, sizeof item);
        item.kind = kind;
        item.codes[0] = code;
        item.codes[1] = 0xFFFF;
        item.box = {code, 1, code + 10, 11};
        ctx.ringWrite = NextSlot(ctx.ringWrite);
        return item;
    }
};

TEST(DeliveryBoundary, HoldsBackTheNewestEntryUnlessItIsKind5Or6) {
    struct Case {
        int newestKind;
        bool allGo;
    };
    const Case cases[] = {{ResultChar, false}, {ResultMark, false}, {ResultFlush, true},
                          {ResultBare, true},  {ResultSilent, false}, {ResultBareGroup, false}};
    for (const auto& c : cases) {
        Ring r;
        r.Add(ResultChar);
        r.Add(c.newestKind);
        EXPECT_EQ(DeliveryBoundary(&r.ctx), c.allGo ? 2 : 1) << "newest kind " << c.newestKind;
    }
    Ring empty;
    empty.ctx.ringRead = empty.ctx.ringWrite = 57;
    EXPECT_EQ(DeliveryBoundary(&empty.ctx), 57);
    Ring wrapped;  // the newest entry sits in slot 199
    wrapped.ctx.ringRead = wrapped.ctx.ringWrite = 198;
    wrapped.Add(ResultChar);
    wrapped.Add(ResultBare);
    EXPECT_EQ(wrapped.ctx.ringWrite, 0);
    EXPECT_EQ(DeliveryBoundary(&wrapped.ctx), 0);
}

TEST(DeliverResults, HeldBackMarkGoesOutWithTheNextDelivery) {
    Ring r;
    RecordingHost host;
    const ProgressCallbacks cb = host.Callbacks();
    r.Add(ResultChar);
    r.Add(ResultMark);
    DeliverResults(&r.ctx, DeliveryBoundary(&r.ctx), cb);
    EXPECT_EQ(host.Sequence(), "C");
    EXPECT_EQ(r.ctx.ringRead, 1);
    r.Add(ResultChar);
    DeliverResults(&r.ctx, r.ctx.ringWrite, cb);
    EXPECT_EQ(host.Sequence(), "C M C");
    EXPECT_EQ(r.ctx.ringRead, 3);
}

TEST(DeliverResults, CandidateListOfOneCharacterEndsAtFFFF) {
    Ring r;
    RecordingHost host;
    ResultItem& item = r.Add(ResultChar, 0x3131);
    item.codes[1] = 0xFFFF;
    item.codes[2] = 0x1234;  // after the end: must not appear
    item.scores[0] = 0x0117;  // only the low byte counts
    item.scores[2] = 40;
    item.tag = 0xDEADBEEF;
    ResultItem& alt = r.Add(ResultCharAlt, 0x3042);
    alt.codes[1] = 0x3044;
    alt.codes[2] = 0xFFFF;
    alt.scores[0] = 10;
    alt.scores[1] = 20;
    DeliverResults(&r.ctx, r.ctx.ringWrite, host.Callbacks());
    const auto chars = host.Of(HostEvent::Char);
    ASSERT_EQ(chars.size(), 2u);
    const CandidateList& a = chars[0].candidates;
    EXPECT_EQ(chars[0].code, 0x3131);
    EXPECT_EQ(chars[0].charFlag, 1);
    EXPECT_EQ(chars[0].tag, 0xDEADBEEFu);
    EXPECT_EQ(chars[0].extra, r.slots[0].extra);
    EXPECT_EQ(chars[0].zero, 0);
    const std::uint16_t wantCodes[5] = {0x3131, 0, 0, 0, 0};
    const std::uint8_t wantScores[5] = {0x17, 255, 255, 255, 255};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(a.codes[k], wantCodes[k]) << k;
        EXPECT_EQ(a.scores[k], wantScores[k]) << k;
    }
    EXPECT_EQ(chars[1].charFlag, 0);
    EXPECT_EQ(chars[1].candidates.codes[1], 0x3044);
    EXPECT_EQ(chars[1].candidates.scores[1], 20);
    EXPECT_EQ(chars[1].candidates.codes[2], 0);
    EXPECT_EQ(chars[1].candidates.scores[2], 255);
    EXPECT_EQ(chars[1].a, 0x3042);
    EXPECT_EQ(chars[1].d, 11);
}

TEST(DeliverResults, GroupEntryGivesEachCharacterItsOwnCandidates) {
    // Two characters, candidates stored by rank: A1 B1 A2 B2, then 0.
    Ring r;
    RecordingHost host;
    ResultItem& item = r.Add(ResultGroup);
    item.charCount = 2;
    const std::uint16_t codes[] = {0xA1, 0xB1, 0xA2, 0xB2, 0, 0};
    std::memcpy(item.codes, codes, sizeof codes);
    const std::uint16_t scores[] = {11, 21, 12, 22};
    std::memcpy(item.scores, scores, sizeof scores);
    std::memset(item.extra, 0x5A, sizeof item.extra);
    DeliverResults(&r.ctx, r.ctx.ringWrite, host.Callbacks());
    const auto chars = host.Of(HostEvent::Char);
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0].code, 0xA1);
    EXPECT_EQ(chars[0].candidates.codes[0], 0xA1);
    EXPECT_EQ(chars[0].candidates.codes[1], 0xA2);
    EXPECT_EQ(chars[0].candidates.codes[2], 0);
    EXPECT_EQ(chars[0].candidates.scores[1], 12);
    EXPECT_EQ(chars[1].code, 0xB1);
    EXPECT_EQ(chars[1].candidates.codes[1], 0xB2);
    EXPECT_EQ(chars[1].candidates.scores[0], 21);
    EXPECT_EQ(r.slots[0].extra[0], 0) << "extra is cleared for each character";
}

TEST(DeliverResults, GroupEntryReadsNoCodeBeyondItsOwnSlots) {
    // A count of 40 would put candidate k of character j at codes[40 k + j],
    // far past the entry; only the first 32 characters can be named at all,
    // each with its first-rank code only.
    Ring r;
    RecordingHost host;
    ResultItem& item = r.Add(ResultGroup);
    item.charCount = 40;
    for (int j = 0; j < 32; ++j) item.codes[j] = static_cast<std::uint16_t>(0x100 + j);
    ResultItem& bare = r.Add(ResultBareGroup);
    bare.charCount = 1000;
    for (int j = 0; j < 32; ++j) bare.codes[j] = static_cast<std::uint16_t>(0x200 + j);
    DeliverResults(&r.ctx, r.ctx.ringWrite, host.Callbacks());
    const auto chars = host.Of(HostEvent::Char);
    ASSERT_EQ(chars.size(), 64u);
    EXPECT_EQ(chars[31].code, 0x11F);
    EXPECT_EQ(chars[31].candidates.codes[1], 0);
    EXPECT_EQ(chars[63].code, 0x21F);
}

TEST(DeliverResults, KindTable) {
    // What each kind delivers, with a notice on every entry.
    struct Case {
        int kind;
        unsigned outputMode;
        const char* sequence;
    };
    const Case cases[] = {
        {ResultChar, 0, "N C"},  {ResultChar, 2, "N"},      {ResultCharAlt, 2, "N C"},
        {ResultFlush, 0, "N"},   {ResultBare, 0, "N C"},    {ResultSilent, 0, ""},
        {ResultMark, 0, "N M"},  {ResultBareGroup, 0, "N C C C"}, {ResultGroup, 0, "N C C C"},
        {0, 0, "N"},             {42, 0, "N"},
    };
    for (const auto& c : cases) {
        Ring r;
        RecordingHost host;
        r.ctx.outputMode = c.outputMode;
        ResultItem& item = r.Add(c.kind, 0x30A2);
        item.notice = -3;
        item.charCount = 3;
        item.codes[1] = 0x30A4;
        item.codes[2] = 0x30A6;
        DeliverResults(&r.ctx, r.ctx.ringWrite, host.Callbacks());
        EXPECT_EQ(host.Sequence(), c.sequence) << "kind " << c.kind << " mode " << c.outputMode;
        if (c.kind != ResultSilent && !host.events().empty()) {
            EXPECT_EQ(host.events()[0].code, -3);
        }
    }
}

TEST(DeliverResults, BareEntriesGetOneCandidateOfScoreZeroAndClearedExtra) {
    Ring r;
    RecordingHost host;
    ResultItem& bare = r.Add(ResultBare, 0x3001);
    std::memset(bare.extra, 0x77, sizeof bare.extra);
    ResultItem& group = r.Add(ResultBareGroup);
    group.charCount = 2;
    group.codes[0] = 0x41;
    group.codes[1] = 0x42;
    std::memset(group.extra, 0x77, sizeof group.extra);
    DeliverResults(&r.ctx, r.ctx.ringWrite, host.Callbacks());
    const auto chars = host.Of(HostEvent::Char);
    ASSERT_EQ(chars.size(), 3u);
    const std::uint16_t want[] = {0x3001, 0x41, 0x42};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chars[i].code, want[i]);
        EXPECT_EQ(chars[i].candidates.codes[0], want[i]);
        EXPECT_EQ(chars[i].candidates.scores[0], 0);
        EXPECT_EQ(chars[i].candidates.codes[1], 0);
        EXPECT_EQ(chars[i].candidates.scores[4], 255);
        EXPECT_EQ(chars[i].charFlag, 1);
    }
    EXPECT_EQ(r.slots[0].extra[191], 0);
    EXPECT_EQ(r.slots[1].extra[0], 0);

    // With no onChar the extra block is cleared all the same.
    Ring quiet;
    ResultItem& q = quiet.Add(ResultBare);
    std::memset(q.extra, 0x77, sizeof q.extra);
    DeliverResults(&quiet.ctx, quiet.ctx.ringWrite, ProgressCallbacks{});
    EXPECT_EQ(quiet.slots[0].extra[5], 0);
}

TEST(DeliverResults, MarkValuesAreSignExtended) {
    Ring r;
    RecordingHost host;
    ResultItem& mark = r.Add(ResultMark);
    const std::int16_t values[] = {-5, 300, 32767, -32768};
    std::memcpy(mark.scores, values, sizeof values);
    DeliverResults(&r.ctx, r.ctx.ringWrite, host.Callbacks());
    const auto marks = host.Of(HostEvent::Mark);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].a, -5);
    EXPECT_EQ(marks[0].b, 300);
    EXPECT_EQ(marks[0].c, 32767);
    EXPECT_EQ(marks[0].d, -32768);
}

// The 16-bit values stand for the numbers nearest the region's middle, so
// a line box on a page or region past 32,767 pixels comes out whole.
TEST(DeliverResults, MarkValuesAreTheBoxNearestTheRegion) {
    struct Case {
        Rect region;
        std::vector<int> box;  // as the line lies on the page
    };
    const Case cases[] = {
        {{0, 0, 40010, 40}, {5, 5, 40005, 35}},
        {{0, 0, 65535, 65535}, {0, 32768, 65535, 65535}},
        {{50000, 70000, 51000, 71000}, {50010, 70020, 50990, 70100}},
        {{100, 100, 300, 300}, {90, 95, 310, 320}},  // a little past the region
    };
    for (const Case& c : cases) {
        Ring r;
        r.ctx.region = c.region;
        RecordingHost host;
        ResultItem& mark = r.Add(ResultMark);
        std::int16_t values[4];
        for (int i = 0; i < 4; ++i) values[i] = static_cast<std::int16_t>(c.box[i]);
        std::memcpy(mark.scores, values, sizeof values);
        DeliverResults(&r.ctx, r.ctx.ringWrite, host.Callbacks());
        const auto marks = host.Of(HostEvent::Mark);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ((std::vector<int>{marks[0].a, marks[0].b, marks[0].c, marks[0].d}), c.box) << c.region.right;
    }
}

TEST(DeliverResults, WrapsFrom199To0) {
    Ring r;
    RecordingHost host;
    r.ctx.ringRead = r.ctx.ringWrite = 198;
    for (std::uint16_t code : {0x10, 0x11, 0x12, 0x13}) r.Add(ResultChar, code);
    EXPECT_EQ(r.ctx.ringWrite, 2);
    DeliverResults(&r.ctx, 2, host.Callbacks());
    const auto chars = host.Of(HostEvent::Char);
    ASSERT_EQ(chars.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(chars[i].code, 0x10 + i);
    EXPECT_EQ(r.ctx.ringRead, 2);
    DeliverResults(&r.ctx, 2, host.Callbacks());  // nothing waits: no callback
    EXPECT_EQ(host.events().size(), 4u);
}

TEST(AdvanceRingWrite, FlushesAFullRingAndWraps) {
    // From ringRead 0 the ring fills at ringWrite 200: everything but the
    // newest entry goes out, and ringWrite wraps to 0.
    Ring r;
    RecordingHost host;
    const ProgressCallbacks cb = host.Callbacks();
    for (int i = 0; i < kRingSlots; ++i) {
        ResultItem& item = r.slots[r.ctx.ringWrite];
        std::memset(&item, 0, sizeof item);
        item.kind = ResultChar;
        item.codes[0] = static_cast<std::uint16_t>(i);
        item.codes[1] = 0xFFFF;
        AdvanceRingWrite(&r.ctx, cb);
        if (i < kRingSlots - 1) {
            EXPECT_TRUE(host.events().empty()) << i;
        }
    }
    EXPECT_EQ(host.Of(HostEvent::Char).size(), 199u);
    EXPECT_EQ(r.ctx.ringRead, 199);
    EXPECT_EQ(r.ctx.ringWrite, 0);

    // A newest entry of kind 6 lets all 200 go; the ring is then empty.
    Ring all;
    RecordingHost host2;
    for (int i = 0; i < kRingSlots; ++i) {
        all.slots[all.ctx.ringWrite].kind = i == kRingSlots - 1 ? ResultBare : ResultMark;
        AdvanceRingWrite(&all.ctx, host2.Callbacks());
    }
    EXPECT_EQ(host2.events().size(), 200u);
    EXPECT_EQ(all.ctx.ringRead, 0);
    EXPECT_EQ(all.ctx.ringWrite, 0);

    // Elsewhere the ring is full when ringWrite reaches ringRead - 1.
    Ring mid;
    RecordingHost host3;
    mid.ctx.ringRead = mid.ctx.ringWrite = 50;
    for (int i = 0; i < 198; ++i) {
        mid.slots[mid.ctx.ringWrite].kind = ResultMark;
        AdvanceRingWrite(&mid.ctx, host3.Callbacks());
    }
    EXPECT_TRUE(host3.events().empty());
    mid.slots[mid.ctx.ringWrite].kind = ResultMark;
    AdvanceRingWrite(&mid.ctx, host3.Callbacks());
    EXPECT_EQ(mid.ctx.ringWrite, 49);
    EXPECT_EQ(host3.events().size(), 198u);
    EXPECT_EQ(mid.ctx.ringRead, 48);
}

// A call's ring is not zero-filled when allocated: before a line is
// recognised the slots the cut library may write (its mark and one per
// segment) are cleared, never a waiting entry nor more than the free slots,
// and a slot this call has cleared or written once is left as it is.
TEST(RingClearance, ClearsTheSlotsALineMayWriteAndNothingElse) {
    struct Case {
        const char* what;
        int read, write, segments;
        int cleared;  // the clearance so far; -1 for none
        int first, end;  // slots expected cleared, [first, end)
    };
    const Case cases[] = {
        {"fresh ring", 0, 0, 3, 0, 0, 4},
        {"behind waiting entries", 10, 15, 2, 15, 15, 18},
        {"only the free slots", 20, 17, 5, 17, 17, 19},
        {"up to slot 199, the wrapped ones were written before", 190, 195, 10, 195, 195, 200},
        {"slots cleared before stay", 0, 5, 3, 50, 5, 5},
        {"without a clearance from ringWrite on", 0, 5, 2, -1, 5, 8},
    };
    for (const Case& c : cases) {
        Ring r;
        std::memset(r.slots.data(), 0xAB, sizeof(ResultItem) * kRingSlots);
        r.ctx.ringRead = c.read;
        r.ctx.ringWrite = c.write;
        r.ctx.segmentCount = c.segments;
        RingClearance clearance;
        clearance.cleared = c.cleared;
        ClearRingForLine(&r.ctx, c.cleared < 0 ? nullptr : &clearance);
        for (int slot = 0; slot < kRingSlots; ++slot) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(&r.slots[slot]);
            const bool zero = bytes[0] == 0 && std::memcmp(bytes, bytes + 1, sizeof(ResultItem) - 1) == 0;
            const bool untouched = bytes[0] == 0xAB && std::memcmp(bytes, bytes + 1, sizeof(ResultItem) - 1) == 0;
            if (slot >= c.first && slot < c.end) {
                EXPECT_TRUE(zero) << c.what << ": slot " << slot;
            } else {
                EXPECT_TRUE(untouched) << c.what << ": slot " << slot;
            }
        }
        if (c.cleared >= 0) {
            EXPECT_GE(clearance.cleared, c.end) << c.what;
        }
    }
}

}  // namespace
}  // namespace vorudizo
