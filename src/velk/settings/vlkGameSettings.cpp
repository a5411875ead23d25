#include "velk/settings/vlkGameSettings.h"

#include "framework/app/TApplication.h"
#include "framework/app/TPlatform.h"
#include "framework/core/log/TLog.h"
#include "framework/core/prefs/TPrefsDB.h"
#include "framework/script/engine/LuaApi.h"
#include "framework/script/engine/LuaGameChunks.h"
#include "framework/script/engine/LuaState.h"
#include "framework/script/engine/LuaWideString.h"
#include "framework/script/host/TScript.h"
#include "framework/ui/manager/TWindowManager.h"
#include "velk/assets/TGameAssetMap.h"
#include "velk/globals/GameGlobals.h"

#include "platform/desktop/Desktop.h"

#include <lauxlib.h>
#include <lua.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const TString kUserKey("vlkUser");
const TString kNameKey("vlkName");
const TString kSoundKey("vlkSound");
const TString kMusicKey("vlkMusic");
const TString kMuteKey("vlkAudioMute");
const TString kVideoKey("vlkVideo");
const TString kRoomBaseKey("vlkStoreRoomBase");
constexpr int kGlobal = -1;
constexpr int kDefaultVolume = 75;
// A durable point that waits this long is logged: a frame held for longer
// shows.
constexpr std::chrono::milliseconds kNotedWait(50);

// What a script may store in the profile: keys and values far longer than
// the game's own (its longest key is 21 bytes, "UserLevelInstructions";
// the longest value a script stores is a player's name, 16 characters or
// at most 64 bytes; the longest of all, the quest map, 285 numbers, stays
// under 3.5 KB), so that a script cannot make the save file grow without
// end.
constexpr size_t kMaxStoredKeyBytes = 256;
constexpr size_t kMaxStoredValueBytes = 64 * 1024;
// What a player's profile may hold in all, keys and values together, when
// a script stores into it: far more than the game's own (after the whole
// quest and quick play a profile holds 108 keys and about 3 KB, as
// bench_profile measures), so that a script storing key after key cannot
// fill the disk. A store that would go past either is refused; one that replaces a
// value with one no longer is always taken.
constexpr size_t kMaxProfileKeys = 1000;
constexpr size_t kMaxProfileBytes = 1024 * 1024;
// The longest text a number is stored as ("-2147483648").
constexpr size_t kStoredIntBytes = 11;
// A player's name: the register screen takes 16 characters, at most 64
// bytes of UTF-8 (a wide string counts 3 bytes a unit, so 16 characters of
// two units each count 96).
constexpr size_t kMaxNameBytes = 128;
// What the whole save file may hold when a script stores into it: every
// player's keys and values and the global ones together. A profile may hold
// 1 MiB, and players are made by scripts, so without it the file grows with
// each new player; with it, a script that makes players or stores values
// without end stops here, while the game's own data stays far below (about
// 3 KB a player, so thousands of players who played the whole game). The
// game's own saves are never refused.
constexpr int64_t kMaxStoreBytes = int64_t{8} << 20;
// The game's own screens (LuaCalledByGame) store past that, up to this much
// above the mods' bound: a mod that filled the file does not keep the
// register screen from making a player. (The game stores about 3 KB a
// player: hundreds of new players.) A file that already held more than
// the mods' bound when the game first stored into it (one an older build
// let a mod fill) has its room above what it held then, which the file
// keeps ("vlkStoreRoomBase" in the global table, out of the scripts'
// reach): the room is the file's, given once, not again in each run.
constexpr int64_t kGameStoreRoom = int64_t{1} << 20;

// The bytes a text takes stored: enciphered, it is padded to the next
// multiple of 8 bytes, always by at least one.
int64_t StoredBytes(size_t key, size_t text) {
    return static_cast<int64_t>(key + (text / 8 + 1) * 8);
}

