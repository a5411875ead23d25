// The main window: its creation, every row of its window procedure, the
// visibility and activation rules, and the desktop services, on the
// recording window and desktop; hosted cases talk to a host socket.

#include "PumpFixture.h"

#include "framework/app/TMainWindow.h"
#include "framework/core/files/TFileSystem.h"
#include "framework/graphics/TTexture.h"
#include "framework/graphics/vector/TNbMiniVecDraw.h"
#include "framework/host/TGameState.h"
#include "framework/host/TGameStateHandler.h"
#include "framework/sound/manager/TSoundManager.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/script/TWindowScript.h"
#include "platform/desktop/SystemCursor.h"
#include "platform/host/HostChannel.h"
#include "platform/window/VirtualKeys.h"
#include "support/PlatformLogLines.h"

#include <png.h>
#include <sys/socket.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

using namespace platform;

namespace {

// Walks every code from -2 to 21. Codes 4 and 9 through 18 come back as 0, so the mouse cannot
// start what they ask for. Every other code comes back unchanged: 3 gives 3, 12 gives 0, and 8 and
// 19 give themselves.
TEST(MainWindowRules, FilterHitTest_NoResizingOrMaximisingByMouse) {
    // The range runs one step past each edge of the blocked span (3 and 5 around 4, 8 and 19
    // around 9 to 18), so an off-by-one in either bound fails here.
    for (intptr_t code = -2; code <= 21; ++code) {
        bool blocked = code == 4 || (code >= 9 && code <= 18);
        EXPECT_EQ(FilterHitTest(code), blocked ? 0 : code) << code;
    }
}

// The first call the recording window notes must be the 480 by 360 creation with the Nimbrel
// caption. The window's id, 1, must reach both the setting (as the text "1") and the platform's
// mMainWindow, and the window must be brought to the foreground exactly once.
TEST_F(AppFixture, CreateMainWindow_NimbrelAt480By360WithItsId) {
    BuildApplication();
    ASSERT_TRUE(mApplication->CreateMainWindow());
    std::vector<std::string> calls = mWindow->Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "Create Nimbrel 480x360");
    EXPECT_STREQ(GetSetting(kSettingHwnd).CStr(), "1");
    EXPECT_EQ(mApplication->GetPlatform()->mMainWindow, 1u);
    EXPECT_EQ(mWindow->CountCalls("SetForeground"), 1u);
    EXPECT_EQ(mWindow->Caption(), "Nimbrel");
}

// A socket pair stands in for the host. One end goes to the platform's host channel and is also
// set as mExternalParent. With mHosted set, the creation call carries the "hosted" mark.
TEST_F(AppFixture, CreateMainWindow_HostedWindowHasNoFrame) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    TPlatform* platform = BuildPlatform();
    ASSERT_TRUE(platform->GetHostChannel().Attach(ends[0]));
    platform->mExternalParent = static_cast<uintptr_t>(ends[0]);
    platform->mHosted = 1;
    ASSERT_TRUE(platform->CreateMainWindow());
    EXPECT_EQ(mWindow->Calls().front(), "Create Nimbrel 480x360 hosted");
    // Only the test's own end is closed here; the other end was handed to the platform's channel.
    close(ends[1]);
}

// With both mHosted and mAxTest set, the window is not made frameless-only: its client area is
// sized to 480 by 360 once and it is shown once.
TEST_F(AppFixture, CreateMainWindow_AxTestKeepsTheClientAreaAndShowsIt) {
    TPlatform* platform = BuildPlatform("--axtest");
    platform->mHosted = 1;
    platform->mAxTest = 1;
    ASSERT_TRUE(platform->CreateMainWindow());
    EXPECT_EQ(mWindow->CountCalls("SetClientSize 480x360"), 1u);
    EXPECT_EQ(mWindow->CountCalls("Show Show"), 1u);
}

TEST_F(AppFixture, CreateMainWindow_FailureIsReported) {
    TPlatform* platform = BuildPlatform();
    // The next creation fails with the reason "no display". The check below expects that reason to
    // appear after the fixed prefix in the log line.
    mWindow->FailNextCreate("no display");
    EXPECT_FALSE(platform->CreateMainWindow());
    // After a failed creation the platform reports no main window, so later code cannot act on a
    // window that never existed.
    EXPECT_FALSE(platform->HasMainWindow());
    std::string log = ReadFile((UserFolder() / "logfile.txt").string());
    EXPECT_NE(log.find("Cannot create the main window: no display"), std::string::npos) << log;
}

// A fixture whose platform already has its main window from PumpFixture. Tests call the window
// procedure directly, bypassing the pump.
class MainWindow : public PumpFixture {
protected:
    // Builds a message with only the kind and the two parameters set, and returns what the window
    // procedure answers. The "result" column of the table below compares against this value.
    intptr_t Send(uint32_t kind, uintptr_t wParam = 0, intptr_t lParam = 0) {
        WindowMessage message;
        message.message = kind;
        message.wParam = wParam;
        message.lParam = lParam;
        return mPlatformObject->WindowProcedure(message);
    }
};

