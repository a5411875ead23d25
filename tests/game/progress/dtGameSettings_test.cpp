#include "game/progress/dtGameSettings.h"

#include "framework/app/AppFixture.h"
#include "framework/core/prefs/TPrefsDB.h"
#include "framework/core/system/TEvent.h"
#include "framework/script/host/TScript.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/window/TModalWindow.h"
#include "framework/ui/window/TWindow.h"
#include "game/data/GameIds.h"
#include "game/gmCorvalo.h"
#include "game/levels/LevelServices.h"
#include "game/progress/TokenString.h"
#include "game/progress/clsMetamap.h"
#include "game/screens/ScreenCurtain.h"
#include "game/state/dtUserState.h"
#include "game/support/GameDataFixture.h"
#include "support/GameFileChunk.h"
#include "support/LogText.h"
#include "velk/game/GameTuning.h"
#include "velk/globals/GameGlobals.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/SqliteFaults.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace {

// An application on a user folder of the test's own, the rules' data set
// (lives 3, Rome start levels 1, 2, 2, bomb threshold 10, five quest
// nodes) and one player, "Ann", current.
class GameSettingsStoreTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        mSavedTuning = gGameTuning;
        SetSetting(TSettingKey::kEncryptionKey, "KrvdsPomeXXX");
        BuildApplication();
        support::LoadGameDataSet();
        mSettings = std::make_unique<dtGameSettings>();
        Prefs().SetValue("vlkName", "Ann", 0, true);
        Prefs().SetInt("vlkUser", 0, -1, true);
    }
    void TearDown() override {
        mSettings.reset();
        ResetGameData();
        gGameTuning = mSavedTuning;
        AppFixture::TearDown();
    }

    TPrefsDB& Prefs() { return *mSettings->GetPrefs(); }
    // Serves the hold as each pass of the game's loop does, until the
    // disk has taken the saves; false when it still holds after limit (a
    // hold that never ends fails the test instead of hanging it).
    bool ServeHeldInputUntilItEnds(std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (mSettings->IsHoldingInput()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            mSettings->ServeHeldInput();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    dtUserState& User() { return *mSettings->GetUserState(); }
    void Style(const char* style) { Script().SetGlobalString("gGameStyle", TString(style)); }
    TScript& Script() { return *GetGameScript(); }
    int Stored(const char* key, int player = 0) { return Prefs().GetInt(key, -999, player); }
    bool Has(const char* key, int player = 0) {
        std::vector<uint8_t> bytes;
        return Prefs().GetStoredBytes(key, player, bytes);
    }
    // The number of keys in player 0's record, its name among them, as
    // the file holds them.
    int KeysInFile() {
        // The saves so far are in the file first.
        EXPECT_TRUE(Prefs().Flush());
        sqlite3* db = nullptr;
        int count = -1;
        if (sqlite3_open_v2(Prefs().GetPath().CStr(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db,
                               "SELECT count(*) FROM uservalues WHERE user = "
                               "(SELECT min(id) FROM users)",
                               -1, &statement, nullptr);
            if (statement && sqlite3_step(statement) == SQLITE_ROW)
                count = sqlite3_column_int(statement, 0);
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return count;
    }
    // A player's record as the file holds it: every key and its text.
    std::map<std::string, std::string> Record(int player) {
        std::map<std::string, std::string> record;
        for (const TString& key : Prefs().GetKeys(player))
            record[key.ToStd()] = Prefs().GetValue(key, "", player).ToStd();
        return record;
    }
    static std::string MapText(const clsMetamap& map) {
        TokenString text;
        map.Save(text);
        return text.text.ToStd();
    }
    static bool LogHas(const std::string& text) {
        return support::ReadLogText().find(text) != std::string::npos;
    }
    static size_t LogCount(const std::string& text) {
        const std::string log = support::ReadLogText();
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }
    std::string Run(const std::string& statements) {
        EXPECT_TRUE(Script().DoLuaString(TString(("result = nil; " + statements).c_str())))
            << statements;
        return Script().GetGlobalString("result").ToStd();
    }

    TGameTuning mSavedTuning;
    std::unique_ptr<dtGameSettings> mSettings;
};

TEST(ModeNames, BothWays) {
    const struct {
        int index;
        const char* name;
    } modes[] = {{1, "Classic"}, {2, "Strategy"}, {3, "Blitz"}, {4, "Joker"}, {5, "Rome"}};
    for (const auto& mode : modes) {
        EXPECT_STREQ(ModeNameFromIndex(mode.index).CStr(), mode.name);
        EXPECT_EQ(ModeIndexFromName(TString(mode.name)), mode.index);
    }
    EXPECT_EQ(ModeIndexFromName(TString("ROME")), 5);
    for (int index : {0, -1, 6})
        EXPECT_STREQ(ModeNameFromIndex(index).CStr(), "") << index;
    for (const char* name : {"", "cradle", "quick", "Classic "})
        EXPECT_EQ(ModeIndexFromName(TString(name)), -1) << name;
}

// A new player: the defaults, and the save that follows writes version 3
// and the keys of its style only: 88 in quick play, 25 in the quest.
TEST_F(GameSettingsStoreTest, NewPlayer_DefaultsThenOnlyItsStylesKeys) {
    Script().SetGlobalString("gGameMode", TString("Blitz"));
    Style("");
    mSettings->ChangeUserData();
    dtUserState& user = User();
    EXPECT_EQ(user.mode, kModeClassic) << "a fresh profile is Classic whatever the mode";
    EXPECT_EQ(user.lives, 3);
    EXPECT_EQ(user.level, 1);
    EXPECT_EQ(user.modeLevel[kModeRome], (dtUserState::PerDifficulty{1, 2, 2}));
    EXPECT_EQ(user.modeLevel[kModeJoker], (dtUserState::PerDifficulty{1, 1, 1}));
    EXPECT_EQ(user.modeLives[kModeStrategy], (dtUserState::PerDifficulty{3, 3, 3}));
    ASSERT_NE(user.GetMetamap(), nullptr);
    EXPECT_EQ(user.GetMetamap()->GetNodeCount(), 5);

    EXPECT_EQ(Stored("UserDataVersion"), 3);
    EXPECT_EQ(Stored("UserMode"), 1);
    EXPECT_EQ(Stored("ClassicUserLives"), 3);
    EXPECT_EQ(Stored("UserRomeLevelMedium"), 2);
    EXPECT_EQ(Stored("UserBlitzLivesHard"), 3);
    EXPECT_FALSE(Has("UserJokerEasyCombo"));
    for (const char* questKey : {"UserCombo25", "UserBomb", "UserMoney", "UserLevelInstructions",
                                 "UserDiffCradle", "UserCatUnlocked"})
        EXPECT_FALSE(Has(questKey)) << questKey;
    EXPECT_EQ(KeysInFile(), 1 + 88);

    // A second player in the quest.
    Prefs().SetValue("vlkName", "Bo", 1, true);
    Prefs().SetInt("vlkUser", 1, -1, true);
    Style("quest");
    mSettings->ChangeUserData();
    for (const char* quickKey : {"ClassicUserLives", "UserBlitz", "UserJoker",
                                 "UserScoreClassicSmall", "UserRomeLevelEasy"})
        EXPECT_FALSE(Has(quickKey, 1)) << quickKey;
    for (const char* questKey : {"UserDataVersion", "UserMode", "UserAvatar", "UserBomb",
                                 "UserDogUnlocked", "UserHalfQuest", "UserMetamap"})
        EXPECT_TRUE(Has(questKey, 1)) << questKey;
    TokenString map(Prefs().GetValue("UserMetamap", "", 1));
    EXPECT_EQ(map.text.ToStd().rfind("6^0^0^5^1^1^0^0^3", 0), 0u) << map.text.CStr();
}

TEST_F(GameSettingsStoreTest, QuestCountsTheKeysItWrites) {
    Style("quest");
    mSettings->ChangeUserData();
    EXPECT_EQ(KeysInFile(), 1 + 25);
}

// Quick play saves; the quest then reads none of the quick values (the
// per-mode ones stay as a new record has them) but the quick-play bits.
TEST_F(GameSettingsStoreTest, QuickSave_ThenQuestLoad) {
    Style("quick");
    mSettings->ChangeUserData();
    User().level = 4;
    User().bestCombo = 7;
    User().totalScore = 900;
    User().modeLevel[kModeClassic][1] = 3;
    User().score[kModeBlitz][2] = 1234;
    User().quickDifficultyBits[kModeClassic] = 5;
    ASSERT_TRUE(mSettings->Save());
    EXPECT_EQ(Stored("ClassicUserLevel"), 4);
    EXPECT_EQ(Stored("UserScoreBlitzLarge"), 1234);

    mSettings->LoadUserData();
    EXPECT_EQ(User().level, 4) << "quick play reads its values back";
    EXPECT_EQ(User().modeLevel[kModeClassic][1], 3);

    Style("quest");
    mSettings->LoadUserData();
    dtUserState& user = User();
    EXPECT_EQ(user.level, 1);
    EXPECT_EQ(user.bestCombo, 0);
    EXPECT_EQ(user.totalScore, 0) << "the quest's total is the map's";
    EXPECT_EQ(user.lives, 3);
    EXPECT_EQ(user.modeLevel[kModeClassic][1], 1);
    EXPECT_EQ(user.score[kModeBlitz][2], 0);
    EXPECT_EQ(user.quickDifficultyBits[kModeClassic], 5);
}

// The quest load takes its total from the map and its level from the
// current node; quick play never reads the map's level.
TEST_F(GameSettingsStoreTest, QuestLoad_LevelAndTotalFromTheMap) {
    Style("quest");
    mSettings->ChangeUserData();
    clsMetamap* map = User().GetMetamap();
    map->SetCurrentNode(2); // Strategy level 2
    map->CompleteCurrentNode(640);
    map->SetCurrentNodeLives(2);
    mSettings->SaveMetamap();

    mSettings->LoadUserData();
    EXPECT_EQ(User().level, 2);
    EXPECT_EQ(User().totalScore, 640);
    EXPECT_EQ(User().GetMetamap()->GetCurrentNodeIndex(), 2);
    EXPECT_EQ(User().GetMetamap()->GetCurrentNodeLives(), 2);
    EXPECT_EQ(User().questDifficultyBits[kModeStrategy], 0) << "only the map was stored";

    User().GetMetamap()->CompleteCurrentNode(10);
    ASSERT_TRUE(mSettings->Save());
    mSettings->LoadUserData();
    EXPECT_EQ(User().questDifficultyBits[kModeStrategy], 2);
    EXPECT_EQ(User().GetMetamap()->GetCurrentNodeLives(), 3) << "completing gave the lives back";
    EXPECT_EQ(User().totalScore, 640);

    Style("quick");
    mSettings->LoadUserData();
    EXPECT_EQ(User().level, 1);
    EXPECT_EQ(User().GetMetamap()->GetCurrentNodeIndex(), 2) << "the map is read in every style";
}

// A game started again from its beginning, saved at once: quick play's
// mode and difficulty from their first level, full lives, no score; the
// quest's current node with full lives; other modes and difficulties keep
// where they were.
TEST_F(GameSettingsStoreTest, StartGameAgain_FromTheBeginningAndSaved) {
    Style("quick");
    Script().SetGlobalString("gGameMode", TString("Rome"));
    Script().SetGlobalString("gGameDifficulty", TString("medium"));
    mSettings->ChangeUserData();
    User().modeLevel[kModeRome][1] = gGameTuning.rome.index[1] + 3;
    User().modeLives[kModeRome][1] = 1;
    User().score[kModeRome][1] = 800;
    User().modeLevel[kModeClassic][1] = 4;
    User().lives = 1;
    EXPECT_EQ(Run("gfn_startGameAgain(); result = 'done'"), "done");
    mSettings->LoadUserData();
    EXPECT_EQ(User().modeLevel[kModeRome][1], gGameTuning.rome.index[1]);
    EXPECT_EQ(User().modeLives[kModeRome][1], gGameTuning.game.lives);
    EXPECT_EQ(User().score[kModeRome][1], 0);
    EXPECT_EQ(User().modeLevel[kModeClassic][1], 4) << "another mode keeps its level";

    Style("quest");
    mSettings->LoadUserData();
    clsMetamap* map = User().GetMetamap();
    map->SetCurrentNode(2);
    map->SetCurrentNodeLives(1);
    mSettings->SaveMetamap();
    mSettings->LoadUserData();
    mSettings->StartGameAgain();
    mSettings->LoadUserData();
    EXPECT_EQ(User().level, 2) << "the node's own level";
    EXPECT_EQ(User().GetMetamap()->GetCurrentNodeIndex(), 2);
    EXPECT_EQ(User().GetMetamap()->GetCurrentNodeLives(), gGameTuning.game.lives);
}

TEST_F(GameSettingsStoreTest, OneZeroKeys_OnlyOneIsTrue) {
    Style("quest");
    mSettings->ChangeUserData();
    for (int stored : {2, 1, 0, -1}) {
        for (const char* key : {"UserMoney", "UserCatUnlocked", "UserDogUnlocked"})
            Prefs().SetInt(key, stored, 0, true);
        mSettings->LoadUserData();
        const int expected = stored == 1 ? 1 : 0;
        EXPECT_EQ(User().scoreAchieved, expected) << stored;
        EXPECT_EQ(User().catUnlocked, expected) << stored;
        EXPECT_EQ(User().dogUnlocked, expected) << stored;
        ASSERT_TRUE(mSettings->Save());
        EXPECT_EQ(Stored("UserCatUnlocked"), expected) << "written back as 1 or 0";
    }
}

// A counter above its achievement's threshold is written as the threshold;
// the counter itself keeps its value.
TEST_F(GameSettingsStoreTest, PowerUpCounters_WrittenClamped) {
    Style("quest");
    mSettings->ChangeUserData();
    Prefs().SetInt("UserBomb", 99, 0, true);
    Prefs().SetInt("UserWild", 12, 0, true);
    Prefs().SetInt("UserCombo25", 99, 0, true);
    mSettings->LoadUserData();
    EXPECT_EQ(User().bomb, 99);
    ASSERT_TRUE(mSettings->Save());
    EXPECT_EQ(Stored("UserBomb"), 10);
    EXPECT_EQ(Stored("UserWild"), 12) << "below its threshold of 15";
    EXPECT_EQ(Stored("UserCombo25"), 99) << "not a clamped counter";
    EXPECT_EQ(User().bomb, 99);
}

TEST_F(GameSettingsStoreTest, MarkInstructionShown_OnceAlsoAcrossLoads) {
    Style("quest");
    mSettings->ChangeUserData();
    EXPECT_EQ(mSettings->MarkInstructionShown("Classic"), 1);
    EXPECT_EQ(mSettings->MarkInstructionShown("Classic"), 0);
    EXPECT_EQ(Stored("UserLevelInstructions"), 1);
    mSettings->LoadUserData();
    EXPECT_EQ(mSettings->MarkInstructionShown("Classic"), 0);
    EXPECT_EQ(mSettings->MarkInstructionShown("Rome"), 1);
    EXPECT_EQ(Stored("UserLevelInstructions"), 9);
    for (const char* other : {"classic", "Cradle", ""})
        EXPECT_EQ(mSettings->MarkInstructionShown(other), 0) << other;
    EXPECT_EQ(Stored("UserLevelInstructions"), 9);
}

TEST_F(GameSettingsStoreTest, Avatars_ByNameAndStoredCode) {
    mSettings->ChangeUserData();
    const struct {
        const char* name;
        int code;
    } cases[] = {{"cat", 3}, {"girl", 1}, {"", 0}, {"dog", 2}, {"Cat", 0}, {"boy", 0}};
    for (const auto& c : cases) {
        mSettings->ChangeAvatar(c.name);
        EXPECT_EQ(mSettings->GetAvatar(), c.code) << c.name;
        EXPECT_EQ(User().avatar, c.code) << c.name;
        EXPECT_EQ(Stored("UserAvatar"), c.code) << c.name;
    }
    mSettings->ChangeAvatar("dog");
    mSettings->LoadUserData();
    EXPECT_EQ(User().avatar, 2);
    EXPECT_STREQ(mSettings->GetCurrentUserAvatarName().CStr(), "dog");
    Prefs().SetInt("UserAvatar", 7, 0, true);
    EXPECT_STREQ(mSettings->GetUserAvatarName(0).CStr(), "");
    EXPECT_STREQ(mSettings->GetUserAvatarName(3).CStr(), "boy") << "no such player: default 0";
}

// A profile of another version is replaced by the defaults, the avatar of
// this object kept; nothing is stored until the next save.
TEST_F(GameSettingsStoreTest, OtherVersion_GivesTheDefaults) {
    Style("quick");
    mSettings->ChangeUserData();
    mSettings->ChangeAvatar("girl");
    User().modeLevel[kModeBlitz][0] = 6;
    ASSERT_TRUE(mSettings->Save());
    Prefs().SetInt("UserDataVersion", 2, 0, true);
    mSettings->LoadUserData();
    EXPECT_EQ(User().modeLevel[kModeBlitz][0], 1);
    EXPECT_EQ(User().avatar, 1);
    EXPECT_EQ(Stored("UserBlitzLevelEasy"), 6) << "the old keys stay until a save";
}

// Damaged quest maps, loaded and saved again as the start-up does: what
// can be lined up with the nodes is kept, the rest starts afresh, and the
// stored text that was not read as it stands is kept aside. The other
// player's record does not change.
TEST_F(GameSettingsStoreTest, DamagedQuestMaps_SalvagedOrKeptAside) {
    Style("quest");
    Prefs().SetValue("vlkName", "Bo", 1, true);
    Prefs().SetInt("vlkUser", 1, -1, true);
    mSettings->ChangeUserData();
    mSettings->ChangeAvatar("dog");
    Prefs().SetInt("vlkUser", 0, -1, true);
    mSettings->ChangeUserData();
    const std::map<std::string, std::string> otherPlayer = Record(1);

    // Nodes 0 and 1 won, node 3 being played.
    clsMetamap& played = *User().GetMetamap();
    played.SetCurrentNode(0);
    played.CompleteCurrentNode(300);
    played.SetCurrentNode(1);
    played.CompleteCurrentNode(500);
    played.SetCurrentNode(3);
    const std::string good = MapText(played);
    ASSERT_EQ(good, "6^1^3^800^5^1^1^1^300^3^0^1^1^500^3^0^1^0^0^3^0^1^0^0^3^1^1^0^0^3^0");
    const std::string fresh = MapText(clsMetamap());
    const std::string atNode0 = "6^1^0" + good.substr(5);
    const std::string notFinished = good;
    const struct {
        std::string stored;
        std::string afterwards;
        const char* logged;
    } cases[] = {
        {"6^1^9999" + good.substr(5), atNode0,
         "current node 9999 is outside its 5 nodes, so it started at node 0"},
        {"7" + good.substr(1), fresh,
         "cannot be read: it is of version 7, not 6; the quest starts"},
        {good.substr(0, good.rfind('^')), notFinished, "cut short by its last value"},
        {"6^1^3^800^1000000" + good.substr(good.find("^1^1^1^300")), fresh,
         "has 1000000 nodes, the node table 5"},
        {good.substr(0, 13) + "," + good.substr(14), good, "is read as two values"},
        {std::string(good).replace(good.find('^'), 1, ",").replace(good.rfind('^'), 1, ","), fresh,
         "cannot be read: it does not start with a version (\"6,1\")"},
        // A node count or a version token that cannot be read, every value
        // lined up with the nodes: read, and the log says which.
        {"6^1^3^800^x" + good.substr(good.find("^1^1^1^300")), good,
         "player 0's quest map was read in part: its node count \"x\" cannot be read; its "
         "values line up with the map's 5 nodes, so it is read as 5; the rest was read as "
         "stored"},
        {"6^1^3^800^99999999999" + good.substr(good.find("^1^1^1^300")), good,
         "its node count \"99999999999\" cannot be read"},
        {"99999999999" + good.substr(1), good,
         "player 0's quest map was read in part: its version \"99999999999\" cannot be read; "
         "its values line up with version 6's 5 nodes, so it is read as version 6"},
        // Last: the copy kept aside below is this empty text.
        {"", fresh, "cannot be read: it is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(Prefs().RemoveValue("UserMetamapUnread", 0, true));
        ASSERT_TRUE(Prefs().SetValue("UserMetamap", c.stored.c_str(), 0, true));
        mSettings->ChangeUserData();
        EXPECT_EQ(Prefs().GetValue("UserMetamap", "", 0).ToStd(), c.afterwards);
        EXPECT_TRUE(Has("UserMetamapUnread"));
        EXPECT_EQ(Prefs().GetValue("UserMetamapUnread", "?", 0).ToStd(), c.stored);
        EXPECT_TRUE(LogHas(c.logged));
        EXPECT_TRUE(LogHas("\"UserMetamap\" that could not be read (" +
                           std::to_string(c.stored.size()) +
                           " bytes) was kept aside as \"UserMetamapUnread\""));
        EXPECT_EQ(Record(1), otherPlayer);
    }
    EXPECT_FALSE(LogHas("stays as it was"));

    // A copy kept is not replaced by a later one; the log says so.
    ASSERT_TRUE(Prefs().SetValue("UserMetamap", "8^0", 0, true));
    mSettings->ChangeUserData();
    EXPECT_EQ(Prefs().GetValue("UserMetamapUnread", "?", 0).ToStd(), "");
    EXPECT_TRUE(LogHas("\"UserMetamapUnread\" holds an earlier copy, which stays"));
    // A whole map keeps nothing aside.
    ASSERT_TRUE(Prefs().RemoveValue("UserMetamapUnread", 0, true));
    ASSERT_TRUE(Prefs().SetValue("UserMetamap", good.c_str(), 0, true));
    mSettings->ChangeUserData();
    EXPECT_EQ(Prefs().GetValue("UserMetamap", "", 0).ToStd(), good);
    EXPECT_FALSE(Has("UserMetamapUnread"));
}

// A profile of another version is read as a new one, as before; its stored
// values are kept aside by the save that replaces them, and the log says
// so at the load and at the save.
TEST_F(GameSettingsStoreTest, OtherVersion_KeptAsideWhole) {
    Style("quick");
    mSettings->ChangeUserData();
    mSettings->ChangeAvatar("girl");
    User().highScore[kModeClassic][0] = 12345;
    User().GetMetamap()->SetCurrentNode(1);
    ASSERT_TRUE(mSettings->Save());
    const std::map<std::string, std::string> before = Record(0);
    for (const char* version : {"999999999", "-1", "three"}) {
        SCOPED_TRACE(version);
        for (const auto& [key, text] : Record(0)) {
            if (key.size() > 6 && key.compare(key.size() - 6, 6, "Unread") == 0) {
                ASSERT_TRUE(Prefs().RemoveValue(key.c_str(), 0, true));
            }
        }
        ASSERT_TRUE(Prefs().SetValue("UserDataVersion", version, 0, true));
        // As at start-up: the settings object has no avatar of its own yet.
        mSettings = std::make_unique<dtGameSettings>();
        mSettings->LoadUserData();
        EXPECT_EQ(User().avatar, 0);
        EXPECT_EQ(User().highScore[kModeClassic][0], 0);
        EXPECT_TRUE(LogHas(std::string("profile is of version \"") + version +
                           "\", not 3: it is read as a new one"));
        // A run, then the save.
        User().score[kModeBlitz][1] = 70;
        ASSERT_TRUE(mSettings->Save());
        EXPECT_EQ(Stored("UserHighScoreClassicSmall"), 0);
        EXPECT_EQ(Stored("UserDataVersion"), 3);
        const std::map<std::string, std::string> after = Record(0);
        // Every value of the old profile is in its copy, the version too.
        for (const auto& [key, text] : before) {
            if (key == "vlkName")
                continue;
            const std::string expected = key == "UserDataVersion" ? version : text;
            ASSERT_EQ(after.count(key + "Unread"), 1u) << key;
            EXPECT_EQ(after.at(key + "Unread"), expected) << key;
        }
        EXPECT_EQ(after.at("UserAvatarUnread"), "1");
        EXPECT_EQ(after.at("UserHighScoreClassicSmallUnread"), "12345");
        EXPECT_TRUE(LogHas(std::string("player 0's profile of version \"") + version +
                           "\" was kept aside: " + std::to_string(before.size() - 1) +
                           " stored values under their keys followed by \"Unread\""));
        for (const auto& [key, text] : before)
            ASSERT_TRUE(Prefs().SetValue(key.c_str(), text.c_str(), 0, true));
    }
}

// A value read outside its range reads as the key's default (the stored
// text kept aside); one stored outside is held to the range. Each time a
// log line names the key and the value.
TEST_F(GameSettingsStoreTest, ValuesHeldToTheirRanges) {
    Style("quest");
    mSettings->ChangeUserData();
    const struct {
        const char* key;
        const char* stored;
        int read;
    } cases[] = {
        {"UserAvatar", "99999999999", 0},
        {"UserAvatar", "7", 0},
        {"UserAvatar", "-1", 0},
        {"UserAvatar", "2x", 0},
        {"UserBomb", "-4", 0},
        {"UserCombo25", "99999999999", 0},
        {"UserDiffBlitz", "8", 0},
        {"UserLevelInstructions", "32", 0},
        {"UserAllQuest", "5", 0},
        {"UserMoney", "2", 0},
        {"UserClassic", "-1", 0},
        {"UserScreen5", "", 0},
    };
    auto readValue = [this](const char* key) {
        const dtUserState& u = User();
        const std::string k = key;
        return k == "UserAvatar"              ? u.avatar
               : k == "UserBomb"              ? u.bomb
               : k == "UserCombo25"           ? u.combo25
               : k == "UserDiffBlitz"         ? u.questDifficultyBits[kModeBlitz]
               : k == "UserLevelInstructions" ? u.instructionsShown
               : k == "UserAllQuest"          ? u.allQuest
               : k == "UserMoney"             ? u.scoreAchieved
               : k == "UserClassic"           ? u.quickDifficultyBits[kModeClassic]
                                              : u.screen5;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.stored);
        const std::string unread = std::string(c.key) + "Unread";
        ASSERT_TRUE(Prefs().RemoveValue(unread.c_str(), 0, true));
        ASSERT_TRUE(Prefs().SetValue(c.key, c.stored, 0, true));
        mSettings->ChangeUserData();
        EXPECT_EQ(readValue(c.key), c.read);
        EXPECT_TRUE(LogHas(std::string("player 0's \"") + c.key + "\" reads \"" + c.stored + "\""));
        if (std::string(c.key) != "UserClassic") { // quick play writes it
            EXPECT_EQ(Stored(c.key), c.read);
        }
        EXPECT_EQ(Prefs().GetValue(unread.c_str(), "?", 0).ToStd(), c.stored);
    }
    // Lives and levels of quick play: up to the game's lives, from level 1;
    // outside, the defaults: the game's lives, the Rome start level.
    Style("quick");
    Prefs().SetValue("UserBlitzLivesEasy", "99999", 0, true);
    Prefs().SetValue("UserRomeLevelHard", "0", 0, true);
    Prefs().SetValue("ClassicUserLives", "-3", 0, true);
    mSettings->ChangeUserData();
    EXPECT_EQ(User().modeLives[kModeBlitz][0], 3);
    EXPECT_EQ(User().modeLevel[kModeRome][2], 2);
    EXPECT_EQ(User().lives, 3);
    EXPECT_EQ(Prefs().GetValue("UserBlitzLivesEasyUnread", "?", 0).ToStd(), "99999");
    // Held when stored: the counters in memory, a mode unknown to the
    // table.
    User().modeLives[kModeJoker][1] = 40;
    User().score[kModeRome][0] = -9;
    User().mode = -1;
    ASSERT_TRUE(mSettings->Save());
    EXPECT_EQ(Stored("UserJokerLivesMedium"), 3);
    EXPECT_EQ(Stored("UserScoreRomeSmall"), 0);
    EXPECT_EQ(Stored("UserMode"), kModeClassic);
    EXPECT_TRUE(LogHas("player 0's \"UserJokerLivesMedium\" of 40 is outside 0 to 3; it is "
                       "stored as 3"));
    EXPECT_TRUE(LogHas("\"UserMode\" of -1 is outside 1 to 5; it is stored as 1"));
}

// Damaged numbers of quick play: a stored text that is no whole number
// within the key's range (32 bits at most) reads as the key's default, as
// a text that is no number does, never as the nearest end of the range;
// the load logs it, the next save stores the default and keeps the text
// aside under the key followed by "Unread". The ends of a range read as
// they are. The screens' and scripts' reads of the keys say the same.
TEST_F(GameSettingsStoreTest, DamagedNumbers_ReadAsTheDefault) {
    Style("quick");
    mSettings->ChangeUserData();
    const struct {
        const char* key;
        const char* stored;
        int read;
        bool damaged;
    } cases[] = {
        {"UserHighScoreClassicSmall", "99999999999", 0, true},
        {"UserHighScoreClassicSmall", "2147483648", 0, true},
        {"UserHighScoreClassicSmall", "99999999999999999999999", 0, true},
        {"UserHighScoreClassicSmall", "2147483647", INT32_MAX, false},
        {"UserHighScoreClassicSmall", "0", 0, false},
        {"UserHighScoreClassicSmall", "-1", 0, true},
        {"UserHighScoreClassicSmall", "-2147483649", 0, true},
        {"UserHighScoreClassicSmall", "-99999999999999999999999", 0, true},
        {"UserHighScoreClassicSmall", "00042", 42, false},
        {"UserHighScoreClassicSmall", "42x", 0, true},
        {"UserHighScoreClassicSmall", "x42", 0, true},
        {"UserHighScoreClassicSmall", " 42", 0, true},
        {"UserHighScoreClassicSmall", "42 ", 0, true},
        {"UserHighScoreClassicSmall", "+42", 0, true},
        {"UserHighScoreClassicSmall", "4.2e1", 0, true},
        {"UserHighScoreClassicSmall", "-", 0, true},
        {"UserClassicLevelEasy", "2147483648", 1, true},
        {"UserClassicLevelEasy", "2147483647", INT32_MAX, false},
        {"UserClassicLevelEasy", "1", 1, false},
        {"UserClassicLevelEasy", "0", 1, true},
        {"UserClassicLevelEasy", "-2147483648", 1, true},
        {"UserRomeLevelHard", "99999999999", 2, true},
        {"UserRomeLevelHard", "-7", 2, true},
        {"ClassicUserTotalScore", "99999999999", 0, true},
        {"ClassicUserLevel", "2147483648", 1, true},
        {"UserClassicLivesEasy", "4", 3, true},
        {"UserClassicLivesEasy", "0", 0, false},
    };
    auto readValue = [this](const std::string& key) {
        const dtUserState& u = User();
        return key == "UserHighScoreClassicSmall" ? u.highScore[kModeClassic][0]
               : key == "UserClassicLevelEasy"    ? u.modeLevel[kModeClassic][0]
               : key == "UserRomeLevelHard"       ? u.modeLevel[kModeRome][2]
               : key == "ClassicUserTotalScore"   ? u.totalScore
               : key == "ClassicUserLevel"        ? u.level
                                                  : u.modeLives[kModeClassic][0];
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " \"" + c.stored + "\"");
        const std::string unread = std::string(c.key) + "Unread";
        ASSERT_TRUE(Prefs().RemoveValue(unread.c_str(), 0, true));
        ASSERT_TRUE(Prefs().SetValue(c.key, c.stored, 0, true));
        // What the quick play tip and the scripts read, before any load.
        EXPECT_EQ(mSettings->GetUserInt(TString(c.key), 0, 0), c.damaged ? 0 : c.read);
        EXPECT_EQ(Run(std::string("result = tostring(qvd_getCurrentUserInt('") + c.key + "', -5))"),
                  std::to_string(c.damaged ? -5 : c.read));
        const std::string line =
            std::string("player 0's \"") + c.key + "\" reads \"" + c.stored + "\"";
        const size_t linesBefore = LogCount(line);
        mSettings->ChangeUserData();
        EXPECT_EQ(readValue(c.key), c.read);
        EXPECT_EQ(Stored(c.key), c.read);
        EXPECT_EQ(LogCount(line), linesBefore + (c.damaged ? 1 : 0));
        if (c.damaged) {
            EXPECT_EQ(Prefs().GetValue(unread.c_str(), "?", 0).ToStd(), c.stored);
        } else {
            EXPECT_FALSE(Has(unread.c_str()));
        }
    }
    // Another player's values are read through their own ranges too; a key
    // that is no profile key reads as stored.
    ASSERT_TRUE(Prefs().SetValue("UserAvatar", "2147483648", 0, true));
    EXPECT_EQ(mSettings->GetUserInt(TString("UserAvatar"), 0, 0), 0);
    ASSERT_TRUE(Prefs().SetValue("ScriptCounter", "99999999999", 0, true));
    EXPECT_EQ(mSettings->GetUserInt(TString("ScriptCounter"), 0, 0), INT32_MAX);
}

// What a script stores under a profile key is held to the key's range.
TEST_F(GameSettingsStoreTest, ScriptStores_HeldToTheKeysRange) {
    Style("quest");
    mSettings->ChangeUserData();
    const struct {
        const char* statement;
        const char* key;
        int stored;
        const char* logged;
    } cases[] = {
        {"qvd_setCurrentUserInt('UserAvatar', 99999999999)", "UserAvatar", 0,
         "\"UserAvatar\" of 99999999999 is outside 0 to 3; it is stored as 0"},
        {"qvd_setCurrentUserInt('UserAvatar', 3)", "UserAvatar", 3, nullptr},
        {"qvd_setCurrentUserInt('UserAvatar', 0/0)", "UserAvatar", 0, "is outside 0 to 3"},
        {"qvd_setCurrentUserString('UserAvatar', '7')", "UserAvatar", 0,
         "\"UserAvatar\" of 7 is outside 0 to 3"},
        {"qvd_setCurrentUserString('UserAvatar', 'cat')", "UserAvatar", 0,
         "\"UserAvatar\" of \"cat\" is not a number; it is stored as 0"},
        {"qvd_setCurrentUserInt('UserBomb', -5)", "UserBomb", 0, "\"UserBomb\" of -5"},
        {"qvd_setCurrentUserInt('UserScoreJokerLarge', 1e12)", "UserScoreJokerLarge", INT32_MAX,
         "of 1000000000000 is outside 0 to 2147483647"},
        {"qvd_setCurrentUserInt('RomeUserLevel', -2)", "RomeUserLevel", 1, "of -2 is outside 1"},
        {"qvd_setCurrentUserInt('UserStrategy', 6)", "UserStrategy", 6, nullptr},
        // Not a profile key: stored as before.
        {"qvd_setCurrentUserInt('ScriptCounter', 99999999999)", "ScriptCounter", INT32_MAX,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        Run(c.statement);
        EXPECT_EQ(Stored(c.key), c.stored);
        if (c.logged) {
            EXPECT_TRUE(LogHas(c.logged));
        }
    }
    // The levels' store of their difficulty bits is held the same way.
    mSettings->SetCurrentUserInt("UserRome", 9);
    EXPECT_EQ(Stored("UserRome"), 0);
}

TEST_F(GameSettingsStoreTest, FirstTime_PerPlayer) {
    EXPECT_TRUE(mSettings->IsFirstTime());
    mSettings->ClearFirstTime();
    EXPECT_FALSE(mSettings->IsFirstTime());
    EXPECT_EQ(Stored("vlkFirstTime"), 1);
    Prefs().SetValue("vlkName", "Bo", 1, true);
    Prefs().SetInt("vlkUser", 1, -1, true);
    EXPECT_TRUE(mSettings->IsFirstTime());
}

TEST_F(GameSettingsStoreTest, ScriptFunctions) {
    Style("quest");
    mSettings->ChangeUserData();
    EXPECT_EQ(Run("gnf_changeAvatar('cat'); result = gfn_getCurrentUserAvatar()"), "cat");
    EXPECT_EQ(Stored("UserAvatar"), 3);
    EXPECT_EQ(Run("result = gfn_isShownInstruction('Joker')"), "1");
    EXPECT_EQ(Run("result = gfn_isShownInstruction('Joker')"), "0");
    // The record is read again from the store: what changed in memory only
    // is gone, what was stored comes back.
    User().instructionsShown = 0;
    Run("gfn_changeUserData()");
    EXPECT_EQ(User().instructionsShown, 16) << "the record was not read again";

    mSettings.reset();
    // Forgotten with the object: calling them does nothing.
    EXPECT_EQ(Run("gnf_changeAvatar('dog'); result = gfn_getCurrentUserAvatar()"), "");
}

// The levels reach the record that was loaded last, and its map.
TEST_F(GameSettingsStoreTest, LevelServices_FollowEachLoad) {
    EXPECT_EQ(GetLevelServices().progress, mSettings.get());
    EXPECT_EQ(GetLevelServices().questMap, nullptr);
    mSettings->LoadUserData();
    const QuestMap* first = GetLevelServices().questMap;
    EXPECT_EQ(first, User().GetMetamap());
    mSettings->LoadUserData();
    EXPECT_EQ(GetLevelServices().questMap, User().GetMetamap());
    EXPECT_NE(GetLevelServices().questMap, nullptr);
    mSettings->SetCurrentUserInt("UserClassic", 6);
    EXPECT_EQ(Stored("UserClassic"), 6);
    mSettings.reset();
    EXPECT_EQ(GetLevelServices().progress, nullptr);
    EXPECT_EQ(GetLevelServices().questMap, nullptr);
}

// A store that fails half way through a save ends it: nothing of it
// reaches the file, not even with the next value committed.
TEST_F(GameSettingsStoreTest, FailedStore_LeavesTheLastWholeProfile) {
    Style("quick");
    mSettings->ChangeUserData();
    User().level = 2;
    User().score[kModeClassic][0] = 111;
    User().score[kModeRome][2] = 222;
    ASSERT_TRUE(mSettings->Save());
    const std::string path = Prefs().GetPath().ToStd();
    mSettings.reset();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER refuse BEFORE INSERT ON uservalues "
                               "WHEN NEW.key = 'UserScoreRomeSmall' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    mSettings = std::make_unique<dtGameSettings>();
    mSettings->LoadUserData();
    ASSERT_EQ(User().score[kModeClassic][0], 111);
    User().level = 3;
    User().score[kModeClassic][0] = 333;
    User().score[kModeRome][2] = 444;
    EXPECT_FALSE(mSettings->Save());
    mSettings->ChangeAvatar("cat");
    mSettings.reset();

    mSettings = std::make_unique<dtGameSettings>();
    EXPECT_EQ(Stored("ClassicUserLevel"), 2);
    EXPECT_EQ(Stored("UserScoreClassicSmall"), 111);
    EXPECT_EQ(Stored("UserScoreRomeLarge"), 222);
    EXPECT_EQ(Stored("UserAvatar"), 3);
    EXPECT_NE(support::ReadLogText().find("dtGameSettings: the profile of player 0 could not be "
                                          "stored"),
              std::string::npos);
}

} // namespace

// The points from which the game counts a save as kept: a screen about to
// take clicks, a player made, chosen or deleted (the screens' call after
// it). While the saves made before them wait for the disk the game goes on
// (the point returns) with its input held, and the screen's line waits;
// once they are in the file the hold ends and the line comes. A tool's
// WaitUntilSaved returns only then.
TEST_F(GameSettingsStoreTest, TheDurablePointsHoldTheInputUntilTheSavesAreInTheFile) {
    // The writing thread's syncs wait for the gate: the store is opened
    // again through it (a connection keeps the layer it was opened with).
    support::InstallSqliteFaults();
    mSettings.reset();
    mSettings = std::make_unique<dtGameSettings>();
    mSettings->ChangeUserData();
    support::SyncGate& gate = support::gSyncGate;
    struct Restored {
        vlkGameSettings* global = gGameSettings;
        ~Restored() {
            support::gSyncGate.Open();
            gGameSettings = global;
        }
    } restored;
    gGameSettings = mSettings.get();
    std::unique_ptr<TWindow, void (*)(TWindow*)> screenWindow(TWindow::Create(),
                                                              [](TWindow* w) { w->DeleteThis(); });
    TWindow& screen = *screenWindow;
    screen.SetName("durable");
    const std::string line = "Screen takes clicks: durable";
    const struct {
        const char* name;
        std::function<void()> reach;
        bool holds; // else it returns once the saves are in
        size_t lines;
    } points[] = {
        {"a screen takes clicks", [&] { LogTakesClicks(screen); }, true, 1},
        {"gfn_changeUserData", [&] { ASSERT_TRUE(Script().DoLuaString("gfn_changeUserData()")); },
         true, 1},
        {"a screen twice",
         [&] {
             LogTakesClicks(screen);
             LogTakesClicks(screen);
         },
         true, 3},
        {"WaitUntilSaved", [&] { EXPECT_TRUE(mSettings->WaitUntilSaved("a test's point")); }, false,
         3},
    };
    int round = 0;
    for (const auto& point : points) {
        SCOPED_TRACE(point.name);
        ++round;
        User().totalScore = round;
        gate.Close();
        ASSERT_TRUE(mSettings->Save());
        ASSERT_FALSE(Prefs().IsWritten());
        // The writer is held at the disk: nothing the point does can let
        // the saves in before the gate opens.
        ASSERT_TRUE(gate.WaitUntilHolding(std::chrono::seconds(60)))
            << "the writing thread's syncs did not reach the gate";
        const size_t before = LogCount(line);
        if (point.holds) {
            point.reach();
            EXPECT_TRUE(mSettings->IsHoldingInput());
            mSettings->ServeHeldInput();
            EXPECT_TRUE(mSettings->IsHoldingInput());
            EXPECT_EQ(LogCount(line), before)
                << "the screen took clicks before the saves were in the file";
            gate.Open();
            // Each pass of the game's loop serves the hold, until the
            // disk has taken the saves.
            ASSERT_TRUE(ServeHeldInputUntilItEnds(std::chrono::seconds(60)))
                << "the hold did not end once the saves could reach the disk";
        } else {
            gate.Open();
            point.reach();
        }
        EXPECT_FALSE(mSettings->IsHoldingInput());
        EXPECT_TRUE(Prefs().IsWritten());
        EXPECT_EQ(Prefs().GetChangesWaiting(), 0u);
        EXPECT_EQ(LogCount(line), point.lines);
    }
}

namespace {

// Another program holding the save file: a reader (a backup, a viewer: a
// read transaction kept open) keeps the game's commits out of it; a
// writer (the sqlite3 shell after "BEGIN IMMEDIATE", a second game, a
// sync tool) every change.
class OtherProgram {
public:
    OtherProgram(const std::string& path, bool writes) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &mDb,
                                  writes ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(mDb,
                               writes ? "BEGIN IMMEDIATE" : "BEGIN; SELECT count(*) FROM users",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    ~OtherProgram() {
        sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(mDb);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

private:
    sqlite3* mDb = nullptr;
};

// The first column of a query's first row, read from the file by a
// connection of its own; empty when there is none.
std::string FileQuery(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    std::string text;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        if (statement && sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return text;
}

} // namespace

// The durable points on a save file used in place (one larger than what
// is read into memory, as a mod can fill) that another program holds, a
// reader or a writer: a player made meanwhile, as the register screen
// makes one, waits for no lock and is read back at once; a won level's
// booking and a screen's point end their hold once the attempt is done,
// without waiting for the other program, and say truly that the saves are
// not on the disk and why (`then` is told), where a run without a log says
// it too; once the other program lets go, the saves are in the file
// without another save, and the next point says they are.
TEST_F(GameSettingsStoreTest, TheDurablePointsSayTrulyWhileAnotherProgramHoldsAFileUsedInPlace) {
    support::InstallSqliteFaults();
    const std::string path = Prefs().GetPath().ToStd();
    mSettings.reset();
    {
        // Players of 1 MiB each past what is read into memory.
        TPrefsDB pad(TString(path.c_str()), true);
        const std::string big(1 << 20, 'v');
        const int players = static_cast<int>(TPrefsDB::kMaxCopiedFileBytes >> 20) + 2;
        for (int i = 1; i <= players; ++i)
            ASSERT_TRUE(pad.SetValue("pad", big.c_str(), i, false));
        ASSERT_TRUE(pad.Commit());
    }
    ASSERT_GT(std::filesystem::file_size(path), TPrefsDB::kMaxCopiedFileBytes);
    mSettings = std::make_unique<dtGameSettings>();
    ASSERT_TRUE(LogHas("at once and to the disk in the background")) << support::ReadLogText();
    mSettings->ChangeUserData();
    ASSERT_TRUE(mSettings->WaitUntilSaved("the rows"));
    vlkGameSettings* const global = std::exchange(gGameSettings, mSettings.get());
    const std::shared_ptr<void> restore(nullptr, [global](void*) { gGameSettings = global; });
    const ScopedLevelServices services({nullptr, nullptr, nullptr, mSettings.get(), nullptr});
    Script().SetGlobalString("gGameMode", TString("Classic"));
    Script().SetGlobalString("gGameDifficulty", TString("easy"));
    Style("quick");
    std::unique_ptr<TWindow, void (*)(TWindow*)> screenWindow(TWindow::Create(),
                                                              [](TWindow* w) { w->DeleteThis(); });
    screenWindow->SetName("held_in_place");
    const struct {
        const char* other;
        bool writes;
    } rows[] = {{"a reader", false}, {"a writer", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.other);
        const std::string name = std::string("Zoe ") + (row.writes ? "W" : "R");
        const int players = mSettings->GetUserCount();
        std::optional<OtherProgram> other(std::in_place, path, row.writes);
        const int waitsBefore = support::tSqliteLockWaits;
        EXPECT_EQ(support::RunAsGameFile(Script().GetState(), "qvd_createNewUser('" + name + "')",
                                         "@scripts/register.lua"),
                  "");
        EXPECT_EQ(support::tSqliteLockWaits, waitsBefore) << "the player waited for the lock";
        EXPECT_EQ(Run("result = qvd_getNumUsers()"), std::to_string(players + 1));
        EXPECT_EQ(mSettings->GetCurrentUserName().ToStd(), name);
        mSettings->ChangePlayer();
        // A won level of the new player, booked and saved as it is won.
        gmCorvalo game(nullptr);
        game.BookWonLevel(500);
        std::optional<vlkGameSettings::SavedState> told;
        mSettings->HoldInputUntilSaved(
            "a test's point", [&](const vlkGameSettings::SavedState& saved) { told = saved; });
        LogTakesClicks(*screenWindow);
        EXPECT_TRUE(ServeHeldInputUntilItEnds(std::chrono::seconds(60)))
            << "the hold waited for the other program";
        ASSERT_TRUE(told.has_value());
        EXPECT_FALSE(told->written);
        EXPECT_STREQ(told->why, "another program holds the file");
        const std::string log = support::ReadLogText();
        for (const char* line :
             {"gmCorvalo: the won level's booking is not on the disk yet: another program holds "
              "the file",
              "vlkGameSettings: the saves before a test's point are not on the disk yet: another "
              "program holds the file",
              "vlkGameSettings: the saves before the player's change goes on are not on the disk "
              "yet: another program holds the file",
              "Screen takes clicks: held_in_place"})
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        EXPECT_EQ(LogCount("gmCorvalo: the won level's booking is on the disk"), 0u);
        // (A held commit keeps new readers out of the file meanwhile.)
        if (row.writes) {
            EXPECT_EQ(FileQuery(path, "SELECT count(*) FROM users"), std::to_string(players))
                << "in the file while the other program held it";
        }
        // Read back as saved meanwhile.
        EXPECT_EQ(mSettings->GetUserCount(), players + 1);
        EXPECT_EQ(mSettings->GetUserName(players).ToStd(), name);
        // Once it lets go, the saves follow on their own.
        other.reset();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!Prefs().IsWritten() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(Prefs().IsWritten());
        EXPECT_EQ(FileQuery(path, "SELECT count(*) FROM users"), std::to_string(players + 1));
        told.reset();
        mSettings->HoldInputUntilSaved(
            "a test's point", [&](const vlkGameSettings::SavedState& saved) { told = saved; });
        ASSERT_TRUE(told.has_value());
        EXPECT_TRUE(told->written);
    }
}

// A screen's line is true only while the screen is on top: a pop-up that
// opened over it before its saves were in the file keeps the line back
// until the pop-up has closed, and a screen closed meanwhile never says it.
TEST_F(GameSettingsStoreTest, AScreenCoveredOrClosedDuringTheHoldSaysNothingUntilItIsOnTop) {
    // The game's settings are these, their syncs behind the gate, until
    // the test ends: the store is opened again through it (a connection
    // keeps the layer it was opened with), or the hold would last only as
    // long as the writing thread happened to take.
    support::InstallSqliteFaults();
    mSettings.reset();
    mSettings = std::make_unique<dtGameSettings>();
    mSettings->ChangeUserData();
    vlkGameSettings* const global = std::exchange(gGameSettings, mSettings.get());
    const std::shared_ptr<void> restore(nullptr, [global](void*) {
        support::gSyncGate.Open();
        gGameSettings = global;
    });
    TWindowManager& manager = *mApplication->GetWindowManager();
    ASSERT_TRUE(mApplication->CreateMainWindow());
    const std::string line = "Screen takes clicks: scripts/held_screen.lua";
    TEvent idle{};
    idle.type = kEventIdle;
    const struct {
        const char* what;
        enum { kStands, kCovered, kClosed } during;
        size_t linesAtHoldEnd, linesAtTheEnd;
    } cases[] = {
        {"it stands", decltype(cases[0].during)::kStands, 1, 1},
        {"a pop-up opens over it", decltype(cases[0].during)::kCovered, 0, 1},
        {"it closes", decltype(cases[0].during)::kClosed, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = LogCount(line);
        TWindow* screen = TModalWindow::Create();
        screen->SetName("scripts/held_screen.lua");
        manager.PushModal(screen);
        support::gSyncGate.Close();
        User().totalScore += 1;
        ASSERT_TRUE(mSettings->Save());
        // The writing thread is held at the disk: the saves cannot be in
        // before the gate opens, however the threads are scheduled.
        ASSERT_TRUE(support::gSyncGate.WaitUntilHolding(std::chrono::seconds(60)))
            << "the writing thread's syncs did not reach the gate";
        LogTakesClicks(*screen);
        ASSERT_TRUE(mSettings->IsHoldingInput());
        TWindow* popup = nullptr;
        if (c.during == decltype(c.during)::kCovered) {
            popup = TModalWindow::Create();
            popup->SetName("scripts/held_popup.lua");
            manager.PushModal(popup);
        } else if (c.during == decltype(c.during)::kClosed) {
            manager.PopModal();
        }
        support::gSyncGate.Open();
        ASSERT_TRUE(ServeHeldInputUntilItEnds(std::chrono::seconds(60)))
            << "the hold did not end once the saves could reach the disk";
        // Passes of the game's loop with the pop-up still over the screen.
        manager.HandleEvent(idle);
        manager.HandleEvent(idle);
        EXPECT_EQ(LogCount(line) - before, c.linesAtHoldEnd);
        if (popup) {
            manager.PopModal();
            manager.HandleEvent(idle);
            manager.HandleEvent(idle);
        }
        EXPECT_EQ(LogCount(line) - before, c.linesAtTheEnd);
        while (manager.GetModalDepth() > 1)
            manager.PopModal();
        manager.HandleEvent(idle);
    }
    const std::string text = support::ReadLogText();
    EXPECT_NE(text.find("The screen scripts/held_screen.lua is covered: it takes clicks once it "
                        "is on top again"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("The screen scripts/held_screen.lua closed before it took clicks"),
              std::string::npos)
        << text;
}
