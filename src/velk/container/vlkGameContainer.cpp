/*
 * Bridges a window and the game object it owns. The constructor turns the forward mask into one
 * flag per event kind and records itself as the current container. Init, or failing that the first
 * OnAnimate, fetches the animator's clock, and each OnAnimate turns the clock's advance into the
 * game's Update. Input is passed on only when its flag is set and a game exists.
 */
#include "velk/container/vlkGameContainer.h"

#include "framework/core/log/TLog.h"
#include "framework/core/tasks/TClock.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/window/TWindowAnim.h"
#include "velk/game/vlkGame.h"
#include "velk/globals/GameGlobals.h"

#include <new>

vlkGameContainer::vlkGameContainer(uint32_t forwardMask) {
    mFlags |= kWindowTakesFocus;
    // Each bit is tested on its own, so a mask of 12 (4 | 8) forwards mouse moves and key-downs
    // and nothing else.
    mForwardMouseDown = (forwardMask & kForwardMouseDown) != 0;
    mForwardMouseButton = (forwardMask & kForwardMouseButton) != 0;
    mForwardMouseMove = (forwardMask & kForwardMouseMove) != 0;
    mForwardKeyDown = (forwardMask & kForwardKeyDown) != 0;
    mForwardKeyUp = (forwardMask & kForwardKeyUp) != 0;
    gCurrentContainer = this;
}

vlkGameContainer::~vlkGameContainer() {
    if (mGame) {
        mGame->EmptyHook4();
        delete mGame;
    }
    mGame = nullptr;
    gCurrentGame = nullptr;
    gCurrentContainer = nullptr;
}

TWindow* vlkGameContainer::Create() {
    // Returns null if allocation fails; a container made here has mask 0 and forwards no input.
    return new (std::nothrow) vlkGameContainer(0);
}

void vlkGameContainer::Init(TWindowStyle& style) {
    TWindow::Init(style);
    TWindowAnim* animator = GetAnimator();
    // Without an animator the clock stays empty, and OnAnimate tries again on every step.
    mClock = animator ? animator->GetClock() : TClockRef();
    mLastUpdate = mClock ? mClock->GetTime() : 0;
}

void vlkGameContainer::Draw() {
    if (mGame)
        mGame->Draw();
}

void vlkGameContainer::InvalidateWholeScreen() {
    InvalidateWindows();
}

bool vlkGameContainer::OnAnimate() {
    InvalidateChanges();
    if (!mClock) {
        // Made before it had a dialog: the task has its clock by now.
        TWindowAnim* animator = GetAnimator();
        mClock = animator ? animator->GetClock() : TClockRef();
        if (!mClock)
            return true;
        // Starting from the clock's current time means the first step counts only the time since
        // the clock was found.
        mLastUpdate = mClock->GetTime();
    }
    const uint32_t now = mClock->GetTime();
    // Unsigned subtraction keeps the step right across a wrap of the clock: a last time of
    // 4294967291 and a now of 5 give 10 ms.
    const uint32_t elapsed = now - mLastUpdate;
    mLastUpdate = now;
    if (mGame) {
        mGame->Update(elapsed);
    } else if (!mToldNoGame) {
        // A subclass that made no game: said once, not every frame.
        mToldNoGame = true;
        LogPrintf("Game container '%s' has no game object to update", GetName().CStr());
    }
    return true;
}

bool vlkGameContainer::OnMouseDown(TPoint point) {
    if (mForwardMouseDown && mGame)
        mGame->OnMouseDown(point.x, point.y);
    return true;
}

bool vlkGameContainer::OnMouseButton(TPoint point, int32_t code) {
    if (mForwardMouseButton && mGame)
        mGame->OnMouseButton(point.x, point.y, code);
    return true;
}

bool vlkGameContainer::OnMouseMove(TPoint point) {
    // The last pointer is recorded even when moves are not forwarded, so GetLastPointer stays
    // current.
    mLastX = point.x;
    mLastY = point.y;
    if (mForwardMouseMove && mGame)
        mGame->OnMouseMove(point.x, point.y);
    return true;
}

bool vlkGameContainer::OnKeyDown(int8_t key, uint32_t modifiers) {
    if (mForwardKeyDown && mGame)
        mGame->OnKeyDown(key, static_cast<int>(modifiers));
    return false;
}

bool vlkGameContainer::OnKeyUp(int8_t key) {
    if (mForwardKeyUp && mGame)
        mGame->OnKeyUp(key);
    return true;
}
