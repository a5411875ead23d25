// The main menu on a hand clock: the figure greets, stands five to ten
// seconds and greets again; everything stands still while the application
// is inactive; the curtains disable and enable the buttons and the closing
// one ends in one "closeMainMenu()".

#include "game/screens/wndMainMenu.h"

#include "framework/core/prefs/TPrefsDB.h"
#include "framework/host/TGameState.h"
#include "framework/script/animation/TAnimatedSprite.h"
#include "framework/ui/widgets/TText.h"
#include "game/screens/ScreenCurtain.h"
#include "platform/time/manual/ManualTimeSource.h"
#include "support/LogText.h"
#include "velk/display/vlkClip.h"
#include "velk/game/GameTuning.h"

#include "ScreenFixture.h"

#include <string>

namespace {

// Fixture for the menu tests: both curtain files are written and the four figures' stand and
// greeting animations are made available. The spied script calls are recorded so Calls() can list
// them comma-joined. The window is marked active so the menu runs from its first step.
class MainMenuTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        WriteCurtain("anim/curtainsopen.xml", 400);
        WriteCurtain("anim/curtainsclose.xml", 400);
        UseAnimations({"anim_avatar_boy_stand", "anim_avatar_boy_greeting",
                       "anim_avatar_girl_stand", "anim_avatar_girl_greeting",
                       "anim_avatar_dog_stand", "anim_avatar_dog_greeting", "anim_avatar_cat_stand",
                       "anim_avatar_cat_greeting"});
        // A later SpyOn restarts the record, so Calls() then lists only what happened after it.
        SpyOn({"DisableAllButtons", "EnableAllButtons", "closeMainMenu"});
        // The value "1" is what lets the menu advance; setting it to "0" pauses the figure, its
        // timer and the curtains.
        TGameState::GetInstance()->SetState(TString("WindowActivated"), TString("1"));
    }

    wndMainMenu* MakeMenu() {
        // Each figure gets its own place, so a test can tell which one is shown by its X and Y,
        // e.g. the cat at 130, 230.
        auto* menu = Make<wndMainMenu>(
            wndMainMenu::Create,
            "name = 'menu', w = 1024, h = 768, avatar_boy = { x = 100, y = 200 },"
            "avatar_girl = { x = 110, y = 210 }, avatar_dog = { x = 120, y = 220 },"
            "avatar_cat = { x = 130, y = 230 }",
            screen, false);
        // The label gfn_updateData fills with the current player's name; it is found by name among
        // the menu's children.
        Make<TText>(TText::Create, "name = 'lblUserName', w = 300, h = 40", menu);
        // Runs after the label is made, so the menu is post-initialised with it already among its
        // children.
        PostInit(menu);
        return menu;
    }
    // Moves the clock and the menu on in 16 ms steps, the figure's script
    // with them.
    void Advance(wndMainMenu* menu, uint32_t ms) {
        // Goes in whole 16 ms steps and rounds up: Advance(menu, 40) runs three steps, 48 ms.
        for (uint32_t done = 0; done < ms; done += 16) {
            // The clock moves first, then queued tasks run, then the menu steps, so the menu sees
            // the new time and any script work that time released.
            clock.Advance(16);
            RunTasks();
            menu->Step(16);
        }
    }
    // The name of the animation the figure shows.
    static std::string Showing(const wndMainMenu* menu) {
        // Yields "set" when the figure's sprite has an animated texture and "none" otherwise,
        // including when there is no sprite at all.
        const auto& sprite = menu->GetFigure()->GetAnimatedSprite();
        return sprite && sprite->GetAnimatedTexture() ? "set" : "none";
    }

    // Starts at 10000 ms; the scope is declared after it, so the clock exists when the scope
    // installs it and outlives the scope.
    platform::ManualTimeSource clock{10000};
    platform::ScopedTimeSource scope{clock};
};

TEST_F(MainMenuTest, TheFigureGreetsThenStandsFiveToTenSecondsThenGreetsAgain) {
    wndMainMenu* menu = MakeMenu();
    ASSERT_NE(nullptr, menu->GetFigure());
    EXPECT_EQ(wndMainMenu::kGreeting, menu->GetAvatarState());
    EXPECT_EQ("set", Showing(menu));
    EXPECT_EQ(100.0f, menu->GetFigure()->GetX());
    EXPECT_EQ(200.0f, menu->GetFigure()->GetY());
    // The greeting plays to its end (four frames of 60 ms), then the figure
    // stands.
    int steps = 0;
    // The cap of 100 steps ends the loop if the greeting never finishes.
    while (menu->GetAvatarState() == wndMainMenu::kGreeting && steps < 100) {
        Advance(menu, 16);
        ++steps;
    }
    ASSERT_EQ(wndMainMenu::kStanding, menu->GetAvatarState());
    // Four 60 ms frames make 240 ms; the upper bound of 320 leaves five 16 ms steps of slack.
    EXPECT_GE(steps * 16, 240);
    EXPECT_LE(steps * 16, 320);
    const int stand = menu->GetStandTimeLeft();
    EXPECT_GE(stand, 5000);
    EXPECT_LE(stand, 9999);
    // It greets again once that time has passed, not before.
    Advance(menu, static_cast<uint32_t>(stand - 32));
    EXPECT_EQ(wndMainMenu::kStanding, menu->GetAvatarState());
    Advance(menu, 48);
    EXPECT_EQ(wndMainMenu::kGreeting, menu->GetAvatarState());
}

