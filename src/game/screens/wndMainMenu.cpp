/*
 * Runs the main menu screen. The constructor starts the opening curtain and the menu music.
 * PostInit builds the avatar figure, reads the four avatar positions from the window style, binds
 * the script functions, starts the title-card particles, shows the current player and schedules a
 * periodic animation. Each OnAnimate turns the animator's clock into an elapsed time for Step,
 * which freezes while the application is inactive, alternates the figure between greeting and a
 * random standing wait, and advances the curtains and title card. OnBeforeFrame then picks the
 * areas to redraw; Draw paints the scene and DrawOverlay paints the curtains above it.
 */
#include "game/screens/wndMainMenu.h"

#include "framework/app/TApplication.h"
#include "framework/core/math/TMatrix.h"
#include "framework/graphics/TGraphics.h"
#include "framework/host/TSimpleHttp.h"
#include "framework/script/animation/TAnimatedSprite.h"
#include "framework/script/wrappers/TLuaObjectWrapper.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/script/TScriptBinding.h"
#include "framework/ui/script/TWindowScript.h"
#include "framework/ui/widgets/TText.h"
#include "framework/ui/window/TWindowAnim.h"
#include "framework/ui/window/TWindowStyle.h"
#include "game/screens/PlayerRecord.h"
#include "game/screens/ScreenCurtain.h"
#include "velk/assets/MenuMusic.h"
#include "velk/assets/TAssetLists.h"
#include "velk/container/TDraw2dScope.h"
#include "velk/display/vlkClip.h"
#include "velk/display/vlkSprite.h"
#include "velk/game/FxMap.h"
#include "velk/game/GameTuning.h"
#include "velk/game/vlkGameLevel.h"
#include "velk/globals/GameGlobals.h"
#include "velk/particles/TParticleSystem.h"
#include "velk/settings/vlkGameSettings.h"

#include <cstdlib>
#include <new>

namespace {

// Period asked of the window animator in PostInit. Step still works from the measured clock
// difference, not from this constant.
constexpr uint32_t kFrameMs = 16;
constexpr const char* kClosingFile = "anim/curtainsclose.xml";
constexpr const char* kOpeningFile = "anim/curtainsopen.xml";
// Style table names indexed by avatar code: position i is the one GetAvatarPosition returns for
// avatar i, so the order must follow the codes that AvatarNameOfCode maps.
constexpr const char* kPositionTables[wndMainMenu::kAvatarCount] = {"avatar_boy", "avatar_girl",
                                                                    "avatar_dog", "avatar_cat"};
// Fixed screen point for the title-card particles, independent of the window size, unlike the
// background, which is centred on the window.
constexpr float kTitleCardX = 512.0f;
constexpr float kTitleCardY = 384.0f;

// |random| mod n, as the game's random draws are taken.
int32_t RandomBelow(int32_t n) {
    // Falls back to std::rand when there is no application object.
    TApplication* application = TApplication::Get();
    // The draw is reinterpreted as signed 32-bit and widened to 64 bits, so negating it cannot
    // overflow; e.g. a draw of 0xFFFFFFFF becomes -1, whose magnitude 1 gives 1 % n.
    const int64_t value = static_cast<int32_t>(application ? application->Random()
                                                           : static_cast<uint32_t>(std::rand()));
    // The result lies in 0..n-1 for positive n, and n must not be zero; with n = 5000, a draw of
    // -7321 gives 7321 % 5000 = 2321.
    return static_cast<int32_t>((value < 0 ? -value : value) % n);
}

} // namespace

// Serves as both the creator and the class id (see GetCreator and GetClassId); returns null
// instead of throwing when allocation fails.
TWindow* wndMainMenu::Create() {
    return new (std::nothrow) wndMainMenu();
}

// The opening curtain starts before the window has its style, and its DisableAllButtons() call
// holds the buttons until Step sees the curtain finish and runs EnableAllButtons().
wndMainMenu::wndMainMenu() {
    OpenCurtains();
    // mBackground is always created here, even with a null texture, because PostInit and Draw
    // dereference it without a check.
    mBackground = std::make_unique<vlkSprite>(
        gAssetLists ? gAssetLists->GetTexture(TString("Background")) : nullptr);
    mPaused = 0;
    PlayMainMenuMusic();
}