// The rows run in table order against one platform, so each row sees the state the rows above left
// behind. For example, "size restored" checks that the pending flag set by "size minimised" is
// back to 0, and "app activated" undoes "app deactivated".
TEST_F(MainWindow, WindowProcedure_EveryRow) {
    TPlatform* p = mPlatformObject;
    // The sound manager is started here so that the size and activation rows can check that sound
    // is turned off and back on.
    mApplication->InitSoundManager();
    TSoundManager* sound = mApplication->GetSoundManager();
    TWindowManager* manager = mApplication->GetWindowManager();
    struct Case {
        const char* name;
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
        // The value WindowProcedure must return for the row. The check then runs on the state
        // afterwards.
        intptr_t result;
        std::function<void()> check;
    } cases[] = {
        {"destroy posts quit", kWmDestroy, 0, 0, 0, [&] { EXPECT_TRUE(p->IsQuitPosted()); }},
        {"size minimised", kWmSize, kSizeMinimized, 0, 0,
         [&] {
             // Minimising makes the window not visible, leaves a minimise/restore event pending
             // and turns sound off.
             EXPECT_EQ(p->mVisible, 0);
             EXPECT_EQ(p->mMinimizeRestorePending, 1);
             EXPECT_FALSE(sound->IsEnabled());
         }},
        {"size restored", kWmSize, kSizeRestored, 0, 0,
         [&] {
             // Restoring clears the pending flag the row above set and turns sound back on.
             EXPECT_EQ(p->mVisible, 1);
             EXPECT_EQ(p->mMinimizeRestorePending, 0);
             EXPECT_TRUE(sound->IsEnabled());
         }},
        {"size maximised (visible already)", kWmSize, kSizeMaximized, 0, 0,
         [&] { EXPECT_EQ(p->mMinimizeRestorePending, 0); }},
        {"paint", kWmPaint, 0, 0, 0,
         [&] {
             // A paint request only marks a paint as pending and the window manager as dirty;
             // drawing happens later.
             EXPECT_EQ(p->mPaintPending, 1);
             EXPECT_TRUE(manager->IsDirty());
         }},
        {"close", kWmClose, 0, 0, 0,
         [&] {
             // Closing only marks a close as pending. The window must still exist, so the game can
             // ask before it ends.
             EXPECT_TRUE(p->mQuitRequests.IsClosePending());
             EXPECT_TRUE(mWindow->IsCreated());
         }},
        {"erase background", kWmEraseBackground, 0, 0, 1, [] {}},
        {"app deactivated", kWmActivateApp, 0, 0, 0,
         [&] {
             // Deactivation clears both mActive and mVisible and turns sound off.
             EXPECT_EQ(p->mActive, 0);
             EXPECT_EQ(p->mVisible, 0);
             // One pending flag: the minimise/restore event carries it.
             EXPECT_EQ(p->mMinimizeRestorePending + p->mActivationChangePending, 1);
             EXPECT_EQ(p->mHidden, 0) << "a window is not hidden by deactivation";
             EXPECT_FALSE(sound->IsEnabled());
         }},
        {"app activated", kWmActivateApp, 1, 0, 0,
         [&] {
             // Reactivation sets mActive and mVisible again and turns sound back on.
             EXPECT_EQ(p->mActive, 1);
             EXPECT_EQ(p->mVisible, 1);
             EXPECT_TRUE(sound->IsEnabled());
         }},
        {"set cursor over the client area", kWmSetCursor, 0, MakeLParam(kHtClient, 0), 1,
         [&] { EXPECT_EQ(mDesktop->CurrentCursor(), mRenderer->GetHardwareCursorHandle()); }},
        {"mouse activate", kWmMouseActivate, 0, MakeLParam(kHtClient, kWmLButtonDown), 0,
         [&] {
             // A left-button press over the client area of an inactive window is noted as the
             // activation click. Its time is the platform timer's current value, which later
             // clicks are measured against.
             EXPECT_EQ(p->mActivationClick, 1);
             EXPECT_EQ(p->mActivationClickTime, p->GetTimer());
         }},
        {"window moved", kWmWindowPosChanged, 0, 0, 0, [&] { EXPECT_EQ(p->mHidden, 1); }},
        {"hit test", kWmNcHitTest, 0, 0, kHtClient, [] {}},
        {"timer", kWmTimer, 0, 0, 0, [] {}},
        {"menu", kWmInitMenuPopup, 0, 0, 0, [] {}},
        {"user", kWmUser, 99, 0, 1, [&] { EXPECT_EQ(State("windowmessage"), "99"); }},
        {"host ready", kWmUser + 100, 0, 0, 1, [&] { EXPECT_TRUE(p->HasHostSentReady()); }},
        {"forward without a host", kWmUser + 2, 1, 2, 1, [] {}},
        {"pointer leaves", kWmMouseLeave, 0, 0, 0,
         [&] {
             // Leaving the window leaves a pointer-left event pending, disarms both hover and
             // leave tracking, and erases the drawn cursor once.
             EXPECT_EQ(p->mPointerLeftPending, 1);
             EXPECT_EQ(p->mHoverArmed, 0);
             EXPECT_EQ(p->mLeaveArmed, 0);
             EXPECT_EQ(mRenderer->GetCursorErases(), 1);
         }},
        {"other", 0x7777, 0, 0, 0, [] {}},
    };
    // Each row sends its message and then runs its check, so a check sees the effect of its own
    // row on top of the rows before it.
    for (const Case& c : cases) {
        // The row's name is streamed so a failing row can be told apart in the output.
        EXPECT_EQ(Send(c.message, c.wParam, c.lParam), c.result) << c.name;
        c.check();
    }
}

// The pointer point is packed into lParam, including a negative x. One move causes exactly one
// window-rect update for the cursor.
TEST_F(MainWindow, WindowProcedure_MouseMoveRedrawsTheCursorAtThePoint) {
    WindowMessage message;
    message.message = kWmMouseMove;
    message.lParam = MakeLParam(-3, 700);
    int updates = mRenderer->GetWindowRectUpdates();
    mPlatformObject->WindowProcedure(message);
    EXPECT_EQ(mRenderer->GetWindowRectUpdates(), updates + 1);
    // -3 must come back as -3, so the packing keeps the sign of each coordinate.
    EXPECT_EQ(PointX(message.lParam), -3);
    EXPECT_EQ(PointY(message.lParam), 700);
}

// Setting a null cursor image with the hardware cursor in use gives the renderer a non-zero
// handle. WM set-cursor over the client area answers 1 and applies that handle. A hit code of 2
// answers 0 and leaves the choice of cursor to the default.
TEST_F(MainWindow, WindowProcedure_SetCursorAppliesTheHardwareCursor) {
    mPlatformObject->SetMouseCursor(nullptr, 0, 0, 0, 0);
    ASSERT_NE(mRenderer->GetHardwareCursorHandle(), 0u);
    EXPECT_EQ(Send(kWmSetCursor, 0, MakeLParam(kHtClient, kWmMouseMove)), 1);
    EXPECT_EQ(mDesktop->CurrentCursor(), mRenderer->GetHardwareCursorHandle());
    EXPECT_EQ(Send(kWmSetCursor, 0, MakeLParam(2, kWmMouseMove)), 0) << "outside the client area";
}

