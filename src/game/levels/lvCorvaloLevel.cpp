/*
 * Runs the shared level of the tile-matching board: Configure builds the timers and action queue
 * from the level rules, Start wires the board windows, deals and opens play, and the per-frame
 * steps move clicks through a turn to removal and scoring. Clicks from OnMouseDown are queued in
 * mClicks, moved one at a time into mTurn by TakeClicks, matched against the pattern table by
 * ClassifyNewEntries, acted on by ActOnPattern and finished by ResolveStep once mWaitTimer has
 * run. Settle and SettleCycle keep input closed while the queue or any tile is busy. Configure
 * must come before Start, and a win or loss then hands the frame over to EndingSteps.
 */
#include "game/levels/lvCorvaloLevel.h"

#include "framework/core/log/TLog.h"
#include "framework/ui/window/TWindow.h"
#include "game/board/BoardActionQueue.h"
#include "game/board/BoardScreen.h"
#include "game/board/BoardTile.h"
#include "game/board/BottomPanel.h"
#include "game/board/TopPanel.h"
#include "game/board/clsTile.h"
#include "game/board/guiCorvalo.h"
#include "game/data/GameIds.h"
#include "game/data/LevelRecords.h"
#include "game/data/TileKinds.h"
#include "game/gmCorvalo.h"
#include "game/levels/LevelServices.h"
#include "game/levels/MatchScore.h"
#include "game/progress/QuestMap.h"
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

// Period of the avatar timer, which is started each time the avatar turns happy after a match or a
// win.
constexpr int kAvatarPeriod = 500;

// Copies the turn's slot numbers into the unsigned list that the queue's Post calls take; the
// values are converted as they stand, so every slot must be non-negative.
std::vector<uint32_t> ToSlots(const std::vector<int>& turn) {
    return std::vector<uint32_t>(turn.begin(), turn.end());
}

// Gives null when there is no owner window, when no child has that name, or when the child is not
// of type T (the dynamic_cast fails).
template <typename T> T* FindBoardChild(TWindow* owner, const char* name) {
    if (!owner)
        return nullptr;
    return dynamic_cast<T*>(owner->FindChild(TString(name), true));
}

// The progress-store key under which quick play saves the difficulty bits of a mode; any mode not
// listed gets no named key.
const char* ModeKey(int mode) {
    switch (mode) {
    case kModeClassic:
        return "UserClassic";
    case kModeStrategy:
        return "UserStrategy";
    case kModeBlitz:
        return "UserBlitz";
    case kModeJoker:
        return "UserJoker";
    case kModeRome:
        return "UserRome";
    default:
        return "";
    }
}

} // namespace

// The user and the level state can both be null here; Configure checks for them before anything
// else uses them.
lvCorvaloLevel::lvCorvaloLevel(gmCorvalo& game, int mode, int modeAchievement)
    : mGame(game), mModeId(mode), mAchievements(modeAchievement) {
    mUser = game.GetUser();
    mLevelState = mUser ? mUser->GetLevelState() : nullptr;
    mStyle = GetScriptGlobal("gGameStyle");
    mQuest = mStyle == TString("quest");
}

// Only a full run through this method sets mPlayable. Every early return leaves the level
// unplayable, and Start then just calls the base Start.
void lvCorvaloLevel::Configure(const LevelRules& rules, int recordMode, int tableSize) {
    mRules = rules;
    if (!mUser || !mLevelState || !mRules.deal) {
        LogPrintf("level: no level to play (no player progress or level record)");
        return;
    }
    // Quest play takes the difficulty from the record mode. Quick play maps the word: "easy" gives
    // 1, "medium" gives 2 and anything else gives 3.
    int difficulty = 3;
    if (mQuest) {
        difficulty = recordMode;
        // On a quest, the lives of the current map node replace the player's lives.
        if (QuestMap* map = GetLevelServices().questMap; map && map->HasCurrentNode())
            mUser->lives = map->GetCurrentNodeLives();
    } else {
        const TString word = GetScriptGlobal("gGameDifficulty");
        difficulty = word == TString("easy") ? 1 : word == TString("medium") ? 2 : 3;
    }
    mLevelState->SetDifficulty(difficulty);
    // The difficulty is read back from the level state and made zero-based: "medium" sets 2, so
    // mDifficulty is 1. The queue, the timer set and tile creation all use this zero-based value.
    mDifficulty = mLevelState->GetDifficulty() - 1;
    mGeometry = mLevelState->GetGeometry();
    // True once the player's level has reached the table size: a table of 10 and level 10 gives
    // true.
    mPastLastLevel = tableSize <= mUser->level;
    if (!mGeometry || mGeometry->col <= 0 || mGeometry->row <= 0) {
        LogPrintf("level: the board layout %d is missing", mDifficulty);
        return;
    }
    if (!gGameClock) {
        LogPrintf("level: no game clock; the level cannot run");
        return;
    }
    // The slots are resized to the layout before the queue and timer set are built over the same
    // level state.
    mLevelState->ResizeSlotsToGeometry();
    const TClockRef& clock = gGameClock;
    const TGameTuning::Time& time = gGameTuning.time;
    mAvatarTimer = std::make_unique<IntervalTimer>(clock, kAvatarPeriod);
    // The wait timer starts with no period; Wait sets a period each time it arms the timer.
    mWaitTimer = std::make_unique<IntervalTimer>(clock, 0);
    mShowtimeTimer = std::make_unique<IntervalTimer>(clock, time.showtime);
    mFreezeTimer = std::make_unique<IntervalTimer>(clock, time.freeze);
    mRevealTimer = std::make_unique<IntervalTimer>(clock, time.revealWait);
    mTimerSet = std::make_unique<LevelTimerSet>(mDifficulty, *mLevelState);
    mQueue = std::make_unique<BoardActionQueue>(static_cast<uint32_t>(mDifficulty), gGameClock,
                                                mLevelState);
    mQueue->SetMode(mModeId);
    mPlayable = true;
}

// The shared tile effect templates are released before the board window is unhooked.
lvCorvaloLevel::~lvCorvaloLevel() {
    ReleaseSharedEffects();
    // The board window must not draw the actors of a level state that the
    // next level replaces.
    if (guiCorvalo* board = FindBoardChild<guiCorvalo>(mGame.GetOwner(), "guiCorvalo"))
        board->SetBoard(nullptr);
}

void lvCorvaloLevel::ReleaseSharedEffects() {
    clsTile::ReleaseEffectTemplates();
}

// Forwards to the global sound call; any nonzero loop value means the sound loops.
void lvCorvaloLevel::PlayLevelSound(const TString& name, int loop) {
    ::PlayLevelSound(name, loop != 0);
}

// --- start ---------------------------------------------------------------

