// The game hosted by a portal page, played in its own window on a 1280 x
// 800 X server: the check is the page (support/PortalPage.h: it reads the
// texts the game posts and answers with codes) and the player (xdotool and
// the board trace's perfect memory). Each test makes a player with
// prefstool (MsnQuickGameLeftThroughPause and the celebration's rows
// register her on the register screen, in a run of its own), doctors the
// profile with prefstool and then starts the hosted run; what it waits for
// is a text from the game or a line it prints, in the order the game must
// post or print them. Each test prints the texts the page received.
//  - QuarrowQuickGame: the board's total goes out as the board opens and
//    while the level is played; Pause, Main menu reports it with the
//    level; the page's new game (8) opens the first level again at once;
//    the score card offers a restart, which the page is told of.
//  - QuarrowLastLevel: "-max_levels=2" ends quick play after level 2
//    ("MaxLevelReached", the score with level 2, the end) where level 1
//    went on after a break; the card of level 2 offers the full version
//    every second level ("GoDeluxe"); the
//    page's next game (7) starts it again from the choosing screen, and
//    its way to the menu (1) leaves the board.
//  - MsnQuickGame: every waiting text is answered before the game goes
//    on; the score card's full version. MsnNewGameAndTheMenuFromTheBoard:
//    a new game and the way to the menu from the board.
//    MsnQuickGameLeftThroughPause: Pause, Main menu ends the game with its
//    short score.
//  - QuarrowQuestNode: a quest node's board reports the node's own level.
//  - QuarrowRequestsOnTheScoreCard, MsnRequestsOnTheScoreCard: the page's
//    way to the menu (1) and its new game (8, 7) while a won level's card
//    stands: the level is booked (the best, the next level) and the page
//    hears the game's score and its end before the game goes on.
//  - CardEnding (both kinds): the game ends while a won level's card
//    stands, the page having closed its socket, or by one SIGTERM or
//    SIGHUP (the page hears the score and the end): exit code 0, and the
//    store holds the level booked (the next level, the score, the best).
//  - CelebrationEnding (both kinds): the game is left while a won level's
//    celebration plays, before its card: the page's way to the menu (1),
//    its close, Pause's Main menu, Alt+F4 and Yes, one SIGTERM, a SIGKILL
//    once the booking is on the disk. The store holds the level booked
//    with the total its card would show, which the page hears once. The
//    same ways taken as the goal reaches 0, before the celebration, keep
//    the level with the total booked then.
//  - CelebrationMenuMoment (both kinds): the page's way to the menu (1) at
//    moments from the booking line to the card, whichever effect plays.
//  - CelebrationRequest (both kinds): the page's new game (7) while a won
//    level's celebration plays: the page hears no score of the replaced
//    game after the game took the 7, and the new game's from its board on.
//  - CardRequest (both kinds, 7 and 8): the page's new game while a won
//    level's card stands: the score carries the level's play time, and the
//    new game is live: no wait the page does not expect, its score
//    broadcast and, with msn, its sound (the disk audio driver's bytes).
// Every run ends with Alt+F4: exit code 0, nothing from the sanitizers, no
// script error.

#include "support/GameWindowFixture.h"
#include "support/PortalPage.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace support;

// Where the top panel places the score card in the picture.
constexpr int kScoreCardX = 194;
constexpr int kScoreCardY = 189;

const char kLoad[] = "LoadBroadcast(\"<data><percentcomplete>100</percentcomplete></data>\")";
const char kReady[] = "SessionReady(\"<data></data>\")";
const char kClassicReady[] = "GameReady(\"<data><mode>Classic</mode></data>\")";
const char kBreak[] = "GameBreak(\"<data><breakpoint>";
const char kEnd[] = "GameEnd(\"<gamedata></gamedata>\")";

class HostedPlay : public GameWindowFixture {
protected:
    std::string FramesFolder() const override { return CORVALO_BINARY_DIR "/hosted-frames"; }

    void TearDown() override {
        std::printf("The page received:\n%s", Texts().c_str());
        GameWindowFixture::TearDown();
    }

    // The player Ann (a girl) of the runs that follow, as a first run
    // leaves her: the next start greets her on the menu, with no register
    // screen and no intro. Where the row asks for it, a first run, hosted
    // by a page of its own, registers her on the register screen;
    // otherwise prefstool writes her into the profile.
    void MakePlayer() {
        if (mRegisterOnTheScreen) {
            ASSERT_NO_FATAL_FAILURE(RegisterAndClose());
            return;
        }
        std::string said;
        ASSERT_EQ(RunProgram(Prefstool({"player", "Ann", "girl"}), &said), 0) << said;
    }
    // A first run, hosted by a page of its own, registers the player and
    // ends. (A hosted run keeps the profile in the program's folder.)
    void RegisterAndClose() {
        PortalPage first;
        Launch({"-quarrow", first.WindowSwitch()});
        first.ForgetGameEnd();
        Register("Ann", "girl");
        const Ending ending = CloseAndAnswerYes();
        ASSERT_TRUE(ending.ExitedWith(0)) << ending.Describe() << Errors();
    }
    // An msn page's run up to the board of Classic's first level: each
    // waiting text holds the game until the page answers.
    void StartMsnClassic() {
        ASSERT_NO_FATAL_FAILURE(MakePlayer());
        LaunchHosted({"-msn"});
        ASSERT_TRUE(WaitForText(kLoad));
        page.Code(5);
        ASSERT_TRUE(WaitForText(kReady));
        page.Code(5);
        ASSERT_TRUE(WaitForGameLine("menu Ann avatar", 1)) << Output();
        page.Code(7);
        ASSERT_TRUE(PressUntil("btnQuickPlay", "open scripts/quickplay.lua"));
        ASSERT_TRUE(
            PressUntil("PanelClassic/btnDifficulty1", "closed scripts/quickplay.lua: play"));
        ASSERT_TRUE(WaitForText(kClassicReady));
        page.Code(5);
        ASSERT_TRUE(WaitForBoard(0));
    }
    // The profile store of the program's folder, as for Doctor and Stored.
    std::vector<std::string> Prefstool(std::vector<std::string> command) const {
        command.insert(command.begin(),
                       {CORVALO_BINARY_DIR "/tools/prefstool", "--dir", Folder().string()});
        return command;
    }
    void DoctorHosted(const std::string& key, const std::string& value) {
        std::string said;
        EXPECT_EQ(RunProgram(Prefstool({"set", key, value, "0"}), &said), 0) << said;
    }
    std::string StoredHosted(const std::string& key) const {
        std::string said;
        RunProgram(Prefstool({"get", key, "0"}), &said);
        std::smatch m;
        return std::regex_search(said, m, std::regex("value: \"([^\"]*)\"")) ? m[1].str() : said;
    }
    void LaunchHosted(std::vector<std::string> switches) {
        switches.push_back(page.WindowSwitch());
        Launch(switches);
        page.ForgetGameEnd();
    }

