#include "framework/script/engine/LuaState.h"

#include "framework/script/engine/LuaApi.h"
#include "framework/script/engine/LuaBaseLibrary.h"
#include "framework/script/engine/LuaBitwise.h"
#include "framework/script/engine/LuaGameChunks.h"
#include "framework/script/engine/LuaStringLibrary.h"
#include "framework/script/engine/LuaTableLibrary.h"
#include "framework/script/engine/LuaTranslator.h"
#include "framework/script/engine/LuaTypeTables.h"
#include "framework/script/engine/LuaWideString.h"

#include "framework/core/files/TFile.h"
#include "framework/core/files/TFileSystem.h"
#include "framework/core/log/TLog.h"
#include "platform/files/Folders.h"
#include "platform/log/StandardStreams.h"
#include "platform/paths/ProgramPath.h"
#include "platform/process/ProcessControl.h"
#include "platform/time/ThreadRunTime.h"

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<size_t> gMemoryBudget{kLuaDefaultMemoryBudget};
std::atomic<int> gRunLimitMs{kLuaDefaultRunLimitMs};
std::atomic<unsigned> gProgressEpoch{0};
std::atomic<bool> gFilesAnywhere{false};

struct StateAccount;

// The thread whose script code runs now on this thread of the process: the
// innermost call of the game into a state, or the coroutine a script
// resumed; null outside every call, and once its state closed (native code
// may close a state inside a call into it). With it, the account of its
// state, which outlives the state until that call returns.
thread_local lua_State* tRunningThread = nullptr;
thread_local StateAccount* tRunningAccount = nullptr;

// The watchdog's deadlines are on the steady clock; a script's time is the
// time it held the game, less the time its thread waited for a core (see
// ReadRunClocks).
using Clock = std::chrono::steady_clock;

// One reading, on the thread that runs a script, of the clocks the
// watchdog measures the script by: the steady clock (or a test's clock),
// the processor time the thread ran, and, where the system counts it, the
// time the thread waited in the run queue for a core.
struct RunReading {
    Clock::time_point wall{};
    Clock::duration running{};
    Clock::duration queued{};
    bool counted = false; // running and queued are the scheduler's counts
    // The thread's processor time by its own clock, read with the counts
    // (the counts' running time must follow it).
    Clock::duration processor{};
};

// What one state (and every coroutine thread of it) shares: the memory it
// holds, and what the run watchdog knows of the script running in it. Made
// with the state; the allocator frees it with the state's last block (or
// the last game call into it, when the state closed during one).
struct StateAccount {
    size_t used = 0;
    size_t peak = 0;
    size_t budget = 0;
    // Native memory the state's objects keep outside its blocks (the
    // names of its message objects), counted against the budget too.
    size_t charged = 0;
    bool opened = false; // lua_newstate gave the state back
    bool closed = false; // its last block is gone; a game call still runs
    // An allocation was refused; the next place that catches the error
    // collects before the script goes on.
    bool refused = false;

    // The run watchdog. calls counts the game's calls into the state in
    // progress (nested ones included); the outermost one's time is the
    // script's, from start. Once stopped, the script stays stopped until
    // that call returns.
    int calls = 0;
    unsigned epoch = 0;
    RunReading start{};
    // Before this time on the steady clock the script cannot have held the
    // game for the limit: the check reads only the steady clock until then.
    Clock::time_point measureAt{};
    bool stopped = false;
    int stepsLeft = kLuaRunCheckSteps; // of native work, until the next check
    char stopText[LUA_IDSIZE + 96] = "";

    // Each nested call of the game in progress (the script called the
    // game, which called a script again), innermost last: the thread that
    // ran the state's code as it began (the script that called the game),
    // the thread it entered and how many frames that thread held then. A
    // stop inside it names the caller's place.
    struct NestedCall {
        lua_State* caller;
        lua_State* entered;
        int frames;
    };
    std::vector<NestedCall> callers;

    // Shared with the watchdog's thread, under its mutex: the thread that
    // runs the state's code now, and when the thread should make it check.
    lua_State* running = nullptr;
    Clock::time_point deadline{};
    bool armed = false;

    // Registry references of the functions the game's collections and
    // protected calls use, made with the state: at its budget, a state
    // could not give the blocks to make them.
    int collectRef = LUA_NOREF;
    int guardRef = LUA_NOREF;
    int protectedRef = LUA_NOREF;

    // From this time on the steady clock the watchdog asks whether the
    // player asked to quit (the script has held the game for the limit).
    Clock::time_point quitAskAt{};

    // A table was refused more keys than kLuaMaxTableKeys (and the log
    // said so in this call of the game).
    bool tableRefused = false;
    bool tableRefusalLogged = false;
    // The chunk being compiled and the line its source has been read to,
    // for naming a compile the watchdog stops outside any script.
    const char* compiling = nullptr;
    int compileLine = 0;
    // That chunk is the game's own (named "@file").
    bool compilingGame = false;
};

// How often the watchdog's thread makes a stopped script check again,
// should it have got past a stop (in native code that caught the error).
constexpr std::chrono::milliseconds kStoppedPoke{100};
// The least time between two readings of the scheduler's counts while a
// script nears its limit.
constexpr std::chrono::milliseconds kLeastHeldStep{1};

// The watchdog's thread: at each armed state's deadline it sets the count
// hook of the thread running there to fire at the next instruction (which
// lua_sethook allows from another thread), so a script is checked on time
// however long its instructions take (a library call of a second, a
// coroutine that ends before its first count). Made once, never destroyed:
// it outlives every exit path of the process.
class RunWatch {
public:
    static RunWatch& Instance() {
        static RunWatch* const watch = new RunWatch;
        return *watch;
    }

    void Arm(StateAccount* account, Clock::time_point deadline) {
        std::lock_guard<std::mutex> lock(mMutex);
        account->deadline = deadline;
        if (!account->armed) {
            account->armed = true;
            mArmed.push_back(account);
        }
        if (!mStarted) {
            mStarted = true;
            std::thread(&RunWatch::Run, this).detach();
        }
        // The game calls into its scripts many times a frame: the thread
        // is woken only when it would wait past the new deadline.
        if (deadline < mWaitUntil)
            mWake.notify_one();
    }

    void Disarm(StateAccount* account) {
        std::lock_guard<std::mutex> lock(mMutex);
        account->running = nullptr;
        if (!account->armed)
            return;
        account->armed = false;
        mArmed.erase(std::remove(mArmed.begin(), mArmed.end(), account), mArmed.end());
    }

    void SetRunning(StateAccount* account, lua_State* L) {
        if (account->running == L)
            return;
        std::lock_guard<std::mutex> lock(mMutex);
        account->running = L;
    }

    size_t CountArmed() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mArmed.size();
    }

private:
    RunWatch() = default;

    void Run();

    std::mutex mMutex;
    std::condition_variable mWake;
    std::vector<StateAccount*> mArmed;
    bool mStarted = false;
    Clock::time_point mWaitUntil = Clock::time_point::min(); // the thread's wait
};

void RunWatchdog(lua_State* L, lua_Debug*);

