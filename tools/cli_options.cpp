// Parsing of the command line and of list files into Options, the checks
// that need every argument at once (outputs that would collide), the help
// text and the version.
#include "cli_options.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include <CLI/CLI.hpp>

namespace vorudizo::cli {

namespace {

constexpr int kMaxJobs = 1024;  // threads; far beyond any useful count
// Marks a page that has no direction of its own. ReadListFile and CollectPages store it, and the
// last loop of ApplyCommandLine replaces it. It must differ from every value ParseDirection can
// store, or a direction given in a list file would be overwritten.
constexpr int kUnsetDirection = -1;
constexpr int kRegionFields = 4;

// Accepts decimal digits alone, so a sign, a space or a decimal point is refused, while leading
// zeros pass ("007" is 7). `value` is written only on success.
bool ParseNonNegativeInt(const std::string& text, int* value) {
    // Ten characters is the length of 2147483647, the usual INT_MAX. The limit also keeps strtoll
    // within range: "9999999999" still fits a long long and is then refused by the comparison with
    // INT_MAX.
    if (text.empty() || text.size() > 10) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT_MAX) return false;
    *value = static_cast<int>(v);
    return true;
}

// The words must match exactly, in lower case. An unknown word leaves `direction` as it was and
// returns false; the caller words the message, since only it knows whether the value came from an
// option or from a line of a list.
bool ParseDirection(const std::string& text, int* direction) {
    if (text == "horizontal") {
        *direction = RECOG_HORIZONTAL;
    } else if (text == "vertical") {
        *direction = RECOG_VERTICAL;
    } else if (text == "auto") {
        *direction = kAutoDirection;
    } else {
        return false;
    }
    return true;
}

// Writes straight into the caller's setting and leaves it alone on an unknown word, so the default
// in Options holds until a valid word replaces it.
bool ParseMode(const std::string& text, CallMode* mode) {
    if (text == "region") {
        *mode = CallMode::Region;
    } else if (text == "line") {
        *mode = CallMode::Line;
    } else if (text == "char") {
        *mode = CallMode::Char;
    } else {
        return false;
    }
    return true;
}

bool ParseBinarization(const std::string& text, Binarization* method) {
    if (text == "otsu") {
        *method = Binarization::Otsu;
    } else if (text == "sauvola") {
        *method = Binarization::Sauvola;
    } else {
        return false;
    }
    return true;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Reads "IMAGE [DIRECTION]" lines; '#' at the start of a field opens a comment.
bool ReadListFile(const std::string& listPath, std::vector<PageJob>* pages, std::string* error) {
    std::ifstream in(listPath);
    if (!in) {
        *error = "cannot open list file " + Quoted(listPath);
        return false;
    }
    // Empty when the list is named without a folder, as in "list.txt"; image paths are then used
    // as written. For "scans/list.txt" the entry "a.png" becomes "scans/a.png".
    const std::filesystem::path folder = std::filesystem::path(listPath).parent_path();
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so the number in an error message is the one a
        // text editor shows.
        ++lineNumber;
        std::istringstream fields(line);
        std::vector<std::string> words;
        std::string word;
        // Extraction splits at any white space and drops it, including the carriage return of a
        // file with Windows line ends. An image name containing a space therefore counts as two
        // fields. An extracted word is never empty, which makes word[0] valid.
        while (fields >> word) {
            // The rest of the line is dropped from the first field that begins with '#'. A '#'
            // inside a field is part of it: "page#1.png" is an image name.
            if (word[0] == '#') break;
            words.push_back(word);
        }
        if (words.empty()) continue;
        const std::string where = listPath + ":" + std::to_string(lineNumber) + ": ";
        if (words.size() > 2) {
            *error = where + "expected IMAGE [horizontal|vertical|auto], found " + std::to_string(words.size()) + " fields";
            return false;
        }
        PageJob job;
        const std::filesystem::path image(words[0]);
        job.path = image.is_absolute() || folder.empty() ? image.string() : (folder / image).string();
        // Stays unset when the line has one field, so that --direction can fill it in later,
        // wherever that option stands on the command line.
        job.direction = kUnsetDirection;
        if (words.size() == 2 && !ParseDirection(words[1], &job.direction)) {
            *error = where + "unknown direction " + Quoted(words[1]) + " (horizontal, vertical or auto)";
            return false;
        }
        // Pages of earlier lines remain in `pages` when a later line is refused. ParseArguments
        // then fails as a whole, so its caller must not use the pages of a failed parse.
        pages->push_back(job);
    }
    return true;
}

bool HasPlaceholder(const std::string& pattern) { return pattern.find(kNamePlaceholder) != std::string::npos; }

// Several pages must not write one file, and one output at most goes to
// standard output: checked before any page is read. (The pages of a file of
// several are checked when it is read.)
bool CheckOutputs(const Options& options, std::string* error) {
    const std::pair<const char*, const std::string*> patterns[] = {{"--json", &options.json},
                                                                   {"--text", &options.text},
                                                                   {"--overlay", &options.overlay},
                                                                   {"--save-image", &options.saveImage}};
    if (options.json == kStandardOutput && options.text == kStandardOutput) {
        *error = "--json - and --text - would both write to standard output; send one of them to a file";
        return false;
    }
    if (options.pages.size() > 1) {
        for (const auto& [name, pattern] : patterns) {
            // An empty pattern means the default path or no such output, and "-" lets pages follow
            // one another on one stream. A pattern with the placeholder can still give two pages
            // one path when their names are equal, which the map below finds.
            if (pattern->empty() || *pattern == kStandardOutput || HasPlaceholder(*pattern)) continue;
            *error = std::string(name) + " " + Quoted(*pattern) + " names one file for " +
                     std::to_string(options.pages.size()) + " images; put " + kNamePlaceholder + " in it";
            return false;
        }
    }
    // Filled across all pages and all their outputs, so it finds clashes between two images as
    // well as between two outputs of one image, such as --overlay and --save-image given the same
    // path.
    std::map<std::string, std::string> writers;  // output path -> image
    bool standardInputRead = false;
    for (const PageJob& page : options.pages) {
        // Standard input can be read to its end only once, so a second "-" would find nothing
        // left.
        if (page.path == kStandardInput) {
            if (standardInputRead) {
                *error = "standard input (-) is given as an image twice";
                return false;
            }
            standardInputRead = true;
        }
        std::vector<std::string> outputs;
        for (const OutputFormat format : options.formats) {
            const std::string path = FormatPath(options, format, PageName(page.path));
            // Standard output is left out of the map, because several pages may write to it in
            // turn without replacing each other's result.
            if (path != kStandardOutput) outputs.push_back(path);
        }
        if (!options.overlay.empty()) outputs.push_back(OutputPath(options.overlay, page.path));
        if (!options.saveImage.empty()) outputs.push_back(OutputPath(options.saveImage, page.path));
        for (const std::string& out : outputs) {
            // Normalising makes different spellings of a path compare equal: "./x.json" and
            // "x.json" share one key. It works on the text alone, so the outputs need not exist
            // yet.
            const std::string key = std::filesystem::path(out).lexically_normal().string();
            // emplace keeps the first entry when the key is taken, so `it` then names the image
            // that claimed the path first. With the default folder, "a/x.png" and "b/x.png" both
            // lead to x.json, and the second is refused with both images named.
            const auto [it, fresh] = writers.emplace(key, page.path);
            if (fresh) continue;
            *error = it->second == page.path ? "image " + Quoted(page.path) + " would write " + Quoted(out) + " twice"
                                             : "images " + Quoted(it->second) + " and " + Quoted(page.path) +
                                                   " would both write " + Quoted(out);
            return false;
        }
    }
    return true;
}

// "json,hocr" and so on into formats, each once, in the order of Formats().
bool ParseFormats(const std::vector<std::string>& lists, std::vector<OutputFormat>* formats, std::string* error) {
    // One mark for each entry of Formats(), at the same index. Marking instead of appending
    // removes duplicates and the order of typing: "txt,json,txt" gives the same result as
    // "json,txt".
    std::vector<bool> chosen(Formats().size(), false);
    for (const std::string& list : lists) {
        std::istringstream in(list);
        // Nothing is trimmed, so "json, hocr" looks up " hocr" with its space and is refused. A
        // comma at the very end yields no further name, and "json," means the same as "json".
        for (std::string name; std::getline(in, name, ',');) {
            size_t k = 0;
            while (k < Formats().size() && name != Formats()[k].name) ++k;
            if (k == Formats().size()) {
                *error = "unknown format " + Quoted(name) + " (json, hocr, alto, page or txt)";
                return false;
            }
            chosen[k] = true;
        }
    }
    for (size_t k = 0; k < chosen.size(); ++k) {
        if (chosen[k]) formats->push_back(Formats()[k].format);
    }
    return true;
}

}  // namespace

