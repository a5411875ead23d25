/*
 * Drives the quest map screen. PostInit collects the numbered node buttons and checks them against
 * the player's quest-map model. When they fit, it marks goals and difficulties, builds the birds,
 * clouds, path and world-clear effects, walks the nodes to mark completed and open ones, and
 * starts the opening curtain. Each Step advances the curtain and effects from the animator clock
 * and refreshes the pointer and click logging. A curtain state (opening, running, closing to play
 * or back) decides what a finished curtain does. Lua reaches the map through a global pointer, and
 * OnBeforeFrame redraws either the whole screen or only the changed areas.
 */
#include "game/screens/wndMetamap.h"

#include "framework/core/log/TLog.h"
#include "framework/core/tasks/TClock.h"
#include "framework/graphics/TGraphics.h"
#include "framework/script/host/TScript.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/window/TModalWindow.h"
#include "framework/ui/window/TWindowAnim.h"
#include "game/board/GetLocalizedString.h"
#include "game/data/MetamapNodes.h"
#include "game/levels/LevelServices.h"
#include "game/progress/clsMetamap.h"
#include "game/screens/MetamapDecisions.h"
#include "game/screens/ScreenCurtain.h"
#include "game/screens/clsMetamapButton.h"
#include "game/state/dtUserState.h"
#include "velk/assets/MenuMusic.h"
#include "velk/assets/TAssetLists.h"
#include "velk/assets/TGameAssetMap.h"
#include "velk/container/TDraw2dScope.h"
#include "velk/container/WindowVisibility.h"
#include "velk/cutscene/vlkCutscene.h"
#include "velk/cutscene/vlkCutsceneTextSequence.h"
#include "velk/display/vlkLookHash.h"
#include "velk/game/FxMap.h"
#include "velk/globals/GameGlobals.h"
#include "velk/particles/TParticleEmitter.h"
#include "velk/particles/TParticleSystem.h"
#include "velk/particles/vlkParticleFx.h"

#include <new>

#include <lua.h>

namespace {

// The pointers: the game's arrow, and the arrow with an hourglass shown
// while the map holds presses.
constexpr const char* kPointer = "gpx/cursor/arrow";
constexpr const char* kWaitingPointer = "gpx/cursor/wait";

// The map that registered the script functions last.
wndMetamap* gMetamap = nullptr;

// Static Lua callbacks carry no object, so they reach the map through gMetamap, which the newest
// map overwrites. The node number is the first Lua argument, and lua_tonumber yields 0 for a
// missing or non-numeric value.
int ScriptPressed(lua_State* L) {
    if (gMetamap)
        gMetamap->OnButtonPressed(static_cast<int32_t>(lua_tonumber(L, 1)));
    return 0;
}

int ScriptBack(lua_State*) {
    if (gMetamap)
        gMetamap->OnBack();
    return 0;
}

// Returns an object whatever the load result, so callers use it without a null check.
std::unique_ptr<vlkCutscene> LoadScene(const char* effect) {
    auto scene = std::make_unique<vlkCutscene>();
    scene->Load(GetFxPath(TString(effect)));
    return scene;
}

std::unique_ptr<TParticleSystem> LoadParticles(const char* effect) {
    auto system = std::make_unique<TParticleSystem>();
    system->LoadParticleSystem(GetFxPath(TString(effect)));
    return system;
}

// True only when level services have a state store reporting "WindowActivated" as "0"; with no
// store the map counts as active.
bool IsInactive() {
    GameStates* states = GetLevelServices().states;
    return states && states->GetValue(TString("WindowActivated")) == TString("0");
}

} // namespace

// Registers the two script entry points by name each time a map is built and points gMetamap at
// this one.
wndMetamap::wndMetamap() {
    GameStyleCode = 1;
    gMetamap = this;
    if (TScript* script = GetGameScript()) {
        script->RegisterFunction("gfn_onMetamapButton_Pressed", &ScriptPressed);
        script->RegisterFunction("gfn_onMetamapButton_Back", &ScriptBack);
    }
    PlayMainMenuMusic();
}

wndMetamap::~wndMetamap() {
    // A map closed with the game while it held presses gives the arrow
    // back, unless the display has already gone.
    if (TGraphics::Exists())
        SetWaitingPointer(false);
    // Cleared only if it still names this map, since a newer map may have taken the pointer.
    if (gMetamap == this)
        gMetamap = nullptr;
}

