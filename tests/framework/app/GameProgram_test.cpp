// The game program itself, started as a player would start it, on an
// off-screen display: once its first screen stands, a quit request ends it
// with status 0, and in the sanitizer build the leak checker has nothing to
// report at the end (the GL driver's own allocations are suppressed), so a
// leak of our own would show.

#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Whether the process has a GL driver loaded: its window and context stand.
bool HasGlDriver(pid_t pid) {
    std::string maps = ReadAll("/proc/" + std::to_string(pid) + "/maps");
    return maps.find("/dri/") != std::string::npos || maps.find("_mesa.so") != std::string::npos;
}

TEST(GameProgram, QuitRequestEndsItCleanlyWithoutLeakReport) {
    support::TempFolder root("corvalo-program-");
    std::string errors = (root.Path() / "errors").string();
    pid_t child = fork();
    if (child == 0) {
        int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        dup2(fd, 1);
        setenv("HOME", root.Path().c_str(), 1);
        setenv("XDG_DATA_HOME", (root.Path() / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", root.Path().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(CORVALO_PROGRAM, CORVALO_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    // The game stands once its first screen (a new player's register
    // screen) has opened: its window, its GL driver and its scripts have
    // come up and its loop runs. Under the offscreen driver, whose GL is
    // Mesa's software renderer (scripts/setup.sh installs it), one that
    // does not come up is a fault. A loaded machine is slow, not broken:
    // the limit is only met by a program that hangs.
    const std::string log =
        (root.Path() / "data" / "Halvenmark" / "Corvalo" / "logfile.txt").string();
    const std::string first = "Screen opened: scripts/register.lua";
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(120);
    bool running = false;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(child, nullptr, WNOHANG) == child) {
            FAIL() << "the program ended by itself:\n" << ReadAll(errors) << ReadAll(log);
        }
        if (ReadAll(log).find(first) != std::string::npos) {
            running = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!running) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        FAIL() << "\"" << first << "\" not in the game's log after "
               << std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::steady_clock::now() - start)
                      .count()
               << " s (no window or GL driver under SDL_VIDEODRIVER=offscreen?):\n"
               << ReadAll(errors) << ReadAll(log);
    }
    EXPECT_TRUE(HasGlDriver(child)) << "the game's first screen stands without a GL driver loaded";
    // Asked to quit as the desktop would.
    ASSERT_EQ(kill(child, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::string said = ReadAll(errors);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal:\n" << said;
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    EXPECT_EQ(said.find("LeakSanitizer"), std::string::npos) << said;
}

} // namespace
