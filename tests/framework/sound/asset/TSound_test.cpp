// Sounds as assets: names with a group, sharing by key, playing, stopping,
// pausing, the end notice on the main thread, and the real SDL output
// written to a file by SDL's disk driver.

#include "framework/graphics/asset/TAssetManager.h"
#include "framework/sound/SoundTestSupport.h"
#include "framework/sound/asset/TSound.h"
#include "framework/sound/source/TOggDataSource.h"
#include "framework/sound/source/TSoundSourceCache.h"
#include "framework/sound/stream/TSoundInstance.h"
#include "framework/sound/stream/TSoundStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

using namespace soundtest;

// The key is file;preload as 0 or 1;group. The cases expect a group parameter to override the
// default and other parameters to be dropped from the file name. They also expect a negative group
// to be kept, "12abc" to read as 12, and an empty "group=" to give 0 rather than the default 9.
TEST(SoundSpec, NamesGroupsAndKeys) {
    struct Case {
        const char* name;
        bool preload;
        int defaultGroup;
        const char* file;
        int group;
        const char* key;
    } cases[] = {
        {"click?group=1001", true, -1, "click", 1001, "click;1;1001"},
        {"theme", true, 1000, "theme", 1000, "theme;1;1000"},
        {"sfx/pop.ogg?volume=3", true, 0, "sfx/pop.ogg", 0, "sfx/pop.ogg;1;0"},
        {"a?x=1&group=-5", false, 2, "a", -5, "a;0;-5"},
        {"b?group=12abc", true, 0, "b", 12, "b;1;12"},
        {"c?group=", true, 9, "c", 0, "c;1;0"},
    };
    for (const Case& c : cases) {
        TSoundSpec spec = ParseSoundSpec(c.name, c.preload, c.defaultGroup);
        EXPECT_EQ(spec.fileName.ToStd(), c.file) << c.name;
        EXPECT_EQ(spec.group, c.group) << c.name;
        EXPECT_EQ(spec.key.ToStd(), c.key) << c.name;
    }
    // Expected to give the same key as the first case above.
    EXPECT_EQ(ParseGroupSpec("click?group=1001").ToStd(), "click;1;1001");
}

class Sounds : public ::testing::Test {
protected:
    void SetUp() override { RegisterOggDataSourceBuilder(); }

    TAssetManager assets;
};

// The same name, preload and group give the same shared sound, findable in the asset manager under
// its key; another group gives another sound.
TEST_F(Sounds, Get_SharesOneSoundPerKeyWhileItLives) {
    NullRig rig;
    std::string name = FixtureName("tone440_mono_1s");
    std::shared_ptr<TSound> a = TSound::Get(name.c_str(), true, 1000);
    ASSERT_TRUE(a);
    EXPECT_STREQ(a->GetClassName(), "TSound");
    EXPECT_TRUE(a->IsKindOf("TAsset"));
    EXPECT_FALSE(a->IsKindOf("TTexture"));
    EXPECT_TRUE(a->IsKindOf(TSound::GetClassId()));
    EXPECT_TRUE(a->IsKindOf(TAsset::GetClassId()));
    const TAsset& asAsset = *a;
    // Checks that the kind test also answers through a TAsset reference, not only through TSound.
    EXPECT_TRUE(asAsset.IsKindOf(TSound::GetClassId())) << "through the asset's own call";
    EXPECT_EQ(TSound::Get(name.c_str(), true, 1000), a);
    EXPECT_EQ(assets.Find((name + ";1;1000").c_str()), a);
    std::shared_ptr<TSound> other = TSound::Get((name + "?group=1001").c_str(), true, 1000);
    EXPECT_NE(other, a) << "another group is another sound";
    EXPECT_EQ(other->GetData()->mGroup, 1001);
    std::weak_ptr<TSound> weak = a;
    a.reset();
    // Resetting the only strong pointer frees the sound, and Find then gives nothing.
    EXPECT_TRUE(weak.expired()) << "the asset manager holds sounds weakly";
    EXPECT_FALSE(assets.Find((name + ";1;1000").c_str()));
}

