// The story and menu screens in the game's own window on a real X server,
// started by ctest under xvfb-run (tests/platform/run_under_xvfb.sh): a
// program folder lays the check's start-up script over the build's assets;
// it opens the intro, the achievement board and the credits in turn and
// prints each screen that opens and closes. xdotool is the player and
// ImageMagick's import takes the window's pictures into the build's
// "screen-frames" folder, to be looked at. The game runs with the
// sanitizers of the test build; what they report fails the check.

#include "support/XPicture.h"
#include "support/XProgram.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace support;

class ScreensWindow : public XProgramFixture {
protected:
    void SetUp() override {
        XProgramFixture::SetUp();
        if (IsSkipped())
            return;
        UseGameEnvironment();
        std::filesystem::create_directories(kFrames);
        const std::string folder = (mRoot.Path() / "game").string();
        ASSERT_EQ(RunProgram({"sh", CORVALO_TEST_DATA "/screens/layout.sh", folder, CORVALO_PROGRAM,
                              CORVALO_BINARY_DIR "/assets"}),
                  0);
        Start(folder + "/corvalo", nullptr);
        mWindow = FindWindow("^Corvalo$");
        ASSERT_FALSE(mWindow.empty());
        ASSERT_EQ(Xdotool({"windowfocus", "--sync", mWindow}), 0);
    }

    void Capture(const std::string& name) {
        const std::string path = kFrames + "/" + name + ".png";
        EXPECT_EQ(RunProgram({"import", "-window", mWindow, path}), 0) << path;
    }

    void MoveTo(int x, int y) {
        ASSERT_EQ(Xdotool({"mousemove", "--window", mWindow, "--sync", std::to_string(x),
                           std::to_string(y)}),
                  0);
    }

    void ClickAt(int x, int y) {
        MoveTo(x, y);
        ASSERT_EQ(Xdotool({"click", "1"}), 0);
    }

    void Key(const char* key) { ASSERT_EQ(Xdotool({"key", "--window", mWindow, key}), 0); }

    // The mean red, green and blue (0 to 1) of a box of a captured frame.
    std::vector<double> MeanColour(const std::string& name, int x, int y, int w, int h) {
        return MeanColourIn(kFrames + "/" + name + ".png", x, y, w, h);
    }


    // Captures until the box's colour passes the test, within the one
    // limit; before each capture `before` runs (a pointer nudged).
    template <typename Test, typename Before>
    bool CaptureUntil(const std::string& name, int x, int y, int w, int h, Test test,
                      Before before) {
        const auto start = XClock::now();
        while (XClock::now() - start < kXOutputWait) {
            before();
            Capture(name);
            if (test(MeanColour(name, x, y, w, h)))
                return true;
        }
        return false;
    }

    // Whether the tip's light plate stands under the first medal: the
    // pointer is moved onto the medal (a pixel aside each time, so that it
    // moves) until the plate shows.
    bool ShowsTipOfFirstMedal() {
        int step = 0;
        return CaptureUntil(
            "achievements-tip", 20, 236, 140, 24,
            [](const std::vector<double>& plate) { return plate[0] + plate[1] + plate[2] > 2.4; },
            [&] { MoveTo(92 + ++step % 2, 192); });
    }

    static constexpr const char* kIntroStop = "Cut-scene \"intro\" waits at a stop";

    const std::string kFrames = CORVALO_BINARY_DIR "/screen-frames";
    std::string mWindow;
};

TEST_F(ScreensWindow, IntroAchievementsAndCreditsOpenAndLeaveAsAPlayerWould) {
    // The intro waits at its first stop; Space goes on to the next, so
    // does Continue, and Skip ends it.
    ASSERT_TRUE(WaitForOutput("open scripts/cutscene.lua")) << Output() << Errors();
    ASSERT_TRUE(WaitForLog(kIntroStop)) << Log();
    Capture("intro-first-stop");
    Key("space");
    ASSERT_TRUE(WaitForLog(kIntroStop, 2)) << Log();
    Capture("intro-after-space");
    ClickAt(512, 684);
    ASSERT_TRUE(WaitForLog(kIntroStop, 3)) << Log();
    Capture("intro-after-continue");
    EXPECT_EQ(Output().find("closed scripts/cutscene.lua"), std::string::npos) << Output();
    ClickAt(920, 724);
    ASSERT_TRUE(WaitForOutput("closed scripts/cutscene.lua")) << Output() << Errors();

    // The board opens through black; a medal under the pointer gets its
    // tip below it; Back fades the board away.
    ASSERT_TRUE(WaitForOutput("open scripts/achievement.lua")) << Output() << Errors();
    ASSERT_TRUE(WaitForLog("Screen takes clicks: scripts/achievement.lua")) << Log();
    EXPECT_TRUE(ShowsTipOfFirstMedal()) << "no tip in " << kFrames << "/achievements-tip.png";
    ClickAt(512, 708);
    ASSERT_TRUE(WaitForOutput("closed scripts/achievement.lua")) << Output() << Errors();

    // The credits come through black and scroll; Back fades them away.
    ASSERT_TRUE(WaitForOutput("open scripts/credits.lua")) << Output() << Errors();
    ASSERT_TRUE(WaitForLog("Screen takes clicks: scripts/credits.lua")) << Log();
    Capture("credits-early");
    const std::vector<double> early = MeanColour("credits-early", 0, 100, 1024, 500);
    EXPECT_TRUE(CaptureUntil(
        "credits-later", 0, 100, 1024, 500,
        [&](const std::vector<double>& now) {
            return std::abs(now[0] - early[0]) + std::abs(now[1] - early[1]) +
                       std::abs(now[2] - early[2]) >
                   0.01;
        },
        [] {}))
        << "the credits do not scroll";
    ClickAt(512, 714);
    ASSERT_TRUE(WaitForOutput("closed scripts/credits.lua")) << Output() << Errors();
    ASSERT_TRUE(WaitForOutput("open scripts/cutscene.lua")) << Output() << Errors();

    const Ending ending = CloseAndAnswerYes();
    EXPECT_TRUE(ending.ExitedWith(0)) << ending.Describe() << "\n" << Output() << Errors();
    const std::string errors = Errors();
    EXPECT_EQ(errors.find("AddressSanitizer"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
    const std::string log = Log();
    EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
}

} // namespace
