// The tool's JSON writer: UTF-8 of the library's 16-bit codes, escaping of
// every character JSON requires, invalid UTF-8 in file names, and that what
// the writer produces reads back to the same values.
#include <gtest/gtest.h>

#include "json_reader.h"
#include "json_writer.h"
#include "page_json.h"

namespace vorudizo::test {
namespace {

using cli::JsonWriter;
using cli::Utf8FromCodeUnit;

struct CodeCase {
    std::uint16_t code;
    const char* utf8;
};

// Covers the edges of the mapping: 0x41 stays one byte, 0xE9 takes two, 0x3013 takes three, and
// both ends of the surrogate range, 0xD800 and 0xDFFF, turn into U+FFFD.
TEST(Utf8FromCodeUnit, EncodesEachLengthAndReplacesWhatIsNoCharacter) {
    const CodeCase cases[] = {
        {0x0041, "A"},
        {0x00E9, "\xC3\xA9"},      // two bytes
        {0x3013, "\xE3\x80\x93"},  // GETA MARK, the stand-in's placeholder
        {0x65E5, "\xE6\x97\xA5"},  // 日
        {0xFFFD, "\xEF\xBF\xBD"},
        {0xD800, "\xEF\xBF\xBD"},  // lone surrogates become U+FFFD
        {0xDFFF, "\xEF\xBF\xBD"},
        {0x0000, ""},  // no character
    };
    // A 16-bit code streams as a decimal number, so a failure for 0xD800 reads "code 55296". The
    // row for 0x0000 expects a string of length zero, not one that holds a NUL byte.
    for (const CodeCase& c : cases) EXPECT_EQ(Utf8FromCodeUnit(c.code), c.utf8) << "code " << c.code;
}

struct EscapeCase {
    // A std::string, so that the row built with length 5 keeps its NUL byte; a C string would end
    // after "nul".
    std::string input;
    const char* json;
};

// Bad input is replaced byte by byte, not sequence by sequence: the two bytes left of a cut
// character give two U+FFFD, and the three bytes of an encoded surrogate give three.
TEST(JsonWriter, EscapesQuotesBackslashesAndControlsAndRepairsBadUtf8) {
    const EscapeCase cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"tab\there\nnew\r", "\"tab\\there\\nnew\\r\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x01\x1f", "\"\\u0001\\u001f\""},
        {"/slash", "\"/slash\""},
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\"\xE6\x97\xA5\xE6\x9C\xAC\""},  // valid UTF-8 passes through
        {"latin1 \xE9t\xE9", "\"latin1 \xEF\xBF\xBDt\xEF\xBF\xBD\""},  // a name in another encoding
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // overlong '/'
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // encoded surrogate
        {"cut \xE6\x97", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},          // truncated sequence
    };
    for (const EscapeCase& c : cases) {
        // text() returns all that was written so far, so each case needs a writer of its own.
        JsonWriter json;
        json.String(c.input);
        EXPECT_EQ(json.text(), c.json) << "input " << c.input;
    }
}

TEST(JsonWriter, NestedValuesReadBack) {
    JsonWriter json;
    json.BeginObject();
    json.Key("name");
    json.String("頁 \"1\"\n");
    json.Key("box");
    json.IntArray({0, -3, 2147483647, 4});
    json.Key("empty");
    json.BeginArray();
    json.EndArray();
    json.Key("nested");
    json.BeginArray();
    json.BeginObject();
    json.EndObject();
    json.Bool(false);
    // The second argument is the number of decimals: 1.23456 with 3 is rounded to 1.235, not cut
    // to 1.234.
    json.Number(1.23456, 3);
    json.EndArray();
    json.EndObject();
    // The calls above pass no commas or colons; the writer has to place them itself, also after an
    // empty array and between an object and a plain value.
    EXPECT_EQ(json.text(),
              "{\"name\":\"頁 \\\"1\\\"\\n\",\"box\":[0,-3,2147483647,4],\"empty\":[],"
              "\"nested\":[{},false,1.235]}");

    JsonValue value;
    std::string error;
    ASSERT_TRUE(ParseJson(json.text(), &value, &error)) << error;
    EXPECT_EQ(value.Find("name")->text, "頁 \"1\"\n");
    EXPECT_EQ(value.Find("box")->items[2].number, 2147483647.0);
    // Exact comparison of doubles holds here because the reader converts the same decimal digits
    // that the literal has.
    EXPECT_EQ(value.Find("nested")->items[2].number, 1.235);
}

TEST(PageJson, GroupsRegionsLinesAndCharactersInTheToolShape) {
    cli::PageResult page;
    page.image = "dir/page.png";
    page.width = 40;
    page.height = 20;
    cli::RegionResult region;
    region.rect = Rect{0, 0, 40, 20};
    region.direction = RECOG_VERTICAL;
    region.status = 3;
    // One half is exact in binary, so the value read back can be compared without a tolerance.
    region.elapsedMs = 0.5;
    region.imageChanged = true;
    cli::LineResult line;
    line.box = Rect{1, 2, 30, 18};
    cli::CharResult ch;
    ch.box = Rect{1, 2, 10, 18};
    ch.code = 0x65E5;
    ch.candidates = {{0x65E5, 10}, {0x66F0, 200}};
    line.chars.push_back(ch);
    region.lines.push_back(line);
    region.notices = {1};
    page.regions.push_back(region);

    JsonValue v;
    std::string error;
    ASSERT_TRUE(ParseJson(cli::PageJson(page), &v, &error)) << error;
    EXPECT_EQ(v.Find("image")->text, "dir/page.png");
    // at(0) throws on an empty array, which fails the test cleanly where operator[] would read
    // past the end.
    const JsonValue& r = v.Find("regions")->items.at(0);
    EXPECT_EQ(r.Find("direction")->text, "vertical");
    EXPECT_EQ(r.Find("status")->number, 3);
    EXPECT_TRUE(r.Find("image_changed")->boolean);
    EXPECT_EQ(r.Find("elapsed_ms")->number, 0.5);
    EXPECT_EQ(r.Find("notices")->items.at(0).number, 1);
    const JsonValue& c = r.Find("lines")->items.at(0).Find("chars")->items.at(0);
    EXPECT_EQ(c.Find("text")->text, "\xE6\x97\xA5");
    EXPECT_EQ(c.Find("code")->number, 0x65E5);
    // Must stop the test on a wrong size, since the next lines index element 1 without a check.
    ASSERT_EQ(c.Find("candidates")->items.size(), 2u);
    // The candidate's own code is encoded, not the character's: 0x66F0 gives E6 9B B0, while
    // 0x65E5 above gives E6 97 A5.
    EXPECT_EQ(c.Find("candidates")->items[1].Find("text")->text, "\xE6\x9B\xB0");
    EXPECT_EQ(c.Find("candidates")->items[1].Find("score")->number, 200);
}

}  // namespace
}  // namespace vorudizo::test