// While windowed, a position change keeps the requested x and y but forces the size back to the
// display's 1024 by 768 (300 by 200 becomes 1024 by 768). In full screen the size passes through
// unchanged.
TEST_F(MainWindow, WindowProcedure_PositionChangingKeepsTheDisplaySize) {
    WindowMessage message;
    message.message = kWmWindowPosChanging;
    message.position = {10, 10, 300, 200};
    mPlatformObject->WindowProcedure(message);
    EXPECT_EQ(message.position.width, 1024);
    EXPECT_EQ(message.position.height, 768);
    EXPECT_EQ(message.position.x, 10);
    ASSERT_TRUE(mApplication->SetFullScreen(true));
    message.position = {0, 0, 300, 200};
    mPlatformObject->WindowProcedure(message);
    EXPECT_EQ(message.position.width, 300) << "full screen is left alone";
}

// A position counts as parked when its width or height is 0, or when x or y is below -10000:
// -10001 is parked, -10000 is not. A parked window gets mHidden 1 and mActive 0; any other
// position gets mHidden 0 and mActive 1.
TEST_F(MainWindow, WindowProcedure_ParkedRules) {
    struct Case {
        WindowPosition position;
        bool parked;
    } cases[] = {
        {{-32000, -32000, 160, 28}, true}, {{0, 0, 0, 768}, true},
        {{0, 0, 1024, 0}, true},           {{-10001, 0, 1024, 768}, true},
        {{0, -10001, 1, 1}, true},         {{-10000, -10000, 1, 1}, false},
        {{100, 100, 1024, 768}, false},
    };
    for (const Case& c : cases) {
        WindowMessage message;
        message.message = kWmWindowPosChanged;
        message.position = c.position;
        mPlatformObject->WindowProcedure(message);
        EXPECT_EQ(mPlatformObject->mHidden, c.parked ? 1 : 0) << c.position.x;
        EXPECT_EQ(mPlatformObject->mActive, c.parked ? 0 : 1) << c.position.x;
        // Back on screen between cases.
        message.position = {0, 0, 1024, 768};
        mPlatformObject->WindowProcedure(message);
        EXPECT_EQ(mPlatformObject->mActive, 1);
    }
}

// In relative mouse mode (mMouseMode 1), the pointer leaving the window is not reported. Instead
// the pointer is warped back to the reference point 50,60, no pointer-left event is left pending,
// and both hover and leave arming are cleared.
TEST_F(MainWindow, WindowProcedure_RelativeModeLeavePutsThePointerBack) {
    mPlatformObject->mMouseMode = 1;
    mPlatformObject->mRelativeReferenceX = 50;
    mPlatformObject->mRelativeReferenceY = 60;
    mPlatformObject->mHoverArmed = 1;
    mPlatformObject->mLeaveArmed = 1;
    mWindow->SetPointerPosition(70, 40, true);
    EXPECT_EQ(Send(kWmMouseLeave), 0);
    EXPECT_EQ(mWindow->CountCalls("WarpPointer 50,60"), 1u);
    EXPECT_EQ(mPlatformObject->mPointerLeftPending, 0);
    EXPECT_EQ(mPlatformObject->mHoverArmed, 0);
    EXPECT_EQ(mPlatformObject->mLeaveArmed, 0);
}

// The title must reach both the window's caption and what GetWindowText reads back, with its
// non-ASCII dash intact.
TEST_F(MainWindow, Title_GoesToTheWindow) {
    mApplication->SetWindowTitle("Corvalo – Level 1");
    EXPECT_EQ(mWindow->Caption(), "Corvalo – Level 1");
    EXPECT_STREQ(mPlatformObject->GetWindowText().CStr(), "Corvalo – Level 1");
}

// The text, non-ASCII letters included, makes a full round trip. When the desktop refuses the
// clipboard, storing reports false and reading gives an empty string rather than stale text.
TEST_F(MainWindow, Clipboard_RoundTripAndRefusal) {
    EXPECT_TRUE(mApplication->StringToClipboard("Hello, Wörld"));
    EXPECT_STREQ(mApplication->GetClipboardString().CStr(), "Hello, Wörld");
    mDesktop->FailClipboard(true);
    EXPECT_FALSE(mApplication->StringToClipboard("x"));
    EXPECT_TRUE(mApplication->GetClipboardString().IsEmpty());
}

// The script function answers true, mapped here to 1, when it stores text. Called without an
// argument it answers false and leaves the clipboard holding "again".
TEST_F(MainWindow, Clipboard_FromScripts) {
    TWindowScript* script = mApplication->GetWindowManager()->GetScript();
    ASSERT_TRUE(RunLuaString("stored = StringToClipboard('again') and 1 or 0"));
    EXPECT_EQ(script->GetGlobalNumber("stored"), 1.0);
    EXPECT_STREQ(mApplication->GetClipboardString().CStr(), "again");
    ASSERT_TRUE(RunLuaString("stored = StringToClipboard() and 1 or 0"));
    EXPECT_EQ(script->GetGlobalNumber("stored"), 0.0);
    EXPECT_STREQ(mApplication->GetClipboardString().CStr(), "again");
}

// Only web and mail links are opened, in the order given. A file link and a web link carrying a
// semicolon and a shell command are both refused, so just the first two links reach the desktop.
TEST_F(MainWindow, OpenUrl_OnlyWebAndMailLinks) {
    mApplication->OpenUrl("https://example.com/a?b=c");
    mApplication->OpenUrl("mailto:someone@example.com");
    mApplication->OpenUrl("file:///etc/passwd");
    mApplication->OpenUrl("https://example.com/; rm -rf ~");
    EXPECT_EQ(mDesktop->OpenedLinks(), (std::vector<std::string>{"https://example.com/a?b=c",
                                                                 "mailto:someone@example.com"}));
}