TEST_F(MainMenuTest, WhileInactiveTheFigureAndItsTimerStandStill) {
    wndMainMenu* menu = MakeMenu();
    // 400 ms is past the greeting's end and the opening curtain's end.
    Advance(menu, 400);
    ASSERT_EQ(wndMainMenu::kStanding, menu->GetAvatarState());
    const int left = menu->GetStandTimeLeft();
    TGameState::GetInstance()->SetState(TString("WindowActivated"), TString("0"));
    // Clears the record of the opening curtain's calls before the close.
    SpyOn({"DisableAllButtons", "EnableAllButtons", "closeMainMenu"});
    ASSERT_TRUE(Run("gfn_animClose()"));
    // 20000 ms is longer than the longest stand (9999 ms) and the curtain together; nothing may
    // move in that time.
    Advance(menu, 20000);
    // The curtain stands still too.
    EXPECT_EQ("DisableAllButtons", Calls());
    EXPECT_TRUE(menu->IsPaused());
    EXPECT_EQ(wndMainMenu::kStanding, menu->GetAvatarState());
    EXPECT_EQ(left, menu->GetStandTimeLeft());
    EXPECT_FALSE(menu->GetFigure()->GetAnimatedSprite()->IsPlaying(0));
    TGameState::GetInstance()->SetState(TString("WindowActivated"), TString("1"));
    Advance(menu, 16);
    EXPECT_FALSE(menu->IsPaused());
    // Only the single 16 ms step after reactivation counts against the stand timer.
    EXPECT_EQ(left - 16, menu->GetStandTimeLeft());
    Advance(menu, 400);
    EXPECT_EQ("DisableAllButtons,closeMainMenu", Calls());
}

// A panel over the menu has closed: the log says the menu takes clicks
// again, as its opening curtain's end does; not while a curtain moves,
// whose end says it.
TEST_F(MainMenuTest, APanelClosedOverTheMenuLogsThatItTakesClicks) {
    const auto lines = [] {
        const std::string log = support::ReadLogText();
        size_t count = 0;
        // Searching again from one past each hit counts every occurrence of the line.
        for (size_t at = log.find("Screen takes clicks: "); at != std::string::npos;
             at = log.find("Screen takes clicks: ", at + 1))
            ++count;
        return count;
    };
    wndMainMenu* menu = MakeMenu();
    ASSERT_TRUE(Run("gfn_panelClosed()"));
    EXPECT_EQ(0u, lines()) << "the opening curtain still moves";
    Advance(menu, 400);
    EXPECT_EQ(1u, lines());
    ASSERT_TRUE(Run("gfn_panelClosed()"));
    EXPECT_EQ(2u, lines());
    // Starts the closing curtain, so the next panelClosed falls while a curtain moves.
    ASSERT_TRUE(Run("gfn_animClose()"));
    ASSERT_TRUE(Run("gfn_panelClosed()"));
    EXPECT_EQ(2u, lines()) << "the closing curtain moves";
}

TEST_F(MainMenuTest, TheCurtainsDisableAndEnableAndTwoClosesEndInOneCloseMainMenu) {
    wndMainMenu* menu = MakeMenu();
    // The menu opens behind its curtain with the buttons disabled.
    EXPECT_EQ("DisableAllButtons", Calls());
    ASSERT_NE(nullptr, menu->GetOpeningCurtain());
    // 240 ms is enough for the opening curtain to end and enable the buttons.
    Advance(menu, 240);
    EXPECT_EQ("DisableAllButtons,EnableAllButtons", Calls());
    EXPECT_EQ(nullptr, menu->GetOpeningCurtain());

    SpyOn({"DisableAllButtons", "EnableAllButtons", "closeMainMenu"});
    ASSERT_TRUE(Run("gfn_animClose()"));
    Advance(menu, 112);
    // Halfway down a second close starts the same curtain from the top.
    const ScreenCurtain* closing = menu->GetClosingCurtain();
    ASSERT_NE(nullptr, closing);
    ASSERT_TRUE(Run("gfn_animClose()"));
    // A second close reuses the running curtain object instead of making a new one.
    EXPECT_EQ(closing, menu->GetClosingCurtain());
    Advance(menu, 112);
    // 224 ms have passed since the first close; the restart at 112 ms keeps the curtain from
    // ending yet.
    EXPECT_EQ("DisableAllButtons,DisableAllButtons", Calls()) << "ended too early";
    Advance(menu, 400);
    EXPECT_EQ("DisableAllButtons,DisableAllButtons,closeMainMenu", Calls());
    EXPECT_EQ(nullptr, menu->GetClosingCurtain());
}

