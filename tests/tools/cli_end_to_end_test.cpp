// vorudizo-cli run as a user runs it, on the committed sample pages: the
// JSON shape read back, char mode, the exit code and one-line message for
// each kind of bad argument, failed pages among good ones, regions clipped
// to the page, unreadable and oversized images, a full standard output,
// standard input, multi-page TIFF, the text output, the pictures and image
// formats, and that parallel runs give the same results as one thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "cli_runner.h"
#include "page_image.h"
#include "vorudizo.h"

#include <leptonica/allheaders.h>

namespace vorudizo::test {
namespace {

namespace fs = std::filesystem;

// Code 1 has no name here: the tests compare it as a bare number, once for an engine without its
// language data and once for a region the library refuses. The help test expects codes 0 to 5 to
// be listed, so a new code also has to reach the help text and the manual page.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kExitUnreadable = 3;
constexpr int kExitWriteFailed = 4;

// Width and height from a PNG's header.
std::pair<int, int> PngSize(const fs::path& path) {
    const std::string bytes = ReadFile(path);
    // A PNG opens with an 8-byte signature, then the header chunk's 4-byte length and 4-byte type,
    // so width sits at offset 16, height at 20, and both are complete after 24 bytes. The compare
    // starts at 1 because the signature's first byte is not a letter. A missing or foreign file
    // gives -1, -1, which no real page size equals.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {-1, -1};
    const auto word = [&](size_t at) {
        // PNG numbers are big-endian. The casts to unsigned char keep a byte of 0x80 or more from
        // being sign-extended and flooding the higher bits: 00 00 02 D0 has to give 720, but a
        // negative 0xD0 would turn the whole word negative.
        return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    };
    return {static_cast<int>(word(16)), static_cast<int>(word(20))};
}

// Boxes are half open, so right may equal the width and bottom the height, while an empty box
// fails. On a 720 x 372 page [700,300,720,372] passes and [720,300,720,372] does not. An ASSERT
// that fails here returns from this helper only; the caller carries on with its next check.
void ExpectBox(const JsonValue* box, const char* what, int width, int height) {
    ASSERT_NE(box, nullptr) << what;
    ASSERT_EQ(box->type, JsonValue::Array) << what;
    ASSERT_EQ(box->items.size(), 4u) << what;
    // The type and count checks come first because the four numbers are read by index just below.
    for (const JsonValue& v : box->items) ASSERT_TRUE(v.IsInt()) << what;
    const double l = box->items[0].number, t = box->items[1].number;
    const double r = box->items[2].number, b = box->items[3].number;
    EXPECT_TRUE(0 <= l && l < r && r <= width) << what << " [" << l << "," << t << "," << r << "," << b << ")";
    EXPECT_TRUE(0 <= t && t < b && b <= height) << what << " [" << l << "," << t << "," << r << "," << b << ")";
}

// Three bytes are enough because callers pass at most 0xFFFF. U+3013 takes the last branch: 0xE0 |
// 3 is E3, the middle six bits are 0 and give 80, the low six are 0x13 and give 93. Surrogates are
// not filtered here, so the caller has to leave them out.
std::string Utf8(unsigned code) {
    std::string s;
    if (code < 0x80) {
        s.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (code >> 6)));
        s.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xE0 | (code >> 12)));
        s.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    return s;
}

// Checks the whole promised shape of one page, whatever the library found.
void ExpectPageShape(const JsonValue& page, const std::string& image, int width, int height, const char* direction) {
    // Each key is asserted to exist before it is dereferenced, and the combined conditions rely on
    // && stopping at a null pointer. Because the ASSERTs leave only this function, a test that
    // goes on to read the same keys needs its own certainty that they are there.
    ASSERT_EQ(page.type, JsonValue::Object);
    ASSERT_NE(page.Find("image"), nullptr);
    EXPECT_EQ(page.Find("image")->text, image);
    ASSERT_TRUE(page.Find("width") && page.Find("width")->IsInt());
    ASSERT_TRUE(page.Find("height") && page.Find("height")->IsInt());
    EXPECT_EQ(page.Find("width")->number, width);
    EXPECT_EQ(page.Find("height")->number, height);
    const JsonValue* regions = page.Find("regions");
    ASSERT_TRUE(regions && regions->type == JsonValue::Array && !regions->items.empty());
    // One direction is expected of all regions, so this helper fits pages run in a single
    // direction and not a page whose blocks differ. The status need only be an integer; a caller
    // that wants success compares it with 0 itself.
    for (const JsonValue& region : regions->items) {
        ExpectBox(region.Find("rect"), "rect", width, height);
        ASSERT_TRUE(region.Find("direction"));
        EXPECT_EQ(region.Find("direction")->text, direction);
        ASSERT_TRUE(region.Find("status") && region.Find("status")->IsInt());
        ASSERT_TRUE(region.Find("elapsed_ms") && region.Find("elapsed_ms")->type == JsonValue::Number);
        EXPECT_GE(region.Find("elapsed_ms")->number, 0);
        ASSERT_TRUE(region.Find("image_changed") && region.Find("image_changed")->type == JsonValue::Bool);
        const JsonValue* lines = region.Find("lines");
        // An empty list of lines passes, since a region may hold no text or may have been refused.
        // The key itself must still be present and be an array.
        ASSERT_TRUE(lines && lines->type == JsonValue::Array);
        for (const JsonValue& line : lines->items) {
            ExpectBox(line.Find("box"), "line box", width, height);
            const JsonValue* chars = line.Find("chars");
            ASSERT_TRUE(chars && chars->type == JsonValue::Array);
            for (const JsonValue& ch : chars->items) {
                ExpectBox(ch.Find("box"), "char box", width, height);
                ASSERT_TRUE(ch.Find("code") && ch.Find("code")->IsInt());
                const double code = ch.Find("code")->number;
                // Codes are single 16-bit units, which is also what keeps Utf8 within three bytes.
                ASSERT_TRUE(code >= 0 && code <= 0xFFFF);
                ASSERT_TRUE(ch.Find("text") && ch.Find("text")->type == JsonValue::String);
                // Code 0 and the surrogate range D800 to DFFF stand for no character with a UTF-8
                // form, so for those only the type of the text was checked. For every other code
                // the text must be exactly the encoding of the code.
                if (code != 0 && (code < 0xD800 || code > 0xDFFF)) {
                    EXPECT_EQ(ch.Find("text")->text, Utf8(static_cast<unsigned>(code)));
                }
                const JsonValue* candidates = ch.Find("candidates");
                ASSERT_TRUE(candidates && candidates->type == JsonValue::Array);
                // At most five candidates, each with a score that fits a byte. An empty list is
                // accepted here; the character mode test is the one that asks for at least one.
                EXPECT_LE(candidates->items.size(), 5u);
                for (const JsonValue& c : candidates->items) {
                    ASSERT_TRUE(c.Find("text") && c.Find("text")->type == JsonValue::String);
                    ASSERT_TRUE(c.Find("score") && c.Find("score")->IsInt());
                    EXPECT_TRUE(c.Find("score")->number >= 0 && c.Find("score")->number <= 255);
                }
            }
        }
    }
}

