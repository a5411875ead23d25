#include "velk/GameStartup.h"

#include "framework/app/AppFixture.h"
#include "framework/core/prefs/TPrefsDB.h"
#include "framework/host/TGameState.h"
#include "framework/script/host/TScript.h"
#include "framework/script/message/TMessage.h"
#include "framework/ui/script/TWindowScript.h"
#include "platform/window/VirtualKeys.h"
#include "support/LogText.h"
#include "support/SqliteFaults.h"
#include "velk/assets/TAssetLists.h"
#include "velk/assets/TGameAssetMap.h"
#include "velk/container/vlkDiskWaitNotice.h"
#include "velk/game/vlkGame.h"
#include "velk/game/vlkGameLevel.h"
#include "velk/globals/GameGlobals.h"
#include "velk/settings/vlkGameSettings.h"

#include "framework/core/settings/TSettings.h"
#include "framework/core/system/TEvent.h"
#include "framework/core/tasks/TTask.h"
#include "framework/graphics/TRenderer.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/window/TModalWindow.h"
#include "framework/ui/window/TScreen.h"
#include "platform/time/TimeSource.h"
#include "platform/time/manual/ManualTimeSource.h"
#include "platform/window/WindowMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

TEST(GameStartup, RecordHoldsTheGamesTexts) {
    StartupRecord record = MakeGameStartupRecord();
    EXPECT_STREQ(record.title, "Corvalo");
    EXPECT_STREQ(record.publisher, "Halvenmark");
    EXPECT_STREQ(record.keyString, "KrvdsPomeXXX");
    EXPECT_STREQ(record.gameHandle, "Corvalo");
}

TEST(GameStartup, ApplyStartupRecord_StoresTheSettingsInOrder) {
    ClearSettings();
    std::vector<std::string> stored;
    SetSettingChangeHook([&](const TString& name, const TString& value) {
        stored.push_back(name.ToStd() + "=" + value.ToStd());
    });
    ApplyStartupRecord(MakeGameStartupRecord());
    SetSettingChangeHook(TSettingChangeHook());
    std::vector<std::string> expected = {
        "publisher=Halvenmark", "gamename=Corvalo",  "utf8mode=1",
        "automergemask=1",      "hittestchildren=1", "encryptionkey=KrvdsPomeXXX",
        "nbgamehandle=Corvalo",
    };
    EXPECT_EQ(stored, expected);
    ClearSettings();
}

TEST(GameStartup, ApplyStartupRecord_StoresMissingTextsAsEmpty) {
    ClearSettings();
    ApplyStartupRecord(StartupRecord());
    EXPECT_TRUE(HasSetting("publisher"));
    EXPECT_STREQ(GetSetting("gamename", "x").CStr(), "");
    EXPECT_STREQ(GetSetting("utf8mode").CStr(), "1");
    ClearSettings();
}

// The game's main callback over an application on the null window with a
// still clock, a start-up script of the test's own and a recording game.
class GameMainTest : public AppFixture {
protected:
    // A game that writes down the calls of the loop.
    class RecordingGame : public vlkGame {
    public:
        explicit RecordingGame(std::vector<std::string>& log) : mLog(log) {}
        void gfn_CreateLevel() override {}
        void OnCloseRequest() override { mLog.push_back("close"); }
        void OnQuit() override { mLog.push_back("quit"); }
        void SetPaused(bool paused) override {
            mLog.push_back(paused ? "pause" : "resume");
            // Left in the queue: only an event that reaches the window
            // manager after this one delivers it.
            if (TWindowManager* manager = TWindowManager::Instance())
                manager->PostMessage(new TMessage(TMessage::kUserMessageBase, "after-activation"));
        }

    private:
        std::vector<std::string>& mLog;
    };

