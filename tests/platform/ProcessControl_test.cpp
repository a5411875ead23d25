#include "platform/process/ProcessControl.h"
#include "platform/process/QuitSignals.h"
#include "platform/process/null/RecordingProcessControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(ProcessControl, RecordingBackEnd_CatchesTheExitAndNotesSleeps) {
    platform::ProcessControl* real = &platform::CurrentProcessControl();
    {
        platform::RecordingProcessControl recording;
        EXPECT_EQ(&platform::CurrentProcessControl(), &recording);
        platform::SleepMs(250);
        platform::SleepMs(1);
        try {
            platform::ExitProcess(-1);
            ADD_FAILURE() << "ExitProcess came back";
        } catch (const platform::ProcessExitRequest& request) {
            EXPECT_EQ(request.code, -1);
        }
        EXPECT_EQ(recording.GetExitCodes(), std::vector<int>{-1});
        EXPECT_EQ(recording.GetSleeps(), (std::vector<uint32_t>{250, 1}));
        EXPECT_EQ(recording.GetSleptMs(), 251u);
    }
    EXPECT_EQ(&platform::CurrentProcessControl(), real);
}

TEST(ProcessControl, RealBackEnd_EndsTheProcessWithTheCode) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::ExitProcess(-1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
}

// Runs body in a child process and gives its wait status.
template <typename Body> int StatusOfChild(Body body) {
    pid_t child = fork();
    if (child == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "no child";
        return -1;
    }
    return status;
}

// A child's wait status and what it wrote to its standard output.
struct ChildRun {
    int status = -1;
    std::string said;
};

// Runs body in a child whose standard output is a pipe the test reads.
// A child that nothing ends is ended by an alarm instead of hanging.
template <typename Body> ChildRun RunChildSaying(Body body) {
    ChildRun run;
    int out[2] = {-1, -1};
    if (pipe(out) != 0) {
        ADD_FAILURE() << "no pipe";
        return run;
    }
    run.status = StatusOfChild([&body, &out] {
        dup2(out[1], 1);
        alarm(30);
        body();
    });
    close(out[1]);
    char said[64] = {};
    const ssize_t length = read(out[0], said, sizeof said - 1);
    close(out[0]);
    run.said.assign(said, length > 0 ? length : 0);
    return run;
}

// The last resort of a row: says why it ran (standard output is the pipe
// the test reads) and, for a row whose later signals come while it writes,
// writes for a while (a slow disk) as they come, then says it finished.
int gRowSignal = 0;
bool gRowWhileWriting = false;

bool RowLastResort(const platform::QuitSignalEnding& ending) {
    char line[64];
    const int length = std::snprintf(line, sizeof line, "last resort %d %d\n",
                                     static_cast<int>(ending.why), ending.quitTaken ? 1 : 0);
    [[maybe_unused]] ssize_t written = write(1, line, static_cast<size_t>(length));
    if (gRowWhileWriting) {
        kill(getpid(), gRowSignal);
        kill(getpid(), gRowSignal);
        usleep(300 * 1000);
        const char done[] = "written\n";
        written = write(1, done, sizeof done - 1);
    }
    return true;
}

// A child that gets the signals of a row and never gets through its quit
// (held in a step nothing stops, or in its shut down): the first signal
// is a quit request, taken once; signals with it change nothing, so the
// watcher ends the child once the bound has passed; a signal that comes
// later ends it at once. Each time through the last resort, which later
// signals do not cut, and with 0.
struct SignalRow {
    const char* name;
    int signal;
    int later;
    int laterAfterMs;  // after the first
    bool takesQuit;    // then held in its shut down
    bool whileWriting; // two more signals while the last resort writes
    platform::QuitSignalEnd why;
};

const SignalRow kSignalRows[] = {
    {"TERM, INT together", SIGTERM, SIGINT, 0, false, false,
     platform::QuitSignalEnd::kQuitNotTaken},
    {"HUP, HUP together", SIGHUP, SIGHUP, 1, false, false, platform::QuitSignalEnd::kQuitNotTaken},
    {"HUP, TERM together, quit taken", SIGHUP, SIGTERM, 1, true, false,
     platform::QuitSignalEnd::kShutDownNotDone},
    {"INT, TERM later", SIGINT, SIGTERM, 1300, false, false,
     platform::QuitSignalEnd::kAnotherSignal},
    {"TERM, HUP later, quit taken", SIGTERM, SIGHUP, 1300, true, false,
     platform::QuitSignalEnd::kAnotherSignal},
    {"TERM, TERM later, two more while writing", SIGTERM, SIGTERM, 1300, false, true,
     platform::QuitSignalEnd::kAnotherSignal},
};