// Refuses, with a Lua error and before anything is stored or made, a text
// argument longer than limit bytes (a wide string at its longest UTF-8).
// Called first thing: the error leaves by a long jump.
void CheckStoredSize(lua_State* L, int index, size_t limit, const char* what) {
    size_t bytes = 0;
    if (LuaIsWString(L, index)) {
        LuaToWString(L, index, &bytes);
        bytes *= 3;
    } else if (lua_type(L, index) == LUA_TSTRING) {
        bytes = lua_objlen(L, index);
    }
    if (bytes > limit)
        luaL_error(L, "%s is too long to store (%d bytes; at most %d)", what,
                   static_cast<int>(std::min<size_t>(bytes, INT32_MAX)), static_cast<int>(limit));
}

// The Lua error of a store the save file has no room for, with a log line
// that says how full it is. Leaves by a long jump.
void RefuseFullStore(lua_State* L, int64_t contentBytes, int64_t limit) {
    LogPrintf("vlkGameSettings: the save file holds %lld bytes of players and values; a "
              "script's store past %lld is refused",
              static_cast<long long>(contentBytes), static_cast<long long>(limit));
    luaL_error(L, "the save file is full (at most %d bytes); nothing was stored",
               static_cast<int>(std::min<int64_t>(limit, INT32_MAX)));
}

int ArgInt(lua_State* L, int index) {
    return LuaCheckedInt(L, index);
}

// A text argument: a string as its bytes, a wide string as UTF-8, a number
// as its text; empty for anything else.
TString ArgText(lua_State* L, int index) {
    if (LuaIsWString(L, index)) {
        size_t length = 0;
        const char16_t* units = LuaToWString(L, index, &length);
        TString text;
        for (size_t i = 0; units && i < length; ++i) {
            uint32_t code = units[i];
            if (code >= 0xD800 && code < 0xDC00 && i + 1 < length && units[i + 1] >= 0xDC00 &&
                units[i + 1] < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                ++i;
            }
            text += TString::FromCodePoint(code);
        }
        return text;
    }
    size_t length = 0;
    const char* bytes = lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER
                            ? lua_tolstring(L, index, &length)
                            : nullptr;
    return bytes ? TString(bytes, length) : TString();
}

using Member = int (vlkGameSettings::*)(lua_State*);

struct ScriptFunction {
    const char* name;
    Member member;
};

// In the order they are registered.
const ScriptFunction kScriptFunctions[] = {
    {"qvd_getNumUsers", &vlkGameSettings::qvd_getNumUsers},
    {"qvd_createNewUser", &vlkGameSettings::qvd_createNewUser},
    {"qvd_setCurrentUser", &vlkGameSettings::qvd_setCurrentUser},
    {"qvd_changeCurrentUserName", &vlkGameSettings::qvd_changeCurrentUserName},
    {"qvd_deleteUser", &vlkGameSettings::qvd_deleteUser},
    {"qvd_isNameInUse", &vlkGameSettings::qvd_isNameInUse},
    {"qvd_quitToMainMenu", &vlkGameSettings::qvd_quitToMainMenu},
    {"qvd_getCurrentUserInt", &vlkGameSettings::qvd_getCurrentUserInt},
    {"qvd_setCurrentUserInt", &vlkGameSettings::qvd_setCurrentUserInt},
    {"qvd_getCurrentUserString", &vlkGameSettings::qvd_getCurrentUserString},
    {"qvd_setCurrentUserString", &vlkGameSettings::qvd_setCurrentUserString},
    {"qvd_toggleFullScreen", &vlkGameSettings::qvd_toggleFullScreen},
    {"qvd_toggleSoundMute", &vlkGameSettings::qvd_toggleSoundMute},
};

// The closure of every script function: up-value 1 boxes the settings
// object, up-value 2 the entry of the table above.
int CallMember(lua_State* L) {
    auto* self = static_cast<vlkGameSettings*>(LuaToPointerBox(L, lua_upvalueindex(1)));
    auto* entry = static_cast<const ScriptFunction*>(LuaToPointerBox(L, lua_upvalueindex(2)));
    if (!self || !entry)
        return 0;
    return (self->*(entry->member))(L);
}

} // namespace

