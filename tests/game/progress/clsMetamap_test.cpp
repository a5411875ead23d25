#include "game/progress/clsMetamap.h"

#include "game/data/GameIds.h"
#include "game/data/GameTables.h"
#include "game/data/MetamapNodes.h"
#include "game/progress/TokenString.h"
#include "game/state/dtUserState.h"
#include "game/support/GameDataFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The data set's quest map: 0 Classic 1 -> 1; 1 Blitz 1 (wild) -> 2, 3;
// 2 Strategy 2 (goal 2) -> 4; 3 Joker 1 -> 4; 4 Rome 2 (cat), the end.
class MetamapTest : public support::GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        support::LoadGameDataSet();
    }

    static std::string Saved(const clsMetamap& map) {
        TokenString out;
        map.Save(out);
        return out.text.CStr();
    }

    // Replaces the node table by one read from a node file of this text.
    void LoadNodes(const std::string& nodes) {
        const std::string path = mNodeFolder.Write(
            "metamap.xml", "<?xml version=\"1.0\"?>\n<xmlData><nodesmap type=\"multiple\">" +
                               nodes + "</nodesmap></xmlData>\n");
        ResetMetamapNodes();
        LoadMetamapNodes(TString(("::" + path).c_str()));
    }

    support::TempFolder mNodeFolder;
};

TEST_F(MetamapTest, Fresh_EveryNodeLockedWithTheDefaultLives) {
    dtUserState user;
    clsMetamap map(&user);
    ASSERT_EQ(map.GetNodeCount(), 5);
    for (int i = 0; i < 5; ++i) {
        const clsNodeMap* node = map.GetNode(i);
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->locked);
        EXPECT_TRUE(node->unlockNotYetShown);
        EXPECT_FALSE(node->completed);
        EXPECT_EQ(node->lives, 3);
        EXPECT_EQ(node->definition, GetNodeDefinition(i)) << "pointed to, not copied";
    }
    EXPECT_FALSE(map.HasCurrentNode());
    EXPECT_EQ(Saved(map), "6^0^0^5^1^1^0^0^3^1^1^0^0^3^1^1^0^0^3^1^1^0^0^3^1^1^0^0^3^0");
}

TEST_F(MetamapTest, SaveThenLoad_GivesTheSameMap) {
    dtUserState user;
    clsMetamap map(&user);
    ASSERT_TRUE(map.SetCurrentNode(0));
    map.CompleteCurrentNode(420);
    ASSERT_TRUE(map.SetCurrentNode(1));
    map.SetCurrentNodeLives(2);
    map.GetNode(3)->unlockNotYetShown = false;
    map.SetQuestFinished();
    const std::string text = Saved(map);
    EXPECT_EQ(text.rfind("6^1^1^420^5^", 0), 0u) << text;

    clsMetamap loaded(&user);
    TokenString in{TString(text.c_str())};
    ASSERT_TRUE(loaded.Load(in));
    EXPECT_EQ(Saved(loaded), text);
    EXPECT_EQ(loaded.GetCurrentNode(), loaded.GetNode(1));
    EXPECT_EQ(loaded.GetCurrentNodeLives(), 2);
    EXPECT_EQ(loaded.GetQuestTotal(), 420);
    EXPECT_TRUE(loaded.IsQuestFinished());
    EXPECT_TRUE(loaded.GetNode(0)->completed);
    EXPECT_FALSE(loaded.IsNodeLocked(1));
    EXPECT_FALSE(loaded.GetNode(3)->unlockNotYetShown);
}

TEST_F(MetamapTest, CompleteCurrentNode_KeepsTheBestScore) {
    const struct {
        int first, second;
        int best, total;
    } cases[] = {
        {500, 300, 500, 500},
        {500, 800, 800, 800},
        {500, 500, 500, 500},
    };
    for (const auto& c : cases) {
        dtUserState user;
        clsMetamap map(&user);
        map.SetCurrentNode(1);
        map.SetCurrentNodeLives(1);
        map.CompleteCurrentNode(c.first);
        EXPECT_EQ(map.GetQuestTotal(), c.first);
        map.CompleteCurrentNode(c.second);
        EXPECT_EQ(map.GetNode(1)->bestScore, c.best) << c.first << " then " << c.second;
        EXPECT_EQ(map.GetQuestTotal(), c.total) << c.first << " then " << c.second;
        EXPECT_TRUE(map.GetNode(1)->completed);
        EXPECT_EQ(map.GetCurrentNodeLives(), 3);
        // Its two neighbours open, nothing else.
        EXPECT_FALSE(map.IsNodeLocked(2));
        EXPECT_FALSE(map.IsNodeLocked(3));
        EXPECT_TRUE(map.IsNodeLocked(4));
        EXPECT_TRUE(map.IsNodeLocked(0));
        // A power-up reward is the level's, not the map's.
        EXPECT_EQ(map.GetPendingReward(), 0);
    }
}

