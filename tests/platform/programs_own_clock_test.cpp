// The clock held input is judged by counts what the program does and waits for, not the time a
// loaded machine kept it from running: on the idle program the user would not have waited that.

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/gui/registry.h"

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(ProgramsOwnClock, CountsWaitsButNotTheTimeAnotherThreadHadTheProcessor)
{
    if (!std::ifstream("/proc/thread-self/schedstat"))
        GTEST_SKIP() << "the kernel keeps no scheduler statistics";
    // A wait (a sleep, an exchange with a device) counts in full.
    qint64 before = gui::detail::programsOwnClockMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GE(gui::detail::programsOwnClockMs() - before, 100);

    // Sharing one processor with a busy thread, the program runs about half the time.
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    std::atomic<bool> stop = false;
    std::thread rival([&] {
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        while (!stop) {
        }
    });
    constexpr std::int64_t busyMs = 600;
    before = gui::detail::programsOwnClockMs();
    const Clock::time_point start = Clock::now();
    while (msSince(start) < busyMs) {
    }
    const qint64 counted = gui::detail::programsOwnClockMs() - before;
    stop = true;
    rival.join();
    sched_setaffinity(0, sizeof saved, &saved);
    EXPECT_LT(counted, busyMs * 4 / 5);
    EXPECT_GT(counted, 0);
}

}  // namespace
