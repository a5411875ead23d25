#pragma once

#include "platform/time/ThreadRunTime.h"

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <type_traits>

struct lua_State;
typedef int (*lua_CFunction)(lua_State*);

// The one way the framework opens and feeds a Lua state. The engine is the
// stock Lua 5.1 library; what makes it the framework's dialect (per-type
// tables, the 5.0 library behaviour the scripts rely on, the string-library
// additions, wide strings, the source translator) is put around it here, so
// the script host, animation scripts and window scripts all run the same
// engine. The caller owns the state and closes it with lua_close.

// A new state: memory through realloc and free, a panic function that
// writes the error to stderr and the debug log and ends the process with
// exit code 1 (through the platform's process control), the stock
// libraries that a game script may use (base with coroutines, table,
// string, math; not the 5.1 package library) and the dialect layer. A
// script from the assets folder reaches no files but through the
// framework's loader, no processes and no debugger. Null when the state
// cannot be made.
lua_State* LuaOpenState();

// Adds the stock io, os and debug libraries (os.exit through the process
// control) to a state, for tools that run scripts for their own use (and
// for tests that inspect the engine). False, with a log line, on failure.
bool LuaOpenToolLibraries(lua_State* L);

// Compiles a chunk like luaL_loadbuffer and leaves its function on the
// stack (status 0), or an error text (LUA_ERRSYNTAX, LUA_ERRMEM). Source
// text passes through the dialect translator first (a first line starting
// with '#' is skipped, its line still counted). A precompiled chunk (one
// that begins with the engine's signature byte) is refused with
// LUA_ERRSYNTAX and a log line: forged bytecode reads and writes memory at
// will. Loading runs no debug hook. The compile is one call of the game into
// the state (part of the caller's, when a script asked for it): the
// watchdog is asked between pieces of the source, and a compile past the
// limit is stopped with its error (LUA_ERRRUN) and log line. chunkName is
// the name shown in messages ("@file", "=name" or the source itself); null
// names the chunk "?".
int LuaLoadBuffer(lua_State* L, const char* text, size_t size, const char* chunkName);

// LuaLoadBuffer that also takes the engine's precompiled form, for code
// the framework compiled itself from text (TScriptCode); the chunk gets the
// dialect table back (a dump keeps an up-value's name, not its value).
// Never hand it bytes a script or a file gave.
int LuaLoadCompiled(lua_State* L, const char* code, size_t size, const char* chunkName);

// Compiles a file opened through the framework's files: the logical name
// first (as TFile opens it), then, for a name without the "::" prefix, the
// disk path as it stands (not when the hidden-name list hides the name).
// Whatever way it is named, a file on the disk is read only when it lies
// inside the program's folder, the assets folder or a data folder (links
// followed); any other is "cannot open NAME (outside the game's folders)",
// with a log line when the file is there. Pack entries are the game's own.
// A first line starting with '#' is skipped (its line still counts). On
// failure an error text is pushed and LUA_ERRFILE (cannot open or read, or
// larger than the state's memory budget) or the compile status is returned.
int LuaLoadFile(lua_State* L, const char* fileName);
// For a tool that runs the scripts its user names (luarun): from now on
// the files of the whole disk load. Never called by the game.
void LuaLetToolsReadAnywhere();