TEST_F(MainMenuTest, ACurtainThatDoesNotLoadCountsAsFinished) {
    // With both curtain files gone, each curtain fails to load and counts as finished, so one 16
    // ms step is enough for its end.
    std::filesystem::remove(mGame / "assets" / "anim" / "curtainsopen.xml");
    std::filesystem::remove(mGame / "assets" / "anim" / "curtainsclose.xml");
    wndMainMenu* menu = MakeMenu();
    Advance(menu, 16);
    EXPECT_EQ("DisableAllButtons,EnableAllButtons", Calls());
    ASSERT_TRUE(Run("gfn_animClose()"));
    Advance(menu, 16);
    // The close still disables the buttons before it ends in closeMainMenu.
    EXPECT_EQ("DisableAllButtons,EnableAllButtons,DisableAllButtons,closeMainMenu", Calls());
    EXPECT_NE(support::ReadLogText().find("anim/curtainsclose.xml\" did not load"),
              std::string::npos);
}

TEST_F(MainMenuTest, UpdateDataShowsTheCurrentPlayerAndTheCatAtItsPlace) {
    wndMainMenu* menu = MakeMenu();
    ASSERT_TRUE(Run("qvd_createNewUser('Ann')"));
    ASSERT_TRUE(Run("qvd_createNewUser('Bob')"));
    // Avatar 3 is the cat, as the figure's place and animation name below show.
    ASSERT_TRUE(Run("qvd_setCurrentUserInt('UserAvatar', 3)"));
    Advance(menu, 400);
    ASSERT_TRUE(Run("gfn_updateData()"));
    EXPECT_EQ(3, menu->GetAvatar());
    EXPECT_EQ(wndMainMenu::kGreeting, menu->GetAvatarState());
    EXPECT_EQ(130.0f, menu->GetFigure()->GetX());
    EXPECT_EQ(230.0f, menu->GetFigure()->GetY());
    auto* name = static_cast<TText*>(menu->FindChild(TString("lblUserName"), int32_t{3}));
    EXPECT_EQ("Bob", name->GetText().ToStd());
    EXPECT_EQ(TString("anim_avatar_cat_greeting"),
              wndMainMenu::AvatarAnimationName(3, wndMainMenu::kGreeting));
    // An avatar number or state out of range gives an empty name.
    EXPECT_TRUE(wndMainMenu::AvatarAnimationName(4, wndMainMenu::kGreeting).IsEmpty());
    EXPECT_TRUE(wndMainMenu::AvatarAnimationName(0, 3).IsEmpty());
}

TEST_F(MainMenuTest, TheFirstStartFlagIsThePlayersUntilCleared) {
    MakeMenu();
    ASSERT_TRUE(Run("qvd_createNewUser('Ann')"));
    ASSERT_TRUE(Run("gFirst = gfn_isPlayerFirstTime()"));
    EXPECT_EQ("?", Global("gFirst")) << "not a boolean true";
    ASSERT_TRUE(Run("gFirst = tostring(gfn_isPlayerFirstTime())"));
    EXPECT_EQ("true", Global("gFirst"));
    ASSERT_TRUE(Run("gfn_clearPlayerFirstTime()"));
    ASSERT_TRUE(Run("gFirst = tostring(gfn_isPlayerFirstTime())"));
    EXPECT_EQ("false", Global("gFirst"));
    // A second player starts with the flag of their own.
    ASSERT_TRUE(Run("qvd_createNewUser('Bob')"));
    ASSERT_TRUE(Run("gFirst = tostring(gfn_isPlayerFirstTime())"));
    EXPECT_EQ("true", Global("gFirst"));
}

TEST_F(MainMenuTest, PostOpensTheGamesPageInTheBrowser) {
    MakeMenu();
    // The tuning is global, so it is saved here and put back after the loop.
    const TGameTuning saved = gGameTuning;
    const struct {
        const char* address;
        bool opened;
    } cases[] = {{"https://example.org/corvalo", true}, {"", false}, {"file:///etc/passwd", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // Clearing per case puts this case's call at index 0.
        mDesktop->ClearCalls();
        const size_t before = mDesktop->OpenedLinks().size();
        gGameTuning.game.facebook = TString(c.address);
        ASSERT_TRUE(Run("gfn_post()"));
        ASSERT_EQ(1u, mDesktop->Calls().size());
        EXPECT_EQ(std::string("OpenUrl ") + c.address, mDesktop->Calls()[0]);
        EXPECT_EQ(before + (c.opened ? 1 : 0), mDesktop->OpenedLinks().size());
    }
    gGameTuning = saved;
}

} // namespace
