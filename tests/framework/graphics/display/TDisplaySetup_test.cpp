/*
 * Tests of TDisplaySetup, run against null platform doubles: a graphics system whose calls can be
 * made to fail, and a desktop, window and process control that record what is asked of them. The
 * fixture starts a log in a temporary folder, creates an 800×600 window at the origin and wires
 * the host callbacks to fixture fields. Tests can therefore switch activity, move time and count
 * asset releases and restores after the setup is built. Expectations read the log file, the
 * settings, the recorded message boxes, the window calls and the sleeps. A request to end the
 * process arrives as a thrown ProcessExitRequest, which ExitOf turns into a code.
 */
#include "framework/core/files/TFileSystem.h"
#include "framework/core/log/TLog.h"
#include "framework/core/settings/TSettings.h"
#include "framework/graphics/display/TDisplaySetup.h"
#include "platform/desktop/null/NullDesktop.h"
#include "platform/graphics/null/NullGraphicsSystem.h"
#include "platform/process/null/RecordingProcessControl.h"
#include "platform/window/null/NullWindow.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace platform;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class TDisplaySetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings such as "dxbroken" and "monitorfrequency" are written by the setup, so they are
        // cleared to keep one test's values from reaching the next.
        ClearSettings();
        StartLog(mFolder.Path().string().c_str());
        std::filesystem::create_directories(mFolder.Path() / "common");
        // The common data folder is where the low-video-memory test later finds display.xml.
        SetCommonDataFolder(TString((mFolder.Path() / "common").string().c_str()));
        WindowSpec spec;
        spec.width = 800;
        spec.height = 600;
        spec.x = 0;
        spec.y = 0;
        // The window starts at the corner, which is the case the windowed test expects to be
        // centred.
        ASSERT_TRUE(window.Create(spec));
        environment.system = &system;
        environment.desktop = &desktop;
        // The lambdas capture this and read the fields only when called, so a test can change
        // active or now after Make.
        host.isActive = [this] { return active; };
        host.releaseAssets = [this] { ++releases; };
        host.restoreAssets = [this] { ++restores; };
        host.now = [this] { return now; };
    }
    void TearDown() override {
        // Stops the log opened in the temporary folder, then clears the settings once more before
        // the next test.
        StartLog(nullptr);
        ClearSettings();
    }

    std::unique_ptr<TDisplaySetup> Make() {
        return std::make_unique<TDisplaySetup>(environment, &window, host);
    }
    std::string Log() const { return ReadFile(GetLogFilePath().ToStd()); }
    bool Logged(const std::string& line) const { return Log().find(line) != std::string::npos; }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> boxes;
        // Entries start with "ShowMessageBox" (14 characters) and a space at index 14. Searching
        // for a space from index 15 finds the one after the next word, and everything past it is
        // kept as the box text.
        for (const std::string& call : desktop.Calls())
            if (call.rfind("ShowMessageBox", 0) == 0)
                boxes.push_back(call.substr(call.find(' ', 15) + 1));
        return boxes;
    }
    // Runs a call that may end the process; gives the exit code, or 1 when
    // it returned.
    template <typename F> int ExitOf(F call) {
        try {
            call();
        } catch (const ProcessExitRequest& exit) {
            // The code the setup asked to exit with, which every exit case here expects to be -1.
            return exit.code;
        }
        // 1 marks "returned normally" and never matches the -1 that the exit cases expect.
        return 1;
    }

    support::TempFolder mFolder{"corvalo-display-setup-"};
    RecordingProcessControl process;
    NullGraphicsSystem system;
    NullDesktop desktop;
    NullWindow window;
    TDXContextEnvironment environment;
    TDisplayHost host;
    bool active = true;
    int releases = 0;
    int restores = 0;
    // The time the host reports; the throttling test moves it forward by hand.
    uint32_t now = 10000;
};