    std::string Texts() const {
        std::string all;
        for (const std::string& text : page.texts)
            all += "  " + text + "\n";
        return all;
    }
    // Waits for a text that starts with the prefix and came after the one
    // waited for last; it is kept in mText.
    bool WaitForText(const std::string& prefix) {
        const bool came = WaitUntil("the page's text " + prefix, [&] {
            page.Gather();
            for (size_t i = mSeen; i < page.texts.size(); ++i) {
                if (page.texts[i].rfind(prefix, 0) == 0) {
                    mSeen = i + 1;
                    mText = page.texts[i];
                    return true;
                }
            }
            return false;
        });
        if (!came)
            ADD_FAILURE() << "the page received:\n" << Texts();
        return came;
    }
    // Gathers the page's texts while waiting for a line of the game.
    bool WaitForGameLine(const std::string& line, size_t count) {
        return WaitUntil("\"" + line + "\" in the game's output", [&] {
            page.Gather();
            return Count(line) >= count;
        });
    }
    // A new board opened (the count of boards opened before it given) and
    // takes clicks.
    void WaitForNewBoard(size_t boards) {
        ASSERT_TRUE(WaitForGameLine("open scripts/game.lua", boards + 1)) << Output();
        ASSERT_TRUE(WaitForBoard(0));
    }

    // Plays the level standing to a win and waits for its score card,
    // come to rest after its slide (its buttons take clicks from then on).
    void WinLevel(const std::string& name) {
        const size_t cards = Count("layout btnContinue ");
        const size_t rested = Said(kScoreCardTakesClicks);
        ASSERT_EQ(1, PlayToTheEnd()) << name << " was not won in " << mMoves << " moves";
        ASSERT_TRUE(WaitForNext("layout btnContinue ", cards));
        ASSERT_TRUE(WaitUntil("the score card at rest",
                              [&] { return Said(kScoreCardTakesClicks) > rested; }));
        ASSERT_TRUE(WaitUntil("the score card on the screen", [&] {
            page.Gather();
            Capture(name + "-card");
            const std::vector<double> bar = MeanColour(name + "-card", 262, 224, 500, 40);
            return bar[0] > 0.75 && bar[2] < 0.45;
        }));
    }
    // Clicks a button of the score card once it takes clicks, and waits
    // until the condition holds; a click without an answer fails.
    template <typename Condition> bool PressOnCard(const std::string& button, Condition condition) {
        const Place place = WaitForPlace(button);
        return ClickOnceWhenOpen(
            button + " on the score card",
            [&] {
                page.Gather();
                return condition();
            },
            [&] { ClickAt(kScoreCardX + place.CentreX(), kScoreCardY + place.CentreY()); });
    }
    // Whether the score card laid out last holds the button.
    bool CardHas(const std::string& button) const {
        const std::string output = Output();
        const size_t card = output.rfind("layout bmpScoreCard ");
        return card != std::string::npos &&
               output.find("layout " + button + " ", card) != std::string::npos;
    }

    // The scores of the broadcasts that came after the text at `from`.
    std::vector<long> BroadcastsFrom(size_t from) const {
        std::vector<long> scores;
        const std::regex score("^ScoreBroadcast\\(\"<game><score>(-?\\d+)</score>");
        for (size_t i = from; i < page.texts.size(); ++i) {
            std::smatch m;
            if (std::regex_search(page.texts[i], m, score))
                scores.push_back(std::stol(m[1]));
        }
        return scores;
    }

    // Plays the new game's board, a perfect move at a time, until the page
    // hears a broadcast after the text at `from`.
    bool PlayUntilABroadcastFrom(size_t from) {
        const PictureFit fit = Fit();
        std::string last;
        return WaitUntil(
            "a score broadcast of the new game",
            [&] {
                page.Gather();
                if (!BroadcastsFrom(from).empty())
                    return true;
                const std::string text = ReadWholeFile(TracePath());
                const TracedBoard board = ParseBoardTrace(text);
                if (text == last || !ClickPerfectMove(fit, board))
                    return false;
                last = text;
                return false;
            },
            kLevelLimit);
    }

    // The score of the ScoreSubmit waited for last; -1 for none.
    long SubmittedScore() const {
        std::smatch m;
        return std::regex_search(mText, m, std::regex("^ScoreSubmit\\(\"<game><score>(-?\\d+)<"))
                   ? std::stol(m[1])
                   : -1;
    }
    // Waits until the profile holds the value under the key (the game
    // saves behind its frames).
    bool WaitForStored(const std::string& key, const std::string& value) {
        std::string last;
        const bool stored = WaitUntil(key + " stored as " + value, [&] {
            page.Gather();
            last = StoredHosted(key);
            return last == value;
        });
        if (!stored)
            ADD_FAILURE() << key << " holds " << last;
        return stored;
    }

    // The first level of Classic easy played to a win in a hosted run of
    // the portal kind ("-quarrow" or "-msn"), its card come to rest.
    void WinFirstLevel(const std::string& portal) {
        ASSERT_NO_FATAL_FAILURE(OpenFirstLevel(portal));
        ASSERT_NO_FATAL_FAILURE(WinLevel("level-1"));
    }
    // The board of the mode's (Classic's unless said) easy first level in
    // a hosted run of the portal kind, taking clicks (msn: Classic only).
    // mBoardAt: when it took them.
    void OpenFirstLevel(const std::string& portal, const std::string& mode = "Classic") {
        if (portal == "-msn") {
            ASSERT_EQ(mode, "Classic");
            ASSERT_NO_FATAL_FAILURE(StartMsnClassic());
        } else {
            ASSERT_NO_FATAL_FAILURE(MakePlayer());
            LaunchHosted({portal});
            ASSERT_TRUE(WaitForText(kReady));
            ASSERT_TRUE(WaitForGameLine("menu Ann avatar", 1)) << Output();
            page.Code(7);
            OpenQuickBoard("Panel" + mode, 1);
            ASSERT_TRUE(WaitForText("GameReady(\"<data><mode>" + mode + "</mode></data>\")"));
        }
        mBoardAt = XClock::now();
    }
    // The store holds the mode's won level booked: the next level, its
    // score and the best; the score stored, or -1.
    long CheckLevelBooked(const std::string& mode = "Classic") {
        EXPECT_EQ(StoredHosted("User" + mode + "LevelEasy"), "2") << "the next level";
        const std::string score = StoredHosted("UserScore" + mode + "Small");
        EXPECT_EQ(StoredHosted("UserHighScore" + mode + "Small"), score) << "the best";
        const long stored = std::regex_match(score, std::regex("\\d+")) ? std::stol(score) : -1;
        EXPECT_GT(stored, 0) << score;
        return stored;
    }
    // The seconds in the ScoreSubmit waited for last; -1 for none.
    long SubmittedTime() const {
        std::smatch m;
        return std::regex_search(mText, m, std::regex("<time>(\\d+)</time>")) ? std::stol(m[1])
                                                                              : -1;
    }