TEST(QuitSignals, SignalsTogetherLeaveTheQuitItsBoundALaterOneEndsTheHeldProgramWithZero) {
    constexpr uint32_t kBoundMs = 2000;
    for (const SignalRow& row : kSignalRows) {
        SCOPED_TRACE(row.name);
        const auto start = std::chrono::steady_clock::now();
        const ChildRun run = RunChildSaying([&row] {
            gRowSignal = row.later;
            gRowWhileWriting = row.whileWriting;
            platform::SetQuitSignalBound(kBoundMs);
            platform::SetQuitSignalLastResort(&RowLastResort);
            platform::InstallQuitSignals();
            if (platform::TakeQuitSignal())
                _exit(10);
            std::raise(row.signal);
            if (row.takesQuit && (!platform::TakeQuitSignal() || platform::TakeQuitSignal()))
                _exit(11);
            usleep(static_cast<useconds_t>(row.laterAfterMs) * 1000);
            std::raise(row.later);
            // A later signal is no second quit.
            if (row.takesQuit && platform::TakeQuitSignal())
                _exit(12);
            // Held for good: only the watcher can end it.
            for (;;)
                pause();
        });
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
            << "status " << run.status;
        const std::string expected = "last resort " + std::to_string(static_cast<int>(row.why)) +
                                     (row.takesQuit ? " 1\n" : " 0\n") +
                                     (row.whileWriting ? "written\n" : "");
        EXPECT_EQ(run.said, expected);
        // Together, the watcher waited for the whole bound (a later signal
        // ends the wait, as its reason says).
        if (row.why != platform::QuitSignalEnd::kAnotherSignal) {
            EXPECT_GE(seconds, kBoundMs / 1000.0);
        }
    }
}

// Signals together with the first, a main thread that takes its quit and
// shuts down within the bound ends as it ends, without the last resort.
TEST(QuitSignals, SignalsTogetherDoNotSkipTheOrderlyQuit) {
    for (const int later : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(later);
        const ChildRun run = RunChildSaying([later] {
            gRowWhileWriting = false;
            platform::SetQuitSignalBound(5000);
            platform::SetQuitSignalLastResort(&RowLastResort);
            platform::InstallQuitSignals();
            if (platform::GetQuitSignalState() != platform::QuitSignalState::kNone)
                _exit(12);
            std::raise(SIGTERM);
            usleep(1000);
            std::raise(later);
            std::raise(later);
            // One request, not yet taken, however many signals it has.
            if (platform::GetQuitSignalState() != platform::QuitSignalState::kCame)
                _exit(13);
            if (!platform::TakeQuitSignal() || platform::TakeQuitSignal())
                _exit(11);
            // A shut down that takes a while, another signal on its way.
            usleep(200 * 1000);
            std::raise(later);
            // Taken it stays, through the signals that come with it.
            if (platform::GetQuitSignalState() != platform::QuitSignalState::kTaken)
                _exit(14);
            usleep(200 * 1000);
            platform::UninstallQuitSignals();
            _exit(7);
        });
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 7)
            << "status " << run.status;
        EXPECT_EQ(run.said, "");
    }
}

TEST(QuitSignals, OneSignalEndsAMainThreadThatNeverTakesItsQuitWithinTheBound) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const ChildRun run = RunChildSaying([signal] {
            gRowWhileWriting = false;
            platform::SetQuitSignalBound(50);
            platform::SetQuitSignalLastResort(&RowLastResort);
            platform::InstallQuitSignals();
            std::raise(signal);
            for (;;)
                pause();
        });
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
            << "status " << run.status;
        EXPECT_EQ(run.said, "last resort 0 0\n");
    }
}

// The forced end tells what the program would have told by itself: the
// status it noted (a failure it met before the signal), and 1 where its
// last resort could not write its saves; 0 only when all went well.
bool gRowWritten = true;

bool RowLastResortWriting(const platform::QuitSignalEnding&) {
    return gRowWritten;
}

