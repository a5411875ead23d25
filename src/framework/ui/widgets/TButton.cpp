/*
 * Drives a layered button through its mouse states, shows the picture for each state and kind, and
 * turns a completed click into its action and posted messages. The mouse handlers move mState
 * among kNormal, kRollover and kPressed through SetState, which calls OnStateChange to play a
 * sound and select a layer. A mouse-up in kPressed calls Press, which runs DoAction and then
 * updates the toggle or radio state. Capture is taken when the button leaves kNormal and is
 * released by OnMouseExit. TRadioButtonSpider walks the siblings when a radio button is turned on.
 */
#include "framework/ui/widgets/TButton.h"

#include "framework/core/math/ClampedInt.h"
#include "framework/core/settings/TSettings.h"
#include "framework/graphics/TTexture.h"
#include "framework/script/message/TMessage.h"
#include "framework/script/wrappers/TLuaObjectWrapper.h"
#include "framework/sound/asset/TSound.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/script/TWindowScript.h"
#include "framework/ui/widgets/TImage.h"
#include "framework/ui/widgets/TText.h"
#include "framework/ui/window/TModalWindow.h"
#include "framework/ui/window/TWindowStyle.h"

#include <cstdio>

namespace {

// Each of these three helpers does nothing with the manager when no window manager instance
// exists.
void TakeCapture(TWindow* window) {
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->AddCapture(window);
}

void ReleaseCapture(TWindow* window) {
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->RemoveCapture(window);
}

// Takes ownership of the message: it goes to the manager, or it is deleted when there is no
// manager, so a caller never frees a message it posted.
void Post(TMessage* message) {
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->PostMessage(message);
    else
        delete message;
}

// The text as a Lua string literal, whatever bytes it holds.
TString LuaQuoted(const TString& text) {
    std::string out = "\"";
    // Bytes are read unsigned, so bytes from 128 up compare above 127 and pass through unchanged.
    for (unsigned char c : text.View()) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c == 127) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03u", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    return TString(out);
}

// The walk starts at the window itself, so a window counts as its own ancestor; a null ancestor
// answers false rather than matching the null that ends the chain.
bool HasAncestor(const TWindow* window, const TWindow* ancestor) {
    if (!ancestor)
        return false;
    for (const TWindow* w = window; w; w = w->GetParent()) {
        if (w == ancestor)
            return true;
    }
    return false;
}

} // namespace

TButton::LuaAction::~LuaAction() {
    // The action owns the script function it was built with.
    delete mFunction;
}

void TButton::LuaAction::Run(TButton* button) {
    // The message names the button: a button "ok" gives "LuaAction:ok". It goes to the script with
    // the function, or it is deleted when there is no manager.
    auto* message = new TMessage(TMessage::kCommandOnly, TString("LuaAction:") + button->GetName());
    TWindowManager* manager = TWindowManager::Instance();
    if (manager && manager->GetScript()) {
        // The name goes in quoted, so that no name can end the literal.
        RunLuaString(TString("function GetButtonName() return ") + LuaQuoted(button->GetName()) +
                     TString("; end;"));
    }
    if (manager)
        manager->PassToScript(message, mFunction);
    else
        delete message;
}

// Four layers: a push button uses 0 to 2 for normal, pressed and rollover; toggles and radios use
// 0 and 1 for the off and on pictures at rest and 2 and 3 for rollover.
TButton::TButton() : TLayeredWindow(4) {}

TButton::~TButton() {
    // Leaving through OnMouseExit releases any capture the button still holds before it is
    // destroyed.
    OnMouseExit();
}

TWindow* TButton::Create() {
    return new TButton;
}

