// The board screen's pop-ups and HUD effects: texts over the board, the
// achievement panels, the level-won celebration, freeze and logo flash,
// the clips and the ambient particles. Every effect is made the first time
// it is needed; one whose file does not load is logged once and left out.

#include "game/board/wndCorvalo.h"

#include "framework/core/log/TLog.h"
#include "framework/graphics/TGraphics.h"
#include "framework/ui/widgets/TImage.h"
#include "framework/ui/widgets/TText.h"
#include "game/board/BoardTheme.h"
#include "game/board/GetLocalizedString.h"
#include "game/gmCorvalo.h"
#include "game/levels/LevelServices.h"
#include "game/progress/QuestMap.h"
#include "game/random/GameRandom.h"
#include "game/state/dtUserState.h"
#include "velk/assets/TAssetLists.h"
#include "velk/container/WindowVisibility.h"
#include "velk/cutscene/vlkCutscene.h"
#include "velk/cutscene/vlkCutsceneText.h"
#include "velk/cutscene/vlkCutsceneTextSequence.h"
#include "velk/cutscene/vlkSpriteCS.h"
#include "velk/display/vlkClip.h"
#include "velk/game/FxMap.h"
#include "velk/globals/GameGlobals.h"
#include "velk/motion/vlkSplinePath.h"
#include "velk/particles/TParticleSystem.h"
#include "velk/particles/vlkParticleFx.h"
#include "velk/particles/vlkTrailBurstFx.h"

#include <cmath>

namespace {

// Builds, runs and draws the board screen's pop-ups and effects: the text pop-ups, the freeze
// scenes and snow, the logo flash, the score trail with its explosion, the achievement panels, the
// fireworks, the clips and the ambient particles. Each effect is held in a member smart pointer
// that stays empty until its first use. A file that is not listed or does not load is reported
// once through LogMissing and leaves its pointer empty, and every update and draw step skips empty
// pointers. In classic and strategy modes the celebration runs from StartCelebration through the
// score trail's arrival in UpdateEffects to StartPanelsAndFireworks; in other modes, or with no
// trail, StartCelebration calls StartPanelsAndFireworks itself. Fireworks then chain one after
// another in UpdateFireworks.
constexpr const char* kLetters = "gpx/letters/";
// Passed as the object name to every text pop-up built here.
constexpr const char* kTextObject = "sprite";
constexpr const char* kSnowPath = "anim/p_snow.xml";
constexpr const char* kGridClearLetters = "anim/anim_gridclear.xml";
constexpr const char* kGridClearText = "anim/anim_gridcleartext.xml";
// Main pop-ups sit this far above the frame centre.
constexpr int kTextRise = 100;
// The second line of a two-line pop-up sits 60 above the centre, which is 40 below the first line.
constexpr int kGridClearSecondRise = 60;
// Letter width set on most pop-ups just before they play. It can differ from the width they were
// built with.
constexpr int kShownLetterWidth = 30;
constexpr float kPanelSpeed = 0.5f;
// Chance out of 1000, drawn each update, that the next idle firework launches even though the one
// before it is not bursting.
constexpr int kFireworkChanceIn1000 = 10;

// Looks up a label in the localized strings.
TString Localized(const char* label) {
    return GetLocalizedString(TString(label));
}

// Appends the number straight after the localized label with no space: label "Anim_Combo" and n =
// 5 give that label's text followed by "5".
TString WithNumber(const char* label, int n) {
    return TString::Format("%s%d", Localized(label).CStr(), n);
}

} // namespace

// The set remembers every line already written, so a missing file that is asked for every frame is
// logged only on the first request.
void wndCorvalo::LogMissing(const std::string& line) {
    if (mLogged.insert(line).second)
        LogPrintf("wndCorvalo: %s", line.c_str());
}

// Returns an empty path when the effect list has no entry for the name. Callers treat empty as
// "leave this effect out".
TString wndCorvalo::EffectFile(const char* name) {
    TString file = GetFxPath(TString(name));
    if (file.IsEmpty())
        LogMissing(std::string("the effect list has no \"") + name + "\"; that effect is left out");
    return file;
}

// Returns null for an empty path or a template that does not load, so callers only need to check
// the pointer.
std::unique_ptr<vlkCutsceneTextSequence> wndCorvalo::MakeSequence(const TString& file,
                                                                  int letterWidth) {
    if (file.IsEmpty())
        return nullptr;
    // A throwaway cutscene is loaded only to test the file; the sequence itself is built only
    // after that load succeeds.
    vlkCutscene probe;
    if (!probe.Load(file)) {
        LogMissing(std::string("the text template \"") + file.CStr() +
                   "\" does not load; its pop-up is left out");
        return nullptr;
    }
    auto text = std::make_unique<vlkCutsceneTextSequence>(
        file, TString(kTextObject), mSpriteText ? TString(kLetters) : TString());
    text->SetLetterWidth(letterWidth);
    return text;
}

