// The whole game from the build's assets with an empty profile, run by
// GameMain on the null window under a hand clock, and played as a person
// plays it: clicks at the drawn buttons and keys. A new player registers,
// the intro plays once, and every button of the main menu reaches its screen
// and comes back; a quick-play level opens, pause's buttons do their work
// and Main menu ends the game; the quest opens on its map, the first node
// leads through the loading screen to its level and pause offers the medals.
// On a game that also draws (a display kept in memory), a player with
// perfect memory wins each quick-play mode's easy level (the score card,
// Continue, the next level, the menu) and the quest's first node (back to
// the map, the next node open in the profile). The log holds no Lua error
// and no missing file.

#include "game/startup/ShippedGameFixture.h"

#include "framework/core/prefs/TPrefsDB.h"
#include "framework/core/settings/TSettings.h"
#include "framework/graphics/TRenderer.h"
#include "framework/graphics/display/TDisplaySetup.h"
#include "framework/graphics/text/TTextLayout.h"
#include "framework/host/TGameState.h"
#include "framework/host/TGameStateHandler.h"
#include "framework/sound/manager/TSoundManager.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/widgets/TButton.h"
#include "framework/ui/widgets/TText.h"
#include "framework/ui/widgets/TTextEdit.h"
#include "game/board/clsTile.h"
#include "game/board/wndCorvalo.h"
#include "game/data/GameIds.h"
#include "game/data/LevelRecords.h"
#include "game/levels/LevelServices.h"
#include "game/progress/clsMetamap.h"
#include "game/progress/dtGameSettings.h"
#include "game/screens/clsAnimWindow.h"
#include "game/screens/wndMessagePopup.h"
#include "game/state/dtUserState.h"
#include "platform/graphics/gl/GlGraphicsSystem.h"
#include "platform/graphics/null/NullDevice.h"
#include "platform/graphics/null/NullGraphicsSystem.h"
#include "platform/process/AddressSanitizer.h"
#include "platform/time/manual/ManualTimeSource.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/WindowMessage.h"
#include "platform/window/sdl/SdlWindow.h"
#include "velk/GameStartup.h"
#include "velk/cutscene/vlkCutsceneTextSequence.h"
#include "velk/game/GameTuning.h"
#include "velk/globals/GameGlobals.h"
#include "velk/settings/vlkGameSettings.h"

#include "game/support/GameDataFixture.h"
#include "support/BoardTraceReader.h"
#include "support/DriverLeaks.h"
#include "support/ScreenLog.h"
#include "support/SqliteFaults.h"
#include "support/StoredQuestMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The game time within which what a step does leads to what it should: far
// more than any screen's curtain, fade or slide takes.
constexpr uint32_t kAnswerMs = 30000;
// The whole flow's budget of idle waits: far more than it takes.
constexpr int kWaitLimit = 60000;

// One thing the player does and what it leads to. Input to a screen (a
// click, a key, typing) is given once the screen on top takes clicks (see
// TopTakesClicks), and given once: what does not come of it within limitMs
// of game time is the game's fault, and the flow fails there. What reaches the game another
// way (a close request, a host's request, a setting, nothing at all) is
// done at once.
struct Step {
    enum Reach { kScreenInput, kAtOnce };
    std::string what;
    std::function<void()> act;
    std::function<bool()> done;
    uint32_t limitMs = kAnswerMs;
    Reach reach = kScreenInput;
};

// A step whose action reaches the game other than as input to a screen.
Step AtOnce(std::string what, std::function<void()> act, std::function<bool()> done,
            uint32_t limitMs = kAnswerMs) {
    return {std::move(what), std::move(act), std::move(done), limitMs, Step::kAtOnce};
}
// A step that does nothing and waits for what comes by itself.
Step Await(std::string what, std::function<bool()> done, uint32_t limitMs = kAnswerMs) {
    return AtOnce(
        std::move(what), [] {}, std::move(done), limitMs);
}

class GameFlowTest : public ShippedGameFixture {
protected:
    void SetUp() override {
        ShippedGameFixture::SetUp();
        UseBuildAssets(Assets::kLinked);
        // As the program's entry sets the game up: its data tables, the
        // settings object with the player's progress, the board's tiles.
        InstallGameSettings();
        clsTile::InstallAsBoardTileMaker();
        ApplyStartupRecord(MakeGameStartupRecord());
        if (Draws()) {
            // The game draws as on a screen, on a display kept in memory:
            // what finishes once drawn (the particle effects of a won
            // level) finishes here too.
            BuildPlatform()->SetGraphicsBackEnd(MakeGraphics());
            mDrawing = true;
        }
        OpenGameWindow();
    }
    // Whether the game draws; without it nothing is drawn, and an effect
    // that ends in its first drawing after its last particle died never
    // ends.
    virtual bool Draws() const { return false; }
    // What the game draws on when it draws.
    virtual std::unique_ptr<platform::GraphicsSystem> MakeGraphics() {
        return std::make_unique<platform::NullGraphicsSystem>();
    }
    // Called at every pass of the loop while Play runs.
    virtual void EachPass() {}

    // Every pass: the draws the display recorded are dropped (nobody reads
    // them), and once the game stands the window is told it is not the
    // foreground one, so that it draws five frames a second as a window in
    // the background does rather than one a pass: the ticks are the same.
    void KeepDrawingLight() {
        TRenderer* renderer = TRenderer::Get();
        TDisplaySetup* setup = renderer ? renderer->GetDisplaySetup() : nullptr;
        if (auto* device =
                setup ? dynamic_cast<platform::NullDevice*>(setup->GetDevice().get()) : nullptr)
            device->ClearDraws();
        if (Top())
            mWindow->SetForegroundAnswer(mFrontRate);
    }
    // Whether the game draws at the rate of a window in front (a frame in
    // every pass that one is due) rather than five a second.
    bool mFrontRate = false;

    TWindowManager* Manager() const { return mApplication->GetWindowManager(); }
    TWindow* Top() const { return Manager()->GetTopModal(); }
    std::string TopName() const {
        TWindow* top = Top();
        return top ? top->GetName().ToStd() : "(none)";
    }
    TWindow* Find(const char* name) const {
        TWindow* top = Top();
        return top ? top->FindChild(TString(name), int32_t{-1}) : nullptr;
    }
    // The named button stands on top and is turned on.
    bool ToggledOn(const char* name) const {
        TWindow* window = Find(name);
        return window && window->IsKindOf(TButton::GetClassId()) &&
               static_cast<TButton*>(window)->GetToggleState();
    }
    // The first window of the class in the tree, or null.
    static TWindow* OfClass(TWindow* root, const std::string& kind) {
        if (!root)
            return nullptr;
        if (kind == root->GetClassName())
            return root;
        for (TWindow* child : root->GetChildren())
            if (TWindow* found = OfClass(child, kind))
                return found;
        return nullptr;
    }
    // The outermost window of the screens standing.
    TWindow* Root() const {
        TWindow* root = Top();
        while (root && root->GetParent())
            root = root->GetParent();
        return root;
    }
    // The screen SCRIPT stands on top, made of a window of class KIND.
    bool Shows(const std::string& script, const std::string& kind) const {
        return TopName() == script && (kind.empty() || OfClass(Top(), kind) != nullptr);
    }
    // The main menu stands in the screen with nothing over it and takes
    // clicks (its curtains are open).
    bool MenuReady() const {
        TWindow* top = Top();
        if (!top || top->GetParent())
            return false;
        TWindow* menu = top->FindChild(TString("mainmenu"), int32_t{1});
        TWindow* blocker = menu ? menu->FindChild(TString("btnBlocker"), int32_t{1}) : nullptr;
        return blocker && !blocker->IsVisible();
    }

