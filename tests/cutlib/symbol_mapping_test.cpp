// The Tesseract engine's mapping of recognised symbols onto a line's
// segments, against a scripted recogniser: which segments one symbol joins,
// which segment several symbols cut, the entries' order and layout in the
// ring, what a line that reads nothing gives, and which pixels the
// recogniser is shown. Both directions.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "drawn_image.h"
#include "line_recognition.h"

namespace {

using direvadi::LineImage;
using direvadi::LineShape;
using direvadi::Symbol;
using vorudizo::test::DrawnImage;

constexpr int kAcrossTop = 10;  // every segment lies across [10, 40): charSize 30
constexpr int kAcrossEnd = 40;
constexpr int kLeadIn = 20;  // blank before the first segment, along

Symbol Read(std::initializer_list<std::uint16_t> codes, std::uint8_t firstScore = 250) {
    Symbol s;
    for (std::uint16_t c : codes) {
        s.codes[s.count] = c;
        s.scores[s.count] = static_cast<std::uint8_t>(s.count == 0 ? firstScore : 10 * s.count);
        ++s.count;
    }
    return s;
}

// A symbol with its candidates' scores as given, first reading first.
Symbol Scored(std::initializer_list<std::pair<std::uint16_t, std::uint8_t>> candidates) {
    Symbol s;
    for (const auto& [code, score] : candidates) {
        s.codes[s.count] = code;
        s.scores[s.count] = score;
        ++s.count;
    }
    return s;
}

// The symbol with a box along the line, given as a segment is.
Symbol At(Symbol s, int start, int end) {
    s.alongStart = start + kLeadIn;
    s.alongEnd = end + kLeadIn;
    return s;
}

// Reads every line as scripted: one script per way of reading.
class ScriptedRecogniser : public direvadi::LineRecogniser {
public:
    explicit ScriptedRecogniser(std::vector<Symbol> script) : scripts_{std::move(script)} {}
    explicit ScriptedRecogniser(std::vector<std::vector<Symbol>> scripts) : scripts_(std::move(scripts)) {}
    int Ways(LineShape) const override { return static_cast<int>(scripts_.size()); }
    int ReadLine(const LineImage& image, LineShape shape, int way, std::vector<Symbol>* symbols) override {
        seen = image;
        sawShape = shape;
        ++calls;
        symbols->insert(symbols->end(), scripts_[way].begin(), scripts_[way].end());
        return 0;
    }
    LineImage seen;
    LineShape sawShape = LineShape::Row;
    int calls = 0;

private:
    std::vector<std::vector<Symbol>> scripts_;
};

// A segment along the reading direction; across it fills [10, 40) unless
// told otherwise.
struct Along {
    int start, end;
    int acrossTop = kAcrossTop, acrossEnd = kAcrossEnd;
};

// A line of filled segments given along the reading direction; the page
// holds their ink, the context their boxes and a ring.
struct MappedLine {
    DrawnImage page;
    std::vector<SegmentBox> boxes;
    std::vector<ResultItem> ring = std::vector<ResultItem>(kRingSlotCount);
    RegionContext ctx{};

