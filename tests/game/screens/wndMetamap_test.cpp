#include "game/screens/wndMetamap.h"

#include "framework/core/files/TAssetScan.h"
#include "framework/core/files/TFileSystem.h"
#include "framework/ui/widgets/TImage.h"
#include "game/data/MetamapNodes.h"
#include "game/progress/clsMetamap.h"
#include "game/screens/clsMetamapButton.h"
#include "game/state/dtUserState.h"
#include "game/support/GameDataFixture.h"
#include "velk/cutscene/vlkCutscene.h"
#include "velk/cutscene/vlkCutsceneTextSequence.h"
#include "velk/cutscene/vlkSpriteCS.h"
#include "velk/particles/vlkParticleFx.h"

#include "ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// The world map over the build's assets (its effects, paths and curtains)
// and the shipped node table, with a player's map the test shapes and a
// button per node made as worldmap.lua makes them.
class MetamapTest : public screentest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ClearNameRegistry();
        SetAssetsFolder(TString(CORVALO_BINARY_DIR "/assets"));
        InitFileSystem();
        LoadFxMap(TString("fx.xml"));
        LoadMetamapNodes(TString("metamap.xml"));
        ASSERT_EQ(GetNodeCount(), 56);
        user.SetMetamap(std::make_unique<clsMetamap>(&user));
        fakes.progress.user = &user;
    }
    void TearDown() override {
        ResetMetamapNodes();
        ClearNameRegistry();
        SetAssetsFolder(TString("assets"));
        ScreenTest::TearDown();
    }
    clsMetamap& Map() { return *user.GetMetamap(); }
    // Nodes 0 .. last-1 won and shown; `last` open, new unless shown.
    void Reach(int last, bool shown = false) {
        for (int i = 0; i <= last; ++i) {
            clsNodeMap* node = Map().GetNode(i);
            node->locked = false;
            node->completed = i < last;
            node->unlockNotYetShown = i == last && !shown;
        }
    }
    // With marks, each node gets its two difficulty marks, shown, as
    // worldmap.lua makes them.
    wndMetamap* Open(int buttons = 56, bool marks = false) {
        static const char* kTypes[] = {"", "classic", "strategy", "blitz", "joker", "cradle"};
        map = new wndMetamap();
        map->SetSize(1024, 768);
        screen->AddChild(map);
        for (int n = 1; marks && n <= buttons; ++n)
            for (const char* difficulty : {"Medium", "Hard"}) {
                auto* mark = static_cast<TImage*>(TImage::Create());
                mark->SetName(TString::Format("bmpMark%s_%d", difficulty, n));
                map->AddChild(mark, false);
            }
        for (int n = 1; n <= buttons; ++n) {
            auto* button = static_cast<clsMetamapButton*>(clsMetamapButton::Create());
            button->SetName(TString::Format("mbtn_%d", n));
            button->SetPosition(20 * n % 1000, 40);
            button->SetSize(48, 48);
            map->AddChild(button, false);
            auto style = Table("{ id = " + std::to_string(n) + ", type = '" +
                               kTypes[Map().GetNodeMode(n - 1)] + "' }");
            TWindowStyle buttonStyle(style.get());
            button->PostInit(buttonStyle);
        }
        map->GetAnimator()->SetClock(&clock);
        auto style = Table("{ w = 1024, h = 768 }");
        TWindowStyle windowStyle(style.get());
        map->PostInit(windowStyle);
        return map;
    }
    // Ticks of 16 ms until the condition holds (at most `limit`).
    template <typename Until> int Run(Until until, int limit = 2000) {
        int ticks = 0;
        while (!until() && ticks < limit) {
            now += 16;
            map->Step(now);
            ++ticks;
        }
        return ticks;
    }
    // Runs to rest: the curtain open, the path ended, presses taken; then
    // on until the birds hold still at the end of their flight (from 9 s
    // to 12 s of their scene, which both start with the running map).
    void RunToRestWithTheBirdsStill() {
        Run([&] { return map->GetCurtainState() == wndMetamap::kRunning; });
        ASSERT_EQ(map->GetCurtainState(), wndMetamap::kRunning);
        int ran = 1 + Run([&] { return map->TakesNodePresses(); });
        ASSERT_TRUE(map->TakesNodePresses());
        ran += Run([] { return false; }, 9100 / 16 - ran);
        ASSERT_LT(ran * 16, 9200);
    }
    // One tick at rest: the last frame drawn, the map stepped, and the map
    // asked what changed; true when it asked for a frame.
    bool TickAsksForAFrame() {
        Frame();
        EXPECT_FALSE(manager->IsDirty());
        now += 16;
        map->Step(now);
        map->OnBeforeFrame();
        return manager->IsDirty();
    }
    size_t Index(const std::string& statement) const {
        const auto& s = fakes.scripts.statements;
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] == statement)
                return i;
        return s.size();
    }

    dtUserState user;
    wndMetamap* map = nullptr;
    uint32_t now = 0;
};

