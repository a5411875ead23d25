/*
 * Runs the board's timed shows one at a time by writing per-slot commands into the level state's
 * slot arrays. Post calls append to mPending. Update, called repeatedly, starts the front post
 * when no show is current and then runs one step of the current show, whose mPhase selects what
 * that step does. Steps arm the shared IntervalTimer and wait for its alarm (Rang) or for tiles to
 * stop being busy (IsSettled) before moving on with Next, and finish with End. The removal shows
 * leave a count and a ready flag that the Take methods hand out once the queue is idle.
 */
#include "game/board/BoardActionQueue.h"

#include "framework/core/log/TLog.h"
#include "framework/core/tasks/TClock.h"
#include "game/board/BoardScreen.h"
#include "game/board/BoardTile.h"
#include "game/board/GetLocalizedString.h"
#include "game/data/GameIds.h"
#include "game/data/LevelRecords.h"
#include "game/data/TileKinds.h"
#include "game/random/GameRandom.h"
#include "game/state/dtLevelState.h"
#include "game/timers/IntervalTimer.h"
#include "velk/game/GameTuning.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

bool Listed(const std::vector<uint32_t>& list, uint32_t slot) {
    return std::find(list.begin(), list.end(), slot) != list.end();
}

// Negative or zero tuning times arm the timer with period 0.
uint32_t Period(int value) {
    return value > 0 ? static_cast<uint32_t>(value) : 0u;
}

// Display states the reveals look at.
constexpr int32_t kStanding = 6;
constexpr int32_t kVanishing = 7;
constexpr int32_t kFaceUpState = 2;

// The Joker level's commands that the queue writes.
constexpr int32_t kJokerShowFace = 104;
constexpr int32_t kJokerHideToBonusBack = 105;

} // namespace

BoardActionQueue::BoardActionQueue(uint32_t geometryIndex, TClockRef clock,
                                   dtLevelState* levelState)
    : mClock(std::move(clock)), mGeometryIndex(geometryIndex), mLevelState(levelState) {
    // Without a clock the queue makes and owns one; the timer below is built after this, so it
    // binds the final clock.
    if (!mClock) {
        LogPrintf("BoardActionQueue: no clock given; the board's shows run on a stopped one\n");
        mOwnClock = std::make_unique<TClock>();
        mClock = *mOwnClock;
    }
    mTimer = std::make_unique<IntervalTimer>(mClock, 0);
    mGeometry = GetGameModeRecord(static_cast<int>(geometryIndex));
    // A missing layout makes Columns and Rows 0, so every loop over the play area runs empty.
    if (!mGeometry)
        LogPrintf("BoardActionQueue: no board layout %u; the shows find no slots\n", geometryIndex);
    if (!mLevelState)
        LogPrintf("BoardActionQueue: no level state; the shows find no slots\n");
}

BoardActionQueue::~BoardActionQueue() {
    // Abort drops pending posts only when a show is running.
    Abort();
}

void BoardActionQueue::SetMode(int32_t mode) {
    // Values outside 1 to 5 are ignored and the earlier mode stays.
    if (mode >= 1 && mode <= 5)
        mMode = static_cast<uint32_t>(mode);
}

void BoardActionQueue::SetRoundTitle(bool showModeTitle, uint32_t roundNumber) {
    mShowModeTitle = showModeTitle ? 1 : 0;
    mRoundNumber = roundNumber;
}

// ---- posting ----

void BoardActionQueue::Post(Posted posted) {
    mPending.push_back(std::move(posted));
}

void BoardActionQueue::StartGo() {
    // The Go show starts at once rather than through mPending; it takes over mCurrent whatever is
    // running, and pending posts start only once mCurrent is kNone again.
    mCurrent = kGo;
    mPhase = 1;
}

void BoardActionQueue::PostSameKindClear(const std::vector<uint32_t>& slots,
                                         uint32_t referenceIndex) {
    // Clearing the flag makes TakeClearedCount answer -1 until this clear has finished, instead of
    // handing out an older count.
    mClearedReady = 0;
    Post({kSameKindClear, slots, {}, referenceIndex});
}

void BoardActionQueue::PostMatch(const std::vector<uint32_t>& slots) {
    // As with the clear, a take before this match finishes answers -1.
    mMatchReady = 0;
    mMatchResult = 0;
    Post({kMatch, slots, {}, 0});
}

void BoardActionQueue::PostHideAllExcept(const std::vector<uint32_t>& slots) {
    Post({kHideAllExcept, slots, {}, 0});
}

void BoardActionQueue::PostSidewinder(const std::vector<uint32_t>& slots) {
    mSidewinderReady = 0;
    mSidewinderResult = 0;
    Post({kSidewinder, slots, {}, 0});
}

void BoardActionQueue::PostRevealFirstRow() {
    Post({kRevealFirstRow, {}, {}, 0});
}

void BoardActionQueue::PostRevealAlternate() {
    Post({kRevealAlternate, {}, {}, 0});
}

void BoardActionQueue::PostRevealSweep() {
    Post({kRevealSweep, {}, {}, 0});
}

void BoardActionQueue::PostRevealRows() {
    Post({kRevealRows, {}, {}, 0});
}

void BoardActionQueue::PostRevealAll() {
    Post({kRevealAll, {}, {}, 0});
}