TWindow* wndMetamap::Create() {
    return new (std::nothrow) wndMetamap();
}

// Requires one button per model node, with each button's mode equal to its node's mode; an empty
// model fails. On failure it logs the first differing node, 1-based. When the counts differ, it
// logs the first extra entry instead; e.g. 5 buttons, 6 nodes and equal modes give differing = 5,
// logged as node 6 with button mode 0.
bool wndMetamap::ButtonsFitModel() const {
    const int nodes = mModel->GetNodeCount();
    const int buttons = static_cast<int>(mButtons.size());
    int differing = -1;
    for (int i = 0; i < std::min(nodes, buttons) && differing < 0; ++i)
        if (mButtons[static_cast<size_t>(i)]->GetMode() != mModel->GetNodeMode(i))
            differing = i;
    if (differing < 0 && nodes == buttons && nodes > 0)
        return true;
    if (differing < 0)
        differing = std::min(nodes, buttons);
    LogPrintf("wndMetamap: data error: %d node buttons for %d quest nodes; node %d differs "
              "(mode %d on the map, %d in the node table); presses are ignored",
              buttons, nodes, differing + 1,
              differing < buttons ? mButtons[static_cast<size_t>(differing)]->GetMode() : 0,
              mModel->GetNodeMode(differing));
    return false;
}

// Progress data is loaded before the model is fetched, buttons are collected before
// ButtonsFitModel, and the effects exist before UpdateNodes starts the path and clouds.
void wndMetamap::PostInit(TWindowStyle& style) {
    TWindow::PostInit(style);
    SetChildVisible(this, TString("lblTestMode"), false, 1);
    ProgressStore* progress = GetLevelServices().progress;
    if (progress)
        progress->LoadUserData();
    // Buttons are found as mbtn_1, mbtn_2, ... at depth 1, and the search stops at the first
    // missing number or non-button, so a gap cuts the list short.
    for (int n = 1;; ++n) {
        auto* button =
            dynamic_cast<clsMetamapButton*>(FindChild(TString::Format("mbtn_%d", n), int32_t(1)));
        if (!button)
            break;
        mButtons.push_back(button);
    }
    dtUserState* user = progress ? progress->GetUserState() : nullptr;
    mModel = user ? user->GetMetamap() : nullptr;
    if (!mModel)
        LogPrintf("wndMetamap: no player's quest map; the map is not laid out");
    // Every effect object is created only on this branch, so UpdateEffects, DrawOverlay,
    // IsHoldingPresses and MapClear check mLaidOut before touching them.
    mLaidOut = mModel && ButtonsFitModel();
    if (mLaidOut) {
        for (int i = 0; i < mModel->GetNodeCount(); ++i) {
            const clsNodeMap* node = mModel->GetNode(i);
            const bool goal = node->GetDefinition() && node->GetDefinition()->goal > 0;
            // Child names are 1-based while node indices are 0-based.
            SetChildVisible(this, TString::Format("bmpIconGoal_%d", i + 1), goal, 1);
            // The mark of a place whose win opens its mode's medium or hard
            // difficulty in quick play.
            const int difficulty =
                node->GetDefinition() ? clsMetamap::NodeDifficulty(*node->GetDefinition()) : 0;
            // NodeDifficulty values 2 and 3 select the medium and hard marks; any other value
            // hides both.
            SetChildVisible(this, TString::Format("bmpMarkMedium_%d", i + 1), difficulty == 2, 1);
            SetChildVisible(this, TString::Format("bmpMarkHard_%d", i + 1), difficulty == 3, 1);
        }
        CreateAmbientEffects();
        mFrontier = 0;
        mWorldClearPending = 0;
        mFinishQuestPending = 0;
        UpdateNodes();
        StartCurtain();
    } else {
        // Without a layout the map still ticks, so that Back (its curtain
        // and the way to the menu) keeps working; node presses are ignored.
        // The buttons are let go at the first tick, once the script that
        // made the map (and shut its buttons behind a blocker) has run.
        mCurtainState = kRunning;
        ShowBackButton(true);
        mEnableButtonsOnTick = true;
    }
    // mLastTick comes from the same clock OnAnimate reads, so the first Step's elapsed time covers
    // only the time since PostInit; with no clock it starts at 0.
    ScheduleAnimation(kFrameMs, true, true, false);
    TWindowAnim* animator = GetAnimator();
    const TClockRef clock = animator ? animator->GetClock() : TClockRef();
    mLastTick = clock ? clock->GetTime() : 0;
}

