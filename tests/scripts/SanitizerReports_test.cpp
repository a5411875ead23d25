// scripts/sanitizer-reports.sh over folders of report files and ctest logs
// made here: a run with a report in any try fails, naming the file or the
// test, and a clean run, or one whose only message is the leak checker's
// own fault at a program's end, passes. What the script says is kept from
// this test's output (the make test run looks through that output for
// reports) unless a check fails.

#include "support/TempFolder.h"
#include "support/XProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// The lines of a report, made up at run time: this file's own text holds
// no whole report line.
std::string Line(const std::string& head, const std::string& rest) {
    return head + rest + "\n";
}

const std::string kUseAfterFree =
    "=================================================================\n" +
    Line("==corvalo==4242==ERROR: ", "AddressSanitizer: heap-use-after-free on address 0x6020 "
                                     "at pc 0x55 bp 0x7f sp 0x7f") +
    "READ of size 8 at 0x6020 thread T0\n"
    "    #0 0x55 in lvCorvaloLevel::FinishLost() src/game/levels/lvCorvaloLevel.cpp:1019\n"
    "    #1 0x55 in TestBody tests/game/levels/x_test.cpp:12\n" +
    Line("SUMMARY: ", "AddressSanitizer: heap-use-after-free src/game/levels/lvCorvaloLevel.cpp:"
                      "1019 in lvCorvaloLevel::FinishLost()");
const std::string kLeak =
    "\n" + Line("==EventPump_test==77==ERROR: ", "LeakSanitizer: detected memory leaks") +
    "Direct leak of 77 byte(s) in 1 object(s) allocated from:\n"
    "    #0 0x7f in malloc\n" +
    Line("SUMMARY: ", "AddressSanitizer: 77 byte(s) leaked in 1 "
                      "allocation(s).");
const std::string kTracerFault = "Tracer caught signal 11: addr=0x0 pc=0x7f sp=0x7f\n"
                                 "==GameFlow_test==99==LeakSanitizer has encountered a fatal "
                                 "error.\n";

// A ctest log of two tries of one test of a program, the first failed
// with the output given, the second passed.
std::string TwoTries(const std::string& test, const std::string& firstOutput,
                     const std::string& program = "a_test") {
    std::string log = "Start testing: Dec 14 22:42 UTC\n";
    for (const auto& [output, result] :
         {std::pair<std::string, std::string>{firstOutput, "Failed"},
          std::pair<std::string, std::string>{"[  PASSED  ] 1 test.\n", "Passed"}}) {
        log += "----------------------------------------------------------\n"
               "3/9 Testing: " +
               test + "\n3/9 Test: " + test + "\nCommand: \"/build/tests/" + program +
               "\" \"--gtest_filter=" + test + "\"\nOutput:\n" +
               "----------------------------------------------------------\n" + output +
               "<end of output>\nTest time =   0.07 sec\n"
               "----------------------------------------------------------\nTest " +
               result + ".\n";
    }
    return log;
}

struct ScanCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> reports; // file name, text
    std::string ctestLog;                                     // empty: none given
    int status;
    std::vector<std::string> said; // each stands in the script's output
};

class SanitizerReportScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(SanitizerReportScan, FailsOnAReportInAnyTry) {
    const ScanCase& c = GetParam();
    support::TempFolder root("corvalo-reports-");
    const std::string folder = (root.Path() / "reports").string();
    std::filesystem::create_directories(folder);
    for (const auto& [name, text] : c.reports)
        root.Write("reports/" + name, text);
    std::vector<std::string> command{"sh", CORVALO_SANITIZER_REPORTS_SCRIPT, folder};
    if (!c.ctestLog.empty())
        command.push_back(root.Write("LastTest.log", c.ctestLog));
    std::string said;
    EXPECT_EQ(support::RunProgram(command, &said), c.status) << said;
    for (const std::string& piece : c.said)
        EXPECT_NE(said.find(piece), std::string::npos) << piece << "\n" << said;
    if (c.status == 0) {
        EXPECT_EQ(said.find("Sanitizer reports in this run"), std::string::npos) << said;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SanitizerReportScan,
    ::testing::Values(
        ScanCase{"AClearRun", {}, TwoTries("Suite.Case", "[  PASSED  ] 1 test.\n"), 0, {}},
        ScanCase{"AUseAfterFreeInAGameATestStarted",
                 {{"QuestWindow.AMap-311-1.corvalo.4242", kUseAfterFree}},
                 TwoTries("Suite.Case", "[  PASSED  ] 1 test.\n"),
                 1,
                 {"== QuestWindow.AMap-311-1.corvalo.4242:", "heap-use-after-free on address",
                  "in lvCorvaloLevel::FinishLost()"}},
        // Named with the program's test whose try failed.
        ScanCase{"ALeakOfATestProgram",
                 {{"report.EventPump_test.77", kLeak}},
                 TwoTries("PumpFixture.Leaky", "", "EventPump_test"),
                 1,
                 {"== report.EventPump_test.77 (tests of EventPump_test that failed a try: "
                  "PumpFixture.Leaky):",
                  "detected memory leaks", "77 byte(s) leaked in 1 allocation(s)."}},
        // The tool's fault is said, and counted as no report.
        ScanCase{
            "TheLeakCheckersOwnFaultAlone",
            {{"report.GameFlow_test.99", kTracerFault}},
            "",
            0,
            {"report.GameFlow_test.99: the leak checker's own fault", "Tracer caught signal 11"}},
        ScanCase{
            "TheFaultBesideAReport",
            {{"report.GameFlow_test.99", kTracerFault}, {"report.corvalo.4242", kUseAfterFree}},
            "",
            1,
            {"report.GameFlow_test.99: the leak checker's own fault", "== report.corvalo.4242"}},
        // The leak checker's list of the suppressions it used is no report.
        ScanCase{"TheSuppressionsUsed",
                 {{"report.app_probe.5", "-----------------------------------------------------\n"
                                         "Suppressions used:\n  count      bytes template\n"
                                         "      1         96 libGLX_mesa.so\n"}},
                 "",
                 0,
                 {"report.app_probe.5: sanitizer output that is no report", "Suppressions used:"}},
        // An undefined behaviour report in a first try that failed, the
        // second try passed.
        ScanCase{
            "UndefinedBehaviourInAFirstTry",
            {},
            TwoTries("Ways/Quest.KeepsIt/AltF4", Line("src/game/board/clsTile.cpp:88:14: ",
                                                      "runtime error: signed integer overflow")),
            1,
            {"== in the output of the test Ways/Quest.KeepsIt/AltF4:",
             "clsTile.cpp:88:14: runtime error: signed integer overflow"}},
        // A script's error that only reads like one is none.
        ScanCase{"AScriptsErrorIsNoReport",
                 {},
                 TwoTries("Suite.Case", "scripts/mod.lua:3: runtime error: attempt to call\n"),
                 0,
                 {}}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.what); });

} // namespace
