// What a script from a replaced or damaged assets folder cannot do: load
// precompiled code, read files outside the game's folders, take memory
// without end, or keep the program from ever getting control back.

#include "framework/script/engine/LuaApi.h"
#include "framework/script/engine/LuaState.h"

#include "framework/core/files/TFileSystem.h"

#include "framework/script/engine/LuaGameCallRun.h"
#include "framework/script/engine/LuaTestState.h"
#include "support/LuaFinalized.h"
#include "support/TempFolder.h"

#include <lauxlib.h>
#include <lua.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

using support::GameCallResult;
using support::LuaTestState;
using support::RunAsGameCall;

namespace {

class AsDataFolder {
public:
    explicit AsDataFolder(const std::filesystem::path& folder) : mBefore(GetUserDataFolderText()) {
        SetUserDataFolder(TString(folder.string()));
    }
    ~AsDataFolder() { SetUserDataFolder(mBefore); }

private:
    TString mBefore;
};

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

} // namespace

// Every loader a script reaches refuses the engine's precompiled form, so
// forged bytecode never runs; text still loads through each of them.
TEST(LuaSandbox, NoLoaderTakesAPrecompiledChunk) {
    support::TempFolder folder;
    AsDataFolder data(folder.Path());
    LuaTestState state;
    ASSERT_TRUE(state.Run("DUMP = string.dump(function() return 'ran' end)"));
    ASSERT_EQ(state.Eval("DUMP:byte(1)"), "27");
    // The same bytes as a file, for the file loaders.
    lua_getglobal(state.L(), "DUMP");
    size_t size = 0;
    const char* bytes = lua_tolstring(state.L(), -1, &size);
    const std::string dumpFile = folder.Write("dump.lua", std::string(bytes, size));
    lua_pop(state.L(), 1);
    folder.Write("text.lua", "return 'ran'");
    const std::string dir = folder.Path().string();
    ASSERT_TRUE(state.Run("LUA_PATH = '" + dir + "/?.lua'"));

    const struct {
        const char* what;
        std::string code;
    } refused[] = {
        {"loadstring", "return select(2, loadstring(DUMP, '=dump'))"},
        {"load", "local done return select(2, load(function() if not done then done = true "
                 "return DUMP end end, '=dump'))"},
        {"loadfile", "return select(2, loadfile(" + Quoted(dumpFile) + "))"},
        {"dofile", "local ok, e = pcall(dofile, " + Quoted(dumpFile) + ") return e"},
        {"require", "local ok, e = pcall(require, 'dump') return e"},
    };
    for (const auto& c : refused) {
        ASSERT_TRUE(state.Run(c.code)) << c.what << ": " << state.mError;
        EXPECT_NE(state.mResult.find("precompiled chunks cannot be loaded"), std::string::npos)
            << c.what << ": " << state.mResult;
    }
    EXPECT_EQ(state.Eval("loadstring('return 1')(), dofile(" + Quoted(dir + "/text.lua") +
                         "), require('text')"),
              "1,ran,ran");
}

