/*
 * Plays the Rome mode: some play slots carry marks from a per-level layout, and the level is won
 * when every mark is gone before a countdown runs out. The constructor reads the marks and sets
 * the clock cap. DealBoard deals face down, and the countdown starts at the first settle. Each
 * Update advances actors, timers, queue and clock. It then clears marks whose tiles are empty or
 * being removed, lets GoalRule decide a win or time up, and refills the gaps after a scored group.
 * Once the outcome leaves playing, EndStep waits for the board to rest and starts the end
 * sequence.
 */
#include "game/levels/lvCorvaloRome.h"

#include "framework/core/log/TLog.h"
#include "game/board/BoardActionQueue.h"
#include "game/board/BoardScreen.h"
#include "game/board/BoardTile.h"
#include "game/board/BottomPanel.h"
#include "game/board/TopPanel.h"
#include "game/data/GameIds.h"
#include "game/data/LevelRecords.h"
#include "game/data/TileKinds.h"
#include "game/gmCorvalo.h"
#include "game/levels/MatchScore.h"
#include "game/random/GameRandom.h"
#include "game/state/dtLevelState.h"
#include "game/state/dtUserState.h"
#include "game/timers/CountdownTimer.h"
#include "game/timers/IntervalTimer.h"
#include "game/timers/LevelTimerSet.h"
#include "velk/game/GameTuning.h"
#include "velk/globals/GameGlobals.h"

#include <algorithm>

namespace {

// Rome records give only the deal and the clock values; task, goal task and goal tiles keep their
// defaults, and a null record gives default rules.
LevelRules RomeRules(const TRomeLevelRecord* record) {
    LevelRules rules;
    if (!record)
        return rules;
    rules.deal = record;
    rules.timeTile = record->timeTile;
    rules.timeMatch = record->timeMatch;
    rules.timeMatchDec = record->timeMatchDec;
    return rules;
}

} // namespace

lvCorvaloRome::lvCorvaloRome(gmCorvalo& game) : lvCorvaloLevel(game, kModeRome, 15) {
    const TRomeLevelRecord* record = mLevelState ? mLevelState->rome : nullptr;
    Configure(RomeRules(record), record ? record->mode : 0, GetRomeLevelCount());
    if (!IsPlayable())
        return;
    // Slots before FirstPlaySlot, and play slots past the layout's end, stay unmarked.
    mMarks.assign(static_cast<size_t>(SlotCount()), 0);
    if (const std::vector<int>* layout = GetRomeGraphics(record->gpx - 1)) {
        for (int slot = FirstPlaySlot(); slot < SlotCount(); ++slot)
            if (static_cast<size_t>(slot) < layout->size())
                mMarks[static_cast<size_t>(slot)] = (*layout)[static_cast<size_t>(slot)] != 0;
    } else {
        LogPrintf("rome level %d: no marks layout %d; the board has no mark", record->id,
                  record->gpx);
    }
    // The goal shown to the player is the number of marks left.
    mUser->quota = MarksLeft();
    // Tuning seconds per difficulty become milliseconds: 90 gives a cap of 90000, which also
    // bounds every time bonus.
    mCap = gGameTuning.rome.timer[static_cast<size_t>(mDifficulty)] * 1000;
    mCountdown = std::make_unique<CountdownTimer>(gGameClock, mCap);
}

lvCorvaloRome::~lvCorvaloRome() = default;

int lvCorvaloRome::MarksLeft() const {
    return static_cast<int>(std::count_if(mMarks.begin(), mMarks.end(), [](int m) { return m; }));
}

void lvCorvaloRome::SetupBottomPanel(BottomPanel& panel) {
    panel.SetupRome(mUser);
    panel.ShowClock(true);
}

// Picks among the deal's first plain (non-bonus) kinds by the level weights, skipping weights of 0
// or less. With weights 2, 0, 3, r runs up to 5: r up to 2 gives kinds[0], and 3 to 5 gives
// kinds[2]. No positive weight gives kinds[0], or 0 when there is no plain kind.
int lvCorvaloRome::DrawMarkedKind() {
    const std::vector<int>& kinds = mRules.deal->kinds;
    size_t plain = 0;
    for (int kind : kinds)
        plain += !IsBonusKind(kind);
    int total = 0;
    for (size_t i = 0; i < plain && i < mWeights.size(); ++i)
        total += std::max(0, mWeights[i]);
    if (total <= 0)
        return plain > 0 ? kinds[0] : 0;
    const int r = RandomBelow(total + 1);
    int sum = 0;
    for (size_t i = 0; i < plain && i < mWeights.size(); ++i) {
        if (mWeights[i] <= 0)
            continue;
        sum += mWeights[i];
        if (sum >= r)
            return kinds[i];
    }
    return kinds[plain - 1];
}

