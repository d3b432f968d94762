// The cut library's engines on rendered Japanese text, through the shared
// line library as a host uses it: the placeholder engine's character cells
// on characters of several strokes, and the Tesseract engine's text on clean
// lines of both directions, its refusal of a missing language, two threads
// reading at once, and its answers on single segments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "direvadi.h"
#include "recording_host.h"
#include "rendered_text.h"
#include "vorudizo.h"

namespace vorudizo::test {
namespace {

namespace fs = std::filesystem;

constexpr int kEm = 32;      // pixels
constexpr int kMargin = 16;  // pixels

int StartEngine(std::uint32_t engine, const char* dataFolder = nullptr) {
    DirevadiStartParams params{};
    params.base.word0 = sizeof params;
    params.base.word2 = engine;
    params.dataFolder = dataFolder;
    return RecogStart(&params.base);
}

// One line in single-line mode; the characters' codes as UTF-8, and how many.
struct LineReading {
    int status = -1;
    std::string text;
    int chars = 0;
    bool boxesInsideLine = true;
    std::string boxes;  // of the characters delivered, for failure messages
};

void AppendUtf8(std::uint32_t cp, std::string* out) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

LineReading ReadLine(RenderedLine& line, bool vertical) {
    RecordingHost host;
    RegionRequest request = MakeRequest(line.page, line.line, vertical ? RECOG_VERTICAL : RECOG_HORIZONTAL);
    request.callbacks = host.Callbacks();
    LineReading reading;
    reading.status = RecogOneRegionEx(&request, 1, 0);
    for (const HostEvent& e : host.Of(HostEvent::Char)) {
        AppendUtf8(static_cast<std::uint32_t>(e.code), &reading.text);
        ++reading.chars;
        reading.boxes += "[" + std::to_string(e.a) + "," + std::to_string(e.b) + "," + std::to_string(e.c) + "," + std::to_string(e.d) + "] ";
        if (e.a < line.line.left || e.b < line.line.top || e.c > line.line.right || e.d > line.line.bottom)
            reading.boxesInsideLine = false;
    }
    return reading;
}

RenderedLine RenderOrSkip(const std::string& text, bool vertical, bool* skipped) {
    RenderedLine line;
    std::string why;
    *skipped = !RenderLine(text, vertical, kEm, kMargin, &line, &why);
    if (*skipped) ADD_FAILURE() << "cannot render the test text: " << why;
    return line;
}

struct CellLine {
    const char* text;
    bool vertical;
    int glyphs;
};

TEST(PlaceholderEngine, CharactersOfSeveralStrokesComeOutOnePerGlyph) {
    ASSERT_EQ(StartEngine(DIREVADI_ENGINE_GETA), 0);
    // は, に, 川 and the quotation marks are two or three blank-separated
    // strokes side by side; 三, 二 and 言 strokes one above the other.
    const CellLine lines[] = {
        {"はがに“は”にが川", false, 9},
        {"三二言はが", true, 5},
    };
    for (const CellLine& c : lines) {
        SCOPED_TRACE(c.text);
        bool skipped = false;
        RenderedLine line = RenderOrSkip(c.text, c.vertical, &skipped);
        if (skipped) continue;
        const LineReading reading = ReadLine(line, c.vertical);
        ASSERT_EQ(reading.status, 0);
        EXPECT_EQ(reading.chars, c.glyphs) << reading.boxes;
        EXPECT_TRUE(reading.boxesInsideLine);
    }
    EXPECT_EQ(RecogEnd(), 0);
}

#ifdef VORUDIZO_TEST_TESSERACT

struct KnownLine {
    const char* text;
    bool vertical;
};

const KnownLine kCleanLines[] = {
    {"春の雨が上がると川沿いの道に若葉の匂い", false},
    {"古い本屋の主人は店先に木の台を出した", false},
    {"山の上の小屋には冬になると人が来る", true},
    {"窓から見える星を数えながら話し合う", true},
};

TEST(TesseractEngine, ReadsCleanLinesOfBothDirectionsExactly) {
    ASSERT_EQ(StartEngine(DIREVADI_ENGINE_TESSERACT), 0);
    for (const KnownLine& k : kCleanLines) {
        SCOPED_TRACE(k.text);
        bool skipped = false;
        RenderedLine line = RenderOrSkip(k.text, k.vertical, &skipped);
        if (skipped) continue;
        const LineReading reading = ReadLine(line, k.vertical);
        ASSERT_EQ(reading.status, 0);
        EXPECT_EQ(reading.text, k.text);
        EXPECT_TRUE(reading.boxesInsideLine);
    }
    EXPECT_EQ(RecogEnd(), 0);
}

// A binary PBM (P4) file as a drawn page; a 1x1 blank page when it cannot
// be read.
DrawnImage ReadPbm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    int numbers[2] = {0, 0};
    for (int& n : numbers) {
        while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
        in >> n;
    }
    in.get();  // the one blank before the bits
    if (magic != "P4" || numbers[0] <= 0 || numbers[1] <= 0) return DrawnImage(1, 1);
    DrawnImage page(numbers[0], numbers[1]);
    std::vector<char> row((numbers[0] + 7) / 8);
    for (int y = 0; y < numbers[1] && in.read(row.data(), static_cast<std::streamsize>(row.size())); ++y) {
        for (int x = 0; x < numbers[0]; ++x) page.set(x, y, (row[x >> 3] & (0x80 >> (x & 7))) != 0);
    }
    return page;
}

// The text the running engine reads from the whole page as one region.
std::string TextOfRegion(DrawnImage& page, int direction) {
    RecordingHost host;
    RegionRequest request = MakeRequest(page, direction);
    request.callbacks = host.Callbacks();
    EXPECT_EQ(RecogOneRegionEx(&request, 1, 0), 0);
    std::string text;
    for (const HostEvent& e : host.Of(HostEvent::Char)) AppendUtf8(static_cast<std::uint32_t>(e.code), &text);
    return text;
}

TEST(TesseractEngine, AColumnComesOutInTheOrderOfItsCharacters) {
    // One column of a generated page (Noto Serif CJK JP at 34 pixels) in
    // which Tesseract's block mode finds two lines and reads the later one
    // first: "だテスト中。日は晴天なり。...マイクの".
    DrawnImage page = ReadPbm(fs::path(VORUDIZO_TEST_ENGINE_DATA) / "serif_column.pbm");
    ASSERT_GT(page.height(), 900) << "the fixture is missing";
    ASSERT_EQ(StartEngine(DIREVADI_ENGINE_TESSERACT), 0);
    EXPECT_EQ(TextOfRegion(page, RECOG_VERTICAL), "日は晴天なり。本日は晴天なり。ただいまマイクのテスト中。");
    EXPECT_EQ(RecogEnd(), 0);
}

TEST(TesseractEngine, ALineThatSingleLineModeFindsNoLineInIsStillRead) {
    // A line of a generated page (Noto Sans CJK JP at 47 pixels) with its
    // specks left out, as the engine hands it over: in single-line mode
    // Tesseract finds no line in it and reads nothing.
    DrawnImage page = ReadPbm(fs::path(VORUDIZO_TEST_ENGINE_DATA) / "sans_line.pbm");
    ASSERT_GT(page.width(), 700) << "the fixture is missing";
    ASSERT_EQ(StartEngine(DIREVADI_ENGINE_TESSERACT), 0);
    EXPECT_EQ(TextOfRegion(page, RECOG_HORIZONTAL), "では、テントを張り、カレーライス");
    EXPECT_EQ(RecogEnd(), 0);
}

TEST(TesseractEngine, TheBlankOfALiftedMarkShiftsNoCharacter) {
    // A line of a generated page (IPA Mincho at 48 pixels). Once the line
    // library has lifted the comma after 色, single-line mode reads the line
    // as "の人色者必...", one character late from 色 on, so that 色 lands on
    // 盛's box and the comma after the wrong character. (Tesseract reads 衰
    // as 表 or 吉 in every mode, so the test stops short of it.)
    DrawnImage page = ReadPbm(fs::path(VORUDIZO_TEST_ENGINE_DATA) / "mincho_mark_line.pbm");
    ASSERT_GT(page.width(), 1300) << "the fixture is missing";
    ASSERT_EQ(StartEngine(DIREVADI_ENGINE_TESSERACT), 0);
    const std::string text = TextOfRegion(page, RECOG_HORIZONTAL);
    EXPECT_EQ(text.rfind("の色、盛者必", 0), 0u) << text;
    const std::string tail = "の理をあらはす。ノートに書いた計画を、もう";
    EXPECT_TRUE(text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0) << text;
    EXPECT_EQ(RecogEnd(), 0);
}

TEST(TesseractEngine, TwoThreadsReadAtOnceWithTheirOwnInstances) {
    ASSERT_EQ(StartEngine(DIREVADI_ENGINE_TESSERACT), 0);
    constexpr int kRounds = 3;
    std::string results[2][kRounds];
    std::thread threads[2];
    for (int t = 0; t < 2; ++t) {
        threads[t] = std::thread([t, &results] {
            const KnownLine& k = kCleanLines[t == 0 ? 0 : 2];  // one horizontal, one vertical
            RenderedLine line;
            std::string why;
            if (!RenderLine(k.text, k.vertical, kEm, kMargin, &line, &why)) return;
            for (int r = 0; r < kRounds; ++r) results[t][r] = ReadLine(line, k.vertical).text;
        });
    }
    for (std::thread& t : threads) t.join();
    for (int r = 0; r < kRounds; ++r) {
        EXPECT_EQ(results[0][r], kCleanLines[0].text) << "round " << r;
        EXPECT_EQ(results[1][r], kCleanLines[2].text) << "round " << r;
    }
    EXPECT_EQ(RecogEnd(), 0);
}

TEST(TesseractEngine, AMissingLanguageIsRefusedByNameAndTheRunningEngineStays) {
    ASSERT_EQ(StartEngine(DIREVADI_ENGINE_TESSERACT), 0);
    const fs::path empty = fs::temp_directory_path() / ("direvadi-no-data-" + std::to_string(::getpid()));
    const fs::path onlyJpn = empty.string() + "-jpn";
    fs::create_directories(empty);
    fs::create_directories(onlyJpn);
    fs::create_symlink(fs::path(VORUDIZO_TEST_TESSDATA) / "jpn.traineddata", onlyJpn / "jpn.traineddata");

    EXPECT_EQ(StartEngine(DIREVADI_ENGINE_TESSERACT, empty.c_str()), DIREVADI_STATUS_NO_JPN);
    EXPECT_EQ(StartEngine(DIREVADI_ENGINE_TESSERACT, onlyJpn.c_str()), DIREVADI_STATUS_NO_JPN_VERT);
    bool skipped = false;
    RenderedLine line = RenderOrSkip(kCleanLines[0].text, false, &skipped);
    if (!skipped) {
        EXPECT_EQ(ReadLine(line, false).text, kCleanLines[0].text) << "the engine started first still reads";
    }

    EXPECT_EQ(StartEngine(DIREVADI_ENGINE_TESSERACT, VORUDIZO_TEST_TESSDATA), 0) << "an explicit data folder";
    EXPECT_EQ(RecogEnd(), 0);
    fs::remove_all(empty);
    fs::remove_all(onlyJpn);
}

TEST(TesseractEngine, ABracketStretchedOverTwoLinesReadsAsTheBracket) {
    // A bracket drawn over two lines and kept as a line of its own is one
    // long, narrow box: in horizontal text a tall one, in vertical text a
    // wide one (the bracket's vertical form, turned a quarter clockwise).
    // Read as it stands Tesseract takes it for a bar, and the vertical one
    // read as a column for a bar as well.
    ASSERT_EQ(StartEngine(DIREVADI_ENGINE_TESSERACT), 0);
    bool skipped = false;
    RenderedLine glyph = RenderOrSkip("\xef\xbc\x88", false, &skipped);  // （
    for (const bool vertical : {false, true}) {
        if (skipped) break;
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        const DrawnImage& g = glyph.page;
        const Rect& cell = glyph.line;
        // Stretched 5/2 times across the reading direction.
        constexpr int kNum = 5, kDen = 2;
        RenderedLine line;
        if (!vertical) {
            line.page = DrawnImage(g.width(), g.height() * kNum / kDen);
            for (int y = 0; y < line.page.height(); ++y)
                for (int x = 0; x < line.page.width(); ++x)
                    if (g.ink(x, y * kDen / kNum)) line.page.set(x, y);
            line.line = Rect{cell.left, cell.top * kNum / kDen, cell.right, cell.bottom * kNum / kDen};
        } else {
            // Turned clockwise: page pixel (x, y) shows glyph pixel (y, h - 1 - x).
            line.page = DrawnImage(g.height() * kNum / kDen, g.width());
            for (int y = 0; y < line.page.height(); ++y)
                for (int x = 0; x < line.page.width(); ++x)
                    if (g.ink(y, g.height() - 1 - x * kDen / kNum)) line.page.set(x, y);
            line.line = Rect{(g.height() - cell.bottom) * kNum / kDen, cell.left, (g.height() - cell.top) * kNum / kDen,
                             cell.right};
        }
        const LineReading reading = ReadLine(line, vertical);
        EXPECT_EQ(reading.status, 0);
        EXPECT_TRUE(reading.text == "(" || reading.text == "\xef\xbc\x88") << reading.text << " " << reading.boxes;
    }
    EXPECT_EQ(RecogEnd(), 0);
}

TEST(TesseractEngine, AnswersForOneSegmentComeFromItsConfidence) {
    ASSERT_EQ(StartEngine(DIREVADI_ENGINE_TESSERACT), 0);
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        bool skipped = false;
        RenderedLine line = RenderOrSkip("道", vertical, &skipped);
        if (skipped) continue;
        // The character's ink box, and a box of blank paper (in which
        // Tesseract alone would read a long vowel mark with confidence 96).
        SegmentBox boxes[2] = {{line.line.left, line.line.top, line.line.right, line.line.bottom, kEm, kEm, 0},
                               {0, 0, kMargin, kMargin, kMargin, kMargin, 0}};
        RegionContext ctx = MakeContext(line.page, vertical ? RECOG_VERTICAL : RECOG_HORIZONTAL);
        ctx.segments = boxes;
        ctx.segmentCount = 2;
        ctx.charSize = kEm;
        int answer = -1;
        ASSERT_EQ(IsRecognizable(&ctx, 0, &answer), 0);
        EXPECT_EQ(answer, 1);
        ASSERT_EQ(IsRecognizableWithProbability(&ctx, 0, &answer), 0);
        EXPECT_EQ(answer, 1);
        ASSERT_EQ(IsRecognizable(&ctx, 1, &answer), 0);
        EXPECT_EQ(answer, 0);
        ASSERT_EQ(IsRecognizableWithProbability(&ctx, 1, &answer), 0);
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(IsRecognizable(&ctx, 2, &answer), DIREVADI_STATUS_BAD_INDEX);
    }
    EXPECT_EQ(RecogEnd(), 0);
}