// A group is the sound's own: one file in many groups, under other names,
// is decoded once and each sound plays in its group.
TEST_F(Sounds, Get_OneFileInManyGroupsSharesItsData) {
    NullRig rig;
    const std::string name = FixtureName("tone440_mono_1s");
    std::vector<std::shared_ptr<TSound>> sounds;
    // Odd groups spell the file with ".ogg" and even ones without, so both spellings and all 200
    // groups must land on one data source.
    for (int group = 0; group < 200; ++group) {
        const std::string spelled = group % 2 ? name + ".ogg" : name;
        sounds.push_back(TSound::Get((spelled + "?group=" + std::to_string(group)).c_str()));
        ASSERT_TRUE(sounds.back()) << group;
    }
    const std::shared_ptr<TSoundDataSource> source = sounds.front()->GetData()->mSource;
    for (int group = 0; group < 200; ++group) {
        EXPECT_EQ(sounds[group]->GetData()->mSource, source) << group;
        EXPECT_EQ(sounds[group]->GetData()->mGroup, group);
    }
    // The shared cache holds exactly one source's bytes, so the file was decoded once.
    EXPECT_EQ(TSoundSourceCache::Shared().GetBytes(), source->GetHeldBytes());
    // The volume is set on group 7 before playing; the stream must carry group 7 and so pick up
    // 0.25.
    rig.manager.SetGroupVolume(7, 0.25f);
    auto instance = sounds[7]->Play(false);
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->GetStream()->GetGroup(), 7);
    EXPECT_FLOAT_EQ(rig.manager.GetVolume(instance->GetStream()->GetGroup()), 0.25f);
    EXPECT_TRUE(sounds[7]->StopAll());
}

TEST_F(Sounds, Get_MissingFileIsLoggedAndEmpty) {
    LogCapture log;
    EXPECT_FALSE(TSound::Get(FixtureName("nothing_here").c_str()));
    // An empty name must also give no sound.
    EXPECT_FALSE(TSound::Get(""));
    EXPECT_TRUE(log.Has("TSound::Get: No valid sound file found: ::")) << log.Text();
}

TEST_F(Sounds, Play_FailuresAreLogged) {
    LogCapture log;
    TSound empty;
    EXPECT_FALSE(empty.Play(false));
    EXPECT_TRUE(log.Has("Play of uninitialized sound"));
    std::shared_ptr<TSound> sound = TSound::Get(FixtureName("tone440_mono_1s").c_str());
    ASSERT_TRUE(sound);
    // No NullRig here, so no manager exists and Play must fail with a log line.
    ASSERT_EQ(TSoundManager::Instance(), nullptr);
    EXPECT_FALSE(sound->Play(false));
    EXPECT_TRUE(log.Has("No Sound Manager"));
    // With nothing playing, StopAll and Pause both return false.
    EXPECT_FALSE(sound->StopAll()) << "no instance to stop";
    EXPECT_FALSE(sound->Pause(true));
}

