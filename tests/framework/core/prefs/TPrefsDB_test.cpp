#include "framework/core/prefs/TPrefsDB.h"

#include "framework/core/files/TFileSystem.h"
#include "framework/core/log/TLog.h"
#include "framework/core/prefs/TCipher.h"
#include "framework/core/settings/TSettings.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/SqliteFaults.h"
#include "support/TempFolder.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteWhole(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

using Faults = support::SqliteFaults;
Faults& gFaults = support::gSqliteFaults;

class TPrefsDBTest : public testing::Test {
protected:
    void SetUp() override {
        // Faults are set between steps: each commit reaches the file, or
        // fails, before it returns.
        TPrefsDB::SetWritesInBackground(false);
        support::InstallSqliteFaults();
        gFaults = Faults();
        mPath = TString((mDir / "prefsdb.dat").string());
        StartLog(mDir.c_str());
        SetSetting(TSettingKey::kEncryptionKey, "unit-test-key");
        SetSetting(TSettingKey::kInstallKey, "");
        GetNameTable().erase("install.txt");
    }
    void TearDown() override {
        TPrefsDB::SetWritesInBackground(true);
        gFaults = Faults();
        GetNameTable().erase("install.txt");
        StartLog(nullptr);
    }

    std::string Log() const { return ReadWhole(mDir / "logfile.txt"); }

    // Makes the database a file larger than what is read into memory: a
    // player of 1 MiB each, one more than that takes. Gives the players.
    int MakeOversizedFile() {
        const std::string value(1 << 20, 'v');
        const int players = static_cast<int>(TPrefsDB::kMaxCopiedFileBytes >> 20) + 2;
        {
            TPrefsDB db(mPath, true);
            for (int i = 0; i < players; ++i)
                EXPECT_TRUE(db.SetValue("big", value.c_str(), i, false));
            EXPECT_TRUE(db.Commit());
        }
        EXPECT_GT(fs::file_size(mPath.CStr()), TPrefsDB::kMaxCopiedFileBytes);
        return players;
    }

    // Writes content as the database file and opens it: the file must be
    // set aside whole as "prefsdb.dat.bad1" with the log line, and a fresh
    // database start that keeps what is saved in it. With a reason, the log
    // line must give it.
    void ExpectSetAsideAndFreshStart(const std::string& content, const char* reason = nullptr) {
        WriteWhole(mPath.CStr(), content);
        StartLog(mDir.c_str());
        {
            TPrefsDB db(mPath, true);
            EXPECT_TRUE(db.IsPersistent());
            EXPECT_EQ(db.GetValue("key1", "none", -1).ToStd(), "none");
            EXPECT_TRUE(db.SetValue("fresh", "yes", -1, true));
        }
        fs::path aside = mDir / "prefsdb.dat.bad1";
        ASSERT_TRUE(fs::exists(aside));
        EXPECT_TRUE(ReadWhole(aside) == content) << "the old file is kept as it was";
        const std::string line =
            reason ? std::string("is ") + reason + "; moved it to" : "moved it to";
        EXPECT_NE(Log().find(line), std::string::npos) << Log();
        {
            TPrefsDB reopened(mPath, true);
            EXPECT_TRUE(reopened.IsPersistent());
            EXPECT_EQ(reopened.GetValue("fresh", "", -1).ToStd(), "yes");
        }
        fs::remove(aside);
    }

    // Makes "install.txt" resolve to a file with this content.
    void SetInstallFile(const std::string& content) {
        fs::path file = mDir / "install.txt";
        WriteWhole(file, content);
        GetNameTable()["install.txt"] = TString(file.string());
    }