// Every kind is drawn before any tile is placed. Marked slots use the weighted draw. The queue
// learns the marked slots, and the countdown waits for OnSettled.
void lvCorvaloRome::DealBoard() {
    std::vector<int> kinds;
    for (int slot = FirstPlaySlot(); slot < SlotCount(); ++slot)
        kinds.push_back(mMarks[static_cast<size_t>(slot)] ? DrawMarkedKind() : DrawTileKind());
    for (int slot = FirstPlaySlot(); slot < SlotCount(); ++slot)
        PlaceTile(slot, kinds[static_cast<size_t>(slot - FirstPlaySlot())], false);
    mQueue->SetSpecialSlots(std::vector<uint32_t>(mMarks.begin(), mMarks.end()));
    mCountdownNotStarted = true;
}

void lvCorvaloRome::PauseClock(bool paused) {
    // Before the first settle there is no running countdown to pause.
    if (mCountdownStarted)
        mCountdown->SetPaused(paused);
}

void lvCorvaloRome::OnSettled() {
    // Only the first idle board after the deal starts the countdown.
    if (mCountdownNotStarted) {
        mCountdownNotStarted = false;
        mCountdownStarted = true;
        mCountdown->Start();
        mCountdown->Update();
    }
}

void lvCorvaloRome::OnFreezeTaken() {
    // The freeze tile's gap is filled again like a scored group's.
    mLastGroup = 0;
    mChainPending = true;
}

void lvCorvaloRome::OnGroupScored(int n) {
    ShowComboPopup(n);
    // The grid-clear display needs a group of three or more that left every play slot empty or
    // removed.
    if (mScreen && n > 2 && IsBoardCleared())
        mScreen->ShowGridClear();
    // No time bonus is added once the outcome is decided.
    if (mOutcome == kPlaying)
        AddTimeBonus(*mCountdown, mCap, TimeBonusSeconds(n, gGameTuning.rome.combos));
    mLastGroup = n;
    mChainPending = true;
}

void lvCorvaloRome::ClearTakenMarks() {
    const BoardSlots& s = mLevelState->GetSlots();
    bool changed = false;
    for (int slot = FirstPlaySlot(); slot < SlotCount(); ++slot) {
        int& mark = mMarks[static_cast<size_t>(slot)];
        // A mark goes as soon as its tile is gone or commanded away, and nothing sets it again, so
        // a refilled slot is never marked.
        if (mark && (s.kind[slot] == 0 || s.command[slot] == kCmdRemove)) {
            mark = 0;
            changed = true;
        }
    }
    // The queue is told only when a mark actually cleared.
    if (changed)
        mQueue->SetSpecialSlots(std::vector<uint32_t>(mMarks.begin(), mMarks.end()));
}

void lvCorvaloRome::KeepMarksShown() {
    BoardSlots& s = mLevelState->GetSlots();
    for (int slot = FirstPlaySlot(); slot < SlotCount(); ++slot) {
        // The card on a marked slot shows its mark face up too, whichever
        // card was put there.
        if (BoardTile* tile = s.tile[static_cast<size_t>(slot)])
            tile->SetMarked(mMarks[static_cast<size_t>(slot)] != 0);
        if (!mMarks[static_cast<size_t>(slot)])
            continue;
        // Every frame, turn commands on a marked slot are swapped for their appear and bonus-back
        // variants.
        if (s.command[slot] == kCmdTurnUpStand)
            s.command[slot] = kCmdAppearStand;
        else if (s.command[slot] == kCmdTurnDown)
            s.command[slot] = kCmdDisappearToBonusBack;
    }
}

void lvCorvaloRome::GoalRule() {
    // Once frozen by a win or time up, the quota is no longer recounted from the marks.
    if (!mGoalFrozen)
        mUser->quota = MarksLeft();
    const int goal = mUser->quota;
    // With 2 marks left, the almost-there pop-up and the goal blink both show; with 5 left, only
    // the blink.
    if (goal >= 1 && goal <= 3)
        ShowAlmostThereOnce();
    SetGoalBlink(goal >= 1 && goal <= 5);
    // The last mark taken as the clock ends is a win, decided and booked
    // at once like one taken before.
    if (goal == 0) {
        mGoalFrozen = true;
        DecideWon();
        mSettling = false;
        mSettleStarted = false;
    } else if (mCountdown->GetRemaining() == 0) {
        mOutcome = kTimeUp;
        mQueue->Abort();
        DisableInput();
        mGoalFrozen = true;
        SetGoalBlink(false);
    }
    // The avatar returns to standing once its timer has run.
    if (mAvatarTimer->HasRun() && mMood != kMoodStand)
        SetMood(kMoodStand);
}