// A power-up node's first win gives its power-up, which the level then
// tells; a node won before, a node without one and an avatar node give none.
TEST_F(MetamapTest, CompleteCurrentNode_APowerUpIsWonWithTheFirstWinOnly) {
    dtUserState user;
    clsMetamap map(&user);
    QuestMap& quest = map;
    ASSERT_TRUE(map.SetCurrentNode(0));
    map.CompleteCurrentNode(100);
    EXPECT_EQ(quest.GetWonPowerUp(), 0) << "node 0 has no reward";
    ASSERT_TRUE(map.SetCurrentNode(1));
    map.CompleteCurrentNode(100);
    EXPECT_EQ(quest.GetWonPowerUp(), 1) << "node 1 gives the wild tile";
    EXPECT_EQ(quest.GetPendingReward(), 0);
    EXPECT_FALSE(quest.IsAvatarUnlockPending());
    quest.ClearWonPowerUp();
    EXPECT_EQ(quest.GetWonPowerUp(), 0);
    map.CompleteCurrentNode(200);
    EXPECT_EQ(quest.GetWonPowerUp(), 0) << "node 1 won again";

    // A map read back with node 1 won: winning it again gives nothing.
    clsMetamap loaded(&user);
    TokenString in{TString(Saved(map).c_str())};
    ASSERT_TRUE(loaded.Load(in));
    ASSERT_TRUE(loaded.SetCurrentNode(1));
    loaded.CompleteCurrentNode(300);
    EXPECT_EQ(loaded.GetWonPowerUp(), 0);

    ASSERT_TRUE(map.SetCurrentNode(4));
    map.CompleteCurrentNode(100);
    EXPECT_EQ(quest.GetWonPowerUp(), 0) << "node 4 gives the cat";
    EXPECT_EQ(quest.GetPendingReward(), 6);
}

TEST_F(MetamapTest, CompleteCurrentNode_CatRewardOnlyWhileLocked) {
    dtUserState user;
    clsMetamap map(&user);
    map.SetCurrentNode(4);
    map.CompleteCurrentNode(100);
    EXPECT_EQ(map.GetPendingReward(), 6);
    EXPECT_TRUE(map.IsAvatarUnlockPending());
    EXPECT_EQ(user.catUnlocked, 1);

    // The avatar's pop-up clears it through the quest map the board sees.
    static_cast<QuestMap&>(map).ClearPendingReward();
    EXPECT_EQ(map.GetPendingReward(), 0);
    EXPECT_FALSE(map.IsAvatarUnlockPending());

    // Already unlocked: the pending reward stays what it was.
    map.CompleteCurrentNode(200);
    EXPECT_EQ(map.GetPendingReward(), 0);
    EXPECT_FALSE(map.IsAvatarUnlockPending());
    EXPECT_EQ(user.dogUnlocked, 0);
}

TEST_F(MetamapTest, CompleteCurrentNode_RecordsTheLevelsDifficulty) {
    dtUserState user;
    clsMetamap map(&user);
    map.SetCurrentNode(0); // Classic level 1: board 1
    map.CompleteCurrentNode(10);
    map.SetCurrentNode(2); // Strategy level 2: board 2
    map.CompleteCurrentNode(10);
    map.SetCurrentNode(4); // Rome level 2: board 2
    map.CompleteCurrentNode(10);
    EXPECT_EQ(user.questDifficultyBits[kModeClassic], 1);
    EXPECT_EQ(user.questDifficultyBits[kModeStrategy], 2);
    EXPECT_EQ(user.questDifficultyBits[kModeRome], 2);
    EXPECT_EQ(user.questDifficultyBits[kModeBlitz], 0);
}

