#include "game/gmCorvalo.h"

#include "framework/core/log/TLog.h"
#include "framework/script/host/TScript.h"
#include "framework/ui/window/TWindow.h"
#include "game/board/BoardScreen.h"
#include "game/data/LevelRecords.h"
#include "game/data/MetamapNodes.h"
#include "game/levels/BoardTrace.h"
#include "game/levels/LevelServices.h"
#include "game/levels/lvCorvaloBlitz.h"
#include "game/levels/lvCorvaloClassic.h"
#include "game/levels/lvCorvaloJoker.h"
#include "game/levels/lvCorvaloRome.h"
#include "game/levels/lvCorvaloStrategy.h"
#include "game/progress/QuestMap.h"
#include "game/progress/dtGameSettings.h"
#include "game/state/dtUserState.h"
#include "velk/assets/TAssetLists.h"
#include "velk/game/GameStepGuard.h"
#include "velk/game/GameTuning.h"
#include "velk/game/vlkGameLevel.h"
#include "velk/globals/GameGlobals.h"
#include "velk/settings/vlkGameSettings.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include <lua.h>

namespace {

vlkGameLevel* MakeModeLevel(int mode, gmCorvalo& game) {
    switch (mode) {
    case kModeClassic:
        return new lvCorvaloClassic(game);
    case kModeBlitz:
        return new lvCorvaloBlitz(game);
    case kModeStrategy:
        return new lvCorvaloStrategy(game);
    case kModeRome:
        return new lvCorvaloRome(game);
    case kModeJoker:
        return new lvCorvaloJoker(game);
    default:
        return nullptr;
    }
}

gmCorvalo::LevelMaker& Maker() {
    static gmCorvalo::LevelMaker maker = &MakeModeLevel;
    return maker;
}

// The script functions call whichever game object is current when they
// run, so that a script that outlives a board screen calls nothing.
gmCorvalo* CurrentGame() {
    return dynamic_cast<gmCorvalo*>(gCurrentGame);
}

// "onEndLevel(true)": the level just won was the last the host allows.
int ScriptOnEndLevel(lua_State* state) {
    const bool lastLevel = lua_toboolean(state, 1) != 0;
    return GuardedScriptCall(state, "onEndLevel", GameStepGuard::Touches::kLevel, [lastLevel] {
        if (gmCorvalo* game = CurrentGame()) {
            if (lastLevel)
                game->EndGameAfterThisLevel();
            game->onEndLevel();
        }
    });
}

// "gfn_endGameAfterThisLevel()": the won level about to be booked is the
// last the host allows (its booking ends the quick game). The level asks
// the host's states itself as it is won; a script may still say so
// before that.
int ScriptEndGameAfterThisLevel(lua_State*) {
    if (gmCorvalo* game = CurrentGame())
        game->EndGameAfterThisLevel();
    return 0;
}

// "gfn_bookScoreCard()": true when a won level was booked and has been
// left now (during its celebration or on its card).
int ScriptBookScoreCard(lua_State* state) {
    gmCorvalo* game = CurrentGame();
    lua_pushboolean(state, game && game->BookScoreCardOnLeave());
    return 1;
}

int ScriptCreateLevel(lua_State* state) {
    return GuardedScriptCall(state, "gfn_CreateLevel", GameStepGuard::Touches::kLevel, [] {
        if (gmCorvalo* game = CurrentGame())
            game->gfn_CreateLevel();
    });
}

int LevelCount(int mode) {
    switch (mode) {
    case kModeClassic:
        return GetClassicLevelCount();
    case kModeBlitz:
        return GetBlitzLevelCount();
    case kModeStrategy:
        return GetStrategyLevelCount();
    case kModeRome:
        return GetRomeLevelCount();
    case kModeJoker:
        return GetJokerLevelCount();
    default:
        return 0;
    }
}

bool StartModeLevel(dtUserState& user, int mode, int level, int offset) {
    switch (mode) {
    case kModeClassic:
        return user.StartClassicLevel(level, offset);
    case kModeBlitz:
        return user.StartBlitzLevel(level, offset);
    case kModeStrategy:
        return user.StartStrategyLevel(level, offset);
    case kModeRome:
        return user.StartRomeLevel(level, offset);
    default:
        return false;
    }
}

// The mode id of a script's mode word, in either case; 0 for none.
int ModeFromWord(TString word) {
    word.ToLower();
    if (word == TString("classic"))
        return kModeClassic;
    if (word == TString("blitz"))
        return kModeBlitz;
    if (word == TString("strategy"))
        return kModeStrategy;
    if (word == TString("joker"))
        return kModeJoker;
    if (word == TString("rome"))
        return kModeRome;
    return kModeNone;
}

ProgressStore* Store() {
    return GetLevelServices().progress;
}

void SaveUserData() {
    if (ProgressStore* store = Store())
        store->SaveUserData();
    else
        LogPrintf("gmCorvalo: no progress store; the player's progress is not saved");
}

} // namespace

