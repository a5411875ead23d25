#pragma once

// The run watchdog under a clock the test drives: each reading of the clock
// is a millisecond after the one before, whatever the machine's speed, so
// a check that the watchdog stops some work counts its questions, not time.

#include "framework/script/engine/LuaState.h"

#include <atomic>
#include <chrono>

namespace support {

inline std::atomic<int> gClockReadings{0};

inline std::chrono::steady_clock::time_point HandClock() {
    const int reading = gClockReadings.fetch_add(1) + 1;
    return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(reading);
}

// Sets a run limit and the hand clock for one test, and a pass of the
// main loop going on; puts both back afterwards.
class DrivenWatchdog {
public:
    explicit DrivenWatchdog(int limitMs) {
        LuaSetRunClock(HandClock);
        LuaSetRunLimit(limitMs);
        LuaNoteProgress();
    }
    ~DrivenWatchdog() {
        LuaSetRunLimit(0);
        LuaSetRunClock(nullptr);
    }
    DrivenWatchdog(const DrivenWatchdog&) = delete;
    DrivenWatchdog& operator=(const DrivenWatchdog&) = delete;
};

} // namespace support