// The difficulty a node opens, as the map marks it: that of its level's
// board; a level without a record tells none.
TEST_F(MetamapTest, NodeDifficulty_IsItsLevelsBoard) {
    const int expected[] = {1, 1, 2, 1, 2};
    for (int i = 0; i < 5; ++i) {
        const TNodeDefinition* definition = GetNodeDefinition(i);
        ASSERT_NE(definition, nullptr);
        EXPECT_EQ(clsMetamap::NodeDifficulty(*definition), expected[i]) << "node " << i;
    }
    TNodeDefinition pastTheTable = *GetNodeDefinition(3);
    pastTheTable.level = 40; // counts as Joker's last record, hard
    EXPECT_EQ(clsMetamap::NodeDifficulty(pastTheTable), 3);
    TNodeDefinition noLevel = *GetNodeDefinition(0);
    noLevel.level = 0;
    EXPECT_EQ(clsMetamap::NodeDifficulty(noLevel), 0);
}

TEST_F(MetamapTest, WithoutCurrentNode_CompletingAndResettingChangeNothing) {
    dtUserState user;
    clsMetamap map(&user);
    map.SetCurrentNode(0);
    map.CompleteCurrentNode(300);
    map.SetCurrentNodeLives(1);
    const std::string before = Saved(map);

    clsMetamap other(&user);
    TokenString in{TString(before.c_str())};
    ASSERT_TRUE(other.Load(in));
    // The same map without a current node.
    std::string rest = before.substr(std::string("6^1^0^300^5").size());
    TokenString noCurrent{TString(("6^0^300^5" + rest).c_str())};
    ASSERT_TRUE(other.Load(noCurrent));
    ASSERT_FALSE(other.HasCurrentNode());
    other.ResetScoresAndLives();
    other.CompleteCurrentNode(900);
    EXPECT_EQ(other.GetQuestTotal(), 300);
    EXPECT_EQ(other.GetNode(0)->lives, 1);
    EXPECT_EQ(other.GetCurrentNodeLives(), 0);
    EXPECT_EQ(other.GetCurrentNodeReward(), 0);
    EXPECT_EQ(other.GetCurrentNodeGoal(), 0);
    EXPECT_EQ(other.GetCurrentNodeLevel(), -1);

    // With one: scores and every node's lives go back.
    map.SetCurrentNode(2);
    map.GetNode(2)->bestScore = 50;
    map.GetNode(4)->lives = 1;
    map.ResetScoresAndLives();
    EXPECT_EQ(map.GetQuestTotal(), 0);
    EXPECT_EQ(map.GetNode(2)->bestScore, 0);
    EXPECT_EQ(map.GetNode(0)->bestScore, 300) << "only the current node's score";
    for (int i = 0; i < map.GetNodeCount(); ++i)
        EXPECT_EQ(map.GetNode(i)->lives, 3);
}

TEST_F(MetamapTest, Getters_OutsideTheMap) {
    clsMetamap map;
    for (int index : {-1, map.GetNodeCount()}) {
        EXPECT_TRUE(map.IsNodeLocked(index)) << index;
        EXPECT_EQ(map.GetNode(index), nullptr) << index;
        EXPECT_EQ(map.GetNodeMode(index), 0) << index;
        EXPECT_FALSE(map.SetCurrentNode(index)) << index;
    }
    EXPECT_EQ(map.GetNodeMode(4), kModeRome);
    ASSERT_TRUE(map.SetCurrentNode(2));
    EXPECT_FALSE(map.SetCurrentNode(9));
    EXPECT_EQ(map.GetCurrentNodeIndex(), 2) << "a failed choice keeps the current node";
    EXPECT_EQ(map.GetCurrentNodeGoal(), 2);
    EXPECT_EQ(map.GetCurrentNodeLevel(), 2);
    const clsNodeMap* node = map.GetNode(1);
    EXPECT_EQ(node->GetNeighbour(0), 2);
    EXPECT_EQ(node->GetNeighbour(1), 3);
    EXPECT_EQ(node->GetNeighbour(2), -1);
    EXPECT_EQ(node->GetNeighbour(-1), -1);
    map.SetCurrentNodeLives(0);
    EXPECT_EQ(map.GetCurrentNodeLives(), 1);
}

