// The player's progress across runs of the real program in its own window
// on an X server (started by ctest under xvfb-run, on a 1280 x 800
// desktop): xdotool plays, ImageMagick's import keeps the window's
// pictures in the build's "progress-frames" folder, and prefstool reads
// and doctors the stored profile between runs.
//  - A won Classic level, Continue, then the game closed (or killed at
//    once): the next run opens level 2, and the store says 2.
//  - A won Classic level whose card stands when the game ends by one
//    SIGTERM or SIGHUP, or by SIGKILL once the card takes clicks: the
//    level is kept (level 2, the score and the best).
//  - The progress screen (tests/data/progress): an avatar and Save are
//    there again after a restart; doctored profiles come back whole.
//  - The program's folder moved with mv: the next start finds the player
//    it had, by the "install.txt" shipped among the assets.

#include "support/ScreenLog.h"
#include "support/XGameWindow.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace support;
using std::chrono::milliseconds;

class ProgressWindow : public XGameWindow {
protected:
    ProgressWindow() : XGameWindow(CORVALO_BINARY_DIR "/progress-frames") {}

    void KillNow() {
        kill(mChild, SIGKILL);
        const Ending ending = WaitForExit();
        EXPECT_EQ(ending.kind, Ending::kSignalled) << ending.Describe();
    }

    // Captures again and again until the window shows something (the first
    // frames of a new window are black). A click waits for it: the game
    // starts full screen, and with no window manager it moves its window
    // over the display itself in its first frames, after the start-up
    // script may already have printed; a click placed by the window's
    // size before that falls beside the button.
    bool CaptureFirstPicture(const std::string& name) {
        return CaptureUntil(name, 0, 0, 1024, 768,
                            [](const std::vector<double>& rgb) { return Brightness(rgb) > 0.05; });
    }

    // The score card's orange title bar.
    bool ShowsScoreCard(const std::string& name) {
        const std::vector<double> rgb = MeanColour(name, 262, 224, 500, 40);
        return rgb[0] > 0.75 && rgb[2] < 0.45 && rgb[0] - rgb[2] > 0.4;
    }

    // Captures until the score card stands (or no longer stands).
    bool WaitForScoreCard(const std::string& name, bool shown) {
        return CaptureUntil(name, 262, 224, 500, 40, [&](const std::vector<double>&) {
            return ShowsScoreCard(name) == shown;
        });
    }

    // The board of the level counted after `level`, taking clicks.
    bool WaitForBoardOfLevel(int level) {
        TracedBoard board;
        const XClock::time_point start = XClock::now();
        while (XClock::now() - start < kXOutputWait) {
            if (WaitForPlayableBoard(board, std::chrono::milliseconds(100)) && board.level > level)
                return true;
            // The wait said once why a program that has ended gives no board.
            if (!WhyNothingMoreComes().empty())
                return false;
        }
        return false;
    }
    // A click on the board, and the wait until the board has taken it
    // (its trace changes): the game reads where a click fell from the
    // pointer as it stands when it takes the click, so a second click it
    // took together with the first would fall in the same place. A click
    // on a board that took clicks and left it without an answer is the
    // game's fault: the check fails, and no other click stands in for it.
    void ClickOnBoard(const std::pair<int, int>& point) {
        const std::string before = ReadWholeFile(TracePath());
        ClickAt(point.first, point.second);
        const XClock::time_point start = XClock::now();
        while (ReadWholeFile(TracePath()) == before) {
            const std::string why = WhyNothingMoreComes();
            if (!why.empty())
                FAIL() << "no use waiting for the board to take a click: " << why;
            if (XClock::now() - start > kXOutputWait) {
                FAIL() << "a click on the board at (" << point.first << ", " << point.second
                       << ") got no answer in " << kXOutputWait.count() << " s:\n"
                       << before;
            }
            Wait(20);
        }
    }

    size_t Count(const std::string& line) const { return Occurrences(Output(), line); }
    bool WaitForCount(const std::string& line, size_t count) {
        const XClock::time_point start = XClock::now();
        while (XClock::now() - start < kXOutputWait) {
            if (Count(line) >= count)
                return true;
            Wait(50);
        }
        return false;
    }
    // The last line of the output that starts with the text, without it.
    std::string LastLine(const std::string& start) const {
        const std::string output = "\n" + Output();
        const size_t at = output.rfind("\n" + start);
        if (at == std::string::npos)
            return "";
        const size_t from = at + 1 + start.size();
        return output.substr(from, output.find('\n', from) - from);
    }
};