// Files on the disk are read only inside the program's folder, the assets
// folder and the data folders, whatever way they are named; a refused file
// is never read, so none of its text comes back in the message.
TEST(LuaSandbox, FilesOutsideTheGameFoldersAreRefused) {
    support::TempFolder game;
    support::TempFolder outside;
    const std::string in = game.Write("scripts/in.lua", "return 'inside'");
    const std::string out = outside.Write("out.lua", "return 'outside'");
    outside.Write("secret.txt", "topsecret words here");
    std::error_code error;
    std::filesystem::create_symlink(outside.Path(), game.Path() / "link", error);
    ASSERT_FALSE(error);
    const std::string up =
        game.Path().string() + "/scripts/../../" + outside.Path().filename().string() + "/out.lua";
    AsDataFolder data(game.Path());
    LuaTestState state;

    const std::string refused[] = {
        out,
        "::" + out,
        up,
        "::" + up,
        game.Path().string() + "/link/out.lua",
        "user:link/out.lua",
        outside.Path().string() + "/secret.txt",
    };
    for (const std::string& name : refused) {
        for (const char* loader : {"loadfile", "dofile"}) {
            ASSERT_TRUE(
                state.Run("return pcall(" + std::string(loader) + ", " + Quoted(name) + ")"))
                << state.mError;
            EXPECT_EQ(state.mResult.find("function"), std::string::npos) << loader << " " << name;
            EXPECT_EQ(state.mResult.find("topsecret"), std::string::npos) << loader << " " << name;
            EXPECT_NE(state.mResult.find("cannot open"), std::string::npos)
                << loader << " " << name << ": " << state.mResult;
        }
    }
    // require with a path that leads out finds nothing there.
    ASSERT_TRUE(state.Run("LUA_PATH = '" + outside.Path().string() + "/?.lua'"));
    EXPECT_NE(state.Error("require('out')").find("could not load package `out'"),
              std::string::npos);
    EXPECT_EQ(state.Eval("outsideRan"), "nil");

    // Inside the game's folders, by every form of name.
    EXPECT_EQ(state.Eval("dofile(" + Quoted(in) + ")"), "inside");
    EXPECT_EQ(state.Eval("dofile(" + Quoted("::" + in) + ")"), "inside");
    EXPECT_EQ(state.Eval("dofile('user:scripts/in.lua')"), "inside");
    ASSERT_TRUE(state.Run("LUA_PATH = '" + game.Path().string() + "/scripts/?.lua'"));
    EXPECT_EQ(state.Eval("require('in')"), "inside");
}

// A state has a budget: an allocation past it is the engine's memory error,
// which the script can catch, and the state goes on.
TEST(LuaSandbox, AllocationsPastTheBudgetFailAndTheStateGoesOn) {
    LuaSetMemoryBudget(size_t{16} << 20);
    LuaTestState state;
    LuaSetMemoryBudget(0);
    ASSERT_NE(state.L(), nullptr);
    EXPECT_EQ(LuaGetMemory(state.L()).budget, size_t{16} << 20);
    const struct {
        const char* what;
        const char* code;
    } cases[] = {
        {"one huge string", "return pcall(string.rep, 'x', 2^31 - 2)"},
        {"a growing table",
         "return pcall(function() local t = {} for i = 1, 1e8 do t[i] = {i} end end)"},
        {"concatenation", "return pcall(function() local s = 'x' for i = 1, 40 do s = s .. s end "
                          "end)"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(state.Run(c.code)) << c.what << ": " << state.mError;
        EXPECT_EQ(state.mResult, "false,not enough memory") << c.what;
        // What the script host does after a memory error.
        LuaCollectAfterMemoryError(state.L());
        EXPECT_EQ(state.Eval("string.len(string.rep('y', 1000))"), "1000") << c.what;
    }
    const TLuaMemory memory = LuaGetMemory(state.L());
    EXPECT_LE(memory.peak, memory.budget);
    EXPECT_LT(memory.used, size_t{4} << 20); // the garbage was given back
    // The default budget holds far more than the shipped scripts use.
    LuaTestState plain;
    EXPECT_EQ(LuaGetMemory(plain.L()).budget, kLuaDefaultMemoryBudget);
}

// A script during which the main loop stands still past the limit is
// stopped with an error naming its file and line; one that yields and lets
// the loop go on runs as long as it likes.
TEST(LuaSandbox, AScriptThatNeverGivesControlBackIsStopped) {
    LuaSetRunLimit(200);
    LuaNoteProgress();
    LuaTestState state;
    const std::string loop = "local n = 0\nwhile true do n = n + 1 end";
    lua_State* L = state.L();
    ASSERT_EQ(LuaLoadBuffer(L, loop.data(), loop.size(), "@scripts/loop.lua"), 0);
    ASSERT_NE(lua_pcall(L, 0, 0, 0), 0);
    EXPECT_EQ(std::string(lua_tostring(L, -1)),
              "scripts/loop.lua:2: script ran for 200 ms without yielding or returning");
    lua_pop(L, 1);
    // The state is usable afterwards.
    EXPECT_EQ(state.Eval("1 + 1"), "2");

    // A coroutine that yields, resumed once per pass of a main loop.
    ASSERT_TRUE(state.Run("CO = coroutine.create(function() while true do "
                          "for i = 1, 20000 do end coroutine.yield() end end)"));
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(600)) {
        LuaNoteProgress();
        ASSERT_TRUE(state.Run("assert(coroutine.resume(CO))")) << state.mError;
    }
    LuaSetRunLimit(0);
}