void RunWatch::Run() {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        const Clock::time_point now = Clock::now();
        Clock::time_point next = Clock::time_point::max();
        for (StateAccount* account : mArmed) {
            if (account->deadline <= now) {
                // The running thread is alive: it is replaced under this
                // mutex before it can end.
                if (account->running)
                    lua_sethook(account->running, RunWatchdog, LUA_MASKCOUNT, 1);
                account->deadline = now + kStoppedPoke;
            }
            next = std::min(next, account->deadline);
        }
        mWaitUntil = next;
        if (next == Clock::time_point::max())
            mWake.wait(lock);
        else
            mWake.wait_until(lock, next);
    }
}

// The engine keeps a table's keyed entries in one block of nodes, a power
// of two of them, each kEngineNodeBytes long; it asks for the block anew
// whenever the table grows. When keys share one chain of the engine's hash
// (numbers whose 32-bit halves add up to one value, long strings that
// differ only where the hash does not read), putting them into the new
// block walks the chain for every key: one assignment of a script, which
// no hook can stop, takes time growing with the square of the keys.
constexpr size_t kEngineNodeBytes = 40;

bool IsNodeBlockPastCap(size_t bytes) {
    if (bytes % kEngineNodeBytes != 0)
        return false;
    const size_t nodes = bytes / kEngineNodeBytes;
    return nodes > kLuaMaxTableKeys && (nodes & (nodes - 1)) == 0;
}

// Every block of a state passes here. Growing past the state's budget
// fails as the engine's "not enough memory" error; shrinking and freeing
// always succeed. So does a table's block of nodes past kLuaMaxTableKeys.
void* Allocate(void* data, void* block, size_t oldSize, size_t newSize) {
    StateAccount* account = static_cast<StateAccount*>(data);
    if (!block)
        oldSize = 0;
    if (!block && newSize > 0 && IsNodeBlockPastCap(newSize)) {
        account->tableRefused = true;
        if (!account->tableRefusalLogged) {
            account->tableRefusalLogged = account->calls > 0;
            LogPrintf("Lua: refused to grow a table past %zu keys (a table holds at most %zu "
                      "keyed entries beside its list)",
                      kLuaMaxTableKeys, kLuaMaxTableKeys);
        }
        return nullptr;
    }
    if (newSize == 0) {
        std::free(block);
        account->used -= oldSize;
        // The main state's own block is the first made and the last freed.
        if (account->used == 0 && account->opened) {
            // Its threads are gone: nothing may name one as running (a
            // picture asked for now would walk its stack to tell whose
            // code runs).
            if (tRunningAccount == account) {
                tRunningThread = nullptr;
                tRunningAccount = nullptr;
            }
            account->callers.clear();
            if (account->calls > 0) {
                // Closed by native code inside a call into it: the
                // watchdog's thread must no longer reach its threads either
                // (it sets the hook of the running one at the deadline),
                // and the calls around this one restore none of them. The
                // account stays until that call returns.
                account->closed = true;
                RunWatch::Instance().Disarm(account);
            } else {
                delete account;
            }
        }
        return nullptr;
    }
    const size_t held = account->used + account->charged;
    if (newSize > oldSize &&
        (held > account->budget || newSize - oldSize > account->budget - held)) {
        account->refused = true;
        return nullptr;
    }
    void* grown = std::realloc(block, newSize);
    if (!grown) {
        account->refused = true;
        return nullptr;
    }
    account->used = account->used - oldSize + newSize;
    if (account->used + account->charged > account->peak)
        account->peak = account->used + account->charged;
    return grown;
}

StateAccount* AccountOf(lua_State* L) {
    void* data = nullptr;
    lua_getallocf(L, &data);
    return static_cast<StateAccount*>(data);
}

// The clocks the watchdog reads, on the thread that runs the state's code.
// A script is charged the time it held the game: the steady clock from the
// game's call to now, whether the script computed or waited (on the
// display, the disk, a sleep), less the time the scheduler kept its thread
// waiting for a core that other programs held, so that a busy machine does
// not stop the game's own scripts. The steady clock stands still while the
// machine is suspended. Where the system does not count a thread's waits
// for a core, the script is stopped once its thread has run for the limit,
// or has held the game kLuaHeldBoundFactor times the limit, whichever
// comes first. A test may hand in a clock of its own (the time held) or a
// reader of the scheduler's counts.
std::atomic<TLuaRunClock> gRunClock{nullptr};
std::atomic<TLuaScheduleReader> gScheduleReader{nullptr};
std::atomic<TLuaQuitAsked> gQuitAsked{nullptr};
// Which way of measuring the log has named (0: none yet, 1: the
// scheduler's counts, 2: the bound on the steady clock).
std::atomic<int> gMeasureNamed{0};
// The system gives counts, but they do not follow the threads (a kernel
// that answers "0 0 0", or counts that stopped): from then on they are
// taken as missing.
std::atomic<bool> gCountsStandStill{false};
// The scheduler brings a thread's count of its running up to date at its
// ticks, so it may lag the thread's processor clock by a tick or two; a
// count further off than this is not the thread's.
constexpr std::chrono::milliseconds kCountsAgree{50};

Clock::time_point WallNow() {
    if (const TLuaRunClock clock = gRunClock.load(std::memory_order_relaxed))
        return clock();
    return Clock::now();
}

RunReading ReadRunClocks(Clock::time_point wall) {
    RunReading reading;
    reading.wall = wall;
    if (gRunClock.load(std::memory_order_relaxed))
        return reading;
    const TLuaScheduleReader reader = gScheduleReader.load(std::memory_order_relaxed);
    reading.processor = std::chrono::duration_cast<Clock::duration>(platform::ThreadRunTime());
    reading.running = reading.processor;
    platform::ThreadSchedule schedule;
    bool standStill = gCountsStandStill.load(std::memory_order_relaxed);
    if (!standStill && (reader ? reader : platform::ReadThreadSchedule)(schedule)) {
        // Both count from the thread's start: counts that do not follow
        // the processor clock are not kept at all, whatever they say.
        const Clock::duration counted =
            std::chrono::duration_cast<Clock::duration>(schedule.running);
        const Clock::duration apart =
            counted > reading.processor ? counted - reading.processor : reading.processor - counted;
        if (apart > kCountsAgree) {
            standStill = true;
            gCountsStandStill.store(true, std::memory_order_relaxed);
        } else {
            reading.counted = true;
            reading.running = counted;
            reading.queued = std::chrono::duration_cast<Clock::duration>(schedule.queued);
        }
    }
    // Said once, in a program whose main loop runs.
    const int named = reading.counted ? 1 : 2;
    if (gProgressEpoch.load(std::memory_order_relaxed) != 0 &&
        gMeasureNamed.exchange(named) != named) {
        if (reading.counted)
            LogPrintf("Scripts are charged the time they hold the game, less the time their "
                      "thread waits for a core");
        else if (standStill)
            LogPrintf("The system's counts of a thread's waits for a core do not follow its "
                      "running: scripts are stopped after the limit of processor time or %d "
                      "times the limit held",
                      kLuaHeldBoundFactor);
        else
            LogPrintf("The system does not count a thread's waits for a core: scripts are "
                      "stopped after the limit of processor time or %d times the limit held",
                      kLuaHeldBoundFactor);
    }
    return reading;
}

