// The main window and the event pump on a real X server: started by ctest
// on a virtual X server (tests/platform/run_under_xvfb.sh), it runs the probe
// program (the whole application frame on SDL's x11 driver) and the game
// program itself, has xdotool click and type into their windows as a user
// would, checks the events the probe reports, and closes both windows with
// Alt+F4, after which the probe ends with 0, and the game asks first and
// ends with 0 when the answer is Yes.

#include "support/XProgram.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace support;

class RealMainWindow : public XProgramFixture {};

// A program that ends before it makes its window (a crash as it starts)
// fails the check at once: the search for its window gives up then, where
// it waited for a window that would never come.
TEST_F(RealMainWindow, TheSearchForTheWindowEndsWithTheProgram) {
    Start("/bin/true", nullptr);
    const XClock::time_point start = XClock::now();
    EXPECT_EQ(FindWindow("^Corvalo$"), "");
    EXPECT_LT(XClock::now() - start, kXOutputWait);
    EXPECT_TRUE(WaitForExit().ExitedWith(0));
}

TEST_F(RealMainWindow, TypingAndClickingBecomeEventsAndAltF4Ends) {
    Start(CORVALO_APP_PROBE, "events");
    ASSERT_TRUE(WaitForOutput("ready")) << Output();
    std::string window = FindWindow();
    ASSERT_FALSE(window.empty());
    ASSERT_EQ(Xdotool({"windowfocus", "--sync", window}), 0);
    ASSERT_EQ(Xdotool({"mousemove", "--window", window, "--sync", "50", "60"}), 0);
    // Past the activation click's 400 ms: this click is the game's. The
    // time is the rule itself, so no line can stand in for this wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ASSERT_EQ(Xdotool({"click", "1"}), 0);
    ASSERT_EQ(Xdotool({"type", "--delay", "30", "a"}), 0);
    ASSERT_EQ(Xdotool({"key", "--delay", "30", "shift+Insert"}), 0);
    ASSERT_TRUE(WaitForOutput("event 14 97 0 0 0")) << Output();
    ASSERT_EQ(Xdotool({"key", "alt+F4"}), 0);
    const Ending ending = WaitForExit();
    EXPECT_TRUE(ending.ExitedWith(0)) << ending.Describe() << "\n" << Output();
    std::string output = Output();
    for (const char* line :
         {"event 5 0 50 60 0", "event 7 0 50 60 0", "event 11 65 0 0 0", "event 12 65 0 0 0",
          "event 14 97 0 0 0", "event 11 -124 0 0 9", "event 3 0 0 0 0"}) {
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    }
    EXPECT_NE(output.find("step application deleted"), std::string::npos) << output;
}