// Every way a script has to catch the watchdog's stop, or to spend its
// time where the instruction count does not see it: the stop comes once
// the limit has passed, names the script's line, and the state is usable
// afterwards.
TEST(LuaSandbox, TheStopCannotBeCaughtSkippedOrReset) {
    const struct {
        const char* what;
        const char* code;
    } cases[] = {
        {"pcall", "while true do pcall(function() while true do end end) end"},
        {"xpcall with a handler that loops",
         "while true do xpcall(function() while true do end end, "
         "function() while true do end end) end"},
        {"coroutine.wrap under pcall",
         "while true do pcall(coroutine.wrap(function() while true do end end)) end"},
        {"coroutine.resume",
         "while true do coroutine.resume(coroutine.create(function() while true do end end)) end"},
        {"a caught error in a loop",
         "while true do pcall(function() for i = 1, 1e5 do end error('again') end) end"},
        {"load's reader", "while true do load(function() while true do end end) end"},
        {"collections", "while true do collectgarbage() end"},
        {"large strings", "while true do local s = string.rep('x', 4000000) end"},
        {"a quadratic plain find",
         "local s = string.rep('a', 2^21) local n = string.rep('a', 2^20) .. 'b' "
         "while true do string.find(s, n, 1, true) end"},
        {"fresh coroutines",
         "while true do coroutine.wrap(function() for i = 1, 30000 do end end)() end"},
        {"gfind", "for x in string.gfind(string.rep('a', 40) .. 'b', string.rep('a*', 30) .. 'c') "
                  "do end"},
    };
    constexpr int kLimitMs = 300;
    LuaTestState state;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GameCallResult result = RunAsGameCall(state.L(), c.code, kLimitMs);
        EXPECT_EQ(result.error,
                  "scripts/hostile.lua:1: script ran for 300 ms without yielding or returning");
        EXPECT_GE(result.took.count(), kLimitMs);
        // A stop comes at the first check past the limit; on a machine busy
        // with other work that check may come late, so the bound only tells
        // a stop from a script that ran on.
        EXPECT_LE(result.took.count(), kLimitMs + 10000);
        EXPECT_EQ(state.Eval("string.len(string.rep('y', 1000))"), "1000");
    }
}

// Inside the game's call a stopped script stays stopped: the same error
// comes again at every check, so the pcall that caught it gets nowhere;
// the next call starts afresh.
TEST(LuaSandbox, AStoppedScriptStaysStoppedUntilTheGameCallReturns) {
    LuaTestState state;
    ASSERT_TRUE(state.Run("gCaught = 0"));
    const GameCallResult result = RunAsGameCall(
        state.L(),
        "while true do if not pcall(function() while true do end end) then gCaught = gCaught + 1 "
        "end end",
        200);
    EXPECT_EQ(result.error,
              "scripts/hostile.lua:1: script ran for 200 ms without yielding or returning");
    // The one catch went nowhere: the loop that caught it was stopped before
    // it could count.
    EXPECT_EQ(state.Eval("gCaught"), "0");
    EXPECT_EQ(RunAsGameCall(state.L(), "for i = 1, 1e5 do end", 200).error, "");
}

// A memory error that the script's own pcall caught: the state collects
// before the script goes on, so its next allocation finds the memory the
// failed one left as garbage.
TEST(LuaSandbox, AfterACaughtMemoryErrorTheScriptFindsItsMemory) {
    LuaSetMemoryBudget(size_t{16} << 20);
    LuaTestState state;
    LuaSetMemoryBudget(0);
    // Many small tables as garbage, which the engine's own collection steps
    // free a few dozen at a time; the sum is one allocation.
    ASSERT_TRUE(state.Run("local piece = string.rep('y', 2^20) local ok, e = pcall(function() "
                          "local t = {} for i = 1, 1e9 do t[i] = {i, i, i, i} end "
                          "end) gError = e gAfter = string.len(piece .. piece .. piece)"))
        << state.mError;
    EXPECT_EQ(state.Eval("gError"), "not enough memory");
    EXPECT_EQ(state.Eval("gAfter"), "3145728");
}