TEST_F(MetamapTest, NewPlayer_NodeOneBurstsTheCloudLiftsTheQuestPanelOpens) {
    Open();
    ASSERT_TRUE(map->IsLaidOut());
    EXPECT_EQ(fakes.progress.loads, 1);
    EXPECT_EQ(map->GetUnlockEffectCount(), 1u);
    EXPECT_EQ(fakes.progress.metamapSaves, 1) << "node 1 shown and saved";
    EXPECT_FALSE(Map().GetNode(0)->unlockNotYetShown);
    EXPECT_EQ(map->GetButtons()[0]->GetState(), clsMetamapButton::kOpen);
    EXPECT_EQ(map->GetButtons()[1]->GetState(), clsMetamapButton::kLocked);
    EXPECT_STREQ(map->GetPathName(), "PathM");
    ASSERT_TRUE(map->HasCurtain());

    map->OnButtonPressed(1); // during the opening curtain
    EXPECT_EQ(map->GetCurtainState(), wndMetamap::kOpening);
    Run([&] { return map->GetCurtainState() == wndMetamap::kRunning; });
    ASSERT_EQ(map->GetCurtainState(), wndMetamap::kRunning);
    EXPECT_LT(Index("EnableAllButtons()"), Index("DoModal('scripts/quest_panel.lua')"));
    EXPECT_LT(Index("DoModal('scripts/quest_panel.lua')"), fakes.scripts.statements.size());
    EXPECT_TRUE(map->GetUnlockedCloud()->IsEnabled()) << "the cloud over world 1 lifts";
    map->OnButtonPressed(1); // while it lifts
    EXPECT_EQ(map->GetCurtainState(), wndMetamap::kRunning);

    Run([&] { return !map->GetUnlockedCloud()->IsEnabled() && !map->GetPathEffect()->IsActive(); });
    map->OnButtonPressed(1);
    EXPECT_EQ(map->GetCurtainState(), wndMetamap::kClosingToPlay);
    EXPECT_EQ(Map().GetCurrentNodeIndex(), 0);
    Run([&] { return Index("closeMetamap()") < fakes.scripts.statements.size(); });
    EXPECT_LT(Index("closeMetamap()"), fakes.scripts.statements.size());
}

