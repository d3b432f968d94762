// The processing of one page and the threaded run over all of them: a shared
// page counter hands out pages, and the main thread alone writes to the
// terminal (messages, progress, JSON on standard output in input order).
#include "batch.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "direvadi.h"
#include "overlay.h"
#include "page_json.h"
#include "progress_bar.h"

namespace vorudizo::cli {

namespace {

constexpr const char* kProgramName = "vorudizo-cli";
constexpr auto kProgressRefresh = std::chrono::milliseconds(250);

// The sides come in the order left, top, right, bottom. Right and bottom are exclusive, since the
// whole page is {0, 0, width, height}: a 100 x 50 page reads "0,0,100,50".
std::string RectText(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Records a failure of the page; the largest code stands for the page.
void AddProblem(PageOutcome* outcome, int code, const std::string& text) {
    // The code is raised before the text grows, so a failed allocation while appending still
    // leaves the page marked as failed. Texts are joined by "; ": "a" and then "b" give "a; b".
    outcome->exitCode = std::max(outcome->exitCode, code);
    outcome->problem += outcome->problem.empty() ? text : "; " + text;
}

bool EnsureParentFolder(const std::string& path, std::string* error) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name such as "out.json" has no parent part, so there is nothing to create.
    if (parent.empty()) return true;
    std::error_code ec;
    // Success is judged by ec, not by the returned bool, which is also false when the folders were
    // there already.
    std::filesystem::create_directories(parent, ec);
    // Another thread may have made it at the same moment.
    if (ec && !std::filesystem::is_directory(parent)) {
        *error = "cannot create folder '" + parent.string() + "': " + ec.message();
        return false;
    }
    return true;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string* error) {
    if (!EnsureParentFolder(path, error)) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    // The write and the close are separate statements, so the file is closed even after a short
    // write. The close is checked as well because buffered bytes may reach the disk only then, and
    // a full disk can show up that late.
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        *error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

int DefaultJobs() {
    // hardware_concurrency() may return 0 when the number of cores is unknown; one thread is used
    // then, so that the result is at least 1.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

// What the user can do about a refused start of the cut library.
std::string DescribeStartStatus(int status) {
    switch (status) {
    case DIREVADI_STATUS_NO_JPN:
        return ": Tesseract's Japanese data (jpn) is missing; install the Debian package tesseract-ocr-jpn";
    case DIREVADI_STATUS_NO_JPN_VERT:
        return ": Tesseract's vertical Japanese data (jpn_vert) is missing; install the Debian package "
               "tesseract-ocr-jpn-vert";
    case DIREVADI_STATUS_NO_ENGINE:
        return ": this build has no Tesseract engine (install libtesseract-dev and rebuild, or use "
               "--engine placeholder)";
    // Any other status adds nothing, and the message of RunBatch ends after the number.
    default: return "";
    }
}

}  // namespace

std::string DescribeStatus(int status) {
    const char* text = RecogStatusText(status);
    return text != nullptr ? text : "a status of the character-cut library";
}

namespace {

// The regions to run on a page: the whole page by default, otherwise each
// region clipped to the page as the library would clip it, with a warning.
// A region wholly outside the page skips the page.
bool PageRegions(const Options& options, const PackedPage& page, std::vector<Rect>* regions, PageOutcome* outcome) {
    if (options.regions.empty()) {
        regions->push_back(Rect{0, 0, page.width(), page.height()});
        return true;
    }
    const std::string pageSize = std::to_string(page.width()) + " x " + std::to_string(page.height()) + " page";
    for (const Rect& r : options.regions) {
        const Rect clipped = ClipToPage(r, page.width(), page.height());
        // The first region that is empty after clipping ends the check for the whole page: regions
        // gathered before it are not run, and the caller reports the problem without their
        // warnings.
        if (IsEmpty(clipped)) {
            AddProblem(outcome, kExitUsage, "region " + RectText(r) + " lies outside the " + pageSize + "; page skipped");
            return false;
        }
        // Only a region that clipping changed earns a warning. On a 1000 x 800 page,
        // 900,700,1100,900 becomes 900,700,1000,800 and is reported; 0,0,1000,800 stays as it is
        // and passes silently.
        if (clipped.left != r.left || clipped.top != r.top || clipped.right != r.right || clipped.bottom != r.bottom) {
            outcome->warnings.push_back("region " + RectText(r) + " reaches outside the " + pageSize +
                                        "; clipped to " + RectText(clipped));
        }
        regions->push_back(clipped);
    }
    return true;
}

// The outputs of one page; `name` is its {name}. What goes to standard
// output is kept in the outcome, to be written in the order of the pages.
void WriteOutputs(const Options& options, const std::string& name, const PackedPage& page, const PageResult& result,
                  PageOutcome* outcome) {
    static const std::string software = std::string(kProgramName) + " " + VORUDIZO_CLI_VERSION;
    std::string error;
    for (const OutputFormat format : options.formats) {
        const std::string path = FormatPath(options, format, name);
        const std::string text = RenderPage(format, result, software);
        if (path == kStandardOutput) {
            // Appended, not assigned: several formats may go to standard output, and the pages of
            // one image share a single outcome, so their texts follow one another in page order.
            outcome->standardOutput += text;
        } else if (!WriteTextFile(path, text, &error)) {
            AddProblem(outcome, kExitWriteFailed, error);
        }
    }
    // Both pictures are written through one function type. The lambda captures nothing and so
    // converts to a plain function pointer; it drops the PageResult that SavePage has no use for.
    const std::pair<const std::string*, bool (*)(const PackedPage&, const PageResult&, const std::string&)> pictures[] = {
        {&options.overlay, WriteOverlay},
        {&options.saveImage, [](const PackedPage& p, const PageResult&, const std::string& path) { return SavePage(p, path); }},
    };
    for (const auto& [pattern, write] : pictures) {
        if (pattern->empty()) continue;
        const std::string path = ExpandName(*pattern, name);
        // An empty error selects the general message below. Without the clearing, a text left by a
        // failed format or an earlier picture would be reported again for this path.
        error.clear();
        // The picture is attempted only once its folder exists. A failed output does not stop the
        // others; each failure adds its own problem.
        if (!EnsureParentFolder(path, &error) || !write(page, result, path)) {
            AddProblem(outcome, kExitWriteFailed, error.empty() ? "cannot write '" + path + "'" : error);
        }
    }
}

// A file of several pages needs {name} in every output that names a file.
bool CheckManyPageOutputs(const Options& options, int pages, PageOutcome* outcome) {
    if (pages <= 1) return true;
    const std::pair<const char*, const std::string*> patterns[] = {
        {"--json", &options.json}, {"--text", &options.text}, {"--overlay", &options.overlay}, {"--save-image", &options.saveImage}};
    for (const auto& [option, pattern] : patterns) {
        // Unused outputs and standard output need no placeholder. The first pattern that does is
        // reported alone, and the image is then given up before any page is decoded, so pages
        // cannot overwrite one another's file.
        if (pattern->empty() || *pattern == kStandardOutput || pattern->find(kNamePlaceholder) != std::string::npos)
            continue;
        AddProblem(outcome, kExitUsage,
                   "the image has " + std::to_string(pages) + " pages, but " + option + " '" + *pattern +
                       "' names one file; put " + kNamePlaceholder + " in it");
        return false;
    }
    return true;
}

void ProcessOnePage(const PageJob& job, const Options& options, const EncodedImage& image, int index,
                    PageOutcome* outcome) {
    const bool several = image.pages > 1;
    // index counts from 0 but messages count from 1: index 0 of a three-page file gives "page 1:
    // ". An image of one page gets no prefix.
    const std::string where = several ? "page " + std::to_string(index + 1) + ": " : "";
    PackedPage page;
    std::string detail;
    // A page that cannot be decoded ends only its own work; the loop in ProcessImage goes on to
    // the next page of the file.
    if (DecodePage(image, index, options.binarization, kMaxPagePixels, &page, &detail) != LoadResult::Ok) {
        AddProblem(outcome, kExitUnreadable, where + detail);
        return;
    }
    std::vector<Rect> regions;
    // Problems and warnings are collected apart from the image's outcome first, so that each can
    // be given the page prefix before it is passed on.
    PageOutcome regionProblems;
    if (!PageRegions(options, page, &regions, &regionProblems)) {
        AddProblem(outcome, regionProblems.exitCode, where + regionProblems.problem);
        return;
    }
    for (const std::string& warning : regionProblems.warnings) outcome->warnings.push_back(where + warning);

    PageResult result;
    result.image = job.path;
    // 0 marks an image with a single page; pages of a longer file are numbered from 1.
    result.page = several ? index + 1 : 0;
    result.width = page.width();
    result.height = page.height();
    // When no region was asked for, the planner gets an empty list and not the full-page rectangle
    // that PageRegions filled in, so it can tell the default from an explicit region.
    for (const PlannedRegion& planned : PlanRegions(page, options.regions.empty() ? std::vector<Rect>{} : regions,
                                                    job.direction, options.layout)) {
        const Rect& r = planned.rect;
        RegionResult region = RecogniseRegion(&page, r, planned.direction, options.mode);
        region.directionFound = planned.directionFound;
        region.block = planned.block;
        // A failed region is recorded as a problem but not dropped: it is still counted, kept in
        // the result with its status, and the page's outputs are written all the same.
        if (region.status != RECOG_OK) {
            AddProblem(outcome, kExitRegionStatus,
                       where + "region " + RectText(r) + " failed with status " + std::to_string(region.status) +
                           " (" + DescribeStatus(region.status) + ")");
        }
        ++outcome->regions;
        outcome->lines += static_cast<long long>(region.lines.size());
        for (const LineResult& line : region.lines) outcome->chars += static_cast<long long>(line.chars.size());
        result.regions.push_back(std::move(region));
    }
    WriteOutputs(options, PageName(job.path, index + 1, image.pages), page, result, outcome);
}

void ProcessImage(const PageJob& job, const Options& options, PageOutcome* outcome) {
    EncodedImage image;
    std::string detail;
    // Set before the file is read, so that an unreadable image still counts as one page in the
    // totals.
    outcome->pages = 1;
    if (ReadEncodedImage(job.path, &image, &detail) != LoadResult::Ok) {
        AddProblem(outcome, kExitUnreadable, detail);
        return;
    }
    outcome->pages = image.pages;
    if (!CheckManyPageOutputs(options, image.pages, outcome)) return;
    for (int index = 0; index < image.pages; ++index) ProcessOnePage(job, options, image, index, outcome);
}

}  // namespace

PageOutcome ProcessPage(const PageJob& job, const Options& options) noexcept {
    // The outcome lives outside the try block, so whatever was recorded before memory ran out
    // survives: counts, warnings and the standard output of pages already done. The remaining
    // pages of that image are skipped.
    PageOutcome outcome;
    try {
        ProcessImage(job, options, &outcome);
    } catch (const std::bad_alloc&) {
        outcome.outOfMemory = true;
    } catch (const std::length_error&) {
        // A string or vector asked to grow beyond its maximum size throws length_error instead of
        // bad_alloc; both count as memory running out.
        outcome.outOfMemory = true;
    }
    if (outcome.outOfMemory) outcome.exitCode = std::max<int>(outcome.exitCode, kExitNoMemory);
    return outcome;
}

namespace {

// Standard output of the whole run: the first failed write is reported and
// stands for the run; nothing more is written after it.
struct StandardOutput {
    bool failed = false;

    bool Write(const std::string& text) {
        // After a failure each call returns false, even for empty text, so the caller's exit code
        // keeps showing it while the message is printed only once.
        if (failed || text.empty()) return !failed;
        // Flushing after each text brings a full disk or a closed pipe to light here, not at the
        // end of the run.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) Fail();
        return !failed;
    }
    void Fail() {
        failed = true;
        std::fprintf(stderr, "%s: cannot write standard output: %s\n", kProgramName, std::strerror(errno));
    }
};

// One object shared by RunTool, RunBatch and CloseStandardOutput, so that a failure seen by one is
// known to the others and is not reported twice.
StandardOutput& RunOutput() {
    static StandardOutput output;
    return output;
}

// Prints what went wrong with one image from its parts, so that a page that
// failed for want of memory can still be reported.
void ReportFailure(ProgressBar* bar, const PageJob& job, const PageOutcome& outcome) {
    const char* memory = "memory ran out; page not done";
    const char* problem = outcome.problem.c_str();
    if (outcome.outOfMemory && outcome.problem.empty()) problem = memory;
    // The parts are passed as plain C strings, not joined into a new std::string. With both a
    // recorded problem and lost memory, the line reads "problem; memory ran out; page not done".
    bar->Print({kProgramName, ": ", job.path.c_str(), ": ", problem,
                outcome.outOfMemory && !outcome.problem.empty() ? "; " : "",
                outcome.outOfMemory && !outcome.problem.empty() ? memory : ""});
}

}  // namespace

// To be called last, after RunTool, since nothing can be written to stdout once it is closed. The
// stream is closed even when an earlier write failed.
bool CloseStandardOutput() {
    StandardOutput& output = RunOutput();
    if (!output.failed && (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)) output.Fail();
    if (std::fclose(stdout) != 0 && !output.failed) output.Fail();
    return !output.failed;
}

int RunBatch(const Options& options) {
    SilenceLeptonica();
    const int total = static_cast<int>(options.pages.size());
    // Never more threads than images: 8 jobs for 3 images start 3 threads, and an empty list
    // starts none.
    const int threads = std::min(options.jobs > 0 ? options.jobs : DefaultJobs(), total);
    const auto start = std::chrono::steady_clock::now();
    const auto secondsSinceStart = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };

    // Everything the main thread and the workers share is made before the
    // first worker starts, so that nothing allocates while they run but the
    // pages themselves (which catch their own failures) and the messages.
    std::vector<PageOutcome> outcomes(total);
    std::vector<char> finished(total, 0);
    std::vector<int> finishOrder(total, 0);
    int finishedCount = 0;  // entries of finishOrder filled, under the mutex
    std::atomic<int> nextPage{0};
    std::mutex mutex;
    std::condition_variable changed;
    const auto work = [&] {
        // Each increment hands out an index once, so no two workers share an image. A worker stops
        // at its first index past the end: with 3 images and 2 workers the counter finishes at 5.
        for (int i = nextPage++; i < total; i = nextPage++) {
            PageOutcome outcome = ProcessPage(options.pages[i], options);
            // The lock is taken only after the long work is done. The outcome and its place in
            // finishOrder are stored before the lock is released, so once the main thread has read
            // finishedCount under the mutex, it may read those entries without it.
            std::lock_guard<std::mutex> lock(mutex);
            outcomes[i] = std::move(outcome);
            finishOrder[finishedCount++] = i;
            changed.notify_one();
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(threads);
    DirevadiStartParams params = {};
    // The size is that of the whole DirevadiStartParams, although RecogStart is handed only the
    // address of its base member.
    params.base.word0 = sizeof params;
    params.base.word2 = options.engine == Engine::Tesseract ? DIREVADI_ENGINE_TESSERACT : DIREVADI_ENGINE_GETA;
    // The start comes before the first worker, so a refusal can return at once with no thread to
    // join.
    const int startStatus = RecogStart(&params.base);
    if (startStatus != RECOG_OK) {
        std::fprintf(stderr, "%s: RecogStart failed with status %d%s\n", kProgramName, startStatus,
                     DescribeStartStatus(startStatus).c_str());
        return kExitRegionStatus;
    }

    for (int t = 0; t < threads; ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::exception&) {
            break;  // the threads already running do all the pages
        }
    }
    // Without a single worker, the pages run here before they are reported.
    if (workers.empty()) work();

    ProgressBar bar(stderr, !options.quiet && isatty(fileno(stderr)) != 0, total);
    RunTotals totals;
    int exitCode = kExitOk;
    int reported = 0;  // entries of finishOrder handled
    int nextToPrint = 0;
    bar.Update(0, 0);
    while (reported < total) {
        int available = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate is tested before waiting, so a page finished earlier is not missed.
            // The wait also ends after 250 ms without news, which lets the bar show the passing
            // time during a slow page.
            changed.wait_for(lock, kProgressRefresh, [&] { return finishedCount > reported; });
            available = finishedCount;
        }
        for (; reported < available; ++reported) {
            const int i = finishOrder[reported];
            const PageOutcome& outcome = outcomes[i];
            finished[i] = 1;
            totals.pages += std::max(1, outcome.pages);
            totals.regions += outcome.regions;
            totals.lines += outcome.lines;
            totals.chars += outcome.chars;
            for (const std::string& warning : outcome.warnings) {
                bar.Print({kProgramName, ": ", options.pages[i].path.c_str(), ": warning: ", warning.c_str()});
            }
            if (outcome.exitCode != kExitOk) {
                // Counts images, not pages: a file with three bad pages has one outcome and adds
                // one failure.
                ++totals.failures;
                exitCode = std::max(exitCode, outcome.exitCode);
                ReportFailure(&bar, options.pages[i], outcome);
            }
        }
        // Standard output keeps the order of the pages as given.
        while (nextToPrint < total && finished[nextToPrint]) {
            if (!RunOutput().Write(outcomes[nextToPrint].standardOutput)) exitCode = std::max<int>(exitCode, kExitWriteFailed);
            outcomes[nextToPrint].standardOutput = {};
            ++nextToPrint;
        }
        bar.Update(reported, secondsSinceStart());
    }
    // Every outcome has been handed over by now, but the threads must still be joined: destroying
    // a joinable std::thread ends the program. RecogEnd follows only when no worker is left.
    for (std::thread& w : workers) w.join();
    bar.Finish();

    const int endStatus = RecogEnd();
    if (endStatus != RECOG_OK) {
        std::fprintf(stderr, "%s: RecogEnd failed with status %d\n", kProgramName, endStatus);
        exitCode = std::max<int>(exitCode, kExitRegionStatus);
    }
    totals.seconds = secondsSinceStart();
    if (!options.quiet) {
        // Caught here and not in RunTool, so that a summary that cannot be built does not discard
        // the exit code gathered from the pages.
        try {
            std::fprintf(stderr, "%s\n", SummaryLine(totals).c_str());
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "%s: memory ran out before the summary\n", kProgramName);
            exitCode = std::max<int>(exitCode, kExitNoMemory);
        }
    }
    return exitCode;
}

int RunTool(const std::vector<std::string>& args) {
    try {
        Options options;
        const ParseOutcome parsed = ParseArguments(args, &options);
        if (!parsed.ok) {
            std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgramName, parsed.error.c_str(), kProgramName);
            return kExitUsage;
        }
        // Help wins when both options are given. The write is checked, so help sent to a full disk
        // does not exit with kExitOk.
        if (options.help || options.version) {
            const std::string text = options.help ? HelpText() : VersionText();
            return RunOutput().Write(text) ? kExitOk : kExitWriteFailed;
        }
        return RunBatch(options);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // Only the argument parsing and the set-up of the run get here.
    std::fprintf(stderr, "%s: memory ran out\n", kProgramName);
    return kExitNoMemory;
}

}  // namespace vorudizo::cli