// A script has no way to attach a finalizer: no newproxy, no metatable of
// a userdata to write to, no debug library. Only native code makes one, and
// the game's collections are protected: a finalizer that fails is logged
// and the state goes on.
TEST(LuaSandbox, NoFinalizerOfAScriptsOwnAndCollectionsAreProtected) {
    LuaTestState tools;
    lua_State* plain = LuaOpenState();
    ASSERT_NE(plain, nullptr);
    const struct {
        const char* what;
        const char* code;
    } attempts[] = {
        {"newproxy", "local p = newproxy(true) getmetatable(p).__gc = Mark"},
        {"a wide string's metatable",
         "local w = towstring('x') getmetatable(w).__gc = Mark w = nil collectgarbage() "
         "getmetatable(towstring('y')).__gc = nil"},
        {"setmetatable on a userdata", "setmetatable(towstring('x'), { __gc = Mark })"},
        {"the debug library", "debug.setmetatable(towstring('x'), { __gc = Mark })"},
        {"a table's __gc", "setmetatable({}, { __gc = Mark }) collectgarbage()"},
    };
    ASSERT_TRUE(LuaDoString(plain, "gMarks = 0 function Mark() gMarks = gMarks + 1 end") == 0);
    for (const auto& a : attempts) {
        SCOPED_TRACE(a.what);
        LuaDoString(plain, a.code);
        LuaCollectGarbage(plain);
        lua_getglobal(plain, "gMarks");
        EXPECT_EQ(lua_tonumber(plain, -1), 0);
        lua_pop(plain, 1);
    }
    lua_close(plain);

    // A native finalizer that fails, at a collection the game makes.
    lua_State* L = tools.L();
    lua_pushcfunction(L, support::MakeFinalized);
    lua_setglobal(L, "Finalized");
    ASSERT_TRUE(tools.Run("gKeep = Finalized(function() error('gc boom') end) gKeep = nil"));
    EXPECT_FALSE(LuaCollectGarbage(L));
    EXPECT_EQ(tools.Eval("1 + 1"), "2");
    EXPECT_TRUE(LuaCollectGarbage(L));
}

// One conversion from a script's number to a native integer: truncation
// toward zero, NaN as 0, the ends of the range for what lies past them.
TEST(LuaSandbox, ScriptNumbersBecomeIntegersWithoutOverflow) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int32_t asInt;
        uint32_t asUnsigned;
        int16_t asShort;
    } cases[] = {
        {0.0, 0, 0, 0},
        {3.9, 3, 3, 3},
        {-3.9, -3, 0, -3},
        {std::nan(""), 0, 0, 0},
        {inf, INT32_MAX, UINT32_MAX, INT16_MAX},
        {-inf, INT32_MIN, 0, INT16_MIN},
        {1e308, INT32_MAX, UINT32_MAX, INT16_MAX},
        {-1e308, INT32_MIN, 0, INT16_MIN},
        {-2147483648.0, INT32_MIN, 0, INT16_MIN},
        {2147483648.0, INT32_MAX, 2147483648u, INT16_MAX},
        {4294967295.0, INT32_MAX, UINT32_MAX, INT16_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LuaToInteger<int32_t>(c.value), c.asInt) << c.value;
        EXPECT_EQ(LuaToInteger<uint32_t>(c.value), c.asUnsigned) << c.value;
        EXPECT_EQ(LuaToInteger<int16_t>(c.value), c.asShort) << c.value;
    }
    LuaTestState state;
    lua_pushnumber(state.L(), -1e308);
    lua_pushstring(state.L(), "12.7");
    lua_pushnil(state.L());
    EXPECT_EQ(LuaCheckedInt(state.L(), 1), INT32_MIN);
    EXPECT_EQ(LuaCheckedInt(state.L(), 2), 12);
    EXPECT_EQ(LuaCheckedInt(state.L(), 3), 0);
    lua_settop(state.L(), 0);
}