bool BoardActionQueue::PostHint(const std::vector<uint32_t>& slots) {
    // Candidates are the game tiles of the play area, slots Columns() up to PlayEnd(), that are
    // not among the given slots.
    mHintGiven = slots;
    mHintCandidates.clear();
    for (uint32_t slot = Columns(); slot < PlayEnd(); ++slot) {
        if (IsGameTile(slot) && !Listed(slots, slot))
            mHintCandidates.push_back(slot);
    }
    const bool recordModes = mMode == 1 || mMode == 2 || mMode == 3 || mMode == 5;
    // In modes 1, 2, 3 and 5 the candidates must outnumber LevelTileCount(): if it is 10, then 10
    // candidates post nothing and 11 post the hint. Every mode needs at least 4 candidates, and
    // PickHint takes up to 4 of them.
    if (recordModes && mHintCandidates.size() <= LevelTileCount())
        return false;
    if (mHintCandidates.size() < 4)
        return false;
    Post({kHint, mHintGiven, mHintCandidates, 0});
    return true;
}

void BoardActionQueue::PostGolden() {
    Post({kGolden, {}, {}, 0});
}

void BoardActionQueue::Abort() {
    // An idle queue returns here and keeps its pending posts. Otherwise the running show is
    // dropped without its later phases, and a cancel show, which hides game tiles not in display
    // state 0, is queued alone.
    if (mCurrent == kNone)
        return;
    mPhase = 1;
    mPending.clear();
    mCurrent = kNone;
    Post({kCancel, {}, {}, 0});
}

void BoardActionQueue::PostJokerRoundEnd() {
    Post({kJokerRoundEnd, {}, {}, 0});
}

void BoardActionQueue::PostRound() {
    Post({kRound, {}, {}, 0});
}

void BoardActionQueue::PostJokerShowAll() {
    Post({kJokerShowAll, {}, {}, 0});
}

// ---- results ----

namespace {

// Answers -1 while any show runs or when the result was already taken. A take clears the flag, so
// with a count of 5 the first call after the show answers 5 and the next answers -1.
int32_t Take(uint32_t current, uint8_t& ready, uint32_t result) {
    if (current != BoardActionQueue::kNone || !ready)
        return -1;
    ready = 0;
    return static_cast<int32_t>(result);
}

} // namespace

int32_t BoardActionQueue::TakeClearedCount() {
    return Take(mCurrent, mClearedReady, mClearedResult);
}

int32_t BoardActionQueue::TakeMatchCount() {
    return Take(mCurrent, mMatchReady, mMatchResult);
}

int32_t BoardActionQueue::TakeSidewinderCount() {
    return Take(mCurrent, mSidewinderReady, mSidewinderResult);
}

// Checks the running removal's lists, with bomb victims and sidewinder walk slots included while
// they are set. Then it checks the slot lists of removals still pending; a pending removal's
// victims are not known until it runs.
bool BoardActionQueue::IsTakingAway(uint32_t slot) const {
    auto listed = [slot](const std::vector<uint32_t>& slots) {
        return std::find(slots.begin(), slots.end(), slot) != slots.end();
    };
    switch (mCurrent) {
    case kSameKindClear:
        if (listed(mSameKindList) || listed(mExtraList))
            return true;
        break;
    case kSidewinder:
        if (listed(mSidewinderList) || listed(mExtraList))
            return true;
        break;
    case kMatch:
        if (listed(mMatchList) || listed(mExtraList))
            return true;
        break;
    default:
        break;
    }
    return std::any_of(mPending.begin(), mPending.end(), [&](const Posted& posted) {
        return (posted.action == kSameKindClear || posted.action == kSidewinder ||
                posted.action == kMatch) &&
               listed(posted.slots);
    });
}

// ---- the loop ----

void BoardActionQueue::Begin(Posted& posted) {
    // Moves the post's slots into the lists the step functions read; hide-all-except shares
    // mMatchList with the match show.
    mCurrent = posted.action;
    mPhase = 1;
    switch (posted.action) {
    case kSameKindClear:
        mSameKindList = std::move(posted.slots);
        mReferenceIndex = posted.reference;
        break;
    case kMatch:
    case kHideAllExcept:
        mMatchList = std::move(posted.slots);
        break;
    case kSidewinder:
        mSidewinderList = std::move(posted.slots);
        break;
    case kHint:
        mHintGiven = std::move(posted.slots);
        mHintCandidates = std::move(posted.candidates);
        break;
    default:
        break;
    }
}

void BoardActionQueue::Update() {
    // Without a level state nothing runs and posts stay pending.
    if (!mLevelState)
        return;
    // At most one post starts per call, and it takes its first step in the same call.
    if (mCurrent == kNone && !mPending.empty()) {
        Posted posted = std::move(mPending.front());
        mPending.pop_front();
        Begin(posted);
    }
    switch (mCurrent) {
    case kGo:
        StepGo();
        break;
    case kSameKindClear:
        StepSameKindClear();
        break;
    case kMatch:
        StepMatch();
        break;
    case kHideAllExcept:
        StepHideAllExcept();
        break;
    case kSidewinder:
        StepSidewinder();
        break;
    case kRevealFirstRow:
        StepRevealFirstRow();
        break;
    case kRevealAlternate:
        StepRevealAlternate();
        break;
    case kRevealSweep:
        StepRevealSweep();
        break;
    case kRevealRows:
        StepRevealRows();
        break;
    case kRevealAll:
        StepRevealAll();
        break;
    case kHint:
        StepHint();
        break;
    case kGolden:
        StepGolden();
        break;
    case kCancel:
        StepCancel();
        break;
    case kJokerRoundEnd:
        StepJokerRoundEnd();
        break;
    case kRound:
        StepRound();
        break;
    case kJokerShowAll:
        StepJokerShowAll();
        break;
    default:
        break;
    }
}

