// The quick play screen: the difficulties the player has opened, the tip
// over the difficulty under the pointer (or over a locked one's plate), and
// the curtains: Back and Play
// wait for the opening one, Play ends in "closeQuickPlay()" and Back in
// the way back to the menu.

#include "game/screens/wndQuickPlay.h"

#include "framework/core/system/TEvent.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/widgets/TButton.h"
#include "framework/ui/widgets/TImage.h"
#include "framework/ui/widgets/TText.h"
#include "game/screens/clsPanelModeGame.h"
#include "platform/time/manual/ManualTimeSource.h"
#include "velk/globals/GameGlobals.h"

#include "ScreenFixture.h"

#include <string>

namespace {

// Fixture for the quick play screen. Both curtain files are written with a length of 400, so
// advancing 400 ms takes a curtain to its end. The spies record the named script calls in order,
// and Calls() returns them joined by commas.
class QuickPlayTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        WriteCurtain("anim/curtainsopen.xml", 400);
        WriteCurtain("anim/curtainsclose.xml", 400);
        ClearNameRegistry();
        InitFileSystem();
        SpyOn({"DisableAllButtons", "EnableAllButtons", "closeQuickPlay"});
        AddPlayer("Ann");
    }
    // The screen with the five panels; the tip positions as given (Lua
    // list text).
    wndQuickPlay* MakeScreen(const std::string& positions) {
        // The positions text is spliced into a Lua list and read as x, y pairs. "10, 20, 30, 40"
        // gives two tip places, and Positions() gives fifteen.
        auto* quick = Make<wndQuickPlay>(wndQuickPlay::Create,
                                         "name = 'quick', w = 1024, h = 768, ToolTip_Position = {" +
                                             positions + "}",
                                         screen, false);
        // Panel n (from 0) stands at x = 200 n, its difficulty d (from 1)
        // at y = 60 d, 150 x 50 (PlateCentre).
        int n = 0;
        // The panel order fixes the tip index: panel n's difficulty d (from 0) is index 3 n + d.
        // For example, Blitz easy is 3, Classic medium is 1 and Joker hard is 14.
        for (const char* panelName :
             {"PanelClassic", "PanelBlitz", "PanelStrategy", "PanelCradleRome", "PanelJoker"}) {
            auto* panel = Make<clsPanelModeGame>(
                clsPanelModeGame::Create,
                std::string("name = '") + panelName + "', x = " + std::to_string(200 * n++) +
                    ", y = 0, w = 190, h = 240, st_easy = 1, st_medium = 1, st_hard = 1",
                quick, false);
            // Each difficulty gets a button and a lock plate with the same rectangle, so the plate
            // covers the button's place. The plate carries its own lblName words.
            for (int d = 1; d <= 3; ++d) {
                const std::string place =
                    ", x = 0, y = " + std::to_string(60 * d) + ", w = 150, h = 50";
                Make<TButton>(TButton::Create,
                              "name = 'btnDifficulty" + std::to_string(d) + "'" + place, panel);
                auto* lock = Make<TImage>(
                    TImage::Create, "name = 'bmpDifficulty" + std::to_string(d) + "_lock1'" + place,
                    panel, false);
                // The plate's words.
                Make<TText>(TText::Create,
                            "name = 'lblName', label = '#', x = 40, y = 5, w = 80, h = 20", lock);
                // Each window is post-initialised only after its children are made: the plate
                // after its words, the panel after its difficulties, and the screen last.
                PostInit(lock);
            }
            PostInit(panel);
        }
        // The tip holds three texts. Tests read lblBest as the title line, txtScore as the value
        // and txtGoal as the last line.
        TWindow* tip =
            Make<TWindow>(TWindow::Create, "name = 'gpxToolTip', w = 100, h = 40", quick);
        Make<TText>(TText::Create, "name = 'lblBest', label = '#', w = 100, h = 40", tip);
        Make<TText>(TText::Create, "name = 'txtScore', label = '#', w = 100, h = 40", tip);
        Make<TText>(TText::Create, "name = 'txtGoal', label = '#', w = 100, h = 40", tip);
        PostInit(quick);
        return quick;
    }
    // Pair i is (100 + i, 200 + i), so a tip at index i stands at left 100 + i, top 200 + i. Index
    // 3 gives (103, 203).
    static std::string Positions() {
        std::string list;
        for (int i = 0; i < 15; ++i)
            list += std::to_string(100 + i) + ", " + std::to_string(200 + i) + ", ";
        return list;
    }
    clsPanelModeGame* Panel(TWindow* quick, const char* name) {
        return static_cast<clsPanelModeGame*>(quick->FindChild(TString(name), int32_t{-1}));
    }
    // d counts from 0 (0 easy, 2 hard), unlike the 1-based names btnDifficulty1..3 built above.
    TButton* Difficulty(TWindow* quick, const char* panel, int d) {
        return Panel(quick, panel)->GetDifficulties()[static_cast<size_t>(d)]->button;
    }
    // Time moves in 16 ms ticks, the clock and the screen together, and a remainder rounds up to a
    // whole tick. 64 ms is four ticks, and 400 ms is twenty-five ticks, or exactly 400.
    void Advance(wndQuickPlay* quick, uint32_t ms) {
        for (uint32_t done = 0; done < ms; done += 16) {
            clock.Advance(16);
            quick->Step(16);
        }
    }
    // The middle of the plate (or button) of panel n's difficulty d, and a
    // point away from every panel.
    static TPoint PlateCentre(int n, int d) { return TPoint(200 * n + 75, 60 * d + 25); }
    // The move goes through the window manager, so its hit test, not the test, picks the window
    // under the point.
    void MovePointer(TPoint at) {
        TEvent event;
        MakeEvent(event, kEventPointerMove, at.x, at.y, 0, 0);
        manager->HandleEvent(event);
    }
    // Defaults to txtScore, the value line: a high score, or a difficulty's name on a locked
    // plate.
    static std::string TipText(TWindow* quick, const char* name = "txtScore") {
        return static_cast<TText*>(quick->FindChild(TString(name), int32_t{-1}))->GetText().ToStd();
    }

    // The clock starts at 10000 and is constructed before scope. scope therefore installs it for
    // the fixture's life and, as members are destroyed in reverse order, is gone before the clock.
    platform::ManualTimeSource clock{10000};
    platform::ScopedTimeSource scope{clock};
};