TEST(QuitSignals, TheForcedEndEndsWithTheProgramsStatusOrOneForSavesNotWritten) {
    struct Row {
        int noted; // -1: none noted
        bool written;
        int status;
    };
    const Row rows[] = {{-1, true, 0},  {0, true, 0},  {1, true, 1},
                        {-1, false, 1}, {0, false, 1}, {3, false, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.noted) + (row.written ? " written" : " not written"));
        const ChildRun run = RunChildSaying([&row] {
            gRowWritten = row.written;
            if (row.noted >= 0)
                platform::SetQuitSignalExitStatus(row.noted);
            platform::SetQuitSignalBound(50);
            platform::SetQuitSignalLastResort(&RowLastResortWriting);
            platform::InstallQuitSignals();
            std::raise(SIGTERM);
            for (;;)
                pause();
        });
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == row.status)
            << "status " << run.status;
    }
}

TEST(QuitSignals, AShutDownThatOutlastsTheBoundAfterTheQuitIsEndedToo) {
    const ChildRun run = RunChildSaying([] {
        gRowWhileWriting = false;
        platform::SetQuitSignalBound(50);
        platform::SetQuitSignalLastResort(&RowLastResort);
        platform::InstallQuitSignals();
        std::raise(SIGTERM);
        if (!platform::TakeQuitSignal())
            _exit(10);
        for (;;)
            pause();
    });
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status;
    EXPECT_EQ(run.said, "last resort 1 1\n");
}

// A program whose saves wait for a disk that holds them: once it has said
// so (the notice), a later signal ends it at once, and so does the disk
// wait's bound, through the give up and with 1; before the notice, or
// while nothing waits, a later signal only starts the last resort, which
// a signal does not cut. Signals with the first are one request either
// way. The hooks say what they did on standard output.
std::atomic<bool> gNoticeAsked{false};
bool gSavesWait = true;
// When the later signal was raised (steady clock, ns).
std::atomic<int64_t> gLaterSignalNs{0};

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The hooks never return once they have said what they say: a log that
// never takes their lines.
bool gHooksHang = false;

bool RowNotice(uint32_t) {
    if (!gNoticeAsked.exchange(true)) {
        const char line[] = "notice\n";
        [[maybe_unused]] ssize_t written = write(1, line, gSavesWait ? sizeof line - 1 : 0);
    }
    while (gHooksHang)
        pause();
    return gSavesWait;
}

void RowGiveUp(const platform::QuitSignalGivingUp& givingUp) {
    // For a later signal, whether it ended the program within a second.
    const int64_t later = gLaterSignalNs.load();
    const bool atOnce = later != 0 && NowNs() - later < int64_t{1000000000};
    char line[64];
    const int length = std::snprintf(line, sizeof line, "give up %d %d\n",
                                     static_cast<int>(givingUp.why), atOnce ? 1 : 0);
    [[maybe_unused]] ssize_t written = write(1, line, static_cast<size_t>(length));
    while (gHooksHang)
        pause();
}

// The last resort of a disk that never takes the saves.
bool WritesForEver(const platform::QuitSignalEnding& ending) {
    RowLastResort(ending);
    for (;;)
        pause();
}

struct DiskWaitRow {
    const char* name;
    bool savesWait;   // what the notice finds
    uint32_t boundMs; // the main thread's
    bool lastResortHangs;
    bool laterSignal; // once the notice was asked
    uint32_t diskBoundMs;
    const char* said;
    int code;
    bool hooksHang = false;
};

const DiskWaitRow kDiskWaitRows[] = {
    {"held in its shut down, said it waits, then a signal", true, 30000, false, true, 30000,
     "notice\ngive up 0 1\n", 1},
    {"the last resort hangs, said it waits, then a signal", true, 50, true, true, 30000,
     "last resort 1 1\nnotice\ngive up 0 1\n", 1},
    {"nothing waits for the disk, then a signal", false, 30000, false, true, 30000,
     "last resort 2 1\n", 0},
    {"the last resort hangs, no more signals", true, 50, true, false, 2500,
     "last resort 1 1\nnotice\ngive up 1 0\n", 1},
    {"held in its shut down, nothing waits, no more signals", false, 30000, false, false, 2500,
     "give up 1 0\n", 1},
    // The notice never answers: the watcher cannot know that it said so,
    // and hears the later signal as one before it.
    {"the notice and the give up never return, then a signal", true, 30000, false, true, 30000,
     "notice\nlast resort 2 1\n", 0, true},
    {"the notice and the give up never return, no more signals", true, 30000, false, false, 2500,
     "notice\ngive up 1 0\n", 1, true},
};

