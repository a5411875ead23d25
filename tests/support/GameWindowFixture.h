#pragma once

// The whole game in its own window on a real X server, played as a person
// plays it: the build's program and assets laid out in a folder as
// `make run` runs them, with the check's start-up script
// (tests/data/menus/main.lua) over the game's own, which prints each
// screen that opens and closes and where each named window of a screen
// stands. Clicks go to the places the screens' scripts give, mapped
// through the full screen's fit; the board is read from the game's board
// trace (CORVALO_BOARD_TRACE), so that a player with perfect memory can
// win. Frames are kept in the build's folder of that name, brought back to
// the game's 1024 x 768 picture.

#include "support/BoardTraceReader.h"
#include "support/ScreenLog.h"
#include "support/XGameFixture.h"
#include "support/XProgram.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace support {

class GameWindowFixture : public XGameFixture {
protected:
    // A wait ends as soon as what it waits for happens; one that meets this
    // limit fails, naming what it waited for. A loaded machine is slow, not
    // broken: only a game that really hangs meets it.
    static constexpr std::chrono::seconds kWaitLimit = kXOutputWait;
    // A whole level played to its end.
    static constexpr std::chrono::seconds kLevelLimit{240};

    void SetUp() override {
        XGameFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        mFramePrefix = std::string(test->name()) + "-";
        std::filesystem::create_directories(FramesFolder());
        LayOut();
    }

    virtual std::string FramesFolder() const = 0;

    std::filesystem::path Folder() const { return mRoot.Path() / "game"; }

    // The program and the build's assets, the check's start-up script over
    // the game's own.
    void LayOut() {
        namespace fs = std::filesystem;
        fs::create_directories(Folder());
        fs::copy_file(CORVALO_PROGRAM, Folder() / "corvalo");
        fs::copy(CORVALO_BINARY_DIR "/assets", Folder() / "assets", fs::copy_options::recursive);
        fs::rename(Folder() / "assets" / "scripts" / "main.lua",
                   Folder() / "assets" / "scripts" / "game_main.lua");
        fs::copy_file(CORVALO_TEST_DATA "/menus/main.lua",
                      Folder() / "assets" / "scripts" / "main.lua");
    }

    // Starts the game, with the arguments given, and waits for its window.
    void Launch(std::vector<std::string> arguments = {}) {
        mOutputSeen = 0;
        Start((Folder() / "corvalo").string(), nullptr, std::move(arguments));
        mWindow = FindWindow("^Corvalo$");
        ASSERT_FALSE(mWindow.empty()) << WhyNothingMoreComes() << Output() << Errors();
        ASSERT_EQ(Xdotool({"windowfocus", "--sync", mWindow}), 0);
    }

    // --- waiting ----------------------------------------------------------