// UserDiffBlitz 6 has bits 2 and 4, so Blitz's medium and hard open. Joker's 4 opens only hard.
// The other modes have no value and keep medium and hard locked. Easy is open in every row.
TEST_F(QuickPlayTest, MediumOpensWithBitTwoAndHardWithBitFour) {
    Run("qvd_setCurrentUserInt('UserDiffBlitz', 6); qvd_setCurrentUserInt('UserDiffJoker', 4)");
    wndQuickPlay* quick = MakeScreen(Positions());
    // The screen sets GameStyleCode when it is made.
    EXPECT_EQ(2, GameStyleCode);
    const struct {
        const char* panel;
        bool easy, medium, hard; // locked
    } cases[] = {{"PanelBlitz", false, false, false},
                 {"PanelJoker", false, true, false},
                 {"PanelClassic", false, true, true},
                 {"PanelStrategy", false, true, true},
                 {"PanelCradleRome", false, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel);
        clsPanelModeGame* panel = Panel(quick, c.panel);
        EXPECT_EQ(c.easy, panel->IsDifficultyLocked(0));
        EXPECT_EQ(c.medium, panel->IsDifficultyLocked(1));
        EXPECT_EQ(c.hard, panel->IsDifficultyLocked(2));
        // The medium button is visible exactly when medium is open; a locked one leaves its place
        // to the plate.
        EXPECT_EQ(!c.medium, Difficulty(quick, c.panel, 1)->IsVisible());
    }
}

