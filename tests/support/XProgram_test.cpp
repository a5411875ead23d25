#include "support/XProgram.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

using namespace support;

// A game that cannot open its X display: it ends with its error, or it
// stands behind a message box nobody can click. Every wait of a real-window
// check for it fails at once, naming why, where it waited out its whole
// limit for steps that could not come.
struct NoDisplay {
    const char* what;
    const char* script; // the program's body after its error line
    const char* why;    // what the failure names
};

// Nothing here reaches an X server: a display that does not exist.
class WithoutAServer : public XProgramFixture {
protected:
    void SetUp() override {
        setenv("DISPLAY", ":4711", 1);
        XProgramFixture::SetUp();
    }
};

class XProgramWaits : public WithoutAServer, public ::testing::WithParamInterface<NoDisplay> {
protected:
    // Starts a program that says on its standard error what the game says
    // when it cannot make its main window, then runs the case's body.
    void StartTheCase() {
        const std::string program = mRoot.Write(
            "game", std::string("#!/bin/sh\n"
                                "echo \"Corvalo: cannot create the main window: Cannot start the "
                                "video system: x11 not available\" >&2\n") +
                        GetParam().script + "\n");
        ASSERT_EQ(chmod(program.c_str(), 0755), 0);
        Start(program, nullptr);
    }
};

TEST_P(XProgramWaits, FailAtOnceNamingWhy) {
    ASSERT_NO_FATAL_FAILURE(StartTheCase());
    const XClock::time_point start = XClock::now();
    bool came = true;
    EXPECT_NONFATAL_FAILURE(came = WaitForLog("Screen opened: scripts/main.lua"), GetParam().why);
    EXPECT_FALSE(came);
    EXPECT_NONFATAL_FAILURE(came = WaitForOutput("ready"), GetParam().why);
    EXPECT_FALSE(came);
    EXPECT_NONFATAL_FAILURE(came = WaitWhileItRuns("the board", [] { return false; }),
                            "no use waiting for the board: ");
    EXPECT_FALSE(came);
    EXPECT_NONFATAL_FAILURE(WaitForLog("anything"), "x11 not available");
    EXPECT_EQ(FindWindow("^Corvalo$"), "");
    EXPECT_LT(XClock::now() - start, kXOutputWait) << "one of the waits ran to its limit";
}

// What the program wrote before it ended is still seen: the wait gives it.
TEST_F(WithoutAServer, AWaitSeesWhatTheProgramWroteBeforeItEnded) {
    const std::string program = mRoot.Write("game", "#!/bin/sh\necho ready\nexit 3\n");
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    Start(program, nullptr);
    EXPECT_TRUE(WaitForExit().ExitedWith(3));
    Start(program, nullptr);
    // Its end not waited for: the line stands all the same.
    EXPECT_TRUE(WaitForOutput("ready"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XProgramWaits,
    ::testing::Values(NoDisplay{"Ended", "exit 255", "the program exited with status 255"},
                      NoDisplay{"BehindABox", "exec sleep 600", "it cannot make its main window"}),
    [](const ::testing::TestParamInfo<NoDisplay>& info) { return info.param.what; });

} // namespace