// What a script has used of its limit between two readings.
struct HeldTime {
    Clock::duration held{};    // the game was held
    Clock::duration running{}; // of it, the thread ran
    Clock::duration left{};    // until the stop; nothing left or less: stopped
};

HeldTime MeasureHeld(const RunReading& from, const RunReading& to, Clock::duration limit) {
    HeldTime time;
    time.held = to.wall - from.wall;
    if (gRunClock.load(std::memory_order_relaxed)) {
        time.running = time.held;
        time.left = limit - time.held;
        return time;
    }
    time.running = to.running - from.running;
    if (from.counted != to.counted)
        time.running = to.processor - from.processor;
    if (from.counted && to.counted) {
        // The two counts come from clocks of their own: never less than
        // the time the thread ran.
        time.held = std::max(time.held - (to.queued - from.queued), time.running);
        time.left = limit - time.held;
    } else {
        time.left = std::min(limit - time.running, limit * kLuaHeldBoundFactor - time.held);
    }
    return time;
}

// The count hook: every kLuaRunCheckInstructions instructions of any
// thread of the state, and at the next instruction after the watchdog's
// thread saw a deadline pass.
void RunWatchdog(lua_State* L, lua_Debug*) {
    LuaCheckRunTime(L);
}

// An error outside any protected call: nothing can catch it, so the
// process ends here (the engine would end it anyway when this returns).
int Panic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    if (!message)
        message = "(error object is not a string)";
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", message);
    LogPrintf("PANIC: unprotected error in call to Lua API (%s)", message);
    std::fflush(nullptr);
    platform::ExitProcess(1);
}

// os.exit([code]): the process ends through the platform's process
// control, as every other exit of the program does.
int OsExit(lua_State* L) {
    int code = luaL_optint(L, 1, EXIT_SUCCESS);
    std::fflush(nullptr);
    platform::ExitProcess(code);
}

void OpenLibrary(lua_State* L, lua_CFunction open, const char* name) {
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

// The values of a generic for pass through here: 5.0 ran a loop over a
// table t as a loop over the global table's next and t, keeping a third
// value as the first key. Anything else goes on unchanged.
int ForIn(lua_State* L) {
    if (lua_type(L, 1) != LUA_TTABLE)
        return lua_gettop(L);
    lua_settop(L, 3);
    lua_pushvalue(L, 1);
    lua_replace(L, 2);
    lua_pushliteral(L, "next");
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_replace(L, 1);
    return 3;
}

// The table that translated chunks receive: the run-time helpers of the
// dialect's operators, literals and generic loops.
void OpenDialectTable(lua_State* L) {
    lua_newtable(L);
    LuaRegisterBitwise(L, -1);
    lua_pushcfunction(L, LuaWideFromUtf16Bytes);
    lua_setfield(L, -2, "W");
    lua_pushcfunction(L, ForIn);
    lua_setfield(L, -2, "forin");
    lua_pushcfunction(L, LuaConcatRun);
    lua_setfield(L, -2, "cat");
    lua_setfield(L, LUA_REGISTRYINDEX, kLuaDialectName);
}

int CollectFully(lua_State* L) {
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

// The native function of LuaRunProtected: its first argument says which
// body to run on the rest.
struct ProtectedCall {
    TLuaProtectedBody body;
    void* data;
};

int RunProtectedBody(lua_State* L) {
    const ProtectedCall* call = static_cast<const ProtectedCall*>(lua_touserdata(L, 1));
    lua_remove(L, 1);
    return call->body(L, call->data);
}

int OpenAll(lua_State* L) {
    OpenLibrary(L, luaopen_base, "");
    // A proxy's metatable would let a script attach a finalizer, which the
    // engine runs with the count hook off (and outside any protected call
    // at a collection the game makes). The 5.0 library had none.
    lua_pushnil(L);
    lua_setglobal(L, "newproxy");
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    // Order matters: the wide strings need the per-type tables, and the
    // base additions store every type's table under its registry name.
    LuaOpenTypeTables(L);
    LuaOpenWideStrings(L);
    LuaOpenStringAdditions(L);
    LuaOpenTableAdditions(L);
    LuaOpenBaseAdditions(L);
    OpenDialectTable(L);
    StateAccount* account = AccountOf(L);
    lua_pushcfunction(L, CollectFully);
    account->collectRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushnil(L);
    lua_pushcclosure(L, LuaStopAwareHandler, 1);
    account->guardRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, RunProtectedBody);
    account->protectedRef = luaL_ref(L, LUA_REGISTRYINDEX);
    return 0;
}

int OpenTools(lua_State* L) {
    OpenLibrary(L, luaopen_io, LUA_IOLIBNAME);
    OpenLibrary(L, luaopen_os, LUA_OSLIBNAME);
    lua_getglobal(L, LUA_OSLIBNAME);
    lua_pushcfunction(L, OsExit);
    lua_setfield(L, -2, "exit");
    lua_pop(L, 1);
    OpenLibrary(L, luaopen_debug, LUA_DBLIBNAME);
    return 0;
}

// Runs the wrapper that a translation with run-time helpers came as: called
// with the dialect table, it gives the chunk's real function. This is part
// of loading, not of running the script: the thread's debug hook is off
// meanwhile, so a hook sees nothing of it and cannot make the load fail.
// Pushes a loader's error text. The game loads outside any call of a
// script, on a state the script may have filled to its budget: a text
// that cannot be made leaves the engine's memory error in its place.
void PushLoadError(lua_State* L, std::string_view text) {
    LuaProtected(L, 0, 1, [text](lua_State* S) {
        lua_pushlstring(S, text.data(), text.size());
        return 1;
    });
}

int Unwrap(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kLuaDialectName);
    const lua_Hook hook = lua_gethook(L);
    const int hookMask = lua_gethookmask(L);
    const int hookCount = lua_gethookcount(L);
    if (hook)
        lua_sethook(L, nullptr, 0, 0);
    const int status = lua_pcall(L, 1, 1, 0);
    if (hook)
        lua_sethook(L, hook, hookMask, hookCount);
    if (status != 0)
        return status == LUA_ERRMEM ? LUA_ERRMEM : LUA_ERRSYNTAX;
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        PushLoadError(L, "translated chunk gave no function");
        return LUA_ERRSYNTAX;
    }
    return 0;
}

// A translated chunk reaches the dialect's helpers through an up-value;
// a dump keeps the up-value's name but not its value, so a precompiled
// chunk gets the dialect table back when it is loaded.
void BindDialect(lua_State* L) {
    for (int i = 1;; ++i) {
        const char* name = lua_getupvalue(L, -1, i);
        if (!name)
            return;
        lua_pop(L, 1);
        if (std::strcmp(name, kLuaDialectName) == 0) {
            lua_getfield(L, LUA_REGISTRYINDEX, kLuaDialectName);
            lua_setupvalue(L, -2, i);
        }
    }
}