vlkGameSettings::vlkGameSettings() {
    RegisterScriptFunctions();
    mPrefs = std::make_unique<TPrefsDB>(true);
    // The player may close the other program and have the file read again,
    // as often as it takes; Cancel goes on without the players.
    while (mPrefs->WasHeldAtOpening() && AskToReadTheHeldFileAgain()) {
        mPrefs.reset();
        mPrefs = std::make_unique<TPrefsDB>(true);
    }
    ReadStoreRoomBase();
    LoadSoundSettings();
}

vlkGameSettings::~vlkGameSettings() {
    UnregisterScriptFunctions();
    mPrefs.reset();
    mProgress.reset();
}

bool vlkGameSettings::AskToReadTheHeldFileAgain() {
    const std::string text =
        "Another program holds the save file (" + mPrefs->GetPath().ToStd() +
        "), so the players cannot be read. Close that program and press Retry to read them; "
        "Cancel starts the game without them, and nothing done in this run will be kept.";
    LogPrintf("vlkGameSettings: %s", text.c_str());
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    TApplication* application = TApplication::Get();
    TPlatform* platform = application ? application->GetPlatform() : nullptr;
    platform::Desktop* desktop = platform ? platform->GetDesktop() : nullptr;
    if (!desktop)
        return false;
    const int answer = desktop->ShowMessageBox("Corvalo", text,
                                               platform::kMbRetryCancel | platform::kMbIconWarning);
    if (answer != platform::kIdRetry)
        return false;
    LogPrintf("vlkGameSettings: the save file is read again");
    return true;
}

void vlkGameSettings::RegisterScriptFunctions() {
    TScript* script = GetGameScript();
    lua_State* L = script ? script->GetState() : nullptr;
    if (!L)
        return;
    mScriptState = L;
    for (const ScriptFunction& function : kScriptFunctions)
        LuaSetGlobalClosure(L, function.name, CallMember, {this, &function});
}

void vlkGameSettings::UnregisterScriptFunctions() {
    // Only while the state is still the window script's, and only the
    // globals that still call this object.
    TScript* script = GetGameScript();
    lua_State* L = mScriptState;
    if (!L || !script || script->GetState() != L)
        return;
    for (const ScriptFunction& function : kScriptFunctions)
        LuaClearGlobalClosure(L, function.name, CallMember, this);
}

void vlkGameSettings::QuitToMainMenu() {
    TWindowManager* manager = TWindowManager::Instance();
    while (manager) {
        TWindow* top = manager->GetTopModal();
        if (!top || !top->GetParent())
            break;
        manager->DoPopModal(top->GetIdString());
        if (manager->GetTopModal() == top) {
            // Never spin on a modal the manager would not pop.
            LogPrintf("QuitToMainMenu: the modal window '%s' did not close", top->GetName().CStr());
            break;
        }
    }
}

int vlkGameSettings::GetUserCount() const {
    return mPrefs->GetUserCount();
}

int vlkGameSettings::GetCurrentUserIndex() {
    return mPrefs->GetInt(kUserKey, -1, kGlobal);
}

TString vlkGameSettings::GetCurrentUserName() {
    return mPrefs->GetValue(kNameKey, TString(""), mPrefs->GetInt(kUserKey, 0, kGlobal));
}

TString vlkGameSettings::GetUserName(int index) {
    return mPrefs->GetValue(kNameKey, TString(""), index);
}

int vlkGameSettings::FindUser(const TString& name) {
    for (int i = 0; i < GetUserCount(); ++i) {
        if (GetUserName(i).Equals(name))
            return i;
    }
    return -1;
}

int vlkGameSettings::GetUserInt(const TString& key, int defaultValue, int index) {
    if (index < 0 || index >= GetUserCount())
        return 0;
    return ReadUserInt(key, defaultValue, index);
}