std::unique_ptr<vlkCutscene> wndCorvalo::MakeCutscene(const TString& file, const char* what) {
    if (file.IsEmpty())
        return nullptr;
    auto scene = std::make_unique<vlkCutscene>();
    if (!scene->Load(file)) {
        LogMissing(std::string("the ") + what + " \"" + file.CStr() +
                   "\" does not load; it is left out");
        return nullptr;
    }
    return scene;
}

// The system is mirrored before it is placed at x, y, z. It returns null on a missing entry or a
// failed load.
std::unique_ptr<TParticleSystem> wndCorvalo::MakeParticles(const char* name, float x, float y,
                                                           float z) {
    const TString file = EffectFile(name);
    if (file.IsEmpty())
        return nullptr;
    auto system = std::make_unique<TParticleSystem>();
    if (!system->LoadParticleSystem(file)) {
        LogMissing(std::string("the particles \"") + name + "\" do not load; they are left out");
        return nullptr;
    }
    system->Mirror();
    system->SetPosition(x, y, z);
    return system;
}

// Without the global asset lists, or without the named animation, it logs and returns null.
// Otherwise the clip runs on this window's clock.
std::unique_ptr<vlkClip> wndCorvalo::MakeClip(const char* name) {
    std::shared_ptr<TAnimatedTexture> animation =
        gAssetLists ? gAssetLists->GetAnimatedTexture(TString(name)) : nullptr;
    if (!animation) {
        LogMissing(std::string("the asset lists have no animation \"") + name +
                   "\"; its clip is left out");
        return nullptr;
    }
    return vlkClip::vlkClipFromAnimation(animation, GetClock());
}

// The trail is built inactive and is started only by StartCelebration. Its explosion is built
// hidden at the trail's end point, and UpdateEffects shows it when the trail arrives.
void wndCorvalo::MakeScoreTrail() {
    const TString file = EffectFile("Score");
    if (file.IsEmpty())
        return;
    auto trail = std::make_unique<vlkParticleFx>();
    if (!trail->LoadParticlePath(file)) {
        LogMissing("the score trail does not load; the score bursts at once");
        return;
    }
    trail->MirrorEmitters();
    trail->SetActive(false);
    mScoreTrail = std::move(trail);

    // Elements 9 to 11 of the path's last segment are used as the explosion's x, y and z. With no
    // path, or no last segment, the explosion sits at 0, 0, 0.
    vlkSegmentPoints last{};
    vlkSplinePath* path = mScoreTrail->GetPath();
    const bool hasEnd = path && path->SeekLastSegment(last);
    mScoreExplosion = MakeParticles("ScoreXplot", hasEnd ? last[9] : 0.0f, hasEnd ? last[10] : 0.0f,
                                    hasEnd ? last[11] : 0.0f);
    if (mScoreExplosion) {
        mScoreExplosion->SetActive(false);
        mScoreExplosion->SetVisible(false);
    }
}

// After this reset, each Show or Start method rebuilds its effect on its next call, because they
// all build only into an empty pointer.
void wndCorvalo::DeleteEffects() {
    mCountdown.reset();
    mGridClear1.reset();
    mGridClear2.reset();
    mCombo.reset();
    mChainedCombo.reset();
    mSuperCombo.reset();
    mAlmostThere.reset();
    mGood.reset();
    mAmbient.reset();
    mTilesCompleted.reset();
    // Clearing the firework slots means a later celebration has no fireworks until something fills
    // them again.
    for (auto& firework : mFireworks)
        firework.reset();
    mOpening.reset();
    mClosing.reset();
    for (auto& snow : mSnow)
        snow.reset();
    mFreeze.reset();
    mUnfreeze.reset();
    mLogoFlash.reset();
    mRayOfLight.reset();
    mLogoParticles.reset();
    mScoreTrail.reset();
    mScoreExplosion.reset();
    for (auto& panel : mPanelCutscenes)
        panel.reset();
    mCircle.reset();
    mWarning.reset();
    mHeartLoss.reset();
}

// ---- drawing ---------------------------------------------------------------

void wndCorvalo::DrawParticleLayers() {
    // Ambient, ray of light and logo particles are drawn here, as a layer separate from
    // DrawPopups.
    if (mAmbient)
        mAmbient->Draw();
    if (mRayOfLight)
        mRayOfLight->Draw();
    if (mLogoParticles)
        mLogoParticles->Draw();
}

