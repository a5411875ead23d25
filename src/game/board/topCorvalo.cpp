/*
 * Shows the end-of-level score card as a child window that a card builder fills (by default the
 * window manager runs the card's script), sets its texts, places the player's avatar clip over the
 * card's "Avatar" spot and slides the panel in from the top. The clip starts its "DoAnim"
 * animation only when the slide ends. One card lives at a time: ShowCard clears any earlier one,
 * and ClearTopWindow, also reachable from scripts as "gfn_ClearTopWindow", drops the clip, stops
 * the fanfare and deletes the card. Floating texts rise and fade in UpdateFloatingTexts, are drawn
 * in DrawOverlay, and OnBeforeFrame invalidates the screen areas they cover so that changes
 * repaint.
 */
#include "game/board/topCorvalo.h"

#include "framework/core/log/TLog.h"
#include "framework/graphics/TGraphics.h"
#include "framework/graphics/sprite/TDrawSpec.h"
#include "framework/graphics/text/TTextSprite.h"
#include "framework/script/host/TScript.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/widgets/TText.h"
#include "framework/ui/window/TWindowAnim.h"
#include "game/board/GetLocalizedString.h"
#include "game/board/wndCorvalo.h"
#include "game/data/MetamapNodes.h"
#include "game/levels/LevelServices.h"
#include "game/progress/QuestMap.h"
#include "game/state/dtUserState.h"
#include "velk/assets/TAssetLists.h"
#include "velk/container/TDraw2dScope.h"
#include "velk/display/vlkClip.h"
#include "velk/game/GameStepGuard.h"
#include "velk/game/GameTuning.h"
#include "velk/globals/GameGlobals.h"

#include <new>

#include <lua.h>

namespace {

constexpr float kCardBounce = 0.3f;
constexpr int32_t kCardMoveMs = 400;
constexpr const char* kFanfare = "fanfarria";
constexpr const char* kTextFont = "loc/en/font/helsinki.mvec";
constexpr int32_t kTextWidth = 90;
constexpr int32_t kTextHeight = 30;
constexpr int32_t kTextAlignment = 5;
constexpr int32_t kTextSize = 25;

// The panel the script function acts on: each new panel's constructor sets it, and only that same
// panel's destructor clears it, so destroying an older panel leaves a newer one in place.
topCorvalo* sLivePanel = nullptr;

// The default card builder; without a window manager or its script the card stays empty and only a
// log line tells.
void RunCardScript(TWindow* card, const TString& file) {
    TWindowManager* manager = TWindowManager::Instance();
    if (!manager || !manager->GetScript()) {
        LogPrintf("topCorvalo: no window script; the score card \"%s\" stays empty", file.CStr());
        return;
    }
    manager->RunScriptForWindow(card, file);
}

// Held in a function-local static that starts with the default builder on first call.
topCorvalo::CardBuilder& Builder() {
    static topCorvalo::CardBuilder builder = &RunCardScript;
    return builder;
}

// "gfn_ClearTopWindow": the living panel clears its card.
int ScriptClearTopWindow(lua_State* state) {
    // The card's avatar clip goes with it, which the board's frame may be
    // running.
    return GuardedScriptCall(state, "gfn_ClearTopWindow", GameStepGuard::Touches::kLevel, [] {
        // With no living panel the script call does nothing.
        if (sLivePanel)
            sLivePanel->ClearTopWindow();
    });
}

// A text child of the card; the card's script may leave any out.
void SetCardText(TWindow* card, const char* name, const TString& text) {
    // A missing name, or a child that is not a TText, makes the cast null and the text is skipped.
    if (auto* label = dynamic_cast<TText*>(card->FindChild(TString(name), true)))
        label->SetText(text);
}

} // namespace

// An empty builder puts the default script runner back rather than leaving none; the replaced
// builder is moved out and returned so a caller can restore it.
topCorvalo::CardBuilder topCorvalo::SetCardBuilder(CardBuilder builder) {
    CardBuilder previous = std::move(Builder());
    Builder() = builder ? std::move(builder) : CardBuilder(&RunCardScript);
    return previous;
}

topCorvalo::topCorvalo() {
    SetName(TString("topCorvalo"));
    sLivePanel = this;
    if (TScript* script = GetGameScript())
        script->RegisterFunction("gfn_ClearTopWindow", &ScriptClearTopWindow);
}

topCorvalo::~topCorvalo() {
    if (sLivePanel == this)
        sLivePanel = nullptr;
    mAvatarClip.reset();
    DeleteChildren();
    mCard = nullptr;
    mTexts.clear();
}

