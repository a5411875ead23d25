#pragma once

// A program on a real X server, with xdotool as its user: the checks that
// run on a virtual X server (tests/platform/run_under_xvfb.sh) start the program
// with its output going to a file, wait for lines of it and for its window,
// and see how it ended. The process is killed at the end of the test if it
// still runs. A check that fails prints, as it ends, what the program said
// on its standard error (the sanitizers' reports with it), the last lines
// of its log and how it ended; so does one whose program reported to the
// sanitizers, failed or not.

#include <gtest/gtest.h>

#include "support/SanitizerReports.h"
#include "support/TempFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace support {

using XClock = std::chrono::steady_clock;

// How long a program may take to show something or to end. A loaded
// machine is slow, not broken (with every core kept busy by other work a
// level's celebration or a board's arrival has taken over a minute): the
// waits end as soon as what they wait for happens, so only a program that
// really hangs meets these.
constexpr std::chrono::seconds kXOutputWait(120);
constexpr std::chrono::seconds kXExitWait(120);

// What the game says on its standard error, before it ends, when it
// cannot make its main window (no X display it can open).
constexpr const char* kNoMainWindow = ": cannot create the main window: ";

// How a started program ended, or that it had not ended yet.
struct Ending {
    enum Kind { kExited, kSignalled, kStillRunning } kind = kStillRunning;
    int value = 0; // exit status or signal number

    bool ExitedWith(int status) const { return kind == kExited && value == status; }
    std::string Describe() const {
        switch (kind) {
        case kExited:
            return "the program exited with status " + std::to_string(value);
        case kSignalled:
            return "the program crashed or was killed: signal " + std::to_string(value);
        case kStillRunning:
            break;
        }
        return "the program was still running after " + std::to_string(kXExitWait.count()) +
               " s: a time-out (a hang or a very loaded machine), not a crash";
    }
};

// How long a helper program (xdotool, import, convert, the store's tool)
// may take. One can wait for ever where the check expected it to end:
// import, asked for a window that has gone (the game died as it was
// taken), waits for the pointer to choose another.
constexpr std::chrono::seconds kHelperProgramLimit(kXOutputWait);

// Runs a program and gives its standard output and exit status (-1 when it
// did not exit normally). One still running at the limit is killed, and
// the call fails with a line that names it.
inline int RunProgram(std::vector<std::string> arguments, std::string* output = nullptr,
                      std::chrono::milliseconds limit = kHelperProgramLimit) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string text;
    char buffer[256];
    const XClock::time_point deadline = XClock::now() + limit;
    bool overdue = false;
    while (spawned == 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - XClock::now());
        pollfd readable{pipeEnds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) == 0) {
            overdue = true;
            break;
        }
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    if (spawned != 0)
        return -1;
    // Its output ended; it may still run (a program that closed its
    // output or handed it on): the same limit holds for its end.
    int status = 0;
    for (;;) {
        if (overdue)
            kill(child, SIGKILL);
        const pid_t ended = waitpid(child, &status, overdue ? 0 : WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR))
            break;
        if (ended == 0 && XClock::now() >= deadline)
            overdue = true;
        else if (ended == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (output)
        *output = text;
    if (overdue) {
        std::fprintf(stderr, "%s did not end within %lld s and was killed\n", arguments[0].c_str(),
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::seconds>(limit).count()));
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// For each frame of a crash report on a program's standard error ("  #3
// /path/corvalo +0x1a2b ..."), the function and source line addr2line
// finds at that offset of that file; empty when there is no such report.
inline std::string ExplainCrashStack(const std::string& errors) {
    static const std::regex frame(R"(^\s+#(\d+) (/\S+) \+(0x[0-9a-f]+))");
    std::istringstream lines(errors);
    std::string line;
    std::string explained;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, frame))
            continue;
        std::string said;
        RunProgram({"addr2line", "-f", "-C", "-i", "-e", m[2].str(), m[3].str()}, &said,
                   std::chrono::seconds(30));
        std::istringstream pairs(said);
        std::string function;
        std::string place;
        while (std::getline(pairs, function) && std::getline(pairs, place))
            explained += "  #" + m[1].str() + " " + function + " at " + place + "\n";
    }
    return explained;
}

