/*
 * Checks a pausable clock that runs on a hand-moved platform timer. A new clock stands paused at
 * zero, its first start runs from zero, and each pause holds its time so that a later start goes
 * on from the held value. SetTime and Reset are checked against the paused state, and a platform
 * timer that wraps past 0xFFFFFFFF is shown not to disturb the clock's count. The last test covers
 * TClockRef, a borrow that reads null once its clock is destroyed, and shows that copies and
 * assignments of a clock leave each borrow tied to the object it was taken of.
 */
#include "framework/core/tasks/TClock.h"

#include "platform/time/manual/ManualTimeSource.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ClockTest : public ::testing::Test {
protected:
    // The timer starts at 70000, not zero, so a clock that returned the raw timer value instead of
    // time since its start would fail the zero checks.
    platform::ManualTimeSource mTimer{70000};
    // Declared after mTimer, so it is destroyed first and never outlives the timer it installs.
    platform::ScopedTimeSource mScope{mTimer};
};

} // namespace

TEST_F(ClockTest, New_IsPausedAtZero) {
    TClock clock;
    EXPECT_TRUE(clock.IsPaused());
    EXPECT_FALSE(clock.IsStarted());
    mTimer.Advance(1234);
    EXPECT_EQ(clock.GetTime(), 0u);
}

TEST_F(ClockTest, FirstStart_RunsFromZero) {
    TClock clock;
    mTimer.Advance(500);
    clock.Start();
    EXPECT_EQ(clock.GetTime(), 0u);
    mTimer.Advance(250);
    EXPECT_EQ(clock.GetTime(), 250u);
    clock.Start(); // running: nothing changes
    EXPECT_EQ(clock.GetTime(), 250u);
}

TEST_F(ClockTest, PausedAndStartedLater_GoesOnFromHeldTime) {
    TClock clock;
    clock.Start();
    mTimer.Advance(500);
    // Pause returns false when it stops a running clock and true when the clock was already
    // paused.
    EXPECT_FALSE(clock.Pause());
    EXPECT_TRUE(clock.Pause());
    mTimer.Advance(2000);
    EXPECT_EQ(clock.GetTime(), 500u);
    clock.Start();
    EXPECT_EQ(clock.GetTime(), 500u);
    mTimer.Advance(40);
    EXPECT_EQ(clock.GetTime(), 540u);
    // A second pause adds to the first.
    clock.Pause();
    mTimer.Advance(999);
    clock.Start();
    mTimer.Advance(10);
    // Worked: 540 is held at the second pause, the 999 ms paused are skipped, and 10 ms more give
    // 550.
    EXPECT_EQ(clock.GetTime(), 550u);
}

TEST_F(ClockTest, Reset_ReadsZeroUntilStarted) {
    TClock clock;
    clock.Start();
    mTimer.Advance(800);
    clock.Reset();
    EXPECT_TRUE(clock.IsPaused());
    EXPECT_EQ(clock.GetTime(), 0u);
    mTimer.Advance(300);
    EXPECT_EQ(clock.GetTime(), 0u);
    clock.Start();
    EXPECT_EQ(clock.GetTime(), 0u);
    mTimer.Advance(30);
    EXPECT_EQ(clock.GetTime(), 30u);
}

TEST_F(ClockTest, SetTime_KeepsPausedState) {
    TClock running;
    running.Start();
    running.SetTime(9000);
    EXPECT_EQ(running.GetTime(), 9000u);
    mTimer.Advance(5);
    EXPECT_EQ(running.GetTime(), 9005u);

    TClock paused;
    paused.SetTime(9000);
    mTimer.Advance(5);
    EXPECT_TRUE(paused.IsPaused());
    EXPECT_EQ(paused.GetTime(), 9000u);
    // Its first start still begins at 0.
    paused.Start();
    EXPECT_EQ(paused.GetTime(), 0u);
}

TEST_F(ClockTest, PlatformTimerWrap_DoesNotDisturbClock) {
    mTimer.Set(0xFFFFFF00u);
    TClock clock;
    clock.Start();
    mTimer.Advance(0x200);
    EXPECT_EQ(clock.GetTime(), 0x200u);
    clock.Pause();
    mTimer.Advance(0x7000);
    clock.Start();
    mTimer.Advance(1);
    // Worked: started at 0xFFFFFF00, the timer has wrapped to 0x100 after 0x200 ms, yet the clock
    // reads 0x200; the 0x7000 ms paused are skipped, and one more ms gives 0x201.
    EXPECT_EQ(clock.GetTime(), 0x201u);
}

// A borrow sees its clock while it lives and none once it is destroyed; a
// copy of a clock is a clock of its own, and a borrow of the copy does not
// follow the original.
TEST_F(ClockTest, ABorrowReadsNoClockOnceItsClockIsGone) {
    TClockRef none;
    EXPECT_EQ(none.Get(), nullptr);
    EXPECT_FALSE(none.IsGone()) << "nothing was borrowed";

    auto clock = std::make_unique<TClock>();
    clock->Start();
    mTimer.Advance(40);
    const TClockRef borrowed(*clock);
    const TClockRef again = borrowed;
    ASSERT_EQ(borrowed.Get(), clock.get());
    EXPECT_EQ(borrowed->GetTime(), 40u);
    // Copies of a borrow compare equal because they point at the same clock.
    EXPECT_TRUE(borrowed == again);

    auto copy = std::make_unique<TClock>(*clock);
    const TClockRef ofCopy(*copy);
    EXPECT_EQ(ofCopy->GetTime(), 40u) << "a copy is at the same time";
    EXPECT_FALSE(ofCopy == borrowed) << "but is another clock";

    clock.reset();
    EXPECT_EQ(borrowed.Get(), nullptr);
    // The copied borrow sees null too, so a clock's destruction reaches every borrow of it, not
    // only the first one taken.
    EXPECT_EQ(again.Get(), nullptr);
    EXPECT_FALSE(static_cast<bool>(borrowed));
    EXPECT_TRUE(borrowed.IsGone());
    ASSERT_EQ(ofCopy.Get(), copy.get()) << "the copy lives on";
    mTimer.Advance(10);
    EXPECT_EQ(ofCopy->GetTime(), 50u);

    // A clock assigned over keeps its own borrows.
    TClock target;
    const TClockRef ofTarget(target);
    target = *copy;
    copy.reset();
    // The assignment copies the time, 50, but the borrow still points at target and outlives copy.
    EXPECT_EQ(ofTarget.Get(), &target);
    EXPECT_EQ(target.GetTime(), 50u);
}
