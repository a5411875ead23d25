/*
 * Supplies the default services (the window manager's script, the asset lists' sounds, the state
 * registry) as statics built on first use. It keeps one shared LevelServices record that the thin
 * helper functions call through. ScopedLevelServices copies that record, overwrites only the
 * members it is given, and puts the whole copy back when it ends. Scopes that overlap must
 * therefore end in the reverse order of their creation.
 */
#include "game/levels/LevelServices.h"

#include "framework/host/TGameState.h"
#include "framework/script/host/TScript.h"
#include "framework/sound/asset/TSound.h"
#include "framework/ui/script/TWindowScript.h"
#include "velk/assets/MenuMusic.h"
#include "velk/assets/TAssetLists.h"
#include "velk/assets/TGameAssetMap.h"
#include "velk/game/vlkGameLevel.h"
#include "velk/globals/GameGlobals.h"

namespace {

class WindowScript : public GameScripts {
public:
    bool RunString(const TString& statement) override { return RunLuaString(statement); }
    TString GetGlobalString(const char* name) override {
        TScript* script = GetGameScript();
        // With no game script the global reads as an empty string.
        return script ? script->GetGlobalString(name) : TString();
    }
};

class AssetListSounds : public GameSounds {
public:
    void Play(const TString& name, bool loop) override {
        // Without asset lists both Play and Stop do nothing.
        if (!gAssetLists)
            return;
        // Only one-shot plays are checked against the asset map: a looped sound plays even when
        // its name is suppressed, and a missing map suppresses nothing.
        if (!loop && gGameAssetMap && gGameAssetMap->IsSoundSuppressed(name))
            return;
        PlaySoundAsset(gAssetLists->GetSound(name), loop);
    }
    // The name is the asset lists' name, as for Play: it is no file name.
    void Stop(const TString& name) override {
        if (!gAssetLists)
            return;
        // A name the asset lists don't know gives no sound, so nothing is stopped.
        if (std::shared_ptr<TSound> sound = gAssetLists->GetSound(name))
            sound->StopAll();
    }
};

class RegistryStates : public GameStates {
public:
    TString GetValue(const TString& name) override { return GetGameStateValue(name); }
    void SetValue(const TString& name, int32_t value) override {
        // Without a registry instance the value is dropped.
        if (TGameState* registry = TGameState::GetInstance())
            registry->SetStateInt(name, value);
    }
};

LevelServices& Current() {
    // The progress store and the quest map start null. The scripts and sounds start non-null, and
    // the scope only ever assigns non-null members or a saved copy, so the helpers below call them
    // without checks.
    static LevelServices services{&GetDefaultGameScripts(), &GetDefaultGameSounds(),
                                  &GetDefaultGameStates(), nullptr, nullptr};
    return services;
}

} // namespace

GameScripts& GetDefaultGameScripts() {
    static WindowScript scripts;
    return scripts;
}

GameSounds& GetDefaultGameSounds() {
    static AssetListSounds sounds;
    return sounds;
}

GameStates& GetDefaultGameStates() {
    static RegistryStates states;
    return states;
}

LevelServices& GetLevelServices() {
    return Current();
}

// The whole record is saved before any member changes. Its restore therefore also undoes anything
// other code set during the scope, such as a progress store.
ScopedLevelServices::ScopedLevelServices(const LevelServices& services) : mPrevious(Current()) {
    LevelServices& current = Current();
    if (services.scripts)
        current.scripts = services.scripts;
    if (services.sounds)
        current.sounds = services.sounds;
    if (services.states)
        current.states = services.states;
    if (services.progress)
        current.progress = services.progress;
    if (services.questMap)
        current.questMap = services.questMap;
}

ScopedLevelServices::~ScopedLevelServices() {
    Current() = mPrevious;
}

bool RunLevelScript(const TString& statement) {
    return GetLevelServices().scripts->RunString(statement);
}

TString GetScriptGlobal(const char* name) {
    return GetLevelServices().scripts->GetGlobalString(name);
}

void PlayLevelSound(const TString& name, bool loop) {
    GetLevelServices().sounds->Play(name, loop);
}

void StopLevelSound(const TString& name) {
    GetLevelServices().sounds->Stop(name);
}