TWindow* topCorvalo::Create() {
    // Answers null instead of throwing when memory runs out.
    return new (std::nothrow) topCorvalo();
}

void topCorvalo::PostInit(TWindowStyle& style) {
    clsAnimWindow::PostInit(style);
    // The alpha background stays off until ShowCard turns it on.
    RunLevelScript(TString("showAlphaBackground(false)"));
}

void topCorvalo::ShowScoreCard() {
    const int32_t combo = mUser ? mUser->bestCombo : 0;
    ShowCard("scripts/score_card.lua", "lblBestCombo", TString::Format("%d", combo));
}

void topCorvalo::ShowJokerScoreCard(bool bonusEarned) {
    // The tuning's joker bonus when earned, 0 otherwise.
    const int32_t bonus = bonusEarned ? gGameTuning.score.jokerBonus : 0;
    ShowCard("scripts/joker_score_card.lua", "lblJokerBonus", TString::Format("%d", bonus));
}

// Example: a "Quest" style lowers to "quest" and shows the quest map's current node level through
// ShownNodeLevel; any other style shows the user's level, or 1 without a user; quest play without
// a map or current node falls back to that level with a log line.
int32_t topCorvalo::GetCardLevel() const {
    const int32_t level = mUser ? mUser->level : 1;
    TString style = GetScriptGlobal("gGameStyle");
    style.ToLower();
    if (style != TString("quest"))
        return level;
    const QuestMap* map = GetLevelServices().questMap;
    if (!map || !map->HasCurrentNode()) {
        LogPrintf("topCorvalo: quest play without a current node; the card shows level %d", level);
        return level;
    }
    return ShownNodeLevel(map->GetCurrentNodeLevel());
}

TString topCorvalo::GetAvatarAnimation(int32_t avatar) {
    static constexpr const char* kAnimations[] = {"mavatar_score_win", "favatar_score_win",
                                                  "davatar_score_win", "cavatar_score_win"};
    // Avatars 0 to 3 pick the four names in order; anything else, including the -1 used without a
    // user, gives an empty name, which MakeAvatarClip takes as no avatar.
    if (avatar < 0 || avatar > 3)
        return TString();
    return TString(kAnimations[avatar]);
}

void topCorvalo::ShowCard(const char* script, const char* lastLabel, const TString& lastValue) {
    // A card still shown goes first: one card at a time.
    if (mCard)
        ClearTopWindow();
    RunLevelScript(TString("showAlphaBackground(true)"));
    wndCorvalo::PlaySound(TString(kFanfare), false);

    auto* card = new (std::nothrow) TWindow(TString("scoreCard"));
    if (!card) {
        LogPrintf("topCorvalo: no memory for the score card");
        return;
    }
    card->SetPosition(kCardX, kCardY);
    card->SetSize(kCardWidth, kCardHeight);
    // The builder runs before the texts are set, so labels it makes exist for SetCardText to find.
    Builder()(card, TString(script));

    SetCardText(
        card, "Level Complete1",
        GetLocalizedString(TString("Level Complete1"), TString::Format("%d", GetCardLevel())));
    SetCardText(card, "lblScore", TString::Format("%d", mUser ? mUser->levelScore : 0));
    SetCardText(card, "lblTotalScore", TString::Format("%d", mTotalScore));
    // The card-specific line: best combo for the plain card, joker bonus for the joker card.
    SetCardText(card, lastLabel, lastValue);

    // Set before MakeAvatarClip, which reads mCard.
    mCard = card;
    MakeAvatarClip();
    AddChild(card, false);
    // The avatar animation waits for this slide's end in OnMoveFinished.
    StartMove(kInFromTop, kCardBounce, kCardMoveMs);
}

void topCorvalo::MakeAvatarClip() {
    // The old clip goes first, so each early return below leaves the card without a clip.
    mAvatarClip.reset();
    const TWindow* spot = mCard->FindChild(TString("Avatar"), true);
    if (!spot) {
        LogPrintf("topCorvalo: the score card has no \"Avatar\" window; it shows without the "
                  "avatar");
        return;
    }
    const int32_t avatar = mUser ? mUser->avatar : -1;
    const TString name = GetAvatarAnimation(avatar);
    if (name.IsEmpty()) {
        LogPrintf("topCorvalo: no score-card avatar for avatar %d", avatar);
        return;
    }
    std::shared_ptr<TAnimatedTexture> animation;
    if (gAssetLists)
        animation = gAssetLists->GetAnimatedTexture(name);
    if (!animation) {
        LogPrintf("topCorvalo: no animation \"%s\"; the card shows without the avatar",
                  name.CStr());
        return;
    }
    // The spot's place inside the card plus the card's place.
    const TRect& inCard = spot->GetRect();
    const TRect& card = mCard->GetRect();
    TWindowAnim* animator = GetAnimator();
    mAvatarClip =
        vlkClip::vlkClipFromAnimation(animation, animator ? animator->GetClock() : TClockRef());
    mAvatarClip->SetPosition(static_cast<float>(card.left + inCard.left),
                             static_cast<float>(card.top + inCard.top));
}

