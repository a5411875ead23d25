#include "game/board/btmCorvalo.h"

#include "framework/core/tasks/TClock.h"
#include "framework/core/tasks/TTaskList.h"
#include "framework/graphics/asset/TAssetManager.h"
#include "framework/script/animation/TAnimatedSprite.h"
#include "framework/ui/widgets/TText.h"
#include "framework/ui/window/TWindowAnim.h"
#include "game/data/GameIds.h"
#include "game/data/ModeFiles.h"
#include "game/startup/GameWindowTypes.h"
#include "game/state/dtLevelState.h"
#include "game/state/dtUserState.h"
#include "velk/assets/TAssetLists.h"
#include "velk/display/vlkClip.h"
#include "velk/game/GameTuning.h"
#include "velk/globals/GameGlobals.h"

#include "framework/graphics/draw/NullDrawFixture.h"
#include "framework/ui/WindowFixture.h"
#include "game/support/FakeLevelServices.h"
#include "game/support/GameDataFixture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// 144 x 36; "DoAnim" shows four frames, 60 ms each, once.
const std::string kSpin = std::string(CORVALO_TEST_DATA) + "/animation/spin";

using EventLog = std::vector<std::string>;

// A text child that writes what it is given into the shared log.
class LoggingText : public TText {
public:
    // The name is set here because the panel finds its children by name. The log belongs to the
    // fixture, which deletes the window tree before its own members go.
    LoggingText(const char* name, EventLog& log) : mLog(log) { SetName(TString(name)); }
    // Every call is logged, even one that repeats the current text. An empty log after a refresh
    // therefore proves the panel wrote nothing, not just that nothing visible changed.
    void SetText(const TString& text) override {
        mText = text.ToStd();
        mLog.push_back("text:" + GetName().ToStd() + "=" + mText);
    }
    // Answers the last text set, which is what TextOf reads back.
    TString GetText() const override { return TString(mText.c_str()); }
    // The base version is not called: the call is only logged as "hide:<name>" and answers false.
    bool OnMouseExit() override {
        mLog.push_back("hide:" + GetName().ToStd());
        return false;
    }

private:
    // A reference, so the fixture's log must outlive this child.
    EventLog& mLog;
    std::string mText;
};

// A picture or button child: hiding reaches it as a pointer exit.
class LoggingWindow : public TWindow {
public:
    // TWindow takes the name directly, so FindChild reaches the child under the names in kShown.
    LoggingWindow(const char* name, EventLog& log) : TWindow(TString(name)), mLog(log) {}
    // Tests count these entries, so a panel that hides the same child twice shows up as two
    // "hide:" lines.
    bool OnMouseExit() override {
        mLog.push_back("hide:" + GetName().ToStd());
        return false;
    }

private:
    EventLog& mLog;
};

// The screen's script: statements go into the shared log too.
class LoggingScripts : public FakeScripts {
public:
    // Holds the fixture's log by reference, which is why log is declared before scripts in
    // PanelTest.
    explicit LoggingScripts(EventLog& log) : mLog(log) {}
    // Logging first and then forwarding keeps FakeScripts' own statement list and Count working.
    // It also puts each statement in order among the text and hide events.
    bool RunString(const TString& statement) override {
        mLog.push_back("run:" + statement.ToStd());
        return FakeScripts::RunString(statement);
    }

private:
    EventLog& mLog;
};

// Text children, added as LoggingText. lblLevelText and lblBestCombo carry the captions the panel
// sets, such as "lblLevel" or "lblRound".
constexpr const char* kTexts[] = {"lblLevelText", "lblLevel", "lblScore",     "lblTotalScore",
                                  "lblGoal",      "txtClock", "txtBestCombo", "lblBestCombo"};
// Picture and button children, added as LoggingWindow, whose visibility Shown reads.
constexpr const char* kShown[] = {"btnNewRow",  "gpxNewRow",        "txtNewRow",  "gpxClock",
                                  "lblGoalBar", "bmpLayoutBarTime", "gpxClassic", "gpxBlitz",
                                  "gpxRome",    "gpxStrategy",      "gpxJoker"};

// The panel made by its type name in a window tree with every child the
// layout gives it ("lblGoalOriented" inside "gpxGoalOriented"), on the
// null graphics back end with the rules' small data set, the pictures and
// avatar clips from a small asset list, its animations on a hand clock,
// and the script calls, text changes and hidings in one log.
class PanelTest : public NullDrawFixture {
protected:
    void SetUp() override {
        NullDrawFixture::SetUp();
        // Both globals are put back in TearDown, so a test may change GameStyleCode freely.
        mSavedTuning = gGameTuning;
        mSavedStyleCode = GameStyleCode;
        support::LoadGameDataSet();
        // Animated sprites queue their tasks on mTasks. At runs them, and TearDown deletes them
        // before clearing the list.
        TAnimatedSprite::SetTaskList(&mTasks);
        scripts.SetGame("Classic", "quick", "easy");
        fakes.progress.user = &user;
        // Scoped, so the fakes stay installed exactly as long as mServices lives. TearDown resets
        // it before ResetGameData.
        mServices = std::make_unique<ScopedLevelServices>(LevelServices{
            &scripts, &fakes.sounds, &fakes.states, &fakes.progress, &fakes.questMap});
        InstallAssets(true);
        // Starts quick Classic level 1, whose level state the set-ups read.
        ASSERT_TRUE(user.StartClassicLevel(1, 0));
        // Lives 3 and quota 20 are what a Classic set-up later shows as "selectLifes(3)" and "20".
        // With a quota of 20, a later quota of 15 leaves five cleared, a goal-bar fraction of (20
        // - 15) / 20 = 0.25.
        user.lives = 3;
        user.quota = 20;
    }
    // Undoes SetUp in reverse order. The window tree goes first, since its children hold
    // references into the log. Then come the animation tasks, the asset list, the services and the
    // game data, and last the saved globals.
    void TearDown() override {
        // root is null when a test never made a panel.
        if (root)
            root->DeleteThis();
        mTasks.DeleteAll();
        TAnimatedSprite::SetTaskList(nullptr);
        delete gAssetLists;
        gAssetLists = mSavedLists;
        mServices.reset();
        ResetGameData();
        gGameTuning = mSavedTuning;
        GameStyleCode = mSavedStyleCode;
        NullDrawFixture::TearDown();
    }