int vlkGameSettings::ReadUserInt(const TString& key, int defaultValue, int index) {
    return mPrefs->GetInt(key, defaultValue, index);
}

bool vlkGameSettings::IsFullScreen() {
    return mPrefs->GetInt(kVideoKey, 1, kGlobal) == 1;
}

void vlkGameSettings::StoreFullScreenState() {
    TApplication* application = TApplication::Get();
    mPrefs->SetInt(kVideoKey, application && application->IsFullScreen() ? 1 : 0, kGlobal, true);
}

void vlkGameSettings::SetAudioSetting(int kind, int value) {
    switch (kind) {
    case 1:
        mPrefs->SetInt(kSoundKey, value, kGlobal, true);
        break;
    case 2:
        mPrefs->SetInt(kMusicKey, value, kGlobal, true);
        break;
    case 3:
        mPrefs->SetInt(kMuteKey, value, kGlobal, true);
        break;
    default:
        break;
    }
}

int vlkGameSettings::GetAudioSetting(int kind) {
    switch (kind) {
    case 1:
        return mPrefs->GetInt(kSoundKey, kDefaultVolume, kGlobal);
    case 2:
        return mPrefs->GetInt(kMusicKey, kDefaultVolume, kGlobal);
    default:
        return mPrefs->GetInt(kMuteKey, 0, kGlobal);
    }
}

void vlkGameSettings::ApplyMute(int mute) {
    if (gGameAssetMap)
        gGameAssetMap->SetMasterVolume(mute == 0 ? 1.0f : 0.0f);
}

void vlkGameSettings::LoadSoundSettings() {
    const float sound = GetAudioSetting(1) / 100.0f;
    const float music = GetAudioSetting(2) / 100.0f;
    if (gGameAssetMap) {
        gGameAssetMap->SetGroupVolume(1, sound);
        gGameAssetMap->SetGroupVolume(0, sound);
        gGameAssetMap->SetGroupVolume(2, music);
    }
    ApplyMute(GetAudioSetting(3));
}

int vlkGameSettings::qvd_getNumUsers(lua_State* L) {
    lua_pushnumber(L, GetUserCount());
    return 1;
}

bool vlkGameSettings::WaitUntilSaved(const char* before) {
    if (!mPrefs || mPrefs->IsWritten())
        return true;
    const auto start = std::chrono::steady_clock::now();
    const bool written = mPrefs->Flush();
    const auto waited = std::chrono::steady_clock::now() - start;
    if (waited >= kNotedWait)
        LogPrintf("vlkGameSettings: waited %lld ms for the saves to reach the disk before %s",
                  static_cast<long long>(
                      std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()),
                  before);
    if (!written)
        LogAlwaysPrintf("vlkGameSettings: the saves before %s are not on the disk yet: %s", before,
                        SavedStateOf(false).why);
    return written;
}

vlkGameSettings::SavedState vlkGameSettings::SavedStateOf(bool written) {
    SavedState state;
    state.written = written;
    if (!written)
        state.why = mPrefs && mPrefs->IsHeldByAnotherProgram() ? "another program holds the file"
                                                               : "the disk did not take them";
    return state;
}

void vlkGameSettings::HoldInputUntilSaved(const char* before,
                                          std::function<void(const SavedState&)> then) {
    if (!mHold && (!mPrefs || mPrefs->IsWritten())) {
        if (then)
            then(SavedState());
        return;
    }
    if (!mHold) {
        mHold.emplace();
        ++mHoldCount;
        mHold->since = std::chrono::steady_clock::now();
        if (TWindowManager* manager = TWindowManager::Instance())
            for (const TWindow* screen : manager->GetModalStack())
                if (screen)
                    mHold->screens.push_back(screen->GetId());
    }
    // The latest attempt covers every save so far, those of the points
    // before too.
    mHold->attempt = mPrefs->StartFlush();
    mHold->points.emplace_back(before, std::move(then));
    ServeHeldInput();
}

