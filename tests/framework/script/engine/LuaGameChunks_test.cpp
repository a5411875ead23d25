// Which code on a call stack is the game's own: a native function behind a
// cap asks LuaCalledByGame. Chunks named as files ("@...") stand for the
// game's shipped scripts, which only the game's own compile names so; a
// script's loadstring or load cannot.

#include "framework/script/engine/LuaGameChunks.h"
#include "framework/script/engine/LuaTestState.h"
#include "framework/script/engine/TLuaStateUser.h"

#include <lauxlib.h>
#include <lua.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>

using support::LuaTestState;

namespace {

int Probe(lua_State* L) {
    lua_pushboolean(L, LuaCalledByGame(L));
    return 1;
}

int RunningProbe(lua_State* L) {
    lua_pushboolean(L, LuaModIsRunning());
    return 1;
}

// A chunk compiled by the game under the name given, run at once.
void LoadAs(LuaTestState& state, const std::string& code, const char* chunkName) {
    lua_State* L = state.L();
    ASSERT_EQ(LuaLoadBuffer(L, code.data(), code.size(), chunkName), 0) << lua_tostring(L, -1);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
}

struct Snippet {
    const char* code;
    const char* expected;
};

class LuaGameChunksTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(mState.L(), nullptr);
        lua_register(mState.L(), "Probe", Probe);
        lua_register(mState.L(), "RunningProbe", RunningProbe);
        LuaMarkGameLibrary("@testLibrary");
        // A library function that hands a call on, as SetState does.
        LoadAs(mState,
               "function Through(f, ...) return f(unpack(arg)) end "
               "function LibraryProbe() return Probe() end",
               "@testLibrary");
        // The game's own screen, and a mod's.
        LoadAs(mState,
               "function Shipped(f, ...) local r = {f(unpack(arg))} return unpack(r) end "
               "function ShippedProbe() return Probe() end "
               "function ShippedThroughLibrary() local r = LibraryProbe() return r end "
               "function ShippedTailThroughLibrary() return LibraryProbe() end",
               "@scripts/shipped.lua");
        LoadAs(mState,
               "function Mod(f, ...) local r = {f(unpack(arg))} return unpack(r) end "
               "function ModProbe() return Probe() end",
               "=scripts/mod.lua");
    }

    void ExpectEach(std::initializer_list<Snippet> snippets) {
        for (const Snippet& c : snippets)
            EXPECT_EQ(mState.Eval(c.code), c.expected) << c.code;
    }

    LuaTestState mState;
};

TEST_F(LuaGameChunksTest, TheNearestScriptFunctionDecides) {
    ExpectEach({
        {"ShippedProbe()", "true"},
        {"ModProbe()", "false"},
        // The test's own chunk is no file of the game's.
        {"Probe()", "false"},
        // Native functions and libraries in between pass the call on.
        {"Shipped(pcall, Probe)", "true,true"},
        {"Mod(pcall, Probe)", "true,false"},
        {"ShippedThroughLibrary()", "true"},
        {"Mod(LibraryProbe)", "false"},
        {"Shipped(Through, Probe)", "true"},
        {"Mod(Through, Probe)", "false"},
        // A mod's function the game's screen calls back is the mod's.
        {"Shipped(ModProbe)", "false"},
        // A coroutine holds no caller of the game's.
        {"Shipped(coroutine.wrap(function() return Probe() end))", "false"},
        // A tail call hides its caller: a library function reached by one
        // acts for no caller of the game's.
        {"ShippedTailThroughLibrary()", "false"},
        {"Mod(function() return LibraryProbe() end)", "false"},
        // The game's function a mod calls is the game's.
        {"Mod(function() return ShippedProbe() end)", "true"},
    });
}

TEST_F(LuaGameChunksTest, AScriptCannotNameItsChunkAsTheGamesFile) {
    ExpectEach({
        {"loadstring('return Probe()', '@scripts/shipped.lua')()", "false"},
        {"loadstring('return Through(Probe)', '@testLibrary')()", "false"},
        {"(function() local done = false return load(function() if done then return nil end "
         "done = true return 'return Probe()' end, '@scripts/shipped.lua')() end)()",
         "false"},
        // Messages name it as before.
        {"select(2, loadstring('error(1', '@scripts/shipped.lua'))",
         "scripts/shipped.lua:1: ')' expected near '<eof>'"},
    });
}

// Whose code runs now, asked by native code that has no state at hand (a
// picture, font or sound being made): the thread the game's call runs, or
// the coroutine a script resumed in it, decides as LuaCalledByGame does.
TEST_F(LuaGameChunksTest, TheCodeRunningNowIsAModsOnlyInsideAModsCall) {
    lua_State* L = mState.L();
    EXPECT_FALSE(LuaModIsRunning()) << "outside every call";
    const Snippet cases[] = {
        {"Shipped(RunningProbe)", "false"},
        {"Mod(RunningProbe)", "true"},
        {"RunningProbe()", "true"},
        {"Shipped(Through, RunningProbe)", "false"},
        // Inside a coroutine a script resumed, its own stack decides.
        {"coroutine.wrap(function() return Shipped(RunningProbe) end)()", "false"},
        {"select(2, coroutine.resume(coroutine.create(function() return Shipped(RunningProbe) "
         "end)))",
         "false"},
        {"Shipped(coroutine.wrap(function() return Mod(RunningProbe) end))", "true"},
        // Back from the coroutine, the resumer's stack again.
        {"Shipped(function() coroutine.wrap(function() end)() return RunningProbe() end)", "true"},
        {"Shipped(coroutine.wrap(function() end)) or Shipped(RunningProbe)", "false"},
    };
    for (const Snippet& c : cases) {
        const std::string code = std::string("return ") + c.code;
        ASSERT_EQ(LuaLoadBuffer(L, code.data(), code.size(), "=test"), 0) << lua_tostring(L, -1);
        ASSERT_EQ(LuaPCall(L, 0, 1, 0), 0) << c.code << ": " << lua_tostring(L, -1);
        EXPECT_EQ(lua_toboolean(L, -1) ? "true" : "false", std::string(c.expected)) << c.code;
        lua_pop(L, 1);
        EXPECT_FALSE(LuaModIsRunning()) << "after " << c.code;
    }
    // Native code the game calls with no script function is the game's.
    lua_pushcfunction(L, RunningProbe);
    ASSERT_EQ(LuaPCall(L, 0, 1, 0), 0);
    EXPECT_FALSE(lua_toboolean(L, -1));
    lua_pop(L, 1);
}