void lvCorvaloLevel::Start() {
    // Start runs at most once; a second call does nothing.
    if (mStarted)
        return;
    mStarted = true;
    if (!mPlayable) {
        vlkGameLevel::Start();
        return;
    }
    WireBoard();

    // Tasks 1 to 3 take tile1 as the first goal kind and task 3 also takes tile2 as the second. An
    // empty name gives kind 0, and std::max turns any negative lookup result into 0. Task 4 resets
    // the quota that goalTask set to zero.
    if (mQuest) {
        mTask = mRules.task;
        if (mTask != 0)
            mUser->quota = mRules.goalTask;
        const int kind1 = mRules.tile1.IsEmpty() ? 0 : TileKindFromName(mRules.tile1);
        const int kind2 = mRules.tile2.IsEmpty() ? 0 : TileKindFromName(mRules.tile2);
        if (mTask == 1 || mTask == 2 || mTask == 3)
            mGoalKind1 = std::max(0, kind1);
        if (mTask == 3)
            mGoalKind2 = std::max(0, kind2);
        if (mTask == 4)
            mUser->quota = 0;
    }

    if (mBottom) {
        mBottom->SetPlayInfo(mModeId, mDifficulty, mTask, mStyle);
        SetupBottomPanel(*mBottom);
    }
    if (mTop)
        mTop->SetUserState(mUser);

    // The opening show; input opens once it has ended.
    mQueue->StartGo();
    // The opening show goes to the queue first; Settle keeps input closed until the queue is idle
    // again.
    Settle();

    // The deal's chances and caps are copied and sized to the number of kinds, so DrawTileKind can
    // index all three lists the same way. With 5 kinds and 3 chances, the last two kinds get
    // weight 0 and are never dealt.
    mWeights = mRules.deal->chances;
    mCaps = mRules.deal->maxCounts;
    const size_t kinds = mRules.deal->kinds.size();
    mWeights.resize(kinds, 0);
    mCaps.resize(kinds, 0);
    DealBoard();

    if (mScreen) {
        mScreen->ShowLives(mUser->lives);
        mScreen->ShowCircle(false);
        mScreen->SetBoardWarning(false);
    }
    SetMood(kMoodStand);

    // Runs after the deal, so the achievement context reads the bottom panel's score once the
    // board exists.
    BeginPlay();
    vlkGameLevel::Start();
}

// The guiCorvalo window draws this level state's actors. Geometry window entries 0 to 3 give its
// position and size, and entries 0 and 1 are also kept as the origin that OnMouseDown subtracts
// from clicks.
void lvCorvaloLevel::WireBoard() {
    TWindow* owner = mGame.GetOwner();
    mScreen = mGame.GetBoardScreen();
    mQueue->SetBoardScreen(mScreen);

    if (guiCorvalo* board = FindBoardChild<guiCorvalo>(owner, "guiCorvalo")) {
        board->SetBoard(&mLevelState->GetActors());
        board->SetPosition(mGeometry->window[0], mGeometry->window[1]);
        board->SetSize(mGeometry->window[2], mGeometry->window[3]);
    }
    mBoardX = mGeometry->window[0];
    mBoardY = mGeometry->window[1];
    mBottom = FindBoardChild<BottomPanel>(owner, "btmCorvalo");
    mTop = FindBoardChild<TopPanel>(owner, "topCorvalo");
}

void lvCorvaloLevel::BeginPlay() {
    // The played difficulty: play begins, the achievements start from the
    // player's progress, and quick play records the difficulty.
    if (mScreen)
        mScreen->ResetAchievementPanels();
    LevelAchievements::Context context{mUser, GetLevelServices().questMap, mQuest,
                                       mBottom ? mBottom->GetScore() : 0,
                                       mUser->quickDifficultyBits[mModeId]};
    mAchievements.Init(context);
    // Quick play ORs one bit per difficulty played into the mode's bits: mDifficulty 2 sets the
    // value 4. The result is stored under the mode's key whenever a progress store exists.
    if (!mQuest) {
        int32_t& bits = mUser->quickDifficultyBits[mModeId];
        bits |= 1 << mDifficulty;
        if (ProgressStore* store = GetLevelServices().progress)
            store->SetCurrentUserInt(TString(ModeKey(mModeId)), bits);
    }
}

// The pause script is opened only when pausing and only while the "pause" state value reads "0";
// unpausing just calls the base.
void lvCorvaloLevel::SetPaused(bool paused) {
    vlkGameLevel::SetPaused(paused);
    if (paused && GetLevelServices().states->GetValue(TString("pause")) == TString("0"))
        RunLevelScript(TString("DoModal('scripts/pause.lua')"));
}

// --- clicks ---------------------------------------------------------------

bool lvCorvaloLevel::TileTakesClicks(int slot) const {
    // A slot takes clicks only when it holds a tile, is not busy and has no command pending. The
    // Joker level narrows this further.
    const BoardSlots& s = mLevelState->GetSlots();
    return s.tile[slot] && s.busy[slot] == 0 && s.command[slot] == kCmdNone;
}

// Out-of-range slots are rejected first, because TileTakesClicks indexes the slot arrays without
// any check.
bool lvCorvaloLevel::IsClickable(int slot) const {
    if (!mLevelState->GetSlots().Contains(slot) || !TileTakesClicks(slot))
        return false;
    // A tile of the turn stays face up and idle while the turn waits: a
    // second click on it is no move.
    if (std::find(mClicks.begin(), mClicks.end(), slot) != mClicks.end())
        return false;
    return !(mQueue && mQueue->IsTakingAway(static_cast<uint32_t>(slot)));
}

// Every click skips a running celebration, even before the level has started or while input is
// closed.
void lvCorvaloLevel::OnMouseDown(int x, int y) {
    if (mScreen)
        mScreen->SkipCelebration();
    if (!mPlayable || !mStarted)
        return;
    if (!mInputEnabled) {
        // While input is closed, a click counts only during a reveal pause whose timer has run: it
        // aborts the queue's reveal show and ends the pause.
        if (mRevealPause && mRevealTimer->HasRun()) {
            mQueue->Abort();
            mRevealTimer->Stop();
            mRevealPause = false;
        }
        return;
    }
    const BoardSlots& s = mLevelState->GetSlots();
    // The pointer is made relative to the board origin stored in WireBoard before the tiles
    // hit-test it.
    const float px = static_cast<float>(x - mBoardX);
    const float py = static_cast<float>(y - mBoardY);
    for (int slot = FirstPlaySlot(); slot < SlotCount(); ++slot) {
        if (!TileTakesClicks(slot) || !s.tile[slot]->HitTest(px, py))
            continue;
        // The first tile under the pointer that the mode lets take clicks
        // has it, whether or not the click counts.
        if (IsClickable(slot))
            mClicks.push_back(slot);
        break;
    }
}