void wndCorvalo::DrawPopups() {
    // The three clips are drawn first and only while visible; the other pop-ups follow in this
    // fixed order.
    for (vlkClip* clip : {mCircle.get(), mWarning.get(), mHeartLoss.get()})
        if (clip && clip->IsVisible())
            clip->Draw();
    for (auto* text : {mCountdown.get(), mAlmostThere.get()})
        if (text)
            text->Draw();
    if (mCombo)
        mCombo->Draw();
    for (auto* text :
         {mChainedCombo.get(), mSuperCombo.get(), mGridClear1.get(), mGridClear2.get()})
        if (text)
            text->Draw();
    if (mTilesCompleted)
        mTilesCompleted->Draw();
    for (auto* scene : {mFreeze.get(), mUnfreeze.get(), mLogoFlash.get()})
        if (scene)
            scene->Draw();
    if (mScoreTrail)
        mScoreTrail->Draw();
    if (mScoreExplosion)
        mScoreExplosion->Draw();
    if (mGood)
        mGood->Draw();
    // Snow is drawn only when the first column exists; StartFreeze stops making columns at the
    // first failed load, so a missing first column means none were made.
    if (mSnow[0])
        for (auto& snow : mSnow)
            if (snow)
                snow->Draw();
    // Fireworks are drawn only when the first slot holds one.
    if (mFireworks[0])
        for (auto& firework : mFireworks)
            if (firework)
                firework->Draw();
}

// ---- the frame step --------------------------------------------------------

namespace {

// A text still on its parts; a stopped one is past its last part and
// counts as ended, though its last part never finished.
bool IsUnfinished(const vlkCutsceneTextSequence* text) {
    // A null text counts as not playing.
    return text && text->GetCurrentIndex() < text->GetParts().size();
}

} // namespace

bool wndCorvalo::IsGridClearPlaying() const {
    return IsUnfinished(mGridClear1.get()) || IsUnfinished(mGridClear2.get());
}

bool wndCorvalo::IsAlmostTherePlaying() const {
    return IsUnfinished(mAlmostThere.get());
}

// Pop-ups wait on each other here. The grid-clear lines are held while "almost there" plays, and
// the combos are held while either of those is unfinished. A held text resumes where it stopped,
// because only its updates are skipped.
void wndCorvalo::UpdatePopups(uint32_t elapsed) {
    const bool almostThere = IsAlmostTherePlaying();
    if (mGridClear1 && !almostThere) {
        mGridClear1->Update(elapsed);
        // The second grid-clear line is advanced only alongside the first.
        if (mGridClear2)
            mGridClear2->Update(elapsed);
    }
    if (!IsGridClearPlaying() && !almostThere) {
        if (mCombo)
            mCombo->Update(elapsed);
        if (mChainedCombo)
            mChainedCombo->Update(elapsed);
        if (mSuperCombo)
            mSuperCombo->Update(elapsed);
    }
    if (mAlmostThere)
        mAlmostThere->Update(elapsed);
    if (mAmbient)
        mAmbient->Update(elapsed);
    if (mTilesCompleted)
        mTilesCompleted->Update(elapsed);
    if (mGood)
        mGood->Update(elapsed);
}

// Fireworks stop being advanced once SkipCelebration has set the stopped flag, and
// StartPanelsAndFireworks clears that flag again.
void wndCorvalo::UpdateEffects(uint32_t elapsed) {
    if (!mFireworksStopped)
        UpdateFireworks(elapsed);

    if (mSnow[0])
        for (auto& snow : mSnow)
            if (snow)
                snow->Update(elapsed);
    if (mFreeze)
        mFreeze->Update(elapsed);
    if (mUnfreeze)
        mUnfreeze->Update(elapsed);

    if (mScoreTrail) {
        mScoreTrail->Update(elapsed);
        // The lane reports its end in the one update in which it arrives.
        if (mScoreTrail->GetState() == vlkParticleFx::kStatePathEnded) {
            // The trail stops emitting but is still updated and drawn, so particles already out
            // can finish their flight.
            mScoreTrail->SetEmissionStopped(true);
            // Read and cleared by TakeScoreBurst.
            mScoreBurst = 1;
            if (mScoreExplosion) {
                mScoreExplosion->SetActive(true);
                mScoreExplosion->SetVisible(true);
                mScoreExplosion->Restart();
            }
            // The panels and fireworks wait for the score to land, so they start in the same
            // update as the explosion.
            StartPanelsAndFireworks();
        }
    }
    if (mScoreExplosion)
        mScoreExplosion->Update(elapsed);

    if (mLogoFlash) {
        mLogoFlash->Update(elapsed);
        if (mLogoFlash->IsFinished()) {
            // The ray of light and logo particles share the flash's lifetime and are hidden
            // together with it. ShowLogoFlash restarts them on the next flash.
            for (TParticleSystem* system : {mRayOfLight.get(), mLogoParticles.get()}) {
                if (system) {
                    system->SetActive(false);
                    system->SetVisible(false);
                }
            }
            // Its last keyframe has faded the logo out: the scene draws
            // nothing more, and while it stood shown every frame was drawn
            // whole.
            mLogoFlash->SetEnabled(false);
            mLogoFlash->SetVisible(false);
        }
    }
    if (mRayOfLight)
        mRayOfLight->Update(elapsed);
    if (mLogoParticles)
        mLogoParticles->Update(elapsed);
}

