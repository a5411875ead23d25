// The game's own start-up scripts and first screens, from the build's
// assets folder, run by GameMain on the null window: with a player the main
// menu opens with the player's name, a close request asks the quit
// question, and Enter on it (Yes) ends the game; without one the register
// screen comes first. Quick play's tip shows at the first move onto a
// difficulty.

#include "game/startup/ShippedGameFixture.h"

#include "framework/core/prefs/TPrefsDB.h"
#include "framework/script/host/TScript.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/widgets/TButton.h"
#include "framework/ui/widgets/TText.h"
#include "game/screens/wndQuickPlay.h"
#include "platform/time/manual/ManualTimeSource.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/WindowMessage.h"
#include "velk/GameStartup.h"
#include "velk/globals/GameGlobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class ShippedScreensTest : public ShippedGameFixture {
protected:
    // A stored player, Ann, who has seen the intro: the game starts at
    // the main menu.
    static void StoreAnn() {
        TPrefsDB prefs(true);
        prefs.SetValue(TString("vlkName"), TString("Ann"), 0, true);
        prefs.SetInt(TString("vlkUser"), 0, -1, true);
        prefs.SetInt(TString("vlkFirstTime"), 1, 0, true);
    }
    void SetUp() override {
        ShippedGameFixture::SetUp();
        UseBuildAssets(Assets::kLinked);
        OpenGameWindow();
    }

    TWindowManager* Manager() const { return mApplication->GetWindowManager(); }
    std::string TopModal() const {
        TWindow* top = Manager()->GetTopModal();
        return top ? top->GetName().ToStd() : "(none)";
    }
    // The main menu standing in the screen, or null.
    TWindow* Menu() const {
        TWindow* top = Manager()->GetTopModal();
        return top ? top->FindChild(TString("mainmenu"), int32_t{1}) : nullptr;
    }
    std::string TextOf(const char* name) const {
        TWindow* top = Manager()->GetTopModal();
        TWindow* window = top ? top->FindChild(TString(name), int32_t{-1}) : nullptr;
        if (!window || !window->IsKindOf(TText::GetClassId()))
            return "(no text " + std::string(name) + ")";
        return static_cast<TText*>(window)->GetText().ToStd();
    }
};

TEST_F(ShippedScreensTest, TheMenuOpensAndClosingAsksBeforeYesEndsTheGame) {
    StoreAnn();
    platform::ManualTimeSource clock(5000);
    platform::ScopedTimeSource scope(clock);
    // Each idle wait moves the clock on by the time asked, so the screens'
    // tasks run; what happens next waits until the screen it needs stands.
    int phase = 0;
    int waits = 0;
    std::string firstScreen, player;
    double guardWhileAsking = -1;
    mWindow->SetWaitHook([&](uint32_t timeout) {
        clock.Advance(timeout ? timeout : 1);
        if (++waits > 2000) {
            // Still running: end it, the checks below tell why.
            mWindow->Inject(platform::kWmQuit);
            return;
        }
        if (phase == 0 && Menu()) {
            firstScreen = Menu()->GetClassName();
            player = TextOf("lblUserName");
            mWindow->Inject(platform::kWmClose);
            phase = 1;
        } else if (phase == 1 && TopModal() == "scripts/quit_verify.lua") {
            guardWhileAsking = GetGameScript()->GetGlobalNumber("gQuitVerifyActive");
            // Enter presses the question's default button, Yes.
            mWindow->Inject(platform::kWmKeyDown, platform::kVkReturn);
            mWindow->Inject(platform::kWmChar, '\r');
            phase = 2;
        }
    });
    EXPECT_EQ(GameMain(mApplication, ""), 0);
    mWindow->SetWaitHook(nullptr);
    EXPECT_EQ(firstScreen, "wndMainMenu");
    EXPECT_EQ(player, "Ann");
    EXPECT_EQ(phase, 2) << "the question did not come";
    EXPECT_EQ(guardWhileAsking, 1.0);
    EXPECT_LE(waits, 2000) << "Yes did not end the game";
    const std::string log = ReadFile((UserFolder() / "logfile.txt").string());
    EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
    EXPECT_EQ(log.find("Lua Error"), std::string::npos) << log;
}