inline int Xdotool(std::vector<std::string> arguments, std::string* output = nullptr) {
    arguments.insert(arguments.begin(), "xdotool");
    return RunProgram(arguments, output);
}

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// How many times piece stands in text (overlapping ones counted).
inline size_t Occurrences(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// The environment of the game under test on the X server: the X
// libraries' own allocations outlive the program (the game's leaks are
// checked on the offscreen display), and it plays to no sound card.
inline void UseGameEnvironment() {
    AddSanitizerOptions("detect_leaks=0");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

class XProgramFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_FAIL() << "no X display (run through run_under_xvfb.sh)";
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("XDG_DATA_HOME", (mRoot.Path() / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", mRoot.Path().c_str(), 1);
        setenv("HOME", mRoot.Path().c_str(), 1);
    }

    void TearDown() override {
        std::string ending = mEnding.Describe();
        if (mChild > 0) {
            ending = HowItEnded("the program was still running as its check ended, which "
                                "killed it (SIGKILL)");
            kill(mChild, SIGKILL);
            waitpid(mChild, nullptr, 0);
            mChild = 0;
        }
        ReportTheRunIfNeeded(ending);
    }

    // Starts a program with its output going to a file of its own and its
    // errors to another; probeMode, when given, goes into
    // "CORVALO_PROBE_MODE"; the arguments follow "--multiple".
    // The run before, whose files this start writes anew, is reported
    // first if the check has failed by now. The program's sanitizer
    // reports go to files of its own in the run's folder for them (see
    // support/SanitizerReports.h), which Errors() reads with its standard
    // error.
    void Start(const std::string& program, const char* probeMode,
               std::vector<std::string> arguments = {}) {
        if (!mErrors.empty())
            ReportTheRunIfNeeded(HowItEnded("the program was still running as another started"));
        mEnding = Ending();
        mOutput = (mRoot.Path() / "out.txt").string();
        mErrors = (mRoot.Path() / "errors.txt").string();
        mReports.clear();
        if (!SanitizerReportsFolder().empty()) {
            const ::testing::TestInfo* info =
                ::testing::UnitTest::GetInstance()->current_test_info();
            std::string test =
                info ? std::string(info->test_suite_name()) + "." + info->name() : "program";
            std::replace(test.begin(), test.end(), '/', '_');
            static int starts = 0;
            mReports = SanitizerReportsFolder() + "/" + test + "-" + std::to_string(getpid()) +
                       "-" + std::to_string(++starts);
        }
        const std::string sanitizerOptions = SanitizerOptionsWritingTo(mReports);
        mChild = fork();
        if (mChild == 0) {
            int fd = open(mOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            int errors = open(mErrors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(errors, 2);
            if (probeMode)
                setenv("CORVALO_PROBE_MODE", probeMode, 1);
            if (!sanitizerOptions.empty())
                setenv("ASAN_OPTIONS", sanitizerOptions.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(program.c_str()),
                                    const_cast<char*>("--multiple")};
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }

    std::string Output() const { return ReadWholeFile(mOutput); }

    // Why nothing more can come from the program started last: it has
    // ended (how, and what it wrote on its standard error), or it has said
    // that it cannot make its main window. Empty while it runs on, and
    // when none was started or its end was waited for already. Every wait
    // for the program asks this before it looks for what it waits for, so
    // what the program wrote before it ended is still seen.
    std::string WhyNothingMoreComes() const {
        if (mChild <= 0)
            return "";
        siginfo_t ended{};
        const bool exited =
            waitid(P_PID, static_cast<id_t>(mChild), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid == mChild;
        const std::string errors = Errors();
        if (exited) {
            Ending ending;
            ending.kind = ended.si_code == CLD_EXITED ? Ending::kExited : Ending::kSignalled;
            ending.value = ended.si_status;
            return ending.Describe() + "; its standard error:\n" + errors;
        }
        if (errors.find(kNoMainWindow) != std::string::npos)
            return "it cannot make its main window; its standard error:\n" + errors;
        return "";
    }
    // Waits, at most the limit, until the condition holds; a program that
    // can give nothing more (WhyNothingMoreComes) ends the wait at once,
    // failing the check and naming what was awaited and why.
    template <typename Condition>
    bool WaitWhileItRuns(const std::string& what, Condition condition,
                         XClock::duration limit = kXOutputWait,
                         std::chrono::milliseconds step = std::chrono::milliseconds(20)) const {
        const XClock::time_point deadline = XClock::now() + limit;
        for (;;) {
            const std::string why = WhyNothingMoreComes();
            if (condition())
                return true;
            if (!why.empty()) {
                ADD_FAILURE() << "no use waiting for " << what << ": " << why;
                return false;
            }
            if (XClock::now() > deadline)
                return false;
            std::this_thread::sleep_for(step);
        }
    }

    // The game's log in its user folder: among its lines the screens that
    // open ("Screen opened: scripts/...") and take clicks once their
    // curtains, fades or slides have ended ("Screen takes clicks: ...").
    std::string LogPath() const {
        return (mRoot.Path() / "data" / "Halvenmark" / "Corvalo" / "logfile.txt").string();
    }
    std::string Log() const { return ReadWholeFile(LogPath()); }
    // Waits, within the one limit, until the line stands in the log n times.
    bool WaitForLog(const std::string& line, size_t n = 1) const {
        return WaitWhileItRuns("\"" + line + "\" in the log",
                               [&] { return Occurrences(Log(), line) >= n; });
    }

    // How often the game has opened its quit question in this run, from
    // its log; -1 for a program that keeps no such log. The line is written
    // in the pass that builds the question, before the game reads another
    // event: every key sent after it reaches the question. A fixture that
    // reads the screens elsewhere (a hosted run keeps no log) says so here.
    virtual long QuestionsAsked() const {
        if (access(LogPath().c_str(), F_OK) != 0)
            return -1;
        return static_cast<long>(Occurrences(Log(), "Screen opened: scripts/quit_verify.lua"));
    }
    // What the program started last said on its standard error, and the
    // sanitizers' reports it wrote to files of its own.
    std::string Errors() const { return ReadWholeFile(mErrors) + ReadSanitizerReports(mReports); }

    // How the program started last ended; `running` when it runs on. Its
    // end stays for WaitForExit.
    std::string HowItEnded(const std::string& running) const {
        if (mChild <= 0)
            return mEnding.Describe();
        siginfo_t ended{};
        if (waitid(P_PID, static_cast<id_t>(mChild), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid == mChild) {
            Ending ending;
            ending.kind = ended.si_code == CLD_EXITED ? Ending::kExited : Ending::kSignalled;
            ending.value = ended.si_status;
            return ending.Describe();
        }
        return running;
    }

    // What the run of the program started last leaves to read when its
    // check fails: how it ended, its standard error (with its sanitizer
    // reports) and the last lines of its log.
    std::string RunReport(const std::string& ending) const {
        std::string report = "--- the program's run: " + ending + "\n";
        report += "--- its standard error:\n" + Lines(Errors(), 100, 300);
        const std::string stack = ExplainCrashStack(Errors());
        if (!stack.empty())
            report += "--- where it crashed:\n" + stack;
        report += "--- the last lines of its log (" + LogPath() + "):\n";
        report += access(LogPath().c_str(), F_OK) == 0 ? Lines(Log(), 0, 40) : "(no log)\n";
        return report + "--- end of the program's run\n";
    }

    bool WaitForOutput(const std::string& line,
                       std::chrono::milliseconds limit = kXOutputWait) const {
        return WaitWhileItRuns(
            "\"" + line + "\" in the output",
            [&] { return Output().find(line) != std::string::npos; }, limit);
    }

    // The X window of the main window: "Nimbrel" until a game names it,
    // the game's title from its string table after.
    // A search that meets a window going away as it looks (the program
    // makes and drops a window of its own while it starts) fails with an X
    // error: it looks again, within the one limit. Each search looks once
    // (a search that waits for the window would wait for ever on a program
    // that ended before it made one), and a program that has ended makes
    // none, nor does one that said it cannot make its window: the search
    // stops then, leaving its status to WaitForExit and the reason to
    // WhyNothingMoreComes.
    std::string FindWindow(const char* title = "^Nimbrel$") const {
        const XClock::time_point start = XClock::now();
        do {
            if (!WhyNothingMoreComes().empty())
                return "";
            std::string found;
            if (Xdotool({"search", "--name", title}, &found) == 0 && !found.empty())
                return found.substr(0, found.find('\n'));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (XClock::now() - start < kXOutputWait);
        return "";
    }

    // How the program ended: waits for its end itself (a process descriptor
    // that becomes readable when it exits), at most the limit.
    Ending WaitForExit(XClock::duration limit = kXExitWait) {
        // Ended and seen before: how it ended stands.
        if (mChild <= 0)
            return mEnding;
        Ending ending;
        const XClock::time_point deadline = XClock::now() + limit;
        const int exitFd = static_cast<int>(syscall(SYS_pidfd_open, mChild, 0));
        for (;;) {
            int status = 0;
            if (waitpid(mChild, &status, WNOHANG) == mChild) {
                mChild = 0;
                ending.kind = WIFEXITED(status) ? Ending::kExited : Ending::kSignalled;
                ending.value = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
                mEnding = ending;
                break;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - XClock::now());
            if (left.count() <= 0)
                break;
            if (exitFd >= 0) {
                pollfd exited{exitFd, POLLIN, 0};
                poll(&exited, 1, static_cast<int>(left.count()));
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        if (exitFd >= 0)
            close(exitFd);
        return ending;
    }

    // Alt+F4 on the game: it asks before it ends and keeps running. Yes,
    // the question's default button, is answered with one Enter once the
    // question stands, and the game must end on it: an Enter the question
    // took and left without an answer is the game's fault, and fails,
    // naming the question and the time waited. How the game ended, or that
    // it went on.
    Ending CloseAndAnswerYes() {
        const long asked = QuestionsAsked();
        if (asked < 0) {
            ADD_FAILURE() << "the program keeps no log and no fixture reads its screens: "
                             "nothing says when its quit question takes keys";
            return Ending();
        }
        Xdotool({"key", "alt+F4"});
        Ending ending;
        XClock::time_point start = XClock::now();
        while (QuestionsAsked() <= asked && XClock::now() - start < kXOutputWait) {
            ending = WaitForExit(std::chrono::milliseconds(50));
            if (ending.kind != Ending::kStillRunning) {
                ADD_FAILURE() << "the game ended without asking";
                return ending;
            }
        }
        if (QuestionsAsked() <= asked) {
            ADD_FAILURE() << "Alt+F4 opened no quit question (scripts/quit_verify.lua) in "
                          << kXOutputWait.count() << " s";
            return ending;
        }
        Xdotool({"key", "Return"});
        start = XClock::now();
        ending = WaitForExit(kXExitWait);
        if (ending.kind == Ending::kStillRunning)
            ADD_FAILURE()
                << "one Enter on the quit question (scripts/quit_verify.lua), which "
                   "stood and took keys, did not end the game in "
                << std::chrono::duration_cast<std::chrono::seconds>(XClock::now() - start).count()
                << " s";
        return ending;
    }

    TempFolder mRoot{"corvalo-x11-"};
    std::string mOutput;
    std::string mErrors;
    // The start of the names of the files the program's sanitizer reports
    // go to; empty where they go to its standard error.
    std::string mReports;
    pid_t mChild = 0;
    // How the program ended, once WaitForExit has seen it end.
    Ending mEnding;

private:
    // The first `head` lines and the last `tail` lines of text, with a line
    // that says how many were left out between.
    static std::string Lines(const std::string& text, size_t head, size_t tail) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::string kept;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i == head && lines.size() > head + tail)
                kept += "... (" + std::to_string(lines.size() - head - tail) + " lines) ...\n";
            if (i < head || i + tail >= lines.size())
                kept += lines[i] + "\n";
        }
        return kept.empty() ? "(nothing)\n" : kept;
    }

    // Prints the run's report (RunReport) when the check has failed, or
    // when the program reported to the sanitizers: the run's ctest output
    // keeps the report either way.
    void ReportTheRunIfNeeded(const std::string& ending) const {
        if (mErrors.empty())
            return;
        const std::string errors = Errors();
        const bool reported = errors.find("ERROR: AddressSanitizer") != std::string::npos ||
                              errors.find("ERROR: LeakSanitizer") != std::string::npos ||
                              errors.find(": runtime error: ") != std::string::npos;
        if (!::testing::Test::HasFailure() && !reported)
            return;
        std::cout << RunReport(ending) << std::flush;
    }
};

} // namespace support
