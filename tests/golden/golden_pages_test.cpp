// Whole pages through the shared library with the stand-in cut and form
// libraries, compared byte for byte with the results kept in expected/: the
// sample pages and generated pages that each lead the drivers down one
// branch. Only the call's wall time is left out. A page's pixels as the call
// left them are kept as a digest, so straightening and erasure are compared
// too. After an intended change, `golden_pages_test --bless` rewrites the
// files and the diff is reviewed in the commit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "generated_pages.h"
#include "page_image.h"
#include "page_json.h"
#include "page_recognition.h"
#include "vorudizo.h"

namespace vorudizo::golden {
namespace {

namespace fs = std::filesystem;

bool g_bless = false;

struct GoldenCase {
    std::string name;
    std::string branch;
    std::string image;  // the sample's path under the project, or empty
    int direction = RECOG_HORIZONTAL;
    cli::PackedPage (*draw)() = nullptr;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name << " (" << c.branch << ")"; }

std::vector<GoldenCase> Cases() {
    std::vector<GoldenCase> cases;
    std::ifstream list(fs::path(VORUDIZO_SAMPLES_DIR) / "samples.list");
    for (std::string line; std::getline(list, line);) {
        std::istringstream in(line.substr(0, line.find('#')));
        std::string image, direction;
        if (!(in >> image >> direction)) continue;
        GoldenCase c;
        c.name = "sample_" + fs::path(image).stem().string();
        c.branch = "sample page " + image;
        c.image = "samples/" + image;
        c.direction = direction == "vertical" ? RECOG_VERTICAL : RECOG_HORIZONTAL;
        cases.push_back(c);
    }
    for (const GeneratedPage& g : GeneratedPages()) cases.push_back({g.name, g.branch, "", g.direction, g.draw});
    return cases;
}

std::string Hex32(std::uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

std::uint32_t Fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t h = 2166136261u;
    for (const std::uint8_t b : bytes) h = (h ^ b) * 16777619u;
    return h;
}

// The golden text of one case: the tool's JSON of the page without the wall
// time, one character per text line so that a diff points at it.
std::string GoldenText(const GoldenCase& c, std::string* error) {
    cli::PackedPage page;
    if (c.draw != nullptr) {
        page = c.draw();
    } else {
        const std::string path = (fs::path(VORUDIZO_SAMPLES_DIR) / fs::path(c.image).filename()).string();
        if (cli::LoadPage(path, cli::Binarization::Otsu, &page, error) != cli::LoadResult::Ok) return {};
    }
    cli::PageResult result;
    result.image = c.draw != nullptr ? "generated/" + c.name : c.image;
    result.width = page.width();
    result.height = page.height();
    result.regions.push_back(
        cli::RecogniseRegion(&page, Rect{0, 0, page.width(), page.height()}, c.direction, cli::CallMode::Region));
    result.regions.back().elapsedMs = 0;  // the one field that varies from run to run
    std::string json = std::regex_replace(cli::PageJson(result), std::regex("\"elapsed_ms\":0\\.0+,"), "");
    json = std::regex_replace(json, std::regex("\\{\"box\":"), "\n{\"box\":");
    return "{\"case\": \"" + c.name + "\", \"page_after_fnv1a\": \"" + Hex32(Fnv1a(page.bytes())) +
           "\",\n\"result\": " + json + "}\n";
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The first line where the two texts part, for the failure message.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    const auto e = SplitLines(expected), a = SplitLines(actual);
    for (std::size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
        const std::string el = i < e.size() ? e[i] : "<end>", al = i < a.size() ? a[i] : "<end>";
        if (el != al) return "line " + std::to_string(i + 1) + "\n  expected: " + el + "\n  actual:   " + al;
    }
    return "no line differs (line ends?)";
}

class GoldenPages : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenPages, MatchTheirExpectedResults) {
    const GoldenCase& c = GetParam();
    std::string error;
    const std::string actual = GoldenText(c, &error);
    ASSERT_FALSE(actual.empty()) << c.image << ": " << error;
    const fs::path file = fs::path(VORUDIZO_GOLDEN_DIR) / (c.name + ".json");
    if (g_bless) {
        std::ofstream(file, std::ios::binary) << actual;
        return;
    }
    ASSERT_TRUE(fs::exists(file)) << file << " is missing; run golden_pages_test --bless";
    const std::string expected = ReadAll(file);
    EXPECT_TRUE(expected == actual) << c.name << " (" << c.branch << ") differs from " << file << " at "
                                    << FirstDifference(expected, actual);
}

INSTANTIATE_TEST_SUITE_P(Pages, GoldenPages, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) { return info.param.name; });

// A file whose page is gone would never be compared again.
TEST(GoldenFiles, EveryExpectedFileHasItsPage) {
    std::set<std::string> names;
    for (const GoldenCase& c : Cases()) names.insert(c.name + ".json");
    for (const auto& entry : fs::directory_iterator(VORUDIZO_GOLDEN_DIR))
        EXPECT_TRUE(names.count(entry.path().filename().string()) == 1) << entry.path() << " belongs to no page";
}

}  // namespace
}  // namespace vorudizo::golden

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) vorudizo::golden::g_bless |= std::strcmp(argv[i], "--bless") == 0;
    vorudizo::cli::SilenceLeptonica();
    StartParams params = {sizeof(StartParams), 0, 0};
    if (RecogStart(&params) != RECOG_OK) {
        std::fprintf(stderr, "RecogStart failed\n");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    RecogEnd();
    return result;
}