// Easy reads the "Small" high score and hard the "Large" one. Blitz easy (index 3) shows 1234, and
// Joker hard (index 14) shows 77.
TEST_F(QuickPlayTest, TheTipFollowsTheDifficultyUnderThePointer) {
    Run("qvd_setCurrentUserInt('UserHighScoreBlitzSmall', 1234);"
        "qvd_setCurrentUserInt('UserHighScoreJokerLarge', 77)");
    wndQuickPlay* quick = MakeScreen(Positions());
    TWindow* tip = quick->FindChild(TString("gpxToolTip"), int32_t{1});
    EXPECT_FALSE(tip->IsVisible());
    ASSERT_EQ(15u, quick->GetToolTipPositions().size());

    Difficulty(quick, "PanelBlitz", 0)->SetState(TButton::kRollover);
    // Five more ticks with the same rollover leave the change count at 1: the tip is set only when
    // the index changes.
    for (int i = 0; i < 5; ++i)
        Advance(quick, 16);
    EXPECT_EQ(3, quick->GetToolTipIndex());
    EXPECT_EQ(1, quick->GetToolTipChanges()) << "set once while the pointer stays";
    EXPECT_TRUE(tip->IsVisible());
    EXPECT_EQ("1234", TipText(quick));
    // The mode's goal, by its label (the test has no string table).
    EXPECT_EQ("quick_goal_blitz", TipText(quick, "txtGoal"));
    EXPECT_EQ(103, tip->GetRect().left);
    EXPECT_EQ(203, tip->GetRect().top);

    Difficulty(quick, "PanelBlitz", 0)->SetState(TButton::kNormal);
    Difficulty(quick, "PanelJoker", 2)->SetState(TButton::kRollover);
    Advance(quick, 16);
    EXPECT_EQ(14, quick->GetToolTipIndex());
    EXPECT_EQ(2, quick->GetToolTipChanges());
    EXPECT_EQ("77", TipText(quick));
    EXPECT_EQ("quick_goal_joker", TipText(quick, "txtGoal"));
    EXPECT_EQ(114, tip->GetRect().left);

    // With no button in rollover, the index goes to kNoTip and the tip hides.
    Difficulty(quick, "PanelJoker", 2)->SetState(TButton::kNormal);
    Advance(quick, 16);
    EXPECT_EQ(wndQuickPlay::kNoTip, quick->GetToolTipIndex());
    EXPECT_FALSE(tip->IsVisible());
}

