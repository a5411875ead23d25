#include "platform/time/ThreadRunTime.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Spins until the calling thread has run the given processor time.
void RunFor(std::chrono::nanoseconds time) {
    const std::chrono::nanoseconds start = platform::ThreadRunTime();
    while (platform::ThreadRunTime() - start < time) {
    }
}

class ThreadSchedule : public ::testing::Test {
protected:
    void SetUp() override {
        if (access("/proc/self/schedstat", R_OK) != 0)
            GTEST_SKIP() << "this kernel keeps no scheduler statistics";
    }
};

// The counts follow the thread: what it ran grows with its processor time,
// a sleep is neither run nor waited for a core, and the counts of a thread
// are its own, not another's.
TEST_F(ThreadSchedule, CountsTheCallingThreadsRunningAndNotItsSleeps) {
    platform::ThreadSchedule before;
    ASSERT_TRUE(platform::ReadThreadSchedule(before));
    const std::chrono::nanoseconds ranBefore = platform::ThreadRunTime();
    RunFor(100ms);
    platform::ThreadSchedule after;
    ASSERT_TRUE(platform::ReadThreadSchedule(after));
    const std::chrono::nanoseconds ran = platform::ThreadRunTime() - ranBefore;
    // The scheduler brings the running thread's count up to date at its
    // ticks: it may lag the processor clock by a few of them.
    EXPECT_GE(after.running - before.running, ran - 20ms);
    EXPECT_LE(after.running - before.running, ran + 20ms);
    EXPECT_GE(after.queued, before.queued);

    // Asleep, the thread neither runs nor waits for a core; the steady
    // clock shows the sleep, which the counts leave out.
    platform::ThreadSchedule asleep;
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(300ms);
    const auto slept = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(platform::ReadThreadSchedule(asleep));
    const std::chrono::nanoseconds counted =
        (asleep.running - after.running) + (asleep.queued - after.queued);
    EXPECT_LT(counted, slept - 200ms);

    // Another thread, fresh, has counted far less than this one has run.
    platform::ThreadSchedule other;
    bool read = false;
    std::thread([&] { read = platform::ReadThreadSchedule(other); }).join();
    ASSERT_TRUE(read);
    EXPECT_LT(other.running, after.running - 50ms);
}

// A child made by fork is another thread: it reads its own counts, not the
// ones of the thread whose open file it inherited.
TEST_F(ThreadSchedule, AForkedChildReadsItsOwnCounts) {
    RunFor(200ms);
    platform::ThreadSchedule parent;
    ASSERT_TRUE(platform::ReadThreadSchedule(parent));
    ASSERT_GE(parent.running, 150ms);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::ThreadSchedule own;
        const bool read = platform::ReadThreadSchedule(own);
        _exit(read && own.running < 100ms ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
