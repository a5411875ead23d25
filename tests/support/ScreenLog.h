#pragma once

// The screens the game's log tells of ("Screen opened: ...", "Screen
// closed: ...", "Screen takes clicks: ..."): which one stands on top and
// whether it takes clicks yet. The checks that play the game, in a real
// window or headless, read it before they click, so that a click is made
// once, when the screen has said it takes it.

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace support {

// The line the game writes when the score card has slid in over the board
// and come to rest: its buttons take clicks from then on.
constexpr const char* kScoreCardTakesClicks = "Screen takes clicks: scripts/game.lua: topCorvalo";
// The line the game writes once a won level's booking (made as the level
// is won, before its celebration) is on the disk: a kill from then on
// keeps the level.
constexpr const char* kWonLevelOnDisk = "gmCorvalo: the won level's booking is on the disk";

// The screens that say when they take clicks ("Screen takes clicks: ..."
// in the log), after their curtain, fade or slide.
inline bool SaysWhenItTakesClicks(const std::string& screen) {
    for (const char* script :
         {"quickplay.lua", "worldmap.lua", "achievement.lua", "finish_quest.lua", "pause.lua",
          "credits.lua", "goal_panel.lua", "instruction_level.lua", "instructions.lua",
          "quest_panel.lua", "reward.lua"})
        if (screen == std::string("scripts/") + script)
            return true;
    return false;
}

// The log's lines about screens, each from its "Screen " on (after the
// time of day).
inline std::vector<std::string> ScreenLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("Screen ");
        if (at != std::string::npos)
            lines.push_back(line.substr(at));
    }
    return lines;
}

// The log's lines about screens, replayed: each screen of a script that
// stands, from the bottom up, and whether it has said that it takes
// clicks since it opened (or took them from the start, as one that does
// not say so does). The main menu (no screen of its own: the bottom
// screen, which is no script's, holds it) says so each time its curtains
// have opened, after the screens it led to have closed.
struct ScreenStack {
    struct Screen {
        std::string name;
        bool settled;
    };
    std::vector<Screen> screens;
    bool menuSettled = false;

    explicit ScreenStack(const std::string& log) {
        const std::string opened = "Screen opened: ", closed = "Screen closed: ",
                          takes = "Screen takes clicks: ";
        for (const std::string& said : ScreenLines(log)) {
            const bool script = said.find("scripts/") != std::string::npos;
            if (said.rfind(opened, 0) == 0 && script) {
                const std::string name = said.substr(opened.size());
                screens.push_back({name, !SaysWhenItTakesClicks(name)});
            } else if (said.rfind(closed, 0) == 0 && script) {
                if (!screens.empty())
                    screens.pop_back();
                menuSettled = false;
            } else if (said.rfind(takes, 0) == 0) {
                const std::string name = said.substr(takes.size());
                if (name == "mainmenu")
                    menuSettled = true;
                else if (!screens.empty() && name.rfind(screens.back().name, 0) == 0)
                    screens.back().settled = true;
            }
        }
    }
    // The screen on top as the log names it: "mainmenu" for the menu.
    std::string Top() const { return screens.empty() ? "mainmenu" : screens.back().name; }
    // Whether the screen on top has said that it takes clicks, where it is
    // one that says so.
    bool TopSettled() const { return screens.empty() ? menuSettled : screens.back().settled; }
};

inline bool TopScreenSettled(const std::string& log) {
    return ScreenStack(log).TopSettled();
}
inline std::string TopScreenInLog(const std::string& log) {
    return ScreenStack(log).Top();
}

// The passages between two screens in which a frame showed the main menu,
// one line each ("scripts/worldmap.lua -> mainmenu -> scripts/loading.lua"):
// a screen closed, the first frame after it showed the menu ("Screen shown:
// mainmenu"), and another screen opened before the menu said that it takes
// clicks. Between two screens only the curtain shows. The log says which
// screen a frame shows after every screen that opens or closes.
inline std::string MenuFramesBetweenScreens(const std::string& log) {
    const std::string opened = "Screen opened: ", closed = "Screen closed: ",
                      shown = "Screen shown: ", takes = "Screen takes clicks: ";
    std::string from, found;
    bool menuShown = false;
    for (const std::string& said : ScreenLines(log)) {
        if (said.rfind(closed, 0) == 0) {
            from = said.substr(closed.size());
            menuShown = false;
        } else if (said.rfind(shown, 0) == 0 && !from.empty()) {
            const std::string name = said.substr(shown.size());
            if (name.rfind("scripts/", 0) == 0)
                from.clear(); // a screen below stands again
            else
                menuShown = true;
        } else if (said.rfind(takes, 0) == 0 &&
                   said.find("scripts/") == std::string::npos) {
            from.clear(); // the menu stands and takes clicks: no passage
            menuShown = false;
        } else if (said.rfind(opened, 0) == 0) {
            if (menuShown)
                found += from + " -> mainmenu -> " + said.substr(opened.size()) + "\n";
            from.clear();
            menuShown = false;
        }
    }
    return found;
}

} // namespace support
