/*
 * Runs the quick play screen. PostInit locks each mode panel's medium and hard difficulties from
 * the current player's completed-difficulty bits, reads the tip places from the style's
 * "ToolTip_Position", hides the tip and starts the opening curtain on a 16 ms animation. Each
 * OnAnimate turns the animator clock into an elapsed time for Step, which advances the curtain or,
 * while none ends, refreshes the tip from the hovered difficulty button or locked plate. Back and
 * Play only set a closing state and start the closing curtain; OnCurtainFinished then acts on that
 * state, and DrawOverlay draws the curtain over the screen while it exists.
 */
#include "game/screens/wndQuickPlay.h"

#include "framework/graphics/TGraphics.h"
#include "framework/script/wrappers/TLuaObjectWrapper.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/script/TScriptBinding.h"
#include "framework/ui/script/TWindowScript.h"
#include "framework/ui/widgets/TButton.h"
#include "framework/ui/widgets/TImage.h"
#include "framework/ui/widgets/TText.h"
#include "framework/ui/window/TWindowStyle.h"
#include "game/board/GetLocalizedString.h"
#include "game/screens/ScreenCurtain.h"
#include "game/screens/clsPanelModeGame.h"
#include "velk/assets/MenuMusic.h"
#include "velk/container/TDraw2dScope.h"
#include "velk/container/WindowVisibility.h"
#include "velk/globals/GameGlobals.h"
#include "velk/settings/vlkGameSettings.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

// A tip index is base plus the difficulty (0 easy, 1 medium, 2 hard), so Rome's hard button is 9 +
// 2 = 11. The same index picks the tip's place in mToolTipPositions.
const wndQuickPlay::ModePanel wndQuickPlay::kPanels[5] = {
    {"PanelClassic",
     0,
     "UserDiffClassic",
     {"UserHighScoreClassicSmall", "UserHighScoreClassicMedium", "UserHighScoreClassicLarge"},
     "quick_goal_classic"},
    {"PanelBlitz",
     3,
     "UserDiffBlitz",
     {"UserHighScoreBlitzSmall", "UserHighScoreBlitzMedium", "UserHighScoreBlitzLarge"},
     "quick_goal_blitz"},
    {"PanelStrategy",
     6,
     "UserDiffStrategy",
     {"UserHighScoreStrategySmall", "UserHighScoreStrategyMedium", "UserHighScoreStrategyLarge"},
     "quick_goal_strategy"},
    {"PanelCradleRome",
     9,
     "UserDiffCradle",
     {"UserHighScoreRomeSmall", "UserHighScoreRomeMedium", "UserHighScoreRomeLarge"},
     "quick_goal_rome"},
    {"PanelJoker",
     12,
     "UserDiffJoker",
     {"UserHighScoreJokerSmall", "UserHighScoreJokerMedium", "UserHighScoreJokerLarge"},
     "quick_goal_joker"},
};

const char* const wndQuickPlay::kBestLabel = "quick_best";
const char* const wndQuickPlay::kLockedLabel = "quick_tip_locked";
// Indexed by the difficulty (index % 3); the missing easy entry gives the locked tip an empty
// third line.
const char* const wndQuickPlay::kDifficultyLabels[3] = {"quick_easy", "quick_medium", "quick_hard"};
// Easy is always open.
const char* const wndQuickPlay::kOpensLabels[3] = {nullptr, "quick_tip_opens_medium",
                                                   "quick_tip_opens_hard"};

namespace {

constexpr uint32_t kFrameMs = 16;
// The panels are set up in this order (indexes into kPanels).
constexpr int kSetupOrder[] = {1, 0, 3, 4, 2};
// A set bit opens that difficulty: bits 6 open medium and hard, bits 2 only medium, and 0 leaves
// both locked.
constexpr int32_t kMediumBit = 2;
constexpr int32_t kHardBit = 4;

// A value of the current player's record, 0 without one.
int32_t PlayerValue(const char* key) {
    // Without settings every difficulty beyond easy stays locked and every best score reads 0.
    if (!gGameSettings)
        return 0;
    return gGameSettings->GetUserInt(TString(key), 0, gGameSettings->GetCurrentUserIndex());
}

// The tip's text of that name, when the tip has one.
void SetTipText(TWindow& tip, const char* name, const TString& text) {
    TWindow* child = tip.FindChild(TString(name), int32_t{-1});
    if (child && child->IsKindOf(TText::GetClassId()))
        static_cast<TText*>(child)->SetText(text);
}

} // namespace

TWindow* wndQuickPlay::Create() {
    // Gives null instead of throwing when the allocation fails.
    return new (std::nothrow) wndQuickPlay();
}

wndQuickPlay::wndQuickPlay() {
    GameStyleCode = 2;
    TWindowManager* manager = TWindowManager::Instance();
    // Without a manager or script the two functions are not bound, so the script's Back and Play
    // buttons reach nothing here.
    if (TScript* script = manager ? manager->GetScript() : nullptr) {
        BindScriptFunction(*script, "gfn_onQuickPlayButton_Back", this, &wndQuickPlay::OnBack);
        BindScriptFunction(*script, "gfn_onQuickPlayButton_Play", this, &wndQuickPlay::OnPlay);
    }
    PlayMainMenuMusic();
}

