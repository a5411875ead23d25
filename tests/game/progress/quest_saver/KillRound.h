#pragma once

// One round of the kill test of the game's saves: starts the quest saver
// (QuestSaver.h), lets it report some saves, kills it with SIGKILL a
// moment later and reads what the store kept. The test in make test and
// the bench that prints the whole table share it.
#include "support/ReportingChild.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace quest_saver {

struct KillRoundResult {
    // The saver ran, reported, died by the kill, and the check answered.
    bool ran = false;
    // The last save that had returned, and the last that had passed a
    // durable point (0 for none).
    int first = 0;
    int returned = 0;
    int durable = 0;
    // How long each durable point waited for the disk, in ms.
    std::vector<double> durableWaits;
    // The save the store holds, whether the map is one save's whole, and
    // SQLite's integrity check of the file.
    int stored = 0;
    bool whole = false;
    std::string integrity;
    std::string failure;

    // The saves that returned in the round, and those of them that the
    // store does not hold.
    int Returned() const { return returned >= first && first > 0 ? returned - first + 1 : 0; }
    int Lost() const { return returned > stored ? returned - stored : 0; }
};

struct KillRoundSetup {
    std::string program;
    std::string userFolder;
    std::string dataFolder;
    std::string key;
    bool slowSync = false;
    unsigned seed = 0;
    // Lines (saves and durable points) read before the kill, then the wait.
    size_t lines = 1;
    std::chrono::microseconds after{0};
};

inline KillRoundResult RunKillRound(const KillRoundSetup& setup) {
    KillRoundResult result;
    {
        // Under `timeout`, so that a saver the round fails to kill still
        // ends.
        support::ReportingChild saver({"timeout", "-s", "KILL", "300", setup.program, "save",
                                       setup.userFolder, setup.dataFolder, setup.key,
                                       setup.slowSync ? "1" : "0", std::to_string(setup.seed)},
                                      true);
        if (!saver.IsRunning()) {
            result.failure = "the saver did not start";
            return result;
        }
        if (!saver.ReadNumbers(setup.lines)) {
            result.failure = "the saver ended before its saves";
            return result;
        }
        std::this_thread::sleep_for(setup.after);
        saver.Kill();
        for (const std::string& line : saver.Lines()) {
            const int r = std::atoi(line.c_str());
            const size_t durable = line.find(" durable ");
            if (durable != std::string::npos) {
                result.durable = r;
                result.durableWaits.push_back(std::atof(line.c_str() + durable + 9));
            } else {
                result.returned = r;
                if (result.first == 0)
                    result.first = r;
            }
        }
    }
    support::ReportingChild checker(
        {setup.program, "check", setup.userFolder, setup.dataFolder, setup.key});
    if (!checker.IsRunning() || !checker.ReadNumbers(3)) {
        result.failure = "the check did not answer";
        return result;
    }
    result.integrity = checker.Lines()[0];
    result.stored = checker.Numbers()[1];
    result.whole = checker.Lines()[2] == "whole";
    result.ran = true;
    return result;
}

} // namespace quest_saver