// Every state has a memory budget, taken when it is opened: an allocation
// that would grow the state (all its coroutines together) past it fails
// as the engine's "not enough memory" error. The window script peaks at
// about 0.2 MB through the shipped screens; the budget is far above that.
inline constexpr size_t kLuaDefaultMemoryBudget = size_t{128} << 20;
// A table of a state holds at most this many keys beside its list part:
// growing its keyed entries past it fails as "not enough memory" (with a
// log line). Keys that share one chain of the engine's hash make the one
// assignment that grows a table walk the chain for every key, with no hook
// running: at this bound it takes about a quarter of a second, twice the
// keys four times as long. No table of the shipped screens comes near it.
inline constexpr size_t kLuaMaxTableKeys = size_t{1} << 15;
// Sets the budget of states opened from now on (0: the default).
void LuaSetMemoryBudget(size_t bytes);
struct TLuaMemory {
    size_t used = 0; // blocks and native memory together
    size_t peak = 0;
    size_t budget = 0;
    size_t native = 0; // of used, what LuaChargeNative counts
};
// Native memory that a state's objects keep beside its blocks (the copy of
// a name a script object holds) counts against the same budget: charged
// when the object is made, released when it goes. A charge that does not
// fit after a full collection is refused with a log line naming `what`;
// the caller then makes nothing and raises the script's error. States not
// opened by LuaOpenState take every charge.
bool LuaChargeNative(lua_State* L, size_t bytes, const char* what);
void LuaReleaseNative(lua_State* L, size_t bytes);
// After a call that failed with LUA_ERRMEM: a full collection (and a log
// line), so the state's next scripts find their memory again.
void LuaCollectAfterMemoryError(lua_State* L);
// A full collection in a protected call, the only way the game collects: a
// finalizer that fails is logged and the game goes on. False when it failed.
bool LuaCollectGarbage(lua_State* L);
// What a state holds now, the most it held, and its budget.
TLuaMemory LuaGetMemory(lua_State* L);

// The run watchdog. A script's time runs from the game's call into its
// state (TLuaGameCall, which LuaPCall, LuaResume and LuaDoBuffer make) to
// the call's return, whatever fills it: instructions, library calls,
// collections, coroutines the script makes (they share the caller's time).
// The count hook checks it every kLuaRunCheckInstructions instructions of
// any thread, and a thread of the watchdog's own makes the running thread
// check at its next instruction once the limit has passed, so a loop of
// slow library calls, or of calls that wait, is stopped on time too. The
// time counted is the time the script held the game, whether it computed
// or waited, less the time its thread waited for a core that other
// programs held. A script that kept the game waiting that long (an endless
// loop in a screen script) is stopped with the Lua error "FILE:LINE:
// script ran for N ms without yielding or returning" and one log line
// that says how long it held the game and how much of it it ran (the
// place is the nearest script frame; in a chunk the game ran for itself
// inside a call a script made, the script's place that called), and
// stays stopped until the game's call
// returns: pcall, xpcall, coroutine.resume and coroutine.wrap give the stop
// on, every further check raises it again, and an error handler of the
// script's never sees it. Code that a caller runs without saying it calls
// in (a plain lua_pcall) is timed from the first check of each pass of the
// main loop (LuaNoteProgress, once per pass). States of a program that
// never notes progress are never stopped. The longest call of the shipped
// screens, the first screen built with its pictures, takes 0.3 to 0.6
// seconds; the limit is 5 seconds.
inline constexpr int kLuaDefaultRunLimitMs = 5000;
inline constexpr int kLuaRunCheckInstructions = 100000;
void LuaNoteProgress();
// The limit in milliseconds; 0 or less stops nothing.
void LuaSetRunLimit(int milliseconds);
// One call of the game into a script of the state, for the watchdog: the
// outermost one starts the script's time and ends a stop. Nested calls
// (the script called the game, which called a script) share it.
class TLuaGameCall {
public:
    explicit TLuaGameCall(lua_State* L);
    ~TLuaGameCall();
    TLuaGameCall(const TLuaGameCall&) = delete;
    TLuaGameCall& operator=(const TLuaGameCall&) = delete;

private:
    void* mAccount = nullptr;
    lua_State* mPrevious = nullptr;
    lua_State* mPreviousThread = nullptr;
    void* mPreviousAccount = nullptr; // of mPreviousThread's state
};
// lua_pcall as one call of the game into the script. A handler given
// (an index, as for lua_pcall) never sees the watchdog's stop unless it is
// native; it is back in its place afterwards.
int LuaPCall(lua_State* L, int arguments, int results, int handler);
// Native code that touches a state a script reaches (reads or sets a
// global, a field of a script's table, stores into the registry, makes a
// string or a table) can run the script's code (a metamethod of _G or of
// the table, which may raise or loop) or fail (the memory budget): outside
// a protected call either would be the engine's panic. Such code runs its
// body through LuaRunProtected, one protected call of the game into the
// state, timed by the watchdog. The body gets the top `arguments` values
// of the stack as its own stack (1..arguments) and answers its result
// count as a lua_CFunction does; `results` of them (LUA_MULTRET: all) are
// left. On an error the body is left by a long jump (it must hold nothing
// that needs a destructor), the arguments are gone and the status is
// returned with the error on top of the stack.
using TLuaProtectedBody = int (*)(lua_State* L, void* data);
int LuaRunProtected(lua_State* L, int arguments, int results, TLuaProtectedBody body, void* data);
template <typename Body> int LuaProtected(lua_State* L, int arguments, int results, Body&& body) {
    return LuaRunProtected(
        L, arguments, results,
        [](lua_State* S, void* data) {
            return (*static_cast<std::remove_reference_t<Body>*>(data))(S);
        },
        &body);
}
// An error of such a call is the script's: one log line "Lua error: %s"
// (as the host's _ALERT writes it), taken off the stack, and a full
// collection after a refused allocation. Answers whether the call failed.
bool LuaReportProtectedError(lua_State* L, int status);
// LuaProtected whose error is reported so; true when the body succeeded.
template <typename Body>
bool LuaProtectedOrLog(lua_State* L, int arguments, int results, Body&& body) {
    return !LuaReportProtectedError(L, LuaProtected(L, arguments, results, body));
}
// The global `name` through the metamethods of the global table, pushed;
// nil (with the error reported) when reading it failed.
void LuaGetGlobalProtected(lua_State* L, const char* name);
// Pops the value on top and sets it as the global `name`; false (the error
// reported) when the global table's metamethods refused it.
bool LuaSetGlobalProtected(lua_State* L, const char* name);