wndQuickPlay::~wndQuickPlay() = default;

clsPanelModeGame* wndQuickPlay::FindPanel(const char* name) const {
    TWindow* panel = FindChild(TString(name), int32_t{-1});
    return panel && panel->IsKindOf(clsPanelModeGame::GetClassId())
               ? static_cast<clsPanelModeGame*>(panel)
               : nullptr;
}

void wndQuickPlay::PostInit(TWindowStyle& style) {
    TWindow::PostInit(style);
    // 1.
    for (int index : kSetupOrder)
        SetupModePanel(kPanels[index].name, PlayerValue(kPanels[index].unlockKey));
    // 2. A flat list x1, y1, x2, y2, ...
    if (std::unique_ptr<TLuaTable> list{style.GetTable("ToolTip_Position")}) {
        // NaN is the default so the loop can tell a missing x from a real 0. For {100, 50, 200,
        // 60} the loop adds (100, 50) and (200, 60), then stops at index 5. An odd count such as
        // {100, 50, 200} gives (200, 0) last, since a missing y reads as 0.
        const double missing = std::numeric_limits<double>::quiet_NaN();
        for (int k = 1;; k += 2) {
            const double x = list->GetNumberAtIndex(k, missing);
            if (std::isnan(x))
                break;
            mToolTipPositions.emplace_back(
                static_cast<int32_t>(x), static_cast<int32_t>(list->GetNumberAtIndex(k + 1, 0.0)));
        }
    }
    // 3.
    SetChildVisible(this, TString("gpxToolTip"), false, 1);
    // 4.
    StartCurtain();
    // 5.
    mLastTime = WindowAnimatorTime(*this);
    // The clock reading taken just above seeds mLastTime, so the first OnAnimate counts its
    // elapsed time from PostInit rather than from the clock's zero.
    ScheduleAnimation(kFrameMs, true, true, false);
}

void wndQuickPlay::SetupModePanel(const char* name, int32_t bits) {
    clsPanelModeGame* panel = FindPanel(name);
    if (!panel)
        return;
    // Easy is opened unconditionally, whatever the bits say.
    panel->SetDifficultyLocked(0, false, false);
    panel->SetDifficultyLocked(1, (bits & kMediumBit) == 0, false);
    panel->SetDifficultyLocked(2, (bits & kHardBit) == 0, false);
}

void wndQuickPlay::StartCurtain() {
    // A second call while a curtain plays does nothing, and a running screen has no curtain left
    // to open.
    if (mCurtain || mCurtainState == kRunning)
        return;
    // Buttons stay disabled for the whole curtain; only the end of the opening curtain enables
    // them again.
    RunLuaString(TString("DisableAllButtons()"));
    // Only kOpening picks the opening animation; both closing states play the closing one.
    mCurtain = std::make_unique<ScreenCurtain>(
        TString(mCurtainState == kOpening ? "anim/curtainsopen.xml" : "anim/curtainsclose.xml"));
    mCurtain->Play();
}

void wndQuickPlay::OnBack() {
    // The closing curtain cannot start while the opening one still plays:
    // its end would run the opening's course.
    if (mCurtain)
        return;
    mCurtainState = kClosingToBack;
    StartCurtain();
}

void wndQuickPlay::OnPlay() {
    // Play counts only on the running screen with no curtain, so a press during the opening
    // curtain is dropped.
    if (mCurtainState != kRunning || mCurtain)
        return;
    mCurtainState = kClosingToPlay;
    StartCurtain();
}

bool wndQuickPlay::OnAnimate() {
    const uint32_t now = WindowAnimatorTime(*this);
    // Unsigned subtraction keeps the result right across the clock's wrap: a last reading of
    // 0xFFFFFFF0 and a new one of 0x10 give 32.
    const uint32_t elapsed = now - mLastTime;
    mLastTime = now;
    Step(elapsed);
    return true;
}

void wndQuickPlay::Step(uint32_t elapsedMs) {
    // 1. What changed is found before the frame (OnBeforeFrame).
    // 2.
    if (mCurtain && mCurtain->Update(elapsedMs)) {
        OnCurtainFinished();
        return;
    }
    // 3. and 4.
    UpdateToolTip();
}

void wndQuickPlay::OnBeforeFrame() {
    const uint8_t curtain = mCurtain ? 1 : 0;
    // The whole screen is invalidated while a curtain exists and once more at the first frame
    // without one, so the curtain's last picture gets painted over.
    if (curtain || mCurtainShown)
        InvalidateWindows();
    mCurtainShown = curtain;
}

