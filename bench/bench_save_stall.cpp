// Measures how long the game's frames wait on the disk while it saves: a
// loop of 60 frames a second saves the player's profile (one
// SaveUserData of the game's settings object, as at a level's end) once
// a second and two values (as the options' OK does) every fifth second, on
// a database file whose every sync to the disk takes 200 ms more (or as
// much as --sync-ms says). With --in-place the file is first padded, as
// "prefstool pad" does, beyond what the store copies into memory, so that
// it is used in place. With --reader=S another connection (another program
// reading the file: a backup, a viewer) holds a read transaction on the
// file for the first S seconds of each run, and waiting for its lock takes
// real time; the run then says how long after the reader let go the saves
// were all in the file. It
// prints the longest gap from a frame that saved to the next (and between
// any two frames, which a busy machine also makes), with the commits
// written in the background (as the game does) and written before Commit
// returns (as the game once did), and how many syncs each thread made.
//
// It reaches the game's durable points as the game does: two thirds of a
// second after each profile save (about a curtain's time) a screen takes
// clicks, right after the options' value their OK closes them, and every
// tenth second a player is chosen (the profile loaded and saved). For
// each kind it prints how long the saves took to reach the disk and the
// longest frame gap meanwhile, reached two ways: holding the input while
// the frames go on (HoldInputUntilSaved, served once a frame, as the
// game's loop does) and waiting in the frame (WaitUntilSaved, as the game
// once did).
//
//   bench_save_stall [--sync-ms=N] [--in-place] [--reader=S]
//                    [seconds in the background [seconds written at once]]
//                    (default: 200 ms, a file copied into memory, 60 and 10)
#include "framework/core/prefs/TPrefsDB.h"
#include "game/progress/dtGameSettings.h"
#include "game/state/dtUserState.h"

#include "support/ProfileBench.h"

#include "support/SqliteFaults.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
std::chrono::milliseconds gSlowSync(200);
// How long another program reads the file at the start of each run.
double gReaderSeconds = 0;