// A slot's point in the window on the easy board (row 1 is the bottom row
// in play, column 0 the left), from the board's window and slot positions
// in config.xml.
bool EasySlot(int row, int column, std::pair<int, int>& point) {
    const std::string config = ReadWholeFile(CORVALO_BINARY_DIR "/assets/config.xml");
    const std::regex record("<mode name=\"easy\">\\s*<row>\\d+</row><col>\\d+</col>"
                            "<window>(\\d+),(\\d+),\\d+,\\d+</window><position>([\\d.]+),"
                            "([\\d.]+),([\\d.]+),([\\d.]+)</position>");
    std::smatch m;
    if (!std::regex_search(config, m, record))
        return false;
    point = {std::stoi(m[1]) + static_cast<int>(std::stod(m[3]) + column * std::stod(m[5])),
             std::stoi(m[2]) + static_cast<int>(std::stod(m[4]) - row * std::stod(m[6]))};
    return true;
}

// The check's Classic levels (any two tiles match), played on the board
// of the first.
class ClassicLevels : public ProgressWindow {
protected:
    // The check's levels laid out; the level the store holds is said
    // before each board opens.
    void LayOutLevels() {
        ASSERT_EQ(RunProgram({"sh", CORVALO_TEST_DATA "/board/layout.sh", Folder(), CORVALO_PROGRAM,
                              CORVALO_BINARY_DIR "/assets", "Classic", "quick", "easy"}),
                  0);
        std::ofstream(Folder() + "/assets/scripts/board_level.lua", std::ios::app)
            << "print('stored level ' .. qvd_getCurrentUserInt('UserClassicLevelEasy', 0))\n";
    }

    // Wins the first level; its score card has come to rest and takes
    // clicks.
    void WinFirstLevel(const std::string& prefix) {
        ASSERT_TRUE(CaptureFirstPicture(prefix + "-curtains")) << "the window stays black";
        ASSERT_TRUE(WaitForOutput("open scripts/game.lua")) << Output() << Errors();
        // The opening: the curtains, the countdown, the cards dealt; then
        // the board takes clicks.
        ASSERT_TRUE(WaitForBoardOfLevel(0)) << Output();
        const size_t cards = CountInLog(kScoreCardTakesClicks);
        for (int i = 0; i < 5 && CountInLog(kScoreCardTakesClicks) == cards; ++i) {
            const int row = 1 + (i % 2);
            const int column = (2 * (i / 2)) % 6;
            std::pair<int, int> first, second;
            ASSERT_TRUE(EasySlot(row, column, first) && EasySlot(row, column + 1, second))
                << "no easy board in config.xml";
            // A pair is played on a board that takes clicks; a level the
            // last pair won waits for its card, which a busy machine may
            // bring some time after the win.
            TracedBoard board;
            ASSERT_TRUE(WaitWhileItRuns(
                "a board that takes clicks, or the level won",
                [&] {
                    board = ReadBoard();
                    return (board.read && board.outcome == 1) || (board.Playing() && !board.busy);
                },
                kXOutputWait, std::chrono::milliseconds(100)))
                << ReadWholeFile(TracePath());
            if (board.outcome == 1)
                break;
            ASSERT_NO_FATAL_FAILURE(ClickOnBoard(first));
            ASSERT_NO_FATAL_FAILURE(ClickOnBoard(second));
        }
        // The card once it has slid in and come to rest.
        ASSERT_TRUE(WaitForLog(kScoreCardTakesClicks, cards + 1)) << RunLog();
        ASSERT_TRUE(WaitForScoreCard(prefix + "-score-card", true)) << Output();
    }

    // A restart opens the level after the first, as the store says.
    void RestartOpensLevelTwo(const std::string& prefix) {
        Launch();
        ASSERT_TRUE(WaitForOutput("stored level 2")) << Output();
        ASSERT_TRUE(CaptureFirstPicture(prefix + "-restart"));
        ASSERT_TRUE(WaitForOutput("open scripts/game.lua")) << Output();
        ASSERT_TRUE(WaitForBoardOfLevel(0)) << Output();
        Capture(prefix + "-restart-level-2");
        EndCleanly();
        EXPECT_EQ(Stored("UserClassicLevelEasy"), "2");
    }
};

class WonLevel : public ClassicLevels, public ::testing::WithParamInterface<bool> {
protected:
    // Wins the first level and presses Continue on the score card; the
    // next level opens.
    void WinFirstLevelAndContinue(const std::string& prefix) {
        WinFirstLevel(prefix);
        ClickAt(638, 526);
        ASSERT_TRUE(WaitForScoreCard(prefix + "-level-2", false)) << Output();
    }
};

