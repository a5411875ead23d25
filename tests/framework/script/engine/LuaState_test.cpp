/*
 * Tests the script engine's state layer through its public calls: game and tool states, loading
 * text and precompiled chunks through the dialect translator, old 5.0 status codes, registry
 * references, and require and file loading confined to the data folder. They also cover panics and
 * os.exit going through the platform process layer, and the limits on memory, table keys and
 * compile time. Most tests build a LuaTestState and compare the comma-joined text that its Eval,
 * Run and Error helpers return. Others drive the raw stack and check lua_gettop afterwards to show
 * each call leaves the stack balanced. Death tests run panics in a child process.
 */
#include "framework/script/engine/LuaState.h"

#include "framework/core/files/TFileSystem.h"
#include "platform/process/ProcessControl.h"

#include "framework/script/engine/LuaDrivenWatchdog.h"
#include "framework/script/engine/LuaTestState.h"
#include "support/LuaCollidingKeys.h"
#include "support/TempFolder.h"

#include <lauxlib.h>
#include <lua.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

using support::LuaTestState;

namespace {

// The folder stands for the player's data folder while this lives: scripts
// read files inside the game's folders only.
class AsDataFolder {
public:
    // Saves the data folder text in force before switching, so the destructor can put it back and
    // later tests see the folder they started with.
    explicit AsDataFolder(const std::filesystem::path& folder) : mBefore(GetUserDataFolderText()) {
        SetUserDataFolder(TString(folder.string()));
    }
    ~AsDataFolder() { SetUserDataFolder(mBefore); }

private:
    // The data folder text from before construction; the destructor restores it.
    TString mBefore;
};

// Installs an _ALERT that keeps its messages in the global list ALERTS.
void CatchAlerts(LuaTestState& state) {
    // ASSERT_TRUE in a void helper returns only from this helper, not from the calling test, so a
    // failed install shows up later as missing ALERTS entries.
    ASSERT_TRUE(state.Run("ALERTS = {} function _ALERT(m) table.insert(ALERTS, m) end"));
}

} // namespace

// A game state has base (with coroutines), string, table and math only: a
// script from a replaced assets folder reaches no files, processes or
// debugger. A tool adds io, os and debug for its own use.
TEST(LuaState, GameStatesOpenTheScriptLibrariesToolsAddTheSystemOnes) {
    // A bare game state with no tool libraries opened, so only the script libraries are expected.
    lua_State* L = LuaOpenState();
    ASSERT_NE(L, nullptr);
    // The ten results arrive in order on the stack. _LOADED must be a table, while io, os, debug,
    // package and module must all be nil.
    const char* check = "return type(string.upper), type(table.insert), type(math.floor), "
                        "type(coroutine.create), type(_LOADED), type(io), type(os), type(debug), "
                        "type(package), type(module)";
    ASSERT_EQ(luaL_loadstring(L, check), 0);
    ASSERT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), 0);
    std::string types;
    // The stack was empty before the call, so the results start at slot 1 and are joined with
    // commas in order.
    for (int i = 1; i <= lua_gettop(L); ++i) {
        types += std::string(i > 1 ? "," : "") + lua_tostring(L, i);
    }
    EXPECT_EQ(types, "function,function,function,function,table,nil,nil,nil,nil,nil");
    lua_settop(L, 0);
    // With io and os absent, indexing them is a run error, so LuaDoString returns nonzero without
    // reaching the disk or a shell.
    EXPECT_NE(LuaDoString(L, "io.open('x', 'w')"), 0);
    EXPECT_NE(LuaDoString(L, "os.execute('true')"), 0);
    lua_close(L);

    // Built like the game state above but with io, os and debug added, as the expected types show.
    LuaTestState state; // a tool's state
    ASSERT_NE(state.L(), nullptr);
    EXPECT_EQ(state.Eval("type(coroutine.create), type(io.write), type(os.time)"),
              "function,function,function");
    EXPECT_EQ(state.Eval("type(debug.traceback), type(_LOADED), _LOADED.string == string"),
              "function,table,true");
    // The 5.1 module system is not the dialect's.
    EXPECT_EQ(state.Eval("package, module"), "nil,nil");
}