    // The game stands still while its window is not the active one (its
    // curtains stop, a level pauses): now and then, and before each input,
    // the window is given the focus again, should anything have taken it.
    void Refocus() {
        if (!mWindow.empty())
            Xdotool({"windowfocus", mWindow});
        mRefocused = XClock::now();
    }
    // A game that can give nothing more (it has ended, or cannot make its
    // window) ends the wait at once, failing it with the reason.
    template <typename Condition>
    bool WaitUntil(const std::string& what, Condition condition,
                   std::chrono::seconds limit = kWaitLimit) {
        const XClock::time_point deadline = XClock::now() + limit;
        for (std::string why = WhyNothingMoreComes(); !condition(); why = WhyNothingMoreComes()) {
            if (!why.empty()) {
                ADD_FAILURE() << "no use waiting for " << what << ": " << why << Output();
                return false;
            }
            if (XClock::now() - mRefocused > std::chrono::seconds(2))
                Refocus();
            if (XClock::now() > deadline) {
                ADD_FAILURE() << "timed out waiting for " << what << " (" << limit.count()
                              << " s)\n"
                              << Output() << Errors();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        return true;
    }
    size_t Count(const std::string& line) const { return Occurrences(Output(), line); }
    // Waits until the line has been printed n times in all.
    bool WaitForLine(const std::string& line, size_t n = 1) {
        return WaitUntil("\"" + line + "\" in the game's output", [&] { return Count(line) >= n; });
    }
    // Waits for the line's next printing: one more than now.
    bool WaitForNext(const std::string& line, size_t now) { return WaitForLine(line, now + 1); }

    // --- places -----------------------------------------------------------

    struct Place {
        bool found = false;
        int x = 0, y = 0, w = 0, h = 0;
        int CentreX() const { return x + w / 2; }
        int CentreY() const { return y + h / 2; }
    };
    // Where the window whose path ends with `path` stands, as the screens
    // still open lay it out: the latest screen first, then the ones below
    // it (a screen's windows are forgotten once it has closed). A size the
    // script leaves to the picture is read from the picture.
    Place Find(const std::string& path) const {
        std::vector<std::vector<std::string>> screens(1);
        std::istringstream in(Output());
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("open ", 0) == 0)
                screens.emplace_back();
            else if (line.rfind("closed ", 0) == 0 && screens.size() > 1)
                screens.pop_back();
            else if (line.rfind("layout ", 0) == 0)
                screens.back().push_back(line);
        }
        for (auto screen = screens.rbegin(); screen != screens.rend(); ++screen)
            for (auto line = screen->rbegin(); line != screen->rend(); ++line) {
                std::istringstream words(*line);
                std::string word, name, image;
                Place p;
                if (!(words >> word >> name >> p.x >> p.y >> p.w >> p.h >> image))
                    continue;
                if (name != path && (name.size() <= path.size() ||
                                     name.compare(name.size() - path.size() - 1, std::string::npos,
                                                  "/" + path) != 0))
                    continue;
                if ((p.w < 0 || p.h < 0) && image != "-")
                    PictureSize(image, p.w, p.h);
                p.found = true;
                return p;
            }
        return Place();
    }
    // A PNG's size from its header; 0 when it cannot be read.
    void PictureSize(const std::string& image, int& w, int& h) const {
        std::ifstream in(Folder() / "assets" / image, std::ios::binary);
        unsigned char header[24] = {};
        if (!in.read(reinterpret_cast<char*>(header), sizeof header)) {
            w = h = 0;
            return;
        }
        auto word = [&](int at) {
            return static_cast<int>(header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 |
                                    header[at + 3]);
        };
        w = word(16);
        h = word(20);
    }

    // --- input ------------------------------------------------------------

    void MoveTo(int x, int y) {
        Refocus();
        const std::pair<int, int> screen = OnScreen(Fit(), x, y);
        ASSERT_EQ(Xdotool({"mousemove", "--window", mWindow, "--sync", std::to_string(screen.first),
                           std::to_string(screen.second)}),
                  0);
        mPointer = screen;
    }
    void ClickAt(int x, int y) {
        MoveTo(x, y);
        ASSERT_EQ(Xdotool({"click", "1"}), 0);
    }
    // A click in the middle of the named window of the screen standing.
    // Waits until the screen standing has laid out the named window.
    Place WaitForPlace(const std::string& path) {
        Place place;
        WaitUntil("the window \"" + path + "\" laid out", [&] {
            place = Find(path);
            return place.found;
        });
        return place;
    }
    void Click(const std::string& path) {
        const Place place = WaitForPlace(path);
        ASSERT_TRUE(place.found);
        ClickAt(place.CentreX(), place.CentreY());
    }
    void Type(const std::string& text) {
        ASSERT_EQ(Xdotool({"type", "--window", mWindow, "--delay", "60", text}), 0);
    }
    // A key as the keyboard sends it, to the window that has the focus.
    void Key(const std::string& key) {
        Refocus();
        ASSERT_EQ(Xdotool({"key", key}), 0);
    }

