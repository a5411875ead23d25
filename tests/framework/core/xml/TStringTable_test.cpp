/*
 * Tests a label-to-text table read from spreadsheet XML, either plain or zlib-packed. The tests
 * cover loading from files and buffers, how rows and cells are scanned, and how GetString and
 * Expand fill in percent escapes. Each load adds labels or replaces those already held, while a
 * failed load leaves the table as it was and logs the source's name. Because of that, several
 * tests capture the log through LogCapture and search it for given lines. MakeTable builds the XML
 * for a list of label and text pairs, and a fixture switches on the stringtest setting, under
 * which text is masked.
 */
#include "framework/core/xml/TStringTable.h"

#include "framework/core/log/TLog.h"
#include "framework/core/settings/TSettings.h"
#include "framework/core/xml/TPackedXml.h"

#include "support/ZxmlImage.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using support::PackZxml;
using support::SetHeader32;

// CORVALO_TEST_DATA has to be defined when this file is compiled; it names the folder that holds
// the xml data files.
const std::string kXmlData = std::string(CORVALO_TEST_DATA) + "/xml";

// Puts "::" before the full path, the same form the damaged-text test builds by hand for the files
// it writes.
TString DataFile(const char* name) {
    return TString(("::" + kXmlData + "/" + name).c_str());
}

// Sends the log to a fresh file for one test and reads it back.
class LogCapture {
public:
    // Names the log folder after the suite and the test, so each test reads only its own log.
    // Slashes, angle brackets and spaces become underscores, so the name stays one plain folder
    // name.
    LogCapture() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string leaf = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : leaf) {
            if (c == '/' || c == '<' || c == '>' || c == ' ') {
                c = '_';
            }
        }
        mFolder = std::string(CORVALO_BINARY_DIR) + "/stringtable_test_logs";
        std::filesystem::create_directories(mFolder);
        mFolder += "/" + leaf;
        StartLog(mFolder.c_str());
    }
    ~LogCapture() { StartLog(nullptr); }
    // Reads the whole log file on each call, so Contains sees every line written so far. A log
    // file that does not exist gives an empty string.
    std::string Text() const {
        std::ifstream in(mFolder + "/logfile.txt", std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }
    bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }

private:
    std::string mFolder;
};

// Makes one row with the label in the first cell and the text in the second. Neither is escaped,
// so any markup in them is read as XML.
std::string Row(const std::string& label, const std::string& text) {
    return "<Row><Cell><Data ss:Type=\"String\">" + label +
           "</Data></Cell><Cell><Data ss:Type=\"String\">" + text + "</Data></Cell></Row>\n";
}

// Wraps the rows in Workbook, Worksheet and Table tags and loads them with LoadBuffer. A failed
// load marks the calling test as failed without stopping it.
TStringTable MakeTable(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::string text = "<Workbook><Worksheet><Table>\n";
    for (const auto& row : rows) {
        text += Row(row.first, row.second);
    }
    text += "</Table></Worksheet></Workbook>\n";
    TStringTable table;
    EXPECT_TRUE(table.LoadBuffer(text.data(), text.size()));
    return table;
}

TEST(TStringTable, LoadFile_ReadsSpreadsheetRows) {
    TStringTable table;
    ASSERT_TRUE(table.LoadFile(DataFile("strings.xml")));
    EXPECT_EQ(table.GetCount(), 7u);
    EXPECT_EQ(table.GetString(TString("LABEL")), TString("TEXT"));
    EXPECT_EQ(table.GetString(TString("title")), TString("Corvalo & Friends"));
    EXPECT_EQ(table.GetString(TString("score"), TString("1"), TString("2")), TString("1 of 2"));
    // A decimal reference is one byte, as the XML reader reads it.
    EXPECT_EQ(table.GetString(TString("quote")), TString("\"Caf\xE9\" <b>"));
    // The label lonely is stored with empty text; FindStored tells it apart from an absent label
    // by returning a non-null pointer.
    ASSERT_NE(table.FindStored(TString("lonely")), nullptr);
    EXPECT_TRUE(table.FindStored(TString("lonely"))->IsEmpty());
    EXPECT_EQ(table.GetString(TString("twolines")), TString("first\nsecond"));
    EXPECT_EQ(table.GetString(TString("FLASH_intro")), TString("Welcome"));
}

