// Measures how long the game's frames wait on the disk while it saves: a
// loop of 60 frames a second saves the player's profile (one
// SaveUserData of the game's settings object, as at a level's end) once
// a second and a single value (as the options do) every fifth second, on
// a database file whose every sync to the disk takes 200 ms more. It
// prints the longest gap from a frame that saved to the next (and between
// any two frames, which a busy machine also makes), with the commits
// written in the background (as the game does) and written before Commit
// returns (as the game once did), and how many syncs each thread made.
// Two thirds of a second after each profile save (about a curtain's time)
// it reaches the durable point that a screen reaches before it takes
// clicks, and prints how long that waited for the disk.
//
//   bench_save_stall [seconds in the background [seconds written at once]]
//                    (default: 60 and 10)
#include "framework/core/prefs/TPrefsDB.h"
#include "game/progress/dtGameSettings.h"
#include "game/state/dtUserState.h"

#include "support/ProfileBench.h"

#include "support/SqliteFaults.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kSlowSync(200);

// Each sync of a database file: counted by thread, and 200 ms slower.
std::thread::id gMainThread;
std::atomic<int> gSyncsMain{0};
std::atomic<int> gSyncsOther{0};

void SlowSync() {
    (std::this_thread::get_id() == gMainThread ? gSyncsMain : gSyncsOther)++;
    std::this_thread::sleep_for(kSlowSync);
}

struct Play {
    double longestGapMs = 0;
    double longestSaveMs = 0;
    // The longest gap from a frame that saved to the next one.
    double longestAfterSaveMs = 0;
    int saves = 0;
    // The durable points after a profile save: how many,
    // how many waited, and the longest and the total wait.
    int durablePoints = 0;
    int durableWaits = 0;
    double longestDurableMs = 0;
    double durableMs = 0;
    int syncsMain = 0;
    int syncsOther = 0;
    double endMs = 0;
};

// Plays at 60 frames a second for the given time, saving as described
// above, and measures the frames.
Play PlayFor(double seconds) {
    Play play;
    const auto frame = std::chrono::microseconds(16667);
    Clock::time_point endStart;
    {
        dtGameSettings settings;
        settings.GetPrefs()->SetValue("vlkName", "Bench", 0, true);
        settings.GetPrefs()->SetInt("vlkUser", 0, -1, true);
        settings.ChangeUserData();
        const int frames = static_cast<int>(seconds * 60);
        gSyncsMain = 0;
        gSyncsOther = 0;
        Clock::time_point last = Clock::now();
        Clock::time_point next = last + frame;
        bool saved = false;
        bool durable = false;
        for (int n = 1; n <= frames; ++n) {
            const Clock::time_point start = Clock::now();
            // The frame that waited at a durable point is counted there.
            if (!durable)
                play.longestGapMs =
                    std::max(play.longestGapMs,
                             std::chrono::duration<double, std::milli>(start - last).count());
            durable = false;
            if (saved)
                play.longestAfterSaveMs =
                    std::max(play.longestAfterSaveMs,
                             std::chrono::duration<double, std::milli>(start - last).count());
            last = start;
            saved = n % 60 == 0 || n % 300 == 150;
            if (n % 60 == 0) {
                settings.GetUserState()->totalScore = n;
                settings.SaveUserData();
                ++play.saves;
            }
            if (n % 300 == 150) {
                settings.GetPrefs()->SetInt("vlkSound", n % 2, -1, true);
                ++play.saves;
            }
            play.longestSaveMs =
                std::max(play.longestSaveMs,
                         std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (n % 60 == 40 && n > 60) {
                durable = true;
                const bool waits = !settings.GetPrefs()->IsWritten();
                const Clock::time_point before = Clock::now();
                settings.WaitUntilSaved("the bench's screen");
                const double waited =
                    std::chrono::duration<double, std::milli>(Clock::now() - before).count();
                ++play.durablePoints;
                play.durableWaits += waits ? 1 : 0;
                play.durableMs += waited;
                play.longestDurableMs = std::max(play.longestDurableMs, waited);
            }
            std::this_thread::sleep_until(next);
            next += frame;
        }
        play.syncsMain = gSyncsMain;
        endStart = Clock::now();
    }
    play.endMs = std::chrono::duration<double, std::milli>(Clock::now() - endStart).count();
    play.syncsOther = gSyncsOther;
    return play;
}

void Print(const char* how, double seconds, const Play& play) {
    std::printf("  %s %.0f s, %d saves:\n"
                "    longest frame gap after a save %7.1f ms (any frame %7.1f ms), longest save "
                "%7.1f ms\n"
                "    syncs while playing: %d on the main thread; %d on others by the end, which "
                "waits %.1f ms\n"
                "    durable points 0.67 s after a save: %d, %d of them waited, longest %.1f ms, "
                "mean %.1f ms\n",
                how, seconds, play.saves, play.longestAfterSaveMs, play.longestGapMs,
                play.longestSaveMs, play.syncsMain, play.syncsOther, play.endMs, play.durablePoints,
                play.durableWaits, play.longestDurableMs,
                play.durablePoints ? play.durableMs / play.durablePoints : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    const double background = argc > 1 ? std::atof(argv[1]) : 60;
    const double atOnce = argc > 2 ? std::atof(argv[2]) : 10;
    char pattern[] = "/tmp/corvalo-bench-save-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = pattern;
    gMainThread = std::this_thread::get_id();
    support::InstallSqliteFaults();
    support::gSqliteFaults.onSync = &SlowSync;
    bench::LoadGameData(CORVALO_SOURCE_ASSETS, folder);
    bench::StyleScript script;
    script.style = TString("quick");
    LevelServices services;
    services.scripts = &script;
    ScopedLevelServices installed(services);

    std::printf("bench_save_stall: 60 frames a second, each sync 200 ms slower, on %s\n",
                folder.c_str());
    if (background > 0) {
        TPrefsDB::SetWritesInBackground(true);
        Print("written in the background:", background, PlayFor(background));
    }
    if (atOnce > 0) {
        TPrefsDB::SetWritesInBackground(false);
        Print("written before Commit returns:", atOnce, PlayFor(atOnce));
        TPrefsDB::SetWritesInBackground(true);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