void lvCorvaloLevel::TakeClicks() {
    // Each click joins the turn and is looked at before the next one, so
    // that two clicks in one frame are both classified.
    while (mClicksTaken < mClicks.size() && mOutcome == kPlaying) {
        mTurn.push_back(mClicks[mClicksTaken++]);
        ClassifyNewEntries();
    }
}

// --- classification --------------------------------------------------------

void lvCorvaloLevel::ClassifyNewEntries() {
    // Nothing happens unless the turn has grown since the last call; each call looks only at the
    // newest entry.
    if (mTurn.size() == mTurnClassified)
        return;
    mTurnClassified = mTurn.size();
    if (mTurn.empty())
        return;
    const int last = mTurn.back();
    const int kind = KindAt(last);
    // A sidewinder or showtime tile hands the whole turn to the queue. The turn is then cleared
    // and input closed until the queue settles, and on a quest the power-up use is counted.
    if (kind == kTileSidewinder || kind == kTileShowtime) {
        mPostedWithBonus = true;
        if (kind == kTileSidewinder) {
            mPowerUpRunning = true;
            mQueue->PostSidewinder(ToSlots(mTurn));
            if (mQuest)
                ++mUser->sidewinder;
        } else {
            mShowtimeRunning = true;
            mQueue->PostMatch(ToSlots(mTurn));
            mShowtimeTimer->Start();
            if (mQuest)
                ++mUser->showtime;
        }
        mPattern = 0;
        ClearTurn();
        mWaitTimer->Stop();
        DisableInput();
        Settle();
        return;
    }
    // A freeze tile is removed and taken out of the turn, so the rest of the turn goes on. The
    // clock stays paused until SettleCycle sees the freeze timer has run.
    if (kind == kTileFreeze) {
        SetCommand(last, kCmdRemove);
        DropFromTurn(mTurn.size() - 1);
        PauseClock(true);
        mFreezeTimer->Start();
        if (mQuest)
            ++mUser->freeze;
        if (mScreen)
            mScreen->StartFreeze();
        OnFreezeTaken();
        return;
    }
    std::vector<int> categories;
    categories.reserve(mTurn.size());
    for (int slot : mTurn)
        categories.push_back(CategoryOf(KindAt(slot)));
    // The pattern table maps the turn's categories, together with the pattern found so far, to the
    // pattern number that ActOnPattern and ResolveStep switch on.
    mPattern = mPatterns.Find(categories, mPattern);
    ActOnPattern();
    // With a pattern other than 0 or 1, the turn is forced to resolve after the clear-tiles wait
    // once no tile of the last kind, no wild and no bomb is left outside the turn.
    if (mPattern != 0 && mPattern != 1 && NoMatchLeft()) {
        Wait(gGameTuning.time.clearTiles);
        DisableInput();
        mResolutionPending = true;
    }
}

// Sets display commands on the turn's tiles for the current pattern and arms the wait timer. Most
// cases leave the removal to ResolveStep, which runs only after the wait.
void lvCorvaloLevel::ActOnPattern() {
    const size_t n = mTurn.size();
    if (n == 0)
        return;
    const int first = mTurn[0];
    const int last = mTurn[n - 1];
    // The match wait is worked out from the record's match time, its decrement and the length of
    // the turn.
    const int matchWait = MatchWait(mRules.timeMatch, mRules.timeMatchDec, static_cast<int>(n));
    auto matched = [&](int wait) {
        // When the match is the last pair of its kind, the turn waits the clear-tiles time with
        // input closed. Otherwise it waits the given time and stays open for more clicks.
        if (IsLastPair()) {
            Wait(gGameTuning.time.clearTiles);
            DisableInput();
            mResolutionPending = true;
        } else {
            Wait(wait);
        }
        SetMood(kMoodHappy);
        mAvatarTimer->Start();
    };
    // The mismatching last tile stands face up for the record's tile time, with input closed,
    // before ResolveStep turns it back.
    auto mismatched = [&]() {
        SetCommand(last, kCmdTurnUpStand);
        Wait(mRules.timeTile);
        DisableInput();
        mResolutionPending = true;
        OnMismatch();
    };
    switch (mPattern) {
    // A lone first tile stands face up and no wait is armed.
    case 1:
        SetCommand(first, kCmdTurnUpStand);
        mWaitTimer->Stop();
        break;
    case 2:
        SetCommand(first, kCmdWildMark);
        Wait(mRules.timeMatch);
        mSpecialInChain = true;
        break;
    case 3:
        SetCommand(first, kCmdBombMark);
        Wait(mRules.timeMatch);
        break;
    case 4:
        // A pair of one kind matches and resets the miss run. A third miss in a row outside
        // showtime asks the queue for a hint; if the queue posts it, the turn is dropped unscored
        // and the board settles.
        if (KindAt(first) == KindAt(last)) {
            SetCommand(first, kCmdMatch);
            SetCommand(last, kCmdMatch);
            mMismatches = 0;
            matched(matchWait);
        } else {
            mismatched();
            if (!mShowtimeRunning && ++mMismatches >= 3) {
                mMismatches = 0;
                if (mQueue->PostHint(ToSlots(mTurn))) {
                    ClearTurn();
                    mResolutionPending = false;
                    mWaitTimer->Stop();
                    mPattern = 0;
                    Settle();
                }
            }
        }
        break;
    case 5:
        SetCommand(first, kCmdRedMatch);
        SetCommand(last, kCmdWildMark);
        Wait(mRules.timeMatch);
        mSpecialInChain = true;
        break;
    case 6:
        SetCommand(first, kCmdMatch);
        SetCommand(last, kCmdBombMark);
        Wait(mRules.timeMatch);
        mSpecialInChain = true;
        break;
    case 7:
        SetCommand(last, kCmdRedMatch);
        mWaitTimer->Start();
        break;
    case 8:
    case 9:
    case 11:
    case 12:
        // Both of the last two tiles turn face up now. Resolve(0) removes and scores nothing but
        // closes the turn.
        SetCommand(mTurn[n - 2], kCmdFaceUpNow);
        SetCommand(last, kCmdFaceUpNow);
        Resolve(0);
        break;
    case 10:
        SetCommand(last, kCmdTurnUpStand);
        // The bomb in the last entry clears through the queue, and ScoreReported scores what it
        // removes. Resolve(0) only closes the turn.
        BombActs(n - 1);
        Resolve(0);
        break;
    case 13:
    case 22:
        if (KindAt(mTurn[n - 2]) == KindAt(last)) {
            // A chain goes on while the last tile's kind equals the tile before it. Once a wild or
            // bomb has joined the chain, the tile shows the red match.
            SetCommand(last, mSpecialInChain ? kCmdRedMatch : kCmdMatch);
            matched(matchWait);
        } else {
            mismatched();
            // The chain's matched tiles are still to be scored: a hint
            // that clears the turn now would lose them, so it is asked for
            // when the turn ends.
            if (CountsChainMisses() && !mShowtimeRunning && ++mMismatches >= 3) {
                mMismatches = 0;
                mHintAfterTurn = true;
            }
        }
        break;
    case 23:
        SetCommand(last, kCmdWildMark);
        Wait(matchWait);
        mSpecialInChain = true;
        break;
    case 14:
        // Every ordinary tile before the last is marked red-matched, and the last tile is marked
        // as a wild.
        for (size_t i = 0; i + 1 < n; ++i)
            if (CategoryOf(KindAt(mTurn[i])) == kCategoryOrdinary)
                SetCommand(mTurn[i], kCmdRedMatch);
        SetCommand(last, kCmdWildMark);
        Wait(matchWait);
        mSpecialInChain = true;
        break;
    case 15:
    case 24:
        SetCommand(last, kCmdBombMark);
        Wait(matchWait);
        mSpecialInChain = true;
        break;
    case 16:
        SetCommand(last, kCmdRedMatch);
        Wait(matchWait);
        break;
    case 17:
        // The last entry leaves the turn, and all the tiles left (n - 1 of them) are removed and
        // scored.
        DropFromTurn(n - 1);
        Resolve(n - 1);
        break;
    case 21:
        // After the last entry is dropped, the bomb sits at n - 3 in the shorter turn. With n = 4,
        // three entries remain and the bomb is at index 1.
        DropFromTurn(n - 1);
        BombActs(n - 3);
        Resolve(0);
        break;
    case 18:
    case 20:
        BombActs(n - 3);
        Resolve(0);
        break;
    case 19:
        SetCommand(last, kCmdTurnUpStand);
        BombActs(n - 1);
        Resolve(0);
        break;
    default:
        break;
    }
}

