// Every screen a player sits at, at rest, as a player meets it: lays out
// the real game program with the build's assets and the start-up script of
// bench/screens, which opens one screen (the first screen of a fresh
// profile, the main menu, quick play and the world map as the menu's
// buttons open them, a Classic level); starts it with a scratch home of its
// own under SDL's offscreen driver and then on a private X server, waits
// for the screen to come to rest, and then counts over S seconds the frames
// it presents (its start-up trace says "frames N" every few frames) and the
// processor time it takes, every thread. On the X server it also opens the
// pause pop-up over the level and wins a level for its score card, with
// clicks through xdotool (the board trace gives the cards). Prints for each
// screen the share of a core, the frames a second, the processor
// milliseconds a frame and the peak memory. Beside them, in the same run
// and on the same display, LÖVE draws one still picture the size of the
// window every 12 ms (the scene in bench/love-still), and the ratio of each
// screen's frame cost to LÖVE's is printed. The goals: every screen at rest
// takes at most 15% of a core on the X server and at most half of LÖVE's
// processor time a frame; the peak memory in a level is at most 150 MiB.
// Under the offscreen driver the window is never in front, so the program
// draws at its background rate (a frame every 200 ms): the round on the X
// server is the one a player meets.
//
// A level is reached as a player reaches it, through the loading screen:
// each run also prints the time the level took behind the loading screen's
// curtain (its opening to the level's first frame, less the screen's start
// and finish animations), in wall and processor time, with the parts; the
// goal is at most 1.0 s of wall time on a quiet machine.
//
//   bench_level [--program PATH] [--settle SECONDS] [--seconds S] [--runs N]
//               [--screens LIST]
//
// --settle: seconds from a screen's opening to the measure (9 for a level:
// the curtains and the count-down are over; 4 for the others); --seconds:
// the measure (8); --runs: runs of each, interleaved with LÖVE's (2);
// --screens: a comma-separated list of first, menu, quickplay, worldmap,
// level, pause, card (all by default).

#include "support/CurtainTrace.h"
#include "support/GameDriver.h"
#include "support/LoveRun.h"
#include "support/ProgramRun.h"
#include "support/XServerRound.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Options {
    std::string program = CORVALO_PROGRAM;
    double settle = -1.0;
    double seconds = 8.0;
    int runs = 2;
    std::string screens = "first,menu,quickplay,worldmap,level,pause,card";
};

// What one measure saw; -1 where it saw nothing.
struct Figures {
    double corePercent = -1.0;
    double framesPerSecond = -1.0;
    double msPerFrame = -1.0;
    double peakMiB = -1.0;
    // A level's time behind the loading screen's curtain.
    CurtainFigures curtain;
};