    // The asset list: the avatar's three moods as three clips of their own.
    void InstallAssets(bool withBars) {
        // The avatar clips and the list file are written into this folder.
        const std::filesystem::path folder = mFolder.Path();
        // The picture goes into the same folder as the copies of the spin clip made below.
        std::filesystem::copy_file(kSpin + ".png", folder / "spin.png",
                                   std::filesystem::copy_options::overwrite_existing);
        std::string list = "<assets><fixedAssets>";
        // Every picture in the list is the same 144 x 36 spin picture, so the bar sizes in the
        // tests derive from those numbers: 144 wide for the time bar, 36 high for the goal bar.
        for (const char* name : {"LayoutBar01", "LayoutBar02", "icon_wild", "icon_broom"})
            list += std::string("<image name=\"") + name + "\" path=\"::" + kSpin + ".png\"/>";
        // Without the bars the panel finds no "Time Bar" or "Goal Bar" and logs that, as one test
        // checks.
        if (withBars)
            for (const char* name : {"Time Bar", "Goal Bar"})
                list += std::string("<image name=\"") + name + "\" path=\"::" + kSpin + ".png\"/>";
        list += "<image name=\"NewRowfx\" path=\"::" + kSpin + ".xml\"/>";
        // Each mood gets its own copy of the spin clip. The three mood clips therefore load from
        // different paths, and a test can tell by identity which one the avatar plays.
        for (const char* mood : {"stand", "happy", "scare"}) {
            std::filesystem::copy_file(kSpin + ".xml", folder / (std::string(mood) + ".xml"),
                                       std::filesystem::copy_options::overwrite_existing);
            // Four prefixes times three moods gives names such as "mavatar_stand" or
            // "cavatar_scare", matching the prefixes the avatar cases expect.
            for (const char* who : {"m", "f", "d", "c"})
                list += std::string("<image name=\"") + who + "avatar_" + mood +
                        "\" path=\"::" + (folder / (std::string(mood) + ".xml")).string() + "\"/>";
        }
        list += "</fixedAssets></assets>";
        const auto file = folder / "panelassets.xml";
        std::ofstream(file) << list;
        // On a later call gAssetLists is the list this fixture made before, which is deleted here
        // before the new one replaces it.
        delete (gAssetLists != mSavedLists ? gAssetLists : nullptr);
        // Only the first call records the list to restore. A later call would otherwise record the
        // fixture's own, already deleted list.
        if (!mListsSaved) {
            mSavedLists = gAssetLists;
            mListsSaved = true;
        }
        // The path carries the same "::" prefix as the image paths inside the list.
        gAssetLists = new TAssetLists(TString(("::" + file.string()).c_str()));
        gAssetLists->LoadFixedAssets();
    }

    // The panel with its children, after its PostInit with the style.
    void MakePanel(const std::string& styleTable = kStyle) {
        // MakePanel may run many times in one test; each call throws away the previous tree with
        // its panel.
        if (root)
            root->DeleteThis();
        log.clear();
        root = new TWindow(TString("root"));
        // The creator is looked up by the type name "btmCorvalo", the way a layout would make the
        // panel.
        TWindowCreator creator = nullptr;
        for (const GameWindowType& type : GetGameWindowTypes())
            if (std::strcmp(type.name, "btmCorvalo") == 0)
                creator = type.creator;
        ASSERT_NE(nullptr, creator);
        // The dynamic_cast checks that the creator really makes a btmCorvalo.
        panel = dynamic_cast<btmCorvalo*>(creator());
        ASSERT_NE(nullptr, panel);
        // Added to root before its children, and owned by root from here on.
        root->AddChild(panel, false);
        for (const char* name : kTexts)
            panel->AddChild(new LoggingText(name, log), false);
        for (const char* name : kShown)
            panel->AddChild(new LoggingWindow(name, log), false);
        // The goal-oriented text sits one level down, inside its picture, so the panel has to
        // search below its direct children to reach it.
        auto* taskPicture = new LoggingWindow("gpxGoalOriented", log);
        taskPicture->AddChild(new LoggingText("lblGoalOriented", log), false);
        panel->AddChild(taskPicture, false);
        // Set before PostInit. The avatar's sprite is expected to run on this hand clock, which
        // one test checks.
        panel->GetAnimator()->SetClock(&clock);
        // The table lives only for this call. "{}" gives a style with no avatar or icon tables.
        std::unique_ptr<TLuaTable> table = lua.Table(styleTable);
        TWindowStyle style(table.get());
        panel->PostInit(style);
        // Clears what PostInit logged, so each test sees only the events it caused.
        log.clear();
        scripts.statements.clear();
    }

    // The tests rely on this search reaching lblGoalOriented, a grandchild, as well as the direct
    // children.
    TWindow* Child(const char* name) const { return panel->FindChild(TString(name), -1); }
    // "(none)" marks a missing child or one that is not a text, so it never equals a number the
    // panel shows.
    std::string TextOf(const char* name) const {
        auto* text = dynamic_cast<TText*>(Child(name));
        return text ? text->GetText().ToStd() : "(none)";
    }
    // A missing child counts as not shown.
    bool Shown(const char* name) const { return Child(name) && Child(name)->IsVisible(); }
    // Removes a child as if the layout had never given it, to check that the panel copes without
    // it.
    void Remove(const char* name) {
        TWindow* child = Child(name);
        ASSERT_NE(nullptr, child);
        child->GetParent()->RemoveChild(child);
        child->DeleteThis();
    }
    size_t Count(const std::string& event) const {
        return static_cast<size_t>(std::count(log.begin(), log.end(), event));
    }
    // The position of the first such event; the log's size when none.
    size_t IndexOf(const std::string& event) const {
        // Because a missing event gives log.size(), EXPECT_LT(IndexOf(x), log.size()) asserts that
        // x happened at all. Comparing two indexes likewise fails when the first event is missing.
        return static_cast<size_t>(std::find(log.begin(), log.end(), event) - log.begin());
    }
    // Moves the hand clock first and then runs the queued tasks, so the tasks see the new time.
    void At(uint32_t t) {
        clock.SetTime(t);
        mTasks.RunAll(0);
    }
    // Compared by pointer with AvatarClip, so equality means the very texture the list loaded.
    std::shared_ptr<TAnimatedTexture> Clip(const char* name) {
        return gAssetLists->GetAnimatedTexture(TString(name));
    }
    std::shared_ptr<TAnimatedTexture> AvatarClip() {
        return panel->GetAvatar()->GetAnimatedSprite()->GetAnimatedTexture();
    }

    // icon_x and icon_y put the quest task icon at 127, 140.
    static inline const std::string kStyle =
        "{ avatar_boy = { x = 12, y = 600 }, avatar_girl = { x = 22, y = 610 },"
        "  avatar_dog = { x = 32, y = 620 }, avatar_cat = { y = 630 }, icon_x = 127, icon_y = 140 "
        "}";

    // Declared before scripts, which keeps a reference to it; members are built in declaration
    // order.
    EventLog log;
    LoggingScripts scripts{log};
    FakeLevelServices fakes;
    dtUserState user;
    TClock clock;
    LuaStyles lua;
    // Owns the panel and its children. TearDown and MakePanel delete it with DeleteThis.
    TWindow* root = nullptr;
    btmCorvalo* panel = nullptr;

private:
    TAssetManager mAssets;
    TTaskList mTasks;
    TGameTuning mSavedTuning;
    int32_t mSavedStyleCode = 0;
    TAssetLists* mSavedLists = nullptr;
    // Kept apart from mSavedLists, since the saved list may itself be null.
    bool mListsSaved = false;
    // Held by pointer so TearDown can end the services before the game data is reset.
    std::unique_ptr<ScopedLevelServices> mServices;
};

