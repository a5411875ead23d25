#include "velk/settings/vlkGameSettings.h"

#include "framework/app/AppFixture.h"
#include "framework/core/prefs/TPrefsDB.h"
#include "framework/core/prefs/TPrefsStore.h"
#include "framework/script/host/TScript.h"
#include "framework/sound/manager/TSoundManager.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/window/TModalWindow.h"
#include "platform/paths/ProgramPath.h"
#include "velk/assets/TGameAssetMap.h"
#include "velk/globals/GameGlobals.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/GameFileChunk.h"
#include "support/SqliteFaults.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// An application on a user folder of the test's own, the game asset map and
// a settings object, driven from the window script.
class GameSettingsTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        SetSetting(TSettingKey::kEncryptionKey, "KrvdsPomeXXX");
        BuildApplication();
        gGameAssetMap = new TGameAssetMap;
        mSettings = std::make_unique<vlkGameSettings>();
    }
    void TearDown() override {
        mSettings.reset();
        DestroyGameAssetMap();
        AppFixture::TearDown();
    }

    TScript* Script() const { return GetGameScript(); }
    // Runs the statements and gives the global "result" as text.
    std::string Run(const std::string& statements) {
        EXPECT_TRUE(Script()->DoLuaString(TString(("result = nil; " + statements).c_str())))
            << statements;
        return Script()->GetGlobalString("result").ToStd();
    }
    int Current() { return mSettings->GetPrefs()->GetInt("vlkUser", -99, -1); }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (int i = 0; i < mSettings->GetUserCount(); ++i)
            names.push_back(mSettings->GetUserName(i).ToStd());
        return names;
    }

    std::unique_ptr<vlkGameSettings> mSettings;
};

