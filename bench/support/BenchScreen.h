#pragma once

#include "BenchWindowHost.h"
#include "FrameTimes.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/script/TWindowScript.h"
#include "framework/ui/window/TModalWindow.h"
#include "platform/time/manual/ManualTimeSource.h"

#include <memory>
#include <vector>

// A window manager on a BenchWindowHost, with its window script and a
// 1024 x 768 modal main window, for the benchmarks that draw windows. The
// manager owns the script and the screen; resetting it ends them all.
struct BenchScreen {
    std::unique_ptr<TWindowManager> manager = std::make_unique<TWindowManager>();
    TWindowScript* script = nullptr;
    TModalWindow* screen = nullptr;

    BenchScreen() {
        manager->SetHost(std::make_unique<BenchWindowHost>());
        script = new TWindowScript(nullptr);
        manager->Init(script);
        screen = new TModalWindow;
        manager->SetMainWindow(screen);
        screen->SetSize(1024, 768);
    }

    // The milliseconds of kWarmUp + kFrames frames, each a frame interval
    // on from the last on time's clock, the screen drawn whole; each frame
    // runs before first, within its time.
    template <typename Before>
    std::vector<double> TimeFrames(platform::ManualTimeSource& time, Before before) {
        std::vector<double> times;
        for (int frame = 0; frame < kWarmUp + kFrames; ++frame) {
            time.Advance(TWindowManager::kFrameIntervalMs + 1);
            const double start = Now();
            before();
            manager->Invalidate();
            manager->Draw();
            times.push_back((Now() - start) * 1000.0);
        }
        return times;
    }
};