    void SetUp() override {
        AppFixture::SetUp();
        SetSetting(TSettingKey::kEncryptionKey, "KrvdsPomeXXX");
        // A window, not the full screen a fresh profile asks for.
        WriteAsset("config.xml", "<xmlData><game lives=\"3\"/></xmlData>");
        // The start-up script sets the quit guard and stands in for DoModal.
        WriteAsset("scripts/main.lua",
                   "gQuitVerifyActive = gTestQuitGuard\n"
                   "gOpened = ''\n"
                   "function DoModal(file) gOpened = gOpened .. file .. ';' end\n");
        BuildApplication();
        ASSERT_TRUE(mApplication->CreateMainWindow());
        TPrefsDB(true).SetInt("vlkVideo", 0, -1, true);
    }
    void TearDown() override {
        gCurrentGame = nullptr;
        AppFixture::TearDown();
    }
    // The quit guard that the start-up script sets, a Lua expression.
    void QuitGuard(const std::string& value) {
        ASSERT_TRUE(GetGameScript()->DoLuaString(TString(("gTestQuitGuard = " + value).c_str())));
    }
    // Runs the game; each time its loop goes idle the window gets the next
    // batch of messages (the last batch should end with a quit).
    struct Message {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam = 0;
    };
    int RunGame(std::vector<std::vector<Message>> batches) {
        // A still clock: no wake-up timer comes between the events.
        platform::ManualTimeSource clock(5000);
        platform::ScopedTimeSource scope(clock);
        size_t next = 0;
        mWindow->SetWaitHook([&](uint32_t) {
            if (next < batches.size()) {
                for (const Message& message : batches[next])
                    mWindow->Inject(message.message, message.wParam, message.lParam);
                ++next;
            }
        });
        const int result = GameMain(mApplication, "");
        mWindow->SetWaitHook(nullptr);
        EXPECT_EQ(next, batches.size()) << "every batch was given";
        return result;
    }
    std::string Global(const char* name) {
        TScript* script = GetGameScript();
        return script ? script->GetGlobalString(name).ToStd() : "(no script)";
    }
    std::vector<std::string> Queued() {
        std::vector<std::string> names;
        for (TMessage* message : mApplication->GetWindowManager()->GetMessageQueue())
            names.push_back(message->GetName().ToStd());
        return names;
    }

    std::vector<std::string> log;
};

TEST_F(GameMainTest, StartsTheGameAndReleasesItsGlobalsAtTheEnd) {
    QuitGuard("0");
    static const GameWindowType types[] = {{"typeA", TWindow::GetCreator()},
                                           {"typeB", TWindow::GetCreator()}};
    SetGameWindowTypes(types);
    EXPECT_EQ(RunGame({{{platform::kWmKeyDown, 'A'}}, {{platform::kWmQuit, 0}}}), 0);
    SetGameWindowTypes({});
    TRenderer* renderer = TRenderer::Get();
    ASSERT_NE(renderer, nullptr);
    int width = 0, height = 0;
    bool full = true;
    renderer->GetDisplayMode(width, height, full);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_FALSE(full) << "the stored display mode";
    auto* screen = dynamic_cast<TScreen*>(mApplication->GetWindowManager()->GetMainWindow());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetRect(), TRect(0, 0, 1024, 768));
    EXPECT_EQ(Global("gOpened"), "") << "the start-up script ran, nothing asked to close";
    EXPECT_EQ(TGameState::GetInstance()->GetState("WindowActivated").ToStd(), "1");
    EXPECT_EQ(GetSetting("texturememorymax").ToStd(), "192000000");
    auto* script = mApplication->GetWindowManager()->GetScript();
    EXPECT_NE(script->FindWindowType("typeA"), nullptr);
    EXPECT_NE(script->FindWindowType("typeB"), nullptr);
    EXPECT_EQ(gGameSettings, nullptr);
    EXPECT_EQ(gAssetLists, nullptr);
    EXPECT_EQ(gGameAssetMap, nullptr);
    EXPECT_EQ(gGameCursorImage, nullptr);
}

