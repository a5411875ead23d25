/*
 * Runs the board screen's bottom panel. Setup fills the level, score, total, goal, lives and mode
 * displays from the user state and the level record. After that, the level's update calls
 * (UpdateTimeBar, UpdateClock, UpdateGoalBar) move the bars and run RefreshCounters, which
 * rewrites a figure only when the user state differs from what is shown. Scores count up instead
 * of jumping: AddScore and RefreshCounters start linear counters, Animate steps them on the
 * window's scheduled animation, and StoreScore writes the total the count ends at back into the
 * user state. PostInit makes the avatar clip and the counters; before it, mood changes do nothing.
 * Missing pictures, animations and texts are logged once found missing, and the panel goes on
 * without them.
 */
#include "game/board/btmCorvalo.h"

#include "framework/core/log/TLog.h"
#include "framework/core/tasks/TClock.h"
#include "framework/graphics/TGraphics.h"
#include "framework/graphics/TTexture.h"
#include "framework/graphics/animation/TAnimatedTexture.h"
#include "framework/script/wrappers/TLuaObjectWrapper.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/widgets/TText.h"
#include "framework/ui/window/TWindowAnim.h"
#include "framework/ui/window/TWindowStyle.h"
#include "game/board/GetLocalizedString.h"
#include "game/data/GameIds.h"
#include "game/data/LevelRecords.h"
#include "game/data/MetamapNodes.h"
#include "game/levels/LevelServices.h"
#include "game/progress/QuestMap.h"
#include "game/state/dtLevelState.h"
#include "game/state/dtUserState.h"
#include "velk/assets/TAssetLists.h"
#include "velk/container/TDraw2dScope.h"
#include "velk/container/WindowVisibility.h"
#include "velk/display/vlkClip.h"
#include "velk/game/GameTuning.h"
#include "velk/globals/GameGlobals.h"
#include "velk/motion/TLinearMove.h"

#include <cmath>
#include <new>

namespace {

// Period handed to ScheduleAnimation in PostInit; Animate measures the real elapsed time, so this
// only sets how often the counters advance.
constexpr uint32_t kAnimateMs = 16;
// Every score count, the total's and the level score's, takes this long however many points it
// covers.
constexpr uint32_t kCountMs = 800;
constexpr float kSparkScale = 1.5f;
// The bar's ends are art: the filled part starts 17.5 px in and is 20 px
// shorter than the picture.
constexpr float kTimeBarInset = 17.5f;
constexpr float kTimeBarEnds = 20.0f;

// Indexed by mode id minus one in ShowModeIcon, so the order here must follow the mode ids 1 to 5.
constexpr const char* kModeIcons[] = {"gpxClassic", "gpxStrategy", "gpxBlitz", "gpxJoker",
                                      "gpxRome"};
// Both tables are indexed by AvatarIndex, so a prefix and its position table share one index.
constexpr const char* kAvatarPrefixes[] = {"mavatar_", "favatar_", "davatar_", "cavatar_"};
constexpr const char* kAvatarTables[] = {"avatar_boy", "avatar_girl", "avatar_dog", "avatar_cat"};

// Returns null, after logging, both when the asset lists are absent and when the name is unknown;
// callers must accept a null texture.
std::shared_ptr<TTexture> FindTexture(const char* name) {
    std::shared_ptr<TTexture> texture =
        gAssetLists ? gAssetLists->GetTexture(TString(name)) : nullptr;
    if (!texture)
        LogPrintf("btmCorvalo: no picture \"%s\"; the panel shows without it", name);
    return texture;
}

std::unique_ptr<vlkSprite> MakeSprite(const char* name, float x, float y) {
    auto sprite = std::make_unique<vlkSprite>();
    sprite->SetTexture(FindTexture(name));
    sprite->SetPosition(x, y);
    return sprite;
}

// The user state's avatar: 0 boy, 1 girl, 2 dog, 3 cat; anything else the
// boy.
size_t AvatarIndex(const dtUserState* user) {
    const int avatar = user ? user->avatar : 0;
    // An avatar value of 7 or -1 falls back to index 0, the same as a missing user.
    return avatar >= 0 && avatar < 4 ? static_cast<size_t>(avatar) : 0;
}

TString LowerGlobal(const char* name) {
    TString value = GetScriptGlobal(name);
    value.ToLower();
    return value;
}

// Reads the script global each time, unlike the member style, which SetPlayInfo can overwrite.
bool IsQuestStyle() {
    return LowerGlobal("gGameStyle") == TString("quest");
}

// 0 Small, 1 Medium, anything else Large.
size_t DifficultyIndex(int difficulty) {
    return difficulty == 0 ? 0 : difficulty == 1 ? 1 : 2;
}

// A state a hosting page or a plug-in reads: the level, the round and the
// total as the panel shows them.
void ReportState(const char* name, int32_t value) {
    // Nothing is reported when the level services have no states object.
    if (GameStates* states = GetLevelServices().states)
        states->SetValue(TString(name), value);
}

const TString& RecordBackground(const dtLevelState* state, int mode) {
    // Returned by reference for every missing case, so callers must copy the result before
    // changing it.
    static const TString kNone;
    if (!state)
        return kNone;
    switch (mode) {
    case kModeClassic:
        return state->classic ? state->classic->background : kNone;
    case kModeBlitz:
        return state->blitz ? state->blitz->background : kNone;
    case kModeStrategy:
        return state->strategy ? state->strategy->background : kNone;
    case kModeRome:
        return state->rome ? state->rome->background : kNone;
    case kModeJoker:
        return state->joker ? state->joker->background : kNone;
    default:
        return kNone;
    }
}

// The region of a quest level's stretch of the map.
int QuestRegion(int level) {
    if (level >= 0 && level <= 9)
        return 1;
    if (level >= 10 && level <= 20)
        return 0;
    if (level >= 21 && level <= 31)
        return 2;
    if (level >= 32 && level <= 42)
        return 3;
    if (level >= 43 && level <= 55)
        return 4;
    return 0;
}

int TimeOfDay(const TString& word) {
    if (word == TString("noon"))
        return 1;
    if (word == TString("afternoon"))
        return 2;
    if (word == TString("night"))
        return 3;
    return 0;
}

} // namespace