wndMainMenu::~wndMainMenu() = default;

// Builds "anim_avatar_" + the avatar code's name + "_stand" or "_greeting". An out-of-range
// avatar, or the kNoFigure state, gives an empty string, which SetAvatarAnimation and ShowFigure
// treat as nothing to show.
TString wndMainMenu::AvatarAnimationName(int32_t avatar, int32_t state) {
    if (avatar < 0 || avatar >= kAvatarCount || (state != kStanding && state != kGreeting))
        return TString();
    return TString("anim_avatar_") + TString(AvatarNameOfCode(avatar)) + TString("_") +
           TString(state == kStanding ? "stand" : "greeting");
}

// Positions start as zero vectors and stay so for any avatar whose style table is missing.
TVec2 wndMainMenu::GetAvatarPosition(int32_t avatar) const {
    if (avatar < 0 || avatar >= kAvatarCount)
        return TVec2{};
    return mAvatarPositions[static_cast<size_t>(avatar)];
}

// Order matters: the base PostInit comes first, and the figure and avatar positions must be in
// place before UpdateData, which plays the greeting at the avatar's position. The background is
// centred using the window size after the base init.
void wndMainMenu::PostInit(TWindowStyle& style) {
    // 1.
    TWindow::PostInit(style);
    // 2.
    mFigure = std::make_unique<vlkClip>();
    // The figure's sprite takes the window animator's clock when an animator exists.
    if (TWindowAnim* animator = GetAnimator())
        mFigure->GetAnimatedSprite()->SetClock(animator->GetClock());
    // 3.
    for (int32_t i = 0; i < kAvatarCount; ++i)
        ReadAvatarPosition(i, style);
    // 4.
    RegisterScriptFunctions();
    // 5.
    mBackground->SetPosition(static_cast<float>(GetWidth()) / 2.0f,
                             static_cast<float>(GetHeight()) / 2.0f);
    // 6.
    StartTitleCard();
    // 7.
    UpdateData();
    // 8.
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->SetAbortDraw(false);
    // mLastTime is read right after scheduling, so the first Step sees only the time since
    // PostInit, not the clock's full count.
    ScheduleAnimation(kFrameMs, true, true, false);
    mLastTime = WindowAnimatorTime(*this);
}

// Each binding passes this window, so script calls reach this instance; without a window manager
// or script, nothing is registered.
void wndMainMenu::RegisterScriptFunctions() {
    TWindowManager* manager = TWindowManager::Instance();
    TScript* script = manager ? manager->GetScript() : nullptr;
    if (!script)
        return;
    BindScriptFunction(*script, "gfn_clearPlayerFirstTime", this,
                       &wndMainMenu::ClearPlayerFirstTime);
    BindScriptFunction(*script, "gfn_isPlayerFirstTime", this, &wndMainMenu::IsPlayerFirstTime);
    BindScriptFunction(*script, "gfn_animClose", this, &wndMainMenu::CloseCurtains);
    BindScriptFunction(*script, "gfn_animOpen", this, &wndMainMenu::OpenCurtains);
    BindScriptFunction(*script, "gfn_updateData", this, &wndMainMenu::UpdateData);
    BindScriptFunction(*script, "gfn_post", this, &wndMainMenu::Post);
    BindScriptFunction(*script, "gfn_panelClosed", this, &wndMainMenu::OnPanelClosed);
}

// A style without the table keeps the previous, initially zero, position; missing x or y keys read
// as 0.
void wndMainMenu::ReadAvatarPosition(int32_t index, TWindowStyle& style) {
    if (index < 0 || index >= kAvatarCount)
        return;
    std::unique_ptr<TLuaTable> table(style.GetTable(kPositionTables[index]));
    if (!table)
        return;
    mAvatarPositions[static_cast<size_t>(index)] =
        TVec2{static_cast<float>(table->GetNumber("x", 0.0)),
              static_cast<float>(table->GetNumber("y", 0.0))};
}

