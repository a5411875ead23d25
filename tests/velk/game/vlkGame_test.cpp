/*
 * Tests that a game object passes each start, pause, close, key, mouse, update and draw call to
 * the level it holds, owns that level, and does nothing when it has none. Recording levels append
 * each call to a shared vector and set a shared flag when destroyed, so a test can check call
 * order and see deletion after the object is gone. A self-replacing level asks the current game's
 * step guard, found through gCurrentGame, for work that deletes the level. The tests check that
 * this work waits until the forward returns, runs in the order asked, and leaves the guard unheld
 * with nothing waiting. The last test covers the guard alone: it runs work at once with no game or
 * when unheld, refuses player-touching work while a game is current, and puts off to a later step
 * any work asked from inside held work.
 */
#include "velk/game/vlkGame.h"

#include "framework/core/tasks/TClock.h"
#include "velk/game/vlkGameLevel.h"
#include "velk/globals/GameGlobals.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A level that writes down every call it receives.
class RecordingLevel : public vlkGameLevel {
public:
    // The call list and the flag are held by reference, so both must outlive the level; each
    // test's locals do.
    RecordingLevel(std::vector<std::string>& calls, bool& deleted)
        : mCalls(calls), mDeleted(deleted) {}
    // Lets a test see that the game deleted the level, since the flag outlives it.
    ~RecordingLevel() override { mDeleted = true; }

    void Start() override {
        // Calls the base first so the level's running and paused state still changes; the first
        // test reads both through the game afterwards.
        vlkGameLevel::Start();
        mCalls.push_back("Start");
    }
    void SetPaused(bool paused) override {
        vlkGameLevel::SetPaused(paused);
        mCalls.push_back(std::string("SetPaused ") + (paused ? "1" : "0"));
    }
    void OnCloseRequest() override { mCalls.push_back("OnCloseRequest"); }
    void OnKeyDown(int key, int modifiers) override {
        mCalls.push_back("OnKeyDown " + std::to_string(key) + " " + std::to_string(modifiers));
    }
    void OnKeyUp(int key) override { mCalls.push_back("OnKeyUp " + std::to_string(key)); }
    void OnMouseDown(int x, int y) override {
        mCalls.push_back("OnMouseDown " + std::to_string(x) + " " + std::to_string(y));
    }
    void OnMouseButton(int x, int y, int code) override {
        mCalls.push_back("OnMouseButton " + std::to_string(x) + " " + std::to_string(y) + " " +
                         std::to_string(code));
    }
    void OnMouseMove(int x, int y) override {
        mCalls.push_back("OnMouseMove " + std::to_string(x) + " " + std::to_string(y));
    }
    void Update(uint32_t elapsed) override {
        mCalls.push_back("Update " + std::to_string(elapsed));
    }
    void Draw() override { mCalls.push_back("Draw"); }

private:
    std::vector<std::string>& mCalls;
    bool& mDeleted;
};

// Overrides only Update, so it shows the base class's own state and serves as the replacement
// level.
class PlainLevel : public vlkGameLevel {
public:
    void Update(uint32_t) override {}
};

class TestGame : public vlkGame {
public:
    // Left empty: every level here is handed over through SetLevel instead.
    void gfn_CreateLevel() override {}
};

// Calls each forward once, in the order the first test's expected list follows; with no level it
// shows every call is dropped.
void DriveEveryForward(vlkGame& game) {
    game.StartLevel();
    game.SetPaused(true);
    game.OnCloseRequest();
    game.OnKeyDown(32, 1);
    game.OnKeyUp(32);
    game.OnMouseDown(10, 20);
    game.OnMouseButton(11, 21, 4);
    game.OnMouseMove(12, 22);
    game.Update(16);
    game.Draw();
}

TEST(vlkGame, ForwardsEverythingToTheCurrentLevel) {
    std::vector<std::string> calls;
    bool deleted = false;
    TestGame game;
    // The game takes the raw pointer and deletes it later, as the next test shows.
    game.SetLevel(new RecordingLevel(calls, deleted));
    DriveEveryForward(game);
    const std::vector<std::string> expected = {
        "Start",
        "SetPaused 1",
        "OnCloseRequest",
        "OnKeyDown 32 1",
        "OnKeyUp 32",
        "OnMouseDown 10 20",
        "OnMouseButton 11 21 4",
        "OnMouseMove 12 22",
        "Update 16",
        "Draw",
    };
    EXPECT_EQ(calls, expected);
    // The level, not the game object, keeps the paused state.
    EXPECT_TRUE(game.GetLevel()->IsPaused());
    EXPECT_TRUE(game.GetLevel()->IsRunning());
}