// Both bars start with zero scale: the time bar's width and the goal bar's height grow only
// through PlaceTimeBar and PlaceGoalBar. There is one avatar position per avatar, filled in
// PostInit.
btmCorvalo::btmCorvalo()
    : TWindow(TString("btmCorvalo")), mTimeBarOrigin(273.0f, 739.0f),
      mGoalBarOrigin(127.0f, 523.0f), mAvatarPositions(4) {
    mTimeBar = std::make_unique<vlkSprite>();
    mTimeBarTexture = FindTexture("Time Bar");
    mTimeBar->SetTexture(mTimeBarTexture);
    mTimeBar->SetScaleX(0.0f);
    mLayoutBar1 = MakeSprite("LayoutBar01", 519.5f, 739.0f);
    mLayoutBar2 = MakeSprite("LayoutBar02", 127.0f, 352.0f);
    mGoalBar = std::make_unique<vlkSprite>();
    mGoalBarTexture = FindTexture("Goal Bar");
    mGoalBar->SetTexture(mGoalBarTexture);
    mGoalBar->SetScaleY(0.0f);
    CreateSpark();
}

btmCorvalo::~btmCorvalo() = default;

// With nothrow, a failed allocation gives null to the window manager instead of throwing.
TWindow* btmCorvalo::Create() {
    return new (std::nothrow) btmCorvalo();
}

bool btmCorvalo::IsKindOf(TWindowClassId id) const {
    return id == GetCreator() || TWindow::IsKindOf(id);
}

void btmCorvalo::CreateSpark() {
    std::shared_ptr<TAnimatedTexture> spark =
        gAssetLists ? gAssetLists->GetAnimatedTexture(TString("NewRowfx")) : nullptr;
    if (!spark)
        LogPrintf("btmCorvalo: no animation \"NewRowfx\"; the time bar has no spark");
    // The clip is made even with a null animation, so later uses of mSpark never need a null
    // check.
    mSpark = std::make_unique<vlkClip>(spark, gGameClock);
    mSpark->SetScale(kSparkScale);
    mSpark->PlayAnimation(TString("DoAnim"));
}

void btmCorvalo::CreateCounters() {
    mTotalCounter = std::make_unique<TLinearMove>();
    mLevelScoreCounter = std::make_unique<TLinearMove>();
}

