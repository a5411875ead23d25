// One signal ends the game, however busy it is: the real program in its
// window on a real X server (tests/platform/run_under_xvfb.sh), hosted by
// a page (support/PortalPage.h), so that the start-up script's
// "CheckHostRequests" runs after every event. Each case lays a line over
// the build's start-up script that makes that function slow: busy for
// 0.4 s each time (longer than the wake timer's period, so a window
// message always waits). Once the page has heard the session start, one
// SIGTERM, or two that come together (1 ms apart, or at once as GNU
// `timeout` sends them to the program and then its group, or a second
// one up to 0.4 s later, as the shut down runs), must end the
// game with exit 0 through its orderly quit: its shut down runs to its
// end (the platform deleted, in the trace of its steps) and the signal
// watcher's last resort says nothing.

#include "support/PortalPage.h"
#include "support/XGameWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace support;

struct SignalCase {
    const char* name;
    const char* portal; // the page's kind
    // Wraps the start-up script's CheckHostRequests as it is defined.
    std::string wrapper;
    int limitMs; // the scripts' run limit
    int signals = 1;
    int apartMs = 0;
};

// Every assignment of CheckHostRequests gets the wrapper's body first.
std::string Wrap(const std::string& body) {
    return "setmetatable(_G, {__newindex = function(t, k, v) if k == 'CheckHostRequests' then "
           "local f = v v = function() " +
           body + " return f() end end rawset(t, k, v) end})";
}

// Busy for 400 ms by the framework's clock.
const char kBusy[] = "local s = GetTimer() while GetTimer() - s < 400 do end";

const SignalCase kCases[] = {
    {"BusyQuarrow", "-quarrow", Wrap(kBusy), 4900},
    {"BusyMsn", "-msn", Wrap(kBusy), 4900},
    {"BusyQuarrowTwoSigtermsOneMsApart", "-quarrow", Wrap(kBusy), 4900, 2, 1},
    {"BusyMsnTwoSigtermsAtOnce", "-msn", Wrap(kBusy), 4900, 2, 0},
    // The second of the request as the shut down runs, or at its very end:
    // the game still ends with 0, never at the signal.
    {"BusyQuarrowTwoSigterms100MsApart", "-quarrow", Wrap(kBusy), 4900, 2, 100},
    {"BusyQuarrowTwoSigterms150MsApart", "-quarrow", Wrap(kBusy), 4900, 2, 150},
    {"BusyMsnTwoSigterms200MsApart", "-msn", Wrap(kBusy), 4900, 2, 200},
    {"BusyQuarrowTwoSigterms400MsApart", "-quarrow", Wrap(kBusy), 4900, 2, 400},
};

// What the signal watcher's last resort writes (to standard error, as a
// hosted run keeps no log).
const char* const kLastResortLines[] = {"it ends once its saves are written",
                                        "The saves are written; the game ends",
                                        "Some saves could not be written"};

class SignalQuit : public XGameWindow, public ::testing::WithParamInterface<SignalCase> {
protected:
    SignalQuit() : XGameWindow(CORVALO_BINARY_DIR "/signal-frames") {}

    void SetUp() override {
        XGameWindow::SetUp();
        if (IsSkipped())
            return;
        LayOut();
        const std::string assets = Folder() + "/assets";
        std::ofstream(assets + "/settings.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n  <locale>en</locale>\n"
            << "  <scriptrunlimit>" << GetParam().limitMs << "</scriptrunlimit>\n</settings>\n";
        const std::string startup = ReadWholeFile(assets + "/scripts/main.lua");
        std::ofstream(assets + "/scripts/main.lua") << GetParam().wrapper << "\n" << startup;
        // The program's start-up and shut-down steps, for the orderly
        // quit's end.
        mTrace = Folder() + "/steps.txt";
        setenv("CORVALO_STARTUP_TRACE", mTrace.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("CORVALO_STARTUP_TRACE");
        XGameWindow::TearDown();
    }

    std::string mTrace;
};

TEST_P(SignalQuit, SigtermsEndTheBusyHostedGameThroughItsOrderlyQuit) {
    const SignalCase& c = GetParam();
    PortalPage page;
    Launch({c.portal, page.WindowSwitch()});
    page.ForgetGameEnd();
    // The game's loop runs, a slow pass after each event: the page hears
    // the session's start half a second after the first pass (an msn page
    // hears the load before it, and answers each, as the game waits).
    const bool msn = std::string(c.portal) == "-msn";
    for (const char* text : {"LoadBroadcast(", "SessionReady("}) {
        if (!msn && std::string(text) == "LoadBroadcast(")
            continue;
        for (const XClock::time_point start = XClock::now(); page.Count(text) == 0;) {
            ASSERT_LT(XClock::now() - start, kXOutputWait) << "no " << text << "\n" << Errors();
            Wait(50);
            page.Gather();
        }
        if (msn)
            page.Code(5);
    }
    ASSERT_EQ(Errors().find("The screen script ended"), std::string::npos) << Errors();
    ASSERT_EQ(kill(mChild, SIGTERM), 0);
    const XClock::time_point signalled = XClock::now();
    for (int k = 1; k < c.signals; ++k) {
        if (c.apartMs > 0)
            Wait(c.apartMs);
        ASSERT_EQ(kill(mChild, SIGTERM), 0);
    }
    // The game ends within about a second and one script step; this
    // limit only fails a game that the signal did not end.
    const Ending ending = WaitForExit(std::chrono::seconds(30));
    EXPECT_TRUE(ending.ExitedWith(0)) << ending.Describe() << "\n" << Errors();
    // Through the orderly quit: not the watcher's last resort (which also
    // ends with 0, after its bound).
    for (const char* line : kLastResortLines)
        EXPECT_EQ(Errors().find(line), std::string::npos) << Errors();
    const std::string steps = ReadWholeFile(mTrace);
    EXPECT_NE(steps.find(" application deleted"), std::string::npos) << steps;
    EXPECT_NE(steps.find(" platform deleted"), std::string::npos) << steps;
    std::printf("The game ended %.2f s after the signal\n",
                std::chrono::duration<double>(XClock::now() - signalled).count());
    CheckSanitizersQuiet();
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalQuit, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
