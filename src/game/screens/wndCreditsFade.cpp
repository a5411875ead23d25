/*
 * Shows the credits behind a black panel that fades over them. Opening fades the panel in, reveals
 * the content under full black, then fades back out. The script's back call fades to black again,
 * hides the content and runs "removeCredits()". The step field decides what each finished fade
 * does, and wndFade drives the alpha.
 */
#include "game/screens/wndCreditsFade.h"

#include "framework/core/log/TLog.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/script/TScriptBinding.h"
#include "framework/ui/script/TWindowScript.h"
#include "framework/ui/widgets/TImage.h"
#include "game/levels/LevelServices.h"
#include "game/screens/ScreenCurtain.h"
#include "velk/container/WindowVisibility.h"

#include <new>

wndCreditsFade::wndCreditsFade() {
    TWindowManager* manager = TWindowManager::Instance();
    if (manager && manager->GetScript())
        BindScriptFunction(*manager->GetScript(), "gfn_OnBackCredits", this,
                           &wndCreditsFade::OnBack);
}

wndCreditsFade::~wndCreditsFade() = default;

TWindow* wndCreditsFade::Create() {
    return new (std::nothrow) wndCreditsFade();
}

void wndCreditsFade::PostInit(TWindowStyle& style) {
    wndFade::PostInit(style);
    // Starts clear, so the first fade rises from nothing to black.
    if (TImage* panel = GetPanel())
        panel->SetAlpha(0.0f);
    TWindow* content = FindChild(TString("bmpContent"), int32_t{1});
    mContent = content && content->IsKindOf(TImage::GetClassId()) ? static_cast<TImage*>(content)
                                                                  : nullptr;
    SetWindowVisible(mContent, false);
    StartFade(kToOpaque, kRate);
}

void wndCreditsFade::OnFadeFinished(uint32_t finished) {
    if (mStep == kOpen)
        return;
    if (finished == kToOpaque) {
        // The content is swapped while the panel is fully opaque, so the change never shows: it is
        // shown when opening and hidden when closing.
        SetWindowVisible(mContent, mStep == kOpening);
        StartFade(kToClear, kRate);
    } else if (mStep == kOpening) {
        mStep = kOpen;
        LogTakesClicks(*this);
    } else if (!RunLevelScript(TString("removeCredits()"))) {
        LogPrintf("wndCreditsFade: \"removeCredits()\" failed");
    }
}

void wndCreditsFade::OnBack() {
    if (mStep == kClosing)
        return;
    mStep = kClosing;
    StartFade(kToOpaque, kRate);
}