// Another program's read transaction on the database file.
class Reader {
public:
    explicit Reader(const TString& path) {
        if (sqlite3_open_v2(path.CStr(), &mDb, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
            sqlite3_exec(mDb, "BEGIN; SELECT count(*) FROM users", nullptr, nullptr, nullptr) !=
                SQLITE_OK)
            std::fprintf(stderr, "bench_save_stall: the reader could not read %s\n", path.CStr());
    }
    ~Reader() {
        sqlite3_exec(mDb, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(mDb);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

private:
    sqlite3* mDb = nullptr;
};

// Each sync of a database file: counted by thread, and gSlowSync slower.
std::thread::id gMainThread;
std::atomic<int> gSyncsMain{0};
std::atomic<int> gSyncsOther{0};

void SlowSync() {
    (std::this_thread::get_id() == gMainThread ? gSyncsMain : gSyncsOther)++;
    std::this_thread::sleep_for(gSlowSync);
}

// Pads the database of the user data folder beyond what the store copies
// into memory, with players after the first holding 1 MiB each, as
// "prefstool pad" does; its syncs are not slowed. Gives the file's bytes.
uintmax_t PadBeyondTheCopy() {
    const auto onSync = support::gSqliteFaults.onSync;
    support::gSqliteFaults.onSync = nullptr;
    TString path;
    {
        TPrefsDB db(true);
        const TString padding(std::string(size_t{1} << 20, 'p'));
        const int players = static_cast<int>(TPrefsDB::kMaxCopiedFileBytes >> 20) + 2;
        for (int player = 1; player <= players; ++player)
            db.SetValue("Padding", padding, player, false);
        db.Commit();
        path = db.GetPath();
    }
    support::gSqliteFaults.onSync = onSync;
    std::error_code error;
    const uintmax_t bytes = std::filesystem::file_size(path.CStr(), error);
    return error ? 0 : bytes;
}

// The durable points' kinds.
constexpr const char* kPointNames[] = {"a screen takes clicks", "the options close",
                                       "a player's change"};
constexpr int kPointKinds = 3;

struct PointFigures {
    int reached = 0;
    // Reached while saves waited for the disk.
    int waited = 0;
    // Until the saves were in the file, and the longest frame gap
    // meanwhile (the frame with the point and the one after it included).
    double longestWaitMs = 0;
    double longestGapMs = 0;
};

struct Play {
    double longestGapMs = 0;
    double longestSaveMs = 0;
    // The longest gap from a frame that saved to the next one; from one
    // that saved the profile (as the score card shows) and from one where
    // the options' OK stored their values.
    double longestAfterSaveMs = 0;
    double longestAfterProfileMs = 0;
    double longestAfterOptionsMs = 0;
    int saves = 0;
    PointFigures points[kPointKinds];
    // Frames drawn while the input was held.
    int heldFrames = 0;
    int syncsMain = 0;
    int syncsOther = 0;
    double endMs = 0;
    // With a reader: the longest save while it read, whether the saves
    // were said to be written meanwhile, and when they were in the file
    // after it let go (-1: not by the end of the run).
    double longestSaveWhileReadMs = 0;
    bool writtenWhileRead = false;
    double inFileAfterReaderMs = -1;
};

// Plays at 60 frames a second for the given time, saving as described
// above, and measures the frames. With hold the durable points hold the
// input and the frames go on; without, the frame waits in them.
Play PlayFor(double seconds, bool hold) {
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
        std::optional<Reader> reader;
        const int readerFrames = static_cast<int>(gReaderSeconds * 60);
        Clock::time_point readerGone;
        if (readerFrames > 0)
            reader.emplace(settings.GetPrefs()->GetPath());
        bool saved = false;
        bool savedProfile = false;
        bool savedOptions = false;
        // The point that waits for its saves: its kind (-1 none), when it
        // came and the longest frame gap since.
        int pending = -1;
        Clock::time_point pendingSince;
        double pendingGapMs = 0;
        auto reach = [&](int kind) {
            PointFigures& point = play.points[kind];
            ++point.reached;
            if (settings.GetPrefs()->IsWritten() && !settings.IsHoldingInput())
                return;
            ++point.waited;
            if (pending < 0) {
                pending = kind;
                pendingSince = Clock::now();
                pendingGapMs = 0;
            }
            if (hold)
                settings.HoldInputUntilSaved(kPointNames[kind]);
            else
                settings.WaitUntilSaved(kPointNames[kind]);
        };
        for (int n = 1; n <= frames; ++n) {
            const Clock::time_point start = Clock::now();
            const double gapMs = std::chrono::duration<double, std::milli>(start - last).count();
            play.longestGapMs = std::max(play.longestGapMs, gapMs);
            if (saved)
                play.longestAfterSaveMs = std::max(play.longestAfterSaveMs, gapMs);
            if (savedProfile)
                play.longestAfterProfileMs = std::max(play.longestAfterProfileMs, gapMs);
            if (savedOptions)
                play.longestAfterOptionsMs = std::max(play.longestAfterOptionsMs, gapMs);
            last = start;
            // The game's loop serves the hold first in each pass.
            settings.ServeHeldInput();
            if (pending >= 0) {
                pendingGapMs = std::max(pendingGapMs, gapMs);
                if (settings.IsHoldingInput()) {
                    ++play.heldFrames;
                } else {
                    PointFigures& point = play.points[pending];
                    point.longestGapMs = std::max(point.longestGapMs, pendingGapMs);
                    point.longestWaitMs = std::max(
                        point.longestWaitMs,
                        std::chrono::duration<double, std::milli>(start - pendingSince).count());
                    pending = -1;
                }
            }
            savedProfile = n % 60 == 0;
            savedOptions = n % 300 == 170;
            saved = savedProfile || savedOptions || n % 600 == 350;
            if (n % 60 == 0) {
                settings.GetUserState()->totalScore = n;
                settings.SaveUserData();
                ++play.saves;
            }
            if (n % 300 == 170) {
                settings.GetPrefs()->SetInt("vlkSound", n / 300 % 2, -1, true);
                settings.GetPrefs()->SetInt("vlkMusic", n / 300 % 2, -1, true);
                play.saves += 2;
            }
            if (n % 600 == 350) {
                settings.ChangeUserData();
                ++play.saves;
            }
            const double saveMs =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            play.longestSaveMs = std::max(play.longestSaveMs, saveMs);
            if (reader) {
                play.longestSaveWhileReadMs = std::max(play.longestSaveWhileReadMs, saveMs);
                if (n > 60 && settings.GetPrefs()->IsWritten())
                    play.writtenWhileRead = true;
                if (n == readerFrames) {
                    reader.reset();
                    readerGone = Clock::now();
                }
            } else if (readerFrames > 0 && play.inFileAfterReaderMs < 0 &&
                       settings.GetPrefs()->IsWritten()) {
                play.inFileAfterReaderMs =
                    std::chrono::duration<double, std::milli>(Clock::now() - readerGone).count();
            }
            if (n % 60 == 40 && n > 60)
                reach(0);
            if (n % 300 == 170)
                reach(1);
            if (n % 600 == 350)
                reach(2);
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
                "    longest frame gap after the profile's save (the card) %7.1f ms, after the "
                "options' two values (their OK) %7.1f ms\n"
                "    syncs while playing: %d on the main thread; %d on others by the end, which "
                "waits %.1f ms\n",
                how, seconds, play.saves, play.longestAfterSaveMs, play.longestGapMs,
                play.longestSaveMs, play.longestAfterProfileMs, play.longestAfterOptionsMs,
                play.syncsMain, play.syncsOther, play.endMs);
    for (int kind = 0; kind < kPointKinds; ++kind) {
        const PointFigures& point = play.points[kind];
        std::printf("    durable point, %-22s %3d, %3d waited: saves in after %7.1f ms at most, "
                    "longest frame gap meanwhile %7.1f ms\n",
                    (std::string(kPointNames[kind]) + ":").c_str(), point.reached, point.waited,
                    point.longestWaitMs, point.longestGapMs);
    }
    std::printf("    frames drawn with the input held: %d\n", play.heldFrames);
    if (gReaderSeconds > 0)
        std::printf("    while another program read the file (%.0f s): longest save %.1f ms, "
                    "the saves said written %s; all in the file %s\n",
                    gReaderSeconds, play.longestSaveWhileReadMs,
                    play.writtenWhileRead ? "at times" : "never",
                    play.inFileAfterReaderMs < 0
                        ? "not by the end of the run"
                        : (std::to_string(static_cast<int>(play.inFileAfterReaderMs)) +
                           " ms after it let go")
                              .c_str());
}

} // namespace

int main(int argc, char** argv) {
    bool inPlace = false;
    int first = 1;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        if (std::strcmp(argv[first], "--in-place") == 0) {
            inPlace = true;
        } else if (std::strncmp(argv[first], "--reader=", 9) == 0) {
            gReaderSeconds = std::atof(argv[first] + 9);
        } else if (std::strncmp(argv[first], "--sync-ms=", 10) == 0) {
            gSlowSync = std::chrono::milliseconds(std::atoi(argv[first] + 10));
        } else {
            std::fprintf(stderr, "bench_save_stall: unknown option %s\n", argv[first]);
            return 2;
        }
    }
    const double background = argc > first ? std::atof(argv[first]) : 60;
    const double atOnce = argc > first + 1 ? std::atof(argv[first + 1]) : 10;
    char pattern[] = "/tmp/corvalo-bench-save-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = pattern;
    gMainThread = std::this_thread::get_id();
    support::InstallSqliteFaults();
    support::gSqliteFaults.onSync = &SlowSync;
    support::gSqliteFaults.realSleeps = true;
    bench::LoadGameData(CORVALO_SOURCE_ASSETS, folder);
    bench::StyleScript script;
    script.style = TString("quick");
    LevelServices services;
    services.scripts = &script;
    ScopedLevelServices installed(services);

    std::printf("bench_save_stall: 60 frames a second, each sync %lld ms slower, on %s%s\n",
                static_cast<long long>(gSlowSync.count()), folder.c_str(),
                inPlace ? ", the file padded to be used in place" : "");
    // Each run on a database file of its own, made anew.
    auto freshFile = [&folder, inPlace](const char* name) {
        const std::string own = folder + "/" + name;
        std::filesystem::create_directories(own);
        SetUserDataFolder(TString(own.c_str()));
        if (inPlace)
            std::printf("  (the file padded to %.1f MiB)\n",
                        static_cast<double>(PadBeyondTheCopy()) / (1 << 20));
    };
    if (background > 0) {
        TPrefsDB::SetWritesInBackground(true);
        freshFile("held");
        Print("written in the background, durable points hold the input:", background,
              PlayFor(background, true));
        freshFile("waited");
        Print("written in the background, durable points wait in the frame:", background,
              PlayFor(background, false));
    }
    if (atOnce > 0) {
        TPrefsDB::SetWritesInBackground(false);
        freshFile("at-once");
        Print("written before Commit returns:", atOnce, PlayFor(atOnce, true));
        TPrefsDB::SetWritesInBackground(true);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
