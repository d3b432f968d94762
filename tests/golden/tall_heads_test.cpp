// Whole regions through the shared library with the stand-in cut library: a
// drop cap two lines tall (in one piece, in two with the blank between
// them on the gap between the lines, or in three short pieces side by side
// that lie on the gap's middle, or as a stroke across the gap with a dot
// beside it, or as a roof over a body, each the size of
// a drawing), or a bracket stretched over two lines with its
// closing twin after them (also hairline ones whose tips the print broke
// off), in regions under and over 500 rows (columns), in
// both directions, also with the first line running on beside the closing
// bracket. The tall character is a line of its own with its own box, no
// other line reaches into it (but the one running on), and no character is
// lost. And the first characters of two lines side by side, with no blank
// entry between those of one line, are no head.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "page_image.h"
#include "page_recognition.h"
#include "vorudizo.h"

namespace vorudizo::golden {
namespace {

constexpr int kMargin = 30;
constexpr int kChars = 10;  // characters of a full line

enum class Head { DropCap, TwoPieces, Scattered, Dotted, Roofed, Brackets };

struct TallCase {
    const char* what;
    int direction;
    int lines;  // 5: a region under 500 rows (columns); 12: over
    Head head;
    // Character cell, pixels. Small print lies far below the start value of
    // the character size, nearer to which the heads are.
    int size = 30;
    int across = 0;  // pixels across the lines at least (paper after the last line)
    int inkTenths = 10;  // share of the cell across the line that a glyph fills
    // The first line runs on beside the closing bracket with a small mark
    // (a comma) in the bracket's rows (columns); the bracket reaches only a
    // third into that line, apart from the mark.
    bool runOn = false;
    // Hairline brackets as print breaks them: a blank entry across the
    // stroke next to each arm parts the arms from the stroke.
    bool broken = false;
};

// Draws in writing coordinates: `along` the line, `across` the lines (down
// the page, or leftward from the right edge in vertical text).
struct Drawer {
    cli::PackedPage page;
    bool vertical;

    Drawer(int along, int across, bool v)
        : page(v ? across : along, v ? along : across), vertical(v) {}

