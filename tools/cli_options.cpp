// Parsing of the command line and of list files into Options, the checks
// that need every argument at once (outputs that would collide), the help
// text and the version.
#include "cli_options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace vorudizo::cli {

namespace {

constexpr int kMaxJobs = 1024;  // threads; far beyond any useful count
constexpr int kUnsetDirection = -1;
constexpr int kRegionFields = 4;

bool ParseNonNegativeInt(const std::string& text, int* value) {
    if (text.empty() || text.size() > 10) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT_MAX) return false;
    *value = static_cast<int>(v);
    return true;
}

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
    const std::filesystem::path folder = std::filesystem::path(listPath).parent_path();
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::istringstream fields(line);
        std::vector<std::string> words;
        std::string word;
        while (fields >> word) {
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
        job.direction = kUnsetDirection;
        if (words.size() == 2 && !ParseDirection(words[1], &job.direction)) {
            *error = where + "unknown direction " + Quoted(words[1]) + " (horizontal, vertical or auto)";
            return false;
        }
        pages->push_back(job);
    }
    return true;
}

bool HasPlaceholder(const std::string& pattern) { return pattern.find(kNamePlaceholder) != std::string::npos; }

// Several pages must not write one file: checked before any page is read.
bool CheckOutputs(const Options& options, std::string* error) {
    if (options.pages.size() > 1) {
        const std::pair<const char*, const std::string*> patterns[] = {
            {"--json", &options.json}, {"--overlay", &options.overlay}, {"--save-image", &options.saveImage}};
        for (const auto& [name, pattern] : patterns) {
            if (pattern->empty() || *pattern == kStandardOutput || HasPlaceholder(*pattern)) continue;
            *error = std::string(name) + " " + Quoted(*pattern) + " names one file for " +
                     std::to_string(options.pages.size()) + " images; put " + kNamePlaceholder + " in it";
            return false;
        }
    }
    std::map<std::string, std::string> writers;  // output path -> image
    for (const PageJob& page : options.pages) {
        std::vector<std::string> outputs;
        const std::string json = JsonPath(options, page.path);
        if (json != kStandardOutput) outputs.push_back(json);
        if (!options.overlay.empty()) outputs.push_back(OutputPath(options.overlay, page.path));
        if (!options.saveImage.empty()) outputs.push_back(OutputPath(options.saveImage, page.path));
        for (const std::string& out : outputs) {
            const std::string key = std::filesystem::path(out).lexically_normal().string();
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

}  // namespace

bool ParseRegion(const std::string& text, Rect* region, std::string* error) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, ',')) fields.push_back(field);
    if (!text.empty() && text.back() == ',') fields.push_back("");
    if (fields.size() != kRegionFields) {
        *error = "region " + Quoted(text) + " must be four numbers L,T,R,B";
        return false;
    }
    int v[kRegionFields];
    for (int i = 0; i < kRegionFields; ++i) {
        if (!fields[i].empty() && fields[i][0] == '-') {
            *error = "region " + Quoted(text) + " has a negative edge, outside every page";
            return false;
        }
        if (!ParseNonNegativeInt(fields[i], &v[i])) {
            *error = "region " + Quoted(text) + ": " + Quoted(fields[i]) + " is not a whole number";
            return false;
        }
    }
    if (v[2] <= v[0] || v[3] <= v[1]) {
        *error = "region " + Quoted(text) + " is empty or inverted: right must exceed left and bottom top";
        return false;
    }
    *region = Rect{v[0], v[1], v[2], v[3]};
    return true;
}

std::string OutputPath(const std::string& pattern, const std::string& imagePath) {
    const std::string name = std::filesystem::path(imagePath).stem().string();
    std::string out = pattern;
    const std::string placeholder = kNamePlaceholder;
    for (size_t at = out.find(placeholder); at != std::string::npos; at = out.find(placeholder, at + name.size())) {
        out.replace(at, placeholder.size(), name);
    }
    return out;
}

std::string JsonPath(const Options& options, const std::string& imagePath) {
    if (!options.json.empty()) return OutputPath(options.json, imagePath);
    const std::filesystem::path name = std::filesystem::path(imagePath).stem().string() + ".json";
    return (std::filesystem::path(options.outDir) / name).string();
}