TEST_F(GameSettingsTest, ProfilesFromScripts) {
    using NameList = std::vector<std::string>;
    struct Case {
        const char* what;
        const char* statements;
        NameList names;
        int current; // -99: "vlkUser" never stored
    } cases[] = {
        {"fresh database", "", {}, -99},
        {"first player becomes current", "qvd_createNewUser('A')", {"A"}, 0},
        {"second player becomes current", "qvd_createNewUser('B')", {"A", "B"}, 1},
        {"choose a player", "qvd_setCurrentUser(0)", {"A", "B"}, 0},
        {"an index past the players is ignored", "qvd_setCurrentUser(2)", {"A", "B"}, 0},
        {"rename the current player", "qvd_changeCurrentUserName('Ann')", {"Ann", "B"}, 0},
        {"third player", "qvd_createNewUser('C')", {"Ann", "B", "C"}, 2},
        {"deleting player 2 of three makes player 1 current", "qvd_deleteUser(2)", {"Ann", "B"}, 1},
        {"again three", "qvd_createNewUser('D')", {"Ann", "B", "D"}, 2},
        {"deleting player 0 of three makes the last current", "qvd_deleteUser(0)", {"B", "D"}, 1},
        {"deleting past the end changes no player", "qvd_deleteUser(5)", {"B", "D"}, 1},
        // Numbers no index can be: nothing is deleted, the last player is current.
        {"an index of -1e308", "qvd_deleteUser(-1e308)", {"B", "D"}, 1},
        {"an index of -2^31", "qvd_deleteUser(-2^31)", {"B", "D"}, 1},
        {"an index of NaN reads 0", "qvd_createNewUser('E') qvd_deleteUser(0/0)", {"D", "E"}, 1},
        {"an index of 1e308", "qvd_setCurrentUser(1e308) qvd_deleteUser(1e308)", {"D", "E"}, 1},
        {"delete down to one", "qvd_deleteUser(1)", {"D"}, 0},
        {"deleting the only player leaves no current player", "qvd_deleteUser(0)", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Run(c.statements);
        EXPECT_EQ(Names(), c.names);
        EXPECT_EQ(Current(), c.current);
        EXPECT_EQ(Run("result = qvd_getNumUsers()"), std::to_string(c.names.size()));
    }
}

TEST_F(GameSettingsTest, FreshDatabase_ReadingTheCurrentNameMakesNoPlayer) {
    EXPECT_EQ(mSettings->GetCurrentUserName().ToStd(), "");
    EXPECT_EQ(mSettings->GetCurrentUserIndex(), -1);
    EXPECT_EQ(Run("result = qvd_getCurrentUserString('vlkName', 'none')"), "none");
    EXPECT_EQ(mSettings->GetUserCount(), 0);
    // So the first new player is player 0.
    Run("qvd_createNewUser('First')");
    EXPECT_EQ(Names(), std::vector<std::string>{"First"});
    EXPECT_EQ(mSettings->GetCurrentUserName().ToStd(), "First");
}

TEST_F(GameSettingsTest, NamesInUseAndWideNames) {
    Run("qvd_createNewUser(L\"Zo\\235\")");
    Run("qvd_createNewUser('Max')");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Zo\xC3\xAB", "Max"}));
    EXPECT_EQ(Run("result = qvd_isNameInUse('Max')"), "");
    EXPECT_EQ(Run("result = tostring(qvd_isNameInUse('Max'))"), "true");
    EXPECT_EQ(Run("result = tostring(qvd_isNameInUse(L\"Zo\\235\"))"), "true");
    EXPECT_EQ(Run("result = tostring(qvd_isNameInUse('max'))"), "false");
    EXPECT_EQ(mSettings->FindUser("Max"), 1);
    EXPECT_EQ(mSettings->FindUser("Nobody"), -1);
}

TEST_F(GameSettingsTest, CurrentPlayerValues) {
    Run("qvd_createNewUser('A'); qvd_createNewUser('B')");
    Run("qvd_setCurrentUserInt('UserLevel', 7); qvd_setCurrentUserString('Avatar', 'cat')");
    TPrefsDB* prefs = mSettings->GetPrefs();
    EXPECT_EQ(prefs->GetInt("UserLevel", 0, 1), 7);
    EXPECT_EQ(prefs->GetValue("Avatar", "", 1).ToStd(), "cat");
    EXPECT_EQ(prefs->GetInt("UserLevel", 0, 0), 0);
    EXPECT_EQ(Run("result = qvd_getCurrentUserInt('UserLevel', 3)"), "7");
    EXPECT_EQ(Run("result = qvd_getCurrentUserInt('Other', 3)"), "3");
    EXPECT_EQ(Run("result = qvd_getCurrentUserString('Avatar', 'boy')"), "cat");
    EXPECT_EQ(mSettings->GetUserInt("UserLevel", 0, 1), 7);
    EXPECT_EQ(mSettings->GetUserInt("UserLevel", 9, 0), 9);
    // Indexes that are no player answer 0.
    EXPECT_EQ(mSettings->GetUserInt("UserLevel", 9, 2), 0);
    EXPECT_EQ(mSettings->GetUserInt("UserLevel", 9, -1), 0);
}

TEST_F(GameSettingsTest, WithoutCurrentPlayer_ValuesGoToTheGlobalTableAndRenamingNamesPlayerZero) {
    TPrefsDB* prefs = mSettings->GetPrefs();
    prefs->SetValue("vlkName", "Ann", 0, true);
    ASSERT_EQ(mSettings->GetCurrentUserIndex(), -1);
    Run("qvd_setCurrentUserInt('Seen', 5); qvd_setCurrentUserString('Word', 'hi')");
    EXPECT_EQ(prefs->GetInt("Seen", 0, -1), 5);
    EXPECT_EQ(prefs->GetValue("Word", "", -1).ToStd(), "hi");
    EXPECT_EQ(prefs->GetInt("Seen", 0, 0), 0);
    EXPECT_EQ(Run("result = qvd_getCurrentUserInt('Seen', 0)"), "5");
    EXPECT_EQ(Run("result = qvd_getCurrentUserString('Word', '')"), "hi");
    // The current name reads player 0.
    EXPECT_EQ(mSettings->GetCurrentUserName().ToStd(), "Ann");
    Run("qvd_changeCurrentUserName('Bea')");
    EXPECT_EQ(Names(), std::vector<std::string>{"Bea"});
    EXPECT_EQ(mSettings->GetCurrentUserIndex(), -1);
}

TEST_F(GameSettingsTest, SoundSettingsAndMute) {
    EXPECT_EQ(mSettings->GetAudioSetting(1), 75);
    EXPECT_EQ(mSettings->GetAudioSetting(2), 75);
    EXPECT_EQ(mSettings->GetAudioSetting(3), 0);
    EXPECT_EQ(mSettings->GetAudioSetting(7), 0);
    mSettings->SetAudioSetting(1, 40);
    mSettings->SetAudioSetting(2, 60);
    mSettings->SetAudioSetting(4, 99);
    EXPECT_EQ(mSettings->GetAudioSetting(1), 40);
    EXPECT_EQ(mSettings->GetAudioSetting(2), 60);
    EXPECT_EQ(mSettings->GetPrefs()->GetInt("vlkSound", 0, -1), 40);
    EXPECT_EQ(mSettings->GetAudioSetting(3), 0) << "kind 4 stores nothing";

    ASSERT_TRUE(mApplication->InitSoundManager() || TSoundManager::Instance());
    TSoundManager* sound = TSoundManager::Instance();
    ASSERT_NE(sound, nullptr);
    mSettings->LoadSoundSettings();
    EXPECT_FLOAT_EQ(sound->GetVolume(0), 0.4f);
    EXPECT_FLOAT_EQ(sound->GetVolume(1001), 0.4f);
    EXPECT_FLOAT_EQ(sound->GetVolume(1000), 0.6f);
    EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 1.0f);
    // An absent mute reads 0: the first toggle mutes, the second unmutes.
    Run("qvd_toggleSoundMute()");
    EXPECT_EQ(mSettings->GetAudioSetting(3), 1);
    EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 0.0f);
    Run("qvd_toggleSoundMute()");
    EXPECT_EQ(mSettings->GetAudioSetting(3), 0);
    EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 1.0f);
}