// Copies the ink of `from` into `to` with its top left corner at (x, y).
void Paste(const DrawnImage& from, int x, int y, DrawnImage* to) {
    for (int fy = 0; fy < from.height(); ++fy)
        for (int fx = 0; fx < from.width(); ++fx)
            if (from.ink(fx, fy)) to->set(x + fx, y + fy);
}

struct DropCapPage {
    DrawnImage page{1, 1};
    Rect cap{};  // the cap's em cell
};

// A drop cap two lines and their gap tall opening the first two lines
// (horizontal: at their left; vertical: at the top of the two rightmost
// columns), as the quality generator draws it. False when the font is
// missing.
bool DrawDropCap(const Font& font, const char* cap, const char* first, const char* second, bool vertical, int em,
                 int gap, DropCapPage* out) {
    const int big = 2 * em + gap;
    RenderedLine head, one, two;
    std::string why;
    if (!RenderLineIn(font, cap, vertical, big, 0, &head, &why) || !RenderLineIn(font, first, vertical, em, 0, &one, &why) ||
        !RenderLineIn(font, second, vertical, em, 0, &two, &why)) {
        ADD_FAILURE() << "cannot render the test text: " << why;
        return false;
    }
    const int start = big + em / 4;  // where the lines beside the cap start
    const int along = start + std::max(vertical ? one.page.height() : one.page.width(),
                                       vertical ? two.page.height() : two.page.width());
    if (!vertical) {
        out->page = DrawnImage(2 * kMargin + along, 2 * kMargin + big);
        Paste(head.page, kMargin, kMargin, &out->page);
        Paste(one.page, kMargin + start, kMargin, &out->page);
        Paste(two.page, kMargin + start, kMargin + em + gap, &out->page);
        out->cap = {kMargin, kMargin, kMargin + big, kMargin + big};
    } else {
        const int right = kMargin + big;
        out->page = DrawnImage(2 * kMargin + big, 2 * kMargin + along);
        Paste(head.page, right - big, kMargin, &out->page);
        Paste(one.page, right - em, kMargin + start, &out->page);
        Paste(two.page, right - 2 * em - gap, kMargin + start, &out->page);
        out->cap = {right - big, kMargin, right, kMargin + big};
    }
    return true;
}

