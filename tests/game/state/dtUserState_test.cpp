/*
 * Checks dtUserState against the loaded game data set: its defaults, the level starters of each
 * mode, the two resets and the difficulty flag bits. Each starter is expected to pick a level
 * record and set the mode, level, quota and difficulty on the user. It must also zero the level
 * score and hand back a level state that carries only that mode's record. ResetForNewGame and
 * ResetQuickGame are checked after gGameTuning is changed, so their lives must come from the
 * tuning as it stands at the call.
 */
#include "game/state/dtUserState.h"

#include "game/data/LevelRecords.h"
#include "game/state/dtLevelState.h"
#include "game/support/GameDataFixture.h"
#include "velk/game/GameTuning.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

class UserStateTest : public support::GameDataTest {
protected:
    // Loads the data set after the base fixture's setup, so each test starts with the level tables
    // filled; EmptyTable_StartsNothing clears them again.
    void SetUp() override {
        GameDataTest::SetUp();
        support::LoadGameDataSet();
    }
};

TEST_F(UserStateTest, Defaults_FromTheTuningBlock) {
    dtUserState user;
    EXPECT_EQ(user.lives, 3);
    EXPECT_EQ(user.level, 1);
    EXPECT_EQ(user.roundCounter, 1);
    EXPECT_EQ(user.GetLevelState(), nullptr);
    for (int mode = kModeClassic; mode <= kModeJoker; ++mode)
        EXPECT_EQ(user.modeLevel[mode], (dtUserState::PerDifficulty{1, 1, 1})) << mode;
    // Rome's defaults differ from the other modes: its second and third entries start at level 2.
    EXPECT_EQ(user.modeLevel[kModeRome], (dtUserState::PerDifficulty{1, 2, 2}));
    EXPECT_EQ(user.modeLives[kModeBlitz], (dtUserState::PerDifficulty{3, 3, 3}));
}

// Which record each starter takes: the level plus the offset, less the
// distance the infinite level has gone past the table, clamped into it.
TEST_F(UserStateTest, Starters_TakeTheRecordOfTheLevel) {
    enum Starter { kClassic, kStrategy, kBlitz, kRome };
    // Each row gives the starter's inputs, the level expected on the user and on the level state,
    // the record picked, and the log line expected or nullptr when no out-of-table message may
    // appear. With infinite 3, Classic level 4 plays as state level 2 and Blitz level 9 as 7.
    // Classic level 7 keeps state level 7 but falls back to record 2, the table's last, and level
    // -1 falls back to record 1.
    const struct {
        Starter starter;
        int level, offset, infinite;
        int userLevel, stateLevel, recordId;
        const char* logged;
    } cases[] = {
        {kClassic, 1, 0, 0, 1, 1, 1, nullptr},
        {kClassic, 1, 1, 0, 2, 2, 2, nullptr},
        {kClassic, 4, 0, 3, 4, 2, 2, nullptr},
        {kClassic, 7, 0, 0, 7, 7, 2, "Classic level 7 is outside the level table (1 to 2)"},
        // Level 0, the quest's first node, plays the first record.
        {kClassic, 0, 0, 0, 0, 0, 1, nullptr},
        {kClassic, -1, 0, 0, -1, -1, 1, "Classic level -1 is outside the level table"},
        {kStrategy, 2, 0, 0, 2, 2, 2, nullptr},
        {kBlitz, 1, 1, 0, 2, 2, 2, nullptr},
        {kBlitz, 9, 0, 3, 9, 7, 2, "Blitz level 7 is outside the level table"},
        {kRome, 1, 0, 0, 1, 1, 1, nullptr},
    };
    for (const auto& c : cases) {
        dtUserState user;
        user.infiniteLevel = c.infinite;
        // A nonzero score shows that the starter resets it to 0.
        user.levelScore = 99;
        bool started = false;
        int recordId = 0, mode = 0, quota = -1, difficulty = 0;
        switch (c.starter) {
        case kClassic:
            started = user.StartClassicLevel(c.level, c.offset);
            recordId = user.GetLevelState()->classic->id;
            quota = user.GetLevelState()->classic->quota;
            difficulty = user.GetLevelState()->classic->mode;
            mode = kModeClassic;
            break;
        case kStrategy:
            started = user.StartStrategyLevel(c.level, c.offset);
            recordId = user.GetLevelState()->strategy->id;
            quota = user.GetLevelState()->strategy->quota;
            difficulty = user.GetLevelState()->strategy->mode;
            mode = kModeStrategy;
            break;
        case kBlitz:
            started = user.StartBlitzLevel(c.level, c.offset);
            recordId = user.GetLevelState()->blitz->id;
            quota = user.GetLevelState()->blitz->quota;
            difficulty = user.GetLevelState()->blitz->mode;
            mode = kModeBlitz;
            break;
        case kRome:
            started = user.StartRomeLevel(c.level, c.offset);
            recordId = user.GetLevelState()->rome->id;
            // Rome records are not read for a quota; the user's quota is expected to be 0.
            quota = 0;
            difficulty = user.GetLevelState()->rome->mode;
            mode = kModeRome;
            break;
        }
        // The starter prints as its enum number, so messages read like "0 level 4".
        const std::string what = std::to_string(c.starter) + " level " + std::to_string(c.level);
        ASSERT_TRUE(started) << what;
        EXPECT_EQ(user.mode, mode) << what;
        EXPECT_EQ(user.level, c.userLevel) << what;
        EXPECT_EQ(user.levelScore, 0) << what;
        EXPECT_EQ(user.GetLevelState()->GetLevel(), c.stateLevel) << what;
        EXPECT_EQ(recordId, c.recordId) << what;
        EXPECT_EQ(user.quota, quota) << what;
        EXPECT_EQ(user.GetLevelState()->GetDifficulty(), difficulty) << what;
        // With no expected message, the check is that no line names the requested level as
        // outside, even when the state level differs from it.
        if (c.logged)
            EXPECT_TRUE(LogHas(c.logged)) << what;
        else
            EXPECT_FALSE(LogHas("level " + std::to_string(c.level) + " is outside")) << what;
    }
}