    // Input as the player gives it, one message per pass of the loop.
    void ClickOn(const char* name) {
        TWindow* window = Find(name);
        if (!window) {
            mProblems.push_back(std::string("no ") + name + " on " + TopName());
            return;
        }
        const TRect rect = window->GetScreenRect();
        ClickAt((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    // ATDOWN, where given, runs as the button goes down.
    // `met` runs once the game has taken the button down, before it goes
    // up: the game runs a frame between a pass that puts the button down
    // and its taking it, so the board that pass sees may not be the one
    // the button meets; the next pass sees that one.
    void ClickAt(int x, int y, std::function<void()> met = {}) {
        const intptr_t at = platform::MakeLParam(x, y);
        mInput.push_back([this, x, y, at] {
            mWindow->SetPointerPosition(x, y, true);
            mWindow->Inject(platform::kWmMouseMove, 0, at);
        });
        mInput.push_back(
            [this, at] { mWindow->Inject(platform::kWmLButtonDown, platform::kMkLButton, at); });
        mInput.push_back([this, at, met] {
            if (met)
                met();
            mWindow->Inject(platform::kWmLButtonUp, 0, at);
        });
    }
    void Key(uint32_t key, char character = 0) {
        mInput.push_back([this, key, character] {
            mWindow->Inject(platform::kWmKeyDown, key);
            if (character)
                mWindow->Inject(platform::kWmChar, static_cast<uintptr_t>(character));
            mWindow->Inject(platform::kWmKeyUp, key);
        });
    }
    void Type(const std::string& text) {
        for (char c : text)
            mInput.push_back(
                [this, c] { mWindow->Inject(platform::kWmChar, static_cast<uintptr_t>(c)); });
    }

    // Whether the screen on top takes clicks: its input blocker, where it
    // has one, is hidden, no part of it still slides into place (the score
    // card over the board), and the log says that its curtain, fade or
    // slide has ended, where it is a screen that says so.
    bool TopTakesClicks() const {
        TWindow* blocker = Find("btnBlocker");
        if ((blocker && blocker->IsVisible()) || Manager()->mInputBlocked || Sliding(Top()))
            return false;
        return support::TopScreenSettled(LogSoFar());
    }
    // The screen on top as the log names it ("mainmenu" for the menu).
    std::string TopScreen() const { return support::TopScreenInLog(LogSoFar()); }
    static bool Sliding(TWindow* window) {
        if (!window)
            return false;
        if (auto* part = dynamic_cast<clsAnimWindow*>(window); part && part->IsMoving())
            return true;
        for (TWindow* child : window->GetChildren())
            if (Sliding(child))
                return true;
        return false;
    }

    // Plays the steps, then asks to close and answers Yes. True when every
    // step came to what it leads to.
    bool Play(std::vector<Step> steps) {
        steps.push_back(AtOnce(
            "the close question", [this] { mWindow->Inject(platform::kWmClose); },
            [this] { return TopName() == "scripts/quit_verify.lua"; }));
        steps.push_back({"Yes ends the game", [this] { Key(platform::kVkReturn, '\r'); },
                         [] { return false; }});
        platform::ManualTimeSource clock(5000);
        platform::ScopedTimeSource scope(clock);
        mClock = &clock;
        size_t next = 0;
        // The step's action was done, at actedAt, on the screen named.
        bool acted = false;
        uint32_t stepFrom = clock.NowMs(), actedAt = 0;
        std::string actedOn;
        int waits = 0;
        const auto stop = [&] {
            mWindow->Inject(platform::kWmQuit);
            next = steps.size();
        };
        const auto fail = [&](const std::string& problem) {
            mProblems.push_back(problem);
            stop();
        };
        mWindow->SetWaitHook([&](uint32_t timeout) {
            if (mDrawing)
                KeepDrawingLight();
            EachPass();
            // The disk's time is not the game's: while the game holds its
            // input for the saves to reach the disk, the hand clock stands
            // and the pass gives the writing thread a moment of real time.
            if (gGameSettings && gGameSettings->IsHoldingInput())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            else
                clock.Advance(std::clamp<uint32_t>(timeout, 1, 16));
            const uint32_t now = clock.NowMs();
            if (++waits > kWaitLimit) {
                mProblems.push_back("the flow ran out of time at: " + steps[next].what);
                mWindow->Inject(platform::kWmQuit);
                return;
            }
            // The screens opened over the main screen, in turn.
            if (Top() && Top()->GetParent() && (mScreens.empty() || mScreens.back() != TopName()))
                mScreens.push_back(TopName());
            if (!mInput.empty()) {
                mInput.front()();
                mInput.pop_front();
                return;
            }
            if (next >= steps.size())
                return;
            if (!mProblems.empty())
                return stop();
            const Step& step = steps[next];
            if (acted && step.done()) {
                mReached.push_back(step.what);
                ++next;
                acted = false;
                stepFrom = now;
                return;
            }
            if (acted) {
                if (now - actedAt < step.limitMs)
                    return;
                if (step.reach == Step::kAtOnce)
                    return fail("nothing came of: " + step.what + " in " +
                                std::to_string(now - actedAt) +
                                " ms of game time (top: " + TopScreen() + ")");
                return fail("one click on " + step.what + " got no answer from the screen " +
                            actedOn + " (which took clicks then) in " +
                            std::to_string(now - actedAt) +
                            " ms of game time (top now: " + TopScreen() + ")");
            }
            if (step.reach == Step::kScreenInput && !TopTakesClicks()) {
                if (now - stepFrom >= step.limitMs)
                    fail("the screen " + TopScreen() + " took no clicks in " +
                         std::to_string(now - stepFrom) + " ms of game time, for: " + step.what);
                return;
            }
            acted = true;
            actedAt = now;
            actedOn = TopScreen();
            step.act();
        });
        const int code = GameMain(mApplication, "");
        mWindow->SetWaitHook(nullptr);
        mClock = nullptr;
        EXPECT_EQ(code, 0);
        mLog = ReadFile((UserFolder() / "logfile.txt").string());
        // Between two screens only the curtain shows, never the menu under
        // them (a game that draws says in its log what each frame shows).
        if (mDrawing) {
            EXPECT_EQ(support::MenuFramesBetweenScreens(mLog), "") << ScreenLinesOfLog();
        }
        return mProblems.empty() && next + 1 >= steps.size();
    }

    // The log's lines about screens, in turn, for a report.
    std::string ScreenLinesOfLog() const {
        std::string text = "the log's screens:";
        for (const std::string& line : support::ScreenLines(mLog))
            text += "\n  " + line;
        return text;
    }
    // The log's lines that tell of a fault.
    std::string LogFaults() const {
        std::istringstream lines(mLog);
        std::string line, faults;
        while (std::getline(lines, line)) {
            std::string lower = line;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (lower.find("lua error") != std::string::npos ||
                lower.find("missing") != std::string::npos ||
                lower.find("not found") != std::string::npos ||
                lower.find("cannot open") != std::string::npos)
                faults += line + "\n";
        }
        return faults;
    }
    std::string Report() const {
        std::string text = "reached:";
        for (const std::string& step : mReached)
            text += "\n  " + step;
        text += "\nscreens:";
        for (const std::string& screen : mScreens)
            text += " " + screen;
        for (const std::string& problem : mProblems)
            text += "\nproblem: " + problem;
        return text;
    }

    // A menu button: its screen of that class opens, and the way back
    // leads to the menu again.
    void MenuButton(std::vector<Step>& steps, const char* button, const std::string& script,
                    const std::string& kind, std::function<void()> back) {
        steps.push_back({std::string("menu ") + button + " opens " + script,
                         [this, button] { ClickOn(button); },
                         [this, script, kind] { return Shows(script, kind); }});
        steps.push_back({"back from " + script, std::move(back), [this] { return MenuReady(); }});
    }
    std::function<void()> Click(const char* name) {
        return [this, name] { ClickOn(name); };
    }
    // Pause's Main menu: the question; Yes on it: the menu again.
    void MainMenuYes(std::vector<Step>& steps, const std::string& what) {
        steps.push_back({what + ": the question", Click("btnMainMenu"),
                         [this] { return TopName() == "scripts/confirm.lua" && Find("btnYes"); }});
        steps.push_back({what, Click("btnYes"), [this] { return MenuReady(); }});
    }
    // An empty profile: the register screen; a name, the girl, OK; the
    // intro, which Skip ends at the menu.
    void FirstStart(std::vector<Step>& steps) {
        steps.push_back(Await("the register screen",
                              [this] { return Shows("scripts/register.lua", "wndRegisterUser"); }));
        // The name is typed in three goes: before the girl is picked,
        // after it, and after a press on the field itself, as a player
        // who picks the avatar halfway through the name types it.
        steps.push_back({"a name and the girl",
                         [this] {
                             Type("A");
                             ClickOn("btnAvatar_girl");
                             Type("n");
                             ClickOn("edtName");
                             Type("a");
                         },
                         [this] {
                             // The avatars are one radio group: the girl
                             // turned on turns the boy off. The step waits
                             // for the whole name in the field.
                             TWindow* field = Find("edtName");
                             if (!ToggledOn("btnAvatar_girl") || !field ||
                                 !field->IsKindOf(TTextEdit::GetClassId()) ||
                                 static_cast<TTextEdit*>(field)->GetText().ToStd() != "Ana")
                                 return false;
                             if (ToggledOn("btnAvatar_boy"))
                                 mProblems.push_back("the boy stays chosen beside the girl");
                             CheckRegisterLayout();
                             return Find("btnOk") != nullptr;
                         }});
        steps.push_back({"OK plays the intro", Click("btnOk"),
                         [this] { return Shows("scripts/cutscene.lua", "wndCutscene"); }});
        steps.push_back({"Space goes on in the intro", Press(platform::kVkSpace, ' '),
                         [this] { return TopName() == "scripts/cutscene.lua"; }});
        // The menu takes clicks once the log says so: the line waits for the
        // new player's saves to reach the file, which on a busy machine is
        // some passes after the curtains open. A close request or a host's
        // request made before then would open its screen straight over the
        // intro's end.
        steps.push_back({"Skip ends the intro at the menu", Click("btnSkip"),
                         [this] { return MenuReady() && TopTakesClicks(); }});
    }
    // The quest from the menu: the map (its first visit tells what the
    // quest is), node 1, the loading screen, the level and its
    // instructions, closed with OK.
    void QuestNodeOne(std::vector<Step>& steps) {
        steps.push_back({"menu Quest: the map's first visit tells what the quest is",
                         Click("btnQuest"),
                         [this] { return Shows("scripts/quest_panel.lua", "wndQuestPanel"); }});
        steps.push_back({"Continue: the map", Click("btnContinue"), [this] { return MapReady(); }});
        steps.push_back({"node 1 leads to its level",
                         [this] {
                             TWindow* node = Find("mbtn_1");
                             TWindow* button =
                                 node ? node->FindChild(TString("btnMetamap"), int32_t{1})
                                      : nullptr;
                             if (!button)
                                 return mProblems.push_back("no node 1");
                             ClickAtCentre(button);
                         },
                         [this] { return Shows("scripts/game.lua", "wndCorvalo"); }});
        // The board draws its curtains over its own windows: the pause
        // button is one of them, so the opening curtains cover it.
        steps.push_back(Await("the pause button under the board's curtains", [this] {
            TWindow* board = OfClass(Root(), "wndCorvalo");
            if (!board)
                return false;
            if (!board->FindChild(TString("btnPause"), int32_t{-1}))
                mProblems.push_back("the pause button stands outside the board, over its curtains");
            return true;
        }));
        // The level waits for them: its opening banner does not stand
        // half drawn behind them.
        steps.push_back(Await("the mode's instructions, the banner not yet begun", [this] {
            if (!Shows("scripts/instruction_level.lua", "wndInstructionLevel"))
                return false;
            auto* board = static_cast<wndCorvalo*>(OfClass(Root(), "wndCorvalo"));
            if (!board)
                mProblems.push_back("no board under the instructions");
            else if (board->GetCountdown() && board->GetCountdown()->IsPlaying())
                mProblems.push_back("the banner plays behind the instructions");
            return true;
        }));
        steps.push_back({"OK: the board", Click("btnOk"), [this] { return BoardReady(); }});
    }
    // Quick play from the menu: a mode's easy board through the loading
    // screen.
    void QuickPlayEasy(std::vector<Step>& steps, const char* panelName, bool lookAtTip = false) {
        steps.push_back({"menu Quick play", Click("btnQuickPlay"),
                         [this] { return Shows("scripts/quickplay.lua", "wndQuickPlay"); }});
        if (lookAtTip)
            steps.push_back({std::string("the tip over ") + panelName + " easy",
                             [this, panelName] { PointAt(Difficulty(panelName, 1)); },
                             [this] { return TipShownClearOfThePanels(); }});
        OpenQuickBoard(steps, panelName, 1);
    }
    // On Quick play: the panel's difficulty (1 easy to 3 hard) opens the
    // board, which takes clicks.
    void OpenQuickBoard(std::vector<Step>& steps, const char* panelName, int difficulty) {
        const std::string what =
            std::string(panelName) + " difficulty " + std::to_string(difficulty);
        steps.push_back({what + " opens the board",
                         [this, panelName, difficulty, what] {
                             TWindow* button = Difficulty(panelName, difficulty);
                             if (!button)
                                 return mProblems.push_back("no " + what);
                             ClickAtCentre(button);
                         },
                         [this] { return Shows("scripts/game.lua", "wndCorvalo"); }});
        steps.push_back(Await("the board takes clicks", [this] { return BoardReady(); }));
    }
    void ClickAtCentre(TWindow* window) {
        const TRect r = window->GetScreenRect();
        ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // The pointer moved onto the window's centre, nothing pressed.
    void PointAt(TWindow* window) {
        if (!window)
            return mProblems.push_back("nothing to point at");
        const TRect r = window->GetScreenRect();
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        mInput.push_back([this, x, y] {
            mWindow->SetPointerPosition(x, y, true);
            mWindow->Inject(platform::kWmMouseMove, 0, platform::MakeLParam(x, y));
        });
    }
    // A quick-play panel's difficulty button (1 easy to 3 hard), or null.
    TWindow* Difficulty(const char* panelName, int d) const {
        TWindow* panel = Find(panelName);
        return panel ? panel->FindChild(TString::Format("btnDifficulty%d", d), int32_t{1})
                     : nullptr;
    }
    static bool Overlap(const TRect& a, const TRect& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    }
    static bool Inside(const TRect& inner, const TRect& outer) {
        return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
               inner.bottom <= outer.bottom;
    }
    // The tip of the difficulty under the pointer shows, with the mode's
    // goal, and covers none of the mode panels (their titles among them)
    // nor Back.
    bool TipShownClearOfThePanels() {
        TWindow* tip = Find("gpxToolTip");
        if (!tip || !tip->IsVisible())
            return false;
        const TRect at = tip->GetScreenRect();
        for (const char* name : {"PanelClassic", "PanelBlitz", "PanelStrategy", "PanelCradleRome",
                                 "PanelJoker", "btnBack"}) {
            TWindow* window = Find(name);
            if (!window)
                mProblems.push_back(std::string("no ") + name + " on quick play");
            else if (Overlap(at, window->GetScreenRect()))
                mProblems.push_back(std::string("the tip covers ") + name);
        }
        TWindow* goal = tip->FindChild(TString("txtGoal"), int32_t{-1});
        if (!goal || !goal->IsKindOf(TText::GetClassId()) ||
            static_cast<TText*>(goal)->GetText().ToStd().empty() ||
            static_cast<TText*>(goal)->GetText().ToStd().rfind("quick_goal", 0) == 0)
            mProblems.push_back("the tip does not say the mode's goal");
        return true;
    }
    // The typed name stands in the middle of its field's height, and OK
    // on the panel.
    void CheckRegisterLayout() {
        TWindow* field = Find("bmpField");
        TWindow* edit = Find("edtName");
        TWindow* panel = Find("bmpPanel");
        TWindow* ok = Find("btnOk");
        if (!field || !edit || !edit->IsKindOf(TText::GetClassId()) || !panel || !ok)
            return mProblems.push_back("the register screen lacks its field, panel or OK");
        const TTextLayout* layout = static_cast<TText*>(edit)->GetLayout();
        if (!layout || layout->GetTextHeight() <= 0)
            return;
        const TRect f = field->GetScreenRect();
        const float middle = static_cast<float>(edit->GetScreenRect().top) +
                             static_cast<float>(layout->GetBoundsTop()) +
                             layout->GetVerticalOffset() +
                             static_cast<float>(layout->GetTextHeight()) / 2.0f;
        if (std::abs(middle - static_cast<float>(f.top + f.bottom) / 2.0f) > 3.0f)
            mProblems.push_back("the typed name stands off the middle of its field (" +
                                std::to_string(middle) + " in " + std::to_string(f.top) + " to " +
                                std::to_string(f.bottom) + ")");
        if (!Inside(ok->GetScreenRect(), panel->GetScreenRect()))
            mProblems.push_back("OK stands off the register panel");
    }
    // Options opened over pause: its panel where the pause panel stands,
    // over a veil across the whole screen.
    bool OptionsOverThePausePanel() {
        if (!Shows("scripts/options.lua", "vlkOptionsDialog"))
            return false;
        TWindow* panel = Find("bmpPanel");
        TWindow* veil = Find("bmpPanelBlack");
        if (!panel || panel->GetScreenRect() != mPausePanel)
            mProblems.push_back("Options stands off the pause panel");
        if (!veil || !veil->IsVisible() || !Inside(TRect(0, 0, 1024, 768), veil->GetScreenRect()))
            mProblems.push_back("no veil under Options");
        return true;
    }
    // How to play at rest (its black cleared, its page shown) over a veil
    // across the whole screen, as Options and the questions stand: what
    // lies behind is dimmed.
    bool InstructionsOverAVeil() {
        if (!Shows("scripts/instructions.lua", "wndInstructions"))
            return false;
        auto* popup = static_cast<wndMessagePopup*>(OfClass(Top(), "wndInstructions"));
        if (popup->GetStep() != wndMessagePopup::kShown)
            return false;
        TWindow* veil = Find("bmpVeil");
        if (!veil || !veil->IsVisible() || !Inside(TRect(0, 0, 1024, 768), veil->GetScreenRect()))
            mProblems.push_back("no veil under How to play");
        return true;
    }
    // Pause stands, its panel at rest: where it stands is kept.
    bool PauseAtRest() {
        if (!PauseOpen())
            return false;
        if (TWindow* panel = Find("movePause"))
            mPausePanel = panel->GetScreenRect();
        return true;
    }
    // The world map stands and takes clicks.
    bool MapReady() const {
        TWindow* blocker = Find("btnBlocker");
        return Shows("scripts/worldmap.lua", "wndMetamap") && blocker && !blocker->IsVisible();
    }
    // The game's log as it stands now.
    std::string LogSoFar() const { return ReadFile((UserFolder() / "logfile.txt").string()); }
    // How often TEXT stands in LOG.
    static size_t Occurrences(const std::string& log, const std::string& text) {
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }
    // The times the screen on top was opened.
    size_t TopOpened(const std::string& log) const {
        return Occurrences(log, "Screen opened: " + TopName() + "\n");
    }
    // The board screen takes clicks (its curtains are open).
    bool BoardReady() const {
        TWindow* blocker = Find("btnBlocker");
        return TopName() == "scripts/game.lua" && blocker && !blocker->IsVisible();
    }
    bool PauseOpen() const { return Shows("scripts/pause.lua", "wndPause"); }
    std::function<void()> Press(uint32_t key, char character) {
        return [this, key, character] { Key(key, character); };
    }

    std::deque<std::function<void()>> mInput;
    std::vector<std::string> mScreens;
    std::vector<std::string> mReached;
    std::vector<std::string> mProblems;
    TRect mPausePanel;
    std::string mLog;
    // The game draws (Draws()).
    bool mDrawing = false;
    // The hand clock while Play runs.
    platform::ManualTimeSource* mClock = nullptr;
};

TEST_F(GameFlowTest, AFreshPlayerReachesEveryScreenAndComesBack) {
    std::vector<Step> steps;
    FirstStart(steps);

    MenuButton(steps, "btnAchievements", "scripts/achievement.lua", "wndAchievements",
               Click("btnBack"));
    MenuButton(steps, "btnCredits", "scripts/credits.lua", "wndCreditsFade", Click("btnBack"));
    steps.push_back({"menu How to play over a veil", Click("btnInstructions"),
                     [this] { return InstructionsOverAVeil(); }});
    steps.push_back({"back from How to play", Click("btnOk"), [this] { return MenuReady(); }});
    MenuButton(steps, "btnOptions", "scripts/options.lua", "vlkOptionsDialog", Click("btnOk"));
    MenuButton(steps, "btnChangePlayer", "scripts/changeplayer.lua", "wndChangePlayer",
               Click("btnCancel"));
    MenuButton(steps, "btnMoreGames", "scripts/xsell.lua", "TXSellWindow", Click("btnBack"));
    // The quit question veils the menu, as the other questions do.
    steps.push_back({"menu Quit asks over a veil", Click("btnQuit"), [this] {
                         if (TopName() != "scripts/quit_verify.lua")
                             return false;
                         TWindow* veil = Find("bmpPanelBlack");
                         if (!veil || !veil->IsVisible() ||
                             !Inside(TRect(0, 0, 1024, 768), veil->GetScreenRect()))
                             mProblems.push_back("no veil under the quit question");
                         return true;
                     }});
    steps.push_back({"No: the menu", Click("btnNo"), [this] { return MenuReady(); }});
    steps.push_back({"Community opens the page through the browser", Click("btnCommunity"), [this] {
                         const std::vector<std::string>& calls = mDesktop->Calls();
                         return std::any_of(calls.begin(), calls.end(), [](const std::string& c) {
                             return c.rfind("OpenUrl", 0) == 0;
                         });
                     }});

    const auto boardReady = [this] { return BoardReady(); };
    const auto pauseOpen = [this] { return PauseOpen(); };
    // The quest's first level; pause offers the medals.
    QuestNodeOne(steps);
    steps.push_back({"quest Pause", Click("btnPause"), pauseOpen});
    steps.push_back({"pause Medals", Click("btnAchievements"),
                     [this] { return Shows("scripts/achievement.lua", "wndAchievements"); }});
    steps.push_back({"back to pause", Click("btnBack"), pauseOpen});
    MainMenuYes(steps, "Main menu, Yes: the menu");
    // Quick play: Classic easy; pause's buttons.
    QuickPlayEasy(steps, "PanelClassic", true);
    steps.push_back({"Pause", Click("btnPause"), pauseOpen});
    steps.push_back({"pause How to play over a veil", Click("btnInstructions"),
                     [this] { return InstructionsOverAVeil(); }});
    steps.push_back({"back to pause", Click("btnOk"), [this] { return PauseAtRest(); }});
    steps.push_back({"pause Options over the pause panel", Click("btnOptions"),
                     [this] { return OptionsOverThePausePanel(); }});
    steps.push_back({"back to pause", Click("btnOk"), pauseOpen});
    steps.push_back({"pause Main menu asks first", Click("btnMainMenu"),
                     [this] { return TopName() == "scripts/confirm.lua"; }});
    steps.push_back({"No keeps the game", Click("btnNo"), pauseOpen});
    steps.push_back({"Resume", Click("btnResume"), boardReady});
    steps.push_back({"Pause again", Click("btnPause"), pauseOpen});
    MainMenuYes(steps, "Main menu, Yes: the game ends at the menu");

    // The intro was the player's first visit only.
    steps.push_back(Await("no second intro", [this] {
        return std::count(mScreens.begin(), mScreens.end(), "scripts/cutscene.lua") == 1;
    }));

    EXPECT_TRUE(Play(steps)) << Report();
    EXPECT_EQ(LogFaults(), "") << Report();
    // Both ways into a level pass the loading screen.
    for (const char* chooser : {"scripts/worldmap.lua", "scripts/quickplay.lua"}) {
        const std::vector<std::string> level = {chooser, "scripts/loading.lua", "scripts/game.lua"};
        EXPECT_NE(std::search(mScreens.begin(), mScreens.end(), level.begin(), level.end()),
                  mScreens.end())
            << chooser << ": " << Report();
    }
}

// A panel over the menu (How to play, Options, the medals, the players,
// the credits, more games, the quit question) leaves the menu as it stood:
// the moment the panel is gone the menu takes clicks, with no curtain to
// wait for, and a click on Quick play then is taken at once.
TEST_F(GameFlowTest, APanelOverTheMenuLeavesItAsItStood) {
    std::vector<Step> steps;
    FirstStart(steps);
    struct Panel {
        const char* button;
        const char* script;
        const char* kind;
        const char* back;
    };
    const Panel panels[] = {
        {"btnInstructions", "scripts/instructions.lua", "wndInstructions", "btnOk"},
        {"btnOptions", "scripts/options.lua", "vlkOptionsDialog", "btnOk"},
        {"btnAchievements", "scripts/achievement.lua", "wndAchievements", "btnBack"},
        {"btnChangePlayer", "scripts/changeplayer.lua", "wndChangePlayer", "btnCancel"},
        {"btnCredits", "scripts/credits.lua", "wndCreditsFade", "btnBack"},
        {"btnMoreGames", "scripts/xsell.lua", "TXSellWindow", "btnBack"},
        {"btnQuit", "scripts/quit_verify.lua", "", "btnNo"},
    };
    for (const Panel& panel : panels) {
        const std::string script = panel.script;
        const std::string kind = panel.kind;
        steps.push_back({std::string("menu ") + panel.button + " opens " + script,
                         Click(panel.button),
                         [this, script, kind] { return Shows(script, kind); }});
        steps.push_back({"back from " + script, Click(panel.back), [this, script] {
                             TWindow* top = Top();
                             if (!top || top->GetParent())
                                 return false;
                             if (!MenuReady())
                                 mProblems.push_back("the menu takes no clicks as " + script +
                                                     " closes");
                             return true;
                         }});
    }
    steps.push_back({"Quick play at once", Click("btnQuickPlay"),
                     [this] { return Shows("scripts/quickplay.lua", "wndQuickPlay"); }});
    steps.push_back({"Back: the menu", Click("btnBack"), [this] { return MenuReady(); }});
    EXPECT_TRUE(Play(steps)) << Report();
    EXPECT_EQ(LogFaults(), "") << Report();
    // The log says that the menu takes clicks again once each panel has
    // closed, before anything else opens (the real-window checks wait on it).
    for (const Panel& panel : panels) {
        const size_t closed = mLog.find(std::string("Screen closed: ") + panel.script);
        ASSERT_NE(closed, std::string::npos) << panel.script;
        const size_t takes = mLog.find("Screen takes clicks: mainmenu", closed);
        EXPECT_LT(takes, mLog.find("Screen opened: ", closed)) << panel.script;
    }
}

// Escape takes the way back of each screen that has one; Enter presses
// the main button.
TEST_F(GameFlowTest, EscapeLeavesEveryScreenAndEnterPressesItsMainButton) {
    std::vector<Step> steps;
    FirstStart(steps);
    const auto escape = Press(platform::kVkEscape, 27);
    const auto enter = Press(platform::kVkReturn, '\r');
    MenuButton(steps, "btnOptions", "scripts/options.lua", "vlkOptionsDialog", escape);
    MenuButton(steps, "btnOptions", "scripts/options.lua", "vlkOptionsDialog", enter);
    MenuButton(steps, "btnQuickPlay", "scripts/quickplay.lua", "wndQuickPlay", escape);
    MenuButton(steps, "btnAchievements", "scripts/achievement.lua", "wndAchievements", escape);
    MenuButton(steps, "btnCredits", "scripts/credits.lua", "wndCreditsFade", escape);
    MenuButton(steps, "btnInstructions", "scripts/instructions.lua", "wndInstructions", escape);
    MenuButton(steps, "btnChangePlayer", "scripts/changeplayer.lua", "wndChangePlayer", escape);
    MenuButton(steps, "btnMoreGames", "scripts/xsell.lua", "TXSellWindow", escape);
    MenuButton(steps, "btnQuit", "scripts/quit_verify.lua", "", escape);
    // The quest map: its first visit's panel, then the map, which Escape
    // leaves too.
    steps.push_back({"menu Quest: the quest panel", Click("btnQuest"),
                     [this] { return Shows("scripts/quest_panel.lua", "wndQuestPanel"); }});
    steps.push_back({"Enter: the map", enter, [this] { return MapReady(); }});
    steps.push_back({"Escape: the menu", escape, [this] { return MenuReady(); }});
    EXPECT_TRUE(Play(steps)) << Report();
    EXPECT_EQ(LogFaults(), "") << Report();
}

// The close question stops a level while it stands (its clock and rows
// would go on behind it); No lets the level go on, or leaves it paused when
// the question came over the pause pop-up.
TEST_F(GameFlowTest, TheCloseQuestionHoldsTheLevel) {
    const auto paused = [] {
        TGameState* states = TGameState::GetInstance();
        return states ? states->GetState(TString("pause")).ToStd() : std::string();
    };
    const auto close = [this] { mWindow->Inject(platform::kWmClose); };
    const auto question = [this] { return TopName() == "scripts/quit_verify.lua"; };
    std::vector<Step> steps;
    FirstStart(steps);
    QuickPlayEasy(steps, "PanelClassic");
    steps.push_back(AtOnce("the close question holds the level", close,
                           [question, paused] { return question() && paused() == "1"; }));
    steps.push_back({"No: the level goes on", Click("btnNo"),
                     [this, paused] { return BoardReady() && paused() == "0"; }});
    steps.push_back({"Pause", Click("btnPause"), [this] { return PauseOpen(); }});
    steps.push_back(AtOnce("the close question over pause", close, question));
    steps.push_back({"No: still paused", Click("btnNo"),
                     [this, paused] { return PauseOpen() && paused() == "1"; }});
    steps.push_back(
        {"Resume", Click("btnResume"), [this, paused] { return BoardReady() && paused() == "0"; }});
    steps.push_back({"Pause again", Click("btnPause"), [this] { return PauseOpen(); }});
    MainMenuYes(steps, "Main menu, Yes: the menu");
    EXPECT_TRUE(Play(steps)) << Report();
    EXPECT_EQ(LogFaults(), "") << Report();
}

// Change player: a player added and deleted again, or another one deleted,
// leaves the one who was playing in play, with their own progress.
// On a disk that holds the saves' writes, the options' OK closes them and
// the game goes on drawing, but the menu says it takes clicks only once
// the volumes are in the file, and a click made before (on Quick play) is
// kept until then: it acts after the saves are in, not before, and is not
// lost.
class GameFlowSlowDiskTest : public GameFlowTest {
protected:
    void SetUp() override {
        // Before the game opens its database, so that its file goes
        // through the gate.
        support::InstallSqliteFaults();
        GameFlowTest::SetUp();
    }
    void TearDown() override {
        support::gSyncGate.Open();
        GameFlowTest::TearDown();
    }
};

TEST_F(GameFlowSlowDiskTest, AClickWhileTheSavesWaitActsOnceTheyAreIn) {
    std::vector<Step> steps;
    FirstStart(steps);
    steps.push_back({"menu Options", Click("btnOptions"),
                     [this] { return Shows("scripts/options.lua", "vlkOptionsDialog"); }});
    steps.push_back(AtOnce(
        "the disk holds the writes", [] { support::gSyncGate.Close(); }, [] { return true; }));
    steps.push_back({"OK closes the options", Click("btnOk"), [this] {
                         TWindow* top = Top();
                         return top && !top->GetParent();
                     }});
    int heldPasses = 0;
    steps.push_back(AtOnce("Quick play while the saves wait", Click("btnQuickPlay"), [&, this] {
        const bool opened = Shows("scripts/quickplay.lua", "wndQuickPlay");
        if (heldPasses < 30) {
            if (!gGameSettings->IsHoldingInput()) {
                mProblems.push_back("the input was not held while the disk held the writes");
                return true;
            }
            if (opened) {
                mProblems.push_back("Quick play opened before the volumes were in the file");
                return true;
            }
            if (++heldPasses == 30)
                support::gSyncGate.Open();
            return false;
        }
        return opened;
    }));
    steps.push_back({"Back: the menu", Click("btnBack"), [this] { return MenuReady(); }});
    EXPECT_TRUE(Play(steps)) << Report();
    EXPECT_EQ(LogFaults(), "") << Report();
    EXPECT_EQ(heldPasses, 30);
    // The menu took clicks once the volumes were in, then the held click
    // opened Quick play.
    const size_t closed = mLog.find("Screen closed: scripts/options.lua");
    ASSERT_NE(closed, std::string::npos);
    const size_t takes = mLog.find("Screen takes clicks: mainmenu", closed);
    ASSERT_NE(takes, std::string::npos) << mLog;
    EXPECT_LT(takes, mLog.find("Screen opened: scripts/quickplay.lua", closed));
}

// A first start on a save file that values outside any player fill (a
// mod's, stored while no player was chosen, with the game's room spent
// too): the register screen makes no player and says what can be done,
// not to delete a player, of whom there is none.
TEST_F(GameFlowTest, AFullSaveFileWithoutPlayersSaysWhatCanBeDone) {
    {
        TPrefsDB db(true);
        const TString value(std::string(65000, 'm').c_str());
        for (int k = 0; db.GetContentBytes() < (int64_t{9} << 20) + 100000; ++k)
            ASSERT_TRUE(db.SetValue(TString::Format("ModFill%d", k), value, -1, false));
        ASSERT_TRUE(db.SetValue("vlkStoreRoomBase", "8388608", -1, false));
        ASSERT_TRUE(db.Commit());
    }
    const std::string expected = "The save file is full: quit the game and move prefsdb.dat aside.";
    std::string shown;
    std::vector<Step> steps;
    steps.push_back(Await("the register screen",
                          [this] { return Shows("scripts/register.lua", "wndRegisterUser"); }));
    steps.push_back({"a name and OK",
                     [this] {
                         Type("Ana");
                         ClickOn("btnOk");
                     },
                     [&, this] {
                         TWindow* message = Find("lblMessage");
                         if (message && message->IsKindOf(TText::GetClassId()))
                             shown = static_cast<TText*>(message)->GetText().ToStd();
                         return !shown.empty();
                     }});
    EXPECT_TRUE(Play(steps)) << Report();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(TPrefsDB(true).GetUserCount(), 0);
}

TEST_F(GameFlowTest, DeletingAPlayerKeepsTheOneWhoPlays) {
    const auto progressAvatar = [] {
        ProgressStore* progress = GetLevelServices().progress;
        dtUserState* user = progress ? progress->GetUserState() : nullptr;
        return user ? user->avatar : -1;
    };
    const auto playing = [] {
        return gGameSettings ? gGameSettings->GetCurrentUserName().ToStd() : std::string();
    };
    const auto changePlayer = [this] {
        return Shows("scripts/changeplayer.lua", "wndChangePlayer") && Find("btnNew");
    };
    std::vector<Step> steps;
    // Ana plays with the girl (avatar 1).
    FirstStart(steps);
    steps.push_back({"menu Change player", Click("btnChangePlayer"), changePlayer});
    // A new player with the boy becomes the chosen one.
    const auto addPlayer = [&](const char* name) {
        steps.push_back({std::string("New player ") + name, Click("btnNew"),
                         [this] { return Shows("scripts/register.lua", "wndRegisterUser"); }});
        steps.push_back(
            {std::string("OK: ") + name + " plays",
             [this, name] {
                 Type(name);
                 Key(platform::kVkReturn, '\r');
             },
             [changePlayer, playing, name] { return changePlayer() && playing() == name; }});
    };
    const auto deleteChosen = [&](const std::string& what) {
        steps.push_back({"Delete " + what + " asks", Click("btnDelete"),
                         [this] { return TopName() == "scripts/confirm.lua"; }});
        steps.push_back({"Yes", Click("btnYes"), changePlayer});
    };
    // The menu stands again with NAME playing and AVATAR's progress in play.
    auto plays = [this, playing, progressAvatar](const std::string& name, int avatar) {
        return [this, playing, progressAvatar, name, avatar] {
            if (!MenuReady())
                return false;
            if (playing() != name || progressAvatar() != avatar)
                mProblems.push_back("after Bo went: " + playing() + " plays, avatar " +
                                    std::to_string(progressAvatar()) + " in play");
            return true;
        };
    };
    addPlayer("Bo");
    deleteChosen("Bo, who plays");
    steps.push_back(
        {"Cancel: Ana plays, with her own progress", Click("btnCancel"), plays("Ana", 1)});
    // Ana, Bo and Cy; Cy plays. Bo goes: Cy still plays.
    steps.push_back({"menu Change player again", Click("btnChangePlayer"), changePlayer});
    addPlayer("Bo");
    addPlayer("Cy");
    steps.push_back({"Bo's row", Click("btnUser2"), [this] { return ToggledOn("btnUser2"); }});
    deleteChosen("Bo, who does not play");
    // Cy's first visit: the intro.
    steps.push_back({"Cancel: Cy's intro", Click("btnCancel"),
                     [this] { return Shows("scripts/cutscene.lua", "wndCutscene"); }});
    steps.push_back({"Skip: Cy plays", Click("btnSkip"), plays("Cy", 0)});
    EXPECT_TRUE(Play(steps)) << Report();
    EXPECT_EQ(LogFaults(), "") << Report();
}

// The menu's welcome greets the player on the name plate: after a new
// player's first visit, a way to another player (choosing her, or deleting
// the one greeted) leaves the menu with no welcome to the one gone; a look
// at the players that changes nothing keeps it, and nobody is welcomed
// twice.
TEST_F(GameFlowTest, TheWelcomeGreetsOnlyThePlayerOnThePlate) {
    const auto changePlayer = [this] {
        return Shows("scripts/changeplayer.lua", "wndChangePlayer") && Find("btnNew");
    };
    const auto text = [this](const char* name) {
        TWindow* window = Find(name);
        return window && window->IsKindOf(TText::GetClassId())
                   ? static_cast<TText*>(window)->GetText().ToStd()
                   : std::string("(no ") + name + ")";
    };
    std::vector<Step> steps;
    // The menu stands again with PLATE on the name plate and WELCOME above,
    // once it takes clicks again: the panel over it has closed and the
    // menu's script has done with its closing.
    const auto shows = [this, text](const std::string& what, const std::string& plate,
                                    const std::string& welcome) {
        return [this, text, what, plate, welcome] {
            if (!MenuReady() || !TopTakesClicks())
                return false;
            if (text("lblUserName") != plate || text("lblWelcome") != welcome)
                mProblems.push_back(what + ": \"" + text("lblWelcome") + "\" over " +
                                    text("lblUserName") + "'s plate");
            return true;
        };
    };
    const auto newPlayer = [&](const char* name) {
        steps.push_back({"menu Change player", Click("btnChangePlayer"), changePlayer});
        steps.push_back({"New player", Click("btnNew"),
                         [this] { return Shows("scripts/register.lua", "wndRegisterUser"); }});
        steps.push_back({std::string("OK: ") + name + " plays",
                         [this, name] {
                             Type(name);
                             Key(platform::kVkReturn, '\r');
                         },
                         changePlayer});
        steps.push_back({std::string("OK: ") + name + "'s intro", Click("btnOk"),
                         [this] { return Shows("scripts/cutscene.lua", "wndCutscene"); }});
        steps.push_back({std::string("Skip: the menu greets ") + name, Click("btnSkip"),
                         shows(std::string(name) + "'s first visit", name,
                               std::string("Welcome, ") + name + "! Pick a game to begin.")});
    };
    const auto choose = [&](const char* row, const char* name) {
        steps.push_back({"menu Change player", Click("btnChangePlayer"), changePlayer});
        steps.push_back(
            {std::string(name) + "'s row", Click(row), [this, row] { return ToggledOn(row); }});
        steps.push_back({std::string("OK: ") + name + " plays", Click("btnOk"),
                         shows(std::string(name) + " chosen", name, "")});
    };
    FirstStart(steps);
    newPlayer("Bo");
    // A look at the players that changes nothing keeps Bo's welcome.
    steps.push_back({"menu Change player", Click("btnChangePlayer"), changePlayer});
    steps.push_back({"Cancel", Click("btnCancel"),
                     shows("Cancel", "Bo", "Welcome, Bo! Pick a game to begin.")});
    // Ana chosen again: no welcome; Bo chosen again: his first visit is over.
    choose("btnUser1", "Ana");
    choose("btnUser2", "Bo");
    // Cy, greeted, deleted while he plays: Bo plays, with no welcome.
    newPlayer("Cy");
    steps.push_back({"menu Change player", Click("btnChangePlayer"), changePlayer});
    steps.push_back({"Delete Cy asks", Click("btnDelete"),
                     [this] { return TopName() == "scripts/confirm.lua"; }});
    steps.push_back({"Yes", Click("btnYes"), changePlayer});
    steps.push_back({"Cancel: Bo plays", Click("btnCancel"), shows("Cy deleted", "Bo", "")});
    EXPECT_TRUE(Play(steps)) << Report();
    EXPECT_EQ(LogFaults(), "") << Report();
}

// The same flow, played to a win on a game that draws: a player with perfect
// memory, fed by the board trace the game writes, wins quick play's Classic
// easy level and the quest's first node.
class GameFlowWinTest : public GameFlowTest {
protected:
    void SetUp() override {
        mTracePath = (mRoot.Path() / "board.trace").string();
        setenv("CORVALO_BOARD_TRACE", mTracePath.c_str(), 1);
        GameFlowTest::SetUp();
    }
    void TearDown() override {
        unsetenv("CORVALO_BOARD_TRACE");
        GameFlowTest::TearDown();
    }
    bool Draws() const override { return true; }

    support::TracedBoard Board() const { return support::ParseBoardTrace(ReadFile(mTracePath)); }

    // Each pass: on a still board that takes clicks, the next move of a
    // player who knows every face, once the board has answered the last
    // one; a move whose clicks came while the board said it took them and
    // that the board never answers is a problem. True once the level is
    // won; a lost level is a problem.
    bool PlayToWin() {
        const std::string text = ReadFile(mTracePath);
        const support::TracedBoard board = support::ParseBoardTrace(text);
        if (!board.read || board.closed || board.none)
            return false;
        if (board.outcome == 1) {
            mWonLevel = board.level;
            return true;
        }
        if (board.outcome == 2) {
            mProblems.push_back("the level was lost after " + std::to_string(mMoves) + " moves");
            return false;
        }
        const uint32_t now = mClock->NowMs();
        // The last move is answered once the board has taken each of its
        // clicks, even where the board ends as it stood (a pair taken away
        // and two new tiles of the same face in its places). A move whose
        // clicks came after the board had stopped taking clicks on its own
        // (a match held open for more of its face runs out) was not made:
        // the next one is chosen once the board takes clicks again. Clicks
        // that a board taking clicks left without an answer are the game's
        // fault: the move is not made again.
        if (mMovePending) {
            // A click is answered once its tile no longer takes clicks
            // (it turns, goes) or another tile stands in its place.
            for (auto click = mUnanswered.begin(); click != mUnanswered.end();) {
                const support::TracedSlot* seen = board.Find(click->slot);
                if (!seen || !seen->open || seen->tile != click->tile)
                    click = mUnanswered.erase(click);
                else
                    ++click;
            }
            if (mUnanswered.empty() || mMoveFellOnAClosedBoard) {
                mMovePending = false;
            } else {
                if (now - mMovedAt >= kMoveAnswerMs && !mMoveUnanswered) {
                    mMoveUnanswered = true;
                    mProblems.push_back("move " + std::to_string(mMoves) + "'s click on slot " +
                                        std::to_string(mUnanswered.front().slot) + " of " +
                                        TopName() +
                                        "'s board, which said it took clicks, got no answer in " +
                                        std::to_string(now - mMovedAt) + " ms");
                }
                return false;
            }
        }
        if (!mInput.empty() || !board.input || board.busy)
            return false;
        const std::vector<const support::TracedSlot*> move = support::PerfectMove(board);
        if (move.empty())
            return false;
        mMoveFellOnAClosedBoard = false;
        // Whether the board still took clicks as each button went down
        // (a miss that ends a held match stops it taking clicks in the
        // frame before the next button comes).
        for (const support::TracedSlot* slot : move)
            ClickAt(slot->CentreX(), slot->CentreY(), [this] {
                if (!Board().input)
                    mMoveFellOnAClosedBoard = true;
            });
        mUnanswered.clear();
        for (const support::TracedSlot* slot : move)
            mUnanswered.push_back(*slot);
        mMovedAt = now;
        mMovePending = true;
        ++mMoves;
        return false;
    }
    // The level is won, its score card stands and Continue on it leads on.
    void WinAndContinue(std::vector<Step>& steps, const std::string& what,
                        std::function<bool()> next) {
        Win(steps, what);
        steps.push_back(Await(what + ": the score card", [this] {
            TWindow* card = Find("bmpScoreCard");
            return TopName() == "scripts/game.lua" && card && card->IsVisible() &&
                   Find("btnContinue");
        }));
        steps.push_back({what + ": Continue", Click("btnContinue"), std::move(next)});
    }

    void Win(std::vector<Step>& steps, const std::string& what) {
        steps.push_back(AtOnce(
            what + " is won by a perfect memory",
            [this] {
                mMoves = 0;
                mMovePending = false;
            },
            [this] { return PlayToWin(); }, kLevelMs));
    }
    // The level after the one won stands and takes clicks.
    Step NextLevelTakesClicks(const std::string& what) {
        return Await(
            what,
            [this] {
                const support::TracedBoard board = Board();
                return board.level > mWonLevel && board.Playing();
            },
            kLevelMs);
    }
    // Quick play: the next level after a won one, which takes clicks;
    // Pause, Main menu, Yes: the menu.
    void NextLevelThenMenu(std::vector<Step>& steps) {
        steps.push_back(NextLevelTakesClicks("the next level takes clicks"));
        steps.push_back({"Pause", Click("btnPause"), [this] { return PauseOpen(); }});
        MainMenuYes(steps, "Main menu, Yes: the menu");
    }

    // A whole quick game from the board that stands: `levels` levels (a
    // Joker game's rounds), each won, each after the first being the one
    // after the level before, and the last leading back to Quick play. A
    // board at another level, or one after the last, is a problem. With a
    // score card each level's card is left by Continue.
    void WinQuickGameToItsEnd(std::vector<Step>& steps, const std::string& what, int levels,
                              bool scoreCard, bool lastLost = false) {
        for (int i = 1; i <= levels; ++i) {
            const std::string name = what + " level " + std::to_string(i);
            steps.push_back(Await(
                name + " takes clicks",
                [this, i, name] {
                    const support::TracedBoard board = Board();
                    if (!board.Playing() || (i > 1 && board.level == mWonLevel))
                        return false;
                    // The level (a Joker game's round) the board plays.
                    const int played = PlayersLevel();
                    if (i == 1)
                        mFirstLevel = played;
                    if (played != mFirstLevel + i - 1)
                        mProblems.push_back("the board plays level " + std::to_string(played) +
                                            " where " + name + " (level " +
                                            std::to_string(mFirstLevel + i - 1) + ") was due");
                    return true;
                },
                kLevelMs));
            if (i < levels) {
                const auto next = [this] { return Board().level > mWonLevel; };
                if (scoreCard)
                    WinAndContinue(steps, name, next);
                else
                    Win(steps, name);
                continue;
            }
            // After the last: Quick play, with no board after it.
            if (lastLost) {
                LoseALife(steps, name,
                          [this] { return Shows("scripts/quickplay.lua", "wndQuickPlay"); });
                continue;
            }
            const auto quickPlay = [this, name] {
                const support::TracedBoard board = Board();
                if (board.Playing() && board.level != mWonLevel) {
                    mProblems.push_back("a board at level " + std::to_string(PlayersLevel()) +
                                        " after " + name + ", the last");
                    return true;
                }
                return Shows("scripts/quickplay.lua", "wndQuickPlay");
            };
            if (scoreCard) {
                WinAndContinue(steps, name, quickPlay);
            } else {
                Win(steps, name);
                steps.push_back(Await(name + " won: Quick play", quickPlay, kLevelMs));
            }
        }
    }

    // A life lost on the board that takes clicks: a Joker round on a
    // joker clicked, another board left alone (its clock or its rows run
    // out); the pop-up's OK then leads to `then`.
    void LoseALife(std::vector<Step>& steps, const std::string& what, std::function<bool()> then) {
        steps.push_back(Await(
            what + " takes clicks",
            [this] {
                const support::TracedBoard board = Board();
                return BoardReady() && board.Playing() && !board.busy;
            },
            kLevelMs));
        steps.push_back({what + " lost: the pop-up",
                         [this] {
                             const support::TracedBoard board = Board();
                             if (board.mode != kModeJoker)
                                 return;
                             for (const support::TracedSlot& slot : board.slots)
                                 if (slot.kind == kTileJoker)
                                     return ClickAt(slot.CentreX(), slot.CentreY());
                             mProblems.push_back("no joker on the board");
                         },
                         [this] { return Shows("scripts/lose_life.lua", "wndLoseLife"); },
                         kLevelMs});
        steps.push_back({what + " lost: OK", Click("btnOk"), std::move(then), kLevelMs});
    }
    // The hearts the board shows.
    int HeartsShown() const {
        int hearts = 0;
        for (const char* name : {"bmpHeart1", "bmpHeart2", "bmpHeart3"})
            if (TWindow* heart = Find(name); heart && heart->IsVisible())
                ++hearts;
        return hearts;
    }

    // The level the player plays (a Joker game's round), as the game
    // keeps it; 0 without a player.
    static int PlayersLevel() {
        ProgressStore* progress = GetLevelServices().progress;
        dtUserState* user = progress ? progress->GetUserState() : nullptr;
        return user ? user->level : 0;
    }

    // A number of the first player's profile; -1 when it has none.
    static int StoredInt(const std::string& key) {
        return TPrefsDB(true).GetInt(TString(key.c_str()), -1, 0);
    }

    // The screens the log says were opened, in turn.
    std::vector<std::string> ScreensOpened() const {
        std::vector<std::string> screens;
        std::istringstream lines(mLog);
        const std::string mark = "Screen opened: ";
        for (std::string line; std::getline(lines, line);)
            if (const size_t at = line.find(mark); at != std::string::npos)
                screens.push_back(line.substr(at + mark.size()));
        return screens;
    }
    // Whether `wanted` stands in `screens` in this order, other screens
    // between them.
    static bool InOrder(const std::vector<std::string>& screens,
                        const std::vector<std::string>& wanted) {
        auto at = screens.begin();
        for (const std::string& screen : wanted) {
            at = std::find(at, screens.end(), screen);
            if (at == screens.end())
                return false;
            ++at;
        }
        return true;
    }
    // A quest node of the stored map: locked, not yet shown, completed,
    // best score, lives.
    static std::vector<int> StoredNode(const std::string& map, int node) {
        return support::StoredQuestNode(map, node);
    }

    // A level's budget of game time: far more than a win takes.
    static constexpr uint32_t kLevelMs = 600000;
    // The game time within which a board answers a move's clicks.
    static constexpr uint32_t kMoveAnswerMs = 4000;
    std::string mTracePath;
    // The last move's clicks the board has not answered yet.
    std::vector<support::TracedSlot> mUnanswered;
    uint32_t mMovedAt = 0;
    bool mMoveUnanswered = false;
    // The last move waits for the board's answer; its clicks came while
    // the board said it took none.
    bool mMovePending = false;
    bool mMoveFellOnAClosedBoard = false;
    int mMoves = 0;
    int mWonLevel = 0;
    // The level (round) a whole game's first board plays.
    int mFirstLevel = 0;
};

TEST_F(GameFlowWinTest, QuickPlayAndTheQuestsFirstNodeAreWon) {
    std::vector<Step> steps;
    FirstStart(steps);
    // Quick play: Classic easy won, the score card, Continue to the next
    // level; Pause, Main menu, Yes: the menu.
    QuickPlayEasy(steps, "PanelClassic");
    WinAndContinue(steps, "Classic easy", [this] { return Board().level > mWonLevel; });
    NextLevelThenMenu(steps);
    // The quest: node 1 won, Continue leads back to the map.
    QuestNodeOne(steps);
    WinAndContinue(steps, "node 1", [this] { return MapReady(); });

    ASSERT_TRUE(Play(steps)) << Report();
    EXPECT_EQ(LogFaults(), "") << Report();
    const std::vector<std::string> screens = ScreensOpened();
    std::string said;
    for (const std::string& screen : screens)
        said += " " + screen;
    EXPECT_TRUE(
        InOrder(screens, {"scripts/register.lua", "scripts/quickplay.lua", "scripts/loading.lua",
                          "scripts/game.lua", "scripts/pause.lua", "scripts/confirm.lua",
                          "scripts/worldmap.lua", "scripts/loading.lua", "scripts/game.lua",
                          "scripts/worldmap.lua"}))
        << "screens opened:" << said;
    EXPECT_EQ(StoredInt("ClassicUserLevel"), 2) << "quick play's next level kept";
    // The profile keeps the won node, with its score, and opens the next.
    const std::string map = TPrefsDB(true).GetValue(TString("UserMetamap"), TString(""), 0).ToStd();
    const std::vector<int> first = StoredNode(map, 1);
    ASSERT_EQ(first.size(), 5u) << map;
    EXPECT_EQ(first[2], 1) << "node 1 completed: " << map;
    EXPECT_GT(first[3], 0) << "node 1's best score: " << map;
    const std::vector<int> second = StoredNode(map, 2);
    ASSERT_EQ(second.size(), 5u) << map;
    EXPECT_EQ(second[0], 0) << "node 2 open: " << map;
}

// Between two screens only the curtain shows: no frame of the main menu
// between the map and the loading screen of the level picked on it, between
// a won level and the map, nor between a quick Joker game lost to its end
// and Quick play (every passage the run makes is held to it, in Play).
// The game draws at the rate of a window in front, so that a frame is due
// in the pass in which one screen has gone and the next is not yet there.
TEST_F(GameFlowWinTest, NoFrameOfTheMenuBetweenTwoScreens) {
    mFrontRate = true;
    std::vector<Step> steps;
    FirstStart(steps);
    QuestNodeOne(steps);
    WinAndContinue(steps, "node 1", [this] { return MapReady(); });
    steps.push_back({"Back: the menu", Click("btnBack"), [this] { return MenuReady(); }});
    QuickPlayEasy(steps, "PanelJoker");
    // Three rounds lost, each on a joker: the third ends the game.
    for (int life = 2; life >= 0; --life) {
        const std::string what = std::to_string(life) + " lives left";
        steps.push_back(Await(
            what + ": the round takes clicks",
            [this] {
                const support::TracedBoard board = Board();
                return BoardReady() && board.input && !board.busy;
            },
            kLevelMs));
        steps.push_back({what + ": a joker clicked",
                         [this] {
                             for (const support::TracedSlot& slot : Board().slots)
                                 if (slot.kind == kTileJoker)
                                     return ClickAt(slot.CentreX(), slot.CentreY());
                             mProblems.push_back("no joker on the board");
                         },
                         [this] { return Shows("scripts/lose_life.lua", "wndLoseLife"); },
                         kLevelMs});
        if (life > 0)
            steps.push_back({what + ": OK, the round again", Click("btnOk"),
                             [this] { return BoardReady(); }, kLevelMs});
        else
            steps.push_back({"game over: OK, Quick play", Click("btnOk"),
                             [this] { return Shows("scripts/quickplay.lua", "wndQuickPlay"); }});
    }

    ASSERT_TRUE(Play(steps)) << Report();
    EXPECT_EQ(LogFaults(), "") << Report();
    EXPECT_TRUE(InOrder(ScreensOpened(),
                        {"scripts/worldmap.lua", "scripts/loading.lua", "scripts/game.lua",
                         "scripts/worldmap.lua", "scripts/quickplay.lua", "scripts/loading.lua",
                         "scripts/game.lua", "scripts/lose_life.lua", "scripts/lose_life.lua",
                         "scripts/lose_life.lua", "scripts/quickplay.lua"}))
        << Report();
}

// Quick play's other modes, each in a run of its own: the easy level won,
// the score card (Joker goes on to its next level without one), the next
// level, the menu.
struct QuickMode {
    const char* name;
    const char* panel;
    bool scoreCard;
};

// Names the mode in the test's listing.
void PrintTo(const QuickMode& mode, std::ostream* out) {
    *out << mode.name;
}

class GameFlowWinModeTest : public GameFlowWinTest,
                            public ::testing::WithParamInterface<QuickMode> {};

TEST_P(GameFlowWinModeTest, EasyIsWonThenTheMenu) {
    const QuickMode& mode = GetParam();
    std::vector<Step> steps;
    FirstStart(steps);
    QuickPlayEasy(steps, mode.panel);
    const std::string what = std::string(mode.name) + " easy";
    if (mode.scoreCard)
        WinAndContinue(steps, what, [this] { return Board().level > mWonLevel; });
    else
        Win(steps, what);
    NextLevelThenMenu(steps);

    ASSERT_TRUE(Play(steps)) << Report();
    EXPECT_EQ(LogFaults(), "") << Report();
    EXPECT_TRUE(
        InOrder(ScreensOpened(), {"scripts/quickplay.lua", "scripts/loading.lua",
                                  "scripts/game.lua", "scripts/pause.lua", "scripts/confirm.lua"}))
        << Report();
    EXPECT_EQ(StoredInt(std::string(mode.name) + "UserLevel"), 2) << "the next level kept";
}

INSTANTIATE_TEST_SUITE_P(Modes, GameFlowWinModeTest,
                         ::testing::Values(QuickMode{"Blitz", "PanelBlitz", true},
                                           QuickMode{"Strategy", "PanelStrategy", true},
                                           QuickMode{"Rome", "PanelCradleRome", true},
                                           QuickMode{"Joker", "PanelJoker", false}),
                         [](const ::testing::TestParamInfo<QuickMode>& info) {
                             return std::string(info.param.name);
                         });

// A host of the game as a portal or a plug-in module is one: it is told
// every state the game sets, answers the states it shapes the screens
// with, and asks for a new game or for the menu when the test says so
// (each question answered yes once).
struct HostAnswers {
    std::vector<std::string> sets;
    std::map<std::string, std::string> shaped;
    bool restart = false;
    bool menu = false;
    // The values set for a state, in turn.
    std::vector<std::string> Values(const std::string& name) const {
        std::vector<std::string> values;
        for (const std::string& set : sets)
            if (set.rfind(name + "=", 0) == 0)
                values.push_back(set.substr(name.size() + 1));
        return values;
    }
};

class AnsweringHost : public TGameStateHandler {
public:
    explicit AnsweringHost(std::shared_ptr<HostAnswers> answers) : mAnswers(std::move(answers)) {}
    bool OnSetState(const char* name, const char* value) override {
        mAnswers->sets.push_back(std::string(name) + "=" + value);
        return false;
    }
    const char* OnGetState(const char* name, const char* value) override {
        const auto shaped = mAnswers->shaped.find(name);
        return shaped == mAnswers->shaped.end() ? value : shaped->second.c_str();
    }
    bool QueryRestartMode() override { return std::exchange(mAnswers->restart, false); }
    bool QueryJumpToMenu() override { return std::exchange(mAnswers->menu, false); }

private:
    std::shared_ptr<HostAnswers> mAnswers;
};

class HostedGameFlowTest : public GameFlowWinTest {
protected:
    void SetUp() override {
        GameFlowWinTest::SetUp();
        TGameState::AddHandler(new AnsweringHost(host));
    }
    // The screens opened over the main screen so far, of one script.
    size_t Opened(const std::string& script) const {
        return static_cast<size_t>(std::count(mScreens.begin(), mScreens.end(), script));
    }
    std::shared_ptr<HostAnswers> host = std::make_shared<HostAnswers>();
};

// A whole quick game of a mode and difficulty, played to its end by a
// player who wins every level: every round of a Joker game, the last
// level of a Rome range (the profile starts at the one before it), and
// in Classic, Blitz and Strategy, whose levels go on past their table, a
// host's last level (level 2; Blitz, whose levels last their clock, 1). The game ends with its last
// level, back on Quick play; what is kept then is the mode's first level (round 1) and the best as
// the last level was won; the next game of the same difficulty opens at its first level. A
// life lost on the way (a first level or round lost and played again, a Joker game's last
// round lost, which ends it too, or a heart the profile's game lost before its last level but
// one) is the old game's: the next game has full hearts.
enum class LifeLost { kNone, kBefore, kAtTheLast, kEarlier };

struct WholeGame {
    const char* name;
    const char* panel;
    int mode;
    int difficulty; // 0 easy to 2 hard
    bool scoreCard;
    // The host's last level, or null for a game without one.
    const char* maxLevel;
    LifeLost lifeLost = LifeLost::kNone;
};

void PrintTo(const WholeGame& game, std::ostream* out) {
    *out << game.name;
}

std::string WholeGameName(const ::testing::TestParamInfo<WholeGame>& info) {
    const char* names[3] = {"Easy", "Medium", "Hard"};
    const char* lives[4] = {"", "LifeLost", "LastLost", "HeartLost"};
    return std::string(info.param.name) + names[info.param.difficulty] +
           lives[static_cast<int>(info.param.lifeLost)];
}

class GameFlowWholeGameTest : public HostedGameFlowTest,
                              public ::testing::WithParamInterface<WholeGame> {
protected:
    void SetUp() override {
        HostedGameFlowTest::SetUp();
        if (GetParam().maxLevel)
            host->shaped = {{"maxlevel", GetParam().maxLevel}};
    }
    // The user state of the player in play, or null.
    static dtUserState* User() {
        ProgressStore* progress = GetLevelServices().progress;
        return progress ? progress->GetUserState() : nullptr;
    }
};

TEST_P(GameFlowWholeGameTest, TheLastLevelEndsTheGame) {
    const WholeGame& game = GetParam();
    const int d = game.difficulty;
    // The build's tuning, which the game reads as it starts: the rounds of
    // a Joker game, the ranges of the Rome table.
    support::LoadGameDataSet(TString(("::" + std::string(CORVALO_BINARY_DIR) + "/assets").c_str()));
    const char* sizes[3] = {"Small", "Medium", "Large"};
    const char* names[3] = {"Easy", "Medium", "Hard"};
    const std::string levelKey = std::string("User") + game.name + "Level" + names[d];
    const std::string bestKey = std::string("UserHighScore") + game.name + sizes[d];
    // The mode's first level, and how many levels the game holds.
    int first = 1, levels = 2;
    if (game.maxLevel)
        levels = std::atoi(game.maxLevel);
    else if (game.mode == kModeJoker)
        levels = gGameTuning.joker.index[d];
    else if (game.mode == kModeRome)
        first = gGameTuning.rome.index[d];
    // The host's last level starts the game's score over as it ends;
    // elsewhere the next game does.
    const bool scoreKept = game.maxLevel == nullptr;
    ASSERT_GT(levels, 0);
    std::vector<Step> steps;
    FirstStart(steps);
    if (d > 0) {
        // Rome's difficulties are kept under the mode's old name.
        const std::string opened =
            std::string("UserDiff") + (game.mode == kModeRome ? "Cradle" : game.name);
        steps.push_back(AtOnce(
            "the profile opens every difficulty",
            [opened] {
                GetLevelServices().progress->SetCurrentUserInt(TString(opened.c_str()), 7);
            },
            [] { return true; }));
    }
    // Where the game starts: Rome at its range's last level but one, a
    // Joker game past easy at its last round but one (easy plays every
    // round from the first).
    int startAt = 0;
    if (game.mode == kModeRome) {
        startAt = (d < 2 ? gGameTuning.rome.index[d + 1] : GetRomeLevelCount() + 1) - 2;
        levels = 2;
    } else if (game.mode == kModeJoker && d > 0) {
        startAt = levels - 1;
        levels = 2;
    }
    if (startAt > 0)
        steps.push_back(AtOnce(
            "the profile at the game's last level but one",
            [levelKey, startAt] {
                GetLevelServices().progress->SetCurrentUserInt(TString(levelKey.c_str()), startAt);
            },
            [] { return true; }));
    if (game.lifeLost == LifeLost::kEarlier) {
        const std::string livesKey = std::string("User") + game.name + "Lives" + names[d];
        steps.push_back(AtOnce(
            "the profile's game has lost a heart",
            [livesKey] {
                GetLevelServices().progress->SetCurrentUserInt(TString(livesKey.c_str()),
                                                               gGameTuning.game.lives - 1);
            },
            [] { return true; }));
    }
    steps.push_back({"menu Quick play", Click("btnQuickPlay"),
                     [this] { return Shows("scripts/quickplay.lua", "wndQuickPlay"); }});
    OpenQuickBoard(steps, game.panel, d + 1);
    if (game.lifeLost == LifeLost::kEarlier)
        steps.push_back(Await("the board shows the hearts left", [this, &game] {
            if (HeartsShown() != gGameTuning.game.lives - 1)
                mProblems.push_back(std::string(game.name) + "'s board shows " +
                                    std::to_string(HeartsShown()) + " hearts");
            return true;
        }));
    if (game.lifeLost == LifeLost::kBefore)
        LoseALife(steps, std::string(game.name) + "'s first level",
                  [this] { return BoardReady(); });
    WinQuickGameToItsEnd(steps, game.name, levels, game.scoreCard,
                         game.lifeLost == LifeLost::kAtTheLast);
    // What the game keeps as it ends.
    int keptLevel = -1, keptScore = -1, keptBest = -1, keptLives = -1;
    steps.push_back(AtOnce(
        "what the ended game keeps",
        [&] {
            if (dtUserState* user = User()) {
                keptLevel = user->modeLevel[game.mode][d];
                keptScore = user->score[game.mode][d];
                keptBest = user->highScore[game.mode][d];
                keptLives = user->modeLives[game.mode][d];
            }
        },
        [] { return true; }));
    OpenQuickBoard(steps, game.panel, d + 1);
    int nextLives = -1, nextHearts = -1;
    steps.push_back(Await("the next game opens at its first level", [&, first] {
        if (!Board().Playing())
            return false;
        if (PlayersLevel() != first)
            mProblems.push_back("the next game opened at level " + std::to_string(PlayersLevel()));
        if (dtUserState* user = User())
            nextLives = user->lives;
        nextHearts = HeartsShown();
        return true;
    }));
    steps.push_back({"Pause", Click("btnPause"), [this] { return PauseOpen(); }});
    MainMenuYes(steps, "Main menu, Yes: the menu");

    ASSERT_TRUE(Play(steps)) << Report();
    EXPECT_EQ(LogFaults(), "") << Report();
    EXPECT_EQ(keptLevel, game.mode == kModeRome ? first : 1) << "the mode starts over";
    // The next game is a new one, with full hearts.
    EXPECT_EQ(keptLives, gGameTuning.game.lives);
    EXPECT_EQ(nextLives, gGameTuning.game.lives);
    EXPECT_EQ(nextHearts, std::min(gGameTuning.game.lives, 3));
    EXPECT_EQ(StoredInt(std::string("User") + game.name + "Lives" + names[d]),
              gGameTuning.game.lives);
    EXPECT_GT(keptBest, 0);
    if (scoreKept) {
        EXPECT_EQ(keptBest, keptScore) << "the best is the total as the last level was won";
    } else {
        EXPECT_EQ(keptScore, 0) << "the game starts over";
        // The host heard that no more content follows, then the end.
        const auto end = std::find(host->sets.begin(), host->sets.end(), "gameover=1");
        ASSERT_NE(end, host->sets.end());
        ASSERT_NE(end, host->sets.begin());
        EXPECT_EQ(*(end - 1), "nomorecontent=1");
    }
    EXPECT_EQ(StoredInt(levelKey), keptLevel);
    EXPECT_EQ(StoredInt(bestKey), keptBest);
    // Each level won was booked once as it was won.
    const std::string booked = "the won level is booked as it is won";
    size_t bookings = 0;
    for (size_t at = mLog.find(booked); at != std::string::npos; at = mLog.find(booked, at + 1))
        ++bookings;
    EXPECT_EQ(bookings, static_cast<size_t>(levels - (game.lifeLost == LifeLost::kAtTheLast)));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, GameFlowWholeGameTest,
    ::testing::Values(
        WholeGame{"Joker", "PanelJoker", kModeJoker, 0, false, nullptr},
        WholeGame{"Joker", "PanelJoker", kModeJoker, 1, false, nullptr},
        WholeGame{"Joker", "PanelJoker", kModeJoker, 2, false, nullptr},
        WholeGame{"Rome", "PanelCradleRome", kModeRome, 0, true, nullptr},
        WholeGame{"Classic", "PanelClassic", kModeClassic, 0, true, "2"},
        WholeGame{"Blitz", "PanelBlitz", kModeBlitz, 0, true, "1"},
        WholeGame{"Strategy", "PanelStrategy", kModeStrategy, 0, true, "2"},
        WholeGame{"Joker", "PanelJoker", kModeJoker, 0, false, nullptr, LifeLost::kBefore},
        WholeGame{"Joker", "PanelJoker", kModeJoker, 2, false, nullptr, LifeLost::kAtTheLast},
        WholeGame{"Rome", "PanelCradleRome", kModeRome, 0, true, nullptr, LifeLost::kBefore},
        WholeGame{"Rome", "PanelCradleRome", kModeRome, 0, true, nullptr, LifeLost::kEarlier}),
    WholeGameName);

// The game's own scripts take a host's requests and tell it the states it
// watches: a new game opens the first level again at
// once; the total goes out as it changes; the card of the host's last
// level offers a restart and the full version, and Continue on it ends the
// game with no more content; the way to the menu leaves the choosing
// screen.
TEST_F(HostedGameFlowTest, TheGameTakesTheHostsRequests) {
    host->shaped = {{"maxlevel", "1"},
                    {"restartbutton", "1"},
                    {"systemmode", "portal"},
                    {"upsellfrequency", "1"}};
    std::vector<Step> steps;
    FirstStart(steps);
    QuickPlayEasy(steps, "PanelClassic");
    steps.push_back(AtOnce(
        "the host's new game: the board again, without the choosing screen",
        [this] { host->restart = true; },
        [this] {
            return Opened("scripts/game.lua") == 2 && Opened("scripts/quickplay.lua") == 1 &&
                   BoardReady();
        }));
    Win(steps, "Classic easy");
    steps.push_back(
        Await("the card of the host's last level, with a restart and the full version", [this] {
            TWindow* card = Find("bmpScoreCard");
            return TopName() == "scripts/game.lua" && card && card->IsVisible() &&
                   Find("btnContinue") && Find("btnRestart") && Find("btnFullVersion");
        }));
    steps.push_back({"Full version: the host is told", Click("btnFullVersion"),
                     [this] { return !host->Values("downloadbutton").empty(); }});
    steps.push_back({"Continue: the game ends on the choosing screen", Click("btnContinue"),
                     [this] { return Shows("scripts/quickplay.lua", "wndQuickPlay"); }});
    steps.push_back(AtOnce(
        "the host's way to the menu", [this] { host->menu = true; },
        [this] { return MenuReady(); }));

    ASSERT_TRUE(Play(steps)) << Report();
    EXPECT_EQ(LogFaults(), "") << Report();
    std::string told;
    for (const std::string& set : host->sets)
        told += " " + set;
    SCOPED_TRACE("the host was told:" + told);
    // The level and the round as the board showed them, at each board.
    EXPECT_EQ(host->Values("level"), (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(host->Values("sublevel"), (std::vector<std::string>{"0", "0"}));
    // The total went out while the level was played, and the game ended
    // with it: no more content, then the end; no break before it.
    const std::vector<std::string> scores = host->Values("score");
    ASSERT_GE(scores.size(), 3u);
    EXPECT_EQ(scores.front(), "0");
    EXPECT_NE(scores.back(), "0");
    const auto end = std::find(host->sets.begin(), host->sets.end(), "gameover=1");
    ASSERT_NE(end, host->sets.end());
    EXPECT_EQ(*(end - 1), "nomorecontent=1");
    EXPECT_EQ(host->Values("breaknow").size(), 0u);
    EXPECT_EQ(StoredInt("ClassicUserLevel"), 1) << "the mode starts over";
}

// Every way off a won level's score card books the level first, once, as
// Continue books it, and tells the host the game ended with the card's
// total: the card's Restart and the host's new game start the mode over
// and keep the best; the host's way to the menu, Pause's Main menu and a
// close request keep the next level too.
struct CardWay {
    const char* name;
    // The way is taken while the card stands; empty: the close request
    // that ends every flow.
    std::function<void(std::vector<Step>&, HostedGameFlowTest&)> take;
    // The mode starts over (level 1, no score) rather than going on.
    bool startsOver;
};

class ScoreCardWayTest : public HostedGameFlowTest, public ::testing::WithParamInterface<CardWay> {
public:
    HostAnswers& Host() { return *host; }
    size_t Boards() const { return Opened("scripts/game.lua"); }
    using HostedGameFlowTest::BoardReady;
    using HostedGameFlowTest::Click;
    using HostedGameFlowTest::MainMenuYes;
    using HostedGameFlowTest::MenuReady;
    using HostedGameFlowTest::PauseOpen;
};

TEST_P(ScoreCardWayTest, TheWonLevelIsBookedOnceAndTheHostHearsTheEnd) {
    host->shaped = {{"restartbutton", "1"}};
    std::vector<Step> steps;
    FirstStart(steps);
    QuickPlayEasy(steps, "PanelClassic");
    Win(steps, "Classic easy");
    steps.push_back(Await("the score card", [this] {
        TWindow* card = Find("bmpScoreCard");
        return TopName() == "scripts/game.lua" && card && card->IsVisible() &&
               Find("btnContinue") && Find("btnRestart");
    }));
    if (GetParam().take)
        GetParam().take(steps, *this);

    ASSERT_TRUE(Play(steps)) << Report();
    EXPECT_EQ(LogFaults(), "") << Report();
    std::string told;
    for (const std::string& set : host->sets)
        told += " " + set;
    SCOPED_TRACE("the host was told:" + told);
    // Booked as the card showed, and not again whichever way it was left.
    const std::string booked = "the won level is booked as it is won";
    const size_t first = mLog.find(booked);
    EXPECT_NE(first, std::string::npos) << mLog;
    EXPECT_EQ(mLog.find(booked, first + 1), std::string::npos) << "booked once: " << mLog;
    // The end, once, with the card's total.
    ASSERT_EQ(host->Values("gameover"), (std::vector<std::string>{"1"}));
    const auto end = std::find(host->sets.begin(), host->sets.end(), "gameover=1");
    const auto score =
        std::find_if(std::make_reverse_iterator(end), host->sets.rend(),
                     [](const std::string& set) { return set.rfind("score=", 0) == 0; });
    ASSERT_NE(score, host->sets.rend());
    const int best = StoredInt("UserHighScoreClassicSmall");
    EXPECT_GT(best, 0) << "the won level's total is the best";
    EXPECT_EQ(*score, "score=" + std::to_string(best));
    if (GetParam().startsOver) {
        EXPECT_EQ(StoredInt("ClassicUserLevel"), 1);
        EXPECT_EQ(StoredInt("UserScoreClassicSmall"), 0);
    } else {
        EXPECT_EQ(StoredInt("ClassicUserLevel"), 2) << "the next level kept";
        EXPECT_EQ(StoredInt("UserScoreClassicSmall"), best);
    }
}

const CardWay kCardWays[] = {
    {"TheCardsRestart",
     [](std::vector<Step>& steps, HostedGameFlowTest& base) {
         auto& t = static_cast<ScoreCardWayTest&>(base);
         steps.push_back({"Restart: the first level again", t.Click("btnRestart"),
                          [&t] { return t.Boards() == 2 && t.BoardReady(); }});
     },
     true},
    {"TheHostsNewGame",
     [](std::vector<Step>& steps, HostedGameFlowTest& base) {
         auto& t = static_cast<ScoreCardWayTest&>(base);
         steps.push_back(AtOnce(
             "the host's new game: the first level again", [&t] { t.Host().restart = true; },
             [&t] { return t.Boards() == 2 && t.BoardReady(); }));
     },
     true},
    {"TheHostsWayToTheMenu",
     [](std::vector<Step>& steps, HostedGameFlowTest& base) {
         auto& t = static_cast<ScoreCardWayTest&>(base);
         steps.push_back(AtOnce(
             "the host's way to the menu", [&t] { t.Host().menu = true; },
             [&t] { return t.MenuReady(); }));
     },
     false},
    {"PausesMainMenu",
     [](std::vector<Step>& steps, HostedGameFlowTest& base) {
         auto& t = static_cast<ScoreCardWayTest&>(base);
         steps.push_back({"Pause", t.Click("btnPause"), [&t] { return t.PauseOpen(); }});
         t.MainMenuYes(steps, "Main menu, Yes: the menu");
     },
     false},
    {"ACloseRequest", nullptr, false},
};

INSTANTIATE_TEST_SUITE_P(Ways, ScoreCardWayTest, ::testing::ValuesIn(kCardWays),
                         [](const ::testing::TestParamInfo<CardWay>& info) {
                             return std::string(info.param.name);
                         });

// Left through Pause, Main menu after a match on level 2, the game ends
// with the board's total (the total level 1 left, and the match), which
// the host was told while it was played.
TEST_F(HostedGameFlowTest, LeavingThroughPauseReportsTheBoardsTotal) {
    std::vector<Step> steps;
    FirstStart(steps);
    QuickPlayEasy(steps, "PanelClassic");
    WinAndContinue(steps, "Classic easy", [this] { return Board().level > mWonLevel; });
    steps.push_back(NextLevelTakesClicks("level 2 takes clicks"));
    size_t scoresBefore = 0;
    steps.push_back(
        {"a match on level 2",
         [this, &scoresBefore] {
             scoresBefore = host->Values("score").size();
             const support::TracedBoard board = Board();
             for (const support::TracedSlot* slot : support::PerfectMove(board))
                 ClickAt(slot->CentreX(), slot->CentreY());
         },
         [this, &scoresBefore] { return host->Values("score").size() > scoresBefore; }});
    steps.push_back({"Pause", Click("btnPause"), [this] { return PauseOpen(); }});
    MainMenuYes(steps, "Main menu, Yes: the menu");

    ASSERT_TRUE(Play(steps)) << Report();
    EXPECT_EQ(LogFaults(), "") << Report();
    const auto end = std::find(host->sets.begin(), host->sets.end(), "gameover=1");
    ASSERT_NE(end, host->sets.end());
    std::string lastScore;
    for (auto set = host->sets.begin(); set != end; ++set)
        if (set->rfind("score=", 0) == 0)
            lastScore = set->substr(6);
    const int levelOneTotal = StoredInt("UserScoreClassicSmall");
    EXPECT_GT(levelOneTotal, 0);
    EXPECT_GT(std::atoi(lastScore.c_str()), levelOneTotal);
    // Level 1's score went out as it was played, before its end.
    const std::vector<std::string> scores = host->Values("score");
    EXPECT_GT(std::count_if(scores.begin(), scores.end(),
                            [](const std::string& score) { return score != "0"; }),
              1);
}

// The player's mute in the options: the host learns each change, and once
// the sound is on again the game plays at its volume from before.
TEST_F(HostedGameFlowTest, TheHostLearnsThePlayersMute) {
    ASSERT_TRUE(mApplication->InitSoundManager() || TSoundManager::Instance());
    std::vector<Step> steps;
    FirstStart(steps);
    steps.push_back({"menu Options", Click("btnOptions"),
                     [this] { return Shows("scripts/options.lua", "vlkOptionsDialog"); }});
    float volume = -1;
    steps.push_back({"the sound muted",
                     [this, &volume] {
                         volume = TSoundManager::Instance()->GetMasterVolume();
                         ClickOn("chkAudioMute");
                     },
                     [this] { return host->Values("mute") == std::vector<std::string>{"1"}; }});
    steps.push_back({"and on again", Click("chkAudioMute"),
                     [this] { return host->Values("mute").size() == 2; }});
    steps.push_back({"OK: the menu", Click("btnOk"), [this] { return MenuReady(); }});
    float after = -1;
    steps.push_back(AtOnce(
        "the volume", [&after] { after = TSoundManager::Instance()->GetMasterVolume(); },
        [&after] { return after >= 0; }));

    ASSERT_TRUE(Play(steps)) << Report();
    EXPECT_EQ(host->Values("mute"), (std::vector<std::string>{"1", "0"}));
    EXPECT_GT(volume, 0.0f);
    EXPECT_FLOAT_EQ(after, volume);
}

// The host's way to the menu while the close question stands: the
// question goes with the rest, and the next close request asks again.
TEST_F(HostedGameFlowTest, TheWayToTheMenuClosesTheCloseQuestion) {
    std::vector<Step> steps;
    FirstStart(steps);
    steps.push_back(AtOnce(
        "a close request asks", [this] { mWindow->Inject(platform::kWmClose); },
        [this] { return TopName() == "scripts/quit_verify.lua"; }));
    steps.push_back(AtOnce(
        "the host's way to the menu", [this] { host->menu = true; },
        [this] { return MenuReady(); }));
    ASSERT_TRUE(Play(steps)) << Report();
    EXPECT_EQ(LogFaults(), "") << Report();
}

// A board left alone fills up and a life is lost; the host's new game
// while the pop-up stands: the pop-up and the board go, the first level
// opens again, and the game that was left ends nowhere (no "gameover").
TEST_F(HostedGameFlowTest, ANewGameFromTheLostLifesPopUp) {
    std::vector<Step> steps;
    FirstStart(steps);
    QuickPlayEasy(steps, "PanelClassic");
    steps.push_back(Await(
        "the board left alone: a life lost",
        [this] { return Shows("scripts/lose_life.lua", "wndLoseLife"); }, kLevelMs));
    steps.push_back(AtOnce(
        "the host's new game: the board again", [this] { host->restart = true; },
        [this] { return Opened("scripts/game.lua") == 2 && BoardReady(); }));
    ASSERT_TRUE(Play(steps)) << Report();
    EXPECT_EQ(LogFaults(), "") << Report();
    EXPECT_TRUE(host->Values("gameover").empty());
    EXPECT_EQ(Opened("scripts/quickplay.lua"), 1u);
}

// Every screen drawn for real (OpenGL on Mesa's software rasteriser, in a
// hidden window of the offscreen video driver) with the check of partial
// frames on: each frame drawn in its changed rectangles alone is drawn
// whole a second time, and the two pictures must be the same. A
// difference is a change on the screen that nothing asked a frame for:
// the player would see parts of two frames at once.
enum class Screens { kMenus, kClassic, kBlitz, kStrategy, kRome, kJokerInTheQuest, kQuestEnd };

struct PictureRun {
    const char* name;
    Screens screens;
};

void PrintTo(const PictureRun& run, std::ostream* out) {
    *out << run.name;
}

class GameFlowPictureTest : public GameFlowWinTest,
                            public ::testing::WithParamInterface<PictureRun> {
protected:
    void SetUp() override {
#ifdef CORVALO_ADDRESS_SANITIZER
        // The leak checker stops every thread at exit from a tracer of its
        // own, which faulted while the software rasteriser's threads were
        // stopped after these long runs: the rasteriser draws in the
        // calling thread here (the pictures are the same).
        setenv("LP_NUM_THREADS", "0", 1);
#endif
        platform::WindowSpec spec;
        spec.caption = "pictures";
        spec.width = 1024;
        spec.height = 768;
        spec.visible = false;
        if (!mGlWindow.Create(spec) || !mGlWindow.HasGlContext())
            GTEST_FAIL() << "no OpenGL window under this video driver: " << mGlWindow.LastError();
        support::PinGlDriver();
        mSetUp = true;
        GameFlowWinTest::SetUp();
        SetSetting(TString("checkpartialframes"), TString("1"));
    }
    void TearDown() override {
        if (mSetUp)
            GameFlowWinTest::TearDown();
        mGlWindow.Destroy();
    }
    std::unique_ptr<platform::GraphicsSystem> MakeGraphics() override {
        return std::make_unique<platform::GlGraphicsSystem>(mGlWindow);
    }
    // The screen on top when a checked frame differed, once a screen.
    void EachPass() override {
        TWindowManager* manager = Manager();
        if (!manager)
            return;
        mChecked = std::max(mChecked, manager->GetCheckedFrameCount());
        mWhole = std::max(mWhole, manager->GetWholeFrameCount());
        mPartial = std::max(mPartial, manager->GetPartialFrameCount());
        const uint32_t differing = manager->GetDifferingFrameCount();
        if (differing > mDiffering &&
            std::find(mUnlikeOn.begin(), mUnlikeOn.end(), TopName()) == mUnlikeOn.end())
            mUnlikeOn.push_back(TopName());
        mDiffering = std::max(mDiffering, differing);
    }
    // The log's lines of partial frames unlike the whole one, and its
    // count of frames.
    std::string UnlikeFrames() const {
        std::istringstream lines(mLog);
        std::string line, found;
        while (std::getline(lines, line))
            if (line.find("differs from the whole frame") != std::string::npos ||
                line.find("TWindowManager: ") != std::string::npos)
                found += line + "\n";
        return found;
    }

    // A step that lets game time pass while the screen stands (the
    // avatar cheers on the score card, the map's effects play).
    Step Watch(const std::string& what, uint32_t ms) {
        return AtOnce(
            what, [this] { mWatchFrom = mClock->NowMs(); },
            [this, ms] { return mClock->NowMs() - mWatchFrom >= ms; }, ms + 1000);
    }
    // The check: on, or off for a stretch whose frames another run checks.
    Step Check(bool on) {
        return AtOnce(
            on ? "the check on" : "the check off",
            [on] { SetSetting(TString("checkpartialframes"), TString(on ? "1" : "0")); },
            [] { return true; });
    }
    // The won level's card stands a while before Continue. The level's
    // play is checked where checkPlay says so (it is the same board in
    // every mode, and the longest stretch of frames by far).
    void WinWatchAndContinue(std::vector<Step>& steps, const std::string& what,
                             std::function<bool()> next, bool checkPlay = false) {
        if (!checkPlay)
            steps.push_back(Check(false));
        Win(steps, what);
        steps.push_back(Check(true));
        // A level of rounds (Joker's) plays on to its last round.
        steps.push_back(Await(
            what + ": the score card",
            [this] {
                TWindow* card = Find("bmpScoreCard");
                if (TopName() == "scripts/game.lua" && card && card->IsVisible() &&
                    Find("btnContinue"))
                    return true;
                PlayToWin();
                return false;
            },
            kLevelMs));
        steps.push_back(Watch(what + ": the card stands", kCardMs));
        steps.push_back({what + ": Continue", Click("btnContinue"), std::move(next)});
    }
    // The quest as if its first nodes were won in order, before the map
    // opens.
    Step QuestWonUpTo(int completed) {
        return AtOnce(
            "the quest's first " + std::to_string(completed) + " nodes won",
            [this, completed] {
                ProgressStore* progress = GetLevelServices().progress;
                dtUserState* user = progress ? progress->GetUserState() : nullptr;
                clsMetamap* map = user ? user->GetMetamap() : nullptr;
                if (!map)
                    return mProblems.push_back("no quest map in play");
                for (int i = 0; i < completed; ++i) {
                    map->SetCurrentNode(i);
                    map->CompleteCurrentNode(1000);
                    map->ClearPendingReward();
                    map->GetNode(i)->unlockNotYetShown = false;
                }
                // The map reads the player's stored map when it opens.
                progress->SaveMetamap();
                mDoctored = true;
            },
            [this] { return mDoctored; });
    }
    // A press on a node of the map; the level and its instructions, closed
    // with OK.
    void PlayNode(std::vector<Step>& steps, int node) {
        const std::string button = "mbtn_" + std::to_string(node);
        steps.push_back({"node " + std::to_string(node) + " leads to its level",
                         [this, button] {
                             TWindow* place = Find(button.c_str());
                             TWindow* press =
                                 place ? place->FindChild(TString("btnMetamap"), int32_t{1})
                                       : nullptr;
                             if (!press)
                                 return mProblems.push_back("no " + button);
                             ClickAtCentre(press);
                         },
                         [this] { return Shows("scripts/game.lua", "wndCorvalo"); }});
        // The mode's instructions, and the node's reward over them where it
        // has one: OK on each.
        steps.push_back(Await(
            "the level's pop-ups, each closed with OK",
            [this] {
                // Each pop-up's OK is pressed once, when the
                // log says the pop-up takes clicks; one it
                // does not answer is a problem.
                const bool popUp = TopName() != "scripts/game.lua" && Find("btnOk");
                if (!popUp)
                    mOkOn.clear();
                if (!mInput.empty() || !popUp)
                    return BoardReady();
                const std::string log = LogSoFar();
                // The pop-up on top, told from an earlier one
                // of the same screen by the times it opened.
                const std::string on =
                    TopName() + " (opened " + std::to_string(TopOpened(log)) + ")";
                const uint32_t waited = mClock->NowMs() - mOkAt;
                if (on != mOkOn) {
                    if (TopTakesClicks()) {
                        mOkOn = on;
                        mOkAt = mClock->NowMs();
                        ClickOn("btnOk");
                    }
                } else if (waited >= kOkMs && !mOkUnanswered) {
                    mOkUnanswered = true;
                    mProblems.push_back("OK on " + TopName() +
                                        ", pressed once the log said it takes "
                                        "clicks, got no answer in " +
                                        std::to_string(waited) + " ms");
                }
                return BoardReady();
            },
            kLevelMs));
    }
    // The map from the menu; a first visit's quest panel stands a while
    // first.
    void QuestMap(std::vector<Step>& steps, bool firstVisit) {
        if (firstVisit) {
            steps.push_back({"menu Quest: the quest panel", Click("btnQuest"),
                             [this] { return Shows("scripts/quest_panel.lua", "wndQuestPanel"); }});
            steps.push_back(Watch("the quest panel stands", kWatchMs));
            steps.push_back(
                {"Continue: the map", Click("btnContinue"), [this] { return MapReady(); }});
        } else {
            steps.push_back(
                {"menu Quest: the map", Click("btnQuest"), [this] { return MapReady(); }});
        }
        steps.push_back(Watch("the map stands", kWatchMs));
    }
    // A menu button's screen stands a while, and its way back leads to
    // the menu, which stands a while too.
    void WatchMenuButton(std::vector<Step>& steps, const char* button, const std::string& script,
                         const std::string& kind, const char* back) {
        MenuButton(steps, button, script, kind, Click(back));
        steps.insert(steps.end() - 1, Watch(script + " stands", kWatchMs));
        steps.push_back(Watch("the menu stands", kWatchMs));
    }
    // Quick play's easy level of a mode won, its card, the next level and
    // pause's pop-ups.
    void QuickPlayCard(std::vector<Step>& steps, const char* name, const char* panel) {
        QuickPlayEasy(steps, panel);
        WinWatchAndContinue(
            steps, std::string(name) + " easy", [this] { return Board().level > mWonLevel; },
            std::string(name) == "Classic");
        steps.push_back(NextLevelTakesClicks("the next level takes clicks"));
        steps.push_back(Watch("the level stands", kWatchMs));
        const auto pauseOpen = [this] { return PauseOpen(); };
        steps.push_back({"Pause", Click("btnPause"), pauseOpen});
        steps.push_back(Watch("pause stands", kWatchMs));
        steps.push_back({"pause Options", Click("btnOptions"),
                         [this] { return Shows("scripts/options.lua", "vlkOptionsDialog"); }});
        steps.push_back({"back to pause", Click("btnOk"), pauseOpen});
        steps.push_back({"pause Main menu asks first", Click("btnMainMenu"),
                         [this] { return TopName() == "scripts/confirm.lua"; }});
        steps.push_back({"No keeps the game", Click("btnNo"), pauseOpen});
        MainMenuYes(steps, "Main menu, Yes: the menu");
    }

    static constexpr uint32_t kWatchMs = 4000;
    static constexpr uint32_t kCardMs = 12000;
    // The game time within which a pop-up answers a press of its OK.
    static constexpr uint32_t kOkMs = 2000;
    uint32_t mOkAt = 0;
    // The pop-up whose OK was pressed last (its screen and the times that
    // screen opened), while it stands.
    std::string mOkOn;
    bool mOkUnanswered = false;
    platform::SdlWindow mGlWindow;
    bool mSetUp = false;
    uint32_t mWatchFrom = 0;
    bool mDoctored = false;
    uint32_t mChecked = 0;
    uint32_t mDiffering = 0;
    uint32_t mWhole = 0;
    uint32_t mPartial = 0;
    std::vector<std::string> mUnlikeOn;
};

TEST_P(GameFlowPictureTest, EveryPartialFrameIsTheWholeFrame) {
    std::vector<Step> steps;
    FirstStart(steps);
    steps.push_back(Watch("the menu stands", kWatchMs));
    switch (GetParam().screens) {
    case Screens::kMenus:
        WatchMenuButton(steps, "btnAchievements", "scripts/achievement.lua", "wndAchievements",
                        "btnBack");
        WatchMenuButton(steps, "btnCredits", "scripts/credits.lua", "wndCreditsFade", "btnBack");
        WatchMenuButton(steps, "btnInstructions", "scripts/instructions.lua", "wndInstructions",
                        "btnOk");
        WatchMenuButton(steps, "btnOptions", "scripts/options.lua", "vlkOptionsDialog", "btnOk");
        WatchMenuButton(steps, "btnChangePlayer", "scripts/changeplayer.lua", "wndChangePlayer",
                        "btnCancel");
        WatchMenuButton(steps, "btnQuickPlay", "scripts/quickplay.lua", "wndQuickPlay", "btnBack");
        WatchMenuButton(steps, "btnQuit", "scripts/quit_verify.lua", "", "btnNo");
        QuestMap(steps, true);
        break;
    case Screens::kClassic:
        QuickPlayCard(steps, "Classic", "PanelClassic");
        break;
    case Screens::kBlitz:
        QuickPlayCard(steps, "Blitz", "PanelBlitz");
        break;
    case Screens::kStrategy:
        QuickPlayCard(steps, "Strategy", "PanelStrategy");
        break;
    case Screens::kRome:
        QuickPlayCard(steps, "Rome", "PanelCradleRome");
        break;
    case Screens::kJokerInTheQuest:
        // Node 4 plays Joker, whose card is the Joker score card; its win
        // gives the wild card, which the reward pop-up then tells.
        steps.push_back(QuestWonUpTo(3));
        QuestMap(steps, false);
        PlayNode(steps, 4);
        WinWatchAndContinue(steps, "node 4", [this] {
            if (!Shows("scripts/reward.lua", "wndReward"))
                return false;
            TWindow* text = Find("lblReward");
            const std::string said = text && text->IsKindOf(TText::GetClassId())
                                         ? static_cast<TText*>(text)->GetText().ToStd()
                                         : std::string();
            if (said.find("wild card joins the cards from now on") == std::string::npos)
                mProblems.push_back("the reward pop-up after node 4 says: " + said);
            return true;
        });
        steps.push_back(Watch("the wild card won is told", kWatchMs));
        steps.push_back({"OK: the map", Click("btnOk"), [this] { return MapReady(); }});
        steps.push_back(Watch("the map stands again", kWatchMs));
        break;
    case Screens::kQuestEnd:
        // Every node won: the map plays the end of the quest, its message
        // and button, the fireworks; then the medals, and Back to the map.
        steps.push_back(QuestWonUpTo(56));
        steps.push_back({"menu Quest: the end of the quest", Click("btnQuest"),
                         [this] { return Shows("scripts/finish_quest.lua", "wndFinishQuest"); },
                         kLevelMs});
        steps.push_back(Await(
            "its message",
            [this] {
                TWindow* panel = Find("bmpPanel");
                return panel && panel->IsVisible();
            },
            60000));
        steps.push_back(Watch("the message stands", kWatchMs));
        steps.push_back({"its button: the medals", Click("btnBack"),
                         [this] { return Shows("scripts/achievement.lua", "wndAchievements"); },
                         kLevelMs});
        steps.push_back(Watch("the medals stand", kWatchMs));
        steps.push_back({"Back: the map", Click("btnBack"), [this] { return MapReady(); }});
        steps.push_back(Watch("the map stands", kWatchMs));
        break;
    }
    ASSERT_TRUE(Play(steps)) << Report();
    EXPECT_EQ(LogFaults(), "") << Report();
    EXPECT_GT(mChecked, 0u) << "no partial frame was checked: " << mWhole << " frames drawn whole, "
                            << mPartial << " in part";
    std::string screens;
    for (const std::string& screen : mUnlikeOn)
        screens += " " + screen;
    EXPECT_EQ(mDiffering, 0u) << mDiffering << " of " << mChecked
                              << " partial frames unlike the whole frame, on:" << screens << "\n"
                              << UnlikeFrames();
}

INSTANTIATE_TEST_SUITE_P(Runs, GameFlowPictureTest,
                         ::testing::Values(PictureRun{"Menus", Screens::kMenus},
                                           PictureRun{"Classic", Screens::kClassic},
                                           PictureRun{"Blitz", Screens::kBlitz},
                                           PictureRun{"Strategy", Screens::kStrategy},
                                           PictureRun{"Rome", Screens::kRome},
                                           PictureRun{"JokerInTheQuest", Screens::kJokerInTheQuest},
                                           PictureRun{"QuestEnd", Screens::kQuestEnd}),
                         [](const ::testing::TestParamInfo<PictureRun>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