ParseOutcome ParseArguments(const std::vector<std::string>& args, Options* options) {
    ParseOutcome outcome;
    const auto fail = [&](std::string message) {
        outcome.ok = false;
        outcome.error = std::move(message);
        return outcome;
    };
    std::optional<int> direction;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            options->pages.push_back(PageJob{arg, kUnsetDirection});
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name=value", "--name value", "-j N" and "-jN".
        std::string name = arg;
        std::optional<std::string> inlineValue;
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        } else if (arg.size() > 2 && arg.rfind("-j", 0) == 0 && arg[2] != '-') {
            name = "-j";
            inlineValue = arg.substr(2);
        }
        const auto takeValue = [&](std::string* value) {
            if (inlineValue) {
                *value = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            *value = args[++i];
            return true;
        };
        const auto flag = [&](bool* target) {
            if (inlineValue) return false;
            *target = true;
            return true;
        };

        std::string value;
        if (name == "--help" || name == "-h") {
            if (!flag(&options->help)) return fail(name + " takes no value");
        } else if (name == "--version") {
            if (!flag(&options->version)) return fail(name + " takes no value");
        } else if (name == "--quiet" || name == "-q") {
            if (!flag(&options->quiet)) return fail(name + " takes no value");
        } else if (name == "--direction" || name == "--region" || name == "--mode" || name == "--json" ||
                   name == "--overlay" || name == "--out" || name == "--save-image" || name == "--binarize" ||
                   name == "--list" || name == "-j" || name == "--jobs" || name == "--layout") {
            if (!takeValue(&value)) return fail(name + " needs a value");
            if (name == "--direction") {
                int d = 0;
                if (!ParseDirection(value, &d))
                    return fail("unknown direction " + Quoted(value) + " (horizontal, vertical or auto)");
                direction = d;
            } else if (name == "--region") {
                Rect r{};
                std::string error;
                if (!ParseRegion(value, &r, &error)) return fail(error);
                options->regions.push_back(r);
            } else if (name == "--layout") {
                if (!ParseLayoutChoice(value, &options->layout))
                    return fail("unknown layout " + Quoted(value) + " (auto or none)");
            } else if (name == "--mode") {
                if (!ParseMode(value, &options->mode))
                    return fail("unknown mode " + Quoted(value) + " (region, line or char)");
            } else if (name == "--binarize") {
                if (!ParseBinarization(value, &options->binarization))
                    return fail("unknown binarisation " + Quoted(value) + " (otsu or sauvola)");
            } else if (name == "-j" || name == "--jobs") {
                if (!ParseNonNegativeInt(value, &options->jobs) || options->jobs < 1 || options->jobs > kMaxJobs)
                    return fail(name + " " + Quoted(value) + ": expected a whole number from 1 to " +
                                std::to_string(kMaxJobs));
            } else if (value.empty()) {
                return fail(name + " needs a non-empty value");
            } else if (name == "--json") {
                options->json = value;
            } else if (name == "--overlay") {
                options->overlay = value;
            } else if (name == "--save-image") {
                options->saveImage = value;
            } else if (name == "--out") {
                options->outDir = value;
            } else if (name == "--list") {
                std::string error;
                if (!ReadListFile(value, &options->pages, &error)) return fail(error);
            }
        } else {
            return fail("unknown option " + Quoted(name));
        }
    }
    if (options->help || options->version) return outcome;
    if (options->pages.empty()) return fail("no image given");
    for (PageJob& page : options->pages) {
        if (page.direction == kUnsetDirection) page.direction = direction.value_or(kAutoDirection);
    }
    std::string error;
    if (!CheckOutputs(*options, &error)) return fail(error);
    return outcome;
}

std::string HelpText() {
    return R"(Usage: vorudizo-cli [options] IMAGE...

Finds the text lines and characters of each IMAGE with libvorudizo and writes
one JSON file per page. Images: PNG, TIFF (first page), PBM/PGM/PPM, JPEG. A
1-bit image is used as it is (black is ink); grey and colour are binarised.

Options:
  --direction horizontal|vertical|auto
                      text direction of the pages; auto (the default) finds
                      it for each block or region from its ink
  --layout auto|none  auto (default): without --region, find the page's text
                      blocks (pictures, frames and rules set aside) and run
                      one region per block in reading order; none: the
                      whole page is one region
  --region L,T,R,B    a region in pixels, right and bottom exclusive; repeat
                      for several (default: the whole page). A region partly
                      outside a page is clipped to it, with a warning; a page
                      that a region misses entirely is reported and skipped,
                      and the other pages go on
  --mode region|line|char
                      region: find the lines of each region (default);
                      line: each region is one text line; char: one character
  --binarize otsu|sauvola
                      how grey and colour pages become 1-bit (default otsu)
  --out DIR           folder of the default JSON files (default: the current
                      folder; created when missing)
  --json FILE|-       where a page's JSON goes (default DIR/NAME.json); - is
                      standard output, one line per page in the order given
  --overlay FILE      write a PNG of the page as the library left it, line
                      boxes in blue and character boxes in red
  --save-image FILE   write the page as the library left it (format by the
                      extension: .png, .tif, .pbm, ...; PNG otherwise)
  --list FILE         more images, one per line: IMAGE [horizontal|vertical|auto];
                      '#' starts a comment, relative paths are taken from
                      FILE's folder, a direction given here wins
  -j N, --jobs N      pages in parallel, one region call per thread at a time
                      (default: the number of cores)
  -q, --quiet         no progress bar and no summary (failures still shown)
  -h, --help          show this help and exit
  --version           show the version and exit
  --                  ends the options, for an IMAGE whose name starts with -

In FILE, {name} stands for the image's file name without its extension
(out/{name}.png). With more than one image, --json FILE, --overlay and
--save-image must contain {name}.

A progress bar is drawn on standard error when it is a terminal; a summary
ends the run there. Each failed page gets one line naming its file.

Exit codes (when pages fail in different ways, the largest applies):
  0  every page done and every library call returned 0
  1  a library call returned a non-zero status (the JSON still holds it)
  2  bad arguments (an unknown option, a bad or missing value, an empty or
     inverted region, no image), or a region wholly outside a page (that
     page only)
  3  an image missing, unreadable, or over the limit of 268435456 pixels
     (16384 x 16384) per page
  4  an output file or standard output could not be written
  5  memory ran out (the page it ran out on is not done; the others go on)
)";
}

std::string VersionText() { return std::string("vorudizo-cli ") + VORUDIZO_CLI_VERSION + "\n"; }

}  // namespace vorudizo::cli
