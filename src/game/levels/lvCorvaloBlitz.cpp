/*
 * A time-limited mode. The board is dealt full, and a countdown is armed by the deal and started
 * at the first settle. Each scored group adds time, lowers the goal counter, and makes empty play
 * slots refill once no tile is busy. When the clock reaches zero with the counter at 0 the level
 * is won at once; otherwise it enters a time-up state, and Update decides it by the counter once
 * the pending turn and the refill have finished. OnGroupScored, OnFreezeTaken, ChainEnd and
 * PlayFrame share mBlock, mWaitRefill, mChainPending and mChainSkip, which hold a group's pop-up
 * until the refill is done.
 */
#include "game/levels/lvCorvaloBlitz.h"

#include "game/board/BoardActionQueue.h"
#include "game/board/BoardScreen.h"
#include "game/board/BottomPanel.h"
#include "game/board/TopPanel.h"
#include "game/data/GameIds.h"
#include "game/data/LevelRecords.h"
#include "game/data/TileKinds.h"
#include "game/gmCorvalo.h"
#include "game/levels/MatchScore.h"
#include "game/state/dtLevelState.h"
#include "game/state/dtUserState.h"
#include "game/timers/CountdownTimer.h"
#include "game/timers/IntervalTimer.h"
#include "velk/game/GameTuning.h"
#include "velk/globals/GameGlobals.h"

lvCorvaloBlitz::lvCorvaloBlitz(gmCorvalo& game) : lvCorvaloLevel(game, kModeBlitz, 14) {
    const TBlitzLevelRecord* record = mLevelState ? mLevelState->blitz : nullptr;
    Configure(RulesOf(record), record ? record->mode : 0, GetBlitzLevelCount());
    if (!IsPlayable())
        return;
    // The tuned value per difficulty is scaled by 1000, so a tuning of 60 gives 60000; the same
    // value is passed as the limit to every later time bonus.
    mCap = gGameTuning.blitz.timer[static_cast<size_t>(mDifficulty)] * 1000;
    mCountdown = std::make_unique<CountdownTimer>(gGameClock, mCap);
}

lvCorvaloBlitz::~lvCorvaloBlitz() = default;

void lvCorvaloBlitz::SetupBottomPanel(BottomPanel& panel) {
    panel.SetupBlitz(mUser);
    panel.ShowClock(true);
}

void lvCorvaloBlitz::DealBoard() {
    // Every slot gets a tile (Rows() * Columns()); the countdown is only armed here and starts in
    // OnSettled, so the deal itself costs no time.
    DealTiles(Columns(), Rows() * Columns());
    mCountdownNotStarted = true;
}

void lvCorvaloBlitz::PauseClock(bool paused) {
    // Before the first settle the countdown has not started, so pausing or resuming it is skipped.
    if (mCountdownStarted)
        mCountdown->SetPaused(paused);
}

void lvCorvaloBlitz::OnFreezeTaken() {
    // The freeze tile is gone: wait for its slot to be filled again.
    mChainSkip = true;
    // With both flags set, ChainEnd holds until the refill is done; mChainSkip then drops
    // mLastGroup there, so no pop-up follows a freeze.
    mWaitRefill = true;
    mChainPending = true;
}

void lvCorvaloBlitz::OnSettled() {
    // Releases the block that ChainEnd sets when it posts a group's pop-up.
    if (mBlock == kBlockChain)
        mBlock = kBlockNone;
    // Only the first settle after DealBoard starts the clock; the immediate Update makes the
    // remaining time current for this frame.
    if (mCountdownNotStarted) {
        mCountdownNotStarted = false;
        mCountdownStarted = true;
        mCountdown->Start();
        mCountdown->Update();
    }
}

void lvCorvaloBlitz::OnGroupScored(int n) {
    ShowComboPopup(n);
    if (mScreen && n > 2 && IsBoardCleared())
        mScreen->ShowGridClear();
    if (mOutcome == kPlaying)
        AddTimeBonus(*mCountdown, mCap, TimeBonusSeconds(n, gGameTuning.blitz.combos));
    if (mTask == 0) {
        const int counter = mUser->quota;
        // Example: counter 12 and a group of 4 leaves 8, which is too many to blink (over 5) but
        // shows "almost there" (10 or less); counter 4 and a group of 4 takes the else branch and
        // sets it to 0.
        if (counter > n) {
            const int left = counter - n;
            SetGoalBlink(left >= 1 && left <= 5);
            if (left <= 10)
                ShowAlmostThereOnce();
            mUser->quota = left;
            // The time ran out while this group was pending.
            if (mOutcome == kTimeUp)
                DecideLost();
        } else {
            mUser->quota = 0;
            SetGoalBlink(false);
            if (mOutcome == kTimeUp)
                DecideWon();
            // Met with time left: the level goes on until the time is up,
            // and the player is told so.
            else if (counter > 0 && mOutcome == kPlaying && mScreen)
                mScreen->ShowGoalMet();
        }
    }
    mLastGroup = n;
    mWaitRefill = true;
    mChainPending = true;
    // Pairs and single tiles block further play until ChainEnd sees mLastGroup of 2 or less and
    // lifts kBlockPair.
    if (n < 3 && mBlock == kBlockNone)
        mBlock = kBlockPair;
}