    // Runs one query on the stored file and gives the first column of
    // every row as text.
    std::vector<std::string> Query(const std::string& sql) const {
        std::vector<std::string> rows;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(mPath.CStr(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        int rc = SQLITE_DONE;
        while (stmt && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            rows.push_back(text ? text : "");
        }
        EXPECT_EQ(rc, SQLITE_DONE) << sql << ": " << sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return rows;
    }
    // The first column of the one row a query gives (a count), or a
    // failure and an empty text when it gives none.
    std::string QueryOne(const std::string& sql) const {
        const std::vector<std::string> rows = Query(sql);
        EXPECT_EQ(rows.size(), 1u) << sql;
        return rows.empty() ? std::string() : rows[0];
    }

    support::TempFolder mTemp{"corvalo-prefs-"};
    const fs::path mDir = mTemp.Path();
    TString mPath;
};

} // namespace

TEST_F(TPrefsDBTest, SetInt_GlobalSeven_StoresEightEncipheredBytesAndReadsBack) {
    {
        TPrefsDB db(mPath, true);
        ASSERT_TRUE(db.IsPersistent());
        EXPECT_TRUE(db.SetInt("level", 7, -1, true));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(db.GetStoredBytes("level", -1, bytes));
        EXPECT_EQ(bytes.size(), 8u);
        EXPECT_EQ(db.GetInt("level", 0, -1), 7);
        EXPECT_EQ(db.GetUserCount(), 0);
    }
    TPrefsDB reopened(mPath, true);
    EXPECT_EQ(reopened.GetInt("level", 0, -1), 7);
    EXPECT_EQ(reopened.GetValue("level", "", -1).ToStd(), "7");
}

TEST_F(TPrefsDBTest, StoredValues_AreEncipheredWithPaddingAndKeysArePlain) {
    struct {
        const char* text;
        size_t storedSize;
    } cases[] = {{"", 8}, {"a", 8}, {"seven77", 8}, {"eight888", 16}, {"a text of 17 byte", 24}};
    TPrefsDB db(mPath, true);
    int n = 0;
    for (const auto& c : cases) {
        TString key = TString::Format("key%d", n++);
        ASSERT_TRUE(db.SetValue(key, c.text, -1, true));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(db.GetStoredBytes(key, -1, bytes));
        EXPECT_EQ(bytes.size(), c.storedSize) << c.text;
        // The stored bytes are the value cipher's raw output.
        TCipherHandle cipher = MakeCipher("unit-test-key");
        std::vector<char> plain(bytes.size() + 1);
        EXPECT_EQ(Decrypt(cipher, bytes.data(), static_cast<int>(bytes.size()), plain.data(),
                          static_cast<int>(plain.size()), false),
                  0);
        EXPECT_EQ(std::string(plain.data(), static_cast<size_t>(LastCipherLength(cipher))), c.text);
        DestroyCipher(cipher);
        // An empty value is a value, not a missing key.
        EXPECT_EQ(db.GetValue(key, "default", -1).ToStd(), c.text);
    }
    db.Commit();
    std::string file = ReadWhole(mPath.CStr());
    EXPECT_NE(file.find("key4"), std::string::npos) << "keys are stored in plain text";
    EXPECT_EQ(file.find("a text of 17 byte"), std::string::npos) << "values never are";
}

TEST_F(TPrefsDBTest, Keys_KeepTheirCase) {
    TPrefsDB db(mPath, true);
    db.SetValue("Name", "upper", -1, true);
    db.SetValue("name", "lower", -1, true);
    EXPECT_EQ(db.GetValue("Name", "", -1).ToStd(), "upper");
    EXPECT_EQ(db.GetValue("name", "", -1).ToStd(), "lower");
    EXPECT_EQ(db.GetValue("NAME", "none", -1).ToStd(), "none");
}

TEST_F(TPrefsDBTest, GetValue_MissingKey_GivesDefaultAndValuesComeBackByValue) {
    TPrefsDB db(mPath, true);
    EXPECT_EQ(db.GetValue("absent", "fallback", -1).ToStd(), "fallback");
    EXPECT_EQ(db.GetInt("absent", -12, -1), -12);
    db.SetValue("a", "first", -1, false);
    db.SetValue("b", "second", -1, false);
    TString a = db.GetValue("a", "", -1);
    TString b = db.GetValue("b", "", -1);
    EXPECT_EQ(a.ToStd(), "first");
    EXPECT_EQ(b.ToStd(), "second");
}

TEST_F(TPrefsDBTest, ContentBytes_FollowEveryChangeAndAreCountedAgainOnOpening) {
    // Keys and stored (enciphered, padded) values of the global table and
    // every player, and a little for each player.
    const int64_t player = TPrefsStore::kStoredUserBytes;
    int64_t expected = 0;
    {
        TPrefsDB db(mPath, true);
        expected = db.GetContentBytes();
        struct Step {
            std::function<void(TPrefsDB&)> change;
            int64_t growth;
        } steps[] = {
            {[](TPrefsDB& d) { d.SetValue("g", "1234567", -1, true); }, 1 + 8},
            {[](TPrefsDB& d) { d.SetValue("g", "12345678", -1, true); }, 8},
            {[](TPrefsDB& d) { d.SetValue("name", "p", 1, true); }, 2 * player + 4 + 8},
            {[](TPrefsDB& d) { d.SetValue("k", std::string(100, 'x').c_str(), 0, true); }, 1 + 104},
            {[](TPrefsDB& d) { d.RemoveValue("g", -1, true); }, -(1 + 16)},
            // Keys count in bytes, as the file holds them.
            {[](TPrefsDB& d) { d.SetValue("cl\xc3\xa9", "x", -1, true); }, 4 + 8},
            {[](TPrefsDB& d) { d.DeleteUser(0); }, -(player + 1 + 104)},
        };
        for (size_t i = 0; i < std::size(steps); ++i) {
            steps[i].change(db);
            expected += steps[i].growth;
            EXPECT_EQ(db.GetContentBytes(), expected) << "step " << i;
        }
    }
    TPrefsDB reopened(mPath, true);
    EXPECT_EQ(reopened.GetContentBytes(), expected);
}

TEST_F(TPrefsDBTest, OversizedFile_IsUsedInPlaceAndKeepsEverything) {
    // A file larger than what is read into memory: reads and changes go to
    // the file itself, with a log line, and nothing in it is lost.
    const size_t valueBytes = 1 << 20;
    const int players = MakeOversizedFile();
    StartLog(mDir.c_str());
    {
        TPrefsDB db(mPath, true);
        EXPECT_NE(Log().find("read from the disk as they are needed"), std::string::npos) << Log();
        EXPECT_TRUE(db.IsPersistent());
        EXPECT_EQ(db.GetUserCount(), players);
        EXPECT_EQ(db.GetValue("big", "", players - 1).Length(), valueBytes);
        EXPECT_TRUE(db.SetValue("name", "last", players - 1, true));
        EXPECT_EQ(db.DeleteUser(0), players - 1);
    }
    TPrefsDB reopened(mPath, true);
    EXPECT_EQ(reopened.GetUserCount(), players - 1);
    EXPECT_EQ(reopened.GetValue("name", "", players - 2).ToStd(), "last");
}

TEST_F(TPrefsDBTest, GetValue_BeyondLastPlayer_AnswersTheDefaultAndAddsNoPlayer) {
    {
        TPrefsDB db(mPath, true);
        db.SetValue("name", "p0", 0, true);
        ASSERT_EQ(db.GetUserCount(), 1);
        for (int index : {1, 3, 500}) {
            EXPECT_EQ(db.GetValue("name", "none", index).ToStd(), "none") << index;
            EXPECT_EQ(db.GetInt("score", 7, index), 7) << index;
            std::vector<uint8_t> bytes;
            EXPECT_FALSE(db.GetStoredBytes("name", index, bytes)) << index;
            EXPECT_EQ(db.GetUserCount(), 1) << index;
        }
        // The next write commits no nameless player before the new one.
        db.SetValue("name", "p1", 1, true);
        EXPECT_EQ(db.GetUserCount(), 2);
        // A write further on still adds the players up to it.
        db.SetInt("score", 5, 3, true);
        EXPECT_EQ(db.GetUserCount(), 4);
    }
    TPrefsDB reopened(mPath, true);
    EXPECT_EQ(reopened.GetUserCount(), 4);
    EXPECT_EQ(reopened.GetValue("name", "", 0).ToStd(), "p0");
    EXPECT_EQ(reopened.GetValue("name", "", 1).ToStd(), "p1");
    EXPECT_EQ(reopened.GetInt("score", 0, 3), 5);
}

TEST_F(TPrefsDBTest, PlayerIndexOutOfRange_IsRefusedWithoutAddingPlayers) {
    TPrefsDB db(mPath, true);
    for (int index : {-2, -100, TPrefsDB::kMaxUsers, 2000000000}) {
        EXPECT_EQ(db.GetValue("k", "default", index).ToStd(), "default") << index;
        EXPECT_FALSE(db.SetValue("k", "v", index, true)) << index;
        EXPECT_EQ(db.GetUserCount(), 0) << index;
    }
    EXPECT_NE(Log().find("no player -2"), std::string::npos);
}

TEST_F(TPrefsDBTest, Commit_WithoutAutoCommit_OnlyExplicitCommitsReachTheFile) {
    {
        TPrefsDB db(mPath, false);
        db.SetValue("kept", "yes", -1, false);
        ASSERT_TRUE(db.Commit());
        // Asked to commit, but the database was made without auto-commit.
        db.SetValue("dropped", "yes", -1, true);
    }
    TPrefsDB reopened(mPath, false);
    EXPECT_EQ(reopened.GetValue("kept", "no", -1).ToStd(), "yes");
    EXPECT_EQ(reopened.GetValue("dropped", "no", -1).ToStd(), "no");
}

TEST_F(TPrefsDBTest, Destructor_WithAutoCommit_CommitsPendingChanges) {
    {
        TPrefsDB db(mPath, true);
        db.SetValue("pending", "yes", -1, false);
        db.SetInt("score", 120, 1, false);
        // Not yet in the file: a second reader sees the last commit.
        EXPECT_TRUE(Query("SELECT key FROM globals WHERE key='pending'").empty());
    }
    TPrefsDB reopened(mPath, true);
    EXPECT_EQ(reopened.GetValue("pending", "no", -1).ToStd(), "yes");
    EXPECT_EQ(reopened.GetInt("score", 0, 1), 120);
    EXPECT_EQ(reopened.GetUserCount(), 2);
}

// A change dropped with the open transaction never reaches the file, not
// even with a later commit; players it added are gone from the list too.
TEST_F(TPrefsDBTest, Rollback_DropsTheOpenTransactionOnly) {
    {
        TPrefsDB db(mPath, true);
        db.SetValue("name", "first", 0, true);
        db.SetValue("name", "changed", 0, false);
        db.SetValue("name", "added", 2, false);
        EXPECT_EQ(db.GetUserCount(), 3);
        ASSERT_TRUE(db.Rollback());
        EXPECT_EQ(db.GetUserCount(), 1);
        EXPECT_EQ(db.GetValue("name", "", 0).ToStd(), "first");
        // The database goes on as before.
        db.SetValue("later", "yes", -1, false);
        ASSERT_TRUE(db.Commit());
    }
    TPrefsDB reopened(mPath, true);
    EXPECT_EQ(reopened.GetValue("name", "", 0).ToStd(), "first");
    EXPECT_EQ(reopened.GetValue("later", "no", -1).ToStd(), "yes");
    EXPECT_EQ(reopened.GetUserCount(), 1);
}

// A value can be removed from a player's table or the global one, inside
// the open transaction like any change; the keys of a table are listed in
// byte order. A removal made while the disk is full is kept for the run
// and reaches the file once it takes changes again.
TEST_F(TPrefsDBTest, RemoveValue_AndGetKeys) {
    {
        TPrefsDB db(mPath, true);
        ASSERT_TRUE(db.SetValue("b", "2", 0, true));
        ASSERT_TRUE(db.SetValue("a", "", 0, true));
        ASSERT_TRUE(db.SetValue("g", "global", -1, true));
        EXPECT_TRUE(db.HasValue("a", 0)) << "an empty text is a value";
        EXPECT_FALSE(db.HasValue("c", 0));
        std::vector<std::string> keys;
        for (const TString& key : db.GetKeys(0))
            keys.push_back(key.ToStd());
        EXPECT_EQ(keys, (std::vector<std::string>{"a", "b"}));
        EXPECT_TRUE(db.GetKeys(5).empty());
        EXPECT_EQ(db.GetUserCount(), 1) << "listing adds no player";

        ASSERT_TRUE(db.RemoveValue("b", 0, false));
        EXPECT_FALSE(db.HasValue("b", 0));
        ASSERT_TRUE(db.Rollback());
        EXPECT_TRUE(db.HasValue("b", 0)) << "a removal is undone with its transaction";
        EXPECT_TRUE(db.RemoveValue("missing", 0, true)) << "nothing to remove";
        EXPECT_TRUE(db.RemoveValue("b", 7, true)) << "no such player";
        ASSERT_TRUE(db.RemoveValue("g", -1, true));
        gFaults.diskFull = true;
        EXPECT_TRUE(db.RemoveValue("b", 0, true));
        EXPECT_FALSE(db.IsPersistent());
        EXPECT_FALSE(db.HasValue("b", 0));
        gFaults.diskFull = false;
        EXPECT_TRUE(db.SetValue("after", "yes", 0, true));
        EXPECT_TRUE(db.IsPersistent());
    }
    TPrefsDB db(mPath, true);
    EXPECT_FALSE(db.HasValue("b", 0));
    EXPECT_FALSE(db.HasValue("g", -1));
    EXPECT_TRUE(db.HasValue("a", 0));
    EXPECT_EQ(db.GetValue("after", "", 0).ToStd(), "yes");
}

TEST_F(TPrefsDBTest, DeleteUser_MovesLaterPlayersDownAndIgnoresBadIndexes) {
    {
        TPrefsDB db(mPath, true);
        for (int i = 0; i < 3; ++i)
            db.SetValue("name", TString::Format("player%d", i), i, true);
        ASSERT_EQ(db.GetUserCount(), 3);
        EXPECT_EQ(db.DeleteUser(3), 3);
        EXPECT_EQ(db.DeleteUser(-1), 3);
        EXPECT_EQ(db.DeleteUser(0), 2);
        EXPECT_EQ(db.GetValue("name", "", 0).ToStd(), "player1");
        EXPECT_EQ(db.GetValue("name", "", 1).ToStd(), "player2");
    }
    TPrefsDB reopened(mPath, true);
    ASSERT_EQ(reopened.GetUserCount(), 2);
    EXPECT_EQ(reopened.GetValue("name", "", 0).ToStd(), "player1");
    EXPECT_EQ(reopened.GetValue("name", "", 1).ToStd(), "player2");
    // A new player goes to the end of the list, and the removed player's
    // values do not come back with it.
    reopened.SetInt("score", 1, 2, true);
    EXPECT_EQ(reopened.GetValue("name", "new", 2).ToStd(), "new");
    EXPECT_EQ(QueryOne("SELECT count(*) FROM uservalues WHERE key='name'"), "2");
}

TEST_F(TPrefsDBTest, InstallKeySetting_SeparatesInstallationsAndKeepsOldRows) {
    SetSetting(TSettingKey::kInstallKey, "Alpha");
    {
        TPrefsDB db(mPath, true);
        db.SetValue("progress", "alpha-data", -1, true);
        db.SetValue("name", "alpha-player", 0, true);
    }
    SetSetting(TSettingKey::kInstallKey, "beta");
    {
        TPrefsDB db(mPath, true);
        EXPECT_EQ(db.GetValue("progress", "none", -1).ToStd(), "none");
        EXPECT_EQ(db.GetUserCount(), 0);
        db.SetValue("progress", "beta-data", -1, true);
    }
    EXPECT_EQ(QueryOne("SELECT count(*) FROM install"), "2");
    // The key is lower-cased before it is enciphered.
    SetSetting(TSettingKey::kInstallKey, "ALPHA");
    TPrefsDB db(mPath, true);
    EXPECT_EQ(db.GetValue("progress", "none", -1).ToStd(), "alpha-data");
    EXPECT_EQ(db.GetValue("name", "", 0).ToStd(), "alpha-player");
    TCipherHandle cipher = MakeCipher("unit-test-key");
    EXPECT_EQ(db.GetInstallKey(), EncryptText(cipher, "alpha"));
    DestroyCipher(cipher);
}

TEST_F(TPrefsDBTest, InstallKey_EmptySettingIsUnknownEnciphered) {
    TPrefsDB db(mPath, true);
    TCipherHandle cipher = MakeCipher("unit-test-key");
    EXPECT_EQ(db.GetInstallKey(), EncryptText(cipher, "unknown"));
    DestroyCipher(cipher);
    EXPECT_NE(Log().find("no \"install.txt\" among the assets: the players are those of the "
                         "setting \"installkey\""),
              std::string::npos)
        << Log();
    // "lastkey" holds the key in use with its NUL.
    EXPECT_EQ(QueryOne("SELECT hex(value) FROM metaglobals WHERE key='lastkey'"),
              QueryOne("SELECT hex(key || char(0)) FROM install"));
}

TEST_F(TPrefsDBTest, InstallFile_ContentIsTheKeyAndAnEmptyFileReusesTheLastKey) {
    SetInstallFile("Retail-Key\n");
    TString retailKey;
    {
        TPrefsDB db(mPath, true);
        retailKey = db.GetInstallKey();
        TCipherHandle cipher = MakeCipher("unit-test-key");
        EXPECT_EQ(retailKey, EncryptText(cipher, "retail-key\n"));
        DestroyCipher(cipher);
        db.SetValue("progress", "retail", -1, true);
        EXPECT_NE(Log().find("players are those of the install key that \"install.txt\" names"),
                  std::string::npos)
            << Log();
    }
    // The file wins over the setting.
    SetSetting(TSettingKey::kInstallKey, "other");
    SetInstallFile("");
    {
        TPrefsDB db(mPath, true);
        EXPECT_EQ(db.GetInstallKey(), retailKey);
        EXPECT_EQ(db.GetValue("progress", "", -1).ToStd(), "retail");
        EXPECT_NE(Log().find("\"install.txt\" is empty: the players are those of the install "
                             "key used last"),
                  std::string::npos)
            << Log();
    }
    // An empty file on a fresh database: the key stays "unknown", as it is.
    fs::remove(mPath.CStr());
    TPrefsDB fresh(mPath, true);
    EXPECT_EQ(fresh.GetInstallKey().ToStd(), "unknown");
    EXPECT_NE(Log().find("is empty and no install key was used before"), std::string::npos)
        << Log();
}

TEST_F(TPrefsDBTest, TheShippedInstallFile_LetsPlayersFollowTheGameToAnotherFolder) {
    // The build copies it into the assets beside the program, where the
    // name table finds it; it is empty. (The progress window check starts
    // the real program from a moved folder.)
    const fs::path shipped = fs::path(CORVALO_BINARY_DIR) / "assets" / "install.txt";
    ASSERT_TRUE(fs::exists(shipped));
    EXPECT_EQ(fs::file_size(shipped), 0u);
    // A player saved by a program that ran without the file, keyed by its
    // folder.
    SetSetting(TSettingKey::kInstallKey, "/home/ann/games/corvalo/");
    {
        TPrefsDB db(mPath, true);
        db.SetValue("vlkName", "Ann", 0, true);
    }
    // The program with the shipped file, in that folder and then moved
    // twice: Ann is there each time.
    GetNameTable()["install.txt"] = TString(shipped.string());
    for (const char* folder :
         {"/home/ann/games/corvalo/", "/opt/corvalo/", "/media/key/corvalo/"}) {
        SCOPED_TRACE(folder);
        SetSetting(TSettingKey::kInstallKey, folder);
        TPrefsDB db(mPath, true);
        EXPECT_EQ(db.GetUserCount(), 1);
        EXPECT_EQ(db.GetValue("vlkName", "", 0).ToStd(), "Ann");
    }
    EXPECT_EQ(QueryOne("SELECT count(*) FROM install"), "1");
}

TEST_F(TPrefsDBTest, MissingEncryptionKey_LogsAndStillWorks) {
    SetSetting(TSettingKey::kEncryptionKey, "");
    TPrefsDB db(mPath, true);
    EXPECT_NE(Log().find("ERROR: No encryption key set before TPrefsDB construction!"),
              std::string::npos);
    db.SetValue("k", "v", -1, true);
    EXPECT_EQ(db.GetValue("k", "", -1).ToStd(), "v");
}

TEST_F(TPrefsDBTest, ValueWithBadPadding_ReadsAsEmpty) {
    {
        TPrefsDB db(mPath, true);
        db.SetValue("negative", "value", -1, true);
        db.SetValue("toolong", "value", -1, true);
        db.SetValue("zero", "value", -1, true);
    }
    // Stored blocks whose deciphered padding count is out of range, and one
    // whose count is 0 (nothing is stripped).
    TCipherHandle cipher = MakeCipher("unit-test-key");
    struct {
        const char* key;
        uint8_t lastByte;
        const char* expected;
    } cases[] = {{"negative", 0x80, ""}, {"toolong", 9, ""}, {"zero", 0, "ABCDEFG"}};
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(mPath.CStr(), &raw), SQLITE_OK);
    for (const auto& c : cases) {
        uint8_t plain[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', c.lastByte};
        uint8_t block[8];
        EncryptBlock(cipher, plain, block);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(raw, "UPDATE globals SET value=?1 WHERE key=?2", -1, &stmt, nullptr),
            SQLITE_OK);
        sqlite3_bind_blob(stmt, 1, block, 8, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, c.key, -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(raw);
    DestroyCipher(cipher);

    TPrefsDB db(mPath, true);
    for (const auto& c : cases)
        EXPECT_EQ(db.GetValue(c.key, "default", -1).ToStd(), c.expected) << c.key;
}

TEST_F(TPrefsDBTest, FileThatIsNotOurDatabase_IsMovedAsideAndAFreshOneStarts) {
    // A file of this database, cut short.
    std::string truncated;
    {
        TPrefsDB db(mPath, true);
        for (int i = 0; i < 200; ++i)
            db.SetValue(TString::Format("key%d", i), TString(std::string(100, 'x')), -1, false);
    }
    truncated = ReadWhole(mPath.CStr());
    truncated.resize(truncated.size() / 2);
    // Another SQLite file, not ours.
    fs::path foreignPath = mDir / "foreign.db";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(foreignPath.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"text", "this is not a database\n"},
        {"random bytes", std::string("\x01\xff\x13\x00\x7f garbage", 14)},
        {"another database", ReadWhole(foreignPath)},
        {"truncated", truncated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSetAsideAndFreshStart(c.content);
    }
}

// A first page damaged after the file header: the header still names this
// database, but the check cannot even be prepared ("database disk image is
// malformed"). Such a file once counted as "could not check" and was kept,
// so no later run saved anything.
TEST_F(TPrefsDBTest, DamagedFirstPage_IsMovedAsideAndAFreshOneStarts) {
    std::string good;
    {
        TPrefsDB db(mPath, true);
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(db.SetValue(TString::Format("key%d", i), "value", -1, false));
        ASSERT_TRUE(db.Commit());
    }
    good = ReadWhole(mPath.CStr());
    ASSERT_GT(good.size(), 4096u);
    std::string zeroed = good;
    std::fill(zeroed.begin() + 100, zeroed.begin() + 4096, '\0');
    std::string garbled = good;
    for (size_t i = 100; i < 4096; ++i)
        garbled[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"bytes 100 to 4095 zeroed", zeroed},
        {"bytes 100 to 4095 garbled", garbled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSetAsideAndFreshStart(c.content, "damaged");
    }
}

TEST_F(TPrefsDBTest, MovingAside_NeverReplacesAnEarlierSetAsideFile) {
    WriteWhole(mDir / "prefsdb.dat.bad1", "first");
    WriteWhole(mPath.CStr(), "second");
    TPrefsDB db(mPath, true);
    EXPECT_EQ(ReadWhole(mDir / "prefsdb.dat.bad1"), "first");
    EXPECT_EQ(ReadWhole(mDir / "prefsdb.dat.bad2"), "second");
}

TEST_F(TPrefsDBTest, LeftoverFromAnInterruptedCreation_IsIgnored) {
    WriteWhole((mPath + ".new").CStr(), "half-made");
    {
        TPrefsDB db(mPath, true);
        EXPECT_TRUE(db.IsPersistent());
        db.SetValue("k", "v", -1, true);
    }
    EXPECT_FALSE(fs::exists((mPath + ".new").CStr()));
    TPrefsDB reopened(mPath, true);
    EXPECT_EQ(reopened.GetValue("k", "", -1).ToStd(), "v");
}

TEST_F(TPrefsDBTest, UnusableLocation_KeepsValuesInMemoryForTheRun) {
    // A folder stands where the file should be.
    fs::create_directory(mPath.CStr());
    TPrefsDB db(mPath, true);
    EXPECT_FALSE(db.IsPersistent());
    EXPECT_TRUE(db.SetValue("k", "v", 2, true));
    EXPECT_EQ(db.GetValue("k", "", 2).ToStd(), "v");
    EXPECT_TRUE(fs::is_directory(mPath.CStr()));
    EXPECT_NE(Log().find("kept in memory for this run only"), std::string::npos);
    EXPECT_EQ(Log().find("were not saved"), std::string::npos) << "not before the end";
}

TEST_F(TPrefsDBTest, UnsavedRun_SaysSoAtTheEndOnlyWhenSomethingChanged) {
    fs::create_directory(mPath.CStr());
    { TPrefsDB untouched(mPath, true); }
    EXPECT_EQ(Log().find("were not saved"), std::string::npos);
    {
        TPrefsDB db(mPath, true);
        db.SetInt("score", 10, 0, true);
    }
    EXPECT_NE(Log().find("ERROR: the changes of this run were not saved"), std::string::npos);
}

TEST_F(TPrefsDBTest, LocationThatCannotBeLookedAt_IsNotMadeAnew) {
    // A file stands where a folder of the path should be.
    WriteWhole(mDir / "notafolder", "x");
    TString path((mDir / "notafolder" / "prefsdb.dat").string());
    TPrefsDB db(path, true);
    EXPECT_FALSE(db.IsPersistent());
    EXPECT_NE(Log().find("cannot look at"), std::string::npos);
    EXPECT_EQ(ReadWhole(mDir / "notafolder"), "x");
    EXPECT_TRUE(db.SetValue("k", "v", -1, true));
}

TEST_F(TPrefsDBTest, DefaultConstructor_OpensUserPrefsFileInTheUserDataFolder) {
    TString savedFolder = GetUserDataFolderText();
    SetUserDataFolder(TString((mDir / "user").string()));
    {
        TPrefsDB db(true);
        EXPECT_TRUE(db.IsPersistent());
        EXPECT_EQ(db.GetPath().ToStd(), (mDir / "user" / "prefsdb.dat").string());
        db.SetInt("runs", 1, -1, true);
    }
    EXPECT_TRUE(fs::exists(mDir / "user" / "prefsdb.dat"));
    {
        TPrefsDB db(true);
        EXPECT_EQ(db.GetInt("runs", 0, -1), 1);
    }
    SetUserDataFolder(savedFolder);
}

TEST_F(TPrefsDBTest, JournalWithoutItsDatabase_IsMovedAsideNotPlayedIntoANewOne) {
    WriteWhole((mPath + "-journal").CStr(), std::string(4096, '\x5a'));
    {
        TPrefsDB db(mPath, true);
        EXPECT_TRUE(db.IsPersistent());
        db.SetValue("k", "v", -1, true);
    }
    EXPECT_FALSE(fs::exists((mPath + "-journal").CStr()));
    EXPECT_EQ(ReadWhole(mDir / "prefsdb.dat.bad1-journal"), std::string(4096, '\x5a'));
    TPrefsDB reopened(mPath, true);
    EXPECT_EQ(reopened.GetValue("k", "", -1).ToStd(), "v");
}

TEST_F(TPrefsDBTest, NoUserDataFolder_KeepsValuesInMemoryAndSaysSo) {
    TString savedFolder = GetUserDataFolderText();
    SetUserDataFolder("");
    GetNameTable().erase("user:prefsdb.dat");
    {
        TPrefsDB db(true);
        EXPECT_FALSE(db.IsPersistent());
        EXPECT_TRUE(db.SetValue("k", "v", -1, true));
        EXPECT_EQ(db.GetValue("k", "", -1).ToStd(), "v");
    }
    EXPECT_NE(Log().find("no location for the preferences file"), std::string::npos);
    SetUserDataFolder(savedFolder);
}

// A database of ours that cannot be read or checked right now (another
// process holds it, the lock or a read fails) may be perfectly good: it is left as it
// is, never set aside, and the run keeps its values in memory.
TEST_F(TPrefsDBTest, LockedOrUnreadableDatabase_IsLeftAloneAndTheRunWorksInMemory) {
    {
        TPrefsDB db(mPath, true);
        ASSERT_TRUE(db.SetValue("progress", "level 12", 0, true));
    }
    const std::string before = ReadWhole(mPath.CStr());
    struct {
        const char* name;
        int locksBeforeFailure;
        int lockError;
        int readsBeforeFailure;
    } cases[] = {
        {"busy", 0, SQLITE_BUSY, -1},
        {"busy after the header was read", 1, SQLITE_BUSY, -1},
        {"lock error", 0, SQLITE_IOERR_LOCK, -1},
        {"read error on the first read", -1, SQLITE_OK, 0},
        // The header reads well; the pages read by the check do not.
        {"read error during the check", -1, SQLITE_OK, 3},
        {"read error late in the check", -1, SQLITE_OK, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartLog(mDir.c_str());
        gFaults.locksBeforeFailure = c.locksBeforeFailure;
        gFaults.lockError = c.lockError;
        gFaults.readsBeforeFailure = c.readsBeforeFailure;
        {
            TPrefsDB db(mPath, true);
            EXPECT_FALSE(db.IsPersistent());
            EXPECT_TRUE(db.SetValue("progress", "in memory", 0, true));
            EXPECT_EQ(db.GetValue("progress", "", 0).ToStd(), "in memory");
        }
        gFaults = Faults();
        EXPECT_NE(Log().find("kept in memory for this run only"), std::string::npos);
        EXPECT_FALSE(fs::exists(mDir / "prefsdb.dat.bad1"));
        EXPECT_TRUE(ReadWhole(mPath.CStr()) == before) << "the file is untouched";
        TPrefsDB db(mPath, true);
        EXPECT_TRUE(db.IsPersistent());
        EXPECT_EQ(db.GetValue("progress", "", 0).ToStd(), "level 12");
    }
}

TEST_F(TPrefsDBTest, DatabaseOfANewerLayout_IsLeftAlone) {
    {
        TPrefsDB db(mPath, true);
        ASSERT_TRUE(db.SetValue("progress", "level 3", -1, true));
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(mPath.CStr(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA user_version=2", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    const std::string before = ReadWhole(mPath.CStr());
    {
        TPrefsDB db(mPath, true);
        EXPECT_FALSE(db.IsPersistent());
        EXPECT_TRUE(db.SetValue("progress", "level 4", -1, true));
    }
    EXPECT_NE(Log().find("written by a newer build (layout 2)"), std::string::npos);
    EXPECT_TRUE(ReadWhole(mPath.CStr()) == before);
    EXPECT_FALSE(fs::exists(mDir / "prefsdb.dat.bad1"));
}

TEST_F(TPrefsDBTest, ReadOnlyDatabase_IsReadAndChangesStayInMemory) {
    {
        TPrefsDB db(mPath, true);
        ASSERT_TRUE(db.SetValue("name", "Ann", 0, true));
    }
    const std::string before = ReadWhole(mPath.CStr());
    gFaults.readOnly = true;
    {
        TPrefsDB db(mPath, true);
        EXPECT_FALSE(db.IsPersistent());
        EXPECT_EQ(db.GetUserCount(), 1);
        EXPECT_EQ(db.GetValue("name", "", 0).ToStd(), "Ann");
        EXPECT_TRUE(db.SetValue("name", "Bob", 0, true));
        EXPECT_EQ(db.GetValue("name", "", 0).ToStd(), "Bob");
    }
    gFaults = Faults();
    EXPECT_NE(Log().find("is read-only"), std::string::npos);
    EXPECT_NE(Log().find("changes are kept for this run only"), std::string::npos);
    EXPECT_TRUE(ReadWhole(mPath.CStr()) == before);
}

// A file that stops taking changes (a full disk, a failing one) keeps what
// it holds; the change that failed, and every later one, are kept for the
// run in memory, and the log says they will not be kept.
TEST_F(TPrefsDBTest, DiskFull_KeepsTheRunsChangesInMemoryAndTheFileAsItWas) {
    const struct {
        const char* name;
        int writeError;
    } cases[] = {{"full", SQLITE_FULL}, {"write error", SQLITE_IOERR_WRITE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(mPath.CStr());
        StartLog(mDir.c_str());
        {
            TPrefsDB db(mPath, true);
            ASSERT_TRUE(db.SetValue("kept", "yes", -1, true));
            ASSERT_TRUE(db.SetValue("name", "Ann", 0, true));
            const std::string before = ReadWhole(mPath.CStr());
            gFaults.diskFull = true;
            gFaults.writeError = c.writeError;
            // A new player, as the register screen makes one.
            EXPECT_TRUE(db.SetValue("name", "Bob", 1, true));
            EXPECT_FALSE(db.IsPersistent());
            EXPECT_EQ(db.GetUserCount(), 2);
            EXPECT_EQ(db.GetValue("name", "", 1).ToStd(), "Bob");
            EXPECT_TRUE(db.SetInt("vlkUser", 1, -1, true));
            EXPECT_EQ(db.DeleteUser(0), 1);
            EXPECT_EQ(db.GetValue("name", "", 0).ToStd(), "Bob");
            EXPECT_EQ(db.GetValue("kept", "", -1).ToStd(), "yes");
            EXPECT_NE(Log().find("cannot save to"), std::string::npos) << Log();
            EXPECT_NE(Log().find("will not be kept"), std::string::npos);
            EXPECT_EQ(Log().find("were lost"), std::string::npos);
            EXPECT_TRUE(ReadWhole(mPath.CStr()) == before) << "the file is as it was";
        }
        EXPECT_NE(Log().find("ERROR: the changes of this run were not saved"), std::string::npos);
        gFaults = Faults();
        EXPECT_FALSE(fs::exists(mDir / "prefsdb.dat.bad1"));
        TPrefsDB db(mPath, true);
        EXPECT_TRUE(db.IsPersistent());
        EXPECT_EQ(db.GetUserCount(), 1);
        EXPECT_EQ(db.GetValue("name", "", 0).ToStd(), "Ann");
        EXPECT_EQ(db.GetValue("vlkUser", "none", -1).ToStd(), "none");
    }
}

// Once the disk has room again, the next commit writes the run's changes
// to the file, and the database is persistent from then on.
TEST_F(TPrefsDBTest, DiskFull_ThenRoom_TheNextCommitSavesTheRunsChanges) {
    {
        TPrefsDB db(mPath, true);
        ASSERT_TRUE(db.SetValue("name", "Ann", 0, true));
        gFaults.diskFull = true;
        EXPECT_TRUE(db.SetValue("name", "Bob", 1, true));
        EXPECT_TRUE(db.SetInt("score", 40, 1, true));
        EXPECT_FALSE(db.IsPersistent());
        gFaults.diskFull = false;
        EXPECT_TRUE(db.SetInt("score", 50, 1, true));
        EXPECT_TRUE(db.IsPersistent());
        EXPECT_NE(Log().find("can be written again"), std::string::npos) << Log();
        EXPECT_TRUE(db.SetValue("after", "yes", -1, true));
    }
    EXPECT_EQ(Log().find("were not saved"), std::string::npos);
    TPrefsDB db(mPath, true);
    EXPECT_EQ(db.GetUserCount(), 2);
    EXPECT_EQ(db.GetValue("name", "", 0).ToStd(), "Ann");
    EXPECT_EQ(db.GetValue("name", "", 1).ToStd(), "Bob");
    EXPECT_EQ(db.GetInt("score", 0, 1), 50);
    EXPECT_EQ(db.GetValue("after", "", -1).ToStd(), "yes");
}

// When the file cannot even be read back after it failed, the run goes on
// on its own changes alone, and those are never written over the file.
TEST_F(TPrefsDBTest, DiskFullAndUnreadable_TheRunsChangesAreNeverWrittenOverTheFile) {
    {
        TPrefsDB db(mPath, true);
        ASSERT_TRUE(db.SetValue("name", "Ann", 0, true));
    }
    const std::string before = ReadWhole(mPath.CStr());
    {
        TPrefsDB db(mPath, true);
        gFaults.diskFull = true;
        gFaults.readsBeforeFailure = 0;
        EXPECT_TRUE(db.SetValue("name", "Bob", 1, true));
        EXPECT_EQ(db.GetValue("name", "", 1).ToStd(), "Bob");
        gFaults = Faults();
        EXPECT_TRUE(db.SetValue("after", "yes", -1, true));
        EXPECT_FALSE(db.IsPersistent());
    }
    EXPECT_NE(Log().find("cannot be read either"), std::string::npos) << Log();
    EXPECT_TRUE(ReadWhole(mPath.CStr()) == before);
}

// Without auto-commit, a save is a run of changes and one commit: a commit
// the disk refuses keeps the whole save for the run, a rollback after it
// drops only what came since, and on a new file the installation's own
// row, part of the first transaction, is there when the changes are
// written back.
TEST_F(TPrefsDBTest, DiskFull_OnACommitOfManyChanges_KeepsThemAllAndTheInstallationRow) {
    TPrefsDB db(mPath, false);
    db.SetValue("first", "1", -1, false);
    db.SetValue("name", "Ann", 0, false);
    db.SetInt("level", 3, 0, false);
    gFaults.diskFull = true;
    EXPECT_TRUE(db.Commit());
    EXPECT_FALSE(db.IsPersistent());
    EXPECT_EQ(db.GetValue("first", "", -1).ToStd(), "1");
    EXPECT_EQ(db.GetInt("level", 0, 0), 3);
    db.SetInt("level", 4, 0, false);
    EXPECT_TRUE(db.Rollback());
    EXPECT_EQ(db.GetInt("level", 0, 0), 3);
    gFaults.diskFull = false;
    ASSERT_TRUE(db.SetValue("second", "2", -1, false));
    ASSERT_TRUE(db.Commit());
    EXPECT_TRUE(db.IsPersistent());
    EXPECT_EQ(QueryOne("SELECT count(*) FROM install"), "1");
    EXPECT_EQ(QueryOne("SELECT count(*) FROM globals JOIN install ON install.id=globals.install "
                       "WHERE globals.key IN ('first', 'second')"),
              "2");
    EXPECT_EQ(QueryOne("SELECT count(*) FROM metaglobals WHERE key='lastkey'"), "1");
    EXPECT_EQ(QueryOne("SELECT count(*) FROM users"), "1");
}

// The real file system refusing to let any file grow (the process's file
// size limit, in a child process), as a full disk does: the new player
// lives for the run, the log's lines reach standard error, the file is
// untouched.
TEST_F(TPrefsDBTest, FilesCannotGrow_ANewPlayerLivesForTheRunAndStandardErrorSaysSo) {
    {
        TPrefsDB db(mPath, true);
        ASSERT_TRUE(db.SetValue("vlkName", "Ann", 0, true));
    }
    const std::string before = ReadWhole(mPath.CStr());
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(err[1], 2);
        close(err[0]);
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 0;
        bool kept = setrlimit(RLIMIT_FSIZE, &limit) == 0;
        {
            TPrefsDB db(mPath, true);
            kept = kept && db.IsPersistent() && db.SetValue("vlkName", "Bob", 1, true) &&
                   db.GetUserCount() == 2 && db.GetValue("vlkName", "", 1).ToStd() == "Bob" &&
                   db.GetValue("vlkName", "", 0).ToStd() == "Ann" && !db.IsPersistent();
        }
        std::fflush(stderr);
        _exit(kept ? 0 : 1);
    }
    close(err[1]);
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = read(err[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<size_t>(got));
    close(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    EXPECT_NE(said.find("cannot be written; its lines follow here"), std::string::npos) << said;
    EXPECT_NE(said.find("will not be kept"), std::string::npos) << said;
    EXPECT_TRUE(ReadWhole(mPath.CStr()) == before);
    TPrefsDB db(mPath, true);
    EXPECT_EQ(db.GetUserCount(), 1);
    EXPECT_EQ(db.GetValue("vlkName", "", 0).ToStd(), "Ann");
}

// The player's usual data folder cannot be written and the game saves to
// another: a database of ours there is read (its players are shown) into
// memory, left as it is, and the run says that changes will not be kept.
// Without one, the other folder's database serves as before.
TEST_F(TPrefsDBTest, UnwritableUsualFolder_ItsDatabaseIsReadAndLeftAsItIs) {
    const fs::path usual = mDir / "usual";
    const fs::path other = mDir / "other";
    fs::create_directories(usual);
    const TString savedUser = GetUserDataFolderText();
    SetUserDataFolder(TString(other.string()));
    SetUnwritableUserDataFolder(TString(usual.string()));
    const struct {
        const char* name;
        bool ours;
        const char* content; // for a file that is not a database of ours
        bool readFromUsual;
    } cases[] = {
        {"a database of ours", true, nullptr, true},
        {"no database", false, nullptr, false},
        {"a file that is not ours", false, "not a database at all", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(other);
        fs::remove(usual / "prefsdb.dat");
        GetNameTable().erase("user:prefsdb.dat");
        StartLog(mDir.c_str());
        if (c.ours) {
            TPrefsDB db(TString((usual / "prefsdb.dat").string()), true);
            ASSERT_TRUE(db.SetValue("vlkName", "Ann", 0, true));
            ASSERT_TRUE(db.SetValue("vlkName", "Bob", 1, true));
        } else if (c.content) {
            WriteWhole(usual / "prefsdb.dat", c.content);
        }
        const std::string before = ReadWhole(usual / "prefsdb.dat");
        testing::internal::CaptureStderr();
        {
            TPrefsDB db(true);
            EXPECT_EQ(db.IsPersistent(), !c.readFromUsual);
            EXPECT_EQ(db.GetUserCount(), c.readFromUsual ? 2 : 0);
            EXPECT_EQ(db.GetValue("vlkName", "", 1).ToStd(), c.readFromUsual ? "Bob" : "");
            EXPECT_TRUE(db.SetValue("vlkName", "Cy", db.GetUserCount(), true));
            EXPECT_EQ(db.GetValue("vlkName", "", db.GetUserCount() - 1).ToStd(), "Cy");
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ReadWhole(usual / "prefsdb.dat") == before) << "left as it is";
        EXPECT_EQ(fs::exists(other / "prefsdb.dat"), !c.readFromUsual);
        const bool told =
            Log().find("changes made in this run will not be kept") != std::string::npos;
        EXPECT_EQ(told, c.readFromUsual) << Log();
        EXPECT_EQ(said.find("will not be kept") != std::string::npos, c.readFromUsual) << said;
    }
    SetUnwritableUserDataFolder("");
    SetUserDataFolder(savedUser);
    GetNameTable().erase("user:prefsdb.dat");
}

// A commit that cannot get the file (another process holds it) fails and is
// logged, but its changes stay pending and reach the file with the next
// commit that can.
TEST_F(TPrefsDBTest, CommitWhileTheFileIsHeld_KeepsTheChangesForTheNextCommit) {
    {
        TPrefsDB db(mPath, true);
        ASSERT_TRUE(db.SetValue("name", "Ann", 0, true));
        gFaults.writeLocked = true;
        EXPECT_FALSE(db.SetValue("score", "900", 0, true));
        EXPECT_FALSE(db.Commit());
        EXPECT_EQ(db.GetValue("score", "", 0).ToStd(), "900");
        gFaults.writeLocked = false;
        EXPECT_NE(Log().find("\"COMMIT\" failed"), std::string::npos);
        EXPECT_EQ(Log().find("were lost"), std::string::npos);
        EXPECT_TRUE(db.Commit());
    }
    TPrefsDB db(mPath, true);
    EXPECT_EQ(db.GetValue("name", "", 0).ToStd(), "Ann");
    EXPECT_EQ(db.GetValue("score", "", 0).ToStd(), "900");
}

namespace {

// Lets the held writes go before a database declared earlier ends,
// whatever happens in the test.
struct GateOpenedAtTheEnd {
    ~GateOpenedAtTheEnd() { support::gSyncGate.Open(); }
};

// Commits written by the database's own thread, as in the game.
class TPrefsDBBackgroundTest : public TPrefsDBTest {
protected:
    void SetUp() override {
        TPrefsDBTest::SetUp();
        TPrefsDB::SetWritesInBackground(true);
    }
    void TearDown() override {
        support::gSyncGate.Open();
        TPrefsDBTest::TearDown();
    }

    // The flush asked for is not answered while the gate holds the writing
    // thread's sync; once it opens, the answer comes (on the real clock)
    // and says the commits are written.
    static void ExpectFlushedOnceTheGateOpens(TPrefsDB& db, uint64_t asked) {
        bool written = false;
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(db.IsFlushed(asked, written));
        support::gSyncGate.Open();
        while (!db.IsFlushed(asked, written))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(written);
        EXPECT_TRUE(db.IsWritten());
    }
};

} // namespace

// While the disk holds a commit's sync, the caller goes on saving and
// reading: it never syncs itself, and every commit reaches the file once
// the disk lets the sync go.
TEST_F(TPrefsDBBackgroundTest, SavesReturnWhileTheDiskHoldsTheWrite) {
    support::SyncGate& gate = support::gSyncGate;
    {
        TPrefsDB db(mPath, true);
        ASSERT_TRUE(db.IsPersistent());
        const GateOpenedAtTheEnd openAtTheEnd;
        gate.Close();
        EXPECT_TRUE(db.SetValue("name", "Ann", 0, true));
        ASSERT_EQ(gate.SyncsByCloser(), 0) << "the commit waited on the disk";
        gate.WaitUntilHolding();
        // The first commit's write is held in a sync: saves go on.
        for (int i = 1; i <= 20; ++i) {
            EXPECT_TRUE(db.SetInt("score", i, 0, false));
            EXPECT_TRUE(db.SetValue("name", TString::Format("Ann %d", i), 0, false));
            EXPECT_TRUE(db.Commit());
        }
        EXPECT_TRUE(db.SetInt("players", 2, -1, true));
        EXPECT_EQ(db.DeleteUser(3), 1);
        EXPECT_EQ(db.GetInt("score", 0, 0), 20);
        EXPECT_EQ(db.GetValue("name", "", 0).ToStd(), "Ann 20");
        EXPECT_TRUE(db.IsPersistent());
        EXPECT_EQ(gate.SyncsByCloser(), 0);
        gate.Open();
        EXPECT_TRUE(db.Flush());
        EXPECT_GT(gate.SyncsByOthers(), 0);
        EXPECT_TRUE(Query("SELECT key FROM uservalues WHERE key='score'").size() == 1u);
    }
    TPrefsDB reopened(mPath, true);
    EXPECT_EQ(reopened.GetInt("score", 0, 0), 20);
    EXPECT_EQ(reopened.GetValue("name", "", 0).ToStd(), "Ann 20");
    EXPECT_EQ(reopened.GetInt("players", 0, -1), 2);
}

// A program that ends from another thread while its main thread closes
// the database (a quit signal's last resort): that thread flushes every
// database, waiting for the commit the disk holds, and meanwhile any
// thread learns at once what is not written yet; the database closes
// while the other thread goes on flushing, and every commit is in the
// file.
TEST_F(TPrefsDBBackgroundTest, FlushAllFromAnotherThreadWhileTheDatabaseCloses_SaysWhatWaits) {
    support::SyncGate& gate = support::gSyncGate;
    const GateOpenedAtTheEnd openAtTheEnd;
    auto db = std::make_unique<TPrefsDB>(mPath, true);
    ASSERT_TRUE(db->IsPersistent());
    EXPECT_EQ(TPrefsDB::DescribeUnwritten().ToStd(), "");
    gate.Close();
    EXPECT_TRUE(db->SetValue("name", "Ann", 0, true));
    EXPECT_TRUE(db->SetInt("score", 7, 0, true));
    ASSERT_TRUE(gate.WaitUntilHolding(std::chrono::seconds(60)));
    std::atomic<bool> closed{false};
    std::atomic<int> flushes{0};
    std::atomic<bool> allWritten{true};
    std::thread flusher([&] {
        do {
            allWritten = TPrefsDB::FlushAll() && allWritten;
            ++flushes;
        } while (!closed);
    });
    // Asked on a thread of its own: one that never answers fails the test
    // once the gate opens rather than hanging it.
    auto asked = std::make_shared<std::promise<std::string>>();
    std::future<std::string> answer = asked->get_future();
    std::thread([asked] { asked->set_value(TPrefsDB::DescribeUnwritten().ToStd()); }).detach();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "what waits could not be told while another thread waited for the disk";
    const std::string waiting = answer.get();
    EXPECT_NE(waiting.find("saved change"), std::string::npos) << waiting;
    EXPECT_NE(waiting.find("\"" + mPath.ToStd() + "\""), std::string::npos) << waiting;
    EXPECT_EQ(flushes, 0) << "a flush returned while the disk held the commit";
    gate.Open();
    db.reset();
    closed = true;
    flusher.join();
    EXPECT_TRUE(allWritten);
    EXPECT_GE(flushes, 1);
    EXPECT_EQ(TPrefsDB::DescribeUnwritten().ToStd(), "");
    TPrefsDB reopened(mPath, true);
    EXPECT_EQ(reopened.GetValue("name", "", 0).ToStd(), "Ann");
    EXPECT_EQ(reopened.GetInt("score", 0, 0), 7);
}

// A flush in two halves: the ask returns at once and the answer never
// waits; it says done only once the commits before the ask are in the
// file, whether the disk held them or wrote them at once (no thread).
TEST_F(TPrefsDBBackgroundTest, AFlushAskedThenAnsweredNeverWaits) {
    support::SyncGate& gate = support::gSyncGate;
    {
        TPrefsDB db(mPath, true);
        ASSERT_TRUE(db.IsPersistent());
        const GateOpenedAtTheEnd openAtTheEnd;
        bool written = false;
        // Nothing waits: done at once.
        EXPECT_TRUE(db.IsFlushed(db.StartFlush(), written));
        EXPECT_TRUE(written);
        gate.Close();
        ASSERT_TRUE(db.SetInt("score", 1, 0, true));
        const uint64_t asked = db.StartFlush();
        EXPECT_EQ(gate.SyncsByCloser(), 0) << "the ask waited on the disk";
        gate.WaitUntilHolding();
        ExpectFlushedOnceTheGateOpens(db, asked);
        EXPECT_EQ(Query("SELECT key FROM uservalues WHERE key='score'").size(), 1u);
    }
    TPrefsDB::SetWritesInBackground(false);
    TPrefsDB db(mPath, true);
    ASSERT_TRUE(db.SetInt("score", 2, 0, true));
    bool written = false;
    EXPECT_TRUE(db.IsFlushed(db.StartFlush(), written));
    EXPECT_TRUE(written);
    TPrefsDB::SetWritesInBackground(true);
}

// The destructor waits for the last commits, the one it makes included,
// and a database without auto-commit drops only what it never committed.
TEST_F(TPrefsDBBackgroundTest, TheEndWaitsForEveryCommit) {
    for (bool autoCommit : {true, false}) {
        SCOPED_TRACE(autoCommit ? "auto-commit" : "explicit commits");
        fs::remove(mPath.CStr());
        {
            TPrefsDB db(mPath, autoCommit);
            for (int i = 0; i < 50; ++i)
                ASSERT_TRUE(db.SetInt(TString::Format("k%d", i), i, i % 3, true));
            ASSERT_TRUE(db.Commit());
            db.SetValue("last", "yes", 1, false);
        }
        TPrefsDB reopened(mPath, autoCommit);
        EXPECT_EQ(reopened.GetUserCount(), 3);
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(reopened.GetInt(TString::Format("k%d", i), -1, i % 3), i) << i;
        EXPECT_EQ(reopened.GetValue("last", "none", 1).ToStd(), autoCommit ? "yes" : "none");
    }
}

// The writing thread keeps a full disk's changes for the run, says so,
// and writes them once the disk has room; a commit the file cannot take
// now waits for the next attempt.
TEST_F(TPrefsDBBackgroundTest, AFileThatDoesNotTakeTheWriteKeepsTheChangesForALaterOne) {
    {
        TPrefsDB db(mPath, true);
        ASSERT_TRUE(db.SetValue("name", "Ann", 0, true));
        ASSERT_TRUE(db.Flush());
        const std::string before = ReadWhole(mPath.CStr());

        gFaults.diskFull = true;
        EXPECT_TRUE(db.SetValue("name", "Bob", 1, true));
        EXPECT_TRUE(db.Flush());
        EXPECT_FALSE(db.IsPersistent());
        EXPECT_EQ(db.GetValue("name", "", 1).ToStd(), "Bob");
        EXPECT_NE(Log().find("will not be kept"), std::string::npos) << Log();
        EXPECT_TRUE(ReadWhole(mPath.CStr()) == before);
        gFaults.diskFull = false;
        EXPECT_TRUE(db.SetInt("score", 5, 1, true));
        EXPECT_TRUE(db.Flush());
        EXPECT_TRUE(db.IsPersistent());

        gFaults.writeLocked = true;
        EXPECT_TRUE(db.SetInt("score", 6, 1, true)) << "made in memory";
        EXPECT_FALSE(db.Flush());
        EXPECT_NE(Log().find("wait to be written"), std::string::npos) << Log();
        EXPECT_EQ(db.GetInt("score", 0, 1), 6);
        gFaults.writeLocked = false;
        EXPECT_TRUE(db.Flush());
    }
    EXPECT_EQ(Log().find("were not saved"), std::string::npos) << Log();
    TPrefsDB db(mPath, true);
    EXPECT_EQ(db.GetUserCount(), 2);
    EXPECT_EQ(db.GetValue("name", "", 1).ToStd(), "Bob");
    EXPECT_EQ(db.GetInt("score", 0, 1), 6);
}

// A program that ends through exit() while commits are being written (a
// script's os.exit, a fatal error) waits for them.
TEST_F(TPrefsDBBackgroundTest, AnEndThroughExitWaitsForTheCommits) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Never destroyed, as the game's settings are not when it exits.
        static TPrefsDB* kept = new TPrefsDB(mPath, true);
        bool stored = kept->IsPersistent();
        for (int i = 0; i < 30; ++i)
            stored = kept->SetInt(TString::Format("k%d", i), i, i % 2 - 1, true) && stored;
        std::exit(stored ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    TPrefsDB db(mPath, true);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(db.GetInt(TString::Format("k%d", i), -1, i % 2 - 1), i) << i;
}

// A database opened while another of the program is still writing its
// commits (one held in the disk's sync, holding the file's lock, and one
// queued behind it) waits for them, however long the disk takes, and
// reads them from the file.
TEST_F(TPrefsDBBackgroundTest, ADatabaseOpenedWhileAnotherWritesWaitsForItsCommits) {
    support::SyncGate& gate = support::gSyncGate;
    TPrefsDB first(mPath, true);
    ASSERT_TRUE(first.SetValue("name", "Ann", 0, true));
    ASSERT_TRUE(first.Flush());
    const GateOpenedAtTheEnd openAtTheEnd;
    gate.Close();
    ASSERT_TRUE(first.SetValue("name", "Bob", 0, true));
    gate.WaitUntilHolding();
    ASSERT_TRUE(first.SetInt("score", 7, 0, true));

    std::string name;
    int score = -1;
    bool persistent = false;
    std::thread opener([&] {
        TPrefsDB second(mPath, true);
        persistent = second.IsPersistent();
        name = second.GetValue("name", "", 0).ToStd();
        score = second.GetInt("score", -1, 0);
    });
    // The disk holds the write longer than the file's busy timeout (two
    // seconds), after which a database that did not wait would give up on
    // the locked file: only the time shows that it does not.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    gate.Open();
    opener.join();
    EXPECT_TRUE(persistent);
    EXPECT_EQ(name, "Bob");
    EXPECT_EQ(score, 7);
}

// On a disk that holds a write, saves made meanwhile wait as the latest
// state of what they change: however many there are, one change per value
// waits, and the file goes from the held commit straight to the last one.
// IsWritten says whether anything waits, and Flush returns at once when
// nothing does, whatever the disk.
TEST_F(TPrefsDBBackgroundTest, ASlowDiskKeepsOneWaitingChangePerValue) {
    support::SyncGate& gate = support::gSyncGate;
    {
        TPrefsDB db(mPath, true);
        ASSERT_TRUE(db.IsPersistent());
        EXPECT_TRUE(db.IsWritten());
        const GateOpenedAtTheEnd openAtTheEnd;
        gate.Close();
        ASSERT_TRUE(db.SetValue("name", "Ann", 0, true));
        gate.WaitUntilHolding();
        EXPECT_FALSE(db.IsWritten());
        // Five hundred saves of a player's profile, as a run of quest-map
        // saves with a value or two beside.
        for (int i = 1; i <= 500; ++i) {
            ASSERT_TRUE(db.SetValue("UserMetamap", TString::Format("6^1^0^%d^map", i), 0, false));
            ASSERT_TRUE(db.SetInt("UserTotalScore", i, 0, false));
            ASSERT_TRUE(db.SetInt("vlkUser", 0, -1, false));
            ASSERT_TRUE(db.Commit());
        }
        // The held commit's one change, and one for each of the three
        // values.
        EXPECT_EQ(db.GetChangesWaiting(), 4u);
        EXPECT_FALSE(db.IsWritten());
        gate.Open();
        EXPECT_TRUE(db.Flush());
        EXPECT_TRUE(db.IsWritten());
        EXPECT_EQ(db.GetChangesWaiting(), 0u);
        // Nothing waits: a disk that would hold a sync is never asked.
        gate.Close();
        EXPECT_TRUE(db.Flush());
        EXPECT_EQ(gate.SyncsByOthers(), 0);
        gate.Open();
    }
    TPrefsDB reopened(mPath, true);
    EXPECT_EQ(reopened.GetValue("UserMetamap", "", 0).ToStd(), "6^1^0^500^map");
    EXPECT_EQ(reopened.GetInt("UserTotalScore", 0, 0), 500);
    EXPECT_EQ(reopened.GetValue("name", "", 0).ToStd(), "Ann");
}

// A file used in place, as the game uses it: each save is in the file when
// it returns (another connection reads it, and a kill would keep it)
// without the caller waiting on the disk; the writing thread takes the
// file to the disk, and a flush answers only once it has.
TEST_F(TPrefsDBBackgroundTest, InPlace_SavesAreInTheFileAtOnceAndReachTheDiskInTheBackground) {
    const int players = MakeOversizedFile();
    StartLog(mDir.c_str());
    support::SyncGate& gate = support::gSyncGate;
    {
        TPrefsDB db(mPath, true);
        ASSERT_TRUE(db.IsPersistent());
        EXPECT_NE(Log().find("read from the disk as they are needed"), std::string::npos) << Log();
        EXPECT_NE(Log().find("at once and to the disk in the background"), std::string::npos)
            << Log();
        const GateOpenedAtTheEnd openAtTheEnd;
        gate.Close();
        EXPECT_TRUE(db.SetValue("name", "Ann", 0, true));
        // The writing thread is held at the disk; the saves go on.
        ASSERT_TRUE(gate.WaitUntilHolding(std::chrono::seconds(60))) << "no thread syncs";
        for (int i = 1; i <= 20; ++i) {
            EXPECT_TRUE(db.SetInt("score", i, 0, false));
            EXPECT_TRUE(db.Commit());
        }
        EXPECT_TRUE(db.SetInt("players", 2, -1, true));
        EXPECT_TRUE(db.RemoveValue("big", 1, true));
        EXPECT_EQ(db.DeleteUser(players - 1), players - 1);
        EXPECT_EQ(gate.SyncsByCloser(), 0) << "a save waited on the disk";
        // In the file already, and read back as stored.
        EXPECT_EQ(QueryOne("SELECT count(*) FROM uservalues WHERE key='score'"), "1");
        EXPECT_EQ(QueryOne("SELECT count(*) FROM users"), std::to_string(players - 1));
        EXPECT_EQ(db.GetInt("score", 0, 0), 20);
        EXPECT_EQ(db.GetValue("name", "", 0).ToStd(), "Ann");
        EXPECT_FALSE(db.HasValue("big", 1));
        EXPECT_EQ(db.GetUserCount(), players - 1);
        // Not on the disk until the gate lets the sync go.
        EXPECT_FALSE(db.IsWritten());
        ExpectFlushedOnceTheGateOpens(db, db.StartFlush());
        EXPECT_EQ(db.GetChangesWaiting(), 0u);
        EXPECT_GT(gate.SyncsByOthers(), 0);
        // Left for the end, which commits it.
        EXPECT_TRUE(db.SetInt("last", 1, -1, false));
    }
    TPrefsDB reopened(mPath, true);
    EXPECT_EQ(reopened.GetInt("score", 0, 0), 20);
    EXPECT_EQ(reopened.GetInt("players", 0, -1), 2);
    EXPECT_EQ(reopened.GetInt("last", 0, -1), 1);
    EXPECT_EQ(reopened.GetUserCount(), players - 1);
    EXPECT_EQ(reopened.GetValue("big", "", 2).Length(), size_t{1} << 20);
}

namespace {

// Another program reading the save file (a backup, a viewer): a connection
// of its own with a read transaction open until Release, through which it
// sees the file as it was when the transaction began.
class HeldReader {
public:
    explicit HeldReader(const TString& path) {
        EXPECT_EQ(sqlite3_open_v2(path.CStr(), &mDb, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(mDb, "BEGIN; SELECT count(*) FROM users", nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    ~HeldReader() { Release(); }
    HeldReader(const HeldReader&) = delete;
    HeldReader& operator=(const HeldReader&) = delete;

    // The first column of the first row of a query, as the reader sees it.
    std::string Query(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(mDb, sql, -1, &stmt, nullptr), SQLITE_OK) << sql;
        std::string text;
        if (stmt && sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return text;
    }
    void Release() {
        if (!mDb)
            return;
        sqlite3_exec(mDb, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(mDb);
        mDb = nullptr;
    }

private:
    sqlite3* mDb = nullptr;
};

} // namespace

// Another program reading a file used in place holds no save: the commits
// its lock keeps out of the file wait in the open transaction, where the
// game reads them, no save waits for the lock, nothing says they are
// written, and the writing thread writes them soon after the reader lets
// go, without another save. Whether the reader came before the game opened
// the file or after, and a rollback meanwhile drops only its own changes.
TEST_F(TPrefsDBBackgroundTest, InPlace_AReaderOfTheFileHoldsNoSaveAndTheSavesFollowWhenItLetsGo) {
    for (const bool readerFirst : {false, true}) {
        SCOPED_TRACE(readerFirst ? "the reader came first" : "the game opened the file first");
        fs::remove(mPath.CStr());
        const int players = MakeOversizedFile();
        StartLog(mDir.c_str());
        const int waitsBefore = support::tSqliteLockWaits;
        std::optional<HeldReader> reader;
        if (readerFirst)
            reader.emplace(mPath);
        TPrefsDB db(mPath, true);
        ASSERT_TRUE(db.IsPersistent());
        EXPECT_NE(Log().find("at once and to the disk in the background"), std::string::npos)
            << Log();
        if (!readerFirst)
            reader.emplace(mPath);
        EXPECT_TRUE(db.SetValue("name", "Ann", 0, true));
        for (int i = 1; i <= 5; ++i)
            EXPECT_TRUE(db.SetInt("score", i, 0, true));
        EXPECT_EQ(db.DeleteUser(players - 1), players - 1);
        EXPECT_TRUE(db.SetInt("dropped", 1, -1, false));
        EXPECT_TRUE(db.Rollback());
        EXPECT_TRUE(db.SetInt("sound", 40, -1, true));
        EXPECT_EQ(support::tSqliteLockWaits, waitsBefore) << "a save waited for the reader's lock";
        // Read back as saved, the dropped change gone.
        EXPECT_EQ(db.GetInt("score", 0, 0), 5);
        EXPECT_EQ(db.GetValue("name", "", 0).ToStd(), "Ann");
        EXPECT_EQ(db.GetInt("sound", 0, -1), 40);
        EXPECT_FALSE(db.HasValue("dropped", -1));
        EXPECT_EQ(db.GetUserCount(), players - 1);
        // Not in the file, and nothing says they are.
        EXPECT_EQ(reader->Query("SELECT count(*) FROM uservalues WHERE key='score'"), "0");
        EXPECT_FALSE(db.Flush());
        EXPECT_FALSE(TPrefsDB::FlushAll());
        EXPECT_FALSE(db.IsWritten());
        EXPECT_GT(db.GetChangesWaiting(), 0u);
        EXPECT_NE(Log().find("another program holds"), std::string::npos) << Log();
        // Once the reader lets go, the writing thread writes them on its
        // own (on the real clock).
        reader.reset();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!db.IsWritten() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(db.IsWritten());
        EXPECT_EQ(db.GetChangesWaiting(), 0u);
        EXPECT_NE(Log().find("is free again"), std::string::npos) << Log();
        EXPECT_EQ(QueryOne("SELECT count(*) FROM uservalues WHERE key='score'"), "1");
        EXPECT_EQ(QueryOne("SELECT count(*) FROM users"), std::to_string(players - 1));
        EXPECT_EQ(QueryOne("SELECT count(*) FROM globals WHERE key='dropped'"), "0");
        EXPECT_TRUE(TPrefsDB::FlushAll());
    }
}

// Saves that a reader of the file kept out until the game ended are not
// in it, and the log says so rather than that they were saved.
TEST_F(TPrefsDBBackgroundTest, InPlace_SavesAReaderHeldOutToTheEndAreReportedUnsaved) {
    MakeOversizedFile();
    StartLog(mDir.c_str());
    HeldReader reader(mPath);
    {
        TPrefsDB db(mPath, true);
        EXPECT_TRUE(db.SetInt("score", 7, 0, true));
        EXPECT_FALSE(TPrefsDB::FlushAll());
    }
    EXPECT_NE(Log().find("ERROR: 1 committed changes of this run were not saved (another program "
                         "held"),
              std::string::npos)
        << Log();
    reader.Release();
    TPrefsDB reopened(mPath, true);
    EXPECT_EQ(reopened.GetInt("score", 0, 0), 0);
}

namespace {

// Another program holding the save file for writing (the sqlite3 shell
// after "BEGIN IMMEDIATE", a second game, a sync tool): no other connection
// can write the file until Release.
class HeldWriter {
public:
    explicit HeldWriter(const TString& path) {
        EXPECT_EQ(sqlite3_open_v2(path.CStr(), &mDb, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(mDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~HeldWriter() { Release(); }
    HeldWriter(const HeldWriter&) = delete;
    HeldWriter& operator=(const HeldWriter&) = delete;

    void Release() {
        if (!mDb)
            return;
        sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(mDb);
        mDb = nullptr;
    }

private:
    sqlite3* mDb = nullptr;
};

std::vector<std::string> KeysOf(TPrefsDB& db, int player) {
    std::vector<std::string> keys;
    for (const TString& key : db.GetKeys(player))
        keys.push_back(key.ToStd());
    return keys;
}

// Waits on the real clock until the writing thread has written every
// commit, for at most a minute.
bool WaitUntilWritten(TPrefsDB& db) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!db.IsWritten() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return db.IsWritten();
}

} // namespace

// Another program holding a file used in place for writing holds no save:
// no statement waits for its lock, a player made meanwhile (as the register
// screen makes one), changed and another removed are read back as saved,
// nothing says they are written, and the writing thread writes them soon
// after the lock goes, without another save. A rollback meanwhile drops
// only its own changes.
TEST_F(TPrefsDBBackgroundTest, InPlace_AnotherProgramsWriteLockHoldsNoSaveAndTheSavesFollowIt) {
    const int players = MakeOversizedFile();
    StartLog(mDir.c_str());
    {
        TPrefsDB db(mPath, true);
        ASSERT_TRUE(db.IsPersistent());
        std::optional<HeldWriter> writer(std::in_place, mPath);
        const int waitsBefore = support::tSqliteLockWaits;
        const int zoe = db.GetUserCount();
        EXPECT_TRUE(db.SetValue("vlkName", "Zoe", zoe, true));
        EXPECT_TRUE(db.SetInt("vlkUser", zoe, -1, true));
        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(db.SetInt("score", i, zoe, true));
        EXPECT_TRUE(db.RemoveValue("big", 1, true));
        EXPECT_EQ(db.DeleteUser(0), players);
        EXPECT_TRUE(db.SetInt("dropped", 1, -1, false));
        EXPECT_TRUE(db.Rollback());
        EXPECT_EQ(support::tSqliteLockWaits, waitsBefore)
            << "a save waited for the other program's lock";
        // Read back as saved: Zoe is the last player, the first gone.
        EXPECT_EQ(db.GetUserCount(), players);
        EXPECT_EQ(db.GetValue("vlkName", "", players - 1).ToStd(), "Zoe");
        EXPECT_EQ(db.GetInt("score", 0, players - 1), 3);
        EXPECT_EQ(KeysOf(db, players - 1), (std::vector<std::string>{"score", "vlkName"}));
        EXPECT_EQ(db.GetInt("vlkUser", -1, -1), zoe);
        EXPECT_FALSE(db.HasValue("big", 0));
        EXPECT_TRUE(db.HasValue("big", 1));
        EXPECT_FALSE(db.HasValue("dropped", -1));
        // Not in the file, and nothing says they are.
        EXPECT_EQ(QueryOne("SELECT count(*) FROM users"), std::to_string(players));
        EXPECT_EQ(QueryOne("SELECT count(*) FROM uservalues WHERE key='vlkName'"), "0");
        EXPECT_FALSE(db.Flush());
        EXPECT_FALSE(TPrefsDB::FlushAll());
        EXPECT_FALSE(db.IsWritten());
        EXPECT_TRUE(db.IsHeldByAnotherProgram());
        EXPECT_GT(db.GetChangesWaiting(), 0u);
        EXPECT_NE(Log().find("another program holds"), std::string::npos) << Log();
        // Once the lock goes, the writing thread writes them on its own
        // (on the real clock).
        writer.reset();
        EXPECT_TRUE(WaitUntilWritten(db));
        EXPECT_FALSE(db.IsHeldByAnotherProgram());
        EXPECT_EQ(db.GetChangesWaiting(), 0u);
        EXPECT_EQ(QueryOne("SELECT count(*) FROM users"), std::to_string(players));
        EXPECT_EQ(QueryOne("SELECT count(*) FROM uservalues WHERE key='vlkName'"), "1");
        EXPECT_EQ(QueryOne("SELECT count(*) FROM uservalues WHERE key='big'"),
                  std::to_string(players - 2));
        EXPECT_EQ(QueryOne("SELECT count(*) FROM globals WHERE key='dropped'"), "0");
        EXPECT_TRUE(TPrefsDB::FlushAll());
    }
    TPrefsDB reopened(mPath, true);
    EXPECT_EQ(reopened.GetUserCount(), players);
    EXPECT_EQ(reopened.GetValue("vlkName", "", players - 1).ToStd(), "Zoe");
    EXPECT_EQ(reopened.GetInt("score", 0, players - 1), 3);
    EXPECT_EQ(reopened.GetInt("vlkUser", -1, -1), players);
    EXPECT_FALSE(reopened.HasValue("big", 0));
    EXPECT_TRUE(reopened.HasValue("big", 1));
}

// Saves another program's write lock kept out until the game ended are not
// in the file, and the end says so rather than that they were saved.
TEST_F(TPrefsDBBackgroundTest, InPlace_SavesAWriteLockKeptOutToTheEndAreReportedUnsaved) {
    const int players = MakeOversizedFile();
    StartLog(mDir.c_str());
    std::optional<HeldWriter> writer;
    {
        TPrefsDB db(mPath, true);
        writer.emplace(mPath);
        EXPECT_TRUE(db.SetValue("vlkName", "Zoe", players, true));
        EXPECT_TRUE(db.SetInt("vlkUser", players, -1, true));
        EXPECT_FALSE(TPrefsDB::FlushAll());
        const std::string waiting = TPrefsDB::DescribeUnwritten().ToStd();
        EXPECT_NE(waiting.find("2 saved changes"), std::string::npos) << waiting;
        EXPECT_NE(waiting.find("which another program holds"), std::string::npos) << waiting;
    }
    EXPECT_NE(Log().find("ERROR: 2 committed changes of this run were not saved (another program "
                         "held"),
              std::string::npos)
        << Log();
    writer.reset();
    TPrefsDB reopened(mPath, true);
    EXPECT_EQ(reopened.GetUserCount(), players);
}

// On a file read into memory, a save another program's write lock keeps out
// waits, and the writing thread tries it again on its own: it is in the
// file soon after the lock goes, without another save, and the log says
// once that it waits.
TEST_F(TPrefsDBBackgroundTest, AnotherProgramsWriteLockKeepsTheSavesWaitingUntilItLetsGo) {
    TPrefsDB db(mPath, true);
    ASSERT_TRUE(db.IsPersistent());
    ASSERT_TRUE(db.SetValue("vlkName", "Ann", 0, true));
    ASSERT_TRUE(db.Flush());
    std::optional<HeldWriter> writer(std::in_place, mPath);
    EXPECT_TRUE(db.SetValue("vlkName", "Zoe", 1, true));
    EXPECT_TRUE(db.SetInt("vlkUser", 1, -1, true));
    EXPECT_EQ(db.GetUserCount(), 2);
    EXPECT_FALSE(db.Flush());
    EXPECT_FALSE(db.Flush());
    EXPECT_TRUE(db.IsHeldByAnotherProgram());
    EXPECT_EQ(QueryOne("SELECT count(*) FROM users"), "1");
    writer.reset();
    EXPECT_TRUE(WaitUntilWritten(db));
    EXPECT_FALSE(db.IsHeldByAnotherProgram());
    EXPECT_EQ(QueryOne("SELECT count(*) FROM users"), "2");
    const std::string log = Log();
    EXPECT_NE(log.find("is free again"), std::string::npos) << log;
    const std::string waits = "another program holds";
    const size_t first = log.find(waits);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(waits, first + 1), std::string::npos) << "said more than once\n" << log;
}

// The changes another program's write lock keeps out of a file used in
// place wait as the latest state of each value they change, in order: no
// change waits for the lock, reads find the latest of each, a rollback
// drops only what was not committed, a removal of a player shifts the
// changes behind it and ends what a later change may replace, and each
// value changed counts once among the committed changes not in the file.
// Once the lock goes, the file holds what the reads found, with the bytes
// they counted.
TEST_F(TPrefsDBTest, KeptChanges_WaitAsTheLatestStateAndReachTheFileSo) {
    using Steps = std::function<void(TPrefsStore&)>;
    struct Row {
        const char* name;
        Steps steps;
        size_t waiting;
        Steps check;
    };
    const Row rows[] = {
        {"a value changed twice reads the latest",
         [](TPrefsStore& store) {
             for (int i = 1; i <= 3; ++i)
                 EXPECT_TRUE(store.SetInt("score", i, 0, true));
         },
         1, [](TPrefsStore& store) { EXPECT_EQ(store.GetInt("score", 0, 0), 3); }},
        {"a rollback drops only the changes not committed",
         [](TPrefsStore& store) {
             EXPECT_TRUE(store.SetInt("score", 5, 0, true));
             EXPECT_TRUE(store.SetInt("score", 9, 0, false));
             EXPECT_TRUE(store.SetValue("name", "Bo", -1, false));
             EXPECT_TRUE(store.Rollback());
         },
         1,
         [](TPrefsStore& store) {
             EXPECT_EQ(store.GetInt("score", 0, 0), 5);
             EXPECT_FALSE(store.HasValue("name", -1));
         }},
        {"a removed value stored again",
         [](TPrefsStore& store) {
             EXPECT_TRUE(store.RemoveValue("big", 1, true));
             EXPECT_TRUE(store.SetValue("big", "small", 1, true));
         },
         1, [](TPrefsStore& store) { EXPECT_EQ(store.GetValue("big", "", 1).ToStd(), "small"); }},
        {"a player the file does not hold yet, changed twice",
         [](TPrefsStore& store) {
             EXPECT_TRUE(store.SetValue("vlkName", "Zoe", 4, true));
             EXPECT_TRUE(store.SetValue("vlkName", "Ann", 4, true));
         },
         1,
         [](TPrefsStore& store) {
             EXPECT_EQ(store.GetUserCount(), 5);
             EXPECT_EQ(store.GetValue("vlkName", "", 4).ToStd(), "Ann");
             EXPECT_TRUE(store.GetKeys(3).empty());
         }},
        {"a kept player removed again",
         [](TPrefsStore& store) {
             EXPECT_TRUE(store.SetValue("vlkName", "Zoe", 3, true));
             EXPECT_TRUE(store.SetInt("score", 4, 3, true));
             EXPECT_EQ(store.DeleteUser(3), 3);
         },
         3,
         [](TPrefsStore& store) {
             EXPECT_EQ(store.GetUserCount(), 3);
             EXPECT_FALSE(store.HasValue("vlkName", 3));
             EXPECT_TRUE(store.GetKeys(3).empty());
         }},
        {"a removal shifts the changes behind it",
         [](TPrefsStore& store) {
             EXPECT_TRUE(store.SetInt("score", 1, 1, true));
             EXPECT_EQ(store.DeleteUser(0), 2);
             EXPECT_TRUE(store.SetInt("score", 2, 0, true));
         },
         3,
         [](TPrefsStore& store) {
             EXPECT_EQ(store.GetUserCount(), 2);
             EXPECT_EQ(store.GetInt("score", 0, 0), 2);
             EXPECT_FALSE(store.HasValue("score", 1));
             std::vector<std::string> keys;
             for (const TString& key : store.GetKeys(0))
                 keys.push_back(key.ToStd());
             EXPECT_EQ(keys, (std::vector<std::string>{"big", "score"}));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(mPath.CStr());
        StartLog(mDir.c_str());
        {
            TPrefsStore made(mPath, true);
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(made.SetValue("big", "file", i, false));
            EXPECT_TRUE(made.Commit());
        }
        int64_t bytes = 0;
        int players = 0;
        {
            TPrefsStore store(mPath, true);
            store.SetHoldsLockedCommits(true);
            store.SetLockWait(TPrefsStore::kFrameLockWaitMs);
            ASSERT_TRUE(store.Commit());
            HeldWriter writer(mPath);
            const int waitsBefore = support::tSqliteLockWaits;
            row.steps(store);
            EXPECT_EQ(support::tSqliteLockWaits, waitsBefore) << "a change waited for the lock";
            EXPECT_NE(Log().find("for writing; the saves are kept"), std::string::npos) << Log();
            EXPECT_EQ(store.GetHeldChanges(), row.waiting);
            row.check(store);
            bytes = store.GetContentBytes();
            players = store.GetUserCount();
            EXPECT_EQ(QueryOne("SELECT count(*) FROM users"), "3") << "not in the file yet";
            EXPECT_EQ(QueryOne("SELECT count(*) FROM uservalues"), "3") << "not in the file yet";
            EXPECT_FALSE(store.WriteHeld(false));
            writer.Release();
            EXPECT_TRUE(store.WriteHeld(false));
            EXPECT_EQ(store.GetHeldChanges(), 0u);
            row.check(store);
            EXPECT_EQ(store.GetContentBytes(), bytes);
        }
        TPrefsStore reopened(mPath, true);
        row.check(reopened);
        EXPECT_EQ(reopened.GetUserCount(), players);
        EXPECT_EQ(reopened.GetContentBytes(), bytes);
    }
}

// Without a writing thread (tools) a commit the reader keeps out says so,
// is kept, and reaches the file with a flush once the reader lets go.
TEST_F(TPrefsDBTest, InPlace_WithoutAWritingThreadACommitAReaderKeepsOutWaitsForAFlush) {
    MakeOversizedFile();
    {
        TPrefsDB db(mPath, true);
        std::optional<HeldReader> reader(std::in_place, mPath);
        EXPECT_TRUE(db.SetInt("score", 5, 0, false));
        EXPECT_FALSE(db.Commit());
        EXPECT_FALSE(db.IsWritten());
        EXPECT_EQ(db.GetInt("score", 0, 0), 5);
        EXPECT_FALSE(db.Flush());
        reader.reset();
        EXPECT_TRUE(db.Flush());
        EXPECT_TRUE(db.IsWritten());
    }
    TPrefsDB reopened(mPath, true);
    EXPECT_EQ(reopened.GetInt("score", 0, 0), 5);
}

// Without a writing thread (tools), a file used in place commits as
// before: each commit on the disk when it returns.
TEST_F(TPrefsDBTest, InPlace_WithoutAWritingThreadEachCommitWaitsForTheDisk) {
    MakeOversizedFile();
    StartLog(mDir.c_str());
    support::SyncGate& gate = support::gSyncGate;
    TPrefsDB db(mPath, true);
    EXPECT_NE(Log().find("waits for the disk"), std::string::npos) << Log();
    gate.Close();
    EXPECT_TRUE(db.SetInt("score", 5, 0, true));
    EXPECT_GT(gate.SyncsByCloser(), 0);
    gate.Open();
    EXPECT_TRUE(db.IsWritten());
    EXPECT_EQ(db.GetInt("score", 0, 0), 5);
}

namespace {

// The locks another program can hold on the save file, through a
// connection of its own (rollback journal): a reader's, one held for
// writing after "BEGIN IMMEDIATE", one waiting to write while a reader
// still reads (which lets no new reader in) and "BEGIN EXCLUSIVE".
enum class LockKind { kShared, kReserved, kPending, kExclusive };

const char* NameOf(LockKind kind) {
    switch (kind) {
    case LockKind::kShared:
        return "a reader";
    case LockKind::kReserved:
        return "BEGIN IMMEDIATE";
    case LockKind::kPending:
        return "a write waiting for a reader";
    case LockKind::kExclusive:
        return "BEGIN EXCLUSIVE";
    }
    return "";
}

class HeldLock {
public:
    HeldLock(const TString& path, LockKind kind) {
        EXPECT_EQ(sqlite3_open_v2(path.CStr(), &mDb, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        switch (kind) {
        case LockKind::kShared:
            Exec(mDb, "BEGIN; SELECT count(*) FROM users");
            break;
        case LockKind::kReserved:
            Exec(mDb, "BEGIN IMMEDIATE");
            break;
        case LockKind::kPending: {
            // Its commit finds a reader and keeps the pending lock.
            EXPECT_EQ(sqlite3_open_v2(path.CStr(), &mReader, SQLITE_OPEN_READONLY, nullptr),
                      SQLITE_OK);
            Exec(mReader, "BEGIN; SELECT count(*) FROM users");
            Exec(mDb, "BEGIN IMMEDIATE; INSERT INTO metaglobals(key, value) VALUES('other', "
                      "x'00') ON CONFLICT(key) DO NOTHING");
            EXPECT_EQ(sqlite3_exec(mDb, "COMMIT", nullptr, nullptr, nullptr), SQLITE_BUSY);
            break;
        }
        case LockKind::kExclusive:
            Exec(mDb, "BEGIN EXCLUSIVE");
            break;
        }
    }
    ~HeldLock() { Release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    void Release() {
        for (sqlite3** db : {&mDb, &mReader}) {
            if (!*db)
                continue;
            sqlite3_exec(*db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(*db);
            *db = nullptr;
        }
    }

private:
    static void Exec(sqlite3* db, const char* sql) {
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sql << ": " << sqlite3_errmsg(db);
    }

    sqlite3* mDb = nullptr;
    sqlite3* mReader = nullptr;
};

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The values a won level's booking saves: about ninety.
constexpr int kBookedValues = 90;

} // namespace

// Under any lock another program may hold on a file used in place, no call
// of the game's waits for it past a frame's share (on the real clock, the
// waits as long as outside the tests): a booking's worth of saves, reads of
// what the game has read or saved, and a flush as a quit makes it. What the
// lock keeps out is read back as saved, reported as not written while it
// is held (the end of the run says how many), and in the file soon after
// it goes.
TEST_F(TPrefsDBBackgroundTest, InPlace_NoLockOfAnotherProgramHoldsTheGame) {
    const int players = MakeOversizedFile();
    const fs::path made = mDir / "made.dat";
    fs::copy_file(mPath.CStr(), made);
    gFaults.realSleeps = true;
    // Far below the lock's 2 s a statement, well above a frame's share, so
    // that a loaded machine passes.
    constexpr double kBound = 1.0;
    // Booked in the global table: a value next to a player's 1 MiB one
    // costs its reading (a comparison reads the whole record), lock or no
    // lock, which is not what is measured here.
    constexpr int kBooked = -1;
    for (const LockKind kind :
         {LockKind::kShared, LockKind::kReserved, LockKind::kPending, LockKind::kExclusive}) {
        SCOPED_TRACE(NameOf(kind));
        fs::copy_file(made, mPath.CStr(), fs::copy_options::overwrite_existing);
        StartLog(mDir.c_str());
        {
            TPrefsDB db(mPath, true);
            ASSERT_TRUE(db.IsPersistent());
            ASSERT_TRUE(db.SetValue("vlkName", "Ann", 0, true));
            EXPECT_EQ(db.GetInt("vlkUser", -1, -1), -1);
            // Taken after a commit, before the game reads again: while it
            // reads, it holds a reader's lock that keeps "BEGIN EXCLUSIVE"
            // out.
            ASSERT_TRUE(db.SetInt("sound", 40, -1, true));
            ASSERT_TRUE(db.SetInt("level", 1, kBooked, true));
            ASSERT_TRUE(db.Flush());
            std::optional<HeldLock> lock(std::in_place, mPath, kind);

            {
                SCOPED_TRACE("a booking");
                const auto start = Clock::now();
                for (int i = 0; i < kBookedValues; ++i)
                    EXPECT_TRUE(db.SetInt(TString::Format("booked%d", i), i, kBooked, false));
                EXPECT_TRUE(db.SetInt("level", 2, kBooked, false));
                EXPECT_TRUE(db.Commit());
                EXPECT_LT(SecondsSince(start), kBound);
            }
            {
                SCOPED_TRACE("reads");
                const auto start = Clock::now();
                EXPECT_EQ(db.GetValue("vlkName", "", 0).ToStd(), "Ann");
                for (int i = 0; i < kBookedValues; ++i) {
                    EXPECT_EQ(db.GetInt("level", 0, kBooked), 2);
                    EXPECT_EQ(db.GetInt("vlkUser", -1, -1), -1);
                    EXPECT_EQ(db.GetInt("sound", 0, -1), 40);
                }
                EXPECT_EQ(db.GetInt("booked7", 0, kBooked), 7);
                EXPECT_EQ(db.GetUserCount(), players);
                EXPECT_LT(SecondsSince(start), kBound);
            }
            {
                SCOPED_TRACE("a quit's flush");
                const auto start = Clock::now();
                EXPECT_FALSE(db.Flush());
                EXPECT_FALSE(TPrefsDB::FlushAll());
                EXPECT_LT(SecondsSince(start), kBound);
                EXPECT_FALSE(db.IsWritten());
                EXPECT_TRUE(db.IsHeldByAnotherProgram());
                EXPECT_GT(db.GetChangesWaiting(), 0u);
                const std::string waiting = TPrefsDB::DescribeUnwritten().ToStd();
                EXPECT_NE(waiting.find("which another program holds"), std::string::npos)
                    << waiting;
            }
            // Once the lock goes, soon in the file without another save.
            lock.reset();
            const auto released = Clock::now();
            EXPECT_TRUE(WaitUntilWritten(db));
            EXPECT_LT(SecondsSince(released), kBound);
            EXPECT_EQ(QueryOne("SELECT count(*) FROM globals WHERE key LIKE 'booked%'"),
                      std::to_string(kBookedValues));
            EXPECT_EQ(db.GetInt("level", 0, kBooked), 2);
        }
        TPrefsDB reopened(mPath, true);
        EXPECT_EQ(reopened.GetInt("level", 0, kBooked), 2);
        EXPECT_EQ(reopened.GetInt("booked89", 0, kBooked), 89);
    }
}

// A booking another program's lock keeps out to the end of the run is not
// in the file, and the end says how many saves were not written, whatever
// the lock.
TEST_F(TPrefsDBBackgroundTest, InPlace_ABookingKeptOutToTheEndIsReportedUnsaved) {
    MakeOversizedFile();
    const fs::path made = mDir / "made.dat";
    fs::copy_file(mPath.CStr(), made);
    for (const LockKind kind : {LockKind::kShared, LockKind::kExclusive}) {
        SCOPED_TRACE(NameOf(kind));
        fs::copy_file(made, mPath.CStr(), fs::copy_options::overwrite_existing);
        StartLog(mDir.c_str());
        std::optional<HeldLock> lock;
        {
            TPrefsDB db(mPath, true);
            lock.emplace(mPath, kind);
            for (int i = 0; i < kBookedValues; ++i)
                EXPECT_TRUE(db.SetInt(TString::Format("booked%d", i), i, -1, false));
            EXPECT_TRUE(db.Commit());
            EXPECT_FALSE(TPrefsDB::FlushAll());
        }
        EXPECT_NE(Log().find(std::to_string(kBookedValues) +
                             " committed changes of this run were not saved (another program held"),
                  std::string::npos)
            << Log();
        lock.reset();
        EXPECT_EQ(QueryOne("SELECT count(*) FROM globals WHERE key LIKE 'booked%'"), "0");
    }
}

// A file read into memory that another program holds is written soon after
// it lets go, on the real clock, whatever the lock.
TEST_F(TPrefsDBBackgroundTest, SavesAreInTheFileSoonAfterTheLockGoes) {
    gFaults.realSleeps = true;
    TPrefsDB db(mPath, true);
    ASSERT_TRUE(db.SetValue("vlkName", "Ann", 0, true));
    ASSERT_TRUE(db.Flush());
    int saved = 0;
    for (const LockKind kind :
         {LockKind::kShared, LockKind::kReserved, LockKind::kPending, LockKind::kExclusive}) {
        SCOPED_TRACE(NameOf(kind));
        std::optional<HeldLock> lock(std::in_place, mPath, kind);
        EXPECT_TRUE(db.SetInt("level", ++saved, 0, true));
        EXPECT_FALSE(db.Flush());
        EXPECT_TRUE(db.IsHeldByAnotherProgram());
        lock.reset();
        const auto released = Clock::now();
        EXPECT_TRUE(WaitUntilWritten(db));
        const double delay = SecondsSince(released);
        RecordProperty(std::string("delay_ms_") + std::to_string(saved),
                       static_cast<int>(delay * 1000));
        EXPECT_LT(delay, 0.25);
        EXPECT_EQ(QueryOne("SELECT count(*) FROM uservalues WHERE key='level'"), "1");
    }
}

// A lock another program holds as the game starts hides no player: a
// reader's or a write lock's leaves the players read at once, the saves of
// the run kept and written once it goes; one that keeps the file from
// being read is waited for (on the real clock, let go as the start waits).
TEST_F(TPrefsDBBackgroundTest, ALockAtTheStartHidesNoPlayer) {
    {
        TPrefsDB db(mPath, true);
        ASSERT_TRUE(db.SetValue("vlkName", "Ann", 0, true));
        ASSERT_TRUE(db.SetValue("vlkName", "Bea", 1, true));
    }
    gFaults.realSleeps = true;
    int run = 0;
    for (const LockKind kind :
         {LockKind::kShared, LockKind::kReserved, LockKind::kPending, LockKind::kExclusive}) {
        SCOPED_TRACE(NameOf(kind));
        StartLog(mDir.c_str());
        const bool keepsReadsOut = kind == LockKind::kPending || kind == LockKind::kExclusive;
        std::optional<HeldLock> lock(std::in_place, mPath, kind);
        // A lock that keeps reads out goes once the start says it waits.
        std::thread release;
        if (keepsReadsOut)
            release = std::thread([&] {
                const auto limit = Clock::now() + std::chrono::seconds(60);
                while (Log().find("the game waits up to") == std::string::npos &&
                       Clock::now() < limit)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                lock.reset();
            });
        {
            TPrefsDB db(mPath, true);
            if (release.joinable())
                release.join();
            EXPECT_TRUE(db.IsPersistent());
            EXPECT_FALSE(db.WasHeldAtOpening());
            ASSERT_EQ(db.GetUserCount(), 2 + run);
            EXPECT_EQ(db.GetValue("vlkName", "", 1).ToStd(), "Bea");
            const int made = db.GetUserCount();
            EXPECT_TRUE(db.SetValue("vlkName", "Cy", made, true));
            EXPECT_TRUE(db.SetInt("vlkUser", made, -1, true));
            lock.reset();
            EXPECT_TRUE(WaitUntilWritten(db));
        }
        EXPECT_EQ(Log().find("kept in memory for this run only"), std::string::npos) << Log();
        EXPECT_EQ(keepsReadsOut, Log().find("the game waits up to") != std::string::npos) << Log();
        ++run;
        TPrefsDB reopened(mPath, true);
        EXPECT_EQ(reopened.GetUserCount(), 2 + run);
        EXPECT_EQ(reopened.GetValue("vlkName", "", 1 + run).ToStd(), "Cy");
        EXPECT_EQ(reopened.GetInt("vlkUser", -1, -1), 1 + run);
    }
}

// A file used in place that another program holds for writing as the game
// starts is read as well, and its saves, written in the background, follow
// the lock once it goes.
TEST_F(TPrefsDBBackgroundTest, InPlace_AWriteLockAtTheStartHidesNoPlayer) {
    const int players = MakeOversizedFile();
    StartLog(mDir.c_str());
    std::optional<HeldLock> lock(std::in_place, mPath, LockKind::kReserved);
    {
        TPrefsDB db(mPath, true);
        EXPECT_TRUE(db.IsPersistent());
        EXPECT_NE(Log().find("at once and to the disk in the background"), std::string::npos)
            << Log();
        ASSERT_EQ(db.GetUserCount(), players);
        EXPECT_EQ(db.GetValue("big", "", 0).Length(), size_t{1} << 20);
        EXPECT_TRUE(db.SetValue("vlkName", "Cy", players, true));
        EXPECT_TRUE(db.SetInt("vlkUser", players, -1, true));
        EXPECT_FALSE(db.IsWritten());
        lock.reset();
        EXPECT_TRUE(WaitUntilWritten(db));
    }
    TPrefsDB reopened(mPath, true);
    EXPECT_EQ(reopened.GetUserCount(), players + 1);
    EXPECT_EQ(reopened.GetValue("vlkName", "", players).ToStd(), "Cy");
    EXPECT_EQ(reopened.GetInt("vlkUser", -1, -1), players);
}

// A file another program keeps from being read past the start's wait is
// left as it is, and the database says so, for the game to show: the run
// goes on in memory. (The wait passes without taking its time here.)
TEST_F(TPrefsDBBackgroundTest, AFileUnreadableThroughTheStartIsSaidSo) {
    {
        TPrefsDB db(mPath, true);
        ASSERT_TRUE(db.SetValue("vlkName", "Ann", 0, true));
    }
    StartLog(mDir.c_str());
    HeldLock lock(mPath, LockKind::kExclusive);
    {
        TPrefsDB db(mPath, true);
        EXPECT_TRUE(db.WasHeldAtOpening());
        EXPECT_FALSE(db.IsPersistent());
    }
    EXPECT_NE(Log().find("kept in memory for this run only"), std::string::npos) << Log();
    lock.Release();
    TPrefsDB reopened(mPath, true);
    EXPECT_FALSE(reopened.WasHeldAtOpening());
    EXPECT_EQ(reopened.GetValue("vlkName", "", 0).ToStd(), "Ann");
}