TEST_F(GameSettingsTest, FullScreen) {
    EXPECT_TRUE(mSettings->IsFullScreen()) << "full screen by default";
    // Without a main window the switch fails and nothing is stored.
    EXPECT_EQ(Run("result = tostring(qvd_toggleFullScreen())"), "false");
    EXPECT_EQ(mSettings->GetPrefs()->GetInt("vlkVideo", -5, -1), -5);
    ASSERT_TRUE(mApplication->CreateMainWindow());
    mApplication->SetDisplayMode(1024, 768, false);
    const bool wasFull = mApplication->IsFullScreen();
    EXPECT_EQ(Run("result = tostring(qvd_toggleFullScreen())"), "true");
    EXPECT_EQ(mApplication->IsFullScreen(), !wasFull);
    EXPECT_EQ(mSettings->GetPrefs()->GetInt("vlkVideo", -5, -1), wasFull ? 0 : 1);
    mSettings->StoreFullScreenState();
    EXPECT_EQ(mSettings->IsFullScreen(), mApplication->IsFullScreen());
}

TEST_F(GameSettingsTest, ANewSettingsObjectSeesThePlayersAndTakesTheScriptFunctions) {
    Run("qvd_createNewUser('A'); qvd_createNewUser('B'); qvd_setCurrentUser(0)");
    mSettings.reset();
    // The functions of a deleted object are gone, not left dangling.
    EXPECT_EQ(Run("result = type(qvd_getNumUsers)"), "nil");
    mSettings = std::make_unique<vlkGameSettings>();
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(mSettings->GetCurrentUserName().ToStd(), "A");
    EXPECT_EQ(Run("result = qvd_getNumUsers()"), "2");
    // An older object going away leaves the newer one's functions alone
    // (the newer one works in memory while the older holds the file).
    auto older = std::move(mSettings);
    mSettings = std::make_unique<vlkGameSettings>();
    Run("qvd_createNewUser('Only in the newer')");
    older.reset();
    EXPECT_EQ(Run("result = qvd_getNumUsers()"), std::to_string(mSettings->GetUserCount()));
    EXPECT_EQ(Run("result = tostring(qvd_isNameInUse('Only in the newer'))"), "true");
}

} // namespace

