// The quest in the real program, in its own full-screen window on a
// 1280 x 800 X server, played as a player would: the program with the
// build's assets beside it, xdotool clicking at the game's picture places
// through the full-screen fit, the log saying which screens open and
// close, the board trace giving a player with perfect memory every tile,
// and prefstool doctoring the stored quest between runs. Every screen
// reached is kept as a picture in the build's "quest-frames" folder.
// Each test is a ctest entry of its own, so they run side by side.

#include "support/ScreenLog.h"
#include "support/StoredQuestMap.h"
#include "support/XGameWindow.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace support;

// The dark red of the closed curtains.
bool IsCurtain(const std::vector<double>& rgb) {
    return rgb[0] > 0.3 && rgb[1] < 0.15 && rgb[2] < 0.2;
}

class QuestWindow : public XGameWindow {
protected:
    QuestWindow() : XGameWindow(CORVALO_BINARY_DIR "/quest-frames") {}

    void SetUp() override {
        XGameWindow::SetUp();
        if (!IsSkipped())
            LayOut();
    }

    // A first run that registers the player and ends: the profile the
    // doctored tests start from.
    void RegisterAndClose() {
        Launch();
        Register("Ana");
        EndCleanly();
    }

    // The map of this visit takes presses on its nodes: its curtain has
    // opened and its effects (the cloud lifting, the path) have ended.
    bool WaitForMapTakingPresses() {
        return WaitForLog(TakesClicks("worldmap.lua"), CountInLog(Opened("worldmap.lua")));
    }

    // A press on a node of the map once it takes presses: the curtains
    // close over it, and the map gives way to the loading screen, then the
    // board.
    void PlayNode(int node, const std::string& prefix) {
        const std::pair<int, int> place = NodePlace(node);
        ASSERT_GE(place.first, 0) << "no node " << node << " in metamap.xml";
        const size_t closed = CountInLog(Closed("worldmap.lua"));
        const size_t loads = CountInLog(Opened("loading.lua"));
        ASSERT_TRUE(WaitForMapTakingPresses()) << RunLog();
        ClickAt(place.first, place.second);
        // Frames while the map stands: the curtains falling, kept when one
        // shows them.
        for (int frame = 0; frame < 4 && CountInLog(Closed("worldmap.lua")) == closed; ++frame) {
            Capture(prefix + "-pressed");
            if (IsCurtain(MeanColour(prefix + "-pressed", 480, 300, 64, 64)))
                Capture(prefix + "-curtains-closing");
        }
        ASSERT_TRUE(WaitForLog(Closed("worldmap.lua"), closed + 1)) << RunLog();
        // The loading screen: frames while it stands (the bar grows one
        // asset a frame, quickly).
        ASSERT_TRUE(WaitForLog(Opened("loading.lua"), loads + 1)) << RunLog();
        for (int frame = 0; frame < 6 && IsOpen("loading.lua"); ++frame)
            Capture(prefix + "-loading-" + std::to_string(frame));
        ASSERT_TRUE(WaitForLog(Closed("loading.lua"), loads + 1)) << RunLog();
        ASSERT_TRUE(WaitForLog(Opened("game.lua"), loads + 1)) << RunLog();
    }

    // The board once it takes clicks; the level's instructions, shown the
    // first time, and a reward node's reward to win, which opens over them
    // at once, are closed with OK (instruction_level.lua, reward.lua). Each
    // short step looks at what is on top: a panel is clicked once it has
    // said it takes clicks (the instructions only once the reward over
    // them has closed), and once only; all under one deadline.
    TracedBoard WaitForBoard() {
        TracedBoard board;
        const XClock::time_point deadline = XClock::now() + kXOutputWait;
        // The panel clicked, and how often it had closed before the click.
        std::string clicked;
        size_t closedBefore = 0;
        while (XClock::now() < deadline) {
            if (WaitForPlayableBoard(board, std::chrono::milliseconds(100)))
                return board;
            // The wait said once why a program that has ended gives no board.
            if (!WhyNothingMoreComes().empty())
                return board;
            if (!clicked.empty()) {
                if (CountInLog(Closed(clicked)) > closedBefore)
                    clicked.clear();
                continue;
            }
            const ScreenStack stack(RunLog());
            for (const char* panel : {"reward.lua", "instruction_level.lua"}) {
                if (stack.Top() != "scripts/" + std::string(panel) || !stack.TopSettled())
                    continue;
                closedBefore = CountInLog(Closed(panel));
                ClickAt(512, 458);
                clicked = panel;
            }
        }
        if (!clicked.empty())
            ADD_FAILURE() << "one click on OK of " << clicked << ", which took clicks, got no "
                          << "answer\n"
                          << RunLog();
        return board;
    }