// A node table with a neighbour past its end, a level past its mode's
// table and a mode with no levels at all.
TEST_F(MetamapTest, StrayNeighbourAndLevelPastTheTable) {
    LoadNodes("<node name=\"1\"><mode>classic</mode><level>9</level>"
              "<neighbors>2,7</neighbors></node>"
              "<node name=\"2\"><mode>blitz</mode><level>1</level><reward>dog</reward></node>");
    ASSERT_EQ(GetNodeCount(), 2);
    dtUserState user;
    clsMetamap map(&user);
    map.SetCurrentNode(0);
    map.CompleteCurrentNode(40);
    EXPECT_FALSE(map.IsNodeLocked(1));
    EXPECT_EQ(map.GetQuestTotal(), 40);
    // Classic level 9 counts as the last record, level 2, of board 3.
    EXPECT_EQ(user.questDifficultyBits[kModeClassic], 4);

    MutableGameTables().blitz.clear();
    map.SetCurrentNode(1);
    map.CompleteCurrentNode(10);
    EXPECT_EQ(user.questDifficultyBits[kModeBlitz], 0) << "an empty table gives no flag";
    EXPECT_EQ(map.GetPendingReward(), 7);
    EXPECT_EQ(user.dogUnlocked, 1);
}

// Texts whose values cannot be lined up with the map's nodes are refused
// whole: the map stays as it was, and the log says why.
TEST_F(MetamapTest, Load_RefusedTextsChangeNothing) {
    dtUserState user;
    clsMetamap reference(&user);
    reference.SetCurrentNode(3);
    reference.CompleteCurrentNode(70);
    const std::string good = Saved(reference);
    // Cut after the second node's five values.
    size_t cut = 0;
    for (int separators = 0; separators < 5 + 10; ++cut)
        separators += good[cut] == '^';
    const struct {
        std::string text;
        const char* logged;
    } cases[] = {
        {"", "is empty"},
        {"5" + good.substr(1), "of version 5, not 6"},
        {"-1" + good.substr(1), "of version -1, not 6"},
        // A version that cannot be read, where the values do not line up
        // with this version's, or the node count cannot be read either.
        {"x" + good.substr(1) + "^0",
         "does not start with a version (\"x\"), and its values cannot be lined up with "
         "version 6's"},
        {"x^1^3^70^x" + good.substr(good.find("^", 9)),
         "does not start with a version (\"x\") and has a node count \"x\" that cannot be "
         "read either"},
        {"6^1^3^70^4^1^1^0^0^3^1^1^0^0^3^1^1^0^0^3^1^1^0^0^3^0", "has 4 nodes, the node table 5"},
        {"6^1^3^70^1000000^1^1^0^0^3", "has 1000000 nodes"},
        {good.substr(0, cut - 1), "is cut short: it has 15 values where 31"},
        // Two separators wrong: the values cannot be lined up.
        {"6^1^3^70^5^1,1^0^0^3^1^1^0^0,3" + good.substr(good.find("^1^1^0^0^3^1^1^1")),
         "values where 31"},
        {good + "^0", "has 32 values where 31"},
        // A node count that cannot be read, where the values do not line up
        // with the map's nodes.
        {"6^1^3^70^x" + good.substr(good.find("^", 9)) + "^0",
         "has a node count \"x\" that cannot be read and has 32 values where 31"},
        {"6^1^3^70^99999999999" + good.substr(good.find("^", 9), cut - 1 - good.find("^", 9)),
         "has a node count \"99999999999\" that cannot be read and is cut short: it has 15 "
         "values where 31"},
        // A version or count token that cannot be read, with a second fault
        // (the values line up only with the map cut short by its finished
        // flag, or its total cannot be read either).
        {"6^1^3^70^x" + good.substr(10, good.rfind('^') - 10),
         "has a node count \"x\" that cannot be read, and not every other value reads as it "
         "stands (it is cut short by its last value"},
        {"x" + good.substr(1, good.rfind('^') - 1),
         "does not start with a version (\"x\"), and not every other value reads as it stands "
         "(it is cut short by its last value"},
        {"x^1^3^lots" + good.substr(8),
         "does not start with a version (\"x\"), and not every other value reads as it stands "
         "(its total \"lots\" cannot be read"},
    };
    for (const auto& c : cases) {
        clsMetamap map(&user);
        const std::string fresh = Saved(map);
        EXPECT_EQ(map.Read(TString(c.text.c_str())).reading, clsMetamap::Reading::kRefused)
            << c.text;
        TokenString in{TString(c.text.c_str())};
        EXPECT_FALSE(map.Load(in)) << c.text;
        EXPECT_EQ(Saved(map), fresh) << c.text;
        EXPECT_FALSE(map.HasCurrentNode()) << c.text;
        EXPECT_TRUE(LogHas(c.logged)) << c.text;
        EXPECT_FALSE(LogHas("has 31 values where 31 were expected")) << c.text;
    }
    TokenString in{TString(good.c_str())};
    clsMetamap map(&user);
    EXPECT_TRUE(map.Load(in));
    EXPECT_EQ(map.GetCurrentNodeIndex(), 3);
    EXPECT_EQ(map.Read(TString(good.c_str())).reading, clsMetamap::Reading::kWhole);
}