// The engine's compiler runs no hook, and some shapes of code take it time
// that grows with the square of their length; a library call runs no
// instruction either. Such code is refused at once, naming the chunk and
// its line, and such calls return at once: each case here kept the game
// for seconds to minutes, past any limit. A game call of its own for each,
// with the run limit set, tells a refusal from a compile that ran on.
TEST(LuaSandbox, NoCompileOrLibraryCallOutlastsTheLimit) {
    const std::string elseifs = "if x then\n" + [] {
        std::string s;
        for (int i = 0; i < 20000; ++i)
            s += "elseif x then\n";
        return s;
    }() + "end";
    const struct {
        const char* what;
        std::string code;
        const char* error;
    } cases[] = {
        {"a long 'and' chain",
         "local f, e = loadstring('return ' .. string.rep('x and ', 20000) .. '1', '=chain') "
         "error(e, 0)",
         "chain:1: too many 'and' and 'or' in one expression (limit=200) near 'and'"},
        {"a long 'or' chain",
         "local f, e = loadstring('y = ' .. string.rep('x or ', 20000) .. '1', '=chain') "
         "error(e, 0)",
         "chain:1: too many 'and' and 'or' in one expression (limit=200) near 'or'"},
        {"a chain through parentheses and 'not'",
         "local f, e = loadstring('return ' .. string.rep('not (x and x) or ', 20000) .. '1', "
         "'=chain') error(e, 0)",
         "chain:1: too many 'and' and 'or' in one expression (limit=200) near 'and'"},
        {"a long 'elseif' chain in a script file", elseifs,
         "scripts/hostile.lua:202: too many 'elseif' in one 'if' (limit=200) near 'elseif'"},
        {"breaks in one loop",
         "local f, e = loadstring('while x do ' .. string.rep('if x then break end ', 20000) .. "
         "'end', '=loop') error(e, 0)",
         "loop:1: too many 'break' and 'continue' in one loop (limit=200) near 'end'"},
        {"continues in one loop",
         "local f, e = loadstring('for i = 1, 2 do ' .. string.rep('if x then continue end ', "
         "20000) .. 'end', '=loop') error(e, 0)",
         "loop:1: too many 'break' and 'continue' in one loop (limit=200) near 'end'"},
        {"names looked up through many nested locals",
         "local f, e = loadstring(string.rep('local function f() local ' .. string.rep('a, ', "
         "149) .. 'a ', 40) .. string.rep('x = x ', 1000000) .. string.rep('end ', 40), "
         "'=deep') error(e, 0)",
         "deep:1: too many lookups of names through local variables (limit=10000000) near 'x'"},
        {"an empty string repeated",
         "assert(string.rep('', 2^31 - 1) == '') assert(string.rep('', 2^31 - 1) == '') "
         "assert(('').rep('', 2^31 - 1) == '') assert(('').rep('', 2^40) == '')",
         ""},
        {"empty strings repeated again and again",
         "for i = 1, 100 do assert(string.rep('', 2^30) == '') end", ""},
    };
    constexpr int kLimitMs = 3000;
    LuaTestState state;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GameCallResult result = RunAsGameCall(state.L(), c.code, kLimitMs);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(state.Eval("string.len(string.rep('y', 1000))"), "1000");
    }
}

// Chains as long as the limits allow still compile and run as before.
TEST(LuaSandbox, CodeAtTheCompilerLimitsStillRuns) {
    LuaTestState state;
    EXPECT_EQ(state.Eval("loadstring('return ' .. string.rep('1 and ', 200) .. '2')()"), "2");
    EXPECT_EQ(state.Eval("loadstring('return ' .. string.rep('(false or nil) or ', 100) .. "
                         "'3')()"),
              "3");
    EXPECT_EQ(state.Eval("loadstring('local x = 5 if x == 0 then return 0 ' .. "
                         "string.rep('elseif x == 1 then return 1 ', 199) .. "
                         "'elseif x == 5 then return 5 end')()"),
              "5");
    EXPECT_EQ(state.Eval("loadstring('local n = 0 for i = 1, 10 do n = n + 1 ' .. "
                         "string.rep('if i > 5 then break end ', 200) .. 'end return n')()"),
              "6");
    // Each expression, and each function, counts its own.
    EXPECT_EQ(state.Eval("loadstring(string.rep('local a = 1 and 1 ' .. string.rep('and 1 ', "
                         "150) .. ' ', 3) .. 'return f and f(1 and ' .. string.rep('1 and ', "
                         "150) .. '1) or 7')()"),
              "7");
    EXPECT_EQ(state.Eval("string.rep('ab', 3) .. string.rep('x', 0) .. string.rep('x', -1) .. "
                         "string.rep('x', 2.9)"),
              "ababab"
              "xx");
}