// The engine reads a chunk's source through a reader, in pieces of this
// many bytes, so that the watchdog is asked between two of them.
constexpr size_t kCompilePieceBytes = 4096;

struct CompileSource {
    std::string_view text;
    size_t at = 0;
    StateAccount* account = nullptr;
};

const char* ReadCompilePiece(lua_State* L, void* data, size_t* size) {
    CompileSource* source = static_cast<CompileSource*>(data);
    if (source->at > 0 && source->account)
        LuaCheckRunTime(L);
    const size_t piece = std::min(kCompilePieceBytes, source->text.size() - source->at);
    const char* from = source->text.data() + source->at;
    source->at += piece;
    if (source->account)
        source->account->compileLine += static_cast<int>(std::count(from, from + piece, '\n'));
    *size = piece;
    return piece > 0 ? from : nullptr;
}

// The name a message gives a chunk: "@file" and "=name" without their
// mark, a chunk named by its own source as [string "..."].
std::string ShortChunkName(const char* chunkName) {
    if (chunkName[0] == '@' || chunkName[0] == '=')
        return std::string(chunkName + 1).substr(0, LUA_IDSIZE - 1);
    std::string_view text(chunkName);
    text = text.substr(0, std::min(text.find_first_of("\r\n"), size_t{LUA_IDSIZE - 16}));
    return "[string \"" + std::string(text) +
           (text.size() < std::strlen(chunkName) ? "...\"]" : "\"]");
}

// The engine's compile of 5.1 source runs no hook: it is one call of the
// game into the state (the script's own, when a script asked for it), and
// the watchdog is asked between two pieces of the source, so a compile
// that has run past the limit is stopped like a script, with its log line.
// A function whose constants the engine would refuse a table for (see
// kLuaMaxTableKeys) is refused with its own message.
int CompileTimed(lua_State* L, std::string_view source, const char* chunkName) {
    void* ignored = nullptr;
    if (lua_getallocf(L, &ignored) != Allocate)
        return luaL_loadbuffer(L, source.data(), source.size(), chunkName);
    StateAccount* account = AccountOf(L);
    TLuaGameCall call(L);
    const std::string name = ShortChunkName(chunkName);
    const char* const outerName = account->compiling;
    const bool outerGame = account->compilingGame;
    const int outerLine = account->compileLine;
    const bool outerRefused = account->tableRefused;
    account->compiling = name.c_str();
    account->compilingGame = chunkName && chunkName[0] == '@';
    account->compileLine = 1;
    account->tableRefused = false;
    CompileSource pieces{source, 0, account};
    int status = lua_load(L, ReadCompilePiece, &pieces, chunkName);
    const int line = account->compileLine;
    if (status == LUA_ERRMEM && account->tableRefused) {
        lua_pop(L, 1);
        PushLoadError(L, name + ":" + std::to_string(line) + ": too many constants in one " +
                             "function (limit=" + std::to_string(kLuaMaxTableKeys) + ")");
        status = LUA_ERRSYNTAX;
    }
    account->compiling = outerName;
    account->compilingGame = outerGame;
    account->compileLine = outerLine;
    account->tableRefused = outerRefused || account->tableRefused;
    return status;
}

bool Inside(const std::filesystem::path& path, const std::filesystem::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty() && std::next(r) == root.end())
            return true; // the trailing "/" of a folder
        if (p == path.end() || *p != *r)
            return false;
    }
    return true;
}

std::filesystem::path Canonical(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return {};
    std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    return error ? std::filesystem::path() : canonical;
}

// What a script reaches on the disk: the program's folder, the assets
// folder and the player's data folders. Links are followed first, so a
// link inside them that leads out leads nowhere.
bool InsideGameFolders(const std::string& diskPath) {
    const std::filesystem::path target = Canonical(diskPath);
    if (target.empty())
        return false;
    const std::string roots[] = {platform::ProgramFolder(), GetAssetsFolder().ToStd(),
                                 GetUserDataFolderText().ToStd(),
                                 GetCommonDataFolderText().ToStd()};
    for (const std::string& root : roots) {
        if (root.empty())
            continue;
        const std::filesystem::path folder = Canonical(root);
        if (!folder.empty() && Inside(target, folder))
            return true;
    }
    return false;
}

// A name the file system did not open may still be a disk path
// ("../scripts/x.lua"), unless the hidden-name list hides it: that list
// must not be got round by reading the file from the disk instead.
bool MayReadFromDisk(const char* name) {
    if (std::strncmp(name, "::", 2) == 0 || !IsNameVisible(NameKey(name)))
        return false;
    return NameKey(name).View().substr(0, 7) != "assets/" || IsNameVisible(NameKey(name + 7));
}

const char* ErrorText(lua_State* L, int index) {
    const char* text = lua_tostring(L, index);
    return text ? text : "(error object is not a string)";
}

} // namespace

lua_State* LuaOpenState() {
    StateAccount* account = new StateAccount;
    account->budget = gMemoryBudget.load();
    lua_State* L = lua_newstate(Allocate, account);
    if (!L) {
        // A state that failed half made was freed before it was opened.
        delete account;
        return nullptr;
    }
    account->opened = true;
    lua_atpanic(L, Panic);
    // Coroutine threads take the hook of the state that makes them.
    lua_sethook(L, RunWatchdog, LUA_MASKCOUNT, kLuaRunCheckInstructions);
    if (lua_cpcall(L, OpenAll, nullptr) != 0) {
        LogPrintf("LuaOpenState: %s", ErrorText(L, -1));
        lua_close(L);
        return nullptr;
    }
    return L;
}

bool LuaOpenToolLibraries(lua_State* L) {
    if (!L)
        return false;
    if (lua_cpcall(L, OpenTools, nullptr) != 0) {
        LogPrintf("LuaOpenToolLibraries: %s", ErrorText(L, -1));
        lua_pop(L, 1);
        return false;
    }
    return true;
}

int LuaLoadBuffer(lua_State* L, const char* text, size_t size, const char* chunkName) {
    if (!chunkName)
        chunkName = "?";
    if (!text)
        size = 0;
    // A precompiled chunk skips the engine's checks of its code, so a
    // forged one reads and writes memory at will: only text is loaded.
    if (size > 0 && text[0] == LUA_SIGNATURE[0]) {
        LogPrintf("Lua: refused the precompiled chunk %s", chunkName);
        PushLoadError(L, std::string(chunkName) + ": precompiled chunks cannot be loaded");
        return LUA_ERRSYNTAX;
    }
    int status = 0;
    bool wrapped = false;
    {
        TLuaTranslation translation =
            TranslateLuaSource(std::string_view(text ? text : "", size), chunkName);
        if (!translation.ok) {
            PushLoadError(L, translation.error);
            return LUA_ERRSYNTAX;
        }
        wrapped = translation.wrapped;
        status = CompileTimed(L, translation.source, chunkName);
    }
    if (status != 0 || !wrapped)
        return status;
    return Unwrap(L);
}