// Reached from TimeUpCheck, OnGroupScored and Update; it always sets the counter to 0 and books
// the win itself.
void lvCorvaloBlitz::DecideWon() {
    mUser->quota = 0;
    mOutcome = kWon;
    DisableInput();
    mBlock = kBlockDecided;
    if (mScreen)
        mScreen->StopAlmostThere();
    PauseClock(true);
    SetGoalBlink(false);
    if (mScreen)
        mScreen->ShowTilesCompleted();
    PlayLevelSound(TString("popup_finish"), 0);
    BookWon(0);
}

void lvCorvaloBlitz::DecideLost() {
    mOutcome = kLost;
    DisableInput();
    mBlock = kBlockDecided;
    PauseClock(true);
}

void lvCorvaloBlitz::TimeUpCheck() {
    // Runs only while playing, from PlayFrame. A kTimeUp outcome is still undecided; OnGroupScored
    // or Update resolves it later.
    if (mCountdownStarted && mCountdown->GetRemaining() == 0) {
        // The goal met as the clock ends is a win whatever the pending
        // turn still does (the goal only falls): it is decided and booked
        // now, so that no way out taken before that turn ends costs it.
        if (mUser->quota == 0) {
            DecideWon();
        } else {
            mOutcome = kTimeUp;
            DisableInput();
            SetGoalBlink(false);
            mBlock = kBlockDecided;
        }
    }
    if (mAvatarTimer->HasRun() && mMood != kMoodStand)
        SetMood(kMoodStand);
}

// Returns true only when no tile is busy and no play slot is empty. It returns false while tiles
// are busy or right after placing, so the next frame checks again.
bool lvCorvaloBlitz::Refill() {
    if (IsAnyTileBusy())
        return false;
    std::vector<int> empty;
    const BoardSlots& s = mLevelState->GetSlots();
    for (int slot = FirstPlaySlot(); slot < SlotCount(); ++slot)
        if (s.kind[slot] == 0)
            empty.push_back(slot);
    if (empty.empty())
        return true;
    std::vector<int> kinds;
    kinds.reserve(empty.size());
    // All kinds are drawn before any tile is placed.
    for (size_t i = 0; i < empty.size(); ++i)
        kinds.push_back(DrawTileKind());
    for (size_t i = 0; i < empty.size(); ++i)
        PlaceTile(empty[i], kinds[i], mShowtimeRunning);
    return false;
}

void lvCorvaloBlitz::ChainEnd() {
    // The refill wait ends only on a frame where Refill reported the board full and no tile is
    // busy.
    if (mWaitRefill && mRefillDone && !IsAnyTileBusy())
        mWaitRefill = false;
    if (!mChainPending)
        return;
    // A freeze chain drops its group so that nothing is posted; any other chain keeps input off
    // until it ends.
    if (mChainSkip)
        mLastGroup = 0;
    else
        DisableInput();
    if (mWaitRefill)
        return;
    mChainPending = false;
    mChainSkip = false;
    // Example: a group of 5 outside showtime posts its pop-up under kBlockChain, which OnSettled
    // clears; a group of 2 only lifts the pair block.
    if (mLastGroup <= 2) {
        if (mBlock == kBlockPair)
            mBlock = kBlockNone;
    } else if (!mShowtimeRunning) {
        mBlock = kBlockChain;
        PostPopupAction(mLastGroup);
    }
    mLastGroup = 0;
}

void lvCorvaloBlitz::PlayFrame(bool takeClicks) {
    // The order matters: the time check and the bomb release come before settling; Refill's result
    // feeds ChainEnd in the same frame; clicks are taken last, and only while playing.
    ScoreReported();
    if (mOutcome == kPlaying)
        TimeUpCheck();
    // A bomb's show has ended once the queue is idle again.
    if (mBlock == kBlockBomb && !mQueue->IsBusy() && !mSettling)
        mBlock = kBlockNone;
    SettleCycle();
    mRefillDone = Refill();
    ChainEnd();
    PlayingSteps(takeClicks && mOutcome == kPlaying);
}

// Once decided, the frame still runs without clicks until the queue is idle, at most one tile
// remains in the turn, no tile is busy and the refill is done.
void lvCorvaloBlitz::Update(uint32_t elapsed) {
    if (!IsPlayable() || !mStarted)
        return;
    AdvanceBoard(elapsed);
    mCountdown->Update();
    if (mTop)
        mTop->UpdateFloatingTexts();
    if (mBottom)
        mBottom->UpdateClock(mCountdown->GetRemaining());
    CheckAchievements();

    if (EndingSteps())
        return;
    if (mOutcome == kPlaying) {
        PlayFrame(true);
        return;
    }
    // Decided: the pending turn and the refill finish first, without new
    // clicks.
    PlayFrame(false);
    if (mQueue->IsBusy() || mTurn.size() > 1 || IsAnyTileBusy() || !mRefillDone)
        return;
    if (mShowtimeRunning) {
        // In showtime the remaining ordinary tiles are told to hide faint before the end sequence.
        BoardSlots& s = mLevelState->GetSlots();
        for (int slot = FirstPlaySlot(); slot < SlotCount(); ++slot)
            if (s.kind[slot] != 0 && CategoryOf(s.kind[slot]) == kCategoryOrdinary)
                s.command[slot] = kCmdHideFaint;
    }
    // Time-up is settled by the counter at this point; any other decided outcome goes straight to
    // its sequence.
    if (mOutcome == kTimeUp) {
        if (mUser->quota != 0)
            DecideLost();
        else
            DecideWon();
    }
    if (mOutcome == kWon)
        BeginWonSequence();
    else
        BeginLostSequence();
}