// LuaLoadBuffer pushes exactly one value: either the compiled function or an error message.
TEST(LuaState, LoadBuffer_LeavesFunctionOrSyntaxError) {
    LuaTestState state;
    lua_State* L = state.L();
    const std::string good = "return 1 + 2";
    // The '=' prefix makes the name verbatim, so messages use "good" or "bad" without the '='.
    ASSERT_EQ(LuaLoadBuffer(L, good.data(), good.size(), "=good"), 0);
    ASSERT_TRUE(lua_isfunction(L, -1));
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_EQ(lua_tonumber(L, -1), 3);
    lua_pop(L, 1);

    const std::string bad = "return +";
    EXPECT_EQ(LuaLoadBuffer(L, bad.data(), bad.size(), "=bad"), LUA_ERRSYNTAX);
    // The message carries the chunk name and line, here "bad:1:".
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("bad:1:"), std::string::npos);
    lua_pop(L, 1);
    // Zero after the pop shows a failed load pushes only its message.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST(LuaState, LoadBuffer_RefusesPrecompiledChunksLoadCompiledTakesThem) {
    LuaTestState state;
    // mResult holds the dumped bytes, the chunk's single result.
    ASSERT_TRUE(state.Run("return string.dump(function() return 'dumped' end)"));
    const std::string chunk = state.mResult;
    lua_State* L = state.L();
    // Binary input is refused with a syntax status, and the message keeps the chunk name exactly
    // as passed, '=' included.
    EXPECT_EQ(LuaLoadBuffer(L, chunk.data(), chunk.size(), "=dump"), LUA_ERRSYNTAX);
    EXPECT_STREQ(lua_tostring(L, -1), "=dump: precompiled chunks cannot be loaded");
    lua_pop(L, 1);
    // The same bytes load through LuaLoadCompiled and run.
    ASSERT_EQ(LuaLoadCompiled(L, chunk.data(), chunk.size(), "=dump"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "dumped");
    lua_pop(L, 1);
    // Text goes through the translator there too.
    const std::string text = "return 6 & 3";
    // "6 & 3" is dialect syntax, so it must be translated: binary 110 & 011 gives 010, which is 2.
    ASSERT_EQ(LuaLoadCompiled(L, text.data(), text.size(), "=text"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_EQ(lua_tonumber(L, -1), 2);
    lua_pop(L, 1);
}

namespace {

// lua_Writer for lua_dump: appends each block to the std::string given as the user pointer and
// returns 0. A nonzero return would stop the dump.
int CollectDump(lua_State*, const void* bytes, size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
    return 0;
}

} // namespace

TEST(LuaState, LoadCompiled_GivesPrecompiledChunksTheDialectTableBack) {
    LuaTestState state;
    lua_State* L = state.L();
    // The shape of a translated chunk: the real function reaches the
    // dialect's helpers through an up-value.
    const std::string source = std::string("local ") + kLuaDialectName + " = ... " +
                               "return function() return " + kLuaDialectName + ".band(6, 3), " +
                               kLuaDialectName + ".W('a\\0') end";
    // The outer chunk takes the dialect table as its vararg and returns the inner function, whose
    // up-value then holds that table.
    ASSERT_EQ(luaL_loadstring(L, source.c_str()), 0);
    lua_getfield(L, LUA_REGISTRYINDEX, kLuaDialectName);
    // The registry's dialect table is passed as the chunk's one argument.
    ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0);
    std::string dumped;
    // A dump keeps a function's code but not the values of its up-values. The inner function
    // reloaded from these bytes therefore needs LuaLoadCompiled to supply the dialect table again.
    ASSERT_EQ(lua_dump(L, CollectDump, &dumped), 0);
    lua_settop(L, 0);

    ASSERT_EQ(LuaLoadCompiled(L, dumped.data(), dumped.size(), "=dumped"), 0);
    // Two results: band(6, 3) = 2 in slot 1, and the wide string from W in slot 2.
    ASSERT_EQ(lua_pcall(L, 0, 2, 0), 0) << lua_tostring(L, -1);
    EXPECT_EQ(lua_tonumber(L, 1), 2);
    // The two bytes 'a' and '\0' form one two-byte unit, which Describe shows as L"a".
    EXPECT_EQ(state.Describe(2), "L\"a\"");
    lua_settop(L, 0);
}

TEST(LuaState, DialectTable_HoldsOperatorHelpersAndW) {
    LuaTestState state;
    lua_State* L = state.L();
    // Translated code reaches its helpers through this registry entry, and each listed name must
    // be a function there.
    lua_getfield(L, LUA_REGISTRYINDEX, kLuaDialectName);
    ASSERT_TRUE(lua_istable(L, -1));
    for (const char* name : {"band", "bor", "shl", "shr", "W", "forin", "cat"}) {
        lua_getfield(L, -1, name);
        EXPECT_TRUE(lua_isfunction(L, -1)) << name;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // Bytes are read in pairs, low byte first: "a\0b\0" gives L"ab".
    EXPECT_EQ(state.Eval("W('a\\0b\\0')"), "L\"ab\"");
    // Three bytes cannot be split into pairs, so W raises an error, and its text shows up in
    // Eval's result.
    EXPECT_NE(state.Eval("W('abc')").find("even number of bytes"), std::string::npos);
}

TEST(LuaState, DialectOperatorErrors_NameTheScriptLine) {
    LuaTestState state;
    // debug.getregistry is reachable only because LuaTestState opens the debug library.
    ASSERT_TRUE(state.Run("D = debug.getregistry()['" + std::string(kLuaDialectName) + "']"));
    // The shifts act on unsigned 32-bit values. shl(1, 31) is 2147483648 rather than a negative
    // number. shr(-1, 28) keeps the top four of 32 set bits, giving 15.
    EXPECT_EQ(state.Eval("D.band(6, 3), D.shl(1, 31), D.shr(-1, 28), D.bor(1, 2)"),
              "2,2147483648,15,3");
    EXPECT_EQ(state.Error("\n\nreturn D.band('x', 1)"),
              "test:3: attempt to perform arithmetic on a string value");
    // A wstring operand is named by its own type name in the message.
    EXPECT_EQ(state.Error("return D.shl(1, WS('x'))"),
              "test:1: attempt to perform arithmetic on a wstring value");
}

TEST(LuaState, LoadStringAndLoadFile_GiveNilAndMessageOnFailure) {
    LuaTestState state;
    EXPECT_EQ(state.Eval("loadstring('return 6 * 7')()"), "42");
    // On failure loadstring returns two values, nil and a message, instead of raising.
    EXPECT_EQ(state.Eval("select('#', loadstring('return +', 'chunk'))"), "2");
    // With '=chunk' the name is used verbatim, dropping the '='.
    EXPECT_NE(state.Eval("select(2, loadstring('return +', '=chunk'))").find("chunk:1:"),
              std::string::npos);
    // Without a name the chunk is named by its source.
    EXPECT_NE(state.Eval("select(2, loadstring('x = = 1'))").find("[string \"x = = 1\"]:1:"),
              std::string::npos);
    // A path outside the data folder fails to open, with the reason appended, and nothing is read.
    EXPECT_EQ(state.Eval("loadfile('/nonexistent/none.lua')"),
              "nil,cannot open /nonexistent/none.lua (outside the game's folders)");
}

TEST(LuaState, Load_TranslatesWhatTheReaderGives) {
    LuaTestState state;
    // Reader hands back its varargs one per call through the arg table, then nil once they run
    // out.
    ASSERT_TRUE(state.Run("function Reader(...) local pieces, i = arg, 0 "
                          "return function() i = i + 1 return pieces[i] end end"));
    const struct {
        const char* code;
        const char* expected;
    } cases[] = {
        {"return load(Reader('return L\"a', 'b\", ', '6 & 3'))()", "L\"ab\",2"},
        {"return load(Reader('return 1', '', 'error()'))()", "1"},
        {"return type(load(Reader()))", "function"},
        // The dialect has no length operator: the text is not taken as 5.1.
        {"local f, message = load(Reader('return #\"abc\"')) return f, message",
         "nil,(load):1: unexpected symbol near '#'"},
        {"return select(2, load(Reader('x = = 1'), '=named'))",
         "named:1: unexpected symbol near '='"},
        {"return load(function() error('reader broke', 0) end)", "nil,reader broke"},
        {"return load(function() return {} end)",
         "nil,test:1: reader function must return a string"},
    };
    // Each case yields the results, or "error: " plus the message. The cases show that pieces are
    // joined before translation (L"a + b", becomes L"ab"), that an empty piece ends the chunk so
    // error() is never read, and that a reader's error becomes the message. A non-string piece is
    // refused.
    for (const auto& c : cases)
        EXPECT_EQ(state.Run(c.code) ? state.mResult : "error: " + state.mError, c.expected)
            << c.code;
    // load needs a reader function; a string argument is an argument error, not a load.
    EXPECT_NE(state.Error("load('return 1')").find("function expected"), std::string::npos);
}

TEST(LuaState, DoBuffer_SendsErrorsToAlertAndReturnsOldCodes) {
    LuaTestState state;
    CatchAlerts(state);
    lua_State* L = state.L();
    // A run error gives the old 5.0 run code, and its message goes to _ALERT rather than staying
    // on the stack.
    EXPECT_EQ(LuaDoString(L, "error('boom', 0)"), kLua50ErrRun);
    EXPECT_EQ(LuaDoString(L, "return +"), kLua50ErrSyntax);
    // Both failures leave the stack empty.
    EXPECT_EQ(lua_gettop(L), 0);
    // Both messages arrived in order: the run error first, then the syntax error.
    EXPECT_EQ(state.Eval("table.getn(ALERTS), ALERTS[1]"), "2,boom");
    EXPECT_NE(state.Eval("ALERTS[2]").find("unexpected symbol"), std::string::npos);

    // On success every result stays on the stack, here two, and the caller must pop them.
    EXPECT_EQ(LuaDoString(L, "return 1, 2"), kLua50Ok);
    EXPECT_EQ(lua_gettop(L), 2);
    lua_settop(L, 0);
}

TEST(LuaState, DoBuffer_SurvivesFailingAlert) {
    LuaTestState state;
    // An _ALERT that itself errors while handling a message.
    ASSERT_TRUE(state.Run("function _ALERT() error('alert broke') end"));
    // The alert's own failure is absorbed: the status is still the run code, and the stack ends
    // empty.
    EXPECT_EQ(LuaDoString(state.L(), "error('first')"), kLua50ErrRun);
    EXPECT_EQ(lua_gettop(state.L()), 0);
    ASSERT_TRUE(state.Run("_ALERT = nil"));
    // With no _ALERT at all, the call still returns the run code and leaves the stack empty.
    EXPECT_EQ(LuaDoString(state.L(), "error('second')"), kLua50ErrRun);
    EXPECT_EQ(lua_gettop(state.L()), 0);
}

TEST(LuaState, DefaultAlert_IsAFunction) {
    LuaTestState state;
    EXPECT_EQ(state.Eval("type(_ALERT)"), "function");
    // A fresh state already has an _ALERT, and a table as the error value still ends as the run
    // code.
    EXPECT_EQ(LuaDoString(state.L(), "error({})"), kLua50ErrRun);
}

// LUA_YIELD maps to success; every other status maps one to one onto its old code.
TEST(LuaState, StatusCodes_MapToOldNumbering) {
    struct Case {
        int status;
        int expected;
    } cases[] = {
        {0, kLua50Ok},
        {LUA_YIELD, kLua50Ok},
        {LUA_ERRRUN, kLua50ErrRun},
        {LUA_ERRSYNTAX, kLua50ErrSyntax},
        {LUA_ERRMEM, kLua50ErrMem},
        {LUA_ERRERR, kLua50ErrErr},
        {LUA_ERRFILE, kLua50ErrFile},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LuaStatusTo50(c.status), c.expected) << c.status;
}

TEST(LuaState, Resume_ReportsYieldAndEndAsSuccessAndDeadThreadAsError) {
    LuaTestState state;
    lua_State* L = state.L();
    ASSERT_TRUE(state.Run("function co(a) local b = coroutine.yield(a + 1) return b * 2 end"));
    // lua_newthread also pushes the thread onto L, which keeps it alive until L's stack is cleared
    // at the end.
    lua_State* thread = lua_newthread(L);
    lua_getglobal(thread, "co");
    lua_pushnumber(thread, 1);
    // The first resume passes 1, so the coroutine yields 1 + 1 = 2. LuaResume reports success,
    // while lua_status stays LUA_YIELD.
    EXPECT_EQ(LuaResume(thread, 1), kLua50Ok);
    EXPECT_EQ(lua_status(thread), LUA_YIELD);
    EXPECT_EQ(lua_tonumber(thread, -1), 2);
    lua_settop(thread, 0);
    // Resuming with 5 makes yield return b = 5, so the function returns 10 and the thread's status
    // goes back to 0.
    lua_pushnumber(thread, 5);
    EXPECT_EQ(LuaResume(thread, 1), kLua50Ok);
    EXPECT_EQ(lua_status(thread), 0);
    EXPECT_EQ(lua_tonumber(thread, -1), 10);
    lua_settop(thread, 0);
    // A finished coroutine cannot be resumed: the old run code comes back with the engine's
    // message on the thread's stack.
    EXPECT_EQ(LuaResume(thread, 0), kLua50ErrRun);
    EXPECT_STREQ(lua_tostring(thread, -1), "cannot resume dead coroutine");

    lua_State* failing = lua_newthread(L);
    ASSERT_EQ(luaL_loadstring(failing, "error('inside', 0)"), 0);
    // An error on a thread's first resume is a run error; level 0 keeps the message bare.
    EXPECT_EQ(LuaResume(failing, 0), kLua50ErrRun);
    EXPECT_STREQ(lua_tostring(failing, -1), "inside");
    lua_settop(L, 0);
}

TEST(LuaState, RegistryReferences_ReadIntegerKeys) {
    LuaTestState state;
    lua_State* L = state.L();
    lua_pushliteral(L, "kept");
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    EXPECT_TRUE(LuaIsRegistryRefIndex(LuaRegistryRefIndex(ref)));
    EXPECT_FALSE(LuaIsRegistryRefIndex(LUA_GLOBALSINDEX));
    // Reference n maps to the pseudo-index -40000 - n; for example, ref 3 gives -40003.
    // LuaIsRegistryRefIndex tells these apart from other pseudo-indices such as LUA_GLOBALSINDEX.
    EXPECT_EQ(LuaRegistryRefIndex(ref), -40000 - ref);
    LuaPushIndex(L, LuaRegistryRefIndex(ref));
    EXPECT_STREQ(lua_tostring(L, -1), "kept");
    // Pushing by reference and pushing by pseudo-index give the very same value.
    LuaPushRegistryRef(L, ref);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_pushnumber(L, 7);
    // An ordinary stack index pushes that slot's value, so 7 appears again.
    LuaPushIndex(L, -1);
    EXPECT_EQ(lua_tonumber(L, -1), 7);
    // A reference never handed out reads as nil rather than raising.
    LuaPushRegistryRef(L, ref + 1000);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

// The unprotected lua_error reaches the panic handler of a LuaOpenState state. The child process
// must exit with code 1, and its stderr must contain the message.
TEST(LuaStateDeathTest, Panic_EndsProcessWithCodeOne) {
    EXPECT_EXIT(
        {
            lua_State* L = LuaOpenState();
            lua_pushliteral(L, "unprotected");
            lua_error(L);
        },
        testing::ExitedWithCode(1), "unprotected");
}

namespace {

// Says on stderr that the exit came through the platform layer, then
// leaves the ending to ExitProcess.
class AnnouncingProcessControl : public platform::ProcessControl {
public:
    // Only prints the code and returns. The exit code the death tests see therefore comes from
    // whatever ends the process after Exit returns.
    void Exit(int code) override { std::fprintf(stderr, "exit through the layer: %d\n", code); }
    void Sleep(uint32_t) override {}
};

} // namespace

TEST(LuaStateDeathTest, Panic_EndsProcessThroughThePlatformLayer) {
    EXPECT_EXIT(
        {
            AnnouncingProcessControl control;
            platform::SetProcessControl(&control);
            lua_State* L = LuaOpenState();
            lua_pushliteral(L, "unprotected");
            lua_error(L);
        },
        testing::ExitedWithCode(1), "exit through the layer: 1");
}

TEST(LuaStateDeathTest, OsExit_EndsProcessThroughThePlatformLayer) {
    EXPECT_EXIT(
        {
            AnnouncingProcessControl control;
            platform::SetProcessControl(&control);
            lua_State* L = LuaOpenState();
            LuaOpenToolLibraries(L);
            LuaDoString(L, "os.exit(3)");
        },
        testing::ExitedWithCode(3), "exit through the layer: 3");
    EXPECT_EXIT(
        {
            AnnouncingProcessControl control;
            platform::SetProcessControl(&control);
            lua_State* L = LuaOpenState();
            LuaOpenToolLibraries(L);
            LuaDoString(L, "os.exit()");
        },
        testing::ExitedWithCode(0), "exit through the layer: 0");
}

TEST(LuaState, Require_FindsFilesThroughLuaPath) {
    support::TempFolder folder;
    // first.lua counts its runs and returns its _REQUIREDNAME, which lets the test check how many
    // times it loaded and under which name.
    folder.Write("mods/first.lua", "count = (count or 0) + 1\nreturn { name = _REQUIREDNAME }");
    folder.Write("mods/plain.lua", "plainRan = true");
    folder.Write("mods/broken.lua", "return +");
    // Needed because scripts may read only inside the game's folders.
    AsDataFolder data(folder.Path());
    LuaTestState state;
    // Entries are separated by ';' and '?' stands for the module name. The first entry points at a
    // folder that does not exist, so the search must go on to mods.
    const std::string path =
        "::" + folder.Path().string() + "/none/?.lua;::" + folder.Path().string() + "/mods/?.lua";
    ASSERT_TRUE(state.Run("LUA_PATH = '" + path + "'"));
    // The first require runs the file once, with _REQUIREDNAME set to the module name.
    EXPECT_EQ(state.Eval("require('first').name, count"), "first,1");
    // Loaded once; the result is kept in _LOADED.
    EXPECT_EQ(state.Eval("require('first') == _LOADED.first, count"), "true,1");
    // A file that returns nothing makes require give true.
    EXPECT_EQ(state.Eval("require('plain'), plainRan"), "true,true");
    // _REQUIREDNAME is cleared again once loading ends.
    EXPECT_EQ(state.Eval("_REQUIREDNAME"), "nil");
    // A missing module and a module that fails to compile raise different messages; both quote the
    // name with a backtick.
    EXPECT_NE(state.Error("require('missing')").find("could not load package `missing' from path"),
              std::string::npos);
    EXPECT_NE(state.Error("require('broken')").find("error loading package `broken'"),
              std::string::npos);
}

TEST(LuaState, Require_GivesLoadedLibrariesAndOldCollectorCallWorks) {
    LuaTestState state;
    // Libraries already open are in _LOADED, and require gives them back directly.
    EXPECT_EQ(state.Eval("require('string') == string, _LOADED.table == table"), "true,true");
    // collectgarbage with a number collects.
    ASSERT_TRUE(state.Run("local t = {} for i = 1, 10000 do t[i] = {} end t = nil "
                          "local before = collectgarbage('count') collectgarbage(0) "
                          "return collectgarbage('count') < before"));
    EXPECT_EQ(state.mResult, "true");
    // A nil module name is an argument error.
    EXPECT_NE(state.Error("require(nil)").find("string expected"), std::string::npos);
}

TEST(LuaState, Require_DefaultsToPlainPathsAndTakesDiskNames) {
    support::TempFolder folder;
    std::string file = folder.Write("mod.lua", "return 'from disk'");
    AsDataFolder data(folder.Path());
    LuaTestState state;
    // Without LUA_PATH the name itself and name.lua are tried.
    std::string stem = file.substr(0, file.size() - 4);
    EXPECT_EQ(state.Eval("require('" + stem + "')"), "from disk");
}

TEST(LuaState, DoFileAndLoadFile_ReadThroughFramework) {
    support::TempFolder folder;
    // The '#!' first line is skipped but still counted, so the return on the second line reports
    // currentline 2.
    std::string file =
        folder.Write("script.lua", "#!/usr/bin/lua\nreturn 1, 2, debug.getinfo(1).currentline");
    std::string broken = folder.Write("broken.lua", "\n\nx = = 1");
    AsDataFolder data(folder.Path());
    LuaTestState state;
    EXPECT_EQ(state.Eval("dofile('" + file + "')"), "1,2,2");
    // The '::' form of the same path reads the same file.
    EXPECT_EQ(state.Eval("dofile('::" + file + "')"), "1,2,2");
    EXPECT_NE(state.Eval("loadfile('" + broken + "')").find("broken.lua:3:"), std::string::npos);
    EXPECT_NE(state.Error("dofile('" + broken + "')").find("broken.lua:3:"), std::string::npos);
    // LuaDoFile returns the old ok code and leaves the three results on the stack, hence the
    // settop.
    EXPECT_EQ(LuaDoFile(state.L(), file.c_str()), kLua50Ok);
    lua_settop(state.L(), 0);
    // A missing file gives the old file code and pushes nothing.
    EXPECT_EQ(LuaDoFile(state.L(), (file + ".none").c_str()), kLua50ErrFile);
    EXPECT_EQ(lua_gettop(state.L()), 0);
}

// A script file larger than the state's memory budget is not read (nor
// translated, which no watchdog stops): the script could not hold its text.
TEST(LuaState, LoadFile_RefusesFilesLargerThanTheMemoryBudget) {
    support::TempFolder folder;
    const std::string small = folder.Write("small.lua", "return 'small'");
    const std::string large =
        folder.Write("large.lua", "return '" + std::string(300000, 'x') + "'");
    AsDataFolder data(folder.Path());
    // 256 << 10 is 262,144 bytes. The budget is set only while the state opens, and the state
    // keeps it even after the setting returns to 0.
    LuaSetMemoryBudget(size_t{256} << 10);
    LuaTestState state;
    LuaSetMemoryBudget(0);
    EXPECT_EQ(state.Eval("dofile('" + small + "')"), "small");
    // 300,000 characters of text exceed the 262,144-byte budget, so loadfile refuses before
    // reading.
    EXPECT_EQ(state.Eval("loadfile('" + large + "')"),
              "nil,cannot read " + large + " (larger than a script's memory budget)");
}

TEST(LuaState, LoadFile_DoesNotReadHiddenNamesFromDisk) {
    support::TempFolder folder;
    std::string file = folder.Write("secret.lua", "return 'secret'");
    AsDataFolder data(folder.Path());
    LuaTestState state;
    // Once the file is marked hidden, loadfile reports only "cannot open", with no reason.
    ApplyHiddenNameList(file.c_str(), true);
    EXPECT_EQ(state.Eval("loadfile('" + file + "')"), "nil,cannot open " + file);
    // Clearing the mark makes the same file readable again.
    ApplyHiddenNameList(file.c_str(), false);
    EXPECT_EQ(state.Eval("dofile('" + file + "')"), "secret");
}

// A first line starting with '#' is skipped in every chunk of source, not
// only in files; its line still counts.
TEST(LuaState, FirstLineWithHashIsSkippedInEveryChunk) {
    LuaTestState state;
    const struct {
        const char* code;
        const char* expected;
    } cases[] = {
        {"return loadstring('#!x\\nreturn 1')()", "1"},
        {"return loadstring('# anything = = at all\\nreturn debug.getinfo(1).currentline')()", "2"},
        {"return loadstring('#!x')", "function: "},
        {"return select(2, loadstring('#!x\\n\\nx = = 1', '=c'))",
         "c:3: unexpected symbol near '='"},
        {"return loadstring('#!x\\nreturn L\"w\" .. 6 & 3')()", "L\"w2\""},
        // Only a '#' at the very start.
        {"return select(2, loadstring(' #!x\\nreturn 1', '=c'))",
         "c:1: unexpected symbol near '#'"},
        {"return select(2, loadstring('\\n#!x', '=c'))", "c:2: unexpected symbol near '#'"},
    };
    for (const auto& c : cases) {
        const std::string got = state.Run(c.code) ? state.mResult : "error: " + state.mError;
        // A function prints as "function: " plus an address, so only the first 10 characters are
        // compared for that case.
        EXPECT_EQ(got.substr(0, std::string(c.expected) == "function: " ? 10 : std::string::npos),
                  c.expected)
            << c.code;
    }
    // A UTF-16 chunk, whose first line may hold any character.
    const std::u16string wide = u"#!\u263A\nreturn 7";
    // Two marker bytes come first; then each 16-bit unit is written low byte first. The first line
    // holds a character wider than one byte.
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : wide) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    lua_State* L = state.L();
    ASSERT_EQ(LuaLoadBuffer(L, bytes.data(), bytes.size(), "=u"), 0) << lua_tostring(L, -1);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_EQ(lua_tonumber(L, -1), 7);
    lua_settop(L, 0);
    // LuaDoString also skips the '#' line.
    EXPECT_EQ(LuaDoString(L, "#!/usr/bin/lua\nRESULT = 5"), kLua50Ok);
    EXPECT_EQ(state.Eval("RESULT"), "5");
}

namespace {

// Counts hook calls; reset before each use.
int gHookCalls = 0;

void CountingHook(lua_State*, lua_Debug*) {
    ++gHookCalls;
}

void FailingHook(lua_State* L, lua_Debug*) {
    // Raises inside whatever code the hook interrupts.
    luaL_error(L, "hook ran");
}

} // namespace

// Loading a chunk that needs the dialect's helpers runs a wrapper; that is
// loading, so no hook sees it and a failing hook cannot make it fail.
TEST(LuaState, LoadingRunsNoHooks) {
    LuaTestState state;
    lua_State* L = state.L();
    const std::string wrapped = "local w = L\"x\"\nreturn 6 & 3";
    // All four events with a count of 1, so any instruction the load ran would be counted.
    const int mask = LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE | LUA_MASKCOUNT;
    gHookCalls = 0;
    lua_sethook(L, CountingHook, mask, 1);
    ASSERT_EQ(LuaLoadBuffer(L, wrapped.data(), wrapped.size(), "=w"), 0) << lua_tostring(L, -1);
    // The L"x" and & in the chunk make loading run the translator's wrapper, yet no hook call was
    // counted.
    EXPECT_EQ(gHookCalls, 0);
    // The hook is still in place, as it was set.
    EXPECT_EQ(lua_gethook(L), CountingHook);
    EXPECT_EQ(lua_gethookmask(L), mask);
    EXPECT_EQ(lua_gethookcount(L), 1);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_EQ(lua_tonumber(L, -1), 2);
    // Running the loaded chunk does reach the hook.
    EXPECT_GT(gHookCalls, 0);
    lua_settop(L, 0);

    lua_sethook(L, FailingHook, LUA_MASKLINE | LUA_MASKCALL, 0);
    ASSERT_EQ(LuaLoadBuffer(L, wrapped.data(), wrapped.size(), "=w"), 0) << lua_tostring(L, -1);
    // The same load succeeds with a failing hook; only the call fails, with the hook's message.
    EXPECT_NE(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("hook ran"), std::string::npos);
    lua_settop(L, 0);
    // Removes the hook so later Evals on this state run unhooked.
    lua_sethook(L, nullptr, 0, 0);

    // A hook set from a script does not see loadstring's wrapper either.
    EXPECT_EQ(
        state.Eval("(function() local lines = 0 "
                   "debug.sethook(function() "
                   "  if debug.getinfo(2, 'S').source == '=loaded' then lines = lines + 1 end "
                   "end, 'l') "
                   "local f = loadstring('return L\"a\" .. 1', '=loaded') "
                   "local seen = lines local result = f() debug.sethook() "
                   "return seen, result, lines end)()"),
        "0,L\"a1\",1");
}

// The engine's compile runs no hook; the watchdog is asked between two
// pieces of the source it reads, so a compile that runs past the limit is
// stopped as a script would be: named by the script that asked for it, or
// by the chunk and the line read so far when no script did (a screen's
// script file). The chunk here holds two functions of 12,000 numbers of
// one hash chain each, one a line, which the engine would compile to the
// end.
TEST(LuaState, ACompilePastTheLimitIsStopped) {
    const std::string function =
        "local function f()\n" +
        support::ConstructorChunk(12000,
                                  [](int i) { return support::CollidingNumberText(i) + "\n"; }) +
        "\nend\n";
    const std::string chunk = function + function;
    // The limit the messages below state as "20 ms".
    constexpr int kLimitMs = 20;
    {
        SCOPED_TRACE("loadstring of a script");
        LuaTestState state;
        lua_State* L = state.L();
        lua_pushlstring(L, chunk.data(), chunk.size());
        lua_setglobal(L, "chunk");
        const std::string code = "local unused = 1\nreturn loadstring(chunk, '=numbers')";
        ASSERT_EQ(LuaLoadBuffer(L, code.data(), code.size(), "@scripts/compiles.lua"), 0);
        support::DrivenWatchdog watchdog(kLimitMs);
        // The compile inside loadstring is stopped like a running script, and the error names the
        // calling line.
        ASSERT_NE(LuaPCall(L, 0, 0, 0), 0);
        EXPECT_EQ(std::string(lua_tostring(L, -1)),
                  "scripts/compiles.lua:2: script ran for 20 ms without yielding or returning");
        lua_pop(L, 1);
    }
    {
        SCOPED_TRACE("a script file the game compiles");
        LuaTestState state;
        lua_State* L = state.L();
        support::DrivenWatchdog watchdog(kLimitMs);
        // With no script asking, LuaLoadBuffer itself returns LUA_ERRRUN, not a syntax code. The
        // line is however far the read got, hence the regex.
        ASSERT_EQ(LuaLoadBuffer(L, chunk.data(), chunk.size(), "@scripts/numbers.lua"), LUA_ERRRUN);
        const std::string error = lua_tostring(L, -1);
        EXPECT_TRUE(std::regex_match(
            error, std::regex("scripts/numbers\\.lua:[0-9]+: script ran for 20 ms without "
                              "yielding or returning")))
            << error;
        lua_pop(L, 1);
        // The next call of the game has its own time.
        EXPECT_EQ(state.Eval("1 + 1"), "2");
    }
    {
        SCOPED_TRACE("a script of the game's size is not stopped");
        LuaTestState state;
        // 2,000 numbers compile within the limit and load with status 0.
        const std::string small =
            support::ConstructorChunk(2000, [](int i) { return support::CollidingNumberText(i); });
        support::DrivenWatchdog watchdog(kLimitMs);
        EXPECT_EQ(LuaLoadBuffer(state.L(), small.data(), small.size(), "=small"), 0)
            << lua_tostring(state.L(), -1);
    }
}

// A table holds at most kLuaMaxTableKeys keys beside its list part, which
// bounds the one assignment that grows it (its keys may all share one
// chain of the engine's hash). The compiler keeps a function's constants
// in such a table: constants the source does not show (folded arithmetic)
// are refused there with a message of their own.
TEST(LuaState, TablesHoldABoundedNumberOfKeys) {
    LuaTestState state;
    const struct {
        const char* code;
        const char* expected;
    } cases[] = {
        {"local t = {} for i = 1, 32768 do t['k' .. i] = i end return t.k32768", "32768"},
        {"local t = {} for i = 1, 32769 do t['k' .. i] = i end", "error: not enough memory"},
        {"local t = {} for i = 1, 32768 do t[i + 0.5] = i end "
         "return pcall(function() t[0.25] = 0 end)",
         "false,not enough memory"},
        // The list part is not bounded by it.
        {"local t = {} for i = 1, 100000 do t[i] = i end return t[100000]", "100000"},
        {"local t = {} for i = 1, 32768 do t['k' .. i] = i end "
         "for i = 1, 100000 do t[i] = i end return t[100000], t.k1",
         "100000,1"},
    };
    // Each case runs inside a function. 32,768 string keys fit, and key 32,769 fails with "not
    // enough memory". Non-integer number keys count against the same bound, and the failure is
    // catchable by pcall. Integer keys from 1 upward go to the list part and do not count.
    for (const auto& c : cases)
        EXPECT_EQ(state.Eval("(function() " + std::string(c.code) + " end)()"), c.expected)
            << c.code;

    // 200 x 200 products and sums fold into 40,000 constants of one function.
    std::string folded = "return {";
    for (int a = 1; a <= 200; ++a) {
        for (int b = 1; b <= 200; ++b)
            folded += std::to_string(a) + " * 1000 + " + std::to_string(b) + ",";
    }
    folded += "}";
    lua_State* L = state.L();
    // Too many constants is a syntax status, and the regex matches the whole message.
    ASSERT_EQ(LuaLoadBuffer(L, folded.data(), folded.size(), "=folded"), LUA_ERRSYNTAX);
    EXPECT_TRUE(std::regex_match(
        std::string(lua_tostring(L, -1)),
        std::regex("folded:1: too many constants in one function \\(limit=32768\\)")))
        << lua_tostring(L, -1);
    lua_pop(L, 1);
    // The state still evaluates after the refused load.
    EXPECT_EQ(state.Eval("1 + 1"), "2");
}

// What DEVIATIONS.md says still differs from 5.0, held to what it says.
TEST(LuaState, ListedDifferencesFrom50) {
    LuaTestState state;
    const struct {
        const char* code;
        const char* expected;
    } cases[] = {
        {"local t = setmetatable({}, {__unm = function(a, b) return rawequal(a, b) end}) "
         "return -t",
         "true"},
        {"local zero = 0 local z = -0 return 1 / z", "inf"},
        {"local z = -0 return 1 / z", "-inf"},
        {"return select('#', gcinfo())", "1"},
        {"return pcall(error)", "false,nil"},
        {"local t = nil return t.x", "error: test:1: attempt to index local 't' (a nil value)"},
    };
    // Each case holds one listed behaviour. __unm gets its operand twice, so rawequal(a, b) is
    // true. Whether -0 keeps its sign depends on whether the function already holds the constant
    // 0. gcinfo returns one value, pcall(error) gives false and nil, and indexing nil names the
    // local.
    for (const auto& c : cases)
        EXPECT_EQ(state.Run(c.code) ? state.mResult : "error: " + state.mError, c.expected)
            << c.code;
}