// Once the curtain has opened, a map that still holds presses (the cloud
// lifting, the path effect running) shows it with the waiting pointer, and
// for no longer than the cloud takes to lift; then the usual pointer comes
// back and the log says, once, that the map takes clicks. Inside the first
// world and the last alike.
TEST_F(MetamapTest, AHoldAfterTheCurtainIsShortAndShows) {
    for (const int reached : {0, 50}) {
        SCOPED_TRACE(reached);
        if (reached > 0)
            Reach(reached, true);
        const std::string line = "Screen takes clicks: ";
        const size_t before = support::ReadLogText().size();
        const auto takes = [&] {
            return support::ReadLogText().find(line, before) != std::string::npos;
        };
        Open();
        EXPECT_FALSE(map->ShowsWaitingPointer()) << "the curtain shows the wait itself";
        Run([&] { return map->GetCurtainState() == wndMetamap::kRunning; });
        ASSERT_EQ(map->GetCurtainState(), wndMetamap::kRunning);
        ASSERT_TRUE(map->IsHoldingPresses());
        EXPECT_TRUE(map->ShowsWaitingPointer());
        EXPECT_FALSE(takes());
        const int held = Run([&] { return !map->IsHoldingPresses(); });
        EXPECT_LE(held * 16, 1900) << "held for " << held * 16 << " ms after the curtain";
        now += 16;
        map->Step(now);
        EXPECT_FALSE(map->ShowsWaitingPointer());
        EXPECT_TRUE(map->TakesNodePresses());
        EXPECT_TRUE(takes());
        Run([] { return false; }, 20);
        const std::string log = support::ReadLogText().substr(before);
        EXPECT_EQ(log.find(line), log.rfind(line)) << "said once";
        screen->RemoveChild(map);
        map->DeleteThis();
    }
}

// The first visit after node 11 opened: the world clear, then the
// achievements, then the path to node 11 and its burst; a later visit
// shows none of it.
TEST_F(MetamapTest, WorldOneCleared_AchievementsThenThePathThenTheNode) {
    Reach(10);
    Open();
    EXPECT_EQ(map->GetMapClearEffectCount(), 10u);
    EXPECT_TRUE(map->IsWorldClearPending());
    EXPECT_STREQ(map->GetPathName(), "PathMF");
    EXPECT_FALSE(map->GetPathEffect()->IsActive()) << "it waits for the world clear text";
    Run([&] {
        return Index("DoModal('scripts/achievement.lua')") < fakes.scripts.statements.size();
    });
    EXPECT_LT(Index("DoModal('scripts/achievement.lua')"), fakes.scripts.statements.size());
    EXPECT_EQ(Index("DoModal('scripts/finish_quest.lua')"), fakes.scripts.statements.size());
    EXPECT_TRUE(map->GetPathEffect()->IsActive()) << "started in the update the text ended";
    EXPECT_EQ(Index("DoModal('scripts/quest_panel.lua')"), fakes.scripts.statements.size());
    screen->RemoveChild(map);
    map->DeleteThis();

    fakes.scripts.statements.clear();
    Open();
    EXPECT_FALSE(map->IsWorldClearPending());
    EXPECT_EQ(map->GetMapClearEffectCount(), 0u);
    EXPECT_STREQ(map->GetPathName(), "PathF");
}

TEST_F(MetamapTest, FinalNode_FinishQuestThenAchievementsOnce) {
    Reach(55);
    Map().GetNode(55)->completed = true;
    Open();
    EXPECT_TRUE(Map().IsQuestFinished());
    EXPECT_EQ(map->GetMapClearEffectCount(), 12u);
    // The finish screen first; the achievements in the same statement, so
    // that the screen script opens them once the finish screen has closed.
    const std::string both =
        "DoModal('scripts/finish_quest.lua'); DoModal('scripts/achievement.lua')";
    Run([&] { return Index(both) < fakes.scripts.statements.size(); });
    EXPECT_EQ(1,
              std::count(fakes.scripts.statements.begin(), fakes.scripts.statements.end(), both));
    EXPECT_EQ(Index("DoModal('scripts/achievement.lua')"), fakes.scripts.statements.size());
    EXPECT_EQ(Index("DoModal('scripts/finish_quest.lua')"), fakes.scripts.statements.size());
    screen->RemoveChild(map);
    map->DeleteThis();
    fakes.scripts.statements.clear();
    Open();
    EXPECT_FALSE(map->IsWorldClearPending()) << "the end is celebrated once";
}