TEST_F(PanelTest, IsMadeByItsTypeNameAndIsTheLevelsPanel) {
    MakePanel();
    EXPECT_STREQ("btmCorvalo", panel->GetClassName());
    EXPECT_TRUE(panel->IsKindOf(btmCorvalo::GetCreator()));
    EXPECT_TRUE(panel->IsKindOf(TWindow::GetClassId()));
    // Found under its class name among root's children, and the same object seen as a BottomPanel.
    EXPECT_EQ(static_cast<BottomPanel*>(panel),
              dynamic_cast<BottomPanel*>(root->FindChild(TString("btmCorvalo"), 1)));
    // A plain window is made and deleted by hand, since it never joins a tree.
    TWindow* plain = TWindow::GetCreator()();
    EXPECT_FALSE(plain->IsKindOf(btmCorvalo::GetCreator()));
    plain->DeleteThis();
}

TEST_F(PanelTest, PostInitPlacesTheAvatarOfThePlayerStanding) {
    struct Case {
        int avatar;
        const char* prefix;
        float x, y;
    };
    // Avatars 0 to 3 choose the prefixes m, f, d and c and their own style tables. The values 7
    // and -1 are out of range and fall back to the first avatar, at 12, 600. The cat's table has
    // no x, hence 0.
    const Case cases[] = {
        {0, "mavatar_", 12, 600}, {1, "favatar_", 22, 610}, {2, "davatar_", 32, 620},
        {3, "cavatar_", 0, 630},  {7, "mavatar_", 12, 600}, {-1, "mavatar_", 12, 600},
    };
    for (const Case& c : cases) {
        user.avatar = c.avatar;
        MakePanel();
        EXPECT_EQ(c.prefix, panel->GetAvatarPrefix().ToStd()) << c.avatar;
        ASSERT_NE(nullptr, panel->GetAvatar());
        EXPECT_EQ(c.x, panel->GetAvatar()->GetX()) << c.avatar;
        EXPECT_EQ(c.y, panel->GetAvatar()->GetY()) << c.avatar;
        EXPECT_EQ(panel->kMoodStand, panel->GetMood());
        // Each set-up of the panel starts in the stand mood, with that avatar's own stand clip.
        EXPECT_EQ(Clip((std::string(c.prefix) + "stand").c_str()), AvatarClip()) << c.avatar;
        EXPECT_EQ(&clock, panel->GetAvatar()->GetAnimatedSprite()->GetClock());
    }
    // The avatar and the spark are drawn; a style without the tables puts the
    // avatar and the task icon at the corner.
    MakePanel("{}");
    EXPECT_EQ(0.0f, panel->GetAvatar()->GetX());
    EXPECT_EQ(0.0f, panel->GetAvatar()->GetY());
    // The spark's scale of 1.5 does not come from the style tables, since "{}" still gives it.
    EXPECT_EQ(1.5f, panel->GetSpark()->GetScaleX());
}

TEST_F(PanelTest, AddScoreCarriesWhatTheRunningCountHasNotShownYet) {
    MakePanel();
    // Every test gives SetPlayInfo before a set-up.
    panel->SetPlayInfo(kModeClassic, 0, 0, TString("quick"));
    // The Classic easy total of 1000 is where both the shown total and the running count start.
    user.score[kModeClassic][0] = 1000;
    panel->SetupClassic(&user);
    EXPECT_EQ(1000, panel->GetScore());
    EXPECT_EQ("1000", TextOf("lblTotalScore"));

    // A count runs the points not yet shown over 800 ms from the last AddScore. Adding 100 at 5000
    // gives 1050 at 5400. Adding 50 more at 5400 leaves 100 to go, reached at 6200 in steps of 50
    // per 400 ms.
    panel->Animate(5000);
    panel->AddScore(100);
    panel->Animate(5400);
    EXPECT_EQ(1050, panel->GetTotalRunning());
    panel->AddScore(50);
    panel->Animate(5800);
    EXPECT_EQ(1100, panel->GetTotalRunning());
    panel->Animate(6200);
    EXPECT_EQ(1150, panel->GetTotalRunning());
    panel->Animate(9000);
    EXPECT_EQ(1150, panel->GetTotalRunning());

    // The shown total follows at the next refresh, once.
    EXPECT_EQ(1000, panel->GetScore());
    log.clear();
    // Two refreshes make one text change, because the second finds the text already current.
    panel->RefreshCounters();
    panel->RefreshCounters();
    EXPECT_EQ(1150, panel->GetScore());
    EXPECT_EQ((EventLog{"text:lblTotalScore=1150"}), log);
}

// Two quick Joker rounds of known scores, each ending while the count still
// runs (the next round starts from what the last one stored), with points
// added in the middle of a count: the stored total is the whole sum, and
// the count ends on it.
TEST_F(PanelTest, RoundsEndingMidCountStoreTheWholeTotal) {
    MakePanel();
    user.score[kModeJoker][0] = 0;
    // The rounds sum to 100 and 150, 250 in all. With a score every 300 ms, the count, which needs
    // 800 ms, is still behind when each round ends.
    const int32_t rounds[][3] = {{50, 30, 20}, {50, 50, 50}};
    int32_t expected = 0;
    uint32_t now = 1000;
    for (const auto& points : rounds) {
        panel->SetPlayInfo(kModeJoker, 0, 0, TString("quick"));
        // Each round's set-up must show the total the last round stored: "0", then "100".
        panel->SetupJoker(&user, 0);
        EXPECT_EQ(std::to_string(expected), TextOf("lblTotalScore"));
        panel->Animate(now);
        for (int32_t p : points) {
            panel->AddScore(p);
            expected += p;
            now += 300;
            panel->Animate(now);
        }
        ASSERT_LT(panel->GetTotalRunning(), expected);
        // StoreScore returns and stores the full sum, not the running figure.
        EXPECT_EQ(expected, panel->StoreScore());
        EXPECT_EQ(expected, user.score[kModeJoker][0]);
        // 800 ms after the last score, the count has reached the total.
        panel->Animate(now + 800);
        EXPECT_EQ(expected, panel->GetTotalRunning());
        now += 1000;
    }
    EXPECT_EQ(250, expected);

    // A quest level's total, with the bonus added while the count runs.
    panel->SetPlayInfo(kModeJoker, 0, 0, TString("quest"));
    user.totalScore = 3000;
    user.levelScore = 0;
    // The quest total 3000 + 450 + 500 = 3950 is stored into totalScore, even though the second
    // score came mid-count.
    GameStyleCode = 1;
    panel->SetupJoker(&user, 0);
    panel->AddScore(450);
    panel->Animate(now + 333);
    panel->AddScore(500);
    panel->Animate(now + 555);
    EXPECT_EQ(3950, panel->StoreScore());
    EXPECT_EQ(3950, user.totalScore);
}

