#include "game/gmCorvalo.h"

#include "framework/core/log/TLog.h"
#include "framework/script/host/TScript.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/script/TWindowScript.h"
#include "game/data/GameIds.h"
#include "game/levels/lvCorvaloClassic.h"
#include "game/progress/dtGameSettings.h"
#include "game/support/LevelFixture.h"
#include "velk/globals/GameGlobals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using leveltest::LevelTest;

// A level that only counts its starts; the game object's bookkeeping is
// what these tests look at.
class CountingLevel : public vlkGameLevel {
public:
    explicit CountingLevel(int& starts) : mStarts(starts) {}
    void Start() override {
        vlkGameLevel::Start();
        ++mStarts;
    }
    void Update(uint32_t) override {}

private:
    int& mStarts;
};

class GameObjectTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        mPreviousMaker = gmCorvalo::SetLevelMaker([this](int mode, gmCorvalo&) -> vlkGameLevel* {
            madeModes.push_back(mode);
            return new CountingLevel(starts);
        });
    }
    void TearDown() override {
        gmCorvalo::SetLevelMaker(std::move(mPreviousMaker));
        LevelTest::TearDown();
    }

    std::vector<int> madeModes;
    int starts = 0;
    gmCorvalo::LevelMaker mPreviousMaker;
};

constexpr int E = 0; // easy

TEST_F(GameObjectTest, LoadsThePlayerThroughTheProgressStore) {
    EXPECT_EQ(1, fakes.progress.loads);
    EXPECT_EQ(user.get(), game->GetUser());
    EXPECT_EQ(user->lives, game->GetLivesAtStart());
}

TEST_F(GameObjectTest, ModeNames) {
    const struct {
        const char* name;
        int id;
    } cases[] = {{"classic", 1}, {"strategy", 2}, {"blitz", 3},   {"joker", 4},
                 {"cradle", 5},  {"rome", 0},     {"Classic", 0}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.id, gmCorvalo::ModeNameToId(TString(c.name))) << c.name;
}

// Quick play of the modes with a level table: what the fields become
// before the level is made.
TEST_F(GameObjectTest, QuickPlayPreparation) {
    const int N = GetClassicLevelCount();
    ASSERT_EQ(2, N);
    struct Case {
        const char* mode;
        int modeId;
        int level;
        int offset;
        // expected
        int levelField;
        int infinite;
        bool scoresCleared;
    } const cases[] = {
        {"Classic", 1, 1, 0, 1, 0, true},          // a new game clears combo and score
        {"Classic", 1, 1, 1, 2, 1, false},         // after a win: not cleared; the last record
        {"Classic", 1, N + 2, 0, N + 2, 3, false}, // past the table
        {"Blitz", 3, 1, 0, 1, 0, true},
        {"Blitz", 3, N, 1, N + 1, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " L=" << c.level << " step=" << c.offset);
        user->modeLevel[c.modeId][E] = c.level;
        user->levelOffset = c.offset;
        user->modeBestCombo[c.modeId][E] = 7;
        user->score[c.modeId][E] = 900;
        user->modeLives[c.modeId][E] = 2;
        user->infiniteLevel = 99;
        fakes.scripts.SetGame(c.mode, "quick", "easy");
        EXPECT_EQ(c.modeId, game->PrepareLevel());
        EXPECT_EQ(c.levelField, user->modeLevel[c.modeId][E]);
        EXPECT_EQ(c.levelField, user->level);
        EXPECT_EQ(c.infinite, user->infiniteLevel);
        EXPECT_EQ(c.scoresCleared ? 0 : 7, user->modeBestCombo[c.modeId][E]);
        EXPECT_EQ(c.scoresCleared ? 0 : 900, user->score[c.modeId][E]);
        EXPECT_EQ(user->modeBestCombo[c.modeId][E], user->bestCombo);
        EXPECT_EQ(2, user->lives);
        EXPECT_EQ(c.modeId, user->mode);
    }
}

TEST_F(GameObjectTest, QuestPreparationRestartsPastTheTable) {
    user->level = GetClassicLevelCount() + 3;
    user->infiniteLevel = 0;
    fakes.scripts.SetGame("Classic", "quest", "easy");
    EXPECT_EQ(1, game->PrepareLevel());
    EXPECT_EQ(1, user->level);
}

TEST_F(GameObjectTest, RomeAndJokerQuickPreparation) {
    // Rome easy at its start index with no step clears its combo and score;
    // the level number is not recomputed for easy.
    const int start = gGameTuning.rome.index[E];
    user->modeLevel[5][E] = start;
    user->levelOffset = 0;
    user->modeBestCombo[5][E] = 5;
    user->score[5][E] = 300;
    user->level = 42;
    fakes.scripts.SetGame("Rome", "quick", "easy");
    EXPECT_EQ(5, game->PrepareLevel());
    EXPECT_EQ(0, user->modeBestCombo[5][E]);
    EXPECT_EQ(0, user->score[5][E]);
    EXPECT_EQ(start, user->modeLevel[5][E]);

    // Joker at its limit starts over at 1 with no step.
    user->modeLevel[4][E] = gGameTuning.joker.index[E];
    user->levelOffset = 1;
    user->score[4][E] = 77;
    fakes.scripts.SetGame("Joker", "quick", "easy");
    EXPECT_EQ(4, game->PrepareLevel());
    EXPECT_EQ(1, user->modeLevel[4][E]);
    EXPECT_EQ(0, user->score[4][E]);
}