TEST(TStringTable, LoadFile_PackedFileGivesSameTable) {
    TStringTable plain;
    TStringTable packed;
    ASSERT_TRUE(plain.LoadFile(DataFile("strings.xml")));
    ASSERT_TRUE(packed.LoadFile(DataFile("strings.zxml")));
    std::vector<TString> plainLabels;
    std::vector<TString> packedLabels;
    plain.GetLabels(plainLabels);
    packed.GetLabels(packedLabels);
    // Both loads must give the same labels in the same order, and then the same text for each
    // label.
    ASSERT_EQ(packedLabels, plainLabels);
    for (const TString& label : plainLabels) {
        EXPECT_EQ(*packed.FindStored(label), *plain.FindStored(label)) << label.CStr();
    }
}

TEST(TStringTable, LoadFile_SecondFileReplacesLabels_ReloadEmpties) {
    TStringTable table;
    ASSERT_TRUE(table.LoadFile(DataFile("strings.xml")));
    ASSERT_TRUE(table.LoadFile(DataFile("strings_more.xml")));
    EXPECT_EQ(table.GetString(TString("title")), TString("Replaced title"));
    EXPECT_EQ(table.GetString(TString("42")), TString("answer"));
    // Worked: the 7 labels of the first file plus the one new label 42 make 8; title is among the
    // 7 and only takes the new text.
    EXPECT_EQ(table.GetCount(), 8u);

    // Reload empties the table first, so only the second file's 2 labels remain and score from the
    // first file is gone.
    ASSERT_TRUE(table.Reload(DataFile("strings_more.xml")));
    EXPECT_EQ(table.GetCount(), 2u);
    EXPECT_EQ(table.FindStored(TString("score")), nullptr);
}

TEST(TStringTable, LoadFile_MissingOrDamagedFileLeavesTable) {
    LogCapture log;
    TStringTable table;
    ASSERT_TRUE(table.LoadFile(DataFile("strings.xml")));
    EXPECT_FALSE(table.LoadFile(DataFile("no_such_strings.xml")));
    EXPECT_TRUE(log.Contains("no_such_strings.xml")) << log.Text();

    std::ifstream in(kXmlData + "/strings.zxml", std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(image.size(), 40u);
    // Flipping bits in the next-to-last byte damages the packed data. The size check above keeps
    // that index inside the image.
    image[image.size() - 2] = static_cast<char>(image[image.size() - 2] ^ 0x5A);
    EXPECT_FALSE(table.LoadBuffer(image.data(), image.size(), "broken.zxml"));
    EXPECT_TRUE(log.Contains("broken.zxml")) << log.Text();
    // The failed load changed nothing, and the 7 labels of strings.xml remain.
    EXPECT_EQ(table.GetCount(), 7u);
    EXPECT_EQ(table.GetString(TString("title")), TString("Corvalo & Friends"));
}

TEST(TStringTable, LoadFile_DamagedTextSaysSoOnceWithTheReason) {
    const std::string good =
        "<Workbook><Table>\n" + Row("a", "A") + Row("b", "B") + "</Table></Workbook>\n";
    // The cut comes one byte past the start of B, inside the last cell, so row 2 still yields b
    // with the text B.
    const std::string cut = good.substr(0, good.find("B</Data>") + 1); // inside the last cell
    std::string zero = good;
    // A zero byte where the second row starts ends the text there, so only row a is kept.
    zero[good.find(Row("b", "B"))] = '\0';
    struct Case {
        const char* name;
        std::string text;
        const char* reason; // null: not damaged
        size_t rows;        // kept
    };
    const Case cases[] = {
        {"good", good, nullptr, 2},
        {"cut_in_cell", cut, "row 2 is cut short inside a cell", 2},
        {"cut_after_cell", good.substr(0, good.rfind("</Row>")), "row 2 is not closed", 2},
        {"zero_byte", zero, "a zero byte at offset", 1},
        {"no_rows", "<Workbook><Table></Table></Workbook>", "it holds no rows", 0},
        {"binary", std::string("\x89PNG\r\n\x1a\n", 8), "it holds no rows", 0},
        {"empty", "", "it is empty", 0},
    };
    const std::filesystem::path folder =
        std::filesystem::path(CORVALO_BINARY_DIR) / "stringtable_test_files";
    std::filesystem::create_directories(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / (std::string(c.name) + ".xml")).string();
        // Each case's text goes into its own file, so LoadFile reads it from disk and the log can
        // name that file.
        std::ofstream(path, std::ios::binary) << c.text;
        LogCapture log;
        TStringTable table;
        // Damaged text still loads as true and keeps the rows read before the damage; only the log
        // reports the damage.
        EXPECT_TRUE(table.LoadFile(TString(("::" + path).c_str())));
        EXPECT_EQ(table.GetCount(), c.rows);
        const std::string text = log.Text();
        size_t said = 0;
        // Counts the "is damaged" lines: a damaged file must be reported exactly once and a good
        // file not at all.
        for (size_t at = text.find("is damaged"); at != std::string::npos;
             at = text.find("is damaged", at + 1))
            ++said;
        EXPECT_EQ(said, c.reason ? 1u : 0u) << text;
        if (c.reason) {
            EXPECT_TRUE(log.Contains(c.reason)) << text;
            EXPECT_TRUE(log.Contains(std::string(c.name) + ".xml")) << text;
        }
    }
}

