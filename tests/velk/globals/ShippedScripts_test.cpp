// Every script the build puts into the program's assets/scripts, copied
// from the source tree or generated (the world map's, the board frames'),
// is known as the game's own: a screen of the game is never charged as a
// mod's.

#include "velk/globals/ShippedScripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kBuiltScripts = fs::path(CORVALO_BINARY_DIR) / "assets" / "scripts";

std::vector<std::string> BuiltScripts() {
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(kBuiltScripts, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".lua")
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class BuiltScript : public ::testing::TestWithParam<std::string> {};

// The bytes as the game reads them, whole.
TEST_P(BuiltScript, IsKnownAsShipped) {
    const std::string text = ReadWhole(kBuiltScripts / GetParam());
    ASSERT_FALSE(text.empty()) << GetParam();
    EXPECT_TRUE(IsShippedScriptText(text.data(), text.size())) << GetParam();
    // One byte more is a mod's.
    const std::string changed = text + "\n";
    EXPECT_FALSE(IsShippedScriptText(changed.data(), changed.size())) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Files, BuiltScript, ::testing::ValuesIn(BuiltScripts()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// The table above covers what the build wrote: the copied scripts and the
// generated ones are all there.
TEST(BuiltScripts, HoldTheCopiedAndTheGeneratedScripts) {
    const std::vector<std::string> built = BuiltScripts();
    std::vector<std::string> expected = {"worldmap.lua", "board_frames.lua"};
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(CORVALO_SOURCE_DIR) / "assets" / "scripts")) {
        if (entry.path().extension() == ".lua")
            expected.push_back(entry.path().filename().string());
    }
    for (const std::string& name : expected)
        EXPECT_NE(std::find(built.begin(), built.end(), name), built.end()) << name;
}

} // namespace
