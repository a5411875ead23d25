// getfenv and setfenv with protected environments: an environment with a
// "__fenv" field shows that field in its place and cannot be replaced.

#include "framework/script/engine/LuaTestState.h"

#include "framework/core/log/TLog.h"
#include "platform/log/StandardStreams.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <signal.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

using support::LuaTestState;

namespace {

struct Snippet {
    const char* code;
    const char* expected;
};

// A function F whose environment E is protected by the field "__fenv",
// and a function G with an ordinary environment.
constexpr const char* kSetup = "E = setmetatable({__fenv = 'hidden'}, {__index = _G}) "
                               "function F() return getfenv(1) end setfenv(F, E) "
                               "G = function() return 1 end setfenv(G, {}) ";

} // namespace

TEST(LuaBaseLibrary, GetFEnvGivesTheFenvFieldOfAProtectedEnvironment) {
    const Snippet cases[] = {
        {"return getfenv(F)", "hidden"},
        {"return F()", "hidden"},
        {"return getfenv(G) ~= _G, type(getfenv(G)), getfenv(G).__fenv", "true,table,nil"},
        {"return getfenv() == _G, getfenv(0) == _G, getfenv(1) == _G", "true,true,true"},
        {"return getfenv(print) == _G", "true"},
        // A false field protects too; only nil leaves the table itself.
        {"local f = function() end setfenv(f, {__fenv = false}) return getfenv(f)", "false"},
        {"_G.__fenv = 'globals' local a, b = getfenv(0), getfenv(print) _G.__fenv = nil "
         "return a, b",
         "globals,globals"},
    };
    for (const Snippet& c : cases) {
        LuaTestState state;
        ASSERT_TRUE(state.Run(kSetup)) << state.mError;
        EXPECT_EQ(state.Run(c.code) ? state.mResult : "error: " + state.mError, c.expected)
            << c.code;
    }
}

TEST(LuaBaseLibrary, SetFEnvRefusesProtectedEnvironments) {
    const Snippet cases[] = {
        {"setfenv(F, {})", "test:1: `setfenv' cannot change a protected environment"},
        {"local function f() setfenv(1, {}) end setfenv(f, E) f()",
         "test:1: `setfenv' cannot change a protected environment"},
        {"_G.__fenv = 1 setfenv(0, {})", "test:1: `setfenv' cannot change a protected environment"},
        {"setfenv(print, {})", "test:1: `setfenv' cannot change environment of given function"},
        {"setfenv(F)", "bad argument #2 to 'setfenv' (table expected, got no value)"},
        {"setfenv(99, {})", "bad argument #1 to 'setfenv' (invalid level)"},
        {"getfenv(-1)", "bad argument #1 to 'getfenv' (level must be non-negative)"},
    };
    for (const Snippet& c : cases) {
        LuaTestState state;
        ASSERT_TRUE(state.Run(kSetup)) << state.mError;
        EXPECT_NE(state.Error(c.code).find(c.expected), std::string::npos)
            << c.code << ": " << state.mError;
        // The protected environment is still in place.
        EXPECT_EQ(state.Eval("getfenv(F), rawget(E, 'x')"), "hidden,nil");
    }
}

TEST(LuaBaseLibrary, SetFEnvChangesOrdinaryEnvironments) {
    LuaTestState state;
    ASSERT_TRUE(state.Run(kSetup)) << state.mError;
    // As in 5.0, setfenv gives nothing back.
    EXPECT_EQ(state.Eval("select('#', setfenv(G, {y = 2}))"), "0");
    EXPECT_EQ(state.Eval("getfenv(G).y"), "2");
    EXPECT_EQ(state.Eval("(function() setfenv(1, {r = 5, getfenv = getfenv}) "
                         "return getfenv(1).r end)()"),
              "5");
    // Level 0 is the running thread's globals.
    ASSERT_TRUE(state.Run("local g = _G setfenv(0, setmetatable({mark = 'new'}, {__index = g}))"));
    EXPECT_EQ(state.Eval("getfenv(0).mark"), "new");
}

// What a child said of its run and how it ended.
struct ChildReport {
    int status = -1;
    std::string said;
};

