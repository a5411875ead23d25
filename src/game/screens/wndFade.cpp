/*
 * Fades a black panel image between clear and opaque, at a rate in alpha per second, one animation
 * tick at a time. StartFade sets the direction and rate. Tick measures the time since the last
 * tick and hands the current alpha to StepFade, a pure step function. When a fade ends, Tick calls
 * the OnFadeFinished hook that subclasses override. Without the panel the alpha lives in mAlpha,
 * and any fade ends on its next tick.
 */
#include "game/screens/wndFade.h"

#include "framework/core/log/TLog.h"
#include "framework/core/tasks/TClock.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/widgets/TImage.h"
#include "framework/ui/window/TWindowAnim.h"

#include <algorithm>

FadeStep StepFade(bool hasPanel, float alpha, uint32_t direction, float rate, uint32_t elapsedMs) {
    const bool toOpaque = direction == wndFade::kToOpaque;
    const float bound = toOpaque ? 1.0f : 0.0f;
    // Written as !(rate > 0) so that a NaN rate also jumps straight to the bound.
    if (!hasPanel || !(rate > 0.0f))
        return {bound, true};
    // Rate 2 over a 16 ms tick adds 0.032, so 0.98 becomes 1.012, which clamps to 1 and finishes.
    const float change = rate * static_cast<float>(elapsedMs) / 1000.0f;
    const float next = toOpaque ? alpha + change : alpha - change;
    if (toOpaque ? next >= 1.0f : next <= 0.0f)
        return {bound, true};
    return {next, false};
}

wndFade::wndFade() = default;

wndFade::~wndFade() = default;

void wndFade::PostInit(TWindowStyle& style) {
    TWindow::PostInit(style);
    TWindowAnim* animator = GetAnimator();
    const TClockRef clock = animator ? animator->GetClock() : TClockRef();
    mLastTick = clock ? clock->GetTime() : 0;
    ScheduleAnimation(kTickMs, true, true, false);
    TWindow* panel = FindChild(TString("bmpPanelBlack"), int32_t{1});
    mPanel = panel && panel->IsKindOf(TImage::GetClassId()) ? static_cast<TImage*>(panel) : nullptr;
}

bool wndFade::OnAnimate() {
    TWindowAnim* animator = GetAnimator();
    const TClockRef clock = animator ? animator->GetClock() : TClockRef();
    Tick(clock ? clock->GetTime() : mLastTick);
    return true;
}

void wndFade::StartFade(uint32_t direction, float rate) {
    if (!(rate > 0.0f))
        LogPrintf("%s: a fade at the rate %g ends at once", GetClassName(),
                  static_cast<double>(rate));
    mDirection = direction == kToOpaque ? kToOpaque : kToClear;
    mRate = mDirection == kToOpaque ? rate : -rate;
    mState = kFading;
}

void wndFade::Tick(uint32_t nowMs) {
    InvalidateWindows();
    // Unsigned, so a clock that wrapped still gives the short step.
    const uint32_t elapsed = nowMs - mLastTick;
    mLastTick = nowMs;
    // Idle ticks have still moved mLastTick above, so a fade started later does not count the idle
    // time as its first step.
    if (mState != kFading)
        return;
    const float rate = mDirection == kToOpaque ? mRate : -mRate;
    const FadeStep step = StepFade(mPanel != nullptr, mPanel ? mPanel->GetAlpha() : mAlpha,
                                   mDirection, rate, elapsed);
    if (mPanel)
        mPanel->SetAlpha(step.alpha);
    mAlpha = step.alpha;
    if (!step.finished)
        return;
    // The state is set before the hook, so a hook that calls StartFade leaves the new fade
    // running. The exact comparison holds because StepFade returns the bound itself when it
    // finishes.
    mState = kFinished;
    OnFadeFinished(step.alpha == 1.0f ? kToOpaque : kToClear);
}

void wndFade::OnFadeFinished(uint32_t) {}