// True when no bonus tile is left on the board and every tile of the first entry's kind is already
// in the turn. Tiles marked for removal count as gone, and an empty turn gives false.
bool lvCorvaloLevel::IsLastPair() const {
    if (mTurn.empty())
        return false;
    const BoardSlots& s = mLevelState->GetSlots();
    const int kind = KindAt(mTurn[0]);
    for (int slot = FirstPlaySlot(); slot < SlotCount(); ++slot) {
        if (s.kind[slot] == 0 || s.command[slot] == kCmdRemove)
            continue;
        if (IsBonusKind(s.kind[slot]))
            return false;
        if (s.kind[slot] == kind && std::find(mTurn.begin(), mTurn.end(), slot) == mTurn.end())
            return false;
    }
    return true;
}

// True when no tile of the last entry's kind, no wild and no bomb remains outside the turn. A
// bonus last entry always gives false.
bool lvCorvaloLevel::NoMatchLeft() const {
    if (mTurn.empty())
        return false;
    const int kind = KindAt(mTurn.back());
    if (IsBonusKind(kind))
        return false;
    const BoardSlots& s = mLevelState->GetSlots();
    for (int slot = FirstPlaySlot(); slot < SlotCount(); ++slot) {
        const int k = s.kind[slot];
        if (k == 0 || s.command[slot] == kCmdRemove)
            continue;
        if ((k == kind || k == kTileWild || k == kTileBomb) &&
            std::find(mTurn.begin(), mTurn.end(), slot) == mTurn.end())
            return false;
    }
    return true;
}

// --- resolution ----------------------------------------------------------

void lvCorvaloLevel::ResolveStep() {
    // Resolution waits for a pattern, for no tile to be busy or moving, and for the wait timer to
    // have run.
    if (mPattern == 0 || IsAnyTileBusy() || !mWaitTimer->HasRun())
        return;
    OnResolving();
    const size_t n = mTurn.size();
    // During showtime, unmatched tiles turn faint rather than face down.
    const int turnBack = mShowtimeRunning ? kCmdRevealFaint : kCmdTurnDown;
    auto lastMatched = [&]() {
        // Reads the tile's display state, so a match counts only once its match command has shown.
        const int state = DisplayStateAt(mTurn.back());
        return state == kTileStateMatch || state == kTileStateRedMatch;
    };
    if (n == 0) {
        mPattern = 0;
        return;
    }
    switch (mPattern) {
    // A lone wild or bomb mark turns face up and leaves the turn unscored.
    case 2:
    case 3:
        SetCommand(mTurn[0], kCmdFaceUpNow);
        Resolve(0);
        break;
    case 4:
        // A shown match removes and scores both tiles. A miss turns every tile of the turn back
        // and scores nothing.
        if (lastMatched()) {
            Resolve(n);
        } else {
            for (int slot : mTurn)
                SetCommand(slot, turnBack);
            Resolve(0);
        }
        break;
    case 5:
    case 7:
    case 14:
    case 16:
    case 23:
        Resolve(n);
        break;
    case 6:
    case 15:
    case 24:
        // The bomb in the second-to-last entry acts through the queue; a turn shorter than two
        // entries just closes.
        if (n >= 2)
            BombActs(n - 2);
        Resolve(0);
        break;
    case 13:
    case 22:
        if (lastMatched()) {
            Resolve(n);
        } else {
            SetCommand(mTurn.back(), turnBack);
            DropFromTurn(n - 1);
            // Scoring the chain's pair does not end the run of misses that
            // its last tile continued.
            const int misses = mMismatches;
            Resolve(n - 1);
            if (CountsChainMisses())
                mMismatches = misses;
            if (mHintAfterTurn) {
                mHintAfterTurn = false;
                mQueue->PostHint({});
            }
        }
        break;
    default:
        mPattern = 0;
        break;
    }
}

// Removes and scores the first k entries of the turn; k is capped at the turn length, so k = 5 on
// a three-tile turn removes 3. Task goals are checked even for k = 0, and the turn, the pending
// flag, the wait timer and the pattern are always reset.
void lvCorvaloLevel::Resolve(size_t k) {
    k = std::min(k, mTurn.size());
    std::vector<int> group(mTurn.begin(), mTurn.begin() + static_cast<std::ptrdiff_t>(k));
    bool withBonus = false;
    for (int slot : group) {
        withBonus = withBonus || IsBonusKind(KindAt(slot));
        SetCommand(slot, kCmdRemove);
    }
    TaskGoals(static_cast<int>(k), group);
    if (k > 0) {
        ScoreGroup(static_cast<int>(k), withBonus);
        // A match ends a run of misses.
        mMismatches = 0;
    }
    mSpecialInChain = false;
    ClearTurn();
    mResolutionPending = false;
    mWaitTimer->Stop();
    mPattern = 0;
}

// Queued clicks are dropped with the turn, so clicks made while a turn was resolving are lost.
void lvCorvaloLevel::ClearTurn() {
    mTurn.clear();
    mTurnClassified = 0;
    mClicks.clear();
    mClicksTaken = 0;
}