    // Plays the node's level to a win, the way a player does: a perfect memory, Continue on the
    // score card; the board closes and the map opens again.
    void WinLevel(const std::string& prefix) {
        const size_t maps = CountInLog(Opened("worldmap.lua"));
        const size_t cards = CountInLog(kScoreCardTakesClicks);
        ASSERT_TRUE(WaitForBoard().Playing()) << RunLog();
        EXPECT_EQ(PlayToTheEnd(prefix), 1) << RunLog();
        ASSERT_TRUE(WaitForScoreCard(prefix, cards));
        ASSERT_TRUE(ClickWhenReady(638, 526, kScoreCardTakesClicks, cards + 1,
                                   Opened("worldmap.lua"), maps + 1))
            << RunLog();
    }

    // The score card has come to rest (the count-th card of the run), with
    // its orange title bar.
    // Node 2 played to a win, then a SIGKILL: on its card at rest
    // (`onCard`), or during its celebration once the booking is on the
    // disk. Node 2 stays won and node 3 open, in the store and in the next
    // run's map.
    void KillOnceNodeTwoIsWon(const std::string& prefix, bool onCard) {
        RegisterAndClose();
        DoctorQuest(1);
        Launch();
        OpenQuest();
        PlayNode(2, prefix);
        ASSERT_TRUE(WaitForBoard().Playing()) << RunLog();
        EXPECT_EQ(PlayToTheEnd(prefix), 1) << RunLog();
        if (onCard) {
            ASSERT_TRUE(WaitForScoreCard(prefix, 0));
        } else {
            const XClock::time_point won = XClock::now();
            ASSERT_TRUE(WaitForLog(kWonLevelOnDisk)) << RunLog();
            std::printf(
                "The booking was on the disk %lld ms after the board said the node was won\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(XClock::now() - won)
                        .count()));
            EXPECT_EQ(CountInLog(kScoreCardTakesClicks), 0u) << "the card came before";
        }
        kill(mChild, SIGKILL);
        const Ending ending = WaitForExit();
        EXPECT_EQ(ending.kind, Ending::kSignalled) << ending.Describe();
        const std::vector<int> won = StoredNode(2);
        EXPECT_EQ(won.at(2), 1) << "node 2 won";
        EXPECT_GT(won.at(3), 0) << "its best score";
        EXPECT_EQ(StoredNode(3).at(0), 0) << "node 3 open";