void btmCorvalo::LoadAvatarIconPosition(size_t index, const TWindowStyle& style,
                                        const char* table) {
    if (index >= mAvatarPositions.size())
        return;
    // When the style has no such table, that avatar's position stays as the constructor left it; a
    // table without x or y gives 0 for the missing one.
    std::unique_ptr<TLuaTable> position(style.GetTable(table));
    if (!position)
        return;
    mAvatarPositions[index] = TVec2(static_cast<float>(position->GetNumber("x", 0.0)),
                                    static_cast<float>(position->GetNumber("y", 0.0)));
}

void btmCorvalo::PostInit(TWindowStyle& windowStyle) {
    TWindow::PostInit(windowStyle);
    for (size_t i = 0; i < 4; ++i)
        LoadAvatarIconPosition(i, windowStyle, kAvatarTables[i]);
    mIconX = static_cast<float>(windowStyle.GetNumber("icon_x", 0.0));
    mIconY = static_cast<float>(windowStyle.GetNumber("icon_y", 0.0));

    ProgressStore* progress = GetLevelServices().progress;
    const dtUserState* user = progress ? progress->GetUserState() : nullptr;
    const size_t avatar = AvatarIndex(user);
    mAvatarPrefix = TString(kAvatarPrefixes[avatar]);
    // A first value for style; SetPlayInfo replaces it with the value the level passes.
    style = LowerGlobal("gGameStyle");

    const TClockRef clock = GetAnimator() ? GetAnimator()->GetClock() : TClockRef();
    mAvatar = std::make_unique<vlkClip>(nullptr, clock);
    SetAvatarMood(kMoodStand);
    mAvatar->SetPosition(mAvatarPositions[avatar].x, mAvatarPositions[avatar].y);

    CreateCounters();
    ScheduleAnimation(kAnimateMs, true, true, false);
    // Taken after scheduling, so the first Animate measures elapsed time from here and not from
    // zero.
    mLastAnimation = GetAnimator() ? GetAnimator()->GetTime() : 0;
}

void btmCorvalo::SetPlayInfo(int modeId, int difficultyIndex, int questTask,
                             const TString& playStyle) {
    mode = modeId;
    difficulty = difficultyIndex;
    task = questTask;
    style = playStyle;
    // Lowered so that every later comparison with "quest" matches whatever case the caller used.
    style.ToLower();
}

// ---- set-up ----

void btmCorvalo::SetupClassic(dtUserState* user) {
    Setup(Mode::kClassic, user, 0);
}

void btmCorvalo::SetupBlitz(dtUserState* user) {
    Setup(Mode::kBlitz, user, 0);
}

void btmCorvalo::SetupStrategy(dtUserState* user) {
    Setup(Mode::kStrategy, user, 0);
}

void btmCorvalo::SetupRome(dtUserState* user) {
    Setup(Mode::kRome, user, 0);
}

void btmCorvalo::SetupJoker(dtUserState* user, int jokerDifficulty) {
    Setup(Mode::kJoker, user, jokerDifficulty);
}