void lvCorvaloRome::DecideWon() {
    mUser->quota = 0;
    mOutcome = kWon;
    mQueue->Abort();
    DisableInput();
    PauseClock(true);
    SetGoalBlink(false);
    if (mScreen)
        mScreen->ShowTilesCompleted();
    PlayLevelSound(TString("popup_finish"), 0);
    // Booked with no points still to come, so the total booked now is the card's.
    BookWon(0);
}

void lvCorvaloRome::RewardStep() {
    if (!mChainPending)
        return;
    // Input stays closed until the refill is placed.
    DisableInput();
    // The group's tiles must be gone and the board at rest.
    if (IsRemovalPending() || IsAnyTileBusy() || mQueue->IsBusy())
        return;
    const BoardSlots& s = mLevelState->GetSlots();
    std::vector<int> empty;
    for (int slot = FirstPlaySlot(); slot < SlotCount(); ++slot)
        if (s.kind[slot] == 0)
            empty.push_back(slot);
    // The refill uses the plain draw, never the weighted one. Tiles come face up during showtime.
    std::vector<int> kinds;
    kinds.reserve(empty.size());
    for (size_t i = 0; i < empty.size(); ++i)
        kinds.push_back(DrawTileKind());
    for (size_t i = 0; i < empty.size(); ++i)
        PlaceTile(empty[i], kinds[i], mShowtimeRunning);
    mChainPending = false;
    if (mOutcome == kPlaying && !mShowtimeRunning)
        PostPopupAction(mLastGroup);
    mLastGroup = 0;
}

void lvCorvaloRome::EndStep() {
    ScoreReported();
    SettleCycle();
    DisableInput();
    RewardStep();
    PlayingSteps(false);
    ClearTakenMarks();
    // The end waits for an idle queue, a turn of at most one tile, idle tiles and no pending
    // refill, calling every step again each frame until then.
    if (mQueue->IsBusy() || mTurn.size() > 1 || IsAnyTileBusy() || mChainPending)
        return;
    if (mShowtimeRunning) {
        // In showtime, the ordinary tiles left are hidden faint before the end sequence.
        BoardSlots& s = mLevelState->GetSlots();
        for (int slot = FirstPlaySlot(); slot < SlotCount(); ++slot)
            if (s.kind[slot] != 0 && CategoryOf(s.kind[slot]) == kCategoryOrdinary)
                s.command[slot] = kCmdHideFaint;
    }
    if (mOutcome == kTimeUp) {
        // Decided by the marks themselves: the goal was frozen at time up,
        // and a group that finished since may have cleared the last one.
        if (MarksLeft() > 0) {
            mOutcome = kLost;
            mQueue->Abort();
            PauseClock(true);
            SetGoalBlink(false);
        } else {
            DecideWon();
        }
    }
    if (mOutcome == kWon)
        BeginWonSequence();
    else
        BeginLostSequence();
}

void lvCorvaloRome::Update(uint32_t elapsed) {
    if (!IsPlayable() || !mStarted)
        return;
    // Tiles keep their slots here: nothing settles.
    mLevelState->GetActors().Update(elapsed);
    mTimerSet->Update();
    mQueue->Update();
    mCountdown->Update();
    if (mTop)
        mTop->UpdateFloatingTexts();
    if (mBottom)
        mBottom->UpdateClock(mCountdown->GetRemaining());
    CheckAchievements();

    if (EndingSteps())
        return;
    // Marks are cleared before and after ScoreReported, so GoalRule counts a group removed this
    // same frame.
    ClearTakenMarks();
    if (mOutcome == kPlaying) {
        ScoreReported();
        ClearTakenMarks();
        // The goal is judged only once the countdown runs, so a fresh deal is never timed out.
        if (mCountdownStarted)
            GoalRule();
        if (mOutcome == kPlaying) {
            SettleCycle();
            RewardStep();
            PlayingSteps(true);
        }
    }
    // A win or time up decided above reaches EndStep in the same frame.
    if (mOutcome != kPlaying)
        EndStep();
    // Marks are applied last, after every step that set commands this frame.
    KeepMarksShown();
}
