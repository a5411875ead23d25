/*
 * Builds the avatar picker of the register screen from its child windows and style, and keeps the
 * chosen avatar's animated figure. PostInit sets things up in a fixed order. It finds the
 * highlight panel and reads the cat and dog unlock flags of the player whose name is being
 * entered. It then makes an entry for each avatar whose button, lock image and animation all
 * exist, shows each entry's lock or button, reads figure positions from style tables and picks the
 * style's default avatar. Script calls and SelectAvatar change mCurrentAvatar and replay the
 * figure through ShowFigure, which makes the vlkClip on first use and reuses it afterwards.
 */
#include "game/screens/wndRegisterUser.h"

#include "framework/graphics/TGraphics.h"
#include "framework/graphics/animation/TAnimatedTexture.h"
#include "framework/script/host/TScript.h"
#include "framework/script/wrappers/TLuaObjectWrapper.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/script/TScriptBinding.h"
#include "framework/ui/script/TWindowScript.h"
#include "framework/ui/widgets/TButton.h"
#include "framework/ui/widgets/TImage.h"
#include "framework/ui/window/TWindowAnim.h"
#include "framework/ui/window/TWindowStyle.h"
#include "game/screens/PlayerRecord.h"
#include "velk/assets/TAssetLists.h"
#include "velk/container/TDraw2dScope.h"
#include "velk/container/WindowVisibility.h"
#include "velk/display/vlkClip.h"
#include "velk/globals/GameGlobals.h"
#include "velk/settings/vlkGameSettings.h"

#include <new>

namespace {

// The tick period in milliseconds, passed to ScheduleAnimation at the end of PostInit.
constexpr uint32_t kFrameMs = 16;
// The order the entries are made in.
constexpr int32_t kEntryOrder[] = {0, 1, 3, 2};
// Avatar codes; they index mPositions, so only 0 to 3 are valid, and SelectDog and SelectCat use 2
// and 3 to match.
constexpr int32_t kBoy = 0, kGirl = 1, kDog = 2, kCat = 3;

// Returns the child called name found within depth levels, or null when there is none or it is not
// a T.
template <typename T> T* ChildOfClass(const TWindow& parent, const TString& name, int32_t depth) {
    TWindow* child = parent.FindChild(name, depth);
    return child && child->IsKindOf(T::GetClassId()) ? static_cast<T*>(child) : nullptr;
}

// Joins prefix, the name AvatarNameOfCode gives for the code, and suffix; the per-avatar widget,
// asset and style keys are all built this way.
TString Named(const char* prefix, int32_t code, const char* suffix = "") {
    return TString(prefix) + TString(AvatarNameOfCode(code)) + TString(suffix);
}

// Null when gAssetLists is not set, in which case callers skip the figure.
std::shared_ptr<TAnimatedTexture> OnAnimation(int32_t code) {
    return gAssetLists ? gAssetLists->GetAnimatedTexture(Named("avatar_", code, "_on")) : nullptr;
}

} // namespace

// A failed allocation returns null to the caller instead of throwing.
TWindow* wndRegisterUser::Create() {
    return new (std::nothrow) wndRegisterUser();
}

// With no window manager or script, none of the four setters is bound and only C++ callers can
// change the choice.
wndRegisterUser::wndRegisterUser() {
    TWindowManager* manager = TWindowManager::Instance();
    if (TScript* script = manager ? manager->GetScript() : nullptr) {
        BindScriptFunction(*script, "gfn_setAvatarBoy", this, &wndRegisterUser::SelectBoy);
        BindScriptFunction(*script, "gfn_setAvatarGirl", this, &wndRegisterUser::SelectGirl);
        BindScriptFunction(*script, "gfn_setAvatarCat", this, &wndRegisterUser::SelectCat);
        BindScriptFunction(*script, "gfn_setAvatarDog", this, &wndRegisterUser::SelectDog);
    }
}

wndRegisterUser::~wndRegisterUser() = default;

// Linear search in entry order; null for avatars that got no entry in PostInit.
const wndRegisterUser::AvatarEntry* wndRegisterUser::FindEntry(int32_t code) const {
    for (const auto& entry : mEntries)
        if (entry->code == code)
            return entry.get();
    return nullptr;
}

// Codes outside 0 to 3 give a zero vector instead of indexing past mPositions; a code whose style
// table was missing also reads (0, 0).
TVec2 wndRegisterUser::GetPosition(int32_t code) const {
    return code >= 0 && code < 4 ? mPositions[static_cast<size_t>(code)] : TVec2{};
}