// With a null user, nothing is touched, not even the bars, so the panel keeps the last level's
// figures.
void btmCorvalo::Setup(Mode setupMode, dtUserState* user, int jokerDifficulty) {
    if (!user) {
        LogPrintf("btmCorvalo: a set-up without player progress; the panel stays as it is");
        return;
    }
    static constexpr int kModeIds[] = {kModeClassic, kModeBlitz, kModeStrategy, kModeRome,
                                       kModeJoker};
    const int modeId = kModeIds[static_cast<int>(setupMode)];
    const bool joker = setupMode == Mode::kJoker;
    const bool fromWorldMap = GameStyleCode == 1;

    // 1. The shown values start from the user state.
    mUser = user;
    // Zeroed so that RefreshCounters sees every figure as changed and rewrites it on the next bar
    // update.
    mBestComboShown = 0;
    mLevelScoreShown = 0;
    mTotalShown = 0;
    // Lives are taken as shown here because the next step draws them itself through selectLifes.
    mLivesShown = user->lives;
    // A count of the level before ends here: the new level's score starts
    // from nothing.
    if (mLevelScoreCounter)
        mLevelScoreCounter = std::make_unique<TLinearMove>();
    // Both start at the quota, so RefreshCounters's fraction (total minus left, over total) begins
    // at 0.
    mGoalLeft = mGoalTotal = user->quota;
    if (!joker || !fromWorldMap)
        user->levelScore = 0;

    // 2, 3.
    mTimeBar->SetScaleX(0.0f);
    mGoalBar->SetScaleY(0.0f);
    if (setupMode == Mode::kClassic)
        mSpark->SetPosition(mTimeBarOrigin.x + 10.0f, mTimeBarOrigin.y);

    // 4. The mode's icon (Strategy's after the task display) and the
    // background of the level record.
    const dtLevelState* state = user->GetLevelState();
    // Copied out of the record, because SelectBackground lowercases its argument in place.
    TString background = RecordBackground(state, modeId);
    if (setupMode != Mode::kStrategy)
        ShowModeIcon(modeId);
    SelectBackground(background);

    // 5 to 8: level, scores, total.
    SetTextOf("lblLevelText", GetLocalizedString(TString("lblLevel")));
    int level = user->level;
    // Level is what the host is told and shownLevel is what the panel prints. They differ only for
    // a quick-play Joker game, where 1 is reported and the difficulty's round count is printed.
    int shownLevel = level;
    if (fromWorldMap) {
        if (const QuestMap* map = GetLevelServices().questMap; map && map->HasCurrentNode())
            level = shownLevel = ShownNodeLevel(map->GetCurrentNodeLevel());
    } else if (joker && style != TString("quest")) {
        // A quick-play Joker game is one level of rounds, as a host is
        // told; the panel's level shows what counts in it, the round.
        level = 1;
        shownLevel = user->modeLevel[kModeJoker][DifficultyIndex(jokerDifficulty)];
    }
    SetTextOf("lblLevel", TString::Format("%d", shownLevel));
    SetTextOf("lblScore", TString::Format("%d", user->levelScore));
    int32_t total = 0;
    // In quest style, a Joker level adds its level score to the total; other quest modes show the
    // stored total alone.
    if (style == TString("quest"))
        total = joker ? user->totalScore + user->levelScore : user->totalScore;
    else if (modeId > 0 && modeId < kModeIdCount)
        total = user->score[static_cast<size_t>(modeId)][DifficultyIndex(difficulty)];
    // All three equal, so no count is running when the level starts and AddScore counts up from
    // this figure.
    mTotalShown = mTotalRunning = mTotalTarget = total;
    SetTextOf("lblTotalScore", TString::Format("%d", total));
    // Joker's round is its sub-level; the other modes have none.
    if (!joker)
        ReportState("sublevel", 0);
    ReportState("level", level);
    ReportState("score", total);
    // The best combo shows this level's own figure from its start, not the
    // one the last level or life left there (Joker shows its rounds there).
    if (!joker) {
        mBestComboShown = user->bestCombo;
        SetTextOf("txtBestCombo", TString::Format("%d", mBestComboShown));
    }

    // 9. Goal, board size, clock.
    SetTextOf("lblGoal", TString::Format("%d", mGoalLeft));
    // BoardSize gives the level state's difficulty, or the panel's difficulty plus one without a
    // level state, so both paths yield a size starting at 1.
    const int size = joker ? jokerDifficulty + 1 : BoardSize();
    RunLevelScript(TString::Format("selectSize(%d)", size));
    if (setupMode == Mode::kBlitz || setupMode == Mode::kRome) {
        const auto& timers =
            setupMode == Mode::kBlitz ? gGameTuning.blitz.timer : gGameTuning.rome.timer;
        // Size 1 takes timer 0, size 2 timer 1, any other timer 2. A timer of 90 gives mClockTotal
        // 90000, the unit UpdateClock receives.
        const size_t index = size == 1 ? 0 : size == 2 ? 1 : 2;
        mClockTotal = static_cast<float>(timers[index]) * 1000.0f;
    }

    // 10 to 12; Classic sets the lives and the mood first.
    if (setupMode == Mode::kClassic) {
        RunLevelScript(TString::Format("selectLifes(%d)", user->lives));
        SetAvatarMood(kMoodStand);
        ShowTask(setupMode);
    } else {
        ShowTask(setupMode);
        if (setupMode == Mode::kStrategy)
            ShowModeIcon(modeId);
        RunLevelScript(TString::Format("selectLifes(%d)", user->lives));
        SetAvatarMood(kMoodStand);
    }

    // 13.
    if (setupMode == Mode::kBlitz || setupMode == Mode::kRome)
        mHoldFullClock = 1;

    // 14.
    if (joker) {
        ShowClock(false);
        HideNewRowAndTimeBar();
        ShowChild("lblGoalOriented", false);
        ShowChild("gpxGoalOriented", false);
        // Needs mUser set, which Setup has done by this point.
        FillRoundDisplay(jokerDifficulty);
    }
}

