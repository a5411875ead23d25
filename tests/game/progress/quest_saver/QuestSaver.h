#pragma once

// The program that the kill tests of the game's saves stop: it saves the
// current player's quest map again and again, as the world map does, and
// now and then reaches the point from which the screens count a save as
// kept (vlkGameSettings::WaitUntilSaved). RunQuestSaver is its whole main,
// shared by the test's program and the bench that runs itself as one.
//
//   save <user data folder> <game data folder> <key> <slow> <seed>
//     Save r gives every node of the map the best score r; r goes on from
//     the stored map. Once SaveMetamap returned it prints "r", and once a
//     durable point after it returned "r durable" (about one save in six,
//     chosen by the seed). One save every 10 ms, about as often as the
//     issue's run of quest-map saves. With slow 1 every sync of the
//     database file takes 200 ms more, as on a slow disk; a larger slow
//     is the ms each sync takes more.
//   quit <user data folder> <game data folder> <key> <slow> <seed> <held>
//     As save, with the game's quit signals (SIGINT, SIGTERM, SIGHUP)
//     installed and the game's last resort (the saves written before a
//     forced end): a signal ends the loop, and the saver shuts down in the
//     game's order: it prints "closing", closes the store (whose writer
//     still commits) and then takes its signal handlers down. With held 1,
//     after five saves it prints "held" and its main thread waits for
//     ever, as one held in a step nothing can stop; the signal watcher
//     must end it, here a second after the signal. With held 2 it makes
//     no durable points, so that its main thread takes the quit at once
//     however slow the disk, and closes the store while its writer
//     commits. The last resort prints
//     "last resort" and why ("quit not taken", "shut down not done",
//     "another signal"), then "written" once the saves are in the file,
//     or "not written".
//   quit ... <held> <notice ms> <disk bound ms>
//     As quit, with the game's notice that the saves wait for the disk
//     and its give up (QuitSignalSaves.h) at these times after the first
//     signal: it prints "waiting for the disk" once the game said so, and
//     "gave up" and why ("another signal", "bound") before the game's
//     line on what was not written, to the log ("logfile.txt" in the user
//     data folder). With slow "gate" the syncs go to the disk until save
//     5, then its durable point ("5 durable"), and the writing thread's
//     syncs are held for good (a disk that hangs); it prints "held at the
//     disk" once the writing thread waits there, and makes no more
//     durable points. With slow "gate-log" as with "gate", and the log
//     never returns as well: its standard error goes to "errors.txt" in the
//     user data folder, and once held at the disk every open of
//     "logfile.txt" waits for good (the program's own fopen, gLogOpensHang)
//     and a thread of its own logs a line, so that it holds the log's lock
//     there; it prints "log held" once it does.
//   check <user data folder> <game data folder> <key>
//     Prints three lines: SQLite's integrity check of "prefsdb.dat"
//     ("ok" for a sound file), then the stored save (the best score of
//     node 0, 0 for none), then "whole" when every node has it and
//     "mixed" otherwise.
#include "framework/app/QuitSignalSaves.h"
#include "framework/core/files/TFileSystem.h"
#include "framework/core/log/TLog.h"
#include "framework/core/prefs/TPrefsDB.h"
#include "framework/core/settings/TSettings.h"
#include "game/data/ModeFiles.h"
#include "game/progress/clsMetamap.h"
#include "game/progress/dtGameSettings.h"
#include "game/state/dtUserState.h"
#include "platform/process/QuitSignals.h"
#include "velk/data/vlkXmlData.h"
#include "velk/game/GameConfig.h"

#include "support/GameDataFolder.h"
#include "support/SqliteFaults.h"
#include "support/SqliteIntegrity.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

