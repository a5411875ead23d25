// The font cache: one font object per name, the fallbacks, and the
// single-byte test of text fields.

#include "framework/graphics/text/TFontCache.h"

#include "framework/core/log/TLog.h"
#include "framework/core/system/TResourceRoom.h"

#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class FontCacheTest : public ::testing::Test {
protected:
    void SetUp() override { ClearFontCache(); }
    void TearDown() override {
        ClearFontCache();
        StartLog(nullptr);
    }
};

const std::string kAssets = std::string(CORVALO_BINARY_DIR) + "/assets";

std::string ReadLog(const support::TempFolder& folder) {
    std::ifstream log(folder.Path() / "logfile.txt");
    return std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(FontCacheTest, SameNameGivesSameFont) {
    TMvecFont* first = GetFont(TFontCache::kBuiltinName);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetFont(TFontCache::kBuiltinName), first);
    EXPECT_EQ(TFontCache::Instance().GetSize(), 1u);
}

TEST_F(FontCacheTest, MissingNamesShareTheOneFallback) {
    // No assets table here, so "fonts/default.mvec" does not resolve either:
    // every name that opens no file is the built-in font, read once.
    TMvecFont* builtin = GetFont(TFontCache::kBuiltinName);
    TMvecFont* missing = GetFont("fonts/nothing-here.mvec");
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(missing, builtin);
    EXPECT_EQ(GetFont("fonts/nothing-here-either.mvec"), builtin);
    EXPECT_EQ(GetFont("fonts/nothing-here.mvec"), missing);
    EXPECT_EQ(TFontCache::Instance().GetSize(), 3u);
    EXPECT_EQ(TFontCache::Instance().GetFontCount(), 1u);
}

// Names a script makes up without end: a missing file is one fallback,
// whatever the names, and the names themselves are remembered up to a
// bound, past which they are looked up each time (said once).
TEST_F(FontCacheTest, NamesWithoutEndKeepTheCacheWithinItsBounds) {
    support::TempFolder folder;
    StartLog(folder.Path().c_str());
    const std::string padding(200, 'p');
    TMvecFont* fallback = GetFont("fonts/none.mvec");
    size_t names = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string name = "fonts/" + padding + std::to_string(i) + ".mvec";
        ASSERT_EQ(GetFont(TString(name.c_str())), fallback) << name;
        names += name.size();
    }
    ASSERT_GT(names, TFontCache::kMaxNameBytes);
    EXPECT_EQ(TFontCache::Instance().GetFontCount(), 1u);
    EXPECT_LE(TFontCache::Instance().GetNameBytes(), TFontCache::kMaxNameBytes);
    EXPECT_LE(TFontCache::Instance().GetFontBytes(), TFontCache::kMaxFontBytes);
    // A name past the bound still finds its font.
    EXPECT_EQ(GetFont("fonts/one-more.mvec"), fallback);
    // One name of a megabyte is not remembered either.
    EXPECT_EQ(GetFont(TString(std::string(size_t{1} << 20, 'n').c_str())), fallback);
    EXPECT_LE(TFontCache::Instance().GetNameBytes(), TFontCache::kMaxNameBytes);
    StartLog(nullptr);
    const std::string log = ReadLog(folder);
    EXPECT_EQ(Count(log, "later names are looked up each time"), 1u) << log;
}

// A file is read once, whatever names reach it: the path as written,
// through "." and "..", through a link.
TEST_F(FontCacheTest, NamesOfOneFileShareItsFont) {
    const std::string path = kAssets + "/loc/en/font/helsinki.mvec";
    ASSERT_TRUE(std::filesystem::exists(path));
    support::TempFolder folder;
    const std::filesystem::path link = folder.Path() / "linked.mvec";
    std::filesystem::create_symlink(path, link);
    TMvecFont* font = GetFont(TString(("::" + path).c_str()));
    ASSERT_NE(font, nullptr);
    for (const std::string& name :
         {"::" + kAssets + "/loc/en/./font/helsinki.mvec",
          "::" + kAssets + "/loc/en/font/../font/helsinki.mvec", "::" + link.string()}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GetFont(TString(name.c_str())), font);
    }
    EXPECT_EQ(TFontCache::Instance().GetFontCount(), 1u);
    EXPECT_EQ(TFontCache::Instance().GetSize(), 4u);
}