int btmCorvalo::BoardSize() const {
    const dtLevelState* state = mUser ? mUser->GetLevelState() : nullptr;
    // Without a level state, difficulty index 0 gives size 1, matching Joker's
    // difficulty-plus-one.
    return state ? state->GetDifficulty() : difficulty + 1;
}

void btmCorvalo::ShowTask(Mode setupMode) {
    if (setupMode == Mode::kJoker) {
        ShowChild("lblGoalOriented", false);
        ShowChild("gpxGoalOriented", false);
        return;
    }
    // The task display replaces the goal bar only in quest style with a non-zero task, and never
    // in Rome.
    if (setupMode != Mode::kRome && task != 0 && style == TString("quest")) {
        ShowChild("lblGoalBar", false);
        ShowChild("gpxGoalOriented", true);
        SetTextOf("lblGoalOriented", GetLocalizedString(TString::Format("Goal GUI %d", task)));
        ShowChild("lblGoalOriented", true);
        // Dropping the second layout bar is why Draw and OnBeforeFrame must accept it being null.
        mLayoutBar2.reset();
        // Only tasks with an icon hide the goal count; other tasks keep lblGoal beside the text.
        if (SetTaskIcon(task))
            ShowChild("lblGoal", false);
        return;
    }
    ShowChild("lblGoalBar", true);
    ShowChild("lblGoalOriented", false);
    ShowChild("gpxGoalOriented", false);
}

void btmCorvalo::FillRoundDisplay(int jokerDifficulty) {
    const bool quest = IsQuestStyle();
    const size_t d = DifficultyIndex(jokerDifficulty);
    // Quest rounds come from the user's round counter. Quick-play rounds come from the
    // per-difficulty Joker level count, the same figure Setup prints as the level.
    const int round = quest ? mUser->roundCounter : mUser->modeLevel[kModeJoker][d];
    ReportState("sublevel", round);
    // Both are optional.
    if (TText* label = Text("lblBestCombo"))
        label->SetText(GetLocalizedString(TString("lblRound")));
    TText* display = Text("txtBestCombo");
    if (!display)
        return;
    TString rounds;
    if (quest) {
        const TJokerLevelRecord* record = GetJokerLevel(NodeRecordIndex(mUser->level));
        if (record) {
            // For example, round 3 of a record with 10 rounds reads "3 / 10".
            rounds = TString::Format("%d / %d", round, record->rounds);
        } else {
            LogPrintf("btmCorvalo: no Joker level %d; the round shows alone", mUser->level);
            rounds = TString::Format("%d", round);
        }
    } else {
        // In quick play, the second figure is the tuning's Joker index for the difficulty.
        rounds = TString::Format("%d / %d", round, gGameTuning.joker.index[d]);
    }
    display->SetText(rounds);
}

// ---- the displays ----

void btmCorvalo::SelectBackground(TString& timeOfDay) {
    int region = 0;
    // Outside quest style, or without a current map node, the region stays 0.
    if (IsQuestStyle())
        if (const QuestMap* map = GetLevelServices().questMap; map && map->HasCurrentNode())
            region = QuestRegion(map->GetCurrentNodeLevel());
    timeOfDay.ToLower();
    RunLevelScript(TString::Format("selectBackground(%d, %d)", region, TimeOfDay(timeOfDay)));
}

void btmCorvalo::ShowModeIcon(int modeId) {
    // An id outside 1 to 5 leaves every icon as it was instead of hiding them all.
    if (modeId < 1 || modeId > 5)
        return;
    for (int i = 1; i <= 5; ++i)
        ShowChild(kModeIcons[i - 1], i == modeId);
}