// ---- the board ----

uint32_t BoardActionQueue::Columns() const {
    return mGeometry && mGeometry->col > 0 ? static_cast<uint32_t>(mGeometry->col) : 0u;
}

uint32_t BoardActionQueue::Rows() const {
    return mGeometry && mGeometry->row > 0 ? static_cast<uint32_t>(mGeometry->row) : 0u;
}

uint32_t BoardActionQueue::SlotCount() const {
    return mLevelState ? static_cast<uint32_t>(mLevelState->GetSlots().Size()) : 0u;
}

// Row 0 lies outside play. The play area is rows 1 to Rows(), that is slots Columns() up to
// (Rows()+1)*Columns(), clamped to the slot count. With 4 columns and 3 rows it is slots 4 to 15.
uint32_t BoardActionQueue::PlayEnd() const {
    return std::min((Rows() + 1) * Columns(), SlotCount());
}

uint32_t BoardActionQueue::KindAt(uint32_t slot) const {
    // Out-of-range slots and negative kinds read as 0, the empty kind.
    if (slot >= SlotCount())
        return 0;
    const int32_t kind = mLevelState->GetSlots().kind[slot];
    return kind > 0 ? static_cast<uint32_t>(kind) : 0u;
}

int32_t BoardActionQueue::TypeAt(uint32_t slot) const {
    const uint32_t kind = KindAt(slot);
    if (kind == 0)
        return 0;
    const TTileKindRecord* record = GetTileKind(static_cast<int>(kind));
    return record ? record->type : 0;
}

bool BoardActionQueue::IsGameTile(uint32_t slot) const {
    return TypeAt(slot) == kTileTypeGame;
}

int32_t BoardActionQueue::DisplayStateAt(uint32_t slot) const {
    return slot < SlotCount() ? mLevelState->GetSlots().state[slot] : 0;
}

int32_t BoardActionQueue::CommandAt(uint32_t slot) const {
    return slot < SlotCount() ? mLevelState->GetSlots().command[slot] : kCmdNone;
}

void BoardActionQueue::SetCommand(uint32_t slot, int32_t command) {
    if (slot < SlotCount())
        mLevelState->GetSlots().command[slot] = command;
}

bool BoardActionQueue::IsSpecial(uint32_t slot) const {
    // Only in Rome mode; slots past the end of mSpecialSlots are never special.
    return mMode == kModeRome && slot < mSpecialSlots.size() && mSpecialSlots[slot] != 0;
}

// Special slots get the appear and bonus-back variants of the faint reveal and hide.
void BoardActionQueue::Reveal(uint32_t slot) {
    SetCommand(slot, IsSpecial(slot) ? kCmdAppearFaint : kCmdRevealFaint);
}

void BoardActionQueue::Hide(uint32_t slot) {
    SetCommand(slot, IsSpecial(slot) ? kCmdFaintToBonusBack : kCmdHideFaint);
}

bool BoardActionQueue::IsSettled() const {
    // Only the play area counts; busy tiles in row 0 do not hold a show back.
    for (uint32_t slot = Columns(); slot < PlayEnd(); ++slot) {
        if (mLevelState->GetSlots().busy[slot])
            return false;
    }
    return true;
}

bool BoardActionQueue::NoneBusy(const std::vector<uint32_t>& slots) const {
    for (uint32_t slot : slots) {
        if (slot < SlotCount() && mLevelState->GetSlots().busy[slot])
            return false;
    }
    return true;
}

bool BoardActionQueue::NoTileBusy() const {
    // Unlike IsSettled this covers row 0 too but skips empty slots. With no level state
    // SlotCount() is 0 and the loop never reads slots.
    const BoardSlots* slots = mLevelState ? &mLevelState->GetSlots() : nullptr;
    for (uint32_t slot = 0; slot < SlotCount(); ++slot) {
        if (slots->kind[slot] != 0 && slots->busy[slot])
            return false;
    }
    return true;
}

std::vector<uint32_t> BoardActionQueue::PlayGameTiles() const {
    std::vector<uint32_t> slots;
    for (uint32_t slot = Columns(); slot < PlayEnd(); ++slot) {
        if (IsGameTile(slot))
            slots.push_back(slot);
    }
    return slots;
}

uint32_t BoardActionQueue::LevelTileCount() const {
    if (!mLevelState)
        return 0;
    // The count of kinds in the current mode's deal; Joker mode and a missing deal give 0.
    const TTileDeal* deal = nullptr;
    switch (mMode) {
    case kModeClassic:
        deal = mLevelState->classic;
        break;
    case kModeStrategy:
        deal = mLevelState->strategy;
        break;
    case kModeBlitz:
        deal = mLevelState->blitz;
        break;
    case kModeRome:
        deal = mLevelState->rome;
        break;
    default:
        break;
    }
    return deal ? static_cast<uint32_t>(deal->kinds.size()) : 0u;
}

