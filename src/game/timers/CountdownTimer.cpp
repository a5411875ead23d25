/*
 * Counts a duration down on a borrowed clock. Start fixes an end time, and Update turns the
 * distance to it into the remaining time. Pausing and AddTime move the end, and expiry latches
 * both paused and expired.
 */
#include "game/timers/CountdownTimer.h"

#include "framework/core/tasks/TClock.h"

#include <utility>

CountdownTimer::CountdownTimer(TClockRef clock, int32_t duration)
    : mClock(std::move(clock)), mDuration(duration) {}

uint32_t CountdownTimer::Now() const {
    if (const TClock* clock = mClock.Get())
        mLastNow = clock->GetTime();
    return mLastNow;
}

void CountdownTimer::Start() {
    mRunning = 1;
    mPaused = 0;
    mExpired = 0;
    mEndTime = Now() + static_cast<uint32_t>(mDuration);
    mRemaining = mDuration;
}

void CountdownTimer::Update() {
    if (!mRunning || mPaused)
        return;
    const uint32_t now = Now();
    // Times wrap at 32 bits: the end is ahead while the signed distance is.
    const int32_t left = static_cast<int32_t>(mEndTime - now);
    if (left > 0) {
        mRemaining = left;
    } else {
        mPaused = 1;
        mExpired = 1;
        mRemaining = 0;
    }
}

int32_t CountdownTimer::GetRemaining() const {
    if (mExpired)
        return 0;
    return mRunning ? mRemaining : mDuration;
}

void CountdownTimer::SetPaused(bool paused) {
    if (mExpired || (mPaused != 0) == paused)
        return;
    const uint32_t now = Now();
    if (paused)
        mPausedAt = now;
    else
        mEndTime += now - mPausedAt;
    mPaused = paused ? 1 : 0;
}

void CountdownTimer::AddTime(int32_t ms) {
    // A negative ms wraps through unsigned arithmetic and pulls the end closer.
    mEndTime += static_cast<uint32_t>(ms);
}