    MappedLine(bool vertical, const std::vector<Along>& segments) : page(vertical ? 60 : 400, vertical ? 400 : 60) {
        int previousEnd = 0;
        for (const Along& a : segments) {
            const int s = a.start + kLeadIn;
            const int e = a.end + kLeadIn;
            const int t = a.acrossTop;
            const int b2 = a.acrossEnd;
            SegmentBox b = vertical ? SegmentBox{t, s, b2, e, b2 - t, e - s, s - previousEnd}
                                    : SegmentBox{s, t, e, b2, e - s, b2 - t, s - previousEnd};
            page.fill(b.left, b.top, b.right, b.bottom);
            boxes.push_back(b);
            previousEnd = e;
        }
        ctx = vorudizo::test::MakeContext(page, vertical ? RECOG_VERTICAL : RECOG_HORIZONTAL);
        ctx.segments = boxes.data();
        ctx.segmentCount = static_cast<int>(boxes.size());
        ctx.ring = ring.data();
        ctx.charSize = kAcrossEnd - kAcrossTop;
    }
    // Entry of box i (after the line mark in slot 0).
    const ResultItem& Entry(int i) const { return ring[1 + i]; }
};

// What one box's entry must be: its kind, its characters' first codes,
// and for a kind-1 entry the boxes its character spans.
struct Expected {
    int kind;
    std::vector<std::uint16_t> codes;
    int firstBox = -1, lastBox = -1;
};

struct MappingCase {
    const char* name;
    std::vector<Along> segments;
    std::vector<Symbol> symbols;
    std::vector<Expected> entries;
};

// Full-width characters, one cell each: A is the symbol read first, and so on.
constexpr std::uint16_t A = u'あ', B = u'い', C = u'う', D = u'え', E = u'お', X = u'か';
constexpr std::uint16_t kFullStop = u'\u3002';

std::vector<MappingCase> Cases() {
    return {
        {"a character of two strokes is one symbol: joined, its second box silent",
         {{0, 12}, {15, 28}, {34, 62}},
         {Read({A}), Read({B})},
         {{ResultChar, {A}, 0, 1}, {ResultSilent, {}}, {ResultChar, {B}, 2, 2}}},
        {"two touching characters in one box are cut: a group of two",
         {{0, 58}, {64, 92}},
         {Read({A}), Read({B}), Read({C})},
         {{ResultGroup, {A, B}}, {ResultChar, {C}, 1, 1}}},
        {"one symbol per box keeps the order",
         {{0, 28}, {32, 60}, {64, 92}, {96, 124}},
         {Read({A}), Read({B}), Read({C}), Read({D})},
         {{ResultChar, {A}, 0, 0}, {ResultChar, {B}, 1, 1}, {ResultChar, {C}, 2, 2}, {ResultChar, {D}, 3, 3}}},
        {"a join and a cut on one line",
         {{0, 12}, {15, 28}, {32, 90}, {96, 124}},
         {Read({A}), Read({B}), Read({C}), Read({D})},
         {{ResultChar, {A}, 0, 1}, {ResultSilent, {}}, {ResultGroup, {B, C}}, {ResultChar, {D}, 3, 3}}},
        {"one glyph read twice (E, then C, each listing the other): the less sure reading is the stray, "
         "not the first symbol of the line",
         {{0, 28}, {32, 60}, {64, 92}, {96, 124}},
         {Read({A}), Read({B}), Scored({{E, 249}, {C, 151}}), Scored({{C, 248}, {E, 121}}), Read({D})},
         {{ResultChar, {A}, 0, 0}, {ResultChar, {B}, 1, 1}, {ResultChar, {C}, 2, 2}, {ResultChar, {D}, 3, 3}}},
        {"one glyph read as two symbols that split its box, neither listing the other: the less sure is "
         "the stray, not the least sure symbol of the line",
         {{0, 28}, {32, 60}, {64, 92}, {96, 124}},
         {At(Read({A}), 0, 28), At(Read({E}, 230), 32, 45), At(Read({B}), 45, 60), At(Read({C}), 64, 92),
          At(Read({D}, 200), 96, 124)},
         {{ResultChar, {A}, 0, 0}, {ResultChar, {B}, 1, 1}, {ResultChar, {C}, 2, 2}, {ResultChar, {D}, 3, 3}}},
        {"a character written twice, its boxes a cell apart, is no doubled reading: the least sure symbol "
         "is the stray",
         {{0, 28}, {32, 60}, {64, 92}, {96, 124}},
         {At(Read({A}), 0, 28), At(Read({B}), 32, 60), At(Read({B}), 64, 92), At(Read({C}), 96, 124), Read({D}, 150)},
         {{ResultChar, {A}, 0, 0}, {ResultChar, {B}, 1, 1}, {ResultChar, {B}, 2, 2}, {ResultChar, {C}, 3, 3}}},
        {"one symbol too many: the one read least surely is the stray",
         {{0, 28}, {32, 60}, {64, 92}},
         {Read({A}), Read({B}), Read({C}), Read({D}, 100)},
         {{ResultChar, {A}, 0, 0}, {ResultChar, {B}, 1, 1}, {ResultChar, {C}, 2, 2}}},
        {"a character read into the blank before a full stop is the stray, though shifting every later "
         "symbol one box on until a character cut in two costs less by place alone",
         {{0, 28}, {32, 38, 30, 36}, {64, 92}, {96, 104}, {106, 124}},
         {Read({A}), Read({X}, 200), Read({kFullStop}), Read({B}), Read({C})},
         {{ResultChar, {A}, 0, 0}, {ResultChar, {kFullStop}, 1, 1}, {ResultChar, {B}, 2, 2},
          {ResultChar, {C}, 3, 4}, {ResultSilent, {}}}},
        {"nothing read: character-sized boxes are placeholders, a small one is silent",
         {{0, 28}, {34, 38, 30, 34}, {44, 72}},
         {},
         {{ResultChar, {DIREVADI_GETA_MARK}, 0, 0}, {ResultSilent, {}}, {ResultChar, {DIREVADI_GETA_MARK}, 2, 2}}},
    };
}

class SymbolMapping : public ::testing::TestWithParam<int> {};

TEST_P(SymbolMapping, EntriesFollowTheSymbolsOverTheBoxes) {
    const bool vertical = GetParam() == RECOG_VERTICAL;
    for (const MappingCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        MappedLine line(vertical, c.segments);
        ScriptedRecogniser recogniser(c.symbols);
        ASSERT_EQ(direvadi::RecogniseLineWith(&line.ctx, recogniser, 7), 0);
        EXPECT_EQ(recogniser.calls, 1);
        EXPECT_EQ(recogniser.sawShape, vertical ? LineShape::Column : LineShape::Row);
        ASSERT_EQ(line.ctx.ringWrite, 1 + static_cast<int>(c.segments.size())) << "one entry per box after the mark";
        EXPECT_EQ(line.ring[0].kind, ResultMark);
        for (size_t i = 0; i < c.entries.size(); ++i) {
            SCOPED_TRACE("box " + std::to_string(i));
            const ResultItem& item = line.Entry(static_cast<int>(i));
            const Expected& want = c.entries[i];
            EXPECT_EQ(item.kind, want.kind);
            EXPECT_EQ(item.tag, i);
            if (want.kind == ResultChar) {
                EXPECT_EQ(item.codes[0], want.codes[0]);
                const SegmentBox& first = line.boxes[want.firstBox];
                const SegmentBox& last = line.boxes[want.lastBox];
                EXPECT_EQ(item.box.left, first.left);
                EXPECT_EQ(item.box.top, first.top);
                EXPECT_EQ(item.box.right, last.right);
                EXPECT_EQ(item.box.bottom, last.bottom);
            }
            if (want.kind == ResultGroup) {
                ASSERT_EQ(item.charCount, static_cast<int>(want.codes.size()));
                for (size_t j = 0; j < want.codes.size(); ++j) EXPECT_EQ(item.codes[j], want.codes[j]);
                EXPECT_EQ(item.box.left, line.boxes[i].left);
                EXPECT_EQ(item.box.bottom, line.boxes[i].bottom);
            }
        }
    }
}

// A line of four one-cell boxes read in two ways: the reading expected to
// get fewer symbols wrong is written, whichever way gave it.
TEST_P(SymbolMapping, OfTwoReadingsTheOneWithLessDoubtIsWritten) {
    const bool vertical = GetParam() == RECOG_VERTICAL;
    const std::vector<Symbol> sure = {Read({A}), Read({B}), Read({C}), Read({D})};
    struct TwoWays {
        const char* name;
        std::vector<Symbol> first, second;
        std::vector<std::uint16_t> written;  // first codes, box by box
    };
    const TwoWays cases[] = {
        {"the first misreads a glyph unsurely", {Read({A}), Read({E}, 60), Read({C}), Read({D})}, sure, {A, B, C, D}},
        {"the second adds a symbol no box holds", sure, {Read({A}), Read({E}), Read({B}), Read({C}), Read({D})},
         {A, B, C, D}},
        {"the second drops a symbol, all else as sure",  sure, {Read({A}), Read({C}), Read({D})}, {A, B, C, D}},
        {"the first reads nothing", {}, {Read({A}), Read({B}), Read({C}), Read({E}, 200)}, {A, B, C, E}},
        {"a tie keeps the first", sure, {Read({E}), Read({B}), Read({C}), Read({D})}, {A, B, C, D}},
    };
    for (const TwoWays& c : cases) {
        SCOPED_TRACE(c.name);
        MappedLine line(vertical, {{0, 28}, {32, 60}, {64, 92}, {96, 124}});
        ScriptedRecogniser recogniser(std::vector<std::vector<Symbol>>{c.first, c.second});
        ASSERT_EQ(direvadi::RecogniseLineWith(&line.ctx, recogniser, 7), 0);
        EXPECT_EQ(recogniser.calls, 2);
        ASSERT_EQ(line.ctx.ringWrite, 5);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(line.Entry(i).kind, ResultChar) << "box " << i;
            EXPECT_EQ(line.Entry(i).codes[0], c.written[i]) << "box " << i;
        }
    }
}