TEST(QuitSignals, OnceTheProgramSaidItWaitsForTheDiskALaterSignalOrTheBoundEndsIt) {
    constexpr uint32_t kNoticeMs = 1200;
    for (const DiskWaitRow& row : kDiskWaitRows) {
        SCOPED_TRACE(row.name);
        const auto start = std::chrono::steady_clock::now();
        const ChildRun run = RunChildSaying([&row] {
            gRowWhileWriting = false;
            gSavesWait = row.savesWait;
            gHooksHang = row.hooksHang;
            platform::SetQuitSignalBound(row.boundMs);
            platform::SetQuitSignalLastResort(row.lastResortHangs ? &WritesForEver
                                                                  : &RowLastResort);
            platform::QuitSignalDiskWait wait;
            wait.notice = &RowNotice;
            wait.giveUp = &RowGiveUp;
            wait.noticeMs = kNoticeMs;
            wait.boundMs = row.diskBoundMs;
            platform::SetQuitSignalDiskWait(wait);
            platform::InstallQuitSignals();
            std::raise(SIGTERM);
            usleep(1000);
            std::raise(SIGTERM);
            if (!platform::TakeQuitSignal())
                _exit(10);
            if (row.laterSignal) {
                while (!gNoticeAsked)
                    usleep(1000);
                gLaterSignalNs = NowNs();
                std::raise(SIGTERM);
            }
            // Held in its shut down for good.
            for (;;)
                pause();
        });
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == row.code)
            << "status " << run.status;
        EXPECT_EQ(run.said, row.said);
        // The first two signals were one request: the notice came first.
        EXPECT_GE(elapsed, std::chrono::milliseconds(kNoticeMs));
        if (!row.laterSignal) {
            EXPECT_GE(elapsed, std::chrono::milliseconds(row.diskBoundMs));
        }
        // A give up that never returns does not hold the end (the child's
        // alarm would end it, 30 s on).
        if (row.hooksHang) {
            EXPECT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
        }
    }
}

// The disk wait's bound counts from the disk's last progress: a disk that
// takes some of the saves every few hundred ms (a slow one) is waited for
// past the bound after the signal, and the end comes the bound after it
// stops.
TEST(QuitSignals, TheDiskWaitsBoundCountsFromTheDisksLastProgress) {
    static constexpr uint32_t kDiskBoundMs = 1000;
    static constexpr int kSlowMs = 2500;
    const auto start = std::chrono::steady_clock::now();
    const ChildRun run = RunChildSaying([] {
        gSavesWait = false;
        gHooksHang = false;
        platform::SetQuitSignalBound(30000);
        platform::SetQuitSignalLastResort(&RowLastResort);
        platform::QuitSignalDiskWait wait;
        wait.giveUp = &RowGiveUp;
        wait.boundMs = kDiskBoundMs;
        platform::SetQuitSignalDiskWait(wait);
        platform::InstallQuitSignals();
        std::raise(SIGTERM);
        if (!platform::TakeQuitSignal())
            _exit(10);
        // A slow disk: each of its syncs returns 300 ms after the last.
        const auto first = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - first < std::chrono::milliseconds(kSlowMs)) {
            usleep(300 * 1000);
            platform::NoteQuitSignalDiskProgress();
        }
        const char line[] = "slow disk done\n";
        [[maybe_unused]] ssize_t written = write(1, line, sizeof line - 1);
        // Then it stops.
        for (;;)
            pause();
    });
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << "status " << run.status;
    EXPECT_EQ(run.said, "slow disk done\ngive up 1 0\n");
    EXPECT_GE(elapsed, std::chrono::milliseconds(kSlowMs + kDiskBoundMs));
}