// Every firework is advanced first. Then each firework may launch the next one in the array, so a
// launch travels down the array and never goes back to the first.
void wndCorvalo::UpdateFireworks(uint32_t elapsed) {
    for (auto& firework : mFireworks)
        if (firework)
            firework->Update(elapsed);
    for (int i = 0; i + 1 < kFireworks; ++i) {
        vlkTrailBurstFx* current = mFireworks[i].get();
        vlkTrailBurstFx* next = mFireworks[i + 1].get();
        // A firework that is done or already flying is never launched again here. An empty slot
        // breaks the chain at that point.
        if (!current || !next || next->IsDone() || next->IsActive())
            continue;
        // The next firework starts as soon as the current one bursts, or by the random chance
        // while the current one has not burst yet.
        if (current->IsBursting() || RandomBelow(1000) < kFireworkChanceIn1000)
            next->Launch();
    }
}

// ---- achievement panels ------------------------------------------------------

TWindow* wndCorvalo::PanelWindow(int slot) {
    // The lookup is kept once it finds the window. A failed lookup leaves null and is tried again
    // on the next call.
    if (!mPanels[slot])
        mPanels[slot] = FindChild(TString::Format("bmpAchievePanel%d", slot), true);
    return mPanels[slot];
}

void wndCorvalo::ResetAchievementPanels() {
    // A panel of the last level still on screen goes with it: nothing would
    // update it any more, and a close or a click would wait for it forever.
    for (int slot = 0; slot < kPanels; ++slot) {
        vlkCutscene* scene = mPanelCutscenes[slot].get();
        if (scene && scene->IsEnabled()) {
            scene->SetEnabled(false);
            scene->SetVisible(false);
            SetWindowVisible(PanelWindow(slot), false);
        }
    }
    // Only the count goes back to zero; the built cutscenes stay in their slots and are reused by
    // the next level's panels.
    mPanelCount = 0;
}

// Hands out slots in order from 0 and returns -1 when all kPanels slots are taken. Each slot's
// cutscene is built only the first time that slot is used.
int wndCorvalo::AddAchievementPanel() {
    if (mPanelCount >= kPanels)
        return -1;
    const int slot = mPanelCount++;
    if (!mPanelCutscenes[slot]) {
        const TString file = EffectFile(TString::Format("AchievePa%d", slot).CStr());
        mPanelCutscenes[slot] = MakeCutscene(file, "achievement panel");
        if (vlkCutscene* scene = mPanelCutscenes[slot].get()) {
            // The scene is played and stepped by zero, so it stands at its start, and is then
            // disabled until StartPanelsAndFireworks enables it after the score lands.
            scene->SetPosition(0.0f, 0.0f);
            scene->SetSpeed(kPanelSpeed);
            scene->Play();
            scene->Update(0);
            scene->SetEnabled(false);
        }
    }
    return slot;
}

void wndCorvalo::ShowAchievement(const TString& label) {
    // The slot is counted even when the panel window is missing below. That panel's cutscene still
    // runs, with no window to move.
    const int slot = AddAchievementPanel();
    if (slot < 0)
        return;
    TWindow* panel = PanelWindow(slot);
    if (!panel)
        return;
    if (auto* icon = dynamic_cast<TImage*>(panel->FindChild(TString("bmpIcon"), true))) {
        // The label is used both as the texture name and as the string to localize. A missing
        // picture is logged, and the null texture is still set on the icon.
        std::shared_ptr<TTexture> picture = gAssetLists ? gAssetLists->GetTexture(label) : nullptr;
        if (!picture)
            LogMissing(std::string("the asset lists have no picture \"") + label.CStr() + "\"");
        icon->SetBitmap(picture, 1.0f);
    }
    if (auto* text = dynamic_cast<TText*>(panel->FindChild(TString("lblText"), true)))
        text->SetText(GetLocalizedString(label));
}

// Scenes are updated even when disabled; only enabled ones are then hidden when finished or used
// to move their window.
void wndCorvalo::UpdateAchievementPanels(uint32_t elapsed) {
    for (int slot = 0; slot < mPanelCount; ++slot) {
        vlkCutscene* scene = mPanelCutscenes[slot].get();
        if (!scene)
            continue;
        scene->Update(elapsed);
        if (!scene->IsEnabled())
            continue;
        TWindow* panel = PanelWindow(slot);
        if (scene->IsFinished()) {
            scene->SetEnabled(false);
            scene->SetVisible(false);
            SetWindowVisible(panel, false);
        } else if (panel) {
            // The panel window follows the scene's "panel" sprite, with the sprite's x and y
            // rounded to whole pixels: 12.5 and 40.4 place it at 13, 40.
            if (const vlkSpriteCS* sprite = scene->FindSpriteObject(TString("panel"))) {
                const TVec3 at = sprite->GetPosition();
                panel->SetPosition(static_cast<int32_t>(std::lround(at.x)),
                                   static_cast<int32_t>(std::lround(at.y)));
            }
        }
    }
    // A close that was asked for while panels played runs here once the last panel has finished.
    if (mClosePending && !AnyPanelPlaying()) {
        mClosePending = 0;
        CloseBoard();
    }
}

