#pragma once

// The real program laid out on one screen and driven from outside, for the
// benchmarks that time it where a player sits: the program and the build's
// assets in a scratch folder, the start-up script of bench/screens over the
// shipped one (it opens the screen "rest_screen.lua" names and prints each
// screen that opens), the Classic levels of bench/screens (one long chain
// clears the board) where a level is won; a scratch home, the start-up
// trace and the board trace; clicks at the game's picture places through
// xdotool on an X server where the program fills the screen; the processor
// time and the frames presented over a span.

#include "ProgramRun.h"
#include "XServerRound.h"
#include "support/BoardTraceReader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool FileHas(const fs::path& file, const std::string& text) {
    return ReadText(file).find(text) != std::string::npos;
}

// The program folder: the program, the build's assets, the start-up script
// and (unless `shippedLevels`) the won levels' records over the shipped ones.
inline bool LayOutGame(const fs::path& folder, const std::string& program,
                       bool shippedLevels = false) {
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
    fs::copy_file(program, folder / "corvalo", error);
    if (error)
        return false;
    fs::copy(CORVALO_ASSETS_DIR, folder / "assets", fs::copy_options::recursive, error);
    if (error)
        return false;
    for (const char* file : {"scripts/main.lua", "classic.xml"}) {
        if (shippedLevels && std::string(file) == "classic.xml")
            continue;
        fs::copy_file(fs::path(CORVALO_BENCH_DIR) / "screens" / file, folder / "assets" / file,
                      fs::copy_options::overwrite_existing, error);
        if (error)
            return false;
    }
    return true;
}

// Which screen the next start opens: "first", "menu", "quickplay",
// "worldmap" or "level" (a quick-play level of the mode and difficulty).
inline bool ChooseScreen(const fs::path& folder, const std::string& screen,
                         const std::string& difficulty = "easy",
                         const std::string& mode = "Classic") {
    std::ofstream script(folder / "assets/scripts/rest_screen.lua");
    script << "gRestScreen = '" << screen << "'\ngGameMode = '" << mode
           << "'\ngGameStyle = 'quick'\n"
           << "gGameDifficulty = '" << difficulty << "'\n";
    return static_cast<bool>(script);
}

// One run of the program: its scratch home, what it says, its traces.
struct GameRun {
    pid_t child = -1;
    fs::path home;
    fs::path output;
    fs::path trace;
    fs::path board;