void TButton::Init(TWindowStyle& style) {
    // 1.
    TWindow::Init(style);
    // 2.
    const TString sound = style.GetString("sound");
    const TString rolloverSound = style.GetString("rolloversound");
    const TString mask = style.GetString("mask");
    // "type" is 0 push, 1 toggle, 2 radio, as in Kind; SetKind keeps only the low four bits.
    SetKind(static_cast<uint32_t>(style.GetInt("type", 0)));
    const float scale = static_cast<float>(style.GetNumber("scale", 1.0));
    // 3.
    uint32_t options = 0;
    if (style.GetBool("sendToParent", false))
        options |= 2;
    if (style.GetBool("beginGroup", false))
        options |= 1;
    if (style.GetBool("close", false))
        options |= 4;
    if (style.GetBool("default", false))
        options |= 8;
    if (style.GetBool("cancel", false))
        options |= 16;
    // 4. and 5.
    if (style.GetBool("on", false))
        SetToggleState(true);
    SetOptions(options);
    // 6.
    if (!sound.IsEmpty())
        SetSound(1, sound);
    if (!rolloverSound.IsEmpty())
        SetSound(2, rolloverSound);
    if (!mask.IsEmpty())
        SetMask(TTexture::Get(mask));
    // 7.
    if (std::unique_ptr<TLuaTable> graphics{style.GetTable("graphics")}) {
        // A push button reads three picture names and the other kinds read four; name i+1 of the
        // Lua array goes to layer i.
        const int32_t count = mKind == kPush ? 3 : 4;
        TWindowStyle pictures(graphics.get());
        uint32_t drawFlags = 0;
        if (pictures.GetBool("hflip", false))
            drawFlags |= 1;
        if (pictures.GetBool("vflip", false))
            drawFlags |= 2;
        const bool rotate = pictures.GetBool("rotate", false);
        // The picture of the state shown first is loaded now; the others
        // when their state is first drawn.
        const int32_t shownFirst = mKind != kPush && GetToggleState() ? 1 : 0;
        for (int32_t i = 0; i < count; ++i) {
            const TString name = graphics->GetStringAtIndex(i + 1, TString());
            TImage* image = nullptr;
            if (!name.IsEmpty()) {
                image = new TImage(true);
                image->SetName(TString("image") + TString(std::to_string(i)));
                image->SetDrawFlags(drawFlags);
                image->SetRotate(rotate);
                if (i == shownFirst)
                    image->SetBitmap(TTexture::Get(name), scale);
                else
                    image->SetBitmapOnFirstDraw(name, scale);
            }
            // The layer is selected even for an empty name, so a missing picture leaves its layer
            // without a child while later names keep their own layer index.
            SelectLayer(static_cast<uint32_t>(i));
            if (image)
                AddChild(image, true);
        }
        FitToChildren();
    }
    // 8.
    if (TLuaFunction* command = style.GetFunction("command"))
        SetAction(new LuaAction(command));
    // 9.
    SelectLayer(kAllLayers);
}

void TButton::PostInit(TWindowStyle& style) {
    TWindow::PostInit(style);
    // Setting kNormal once the children exist selects the picture of the starting state.
    SetState(kNormal);
}

bool TButton::OnAttached() {
    SetState(kNormal);
    return true;
}

void TButton::SetOptions(uint32_t bits) {
    // Bit 1 goes to the window flags and not to mOptions, because the radio group walk reads
    // kWindowBeginsGroup from each sibling's flags.
    if (bits & 1)
        mFlags |= kWindowBeginsGroup;
    if (bits & 2)
        mOptions |= kSendToParent;
    if (bits & 4)
        mOptions |= kClose;
    if (bits & 8)
        mOptions |= kDefault;
    if (bits & 16)
        mOptions |= kCancel;
}

void TButton::SetSound(int32_t index, const TString& name) {
    // Slots outside 0..2 are ignored. Init fills slot 1 with the press sound and slot 2 with the
    // rollover sound.
    if (index >= 0 && index < static_cast<int32_t>(mSounds.size()))
        mSounds[index] = TSound::Get(name, true, TSound::kWidgetGroup);
}

void TButton::SetMask(const std::shared_ptr<TTexture>& texture) {
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!texture || !texture->Lock(pixels, pitch))
        return;
    const int32_t width = texture->GetWidth();
    const int32_t height = texture->GetHeight();
    // The mask is a packed width-by-height copy. Texture rows are pitch pixels apart, so a pitch
    // can exceed the width.
    std::vector<TColor32> mask(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            mask[static_cast<size_t>(y) * width + x] = TColor32(pixels[y * pitch + x]);
    }
    texture->Unlock();
    // The old mask stays in place until the copy is complete and the texture is unlocked.
    mMask = std::move(mask);
    mMaskWidth = width;
    mMaskHeight = height;
}

void TButton::SetAction(Action* action) {
    // Takes ownership; the previous action is deleted.
    mAction.reset(action);
}