TEST(TStringTable, LoadBuffer_PackedImages) {
    const std::string sheet = Row("k", "packed text") + Row("n", "two");
    struct Case {
        const char* name;
        void (*change)(std::string& image);
        bool loads;
        const char* logText; // null: nothing logged
    };
    const Case cases[] = {
        {"Intact", [](std::string&) {}, true, nullptr},
        {"PackedSizePastEndIsCutToFile",
         [](std::string& image) { SetHeader32(image, 4, 0xFFFFFFFFu); }, true,
         "passes the end of the file"},
        {"UnpackedSizeBeyondCap",
         [](std::string& image) { SetHeader32(image, 8, kMaxUnpackedXmlSize + 1); }, false,
         "not possible"},
        {"UnpackedSizeTooSmall", [](std::string& image) { SetHeader32(image, 8, 8); }, false,
         "zlib error"},
        {"StreamCutShort", [](std::string& image) { image.resize(image.size() / 2); }, false,
         "zlib error"},
        {"HeaderOnly", [](std::string& image) { image.resize(kPackedXmlHeaderSize - 1); }, false,
         "header cut short"},
    };
    // Each case changes a freshly packed image of two rows. The table already holds old, so a
    // failed load must leave exactly that one label, and a good load must add two, making 3.
    for (const Case& c : cases) {
        LogCapture log;
        std::string image = PackZxml(sheet);
        c.change(image);
        TStringTable table = MakeTable({{"old", "kept"}});
        EXPECT_EQ(table.LoadBuffer(image.data(), image.size(), "packed-case"), c.loads) << c.name;
        EXPECT_EQ(table.GetString(TString("old")), TString("kept")) << c.name;
        if (c.loads) {
            EXPECT_EQ(table.GetString(TString("k")), TString("packed text")) << c.name;
            EXPECT_EQ(table.GetCount(), 3u) << c.name;
        } else {
            EXPECT_EQ(table.GetCount(), 1u) << c.name;
        }
        if (c.logText) {
            EXPECT_TRUE(log.Contains(c.logText)) << c.name << "\n" << log.Text();
            EXPECT_TRUE(log.Contains("packed-case")) << c.name << "\n" << log.Text();
        } else {
            // An intact image logs nothing that names it.
            EXPECT_FALSE(log.Contains("packed-case")) << c.name << "\n" << log.Text();
        }
    }
}

struct ScanCase {
    const char* name;
    std::string file;
    std::vector<std::pair<std::string, std::string>> expected;
};

