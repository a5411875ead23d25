#include "game/screens/ScreenCurtain.h"

#include "framework/core/log/TLog.h"
#include "framework/core/tasks/FrameworkTime.h"
#include "framework/core/tasks/TClock.h"
#include "framework/core/tasks/TTask.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/window/TModalWindow.h"
#include "framework/ui/window/TWindow.h"
#include "framework/ui/window/TWindowAnim.h"
#include "velk/cutscene/vlkCutscene.h"
#include "velk/globals/GameGlobals.h"
#include "velk/settings/vlkGameSettings.h"

#include <algorithm>
#include <functional>
#include <list>
#include <utility>

namespace {

constexpr float kCurtainSpeed = 2.0f;

// Runs once, the first time its modal window is on top again (a modal runs
// its tasks only then).
class RunOnTop : public TTask {
public:
    explicit RunOnTop(std::function<void()> run) : mRun(std::move(run)) {}
    bool Run() override {
        mRun();
        return false;
    }

private:
    std::function<void()> mRun;
};

// The modal window of the stack with that id; null once it has closed.
TModalWindow* FindModal(uint32_t id) {
    TWindowManager* manager = TWindowManager::Instance();
    if (!manager)
        return nullptr;
    for (TWindow* modal : manager->GetModalStack())
        if (modal && modal->GetId() == id && modal->IsKindOf(TModalWindow::GetClassId()))
            return static_cast<TModalWindow*>(modal);
    return nullptr;
}

} // namespace

ScreenCurtain::ScreenCurtain(const TString& file)
    : mFile(file), mScene(std::make_unique<vlkCutscene>()) {
    mLoaded = mScene->Load(file);
    if (!mLoaded)
        LogPrintf("The curtain \"%s\" did not load; it counts as finished", file.CStr());
}

ScreenCurtain::~ScreenCurtain() = default;

void ScreenCurtain::Play() {
    mEnded = false;
    if (!mLoaded) {
        mEnded = true;
        return;
    }
    mScene->Play();
    mScene->SetSpeed(kCurtainSpeed);
    mScene->Update(0);
    mEnded = mScene->IsFinished();
}

bool ScreenCurtain::Update(uint32_t elapsedMs) {
    if (mLoaded) {
        mScene->Update(elapsedMs);
        mEnded = mEnded || mScene->IsFinished();
    }
    const bool ended = mEnded;
    mEnded = false;
    return ended;
}

void ScreenCurtain::Draw() {
    if (mLoaded)
        mScene->Draw();
}

uint32_t WindowAnimatorTime(TWindow& window) {
    TWindowAnim* animator = window.GetAnimator();
    const TClockRef clock = animator ? animator->GetClock() : TClockRef();
    return clock ? clock->GetTime() : GetFrameworkTime();
}

void LogTakesClicks(TWindow& window, const char* part) {
    // The screen at the bottom of the stack holds what is built into it
    // (the main menu): such a window goes by its own name.
    TWindowManager* manager = TWindowManager::Instance();
    const TWindow* bottom =
        manager && !manager->GetModalStack().empty() ? manager->GetModalStack().back() : nullptr;
    TString screen = window.GetName();
    for (TWindow* up = &window; up; up = up->GetParent())
        if (up->IsKindOf(TModalWindow::GetClassId()) && !up->GetName().IsEmpty()) {
            if (up != bottom)
                screen = up->GetName();
            break;
        }
    // The modal window of the stack that the screen stands in: the line is
    // true only while it is on top. None for a window outside the stack.
    uint32_t modal = 0;
    if (manager) {
        const std::list<TWindow*>& stack = manager->GetModalStack();
        for (TWindow* up = &window; up && modal == 0; up = up->GetParent())
            if (std::find(stack.begin(), stack.end(), up) != stack.end())
                modal = up->GetId();
    }
    if (part)
        screen = TString::Format("%s: %s", screen.CStr(), part);
    // What the player was told is saved (a level's end, a quest place,
    // the screen before) is in the file before the screen takes a click:
    // the game draws on meanwhile, with the input held. A run that keeps
    // no log (hosted in a window of another program) says it on standard
    // error, where the program that drives it reads it.
    auto write = [screen] { LogAlwaysPrintf("Screen takes clicks: %s", screen.CStr()); };
    // Another screen may have opened over this one, or closed it, before
    // the saves were in: a covered screen says it once it is on top again,
    // a closed one never.
    // Whether the saves before it are in the file the hold's own line
    // says: the screen takes clicks either way.
    auto say = [screen, modal, write](const vlkGameSettings::SavedState&) {
        TWindowManager* manager = TWindowManager::Instance();
        const TWindow* top = manager ? manager->GetTopModal() : nullptr;
        if (modal == 0 || (top && top->GetId() == modal)) {
            write();
            return;
        }
        if (TModalWindow* covered = FindModal(modal)) {
            LogPrintf("The screen %s is covered: it takes clicks once it is on top again",
                      screen.CStr());
            covered->AddTask(new RunOnTop(write));
            return;
        }
        LogPrintf("The screen %s closed before it took clicks", screen.CStr());
    };
    if (gGameSettings)
        gGameSettings->HoldInputUntilSaved("a screen takes clicks", say);
    else
        say(vlkGameSettings::SavedState());
}

void LeaveToMainMenu() {
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->SetAbortDraw(true);
    if (gGameSettings)
        gGameSettings->QuitToMainMenu();
}