// The width and height are the pixel size of the sample itself. The test uses them twice, as the
// page size in the JSON and as the far corner of the single region.
struct ShapeCase {
    const char* image;
    int width, height;
    const char* direction;
    const char* mode;
};

TEST_F(Cli, EveryModeWritesThePromisedJsonShape) {
    const ShapeCase cases[] = {
        {"horizontal.png", 720, 372, "horizontal", "region"}, {"vertical.png", 424, 528, "vertical", "region"},
        {"tall.png", 720, 840, "horizontal", "region"},       {"punctuation.png", 720, 372, "horizontal", "line"},
        {"vertical.png", 424, 528, "vertical", "line"},       {"ruled.png", 720, 320, "horizontal", "char"},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(std::string(c.image) + " " + c.mode);
        // With --layout none and no --region the whole page is one region, which is why the test
        // can look at the first region alone. --quiet leaves standard error for messages, so a
        // good run must keep it empty.
        const CliRun run =
            RunCli({"--quiet", "--layout", "none", "--mode", c.mode, "--direction", c.direction, "--out", Out(), Sample(c.image)});
        ASSERT_EQ(run.exitCode, kExitOk) << run.err;
        EXPECT_EQ(run.err, "");
        // The output takes the image's name without folder and extension: horizontal.png becomes
        // horizontal.json in the folder given with --out.
        const fs::path json = fs::path(Out()) / (fs::path(c.image).stem().string() + ".json");
        const std::string text = ReadFile(json);
        ASSERT_FALSE(text.empty()) << json;
        EXPECT_EQ(text.back(), '\n');
        const JsonValue page = ParseOrFail(text);
        ExpectPageShape(page, Sample(c.image), c.width, c.height, c.direction);
        const JsonValue& region = page.Find("regions")->items[0];
        EXPECT_EQ(region.Find("status")->number, 0);
        // ExpectBox only proved that the rectangle lies within the page. Comparing right and
        // bottom with the page size shows that the region was not cut short.
        const JsonValue* rect = region.Find("rect");
        EXPECT_EQ(rect->items[2].number, c.width);
        EXPECT_EQ(rect->items[3].number, c.height);
    }
}

constexpr int kGetaMark = 0x3013;  // every character the stand-in cut library reports

struct LineCountCase {
    const char* image;
    const char* direction;
    size_t lines;
};

// The sample pages are clean print: region mode must find each page's own
// lines, with every character the cut library cut inside its line's box.
// Punctuation lifted out of a horizontal line is put back among its
// characters after the line's box was reported, so it need only share the
// line's rows.
TEST_F(Cli, RegionModeFindsTheSampleLines) {
    const LineCountCase cases[] = {
        {"horizontal.png", "horizontal", 6}, {"vertical.png", "vertical", 7}, {"tall.png", "horizontal", 15}};
    for (const LineCountCase& c : cases) {
        SCOPED_TRACE(c.image);
        // Neither layout nor engine is named, so this runs the tool's defaults. Only the first
        // region's lines are counted below, so each of these pages has to come out with all its
        // text in one region.
        const CliRun run = RunCli({"--quiet", "--json", "-", "--direction", c.direction, Sample(c.image)});
        ASSERT_EQ(run.exitCode, kExitOk) << run.err;
        const JsonValue page = ParseOrFail(run.out);
        const JsonValue& lines = *page.Find("regions")->items[0].Find("lines");
        EXPECT_EQ(lines.items.size(), c.lines);
        for (const JsonValue& line : lines.items) {
            const auto& lb = line.Find("box")->items;
            EXPECT_FALSE(line.Find("chars")->items.empty());
            for (const JsonValue& ch : line.Find("chars")->items) {
                const auto& cb = ch.Find("box")->items;
                // The full containment test applies to characters with the geta code alone. For
                // any other code the rows need only overlap: with a line at rows 40 to 72, a
                // character at 70 to 75 passes and one at 72 to 80 fails, because bottom edges are
                // exclusive.
                if (ch.Find("code")->number == kGetaMark) {
                    EXPECT_TRUE(cb[0].number >= lb[0].number && cb[1].number >= lb[1].number &&
                                cb[2].number <= lb[2].number && cb[3].number <= lb[3].number);
                } else {
                    EXPECT_TRUE(cb[1].number < lb[3].number && cb[3].number > lb[1].number);
                }
            }
        }
    }
}

#ifdef VORUDIZO_CLI_TESSERACT
// With Tesseract, the default engine, the sample page's first line is read
// as it was rendered; without its language data the tool says which
// package to install.
TEST_F(Cli, TheDefaultEngineReadsTheSampleText) {
    const CliRun run = RunCli({"--quiet", "--json", "-", Sample("horizontal.png")});
    ASSERT_EQ(run.exitCode, kExitOk) << run.err;
    const JsonValue page = ParseOrFail(run.out);
    const JsonValue& line = page.Find("regions")->items[0].Find("lines")->items[0];
    std::string text;
    // The characters are joined in the order of the JSON and compared as UTF-8 bytes, so a single
    // wrong, missing or misplaced character fails the test. It needs the engine's Japanese data on
    // the machine that runs it.
    for (const JsonValue& ch : line.Find("chars")->items) text += ch.Find("text")->text;
    EXPECT_EQ(text, "春の雨が上がると、川沿いの道に若葉の匂い");
}