void BoardActionQueue::AddBombVictims(const std::vector<uint32_t>& listed, int32_t command) {
    const size_t n = listed.size();
    // The bomb is the second-to-last listed slot, and the kind it clears is that of the
    // third-to-last. With listed {5, 9, 12} and slot 9 a bomb, every other slot on the whole board
    // holding slot 5's kind gets the command and joins mExtraList. The list is appended to, so
    // each caller clears it first.
    if (n < 3 || KindAt(listed[n - 2]) != kTileBomb)
        return;
    const uint32_t kind = KindAt(listed[n - 3]);
    if (kind == 0)
        return;
    for (uint32_t slot = 0; slot < SlotCount(); ++slot) {
        if (KindAt(slot) != kind || Listed(listed, slot))
            continue;
        // The reveal command goes through Reveal so special slots get their own variant; any other
        // command is set as given.
        if (command == kCmdRevealFaint)
            Reveal(slot);
        else
            SetCommand(slot, command);
        mExtraList.push_back(slot);
    }
}

bool BoardActionQueue::CanReveal(uint32_t slot) const {
    const int32_t state = DisplayStateAt(slot);
    return IsGameTile(slot) && state != kVanishing && state != kStanding;
}

void BoardActionQueue::HideShownTiles() {
    // Every non-vanishing game tile of the play area is hidden, whether or not it was revealed.
    for (uint32_t slot : PlayGameTiles()) {
        if (DisplayStateAt(slot) != kVanishing)
            Hide(slot);
    }
}

// Arm changes the period; Restart starts the alarm again with the period already set.
void BoardActionQueue::Arm(uint32_t period) {
    mTimer->SetPeriod(period);
    mTimer->StartAlarm();
}

void BoardActionQueue::Restart() {
    mTimer->StartAlarm();
}

bool BoardActionQueue::Rang() {
    return mTimer->AlarmDue();
}

TString BoardActionQueue::ModeTitle() const {
    static const char* const kModeNames[6] = {"", "Classic", "Strategy", "Blitz", "Joker", "Rome"};
    if (mMode < 1 || mMode > 5)
        return TString("");
    // For mode 3 this is the localized 'Blitz Upcase', a space, the localized 'Mode' and an
    // underscore; the caller appends the show's own text.
    return GetLocalizedString(TString(kModeNames[mMode]) + TString(" Upcase")) + TString(" ") +
           GetLocalizedString(TString("Mode")) + TString("_");
}

// ---- the actions ----

void BoardActionQueue::StepGo() {
    const TGameTuning::Time& time = gGameTuning.time;
    // Waits preLevel, then turns every play tile face up with the countdown. After initLevel it
    // turns them down one per intervalHideCards alarm in shuffled order.
    switch (mPhase) {
    case 1:
        Arm(Period(time.preLevel));
        Next();
        break;
    case 2: {
        if (!Rang())
            return;
        const TString text = ModeTitle() + GetLocalizedString(TString("Anim_Go"));
        if (mBoardScreen)
            mBoardScreen->StartCountdown(text);
        for (uint32_t slot : PlayGameTiles())
            SetCommand(slot, mMode == kModeRome && IsSpecial(slot) ? kCmdAppearUp : kCmdTurnUp);
        Arm(Period(time.initLevel));
        Next();
        break;
    }
    case 3:
        if (!Rang())
            return;
        mWorkList = PlayGameTiles();
        // A uniform shuffle: each place takes one of the entries not placed
        // yet, all equally likely.
        for (size_t i = mWorkList.size(); i > 1; --i)
            std::swap(mWorkList[i - 1], mWorkList[RandomBelow(static_cast<int>(i))]);
        mStepIndex = 0;
        Arm(Period(time.intervalHideCards));
        Next();
        break;
    case 4:
        // The end check comes before the alarm, so an empty board moves on at once.
        if (mStepIndex >= mWorkList.size()) {
            Next();
            return;
        }
        if (!Rang())
            return;
        {
            const uint32_t slot = mWorkList[mStepIndex++];
            SetCommand(slot, IsSpecial(slot) ? kCmdDisappearToBonusBack : kCmdTurnDown);
        }
        Restart();
        break;
    default:
        if (IsSettled())
            End();
        break;
    }
}