gmCorvalo::LevelMaker gmCorvalo::SetLevelMaker(LevelMaker maker) {
    LevelMaker previous = std::move(Maker());
    Maker() = std::move(maker);
    return previous;
}

gmCorvalo::gmCorvalo(TWindow* owner) : mTrace(BoardTrace::FromEnvironment()) {
    SetOwner(owner);
    if (ProgressStore* store = Store()) {
        store->LoadUserData();
        mUser = store->GetUserState();
    }
    if (!mUser)
        LogPrintf("gmCorvalo: no player progress; no level can be played");
    if (TScript* script = GetGameScript()) {
        script->RegisterFunction("onEndLevel", &ScriptOnEndLevel);
        script->RegisterFunction("gfn_CreateLevel", &ScriptCreateLevel);
        script->RegisterFunction("gfn_bookScoreCard", &ScriptBookScoreCard);
        script->RegisterFunction("gfn_endGameAfterThisLevel", &ScriptEndGameAfterThisLevel);
    }
    SetLivesAtStart(mUser ? mUser->lives : 0);
}

gmCorvalo::~gmCorvalo() {
    SetLevel(nullptr);
    if (mTrace)
        mTrace->WriteClosed();
    if (gAssetLists)
        gAssetLists->ClearLevelAssets();
}

int gmCorvalo::ModeNameToId(const TString& name) {
    return ::ModeNameToId(name);
}

BoardScreen* gmCorvalo::GetBoardScreen() const {
    return dynamic_cast<BoardScreen*>(GetOwner());
}

int gmCorvalo::PrepareLevel() {
    if (!mUser)
        return kModeNone;
    dtUserState& u = *mUser;
    const TString modeWord = GetScriptGlobal("gGameMode");
    const TString style = GetScriptGlobal("gGameStyle");
    const TString difficulty = GetScriptGlobal("gGameDifficulty");
    const bool quest = style == TString("quest");
    const int d = DifficultyIndexFromName(difficulty);

    int mode = kModeNone;
    if (modeWord == TString("Classic"))
        mode = kModeClassic;
    else if (modeWord == TString("Blitz"))
        mode = kModeBlitz;
    else if (modeWord == TString("Strategy"))
        mode = kModeStrategy;
    else if (modeWord == TString("Joker"))
        mode = kModeJoker;
    else if (modeWord == TString("Rome"))
        mode = kModeRome;
    else {
        LogPrintf("gmCorvalo: no level for the game mode \"%s\"", modeWord.CStr());
        return kModeNone;
    }
    const int count = LevelCount(mode);

    if (mode == kModeClassic || mode == kModeBlitz || mode == kModeStrategy) {
        if (quest) {
            if (u.level > count && u.infiniteLevel == 0)
                u.level = 1;
            StartModeLevel(u, mode, u.level, u.levelOffset);
            return mode;
        }
        if (d == 2 && !(difficulty == TString("hard")))
            LogPrintf("gmCorvalo: difficulty \"%s\" is played as hard", difficulty.CStr());
        int& levelField = u.modeLevel[mode][d];
        const int level = levelField;
        if (level == 1 && u.levelOffset == 0) {
            u.modeBestCombo[mode][d] = 0;
            u.score[mode][d] = 0;
        }
        // How far past the last record the level about to be played lies;
        // 0 inside the table.
        u.infiniteLevel = std::max(0, level + u.levelOffset - count + 1);
        StartModeLevel(u, mode, level, u.levelOffset);
        levelField = u.level;
        u.bestCombo = u.modeBestCombo[mode][d];
        u.lives = u.modeLives[mode][d];
        return mode;
    }

    if (mode == kModeJoker) {
        if (!quest) {
            const int limit = gGameTuning.joker.index[d];
            int level = u.modeLevel[mode][d];
            if (level == 1 && u.levelOffset == 0)
                u.score[mode][d] = 0;
            // The stored round is the next to play once a won round is
            // booked (its booking moves it on), or the round to play
            // again; the last round's booking starts the game over. A
            // round past the last starts a new game.
            if (level + u.levelOffset > limit) {
                level = 1;
                u.levelOffset = 0;
                u.score[mode][d] = 0;
            }
            level += u.levelOffset;
            u.modeLevel[mode][d] = level;
            u.StartJokerQuickLevel(level, d);
            u.lives = u.modeLives[mode][d];
        } else {
            u.StartJokerLevel(u.level);
        }
        return mode;
    }

    // Rome: one table in which each difficulty's levels begin at its start
    // index.
    if (!quest) {
        const int start = gGameTuning.rome.index[d];
        int level = u.modeLevel[mode][d] + u.levelOffset;
        if (level == start) {
            u.modeBestCombo[mode][d] = 0;
            u.score[mode][d] = 0;
        }
        u.modeLevel[mode][d] = level;
        u.StartRomeLevel(level, 0);
        if (d > 0)
            u.level = level - start + 1;
        u.bestCombo = u.modeBestCombo[mode][d];
        u.lives = u.modeLives[mode][d];
    } else {
        if (u.level > count) {
            u.level = 1;
            u.levelOffset = 0;
        }
        u.StartRomeLevel(u.level, u.levelOffset);
    }
    return mode;
}