TEST_F(ShippedScreensTest, WithoutPlayersTheRegisterScreenComesFirst) {
    platform::ManualTimeSource clock(5000);
    platform::ScopedTimeSource scope(clock);
    int waits = 0;
    std::string firstScreen;
    mWindow->SetWaitHook([&](uint32_t timeout) {
        clock.Advance(timeout ? timeout : 1);
        if (firstScreen.empty() && TopModal() != "(none)" && !Menu())
            firstScreen = TopModal();
        if (++waits > 500 || !firstScreen.empty())
            mWindow->Inject(platform::kWmQuit);
    });
    EXPECT_EQ(GameMain(mApplication, ""), 0);
    mWindow->SetWaitHook(nullptr);
    EXPECT_EQ(firstScreen, "scripts/register.lua");
    const std::string log = ReadFile((UserFolder() / "logfile.txt").string());
    EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
    EXPECT_EQ(log.find("Lua Error"), std::string::npos) << log;
}

// Quick play's tip follows the pointer from its first move: onto Classic
// easy from nowhere, then straight from there onto Blitz easy in one move
// (a quick hand), each shows its tip without a second move.
TEST_F(ShippedScreensTest, QuickPlaysTipShowsAtTheFirstMoveOntoADifficulty) {
    StoreAnn();
    platform::ManualTimeSource clock(5000);
    platform::ScopedTimeSource scope(clock);
    const auto find = [this](const char* name) -> TWindow* {
        TWindow* top = Manager()->GetTopModal();
        return top ? top->FindChild(TString(name), int32_t{-1}) : nullptr;
    };
    const auto easy = [&find](const char* panel) -> TWindow* {
        TWindow* window = find(panel);
        return window ? window->FindChild(TString("btnDifficulty1"), int32_t{1}) : nullptr;
    };
    // One move (or a click) at the window's centre.
    const auto pointAt = [this](TWindow* window, bool click) {
        const TRect r = window->GetScreenRect();
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        const intptr_t at = platform::MakeLParam(x, y);
        mWindow->SetPointerPosition(x, y, true);
        mWindow->Inject(platform::kWmMouseMove, 0, at);
        if (click) {
            mWindow->Inject(platform::kWmLButtonDown, platform::kMkLButton, at);
            mWindow->Inject(platform::kWmLButtonUp, 0, at);
        }
    };
    const auto hovered = [](TWindow* button) {
        return button && button->IsKindOf(TButton::GetClassId()) &&
               static_cast<TButton*>(button)->GetState() == TButton::kRollover;
    };
    struct Seen {
        bool shown = false;
        int index = -1;
        bool lit = false;
    };
    Seen classic, blitz;
    int phase = 0;
    int waits = 0;
    uint32_t movedAt = 0;
    mWindow->SetWaitHook([&](uint32_t timeout) {
        clock.Advance(std::clamp<uint32_t>(timeout, 1, 16));
        if (++waits > 20000) {
            mWindow->Inject(platform::kWmQuit);
            return;
        }
        TWindow* blocker = find("btnBlocker");
        const bool takesClicks = blocker && !blocker->IsVisible();
        auto* quick = dynamic_cast<wndQuickPlay*>(find("quickplay"));
        TWindow* tip = find("gpxToolTip");
        // Half a second of game time after each move: far past the 16 ms
        // step that looks at the buttons.
        const bool settled = clock.NowMs() - movedAt >= 500;
        if (phase == 0 && Menu() && takesClicks && find("btnQuickPlay")) {
            pointAt(find("btnQuickPlay"), true);
            phase = 1;
        } else if (phase == 1 && quick && takesClicks &&
                   quick->GetCurtainState() == wndQuickPlay::kRunning && easy("PanelClassic")) {
            pointAt(easy("PanelClassic"), false);
            phase = 2;
            movedAt = clock.NowMs();
        } else if (phase == 2 && settled && quick && tip && easy("PanelBlitz")) {
            classic = {tip->IsVisible(), quick->GetToolTipIndex(), hovered(easy("PanelClassic"))};
            pointAt(easy("PanelBlitz"), false);
            phase = 3;
            movedAt = clock.NowMs();
        } else if (phase == 3 && settled && quick && tip) {
            blitz = {tip->IsVisible(), quick->GetToolTipIndex(), hovered(easy("PanelBlitz"))};
            mWindow->Inject(platform::kWmQuit);
            phase = 4;
        }
    });
    GameMain(mApplication, "");
    mWindow->SetWaitHook(nullptr);
    ASSERT_EQ(phase, 4) << "quick play never stood ready";
    EXPECT_TRUE(classic.lit);
    EXPECT_TRUE(classic.shown);
    EXPECT_EQ(classic.index, 0);
    EXPECT_TRUE(blitz.lit) << "Blitz easy waits for a second move";
    EXPECT_TRUE(blitz.shown);
    EXPECT_EQ(blitz.index, 3);
}

