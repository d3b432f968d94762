// make_samples: renders the sample pages of samples/ from the Noto CJK fonts
// (FreeType for the glyphs, Leptonica for rotation and 1-bit PNG output) and
// writes samples.list, the pages with their text direction.
//
// Usage: make_samples FONT_DIR OUT_DIR
#include <ft2build.h>
#include FT_FREETYPE_H
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kFontPixels = 32;  // em size of the text
constexpr int kLineGap = 20;     // pixels between lines (columns)
// 32 + 20 = 52 pixels, the step between baselines in horizontal text and between column edges in
// vertical text.
constexpr int kLinePitch = kFontPixels + kLineGap;
constexpr int kMargin = 40;         // pixels around the text block
// The cut is strict: grey 127 becomes ink, 128 stays white.
constexpr int kInkThreshold = 128;  // grey below this becomes ink
// At 32 pixels this gives 28.16, cut to 28: the baseline lies 28 rows below the top of the cell
// and leaves 4 rows under it.
constexpr double kEmAscent = 0.88;  // baseline of the ideographic em box, in em
constexpr float kSlantDegrees = 2.0f;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
constexpr int kRuleWidth = 3;       // pixels
constexpr int kRuleGap = 16;        // pixels between the rule and the text
constexpr int kUnderlineWidth = 2;  // pixels
// The em box ends 4 rows below the baseline, so the stroke starts just clear of it.
constexpr int kUnderlineDrop = 5;   // pixels below the baseline
constexpr l_uint32 kWhite = 255;

constexpr const char* kSansFile = "NotoSansCJK-Regular.ttc";
constexpr const char* kSerifFile = "NotoSerifCJK-Regular.ttc";
// OpenFace compares this name exactly with the one stored in the font, so a different spelling
// finds no face.
constexpr const char* kSansFamily = "Noto Sans CJK JP";
constexpr const char* kSerifFamily = "Noto Serif CJK JP";

// Turns UTF-8 into one element per character, so that layout can count and index characters. The
// input must be complete, well-formed UTF-8: the lead byte alone decides how many bytes are read.
// For example, E3 81 AE has lead E3, length 3 and start value 3; two shifts by six bits give
// 0x306E.
std::u32string Decode(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        char32_t cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(cp);
        i += length;
    }
    return out;
}

// Both layouts use this to let a mark hang past the end of a line. The set holds the ordinary
// forms, so vertical text must be tested before VerticalForm replaces the character.
bool IsClosingMark(char32_t c) { return std::u32string(U"、。，．」』）〕,.!?”’").find(c) != std::u32string::npos; }

// Vertical writing uses the vertical forms of the marks that change shape.
char32_t VerticalForm(char32_t c) {
    // Characters not listed, Latin letters and the other brackets among them, keep their
    // horizontal shape.
    switch (c) {
    case U'、': return 0xFE11;
    case U'。': return 0xFE12;
    case U'「': return 0xFE41;
    case U'」': return 0xFE42;
    case U'『': return 0xFE43;
    case U'』': return 0xFE44;
    case U'ー': return 0xFE31;
    default: return c;
    }
}

// Finds a face by family name inside a font collection and sets its size. Returns null when a face
// cannot be opened or no name matches; otherwise the caller owns the face and must release it.
FT_Face OpenFace(FT_Library library, const std::string& path, const char* family) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) return nullptr;
    const long faces = face->num_faces;
    for (long i = 0; i < faces; ++i) {
        // Face 0 is already open from reading the face count; later indexes are opened here, after
        // the previous face has been closed.
        if (i > 0 && FT_New_Face(library, path.c_str(), i, &face) != 0) return nullptr;
        if (face->family_name != nullptr && std::strcmp(face->family_name, family) == 0) {
            // A width of 0 tells FreeType to use the height for both.
            FT_Set_Pixel_Sizes(face, 0, kFontPixels);
            return face;
        }
        FT_Done_Face(face);
    }
    return nullptr;
}

