/*
 * Exercises the script host: a TScript sits in a real task list on a clock that only moves by
 * hand, runs Lua source and files (loose or inside a pack), and starts a returned function as a
 * coroutine that each task pass resumes once. Calls that arrive while that coroutine waits are
 * either made at once or handed to it through DeliverCall. Thread scripts from NewThread use their
 * owner's state and send their calls to the main state. Most tests push a sentinel first and check
 * the stack height afterwards, and read the log between Mark and LogSince. Errors from
 * metamethods, the run-time watchdog and the memory budget must each be logged as the script's
 * error.
 */
#include "framework/script/host/TScript.h"

#include "framework/core/files/TAssetScan.h"
#include "framework/core/files/TPackWriter.h"
#include "framework/core/tasks/TClock.h"
#include "framework/core/tasks/TTaskList.h"
#include "framework/script/engine/LuaState.h"
#include "framework/script/message/ScriptQueues.h"
#include "framework/script/message/TLuaMessage.h"
#include "framework/script/message/TMessage.h"
#include "framework/script/wrappers/TLuaObjectWrapper.h"

#include "framework/script/ScriptFixture.h"

#include <lauxlib.h>
#include <lua.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The next search starts one character after the last match, so matches may overlap: "aa" is found
// twice in "aaa". An empty part counts text.size() + 1 times.
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A script in a real task list on a clock that only moves by hand.
class ScriptTest : public ScriptFixture {
protected:
    // The script is given the clock before it joins the task list. The list deletes it in
    // TearDown, so the test never frees it itself.
    void SetUp() override {
        ScriptFixture::SetUp();
        mScript = new TScript;
        mScript->SetClock(&mClock);
        mTasks.AddTask(mScript);
        L = mScript->GetState();
        ASSERT_NE(L, nullptr);
    }
    // The tasks, and the script's state with them, go before the fixture's own teardown runs.
    void TearDown() override {
        mTasks.DeleteAll();
        ScriptFixture::TearDown();
    }

    // A failed run stops the test and prints the source.
    void Run(const char* source) { ASSERT_TRUE(mScript->DoLuaString(source)) << source; }
    double Number(const char* name) { return mScript->GetGlobalNumber(name); }
    // One pass runs every task once with an argument of 0, and the clock never moves on its own.
    void Pass() { mTasks.RunAll(0); }

    TClock mClock;
    TTaskList mTasks;
    TScript* mScript = nullptr;
    lua_State* L = nullptr;
};

TEST_F(ScriptTest, Constructor_LeavesTheTaskSuspendedAndSetsTheStateUp) {
    EXPECT_TRUE(mScript->IsSuspended());
    EXPECT_TRUE(mScript->OwnsState());
    EXPECT_EQ(TScript::FromState(L), mScript);
    // These globals must be functions on a state that nothing has run yet.
    for (const char* name : {"_ALERT", "DebugOut", "toparams", "DumpTable", "_Internal_DumpEntry",
                             "_Internal_DumpTable"}) {
        lua_getglobal(L, name);
        EXPECT_TRUE(lua_isfunction(L, -1)) << name;
        lua_pop(L, 1);
    }
    // Nothing to run: a pass leaves it alone.
    Pass();
    EXPECT_TRUE(mScript->IsSuspended());
    EXPECT_EQ(lua_gettop(L), 0);
}

// With n = 3 the table gives 1, nil and 'x', and the fourth target d stays nil. select('#', ...)
// counts the results directly.
TEST_F(ScriptTest, ToParams_GivesTheElementsAsResults) {
    Run("a, b, c, d = toparams({1, nil, 'x', n = 3})");
    EXPECT_EQ(Number("a"), 1.0);
    EXPECT_TRUE(mScript->GetGlobalString("b").IsEmpty());
    EXPECT_STREQ(mScript->GetGlobalString("c").CStr(), "x");
    Run("e = d == nil and 1 or 0; n = select('#', toparams({})); m = select('#', toparams({1, "
        "2}))");
    EXPECT_EQ(Number("e"), 1.0);
    EXPECT_EQ(Number("n"), 0.0);
    EXPECT_EQ(Number("m"), 2.0);
    // Taking the 5,000th result shows that a large table is given back whole.
    Run("big = {} for i = 1, 5000 do big[i] = i end; last = select(5000, toparams(big))");
    EXPECT_EQ(Number("last"), 5000.0);
}

