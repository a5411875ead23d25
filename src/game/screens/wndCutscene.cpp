/*
 * Plays a cut-scene window: a main scene loaded from the window table's "cutsceneFile", with
 * decorations laid over it: a text effect in two letter forms and a flower. Every animation tick
 * measures the time since the last one and advances each piece by that amount. Drawing follows the
 * same order inside one 2D scope, so later pieces lie on top. Script calls, clicks and Space or
 * Enter step or end the main scene, and OnCutsceneFinished runs the level's "CloseCSWindow()".
 */
#include "game/screens/wndCutscene.h"

#include "framework/core/log/TLog.h"
#include "framework/core/tasks/TClock.h"
#include "framework/graphics/TGraphics.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/script/TScriptBinding.h"
#include "framework/ui/script/TWindowScript.h"
#include "framework/ui/window/TWindowAnim.h"
#include "framework/ui/window/TWindowStyle.h"
#include "game/levels/LevelServices.h"
#include "velk/container/TDraw2dScope.h"
#include "velk/cutscene/vlkCutsceneText.h"
#include "velk/cutscene/vlkCutsceneTextSequence.h"
#include "velk/game/FxMap.h"

#include <new>

namespace {

// Path prefix for the letter pictures of both text forms; the 50 below is the letter width set on
// the first form only.
constexpr const char* kLetters = "gpx/anim/crv_char_";
constexpr int32_t kLetterWidth = 50;

// A decoration cut-scene of an effect at a place, playing; null when the
// effect list has no such effect.
std::unique_ptr<vlkCutscene> Decoration(const char* effect, float x, float y) {
    const TString path = GetFxPath(TString(effect));
    // An effect the list does not know gives an empty path; the piece is then left null, and the
    // checks in Tick and Draw skip it.
    if (path.IsEmpty())
        return nullptr;
    auto scene = std::make_unique<vlkCutscene>();
    scene->Load(path);
    scene->SetPosition(x, y);
    scene->Play();
    return scene;
}

} // namespace

wndCutscene::wndCutscene() {
    TWindowManager* manager = TWindowManager::Instance();
    if (manager && manager->GetScript()) {
        // cutsceneResume calls Skip on the main scene, while cutsceneSkip calls Finish on it.
        BindScriptFunction(*manager->GetScript(), "cutsceneResume", this, &wndCutscene::Resume);
        BindScriptFunction(*manager->GetScript(), "cutsceneSkip", this, &wndCutscene::SkipAll);
    }
}

wndCutscene::~wndCutscene() = default;

TWindow* wndCutscene::Create() {
    return new (std::nothrow) wndCutscene();
}

void wndCutscene::PostInit(TWindowStyle& style) {
    TWindow::Init(style);
    mMain = std::make_unique<vlkCutscene>(static_cast<vlkICutscene*>(this),
                                          FindChild(TString("btnContinue"), int32_t{-1}));
    // mMain exists by now, so SetFile loads the scene rather than only keeping its name.
    SetFile(style.GetString("cutsceneFile"));
    // Only a table with onFinish set gives the main scene a finish handler.
    if (style.GetBool("onFinish", false))
        mMain->SetFinishHandler(&vlkICutscene::OnCutsceneEnd);
    mMain->SetSpeed(static_cast<float>(style.GetNumber("speed", 1.0)));
    mMain->Play();

    mTextCutscene = Decoration("Text", 450.0f, 250.0f);
    const TString text = GetFxPath(TString("Text"));
    // Both text forms load the same "Text" effect path, so neither is made when the list lacks it.
    if (!text.IsEmpty()) {
        mText = std::make_unique<vlkCutsceneText>(text, TString("sprite"), TString(kLetters));
        mText->SetLetterWidth(kLetterWidth);
        mText->SetPosition(350, 350);
        mText->Play();
        mTextSequence =
            std::make_unique<vlkCutsceneTextSequence>(text, TString("sprite"), TString(kLetters));
        mTextSequence->SetPosition(450, 250);
        mTextSequence->Play();
    }
    mFlower = Decoration("Flower1", 550.0f, 350.0f);

    ScheduleAnimation(kTickMs, true, true, false);
    TWindowAnim* animator = GetAnimator();
    const TClockRef clock = animator ? animator->GetClock() : TClockRef();
    mLastTick = clock ? clock->GetTime() : 0;
    // Keys go to the focus window: the window takes it, so Space and Enter
    // reach the cut-scene rather than stopping at its dialog.
    mFlags |= kWindowTakesFocus;
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->SetFocus(this);
}

void wndCutscene::SetFile(const TString& name) {
    mFile = name;
    // Before PostInit creates mMain, only the name is kept; PostInit then loads it through this
    // same call, and a failed load keeps the name too.
    if (mMain && !mMain->Load(name))
        LogPrintf("wndCutscene: the cut-scene \"%s\" does not load; it plays nothing", name.CStr());
}

bool wndCutscene::OnAnimate() {
    TWindowAnim* animator = GetAnimator();
    const TClockRef clock = animator ? animator->GetClock() : TClockRef();
    // Without a clock the last reading is passed back, so every tick advances the pieces by zero.
    Tick(clock ? clock->GetTime() : mLastTick);
    return true;
}

void wndCutscene::Tick(uint32_t nowMs) {
    InvalidateWindows();
    // The unsigned difference still gives the short interval across a wrapped clock, and every
    // piece gets this same step.
    const uint32_t elapsed = nowMs - mLastTick;
    if (mMain)
        mMain->Update(elapsed);
    if (mTextCutscene)
        mTextCutscene->Update(elapsed);
    if (mText)
        mText->Update(elapsed);
    if (mTextSequence)
        mTextSequence->Update(elapsed);
    if (mFlower)
        mFlower->Update(elapsed);
    mLastTick = nowMs;
}

void wndCutscene::Draw() {
    TGraphics* graphics = TGraphics::Exists() ? TGraphics::Get() : nullptr;
    if (!graphics)
        return;
    TDraw2dScope scope(graphics->Begin2d());
    if (mMain)
        mMain->Draw();
    if (mTextCutscene)
        mTextCutscene->Draw();
    if (mText)
        mText->Draw();
    if (mTextSequence)
        mTextSequence->Draw();
    if (mFlower)
        mFlower->Draw();
}

bool wndCutscene::OnMouseDown(TPoint point) {
    // A click counts as handled only when the main scene takes it.
    return mMain && mMain->HandleClick(point.x, point.y);
}

bool wndCutscene::OnKeyDown(int8_t key, uint32_t) {
    const int8_t code = static_cast<int8_t>(static_cast<uint8_t>(key) & 0xFF);
    // Every key is reported as handled, but only Space and Enter do anything.
    if ((code == kSpace || code == kEnter) && mMain)
        mMain->Skip();
    return true;
}

void wndCutscene::OnCutsceneFinished() {
    // A failing level script is logged, not retried.
    if (!RunLevelScript(TString("CloseCSWindow()")))
        LogPrintf("wndCutscene: \"CloseCSWindow()\" failed");
}

void wndCutscene::Resume() {
    if (mMain)
        mMain->Skip();
}

void wndCutscene::SkipAll() {
    if (mMain)
        mMain->Finish();
}
