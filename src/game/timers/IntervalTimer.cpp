/*
 * A clock-based timer with three uses sharing mStart and mPeriod: a repeating cycle read through
 * GetCycleFraction and TakeWrapped, an alarm, and a 0-to-1 ramp from StartOnce and GetFraction.
 * Because they share mStart, starting one restarts the timing of the others. Pausing freezes the
 * reported fractions, and resuming shifts mStart by the paused time.
 */
#include "game/timers/IntervalTimer.h"

#include "framework/core/tasks/TClock.h"

#include <utility>

IntervalTimer::IntervalTimer(TClockRef clock, uint32_t period)
    : mPeriod(period), mClock(std::move(clock)) {
    mStart = Now();
}

uint32_t IntervalTimer::Now() const {
    if (const TClock* clock = mClock.Get())
        mLastNow = clock->GetTime();
    return mLastNow;
}

uint32_t IntervalTimer::Elapsed() const {
    return Now() - mStart;
}

void IntervalTimer::Reset() {
    mWrapped = 0;
    // Reset while paused restarts the pause from now, so resuming does not add the time paused
    // before the reset.
    if (mPaused) {
        mFraction = 0.0f;
        mPausedAt = Now();
    }
    mStart = Now();
}

bool IntervalTimer::TakeWrapped() {
    const bool wrapped = mWrapped != 0;
    mWrapped = 0;
    return wrapped;
}

float IntervalTimer::GetCycleFraction() {
    if (mPaused)
        return mFraction;
    const uint32_t elapsed = Elapsed();
    // A period of 0 is over as soon as it begins.
    if (mPeriod == 0) {
        mWrapped = 1;
        mFraction = 1.0f;
        mStart = Now();
        return mFraction;
    }
    const float fraction = static_cast<float>(elapsed) / static_cast<float>(mPeriod);
    // Example: a period of 100 and 130 ms elapsed give 1.3, reported as 0.3 with the wrap flag
    // set; the cycle restarts from now.
    if (elapsed / mPeriod >= 1) {
        mWrapped = 1;
        mFraction = fraction - 1.0f;
        mStart = Now();
    } else {
        mFraction = fraction;
    }
    return mFraction;
}

void IntervalTimer::StartAlarm() {
    mAlarmRunning = 1;
    mStart = Now();
}

void IntervalTimer::StopAlarm() {
    mAlarmRunning = 0;
}

bool IntervalTimer::AlarmDue() {
    if (!mAlarmRunning)
        return false;
    // A zero period makes the alarm due at once; firing stops it, so it reports true only once per
    // StartAlarm.
    if (mPeriod != 0 && Elapsed() / mPeriod < 1)
        return false;
    mAlarmRunning = 0;
    return true;
}

void IntervalTimer::SetPeriod(uint32_t period) {
    mPeriod = period;
}

void IntervalTimer::SetPaused(bool paused) {
    if ((mPaused != 0) == paused)
        return;
    if (paused) {
        mPausedAt = Now();
    } else {
        mStart += Now() - mPausedAt;
    }
    mPaused = paused ? 1 : 0;
}

void IntervalTimer::StartOnce(uint32_t period) {
    mPeriod = period;
    mDone = 0;
    mStart = Now();
}

float IntervalTimer::GetFraction() {
    if (mPaused || mDone)
        return mFraction;
    mFraction = mPeriod == 0 ? 1.0f : static_cast<float>(Elapsed()) / static_cast<float>(mPeriod);
    // Values past 0.999 snap to 1 and latch done, so later calls return 1 until StartOnce.
    if (mFraction > 0.999f) {
        mDone = 1;
        mFraction = 1.0f;
    }
    return mFraction;
}