// Full screen goes through the window. The display mode then reports 1024 by 768 as full screen,
// and switching back leaves the window windowed.
TEST_F(MainWindow, FullScreen_ThroughTheRenderer) {
    EXPECT_FALSE(mApplication->IsFullScreen());
    EXPECT_TRUE(mApplication->SetFullScreen(true));
    EXPECT_TRUE(mApplication->IsFullScreen());
    EXPECT_EQ(mWindow->CountCalls("SetFullScreen 1"), 1u);
    int width = 0, height = 0;
    bool full = false;
    mApplication->GetDisplayMode(width, height, full);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_TRUE(full);
    EXPECT_TRUE(mApplication->SetFullScreen(false));
    EXPECT_FALSE(mWindow->IsFullScreen());
}

// The fixture's set-up has already applied a display mode once. That calibrated the vector drawer
// once and filled the whole 1024 by 768 screen once with colour 0. A new mode of 800 by 600 keeps
// the same drawer, calibrates no more and fills no more. It does calibrate the renderer again,
// sets the 250 ms wake timer and the client size, and puts the viewport scale back to 1.
TEST_F(MainWindow, VideoMode_VectorDrawerOnceTimerAndCursorsEachTime) {
    TNbMiniVecDraw* drawer = mPlatformObject->mVecDraw;
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(drawer->GetCalibrationCount(), 1);
    EXPECT_EQ(TGraphics::Get()->GetFillCount(), 1);
    EXPECT_EQ(TGraphics::Get()->GetLastFillRect(), TRect(0, 0, 1024, 768));
    EXPECT_EQ(TGraphics::Get()->GetLastFillColour(), 0u);
    int calibrations = mRenderer->GetCalibrationCount();
    mApplication->SetDisplayMode(800, 600, false);
    EXPECT_EQ(mPlatformObject->mVecDraw, drawer);
    EXPECT_EQ(drawer->GetCalibrationCount(), 1);
    EXPECT_EQ(TGraphics::Get()->GetFillCount(), 1);
    EXPECT_EQ(mRenderer->GetCalibrationCount(), calibrations + 1);
    EXPECT_EQ(mWindow->CountCalls("SetTimer 0 250"), 1u);
    EXPECT_EQ(mWindow->CountCalls("SetClientSize 800x600"), 1u);
    EXPECT_FLOAT_EQ(mPlatformObject->mViewportScale.load(), 1.0f);
}

// Once the queue is drained, advancing the clock by the timer's 250 ms lets the wake timer fire.
// The pump must then hand out only a nothing-event: the timer wakes the pump and carries no game
// event.
TEST_F(MainWindow, WakeTimer_OnlyWakesThePump) {
    mApplication->SetDisplayMode(1024, 768, false);
    Drain();
    mClock.Advance(250);
    TEvent event = Next();
    EXPECT_EQ(event.type, kEventNothing) << Describe(event);
}

TEST_F(MainWindow, Cursor_SystemCursorIsBuiltInAndLoadedOnce) {
    // The display's set-up restored the cursors: the system cursor stands in
    // for the empty slot, from the built-in picture registered in memory.
    EXPECT_TRUE(FileExists(kSystemCursorFileName));
    // The set-up's cursor restore loaded the system cursor from the built-in picture. Its width
    // and BGRA pixels match that picture, and the renderer shows it.
    std::shared_ptr<TTexture> system = mPlatformObject->mSystemCursor;
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetWidth(), SystemCursorImage().width);
    EXPECT_EQ(system->GetPixels(), SystemCursorImage().bgra);
    EXPECT_EQ(mRenderer->GetMouseImage(), system);
    // Loaded as a cursor picture: blitted only, and the one cursor loads
    // of the same file share.
    EXPECT_TRUE(system->IsSimple());
    // A cursor load of the file returns the very texture held as the system cursor. An ordinary
    // load returns a different object, so cursor pictures and ordinary images of the same name are
    // kept apart.
    EXPECT_EQ(TTexture::GetForCursor(kSystemCursorFileName), system);
    EXPECT_NE(TTexture::Get(kSystemCursorFileName), system);
    // A null image with hot spot 3,4 does not reload the system cursor, and slot 0 keeps the null
    // it was given. The desktop cursor is built from the system picture with that hot spot.
    mApplication->SetMouseCursor(nullptr, 3, 4, 0);
    EXPECT_EQ(mPlatformObject->mSystemCursor, system) << "loaded once";
    EXPECT_EQ(mPlatformObject->mCursorImage, nullptr) << "the slot keeps what was given";
    const CursorImage* made = mDesktop->Cursor(mDesktop->CurrentCursor());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->width, SystemCursorImage().width);
    EXPECT_EQ(made->hotX, 3);
    EXPECT_EQ(made->hotY, 4);
}

// The built-in cursor picture is a file from the start, for scripts and
// images that name it before any cursor is set.
TEST_F(AppFixture, Cursor_SystemCursorFileExistsOnceTheFilesAreSetUp) {
    // Before any window or display mode there is no system cursor yet, but its file already exists
    // and an ordinary texture load can read it.
    BuildApplication();
    EXPECT_EQ(mApplication->GetPlatform()->mSystemCursor, nullptr);
    EXPECT_TRUE(FileExists(kSystemCursorFileName));
    std::shared_ptr<TTexture> picture = TTexture::Get(kSystemCursorFileName);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), SystemCursorImage().width);
}

TEST_F(AppFixture, Cursor_ASystemCursorFileOfTheGameWins) {
    // A 3 by 2 picture under the system cursor's name.
    std::vector<uint8_t> pixels(3 * 2 * 4, 0x7F);
    // The simplified libpng write API needs the struct zeroed and its version set before use.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 2;
    image.format = PNG_FORMAT_BGRA;
    // The first call, with no buffer, only reports the size the PNG needs. The second call writes
    // into a string of exactly that size.
    png_alloc_size_t size = 0;
    ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
    std::string bytes(size, '\0');
    ASSERT_TRUE(
        png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr));
    // The game's asset is written before the application is built, so it is already there when the
    // files are set up and takes the place of the built-in picture.
    WriteAsset(kSystemCursorFileName, bytes);
    BuildApplication();
    ASSERT_TRUE(mApplication->CreateMainWindow());
    // The display mode is what loads the system cursor. It comes out as the game's 3 by 2 picture,
    // not the built-in one.
    mApplication->SetDisplayMode(640, 480, false);
    std::shared_ptr<TTexture> system = mApplication->GetPlatform()->mSystemCursor;
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetWidth(), 3);
    EXPECT_EQ(system->GetHeight(), 2);
}