namespace {

TEST_F(GameSettingsTest, QuitToMainMenuLeavesOnlyTheLowestModal) {
    ASSERT_TRUE(mApplication->CreateMainWindow());
    mApplication->SetDisplayMode(1024, 768, false);
    TWindowManager* manager = mApplication->GetWindowManager();
    TWindow* screen = manager->GetTopModal();
    ASSERT_NE(screen, nullptr);
    for (size_t pushed : {0u, 1u, 3u}) {
        SCOPED_TRACE(pushed);
        for (size_t i = 0; i < pushed; ++i)
            manager->PushModal(new TModalWindow);
        EXPECT_EQ(manager->GetModalDepth(), 1 + pushed);
        Run("qvd_quitToMainMenu()");
        EXPECT_EQ(manager->GetModalDepth(), 1u);
        EXPECT_EQ(manager->GetTopModal(), screen);
    }
}

// The player's usual data folder as a folder that cannot be written, for
// the platform (whoever runs the test).
std::string gUnwritable;
bool WritableButTheUsualFolder(const std::string& path) {
    return path.rfind(gUnwritable, 0) != 0 && platform::IsWritableFolder(path);
}

// On a full disk a new player is made, chosen and usable for the run; the
// players saved before stay in the file as they were.
TEST_F(GameSettingsTest, FullDisk_ANewPlayerIsKeptForTheRunAndTheSavedOnesStay) {
    // The settings object opens its database through the faulty layer,
    // and each commit reaches the file, or fails, before it returns.
    support::InstallSqliteFaults();
    TPrefsDB::SetWritesInBackground(false);
    mSettings.reset();
    mSettings = std::make_unique<vlkGameSettings>();
    Run("qvd_createNewUser('Ann')");
    support::gSqliteFaults.diskFull = true;
    Run("qvd_createNewUser('Bob') qvd_setCurrentUserInt('level', 7)");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(Current(), 1);
    EXPECT_EQ(Run("result = qvd_getCurrentUserInt('level', 0)"), "7");
    EXPECT_NE(ReadFile(GetLogFilePath().ToStd()).find("will not be kept"), std::string::npos);
    // Another settings object on the same file, the disk still full.
    mSettings.reset();
    mSettings = std::make_unique<vlkGameSettings>();
    support::gSqliteFaults = support::SqliteFaults();
    TPrefsDB::SetWritesInBackground(true);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann"}));
    EXPECT_EQ(Current(), 0);
}

// A save file another program keeps from being read through the start (its
// "BEGIN EXCLUSIVE" held past the start's wait, which passes here without
// taking its time) is said on the screen and on standard error, never shown
// as a first start without a word: Retry reads the file again (still held,
// the box comes again), Cancel goes on without the players; the next start
// finds them.
TEST_F(GameSettingsTest, ASaveFileHeldThroughTheStartIsSaidOnTheScreen) {
    support::InstallSqliteFaults();
    Run("qvd_createNewUser('Ann')");
    const std::string path = GetUserDataFolderText().ToStd() + "/prefsdb.dat";
    mSettings.reset();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    mDesktop->ClearCalls();
    mDesktop->ScriptReply(platform::kIdRetry);
    mDesktop->ScriptReply(platform::kIdCancel);
    const size_t unsavedBefore = TPrefsStore::GetUnsavedAtClose();
    testing::internal::CaptureStderr();
    mSettings = std::make_unique<vlkGameSettings>();
    // The store Retry let go of held nothing of the run.
    EXPECT_EQ(TPrefsStore::GetUnsavedAtClose(), unsavedBefore);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Another program holds the save file"), std::string::npos) << said;
    const auto boxes = std::count_if(
        mDesktop->Calls().begin(), mDesktop->Calls().end(), [](const std::string& call) {
            return call.find("ShowMessageBox") == 0 &&
                   call.find("the players cannot be read") != std::string::npos &&
                   call.find("Retry") != std::string::npos;
        });
    EXPECT_EQ(boxes, 2);
    EXPECT_TRUE(Names().empty());
    mSettings.reset();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    mDesktop->ClearCalls();
    mSettings = std::make_unique<vlkGameSettings>();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann"}));
    EXPECT_TRUE(mDesktop->Calls().empty());
}

// The usual data folder cannot be written, so the log goes elsewhere: the
// players saved there are still the ones the screens list, a new one lives
// for the run, and the file stays as it was.
TEST_F(GameSettingsTest, UnwritableDataFolder_ItsPlayersAreListedAndChangesAreNotKept) {
    Run("qvd_createNewUser('Ann') qvd_createNewUser('Bob')");
    const std::filesystem::path usual(GetUserDataFolderText().ToStd());
    mSettings.reset();
    DestroyApplication();
    gUnwritable = usual.string();
    const std::string before = ReadFile((usual / "prefsdb.dat").string());
    ASSERT_FALSE(before.empty());
    mIsWritableFolder = &WritableButTheUsualFolder;
    // The settings of the same program, as on its next start.
    SetSetting(TSettingKey::kPublisher, "Halvenmark");
    SetSetting(TSettingKey::kGameName, "Corvalo");
    SetSetting(TSettingKey::kEncryptionKey, "KrvdsPomeXXX");
    testing::internal::CaptureStderr();
    BuildApplication();
    mSettings = std::make_unique<vlkGameSettings>();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot be made or written"), std::string::npos) << said;
    EXPECT_NE(said.find("will not be kept"), std::string::npos) << said;
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(Current(), 1);
    Run("qvd_createNewUser('Cy')");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
    EXPECT_EQ(Current(), 2);
    mSettings.reset();
    EXPECT_TRUE(ReadFile((usual / "prefsdb.dat").string()) == before);
    EXPECT_FALSE(std::filesystem::exists(mGame / "prefsdb.dat"));
    mIsWritableFolder = nullptr;
}

} // namespace