void wndMetamap::CreateAmbientEffects() {
    mMountainBirds = LoadScene("BirdsMountain");
    mMountainBirds->SetPosition(20.0f, 0.0f);
    mMountainBirds->Play();
    mBeachBirds = LoadScene("BirdsBeach");
    mBeachBirds->SetPosition(700.0f, 0.0f);
    // Each locked cloud sits at its world's mCloudX/mCloudY point and is updated by 0, so it shows
    // its first frame before any tick.
    for (int k = 0; k < kWorlds; ++k) {
        mLockedClouds[k] = LoadScene("CloudsLocked");
        mLockedClouds[k]->SetPosition(static_cast<float>(mCloudX[k]),
                                      static_cast<float>(mCloudY[k]));
        mLockedClouds[k]->Play();
        mLockedClouds[k]->Update(0);
    }
    mUnlockedCloud = LoadScene("CloudsUnlocked");
    // Placed at the first world's point here; PrepareUnlockedCloud moves it to the world actually
    // opened.
    mUnlockedCloud->SetPosition(static_cast<float>(mCloudX[0]), static_cast<float>(mCloudY[0]));
    mPathEffect = std::make_unique<vlkParticleFx>();
    mWorldClearText = std::make_unique<vlkCutsceneTextSequence>(
        TString("anim/anim_worldclear.xml"), TString("sprite"), TString("gpx/letters/"));
    mWorldClearText->SetText(GetLocalizedString(TString("Anim_WorldClear")));
    mWorldClearText->SetPosition(GetWidth() / 2, GetHeight() / 2);
    mWorldClearText->SetLetterWidth(80);
    mWorldClearText->SetSpacing(-40);
    mWorldClearParticles = LoadParticles("WorldClear");
    mWorldClearParticles->Mirror();
    // Created inactive and hidden; MapClear shows and starts it only when a world clear is
    // pending.
    mWorldClearParticles->SetPosition(GetWidth() * 0.5f, GetHeight() * 0.5f, 1.0f);
    mWorldClearParticles->SetActive(false);
    mWorldClearParticles->SetVisible(false);
}

void wndMetamap::EffectPoint(int k, float& x, float& y) const {
    const TRect rect = mButtons[static_cast<size_t>(k)]->GetRect();
    x = static_cast<float>(rect.left) + static_cast<float>(rect.right - rect.left) * 0.5f + 4.0f;
    y = static_cast<float>(rect.top) + static_cast<float>(rect.bottom - rect.top) * 0.5f + 2.0f;
}

// The walk sets the frontier and the buttons to mark. Completed and open buttons are marked before
// the unshown nodes get their unlock effects, and the path, clouds and world-clear check all read
// the frontier set here.
void wndMetamap::UpdateNodes() {
    const metamap::Walk walk = metamap::WalkNodes(*mModel);
    mFrontier = walk.frontier;
    mFrontierNew = walk.frontierNew ? 1 : 0;
    for (int k : walk.completed)
        mButtons[static_cast<size_t>(k)]->SetCompleted();
    for (int k : walk.opened)
        mButtons[static_cast<size_t>(k)]->SetOpen();
    for (int k : walk.unshown)
        ShowNodeUnlocked(k);
    StartPathEffect(walk.frontierNew, walk.frontierCompleted);
    HideClearedClouds();
    PrepareUnlockedCloud();
    CheckWorldClear(walk.frontierNew, walk.frontierCompleted);
}

void wndMetamap::SaveMap() {
    if (ProgressStore* progress = GetLevelServices().progress)
        progress->SaveMetamap();
}

// Clears the node's not-yet-shown flag and saves at once, so the same unlock is not shown again on
// a later visit.
void wndMetamap::ShowNodeUnlocked(int k) {
    float x = 0.0f, y = 0.0f;
    EffectPoint(k, x, y);
    AddUnlockEffect(x, y);
    mModel->GetNode(k)->unlockNotYetShown = false;
    mButtons[static_cast<size_t>(k)]->SetOpen();
    SaveMap();
}