// Three ways of reading: the ways stop at the first reading that repeats an
// earlier one symbol for symbol and is sure of every symbol (250 here, 90
// unsure), and the least doubtful of those read is written.
TEST_P(SymbolMapping, TheWaysStopAtTheFirstRepeatedReading) {
    const bool vertical = GetParam() == RECOG_VERTICAL;
    const std::vector<Symbol> sure = {Read({A}), Read({B}), Read({C}), Read({D})};
    const std::vector<Symbol> unsure = {Read({A}, 90), Read({B}, 90), Read({C}, 90), Read({D}, 90)};
    const std::vector<Symbol> other = {Read({A}), Read({E}), Read({C}), Read({D})};
    const std::vector<Symbol> surest = {Read({A}, 255), Read({E}, 255), Read({C}, 255), Read({D}, 255)};
    struct ThreeWays {
        const char* name;
        std::vector<std::vector<Symbol>> scripts;
        int calls;
        std::uint16_t second;  // the code written on the second box
    };
    const ThreeWays cases[] = {
        {"the second repeats the first surely: the third is never read", {unsure, sure, surest}, 2, B},
        {"an unsure repeat does not stop the ways", {sure, unsure, surest}, 3, E},
        {"the third repeats the first", {sure, other, sure}, 3, B},
        {"the third repeats the second, which was the surer", {unsure, surest, surest}, 3, E},
        {"no two alike: every way is read", {unsure, other, surest}, 3, E},
        {"two that read nothing are alike", {{}, {}, sure}, 2, DIREVADI_GETA_MARK},
    };
    for (const ThreeWays& c : cases) {
        SCOPED_TRACE(c.name);
        MappedLine line(vertical, {{0, 28}, {32, 60}, {64, 92}, {96, 124}});
        ScriptedRecogniser recogniser(c.scripts);
        ASSERT_EQ(direvadi::RecogniseLineWith(&line.ctx, recogniser, 7), 0);
        EXPECT_EQ(recogniser.calls, c.calls);
        ASSERT_EQ(line.ctx.ringWrite, 5);
        EXPECT_EQ(line.Entry(1).codes[0], c.second);
    }
}