// A number outside the map, or a node the walk did not open, starts no
// level: no save, no curtain.
TEST_F(MetamapTest, PressesOfNodesNotOpen_AreIgnored) {
    Reach(3, true);
    Open();
    Run([&] {
        return map->GetCurtainState() == wndMetamap::kRunning && !map->GetPathEffect()->IsActive();
    });
    const int saves = fakes.progress.metamapSaves;
    for (int n : {0, -4, 57, 6}) {
        map->OnButtonPressed(n);
        EXPECT_EQ(map->GetCurtainState(), wndMetamap::kRunning) << n;
        EXPECT_FALSE(map->HasCurtain()) << n;
    }
    EXPECT_EQ(fakes.progress.metamapSaves, saves);
    EXPECT_FALSE(Map().HasCurrentNode());
    map->OnButtonPressed(2); // completed: played again
    EXPECT_EQ(map->GetCurtainState(), wndMetamap::kClosingToPlay);
}

// A button set short of the node table: a data error in the log, node
// presses ignored, and Back still closes the curtain towards the menu.
// The buttons are let go at the first tick, not while the screen script
// that shuts them (its blocker, laid after the map) is still running.
TEST_F(MetamapTest, ButtonSetThatDoesNotFit_LogsAndBackStillWorks) {
    Open(55);
    EXPECT_FALSE(map->IsLaidOut());
    EXPECT_TRUE(support::ReadLogText().find("data error: 55 node buttons for 56 quest nodes") !=
                std::string::npos);
    EXPECT_EQ(Index("EnableAllButtons()"), fakes.scripts.statements.size());
    now += 16;
    map->Step(now);
    EXPECT_LT(Index("EnableAllButtons()"), fakes.scripts.statements.size());
    map->OnButtonPressed(1);
    EXPECT_FALSE(map->HasCurtain());
    EXPECT_NE(support::ReadLogText().find("not laid out; the press of node 1 is ignored"),
              std::string::npos);
    map->OnBack();
    EXPECT_EQ(map->GetCurtainState(), wndMetamap::kClosingToBack);
    Run([&] { return !map->HasCurtain(); });
    EXPECT_FALSE(map->HasCurtain());
    EXPECT_TRUE(manager->IsDrawAborted()) << "drawing suspended on the way to the menu";
    manager->SetAbortDraw(false);
}

// A place whose win opens its mode's medium or hard difficulty in quick
// play bears that difficulty's mark; an easy place none.
TEST_F(MetamapTest, MediumAndHardPlacesBearTheirMarks) {
    support::LoadGameDataSet(TString("::" CORVALO_BINARY_DIR "/assets"));
    Reach(0, true);
    Open(56, true);
    ASSERT_TRUE(map->IsLaidOut());
    int counts[4] = {0, 0, 0, 0};
    for (int i = 0; i < 56; ++i) {
        // Node 1 (level 0, its mode's first record) records no difficulty: no mark.
        const int difficulty = clsMetamap::NodeDifficulty(*GetNodeDefinition(i));
        ASSERT_TRUE(difficulty >= 0 && difficulty <= 3) << "node " << i + 1;
        ++counts[difficulty];
        TWindow* medium = map->FindChild(TString::Format("bmpMarkMedium_%d", i + 1), 1);
        TWindow* hard = map->FindChild(TString::Format("bmpMarkHard_%d", i + 1), 1);
        ASSERT_TRUE(medium && hard);
        EXPECT_EQ(medium->IsVisible(), difficulty == 2) << "node " << i + 1;
        EXPECT_EQ(hard->IsVisible(), difficulty == 3) << "node " << i + 1;
    }
    EXPECT_GT(counts[1], 0);
    EXPECT_GT(counts[2], 0) << "the quest has medium places";
    EXPECT_GT(counts[3], 0) << "the quest has hard places";
    ResetGameData();
}