// Only the panels added this level, up to the panel count, are shown. Every firework gets a random
// pick, but only the first launches here; UpdateFireworks launches the rest in turn.
void wndCorvalo::StartPanelsAndFireworks() {
    for (int slot = 0; slot < mPanelCount; ++slot) {
        vlkCutscene* scene = mPanelCutscenes[slot].get();
        if (!scene)
            continue;
        scene->SetEnabled(true);
        scene->SetVisible(true);
        scene->Play();
        SetWindowVisible(PanelWindow(slot), true);
    }
    for (auto& firework : mFireworks)
        if (firework)
            firework->PickRandomFirework();
    if (mFireworks[0])
        mFireworks[0]->Launch();
    mFireworksStopped = 0;
}

// ---- the celebration ---------------------------------------------------------

void wndCorvalo::StartCelebration() {
    // Only classic and strategy modes fly the score trail. Every other mode bursts at once.
    const TString mode = LowerGlobal("gGameMode");
    if (mode == TString("classic") || mode == TString("strategy")) {
        if (!mScoreTrail)
            MakeScoreTrail();
        // The trail may still be missing after MakeScoreTrail; then the code falls through to the
        // immediate burst below.
        if (mScoreTrail) {
            mScoreTrail->SetEmissionStopped(false);
            mScoreTrail->SetActive(true);
            mScoreTrail->Start();
            // The burst flag stays clear until UpdateEffects sees the trail arrive.
            mScoreBurst = 0;
            return;
        }
        // Without a trail to wait for, the score bursts at once.
    }
    mScoreBurst = 1;
    StartPanelsAndFireworks();
}

// Counts as celebrating while the trail or any firework is active. The panels do not count here.
bool wndCorvalo::IsCelebrating() {
    if (mScoreTrail && mScoreTrail->IsActive())
        return true;
    for (const auto& firework : mFireworks)
        if (firework && firework->IsActive())
            return true;
    return false;
}

// Reading clears the flag, so each burst is reported to only one caller and only once.
bool wndCorvalo::TakeScoreBurst() {
    const bool burst = mScoreBurst != 0;
    mScoreBurst = 0;
    return burst;
}

// Does nothing while a panel plays. Otherwise it stops every flying firework and sets the stopped
// flag, so UpdateEffects no longer advances them.
void wndCorvalo::SkipCelebration() {
    if (AnyPanelPlaying())
        return;
    for (auto& firework : mFireworks)
        if (firework && firework->IsActive() && !firework->IsDone())
            firework->Stop();
    mFireworksStopped = 1;
}

// ---- text pop-ups ------------------------------------------------------------

void wndCorvalo::StartCountdown(const TString& text) {
    // Starts the looping gameplay music before the countdown sound.
    PlaySound(TString("gameplay_song"), true);
    // A new countdown is built on every call, which replaces any earlier one.
    mCountdown = MakeSequence(EffectFile(mSpriteText ? "Go" : "GoText"), 50);
    if (mCountdown) {
        mCountdown->SetText(text);
        const TPoint centre = GetFrameCentre();
        mCountdown->SetPosition(centre.x, centre.y - kTextRise);
        // The letter width is refitted to this text, starting from 50.
        mCountdown->SetLetterWidth(FittedLetterWidth(text, 50));
        mCountdown->Play();
    }
    // Set even when the countdown failed to load, so the wait for the start does not depend on the
    // pop-up.
    mAwaitingStart = 1;
    PlaySound(TString("popup_countdown"), false);
}

void wndCorvalo::ShowGridClear() {
    ShowTwoLines("Anim_GridClearBonus1", "Anim_GridClearBonus2");
}

void wndCorvalo::ShowGoalMet() {
    ShowTwoLines("Anim_GoalMet", "Anim_GoalMetPlayOn");
}

// Both lines share one template file. The second is built only when the first is built, and a
// failed first line skips the whole pop-up.
void wndCorvalo::ShowTwoLines(const char* first, const char* second) {
    if (!mGridClear1) {
        const TString file(mSpriteText ? kGridClearLetters : kGridClearText);
        mGridClear1 = MakeSequence(file, 20);
        mGridClear2 = mGridClear1 ? MakeSequence(file, 20) : nullptr;
        if (!mGridClear1)
            return;
    }
    mGridClear1->SetText(Localized(first));
    mGridClear2->SetText(Localized(second));
    // With a frame centre at y 384, the first line sits at 284 and the second at 324.
    const TPoint centre = GetFrameCentre();
    mGridClear1->SetPosition(centre.x, centre.y - kTextRise);
    mGridClear2->SetPosition(centre.x, centre.y - kGridClearSecondRise);
    mGridClear1->SetLetterWidth(kShownLetterWidth);
    mGridClear2->SetLetterWidth(kShownLetterWidth);
    mGridClear1->Play();
    mGridClear2->Play();
}