// The burst starts at once and is advanced 10 ms before its first frame; OpenNode may restart it
// after a world clear.
void wndMetamap::AddUnlockEffect(float x, float y) {
    auto burst = LoadParticles("Metamapunlocked");
    burst->Mirror();
    burst->SetPosition(x, y, 1.0f);
    burst->SetActive(true);
    burst->Restart();
    burst->Update(10);
    mUnlockEffects.push_back(std::move(burst));
}

// Reuses the unlock effect with its first emitter's texture swapped for "empty". It is not started
// here; MapClear activates and restarts it.
void wndMetamap::AddMapClearEffect(float x, float y) {
    auto burst = LoadParticles("Metamapunlocked");
    if (TParticleEmitter* emitter = burst->GetEmitter(0))
        emitter->SetTexture(GetFxPath(TString("empty")));
    burst->Mirror();
    burst->SetPosition(x, y, 1.0f);
    mMapClearEffects.push_back(std::move(burst));
}

// A path that waits is loaded now but started in UpdateEffects, together with OpenNode, when the
// world-clear text ends; otherwise it starts now, advanced 10 ms.
void wndMetamap::StartPathEffect(bool isNew, bool completed) {
    const metamap::PathChoice choice = metamap::ChoosePath(mFrontier, isNew, completed);
    mPathName = choice.path;
    mPathWaits = choice.waits;
    mPathEffect->LoadParticlePath(GetFxPath(TString(choice.path)));
    if (choice.texture)
        if (TParticleSystem* system = mPathEffect->GetParticleSystem())
            if (TParticleEmitter* emitter = system->GetEmitter(0))
                emitter->SetTexture(GetFxPath(TString(choice.texture)));
    mPathEffect->MirrorEmitters();
    if (!choice.waits) {
        mPathEffect->Start();
        mPathEffect->Update(10);
    }
}

// The metamap helpers count worlds from 1, while mLockedClouds counts from 0.
void wndMetamap::HideClearedClouds() {
    for (int k = 1; k <= kWorlds; ++k)
        if (metamap::IsCloudHidden(k, mFrontier)) {
            mLockedClouds[k - 1]->SetEnabled(false);
            mLockedClouds[k - 1]->SetVisible(false);
        }
}

void wndMetamap::PrepareUnlockedCloud() {
    const int world = metamap::OpenedWorld(mFrontier);
    // The cloud runs only when a world opened and this walk queued an unlock effect; otherwise it
    // is hidden and disabled, which also keeps it out of IsHoldingPresses.
    if (world == 0 || mUnlockEffects.empty()) {
        mUnlockedCloud->SetEnabled(false);
        mUnlockedCloud->SetVisible(false);
        return;
    }
    mUnlockedCloud->SetPosition(static_cast<float>(mCloudX[world - 1]),
                                static_cast<float>(mCloudY[world - 1]));
    mUnlockedCloud->Play();
    mUnlockedCloud->Update(0);
    // Held on its first frame until the curtain has opened.
    mUnlockedCloud->SetEnabled(false);
    mUnlockedCloud->SetVisible(true);
}

// When this clear finishes the quest, the model's flag is saved at once, and the finish screen
// waits for the end of the world-clear text. One clear burst is added per node from firstNode up
// to the frontier; e.g. firstNode 8 and frontier 12 give bursts at nodes 8 to 11.
void wndMetamap::CheckWorldClear(bool isNew, bool completed) {
    const metamap::WorldClear clear =
        metamap::CheckWorldClear(mFrontier, isNew, completed, mModel->IsQuestFinished());
    mWorldClearPending = clear.pending ? 1 : 0;
    if (clear.finishQuest) {
        mModel->SetQuestFinished(true);
        SaveMap();
        mFinishQuestPending = 1;
    }
    if (clear.pending)
        for (int k = clear.firstNode; k < mFrontier; ++k) {
            float x = 0.0f, y = 0.0f;
            EffectPoint(k, x, y);
            AddMapClearEffect(x, y);
        }
}

// Callers set mCurtainState first, and the state picks the file. If a curtain already exists, none
// is started, and the existing curtain's end is handled under the new state.
void wndMetamap::StartCurtain() {
    if (mCurtain || mCurtainState == kRunning)
        return;
    const char* file =
        mCurtainState == kOpening ? "anim/curtainsopen.xml" : "anim/curtainsclose.xml";
    // The back button is hidden at the next Draw, which retries until the button is found; it is
    // shown again only when an opening curtain finishes.
    mHideBackButton = 1;
    mCurtain = std::make_unique<vlkCutscene>();
    // A curtain that does not load ends at its first update (logged by the
    // cut-scene), so the map never waits on it.
    mCurtain->Load(TString(file));
    mCurtain->Play();
    // Plays at double speed; the update by 0 puts it on its first frame before the first draw.
    mCurtain->SetSpeed(2.0f);
    mCurtain->Update(0);
}