// Slot 0 and slot 1 each hold an image. Setting slot 1 shows the second image. RestoreCursors
// applies slot 0 and then slot 1, so the second image is still the one shown afterwards.
TEST_F(MainWindow, Cursor_SlotsAndTheDrawnCursor) {
    auto image = std::make_shared<TTexture>("arrow.png", 2, 2, std::vector<uint8_t>(16, 0xFF));
    auto second = std::make_shared<TTexture>("busy.png", 1, 1, std::vector<uint8_t>(4, 0x80));
    mApplication->SetMouseCursor(image, 1, 1, 0, 0);
    EXPECT_EQ(mRenderer->GetMouseImage(), image);
    mApplication->SetMouseCursor(second, 0, 0, 0, 1);
    EXPECT_EQ(mPlatformObject->mSecondCursorImage, second);
    EXPECT_EQ(mRenderer->GetMouseImage(), second);
    mPlatformObject->RestoreCursors();
    EXPECT_EQ(mRenderer->GetMouseImage(), second) << "slot 0 then slot 1";
    // The drawn cursor: the slot keeps the image, the renderer draws it.
    mApplication->UseHardwareCursor(false);
    EXPECT_FALSE(mRenderer->GetHardwareCursor());
    EXPECT_FALSE(mDesktop->CursorShown());
    mApplication->SetMouseCursor(image, 0, 0, 0, 0);
    EXPECT_EQ(mPlatformObject->mCursorImage, image);
    EXPECT_EQ(mRenderer->GetMouseImage(), second) << "not told without the hardware cursor";
    mApplication->UseHardwareCursor(true);
    EXPECT_TRUE(mRenderer->GetHardwareCursor());
}

// Outside relative mode nothing is warped. In relative mode the point is multiplied by the
// viewport scale, so 10,20 at scale 0.5 becomes a warp to 5,10.
TEST_F(MainWindow, SetCursorPosition_OnlyInRelativeModeAndScaled) {
    mPlatformObject->SetCursorPosition(10, 20);
    EXPECT_EQ(mWindow->CountCalls("WarpPointer"), 0u);
    mPlatformObject->mMouseMode = 1;
    SetSetting("viewportscale", "0.5");
    mPlatformObject->SetCursorPosition(10, 20);
    EXPECT_EQ(mWindow->CountCalls("WarpPointer 5,10"), 1u);
}

// A hidden window is not brought forward: KeepOnTop sleeps 50 ms and makes no window call at all.
TEST_F(MainWindow, KeepOnTop_HiddenWaits50ms) {
    mPlatformObject->mHidden = 1;
    mWindow->ClearCalls();
    mPlatformObject->KeepOnTop();
    EXPECT_EQ(mProcess.GetSleeps().back(), 50u);
    EXPECT_TRUE(mWindow->Calls().empty());
}

// In full screen, with the window neither foreground nor frontmost and the foreground request
// failing, each of two pump passes asks for the foreground and moves the window to 0,0. The
// missing topmost style is logged only on the first pass, and the failed request logs its error
// code 0.
TEST_F(MainWindow, KeepOnTop_FrontAndLoggedOnce) {
    ASSERT_TRUE(mApplication->SetFullScreen(true));
    mWindow->SetForegroundAnswer(false);
    mWindow->SetSetForegroundResult(false);
    mWindow->SetFrontmostAnswer(false);
    Next();
    Next();
    EXPECT_GE(mWindow->CountCalls("SetForeground"), 2u);
    EXPECT_GE(mWindow->CountCalls("SetPosition 0,0"), 2u);
    std::string log = ReadFile((UserFolder() / "logfile.txt").string());
    // The second search starts one character past the first line, so finding any later copy means
    // the line was logged on another idle pass.
    size_t first = log.find("Window does NOT have topmost style");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("Window does NOT have topmost style", first + 1), std::string::npos)
        << "logged on every idle pass";
    EXPECT_NE(log.find("Error using BringWindowToTop: 0"), std::string::npos) << log;
    // Not full screen: the idle pass leaves the window alone.
    ASSERT_TRUE(mApplication->SetFullScreen(false));
    mWindow->ClearCalls();
    Next();
    EXPECT_EQ(mWindow->CountCalls("SetForeground"), 0u);
}