void topCorvalo::OnMoveFinished() {
    clsAnimWindow::OnMoveFinished();
    if (mAvatarClip)
        mAvatarClip->PlayAnimation(TString("DoAnim"));
}

void topCorvalo::ClearTopWindow() {
    mAvatarClip.reset();
    // Stops the fanfare ShowCard started.
    wndCorvalo::StopSound(TString(kFanfare));
    // The card is a child, so this frees it; mCard would otherwise dangle.
    DeleteChildren();
    mCard = nullptr;
}

void topCorvalo::DrawOverlay() {
    TWindow::DrawOverlay();
    TGraphics* graphics = TGraphics::Get();
    // Without graphics, or with neither a clip nor a text, no 2D scope is opened.
    if (!graphics || (!mAvatarClip && mTexts.empty()))
        return;
    TDraw2dScope scope(graphics->Begin2d());
    if (mAvatarClip)
        mAvatarClip->Draw();
    for (const FloatingText& text : mTexts)
        text.sprite->Draw(TDrawSpec(text.x, text.y, text.alpha, text.scale), -1);
}

void topCorvalo::OnBeforeFrame() {
    const TRect screen = GetScreenRect();
    const TPoint offset(screen.left, screen.top);
    // The clip is checked in screen coordinates, shifted by the panel's screen corner.
    mAvatarWatch.Check({mAvatarClip.get()}, offset);
    // A text is drawn round its place, up to its size either way; the
    // next frame draws again where each one was and where each one is,
    // when one of them moved or faded.
    std::vector<DrawnText> drawn;
    drawn.reserve(mTexts.size());
    for (const FloatingText& text : mTexts) {
        // Example: at scale 1 the half-width is 90 plus the margin and the half-height 30 plus the
        // margin; a text at (10, 20) in a panel whose screen corner is (100, 200) centres its
        // rectangle on (110, 220).
        const int32_t w = static_cast<int32_t>(kTextWidth * text.scale) + vlkLookWatch::kMargin;
        const int32_t h = static_cast<int32_t>(kTextHeight * text.scale) + vlkLookWatch::kMargin;
        const int32_t x = offset.x + static_cast<int32_t>(text.x);
        const int32_t y = offset.y + static_cast<int32_t>(text.y);
        drawn.push_back({TRect(x - w, y - h, x + w, y + h), text.alpha});
    }
    // Nothing moved or faded since the last frame, so nothing is invalidated.
    if (drawn == mDrawnTexts)
        return;
    // Old places are invalidated as well as new ones, so a text that moved or was erased leaves no
    // trace where it was.
    for (const std::vector<DrawnText>* list : {&mDrawnTexts, &drawn})
        for (const DrawnText& text : *list)
            InvalidateScreenRect(text.place);
    mDrawnTexts.swap(drawn);
}

void topCorvalo::ShowFloatingText(const TString& text) {
    std::shared_ptr<TTextSprite> sprite =
        TTextSprite::Create(kTextWidth, kTextHeight, kTextAlignment, TString(kTextFont), kTextSize,
                            TColor(1.0f, 1.0f, 1.0f, 1.0f));
    if (!sprite) {
        LogPrintf("topCorvalo: the text \"%s\" cannot be made", text.CStr());
        return;
    }
    sprite->SetText(text);
    FloatingText floating;
    floating.sprite = std::move(sprite);
    mTexts.push_back(std::move(floating));
}

void topCorvalo::UpdateFloatingTexts() {
    // Each call moves a text up by the start-to-end distance divided by kTextLife and lowers its
    // alpha by 1/kTextLife.
    constexpr float kRise = (kTextStartY - kTextEndY) / static_cast<float>(kTextLife);
    constexpr float kFade = 1.0f / static_cast<float>(kTextLife);
    for (auto it = mTexts.begin(); it != mTexts.end();) {
        it->alpha -= kFade;
        it->y -= kRise;
        // Life drops before the test, so a text with life 1 goes on this call; erase answers the
        // next element, so none is skipped.
        if (--it->life <= 0)
            it = mTexts.erase(it);
        else
            ++it;
    }
}
