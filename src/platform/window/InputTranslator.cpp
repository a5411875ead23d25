/*
 * Turns SDL events into window message records appended to the caller's queue, and keeps the input
 * state that later events and queries read: modifiers, buttons and keys down, focus, capture,
 * minimised, hover and leave tracking. Translate drops events of other windows and hands each one
 * to a translator for its kind. Pointer positions go through the picture fit, so messages carry
 * picture coordinates, and presses over the bars are dropped. Hover runs on a timer: TrackMouse
 * arms it, MovePointer restarts it once the pointer leaves the slack square, and the caller asks
 * MsUntilDue and then calls Poll. Paint is never queued; it stays a pending flag until the caller
 * takes it with TakePaint.
 */
#include "platform/window/InputTranslator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

// Next code point of UTF-8 text; malformed bytes give U+FFFD and are passed
// over one at a time.
uint32_t NextCodePoint(const unsigned char*& text) {
    // A lead byte whose masked bits equal lead starts a sequence with `following` continuation
    // bytes; for example 0xC3 & 0xE0 gives 0xC0, the two-byte form.
    struct Form {
        unsigned char mask;
        unsigned char lead;
        int following;
        uint32_t smallest; // anything below is an overlong form
    };
    static constexpr Form kForms[] = {
        {0xE0, 0xC0, 1, 0x80}, {0xF0, 0xE0, 2, 0x800}, {0xF8, 0xF0, 3, 0x10000}};
    unsigned char lead = *text++;
    if (lead < 0x80)
        return lead;
    for (const Form& form : kForms) {
        if ((lead & form.mask) != form.lead)
            continue;
        // Keeps the lead's payload bits: for "é" (C3 A9), 0xC3 & 0x1F gives 3, then (3 << 6) |
        // 0x29 gives 0xE9.
        uint32_t point = lead & static_cast<unsigned char>(~form.mask);
        for (int i = 0; i < form.following; ++i) {
            // A byte that is not a continuation, the terminating NUL included, stops the loop
            // before anything past it is read; text has moved past the lead only, so the next call
            // starts at the offending byte.
            if ((text[i] & 0xC0) != 0x80)
                return 0xFFFD;
            point = (point << 6) | (text[i] & 0x3F);
        }
        text += form.following;
        // Here all the bytes of the form have been consumed, even when the value is overlong,
        // above U+10FFFF or a surrogate.
        if (point < form.smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return 0xFFFD;
        return point;
    }
    // A stray continuation byte, or a lead of 0xF8 and above, matches no form and costs one byte.
    return 0xFFFD;
}

// The character a key makes by itself, which text input does not deliver:
// Enter, Backspace, Tab and Escape, and the control characters of
// Control+key. 0 when the key makes none.
uint32_t GeneratedCharacter(uint32_t virtualKey, bool control) {
    // Control+letter gives 1 to 26 (Control+C: 'C' - 'A' + 1 = 3), reading the letter keys'
    // virtual codes as uppercase ASCII; every other Control combination not listed, Control+Tab
    // among them, makes nothing.
    if (control) {
        if (virtualKey >= 'A' && virtualKey <= 'Z')
            return virtualKey - 'A' + 1;
        switch (virtualKey) {
        case kVkOem4:
            return 0x1B;
        case kVkOem5:
            return 0x1C;
        case kVkOem6:
            return 0x1D;
        case kVkReturn:
            return 0x0A;
        case kVkBack:
            return 0x7F;
        case kVkEscape:
            return 0x1B;
        case kVkSpace:
            return 0x20;
        default:
            return 0;
        }
    }
    // Without Control, Enter gives carriage return and Backspace 0x08; with Control they give line
    // feed and 0x7F.
    switch (virtualKey) {
    case kVkReturn:
        return 0x0D;
    case kVkBack:
        return 0x08;
    case kVkTab:
        return 0x09;
    case kVkEscape:
        return 0x1B;
    default:
        return 0;
    }
}

// Clamps to the int16 range, rounds, and keeps the two's-complement bits: -120 becomes 0xFF88, and
// 40000 becomes 32767.
uint16_t ClampDelta(double delta) {
    double rounded = std::lround(std::clamp(delta, -32768.0, 32767.0));
    return static_cast<uint16_t>(static_cast<int16_t>(rounded));
}

} // namespace

void InputTranslator::SetClientSize(int32_t width, int32_t height) {
    mWidth = width;
    mHeight = height;
}

void InputTranslator::SetWindowOrigin(int32_t x, int32_t y) {
    mOriginX = x;
    mOriginY = y;
}

