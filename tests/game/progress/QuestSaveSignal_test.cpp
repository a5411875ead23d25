// Ends a program that saves the quest map again and again (QuestSaver.h,
// its "quit" mode: the game's quit signals and their last resort) with one
// signal, each of SIGTERM, SIGINT and SIGHUP, while every sync of the disk
// takes 200 ms more, so that saves wait for the disk when the signal
// comes: it ends with 0, and the store holds every save that had
// returned, whole. Held, its main thread never gets to the quit: the
// signal's watcher writes the saves and ends it.
#include <gtest/gtest.h>

#include "support/ReportingChild.h"
#include "support/TempFolder.h"

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

const char kSaver[] = CORVALO_BINARY_DIR "/tests/game/progress/quest_saver/quest_saver";
const char kKey[] = "KrvdsPomeXXX";

struct SignalCase {
    const char* name;
    int signal;
    bool held;
};

const SignalCase kCases[] = {
    {"Sigterm", SIGTERM, false},       {"Sigint", SIGINT, false},
    {"Sighup", SIGHUP, false},         {"SigtermWhileHeld", SIGTERM, true},
    {"SighupWhileHeld", SIGHUP, true},
};

class QuestSaveSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(QuestSaveSignal, OneSignalEndsItWithZeroAndKeepsEveryReturnedSave) {
    const SignalCase& c = GetParam();
    ASSERT_TRUE(std::filesystem::exists(kSaver)) << kSaver;
    support::TempFolder folder("corvalo-quest-signal-");
    const std::string user = folder.Path().string();
    const std::string data = std::string(CORVALO_TEST_DATA) + "/game";
    int returned = 0;
    int status = -1;
    {
        support::ReportingChild saver(
            {kSaver, "quit", user, data, kKey, "1", "20261213", c.held ? "1" : "0"});
        ASSERT_TRUE(saver.IsRunning());
        // Six saves: with syncs this slow, some of them wait for the disk.
        ASSERT_TRUE(saver.ReadNumbers(6)) << "the saver ended before its saves";
        // The limit is only met by a saver that never ends.
        status = saver.SignalAndWait(c.signal, std::chrono::seconds(60));
        for (const std::string& line : saver.Lines()) {
            if (line.find(' ') == std::string::npos && line != "held")
                returned = std::max(returned, std::atoi(line.c_str()));
        }
        if (c.held) {
            EXPECT_EQ(saver.Lines().back(), "held");
        }
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << (status == -1 ? " (did not end)" : "");
    support::ReportingChild checker({kSaver, "check", user, data, kKey});
    ASSERT_TRUE(checker.IsRunning() && checker.ReadNumbers(3)) << "the check did not answer";
    EXPECT_EQ(checker.Lines()[0], "ok");
    EXPECT_EQ(checker.Lines()[2], "whole");
    EXPECT_GE(checker.Numbers()[1], returned) << "a save that had returned was lost";
    EXPECT_GE(returned, 5);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuestSaveSignal, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