        // The next run's map opens node 3 (and marks it shown).
        Launch();
        OpenQuest();
        CaptureOpenMap(prefix + "-restart-map");
        EndCleanly();
        EXPECT_EQ(StoredNode(2).at(2), 1) << "node 2 won";
        EXPECT_EQ(StoredNode(3).at(0), 0) << "node 3 open";
    }
    bool WaitForScoreCard(const std::string& prefix, size_t cards) {
        if (!WaitForLog(kScoreCardTakesClicks, cards + 1)) {
            ADD_FAILURE() << "no score card came to rest\n" << RunLog();
            return false;
        }
        Capture(prefix + "-score-card");
        const std::vector<double> bar = MeanColour(prefix + "-score-card", 262, 224, 500, 40);
        EXPECT_TRUE(bar[0] > 0.75 && bar[2] < 0.45) << "no orange title bar on the score card";
        return true;
    }

    // Waits until the map shows (its sea in the top right corner, where
    // the curtains and the menu are red or dusk) and captures it.
    void CaptureOpenMap(const std::string& name) {
        EXPECT_TRUE(CaptureUntil(name, 975, 5, 40, 40, [](const std::vector<double>& rgb) {
            return rgb[2] > 0.55 && rgb[2] > rgb[0] + 0.25;
        })) << "the map does not show";
        EXPECT_TRUE(IsOpen("worldmap.lua")) << RunLog();
    }

    // The end of the quest, opened by the map when its world clear text
    // ends: the fireworks, then the message panel once the title has
    // played; its button fades to black and back to the map, which keeps
    // the quest finished; only then the achievements board opens, and Back
    // leaves it for the map.
    void WatchTheEndOfTheQuest(const std::string& prefix) {
        const size_t boards = CountInLog(Opened("achievement.lua"));
        ASSERT_TRUE(WaitForLog(Opened("finish_quest.lua"))) << RunLog();
        Capture(prefix + "-fireworks");
        // The message panel once the title has played: its orange button
        // (in the frames drawn from then on).
        ASSERT_TRUE(WaitForLog(TakesClicks("finish_quest.lua"))) << RunLog();
        EXPECT_TRUE(CaptureUntil(
            prefix + "-message", 512 - 60, 494 - 12, 120, 24,
            [](const std::vector<double>& rgb) { return rgb[0] > 0.8 && rgb[2] < 0.4; }))
            << "no orange button on the finish panel";
        EXPECT_EQ(CountInLog(Opened("achievement.lua")), boards)
            << "the achievements opened over the finish screen\n"
            << RunLog();
        // The button fades the screen through black and back, then the
        // screen closes and the map comes back. The black passes in a
        // moment: the game says when it stands, and the frame after it is
        // kept to look at.
        ClickAt(512, 494);
        EXPECT_TRUE(WaitForLog(kFinishBlack)) << "the map does not go dark\n" << RunLog();
        Capture(prefix + "-fading");
        ASSERT_TRUE(WaitForLog(Closed("finish_quest.lua"))) << RunLog();
        ASSERT_TRUE(WaitForLog(Opened("achievement.lua"), boards + 1)) << RunLog();
        const std::string log = RunLog();
        EXPECT_LT(log.rfind(Closed("finish_quest.lua")), log.rfind(Opened("achievement.lua")))
            << log;
        Capture(prefix + "-achievements");
        ASSERT_TRUE(ClickWhenReady(512, 708, TakesClicks("achievement.lua"), boards + 1,
                                   Closed("achievement.lua"), boards + 1))
            << RunLog();
        CaptureOpenMap(prefix + "-map");
        const std::string map = Stored("UserMetamap");
        EXPECT_EQ(map.substr(map.size() - 2), "^1") << "the quest finished";
    }

    // The middle of the map's Back, where the built worldmap.lua places it
    // (clear of the nodes' plates, so the place follows the node table).
    static std::pair<int, int> BackCentre() {
        const std::string lua = ReadWholeFile(CORVALO_BINARY_DIR "/assets/scripts/worldmap.lua");
        std::smatch m;
        const std::regex back(R"re(LabelledButton\('btnBack', 'worldmap_back', (\d+), (\d+),)re");
        if (!std::regex_search(lua, m, back)) {
            ADD_FAILURE() << "no Back in the built worldmap.lua";
            return {854 + 80, 700 + 24};
        }
        return {std::stoi(m[1]) + 80, std::stoi(m[2]) + 24};
    }

    // Whether the achievement board's first row of medals is lit where
    // won and grey where not.
    bool MedalsShow(const std::string& frame, const std::vector<bool>& won) const {
        for (size_t medal = 0; medal < won.size(); ++medal) {
            // The middle of the medal only: the sky round it is coloured.
            const double saturation =
                Saturation(MeanColour(frame, 60 + static_cast<int>(medal) * 100 + 16, 176, 24, 24));
            if (won[medal] ? saturation < 0.15 : saturation > 0.1)
                return false;
        }
        return true;
    }

    // The node's place in the stored quest map: locked, not yet shown,
    // completed, best score, lives.
    std::vector<int> StoredNode(int node) const {
        return support::StoredQuestNode(Stored("UserMetamap"), node);
    }

    // The score card slid in over the board has come to rest.
    static constexpr const char* kScoreCardTakesClicks =
        "Screen takes clicks: scripts/game.lua: topCorvalo";
    // The darkest moment of the end of the quest's fade.
    static constexpr const char* kFinishBlack = "wndFinishQuest: the screen is black";
};