int LuaLoadCompiled(lua_State* L, const char* code, size_t size, const char* chunkName) {
    if (!chunkName)
        chunkName = "?";
    if (!code || size == 0 || code[0] != LUA_SIGNATURE[0])
        return LuaLoadBuffer(L, code, size, chunkName);
    int status = luaL_loadbuffer(L, code, size, chunkName);
    if (status == 0)
        BindDialect(L);
    return status;
}

int LuaLoadFile(lua_State* L, const char* fileName) {
    if (!fileName) {
        lua_pushliteral(L, "cannot open (no file name)");
        return LUA_ERRFILE;
    }
    // Where the name leads: a disk path, or a pack entry or memory block,
    // which are the game's own.
    std::string diskPath;
    bool fromDisk = false;
    if (std::strncmp(fileName, "::", 2) == 0) {
        diskPath = fileName + 2;
    } else {
        TString location = ResolvePath(fileName, true);
        if (!location.IsEmpty()) {
            if (location.CStr()[0] != '@' && location.CStr()[0] != '&')
                diskPath = location.ToStd();
        } else if (MayReadFromDisk(fileName)) {
            diskPath = fileName;
            fromDisk = true;
        }
    }
    if (!diskPath.empty() && !gFilesAnywhere.load() && !InsideGameFolders(diskPath)) {
        // Said in the log only for a file that is there: the search path
        // tries names outside the folders as a matter of course.
        if (platform::CanRead(diskPath))
            LogPrintf("Lua: refused %s, it lies outside the game's folders", fileName);
        lua_pushfstring(L, "cannot open %s (outside the game's folders)", fileName);
        return LUA_ERRFILE;
    }
    std::vector<char> bytes;
    {
        TFile file;
        bool opened = !fromDisk && file.Open(fileName, kFileReadBinary);
        if (!opened && (fromDisk || MayReadFromDisk(fileName)))
            opened = file.Open((std::string("::") + fileName).c_str(), kFileReadBinary);
        if (!opened) {
            lua_pushfstring(L, "cannot open %s", fileName);
            return LUA_ERRFILE;
        }
        int32_t size = file.GetSize();
        // A text the script could not hold is not read whole, nor
        // translated, both of which the watchdog cannot stop.
        void* ignored = nullptr;
        if (size > 0 && lua_getallocf(L, &ignored) == Allocate &&
            static_cast<size_t>(size) > AccountOf(L)->budget) {
            LogPrintf("Lua: refused %s, it is larger than a script's memory budget", fileName);
            PushLoadError(L, std::string("cannot read ") + fileName +
                                 " (larger than a script's memory budget)");
            return LUA_ERRFILE;
        }
        bytes.resize(size > 0 ? static_cast<size_t>(size) : 0);
        if (size > 0 && file.Read(bytes.data(), size) != size) {
            lua_pushfstring(L, "cannot read %s", fileName);
            return LUA_ERRFILE;
        }
    }
    // A first line such as "#!/usr/bin/lua" is skipped by the translator,
    // as for every chunk of source. Only a script the game ships is named
    // as a file ("@"): its functions are the game's own.
    const bool shipped = LuaIsGameScriptText(bytes.data(), bytes.size());
    lua_pushfstring(L, shipped ? "@%s" : "=%s", fileName);
    int status = LuaLoadBuffer(L, bytes.data(), bytes.size(), lua_tostring(L, -1));
    lua_remove(L, -2);
    return status;
}

namespace {

// Raises the stop of the state's script again (it was raised once, and
// something caught it): the running thread then checks at every
// instruction, so nothing more runs until the game's call returns.
[[noreturn]] void RaiseStop(lua_State* L, StateAccount* account) {
    lua_sethook(L, RunWatchdog, LUA_MASKCOUNT, 1);
    lua_pushstring(L, account->stopText);
    lua_error(L);
    std::abort(); // lua_error does not return
}

// The script's time starts now (also without a limit, which may be set
// while it runs).
void StartHeldTime(StateAccount* account, Clock::time_point wall, int limit) {
    account->start = ReadRunClocks(wall);
    account->measureAt = wall + std::chrono::milliseconds(std::max(limit, 0));
    account->quitAskAt = account->measureAt;
}

void ArmWatch(StateAccount* account, Clock::duration left) {
    const Clock::duration least = std::chrono::milliseconds(10);
    RunWatch::Instance().Arm(account, Clock::now() + std::max(left, least));
}

// A chunk the game ran for itself, from a text of its own, inside a call a
// script made (the "gDialogWidth = ...;" that GenericCreate runs): the main
// function of a chunk named by its source, called from native code or from
// nothing.
bool IsGameRunChunk(lua_State* T, int level, const lua_Debug& frame) {
    if (std::strcmp(frame.what, "main") != 0 || !frame.source || frame.source[0] == '@' ||
        frame.source[0] == '=')
        return false;
    lua_Debug caller;
    if (!lua_getstack(T, level + 1, &caller))
        return true;
    return lua_getinfo(T, "S", &caller) && std::strcmp(caller.what, "C") == 0;
}

// The number of frames on a thread's stack.
int StackDepth(lua_State* T) {
    lua_Debug frame;
    if (!lua_getstack(T, 0, &frame))
        return 0;
    int present = 0, absent = 1;
    while (lua_getstack(T, absent, &frame)) {
        present = absent;
        absent *= 2;
    }
    while (absent - present > 1) {
        const int middle = present + (absent - present) / 2;
        (lua_getstack(T, middle, &frame) ? present : absent) = middle;
    }
    return absent;
}

// The place a stop names: the nearest script frame. A frame of one of the
// game's libraries (ReadFile, DoWindow: functions that stand between a
// script and the game) is passed over for the script that called it. Inside
// a nested call of the game (a script called the game, which runs code in
// the state again), a chunk the game ran for itself is passed over, and so
// is the rest of the call: the place is then the caller's, on the thread
// that ran the state's code as the call began (the script's own thread, a
// coroutine it may be). The first frame passed over is named when no
// script frame is found. Gives whether the place named is the game's own
// code (a shipped script, a library of the game's, a chunk the game ran
// for itself); false when nothing is named. Nothing here needs a
// destructor: the stop leaves by a long jump.
bool NameStopPlace(lua_State* L, const StateAccount* account, char* where, size_t size) {
    bool fallback = false;
    bool fallbackGame = false;
    size_t nested = account->callers.size();
    lua_State* T = L;
    int level = 0;
    lua_Debug frame;
    while (T) {
        // Where the innermost nested call entered T, only the frames it
        // put there; past them, that call's caller.
        int end = -1;
        if (nested > 0 && account->callers[nested - 1].entered == T)
            end = std::max(StackDepth(T) - account->callers[nested - 1].frames, 0);
        for (; (end < 0 || level < end) && lua_getstack(T, level, &frame); ++level) {
            if (!lua_getinfo(T, "Sl", &frame) || frame.currentline <= 0)
                continue;
            const bool gameRun = nested > 0 && IsGameRunChunk(T, level, frame);
            const bool library = frame.source && LuaIsGameLibrary(frame.source);
            const bool passedOver = gameRun || library;
            if (!passedOver || !fallback)
                std::snprintf(where, size, "%s:%d", frame.short_src, frame.currentline);
            if (!passedOver)
                return frame.source && frame.source[0] == '@';
            if (!fallback)
                fallbackGame = true;
            fallback = true;
        }
        if (nested == 0)
            return fallbackGame;
        const StateAccount::NestedCall& call = account->callers[--nested];
        if (call.caller != T)
            level = 0; // the caller's thread from its top; else on below
        T = call.caller;
    }
    return fallbackGame;
}

// NameStopPlace, and where it finds no script frame, a compile that no
// script asked for (a screen's script file): the chunk and the line its
// source has been read to. Gives whether that is the game's own code.
bool NameStopPlaceOrCompile(lua_State* L, const StateAccount* account, char* where, size_t size) {
    std::snprintf(where, size, "?");
    const bool game = NameStopPlace(L, account, where, size);
    if (where[0] == '?' && where[1] == '\0' && account->compiling) {
        std::snprintf(where, size, "%s:%d", account->compiling, account->compileLine);
        return account->compilingGame;
    }
    return game;
}

long long WholeMs(Clock::duration time) {
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(time).count());
}

