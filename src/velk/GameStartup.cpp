#include "velk/GameStartup.h"

#include "framework/app/StartupTrace.h"
#include "framework/app/TApplication.h"
#include "framework/core/log/TLog.h"
#include "framework/core/prefs/TPrefsDB.h"
#include "framework/core/prefs/TPrefsStore.h"
#include "framework/core/settings/TSettings.h"
#include "framework/core/system/TEvent.h"
#include "framework/core/system/TResourceRoom.h"
#include "framework/host/TGameState.h"
#include "framework/script/engine/LuaGameChunks.h"
#include "framework/script/engine/LuaState.h"
#include "framework/script/host/TScript.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/script/TWindowScript.h"
#include "platform/process/QuitSignals.h"
#include "velk/assets/MenuMusic.h"
#include "velk/assets/TAssetLists.h"
#include "velk/assets/TGameAssetMap.h"
#include "velk/container/vlkDiskWaitNotice.h"
#include "velk/container/vlkHaltNotice.h"
#include "velk/game/GameConfig.h"
#include "velk/game/vlkGame.h"
#include "velk/globals/GameGlobals.h"
#include "velk/globals/ShippedScripts.h"
#include "velk/settings/vlkGameSettings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <optional>
#include <vector>

namespace {

constexpr int kTextureBudget = 192000000;
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

std::span<const GameWindowType> gWindowTypes;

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
// before the saves are in. The frames, timers and scripts that go on may
// change the screen meanwhile: a held click or key acts only on the screen
// it was made on, and is dropped, with a line in the log, once another
// screen is on top. It was made on the top modal window when it came,
// with one exception for a screen that opened during the hold without an
// act of the player's own, in the step that began the hold or in a pass
// that handed on no click, key or close request (an idle pass, a pointer
// move, a paint): the player's act went on to the next screen while its
// saves were on their way (a name confirmed with Enter closes the register
// screen, and the screen script opens the intro), and a key that came on
// such a screen goes nowhere. A key reaches whatever screen is on top,
// whatever the player looked at (Enter pressed again at once was meant for
// the name), where a click is aimed at what the picture showed there (the
// intro's Skip, a button of a screen that saved as it opened). A screen
// that the player's act opened (a close request's question) takes what is
// made on it. The question a close request opened takes the player's
// answer at once, the hold or not: its Yes must not wait for a disk that
// may never take the saves (the quit then gets the bounds of a signal's,
// WatchTheQuitWhileSavesWait). A hold that lasts says so on the screen
// (vlkDiskWaitNotice) until it ends.
//
// While the window manager keeps a closed screen's last frame on the
// display, the player still sees that screen, not the one below it nor the
// one to come: a click or key made then was aimed at the closed screen,
// and goes nowhere, with a line in the log. The clicks and keys after it
// wait behind it, so that none overtakes it.
class HeldInput {
public:
    // The next event of the loop. The pump is asked first, every pass: a
    // quit (a signal's, the host window gone) comes before any held click
    // or key. A click or key that comes while the input is held, or while
    // held ones still wait, is kept and "nothing" handed on in its place,
    // so that frames go on; once the hold has ended a held one takes the
    // place of the pump's idle passes until none waits.
    void Next(TApplication* application, TEvent& event) {
        if (gGameSettings)
            gGameSettings->ServeHeldInput();
        const bool holding = gGameSettings && gGameSettings->IsHoldingInput();
        if (holding)
            NoteOpenedScreens();
        NoteTheQuestion();
        SayTheDiskWait(holding);
        application->GetEvent(event);
        if (event.type == kEventQuit) {
            if (!mEvents.empty())
                LogPrintf("The game quits: %zu held clicks and keys are dropped", mEvents.size());
            mEvents.clear();
            return;
        }
        TWindowManager* manager = TWindowManager::Instance();
        const bool keptFrame = manager && manager->IsHoldingFrame();
        const bool answer = IsHeldInput(event) && !keptFrame && OnTheQuestion();
        if (IsHeldInput(event) && !answer && (holding || keptFrame || !mEvents.empty())) {
            Keep(event, keptFrame ? manager->GetFrameKeptFor() : TString());
            event.type = kEventNothing;
            event.code = 0;
        }
        if (!holding && !keptFrame && (event.type == kEventNothing || event.type == kEventIdle))
            ServeOne(event);
        mPlayersPass = IsHeldInput(event) || event.type == kEventCloseRequest;
        if (event.type == kEventCloseRequest) {
            const TWindow* top = TopScreen();
            mClosePass = true;
            mTopAtClose = top ? top->GetId() : 0;
        }
    }

private:
    struct Held {
        TEvent event;
        // The top modal window when it came: its id (0 for none), and its
        // name for the log; stray when that window opened during the hold
        // without an act of the player's own.
        uint32_t screen = 0;
        TString screenName;
        bool stray = false;
        // Made while the last frame of this closed screen stayed on the
        // display (empty otherwise): it goes nowhere.
        TString keptFrameOf;
    };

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