// If the effect file fails to load, mTitleCard stays null, and Step, OnBeforeFrame and Draw skip
// the title card.
void wndMainMenu::StartTitleCard() {
    auto card = std::make_unique<TParticleSystem>();
    if (!card->LoadParticleSystem(GetFxPath(TString("Titlecard"))))
        return;
    card->Mirror();
    card->SetPosition(kTitleCardX, kTitleCardY, 0.0f);
    card->SetActive(true);
    card->Restart();
    mTitleCard = std::move(card);
}

// The buttons are disabled before the curtain plays; Step resets the curtain when its Update
// reports the end and then runs closeMainMenu(). A second call while it runs calls Play on the
// same object again.
void wndMainMenu::CloseCurtains() {
    RunLuaString(TString("DisableAllButtons()"));
    if (!mClosing)
        mClosing = std::make_unique<ScreenCurtain>(TString(kClosingFile));
    mClosing->Play();
}

// Same as CloseCurtains, but on the end Step re-enables the buttons and logs that the menu takes
// clicks.
void wndMainMenu::OpenCurtains() {
    RunLuaString(TString("DisableAllButtons()"));
    if (!mOpening)
        mOpening = std::make_unique<ScreenCurtain>(TString(kOpeningFile));
    mOpening->Play();
}

// Searches children down to depth 3 for the name label and sets the text only if the child really
// is a TText. The avatar is re-read and the greeting forced, so it restarts even if the figure was
// already greeting.
void wndMainMenu::UpdateData() {
    TWindow* label = FindChild(TString("lblUserName"), int32_t{3});
    if (label && label->IsKindOf(TText::GetClassId()) && gGameSettings)
        static_cast<TText*>(label)->SetText(gGameSettings->GetCurrentUserName());
    mAvatar = GetCurrentUserAvatar();
    SetAvatarAnimation(kGreeting, true);
}

void wndMainMenu::Post() {
    // The request object lives for the call and sends nothing: the page
    // opens in the player's browser.
    TSimpleHttp request;
    // Without an application object nothing is opened.
    if (TApplication* application = TApplication::Get())
        application->OpenUrl(gGameTuning.game.facebook);
}

// Forwards to the global function of the same name; the :: prefix keeps the call from recursing
// into this member.
bool wndMainMenu::IsPlayerFirstTime() {
    return ::IsPlayerFirstTime();
}

void wndMainMenu::ClearPlayerFirstTime() {
    ::ClearPlayerFirstTime();
}

// force bypasses only the same-state check; UpdateData uses it so that a changed player's figure
// starts its greeting again.
void wndMainMenu::SetAvatarAnimation(int32_t state, bool force) {
    if ((state == mAvatarState && !force) || !mFigure)
        return;
    if (AvatarAnimationName(mAvatar, state).IsEmpty())
        return;
    ShowFigure(state);
}

// mAvatarState changes only once a valid name exists, so an invalid avatar leaves the previous
// state and animation in place. The figure is moved to the avatar's style position on each call.
void wndMainMenu::ShowFigure(int32_t state) {
    const TString name = AvatarAnimationName(mAvatar, state);
    if (name.IsEmpty() || !mFigure)
        return;
    mAvatarState = state;
    mFigure->SetAnimationAndPlay(gAssetLists ? gAssetLists->GetAnimatedTexture(name) : nullptr);
    const TVec2 at = GetAvatarPosition(mAvatar);
    mFigure->SetPosition(at.x, at.y);
}

// Unsigned subtraction keeps the elapsed time right across a clock wraparound; e.g. last
// 0xFFFFFFF0 and now 0x10 give 0x20 = 32 ms.
bool wndMainMenu::OnAnimate() {
    const uint32_t now = WindowAnimatorTime(*this);
    Step(now - mLastTime);
    mLastTime = now;
    return true;
}

