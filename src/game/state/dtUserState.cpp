/*
 * Sets up and updates the player's progress held by dtUserState. The constructor seeds lives and
 * each mode's starting levels from gGameTuning. The Classic, Strategy, Blitz and Rome starters all
 * go through NewLevelState, which fixes the level number, clamps the record index into the mode's
 * table and makes a fresh dtLevelState. Each starter then attaches the record, sets the difficulty
 * from the record's mode and sets the quota. The Joker starters build their level state
 * themselves, and the quick-game functions put a mode and difficulty back to its start.
 */
#include "game/state/dtUserState.h"

#include "framework/core/log/TLog.h"
#include "game/data/MetamapNodes.h"
#include "game/progress/clsMetamap.h"
#include "game/state/dtLevelState.h"
#include "velk/game/GameTuning.h"

#include <algorithm>

namespace {

// Used only in log messages; ids without a name print as a question mark.
const char* ModeWord(int mode) {
    switch (mode) {
    case kModeClassic:
        return "Classic";
    case kModeStrategy:
        return "Strategy";
    case kModeBlitz:
        return "Blitz";
    case kModeJoker:
        return "Joker";
    case kModeRome:
        return "Rome";
    default:
        return "?";
    }
}

} // namespace

dtUserState::dtUserState() {
    lives = gGameTuning.game.lives;
    // Only rows from kModeClassic up are filled; lower rows keep their zero initialisation.
    for (int mode = kModeClassic; mode < kModeIdCount; ++mode) {
        modeLevel[mode].fill(1);
        modeLives[mode].fill(gGameTuning.game.lives);
    }
    // Rome replaces the level 1 start with the tuning block's start index for each difficulty.
    for (int d = 0; d < 3; ++d)
        modeLevel[kModeRome][d] = gGameTuning.rome.index[d];
}

dtUserState::~dtUserState() = default;

void dtUserState::SetMetamap(std::unique_ptr<clsMetamap> map) {
    mMetamap = std::move(map);
    // A null map only clears the current one; a real map is told this state owns it.
    if (mMetamap)
        mMetamap->SetOwner(this);
}

dtLevelState* dtUserState::NewLevelState(int newMode, int startLevel, int offset, int tableSize,
                                         int& recordIndex) {
    mode = newMode;
    levelScore = 0;
    // mode, levelScore and level are set before the table check, so they change even when the
    // start fails.
    level = startLevel + offset;
    // Past the infinite level, numbering starts again at 1: infiniteLevel 30 and level 34 give
    // number 5.
    const int number = infiniteLevel < 1 ? level : level - infiniteLevel + 1;
    // The old level state goes first, so a failed start leaves none.
    mLevelState.reset();
    if (tableSize <= 0) {
        LogPrintf("dtUserState: the %s level table is empty; level %d cannot start",
                  ModeWord(newMode), number);
        return nullptr;
    }
    // Level 0 (the quest's first node) plays the first record.
    recordIndex = std::clamp(NodeRecordIndex(number), 0, tableSize - 1);
    if (recordIndex != NodeRecordIndex(number))
        LogPrintf("dtUserState: %s level %d is outside the level table (1 to %d); level %d's "
                  "record is used",
                  ModeWord(newMode), number, tableSize, recordIndex + 1);
    mLevelState = std::make_unique<dtLevelState>(number);
    return mLevelState.get();
}

bool dtUserState::StartClassicLevel(int startLevel, int offset) {
    int index = 0;
    dtLevelState* state =
        NewLevelState(kModeClassic, startLevel, offset, GetClassicLevelCount(), index);
    if (!state)
        return false;
    // The level state keeps a pointer to the table record; the record's mode sets the difficulty
    // and its quota the tiles to clear.
    state->classic = GetClassicLevel(index);
    state->SetDifficulty(state->classic->mode);
    quota = state->classic->quota;
    return true;
}

bool dtUserState::StartStrategyLevel(int startLevel, int offset) {
    int index = 0;
    dtLevelState* state =
        NewLevelState(kModeStrategy, startLevel, offset, GetStrategyLevelCount(), index);
    if (!state)
        return false;
    state->strategy = GetStrategyLevel(index);
    state->SetDifficulty(state->strategy->mode);
    quota = state->strategy->quota;
    return true;
}