// Checks the form of the text only. Whether the region lies on a page cannot be known here, since
// no image has been read. `region` is written after the last check, so a refusal leaves it
// unchanged.
bool ParseRegion(const std::string& text, Rect* region, std::string* error) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, ',')) fields.push_back(field);
    // getline gives no field after a final comma, so "1,2,3,4," would pass as four numbers. The
    // added empty field makes it five, which the count refuses.
    if (!text.empty() && text.back() == ',') fields.push_back("");
    if (fields.size() != kRegionFields) {
        *error = "region " + Quoted(text) + " must be four numbers L,T,R,B";
        return false;
    }
    int v[kRegionFields];
    for (int i = 0; i < kRegionFields; ++i) {
        // Tested before the number is parsed, because ParseNonNegativeInt would also refuse "-5"
        // but the user would then read that it is not a whole number.
        if (!fields[i].empty() && fields[i][0] == '-') {
            *error = "region " + Quoted(text) + " has a negative edge, outside every page";
            return false;
        }
        if (!ParseNonNegativeInt(fields[i], &v[i])) {
            *error = "region " + Quoted(text) + ": " + Quoted(fields[i]) + " is not a whole number";
            return false;
        }
    }
    // The fields are left, top, right, bottom, with right and bottom exclusive: "0,0,1,1" is a
    // single pixel, and "5,0,5,9" has no width and is refused.
    if (v[2] <= v[0] || v[3] <= v[1]) {
        *error = "region " + Quoted(text) + " is empty or inverted: right must exceed left and bottom top";
        return false;
    }
    *region = Rect{v[0], v[1], v[2], v[3]};
    return true;
}