bool vlkGameSettings::StoodWhenHeld(uint32_t screen) const {
    return !mHold ||
           std::find(mHold->screens.begin(), mHold->screens.end(), screen) != mHold->screens.end();
}

void vlkGameSettings::ServeHeldInput() {
    bool written = false;
    if (!mHold || !mPrefs->IsFlushed(mHold->attempt, written))
        return;
    HeldInput hold = std::move(*mHold);
    mHold.reset();
    const auto waited = std::chrono::steady_clock::now() - hold.since;
    const SavedState saved = SavedStateOf(written);
    for (auto& [before, then] : hold.points) {
        if (waited >= kNotedWait)
            LogPrintf("vlkGameSettings: held the input %lld ms for the saves to reach the disk "
                      "before %s",
                      static_cast<long long>(
                          std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()),
                      before.c_str());
        // Said where a run without a log says it too, as the lines the
        // points give once the saves are in.
        if (!saved.written)
            LogAlwaysPrintf("vlkGameSettings: the saves before %s are not on the disk yet: %s",
                            before.c_str(), saved.why);
        if (then)
            then(saved);
    }
}

int vlkGameSettings::qvd_createNewUser(lua_State* L) {
    CheckStoredSize(L, 1, kMaxNameBytes, "a player's name");
    if (GetUserCount() >= TPrefsDB::kMaxUsers)
        luaL_error(L, "there are %d players already; no player was made", TPrefsDB::kMaxUsers);
    CheckStoreRoom(L, kNameKey, 1, GetUserCount());
    const int index = GetUserCount();
    mPrefs->SetValue(kNameKey, ArgText(L, 1), index, true);
    if (GetUserCount() > index)
        mPrefs->SetInt(kUserKey, index, kGlobal, true);
    return 0;
}

int vlkGameSettings::qvd_setCurrentUser(lua_State* L) {
    const int index = ArgInt(L, 1);
    if (index < GetUserCount())
        mPrefs->SetInt(kUserKey, index, kGlobal, true);
    return 0;
}

int vlkGameSettings::qvd_changeCurrentUserName(lua_State* L) {
    CheckStoredSize(L, 1, kMaxNameBytes, "a player's name");
    CheckStoreRoom(L, kNameKey, 1, mPrefs->GetInt(kUserKey, 0, kGlobal));
    mPrefs->SetValue(kNameKey, ArgText(L, 1), mPrefs->GetInt(kUserKey, 0, kGlobal), true);
    return 0;
}

int vlkGameSettings::qvd_deleteUser(lua_State* L) {
    const int index = ArgInt(L, 1);
    mPrefs->DeleteUser(index);
    const int count = GetUserCount();
    // index - 1, or the last user when that is below 0 (index may be INT_MIN).
    const int current = index > 0 ? index - 1 : count - 1;
    if (current < count)
        mPrefs->SetInt(kUserKey, current, kGlobal, true);
    return 0;
}

int vlkGameSettings::qvd_isNameInUse(lua_State* L) {
    lua_pushboolean(L, FindUser(ArgText(L, 1)) >= 0);
    return 1;
}

int vlkGameSettings::qvd_quitToMainMenu(lua_State*) {
    QuitToMainMenu();
    return 0;
}

int vlkGameSettings::qvd_getCurrentUserInt(lua_State* L) {
    lua_pushnumber(L, ReadUserInt(ArgText(L, 1), ArgInt(L, 2), GetCurrentUserIndex()));
    return 1;
}

int vlkGameSettings::qvd_setCurrentUserInt(lua_State* L) {
    CheckStoredSize(L, 1, kMaxStoredKeyBytes, "a key");
    CheckProfileRoom(L, 1, 0);
    StoreScriptInt(ArgText(L, 1), lua_tonumber(L, 2));
    return 0;
}

