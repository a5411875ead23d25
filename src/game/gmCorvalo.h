#pragma once

#include "framework/core/text/TString.h"
#include "velk/game/vlkGame.h"

#include <cstdint>
#include <functional>
#include <memory>

class BoardScreen;
class BoardTrace;
class TWindow;
class dtUserState;
class vlkGameLevel;

// The game object of the board screen: it makes the level that the script
// globals "gGameMode", "gGameStyle" and "gGameDifficulty" ask for, and
// books the end of a level into the player's progress: quick-play scores,
// levels and lives per mode and difficulty, the quest map, the Joker
// rounds and the Rome ranges, and what follows (the next level, a replay,
// or the closing of the board). The board screen makes one and keeps it
// as the current game; the scripts reach it through "gfn_CreateLevel" and
// "onEndLevel", which always call the current game.
class gmCorvalo : public vlkGame {
public:
    // What follows the end of a level.
    enum class NextStep {
        kNothing,
        // Another level, round or try at once.
        kCreateLevel,
        // Quick play goes on: the next level, a new background, progress
        // saved.
        kNextQuickLevel,
        // Progress saved, the board closes.
        kEndSequence,
        // A quest node completed and saved: the board closes unless an
        // avatar or a power-up was won, which the level then tells first.
        kNodeCompleted,
    };

    // Makes the level of a mode id (1-5) for this game; null when the mode
    // has no level class. Tests replace it.
    using LevelMaker = std::function<vlkGameLevel*(int mode, gmCorvalo& game)>;
    static LevelMaker SetLevelMaker(LevelMaker maker);

    // Loads the player's data through the progress store and keeps its
    // user state; registers the script functions.
    explicit gmCorvalo(TWindow* owner);
    ~gmCorvalo() override;

    void onEndLevel() override;
    void gfn_CreateLevel() override;
    // The level's frame, then the board trace when one is asked for.
    void Update(uint32_t elapsed) override;

    // The bookkeeping of the two script functions: the user state is
    // brought up to the level to play (the mode id to make, 0 for none),
    // and the end of the level is booked (what follows).
    int PrepareLevel();
    NextStep BookEndOfLevel();
    // The level about to be booked is the last one the host allows: a won
    // quick-play level then ends the game (its mode starts over next time)
    // instead of leading to the next. Taken by the next booking.
    void EndGameAfterThisLevel() { mLastLevel = true; }

    // A level is won (its goal met, its board cleared, a Joker round won):
    // it is booked at once, with the total so far, and saved, so that no
    // way out of the game from then on costs it. Once the saves are on the
    // disk the log says so ("the won level's booking is on the disk").
    // What the board shows of the level (its score, lives and combo) stays
    // as it was until the card is left; the card's Continue (onEndLevel)
    // then only goes on to what follows. A level is booked once: a later
    // call for it (the points its celebration still pays have come, the
    // total its card shows) only raises the booked total, the game's
    // score and best, and a quest node's score, and saves again ("the won
    // level's card total is on the disk"); the stored next level moves
    // once. `total` is the total a hosting page hears if the level is left
    // before the card's Continue.
    void BookWonLevel(int32_t total);
    // The game or the celebration and card of a booked level are left
    // some other way than by Continue (a host's request, Restart, Pause's
    // Main menu, quitting): the booked level is kept without what Continue
    // goes on to (the next level, the closing of the board), and a hosting
    // page hears that the game ended ("gameover"). False when no booked
    // level waits; it is left once, however many ways meet.
    bool BookScoreCardOnLeave();
    // A hosting page's last level is being played: its "maxlevel" is set
    // and the "level" it was told reached it (quick play only).
    bool IsHostsLastLevel() const;
    bool IsScoreCardStanding() const { return mCardStanding; }
    // The game is ending (the quit question, a closed host, a signal): a
    // booked level that waits is left as above.
    void OnQuit() override;

    dtUserState* GetUser() const { return mUser; }
    // The owner window as the board screen; null when it is none.
    BoardScreen* GetBoardScreen() const;

    // "classic" 1, "strategy" 2, "blitz" 3, "joker" 4, "cradle" 5, else 0.
    static int ModeNameToId(const TString& name);

    // The screens' calls.
    static void ShowLevelInstructions();
    static void ShowReward(int reward);
    static void ShowGoalPanel(int goal);
    // Through the quest map; false or 0 without a current node.
    bool HasCurrentNodeReward() const;
    int GetCurrentNodeReward() const;
    int GetCurrentNodeGoal() const;

private:
    // The values of the level just played that the board shows and the
    // booking of its end may change (the host's last level starts the
    // mode over).
    struct ShownValues {
        int32_t level = 0;
        int32_t roundCounter = 0;
        int32_t lives = 0;
        int32_t bestCombo = 0;
        int32_t levelScore = 0;
        int32_t totalScore = 0;
        int32_t infiniteLevel = 0;
        int32_t extraScore = 0;

        static ShownValues Of(const dtUserState& user);
        void ApplyTo(dtUserState& user) const;
    };

    // What follows the end of a level, once booked.
    void FollowEndOfLevel(NextStep step);
    // The quick-play level just booked (won when the step to the next is
    // 1) was the last of its game: a Joker game's last round, a Rome
    // range's last level.
    bool IsQuickGamesEnd(int mode, int d) const;
    // The stored level of a quick game moves on to the next, as making
    // the next level would move it, without making it.
    void StoreNextQuickLevel();
    // A booked level's larger total: see BookWonLevel.
    void RaiseBookedTotal(int32_t total);
    // Saves the booking (what: "the won level's booking"); once the attempt
    // to write it is done the log says whether it is on the disk ("... is
    // on the disk", or "... is not on the disk yet: " and why).
    void SaveBooking(const char* what);

    dtUserState* mUser = nullptr;
    bool mLastLevel = false;
    // A won level is booked and its celebration or card stands: mCardStep
    // follows its Continue, with the booked values in place of the shown
    // ones.
    bool mCardStanding = false;
    NextStep mCardStep = NextStep::kNothing;
    ShownValues mBookedValues;
    int32_t mWonTotal = 0;
    // The booking of the won level ended the quick game and started it
    // over (the host's last level).
    bool mBookedGameReset = false;
    // The card was left and its level booked: the level has ended.
    bool mCardLeft = false;
    // Null unless the environment asks for the board trace.
    std::unique_ptr<BoardTrace> mTrace;
};