void SleepFor(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// How each screen is reached once the program started: the line that says
// it opened, and for pause and the card what the player does then.
bool Reach(const std::string& screen, bench::GameRun& run, const bench::XClicker& clicker) {
    static const std::map<std::string, std::string> kOpened = {
        {"first", "open scripts/register.lua"},
        {"menu", "open menu"},
        {"quickplay", "open scripts/quickplay.lua"},
        {"worldmap", "open scripts/worldmap.lua"},
        {"level", "open scripts/game.lua"},
        {"pause", "open scripts/game.lua"},
        {"card", "open scripts/game.lua"}};
    if (!run.WaitFor(kOpened.at(screen)))
        return false;
    if (screen != "pause" && screen != "card")
        return true;
    // The board takes clicks once its curtains opened and the count-down
    // ended.
    const double start = Now();
    while (!run.Board().Playing() && Now() - start < 60.0)
        SleepFor(0.1);
    if (!run.Board().Playing()) {
        std::printf("  the board of scripts/game.lua took no clicks in %.0f s\n", Now() - start);
        return false;
    }
    if (screen == "card")
        return bench::PlayToWin(run, clicker);
    // The pause button, as the board check clicks it: once, on a board that
    // takes clicks; one without an answer is the game's fault.
    clicker.Click(127, 38);
    const double clicked = Now();
    if (run.WaitFor("open scripts/pause.lua", 60.0))
        return true;
    std::printf("  one click on Pause got no answer from the screen scripts/game.lua (whose "
                "board took clicks then) in %.0f s\n",
                Now() - clicked);
    return false;
}

Figures RunScreen(const fs::path& scratch, const std::string& screen, const Options& options,
                  const bench::XClicker& clicker) {
    Figures figures;
    const fs::path folder = scratch / "game";
    // The card's level is the hard board of one kind of card.
    if (!bench::ChooseScreen(folder,
                             screen == "first" || screen == "menu" || screen == "quickplay" ||
                                     screen == "worldmap"
                                 ? screen
                                 : "level",
                             screen == "card" ? "hard" : "easy"))
        return figures;
    bench::GameRun run;
    if (!run.Start(folder, scratch))
        return figures;
    if (!Reach(screen, run, clicker)) {
        std::printf("  %s: the screen was not reached\n", screen.c_str());
        run.End();
        return figures;
    }
    const bool board = screen == "level" || screen == "pause" || screen == "card";
    // The card comes after the celebration, which plays some seconds.
    SleepFor(options.settle >= 0 ? options.settle : screen == "card" ? 14.0 : board ? 9.0 : 4.0);
    if (board)
        figures.curtain = ReadCurtainFigures(run.trace);
    const bench::Mark a = bench::TakeMark(run);
    SleepFor(options.seconds);
    const bench::Mark b = bench::TakeMark(run);
    figures.peakMiB = PeakMiB(run.child);
    const bench::Span span = bench::Between(a, b);
    if (Alive(run.child) && a.cpu >= 0 && b.cpu >= 0) {
        figures.corePercent = span.CorePercent();
        // A screen that presents nothing at rest costs nothing a frame.
        figures.framesPerSecond = static_cast<double>(span.frames) / span.wall;
        figures.msPerFrame = span.frames > 0 ? span.MsPerFrame() : 0.0;
    }
    run.End();
    return figures;
}

// LÖVE's still picture over as long a measure; its frames and processor
// time from its own line.
Figures RunLoveStill(const Options& options) {
    Figures figures;
    std::string said;
    rusage usage{};
    if (!RunLoveScene(CORVALO_BENCH_DIR "/love-still", said, usage,
                      {{"STILL_SECONDS", std::to_string(options.seconds)}}))
        return figures;
    long long frames = 0;
    double seconds = 0, cpu = 0, ms = 0;
    const size_t at = said.find("love:");
    if (at == std::string::npos ||
        std::sscanf(said.c_str() + at, "love: %lld frames in %lf s, processor %lf s = %lf", &frames,
                    &seconds, &cpu, &ms) != 4 ||
        frames <= 0 || seconds <= 0) {
        std::printf("  LÖVE: no figure in its output:\n%s\n", said.c_str());
        return figures;
    }
    figures.corePercent = 100.0 * cpu / seconds;
    figures.framesPerSecond = static_cast<double>(frames) / seconds;
    figures.msPerFrame = ms;
    figures.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return figures;
}

void Print(const std::string& who, int run, const Figures& f) {
    std::printf("  %-20s run %d: %5.1f%% of a core, %5.1f frames/s, %6.3f ms processor/frame, "
                "peak %.1f MiB (load %.1f)\n",
                who.c_str(), run, f.corePercent, f.framesPerSecond, f.msPerFrame, f.peakMiB,
                LoadAverage());
    if (f.curtain.wall >= 0)
        std::printf("    behind the curtain %.3f s wall, %.3f s processor (the screen %.3f, its "
                    "assets %.3f, the level to its first frame %.3f; with the animations "
                    "%.3f s)\n",
                    f.curtain.wall, f.curtain.processor, f.curtain.making, f.curtain.assets,
                    f.curtain.building, f.curtain.whole);
    std::fflush(stdout);
}

int Run(int argc, char** argv) {
    Options options;
    if (!ReadBenchOptions(argc, argv,
                          {{"--program", &options.program},
                           {"--settle", &options.settle, 0.0},
                           {"--seconds", &options.seconds, 1.0},
                           {"--runs", &options.runs, 1.0},
                           {"--screens", &options.screens}},
                          options.program))
        return 1;
    char pattern[] = "/tmp/corvalo-level-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made || !bench::LayOutGame(fs::path(made) / "game", options.program)) {
        std::printf("cannot lay out the program in a scratch folder\n");
        return 1;
    }
    const fs::path scratch = made;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const bool x11 = driver && std::strcmp(driver, "x11") == 0;
    const bench::XClicker clicker;
    std::vector<std::string> screens;
    std::istringstream list(options.screens);
    for (std::string screen; std::getline(list, screen, ',');) {
        // Clicks need the X server.
        if ((screen == "pause" || screen == "card") && !(x11 && clicker.Works()))
            continue;
        screens.push_back(screen);
    }
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("screens at rest (SDL_VIDEODRIVER=%s, LP_NUM_THREADS=%s), %d runs of %.0f s%s:\n",
                driver ? driver : "(default)", threads ? threads : "(unset)", options.runs,
                options.seconds, x11 ? "" : "; pause and the score card on the X server only");
    const bool love = HaveLove(CORVALO_BENCH_DIR "/love-still");
    std::map<std::string, std::vector<double>> shares, rates, costs, peaks;
    std::vector<double> loveShares, loveCosts, curtains, curtainCpu;
    for (int i = 0; i < options.runs; ++i) {
        for (const std::string& screen : screens) {
            const Figures game = RunScreen(scratch, screen, options, clicker);
            Print(screen, i + 1, game);
            if (game.curtain.wall >= 0) {
                curtains.push_back(game.curtain.wall);
                curtainCpu.push_back(game.curtain.processor);
            }
            if (game.msPerFrame >= 0) {
                shares[screen].push_back(game.corePercent);
                rates[screen].push_back(game.framesPerSecond);
                costs[screen].push_back(game.msPerFrame);
                peaks[screen].push_back(game.peakMiB);
            }
        }
        if (love) {
            const Figures still = RunLoveStill(options);
            Print("LÖVE still picture", i + 1, still);
            if (still.msPerFrame > 0) {
                loveShares.push_back(still.corePercent);
                loveCosts.push_back(still.msPerFrame);
            }
        }
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    if (costs.empty()) {
        std::printf("no figures\n");
        return 1;
    }
    const double loveCost = loveCosts.empty() ? -1.0 : Median(loveCosts);
    if (loveCost > 0)
        std::printf("median LÖVE still picture: %.1f%% of a core, %.3f ms processor/frame\n",
                    Median(loveShares), loveCost);
    std::printf("medians at rest (goals on an X server: <= 15%% of a core, <= 0.5 of LÖVE a "
                "frame):\n");
    for (const std::string& screen : screens) {
        if (costs[screen].empty())
            continue;
        const double cost = Median(costs[screen]);
        std::printf("  %-10s %5.1f%% of a core, %5.1f frames/s, %6.3f ms processor/frame, "
                    "ratio to LÖVE %s, peak %.1f MiB\n",
                    screen.c_str(), Median(shares[screen]), Median(rates[screen]), cost,
                    loveCost > 0 ? std::to_string(cost / loveCost).substr(0, 4).c_str() : "-",
                    Median(peaks[screen]));
    }
    if (!curtains.empty())
        std::printf("median level behind the curtain: %.3f s wall (goal <= 1.0 s on a quiet "
                    "machine), %.3f s processor\n",
                    Median(curtains), Median(curtainCpu));
    std::printf("load average at the end: %.1f\n", LoadAverage());
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return RunWithXServerRound(argc, argv, Run);
}