// The turn counts as classified after the drop, so the shorter turn is not classified again. The
// matching click is also erased; if it had already been taken, the taken count goes down by one so
// the next untaken click keeps its place.
void lvCorvaloLevel::DropFromTurn(size_t index) {
    if (index >= mTurn.size())
        return;
    const int slot = mTurn[index];
    mTurn.erase(mTurn.begin() + static_cast<std::ptrdiff_t>(index));
    mTurnClassified = mTurn.size();
    auto click = std::find(mClicks.begin(), mClicks.end(), slot);
    if (click != mClicks.end()) {
        if (static_cast<size_t>(click - mClicks.begin()) < mClicksTaken)
            --mClicksTaken;
        mClicks.erase(click);
    }
}

// --- bombs and goals ---------------------------------------------------------

void lvCorvaloLevel::BombActs(size_t index) {
    if (index >= mTurn.size())
        return;
    BombGoals(index);
    mPostedWithBonus = true;
    mQueue->PostSameKindClear(ToSlots(mTurn), static_cast<uint32_t>(index));
    if (mQuest)
        ++mUser->bomb;
    OnBombActs();
    Settle();
}

// Task 1 counts the goal tiles in the turn and, when the bomb is of the goal kind, also the goal
// tiles elsewhere on the board that are not being removed. With quota 7, 2 goal tiles in the turn
// and 4 more on the board, the quota drops to 1.
void lvCorvaloLevel::BombGoals(size_t index) {
    if (mOutcome != kPlaying || index >= mTurn.size())
        return;
    const BoardSlots& s = mLevelState->GetSlots();
    const int bombed = KindAt(mTurn[index]);
    auto countOnBoard = [&](int kind) {
        int count = 0;
        for (int slot = FirstPlaySlot(); slot < SlotCount(); ++slot)
            if (s.kind[slot] == kind && s.command[slot] != kCmdRemove)
                ++count;
        return count;
    };
    if (mTask == 1) {
        int count = 0;
        for (int slot : mTurn)
            if (KindAt(slot) == mGoalKind1)
                ++count;
        if (bombed == mGoalKind1) {
            for (int slot = FirstPlaySlot(); slot < SlotCount(); ++slot)
                if (s.kind[slot] == mGoalKind1 && s.command[slot] != kCmdRemove &&
                    std::find(mTurn.begin(), mTurn.end(), slot) == mTurn.end())
                    ++count;
        }
        mUser->quota = std::max(0, mUser->quota - count);
        if (mUser->quota == 0)
            WinNow();
        else
            SetGoalBlink(mUser->quota <= 5);
    } else if (mTask == 2) {
        // The bombed tile must be of the goal kind, when there is one.
        if (mGoalKind1 != 0 && bombed != mGoalKind1)
            return;
        // The count covers the turn's tiles too: the win comes when the board holds at least quota
        // tiles of the bombed kind.
        if (countOnBoard(bombed) >= mUser->quota)
            WinNow();
    }
}

// Checks a scored group against the quest task; once the outcome is decided, no group counts.
void lvCorvaloLevel::TaskGoals(int k, const std::vector<int>& tiles) {
    if (mOutcome != kPlaying)
        return;
    switch (mTask) {
    case 1: {
        const int count = static_cast<int>(std::count_if(
            tiles.begin(), tiles.end(), [&](int slot) { return KindAt(slot) == mGoalKind1; }));
        mUser->quota = std::max(0, mUser->quota - count);
        if (mUser->quota == 0) {
            WinNow();
            return;
        }
        SetGoalBlink(mUser->quota <= 5);
        // The almost-there notice shows at ten goal tiles left or fewer, and only once in the
        // level.
        if (mUser->quota <= 10)
            ShowAlmostThereOnce();
        break;
    }
    case 2: {
        // Tasks 2 and 3 need a non-empty group at least as long as the quota.
        if (k <= 0 || k < mUser->quota)
            return;
        const int kind = mGoalKind1 != 0 ? mGoalKind1 : KindAt(tiles[0]);
        const bool allOfKind =
            std::all_of(tiles.begin(), tiles.end(), [&](int slot) { return KindAt(slot) == kind; });
        // Without a goal kind, any one kind wins task 2, but only with a group of three or more.
        if (allOfKind && (mGoalKind1 != 0 || k >= 3))
            WinNow();
        break;
    }
    case 3: {
        if (k <= 0 || k < mUser->quota)
            return;
        bool first = false, second = false, bonus = false, other = false;
        for (int slot : tiles) {
            const int kind = KindAt(slot);
            if (kind == mGoalKind1)
                first = true;
            else if (kind == mGoalKind2)
                second = true;
            else if (IsBonusKind(kind))
                bonus = true;
            else
                other = true;
        }
        // Task 3 wins only with a group holding both goal kinds, a bonus tile, and nothing else.
        if (first && second && bonus && !other)
            WinNow();
        break;
    }
    case 4:
        if (IsBoardCleared())
            WinNow();
        break;
    default:
        break;
    }
}

// The outcome is set and input closed before the hooks run. BookWon(0) books the score at once,
// and BeginWonSequence raises it later.
void lvCorvaloLevel::WinNow() {
    mUser->quota = 0;
    mOutcome = kWon;
    DisableInput();
    if (mScreen)
        mScreen->StopAlmostThere();
    PauseClock(true);
    SetGoalBlink(false);
    if (mScreen)
        mScreen->ShowTilesCompleted();
    PlayLevelSound(TString("popup_finish"), 0);
    OnTaskWon();
    BookWon(0);
}

// --- scoring --------------------------------------------------------------

bool lvCorvaloLevel::ScoreReported() {
    // Each source is read (which clears it); the last with a count wins.
    int32_t count = -1;
    for (int32_t reported :
         {mQueue->TakeClearedCount(), mQueue->TakeMatchCount(), mQueue->TakeSidewinderCount()})
        if (reported >= 0)
            count = reported;
    // When no source reports, nothing is scored. A reported count of zero still clears the bonus
    // flag and returns true.
    if (count < 0)
        return false;
    if (count > 0)
        ScoreGroup(count, mPostedWithBonus);
    mPostedWithBonus = false;
    return true;
}

// The cleared-board bonus counts tiles marked for removal as gone. It is added only in modes that
// ask for it, and it stops the gameplay music.
void lvCorvaloLevel::ScoreGroup(int n, bool withBonus) {
    const TGameTuning::Score& score = gGameTuning.score;
    int bonus = 0;
    if (AddsClearedBonusInScore() && IsBoardCleared()) {
        if (mScreen)
            mScreen->StopGameplayMusic();
        PlayLevelSound(TString("fanfarria_short"), 0);
        bonus = score.clearedAllTiles;
    }
    const int points = MatchPoints(n, ClassifyGroup(n, withBonus), score) + bonus;
    mUser->levelScore += points;
    if (mBottom)
        mBottom->AddScore(points);
    // The best combo is the longest group scored, over every group and not only quest ones.
    mUser->bestCombo = std::max(mUser->bestCombo, n);
    // Quest statistics count only groups of three or more. A chain with a special tile counts
    // toward wild, and also toward chain20 at 20 or more. Otherwise 50 or more raises combo50 and
    // 25 or more raises combo25, each to at least 1: a group of 30 raises only combo25.
    if (mQuest && n >= 3) {
        if (mSpecialInChain) {
            ++mUser->wild;
            if (n >= 20)
                ++mUser->chain20;
        } else if (n >= 50) {
            mUser->combo50 = std::max(mUser->combo50, 1);
        } else if (n >= 25) {
            mUser->combo25 = std::max(mUser->combo25, 1);
        }
    }
    OnGroupScored(n);
}