// The idle pass asks for the front again and again: a failure is said once
// until the window is in front again, then once for the next failure.
TEST_F(MainWindow, KeepOnTop_AFailureToComeToTheFrontIsSaidOnceUntilItWorks) {
    ASSERT_TRUE(mApplication->SetFullScreen(true));
    // Counts every copy of the failure line in the whole log so far, so saidAfter is a running
    // total across the steps.
    const auto said = [this] {
        const std::string log = ReadFile((UserFolder() / "logfile.txt").string());
        size_t count = 0;
        for (size_t at = log.find("Error using BringWindowToTop: 0"); at != std::string::npos;
             at = log.find("Error using BringWindowToTop: 0", at + 1))
            ++count;
        return count;
    };
    // asked: how often the window is asked to come to the front in five
    // passes (once it came, the next pass finds it there).
    struct Step {
        // Traced per step: refused five times gives 5 asks and 1 line; refused while also not
        // frontmost gives 10 asks (two per pass) and still 1 line; in front gives 0 asks and
        // resets; refused again gives 5 asks and brings the total to 2; the front granted at once
        // gives 1 ask; refused once more gives 10 asks and a total of 3.
        const char* what;
        bool foreground;
        bool comesToFront;
        std::optional<bool> frontmost;
        size_t asked;
        size_t saidAfter;
    } steps[] = {
        {"refused on many passes", false, false, std::nullopt, 5, 1},
        {"refused at the top of the stack too", false, false, false, 10, 1},
        {"in front again", true, true, std::nullopt, 0, 1},
        {"refused again", false, false, std::nullopt, 5, 2},
        {"brought to the front", false, true, std::nullopt, 1, 2},
        {"refused once more", false, false, false, 10, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        mWindow->SetForegroundAnswer(step.foreground);
        mWindow->SetSetForegroundResult(step.comesToFront);
        mWindow->SetFrontmostAnswer(step.frontmost);
        mWindow->ClearCalls();
        // KeepOnTop is called directly five times per step, without the pump, so the counts come
        // from the keep-on-top logic alone.
        for (int pass = 0; pass < 5; ++pass)
            mPlatformObject->KeepOnTop();
        EXPECT_EQ(mWindow->CountCalls("SetForeground"), step.asked);
        EXPECT_EQ(said(), step.saidAfter);
    }
}

// Hosted in a window of another program: a socket stands for the host.
class HostedWindow : public MainWindow {
protected:
    // Runs before the main window is made, so the window is created hosted. One end of the socket
    // pair goes to the platform's channel and the other to mHost, from which the test reads and
    // writes as the host would.
    void BeforeWindow(TPlatform& platform) override {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        ASSERT_TRUE(platform.GetHostChannel().Attach(ends[0]));
        ASSERT_TRUE(mHost.Attach(ends[1]));
        platform.mExternalParent = static_cast<uintptr_t>(ends[0]);
        platform.mHosted = 1;
    }

    // Reads records until the channel reports none. Tests call it first to throw away records sent
    // during set-up, so the counts they check cover only what their own call sent.
    std::vector<HostRecord> Received() {
        std::vector<HostRecord> records;
        HostRecord record;
        while (mHost.Receive(record, 0)) {
            records.push_back(record);
        }
        return records;
    }

    HostChannel mHost;
};

class PageHostedWindow : public HostedWindow {
protected:
    // With -pq=1 the game is hosted in a page; the cases below show full screen then goes to the
    // host instead of the window.
    const char* CommandLine() override { return "-pq=1 -host=myhost"; }
};

class ProgramHostedWindow : public HostedWindow {
protected:
    // Hosted by a program named by -host, without -pq; Alt+Enter and full screen do not go to the
    // host here.
    const char* CommandLine() override { return "-host=myhost --other"; }
};

// Page-hosted full screen sends the host a single kWmUser record with wParam 1 and lParam 0.
// Neither the renderer nor the window goes full screen, yet the application and its display mode
// report full screen. Leaving full screen sends wParam 0.
TEST_F(PageHostedWindow, SetFullScreen_TellsTheHostAndStaysWindowed) {
    Received();
    EXPECT_TRUE(mApplication->SetFullScreen(true));
    std::vector<HostRecord> records = Received();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, kWmUser);
    EXPECT_EQ(records[0].wParam, 1u);
    EXPECT_EQ(records[0].lParam, 0u);
    EXPECT_FALSE(mRenderer->IsFullScreen());
    EXPECT_FALSE(mWindow->IsFullScreen());
    EXPECT_TRUE(mApplication->IsFullScreen());
    int width = 0, height = 0;
    bool full = false;
    mApplication->GetDisplayMode(width, height, full);
    EXPECT_TRUE(full);
    EXPECT_TRUE(mApplication->SetFullScreen(false));
    records = Received();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].wParam, 0u);
}

// A full-screen display mode is passed to the host as one record with wParam 1; the renderer stays
// windowed.
TEST_F(PageHostedWindow, VideoMode_FullScreenGoesToTheHost) {
    Received();
    mApplication->SetDisplayMode(1024, 768, true);
    std::vector<HostRecord> records = Received();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].wParam, 1u);
    EXPECT_FALSE(mRenderer->IsFullScreen());
}

// Alt+Enter gives a full-screen toggle event whose code 1 means the page is full screen now. The
// same change reaches the host as one record, and the renderer stays windowed.
TEST_F(PageHostedWindow, AltEnter_TogglesTheHostsFullScreen) {
    Received();
    Feed(kWmSysKeyDown, kVkReturn, kKeyAltBit);
    TEvent event = Next();
    EXPECT_EQ(event.type, kEventFullScreenToggle);
    EXPECT_EQ(event.code, 1) << "the host page is full screen now";
    EXPECT_FALSE(mRenderer->IsFullScreen());
    std::vector<HostRecord> records = Received();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].wParam, 1u);
}

TEST_F(PageHostedWindow, OpenUrl_MinimisesAFullScreenHostFirst) {
    Received();
    // Puts the host page in full screen; the Received() after it throws away that record so only
    // OpenUrl's record is counted.
    mApplication->SetFullScreen(true);
    Received();
    mApplication->OpenUrl("https://example.com/");
    std::vector<HostRecord> records = Received();
    ASSERT_EQ(records.size(), 1u);
    // While the page is full screen, opening a link first sends the host this one record. The link
    // is then opened through the program named by -host.
    EXPECT_EQ(records[0].message, 0x0112u);
    EXPECT_EQ(records[0].wParam, 0xF020u);
    EXPECT_EQ(mDesktop->Calls().back().find("OpenUrlWith myhost"), 0u) << mDesktop->Calls().back();
}

// A kWmUser+2 message is forwarded to the host with its parameters unchanged, and the procedure
// answers 1, the same as the unhosted row.
TEST_F(PageHostedWindow, ForwardedMessageGoesToTheHost) {
    Received();
    EXPECT_EQ(Send(kWmUser + 2, 7, 8), 1);
    std::vector<HostRecord> records = Received();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, kWmUser + 2);
    EXPECT_EQ(records[0].wParam, 7u);
    EXPECT_EQ(records[0].lParam, 8u);
}

// Closing the host's end makes the very next event a quit, so the game does not go on without its
// host.
TEST_F(PageHostedWindow, LostHost_Quits) {
    mHost.Close();
    EXPECT_EQ(Next().type, kEventQuit);
}

// Without a page, Alt+Enter does nothing: no event, and neither the renderer nor the application
// goes full screen.
TEST_F(ProgramHostedWindow, AltEnter_NothingWithoutAPage) {
    Feed(kWmSysKeyDown, kVkReturn, kKeyAltBit);
    EXPECT_EQ(Next().type, kEventNothing);
    EXPECT_FALSE(mRenderer->IsFullScreen());
    EXPECT_FALSE(mApplication->IsFullScreen());
}

