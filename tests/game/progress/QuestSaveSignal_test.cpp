// Ends a program that saves the quest map again and again (QuestSaver.h,
// its "quit" mode: the game's quit signals and their last resort, and a
// shut down in the game's order, the store closing while its writer
// commits) with signals, while every sync of the disk is slow, so that
// saves wait for the disk when the signals come: it ends with 0, and the
// store holds every save that had returned, whole, whatever signals
// follow the first: one, two 1 ms apart, HUP then TERM, two HUPs, three
// TERMs, the program and then its process group (as GNU `timeout` does),
// one later during the slow close. Where the last resort ends it, it says
// why and that the saves are written, and it is never for a signal that
// came with the first. Held, its main thread never gets to the quit: the
// signal's watcher writes the saves and ends it.
#include <gtest/gtest.h>

#include "support/ReportingChild.h"
#include "support/TempFolder.h"
#include "support/XProgram.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

const char kSaver[] = CORVALO_BINARY_DIR "/tests/game/progress/quest_saver/quest_saver";
const char kKey[] = "KrvdsPomeXXX";

// How the saver's last resort may end it (its line), if it does.
enum class Ending {
    kOrderlyOrAfterTheBound, // any but "another signal"
    kQuitNotTaken,           // held: only the watcher's bound ends it
    kAny,
};

struct SignalCase {
    const char* name;
    int signal;
    // The saver's held argument: 1 held for good after five saves, 2 no
    // durable points (its main thread takes the quit at once).
    int held;
    // The saver's slow argument: 1 is 200 ms more a sync, more is that many
    // ms (past the saver's 1 s bound).
    int slow = 1;
    // The signals after the first, sent laterAfterMs after it, or once the
    // saver closes its store; to the saver's process group with toGroup.
    std::vector<int> later = {};
    int laterAfterMs = 0;
    bool afterClosing = false;
    bool toGroup = false;
    Ending ending = Ending::kOrderlyOrAfterTheBound;
    // With the game's notice (a second after the signal) and the disk
    // wait's bound, in ms; 0 without them.
    int diskBoundMs = 0;
};

const SignalCase kCases[] = {
    {"Sigterm", SIGTERM, 0},
    {"Sigint", SIGINT, 0},
    {"Sighup", SIGHUP, 0},
    {"SigtermWhileHeld", SIGTERM, 1, 1, {}, 0, false, false, Ending::kQuitNotTaken},
    {"SighupWhileHeld", SIGHUP, 1, 1, {}, 0, false, false, Ending::kQuitNotTaken},
    {"TwoSigtermsOneMsApart", SIGTERM, 0, 1, {SIGTERM}, 1},
    {"SighupThenSigterm", SIGHUP, 0, 1, {SIGTERM}, 1},
    {"TwoSighups", SIGHUP, 0, 1, {SIGHUP}, 1},
    {"ThreeSigterms", SIGTERM, 0, 1, {SIGTERM, SIGTERM}, 1},
    {"SigtermToTheProgramThenItsGroup", SIGTERM, 0, 1, {SIGTERM}, 0, false, true},
    {"TwoSigtermsWhileHeld", SIGTERM, 1, 1, {SIGTERM}, 1, false, false, Ending::kQuitNotTaken},
    // Each sync 1.5 s slower, past the saver's bound of 1 s: the writer
    // commits as the store closes, and the watcher ends the shut down.
    {"SigtermDuringASlowClose", SIGTERM, 2, 1500},
    {"TwoSigintsDuringASlowClose", SIGINT, 2, 1500, {SIGINT}, 1, true},
    {"AnotherSigtermLaterDuringASlowClose",
     SIGTERM,
     2,
     1500,
     {SIGTERM, SIGTERM},
     1300,
     true,
     false,
     Ending::kAny},
    // Each sync 2 s slower: the writing after the signal takes far longer
    // than the disk wait's bound of 3 s, but the disk never stops for that
    // long, so every save is written and the game ends with 0.
    {"SigtermOnADiskSlowerThanTheWaitsBound",
     SIGTERM,
     2,
     2000,
     {},
     0,
     false,
     false,
     Ending::kOrderlyOrAfterTheBound,
     3000},
};

bool IsSave(const std::string& line) {
    return !line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) &&
           line.find(' ') == std::string::npos;
}

class QuestSaveSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(QuestSaveSignal, SignalsEndItWithZeroAndKeepEveryReturnedSave) {
    const SignalCase& c = GetParam();
    ASSERT_TRUE(std::filesystem::exists(kSaver)) << kSaver;
    support::TempFolder folder("corvalo-quest-signal-");
    const std::string user = folder.Path().string();
    const std::string data = std::string(CORVALO_TEST_DATA) + "/game";
    int returned = 0;
    int status = -1;
    std::vector<std::string> lines;
    {
        std::vector<std::string> arguments = {kSaver,     "quit",
                                              user,       data,
                                              kKey,       std::to_string(c.slow),
                                              "20261213", std::to_string(c.held)};
        if (c.diskBoundMs > 0) {
            arguments.push_back("1000");
            arguments.push_back(std::to_string(c.diskBoundMs));
        }
        support::ReportingChild saver(arguments, c.toGroup);
        ASSERT_TRUE(saver.IsRunning());
        // Six saves: with syncs this slow, some of them wait for the disk.
        ASSERT_TRUE(saver.ReadNumbers(6)) << "the saver ended before its saves";
        saver.Signal(c.signal);
        const auto first = std::chrono::steady_clock::now();
        // (A saver that ends first has no more lines.)
        if (c.afterClosing)
            saver.ReadUntilLine("closing");
        std::this_thread::sleep_until(first + std::chrono::milliseconds(c.laterAfterMs));
        for (size_t k = 0; k < c.later.size(); ++k) {
            if (k > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            saver.Signal(c.later[k], c.toGroup);
        }
        // The limit is only met by a saver that never ends.
        status = saver.WaitForEnd(std::chrono::seconds(90));
        lines = saver.Lines();
    }
    // The saves that returned before the last resort began (it writes
    // them all; those that return while it writes may be cut), or all.
    const auto lastResort = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("last resort", 0) == 0;
    });
    std::string said;
    for (auto line = lines.begin(); line != lines.end(); ++line) {
        if (IsSave(*line) && line < lastResort)
            returned = std::max(returned, std::atoi(line->c_str()));
        if (!IsSave(*line))
            said += *line + "\n";
    }
    if (c.held == 1) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), "held"), lines.end());
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << (status == -1 ? " (did not end)" : "");
    // The last resort's lines: why, then that the saves are written, as
    // the last line it prints (the main thread may go on meanwhile).
    if (lastResort != lines.end()) {
        std::vector<std::string> after;
        for (auto line = lastResort + 1; line != lines.end(); ++line) {
            if (!IsSave(*line) && line->find(" durable ") == std::string::npos &&
                *line != "closing" && *line != "waiting for the disk")
                after.push_back(*line);
        }
        EXPECT_EQ(after, std::vector<std::string>{"written"}) << said;
        if (c.ending == Ending::kOrderlyOrAfterTheBound) {
            EXPECT_NE(*lastResort, "last resort another signal") << said;
        }
    }
    if (c.ending == Ending::kQuitNotTaken) {
        EXPECT_TRUE(lastResort != lines.end() && *lastResort == "last resort quit not taken")
            << said;
    }
    support::ReportingChild checker({kSaver, "check", user, data, kKey});
    ASSERT_TRUE(checker.IsRunning() && checker.ReadNumbers(3)) << "the check did not answer";
    EXPECT_EQ(checker.Lines()[0], "ok");
    EXPECT_EQ(checker.Lines()[2], "whole");
    EXPECT_GE(checker.Numbers()[1], returned) << "a save that had returned was lost\n" << said;
    EXPECT_GE(returned, 5);
}

// A disk that stops taking the saves: from the sixth save on, the writing
// thread's syncs hang for good; in some rows the log never returns either
// (a thread holds it in a write that never ends), and the game's lines go
// to standard error. Two signals together are one request: the
// saver shuts down in order, its close waits for the disk, the last resort
// waits too, and the game says that it waits (not before its notice). Then
// a later signal ends it within a second, or, with none, the wait's bound
// does; either way with 1 and the game's line naming what was not written,
// and the file opens whole with every save the disk took.
struct HungDiskCase {
    const char* name;
    bool laterSignal;
    int diskBoundMs;
    const char* gaveUp;   // the saver's line
    const char* gameLine; // part of the game's
    bool logHeld = false;
};

const HungDiskCase kHungDiskCases[] = {
    {"ALaterSignal", true, 60000, "gave up another signal",
     "while the game waited for the disk; it ends at once (not written: "},
    {"TheWaitsBound", false, 5000, "gave up bound",
     "), its bound; the game ends at once (not written: "},
    {"ALaterSignalWithTheLogHeld", true, 60000, "gave up another signal",
     "while the game waited for the disk; it ends at once (not written: ", true},
    {"TheWaitsBoundWithTheLogHeld", false, 5000, "gave up bound",
     "), its bound; the game ends at once (not written: ", true},
};