// Runs body in a child whose standard output is the write end of the pipe
// out and whose log is in logFolder, with the broken pipe's default action
// whatever the test runner set; the child reports what body gives back.
// The parent lets go of the write end, and of the read end too unless it
// keeps the reader (the child's copy is then the only one). A child held
// in a write is ended by its alarm rather than hang the test.
ChildReport RunWithOutputOn(const int out[2], bool keepReader,
                            const std::filesystem::path& logFolder,
                            const std::function<std::string()>& body) {
    ChildReport result;
    int report[2] = {-1, -1};
    // The child starts once the parent has let go of its ends: a reader the
    // parent still held would keep the pipe open under the child.
    int go[2] = {-1, -1};
    if (pipe(report) != 0)
        return result;
    if (pipe(go) != 0) {
        close(report[0]);
        close(report[1]);
        return result;
    }
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        close(go[1]);
        char started = 0;
        [[maybe_unused]] ssize_t heard = read(go[0], &started, 1);
        close(go[0]);
        dup2(out[1], 1);
        close(out[1]);
        signal(SIGPIPE, SIG_DFL);
        alarm(60);
        StartLog(logFolder.c_str());
        const std::string said = body();
        [[maybe_unused]] ssize_t written = write(report[1], said.data(), said.size());
        _exit(0);
    }
    close(report[1]);
    close(go[0]);
    close(out[1]);
    if (!keepReader)
        close(out[0]);
    close(go[1]);
    if (child > 0) {
        char buffer[64];
        ssize_t got;
        while ((got = read(report[0], buffer, sizeof buffer)) > 0)
            result.said.append(buffer, static_cast<size_t>(got));
        waitpid(child, &result.status, 0);
    }
    close(report[0]);
    return result;
}

// Standard output is a pipe that nobody reads (a launcher that never
// drains it): the script's prints go on, those the pipe does not take are
// dropped and counted, and the log says so once.
TEST(LuaBaseLibrary, PrintIntoAPipeNobodyReadsDropsLinesAndTheScriptGoesOn) {
    constexpr int kLines = 3000;
    constexpr int kLineBytes = 100;
    support::TempFolder folder("corvalo-print-pipe-");
    int out[2] = {-1, -1};
    ASSERT_EQ(pipe(out), 0);
    const ChildReport child = RunWithOutputOn(out, true, folder.Path(), [&] {
        LuaTestState state;
        const bool ran =
            state.Run("for i = 1, " + std::to_string(kLines) + " do print(string.rep('x', " +
                      std::to_string(kLineBytes - 1) + ")) end");
        return std::to_string(ran ? 1 : 0) + " " +
               std::to_string(platform::GetDroppedLines(platform::StandardStream::kOutput));
    });
    // What the pipe took, still in it: nobody read it.
    int inPipe = 0;
    ASSERT_EQ(ioctl(out[0], FIONREAD, &inPipe), 0);
    close(out[0]);
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0)
        << "status " << child.status;
    int ran = 0;
    unsigned long long dropped = 0;
    ASSERT_EQ(std::sscanf(child.said.c_str(), "%d %llu", &ran, &dropped), 2) << child.said;
    EXPECT_EQ(ran, 1);
    // Whole lines only, each written or dropped.
    EXPECT_EQ(inPipe % kLineBytes, 0);
    EXPECT_GT(inPipe, 0);
    EXPECT_EQ(dropped + static_cast<unsigned long long>(inPipe / kLineBytes),
              static_cast<unsigned long long>(kLines));
    std::ifstream logFile(folder.Path() / "logfile.txt");
    const std::string log((std::istreambuf_iterator<char>(logFile)),
                          std::istreambuf_iterator<char>());
    const std::string said0 = "Standard output takes no more lines (nobody reads it)";
    const size_t first = log.find(said0);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(said0, first + 1), std::string::npos) << log;
}

// Standard output is a pipe whose reader went away after the first lines
// (a launcher that closed its end): the script's later prints are dropped,
// and the program is not ended by the broken pipe's signal.
TEST(LuaBaseLibrary, PrintIntoAPipeWhoseReaderWentAwayDropsLinesAndTheProgramGoesOn) {
    support::TempFolder folder("corvalo-print-gone-");
    int out[2] = {-1, -1};
    ASSERT_EQ(pipe(out), 0);
    const ChildReport child = RunWithOutputOn(out, false, folder.Path(), [&] {
        LuaTestState state;
        // The child holds the only reader while the first line goes in.
        const bool first = state.Run("print('the first line')");
        close(out[0]);
        const bool later = state.Run("for i = 1, 50 do print('a line nobody can read') end");
        return std::to_string(first ? 1 : 0) + " " + std::to_string(later ? 1 : 0) + " " +
               std::to_string(platform::GetDroppedLines(platform::StandardStream::kOutput));
    });
    ASSERT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0)
        << "status " << child.status
        << (WIFSIGNALED(child.status)
                ? " (ended by signal " + std::to_string(WTERMSIG(child.status)) + ")"
                : std::string());
    int first = 0;
    int later = 0;
    unsigned long long dropped = 0;
    ASSERT_EQ(std::sscanf(child.said.c_str(), "%d %d %llu", &first, &later, &dropped), 3)
        << child.said;
    EXPECT_EQ(first, 1);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(dropped, 50u);
}
