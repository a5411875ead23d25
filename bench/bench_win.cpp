// The win in the real program, as a player's machine plays it: lays out
// the game program with the build's assets, the start-up script of
// bench/screens and its Classic levels (one kind of card, 66 of them on
// the hard board, a quota of 60), starts it with a scratch home on a
// private X server, and plays the level as a player who turns card after
// card (clicks through xdotool at the places the board trace gives): one
// long chain clears the board, the level is won, the celebration plays and
// the score card comes in. Meanwhile it samples every 100 ms the processor
// time of the whole program (every thread) and the frames it presented
// (its start-up trace), and prints the processor milliseconds a frame of
// the chain, of the span from the win to the card's rest, and of the
// heaviest second in it (the second of the most processor time a frame).
// Beside it, in the same run and on the same display, LÖVE's busy scene in
// one program (bench/love-busy: the particles of love-particles over the
// quads of love-quads), its processor milliseconds a frame and the ratio.
// The goal: the heaviest second at most LÖVE's busy scene. Under SDL's
// offscreen driver nothing can click: the benchmark goes straight to its
// round on the X server.
//
//   bench_win [--program PATH] [--runs N] [--after SECONDS]
//
// --runs: runs, each beside a run of LÖVE's (2); --after: seconds sampled
// after the win (14).

#include "support/GameDriver.h"
#include "support/LoveRun.h"
#include "support/ProgramRun.h"
#include "support/XServerRound.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Options {
    std::string program = CORVALO_PROGRAM;
    int runs = 2;
    double after = 14.0;
};

struct WinFigures {
    bench::Span chain;
    bench::Span celebration;
    bench::Span heaviest;
    bool won = false;
};

// The second of the samples (from `from` on) with the most processor time
// a frame; at least 10 frames.
bench::Span HeaviestSecond(const std::vector<bench::Mark>& marks, size_t from) {
    bench::Span best;
    for (size_t i = from; i < marks.size(); ++i) {
        size_t j = i;
        while (j < marks.size() && marks[j].wall - marks[i].wall < 1.0)
            ++j;
        if (j >= marks.size())
            break;
        const bench::Span span = bench::Between(marks[i], marks[j]);
        if (span.frames >= 10 && span.MsPerFrame() > best.MsPerFrame())
            best = span;
    }
    return best;
}

WinFigures RunWin(const fs::path& scratch, const Options& options, const bench::XClicker& clicker) {
    WinFigures figures;
    const fs::path folder = scratch / "game";
    bench::GameRun run;
    if (!bench::ChooseScreen(folder, "level", "hard") || !run.Start(folder, scratch))
        return figures;
    const double start = Now();
    while (!run.Board().Playing() && Now() - start < 60.0 && Alive(run.child))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!run.Board().Playing()) {
        std::printf("  the board did not take clicks\n");
        run.End();
        return figures;
    }
    std::vector<bench::Mark> marks;
    std::mutex lock;
    std::atomic<bool> sampling{true};
    std::thread sampler([&] {
        while (sampling) {
            const bench::Mark mark = bench::TakeMark(run);
            {
                std::lock_guard guard(lock);
                marks.push_back(mark);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const bench::Mark chainStart = bench::TakeMark(run);
    figures.won = bench::PlayToWin(run, clicker);
    const bench::Mark won = bench::TakeMark(run);
    size_t wonAt = 0;
    {
        std::lock_guard guard(lock);
        wonAt = marks.empty() ? 0 : marks.size() - 1;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(options.after));
    const bench::Mark end = bench::TakeMark(run);
    sampling = false;
    sampler.join();
    run.End();
    figures.chain = bench::Between(chainStart, won);
    figures.celebration = bench::Between(won, end);
    // The second before the win counts: the group vanishes as it is won.
    while (wonAt > 0 && marks[wonAt].wall > won.wall - 1.0)
        --wonAt;
    figures.heaviest = HeaviestSecond(marks, wonAt);
    return figures;
}

double RunLoveBusy() {
    std::string said;
    rusage usage{};
    if (!RunLoveScene(CORVALO_BENCH_DIR "/love-busy", said, usage))
        return -1.0;
    long long frames = 0;
    double seconds = 0, cpu = 0, ms = 0;
    const size_t at = said.find("love:");
    if (at == std::string::npos ||
        std::sscanf(said.c_str() + at, "love: %lld frames in %lf s, processor %lf s = %lf", &frames,
                    &seconds, &cpu, &ms) != 4) {
        std::printf("  LÖVE: no figure in its output:\n%s\n", said.c_str());
        return -1.0;
    }
    std::printf("  LÖVE busy scene: %lld frames in %.2f s, %.3f ms processor/frame (load %.1f)\n",
                frames, seconds, ms, LoadAverage());
    return ms;
}

void PrintSpan(const char* what, const bench::Span& span) {
    std::printf("    %-22s %6.3f ms processor/frame, %5.1f frames/s, %5.1f%% of a core\n", what,
                span.MsPerFrame(), span.wall > 0 ? static_cast<double>(span.frames) / span.wall : 0,
                span.CorePercent());
}

int Run(int argc, char** argv) {
    Options options;
    if (!ReadBenchOptions(argc, argv,
                          {{"--program", &options.program},
                           {"--runs", &options.runs, 1.0},
                           {"--after", &options.after, 2.0}},
                          options.program))
        return 1;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const bench::XClicker clicker;
    if (!driver || std::strcmp(driver, "x11") != 0 || !clicker.Works()) {
        std::printf("bench_win: a player's clicks need an X server and xdotool (SDL_VIDEODRIVER=%s)"
                    "%s\n",
                    driver ? driver : "(default)",
                    WantsXServerRound() ? "; the round on the X server follows" : "");
        return 0;
    }
    char pattern[] = "/tmp/corvalo-win-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made || !bench::LayOutGame(fs::path(made) / "game", options.program)) {
        std::printf("cannot lay out the program in a scratch folder\n");
        return 1;
    }
    const fs::path scratch = made;
    std::printf("the win in the real program: one chain clears the hard board's 66 cards, the "
                "celebration, the score card (%d runs):\n",
                options.runs);
    const bool love = HaveLove(CORVALO_BENCH_DIR "/love-busy");
    std::vector<double> heaviest, celebration, loveMs;
    for (int i = 0; i < options.runs; ++i) {
        const WinFigures win = RunWin(scratch, options, clicker);
        std::printf("  run %d: %s (load %.1f)\n", i + 1, win.won ? "won" : "NOT won",
                    LoadAverage());
        if (win.won) {
            PrintSpan("the chain", win.chain);
            PrintSpan("the win to the card", win.celebration);
            PrintSpan("the heaviest second", win.heaviest);
            heaviest.push_back(win.heaviest.MsPerFrame());
            celebration.push_back(win.celebration.MsPerFrame());
        }
        if (love) {
            const double ms = RunLoveBusy();
            if (ms > 0)
                loveMs.push_back(ms);
        }
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    if (heaviest.empty()) {
        std::printf("no figures\n");
        return 1;
    }
    std::printf("median: the win to the card %.3f ms processor/frame, its heaviest second %.3f\n",
                Median(celebration), Median(heaviest));
    if (!loveMs.empty())
        std::printf("median LÖVE busy scene %.3f ms processor/frame; ratio heaviest second/LÖVE "
                    "%.2f, the win to the card/LÖVE %.2f (goal <= 1)\n",
                    Median(loveMs), Median(heaviest) / Median(loveMs),
                    Median(celebration) / Median(loveMs));
    std::printf("load average at the end: %.1f\n", LoadAverage());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return RunWithXServerRound(argc, argv, Run);
}