TEST_P(SymbolMapping, CandidatesKeepTheirOrderAndScoresAndGroupsStayInsideTheScoreWords) {
    const bool vertical = GetParam() == RECOG_VERTICAL;
    // One box three characters long read as three symbols of five
    // candidates each: candidate k of character j sits at k * 3 + j, and
    // only indices up to 10 carry scores, so the third character keeps three.
    MappedLine line(vertical, {{0, 88}, {94, 122}});
    std::uint16_t k[20];
    for (int i = 0; i < 20; ++i) k[i] = static_cast<std::uint16_t>(u'ぁ' + i);  // twenty kana in a row
    ScriptedRecogniser recogniser({Read({k[0], k[1], k[2], k[3], k[4]}, 200), Read({k[5], k[6], k[7], k[8], k[9]}, 201),
                                   Read({k[10], k[11], k[12], k[13], k[14]}, 202),
                                   Read({k[15], k[16], k[17], k[18], k[19]}, 203)});
    ASSERT_EQ(direvadi::RecogniseLineWith(&line.ctx, recogniser, 0), 0);
    const ResultItem& group = line.Entry(0);
    ASSERT_EQ(group.kind, ResultGroup);
    ASSERT_EQ(group.charCount, 3);
    const std::uint16_t codes[11] = {k[0], k[5], k[10], k[1], k[6], k[11], k[2], k[7], k[12], k[3], k[8]};
    const std::uint16_t scores[11] = {200, 201, 202, 10, 10, 10, 20, 20, 20, 30, 30};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(group.codes[i], codes[i]) << i;
        EXPECT_EQ(group.scores[i], scores[i]) << i;
    }
    for (int i = 11; i < 32; ++i) EXPECT_EQ(group.codes[i], 0) << i;

    const ResultItem& single = line.Entry(1);
    ASSERT_EQ(single.kind, ResultChar);
    const std::uint16_t five[5] = {k[15], k[16], k[17], k[18], k[19]};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(single.codes[k], five[k]);
    EXPECT_EQ(single.scores[0], 203);
    EXPECT_EQ(single.scores[4], 40);
}

