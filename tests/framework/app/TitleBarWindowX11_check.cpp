// The game's window on a desktop whose window manager draws a title bar
// and a frame round it: started by ctest on a 1280 x 800 screen with
// openbox managing it (tests/platform/run_under_xvfb.sh with
// CORVALO_XVFB_SCREEN and CORVALO_XVFB_WM). The window manager tells the
// frame it draws only once it has framed the window, and a full-screen
// window has none: the window and its frame must stand centred in the work
// area after Alt+Enter, each time, and when the game starts in a window.
// The screen's pictures go to the build's "titlebar-frames" folder, to be
// looked at.

#include "support/XProgram.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace support;

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
};

std::string Describe(const Box& box) {
    std::ostringstream text;
    text << box.width << "x" << box.height << " at (" << box.x << "," << box.y << ")";
    return text.str();
}

// The four numbers of a CARDINAL property as xprop prints it; false when
// the property is not there.
bool ReadFour(const std::string& said, int (&values)[4]) {
    std::smatch m;
    if (!std::regex_search(said, m, std::regex("= (-?\\d+), (-?\\d+), (-?\\d+), (-?\\d+)")))
        return false;
    for (int i = 0; i < 4; ++i)
        values[i] = std::stoi(m[i + 1]);
    return true;
}

class TitleBarWindow : public XProgramFixture {
protected:
    void SetUp() override {
        XProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        UseGameEnvironment();
        std::filesystem::create_directories(kFrames);
        ASSERT_EQ(RunProgram({"sh", CORVALO_TEST_DATA "/pointer/layout.sh", Folder(),
                              CORVALO_PROGRAM, CORVALO_BINARY_DIR "/assets"}),
                  0);
    }

    std::string Folder() const { return (mRoot.Path() / "game").string(); }

    // Where the window manager has put the window, as the X server has it.
    struct Placement {
        Box inside;          // the game's window, in root pixels
        bool framed = false; // the manager has told its frame
        int left = 0, right = 0, top = 0, bottom = 0;
        Box Outside() const {
            return {inside.x - left, inside.y - top, inside.width + left + right,
                    inside.height + top + bottom};
        }
        std::string Text() const {
            std::ostringstream text;
            text << "window " << Describe(inside);
            if (framed)
                text << ", frame (left " << left << ", right " << right << ", top " << top
                     << ", bottom " << bottom << ") " << Describe(Outside());
            else
                text << ", no frame told";
            return text.str();
        }
    };
    Placement ReadPlacement() const {
        Placement p;
        std::string said;
        RunProgram({"xwininfo", "-id", mWindow}, &said);
        std::smatch m;
        const auto number = [&](const char* label) {
            return std::regex_search(said, m, std::regex(std::string(label) + ":\\s+(-?\\d+)"))
                       ? std::stoi(m[1])
                       : -1;
        };
        p.inside = {number("Absolute upper-left X"), number("Absolute upper-left Y"),
                    number("Width"), number("Height")};
        RunProgram({"xprop", "-id", mWindow, "_NET_FRAME_EXTENTS"}, &said);
        int edges[4] = {};
        if (ReadFour(said, edges)) {
            p.framed = true;
            p.left = edges[0], p.right = edges[1], p.top = edges[2], p.bottom = edges[3];
        }
        return p;
    }
    // The desktop less the panels, as the window manager says.
    Box WorkArea() const {
        std::string said;
        RunProgram({"xprop", "-root", "_NET_WORKAREA"}, &said);
        int area[4] = {};
        EXPECT_TRUE(ReadFour(said, area)) << "no work area on the root window: " << said;
        return {area[0], area[1], area[2], area[3]};
    }

    // Waits until the placement holds; the placement last read.
    template <typename Condition> Placement WaitForPlacement(Condition condition) const {
        const XClock::time_point deadline = XClock::now() + kXOutputWait;
        Placement p = ReadPlacement();
        while (!condition(p) && XClock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            p = ReadPlacement();
        }
        return p;
    }