void InputTranslator::SetPictureSize(int32_t width, int32_t height) {
    mPictureWidth = width;
    mPictureHeight = height;
}

// Built anew on each call from the current picture and client sizes, so the setters take effect
// from the next event on.
PictureFit InputTranslator::Fit() const {
    return PictureFit(mPictureWidth, mPictureHeight, mWidth, mHeight);
}

bool InputTranslator::MapPointer(int32_t clientX, int32_t clientY, int32_t& x, int32_t& y) const {
    const PictureFit fit = Fit();
    // A drag that began on the picture, or a captured pointer, keeps reporting positions while the
    // pointer is over the bars.
    if (!fit.Covers(clientX, clientY) && mButtons == 0 && !mCaptured)
        return false;
    fit.ToPicture(clientX, clientY, x, y);
    return true;
}

void InputTranslator::SetPointer(int32_t x, int32_t y, bool inside) {
    // Sets the reported and the seen position alike; no message is made.
    mPointerX = x;
    mPointerY = y;
    mSeenX = x;
    mSeenY = y;
    mInside = inside;
}

bool InputTranslator::IsOurWindow(uint32_t windowId) const {
    // 0 on either side matches, so an unset id takes every window's events, and events without a
    // window id are never dropped.
    return mWindowId == 0 || windowId == 0 || windowId == mWindowId;
}

void InputTranslator::Push(Queue& out, uint32_t message, uintptr_t wParam, intptr_t lParam,
                           uint32_t now) {
    WindowMessage record;
    record.message = message;
    record.wParam = wParam;
    record.lParam = lParam;
    record.time = now;
    out.push_back(record);
}

void InputTranslator::PushPosition(Queue& out, int32_t x, int32_t y, uint32_t now) {
    WindowMessage record;
    record.message = kWmWindowPosChanged;
    record.time = now;
    record.position = {x, y, mWidth, mHeight};
    out.push_back(record);
}

uint32_t InputTranslator::MouseKeyState() const {
    uint32_t state = mButtons;
    // Only Shift and Control join the button bits; Alt has no bit here.
    if (mModifiers & KMOD_SHIFT)
        state |= kMkShift;
    if (mModifiers & KMOD_CTRL)
        state |= kMkControl;
    return state;
}

uint16_t InputTranslator::KeyState(uint32_t virtualKey) const {
    bool down = false;
    switch (virtualKey) {
    case kVkShift:
        down = mModifiers & KMOD_SHIFT;
        break;
    case kVkControl:
        down = mModifiers & KMOD_CTRL;
        break;
    case kVkMenu:
        down = mModifiers & KMOD_ALT;
        break;
    default:
        // Codes beyond the 256-entry bitset always read as up.
        down = virtualKey < mKeysDown.size() && mKeysDown[virtualKey];
        break;
    }
    return down ? 0x8000 : 0;
}