    static bool IsKey(const TEvent& event) {
        return event.type == kEventKeyDown || event.type == kEventKeyUp ||
               event.type == kEventCharacter || event.type == kEventUnicodeCharacter;
    }

    static TWindow* TopScreen() {
        TWindowManager* manager = TWindowManager::Instance();
        return manager ? manager->GetTopModal() : nullptr;
    }
    static TString NameOf(const TWindow* screen) {
        if (!screen)
            return TString("no screen");
        return screen->GetName().IsEmpty() ? screen->GetIdString() : screen->GetName();
    }

    // Each pass of a hold: the screens opened since the pass before, in the
    // step that began the hold (its first pass) or in a pass that handed on
    // no act of the player's, open without one of their own.
    void NoteOpenedScreens() {
        const bool first = gGameSettings->GetHoldCount() != mHold;
        if (first) {
            mHold = gGameSettings->GetHoldCount();
            mOpenedWithTheHold.clear();
            mOpenedUnasked.clear();
            mSeen.clear();
        }
        TWindowManager* manager = TWindowManager::Instance();
        if (!manager)
            return;
        for (const TWindow* screen : manager->GetModalStack()) {
            const uint32_t id = screen ? screen->GetId() : 0;
            if (!screen || gGameSettings->StoodWhenHeld(id) ||
                std::find(mSeen.begin(), mSeen.end(), id) != mSeen.end())
                continue;
            mSeen.push_back(id);
            if (first)
                mOpenedWithTheHold.push_back(id);
            else if (!mPlayersPass)
                mOpenedUnasked.push_back(id);
        }
    }

    // The pass after a close request: a screen that its step put on top is
    // its question.
    void NoteTheQuestion() {
        if (!mClosePass)
            return;
        mClosePass = false;
        TWindowManager* manager = TWindowManager::Instance();
        const TWindow* top = TopScreen();
        if (!manager || !top || top->GetId() == mTopAtClose)
            return;
        // Those no longer open are forgotten.
        const auto& stack = manager->GetModalStack();
        std::erase_if(mQuestions, [&stack](uint32_t id) {
            return std::none_of(stack.begin(), stack.end(), [id](const TWindow* screen) {
                return screen && screen->GetId() == id;
            });
        });
        mQuestions.push_back(top->GetId());
    }

    bool OnTheQuestion() const {
        const TWindow* top = TopScreen();
        return top &&
               std::find(mQuestions.begin(), mQuestions.end(), top->GetId()) != mQuestions.end();
    }

    // The notice stands while a hold has lasted kDiskWaitNoticeAfter.
    void SayTheDiskWait(bool holding) {
        const auto now = std::chrono::steady_clock::now();
        if (!holding) {
            mHoldSeenSince.reset();
            if (mDiskWaitShown) {
                mDiskWaitShown = false;
                vlkDiskWaitNotice::Hide();
            }
            return;
        }
        if (!mHoldSeenSince)
            mHoldSeenSince = now;
        if (!mDiskWaitShown && now - *mHoldSeenSince >= kDiskWaitNoticeAfter)
            mDiskWaitShown = vlkDiskWaitNotice::Show() != nullptr;
    }

    void Keep(const TEvent& event, const TString& keptFrameOf) {
        if (mEvents.size() >= kMostHeld) {
            if (!mOverflowLogged) {
                mOverflowLogged = true;
                LogPrintf("More than %zu clicks and keys came while the saves reached the disk; "
                          "the later ones are dropped",
                          kMostHeld);
            }
            return;
        }
        const TWindow* screen = TopScreen();
        const uint32_t id = screen ? screen->GetId() : 0;
        auto among = [id](const std::vector<uint32_t>& screens) {
            return std::find(screens.begin(), screens.end(), id) != screens.end();
        };
        const bool stray = IsKey(event) && (among(mOpenedWithTheHold) || among(mOpenedUnasked));
        mEvents.push_back({event, id, NameOf(screen), stray, keptFrameOf});
    }

    // Hands on the first held event made on the screen now on top, in the
    // event's place; those before it, made on a screen no longer on top,
    // are dropped with one line.
    void ServeOne(TEvent& event) {
        const TWindow* top = TopScreen();
        const uint32_t topId = top ? top->GetId() : 0;
        size_t dropped = 0;
        TString droppedFrom;
        bool stray = false;
        TString keptFrameOf;
        while (!mEvents.empty()) {
            Held held = std::move(mEvents.front());
            mEvents.pop_front();
            if (held.screen == topId && !held.stray && held.keptFrameOf.IsEmpty()) {
                event = held.event;
                break;
            }
            if (dropped++ == 0) {
                droppedFrom = held.screenName;
                stray = held.stray;
                keptFrameOf = held.keptFrameOf;
            }
        }
        if (dropped > 0 && !keptFrameOf.IsEmpty())
            LogPrintf("%zu clicks and keys were made while the last frame of %s, which had "
                      "closed, stayed on the screen: they are dropped",
                      dropped, keptFrameOf.CStr());
        else if (dropped > 0 && stray)
            LogPrintf("%zu held clicks and keys came on %s, which opened during the hold "
                      "without an event of its own: they are dropped",
                      dropped, droppedFrom.CStr());
        else if (dropped > 0)
            LogPrintf("%zu held clicks and keys were made on %s, which is no longer on top (%s "
                      "is): they are dropped",
                      dropped, droppedFrom.CStr(), NameOf(top).CStr());
        if (mEvents.empty())
            mOverflowLogged = false;
    }