    PortalPage page;
    // The player is registered on the register screen, in a run of its
    // own, before the run that is checked.
    bool mRegisterOnTheScreen = false;
    size_t mSeen = 0;
    std::string mText;
    XClock::time_point mBoardAt;
};

// A run of each portal kind, for a table of ways.
struct HostedWay {
    const char* name;
    const char* portal;
    int how; // a code from the page, a way of ending, or a moment in ms
    // The mode whose easy first level is played, where a table plays one.
    const char* mode = "Classic";
};

void PrintTo(const HostedWay& way, std::ostream* out) {
    *out << way.name;
}

std::string WayName(const ::testing::TestParamInfo<HostedWay>& info) {
    return info.param.name;
}

class HostedWays : public HostedPlay, public ::testing::WithParamInterface<HostedWay> {
protected:
    void SetUp() override {
        HostedPlay::SetUp();
        // A frame's name holds no folder.
        std::replace(mFramePrefix.begin(), mFramePrefix.end(), '/', '-');
    }

    // Classic easy's first level played to a win in a run of the row's
    // kind, up to the won level's booking on the disk: the celebration
    // plays from there to the card. mCards: the cards shown before.
    void WinUpToTheBooking() {
        ASSERT_NO_FATAL_FAILURE(OpenFirstLevel(GetParam().portal));
        mCards = Count("layout btnContinue ");
        ASSERT_EQ(1, PlayToTheEnd()) << "not won in " << mMoves << " moves";
        ASSERT_NO_FATAL_FAILURE(WaitForTheBooking());
    }
    // Waits for the won level's booking line once the board said the level
    // was won; the card must not have come before it.
    void WaitForTheBooking() {
        const XClock::time_point won = XClock::now();
        ASSERT_TRUE(WaitUntil("the won level's booking on the disk", [&] {
            page.Gather();
            return Said(kWonLevelOnDisk) > 0;
        })) << Output();
        std::printf("The booking was on the disk %lld ms after the board said the level was won\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(XClock::now() - won)
                            .count()));
        ASSERT_EQ(Count("layout btnContinue "), mCards) << "the card came before the booking";
    }

    size_t mCards = 0;
};

// The rows whose player is registered on the register screen of a run of
// its own, as a player's first start made her.
class HostedWaysOfARegisteredPlayer : public HostedWays {
protected:
    void SetUp() override {
        HostedWays::SetUp();
        mRegisterOnTheScreen = true;
    }
};

TEST_F(HostedPlay, QuarrowQuickGame) {
    ASSERT_NO_FATAL_FAILURE(MakePlayer());
    DoctorHosted("UserClassicLevelEasy", "2");
    DoctorHosted("UserScoreClassicSmall", "1234");
    LaunchHosted({"-quarrow", "-com_interval=0", "-upsell_levels=2", "-max_levels=2"});
    ASSERT_TRUE(WaitForText(kReady));
    ASSERT_TRUE(WaitForGameLine("menu Ann avatar", 1)) << Output();
    // The page starts its game; the first asks for no new one.
    page.Code(7);

    // Level 2 of Classic: the board's total goes out as it opens.
    OpenQuickBoard("PanelClassic", 1);
    ASSERT_TRUE(WaitForText(kClassicReady));
    ASSERT_TRUE(WaitForText("ScoreBroadcast(\"<game><score>1234</score>"));
    Capture("level-2");
    // Left through Pause: the board's total, at its level, then the end.
    PauseToMenu("Ann");
    ASSERT_TRUE(WaitForText("ScoreSubmit(\"<game><score>1234</score><time>"));
    EXPECT_NE(mText.find("</time><level>2</level><sublevel>0</sublevel></game>\")"),
              std::string::npos)
        << mText;
    ASSERT_TRUE(WaitForText(kEnd));

    // Level 2 again; the page asks for a new game: the first level opens at
    // once, without the choosing screen.
    OpenQuickBoard("PanelClassic", 1);
    ASSERT_TRUE(WaitForText(kClassicReady));
    const size_t boards = Count("open scripts/game.lua");
    const size_t choosers = Count("open scripts/quickplay.lua");
    page.Code(8);
    ASSERT_NO_FATAL_FAILURE(WaitForNewBoard(boards));
    ASSERT_TRUE(WaitForText(kClassicReady));
    const size_t restarted = mSeen;
    EXPECT_EQ(choosers, Count("open scripts/quickplay.lua"));
    EXPECT_EQ("1", StoredHosted("UserClassicLevelEasy"));
    Capture("restarted");

    // Played to a win: the score went out while it was played.
    ASSERT_NO_FATAL_FAILURE(WinLevel("level-1"));
    const std::vector<long> scores = BroadcastsFrom(restarted);
    EXPECT_TRUE(std::any_of(scores.begin(), scores.end(), [](long s) { return s > 0; })) << Texts();
    // The card of level 1 offers a restart (a score was submitted and the
    // page's interval has passed) and not the full version (every second
    // level). The restart: the page is told, and the first level opens.
    EXPECT_TRUE(CardHas("btnRestart")) << Output();
    EXPECT_FALSE(CardHas("btnFullVersion")) << Output();
    const size_t boardsBefore = Count("open scripts/game.lua");
    ASSERT_TRUE(PressOnCard("btnRestart", [&] { return page.Count("Restart") > 0; }));
    ASSERT_TRUE(WaitForText("Restart"));
    ASSERT_NO_FATAL_FAILURE(WaitForNewBoard(boardsBefore));
    ASSERT_TRUE(WaitForText(kClassicReady));
    EndCleanly();
}

