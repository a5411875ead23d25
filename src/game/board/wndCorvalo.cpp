#include "game/board/wndCorvalo.h"

#include "framework/app/StartupTrace.h"
#include "framework/core/log/TLog.h"
#include "framework/core/tasks/TClock.h"
#include "framework/graphics/TGraphics.h"
#include "framework/script/host/TScript.h"
#include "framework/ui/manager/TWindowManager.h"
#include "game/board/BoardTheme.h"
#include "game/gmCorvalo.h"
#include "game/levels/LevelServices.h"
#include "game/progress/QuestMap.h"
#include "game/state/dtUserState.h"
#include "velk/assets/TAssetLists.h"
#include "velk/assets/TGameAssetMap.h"
#include "velk/container/TDraw2dScope.h"
#include "velk/container/WindowVisibility.h"
#include "velk/cutscene/vlkCutscene.h"
#include "velk/cutscene/vlkCutsceneText.h"
#include "velk/cutscene/vlkCutsceneTextSequence.h"
#include "velk/display/vlkClip.h"
#include "velk/display/vlkLookHash.h"
#include "velk/game/FxMap.h"
#include "velk/game/GameStepGuard.h"
#include "velk/game/GameTuning.h"
#include "velk/globals/GameGlobals.h"
#include "velk/particles/TParticleSystem.h"
#include "velk/particles/vlkParticleFx.h"
#include "velk/particles/vlkTrailBurstFx.h"

#include <algorithm>
#include <new>
#include <optional>

#include <lua.h>

namespace {

constexpr uint32_t kFrameMs = 16;
constexpr float kCurtainSpeed = 2.0f;

wndCorvalo* CurrentBoard() {
    return dynamic_cast<wndCorvalo*>(gCurrentContainer);
}

// "qvd_CorvaloQuit": the board that lives closes; none, nothing happens.
int ScriptQuit(lua_State* state) {
    // Closing replaces the board's curtains, which its frame may be running.
    return GuardedScriptCall(state, "qvd_CorvaloQuit", GameStepGuard::Touches::kLevel, [] {
        if (wndCorvalo* board = CurrentBoard())
            board->CloseBoard();
    });
}

TString StateValue(const char* name) {
    GameStates* states = GetLevelServices().states;
    return states ? states->GetValue(TString(name)) : TString();
}

// A curtain cut-scene from its file, every object hidden, played from the
// start at double speed; null, logged, when the file does not load.
std::unique_ptr<vlkCutscene> StartCurtains(const char* path) {
    auto curtains = std::make_unique<vlkCutscene>();
    if (!curtains->Load(TString(path))) {
        LogPrintf("wndCorvalo: the curtains \"%s\" do not load; the board shows without them",
                  path);
        return nullptr;
    }
    curtains->HideAllObjects();
    curtains->SetSpeed(kCurtainSpeed);
    curtains->Play();
    curtains->Update(0);
    return curtains;
}

} // namespace

TString wndCorvalo::LowerGlobal(const char* name) {
    TString value = GetScriptGlobal(name);
    value.ToLower();
    return value;
}

wndCorvalo::wndCorvalo() : vlkGameContainer(kForwardAll) {
    SetName(TString("wndCorvalo"));
    if (TScript* script = GetGameScript())
        script->RegisterFunction("qvd_CorvaloQuit", &ScriptQuit);
    auto* game = new gmCorvalo(this);
    SetGame(game);
    gCurrentGame = game;
    mSpriteText = gGameTuning.animation.spritetext != 0 ? 1 : 0;
    mFireworksStopped = 1;
    MakeScoreTrail();
    mFireworks[0] = std::make_unique<vlkTrailBurstFx>();
    for (int i = 1; i < kFireworks; ++i)
        mFireworks[i] = std::make_unique<vlkTrailBurstFx>(*mFireworks[0]);
}

wndCorvalo::~wndCorvalo() {
    // The board's loops end with it: a board left by Pause and Main menu
    // during a scare would leave the warning playing over the menus.
    StopSound(TString("gameplay_song"));
    StopSound(TString("warning"));
    DeleteEffects();
}

TWindow* wndCorvalo::Create() {
    return new (std::nothrow) wndCorvalo();
}

void wndCorvalo::Init(TWindowStyle& style) {
    vlkGameContainer::Init(style);
    if (mGame)
        mGame->PublishGameClock(GetClock());
}