bool btmCorvalo::SetTaskIcon(int questTask) {
    // Task 3 takes icon_wild and task 4 takes icon_broom; every other task gets no icon and
    // returns false.
    const char* name = questTask == 3 ? "icon_wild" : questTask == 4 ? "icon_broom" : nullptr;
    if (!name)
        return false;
    mTaskIcon = MakeSprite(name, mIconX, mIconY);
    return true;
}

void btmCorvalo::ShowClock(bool show) {
    ShowChild("gpxClock", show);
    ShowChild("txtClock", show);
    // The clock and the new-row controls share one place: showing one hides the other.
    ShowChild("btnNewRow", !show);
    ShowChild("gpxNewRow", !show);
    ShowChild("txtNewRow", !show);
}

void btmCorvalo::SetNewRowEnabled(bool enabled) {
    mNewRowEnabled = enabled ? 1 : 0;
    ShowChild("btnNewRow", enabled);
}

void btmCorvalo::UpdateNewRowEnabled(bool enabled) {
    // SetNewRowEnabled runs only on a change from the last stored value. ShowNewRowButton does not
    // store its value, so after it this comparison still uses the older one.
    if (enabled != (mNewRowEnabled != 0))
        SetNewRowEnabled(enabled);
}

void btmCorvalo::ShowNewRowButton(bool show) {
    ShowChild("btnNewRow", show);
}

void btmCorvalo::HideNewRowAndTimeBar() {
    ShowChild("btnNewRow", false);
    ShowChild("gpxNewRow", false);
    ShowChild("txtNewRow", false);
    ShowChild("bmpLayoutBarTime", false);
    mSpark->SetVisible(false);
    mLayoutBar1->SetVisible(false);
}

void btmCorvalo::PlaceTimeBar(float fraction) {
    if (!mTimeBarTexture)
        return;
    const float width = static_cast<float>(mTimeBarTexture->GetWidth());
    if (width <= 0.0f)
        return;
    // The art's ends are left out of the filled length. With a 220 px texture at fraction 0.5, the
    // length is 100, the middle lies at 290.5 + 50 = 340.5 and the scale is (1 - 20/220) * 0.5,
    // about 0.4545, which is 100 px of the 220.
    const float length = (width - kTimeBarEnds) * fraction;
    const float left = mTimeBarOrigin.x + kTimeBarInset;
    mTimeBar->SetPosition(left + length * 0.5f, mTimeBarOrigin.y);
    mTimeBar->SetScaleX((1.0f - kTimeBarEnds / width) * fraction);
    // The spark sits at the filled part's right end, one pixel lower.
    mSpark->SetPosition(left + length, mTimeBarOrigin.y + 1.0f);
}

void btmCorvalo::PlaceGoalBar(float fraction) {
    if (!mGoalBarTexture)
        return;
    const float height = static_cast<float>(mGoalBarTexture->GetHeight());
    // Half the scaled height is taken off the y, so the bar's bottom stays at the origin and it
    // grows upward. For a 300 px texture at 0.5, the middle is at 448 and the bar spans 373 to
    // 523.
    mGoalBar->SetPosition(mGoalBarOrigin.x, mGoalBarOrigin.y - height * fraction * 0.5f);
    mGoalBar->SetScaleY(fraction);
}

void btmCorvalo::UpdateTimeBar(float fraction) {
    PlaceTimeBar(fraction);
    RefreshCounters();
}

void btmCorvalo::UpdateClock(int32_t remainingMs) {
    // While held, a 0 from the level shows the full time instead of 0:00. The first non-zero value
    // ends the hold for good, so a later real 0 shows as 0:00.
    if (mHoldFullClock) {
        if (remainingMs == 0)
            remainingMs = static_cast<int32_t>(mClockTotal);
        else
            mHoldFullClock = 0;
    }
    SetClockText(remainingMs);
    // With no total set, as in modes without a timer, the bar stays empty instead of dividing by
    // zero.
    PlaceTimeBar(mClockTotal > 0.0f ? static_cast<float>(remainingMs) / mClockTotal : 0.0f);
    RefreshCounters();
}

void btmCorvalo::SetClockText(int32_t ms) {
    // 125400 ms gives 125 s, shown as "2:05"; the leftover milliseconds are dropped, not rounded.
    const int32_t seconds = ms / 1000;
    SetTextOf("txtClock", TString::Format("%d:%02d", seconds / 60, seconds % 60));
}