// The cases are raw text with no Workbook or Table wrapper, so the scan is seen to key only on Row
// and Data tags. In each row, the first Data is the label and the second is the text.
TEST(TStringTable, LoadBuffer_RowAndCellScanTable) {
    const ScanCase cases[] = {
        {"OneCellRowHasEmptyText", "<Row><Cell><Data>solo</Data></Cell></Row>", {{"solo", ""}}},
        {"EmptyCell",
         "<Row><Data ss:Type=\"String\">e</Data><Data ss:Type=\"String\"></Data>",
         {{"e", ""}}},
        {"CellsAreNotTrimmed",
         "<Row><Data>  a </Data><Data>\n two \n</Data>",
         {{"  a ", "\n two \n"}}},
        {"RowWithoutDataAddsNothing",
         "<Row><Cell ss:Index=\"2\"/></Row><Row><Data>b</Data><Data>B</Data>",
         {{"b", "B"}}},
        {"SecondCellInNextRowIsNotTaken",
         "<Row><Data>c</Data></Row><Row><Data>d</Data><Data>D</Data>",
         {{"c", ""}, {"d", "D"}}},
        {"EntitiesDecoded",
         "<Row><Data>&amp;k</Data><Data>&lt;&#65;&gt;&#0;</Data>",
         {{"&k", "<A>"}}},
        {"TextBeforeFirstRowIgnored",
         "<Data>x</Data><Data>y</Data><Row><Data>r</Data><Data>R</Data>",
         {{"r", "R"}}},
        {"CellCutByEndOfFile",
         "<Row><Data>k</Data><Data>tail without end",
         {{"k", "tail without end"}}},
        {"DataWithoutCloseBracket", "<Row><Data>k</Data><Data", {{"k", ""}}},
        {"LaterRowReplacesEarlier",
         "<Row><Data>k</Data><Data>1</Data><Row><Data>k</Data><Data>2</Data>",
         {{"k", "2"}}},
        {"ZeroByteEndsText",
         std::string("<Row><Data>a</Data><Data>A</Data>\0<Row><Data>b</Data>", 54),
         {{"a", "A"}}},
        {"NoRows", "<Workbook/>", {}},
    };
    for (const ScanCase& c : cases) {
        TStringTable table;
        EXPECT_TRUE(table.LoadBuffer(c.file.data(), c.file.size())) << c.name;
        std::vector<TString> labels;
        table.GetLabels(labels);
        // The label count must match exactly, so no case may add a stray label.
        ASSERT_EQ(labels.size(), c.expected.size()) << c.name;
        for (const auto& row : c.expected) {
            const TString* stored = table.FindStored(TString(row.first.c_str()));
            ASSERT_NE(stored, nullptr) << c.name << ": " << row.first;
            EXPECT_EQ(stored->ToStd(), row.second) << c.name;
        }
    }
}

TEST(TStringTable, LoadBuffer_RowsWithoutCellsAreReadInLinearTime) {
    // Rows without a cell once made the reader search the rest of the file
    // for the next cell, and a "<Data" without ">" the rest of the file for
    // its ">": files like these took minutes. Both shapes, then one real
    // row that must still be read.
    std::string file = "<Table>";
    for (int i = 0; i < 200000; ++i) {
        file += "<Row/>";
    }
    for (int i = 0; i < 200000; ++i) {
        file += "<Row<Data";
    }
    file += "<Row><Data>last</Data><Data>text</Data></Row></Table>";
    TStringTable table;
    ASSERT_TRUE(table.LoadBuffer(file.data(), file.size()));
    // Each "<Row<Data" row reads its cell up to the first ">" after it, the
    // one of the last "<Row>": an empty label with an empty text.
    EXPECT_EQ(table.GetCount(), 2u);
    // Among the many rows that give the empty label, it is stored once, because a later row
    // replaces an earlier one.
    ASSERT_NE(table.FindStored(TString("")), nullptr);
    EXPECT_EQ(table.FindStored(TString(""))->ToStd(), "");
    ASSERT_NE(table.FindStored(TString("last")), nullptr);
    EXPECT_EQ(table.FindStored(TString("last"))->ToStd(), "text");
}

struct ExpandCase {
    const char* name;
    const char* label;
    std::vector<const char*> arguments;
    const char* expected;
};