// Groups of two or fewer show no pop-up. A chain with a special tile shows the chained combo;
// otherwise 6 or more shows the super combo and 3 to 5 the plain combo.
void lvCorvaloLevel::ShowComboPopup(int n) {
    if (!mScreen || n <= 2)
        return;
    if (mSpecialInChain)
        mScreen->ShowChainedCombo(n);
    else if (n >= 6)
        mScreen->ShowSuperCombo(n);
    else
        mScreen->ShowCombo(n);
}

// The reveal show grows with the length: 3 alternates, 4 to 5 sweeps, 6 to 7 reveals rows, and 8
// or more reveals all. A click after the reveal timer has run aborts the show.
void lvCorvaloLevel::PostPopupAction(int length) {
    if (length < 3)
        return;
    if (length == 3)
        mQueue->PostRevealAlternate();
    else if (length <= 5)
        mQueue->PostRevealSweep();
    else if (length <= 7)
        mQueue->PostRevealRows();
    else
        mQueue->PostRevealAll();
    mRevealTimer->Start();
    mRevealPause = true;
    Settle();
    DisableInput();
}

// The screen is called only when the blink state changes.
void lvCorvaloLevel::SetGoalBlink(bool blink) {
    if (blink == mGoalBlink)
        return;
    mGoalBlink = blink;
    if (mScreen)
        mScreen->ShowCircle(blink);
}

void lvCorvaloLevel::ShowAlmostThereOnce() {
    if (mAlmostThereShown)
        return;
    mAlmostThereShown = true;
    if (mScreen)
        mScreen->ShowAlmostThere();
}

// The avatar mood is set on every call. The board warning is switched only when the mood enters or
// leaves the scare mood.
void lvCorvaloLevel::SetMood(int mood) {
    if (mBottom)
        mBottom->SetAvatarMood(mood);
    if (mood == mMood)
        return;
    const bool warning = mood == kMoodScare;
    const bool wasWarning = mMood == kMoodScare;
    mMood = mood;
    if (mScreen && warning != wasWarning)
        mScreen->SetBoardWarning(warning);
}

// --- per frame --------------------------------------------------------------

bool lvCorvaloLevel::AdvanceBoard(uint32_t elapsed) {
    // Gravity is held back while a power-up runs during play, but it always applies once the
    // outcome is decided.
    mLevelState->GetActors().Update(elapsed);
    mTimerSet->Update();
    bool moved = false;
    if (mOutcome != kPlaying || !mPowerUpRunning)
        moved = ApplyGravity();
    mQueue->Update();
    return moved;
}

void lvCorvaloLevel::CheckAchievements() {
    LevelAchievements::Context context{mUser, GetLevelServices().questMap, mQuest,
                                       mBottom ? mBottom->GetScore() : 0,
                                       mUser->quickDifficultyBits[mModeId]};
    // The achievements are checked even without a board screen; their labels are shown only when a
    // screen exists.
    for (const TString& label : mAchievements.Check(context))
        if (mScreen)
            mScreen->ShowAchievement(label);
}

// Starts a two-step settle that SettleStep carries out over later calls.
void lvCorvaloLevel::Settle() {
    mSettling = true;
    mSettleStarted = false;
}

// The first call after Settle only pauses the wait timer and returns false, so the queue's busy
// state is first read on the next call. The settle then waits for the queue to go idle, ends any
// power-up, and waits for all tiles to stop before the wait timer runs again.
bool lvCorvaloLevel::SettleStep() {
    if (mSettling && !mSettleStarted) {
        mSettleStarted = true;
        mWaitTimer->SetPaused(true);
        return false;
    }
    if (mSettling) {
        if (mQueue->IsBusy())
            return false;
        mSettling = false;
        mSettleStarted = false;
        mPowerUpRunning = false;
    }
    if (IsAnyTileBusy())
        return false;
    mWaitTimer->SetPaused(false);
    return true;
}

void lvCorvaloLevel::SettleCycle() {
    if (!SettleStep())
        return;
    // Input reopens only after a settled step with no chain or resolution pending, no power-up
    // running and no input block.
    if (!mChainPending && !mResolutionPending && !mPowerUpRunning && GetInputBlock() == 0)
        mInputEnabled = true;
    // When showtime ends, the queue hides every tile except those of the current turn.
    if (mShowtimeRunning && mShowtimeTimer->HasRun()) {
        mShowtimeRunning = false;
        mQueue->PostHideAllExcept(ToSlots(mTurn));
    }
    if (mFreezeTimer->HasRun()) {
        if (mScreen)
            mScreen->EndFreeze();
        PauseClock(false);
    }
    OnSettled();
}

// Clicks are taken first, then the newest entry is classified, then a due resolution runs.
// takeClicks false still lets a pending turn finish.
void lvCorvaloLevel::PlayingSteps(bool takeClicks) {
    if (takeClicks)
        TakeClicks();
    ClassifyNewEntries();
    ResolveStep();
}

// --- the end --------------------------------------------------------------

void lvCorvaloLevel::BeginWonSequence() {
    mFinishing = true;
    // Each golden tile adds 100 to the level score: 3 golden tiles add 300.
    mUser->levelScore += static_cast<int32_t>(mQueue->GetGoldenCount()) * 100;
    if (mScreen)
        mScreen->StartCelebration();
    // The celebration's score burst counts the golden tiles into the
    // panel's total once more: the card shows them, and the booking made
    // as the win was decided is raised to that total.
    BookWon(mScreen && mBottom ? static_cast<int32_t>(mQueue->GetGoldenCount()) * 100 : 0);
    SetMood(kMoodStand);
    SetMood(kMoodHappy);
    mAvatarTimer->Start();
}