// `page` counts only when `pages` is above 1, so a file of one page gets no suffix. stem() removes
// the last extension alone: page 2 of 3 of "in/a.b.tif" is named "a.b-p2".
std::string PageName(const std::string& imagePath, int page, int pages) {
    std::string name = imagePath == kStandardInput ? kStandardInputName : std::filesystem::path(imagePath).stem().string();
    if (pages > 1) name += "-p" + std::to_string(page);
    return name;
}

std::string ExpandName(const std::string& pattern, const std::string& name) {
    std::string out = pattern;
    const std::string placeholder = kNamePlaceholder;
    // The search goes on behind the inserted name. Starting again from its beginning would never
    // end for an image whose own name contains the placeholder. With the name "scan",
    // "{name}/{name}.png" becomes "scan/scan.png".
    for (size_t at = out.find(placeholder); at != std::string::npos; at = out.find(placeholder, at + name.size())) {
        out.replace(at, placeholder.size(), name);
    }
    return out;
}

std::string OutputPath(const std::string& pattern, const std::string& imagePath) {
    return ExpandName(pattern, PageName(imagePath));
}

// A pattern from --json or --text is used as it stands, without the --out folder in front. "-"
// holds no placeholder and so comes back unchanged, which lets CheckOutputs compare the result
// with kStandardOutput.
std::string FormatPath(const Options& options, OutputFormat format, const std::string& name) {
    if (format == OutputFormat::Json && !options.json.empty()) return ExpandName(options.json, name);
    if (format == OutputFormat::Text && !options.text.empty()) return ExpandName(options.text, name);
    return (std::filesystem::path(options.outDir) / (name + InfoOf(format).ending)).string();
}

std::string JsonPath(const Options& options, const std::string& imagePath) {
    return FormatPath(options, OutputFormat::Json, PageName(imagePath));
}

bool Wants(const Options& options, OutputFormat format) {
    return std::find(options.formats.begin(), options.formats.end(), format) != options.formats.end();
}

