#pragma once

#include "BenchWindowHost.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/script/TWindowScript.h"
#include "framework/ui/window/TModalWindow.h"

#include <memory>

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
};