TEST_F(TDisplaySetupTest, SetDisplay_Windowed_MakesTheDisplayWithItsDefaultState) {
    auto setup = Make();
    // Arguments are width, height, full screen, then a flag that forces the change (see the
    // inactive test); the last two stay false throughout.
    setup->SetDisplay(800, 600, false, false, false, false);
    ASSERT_TRUE(setup->IsReady());
    EXPECT_TRUE(setup->CanPresent());
    EXPECT_TRUE(setup->IsDeviceValid());
    EXPECT_FALSE(setup->IsFullScreen());
    int w = 0, h = 0;
    bool full = true;
    setup->GetDisplayMode(w, h, full);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_FALSE(full);
    EXPECT_EQ(setup->GetDisplayDepth(), 32u);
    // Building the display released and restored the assets once each through the host callbacks.
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(GetSetting(TString("monitorfrequency")).ToStd(), "60");
    EXPECT_EQ(GetSetting(TString("dxbroken")).ToStd(), "0");
    int32_t x = 0, y = 0;
    window.GetPosition(x, y);
    // Centred on the null desktop's 1280×1024 monitor: x is (1280 − 800) / 2 = 240 and y is (1024
    // − 600) / 2 = 212.
    EXPECT_EQ(x, (1280 - 800) / 2) << "a window at the corner is centred";
    EXPECT_EQ(y, (1024 - 600) / 2);
    uint32_t value = 0;
    ASSERT_EQ(setup->GetDevice()->GetRenderState(RenderState::AlphaFunc, value), kGfxOk);
    EXPECT_EQ(value, gfx::kCmpGreaterEqual);
    ASSERT_EQ(setup->GetDevice()->GetStageState(0, StageState::MinFilter, value), kGfxOk);
    EXPECT_EQ(value, gfx::kFilterLinear);
    Material material;
    ASSERT_EQ(setup->GetDevice()->GetMaterial(material), kGfxOk);
    EXPECT_EQ(material.ambient, (GfxColor{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_TRUE(Boxes().empty());

    // The same request again only sets ready.
    setup->SetDisplay(800, 600, false, false, false, false);
    EXPECT_TRUE(setup->IsReady());
    EXPECT_EQ(releases, 1);
}

// A window that knows the frame the window manager draws round it (the
// real one) centres itself with that frame in the work area: the middle
// of the monitor, which counts no title bar, is not forced on it. One that
// does not is centred on its monitor as before.
TEST_F(TDisplaySetupTest, SetDisplay_WindowAtTheCorner_CentresItselfWhereItKnowsItsFrame) {
    // A window that centres itself is asked to do so with CentreOnDesktop and gets no SetPosition.
    // The position read back stays at the corner.
    window.SetCentresItself(true);
    window.ClearCalls();
    auto setup = Make();
    setup->SetDisplay(800, 600, false, false, false, false);
    ASSERT_TRUE(setup->IsReady());
    const std::vector<std::string> calls = window.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "CentreOnDesktop"), calls.end());
    for (const std::string& call : calls)
        EXPECT_NE(call.rfind("SetPosition", 0), 0u) << "placed over the window's own centring";
    int32_t x = -1, y = -1;
    window.GetPosition(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    // Full screen asks nothing of the kind.
    window.ClearCalls();
    setup->SetDisplay(800, 600, true, false, false, false);
    const std::vector<std::string> full = window.Calls();
    EXPECT_EQ(std::find(full.begin(), full.end(), "CentreOnDesktop"), full.end());
}

TEST_F(TDisplaySetupTest, SetDisplay_MinimisedOrInactive_ChangesNothing) {
    auto setup = Make();
    window.Show(ShowCommand::Minimize);
    setup->SetDisplay(800, 600, false, false, false, false);
    // A minimised window makes the setup sleep once for 100 and leave the display unbuilt.
    EXPECT_EQ(process.GetSleeps(), std::vector<uint32_t>{100});
    EXPECT_FALSE(setup->IsReady());
    window.Show(ShowCommand::Restore);
    // While inactive, an unforced request releases nothing; the forced call after it builds the
    // display.
    active = false;
    setup->SetDisplay(800, 600, false, false, false, false);
    EXPECT_EQ(releases, 0);
    setup->SetDisplay(800, 600, false, true, false, false);
    EXPECT_TRUE(setup->IsReady()) << "forced";
}

TEST_F(TDisplaySetupTest, SetDisplay_PalettisedDesktopFailingWindow_RunsFullScreen) {
    // A 256-colour desktop makes windowed mode impossible, so the request runs full screen and a
    // later switch to a window is refused.
    system.Config().desktopColors = 256;
    auto setup = Make();
    setup->SetDisplay(800, 600, false, false, false, false);
    EXPECT_TRUE(Logged("SetDisplay Forcing Fullscreen (PALLETTED)"));
    EXPECT_TRUE(setup->IsReady());
    EXPECT_TRUE(setup->IsFullScreen());
    EXPECT_FALSE(setup->SetFullScreen(false)) << "a window is refused on this desktop";
}

TEST_F(TDisplaySetupTest, SetDisplay_FailingFullScreen_TriesAWindowThenSaysSo) {
    auto setup = Make();
    // The first two SetDisplayMode calls fail, so full screen is given up for a window. Two boxes
    // show, in order: the incompatibility, then the switch to a window.
    system.Faults().FailCall("SetDisplayMode", 1, DDERR_UNSUPPORTEDMODE);
    system.Faults().FailCall("SetDisplayMode", 2, DDERR_UNSUPPORTEDMODE);
    setup->SetDisplay(800, 600, true, false, false, false);
    EXPECT_TRUE(setup->IsReady());
    EXPECT_FALSE(setup->IsFullScreen());
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("isn't compatible with your display"), std::string::npos);
    EXPECT_EQ(boxes[1], "Error: Failed to initialize full screen mode. Your video card is not "
                        "supported. Trying to run in a window.");
}

TEST_F(TDisplaySetupTest, SetDisplay_FailingWindow_TriesFullScreenAfterTheMessage) {
    auto setup = Make();
    // Only the first CreateDevice fails, so the fallback to full screen succeeds after one box.
    system.Faults().FailCall("CreateDevice", 1, E_FAIL);
    setup->SetDisplay(800, 600, false, false, false, false);
    EXPECT_TRUE(setup->IsReady());
    EXPECT_TRUE(setup->IsFullScreen());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Error: Failed to initialize windowed mode. Trying full screen.");
}

TEST_F(TDisplaySetupTest, SetDisplay_FallbackFailing_SaysSoOncePostsQuitAndLaterExits) {
    auto setup = Make();
    // FailFrom makes every CreateDevice call fail, so the fallback fails too. The setup shows the
    // failure box once, posts one quit message, and exits with -1 on a later forced SetDisplay.
    system.Faults().FailFrom("CreateDevice", 1, E_FAIL);
    setup->SetDisplay(800, 600, false, false, false, false);
    EXPECT_TRUE(Logged("ERROR FALLBACK FAILED"));
    EXPECT_TRUE(setup->IsFatal());
    EXPECT_FALSE(setup->IsReady());
    size_t failures = 0;
    for (const std::string& box : Boxes())
        failures += box.find("Failed to initialize window. Please try") != std::string::npos;
    EXPECT_EQ(failures, 1u);
    EXPECT_EQ(window.CountCalls("PostQuitMessage 0"), 1u);
    EXPECT_EQ(ExitOf([&] { setup->SetDisplay(640, 480, false, true, false, false); }), -1);
}

TEST_F(TDisplaySetupTest, SetDisplay_InactiveBackgroundFailure_MarksBroken) {
    auto setup = Make();
    // The window is not in the foreground and the request is forced, so the failure marks the
    // display broken and stores "dxbroken" as 1 without showing a box.
    window.SetForegroundAnswer(false);
    system.Faults().FailCall("CreateDevice", 1, E_FAIL);
    setup->SetDisplay(800, 600, false, true, false, false);
    EXPECT_TRUE(Logged("SetDisplay marking DirectX Broken: ACTIVE, BACKGROUND"));
    EXPECT_TRUE(setup->IsBroken());
    EXPECT_EQ(GetSetting(TString("dxbroken")).ToStd(), "1");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(TDisplaySetupTest, SetDisplay_TooFewColours_IsFatal) {
    // 16 colours is below the 256 the message asks for, so the very first request ends the process
    // with -1 after one box.
    system.Config().desktopColors = 16;
    auto setup = Make();
    EXPECT_EQ(ExitOf([&] { setup->SetDisplay(800, 600, true, false, false, false); }), -1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("256 color mode or higher"), std::string::npos);
    EXPECT_TRUE(setup->IsFatal());
}

TEST_F(TDisplaySetupTest, SetDisplay_HintAntialias_RetriedWithoutAndStaysOff) {
    auto setup = Make();
    // The failed first device is retried without antialiasing and succeeds in a window. The hint
    // stays off afterwards, and no box shows.
    setup->SetHintAntialias(true);
    system.Faults().FailCall("CreateDevice", 1, E_FAIL);
    setup->SetDisplay(800, 600, false, false, false, false);
    EXPECT_TRUE(setup->IsReady());
    EXPECT_FALSE(setup->IsFullScreen());
    EXPECT_FALSE(setup->GetHintAntialias());
    EXPECT_FALSE(setup->GetAntialias());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(TDisplaySetupTest, SetDisplay_ReentryFromTheSameThread_SleepsAndReturns) {
    std::unique_ptr<TDisplaySetup> setup;
    TDisplaySetup* inner = nullptr;
    int nested = 0;
    TDisplayHost reentering;
    // The release callback calls SetDisplay again while the outer call is still running. The
    // nested call is expected to sleep 50 and return, so the outer 800-wide mode stands.
    reentering.releaseAssets = [&] {
        ++nested;
        inner->SetDisplay(640, 480, false, true, false, false);
    };
    setup = std::make_unique<TDisplaySetup>(environment, &window, reentering);
    inner = setup.get();
    setup->SetDisplay(800, 600, false, false, false, false);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(process.GetSleeps(), std::vector<uint32_t>{50});
    EXPECT_TRUE(setup->IsReady());
    int w = 0, h = 0;
    bool full = false;
    setup->GetDisplayMode(w, h, full);
    EXPECT_EQ(w, 800);
}

TEST_F(TDisplaySetupTest, Restore_EarlyLoss_RebuildsAndLaterLossRestoresSurfaces) {
    auto setup = Make();
    setup->SetDisplay(800, 600, false, false, false, false);
    // CreateDevice count after the first build, used to tell a rebuild from a surface restore.
    const uint32_t created = system.Faults().Calls("CreateDevice");
    // No frames have been counted as working yet, so Restore falls back to a full SetDisplay and
    // one more device is created.
    setup->Restore();
    EXPECT_TRUE(
        Logged("TPlatformData::Restore: Working count too small (0). Calling SetDisplay()"));
    EXPECT_EQ(system.Faults().Calls("CreateDevice"), created + 1);
    EXPECT_TRUE(setup->IsReady());

    // Three working frames move Restore onto the lighter path: RestoreAllSurfaces, one restore
    // callback and a working count reset to 0, with no new device.
    for (int frame = 0; frame < 3; ++frame)
        setup->CountWorkingFrame();
    setup->MarkBroken();
    EXPECT_FALSE(setup->IsDeviceValid());
    const int restoresBefore = restores;
    setup->Restore();
    EXPECT_EQ(system.Faults().Calls("RestoreAllSurfaces"), 1u);
    EXPECT_EQ(system.Faults().Calls("CreateDevice"), created + 1) << "not rebuilt";
    EXPECT_TRUE(setup->IsDeviceValid());
    EXPECT_EQ(restores, restoresBefore + 1);
    EXPECT_EQ(setup->GetWorkingCount(), 0u);
}

TEST_F(TDisplaySetupTest, Restore_NoExclusiveMode_RetakesItThenRebuilds) {
    auto setup = Make();
    setup->SetDisplay(800, 600, true, false, false, false);
    ASSERT_TRUE(setup->IsFullScreen());
    // The first test of the cooperative level fails with no exclusive mode. Restore is expected to
    // set the level more than once, sleep 100 once and rebuild.
    system.Faults().FailCall("TestCooperativeLevel", 1, DDERR_NOEXCLUSIVEMODE);
    const uint32_t coop = system.Faults().Calls("SetCooperativeLevel");
    setup->Restore();
    EXPECT_GT(system.Faults().Calls("SetCooperativeLevel"), coop + 1);
    EXPECT_TRUE(Logged("Restore: Test Cooperative level failed. Calling SetDisplay"));
    EXPECT_EQ(process.GetSleeps(), std::vector<uint32_t>{100});
    EXPECT_TRUE(setup->IsReady());
}

TEST_F(TDisplaySetupTest, Restore_InactiveWithFailingTest_ReturnsAndStaysBroken) {
    auto setup = Make();
    setup->SetDisplay(800, 600, true, false, false, false);
    setup->MarkBroken();
    // When inactive, Restore returns straight after the failed test, without sleeping, and the
    // display stays broken.
    active = false;
    system.Faults().FailCall("TestCooperativeLevel", 1, DDERR_NOEXCLUSIVEMODE);
    setup->Restore();
    EXPECT_TRUE(setup->IsBroken());
    EXPECT_TRUE(process.GetSleeps().empty());
}

TEST_F(TDisplaySetupTest, Restore_GivesUpAfterFiveWaits) {
    auto setup = Make();
    setup->SetDisplay(800, 600, true, false, false, false);
    // Both calls fail every time, so Restore waits five times for 100 each and then stops.
    system.Faults().FailFrom("TestCooperativeLevel", 1, DDERR_NOEXCLUSIVEMODE);
    system.Faults().FailFrom("SetCooperativeLevel", 1, DDERR_NOEXCLUSIVEMODE);
    setup->Restore();
    EXPECT_EQ(process.GetSleeps(), std::vector<uint32_t>(5, 100));
}

TEST_F(TDisplaySetupTest, OutOfVideoMemory_OncePerRun_WritesTheFileReadAtTheNextStart) {
    auto setup = Make();
    setup->SetDisplay(800, 600, false, false, false, false);
    // Marks the video card as low-memory and the display as broken, logs it and writes
    // LowMemoryVideo="1" into display.xml. The second call at 485 adds no log line, since the
    // first and last occurrences are the same one.
    setup->OnOutOfVideoMemory();
    EXPECT_TRUE(setup->IsLowMemoryVideo());
    EXPECT_TRUE(setup->IsBroken());
    EXPECT_TRUE(Logged("OutOfVideoMemory triggered!"));
    const std::string file = (mFolder.Path() / "common" / "display.xml").string();
    const std::string written = ReadFile(file);
    EXPECT_NE(written.find("<Settings"), std::string::npos) << written;
    EXPECT_NE(written.find("LowMemoryVideo=\"1\""), std::string::npos) << written;
    setup->OnOutOfVideoMemory();
    EXPECT_EQ(Log().find("OutOfVideoMemory triggered!"),
              Log().rfind("OutOfVideoMemory triggered!"));

    // The next set-up says why, and runs 16-bit full screen.
    setup->Restore();
    EXPECT_TRUE(setup->IsFullScreen());
    EXPECT_EQ(setup->GetDisplayDepth(), 16u);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().rfind("Reconfiguring: Your video card", 0), 0u);

    // A new setup reads display.xml at construction; with pqGiven set it skips the file and stays
    // off.
    auto next = Make();
    EXPECT_TRUE(next->IsLowMemoryVideo());
    EXPECT_TRUE(Logged("Low memory video card setting enabled!"));
    environment.pqGiven = true;
    EXPECT_FALSE(Make()->IsLowMemoryVideo()) << "-pq= does not read the file";
}

TEST_F(TDisplaySetupTest, MarkBrokenThrottled_WaitsAQuarterSecond) {
    auto setup = Make();
    // SetDisplay clears the broken mark set just before it.
    setup->MarkBroken();
    setup->SetDisplay(800, 600, false, false, false, false);
    EXPECT_FALSE(setup->IsBroken());
    now += 100;
    // 100 later the throttled mark does nothing, and at 300 it takes effect; the quarter second in
    // the test's name lies between the two.
    setup->MarkBrokenThrottled();
    EXPECT_FALSE(setup->IsBroken());
    now += 200;
    setup->MarkBrokenThrottled();
    EXPECT_TRUE(setup->IsBroken());
}

} // namespace

namespace {

TEST_F(TDisplaySetupTest, SetDisplay_PortalMode_StaysInAWindowAndQuiet) {
    // In portal mode a full-screen request still gives a window.
    host.portal = [] { return true; };
    auto setup = Make();
    setup->SetDisplay(800, 600, true, false, false, false);
    ASSERT_TRUE(setup->IsReady());
    EXPECT_FALSE(setup->IsFullScreen()) << "full screen was asked for";
    // A failing window in portal mode shows no box.
    system.Faults().FailFrom("CreateSurface", 1, E_FAIL);
    // Clears the recorded boxes so Boxes sees only the failing portal build.
    desktop.ClearCalls();
    setup->SetDisplay(800, 600, false, true, false, false);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(TDisplaySetupTest, SetDisplay_HostGone_LogsAndEnds) {
    // A hosted window whose external parent no longer exists logs the loss and ends the process
    // with -1 before the display is ready.
    environment.externalParent = true;
    host.placeInHost = [] { return true; };
    host.externalParentExists = [] { return false; };
    auto setup = Make();
    EXPECT_EQ(ExitOf([&] { setup->SetDisplay(800, 600, false, false, false, false); }), -1);
    EXPECT_TRUE(Logged("Error: mExternalWindowParent is lost, exiting!"));
    EXPECT_FALSE(setup->IsReady());
}

TEST_F(TDisplaySetupTest, SetDisplay_InAHost_WindowGoesToTheCornerAndIsClippedTo) {
    environment.externalParent = true;
    environment.hosted = true;
    host.placeInHost = [] { return true; };
    host.externalParentExists = [] { return true; };
    // Starts away from the corner so the check below shows the hosted setup moved the window to
    // (0, 0).
    window.SetPosition(300, 200);
    auto setup = Make();
    setup->SetDisplay(800, 600, false, false, false, false);
    ASSERT_TRUE(setup->IsReady());
    int32_t x = -1, y = -1;
    window.GetPosition(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(TDisplaySetupTest, SetDisplay_PresentsAgainAndSetsTheDefaultCursorOnce) {
    bool represent = false;
    int defaultCursors = 0;
    // The first build only sets the cursor. The second, forced build with representFrame true
    // presents again, which adds Blt calls, but does not set the cursor a second time.
    host.representFrame = [&] { return represent; };
    host.defaultCursor = [&] { ++defaultCursors; };
    auto setup = Make();
    setup->SetDisplay(800, 600, false, false, false, false);
    ASSERT_TRUE(setup->IsReady());
    EXPECT_EQ(defaultCursors, 1);
    const uint32_t presents = system.Faults().Calls("Blt");
    represent = true;
    setup->SetDisplay(800, 600, false, true, false, false);
    ASSERT_TRUE(setup->IsReady());
    EXPECT_GT(system.Faults().Calls("Blt"), presents) << "the frame was presented again";
    EXPECT_EQ(defaultCursors, 1) << "only once in the process";
}

} // namespace

namespace {

TEST_F(TDisplaySetupTest, HasDeviceAndSurfaces_FollowsTheDisplayWithoutMarkingIt) {
    auto setup = Make();
    // Asking before any display exists answers false and marks nothing. The answer turns true
    // after SetDisplay and false again once the context releases the display.
    EXPECT_FALSE(setup->HasDeviceAndSurfaces());
    EXPECT_FALSE(setup->IsBroken()) << "asking marks nothing";
    setup->SetDisplay(800, 600, false, false, false, false);
    EXPECT_TRUE(setup->HasDeviceAndSurfaces());
    setup->GetContext().ReleaseDisplay();
    EXPECT_FALSE(setup->HasDeviceAndSurfaces());
}

} // namespace