class QuestSaveHungDisk : public ::testing::TestWithParam<HungDiskCase> {};

TEST_P(QuestSaveHungDisk, SignalsTogetherWaitThenTheGameEndsWithoutTheSavesAndTheFileWhole) {
    const HungDiskCase& c = GetParam();
    constexpr int kNoticeMs = 2000;
    ASSERT_TRUE(std::filesystem::exists(kSaver)) << kSaver;
    support::TempFolder folder("corvalo-quest-hung-disk-");
    const std::string user = folder.Path().string();
    const std::string data = std::string(CORVALO_TEST_DATA) + "/game";
    int status = -1;
    std::vector<std::string> lines;
    std::chrono::steady_clock::duration afterLater{};
    std::chrono::steady_clock::duration afterFirst{};
    std::chrono::steady_clock::duration untilNotice{};
    {
        support::ReportingChild saver({kSaver, "quit", user, data, kKey,
                                       c.logHeld ? "gate-log" : "gate", "20261213", "0",
                                       std::to_string(kNoticeMs), std::to_string(c.diskBoundMs)});
        ASSERT_TRUE(saver.IsRunning());
        ASSERT_TRUE(saver.ReadUntilLine("held at the disk", std::chrono::seconds(120)))
            << "the saver's writing thread never reached the disk";
        if (c.logHeld) {
            ASSERT_TRUE(saver.ReadUntilLine("log held", std::chrono::seconds(60)))
                << "the saver's log was not held";
        }
        saver.Signal(SIGTERM);
        const auto first = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        saver.Signal(SIGTERM);
        // The limit is only met by a saver that never says it waits.
        const bool noticed = saver.ReadUntilLine("waiting for the disk", std::chrono::seconds(60));
        untilNotice = std::chrono::steady_clock::now() - first;
        const auto later = std::chrono::steady_clock::now();
        if (noticed && c.laterSignal)
            saver.Signal(SIGTERM);
        // The limit is only met by a saver that never ends.
        status = saver.WaitForEnd(std::chrono::seconds(90));
        afterLater = std::chrono::steady_clock::now() - later;
        afterFirst = std::chrono::steady_clock::now() - first;
        lines = saver.Lines();
        ASSERT_TRUE(noticed) << "no notice that the game waits for the disk";
    }
    std::string said;
    int durable = 0;
    for (const std::string& line : lines) {
        if (!IsSave(line))
            said += line + "\n";
        if (line.find(" durable") != std::string::npos)
            durable = std::atoi(line.c_str());
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
        << "status " << status << (status == -1 ? " (did not end)" : "") << "\n"
        << said;
    EXPECT_GE(untilNotice, std::chrono::milliseconds(kNoticeMs));
    if (c.laterSignal) {
        EXPECT_LT(afterLater, std::chrono::seconds(1));
    } else {
        EXPECT_GE(afterFirst, std::chrono::milliseconds(c.diskBoundMs));
    }
    // Shut down in order, the close held, then the last resort held too.
    const auto closing = std::find(lines.begin(), lines.end(), "closing");
    const auto lastResort = std::find(lines.begin(), lines.end(), "last resort shut down not done");
    const auto notice = std::find(lines.begin(), lines.end(), "waiting for the disk");
    EXPECT_TRUE(closing < lastResort && lastResort < notice) << said;
    EXPECT_EQ(lines.back(), c.gaveUp) << said;
    const std::string log =
        support::ReadWholeFile(user + (c.logHeld ? "/errors.txt" : "/logfile.txt"));
    const size_t gameLine = log.find(c.gameLine);
    ASSERT_NE(gameLine, std::string::npos) << log;
    const size_t named = log.find(" to \"" + user + "/prefsdb.dat\"", gameLine);
    EXPECT_NE(named, std::string::npos) << log;
    EXPECT_NE(log.substr(gameLine, named - gameLine).find(" saved change"), std::string::npos)
        << log;
    support::ReportingChild checker({kSaver, "check", user, data, kKey});
    ASSERT_TRUE(checker.IsRunning() && checker.ReadNumbers(3)) << "the check did not answer";
    EXPECT_EQ(checker.Lines()[0], "ok");
    EXPECT_EQ(checker.Lines()[2], "whole");
    EXPECT_GE(checker.Numbers()[1], durable) << "a save the disk took was lost\n" << said;
    EXPECT_GE(durable, 5);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuestSaveHungDisk, ::testing::ValuesIn(kHungDiskCases),
                         [](const ::testing::TestParamInfo<HungDiskCase>& info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Signals, QuestSaveSignal, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