TEST(vlkGame, WithoutALevelNothingHappensAndTheLevelIsOwned) {
    TestGame game;
    // With no level each forward returns without effect, and GetLevel stays null.
    DriveEveryForward(game);
    EXPECT_EQ(game.GetLevel(), nullptr);

    std::vector<std::string> calls;
    bool firstDeleted = false;
    bool secondDeleted = false;
    {
        TestGame owner;
        owner.SetLevel(new RecordingLevel(calls, firstDeleted));
        // Setting a second level deletes the first at once.
        owner.SetLevel(new RecordingLevel(calls, secondDeleted));
        EXPECT_TRUE(firstDeleted) << "replacing the level deletes the one before";
        EXPECT_FALSE(secondDeleted);
    }
    // Leaving the block destroyed owner, and with it the level it held.
    EXPECT_TRUE(secondDeleted) << "the game object deletes its level";
}

TEST(vlkGameLevel, StartsPausedAndNotRunning) {
    PlainLevel level;
    EXPECT_FALSE(level.IsRunning());
    EXPECT_TRUE(level.IsPaused());
    level.Start();
    EXPECT_TRUE(level.IsRunning());
    EXPECT_FALSE(level.IsPaused());
    // Pausing a started level leaves it running.
    level.SetPaused(true);
    EXPECT_TRUE(level.IsPaused());
    EXPECT_TRUE(level.IsRunning());
}

TEST(vlkGame, PublishGameClockSetsTheGameClock) {
    TClock clock;
    TestGame game;
    game.PublishGameClock(&clock);
    EXPECT_EQ(gGameClock, &clock);
    // Passing null clears the global again, so later tests do not see a dead clock.
    game.PublishGameClock(nullptr);
    EXPECT_EQ(gGameClock, nullptr);
}

// A level whose every call asks, as a script the level calls would, for
// its own replacement and then for a note: both wait until the forward
// has returned, and run then in the order asked.
class SelfReplacingLevel : public vlkGameLevel {
public:
    SelfReplacingLevel(vlkGame& game, std::vector<std::string>& log, bool& deleted)
        : mGame(game), mLog(log), mDeleted(deleted) {}
    ~SelfReplacingLevel() override { mDeleted = true; }

    void Start() override { Ask(); }
    void SetPaused(bool) override { Ask(); }
    void OnCloseRequest() override { Ask(); }
    void OnKeyDown(int, int) override { Ask(); }
    void OnKeyUp(int) override { Ask(); }
    void OnMouseDown(int, int) override { Ask(); }
    void OnMouseButton(int, int, int) override { Ask(); }
    void OnMouseMove(int, int) override { Ask(); }
    void Update(uint32_t) override { Ask(); }
    void Draw() override { Ask(); }

private:
    // Runs while the game is forwarding this very call, so both requests are queued; the replace
    // would delete this level, so the last line can only log "asked" if neither request has run
    // yet.
    void Ask() {
        char why[64] = {};
        // The lambdas capture these references rather than this, so the replace work stays valid
        // after it deletes this level.
        vlkGame& game = mGame;
        std::vector<std::string>& log = mLog;
        EXPECT_TRUE(GameStepGuard::RequestForCurrentGame(
            "replace", GameStepGuard::Touches::kLevel,
            [&game, &log] {
                log.push_back("replaced");
                game.SetLevel(new PlainLevel);
            },
            why, sizeof why));
        // Queued after the replace, so it runs once the level is already a PlainLevel.
        EXPECT_TRUE(GameStepGuard::RequestForCurrentGame(
            "note", GameStepGuard::Touches::kLevel, [&log] { log.push_back("noted"); }, why,
            sizeof why));
        // Still here, with this level's own state.
        mLog.push_back(mDeleted ? "deleted while running" : "asked");
    }

    vlkGame& mGame;
    std::vector<std::string>& mLog;
    bool& mDeleted;
};