vlkGameSettings::ProfileRoom vlkGameSettings::FindProfileRoom(const TString& key,
                                                              size_t valueBytes) {
    const int user = GetCurrentUserIndex();
    const std::vector<TString> keys = mPrefs->GetKeys(user);
    // The sizes are read once for a player and then kept up to date by the
    // script's stores; read again for another player, or when the game
    // itself added or removed keys (its own values, which it may have
    // changed since, are a few kilobytes in all).
    ProfileTally& tally = mProfileTally;
    if (tally.user != user || tally.users != GetUserCount() || tally.sizes.size() != keys.size()) {
        std::map<TString, size_t> sizes;
        for (const TString& name : keys) {
            const auto known = tally.user == user ? tally.sizes.find(name) : tally.sizes.end();
            sizes[name] =
                known != tally.sizes.end()
                    ? known->second
                    : static_cast<size_t>(name.Length() +
                                          mPrefs->GetValue(name, TString(), user).Length());
        }
        tally.sizes = std::move(sizes);
        tally.user = user;
        tally.users = GetUserCount();
        tally.bytes = 0;
        for (const auto& entry : tally.sizes)
            tally.bytes += entry.second;
    }
    const auto present = tally.sizes.find(key);
    const size_t before = present != tally.sizes.end() ? present->second : 0;
    const size_t after = key.Length() + valueBytes;
    if (present == tally.sizes.end() && tally.sizes.size() + 1 > kMaxProfileKeys)
        return ProfileRoom::kTooManyKeys;
    if (tally.bytes - before + after > kMaxProfileBytes && after > before)
        return ProfileRoom::kTooManyBytes;
    // The store goes ahead.
    tally.bytes = tally.bytes - before + after;
    tally.sizes[key] = after;
    return ProfileRoom::kRoom;
}

void vlkGameSettings::ReadStoreRoomBase() {
    // The base is what the file holds now when that is more than the mods'
    // bound, but never more than the base it keeps: the room it had in
    // earlier runs is not given again, and a file that players' deletion
    // made smaller has its base lowered with it.
    const int64_t opened = std::max(kMaxStoreBytes, mPrefs->GetContentBytes());
    const TString kept = mPrefs->GetValue(kRoomBaseKey, TString(), kGlobal);
    char* end = nullptr;
    const long long keptBytes = kept.IsEmpty() ? 0 : std::strtoll(kept.CStr(), &end, 10);
    const bool valid = !kept.IsEmpty() && end && *end == '\0' && keptBytes >= kMaxStoreBytes;
    if (!kept.IsEmpty() && !valid)
        LogPrintf("vlkGameSettings: the save file's room base \"%s\" is not a size; it is "
                  "taken from what the file holds",
                  kept.CStr());
    mStoreRoomBase = valid ? std::min<int64_t>(keptBytes, opened) : opened;
    mStoreRoomBaseKept = valid && keptBytes == mStoreRoomBase;
}

int64_t vlkGameSettings::StoreLimit(lua_State* L) {
    if (!LuaCalledByGame(L))
        return kMaxStoreBytes;
    // Kept in the file before the game's room is first used, so that a
    // later run does not take what it has grown to for its base.
    if (!mStoreRoomBaseKept)
        mStoreRoomBaseKept = mPrefs->SetValue(
            kRoomBaseKey, TString::Format("%lld", static_cast<long long>(mStoreRoomBase)), kGlobal,
            true);
    return mStoreRoomBase + kGameStoreRoom;
}

bool vlkGameSettings::HasStoreRoom(const TString& key, size_t valueBytes, int user, int64_t limit) {
    std::vector<uint8_t> present;
    const int64_t before = user < GetUserCount() && mPrefs->GetStoredBytes(key, user, present)
                               ? static_cast<int64_t>(key.Length() + present.size())
                               : 0;
    // A player made by the store counts too.
    const int64_t player = user >= GetUserCount() ? TPrefsStore::kStoredUserBytes : 0;
    const int64_t after = StoredBytes(key.Length(), valueBytes) + player;
    return after <= before || mPrefs->GetContentBytes() - before + after <= limit;
}

