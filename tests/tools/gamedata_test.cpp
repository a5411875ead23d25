/*
 * Runs the built gamedata tool through RunTool and checks its exit status and printed text against
 * the shipped assets folder, and the fixture skips every test when the tool is not built. The lint
 * test first passes the shipped data, then copies its XML files to a temporary folder and deletes
 * the joker tile record from config.xml. That copy must fail with status 1 and name the missing
 * record, while bad argument lists must give status 2 and the usage line.
 */
#include "ToolRun.h"

#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using tools_test::RunTool;

// The path keeps its ".." parts, since it is never normalised, so the tool gets them as written.
const fs::path kShipped = fs::path(CORVALO_TEST_DATA) / ".." / ".." / "assets";

class Gamedata : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tools_test::ToolBuilt("gamedata"))
            GTEST_SKIP() << "gamedata is not built";
    }
};

TEST_F(Gamedata, Dump_PrintsTheBuiltTables) {
    const auto result = RunTool("gamedata", {"dump", kShipped.string()});
    EXPECT_EQ(result.status, 0) << result.output;
    for (const char* line :
         {"[boards] 3\n", "1: 7x8 slots=63 window=376,112,518,592 first=(37,629)",
          "3: 11x12 slots=143", "14: golden type=102 value=0", "9: wild type=101 value=2000",
          "[classic] 56\n", "[rome] 56\n", "[joker] 56\n", "[nodes] 56\n",
          "rome index=1,21,41 timer=110,110,100", "joker index=3,12,15"})
        EXPECT_NE(result.output.find(line), std::string::npos) << line << "\n" << result.output;
}

TEST_F(Gamedata, Lint_PassesShippedDataAndFailsWithoutATileRecord) {
    auto result = RunTool("gamedata", {"lint", kShipped.string()});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("the game data holds together"), std::string::npos);

    support::TempFolder folder{"corvalo-gamedata-"};
    // Only .xml files are copied, so the damaged folder holds just the data lint reads.
    for (const auto& entry : fs::directory_iterator(kShipped))
        if (entry.path().extension() == ".xml")
            fs::copy_file(entry.path(), folder.Path() / entry.path().filename());
    std::ifstream in(folder.Path() / "config.xml");
    std::string config((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string joker = "<tile name=\"joker\"><type>special</type></tile>";
    // Stops the test here if the record is absent, before erase would be handed npos.
    ASSERT_NE(config.find(joker), std::string::npos);
    config.erase(config.find(joker), joker.size());
    folder.Write("config.xml", config);

    result = RunTool("gamedata", {"lint", folder.Path().string()});
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("config.xml: tile kind joker is defined 0 times"),
              std::string::npos)
        << result.output;
}

TEST_F(Gamedata, BadArguments_ShowTheUsage) {
    // No arguments, an unknown command, and lint with one argument too many each must exit with 2.
    for (const auto& arguments : {std::vector<std::string>{}, {"print"}, {"lint", "a", "b"}}) {
        const auto result = RunTool("gamedata", arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.output.find("usage: gamedata dump|lint"), std::string::npos);
    }
}

} // namespace
