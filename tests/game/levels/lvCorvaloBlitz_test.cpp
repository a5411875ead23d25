#include "game/levels/lvCorvaloBlitz.h"

#include "game/timers/CountdownTimer.h"

#include "game/support/LevelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using leveltest::LevelTest;

// The data set's board is 3 columns by 4 play rows (slots 3-14); the easy
// countdown is 60 s and the time bonuses 2, 3 and 5 s.
class BlitzTest : public LevelTest {
protected:
    lvCorvaloBlitz* Blitz() const { return dynamic_cast<lvCorvaloBlitz*>(Level()); }
    int Remaining() const { return Blitz()->GetCountdown()->GetRemaining(); }

    void OpenWith(const std::vector<int>& board, int quota) {
        Open("Blitz", "quick", "easy");
        ASSERT_NE(nullptr, Blitz());
        ASSERT_TRUE(WaitForInput());
        FixBoard(board);
        user->quota = quota;
        Frame();
    }
    bool PlayToEnd(int limit = 6000) {
        for (int i = 0; i < limit && !Level()->IsEnded(); ++i)
            Frame();
        return Level()->IsEnded();
    }
    // Lets the countdown run down to about `ms` left.
    void RunDownTo(int ms) {
        while (Remaining() > ms)
            Frame();
    }
    static std::vector<int> FourStars() { return {1, 1, 1, 1, 2, 3, 2, 3, 2, 3, 2, 3}; }
};

TEST_F(BlitzTest, DealsAFullBoardAndStartsTheCountdownAfterTheOpening) {
    Open("Blitz", "quick", "easy");
    ASSERT_NE(nullptr, Blitz());
    EXPECT_EQ(12, TileCount());
    EXPECT_FALSE(Blitz()->IsCountdownStarted());
    Frames(10);
    EXPECT_EQ(60000, Remaining());
    ASSERT_TRUE(WaitForInput());
    EXPECT_TRUE(Blitz()->IsCountdownStarted());
    Frames(62);
    EXPECT_NEAR(59000, Remaining(), 40);
    EXPECT_EQ(Remaining(), screen->bottom->clock);
    EXPECT_TRUE(screen->log.Has("ShowClock 1"));
    EXPECT_EQ(1, fakes.progress.ints["UserBlitz"]);
}

TEST_F(BlitzTest, RefillsEveryGapAtOnce) {
    OpenWith({1, 1, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3}, 10);
    Play({{3, 50}, {4, 2500}});
    EXPECT_EQ(20, user->levelScore);
    EXPECT_EQ(12, TileCount());
    EXPECT_EQ(8, user->quota);
    EXPECT_TRUE(WaitForInput());
}

TEST_F(BlitzTest, GoalReachedEarlyWinsAtTimeUp) {
    OpenWith({1, 1, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3}, 2);
    Play({{3, 50}, {4, 2500}});
    EXPECT_EQ(0, user->quota);
    EXPECT_EQ(lvCorvaloLevel::kPlaying, Level()->GetOutcome());
    // The player is told that the goal is met and play goes on; a group
    // scored after that tells it no more.
    EXPECT_EQ(1, screen->log.Count("ShowGoalMet"));
    Play({{5, 50}, {7, 2500}});
    ASSERT_TRUE(PlayToEnd());
    EXPECT_EQ(1, screen->log.Count("ShowGoalMet"));
    EXPECT_EQ(lvCorvaloLevel::kWon, Level()->GetOutcome());
    EXPECT_EQ(3, user->lives);
    EXPECT_TRUE(screen->log.Has("ShowScoreCard"));
    EXPECT_EQ(1, fakes.sounds.Count("popup_finish"));
    EXPECT_EQ(2, user->modeBestCombo[3][0]);
}

TEST_F(BlitzTest, GoalMissedAtTimeUpLoses) {
    OpenWith({1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2}, 10);
    ASSERT_TRUE(PlayToEnd());
    EXPECT_EQ(lvCorvaloLevel::kLost, Level()->GetOutcome());
    EXPECT_EQ(2, user->lives);
    EXPECT_EQ(1, fakes.scripts.Count("ShowLoseLife(2)"));
    EXPECT_FALSE(screen->log.Has("ShowScoreCard"));
}

TEST_F(BlitzTest, TimeBonusOfAGroupIsCutAtTheCap) {
    // A group of 4 gives 2 s: in full with 40 s left, cut to what is left
    // below the 60 s cap with 59 s left; the text shows the full bonus.
    struct Case {
        int runDownTo;
        bool cut;
    } const cases[] = {{59000, true}, {40000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runDownTo);
        OpenWith(FourStars(), 20);
        RunDownTo(c.runDownTo);
        Play({{3, 20}, {4, 20}, {5, 20}, {6, 0}});
        int before = Remaining();
        for (int i = 0; i < 400 && user->levelScore == 0; ++i) {
            before = Remaining();
            Frame();
        }
        ASSERT_EQ(120, user->levelScore);
        if (c.cut)
            EXPECT_NEAR(Blitz()->GetCap(), Remaining(), 20);
        else
            EXPECT_NEAR(before + 2000 - 16, Remaining(), 20);
        EXPECT_LE(Remaining(), Blitz()->GetCap());
        EXPECT_EQ(1, screen->log.Count("ShowFloatingText + 2 sec"));
        EXPECT_EQ(1, screen->log.Count("ShowCombo 4"));
        game->SetLevel(nullptr);
        screen->log.calls.clear();
        user->levelScore = 0;
    }
}