// Once a mod's script has held the game for the limit on the steady
// clock, whatever its thread waited for a core, the player's request to
// quit (a close request, a quit signal) ends it: no question can be asked
// while it holds the loop. The game's own code (a shipped script, one of
// the game's libraries, on the place a stop would name) is not stopped
// so: slow on a busy machine, it finishes and the loop asks its question;
// one stuck in a loop meets the limit as ever. Nothing is asked then, so
// the request stays the loop's. Asked every kLuaQuitAskEveryMs.
bool PlayerAskedToQuit(lua_State* L, StateAccount* account, Clock::time_point wall, int limit) {
    const TLuaQuitAsked asked = gQuitAsked.load(std::memory_order_relaxed);
    if (!asked || limit <= 0 || wall < account->quitAskAt)
        return false;
    account->quitAskAt = wall + std::chrono::milliseconds(kLuaQuitAskEveryMs);
    char where[LUA_IDSIZE + 16];
    if (NameStopPlaceOrCompile(L, account, where, sizeof where))
        return false;
    return asked();
}

} // namespace

// The run watchdog, asked by the count hook and by native code that runs
// long inside one call. A script's time runs from the game's call into the
// state (TLuaGameCall: a protected call, a resume of the game's coroutine)
// to its return, whatever filled it: instructions, library calls,
// collections, coroutines the script made. Past the limit the script is
// stopped with an error that names its file and line, and stays stopped
// until that call returns. Code run by a caller that did not say it calls
// in is timed from the watchdog's first check in each pass of the main
// loop. Without a main loop (tools, tests that never note progress) the
// epoch stays 0 and nothing is timed.
void LuaCheckRunTime(lua_State* L) {
    StateAccount* account = AccountOf(L);
    account->stepsLeft = kLuaRunCheckSteps;
    const unsigned epoch = gProgressEpoch.load(std::memory_order_relaxed);
    if (epoch == 0)
        return;
    if (account->stopped)
        RaiseStop(L, account);
    const int limit = gRunLimitMs.load(std::memory_order_relaxed);
    const Clock::duration limitTime = std::chrono::milliseconds(limit);
    const Clock::time_point wall = WallNow();
    if (account->calls == 0 && account->epoch != epoch) {
        account->epoch = epoch;
        StartHeldTime(account, wall, limit);
        return;
    }
    if (account->calls > 0)
        RunWatch::Instance().SetRunning(account, L);
    // Until measureAt the script cannot have held the game for the limit
    // (it holds it at most as fast as the steady clock runs): the
    // scheduler's counts are read only past it.
    HeldTime time;
    time.left = account->measureAt - wall;
    if (limit > 0 && wall >= account->measureAt) {
        time = MeasureHeld(account->start, ReadRunClocks(wall), limitTime);
        account->measureAt = wall + std::max<Clock::duration>(time.left, kLeastHeldStep);
    }
    const bool quitAsked = (limit > 0 && time.left > Clock::duration::zero()) &&
                           PlayerAskedToQuit(L, account, wall, limit);
    if (!quitAsked && (limit <= 0 || time.left > Clock::duration::zero())) {
        // Early, at the watchdog thread's word: back to the usual count.
        if (lua_gethookcount(L) != kLuaRunCheckInstructions && lua_gethook(L) == RunWatchdog) {
            lua_sethook(L, RunWatchdog, LUA_MASKCOUNT, kLuaRunCheckInstructions);
            // Checked again by the time the script may have held the game
            // for the limit, or it is time to ask about a quit.
            Clock::time_point next = account->measureAt;
            if (gQuitAsked.load(std::memory_order_relaxed))
                next = std::min(next, account->quitAskAt);
            if (account->calls > 0 && limit > 0)
                ArmWatch(account, next - wall);
        }
        return;
    }
    // The error leaves by a long jump: nothing here may need a destructor.
    // It names the nearest script function: the running one for the hook,
    // the caller for a native function such as string.find, the script
    // that called the game for a chunk the game ran for itself.
    // A compile that no script asked for (a screen's script file) names
    // the chunk and the line its source has been read to.
    char where[LUA_IDSIZE + 16];
    NameStopPlaceOrCompile(L, account, where, sizeof where);
    if (quitAsked) {
        const HeldTime charged = MeasureHeld(account->start, ReadRunClocks(wall), limitTime);
        LogPrintf("Script stopped: %s held the game %lld ms, past the limit of %d ms, when the "
                  "player asked to quit (charged %lld ms, of which %lld ms running); the game "
                  "ends",
                  where, WholeMs(wall - account->start.wall), limit, WholeMs(charged.held),
                  WholeMs(charged.running));
        std::snprintf(account->stopText, sizeof account->stopText,
                      "%s: script stopped: the game quits (it held the game %lld ms)", where,
                      WholeMs(wall - account->start.wall));
    } else {
        LogPrintf("Script stopped: %s ran for %d ms without yielding or returning (held the game "
                  "%lld ms, of which %lld ms running)",
                  where, limit, WholeMs(time.held), WholeMs(time.running));
        // Not luaL_error: it would put the caller's place before this one.
        std::snprintf(account->stopText, sizeof account->stopText,
                      "%s: script ran for %d ms without yielding or returning", where, limit);
    }
    if (account->calls > 0) {
        account->stopped = true;
        RaiseStop(L, account);
    }
    // Outside a known call the next script of this pass gets its own time.
    StartHeldTime(account, wall, limit);
    lua_pushstring(L, account->stopText);
    lua_error(L);
}

void LuaRaiseIfStopped(lua_State* L) {
    StateAccount* account = AccountOf(L);
    if (account->stopped && gProgressEpoch.load(std::memory_order_relaxed) != 0)
        RaiseStop(L, account);
}

void LuaAfterCaughtError(lua_State* L) {
    StateAccount* account = AccountOf(L);
    if (account->refused)
        LuaCollectAfterMemoryError(L);
    LuaRaiseIfStopped(L);
}