void wndQuickPlay::UpdateToolTip() {
    bool noneHovered = true;
    for (const ModePanel& mode : kPanels) {
        clsPanelModeGame* panel = FindPanel(mode.name);
        if (!panel)
            continue;
        // Checks each panel's buttons "btnDifficulty1" to "btnDifficulty3"; if several report
        // rollover, the last one found sets the tip.
        for (int32_t d = 0; d < 3; ++d) {
            char name[32];
            std::snprintf(name, sizeof name, "btnDifficulty%d", d + 1);
            TWindow* child = panel->FindChild(TString(name), int32_t{-1});
            if (!child || !child->IsKindOf(TButton::GetClassId()) ||
                static_cast<TButton*>(child)->GetState() != TButton::kRollover)
                continue;
            noneHovered = false;
            // The value line is the player's best score for that mode and board size, printed as a
            // decimal.
            ShowTip(mode.base + d, GetLocalizedString(TString(kBestLabel)),
                    TString::Format("%d", PlayerValue(mode.scoreKeys[d])),
                    GetLocalizedString(TString(mode.goalLabel)));
        }
    }
    // A locked difficulty shows its plate in the button's place: the tip
    // then names it and says what opens it.
    if (noneHovered) {
        const int32_t locked = LockedPlateUnderPointer();
        if (locked != kNoTip) {
            noneHovered = false;
            // Bases are multiples of 3, so the remainder is the difficulty: index 10 is Blitz
            // medium and names "quick_tip_opens_medium".
            const int32_t d = locked % 3;
            ShowTip(locked, GetLocalizedString(TString(kLockedLabel)),
                    GetLocalizedString(TString(kDifficultyLabels[d])),
                    kOpensLabels[d] ? GetLocalizedString(TString(kOpensLabels[d])) : TString());
        }
    }
    if (noneHovered) {
        // Resetting the index lets the next ShowTip fill and place the tip again, even for the
        // index it showed before.
        mToolTipIndex = kNoTip;
        TWindow* tip = FindChild(TString("gpxToolTip"), int32_t{-1});
        if (tip && tip->IsVisible())
            SetWindowVisible(tip, false);
    }
}

void wndQuickPlay::ShowTip(int32_t index, const TString& title, const TString& value,
                           const TString& line) {
    // Repeating the same index changes no text or place and leaves the change count as it is.
    if (mToolTipIndex == index)
        return;
    mToolTipIndex = index;
    TWindow* tip = FindChild(TString("gpxToolTip"), int32_t{-1});
    if (!tip)
        return;
    SetTipText(*tip, "lblBest", title);
    SetTipText(*tip, "txtScore", value);
    SetTipText(*tip, "txtGoal", line);
    // An index without a point keeps the tip where it is.
    if (index < static_cast<int32_t>(mToolTipPositions.size())) {
        const TPoint at = mToolTipPositions[static_cast<size_t>(index)];
        tip->SetPosition(at.x, at.y);
    }
    SetWindowVisible(tip, true);
    ++mToolTipChanges;
}

int32_t wndQuickPlay::LockedPlateUnderPointer() const {
    const TWindowManager* manager = TWindowManager::Instance();
    const TWindow* hover = manager ? manager->GetHoverWindow() : nullptr;
    // With no manager or no hovered window, no plate can be under the pointer.
    if (!hover)
        return kNoTip;
    for (const ModePanel& mode : kPanels) {
        const clsPanelModeGame* panel = FindPanel(mode.name);
        if (!panel)
            continue;
        const auto& difficulties = panel->GetDifficulties();
        for (size_t d = 0; d < difficulties.size(); ++d) {
            const TWindow* lock = difficulties[d]->lock;
            // Only a locked difficulty whose plate exists and is visible can match.
            if (!difficulties[d]->locked || !lock || !lock->IsVisible())
                continue;
            // The plate or one of its words or its mark.
            for (const TWindow* at = hover; at; at = at->GetParent())
                if (at == lock)
                    return mode.base + static_cast<int32_t>(d);
        }
    }
    return kNoTip;
}

void wndQuickPlay::OnCurtainFinished() {
    // The curtain is dropped before acting, so StartCurtain, OnBack and OnPlay no longer see it,
    // and leaving the screen runs with no curtain left.
    mCurtain.reset();
    switch (mCurtainState) {
    case kOpening:
        // Takes back the disabling done when the curtain started.
        RunLuaString(TString("EnableAllButtons()"));
        mCurtainState = kRunning;
        LogTakesClicks(*this);
        break;
    case kClosingToPlay:
        StopMainMenuMusic();
        // The menu music stops before the script closes the screen to play.
        RunLuaString(TString("closeQuickPlay()"));
        break;
    case kClosingToBack:
        LeaveToMainMenu();
        break;
    // kRunning never reaches here with a curtain, because StartCurtain refuses to start one in
    // that state.
    default:
        break;
    }
}

void wndQuickPlay::DrawOverlay() {
    TWindow::DrawOverlay();
    TGraphics* graphics = TGraphics::Get();
    // Nothing extra is drawn without a curtain or without graphics.
    if (!mCurtain || !graphics)
        return;
    TDraw2dScope scope(graphics->Begin2d());
    mCurtain->Draw();
}
