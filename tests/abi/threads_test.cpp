// Region calls on different pages at the same time, through the shared
// library with the stand-in cut and form libraries: each thread must see
// exactly what the same call delivers alone, and its page must end as it
// does alone. The pages reach line finding by runs and by pitch, rule and
// underline erasure (the form library's per-thread detection), punctuation
// and both text directions. CI runs this under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "drawn_image.h"
#include "recording_host.h"
#include "text_page.h"
#include "vorudizo.h"

namespace vorudizo::test {
namespace {

struct Job {
    const char* what;
    DrawnImage page;
    int direction;
};

std::vector<Job> Jobs() {
    std::vector<Job> jobs;
    jobs.push_back({"horizontal lines", TextPage{4, 9, 20, 8, 14, 6, false}.Draw(), RECOG_HORIZONTAL});
    jobs.push_back({"vertical columns", TextPage{4, 9, 20, 8, 14, 6, true}.Draw(), RECOG_VERTICAL});
    jobs.push_back({"tall region", TextPage{18, 10, 22, 6, 10, 8, false}.Draw(), RECOG_HORIZONTAL});
    DrawnImage ruled(120, 320);
    for (int top = 4; top + 12 <= 320; top += 20)
        for (int x = 16; x + 10 <= 116; x += 14) ruled.fill(x, top, x + 10, top + 12);
    ruled.fill(4, 0, 6, 320);
    jobs.push_back({"rule beside the text", ruled, RECOG_HORIZONTAL});
    DrawnImage underlined = TextPage{2, 6, 16, 6, 20, 6, false}.Draw();
    underlined.fill(4, 23, 130, 25);
    underlined.fill(30, 22, 32, 23);
    jobs.push_back({"underlined lines", underlined, RECOG_HORIZONTAL});
    DrawnImage comma(160, 50);
    comma.fill(10, 10, 40, 40);
    comma.fill(80, 10, 110, 40);
    comma.fill(55, 35, 59, 40);
    comma.fill(57, 40, 59, 43);
    jobs.push_back({"comma", comma, RECOG_HORIZONTAL});
    return jobs;
}

struct Outcome {
    int status = -1;
    std::vector<std::string> events;
    std::vector<std::uint8_t> page;
};

Outcome RunOnce(const Job& job) {
    DrawnImage page = job.page;
    RecordingHost host;
    RegionRequest request = MakeRequest(page, job.direction);
    request.callbacks = host.Callbacks();
    Outcome out;
    out.status = RecogOneRegion(&request);
    for (const HostEvent& e : host.events()) out.events.push_back(e.Describe());
    out.page = page.bytes();
    return out;
}

TEST(SharedLibraryThreads, RegionCallsOnDifferentPagesAtOnceDeliverWhatEachDeliversAlone) {
    StartParams start = {sizeof(StartParams), 0, 0};
    ASSERT_EQ(RecogStart(&start), RECOG_OK);
    const std::vector<Job> jobs = Jobs();
    std::vector<Outcome> alone;
    for (const Job& job : jobs) {
        alone.push_back(RunOnce(job));
        ASSERT_EQ(alone.back().status, RECOG_OK) << job.what;
        ASSERT_FALSE(alone.back().events.empty()) << job.what;
    }
    constexpr int kRounds = 4;  // each thread runs its page this many times
    constexpr int kThreadsPerJob = 2;
    std::vector<std::vector<Outcome>> together(jobs.size() * kThreadsPerJob);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < together.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) together[t].push_back(RunOnce(jobs[t % jobs.size()]));
        });
    }
    for (std::thread& th : threads) th.join();
    for (std::size_t t = 0; t < together.size(); ++t) {
        const std::size_t j = t % jobs.size();
        for (int r = 0; r < kRounds; ++r) {
            const Outcome& o = together[t][r];
            EXPECT_EQ(o.status, alone[j].status) << jobs[j].what << " thread " << t << " round " << r;
            EXPECT_EQ(o.events, alone[j].events) << jobs[j].what << " thread " << t << " round " << r;
            EXPECT_TRUE(o.page == alone[j].page) << jobs[j].what << " thread " << t << " round " << r;
        }
    }
    EXPECT_EQ(RecogEnd(), 0);
}

}  // namespace
}  // namespace vorudizo::test