// Native code that can work long inside one call without running an
// instruction (the pattern matcher, a plain find) counts its steps down in
// the state's LuaRunStepsLeft and, when they run out, asks the watchdog
// itself: LuaCheckRunTime times the script as the count hook does, raises
// the same error (naming the script that called the native function) and
// sets the count back to kLuaRunCheckSteps. The count is kept between
// calls, so many short calls in a row are timed as one long one.
inline constexpr int kLuaRunCheckSteps = 1 << 16;
void LuaCheckRunTime(lua_State* L);
int& LuaRunStepsLeft(lua_State* L);
// For the library functions that catch errors (pcall, xpcall,
// coroutine.resume, coroutine.wrap, load's reader): LuaRaiseIfStopped
// raises the stop again when the state's script has been stopped;
// LuaAfterCaughtError, after a caught error, collects when an allocation
// was refused (protected; the script goes on with its memory back) and
// then raises a stop again.
void LuaRaiseIfStopped(lua_State* L);
void LuaAfterCaughtError(lua_State* L);
// Tells the watchdog which thread of the state runs now (a coroutine being
// resumed, or the resumer again); the one that ran before.
lua_State* LuaSwitchRunning(lua_State* L, lua_State* to);
// The thread whose script code runs now on the calling thread of the
// process (the innermost call of the game into a state, or a coroutine a
// script resumed in it); null outside every call, and from the moment its
// state closes (native code closed it inside a call into it).
lua_State* LuaRunningThread();
// An error handler's guard, a closure over the handler as its one
// up-value: the handler runs, except for a stop when it is a script's.
int LuaStopAwareHandler(lua_State* L);
// The watchdog reads the steady clock and the scheduler's counts of the
// thread; a test hands it a clock of its own, which then gives the time a
// script held the game by itself (null: the steady clock again).
using TLuaRunClock = std::chrono::steady_clock::time_point (*)();
void LuaSetRunClock(TLuaRunClock clock);
// Where the system does not count a thread's waits for a core, a script is
// stopped after the limit of processor time, or after this many times the
// limit held.
inline constexpr int kLuaHeldBoundFactor = 4;
// A test's reader of the scheduler's counts (null: the system's); one that
// gives false stands for a system that keeps none.
using TLuaScheduleReader = bool (*)(platform::ThreadSchedule&);
void LuaSetScheduleReader(TLuaScheduleReader reader);
// The states whose game call the watchdog's thread watches now.
size_t LuaCountWatchedStates();
// Counts the system gives that do not follow the thread's own processor
// clock (a kernel that answers "0 0 0", counts that stopped moving) are
// taken as missing, from then on, with the log line that says so.