namespace {

// What a script stores in the profile has a size limit far above the
// game's own keys and values: past it the call fails with a Lua error and
// nothing is stored; at it, the value is kept whole.
TEST_F(GameSettingsTest, KeysAndValuesPastTheirLimitAreRefusedAndNothingIsStored) {
    Run("qvd_createNewUser('Ann')");
    const struct {
        const char* what;
        std::string statements;
        const char* error;
    } refused[] = {
        {"a value", "qvd_setCurrentUserString('note', string.rep('x', 65537))",
         "a value is too long to store (65537 bytes; at most 65536)"},
        {"a wide value", "qvd_setCurrentUserString('note', towstring(string.rep('x', 21846)))",
         "a value is too long to store (65538 bytes; at most 65536)"},
        {"a key of a string", "qvd_setCurrentUserString(string.rep('k', 257), 'v')",
         "a key is too long to store (257 bytes; at most 256)"},
        {"a key of a number", "qvd_setCurrentUserInt(string.rep('k', 257), 1)",
         "a key is too long to store (257 bytes; at most 256)"},
        {"a new player's name", "qvd_createNewUser(string.rep('n', 65537))",
         "a player's name is too long to store"},
        {"a new name", "qvd_changeCurrentUserName(string.rep('n', 65537))",
         "a player's name is too long to store"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Script()->DoLuaString(TString(c.statements.c_str())));
        EXPECT_NE(Script()->GetGlobalString("LuaErrorMessage").ToStd().find(c.error),
                  std::string::npos)
            << Script()->GetGlobalString("LuaErrorMessage").ToStd();
        EXPECT_EQ(Names(), (std::vector<std::string>{"Ann"}));
        EXPECT_EQ(Run("result = qvd_getCurrentUserString('note', 'none')"), "none");
    }
    EXPECT_EQ(Run("qvd_setCurrentUserString('note', string.rep('x', 65536)) "
                  "result = string.len(qvd_getCurrentUserString('note', ''))"),
              "65536");
}

// What a player's profile holds in all, from scripts, is bounded in keys
// and in bytes: the store that would pass either fails with a Lua error
// and stores nothing; values already there can still be replaced.
TEST_F(GameSettingsTest, AProfileFullOfKeysOrBytesTakesNoMore) {
    Run("qvd_createNewUser('Ann')");
    TPrefsDB* prefs = mSettings->GetPrefs();
    const auto keyCount = [&] { return prefs->GetKeys(0).size(); };
    const size_t before = keyCount();
    const struct {
        const char* what;
        const char* statements;
        const char* error;
        size_t keysAfter;
    } cases[] = {
        {"keys without end", "for i = 1, 100000 do qvd_setCurrentUserInt('k' .. i, i) end",
         "the player's profile is full (at most 1000 keys); nothing was stored", 1000},
        {"texts without end", "for i = 1, 100000 do qvd_setCurrentUserString('t' .. i, 'v') end",
         "the player's profile is full (at most 1000 keys); nothing was stored", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Script()->DoLuaString(TString(c.statements)));
        EXPECT_NE(Script()->GetGlobalString("LuaErrorMessage").ToStd().find(c.error),
                  std::string::npos)
            << Script()->GetGlobalString("LuaErrorMessage").ToStd();
        EXPECT_EQ(keyCount(), c.keysAfter);
    }
    EXPECT_EQ(
        prefs->GetValue(TString::Format("k%d", 1000 - static_cast<int>(before)), "", 0).ToStd(),
        std::to_string(1000 - before));
    EXPECT_FALSE(prefs->HasValue(TString::Format("k%d", 1001 - static_cast<int>(before)), 0));
    EXPECT_FALSE(prefs->HasValue("t1", 0));
    // A key already there takes a new value.
    EXPECT_EQ(Run("qvd_setCurrentUserInt('k1', 77) result = qvd_getCurrentUserInt('k1', 0)"), "77");
}

// What scripts store in the whole save file is bounded too: players made
// one after another, each with a profile full to its own bound, stop at
// 8 MiB of players, keys and values; nothing of the refused store is kept,
// and replacing a value with one no longer is still taken.
TEST_F(GameSettingsTest, TheWholeSaveFileTakesNoMoreFromScripts) {
    TPrefsDB* prefs = mSettings->GetPrefs();
    EXPECT_FALSE(Script()->DoLuaString(
        "gValue = string.rep('x', 65000) for i = 1, 1000 do qvd_createNewUser('p' .. i) "
        "for k = 1, 15 do qvd_setCurrentUserString('v' .. k, gValue) end end"));
    EXPECT_NE(Script()
                  ->GetGlobalString("LuaErrorMessage")
                  .ToStd()
                  .find("the save file is full (at most 8388608 bytes); nothing was stored"),
              std::string::npos)
        << Script()->GetGlobalString("LuaErrorMessage").ToStd();
    const int64_t full = prefs->GetContentBytes();
    EXPECT_LE(full, int64_t{8} << 20);
    EXPECT_GT(full, (int64_t{8} << 20) - 70000);
    const int players = mSettings->GetUserCount();
    EXPECT_GE(players, 8);
    EXPECT_LE(players, 10);
    // No more gets in, not even a longer name; a shorter value does.
    EXPECT_FALSE(Script()->DoLuaString("qvd_setCurrentUserString('more', gValue)"));
    EXPECT_FALSE(prefs->HasValue("more", players - 1));
    EXPECT_EQ(prefs->GetContentBytes(), full);
    EXPECT_EQ(Run("qvd_setCurrentUserString('v1', 'short') "
                  "result = qvd_getCurrentUserString('v1', '')"),
              "short");
    EXPECT_LT(prefs->GetContentBytes(), full);
    // The game's own saves are never refused.
    EXPECT_TRUE(prefs->SetValue("GameOwn", TString(std::string(100000, 'g').c_str()), 0, true));
}

// The game's own screens (chunks compiled from its shipped files, named
// "@FILE") store past the scripts' bound, within a room of their own: the
// register screen makes its player on a save file a mod filled.
TEST_F(GameSettingsTest, TheGamesScreensStorePastAModsFullSaveFileWithinTheirRoom) {
    TPrefsDB* prefs = mSettings->GetPrefs();
    EXPECT_FALSE(Script()->DoLuaString(
        "gValue = string.rep('x', 65000) for i = 1, 1000 do qvd_createNewUser('p' .. i) "
        "for k = 1, 15 do qvd_setCurrentUserString('v' .. k, gValue) end end"));
    const int players = mSettings->GetUserCount();
    lua_State* L = Script()->GetState();
    auto runShipped = [L](const std::string& code) {
        return support::RunAsGameFile(L, code, "@scripts/register.lua");
    };
    EXPECT_EQ(runShipped("qvd_createNewUser('Ann') qvd_setCurrentUserString('avatar', 'girl')"),
              "");
    EXPECT_EQ(mSettings->GetUserCount(), players + 1);
    EXPECT_EQ(mSettings->GetUserName(players).ToStd(), "Ann");
    // A mod's chunk named as the game's file is the mod's: no more than
    // what the mods' bound leaves (under 70,000 bytes) gets in.
    EXPECT_FALSE(Script()->DoLuaString(
        "assert(loadstring(\"for k = 1, 2 do qvd_setCurrentUserString('forged' .. k, gValue) "
        "end\", '@scripts/register.lua'))()"));
    EXPECT_FALSE(prefs->HasValue("forged2", players));
    // The game's room ends 1 MiB past the mods' bound.
    EXPECT_NE(runShipped("local v = string.rep('y', 65000) for p = 1, 3 do "
                         "qvd_createNewUser('G' .. p) for k = 1, 15 do "
                         "qvd_setCurrentUserString('g' .. k, v) end end")
                  .find("the save file is full (at most 9437184 bytes)"),
              std::string::npos);
    EXPECT_LE(prefs->GetContentBytes(), int64_t{9} << 20);
}

// The game's room in the save file is the file's, not each run's: a mod
// that spends it through the game's screens finds it spent when the game
// starts again, however often, so the file stops growing. A file that held
// more than the mods' bound when the game first stored into it (one an
// older build let a mod fill) keeps its room above what it held then, also
// once; deleting players lowers that base with the file.
TEST_F(GameSettingsTest, TheGamesRoomInTheSaveFileIsGivenOnceNotEachRun) {
    constexpr int64_t kMiB = int64_t{1} << 20;
    const struct {
        const char* what;
        // Written by the game itself before the first run (no script's
        // bound holds it), in players of 1 MiB.
        int paddedPlayers;
    } cases[] = {
        {"a file the mod filled to the scripts' bound", 0},
        {"a file an older build let grow past the bound", 12},
    };
    const std::string padding(static_cast<size_t>(kMiB) - 64, 'p');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TPrefsDB* prefs = mSettings->GetPrefs();
        while (mSettings->GetUserCount() > 0)
            prefs->DeleteUser(0);
        prefs->RemoveValue("vlkStoreRoomBase", -1, true);
        prefs->RemoveValue("vlkUser", -1, true);
        for (int p = 0; p < c.paddedPlayers; ++p)
            ASSERT_TRUE(prefs->SetValue("Padding", TString(padding.c_str()), p, true));
        // The mod fills what scripts may store (nothing more, on a padded
        // file).
        Script()->DoLuaString("gValue = string.rep('x', 65000) for i = 1, 200 do "
                              "qvd_createNewUser('p' .. i) for k = 1, 15 do "
                              "qvd_setCurrentUserString('v' .. k, gValue) end end");
        std::vector<uintmax_t> sizes;
        int64_t bound = 0;
        for (int run = 1; run <= 4; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            mSettings = std::make_unique<vlkGameSettings>();
            prefs = mSettings->GetPrefs();
            // The room is above what the file held when the game first
            // stored into it, or above the scripts' bound.
            if (run == 1)
                bound = std::max(8 * kMiB, prefs->GetContentBytes()) + kMiB;
            if (c.paddedPlayers == 0) {
                EXPECT_EQ(bound, 9 * kMiB);
            }
            // ...and spends the game's room through the game's own screen.
            const std::string error = support::RunAsGameFile(
                Script()->GetState(),
                "local v = string.rep('y', 65000) for p = 1, 40 do qvd_createNewUser('G' .. p) "
                "for k = 1, 15 do qvd_setCurrentUserString('g' .. k, v) end end",
                "@scripts/register.lua");
            EXPECT_NE(error.find(TString::Format("the save file is full (at most %lld bytes)",
                                                 static_cast<long long>(bound))
                                     .ToStd()),
                      std::string::npos)
                << error;
            EXPECT_LE(prefs->GetContentBytes(), bound);
            EXPECT_GT(prefs->GetContentBytes(), bound - 70000);
            ASSERT_TRUE(prefs->Flush());
            sizes.push_back(std::filesystem::file_size(prefs->GetPath().CStr()));
        }
        // The file is as large after the fourth run as after the first.
        EXPECT_LE(sizes.back(), sizes.front() + 100000) << sizes.front() << " " << sizes.back();
        // A script cannot move the base: with no current player its store
        // would go to the global table, where the file keeps it.
        mSettings->GetPrefs()->SetInt("vlkUser", -1, -1, true);
        EXPECT_FALSE(Script()->DoLuaString("qvd_setCurrentUserString('vlkStoreRoomBase', "
                                           "'999999999999')"));
        EXPECT_NE(mSettings->GetPrefs()->GetValue("vlkStoreRoomBase", "", -1).ToStd(),
                  "999999999999");
    }
    // Deleting players lowers the base with what the file holds: the room
    // is then above the scripts' bound again.
    TPrefsDB* prefs = mSettings->GetPrefs();
    while (prefs->GetContentBytes() > 4 * kMiB)
        prefs->DeleteUser(0);
    mSettings = std::make_unique<vlkGameSettings>();
    EXPECT_NE(support::RunAsGameFile(Script()->GetState(),
                                     "local v = string.rep('y', 65000) for p = 1, 200 do "
                                     "qvd_createNewUser('H' .. p) for k = 1, 15 do "
                                     "qvd_setCurrentUserString('h' .. k, v) end end",
                                     "@scripts/register.lua")
                  .find("the save file is full (at most 9437184 bytes)"),
              std::string::npos);
}

