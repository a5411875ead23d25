#include "velk/GameStartup.h"

#include "framework/app/StartupTrace.h"
#include "framework/app/TApplication.h"
#include "framework/core/log/TLog.h"
#include "framework/core/settings/TSettings.h"
#include "framework/core/system/TEvent.h"
#include "framework/host/TGameState.h"
#include "framework/script/engine/LuaGameChunks.h"
#include "framework/script/engine/LuaState.h"
#include "framework/script/host/TScript.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/script/TWindowScript.h"
#include "velk/assets/MenuMusic.h"
#include "velk/assets/TAssetLists.h"
#include "velk/assets/TGameAssetMap.h"
#include "velk/container/vlkHaltNotice.h"
#include "velk/game/GameConfig.h"
#include "velk/game/vlkGame.h"
#include "velk/globals/GameGlobals.h"
#include "velk/globals/ShippedScripts.h"
#include "velk/settings/vlkGameSettings.h"

#include <cstdio>
#include <deque>

namespace {

constexpr int kTextureBudget = 192000000;
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

std::span<const GameWindowType> gWindowTypes;
int gExitCode = 0;

// Why the start-up script failed to compile or to run; empty when it ran.
TString gStartupError;

// The screen coroutine ended in a script error, or the start-up script
// that begins it failed: nothing answers the window's buttons any more,
// the quit question included.
bool ScreenScriptDied() {
    TScript* script = GetGameScript();
    return script &&
           ((script->CoroutineFailed() && !script->InCoroutine()) || !gStartupError.IsEmpty());
}

// Runs the start-up script, noting its failure: then no screen coroutine
// began, and nothing answers the window's buttons.
void StartScreenScript() {
    gStartupError = TString();
    if (RunLuaFile("scripts/main.lua"))
        return;
    TScript* script = GetGameScript();
    if (!script || script->InCoroutine() || script->CoroutineFailed())
        return;
    gStartupError = script->FileError().IsEmpty() ? TString("scripts/main.lua did not run")
                                                  : script->FileError();
}

// What the loop does itself before the window manager gets the event.
// False when the game must end now.
bool ReactToEvent(const TEvent& event) {
    switch (event.type) {
    case kEventCloseRequest:
        if (ScreenScriptDied()) {
            LogPrintf("Closed while the screen script is dead: quitting without the quit question");
            return false;
        }
        if (gCurrentGame)
            gCurrentGame->OnCloseRequest();
        // A number: a boolean or nil reads 0.
        if (TScript* script = GetGameScript();
            script && script->GetGlobalNumber("gQuitVerifyActive") == 0)
            RunLuaString("DoModal('scripts/quit_verify.lua')");
        break;
    case kEventFullScreenToggle:
        if (gGameSettings)
            gGameSettings->StoreFullScreenState();
        break;
    case kEventActivation:
        if (gCurrentGame)
            gCurrentGame->SetPaused(event.code != 1);
        SetWindowActivatedState(event.code);
        break;
    default:
        break;
    }
    return true;
}

// A durable point holds the input until the saves before it are on the
// disk; the frames go on meanwhile. The clicks and keys that come then
// wait here and are handed on, in order, once the hold ends: none acts
// before the saves are in, and none is lost.
class HeldInput {
public:
    // The next event of the loop: a held one once the hold has ended, else
    // the pump's. A click or key that comes while the input is held is
    // kept and "nothing" handed on in its place, so that frames go on.
    void Next(TApplication* application, TEvent& event) {
        if (gGameSettings)
            gGameSettings->ServeHeldInput();
        const bool holding = gGameSettings && gGameSettings->IsHoldingInput();
        if (!holding && !mEvents.empty()) {
            event = mEvents.front();
            mEvents.pop_front();
            return;
        }
        application->GetEvent(event);
        if (!holding || !IsHeldInput(event))
            return;
        if (mEvents.size() < kMostHeld) {
            mEvents.push_back(event);
        } else if (!mOverflowLogged) {
            mOverflowLogged = true;
            LogPrintf("More than %zu clicks and keys came while the saves reached the disk; the "
                      "later ones are dropped",
                      kMostHeld);
        }
        event.type = kEventNothing;
        event.code = 0;
    }

private:
    // Clicks, wheel turns and keys.
    static bool IsHeldInput(const TEvent& event) {
        switch (event.type) {
        case kEventLeftButtonDown:
        case kEventOtherButton:
        case kEventLeftButtonUp:
        case kEventKeyDown:
        case kEventKeyUp:
        case kEventCharacter:
        case kEventUnicodeCharacter:
            return true;
        default:
            return false;
        }
    }