void BoardActionQueue::StepSameKindClear() {
    switch (mPhase) {
    case 1: {
        mExtraList.clear();
        const bool known = mReferenceIndex < mSameKindList.size();
        if (!known)
            LogPrintf("BoardActionQueue: same-kind clear with reference %u of %zu slots; only "
                      "the slots go\n",
                      mReferenceIndex, mSameKindList.size());
        // The reference slot names the kind to clear: every other slot on the board with that kind
        // is shown and joins mExtraList. With 2 listed slots and 3 more of the kind, the count
        // becomes 5.
        const uint32_t kind = known ? KindAt(mSameKindList[mReferenceIndex]) : 0;
        for (uint32_t slot = 0; kind != 0 && slot < SlotCount(); ++slot) {
            if (KindAt(slot) == kind && !Listed(mSameKindList, slot)) {
                SetCommand(slot, kCmdRevealFaint);
                mExtraList.push_back(slot);
            }
        }
        mClearedResult = 0;
        Arm(Period(gGameTuning.time.showCards));
        Next();
        break;
    }
    case 2:
        if (!Rang())
            return;
        for (uint32_t slot : mExtraList) {
            // Extra tiles are flagged as bombed before removal; the listed ones are only removed.
            if (BoardTile* tile = mLevelState->GetSlots().tile[slot])
                tile->SetBombed(true);
            SetCommand(slot, kCmdRemove);
        }
        for (uint32_t slot : mSameKindList)
            SetCommand(slot, kCmdRemove);
        mClearedResult = static_cast<uint32_t>(mExtraList.size() + mSameKindList.size());
        Next();
        break;
    default:
        if (!IsSettled())
            return;
        // The count is handed out only once every play tile has settled.
        mClearedReady = 1;
        End();
        break;
    }
}

void BoardActionQueue::StepMatch() {
    switch (mPhase) {
    case 1: {
        mTimer->StopAlarm();
        mExtraList.clear();
        const size_t n = mMatchList.size();
        // Without a bomb the show skips the victim phase and its wait, and phase 3 removes the
        // matched slots on the next Update.
        if (n >= 3 && KindAt(mMatchList[n - 2]) == kTileBomb) {
            AddBombVictims(mMatchList, kCmdRevealFaint);
            Arm(Period(gGameTuning.time.showCards));
            Next();
        } else {
            mPhase = 3;
        }
        break;
    }
    case 2:
        if (!Rang())
            return;
        for (uint32_t slot : mExtraList)
            SetCommand(slot, kCmdRemove);
        Next();
        break;
    case 3:
        for (uint32_t slot : mMatchList)
            SetCommand(slot, kCmdRemove);
        // The lists are emptied once counted, so IsTakingAway stops reporting these slots while
        // the show waits to settle.
        mMatchResult = static_cast<uint32_t>(mExtraList.size() + mMatchList.size());
        mExtraList.clear();
        mMatchList.clear();
        Next();
        break;
    case 4:
        if (!IsSettled())
            return;
        // After the removal settles, every game tile left in play gets a reveal command.
        for (uint32_t slot : PlayGameTiles())
            Reveal(slot);
        Next();
        break;
    default:
        if (!IsSettled())
            return;
        mMatchReady = 1;
        End();
        break;
    }
}

void BoardActionQueue::StepHideAllExcept() {
    if (mPhase == 1) {
        // Covers every slot, row 0 included, and then waits with NoTileBusy, which also looks at
        // row 0.
        for (uint32_t slot = 0; slot < SlotCount(); ++slot) {
            if (IsGameTile(slot) && !Listed(mMatchList, slot))
                Hide(slot);
        }
        Next();
        return;
    }
    if (NoTileBusy())
        End();
}

void BoardActionQueue::StepSidewinder() {
    switch (mPhase) {
    case 1: {
        mExtraList.clear();
        BoardSlots& slots = mLevelState->GetSlots();
        for (uint32_t slot : mSidewinderList) {
            if (slot < SlotCount() && slots.tile[slot])
                slots.tile[slot]->SetWind(true);
        }
        AddBombVictims(mSidewinderList, kCmdRevealFaint);
        const uint32_t columns = Columns();
        if (!mSidewinderList.empty() && columns > 0) {
            // The last listed slot is the origin. With 4 columns and origin 9, the walk takes row
            // 2's slots 8 to 11, then column 1 from row 0 to Rows(): 1, 5, 9, 13 for 3 rows.
            const uint32_t origin = mSidewinderList.back();
            const uint32_t row = origin / columns;
            const uint32_t column = origin % columns;
            std::vector<uint32_t> walk;
            for (uint32_t c = 0; c < columns; ++c)
                walk.push_back(row * columns + c);
            // The column from the entry row up.
            for (uint32_t r = 0; r <= Rows(); ++r)
                walk.push_back(r * columns + column);
            for (uint32_t slot : walk) {
                // A bomb victim already goes with the extra slots; listing
                // it again would count it twice.
                if (KindAt(slot) == 0 || Listed(mSidewinderList, slot) || Listed(mExtraList, slot))
                    continue;
                // Non-game tiles on the walk are removed too but get no reveal and no wind flag.
                mSidewinderList.push_back(slot);
                if (IsGameTile(slot)) {
                    SetCommand(slot, kCmdRevealFaint);
                    if (slots.tile[slot])
                        slots.tile[slot]->SetWind(true);
                }
            }
        }
        Arm(Period(gGameTuning.time.showCards));
        Next();
        break;
    }
    case 2:
        if (!Rang())
            return;
        for (uint32_t slot : mExtraList)
            SetCommand(slot, kCmdRemove);
        for (uint32_t slot : mSidewinderList)
            SetCommand(slot, kCmdRemove);
        // The count takes in bomb victims and every walked slot.
        mSidewinderResult = static_cast<uint32_t>(mExtraList.size() + mSidewinderList.size());
        mExtraList.clear();
        mSidewinderList.clear();
        Next();
        break;
    default:
        if (!IsSettled())
            return;
        mSidewinderReady = 1;
        End();
        break;
    }
}