// The cases below run on this table. %n% inserts argument n and %% inserts one percent sign. A
// label name between percents inserts that label's stored text without expanding it further. Any
// escape that cannot be met turns the whole result into #####.
TEST(TStringTable, GetString_EscapeTable) {
    LogCapture log;
    const TStringTable table = MakeTable({
        {"of", "%1% of %2%"},
        {"percent", "100%%"},
        {"title", "Hello %1%"},
        {"withtitle", "[%title%]"},
        {"arg", "[%1%]"},
        {"six", "%6%"},
        {"zero", "%0%"},
        {"padded", "%001%"},
        {"huge", "%99999999999999999999%"},
        {"missinglabel", "%nolabel%"},
        {"trailing", "ends in %"},
        {"unmatched", "50% off"},
        {"all", "%1%%2%%3%%4%%5%"},
        {"plain", "no escapes"},
    });
    // Only %1% to %5% name arguments: %0% and %6% give #####, %001% is read as 1, and a number too
    // long to hold gives #####. An argument that begins with a percent sign is itself read as an
    // escape.
    const ExpandCase cases[] = {
        {"ArgumentsInserted", "of", {"3", "10"}, "3 of 10"},
        {"DoublePercent", "percent", {}, "100%"},
        {"LabelEscapeInsertsStoredText", "withtitle", {}, "[Hello %1%]"},
        {"ArgumentNamingLabel", "arg", {"%title%"}, "[Hello %1%]"},
        {"ArgumentDoublePercent", "arg", {"%%"}, "[%]"},
        {"ArgumentEmpty", "arg", {""}, "[]"},
        {"ArgumentMissingLabel", "arg", {"%nolabel%"}, "#####"},
        {"ArgumentPercentLed", "arg", {"%x"}, "#####"},
        {"ArgumentSingleOrTriplePercent", "arg", {"%"}, "#####"},
        {"SixthArgument", "six", {"a", "b", "c", "d", "e"}, "#####"},
        {"ArgumentZero", "zero", {"a"}, "#####"},
        {"LeadingZerosAreDecimal", "padded", {"p"}, "p"},
        {"HugeNumber", "huge", {"a"}, "#####"},
        {"MissingLabelEscape", "missinglabel", {}, "#####"},
        {"TrailingPercentKept", "trailing", {}, "ends in %"},
        {"UnmatchedPercentNamesNoLabel", "unmatched", {}, "#####"},
        {"FiveArguments", "all", {"1", "2", "3", "4", "5"}, "12345"},
        {"PlainText", "plain", {"ignored"}, "no escapes"},
        {"MissingLabel", "nope", {}, "#####"},
    };
    for (const ExpandCase& c : cases) {
        // Each call gets five arguments, and unused ones stay as empty TStrings.
        TString args[5];
        for (size_t i = 0; i < c.arguments.size() && i < 5; ++i) {
            args[i] = TString(c.arguments[i]);
        }
        EXPECT_EQ(
            table.GetString(TString(c.label), args[0], args[1], args[2], args[3], args[4]).ToStd(),
            c.expected)
            << c.name;
    }
    // A failed expansion logs its label. This includes six, which exists but whose escape fails.
    EXPECT_TRUE(log.Contains(" ##### : Missing string for label 'nope'")) << log.Text();
    EXPECT_TRUE(log.Contains(" ##### : Missing string for label 'six'")) << log.Text();
    // A lone trailing percent sign stays in the text but is still logged as unmatched.
    EXPECT_TRUE(
        log.Contains("Non-matched percent (%) escape found in string trailing, 'ends in %'"))
        << log.Text();
    EXPECT_TRUE(log.Contains("Non-matched percent (%) escape found in string unmatched, '50% off'"))
        << log.Text();
    EXPECT_FALSE(log.Contains("label 'plain'")) << log.Text();
    // A script's text of any length may come as a label: its line names the
    // text's start, not the whole of it.
    const std::string huge(size_t{1} << 20, 'h');
    EXPECT_EQ(table.GetString(TString(huge.c_str()), TString(), TString(), TString(), TString(),
                              TString())
                  .ToStd(),
              "#####");
    // The logged label is cut at 256 bytes and followed by "...", and the whole log stays under 64
    // KiB even though the label is 1 MiB.
    EXPECT_TRUE(log.Contains(" ##### : Missing string for label '" + std::string(256, 'h') + "'..."))
        << log.Text().size();
    EXPECT_LT(log.Text().size(), size_t{64} << 10);
}