TEST_F(UserStateTest, Starters_OnlyTheCurrentModesRecordIsSet) {
    dtUserState user;
    ASSERT_TRUE(user.StartStrategyLevel(1, 0));
    dtLevelState* state = user.GetLevelState();
    EXPECT_NE(state->strategy, nullptr);
    EXPECT_EQ(state->classic, nullptr);
    EXPECT_EQ(state->blitz, nullptr);
    EXPECT_EQ(state->rome, nullptr);
    EXPECT_EQ(state->joker, nullptr);
    // Starting a second level replaces the record pointers: after the Classic start, strategy is
    // null again.
    ASSERT_TRUE(user.StartClassicLevel(1, 0));
    EXPECT_NE(user.GetLevelState()->classic, nullptr);
    EXPECT_EQ(user.GetLevelState()->strategy, nullptr);
}

TEST_F(UserStateTest, EmptyTable_StartsNothing) {
    // Clears the data the fixture loaded, leaving every level table empty.
    ResetGameData();
    dtUserState user;
    // A failed start returns false and leaves no level state; both Classic and Joker log that
    // their table is empty.
    EXPECT_FALSE(user.StartClassicLevel(1, 0));
    EXPECT_EQ(user.GetLevelState(), nullptr);
    EXPECT_FALSE(user.StartRomeLevel(1, 0));
    EXPECT_FALSE(user.StartJokerLevel(1));
    EXPECT_EQ(user.GetLevelState(), nullptr);
    EXPECT_TRUE(LogHas("the Classic level table is empty"));
    EXPECT_TRUE(LogHas("the Joker level table is empty"));
}

TEST_F(UserStateTest, Joker_FromTheTableAndOfQuickPlay) {
    dtUserState user;
    ASSERT_TRUE(user.StartJokerLevel(2));
    EXPECT_EQ(user.mode, kModeJoker);
    EXPECT_EQ(user.quota, 3);
    EXPECT_EQ(user.GetLevelState()->GetLevel(), 2);
    // Level 2 takes the Joker table entry at index 1.
    EXPECT_EQ(user.GetLevelState()->joker, GetJokerLevel(1));
    EXPECT_EQ(user.GetLevelState()->GetDifficulty(), 3);

    user.levelScore = 40;
    // A quick level builds a record owned by the user instead of taking a table entry. For
    // arguments 5 and 1 the record has id 5, mode 1, initTiles 5 and no rounds, the user's level
    // is 5 and quota 6, and the difficulty reads 2.
    ASSERT_TRUE(user.StartJokerQuickLevel(5, 1));
    const TJokerLevelRecord* custom = user.GetLevelState()->joker;
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom, user.GetCustomJokerRecord());
    EXPECT_EQ(custom->id, 5);
    EXPECT_EQ(custom->mode, 1) << "the board layout's index";
    EXPECT_EQ(custom->rounds, 0);
    EXPECT_EQ(custom->roundsToWin, 0);
    EXPECT_EQ(custom->initTiles, 5);
    EXPECT_EQ(user.level, 5);
    EXPECT_EQ(user.quota, 6);
    EXPECT_EQ(user.levelScore, 0);
    EXPECT_EQ(user.GetLevelState()->GetDifficulty(), 2);

    // A difficulty outside 0 to 2 is logged but the start still succeeds, here with difficulty 3.
    ASSERT_TRUE(user.StartJokerQuickLevel(1, 7));
    EXPECT_EQ(user.GetLevelState()->GetDifficulty(), 3);
    EXPECT_TRUE(LogHas("Joker difficulty 7 is not 0 to 2"));
}

