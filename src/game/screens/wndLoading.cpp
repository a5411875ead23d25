/*
 * Runs the loading screen through its phases. The start scene plays, then the level's asset group
 * loads one entry per tick while the bar grows. The finish scene then plays while the avatar
 * fades, and at the end "gfn_OnLoaderComplete()" runs. Step advances the phase by the animator
 * clock's elapsed time. DrawOverlay reads the same phase to pick what to draw and, while loading,
 * sizes the bar from the progress Step leaves. Each stage is noted in the startup trace with
 * processor time.
 */
#include "game/screens/wndLoading.h"

#include "framework/app/StartupTrace.h"
#include "framework/core/log/TLog.h"
#include "framework/core/tasks/TClock.h"
#include "framework/graphics/TGraphics.h"
#include "framework/graphics/TTexture.h"
#include "framework/graphics/sprite/TSprite.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/window/TWindowAnim.h"
#include "framework/ui/window/TWindowStyle.h"
#include "game/levels/LevelServices.h"
#include "velk/assets/TAssetLists.h"
#include "velk/container/TDraw2dScope.h"
#include "velk/cutscene/vlkCutscene.h"
#include "velk/display/vlkClip.h"
#include "velk/display/vlkSprite.h"
#include "velk/game/FxMap.h"
#include "velk/globals/GameGlobals.h"
#include "velk/particles/TParticleSystem.h"
#include "velk/settings/vlkGameSettings.h"

#include <new>

namespace {

// The bar and its background are centred on this point of the screen.
constexpr float kBarX = 512.0f;
constexpr float kBarY = 652.0f;
// Both animations play at this offset.
constexpr float kAnimationX = 0.0f;
constexpr float kAnimationY = 450.0f;

std::unique_ptr<vlkCutscene> LoadScene(const char* effect) {
    auto scene = std::make_unique<vlkCutscene>();
    // A scene that does not load ends at once when played (logged there),
    // so the screen still goes on to the level.
    scene->Load(GetFxPath(TString(effect)));
    scene->SetPosition(kAnimationX, kAnimationY);
    return scene;
}

// A sprite is made even when the picture is missing, so the other code never meets a null sprite.
std::unique_ptr<vlkSprite> MakeSprite(const char* texture) {
    std::shared_ptr<TTexture> picture =
        gAssetLists ? gAssetLists->GetTexture(TString(texture)) : nullptr;
    if (!picture)
        LogPrintf("wndLoading: no picture \"%s\" in the asset lists", texture);
    return std::make_unique<vlkSprite>(picture);
}

} // namespace

wndLoading::wndLoading() {
    TraceStartupWithProcessorTime("loading screen");
    CreateParts();
}

wndLoading::~wndLoading() = default;

TWindow* wndLoading::Create() {
    return new (std::nothrow) wndLoading();
}

void wndLoading::CreateParts() {
    mStart = LoadScene("LoadingStart");
    mFinish = LoadScene("LoadingFinish");
    mParticles = std::make_unique<TParticleSystem>();
    mParticles->LoadParticleSystem(GetFxPath(TString("DLoading")));
    mParticles->Mirror();
    mParticles->SetPosition(512.0f, 616.0f, 0.0f);
    mParticles->SetActive(true);
    mParticles->Restart();
    mCurtain = MakeSprite("CurtainClosed");
    mBarBackground = MakeSprite("LoadingBarBackground");
    mBarBackground->SetPosition(kBarX, kBarY);
    mBar = MakeSprite("LoadingBar");
    // Starts at zero width; PlaceBar sets its width and place from the progress while loading.
    mBar->SetScaleX(0.0f);
    mBar->SetPosition(kBarX, kBarY + 1.0f);
}

TClockRef wndLoading::AnimatorClock() {
    TWindowAnim* animator = GetAnimator();
    return animator ? animator->GetClock() : TClockRef();
}

void wndLoading::PostInit(TWindowStyle& style) {
    TWindow::PostInit(style);
    int32_t level = style.GetInt("levelId", 0);
    // Negative ids are read as level 0.
    if (level < 0)
        level = 0;
    mLevelGroup = gAssetLists ? gAssetLists->FindLevelList(level) : nullptr;
    // With no group, the entry count is zero and the loading phase ends on its first tick.
    if (!mLevelGroup)
        LogPrintf("wndLoading: the asset lists have no level %d; nothing to load", level);
    CreateAvatar();
    mCurtain->SetPosition(GetWidth() * 0.5f, GetHeight() * 0.5f);
    mStart->Play();
    mStart->Update(0);
    mPhase = kStarting;
    ScheduleAnimation(kFrameMs, true, true, false);
    const TClockRef clock = AnimatorClock();
    mLastTick = clock ? clock->GetTime() : 0;
    TraceStartupWithProcessorTime("loading start animation");
}

