/*
 * Slides a window in or out along one axis, or grows or shrinks it, driven by a TLinearMove whose
 * values become its position or size. StartMove sets the path and places the window at its start.
 * The animation step, every 16 ms on the animator's clock, feeds the elapsed time to the move,
 * which calls OnMove for each value and OnMoveEnd after each leg. Incoming moves overshoot their
 * rest place by a bounce share and swing back in ever shorter, smaller legs until the bounce
 * decays away. OnMoveFinished then snaps the window to rest and, for an incoming move, logs that
 * it takes clicks.
 */
#include "game/screens/clsAnimWindow.h"

#include "framework/app/TApplication.h"
#include "framework/core/tasks/TClock.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/window/TWindowAnim.h"
#include "game/screens/ScreenCurtain.h"
#include "velk/motion/TLinearMove.h"

#include <cstdlib>

namespace {

constexpr uint32_t kFrameMs = 16;
// Each bounce leg scales the remaining bounce by this, and the swinging stops once it drops below
// kBounceEnd: from 0.25 that happens at the eighth leg's end, where 0.25 × 0.8^8 ≈ 0.042.
constexpr float kBounceDecay = 0.8f;
constexpr float kBounceEnd = 0.05f;

// Unlike WindowAnimatorTime, this gives 0 and not the framework time when the window has no
// animator clock.
uint32_t AnimatorTime(TWindow& window) {
    TWindowAnim* animator = window.GetAnimator();
    const TClockRef clock = animator ? animator->GetClock() : TClockRef();
    return clock ? clock->GetTime() : 0;
}

} // namespace

clsAnimWindow::clsAnimWindow() : mMove(std::make_unique<TLinearMove>(this)) {
    mMove->SetCallbacks(nullptr, &vlkIMoveEvent::OnMove, &vlkIMoveEvent::OnMoveEnd);
}

clsAnimWindow::~clsAnimWindow() = default;

void clsAnimWindow::Init(TWindowStyle& style) {
    TWindow::Init(style);
    // mLastTime starts at the current clock reading, so the first step's elapsed time counts only
    // from here.
    ScheduleAnimation(kFrameMs, true, true, true);
    mLastTime = AnimatorTime(*this);
}

bool clsAnimWindow::OnAnimate() {
    const uint32_t now = AnimatorTime(*this);
    // Only a move changes what the window shows: where it was and where it
    // goes are drawn again, and nothing while it stands.
    const bool moving = IsMoving();
    const TRect before = GetScreenRect();
    Advance(now - mLastTime);
    mLastTime = now;
    // Both tests are needed: the step in which a move ends still changes the window although
    // IsMoving is false afterwards, and the old rectangle is redrawn so no trace of the window
    // stays there.
    if (moving || IsMoving()) {
        InvalidateScreenRect(before);
        InvalidateScreenRect(GetScreenRect());
    }
    return true;
}

void clsAnimWindow::Advance(uint32_t elapsedMs) {
    mMove->Update(elapsedMs);
}

bool clsAnimWindow::IsMoving() const {
    return !mMove->IsDone();
}

bool clsAnimWindow::IsSlideX() const {
    return mDirection == kInFromLeft || mDirection == kInFromRight || mDirection == kOutToLeft ||
           mDirection == kOutToRight;
}

bool clsAnimWindow::IsSlideY() const {
    return mDirection == kInFromTop || mDirection == kInFromBottom || mDirection == kOutToTop ||
           mDirection == kOutToBottom;
}

// Relies on the direction constants being ordered so that the scale directions fill exactly these
// two ranges.
bool clsAnimWindow::IsScale() const {
    return (mDirection >= kGrowIn && mDirection <= kShrinkIn) ||
           (mDirection >= kShrinkOut && mDirection <= kGrowOut);
}

