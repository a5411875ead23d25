#include "framework/core/tasks/TClock.h"

#include "framework/core/tasks/FrameworkTime.h"

uint32_t TClock::GetTime() const {
    if (mState.paused) {
        return mState.heldTime;
    }
    return mState.stampTime - mState.pausedTotal + (GetFrameworkTime() - mState.stampPlatformTime);
}

void TClock::SetTime(uint32_t t) {
    mState.stampPlatformTime = GetFrameworkTime();
    mState.stampTime = t;
    mState.heldTime = t;
    mState.pausedTotal = 0;
}

void TClock::Start() {
    if (!mState.paused) {
        return;
    }
    mState.paused = false;
    if (!mState.started) {
        mState.started = true;
        SetTime(0);
        return;
    }
    // Count the pause as paused time, so the clock goes on from the held time
    // (the running time read here still includes the pause).
    mState.pausedTotal += GetTime() - mState.heldTime;
}

bool TClock::Pause() {
    if (mState.paused) {
        return true;
    }
    mState.heldTime = GetTime();
    mState.paused = true;
    return false;
}

void TClock::Reset() {
    SetTime(0);
    mState.paused = true;
}
