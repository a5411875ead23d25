// What a kill costs the player: kills (SIGKILL) a program that saves the
// quest map every 10 ms (the game's own settings object and database, as
// the world map saves it), at random moments, and reads what the store
// kept. Half the kills run with every sync of the disk 200 ms slower. It
// prints, for each kind of disk: kills, saves returned, saves lost (had
// returned, not in the store), the rounds that lost any and the most one
// lost, saves lost that had reached a durable point (the point where a
// screen takes clicks: none may be), maps mixed from two saves and files
// that failed SQLite's integrity check (none may be), and how long the
// durable points waited for the disk.
//
//   bench_save_kill [kills of each kind] (default 30)
//
// The program runs itself as the saver ("save" and "check", QuestSaver.h).
#include "game/progress/quest_saver/KillRound.h"
#include "game/progress/quest_saver/QuestSaver.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

struct Tally {
    int kills = 0;
    int failed = 0;
    long returned = 0;
    long lost = 0;
    int roundsLosing = 0;
    int mostLost = 0;
    int durableLost = 0;
    int mixed = 0;
    int unsound = 0;
    std::vector<double> waits;
};

std::string SelfPath() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * values.size()));
    return values[at];
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::string(argv[1]) == "save" || std::string(argv[1]) == "check"))
        return quest_saver::RunQuestSaver(argc, argv);
    const int kills = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const std::string self = SelfPath();
    char pattern[] = "/tmp/corvalo-bench-kill-XXXXXX";
    if (self.empty() || !mkdtemp(pattern)) {
        std::perror("bench_save_kill");
        return 1;
    }
    const std::string folder = pattern;
    std::mt19937 random(20261213);
    Tally tallies[2];
    std::printf("bench_save_kill: %d kills of each kind at random moments of a run of quest-map "
                "saves (one every 10 ms), on %s\n",
                kills, folder.c_str());
    for (int k = 0; k < 2 * kills; ++k) {
        quest_saver::KillRoundSetup setup;
        setup.program = self;
        setup.userFolder = folder;
        setup.dataFolder = CORVALO_SOURCE_ASSETS;
        setup.key = "bench-key";
        setup.slowSync = k % 2 == 1;
        setup.seed = static_cast<unsigned>(random());
        setup.lines = std::uniform_int_distribution<size_t>(1, 40)(random);
        setup.after =
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 50000)(random));
        const quest_saver::KillRoundResult round = quest_saver::RunKillRound(setup);
        Tally& tally = tallies[setup.slowSync ? 1 : 0];
        if (!round.ran) {
            ++tally.failed;
            std::fprintf(stderr, "round %d: %s\n", k, round.failure.c_str());
            continue;
        }
        ++tally.kills;
        tally.returned += round.Returned();
        tally.lost += round.Lost();
        tally.roundsLosing += round.Lost() > 0 ? 1 : 0;
        tally.mostLost = std::max(tally.mostLost, round.Lost());
        tally.durableLost += round.stored < round.durable ? round.durable - round.stored : 0;
        tally.mixed += round.whole ? 0 : 1;
        tally.unsound += round.integrity == "ok" ? 0 : 1;
        tally.waits.insert(tally.waits.end(), round.durableWaits.begin(), round.durableWaits.end());
    }
    std::printf("  %-22s %5s %8s %6s %13s %9s %12s %5s %7s %20s\n", "disk", "kills", "returned",
                "lost", "rounds losing", "most lost", "durable lost", "mixed", "unsound",
                "durable wait ms (median / 95% / max, n)");
    const char* names[2] = {"as it is", "every sync +200 ms"};
    for (int kind = 0; kind < 2; ++kind) {
        const Tally& t = tallies[kind];
        std::printf("  %-22s %5d %8ld %6ld %13d %9d %12d %5d %7d %8.1f / %.1f / %.1f, %zu\n",
                    names[kind], t.kills, t.returned, t.lost, t.roundsLosing, t.mostLost,
                    t.durableLost, t.mixed, t.unsound, Percentile(t.waits, 0.5),
                    Percentile(t.waits, 0.95), Percentile(t.waits, 1.0), t.waits.size());
        if (t.failed)
            std::printf("  %d rounds did not run (see above)\n", t.failed);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    const bool sound = tallies[0].durableLost + tallies[1].durableLost + tallies[0].mixed +
                           tallies[1].mixed + tallies[0].unsound + tallies[1].unsound ==
                       0;
    return sound ? 0 : 1;
}