void gmCorvalo::Update(uint32_t elapsed) {
    vlkGame::Update(elapsed);
    if (mTrace)
        mTrace->Write(dynamic_cast<const lvCorvaloLevel*>(GetLevel()));
}

void gmCorvalo::gfn_CreateLevel() {
    SetLevel(nullptr);
    const int mode = PrepareLevel();
    if (mode == kModeNone)
        return;
    vlkGameLevel* level = Maker() ? Maker()(mode, *this) : nullptr;
    if (!level) {
        LogPrintf("gmCorvalo: the game mode %d has no level to play", mode);
        return;
    }
    SetLevel(level);
    if (mTrace)
        mTrace->CountLevel();
    // Read after the level is made: a quest level takes its lives from the
    // quest map's node.
    SetLivesAtStart(mUser->lives);
    // The level's start calls scripts with the new level on the stack.
    GameStepGuard::Hold hold(StepGuard());
    level->Start();
}

gmCorvalo::NextStep gmCorvalo::BookEndOfLevel() {
    if (!mUser)
        return NextStep::kNothing;
    dtUserState& u = *mUser;
    const int mode = ModeFromWord(GetScriptGlobal("gGameMode"));
    const bool quest = GetScriptGlobal("gGameStyle") == TString("quest");
    const int d = DifficultyIndexFromName(GetScriptGlobal("gGameDifficulty"));
    const bool won = GetLivesAtStart() == u.lives;

    const bool lastLevel = mLastLevel;
    mLastLevel = false;
    if (!quest) {
        u.levelOffset = 0;
        if (won) {
            u.levelOffset = 1;
            if (mode != kModeNone)
                u.highScore[mode][d] = std::max(u.highScore[mode][d], u.score[mode][d]);
        } else if (u.lives > 0) {
            if (mode != kModeNone)
                u.modeLives[mode][d] = u.lives;
            SetLivesAtStart(u.lives);
        }
        // A game over and the host's last level start the game's score
        // over with it; a game played to its last level or round keeps its
        // score until the next game starts.
        const bool startsOver = won ? lastLevel : u.lives == 0;
        if (!startsOver && !IsQuickGamesEnd(mode, d))
            return NextStep::kNextQuickLevel;
        // Every end of a quick game: the next one is a new game, at the
        // mode's first level with the default lives.
        if (startsOver)
            u.ResetQuickGame(mode, d);
        else
            u.EndQuickGame(mode, d);
        u.levelOffset = 0;
        mBookedGameReset = startsOver;
        return NextStep::kEndSequence;
    }

    QuestMap* map = GetLevelServices().questMap;
    if (!map)
        return NextStep::kNothing;
    if (won) {
        if (mode == kModeJoker) {
            ++u.roundCounter;
            const TJokerLevelRecord* record = GetJokerLevel(NodeRecordIndex(u.level));
            if (record && u.roundCounter <= record->rounds)
                return NextStep::kCreateLevel;
        }
        map->CompleteCurrentNode(u.levelScore + u.extraScore);
        return NextStep::kNodeCompleted;
    }
    if (mode == kModeJoker) {
        const TJokerLevelRecord* record = GetJokerLevel(NodeRecordIndex(u.level));
        if (record && u.roundCounter > record->roundsToWin) {
            map->CompleteCurrentNode(u.levelScore);
            return NextStep::kNodeCompleted;
        }
    }
    if (u.lives > 0) {
        map->SetCurrentNodeLives(u.lives);
        if (ProgressStore* store = Store())
            store->SaveMetamap();
        SetLivesAtStart(u.lives);
        return NextStep::kCreateLevel;
    }
    map->ResetScoresAndLives();
    return NextStep::kEndSequence;
}