// elapsedMs drives the stand countdown, curtains and title card; the end of a greeting is read
// from the sprite, not from time.
void wndMainMenu::Step(uint32_t elapsedMs) {
    TAnimatedSprite* sprite = mFigure ? mFigure->GetAnimatedSprite().get() : nullptr;
    // 2. An inactive application: everything stands still.
    if (GetGameStateValue(TString("WindowActivated")) == TString("0")) {
        if (sprite)
            sprite->StopScript();
        // Windows are invalidated only on the first inactive step, so the stopped frame is drawn
        // once; the early return also freezes the curtains and title card.
        if (!mPaused)
            InvalidateWindows();
        mPaused = 1;
        return;
    }
    // 3.
    if (mPaused) {
        // On reactivation the figure's animation restarts with "DoAnim", since its script was
        // stopped.
        mPaused = 0;
        if (mFigure)
            mFigure->PlayAnimation(TString("DoAnim"));
    }
    // A greeting that has finished playing switches to standing with a random wait; when the wait
    // runs out, the figure greets again.
    if (mAvatarState == kGreeting) {
        if (sprite && !sprite->IsPlaying(0)) {
            // kStandMinMs + RandomBelow(kStandSpreadMs) spans 5000..9999 ms; e.g. a draw of 2321
            // gives 7321 ms of standing.
            mStandTimeLeft = kStandMinMs + RandomBelow(kStandSpreadMs);
            ShowFigure(kStanding);
        }
    } else if (mAvatarState == kStanding) {
        // Counts down by the real elapsed time; e.g. 7321 ms at 16 ms steps runs out after 458
        // steps.
        mStandTimeLeft -= static_cast<int32_t>(elapsedMs);
        if (mStandTimeLeft <= 0)
            ShowFigure(kGreeting);
    }
    // 4.
    if (mClosing && mClosing->Update(elapsedMs)) {
        mClosing.reset();
        RunLuaString(TString("closeMainMenu()"));
    }
    if (mOpening && mOpening->Update(elapsedMs)) {
        mOpening.reset();
        RunLuaString(TString("EnableAllButtons()"));
        LogTakesClicks(*this);
    }
    if (mTitleCard) {
        mTitleCard->Update(elapsedMs);
        // Tells OnBeforeFrame the card stepped, since particles can change look without their
        // boxes moving.
        mParticlesMoved = 1;
    }
    // 5. What changed is found before the frame (OnBeforeFrame).
}

void wndMainMenu::OnPanelClosed() {
    // After a curtain, the curtain's end says so.
    if (!mOpening && !mClosing)
        LogTakesClicks(*this);
}

void wndMainMenu::OnBeforeFrame() {
    // A curtain covers the screen while it moves, and the screen it leaves
    // is drawn whole once.
    const uint8_t curtain = mClosing || mOpening ? 1 : 0;
    if (curtain || mCurtainShown)
        InvalidateWindows();
    mCurtainShown = curtain;
    const TRect screen = GetScreenRect();
    const TPoint offset(screen.left, screen.top);
    mFigureWatch.Check({mFigure.get()}, offset);
    // The particles, each where the last frame drew it and where the next
    // one draws it (the window's drawing starts from the identity world).
    // A particle may fade where it stands: every step of the card draws
    // them again.
    std::vector<TRect> boxes;
    if (mTitleCard && mTitleCard->IsActive() && mTitleCard->IsVisible())
        mTitleCard->AddDrawnBounds(TMat4(), boxes);
    // Passes whether the card stepped since the last frame, then clears the flag so that the next
    // frame sees only newer steps.
    mParticleWatch.Check(std::move(boxes), offset, mParticlesMoved != 0);
    mParticlesMoved = 0;
}

// The base window is drawn first, then the background, title card and figure in one 2D scope, so
// the figure lies over the particles.
void wndMainMenu::Draw() {
    TWindow::Draw();
    TGraphics* graphics = TGraphics::Get();
    if (!graphics)
        return;
    TDraw2dScope scope(graphics->Begin2d());
    mBackground->Draw();
    if (mTitleCard)
        mTitleCard->Draw();
    if (mFigure)
        mFigure->Draw();
}

// Curtains are drawn after the base overlay, so they cover the child windows too; with no curtain
// active nothing more is drawn.
void wndMainMenu::DrawOverlay() {
    TWindow::DrawOverlay();
    if (!mClosing && !mOpening)
        return;
    TGraphics* graphics = TGraphics::Get();
    if (!graphics)
        return;
    TDraw2dScope scope(graphics->Begin2d());
    if (mClosing)
        mClosing->Draw();
    if (mOpening)
        mOpening->Draw();
}
