// The place a watchdog's stop names is the script's own: a chunk the game
// runs for itself inside a call a script made (the window sizes that
// GenericCreate sets after making a window and its picture) is passed over
// for the script's line that called the game, wherever that script runs.

#include "framework/script/engine/LuaState.h"

#include "framework/core/log/TLog.h"
#include "framework/script/engine/LuaGameChunks.h"
#include "support/LogText.h"
#include "support/TempFolder.h"

#include <lua.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <tuple>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLimitMs = 200;

// The watchdog's clock, moved on by the natives below only.
Clock::time_point gNow{};
Clock::time_point TestClock() {
    return gNow;
}

// Where the limit passes in the game's chunk: as it is compiled, or at its
// first instruction.
bool gPassesInTheRun = false;

// MakePicture(): the game makes a picture for the script that called it,
// which takes the script past the limit, then runs a chunk of its own that
// sets the window's size (compiled, then run). Once the limit has passed
// the watchdog's thread has the state's running thread check at its next
// instruction, as it does at the deadline. Its up-value: the state's main
// thread, where the game runs its chunks.
int MakePicture(lua_State* L) {
    lua_State* main = static_cast<lua_State*>(lua_touserdata(L, lua_upvalueindex(1)));
    const auto passTheLimit = [main] {
        gNow += std::chrono::milliseconds(kLimitMs + 1);
        lua_sethook(main, lua_gethook(main), LUA_MASKCOUNT, 1);
    };
    if (!gPassesInTheRun)
        passTheLimit();
    static constexpr char kChunk[] = "gDialogWidth = 0; gDialogHeight= 0 ;";
    if (LuaLoadBuffer(main, kChunk, sizeof kChunk - 1, kChunk) != 0) {
        lua_pop(main, 1);
        return 0;
    }
    if (gPassesInTheRun)
        passTheLimit();
    if (LuaPCall(main, 0, 0, 0) != 0)
        lua_pop(main, 1);
    return 0;
}

enum class RunsIn { kTheMainThread, ACoroutineTheGameResumes, ACoroutineTheScriptResumes };

struct StopPlaceRow {
    const char* name;
    RunsIn runsIn;
    const char* code;  // the mod's file, "scripts/mod.lua"
    const char* place; // what the stop names
};

// After the stop the script loops on, until the next check raises it
// again.
const StopPlaceRow kRows[] = {
    {"MainThread", RunsIn::kTheMainThread,
     "local n = 0\nMakePicture()\nwhile true do n = n + 1 end\n", "scripts/mod.lua:2"},
    {"CoroutineTheGameResumes", RunsIn::ACoroutineTheGameResumes,
     "local n = 0\nMakePicture()\nwhile true do n = n + 1 end\n", "scripts/mod.lua:2"},
    {"CoroutineTheScriptResumes", RunsIn::ACoroutineTheScriptResumes,
     "coroutine.wrap(function()\n  MakePicture()\n  while true do end\nend)()\n",
     "scripts/mod.lua:2"},
};

void PrintTo(const StopPlaceRow& row, std::ostream* out) {
    *out << row.name;
}

// Pass(): the game's own work takes the call past the limit.
int Pass(lua_State*) {
    gNow += std::chrono::milliseconds(kLimitMs + 1);
    return 0;
}

class StopPlace : public ::testing::TestWithParam<std::tuple<StopPlaceRow, bool>> {
protected:
    void SetUp() override {
        StartLog(mFolder.Path().string().c_str());
        mState = LuaOpenState();
        ASSERT_NE(mState, nullptr);
        lua_pushlightuserdata(mState, mState);
        lua_pushcclosure(mState, MakePicture, 1);
        lua_setglobal(mState, "MakePicture");
        LuaSetRunClock(TestClock);
        LuaSetRunLimit(kLimitMs);
        LuaNoteProgress();
    }
    void TearDown() override {
        LuaSetRunLimit(0);
        LuaSetRunClock(nullptr);
        if (mState)
            lua_close(mState);
    }