void TButton::SetState(int32_t state) {
    // SetState(mState) is also used to reselect the layer after the on bit changes without a
    // change of state.
    const int32_t old = mState;
    mState = state;
    OnStateChange(state, old);
}

// A sound plays only on a real change into kNormal or kRollover, only while visible, and never
// when leaving kActivated. Press plays its own press sound.
void TButton::OnStateChange(int32_t newState, int32_t oldState) {
    // Only states 0 to 2 have a sound entry.
    if (newState != oldState && newState != kPressed && oldState != kActivated && newState >= 0 &&
        newState < static_cast<int32_t>(mSounds.size()) && mSounds[newState] && IsVisible())
        mSounds[newState]->Play(false);
    // A push button shows the layer numbered like its state. kActivated selects nothing, so the
    // pressed picture stays up during the press.
    if (mKind == kPush) {
        if (newState >= kNormal && newState <= kRollover)
            SelectLayer(static_cast<uint32_t>(newState));
        return;
    }
    // For toggles and radios the on bit swaps each pair. Pressing a button that is off shows layer
    // 1, the on picture.
    const bool on = GetToggleState();
    switch (newState) {
    case kNormal:
        SelectLayer(on ? 1 : 0);
        break;
    case kPressed:
        SelectLayer(on ? 0 : 1);
        break;
    case kRollover:
        SelectLayer(on ? 3 : 2);
        break;
    default:
        break;
    }
}

bool TButton::HitsOutside(TPoint point) {
    bool outside = point.x < 0 || point.y < 0 || point.x >= GetWidth() || point.y >= GetHeight();
    if (!outside && HasMask()) {
        const float width = static_cast<float>(GetWidth());
        const float height = static_cast<float>(GetHeight());
        int32_t mx = 0;
        int32_t my = 0;
        // The setting chooses how a point maps into the mask. For a 100-pixel-wide button with a
        // 50-pixel mask and x = 40, dividing by 100/50 gives mask column 20, while multiplying
        // gives 80, which lies past the mask and counts as outside.
        if (GetSettingBool(TSettingKey::kFixButtonMask)) {
            mx = ClampedInt(point.x / (width / mMaskWidth), 0, INT32_MAX);
            my = ClampedInt(point.y / (height / mMaskHeight), 0, INT32_MAX);
        } else {
            mx = ClampedInt(point.x * (width / mMaskWidth), 0, INT32_MAX);
            my = ClampedInt(point.y * (height / mMaskHeight), 0, INT32_MAX);
        }
        if (mx >= mMaskWidth || my >= mMaskHeight) {
            outside = true;
        } else {
            const TColor32 pixel = mMask[static_cast<size_t>(my) * mMaskWidth + mx];
            // A mask pixel with all three channels below 20 is outside; any brighter pixel can be
            // clicked.
            outside = pixel.GetRed() < 20 && pixel.GetGreen() < 20 && pixel.GetBlue() < 20;
        }
    }
    // An outside answer also resets the state and releases capture, so callers don't have to.
    if (outside)
        OnMouseExit();
    return outside;
}

bool TButton::OnMouseDown(TPoint point) {
    // Capture is taken only from kNormal; in kRollover it is already held from OnMouseMove.
    if (mState == kNormal)
        TakeCapture(this);
    SetState(kPressed);
    // A press on a masked-out pixel goes straight back to kNormal.
    HitsOutside(point);
    return true;
}

bool TButton::OnMouseMove(TPoint point) {
    if (HitsOutside(point))
        return false;
    // Once the button is rolled over or pressed, movement inside it changes nothing.
    if (mState != kNormal)
        return true;
    SetState(kRollover);
    TakeCapture(this);
    return true;
}

bool TButton::OnMouseUp(TPoint point) {
    // A release without a press on this button, or a release outside it, does nothing. Only a
    // release in kPressed calls Press; a release in kRollover keeps that state.
    if (mState == kNormal || HitsOutside(point))
        return true;
    // A false Press has already left through OnMouseExit, so the state is not set again.
    if (mState == kPressed && !Press())
        return true;
    // A button hidden by its own action returns to kNormal instead of rollover.
    if (IsShown())
        SetState(kRollover);
    else
        OnMouseExit();
    return true;
}

bool TButton::OnMouseExit() {
    if (mState != kNormal)
        ReleaseCapture(this);
    SetState(kNormal);
    return true;
}