// A score that comes while the count stands between two whole numbers
// loses no point of what the count had still to show.
TEST_F(PanelTest, AScoreInTheMiddleOfACountLosesNoPoint) {
    MakePanel();
    panel->SetPlayInfo(kModeClassic, 0, 0, TString("quick"));
    panel->SetupClassic(&user);
    panel->Animate(5000);
    panel->AddScore(100);
    // A third of the count: 33.375 points shown as 33.
    panel->Animate(5267);
    EXPECT_EQ(33, panel->GetTotalRunning());
    fakes.states.written.clear();
    panel->AddScore(50);
    // The host is told the count's end total, 100 + 50, at once.
    EXPECT_EQ((std::vector<std::string>{"score=150"}), fakes.states.written);
    // Well past 800 ms after the last score, the count shows the whole 150.
    panel->Animate(9000);
    EXPECT_EQ(150, panel->GetTotalRunning());
}

TEST_F(PanelTest, TheLevelScoreCountsUpFromWhatItShowed) {
    MakePanel();
    panel->SetPlayInfo(kModeClassic, 0, 0, TString("quick"));
    panel->SetupClassic(&user);
    // Trace: 80 points counted from 0 over 800 ms from time 100, so at 500 half shows, "40". The
    // next count, to 100, starts from the 40 already shown.
    panel->Animate(100);
    user.levelScore = 80;
    panel->RefreshCounters();
    panel->Animate(500);
    EXPECT_EQ("40", TextOf("lblScore"));
    user.levelScore = 100;
    panel->RefreshCounters();
    panel->Animate(2000);
    EXPECT_EQ("100", TextOf("lblScore"));
}

// Quick play's first level: the total is the level's score, and the two
// count together, a score that comes while they count included; neither
// shows a number the other has not.
TEST_F(PanelTest, TheScoreAndTheTotalCountTogether) {
    MakePanel();
    panel->SetPlayInfo(kModeClassic, 0, 0, TString("quick"));
    panel->SetupClassic(&user);
    uint32_t now = 100;
    panel->Animate(now);
    // Each score raises the level score, adds to the total and refreshes, in the order a game
    // would.
    auto score = [&](int32_t points) {
        user.levelScore += points;
        panel->AddScore(points);
        panel->RefreshCounters();
    };
    score(90);
    for (int frame = 0; frame < 120; ++frame) {
        if (frame == 20)
            score(99);
        if (frame == 35)
            score(7);
        now += 16;
        panel->Animate(now);
        panel->RefreshCounters();
        // Checked on each 16 ms frame, through the two mid-count scores at frames 20 and 35. The
        // end is 90 + 99 + 7 = 196 on both.
        EXPECT_EQ(TextOf("lblTotalScore"), TextOf("lblScore")) << "frame " << frame;
    }
    EXPECT_EQ("196", TextOf("lblScore"));
    EXPECT_EQ("196", TextOf("lblTotalScore"));
}

TEST_F(PanelTest, ClockTexts) {
    MakePanel();
    const struct {
        int32_t ms;
        const char* text;
    } cases[] = {{1500, "0:01"}, {600000, "10:00"}, {999, "0:00"}, {61999, "1:01"}, {0, "0:00"}};
    // Only whole seconds show, cut down: 1500 shows 0:01 and 61999 shows 1:01. Minutes have no
    // leading zero, so 600000 shows 10:00.
    for (const auto& c : cases) {
        panel->SetClockText(c.ms);
        EXPECT_EQ(c.text, TextOf("txtClock")) << c.ms;
    }
}

TEST_F(PanelTest, TheClockHoldsFullUntilItFirstRuns) {
    // Quick play on the middle board: the level record names board 1, the
    // clock and the frame come from the board being played.
    ASSERT_TRUE(user.StartBlitzLevel(1, 0));
    user.GetLevelState()->SetDifficulty(2);
    MakePanel();
    panel->SetPlayInfo(kModeBlitz, 1, 0, TString("quick"));
    panel->SetupBlitz(&user);
    EXPECT_EQ(1u, scripts.Count("selectSize(2)"));
    EXPECT_EQ(50000.0f, panel->GetClockTotal());
    EXPECT_TRUE(panel->IsHoldingFullClock());

    // Until a non-zero time arrives, 0 is read as not started and the full 0:50 shows. After 30000
    // the hold is over, and 0 shows 0:00.
    panel->UpdateClock(0);
    EXPECT_EQ("0:50", TextOf("txtClock"));
    panel->UpdateClock(0);
    EXPECT_EQ("0:50", TextOf("txtClock"));
    panel->UpdateClock(30000);
    EXPECT_EQ("0:30", TextOf("txtClock"));
    EXPECT_FALSE(panel->IsHoldingFullClock());
    panel->UpdateClock(0);
    EXPECT_EQ("0:00", TextOf("txtClock"));

    // Rome on the hard board: its own clock.
    ASSERT_TRUE(user.StartRomeLevel(1, 0));
    user.GetLevelState()->SetDifficulty(3);
    panel->SetPlayInfo(kModeRome, 2, 0, TString("quick"));
    panel->SetupRome(&user);
    // 70000 ms shows as 1:10.
    EXPECT_EQ(70000.0f, panel->GetClockTotal());
    EXPECT_EQ(1u, scripts.Count("selectSize(3)"));
    panel->UpdateClock(0);
    EXPECT_EQ("1:10", TextOf("txtClock"));
}

TEST_F(PanelTest, StoreScoreWritesTheShownTotalWhereTheStyleKeepsIt) {
    struct Case {
        const char* style;
        int mode;
        int difficulty;
        int32_t expected;
        // 0: the quest total (which the count started from), -1: nothing.
        int storedMode;
        int storedDifficulty;
    };
    // Joker difficulty 9 lands in slot 2, and modes 0 and 6 return 0 and store nothing. The quest
    // case returns the quest total, 5 plus 777, and adds it to totalScore rather than to a mode's
    // score.
    const Case cases[] = {
        {"quick", kModeRome, 2, 777, kModeRome, 2},
        {"quick", kModeClassic, 0, 777, kModeClassic, 0},
        {"quick", kModeStrategy, 1, 777, kModeStrategy, 1},
        {"quick", kModeJoker, 9, 777, kModeJoker, 2},
        {"quest", kModeBlitz, 1, 5 + 777, 0, 0},
        {"quick", 0, 0, 0, -1, 0},
        {"quick", 6, 1, 0, -1, 0},
    };
    MakePanel();
    uint32_t now = 0;
    for (const Case& c : cases) {
        user.score = {};
        user.totalScore = 5;
        panel->SetPlayInfo(kModeClassic, 0, 0, TString(c.style));
        // Each case first counts 777 onto a Classic set-up and finishes the count. Only then does
        // SetPlayInfo give the case's mode, which StoreScore uses.
        panel->SetupClassic(&user);
        panel->AddScore(777);
        now += 1000;
        panel->Animate(now);
        panel->RefreshCounters();
        panel->SetPlayInfo(c.mode, c.difficulty, 0, TString(c.style));
        EXPECT_EQ(c.expected, panel->StoreScore()) << c.style << " " << c.mode;
        dtUserState::PerMode expected{};
        // storedMode 0 and -1 both expect no per-mode score at all.
        if (c.storedMode > 0)
            expected[c.storedMode][c.storedDifficulty] = 777;
        EXPECT_EQ(expected, user.score) << c.style << " " << c.mode << " " << c.difficulty;
        EXPECT_EQ(c.storedMode == 0 ? 5 + 777 : 5, user.totalScore) << c.style << " " << c.mode;
    }
}

