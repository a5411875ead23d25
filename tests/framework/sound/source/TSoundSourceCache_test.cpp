// The sound sources shared by file: every name of a file reads it once,
// what the sources keep is bounded in bytes, and a source in use is never
// let go for another.

#include "framework/core/system/TResourceRoom.h"
#include "framework/sound/SoundTestSupport.h"
#include "framework/sound/source/TOggDataSource.h"
#include "framework/sound/source/TSoundSourceCache.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace soundtest;

// The Ogg builder, counting the files it builds sources of.
class CountingBuilder : public TSoundDataSourceBuilder {
public:
    CountingBuilder() { Register("ogg", this); }
    ~CountingBuilder() override { RegisterOggDataSourceBuilder(); }
    std::shared_ptr<TSoundDataSource> Build(const TString& name, bool stream) override {
        ++builds;
        return mOgg.Build(name, stream);
    }

    int builds = 0;

private:
    TOggDataSourceBuilder mOgg;
};

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(SoundSourceCache, EveryNameOfOneFileReadsItOnce) {
    CountingBuilder builder;
    TSoundSourceCache cache;
    support::TempFolder folder("corvalo-sound-names-");
    const std::filesystem::path file = Fixture("tone440_mono_1s.ogg");
    std::filesystem::create_symlink(file, folder.Path() / "linked.ogg");
    std::filesystem::create_hard_link(file, folder.Path() / "second.ogg");
    const std::string dir = file.parent_path().string();
    const std::string names[] = {
        FixtureName("tone440_mono_1s.ogg"),
        FixtureName("tone440_mono_1s"), // the extension added
        "::" + dir + "/./././tone440_mono_1s.ogg",
        "::" + dir + "/../" + file.parent_path().filename().string() + "/tone440_mono_1s.ogg",
        "::" + (folder.Path() / "linked.ogg").string(),
        "::" + (folder.Path() / "second").string(),
    };
    const std::shared_ptr<TSoundDataSource> first = cache.Get(names[0].c_str(), false);
    ASSERT_TRUE(first);
    for (const std::string& name : names)
        EXPECT_EQ(cache.Get(name.c_str(), false), first) << name;
    EXPECT_EQ(builder.builds, 1);
    EXPECT_EQ(cache.GetCount(), 1u);
    EXPECT_EQ(cache.GetBytes(), first->GetHeldBytes());
    EXPECT_GE(first->GetHeldBytes(), 88200u) << "one second of 16-bit mono, decoded";
    // Streamed, the file is another source (it reads the file as it plays).
    EXPECT_NE(cache.Get(names[0].c_str(), true), first);
    EXPECT_EQ(builder.builds, 2);
}

TEST(SoundSourceCache, AMissingFileIsNoSourceAndKeepsNothing) {
    LogCapture log;
    TSoundSourceCache cache;
    RegisterOggDataSourceBuilder();
    bool refused = true;
    EXPECT_FALSE(cache.Get(FixtureName("nothing_here").c_str(), false, &refused));
    EXPECT_FALSE(refused);
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_FALSE(log.Has("Sounds:")) << log.Text();
}

// Room for the one-second tone and the short one, not for the 1.5 s
// stereo one besides them.
TEST(SoundSourceCache, WhatSourcesKeepIsBoundedAndARefusalIsToldOnce) {
    const TResourceRoom::Scope mod(true); // the bound of a mod's sounds
    LogCapture log;
    CountingBuilder builder;
    TSoundSourceCache cache(150000);
    const auto held = cache.Get(FixtureName("tone440_mono_1s").c_str(), false);
    const auto shortOne = cache.Get(FixtureName("tone660_mono22k_short").c_str(), false);
    ASSERT_TRUE(held && shortOne);
    const uint64_t bytes = cache.GetBytes();
    EXPECT_EQ(bytes, held->GetHeldBytes() + shortOne->GetHeldBytes());

    bool refused = false;
    EXPECT_FALSE(cache.Get(FixtureName("tone880_stereo_1500ms").c_str(), false, &refused));
    EXPECT_TRUE(refused);
    EXPECT_EQ(cache.GetBytes(), bytes);
    EXPECT_LE(cache.GetBytes(), cache.GetCapacity());
    EXPECT_EQ(Occurrences(log.Text(), "Sounds: "), 1u) << log.Text();
    EXPECT_TRUE(log.Has("tone880_stereo_1500ms.ogg was not loaded")) << log.Text();
    // What was kept still plays from its one source.
    EXPECT_EQ(cache.Get(FixtureName("tone440_mono_1s.ogg").c_str(), false), held);
}