TEST_F(Cli, MissingLanguageDataNamesThePackageToInstall) {
    const fs::path empty = dir_ / "no-tessdata";
    fs::create_directories(empty);
    const char* previous = std::getenv("TESSDATA_PREFIX");
    // The value is copied because setenv may replace the text that getenv's pointer refers to.
    // Whether the variable was set at all is remembered apart, by the null pointer, so that an
    // unset variable is not left behind as an empty one.
    const std::string kept = previous != nullptr ? previous : "";
    setenv("TESSDATA_PREFIX", empty.c_str(), 1);
    const CliRun run = RunCli({"--quiet", "--json", "-", Sample("horizontal.png")});
    // The environment belongs to the whole test process, so it is put back directly after the run
    // and before any check. Otherwise later tests would inherit the empty data folder.
    if (previous != nullptr) {
        setenv("TESSDATA_PREFIX", kept.c_str(), 1);
    } else {
        unsetenv("TESSDATA_PREFIX");
    }
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("install the Debian package tesseract-ocr-jpn"), std::string::npos) << run.err;
    EXPECT_EQ(RunCli({"--quiet", "--engine", "placeholder", "--json", "-", Sample("horizontal.png")}).exitCode, kExitOk)
        << "the placeholder engine needs no data";
}
#endif

TEST_F(Cli, CharModeGivesOneLineWithOneCharacterPerRegion) {
    // The engine is named because the expected code below is the placeholder's answer; another
    // engine would try to read the ink. The two regions are given as left, top, right, bottom, and
    // the results must come back in the order of the options.
    const CliRun run = RunCli({"--quiet", "--engine", "placeholder", "--mode", "char", "--region", "40,40,72,72",
                               "--region", "100,100,140,130", "--json", "-", Sample("horizontal.png")});
    ASSERT_EQ(run.exitCode, kExitOk) << run.err;
    const JsonValue page = ParseOrFail(run.out);
    const auto& regions = page.Find("regions")->items;
    ASSERT_EQ(regions.size(), 2u);
    const int expected[2][4] = {{40, 40, 72, 72}, {100, 100, 140, 130}};
    for (int i = 0; i < 2; ++i) {
        const auto& lines = regions[i].Find("lines")->items;
        ASSERT_EQ(lines.size(), 1u);
        const auto& chars = lines[0].Find("chars")->items;
        ASSERT_EQ(chars.size(), 1u);
        // In this mode nothing is segmented: the character's box is the region itself, edge for
        // edge. Region 40,40,72,72 must therefore give the same four numbers both as the rectangle
        // and as the box.
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(regions[i].Find("rect")->items[k].number, expected[i][k]);
            EXPECT_EQ(chars[0].Find("box")->items[k].number, expected[i][k]);
        }
        // The stand-in cut library answers U+3013 for every character.
        EXPECT_EQ(chars[0].Find("code")->number, 0x3013);
        EXPECT_EQ(chars[0].Find("text")->text, "\xE3\x80\x93");
        ASSERT_FALSE(chars[0].Find("candidates")->items.empty());
        EXPECT_EQ(chars[0].Find("candidates")->items[0].Find("text")->text, "\xE3\x80\x93");
    }
}

// Only a part of the message is compared, so wording around it can change without touching the
// table. The first field is just the trace label that tells a failing row from the others.
struct BadArgumentCase {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    const char* message;  // part of the first line of standard error
};