TEST_P(SymbolMapping, TheRecogniserSeesOnlyTheLinesOwnInkWithoutSpecks) {
    const bool vertical = GetParam() == RECOG_VERTICAL;
    MappedLine line(vertical, {{0, 28}, {34, 36, 20, 22}, {44, 72}});  // box 1: a 2-pixel speck
    // Ink of another line reaching into the union of the boxes, between them.
    const int strayAlong = kLeadIn + 40;
    if (vertical) {
        line.page.fill(kAcrossTop, strayAlong, kAcrossTop + 4, strayAlong + 2);
    } else {
        line.page.fill(strayAlong, kAcrossTop, strayAlong + 2, kAcrossTop + 4);
    }
    ScriptedRecogniser recogniser({Read({A}), Read({B})});
    ASSERT_EQ(direvadi::RecogniseLineWith(&line.ctx, recogniser, 0), 0);
    const LineImage& seen = recogniser.seen;
    const auto inkAt = [&](int along, int across) {
        const int x = (vertical ? across : along) - seen.originX;
        const int y = (vertical ? along : across) - seen.originY;
        return seen.ink(x, y);
    };
    EXPECT_TRUE(inkAt(kLeadIn + 5, kAcrossTop + 5)) << "a character's pixels";
    EXPECT_TRUE(inkAt(kLeadIn + 50, kAcrossTop + 5));
    EXPECT_FALSE(inkAt(kLeadIn + 35, 21)) << "the speck";
    EXPECT_FALSE(inkAt(strayAlong + 1, kAcrossTop + 1)) << "ink outside every box";
    EXPECT_EQ(seen.charSize, kAcrossEnd - kAcrossTop) << "the line's character size, which sets the blur";
    EXPECT_GT(seen.originX, 0);
    EXPECT_GT(seen.originY, 0);
    EXPECT_EQ(line.Entry(1).kind, ResultSilent);
}

TEST(SymbolMapping, AVerticalLineWiderThanAColumnIsReadAsColumnsAndAColumnAsOne) {
    // The line's character size is 30 (most boxes); one box that reaches far
    // past the column across makes the line's ink wider than a column, as a
    // tall head or two merged columns do.
    struct ShapeCase {
        int acrossEnd;
        LineShape shape;
    };
    for (const ShapeCase& c : {ShapeCase{kAcrossEnd + 4, LineShape::Column}, ShapeCase{kAcrossEnd + 20, LineShape::Columns}}) {
        MappedLine line(true, {{0, 28}, {34, 62, kAcrossTop, c.acrossEnd}, {66, 94}, {98, 126}, {130, 158}});
        ScriptedRecogniser recogniser({Read({A}), Read({B}), Read({C}), Read({D}), Read({A})});
        ASSERT_EQ(direvadi::RecogniseLineWith(&line.ctx, recogniser, 0), 0);
        EXPECT_EQ(recogniser.sawShape, c.shape) << "ink across [10, " << c.acrossEnd << ")";
    }
}