namespace {

// The command line as CLI11 leaves it: every value still text, turned into
// Options afterwards so that each refusal names the option and the value.
struct CommandLine {
    std::vector<std::string> images;
    std::vector<std::string> lists;
    std::vector<std::string> regions;
    std::vector<std::string> formats;
    // An empty string means that the option was not given; ApplyCommandLine then keeps the default
    // or, for the output paths, copies the empty value on.
    std::string direction, layout, mode, binarize, jobs, json, text, overlay, saveImage, out;
    std::string engine;
    bool quiet = false, help = false, version = false;
};

// CollectPages recognises images by this name and OptionsHelp leaves it out of the option list, so
// all three uses must share the constant.
constexpr const char* kImagesName = "IMAGE";

// Every option once: its names, the value's name and the help text (the
// help screen is made from these). A single value given twice: the last
// one counts. Adding an option is a line here and its reading in
// ApplyCommandLine.
void DefineOptions(CLI::App* app, CommandLine* line) {
    // CLI11 keeps a reference to the variable behind `value` and fills it while parsing. The
    // CommandLine passed to DefineOptions must therefore live until parsing is over.
    const auto single = [&](const char* names, std::string* value, const char* valueName, const char* help) {
        app->add_option(names, *value, help)->type_name(valueName)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    };
    const auto repeated = [&](const char* names, std::vector<std::string>* values, const char* valueName,
                              const char* help) {
        // An option bound to a vector would otherwise go on taking arguments: in "--region 0,0,9,9
        // a.png" the image would become a second region. With this setting each use takes exactly
        // one value.
        app->add_option(names, *values, help)->type_name(valueName)->allow_extra_args(false);
    };
    const auto flag = [&](const char* names, bool* value, const char* help) {
        // Refuses a value attached to a flag, such as "--quiet=false"; UsageMessage puts the
        // resulting error into the tool's words.
        app->add_flag(names, *value, help)->disable_flag_override();
    };
    single("--direction", &line->direction, "horizontal|vertical|auto",
           "text direction of the pages; auto (the default) finds it for each block or region from its ink");
    single("--layout", &line->layout, "auto|none",
           "auto (default): without --region, find the page's text blocks (pictures, frames and rules set "
           "aside) and run one region per block in reading order; none: the whole page is one region");
    repeated("--region", &line->regions, "L,T,R,B",
             "a region in pixels, right and bottom exclusive; repeat for several; skips the layout step (default: the page's text blocks). A "
             "region partly outside a page is clipped to it, with a warning; a page that a region misses "
             "entirely is reported and skipped, and the other pages go on");
    single("--mode", &line->mode, "region|line|char",
           "region: find the lines of each region (default); line: each region is one text line; char: one "
           "character");
    single("--binarize", &line->binarize, "otsu|sauvola", "how grey and colour pages become 1-bit (default otsu)");
    single("--engine", &line->engine, "placeholder|tesseract",
           kDefaultEngine == Engine::Tesseract
               ? "how characters are read: Tesseract (jpn, jpn_vert; the default) or placeholders U+3013"
               : "how characters are read: placeholders U+3013 (the default) or Tesseract, which this build lacks");
    single("--out", &line->out, "DIR", "folder of the default output files (default: the current folder; created when missing)");
    single("--json", &line->json, "FILE|-",
           "where a page's JSON goes (default DIR/NAME.json); - is standard output, one line per page in the order given");
    repeated("--format", &line->formats, "LIST",
             "what each page writes, a comma-separated list, repeatable: json (DIR/NAME.json), hocr "
             "(DIR/NAME.hocr), alto (ALTO v4, DIR/NAME.alto.xml), page (PAGE-XML 2019, DIR/NAME.page.xml), txt "
             "(plain text in reading order, DIR/NAME.txt); default json. --json FILE and --text FILE add their "
             "format");
    single("--text", &line->text, "FILE|-",
           "write the page's plain text in reading order (horizontal lines top to bottom, vertical columns right "
           "to left, one line of text per line) to FILE; - is standard output");
    single("--overlay", &line->overlay, "FILE",
           "write a PNG of the page as the library left it, line boxes in blue and character boxes in red");
    single("--save-image", &line->saveImage, "FILE",
           "write the page as the library left it (format by the extension: .png, .tif, .pbm, ...; PNG otherwise)");
    repeated("--list", &line->lists, "FILE",
             "more images, one per line: IMAGE [horizontal|vertical|auto]; '#' starts a comment, relative paths are "
             "taken from FILE's folder, a direction given here wins");
    single("-j,--jobs", &line->jobs, "N",
           "pages in parallel, one region call per thread at a time (default: the number of cores)");
    flag("-q,--quiet", &line->quiet, "no progress bar and no summary (failures and warnings still shown)");
    flag("-h,--help", &line->help, "show this help and exit");
    flag("--version", &line->version, "show the version and exit");
    app->add_option(kImagesName, line->images, "the page images");
}

// CLI11's words for a missing value and a value given to a flag, in the
// tool's words.
std::string UsageMessage(const CLI::ParseError& error) {
    const std::string what = error.what();
    // Recognises a message by its shape: an option name, a colon and the ending " missing", which
    // is 8 characters long. "--out: 1 required DIR missing" becomes "--out needs a value". This
    // depends on CLI11's wording; a message of another shape passes through unchanged.
    if (const size_t colon = what.find(": "); what.rfind("-", 0) == 0 && colon != std::string::npos &&
                                              what.size() > 8 && what.compare(what.size() - 8, 8, " missing") == 0) {
        return what.substr(0, colon) + " needs a value";
    }
    constexpr std::string_view kOverride = " was given a disallowed flag override";
    // The option's name stands before this ending without its dashes, so they are put back:
    // "quiet" and the ending become "--quiet takes no value".
    if (what.size() > kOverride.size() && what.compare(what.size() - kOverride.size(), kOverride.size(), kOverride) == 0) {
        return "--" + what.substr(0, what.size() - kOverride.size()) + " takes no value";
    }
    return what;
}

// The images on the command line and those of --list files, in the order
// they were given.
bool CollectPages(const CLI::App& app, const CommandLine& line, std::vector<PageJob>* pages, std::string* error) {
    // CLI11 stores images and list files in separate vectors, which loses their order relative to
    // each other. parse_order() restores it, with one position kept in each vector: "a.png --list
    // l.txt b.png" gives a.png, the pages of l.txt, then b.png.
    size_t image = 0, list = 0;
    for (const CLI::Option* option : app.parse_order()) {
        if (option->get_name() == kImagesName) {
            if (image < line.images.size()) pages->push_back(PageJob{line.images[image++], kUnsetDirection});
        } else if (option->check_name("--list") && list < line.lists.size()) {
            if (!ReadListFile(line.lists[list++], pages, error)) return false;
        }
    }
    return true;
}

// --format's list, or json alone without one; --json FILE and --text FILE
// add their own format.
bool ChooseFormats(const CommandLine& line, std::vector<OutputFormat>* formats, std::string* error) {
    // Options starts with json in this list. Without clearing it, "--format hocr" would write json
    // as well.
    formats->clear();
    if (!ParseFormats(line.formats, formats, error)) return false;
    const auto add = [&](OutputFormat format) {
        if (std::find(formats->begin(), formats->end(), format) == formats->end()) formats->push_back(format);
    };
    // json is the default whenever --format is absent, even beside --text: "--text t.txt" alone
    // writes both. "--format hocr --text t.txt" writes hOCR and plain text but no json.
    if (line.formats.empty() || !line.json.empty()) add(OutputFormat::Json);
    if (!line.text.empty()) add(OutputFormat::Text);
    // `add` appends at the end, so the order has to be restored. Sorting goes by enumerator value,
    // which gives the order of Formats() only while the enumerators are declared in that same
    // order.
    std::sort(formats->begin(), formats->end());
    return true;
}

// Needs the pages to be collected already, since its last loop gives them their direction. It
// stops at the first bad value and leaves `options` partly filled, so the result counts only when
// true is returned.
bool ApplyCommandLine(const CommandLine& line, Options* options, std::string* error) {
    const auto fail = [&](std::string message) {
        *error = std::move(message);
        return false;
    };
    int direction = kAutoDirection;
    if (!line.layout.empty() && !ParseLayoutChoice(line.layout, &options->layout))
        return fail("unknown layout " + Quoted(line.layout) + " (auto or none)");
    if (!line.direction.empty() && !ParseDirection(line.direction, &direction))
        return fail("unknown direction " + Quoted(line.direction) + " (horizontal, vertical or auto)");
    for (const std::string& text : line.regions) {
        Rect r{};
        if (!ParseRegion(text, &r, error)) return false;
        options->regions.push_back(r);
    }
    if (!line.mode.empty() && !ParseMode(line.mode, &options->mode))
        return fail("unknown mode " + Quoted(line.mode) + " (region, line or char)");
    if (!line.binarize.empty() && !ParseBinarization(line.binarize, &options->binarization))
        return fail("unknown binarisation " + Quoted(line.binarize) + " (otsu or sauvola)");
    if (line.engine == "placeholder") {
        options->engine = Engine::Placeholder;
    } else if (line.engine == "tesseract") {
        options->engine = Engine::Tesseract;
    } else if (!line.engine.empty()) {
        return fail("unknown engine " + Quoted(line.engine) + " (placeholder or tesseract)");
    }
    // 0 stands for the number of cores in Options but is refused here; that choice is made by
    // leaving the option out. The number is stored before its range is checked, which does no harm
    // because a refusal ends the parse.
    if (!line.jobs.empty() &&
        (!ParseNonNegativeInt(line.jobs, &options->jobs) || options->jobs < 1 || options->jobs > kMaxJobs))
        return fail("-j/--jobs " + Quoted(line.jobs) + ": expected a whole number from 1 to " + std::to_string(kMaxJobs));
    if (!ChooseFormats(line, &options->formats, error)) return false;
    options->json = line.json;
    options->text = line.text;
    if (!line.out.empty()) options->outDir = line.out;
    options->overlay = line.overlay;
    options->saveImage = line.saveImage;
    for (PageJob& page : options->pages) {
        // A direction from a list file is kept; the others take the one from --direction, or auto
        // when that is absent too.
        if (page.direction == kUnsetDirection) page.direction = direction;
    }
    return true;
}

}  // namespace