// The total comes from the bottom panel with toCome added, or from the level score when there is
// no panel. In quick play outside Joker mode, the best combo is stored per difficulty: easy 0,
// medium 1, anything else 2.
void lvCorvaloLevel::BookWon(int32_t toCome) {
    mWonTotal = mBottom ? mBottom->StoreScore(toCome) : mUser->levelScore;
    if (!mQuest && mModeId != kModeJoker) {
        const TString word = GetScriptGlobal("gGameDifficulty");
        const int d = word == TString("easy") ? 0 : word == TString("medium") ? 1 : 2;
        mUser->modeBestCombo[mModeId][d] = mUser->bestCombo;
    }
    // A hosting page's last level ends the quick game with its booking
    // (the first: a later one only raises the booked total).
    if (!mWinBooked && mModeId != kModeJoker && mGame.IsHostsLastLevel())
        mGame.EndGameAfterThisLevel();
    mWinBooked = true;
    // Runs on every booking, so a later call replaces the booked total.
    mGame.BookWonLevel(mWonTotal);
}

void lvCorvaloLevel::BeginLostSequence() {
    mFinishing = true;
    // Lives never go below zero. Each tile falls to its column: with 6 columns, slot 14 falls in
    // column 2.
    mUser->lives = std::max(0, mUser->lives - 1);
    BoardSlots& s = mLevelState->GetSlots();
    const int columns = Columns();
    for (int slot = 0; slot < s.Size(); ++slot)
        if (s.tile[slot])
            s.tile[slot]->FallTo(static_cast<uint32_t>(slot % columns));
    SetMood(kMoodStand);
    SetMood(kMoodScare);
}

// Called each frame while finishing. Taking the score burst adds the golden points to the bottom
// panel, and the score card waits until the celebration is over.
void lvCorvaloLevel::FinishWon() {
    if (mScreen && mScreen->TakeScoreBurst() && mBottom)
        mBottom->AddScore(static_cast<int32_t>(mQueue->GetGoldenCount()) * 100);
    if (mScreen && mScreen->IsCelebrating())
        return;
    if (mBottom)
        mBottom->SetAvatarVisible(false);
    // Booked as the level was won, with this total and the best combo.
    if (mTop) {
        mTop->SetTotalScore(mWonTotal);
        mTop->ShowScoreCard();
    }
    mFinishing = false;
    mEnded = true;
}

// True while any slot still holds a tile marked for removal.
bool lvCorvaloLevel::IsRemovalPending() const {
    const BoardSlots& s = mLevelState->GetSlots();
    for (int slot = 0; slot < s.Size(); ++slot)
        if (s.kind[slot] != 0 && s.command[slot] == kCmdRemove)
            return true;
    return false;
}

// The seconds are turned into milliseconds (5 gives 5000) before CappedTimeBonus limits them
// against the cap and the time remaining. The countdown is updated before and after the addition.
void lvCorvaloLevel::AddTimeBonus(CountdownTimer& countdown, int capMs, int seconds) {
    if (seconds <= 0)
        return;
    countdown.Update();
    countdown.AddTime(CappedTimeBonus(seconds * 1000, capMs, countdown.GetRemaining()));
    countdown.Update();
    if (mTop)
        mTop->ShowFloatingText(TString::Format("+ %d sec", seconds));
}

// Returns true once finishing has begun. After the end, each call only runs the reward pop-ups.
bool lvCorvaloLevel::EndingSteps() {
    if (mEnded) {
        AvatarCheck();
        return true;
    }
    if (!mFinishing)
        return false;
    if (mOutcome == kWon)
        FinishWon();
    else
        FinishLost();
    return true;
}

// Waits until no tile is falling before the lose-life script runs and the level ends.
void lvCorvaloLevel::FinishLost() {
    const BoardSlots& s = mLevelState->GetSlots();
    for (int slot = 0; slot < s.Size(); ++slot)
        if (s.tile[slot] && s.tile[slot]->IsFalling())
            return;
    if (mScreen)
        mScreen->StopGameplayMusic();
    RunLevelScript(TString::Format("ShowLoseLife(%d)", mUser->lives));
    SetGoalBlink(false);
    if (mScreen)
        mScreen->SetBoardWarning(false);
    if (mBottom)
        mBottom->SetAvatarVisible(false);
    mFinishing = false;
    mEnded = true;
}

// An avatar unlock pop-up comes before a won power-up, one pop-up per call. The call after a
// pop-up closes the board once no unlock is pending.
void lvCorvaloLevel::AvatarCheck() {
    // What the node won is told once its card has been left.
    if (mGame.IsScoreCardStanding())
        return;
    QuestMap* map = GetLevelServices().questMap;
    const bool pending = map && map->IsAvatarUnlockPending();
    if (pending && !mRewardPopupShown) {
        RunLevelScript(TString("DoModal('scripts/avatar_unlocked.lua')"));
        mRewardPopupShown = true;
        return;
    }
    // A power-up won with the node: the reward pop-up says so before the
    // board closes.
    const int powerUp = map ? map->GetWonPowerUp() : 0;
    if (powerUp != 0 && !mRewardPopupShown) {
        map->ClearWonPowerUp();
        RunLevelScript(TString::Format("ShowRewardWon(%d)", powerUp));
        mRewardPopupShown = true;
        return;
    }
    if (mRewardPopupShown && !pending) {
        mRewardPopupShown = false;
        if (mScreen)
            mScreen->CloseBoard();
    }
}

// --- board helpers -----------------------------------------------------------

int lvCorvaloLevel::Columns() const {
    // Without a geometry, Columns and Rows give 0, so the board loops run no slots.
    return mGeometry ? mGeometry->col : 0;
}

int lvCorvaloLevel::Rows() const {
    return mGeometry ? mGeometry->row : 0;
}

// Row 0 holds the dealt row that PushDealtRowUp fills, and gravity runs from row 1, so the board
// uses Rows + 1 rows. With 8 rows and 6 columns that is 54 slots, capped at the slot array size.
int lvCorvaloLevel::SlotCount() const {
    return std::min(mLevelState->GetSlots().Size(), (Rows() + 1) * Columns());
}

// Out-of-range slots read as kind 0, which every board scan treats as empty.
int lvCorvaloLevel::KindAt(int slot) const {
    const BoardSlots& s = mLevelState->GetSlots();
    return s.Contains(slot) ? s.kind[slot] : 0;
}

int lvCorvaloLevel::DisplayStateAt(int slot) const {
    const BoardSlots& s = mLevelState->GetSlots();
    return s.Contains(slot) ? s.state[slot] : 0;
}

void lvCorvaloLevel::SetCommand(int slot, int command) {
    BoardSlots& s = mLevelState->GetSlots();
    if (s.Contains(slot))
        s.command[slot] = command;
}

// An unknown kind is never a bonus kind.
bool lvCorvaloLevel::IsBonusKind(int kind) const {
    const TTileKindRecord* record = GetTileKind(kind);
    return record && record->type == kTileTypeBonus;
}

// A kind's category is the value field of its record; an unknown kind falls in the other category.
int lvCorvaloLevel::CategoryOf(int kind) const {
    const TTileKindRecord* record = GetTileKind(kind);
    return record ? record->value : kCategoryOther;
}

