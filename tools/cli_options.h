// The tool's options: parsing of the command line and of list files, the
// help text, and the exit codes shared by the whole tool.
#ifndef VORUDIZO_TOOLS_CLI_OPTIONS_H
#define VORUDIZO_TOOLS_CLI_OPTIONS_H

#include <string>
#include <vector>

#include "page_image.h"
#include "page_layout.h"
#include "page_recognition.h"
#include "vorudizo.h"

namespace vorudizo::cli {

// Exit codes. When pages fail in different ways the largest code is returned.
enum ExitCode {
    kExitOk = 0,
    kExitRegionStatus = 1,  // a library call returned a non-zero status
    kExitUsage = 2,         // bad arguments, a region wholly outside a page
    kExitUnreadable = 3,    // an image missing, unreadable or over the size limit
    kExitWriteFailed = 4,   // an output file or standard output could not be written
    kExitNoMemory = 5       // the tool ran out of memory (that page, or the run)
};

// Stands for the image's file name without its extension in output paths.
inline constexpr const char* kNamePlaceholder = "{name}";
// --json - : the JSON goes to standard output.
inline constexpr const char* kStandardOutput = "-";

struct PageJob {
    std::string path;  // as given, or resolved against a list file's folder
    int direction = RECOG_HORIZONTAL;
};

struct Options {
    std::vector<PageJob> pages;
    std::vector<Rect> regions;  // empty: the whole page
    LayoutChoice layout = LayoutChoice::Auto;  // without regions: find the text blocks
    CallMode mode = CallMode::Region;
    Binarization binarization = Binarization::Otsu;
    std::string outDir = ".";
    std::string json;       // empty: outDir/{name}.json
    std::string overlay;    // empty: none
    std::string saveImage;  // empty: none
    int jobs = 0;           // 0: the number of cores
    bool quiet = false;
    bool help = false;
    bool version = false;
};

struct ParseOutcome {
    bool ok = true;
    std::string error;  // one line, without the program's name
};

ParseOutcome ParseArguments(const std::vector<std::string>& args, Options* options);

// Parses "L,T,R,B" into a region: four non-negative integers, right > left
// and bottom > top.
bool ParseRegion(const std::string& text, Rect* region, std::string* error);

// The output path for one page: `pattern` with {name} replaced by the
// image's file name without its extension.
std::string OutputPath(const std::string& pattern, const std::string& imagePath);
// Where a page's JSON goes: options.json as a pattern, or outDir/{name}.json.
std::string JsonPath(const Options& options, const std::string& imagePath);

std::string HelpText();
std::string VersionText();

}  // namespace vorudizo::cli

#endif