// `args` holds the arguments without the program's name. The steps build on each other: the text
// is parsed, pages are collected, values are converted, and outputs are compared last, because
// that needs the pages, formats and patterns together.
ParseOutcome ParseArguments(const std::vector<std::string>& args, Options* options) {
    ParseOutcome outcome;
    const auto fail = [&](std::string message) {
        outcome.ok = false;
        outcome.error = std::move(message);
        return outcome;
    };
    CLI::App app;
    app.set_help_flag();  // the tool's own --help, made from the same definitions
    app.allow_extras();   // unknown options are named below, one message for all
    CommandLine line;
    DefineOptions(&app, &line);
    // CLI11 would take the next argument as the value of "--name=".
    for (const std::string& arg : args) {
        // Everything after "--" is an image name, so a file called "--x=" must not be taken for an
        // option without a value.
        if (arg == "--") break;
        // The '=' must be both the last character and the first one of its kind: "--json=" is
        // refused, while "--json=a=" carries the value "a=" and passes.
        if (arg.size() > 3 && arg.rfind("--", 0) == 0 && arg.back() == '=' && arg.find('=') == arg.size() - 1)
            return fail(arg.substr(0, arg.size() - 1) + " needs a value");
    }
    // CLI11 takes arguments from the back of the vector it is given and uses it up, hence a
    // reversed copy.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        return fail(UsageMessage(error));
    }
    for (const std::string& extra : app.remaining()) {
        if (extra != "--") return fail("unknown option " + Quoted(extra));
    }
    options->help = line.help;
    options->version = line.version;
    options->quiet = line.quiet;
    // Returns before any value is converted, so --help works without an image and beside a bad
    // value such as "--mode x". Unknown options have already been refused above.
    if (options->help || options->version) return outcome;
    std::string error;
    if (!CollectPages(app, line, &options->pages, &error) || !ApplyCommandLine(line, options, &error)) return fail(error);
    if (options->pages.empty()) return fail("no image given");
    if (!CheckOutputs(*options, &error)) return fail(error);
    return outcome;
}