// Files a mod names are read only within the cache's bytes: a file too
// large for a font is not read, and past the bound of all fonts a new
// file is the fallback; each said once.
TEST_F(FontCacheTest, FilesPastTheBoundsAreNotRead) {
    const TResourceRoom::Scope mod(true);
    support::TempFolder folder;
    StartLog(folder.Path().c_str());
    auto write = [&](const std::string& name, size_t bytes) {
        const std::filesystem::path file = folder.Path() / name;
        std::ofstream(file, std::ios::binary) << std::string(bytes, 'z');
        return "::" + file.string();
    };
    TMvecFont* fallback = GetFont("fonts/none.mvec");
    const std::string huge = write("huge.mvec", TFontCache::kMaxFontFileBytes + 1);
    EXPECT_EQ(GetFont(TString(huge.c_str())), fallback);
    EXPECT_EQ(GetFont(TString(write("huge2.mvec", TFontCache::kMaxFontFileBytes + 1).c_str())),
              fallback);
    const size_t piece = TFontCache::kMaxFontFileBytes / 2;
    std::vector<TMvecFont*> read;
    for (size_t i = 0; i * piece < 2 * TFontCache::kMaxFontBytes; ++i) {
        const std::string name = write("piece" + std::to_string(i) + ".mvec", piece);
        TMvecFont* font = GetFont(TString(name.c_str()));
        if (font != fallback)
            read.push_back(font);
        std::filesystem::remove(name.substr(2));
    }
    EXPECT_GT(read.size(), 0u);
    EXPECT_LT(read.size() * piece, TFontCache::kMaxFontBytes);
    EXPECT_LE(TFontCache::Instance().GetFontBytes(), TFontCache::kMaxFontBytes);
    StartLog(nullptr);
    const std::string log = ReadLog(folder);
    EXPECT_EQ(Count(log, "is larger than 8388608 bytes; it is not read"), 1u) << log;
    EXPECT_EQ(Count(log, "Font cache: the fonts read hold"), 1u) << log;
}

// A mod that filled the cache with fonts of its own leaves the game's own
// faces their room past the bound: the shipped face is read, not the
// fallback. The game's room is bounded too.
TEST_F(FontCacheTest, TheGamesOwnFacesAreReadAfterAModFilledTheCache) {
    support::TempFolder folder;
    auto write = [&](const std::string& name, size_t bytes) {
        const std::filesystem::path file = folder.Path() / name;
        std::ofstream(file, std::ios::binary) << std::string(bytes, 'z');
        return TString(("::" + file.string()).c_str());
    };
    TMvecFont* fallback = GetFont("fonts/none.mvec");
    const size_t piece = TFontCache::kMaxFontFileBytes / 2;
    {
        const TResourceRoom::Scope mod(true);
        for (size_t i = 0; i * piece <= TFontCache::kMaxFontBytes; ++i)
            GetFont(write("mod" + std::to_string(i) + ".mvec", piece));
        ASSERT_EQ(GetFont(write("one-more.mvec", piece)), fallback) << "the mod filled the cache";
    }
    const std::string shipped = kAssets + "/loc/en/font/helsinki.mvec";
    ASSERT_TRUE(std::filesystem::exists(shipped)) << "the build makes " << shipped;
    TMvecFont* bold = GetFont(TString(("::" + shipped).c_str()));
    ASSERT_NE(bold, fallback) << "the shipped face after a mod filled the cache";
    EXPECT_GT(bold->GetGlyphCount(), 200);
    {
        const TResourceRoom::Scope mod(true);
        EXPECT_EQ(GetFont(write("after.mvec", piece)), fallback)
            << "the game's room is not the mod's";
    }
    size_t read = 0;
    for (size_t i = 0; i * piece <= 2 * TFontCache::kGameFontRoom; ++i)
        read += GetFont(write("game" + std::to_string(i) + ".mvec", piece)) != fallback;
    EXPECT_GT(read, 0u);
    EXPECT_LE(TFontCache::Instance().GetFontBytes(),
              TFontCache::kMaxFontBytes + TFontCache::kGameFontRoom);
}