lua_State* LuaSwitchRunning(lua_State* L, lua_State* to) {
    StateAccount* account = AccountOf(L);
    lua_State* previous = account->running;
    if (account->calls > 0) {
        RunWatch::Instance().SetRunning(account, to);
        tRunningThread = to;
        tRunningAccount = account;
    }
    return previous;
}

lua_State* LuaRunningThread() {
    return tRunningThread;
}

TLuaGameCall::TLuaGameCall(lua_State* L) {
    if (!L)
        return;
    StateAccount* account = AccountOf(L);
    mAccount = account;
    mPrevious = account->running;
    mPreviousThread = tRunningThread;
    mPreviousAccount = tRunningAccount;
    tRunningThread = L;
    tRunningAccount = account;
    const unsigned epoch = gProgressEpoch.load(std::memory_order_relaxed);
    if (account->calls > 0)
        account->callers.push_back({mPrevious, L, StackDepth(L)});
    if (account->calls++ == 0) {
        account->epoch = epoch;
        account->stopped = false;
        account->tableRefusalLogged = false;
        const int limit = gRunLimitMs.load(std::memory_order_relaxed);
        StartHeldTime(account, WallNow(), limit);
        if (epoch != 0 && limit > 0)
            ArmWatch(account, std::chrono::milliseconds(limit));
    } else if (account->stopped && epoch != 0) {
        // A call the stopped script made through the game stops at once.
        lua_sethook(L, RunWatchdog, LUA_MASKCOUNT, 1);
    }
    RunWatch::Instance().SetRunning(account, L);
}

TLuaGameCall::~TLuaGameCall() {
    StateAccount* account = static_cast<StateAccount*>(mAccount);
    if (!account)
        return;
    // The thread that ran before, unless its state closed meanwhile (its
    // account lives on until the outer call into it returns).
    auto* previousAccount = static_cast<StateAccount*>(mPreviousAccount);
    const bool previousClosed = previousAccount && previousAccount->closed;
    tRunningThread = previousClosed ? nullptr : mPreviousThread;
    tRunningAccount = previousClosed ? nullptr : previousAccount;
    if (--account->calls > 0) {
        if (!account->callers.empty())
            account->callers.pop_back();
        if (!account->closed)
            RunWatch::Instance().SetRunning(account, mPrevious);
        return;
    }
    account->stopped = false;
    // Code run outside a call later in this pass is timed from its own
    // first check, not from this call's start.
    account->epoch = 0;
    RunWatch::Instance().Disarm(account);
    if (account->closed)
        delete account;
}

