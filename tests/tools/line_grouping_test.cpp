// How the tool groups the characters of a region call into lines: a line
// mark opens a line, the characters after it are its own, and characters
// before any mark make one line whose box is their union.
#include <gtest/gtest.h>

#include "page_recognition.h"

namespace vorudizo::test {
namespace {

using cli::CharResult;
using cli::LineCollector;

CharResult Char(int l, int t, int r, int b) {
    CharResult c;
    c.box = Rect{l, t, r, b};
    c.code = 0x3013;
    return c;
}

void ExpectBox(const Rect& box, int l, int t, int r, int b) {
    EXPECT_EQ(box.left, l);
    EXPECT_EQ(box.top, t);
    EXPECT_EQ(box.right, r);
    EXPECT_EQ(box.bottom, b);
}

TEST(LineCollector, EachMarkOpensALineThatKeepsTheMarkBox) {
    LineCollector lines;
    lines.OnMark(Rect{0, 0, 100, 20});
    lines.OnChar(Char(0, 2, 10, 18));
    lines.OnChar(Char(12, 2, 22, 18));
    lines.OnMark(Rect{0, 30, 100, 50});  // the mark's box stands even if wider than its characters
    lines.OnChar(Char(5, 31, 15, 49));
    lines.OnMark(Rect{0, 60, 100, 80});  // a line without characters is still a line
    const auto result = lines.TakeLines();
    ASSERT_EQ(result.size(), 3u);
    ExpectBox(result[0].box, 0, 0, 100, 20);
    EXPECT_EQ(result[0].chars.size(), 2u);
    ExpectBox(result[1].box, 0, 30, 100, 50);
    EXPECT_EQ(result[1].chars.size(), 1u);
    EXPECT_TRUE(result[2].chars.empty());
}

TEST(LineCollector, CharactersBeforeAnyMarkFormALineOfTheirUnion) {
    LineCollector lines;
    lines.OnChar(Char(20, 5, 30, 15));
    lines.OnChar(Char(2, 8, 12, 25));
    lines.OnMark(Rect{0, 40, 50, 60});
    lines.OnChar(Char(1, 41, 9, 59));
    const auto result = lines.TakeLines();
    ASSERT_EQ(result.size(), 2u);
    ExpectBox(result[0].box, 2, 5, 30, 25);
    EXPECT_EQ(result[0].chars.size(), 2u);
    ExpectBox(result[1].box, 0, 40, 50, 60);
    EXPECT_EQ(result[1].chars.size(), 1u);
}

TEST(LineCollector, NoticesAreKeptInOrder) {
    LineCollector lines;
    lines.OnNotice(1);
    lines.OnNotice(7);
    EXPECT_EQ(lines.TakeNotices(), (std::vector<int>{1, 7}));
    EXPECT_TRUE(lines.TakeLines().empty());
}

}  // namespace
}  // namespace vorudizo::test