TEST_F(MetamapTest, InactiveWindow_HoldsEverything) {
    Open();
    fakes.states.values["WindowActivated"] = "0";
    Run([] { return false; }, 200);
    EXPECT_EQ(map->GetCurtainState(), wndMetamap::kOpening);
    EXPECT_TRUE(map->HasCurtain());
    fakes.states.values["WindowActivated"] = "1";
    Run([&] { return map->GetCurtainState() == wndMetamap::kRunning; });
    EXPECT_EQ(map->GetCurtainState(), wndMetamap::kRunning);
}

// A map at rest whose clouds have all lifted asks for no frame while the
// birds hold still: the path's sparks, which stand where its end left them,
// ask for nothing.
TEST_F(MetamapTest, AMapAtRestAsksForNoFrame) {
    Reach(50, true);
    Open();
    for (int k = 0; k < wndMetamap::kWorlds; ++k)
        ASSERT_FALSE(map->GetLockedCloud(k)->IsVisible()) << k;
    RunToRestWithTheBirdsStill();
    int frames = 0;
    for (int tick = 0; tick < 150; ++tick)
        frames += TickAsksForAFrame() ? 1 : 0;
    EXPECT_EQ(frames, 0);
}

// A locked cloud drifts 15 px in 3 s on whole pixels: the map asks for a
// frame only in the ticks where a cloud's picture moved a pixel, and there
// only where that cloud was and is.
TEST_F(MetamapTest, ACloudAsksForAFrameOnlyWhereItMovedAWholePixel) {
    Reach(3, true);
    Open();
    RunToRestWithTheBirdsStill();
    const auto place = [&](int k) {
        const auto* cloud =
            static_cast<const vlkSpriteCS*>(map->GetLockedCloud(k)->GetObjects().front().get());
        return std::make_pair(cloud->GetPosition().x, cloud->GetPosition().y);
    };
    const TRect screen = map->GetScreenRect();
    int frames = 0;
    int moves = 0;
    for (int tick = 0; tick < 150; ++tick) {
        // Each cloud's place before the tick (none while it is hidden).
        std::vector<std::pair<float, float>> before;
        std::vector<std::vector<TRect>> was(wndMetamap::kWorlds);
        for (int k = 0; k < wndMetamap::kWorlds; ++k) {
            before.push_back(place(k));
            map->GetLockedCloud(k)->AddDrawnBounds(was[static_cast<size_t>(k)]);
        }
        const bool asked = TickAsksForAFrame();
        std::vector<TRect> moved;
        for (int k = 0; k < wndMetamap::kWorlds; ++k) {
            if (!map->GetLockedCloud(k)->IsVisible() || place(k) == before[k])
                continue;
            const float x = place(k).first;
            const float y = place(k).second;
            EXPECT_EQ(x, std::floor(x)) << "on whole pixels";
            EXPECT_EQ(y, std::floor(y)) << "on whole pixels";
            map->GetLockedCloud(k)->AddDrawnBounds(moved);
            const std::vector<TRect>& old = was[static_cast<size_t>(k)];
            moved.insert(moved.end(), old.begin(), old.end());
        }
        EXPECT_EQ(asked, !moved.empty()) << "tick " << tick;
        frames += asked ? 1 : 0;
        moves += moved.empty() ? 0 : 1;
        // Each changed rectangle meets a moved cloud's place.
        for (const TRect& changed : manager->GetDirtyRects()) {
            bool meets = false;
            for (const TRect& box : moved)
                meets = meets || (changed.left < box.right + screen.left &&
                                  box.left + screen.left < changed.right &&
                                  changed.top < box.bottom + screen.top &&
                                  box.top + screen.top < changed.bottom);
            EXPECT_TRUE(meets) << "tick " << tick;
        }
    }
    EXPECT_GT(moves, 5);
    EXPECT_LT(frames, 150 / 4) << "a pixel in some twelve ticks";
}

} // namespace
