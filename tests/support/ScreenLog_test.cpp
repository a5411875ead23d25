/*
 * Runs tables of game logs through the screen-log helpers and checks what each one reports. The
 * first test replays logs into a screen stack and checks the top screen's name and whether it
 * takes clicks. The second checks which passages between screens showed a frame of the main menu.
 * The lines may carry a time of day or not, because ScreenLines keeps each line from its "Screen "
 * on.
 */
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
    // Most cases start with this line so that the menu below them has already settled.
    const std::string menu = "09:00:01 Screen takes clicks: mainmenu\n";
    // pause.lua is in the list of screens that say when they take clicks, so it opens unsettled
    // until its own "takes clicks" line.
    const std::string pause = "09:00:02 Screen opened: scripts/pause.lua\n";
    // The worldmap case settles because the top screen's name is matched as a prefix, so
    // "scripts/worldmap.lua: wndMetamap" counts. confirm.lua is not in the list, so it settles as
    // soon as it opens. "_screen_" has no "scripts/", so it is never pushed and the top stays
    // "mainmenu".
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
        // Labels any failure below with the case's description.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(support::TopScreenInLog(c.log), c.top);
        EXPECT_EQ(support::TopScreenSettled(c.log), c.settled);
    }
}

// The passages between two screens in which a frame showed the menu.
TEST(ScreenLog, AFrameOfTheMenuBetweenTwoScreensIsFound) {
    const std::string closedMap = "09:00:01 Screen closed: scripts/worldmap.lua\n";
    const std::string menuShown = "09:00:01 Screen shown: mainmenu\n";
    const std::string loading = "09:00:01 Screen opened: scripts/loading.lua\n";
    // In the first case, the close sets from to worldmap and "shown: mainmenu" sets menuShown. The
    // opening of loading then adds a passage. In the second case, the opening of loading comes
    // first and clears from, so the later "shown" line is ignored.
    const struct {
        const char* what;
        std::string log;
        const char* found;
    } cases[] = {
        {"the menu between the map and the loading screen", closedMap + menuShown + loading,
         "scripts/worldmap.lua -> mainmenu -> scripts/loading.lua\n"},
        {"the loading screen the first frame after the map", closedMap + loading +
             "Screen shown: scripts/loading.lua\n", ""},
        {"back to the menu, which takes clicks before the next screen",
         closedMap + menuShown + "Screen takes clicks: mainmenu\n" + loading, ""},
        {"a pop-up closed over the board, the board shown",
         "Screen closed: scripts/pause.lua\nScreen shown: scripts/game.lua\n"
         "Screen opened: scripts/lose_life.lua\n",
         ""},
        {"the menu before any screen closed (start-up)", menuShown + loading, ""},
        {"two passages",
         closedMap + menuShown + loading + "Screen closed: scripts/game.lua\n" + menuShown +
             "Screen opened: scripts/quickplay.lua\n",
         "scripts/worldmap.lua -> mainmenu -> scripts/loading.lua\n"
         "scripts/game.lua -> mainmenu -> scripts/quickplay.lua\n"},
    };
    // The streamed description names the failing case, like SCOPED_TRACE above.
    for (const auto& c : cases)
        EXPECT_EQ(support::MenuFramesBetweenScreens(c.log), c.found) << c.what;
}

} // namespace