TEST(vlkGame, WhatALevelsCallAsksToFreeWaitsUntilTheForwardReturns) {
    const struct {
        const char* name;
        void (*drive)(vlkGame&);
    } forwards[] = {
        {"StartLevel", [](vlkGame& g) { g.StartLevel(); }},
        {"SetPaused", [](vlkGame& g) { g.SetPaused(true); }},
        {"OnCloseRequest", [](vlkGame& g) { g.OnCloseRequest(); }},
        {"OnKeyDown", [](vlkGame& g) { g.OnKeyDown(32, 0); }},
        {"OnKeyUp", [](vlkGame& g) { g.OnKeyUp(32); }},
        {"OnMouseDown", [](vlkGame& g) { g.OnMouseDown(1, 2); }},
        {"OnMouseButton", [](vlkGame& g) { g.OnMouseButton(1, 2, 3); }},
        {"OnMouseMove", [](vlkGame& g) { g.OnMouseMove(1, 2); }},
        {"Update", [](vlkGame& g) { g.Update(16); }},
        {"Draw", [](vlkGame& g) { g.Draw(); }},
    };
    // Each forward gets a fresh game and log; gCurrentGame points at the game only while the
    // forward runs, so later tests find no current game.
    for (const auto& forward : forwards) {
        SCOPED_TRACE(forward.name);
        std::vector<std::string> log;
        bool deleted = false;
        TestGame game;
        gCurrentGame = &game;
        game.SetLevel(new SelfReplacingLevel(game, log, deleted));
        forward.drive(game);
        gCurrentGame = nullptr;
        // "asked" comes first because it was logged during the forward; the queued work follows in
        // the order it was asked.
        EXPECT_EQ(log, (std::vector<std::string>{"asked", "replaced", "noted"}));
        EXPECT_TRUE(deleted);
        // Once the forward returns, the hold is released and the queue is empty.
        EXPECT_FALSE(game.StepGuard().IsHeld());
        EXPECT_EQ(0u, game.StepGuard().Waiting());
    }
}

TEST(vlkGame, TheGuardRunsAtOnceUnheldRefusesThePlayersChangeAndBoundsWhatItsWorkAsks) {
    std::vector<std::string> log;
    char why[200] = {};
    // Builds a closure that appends a fixed label, so the log shows which requests ran at once.
    auto note = [&log](const char* what) { return [&log, what] { log.push_back(what); }; };
    // No game: everything at once.
    EXPECT_TRUE(GameStepGuard::RequestForCurrentGame("f", GameStepGuard::Touches::kPlayer,
                                                     note("player, no game"), why, sizeof why));
    TestGame game;
    gCurrentGame = &game;
    EXPECT_TRUE(GameStepGuard::RequestForCurrentGame("g", GameStepGuard::Touches::kLevel,
                                                     note("level, unheld"), why, sizeof why));
    // With a game current, work touching the player is refused even when the guard is unheld, and
    // the reason, starting with the request's name, is written into why.
    EXPECT_FALSE(GameStepGuard::RequestForCurrentGame("gfn_x", GameStepGuard::Touches::kPlayer,
                                                      note("player, game"), why, sizeof why));
    EXPECT_NE(std::string(why).find("gfn_x: refused"), std::string::npos) << why;
    // Takes a hold and then asks for itself, so each run queues one more run instead of running
    // again at once.
    std::function<void()> again = [&] {
        log.push_back("again");
        GameStepGuard::Hold hold(game.StepGuard());
        GameStepGuard::RequestForCurrentGame("again", GameStepGuard::Touches::kLevel, again, why,
                                             sizeof why);
    };
    {
        // Work that asks again waits for the next step: a script asking
        // each time cannot hold the loop.
        GameStepGuard::Hold outer(game.StepGuard());
        // With two holds taken, the request waits; only the end of the outer hold runs it, and
        // that run queues it once more, so one stays waiting.
        GameStepGuard::Hold inner(game.StepGuard());
        EXPECT_TRUE(GameStepGuard::RequestForCurrentGame("again", GameStepGuard::Touches::kLevel,
                                                         again, why, sizeof why));
        EXPECT_EQ(1u, game.StepGuard().Waiting());
    }
    EXPECT_EQ(1u, game.StepGuard().Waiting());
    { GameStepGuard::Hold step(game.StepGuard()); }
    gCurrentGame = nullptr;
    EXPECT_EQ(log,
              (std::vector<std::string>{"player, no game", "level, unheld", "again", "again"}));
    EXPECT_EQ(1u, game.StepGuard().Waiting());
}

} // namespace