// The link is handed to the desktop with the host program from -host ("myhost") to open it.
TEST_F(ProgramHostedWindow, OpenUrl_ThroughTheHostProgram) {
    mApplication->OpenUrl("https://example.com/x");
    ASSERT_FALSE(mDesktop->Calls().empty());
    EXPECT_EQ(mDesktop->Calls().back().find("OpenUrlWith myhost"), 0u) << mDesktop->Calls().back();
}

// The right button gives other-button events, with code 1 for the press and 0 for the release,
// without raising the dispatch count. A left press does raise it, by exactly one.
TEST_F(ProgramHostedWindow, RightButton_GivesEventsButIsNotDispatched) {
    mWindow->SetPointerPosition(3, 4, true);
    uint32_t dispatched = mPlatformObject->GetDispatchCount();
    Feed(kWmRButtonDown, kMkRButton);
    TEvent event = Next();
    EXPECT_EQ(event.type, kEventOtherButton);
    EXPECT_EQ(event.code, 1);
    Feed(kWmRButtonUp, 0);
    event = Next();
    EXPECT_EQ(event.type, kEventOtherButton);
    EXPECT_EQ(event.code, 0);
    EXPECT_EQ(mPlatformObject->GetDispatchCount(), dispatched);
    Feed(kWmLButtonDown, kMkLButton);
    Next();
    EXPECT_EQ(mPlatformObject->GetDispatchCount(), dispatched + 1);
}

// Unlike the unhosted row in WindowProcedure_EveryRow, a hosted window notes no activation click,
// so the first click is not held back.
TEST_F(ProgramHostedWindow, MouseActivate_NoFilterWhenHosted) {
    EXPECT_EQ(Send(kWmMouseActivate, 0, MakeLParam(kHtClient, kWmLButtonDown)), 0);
    EXPECT_EQ(mPlatformObject->mActivationClick, 0);
}

// Text drawn to the screen scales with the host's viewport: the platform's
// drawer, the one text is drawn with, takes the scale as its host scale.
TEST_F(ProgramHostedWindow, ViewportScale_ReachesTheTextDrawer) {
    // The platform's drawer is the current text drawer and starts with host scale 1.
    TNbMiniVecDraw* drawer = mPlatformObject->mVecDraw;
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(TNbMiniVecDraw::GetCurrent(), drawer);
    EXPECT_FLOAT_EQ(drawer->GetHostScale(), 1.0f);
    const struct {
        const char* value;
        float expected;
    } cases[] = {{"1.5", 1.5f}, {"0.75", 0.75f}, {"0", 1.0f},   {"-2", 1.0f},
                 {"abc", 1.0f}, {"2", 2.0f},     {"nan", 1.0f}, {"inf", 1.0f}};
    // A positive finite setting becomes the host scale (1.5, 0.75, 2). Zero, a negative value,
    // text, nan and inf all leave the scale at 1 and log that the text keeps its size.
    for (const auto& c : cases) {
        SetSetting("viewportscale", c.value);
        EXPECT_FLOAT_EQ(drawer->GetHostScale(), c.expected) << c.value;
    }
    std::string log = ReadFile((UserFolder() / "logfile.txt").string());
    EXPECT_NE(log.find("Text keeps its size: the viewport scale"), std::string::npos) << log;
    // A new display mode puts the viewport scale back to 1, and the text's.
    SetSetting("viewportscale", "1.25");
    ASSERT_FLOAT_EQ(drawer->GetHostScale(), 1.25f);
    mApplication->SetDisplayMode(1024, 768, false);
    EXPECT_FLOAT_EQ(mPlatformObject->mViewportScale.load(), 1.0f);
    EXPECT_FLOAT_EQ(drawer->GetHostScale(), 1.0f);
}

// Unhosted, the platform still takes the viewport scale of 1.5, but the drawer's host scale stays
// 1, so text is not scaled.
TEST_F(MainWindow, ViewportScale_TextKeepsItsSizeWhenNotHosted) {
    TNbMiniVecDraw* drawer = mPlatformObject->mVecDraw;
    ASSERT_NE(drawer, nullptr);
    SetSetting("viewportscale", "1.5");
    EXPECT_FLOAT_EQ(mPlatformObject->mViewportScale.load(), 1.5f);
    EXPECT_FLOAT_EQ(drawer->GetHostScale(), 1.0f);
}

// Hosted through the socket but without a CommandLine override; OpenUrl then gives the link
// straight to the desktop rather than to a host program.
class ProgramWithoutHostSwitch : public HostedWindow {};

TEST_F(ProgramWithoutHostSwitch, OpenUrl_DefaultBrowser) {
    mApplication->OpenUrl("https://example.com/y");
    EXPECT_EQ(mDesktop->OpenedLinks(), std::vector<std::string>{"https://example.com/y"});
}

} // namespace

namespace {

// Notes the codes the host's records set as "windowmessage"; holds the game
// suspended while told to, until a code 5 comes (or, should none come, for
// a bounded number of questions, so a fault fails instead of hanging).
class CodeRecorder : public TGameStateHandler {
public:
    // Holds a reference to the test's vector, so the vector must outlive the recorder.
    explicit CodeRecorder(std::vector<int>& codes) : mCodes(codes) {}
    // Notes only "windowmessage" values, read with atoi. A value of 5 ends the suspension.
    bool OnSetState(const char* name, const char* value) override {
        if (std::string(name) == "windowmessage") {
            mCodes.push_back(std::atoi(value));
            if (std::atoi(value) == 5)
                suspend = false;
        }
        return false;
    }
    // Questions are counted only while suspended. After 5000 of them the suspension ends by
    // itself, so a missing code 5 fails the check instead of hanging the test.
    bool QuerySuspendGame() override {
        if (suspend && ++questions > 5000)
            suspend = false;
        return suspend;
    }
    bool suspend = false;
    int questions = 0;

private:
    std::vector<int>& mCodes;
};

class HostRecords : public HostedWindow {
protected:
    // The recorder is registered only once the base set-up has succeeded, and after the hosted
    // window exists.
    void SetUp() override {
        HostedWindow::SetUp();
        if (HasFatalFailure())
            return;
        recorder = new CodeRecorder(codes);
        TGameState::AddHandler(recorder);
    }
    // Writes one whole record from the host's side. A failed send fails the test but returns only
    // from this helper.
    void SendRecord(uint32_t message, uint32_t wParam, uint32_t lParam = 0) {
        HostRecord record;
        record.message = message;
        record.wParam = wParam;
        record.lParam = lParam;
        ASSERT_TRUE(mHost.Send(record));
    }
    std::string LogText() const { return ReadFile((UserFolder() / "logfile.txt").string()); }