bool wndMetamap::OnAnimate() {
    TWindowAnim* animator = GetAnimator();
    const TClockRef clock = animator ? animator->GetClock() : TClockRef();
    Step(clock ? clock->GetTime() : mLastTick);
    return true;
}

// Unsigned subtraction handles clock wraparound. The deferred EnableAllButtons runs before the
// inactivity check, so it fires on the first tick even while the game is inactive.
void wndMetamap::Step(uint32_t now) {
    const uint32_t elapsed = now - mLastTick;
    mLastTick = now;
    if (mEnableButtonsOnTick) {
        mEnableButtonsOnTick = false;
        RunLevelScript(TString("EnableAllButtons()"));
    }
    // While inactive, the curtain and effects stand still, but the pointer and click state are
    // still refreshed.
    if (!IsInactive()) {
        if (mCurtain && mCurtain->IsEnabled()) {
            mCurtain->Update(elapsed);
            if (mCurtain->IsFinished()) {
                mCurtain->SetEnabled(false);
                OnCurtainFinished();
            }
        }
        UpdateEffects(elapsed);
    }
    ShowWhetherPressesAreTaken();
}

void wndMetamap::OnBeforeFrame() {
    const TRect screen = GetScreenRect();
    const TPoint offset(screen.left, screen.top);
    // The whole screen is redrawn while a curtain exists, while a world clear is pending, or when
    // the map has no layout; otherwise only the changed scene and particle areas are redrawn.
    bool whole = mCurtain || mWorldClearPending || !mLaidOut;
    if (!whole) {
        // The birds and the clouds only where their picture changed: they
        // move on whole pixels, a locked cloud one in some twelve ticks.
        std::vector<const vlkCutscene*> scenes = {mMountainBirds.get(), mBeachBirds.get(),
                                                  mUnlockedCloud.get()};
        for (const auto& cloud : mLockedClouds)
            scenes.push_back(cloud.get());
        // A false result from the scene check also falls back to a whole redraw.
        whole = !mSceneWatch.Check(scenes, offset);
    }
    // The frame after a whole one is drawn whole too: what the whole one
    // showed (a curtain's last picture) is taken away.
    if (whole || mWholeShown)
        InvalidateWindows();
    mWholeShown = whole ? 1 : 0;
    // After a whole redraw, the watches and the particle look are reset, so the next partial frame
    // starts from fresh references.
    if (whole) {
        mSceneWatch.Forget();
        mEffectWatch.Forget();
        mParticleLook.reset();
        return;
    }
    CheckParticles(offset);
}

// Gathers the world-clear particles, every unlock and clear burst, and the path's system only
// while it is visible.
void wndMetamap::CheckParticles(const TPoint& offset) {
    const TMat4 identity;
    std::vector<const TParticleSystem*> systems = {mWorldClearParticles.get()};
    for (const auto* list : {&mUnlockEffects, &mMapClearEffects})
        for (const auto& burst : *list)
            systems.push_back(burst.get());
    if (mPathEffect->IsVisible() && mPathEffect->GetParticleSystem())
        systems.push_back(mPathEffect->GetParticleSystem());
    // Particles that stand still (the path's, once it has ended) ask for
    // nothing; once one changed, each is asked for where it was and is.
    vlkLookHash look;
    for (const TParticleSystem* system : systems)
        system->AddDrawnLook(identity, look);
    if (mParticleLook == look.Value())
        return;
    mParticleLook = look.Value();
    std::vector<TRect> boxes;
    for (const TParticleSystem* system : systems)
        system->AddDrawnBounds(identity, boxes);
    mEffectWatch.Check(std::move(boxes), offset);
}

// Presses are held while a curtain plays and, on a laid-out map, while the unlocked cloud, the
// world-clear text or the path effect is still running.
bool wndMetamap::IsHoldingPresses() const {
    if (mCurtain && mCurtain->IsEnabled())
        return true;
    return mLaidOut &&
           (mUnlockedCloud->IsEnabled() || mWorldClearText->IsPlaying() || mPathEffect->IsActive());
}

