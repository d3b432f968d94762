// The tool's options: parsing of the command line and of list files, the
// help text, and the exit codes shared by the whole tool.
#ifndef VORUDIZO_TOOLS_CLI_OPTIONS_H
#define VORUDIZO_TOOLS_CLI_OPTIONS_H

#include <string>
#include <vector>

#include "page_formats.h"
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

// Stands for the page's name in output paths: the image's file name without
// its extension ("stdin" for standard input), and for page N of a file of
// several pages that name followed by "-pN".
inline constexpr const char* kNamePlaceholder = "{name}";
inline constexpr const char* kStandardInputName = "stdin";
// --json - and --text - : that output goes to standard output.
inline constexpr const char* kStandardOutput = "-";

struct PageJob {
    std::string path;  // as given, or resolved against a list file's folder
    int direction = RECOG_HORIZONTAL;
};

// The cut library's engine: placeholders only, or Tesseract.
enum class Engine { Placeholder, Tesseract };
#ifdef VORUDIZO_CLI_TESSERACT
inline constexpr Engine kDefaultEngine = Engine::Tesseract;
#else
inline constexpr Engine kDefaultEngine = Engine::Placeholder;
#endif

struct Options {
    std::vector<PageJob> pages;
    Engine engine = kDefaultEngine;
    std::vector<Rect> regions;  // empty: the whole page
    LayoutChoice layout = LayoutChoice::Auto;  // without regions: find the text blocks
    CallMode mode = CallMode::Region;
    Binarization binarization = Binarization::Otsu;
    std::string outDir = ".";
    // What each page writes, in the order of Formats(): json unless --format
    // says otherwise; --json FILE and --text FILE add their own format.
    std::vector<OutputFormat> formats = {OutputFormat::Json};
    std::string json;       // empty: outDir/{name}.json
    std::string text;       // empty: outDir/{name}.txt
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

// The {name} of page `page` (1-based) of an image file of `pages` pages.
std::string PageName(const std::string& imagePath, int page = 1, int pages = 1);
// `pattern` with every {name} replaced by `name`.
std::string ExpandName(const std::string& pattern, const std::string& name);
// The output path for the single page of an image: ExpandName with its name.
std::string OutputPath(const std::string& pattern, const std::string& imagePath);
// Where a page of the given name writes a format: --json or --text as a
// pattern, or outDir/NAME with the format's ending; "-" is standard output.
std::string FormatPath(const Options& options, OutputFormat format, const std::string& name);
// Where the single page of an image writes its JSON.
std::string JsonPath(const Options& options, const std::string& imagePath);
bool Wants(const Options& options, OutputFormat format);

std::string HelpText();
std::string VersionText();

}  // namespace vorudizo::cli

#endif