namespace {

constexpr size_t kHelpWidth = 78;   // columns
constexpr size_t kHelpIndent = 22;  // columns before an option's text

// Appends `text` wrapped at kHelpWidth, every line indented by kHelpIndent.
void AppendWrapped(std::string* out, const std::string& text, size_t column) {
    // `column` is where the caller's text already ends, and only the lines started here are
    // indented. White space in `text` is reduced to single spaces.
    std::istringstream words(text);
    std::string word;
    bool first = true;
    while (words >> word) {
        // A line may fill exactly 78 columns: at column 72 a word of 5 letters still fits with its
        // space, at 73 it moves down. The first word of a line is never moved, so an overlong word
        // stands alone instead of causing empty lines.
        if (!first && column + 1 + word.size() > kHelpWidth) {
            *out += "\n" + std::string(kHelpIndent, ' ');
            column = kHelpIndent;
            // Suppresses the space before the first word of the new line, which would push it out
            // of the column.
            first = true;
        }
        if (!first) {
            *out += ' ';
            ++column;
        }
        *out += word;
        column += word.size();
        first = false;
    }
    *out += '\n';
}

// "  -j N, --jobs N      pages in parallel, ..." for every option.
std::string OptionsHelp() {
    // This app is never parsed. It is built only to read names and descriptions back, so the help
    // cannot differ from the options that are really accepted.
    CLI::App app;
    app.set_help_flag();
    CommandLine line;
    DefineOptions(&app, &line);
    std::string out;
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_name() == kImagesName) continue;
        std::string names;
        const auto addName = [&](const char* dashes, const std::string& name) {
            if (!names.empty()) names += ", ";
            names += dashes + name;
            if (!option->get_type_name().empty()) names += " " + option->get_type_name();
        };
        for (const std::string& name : option->get_snames()) addName("-", name);
        for (const std::string& name : option->get_lnames()) addName("--", name);
        out += "  " + names;
        size_t column = 2 + names.size();
        // At least two spaces must separate the names from the text. "  -j N, --jobs N" ends at
        // column 16 and is padded by 6; "--direction" with its three choices ends at column 38, so
        // its text starts on the next line. The test also keeps the subtraction below from going
        // under zero.
        if (column + 2 > kHelpIndent) {
            out += "\n";
            column = 0;
        }
        out += std::string(kHelpIndent - column, ' ');
        AppendWrapped(&out, option->get_description(), kHelpIndent);
    }
    // Written by hand because "--" is not a defined option; its spacing has to follow kHelpIndent.
    out += "  --                  ends the options, for an IMAGE whose name starts with -\n";
    return out;
}

}  // namespace