    void Set(int along, int across, bool ink = true) {
        if (vertical) {
            page.set(page.width() - 1 - across, along, ink);
        } else {
            page.set(along, across, ink);
        }
    }
    void Clear(int along0, int across0, int along1, int across1) {
        for (int a = along0; a < along1; ++a)
            for (int c = across0; c < across1; ++c) Set(a, c, false);
    }
    void Fill(int along0, int across0, int along1, int across1) {
        for (int a = along0; a < along1; ++a)
            for (int c = across0; c < across1; ++c) Set(a, c);
    }
    // The page box of the writing-coordinate box [along0, along1) x [across0, across1).
    Rect Box(int along0, int across0, int along1, int across1) const {
        if (vertical) return Rect{page.width() - across1, along0, page.width() - across0, along1};
        return Rect{along0, across0, along1, across1};
    }
    // An open box with a bar and a stem: a character whose every row and
    // column holds ink.
    void Character(int along, int across, int w, int h) {
        const int s = std::max(2, std::min(w, h) / 9);
        Fill(along, across, along + w, across + s);
        Fill(along, across + h - s, along + w, across + h);
        Fill(along, across, along + s, across + h);
        Fill(along + w - s, across, along + w, across + h);
        Fill(along, across + h / 2, along + w, across + h / 2 + s);
    }
    // A character whose every entry along holds ink but whose first entry
    // (a stem in the middle) touches nothing of the last entry (two feet at
    // the ends) of one set just before it: set `size` apart, such
    // characters leave no blank entry between them and stand apart.
    void Abutting(int along, int across, int size) {
        const int middle = across + size / 2;
        Fill(along, middle - 1, along + 3, middle + 1);
        Character(along + 3, across, size - 6, size);
        Fill(along + size - 3, across, along + size, across + 4);
        Fill(along + size - 3, across + size - 4, along + size, across + size);
    }
    // A bracket stretched across: a 3-pixel stroke with arms of 3 pixels at
    // both ends, toward `inside` (+1: along the line, -1: back).
    void Bracket(int stroke, int across, int w, int h, int inside) {
        Fill(stroke, across, stroke + 3, across + h);
        const int lo = inside > 0 ? stroke : stroke + 3 - w;
        Fill(lo, across, lo + w, across + 3);
        Fill(lo, across + h - 3, lo + w, across + h);
    }
};

bool Overlaps(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Show(const Rect& r) {
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "]";
}

class TallHeads : public ::testing::TestWithParam<TallCase> {};

TEST_P(TallHeads, TallCharacterIsALineOfItsOwnAndTheTwoLinesKeepTheirBoxes) {
    const TallCase& c = GetParam();
    const bool vertical = c.direction == RECOG_VERTICAL;
    const int size = c.size;
    const int advance = c.size * 6 / 5;  // pixels from one character to the next
    const int pitch = c.size * 8 / 5;    // pixels from one line to the next
    const int span = 2 * size + (pitch - size);  // two lines and the gap between
    Drawer d(2 * kMargin + (kChars + 2) * advance, std::max(2 * kMargin + c.lines * pitch, c.across), vertical);
    std::vector<Rect> tall;
    int drawn = 0;
    int start = kMargin;  // where the two lines beside the head start
    if (c.head == Head::DropCap) {
        d.Character(kMargin, kMargin, span, span);
        tall.push_back(d.Box(kMargin, kMargin, kMargin + span, kMargin + span));
        start = kMargin + span + 12;
    } else if (c.head == Head::TwoPieces) {
        // Each piece lies in the rows (columns) of one line, as the parts of
        // 吾 or こ set two lines tall do: the run scan parts them.
        const int inset = 3;
        d.Character(kMargin, kMargin + inset, span, size - 2 * inset);
        d.Character(kMargin, kMargin + pitch + inset, span, size - 2 * inset);
        tall.push_back(d.Box(kMargin, kMargin + inset, kMargin + span, kMargin + pitch + size - inset));
        start = kMargin + span + 12;
    } else if (c.head == Head::Roofed) {
        // A roof over a body, apart from it, as 全 or 金 has, from the first
        // line's top to the second line's foot; the text is set at 2/3 of
        // its cells, so that either part spans over 3 sizes of the text
        // along and 1 1/2 across: the size of a drawing, but one that opens
        // its lines.
        const int head = pitch + size * 2 / 3;
        const int roof = head / 2;
        d.Fill(kMargin, kMargin, kMargin + head, kMargin + 4);
        d.Fill(kMargin, kMargin, kMargin + 4, kMargin + roof);
        d.Fill(kMargin + head - 4, kMargin, kMargin + head, kMargin + roof);
        // The body as 王 draws it: three bars on a stem (an open box would
        // be taken for a frame).
        const int body = kMargin + roof + 2;
        const int bottom = kMargin + head;
        d.Fill(kMargin + head / 2 - 2, body, kMargin + head / 2 + 2, bottom);
        for (const int bar : {body, (body + bottom) / 2 - 2, bottom - 4}) d.Fill(kMargin, bar, kMargin + head, bar + 4);
        tall.push_back(d.Box(kMargin, kMargin, kMargin + head, bottom));
        start = kMargin + head + 12;
    } else if (c.head == Head::Dotted) {
        // A wide stroke across the gap under a bar it does not touch, and a
        // dot beside it in the gap and the second line, as ふ has: the
        // stroke alone is no cell, the dot no character of the lines.
        const int gapEnd = kMargin + pitch;
        d.Fill(kMargin, kMargin + 4, kMargin + 40, kMargin + 8);
        d.Fill(kMargin + 16, kMargin + 9, kMargin + 22, kMargin + span - 8);
        d.Fill(kMargin, kMargin + span - 12, kMargin + 40, kMargin + span - 8);
        d.Fill(kMargin + 50, gapEnd - 12, kMargin + 62, gapEnd + 17);
        tall.push_back(d.Box(kMargin, kMargin + 4, kMargin + 62, kMargin + span - 8));
        start = kMargin + 62 + 12;
    } else if (c.head == Head::Scattered) {
        // Three pieces side by side, as the hook and dots of ふ set two
        // lines tall: a stroke from the first line into the second, a blot
        // in the gap reaching into the second line, a stroke from the first
        // line into the gap. Only the first crosses the gap, none runs
        // along for longer than a character; each holds ink on the gap's
        // middle, where no character of the lines reaches.
        const int gapEnd = kMargin + pitch;  // first entry of the second line
        d.Fill(kMargin, kMargin + 4, kMargin + 10, kMargin + span - 8);
        d.Fill(kMargin + 20, gapEnd - 16, kMargin + 32, gapEnd + 12);
        d.Fill(kMargin + 58, kMargin + 10, kMargin + 70, gapEnd - 3);
        tall.push_back(d.Box(kMargin, kMargin + 4, kMargin + 70, kMargin + span - 8));
        start = kMargin + 70 + 12;
    } else {
        d.Bracket(kMargin, kMargin, 12, span, 1);
        if (c.broken) {
            d.Clear(kMargin, kMargin + 3, kMargin + 3, kMargin + 4);
            d.Clear(kMargin, kMargin + span - 4, kMargin + 3, kMargin + span - 3);
        }
        tall.push_back(d.Box(kMargin, kMargin, kMargin + 12, kMargin + span));
        start = kMargin + 12 + 8;
    }
    ++drawn;
    int end = 0;
    for (int l = 0; l < c.lines; ++l) {
        const int from = l < 2 ? start : kMargin;
        const int count = l < 2 ? kChars - 2 : kChars - (l * 3) % 4;
        for (int i = 0; i < count; ++i) {
            if (c.head == Head::Roofed) {
                d.Character(from + i * advance, kMargin + l * pitch, size * 2 / 3, size * 2 / 3);
            } else {
                d.Character(from + i * advance, kMargin + l * pitch, size - (i % 3), size * c.inkTenths / 10);
            }
        }
        drawn += count;
        if (l < 2) end = std::max(end, from + count * advance);
    }
    if (c.head == Head::Brackets) {
        const int reach = c.runOn ? kMargin + 2 * size / 3 : kMargin;
        d.Bracket(end + 12 - 3, reach, 12, kMargin + span - reach, -1);
        if (c.broken) {
            d.Clear(end + 9, reach + 3, end + 12, reach + 4);
            d.Clear(end + 9, kMargin + span - 4, end + 12, kMargin + span - 3);
        }
        tall.push_back(d.Box(end, reach, end + 12, kMargin + span));
        ++drawn;
    }
    Rect comma{};
    if (c.runOn) {
        const int side = size / 2;
        d.Fill(end + 4, kMargin, end + 4 + side, kMargin + side);
        comma = d.Box(end + 4, kMargin, end + 4 + side, kMargin + side);
        ++drawn;
    }

    // The line running on shares the closing mark's rows (columns) and
    // takes the comma beside it.
    const auto holdsComma = [&](const cli::LineResult& line) {
        return line.box.left <= comma.left && line.box.top <= comma.top && line.box.right >= comma.right &&
               line.box.bottom >= comma.bottom && line.chars.size() > 1;
    };
    cli::PackedPage page = d.page;
    const cli::RegionResult result =
        cli::RecogniseRegion(&page, Rect{0, 0, page.width(), page.height()}, c.direction, cli::CallMode::Region);
    ASSERT_EQ(result.status, RECOG_OK);
    int delivered = 0;
    for (const cli::LineResult& line : result.lines) delivered += static_cast<int>(line.chars.size());
    EXPECT_EQ(delivered, drawn) << "no character is lost or cut";
    for (const Rect& mark : tall) {
        int own = 0;
        for (const cli::LineResult& line : result.lines) {
            if (line.box.left == mark.left && line.box.top == mark.top && line.box.right == mark.right &&
                line.box.bottom == mark.bottom) {
                ++own;
                EXPECT_EQ(line.chars.size(), 1u);
            } else if (!c.runOn || !holdsComma(line)) {
                EXPECT_FALSE(Overlaps(line.box, mark)) << Show(line.box) << " reaches into " << Show(mark);
            }
        }
        EXPECT_EQ(own, 1) << "a line of its own for " << Show(mark);
    }
    if (c.runOn) {
        EXPECT_TRUE(std::any_of(result.lines.begin(), result.lines.end(), holdsComma)) << "a line takes " << Show(comma);
    }
    EXPECT_EQ(result.lines.size(), static_cast<std::size_t>(c.lines) + tall.size());
}

const TallCase kCases[] = {
    {"h_dropcap_runs", RECOG_HORIZONTAL, 5, Head::DropCap},   {"h_dropcap_pitch", RECOG_HORIZONTAL, 12, Head::DropCap},
    {"v_dropcap_runs", RECOG_VERTICAL, 5, Head::DropCap},     {"v_dropcap_pitch", RECOG_VERTICAL, 12, Head::DropCap},
    {"h_two_pieces_runs", RECOG_HORIZONTAL, 5, Head::TwoPieces},
    {"h_two_pieces_pitch", RECOG_HORIZONTAL, 12, Head::TwoPieces},
    {"v_two_pieces_runs", RECOG_VERTICAL, 5, Head::TwoPieces},
    {"v_two_pieces_pitch", RECOG_VERTICAL, 12, Head::TwoPieces},
    {"h_scattered_runs", RECOG_HORIZONTAL, 5, Head::Scattered},
    {"h_scattered_pitch", RECOG_HORIZONTAL, 12, Head::Scattered},
    {"v_scattered_runs", RECOG_VERTICAL, 5, Head::Scattered},
    {"v_scattered_pitch", RECOG_VERTICAL, 12, Head::Scattered},
    {"h_dotted_runs", RECOG_HORIZONTAL, 5, Head::Dotted},
    {"h_dotted_pitch", RECOG_HORIZONTAL, 12, Head::Dotted},
    {"v_dotted_runs", RECOG_VERTICAL, 5, Head::Dotted},
    {"v_dotted_pitch", RECOG_VERTICAL, 12, Head::Dotted},
    {"h_roofed_runs", RECOG_HORIZONTAL, 5, Head::Roofed},
    {"h_roofed_pitch", RECOG_HORIZONTAL, 12, Head::Roofed},
    {"v_roofed_runs", RECOG_VERTICAL, 5, Head::Roofed},
    {"v_roofed_pitch", RECOG_VERTICAL, 12, Head::Roofed},
    {"h_brackets_runs", RECOG_HORIZONTAL, 5, Head::Brackets}, {"h_brackets_pitch", RECOG_HORIZONTAL, 12, Head::Brackets},
    {"v_brackets_runs", RECOG_VERTICAL, 5, Head::Brackets},   {"v_brackets_pitch", RECOG_VERTICAL, 12, Head::Brackets},
    // Small print whose glyphs fill nine tenths of the cell, as printed type
    // does: the two brackets are then nearer the start value of the
    // character size than the text is.
    {"h_small_brackets_pitch", RECOG_HORIZONTAL, 7, Head::Brackets, 18, 540, 9},
    {"v_small_brackets_pitch", RECOG_VERTICAL, 7, Head::Brackets, 18, 540, 9},
    {"h_brackets_run_on_runs", RECOG_HORIZONTAL, 5, Head::Brackets, 30, 0, 10, true},
    {"h_brackets_run_on_pitch", RECOG_HORIZONTAL, 12, Head::Brackets, 30, 0, 10, true},
    {"v_brackets_run_on_runs", RECOG_VERTICAL, 5, Head::Brackets, 30, 0, 10, true},
    {"v_brackets_run_on_pitch", RECOG_VERTICAL, 12, Head::Brackets, 30, 0, 10, true},
    {"h_broken_brackets_runs", RECOG_HORIZONTAL, 5, Head::Brackets, 30, 0, 10, false, true},
    {"h_broken_brackets_pitch", RECOG_HORIZONTAL, 12, Head::Brackets, 30, 0, 10, false, true},
    {"v_broken_brackets_runs", RECOG_VERTICAL, 5, Head::Brackets, 30, 0, 10, false, true},
    {"v_broken_brackets_pitch", RECOG_VERTICAL, 12, Head::Brackets, 30, 0, 10, false, true},
};

INSTANTIATE_TEST_SUITE_P(Regions, TallHeads, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.what); });

class FirstCharacters : public ::testing::TestWithParam<TallCase> {};

// The first line is set in groups of three characters that leave no blank
// entry between them, the second as usual; the blank after each group
// meets the second line's blank, so the first characters of both lines make
// one segment across the two, about as long along as it is across. That
// is no head: every line comes out whole, and no line lies across two.
TEST_P(FirstCharacters, OfTwoLinesSideBySideAreNoHead) {
    const TallCase& c = GetParam();
    const bool vertical = c.direction == RECOG_VERTICAL;
    const int size = c.size;
    const int advance = size * 6 / 5;
    const int pitch = size * 8 / 5;
    const int groups = 3;
    Drawer d(2 * kMargin + groups * 3 * advance, 2 * kMargin + c.lines * pitch, vertical);
    std::vector<Rect> truth;
    for (int l = 0; l < c.lines; ++l) {
        const int across = kMargin + l * pitch;
        for (int i = 0; i < groups * 3; ++i) {
            // The line's last character is a plain one: the feet of the
            // other kind, 3 entries at its very end, are a tail that the
            // box of a horizontal line leaves out.
            if (l == 0 && i + 1 < groups * 3) {
                d.Abutting(kMargin + (i / 3) * 3 * advance + (i % 3) * size, across, size);
            } else {
                const int along = l == 0 ? kMargin + (i / 3) * 3 * advance + (i % 3) * size : kMargin + i * advance;
                d.Character(along, across, size, size);
            }
        }
        const int end = l == 0 ? kMargin + (groups - 1) * 3 * advance + 3 * size : kMargin + 8 * advance + size;
        truth.push_back(d.Box(kMargin, across, end, across + size));
    }

    cli::PackedPage page = d.page;
    const cli::RegionResult result =
        cli::RecogniseRegion(&page, Rect{0, 0, page.width(), page.height()}, c.direction, cli::CallMode::Region);
    ASSERT_EQ(result.status, RECOG_OK);
    std::vector<Rect> boxes;
    for (const cli::LineResult& line : result.lines) boxes.push_back(line.box);
    ASSERT_EQ(boxes.size(), truth.size());
    for (std::size_t i = 0; i < truth.size(); ++i) {
        EXPECT_TRUE(boxes[i].left == truth[i].left && boxes[i].top == truth[i].top &&
                    boxes[i].right == truth[i].right && boxes[i].bottom == truth[i].bottom)
            << "line " << i << ": " << Show(boxes[i]) << ", drawn " << Show(truth[i]);
    }
}

// Lines of horizontal text 4 rows apart, as slanted lines stand near their
// start; the second line's first character sits 6 rows higher than its
// line, into the gap, and the first line's first character, beside it,
// ends well above the gap: together they are one segment across both
// lines, narrow enough for a bracket and inked over the gap's few rows. No
// stroke runs from inside one line into the other, so it is no head: there
// are as many lines as drawn, every character is delivered, and no line
// lies across two.
class NarrowGap : public ::testing::TestWithParam<TallCase> {};

TEST_P(NarrowGap, FirstCharactersThatMeetInOneSegmentAreNoHead) {
    const TallCase& c = GetParam();
    const bool vertical = c.direction == RECOG_VERTICAL;
    const int size = c.size;
    const int advance = size * 6 / 5;
    const int pitch = size + 4;
    const int textStart = kMargin + 2 * size;
    Drawer d(textStart + 8 * advance + kMargin, 2 * kMargin + c.lines * pitch, vertical);
    int drawn = 0;
    for (int l = 0; l < c.lines; ++l) {
        for (int i = 0; i < 8; ++i) d.Character(textStart + i * advance, kMargin + l * pitch, size, size);
        drawn += 8;
    }
    d.Fill(kMargin + size / 2 - 1, kMargin, kMargin + size, kMargin + 2 * size / 3);
    d.Fill(kMargin, kMargin + pitch - 6, kMargin + size / 2 + 1, kMargin + pitch + size);
    drawn += 2;

    cli::PackedPage page = d.page;
    const cli::RegionResult result =
        cli::RecogniseRegion(&page, Rect{0, 0, page.width(), page.height()}, c.direction, cli::CallMode::Region);
    ASSERT_EQ(result.status, RECOG_OK);
    int delivered = 0;
    for (const cli::LineResult& line : result.lines) delivered += static_cast<int>(line.chars.size());
    EXPECT_EQ(delivered, drawn) << "no character is lost or cut";
    ASSERT_EQ(result.lines.size(), static_cast<std::size_t>(c.lines));
    const Rect first = d.Box(textStart, kMargin + size / 2, textStart + 1, kMargin + size / 2 + 1);
    const Rect second = d.Box(textStart, kMargin + pitch + size / 2, textStart + 1, kMargin + pitch + size / 2 + 1);
    for (const cli::LineResult& line : result.lines)
        EXPECT_FALSE(Overlaps(line.box, first) && Overlaps(line.box, second)) << Show(line.box) << " lies across two lines";
}

const TallCase kSideBySide[] = {
    {"h_runs", RECOG_HORIZONTAL, 5, Head::DropCap},
    {"h_pitch", RECOG_HORIZONTAL, 12, Head::DropCap},
    {"v_runs", RECOG_VERTICAL, 5, Head::DropCap},
    {"v_pitch", RECOG_VERTICAL, 12, Head::DropCap},
};

INSTANTIATE_TEST_SUITE_P(Regions, FirstCharacters, ::testing::ValuesIn(kSideBySide),
                         [](const auto& info) { return std::string(info.param.what); });

const TallCase kNarrowGap[] = {
    {"h_runs", RECOG_HORIZONTAL, 5, Head::DropCap},
    {"h_pitch", RECOG_HORIZONTAL, 12, Head::DropCap},
};

INSTANTIATE_TEST_SUITE_P(Regions, NarrowGap, ::testing::ValuesIn(kNarrowGap),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace vorudizo::golden

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    StartParams params = {sizeof(StartParams), 0, 0};
    if (RecogStart(&params) != RECOG_OK) {
        std::fprintf(stderr, "RecogStart failed\n");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    RecogEnd();
    return result;
}