// The player's way out while a script holds the game on a busy machine.
// A script is charged less than the time it held the game, so beside busy
// programs it may hold the loop far longer than the limit before it is
// stopped. Once it has held the game for the limit on the steady clock,
// the watchdog asks this, on the thread that runs the script, every
// kLuaQuitAskEveryMs; true (the player asked the game to quit: its window's
// close request, a quit signal) stops the script at once, as the limit
// does, with the Lua error "FILE:LINE: script stopped: the game quits (it
// held the game N ms)" and the log line "Script stopped: FILE:LINE held the
// game N ms, past the limit of L ms, when the player asked to quit (charged
// C ms, of which R ms running); the game ends". The caller then ends the
// game in order. Null (the default): nothing is asked.
using TLuaQuitAsked = bool (*)();
void LuaSetQuitAsked(TLuaQuitAsked asked);
inline constexpr int kLuaQuitAskEveryMs = 50;

// Status codes as the 5.0-dialect engine numbered them. The 5.1 engine
// numbers its codes differently (it adds LUA_YIELD = 1 and moves the rest
// up); the framework's callers and scripts see these.
inline constexpr int kLua50Ok = 0;
inline constexpr int kLua50ErrRun = 1;
inline constexpr int kLua50ErrFile = 2;
inline constexpr int kLua50ErrSyntax = 3;
inline constexpr int kLua50ErrMem = 4;
inline constexpr int kLua50ErrErr = 5;

// A 5.1 status in 5.0 numbering; LUA_YIELD gives kLua50Ok (a 5.0 resume
// reports a yield as success).
int LuaStatusTo50(int status);

// Compiles and runs a chunk in protected mode, the old lua_dobuffer way:
// on success the chunk's results are left on the stack; on failure the
// error text is handed to the global function "_ALERT" (or written to
// stderr when there is none) and removed. Returns a 5.0-numbered status.
int LuaDoBuffer(lua_State* L, const char* text, size_t size, const char* chunkName);
// LuaDoBuffer over a 0-terminated text that also names the chunk.
int LuaDoString(lua_State* L, const char* text);
// LuaDoBuffer over a file read as LuaLoadFile reads it.
int LuaDoFile(lua_State* L, const char* fileName);

// Resumes a coroutine thread with narg arguments on its stack, the 5.0
// way: kLua50Ok both when it yielded and when it ended (lua_status tells
// them apart: LUA_YIELD while suspended), otherwise a 5.0 error code with
// the message on the thread's stack. Resuming a thread whose function has
// ended fails with "cannot resume dead coroutine".
int LuaResume(lua_State* thread, int narg);

// The registry's integer keys, which the 5.0-dialect engine reached as the
// pseudo-indices below kLuaRegistryRefBase (index kLuaRegistryRefBase - n
// named registry[n]). The 5.1 engine has no such indices, so native code
// turns them into registry reads through these helpers.
inline constexpr int kLuaRegistryRefBase = -40000;
inline constexpr int LuaRegistryRefIndex(int n) {
    return kLuaRegistryRefBase - n;
}
inline constexpr bool LuaIsRegistryRefIndex(int index) {
    return index < kLuaRegistryRefBase;
}
// Pushes registry[n].
void LuaPushRegistryRef(lua_State* L, int n);
// Pushes the value at index, which may be a registry reference index.
void LuaPushIndex(lua_State* L, int index);

// A script global that calls back into a native object: a closure of
// `function` over pointer boxes of `objects` (its up-values, in order).
// Set through the script's metamethods of _G in a protected call; false
// (the error logged as the script's) when they refused it.
bool LuaSetGlobalClosure(lua_State* L, const char* name, lua_CFunction function,
                         std::initializer_list<const void*> objects);
// Sets the global `name` to nil when it is still such a closure of
// `function` whose first up-value boxes `object` (a later owner may have
// taken the name); protected the same way.
void LuaClearGlobalClosure(lua_State* L, const char* name, lua_CFunction function,
                           const void* object);