// Uses a single text, not a sequence, and checks inline that its template loads, as MakeSequence
// does.
void wndCorvalo::ShowCombo(int size) {
    if (!mCombo) {
        const TString file = EffectFile(mSpriteText ? "Combo" : "ComboText");
        if (file.IsEmpty())
            return;
        vlkCutscene probe;
        if (!probe.Load(file)) {
            LogMissing(std::string("the text template \"") + file.CStr() +
                       "\" does not load; its pop-up is left out");
            return;
        }
        mCombo = std::make_unique<vlkCutsceneText>(file, TString(kTextObject),
                                                   mSpriteText ? TString(kLetters) : TString());
    }
    const TPoint centre = GetFrameCentre();
    mCombo->SetText(WithNumber("Anim_Combo", size));
    mCombo->SetPosition(centre.x, centre.y - kTextRise);
    mCombo->SetLetterWidth(kShownLetterWidth);
    mCombo->Play();
    // Every combo pop-up also runs the logo flash.
    ShowLogoFlash();
}

namespace {

// Shared by the chained and super combos: numbered text above the centre at the shown width, then
// played.
void ShowNumberedSequence(vlkCutsceneTextSequence& text, const char* label, int size,
                          TPoint centre) {
    text.SetText(WithNumber(label, size));
    text.SetPosition(centre.x, centre.y - kTextRise);
    text.SetLetterWidth(kShownLetterWidth);
    text.Play();
}

} // namespace

void wndCorvalo::ShowChainedCombo(int size) {
    // Built from the same template as the plain combo, but as a separate sequence with width 30.
    if (!mChainedCombo)
        mChainedCombo = MakeSequence(EffectFile(mSpriteText ? "Combo" : "ComboText"), 30);
    if (!mChainedCombo)
        return;
    ShowNumberedSequence(*mChainedCombo, "Anim_ChainedCombo", size, GetFrameCentre());
    ShowLogoFlash();
}

void wndCorvalo::ShowSuperCombo(int size) {
    if (!mSuperCombo)
        mSuperCombo = MakeSequence(EffectFile(mSpriteText ? "Combo" : "ComboText"), 30);
    if (!mSuperCombo)
        return;
    ShowNumberedSequence(*mSuperCombo, "Anim_SuperCombo", size, GetFrameCentre());
    ShowLogoFlash();
}

void wndCorvalo::ShowGood() {
    if (!mGood) {
        // The text is set only once, when it is built; later calls replay the same word at a new
        // position.
        mGood = MakeSequence(EffectFile(mSpriteText ? "Go" : "GoText"), 55);
        if (!mGood)
            return;
        mGood->SetText(Localized("Anim_Good"));
    }
    const TPoint centre = GetFrameCentre();
    mGood->SetPosition(centre.x, centre.y - kTextRise);
    mGood->SetLetterWidth(55);
    mGood->Play();
}

// Like ShowGood, the text is set once. While this plays, UpdatePopups holds the grid-clear lines
// and the combos.
void wndCorvalo::ShowAlmostThere() {
    if (!mAlmostThere) {
        mAlmostThere =
            MakeSequence(EffectFile(mSpriteText ? "AlmostThere" : "AlmostThereText"), 22);
        if (!mAlmostThere)
            return;
        mAlmostThere->SetText(Localized("Anim_AlmostThere"));
    }
    const TPoint centre = GetFrameCentre();
    mAlmostThere->SetPosition(centre.x, centre.y - kTextRise);
    mAlmostThere->SetLetterWidth(kShownLetterWidth);
    mAlmostThere->Play();
}

void wndCorvalo::StopAlmostThere() {
    // Stopping puts it past its last part, so IsUnfinished reports it ended and the held pop-ups
    // start moving again.
    if (mAlmostThere)
        mAlmostThere->Stop();
}

// ---- freeze, logo flash, tiles completed ---------------------------------------