TEST_P(WonLevel, NextRunOpensLevelTwo) {
    const bool killed = GetParam();
    const std::string prefix = killed ? "killed" : "closed";
    ASSERT_NO_FATAL_FAILURE(LayOutLevels());
    Launch();
    WinFirstLevelAndContinue(prefix);
    if (killed) {
        KillNow();
        CheckQuiet();
    } else {
        EndCleanly();
    }
    EXPECT_EQ(Stored("UserClassicLevelEasy"), "2");
    EXPECT_EQ(Stored("UserDataVersion"), "3");
    RestartOpensLevelTwo(prefix);
}

INSTANTIATE_TEST_SUITE_P(ClosedOrKilled, WonLevel, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Killed" : "Closed"; });

// The game ends by a signal while a won level's card stands, taking
// clicks: the level is kept, whatever the signal.
class CardSignal : public ClassicLevels, public ::testing::WithParamInterface<int> {};

TEST_P(CardSignal, KeepsTheWonLevel) {
    const int signal = GetParam();
    const std::string prefix = std::string("card-") + sigabbrev_np(signal);
    ASSERT_NO_FATAL_FAILURE(LayOutLevels());
    Launch();
    ASSERT_NO_FATAL_FAILURE(WinFirstLevel(prefix));
    kill(mChild, signal);
    const Ending ending = WaitForExit();
    if (signal == SIGKILL) {
        EXPECT_EQ(ending.kind, Ending::kSignalled) << ending.Describe();
    } else {
        // A hang-up or a termination is the player's way out too: the game
        // ends by its own exit.
        EXPECT_TRUE(ending.ExitedWith(0)) << ending.Describe();
    }
    CheckQuiet();
    EXPECT_EQ(Stored("UserClassicLevelEasy"), "2") << "the next level";
    const std::string score = Stored("UserScoreClassicSmall");
    EXPECT_NE(score, "0");
    EXPECT_EQ(Stored("UserHighScoreClassicSmall"), score) << "the best";
    RestartOpensLevelTwo(prefix);
}

INSTANTIATE_TEST_SUITE_P(WhileTheCardStands, CardSignal,
                         ::testing::Values(SIGTERM, SIGHUP, SIGKILL),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The progress screen's buttons, in the window.
constexpr int kCatX = 112 + 610 + 80, kButtonY = 84 + 420 + 24;
constexpr int kSaveX = 112 + 230 + 80, kSaveY = 84 + 500 + 24;

TEST_F(ProgressWindow, AvatarAndQuestKeptAndDoctoredProfilesComeBackWhole) {
    ASSERT_EQ(RunProgram({"sh", CORVALO_TEST_DATA "/progress/layout.sh", Folder(), CORVALO_PROGRAM,
                          CORVALO_BINARY_DIR "/assets", "--no-run"}),
              0);
    Launch();
    ASSERT_TRUE(WaitForCount("progress shown", 1)) << Output() << Errors();
    ASSERT_TRUE(CaptureFirstPicture("progress-first"));
    EXPECT_EQ(LastLine("avatar: "), "boy");
    ClickAt(kCatX, kButtonY);
    ASSERT_TRUE(WaitForCount("progress shown", 2)) << Output() << RunLog();
    ClickAt(kSaveX, kSaveY);
    ASSERT_TRUE(WaitForCount("progress shown", 3)) << Output() << RunLog();
    // The picture only, to look at: nothing says when the next frame, the
    // first with the new label, has been drawn.
    Wait(500);
    Capture("progress-cat-saved");
    const std::string quest = LastLine("quest: ");
    EXPECT_EQ(quest.rfind("6^0^0^", 0), 0u) << quest;
    EndCleanly();

    Launch();
    ASSERT_TRUE(WaitForCount("progress shown", 1)) << Output();
    ASSERT_TRUE(CaptureFirstPicture("progress-restart"));
    EXPECT_EQ(LastLine("avatar: "), "cat");
    EXPECT_EQ(LastLine("quest: "), quest);
    EndCleanly();

    // A quest map cut short mid-way: one log line, a fresh map stored and
    // the text that could not be read kept aside.
    const std::string cut = "6^1^3^500^" + quest.substr(std::string("6^0^0^").size(), 40);
    Doctor("UserMetamap", cut);
    Launch();
    ASSERT_TRUE(WaitForCount("progress shown", 1)) << Output();
    std::string log = Log();
    const std::string line = "dtGameSettings: player 0's quest map cannot be read: it is cut short";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << "one line";
    EXPECT_NE(log.find("\"UserMetamap\" that could not be read (" + std::to_string(cut.size()) +
                       " bytes) was kept aside as \"UserMetamapUnread\""),
              std::string::npos)
        << log;
    EXPECT_EQ(LastLine("quest: "), quest);
    EXPECT_EQ(LastLine("avatar: "), "cat");
    EndCleanly();
    EXPECT_EQ(Stored("UserMetamapUnread"), cut);

    // Another version: the defaults (the boy), stored as version 3, and
    // the old profile kept aside.
    Doctor("UserDataVersion", "2");
    Launch();
    ASSERT_TRUE(WaitForCount("progress shown", 1)) << Output();
    ASSERT_TRUE(CaptureFirstPicture("progress-defaults"));
    EXPECT_EQ(LastLine("avatar: "), "boy");
    EXPECT_EQ(LastLine("version: "), "3");
    log = Log();
    EXPECT_NE(log.find("player 0's profile is of version \"2\", not 3: it is read as a new one"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("player 0's profile of version \"2\" was kept aside"), std::string::npos)
        << log;
    EndCleanly();
    EXPECT_EQ(Stored("UserAvatarUnread"), "3");
    EXPECT_EQ(Stored("UserDataVersionUnread"), "2");

    // Too many bombs: shown as stored, written back clamped by the quest's
    // save.
    Doctor("UserBomb", "99");
    Launch();
    ASSERT_TRUE(WaitForCount("progress shown", 1)) << Output();
    ASSERT_TRUE(CaptureFirstPicture("progress-bombs"));
    EXPECT_EQ(LastLine("bomb: "), "99");
    ClickAt(kSaveX, kSaveY);
    ASSERT_TRUE(WaitForCount("progress shown", 2)) << Output() << RunLog();
    EXPECT_EQ(LastLine("bomb: "), "10");
    // The picture only: the next frame draws the new label.
    Wait(500);
    Capture("progress-bombs-clamped");
    EndCleanly();
    EXPECT_EQ(Stored("UserBomb"), "10");
}

// A player made and given the cat in one folder; the whole program folder
// (the program and its assets, the shipped "install.txt" among them) is
// then moved with mv, as a player moves a game, and started there: the
// player is found, with the cat, and no second player is made.
TEST_F(ProgressWindow, AMovedGameFindsItsPlayers) {
    const std::string before = Folder() + "-before-the-move";
    ASSERT_EQ(RunProgram({"sh", CORVALO_TEST_DATA "/progress/layout.sh", before, CORVALO_PROGRAM,
                          CORVALO_BINARY_DIR "/assets", "--no-run"}),
              0);
    EXPECT_TRUE(std::filesystem::exists(before + "/assets/install.txt"))
        << "the build ships \"install.txt\" among the assets";
    Start(before + "/corvalo", nullptr);
    mWindow = FindWindow("^Corvalo$");
    ASSERT_FALSE(mWindow.empty());
    ASSERT_EQ(Xdotool({"windowfocus", "--sync", mWindow}), 0);
    // The progress check's start-up makes the player "Tester" when there
    // is none.
    ASSERT_TRUE(WaitForCount("progress shown", 1)) << Output() << Errors();
    ASSERT_TRUE(CaptureFirstPicture("moved-before"));
    ClickAt(kCatX, kButtonY);
    ASSERT_TRUE(WaitForCount("progress shown", 2)) << Output();
    EXPECT_EQ(LastLine("avatar: "), "cat");
    EndCleanly();
    EXPECT_EQ(Stored("UserAvatar"), "3");

    ASSERT_FALSE(std::filesystem::exists(Folder()));
    ASSERT_EQ(RunProgram({"mv", before, Folder()}), 0);
    ASSERT_FALSE(std::filesystem::exists(before));
    Launch();
    ASSERT_TRUE(WaitForCount("progress shown", 1)) << Output() << Errors();
    ASSERT_TRUE(CaptureFirstPicture("moved-after"));
    EXPECT_EQ(LastLine("avatar: "), "cat") << "the moved game made a new player";
    const std::string log = Log();
    EXPECT_NE(log.find("\"install.txt\" is empty: the players are those of the install key "
                       "used last"),
              std::string::npos)
        << log;
    EndCleanly();
    std::string said;
    EXPECT_EQ(RunProgram({CORVALO_BINARY_DIR "/tools/prefstool", "--dir", UserFolder(), "players"},
                         &said),
              0);
    EXPECT_NE(said.find("players: 1\n"), std::string::npos) << said;
    EXPECT_EQ(Stored("vlkName"), "Tester");
}

} // namespace