TEST_F(ScriptTest, DumpTable_HandsDebugOutTheEntriesIndented) {
    // DebugOut is replaced so each dump's text lands in 'dumped' and can be copied into a global.
    Run("function DebugOut(s) dumped = s end\n"
        "DumpTable({a = 1})\n"
        "flat = dumped\n"
        "DumpTable({t = {x = 'y'}})\n"
        "nested = dumped\n"
        "DumpTable({a = {b = {c = {d = {e = {f = {g = 1}}}}}}})\n"
        "deep = dumped");
    EXPECT_STREQ(mScript->GetGlobalString("flat").CStr(), "Dump Table: \na -> 1\n");
    EXPECT_STREQ(mScript->GetGlobalString("nested").CStr(), "Dump Table: \nt -> {\n  x -> y\n}\n");
    std::string deep = mScript->GetGlobalString("deep").ToStd();
    // Past a certain depth, the next table's contents print as "..." with one deeper indent.
    EXPECT_NE(deep.find("          f -> {\n            ...\n          }\n"), std::string::npos)
        << deep;
}

TEST_F(ScriptTest, DoLuaString_ErrorsAreLoggedWithTheirPhaseAndHandedOn) {
    struct Case {
        const char* source;
        const char* phase;
        const char* text;
    } cases[] = {
        {"x = = 1", "parsing", "unexpected symbol"},
        {"error('boom')", "running", "boom"},
        {"local t = nil; t.x = 1", "running", "attempt to index"},
    };
    // Once a global LuaErrorMessage function exists, each error text is also passed to it.
    Run("function LuaErrorMessage(m) handed = m end");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        size_t mark = Mark();
        // The number 7 is a sentinel: after a failure the stack must be back at one entry.
        lua_pushnumber(L, 7);
        EXPECT_FALSE(mScript->DoLuaString(c.source));
        EXPECT_EQ(lua_gettop(L), 1) << "the stack is back at its height";
        lua_pop(L, 1);
        std::string log = LogSince(mark);
        // The log line names the phase, "parsing" or "running", followed by the source itself.
        std::string when = std::string("\n\twhen ") + c.phase + " " + c.source;
        EXPECT_NE(log.find("DoLuaString Lua Error: "), std::string::npos) << log;
        EXPECT_NE(log.find(when), std::string::npos) << log;
        EXPECT_NE(log.find(c.text), std::string::npos) << log;
        std::string handed = mScript->GetGlobalString("handed").ToStd();
        EXPECT_EQ(handed.find("Lua Error: "), 0u) << handed;
        EXPECT_NE(handed.find(std::string("\n\twhen ") + c.phase), std::string::npos) << handed;
    }
}

// The error handler gives its message back, so a run error reaches the
// "when running" line with its text instead of as nil.
TEST_F(ScriptTest, DoLuaString_RunErrorKeepsItsMessageThroughTheHandler) {
    size_t mark = Mark();
    EXPECT_FALSE(mScript->DoLuaString("error('lost?')"));
    std::string log = LogSince(mark);
    EXPECT_NE(log.find("Lua error: [string \"error('lost?')\"]:1: lost?"), std::string::npos)
        << log;
    EXPECT_NE(log.find("]:1: lost?\n\twhen running error('lost?')"), std::string::npos) << log;
    // Without a handler function the message is stored in the global.
    std::string stored = mScript->GetGlobalString("LuaErrorMessage").ToStd();
    EXPECT_NE(stored.find("lost?\n\twhen running"), std::string::npos) << stored;
}

TEST_F(ScriptTest, DoLuaString_ResultsAndLength) {
    // The third argument is the result count; 2 leaves both returned values on the stack.
    EXPECT_TRUE(mScript->DoLuaString("return 1, 2", TScript::kWholeSource, 2));
    ASSERT_EQ(lua_gettop(L), 2);
    EXPECT_EQ(lua_tonumber(L, 1), 1.0);
    EXPECT_EQ(lua_tonumber(L, 2), 2.0);
    lua_settop(L, 0);
    EXPECT_TRUE(mScript->DoLuaString("return 5"));
    EXPECT_EQ(lua_gettop(L), 0) << "a result count of 0 drops the one result";
    // A length of 8 runs only "cut = 12", so cut is 12. A length past the end, such as 1,000, runs
    // the whole string.
    EXPECT_TRUE(mScript->DoLuaString("cut = 12345", 8));
    EXPECT_EQ(Number("cut"), 12.0);
    EXPECT_TRUE(mScript->DoLuaString("whole = 3", 1000));
    EXPECT_EQ(Number("whole"), 3.0);
    // LUA_PATH is set before each run, so the chunk can read it.
    EXPECT_TRUE(mScript->DoLuaString("path = LUA_PATH"));
    EXPECT_STREQ(mScript->GetGlobalString("path").CStr(), "assets/?;?;../?;../../?");
}

TEST_F(ScriptTest, DoFile_MissingFileIsSilentAndLeavesTheStack) {
    lua_pushnumber(L, 1);
    size_t mark = Mark();
    // The empty name, a missing file and a name with the "::" prefix all return false without
    // logging anything.
    for (const char* name : {"", "scripts/none.lua", "::nowhere/none.lua"}) {
        EXPECT_FALSE(mScript->DoFile(name)) << name;
    }
    EXPECT_EQ(LogSince(mark), "");
    EXPECT_EQ(lua_gettop(L), 1);
}