    // The game's 1024 x 768 window, framed, with the frame centred in the
    // work area.
    static Box CentredFrame(const Box& area, const Placement& p) {
        const Box outside = p.Outside();
        return {area.x + (area.width - outside.width) / 2,
                area.y + (area.height - outside.height) / 2, outside.width, outside.height};
    }
    void ExpectCentredWindow(const std::string& when) {
        const Box area = WorkArea();
        const Placement p = WaitForPlacement([&](const Placement& now) {
            return now.inside.width == 1024 && now.inside.height == 768 && now.framed &&
                   now.top > 0 && now.Outside() == CentredFrame(area, now);
        });
        EXPECT_EQ(p.inside.width, 1024) << when << ": " << p.Text();
        EXPECT_EQ(p.inside.height, 768) << when << ": " << p.Text();
        ASSERT_TRUE(p.framed) << when << ": the window manager told no frame: " << p.Text();
        EXPECT_GT(p.top, 0) << when << ": no title bar: " << p.Text();
        const Box outside = p.Outside();
        EXPECT_EQ(outside, CentredFrame(area, p))
            << when << ": the frame is not centred in the work area " << Describe(area) << ": "
            << p.Text() << "\n"
            << Log();
        EXPECT_GE(outside.y, area.y) << when << ": the title bar is above the work area";
        EXPECT_LE(outside.y + outside.height, area.y + area.height)
            << when << ": the frame's bottom is below the work area";
    }
    void ExpectFullScreen(const std::string& when) {
        const Placement p = WaitForPlacement([](const Placement& now) {
            return now.inside == Box{0, 0, 1280, 800};
        });
        EXPECT_EQ(p.inside, (Box{0, 0, 1280, 800})) << when << ": " << p.Text();
    }

    void Launch() {
        Start(Folder() + "/corvalo", nullptr);
        mWindow = FindWindow("^Corvalo$");
        ASSERT_FALSE(mWindow.empty()) << Output() << Errors();
        ASSERT_TRUE(WaitForOutput("open scripts/register.lua")) << Output() << Errors();
    }
    // Alt+Enter to the game's window, once it has the keyboard.
    void AltEnter() {
        ASSERT_EQ(Xdotool({"windowactivate", "--sync", mWindow}), 0);
        ASSERT_EQ(Xdotool({"key", "--window", mWindow, "alt+Return"}), 0);
    }

    // The screen's picture as the frames folder's NAME.png, once it shows
    // the game's picture (a window that was just made is black and white
    // for a while: the colours' mean saturation is all but none).
    void Capture(const std::string& name) {
        const std::string path = kFrames + "/" + name + ".png";
        const XClock::time_point deadline = XClock::now() + kXOutputWait;
        do {
            ASSERT_EQ(RunProgram({"import", "-window", "root", path}), 0) << path;
            std::string saturation;
            RunProgram({"convert", path, "-colorspace", "HSL", "-channel", "G", "-separate",
                        "-format", "%[fx:mean]", "info:"},
                       &saturation);
            if (std::atof(saturation.c_str()) > 0.15)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (XClock::now() < deadline);
        ADD_FAILURE() << "the screen shows no picture of the game: " << path;
    }

    void Quit() {
        const Ending ending = CloseAndAnswerYes();
        EXPECT_TRUE(ending.ExitedWith(0)) << ending.Describe() << "\n" << Output() << Errors();
        const std::string errors = Errors();
        EXPECT_EQ(errors.find("AddressSanitizer"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
    }

    const std::string kFrames = CORVALO_BINARY_DIR "/titlebar-frames";
    std::string mWindow;
};

TEST_F(TitleBarWindow, TheFramedWindowStandsCentredInTheWorkAreaAfterAltEnterAndAtStart) {
    std::string said;
    ASSERT_EQ(RunProgram({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, &said), 0);
    ASSERT_NE(said.find("window id"), std::string::npos)
        << "no window manager on the display (CORVALO_XVFB_WM): " << said;

    // A fresh profile starts full screen.
    Launch();
    ExpectFullScreen("a fresh profile's start");
    Capture("full-screen-start");

    // Alt+Enter: a window, framed, in the middle of the work area; full
    // screen and back again, the same.
    AltEnter();
    ExpectCentredWindow("the first Alt+Enter");
    Capture("window-after-alt-enter");
    AltEnter();
    ExpectFullScreen("the second Alt+Enter");
    Capture("full-screen-again");
    AltEnter();
    ExpectCentredWindow("the third Alt+Enter");
    Quit();

    // The game keeps the window it was left in: the next start is in a
    // window, centred as well.
    Launch();
    ExpectCentredWindow("a start in a window");
    Capture("window-at-start");
    AltEnter();
    ExpectFullScreen("Alt+Enter from a start in a window");
    AltEnter();
    ExpectCentredWindow("back from full screen after a start in a window");
    Quit();
}

} // namespace