TEST_P(SymbolMapping, ALoneStretchedSquareBracketOrBarReadIsTheCornerBracketItsInkShows) {
    // One bracket stretched over three lines, kept as a line of its own, in
    // its horizontal form: a stem 90 pixels tall (3 character sizes) and 3
    // wide, bars 12 long and 3 thick. Vertical text holds its vertical form,
    // the same turned a quarter clockwise.
    struct Bar {
        int left, top, right, bottom;
    };
    struct BracketCase {
        const char* name;
        std::vector<Bar> ink;
        std::uint16_t read, written;
    };
    const Bar stemLeft{0, 0, 3, 90}, stemRight{9, 0, 12, 90};
    const Bar topBar{0, 0, 12, 3}, bottomBar{0, 87, 12, 90};
    const BracketCase cases[] = {
        {"a corner bracket read as a square one", {stemLeft, topBar}, u'[', u'\u300C'},
        {"a closing corner bracket read as a bar", {stemRight, bottomBar}, u'|', u'\u300D'},
        {"a square bracket stays", {stemLeft, topBar, bottomBar}, u'[', u'['},
        {"a reading other than a square bracket or bar stays", {stemLeft, topBar}, u'(', u'('},
    };
    const bool vertical = GetParam() == RECOG_VERTICAL;
    constexpr int kAt = 20, kHeight = 90;  // where the mark lies on the page; its height in its horizontal form
    for (const BracketCase& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnImage page(vertical ? 140 : 60, vertical ? 60 : 140);
        Bar box{kHeight, kHeight, 0, 0};
        for (Bar b : c.ink) {
            // Turned clockwise: pixel (x, y) of the horizontal form lies at
            // (kHeight - 1 - y, x).
            if (vertical) b = Bar{kHeight - b.bottom, b.left, kHeight - b.top, b.right};
            page.fill(kAt + b.left, kAt + b.top, kAt + b.right, kAt + b.bottom);
            box = Bar{std::min(box.left, b.left), std::min(box.top, b.top), std::max(box.right, b.right),
                      std::max(box.bottom, b.bottom)};
        }
        SegmentBox segment{kAt + box.left, kAt + box.top, kAt + box.right, kAt + box.bottom, box.right - box.left,
                           box.bottom - box.top, 0};
        std::vector<ResultItem> ring(kRingSlotCount);
        RegionContext ctx = vorudizo::test::MakeContext(page, vertical ? RECOG_VERTICAL : RECOG_HORIZONTAL);
        ctx.segments = &segment;
        ctx.segmentCount = 1;
        ctx.ring = ring.data();
        ctx.charSize = kAcrossEnd - kAcrossTop;
        ScriptedRecogniser recogniser({Scored({{c.read, 240}, {u'I', 60}})});
        ASSERT_EQ(direvadi::RecogniseLineWith(&ctx, recogniser, 0), 0);
        EXPECT_EQ(recogniser.sawShape, LineShape::Row) << "a vertical bracket is read lying as its horizontal form";
        EXPECT_LT(recogniser.seen.height, kHeight) << "read squashed to the character size";
        ASSERT_EQ(ring[1].kind, ResultChar);
        EXPECT_EQ(ring[1].codes[0], c.written);
        if (c.written != c.read) {
            EXPECT_EQ(ring[1].codes[1], c.read) << "the reading stays a candidate";
            EXPECT_EQ(ring[1].scores[0] & 0xFF, 240);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothDirections, SymbolMapping, ::testing::Values(RECOG_HORIZONTAL, RECOG_VERTICAL),
                         [](const auto& info) { return info.param == RECOG_VERTICAL ? "Vertical" : "Horizontal"; });

}  // namespace