    std::vector<int> codes;
    CodeRecorder* recorder = nullptr;
};

// One pump pass takes all five records. The kWmUser codes arrive in order, with 0xFFFFFFFF seen as
// -1. The ready record only marks the host as ready, and 0x112 is dropped with a log line that
// gives its parameters in decimal (0xF020 is 61472).
TEST_F(HostRecords, CodesReachTheWindowProcedureInOrderAndOthersAreDropped) {
    SendRecord(kWmUser, 7);
    SendRecord(0x0112, 0xF020); // not the host's to send
    SendRecord(kWmUser, 2);
    SendRecord(kWmUser + 100, 0); // the host is ready
    SendRecord(kWmUser, 0xFFFFFFFFu);
    Next();
    EXPECT_EQ(codes, (std::vector<int>{7, 2, -1}));
    EXPECT_TRUE(mPlatformObject->HasHostSentReady());
    EXPECT_NE(LogText().find("Host record 0x112 (61472, 0) dropped"), std::string::npos)
        << LogText();
}

// Stray bytes from the host put none of its later codes out of step: they
// reach the window procedure all the same, and one line says by how many
// bytes the records were out.
TEST_F(HostRecords, CodesAfterStrayBytesStillArrive) {
    // Collects log lines per case; they are cleared before each case so counts do not carry over.
    support::PlatformLogLines lines;
    const struct {
        std::string stray;
        const char* line;
    } cases[] = {
        {std::string(1, '\0'), "The host's records are out of step by 1 byte"},
        {"abc", "The host's records are out of step by 3 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        codes.clear();
        lines.Clear();
        // Bytes that form no record are written ahead of whole records. The reader must find its
        // way back to the records, report the offset once with "byte" or "bytes" to match the
        // count, and not log the stray bytes as a dropped record.
        ASSERT_EQ(send(mHost.GetFd(), c.stray.data(), c.stray.size(), 0),
                  static_cast<ssize_t>(c.stray.size()));
        // Several equal codes in a row make it visible if the reader slips by a record and loses
        // or repeats one.
        for (uint32_t code : {8u, 8u, 8u, 1u})
            SendRecord(kWmUser, code);
        Next();
        EXPECT_EQ(codes, (std::vector<int>{8, 8, 8, 1}));
        EXPECT_EQ(lines.Count("out of step"), 1u);
        EXPECT_EQ(lines.Count(c.line), 1u);
    }
    EXPECT_EQ(LogText().find("dropped"), std::string::npos) << LogText();
}

// While the game is suspended, the waiting loop still reads records. Code 5 arrives there and ends
// the wait, well before the 5000-question limit.
TEST_F(HostRecords, TheSuspendedLoopTakesRecordsToo) {
    recorder->suspend = true;
    SendRecord(kWmUser, 3);
    SendRecord(kWmUser, 5);
    Next();
    EXPECT_EQ(codes, (std::vector<int>{3, 5}));
    EXPECT_FALSE(recorder->suspend);
    EXPECT_LT(recorder->questions, 5000) << "the code that ends the wait came in the loop";
}

TEST_F(HostRecords, APartRecordWaitsForItsRest) {
    HostRecord record;
    record.message = kWmUser;
    record.wParam = 9;
    const char* bytes = reinterpret_cast<const char*>(&record);
    // Only the first 10 bytes of a record are sent; the pass after them must deliver no code and
    // keep those bytes for later.
    ASSERT_EQ(send(mHost.GetFd(), bytes, 10, 0), 10);
    Next();
    EXPECT_TRUE(codes.empty());
    // The remaining bytes complete the record, and code 9 arrives on the next pass.
    ASSERT_EQ(send(mHost.GetFd(), bytes + 10, sizeof record - 10, 0),
              static_cast<ssize_t>(sizeof record - 10));
    Next();
    EXPECT_EQ(codes, std::vector<int>{9});
}

TEST_F(HostRecords, AFloodDoesNotStopTheFramesNorTheLog) {
    // The socket holds only so many records: the host writes while the
    // game reads.
    std::atomic<bool> sent{false};
    // The host writes 200 kWmUser codes, 0 to 199, and then 200 unknown 0x999 records from its own
    // thread, because the socket would fill before the game read it.
    std::thread host([&] {
        for (uint32_t i = 0; i < 200; ++i)
            SendRecord(kWmUser, i);
        for (uint32_t i = 0; i < 200; ++i)
            SendRecord(0x0999, i);
        sent = true;
    });
    // Each call takes a bounded share and still makes its event.
    while (codes.empty())
        Next();
    // The first pass that delivers anything takes at most 16 codes, so a flood cannot hold up a
    // frame.
    EXPECT_LE(codes.size(), 16u);
    // Keeps pumping, up to 10000 passes, until all 200 codes have arrived and the host has
    // finished writing.
    for (int i = 0; i < 10000 && (codes.size() < 200 || !sent); ++i)
        Next();
    host.join();
    // Pumps after the join to take whatever the host wrote last.
    for (int i = 0; i < 100; ++i)
        Next();
    // All 200 codes must arrive, each in its place: codes[i] equal to i.
    ASSERT_EQ(codes.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(codes[i], i);
    // Further passes read the unknown records left behind the codes, so the log check below sees
    // all of them.
    for (int i = 0; i < 100; ++i)
        Next();
    std::string log = LogText();
    size_t lines = 0;
    for (size_t at = log.find("Host record 0x999"); at != std::string::npos;
         at = log.find("Host record 0x999", at + 1))
        ++lines;
    // Only the first 10 unknown records get a line each; after them one line says that further
    // unknown records are dropped without one.
    EXPECT_EQ(lines, 10u);
    EXPECT_NE(log.find("Further unknown host records are dropped without a line"),
              std::string::npos);
}

} // namespace