// A quit that no signal asked for (the player's Yes to the quit question)
// while the saves wait for the disk gets a signal's bounds, counted from
// it: a disk that takes nothing ends the program with 1 at the bound, by
// the give up; a signal once the notice said so ends it at once. A quit
// whose saves got in leaves the watcher waiting for a signal: past the
// bound nothing ends the program.
TEST(QuitSignals, AQuitWithoutASignalGetsASignalsBoundsForTheDisk) {
    static constexpr uint32_t kNoticeMs = 1000;
    static constexpr uint32_t kDiskBoundMs = 1500;
    const struct {
        const char* what;
        bool laterSignal; // once the notice was asked
        bool savesGetIn;
        const char* said;
        int code;
    } cases[] = {
        {"the disk takes nothing", false, false, "notice\ngive up 1 0\n", 1},
        {"a signal after the notice", true, false, "notice\ngive up 0 1\n", 1},
        {"the saves get in", false, true, "went on\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        const ChildRun run = RunChildSaying([&c] {
            gSavesWait = true;
            gHooksHang = false;
            platform::SetQuitSignalBound(30000);
            platform::SetQuitSignalLastResort(&RowLastResort);
            platform::QuitSignalDiskWait wait;
            wait.notice = &RowNotice;
            wait.giveUp = &RowGiveUp;
            wait.noticeMs = kNoticeMs;
            wait.boundMs = kDiskBoundMs;
            platform::SetQuitSignalDiskWait(wait);
            platform::InstallQuitSignals();
            platform::WatchQuitWithoutSignal();
            if (c.savesGetIn) {
                usleep(100 * 1000);
                platform::EndQuitWithoutSignal();
                usleep((kDiskBoundMs + 1000) * 1000);
                const char line[] = "went on\n";
                [[maybe_unused]] ssize_t written = write(1, line, sizeof line - 1);
                _exit(0);
            }
            if (c.laterSignal) {
                while (!gNoticeAsked)
                    usleep(1000);
                gLaterSignalNs = NowNs();
                std::raise(SIGTERM);
            }
            // The shut down waits on the disk for good.
            for (;;)
                pause();
        });
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == c.code)
            << "status " << run.status;
        EXPECT_EQ(run.said, c.said);
        if (!c.laterSignal && !c.savesGetIn) {
            EXPECT_GE(elapsed, std::chrono::milliseconds(kDiskBoundMs));
        }
    }
}

TEST(QuitSignals, UninstallingPutsTheDefaultActionBack) {
    // Without a signal, at once.
    platform::InstallQuitSignals();
    platform::UninstallQuitSignals();
    int status = StatusOfChild([] { std::raise(SIGTERM); });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    // After a signal, for those that come once its group is over.
    platform::InstallQuitSignals();
    std::raise(SIGTERM);
    const auto first = std::chrono::steady_clock::now();
    EXPECT_TRUE(platform::TakeQuitSignal());
    platform::UninstallQuitSignals();
    status = StatusOfChild([first] {
        std::this_thread::sleep_until(first +
                                      std::chrono::milliseconds(platform::kQuitSignalsTogetherMs));
        std::raise(SIGTERM);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    // Installed again, one signal is a quit request again.
    platform::InstallQuitSignals();
    std::raise(SIGINT);
    EXPECT_TRUE(platform::TakeQuitSignal());
    platform::UninstallQuitSignals();
}

// A program that ends in order on a signal while another of the same
// request comes from outside, a little later: before it takes its
// handlers down, as it does, or after, in what is left of its end. It
// ends as it ends every time; a signal past the group still has the
// action that was there before.
TEST(QuitSignals, ASecondSignalOfTheRequestNeverEndsTheProgramLateInItsShutDown) {
    constexpr int kRuns = 3;
    for (const int spacingMs : {0, 40, 80, 120, 160, 200, 400, 800}) {
        for (int run = 0; run < kRuns; ++run) {
            SCOPED_TRACE(testing::Message() << spacingMs << " ms apart, run " << run);
            int ready[2] = {-1, -1};
            ASSERT_EQ(pipe(ready), 0);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                close(ready[0]);
                alarm(30);
                platform::SetQuitSignalBound(5000);
                platform::InstallQuitSignals();
                [[maybe_unused]] ssize_t said = write(ready[1], "i", 1);
                while (!platform::TakeQuitSignal())
                    usleep(1000);
                const auto first = std::chrono::steady_clock::now();
                // The shut down, the handlers taken down within it, then the
                // rest of it (the settings closed, the libraries ended).
                usleep(100 * 1000);
                platform::UninstallQuitSignals();
                std::this_thread::sleep_until(first + std::chrono::milliseconds(spacingMs + 150));
                _exit(7);
            }
            close(ready[1]);
            char byte = 0;
            ASSERT_EQ(read(ready[0], &byte, 1), 1);
            close(ready[0]);
            kill(child, SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(spacingMs));
            kill(child, run % 2 == 0 ? SIGTERM : SIGINT);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "status " << status;
        }
    }
}

} // namespace