TEST_F(FontCacheTest, FontFilesLoadWhole) {
    const std::string path = kAssets + "/loc/en/font/helsinki.mvec";
    ASSERT_TRUE(std::filesystem::exists(path)) << "the build makes " << path;
    TMvecFont* bold = GetFont(TString(("::" + path).c_str()));
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->GetData().size(), std::filesystem::file_size(path));
    EXPECT_GT(bold->GetGlyphCount(), 200);
    EXPECT_NE(bold->GetData(), GetFont(TFontCache::kBuiltinName)->GetData());
}

TEST_F(FontCacheTest, DamagedFileGivesAFontWithoutGlyphsAndALogLine) {
    support::TempFolder folder;
    StartLog(folder.Path().c_str());
    const std::string bad = (folder.Path() / "bad.mvec").string();
    {
        std::ofstream out(bad, std::ios::binary);
        const std::string bytes("MVC4\x10\x00\0\0\0\0\0\0 and then nothing much", 34);
        out << bytes;
    }
    TMvecFont* font = GetFont(TString(("::" + bad).c_str()));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetGlyphCount(), 0);
    StartLog(nullptr);
    std::ifstream log(folder.Path() / "logfile.txt");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("bad.mvec has no glyphs: the glyph table runs past the end of the data"),
              std::string::npos)
        << text;
}

// A player's name in Latin Extended-A, a Greek and a Cyrillic word: every
// letter is in each of the game's fonts, so none falls back or is lost.
TEST_F(FontCacheTest, EveryGameFontHoldsNamesBeyondLatin1) {
    const uint32_t name[] = {0x141, 'u', 'k', 'a', 's', 'z', ' ', 0xD6, 0x11F, 0xFC, 't'};
    const uint32_t others[] = {0x151, 0x15F, 0x142, 0x3A9, 0x3BB, 0x416, 0x44E, 0x20BD, 0x20B9};
    const std::string fonts[] = {TFontCache::kBuiltinName,
                                 "::" + kAssets + "/" + TFontCache::kFallbackFile,
                                 "::" + kAssets + "/loc/en/font/helsinki.mvec"};
    for (const std::string& fontName : fonts) {
        SCOPED_TRACE(fontName);
        TMvecFont* font = GetFont(TString(fontName.c_str()));
        ASSERT_NE(font, nullptr);
        EXPECT_GT(font->GetGlyphCount(), 1000);
        for (uint32_t code : name)
            EXPECT_GE(font->FindGlyph(code), 0) << code;
        for (uint32_t code : others)
            EXPECT_GE(font->FindGlyph(code), 0) << code;
    }
}

TEST_F(FontCacheTest, ClearEmptiesTheCache) {
    GetFont(TFontCache::kBuiltinName);
    GetFont("a");
    ClearFontCache();
    EXPECT_EQ(TFontCache::Instance().GetSize(), 0u);
    EXPECT_NE(GetFont(TFontCache::kBuiltinName), nullptr);
}

TEST(IsSingleByteString, LeadBytesAndZerosAreMultiByte) {
    struct Case {
        std::string text;
        bool single;
    };
    const Case cases[] = {
        {"", true},
        {"plain ASCII ~", true},
        {"\x7F\x80\xBF", true}, // continuation bytes alone are single bytes
        {"caf\xC3\xA9", false},
        {"\xC0", false},
        {"\xFF", false},
        {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSingleByteString(c.text.data(), c.text.size()), c.single) << c.text;
        if (c.text.find('\0') == std::string::npos) {
            EXPECT_EQ(IsSingleByteString(TString(c.text.c_str())), c.single);
        }
    }
}

} // namespace