TEST_F(HostedPlay, QuarrowLastLevel) {
    ASSERT_NO_FATAL_FAILURE(MakePlayer());
    LaunchHosted({"-quarrow", "-upsell_levels=2", "-max_levels=2"});
    ASSERT_TRUE(WaitForText(kReady));
    ASSERT_TRUE(WaitForGameLine("menu Ann avatar", 1)) << Output();
    page.Code(7);
    OpenQuickBoard("PanelClassic", 1);
    ASSERT_TRUE(WaitForText(kClassicReady));

    // Level 1 won: no full version on its card (every second level);
    // Continue: a break, level 2.
    ASSERT_NO_FATAL_FAILURE(WinLevel("level-1"));
    EXPECT_FALSE(CardHas("btnFullVersion")) << Output();
    ASSERT_TRUE(PressOnCard("btnContinue", [&] { return page.Count(kBreak) > 0; }));
    ASSERT_TRUE(WaitForText(std::string(kBreak) + "1</breakpoint>"));
    ASSERT_TRUE(WaitForBoard(1));

    // Level 2 won: its card offers the full version (no restart: the page
    // gave no interval); the page is told when it is pressed.
    ASSERT_NO_FATAL_FAILURE(WinLevel("level-2"));
    EXPECT_TRUE(CardHas("btnFullVersion")) << Output();
    EXPECT_FALSE(CardHas("btnRestart")) << Output();
    ASSERT_TRUE(PressOnCard("btnFullVersion", [&] { return page.Count("GoDeluxe") > 0; }));
    ASSERT_TRUE(WaitForText("GoDeluxe"));

    // Continue after the page's last level: no more content, the score
    // with level 2, the end; the board closes on the choosing screen and
    // the mode starts over.
    const size_t choosers = Count("open scripts/quickplay.lua");
    ASSERT_TRUE(PressOnCard("btnContinue", [&] { return page.Count("MaxLevelReached") > 0; }));
    ASSERT_TRUE(WaitForText("MaxLevelReached"));
    ASSERT_TRUE(WaitForText("ScoreSubmit(\"<game><score>"));
    EXPECT_NE(mText.find("<level>2</level><sublevel>0</sublevel>"), std::string::npos) << mText;
    ASSERT_TRUE(WaitForText(kEnd));
    EXPECT_EQ(1u, page.Count(kBreak)) << "no break after the last level";
    ASSERT_TRUE(WaitForGameLine("open scripts/quickplay.lua", choosers + 1)) << Output();
    EXPECT_EQ("1", StoredHosted("UserClassicLevelEasy"));

    // The page's next game, while the choosing screen stands: the same
    // game again from its start.
    const size_t boards = Count("open scripts/game.lua");
    page.Code(7);
    ASSERT_NO_FATAL_FAILURE(WaitForNewBoard(boards));
    ASSERT_TRUE(WaitForText(kClassicReady));
    // The page's way to the menu: the board goes, the menu stands.
    const size_t menus = Count("menu Ann avatar");
    page.Code(1);
    ASSERT_TRUE(WaitForGameLine("menu Ann avatar", menus + 1)) << Output();
    // Its curtains open: it takes clicks.
    ASSERT_TRUE(WaitUntil("the menu taking clicks", [&] {
        const std::string output = Output();
        return output.find("blocker false", output.rfind("menu Ann avatar")) != std::string::npos;
    }));
    Capture("menu-again");
    EndCleanly();
}

TEST_F(HostedPlay, MsnQuickGame) {
    ASSERT_NO_FATAL_FAILURE(StartMsnClassic());

    // Level 1 won: the card offers the full version (the page gives no
    // frequency: every card), and the page is told when it is pressed;
    // Continue: a break, answered; level 2.
    ASSERT_NO_FATAL_FAILURE(WinLevel("level-1"));
    EXPECT_FALSE(CardHas("btnRestart")) << Output();
    ASSERT_TRUE(PressOnCard("btnFullVersion", [&] { return page.Count("CustomEvent") > 0; }));
    ASSERT_TRUE(WaitForText("CustomEvent(\"<gamedata>DeluxeDownload</gamedata>\")"));
    ASSERT_TRUE(PressOnCard("btnContinue", [&] { return page.Count(kBreak) > 0; }));
    ASSERT_TRUE(WaitForText(std::string(kBreak) + "1</breakpoint>"));
    page.Code(5);
    ASSERT_TRUE(WaitForBoard(1));
    EndCleanly();
}

// A new game from the page while a board is played, then the page's way to
// the menu from the new board. (A run of its own: with the won level above
// it took most of the check's limit on a loaded machine.)
TEST_F(HostedPlay, MsnNewGameAndTheMenuFromTheBoard) {
    ASSERT_NO_FATAL_FAILURE(StartMsnClassic());
    // A new game from the page: the first level, its game announced.
    const size_t boards = Count("open scripts/game.lua");
    page.Code(8);
    ASSERT_NO_FATAL_FAILURE(WaitForGameLine("open scripts/game.lua", boards + 1));
    ASSERT_TRUE(WaitForText(kClassicReady));
    page.Code(5);
    ASSERT_TRUE(WaitForBoard(0));
    // The way to the menu from the board.
    const size_t menus = Count("menu Ann avatar");
    page.Code(1);
    ASSERT_TRUE(WaitForGameLine("menu Ann avatar", menus + 1)) << Output();
    EndCleanly();
}

// A game of its own (the page's 7 from the menu, Quick play, Classic
// easy), left through Pause: the short score, then the end, which waits
// for the page. (A run of its own: the whole game above and this one in
// one run took most of the check's limit on a loaded machine.)
TEST_F(HostedPlay, MsnQuickGameLeftThroughPause) {
    // The player registered on the register screen of a hosted run.
    mRegisterOnTheScreen = true;
    ASSERT_NO_FATAL_FAILURE(StartMsnClassic());
    ASSERT_TRUE(PressUntil("btnPause", "open scripts/pause.lua"));
    const size_t menusBefore = Count("menu Ann avatar");
    ASSERT_TRUE(PressUntil("btnMainMenu", "open scripts/confirm.lua"));
    ASSERT_TRUE(PressUntil("btnYes", "closed scripts/confirm.lua: yes"));
    ASSERT_TRUE(WaitForText("ScoreSubmit(\"<game><score>"));
    EXPECT_NE(mText.find("</time></game>\")"), std::string::npos) << mText;
    ASSERT_TRUE(WaitForText(kEnd));
    page.Code(5);
    ASSERT_TRUE(WaitForGameLine("menu Ann avatar", menusBefore + 1)) << Output();
    EndCleanly();
}