// A new player's first visit: the curtains open on the map, node 1 bursts
// open, the quest panel explains; node 1 leads through the loading screen
// to its board, a win back to the map with node 2 open. The next run shows
// the same map, lives and scores.
TEST_F(QuestWindow, ANewPlayersFirstNodeWonAndKeptAcrossARestart) {
    Launch();
    Register("Ana");
    OpenQuest();
    Capture("new-curtains");
    ASSERT_TRUE(WaitForLog(TakesClicks("quest_panel.lua"))) << RunLog();
    Capture("new-burst-and-panel");
    ASSERT_TRUE(
        ClickWhenReady(512, 508, TakesClicks("quest_panel.lua"), 1, Closed("quest_panel.lua")))
        << RunLog();
    Capture("new-map");
    PlayNode(1, "node1");
    WinLevel("node1");
    CaptureOpenMap("node1-map-again");
    // Node 1 stays locked as every node starts: the map's walk starts
    // there whatever its lock says.
    const std::vector<int> first = StoredNode(1);
    EXPECT_EQ(first, (std::vector<int>{1, 0, 1, first.at(3), 3}));
    EXPECT_GT(first.at(3), 0) << "the node's best score";
    EXPECT_EQ(StoredNode(2).at(0), 0) << "node 2 open";
    const std::string map = Stored("UserMetamap");
    EndCleanly();

    Launch();
    OpenQuest();
    CaptureOpenMap("restart-map");
    EXPECT_EQ(CountInLog(Opened("quest_panel.lua")), 0u) << "the panel is for the first visit";
    EndCleanly();
    EXPECT_EQ(Stored("UserMetamap"), map) << "the map, the lives and the scores as they were";
}

// Node 2 won and the game killed while its score card stands, taking
// clicks: the node is kept won and node 3 open, in the store and in the
// next run.
TEST_F(QuestWindow, ANodeWonIsKeptWhenTheGameIsKilledOnItsCard) {
    KillOnceNodeTwoIsWon("killed-node2", true);
}

// The same kill while the celebration plays, before the card: the node
// was booked as it was won, and the log said once that was on the disk.
TEST_F(QuestWindow, ANodeWonIsKeptWhenTheGameIsKilledDuringItsCelebration) {
    KillOnceNodeTwoIsWon("celebration-node2", false);
}

// Node 2 left as its goal reaches 0, before its celebration, by each way
// out of the game: Alt+F4 and Yes, or one SIGTERM, SIGHUP or SIGINT (the
// orderly quit). The node was booked as it was won: it is kept won with
// its score, and node 3 open.
struct QuestWayOut {
    const char* name;
    int signal; // 0: Alt+F4 and Yes
};

void PrintTo(const QuestWayOut& way, std::ostream* out) {
    *out << way.name;
}

class QuestWayOutAtGoalZero : public QuestWindow,
                              public ::testing::WithParamInterface<QuestWayOut> {};

TEST_P(QuestWayOutAtGoalZero, KeepsTheNodeWon) {
    const QuestWayOut& way = GetParam();
    const std::string prefix = std::string("goal-zero-") + way.name;
    RegisterAndClose();
    DoctorQuest(1);
    Launch();
    OpenQuest();
    PlayNode(2, prefix);
    ASSERT_TRUE(WaitForBoard().Playing()) << RunLog();
    // The way is taken at once: a picture of the board would take time.
    EXPECT_EQ(PlayToTheEnd(prefix), 1) << RunLog();
    Ending ending;
    if (way.signal == 0) {
        ending = CloseAndAnswerYes();
    } else {
        kill(mChild, way.signal);
        ending = WaitForExit();
    }
    EXPECT_TRUE(ending.ExitedWith(0)) << ending.Describe() << "\n" << Errors();
    CheckQuiet();
    // (The celebration plays on behind the quit question.)
    if (way.signal != 0) {
        EXPECT_EQ(CountInLog(kScoreCardTakesClicks), 0u) << "left before the card";
    }
    const std::vector<int> won = StoredNode(2);
    EXPECT_EQ(won.at(2), 1) << "node 2 won";
    EXPECT_GT(won.at(3), 0) << "its best score";
    EXPECT_EQ(StoredNode(3).at(0), 0) << "node 3 open";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, QuestWayOutAtGoalZero,
    ::testing::Values(QuestWayOut{"AltF4", 0}, QuestWayOut{"Terminated", SIGTERM},
                      QuestWayOut{"HungUp", SIGHUP}, QuestWayOut{"Interrupted", SIGINT}),
    [](const ::testing::TestParamInfo<QuestWayOut>& info) { return std::string(info.param.name); });