// A locked difficulty shows its plate in the button's place; with the
// pointer on the plate (or on its words) the tip names the difficulty and
// says what opens it. An open difficulty's hidden plate shows nothing.
TEST_F(QuickPlayTest, TheTipOverALockedPlateSaysWhatOpensIt) {
    // UserDiffBlitz 2 opens only Blitz's medium, whose best is 55. Blitz's hard stays locked, as
    // does every medium and hard of the other modes.
    Run("qvd_setCurrentUserInt('UserDiffBlitz', 2); "
        "qvd_setCurrentUserInt('UserHighScoreBlitzMedium', 55)");
    wndQuickPlay* quick = MakeScreen(Positions());
    // The opening curtain must end first, or the pointer's tips would not be looked at.
    Advance(quick, 400);
    TWindow* tip = quick->FindChild(TString("gpxToolTip"), int32_t{1});
    const struct {
        const char* what;
        TPoint at;
        int32_t index;
        // There is no string table, so titles and lines come back as their keys.
        const char *title, *value, *line; // null: no tip
    } cases[] = {
        {"Classic's locked medium", PlateCentre(0, 2), 1, "quick_tip_locked", "quick_medium",
         "quick_tip_opens_medium"},
        {"the words on Joker's locked hard", TPoint(855, 190), 14, "quick_tip_locked", "quick_hard",
         "quick_tip_opens_hard"},
        {"Blitz's open medium: its button, not its plate", PlateCentre(1, 2), 4, "quick_best", "55",
         "quick_goal_blitz"},
        {"Blitz's locked hard", PlateCentre(1, 3), 5, "quick_tip_locked", "quick_hard",
         "quick_tip_opens_hard"},
        {"between the panels", TPoint(195, 150), wndQuickPlay::kNoTip, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MovePointer(c.at);
        Advance(quick, 16);
        EXPECT_EQ(c.index, quick->GetToolTipIndex());
        ASSERT_EQ(c.title != nullptr, tip->IsVisible());
        if (!c.title)
            continue;
        EXPECT_EQ(c.title, TipText(quick, "lblBest"));
        EXPECT_EQ(c.value, TipText(quick));
        EXPECT_EQ(c.line, TipText(quick, "txtGoal"));
        // The left edge follows the index through Positions(): 100 + index.
        EXPECT_EQ(100 + c.index, tip->GetRect().left);
    }
    // Resting on a plate sets the tip once.
    MovePointer(PlateCentre(2, 2));
    Advance(quick, 16);
    const int32_t changes = quick->GetToolTipChanges();
    for (int i = 0; i < 5; ++i)
        Advance(quick, 16);
    EXPECT_EQ(changes, quick->GetToolTipChanges());
}

// Only two tip places exist. Classic medium, index 1, uses the second, (30, 40). Joker easy, index
// 12, has none, so the tip shows at the place it last had.
TEST_F(QuickPlayTest, ADifficultyWithoutATipPlaceKeepsTheTipWhereItIs) {
    wndQuickPlay* quick = MakeScreen("10, 20, 30, 40");
    ASSERT_EQ(2u, quick->GetToolTipPositions().size());
    TWindow* tip = quick->FindChild(TString("gpxToolTip"), int32_t{1});
    Difficulty(quick, "PanelClassic", 1)->SetState(TButton::kRollover);
    Advance(quick, 16);
    EXPECT_EQ(30, tip->GetRect().left);
    Difficulty(quick, "PanelClassic", 1)->SetState(TButton::kNormal);
    Difficulty(quick, "PanelJoker", 0)->SetState(TButton::kRollover);
    Advance(quick, 16);
    EXPECT_EQ(12, quick->GetToolTipIndex());
    EXPECT_TRUE(tip->IsVisible());
    EXPECT_EQ(30, tip->GetRect().left);
    EXPECT_EQ(40, tip->GetRect().top);
}

// Making the screen starts the opening curtain and disables the buttons. Back and Play before it
// ends change nothing.
TEST_F(QuickPlayTest, BackDuringTheOpeningCurtainIsIgnored) {
    wndQuickPlay* quick = MakeScreen(Positions());
    EXPECT_EQ(wndQuickPlay::kOpening, quick->GetCurtainState());
    EXPECT_EQ("DisableAllButtons", Calls());
    Advance(quick, 64);
    ASSERT_TRUE(Run("gfn_onQuickPlayButton_Back()"));
    ASSERT_TRUE(Run("gfn_onQuickPlayButton_Play()"));
    EXPECT_EQ(wndQuickPlay::kOpening, quick->GetCurtainState());
    // 64 + 400 ms passes the 400 ms curtain, so the screen runs and the buttons are enabled.
    Advance(quick, 400);
    EXPECT_EQ(wndQuickPlay::kRunning, quick->GetCurtainState());
    EXPECT_EQ("DisableAllButtons,EnableAllButtons", Calls());
    EXPECT_FALSE(manager->IsDrawAborted());

    // Back closes the curtain and disables the buttons again. When the close ends, the curtain is
    // gone and the frame's draw is aborted.
    ASSERT_TRUE(Run("gfn_onQuickPlayButton_Back()"));
    EXPECT_EQ(wndQuickPlay::kClosingToBack, quick->GetCurtainState());
    Advance(quick, 400);
    EXPECT_EQ(nullptr, quick->GetCurtain());
    EXPECT_EQ("DisableAllButtons,EnableAllButtons,DisableAllButtons", Calls());
    EXPECT_TRUE(manager->IsDrawAborted()) << "no frame of the screen half gone";
}

// Play closes the curtain. Once the close has taken its 400 ms, closeQuickPlay is called after the
// buttons are disabled.
TEST_F(QuickPlayTest, PlayClosesTheCurtainThenHandsOverToTheScript) {
    wndQuickPlay* quick = MakeScreen(Positions());
    Advance(quick, 400);
    ASSERT_EQ(wndQuickPlay::kRunning, quick->GetCurtainState());
    ASSERT_TRUE(Run("gfn_onQuickPlayButton_Play()"));
    EXPECT_EQ(wndQuickPlay::kClosingToPlay, quick->GetCurtainState());
    // Back while it closes changes nothing.
    ASSERT_TRUE(Run("gfn_onQuickPlayButton_Back()"));
    EXPECT_EQ(wndQuickPlay::kClosingToPlay, quick->GetCurtainState());
    Advance(quick, 400);
    EXPECT_EQ("DisableAllButtons,EnableAllButtons,DisableAllButtons,closeQuickPlay", Calls());
}

} // namespace