TEST_F(Sounds, Play_ShortSoundOnceLongOrLoopingOnTheRing) {
    NullRig rig;
    auto shortSound = TSound::Get(FixtureName("tone880_stereo_1500ms").c_str());
    auto longSound = TSound::Get(FixtureName("tone1000_stereo_3s").c_str());
    ASSERT_TRUE(shortSound && longSound);
    auto once = shortSound->Play(false);
    auto looped = shortSound->Play(true);
    auto ring = longSound->Play(false);
    ASSERT_TRUE(once && looped && ring);
    EXPECT_TRUE(once->GetStream()->IsPlayOnce());
    EXPECT_FALSE(looped->GetStream()->IsPlayOnce());
    EXPECT_FALSE(ring->GetStream()->IsPlayOnce());
    // A sound played once has a ring of its length, 1.5 s and 50 ms after
    // it; a looped or longer one has the 2 s ring.
    const auto& source = shortSound->GetData()->mSource;
    EXPECT_NEAR(source->GetDuration(), 1.5, 0.01);
    // A sound played once gets a ring of its duration plus 0.05 s, 16-bit, at the source's rate
    // and channels.
    EXPECT_EQ(once->GetStream()->GetBufferSize(),
              TSoundStream::BufferSizeFor(source->GetSampleRate(),
                                          static_cast<uint16_t>(source->GetChannels()), 16,
                                          static_cast<float>(source->GetDuration() + 0.05)));
    EXPECT_LT(once->GetStream()->GetBufferSize(), 352800u);
    // 352800 bytes is the 2 s ring that the looped and the longer sound get.
    EXPECT_EQ(looped->GetStream()->GetBufferSize(), 352800u);
    EXPECT_EQ(ring->GetStream()->GetBufferSize(), 352800u);
    EXPECT_EQ(once->GetOwner().lock(), shortSound);
    // The short sound owns two instances (once and looped); the manager runs three streams across
    // both sounds.
    EXPECT_EQ(shortSound->GetInstanceCount(), 2u);
    EXPECT_EQ(rig.manager.GetActiveCount(), 3u);
    // Pause acts on every instance of the sound and returns true when there was one.
    EXPECT_TRUE(shortSound->Pause(true));
    EXPECT_TRUE(once->GetStream()->IsPaused());
    EXPECT_TRUE(shortSound->Pause(false));
    EXPECT_FALSE(looped->GetStream()->IsPaused());
    EXPECT_TRUE(shortSound->Stop(looped));
    // Stop with no instance returns false.
    EXPECT_FALSE(shortSound->Stop(nullptr));
    // A stopped instance loses its stream and leaves the sound's count.
    EXPECT_EQ(looped->GetStream(), nullptr) << "the stopped stream is gone";
    EXPECT_EQ(shortSound->GetInstanceCount(), 1u);
    EXPECT_TRUE(longSound->StopAll());
    // A second StopAll finds nothing left and returns false.
    EXPECT_FALSE(longSound->StopAll());
    EXPECT_EQ(rig.manager.GetActiveCount(), 1u);
}

// Counts its callbacks in atomics so the test thread can read counts that other threads may write.
// thread records which thread got the finish notice.
class RecordingListener : public TSoundFinishListener {
public:
    void ForgetInstance(TSoundInstance*) override { ++forgotten; }
    void OnSoundFinished(const std::shared_ptr<TSoundInstance>&,
                         const std::weak_ptr<void>&) override {
        ++finished;
        thread = std::this_thread::get_id();
    }
    std::atomic<int> forgotten{0};
    std::atomic<int> finished{0};
    std::thread::id thread;
};

