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
#include <deque>
#include <filesystem>
#include <mutex>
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

std::string RectText(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

bool RegionFits(const Rect& r, int width, int height) {
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.right > r.left && r.bottom > r.top;
}

// Records a failure of the page; the largest code stands for the page.
void AddProblem(PageOutcome* outcome, int code, const std::string& text) {
    outcome->exitCode = std::max(outcome->exitCode, code);
    outcome->problem += outcome->problem.empty() ? text : "; " + text;
}

bool EnsureParentFolder(const std::string& path, std::string* error) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) return true;
    std::error_code ec;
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
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        *error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

int DefaultJobs() {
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
    default: return "";
    }
}

}  // namespace

std::string DescribeStatus(int status) {
    switch (status) {
    case RECOG_ANALYSIS_FAILED: return "an analysis step failed";
    case RECOG_NO_LINE_CLASS: return "no usable line size on a slanted path";
    case RECOG_TOO_MANY_LINES: return "more lines than line finding can hold";
    case RECOG_NO_MEMORY: return "memory was not available";
    case RECOG_CANCELLED: return "cancelled";
    case RECOG_BAD_REQUEST: return "the request was refused";
    default: return "a status of the character-cut library";
    }
}

PageOutcome ProcessPage(const PageJob& job, const Options& options) {
    PageOutcome outcome;
    PackedPage page;
    std::string detail;
    switch (LoadPage(job.path, options.binarization, &page, &detail)) {
    case LoadResult::Ok: break;
    case LoadResult::Missing: AddProblem(&outcome, kExitUsage, detail); return outcome;
    case LoadResult::Unreadable: AddProblem(&outcome, kExitUnreadable, detail); return outcome;
    }

    std::vector<Rect> regions = options.regions;
    if (regions.empty()) regions.push_back(Rect{0, 0, page.width(), page.height()});
    for (const Rect& r : regions) {
        if (!RegionFits(r, page.width(), page.height())) {
            AddProblem(&outcome, kExitUsage,
                       "region " + RectText(r) + " lies outside the " + std::to_string(page.width()) + " x " +
                           std::to_string(page.height()) + " page; page skipped");
            return outcome;
        }
    }

    PageResult result;
    result.image = job.path;
    result.width = page.width();
    result.height = page.height();
    for (const Rect& r : regions) {
        RegionResult region = RecogniseRegion(&page, r, job.direction, options.mode);
        if (region.status != RECOG_OK) {
            AddProblem(&outcome, kExitRegionStatus,
                       "region " + RectText(r) + " failed with status " + std::to_string(region.status) + " (" +
                           DescribeStatus(region.status) + ")");
        }
        ++outcome.regions;
        outcome.lines += static_cast<long long>(region.lines.size());
        for (const LineResult& line : region.lines) outcome.chars += static_cast<long long>(line.chars.size());
        result.regions.push_back(std::move(region));
    }

    std::string error;
    const std::string jsonPath = JsonPath(options, job.path);
    if (jsonPath == kStandardOutput) {
        outcome.json = PageJson(result);
    } else if (!WriteTextFile(jsonPath, PageJson(result) + "\n", &error)) {
        AddProblem(&outcome, kExitWriteFailed, error);
    }
    if (!options.overlay.empty()) {
        const std::string path = OutputPath(options.overlay, job.path);
        error.clear();
        if (!EnsureParentFolder(path, &error) || !WriteOverlay(page, result, path)) {
            AddProblem(&outcome, kExitWriteFailed, error.empty() ? "cannot write '" + path + "'" : error);
        }
    }
    if (!options.saveImage.empty()) {
        const std::string path = OutputPath(options.saveImage, job.path);
        error.clear();
        if (!EnsureParentFolder(path, &error) || !SavePage(page, path)) {
            AddProblem(&outcome, kExitWriteFailed, error.empty() ? "cannot write '" + path + "'" : error);
        }
    }
    return outcome;
}

int RunBatch(const Options& options) {
    SilenceLeptonica();
    const int total = static_cast<int>(options.pages.size());
    const int threads = std::min(options.jobs > 0 ? options.jobs : DefaultJobs(), total);
    const auto start = std::chrono::steady_clock::now();
    const auto secondsSinceStart = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };

    DirevadiStartParams params = {};
    params.base.word0 = sizeof params;
    params.base.word2 = options.engine == Engine::Tesseract ? DIREVADI_ENGINE_TESSERACT : DIREVADI_ENGINE_GETA;
    const int startStatus = RecogStart(&params.base);
    if (startStatus != RECOG_OK) {
        std::fprintf(stderr, "%s: RecogStart failed with status %d%s\n", kProgramName, startStatus,
                     DescribeStartStatus(startStatus).c_str());
        return kExitRegionStatus;
    }

    std::vector<PageOutcome> outcomes(total);
    std::vector<bool> finished(total, false);
    std::atomic<int> nextPage{0};
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<int> justFinished;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = nextPage++; i < total; i = nextPage++) {
                PageOutcome outcome = ProcessPage(options.pages[i], options);
                std::lock_guard<std::mutex> lock(mutex);
                outcomes[i] = std::move(outcome);
                justFinished.push_back(i);
                changed.notify_one();
            }
        });
    }

    ProgressBar bar(stderr, !options.quiet && isatty(fileno(stderr)) != 0, total);
    RunTotals totals;
    int exitCode = kExitOk;
    int done = 0;
    int nextToPrint = 0;
    bar.Update(0, 0);
    while (done < total) {
        std::deque<int> batch;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait_for(lock, kProgressRefresh, [&] { return !justFinished.empty(); });
            batch.swap(justFinished);
        }
        for (const int i : batch) {
            const PageOutcome& outcome = outcomes[i];
            finished[i] = true;
            ++done;
            totals.regions += outcome.regions;
            totals.lines += outcome.lines;
            totals.chars += outcome.chars;
            if (outcome.exitCode != kExitOk) {
                ++totals.failures;
                exitCode = std::max(exitCode, outcome.exitCode);
                bar.Print(std::string(kProgramName) + ": " + options.pages[i].path + ": " + outcome.problem);
            }
        }
        // JSON on standard output keeps the order of the pages as given.
        while (nextToPrint < total && finished[nextToPrint]) {
            const std::string& json = outcomes[nextToPrint].json;
            if (!json.empty()) {
                std::fwrite(json.data(), 1, json.size(), stdout);
                std::fputc('\n', stdout);
                std::fflush(stdout);
            }
            outcomes[nextToPrint].json.clear();
            ++nextToPrint;
        }
        bar.Update(done, secondsSinceStart());
    }
    for (std::thread& w : workers) w.join();
    bar.Finish();

    const int endStatus = RecogEnd();
    if (endStatus != RECOG_OK) {
        std::fprintf(stderr, "%s: RecogEnd failed with status %d\n", kProgramName, endStatus);
        exitCode = std::max<int>(exitCode, kExitRegionStatus);
    }
    totals.pages = total;
    totals.seconds = secondsSinceStart();
    if (!options.quiet) std::fprintf(stderr, "%s\n", SummaryLine(totals).c_str());
    return exitCode;
}

}  // namespace vorudizo::cli
