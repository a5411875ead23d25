#include "platform/process/AddressSanitizer.h"
#include "platform/process/CrashReport.h"

#include "support/XProgram.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace {

// Where each child ends: named so that the stack's explanation can be
// looked for.
[[gnu::noinline]] void WriteToAReadOnlyPage() {
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile char*>(page) = 1;
}
[[gnu::noinline]] void AbortHere() {
    std::abort();
}

struct CrashCase {
    const char* name;
    void (*crash)();
    int signal;
    const char* header;
};

class CrashReportTest : public ::testing::TestWithParam<CrashCase> {};

// The crash ends the process with its own signal, after the report: the
// signal, the address of a bad access, and a stack whose frames addr2line
// takes back to the function that crashed.
TEST_P(CrashReportTest, SaysTheSignalAndTheStackThenEndsByIt) {
#if defined(CORVALO_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the sanitizers report crashes in this build";
#else
    const CrashCase& c = GetParam();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(ends[1], STDERR_FILENO);
        close(ends[0]);
        platform::InstallCrashReport();
        c.crash();
        _exit(0);
    }
    close(ends[1]);
    std::string said;
    char buffer[512];
    ssize_t got;
    while ((got = read(ends[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, static_cast<size_t>(got));
    close(ends[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << said;
    EXPECT_EQ(WTERMSIG(status), c.signal) << said;
    EXPECT_NE(said.find(c.header), std::string::npos) << said;
    const std::string stack = support::ExplainCrashStack(said);
    EXPECT_NE(stack.find(c.name), std::string::npos) << said << "\n" << stack;
    EXPECT_NE(stack.find("CrashReport_test.cpp:"), std::string::npos) << stack;
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Crashes, CrashReportTest,
    ::testing::Values(
        CrashCase{"WriteToAReadOnlyPage", &WriteToAReadOnlyPage, SIGSEGV,
                  "The program crashed: signal 11 (Segmentation fault) at address 0x"},
        CrashCase{"AbortHere", &AbortHere, SIGABRT, "The program crashed: signal 6 (Aborted)"}),
    [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

} // namespace