TEST_F(HostedPlay, QuarrowQuestNode) {
    ASSERT_NO_FATAL_FAILURE(MakePlayer());
    // Nodes 1 and 2 won: node 3, a Strategy level, is open.
    std::string said;
    ASSERT_EQ(RunProgram(Prefstool({"--assets", (Folder() / "assets").string(), "quest", "2", "0"}),
                         &said),
              0)
        << said;
    LaunchHosted({"-quarrow"});
    ASSERT_TRUE(WaitForText(kReady));
    ASSERT_TRUE(WaitForGameLine("menu Ann avatar", 1)) << Output();
    page.Code(7);
    ASSERT_TRUE(PressUntil("btnQuest", "open scripts/worldmap.lua"));
    // Node 3 where the node table places it, pressed until the map gives
    // way to the board.
    const std::string table = ReadWholeFile(CORVALO_TEST_DATA "/../../assets/metamap.xml");
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(table, m, std::regex("<node name=\"3\"><x>(\\d+)</x><y>(\\d+)</y>")));
    const int x = std::stoi(m[1]), y = std::stoi(m[2]);
    ASSERT_TRUE(ClickOnceWhenOpen(
        "node 3 on the map",
        [&] {
            page.Gather();
            return Count("closed scripts/worldmap.lua: play") > 0;
        },
        [&] { ClickAt(x, y); }));
    ASSERT_TRUE(WaitForText("GameReady(\"<data><mode>"));
    // The mode's instructions, on a first quest level of the mode, closed
    // with OK.
    ASSERT_TRUE(WaitUntil("node 3's board or its instructions", [&] {
        page.Gather();
        return Board().Playing() || Count("open scripts/instruction_level.lua") >
                                        Count("closed scripts/instruction_level.lua");
    }));
    if (!Board().Playing()) {
        const size_t closed = Count("closed scripts/instruction_level.lua");
        ASSERT_TRUE(ClickOnceWhenOpen(
            "btnOk of the instructions",
            [&] {
                page.Gather();
                return Count("closed scripts/instruction_level.lua") > closed;
            },
            [&] { Click("btnOk"); }));
    }
    ASSERT_TRUE(WaitUntil("node 3's board", [&] {
        page.Gather();
        return Board().Playing();
    }));
    Capture("node-3");
    // Left through Pause: the score comes with the node's own level.
    ASSERT_TRUE(PressUntil("btnPause", "open scripts/pause.lua"));
    ASSERT_TRUE(PressUntil("btnMainMenu", "open scripts/confirm.lua"));
    ASSERT_TRUE(PressUntil("btnYes", "closed scripts/confirm.lua: yes"));
    ASSERT_TRUE(WaitForText("ScoreSubmit(\"<game><score>"));
    EXPECT_NE(mText.find("<level>3</level><sublevel>0</sublevel>"), std::string::npos) << mText;
    ASSERT_TRUE(WaitForText(kEnd));
    EndCleanly();
}

TEST_F(HostedPlay, QuarrowRequestsOnTheScoreCard) {
    ASSERT_NO_FATAL_FAILURE(MakePlayer());
    LaunchHosted({"-quarrow"});
    ASSERT_TRUE(WaitForText(kReady));
    ASSERT_TRUE(WaitForGameLine("menu Ann avatar", 1)) << Output();
    page.Code(7);
    OpenQuickBoard("PanelClassic", 1);
    ASSERT_TRUE(WaitForText(kClassicReady));

    // Level 1 won; the page's way to the menu while its card stands: the
    // score with level 1, the end, the menu; the level is booked.
    ASSERT_NO_FATAL_FAILURE(WinLevel("level-1"));
    const size_t menus = Count("menu Ann avatar");
    page.Code(1);
    ASSERT_TRUE(WaitForText("ScoreSubmit(\"<game><score>"));
    EXPECT_NE(mText.find("<level>1</level><sublevel>0</sublevel>"), std::string::npos) << mText;
    const long first = SubmittedScore();
    EXPECT_GT(first, 0) << mText;
    ASSERT_TRUE(WaitForText(kEnd));
    ASSERT_TRUE(WaitForGameLine("menu Ann avatar", menus + 1)) << Output();
    EXPECT_TRUE(WaitForStored("UserHighScoreClassicSmall", std::to_string(first)));
    EXPECT_TRUE(WaitForStored("UserScoreClassicSmall", std::to_string(first)));
    EXPECT_TRUE(WaitForStored("UserClassicLevelEasy", "2")) << "the next level kept";

    // The next game goes on at level 2; won, and the page's new game (8)
    // while its card stands: the score with level 2, the end, then the
    // first level again; the best kept.
    page.Code(7);
    OpenQuickBoard("PanelClassic", 1);
    ASSERT_TRUE(WaitForText(kClassicReady));
    ASSERT_NO_FATAL_FAILURE(WinLevel("level-2"));
    const size_t boards = Count("open scripts/game.lua");
    page.Code(8);
    ASSERT_TRUE(WaitForText("ScoreSubmit(\"<game><score>"));
    EXPECT_NE(mText.find("<level>2</level><sublevel>0</sublevel>"), std::string::npos) << mText;
    const long second = SubmittedScore();
    EXPECT_GT(second, first) << mText;
    ASSERT_TRUE(WaitForText(kEnd));
    ASSERT_NO_FATAL_FAILURE(WaitForNewBoard(boards));
    ASSERT_TRUE(WaitForText(kClassicReady));
    EXPECT_TRUE(WaitForStored("UserHighScoreClassicSmall", std::to_string(second)));
    EXPECT_TRUE(WaitForStored("UserClassicLevelEasy", "1")) << "the new game starts over";
    EXPECT_EQ(page.Count("ScoreSubmit"), 2u) << Texts();
    EndCleanly();
}

TEST_F(HostedPlay, MsnRequestsOnTheScoreCard) {
    ASSERT_NO_FATAL_FAILURE(StartMsnClassic());

    // Level 1 won; the page's new game (7) while its card stands: the
    // short score and the end, which waits for the page; then the first
    // level again; the best kept.
    ASSERT_NO_FATAL_FAILURE(WinLevel("level-1"));
    const size_t boards = Count("open scripts/game.lua");
    page.Code(7);
    ASSERT_TRUE(WaitForText("ScoreSubmit(\"<game><score>"));
    EXPECT_NE(mText.find("</time></game>\")"), std::string::npos) << mText;
    const long first = SubmittedScore();
    EXPECT_GT(first, 0) << mText;
    ASSERT_TRUE(WaitForText(kEnd));
    page.Code(5);
    ASSERT_TRUE(WaitForGameLine("open scripts/game.lua", boards + 1)) << Output();
    ASSERT_TRUE(WaitForText(kClassicReady));
    page.Code(5);
    ASSERT_TRUE(WaitForBoard(0));
    EXPECT_TRUE(WaitForStored("UserHighScoreClassicSmall", std::to_string(first)));
    EXPECT_TRUE(WaitForStored("UserClassicLevelEasy", "1")) << "the new game starts over";

    // Level 1 won again; the page's way to the menu while its card stands:
    // the score, the end, answered; the menu; the next level kept.
    ASSERT_NO_FATAL_FAILURE(WinLevel("level-1-again"));
    const size_t menus = Count("menu Ann avatar");
    page.Code(1);
    ASSERT_TRUE(WaitForText("ScoreSubmit(\"<game><score>"));
    const long second = SubmittedScore();
    EXPECT_GT(second, 0) << mText;
    ASSERT_TRUE(WaitForText(kEnd));
    page.Code(5);
    ASSERT_TRUE(WaitForGameLine("menu Ann avatar", menus + 1)) << Output();
    EXPECT_TRUE(
        WaitForStored("UserHighScoreClassicSmall", std::to_string(std::max(first, second))));
    EXPECT_TRUE(WaitForStored("UserClassicLevelEasy", "2")) << "the next level kept";
    EXPECT_EQ(page.Count("ScoreSubmit"), 2u) << Texts();
    EndCleanly();
}