// Nodes 1-10 won, node 11 open and not yet shown: the world is cleared
// (its text, then the achievements board over the profile's counts, a
// medal's tip, Back through black), the path leads to node 11, and node 11
// opens its own level.
TEST_F(QuestWindow, AClearedWorldCelebratesThenLeadsToNodeEleven) {
    RegisterAndClose();
    DoctorQuest(10);
    // Three medals of the first row won: 25 and 50 combos, a chain of 20.
    for (const char* key : {"UserCombo25", "UserCombo50", "UserChain20"})
        Doctor(key, "1");
    Launch();
    OpenQuest();
    CaptureOpenMap("world-clear");
    // The board once it has come through black, its medals as the profile
    // has them (in the frames drawn from then on).
    ASSERT_TRUE(WaitForLog(TakesClicks("achievement.lua"))) << RunLog();
    // The pointer off the medals, whose tips show once the board is open.
    MoveTo(1015, 384);
    EXPECT_TRUE(CaptureUntil(
        "world-clear-achievements", 0, 0, 1024, 768,
        [&](const std::vector<double>&) {
            return MedalsShow("world-clear-achievements", {false, false, true, true, true});
        }))
        << "the first row of medals is not grey, grey, lit, lit, lit";
    // The pointer onto the first medal (a pixel aside each time, so that
    // it moves) until its tip shows below it.
    int step = 0;
    EXPECT_TRUE(CaptureUntil("world-clear-achievements-tip", 20, 236, 140, 24,
                             [&](const std::vector<double>& rgb) {
                                 if (Brightness(rgb) > 0.8)
                                     return true;
                                 MoveTo(92 + ++step % 2, 192);
                                 return false;
                             }))
        << "no tip under the first medal";
    ASSERT_TRUE(
        ClickWhenReady(512, 708, TakesClicks("achievement.lua"), 1, Closed("achievement.lua")))
        << RunLog();
    Capture("world-clear-path");
    PlayNode(11, "node11");
    const TracedBoard board = WaitForBoard();
    EXPECT_EQ(board.mode, 1) << "node 11 is a Classic level";
    Capture("node11-board");
    // The node pressed is the quest's current node.
    std::istringstream map(Stored("UserMetamap"));
    std::string version, hasCurrent, current;
    std::getline(map, version, '^');
    std::getline(map, hasCurrent, '^');
    std::getline(map, current, '^');
    EXPECT_EQ(hasCurrent + " " + current, "1 10");
    EndCleanly();
}

// Node 31 gives the cat: won, the avatar pop-up shows once, and the map
// comes back with node 32 open.
TEST_F(QuestWindow, ARewardNodeShowsItsAvatarOnce) {
    RegisterAndClose();
    DoctorQuest(30);
    Launch();
    OpenQuest();
    CaptureOpenMap("reward-map");
    PlayNode(31, "node31");
    const size_t maps = CountInLog(Opened("worldmap.lua"));
    ASSERT_TRUE(WaitForBoard().Playing()) << RunLog();
    EXPECT_EQ(PlayToTheEnd("node31"), 1) << RunLog();
    ASSERT_TRUE(WaitForScoreCard("node31", 0));
    ASSERT_TRUE(ClickWhenReady(638, 526, kScoreCardTakesClicks, 1, Opened("avatar_unlocked.lua")))
        << RunLog();
    Capture("node31-cat-unlocked");
    ASSERT_TRUE(
        ClickWhenReady(592, 512, Opened("avatar_unlocked.lua"), 1, Closed("avatar_unlocked.lua")))
        << RunLog();
    ASSERT_TRUE(WaitForLog(Opened("worldmap.lua"), maps + 1)) << RunLog();
    CaptureOpenMap("node31-map-again");
    EXPECT_EQ(CountInLog(Opened("avatar_unlocked.lua")), 1u);
    EXPECT_EQ(Stored("UserCatUnlocked"), "1");
    EXPECT_EQ(StoredNode(31).at(2), 1);
    EXPECT_EQ(StoredNode(32).at(0), 0) << "node 32 open";
    EndCleanly();
}