TEST_F(GameSettingsTest, APlayersNameIsAtMostWhatTheRegisterScreenTakes) {
    const struct {
        const char* statements;
        bool taken;
    } cases[] = {
        {"qvd_createNewUser(string.rep('n', 128))", true},
        {"qvd_createNewUser(string.rep('n', 129))", false},
        // Sixteen characters of four bytes each.
        {"qvd_createNewUser(string.rep('\\240\\159\\152\\128', 16))", true},
        {"qvd_changeCurrentUserName(string.rep('n', 129))", false},
    };
    for (const auto& c : cases) {
        const int before = mSettings->GetUserCount();
        EXPECT_EQ(Script()->DoLuaString(TString(c.statements)), c.taken)
            << c.statements << "\n"
            << Script()->GetGlobalString("LuaErrorMessage").ToStd();
        if (!c.taken) {
            EXPECT_NE(Script()
                          ->GetGlobalString("LuaErrorMessage")
                          .ToStd()
                          .find("a player's name is too long to store (129 bytes; at most 128)"),
                      std::string::npos)
                << Script()->GetGlobalString("LuaErrorMessage").ToStd();
            EXPECT_EQ(mSettings->GetUserCount(), before) << c.statements;
        }
    }
    EXPECT_EQ(mSettings->GetUserName(0).Length(), 128);
}

