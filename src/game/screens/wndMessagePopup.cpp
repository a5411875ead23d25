/*
 * Implements a family of pop-up panels that fade in over the screen and fade out on a script back
 * call. Each concrete class takes its behaviour from a table row found by its class name. The
 * constructor binds the row's back function, and PostInit starts the opening fade or shows the
 * pop-up at once. OnFadeFinished moves mStep from opening to shown, or, after OnBack, from closing
 * to Close, which runs the row's close statement once. The kThroughBlack pattern fades to opaque
 * both ways and swaps the content while the panel is black.
 */
#include "game/screens/wndMessagePopup.h"

#include "framework/core/log/TLog.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/script/TScriptBinding.h"
#include "framework/ui/script/TWindowScript.h"
#include "framework/ui/widgets/TImage.h"
#include "game/levels/LevelServices.h"
#include "game/screens/ScreenCurtain.h"
#include "game/screens/ScreenSound.h"
#include "velk/container/WindowVisibility.h"

#include <cstring>
#include <new>

namespace {

using Content = PopupPolicy::Content;
using Pattern = PopupPolicy::Pattern;

// Rows are matched by exact class name. Each row gives the back function to bind, the close
// statement, a button to hide on back with its search depth, how the content is found, an optional
// open sound and the fade pattern.
const PopupPolicy kPolicies[] = {
    {"wndGoalPanel", "gfn_OnBackGoalPanel", "removeGoalPanel()", "btnOk", 2, Content::kNamedChild,
     nullptr, Pattern::kDirect},
    {"wndInstructionLevel", "gfn_OnBackInstructionLevel", "removeInstructionLevel()", "btnOk", 2,
     Content::kImageField, "Popup1", Pattern::kDirect},
    {"wndInstructions", "gfn_OnBackInstructions", "removeInstructions()", nullptr, 0,
     Content::kImageField, nullptr, Pattern::kThroughBlack},
    {"wndQuestPanel", "gfn_OnBackQuestPanel", "removeQuestPanel()", "btnContinue", -1,
     Content::kImageField, "Popup1", Pattern::kWhenBoth},
    {"wndReward", "gfn_OnBackReward", "removeReward()", "btnOk", 2, Content::kNamedChild, nullptr,
     Pattern::kDirect},
};

const char kContainer[] = "bmpContainer";

} // namespace

// Linear search; returns null for a null or unknown name. The macro-made constructors dereference
// the result, so every class made with the macro needs a row here.
const PopupPolicy* FindPopupPolicy(const char* className) {
    for (const PopupPolicy& policy : kPolicies)
        if (className && std::strcmp(policy.className, className) == 0)
            return &policy;
    return nullptr;
}

// Binds the row's back function by name to this instance; without a manager or script, no back
// call is bound.
wndMessagePopup::wndMessagePopup(const PopupPolicy& policy) : mPolicy(policy) {
    TWindowManager* manager = TWindowManager::Instance();
    if (manager && manager->GetScript())
        BindScriptFunction(*manager->GetScript(), mPolicy.backFunction, this,
                           &wndMessagePopup::OnBack);
}

wndMessagePopup::~wndMessagePopup() = default;

void wndMessagePopup::PostInit(TWindowStyle& style) {
    wndFade::PostInit(style);
    // Only image-field content uses mContainer; it stays null when bmpContainer is missing or is
    // not a TImage.
    if (mPolicy.content == Content::kImageField) {
        TWindow* found = FindChild(TString(kContainer), int32_t{1});
        mContainer =
            found && found->IsKindOf(TImage::GetClassId()) ? static_cast<TImage*>(found) : nullptr;
    }
    TImage* panel = GetPanel();
    switch (mPolicy.pattern) {
    case Pattern::kDirect:
    case Pattern::kWhenBoth:
        // kWhenBoth fades only when both the panel and the container exist. In that case, and for
        // kDirect with a panel, the content is hidden and shown at the end of the fade. Otherwise
        // the pop-up is shown at once with no fade.
        if (panel && (mPolicy.pattern == Pattern::kDirect || mContainer)) {
            panel->SetAlpha(0.0f);
            ShowContent(false);
            StartFade(kToOpaque, kRate);
        } else {
            mStep = kShown;
            LogTakesClicks(*this);
        }
        break;
    // kThroughBlack fades up to black even without a panel; the content appears only in
    // OnFadeFinished.
    case Pattern::kThroughBlack:
        if (panel)
            panel->SetAlpha(0.0f);
        ShowContent(false);
        StartFade(kToOpaque, kRate);
        break;
    }
    if (mPolicy.openSound)
        PlayScreenSound(TString(mPolicy.openSound));
}