void wndCorvalo::StartFreeze() {
    // The snow columns are built once. Building stops at the first column whose file fails to
    // load, which leaves that column and all later ones empty.
    if (!mSnow[0]) {
        for (int i = 0; i < kSnow; ++i) {
            auto snow = std::make_unique<vlkParticleFx>();
            if (!snow->LoadParticlePath(TString(kSnowPath))) {
                LogMissing(std::string("the snow \"") + kSnowPath +
                           "\" does not load; it is left out");
                break;
            }
            snow->MirrorEmitters();
            // The first column sits at x 180. Column i sits near 180 + 80 × i with a jitter of up
            // to 30 either way: for i = 2 and a draw of 45 it sits at 180 + 160 − 15 = 325.
            const float x =
                i == 0 ? 180.0f : static_cast<float>(180 + 80 * i - (RandomInRange(0, 60) - 30));
            snow->SetOffset(x, 735.0f, 0.0f);
            mSnow[i] = std::move(snow);
        }
    }
    for (auto& snow : mSnow) {
        if (!snow)
            continue;
        snow->SetEmissionStopped(false);
        snow->SetActive(true);
        snow->SetVisible(true);
        snow->Start();
        // Each column is advanced by a random amount from 0 to 3000, so snow is already falling
        // and the columns are out of step.
        snow->Update(static_cast<uint32_t>(RandomBelow(3001)));
    }
    // The freeze and unfreeze scenes are each built once, hidden and disabled, at the same place.
    for (auto* made : {&mFreeze, &mUnfreeze}) {
        if (*made)
            continue;
        const bool freeze = made == &mFreeze;
        *made = MakeCutscene(EffectFile(freeze ? "Freeze" : "Unfreeze"), "freeze scene");
        if (*made) {
            (*made)->SetPosition(137.0f, 707.0f);
            (*made)->SetVisible(false);
            (*made)->SetEnabled(false);
        }
    }
    if (mUnfreeze)
        mUnfreeze->SetVisible(false);
    if (mFreeze) {
        mFreeze->SetEnabled(true);
        mFreeze->SetVisible(true);
        // Objects are hidden before playing, so the scene shows only what its keyframes reveal.
        mFreeze->HideAllObjects();
        mFreeze->Play();
    }
}

void wndCorvalo::EndFreeze() {
    if (mSnow[0]) {
        for (auto& snow : mSnow) {
            if (!snow)
                continue;
            snow->SetEmissionStopped(true);
            // Emission stops and each column is advanced by 5000 at once, so the flakes already
            // falling move that far on without new ones.
            snow->Update(5000);
        }
    }
    if (mFreeze)
        mFreeze->SetVisible(false);
    // The unfreeze scene is built here only if StartFreeze never built it, at the same place.
    if (!mUnfreeze) {
        mUnfreeze = MakeCutscene(EffectFile("Unfreeze"), "freeze scene");
        if (mUnfreeze)
            mUnfreeze->SetPosition(137.0f, 707.0f);
    }
    if (mUnfreeze) {
        mUnfreeze->SetEnabled(true);
        mUnfreeze->SetVisible(true);
        mUnfreeze->HideAllObjects();
        mUnfreeze->Play();
    }
}

// Hides the snow and both scenes at once without playing the unfreeze.
void wndCorvalo::ClearFreeze() {
    for (auto& snow : mSnow) {
        if (snow) {
            snow->SetActive(false);
            snow->SetVisible(false);
        }
    }
    for (vlkCutscene* scene : {mFreeze.get(), mUnfreeze.get()}) {
        if (scene) {
            scene->SetEnabled(false);
            scene->SetVisible(false);
        }
    }
}

void wndCorvalo::ShowLogoFlash() {
    // Built once, together with its two particle systems. While the flash fails to load, this
    // block runs again on each call and remakes both particle systems.
    if (!mLogoFlash) {
        mLogoFlash = MakeCutscene(EffectFile("HUDLogo"), "logo flash");
        if (mLogoFlash) {
            mLogoFlash->SetPosition(0.0f, 0.0f);
            mLogoFlash->SetEnabled(false);
            mLogoFlash->SetVisible(false);
        }
        mRayOfLight = MakeParticles("RayOfLight", 512.0f, 300.0f, 0.0f);
        mLogoParticles = MakeParticles("LogoCorvalo", 512.0f, 30.0f, 0.0f);
    }
    if (mLogoFlash) {
        mLogoFlash->SetEnabled(true);
        mLogoFlash->SetVisible(true);
        mLogoFlash->HideAllObjects();
        mLogoFlash->Play();
    }
    // Both systems restart with each flash. UpdateEffects hides them again when the flash
    // finishes.
    for (TParticleSystem* system : {mRayOfLight.get(), mLogoParticles.get()}) {
        if (system) {
            system->SetActive(true);
            system->SetVisible(true);
            system->Restart();
        }
    }
}

// Stops the gameplay music, then restarts the same particle burst on every call.
void wndCorvalo::ShowTilesCompleted() {
    StopGameplayMusic();
    if (!mTilesCompleted)
        mTilesCompleted = MakeParticles("Tilescompleted", 125.0f, 130.0f, 0.0f);
    if (mTilesCompleted)
        mTilesCompleted->Restart();
}

void wndCorvalo::PlayGameplayMusic() {
    PlaySound(TString("gameplay_song"), true);
}

void wndCorvalo::StopGameplayMusic() {
    StopSound(TString("gameplay_song"));
}

// ---- clips -------------------------------------------------------------------