TEST_F(PanelTest, TheBackgroundComesFromTheQuestStretchAndTheTimeOfDay) {
    struct Case {
        const char* style;
        bool node;
        int level;
        const char* timeOfDay;
        const char* statement;
    };
    // The first number needs quest style and a current node. It comes from the node's level: 0
    // outside these, and 0 for levels 10, 56 and -1 here. The second number follows the lowered
    // word: noon 1, afternoon 2, night 3, and morning, dusk or empty 0.
    const Case cases[] = {
        {"quest", true, 9, "NIGHT", "selectBackground(1, 3)"},
        {"quest", true, 10, "noon", "selectBackground(0, 1)"},
        {"quest", true, 0, "Afternoon", "selectBackground(1, 2)"},
        {"quest", true, 21, "morning", "selectBackground(2, 0)"},
        {"quest", true, 42, "dusk", "selectBackground(3, 0)"},
        {"quest", true, 43, "night", "selectBackground(4, 3)"},
        {"quest", true, 55, "", "selectBackground(4, 0)"},
        {"quest", true, 56, "noon", "selectBackground(0, 1)"},
        {"quest", true, -1, "noon", "selectBackground(0, 1)"},
        {"Quest", false, 9, "noon", "selectBackground(0, 1)"},
        {"quick", true, 9, "night", "selectBackground(0, 3)"},
    };
    MakePanel();
    for (const Case& c : cases) {
        scripts.globals["gGameStyle"] = c.style;
        fakes.questMap.hasCurrentNode = c.node;
        fakes.questMap.nodeLevel = c.level;
        scripts.statements.clear();
        // Passed as a TString that the panel lowers in place, as the check below shows.
        TString word(c.timeOfDay);
        panel->SelectBackground(word);
        EXPECT_EQ((std::vector<std::string>{c.statement}), scripts.statements)
            << c.style << " " << c.level << " " << c.timeOfDay;
        TString lower(c.timeOfDay);
        lower.ToLower();
        EXPECT_EQ(lower, word);
    }
}

TEST_F(PanelTest, MoodsPlayTheirClipAgainAndOthersChangeNothing) {
    MakePanel();
    // The spin clip is four frames of 60 ms played once, so by 400 it has stopped.
    At(0);
    panel->SetAvatarMood(panel->kMoodHappy);
    At(10);
    EXPECT_EQ(Clip("mavatar_happy"), AvatarClip());
    EXPECT_EQ(panel->kMoodHappy, panel->GetMood());
    for (uint32_t t = 20; t <= 400; t += 20)
        At(t);
    EXPECT_FALSE(panel->GetAvatar()->GetAnimatedSprite()->IsPlaying(0));

    // The same mood again plays the clip again from its start.
    panel->SetAvatarMood(panel->kMoodHappy);
    At(410);
    EXPECT_TRUE(panel->GetAvatar()->GetAnimatedSprite()->IsPlaying(0));
    EXPECT_EQ(0, panel->GetAvatar()->GetAnimatedSprite()->GetCurrentFrame());

    // None of these values is a mood the panel takes. Each leaves the mood and the clip as they
    // were.
    for (int mood : {7, 3, 0, -4}) {
        panel->SetAvatarMood(mood);
        EXPECT_EQ(panel->kMoodHappy, panel->GetMood()) << mood;
        EXPECT_EQ(Clip("mavatar_happy"), AvatarClip()) << mood;
    }
    panel->SetAvatarMood(panel->kMoodScare);
    EXPECT_EQ(Clip("mavatar_scare"), AvatarClip());

    // Hidden at the level's end; a mood shows it again.
    panel->SetAvatarVisible(false);
    EXPECT_FALSE(panel->GetAvatar()->IsVisible());
    // Setting a mood also makes the hidden avatar visible again.
    panel->SetAvatarMood(panel->kMoodStand);
    EXPECT_TRUE(panel->GetAvatar()->IsVisible());
    EXPECT_EQ(Clip("mavatar_stand"), AvatarClip());
}

// A new level's panel shows the best combo the level starts with, not the
// last level's, before any combo is made.
TEST_F(PanelTest, BestComboShowsTheLevelsOwnFigureFromItsStart) {
    MakePanel();
    panel->SetPlayInfo(kModeClassic, 0, 0, TString("quick"));
    user.bestCombo = 7;
    panel->SetupClassic(&user);
    // The set-up writes the level's best combo at once, before any combo.
    EXPECT_EQ("7", TextOf("txtBestCombo"));
    // The next level starts from 0.
    user.bestCombo = 0;
    panel->SetupClassic(&user);
    EXPECT_EQ("0", TextOf("txtBestCombo"));
    // After that set-up, a refresh finds nothing to change.
    log.clear();
    panel->RefreshCounters();
    EXPECT_EQ(EventLog{}, log);
}

TEST_F(PanelTest, RefreshCountersTouchesOnlyWhatChanged) {
    MakePanel();
    panel->SetPlayInfo(kModeClassic, 0, 0, TString("quick"));
    panel->SetupClassic(&user);
    log.clear();
    panel->RefreshCounters();
    // Nothing has changed since the set-up, so there is no event.
    EXPECT_EQ(EventLog{}, log);

    const float before = panel->GetGoalBar()->GetScaleY();
    user.lives = 2;
    panel->RefreshCounters();
    // Only the lives statement runs, and the goal bar stays where it was.
    EXPECT_EQ((EventLog{"run:selectLifes(2)"}), log);
    EXPECT_EQ(before, panel->GetGoalBar()->GetScaleY());

    log.clear();
    user.bestCombo = 6;
    // Two time-bar updates make one text write: the best combo is written only when it changed.
    panel->UpdateTimeBar(0.5f);
    panel->UpdateTimeBar(0.6f);
    EXPECT_EQ((EventLog{"text:txtBestCombo=6"}), log);

    // Five of twenty cleared: the goal bar a quarter up.
    log.clear();
    user.quota = 15;
    panel->RefreshCounters();
    panel->RefreshCounters();
    EXPECT_EQ((EventLog{"text:lblGoal=15"}), log);
    EXPECT_FLOAT_EQ(0.25f, panel->GetGoalBar()->GetScaleY());
    EXPECT_FLOAT_EQ(127.0f, panel->GetGoalBar()->GetX());
    // The bar grows from its foot at 523. The 36-high picture at scale 0.25 is 9 tall, so its Y is
    // 523 - 36 × 0.25 × 0.5 = 518.5.
    EXPECT_FLOAT_EQ(523.0f - 36.0f * 0.25f * 0.5f, panel->GetGoalBar()->GetY());
}

