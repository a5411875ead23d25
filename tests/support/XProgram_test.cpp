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

// What a failed check prints of the program's run: how it ended, what it
// said on its standard error (with the reports the sanitizers wrote to a
// file of its own, where the run names a folder for them) and the last
// forty lines of its log.
struct RunCase {
    const char* what;
    const char* body;   // the program's body after its lines
    bool ends;          // it ends by itself
    const char* ending; // what the report says of its end
};

class XProgramRunReport : public WithoutAServer, public ::testing::WithParamInterface<RunCase> {
protected:
    void SetUp() override {
        const char* folder = std::getenv("CORVALO_SANITIZER_REPORTS");
        mRunsFolder = folder ? folder : "";
        setenv("CORVALO_SANITIZER_REPORTS", mReportsFolder.Path().c_str(), 1);
        WithoutAServer::SetUp();
    }
    void TearDown() override {
        WithoutAServer::TearDown();
        if (mRunsFolder.empty())
            unsetenv("CORVALO_SANITIZER_REPORTS");
        else
            setenv("CORVALO_SANITIZER_REPORTS", mRunsFolder.c_str(), 1);
    }
    TempFolder mReportsFolder{"corvalo-reports-"};
    std::string mRunsFolder; // the run's own folder, given back at the end
};

TEST_P(XProgramRunReport, SaysHowTheProgramEndedWhatItSaidAndItsLogsLastLines) {
    // Fifty log lines; a line on standard error; a file where the
    // sanitizers' options send its reports.
    const std::string program = mRoot.Write(
        "game", std::string("#!/bin/sh\n"
                            "log=\"$XDG_DATA_HOME/Halvenmark/Corvalo\"\n"
                            "mkdir -p \"$log\"\n"
                            "for i in $(seq 1 50); do echo \"log line $i.\"; done > "
                            "\"$log/logfile.txt\"\n"
                            "echo 'the game said this on its standard error' >&2\n"
                            "place=${ASAN_OPTIONS##*log_path=}\n"
                            "echo 'what the sanitizer wrote' > \"${place%%:*}.game.$$\"\n"
                            "echo ready\n") +
                    GetParam().body + "\n");
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    Start(program, nullptr);
    ASSERT_TRUE(WaitForOutput("ready"));
    if (GetParam().ends) {
        EXPECT_NE(WaitForExit().kind, Ending::kStillRunning);
    }
    const std::string report = RunReport(HowItEnded("(running on)"));
    EXPECT_NE(report.find(GetParam().ending), std::string::npos) << report;
    EXPECT_NE(report.find("the game said this on its standard error"), std::string::npos) << report;
    EXPECT_NE(report.find("what the sanitizer wrote"), std::string::npos) << report;
    EXPECT_NE(report.find("log line 50."), std::string::npos) << report;
    EXPECT_NE(report.find("log line 11."), std::string::npos) << report;
    EXPECT_EQ(report.find("log line 10."), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(
    Endings, XProgramRunReport,
    ::testing::Values(RunCase{"Exited", "exit 3", true, "the program exited with status 3"},
                      RunCase{"Signalled", "kill -SEGV $$", true,
                              "crashed or was killed: signal 11"},
                      RunCase{"Running", "exec sleep 600", false, "(running on)"}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return info.param.what; });

} // namespace