// The three files are a chunk that runs, one with a syntax error and one that raises an error at
// run time.
TEST_F(ScriptTest, DoFile_RunsAFileAndReportsBrokenOnes) {
    Write("assets/scripts/ok.lua", "ran = (ran or 0) + 1; return {}");
    Write("assets/scripts/broken.lua", "x = = 1");
    Write("assets/scripts/fails.lua", "error('inside')");
    ScanAssetFolder("assets", "");
    lua_pushnumber(L, 1);
    EXPECT_TRUE(mScript->DoFile("scripts/ok.lua"));
    EXPECT_EQ(Number("ran"), 1.0);
    // Only a returned function starts a coroutine; a returned table is dropped.
    EXPECT_TRUE(mScript->IsSuspended()) << "a chunk that returns a table starts nothing";
    size_t mark = Mark();
    EXPECT_FALSE(mScript->DoFile("scripts/broken.lua"));
    EXPECT_NE(LogSince(mark).find("Lua error: "), std::string::npos) << LogSince(mark);
    EXPECT_NE(LogSince(mark).find("broken.lua"), std::string::npos) << LogSince(mark);
    mark = Mark();
    EXPECT_FALSE(mScript->DoFile("scripts/fails.lua"));
    // The run failure is logged with its path and code 1, and the sentinel stays alone on the
    // stack throughout.
    EXPECT_NE(LogSince(mark).find("Failed to run script scripts/fails.lua: 1"), std::string::npos)
        << LogSince(mark);
    EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(ScriptTest, DoFile_RunsAFileInsideAPack) {
    // The "packed" folder is removed once the pack is written, so the script can only be found
    // inside the pack. L"w" .. 1 gives "w1", and 6 & 3 gives 2 (binary 110 & 011 = 010).
    std::string source = Write("packed/scripts/inpack.lua", "frompack = L\"w\" .. 1; n = 6 & 3");
    std::vector<TPackSource> sources{{"scripts/inpack.lua", source.c_str()}};
    TString error;
    std::filesystem::create_directories("assets");
    ASSERT_TRUE(WritePackFile("assets/test.nbp", sources, error)) << error.CStr();
    std::filesystem::remove_all("packed");
    ASSERT_TRUE(LoadPack(GetNameTable(), "::assets/test.nbp"));
    EXPECT_TRUE(mScript->DoFile("scripts/inpack.lua"));
    EXPECT_STREQ(mScript->GetGlobalString("frompack").CStr(), "w1");
    EXPECT_EQ(Number("n"), 2.0);
}

TEST_F(ScriptTest, ReturnedFunction_RunsAsTheCoroutineOncePerPass) {
    // Run starts the returned function at once, up to its first yield, so steps is already 1.
    Run("return function() steps = 1; coroutine.yield(); steps = 2; coroutine.yield(); "
        "steps = 3 end");
    EXPECT_EQ(Number("steps"), 1.0);
    EXPECT_TRUE(mScript->InCoroutine());
    EXPECT_FALSE(mScript->IsSuspended());
    Pass();
    EXPECT_EQ(Number("steps"), 2.0);
    EXPECT_TRUE(mScript->InCoroutine());
    // Each pass resumes the coroutine once. When the function returns, the script is suspended but
    // stays in the task list, and later passes change nothing.
    Pass();
    EXPECT_EQ(Number("steps"), 3.0);
    EXPECT_FALSE(mScript->InCoroutine());
    EXPECT_TRUE(mScript->IsSuspended());
    EXPECT_TRUE(mTasks.Contains(mScript));
    Pass();
    EXPECT_EQ(Number("steps"), 3.0);
    EXPECT_EQ(lua_gettop(L), 0);
    // A function that ends at once leaves nothing to resume.
    Run("return function() quick = 1 end");
    EXPECT_EQ(Number("quick"), 1.0);
    EXPECT_TRUE(mScript->IsSuspended());
}

TEST_F(ScriptTest, FileReturningAFunction_StartsItAsTheCoroutine) {
    Write("assets/scripts/screen.lua",
          "return function() while true do waits = (waits or 0) + 1; coroutine.yield() end end");
    ScanAssetFolder("assets", "");
    EXPECT_TRUE(mScript->DoFile("scripts/screen.lua"));
    // The file's function runs once on load and once on each of the two passes: 1, 2, 3.
    EXPECT_EQ(Number("waits"), 1.0);
    Pass();
    Pass();
    EXPECT_EQ(Number("waits"), 3.0);
    EXPECT_TRUE(mScript->InCoroutine());
}

TEST_F(ScriptTest, CallWhileSuspended_IsWrappedAndKeepsSixArguments) {
    // 'arg' is the vararg table, and its n field counts the arguments that arrived.
    Run("function record(...) got = arg.n; a6 = arg[6]; a7 = arg[7] end");
    Run("return function() coroutine.yield() end");
    ASSERT_TRUE(mScript->InCoroutine());
    lua_getglobal(L, "record");
    for (int i = 1; i <= 7; ++i) {
        lua_pushnumber(L, i);
    }
    // With zero results asked for while the coroutine waits, the call is wrapped. Only six of the
    // seven arguments survive, so got is 6 and a7 stays nil.
    EXPECT_EQ(mScript->RunFunction(7, 0), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(Number("a6"), 6.0);
    EXPECT_TRUE(mScript->GetGlobalString("a7").IsEmpty()) << "the seventh is lost";
    EXPECT_EQ(Number("got"), 6.0);
    // A call for two results is not wrapped.
    lua_getglobal(L, "record");
    for (int i = 1; i <= 7; ++i) {
        lua_pushnumber(L, i);
    }
    // Asking for two results skips the wrapping, so all seven arguments arrive. The two results
    // are left on the stack even though record returns nothing.
    EXPECT_EQ(mScript->RunFunction(7, 2), 0);
    EXPECT_EQ(lua_gettop(L), 2);
    EXPECT_EQ(Number("a7"), 7.0);
    lua_settop(L, 0);
    EXPECT_TRUE(mScript->InCoroutine()) << "the coroutine still waits";
}

// A host that hands wrapped calls to its coroutine, as the window script
// does: the coroutine calls the closure and yields its result back.
class HandingScript : public TScript {
protected:
    // The wrapped closure is on top of the stack. A nil is pushed under it, so Resume(2) gives the
    // coroutine (nil, closure), which its "local m, f = coroutine.yield(...)" takes apart. Success
    // is a resume code of 0.
    bool DeliverCall() override {
        lua_State* L = GetMainState();
        lua_pushnil(L);
        lua_insert(L, -2);
        return Resume(2) == 0;
    }
};

TEST_F(ScriptFixture, CallHandedToTheCoroutine_ComesBackAsItsResult) {
    auto* script = new HandingScript;
    TTaskList tasks;
    tasks.AddTask(script);
    lua_State* L = script->GetState();
    // The coroutine calls each closure it is handed and yields the result back as gYieldResult.
    // That makes double(21) come back as 42 on the main stack.
    ASSERT_TRUE(script->DoLuaString("function double(x) return x * 2 end\n"
                                    "return function()\n"
                                    "  while true do\n"
                                    "    local m, f = coroutine.yield(gYieldResult)\n"
                                    "    if f then gYieldResult = f() end\n"
                                    "  end\n"
                                    "end"));
    ASSERT_TRUE(script->InCoroutine());
    lua_getglobal(L, "double");
    lua_pushnumber(L, 21);
    EXPECT_EQ(script->RunFunction(1, 1), 0);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(lua_tonumber(L, 1), 42.0);
    lua_settop(L, 0);
    // A closure that fails kills the coroutine: logged, and the call is
    // then made at once, failing there too.
    ASSERT_TRUE(script->DoLuaString("function bad() error('in closure') end"));
    size_t mark = Mark();
    lua_getglobal(L, "bad");
    // The closure's error kills the coroutine and is logged as a resume error. The call is then
    // made directly, fails there too, and RunFunction returns nonzero.
    EXPECT_NE(script->RunFunction(0, 1), 0);
    lua_settop(L, 0);
    std::string log = LogSince(mark);
    EXPECT_NE(log.find("lua_resume ERROR: "), std::string::npos) << log;
    EXPECT_NE(log.find("in closure"), std::string::npos) << log;
    EXPECT_FALSE(script->InCoroutine());
    tasks.RunAll(0);
    EXPECT_TRUE(script->IsSuspended());
}

TEST_F(ScriptTest, CoroutineThatFailsWhileCallsWait_IsLoggedAndSuspends) {
    Run("function later() called = (called or 0) + 1 end");
    Run("return function() coroutine.yield(); error('coroutine broke') end");
    // Calls arrive while it waits; the plain host makes them at once.
    for (int i = 0; i < 3; ++i) {
        lua_getglobal(L, "later");
        EXPECT_EQ(mScript->RunFunction(0, 0), 0);
    }
    EXPECT_EQ(Number("called"), 3.0);
    size_t mark = Mark();
    // This pass resumes the coroutine into its error. The failure is logged, the script suspends,
    // and the stack ends empty.
    Pass();
    std::string log = LogSince(mark);
    EXPECT_NE(log.find("lua_resume ERROR: "), std::string::npos) << log;
    EXPECT_NE(log.find("coroutine broke"), std::string::npos) << log;
    EXPECT_TRUE(mScript->IsSuspended());
    EXPECT_FALSE(mScript->InCoroutine());
    EXPECT_EQ(lua_gettop(L), 0);
    // The state stays usable, and a new coroutine can start.
    Run("return function() coroutine.yield() end");
    EXPECT_TRUE(mScript->InCoroutine());
}

TEST_F(ScriptTest, Resume_WithoutACoroutineFailsAndSaysSo) {
    size_t mark = Mark();
    // With no coroutine, Resume returns nonzero, logs a resume error and leaves the stack as it
    // was.
    EXPECT_NE(mScript->Resume(0), 0);
    EXPECT_NE(LogSince(mark).find("lua_resume ERROR: "), std::string::npos);
    EXPECT_EQ(lua_gettop(L), 0);
}

// A native function that the coroutine calls tries to resume it.
int ResumeFromInside(lua_State* L) {
    // Returns two results to the script: Resume's code as a number, then Step's boolean.
    TScript* script = TScript::FromState(L);
    lua_pushnumber(L, script->Resume(0));
    lua_pushboolean(L, script->Step());
    return 2;
}

TEST_F(ScriptTest, ResumeFromInsideTheCoroutine_IsRefusedAndLeavesItRunning) {
    mScript->RegisterFunction("ResumeFromInside", ResumeFromInside);
    size_t mark = Mark();
    // The locals a, b and c are set before the native call and summed after it. A sum of 6 shows
    // the running frame came through the refused resume intact.
    Run("return function() local a, b, c = 1, 2, 3; code = ResumeFromInside(); "
        "sum = a + b + c; coroutine.yield(); after = 1 end");
    // Code 1 is the refused resume, and the logged reason says the coroutine is not suspended.
    EXPECT_EQ(Number("code"), 1.0);
    EXPECT_EQ(Number("sum"), 6.0);
    EXPECT_NE(LogSince(mark).find("lua_resume ERROR: cannot resume non-suspended coroutine"),
              std::string::npos)
        << LogSince(mark);
    EXPECT_TRUE(mScript->InCoroutine());
    Pass();
    EXPECT_EQ(Number("after"), 1.0);
}

TEST_F(ScriptTest, RunFunction_FailureForManyResultsIsLogged) {
    Run("function fails() error('no') end");
    lua_getglobal(L, "fails");
    size_t mark = Mark();
    // Asking for three results from a failing function returns 1 and logs the count and the code.
    // The error object stays on the stack.
    EXPECT_EQ(mScript->RunFunction(0, 3), 1);
    EXPECT_NE(LogSince(mark).find(
                  "TScript::RunFunction failure. Too many return results? (3, FAILURE CODE 1)"),
              std::string::npos)
        << LogSince(mark);
    EXPECT_EQ(lua_gettop(L), 1) << "the error object is left";
    lua_settop(L, 0);
}

TEST_F(ScriptTest, NewThread_RunsItsFunctionStepByStepAndCallsRunOnTheMainState) {
    Run("function walk() steps = 1; coroutine.yield(); steps = 2 end");
    // The thread's state differs from L but belongs to the owner, so OwnsState is false.
    TScript* thread = mScript->NewThread();
    ASSERT_NE(thread, nullptr);
    thread->SetClock(&mClock);
    mTasks.AddTask(thread);
    lua_State* T = thread->GetState();
    EXPECT_NE(T, L);
    EXPECT_FALSE(thread->OwnsState());
    EXPECT_TRUE(thread->IsSuspended());
    // walk is pushed on the thread's stack, and Delay(0, true) with one pass starts it there, up
    // to its yield.
    lua_getglobal(T, "walk");
    thread->Delay(0, true);
    Pass();
    EXPECT_EQ(Number("steps"), 1.0);
    EXPECT_TRUE(thread->InCoroutine());
    // A call made while the thread waits runs on the main state.
    EXPECT_TRUE(thread->DoLuaString("fromthread = 1"));
    // A call made while the thread waits runs on the main state, yet its single result is left on
    // the thread's stack.
    EXPECT_TRUE(thread->DoLuaString("return 9", TScript::kWholeSource, 1));
    EXPECT_EQ(lua_tonumber(T, -1), 9.0);
    lua_pop(T, 1);
    Pass();
    EXPECT_EQ(Number("steps"), 2.0);
    EXPECT_EQ(Number("fromthread"), 1.0);
    EXPECT_FALSE(thread->InCoroutine());
    EXPECT_TRUE(thread->IsSuspended());
}

// A thread script's coroutine that failed leaves its thread dead; the next
// coroutine a call starts runs on a fresh one, as a main script's does.
TEST_F(ScriptTest, NewThread_StartsAFreshCoroutineAfterOneFailed) {
    Run("function broken() return function() error('broken at once') end end "
        "function failsLater() return function() coroutine.yield() error('later') end end "
        "function walk() return function() steps = 1; coroutine.yield(); steps = 2 end end");
    TScript* thread = mScript->NewThread();
    ASSERT_NE(thread, nullptr);
    thread->SetClock(&mClock);
    mTasks.AddTask(thread);
    const size_t mark = Mark();
    for (const char* first : {"broken", "failsLater"}) {
        SCOPED_TRACE(first);
        // The state is fetched again after each failure, because a failed coroutine's thread is
        // dead and the next one runs on a fresh one.
        lua_State* T = thread->GetState();
        lua_getglobal(T, first);
        EXPECT_EQ(thread->RunFunction(0, 1), 0);
        lua_settop(thread->GetState(), 0);
        // Three passes let failsLater get past its yield and reach its error.
        for (int pass = 0; pass < 3; ++pass) {
            Pass();
        }
        EXPECT_FALSE(thread->InCoroutine());
        EXPECT_TRUE(thread->CoroutineFailed());
        EXPECT_TRUE(thread->IsSuspended());

        Run("steps = 0");
        T = thread->GetState();
        lua_getglobal(T, "walk");
        EXPECT_EQ(thread->RunFunction(0, 1), 0);
        lua_settop(thread->GetState(), 0);
        EXPECT_EQ(Number("steps"), 1.0);
        EXPECT_TRUE(thread->InCoroutine());
        EXPECT_FALSE(thread->CoroutineFailed());
        Pass();
        EXPECT_EQ(Number("steps"), 2.0);
        EXPECT_FALSE(thread->InCoroutine());
        EXPECT_FALSE(thread->CoroutineFailed());
    }
    const std::string log = LogSince(mark);
    // No pass may try to resume the dead thread, which would log "cannot resume".
    EXPECT_EQ(log.find("cannot resume"), std::string::npos) << log;
}

TEST(ScriptThread, OutlivingItsStateNoLongerTouchesIt) {
    auto* owner = new TScript;
    TScript* thread = owner->NewThread();
    ASSERT_NE(thread, nullptr);
    lua_State* T = thread->GetState();
    // A queued wrapper anchors a value in the thread's state, and the owner is then deleted
    // underneath both.
    lua_pushlightuserdata(T, nullptr);
    thread->QueueRelease(new TLuaObjectWrapper(T));
    delete owner;
    // With the state gone, every call refuses: GetState is null, runs and NewThread fail, Resume
    // is nonzero, Step returns true, and the script stays suspended.
    EXPECT_EQ(thread->GetState(), nullptr);
    EXPECT_FALSE(thread->DoLuaString("x = 1"));
    EXPECT_FALSE(thread->DoFile("x.lua"));
    EXPECT_EQ(thread->NewThread(), nullptr);
    EXPECT_NE(thread->Resume(0), 0);
    EXPECT_TRUE(thread->Step());
    EXPECT_TRUE(thread->IsSuspended());
    delete thread;
}

TEST_F(ScriptTest, Globals_AreReadAndWrittenWithoutMovingTheStack) {
    // The pushed 1 must stay the only entry through every global read and write.
    lua_pushnumber(L, 1);
    mScript->SetGlobalString("s", "text");
    mScript->SetGlobalNumber("n", 2.5);
    EXPECT_STREQ(mScript->GetGlobalString("s").CStr(), "text");
    EXPECT_EQ(mScript->GetGlobalNumber("n"), 2.5);
    // A number global reads back as the string "2.5". An absent one reads as empty or as 0.
    EXPECT_STREQ(mScript->GetGlobalString("n").CStr(), "2.5");
    EXPECT_TRUE(mScript->GetGlobalString("absent").IsEmpty());
    EXPECT_EQ(mScript->GetGlobalNumber("absent"), 0.0);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);
    // A wide-string literal reads back as an ordinary string.
    Run("w = L\"wide\"");
    EXPECT_STREQ(mScript->GetGlobalString("w").CStr(), "wide");
}

TEST_F(ScriptTest, Pops_TakeTheTopValue) {
    EXPECT_TRUE(
        mScript->DoLuaString("return 'x', 3, {1, 0.5, 0.25}, {0.5}", TScript::kWholeSource, 4));
    // Pops take the top value, so the results come off in reverse order. {0.5} fills red and
    // leaves the missing components 0.
    TColor partial = mScript->PopColor();
    EXPECT_EQ(partial, TColor(0.5f, 0, 0, 0));
    TColor color = mScript->PopColor();
    EXPECT_EQ(color, TColor(1, 0.5f, 0.25f, 0));
    EXPECT_EQ(mScript->PopNumber(), 3.0);
    EXPECT_STREQ(mScript->PopString().CStr(), "x");
    EXPECT_EQ(lua_gettop(L), 0);
    // Popping an empty stack gives 0 and leaves the height at 0.
    EXPECT_EQ(mScript->PopNumber(), 0.0) << "an empty stack gives the default";
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptTest, QueuedWrappers_GoWhenTheNextCallBegins) {
    // The table is the only value in a weak-valued table, so just an anchor from the host keeps it
    // alive.
    Run("weak = setmetatable({}, {__mode = 'v'}); weak[1] = {}");
    lua_getglobal(L, "weak");
    lua_rawgeti(L, -1, 1);
    lua_remove(L, -2);
    // The TLuaTable anchors the table and is queued for release rather than deleted, so the anchor
    // survives the full collection below.
    mScript->QueueRelease(new TLuaTable(L));
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_getglobal(L, "weak");
    lua_rawgeti(L, -1, 1);
    EXPECT_TRUE(lua_istable(L, -1)) << "held until the next call begins";
    lua_settop(L, 0);
    // Run begins a call, which releases the queued wrapper. collectgarbage can then take the
    // table, and kept becomes 0.
    Run("collectgarbage(); kept = weak[1] and 1 or 0");
    EXPECT_EQ(Number("kept"), 0.0);
}

// The game's own calls into a script's state (reading and setting globals,
// the search path before every run, the message queues, fields of a
// script's table) go through the script's metamethods: one of a mod's
// "strict globals" guards that raises is the script's error, logged in one
// line, and the game and the state go on.
TEST_F(ScriptTest, HostileMetamethods_AreTheScriptsErrorNotTheGames) {
    // LUA_PATH and the two queues are set to nil or fresh tables so the host's writes hit absent
    // keys, which is when __newindex runs. Every global read, global write and field read of T
    // raises an error.
    const char* const strict =
        "LUA_PATH = nil; gMessageQueue = {}; gCommandQueue = {};"
        "T = setmetatable({}, {__index = function(t, k) error('strict field ' .. k) end});"
        "setmetatable(_G, {__index = function(t, k) error('strict read ' .. k) end,"
        "  __newindex = function(t, k, v) error('strict write ' .. k) end})";
    const struct {
        const char* what;
        std::function<void(TScript&, lua_State*)> call;
        const char* logged;
        // Most cases log one error. The TLuaTable case logs two, one for each failed lookup,
        // GetNumber and GetNumberAtIndex.
        size_t lines = 1;
    } cases[] = {
        {"GetGlobalNumber",
         [](TScript& s, lua_State*) { EXPECT_EQ(s.GetGlobalNumber("gQuitVerifyActive"), 0.0); },
         "strict read gQuitVerifyActive"},
        {"GetGlobalString",
         [](TScript& s, lua_State*) { EXPECT_TRUE(s.GetGlobalString("missing").IsEmpty()); },
         "strict read missing"},
        {"SetGlobalString", [](TScript& s, lua_State*) { s.SetGlobalString("gReturnValue", "ok"); },
         "strict write gReturnValue"},
        {"SetGlobalNumber", [](TScript& s, lua_State*) { s.SetGlobalNumber("fresh", 1); },
         "strict write fresh"},
        {"RegisterFunction",
         [](TScript& s, lua_State*) { s.RegisterFunction("Native", [](lua_State*) { return 0; }); },
         "strict write Native"},
        {"DoLuaString sets the search path",
         [](TScript& s, lua_State*) { EXPECT_TRUE(s.DoLuaString("return 1")); },
         "strict write LUA_PATH"},
        {"QueueScriptMessage",
         [](TScript& s, lua_State*) { EXPECT_FALSE(QueueScriptMessage(s, new TMessage(1, "m"))); },
         "strict write gMessageToQueue"},
        {"QueueScriptCommand",
         [](TScript& s, lua_State* state) {
             // The pushed C function becomes the command's wrapped value.
             lua_pushcfunction(state, [](lua_State*) { return 0; });
             TLuaFunction command(state);
             EXPECT_FALSE(QueueScriptCommand(s, command));
         },
         "strict write gMessageCommand"},
        {"TLuaTable field",
         [](TScript&, lua_State* state) {
             // T is read with rawget so that the strict __index on _G is not triggered before the
             // table wrapper is made.
             lua_pushvalue(state, LUA_GLOBALSINDEX);
             lua_pushliteral(state, "T");
             lua_rawget(state, -2);
             lua_remove(state, -2);
             TLuaTable table(state);
             EXPECT_EQ(table.GetNumber("width", 5), 5);
             EXPECT_EQ(table.GetNumberAtIndex(1, 6), 6);
         },
         "strict field width", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh script, so one case's metatables cannot carry into the next.
        TScript script;
        lua_State* state = script.GetState();
        ASSERT_TRUE(script.DoLuaString(strict));
        const size_t mark = Mark();
        lua_pushnumber(state, 7);
        c.call(script, state);
        EXPECT_EQ(lua_gettop(state), 1) << "the stack is back at its height";
        EXPECT_EQ(lua_tonumber(state, -1), 7);
        const std::string log = LogSince(mark);
        // One line, the script's error: it names the chunk and line.
        const size_t at = log.find(std::string("]:1: ") + c.logged);
        EXPECT_NE(at, std::string::npos) << log;
        // If the message was missing, 0 avoids taking rfind over npos. Otherwise the check looks
        // only at the start of the line holding the message.
        const size_t lineStart = at == std::string::npos ? 0 : log.rfind('\n', at) + 1;
        EXPECT_NE(log.substr(lineStart, at - lineStart).find("Lua error: [string \"LUA_PATH"),
                  std::string::npos)
            << log;
        EXPECT_EQ(Occurrences(log, "Lua error: "), c.lines) << log;
        EXPECT_EQ(log.find("PANIC"), std::string::npos) << log;
        // The state still runs the script.
        EXPECT_TRUE(script.DoLuaString("rawset(_G, 'after', 2)"));
        lua_pushliteral(state, "after");
        lua_rawget(state, LUA_GLOBALSINDEX);
        EXPECT_EQ(lua_tonumber(state, -1), 2);
        lua_settop(state, 0);
    }
}

// A metamethod that never returns, met by the game's own assignment, is
// stopped by the watchdog like any script, and the stop is the script's
// error: the game's call goes on.
TEST_F(ScriptTest, HostileMetamethods_ThatLoopAreStoppedAndTheGameGoesOn) {
    // The 200 ms limit applies to the run below. LuaNoteProgress first starts its count afresh.
    LuaSetRunLimit(200);
    LuaNoteProgress();
    Run("LUA_PATH = nil; setmetatable(_G, {__newindex = function(t, k, v) "
        "if k == 'LUA_PATH' then while true do end end rawset(t, k, v) end})");
    const size_t mark = Mark();
    // The looping __newindex meets the host's own LUA_PATH assignment. The watchdog stops it, and
    // DoLuaString still reports success. The limit is set back to 0 so later tests run without it.
    EXPECT_TRUE(mScript->DoLuaString("return 1"));
    LuaSetRunLimit(0);
    const std::string log = LogSince(mark);
    EXPECT_NE(log.find("Script stopped: "), std::string::npos) << log;
    EXPECT_NE(log.find("Lua error: "), std::string::npos) << log;
    EXPECT_NE(log.find("script ran for 200 ms without yielding or returning"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("PANIC"), std::string::npos) << log;
    EXPECT_EQ(lua_gettop(L), 0);
}

// A script that took its whole memory budget leaves no room for what the
// game stores for it (wrappers' anchors, message objects): the store fails
// as the script's memory error, nothing leaks, and the state goes on.
TEST_F(ScriptTest, StoresAtTheMemoryBudget_FailAsTheScriptsError) {
    // The budget is set only while this state is made, then cleared so later states get none.
    LuaSetMemoryBudget(size_t{4} << 20);
    TScript script;
    LuaSetMemoryBudget(0);
    lua_State* state = script.GetState();
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(script.DoLuaString(
        "gKeep = false local l pcall(function() while true do l = {l} end end) gKeep = l"));
    const size_t mark = Mark();
    std::vector<std::unique_ptr<TLuaObjectWrapper>> wrappers;
    size_t refused = 0;
    // At most 4,096 wrappers are made, stopping at the first one that cannot be anchored. Exactly
    // one is refused.
    for (int i = 0; i < 4096 && refused == 0; ++i) {
        lua_pushnumber(state, i);
        wrappers.push_back(std::make_unique<TLuaObjectWrapper>(state));
        refused += wrappers.back()->IsAnchored() ? 0 : 1;
    }
    EXPECT_EQ(refused, 1u) << "the registry could not grow for ever";
    // A message object that cannot be made lets its message go.
    for (int i = 0; i < 4096; ++i) {
        PushMessageObject(state, new TMessage(i, "at the budget"));
        // A nil in place of the object means it could not be made, and its message is let go.
        const bool made = !lua_isnil(state, -1);
        lua_pop(state, 1);
        if (!made)
            break;
    }
    EXPECT_EQ(lua_gettop(state), 0);
    const std::string log = LogSince(mark);
    EXPECT_NE(log.find("Lua error: not enough memory"), std::string::npos) << log;
    EXPECT_EQ(log.find("PANIC"), std::string::npos) << log;
    // Dropping the wrappers and gKeep frees the budget again, so a collection succeeds and the
    // state runs once more.
    wrappers.clear();
    lua_pushnil(state);
    lua_setfield(state, LUA_GLOBALSINDEX, "gKeep");
    EXPECT_TRUE(LuaCollectGarbage(state));
    EXPECT_TRUE(script.DoLuaString("after = 3"));
    EXPECT_EQ(script.GetGlobalNumber("after"), 3.0);
}

} // namespace
