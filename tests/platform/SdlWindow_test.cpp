/*
 * Exercises SdlWindow on SDL's offscreen driver. Each fixture test starts from a created window
 * whose start-up messages were drained, then pushes SDL events stamped with this window's id or
 * posts messages. It checks the WindowMessage sequence that support::DrainMessages collects.
 * Timers and hover are driven by a ManualTimeSource installed for the test's scope, so their order
 * against input, quit and paint is fixed. The tests outside the fixture change SDL_VIDEODRIVER and
 * the display variables, route the platform log into gLog through KeepLine, and put both back
 * afterwards.
 */
#include "platform/log/PlatformLog.h"
#include "platform/time/manual/ManualTimeSource.h"
#include "platform/window/VideoDriverChoice.h"
#include "platform/window/sdl/SdlWindow.h"

#include "support/DriverLeaks.h"
#include "support/SdlEvents.h"
#include "support/TestWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace platform;
using support::MessageNames;

// These run on SDL's offscreen video driver (set by the test build), which
// needs no display.

namespace {

// Lines caught by KeepLine while it is the log sink; it outlives every test, so each test that
// reads it clears it first.
std::vector<std::string> gLog;
void KeepLine(const char* line) {
    gLog.push_back(line);
}

class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // If creation fails, this fatal assertion ends SetUp, and gtest then does not run the test
        // body; the window's reason is printed with the failure.
        ASSERT_TRUE(window.Create(support::TestWindowSpec())) << window.LastError();
        support::PinGlDriver();
        // Whatever the driver reports about the new window is not under test.
        support::DrainMessages(window);
    }

    // Stamps the event with this window's SDL id in the member its type uses, so the window does
    // not pass it over as another window's event; types not listed are returned unchanged.
    SDL_Event ForThisWindow(SDL_Event event) {
        uint32_t id = SDL_GetWindowID(window.NativeWindow());
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            event.key.windowID = id;
            break;
        case SDL_TEXTINPUT:
            event.text.windowID = id;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            event.button.windowID = id;
            break;
        case SDL_MOUSEMOTION:
            event.motion.windowID = id;
            break;
        case SDL_WINDOWEVENT:
            event.window.windowID = id;
            break;
        default:
            break;
        }
        return event;
    }

    void Push(SDL_Event event) {
        event = ForThisWindow(event);
        // A fatal failure here returns only from Push, not from the calling test, which goes on
        // and then fails on the drained messages.
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    std::vector<WindowMessage> Drain() { return support::DrainMessages(window); }

    SdlWindow window;
};

using NameList = std::vector<std::string>;

TEST_F(SdlWindowTest, Create_MakesAFixedSizeWindowWithAGlContext) {
    EXPECT_TRUE(window.IsCreated());
    EXPECT_NE(window.Handle(), 0u);
    EXPECT_EQ(window.Caption(), "Nimbrel");
    int32_t width = 0, height = 0;
    window.GetClientSize(width, height);
    EXPECT_EQ(width, 480);
    EXPECT_EQ(height, 360);
    // The window is made with a fixed size: the user cannot resize it, though SetClientSize still
    // can.
    EXPECT_FALSE(SDL_GetWindowFlags(window.NativeWindow()) & SDL_WINDOW_RESIZABLE);
    ASSERT_TRUE(window.HasGlContext());
    EXPECT_TRUE(window.MakeGlCurrent());
    int major = 0;
    // Reads the major version SDL reports for the GL context, after MakeGlCurrent succeeded.
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    EXPECT_GE(major, 2);
}

TEST_F(SdlWindowTest, CaptionAndSize_CanBeChanged) {
    // The caption holds a two-byte UTF-8 character and must come back byte for byte.
    window.SetCaption("Corvalo \xC3\xA9");
    EXPECT_EQ(window.Caption(), "Corvalo \xC3\xA9");
    window.SetClientSize(1024, 768);
    int32_t width = 0, height = 0;
    window.GetClientSize(width, height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
}

TEST_F(SdlWindowTest, Keys_ComeOutAsKeyAndCharacterMessages) {
    Push(support::SdlKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN));
    Push(support::SdlKey(false, SDL_SCANCODE_RETURN, SDLK_RETURN));
    Push(support::SdlText("\xF0\x9F\x98\x80"));
    std::vector<WindowMessage> messages = Drain();
    // The key down is followed by its WM_CHAR, then the key up; the four-byte UTF-8 text becomes
    // two WM_CHAR messages.
    ASSERT_EQ(MessageNames(messages),
              (NameList{"WM_KEYDOWN", "WM_CHAR", "WM_KEYUP", "WM_CHAR", "WM_CHAR"}));
    EXPECT_EQ(messages[1].wParam, 13u);
    // A character above the 16-bit range arrives as a UTF-16 surrogate pair, high half first, one
    // half per WM_CHAR.
    EXPECT_EQ(messages[3].wParam, 0xD83Du);
    EXPECT_EQ(messages[4].wParam, 0xDE00u);
}