bool dtUserState::StartBlitzLevel(int startLevel, int offset) {
    int index = 0;
    dtLevelState* state =
        NewLevelState(kModeBlitz, startLevel, offset, GetBlitzLevelCount(), index);
    if (!state)
        return false;
    state->blitz = GetBlitzLevel(index);
    state->SetDifficulty(state->blitz->mode);
    quota = state->blitz->quota;
    return true;
}

bool dtUserState::StartRomeLevel(int startLevel, int offset) {
    int index = 0;
    dtLevelState* state = NewLevelState(kModeRome, startLevel, offset, GetRomeLevelCount(), index);
    if (!state)
        return false;
    state->rome = GetRomeLevel(index);
    state->SetDifficulty(state->rome->mode);
    // Rome has no tile quota.
    quota = 0;
    return true;
}

bool dtUserState::StartJokerLevel(int startLevel) {
    // Unlike the other starters, level and levelScore are left as they were, and neither the
    // offset nor the infinite level is applied.
    mode = kModeJoker;
    mLevelState.reset();
    const int count = GetJokerLevelCount();
    if (count <= 0) {
        LogPrintf("dtUserState: the Joker level table is empty; level %d cannot start", startLevel);
        return false;
    }
    const int index = std::clamp(NodeRecordIndex(startLevel), 0, count - 1);
    if (index != NodeRecordIndex(startLevel))
        LogPrintf("dtUserState: Joker level %d is outside the level table (1 to %d); level %d's "
                  "record is used",
                  startLevel, count, index + 1);
    mLevelState = std::make_unique<dtLevelState>(startLevel);
    mLevelState->joker = GetJokerLevel(index);
    mLevelState->SetDifficulty(mLevelState->joker->mode);
    // The quota is one more than the level: level 4 needs 5.
    quota = startLevel + 1;
    return true;
}

bool dtUserState::StartJokerQuickLevel(int startLevel, int difficultyIndex) {
    if (difficultyIndex < 0 || difficultyIndex > 2)
        LogPrintf("dtUserState: Joker difficulty %d is not 0 to 2; %d is used", difficultyIndex,
                  std::clamp(difficultyIndex, 0, 2));
    difficultyIndex = std::clamp(difficultyIndex, 0, 2);
    mode = kModeJoker;
    levelScore = 0;
    // The new level state replaces the old one before mCustomJoker is replaced, so the old state,
    // which may point at the old custom record, is gone before that record is freed.
    mLevelState = std::make_unique<dtLevelState>(startLevel);
    // Quick play reads this record's mode as the board layout's index.
    mCustomJoker = std::make_unique<TJokerLevelRecord>(
        TJokerLevelRecord{startLevel, difficultyIndex, 0, 0, startLevel, TString()});
    mLevelState->joker = mCustomJoker.get();
    // The difficulty is one more than the index: index 2 gives difficulty 3.
    mLevelState->SetDifficulty(difficultyIndex + 1);
    level = startLevel;
    quota = startLevel + 1;
    return true;
}

void dtUserState::ResetForNewGame() {
    // Mode, the per-mode arrays, the achievement counters and the unlocks are left alone.
    level = 1;
    roundCounter = 1;
    lives = gGameTuning.game.lives;
    bestCombo = 0;
    levelScore = 0;
    totalScore = 0;
    levelOffset = 0;
    infiniteLevel = 0;
    extraScore = 0;
}

void dtUserState::EndQuickGame(int mode, int difficultyIndex) {
    if (mode < kModeClassic || mode >= kModeIdCount || difficultyIndex < 0 || difficultyIndex > 2)
        return;
    const size_t d = static_cast<size_t>(difficultyIndex);
    modeLevel[mode][d] = mode == kModeRome ? gGameTuning.rome.index[d] : 1;
    modeLives[mode][d] = gGameTuning.game.lives;
}

void dtUserState::ResetQuickGame(int mode, int difficultyIndex) {
    EndQuickGame(mode, difficultyIndex);
    // The score is cleared only for a valid pair, but ResetForNewGame runs in every case.
    if (mode >= kModeClassic && mode < kModeIdCount && difficultyIndex >= 0 && difficultyIndex < 3)
        score[mode][static_cast<size_t>(difficultyIndex)] = 0;
    ResetForNewGame();
}

void dtUserState::AddDifficultyFlag(int modeId, int flag) {
    // Only single bits are accepted, so a combined value such as 3 is ignored; adding 1 then 4
    // leaves 5.
    if (flag != 1 && flag != 2 && flag != 4)
        return;
    if (modeId < kModeClassic || modeId >= kModeIdCount)
        return;
    questDifficultyBits[modeId] |= flag;
}