int LuaStopAwareHandler(lua_State* L) {
    // A stop is raised from inside the count hook, where the engine runs
    // an error handler with the hook off: a handler of the script's would
    // run unwatched, so it does not see the stop. A native one (the game's
    // alert, which logs the error) does.
    if (!lua_isfunction(L, lua_upvalueindex(1)) ||
        (AccountOf(L)->stopped && !lua_iscfunction(L, lua_upvalueindex(1)))) {
        lua_settop(L, 1);
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int LuaPCall(lua_State* L, int arguments, int results, int handler) {
    TLuaGameCall call(L);
    if (handler == 0 || !lua_checkstack(L, 3))
        return lua_pcall(L, arguments, results, handler);
    if (handler < 0)
        handler += lua_gettop(L) + 1;
    // The state's one guard goes in the handler's place, the handler in its
    // up-value; the up-value of an outer call waits below the handler.
    const int guardRef = AccountOf(L)->guardRef;
    lua_rawgeti(L, LUA_REGISTRYINDEX, guardRef);
    lua_getupvalue(L, -1, 1);
    lua_insert(L, handler);
    const int guard = handler + 1;
    lua_pushvalue(L, guard);
    lua_setupvalue(L, -2, 1);
    lua_replace(L, guard);
    const int status = lua_pcall(L, arguments, results, guard);
    lua_rawgeti(L, LUA_REGISTRYINDEX, guardRef);
    lua_getupvalue(L, -1, 1);
    lua_replace(L, guard);
    lua_pushvalue(L, handler);
    lua_setupvalue(L, -2, 1);
    lua_pop(L, 1);
    lua_remove(L, handler);
    return status;
}

int LuaRunProtected(lua_State* L, int arguments, int results, TLuaProtectedBody body, void* data) {
    // The function was made with the state and is only read here: pushing
    // it needs no memory a script could have taken.
    if (!lua_checkstack(L, 3)) {
        lua_pop(L, arguments);
        lua_pushliteral(L, "stack overflow in a call of the game");
        return LUA_ERRERR;
    }
    ProtectedCall call{body, data};
    void* ignored = nullptr;
    const bool ours = lua_getallocf(L, &ignored) == Allocate;
    if (ours)
        lua_rawgeti(L, LUA_REGISTRYINDEX, AccountOf(L)->protectedRef);
    else
        lua_pushcfunction(L, RunProtectedBody); // a stock state (tests): no budget, no watchdog
    lua_insert(L, -1 - arguments);
    lua_pushlightuserdata(L, &call);
    lua_insert(L, -1 - arguments);
    return ours ? LuaPCall(L, arguments + 1, results, 0) : lua_pcall(L, arguments + 1, results, 0);
}

bool LuaReportProtectedError(lua_State* L, int status) {
    if (status == 0)
        return false;
    LogPrintf("Lua error: %s", ErrorText(L, -1));
    lua_pop(L, 1);
    void* ignored = nullptr;
    if (status == LUA_ERRMEM && lua_getallocf(L, &ignored) == Allocate)
        LuaCollectAfterMemoryError(L);
    return true;
}

void LuaGetGlobalProtected(lua_State* L, const char* name) {
    if (!LuaProtectedOrLog(L, 0, 1, [name](lua_State* S) {
            lua_getglobal(S, name);
            return 1;
        }))
        lua_pushnil(L);
}

bool LuaSetGlobalProtected(lua_State* L, const char* name) {
    return LuaProtectedOrLog(L, 1, 0, [name](lua_State* S) {
        lua_setglobal(S, name);
        return 0;
    });
}

bool LuaSetGlobalClosure(lua_State* L, const char* name, lua_CFunction function,
                         std::initializer_list<const void*> objects) {
    return LuaProtectedOrLog(L, 0, 0, [name, function, &objects](lua_State* S) {
        for (const void* object : objects)
            LuaPushPointerBox(S, const_cast<void*>(object));
        lua_pushcclosure(S, function, static_cast<int>(objects.size()));
        lua_setglobal(S, name);
        return 0;
    });
}

void LuaClearGlobalClosure(lua_State* L, const char* name, lua_CFunction function,
                           const void* object) {
    LuaProtectedOrLog(L, 0, 0, [name, function, object](lua_State* S) {
        lua_getglobal(S, name);
        bool ours = false;
        if (lua_tocfunction(S, -1) == function && lua_getupvalue(S, -1, 1)) {
            ours = LuaToPointerBox(S, -1) == object;
            lua_pop(S, 1);
        }
        lua_pop(S, 1);
        if (ours) {
            lua_pushnil(S);
            lua_setglobal(S, name);
        }
        return 0;
    });
}

int& LuaRunStepsLeft(lua_State* L) {
    return AccountOf(L)->stepsLeft;
}

void LuaSetRunClock(TLuaRunClock clock) {
    gRunClock.store(clock);
}

size_t LuaCountWatchedStates() {
    return RunWatch::Instance().CountArmed();
}

void LuaSetScheduleReader(TLuaScheduleReader reader) {
    gScheduleReader.store(reader);
    gMeasureNamed.store(0);
    gCountsStandStill.store(false);
}

void LuaSetQuitAsked(TLuaQuitAsked asked) {
    gQuitAsked.store(asked);
}

void LuaNoteProgress() {
    unsigned epoch = gProgressEpoch.load(std::memory_order_relaxed) + 1;
    gProgressEpoch.store(epoch == 0 ? 1 : epoch, std::memory_order_relaxed);
}

void LuaLetToolsReadAnywhere() {
    gFilesAnywhere.store(true);
}

void LuaSetRunLimit(int milliseconds) {
    gRunLimitMs.store(milliseconds);
}

void LuaSetMemoryBudget(size_t bytes) {
    gMemoryBudget.store(bytes == 0 ? kLuaDefaultMemoryBudget : bytes);
}

bool LuaCollectGarbage(lua_State* L) {
    if (!L || !lua_checkstack(L, 1))
        return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, AccountOf(L)->collectRef);
    if (lua_pcall(L, 0, 0, 0) == 0)
        return true;
    LogPrintf("Lua: a collection failed (%s); the game goes on", ErrorText(L, -1));
    lua_pop(L, 1);
    return false;
}

void LuaCollectAfterMemoryError(lua_State* L) {
    // The engine collects step by step as it allocates; a state that just
    // ran into its budget is mostly garbage, which it would not get back
    // in time for the script's next allocations.
    StateAccount* account = AccountOf(L);
    if (account->tableRefused && !account->refused)
        LogPrintf("Lua: a script's table was refused more keys: a table holds at most %zu keyed "
                  "entries beside its list (%zu bytes of the memory budget in use); collecting",
                  kLuaMaxTableKeys, account->used);
    else
        LogPrintf("Lua: a script ran out of its memory budget (%zu bytes in use); collecting",
                  account->used);
    account->refused = false;
    account->tableRefused = false;
    LuaCollectGarbage(L);
}

TLuaMemory LuaGetMemory(lua_State* L) {
    TLuaMemory memory;
    void* ignored = nullptr;
    if (L && lua_getallocf(L, &ignored) == Allocate) {
        const StateAccount* account = AccountOf(L);
        memory.used = account->used + account->charged;
        memory.peak = account->peak;
        memory.budget = account->budget;
        memory.native = account->charged;
    }
    return memory;
}

namespace {

bool FitsBudget(const StateAccount* account, size_t bytes) {
    const size_t held = account->used + account->charged;
    return held <= account->budget && bytes <= account->budget - held;
}

} // namespace

bool LuaChargeNative(lua_State* L, size_t bytes, const char* what) {
    void* ignored = nullptr;
    if (!L || lua_getallocf(L, &ignored) != Allocate)
        return true; // a stock state (tests): no budget
    StateAccount* account = AccountOf(L);
    if (!FitsBudget(account, bytes)) {
        // What the script dropped may hold the room: its objects' native
        // memory is freed only when they are collected.
        lua_gc(L, LUA_GCCOLLECT, 0);
        account = AccountOf(L);
    }
    if (!FitsBudget(account, bytes)) {
        LogPrintf("Lua: %s refused: %zu bytes more would take the script past its memory budget "
                  "(%zu bytes in use of %zu)",
                  what, bytes, account->used + account->charged, account->budget);
        return false;
    }
    account->charged += bytes;
    if (account->used + account->charged > account->peak)
        account->peak = account->used + account->charged;
    return true;
}

void LuaReleaseNative(lua_State* L, size_t bytes) {
    void* ignored = nullptr;
    if (!L || lua_getallocf(L, &ignored) != Allocate)
        return;
    StateAccount* account = AccountOf(L);
    account->charged -= std::min(bytes, account->charged);
}

int LuaStatusTo50(int status) {
    switch (status) {
    case 0:
    case LUA_YIELD:
        return kLua50Ok;
    case LUA_ERRRUN:
        return kLua50ErrRun;
    case LUA_ERRSYNTAX:
        return kLua50ErrSyntax;
    case LUA_ERRMEM:
        return kLua50ErrMem;
    case LUA_ERRERR:
        return kLua50ErrErr;
    case LUA_ERRFILE:
        return kLua50ErrFile;
    default:
        return kLua50ErrRun;
    }
}

namespace {

// Hands a failed run's message to "_ALERT" and takes it off the stack.
void Alert(lua_State* L) {
    LuaGetGlobalProtected(L, "_ALERT");
    if (lua_isfunction(L, -1)) {
        lua_insert(L, -2);
        // An _ALERT that fails itself must not take the process down.
        if (LuaPCall(L, 1, 0, 0) == 0)
            return;
        platform::WriteLineWithoutWaiting(platform::StandardStream::kError,
                                          std::string("error in _ALERT: ") + ErrorText(L, -1) +
                                              "\n");
        lua_pop(L, 1);
        return;
    }
    platform::WriteLineWithoutWaiting(platform::StandardStream::kError,
                                      std::string(ErrorText(L, -2)) + "\n");
    lua_pop(L, 2);
}

int RunLoaded(lua_State* L, int status) {
    if (status == 0)
        status = LuaPCall(L, 0, LUA_MULTRET, 0);
    if (status != 0)
        Alert(L);
    if (status == LUA_ERRMEM)
        LuaCollectAfterMemoryError(L);
    return LuaStatusTo50(status);
}

} // namespace

int LuaDoBuffer(lua_State* L, const char* text, size_t size, const char* chunkName) {
    return RunLoaded(L, LuaLoadBuffer(L, text, size, chunkName));
}

int LuaDoString(lua_State* L, const char* text) {
    if (!text)
        text = "";
    return LuaDoBuffer(L, text, std::strlen(text), text);
}

int LuaDoFile(lua_State* L, const char* fileName) {
    return RunLoaded(L, LuaLoadFile(L, fileName));
}

int LuaResume(lua_State* thread, int narg) {
    if (lua_status(thread) == 0) {
        lua_Debug frame;
        bool running = lua_getstack(thread, 0, &frame) != 0;
        int functionIndex = lua_gettop(thread) - narg;
        if (!running && (functionIndex < 1 || !lua_isfunction(thread, functionIndex))) {
            lua_settop(thread, 0);
            lua_pushliteral(thread, "cannot resume dead coroutine");
            return kLua50ErrRun;
        }
    }
    TLuaGameCall call(thread);
    return LuaStatusTo50(lua_resume(thread, narg));
}

void LuaPushRegistryRef(lua_State* L, int n) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, n);
}

void LuaPushIndex(lua_State* L, int index) {
    if (LuaIsRegistryRefIndex(index))
        LuaPushRegistryRef(L, kLuaRegistryRefBase - index);
    else
        lua_pushvalue(L, index);
}
