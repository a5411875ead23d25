#pragma once

#include "framework/core/text/TString.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TPrefsDB;
struct lua_State;

// The player's progress record that the game's settings class keeps; the
// base of whatever the game stores per player.
class vlkUserProgress {
public:
    virtual ~vlkUserProgress() = default;
};

// The game's settings and its player profiles, kept in the preferences
// database: the current player ("vlkUser"), each player's name ("vlkName"),
// the sound and music volumes ("vlkSound", "vlkMusic"), mute
// ("vlkAudioMute") and full screen ("vlkVideo"). Every write commits. It
// gives the screens the "qvd_" script functions with which they create,
// choose, rename and delete players and read and write the current
// player's values. One instance lives in the settings global for the whole
// run; the game's own settings class derives from it and adds the progress
// record. Main thread only.
class vlkGameSettings {
public:
    // Registers the script functions in the window manager's script, opens
    // the database and applies the stored volumes.
    vlkGameSettings();
    vlkGameSettings(const vlkGameSettings&) = delete;
    vlkGameSettings& operator=(const vlkGameSettings&) = delete;
    // Closes the database and drops the progress record. The script
    // functions that still call this object are removed.
    virtual ~vlkGameSettings();

    // Pops every modal window that has a parent, leaving the lowest one
    // (the screen, where the main menu lives).
    virtual void QuitToMainMenu();

    // "vlkUser", -1 when no player is current.
    int GetCurrentUserIndex();
    // The name of the player "vlkUser" names (player 0 when none).
    TString GetCurrentUserName();
    TString GetUserName(int index);
    // The first player of that name, -1 when none.
    int FindUser(const TString& name);
    // A value of a player's record; 0 for an index that is not a player.
    int GetUserInt(const TString& key, int defaultValue, int index);
    int GetUserCount() const;

    // "vlkVideo" (1 by default) is 1.
    bool IsFullScreen();
    // Stores whether the application is in full screen now.
    void StoreFullScreenState();

    // Kind 1 is "vlkSound", 2 "vlkMusic", 3 "vlkAudioMute"; SetAudioSetting
    // ignores other kinds, GetAudioSetting reads mute for them.
    void SetAudioSetting(int kind, int value);
    int GetAudioSetting(int kind);
    // Applies the stored volumes and mute to the sound groups.
    void LoadSoundSettings();

    TPrefsDB* GetPrefs() const { return mPrefs.get(); }
    // What a durable point's saves came to: all in the file, or not, and
    // then why ("another program holds the file", "the disk did not take
    // them"); those not written are tried again.
    struct SavedState {
        bool written = true;
        const char* why = "";
    };
    // A point from which what the game saved survives a kill: waits until
    // every save so far is in the file (the database writes them on a
    // thread of its own, so play does not wait on the disk). The screens
    // reach it before they take clicks, and the saves a player is told of
    // (options closed, a player made, chosen or deleted) right after they
    // are made; a wait of 50 ms or more is logged with its length. False
    // when the file did not take the saves, and the line says why (where
    // a run without a log says it too).
    bool WaitUntilSaved(const char* before);
    // The running game's durable point: the same promise without stopping
    // the frames. The input is held (IsHoldingInput: the game's loop hands
    // no click or key on) until the attempt to put every save so far in
    // the file is done; then `then` runs, told whether they are in it:
    // what must not be seen before (a screen's "takes clicks" line, a
    // booking's line). Points reached meanwhile wait for the last of them
    // and run in order. The game's loop calls ServeHeldInput every pass.
    void HoldInputUntilSaved(const char* before,
                             std::function<void(const SavedState&)> then = nullptr);
    bool IsHoldingInput() const { return mHold.has_value(); }
    // Whether the modal window of that id stood when the input began to be
    // held (true while nothing is held). One that opened in the same step
    // (the step that reached the point went on to the next screen) has
    // taken no click yet.
    bool StoodWhenHeld(uint32_t screen) const;
    // Counts the holds begun: tells a new hold from the one before.
    uint64_t GetHoldCount() const { return mHoldCount; }
    void ServeHeldInput();
    vlkUserProgress* GetProgress() const { return mProgress.get(); }