void BoardActionQueue::StepRevealFirstRow() {
    std::vector<uint32_t> row;
    // The row is rebuilt on each Update: row 1, slots Columns() up to 2*Columns() or the slot
    // count.
    for (uint32_t slot = Columns(); slot < std::min(2 * Columns(), SlotCount()); ++slot)
        row.push_back(slot);
    switch (mPhase) {
    case 1:
        for (uint32_t slot : row) {
            // Uses the reveal command directly, so special slots get no variant here.
            if (CanReveal(slot))
                SetCommand(slot, kCmdRevealFaint);
        }
        Arm(Period(gGameTuning.time.showCards));
        Next();
        break;
    case 2:
        if (!Rang())
            return;
        for (uint32_t slot : row) {
            if (IsGameTile(slot) && DisplayStateAt(slot) != kVanishing)
                SetCommand(slot, kCmdHideFaint);
        }
        Next();
        break;
    default:
        // Only the row's own slots must settle.
        if (NoneBusy(row))
            End();
        break;
    }
}

void BoardActionQueue::StepRevealAlternate() {
    switch (mPhase) {
    case 1:
        if (IsSettled())
            Next();
        break;
    case 2:
        // Every second slot from the first play slot. With 5 columns that is 5, 7, 9, then 11, 13,
        // so rows alternate between even and odd columns; with an even column count every row uses
        // the same columns.
        for (uint32_t slot = Columns(); slot < PlayEnd(); slot += 2) {
            if (CanReveal(slot))
                Reveal(slot);
        }
        Arm(Period(gGameTuning.time.showCards));
        Next();
        break;
    case 3:
        if (!Rang())
            return;
        for (uint32_t slot = Columns(); slot < PlayEnd(); slot += 2) {
            if (IsGameTile(slot) && DisplayStateAt(slot) != kVanishing)
                Hide(slot);
        }
        Next();
        break;
    default:
        if (IsSettled())
            End();
        break;
    }
}

void BoardActionQueue::StepRevealSweep() {
    const uint32_t columns = Columns();
    switch (mPhase) {
    case 1:
        // mCounter is the column reached, and each alarm reveals one slot in every play row, so a
        // board of 4 columns takes 4 alarms. The timer is armed before the wait for settling, so
        // its period runs during that wait.
        mCounter = 0;
        Arm(Period(gGameTuning.time.intervalShowCards));
        Next();
        break;
    case 2:
        if (IsSettled())
            Next();
        break;
    case 3:
        if (!Rang())
            return;
        // With 4 columns and mCounter 0, row 1 shows slot 4 and row 2 shows slot 3*4-1 = 11, its
        // last column.
        for (uint32_t r = 1; r <= Rows() && mCounter < columns; ++r) {
            // Odd rows run left to right, even rows right to left.
            const uint32_t slot =
                (r % 2 == 1) ? r * columns + mCounter : (r + 1) * columns - 1 - mCounter;
            if (CanReveal(slot))
                Reveal(slot);
        }
        ++mCounter;
        if (mCounter < columns) {
            Restart();
        } else {
            Arm(Period(gGameTuning.time.showCards));
            Next();
        }
        break;
    case 4:
        if (!Rang())
            return;
        HideShownTiles();
        Next();
        break;
    default:
        if (IsSettled())
            End();
        break;
    }
}

void BoardActionQueue::StepRevealRows() {
    const uint32_t columns = Columns();
    auto revealRow = [this, columns](uint32_t row) {
        for (uint32_t slot = row * columns; slot < (row + 1) * columns && slot < SlotCount();
             ++slot) {
            if (CanReveal(slot))
                Reveal(slot);
        }
    };
    switch (mPhase) {
    case 1: {
        if (!IsSettled())
            return;
        // Scans down from the last slot for the highest-numbered row holding a game tile. Slot 0
        // is not looked at, and a last row of 0 means nothing to show, so the show ends at once.
        uint32_t last = 0;
        for (uint32_t slot = SlotCount(); slot-- > 1;) {
            if (IsGameTile(slot)) {
                last = columns > 0 ? slot / columns : 0;
                break;
            }
        }
        if (last == 0) {
            End();
            return;
        }
        mSecondCounter = last;
        mCounter = 1;
        Arm(Period(gGameTuning.time.intervalShowCards));
        Next();
        break;
    }
    case 2:
        if (!Rang())
            return;
        // Phase 2 shows rows 1 to last, one per alarm, and phase 3 walks back down to row 1; with
        // last 3 the rows go 1, 2, 3, then 3, 2, 1.
        revealRow(mCounter);
        ++mCounter;
        if (mCounter > mSecondCounter) {
            mCounter = mSecondCounter;
            Next();
        }
        Restart();
        break;
    case 3:
        if (!Rang())
            return;
        revealRow(mCounter);
        --mCounter;
        if (mCounter == 0) {
            Arm(Period(gGameTuning.time.showCards));
            Next();
        } else {
            Restart();
        }
        break;
    case 4:
        if (!Rang())
            return;
        HideShownTiles();
        Next();
        break;
    default:
        if (IsSettled())
            End();
        break;
    }
}

