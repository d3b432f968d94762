// The box step's kept searches: a search of the same stretch of a box is
// answered from the kept lines only while no search has erased anything
// since (the form library is not asked again, and the answer is the one a
// new search gives); any other stretch, or any erasure, asks it again. No
// array is lost or freed twice, whatever the caller released.
#include <gtest/gtest.h>

#include <vector>

#include "drawn_image.h"
#include "fake_formlib.h"
#include "base/memory.h"
#include "lines/box_searches.h"
#include "lines/rules.h"

namespace vorudizo {
namespace {

using test::DrawnImage;
using test::FakeForm;

// One line of text, rows 2..11, columns 2..57: boxes 6 wide, the bottom row
// inked all along (an underline the underline check asks about).
DrawnImage UnderlinedLine() {
    DrawnImage page(60, 16);
    for (int x = 2; x + 6 <= 58; x += 8) {
        page.fill(x, 2, x + 6, 3);
        page.fill(x, 2, x + 1, 11);
        page.fill(x + 5, 2, x + 6, 11);
    }
    page.fill(2, 10, 58, 11);
    return page;
}

std::vector<LineBox> Copy(const LineBox* lines, int k) { return std::vector<LineBox>(lines, lines + k); }

bool Same(const std::vector<LineBox>& a, const std::vector<LineBox>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].left != b[i].left || a[i].top != b[i].top || a[i].right != b[i].right ||
            a[i].bottom != b[i].bottom || a[i].thickness != b[i].thickness || a[i].peakInk != b[i].peakInk)
            return false;
    }
    return true;
}

TEST(BoxSearches, ARepeatIsAnsweredFromTheKeptLinesUntilSomethingIsErased) {
    struct Case {
        const char* what;
        bool erases;           // the form library finds the underline, which is erased
        int otherLeft;         // the stretch asked about between the two asks of the first
        bool otherSearched;    // that ask goes to the form library
        bool callerReleases;   // the caller released the answer before asking again
        bool answeredAgain;    // the last ask goes to the form library
    };
    const Case cases[] = {
        {"nothing erased, another stretch between", false, 10, true, false, false},
        {"nothing erased, the caller released its answer", false, 10, true, true, false},
        {"a stretch one column off is another", false, 3, true, false, false},
        {"the same stretch three times", false, 2, false, false, false},
        {"the first search erased the underline", true, 10, true, false, true},
        {"erased, then the same stretch again", true, 2, true, false, true},
    };
    for (const Case& c : cases) {
        test::ResetFakeForm();
        const std::int64_t liveBefore = gate::LiveBlocks();
        DrawnImage page = UnderlinedLine();
        RegionContext ctx = test::MakeContext(page);
        if (c.erases) FakeForm().lines = {test::FoundLine(2, 10, 58, 11)};
        LineBox box{};
        box.left = 0;
        box.top = 0;
        box.right = 60;
        box.bottom = 16;
        std::vector<ProfileEntry> profile(16);
        const Rect first{2, 0, 58, 16};
        const Rect other{c.otherLeft, 0, 58, 16};
        {
            BoxSearches searches;
            LineBox* found = nullptr;
            int k = 0;
            ASSERT_TRUE(searches.Find(&ctx, kHorizontalSplit, profile.data(), box, first, &found, &k)) << c.what;
            ASSERT_EQ(k, 1) << c.what;
            const std::vector<LineBox> firstLines = Copy(found, k);
            const size_t afterFirst = FakeForm().detections.size();
            EXPECT_GT(afterFirst, 0u) << c.what;
            const std::uint64_t erased = RuleErasures();

            ASSERT_TRUE(searches.Find(&ctx, kHorizontalSplit, profile.data(), box, other, &found, &k)) << c.what;
            const size_t afterOther = FakeForm().detections.size();
            EXPECT_EQ(afterOther > afterFirst, c.otherSearched) << c.what;
            if (c.callerReleases) {
                GateRelease(found);
                found = nullptr;
            }

            ASSERT_TRUE(searches.Find(&ctx, kHorizontalSplit, profile.data(), box, first, &found, &k)) << c.what;
            EXPECT_EQ(FakeForm().detections.size() > afterOther, c.answeredAgain) << c.what;
            if (!c.answeredAgain) {
                EXPECT_TRUE(Same(Copy(found, k), firstLines)) << c.what;
                EXPECT_EQ(RuleErasures(), erased) << c.what;
            }
            // The same answer as a search of its own on the page as it is.
            BoxSearches fresh;
            LineBox* again = nullptr;
            int j = 0;
            ASSERT_TRUE(fresh.Find(&ctx, kHorizontalSplit, profile.data(), box, first, &again, &j)) << c.what;
            EXPECT_TRUE(Same(Copy(found, k), Copy(again, j))) << c.what;
            GateRelease(again);
            GateRelease(found);
        }
        EXPECT_EQ(gate::LiveBlocks(), liveBefore) << c.what;
    }
    test::ResetFakeForm();
}

}  // namespace
}  // namespace vorudizo