TEST_F(PanelTest, TheNewRowButton) {
    MakePanel();
    EXPECT_TRUE(panel->IsNewRowEnabled());
    // The same flag twice: the button is touched once.
    panel->UpdateNewRowEnabled(false);
    panel->UpdateNewRowEnabled(false);
    // Two identical updates give a single hide.
    EXPECT_EQ(1u, Count("hide:btnNewRow"));
    EXPECT_FALSE(Shown("btnNewRow"));
    EXPECT_FALSE(panel->IsNewRowEnabled());

    // Showing the button leaves the flag: the next update with the same
    // flag does nothing.
    panel->ShowNewRowButton(true);
    EXPECT_TRUE(Shown("btnNewRow"));
    EXPECT_FALSE(panel->IsNewRowEnabled());
    panel->UpdateNewRowEnabled(false);
    EXPECT_TRUE(Shown("btnNewRow"));
    panel->UpdateNewRowEnabled(true);
    EXPECT_TRUE(Shown("btnNewRow"));
    EXPECT_TRUE(panel->IsNewRowEnabled());
    panel->SetNewRowEnabled(false);
    EXPECT_FALSE(Shown("btnNewRow"));

    // The clock and the new-row controls take turns.
    panel->ShowClock(true);
    for (const char* name : {"gpxClock", "txtClock"})
        EXPECT_TRUE(Shown(name)) << name;
    for (const char* name : {"btnNewRow", "gpxNewRow", "txtNewRow"})
        EXPECT_FALSE(Shown(name)) << name;
    panel->ShowClock(false);
    for (const char* name : {"gpxClock", "txtClock"})
        EXPECT_FALSE(Shown(name)) << name;
    for (const char* name : {"btnNewRow", "gpxNewRow", "txtNewRow"})
        EXPECT_TRUE(Shown(name)) << name;
}

TEST_F(PanelTest, ModeIconsShowOneAtATime) {
    MakePanel();
    const char* icons[] = {"gpxClassic", "gpxStrategy", "gpxBlitz", "gpxJoker", "gpxRome"};
    for (int mode = 1; mode <= 5; ++mode) {
        // Modes 1 to 5 map to Classic, Strategy, Blitz, Joker and Rome, in that order.
        panel->ShowModeIcon(mode);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(i + 1 == mode, Shown(icons[i])) << mode << " " << icons[i];
    }
    log.clear();
    // Out-of-range modes change nothing: Rome, the last shown, stays shown, and nothing is logged.
    for (int mode : {0, 6, -1})
        panel->ShowModeIcon(mode);
    EXPECT_TRUE(Shown("gpxRome"));
    EXPECT_EQ(EventLog{}, log);
}

TEST_F(PanelTest, QuestTasks) {
    struct Case {
        int task;
        bool icon;
    };
    // Tasks 3 and 4 have an icon; 1 and 2 have none.
    for (const Case& c : {Case{3, true}, Case{4, true}, Case{1, false}, Case{2, false}}) {
        MakePanel();
        scripts.globals["gGameStyle"] = "quest";
        ASSERT_NE(nullptr, panel->GetLayoutBar2());
        panel->SetPlayInfo(kModeBlitz, 0, c.task, TString("quest"));
        ASSERT_TRUE(user.StartBlitzLevel(1, 0));
        panel->SetupBlitz(&user);
        // The task text is "Goal GUI " followed by the task number.
        EXPECT_EQ("Goal GUI " + std::to_string(c.task), TextOf("lblGoalOriented")) << c.task;
        EXPECT_TRUE(Shown("lblGoalOriented")) << c.task;
        EXPECT_TRUE(Shown("gpxGoalOriented")) << c.task;
        EXPECT_FALSE(Shown("lblGoalBar")) << c.task;
        // In a quest task the second layout bar is dropped.
        EXPECT_EQ(nullptr, panel->GetLayoutBar2()) << c.task;
        // An icon takes the goal count's place; tasks 1 and 2 show the text.
        EXPECT_EQ(c.icon, panel->GetTaskIcon() != nullptr) << c.task;
        EXPECT_EQ(!c.icon, Shown("lblGoal")) << c.task;
        if (c.icon) {
            EXPECT_EQ(127.0f, panel->GetTaskIcon()->GetX());
            EXPECT_EQ(140.0f, panel->GetTaskIcon()->GetY());
        }
        // Past the task the goal bar stays where it was.
        user.quota = 10;
        panel->RefreshCounters();
        EXPECT_EQ("10", TextOf("lblGoal"));
        // The goal bar stays at scale 0 in a quest task even after the quota changes.
        EXPECT_EQ(0.0f, panel->GetGoalBar()->GetScaleY()) << c.task;
    }
    // Quick play and Rome show the goal bar whatever the task.
    MakePanel();
    panel->SetPlayInfo(kModeClassic, 0, 3, TString("quick"));
    panel->SetupClassic(&user);
    EXPECT_TRUE(Shown("lblGoalBar"));
    EXPECT_FALSE(Shown("lblGoalOriented"));
    EXPECT_FALSE(Shown("gpxGoalOriented"));
    EXPECT_NE(nullptr, panel->GetLayoutBar2());
    EXPECT_EQ(nullptr, panel->GetTaskIcon());
    ASSERT_TRUE(user.StartRomeLevel(1, 0));
    panel->SetPlayInfo(kModeRome, 0, 3, TString("quest"));
    panel->SetupRome(&user);
    EXPECT_TRUE(Shown("lblGoalBar"));
    EXPECT_FALSE(Shown("gpxGoalOriented"));
    EXPECT_EQ(nullptr, panel->GetTaskIcon());
    // Other tasks have no icon.
    EXPECT_FALSE(panel->SetTaskIcon(5));
    EXPECT_TRUE(panel->SetTaskIcon(4));
}

// Each mode's set-up has its own order. Classic hides the Blitz icon, then selects the background,
// then lives, then the task text. Strategy does background, then task, then both the Classic icon
// hiding and the lives. Blitz hides the Classic icon, then writes the task, then the lives.
TEST_F(PanelTest, EachSetupInItsOrder) {
    scripts.globals["gGameStyle"] = "quest";
    fakes.questMap.nodeLevel = 4;
    const std::string task = "text:lblGoalOriented=Goal GUI 2";
    const std::string lives = "run:selectLifes(3)";
    const std::string icon = "hide:gpxClassic"; // another mode's icon hidden
    const std::string background = "run:selectBackground(1, 0)";

    MakePanel();
    panel->SetPlayInfo(kModeClassic, 0, 2, TString("quest"));
    panel->SetupClassic(&user);
    EXPECT_LT(IndexOf(background), IndexOf(lives));
    EXPECT_LT(IndexOf(lives), IndexOf(task));
    EXPECT_LT(IndexOf("hide:gpxBlitz"), IndexOf(background));

    ASSERT_TRUE(user.StartStrategyLevel(1, 0));
    MakePanel();
    panel->SetPlayInfo(kModeStrategy, 0, 2, TString("quest"));
    panel->SetupStrategy(&user);
    EXPECT_LT(IndexOf(background), IndexOf(task));
    EXPECT_LT(IndexOf(task), IndexOf(icon));
    EXPECT_LT(IndexOf(icon), log.size());
    EXPECT_LT(IndexOf(task), IndexOf(lives));

    ASSERT_TRUE(user.StartBlitzLevel(1, 0));
    MakePanel();
    panel->SetPlayInfo(kModeBlitz, 0, 2, TString("quest"));
    panel->SetupBlitz(&user);
    EXPECT_LT(IndexOf(icon), IndexOf(task));
    EXPECT_LT(IndexOf(task), IndexOf(lives));
    EXPECT_LT(IndexOf(lives), log.size());
}