void vlkGameSettings::CheckStoreRoom(lua_State* L, const TString& keyText, int valueIndex,
                                     int user) {
    const int64_t limit = StoreLimit(L);
    const bool room =
        HasStoreRoom(keyText, static_cast<size_t>(ArgText(L, valueIndex).Length()), user, limit);
    if (!room)
        RefuseFullStore(L, mPrefs->GetContentBytes(), limit);
}

// Refuses, with a Lua error and before anything is stored, a store of the
// key at keyIndex and the value at valueIndex (0 for a number) that would
// take the current player's profile, or the whole save file, past what it
// may hold. Called before any object of the caller's is made: the error
// leaves by a long jump.
void vlkGameSettings::CheckProfileRoom(lua_State* L, int keyIndex, int valueIndex) {
    // With no current player a script's store goes to the global table,
    // where the save file keeps its room's base.
    if (GetCurrentUserIndex() < 0 && ArgText(L, keyIndex) == kRoomBaseKey)
        luaL_error(L, "the key %s is the game's own; nothing was stored", kRoomBaseKey.CStr());
    ProfileRoom room = ProfileRoom::kRoom;
    const int64_t limit = StoreLimit(L);
    {
        const TString key = ArgText(L, keyIndex);
        const size_t valueBytes = valueIndex == 0
                                      ? kStoredIntBytes
                                      : static_cast<size_t>(ArgText(L, valueIndex).Length());
        if (!HasStoreRoom(key, valueBytes, GetCurrentUserIndex(), limit))
            room = ProfileRoom::kStoreFull;
        else
            room = FindProfileRoom(key, valueBytes);
    }
    if (room == ProfileRoom::kStoreFull)
        RefuseFullStore(L, mPrefs->GetContentBytes(), limit);
    if (room == ProfileRoom::kTooManyKeys)
        luaL_error(L, "the player's profile is full (at most %d keys); nothing was stored",
                   static_cast<int>(kMaxProfileKeys));
    if (room == ProfileRoom::kTooManyBytes)
        luaL_error(L, "the player's profile is full (at most %d bytes); nothing was stored",
                   static_cast<int>(kMaxProfileBytes));
}

void vlkGameSettings::StoreScriptInt(const TString& key, double value) {
    mPrefs->SetInt(key, LuaToInteger<int32_t>(value), GetCurrentUserIndex(), true);
}

void vlkGameSettings::StoreScriptText(const TString& key, const TString& text) {
    mPrefs->SetValue(key, text, GetCurrentUserIndex(), true);
}

int vlkGameSettings::qvd_getCurrentUserString(lua_State* L) {
    TString value = mPrefs->GetValue(ArgText(L, 1), ArgText(L, 2), GetCurrentUserIndex());
    lua_pushlstring(L, value.CStr(), static_cast<size_t>(value.Length()));
    return 1;
}

int vlkGameSettings::qvd_setCurrentUserString(lua_State* L) {
    CheckStoredSize(L, 1, kMaxStoredKeyBytes, "a key");
    CheckStoredSize(L, 2, kMaxStoredValueBytes, "a value");
    CheckProfileRoom(L, 1, 2);
    StoreScriptText(ArgText(L, 1), ArgText(L, 2));
    return 0;
}

int vlkGameSettings::qvd_toggleFullScreen(lua_State* L) {
    TApplication* application = TApplication::Get();
    const bool fullScreen = !(application && application->IsFullScreen());
    const bool changed = application && application->SetFullScreen(fullScreen);
    if (changed)
        mPrefs->SetInt(kVideoKey, fullScreen ? 1 : 0, kGlobal, true);
    lua_pushboolean(L, changed);
    return 1;
}

int vlkGameSettings::qvd_toggleSoundMute(lua_State*) {
    const int mute = (GetAudioSetting(3) + 1) % 2;
    SetAudioSetting(3, mute);
    ApplyMute(mute);
    return 0;
}
