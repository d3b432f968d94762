// The tool's argument parsing where its rules are its own: the region
// syntax, list files (relative paths, directions, comments), {name} in
// output paths, the choice of output formats and their files, and the
// refusal of outputs that several pages would share.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "cli_options.h"

namespace vorudizo::test {
namespace {

using cli::Options;
using cli::ParseArguments;

struct RegionCase {
    const char* text;
    bool ok;
    const char* errorPart;  // part of the message when refused
};

// Pins the limits of the syntax: no spaces or fractions, values up to 2147483647, and one more is
// refused as no whole number. Right must be greater than left, so "5,0,5,9", with no width, is
// refused like an inverted region.
TEST(ParseRegion, AcceptsFourWholeNumbersAndNamesWhatIsWrongOtherwise) {
    const RegionCase cases[] = {
        {"1,2,3,4", true, ""},
        {"0,0,1,1", true, ""},
        {"0,0,2147483647,9", true, ""},
        {"1,2,3", false, "four numbers"},
        {"1,2,3,4,5", false, "four numbers"},
        {"1,2,3,", false, "not a whole number"},
        {"1,,3,4", false, "not a whole number"},
        {"a,b,c,d", false, "'a' is not a whole number"},
        {"1.5,2,3,4", false, "not a whole number"},
        {" 1,2,3,4", false, "not a whole number"},
        {"0,0,2147483648,9", false, "not a whole number"},
        {"-1,0,5,5", false, "negative"},
        {"5,0,5,9", false, "empty or inverted"},
        {"9,0,5,9", false, "empty or inverted"},
        {"0,9,5,2", false, "empty or inverted"},
    };
    for (const RegionCase& c : cases) {
        Rect r{};
        std::string error;
        // EXPECT and not ASSERT, so one wrong row does not hide the rows after it.
        EXPECT_EQ(cli::ParseRegion(c.text, &r, &error), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.text << ": " << error;
        }
    }
    // The table checks acceptance and messages but no values; this pins the order left, top,
    // right, bottom.
    Rect r{};
    std::string error;
    ASSERT_TRUE(cli::ParseRegion("1,2,3,4", &r, &error));
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 4);
}

// Gives each test a real folder for list files, as relative paths in a list depend on where the
// list lies.
class ListFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folder.
        folder_ =
            std::filesystem::temp_directory_path() / ("vorudizo-options-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_ / "pages");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    // The stream is a temporary and closes at the end of its statement, so the text is on disk
    // before a test parses the file. Folders in `name` must exist already; SetUp makes "pages".
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = (folder_ / name).string();
        std::ofstream(path) << text;
        return path;
    }
    std::filesystem::path folder_;
};

TEST_F(ListFile, ResolvesPathsAgainstItsFolderAndLetsItsDirectionsWin) {
    // The list lies in "pages", so a path resolved against the working directory or against
    // folder_ would show up as wrong. Its five lines name three images; the comment and the blank
    // line add none.
    const std::string list = Write("pages/list.txt",
                                   "# comment line\n"
                                   "a.png vertical   # a trailing comment\n"
                                   "\n"
                                   "   b.png\n"
                                   "/abs/c.png horizontal\n");
    Options options;
    const auto outcome = ParseArguments({"--direction", "vertical", "first.png", "--list", list}, &options);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    // Three pages from the list and first.png. The size has to hold before the elements are
    // indexed.
    ASSERT_EQ(options.pages.size(), 4u);
    EXPECT_EQ(options.pages[0].path, "first.png");
    EXPECT_EQ(options.pages[0].direction, RECOG_VERTICAL);
    EXPECT_EQ(options.pages[1].path, (folder_ / "pages" / "a.png").string());
    EXPECT_EQ(options.pages[1].direction, RECOG_VERTICAL);
    EXPECT_EQ(options.pages[2].path, (folder_ / "pages" / "b.png").string());
    EXPECT_EQ(options.pages[2].direction, RECOG_VERTICAL);  // from --direction, given before or after
    EXPECT_EQ(options.pages[3].path, "/abs/c.png");
    // The line's own direction beats the vertical given by --direction.
    EXPECT_EQ(options.pages[3].direction, RECOG_HORIZONTAL);

    // Images and list files keep the order in which they were given.
    Options mixed;
    const std::string other = Write("other.txt", "d.png\n");
    ASSERT_TRUE(ParseArguments({"--list", list, "last.png", "--list", other}, &mixed).ok);
    // Three pages from the first list, then last.png at index 3, then one from the second list.
    ASSERT_EQ(mixed.pages.size(), 5u);
    EXPECT_EQ(mixed.pages[0].path, (folder_ / "pages" / "a.png").string());
    EXPECT_EQ(mixed.pages[3].path, "last.png");
    // Resolved against the folder of other.txt, not that of the list before it.
    EXPECT_EQ(mixed.pages[4].path, (folder_ / "d.png").string());
}

TEST_F(ListFile, ABadLineIsNamedByFileAndNumber) {
    // The first line is valid, so the error must come from the second; lines are counted from 1.
    const std::string list = Write("list.txt", "a.png\nb.png sideways\n");
    Options options;
    const auto outcome = ParseArguments({"--list", list}, &options);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find(list + ":2: unknown direction 'sideways'"), std::string::npos) << outcome.error;

    // A list that cannot be found refuses the whole call instead of counting as an empty one.
    Options missing;
    EXPECT_FALSE(ParseArguments({"--list", (folder_ / "none.txt").string()}, &missing).ok);
}

