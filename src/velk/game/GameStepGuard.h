#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include <lauxlib.h>
#include <lua.h>

// Keeps the script functions that delete, replace or reset what the game
// is running from freeing it under the code that runs it. A script the
// game calls runs inside the code that called it: the level's step, a
// forward of input or pause to the level, the board's frame. While such
// code is on the stack the game holds its guard, and a script function
// that would free the level (make the next one, end this one, start it
// again, push a row into it, close the board, reset the player's game) is
// kept in a queue and runs, in the order the calls asked, once the
// outermost hold ends: at once after the current step. A function that would replace the player's
// progress is refused while a game lives at all (its level and panels keep
// pointers into that progress), with a script error that names the
// function and why; the game goes on. With nothing held, and with no game,
// every call runs at once, as it always did.
class GameStepGuard {
public:
    // What a script function frees or replaces.
    enum class Touches {
        // The level, its board, what the board screen runs for it, or the
        // player's values the level reads: waits for the step to end.
        kLevel,
        // The player's whole progress, which the level and the board's
        // panels keep pointers into: refused while a game lives.
        kPlayer,
    };

    // Held while game code that calls scripts is on the stack.
    class Hold {
    public:
        explicit Hold(GameStepGuard& guard) : mGuard(guard) { ++mGuard.mDepth; }
        ~Hold() { mGuard.Release(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        GameStepGuard& mGuard;
    };

    GameStepGuard() = default;
    GameStepGuard(const GameStepGuard&) = delete;
    GameStepGuard& operator=(const GameStepGuard&) = delete;

    bool IsHeld() const { return mDepth > 0; }
    size_t Waiting() const { return mQueue.size(); }

    // Runs `op` now, or queues it until the outermost hold ends (true);
    // false, with the reason in `why`, when it is refused.
    bool Request(const char* function, Touches what, std::function<void()> op, std::string& why);

    // The one decision for every script function of the kind: the current
    // game's guard when a game lives, at once otherwise. False when
    // refused; `why` (of `size` bytes) then holds the script error.
    static bool RequestForCurrentGame(const char* function, Touches what, std::function<void()> op,
                                      char* why, size_t size);

private:
    void Release();

    int mDepth = 0;
    bool mDraining = false;
    std::deque<std::pair<std::string, std::function<void()>>> mQueue;
};

// The body of a script function of the kind: `op` runs now or after the
// step, or the call fails with a script error naming the function. Nothing
// with a destructor is alive here when the error leaves the function.
template <class Op>
int GuardedScriptCall(lua_State* state, const char* function, GameStepGuard::Touches what,
                      Op&& op) {
    char why[320] = {};
    if (GameStepGuard::RequestForCurrentGame(
            function, what, std::function<void()>(std::forward<Op>(op)), why, sizeof why))
        return 0;
    return luaL_error(state, "%s", why);
}
