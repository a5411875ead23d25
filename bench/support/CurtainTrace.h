#pragma once

// The time a level takes behind the loading screen's curtain, read from the
// program's start-up trace: the loading screen and the level announce their
// steps as "seconds step cpu S" lines (S the process's processor time).
// Behind the curtain is the loading screen's opening to the level's first
// frame, less the screen's start and finish animations, whose length their
// cut-scenes set.

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

struct CurtainFigures {
    double wall = -1.0;
    double processor = -1.0;
    // The loading screen's opening to the level's first frame, animations
    // included.
    double whole = -1.0;
    // The parts: the screen's making, its assets, the level's building up
    // to its first frame (wall seconds).
    double making = -1.0;
    double assets = -1.0;
    double building = -1.0;
};

// The figures of the first level the trace shows loaded; wall stays -1
// while it shows none.
inline CurtainFigures ReadCurtainFigures(const std::filesystem::path& trace) {
    CurtainFigures figures;
    std::ifstream in(trace);
    std::map<std::string, std::pair<double, double>> at;
    std::string line;
    while (std::getline(in, line)) {
        const size_t cpu = line.rfind(" cpu ");
        const size_t blank = line.find(' ');
        if (cpu == std::string::npos || blank == std::string::npos || blank >= cpu)
            continue;
        const std::string step = line.substr(blank + 1, cpu - blank - 1);
        if (step == "loading screen")
            at.clear();
        at[step] = {std::stod(line.substr(0, blank)), std::stod(line.substr(cpu + 5))};
        if (step != "level first frame" || at.size() < 6)
            continue;
        const auto wall = [&at](const char* from, const char* to) {
            return at[to].first - at[from].first;
        };
        const auto processor = [&at](const char* from, const char* to) {
            return at[to].second - at[from].second;
        };
        figures.making = wall("loading screen", "loading start animation");
        figures.assets = wall("loading assets", "loading finish animation");
        figures.building = wall("loading complete", "level first frame");
        figures.wall = figures.making + figures.assets + figures.building;
        figures.processor = processor("loading screen", "loading start animation") +
                            processor("loading assets", "loading finish animation") +
                            processor("loading complete", "level first frame");
        figures.whole = wall("loading screen", "level first frame");
        break;
    }
    return figures;
}