    // Starts the program of the folder with a fresh home under scratch.
    bool Start(const fs::path& folder, const fs::path& scratch) {
        home = scratch / "home";
        std::error_code ignored;
        fs::remove_all(home, ignored);
        output = home / "output.txt";
        trace = home / "trace.txt";
        board = home / "board.trace";
        // The child takes the board trace's name from the environment.
        setenv("CORVALO_BOARD_TRACE", board.c_str(), 1);
        child = StartProgram((folder / "corvalo").string(), home, output);
        unsetenv("CORVALO_BOARD_TRACE");
        return child > 0;
    }
    // Waits up to `seconds` for the program to say the text.
    bool WaitFor(const std::string& text, double seconds = 60.0) const {
        const double start = Now();
        while (Now() - start < seconds && Alive(child)) {
            if (FileHas(output, text))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return FileHas(output, text);
    }
    support::TracedBoard Board() const { return support::ParseBoardTrace(ReadText(board)); }
    // The game's log in the scratch home: among its lines each screen that
    // opens ("Screen opened: ...") and takes clicks ("Screen takes
    // clicks: ...").
    fs::path LogFile() const { return home / "data" / "Halvenmark" / "Corvalo" / "logfile.txt"; }
    void End() {
        if (child > 0)
            Stop(child);
        child = -1;
    }
};

// Processor time (every thread) and frames presented over a span.
struct Span {
    double wall = 0;
    double cpu = 0;
    long long frames = 0;
    double CorePercent() const { return wall > 0 ? 100.0 * cpu / wall : -1.0; }
    double MsPerFrame() const {
        return frames > 0 ? 1000.0 * cpu / static_cast<double>(frames) : -1;
    }
};

// A point of the span: the clock, the processor time and the frame count
// of the start-up trace (its last "frames N" line).
struct Mark {
    double wall = 0;
    double cpu = -1;
    long long frames = -1;
};

inline Mark TakeMark(const GameRun& run) {
    Mark mark;
    mark.wall = Now();
    mark.cpu = CpuSeconds(run.child);
    double at = 0;
    long long frames = 0;
    if (LastFrameCount(run.trace, at, frames))
        mark.frames = frames;
    return mark;
}

inline Span Between(const Mark& a, const Mark& b) {
    Span span;
    span.wall = b.wall - a.wall;
    span.cpu = b.cpu - a.cpu;
    span.frames = a.frames >= 0 && b.frames >= 0 ? b.frames - a.frames : 0;
    return span;
}

// Clicks at a place of the game's 1024 x 768 picture on the X server, the
// program filling the screen with its picture fitted and centred.
class XClicker {
public:
    XClicker() {
        int width = 0, height = 0;
        if (FILE* pipe = popen("xdotool getdisplaygeometry 2>/dev/null", "r")) {
            if (std::fscanf(pipe, "%d %d", &width, &height) != 2)
                width = height = 0;
            pclose(pipe);
        }
        if (width > 0 && height > 0) {
            mScale = std::min(width / 1024.0, height / 768.0);
            mLeft = (width - 1024.0 * mScale) / 2.0;
            mTop = (height - 768.0 * mScale) / 2.0;
        }
    }
    bool Works() const { return mScale > 0 && OnPath("xdotool"); }
    bool Click(int x, int y) const {
        const int screenX = static_cast<int>(mLeft + (x + 0.5) * mScale);
        const int screenY = static_cast<int>(mTop + (y + 0.5) * mScale);
        // "mousemove --sync" waits for the pointer to move, which it never
        // does when it stands there already: a second click on a place only
        // clicks.
        const bool there = screenX == mLastX && screenY == mLastY;
        mLastX = screenX;
        mLastY = screenY;
        const std::string command = there ? std::string("xdotool click 1")
                                          : "xdotool mousemove --sync " + std::to_string(screenX) +
                                                " " + std::to_string(screenY) + " click 1";
        return std::system(command.c_str()) == 0;
    }

private:
    double mScale = 0;
    double mLeft = 0;
    double mTop = 0;
    mutable int mLastX = -1;
    mutable int mLastY = -1;
};

// Plays the level standing to its end as a player who knows every face: on
// the bench's one-kind board, card after card in one chain until the board
// is clear. Each move is made once, on a board that takes clicks (the trace
// says "input 1" and "busy 0"), and the next one waits for its answer, the
// trace changed. A move the board leaves without an answer for
// `answerLimit` seconds is the game's fault: the run fails with a line that
// names the level, the tiles clicked and the time waited, and never clicks
// them again. True once the trace says the level is won.
inline bool PlayToWin(const GameRun& run, const XClicker& clicker, double seconds = 120.0,
                      double answerLimit = 30.0) {
    const double start = Now();
    // The trace as the last move found it, while that move waits for its
    // answer (empty: none waits).
    std::string movedOn;
    std::string clicked;
    double movedAt = 0;
    int level = 0;
    int moves = 0;
    while (Now() - start < seconds && Alive(run.child)) {
        const std::string text = ReadText(run.board);
        const support::TracedBoard board = support::ParseBoardTrace(text);
        if (board.read && board.outcome == 1)
            return true;
        if (!movedOn.empty()) {
            if (text != movedOn) {
                movedOn.clear();
            } else if (Now() - movedAt > answerLimit) {
                std::printf("  level %d: move %d (%s) got no answer from the board in %.1f s; "
                            "it took clicks when they were made\n",
                            level, moves, clicked.c_str(), Now() - movedAt);
                return false;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
        }
        if (board.Playing() && !board.busy) {
            const std::vector<const support::TracedSlot*> move = support::PerfectMove(board);
            if (!move.empty()) {
                clicked.clear();
                for (const support::TracedSlot* slot : move) {
                    clicker.Click(slot->CentreX(), slot->CentreY());
                    clicked += (clicked.empty() ? "slot " : ", slot ") +
                               std::to_string(slot->slot) + " kind " + std::to_string(slot->kind);
                }
                level = board.level;
                ++moves;
                movedOn = text;
                movedAt = Now();
                continue;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (Alive(run.child))
        std::printf("  level %d not won in %.0f s (%d moves)\n", level, seconds, moves);
    else
        std::printf("  the program ended before level %d was won\n", level);
    return false;
}

} // namespace bench