void clsAnimWindow::StartMove(int32_t direction, float bounce, int32_t timeMs) {
    mBounce = bounce;
    mDirection = direction;
    // The bounce legs share this time: a bounce of 0.2 over 500 ms gives 100 ms.
    mBounceTime = static_cast<int32_t>(bounce * static_cast<float>(timeMs));
    if (mDirection == kRandomIn) {
        const uint32_t r = TApplication::Get() ? TApplication::Get()->Random()
                                               : static_cast<uint32_t>(std::rand());
        // Counts up from kInFromLeft, so the four incoming slides must be consecutive values.
        mDirection = kInFromLeft + static_cast<int32_t>(r % 4);
    }
    // Positions are the parent's, the ones SetPosition takes.
    const float left = static_cast<float>(GetRect().left);
    const float top = static_cast<float>(GetRect().top);
    mWidth = GetWidth();
    mHeight = GetHeight();
    const float w = static_cast<float>(mWidth);
    const float h = static_cast<float>(mHeight);

    float start = 0.0f;
    float end = 0.0f;
    // Incoming moves start one window size off, or at scale 0 or 2, and end past the rest place by
    // the bounce share. Outgoing ones have no overshoot, so their end is their rest. From the left
    // with left 100, width 400 and bounce 0.25, the move runs from -400 to 200 and rests at 100.
    switch (mDirection) {
    case kInFromLeft:
        start = -w, end = left + w * bounce, mFinal = left;
        break;
    case kInFromRight:
        start = w, end = left - w * bounce, mFinal = left;
        break;
    case kInFromTop:
        start = -h, end = top + h * bounce, mFinal = top;
        break;
    case kInFromBottom:
        start = h, end = top - h * bounce, mFinal = top;
        break;
    case kGrowIn:
        start = 0.0f, end = 1.0f + bounce, mFinal = 1.0f;
        break;
    case kShrinkIn:
        start = 2.0f, end = 1.0f - bounce, mFinal = 1.0f;
        break;
    case kOutToLeft:
        start = left, end = -w, mFinal = -w;
        break;
    case kOutToRight:
        start = left, end = w, mFinal = w;
        break;
    case kOutToTop:
        start = top, end = -h, mFinal = -h;
        break;
    case kOutToBottom:
        start = top, end = h, mFinal = h;
        break;
    case kShrinkOut:
        start = 1.0f, end = 0.0f, mFinal = 0.0f;
        break;
    case kGrowOut:
        start = 1.0f, end = 2.0f, mFinal = 2.0f;
        break;
    default:
        break;
    }
    // Puts the window at its start before any step, so it never shows a frame at its old place.
    OnMove(mMove.get(), start, 0);
    // A move of no time or no way would never end: the window comes to
    // rest at once.
    if (timeMs <= 0 || start == end) {
        OnMoveFinished();
        return;
    }
    mMove->Set(start, end, static_cast<uint32_t>(timeMs));
    mMove->Start();
}

// A scale sizes from the width and height taken at StartMove, so 0.5 on 400 × 300 gives 200 × 150,
// truncated toward zero.
void clsAnimWindow::OnMove(TLinearMove*, float value, uint32_t) {
    const TRect& r = GetRect();
    if (IsSlideX())
        SetPosition(static_cast<int32_t>(value), r.top);
    else if (IsSlideY())
        SetPosition(r.left, static_cast<int32_t>(value));
    else if (IsScale())
        SetSize(static_cast<int32_t>(static_cast<float>(mWidth) * value),
                static_cast<int32_t>(static_cast<float>(mHeight) * value));
}

void clsAnimWindow::OnMoveEnd(TLinearMove*) {
    mBounce *= kBounceDecay;
    // Outgoing moves, numbered from kOutToLeft on, stop after their single leg.
    if (mBounce < kBounceEnd || mDirection >= kOutToLeft) {
        OnMoveFinished();
        return;
    }
    float base = 0.0f;
    if (mDirection == kInFromLeft || mDirection == kInFromRight)
        base = static_cast<float>(GetRect().left);
    else if (mDirection == kInFromTop || mDirection == kInFromBottom)
        base = static_cast<float>(GetRect().top);
    else if (mWidth > 0)
        base = static_cast<float>(GetWidth() / mWidth);
    // Each leg is shorter than the one before it by the bounce share. With 100 ms and the bounce
    // decayed to 0.2 this leaves 80 ms, then 68 ms at 0.16.
    const int32_t leg =
        mBounceTime - static_cast<int32_t>(static_cast<float>(mBounceTime) * mBounce);
    mBounceTime = leg;
    // The next leg crosses the rest place by the decayed bounce. From the overshoot at 200, with
    // rest 100 and bounce 0.2, it ends at 80. The leg after that, at 0.16, ends at 103.2.
    const float end = mFinal + (mFinal - base) * mBounce;
    // A leg of no time or no way would never end: the window rests.
    if (leg <= 0 || end == base) {
        OnMoveFinished();
        return;
    }
    mMove->Set(base, end, static_cast<uint32_t>(leg));
    mMove->Start();
}

// An incoming move snaps to its exact rest place or original size, dropping any fraction the last
// leg left. Outgoing moves stay where their last value put them.
void clsAnimWindow::OnMoveFinished() {
    const TRect& r = GetRect();
    if (mDirection == kInFromLeft || mDirection == kInFromRight)
        SetPosition(static_cast<int32_t>(mFinal), r.top);
    else if (mDirection == kInFromTop || mDirection == kInFromBottom)
        SetPosition(r.left, static_cast<int32_t>(mFinal));
    else if (mDirection == kGrowIn || mDirection == kShrinkIn)
        SetSize(mWidth, mHeight);
    // Come in and at rest: its buttons stand where they stay.
    if (mDirection < kOutToLeft)
        LogTakesClicks(*this, GetName().IsEmpty() ? GetClassName() : GetName().CStr());
}