void wndMetamap::ShowWhetherPressesAreTaken() {
    // The map is the screen on top: a pop-up over it takes the clicks, and
    // the map's clock stands still under it.
    TWindowManager* manager = TWindowManager::Instance();
    TWindow* modal = GetParent();
    while (modal && !modal->IsKindOf(TModalWindow::GetClassId()))
        modal = modal->GetParent();
    // With no manager or no modal ancestor the map counts as on top, and the wait pointer shows
    // only then, so a pop-up over the map keeps the normal pointer. Clicks are logged once, on
    // each change from holding to taking presses.
    const bool onTop = !manager || !modal || manager->GetTopModal() == modal;
    const bool running = mCurtainState == kRunning;
    SetWaitingPointer(running && onTop && IsHoldingPresses());
    const bool takes = running && !IsHoldingPresses();
    if (takes && !mTookPresses)
        LogTakesClicks(*this);
    mTookPresses = takes;
}

// Caches the state so the cursor is set only on a change.
void wndMetamap::SetWaitingPointer(bool waiting) {
    if (waiting == mWaitingPointer)
        return;
    mWaitingPointer = waiting;
    SetGameCursor(TString(waiting ? kWaitingPointer : kPointer), 0, 0);
}

// The curtain is released first, so mCurtain is null inside the handler. After opening, the map
// runs, plays the effects held behind the curtain, and opens the quest panel when the frontier is
// the first node and newly opened.
void wndMetamap::OnCurtainFinished() {
    mCurtain.reset();
    switch (mCurtainState) {
    case kOpening:
        ShowBackButton(true);
        RunLevelScript(TString("EnableAllButtons()"));
        mCurtainState = kRunning;
        MapClear();
        if (mFrontier == 0 && mFrontierNew)
            RunLevelScript(TString("DoModal('scripts/quest_panel.lua')"));
        break;
    // Closing to play stops the menu music before the script closes the map; closing back goes to
    // the main menu without stopping it here.
    case kClosingToPlay:
        StopMainMenuMusic();
        RunLevelScript(TString("closeMetamap()"));
        break;
    case kClosingToBack:
        LeaveToMainMenu();
        break;
    default:
        break;
    }
}

// Starts what was held behind the opening curtain: the beach birds, the unlocked cloud if
// PrepareUnlockedCloud left it visible, and, for a pending world clear, the text, particles, clear
// bursts and sound.
void wndMetamap::MapClear() {
    if (!mLaidOut)
        return;
    mBeachBirds->Play();
    if (mUnlockedCloud->IsVisible())
        mUnlockedCloud->SetEnabled(true);
    if (mWorldClearPending) {
        mWorldClearText->Play();
        mWorldClearParticles->SetVisible(true);
        mWorldClearParticles->SetActive(true);
        mWorldClearParticles->Restart();
        for (auto& burst : mMapClearEffects) {
            burst->SetActive(true);
            burst->Restart();
        }
        PlaySound("MapClear");
    }
}

void wndMetamap::OpenNode() {
    for (auto& burst : mUnlockEffects) {
        burst->SetActive(true);
        burst->Restart();
    }
    if (!mUnlockEffects.empty())
        PlaySound("OpenNode");
}

// Effects advance only when the map is running and laid out, so they stand still behind a curtain.
// Ambient scenes loop by replaying once finished, while the unlocked cloud and the path stop for
// good.
void wndMetamap::UpdateEffects(uint32_t elapsed) {
    if (mCurtainState != kRunning || !mLaidOut)
        return;
    for (auto& burst : mUnlockEffects)
        burst->Update(elapsed);
    vlkCutscene* ambient[2 + kWorlds] = {mMountainBirds.get(), mBeachBirds.get()};
    for (int k = 0; k < kWorlds; ++k)
        ambient[2 + k] = mLockedClouds[k].get();
    for (vlkCutscene* scene : ambient) {
        scene->Update(elapsed);
        if (scene->IsFinished())
            scene->Play();
    }
    mUnlockedCloud->Update(elapsed);
    if (mUnlockedCloud->IsFinished()) {
        mUnlockedCloud->SetEnabled(false);
        mUnlockedCloud->SetVisible(false);
    }
    mPathEffect->Update(elapsed);
    if (mPathEffect->GetState() == vlkParticleFx::kStatePathEnded)
        mPathEffect->SetActive(false);
    // The world-clear text acts once, on the frame it finishes: it opens the finish screen plus
    // achievements, or achievements alone, then starts a waiting path and the queued unlock
    // bursts.
    if (mWorldClearPending) {
        mWorldClearText->Update(elapsed);
        if (mWorldClearText->IsFinishedThisFrame()) {
            if (mFinishQuestPending) {
                // One statement, so that the achievements wait in the
                // screen script until the finish screen has closed (a
                // second statement would open them over it at once).
                mFinishQuestPending = 0;
                RunLevelScript(TString(
                    "DoModal('scripts/finish_quest.lua'); DoModal('scripts/achievement.lua')"));
            } else {
                RunLevelScript(TString("DoModal('scripts/achievement.lua')"));
            }
            if (mPathWaits) {
                mPathEffect->Start();
                OpenNode();
            }
        }
        mWorldClearParticles->Update(elapsed);
    }
    for (auto& burst : mMapClearEffects)
        burst->Update(elapsed);
}