void wndCorvalo::PostInit(TWindowStyle& style) {
    TraceStartupWithProcessorTime("level building");
    TWindow::PostInit(style);
    if (auto* game = dynamic_cast<gmCorvalo*>(mGame)) {
        if (dtUserState* user = game->GetUser())
            user->levelOffset = 0;
        game->gfn_CreateLevel();
    }
    ScheduleAnimation(kFrameMs, true, true, false);
    mLastUpdate = GetClock() ? GetClock()->GetTime() : 0;
    OpenCurtains();
    ResetBackground();
    for (int i = 0; i < kPanels; ++i) {
        mPanels[i] = FindChild(TString::Format("bmpAchievePanel%d", i), true);
        SetWindowVisible(mPanels[i], false);
    }
    TraceStartupWithProcessorTime("level built");
    TraceNextPresentedFrame("level first frame");
}

void wndCorvalo::OpenCurtains() {
    RunLevelScript(TString("DisableAllButtons()"));
    mOpening = StartCurtains("anim/curtainsopen.xml");
    if (!mOpening)
        RunLevelScript(TString("EnableAllButtons()"));
}

void wndCorvalo::Draw() {
    vlkGameContainer::Draw();
    TGraphics* graphics = TGraphics::Get();
    if (!graphics)
        return;
    TDraw2dScope scope(graphics->Begin2d());
    DrawParticleLayers();
}

void wndCorvalo::DrawOverlay() {
    TWindow::DrawOverlay();
    TGraphics* graphics = TGraphics::Get();
    if (!graphics)
        return;
    TDraw2dScope scope(graphics->Begin2d());
    DrawPopups();
    if (mOpening)
        mOpening->Draw();
    if (mClosing)
        mClosing->Draw();
}

bool wndCorvalo::OnAnimate() {
    const TClockRef& clock = GetClock();
    Step(clock ? clock->GetTime() : mLastUpdate);
    return true;
}

bool wndCorvalo::AnyEffectPlaying() const {
    if (mOpening || mClosing)
        return true;
    for (const auto* text :
         {mCountdown.get(), mGridClear1.get(), mGridClear2.get(), mChainedCombo.get(),
          mSuperCombo.get(), mAlmostThere.get(), mGood.get()})
        if (text && text->IsVisible() && text->IsPlaying() && !text->IsFinished())
            return true;
    if (mCombo && !mCombo->IsDone())
        return true;
    for (const auto* scene : {mFreeze.get(), mUnfreeze.get(), mLogoFlash.get()})
        if (scene && scene->IsVisible())
            return true;
    for (const auto& panel : mPanelCutscenes)
        if (panel && panel->IsVisible() && panel->IsPlaying())
            return true;
    return false;
}

uint64_t wndCorvalo::EffectsPresent() const {
    vlkLookHash hash;
    for (const auto* text :
         {mCountdown.get(), mGridClear1.get(), mGridClear2.get(), mChainedCombo.get(),
          mSuperCombo.get(), mAlmostThere.get(), mGood.get()}) {
        hash.Add(text);
        if (!text)
            continue;
        hash.Add(text->IsVisible());
        hash.Add(text->IsPlaying());
        hash.Add(text->IsFinished());
        hash.Add(text->GetCurrentIndex());
    }
    hash.Add(mCombo.get());
    hash.Add(mCombo && mCombo->IsDone() ? 1 : 0);
    for (const auto& firework : mFireworks)
        hash.Add(firework && firework->IsActive() ? 1 : 0);
    for (const auto* scene : {mFreeze.get(), mUnfreeze.get(), mLogoFlash.get()}) {
        hash.Add(scene);
        hash.Add(scene && scene->IsVisible() ? 1 : 0);
    }
    for (const auto& panel : mPanelCutscenes) {
        hash.Add(panel.get());
        hash.Add(panel && panel->IsVisible() ? 1 : 0);
        hash.Add(panel && panel->IsPlaying() ? 1 : 0);
    }
    hash.Add(mOpening.get());
    hash.Add(mClosing.get());
    return hash.Value();
}