TEST_F(GameObjectTest, UnknownModeMakesNoLevel) {
    fakes.scripts.SetGame("Chess", "quick", "easy");
    game->gfn_CreateLevel();
    EXPECT_EQ(nullptr, game->GetLevel());
    EXPECT_TRUE(madeModes.empty());
    // Forwards without a level do nothing.
    game->OnMouseDown(10, 10);
    game->Update(16);
    EXPECT_TRUE(LogHas("Chess"));
}

// The end of a quick-play level: outcome → fields and what follows.
TEST_F(GameObjectTest, QuickPlayEndOfLevel) {
    struct Case {
        const char* name;
        int livesAtStart;
        int livesNow;
        gmCorvalo::NextStep next;
        int offset;
        int levelField;
        int livesField;
    } const cases[] = {
        {"won", 3, 3, gmCorvalo::NextStep::kNextQuickLevel, 1, 2, 3},
        {"life lost", 3, 2, gmCorvalo::NextStep::kNextQuickLevel, 0, 2, 2},
        {"game over", 1, 0, gmCorvalo::NextStep::kEndSequence, 0, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes.scripts.SetGame("Classic", "quick", "easy");
        user->modeLevel[1][E] = 2;
        user->modeLives[1][E] = c.livesAtStart;
        user->score[1][E] = 500;
        user->highScore[1][E] = 400;
        user->lives = c.livesNow;
        game->SetLivesAtStart(c.livesAtStart);
        EXPECT_EQ(c.next, game->BookEndOfLevel());
        EXPECT_EQ(c.offset, user->levelOffset);
        EXPECT_EQ(c.levelField, user->modeLevel[1][E]);
        EXPECT_EQ(c.livesField, user->modeLives[1][E]);
        EXPECT_EQ(c.livesAtStart == c.livesNow ? 500 : 400, user->highScore[1][E]);
        if (c.livesNow == 0) {
            EXPECT_EQ(gGameTuning.game.lives, user->lives);
        }
    }
}

// Rome quick play walks each difficulty's range of the one table to its
// last record (for hard, the table's last), and winning that ends the game.
TEST_F(GameObjectTest, RomeQuickPlayPlaysTheLastRecordOfEachRange) {
    // The shipped table, whose three ranges hold several records each.
    support::LoadGameDataSet(
        TString(("::" + std::string(CORVALO_TEST_DATA) + "/../../assets").c_str()));
    const auto& start = gGameTuning.rome.index;
    const int count = GetRomeLevelCount();
    ASSERT_LT(start[2], count);
    const char* names[3] = {"easy", "medium", "hard"};
    for (int d = 0; d < 3; ++d) {
        SCOPED_TRACE(names[d]);
        const int last = d < 2 ? start[d + 1] - 1 : count;
        fakes.scripts.SetGame("Rome", "quick", names[d]);
        // Won the one before the last: the last follows.
        user->modeLevel[5][d] = last - 1;
        user->modeLives[5][d] = 3;
        user->lives = 3;
        game->SetLivesAtStart(3);
        EXPECT_EQ(gmCorvalo::NextStep::kNextQuickLevel, game->BookEndOfLevel());
        EXPECT_EQ(5, game->PrepareLevel());
        EXPECT_EQ(last, user->modeLevel[5][d]);
        // A life lost on the last, then the last won: the range starts
        // over and the game ends; the next starts with full hearts.
        user->lives = 2;
        game->SetLivesAtStart(3);
        EXPECT_EQ(gmCorvalo::NextStep::kNextQuickLevel, game->BookEndOfLevel());
        EXPECT_EQ(2, user->modeLives[5][d]);
        EXPECT_EQ(5, game->PrepareLevel());
        EXPECT_EQ(last, user->modeLevel[5][d]);
        EXPECT_EQ(2, game->GetLivesAtStart());
        EXPECT_EQ(gmCorvalo::NextStep::kEndSequence, game->BookEndOfLevel());
        EXPECT_EQ(start[d], user->modeLevel[5][d]);
        EXPECT_EQ(gGameTuning.game.lives, user->modeLives[5][d]);
        EXPECT_EQ(5, game->PrepareLevel());
        EXPECT_EQ(start[d], user->modeLevel[5][d]);
        EXPECT_EQ(gGameTuning.game.lives, user->lives);
    }
}

TEST_F(GameObjectTest, QuickPlayEndActsOnWhatFollows) {
    fakes.scripts.SetGame("Classic", "quick", "easy");
    game->gfn_CreateLevel();
    ASSERT_EQ(1, starts);
    // Won: the next level, a new background, progress saved.
    game->onEndLevel();
    EXPECT_EQ(2, starts);
    EXPECT_TRUE(screen->log.Has("ResetBackground"));
    EXPECT_EQ(1, fakes.progress.saves);
    EXPECT_EQ(1, fakes.scripts.Count("showAlphaBackground(false)"));
    // The last life lost: saved, the curtains close, no level follows.
    user->lives = 0;
    game->onEndLevel();
    EXPECT_EQ(2, starts);
    EXPECT_EQ(2, fakes.progress.saves);
    EXPECT_EQ(1, screen->log.Count("CloseCurtains"));
}

// The host's last level won: the game ends there and its mode starts over
// next time; the next booking goes on as usual.
TEST_F(GameObjectTest, TheHostsLastLevelEndsTheQuickGame) {
    fakes.scripts.SetGame("Classic", "quick", "easy");
    user->modeLevel[1][E] = 2;
    user->modeLives[1][E] = 2;
    user->score[1][E] = 700;
    user->highScore[1][E] = 400;
    user->lives = 2;
    game->SetLivesAtStart(2);
    game->EndGameAfterThisLevel();
    EXPECT_EQ(gmCorvalo::NextStep::kEndSequence, game->BookEndOfLevel());
    EXPECT_EQ(700, user->highScore[1][E]);
    EXPECT_EQ(1, user->modeLevel[1][E]);
    EXPECT_EQ(gGameTuning.game.lives, user->modeLives[1][E]);
    EXPECT_EQ(0, user->score[1][E]);
    EXPECT_EQ(0, user->levelOffset);

    user->lives = 3;
    game->SetLivesAtStart(3);
    EXPECT_EQ(gmCorvalo::NextStep::kNextQuickLevel, game->BookEndOfLevel());
}

TEST_F(GameObjectTest, QuestEndOfLevel) {
    fakes.scripts.SetGame("Classic", "quest", "easy");
    user->levelScore = 300;
    user->extraScore = 20;
    // Won: the node is completed with both scores; the board closes.
    user->lives = 3;
    game->SetLivesAtStart(3);
    game->onEndLevel();
    ASSERT_EQ(1u, fakes.questMap.completed.size());
    EXPECT_EQ(320, fakes.questMap.completed[0]);
    EXPECT_EQ(1, screen->log.Count("CloseCurtains"));
    // With a reward pending the board stays for the reward.
    fakes.questMap.pendingReward = 6;
    game->onEndLevel();
    EXPECT_EQ(1, screen->log.Count("CloseCurtains"));
    // A life lost with lives left: the node keeps them, the level again.
    user->lives = 2;
    game->onEndLevel();
    EXPECT_EQ(2, fakes.questMap.nodeLives);
    EXPECT_EQ(1, fakes.progress.metamapSaves);
    EXPECT_EQ(2, game->GetLivesAtStart());
    EXPECT_EQ(1, starts);
    // The last life: the quest's scores and lives start over.
    user->lives = 0;
    game->onEndLevel();
    EXPECT_EQ(1, fakes.questMap.resets);
    EXPECT_EQ(2, screen->log.Count("CloseCurtains"));
}

// A power-up won with the node: the board stays for the level to tell it.
TEST_F(GameObjectTest, QuestNodeWonWithAPowerUpLeavesTheBoardToTellIt) {
    fakes.scripts.SetGame("Classic", "quest", "easy");
    user->lives = 3;
    game->SetLivesAtStart(3);
    fakes.questMap.wonPowerUp = 3;
    game->onEndLevel();
    ASSERT_EQ(1u, fakes.questMap.completed.size());
    EXPECT_EQ(0, screen->log.Count("CloseCurtains"));
    EXPECT_EQ(3, fakes.questMap.wonPowerUp) << "told by the level, not here";
}

TEST_F(GameObjectTest, QuestWithoutAMapDoesNothing) {
    ScopedLevelServices noMap(LevelServices{});
    GetLevelServices().questMap = nullptr;
    fakes.scripts.SetGame("Classic", "quest", "easy");
    EXPECT_EQ(gmCorvalo::NextStep::kNothing, game->BookEndOfLevel());
}

TEST_F(GameObjectTest, QuestJokerPlaysItsRoundsBeforeTheNode) {
    fakes.scripts.SetGame("Joker", "quest", "easy");
    user->level = 1;
    const TJokerLevelRecord* record = GetJokerLevel(0);
    ASSERT_NE(nullptr, record);
    ASSERT_GE(record->rounds, 2);
    user->roundCounter = 1;
    user->lives = 3;
    game->SetLivesAtStart(3);
    EXPECT_EQ(gmCorvalo::NextStep::kCreateLevel, game->BookEndOfLevel());
    EXPECT_TRUE(fakes.questMap.completed.empty());
    user->roundCounter = record->rounds;
    EXPECT_EQ(gmCorvalo::NextStep::kNodeCompleted, game->BookEndOfLevel());
    EXPECT_EQ(1u, fakes.questMap.completed.size());
}

// A quest level's constructor takes the lives from the node; the lives at
// start are read after it, so a won first level is a won level.
TEST_F(GameObjectTest, QuestLivesAtStartComeFromTheNode) {
    gmCorvalo::SetLevelMaker([this](int, gmCorvalo& g) -> vlkGameLevel* {
        // What the quest levels' constructors do.
        g.GetUser()->lives = 2;
        return new CountingLevel(starts);
    });
    user->lives = 3;
    fakes.scripts.SetGame("Classic", "quest", "easy");
    game->gfn_CreateLevel();
    EXPECT_EQ(2, game->GetLivesAtStart());
    EXPECT_EQ(gmCorvalo::NextStep::kNodeCompleted, game->BookEndOfLevel());
}

// A won quick level's card: the level is booked and saved as the card
// shows (the next level, the best), while the board goes on showing the
// level it ended; every way off the card then books nothing more. Continue
// makes the next level; the other ways keep the booking and tell the host
// the game ended, once however many ways meet.
TEST_F(GameObjectTest, AWonLevelIsBookedAsItsCardShowsAndOnceWhateverLeavesIt) {
    enum Way { kContinue, kLeave, kQuit };
    const struct Case {
        const char* name;
        std::vector<Way> ways;
        int starts;
        int gameOvers;
    } cases[] = {
        {"Continue", {kContinue}, 2, 0},
        {"a host's request or a button", {kLeave}, 1, 1},
        {"the game ends", {kQuit}, 1, 1},
        {"a button, then the game ends", {kLeave, kQuit}, 1, 1},
        {"Continue, then the game ends", {kContinue, kQuit}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        starts = 0;
        fakes.states.written.clear();
        fakes.scripts.SetGame("Classic", "quick", "easy");
        user->modeLevel[1][E] = 1;
        user->modeLives[1][E] = 3;
        user->lives = 3;
        game->gfn_CreateLevel();
        ASSERT_EQ(1, starts);
        // What the level leaves when it shows its card.
        user->score[1][E] = 6700;
        user->levelScore = 6700;
        user->bestCombo = 4;
        std::vector<std::pair<int, int>> saved;
        fakes.progress.onSave = [&](const dtUserState& u) {
            saved.emplace_back(u.modeLevel[1][E], u.highScore[1][E]);
        };

        game->BookWonLevel(6700);
        ASSERT_EQ(1u, saved.size());
        EXPECT_EQ(std::make_pair(2, 6700), saved[0]) << "the next level and the best, saved";
        EXPECT_TRUE(game->IsScoreCardStanding());
        EXPECT_EQ(6700, user->levelScore) << "the board still shows the level";
        EXPECT_EQ(1, user->level);
        EXPECT_EQ(1, starts);

        for (Way way : c.ways) {
            if (way == kContinue)
                game->onEndLevel();
            else if (way == kLeave)
                EXPECT_TRUE(game->BookScoreCardOnLeave());
            else
                game->OnQuit();
        }
        EXPECT_FALSE(game->IsScoreCardStanding());
        EXPECT_FALSE(game->BookScoreCardOnLeave()) << "left once";
        EXPECT_EQ(c.starts, starts);
        EXPECT_EQ(2, user->modeLevel[1][E]) << "one step to the next level";
        EXPECT_EQ(6700, user->highScore[1][E]);
        EXPECT_EQ(6700, user->score[1][E]);
        for (const auto& save : saved)
            EXPECT_EQ(std::make_pair(2, 6700), save);
        int gameOvers = 0;
        for (const std::string& written : fakes.states.written)
            gameOvers += written == "gameover=1";
        EXPECT_EQ(c.gameOvers, gameOvers);
        // A later level's end is booked as usual.
        if (c.starts == 2) {
            game->onEndLevel();
            EXPECT_EQ(3, user->modeLevel[1][E]);
        }
    }
}

// The host's last level: its card books the end of the quick game, but
// the board shows the level it ended until the card is left.
TEST_F(GameObjectTest, TheHostsLastLevelIsBookedAsItsCardShows) {
    fakes.scripts.SetGame("Classic", "quick", "easy");
    user->modeLevel[1][E] = 2;
    user->modeLives[1][E] = 2;
    user->score[1][E] = 7000;
    user->lives = 2;
    user->levelScore = 3000;
    user->totalScore = 7000;
    user->level = 2;
    game->SetLivesAtStart(2);
    int savedLevel = 0, savedBest = 0;
    fakes.progress.onSave = [&](const dtUserState& u) {
        savedLevel = u.modeLevel[1][E];
        savedBest = u.highScore[1][E];
    };
    game->EndGameAfterThisLevel();
    game->BookWonLevel(7000);
    EXPECT_EQ(1, savedLevel) << "the mode starts over";
    EXPECT_EQ(7000, savedBest);
    EXPECT_EQ(3000, user->levelScore);
    EXPECT_EQ(2, user->lives);
    EXPECT_EQ(2, user->level);
    EXPECT_EQ(0, screen->log.Count("CloseCurtains"));
    // Continue: the board closes on the booked values.
    game->EndGameAfterThisLevel();
    game->onEndLevel();
    EXPECT_EQ(1, screen->log.Count("CloseCurtains"));
    EXPECT_EQ(0, user->levelScore);
    EXPECT_EQ(gGameTuning.game.lives, user->lives);
    EXPECT_EQ(1, user->modeLevel[1][E]);
    // The next booking is not the host's last.
    user->lives = 3;
    game->SetLivesAtStart(3);
    EXPECT_EQ(gmCorvalo::NextStep::kNextQuickLevel, game->BookEndOfLevel());
}

// Left during the celebration, before the panel has counted up to the
// card's total: the page hears that total, then the end, once.
TEST_F(GameObjectTest, ALevelLeftDuringItsCelebrationTellsTheCardsTotal) {
    fakes.scripts.SetGame("Classic", "quick", "easy");
    user->modeLevel[1][E] = 1;
    user->modeLives[1][E] = 3;
    user->lives = 3;
    game->gfn_CreateLevel();
    user->score[1][E] = 6900;
    fakes.states.values["score"] = "6700";
    game->BookWonLevel(6900);
    fakes.states.written.clear();
    game->OnQuit();
    game->OnQuit();
    EXPECT_EQ(fakes.states.written, (std::vector<std::string>{"score=6900", "gameover=1"}));
    EXPECT_EQ(6900, user->highScore[1][E]);
    EXPECT_EQ(2, user->modeLevel[1][E]);
}

// The host's last level is told by the host's states as the level is won.
TEST_F(GameObjectTest, TheHostsLastLevelIsToldByItsStates) {
    const struct Case {
        const char* style;
        const char* maxLevel;
        const char* level;
        bool last;
    } cases[] = {
        {"quick", "2", "2", true},  {"quick", "2", "3", true}, {"quick", "2", "1", false},
        {"quick", "0", "5", false}, {"quick", "", "5", false}, {"quick", "x", "5", false},
        {"quest", "2", "2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.style) + " maxlevel " + c.maxLevel + " level " + c.level);
        fakes.scripts.SetGame("Classic", c.style, "easy");
        fakes.states.values["maxlevel"] = c.maxLevel;
        fakes.states.values["level"] = c.level;
        EXPECT_EQ(c.last, game->IsHostsLastLevel());
    }
}

// A quest node's card: the node is completed once, as the card shows.
TEST_F(GameObjectTest, AQuestNodeIsCompletedOnceAsItsCardShows) {
    fakes.scripts.SetGame("Classic", "quest", "easy");
    user->levelScore = 300;
    user->lives = 3;
    game->SetLivesAtStart(3);
    game->BookWonLevel(300);
    ASSERT_EQ(1u, fakes.questMap.completed.size());
    EXPECT_EQ(1, fakes.progress.saves);
    EXPECT_EQ(0, screen->log.Count("CloseCurtains"));
    game->onEndLevel();
    EXPECT_EQ(1u, fakes.questMap.completed.size());
    EXPECT_EQ(1, screen->log.Count("CloseCurtains"));
    game->OnQuit();
    EXPECT_EQ(1u, fakes.questMap.completed.size());
}

// A quick Joker game of each difficulty, every round won: each round is
// booked as it is won and again as its celebration starts (the card's
// Continue then goes on), the next round follows up to the last, and the
// last ends the game: the board closes, the best is the total as the last
// round was won, and the next game starts at round 1 with no score. A
// last round lost ends the game too.
TEST_F(GameObjectTest, AQuickJokerGameEndsWithItsLastRound) {
    const char* names[3] = {"easy", "medium", "hard"};
    for (int d = 0; d < 3; ++d) {
        for (const bool lastLost : {false, true}) {
            SCOPED_TRACE(std::string(names[d]) + (lastLost ? ", the last round lost" : ""));
            TearDown();
            SetUp();
            starts = 0;
            // Rounds of each difficulty, as the shipped game has several.
            gGameTuning.joker.index[0] = 3;
            gGameTuning.joker.index[1] = 4;
            gGameTuning.joker.index[2] = 5;
            const int rounds = gGameTuning.joker.index[d];
            ASSERT_GT(rounds, 1);
            fakes.scripts.SetGame("Joker", "quick", names[d]);
            user->modeLevel[4][d] = 1;
            user->modeLives[4][d] = 3;
            user->highScore[4][d] = 0;
            std::vector<int> played;
            int32_t total = 0;
            // The first round; each won round's Continue makes the next.
            game->gfn_CreateLevel();
            for (int round = 1; round <= rounds; ++round) {
                played.push_back(user->level);
                ASSERT_EQ(round, user->level) << "round " << round;
                if (round == rounds && lastLost) {
                    user->lives = 2;
                    game->onEndLevel();
                    break;
                }
                total += 100 * (round + 1);
                user->score[4][d] = total;
                game->BookWonLevel(total);
                game->BookWonLevel(total);
                EXPECT_EQ(0, screen->log.Count("CloseCurtains")) << "round " << round;
                if (round < rounds) {
                    EXPECT_EQ(round + 1, user->modeLevel[4][d]) << "the next round, once";
                }
                game->onEndLevel();
            }
            EXPECT_EQ(rounds, static_cast<int>(played.size()));
            EXPECT_EQ(rounds, starts) << "no round made after the last";
            EXPECT_EQ(1, screen->log.Count("CloseCurtains")) << "the game ends once";
            EXPECT_EQ(1, user->modeLevel[4][d]) << "the next game's round";
            EXPECT_EQ(gGameTuning.game.lives, user->modeLives[4][d]) << "the next game's hearts";
            EXPECT_EQ(total, user->highScore[4][d]) << "the total as the last round was won";
            // The next game (a new board) starts at round 1 with no score
            // and full hearts.
            game->gfn_CreateLevel();
            EXPECT_EQ(1, user->level);
            EXPECT_EQ(0, user->score[4][d]);
            EXPECT_EQ(gGameTuning.game.lives, user->lives);
        }
    }
}

// A level is booked as its win is decided, with the total so far, and
// again with its card's total: the second booking raises the total, the
// game's score and best (saved again) and moves nothing on; a way out
// between or after keeps the larger total, which the page hears once.
TEST_F(GameObjectTest, ASecondBookingRaisesTheTotalAndMovesNothingOn) {
    fakes.scripts.SetGame("Classic", "quick", "easy");
    user->modeLevel[1][E] = 1;
    user->modeLives[1][E] = 3;
    user->lives = 3;
    game->gfn_CreateLevel();
    std::vector<std::pair<int, int>> saved;
    fakes.progress.onSave = [&](const dtUserState& u) {
        saved.emplace_back(u.modeLevel[1][E], u.highScore[1][E]);
    };
    user->score[1][E] = 6500;
    game->BookWonLevel(6500);
    // The points still to come have come.
    user->score[1][E] = 6900;
    user->levelScore = 6900;
    game->BookWonLevel(6900);
    // The same again books nothing more.
    game->BookWonLevel(6900);
    EXPECT_EQ(saved, (std::vector<std::pair<int, int>>{{2, 6500}, {2, 6900}}));
    EXPECT_EQ(2, user->modeLevel[1][E]) << "one step to the next level";
    fakes.states.written.clear();
    game->OnQuit();
    EXPECT_EQ(fakes.states.written, (std::vector<std::string>{"score=6900", "gameover=1"}));
    EXPECT_EQ(6900, user->score[1][E]);
    EXPECT_EQ(6900, user->highScore[1][E]);
    ASSERT_EQ(3u, saved.size()) << "saved again as it was left";
    EXPECT_EQ(std::make_pair(2, 6900), saved[2]);
    // Once left, a later booking changes nothing.
    user->score[1][E] = 7000;
    game->BookWonLevel(7000);
    EXPECT_EQ(6900, user->highScore[1][E]);
    EXPECT_EQ(3u, saved.size());
}

// The host's last level, booked twice: the game stays started over (no
// score), its best takes the card's total.
TEST_F(GameObjectTest, TheHostsLastLevelBookedTwiceStaysStartedOver) {
    fakes.scripts.SetGame("Classic", "quick", "easy");
    user->modeLevel[1][E] = 2;
    user->modeLives[1][E] = 2;
    user->lives = 2;
    game->SetLivesAtStart(2);
    user->score[1][E] = 7000;
    game->EndGameAfterThisLevel();
    game->BookWonLevel(7000);
    user->score[1][E] = 7400;
    game->BookWonLevel(7400);
    EXPECT_EQ(0, user->score[1][E]);
    EXPECT_EQ(7400, user->highScore[1][E]);
    EXPECT_EQ(1, user->modeLevel[1][E]);
    game->onEndLevel();
    EXPECT_EQ(1, screen->log.Count("CloseCurtains"));
    EXPECT_EQ(0, user->score[1][E]);
    EXPECT_EQ(0, user->totalScore);
}

// A quest node booked twice: completed with the score so far, then with
// the larger one; Continue keeps the larger level score.
TEST_F(GameObjectTest, AQuestNodeBookedTwiceTakesTheLargerScore) {
    fakes.scripts.SetGame("Classic", "quest", "easy");
    user->levelScore = 300;
    user->totalScore = 1300;
    user->lives = 3;
    game->SetLivesAtStart(3);
    game->BookWonLevel(1300);
    user->levelScore = 500;
    user->totalScore = 1500;
    game->BookWonLevel(1500);
    EXPECT_EQ(fakes.questMap.completed, (std::vector<int>{300, 500}));
    EXPECT_EQ(2, fakes.progress.saves);
    game->onEndLevel();
    EXPECT_EQ(500, user->levelScore);
    EXPECT_EQ(1500, user->totalScore);
    EXPECT_EQ(1, screen->log.Count("CloseCurtains"));
}

// A game without the saves' store and without a log (a benchmark's) books
// a won level without telling standard error that it is on the disk: the
// benchmark's output is its table.
TEST_F(GameObjectTest, ABookingWithoutTheSavesStoreSaysNothingOnStandardError) {
    ASSERT_EQ(nullptr, gGameSettings);
    fakes.scripts.SetGame("Classic", "quick", "easy");
    game->gfn_CreateLevel();
    StartLog(nullptr);
    testing::internal::CaptureStderr();
    game->BookWonLevel(500);
    game->BookWonLevel(600);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("on the disk"), std::string::npos) << said;
    EXPECT_TRUE(game->IsScoreCardStanding());
}

// Winning on and on from the first record: the levels past the table run
// on the last record and count how far past they are.
TEST_F(GameObjectTest, QuickPlayRunsPastTheTable) {
    const int N = GetClassicLevelCount();
    fakes.scripts.SetGame("Classic", "quick", "easy");
    user->modeLevel[1][E] = 1;
    user->modeLives[1][E] = 3;
    game->gfn_CreateLevel();
    for (int played = 1; played <= N + 3; ++played) {
        const int level = user->modeLevel[1][E];
        EXPECT_EQ(played, level);
        EXPECT_EQ(std::max(0, level - N + 1), user->infiniteLevel) << "level " << level;
        ASSERT_NE(nullptr, user->GetLevelState());
        EXPECT_EQ(GetClassicLevel(std::min(level, N) - 1), user->GetLevelState()->classic)
            << "level " << level;
        game->onEndLevel(); // won: lives unchanged
    }
    EXPECT_EQ(N + 4, starts);
}

// The script functions that free, replace or reset what the game runs,
// called by a script at the moments a script runs: inside the level's step
// (its lost level's "ShowLoseLife"), inside a forward to the level (the
// pause screen that pausing opens), and with nothing of the game on the
// stack (a timer's or a window's command between frames). A real Classic
// level plays on the fake board; the functions are the game's own
// bindings in a real script state, with the player's progress in the real
// progress store.
enum class Moment { kLoseLife, kPause, kBetweenFrames };
enum class Expect { kAtOnce, kAfterTheStep, kRefused };

struct ScriptCallRow {
    const char* call;
    Moment moment;
    Expect expect;
    // A level is made by the call (none: it shows in the log alone).
    bool makesLevel;
};

using M = Moment;
using X = Expect;
const ScriptCallRow kScriptCallRows[] = {
    {"gfn_CreateLevel()", M::kLoseLife, X::kAfterTheStep, true},
    {"onEndLevel()", M::kLoseLife, X::kAfterTheStep, true},
    {"gfn_onNewRow()", M::kLoseLife, X::kAfterTheStep, false},
    {"gfn_ClassicOnStart()", M::kLoseLife, X::kAfterTheStep, false},
    {"gfn_startGameAgain()", M::kLoseLife, X::kAfterTheStep, false},
    {"gfn_changeUserData()", M::kLoseLife, X::kRefused, false},
    {"gfn_CreateLevel()", M::kPause, X::kAfterTheStep, true},
    {"onEndLevel()", M::kPause, X::kAfterTheStep, true},
    {"gfn_onNewRow()", M::kPause, X::kAfterTheStep, false},
    {"gfn_startGameAgain()", M::kPause, X::kAfterTheStep, false},
    {"gfn_changeUserData()", M::kPause, X::kRefused, false},
    {"gfn_CreateLevel()", M::kBetweenFrames, X::kAtOnce, true},
    {"onEndLevel()", M::kBetweenFrames, X::kAtOnce, true},
    {"gfn_startGameAgain()", M::kBetweenFrames, X::kAtOnce, false},
    {"gfn_changeUserData()", M::kBetweenFrames, X::kRefused, false},
};

class ScriptCallMomentTest : public LevelTest, public testing::WithParamInterface<ScriptCallRow> {
protected:
    void SetUp() override {
        mManager = std::make_unique<TWindowManager>();
        mManager->Init(new TWindowScript(nullptr));
        LevelTest::SetUp();
        // The game anew, on the progress store's own player.
        gCurrentGame = nullptr;
        game.reset();
        fakes.progress.user = nullptr;
        user.reset();
        mSettings = std::make_unique<dtGameSettings>();
        mPreviousMaker =
            gmCorvalo::SetLevelMaker([this](int mode, gmCorvalo& owner) -> vlkGameLevel* {
                ++made;
                return mode == kModeClassic ? new lvCorvaloClassic(owner) : nullptr;
            });
        game = std::make_unique<gmCorvalo>(screen.get());
        gCurrentGame = game.get();
        // Borrowed from the store, which owns it.
        user.reset(mSettings->GetUserState());
    }
    void TearDown() override {
        fakes.scripts.onRun = nullptr;
        gCurrentGame = nullptr;
        game.reset();
        (void)user.release();
        gmCorvalo::SetLevelMaker(std::move(mPreviousMaker));
        mSettings.reset();
        LevelTest::TearDown();
        mManager.reset();
    }

    // A quick Classic level, its opening show over, that a row overflow
    // ends unless the player acts.
    void OpenLosingLevel() {
        Open("Classic", "quick", "easy");
        ASSERT_NE(nullptr, Level());
        ASSERT_TRUE(WaitForInput());
        FixBoard({1, 2, 3});
        user->quota = 10;
        Frame();
    }

    // The statement the game runs at the moment.
    static const char* StatementOf(Moment moment) {
        switch (moment) {
        case Moment::kLoseLife:
            return "ShowLoseLife(";
        case Moment::kPause:
            return "DoModal('scripts/pause.lua')";
        case Moment::kBetweenFrames:
            break;
        }
        return "";
    }

    std::unique_ptr<TWindowManager> mManager;
    std::unique_ptr<dtGameSettings> mSettings;
    gmCorvalo::LevelMaker mPreviousMaker;
    int made = 0;
};

TEST_P(ScriptCallMomentTest, WhatAScriptWouldFreeWaitsForTheStepOrIsRefused) {
    const ScriptCallRow& row = GetParam();
    SCOPED_TRACE(testing::Message() << row.call << " at moment " << static_cast<int>(row.moment));
    OpenLosingLevel();
    if (HasFatalFailure())
        return;
    const size_t mark = support::ReadLogText().size();
    auto logged = [mark](const std::string& text) {
        const std::string log = support::ReadLogText();
        return log.size() > mark && log.find(text, mark) != std::string::npos;
    };
    const std::string function = std::string(row.call).substr(0, std::strlen(row.call) - 2);
    const int classic = kModeClassic;
    user->score[classic][E] = 500;
    int madeBefore = -1;
    int madeInside = -1;
    int scoreInside = -1;
    bool ran = false;
    bool answered = true;
    auto call = [&] {
        ran = true;
        madeBefore = made;
        answered = GetGameScript()->DoLuaString(TString(row.call));
        madeInside = made;
        // The game's own reads are what must hold; the test reads the
        // record only where it stays.
        if (function == "gfn_startGameAgain")
            scoreInside = user->score[classic][E];
    };
    if (row.moment == M::kBetweenFrames) {
        call();
    } else {
        fakes.scripts.onRun = [&](const std::string& statement) {
            if (!ran && statement.rfind(StatementOf(row.moment), 0) == 0)
                call();
        };
        if (row.moment == M::kPause)
            game->SetPaused(true);
        for (int i = 0; i < 3000 && !ran; ++i)
            Frame();
    }
    ASSERT_TRUE(ran);
    fakes.scripts.onRun = nullptr;
    // The game goes on, on the player's progress it plays.
    game->SetPaused(false);
    // The game's frames alone (the fixture's helpers read the record too).
    for (int i = 0; i < 20; ++i) {
        mTime.Advance(16);
        game->Update(16);
    }
    EXPECT_EQ(user.get(), mSettings->GetUserState());
    EXPECT_EQ(user.get(), game->GetUser());
    const bool waited = logged("GameStepGuard: " + function + " waits until");
    switch (row.expect) {
    case X::kRefused:
        EXPECT_FALSE(answered);
        EXPECT_TRUE(logged(function + ": refused while a level is played"));
        break;
    case X::kAfterTheStep:
        EXPECT_TRUE(answered);
        EXPECT_TRUE(waited);
        EXPECT_TRUE(logged("GameStepGuard: " + function + " runs now that the step"));
        if (row.makesLevel) {
            EXPECT_EQ(madeBefore, madeInside);
            EXPECT_EQ(madeBefore + 1, made);
        }
        if (function == "gfn_startGameAgain") {
            EXPECT_EQ(500, scoreInside);
            EXPECT_EQ(0, user->score[classic][E]);
        }
        break;
    case X::kAtOnce:
        EXPECT_TRUE(answered);
        EXPECT_FALSE(waited);
        if (row.makesLevel) {
            EXPECT_EQ(madeBefore + 1, madeInside);
        }
        if (function == "gfn_startGameAgain") {
            EXPECT_EQ(0, scoreInside);
        }
        break;
    }
    if (row.makesLevel) {
        EXPECT_FALSE(Level()->IsEnded());
    }
}

INSTANTIATE_TEST_SUITE_P(FunctionsAndMoments, ScriptCallMomentTest,
                         testing::ValuesIn(kScriptCallRows));

} // namespace