TEST(TesseractEngine, ADropCapStaysOneCharacterOfItsOwnBesideItsTwoLines) {
    // Asked about the cap alone, Tesseract's single-character mode read
    // nothing in a large あ turned as in a column, so the cap was taken for
    // no character and cut into the two columns; and asked about a segment
    // that held one character of each horizontal line beside the cap, it
    // read the two as one mark, sure of it, so that the lines beside 大 were
    // taken for one line of large characters.
    struct Case {
        Font font;
        const char *cap, *first, *second;
        bool vertical;
        int em, gap;
    };
    const Font serif{VORUDIZO_TEST_CJK_SERIF_FONT, "Noto Serif CJK JP", "fonts-noto-cjk"};
    const Font mincho{VORUDIZO_TEST_IPA_MINCHO_FONT, "IPAMincho", "fonts-ipafont-mincho"};
    const Case cases[] = {
        {serif, "あ", "の頃の僕たちは未来の", "いなかった子どもたち", true, 48, 32},
        {mincho, "大", "きな桃がどんぶらこ", "ました彼女の話によ", false, 56, 50},
    };
    ASSERT_EQ(StartEngine(DIREVADI_ENGINE_TESSERACT), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.font.family) + " " + c.cap);
        DropCapPage drawn;
        if (!DrawDropCap(c.font, c.cap, c.first, c.second, c.vertical, c.em, c.gap, &drawn)) continue;
        RecordingHost host;
        RegionRequest request = MakeRequest(drawn.page, c.vertical ? RECOG_VERTICAL : RECOG_HORIZONTAL);
        request.callbacks = host.Callbacks();
        EXPECT_EQ(RecogOneRegion(&request), 0);
        // The characters of each line, after its mark.
        std::vector<std::string> lines;
        std::vector<std::vector<HostEvent>> chars;
        for (const HostEvent& e : host.events()) {
            if (e.kind == HostEvent::Mark) {
                lines.emplace_back();
                chars.emplace_back();
            } else if (e.kind == HostEvent::Char && !lines.empty()) {
                AppendUtf8(static_cast<std::uint32_t>(e.code), &lines.back());
                chars.back().push_back(e);
            }
        }
        if (lines.size() != 3u || chars[0].size() != 1u) {
            ADD_FAILURE() << "not the cap alone and its two lines: " << host.Sequence();
            continue;
        }
        EXPECT_EQ(lines[0], c.cap);
        const HostEvent& cap = chars[0][0];
        EXPECT_TRUE(cap.a >= drawn.cap.left && cap.b >= drawn.cap.top && cap.c <= drawn.cap.right &&
                    cap.d <= drawn.cap.bottom && 2 * (cap.c - cap.a) > c.em && 2 * (cap.d - cap.b) > c.em)
            << cap.Describe();
        EXPECT_EQ(lines[1], c.first);
        EXPECT_EQ(lines[2], c.second);
    }
    EXPECT_EQ(RecogEnd(), 0);
}

#endif

}  // namespace
}  // namespace vorudizo::test
