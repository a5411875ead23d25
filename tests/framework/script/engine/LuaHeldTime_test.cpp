// The watchdog's clock: a script is charged the time it held the game,
// whether it computed or waited on a call, and not the time its thread
// waited for a core that other programs held. Measured on the real clocks,
// beside busy threads where a busy machine matters.

#include "framework/script/engine/LuaState.h"

#include "framework/core/log/TLog.h"
#include "framework/script/engine/LuaGameCallRun.h"
#include "framework/script/engine/LuaGameChunks.h"
#include "framework/script/engine/LuaTestState.h"
#include "platform/time/ThreadRunTime.h"
#include "support/LogText.h"
#include "support/TempFolder.h"

#include <lua.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using support::GameCallResult;
using support::LuaTestState;
using support::RunAsGameCall;

namespace {

using Clock = std::chrono::steady_clock;

// What the natives below saw: the time the waits held the game as the
// watchdog charges it, and when the test began.
Clock::duration gWaited{};
Clock::time_point gBegan{};
// Whether the waits are measured less their thread's waits for a core, as
// the watchdog charges them where the system counts those.
bool gWaitsLessQueue = false;

// The time the thread has waited for a core, by the system's count.
Clock::duration Queued() {
    platform::ThreadSchedule schedule;
    if (!platform::ReadThreadSchedule(schedule))
        return {};
    return std::chrono::duration_cast<Clock::duration>(schedule.queued);
}

// wait(): 10 ms asleep, as a call waits on the display or the disk. On a
// busy machine the thread then waits for a core as well, which the
// watchdog does not charge where the system counts it.
int Wait(lua_State*) {
    const Clock::duration queuedBefore = gWaitsLessQueue ? Queued() : Clock::duration{};
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    gWaited += Clock::now() - start;
    if (gWaitsLessQueue)
        gWaited -= Queued() - queuedBefore;
    return 0;
}

// elapsed(): seconds on the steady clock since the test began.
int Elapsed(lua_State* L) {
    lua_pushnumber(L, std::chrono::duration<double>(Clock::now() - gBegan).count());
    return 1;
}

// ran(): milliseconds of processor time the calling thread has run.
int Ran(lua_State* L) {
    lua_pushnumber(L, std::chrono::duration<double, std::milli>(platform::ThreadRunTime()).count());
    return 1;
}

bool NoCounts(platform::ThreadSchedule&) {
    return false;
}

class HeldTime : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(mState.L(), nullptr);
        lua_register(mState.L(), "wait", Wait);
        lua_register(mState.L(), "elapsed", Elapsed);
        lua_register(mState.L(), "ran", Ran);
        gWaited = {};
        gBegan = Clock::now();
    }
    void TearDown() override { LuaSetScheduleReader(nullptr); }

    static std::string StopText(int limitMs) {
        return "scripts/hostile.lua:1: script ran for " + std::to_string(limitMs) +
               " ms without yielding or returning";
    }

    LuaTestState mState;
};