namespace quest_saver {

inline int gSlowSyncMs = 200;
// Set: an open of the log waits for good, as on a disk that hangs; held
// once a thread waits there. The program that runs the saver opens files
// with an fopen that does so.
inline std::atomic<bool> gLogOpensHang{false};
inline std::atomic<bool> gLogOpenHeld{false};

inline void SlowSync() {
    std::this_thread::sleep_for(std::chrono::milliseconds(gSlowSyncMs));
}

inline void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// The game's last resort (its saves written before the forced end), saying
// why and what it did.
inline bool SaverLastResort(const platform::QuitSignalEnding& ending) {
    switch (ending.why) {
    case platform::QuitSignalEnd::kQuitNotTaken:
        Say("last resort quit not taken");
        break;
    case platform::QuitSignalEnd::kShutDownNotDone:
        Say("last resort shut down not done");
        break;
    case platform::QuitSignalEnd::kAnotherSignal:
        Say("last resort another signal");
        break;
    }
    const bool written = TPrefsDB::FlushAll();
    Say(written ? "written" : "not written");
    return written;
}

inline bool SaverNotice(uint32_t sinceSignalMs) {
    const bool waiting = SayTheSavesWaitForTheDisk(sinceSignalMs);
    if (waiting)
        Say("waiting for the disk");
    return waiting;
}

inline void SaverGiveUp(const platform::QuitSignalGivingUp& givingUp) {
    Say(givingUp.why == platform::QuitSignalGiveUp::kAnotherSignal ? "gave up another signal"
                                                                   : "gave up bound");
    SayWhatTheDiskDidNotTake(givingUp);
}

// Takes the signal handlers down once the store has closed, as the game's
// platform does after its settings.
struct QuitSignalsInstalled {
    QuitSignalsInstalled(uint32_t noticeMs, uint32_t diskBoundMs) {
        platform::SetQuitSignalBound(1000);
        platform::SetQuitSignalLastResort(&SaverLastResort);
        if (noticeMs > 0) {
            platform::QuitSignalDiskWait wait;
            wait.notice = &SaverNotice;
            wait.giveUp = &SaverGiveUp;
            wait.noticeMs = noticeMs;
            wait.boundMs = diskBoundMs;
            platform::SetQuitSignalDiskWait(wait);
        }
        platform::InstallQuitSignals();
    }
    ~QuitSignalsInstalled() { platform::UninstallQuitSignals(); }
    QuitSignalsInstalled(const QuitSignalsInstalled&) = delete;
    QuitSignalsInstalled& operator=(const QuitSignalsInstalled&) = delete;
};

// The map's stored save: node 0's best score, -1 when the nodes differ.
inline int StoredSave(const clsMetamap& map) {
    const int r = map.GetNodeCount() > 0 ? map.GetNode(0)->bestScore : 0;
    for (int k = 1; k < map.GetNodeCount(); ++k)
        if (map.GetNode(k)->bestScore != r)
            return -1;
    return r;
}

inline int RunQuestSaver(int argc, char** argv) {
    const bool quit = (argc == 8 || argc == 10) && std::strcmp(argv[1], "quit") == 0;
    const bool save = quit || (argc == 7 && std::strcmp(argv[1], "save") == 0);
    const bool check = argc == 5 && std::strcmp(argv[1], "check") == 0;
    if (!save && !check) {
        std::fprintf(stderr,
                     "usage: %s save <user folder> <game data folder> <key> <slow> <seed>\n"
                     "       %s quit <user folder> <game data folder> <key> <slow> <seed> <held> "
                     "[<notice ms> <disk bound ms>]\n"
                     "       %s check <user folder> <game data folder> <key>\n",
                     argv[0], argv[0], argv[0]);
        return 2;
    }
    const bool held = quit && std::atoi(argv[7]) == 1;
    bool durablePoints = !quit || std::atoi(argv[7]) != 2;
    const bool logHeld = save && std::strcmp(argv[5], "gate-log") == 0;
    const bool gate = save && (std::strcmp(argv[5], "gate") == 0 || logHeld);
    std::optional<QuitSignalsInstalled> signals;
    if (quit && argc == 10)
        StartLog(argv[2]);
    if (logHeld) {
        const std::string errors = std::string(argv[2]) + "/errors.txt";
        const int errorsFile = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
        if (errorsFile < 0 || dup2(errorsFile, 2) < 0) {
            std::printf("quest_saver: no file for standard error\n");
            return 1;
        }
    }
    if (quit)
        signals.emplace(argc == 10 ? std::atoi(argv[8]) : 0, argc == 10 ? std::atoi(argv[9]) : 0);
    const std::string userFolder = argv[2];
    if (check) {
        std::printf("%s\n", support::IntegrityCheck(userFolder + "/prefsdb.dat").c_str());
        std::fflush(stdout);
    }
    support::InstallSqliteFaults();
    if (save && std::atoi(argv[5]) != 0) {
        if (std::atoi(argv[5]) > 1)
            gSlowSyncMs = std::atoi(argv[5]);
        support::gSqliteFaults.onSync = &SlowSync;
    }
    support::LoadGameDataFolder(argv[4], argv[2], argv[3]);

    dtGameSettings settings;
    TPrefsDB& prefs = *settings.GetPrefs();
    if (!prefs.IsPersistent()) {
        std::fprintf(stderr, "quest_saver: no database file\n");
        return 1;
    }
    if (prefs.GetUserCount() == 0) {
        prefs.SetValue("vlkName", "Quest", 0, true);
        prefs.SetInt("vlkUser", 0, -1, true);
    }
    settings.ChangeUserData();
    clsMetamap* map = settings.GetUserState()->GetMetamap();
    if (!map || map->GetNodeCount() == 0) {
        std::fprintf(stderr, "quest_saver: no quest map\n");
        return 1;
    }
    if (check) {
        const int stored = StoredSave(*map);
        std::printf("%d\n%s\n", stored < 0 ? map->GetNode(0)->bestScore : stored,
                    stored < 0 ? "mixed" : "whole");
        return 0;
    }
    std::mt19937 random(static_cast<unsigned>(std::atoi(argv[6])));
    const int first = StoredSave(*map) + 1;
    for (int r = first;; ++r) {
        if (quit && platform::TakeQuitSignal()) {
            Say("closing");
            return 0;
        }
        if (held && r == first + 5) {
            std::printf("held\n");
            std::fflush(stdout);
            for (;;)
                pause();
        }
        for (int k = 0; k < map->GetNodeCount(); ++k)
            map->GetNode(k)->bestScore = r;
        settings.SaveMetamap();
        std::printf("%d\n", r);
        std::fflush(stdout);
        if (gate && r == first + 5) {
            // The next save's syncs hang, as on a disk that stopped.
            if (!settings.WaitUntilSaved("a test's durable point"))
                return 1;
            std::printf("%d durable\n", r);
            std::fflush(stdout);
            durablePoints = false;
            support::gSyncGate.Close();
        } else if (gate && r == first + 6) {
            if (!support::gSyncGate.WaitUntilHolding(std::chrono::seconds(60))) {
                std::fprintf(stderr, "quest_saver: the writing thread did not reach the disk\n");
                return 1;
            }
            Say("held at the disk");
            if (logHeld) {
                gLogOpensHang = true;
                std::thread([] { LogPrintf("A line the disk never takes"); }).detach();
                while (!gLogOpenHeld)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                Say("log held");
            }
        }
        if (random() % 6 == 0 && durablePoints) {
            const auto start = std::chrono::steady_clock::now();
            if (!settings.WaitUntilSaved("a test's durable point")) {
                std::fprintf(stderr, "quest_saver: save %d did not reach the disk\n", r);
                return 1;
            }
            const std::chrono::duration<double, std::milli> waited =
                std::chrono::steady_clock::now() - start;
            std::printf("%d durable %.1f\n", r, waited.count());
            std::fflush(stdout);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace quest_saver
