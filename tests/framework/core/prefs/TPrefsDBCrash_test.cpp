// Kills a process that is committing to a preferences database at random
// moments and checks that every commit it reported survives and that the
// file stays a whole, readable database.
#include "framework/core/prefs/TPrefsDB.h"
#include "framework/core/settings/TSettings.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/ReportingChild.h"
#include "support/SqliteIntegrity.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kWriter[] = CORVALO_BINARY_DIR "/tests/framework/core/prefs/prefs_writer/prefs_writer";

// Kills the writer, started with these arguments, once it has reported
// as many commits as numbersBefore gives (0: it may die before its first)
// and a random spin more. Gives the highest number reported.
int KillWriterRuns(const std::vector<std::string>& arguments, int runs, unsigned seed,
                   const std::function<size_t(std::mt19937&)>& numbersBefore) {
    std::mt19937 random(seed);
    int highestReported = 0;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run) + ", seed " + std::to_string(seed));
        support::ReportingChild writer(arguments);
        EXPECT_TRUE(writer.IsRunning());
        const size_t commits = numbersBefore(random);
        if (commits > 0 && !writer.ReadNumbers(commits)) {
            ADD_FAILURE() << "the writer stopped on its own";
            return highestReported;
        }
        for (volatile unsigned spin = random() % 300000; spin > 0;) {
            spin = spin - 1;
        }
        EXPECT_TRUE(writer.Kill());
        for (int number : writer.Numbers()) {
            EXPECT_GT(number, highestReported) << "numbers only grow across runs";
            highestReported = number;
        }
    }
    return highestReported;
}

// The file is a whole database, never set aside, that holds every number
// up to its counter (at least the highest reported), whole, and nothing
// beyond. Gives the counter.
int ExpectEveryNumberUpToTheCounter(const fs::path& dir, const std::string& database,
                                    int highestReported) {
    EXPECT_EQ(support::IntegrityCheck(database), "ok");
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".bad"), std::string::npos)
            << "the database was never set aside: " << entry.path();
    SetSetting(TSettingKey::kEncryptionKey, "crash-test");
    TPrefsDB db(TString(database), true);
    EXPECT_TRUE(db.IsPersistent());
    const int counter = db.GetInt("counter", 0, -1);
    EXPECT_GE(counter, highestReported);
    for (int i = 1; i <= counter; ++i) {
        if (db.GetValue(TString::Format("v%d", i), "", -1).ToStd() !=
                "value-" + std::to_string(i) ||
            db.GetInt(TString::Format("u%d", i), -1, i % 3) != i) {
            ADD_FAILURE() << "number " << i << " is not whole";
            break;
        }
    }
    EXPECT_EQ(db.GetValue(TString::Format("v%d", counter + 1), "absent", -1).ToStd(), "absent");
    return counter;
}

} // namespace

TEST(TPrefsDBCrash, KilledWriter_KeepsEveryReportedCommit) {
    ASSERT_TRUE(fs::exists(kWriter)) << kWriter;
    support::TempFolder folder("corvalo-prefs-crash-");
    const fs::path& dir = folder.Path();
    std::string database = (dir / "prefsdb.dat").string();

    // Some runs die before their first commit, even while the file is
    // being made; the others after a few commits, somewhere inside the
    // next one.
    const int highestReported = KillWriterRuns({kWriter, database, "1000000"}, 30, 20261209,
                                               [](std::mt19937& random) { return random() % 6; });
    ASSERT_GT(highestReported, 0);
    const int counter = ExpectEveryNumberUpToTheCounter(dir, database, highestReported);
    TPrefsDB db(TString(database), true);
    EXPECT_EQ(db.GetUserCount(), counter >= 2 ? 3 : 2);
}

// A file too large to be copied into memory is used in place: a commit is
// in the file once it returns, before the disk has it, so a kill at any
// moment (in a commit, or while the writing thread syncs) keeps every
// commit that returned and leaves a whole database.
TEST(TPrefsDBCrash, KilledWriterInPlace_KeepsEveryReturnedCommit) {
    ASSERT_TRUE(fs::exists(kWriter)) << kWriter;
    support::TempFolder folder("corvalo-prefs-crash-in-place-");
    const fs::path& dir = folder.Path();
    std::string database = (dir / "prefsdb.dat").string();
    SetSetting(TSettingKey::kEncryptionKey, "crash-test");
    const int players = static_cast<int>(TPrefsDB::kMaxCopiedFileBytes >> 20) + 2;
    {
        const TString value(std::string(1 << 20, 'p'));
        TPrefsDB db(TString(database), true);
        for (int i = 0; i < players; ++i)
            ASSERT_TRUE(db.SetValue("big", value, i, false));
        ASSERT_TRUE(db.Commit());
    }
    ASSERT_GT(fs::file_size(database), TPrefsDB::kMaxCopiedFileBytes);

    const int highestReported =
        KillWriterRuns({kWriter, database, "1000000", "returned"}, 10, 20261213,
                       [](std::mt19937& random) { return 1 + random() % 8; });
    ExpectEveryNumberUpToTheCounter(dir, database, highestReported);
    TPrefsDB db(TString(database), true);
    EXPECT_EQ(db.GetUserCount(), players);
    EXPECT_EQ(db.GetValue("big", "", players - 1).Length(), size_t{1} << 20);
}