// The game ends while a won level's card stands: the page closed its
// socket (the game cannot tell it anything), or one SIGTERM or SIGHUP (the
// page hears the score and the end). The level is kept either way.
constexpr int kPageCloses = 0;
constexpr int kTerminated = 1;
constexpr int kHungUp = 2;
// Two signals of one act, 1 ms apart: two SIGTERMs (Ctrl+C twice, GNU
// `timeout` signalling the game and then its group), SIGHUP then SIGTERM
// (a terminal that closes). They end the game as one does.
constexpr int kTerminatedTwice = 3;
constexpr int kHungUpThenTerminated = 4;

using CardEnding = HostedWays;

TEST_P(CardEnding, KeepsTheWonLevel) {
    const HostedWay way = GetParam();
    ASSERT_NO_FATAL_FAILURE(WinFirstLevel(way.portal));
    const size_t submits = page.Count("ScoreSubmit");
    if (way.how == kPageCloses)
        page.Close();
    else
        kill(mChild, way.how == kHungUp || way.how == kHungUpThenTerminated ? SIGHUP : SIGTERM);
    if (way.how == kTerminatedTwice || way.how == kHungUpThenTerminated) {
        usleep(1000);
        kill(mChild, SIGTERM);
    }
    const Ending ending = WaitForExit();
    EXPECT_TRUE(ending.ExitedWith(0)) << ending.Describe() << Errors();
    // Through the orderly quit, not the signal watcher's last resort.
    EXPECT_EQ(Errors().find("it ends once its saves are written"), std::string::npos) << Errors();
    CheckQuiet();
    const long stored = CheckLevelBooked();
    if (way.how != kPageCloses) {
        ASSERT_TRUE(WaitForText("ScoreSubmit(\"<game><score>"));
        EXPECT_EQ(SubmittedScore(), stored) << mText;
        ASSERT_TRUE(WaitForText(kEnd));
        EXPECT_EQ(page.Count("ScoreSubmit"), submits + 1) << Texts();
    }
}

INSTANTIATE_TEST_SUITE_P(WhileTheCardStands, CardEnding,
                         ::testing::Values(HostedWay{"QuarrowPageCloses", "-quarrow", kPageCloses},
                                           HostedWay{"MsnPageCloses", "-msn", kPageCloses},
                                           HostedWay{"QuarrowTerminated", "-quarrow", kTerminated},
                                           HostedWay{"MsnTerminated", "-msn", kTerminated},
                                           HostedWay{"QuarrowHungUp", "-quarrow", kHungUp},
                                           HostedWay{"MsnHungUp", "-msn", kHungUp}),
                         WayName);
INSTANTIATE_TEST_SUITE_P(
    TwoSignalsWhileTheCardStands, CardEnding,
    ::testing::Values(HostedWay{"QuarrowTerminatedTwice", "-quarrow", kTerminatedTwice},
                      HostedWay{"MsnTerminatedTwice", "-msn", kTerminatedTwice},
                      HostedWay{"QuarrowHungUpThenTerminated", "-quarrow", kHungUpThenTerminated},
                      HostedWay{"MsnHungUpThenTerminated", "-msn", kHungUpThenTerminated}),
    WayName);

// The game is left while a won level's celebration plays: the level was
// booked as it was won, with the total its card would show, so each way
// out keeps it; the page hears that total and the end once (nothing when
// its socket is closed or the game is killed).
constexpr int kPageMenu = 3;
constexpr int kPauseMainMenu = 4;
constexpr int kAltF4 = 5;
constexpr int kKilled = 6;

class CelebrationEnding : public HostedWaysOfARegisteredPlayer {
protected:
    // Classic easy's first level played to a win, then left by the way:
    // at once as the board says the level is won (its goal reached 0; the
    // board pays its golden cards, then the celebration plays), or once
    // the booking is on the disk. Blitz's level, whose goal a perfect
    // memory meets long before its clock ends, is won as the clock reads
    // 0:00, with a turn under way: left at once, it is left right at the
    // clock's end.
    void LeaveTheWonLevel(bool atGoalZero);
};

TEST_P(CelebrationEnding, KeepsTheWonLevel) {
    LeaveTheWonLevel(false);
}

// The same ways taken as the goal reaches 0, before the celebration: the
// level was booked there with the total so far. (No kill: a kill keeps
// only what is on the disk, and the row that kills waits for the booking
// line, which comes after this moment.)
using GoalZeroEnding = CelebrationEnding;

TEST_P(GoalZeroEnding, KeepsTheLevelLeftAsItsGoalReachesZero) {
    LeaveTheWonLevel(true);
}

