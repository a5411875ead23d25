#include "platform/desktop/BoxProcess.h"
#include "platform/instance/SingleInstance.h"
#include "platform/process/QuitSignals.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using platform::BoxOutcome;
using platform::ShowBoxInChildProcess;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kBound = std::chrono::seconds(20);

// Polls a condition on the real clock until it holds or the bound passes.
template <typename Condition> bool Within(Condition condition) {
    const auto end = Clock::now() + kBound;
    while (!condition()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gone: no such process, or one that ended and waits for its reaper.
bool IsGone(pid_t pid) {
    if (kill(pid, 0) != 0)
        return true;
    const std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close, 4, ") Z ") == 0;
}

TEST(BoxProcess, TheChildsAnswerOrItsFailureComesBack) {
    struct Case {
        const char* what;
        int result;
        const char* error;
        BoxOutcome::Ending ending;
    } cases[] = {
        {"answered", 7, "", BoxOutcome::Ending::kAnswered},
        {"not shown", -1, "no display for the box", BoxOutcome::Ending::kNotShown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BoxOutcome outcome = ShowBoxInChildProcess(
            [&](std::string& error) {
                error = c.error;
                return c.result;
            },
            [] { return false; });
        EXPECT_EQ(outcome.ending, c.ending);
        EXPECT_EQ(outcome.error, c.error);
        if (c.ending == BoxOutcome::Ending::kAnswered) {
            EXPECT_EQ(outcome.answer, c.result);
        }
    }
    // A box whose process dies without answering is a box not shown.
    const BoxOutcome died = ShowBoxInChildProcess(
        [](std::string&) -> int {
            raise(SIGTERM);
            return 1;
        },
        [] { return false; });
    EXPECT_EQ(died.ending, BoxOutcome::Ending::kNotShown);
    EXPECT_EQ(died.error, "the box's process ended without an answer");
}

// A game that puts up a box with no window of its own: its output goes to
// a pipe the test reads to its end, it holds the single-instance name and
// takes quit signals as the game does. The box's process forks one more
// (as a message box library does for its window) and both wait for ever.
// Each writes a report: its pid, whether SIGTERM takes its default action,
// its parent-death signal, which files it holds.
class BoxOfAGame : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_RUNTIME_DIR", mRuntime.Path().c_str(), 1); }
    void TearDown() override {
        if (mGame > 0 && !IsGone(mGame))
            kill(mGame, SIGKILL);
        if (mGame > 0)
            waitpid(mGame, nullptr, 0);
        if (mOutput >= 0)
            close(mOutput);
        unsetenv("XDG_RUNTIME_DIR");
    }

    std::string Report(const char* who) const { return (mRuntime.Path() / who).string(); }

    // ownProcess: the box goes up from a process made for it; otherwise
    // the game forks the box's process itself (as a message box library
    // does) under the guard, and waits for it.
    void StartGame(bool ownProcess = true) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        mGame = fork();
        ASSERT_GE(mGame, 0);
        if (mGame == 0) {
            close(ends[0]);
            dup2(ends[1], 1);
            dup2(ends[1], 2);
            close(ends[1]);
            platform::SingleInstance name;
            if (name.Acquire(mName) != platform::SingleInstance::Result::kFirst)
                _exit(3);
            platform::InstallQuitSignals();
            const std::string child = Report("child"), grandchild = Report("grandchild");
            if (!ownProcess) {
                const platform::ForkedBoxGuard guard;
                const pid_t forked = fork();
                if (forked == 0) {
                    WriteReport(child);
                    for (;;)
                        pause();
                }
                int status = 0;
                waitpid(forked, &status, 0);
                std::printf("box ended %d\n", WIFSIGNALED(status) ? WTERMSIG(status) : 0);
                std::fflush(stdout);
                _exit(0);
            }
            const BoxOutcome outcome = ShowBoxInChildProcess(
                [&](std::string&) {
                    const pid_t forked = fork();
                    if (forked == 0) {
                        WriteReport(grandchild);
                        for (;;)
                            pause();
                    }
                    WriteReport(child);
                    waitpid(forked, nullptr, 0);
                    return 1;
                },
                [] { return platform::GetQuitSignalState() != platform::QuitSignalState::kNone; });
            std::printf("box %d\n", static_cast<int>(outcome.ending));
            std::fflush(stdout);
            // As the start without its window ends after its box.
            _exit(outcome.ending == BoxOutcome::Ending::kStopped ? 255 : 0);
        }
        close(ends[1]);
        mOutput = ends[0];
    }

    static void WriteReport(const std::string& path) {
        struct sigaction term {};
        sigaction(SIGTERM, nullptr, &term);
        int deathSignal = 0;
        prctl(PR_GET_PDEATHSIG, &deathSignal);
        char out[256] = "";
        (void)!readlink("/proc/self/fd/1", out, sizeof out - 1);
        // The program's files: files on disk (the name's lock) and
        // listening sockets (the name itself).
        int files = 0;
        for (int fd = 3; fd < 1024; ++fd) {
            struct stat info;
            if (fstat(fd, &info) != 0)
                continue;
            int listening = 0;
            socklen_t length = sizeof listening;
            if (S_ISREG(info.st_mode) ||
                (S_ISSOCK(info.st_mode) &&
                 getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening))
                ++files;
        }
        const std::string temporary = path + ".part";
        FILE* file = std::fopen(temporary.c_str(), "w");
        if (!file)
            return;
        // The iterator's own descriptor and the file's are among those
        // counted, besides the standard streams and the answer's pipe.
        std::fprintf(file, "%d %d %d %s %d", static_cast<int>(getpid()),
                     term.sa_handler == SIG_DFL ? 1 : 0, deathSignal, out, files);
        std::fclose(file);
        std::rename(temporary.c_str(), path.c_str());
    }

    struct Reported {
        pid_t pid = 0;
        int termDefault = 0;
        int deathSignal = 0;
        std::string output;
        int files = 0;
    };
    Reported ReadReport(const char* who) const {
        Reported reported;
        int pid = 0;
        std::istringstream in(ReadWhole(Report(who)));
        in >> pid >> reported.termDefault >> reported.deathSignal >> reported.output >>
            reported.files;
        reported.pid = pid;
        return reported;
    }

    // The game's output read to its end: true once every holder closed it.
    bool OutputEnds(std::string& text) {
        const auto end = Clock::now() + kBound;
        for (;;) {
            pollfd ready{mOutput, POLLIN, 0};
            if (poll(&ready, 1, 50) > 0) {
                char buffer[256];
                const ssize_t got = read(mOutput, buffer, sizeof buffer);
                if (got == 0)
                    return true;
                if (got > 0)
                    text.append(buffer, static_cast<size_t>(got));
            }
            if (Clock::now() > end)
                return false;
        }
    }

    support::TempFolder mRuntime{"corvalo-box-"};
    std::string mName = "box" + std::to_string(getpid()) + "_MUTEX";
    pid_t mGame = -1;
    int mOutput = -1;
};