void btmCorvalo::UpdateGoalBar(float fraction) {
    PlaceGoalBar(fraction);
    RefreshCounters();
}

void btmCorvalo::RefreshCounters() {
    if (!mUser)
        return;
    // mGoalLeft starts at the quota in Setup, so this runs only after the quota has moved.
    if (mUser->quota != mGoalLeft) {
        mGoalLeft = mUser->quota;
        SetTextOf("lblGoal", TString::Format("%d", mGoalLeft));
        // With a task the goal bar is hidden, so only task 0 moves it. A goal of 30 with 12 left
        // gives 18/30 = 0.6.
        if (task == 0) {
            const float fraction = mGoalTotal != 0 ? static_cast<float>(mGoalTotal - mGoalLeft) /
                                                         static_cast<float>(mGoalTotal)
                                                   : 0.0f;
            PlaceGoalBar(fraction);
        }
    }
    if (mUser->lives != mLivesShown) {
        mLivesShown = mUser->lives;
        RunLevelScript(TString::Format("selectLifes(%d)", mLivesShown));
    }
    if (mUser->bestCombo != mBestComboShown) {
        mBestComboShown = mUser->bestCombo;
        SetTextOf("txtBestCombo", TString::Format("%d", mBestComboShown));
    }
    if (mUser->levelScore != mLevelScoreShown) {
        // The count goes on from where it shows, as the total's does: from
        // where it was heading it would jump ahead of the total.
        mLevelScoreBase = LevelScoreRunning();
        if (mLevelScoreCounter) {
            // For example, while 120 shows on the way to 200 and the level score becomes 260, the
            // base becomes 120 and the counter runs from 0 to 140.
            mLevelScoreCounter->Set(0.0f, static_cast<float>(mUser->levelScore - mLevelScoreBase),
                                    kCountMs);
            mLevelScoreCounter->Start();
        }
        mLevelScoreShown = mUser->levelScore;
    }
    // Animate only moves mTotalRunning; the total's text changes here, so it advances at the pace
    // of the bar updates that call this.
    if (mTotalRunning != mTotalShown) {
        mTotalShown = mTotalRunning;
        SetTextOf("lblTotalScore", TString::Format("%d", mTotalShown));
    }
}

// ---- score ----

void btmCorvalo::AddScore(int32_t points) {
    if (!mTotalCounter)
        mTotalCounter = std::make_unique<TLinearMove>();
    // The count goes on from where it shows to the whole total, so that
    // nothing of a count still running is lost.
    mTotalTarget += points;
    // For example, with 150 shown on the way to 200, adding 50 makes the target 250 and counts
    // from 0 to 100 on top of 150.
    mTotalBase = mTotalRunning;
    mTotalCounter->Set(0.0f, static_cast<float>(mTotalTarget - mTotalRunning), kCountMs);
    mTotalCounter->Start();
    // The total the count ends at.
    ReportState("score", mTotalTarget);
}

bool btmCorvalo::OnAnimate() {
    TWindowAnim* animator = GetAnimator();
    Animate(animator ? animator->GetTime() : mLastAnimation);
    return true;
}

void btmCorvalo::Animate(uint32_t now) {
    // Unsigned subtraction stays correct when the millisecond time wraps past its maximum.
    const uint32_t elapsed = now - mLastAnimation;
    mLastAnimation = now;
    if (mTotalCounter && !mTotalCounter->IsDone()) {
        mTotalCounter->Update(elapsed);
        // Rounded: a float a hair below its whole number would lose a point.
        mTotalRunning =
            mTotalCounter->IsDone()
                ? mTotalTarget
                : static_cast<int32_t>(std::lround(mTotalCounter->GetValue())) + mTotalBase;
    }
    if (mLevelScoreCounter && !mLevelScoreCounter->IsDone()) {
        mLevelScoreCounter->Update(elapsed);
        // Looked up each time: a layout may take the text away.
        if (TText* score = Text("lblScore"))
            score->SetText(TString::Format("%d", LevelScoreRunning()));
    }
}