    // Whether the screen standing takes clicks: its input blocker (printed
    // by the start-up script) was last hidden, or it showed none since it
    // opened (or since the screen above it closed); and the screen has said
    // that its curtain, fade or slide has ended: in the game's log, or, in
    // a hosted run that keeps none, on its standard error (where each
    // opening of such a screen is followed by its line).
    bool InputOpen() const {
        if (access(LogPath().c_str(), F_OK) == 0) {
            if (!TopScreenSettled(Log()))
                return false;
        } else if (!TopScreenSaidSo(Output(), Errors())) {
            return false;
        }
        const std::string output = Output();
        const size_t at = output.rfind("\nblocker ");
        if (at == std::string::npos)
            return true;
        if (output.find("\nopen ", at) != std::string::npos ||
            output.find("\nclosed ", at) != std::string::npos)
            return true;
        return output.compare(at + 1, 13, "blocker false") == 0 ||
               output.compare(at + 1, 11, "blocker off") == 0;
    }
    // Without the log: the screen on top, from the start-up script's
    // "open" and "closed" lines, has said on standard error that it takes
    // clicks as often as it has opened, where it is one that says so.
    static bool TopScreenSaidSo(const std::string& output, const std::string& errors) {
        const std::vector<std::string> screens = ScreensPrinted(output);
        if (screens.empty() || !SaysWhenItTakesClicks(screens.back()))
            return true;
        const std::string& top = screens.back();
        size_t opened = 0, said = 0;
        std::istringstream again(output);
        for (std::string line; std::getline(again, line);)
            opened += line == "open " + top;
        std::istringstream told(errors);
        const std::string takes = "Screen takes clicks: " + top;
        for (std::string line; std::getline(told, line);)
            said += line.find(takes) != std::string::npos;
        return said >= opened;
    }
    // Clicks the named button (a choice: an avatar, a row of a list) once
    // the screen takes clicks, and waits until the start-up script prints
    // that it has been taken.
    void ChooseWith(const std::string& path, const std::string& line) {
        ASSERT_TRUE(PressUntil(path, line)) << Output();
    }
    // The screen on top as the game's log names it ("mainmenu" for the
    // menu), for a failure's message.
    std::string TopScreen() const {
        if (access(LogPath().c_str(), F_OK) == 0)
            return TopScreenInLog(Log());
        const std::vector<std::string> screens = ScreensPrinted(Output());
        return screens.empty() ? "mainmenu" : screens.back();
    }
    // The screens standing, from the bottom up, as the start-up script's
    // "open" and "closed" lines tell them.
    static std::vector<std::string> ScreensPrinted(const std::string& output) {
        std::vector<std::string> screens;
        std::istringstream printed(output);
        for (std::string line; std::getline(printed, line);) {
            if (line.rfind("open ", 0) == 0)
                screens.push_back(line.substr(5));
            else if (line.rfind("closed ", 0) == 0 && !screens.empty())
                screens.pop_back();
        }
        return screens;
    }
    // Once the screen takes clicks, one click where the place is, and the
    // wait for the answer. A click the screen took after it said that it
    // takes clicks and that has no answer is the game's fault: the check
    // fails, naming the screen and the time waited. Never clicks twice.
    template <typename Answered, typename Clicker>
    bool ClickOnceWhenOpen(const std::string& what, Answered answered, Clicker click) {
        if (!WaitUntil("the screen taking clicks, to press " + what,
                       [&] { return answered() || InputOpen(); }))
            return false;
        if (answered())
            return true;
        const std::string screen = TopScreen();
        click();
        if (HasFatalFailure())
            return false;
        const XClock::time_point clicked = XClock::now();
        const XClock::time_point deadline = clicked + kWaitLimit;
        for (std::string why = WhyNothingMoreComes(); !answered(); why = WhyNothingMoreComes()) {
            if (!why.empty()) {
                ADD_FAILURE() << "no use waiting for the answer to one click on " << what << ": "
                              << why << Output();
                return false;
            }
            if (XClock::now() - mRefocused > std::chrono::seconds(2))
                Refocus();
            if (XClock::now() > deadline) {
                ADD_FAILURE() << "one click on " << what << " got no answer from the screen "
                              << screen << " (which took clicks then) in "
                              << std::chrono::duration_cast<std::chrono::seconds>(XClock::now() -
                                                                                  clicked)
                                     .count()
                              << " s\n"
                              << Output() << Errors() << Log();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        return true;
    }
    // Clicks the named button once the screen takes clicks, and waits for
    // its answer, the line printed once more.
    bool PressUntil(const std::string& path, const std::string& line) {
        const size_t before = Count(line);
        return ClickOnceWhenOpen(
            path + " (for \"" + line + "\")", [&] { return Count(line) > before; },
            [&] { Click(path); });
    }

    // --- frames -----------------------------------------------------------

    std::string FramePath(const std::string& name) const {
        return FramesFolder() + "/" + mFramePrefix + name + ".png";
    }
    // The window's picture, brought back to the game's 1024 x 768.
    void Capture(const std::string& name) { CaptureInto(FramePath(name)); }
    // The mean red, green and blue (0 to 1) of a box of a kept frame.
    std::vector<double> MeanColour(const std::string& name, int x, int y, int w, int h) {
        return MeanColourIn(FramePath(name), x, y, w, h);
    }
    double Brightness(const std::string& name, int x, int y, int w, int h) {
        return support::Brightness(MeanColour(name, x, y, w, h));
    }
    // Captures until the picture is no longer black (a new window's first
    // frames are).
    bool CaptureFirstPicture(const std::string& name) {
        return WaitUntil("a picture in the window", [&] {
            Capture(name);
            return Brightness(name, 0, 0, 1024, 768) > 0.05;
        });
    }

    // --- the board --------------------------------------------------------

    TracedBoard Board() const { return ParseBoardTrace(ReadWholeFile(TracePath())); }

    // Waits for a board of the level counted after `level` that takes
    // clicks.
    bool WaitForBoard(int level = 0) {
        // Loading, curtains and the countdown: several screens' worth.
        return WaitUntil(
            "a board that takes clicks (level " + std::to_string(level + 1) + ")",
            [&] {
                const TracedBoard board = Board();
                return board.level > level && board.Playing();
            },
            kLevelLimit);
    }

    // Plays the level standing as a player with perfect memory until it is
    // won or lost; the outcome (1 won).
    // With `untilTimeUp` the level's time up (3) ends the play too, as
    // the board says it, without waiting for the turn under way.
    int PlayToTheEnd(bool untilTimeUp = false) {
        // The window keeps its place while a level is played; each move is
        // one run of xdotool, a player's quick hand (on a loaded machine a
        // program started for each click would leave the board to fill).
        const PictureFit fit = Fit();
        int moves = 0;
        int outcome = 0;
        std::string last;
        XClock::time_point lastMove = XClock::now();
        WaitUntil(
            "the end of the level after " + std::to_string(moves) + " moves",
            [&] {
                const std::string text = ReadWholeFile(TracePath());
                const TracedBoard board = ParseBoardTrace(text);
                if (!board.read)
                    return false;
                // Won or lost decides it; time up (3) waits for the turn under
                // way, which decides.
                if (board.closed || board.outcome == 1 || board.outcome == 2 ||
                    (untilTimeUp && board.outcome == 3)) {
                    outcome = board.outcome;
                    return true;
                }
                // A move is made on a still board, once the last one has
                // changed it. Clicks that a board taking clicks left without
                // an answer are the game's fault: never made again.
                if (moves > 0 && text == last) {
                    if (XClock::now() - lastMove > kWaitLimit) {
                        ADD_FAILURE() << "move " << moves << "'s clicks got no answer from the "
                                      << "board in " << kWaitLimit.count() << " s:\n"
                                      << text;
                        return true;
                    }
                    return false;
                }
                if (!ClickPerfectMove(fit, board))
                    return false;
                last = text;
                lastMove = XClock::now();
                ++moves;
                return false;
            },
            kLevelLimit);
        mMoves = moves;
        return outcome;
    }

    // A player with perfect memory clicks the tiles of the best move on a
    // board that takes clicks; false where the board takes none now or
    // has no move to make.
    bool ClickPerfectMove(const PictureFit& fit, const TracedBoard& board) {
        if (!board.input || board.busy)
            return false;
        const std::vector<const TracedSlot*> move = PerfectMove(board);
        if (move.empty())
            return false;
        std::vector<std::pair<int, int>> places;
        for (const TracedSlot* slot : move)
            places.emplace_back(slot->CentreX(), slot->CentreY());
        ClickEach(fit, places);
        return true;
    }

    // From the menu to the quick-play board of a mode's panel
    // ("PanelClassic", ...) and difficulty (1 easy, 2 medium, 3 hard);
    // `level` the board trace's level count before it.
    void OpenQuickBoard(const std::string& panel, int difficulty, int level = 0) {
        ASSERT_TRUE(PressUntil("btnQuickPlay", "open scripts/quickplay.lua"));
        const std::string button = panel + "/btnDifficulty" + std::to_string(difficulty);
        ASSERT_TRUE(PressUntil(button, "closed scripts/quickplay.lua: play"));
        ASSERT_TRUE(WaitForBoard(level)) << panel << " " << difficulty;
    }

    // Pause, Main menu, Yes: the board closes and the menu stands again.
    void PauseToMenu(const std::string& name) {
        // The game pauses by itself when its window is not the active one.
        if (Count("open scripts/pause.lua") == Count("closed scripts/pause.lua")) {
            ASSERT_TRUE(PressUntil("btnPause", "open scripts/pause.lua"));
        }
        LeavePause(name);
    }
    void LeavePause(const std::string& name) {
        const size_t menus = Count("menu " + name + " avatar");
        // The panel slides in from above: PressUntil clicks once it has
        // said that it has come to rest (a click before could meet How to
        // play passing where Main menu will stand).
        ASSERT_TRUE(PressUntil("btnMainMenu", "open scripts/confirm.lua"));
        Capture("pause-question");
        ASSERT_TRUE(PressUntil("btnYes", "closed scripts/confirm.lua: yes"));
        ASSERT_TRUE(WaitForLine("closed scripts/game.lua")) << Output();
        ASSERT_TRUE(WaitForNext("menu " + name + " avatar", menus)) << Output();
        ASSERT_TRUE(WaitUntil("the board trace closed", [&] { return Board().closed; }));
    }

    // --- the profile ------------------------------------------------------

    std::string Stored(const std::string& key, int player = 0) {
        std::string value;
        return ReadStored(key, player, value) ? value : "(none: " + value + ")";
    }
    void Doctor(const std::string& key, const std::string& value, int player = 0) {
        std::string said;
        EXPECT_EQ(WriteStored(key, value, player, said), 0) << said;
    }

    // --- the ending -------------------------------------------------------

    // Alt+F4 and Yes end the game with 0; the sanitizers reported nothing,
    // the scripts ran without error and nothing was missing.
    void EndCleanly() {
        const Ending ending = CloseAndAnswerYes();
        EXPECT_TRUE(ending.ExitedWith(0)) << ending.Describe() << "\n" << Output() << Errors();
        CheckQuiet();
    }
    void CheckQuiet() {
        CheckSanitizersQuiet();
        const std::string log = Log();
        for (const char* word : {"Lua error", "Lua Error", "missing", "not found"})
            EXPECT_EQ(log.find(word), std::string::npos) << "\"" << word << "\" in the log:\n"
                                                         << log;
    }

    // --- a player ---------------------------------------------------------

    // On the register screen: the name typed, the avatar's button, OK; the
    // intro of a first visit skipped with Space; the menu greets.
    void Register(const std::string& name, const std::string& avatar) {
        const size_t menus = Count("menu " + name + " avatar");
        ASSERT_TRUE(WaitForLine("layout edtName")) << Output();
        ASSERT_TRUE(CaptureFirstPicture("register"));
        Type(name);
        // The chosen avatar's button stands on the yellow highlight.
        const Place button = WaitForPlace("btnAvatar_" + avatar);
        const auto chosen = [&] {
            Capture("register-" + avatar);
            return MeanColour("register-" + avatar, button.x + 10, button.y + 5, button.w - 20,
                              4)[2] < 0.65;
        };
        ASSERT_TRUE(ClickOnceWhenOpen("btnAvatar_" + avatar + " (its highlight)", chosen,
                                      [&] { Click("btnAvatar_" + avatar); }));
        const size_t stops = Said(kIntroStop);
        const size_t closed = Count("closed scripts/cutscene.lua");
        ASSERT_TRUE(PressUntil("btnOk", "closed scripts/register.lua: ok"));
        ASSERT_TRUE(WaitForLine("open scripts/cutscene.lua")) << Output();
        WaitUntil("the intro on the screen", [&] {
            Capture("intro");
            return Brightness("intro", 0, 0, 1024, 768) > 0.05;
        });
        // One Space at each of the intro's stops takes it on, to its end.
        ASSERT_TRUE(SpaceThroughCutscene(
            "intro", stops, [&] { return Count("closed scripts/cutscene.lua") > closed; },
            [&] { Key("space"); },
            [&] {
                if (XClock::now() - mRefocused > std::chrono::seconds(2))
                    Refocus();
            }));
        ASSERT_TRUE(WaitForNext("menu " + name + " avatar", menus)) << Output();
    }

    static constexpr const char* kIntroStop = "Cut-scene \"intro\" waits at a stop";

    // The quit question opened: from the log, or, in a hosted run that
    // keeps none, from the start-up script's lines, printed in the same
    // pass that builds the question.
    long QuestionsAsked() const override {
        const long asked = XGameFixture::QuestionsAsked();
        return asked >= 0 ? asked : static_cast<long>(Count("open scripts/quit_verify.lua"));
    }

    std::string mFramePrefix;
    size_t mOutputSeen = 0;
    int mMoves = 0;
    XClock::time_point mRefocused;
};

} // namespace support