TEST(TStringTable, GetString_UnmatchedPercentNamingALabelWalksOn) {
    // The rest of the text after the lone "%" names a label, and the walk
    // then goes on over the same bytes as plain text.
    const TStringTable table = MakeTable({{"t", "a%b"}, {"b", "B"}});
    EXPECT_EQ(table.GetString(TString("t")), TString("aBb"));
}

TEST(TStringTable, GetString_ExpansionIsCutAtTheBoundWithOneLogLine) {
    LogCapture log;
    // 5,000 escapes of a 1,000-byte label would make 5 MB.
    std::string many;
    for (int i = 0; i < 5000; ++i) {
        many += "%B%";
    }
    const TStringTable table = MakeTable({{"A", many}, {"B", std::string(1000, 'b')}});
    // Two passes show that the cut falls in the same place each time and that the bound is logged
    // only once across both passes.
    for (int pass = 0; pass < 2; ++pass) {
        TString text;
        EXPECT_TRUE(table.Expand(text, TString("A")));
        // The text stops at exactly kMaxExpandedSize bytes, all of them b, and Expand still
        // reports success.
        EXPECT_EQ(static_cast<size_t>(text.Length()), TStringTable::kMaxExpandedSize);
        EXPECT_EQ(text.View().find_first_not_of('b'), std::string_view::npos);
    }
    const std::string logged = log.Text();
    const std::string line =
        "String for label 'A' expands past 1048576 bytes; the text is cut there";
    ASSERT_NE(logged.find(line), std::string::npos) << logged;
    EXPECT_EQ(logged.find(line, logged.find(line) + 1), std::string::npos) << "logged once";
    // A text under the bound is whole.
    EXPECT_EQ(table.GetString(TString("B")).ToStd(), std::string(1000, 'b'));
}

TEST(TStringTable, GetString_CutKeepsUtf8LettersWhole) {
    LogCapture log;
    // "x" and then two-byte letters: the bound falls inside a letter.
    std::string letters;
    for (int i = 0; i < 1000; ++i) {
        letters += "\xC3\xA9";
    }
    std::string many = "x";
    for (int i = 0; i < 600; ++i) {
        many += "%E%";
    }
    const TStringTable table = MakeTable({{"U", many}, {"E", letters}});
    const std::string text = table.GetString(TString("U")).ToStd();
    // Worked: 1 byte of x plus whole two-byte letters always makes an odd total, so filling to the
    // even bound of 1048576 would split a letter. That letter is dropped whole, which leaves the
    // text one byte short.
    ASSERT_EQ(text.size(), TStringTable::kMaxExpandedSize - 1);
    EXPECT_EQ(text.substr(text.size() - 2), "\xC3\xA9");
}

TEST(TStringTable, Expand_TellsAFailedLookUpFromAStoredMarker) {
    LogCapture log;
    const TStringTable table = MakeTable({{"marker", "#####"}, {"bad", "%nolabel%"}});
    TString text;
    EXPECT_TRUE(table.Expand(text, TString("marker")));
    EXPECT_EQ(text.ToStd(), "#####");
    // Expand returns false when a look-up fails, whether inner or outer, even though the text is
    // the same ##### that a stored marker gives.
    EXPECT_FALSE(table.Expand(text, TString("bad")));
    EXPECT_EQ(text.ToStd(), "#####");
    EXPECT_FALSE(table.Expand(text, TString("absent")));
}

class StringTestMode : public ::testing::Test {
protected:
    // Sets stringtest to 1 before each test and back to 0 after it, so the tests that follow see
    // the setting off.
    void SetUp() override { SetSetting(TString("stringtest"), TString("1")); }
    void TearDown() override { SetSetting(TString("stringtest"), TString("0")); }
};

// Every byte becomes x, including each byte of a two-byte letter and of inserted arguments, while
// spaces stay. A missing label still gives #####.
TEST_F(StringTestMode, GetString_ShowsEveryByteButBlanksAsX) {
    const TStringTable table =
        MakeTable({{"two", "ab cd"}, {"utf8", "caf\xC3\xA9"}, {"args", "%1% x"}});
    EXPECT_EQ(table.GetString(TString("two")), TString("xx xx"));
    EXPECT_EQ(table.GetString(TString("utf8")), TString("xxxxx"));
    EXPECT_EQ(table.GetString(TString("args"), TString("a b")), TString("x x x"));
    EXPECT_EQ(table.GetString(TString("none")), TString("#####"));
}

