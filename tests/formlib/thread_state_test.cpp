// The form library's per-thread state needs nothing at a thread's end: a
// thread_local with a destructor is registered with the C runtime on the
// thread's first use, and when that registration finds no memory the
// process is ended on the spot. The test stands between the library and the
// runtime's registration call and sees whether a thread's first detection
// and erasure ask for one.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <thread>

#include "drawn_image.h"
#include "zuzezi.h"

namespace {

// Registrations asked for on the current thread.
thread_local int tRegistrations = 0;

}  // namespace

// Resolves before the C++ runtime's own definition for every library of the
// process, and hands the call on to it.
extern "C" int __cxa_thread_atexit(void (*destructor)(void*), void* object, void* dsoHandle) {
    ++tRegistrations;
    using Register = int (*)(void (*)(void*), void*, void*);
    static const auto next = reinterpret_cast<Register>(dlsym(RTLD_NEXT, "__cxa_thread_atexit"));
    return next != nullptr ? next(destructor, object, dsoHandle) : -1;
}

namespace {

using vorudizo::test::DrawnImage;

TEST(ZuzeziThreads, FirstDetectionOfAThreadRegistersNothingForTheThreadEnd) {
    DrawnImage page(64, 8);
    page.fill(2, 3, 62, 5);
    int registrations = -1;
    int erased = -1;
    std::thread worker([&] {
        ZuzeziLine* lines = nullptr;
        int32_t count = 0;
        const int status = DetectUnderLine(page.rows(), page.width(), page.height(), Rect{0, 0, 64, 8}, &lines, &count,
                                           ZUZEZI_HORIZONTAL, 40);
        erased = status == 0 && count == 1 ? EraseUnderLine(page.rows(), page.width(), page.height(), 0) : -1;
        ReleaseUnderLine(lines);
        registrations = tRegistrations;
    });
    worker.join();
    EXPECT_EQ(erased, 0);
    EXPECT_FALSE(page.ink(30, 3)) << "the rule was found and erased";
    EXPECT_EQ(registrations, 0);
}

}  // namespace