void BoardActionQueue::StepRevealAll() {
    switch (mPhase) {
    case 1:
        if (!IsSettled())
            return;
        for (uint32_t slot : PlayGameTiles()) {
            // In Joker mode, tiles already commanded to match keep that command; other modes
            // reveal every tile not standing.
            if (mMode == kModeJoker) {
                if (CommandAt(slot) != kCmdMatch)
                    SetCommand(slot, kJokerShowFace);
            } else if (DisplayStateAt(slot) != kStanding) {
                Reveal(slot);
            }
        }
        Arm(Period(gGameTuning.time.showCards));
        Next();
        break;
    case 2:
        if (Rang())
            Next();
        break;
    // The hide waits for the reveal animations to settle after the alarm.
    case 3:
        if (!IsSettled())
            return;
        for (uint32_t slot : PlayGameTiles()) {
            if (mMode == kModeJoker) {
                if (CommandAt(slot) != kCmdMatch)
                    SetCommand(slot, kJokerHideToBonusBack);
            } else {
                Hide(slot);
            }
        }
        Next();
        break;
    default:
        if (IsSettled())
            End();
        break;
    }
}

void BoardActionQueue::PickHint() {
    // Picks are indexes into mHintCandidates, not slots. A pair of the same kind is sought first,
    // then up to two random candidates are added, so with at least 4 candidates and a pair found
    // the hint shows 4 tiles.
    mHintPicks.clear();
    const size_t count = mHintCandidates.size();
    if (count == 0)
        return;
    std::set<uint32_t> kinds;
    for (uint32_t slot : mHintCandidates)
        kinds.insert(KindAt(slot));
    std::set<uint32_t> tried;
    // The search gets LevelTileCount() kinds to try; Joker mode gets none and shows only random
    // picks.
    uint32_t tries = mMode == kModeJoker ? 0 : LevelTileCount();
    // A drawn kind that was tried already is drawn again without using up
    // a try; once every kind among the candidates was tried there is no
    // pair to find.
    while (tries > 0 && tried.size() < kinds.size()) {
        const size_t first = static_cast<size_t>(RandomBelow(static_cast<int>(count)));
        const uint32_t kind = KindAt(mHintCandidates[first]);
        if (!tried.insert(kind).second)
            continue;
        --tries;
        // The partner is sought circularly after the drawn index, so with 6 candidates and first 4
        // the order is 5, 0, 1, 2, 3.
        for (size_t step = 1; step < count; ++step) {
            const size_t other = (first + step) % count;
            if (KindAt(mHintCandidates[other]) == kind) {
                mHintPicks = {static_cast<uint32_t>(first), static_cast<uint32_t>(other)};
                break;
            }
        }
        if (!mHintPicks.empty())
            break;
    }
    // Each redraw loop ends, because fewer picks than candidates always leave a free index.
    for (int added = 0; added < 2 && mHintPicks.size() < count; ++added) {
        uint32_t pick;
        do {
            pick = static_cast<uint32_t>(RandomBelow(static_cast<int>(count)));
        } while (Listed(mHintPicks, pick));
        mHintPicks.push_back(pick);
    }
}

void BoardActionQueue::StepHint() {
    switch (mPhase) {
    case 1:
        if (IsSettled())
            Next();
        break;
    case 2:
        PickHint();
        Next();
        break;
    case 3:
        for (uint32_t pick : mHintPicks) {
            const uint32_t slot = mHintCandidates[pick];
            if (DisplayStateAt(slot) != kStanding)
                Reveal(slot);
        }
        Arm(Period(gGameTuning.time.showCards));
        Next();
        break;
    case 4:
        if (!Rang())
            return;
        for (uint32_t pick : mHintPicks)
            Hide(mHintCandidates[pick]);
        // The given slots are turned back down after the picks hide.
        for (uint32_t slot : mHintGiven)
            SetCommand(slot, IsSpecial(slot) ? kCmdDisappearToBonusBack : kCmdTurnDown);
        Next();
        break;
    default:
        if (IsSettled())
            End();
        break;
    }
}

void BoardActionQueue::StepGolden() {
    const uint32_t columns = Columns();
    switch (mPhase) {
    case 1:
        // Bonus tiles leave first; phase 3 then waits until no tile in play is still moving before
        // filling the gaps.
        for (uint32_t slot = columns; slot < PlayEnd(); ++slot) {
            if (TypeAt(slot) == kTileTypeBonus)
                SetCommand(slot, kCmdRemove);
        }
        Next();
        break;
    case 2:
        if (IsSettled())
            Next();
        break;
    case 3: {
        const BoardSlots& slots = mLevelState->GetSlots();
        for (uint32_t slot = columns; slot < PlayEnd(); ++slot) {
            if (slots.kind[slot] != 0 && slots.tile[slot] && slots.tile[slot]->IsMoving())
                return;
        }
        mWorkList.clear();
        // Every play slot gets a reveal. Empty ones are collected column by column, top to bottom,
        // and receive golden tiles in that order, one per intervalShowGolden alarm.
        for (uint32_t c = 0; c < columns; ++c) {
            for (uint32_t r = 1; r <= Rows(); ++r) {
                const uint32_t slot = r * columns + c;
                if (slot >= SlotCount())
                    continue;
                SetCommand(slot, kCmdRevealFaint);
                if (slots.kind[slot] == 0)
                    mWorkList.push_back(slot);
            }
        }
        mGoldenCount = 0;
        mStepIndex = 0;
        Arm(Period(gGameTuning.time.intervalShowGolden));
        Next();
        break;
    }
    default:
        if (mStepIndex >= mWorkList.size()) {
            End();
            return;
        }
        if (!Rang())
            return;
        {
            const uint32_t slot = mWorkList[mStepIndex++];
            // The queue's own layout places the tile: one table of layouts
            // serves every board, whatever the level record's size code.
            if (mLevelState->CreateTile(static_cast<int>(mGeometryIndex), kTileGolden,
                                        static_cast<int>(slot))) {
                SetCommand(slot, kCmdGoldenBurst);
                // Counts only the tiles CreateTile made.
                ++mGoldenCount;
            }
        }
        Restart();
        break;
    }
}

