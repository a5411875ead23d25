/*
 * A row-pushing mode. Each frame, Update advances the board and shows the row timer's progress.
 * Until the level is finishing, it either starts the won or lost sequence or runs RowCycle, the
 * danger check and the resolve and click steps; ClearedBoardAndChainEnd and score reporting run
 * every such frame. RowCycle owns the settle handshake (mSettling, mSettleStarted), the freeze and
 * showtime timers and the row timer's run-out. A run-out pushes a row, or loses the level when the
 * top row is occupied. Two Lua functions are registered on the game script and run inside
 * GuardedScriptCall.
 */
#include "game/levels/lvCorvaloClassic.h"

#include "framework/script/host/TScript.h"
#include "game/board/BoardActionQueue.h"
#include "game/board/BoardScreen.h"
#include "game/board/BoardTile.h"
#include "game/board/BottomPanel.h"
#include "game/data/GameIds.h"
#include "game/data/LevelRecords.h"
#include "game/data/TileKinds.h"
#include "game/gmCorvalo.h"
#include "game/levels/LevelServices.h"
#include "game/state/dtLevelState.h"
#include "game/state/dtUserState.h"
#include "game/timers/IntervalTimer.h"
#include "velk/game/GameStepGuard.h"
#include "velk/game/GameTuning.h"
#include "velk/globals/GameGlobals.h"

#include <algorithm>
#include <cmath>

#include <lua.h>

namespace {

// The scripts call the Classic level of the current game, whichever it is
// when they run; nothing when there is none.
lvCorvaloClassic* CurrentClassic() {
    // The dynamic_cast gives null when the current level is another mode, so these script calls
    // then do nothing.
    return gCurrentGame ? dynamic_cast<lvCorvaloClassic*>(gCurrentGame->GetLevel()) : nullptr;
}

int ScriptOnNewRow(lua_State* state) {
    return GuardedScriptCall(state, "gfn_onNewRow", GameStepGuard::Touches::kLevel, [] {
        if (lvCorvaloClassic* level = CurrentClassic())
            level->gfn_onNewRow();
    });
}

int ScriptClassicOnStart(lua_State* state) {
    return GuardedScriptCall(state, "gfn_ClassicOnStart", GameStepGuard::Touches::kLevel, [] {
        // Through the game, which holds its guard while the start runs.
        if (CurrentClassic())
            gCurrentGame->StartLevel();
    });
}

} // namespace

// Example: timeBar 10000, factor 0.9, infiniteLevel 2 and past the last level gives 10000 * 0.81 =
// 8100, raised to minTimeBar if that is larger. When not past the last level the factor is
// ignored, but the floor still applies. lround rounds halves away from zero.
int lvCorvaloClassic::RowPeriod(int timeBar, float factor, int infiniteLevel, bool pastLastLevel,
                                int minTimeBar) {
    double f = 1.0;
    if (pastLastLevel)
        f = std::pow(static_cast<double>(factor), infiniteLevel);
    const long period = std::lround(static_cast<double>(timeBar) * f);
    return static_cast<int>(std::max<long>(period, minTimeBar));
}

lvCorvaloClassic::lvCorvaloClassic(gmCorvalo& game) : lvCorvaloLevel(game, kModeClassic, 16) {
    const TClassicLevelRecord* record = mLevelState ? mLevelState->classic : nullptr;
    Configure(RulesOf(record), record ? record->mode : 0, GetClassicLevelCount());
    // The script functions are registered even when the level turns out unplayable.
    if (TScript* script = GetGameScript()) {
        script->RegisterFunction("gfn_onNewRow", &ScriptOnNewRow);
        script->RegisterFunction("gfn_ClassicOnStart", &ScriptClassicOnStart);
    }
    if (!IsPlayable())
        return;
    mPeriod = RowPeriod(record->timeBar, mGeometry->factorDecreaseTime, mUser->infiniteLevel,
                        mPastLastLevel, mGeometry->minTimeBar);
    mRowTimer = std::make_unique<IntervalTimer>(gGameClock, static_cast<uint32_t>(mPeriod));
    // The row timer starts paused; RowCycle resumes it only once nothing is settling, no tile is
    // busy and no freeze is running.
    mRowTimer->SetPaused(true);
}

lvCorvaloClassic::~lvCorvaloClassic() = default;

void lvCorvaloClassic::SetupBottomPanel(BottomPanel& panel) {
    panel.SetupClassic(mUser);
    panel.ShowClock(false);
    mNewRowAllowed = false;
    panel.SetNewRowEnabled(false);
}

