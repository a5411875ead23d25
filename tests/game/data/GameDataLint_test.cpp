/*
 * Tests the game-data linter against the shipped asset folder and against broken copies of it. The
 * first test expects the shipped data to yield no problems and checks counts that show the data
 * was read. The table-driven test builds each variant by copying all data files into a temporary
 * folder with one text substitution in one file. It then expects a given phrase among the reported
 * problems. The last test expects a folder that does not exist to yield exactly one problem, about
 * config.xml.
 */
#include "game/data/GameDataLint.h"

#include "game/data/LevelRecords.h"
#include "game/data/MetamapNodes.h"
#include "game/support/GameDataFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Variant copies every file named here into the temporary folder on each call, so the edited file
// is the only one that differs from the shipped data.
const char* const kDataFiles[] = {"config.xml",  "game.xml",     "classic.xml",
                                  "blitz.xml",   "strategy.xml", "rome.xml",
                                  "romegpx.xml", "joker.xml",    "metamap.xml"};

// The assets are found relative to CORVALO_TEST_DATA, a compile-time definition, two directory
// levels up from it.
std::string ShippedFolder() {
    return std::string(CORVALO_TEST_DATA) + "/../../assets";
}

// Binary mode keeps the bytes as they are, so no newline translation changes the text that Variant
// searches and writes back out.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every line gets a trailing newline, the last one included, and an empty list gives an empty
// string; failure output then shows one problem per line.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

class GameDataLintTest : public support::GameDataTest {
protected:
    // The shipped data files copied, one of them changed: `from` replaced
    // by `to` once.
    TString Variant(const std::string& file, const std::string& from, const std::string& to) {
        // Each call rewrites all files in the same mData folder, so an edit made by an earlier
        // case is overwritten rather than carried into the next one.
        for (const char* name : kDataFiles) {
            std::string text = ReadText(std::filesystem::path(ShippedFolder()) / name);
            if (file == name) {
                // Only the first occurrence is replaced; an empty `to` simply deletes the matched
                // text, as several cases do to drop an element.
                const size_t at = text.find(from);
                // EXPECT rather than ASSERT: when the text is missing, the test is marked failed
                // but the file is still written unchanged and the loop continues.
                EXPECT_NE(at, std::string::npos) << file << " holds no " << from;
                if (at != std::string::npos)
                    text.replace(at, from.size(), to);
            }
            mData.Write(name, text);
        }
        // The folder is passed with the same "::" prefix used for the shipped folder.
        return TString(("::" + mData.Path().string()).c_str());
    }

    // This is the fixture's temporary folder; Variant writes into it, and the unreadable-folder
    // test points at a subfolder of it that is never created.
    support::TempFolder mData;
};

// The linter is run on the real assets, and on failure every reported problem is printed.
TEST_F(GameDataLintTest, ShippedData_HoldsTogether) {
    const std::vector<std::string> problems =
        LoadAndLintGameData(TString(("::" + ShippedFolder()).c_str()));
    EXPECT_TRUE(problems.empty()) << Joined(problems);
    // It did read the data.
    EXPECT_GE(GetClassicLevelCount(), 56);
    EXPECT_EQ(GetNodeCount(), 56);
    EXPECT_EQ(GetGameModeCount(), 3);
}