// Darkens the grey canvas with one rendered glyph whose bitmap origin is (x, y).
void DrawGlyph(Pix* canvas, const FT_Bitmap& bitmap, int x, int y) {
    const int width = pixGetWidth(canvas);
    const int height = pixGetHeight(canvas);
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        for (unsigned col = 0; col < bitmap.width; ++col) {
            const int px = x + static_cast<int>(col);
            const int py = y + static_cast<int>(row);
            // Parts of a glyph that fall outside the canvas are dropped, so layout may run over an
            // edge without writing out of bounds.
            if (px < 0 || py < 0 || px >= width || py >= height) continue;
            // The buffer holds one coverage byte per pixel, and rows are pitch bytes apart, which
            // may be more than the width.
            const l_uint32 cover = bitmap.buffer[row * bitmap.pitch + col];
            l_uint32 old = kWhite;
            pixGetPixel(canvas, px, py, &old);
            // Keeping the darker value stops the empty border of one glyph's bitmap from erasing
            // its neighbour: coverage 0 gives 255 and changes nothing, coverage 200 gives 55.
            pixSetPixel(canvas, px, py, std::min(old, kWhite - cover));
        }
    }
}

// Where one drawn character stands. The right side is the pen position after the advance, not the
// edge of the ink, so neighbours on a line share a bound and an underline has no breaks.
struct Placed {
    int left, right;  // pixels along the line
    int baseline;     // horizontal text: the baseline row
};

// Lays out horizontal text from (left, top) within `width`, breaking before
// any character that would pass the right edge unless it is a closing mark,
// which may hang past it. Returns each character's place.
std::vector<Placed> DrawHorizontal(Pix* canvas, FT_Face face, const std::u32string& text, int left, int top,
                                   int width) {
    std::vector<Placed> placed;
    int x = left;
    int baseline = top + static_cast<int>(kEmAscent * kFontPixels);
    for (const char32_t c : text) {
        // A character that fails to load gets no entry, so an index into the result equals the
        // index into the text only while every character loads. The underline in ruled.png depends
        // on that.
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        // FreeType gives advances in 1/64 pixel; the shift leaves whole pixels.
        const int advance = static_cast<int>(g->advance.x >> 6);
        // With 640 pixels and an advance of 32, the 20th character ends exactly on the edge and
        // stays; the 21st breaks. The test against the left edge keeps a character wider than the
        // line from leaving an empty line before it.
        if (x + advance > left + width && x > left && !IsClosingMark(c)) {
            x = left;
            baseline += kLinePitch;
        }
        // bitmap_top counts upwards from the baseline while canvas rows grow downwards, hence the
        // subtraction.
        DrawGlyph(canvas, g->bitmap, x + g->bitmap_left, baseline - g->bitmap_top);
        placed.push_back({x, x + advance, baseline});
        x += advance;
    }
    return placed;
}

// Lays out vertical text in columns from right to left, one em cell per
// character, starting at the column whose right edge is `right`. Returns the
// left edge of the last column.
int DrawVertical(Pix* canvas, FT_Face face, const std::u32string& text, int right, int top, int height) {
    int cellLeft = right - kFontPixels;
    int cellTop = top;
    for (const char32_t raw : text) {
        const char32_t c = VerticalForm(raw);
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
        // The raw character is tested because the vertical forms are not in the closing set. A
        // hanging mark takes one extra cell below the column, which the margin must have room for.
        if (cellTop + kFontPixels > top + height && !IsClosingMark(raw)) {
            cellTop = top;
            cellLeft -= kLinePitch;
        }
        const FT_GlyphSlot g = face->glyph;
        const int advance = static_cast<int>(g->advance.x >> 6);
        // Centres a narrow glyph in its cell: an advance of 16 moves it 8 pixels right.
        const int x = cellLeft + (kFontPixels - advance) / 2 + g->bitmap_left;
        const int baseline = cellTop + static_cast<int>(kEmAscent * kFontPixels);
        DrawGlyph(canvas, g->bitmap, x, baseline - g->bitmap_top);
        cellTop += kFontPixels;
    }
    return cellLeft;
}

Pix* BlankCanvas(int width, int height) {
    Pix* canvas = pixCreate(width, height, 8);
    // A new Pix is filled with zeros, which is black in 8-bit grey, and DrawGlyph can only darken.
    pixSetAllArbitrary(canvas, kWhite);
    return canvas;
}

// Text is laid out on a canvas larger than needed; the page is the part
// that holds it, with the margin kept below (or to the left of) the text.
constexpr int kCanvasRows = 2000;
constexpr int kCanvasColumns = 2000;

