// The tool when memory runs out: every allocation of a page, and then of a
// whole run, is made to fail in turn. The page fails with its own code and
// a message (or the run does without what it could not have), nothing
// escapes as an exception, and the other pages of the run are still done.
// An exception from a callback would unwind through the library's frames
// and leak its blocks, which the sanitizer build of these tests reports.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

#include "batch.h"

namespace {

// Operator new of this test program: counts every allocation and throws
// std::bad_alloc for the one numbered gFailAt.
std::atomic<long> gAllocations{0};
std::atomic<long> gFailAt{-1};

void* Allocate(std::size_t size) {
    if (gAllocations.fetch_add(1) == gFailAt.load()) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

// Every form but the aligned ones, which keep to the runtime's own pair.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace vorudizo::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSamples = VORUDIZO_SAMPLES_DIR;
constexpr long kSweepLimit = 20000;  // allocations; far more than one small run makes

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes allocation number `n` from now on fail while it lives.
class FailingAllocation {
public:
    explicit FailingAllocation(long n) : start_(gAllocations.load()) { gFailAt = start_ + n; }
    ~FailingAllocation() { gFailAt = -1; }
    // Whether the run reached the failing allocation.
    bool Reached() const { return gAllocations.load() > gFailAt.load(); }

private:
    long start_;
};

class OutOfMemory : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vorudizo-oom-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        StartParams params = {sizeof(StartParams), 0, 0};
        ASSERT_EQ(RecogStart(&params), RECOG_OK);
    }
    void TearDown() override {
        RecogEnd();
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

// Line mode over the first line of a sample page: a page load, a region
// call with several characters (candidate lists built in the callbacks),
// the JSON and the saved page, in a few hundred allocations.
cli::Options LineOptions(const fs::path& dir) {
    cli::Options options;
    options.pages.push_back(cli::PageJob{(fs::path(kSamples) / "horizontal.png").string(), RECOG_HORIZONTAL});
    options.regions.push_back(Rect{30, 30, 690, 80});
    options.mode = cli::CallMode::Line;
    options.json = (dir / "{name}.json").string();
    options.saveImage = (dir / "{name}.page.png").string();
    return options;
}

TEST_F(OutOfMemory, EveryFailedAllocationOfAPageFailsThatPageAlone) {
    const cli::Options options = LineOptions(dir_);
    const fs::path json = dir_ / "horizontal.json";
    ASSERT_EQ(cli::ProcessPage(options.pages[0], options).exitCode, cli::kExitOk);
    const std::string expected = ReadFile(json);
    ASSERT_NE(expected.find("\"chars\":[{"), std::string::npos) << expected;

    long failures = 0;
    for (long n = 0; n < kSweepLimit; ++n) {
        cli::PageOutcome outcome;
        bool reached = false;
        {
            FailingAllocation failing(n);
            outcome = cli::ProcessPage(options.pages[0], options);
            reached = failing.Reached();
        }
        if (!reached) {
            EXPECT_EQ(outcome.exitCode, cli::kExitOk) << "allocation " << n;
            break;
        }
        ++failures;
        // An allocation of the cut library fails inside the region call,
        // which answers with its out-of-memory status.
        if (!outcome.outOfMemory) {
            EXPECT_EQ(outcome.exitCode, cli::kExitRegionStatus) << "allocation " << n;
            EXPECT_NE(outcome.problem.find("failed with status 4 (memory was not available)"), std::string::npos)
                << "allocation " << n << ": " << outcome.problem;
            continue;
        }
        EXPECT_EQ(outcome.exitCode, cli::kExitNoMemory) << "allocation " << n << ": " << outcome.problem;
    }
    EXPECT_GT(failures, 50);
    EXPECT_LT(failures, kSweepLimit);
    // The next page after all that comes out whole.
    fs::remove(json);
    ASSERT_EQ(cli::ProcessPage(options.pages[0], options).exitCode, cli::kExitOk);
    EXPECT_EQ(ReadFile(json).size(), expected.size());
}

// Standard error goes to a file while it lives.
class CapturedStandardError {
public:
    explicit CapturedStandardError(const fs::path& path) : path_(path) {
        std::fflush(stderr);
        saved_ = dup(2);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        close(fd);
    }
    ~CapturedStandardError() { Restore(); }
    std::string Text() {
        Restore();
        return ReadFile(path_);
    }

private:
    void Restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    fs::path path_;
    int saved_ = -1;
};

TEST_F(OutOfMemory, EveryFailedAllocationOfARunIsAMessageAndTheCodeAndTheOtherPageGoesOn) {
    const std::string first = (fs::path(kSamples) / "horizontal.png").string();
    const std::string second = (fs::path(kSamples) / "punctuation.png").string();
    // The placeholder engine: Tesseract's own allocations are not the tool's.
    const std::vector<std::string> args = {"--quiet",      "-j",     "1",
                                           "--engine",     "placeholder",
                                           "--mode",       "line",   "--region",
                                           "30,30,690,80", "--json", (dir_ / "{name}.json").string(),
                                           first,          second};
    long failures = 0;
    for (long n = 0; n < kSweepLimit; ++n) {
        fs::remove(dir_ / "horizontal.json");
        fs::remove(dir_ / "punctuation.json");
        int exitCode = -1;
        bool reached = false;
        CapturedStandardError captured(dir_ / "stderr.txt");
        {
            FailingAllocation failing(n);
            exitCode = cli::RunTool(args);
            reached = failing.Reached();
        }
        const std::string err = captured.Text();
        if (!reached) {
            EXPECT_EQ(exitCode, cli::kExitOk) << err;
            break;
        }
        ++failures;
        SCOPED_TRACE("allocation " + std::to_string(n) + ": " + err);
        // A worker thread that cannot be started is done without: the run
        // is then whole.
        if (exitCode == cli::kExitOk) {
            EXPECT_EQ(err, "");
            EXPECT_TRUE(fs::exists(dir_ / "horizontal.json") && fs::exists(dir_ / "punctuation.json"));
            continue;
        }
        if (exitCode == cli::kExitRegionStatus) {
            // Inside the region call: the library's out-of-memory status.
            EXPECT_NE(err.find("failed with status 4 (memory was not available)"), std::string::npos);
        } else {
            EXPECT_EQ(exitCode, cli::kExitNoMemory);
            EXPECT_NE(err.find("memory ran out"), std::string::npos);
        }
        // A page that failed leaves the other one done.
        if (err.find(first + ": memory ran out") != std::string::npos) {
            EXPECT_TRUE(fs::exists(dir_ / "punctuation.json"));
        }
        if (err.find(second + ": memory ran out") != std::string::npos) {
            EXPECT_TRUE(fs::exists(dir_ / "horizontal.json"));
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(failures, 50);
    EXPECT_LT(failures, kSweepLimit);
}

}  // namespace
}  // namespace vorudizo::test