    // The script functions, one per "qvd_" name: arguments from stack
    // position 1, results pushed; each returns its number of results.
    int qvd_getNumUsers(lua_State* L);
    int qvd_createNewUser(lua_State* L);
    int qvd_setCurrentUser(lua_State* L);
    int qvd_changeCurrentUserName(lua_State* L);
    int qvd_deleteUser(lua_State* L);
    int qvd_isNameInUse(lua_State* L);
    int qvd_quitToMainMenu(lua_State* L);
    int qvd_getCurrentUserInt(lua_State* L);
    int qvd_setCurrentUserInt(lua_State* L);
    int qvd_getCurrentUserString(lua_State* L);
    int qvd_setCurrentUserString(lua_State* L);
    int qvd_toggleFullScreen(lua_State* L);
    int qvd_toggleSoundMute(lua_State* L);

protected:
    // Store what a script gives for the current player ("qvd_setCurrentUserInt",
    // "qvd_setCurrentUserString"), committed at once: the number as an
    // integer (NaN as 0, the rest held to 32 bits), the text as it is. The
    // game's settings override them to hold the values of its profile to
    // their ranges.
    virtual void StoreScriptInt(const TString& key, double value);
    virtual void StoreScriptText(const TString& key, const TString& text);
    // Reads a player's integer for the screens and scripts (GetUserInt,
    // "qvd_getCurrentUserInt"): the stored text as a decimal integer, the
    // default when nothing is stored. The game's settings override it to
    // read the values of its profile as its load reads them.
    virtual int ReadUserInt(const TString& key, int defaultValue, int index);

    std::unique_ptr<vlkUserProgress> mProgress;

private:
    enum class ProfileRoom { kRoom, kTooManyKeys, kTooManyBytes, kStoreFull };
    // Whether the whole save file has room for the key with a value of
    // valueBytes in the player's table (-1 the global one; a player not
    // made yet is made by the store), in place of the value it has.
    bool HasStoreRoom(const TString& key, size_t valueBytes, int user, int64_t limit);
    // What the whole save file may hold after a store the script calling
    // now asks for: the mods' bound, or the game's own screens' room.
    int64_t StoreLimit(lua_State* L);
    // Reads the base of the game's room from the file (see kGameStoreRoom).
    void ReadStoreRoomBase();
    // Another program held the save file through the start so that its
    // players could not be read: says so on standard error, in the log and
    // in a message box, rather than showing the start as a first one, and
    // gives whether the player asked to read the file again (Retry).
    bool AskToReadTheHeldFileAgain();
    // Refuses, with a Lua error, a store of the text at valueIndex under
    // the key for the player that the save file has no room for.
    void CheckStoreRoom(lua_State* L, const TString& key, int valueIndex, int user);
    // Whether the current player's profile has room for the key with a
    // value of valueBytes, in place of the value it has.
    ProfileRoom FindProfileRoom(const TString& key, size_t valueBytes);
    void CheckProfileRoom(lua_State* L, int keyIndex, int valueIndex);
    void RegisterScriptFunctions();
    void UnregisterScriptFunctions();
    // The master volume for a mute value.
    void ApplyMute(int mute);
    // What the saves just attempted came to.
    SavedState SavedStateOf(bool written);

    std::unique_ptr<TPrefsDB> mPrefs;
    // Where the game's own room in the file begins, and whether the file
    // keeps that.
    int64_t mStoreRoomBase = 0;
    bool mStoreRoomBaseKept = false;
    // The durable points waiting for the disk, the write attempt that
    // covers them and when the first came.
    struct HeldInput {
        uint64_t attempt = 0;
        std::chrono::steady_clock::time_point since;
        std::vector<uint32_t> screens;
        std::vector<std::pair<std::string, std::function<void(const SavedState&)>>> points;
    };
    std::optional<HeldInput> mHold;
    uint64_t mHoldCount = 0;
    // The bytes of each key and value of a player's profile, for the
    // bound on what scripts make it hold.
    struct ProfileTally {
        int user = -2;
        int users = -1;
        std::map<TString, size_t> sizes;
        size_t bytes = 0;
    };
    ProfileTally mProfileTally;
    // The state the script functions were registered in.
    lua_State* mScriptState = nullptr;
};