TEST_F(PanelTest, SetupShowsTheLevelAndTheTotals) {
    MakePanel();
    user.level = 7;
    user.levelScore = 55;
    user.totalScore = 4000;
    user.score[kModeClassic][1] = 900;
    panel->SetPlayInfo(kModeClassic, 1, 0, TString("quick"));
    panel->SetupClassic(&user);
    // The caption child gets the text "lblLevel".
    EXPECT_EQ("lblLevel", TextOf("lblLevelText"));
    EXPECT_EQ("7", TextOf("lblLevel"));
    EXPECT_EQ("0", TextOf("lblScore"));
    // A Classic set-up resets the player's level score to 0.
    EXPECT_EQ(0, user.levelScore);
    // The total shown is the Classic score of difficulty 1.
    EXPECT_EQ("900", TextOf("lblTotalScore"));
    EXPECT_EQ("20", TextOf("lblGoal"));
    EXPECT_EQ(1u, scripts.Count("selectSize(1)"));
    EXPECT_EQ(1u, scripts.Count("selectBackground(0, 0)"));
    // The time bar starts empty, with the spark at 283, 739.
    EXPECT_EQ(0.0f, panel->GetTimeBar()->GetScaleX());
    EXPECT_EQ(283.0f, panel->GetSpark()->GetX());
    EXPECT_EQ(739.0f, panel->GetSpark()->GetY());

    // Entered from the world map: the node's level; the quest total.
    GameStyleCode = 1;
    fakes.questMap.nodeLevel = 11;
    panel->SetPlayInfo(kModeClassic, 1, 0, TString("quest"));
    panel->SetupClassic(&user);
    // Node level 11 shows as level 12.
    EXPECT_EQ("12", TextOf("lblLevel"));
    EXPECT_EQ("4000", TextOf("lblTotalScore"));
    // In a quest the total is the player's totalScore.
    EXPECT_EQ(4000, panel->GetScore());
}

TEST_F(PanelTest, JokerShowsItsRoundsAndKeepsTheScoreOfTheQuestLevel) {
    scripts.globals["gGameStyle"] = "quest";
    ASSERT_TRUE(user.StartJokerLevel(2));
    user.level = 2;
    user.roundCounter = 3;
    user.levelScore = 250;
    user.totalScore = 1000;
    GameStyleCode = 1;
    MakePanel();
    panel->SetPlayInfo(kModeJoker, 0, 0, TString("quest"));
    panel->SetupJoker(&user, 2);
    // A quest Joker level keeps its level score, and the total shown is 1000 + 250 = 1250.
    EXPECT_EQ(250, user.levelScore);
    EXPECT_EQ("1250", TextOf("lblTotalScore"));
    EXPECT_EQ("250", TextOf("lblScore"));
    EXPECT_EQ("lblRound", TextOf("lblBestCombo"));
    // The round caption and a "round / figure" text take the best combo's place.
    EXPECT_EQ("3 / 4", TextOf("txtBestCombo"));
    EXPECT_EQ(1u, scripts.Count("selectSize(3)"));
    EXPECT_EQ(1u, scripts.Count("selectBackground(1, 3)"));
    for (const char* name : {"btnNewRow", "gpxNewRow", "txtNewRow", "bmpLayoutBarTime",
                             "lblGoalOriented", "gpxGoalOriented", "gpxClock", "txtClock"})
        EXPECT_FALSE(Shown(name)) << name;
    EXPECT_TRUE(Shown("gpxJoker"));
    EXPECT_FALSE(panel->GetSpark()->IsVisible());

    // The goal bar grows from its foot.
    panel->UpdateGoalBar(0.5f);
    EXPECT_FLOAT_EQ(0.5f, panel->GetGoalBar()->GetScaleY());
    // Half-way, Y = 523 - 36 × 0.5 × 0.5 = 514.
    EXPECT_FLOAT_EQ(523.0f - 9.0f, panel->GetGoalBar()->GetY());

    // A level past the Joker table: the round alone, logged.
    user.level = 9;
    panel->SetupJoker(&user, 2);
    // Level 9 has no Joker entry, so only the round number shows.
    EXPECT_EQ("3", TextOf("txtBestCombo"));
    EXPECT_TRUE(Logged("no Joker level 9"));

    // Entered another way, the level score starts again; quick play shows
    // the player's level of the difficulty against the table's.
    GameStyleCode = 2;
    scripts.globals["gGameStyle"] = "quick";
    // A quick game is one level of rounds: the panel's level shows the
    // round that the round display counts, whatever the player's level.
    user.modeLevel[kModeJoker][1] = 5;
    user.level = 1;
    panel->SetPlayInfo(kModeJoker, 1, 0, TString("quick"));
    panel->SetupJoker(&user, 1);
    EXPECT_EQ(0, user.levelScore);
    // Quick play shows modeLevel 5 against the figure 2 for difficulty 1, and 5 as the level.
    EXPECT_EQ("5 / 2", TextOf("txtBestCombo"));
    EXPECT_EQ("5", TextOf("lblLevel"));
    EXPECT_EQ("lblLevel", TextOf("lblLevelText"));
    EXPECT_EQ(1u, scripts.Count("selectSize(2)"));

    // Without the round display nothing fails.
    Remove("txtBestCombo");
    Remove("lblBestCombo");
    panel->SetupJoker(&user, 1);
}