TEST_F(GameSettingsTest, AProfileFullOfBytesTakesNoMore) {
    Run("qvd_createNewUser('Ann')");
    TPrefsDB* prefs = mSettings->GetPrefs();
    // Sixteen values of 64 KiB and their keys are past 1 MiB.
    EXPECT_FALSE(Script()->DoLuaString(
        "for i = 1, 100 do qvd_setCurrentUserString('b' .. i, string.rep('x', 65536)) end"));
    EXPECT_NE(Script()
                  ->GetGlobalString("LuaErrorMessage")
                  .ToStd()
                  .find("the player's profile is full (at most 1048576 bytes); nothing was stored"),
              std::string::npos)
        << Script()->GetGlobalString("LuaErrorMessage").ToStd();
    EXPECT_TRUE(prefs->HasValue("b15", 0));
    EXPECT_FALSE(prefs->HasValue("b16", 0));
    // Nor does a value grow past it; one no longer is taken.
    EXPECT_FALSE(Script()->DoLuaString("qvd_setCurrentUserString('vlkName', string.rep('n', "
                                       "65536))"));
    EXPECT_EQ(prefs->GetValue("vlkName", "", 0).Length(), 3);
    EXPECT_EQ(Run("qvd_setCurrentUserString('b1', 'short') "
                  "qvd_setCurrentUserString('b2', string.rep('y', 65536)) "
                  "result = qvd_getCurrentUserString('b1', '')"),
              "short");
    EXPECT_TRUE(Script()->DoLuaString("qvd_setCurrentUserString('b16', 'now there is room')"));
    EXPECT_EQ(prefs->GetValue("b16", "", 0).ToStd(), "now there is room");
}

} // namespace
