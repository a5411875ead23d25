// What the run watchdog costs a call of the game into a script: the
// nanoseconds of a protected call of an empty function as the game makes
// it, with the watchdog timing it (the default limit, the main loop's pass
// going on) and without (no limit), and of one reading of the calling
// thread's scheduler counts, which each timed call makes at its start. The
// best of five rounds of 200,000 calls each.

#include "framework/script/engine/LuaState.h"
#include "platform/time/ThreadRunTime.h"

#include <lua.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr int kCalls = 200000;

double NanosecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
        .count();
}

// Nanoseconds per game call of the global function f, best of five rounds.
double TimeCalls(lua_State* L) {
    double best = 1e18;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i) {
            lua_getglobal(L, "f");
            if (LuaPCall(L, 0, 0, 0) != 0)
                lua_pop(L, 1);
        }
        best = std::min(best, NanosecondsSince(start) / kCalls);
    }
    return best;
}

double TimeReadings() {
    double best = 1e18;
    platform::ThreadSchedule schedule;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            platform::ReadThreadSchedule(schedule);
        best = std::min(best, NanosecondsSince(start) / kCalls);
    }
    return best;
}

} // namespace

int main() {
    lua_State* L = LuaOpenState();
    if (!L) {
        std::fprintf(stderr, "cannot open a script state\n");
        return 1;
    }
    const char* code = "function f() end";
    if (LuaLoadBuffer(L, code, 16, "=bench") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        std::fprintf(stderr, "cannot define the function\n");
        return 1;
    }
    platform::ThreadSchedule schedule;
    const bool counted = platform::ReadThreadSchedule(schedule);
    LuaNoteProgress();
    LuaSetRunLimit(0);
    const double untimed = TimeCalls(L);
    LuaSetRunLimit(kLuaDefaultRunLimitMs);
    const double timed = TimeCalls(L);
    std::printf("scheduler counts per thread: %s\n", counted ? "yes" : "no");
    std::printf("%-44s %8.0f ns\n", "a game call, not timed", untimed);
    std::printf("%-44s %8.0f ns\n", "a game call, timed by the watchdog", timed);
    std::printf("%-44s %8.0f ns\n", "a reading of the thread's scheduler counts", TimeReadings());
    lua_close(L);
    return 0;
}