// A text with single values wrong keeps everything else it says; what took
// the wrong values' places is in the report.
TEST_F(MetamapTest, Read_RepairsSingleValues) {
    dtUserState user;
    clsMetamap reference(&user);
    reference.SetCurrentNode(0);
    reference.CompleteCurrentNode(300); // opens node 1
    reference.SetCurrentNode(1);
    reference.CompleteCurrentNode(500); // opens 2 and 3
    reference.SetCurrentNode(3);
    reference.SetCurrentNodeLives(2);
    const std::string good = Saved(reference);
    ASSERT_EQ(good, "6^1^3^800^5^1^1^1^300^3^0^1^1^500^3^0^1^0^0^3^0^1^0^0^2^1^1^0^0^3^0");
    // The text with value i (0-based) replaced.
    auto with = [&good](size_t i, const std::string& value) {
        std::string text;
        size_t at = 0;
        for (size_t k = 0; k <= i; ++k) {
            const size_t next = good.find('^', at);
            if (k == i)
                return good.substr(0, at) + value +
                       (next == std::string::npos ? "" : good.substr(next));
            at = next + 1;
        }
        return text;
    };
    struct Expected {
        int current;
        int total;
        bool node2Locked;
        int node3Lives;
        int node1Best;
        bool finished;
    };
    const Expected same{3, 800, false, 2, 500, false};
    const struct {
        std::string text;
        const char* reported;
        Expected expected;
    } cases[] = {
        {with(2, "9999"),
         "current node 9999 is outside its 5 nodes, so it started at node 0",
         {0, 800, false, 2, 500, false}},
        {with(2, "-1"), "started at node 0", {0, 800, false, 2, 500, false}},
        {good.substr(0, good.rfind('^')), "cut short by its last value", same},
        {with(30, "1"), "", {3, 800, false, 2, 500, true}},
        {with(30, "yes"), "finished flag \"yes\" cannot be read", same},
        // One separator written as ',': the two numbers are split again.
        {good.substr(0, 13) + "," + good.substr(14), "is read as two values", same},
        {with(3, "lots"), "total \"lots\" cannot be read, so it is the sum of the best scores, 800",
         same},
        {with(3, "-5"), "sum of the best scores", same},
        // Node 2's lock: opened by won node 1, which leads to it.
        {with(15, "7"), "node 2's lock \"7\"", same},
        {with(24, "x"), "node 3's lives \"x\"", {3, 800, false, 3, 500, false}},
        {with(24, "99999"), "node 3's lives \"99999\"", {3, 800, false, 3, 500, false}},
        {with(13, "-500"), "node 1's best score \"-500\"", {3, 800, false, 2, 0, false}},
        // The flag says no current node, the values say there is one.
        {with(1, "0"), "has-current flag \"0\" is read as 1", same},
    };
    for (const auto& c : cases) {
        clsMetamap map(&user);
        const clsMetamap::ReadReport report = map.Read(TString(c.text.c_str()));
        if (c.reported[0]) {
            EXPECT_EQ(report.reading, clsMetamap::Reading::kRepaired) << c.text;
            EXPECT_NE(report.what.ToStd().find(c.reported), std::string::npos)
                << c.text << ": " << report.what.CStr();
        } else {
            EXPECT_EQ(report.reading, clsMetamap::Reading::kWhole) << c.text;
        }
        EXPECT_EQ(map.GetCurrentNodeIndex(), c.expected.current) << c.text;
        EXPECT_EQ(map.GetQuestTotal(), c.expected.total) << c.text;
        EXPECT_EQ(map.IsNodeLocked(2), c.expected.node2Locked) << c.text;
        EXPECT_TRUE(map.IsNodeLocked(4)) << c.text;
        EXPECT_TRUE(map.GetNode(1)->completed) << c.text;
        EXPECT_EQ(map.GetNode(3)->lives, c.expected.node3Lives) << c.text;
        EXPECT_EQ(map.GetNode(1)->bestScore, c.expected.node1Best) << c.text;
        EXPECT_EQ(map.IsQuestFinished(), c.expected.finished) << c.text;
    }
}