void InputTranslator::Translate(const SDL_Event& event, uint32_t now, Queue& out) {
    // Checked before the switch: the user event's code becomes the message and its two data
    // pointers become wParam and lParam unchanged.
    if (mPostedType != 0 && event.type == mPostedType) {
        WindowMessage record;
        record.message = static_cast<uint32_t>(event.user.code);
        record.wParam = reinterpret_cast<uintptr_t>(event.user.data1);
        record.lParam = reinterpret_cast<intptr_t>(event.user.data2);
        record.time = now;
        out.push_back(record);
        return;
    }
    switch (event.type) {
    case SDL_QUIT:
        Push(out, kWmClose, 0, 0, now);
        break;
    case SDL_WINDOWEVENT:
        if (IsOurWindow(event.window.windowID))
            TranslateWindow(event.window, now, out);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (IsOurWindow(event.key.windowID))
            TranslateKey(event.key, now, out);
        break;
    case SDL_TEXTINPUT:
        if (IsOurWindow(event.text.windowID))
            TranslateText(event.text.text, now, out);
        break;
    case SDL_MOUSEMOTION:
        if (IsOurWindow(event.motion.windowID)) {
            // The seen position follows the pointer over the bars too, before MapPointer may drop
            // the event.
            Fit().ToPicture(event.motion.x, event.motion.y, mSeenX, mSeenY);
            int32_t x = 0, y = 0;
            if (!MapPointer(event.motion.x, event.motion.y, x, y))
                break;
            MovePointer(x, y, now);
            Push(out, kWmMouseMove, MouseKeyState(), MakeLParam(mPointerX, mPointerY), now);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (IsOurWindow(event.button.windowID)) {
            Fit().ToPicture(event.button.x, event.button.y, mSeenX, mSeenY);
            TranslateButton(event.button, now, out);
        }
        break;
    case SDL_MOUSEWHEEL:
        if (IsOurWindow(event.wheel.windowID))
            TranslateWheel(event.wheel, now, out);
        break;
    default:
        break;
    }
}

void InputTranslator::TranslateKey(const SDL_KeyboardEvent& key, uint32_t now, Queue& out) {
    // Every key event replaces the modifier state, even one for a key with no virtual code, and
    // text and mouse messages read whatever it left.
    mModifiers = key.keysym.mod;
    VirtualKey virtualKey = VirtualKeyFromSdl(key.keysym);
    bool pressed = key.type == SDL_KEYDOWN;
    bool alt = mModifiers & KMOD_ALT;
    bool control = mModifiers & KMOD_CTRL;
    // Alt+key goes to the system keys; Control+Alt is how some layouts type
    // characters, so it stays an ordinary key. F10 alone is a system key too.
    bool altKey = virtualKey.code == kVkMenu;
    // Alt+F4 gives kWmSysKeyDown, while Control+Alt+E gives kWmKeyDown; F10 is a system key unless
    // Control is down.
    bool system = ((alt || altKey) && !control) || (virtualKey.code == kVkF10 && !control);
    // Recorded at each press only, for TranslateText to read on the text that follows the press.
    if (pressed)
        mSystemKey = alt && !control;
    if (virtualKey.code == 0)
        return;
    if (virtualKey.code < mKeysDown.size())
        mKeysDown[virtualKey.code] = pressed;

    // Holds a count of 1 in the low bits and the scan code's low byte from bit 16 upward.
    uint32_t lParam = 1 | (virtualKey.scanCode & 0xFF) << 16;
    if (virtualKey.extended)
        lParam |= kKeyExtendedBit;
    if (system && (alt || altKey))
        lParam |= kKeyAltBit;
    // A release sets both the previous and the release bits, an auto-repeat press only the
    // previous bit, and a first press neither.
    if (!pressed)
        lParam |= kKeyPreviousBit | kKeyReleaseBit;
    else if (key.repeat)
        lParam |= kKeyPreviousBit;

    uint32_t message =
        pressed ? (system ? kWmSysKeyDown : kWmKeyDown) : (system ? kWmSysKeyUp : kWmKeyUp);
    Push(out, message, virtualKey.code, static_cast<intptr_t>(lParam), now);
    // Control+Alt keys make no generated character; their text arrives through text input, which
    // TranslateText lets through.
    if (!pressed || (control && alt))
        return;
    if (uint32_t character = GeneratedCharacter(virtualKey.code, control))
        Push(out, system ? kWmSysChar : kWmChar, character, static_cast<intptr_t>(lParam), now);
}

void InputTranslator::TranslateText(const char* utf8, uint32_t now, Queue& out) {
    bool control = mModifiers & KMOD_CTRL;
    bool alt = mModifiers & KMOD_ALT;
    // Control+key makes control characters (generated from the key), never
    // the key's text.
    if (control && !alt)
        return;
    // Text counts as system characters only while Alt is held and the last key press had Alt
    // without Control.
    uint32_t message = mSystemKey && alt ? kWmSysChar : kWmChar;
    const unsigned char* text = reinterpret_cast<const unsigned char*>(utf8);
    while (*text) {
        uint32_t point = NextCodePoint(text);
        // Splits code points above the BMP into UTF-16 units: U+1F600 leaves 0xF600, which gives
        // 0xD83D (0xD800 + 0x3D) and then 0xDE00 (0xDC00 + 0x200), each pushed with lParam 1.
        if (point >= 0x10000) {
            point -= 0x10000;
            Push(out, message, 0xD800 + (point >> 10), 1, now);
            Push(out, message, 0xDC00 + (point & 0x3FF), 1, now);
        } else {
            Push(out, message, point, 1, now);
        }
    }
}

void InputTranslator::MovePointer(int32_t x, int32_t y, uint32_t now) {
    mPointerX = x;
    mPointerY = y;
    // While captured, the inside flag stays as the enter and leave events left it.
    if (!mCaptured)
        mInside = true;
    // Moves within kHoverSlack of the anchor on both axes keep the timer running, so a slightly
    // shaking pointer still hovers.
    if (mHoverArmed &&
        (std::abs(x - mHoverAnchorX) > kHoverSlack || std::abs(y - mHoverAnchorY) > kHoverSlack)) {
        mHoverStart = now;
        mHoverAnchorX = x;
        mHoverAnchorY = y;
    }
}

void InputTranslator::TranslateButton(const SDL_MouseButtonEvent& button, uint32_t now,
                                      Queue& out) {
    struct ButtonMessages {
        uint8_t button;
        uint32_t stateBit;
        uint32_t down;
        uint32_t up;
        uint32_t which; // high half of wParam
    };
    static constexpr ButtonMessages kButtons[] = {
        {SDL_BUTTON_LEFT, kMkLButton, kWmLButtonDown, kWmLButtonUp, 0},
        {SDL_BUTTON_RIGHT, kMkRButton, kWmRButtonDown, kWmRButtonUp, 0},
        {SDL_BUTTON_MIDDLE, kMkMButton, kWmMButtonDown, kWmMButtonUp, 0},
        {SDL_BUTTON_X1, kMkXButton1, kWmXButtonDown, kWmXButtonUp, kXButton1},
        {SDL_BUTTON_X2, kMkXButton2, kWmXButtonDown, kWmXButtonUp, kXButton2},
    };
    // Buttons outside the table, those beyond X2, make no message and no state change.
    const ButtonMessages* found = nullptr;
    for (const ButtonMessages& candidate : kButtons)
        if (candidate.button == button.button)
            found = &candidate;
    if (!found)
        return;
    bool pressed = button.type == SDL_MOUSEBUTTONDOWN;
    uint32_t message = pressed ? found->down : found->up;
    uint32_t bit = found->stateBit;
    uint32_t extra = found->which;
    // A press over the bars goes nowhere, and so does the release of a
    // button that was pressed there; a release of a button pressed on the
    // picture is reported wherever it happens.
    const PictureFit fit = Fit();
    if ((pressed || !(mButtons & bit)) && !fit.Covers(button.x, button.y))
        return;
    int32_t x = 0, y = 0;
    fit.ToPicture(button.x, button.y, x, y);
    // A press or release moves the pointer too, which restarts hover if it left the slack square.
    MovePointer(x, y, now);
    if (pressed) {
        // The click that brings an inactive window forward is announced
        // first, whichever of focus and click SDL reports first.
        bool activating = !mActive || (mClickMayActivate &&
                                       button.timestamp - mFocusGainedAt <= kClickActivationMs);
        // Only the first press after focus can count. With focus at 5000 ms, a press at 5080 ms
        // activates; a timestamp before the focus wraps the unsigned difference and does not.
        mClickMayActivate = false;
        if (activating)
            Push(out, kWmMouseActivate, 0, MakeLParam(kHtClient, message), now);
        // A press on an inactive window with no focus event before it activates the window itself.
        if (!mActive) {
            mActive = true;
            Push(out, kWmActivateApp, 1, 0, now);
        }
        mButtons |= bit;
    } else {
        // The bit is cleared before the message, so the release's key state no longer shows its
        // own button.
        mButtons &= ~bit;
    }
    // X buttons put their kXButton value in the high half of wParam; the others put 0 there.
    Push(out, message, MakeWParam(MouseKeyState(), extra), MakeLParam(mPointerX, mPointerY), now);
}

void InputTranslator::TranslateWheel(const SDL_MouseWheelEvent& wheel, uint32_t now, Queue& out) {
    // Flipped wheels turn the sign around, and precise values are used whenever they are nonzero;
    // each axis is scaled by kWheelDelta per notch.
    double sign = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
    double vertical = wheel.preciseY != 0.0f ? wheel.preciseY : wheel.y;
    double horizontal = wheel.preciseX != 0.0f ? wheel.preciseX : wheel.x;
    // Wheel messages carry screen positions: the window's origin plus the
    // picture point. A turn over the bars goes nowhere.
    if (!Fit().Covers(wheel.mouseX, wheel.mouseY))
        return;
    // Uses the last translated pointer position, not the wheel event's own coordinates.
    intptr_t where = MakeLParam(mOriginX + mPointerX, mOriginY + mPointerY);
    // A delta that rounds to 0 makes no message, so a purely horizontal turn makes only the
    // horizontal message.
    if (uint16_t delta = ClampDelta(sign * vertical * kWheelDelta))
        Push(out, kWmMouseWheel, MakeWParam(MouseKeyState(), delta), where, now);
    if (uint16_t delta = ClampDelta(sign * horizontal * kWheelDelta))
        Push(out, kWmMouseHWheel, MakeWParam(MouseKeyState(), delta), where, now);
}

void InputTranslator::TranslateWindow(const SDL_WindowEvent& window, uint32_t now, Queue& out) {
    switch (window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
        // Several exposures before the paint is taken make a single paint.
        mPaintPending = true;
        break;
    case SDL_WINDOWEVENT_MOVED:
        mOriginX = window.data1;
        mOriginY = window.data2;
        // A move while minimised updates the origin silently, so the restore reports the latest
        // origin.
        if (!mMinimized)
            PushPosition(out, mOriginX, mOriginY, now);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        mWidth = window.data1;
        mHeight = window.data2;
        // Size changes while minimised are kept silently in the same way and reported at the
        // restore.
        if (!mMinimized)
            Push(out, kWmSize, kSizeRestored, MakeLParam(mWidth, mHeight), now);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        // Reported once: first the parked position, then the minimised size with lParam 0.
        if (!mMinimized) {
            mMinimized = true;
            PushPosition(out, kParkedPosition, kParkedPosition, now);
            Push(out, kWmSize, kSizeMinimized, 0, now);
        }
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        // Always reported; it clears the minimised state without a position message.
        mMinimized = false;
        Push(out, kWmSize, kSizeMaximized, MakeLParam(mWidth, mHeight), now);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        // Reports only a way out of minimised, giving the origin and size kept meanwhile.
        if (mMinimized) {
            mMinimized = false;
            PushPosition(out, mOriginX, mOriginY, now);
            Push(out, kWmSize, kSizeRestored, MakeLParam(mWidth, mHeight), now);
        }
        break;
    case SDL_WINDOWEVENT_ENTER:
        mInside = true;
        break;
    case SDL_WINDOWEVENT_LEAVE:
        mInside = false;
        // Leave is reported once per arming and disarms hover too, so both must be armed again.
        if (mLeaveArmed) {
            mLeaveArmed = false;
            mHoverArmed = false;
            Push(out, kWmMouseLeave, 0, 0, now);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // Focus arriving while the window is already active (a click activated it first) changes
        // nothing; otherwise it opens the window of time for the activating click.
        if (!mActive) {
            mActive = true;
            mClickMayActivate = true;
            mFocusGainedAt = window.timestamp;
            Push(out, kWmActivateApp, 1, 0, now);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Capture is dropped and announced before the deactivation message.
        if (mCaptured) {
            mCaptured = false;
            Push(out, kWmCaptureChanged, 0, 0, now);
        }
        if (mActive) {
            mActive = false;
            mClickMayActivate = false;
            Push(out, kWmActivateApp, 0, 0, now);
        }
        break;
    case SDL_WINDOWEVENT_CLOSE:
        Push(out, kWmClose, 0, 0, now);
        break;
    default:
        break;
    }
}

void InputTranslator::TrackMouse(uint32_t flags, uint32_t now, Queue& out) {
    // Cancel clears only the kinds named in the flags and makes no message.
    if (flags & kTrackCancel) {
        if (flags & kTrackHover)
            mHoverArmed = false;
        if (flags & kTrackLeave)
            mLeaveArmed = false;
        return;
    }
    // Arming hover again restarts the timer at the current pointer position.
    if (flags & kTrackHover) {
        mHoverArmed = true;
        mHoverStart = now;
        mHoverAnchorX = mPointerX;
        mHoverAnchorY = mPointerY;
    }
    if (flags & kTrackLeave) {
        if (mInside) {
            mLeaveArmed = true;
        } else {
            mLeaveArmed = false;
            mHoverArmed = false;
            Push(out, kWmMouseLeave, 0, 0, now);
        }
    }
}

int64_t InputTranslator::MsUntilDue(uint32_t now) const {
    if (!mHoverArmed || !mInside)
        return -1;
    // The signed difference survives timer wraparound: a start of 0xFFFFFFF0 and a now of 0x10
    // give 32 ms.
    int32_t waited = static_cast<int32_t>(now - mHoverStart);
    // An overdue hover gives 0, never a negative value.
    return std::max<int64_t>(0, static_cast<int64_t>(kHoverTimeMs) - waited);
}

void InputTranslator::Poll(uint32_t now, Queue& out) {
    // Fires only when due; the hover is then disarmed, so one message is made per arming.
    if (MsUntilDue(now) != 0)
        return;
    mHoverArmed = false;
    Push(out, kWmMouseHover, MouseKeyState(), MakeLParam(mPointerX, mPointerY), now);
}

WindowMessage InputTranslator::TakePaint(uint32_t now) {
    // Clears the flag and returns the paint record without queueing it; the caller places it.
    mPaintPending = false;
    WindowMessage record;
    record.message = kWmPaint;
    record.time = now;
    return record;
}

} // namespace platform
