// Usage: profile_writer <user data folder> <game data folder> <encryption key>
//
// Saves the profiles of two players in turn, for ever, through the game's
// settings object over "prefsdb.dat" in the user data folder: save number
// r is player r % 2's, with every value of its progress record set to r
// (mode Classic, quick play), or, where a value has a small range, to
// r modulo it (ProfileValueFor), and the quest map's current node 0 with
// lives from r the same way. Before each save it stores an avatar the game
// cannot read, "x" followed by r, and removes the copy an earlier save
// kept aside, so that each save also keeps that text aside. It goes on
// from the highest number already stored, and prints "r" on a line of its
// own once save r is in the file, so that a test that kills it knows which
// saves were whole.
#include "framework/core/files/TFileSystem.h"
#include "framework/core/prefs/TPrefsDB.h"
#include "framework/core/settings/TSettings.h"
#include "game/data/GameIds.h"
#include "game/data/ModeFiles.h"
#include "game/progress/clsMetamap.h"
#include "game/progress/dtGameSettings.h"
#include "game/state/dtUserState.h"
#include "velk/data/vlkXmlData.h"
#include "velk/game/GameConfig.h"

#include "ProfileValues.h"
#include "support/GameDataFolder.h"

#include <algorithm>
#include <cstdio>

namespace {

void FillRecord(dtUserState& u, int r) {
    using V = ProfileValue;
    u.mode = kModeClassic;
    u.avatar = ProfileValueFor(V::kAvatar, r);
    for (int32_t* value : {&u.level, &u.bestCombo, &u.totalScore, &u.infiniteLevel})
        *value = r;
    u.lives = ProfileValueFor(V::kLives, r);
    u.allQuest = u.halfQuest = ProfileValueFor(V::kFlag, r);
    u.quickDifficultyBits.fill(ProfileValueFor(V::kBits, r));
    for (dtUserState::PerMode* table : {&u.score, &u.highScore, &u.modeLevel, &u.modeBestCombo})
        for (auto& row : *table)
            row.fill(r);
    for (auto& row : u.modeLives)
        row.fill(ProfileValueFor(V::kLives, r));
    if (clsMetamap* map = u.GetMetamap()) {
        map->SetCurrentNode(0);
        map->SetCurrentNodeLives(ProfileValueFor(V::kLives, r));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <user data folder> <game data folder> <key>\n", argv[0]);
        return 2;
    }
    support::LoadGameDataFolder(argv[3], argv[1], argv[2]);

    dtGameSettings settings;
    TPrefsDB& prefs = *settings.GetPrefs();
    if (!prefs.IsPersistent()) {
        std::fprintf(stderr, "profile_writer: no database file\n");
        return 1;
    }
    for (int player = prefs.GetUserCount(); player < 2; ++player)
        prefs.SetValue("vlkName", player == 0 ? "A" : "B", player, true);
    int last = 0;
    for (int player = 0; player < 2; ++player)
        last = std::max(last, prefs.GetInt("ClassicUserTotalScore", 0, player));
    for (int r = last + 1;; ++r) {
        const int player = r % 2;
        prefs.SetInt("vlkUser", player, -1, true);
        if (prefs.GetUserCount() > player &&
            (!prefs.SetValue("UserAvatar", TString::Format("x%d", r), player, false) ||
             !prefs.RemoveValue("UserAvatarUnread", player, false) || !prefs.Commit())) {
            std::fprintf(stderr, "profile_writer: the avatar before save %d was not stored\n", r);
            return 1;
        }
        settings.LoadUserData();
        FillRecord(*settings.GetUserState(), r);
        if (!settings.Save() || !prefs.Flush()) {
            std::fprintf(stderr, "profile_writer: save %d failed\n", r);
            return 1;
        }
        std::printf("%d\n", r);
        std::fflush(stdout);
    }
}
