#pragma once

#include "game/levels/LevelServices.h"
#include "velk/settings/vlkGameSettings.h"

#include <cstdint>
#include <vector>

class TPrefsDB;
class clsMetamap;
class dtUserState;

// The game's settings object: the studio layer's settings and player list,
// plus the current player's progress. It owns the progress record
// (dtUserState, which owns the quest map) and moves it to and from the
// player's record in the preferences database, one key per value; a
// profile whose "UserDataVersion" is not 3 is replaced by the defaults.
// The script global "gGameStyle" chooses the keys: quick play (empty or
// "quick") or the quest (anything else).
//
// Nothing stored that a load cannot read is lost. Every value has its
// range (an avatar 0 to 3, lives up to the game's, bits, counters from 0,
// levels from 1, all within 32 bits): a stored text outside it, or no
// whole number, reads as the key's default, and a value stored outside it
// is held to it, each with a log line. A stored text
// that a load could not read as it stands (a value outside its range or
// not a number, a quest map read in part or not at all, every value of a
// profile of another version) is kept aside, by the first store into the
// player's record after that load and in the same transaction, under its
// key followed by "Unread" ("UserMetamapUnread"). A key keeps its first
// such copy: a later one does not replace it. tools/prefstool lists and
// restores them.
//
// One instance lives from start-up to exit in the settings global. While
// it lives it is the levels' progress store, and the levels' quest map is
// the one of the record it last loaded; every load replaces the record and
// its map, so holders take them again after a load. Main thread only.
class dtGameSettings : public vlkGameSettings, public ProgressStore {
public:
    // The layout of a stored profile ("UserDataVersion"): a profile of
    // another version is read as a fresh one.
    static constexpr int kProfileVersion = 3;

    // Binds "gfn_changeUserData" (ChangePlayer), "gnf_changeAvatar",
    // "gfn_isShownInstruction", "gfn_getCurrentUserAvatar" and
    // "gfn_startGameAgain".
    dtGameSettings();
    ~dtGameSettings() override;

    // The record loaded last; null before the first load.
    dtUserState* GetUserState() override;
    // Replaces the record by the current player's stored one.
    void LoadUserData() override;
    // Writes the record in one transaction: all of it or, when a store
    // fails, none of it (logged). False then.
    bool Save();
    void SaveUserData() override { Save(); }
    // Load, then save: after the current player changed.
    void ChangeUserData();
    // ChangeUserData, then no click or key is taken until the saves are
    // in the file (HoldInputUntilSaved): the script's "gfn_changeUserData",
    // which the screens call once a player was made, chosen or deleted.
    void ChangePlayer();
    // The game the script globals name starts again from its beginning and
    // is saved: in quick play the mode and difficulty from their first
    // level with full lives and no score; in the quest the current node
    // with full lives from its first round. Works on the record loaded
    // last, which a board that still stands shares.
    void StartGameAgain();
    // The two as scripts call them, through the game's guard: the player's
    // change is refused while a game lives, the new start waits for the
    // end of the game's step (see GameStepGuard).
    int ScriptChangePlayer(lua_State* state);
    int ScriptStartGameAgain(lua_State* state);
    // Stores the quest map alone as "UserMetamap".
    void SaveMetamap() override;
    // One value of the current player, committed at once.
    void SetCurrentUserInt(const TString& key, int value) override;

    // The values of a player without a valid profile; nothing is stored.
    void SetDefaultUserData(dtUserState* state);

    // "boy" 0, "girl" 1, "dog" 2, "cat" 3; anything else 0. Stored at once.
    void ChangeAvatar(const TString& name);
    // The mode's bit in the instructions shown ("Classic" 1, "Blitz" 2,
    // "Strategy" 4, "Rome" 8, "Joker" 16): 1 when it was clear (it is set
    // and stored), 0 when it was set already or the name is none of these.
    int MarkInstructionShown(const TString& modeName);
    // The "UserAvatar" code of an avatar's name ("boy", "girl", "dog",
    // "cat"); -1 for any other name.
    static int AvatarCodeOf(const TString& name);
    // The avatar name a player's "UserAvatar" gives; empty for an unknown
    // code.
    TString GetUserAvatarName(int userIndex);
    TString GetCurrentUserAvatarName();

    // The current player's "vlkFirstTime" (player 0 when none is current).
    void ClearFirstTime();
    bool IsFirstTime();

    int32_t GetAvatar() const { return mAvatar; }

    // The name a stored text that could not be read is kept aside under.
    static TString UnreadKeyOf(const TString& key);

protected:
    void StoreScriptInt(const TString& key, double value) override;
    void StoreScriptText(const TString& key, const TString& text) override;
    // A profile key's stored text that is no whole number in the key's
    // range reads as the default given, as a load reads it as the key's
    // (the load logs it and keeps it aside); other keys as stored.
    int ReadUserInt(const TString& key, int defaultValue, int index) override;

private:
    // A stored text of the current player that the last load could not
    // read as it stands.
    struct UnreadValue {
        TString key;
        TString text;
    };

    void ReplaceUserState(dtUserState* state);
    // Notes every stored value of a profile of another version.
    void NoteWholeProfile(TPrefsDB& prefs, int player, const TString& version);
    // The unread texts a store keeps aside now, and those whose keys hold
    // an earlier copy.
    struct KeptAside {
        std::vector<const UnreadValue*> now;
        std::vector<const UnreadValue*> earlier;
    };
    // Stores the copies of the unread texts into the open transaction,
    // except where a copy is kept already. False when a store failed.
    bool KeepUnreadAside(TPrefsDB& prefs, int player, KeptAside& kept);
    // Commits what was stored (logging the copies kept aside), or rolls it
    // back when stored is false.
    bool Finish(TPrefsDB& prefs, int player, bool stored, const KeptAside& kept);
    // Stores one value of the current player at once, the copies of the
    // unread texts with it.
    bool StoreNow(const TString& key, const TString& text);
    // Whether the script's style is quick play.
    static bool IsQuickStyle();

    int32_t mAvatar = 0;
    // What the last load could not read, and of which player.
    std::vector<UnreadValue> mUnread;
    int mUnreadPlayer = -1;
    // The version of a profile that was not read at all; empty otherwise.
    TString mUnreadVersion;
};

// Mode 1 "Classic", 2 "Strategy", 3 "Blitz", 4 "Joker", 5 "Rome"; other
// indices give the empty text and names compare lower-cased, -1 for others.
int ModeIndexFromName(const TString& name);
TString ModeNameFromIndex(int index);
// "easy" 0, "medium" 1, anything else 2 (hard).
int DifficultyIndexFromName(const TString& name);

// Makes the start-up create a dtGameSettings and load the current player's
// profile once the game data is read.
void InstallGameSettings();