// Threads that keep every core busy (at least 16 of them, twice the
// machine's cores), as other programs on a busy machine do.
class BusyThreads {
public:
    BusyThreads() {
        const unsigned count = std::max(16u, 2 * std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i)
            mThreads.emplace_back([this] {
                while (!mStop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyThreads() {
        mStop = true;
        for (std::thread& thread : mThreads)
            thread.join();
    }
    BusyThreads(const BusyThreads&) = delete;
    BusyThreads& operator=(const BusyThreads&) = delete;

private:
    std::atomic<bool> mStop{false};
    std::vector<std::thread> mThreads;
};

constexpr int kLimitMs = 200;

// A loop on a call that waits holds the game as surely as one that
// computes: it is stopped once it has held the game for the limit, where
// the system counts a thread's waits for a core; where it does not, at
// the bound on the steady clock, a few times the limit. Unstopped, the
// loop waits 10 seconds.
TEST_F(HeldTime, ALoopOnACallThatWaitsIsStopped) {
    const struct {
        const char* what;
        TLuaScheduleReader reader;
        Clock::duration least; // the waits before the stop were charged at least
        Clock::duration most;  // and at most
    } cases[] = {
        // The stop comes at the watchdog thread's first check past the
        // limit: up to one wait late, and later when a busy machine
        // keeps that thread from a core.
        {"the scheduler's counts", nullptr, std::chrono::milliseconds(kLimitMs / 2),
         std::chrono::milliseconds(3 * kLimitMs)},
        {"no counts", NoCounts, std::chrono::milliseconds(2 * kLimitMs),
         std::chrono::milliseconds((kLuaHeldBoundFactor + 2) * kLimitMs)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LuaSetScheduleReader(c.reader);
        platform::ThreadSchedule counts;
        gWaitsLessQueue = !c.reader && platform::ReadThreadSchedule(counts);
        gWaited = {};
        const GameCallResult result =
            RunAsGameCall(mState.L(), "for i = 1, 1000 do wait() end", kLimitMs);
        EXPECT_EQ(result.error, StopText(kLimitMs));
        EXPECT_GE(gWaited, c.least);
        EXPECT_LE(gWaited, c.most);
        EXPECT_EQ(mState.Eval("1 + 1"), "2");
    }
}

// Beside threads that keep every core busy, a loop that only computes is
// still stopped (it is charged the time it ran), and a script that runs
// for a part of the limit is not stopped however long the machine kept
// its thread waiting for a core. Each loop gives up by itself after 60
// seconds.
TEST_F(HeldTime, ABusyMachineStopsLoopsButNotScriptsThatEndInTime) {
    BusyThreads busy;
    const GameCallResult loop =
        RunAsGameCall(mState.L(), "while elapsed() < 60 do end error('ran on')", kLimitMs);
    EXPECT_EQ(loop.error, StopText(kLimitMs));
    EXPECT_GE(loop.took.count(), kLimitMs);

    // Three fifths of the limit of processor time, which the busy threads
    // stretch to well past the limit on the steady clock.
    constexpr int kLongLimitMs = 500;
    const GameCallResult inTime =
        RunAsGameCall(mState.L(),
                      "local start = ran() while ran() - start < 300 do if elapsed() > 60 then "
                      "error('ran on') end end",
                      kLongLimitMs);
    EXPECT_EQ(inTime.error, "");
    std::printf("300 ms of processor time beside busy threads took %lld ms\n",
                static_cast<long long>(inTime.took.count()));
}

// Counts of a machine so busy that the thread waits for a core all the
// time it does not run: whatever it waits on, it is charged only its
// running.
Clock::time_point gQueuedFrom{};
bool AlwaysQueued(platform::ThreadSchedule& out) {
    out.running = platform::ThreadRunTime();
    out.queued = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - gQueuedFrom);
    return true;
}

// The player's request to quit, as the platform answers it; counted.
int gQuitAskedCount = 0;
bool QuitAsked() {
    ++gQuitAskedCount;
    return true;
}

// A close request or a quit signal that comes while a script has held the
// game past the limit on the steady clock, charged little of it (a busy
// machine), stops a mod's script at once, naming the mod's line, also
// inside one of the game's libraries. The game's own script is not stopped
// so, nor is the request taken: it finishes and the loop asks its
// question; stuck in a loop, it meets the limit of its charged time as
// ever. Each script waits 40 times 10 ms on the real clock.
TEST_F(HeldTime, AQuitRequestStopsAModsScriptHeldPastTheLimitButNotTheGamesOwn) {
    LuaMarkGameLibrary("@gHeldLibrary");
    static constexpr char kLibrary[] =
        "function WaitAWhile()\n  for i = 1, 40 do wait() end\nend\n";
    ASSERT_EQ(LuaLoadBuffer(mState.L(), kLibrary, sizeof kLibrary - 1, "@gHeldLibrary"), 0);
    ASSERT_EQ(LuaPCall(mState.L(), 0, 0, 0), 0);
    const struct {
        const char* what;
        const char* chunkName;
        const char* code;
        const char* error; // the start of the error ("": ran to its end)
        bool asked;        // the request was asked for
    } cases[] = {
        {"a mod's script", "=scripts/mod.lua", "for i = 1, 40 do wait() end",
         "scripts/mod.lua:1: script stopped: the game quits (it held the game ", true},
        {"a mod's script in the game's library", "=scripts/mod.lua", "local n = 0\nWaitAWhile()",
         "scripts/mod.lua:2: script stopped: the game quits (it held the game ", true},
        {"the game's own script", "@scripts/screen.lua", "for i = 1, 40 do wait() end", "", false},
        {"the game's own script in its library", "@scripts/screen.lua", "WaitAWhile()", "", false},
        {"the game's own script stuck in a loop", "@scripts/screen.lua", "while true do end",
         "scripts/screen.lua:1: script ran for 200 ms without yielding or returning", false},
    };
    support::TempFolder folder("corvalo-held-quit-");
    StartLog(folder.Path().c_str());
    gQueuedFrom = Clock::now();
    LuaSetScheduleReader(AlwaysQueued);
    LuaSetQuitAsked(QuitAsked);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gQuitAskedCount = 0;
        const size_t logFrom = support::ReadLogText().size();
        const GameCallResult result = RunAsGameCall(mState.L(), c.code, kLimitMs, c.chunkName);
        EXPECT_EQ(result.error.substr(0, std::strlen(c.error)), c.error) << result.error;
        if (c.error[0] == '\0') {
            EXPECT_GE(result.took.count(), 400);
        }
        EXPECT_EQ(gQuitAskedCount > 0, c.asked);
        const std::string said = support::ReadLogText().substr(logFrom);
        EXPECT_EQ(said.find("when the player asked to quit") != std::string::npos, c.asked) << said;
    }
    LuaSetQuitAsked(nullptr);
    StartLog(nullptr);
}

// Spins until the calling thread has run this much processor time more.
void RunFor(std::chrono::milliseconds time) {
    const std::chrono::nanoseconds start = platform::ThreadRunTime();
    while (platform::ThreadRunTime() - start < time) {
    }
}

// Counts a system gives that stand at zero (a kernel that answers "0 0 0").
bool ZeroCounts(platform::ThreadSchedule& out) {
    out = {};
    return true;
}

// Counts that stopped: the thread's real ones as they stood once, never
// moving since.
platform::ThreadSchedule gStoppedCounts;
bool StoppedCounts(platform::ThreadSchedule& out) {
    out = gStoppedCounts;
    return true;
}

// Counts that a system gives but that do not follow the thread are no
// counts: the watchdog takes the fallback (the limit of processor time, or
// a bound on the steady clock), says so in the log, and the stop line
// gives the time the thread ran by its own clock. A loop that computes,
// on a thread that has run 300 ms since the counts stood still, is
// stopped.
TEST_F(HeldTime, CountsThatDoNotFollowTheThreadAreTakenAsMissing) {
    const struct {
        const char* what;
        TLuaScheduleReader reader;
    } cases[] = {
        {"counts that stand at zero", ZeroCounts},
        {"counts that stopped moving", StoppedCounts},
    };
    support::TempFolder folder("corvalo-held-");
    StartLog(folder.Path().c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t logged = support::ReadLogText().size();
        if (!platform::ReadThreadSchedule(gStoppedCounts))
            gStoppedCounts = {};
        LuaSetScheduleReader(c.reader);
        RunFor(std::chrono::milliseconds(300));
        const std::chrono::nanoseconds ranBefore = platform::ThreadRunTime();
        const GameCallResult loop =
            RunAsGameCall(mState.L(), "while elapsed() < 60 do end error('ran on')", kLimitMs);
        const auto ran = std::chrono::duration_cast<std::chrono::milliseconds>(
            platform::ThreadRunTime() - ranBefore);
        EXPECT_EQ(loop.error, StopText(kLimitMs));
        const std::string log = support::ReadLogText().substr(logged);
        EXPECT_NE(log.find("The system's counts of a thread's waits for a core do not follow its "
                           "running: scripts are stopped after the limit of processor time or 4 "
                           "times the limit held"),
                  std::string::npos)
            << log;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(
            log, m, std::regex("held the game ([0-9]+) ms, of which ([0-9]+) ms running")))
            << log;
        // The thread's own clock (a busy machine may make the bound on
        // the steady clock come first): what the call ran up to the stop.
        EXPECT_GT(std::stoi(m[2].str()), 0) << log;
        EXPECT_GE(std::stoi(m[2].str()), ran.count() - 30) << log;
        EXPECT_LE(std::stoi(m[2].str()), ran.count() + 10) << log;
        EXPECT_EQ(mState.Eval("1 + 1"), "2");
    }
    StartLog(nullptr);
}

} // namespace

// Native code may close a state inside a call into it (a screen let go of
// while its script's call runs). Its threads are freed with it, so the
// watchdog's thread, which sets the running thread's hook once the call
// passes its deadline, must no longer watch it: a hook set then would
// write into freed memory. The call that outlives the state ends cleanly.
TEST(HeldTimeOfAClosedState, AStateClosedDuringACallIntoItIsNoLongerWatched) {
    LuaSetRunLimit(kLimitMs);
    LuaNoteProgress();
    const size_t before = LuaCountWatchedStates();
    lua_State* L = LuaOpenState();
    ASSERT_NE(L, nullptr);
    {
        TLuaGameCall call(L);
        {
            TLuaGameCall nested(L);
            EXPECT_EQ(LuaCountWatchedStates(), before + 1);
        }
        EXPECT_EQ(LuaCountWatchedStates(), before + 1);
        lua_close(L);
        EXPECT_EQ(LuaCountWatchedStates(), before);
    }
    EXPECT_EQ(LuaCountWatchedStates(), before);
    LuaSetRunLimit(0);
}
