/*
 * A tooltip window that sizes itself to its text and fades in and out. PostInit needs the text
 * label and the background image; without them the tip is disabled for good, since SetEnabled
 * ignores the disabled state. ShowText and ShowLocalized record a key and pass the text to
 * SetTextAndShow. It measures the text with the hidden label, resizes the window and its
 * background pieces, and builds a separately owned TText that DrawOverlay paints. Show, SetEnabled
 * and Tick move between idle, fading in and fading out, and the background's alpha holds the
 * fade's progress.
 */
#include "game/screens/wndToolTip.h"

#include "framework/core/log/TLog.h"
#include "framework/core/tasks/TClock.h"
#include "framework/graphics/TGraphics.h"
#include "framework/ui/widgets/TImage.h"
#include "framework/ui/widgets/TText.h"
#include "framework/ui/window/TWindowAnim.h"
#include "framework/ui/window/TWindowStyle.h"
#include "game/board/GetLocalizedString.h"
#include "game/levels/LevelServices.h"
#include "velk/container/TDraw2dScope.h"
#include "velk/container/WindowVisibility.h"

#include <algorithm>
#include <new>

namespace {

const TColor kTextColor(0.25f, 0.01f, 0.23f, 1.0f);
constexpr int32_t kCentred = 5;

} // namespace

wndToolTip::wndToolTip() = default;

// mText is owned here and released with DeleteThis, both here and each time SetTextAndShow
// replaces it.
wndToolTip::~wndToolTip() {
    if (mText)
        mText->DeleteThis();
}

TWindow* wndToolTip::Create() {
    return new (std::nothrow) wndToolTip();
}

void wndToolTip::PostInit(TWindowStyle& style) {
    TWindow::PostInit(style);
    // The horizontal margin is at least 1; the vertical one is taken as given.
    mMarginX = std::max<int32_t>(1, style.GetInt("margin_x", 1));
    mMarginY = style.GetInt("margin_y", 0);
    // The rate is alpha per millisecond: fade_secs 0.25 gives 250 ms and a rate of 0.004, so a 50
    // ms tick moves alpha by 0.2. A zero or negative value keeps the default rate.
    const double fadeMs = style.GetNumber("fade_secs", 0.0) * 1000.0;
    if (fadeMs > 0.0)
        mFadeRate = static_cast<float>(1.0 / fadeMs);
    TWindow* label = FindChild(TString("lblToolTip"), int32_t{1});
    // The plate may lie in a frame of its own that cuts it to the text.
    TWindow* background = FindChild(TString("bmpBg"), int32_t{2});
    TWindow* end = FindChild(TString("bmpBgEnd"), int32_t{1});
    mBackgroundEnd =
        end && end->IsKindOf(TImage::GetClassId()) ? static_cast<TImage*>(end) : nullptr;
    mLabel = label && label->IsKindOf(TText::GetClassId()) ? static_cast<TText*>(label) : nullptr;
    mBackground = background && background->IsKindOf(TImage::GetClassId())
                      ? static_cast<TImage*>(background)
                      : nullptr;
    if (mLabel && mBackground) {
        mState = kIdle;
        ScheduleAnimation(kTickMs, true, true, false);
        TWindowAnim* animator = GetAnimator();
        const TClockRef clock = animator ? animator->GetClock() : TClockRef();
        // Seeding the last tick from the clock keeps the first Tick from counting all the time
        // since the clock began.
        mLastTick = clock ? clock->GetTime() : 0;
    } else {
        // The message names the label when it is missing, and otherwise the background image.
        LogPrintf("wndToolTip \"%s\": no %s; the tip stays off", GetName().CStr(),
                  mLabel ? "\"bmpBg\" image" : "\"lblToolTip\" text");
        if (mState != kDisabled)
            Show(false, true);
        mEnabled = false;
        mState = kDisabled;
    }
    // The label is only used to measure text and stays hidden; the visible text is mText.
    SetWindowVisible(mLabel, false);
    SetWindowVisible(this, false);
}

void wndToolTip::ShowText(const TString& key, const TString& text, bool show) {
    if (!mEnabled)
        return;
    mKey = key;
    SetTextAndShow(text, show);
}

void wndToolTip::ShowLocalized(const TString& key, bool show) {
    if (!mEnabled)
        return;
    mKey = key;
    SetTextAndShow(GetLocalizedString(key), show);
}