void BoardActionQueue::StepCancel() {
    switch (mPhase) {
    case 1:
        if (IsSettled())
            Next();
        break;
    case 2:
        mWorkList.clear();
        for (uint32_t slot = 0; slot < SlotCount(); ++slot) {
            // Any game tile not in display state 0, row 0 included, is hidden.
            if (IsGameTile(slot) && DisplayStateAt(slot) != 0)
                Hide(slot);
        }
        Next();
        break;
    default:
        if (IsSettled())
            End();
        break;
    }
}

// One column per alarm: rows 1 to Rows() of column mCounter take the joker hide, then the period
// becomes 150 for the next column. SetCommand drops slots past the slot count, and 0 columns moves
// on at once.
void BoardActionQueue::StepHideColumns() {
    const uint32_t columns = Columns();
    if (mCounter >= columns) {
        Next();
        return;
    }
    if (!Rang())
        return;
    for (uint32_t r = 1; r <= Rows(); ++r)
        SetCommand(r * columns + mCounter, kJokerHideToBonusBack);
    Arm(150);
    if (++mCounter >= columns)
        Next();
}

void BoardActionQueue::StepShowJokers() {
    // Waits for the period already set and shows every joker's face. It then resets mCounter so
    // StepHideColumns starts at column 0 after one more period.
    if (!Rang())
        return;
    for (uint32_t slot = Columns(); slot < PlayEnd(); ++slot) {
        if (KindAt(slot) == kTileJoker)
            SetCommand(slot, kJokerShowFace);
    }
    mCounter = 0;
    Restart();
    Next();
}

void BoardActionQueue::StepJokerRoundEnd() {
    // The phases run: settle, a 1000 period, jokers shown, columns hidden, settle, a 500 period,
    // end.
    switch (mPhase) {
    case 1:
        if (!IsSettled())
            return;
        Arm(1000);
        Next();
        break;
    case 2:
        StepShowJokers();
        break;
    case 3:
        StepHideColumns();
        break;
    case 4:
        if (!IsSettled())
            return;
        Arm(500);
        Next();
        break;
    default:
        if (Rang())
            End();
        break;
    }
}

void BoardActionQueue::StepRound() {
    const uint32_t columns = Columns();
    switch (mPhase) {
    case 1:
        Arm(Period(gGameTuning.time.preLevel));
        Next();
        break;
    case 2: {
        if (!Rang())
            return;
        // For round 3 the text is the optional mode title, the localized 'Anim_Round' and '3'.
        TString text = mShowModeTitle ? ModeTitle() : TString("");
        text = text + GetLocalizedString(TString("Anim_Round")) +
               TString::Format("%d", static_cast<int>(mRoundNumber));
        if (mBoardScreen)
            mBoardScreen->StartCountdown(text);
        // Restart keeps the preLevel period for phase 3's wait.
        Restart();
        Next();
        break;
    }
    case 3:
        if (!Rang())
            return;
        Arm(1000);
        Next();
        break;
    case 4: {
        if (!Rang())
            return;
        // An empty slot never turns face up: only slots holding a tile
        // count, or the show would wait for ever.
        for (uint32_t slot = columns; slot < PlayEnd(); ++slot) {
            const uint32_t kind = KindAt(slot);
            // Each alarm turns up the first tile in slot order that is neither a joker nor in the
            // face-up state; phase 4 moves on only once a pass finds none.
            if (kind != 0 && kind != kTileJoker && DisplayStateAt(slot) != kFaceUpState) {
                SetCommand(slot, kJokerShowFace);
                Restart();
                return;
            }
        }
        Restart();
        Next();
        break;
    }
    case 5:
        StepShowJokers();
        break;
    case 6:
        StepHideColumns();
        break;
    default:
        if (IsSettled())
            End();
        break;
    }
}

void BoardActionQueue::StepJokerShowAll() {
    switch (mPhase) {
    case 1:
        // Jokers show their face; other tiles still in display state 0 turn face up at once.
        for (uint32_t slot = Columns(); slot < PlayEnd(); ++slot) {
            const uint32_t kind = KindAt(slot);
            if (kind == kTileJoker)
                SetCommand(slot, kJokerShowFace);
            else if (kind != 0 && DisplayStateAt(slot) == 0)
                SetCommand(slot, kCmdFaceUpNow);
        }
        Next();
        break;
    case 2:
        if (!IsSettled())
            return;
        Arm(1000);
        Next();
        break;
    default:
        if (Rang())
            End();
        break;
    }
}