TEST_F(UserStateTest, ResetForNewGame) {
    dtUserState user;
    user.level = 9;
    user.roundCounter = 4;
    user.lives = 0;
    user.bestCombo = 7;
    user.levelScore = 100;
    user.totalScore = 900;
    user.levelOffset = 1;
    user.infiniteLevel = 2;
    user.extraScore = 30;
    user.scoreAchieved = 1;
    // Changed after construction, so the reset must read the tuning again rather than keep the
    // lives the constructor set.
    gGameTuning.game.lives = 5;
    user.ResetForNewGame();
    EXPECT_EQ(user.level, 1);
    EXPECT_EQ(user.roundCounter, 1);
    EXPECT_EQ(user.lives, 5);
    EXPECT_EQ(user.bestCombo, 0);
    EXPECT_EQ(user.levelScore, 0);
    EXPECT_EQ(user.totalScore, 0);
    EXPECT_EQ(user.levelOffset, 0);
    EXPECT_EQ(user.infiniteLevel, 0);
    EXPECT_EQ(user.extraScore, 0);
    EXPECT_EQ(user.scoreAchieved, 1) << "the other words stay";
}

TEST_F(UserStateTest, ResetQuickGame_TheModesFirstLevelWithFullLives) {
    gGameTuning.game.lives = 4;
    // Rome's first level per difficulty comes from this list: difficulty 1 starts at 10.
    gGameTuning.rome.index = {1, 10, 20};
    dtUserState user;
    const struct {
        int mode;
        int d;
        int firstLevel;
    } cases[] = {{kModeClassic, 0, 1}, {kModeJoker, 2, 1}, {kModeRome, 1, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Dirties the slot for this mode and difficulty and the user's current fields, so each
        // expectation shows that the reset wrote it.
        user.modeLevel[c.mode][c.d] = 7;
        user.modeLives[c.mode][c.d] = 1;
        user.score[c.mode][c.d] = 500;
        user.level = 7;
        user.lives = 1;
        user.ResetQuickGame(c.mode, c.d);
        EXPECT_EQ(user.modeLevel[c.mode][c.d], c.firstLevel);
        EXPECT_EQ(user.modeLives[c.mode][c.d], 4);
        EXPECT_EQ(user.score[c.mode][c.d], 0);
        EXPECT_EQ(user.level, 1);
        EXPECT_EQ(user.lives, 4);
    }
    // Outside the tables only the new game's fields change.
    const dtUserState::PerMode levels = user.modeLevel;
    // Modes 0 and 6 and difficulties -1 and 3 are outside the per-mode tables; the user's level
    // still resets to 1.
    for (const auto& [mode, d] :
         {std::pair{0, 0}, std::pair{6, 0}, std::pair{1, -1}, std::pair{1, 3}}) {
        user.level = 9;
        user.ResetQuickGame(mode, d);
        EXPECT_EQ(user.level, 1);
        EXPECT_EQ(user.modeLevel, levels);
    }
}

TEST_F(UserStateTest, AddDifficultyFlag_TakesOnlyOneTwoOrFour) {
    dtUserState user;
    // 3 has two bits, 0 has none and 8 is above four, so none of these sets a bit.
    user.AddDifficultyFlag(kModeBlitz, 3);
    user.AddDifficultyFlag(kModeBlitz, 0);
    user.AddDifficultyFlag(kModeBlitz, 8);
    EXPECT_EQ(user.questDifficultyBits[kModeBlitz], 0);
    // Flags are ORed: 1 and 4 give 5, and adding 4 again changes nothing.
    user.AddDifficultyFlag(kModeBlitz, 1);
    user.AddDifficultyFlag(kModeBlitz, 4);
    user.AddDifficultyFlag(kModeBlitz, 4);
    EXPECT_EQ(user.questDifficultyBits[kModeBlitz], 5);
    user.AddDifficultyFlag(kModeRome, 2);
    EXPECT_EQ(user.questDifficultyBits[kModeRome], 2);
    // Modes 0 and 6 are ignored; only slot 0 is read back.
    user.AddDifficultyFlag(0, 1);
    user.AddDifficultyFlag(6, 1);
    EXPECT_EQ(user.questDifficultyBits[0], 0);
}

} // namespace