TEST_F(GameMainTest, CloseRequestsAskUnlessTheQuestionIsOpen) {
    struct Case {
        const char* quitVerifyActive;
        bool withGame;
        const char* opened;
        std::vector<std::string> gameCalls;
    } cases[] = {
        {"0", true, "scripts/quit_verify.lua;scripts/quit_verify.lua;", {"close", "close", "quit"}},
        {"0", false, "scripts/quit_verify.lua;scripts/quit_verify.lua;", {}},
        {"1", true, "", {"close", "close", "quit"}},
        {"false", false, "scripts/quit_verify.lua;scripts/quit_verify.lua;", {}},
        {"nil",
         true,
         "scripts/quit_verify.lua;scripts/quit_verify.lua;",
         {"close", "close", "quit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.quitVerifyActive) + (c.withGame ? " with a game" : ""));
        QuitGuard(c.quitVerifyActive);
        log.clear();
        RecordingGame game(log);
        gCurrentGame = c.withGame ? &game : nullptr;
        EXPECT_EQ(
            RunGame(
                {{{platform::kWmClose, 0}}, {{platform::kWmClose, 0}}, {{platform::kWmQuit, 0}}}),
            0);
        gCurrentGame = nullptr;
        EXPECT_EQ(Global("gOpened"), c.opened);
        EXPECT_EQ(log, c.gameCalls);
        EXPECT_TRUE(mWindow->IsCreated()) << "a close request alone never ends the game";
    }
}

// A screen script that died of an error answers no button, the quit
// question's included: closing the window ends the game at once, with 1.
TEST_F(GameMainTest, AfterTheScreenScriptDiedClosingTheWindowQuitsAtOnce) {
    QuitGuard("0");
    GetGameScript()->DoLuaString("return function() error('the screen broke') end");
    ASSERT_TRUE(GetGameScript()->CoroutineFailed());
    log.clear();
    RecordingGame game(log);
    gCurrentGame = &game;
    EXPECT_EQ(RunGame({{{platform::kWmKeyDown, 'A'}}, {{platform::kWmClose, 0}}}), 1);
    gCurrentGame = nullptr;
    EXPECT_EQ(Global("gOpened"), "") << "no quit question";
    EXPECT_EQ(log, std::vector<std::string>{"quit"}) << "the game is told it ends";
    const std::string text = support::ReadLogText();
    EXPECT_NE(text.find("The screen script ended in an error: "), std::string::npos) << text;
    EXPECT_NE(text.find("the screen broke"), std::string::npos);
    EXPECT_NE(text.find("quitting without the quit question"), std::string::npos);
    // Said once, for all the events after it.
    const size_t first = text.find("The screen script ended in an error");
    EXPECT_EQ(text.find("The screen script ended in an error", first + 1), std::string::npos);
}

TEST_F(GameMainTest, ActivationPausesTheGameAndTellsTheHosts) {
    QuitGuard("0");
    RecordingGame game(log);
    gCurrentGame = &game;
    EXPECT_EQ(RunGame({{{platform::kWmActivateApp, 0}},
                       {{platform::kWmActivateApp, 1}},
                       {{platform::kWmActivateApp, 0}},
                       {{platform::kWmQuit, 0}}}),
              0);
    EXPECT_EQ(log, (std::vector<std::string>{"pause", "resume", "pause", "quit"}));
    EXPECT_EQ(TGameState::GetInstance()->GetState("WindowActivated").ToStd(), "0");
}

// A window that tells when it is deleted.
class MarkedWindow : public TWindow {
public:
    explicit MarkedWindow(bool& deleted) : mDeleted(deleted) {}

protected:
    ~MarkedWindow() override { mDeleted = true; }

private:
    bool& mDeleted;
};

TEST_F(GameMainTest, EveryEventButQuitReachesTheWindowManager) {
    // The window manager deletes the windows queued for deletion at the
    // start of every event it gets.
    struct Case {
        const char* what;
        std::vector<Message> before;
        bool reached;
    } cases[] = {
        {"quit alone", {{platform::kWmQuit, 0}}, false},
        {"a key, then quit", {{platform::kWmKeyDown, 'A'}, {platform::kWmQuit, 0}}, true},
    };
    QuitGuard("1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool deleted = false;
        auto* marked = new MarkedWindow(deleted);
        mApplication->GetWindowManager()->QueueDelete(marked);
        for (const Message& message : c.before)
            mWindow->Inject(message.message, message.wParam, message.lParam);
        EXPECT_EQ(RunGame({}), 0);
        EXPECT_EQ(deleted, c.reached);
        if (!deleted) {
            const auto& queue = mApplication->GetWindowManager()->GetDeletionList();
            EXPECT_NE(std::find(queue.begin(), queue.end(), marked), queue.end());
        }
    }
}

TEST_F(GameMainTest, AFullScreenChangeIsStored) {
    QuitGuard("0");
    // Alt+Enter, which the pump answers by switching the display.
    EXPECT_EQ(RunGame({{{platform::kWmSysKeyDown, platform::kVkReturn, platform::kKeyAltBit}},
                       {{platform::kWmQuit, 0}}}),
              0);
    EXPECT_TRUE(mApplication->IsFullScreen());
    EXPECT_EQ(TPrefsDB(true).GetInt("vlkVideo", -5, -1), 1);
}

// A screen that writes down the keys it gets, by their letters, and the
// clicks.
class KeyScreen : public TModalWindow {
public:
    KeyScreen(const char* name, std::string& keys) : mKeys(keys) {
        SetName(name);
        SetPosition(0, 0);
        SetSize(1024, 768);
    }
    bool OnMouseDown(TPoint) override {
        mKeys += GetName().ToStd() + ":click ";
        return true;
    }
    bool OnKeyDown(int8_t key, uint32_t) override {
        mKeys += GetName().ToStd() + ":" + static_cast<char>(key) + " ";
        return true;
    }

private:
    std::string& mKeys;
};

// Runs once its time on the real clock has come, as a screen's timer does.
class RealTimer : public TTask {
public:
    RealTimer(uint32_t afterMs, std::function<void()> run)
        : mDue(platform::TimerNow() + afterMs), mRun(std::move(run)) {}
    bool IsReady(int) override { return static_cast<int32_t>(platform::TimerNow() - mDue) >= 0; }
    uint32_t MsUntilReady() const override {
        const int32_t left = static_cast<int32_t>(mDue - platform::TimerNow());
        return left > 0 ? static_cast<uint32_t>(left) : 0;
    }
    bool Run() override {
        mRun();
        return false;
    }

private:
    uint32_t mDue;
    std::function<void()> mRun;
};

// The game's loop on the real clock while a durable point holds the input:
// the settings' writer syncs through a gate that the test opens, so the
// hold lasts as long as the test wants while frames, timers and the
// screens go on. The wait hook gets each idle pass; it returns false once
// the run is to end (a quit is then injected).
class HeldInputTest : public GameMainTest {
protected:
    void SetUp() override {
        GameMainTest::SetUp();
        support::InstallSqliteFaults();
        QuitGuard("1");
        mApplication->GetWindowManager()->AddMessageHandler(new OpeningHandler(*this));
    }
    void TearDown() override {
        support::gSyncGate.Open();
        GameMainTest::TearDown();
    }
    // Pushes a key screen named name over the stack.
    KeyScreen* Open(const char* name) {
        auto* screen = new KeyScreen(name, keys);
        mApplication->GetWindowManager()->PushModal(screen);
        return screen;
    }
    TWindow* Top() { return mApplication->GetWindowManager()->GetTopModal(); }
    // A save waits on the closed gate and a durable point holds the input.
    void HoldOnASlowSave() {
        support::gSyncGate.Close();
        ASSERT_NE(gGameSettings, nullptr);
        gGameSettings->GetPrefs()->SetInt("heldTest", ++mSaves, -1, true);
        gGameSettings->HoldInputUntilSaved("a test's point");
        ASSERT_TRUE(gGameSettings->IsHoldingInput());
    }
    // The saves are in the file: the writer has passed the open gate.
    void LetTheSaveThrough() {
        support::gSyncGate.Open();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!gGameSettings->GetPrefs()->IsWritten() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(gGameSettings->GetPrefs()->IsWritten());
    }
    int Run(std::function<bool()> pass) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool ended = false;
        mWindow->SetWaitHook([&](uint32_t) {
            if (ended)
                return;
            if (std::chrono::steady_clock::now() > limit) {
                ADD_FAILURE() << "the run took more than 60 s; keys so far: " << keys;
                ended = true;
            } else if (!pass()) {
                ended = true;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return;
            }
            mWindow->Inject(platform::kWmQuit, 0, 0);
        });
        const int result = GameMain(mApplication, "");
        mWindow->SetWaitHook(nullptr);
        return result;
    }

    // A game that opens a screen when the window is asked to close.
    class OpeningGame : public RecordingGame {
    public:
        OpeningGame(std::vector<std::string>& calls, std::function<void()> open)
            : RecordingGame(calls), mOpen(std::move(open)) {}
        void OnCloseRequest() override { mOpen(); }

    private:
        std::function<void()> mOpen;
    };

    // Opens the next screen when the news that a screen has gone is handed
    // out, as the screen script does when the screen it waited on closes.
    class OpeningHandler : public TMessageHandler {
    public:
        explicit OpeningHandler(HeldInputTest& test) : mTest(test) {}
        bool HandleMessage(TMessage* message) override {
            if (message->GetType() != TMessage::kModalClosed || mTest.openAfter.IsEmpty() ||
                message->GetName() != mTest.openAfter)
                return false;
            mTest.openAfter = TString();
            mTest.opened = mTest.Open("second");
            return true;
        }

    private:
        HeldInputTest& mTest;
    };
    // The next screen opens once the news that this one has gone is handed
    // out.
    void OpenSecondAfter(const TWindow* screen) { openAfter = screen->GetIdString(); }

    std::string keys;
    // The screen whose news opens the next, and the screen it opened.
    TString openAfter;
    TWindow* opened = nullptr;
    int mSaves = 0;
};

// A key pressed on a screen while a slow save holds the input, and a
// timer that replaces the screen before the save is in: the held key
// stays with its screen. Where the screen still stands it gets the key
// once the hold ends; where another has taken its place the key is
// dropped with a line, and the next screen gets only what is pressed on
// it.
TEST_F(HeldInputTest, AHeldKeyActsOnlyOnTheScreenItWasPressedOn) {
    enum Change {
        kStands,
        kTimer,
        kAsTheHoldBegins,
        kUncoveredAsTheHoldBegins,
        kIdlePassOpens,
        kIdlePassClick,
        kPointerMoveOpens,
        kEventOpens
    };
    const struct {
        const char* what;
        Change change;
        const char* keys;
        const char* line;
    } cases[] = {
        {"the screen stands through the hold", kStands, "first:X first:Y ", nullptr},
        {"a timer replaces the screen during the hold", kTimer, "second:Y ",
         "1 held clicks and keys were made on first, which is no longer on top (second is): "
         "they are dropped"},
        // The step that began the hold closed its screen (a name confirmed
        // with Enter opens the intro): a key pressed again at once was
        // meant for the screen the player saw, not the next one.
        {"the screen is replaced as the hold begins", kAsTheHoldBegins, "second:Y ",
         "1 held clicks and keys came on second, which opened during the hold without an event "
         "of its own: they are dropped"},
        // The options' OK closes them as the hold begins: the screen below,
        // which the player had seen, takes the key once the saves are in.
        {"the screen closes as the hold begins", kUncoveredAsTheHoldBegins, "under:X under:Y ",
         nullptr},
        // The screen script opens the next screen a pass after the step
        // that began the hold (the register screen closed, then the intro):
        // a key pressed on it then was meant for the screen before.
        {"an idle pass opens the next screen", kIdlePassOpens, "second:Y ",
         "1 held clicks and keys came on second, which opened during the hold without an event "
         "of its own: they are dropped"},
        // A click there is aimed at what the picture shows: the intro's
        // Skip.
        {"a click on the screen an idle pass opened", kIdlePassClick, "second:click second:Y ",
         nullptr},
        // The same while the pointer moves: the register screen's news of
        // its closing is handed out in a pass that carried a pointer move,
        // and the intro opens there. The move is no act that opens a
        // screen: the key was meant for the screen before.
        {"a pointer move's pass opens the next screen", kPointerMoveOpens, "second:Y ",
         "1 held clicks and keys came on second, which opened during the hold without an event "
         "of its own: they are dropped"},
        // A question opened by an event later in the hold (a close
        // request): the key pressed on it is its own.
        {"an event opens a screen later in the hold", kEventOpens, "second:X second:Y ", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        keys.clear();
        const size_t logFrom = support::ReadLogText().size();
        int step = 0;
        TWindow* second = nullptr;
        KeyScreen* first = nullptr;
        std::unique_ptr<OpeningGame> opener;
        bool keyed = false;
        bool timed = false;
        bool moved = false;
        const int result = Run([&] {
            switch (step) {
            case 0: {
                Open("under");
                first = Open("first");
                HoldOnASlowSave();
                if (c.change == kAsTheHoldBegins || c.change == kUncoveredAsTheHoldBegins)
                    mApplication->GetWindowManager()->PopModal();
                if (c.change == kAsTheHoldBegins)
                    second = Open("second");
                if (c.change != kIdlePassOpens && c.change != kIdlePassClick &&
                    c.change != kPointerMoveOpens && c.change != kEventOpens)
                    mWindow->Inject(platform::kWmKeyDown, 'X');
                ++step;
                return true;
            }
            case 1:
                // The pump waits only once the key has been taken: the timer
                // that replaces the screen starts after the key was held.
                if (c.change == kTimer && !timed) {
                    timed = true;
                    first->AddTask(new RealTimer(30, [&] {
                        TWindowManager* manager = mApplication->GetWindowManager();
                        manager->PopModal();
                        second = Open("second");
                    }));
                    return true;
                }
                if ((c.change == kIdlePassOpens || c.change == kIdlePassClick) && !second) {
                    second = Open("second");
                    return true;
                }
                if (c.change == kPointerMoveOpens && !moved) {
                    // A timer closes the screen in the idle pass to come,
                    // while the pointer moves: the move waits in the queue,
                    // and the news that the screen has gone goes out in
                    // its pass.
                    moved = true;
                    OpenSecondAfter(first);
                    first->AddTask(
                        new RealTimer(0, [&] { mApplication->GetWindowManager()->PopModal(); }));
                    mWindow->Inject(platform::kWmMouseMove, 0, 200 | (200 << 16));
                    return true;
                }
                if (c.change == kEventOpens && !opener) {
                    opener = std::make_unique<OpeningGame>(log, [&] { second = Open("second"); });
                    gCurrentGame = opener.get();
                    mWindow->Inject(platform::kWmClose, 0);
                    return true;
                }
                if ((c.change == kIdlePassOpens || c.change == kIdlePassClick ||
                     c.change == kPointerMoveOpens || c.change == kEventOpens) &&
                    !keyed) {
                    // The key or click once the screen stands.
                    if (c.change == kPointerMoveOpens)
                        second = opened;
                    if (!second || Top() != second)
                        return true;
                    keyed = true;
                    if (c.change == kIdlePassClick)
                        mWindow->Inject(platform::kWmLButtonDown, 0, 100 | (100 << 16));
                    else
                        mWindow->Inject(platform::kWmKeyDown, 'X');
                    return true;
                }
                // The key came while the input was held: no screen has it,
                // but the question a close request opened, which takes the
                // player's answer at once.
                EXPECT_EQ(keys, c.change == kEventOpens && keyed ? "second:X " : "");
                if (c.change != kStands && c.change != kUncoveredAsTheHoldBegins && Top() != second)
                    return true;
                EXPECT_TRUE(gGameSettings->IsHoldingInput()) << "the gate holds the save";
                LetTheSaveThrough();
                ++step;
                return true;
            case 2:
                if (gGameSettings->IsHoldingInput())
                    return true;
                mWindow->Inject(platform::kWmKeyDown, 'Y');
                ++step;
                return true;
            default:
                // Done once the key pressed after the hold has been taken.
                return keys.find(":Y") == std::string::npos;
            }
        });
        gCurrentGame = nullptr;
        openAfter = TString();
        opened = nullptr;
        EXPECT_EQ(result, 0);
        EXPECT_EQ(keys, c.keys);
        const std::string said = support::ReadLogText().substr(logFrom);
        if (c.line) {
            EXPECT_NE(said.find(c.line), std::string::npos) << said;
        }
        EXPECT_EQ(said.find("held clicks and keys") == std::string::npos, c.line == nullptr)
            << said;
        // The next case starts on a bare stack.
        while (mApplication->GetWindowManager()->GetModalDepth() > 1)
            mApplication->GetWindowManager()->PopModal();
    }
}

// A screen closes over another and its last frame stays on the display
// until what comes next is decided: the player sees the closed screen,
// and a click or key made then was aimed at it. It goes nowhere, whether
// the screen below shows again or the next screen opens, and whether or
// not a save holds the input too; what comes after it waits behind it and
// then acts as ever. Once the frame's time is up the screen below shows,
// and takes what is made on it. The frame's time stands still here (a
// hand-moved clock), so that a busy machine cannot end it first.
TEST_F(HeldInputTest, AClickOrKeyMadeOnTheKeptLastFrameGoesNowhere) {
    enum Next { kBelowShows, kNextOpens, kDuringASave, kFrameTimeUp };
    const std::string dropped = "1 clicks and keys were made while the last frame of first, "
                                "which had closed, stayed on the screen: they are dropped";
    const struct {
        const char* what;
        Next next;
        bool click;
        const char* keys;
        bool droppedLine;
    } cases[] = {
        {"a key, then the screen below shows", kBelowShows, false, "under:Y ", true},
        {"a click, then the screen below shows", kBelowShows, true, "under:Y ", true},
        {"a key, then the next screen opens", kNextOpens, false, "second:Y ", true},
        {"a click, then the next screen opens", kNextOpens, true, "second:Y ", true},
        {"a key while a save holds the input", kDuringASave, false, "under:Y ", true},
        {"a click while a save holds the input", kDuringASave, true, "under:Y ", true},
        {"a key once the frame's time is up", kFrameTimeUp, false, "under:X under:Y ", false},
    };
    platform::ManualTimeSource clock(5000);
    platform::ScopedTimeSource scope(clock);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        keys.clear();
        const size_t logFrom = support::ReadLogText().size();
        TWindowManager* manager = mApplication->GetWindowManager();
        int step = 0;
        KeyScreen* first = nullptr;
        const int result = Run([&] {
            switch (step) {
            case 0:
                Open("under");
                first = Open("first");
                ++step;
                return true;
            case 1:
                // A timer closes the screen in the idle pass to come; the
                // click or key is already in the queue then, and comes in
                // the pass after it.
                if (c.next == kDuringASave)
                    HoldOnASlowSave();
                if (c.next == kNextOpens)
                    OpenSecondAfter(first);
                first->AddTask(new RealTimer(0, [&] {
                    manager->PopModal();
                    EXPECT_TRUE(manager->IsHoldingFrame());
                    if (c.next == kFrameTimeUp)
                        clock.Advance(TWindowManager::kHoldLimitMs);
                }));
                if (c.click)
                    mWindow->Inject(platform::kWmLButtonDown, 0, 100 | (100 << 16));
                else
                    mWindow->Inject(platform::kWmKeyDown, 'X');
                ++step;
                return true;
            case 2:
                // What was made on the kept frame has gone nowhere yet.
                EXPECT_EQ(keys, c.next == kFrameTimeUp ? "under:X " : "");
                if (c.next == kNextOpens && (!opened || Top() != opened))
                    return true;
                if (c.next == kDuringASave) {
                    EXPECT_TRUE(gGameSettings->IsHoldingInput()) << "the gate holds the save";
                    LetTheSaveThrough();
                }
                ++step;
                return true;
            case 3:
                if (manager->IsHoldingFrame() ||
                    (c.next == kDuringASave && gGameSettings->IsHoldingInput()))
                    return true;
                mWindow->Inject(platform::kWmKeyDown, 'Y');
                ++step;
                return true;
            default:
                return keys.find(":Y") == std::string::npos;
            }
        });
        openAfter = TString();
        opened = nullptr;
        EXPECT_EQ(result, 0);
        EXPECT_EQ(keys, c.keys);
        const std::string said = support::ReadLogText().substr(logFrom);
        EXPECT_EQ(said.find(dropped) != std::string::npos, c.droppedLine) << said;
        while (manager->GetModalDepth() > 1)
            manager->PopModal();
    }
}

// A signal that comes as the hold ends, with keys held: the game ends at
// once through its orderly quit (the game is told), and none of the held
// keys acts first.
TEST_F(HeldInputTest, ASignalEndsTheGameBeforeAnyHeldKey) {
    RecordingGame game(log);
    gCurrentGame = &game;
    int step = 0;
    const int result = Run([&] {
        switch (step) {
        case 0:
            Open("board");
            HoldOnASlowSave();
            for (char key : std::string("ABCDE"))
                mWindow->Inject(platform::kWmKeyDown, static_cast<uintptr_t>(key));
            ++step;
            return true;
        case 1:
            // The pump goes idle only once it has handed on every key.
            EXPECT_TRUE(gGameSettings->IsHoldingInput());
            LetTheSaveThrough();
            raise(SIGTERM);
            ++step;
            return true;
        default:
            ADD_FAILURE() << "the game went on after the signal; keys: " << keys;
            return false;
        }
    });
    gCurrentGame = nullptr;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(keys, "") << "a held key acted before the quit";
    EXPECT_EQ(log, std::vector<std::string>{"quit"}) << "the orderly quit";
    const std::string text = support::ReadLogText();
    EXPECT_NE(text.find("Quit requested by a signal"), std::string::npos) << text;
    EXPECT_NE(text.find("The game quits: 5 held clicks and keys are dropped"), std::string::npos)
        << text;
}

// A disk that holds the saves' sync while the player asks to quit: the
// question a close request opens takes the answer at once, whatever the
// hold (the quit's Yes must not wait for the disk), the screen says that
// the game waits for the disk once the hold has lasted, and the quit taken
// while the saves wait gets a signal's bounds: here the disk takes them
// 300 ms into the shut down, on the real clock, and the game ends in order.
TEST_F(HeldInputTest, TheQuitQuestionsAnswerIsTakenWhileTheDiskHoldsTheSaves) {
    OpeningGame opener(log, [this] { Open("question"); });
    gCurrentGame = &opener;
    int step = 0;
    std::chrono::steady_clock::time_point held;
    std::thread disk;
    const int result = Run([&] {
        // An answer that never comes: the save goes through, so that the
        // shut down does not wait on the gate.
        if (step > 0 && step < 3 &&
            std::chrono::steady_clock::now() - held > std::chrono::seconds(20)) {
            ADD_FAILURE() << "the answer was not taken within 20 s; keys: " << keys;
            support::gSyncGate.Open();
            step = 4;
            return false;
        }
        switch (step) {
        case 0:
            Open("board");
            HoldOnASlowSave();
            held = std::chrono::steady_clock::now();
            mWindow->Inject(platform::kWmClose, 0);
            ++step;
            return true;
        case 1:
            if (!Top() || Top()->GetName() != "question")
                return true;
            mWindow->Inject(platform::kWmKeyDown, 'Y');
            ++step;
            return true;
        case 2:
            if (keys.empty() ||
                std::chrono::steady_clock::now() - held < std::chrono::milliseconds(1100))
                return true;
            EXPECT_EQ(keys, "question:Y ") << "the answer is taken during the hold";
            EXPECT_TRUE(gGameSettings->IsHoldingInput()) << "the gate holds the save";
            EXPECT_NE(vlkDiskWaitNotice::Find(), nullptr) << "the screen says the game waits";
            // The player's quit, its saves still waiting; the disk takes
            // them a while into the shut down.
            disk = std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                support::gSyncGate.Open();
            });
            ++step;
            return false;
        default:
            return false;
        }
    });
    if (disk.joinable())
        disk.join();
    gCurrentGame = nullptr;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(step, 3);
    const std::string text = support::ReadLogText();
    EXPECT_NE(text.find(std::string("Shown on the screen: ") + vlkDiskWaitNotice::kText),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("The game quits while saves wait for the disk"), std::string::npos) << text;
    EXPECT_EQ(TPrefsDB(true).GetInt("heldTest", -1, -1), mSaves) << "the save is in the file";
    EXPECT_EQ(vlkDiskWaitNotice::Find(), nullptr) << "the notice goes with the run";
}