// Quick play's curtains, drawn over the screen's own window, hide all of
// the screen while they play: no window that shows (Back among them) is
// drawn after that window, over the curtains; only the input blocker,
// which draws nothing, lies there. Looked at as the curtains open and
// again as Back closes them.
TEST_F(ShippedScreensTest, QuickPlaysCurtainsHideTheWholeScreen) {
    StoreAnn();
    platform::ManualTimeSource clock(5000);
    platform::ScopedTimeSource scope(clock);
    const auto find = [this](const char* name) -> TWindow* {
        TWindow* top = Manager()->GetTopModal();
        return top ? top->FindChild(TString(name), int32_t{-1}) : nullptr;
    };
    const auto click = [this](TWindow* window) {
        const TRect r = window->GetScreenRect();
        const intptr_t at = platform::MakeLParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        mWindow->SetPointerPosition((r.left + r.right) / 2, (r.top + r.bottom) / 2, true);
        mWindow->Inject(platform::kWmMouseMove, 0, at);
        mWindow->Inject(platform::kWmLButtonDown, platform::kMkLButton, at);
        mWindow->Inject(platform::kWmLButtonUp, 0, at);
    };
    // The windows that show and are drawn after the screen's window, over
    // its curtains: its brothers are drawn from the last to the first.
    const auto overCurtains = [](wndQuickPlay* quick) {
        const auto& brothers = quick->GetParent()->GetChildren();
        std::string over;
        bool after = false;
        for (auto it = brothers.rbegin(); it != brothers.rend(); ++it) {
            if (after && (*it)->IsVisible() && !((*it)->GetName() == "btnBlocker"))
                over += (*it)->GetName().ToStd() + " ";
            after = after || *it == quick;
        }
        return over;
    };
    std::vector<std::string> seen;
    int phase = 0;
    int waits = 0;
    mWindow->SetWaitHook([&](uint32_t timeout) {
        clock.Advance(std::clamp<uint32_t>(timeout, 1, 16));
        if (++waits > 20000) {
            mWindow->Inject(platform::kWmQuit);
            return;
        }
        TWindow* blocker = find("btnBlocker");
        const bool takesClicks = blocker && !blocker->IsVisible();
        auto* quick = dynamic_cast<wndQuickPlay*>(find("quickplay"));
        if (phase == 0 && Menu() && takesClicks && find("btnQuickPlay")) {
            click(find("btnQuickPlay"));
            phase = 1;
        } else if (phase == 1 && quick && quick->GetCurtain()) {
            seen.push_back("opening: " + overCurtains(quick));
            phase = 2;
        } else if (phase == 2 && quick && takesClicks &&
                   quick->GetCurtainState() == wndQuickPlay::kRunning && find("btnBack")) {
            click(find("btnBack"));
            phase = 3;
        } else if (phase == 3 && quick &&
                   quick->GetCurtainState() == wndQuickPlay::kClosingToBack) {
            seen.push_back("closing: " + overCurtains(quick));
            mWindow->Inject(platform::kWmQuit);
            phase = 4;
        }
    });
    GameMain(mApplication, "");
    mWindow->SetWaitHook(nullptr);
    ASSERT_EQ(phase, 4) << "quick play's curtains were not seen both ways";
    EXPECT_EQ(seen, (std::vector<std::string>{"opening: ", "closing: "}));
}

} // namespace