TEST_F(Cli, BadArgumentsGiveAClearMessageAndTheUsageCode) {
    const std::string page = Sample("horizontal.png");
    // Some rows form pairs. "--quiet=yes" names a known flag and is told that it takes no value,
    // while "-q=1" is no option at all, since short names do not take "=". "--json=" counts as a
    // missing value, not as an empty name. In the "missing value" row --region stands last so that
    // nothing follows it.
    const BadArgumentCase cases[] = {
        {"unknown option", {"--frobnicate", page}, kExitUsage, "unknown option '--frobnicate'"},
        {"non-numeric region", {"--region", "a,0,10,10", page}, kExitUsage, "'a' is not a whole number"},
        {"three-number region", {"--region", "0,0,10", page}, kExitUsage, "must be four numbers"},
        {"inverted region", {"--region", "50,0,10,10", page}, kExitUsage, "empty or inverted"},
        {"negative region", {"--region", "-5,0,10,10", page}, kExitUsage, "negative edge"},
        {"missing value", {page, "--region"}, kExitUsage, "--region needs a value"},
        {"bad direction", {"--direction", "diagonal", page}, kExitUsage, "unknown direction 'diagonal'"},
        {"bad mode", {"--mode", "word", page}, kExitUsage, "unknown mode 'word'"},
        {"bad binarisation", {"--binarize", "magic", page}, kExitUsage, "unknown binarisation 'magic'"},
        {"zero jobs", {"-j", "0", page}, kExitUsage, "-j/--jobs '0': expected a whole number"},
        {"non-numeric jobs", {"--jobs=many", page}, kExitUsage, "-j/--jobs 'many'"},
        {"empty value", {"--json=", page}, kExitUsage, "--json needs a value"},
        {"flag with short name and value", {"-q=1", page}, kExitUsage, "unknown option"},
        {"flag with value", {"--quiet=yes", page}, kExitUsage, "--quiet takes no value"},
        {"no image", {"--quiet"}, kExitUsage, "no image given"},
        {"standard input twice", {"-", "-"}, kExitUsage, "standard input (-) is given as an image twice"},
        {"unknown format", {"--format", "json,pdf", page}, kExitUsage, "unknown format 'pdf'"},
        {"two outputs on standard output", {"--json", "-", "--text", "-", page}, kExitUsage,
         "would both write to standard output"},
        {"one text file for two images", {"--text", "t.txt", page, Sample("tall.png")}, kExitUsage,
         "--text 't.txt' names one file for 2 images"},
        {"missing list", {"--list", "no-such.list"}, kExitUsage, "cannot open list file 'no-such.list'"},
    };
    for (const BadArgumentCase& c : cases) {
        SCOPED_TRACE(c.what);
        // --out goes in front of the row's arguments, not behind them. Appended, it would be taken
        // as the value of the trailing --region, and that row would test something else.
        std::vector<std::string> args = {"--out", Out()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        const auto lines = Lines(run.err);
        ASSERT_FALSE(lines.empty());
        // rfind with position 0 can match only at the start, so this is a "begins with" test; the
        // same form is used throughout. The prefix and the message must both be on the first line,
        // and further lines are left unchecked.
        EXPECT_EQ(lines[0].rfind("vorudizo-cli: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
        // Most rows also name a good image. That it leaves no JSON shows that the arguments are
        // judged before any page is done. All rows share one output folder, so a file written by
        // one row would fail the later ones as well.
        EXPECT_FALSE(fs::exists(fs::path(Out()) / "horizontal.json"));
    }
}

TEST_F(Cli, FailedPagesAreReportedOnceAndTheOthersGoOn) {
    const fs::path bad = dir_ / "bad.png";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the tool opens the file.
    std::ofstream(bad) << "this is not an image\n";
    const CliRun run = RunCli({"--out", Out(), "-j", "2", Sample("horizontal.png"), bad.string(),
                               (dir_ / "absent.png").string(), Sample("tall.png")});
    EXPECT_EQ(run.exitCode, kExitUnreadable) << run.err;
    const auto lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 3u) << run.err;
    // With two jobs the two failure lines may come in either order, so they are counted instead of
    // looked up by position. Each comparison adds 0 or 1, and a total of exactly 1 catches a
    // missing message as well as a repeated one. Only the summary has a fixed place, the last
    // line.
    int badLines = 0, absentLines = 0;
    for (const std::string& line : lines) {
        badLines += line == "vorudizo-cli: " + bad.string() +
                                ": cannot read the image (not PNG, TIFF, PBM/PGM/PPM or JPEG, or damaged)";
        absentLines += line == "vorudizo-cli: " + (dir_ / "absent.png").string() + ": no such file";
    }
    EXPECT_EQ(badLines, 1) << run.err;
    EXPECT_EQ(absentLines, 1) << run.err;
    // The four pages include the two that failed, while regions are counted only for the two that
    // were read, one each.
    EXPECT_EQ(lines.back().rfind("pages 4, regions 2, ", 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find("failures 2"), std::string::npos) << lines.back();
    ExpectPageShape(ParseOrFail(ReadFile(fs::path(Out()) / "horizontal.json")), Sample("horizontal.png"), 720, 372,
                    "horizontal");
    ExpectPageShape(ParseOrFail(ReadFile(fs::path(Out()) / "tall.json")), Sample("tall.png"), 720, 840, "horizontal");
    EXPECT_FALSE(fs::exists(fs::path(Out()) / "bad.json"));
}

TEST_F(Cli, ARegionOutsideOnePageFailsThatPageOnly) {
    // 400..500 lies below the 372 rows of horizontal.png but inside tall.png.
    const CliRun run = RunCli({"--out", Out(), "--quiet", "--mode", "char", "--region", "0,400,100,500",
                               Sample("horizontal.png"), Sample("tall.png")});
    // The run ends with the usage code although the second page succeeds: one failed page is
    // enough to decide the exit code, but it does not stop the others.
    EXPECT_EQ(run.exitCode, kExitUsage);
    EXPECT_EQ(run.err, "vorudizo-cli: " + Sample("horizontal.png") +
                           ": region 0,400,100,500 lies outside the 720 x 372 page; page skipped\n");
    EXPECT_FALSE(fs::exists(fs::path(Out()) / "horizontal.json"));
    const JsonValue tall = ParseOrFail(ReadFile(fs::path(Out()) / "tall.json"));
    // The region must be used as given on the page that holds it, so its top stays 400. at()
    // throws when an element is absent, which GoogleTest reports as a failure, where plain
    // indexing would read past the end.
    EXPECT_EQ(tall.Find("regions")->items.at(0).Find("rect")->items.at(1).number, 400);
}

TEST_F(Cli, ARegionPartlyOutsideThePageIsClippedWithAWarning) {
    const CliRun run = RunCli({"--quiet", "--mode", "char", "--region", "700,300,800,400", "--region", "10,10,40,40",
                               "--json", "-", Sample("horizontal.png")});
    EXPECT_EQ(run.exitCode, kExitOk) << run.err;
    // Only the edges that overshoot move: right from 800 to 720 and bottom from 400 to 372. The
    // warning is written in spite of --quiet and leaves the exit code at 0. The whole of standard
    // error is compared, so the second region, which lies inside the page, must cause no line.
    EXPECT_EQ(run.err, "vorudizo-cli: " + Sample("horizontal.png") +
                           ": warning: region 700,300,800,400 reaches outside the 720 x 372 page; clipped to "
                           "700,300,720,372\n");
    const JsonValue page = ParseOrFail(run.out);
    const auto& regions = page.Find("regions")->items;
    ASSERT_EQ(regions.size(), 2u);
    const int clipped[4] = {700, 300, 720, 372};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(regions[0].Find("rect")->items[k].number, clipped[k]);
    // The clipped rectangle, not the one asked for, must be what reaches the library, so the
    // character's box has to agree with it too.
    const auto& chars = regions[0].Find("lines")->items.at(0).Find("chars")->items;
    ASSERT_EQ(chars.size(), 1u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(chars[0].Find("box")->items[k].number, clipped[k]);
}

struct UnreadableCase {
    const char* what;
    std::string bytes;    // the file's content; empty: no file at all
    const char* message;  // the end of the page's line
};

// Each of these fails its page with exit 3 and one line naming the file,
// and the good page beside it is still done. A header may declare a size
// far beyond what its file holds; it is refused before anything is
// allocated for it.
TEST_F(Cli, ImagesThatCannotBeReadAreRefusedWithTheirOwnCode) {
    // The limit is 2 to the power 28 pixels. 20000 x 15000 is 300000000 and just exceeds it;
    // 100000 x 100000 is ten thousand million, a product that no longer fits 32 bits. The "too
    // short" row is a complete 1 x 1 bitmap of 8 bytes and is refused all the same. The cut PNG
    // keeps its signature, so it fails in decoding.
    const UnreadableCase cases[] = {
        {"missing", "", "no such file"},
        {"not an image", "this is not an image\n", "cannot read the image (not PNG, TIFF, PBM/PGM/PPM or JPEG, or damaged)"},
        {"too short", "P4\n1 1\n\x80", "cannot read the image"},
        {"header of 100000 x 100000", "P4\n100000 100000\n",
         "the image is 100000 x 100000 pixels, over the limit of 268435456 pixels per page"},
        {"grey header of 20000 x 15000", "P5\n20000 15000\n255\n" + std::string(64, '\x7f'),
         "the image is 20000 x 15000 pixels, over the limit of 268435456 pixels per page"},
        {"truncated PNG", ReadFile(Sample("horizontal.png")).substr(0, 200), "cannot read the image"},
    };
    for (const UnreadableCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path image = dir_ / "page.pnm";
        // All rows use the same file name, so the previous row's file has to go first; the
        // "missing" row depends on it, because it writes nothing. Binary mode keeps the bytes
        // exactly as the table has them.
        fs::remove(image);
        if (!c.bytes.empty()) std::ofstream(image, std::ios::binary) << c.bytes;
        const CliRun run = RunCli({"--quiet", "--out", Out(), image.string(), Sample("vertical.png")});
        EXPECT_EQ(run.exitCode, kExitUnreadable) << run.err;
        // The PNG decoder adds a line of its own about a damaged file.
        std::vector<std::string> lines;
        for (const std::string& line : Lines(run.err)) {
            if (line.rfind("libpng", 0) != 0) lines.push_back(line);
        }
        // Exactly one line must remain once the decoder's own are dropped, so the good page beside
        // the bad one may not add any, nor may the failure be told twice.
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_EQ(lines[0].rfind("vorudizo-cli: " + image.string() + ": ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
        EXPECT_TRUE(fs::exists(fs::path(Out()) / "vertical.json"));
        EXPECT_FALSE(fs::exists(fs::path(Out()) / "page.json"));
    }
}

TEST_F(Cli, AFullStandardOutputIsAWriteFailure) {
    // The cases cover the JSON, the text and the two options that only print. The version line is
    // short enough to wait in a stream buffer until the end, so it passes only if the final flush
    // is checked as well as the writes.
    const std::vector<std::vector<std::string>> cases = {
        {"--quiet", "--json", "-", Sample("horizontal.png")},
        {"--quiet", "--format", "txt", "--text", "-", Sample("horizontal.png")},
        {"--help"},
        {"--version"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        // The braces hold the files for standard input and standard output. Linux lets /dev/full
        // be opened like any device and then fails each write with "no space left", so the error
        // shows up in writing and not in opening.
        const CliRun run = RunCli(args, {"", "/dev/full"});
        EXPECT_EQ(run.exitCode, kExitWriteFailed) << run.err;
        EXPECT_NE(run.err.find("vorudizo-cli: cannot write standard output: No space left on device"),
                  std::string::npos)
            << run.err;
    }
}

TEST_F(Cli, AnOutputThatCannotBeWrittenGetsItsOwnCode) {
    const fs::path file = dir_ / "plain-file";
    std::ofstream(file) << "x";
    // A folder cannot be made beneath a plain file, whoever runs the test. Taking away write
    // permission would not do, since root ignores it.
    const CliRun run = RunCli({"--quiet", "--out", (file / "sub").string(), Sample("horizontal.png")});
    EXPECT_EQ(run.exitCode, kExitWriteFailed);
    EXPECT_NE(run.err.find("horizontal.png: cannot create folder"), std::string::npos) << run.err;
}

TEST_F(Cli, StandardInputIsReadAsAnImageNamedStdin) {
    const CliRun run = RunCli({"--quiet", "--out", Out(), "--format", "json,txt", "-"}, {Sample("horizontal.png"), ""});
    ASSERT_EQ(run.exitCode, kExitOk) << run.err;
    const JsonValue page = ParseOrFail(ReadFile(fs::path(Out()) / "stdin.json"));
    // The files are named stdin because "-" makes no useful name, but the JSON's image field keeps
    // the argument as it was typed. The text must have six lines, the same count the region mode
    // test expects for this sample.
    ExpectPageShape(page, "-", 720, 372, "horizontal");
    EXPECT_EQ(Lines(ReadFile(fs::path(Out()) / "stdin.txt")).size(), 6u);

    // No file is given for standard input this time, so there is no image in it. The message again
    // names the page "-", and the code is the one for an unreadable image.
    const CliRun empty = RunCli({"--quiet", "--json", "-", "-"});
    EXPECT_EQ(empty.exitCode, kExitUnreadable);
    EXPECT_EQ(empty.err.rfind("vorudizo-cli: -: cannot read the image", 0), 0u) << empty.err;
}

// A TIFF of two pages: the sample pages horizontal.png and vertical.png.
fs::path WriteTwoPageTiff(const fs::path& path) {
    // The order matters: "w" starts the file anew and "a" adds to it, chosen by the first letter
    // of the name, so horizontal.png has to come first. G4 compression loses nothing on 1-bit
    // images. The checks are EXPECT because GoogleTest's ASSERT macros can be used only in
    // functions that return nothing.
    for (const char* name : {"horizontal.png", "vertical.png"}) {
        Pix* pix = pixRead(Sample(name).c_str());
        EXPECT_NE(pix, nullptr);
        EXPECT_EQ(pixWriteTiff(path.c_str(), pix, IFF_TIFF_G4, name[0] == 'h' ? "w" : "a"), 0);
        pixDestroy(&pix);
    }
    return path;
}

TEST_F(Cli, EveryPageOfAMultiPageTiffIsDoneWithItsNumberInItsName) {
    const fs::path tiff = WriteTwoPageTiff(dir_ / "scan.tif");
    // The pages are one region each, and each finds its own direction.
    const CliRun run = RunCli({"--out", Out(), "--layout", "none", "--format", "json,txt", "--overlay",
                               Out() + "/{name}.png", tiff.string()});
    ASSERT_EQ(run.exitCode, kExitOk) << run.err;
    EXPECT_EQ(run.err.rfind("pages 2, regions 2, ", 0), 0u) << run.err;
    const std::pair<int, int> sizes[] = {{720, 372}, {424, 528}};
    // Pages are numbered from 1 in names and in the JSON, hence p - 1 for the table. For scan.tif
    // the name part becomes scan-p1 and scan-p2, in the files under --out and also where the
    // overlay pattern says {name}. The image field stays the path of the TIFF for both.
    for (int p = 1; p <= 2; ++p) {
        SCOPED_TRACE(p);
        const std::string name = "scan-p" + std::to_string(p);
        const JsonValue page = ParseOrFail(ReadFile(fs::path(Out()) / (name + ".json")));
        ExpectPageShape(page, tiff.string(), sizes[p - 1].first, sizes[p - 1].second,
                        p == 1 ? "horizontal" : "vertical");
        ASSERT_TRUE(page.Find("page") && page.Find("page")->IsInt());
        EXPECT_EQ(page.Find("page")->number, p);
        EXPECT_TRUE(fs::exists(fs::path(Out()) / (name + ".txt")));
        EXPECT_EQ(PngSize(fs::path(Out()) / (name + ".png")), sizes[p - 1]);
    }

    const CliRun lines = RunCli({"--quiet", "--json", "-", tiff.string()});
    ASSERT_EQ(lines.exitCode, kExitOk) << lines.err;
    // On standard output each page is one line of JSON, in page order, so the second line has to
    // carry page number 2.
    const auto json = Lines(lines.out);
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(ParseOrFail(json[1]).Find("page")->number, 2);

    // One file for both pages would keep only the last: the image is refused.
    const CliRun single = RunCli({"--quiet", "--json", (dir_ / "one.json").string(), tiff.string()});
    EXPECT_EQ(single.exitCode, kExitUsage);
    EXPECT_NE(single.err.find("the image has 2 pages, but --json '" + (dir_ / "one.json").string() +
                              "' names one file; put {name} in it"),
              std::string::npos)
        << single.err;
    // The refusal must come before the first page is written, or a file holding page 1 alone would
    // be left behind.
    EXPECT_FALSE(fs::exists(dir_ / "one.json"));
}

TEST_F(Cli, TextGoesToAFileOrToStandardOutputBesideTheFormatsAsked) {
    // Without --format the JSON is written as well, so --text adds an output and replaces none.
    // The text has one line for each line found on the page.
    const CliRun both = RunCli({"--quiet", "--out", Out(), "--text", "-", Sample("horizontal.png")});
    ASSERT_EQ(both.exitCode, kExitOk) << both.err;
    EXPECT_EQ(Lines(both.out).size(), 6u);
    EXPECT_TRUE(fs::exists(fs::path(Out()) / "horizontal.json")) << "--text adds the text to the JSON";

    // Here txt is the only format and --text sends it to a file of its own, which leaves nothing
    // for the output folder. The last check shows that the folder is then not even created. {name}
    // stands for the image's name, and the seven lines are the page's seven columns.
    const CliRun only = RunCli({"--quiet", "--direction", "vertical", "--out", Out() + "/only", "--format", "txt", "--text",
                                (dir_ / "{name}.text").string(), Sample("vertical.png")});
    ASSERT_EQ(only.exitCode, kExitOk) << only.err;
    EXPECT_EQ(Lines(ReadFile(dir_ / "vertical.text")).size(), 7u);
    EXPECT_FALSE(fs::exists(fs::path(Out()) / "only"));
}

// A 1-bit PBM of width x height with ink in [left, right) x [top, bottom).
void WriteBarPbm(const fs::path& path, int width, int height, const Rect& bar) {
    std::ofstream out(path, std::ios::binary);
    out << "P4\n" << width << " " << height << "\n";
    // Rows are padded to whole bytes, with the leftmost pixel in the highest bit and a set bit
    // meaning ink. Pixel 35 goes to byte 4, where 0x80 >> 3 sets 0x10. The bar's right edge must
    // not exceed the width, because the row is indexed without a check.
    const int bytesPerRow = (width + 7) / 8;
    std::string blank(bytesPerRow, '\0'), inked = blank;
    for (int x = bar.left; x < bar.right; ++x) inked[x >> 3] = static_cast<char>(inked[x >> 3] | (0x80 >> (x & 7)));
    for (int y = 0; y < height; ++y) out << (y >= bar.top && y < bar.bottom ? inked : blank);
}

// A line longer than a 16-bit value holds: its box reaches the JSON whole,
// in both the line and the region mode; a region wider than line boxes can
// carry is refused with the library's status, named in the message.
TEST_F(Cli, LinesPast32767PixelsKeepTheirBoxesAndLargerRegionsAreRefused) {
    const fs::path wide = dir_ / "wide.pbm";
    WriteBarPbm(wide, 40064, 64, Rect{32, 16, 40032, 48});
    for (const char* mode : {"line", "region"}) {
        SCOPED_TRACE(mode);
        const CliRun run = RunCli({"--quiet", "--json", "-", "--direction", "horizontal", "--mode", mode, "--region",
                                   "0,0,40064,64", wide.string()});
        ASSERT_EQ(run.exitCode, kExitOk) << run.err;
        const JsonValue page = ParseOrFail(run.out);
        const auto& lines = page.Find("regions")->items.at(0).Find("lines")->items;
        ASSERT_EQ(lines.size(), 1u);
        // As a signed 16-bit number the right edge 40032 would come out as -25504, so comparing
        // the exact box shows that no step on the way narrowed it. The bar is solid, and both
        // modes must report it as a single line.
        const int expected[4] = {32, 16, 40032, 48};
        for (int k = 0; k < 4; ++k) EXPECT_EQ(lines[0].Find("box")->items[k].number, expected[k]) << k;
        for (const JsonValue& ch : lines[0].Find("chars")->items) ExpectBox(ch.Find("box"), "char box", 40064, 64);
    }

    const fs::path wider = dir_ / "wider.pbm";
    // 70000 also lies past 65535, the most an unsigned 16-bit value can hold. --layout none makes
    // the whole page one region, so the width itself reaches the library.
    WriteBarPbm(wider, 70000, 16, Rect{8, 4, 69990, 12});
    const CliRun refused = RunCli({"--quiet", "--json", "-", "--direction", "horizontal", "--layout", "none", wider.string()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("region 0,0,70000,16 failed with status -2 (the region is larger than a line box can carry)"),
              std::string::npos)
        << refused.err;
    // The refused region still appears in the JSON, with an empty list of lines, so a reader of
    // the output finds an entry for it even though the run ended with code 1.
    EXPECT_EQ(ParseOrFail(refused.out).Find("regions")->items.at(0).Find("lines")->items.size(), 0u);
}

// All regions of a page share the one image, so a single region that wrote into it is enough to
// make the saved page differ.
bool AnyRegionChangedTheImage(const JsonValue& page) {
    for (const JsonValue& region : page.Find("regions")->items) {
        if (region.Find("image_changed")->boolean) return true;
    }
    return false;
}

TEST_F(Cli, OverlayAndSavedPageShowThePageAsTheLibraryLeftIt) {
    // The test does not create the folder "pictures"; the tool has to make it before it writes the
    // first picture.
    const std::string overlay = (dir_ / "pictures" / "{name}.overlay.png").string();
    const std::string saved = (dir_ / "pictures" / "{name}.page.png").string();
    const CliRun run = RunCli(
        {"--quiet", "--out", Out(), "--overlay", overlay, "--save-image", saved, "--list", Sample("samples.list")});
    ASSERT_EQ(run.exitCode, kExitOk) << run.err;
    for (const char* name : {"horizontal", "vertical", "tall", "slanted", "ruled", "punctuation"}) {
        SCOPED_TRACE(name);
        const std::string image = Sample((std::string(name) + ".png").c_str());
        const auto size = PngSize(image);
        EXPECT_EQ(PngSize(dir_ / "pictures" / (std::string(name) + ".overlay.png")), size);
        const fs::path savedPage = dir_ / "pictures" / (std::string(name) + ".page.png");
        EXPECT_EQ(PngSize(savedPage), size);
        // The saved page differs from the sample exactly when a region call
        // reported that it wrote into the page.
        cli::PackedPage original, after;
        std::string detail;
        // Sample and saved page go through the same loader and the same binarisation, so any
        // difference in the bytes comes from the run and not from the way they were read.
        ASSERT_EQ(cli::LoadPage(image, cli::Binarization::Otsu, &original, &detail), cli::LoadResult::Ok);
        ASSERT_EQ(cli::LoadPage(savedPage.string(), cli::Binarization::Otsu, &after, &detail), cli::LoadResult::Ok);
        const JsonValue page = ParseOrFail(ReadFile(fs::path(Out()) / (std::string(name) + ".json")));
        // This fails in both directions: when the page changed and no region said so, and when a
        // region claims a change that the saved page does not show.
        EXPECT_EQ(original.bytes() != after.bytes(), AnyRegionChangedTheImage(page));
    }
}

struct FormatCase {
    const char* extension;
    double allowedDifference;  // share of pixels that may differ after the round trip
};

TEST_F(Cli, EveryImageFormatReadsBackAsThePage) {
    // TIFF, PBM and PNG keep 1-bit pixels exactly, so nothing may differ. For JPEG one pixel in a
    // hundred is allowed: on this 720 x 372 page that is 2678 of 267840.
    const FormatCase cases[] = {{".tif", 0.0}, {".pbm", 0.0}, {".png", 0.0}, {".jpg", 0.01}};
    cli::PackedPage original;
    std::string detail;
    ASSERT_EQ(cli::LoadPage(Sample("punctuation.png"), cli::Binarization::Otsu, &original, &detail),
              cli::LoadResult::Ok);
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.extension);
        // JPEG holds grey, so that page also goes through binarisation.
        const std::string saved = (dir_ / (std::string("page") + c.extension)).string();
        // The saved file is compared with the sample itself, so the mode used here must not write
        // into the page; a changed page would look like a loss in the format.
        const CliRun run =
            RunCli({"--quiet", "--mode", "char", "--json", "-", "--save-image", saved, Sample("punctuation.png")});
        ASSERT_EQ(run.exitCode, kExitOk) << run.err;
        cli::PackedPage back;
        ASSERT_EQ(cli::LoadPage(saved, cli::Binarization::Otsu, &back, &detail), cli::LoadResult::Ok) << detail;
        ASSERT_EQ(back.width(), original.width());
        ASSERT_EQ(back.height(), original.height());
        long differing = 0;
        // Each comparison adds 0 or 1. The loops use the size of the page read back for both
        // pages, which the two ASSERTs above make valid for the original too.
        for (int y = 0; y < back.height(); ++y)
            for (int x = 0; x < back.width(); ++x) differing += back.ink(x, y) != original.ink(x, y);
        EXPECT_LE(differing, c.allowedDifference * back.width() * back.height()) << differing << " pixels differ";
    }
}

// Drops the timings, which differ from run to run.
std::string WithoutTimings(const std::string& json) {
    std::string out;
    const std::string key = "\"elapsed_ms\":";
    size_t from = 0;
    // The key goes together with its value, but the comma after it stays:
    // "status":0,"elapsed_ms":1.5,"lines" becomes "status":0,,"lines". The result is no longer
    // JSON and serves only for comparing. The search for the comma needs another key after the
    // timing; if it were the last one, the text up to a later comma would go too, or the final
    // substr would throw.
    for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, from)) {
        out += json.substr(from, at - from);
        from = json.find(',', at);
    }
    return out + json.substr(from);
}

TEST_F(Cli, ListFileRunsInParallelGiveTheSameJsonInInputOrder) {
    const std::string list = Sample("samples.list");
    // One job gives the reference order. The second run must print the same lines at the same
    // positions although its pages may finish in another order.
    const CliRun serial = RunCli({"--quiet", "-j", "1", "--json", "-", "--list", list});
    const CliRun parallel = RunCli({"--quiet", "-j", "4", "--json", "-", "--list", list});
    ASSERT_EQ(serial.exitCode, kExitOk) << serial.err;
    ASSERT_EQ(parallel.exitCode, kExitOk) << parallel.err;
    const auto serialLines = Lines(serial.out);
    const auto parallelLines = Lines(parallel.out);
    ASSERT_EQ(serialLines.size(), 7u);
    ASSERT_EQ(parallelLines.size(), 7u);
    for (size_t i = 0; i < serialLines.size(); ++i) {
        EXPECT_EQ(WithoutTimings(serialLines[i]), WithoutTimings(parallelLines[i])) << "page " << i;
        const JsonValue page = ParseOrFail(serialLines[i]);
        // No direction was given, so each page's was found from its ink. The file name tells which
        // one is right, and only the first region is looked at.
        const bool vertical = page.Find("image")->text.find("vertical") != std::string::npos;
        EXPECT_EQ(page.Find("regions")->items[0].Find("direction")->text, vertical ? "vertical" : "horizontal");
    }
}

// The union of the character boxes of a region of the JSON.
std::vector<double> CharacterBounds(const JsonValue& region) {
    std::vector<double> u;
    for (const JsonValue& line : region.Find("lines")->items) {
        for (const JsonValue& ch : line.Find("chars")->items) {
            const auto& b = ch.Find("box")->items;
            // The empty vector marks that no box has been seen yet; starting from zeros would hold
            // left and top at 0. Boxes [40,40,72,72] and [80,38,110,70] give [40,38,110,72]. A
            // region without characters returns an empty vector.
            if (u.empty()) {
                u = {b[0].number, b[1].number, b[2].number, b[3].number};
                continue;
            }
            u = {std::min(u[0], b[0].number), std::min(u[1], b[1].number), std::max(u[2], b[2].number),
                 std::max(u[3], b[3].number)};
        }
    }
    return u;
}

// samples/page.png: a running head, a vertical body, a picture with a
// horizontal caption under it and a page number. Without --region the tool
// runs one region per text block in reading order, each in its own
// direction unless one is given; --layout none and --region run as before.
TEST_F(Cli, WholePagesRunAsTextBlocksInReadingOrder) {
    struct Expected {
        int block;
        const char* direction;
    };
    // Block 0 means that the JSON has no "block" key, as in runs without layout. The last row
    // shows that a given region wins even when --layout auto is asked for. Only the row with
    // --direction has "found" false, since there the direction is told and not worked out from the
    // ink.
    const struct {
        std::vector<std::string> options;
        std::vector<Expected> regions;
        bool found;  // directions found from the ink
    } cases[] = {
        {{}, {{1, "horizontal"}, {2, "vertical"}, {3, "horizontal"}, {4, "horizontal"}}, true},
        {{"--direction", "vertical"}, {{1, "vertical"}, {2, "vertical"}, {3, "vertical"}, {4, "vertical"}}, false},
        {{"--layout", "none"}, {{0, "vertical"}}, true},
        {{"--region", "600,100,1000,600"}, {{0, "vertical"}}, true},
        {{"--region", "0,400,400,560", "--layout", "auto"}, {{0, "horizontal"}}, true},
    };
    std::vector<double> body, bodyInWideRegion;
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--quiet", "--json", "-"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(Sample("page.png"));
        // The label reads options[0] and options[1], so a new row needs either no options at all
        // or at least two entries.
        SCOPED_TRACE(c.options.empty() ? "defaults" : c.options[0] + " " + c.options[1]);
        const CliRun run = RunCli(args);
        ASSERT_EQ(run.exitCode, kExitOk) << run.err;
        const JsonValue page = ParseOrFail(run.out);
        const auto& regions = page.Find("regions")->items;
        ASSERT_EQ(regions.size(), c.regions.size());
        for (size_t i = 0; i < regions.size(); ++i) {
            const JsonValue* block = regions[i].Find("block");
            EXPECT_EQ(block ? static_cast<int>(block->number) : 0, c.regions[i].block) << "region " << i;
            EXPECT_EQ(regions[i].Find("direction")->text, c.regions[i].direction) << "region " << i;
            EXPECT_EQ(regions[i].Find("direction_found") != nullptr, c.found) << "region " << i;
            EXPECT_FALSE(regions[i].Find("lines")->items.empty()) << "region " << i;
        }
        // Four regions mean that the layout was used, with or without a forced direction. The
        // second one is the body, and it must have the same seven lines in both runs.
        if (c.regions.size() == 4) {
            // The body's block holds its seven columns and nothing of the picture.
            const JsonValue* rect = regions[1].Find("rect");
            EXPECT_EQ(regions[1].Find("lines")->items.size(), 7u);
            EXPECT_GT(rect->items[0].number, 400);
        }
        if (c.options.empty()) body = CharacterBounds(regions[1]);
        // Two rows use --region; the expected direction picks out the one around the body, as the
        // other covers the horizontal caption.
        if (!c.options.empty() && c.options[0] == "--region" && c.regions.size() == 1 &&
            c.regions[0].direction == std::string("vertical")) {
            bodyInWideRegion = CharacterBounds(regions[0]);
        }
    }
    // A found block's characters reach as far as in a region given with
    // paper around the block: its last column and last row are not lost.
    EXPECT_EQ(body, bodyInWideRegion) << "left, top, right, bottom of the body's characters";
}

TEST_F(Cli, HelpNamesEveryOptionAndExitCodeAndTheRunReportsOnlyWhenAsked) {
    const CliRun help = RunCli({"--help"});
    EXPECT_EQ(help.exitCode, kExitOk);
    for (const char* option : {"--direction", "--region", "--mode", "--json", "--overlay", "--out", "-j N", "--quiet",
                               "--save-image", "--binarize", "--list", "--layout", "--help", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // The spaces around the digit tie the match to the column of codes, so a digit elsewhere in
    // the help does not count.
    for (const char* code : {"  0  ", "  1  ", "  2  ", "  3  ", "  4  ", "  5  "})
        EXPECT_NE(help.out.find(code), std::string::npos) << "exit code" << code;

    const CliRun version = RunCli({"--version"});
    EXPECT_EQ(version.exitCode, kExitOk);
    EXPECT_EQ(version.out.rfind("vorudizo-cli ", 0), 0u);

    // The manual page names every option of the help, in roff's spelling
    // (\-\-save\-image), every exit code, and the version of the program.
    const std::string manual = ReadFile(VORUDIZO_MAN_PAGE);
    ASSERT_FALSE(manual.empty());
    std::istringstream words(help.out);
    for (std::string word; words >> word;) {
        // Words of the help may carry punctuation or a value after the name. The search starts
        // after the two dashes and cuts at the first character that is neither a lower-case letter
        // nor a dash, so "--jobs=N" is looked up as "--jobs". A bare "--" is skipped; a word with
        // nothing to cut is kept whole.
        if (word.rfind("--", 0) != 0 || word.size() < 3) continue;
        word = word.substr(0, word.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", 2));
        std::string roff;
        for (const char c : word) roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(manual.find(roff), std::string::npos) << word << " is not in the manual page";
    }
    // Searching from this heading onwards keeps an earlier bold digit in the manual from passing
    // as an exit code. If the heading is missing, substr throws and the test fails.
    const std::string exitStatus = manual.substr(manual.find(".SH EXIT STATUS"));
    for (const char* code : {"0", "1", "2", "3", "4", "5"})
        EXPECT_NE(exitStatus.find(std::string(".B ") + code + "\n"), std::string::npos) << "exit code " << code;
    // 13 is the length of "vorudizo-cli " with its space, so what remains up to the line's end is
    // the bare version number. The manual has to carry it in quotes behind the name, which makes a
    // version change fail here until the manual follows.
    const std::string number = version.out.substr(13, version.out.find('\n') - 13);
    EXPECT_NE(manual.find("\"vorudizo " + number + "\""), std::string::npos) << number;

    // Standard error is a file here, not a terminal: a summary and no bar.
    const CliRun plain = RunCli({"--out", Out(), Sample("horizontal.png")});
    EXPECT_EQ(plain.exitCode, kExitOk);
    // A progress bar redraws its line with a carriage return, so finding none shows that no bar
    // was drawn. Exactly one line, the summary, may be there, and --quiet must remove that one
    // too.
    EXPECT_EQ(plain.err.find('\r'), std::string::npos);
    ASSERT_EQ(Lines(plain.err).size(), 1u) << plain.err;
    EXPECT_EQ(plain.err.rfind("pages 1, regions 1, lines ", 0), 0u) << plain.err;
    const CliRun quiet = RunCli({"--quiet", "--out", Out(), Sample("horizontal.png")});
    EXPECT_EQ(quiet.err, "");
}

}  // namespace
}  // namespace vorudizo::test