// A host reads the level, the round and the total as the panel shows
// them: at each set-up, and the total a count will end at as soon as the
// score changes.
TEST_F(PanelTest, AHostIsToldTheLevelTheRoundAndTheTotal) {
    MakePanel();
    using Written = std::vector<std::string>;
    // Quick play: the player's level, no round.
    user.level = 7;
    user.score[kModeClassic][0] = 900;
    panel->SetPlayInfo(kModeClassic, 0, 0, TString("quick"));
    panel->SetupClassic(&user);
    // A set-up writes sublevel, level and score, in that order; the score is the Classic easy
    // total of 900.
    EXPECT_EQ((Written{"sublevel=0", "level=7", "score=900"}), fakes.states.written);

    // Scoring: the total the count ends at, before the count has run.
    fakes.states.written.clear();
    panel->Animate(1000);
    panel->AddScore(100);
    panel->Animate(1200);
    panel->AddScore(50);
    // Each AddScore writes the end total at once, before the count moves: 900 + 100 = 1000, then
    // 1050.
    EXPECT_EQ((Written{"score=1000", "score=1050"}), fakes.states.written);

    // A quest node: its own level, as the panel shows it.
    fakes.states.written.clear();
    GameStyleCode = 1;
    scripts.globals["gGameStyle"] = "quest";
    fakes.questMap.nodeLevel = 11;
    user.totalScore = 4000;
    panel->SetPlayInfo(kModeClassic, 0, 0, TString("quest"));
    panel->SetupClassic(&user);
    // Node level 11 is written as 12, with the quest total as the score.
    EXPECT_EQ((Written{"sublevel=0", "level=12", "score=4000"}), fakes.states.written);

    // Joker: its round is the sub-level, in the quest and in quick play.
    fakes.states.written.clear();
    ASSERT_TRUE(user.StartJokerLevel(2));
    user.level = 2;
    user.roundCounter = 3;
    user.levelScore = 0;
    fakes.questMap.nodeLevel = 1;
    panel->SetPlayInfo(kModeJoker, 0, 0, TString("quest"));
    panel->SetupJoker(&user, 2);
    // A Joker set-up writes level, score and sublevel in that order, the round being the sublevel.
    EXPECT_EQ((Written{"level=2", "score=4000", "sublevel=3"}), fakes.states.written);
    fakes.states.written.clear();
    GameStyleCode = 2;
    scripts.globals["gGameStyle"] = "quick";
    user.modeLevel[kModeJoker][1] = 5;
    panel->SetPlayInfo(kModeJoker, 1, 0, TString("quick"));
    panel->SetupJoker(&user, 1);
    // A host is told the one level of rounds, and the round.
    EXPECT_EQ((Written{"level=1", "score=0", "sublevel=5"}), fakes.states.written);
}

TEST_F(PanelTest, TheTimeBarKeepsItsLeftEndAndTheSparkRidesItsRightEnd) {
    MakePanel();
    panel->SetPlayInfo(kModeClassic, 0, 0, TString("quick"));
    panel->SetupClassic(&user);
    // The bar picture is 144 wide: 124 of it fill.
    const struct {
        float fraction;
        float x, scale, sparkX;
    } cases[] = {
        {0.0f, 290.5f, 0.0f, 290.5f},
        {0.5f, 290.5f + 31.0f, (1.0f - 20.0f / 144.0f) * 0.5f, 290.5f + 62.0f},
        {1.0f, 290.5f + 62.0f, 1.0f - 20.0f / 144.0f, 290.5f + 124.0f},
    };
    // Trace for 0.5: the scale is 124 / 144 × 0.5 ≈ 0.4306, and half its width is 72 × 0.4306 =
    // 31, so the centre is at 321.5. The spark rides the right end at 290.5 + 124 × 0.5 = 352.5.
    for (const auto& c : cases) {
        panel->UpdateTimeBar(c.fraction);
        EXPECT_FLOAT_EQ(c.x, panel->GetTimeBar()->GetX()) << c.fraction;
        EXPECT_FLOAT_EQ(739.0f, panel->GetTimeBar()->GetY()) << c.fraction;
        EXPECT_FLOAT_EQ(c.scale, panel->GetTimeBar()->GetScaleX()) << c.fraction;
        EXPECT_FLOAT_EQ(c.sparkX, panel->GetSpark()->GetX()) << c.fraction;
        EXPECT_FLOAT_EQ(740.0f, panel->GetSpark()->GetY()) << c.fraction;
        // Its left end.
        EXPECT_NEAR(290.5f, panel->GetTimeBar()->GetX() - 72.0f * panel->GetTimeBar()->GetScaleX(),
                    1e-3f);
    }
}

TEST_F(PanelTest, WithoutTheBarPicturesNothingIsPlacedAndAGoalOfNoneIsNoFraction) {
    InstallAssets(false);
    MakePanel();
    EXPECT_TRUE(Logged("no picture \"Time Bar\""));
    EXPECT_TRUE(Logged("no picture \"Goal Bar\""));
    panel->SetPlayInfo(kModeClassic, 0, 0, TString("quick"));
    panel->SetupClassic(&user);
    panel->UpdateTimeBar(0.5f);
    panel->UpdateGoalBar(0.5f);
    // Without the bar pictures no bar is placed or scaled, and the spark stays at its set-up x of
    // 283.
    EXPECT_EQ(0.0f, panel->GetTimeBar()->GetX());
    EXPECT_EQ(0.0f, panel->GetTimeBar()->GetScaleX());
    EXPECT_EQ(0.0f, panel->GetGoalBar()->GetScaleY());
    EXPECT_EQ(283.0f, panel->GetSpark()->GetX());

    // A goal of none.
    InstallAssets(true);
    MakePanel();
    // A quota of 0, then -2, gives no fraction: the bar keeps scale 0 with its foot at 523.
    user.quota = 0;
    panel->SetPlayInfo(kModeClassic, 0, 0, TString("quick"));
    panel->SetupClassic(&user);
    user.quota = -2;
    panel->RefreshCounters();
    EXPECT_EQ(0.0f, panel->GetGoalBar()->GetScaleY());
    EXPECT_EQ(523.0f, panel->GetGoalBar()->GetY());
}

TEST_F(PanelTest, MissingChildrenAndAMissingPlayerAreSkipped) {
    MakePanel();
    for (const char* name : {"lblLevel", "lblScore", "lblTotalScore", "lblGoal", "txtClock",
                             "btnNewRow", "gpxClassic", "gpxGoalOriented"})
        Remove(name);
    panel->SetPlayInfo(kModeClassic, 0, 2, TString("quest"));
    // Set-up runs with the children removed. The null player that follows is logged and skipped.
    panel->SetupClassic(&user);
    panel->SetupClassic(nullptr);
    EXPECT_TRUE(Logged("a set-up without player progress"));
    user.quota = 3;
    user.levelScore = 40;
    panel->UpdateClock(1000);
    panel->UpdateClock(2000);
    panel->ShowClock(true);
    panel->SetNewRowEnabled(true);
    panel->ShowModeIcon(1);
    panel->Animate(5000);
    EXPECT_EQ("lblLevel", TextOf("lblLevelText"));
    EXPECT_TRUE(Logged("no text \"lblGoal\""));
    // The missing clock text is logged once, although two clock updates and ShowClock reach for
    // it.
    EXPECT_EQ(1u, CountLogged("no text \"txtClock\""));

    // Before its PostInit and set-up the panel answers too.
    auto* bare = dynamic_cast<btmCorvalo*>(btmCorvalo::Create());
    ASSERT_NE(nullptr, bare);
    // Made directly, with no parent, PostInit or set-up; each call must still return.
    bare->UpdateTimeBar(0.5f);
    bare->UpdateClock(100);
    bare->SetAvatarMood(5);
    bare->SetAvatarVisible(false);
    bare->AddScore(10);
    bare->Animate(900);
    EXPECT_EQ(0, bare->StoreScore());
    // The bare panel's mood stays 4 after the call with 5.
    EXPECT_EQ(4, bare->GetMood());
    bare->DeleteThis();
}

} // namespace