void lvCorvaloClassic::DealBoard() {
    // The initial rows are capped at Rows() - 1, so the top row starts empty. For example, 12
    // requested rows on a 10-row board deal 9; a negative request deals none.
    const int rows =
        mLevelState->classic->initRows < Rows() ? mLevelState->classic->initRows : Rows() - 1;
    DealTiles(Columns(), std::max(0, rows) * Columns());
    mRowTimer->Reset();
}

void lvCorvaloClassic::PauseClock(bool paused) {
    mRowTimer->SetPaused(paused);
}

// Keeps the flag and the panel's button state in step.
void lvCorvaloClassic::SetNewRowAllowed(bool allowed) {
    mNewRowAllowed = allowed;
    if (mBottom)
        mBottom->UpdateNewRowEnabled(allowed);
}

void lvCorvaloClassic::OnFreezeTaken() {
    SetNewRowAllowed(false);
    if (mBottom)
        mBottom->ShowNewRowButton(false);
}

void lvCorvaloClassic::OnResolving() {
    mRowTimer->SetPaused(true);
}

bool lvCorvaloClassic::TileTakesClicks(int slot) const {
    const BoardSlots& s = mLevelState->GetSlots();
    if (!s.tile[slot] || s.busy[slot] != 0)
        return false;
    // Power-ups can be taken in any state; an ordinary tile only while it
    // lies face down or faint and has no command waiting.
    const TTileKindRecord* record = GetTileKind(s.kind[slot]);
    // A kind without a record is treated like a power-up and takes clicks.
    if (!record || record->type != kTileTypeGame)
        return true;
    return (s.state[slot] == kTileStateSettled || s.state[slot] == kTileStateFaint) &&
           s.command[slot] == kCmdNone;
}

bool lvCorvaloClassic::IsTopRowOccupied() const {
    const BoardSlots& s = mLevelState->GetSlots();
    // The top row is the Columns() slots from TopRowFirst(), bounded by the slot count.
    for (int slot = TopRowFirst(); slot < TopRowFirst() + Columns() && slot < s.Size(); ++slot)
        if (s.kind[slot] != 0)
            return true;
    return false;
}

void lvCorvaloClassic::OnKeyDown(int key, int /*modifiers*/) {
    // Space goes through the same checks as the script call.
    if (key == ' ' && mNewRowAllowed)
        gfn_onNewRow();
}

void lvCorvaloClassic::gfn_onNewRow() {
    // A push is refused while the top row holds a tile; PushNewRow depends on that row being
    // empty.
    if (!mNewRowAllowed || !IsPlayable() || IsTopRowOccupied())
        return;
    PushNewRow();
    // In showtime the new row is only turned face up by command. Otherwise the reveal is queued,
    // the board settles, and input and the button stay off until RowCycle and UpdateDangerState
    // allow them again.
    if (mShowtimeRunning) {
        RevealNewRows(1);
        return;
    }
    mQueue->PostRevealFirstRow();
    mRevealTimer->Start();
    mRevealPause = true;
    Settle();
    DisableInput();
    SetNewRowAllowed(false);
    if (mBottom)
        mBottom->ShowNewRowButton(false);
}

void lvCorvaloClassic::RevealNewRows(int rows) {
    BoardSlots& s = mLevelState->GetSlots();
    // Row 0 is the entry row that PushNewRow clears, so this covers rows 1 to rows. For example,
    // Columns() of 6 and rows of 3 gives slots 6 to 23.
    for (int slot = Columns(); slot < (rows + 1) * Columns() && slot < s.Size(); ++slot)
        if (s.kind[slot] != 0 && CategoryOf(s.kind[slot]) == kCategoryOrdinary)
            s.command[slot] = kCmdRevealFaint;
}

void lvCorvaloClassic::PushNewRow() {
    // The input flag is saved and restored, so a push leaves input as it found it. Restarting the
    // row timer makes every push, early or timed, begin a new full period.
    const bool input = mInputEnabled;
    DisableInput();
    mRowTimer->Restart();
    // The top row is empty here, so what comes round into the entry row
    // is nothing.
    PushDealtRowUp();
    BoardSlots& s = mLevelState->GetSlots();
    for (int slot = 0; slot < Columns(); ++slot)
        s.Clear(slot);
    UpdateDangerState();
    PlayLevelSound(TString("gameplay_newrow"), 0);
    mInputEnabled = input;
}