// Baselines never move up during layout, so the last character gives the lowest line. One line
// from row 40 has its baseline at 68 and its bottom at 72. Empty text gives the top margin.
int TextBottom(const std::vector<Placed>& placed) {
    const int descent = kFontPixels - static_cast<int>(kEmAscent * kFontPixels);
    return placed.empty() ? kMargin : placed.back().baseline + descent;
}

// Takes over the canvas and destroys it, so the caller may use only the returned page, which it
// owns.
Pix* KeepTop(Pix* canvas, int rows) {
    Box* box = boxCreate(0, 0, pixGetWidth(canvas), rows);
    Pix* page = pixClipRectangle(canvas, box, nullptr);
    boxDestroy(&box);
    pixDestroy(&canvas);
    return page;
}

// Takes over the canvas as KeepTop does. A single column starts at 1928, so the cut at 1888 leaves
// a page 112 wide: margin, column, margin.
Pix* KeepRight(Pix* canvas, int fromColumn) {
    Box* box = boxCreate(fromColumn, 0, pixGetWidth(canvas) - fromColumn, pixGetHeight(canvas));
    Pix* page = pixClipRectangle(canvas, box, nullptr);
    boxDestroy(&box);
    pixDestroy(&canvas);
    return page;
}

// Leaves the grey page to the caller and destroys only its own 1-bit copy. A failed conversion is
// reported like a failed write.
bool WritePage(Pix* grey, const std::string& path) {
    Pix* binary = pixThresholdToBinary(grey, kInkThreshold);
    const bool ok = binary != nullptr && pixWrite(path.c_str(), binary, IFF_PNG) == 0;
    pixDestroy(&binary);
    if (!ok) std::fprintf(stderr, "make_samples: cannot write %s\n", path.c_str());
    return ok;
}