TEST(TStringTable, GetString_StringTestOffLeavesText) {
    // Turns the setting off here, so the result does not depend on which tests ran before.
    SetSetting(TString("stringtest"), TString("0"));
    const TStringTable table = MakeTable({{"two", "ab cd"}});
    EXPECT_EQ(table.GetString(TString("two")), TString("ab cd"));
}

std::vector<std::string> Sorted(const std::vector<TString>& list) {
    std::vector<std::string> out;
    for (const TString& item : list) {
        out.push_back(item.ToStd());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// When any label begins with FLASH_, only those labels are added and numbered flash labels are
// left out. Labels already in the list are kept, and the new ones are appended.
TEST(TStringTable, GetFlashLabels_PrefixedLabelsWin) {
    const TStringTable table =
        MakeTable({{"FLASH_a", "1"}, {"FLASH_b", "2"}, {"flash01_02", "3"}, {"other", "4"}});
    std::vector<TString> list = {TString("kept")};
    table.GetFlashLabels(list);
    EXPECT_EQ(Sorted(list), (std::vector<std::string>{"FLASH_a", "FLASH_b", "kept"}));
}

// With no FLASH_ label, labels that read as flash followed by a number are taken, and so is the
// empty label; Flash_x, flashy and other are not taken.
TEST(TStringTable, GetFlashLabels_NumberedLabelsWhenNoPrefix) {
    const TStringTable table = MakeTable({{"flash01_02", "1"},
                                          {"flash7", "2"},
                                          {"flash 3_4", "2b"},
                                          {"flashy", "3"},
                                          {"other", "4"},
                                          {"", "empty label"},
                                          {"Flash_x", "5"},
                                          {"flash123", "6"}});
    std::vector<TString> list;
    table.GetFlashLabels(list);
    EXPECT_EQ(Sorted(list),
              (std::vector<std::string>{"", "flash 3_4", "flash01_02", "flash123", "flash7"}));
}

TEST(TStringTable, GetFlashLabels_UnfinishedPrefixIsNoFlashLabel) {
    // sscanf reports the end of its input for these as it does for the
    // empty label, but none of them carries a number.
    const TStringTable table = MakeTable({{"f", "1"},
                                          {"fla", "2"},
                                          {"flash", "3"},
                                          {"flash ", "4"},
                                          {"flash_1", "5"},
                                          {"flash2", "6"},
                                          {"flash1_", "7"}});
    std::vector<TString> list;
    table.GetFlashLabels(list);
    // flash1_ and flash2 carry a number and are taken; flash_1 has an underscore before its number
    // and is not taken.
    EXPECT_EQ(Sorted(list), (std::vector<std::string>{"flash1_", "flash2"}));
}

// The expected list follows the table's own label order filtered to FLASH_, not sorted order.
TEST(TStringTable, GetFlashLabels_AppendsInTableOrder) {
    const TStringTable table =
        MakeTable({{"FLASH_c", "1"}, {"FLASH_a", "2"}, {"x", "3"}, {"FLASH_b", "4"}});
    std::vector<TString> all;
    table.GetLabels(all);
    std::vector<TString> expected;
    for (const TString& label : all) {
        if (label.View().rfind("FLASH_", 0) == 0) {
            expected.push_back(label);
        }
    }
    std::vector<TString> list;
    table.GetFlashLabels(list);
    EXPECT_EQ(list, expected);
    EXPECT_EQ(list.size(), 3u);
}

TEST(TStringTable, Clear_EmptiesTable) {
    TStringTable table = MakeTable({{"a", "A"}});
    EXPECT_EQ(table.GetCount(), 1u);
    table.Clear();
    EXPECT_EQ(table.GetCount(), 0u);
    // After Clear, a former label is missing and gives #####.
    EXPECT_EQ(table.GetString(TString("a")), TString("#####"));
}

} // namespace
