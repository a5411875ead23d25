#include "support/ScreenLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The screen on top and whether it takes clicks, after the log's lines
// (as the game writes them, after the time of day).
TEST(ScreenLog, TheTopScreenTakesClicksOnceItHasSaidSoSinceItOpened) {
    struct Case {
        const char* what;
        std::string log;
        const char* top;
        bool settled;
    };
    const std::string menu = "09:00:01 Screen takes clicks: mainmenu\n";
    const std::string pause = "09:00:02 Screen opened: scripts/pause.lua\n";
    const Case cases[] = {
        {"nothing yet: the menu's curtains still move", "", "mainmenu", false},
        {"the menu's curtains open", menu, "mainmenu", true},
        {"a screen that says so, before it has", menu + pause, "scripts/pause.lua", false},
        {"a screen that says so, once it has",
         menu + pause + "09:00:03 Screen takes clicks: scripts/pause.lua\n", "scripts/pause.lua",
         true},
        {"a part of a screen come to rest",
         menu + "Screen opened: scripts/worldmap.lua\n"
                "Screen takes clicks: scripts/worldmap.lua: wndMetamap\n",
         "scripts/worldmap.lua", true},
        {"a screen that does not say so takes clicks as it opens",
         menu + "Screen opened: scripts/confirm.lua\n", "scripts/confirm.lua", true},
        {"what the screen said before it closed counts no more",
         menu + pause + "Screen takes clicks: scripts/pause.lua\n" +
             "Screen closed: scripts/pause.lua\n" + pause,
         "scripts/pause.lua", false},
        {"another screen's line is not the top one's",
         menu + pause + "Screen opened: scripts/instructions.lua\n" +
             "Screen takes clicks: scripts/pause.lua\n",
         "scripts/instructions.lua", false},
        {"the menu once a panel over it closed, before it says so",
         menu + "Screen opened: scripts/options.lua\nScreen closed: scripts/options.lua\n",
         "mainmenu", false},
        {"the menu once it has said so again",
         menu + "Screen opened: scripts/options.lua\nScreen closed: scripts/options.lua\n" + menu,
         "mainmenu", true},
        {"the bottom screen, no script's, is no screen of the stack",
         "Screen opened: _screen_\n" + menu, "mainmenu", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(support::TopScreenInLog(c.log), c.top);
        EXPECT_EQ(support::TopScreenSettled(c.log), c.settled);
    }
}

} // namespace
