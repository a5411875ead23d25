#pragma once

#include "framework/core/tasks/TTaskList.h"
#include "framework/ui/manager/TWindowHost.h"

// The window manager's services for a benchmark on its own display: always
// in front and ready to draw, a task list of its own, a 1024 x 768 window.
class BenchWindowHost : public TWindowHost {
public:
    void PostQuit(int) override {}
    bool IsReadyToDraw() const override { return true; }
    bool IsDisplayReady() const override { return true; }
    TTaskList* GetTaskList() const override { return &tasks; }
    int GetMouseMode() const override { return 0; }
    bool IsForeground() const override { return true; }
    bool KeepsFrontRateInBackground() const override { return false; }
    TString GetClipboardString() override { return TString(); }
    void GetDisplayMode(int& width, int& height, bool& fullScreen) const override {
        width = 1024;
        height = 768;
        fullScreen = false;
    }
    mutable TTaskList tasks;
};