TEST_F(GameDataLintTest, BrokenVariants_AreReported) {
    // Each case names a file, the text whose first occurrence is replaced, the replacement, and a
    // phrase expected in the report. Matching only a phrase lets a case skip the changing tail of
    // a longer message.
    const struct {
        // This is a bare file name; it must be one of kDataFiles, or Variant never edits anything.
        const char* file;
        // Exactly one occurrence of this text must exist in the shipped file, since Variant checks
        // for it and replaces only the first.
        const char* from;
        const char* to;
        // This phrase is searched for in the joined report, so it may cross no line break.
        const char* reported;
    } cases[] = {
        {"config.xml", R"(<tile name="golden"><type>special</type></tile>)", "",
         "tile kind golden is defined 0 times"},
        {"config.xml", R"(<tile name="diamond">)", R"(<tile name="star">)",
         "tile kind star is defined 2 times"},
        {"config.xml", R"(<tile name="joker"><type>special</type>)",
         R"(<tile name="joker"><type>bonus</type>)", "tile kind joker has type 101 (102 wanted)"},
        {"config.xml", R"(<tile name="sun">)", R"(<tile name="moon">)",
         "tile record 5 names no tile kind (\"moon\")"},
        {"config.xml", "<velocity>6.0</velocity>", "<velocity>0</velocity>", "game.velocity is 0"},
        {"config.xml", "<hideAnim>200</hideAnim>", "", "time.hideAnim is 0"},
        {"config.xml", "<screen1>1</screen1>", "<screen1>2</screen1>",
         "achieve.screen1 is 2 (1 at most)"},
        {"config.xml", "<screen5>5</screen5>", "<screen5>6</screen5>", "achieve.screen5 is 6"},
        {"config.xml", "<wild>15</wild>", "<wild>99</wild>", "threshold 99 is out of the quest"},
        {"config.xml", "<window>376,112,518,592</window>", "<window>376,112</window>",
         "\"window\" has 2 of its four values"},
        {"config.xml", "<position>37,629,74,74</position>", "<position>37,629,40,74</position>",
         "board 1: a pitch of 40 x 74 leaves no room"},
        {"config.xml", "<window>347,64,576,640</window>", "<window>347,64,576,600</window>",
         "board 2: play slot 9 at (32, 608) is outside its 576 x 600 window"},
        {"config.xml", "<row>12</row><col>11</col>", "<row>11</row><col>11</col>",
         "board 3 is 11 x 11 (11 x 12 wanted)"},
        // A board whose frame would be cut by the picture's top, or its right edge.
        {"config.xml", "<window>316,20,638,684</window><position>29,713,58,57</position>",
         "<window>316,8,638,696</window><position>29,725,58,58</position>",
         "board 3: its frame (16 px round the window 316,8,638,696) stands past the 1024 x 768 "
         "picture"},
        {"config.xml", "<window>347,64,576,640</window>", "<window>440,64,576,640</window>",
         "board 2: its frame (16 px round the window 440,64,576,640) stands past"},
        {"classic.xml", "<tiles>star,diamond,shamrock</tiles>", "<tiles>star,moon,shamrock</tiles>",
         "classic.xml: level 1: tile 2 has no known kind name"},
        {"classic.xml", "<quota>26</quota>", "<quota>90</quota>",
         "classic.xml: level 1: quota 90 is beyond a paced player"},
        // The last record comes a step past the table: faster by the board's factor.
        {"config.xml", "<factorDecreaseTime>0.90</factorDecreaseTime>",
         "<factorDecreaseTime>0.50</factorDecreaseTime>",
         "classic.xml: level 56: quota 35 is beyond a paced player on board 3"},
        {"classic.xml", "<timeMatchDec>20</timeMatchDec>", "<timeMatchDec>61</timeMatchDec>",
         "classic.xml: level 1: timeMatch 700 less 20 steps of 61 falls below 300 ms"},
        {"classic.xml", "<mode>1</mode>", "<mode>4</mode>", "classic.xml: level 1: mode 4"},
        {"classic.xml", "<tiles>star,diamond,shamrock</tiles><bonus></bonus>",
         "<tiles>star,diamond,shamrock</tiles><bonus>bomb</bonus>",
         "classic.xml: level 1: 4 kinds, 3 chances and 3 caps"},
        {"blitz.xml", "<maxBonus>1,1,1</maxBonus>", "<maxBonus>1,1</maxBonus>",
         "blitz.xml: level 25: 8 kinds, 8 chances and 7 caps; cut to 7"},
        {"blitz.xml", "<quota>47</quota>", "<quota>60</quota>", "blitz.xml: level 30: quota 60"},
        {"strategy.xml", "<errorRow>9</errorRow>", "<errorRow>0</errorRow>",
         "strategy.xml: level 1: quota 12, errorRow 0"},
        {"strategy.xml", "<quota>12</quota>", "<quota>45</quota>",
         "strategy.xml: level 1: quota 45 is beyond 12.6 on board 1"},
        {"rome.xml", "<gpx>2</gpx>", "<gpx>30</gpx>",
         "rome.xml: level 2: gpx row 30 has 99 slots for a board of 63"},
        {"rome.xml", "<gpx>3</gpx>", "<gpx>99</gpx>", "rome.xml: level 3: gpx 99 names no row"},
        {"romegpx.xml", "<board name=\"1\"><gpx>1,", "<board name=\"1\"><gpx>",
         "rome.xml: level 1: gpx row 1 has 66 slots for a board of 63"},
        {"rome.xml", "<timer><mode1>110</mode1>", "<timer><mode1>20</mode1>",
         "marks (a paced player clears 8.8 in 20 s)"},
        {"joker.xml", "<level name=\"1\"><mode>1</mode>", "<level name=\"1\"><mode>4</mode>",
         "joker.xml: level 1: mode 4 is no board layout (1 to 3); dropped"},
        {"joker.xml", "<init_tiles>2</init_tiles>", "<init_tiles>20</init_tiles>",
         "joker.xml: level 1: 22 good cards on a board of 56"},
        {"joker.xml", "<mode1>3</mode1>", "<mode1>19</mode1>", "joker.xml: index.mode1 is 19"},
        {"metamap.xml", "<level>55</level>", "<level>99</level>",
         "metamap.xml: node 56: level 99 is not in its mode's table"},
        {"metamap.xml", "<node name=\"30\">", "<node name=\"31\">",
         "metamap.xml: 29 nodes (56 wanted)"},
        {"metamap.xml", "<level>9</level><neighbors>11</neighbors>", "<level>9</level>",
         "metamap.xml: node 11 cannot be reached"},
        {"metamap.xml", "<reward>wild</reward>", "",
         "metamap.xml: node 5 deals wild before the quest rewards it"},
        {"metamap.xml", "<mode>strategy</mode><level>2</level>",
         "<mode>rome</mode><level>2</level>", "node 3 has the unknown mode \"rome\""},
        // The player sees a node's level plus one; each node of a mode plays
        // a record of its own.
        {"metamap.xml", "<mode>classic</mode><level>0</level>",
         "<mode>classic</mode><level>1</level>",
         "metamap.xml: node 1 shows \"Level 2\" (level 1; 0 wanted)"},
        {"metamap.xml", "<mode>classic</mode><level>5</level>",
         "<mode>classic</mode><level>0</level>",
         "metamap.xml: nodes 1 and 6 play the same level record of their mode"},
    };
    // Every case starts from a fresh copy of the shipped data. A case passes if its phrase appears
    // anywhere in the output, so other problems caused by the same edit do not fail it.
    for (const auto& c : cases) {
        const std::vector<std::string> problems =
            LoadAndLintGameData(Variant(c.file, c.from, c.to));
        const std::string text = Joined(problems);
        // The failure message shows the file, the substitution and the full report, which makes a
        // changed wording easy to match.
        EXPECT_NE(text.find(c.reported), std::string::npos)
            << c.file << ": " << c.from << " -> " << c.to << "\nreported:\n"
            << text;
    }
}

// The path names a folder that does not exist inside the temporary folder. Exactly one problem is
// expected, naming config.xml as unreadable, rather than one problem per missing file.
TEST_F(GameDataLintTest, UnreadableFolder_IsOneProblem) {
    const std::vector<std::string> problems =
        LoadAndLintGameData(TString(("::" + (mData.Path() / "nothing").string()).c_str()));
    // ASSERT stops the test here, so problems[0] is never read when the list is empty or holds
    // more than one problem.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("config.xml: cannot be read"), std::string::npos);
}

} // namespace