// Node 25 gives the freeze: the reward pop-up tells what is to win as the
// level opens and, once the level is won, that the freeze has joined the
// cards, before the map comes back.
TEST_F(QuestWindow, ARewardNodeSaysItsPowerUpWon) {
    RegisterAndClose();
    DoctorQuest(24);
    Launch();
    OpenQuest();
    CaptureOpenMap("powerup-map");
    PlayNode(25, "node25");
    const size_t maps = CountInLog(Opened("worldmap.lua"));
    ASSERT_TRUE(WaitForBoard().Playing()) << RunLog();
    ASSERT_EQ(CountInLog(Closed("reward.lua")), 1u) << "the reward to win was told\n" << RunLog();
    EXPECT_EQ(PlayToTheEnd("node25"), 1) << RunLog();
    ASSERT_TRUE(WaitForScoreCard("node25", 0));
    ASSERT_TRUE(ClickWhenReady(638, 526, kScoreCardTakesClicks, 1, Opened("reward.lua"), 2))
        << "Continue led on without saying the freeze was won\n"
        << RunLog();
    ASSERT_TRUE(WaitForLog(TakesClicks("reward.lua"), 2)) << RunLog();
    Capture("node25-freeze-won");
    // The map does not come before OK.
    EXPECT_EQ(CountInLog(Opened("worldmap.lua")), maps);
    ASSERT_TRUE(ClickWhenReady(512, 458, TakesClicks("reward.lua"), 2, Closed("reward.lua"), 2))
        << RunLog();
    ASSERT_TRUE(WaitForLog(Opened("worldmap.lua"), maps + 1)) << RunLog();
    CaptureOpenMap("node25-map-again");
    EXPECT_EQ(CountInLog(Opened("reward.lua")), 2u);
    EXPECT_EQ(StoredNode(25).at(2), 1);
    EndCleanly();
}

// Nodes 1-55 won: node 56 won plays the end of the quest, and the map
// shows the quest finished.
TEST_F(QuestWindow, TheLastNodeWonEndsTheQuest) {
    RegisterAndClose();
    DoctorQuest(55);
    Launch();
    OpenQuest();
    CaptureOpenMap("last-map");
    PlayNode(56, "node56");
    WinLevel("node56");
    WatchTheEndOfTheQuest("node56");
    EXPECT_EQ(StoredNode(56).at(2), 1) << "node 56 won";
    EndCleanly();
}

// Every node won, the end not yet celebrated: the map plays it once
// (fireworks, the message, its button fading through black), and not on
// the next visit.
TEST_F(QuestWindow, AFinishedQuestIsCelebratedOnce) {
    RegisterAndClose();
    DoctorQuest(56);
    Launch();
    OpenQuest();
    WatchTheEndOfTheQuest("finished");
    ASSERT_TRUE(WaitForMapTakingPresses()) << RunLog();
    ClickAt(BackCentre().first, BackCentre().second);
    ASSERT_TRUE(WaitForLog(Closed("worldmap.lua"))) << RunLog();
    OpenQuest(2);
    CaptureOpenMap("finished-again");
    // A map that celebrates opens the end of the quest before it takes
    // presses (when its world clear text ends).
    ASSERT_TRUE(WaitForMapTakingPresses()) << RunLog();
    EXPECT_EQ(CountInLog(Opened("finish_quest.lua")), 1u) << RunLog();
    EndCleanly();
}

// A world map short of its last node button: the data error is logged,
// presses are ignored, and Back still leads to the menu, whose Quest opens
// the map again.
TEST_F(QuestWindow, AMapShortOfAButtonLogsTheErrorAndBackStillLeads) {
    const std::string file = Folder() + "/assets/scripts/worldmap.lua";
    std::string script = ReadWholeFile(file);
    const std::string last = "    NodeButton(56, 'classic', 470, 330),\n";
    ASSERT_NE(script.find(last), std::string::npos);
    script.erase(script.find(last), last.size());
    std::ofstream(file) << script;
    Launch();
    Register("Ana");
    OpenQuest();
    CaptureOpenMap("short-map");
    EXPECT_TRUE(WaitForLog("wndMetamap: data error: 55 node buttons for 56 quest nodes"))
        << RunLog();
    // A press on node 1, then Back: the game takes them in turn, so the
    // map that Back closes has ignored the press.
    const std::pair<int, int> node1 = NodePlace(1);
    ASSERT_TRUE(WaitForMapTakingPresses()) << RunLog();
    ClickAt(node1.first, node1.second);
    ClickAt(BackCentre().first, BackCentre().second);
    ASSERT_TRUE(WaitForLog(Closed("worldmap.lua"))) << RunLog();
    EXPECT_EQ(CountInLog(Opened("loading.lua")), 0u) << "a press on the map is ignored";
    Capture("short-back-to-menu");
    OpenQuest(2);
    EndCleanly();
}

} // namespace