TEST_F(Sounds, EndOfASound_IsToldOnTheMainThreadsUpdate) {
    // true starts a sound thread that scans the streams, so the end is found off the test thread.
    NullRig rig(true); // the sound thread scans the streams
    auto sound = TSound::Get(FixtureName("tone660_mono22k_short").c_str());
    ASSERT_TRUE(sound);
    RecordingListener listener;
    auto instance = sound->Play(false);
    ASSERT_TRUE(instance);
    instance->SetFinishListener(&listener);
    // Play the ring out, then let the thread's scans find the end.
    for (int i = 0; i < 25; ++i) {
        // Advancing the device many times drains the whole ring the one-shot stream wrote.
        rig.device->Advance(4410);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls for up to 10 s, moving the rig's time on by 200 and sleeping between checks so the
    // sound thread's scans can run; it stops as soon as one stream is released.
    while (rig.manager.GetReleaseCount() == 0 && std::chrono::steady_clock::now() < deadline) {
        rig.time.Advance(200);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    ASSERT_EQ(rig.manager.GetReleaseCount(), 1u) << "the sound thread retired the stream";
    EXPECT_EQ(listener.finished, 0) << "nothing is told on the sound thread";
    // Until the main thread's Update, the finished instance keeps its stream.
    EXPECT_NE(instance->GetStream(), nullptr);
    // Update delivers the notice on the calling thread, tells the listener to forget the instance,
    // and detaches the stream.
    rig.manager.Update();
    EXPECT_EQ(listener.finished, 1);
    EXPECT_EQ(listener.forgotten, 1);
    EXPECT_EQ(listener.thread, std::this_thread::get_id());
    EXPECT_EQ(instance->GetStream(), nullptr);
    EXPECT_EQ(sound->GetInstanceCount(), 0u);
}

TEST_F(Sounds, ShutDown_TellsNoListener) {
    RecordingListener listener;
    std::shared_ptr<TSound> sound;
    {
        // The rig dies at the end of this block while a looped instance still plays.
        NullRig rig;
        sound = TSound::Get(FixtureName("tone440_mono_1s").c_str());
        auto instance = sound->Play(true);
        instance->SetFinishListener(&listener);
    }
    // Shutting down only makes the listener forget the instance; it is not told of a finish.
    EXPECT_EQ(listener.forgotten, 1);
    EXPECT_EQ(listener.finished, 0);
    EXPECT_EQ(sound->GetInstanceCount(), 0u);
    // The sound outlives the manager: its destruction takes no lock.
    sound.reset();
}

TEST_F(Sounds, DestroyingASound_StopsItsStreams) {
    NullRig rig;
    RecordingListener listener;
    auto sound = TSound::Get(FixtureName("tone440_mono_1s").c_str());
    auto instance = sound->Play(true);
    instance->SetFinishListener(&listener);
    EXPECT_EQ(rig.manager.GetActiveCount(), 1u);
    // Dropping the last pointer to the sound stops its streams at once.
    sound.reset();
    EXPECT_EQ(rig.manager.GetActiveCount(), 0u);
    EXPECT_EQ(instance->GetStream(), nullptr);
    EXPECT_EQ(listener.finished, 0) << "the listener was let go first";
}

// The strongest of a set of frequencies in the left channel (Goertzel).
double DominantFrequency(const std::vector<int16_t>& stereo, double rate) {
    double best = 0.0, bestPower = -1.0;
    size_t frames = stereo.size() / 2;
    for (double f = 200.0; f <= 4000.0; f += 20.0) {
        double k = 2.0 * std::cos(2.0 * M_PI * f / rate);
        double s1 = 0.0, s2 = 0.0;
        for (size_t i = 0; i < frames; ++i) {
            double s = stereo[2 * i] + k * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        double power = s1 * s1 + s2 * s2 - k * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

// Sets SDL's disk audio driver and its output file for this call. The manager sits in an inner
// scope so it is destroyed, and its output closed, before the file is read.
std::vector<int16_t> PlayToDisk(float groupVolume) {
    support::TempFolder folder("corvalo-disk-");
    std::string file = (folder.Path() / "out.raw").string();
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv path("SDL_DISKAUDIOFILE", file.c_str());
    {
        TSoundManager manager;
        EXPECT_TRUE(manager.Init());
        manager.SetGroupVolume(1001, groupVolume);
        auto sound = TSound::Get((FixtureName("tone1000_stereo_3s") + "?group=1001").c_str());
        EXPECT_TRUE(sound);
        if (!sound) {
            // A failed Get returns no samples, which the caller's size check catches.
            return {};
        }
        auto instance = sound->Play(false);
        // Lets the device write about 600 ms of output while the tone plays.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    std::string bytes = ReadBytes(file);
    // Reads the file as native-endian int16 samples; a trailing odd byte is dropped by the
    // division.
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

TEST_F(Sounds, DiskDriver_WritesTheTonePlayedAndSilenceAtGroupVolumeZero) {
    std::vector<int16_t> loud = PlayToDisk(1.0f);
    ASSERT_GT(loud.size(), 2u * 8192) << "the disk driver wrote too little";
    int peak = 0;
    for (int16_t s : loud) {
        peak = std::max(peak, std::abs(int(s)));
    }
    EXPECT_GT(peak, 10000) << "a tone at half scale";
    // The device ran before the sound started: look from the first loud
    // sample on.
    auto start =
        std::find_if(loud.begin(), loud.end(), [](int16_t v) { return std::abs(v) > 2000; });
    ASSERT_GE(loud.end() - start, 2 * 4096) << "too little of the tone was written";
    // 4096 stereo frames of the tone, interleaved.
    std::vector<int16_t> middle(start, start + 2 * 4096);
    // A 20 Hz tolerance matches the 20 Hz step of the frequency scan.
    EXPECT_NEAR(DominantFrequency(middle, 44100.0), 1000.0, 20.0);

    std::vector<int16_t> quiet = PlayToDisk(0.0f);
    ASSERT_GT(quiet.size(), 2u * 8192);
    // At group volume 0 the device still writes output, but every sample must be zero.
    EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](int16_t s) { return s == 0; }));
}

} // namespace