// A file larger than the room left is refused before it is read.
TEST(SoundSourceCache, AFileLargerThanTheRoomIsNotRead) {
    const TResourceRoom::Scope mod(true); // the bound of a mod's sounds
    CountingBuilder builder;
    TSoundSourceCache cache(1000);
    bool refused = false;
    EXPECT_FALSE(cache.Get(FixtureName("tone1000_stereo_3s").c_str(), false, &refused));
    EXPECT_TRUE(refused);
    EXPECT_EQ(builder.builds, 0) << "the file was read although it could not be kept";
}

// Sources go with their last user, and their bytes with them; one in use
// stays, whatever comes after it.
TEST(SoundSourceCache, ASourceInUseStaysAndOneLetGoMakesRoom) {
    const TResourceRoom::Scope mod(true); // the bound of a mod's sounds
    CountingBuilder builder;
    TSoundSourceCache cache(150000);
    const auto held = cache.Get(FixtureName("tone440_mono_1s").c_str(), false);
    auto dropped = cache.Get(FixtureName("tone660_mono22k_short").c_str(), false);
    ASSERT_TRUE(held && dropped);
    EXPECT_FALSE(cache.Get(FixtureName("tone880_stereo_1500ms").c_str(), false));
    dropped.reset();
    EXPECT_EQ(cache.GetCount(), 1u);
    EXPECT_EQ(cache.GetBytes(), held->GetHeldBytes());
    // Still no room beside the source in use: it is not given up.
    EXPECT_FALSE(cache.Get(FixtureName("tone880_stereo_1500ms").c_str(), false));
    EXPECT_EQ(cache.Get(FixtureName("tone440_mono_1s").c_str(), false), held);
    const int builds = builder.builds;
    EXPECT_TRUE(cache.Get(FixtureName("tone660_mono22k_short").c_str(), false));
    EXPECT_EQ(builder.builds, builds + 1) << "a source let go is read again";
}

// A mod that filled the sounds kept leaves the game's own their room past
// the capacity: the shipped screens' click is kept, a mod's next sound is
// not; the game's room is bounded too.
TEST(SoundSourceCache, TheGamesOwnSoundsHaveRoomPastWhatAModFilled) {
    CountingBuilder builder;
    const auto bytesOf = [](const char* name) {
        TSoundSourceCache alone;
        const auto source = alone.Get(FixtureName(name).c_str(), false);
        return source ? source->GetHeldBytes() : 0;
    };
    const uint64_t modBytes = bytesOf("tone440_mono_1s") + bytesOf("tone660_mono22k_short");
    const uint64_t clickBytes = bytesOf("tone880_stereo_1500ms");
    ASSERT_GT(modBytes, 0u);
    ASSERT_GT(clickBytes, 0u);
    // Room for the mod's two, and for the game's click past them.
    TSoundSourceCache cache(modBytes, clickBytes);
    std::shared_ptr<TSoundDataSource> held;
    std::shared_ptr<TSoundDataSource> shortOne;
    bool refused = false;
    {
        const TResourceRoom::Scope mod(true);
        held = cache.Get(FixtureName("tone440_mono_1s").c_str(), false);
        shortOne = cache.Get(FixtureName("tone660_mono22k_short").c_str(), false);
        ASSERT_TRUE(held && shortOne);
        ASSERT_FALSE(cache.Get(FixtureName("tone880_stereo_1500ms").c_str(), false, &refused));
        ASSERT_TRUE(refused) << "the mod filled the sounds kept";
    }
    const auto click = cache.Get(FixtureName("tone880_stereo_1500ms").c_str(), false, &refused);
    EXPECT_TRUE(click) << "the game's own sound after a mod filled the sounds kept";
    EXPECT_FALSE(refused);
    EXPECT_EQ(cache.GetBytes(), modBytes + clickBytes);
    {
        const TResourceRoom::Scope mod(true);
        EXPECT_FALSE(cache.Get(FixtureName("tone1000_stereo_3s").c_str(), false, &refused));
        EXPECT_TRUE(refused) << "the game's room is not the mod's";
    }
    EXPECT_FALSE(cache.Get(FixtureName("tone1000_stereo_3s").c_str(), false, &refused));
    EXPECT_TRUE(refused) << "past the game's room";
}

} // namespace