void wndCorvalo::OnBeforeFrame() {
    const TRect screen = GetScreenRect();
    const TPoint offset(screen.left, screen.top);
    // Every part is checked at every step, so that what the last frame
    // showed is known when the next one draws only the changes.
    mClipWatch.Check({mCircle.get(), mWarning.get(), mHeartLoss.get()}, offset);
    // The particles, each where the last frame drew it and where the next
    // one draws it (the window's drawing starts from the identity world).
    std::vector<TRect> boxes;
    for (const auto* system : {mAmbient.get(), mRayOfLight.get(), mLogoParticles.get(),
                               mTilesCompleted.get(), mScoreExplosion.get()})
        if (system)
            system->AddDrawnBounds(TMat4(), boxes);
    const auto addFx = [&boxes](const vlkParticleFx* fx) {
        if (fx && fx->IsVisible() && fx->GetParticleSystem())
            fx->GetParticleSystem()->AddDrawnBounds(TMat4(), boxes);
    };
    addFx(mScoreTrail.get());
    for (const auto& snow : mSnow)
        addFx(snow.get());
    // A firework draws its trail and then its burst.
    for (const auto& firework : mFireworks) {
        if (!firework || !firework->IsActive())
            continue;
        if (firework->GetTrail()->IsActive())
            addFx(firework->GetTrail());
        if (firework->GetBurst()->IsActive())
            firework->GetBurst()->AddDrawnBounds(TMat4(), boxes);
    }
    // Under a pop-up the board is not stepped at all (its animator runs
    // while its own dialog is on top): everything stands as the last step
    // left it, whether or not that step found the game paused.
    const bool underPopup = IsUnderPopup();
    // Paused, the particles stand where they are, as they look.
    mParticleWatch.Check(std::move(boxes), offset, !mPausedStep && !underPopup);
    const uint64_t present = EffectsPresent();
    // Paused, only the achievement panels and the closing curtain go on;
    // an effect stopped half-way (the count-down) stands still.
    const bool moving =
        !underPopup && (mPausedStep ? mClosing || AnyPanelPlaying() : AnyEffectPlaying());
    if (present != mEffectsPresent || moving) {
        mEffectsPresent = present;
        InvalidateWindows();
    }
}

void wndCorvalo::Step(uint32_t now) {
    // The frame's calls into scripts run with the board and its level on
    // the stack: what they would free waits until the frame has ended.
    std::optional<GameStepGuard::Hold> hold;
    if (mGame)
        hold.emplace(mGame->StepGuard());
    const uint32_t elapsed = now - mLastUpdate;

    mPausedStep = StateValue("pause") == TString("1") ? 1 : 0;
    if (mPausedStep) {
        mLastUpdate = now;
        UpdateAchievementPanels(elapsed);
        UpdateClosing(elapsed);
        return;
    }

    if (mOpening) {
        if (mFirstUpdate) {
            Update();
            mFirstUpdate = 0;
        }
        mOpening->Update(elapsed);
        mLastUpdate = now;
        if (mOpening->IsFinished()) {
            mOpening.reset();
            RunLevelScript(TString("EnableAllButtons()"));
        }
        if (mOpening)
            return;
        AfterOpening();
        mWaitingForPopups = IsUnderPopup() ? 1 : 0;
    }
    // The mode's instructions, a reward or a goal that the opening brought
    // are read before the level goes on: its opening banner would otherwise
    // stand half drawn behind them.
    if (mWaitingForPopups) {
        if (IsUnderPopup()) {
            mLastUpdate = now;
            return;
        }
        mWaitingForPopups = 0;
    }

    Update();
    UpdateCountdown(elapsed);
    UpdatePopups(elapsed);
    UpdateAchievementPanels(elapsed);
    UpdateClosing(elapsed);
    UpdateEffects(elapsed);

    mLastUpdate = now;
    if (mFirstUpdate) {
        mFirstUpdate = 0;
        if (StateValue("WindowActivated") == TString("0") && mGame)
            mGame->SetPaused(true);
    }
}

void wndCorvalo::AfterOpening() {
    auto* game = dynamic_cast<gmCorvalo*>(mGame);
    if (game && LowerGlobal("gGameStyle") == TString("quest")) {
        gmCorvalo::ShowLevelInstructions();
        const int reward = game->GetCurrentNodeReward();
        if (reward != 0 && reward != 6 && reward != 7)
            gmCorvalo::ShowReward(reward);
        const int goal = game->GetCurrentNodeGoal();
        if (goal != 0)
            gmCorvalo::ShowGoalPanel(goal);
    }
    mFirstUpdate = 1;
}

bool wndCorvalo::IsUnderPopup() const {
    TWindowManager* manager = TWindowManager::Instance();
    const TWindow* top = manager ? manager->GetTopModal() : nullptr;
    if (!top)
        return false;
    for (const TWindow* window = this; window; window = window->GetParent())
        if (window == top)
            return false;
    return true;
}

