// Kills a program that saves the quest map again and again (QuestSaver.h),
// at random moments and with every sync of the disk 200 ms slower in half
// the rounds, and checks what a kill may cost: never a save that reached a
// durable point (where the screens take clicks), never more than the saves
// made since, and never the file's soundness. bench_save_kill runs the
// same rounds many times and prints what was lost.
#include <gtest/gtest.h>

#include "game/progress/quest_saver/KillRound.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <random>
#include <string>

namespace {

const char kSaver[] = CORVALO_BINARY_DIR "/tests/game/progress/quest_saver/quest_saver";

} // namespace

TEST(QuestSaveKill, EverySaveThatReachedADurablePointSurvivesAKill) {
    ASSERT_TRUE(std::filesystem::exists(kSaver)) << kSaver;
    support::TempFolder folder("corvalo-quest-kill-");
    const unsigned seed = 20261213;
    std::mt19937 random(seed);
    int durableRounds = 0;
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round) {
        quest_saver::KillRoundSetup setup;
        setup.program = kSaver;
        setup.userFolder = folder.Path().string();
        setup.dataFolder = std::string(CORVALO_TEST_DATA) + "/game";
        setup.key = "KrvdsPomeXXX";
        setup.slowSync = round % 2 == 1;
        setup.seed = static_cast<unsigned>(random());
        setup.lines = std::uniform_int_distribution<size_t>(1, 12)(random);
        setup.after =
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(random));
        SCOPED_TRACE("round " + std::to_string(round) + (setup.slowSync ? ", slow sync" : "") +
                     ", seed " + std::to_string(seed));
        const quest_saver::KillRoundResult result = quest_saver::RunKillRound(setup);
        ASSERT_TRUE(result.ran) << result.failure;
        EXPECT_EQ(result.integrity, "ok");
        EXPECT_TRUE(result.whole) << "the stored map mixes saves";
        EXPECT_GE(result.stored, result.durable) << "a save that reached a durable point was lost";
        // The save in flight may have reached the file before its line.
        EXPECT_LE(result.stored, result.returned + 1) << "returned " << result.returned;
        if (result.durable > 0)
            ++durableRounds;
    }
    EXPECT_GT(durableRounds, 0) << "no round reached a durable point before its kill";
}