    // A disk that never answers must not make the queue grow without end.
    static constexpr size_t kMostHeld = 256;
    std::deque<Held> mEvents;
    bool mOverflowLogged = false;
    // The hold last seen (vlkGameSettings::GetHoldCount), the screens that
    // opened during it, and those of them that opened without an act of the
    // player's own; whether the last pass handed on one (a click, a key or
    // a close request; a pointer move, a paint or an idle pass is none).
    uint64_t mHold = 0;
    std::vector<uint32_t> mSeen;
    std::vector<uint32_t> mOpenedWithTheHold;
    std::vector<uint32_t> mOpenedUnasked;
    bool mPlayersPass = false;
    // The last pass handed on a close request, and the screen on top then;
    // the screens such a request opened (its question), while they stand.
    bool mClosePass = false;
    uint32_t mTopAtClose = 0;
    std::vector<uint32_t> mQuestions;
    // A hold lasting this long is said on the screen.
    static constexpr std::chrono::milliseconds kDiskWaitNoticeAfter{1000};
    std::optional<std::chrono::steady_clock::time_point> mHoldSeenSince;
    bool mDiskWaitShown = false;
};

// The quit taken while saves still wait for the disk (the player's Yes
// during a hold, a disk that holds a sync): the shut down waits for them,
// within the bounds a signal's quit has (the watcher's notice, the bound
// from the disk's last progress), so that a disk that never takes them
// does not hold the end for ever. True when it watches; a quit a signal
// asked for is watched already.
bool WatchTheQuitWhileSavesWait() {
    TPrefsDB* prefs = gGameSettings ? gGameSettings->GetPrefs() : nullptr;
    if (!prefs || prefs->IsWritten() ||
        platform::GetQuitSignalState() != platform::QuitSignalState::kNone)
        return false;
    LogPrintf("The game quits while saves wait for the disk: it ends once they are in, or as a "
              "signal's quit does when the disk does not take them");
    platform::WatchQuitWithoutSignal();
    return true;
}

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
    platform::SetQuitSignalExitStatus(0);
    // What the save files closed before this run did not take is not its.
    const size_t unsavedBefore = TPrefsStore::GetUnsavedAtClose();
    bool watchingTheQuit = false;
    // The game's own scripts are known by their bytes from here on.
    LuaSetGameScriptCheck(IsShippedScriptText);
    // A mod's pictures, fonts and sounds leave the shipped screens room.
    TResourceRoom::SetModQuery(LuaModIsRunning);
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
                watchingTheQuit = WatchTheQuitWhileSavesWait();
                if (gCurrentGame)
                    gCurrentGame->OnQuit();
                break;
            }
            if (!deathReported && ScreenScriptDied()) {
                deathReported = true;
                // A signal's forced end tells the failure too.
                platform::SetQuitSignalExitStatus(1);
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
                watchingTheQuit = WatchTheQuitWhileSavesWait();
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
    if (watchingTheQuit)
        platform::EndQuitWithoutSignal();
    // Stood over the last frame while the shut down waited for the disk.
    vlkDiskWaitNotice::Hide();
    // The save file closed with the settings: saves it did not take (another
    // program held it to the end, the disk refused them) end the game with
    // 1, as they end a signal's forced end.
    if (TPrefsStore::GetUnsavedAtClose() > unsavedBefore) {
        platform::SetQuitSignalExitStatus(1);
        std::fprintf(stderr, "Some saves of this run could not be written (the log names them: "
                             "\"committed changes of this run were not saved\"); the game ends "
                             "with 1\n");
        std::fflush(stderr);
    }
    return platform::GetQuitSignalExitStatus();
}

int GameEntry(uintptr_t instance, uintptr_t previousInstance, const char* commandLine,
              int showCommand, std::span<const GameWindowType> windowTypes) {
    ApplyStartupRecord(MakeGameStartupRecord());
    SetGameWindowTypes(windowTypes);
    platform::SetQuitSignalExitStatus(0);
    ApplicationMain(instance, previousInstance, commandLine, showCommand, GameMain, false);
    return platform::GetQuitSignalExitStatus();
}