void wndCorvalo::UpdateCountdown(uint32_t elapsed) {
    if (!mCountdown)
        return;
    const size_t before = mCountdown->GetCurrentIndex();
    mCountdown->Update(elapsed);
    const size_t after = mCountdown->GetCurrentIndex();
    const bool finished = mCountdown->IsFinished();
    if (!finished && after != before)
        PlaySound(TString("popup_countdown"), false);
    if (mAwaitingStart && finished) {
        PlaySound(TString("popup_start"), false);
        mAwaitingStart = 0;
    } else if (before == 2 && after > 2) {
        PlaySound(TString("gameplay_intro"), false);
    }
}

void wndCorvalo::UpdateClosing(uint32_t elapsed) {
    if (mClosing) {
        mClosing->Update(elapsed);
        if (mClosing->IsFinished())
            RunLevelScript(TString("closeCorvalo()"));
    }
}

bool wndCorvalo::AnyPanelPlaying() const {
    for (const auto& panel : mPanelCutscenes)
        if (panel && panel->IsEnabled())
            return true;
    return false;
}

void wndCorvalo::CloseBoard() {
    // The curtains already closing go on as they are.
    if (mClosing && !mClosing->IsFinished())
        return;
    RunLevelScript(TString("DisableAllButtons()"));
    if (AnyPanelPlaying()) {
        mClosePending = 1;
        return;
    }
    mClosePending = 0;
    mClosing = StartCurtains("anim/curtainsclose.xml");
    if (!mClosing)
        RunLevelScript(TString("closeCorvalo()"));
}

void wndCorvalo::ResetBackground() {
    auto* game = dynamic_cast<gmCorvalo*>(mGame);
    const dtUserState* user = game ? game->GetUser() : nullptr;
    const int level = user ? user->level : 1;
    if (LowerGlobal("gGameStyle") == TString("quick")) {
        TWindow* root = this;
        while (root->GetParent())
            root = root->GetParent();
        if (root->FindChild(TString("bmpBackground"), true)) {
            const QuickBackground b = GetQuickBackground(level);
            RunLevelScript(TString::Format("selectBackground(%d, %d)", b.background, b.shade));
        }
    }
    SetAmbientTheme();
    ClearFreeze();
}

const TWindow* wndCorvalo::VisibleFrame() const {
    const TWindow* frame = nullptr;
    for (const char* name : kFrameNames) {
        const TWindow* candidate = FindChild(TString(name), true);
        if (candidate && candidate->IsVisible())
            frame = candidate;
    }
    return frame;
}

TPoint wndCorvalo::GetFrameCentre() const {
    const TWindow* frame = VisibleFrame();
    if (!frame)
        return TPoint(0, 0);
    const TRect& r = frame->GetRect();
    return TPoint(r.left + frame->GetWidth() / 2, r.top + frame->GetHeight() / 2);
}

int32_t wndCorvalo::FittedLetterWidth(const TString& text, int32_t preferred) const {
    // Room kept on each side: the frame's gilded band and the half of a
    // letter's picture that stands past its place.
    constexpr int32_t kBannerMargin = 30;
    const TWindow* frame = VisibleFrame();
    if (!frame)
        return preferred;
    int32_t longest = 0, letters = 0;
    for (const char c : text.View()) {
        if (c == '_') {
            letters = 0;
            continue;
        }
        // A letter is counted at its first byte.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            longest = std::max(longest, ++letters);
    }
    const int32_t room = frame->GetWidth() - 2 * kBannerMargin;
    if (longest == 0 || room <= 0 || preferred * longest <= room)
        return preferred;
    return std::max<int32_t>(1, room / longest);
}

void wndCorvalo::PlaySound(const TString& name, bool loop) {
    if (!gAssetLists)
        return;
    if (!loop && gGameAssetMap && gGameAssetMap->IsSoundSuppressed(name))
        return;
    // A loop plays once at a time: started again (the warning at each scare,
    // the music at each countdown) it starts over instead of doubling.
    if (loop)
        StopLevelSound(name);
    PlayLevelSound(name, loop);
}

// The name is the one the sound was played by (an asset lists' name), so the
// stop reaches the same sound and every instance of it.
void wndCorvalo::StopSound(const TString& name) {
    if (!gAssetLists)
        return;
    StopLevelSound(name);
}