void wndLoading::CreateAvatar() {
    mAvatar = std::make_unique<vlkClip>(nullptr, AnimatorClock());
    // The current user's avatar index, 0 when no settings exist; index 1, for example, gives
    // "favatar_score_win".
    const int avatar = gGameSettings
                           ? gGameSettings->GetUserInt(TString("UserAvatar"), 0,
                                                       gGameSettings->GetCurrentUserIndex())
                           : 0;
    static constexpr const char* kPrefixes[] = {"m", "f", "d", "c"};
    if (avatar < 0 || avatar > 3) {
        // Nothing to show: an avatar without animation is not drawn.
        LogPrintf("wndLoading: avatar %d is none of the four; no avatar shows", avatar);
        mAvatar->SetVisible(false);
        return;
    }
    const TString name = TString(kPrefixes[avatar]) + TString("avatar_score_win");
    if (std::shared_ptr<TAnimatedTexture> animation =
            gAssetLists ? gAssetLists->GetAnimatedTexture(name) : nullptr) {
        mAvatar->SetAnimation(animation);
        mAvatar->PlayAnimation(TString("DoAnim"));
    } else {
        LogPrintf("wndLoading: no animation \"%s\" in the asset lists", name.CStr());
    }
    // Centred on the window, then 50 less on each axis: a 1024-wide window and a 200-wide clip at
    // scale 1 give x = (1024 - 200) * 0.5 - 50 = 362.
    mAvatar->SetPosition((GetWidth() - mAvatar->GetWidth() * mAvatar->GetScaleX()) * 0.5f - 50.0f,
                         (GetHeight() - mAvatar->GetHeight() * mAvatar->GetScaleY()) * 0.5f -
                             50.0f);
    mAvatar->PlayAnimation(TString("win"));
    // Only a valid avatar gets a fade rate; otherwise the rate stays 0 and the hidden avatar is
    // never faded.
    mAvatarFadeRate = kAvatarFadeRate;
}

bool wndLoading::OnAnimate() {
    const TClockRef clock = AnimatorClock();
    Step(clock ? clock->GetTime() : mLastTick);
    return true;
}

void wndLoading::Step(uint32_t now) {
    InvalidateWindows();
    // The unsigned difference still gives the short step across a wrapped clock; without a clock
    // it is zero.
    uint32_t elapsed = now - mLastTick;
    mLastTick = now;
    if (mPhase == kStarting) {
        mStart->Update(elapsed);
        if (mStart->IsFinished()) {
            mPhase = kLoading;
            TraceStartupWithProcessorTime("loading assets");
        }
    } else if (mPhase == kLoading) {
        mParticles->Update(elapsed);
        const int32_t entries = mLevelGroup ? static_cast<int32_t>(mLevelGroup->entries.size()) : 0;
        // entries is nonzero only when mLevelGroup is set, so the index below always reads a real
        // group.
        if (mLoadedCount < entries) {
            // One asset a tick; one that fails is logged by the asset lists
            // and counted all the same.
            if (gAssetLists)
                gAssetLists->LoadAsset(mLevelGroup->entries[static_cast<size_t>(mLoadedCount)]);
            ++mLoadedCount;
            // Loading 3 of 12 entries gives 0.25.
            mProgress = static_cast<float>(mLoadedCount) / static_cast<float>(entries);
        } else {
            mFinish->Play();
            // The code falls through to the kFinishing block in this same call, so elapsed is
            // zeroed and the finish scene starts from its beginning.
            elapsed = 0;
            mPhase = kFinishing;
            TraceStartupWithProcessorTime("loading finish animation");
        }
    }
    if (mPhase == kFinishing) {
        mFinish->Update(elapsed);
        // kAvatarFadeRate is alpha per ms, so from alpha 1 the avatar reaches 0 after 200 ms.
        mAvatar->SetAlpha(mAvatar->GetAlpha() - mAvatarFadeRate * static_cast<float>(elapsed));
        // Step updates nothing in kDone, so the script runs once.
        if (mFinish->IsFinished()) {
            mPhase = kDone;
            TraceStartupWithProcessorTime("loading complete");
            RunLevelScript(TString("gfn_OnLoaderComplete()"));
        }
    }
}

float wndLoading::BarCentreX(float progress) const {
    // The background picture's own width: a sprite made with its picture
    // does not take the picture's size as its own.
    const std::shared_ptr<TTexture> picture = mBarBackground->GetSprite()->GetTexture();
    // A missing picture counts as zero width, which puts the centre at kBarX for every progress.
    const float pictureWidth = picture ? static_cast<float>(picture->GetWidth()) : 0.0f;
    const float width = pictureWidth * mBarBackground->GetScaleX();
    // A 400-wide background at progress 0.25 gives 512 - 200 * 0.75 = 362. With a bar picture as
    // wide as the background, the 100-wide bar then spans 312 to 412, starting at the background's
    // left edge of 312.
    return kBarX - width * 0.5f * (1.0f - progress);
}

void wndLoading::PlaceBar() {
    mBar->SetPosition(BarCentreX(mProgress), kBarY);
    mBar->SetScaleX(mProgress);
}

void wndLoading::DrawOverlay() {
    TWindow::DrawOverlay();
    // The bar is placed only while loading, the one phase that draws it.
    if (mPhase == kLoading)
        PlaceBar();
    TGraphics* graphics = TGraphics::Get();
    if (!graphics)
        return;
    TDraw2dScope scope(graphics->Begin2d());
    mCurtain->Draw();
    if (mPhase == kStarting) {
        mStart->Draw();
    } else if (mPhase == kLoading) {
        mParticles->Draw();
        mBarBackground->Draw();
        mBar->Draw();
        // The start scene is still drawn during loading, over the particles and the bar.
        mStart->Draw();
    } else if (mPhase == kFinishing) {
        mFinish->Draw();
    }
    // The avatar is drawn in every phase, last and on top.
    mAvatar->Draw();
}