// Trace for kThroughBlack: opening reaches opaque, the content is shown and the black clears, then
// the step becomes shown. Closing reaches opaque, the content is hidden and the black clears, then
// Close runs. A finish that arrives once shown is ignored.
void wndMessagePopup::OnFadeFinished(uint32_t finished) {
    if (mPolicy.pattern == Pattern::kThroughBlack) {
        if (mStep == kShown)
            return;
        if (finished == kToOpaque) {
            // Black: the message changes behind it, then the black clears.
            ShowContent(mStep == kOpening);
            StartFade(kToClear, kRate);
        } else if (mStep == kOpening) {
            mStep = kShown;
            LogTakesClicks(*this);
        } else {
            Close();
        }
        return;
    }
    // For the other patterns, the end of the opening fade shows the content and the end of the
    // closing fade closes.
    if (mStep == kOpening) {
        mStep = kShown;
        ShowContent(true);
        LogTakesClicks(*this);
    } else if (mStep == kClosing) {
        Close();
    }
}

// Back calls while closing are ignored, so the close fade and statement start only once.
void wndMessagePopup::OnBack() {
    if (mStep == kClosing)
        return;
    if (mPolicy.hiddenButton)
        SetChildVisible(this, TString(mPolicy.hiddenButton), false, mPolicy.hiddenButtonDepth);
    mStep = kClosing;
    switch (mPolicy.pattern) {
    case Pattern::kDirect:
        if (GetPanel()) {
            ShowContent(false);
            StartFade(kToClear, kRate);
        } else {
            // With no panel there is nothing to fade, so the finish is simulated; since mStep is
            // already kClosing, this goes straight to Close.
            OnFadeFinished(kToOpaque);
        }
        break;
    case Pattern::kWhenBoth:
        ShowContent(false);
        StartFade(kToClear, kRate);
        break;
    case Pattern::kThroughBlack:
        StartFade(kToOpaque, kRate);
        break;
    }
}

void wndMessagePopup::ShowContent(bool show) {
    if (mPolicy.content == Content::kNamedChild)
        SetChildVisible(this, TString(kContainer), show, int32_t{1});
    else
        SetWindowVisible(mContainer, show);
}

// mCloseRun keeps the close statement from running twice; a failure is logged and is not retried.
void wndMessagePopup::Close() {
    if (mCloseRun)
        return;
    mCloseRun = true;
    if (!RunLevelScript(TString(mPolicy.closeStatement)))
        LogPrintf("%s: \"%s\" failed", GetClassName(), mPolicy.closeStatement);
}

// Defines each named pop-up's constructor, destructor and factory, using the class name as the
// table key, so the class and its row must be spelled alike.
#define CORVALO_MESSAGE_POPUP_BODY(Name)                                                           \
    Name::Name() : wndMessagePopup(*FindPopupPolicy(#Name)) {}                                     \
    Name::~Name() = default;                                                                       \
    TWindow* Name::Create() {                                                                      \
        return new (std::nothrow) Name();                                                          \
    }

CORVALO_MESSAGE_POPUP_BODY(wndGoalPanel)
CORVALO_MESSAGE_POPUP_BODY(wndInstructionLevel)
CORVALO_MESSAGE_POPUP_BODY(wndInstructions)
CORVALO_MESSAGE_POPUP_BODY(wndQuestPanel)
CORVALO_MESSAGE_POPUP_BODY(wndReward)