// Presses during a curtain or a running effect are dropped silently; an accepted press saves the
// chosen node and starts the curtain that closes toward play.
void wndMetamap::OnButtonPressed(int32_t n) {
    if (IsHoldingPresses())
        return;
    if (!mModel || !mLaidOut) {
        LogPrintf("wndMetamap: the map is not laid out; the press of node %d is ignored", n);
        return;
    }
    // Only a node the walk opened or completed can be played: a number
    // outside the map, or a node not reached (a script's call), is ignored.
    const int index = n - 1;
    const clsNodeMap* node = mModel->GetNode(index);
    if (!node || index >= static_cast<int>(mButtons.size()) ||
        mButtons[static_cast<size_t>(index)]->GetState() == 0) {
        LogPrintf("wndMetamap: node %d cannot be played now; the press is ignored", n);
        return;
    }
    mModel->SetCurrentNode(index);
    SaveMap();
    mCurtainState = kClosingToPlay;
    StartCurtain();
}

// Back is not blocked by held presses; with a curtain already playing, it only changes what that
// curtain's end does.
void wndMetamap::OnBack() {
    mCurtainState = kClosingToBack;
    StartCurtain();
}

// The false result, when btnBack is not found under the parent, lets Draw retry hiding it on later
// frames.
bool wndMetamap::ShowBackButton(bool show) {
    TWindow* parent = GetParent();
    TWindow* back = parent ? parent->FindChild(TString("btnBack"), true) : nullptr;
    if (!back)
        return false;
    SetWindowVisible(back, show);
    return true;
}

// Skipped without asset lists or when the asset map suppresses the named sound.
void wndMetamap::PlaySound(const char* name) {
    if (!gAssetLists)
        return;
    if (gGameAssetMap && gGameAssetMap->IsSoundSuppressed(TString(name)))
        return;
    PlayLevelSound(TString(name), false);
}

// Draws nothing itself and only retries hiding the back button; the map's effects are drawn in
// DrawOverlay.
void wndMetamap::Draw() {
    TGraphics* graphics = TGraphics::Get();
    if (!graphics)
        return;
    TDraw2dScope scope(graphics->Begin2d());
    if (mHideBackButton && ShowBackButton(false))
        mHideBackButton = 0;
}

void wndMetamap::DrawOverlay() {
    TWindow::DrawOverlay();
    TGraphics* graphics = TGraphics::Get();
    if (!graphics)
        return;
    TDraw2dScope scope(graphics->Begin2d());
    // Effects exist only on a laid-out map; the curtain is drawn last, so it covers them.
    if (mLaidOut)
        DrawEffects();
    if (mCurtain)
        mCurtain->Draw();
}

// The draw order sets the layering: unlock bursts lowest, then birds, locked clouds, path, clear
// bursts and the unlocked cloud, with the world-clear particles and text on top.
void wndMetamap::DrawEffects() {
    for (auto& burst : mUnlockEffects)
        burst->Draw();
    mMountainBirds->Draw();
    mBeachBirds->Draw();
    for (auto& cloud : mLockedClouds)
        cloud->Draw();
    mPathEffect->Draw();
    for (auto& burst : mMapClearEffects)
        burst->Draw();
    mUnlockedCloud->Draw();
    mWorldClearParticles->Draw();
    mWorldClearText->Draw();
}