void wndRegisterUser::PostInit(TWindowStyle& style) {
    TWindow::PostInit(style);
    // 1.
    mHighlight = ChildOfClass<TImage>(*this, TString("bmpPanelBase_h"), 2);
    // 2. What the player of the name being entered has earned.
    bool catUnlocked = false;
    bool dogUnlocked = false;
    TWindowManager* manager = TWindowManager::Instance();
    TScript* script = manager ? manager->GetScript() : nullptr;
    if (script && gGameSettings) {
        // A name with no saved user gives a negative index and leaves both animals locked.
        const int user = gGameSettings->FindUser(script->GetGlobalString("gEnterNameValue"));
        if (user >= 0) {
            // Only a stored value of exactly 1 unlocks; 0 is the default passed for an absent
            // value.
            catUnlocked = gGameSettings->GetUserInt(TString("UserCatUnlocked"), 0, user) == 1;
            dogUnlocked = gGameSettings->GetUserInt(TString("UserDogUnlocked"), 0, user) == 1;
        }
    }
    // 3.
    for (int32_t code : kEntryOrder) {
        // Buttons are searched one level down, lock images two levels down.
        TButton* button = ChildOfClass<TButton>(*this, Named("btnAvatar_", code), 1);
        TImage* lock = ChildOfClass<TImage>(*this, Named("bmpAvatarLocked_", code), 2);
        std::shared_ptr<TAnimatedTexture> animation = OnAnimation(code);
        // An avatar missing any of the three gets no entry, so FindEntry returns null for it and
        // the loops below never touch its widgets.
        if (!button || !lock || !animation)
            continue;
        auto entry = std::make_unique<AvatarEntry>();
        entry->code = code;
        entry->button = button;
        entry->lock = lock;
        entry->animation = std::move(animation);
        // Each new entry starts out showing its lock; step 4 sets the real visibility once all
        // entries exist.
        SetWindowVisible(lock, true);
        SetWindowVisible(button, false);
        mEntries.push_back(std::move(entry));
    }
    // 4. The boy and the girl are always open; an avatar without its
    // entry is left out.
    for (auto& entry : mEntries) {
        // Boy and girl are never locked; cat and dog are locked unless their flag read 1. Example:
        // catUnlocked true and dogUnlocked false give the cat its button and the dog its lock
        // picture.
        entry->locked =
            (entry->code == kCat && !catUnlocked) || (entry->code == kDog && !dogUnlocked);
        SetWindowVisible(entry->lock, entry->locked);
        SetWindowVisible(entry->button, !entry->locked);
    }
    // 5.
    for (int32_t code : {kBoy, kGirl, kCat, kDog}) {
        // The table is owned here and freed at the end of each pass; a missing table leaves that
        // avatar's position at (0, 0).
        std::unique_ptr<TLuaTable> table(style.GetTable(Named("avatar_", code).CStr()));
        if (table)
            mPositions[static_cast<size_t>(code)] =
                TVec2{static_cast<float>(table->GetNumber("x", 0.0)),
                      static_cast<float>(table->GetNumber("y", 0.0))};
    }
    // 6.
    SelectDefaultAvatar(style.GetString("avatar_default", TString()));
    // 7.
    ScheduleAnimation(kFrameMs, true, true, false);
}

// Places the figure at the current avatar's position, so mCurrentAvatar must be set before the
// call. The first call builds the clip on the animator's clock, or an empty clock reference
// without an animator; later calls only swap the animation on the same clip.
void wndRegisterUser::ShowFigure(const std::shared_ptr<TAnimatedTexture>& animation) {
    const TVec2 at = GetPosition(mCurrentAvatar);
    if (!mFigure) {
        TWindowAnim* animator = GetAnimator();
        mFigure =
            std::make_unique<vlkClip>(animation, animator ? animator->GetClock() : TClockRef());
    } else {
        mFigure->SetAnimation(animation);
    }
    mFigure->SetPosition(at.x, at.y);
    mFigure->PlayAnimation(TString("DoAnim"));
    ++mFigurePlays;
}

void wndRegisterUser::SelectDefaultAvatar(const TString& name) {
    // The code is not range-checked here; GetPosition falls back to (0, 0) for an out-of-range
    // code.
    mCurrentAvatar = AvatarCodeOfName(name);
    // Without an animation the choice still changes but no figure is made, and Draw shows nothing
    // until a later choice has one.
    if (std::shared_ptr<TAnimatedTexture> animation = OnAnimation(mCurrentAvatar))
        ShowFigure(animation);
    // The chosen avatar's own button, when the screen has it.
    if (TButton* button = ChildOfClass<TButton>(*this, Named("btnAvatar_", mCurrentAvatar), 1))
        button->SetToggleState(true);
}

void wndRegisterUser::SelectAvatar(int32_t code) {
    // Choosing the current avatar again does not replay the figure, and codes outside 0 to 3 are
    // ignored.
    if (code == mCurrentAvatar || code < 0 || code >= 4)
        return;
    mCurrentAvatar = code;
    // With no animation for the new code, mCurrentAvatar still changes but the figure keeps its
    // old place and animation.
    if (std::shared_ptr<TAnimatedTexture> animation = OnAnimation(code))
        ShowFigure(animation);
}

bool wndRegisterUser::OnAnimate() {
    // The highlight's alpha is 1 while any entry's button is in the rollover state and 0
    // otherwise; it is written only when it changes, so it is not rewritten while the pointer
    // stays on one button.
    if (mHighlight) {
        bool over = false;
        for (const auto& entry : mEntries)
            over = over || entry->button->GetState() == TButton::kRollover;
        const float alpha = over ? 1.0f : 0.0f;
        if (mHighlight->GetAlpha() != alpha)
            mHighlight->SetAlpha(alpha);
    }
    return true;
}

void wndRegisterUser::OnBeforeFrame() {
    // The figure's frames come far less often than the ticks, and the
    // windows on the screen ask for their own changes: a frame draws the
    // figure's old and new places alone, and nothing while it stands.
    const TRect screen = GetScreenRect();
    // mFigure may still be null here when no avatar's animation has been found.
    mFigureWatch.Check({mFigure.get()}, TPoint(screen.left, screen.top));
}

void wndRegisterUser::Draw() {
    TGraphics* graphics = TGraphics::Get();
    // Nothing is drawn before the first figure exists or when there is no graphics object.
    if (!mFigure || !graphics)
        return;
    TDraw2dScope scope(graphics->Begin2d());
    mFigure->Draw();
}