TEST_F(SdlWindowTest, EventsOfAnotherWindow_ArePassedOver) {
    SDL_Event key = support::SdlKey(true, SDL_SCANCODE_A, 'a');
    // An id 100 past this window's cannot be this window, so the event is pushed raw, without
    // ForThisWindow.
    key.key.windowID = SDL_GetWindowID(window.NativeWindow()) + 100;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(SdlWindowTest, PostedMessages_ArriveInOrderFromAnyThread) {
    ASSERT_TRUE(window.PostMessage(kWmUser + 2, 7, -3));
    // Posting must work from a thread other than the window's, and the message queues behind the
    // one posted first.
    std::thread poster([this] { EXPECT_TRUE(window.PostMessage(kWmUser, 1, 2)); });
    poster.join();
    std::vector<WindowMessage> messages = Drain();
    ASSERT_EQ(MessageNames(messages), (NameList{"WM_USER+2", "WM_USER"}));
    EXPECT_EQ(messages[0].wParam, 7u);
    EXPECT_EQ(messages[0].lParam, -3);
}

TEST_F(SdlWindowTest, Wait_ReturnsOnceAMessageIsThere) {
    // With nothing queued the wait gives up after its timeout and returns false; after a post it
    // returns true without taking the message, which Drain still finds.
    EXPECT_FALSE(window.WaitMessage(1));
    ASSERT_TRUE(window.PostMessage(kWmUser, 0, 0));
    EXPECT_TRUE(window.WaitMessage(1000));
    EXPECT_EQ(MessageNames(Drain()), (NameList{"WM_USER"}));
}

TEST_F(SdlWindowTest, QuitPaintAndTimer_ComeAfterInput) {
    ManualTimeSource clock(500);
    ScopedTimeSource useClock(clock);
    // The clock starts at 500, so the 250 period is due at 750; advancing by 300 to 800 passes
    // that.
    ASSERT_TRUE(window.SetTimer(0, 250));
    clock.Advance(300);
    window.Invalidate();
    window.PostQuitMessage(0);
    Push(support::SdlMotion(3, 4));
    // Input already in the queue comes first; quit, paint and timer follow it in that order.
    EXPECT_EQ(MessageNames(Drain()), (NameList{"WM_MOUSEMOVE", "WM_QUIT", "WM_PAINT", "WM_TIMER"}));
    // Draining cleared the paint and the quit, and the timer is not due again yet, so nothing
    // waits.
    EXPECT_TRUE(window.WaitMessage(0) == false);
}

TEST_F(SdlWindowTest, Hover_ComesAfterTheRestOnceArmed) {
    ManualTimeSource clock(0);
    ScopedTimeSource useClock(clock);
    Push(support::SdlWindowEvent(SDL_WINDOWEVENT_ENTER));
    Push(support::SdlMotion(30, 40));
    EXPECT_EQ(MessageNames(Drain()), (NameList{"WM_MOUSEMOVE"}));
    // Only TrackMouse arms the hover, which is why the motion before it produced none.
    ASSERT_TRUE(window.TrackMouse(kTrackHover | kTrackLeave));
    // At 399 ticks after arming nothing is due; the hover comes at 400.
    clock.Advance(399);
    EXPECT_TRUE(Drain().empty());
    clock.Advance(1);
    EXPECT_EQ(MessageNames(Drain()), (NameList{"WM_MOUSEHOVER"}));
    Push(support::SdlWindowEvent(SDL_WINDOWEVENT_LEAVE));
    EXPECT_EQ(MessageNames(Drain()), (NameList{"WM_MOUSELEAVE"}));
}

TEST_F(SdlWindowTest, CloseButton_IsACloseRequestNotAnExit) {
    Push(support::SdlWindowEvent(SDL_WINDOWEVENT_CLOSE));
    EXPECT_EQ(MessageNames(Drain()), (NameList{"WM_CLOSE"}));
    // The close button only queues WM_CLOSE; the window stays created until the program destroys
    // it.
    EXPECT_TRUE(window.IsCreated());
}

// A loop held inside a script asks whether the player asked to close:
// the close button, Alt+F4 or a close message posted to the window, from
// SDL's queue or from the window's own; the look takes nothing, so every
// message still comes out in its order. Other keys, Alt alone and F4
// alone, and another window's close button are no close request, and the
// look from a thread other than the window's says no.
TEST_F(SdlWindowTest, ACloseRequestIsSeenWithoutTakingAnything) {
    SDL_Event otherWindow = support::SdlWindowEvent(SDL_WINDOWEVENT_CLOSE);
    otherWindow.window.windowID = SDL_GetWindowID(window.NativeWindow()) + 100;
    const struct {
        const char* what;
        std::vector<SDL_Event> events;
        bool posted; // a close message posted to the window
        bool close;
        NameList messages;
    } cases[] = {
        {"nothing", {}, false, false, {}},
        {"other input",
         {support::SdlMotion(3, 4), support::SdlKey(true, SDL_SCANCODE_F4, SDLK_F4),
          support::SdlKey(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT)},
         false,
         false,
         {"WM_MOUSEMOVE", "WM_KEYDOWN", "WM_SYSKEYDOWN"}},
        {"the close button",
         {support::SdlMotion(3, 4), support::SdlWindowEvent(SDL_WINDOWEVENT_CLOSE)},
         false,
         true,
         {"WM_MOUSEMOVE", "WM_CLOSE"}},
        {"Alt+F4",
         {support::SdlKey(true, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT)},
         false,
         true,
         {"WM_SYSKEYDOWN"}},
        {"a posted close message",
         {support::SdlMotion(3, 4)},
         true,
         true,
         {"WM_MOUSEMOVE", "WM_CLOSE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const SDL_Event& event : c.events)
            Push(event);
        // Pushed in every case, so each case also shows that another window's close button is not
        // counted.
        ASSERT_EQ(SDL_PushEvent(&otherWindow), 1);
        if (c.posted) {
            ASSERT_TRUE(window.PostMessage(kWmClose, 0, 0));
        }
        bool elsewhere = true;
        // Asked from a fresh thread, HasCloseRequest must answer false whatever is queued.
        std::thread([&] { elsewhere = window.HasCloseRequest(); }).join();
        EXPECT_FALSE(elsewhere);
        EXPECT_EQ(window.HasCloseRequest(), c.close);
        EXPECT_EQ(window.HasCloseRequest(), c.close) << "the look took something";
        std::vector<WindowMessage> rest = Drain();
        // Key presses may bring WM_CHAR messages along; they are dropped so only the other
        // messages are compared.
        rest.erase(std::remove_if(rest.begin(), rest.end(),
                                  [](const WindowMessage& m) { return m.message == kWmChar; }),
                   rest.end());
        EXPECT_EQ(MessageNames(rest), c.messages);
        // After draining nothing is left, so the next case starts from an empty queue.
        EXPECT_FALSE(window.HasCloseRequest());
    }
}

TEST_F(SdlWindowTest, Stacking_IsNotClaimedWhereTheSystemCannotTell) {
    // The offscreen driver cannot report stacking, so the answer must be empty rather than true or
    // false.
    EXPECT_FALSE(window.IsFrontmost().has_value());
}

TEST_F(SdlWindowTest, Destroy_EndsTheQueue) {
    // A quit queued before Destroy must not survive it.
    window.PostQuitMessage(0);
    window.Destroy();
    EXPECT_FALSE(window.IsCreated());
    EXPECT_EQ(window.Handle(), 0u);
    WindowMessage message;
    EXPECT_FALSE(window.PeekMessage(message));
    EXPECT_FALSE(window.WaitMessage(1));
    EXPECT_FALSE(window.PostMessage(kWmUser, 0, 0));
}

TEST(SdlWindow, CreateWithoutAVideoDriver_FailsWithAReason) {
    // The value is copied out because the pointer from getenv may not stay valid once setenv
    // changes the variable.
    const char* previous = std::getenv("SDL_VIDEODRIVER");
    std::string saved = previous ? previous : "";
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    // Lets the test check that the failure was logged exactly once, with the same text as
    // LastError.
    LogSink before = SetLogSink(&KeepLine);
    gLog.clear();
    SdlWindow window;
    EXPECT_FALSE(window.Create(support::TestWindowSpec()));
    EXPECT_FALSE(window.IsCreated());
    EXPECT_NE(window.LastError().find("Cannot start the video system"), std::string::npos)
        << window.LastError();
    ASSERT_EQ(gLog.size(), 1u);
    EXPECT_EQ(gLog[0], window.LastError());
    SetLogSink(before);
    // Puts the variable back as it was, unset if it was unset.
    if (previous)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}

// The environment of a start with no display, as SDL reads it: each row
// sets or clears the variables and puts them back after.
class DisplayEnvironment {
public:
    // Records, for each of the three variables, whether it was set and its value, before the row
    // changes any of them.
    DisplayEnvironment() {
        for (Saved& saved : mSaved) {
            const char* value = std::getenv(saved.name);
            saved.was = value != nullptr;
            if (value)
                saved.value = value;
        }
    }
    // Restores each variable, unsetting those that were unset, so no row's settings leak into the
    // next row or later tests.
    ~DisplayEnvironment() {
        for (const Saved& saved : mSaved) {
            if (saved.was)
                setenv(saved.name, saved.value.c_str(), 1);
            else
                unsetenv(saved.name);
        }
    }
    // Copying is barred so that the destructor's restore runs exactly once.
    DisplayEnvironment(const DisplayEnvironment&) = delete;
    DisplayEnvironment& operator=(const DisplayEnvironment&) = delete;

private:
    struct Saved {
        const char* name;
        // Tells an unset variable from one set to an empty string, which value alone cannot.
        bool was = false;
        std::string value;
    };
    Saved mSaved[3] = {
        {"SDL_VIDEODRIVER", false, ""}, {"DISPLAY", false, ""}, {"WAYLAND_DISPLAY", false, ""}};
};

TEST(SdlWindow, NoDisplay_EndsTheStartUnlessADriverWithoutOneWasAskedFor) {
    // ends: the start ends as one without a display does. A driver asked
    // for serves, though the window may still fail there (dummy has no GL).
    struct Case {
        const char* what;
        const char* videoDriver; // null: unset
        bool ends;
    } cases[] = {
        {"unset, SDL falls back", nullptr, true},        {"x11 alone", "x11", true},
        {"offscreen asked for", "offscreen", false},     {"dummy asked for", "dummy", false},
        {"offscreen after x11", "x11,offscreen", false},
    };
    // Restores the previous log sink when the test leaves, also when it leaves through GTEST_SKIP.
    struct SinkBack {
        LogSink before = SetLogSink(&KeepLine);
        ~SinkBack() { SetLogSink(before); }
    } sink;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built first in each row, so its destructor restores the environment at the end of the
        // row or when the test skips.
        DisplayEnvironment environment;
        // No X server answers there, and no Wayland display is named.
        setenv("DISPLAY", ":4711", 1);
        unsetenv("WAYLAND_DISPLAY");
        if (c.videoDriver)
            setenv("SDL_VIDEODRIVER", c.videoDriver, 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        gLog.clear();
        SdlWindow window;
        const bool created = window.Create(support::TestWindowSpec());
        // A window created on a driver that IsDriverWithoutDisplay does not count as display-less
        // means a display was found, so the rows cannot be judged here.
        if (created && !IsDriverWithoutDisplay(SDL_GetCurrentVideoDriver())) {
            // A console with its own display (KMSDRM) serves as one.
            GTEST_SKIP() << "this machine has a display for " << SDL_GetCurrentVideoDriver();
        }
        // rfind from position 0 only checks whether LastError starts with the prefix.
        const bool ended = window.LastError().rfind("Cannot start the video system: ", 0) == 0;
        EXPECT_EQ(ended, c.ends) << window.LastError();
        if (!c.ends) {
            EXPECT_EQ(window.LastError().find("no display could be opened"), std::string::npos)
                << window.LastError();
            // dummy has no GL and may fail to create the window, so only the other drivers must
            // succeed.
            if (std::string(c.videoDriver) != "dummy") {
                EXPECT_TRUE(created) << window.LastError();
            }
            continue;
        }
        EXPECT_FALSE(created);
        EXPECT_FALSE(window.IsCreated());
        // With the variable unset SDL picks the driver itself, and the reason must say it fell
        // back to offscreen.
        if (!c.videoDriver) {
            EXPECT_NE(window.LastError().find("no display could be opened (SDL fell back to its "
                                              "\"offscreen\" driver"),
                      std::string::npos)
                << window.LastError();
        }
        // The failure is logged exactly once, with the same text as LastError.
        EXPECT_EQ(gLog, std::vector<std::string>{window.LastError()});
    }
}

} // namespace