    support::TempFolder mFolder{"corvalo-stop-place-"};
    lua_State* mState = nullptr;
};

TEST_P(StopPlace, IsTheScriptsLineThatCalledTheGame) {
    const StopPlaceRow& row = std::get<0>(GetParam());
    gPassesInTheRun = std::get<1>(GetParam());
    lua_State* L = mState;
    const size_t logFrom = support::ReadLogText().size();
    const std::string code = row.code;
    lua_State* thread = row.runsIn == RunsIn::ACoroutineTheGameResumes ? lua_newthread(L) : L;
    ASSERT_EQ(LuaLoadBuffer(thread, code.data(), code.size(), "=scripts/mod.lua"), 0)
        << lua_tostring(thread, -1);
    const int status = thread == L ? LuaPCall(L, 0, 0, 0) : LuaResume(thread, 0);
    ASSERT_NE(status, 0) << "the loop ran to its end";
    const char* error = lua_tostring(thread, -1);
    EXPECT_EQ(std::string(error ? error : "(none)"),
              std::string(row.place) + ": script ran for 200 ms without yielding or returning");
    const std::string said = support::ReadLogText().substr(logFrom);
    EXPECT_NE(said.find(std::string("Script stopped: ") + row.place +
                        " ran for 200 ms without yielding or returning"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("Script stopped: [string"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Rows, StopPlace,
                         ::testing::Combine(::testing::ValuesIn(kRows), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<StopPlaceRow, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_InTheRun" : "_InTheCompile");
                         });

// A chunk the game runs with no script below it (the game's own call) is
// named itself.
TEST_F(StopPlace, OfTheGamesOwnChunkIsTheChunk) {
    const size_t logFrom = support::ReadLogText().size();
    lua_register(mState, "Pass", Pass);
    EXPECT_NE(LuaDoString(mState, "gDialogWidth = 0; Pass()\nwhile true do end"), 0);
    const std::string said = support::ReadLogText().substr(logFrom);
    EXPECT_NE(
        said.find("Script stopped: [string \"gDialogWidth = 0; Pass()...\"]:2 ran for 200 ms"),
        std::string::npos)
        << said;
}

// A stop inside one of the game's libraries (ReadFile, which a mod calls
// in a loop) names the line of the script that called it; a call the game
// makes of it by itself, with no script below, names the library's line.
TEST_F(StopPlace, InsideAGameLibraryIsTheLineThatCalledIt) {
    lua_register(mState, "Pass", Pass);
    LuaMarkGameLibrary("@gStopLibrary");
    static constexpr char kLibrary[] = "function ReadFile()\n  Pass()\n  while true do end\nend\n";
    ASSERT_EQ(LuaLoadBuffer(mState, kLibrary, sizeof kLibrary - 1, "@gStopLibrary"), 0);
    ASSERT_EQ(LuaPCall(mState, 0, 0, 0), 0);
    const struct {
        const char* what;
        const char* code; // null: the game calls ReadFile itself
        const char* place;
    } cases[] = {
        {"a mod's loop", "local n = 0\nwhile true do\n  ReadFile()\nend\n", "scripts/main.lua:3"},
        {"the game's own call", nullptr, "gStopLibrary:3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t logFrom = support::ReadLogText().size();
        LuaNoteProgress();
        if (c.code)
            ASSERT_EQ(LuaLoadBuffer(mState, c.code, std::strlen(c.code), "=scripts/main.lua"), 0);
        else
            lua_getglobal(mState, "ReadFile");
        ASSERT_NE(LuaPCall(mState, 0, 0, 0), 0);
        const char* error = lua_tostring(mState, -1);
        EXPECT_EQ(std::string(error ? error : "(none)"),
                  std::string(c.place) + ": script ran for 200 ms without yielding or returning");
        lua_pop(mState, 1);
        const std::string said = support::ReadLogText().substr(logFrom);
        EXPECT_NE(said.find(std::string("Script stopped: ") + c.place + " ran for 200 ms"),
                  std::string::npos)
            << said;
    }
}

} // namespace