void wndCorvalo::ShowCircle(bool show) {
    // The clip is built once at a fixed place and scale 1.5. If it fails, this call does nothing.
    if (!mCircle) {
        mCircle = MakeClip("Circle");
        if (!mCircle)
            return;
        mCircle->SetPosition(122.0f, 135.0f);
        mCircle->SetScale(1.5f);
    }
    // Hiding does not stop its animation; each show plays "DoAnim" again.
    mCircle->SetVisible(show);
    if (show)
        mCircle->PlayAnimation(TString("DoAnim"));
}

// Turning off hides the glow and stops the looping warning sound. Turning on plays that sound even
// when the glow cannot be shown.
void wndCorvalo::SetBoardWarning(bool on) {
    if (!on) {
        if (mWarning)
            mWarning->SetVisible(false);
        StopSound(TString("warning"));
        return;
    }
    if (!mWarning)
        mWarning = MakeClip("Frame");
    if (mWarning) {
        mWarning->SetScale(1.0f);
        const TWindow* panel = FindChild(TString("btmCorvalo"), true);
        const TWindow* frame = VisibleFrame();
        // When no board frame is visible, the first named frame is used.
        if (!frame)
            frame = FindChild(TString(kFrameNames[0]), true);
        const float width = mWarning->GetWidth();
        const float height = mWarning->GetHeight();
        if (!panel || !frame || width <= 0.0f || height <= 0.0f) {
            LogMissing("the warning frame has no bottom panel, board frame or picture size "
                       "to be placed by; it is not shown");
            mWarning->SetVisible(false);
        } else {
            // The glow covers the board frame that shows, edge to edge: the
            // frames are not all of the glow picture's proportions.
            const TRect& p = panel->GetRect();
            const TRect& f = frame->GetRect();
            // The frame's rect is offset by the bottom panel's left and top to place the glow.
            mWarning->SetPosition(static_cast<float>(f.left + p.left),
                                  static_cast<float>(f.top + p.top));
            // Each axis is scaled on its own: a 600 × 700 frame over a 300 × 350 picture gives
            // scales of 2 and 2.
            mWarning->SetScaleX(static_cast<float>(frame->GetWidth()) / width);
            mWarning->SetScaleY(static_cast<float>(frame->GetHeight()) / height);
            mWarning->SetVisible(true);
            mWarning->PlayAnimation(TString("DoAnim"));
        }
    }
    PlaySound(TString("warning"), true);
}

void wndCorvalo::ShowLives(int lives) {
    // Only 0, 1 or 2 lives remaining are handled; any other count changes nothing.
    if (lives < 0 || lives > 2)
        return;
    // Hides every heart numbered above the lives left: with 1 life, hearts 3 and 2 are hidden.
    for (int heart = 3; heart > lives; --heart)
        SetChildVisible(this, TString::Format("bmpHeart%d", heart), false, -1);
    // The heart numbered lives + 1 is the one just lost, and the loss clip plays at its screen
    // corner.
    const TWindow* lost = FindChild(TString::Format("bmpHeart%d", lives + 1), true);
    if (!lost)
        return;
    if (!mHeartLoss)
        mHeartLoss = MakeClip("HeartL");
    if (!mHeartLoss)
        return;
    const TRect at = lost->GetScreenRect();
    mHeartLoss->SetPosition(static_cast<float>(at.left), static_cast<float>(at.top));
    mHeartLoss->SetVisible(true);
    mHeartLoss->PlayAnimation(TString("DoAnim"));
}

// ---- ambient particles -------------------------------------------------------

void wndCorvalo::SetAmbientTheme() {
    // Built once at the window centre with z 1. Later calls only retheme and restart it.
    if (!mAmbient) {
        mAmbient = MakeParticles("Flower", static_cast<float>(GetWidth()) / 2.0f,
                                 static_cast<float>(GetHeight()) / 2.0f, 1.0f);
        if (!mAmbient)
            return;
    }
    const char* theme = nullptr;
    // Outside quest style the theme comes from the user's level, or level 1 when there is no user.
    // In quest style it comes from the current map node, and no theme is set when there is no
    // node.
    if (LowerGlobal("gGameStyle") != TString("quest")) {
        auto* game = dynamic_cast<gmCorvalo*>(mGame);
        const dtUserState* user = game ? game->GetUser() : nullptr;
        theme = ThemeName(GetQuickBackground(user ? user->level : 1).theme);
    } else {
        const QuestMap* map = GetLevelServices().questMap;
        if (map && map->HasCurrentNode())
            theme = QuestThemeName(map->GetCurrentNodeLevel());
    }
    if (theme) {
        const TString texture = EffectFile(theme);
        // Only the first emitter gets the theme texture, and only when the effect list names one.
        TParticleEmitter* first = mAmbient->GetEmitter(0);
        if (!texture.IsEmpty() && first)
            first->SetTexture(texture);
    }
    mAmbient->Restart();
    // Advanced by a random amount from 6000 to 12000, so the screen opens already filled with
    // particles.
    mAmbient->Update(static_cast<uint32_t>(6000 + RandomBelow(6001)));
}