// Loses only with the top row occupied; Update then starts the lost sequence on a later frame.
void lvCorvaloClassic::RowOverflow() {
    if (!IsTopRowOccupied())
        return;
    mWaitTimer->Stop();
    mRowTimer->Stop();
    mOutcome = kLost;
    mRowTimer->SetPaused(true);
    SetNewRowAllowed(false);
    if (mBottom)
        mBottom->ShowNewRowButton(false);
}

void lvCorvaloClassic::UpdateDangerState() {
    // Once finishing, neither the mood nor the new-row permission changes.
    if (mFinishing)
        return;
    const bool danger = IsTopRowOccupied();
    if (danger)
        SetMood(kMoodScare);
    else if (mMood != kMoodStand && !mAvatarTimer->IsAlarmRunning())
        SetMood(kMoodStand);
    // New rows are allowed exactly when the top row is free, but the permission is left alone
    // during a freeze or a settle.
    if (!mFreezeTimer->IsAlarmRunning() && !mSettling)
        SetNewRowAllowed(!danger);
}

void lvCorvaloClassic::RowCycle() {
    // The first settling frame pauses both timers and hides the button. Later frames wait for the
    // queue to go idle, then clear every settle flag.
    if (mSettling && !mSettleStarted) {
        mSettleStarted = true;
        mWaitTimer->SetPaused(true);
        mRowTimer->SetPaused(true);
        SetNewRowAllowed(false);
        if (mBottom)
            mBottom->ShowNewRowButton(false);
        return;
    }
    if (mSettling) {
        if (mQueue->IsBusy())
            return;
        mSettling = false;
        mSettleStarted = false;
        mPowerUpRunning = false;
        mRevealPause = false;
    }
    if (IsAnyTileBusy())
        return;
    mWaitTimer->SetPaused(false);
    // Input comes back only with no chain, resolution or power-up pending.
    if (!mChainPending && !mResolutionPending && !mPowerUpRunning)
        mInputEnabled = true;
    // While the freeze alarm runs, the row timer stays paused; once it has run, the freeze display
    // ends and the button returns.
    if (mFreezeTimer->IsAlarmRunning()) {
        if (mFreezeTimer->HasRun()) {
            if (mScreen)
                mScreen->EndFreeze();
            if (mBottom)
                mBottom->ShowNewRowButton(true);
        }
    } else {
        mRowTimer->SetPaused(false);
    }
    // At the end of showtime every tile except those in the current turn is hidden, and both
    // timers wait for the settle to finish.
    if (mShowtimeRunning && mShowtimeTimer->HasRun()) {
        mShowtimeRunning = false;
        std::vector<uint32_t> keep(mTurn.begin(), mTurn.end());
        mQueue->PostHideAllExcept(keep);
        DisableInput();
        Settle();
        mWaitTimer->SetPaused(true);
        mRowTimer->SetPaused(true);
        return;
    }
    // A run-out with the top row occupied is the loss; otherwise it pushes a row exactly as a
    // manual push would.
    if (mRowTimer->TakeRanOut()) {
        if (IsTopRowOccupied()) {
            RowOverflow();
            return;
        }
        PushNewRow();
        if (mShowtimeRunning) {
            RevealNewRows(1);
        } else {
            mQueue->PostRevealFirstRow();
            Settle();
            DisableInput();
        }
    }
}

// The group is always recorded for the pop-up. For example, counter 7 and a group of 3 leaves 4,
// while counter 3 and a group of 3 wins at once. During a task or after the decision only the
// record is kept.
void lvCorvaloClassic::OnGroupScored(int n) {
    mLastGroup = n;
    mLastSpecial = mSpecialInChain;
    mChainPending = true;
    if (mTask != 0 || mOutcome != kPlaying)
        return;
    if (mUser->quota > n) {
        mUser->quota -= n;
        return;
    }
    // The goal is reached: won at once.
    mUser->quota = 0;
    mOutcome = kWon;
    DisableInput();
    if (mScreen)
        mScreen->StopAlmostThere();
    mRowTimer->SetPaused(true);
    SetNewRowAllowed(false);
    if (mBottom)
        mBottom->ShowNewRowButton(false);
    SetMood(kMoodHappy);
    mAvatarTimer->Start();
    mQueue->PostGolden();
    Settle();
    SetGoalBlink(false);
    if (mScreen)
        mScreen->ShowTilesCompleted();
    PlayLevelSound(TString("popup_finish"), 0);
    BookWon(0);
}

