#pragma once

#include <cstdint>
#include <memory>

// A pausable millisecond clock over the framework time (the application's
// timer while it lives, FrameworkTime.h). It starts paused at
// 0; the first Start sets it running from 0, a later Start goes on from the
// time at which it was paused. Times wrap at 32 bits. Modal windows, the
// sound manager, the portal handler and the game each keep their own.
//
// Others borrow a clock through TClockRef, never by a plain pointer: a
// borrow reads as no clock once the clock is destroyed. A copy is a new
// clock at the same time; borrows of the original stay with the original.
class TClock {
public:
    TClock() = default;
    TClock(const TClock& other) : mState(other.mState) {}
    TClock& operator=(const TClock& other) {
        mState = other.mState;
        return *this;
    }
    virtual ~TClock() = default;

    // While paused the held time, else the time running since the stamp
    // less the time spent paused.
    uint32_t GetTime() const;
    // Sets the time now to t; the paused state does not change.
    void SetTime(uint32_t t);
    void Start();
    // True when it was already paused.
    bool Pause();
    // Back to 0 and paused.
    void Reset();

    bool IsPaused() const { return mState.paused; }
    bool IsStarted() const { return mState.started; }

private:
    friend class TClockRef;

    struct State {
        bool paused = true;
        bool started = false;
        uint32_t stampPlatformTime = 0;
        uint32_t stampTime = 0;
        uint32_t heldTime = 0;
        uint32_t pausedTotal = 0;
    };
    State mState;
    // Lives exactly as long as this clock; borrows watch it.
    std::shared_ptr<const char> mLife = std::make_shared<const char>('\0');
};

// A clock borrowed from its owner (a window, a level, a timer set): what a
// task, a sprite, a timer or an effect keeps of a clock it does not own.
// Once the clock is destroyed the borrow reads as no clock, so a borrower
// that outlives the clock's owner can never read it; what it does then is
// the borrower's to say (a timed task waits for good). Main thread only.
class TClockRef {
public:
    TClockRef() = default;
    // Borrows the clock; null borrows none.
    TClockRef(const TClock* clock) : mClock(clock), mLife(clock ? clock->mLife : nullptr) {}
    TClockRef(const TClock& clock) : TClockRef(&clock) {}

    // The clock; null when none was borrowed or it is gone.
    const TClock* Get() const { return mLife.expired() ? nullptr : mClock; }
    // A clock was borrowed and has been destroyed since.
    bool IsGone() const { return mClock && mLife.expired(); }

    explicit operator bool() const { return Get() != nullptr; }
    const TClock* operator->() const { return Get(); }
    // The same clock, or both none (a gone clock is none).
    bool operator==(const TClockRef& other) const { return Get() == other.Get(); }

private:
    const TClock* mClock = nullptr;
    std::weak_ptr<const char> mLife;
};