TEST(LuaGameScriptCheck, FilesAreTheGamesOnlyByTheCheckTheGameNamed) {
    EXPECT_FALSE(LuaIsGameScriptText("return 1", 8));
    LuaSetGameScriptCheck(
        [](const char* bytes, size_t size) { return std::string(bytes, size) == "return 1"; });
    EXPECT_TRUE(LuaIsGameScriptText("return 1", 8));
    EXPECT_FALSE(LuaIsGameScriptText("return 2", 8));
    EXPECT_FALSE(LuaIsGameScriptText(nullptr, 8));
    LuaSetGameScriptCheck(nullptr);
    EXPECT_FALSE(LuaIsGameScriptText("return 1", 8));
}

// Native code may close a state inside a call into it (a screen let go of
// while a call into its script runs). From then on no thread of it is the
// running one: a picture, font or sound asked for in that span asks whose
// code runs, and would walk the stack of a freed thread. Nor do the calls
// around it give a freed thread back when they end. Each row makes the
// calls, closes the state inside the innermost, and asks at each end.
enum class Around {
    kNothing,           // the state's call alone
    kAnotherStatesCall, // inside a call into another state
    kItsOwnCall,        // nested in a call into the same state
    kItsCallOfAnother,  // the state's call, into another state's call: closed there
};

struct ClosedStateRow {
    const char* name;
    bool coroutine; // the call runs a coroutine thread of the state
    Around around;
};

void PrintTo(const ClosedStateRow& row, std::ostream* out) {
    *out << row.name;
}

class RunningThreadOfAClosedState : public ::testing::TestWithParam<ClosedStateRow> {};

TEST_P(RunningThreadOfAClosedState, IsNoLongerNamed) {
    const ClosedStateRow& row = GetParam();
    lua_State* other = LuaOpenState();
    lua_State* L = LuaOpenState();
    ASSERT_NE(other, nullptr);
    ASSERT_NE(L, nullptr);
    lua_State* thread = row.coroutine ? lua_newthread(L) : L;
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(LuaRunningThread(), nullptr) << "outside every call";
    const size_t watched = LuaCountWatchedStates();
    {
        std::optional<TLuaGameCall> outer;
        if (row.around == Around::kAnotherStatesCall)
            outer.emplace(other);
        else if (row.around == Around::kItsOwnCall)
            outer.emplace(thread);
        {
            TLuaGameCall call(thread);
            EXPECT_EQ(LuaRunningThread(), thread);
            {
                std::optional<TLuaGameCall> inner;
                if (row.around == Around::kItsCallOfAnother) {
                    inner.emplace(other);
                    EXPECT_EQ(LuaRunningThread(), other);
                }
                LuaCloseState(L);
                EXPECT_EQ(LuaRunningThread(), inner ? other : nullptr);
                // Whose code runs is asked of a live thread only.
                EXPECT_FALSE(LuaModIsRunning());
            }
            EXPECT_EQ(LuaRunningThread(), nullptr) << "back in the closed state's call";
            EXPECT_FALSE(LuaModIsRunning());
        }
        EXPECT_EQ(LuaRunningThread(), row.around == Around::kAnotherStatesCall ? other : nullptr)
            << "back in the call around it";
        EXPECT_FALSE(LuaModIsRunning());
    }
    EXPECT_EQ(LuaRunningThread(), nullptr) << "after every call";
    EXPECT_EQ(LuaCountWatchedStates(), watched);
    // The other state still takes calls.
    {
        TLuaGameCall call(other);
        EXPECT_EQ(LuaRunningThread(), other);
    }
    LuaCloseState(other);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RunningThreadOfAClosedState,
    ::testing::Values(
        ClosedStateRow{"Alone", false, Around::kNothing},
        ClosedStateRow{"ACoroutine", true, Around::kNothing},
        ClosedStateRow{"InsideAnotherStatesCall", false, Around::kAnotherStatesCall},
        ClosedStateRow{"ACoroutineInsideAnotherStatesCall", true, Around::kAnotherStatesCall},
        ClosedStateRow{"NestedInItsOwnCall", false, Around::kItsOwnCall},
        ClosedStateRow{"ACoroutineNestedInItsOwnCall", true, Around::kItsOwnCall},
        ClosedStateRow{"ClosedInsideAnotherStatesCallItMade", false, Around::kItsCallOfAnother}),
    [](const ::testing::TestParamInfo<ClosedStateRow>& info) { return info.param.name; });

} // namespace
