#include "platform/window/VideoDriverChoice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VideoDriverChoice, DriversWithoutADisplayServeOnlyWhenNamed) {
    struct Case {
        const char* started;
        const char* requested; // SDL_VIDEODRIVER, null when unset
        bool serves;
    } cases[] = {
        // Unset: SDL fell back; only a driver with a display serves.
        {"x11", nullptr, true},
        {"wayland", nullptr, true},
        {"KMSDRM", nullptr, true},
        {"offscreen", nullptr, false},
        {"dummy", nullptr, false},
        {"evdev", nullptr, false},
        // Named: as asked, in any case, alone or in a list.
        {"offscreen", "offscreen", true},
        {"dummy", "dummy", true},
        {"offscreen", "OffScreen", true},
        {"offscreen", "x11, offscreen", true},
        {"dummy", "x11,dummy ,wayland", true},
        // A list that names another driver does not ask for this one.
        {"offscreen", "x11", false},
        {"offscreen", "x11,wayland", false},
        {"offscreen", "", false},
        {"offscreen", "offscreen2", false},
        {"dummy", "offscreen", false},
        {"x11", "wayland", true},
    };
    for (const Case& c : cases) {
        const std::string refusal = platform::VideoDriverRefusal(c.started, c.requested);
        EXPECT_EQ(refusal.empty(), c.serves)
            << c.started << " with SDL_VIDEODRIVER=" << (c.requested ? c.requested : "(unset)")
            << ": " << refusal;
        if (!c.serves) {
            EXPECT_NE(refusal.find("no display could be opened"), std::string::npos) << refusal;
            EXPECT_NE(refusal.find(std::string("\"") + c.started + "\""), std::string::npos)
                << refusal;
        }
    }
    EXPECT_FALSE(platform::VideoDriverRefusal(nullptr, nullptr).empty());
}

} // namespace