TEST_F(BlitzTest, APairPendingAtTimeUpThatMeetsTheGoalWins) {
    OpenWith({1, 1, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3}, 2);
    RunDownTo(300);
    Click(3);
    Frames(2);
    Click(4);
    Frames(30);
    // The time is up with the pair still waiting.
    EXPECT_EQ(0, Remaining());
    ASSERT_TRUE(PlayToEnd());
    EXPECT_EQ(lvCorvaloLevel::kWon, Level()->GetOutcome());
    EXPECT_EQ(20, user->levelScore);
    EXPECT_EQ(3, user->lives);
}

// The goal met before the clock ends: the level is won as the clock
// reads 0:00, and booked then, whatever turn is still pending. Pause at
// that moment stops the level's frames, so that no later decision comes;
// the way out taken from there (Pause's Main menu, quitting) keeps the
// level won.
TEST_F(BlitzTest, AGoalMetIsBookedAsTheClockEnds) {
    enum Way { kMainMenu, kQuit };
    const struct Case {
        const char* name;
        // Two cards of a mismatch are turned as the clock runs out: the
        // level's end waits for them.
        bool pairPending;
        Way way;
    } cases[] = {
        {"nothing pending, Main menu", false, kMainMenu},
        {"a pair pending, Main menu", true, kMainMenu},
        {"a pair pending, the game ends", true, kQuit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        fakes.scripts.SetGame("Blitz", "quick", "easy");
        user->modeLevel[kModeBlitz][0] = 1;
        user->modeLives[kModeBlitz][0] = 3;
        OpenWith({1, 1, 2, 3, 2, 2, 4, 3, 4, 3, 5, 5}, 2);
        Play({{3, 50}, {4, 2500}});
        ASSERT_EQ(0, user->quota);
        if (c.pairPending) {
            RunDownTo(300);
            Click(5);
            Frames(2);
            Click(6);
        }
        // The level the saves hold.
        std::vector<int> saved;
        fakes.progress.onSave = [&](const dtUserState& u) {
            saved.push_back(u.modeLevel[kModeBlitz][0]);
        };
        // Frames until the clock reads 0:00, and not one more: Pause.
        for (int i = 0; i < 6000 && Remaining() > 0; ++i) {
            saved.clear();
            Frame();
        }
        ASSERT_EQ(0, Remaining());
        game->SetPaused(true);
        EXPECT_EQ(lvCorvaloLevel::kWon, Level()->GetOutcome());
        EXPECT_TRUE(game->IsScoreCardStanding()) << "booked as the clock ended";
        EXPECT_EQ(saved, std::vector<int>{2}) << "the next level saved as the clock ended";
        fakes.states.written.clear();
        if (c.way == kMainMenu)
            EXPECT_TRUE(game->BookScoreCardOnLeave());
        else
            game->OnQuit();
        EXPECT_EQ(2, user->modeLevel[kModeBlitz][0]) << "the next level kept";
        EXPECT_EQ(3, user->modeLives[kModeBlitz][0]);
        EXPECT_EQ(
            1, std::count(fakes.states.written.begin(), fakes.states.written.end(), "gameover=1"));
        EXPECT_EQ(0, screen->log.Count("ShowScoreCard"));
    }
}

TEST_F(BlitzTest, FreezeHoldsTheCountdown) {
    OpenWith({13, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2}, 10);
    Click(3);
    Frames(3);
    EXPECT_TRUE(screen->log.Has("StartFreeze"));
    const int held = Remaining();
    Frames(4000 / 16);
    EXPECT_EQ(held, Remaining());
    Frames(5000 / 16);
    EXPECT_TRUE(screen->log.Has("EndFreeze"));
    EXPECT_LT(Remaining(), held);
    EXPECT_EQ(12, TileCount());
}

TEST_F(BlitzTest, ShowtimeRefillsFaceUp) {
    OpenWith({12, 1, 1, 2, 3, 2, 3, 2, 3, 2, 3, 2}, 10);
    Click(3);
    Frames(2);
    ASSERT_TRUE(Level()->IsShowtimeRunning());
    // A pair scored while showtime runs: its gaps are dealt face up.
    for (int i = 0; i < 400 && !Level()->IsInputEnabled(); ++i)
        Frame();
    const std::vector<int> stars = SlotsOfKind(1);
    ASSERT_EQ(2u, stars.size());
    Click(stars[0]);
    Frames(2);
    Click(stars[1]);
    bool faceUp = false;
    for (int i = 0; i < 300 && !faceUp; ++i) {
        Frame();
        for (int slot = 3; slot < Slots().Size(); ++slot)
            faceUp = faceUp || Slots().state[slot] == kTileStateFaint;
    }
    EXPECT_TRUE(faceUp);
}

} // namespace