struct OutputCase {
    std::vector<std::string> args;
    bool ok;
    const char* errorPart;
};

// One fixed file is fine for one image, while several need "-" or a {name} that tells them apart.
// x/a.png and y/a.png both have the name "a" and so clash. In the last row a single image clashes
// with itself, since its JSON in "." and its overlay are the same a.json.
TEST(ParseArguments, OutputsSharedBySeveralPagesAreRefused) {
    const OutputCase cases[] = {
        {{"a.png", "b.png"}, true, ""},
        {{"--json", "-", "a.png", "b.png"}, true, ""},
        {{"--json", "one.json", "a.png"}, true, ""},
        {{"--json", "one.json", "a.png", "b.png"}, false, "--json 'one.json' names one file for 2 images"},
        {{"--overlay", "o.png", "a.png", "b.png"}, false, "--overlay 'o.png' names one file"},
        {{"--save-image", "s.png", "a.png", "b.png"}, false, "--save-image 's.png' names one file"},
        {{"--overlay", "out/{name}.png", "a.png", "b.png"}, true, ""},
        {{"x/a.png", "y/a.png"}, false, "images 'x/a.png' and 'y/a.png' would both write './a.json'"},
        {{"--overlay", "{name}.json", "--out", ".", "a.png"}, false, "would write 'a.json' twice"},
    };
    for (const OutputCase& c : cases) {
        Options options;
        const auto outcome = ParseArguments(c.args, &options);
        // The arguments are printed as well, because a row that is wrongly accepted has no error
        // text to tell it by.
        EXPECT_EQ(outcome.ok, c.ok) << ::testing::PrintToString(c.args) << ": " << outcome.error;
        if (!c.ok) {
            EXPECT_NE(outcome.error.find(c.errorPart), std::string::npos) << outcome.error;
        }
    }
}

// Covers "--mode=char" and "-j3" with joined values and --region in both forms; a repeated
// --region adds to the list instead of replacing it.
TEST(ParseArguments, ValuesMayFollowOrBeJoinedAndNamePlaceholdersExpand) {
    Options options;
    const auto outcome = ParseArguments({"--mode=char", "-j3", "--region", "0,0,5,5", "--region=1,1,4,4", "--json",
                                         "out/{name}-{name}.json", "d/p.1.png"},
                                        &options);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(options.mode, cli::CallMode::Char);
    EXPECT_EQ(options.jobs, 3);
    EXPECT_EQ(options.regions.size(), 2u);
    // Only the last extension is dropped, so p.1.png has the name "p.1", and both placeholders are
    // replaced.
    EXPECT_EQ(cli::JsonPath(options, "d/p.1.png"), "out/p.1-p.1.json");
    // With no JSON path set, the file goes to the output folder under the page's name. The path is
    // worked out at each call, so changing the options after parsing takes effect.
    options.json.clear();
    options.outDir = "res";
    EXPECT_EQ(cli::JsonPath(options, "d/p.1.png"), "res/p.1.json");
}

struct FormatChoiceCase {
    std::vector<std::string> args;
    // In the order expected in Options, which is not the order of the arguments: "page,json" and
    // then "hocr" come out as Json, Hocr, PageXml.
    std::vector<cli::OutputFormat> formats;
    std::vector<std::string> paths;  // of each format, for the page d/a.png
};

// JSON is the default when nothing is chosen. --format replaces that default, so "txt" alone
// writes no JSON, while --json and --text add their format to what is there: "--text -" gives JSON
// and text. Repeated --format options add up, and a format named twice counts once.
TEST(ParseArguments, FormatsComeFromTheListAndFromJsonAndTextFiles) {
    using F = cli::OutputFormat;
    const FormatChoiceCase cases[] = {
        {{}, {F::Json}, {"./a.json"}},
        {{"--format", "txt"}, {F::Text}, {"./a.txt"}},
        {{"--format", "page,json", "--format=hocr", "--out", "o"}, {F::Json, F::Hocr, F::PageXml},
         {"o/a.json", "o/a.hocr", "o/a.page.xml"}},
        {{"--format", "alto,alto"}, {F::Alto}, {"./a.alto.xml"}},
        {{"--format", "txt", "--json", "x/{name}.json"}, {F::Json, F::Text}, {"x/a.json", "./a.txt"}},
        {{"--text", "-"}, {F::Json, F::Text}, {"./a.json", "-"}},
    };
    for (const FormatChoiceCase& c : cases) {
        // Adds the arguments to every failure message of this round, including those of the
        // comparisons that print none.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Options options;
        // A copy, as the cases are const and the page has to be appended.
        std::vector<std::string> args = c.args;
        args.push_back("d/a.png");
        const auto outcome = ParseArguments(args, &options);
        ASSERT_TRUE(outcome.ok) << outcome.error;
        EXPECT_EQ(options.formats, c.formats);
        std::vector<std::string> paths;
        // FormatPath takes the page's name, where JsonPath takes the image's path, hence the call
        // to PageName.
        for (const F format : options.formats) paths.push_back(cli::FormatPath(options, format, cli::PageName("d/a.png")));
        EXPECT_EQ(paths, c.paths);
    }
    // The page number is added when the file has several pages: page 2 of 3 is "scan-p2", page 1
    // of 1 just "scan".
    EXPECT_EQ(cli::PageName("d/scan.tif", 2, 3), "scan-p2");
    EXPECT_EQ(cli::PageName("d/scan.tif", 1, 1), "scan");
    EXPECT_EQ(cli::PageName("-"), "stdin");
}

}  // namespace
}  // namespace vorudizo::test