TEST_F(RealMainWindow, TheGameOpensItsWindowAsksOnCloseAndEndsWithZeroOnYes) {
    // The sanitizers' leak report would turn the exit code; the probe's run
    // above checks for leaks.
    support::AddSanitizerOptions("detect_leaks=0");
    Start(CORVALO_PROGRAM, nullptr);
    std::string window = FindWindow("^Corvalo$");
    ASSERT_FALSE(window.empty());
    std::string geometry;
    // The game's screen: 1024 by 768, once the game has set its display.
    const XClock::time_point deadline = XClock::now() + kXOutputWait;
    while (XClock::now() < deadline) {
        Xdotool({"getwindowgeometry", window}, &geometry);
        if (geometry.find("1024x768") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(geometry.find("1024x768"), std::string::npos) << geometry;
    ASSERT_EQ(Xdotool({"windowfocus", "--sync", window}), 0);
    const Ending ending = CloseAndAnswerYes();
    EXPECT_TRUE(ending.ExitedWith(0)) << ending.Describe();
}

// The game runs the modal-window demo (tests/data/modal_demo) laid out over
// its assets: the demo dialog's buttons, text field, Enter, Escape and hot
// key answer as a player expects, its second dialog opens over it, and
// Alt+F4 and Yes to the game's question end the game with 0.
TEST_F(RealMainWindow, TheGameRunsTheModalDemo) {
    support::AddSanitizerOptions("detect_leaks=0");
    const std::string folder = (mRoot.Path() / "game").string();
    ASSERT_EQ(RunProgram({"sh", CORVALO_MODAL_DEMO "/layout.sh", folder, CORVALO_PROGRAM,
                          CORVALO_ASSETS, "--no-run"}),
              0);
    Start(folder + "/corvalo", nullptr);
    ASSERT_TRUE(WaitForOutput("demo open")) << Output();
    std::string window = FindWindow("^Corvalo$");
    ASSERT_FALSE(window.empty());
    ASSERT_EQ(Xdotool({"windowfocus", "--sync", window}), 0);
    // Counts the lines of the output that are the line.
    auto count = [this](const std::string& line) {
        const std::string output = Output();
        size_t n = 0;
        for (size_t at = output.find(line + "\n"); at != std::string::npos;
             at = output.find(line + "\n", at + 1)) {
            if (at == 0 || output[at - 1] == '\n')
                ++n;
        }
        return n;
    };
    auto waitFor = [&](const std::string& line, size_t times) {
        const XClock::time_point start = XClock::now();
        while (XClock::now() - start < kXOutputWait) {
            if (count(line) >= times)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    auto click = [&](const char* x, const char* y) {
        ASSERT_EQ(Xdotool({"mousemove", "--window", window, "--sync", x, y}), 0);
        // Past the activation click's 400 ms: the time is the rule itself,
        // so no line can stand in for this wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        ASSERT_EQ(Xdotool({"click", "1"}), 0);
    };
    // OK with an empty field: its command prints the field, the dialog
    // closes with "ok" and opens again.
    click("322", "528");
    ASSERT_TRUE(waitFor("demo open", 2)) << Output();
    EXPECT_EQ(count("edit: "), 1u) << Output();
    EXPECT_EQ(count("demo: ok"), 1u) << Output();
    // The field has the focus: typed letters, Tab (the only field keeps it)
    // and Enter, which presses OK.
    ASSERT_EQ(Xdotool({"type", "--delay", "40", "abc"}), 0);
    ASSERT_EQ(Xdotool({"key", "--delay", "40", "Tab", "Return"}), 0);
    ASSERT_TRUE(waitFor("demo open", 3)) << Output();
    EXPECT_EQ(count("edit: abc"), 1u) << Output();
    EXPECT_EQ(count("demo: ok"), 2u) << Output();
    // Escape presses Cancel, and so does its hot key, Alt+C.
    ASSERT_EQ(Xdotool({"key", "Escape"}), 0);
    ASSERT_TRUE(waitFor("demo open", 4)) << Output();
    ASSERT_EQ(Xdotool({"key", "alt+c"}), 0);
    ASSERT_TRUE(waitFor("demo open", 5)) << Output();
    EXPECT_EQ(count("demo: cancel"), 2u) << Output();
    // More opens the second dialog over the demo; Escape closes it and the
    // demo stays.
    click("512", "528");
    ASSERT_TRUE(waitFor("second open", 1)) << Output();
    ASSERT_EQ(Xdotool({"key", "Escape"}), 0);
    ASSERT_TRUE(waitFor("second: close", 1)) << Output();
    EXPECT_EQ(count("demo open"), 5u) << Output();
    EXPECT_EQ(count("demo: cancel"), 2u) << Output();
    const Ending ending = CloseAndAnswerYes();
    EXPECT_TRUE(ending.ExitedWith(0)) << ending.Describe() << "\n" << Output();
}

// A game that cannot open its display ends at once with its error, on its
// standard error and in its log, and puts up no message box to wait for a
// click: neither where no X server answers, nor where the display answers
// but the game's video system cannot start on it (a box of SDL's own
// connection would stand there, and the game behind it).
struct NoDisplay {
    const char* what;
    const char* variable; // set for the game only
    const char* value;
};

class GameWithoutADisplay : public XProgramFixture,
                            public ::testing::WithParamInterface<NoDisplay> {};

TEST_P(GameWithoutADisplay, EndsWithItsErrorAndNoBox) {
    support::AddSanitizerOptions("detect_leaks=0");
    const std::string before = std::getenv(GetParam().variable);
    setenv(GetParam().variable, GetParam().value, 1);
    Start(CORVALO_PROGRAM, nullptr);
    setenv(GetParam().variable, before.c_str(), 1);
    const Ending ending = WaitForExit();
    EXPECT_TRUE(ending.ExitedWith(255)) << ending.Describe() << "\n" << Errors() << Log();
    EXPECT_NE(Errors().find("Corvalo: cannot create the main window: Cannot start the video "
                            "system: "),
              std::string::npos)
        << Errors();
    const std::string log = Log();
    EXPECT_NE(log.find("Cannot create the main window: Cannot start the video system: "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Message box not shown (no display is open): Error: Sorry, but this "
                       "product isn't compatible with your display."),
              std::string::npos)
        << log;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, GameWithoutADisplay,
    ::testing::Values(NoDisplay{"NoServerOnTheDisplay", "DISPLAY", ":4711"},
                      NoDisplay{"NoVideoDriverForTheDisplay", "SDL_VIDEODRIVER", "none_such"}),
    [](const ::testing::TestParamInfo<NoDisplay>& info) { return info.param.what; });

// A private X server without GLX, on a free display: the game cannot make
// its GL window there and puts up its box.
class XServerWithoutGlx {
public:
    XServerWithoutGlx() {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        mServer = fork();
        if (mServer == 0) {
            close(ready[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-extension", "GLX", "-screen", "0",
                   "1024x768x24", "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // Xvfb writes its display number once it takes connections.
        std::string number;
        char c;
        while (mServer > 0 && read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ready[0]);
        if (!number.empty())
            mDisplay = ":" + number;
    }
    ~XServerWithoutGlx() {
        if (mServer > 0) {
            kill(mServer, SIGTERM);
            waitpid(mServer, nullptr, 0);
        }
    }
    XServerWithoutGlx(const XServerWithoutGlx&) = delete;
    XServerWithoutGlx& operator=(const XServerWithoutGlx&) = delete;

    const std::string& Display() const { return mDisplay; }
    bool ShowsWindowNamed(const std::string& name) const {
        std::string tree;
        RunProgram({"xwininfo", "-display", mDisplay, "-root", "-tree"}, &tree);
        return tree.find("\"" + name + "\"") != std::string::npos;
    }

private:
    pid_t mServer = -1;
    std::string mDisplay;
};

// The processes a process started, and theirs.
std::vector<pid_t> Descendants(pid_t pid) {
    std::vector<pid_t> found;
    std::istringstream children(ReadWholeFile("/proc/" + std::to_string(pid) + "/task/" +
                                              std::to_string(pid) + "/children"));
    for (pid_t child = 0; children >> child;) {
        found.push_back(child);
        for (pid_t below : Descendants(child))
            found.push_back(below);
    }
    return found;
}

bool IsGone(pid_t pid) {
    const std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close, 4, ") Z ") == 0;
}

template <typename Condition> bool Within(XClock::duration limit, Condition condition) {
    const XClock::time_point deadline = XClock::now() + limit;
    while (!condition()) {
        if (XClock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// On a display without GLX the game's box stands in processes of the
// game's own (the box's and the one the message box library forks for its
// window): a quit signal takes it down, the game ends as the box's OK
// would, and nothing of it stays on the screen or in the process table.
TEST_F(RealMainWindow, OnADisplayWithoutGlxAQuitSignalTakesTheBoxDownWithTheGame) {
    XServerWithoutGlx server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb without GLX did not start";
    UseGameEnvironment();
    const std::string display = std::getenv("DISPLAY");
    setenv("DISPLAY", server.Display().c_str(), 1);
    // As a player starts it: SDL picks its driver.
    unsetenv("SDL_VIDEODRIVER");
    Start(CORVALO_PROGRAM, nullptr);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const pid_t game = mChild;
    ASSERT_TRUE(Within(kXOutputWait, [&] { return server.ShowsWindowNamed("Error"); }))
        << Errors() << Log();
    const std::vector<pid_t> box = Descendants(game);
    EXPECT_GE(box.size(), 1u);
    EXPECT_NE(Errors().find(kNoMainWindow), std::string::npos) << Errors();

    kill(game, SIGTERM);
    const Ending ending = WaitForExit();
    EXPECT_TRUE(ending.ExitedWith(255)) << ending.Describe() << "\n" << Errors() << Log();
    EXPECT_NE(Log().find("Message box taken down: a quit signal came: Error: Sorry, but this "
                         "product isn't compatible with your display."),
              std::string::npos)
        << Log();
    for (pid_t pid : box)
        EXPECT_TRUE(Within(kXExitWait, [&] { return IsGone(pid); }))
            << "process " << pid << " of the box outlived the game";
    EXPECT_TRUE(Within(kXExitWait, [&] { return !server.ShowsWindowNamed("Error"); }))
        << "the box stayed on the screen";
}

} // namespace
