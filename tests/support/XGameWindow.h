#pragma once

// The whole game in its own full-screen window on a real X server, as a
// player meets it: the program laid out with the build's assets beside it
// (tests/data/game/layout.sh), xdotool as the player's hands, ImageMagick's
// import taking the window's pictures, the game's log telling which
// screens open and close ("Screen opened: scripts/...") and its board
// trace ("CORVALO_BOARD_TRACE") giving a player with perfect memory every
// tile. On a desktop other than 1024 x 768 the game's picture is scaled
// with bars; places are given in the game's 1024 x 768 picture and mapped
// through the same fit, and captures are brought back to it.

#include "support/BoardTraceReader.h"
#include "support/XGameFixture.h"
#include "support/XProgram.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace support {

class XGameWindow : public XGameFixture {
protected:
    // frames: the build's folder the pictures go to, one folder a test.
    explicit XGameWindow(std::string frames) : mFrames(std::move(frames)) {}

    void SetUp() override {
        XGameFixture::SetUp();
        if (IsSkipped())
            return;
        // Each test's pictures in a folder of its own: tests run side by
        // side.
        mFrames +=
            std::string("/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(mFrames);
        std::filesystem::create_directories(mFrames);
    }

    // The program with the build's assets beside it, as the build lays out
    // the game it runs.
    void LayOut() {
        ASSERT_EQ(RunProgram({"sh", CORVALO_TEST_DATA "/game/layout.sh", Folder(), CORVALO_PROGRAM,
                              CORVALO_BINARY_DIR "/assets"}),
                  0);
    }

    std::string Folder() const { return (mRoot.Path() / "game").string(); }

    // Starts the laid-out program, with the arguments given, and waits for
    // its window.
    void Launch(std::vector<std::string> arguments = {}) {
        Start(Folder() + "/corvalo", nullptr, std::move(arguments));
        mWindow = FindWindow("^Corvalo$");
        ASSERT_FALSE(mWindow.empty()) << WhyNothingMoreComes();
        ASSERT_EQ(Xdotool({"windowfocus", "--sync", mWindow}), 0);
    }

    // The log of this run of the program: each run starts its log anew.
    std::string RunLog() const { return Log(); }
    size_t CountInLog(const std::string& line) const { return Occurrences(RunLog(), line); }
    // Waits until the line stands count times in this run's log.
    bool WaitForLog(const std::string& line, size_t count = 1,
                    std::chrono::milliseconds limit = kXOutputWait) const {
        return WaitWhileItRuns(
            "\"" + line + "\" in the log", [&] { return CountInLog(line) >= count; }, limit,
            std::chrono::milliseconds(50));
    }
    static std::string Opened(const std::string& script) {
        return "Screen opened: scripts/" + script;
    }
    static std::string Closed(const std::string& script) {
        return "Screen closed: scripts/" + script;
    }
    // The screen's curtain, fade or slide has ended and it takes clicks.
    static std::string TakesClicks(const std::string& script) {
        return "Screen takes clicks: scripts/" + script;
    }
    // A screen stands: opened more often than closed.
    bool IsOpen(const std::string& script) const {
        return CountInLog(Opened(script)) > CountInLog(Closed(script));
    }

    // The pointer onto the place (x, y) of the game's picture, and a click
    // there; in one run of xdotool, whose events the server takes in order.
    void MoveTo(int x, int y) { ClickEach(Fit(), {{x, y}}, false); }
    void ClickAt(int x, int y) { ClickEach(Fit(), {{x, y}}); }

    void Key(const char* key) { ASSERT_EQ(Xdotool({"key", "--window", mWindow, key}), 0); }

    // One click there once the screen takes clicks (the line `ready`
    // stands readyCount times: its curtain, fade or slide has ended, or,
    // for a screen without one, it has opened), and the wait for the
    // click's answer (the line `answer` standing answerCount times). A
    // click while a screen still opens would be lost, and a second one
    // could land on the screen after it: there is one. A click the screen
    // took that got no answer is the game's fault: the check fails, naming
    // the screen and the time waited.
    bool ClickWhenReady(int x, int y, const std::string& ready, size_t readyCount,
                        const std::string& answer, size_t answerCount = 1) {
        if (!WaitForLog(ready, readyCount)) {
            ADD_FAILURE() << "the screen never took clicks: \"" << ready << "\" " << readyCount
                          << " times";
            return false;
        }
        ClickAt(x, y);
        const XClock::time_point clicked = XClock::now();
        if (WaitForLog(answer, answerCount))
            return true;
        ADD_FAILURE()
            << "one click at " << x << "," << y << " on the screen that said \"" << ready
            << "\" got no answer (\"" << answer << "\" " << answerCount << " times) in "
            << std::chrono::duration_cast<std::chrono::seconds>(XClock::now() - clicked).count()
            << " s\n"
            << RunLog();
        return false;
    }
    // The same where the screen to click is the last one opened and the
    // answer its next line.
    bool ClickWhenReady(int x, int y, const std::string& ready, const std::string& answer) {
        return ClickWhenReady(x, y, ready, CountInLog(ready) > 0 ? CountInLog(ready) : 1, answer,
                              CountInLog(answer) + 1);
    }

    // The window's picture, brought back to the game's 1024 x 768.
    std::string Capture(const std::string& name) {
        const std::string path = mFrames + "/" + name + ".png";
        CaptureInto(path);
        return path;
    }
    // The mean red, green and blue (0 to 1) of a box of a captured frame.
    std::vector<double> MeanColour(const std::string& name, int x, int y, int w, int h) const {
        return MeanColourIn(mFrames + "/" + name + ".png", x, y, w, h);
    }
    // Captures until the box's colour passes the test, at most limit.
    template <typename Test>
    bool CaptureUntil(const std::string& name, int x, int y, int w, int h, Test test,
                      std::chrono::milliseconds limit = kXOutputWait) {
        return WaitWhileItRuns(
            "a picture in the window that passes the test",
            [&] {
                Capture(name);
                return test(MeanColour(name, x, y, w, h));
            },
            limit, std::chrono::milliseconds(150));
    }

    // The first start on an empty profile: the register screen, a name
    // typed, OK; the intro skipped with Space (atFirstStop, when given,
    // runs at the intro's first stop before its Space).
    void Register(const std::string& name, const std::function<void()>& atFirstStop = {}) {
        ASSERT_TRUE(WaitForLog(Opened("register.lua"))) << RunLog() << Errors();
        ASSERT_TRUE(CaptureUntil("register", 0, 0, 1024, 768, [](const std::vector<double>& rgb) {
            return Brightness(rgb) > 0.2;
        }));
        ASSERT_EQ(Xdotool({"type", "--delay", "60", name}), 0);
        const size_t stops = CountInLog("Cut-scene \"intro\" waits at a stop");
        ASSERT_TRUE(ClickWhenReady(512, 536, Opened("register.lua"), 1, Closed("register.lua")))
            << RunLog();
        SkipTheIntro(stops, atFirstStop);
    }

    // The intro of a player's first visit: one Space at each of its stops
    // takes it on, to its end. stops: its stops in the log before it began;
    // atFirstStop, when given, runs at the first stop before its Space.
    void SkipTheIntro(size_t stops = 0, const std::function<void()>& atFirstStop = {}) {
        ASSERT_TRUE(WaitForLog(Opened("cutscene.lua"))) << RunLog();
        bool first = true;
        ASSERT_TRUE(SpaceThroughCutscene(
            "intro", stops, [&] { return CountInLog(Closed("cutscene.lua")) > 0; },
            [&] {
                if (first && atFirstStop)
                    atFirstStop();
                first = false;
                Key("space");
            },
            [] {}));
        ASSERT_FALSE(IsOpen("cutscene.lua")) << RunLog();
    }

    // The menu's Quest button once the menu's curtains have opened (the
    // count-th time in this run), until the world map opens (count times).
    void OpenQuest(size_t count = 1) {
        ASSERT_TRUE(ClickWhenReady(kQuestX, kQuestY, kMenuTakesClicks, count,
                                   Opened("worldmap.lua"), count))
            << RunLog();
    }

    // A node's centre on the world map, from the node table the map is
    // made from.
    static std::pair<int, int> NodePlace(int node) {
        const std::string table = ReadWholeFile(CORVALO_SOURCE_DIR "/assets/metamap.xml");
        const std::regex record("<node name=\"" + std::to_string(node) +
                                "\"><x>(\\d+)</x><y>(\\d+)</y>");
        std::smatch m;
        if (!std::regex_search(table, m, record))
            return {-1, -1};
        return {std::stoi(m[1]), std::stoi(m[2])};
    }

    // Writes the player's quest map as won through the first nodes.
    void DoctorQuest(int completed) {
        std::string said;
        ASSERT_EQ(
            RunProgram({CORVALO_BINARY_DIR "/tools/prefstool", "--dir", UserFolder(), "--assets",
                        Folder() + "/assets", "quest", std::to_string(completed), "0"},
                       &said),
            0)
            << said;
    }
    void Doctor(const std::string& key, const std::string& value) {
        std::string said;
        ASSERT_EQ(WriteStored(key, value, 0, said), 0) << said;
    }
    // What the store holds for a key of player 0.
    std::string Stored(const std::string& key) const {
        std::string value;
        return ReadStored(key, 0, value) ? value : "(none)";
    }

    TracedBoard ReadBoard() const { return ParseBoardTrace(ReadWholeFile(TracePath())); }

    // Waits for a level of the board screen that takes clicks.
    bool WaitForPlayableBoard(TracedBoard& board, XClock::duration limit = kXOutputWait) const {
        return WaitWhileItRuns(
            "a board that takes clicks",
            [&] {
                board = ReadBoard();
                return board.Playing() && !board.busy;
            },
            limit, std::chrono::milliseconds(100));
    }

    // Plays the standing level as a player who knows every face, until it
    // is won (1) or the board closes without a win (2); -1 when neither
    // came in time. A life lost is answered with OK (lose_life.lua) and
    // the level played again.
    int PlayToTheEnd(const std::string& framePrefix) {
        const XClock::time_point start = XClock::now();
        const PictureFit fit = Fit();
        bool captured = false;
        while (XClock::now() - start < std::chrono::seconds(240)) {
            const std::string why = WhyNothingMoreComes();
            const TracedBoard board = ReadBoard();
            if (board.read && board.closed)
                return 2;
            if (board.read && !board.none && board.outcome == 1)
                return 1;
            if (!why.empty()) {
                ADD_FAILURE() << "no use playing on: " << why;
                return -1;
            }
            if (IsOpen("lose_life.lua")) {
                Capture(framePrefix + "-life-lost");
                // A real-time level lost on a busy machine is played again,
                // as a person would; a click on OK that got no answer has
                // failed the check, and is not made again.
                std::printf("%s: a life lost; the level played again\n", framePrefix.c_str());
                if (!ClickWhenReady(kLoseLifeOkX, kLoseLifeOkY, Opened("lose_life.lua"),
                                    Closed("lose_life.lua")))
                    return -1;
                continue;
            }
            // Tiles sliding or falling (rows arriving) do not stop a quick
            // player: a tile whose click is taken now is played.
            if (!board.Playing()) {
                Wait(40);
                continue;
            }
            if (!captured) {
                Capture(framePrefix + "-board");
                captured = true;
            }
            const std::vector<const TracedSlot*> move = PerfectMove(board);
            if (move.empty()) {
                Wait(60);
                continue;
            }
            const std::string before = ReadWholeFile(TracePath());
            std::vector<std::pair<int, int>> places;
            for (const TracedSlot* slot : move)
                places.emplace_back(slot->CentreX(), slot->CentreY());
            ClickEach(fit, places);
            // The next move once the board has taken this one. A board
            // that took clicks and left them without an answer is the
            // game's fault: the move is not made again.
            const XClock::time_point clicked = XClock::now();
            while (ReadWholeFile(TracePath()) == before) {
                if (!WhyNothingMoreComes().empty())
                    break;
                if (XClock::now() - clicked > kXOutputWait) {
                    ADD_FAILURE() << "a move's clicks got no answer from the board in "
                                  << kXOutputWait.count() << " s:\n"
                                  << before;
                    return -1;
                }
                Wait(20);
            }
        }
        return -1;
    }

    // Ended by Alt+F4 and Yes with 0, nothing reported by the sanitizers,
    // no script error.
    void EndCleanly() {
        const Ending ending = CloseAndAnswerYes();
        EXPECT_TRUE(ending.ExitedWith(0)) << ending.Describe() << "\n" << Errors();
        CheckQuiet();
    }
    void CheckQuiet() {
        CheckSanitizersQuiet();
        EXPECT_EQ(Log().find("Lua error"), std::string::npos) << Log();
    }

    static void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    // The main menu's curtains have opened (it is no screen of its own: the
    // line names its window).
    static constexpr const char* kMenuTakesClicks = "Screen takes clicks: mainmenu";
    // The menu's Quest button (mainmenu.lua: the first large button of the
    // column at 392, 196).
    static constexpr int kQuestX = 392 + 120, kQuestY = 196 + 32;
    // The life-lost pop-up's OK (lose_life.lua).
    static constexpr int kLoseLifeOkX = 512 + 80, kLoseLifeOkY = 488 + 24;

    std::string mFrames;
};

} // namespace support