bool gmCorvalo::IsQuickGamesEnd(int mode, int d) const {
    const dtUserState& u = *mUser;
    // A Joker game ends with its last round, won or lost.
    if (mode == kModeJoker)
        return u.modeLevel[mode][d] >= gGameTuning.joker.index[d];
    // The difficulty's range of the one Rome table ends before the next
    // difficulty's start (hard: with the table's last record, which is
    // played like every range's last).
    if (mode == kModeRome && u.levelOffset == 1) {
        const auto& start = gGameTuning.rome.index;
        const int end = d < 2 ? start[d + 1] : GetRomeLevelCount() + 1;
        return u.modeLevel[mode][d] + 1 >= end;
    }
    return false;
}

gmCorvalo::ShownValues gmCorvalo::ShownValues::Of(const dtUserState& user) {
    return {user.level,      user.roundCounter, user.lives,         user.bestCombo,
            user.levelScore, user.totalScore,   user.infiniteLevel, user.extraScore};
}

void gmCorvalo::ShownValues::ApplyTo(dtUserState& user) const {
    user.level = level;
    user.roundCounter = roundCounter;
    user.lives = lives;
    user.bestCombo = bestCombo;
    user.levelScore = levelScore;
    user.totalScore = totalScore;
    user.infiniteLevel = infiniteLevel;
    user.extraScore = extraScore;
}

void gmCorvalo::StoreNextQuickLevel() {
    dtUserState& u = *mUser;
    const int mode = ModeFromWord(GetScriptGlobal("gGameMode"));
    const int d = DifficultyIndexFromName(GetScriptGlobal("gGameDifficulty"));
    if (mode == kModeNone || u.levelOffset == 0)
        return;
    // The level just won, as its making stored it, and the step to the
    // next; making the next level later takes no second step.
    u.modeLevel[mode][d] += u.levelOffset;
    u.levelOffset = 0;
    // The player's level moves on with it, as making the level sets it
    // (the level on the board keeps its own state until then).
    const int next = u.modeLevel[mode][d];
    if (mode == kModeClassic || mode == kModeBlitz || mode == kModeStrategy)
        u.level = next;
    else if (mode == kModeRome)
        u.level = d > 0 ? next - gGameTuning.rome.index[d] + 1 : next;
}

void gmCorvalo::BookWonLevel(int32_t total) {
    if (!mUser || mCardLeft)
        return;
    if (mCardStanding) {
        RaiseBookedTotal(total);
        return;
    }
    mWonTotal = total;
    dtUserState& u = *mUser;
    const ShownValues shown = ShownValues::Of(u);
    mBookedGameReset = false;
    mCardStep = BookEndOfLevel();
    if (mCardStep == NextStep::kNextQuickLevel)
        StoreNextQuickLevel();
    mBookedValues = ShownValues::Of(u);
    shown.ApplyTo(u);
    mCardStanding = true;
    LogPrintf("gmCorvalo: the won level is booked as it is won (total %d)", total);
    SaveBooking("the won level's booking");
}

void gmCorvalo::RaiseBookedTotal(int32_t total) {
    dtUserState& u = *mUser;
    const bool quest = GetScriptGlobal("gGameStyle") == TString("quest");
    const int mode = ModeFromWord(GetScriptGlobal("gGameMode"));
    const int d = DifficultyIndexFromName(GetScriptGlobal("gGameDifficulty"));
    // The level's points as they stand now, which the booking keeps
    // unless it started the game over (the game's score, which the level
    // has just written the total into, then stays 0).
    if (mBookedGameReset) {
        if (!quest && mode != kModeNone)
            u.score[mode][d] = 0;
    } else {
        mBookedValues.levelScore = u.levelScore;
        mBookedValues.totalScore = u.totalScore;
        mBookedValues.extraScore = u.extraScore;
        mBookedValues.bestCombo = u.bestCombo;
    }
    if (total <= mWonTotal)
        return;
    mWonTotal = total;
    if (!quest && mode != kModeNone) {
        u.highScore[mode][d] = std::max(u.highScore[mode][d], total);
    } else if (quest && mCardStep == NextStep::kNodeCompleted) {
        if (QuestMap* map = GetLevelServices().questMap)
            map->CompleteCurrentNode(u.levelScore + u.extraScore);
    }
    LogPrintf("gmCorvalo: the won level's total is booked as its card shows it (%d)", total);
    SaveBooking("the won level's card total");
}