void CelebrationEnding::LeaveTheWonLevel(bool atGoalZero) {
    const HostedWay way = GetParam();
    const bool msn = std::string(way.portal) == "-msn";
    ASSERT_FALSE(atGoalZero && way.how == kKilled)
        << "a kill keeps what is on the disk: it waits for the booking line, after goal 0";
    const std::string mode = way.mode;
    const bool blitz = mode == "Blitz";
    // Classic easy's first level (or the row's mode's), played to a win.
    ASSERT_NO_FATAL_FAILURE(OpenFirstLevel(way.portal, mode));
    mCards = Count("layout btnContinue ");
    if (blitz) {
        // The clock's end, as the board says it: the level is won there.
        EXPECT_EQ(1, PlayToTheEnd(true)) << "won as the clock ends, after " << mMoves << " moves";
    } else {
        ASSERT_EQ(1, PlayToTheEnd()) << "not won in " << mMoves << " moves";
    }
    // (At goal 0 the way is taken at once: a picture takes time.)
    if (!atGoalZero) {
        ASSERT_NO_FATAL_FAILURE(WaitForTheBooking());
        Capture("celebration");
    }
    const size_t submits = page.Count("ScoreSubmit");
    const size_t menus = Count("menu Ann avatar");

    bool pageHears = true;
    Ending ending;
    switch (way.how) {
    case kPageCloses:
        pageHears = false;
        page.Close();
        break;
    case kTerminated:
        kill(mChild, SIGTERM);
        break;
    case kKilled:
        pageHears = false;
        kill(mChild, SIGKILL);
        break;
    case kPageMenu:
        page.Code(1);
        break;
    case kPauseMainMenu:
        ASSERT_TRUE(PressUntil("btnPause", "open scripts/pause.lua"));
        ASSERT_TRUE(PressUntil("btnMainMenu", "open scripts/confirm.lua"));
        ASSERT_TRUE(PressUntil("btnYes", "closed scripts/confirm.lua: yes"));
        break;
    case kAltF4: {
        const long asked = QuestionsAsked();
        Xdotool({"key", "alt+F4"});
        ASSERT_TRUE(WaitUntil("the quit question", [&] { return QuestionsAsked() > asked; }));
        Xdotool({"key", "Return"});
        break;
    }
    }
    long heard = -1;
    if (pageHears) {
        ASSERT_TRUE(WaitForText("ScoreSubmit(\"<game><score>"));
        heard = SubmittedScore();
        ASSERT_TRUE(WaitForText(kEnd));
        if (msn && way.how != kTerminated)
            page.Code(5);
    }
    if (way.how == kPageMenu || way.how == kPauseMainMenu) {
        ASSERT_TRUE(WaitForGameLine("menu Ann avatar", menus + 1)) << Output();
        EXPECT_EQ(Count("layout btnContinue "), mCards) << "left before the card";
        EndCleanly();
    } else {
        ending = WaitForExit();
        if (way.how == kKilled) {
            EXPECT_EQ(ending.kind, Ending::kSignalled) << ending.Describe();
        } else {
            EXPECT_TRUE(ending.ExitedWith(0)) << ending.Describe() << Errors();
            CheckQuiet();
        }
        EXPECT_EQ(Count("layout btnContinue "), mCards) << "left before the card";
    }
    const long stored = CheckLevelBooked(mode);
    if (pageHears) {
        EXPECT_EQ(heard, stored) << "the page hears the card's total";
        EXPECT_EQ(page.Count("ScoreSubmit"), submits + 1) << Texts();
    }
}

// The ways out a won level is left by, for each portal kind: the page's
// menu, the page's socket closed, Pause's Main menu, Alt+F4, a SIGTERM.
const std::vector<HostedWay> kWaysOut = {
    HostedWay{"QuarrowPageMenu", "-quarrow", kPageMenu},
    HostedWay{"MsnPageMenu", "-msn", kPageMenu},
    HostedWay{"QuarrowPageCloses", "-quarrow", kPageCloses},
    HostedWay{"MsnPageCloses", "-msn", kPageCloses},
    HostedWay{"QuarrowPauseMainMenu", "-quarrow", kPauseMainMenu},
    HostedWay{"MsnPauseMainMenu", "-msn", kPauseMainMenu},
    HostedWay{"QuarrowAltF4", "-quarrow", kAltF4},
    HostedWay{"MsnAltF4", "-msn", kAltF4},
    HostedWay{"QuarrowTerminated", "-quarrow", kTerminated},
    HostedWay{"MsnTerminated", "-msn", kTerminated}};

// The same ways and a SIGKILL, which keeps what is on the disk.
std::vector<HostedWay> WaysOutAndKills() {
    std::vector<HostedWay> ways = kWaysOut;
    ways.push_back(HostedWay{"QuarrowKilled", "-quarrow", kKilled});
    ways.push_back(HostedWay{"MsnKilled", "-msn", kKilled});
    return ways;
}

INSTANTIATE_TEST_SUITE_P(WhileTheCelebrationPlays, CelebrationEnding,
                         ::testing::ValuesIn(WaysOutAndKills()), WayName);
INSTANTIATE_TEST_SUITE_P(AsTheGoalReachesZero, GoalZeroEnding, ::testing::ValuesIn(kWaysOut),
                         WayName);
// Blitz's goal met, then Pause right at the clock's end: Main menu, Yes.
INSTANTIATE_TEST_SUITE_P(AsTheClockEnds, GoalZeroEnding,
                         ::testing::Values(HostedWay{"QuarrowBlitzPauseMainMenu", "-quarrow",
                                                     kPauseMainMenu, "Blitz"}),
                         WayName);

// The page's way to the menu (1) at each moment of the celebration: the
// board goes with whichever of its effects plays then (the score trail, the
// fireworks, the avatar's joy), a row a moment, counted in milliseconds
// from the booking line on and sent before the card. Each way keeps the
// level, the page hears its total once, and the game ends cleanly: nothing
// from the sanitizers.
using CelebrationMenuMoment = HostedWaysOfARegisteredPlayer;

