// What the windows a script may make cost the game at their cap: a screen
// script makes plain 8 x 8 windows side by side on the main screen in
// batches of 500 until GenericCreate refuses (the milliseconds of each
// batch: flat when a window costs the same however many stand before it),
// then the window manager draws the screen whole every frame at 1024 x 768
// on the GL back end (milliseconds a frame, the median after a warm-up),
// the pointer moves over it (microseconds an event, the hit test through
// every window), and the screen's windows are cleared and deleted
// (milliseconds). The best of three rounds of each.
//
// Usage: bench_script_windows. Uses the offscreen video driver unless
// SDL_VIDEODRIVER says otherwise.

#include "framework/core/log/TLog.h"
#include "framework/core/system/TEvent.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/script/TWindowScript.h"
#include "framework/ui/window/TModalWindow.h"
#include "platform/time/manual/ManualTimeSource.h"
#include "support/BenchScreen.h"
#include "support/DrawFrontDisplay.h"
#include "support/FrameTimes.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kBatch = 500;
constexpr int kMoves = 2000;

struct RoundFigures {
    std::vector<double> batchMs;
    size_t made = 0;
    double frameMs = 0;
    double moveUs = 0;
    double clearMs = 0;
};

RoundFigures RunRound() {
    RoundFigures figures;
    platform::ManualTimeSource time{1000};
    platform::ScopedTimeSource scoped{time};
    BenchScreen bench;
    std::unique_ptr<TWindowManager>& manager = bench.manager;
    TWindowScript* script = bench.script;
    TModalWindow* screen = bench.screen;
    script->SetCurrentWindow(screen);

    // Each batch goes on from the last window's place; the last answers
    // whether GenericCreate still made one.
    script->DoLuaString("gNext = 0 function MakeBatch(n) for i = 1, n do "
                        "local x = math.mod(gNext, 128) * 8 local y = math.floor(gNext / 128) * 8 "
                        "if not GenericCreate { typename = 'Window', x = x, y = math.mod(y, 768), "
                        "w = 8, h = 8 } then return false end PopWindow() gNext = gNext + 1 end "
                        "return true end");
    for (;;) {
        const double start = Now();
        const std::string batch = "gMore = MakeBatch(" + std::to_string(kBatch) + ") and 1 or 0";
        const bool more =
            script->DoLuaString(batch.c_str()) && script->GetGlobalNumber("gMore") != 0;
        figures.batchMs.push_back((Now() - start) * 1000.0);
        if (!more || figures.batchMs.size() > 100)
            break;
    }
    figures.made = script->GetScriptWindowCount();

    const std::vector<double> times = bench.TimeFrames(time, [] {});
    figures.frameMs = SummariseFrames(times).medianMs;

    TEvent move;
    move.type = kEventPointerMove;
    const double moves = Now();
    for (int i = 0; i < kMoves; ++i) {
        move.x = (i * 37) % 1024;
        move.y = (i * 53) % 768;
        manager->HandleEvent(move);
    }
    figures.moveUs = (Now() - moves) * 1e6 / kMoves;

    const double clear = Now();
    script->DoLuaString("ClearModalChildren()");
    TEvent idle;
    idle.type = kEventIdle;
    manager->HandleEvent(idle);
    figures.clearMs = (Now() - clear) * 1000.0;
    manager.reset();
    return figures;
}

} // namespace

int main() {
    setenv("SDL_VIDEODRIVER",
           std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "offscreen", 1);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("bench_script_windows." + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    StartLog(folder.c_str());
    std::printf("bench_script_windows: plain 8x8 windows made by a script on the main screen "
                "until the cap (%zu); 1024x768, %s driver\n",
                TWindowScript::kMaxScriptWindows, std::getenv("SDL_VIDEODRIVER"));
    DrawFrontDisplay display;
    if (!display.Open("bench_script_windows", "windows"))
        return 1;
    RoundFigures best;
    for (int round = 0; round < kRounds; ++round) {
        const RoundFigures figures = RunRound();
        std::printf("  round %d: %zu windows made; batches of %d:", round + 1, figures.made,
                    kBatch);
        for (double ms : figures.batchMs)
            std::printf(" %.1f", ms);
        std::printf(" ms; frame %.2f ms; pointer move %.1f us; clear %.1f ms\n", figures.frameMs,
                    figures.moveUs, figures.clearMs);
        if (round == 0) {
            best = figures;
            continue;
        }
        for (size_t i = 0; i < best.batchMs.size() && i < figures.batchMs.size(); ++i)
            best.batchMs[i] = std::min(best.batchMs[i], figures.batchMs[i]);
        best.frameMs = std::min(best.frameMs, figures.frameMs);
        best.moveUs = std::min(best.moveUs, figures.moveUs);
        best.clearMs = std::min(best.clearMs, figures.clearMs);
    }
    std::printf("  best: batches of %d:", kBatch);
    for (double ms : best.batchMs)
        std::printf(" %.1f", ms);
    std::printf(" ms\n  best: a whole frame %.2f ms (the window manager's frame is %u ms); a "
                "pointer move %.1f us; clearing the screen %.1f ms\n",
                best.frameMs, TWindowManager::kFrameIntervalMs, best.moveUs, best.clearMs);
    TGraphics::Destroy();
    std::error_code ignored;
    StartLog(nullptr);
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