TEST_F(BoxOfAGame, NothingOfTheBoxOutlivesTheGameHoweverItEnds) {
    struct Case {
        const char* what;
        int signals[2]; // sent to the game together; 0 for none
        int exitCode;   // -1: killed by the first signal
    } cases[] = {
        {"a quit signal takes the box down and the game ends as its OK would", {SIGTERM, 0}, 255},
        {"a quit signal twice is one request", {SIGTERM, SIGINT}, 255},
        {"a forced end", {SIGKILL, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Report("child"));
        std::filesystem::remove(Report("grandchild"));
        StartGame();
        ASSERT_TRUE(Within([&] {
            return std::filesystem::exists(Report("child")) &&
                   std::filesystem::exists(Report("grandchild"));
        }));
        const Reported child = ReadReport("child");
        const Reported grandchild = ReadReport("grandchild");
        ASSERT_GT(child.pid, 0);
        ASSERT_GT(grandchild.pid, 0);
        // The box's processes take signals as any program does, die with
        // their parent and hold nothing of the game's.
        EXPECT_EQ(child.termDefault, 1);
        EXPECT_EQ(grandchild.termDefault, 1);
        EXPECT_EQ(child.deathSignal, SIGKILL);
        EXPECT_EQ(grandchild.deathSignal, SIGKILL);
        EXPECT_EQ(child.output, "/dev/null");
        EXPECT_EQ(grandchild.output, "/dev/null");
        EXPECT_EQ(child.files, 0) << "the box's process holds files of the game";
        EXPECT_EQ(grandchild.files, 0) << "the box's own process holds files of the game";
        // While the game runs, its name is held.
        {
            platform::SingleInstance later;
            EXPECT_EQ(later.Acquire(mName), platform::SingleInstance::Result::kSecond);
        }

        for (int signal : c.signals)
            if (signal)
                kill(mGame, signal);
        int status = 0;
        ASSERT_TRUE(Within([&] { return waitpid(mGame, &status, WNOHANG) == mGame; }));
        mGame = -1;
        if (c.exitCode < 0) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signals[0]) << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exitCode) << status;
        }
        std::string output;
        EXPECT_TRUE(OutputEnds(output)) << "a process of the game still holds its output";
        if (c.exitCode >= 0) {
            EXPECT_NE(output.find("box 2"), std::string::npos) << output;
        }
        close(mOutput);
        mOutput = -1;
        EXPECT_TRUE(Within([&] { return IsGone(child.pid) && IsGone(grandchild.pid); }))
            << "the box's process " << child.pid << " or its own " << grandchild.pid
            << " outlived the game";
        platform::SingleInstance next;
        EXPECT_EQ(next.Acquire(mName), platform::SingleInstance::Result::kFirst) << next.GetError();
    }
}

// A box the library forks from the game itself, while the guard stands:
// its process takes signals as any program does, holds nothing of the
// game's, and dies with the game.
TEST_F(BoxOfAGame, AProcessForkedUnderTheGuardEndsWithTheGame) {
    struct Case {
        const char* what;
        bool signalTheBox; // else the game is ended
    } cases[] = {
        {"the box's process takes a TERM, and the game goes on", true},
        {"the game ends by force", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Report("child"));
        StartGame(false);
        ASSERT_TRUE(Within([&] { return std::filesystem::exists(Report("child")); }));
        const Reported box = ReadReport("child");
        ASSERT_GT(box.pid, 0);
        EXPECT_EQ(box.termDefault, 1);
        EXPECT_EQ(box.deathSignal, SIGKILL);
        EXPECT_EQ(box.output, "/dev/null");
        EXPECT_EQ(box.files, 0) << "the box's process holds files of the game";
        kill(c.signalTheBox ? box.pid : mGame, c.signalTheBox ? SIGTERM : SIGKILL);
        int status = 0;
        ASSERT_TRUE(Within([&] { return waitpid(mGame, &status, WNOHANG) == mGame; }));
        mGame = -1;
        std::string output;
        EXPECT_TRUE(OutputEnds(output)) << "a process of the game still holds its output";
        if (c.signalTheBox) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_NE(output.find("box ended 15"), std::string::npos) << output;
        }
        close(mOutput);
        mOutput = -1;
        EXPECT_TRUE(Within([&] { return IsGone(box.pid); }))
            << "the box's process " << box.pid << " outlived the game";
        platform::SingleInstance next;
        EXPECT_EQ(next.Acquire(mName), platform::SingleInstance::Result::kFirst) << next.GetError();
    }
}

} // namespace
