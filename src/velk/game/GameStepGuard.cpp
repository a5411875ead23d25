#include "velk/game/GameStepGuard.h"

#include "framework/core/log/TLog.h"
#include "velk/game/vlkGame.h"
#include "velk/globals/GameGlobals.h"

#include <cstdio>

bool GameStepGuard::Request(const char* function, Touches what, std::function<void()> op,
                            std::string& why) {
    if (what == Touches::kPlayer) {
        why = std::string(function) +
              ": refused while a level is played: the level keeps the player's progress it "
              "would replace; call it once the board has closed";
        return false;
    }
    if (!IsHeld() && !mDraining) {
        op();
        return true;
    }
    LogPrintf("GameStepGuard: %s waits until the game's current step has ended", function);
    mQueue.emplace_back(function, std::move(op));
    return true;
}

bool GameStepGuard::RequestForCurrentGame(const char* function, Touches what,
                                          std::function<void()> op, char* why, size_t size) {
    if (!gCurrentGame) {
        op();
        return true;
    }
    std::string reason;
    if (gCurrentGame->StepGuard().Request(function, what, std::move(op), reason))
        return true;
    LogPrintf("GameStepGuard: %s", reason.c_str());
    std::snprintf(why, size, "%s", reason.c_str());
    return false;
}

void GameStepGuard::Release() {
    if (--mDepth > 0 || mDraining)
        return;
    // Only what waited when the step ended runs now: a call that the
    // queued work queues in turn waits for the next step, so that a
    // script asking again each time cannot hold the main loop.
    mDraining = true;
    for (size_t n = mQueue.size(); n > 0 && !mQueue.empty(); --n) {
        auto [function, op] = std::move(mQueue.front());
        mQueue.pop_front();
        LogPrintf("GameStepGuard: %s runs now that the step has ended", function.c_str());
        op();
    }
    mDraining = false;
}
