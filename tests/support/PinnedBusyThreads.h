#pragma once

// A core kept busy by other work, whatever the rest of the machine does:
// threads that never rest, each held to that one core, beside a thread or
// a program held there too. The scheduler gives the one beside them only
// its share of the core (an eighth beside seven), and it waits in the run
// queue for the rest, as a program does on a machine busy with others.

#include <sched.h>
#include <sys/types.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace support {

// The last core the calling thread may run on (0 when none is known).
inline int LastAllowedCore() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return 0;
    int last = 0;
    for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (CPU_ISSET(core, &allowed))
            last = core;
    }
    return last;
}

// Holds a thread (0: the calling one) to one core; false when refused.
inline bool HoldToCore(pid_t thread, int core) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    return sched_setaffinity(thread, sizeof one, &one) == 0;
}

// Holds every thread a program has now to one core (threads it makes
// later are held there with the one that makes them); the count held.
inline int HoldProgramToCore(pid_t program, int core) {
    int held = 0;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(program) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        const pid_t thread = static_cast<pid_t>(std::atoi(task.path().filename().c_str()));
        if (thread > 0 && HoldToCore(thread, core))
            ++held;
    }
    return held;
}

class PinnedBusyThreads {
public:
    PinnedBusyThreads(int core, int count) {
        for (int i = 0; i < count; ++i)
            mThreads.emplace_back([this, core] {
                HoldToCore(0, core);
                while (!mStop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~PinnedBusyThreads() { Stop(); }
    PinnedBusyThreads(const PinnedBusyThreads&) = delete;
    PinnedBusyThreads& operator=(const PinnedBusyThreads&) = delete;

    void Stop() {
        mStop = true;
        for (std::thread& thread : mThreads) {
            if (thread.joinable())
                thread.join();
        }
    }

private:
    std::atomic<bool> mStop{false};
    std::vector<std::thread> mThreads;
};

// Holds the calling thread to one core while it lives, then gives it back
// the cores it had.
class CallingThreadOnCore {
public:
    explicit CallingThreadOnCore(int core) {
        CPU_ZERO(&mBefore);
        mSaved = sched_getaffinity(0, sizeof mBefore, &mBefore) == 0;
        mHeld = HoldToCore(0, core);
    }
    ~CallingThreadOnCore() {
        if (mSaved)
            sched_setaffinity(0, sizeof mBefore, &mBefore);
    }
    CallingThreadOnCore(const CallingThreadOnCore&) = delete;
    CallingThreadOnCore& operator=(const CallingThreadOnCore&) = delete;

    bool Held() const { return mHeld; }

private:
    cpu_set_t mBefore;
    bool mSaved = false;
    bool mHeld = false;
};

} // namespace support