bool TButton::Press() {
    // Announces kActivated without storing it. State 3 has no sound slot and selects no layer, so
    // mState stays kPressed.
    OnStateChange(kActivated, kPressed);
    if (mSounds[1] && IsShown())
        mSounds[1]->Play(false);
    // The toggle or radio state changes only when the action left the button in the tree, and a
    // radio press only ever turns it on.
    if (!DoAction()) {
        if (mKind == kRadio)
            SetToggleState(true);
        else if (mKind == kToggle)
            Toggle();
        TWindowManager* manager = TWindowManager::Instance();
        // Returns true, keeping rollover, only while the button's dialog is still the top one.
        // Otherwise, and after an action that removed the button, it resets through OnMouseExit.
        if (manager && GetModalParent() == manager->GetTopModal())
            return true;
    }
    OnMouseExit();
    return false;
}

bool TButton::DoAction() {
    TWindowManager* manager = TWindowManager::Instance();
    // 1.
    TModalWindow* modal = GetModalParent();
    // A closing button needs a dialog to close, and its own name becomes the script's
    // gReturnValue.
    if ((mOptions & kClose) && modal) {
        Post(new TMessage(TMessage::kCloseWindow, modal->GetIdString()));
        // Through the script's _G, whose metamethods may refuse it.
        if (manager && manager->GetScript())
            manager->GetScript()->SetGlobalString("gReturnValue", GetName());
    }
    // 2.
    TWindow* target = GetParent();
    // With kSendToParent the press goes to the parent of the top dialog, or to no target when no
    // dialog is open.
    if ((mOptions & kSendToParent) && manager)
        target = manager->GetTopModal() ? manager->GetTopModal()->GetParent() : nullptr;
    auto* message = new TMessage(TMessage::kButtonPress, GetName(), target);
    // 3.
    if (mAction) {
        mAction->Run(this);
        // If the action took the button out of the main window's tree, the press message is posted
        // only with kSendToParent and is deleted otherwise. The true result tells Press to skip
        // the toggle update.
        if (!manager || !HasAncestor(this, manager->GetMainWindow())) {
            if (mOptions & kSendToParent)
                Post(message);
            else
                delete message;
            return true;
        }
    }
    // 4.
    Post(message);
    return false;
}

void TButton::SetToggleState(bool on) {
    // Turning a radio button on first turns off the rest of its group; turning a radio off touches
    // no siblings.
    if (mKind == kRadio && on && GetParent()) {
        TRadioButtonSpider spider(this);
        GetParent()->ForEachChild(spider, true);
        spider.SetPhase(1);
        GetParent()->ForEachChild(spider, true);
    }
    if (on)
        mOptions |= kOn;
    else
        mOptions &= ~kOn;
    SetState(mState);
    InvalidateWindows();
}

void TButton::Toggle() {
    // Flips the on bit with no group walk, so only SetToggleState keeps a radio group to one
    // button.
    mOptions ^= kOn;
    SetState(mState);
}

void TButton::SetLabel(const TString& text) {
    // The label is a descendant named "label". A window of any other kind under that name is
    // ignored, and GetLabel then answers empty.
    TWindow* label = FindChild(TString("label"), true);
    if (label && label->IsKindOf(TText::GetClassId()))
        static_cast<TText*>(label)->SetText(text);
}

TString TButton::GetLabel() const {
    TWindow* label = FindChild(TString("label"), true);
    if (label && label->IsKindOf(TText::GetClassId()))
        return static_cast<TText*>(label)->GetText();
    return TString();
}

bool TRadioButtonSpider::Visit(TWindow* child) {
    // Phase 0 remembers the last group beginner before the button and returns false on reaching
    // the button itself.
    if (mPhase == 0) {
        if (child->GetFlags() & kWindowBeginsGroup)
            mGroupStart = child;
        return child != mButton;
    }
    // Phase 1 skips siblings until the remembered start. When no beginner comes before the button,
    // mGroupStart stays null, nothing matches, and no button is turned off.
    if (!mFound) {
        if (child != mGroupStart)
            return true;
        mFound = true;
    } else if (child->GetFlags() & kWindowBeginsGroup) {
        return false;
    }
    // The start itself is included, but the button being turned on is never turned off.
    if (child != mButton && child->IsKindOf(TButton::GetClassId()))
        static_cast<TButton*>(child)->SetToggleState(false);
    return true;
}