    // A disk that never answers must not make the queue grow without end.
    static constexpr size_t kMostHeld = 256;
    std::deque<TEvent> mEvents;
    bool mOverflowLogged = false;
};

// A hosting page or a plug-in module may ask for a new game or for the
// main menu. While anything hosts the game, the screen script is given the
// chance to ask for such requests after each event ("CheckHostRequests",
// which the start-up script defines where it can act on them).
void LetScriptTakeHostRequests() {
    if (TGameState::GetHandlerCount() == 0 || ScreenScriptDied())
        return;
    RunLuaString("if CheckHostRequests then CheckHostRequests() end");
}

} // namespace

StartupRecord MakeGameStartupRecord() {
    StartupRecord record;
    record.title = "Corvalo";
    record.publisher = "Halvenmark";
    record.keyString = "KrvdsPomeXXX";
    record.gameHandle = record.title;
    return record;
}

void ApplyStartupRecord(const StartupRecord& record) {
    auto text = [](const char* value) { return TString(value ? value : ""); };
    SetSetting(TSettingKey::kPublisher, text(record.publisher));
    SetSetting(TSettingKey::kGameName, text(record.title));
    SetSetting(TSettingKey::kUtf8Mode, "1");
    SetSetting(TSettingKey::kAutoMergeMask, "1");
    SetSetting(TSettingKey::kHitTestChildren, "1");
    SetSetting(TSettingKey::kEncryptionKey, text(record.keyString));
    SetSetting(TSettingKey::kNbGameHandle, text(record.gameHandle));
}

void RegisterGameWindowType(const TString& typeName, TWindowCreator creator) {
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->RegisterWindowType(typeName, creator);
}

void SetGameWindowTypes(std::span<const GameWindowType> types) {
    gWindowTypes = types;
}

int GameMain(TApplication* application, const char*) {
    if (!application)
        return 0;
    gExitCode = 0;
    // The game's own scripts are known by their bytes from here on.
    LuaSetGameScriptCheck(IsShippedScriptText);
    InitApplication(kTextureBudget);
    TraceStartup("game settings");
    LoadGameConfig("config.xml", kScreenWidth, kScreenHeight);
    TraceStartup("game config");
    if (gAssetLists)
        gAssetLists->LoadFixedAssets();
    TraceStartup("fixed assets");
    SetGameCursor("gpx/cursor/arrow", 0, 0);
    for (const GameWindowType& type : gWindowTypes)
        RegisterGameWindowType(TString(type.name), type.creator);
    {
        // Holds the menu music for the whole run; nothing plays yet.
        MainMenuMusicHolder menuMusic;
        // The start-up script runs before the loop's first pass: it is
        // timed from here, so one that never returns is stopped too.
        LuaNoteProgress();
        StartScreenScript();
        TraceStartup("start-up script");
        SetWindowActivatedState(1);

        TWindowManager* manager = application->GetWindowManager();
        TEvent event;
        event.x = 0;
        event.y = 0;
        bool deathReported = false;
        HeldInput held;
        for (;;) {
            held.Next(application, event);
            if (event.type == kEventQuit) {
                if (gCurrentGame)
                    gCurrentGame->OnQuit();
                break;
            }
            if (!deathReported && ScreenScriptDied()) {
                deathReported = true;
                gExitCode = 1;
                const TString error =
                    gStartupError.IsEmpty() ? GetGameScript()->CoroutineError() : gStartupError;
                LogPrintf("The screen script ended in an error: %s", error.CStr());
                std::fprintf(stderr, "The screen script ended in an error: %s\n%s\n", error.CStr(),
                             vlkHaltNotice::kText);
                // Where the player looks, too: the screen the dead script
                // left may be black or still.
                vlkHaltNotice::Show();
            }
            if (!ReactToEvent(event)) {
                if (gCurrentGame)
                    gCurrentGame->OnQuit();
                break;
            }
            if (manager)
                manager->HandleEvent(event);
            LetScriptTakeHostRequests();
        }
        DestroyGameGlobals();
        DestroyGameAssetMap();
    }
    return gExitCode;
}

int GameEntry(uintptr_t instance, uintptr_t previousInstance, const char* commandLine,
              int showCommand, std::span<const GameWindowType> windowTypes) {
    ApplyStartupRecord(MakeGameStartupRecord());
    SetGameWindowTypes(windowTypes);
    gExitCode = 0;
    ApplicationMain(instance, previousInstance, commandLine, showCommand, GameMain, false);
    return gExitCode;
}