TEST_P(CelebrationMenuMoment, KeepsTheWonLevel) {
    const HostedWay way = GetParam();
    const bool msn = std::string(way.portal) == "-msn";
    ASSERT_NO_FATAL_FAILURE(WinUpToTheBooking());
    const XClock::time_point booked = XClock::now();
    while (XClock::now() - booked < std::chrono::milliseconds(way.how)) {
        page.Gather();
        usleep(2000);
    }
    ASSERT_EQ(Count("layout btnContinue "), mCards)
        << "the card came before the moment " << way.how << " ms";
    const size_t submits = page.Count("ScoreSubmit");
    const size_t menus = Count("menu Ann avatar");
    page.Code(1);
    std::printf(
        "The page asked for the menu %lld ms after the booking line\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(XClock::now() - booked).count()));

    ASSERT_TRUE(WaitForText("ScoreSubmit(\"<game><score>"));
    const long heard = SubmittedScore();
    ASSERT_TRUE(WaitForText(kEnd));
    if (msn)
        page.Code(5);
    ASSERT_TRUE(WaitForGameLine("menu Ann avatar", menus + 1)) << Output();
    EXPECT_EQ(Count("layout btnContinue "), mCards) << "left before the card";
    EndCleanly();
    EXPECT_EQ(heard, CheckLevelBooked()) << "the page hears the card's total";
    EXPECT_EQ(page.Count("ScoreSubmit"), submits + 1) << Texts();
}

INSTANTIATE_TEST_SUITE_P(AtEachMomentOfTheCelebration, CelebrationMenuMoment,
                         ::testing::Values(HostedWay{"QuarrowAt0ms", "-quarrow", 0},
                                           HostedWay{"QuarrowAt150ms", "-quarrow", 150},
                                           HostedWay{"QuarrowAt400ms", "-quarrow", 400},
                                           HostedWay{"QuarrowAt800ms", "-quarrow", 800},
                                           HostedWay{"QuarrowAt1500ms", "-quarrow", 1500},
                                           HostedWay{"QuarrowAt2500ms", "-quarrow", 2500},
                                           HostedWay{"MsnAt0ms", "-msn", 0},
                                           HostedWay{"MsnAt400ms", "-msn", 400},
                                           HostedWay{"MsnAt1500ms", "-msn", 1500}),
                         WayName);

// The page's new game (7 or 8) while a won level's card stands: the
// level's score with its time, its end, then the new game, which is as
// live as one started from the board.
using CardRequest = HostedWays;

TEST_P(CardRequest, StartsALiveGame) {
    const HostedWay way = GetParam();
    const bool msn = std::string(way.portal) == "-msn";
    const std::string sound = (Folder() / "sound.raw").string();
    if (msn) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", sound.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "10", 1);
    }
    ASSERT_NO_FATAL_FAILURE(WinFirstLevel(way.portal));
    const size_t boards = Count("open scripts/game.lua");
    const XClock::time_point requested = XClock::now();
    page.Code(static_cast<uint32_t>(way.how));

    // The level's score, with the time it was played (the portal clock
    // runs from the board's first click on at least), then its end.
    ASSERT_TRUE(WaitForText("ScoreSubmit(\"<game><score>"));
    const long played =
        std::chrono::duration_cast<std::chrono::seconds>(requested - mBoardAt).count();
    EXPECT_GT(SubmittedScore(), 0) << mText;
    EXPECT_GE(SubmittedTime(), std::max(1L, played - 1)) << mText;
    ASSERT_TRUE(WaitForText(kEnd));
    const size_t ended = mSeen;

    // The new game opens without an answer to the end.
    ASSERT_NO_FATAL_FAILURE(WaitForGameLine("open scripts/game.lua", boards + 1)) << Output();
    ASSERT_TRUE(WaitForText(kClassicReady));
    if (msn)
        page.Code(5);
    ASSERT_TRUE(WaitForBoard(0));
    std::uintmax_t heard = std::filesystem::exists(sound) ? std::filesystem::file_size(sound) : 0;
    Capture("new-game");

    // Its score goes out (at once after a 7; after an 8 once five seconds
    // have passed since the last, while it is played).
    ASSERT_TRUE(PlayUntilABroadcastFrom(ended)) << Texts();

    // With msn, its sound plays: bytes other than silence reach the disk
    // audio file after the new board took clicks.
    if (msn) {
        ASSERT_TRUE(WaitUntil("the new game's sound", [&] {
            page.Gather();
            std::ifstream file(sound, std::ios::binary);
            file.seekg(static_cast<std::streamoff>(heard));
            char chunk[4096];
            while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
                const std::streamsize n = file.gcount();
                heard += static_cast<std::uintmax_t>(n);
                if (std::any_of(chunk, chunk + n, [](char c) { return c != 0; }))
                    return true;
            }
            return false;
        }));
    }
    EXPECT_EQ(page.Count("ScoreSubmit"), 1u) << Texts();
    EXPECT_EQ(StoredHosted("UserClassicLevelEasy"), "1") << "the new game starts over";
    EndCleanly();
}

INSTANTIATE_TEST_SUITE_P(OnTheCard, CardRequest,
                         ::testing::Values(HostedWay{"QuarrowSeven", "-quarrow", 7},
                                           HostedWay{"QuarrowEight", "-quarrow", 8},
                                           HostedWay{"MsnSeven", "-msn", 7},
                                           HostedWay{"MsnEight", "-msn", 8}),
                         WayName);

// The page's new game (7) while a won level's celebration plays, its
// total still counting up: from the moment the game takes it on, the page
// hears the new game's scores only. A broadcast that comes after the 7 and
// before the new game is ready was sent before the game took the 7, and
// carries the replaced game's time; the replaced game's score goes out in
// its ScoreSubmit alone.
using CelebrationRequest = HostedWays;

TEST_P(CelebrationRequest, ThePageHearsOnlyTheNewGamesScores) {
    const HostedWay way = GetParam();
    const bool msn = std::string(way.portal) == "-msn";
    ASSERT_NO_FATAL_FAILURE(WinUpToTheBooking());
    const size_t boards = Count("open scripts/game.lua");
    page.Gather();
    const size_t asked = page.texts.size();
    const XClock::time_point requested = XClock::now();
    page.Code(static_cast<uint32_t>(way.how));

    ASSERT_TRUE(WaitForText("ScoreSubmit(\"<game><score>"));
    const long replaced = SubmittedScore();
    ASSERT_TRUE(WaitForText(kEnd));
    ASSERT_NO_FATAL_FAILURE(WaitForGameLine("open scripts/game.lua", boards + 1)) << Output();
    ASSERT_TRUE(WaitForText(kClassicReady));
    const size_t ready = mSeen;
    if (msn)
        page.Code(5);
    ASSERT_TRUE(WaitForBoard(0));
    Capture("new-game");

    // The new game's score goes out while it is played.
    ASSERT_TRUE(PlayUntilABroadcastFrom(ready)) << Texts();
    EXPECT_EQ(BroadcastsFrom(ready).front(), 0) << "the new game starts at 0\n" << Texts();

    // Between the 7 and the new game: only what the replaced game sent
    // before it took the 7, with the time it had been played.
    const long played =
        std::chrono::duration_cast<std::chrono::seconds>(requested - mBoardAt).count();
    const std::regex broadcast("^ScoreBroadcast\\(\"<game><score>(-?\\d+)</score><time>(\\d+)<");
    for (size_t i = asked; i + 1 < ready; ++i) {
        std::smatch m;
        if (!std::regex_search(page.texts[i], m, broadcast))
            continue;
        EXPECT_GE(std::stol(m[2]), std::max(1L, played - 1))
            << "the replaced game's score after the 7 (its total " << replaced
            << "): " << page.texts[i] << "\n"
            << Texts();
    }
    EndCleanly();
}

INSTANTIATE_TEST_SUITE_P(WhileTheCelebrationPlays, CelebrationRequest,
                         ::testing::Values(HostedWay{"QuarrowSeven", "-quarrow", 7},
                                           HostedWay{"MsnSeven", "-msn", 7}),
                         WayName);

} // namespace