// The options come from OptionsHelp and the pixel limit from its constant, but the "16384 x 16384"
// beside it and the exit codes are plain text. They must be edited together with kMaxPagePixels
// and ExitCode.
std::string HelpText() {
    return R"(Usage: vorudizo-cli [options] IMAGE...

Finds the text lines and characters of each IMAGE with libvorudizo and writes
one JSON file per page (or hOCR, ALTO, PAGE-XML, plain text: --format).
Images: PNG, TIFF (every page), PBM/PGM/PPM, JPEG; - reads one image from
standard input. A 1-bit image is used as it is (black is ink); grey and
colour are binarised.

Options:
)" + OptionsHelp() +
           R"(
In FILE, {name} stands for the image's file name without its extension
(out/{name}.png), "stdin" for -, and for page N of a file of several pages
that name followed by -pN (scan-p2). With more than one image or page,
--json FILE, --text FILE, --overlay and --save-image must contain {name}.

A progress bar is drawn on standard error when it is a terminal; a summary
ends the run there. Each failed page gets one line naming its file.

Exit codes (when pages fail in different ways, the largest applies):
  0  every page done and every library call returned 0
  1  a library call returned a non-zero status (the JSON still holds it)
  2  bad arguments (an unknown option, a bad or missing value, an empty or
     inverted region, no image), a region wholly outside a page, or a file
     of several pages for an output FILE without {name} (that image only)
  3  an image missing, unreadable, or over the limit of )" +
           std::to_string(kMaxPagePixels) + R"( pixels
     (16384 x 16384) per page
  4  an output file or standard output could not be written
  5  memory ran out (the page it ran out on is not done; the others go on)
)";
}

std::string VersionText() { return std::string("vorudizo-cli ") + VORUDIZO_CLI_VERSION + "\n"; }

}  // namespace vorudizo::cli