void wndToolTip::Show(bool show, bool clearKey) {
    if (!mEnabled)
        return;
    mShown = show;
    if (clearKey)
        mKey = TString();
    // Showing restarts from alpha 0; hiding fades from the current alpha, and the window stays
    // visible until Tick reaches 0.
    if (show) {
        SetWindowVisible(this, true);
        SetAlpha(0.0f);
        mState = kFadingIn;
    } else {
        mState = kFadingOut;
    }
}

void wndToolTip::SetEnabled(bool enable) {
    if (mState == kDisabled)
        return;
    // Show runs before mEnabled is cleared because Show does nothing while disabled; this starts
    // the fade-out.
    if (!enable)
        Show(false, true);
    mEnabled = enable;
}

void wndToolTip::SetTextAndShow(const TString& text, bool show) {
    if (!mLabel)
        return;
    mLabel->SetText(text);
    const TRect extent = mLabel->GetTextExtent();
    mLabel->SetPosition(mMarginX, mMarginY);
    // Example: a text extent with right 120 and bottom 18, and margins 4 and 2, makes the window
    // 128 by 22.
    SetSize(extent.right + 2 * mMarginX, extent.bottom + 2 * mMarginY);
    if (mBackgroundEnd) {
        // The end piece sits flush with the right edge, at x 118 for a 10-wide piece in a 128-wide
        // window; a background in a frame of its own has that frame cut to stop where the end
        // begins.
        const int32_t end = std::max(0, GetWidth() - mBackgroundEnd->GetWidth());
        mBackgroundEnd->SetPosition(end, 0);
        if (mBackground && mBackground->GetParent() != this)
            mBackground->GetParent()->SetSize(end, GetHeight());
    }
    if (mText)
        mText->DeleteThis();
    mText = static_cast<TText*>(TText::Create());
    if (mText) {
        TString font = GetScriptGlobal("TextFont");
        if (font.IsEmpty())
            font = TString("__DEFAULT");
        mText->CreateLayout(text, extent.right - extent.left + 2 * mMarginX,
                            extent.bottom - extent.top + 2 * mMarginY, kCentred, font, kFontSize,
                            kTextColor);
    }
    if (show && mEnabled) {
        mShown = true;
        SetWindowVisible(this, true);
        SetAlpha(0.0f);
        mState = kFadingIn;
    }
}

float wndToolTip::GetAlpha() const {
    // Tick reads this back and adds or subtracts its step, so the background's alpha is the fade's
    // state.
    return mBackground ? mBackground->GetAlpha() : 0.0f;
}

void wndToolTip::SetAlpha(float alpha) {
    if (mBackground)
        mBackground->SetAlpha(alpha);
    if (mBackgroundEnd)
        mBackgroundEnd->SetAlpha(alpha);
    if (mText)
        mText->SetAlpha(alpha);
}

bool wndToolTip::OnAnimate() {
    TWindowAnim* animator = GetAnimator();
    const TClockRef clock = animator ? animator->GetClock() : TClockRef();
    // Without a clock the last tick is reused, so elapsed is 0 and the fade holds.
    Tick(clock ? clock->GetTime() : mLastTick);
    return true;
}

void wndToolTip::Tick(uint32_t nowMs) {
    // Unsigned subtraction keeps elapsed right across a clock wrap. When idle only mLastTick
    // moves, so idle time is not counted into the next fade.
    const uint32_t elapsed = nowMs - mLastTick;
    mLastTick = nowMs;
    const float change = mFadeRate * static_cast<float>(elapsed);
    if (mState == kFadingIn) {
        const float alpha = std::min(1.0f, GetAlpha() + change);
        SetAlpha(alpha);
        if (alpha >= 1.0f)
            mState = kIdle;
    } else if (mState == kFadingOut) {
        const float alpha = std::max(0.0f, GetAlpha() - change);
        SetAlpha(alpha);
        if (alpha <= 0.0f) {
            mState = kIdle;
            SetWindowVisible(this, false);
        }
    }
}

void wndToolTip::DrawOverlay() {
    // Text is drawn while shown and through any fade, including the fade-out after hiding; it
    // stops only once idle and not shown.
    if ((!mShown && mState == kIdle) || !mText)
        return;
    mText->Draw();
}