// Another program holds the save file for writing (its lock never goes)
// while the player saves, then quits: the orderly quit ends with 1 and
// says on standard error that saves were not written, as a signal's forced
// end does. With the file free the same run ends with 0, silent.
TEST_F(HeldInputTest, AnOrderlyQuitThatCouldNotWriteItsSavesEndsWithOne) {
    const struct {
        const char* what;
        bool locked;
        int status;
    } cases[] = {
        {"the file is free", false, 0},
        {"another program holds it to the end", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        support::gSqliteFaults.writeLocked = c.locked;
        testing::internal::CaptureStderr();
        const int result = Run([&] {
            gGameSettings->GetPrefs()->SetInt("lostTest", ++mSaves, -1, true);
            return false;
        });
        const std::string said = testing::internal::GetCapturedStderr();
        support::gSqliteFaults.writeLocked = false;
        EXPECT_EQ(result, c.status);
        EXPECT_EQ(said.find("Some saves of this run could not be written") != std::string::npos,
                  c.locked)
            << said;
        EXPECT_EQ(TPrefsDB(true).GetInt("lostTest", -1, -1) == mSaves, !c.locked);
    }
}

TEST(GameStartup, GameMain_WithoutAnApplicationReturns) {
    EXPECT_EQ(GameMain(nullptr, ""), 0);
}

} // namespace