int32_t btmCorvalo::LevelScoreRunning() const {
    // A finished or missing counter means the count has reached the level score stored when it
    // last changed.
    if (!mLevelScoreCounter || mLevelScoreCounter->IsDone())
        return mLevelScoreShown;
    // Rounded as the total is: both show the same whole numbers.
    return static_cast<int32_t>(std::lround(mLevelScoreCounter->GetValue())) + mLevelScoreBase;
}

void btmCorvalo::OnBeforeFrame() {
    // The panel's texts ask for their own changes; its sprites are drawn
    // again where they were and are only when they change.
    const TRect screen = GetScreenRect();
    mLookWatch.Check({mLayoutBar1.get(), mLayoutBar2.get(), mTimeBar.get(), mGoalBar.get(),
                      mAvatar.get(), mTaskIcon.get(), mSpark.get()},
                     TPoint(screen.left, screen.top));
}

int32_t btmCorvalo::StoreScore(int32_t toCome) {
    // The whole total: a level may end while the count still runs.
    if (!mUser)
        return 0;
    // For example, a target of 250 with 40 to come stores and returns 290, even when 230 is still
    // showing.
    const int32_t total = mTotalTarget + toCome;
    if (style == TString("quest")) {
        mUser->totalScore = total;
        return total;
    }
    // Outside quest style, a mode outside 1 to 5 stores nothing and returns 0.
    if (mode < 1 || mode > 5)
        return 0;
    mUser->score[static_cast<size_t>(mode)][DifficultyIndex(difficulty)] = total;
    return total;
}

// ---- avatar ----

void btmCorvalo::SetAvatarMood(int mood) {
    const char* word = mood == kMoodStand   ? "stand"
                       : mood == kMoodHappy ? "happy"
                       : mood == kMoodScare ? "scare"
                                            : nullptr;
    // A mood other than the three known ones is ignored entirely, and mMood keeps its value.
    if (!word || !mAvatar)
        return;
    const TString name = mAvatarPrefix + TString(word);
    std::shared_ptr<TAnimatedTexture> animation =
        gAssetLists ? gAssetLists->GetAnimatedTexture(name) : nullptr;
    if (animation)
        mAvatar->SetAnimationAndPlay(animation);
    else
        LogPrintf("btmCorvalo: no animation \"%s\"; the avatar keeps its last one", name.CStr());
    // The mood is recorded and the avatar shown even when its animation is missing.
    mMood = mood;
    mAvatar->SetVisible(true);
}

void btmCorvalo::SetAvatarVisible(bool visible) {
    if (mAvatar)
        mAvatar->SetVisible(visible);
}

// ---- drawing ----

void btmCorvalo::Draw() {
    TGraphics* graphics = TGraphics::Get();
    if (!graphics)
        return;
    TDraw2dScope scope(graphics->Begin2d());
    // Drawn back to front: layout bars, then the bars, then the avatar. The task icon and the
    // spark go in DrawOverlay, on top of the rest.
    mLayoutBar1->Draw();
    if (mLayoutBar2)
        mLayoutBar2->Draw();
    mTimeBar->Draw();
    mGoalBar->Draw();
    if (mAvatar)
        mAvatar->Draw();
}

void btmCorvalo::DrawOverlay() {
    TGraphics* graphics = TGraphics::Get();
    if (!graphics)
        return;
    TDraw2dScope scope(graphics->Begin2d());
    if (mTaskIcon)
        mTaskIcon->Draw();
    mSpark->Draw();
}

// ---- children ----

TText* btmCorvalo::Text(const char* name) const {
    // The task's text may lie inside its picture.
    const int32_t depth = TString(name) == TString("lblGoalOriented") ? -1 : 1;
    return dynamic_cast<TText*>(FindChild(TString(name), depth));
}

void btmCorvalo::SetTextOf(const char* name, const TString& text) {
    if (TText* child = Text(name)) {
        child->SetText(text);
        return;
    }
    // Once per name: the clock asks every frame.
    for (const std::string& missing : mMissingTexts)
        if (missing == name)
            return;
    mMissingTexts.emplace_back(name);
    LogPrintf("btmCorvalo: no text \"%s\" in the panel's layout; it is left out", name);
}

void btmCorvalo::ShowChild(const char* name, bool show) {
    // The same depth rule as Text, so showing and writing the task text find the same child.
    const int32_t depth = TString(name) == TString("lblGoalOriented") ? -1 : 1;
    SetChildVisible(this, TString(name), show, depth);
}