// One page to make: its file name, the direction and description written to the list, and a
// function that returns a new Pix the caller must destroy.
struct Sample {
    const char* file;
    const char* direction;
    const char* what;
    std::function<Pix*()> render;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_samples FONT_DIR OUT_DIR\n");
        return 2;
    }
    const std::string fontDir = argv[1];
    const std::string outDir = argv[2];
    setMsgSeverity(L_SEVERITY_ERROR);

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return 1;
    FT_Face sans = OpenFace(library, fontDir + "/" + kSansFile, kSansFamily);
    FT_Face serif = OpenFace(library, fontDir + "/" + kSerifFile, kSerifFamily);
    if (sans == nullptr || serif == nullptr) {
        std::fprintf(stderr, "make_samples: the Noto CJK JP faces were not found in %s\n", fontDir.c_str());
        return 1;
    }

    const std::u32string spring = Decode(
        "春の雨が上がると、川沿いの道に若葉の匂いが広がった。自転車で通う学生たちは水たまりをよけながら橋を渡り、"
        "古い本屋の主人は店先に木の台を出して、色あせた地図や料理の本を並べ始めた。向かいのパン屋からは焼きたての"
        "香りが流れてくる。");
    const std::u32string mountain = Decode(
        "山の上の小屋には、冬になると遠くの町から登ってくる人がいる。窓から見える星を数えながら、彼らは温かい茶を"
        "飲み、明日の道について静かに話し合う。朝が来れば雪の斜面は白く光り、誰もが黙って靴ひもを結び直す。");
    const std::u32string harbour = Decode(
        "港の朝は早い。まだ暗いうちから漁船の明かりが沖に並び、市場の人々は氷を運ぶ車の音で目を覚ます。魚を入れた"
        "箱が次々に下ろされると、買い手たちは小さな声で値を決め、帳面に数字を書き込んでいく。日が昇るころには競りも"
        "終わり、食堂の窓から湯気が立ちのぼる。漁師たちは熱い汁をすすりながら、昨夜の風や潮の速さについて語り合う。"
        "若い船員は網の破れを見つけては、太い針で器用に繕っていく。昼前になると港は急に静かになり、かもめだけが岸壁"
        "の上を歩き回る。夕方、子どもたちが釣り竿を持って集まり、沈む日を背にして糸を垂れる。灯台に明かりがともると、"
        "今日の仕事を終えた船が一隻ずつ戻ってくる。");
    const std::u32string library_ = Decode(
        "図書館の窓際の席は、午後になると日差しが強くなる。それでも私はその席が好きで、古い雑誌をめくりながら、外の"
        "並木が風に揺れるのを眺めている。閉館の音楽が流れるまで、時間はゆっくりと過ぎていく。");
    // Kept as UTF-8, unlike the other texts, because the phrase to underline is searched for in it
    // as bytes.
    const std::string memoText =
        "今月の会議では、新しい倉庫の場所について話し合った。候補は駅の北側と川の向こうの二か所である。"
        "締め切りは来週の金曜日なので、各自で資料を確認しておくこと。次回は見積もりを持ち寄って決める。";
    const std::string underlined = "締め切りは来週の金曜日";
    const std::u32string quotes = Decode(
        "「もう少し待って」と姉は言った。私は、時計を見て、うなずいた。『明日の朝、七時に出よう』と書いた紙が、"
        "机の上に残っていた。店の看板には “Open” と ‘Closed’ の札が、交互に掛けられる。"
        "He said, “Tea, please.” and left.");

    constexpr int kPageWidth = 720;
    constexpr int kTextWidth = kPageWidth - 2 * kMargin;
    // The functions capture the faces and texts by reference, so they must run before main
    // releases the faces.
    const std::vector<Sample> samples = {
        {"horizontal.png", "horizontal", "horizontal text (sans serif)",
         [&] {
             Pix* page = BlankCanvas(kPageWidth, kCanvasRows);
             const auto placed = DrawHorizontal(page, sans, spring, kMargin, kMargin, kTextWidth);
             return KeepTop(page, TextBottom(placed) + kMargin);
         }},
        {"vertical.png", "vertical", "vertical text in columns from right to left (serif)",
         [&] {
             // The text's 101 characters fill seven columns, because the 71st, 86th and 101st are
             // closing marks that hang in a 15th cell. That cell spans rows 488 to 520 of 528,
             // inside the lower margin.
             constexpr int kCells = 14;  // characters per column
             Pix* page = BlankCanvas(kCanvasColumns, 2 * kMargin + kCells * kFontPixels);
             const int left =
                 DrawVertical(page, serif, mountain, kCanvasColumns - kMargin, kMargin, kCells * kFontPixels);
             return KeepRight(page, left - kMargin);
         }},
        {"tall.png", "horizontal", "a page taller than 500 rows (serif)",
         [&] {
             Pix* page = BlankCanvas(kPageWidth, kCanvasRows);
             const auto placed = DrawHorizontal(page, serif, harbour, kMargin, kMargin, kTextWidth);
             return KeepTop(page, TextBottom(placed) + kMargin);
         }},
        {"slanted.png", "horizontal", "horizontal text turned by 2 degrees",
         [&] {
             Pix* page = BlankCanvas(kPageWidth, kCanvasRows);
             const auto placed = DrawHorizontal(page, sans, library_, kMargin, kMargin, kTextWidth);
             page = KeepTop(page, TextBottom(placed) + kMargin);
             // The zero width and height keep the page at its size instead of enlarging it. At 2
             // degrees the ends of a 640-pixel line move about 11 rows, well within the margin.
             Pix* turned = pixRotate(page, static_cast<float>(kSlantDegrees * kRadiansPerDegree), L_ROTATE_AREA_MAP,
                                     L_BRING_IN_WHITE, 0, 0);
             pixDestroy(&page);
             return turned;
         }},
        {"ruled.png", "horizontal", "a vertical rule beside horizontal text, and an underlined phrase",
         [&] {
             // 40 + 3 + 16 = 59, which leaves 621 pixels for text, or 19 full cells a line.
             const int textLeft = kMargin + kRuleWidth + kRuleGap;
             const int textWidth = kPageWidth - kMargin - textLeft;
             Pix* page = BlankCanvas(kPageWidth, kCanvasRows);
             const std::u32string text = Decode(memoText);
             const std::vector<Placed> placed = DrawHorizontal(page, sans, text, textLeft, kMargin, textWidth);
             const int bottom = TextBottom(placed);
             // The rule runs the full height of the page, as a ruled margin does, so
             // that every row of the page holds ink.
             pixRasterop(page, kMargin, 0, kRuleWidth, bottom + kMargin, PIX_CLR, nullptr, 0, 0);
             // Underline the phrase, one stroke per line it spans.
             const size_t first = Decode(memoText.substr(0, memoText.find(underlined))).size();
             // The bytes before the phrase are decoded to turn a byte offset into a character
             // index: 141 bytes become 47 characters. The cap keeps the loop inside the placed
             // characters if some failed to load.
             const size_t end = std::min(first + Decode(underlined).size(), placed.size());
             // Each pass takes the longest run on one baseline, with j as its last character. At
             // 32 pixels a character, 47 to 56 end the third line and get a stroke of 320 pixels;
             // 57 starts the fourth and gets one of 32.
             for (size_t i = first; i < end;) {
                 size_t j = i;
                 while (j + 1 < end && placed[j + 1].baseline == placed[i].baseline) ++j;
                 pixRasterop(page, placed[i].left, placed[i].baseline + kUnderlineDrop,
                             placed[j].right - placed[i].left, kUnderlineWidth, PIX_CLR, nullptr, 0, 0);
                 i = j + 1;
             }
             return KeepTop(page, bottom + kMargin);
         }},
        {"page.png", "auto",
         "a whole page: running head, vertical body, a picture with a horizontal caption, page number",
         [&] {
             // This page is drawn at its final size and not cropped, so the parts below must be
             // placed so that they do not meet.
             constexpr int kWidth = 1000, kHeight = 760, kCells = 14;
             Pix* page = BlankCanvas(kWidth, kHeight);
             DrawHorizontal(page, sans, Decode("山の小屋　第三章"), kMargin, kMargin / 2, 400);
             // 20 + 52 + 40 = 112, which clears the running head's single line.
             const int bodyTop = kMargin / 2 + kLinePitch + kMargin;
             // Seven columns reach left to column 616, while the picture and its caption end by
             // column 420.
             DrawVertical(page, serif, mountain, kWidth - kMargin, bodyTop, kCells * kFontPixels);
             // A filled disk as the picture, its caption below it.
             const int cx = 230, cy = bodyTop + 150, radius = 140;
             for (int y = cy - radius; y <= cy + radius; ++y)
                 for (int x = cx - radius; x <= cx + radius; ++x)
                     if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) pixSetPixel(page, x, y, 0);
             // Starts at row 432, below the disk's last row, 402. The 380 pixels hold 11 cells, so
             // the 17 characters take two lines.
             DrawHorizontal(page, sans, Decode("図１　冬の夜、小屋の窓から見た星空"), kMargin, cy + radius + 30, 380);
             // Two cells starting one cell left of the middle centre the number: columns 468 to
             // 532.
             DrawHorizontal(page, sans, Decode("１２"), kWidth / 2 - kFontPixels, kHeight - kMargin - kFontPixels,
                            2 * kFontPixels);
             return page;
         }},
        {"punctuation.png", "horizontal", "commas, full stops and quotation marks, Japanese and Latin",
         [&] {
             Pix* page = BlankCanvas(kPageWidth, kCanvasRows);
             const auto placed = DrawHorizontal(page, sans, quotes, kMargin, kMargin, kTextWidth);
             return KeepTop(page, TextBottom(placed) + kMargin);
         }},
    };

    const std::string listPath = outDir + "/samples.list";
    std::FILE* list = std::fopen(listPath.c_str(), "w");
    if (list == nullptr) {
        std::fprintf(stderr, "make_samples: cannot write %s\n", listPath.c_str());
        return 1;
    }
    std::fprintf(list,
                 "# The sample pages made by scripts/make_samples.sh: IMAGE DIRECTION, then what the\n"
                 "# page shows. vorudizo-cli --list samples/samples.list reads this file.\n");
    bool ok = true;
    for (const Sample& s : samples) {
        Pix* page = s.render();
        // The earlier result comes last, so a page is still written after another one has failed.
        ok = page != nullptr && WritePage(page, outDir + "/" + s.file) && ok;
        // A page that failed is listed too, with size 0 x 0 if nothing was rendered. The size is
        // read before the page is destroyed.
        std::fprintf(list, "%-16s %-10s  # %s, %d x %d\n", s.file, s.direction, s.what, page ? pixGetWidth(page) : 0,
                     page ? pixGetHeight(page) : 0);
        pixDestroy(&page);
    }
    std::fclose(list);
    // The faces belong to the library, so they are released before it.
    FT_Done_Face(sans);
    FT_Done_Face(serif);
    FT_Done_FreeType(library);
    return ok ? 0 : 1;
}