// Counts the slots past SlotCount as well, and a moving tile counts as busy even when its slot is
// not.
bool lvCorvaloLevel::IsAnyTileBusy() const {
    const BoardSlots& s = mLevelState->GetSlots();
    for (int slot = 0; slot < s.Size(); ++slot) {
        if (s.busy[slot] != 0)
            return true;
        if (s.tile[slot] && s.tile[slot]->IsMoving())
            return true;
    }
    return false;
}

// Unlike IsBoardCleared, a tile marked for removal still counts as on the board.
bool lvCorvaloLevel::IsBoardEmpty() const {
    const BoardSlots& s = mLevelState->GetSlots();
    for (int slot = FirstPlaySlot(); slot < SlotCount(); ++slot)
        if (s.kind[slot] != 0)
            return false;
    return true;
}

bool lvCorvaloLevel::IsBoardCleared() const {
    const BoardSlots& s = mLevelState->GetSlots();
    for (int slot = FirstPlaySlot(); slot < SlotCount(); ++slot)
        if (s.kind[slot] != 0 && s.command[slot] != kCmdRemove)
            return false;
    return true;
}

// A weighted draw: r runs from 0 to the total, and the first kind whose running sum reaches r is
// dealt. Weights {3, 0, 2} give a total of 5; r = 4 skips the first (3) and the second (weight 0)
// and deals the third (5).
int lvCorvaloLevel::DrawTileKind() {
    const std::vector<int>& kinds = mRules.deal->kinds;
    int total = 0;
    for (int weight : mWeights)
        total += std::max(0, weight);
    if (total <= 0 || kinds.empty()) {
        LogPrintf("level: the level record deals no tile");
        return 0;
    }
    const int r = RandomBelow(total + 1);
    int sum = 0;
    // The last kind is the fallback when no running sum reaches r.
    size_t index = kinds.size() - 1;
    for (size_t i = 0; i < mWeights.size(); ++i) {
        // A kind whose chance is gone is never dealt, even for r = 0.
        if (mWeights[i] <= 0)
            continue;
        sum += mWeights[i];
        if (sum >= r) {
            index = i;
            break;
        }
    }
    const int kind = kinds[index];
    // Each dealt bonus kind uses up one of its cap; when the cap drops below 1, its weight goes to
    // zero. With a cap of 2, the second deal of that kind turns it off.
    if (IsBonusKind(kind) && --mCaps[index] < 1) {
        mWeights[index] = 0;
        mCaps[index] = 0;
    }
    return kind;
}

// Kind 0 and failed creation place nothing. Kinds that are not ordinary game tiles turn face up at
// once; ordinary ones are either revealed faint or left as dealt.
void lvCorvaloLevel::PlaceTile(int slot, int kind, bool faceUp) {
    if (kind == 0)
        return;
    if (!mLevelState->CreateTile(mDifficulty, kind, slot))
        return;
    const TTileKindRecord* record = GetTileKind(kind);
    const bool ordinary = record && record->type == kTileTypeGame;
    SetCommand(slot, !ordinary ? kCmdFaceUpNow : faceUp ? kCmdRevealFaint : kCmdDealt);
}

// Deals a new row 0 and moves each tile one row up by adding the column count; the turn and click
// entries are renumbered to match. Tiles whose new slot would pass the array keep their place
// before the slot data rotates.
void lvCorvaloLevel::PushDealtRowUp() {
    const int columns = Columns();
    DealTiles(0, columns);
    BoardSlots& s = mLevelState->GetSlots();
    for (int slot = 0; slot < s.Size(); ++slot)
        if (s.tile[slot] && slot + columns < s.Size())
            s.tile[slot]->MoveToSlot(static_cast<uint32_t>(slot + columns));
    for (int& slot : mTurn)
        slot += columns;
    for (int& slot : mClicks)
        slot += columns;
    s.Rotate(columns);
}

// All the kinds are drawn before any tile is placed.
void lvCorvaloLevel::DealTiles(int firstSlot, int count) {
    std::vector<int> kinds;
    kinds.reserve(static_cast<size_t>(std::max(0, count)));
    for (int i = 0; i < count; ++i)
        kinds.push_back(DrawTileKind());
    for (int i = 0; i < count; ++i)
        PlaceTile(firstSlot + i, kinds[static_cast<size_t>(i)], false);
}

void lvCorvaloLevel::RenumberSlot(int from, int to) {
    std::replace(mTurn.begin(), mTurn.end(), from, to);
    std::replace(mClicks.begin(), mClicks.end(), from, to);
}

// In each column, rows 1 and up are packed toward row 1 by the number of empty slots seen below
// each tile. With 6 columns, an empty slot 7 moves the tile in slot 13 to 7. Row 0 never moves,
// and turn entries follow their tiles.
bool lvCorvaloLevel::ApplyGravity() {
    BoardSlots& s = mLevelState->GetSlots();
    const int columns = Columns();
    bool moved = false;
    for (int column = 0; column < columns; ++column) {
        int empty = 0;
        for (int row = 1; row <= Rows(); ++row) {
            const int slot = row * columns + column;
            if (!s.Contains(slot))
                break;
            if (s.kind[slot] == 0) {
                ++empty;
                continue;
            }
            if (empty == 0)
                continue;
            const int to = slot - empty * columns;
            s.Move(slot, to);
            if (s.tile[to])
                s.tile[to]->MoveToSlot(static_cast<uint32_t>(to));
            RenumberSlot(slot, to);
            moved = true;
        }
    }
    return moved;
}

// Negative waits become zero, and each call restarts the timer with the new period.
void lvCorvaloLevel::Wait(int ms) {
    mWaitTimer->SetPeriod(static_cast<uint32_t>(std::max(0, ms)));
    mWaitTimer->Start();
}

// A one-line dump of the turn flags, the pattern, the turn size and the wait timer's alarm, pause
// and period, for the log.
std::string lvCorvaloLevel::Describe() const {
    return "outcome " + std::to_string(mOutcome) + " input " + std::to_string(mInputEnabled) +
           " settling " + std::to_string(mSettling) + "/" + std::to_string(mSettleStarted) +
           " chain " + std::to_string(mChainPending) + " resolution " +
           std::to_string(mResolutionPending) + " power-up " + std::to_string(mPowerUpRunning) +
           " showtime " + std::to_string(mShowtimeRunning) + " reveal " +
           std::to_string(mRevealPause) + " block " + std::to_string(GetInputBlock()) +
           " pattern " + std::to_string(mPattern) + " turn " + std::to_string(mTurn.size()) +
           " wait " +
           (mWaitTimer ? std::to_string(mWaitTimer->IsAlarmRunning()) + "/" +
                             std::to_string(mWaitTimer->IsPaused()) + "/" +
                             std::to_string(mWaitTimer->GetPeriod())
                       : std::string("none"));
}