void lvCorvaloClassic::OnTaskWon() {
    mRowTimer->SetPaused(true);
    SetNewRowAllowed(false);
    if (mBottom)
        mBottom->ShowNewRowButton(false);
    SetMood(kMoodHappy);
    mAvatarTimer->Start();
    // Pending queue actions are dropped so that the golden show runs next.
    mQueue->Abort();
    mQueue->PostGolden();
}

void lvCorvaloClassic::ClearedBoardAndChainEnd() {
    // Runs once per emptied board; mClearedPending holds until the queue is idle. If the level is
    // already decided, mClearedDone stops any repeat. During play the queue and settle are reset
    // so that three new rows can follow.
    if (!mClearedDone && !mClearedPending && IsBoardEmpty()) {
        if (mOutcome != kPlaying) {
            mClearedDone = true;
        } else {
            mQueue->Abort();
            mSettling = false;
            mSettleStarted = false;
        }
        mClearedPending = true;
        if (mScreen)
            mScreen->ShowGridClear();
        if (mQuest) {
            mUser->screen1 = 1;
            // The quest counter is capped at 5.
            mUser->screen5 = std::min(5, mUser->screen5 + 1);
        }
        if (mScreen)
            mScreen->StopGameplayMusic();
        PlayLevelSound(TString("fanfarria_short"), 0);
        const int bonus = gGameTuning.score.clearedAllTiles;
        mUser->levelScore += bonus;
        if (mBottom)
            mBottom->AddScore(bonus);
        if (mOutcome == kPlaying) {
            // Each push restarts the row timer. In showtime the three rows are revealed and the
            // showtime timer restarts; otherwise a pop-up is posted and the music resumes.
            for (int i = 0; i < 3; ++i)
                PushNewRow();
            if (mShowtimeRunning) {
                RevealNewRows(3);
                mShowtimeTimer->Start();
            } else {
                PostPopupAction(8);
                if (mScreen)
                    mScreen->PlayGameplayMusic();
            }
        }
    }

    // A scored group waits until its tiles have gone; then its pop-up and
    // the goal display.
    if (mChainPending) {
        // Returning here while tiles are still being removed also skips releasing mClearedPending
        // for this frame.
        if (IsRemovalPending())
            return;
        if (mLastGroup > 2) {
            // The special flag saved at scoring time is used for this pop-up and then restored, so
            // a later chain's flag is kept.
            const bool special = mSpecialInChain;
            mSpecialInChain = mLastSpecial;
            ShowComboPopup(mLastGroup);
            mSpecialInChain = special;
        }
        if (mTask == 0 && mOutcome == kPlaying) {
            SetGoalBlink(mUser->quota >= 1 && mUser->quota <= 5);
            if (mUser->quota >= 1 && mUser->quota <= 10)
                ShowAlmostThereOnce();
        }
    }
    if (!mQueue->IsBusy() && mClearedPending)
        mClearedPending = false;
    if (!mChainPending)
        return;
    mChainPending = false;
    // No pop-up follows once the level is decided, the board is empty (the cleared-board pop-up
    // covers it) or showtime runs.
    if (mOutcome != kPlaying || IsBoardEmpty() || mShowtimeRunning)
        return;
    PostPopupAction(mLastGroup);
}

void lvCorvaloClassic::Update(uint32_t elapsed) {
    if (!IsPlayable() || !mStarted)
        return;
    // The danger state is rechecked only when AdvanceBoard reports true.
    if (AdvanceBoard(elapsed))
        UpdateDangerState();
    const float progress = mRowTimer->Progress();
    if (mBottom)
        mBottom->UpdateTimeBar(progress);
    CheckAchievements();

    // After the end, only the avatar is kept up to date.
    if (mEnded) {
        AvatarCheck();
        return;
    }
    if (!mFinishing) {
        if (mOutcome == kLost) {
            BeginLostSequence();
        } else if (mOutcome == kWon) {
            // The won sequence waits for the golden show and every tile to finish.
            if (!mQueue->IsBusy() && !IsAnyTileBusy())
                BeginWonSequence();
        } else {
            RowCycle();
            UpdateDangerState();
            if (mAvatarTimer->HasRun() && !IsTopRowOccupied())
                SetMood(kMoodStand);
            // Checked again because RowCycle can set kLost through RowOverflow.
            if (mOutcome == kPlaying) {
                ClassifyNewEntries();
                ResolveStep();
                TakeClicks();
            }
        }
        ClearedBoardAndChainEnd();
        ScoreReported();
        return;
    }
    // While finishing, the won or lost finish runs every frame.
    if (mOutcome == kWon)
        FinishWon();
    else
        FinishLost();
}