void gmCorvalo::SaveBooking(const char* what) {
    SaveUserData();
    // Said where a program that drives the game reads it (a hosted run
    // keeps no log), once a kill from then on keeps what was booked, or
    // once the attempt to write it is done without it (it is tried again).
    // A game without the saves' store (a benchmark's) has nothing on a disk
    // and keeps the line to its log.
    if (gGameSettings) {
        const std::string booked = what;
        gGameSettings->HoldInputUntilSaved(
            "a won level's celebration", [booked](const vlkGameSettings::SavedState& saved) {
                if (saved.written)
                    LogAlwaysPrintf("gmCorvalo: %s is on the disk", booked.c_str());
                else
                    LogAlwaysPrintf("gmCorvalo: %s is not on the disk yet: %s", booked.c_str(),
                                    saved.why);
            });
    } else {
        LogPrintf("gmCorvalo: %s is on the disk (no saves to wait for)", what);
    }
}

bool gmCorvalo::IsHostsLastLevel() const {
    if (GetScriptGlobal("gGameStyle") == TString("quest"))
        return false;
    GameStates* states = GetLevelServices().states;
    if (!states)
        return false;
    const int last = std::atoi(states->GetValue(TString("maxlevel")).CStr());
    return last > 0 && std::atoi(states->GetValue(TString("level")).CStr()) >= last;
}

bool gmCorvalo::BookScoreCardOnLeave() {
    if (!mCardStanding)
        return false;
    mCardStanding = false;
    mCardLeft = true;
    mLastLevel = false;
    mBookedValues.ApplyTo(*mUser);
    // Saved again: a save made while the card stood held the shown values.
    SaveUserData();
    LogPrintf("gmCorvalo: the booked level was left before its card's Continue");
    // The page hears the card's total, which a celebration left early has
    // not counted up to yet.
    GameStates& states = *GetLevelServices().states;
    const TString total = TString::Format("%d", mWonTotal);
    if (states.GetValue(TString("score")) != total)
        states.SetValue(TString("score"), mWonTotal);
    states.SetValue(TString("gameover"), 1);
    return true;
}

void gmCorvalo::OnQuit() {
    BookScoreCardOnLeave();
}

void gmCorvalo::onEndLevel() {
    if (mCardLeft) {
        LogPrintf("gmCorvalo: the level was booked as its score card was left; nothing follows it");
        return;
    }
    RunLevelScript(TString("showAlphaBackground(false)"));
    if (mCardStanding) {
        // Booked as the card showed; the host's last level was known then.
        mCardStanding = false;
        mLastLevel = false;
        mBookedValues.ApplyTo(*mUser);
        FollowEndOfLevel(mCardStep);
        return;
    }
    FollowEndOfLevel(BookEndOfLevel());
}

void gmCorvalo::FollowEndOfLevel(NextStep step) {
    BoardScreen* screen = GetBoardScreen();
    switch (step) {
    case NextStep::kNothing:
        break;
    case NextStep::kCreateLevel:
        gfn_CreateLevel();
        break;
    case NextStep::kNextQuickLevel:
        gfn_CreateLevel();
        if (screen)
            screen->ResetBackground();
        SaveUserData();
        break;
    case NextStep::kEndSequence:
        SaveUserData();
        if (screen)
            screen->CloseCurtains();
        break;
    case NextStep::kNodeCompleted: {
        SaveUserData();
        QuestMap* map = GetLevelServices().questMap;
        if (screen && map && map->GetPendingReward() == 0 && map->GetWonPowerUp() == 0)
            screen->CloseCurtains();
        break;
    }
    }
}

void gmCorvalo::ShowLevelInstructions() {
    RunLevelScript(TString("ShowLevelInstructions()"));
}

void gmCorvalo::ShowReward(int reward) {
    RunLevelScript(TString::Format("setReward(%d)", reward));
    RunLevelScript(TString("DoModal('scripts/reward.lua')"));
}

void gmCorvalo::ShowGoalPanel(int goal) {
    RunLevelScript(TString::Format("setGoalPanel(%d)", goal));
    RunLevelScript(TString("DoModal('scripts/goal_panel.lua')"));
}

bool gmCorvalo::HasCurrentNodeReward() const {
    return GetCurrentNodeReward() != 0;
}

int gmCorvalo::GetCurrentNodeReward() const {
    const QuestMap* map = GetLevelServices().questMap;
    return map && map->HasCurrentNode() ? map->GetCurrentNodeReward() : 0;
}

int gmCorvalo::GetCurrentNodeGoal() const {
    const QuestMap* map = GetLevelServices().questMap;
    return map && map->HasCurrentNode() ? map->GetCurrentNodeGoal() : 0;
}