// A version or a node count token that cannot be read (no number, or none
// of 32 bits) where every value lines up with this version's map of the
// table's nodes: the map is read as saved, and the report says which token
// was taken for what. A number that is another version or count, or such a
// token with a second fault, is still refused
// (Load_RefusedTextsChangeNothing).
TEST_F(MetamapTest, Read_UnreadableVersionOrCountToken) {
    dtUserState user;
    clsMetamap reference(&user);
    reference.SetCurrentNode(0);
    reference.CompleteCurrentNode(300);
    reference.SetCurrentNode(1);
    reference.CompleteCurrentNode(500);
    reference.SetCurrentNode(3);
    reference.SetQuestFinished();
    const std::string good = Saved(reference);
    ASSERT_EQ(good, "6^1^3^800^5^1^1^1^300^3^0^1^1^500^3^0^1^0^0^3^0^1^0^0^3^1^1^0^0^3^1");
    const std::string afterVersion = good.substr(1);
    const std::string afterCount = good.substr(good.find("^1^1^1^300"));
    const std::string head = "6^1^3^800^";
    const struct {
        std::string text;
        const char* reported;
    } cases[] = {
        {"x" + afterVersion,
         "its version \"x\" cannot be read; its values line up with version 6's 5 nodes, so it "
         "is read as version 6"},
        {"99999999999" + afterVersion, "its version \"99999999999\" cannot be read"},
        {"6.0" + afterVersion, "its version \"6.0\" cannot be read"},
        {" 6" + afterVersion, "its version \" 6\" cannot be read"},
        {afterVersion, "its version \"\" cannot be read"},
        {head + "x" + afterCount,
         "its node count \"x\" cannot be read; its values line up with the map's 5 nodes, so "
         "it is read as 5"},
        {head + "99999999999" + afterCount, "its node count \"99999999999\" cannot be read"},
        {head + "-99999999999" + afterCount, "its node count \"-99999999999\" cannot be read"},
        {head + "5x" + afterCount, "its node count \"5x\" cannot be read"},
        {head + afterCount, "its node count \"\" cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        clsMetamap map(&user);
        const clsMetamap::ReadReport report = map.Read(TString(c.text.c_str()));
        EXPECT_EQ(report.reading, clsMetamap::Reading::kRepaired);
        EXPECT_NE(report.what.ToStd().find(c.reported), std::string::npos) << report.what.CStr();
        EXPECT_EQ(report.what.ToStd().find("values where"), std::string::npos)
            << report.what.CStr();
        EXPECT_EQ(Saved(map), good) << "every other value as saved";
    }
    // The map's own read says so in the log.
    clsMetamap map(&user);
    TokenString in{TString((head + "x" + afterCount).c_str())};
    EXPECT_TRUE(map.Load(in));
    EXPECT_TRUE(LogHas("the saved quest map was read in part: its node count \"x\" cannot be "
                       "read; its values line up with the map's 5 nodes"));
    // Without a current node the count stands one value earlier.
    clsMetamap fresh(&user);
    const std::string freshText = Saved(fresh);
    ASSERT_EQ(freshText.rfind("6^0^0^5^", 0), 0u);
    EXPECT_EQ(map.Read(TString(("6^0^0^x" + freshText.substr(7)).c_str())).reading,
              clsMetamap::Reading::kRepaired);
    EXPECT_EQ(Saved(map), freshText);
}

} // namespace
