#include "platform/process/ProcessControl.h"
#include "platform/process/QuitSignals.h"
#include "platform/process/null/RecordingProcessControl.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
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

// A child that gets the signals of a row: the first is a quit request,
// taken once; the second has the watcher end it with 0, after the last
// resort, while its main thread is held; a third ends it by the signal.
struct SignalRow {
    int signal;
    int later;       // the second and third signal
    bool third;      // a third comes while the last resort runs
    bool exitedZero; // else ended by `later`
};

const SignalRow kSignalRows[] = {
    {SIGTERM, SIGINT, false, true}, {SIGINT, SIGTERM, false, true}, {SIGHUP, SIGHUP, false, true},
    {SIGHUP, SIGTERM, false, true}, {SIGTERM, SIGHUP, true, false},
};

int gRowSignal = 0;
bool gRowThird = false;

// The last resort of a row: marks that it ran (standard output is the
// pipe the test reads), then, for a row with a third signal, waits for it.
void RowLastResort() {
    const char ran[] = "last resort\n";
    [[maybe_unused]] const ssize_t written = write(1, ran, sizeof ran - 1);
    if (gRowThird) {
        kill(getpid(), gRowSignal);
        for (;;)
            pause();
    }
}

TEST(QuitSignals, FirstSignalIsAQuitSecondEndsTheHeldProgramWithZeroThirdByTheSignal) {
    for (const SignalRow& row : kSignalRows) {
        SCOPED_TRACE(std::to_string(row.signal) + " then " + std::to_string(row.later));
        const ChildRun run = RunChildSaying([&row] {
            gRowSignal = row.later;
            gRowThird = row.third;
            platform::SetQuitSignalLastResort(&RowLastResort);
            platform::InstallQuitSignals();
            if (platform::TakeQuitSignal())
                _exit(10);
            std::raise(row.signal);
            if (!platform::TakeQuitSignal() || platform::TakeQuitSignal())
                _exit(11);
            std::raise(row.later);
            if (platform::TakeQuitSignal())
                _exit(12);
            // Held for good: only the watcher can end it.
            for (;;)
                pause();
        });
        if (row.exitedZero) {
            EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
                << "status " << run.status;
        } else {
            EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == row.later)
                << "status " << run.status;
        }
        EXPECT_EQ(run.said, "last resort\n");
    }
}

TEST(QuitSignals, OneSignalEndsAMainThreadThatNeverTakesItsQuitWithinTheBound) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const ChildRun run = RunChildSaying([signal] {
            gRowThird = false;
            platform::SetQuitSignalBound(50);
            platform::SetQuitSignalLastResort(&RowLastResort);
            platform::InstallQuitSignals();
            std::raise(signal);
            for (;;)
                pause();
        });
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
            << "status " << run.status;
        EXPECT_EQ(run.said, "last resort\n");
    }
}

TEST(QuitSignals, AShutDownThatOutlastsTheBoundAfterTheQuitIsEndedToo) {
    const ChildRun run = RunChildSaying([] {
        gRowThird = false;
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
    EXPECT_EQ(run.said, "last resort\n");
}

TEST(QuitSignals, UninstallingPutsTheDefaultActionBack) {
    platform::InstallQuitSignals();
    std::raise(SIGTERM);
    EXPECT_TRUE(platform::TakeQuitSignal());
    platform::UninstallQuitSignals();
    int status = StatusOfChild([] { std::raise(SIGTERM); });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    // Installed again, one signal is a quit request again.
    platform::InstallQuitSignals();
    std::raise(SIGINT);
    EXPECT_TRUE(platform::TakeQuitSignal());
    platform::UninstallQuitSignals();
}

} // namespace
