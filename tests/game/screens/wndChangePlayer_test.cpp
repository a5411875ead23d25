// The player list's window: the players reach the script as a table of
// texts whatever their names hold, the list stops at the maximum, the
// chosen player is found among all the buttons, and only the highlighted
// button stays on.

#include "game/screens/wndChangePlayer.h"

#include "framework/core/log/TLog.h"
#include "framework/core/prefs/TPrefsDB.h"
#include "framework/ui/script/TWindowScript.h"
#include "framework/ui/widgets/TButton.h"
#include "framework/ui/widgets/TText.h"

#include "ScreenFixture.h"
#include "support/LogText.h"
#include "support/TempFolder.h"

#include <string>
#include <vector>

namespace {

// Builds player lists on the fixture's screen, then reads back through Global, always as strings,
// what the list's calls into the script left in Lua globals.
class ChangePlayerTest : public ScreenFixture {
protected:
    // The UpdatePlayerChoices defined here counts its calls in gCalled, so a test can tell a
    // second hand-over from the first.
    void SetUp() override {
        ScreenFixture::SetUp();
        // The script's side: what UpdatePlayerChoices was given.
        Run("function UpdatePlayerChoices(current, count, names)"
            "  gCalled = (gCalled or 0) + 1; gCurrent = current; gCount = count; gNames = names "
            "end");
    }
    // The global maximum is set before the list is made and post-initialised, so the list reads
    // the limit given here. The buttons btnUserN and labels lblUserN, numbered from 1, sit inside
    // a 'column' child rather than in the list itself.
    wndChangePlayer* MakeList(int maximum, int buttons) {
        Run("gMaximumNumberOfPlayers = " + std::to_string(maximum));
        auto* list =
            Make<wndChangePlayer>(wndChangePlayer::Create, "name = 'players'", screen, false);
        TWindow* column = Make<TWindow>(TWindow::Create, "name = 'column'", list);
        for (int i = 1; i <= buttons; ++i) {
            Make<TButton>(TButton::Create,
                          "name = 'btnUser" + std::to_string(i) + "', type = kRadio", column);
            Make<TText>(TText::Create, "name = 'lblUser" + std::to_string(i) + "', w = 200, h = 30",
                        column);
        }
        PostInit(list);
        return list;
    }
    // Copies gNames into C++ one entry at a time. If UpdatePlayerChoices was never called, gNames
    // is nil and `or {}` gives a count of 0, so the result is empty.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        Run("gNameCount = table.getn(gNames or {})");
        const int count = std::stoi(Global("gNameCount"));
        for (int i = 1; i <= count; ++i) {
            Run("gOneName = gNames[" + std::to_string(i) + "]");
            names.push_back(Global("gOneName"));
        }
        return names;
    }
    // The cast assumes the named child is a TButton; the tests only ask for numbers that MakeList
    // made as buttons.
    TButton* Button(TWindow* list, int number) {
        return static_cast<TButton*>(
            list->FindChild(TString(("btnUser" + std::to_string(number)).c_str()), int32_t{2}));
    }
};

TEST_F(ChangePlayerTest, WithoutPlayersTheListIsEmptyAndNoneIsCurrent) {
    // With no players the list still hands over once: current is -1, count is 0 and there are no
    // names.
    MakeList(5, 5);
    EXPECT_EQ("1", Global("gCalled"));
    EXPECT_EQ("-1", Global("gCurrent"));
    EXPECT_EQ("0", Global("gCount"));
    EXPECT_TRUE(Names().empty());
    // Nothing chosen: the first player, who does not exist.
    Run("gChosen = gfn_getCurrentSelectedUser(); gName = gfn_getSelectedPlayerName();"
        "gAvatar = gfn_getSelectedPlayerAvatar()");
    EXPECT_EQ("0", Global("gChosen"));
    EXPECT_EQ("", Global("gName"));
    EXPECT_EQ("", Global("gAvatar"));
}

TEST_F(ChangePlayerTest, OnlyTheMaximumIsListedWhileTheCountIsAll) {
    for (const char* name : {"Ann", "Bob", "Cy"})
        AddPlayer(name);
    // Three players and room for two: current 2 is zero-based (Cy, the third made), the count
    // keeps all three, and only the first two names are passed.
    MakeList(2, 2);
    EXPECT_EQ("2", Global("gCurrent")) << "the last one made is current";
    EXPECT_EQ("3", Global("gCount"));
    EXPECT_EQ((std::vector<std::string>{"Ann", "Bob"}), Names());
}

TEST_F(ChangePlayerTest, ACurrentPlayerPastThePlayersIsNone) {
    AddPlayer("Ann");
    AddPlayer("Bob");
    // A stored current index of 4 with only two players (indices 0 and 1) is reported as -1.
    gGameSettings->GetPrefs()->SetInt(TString("vlkUser"), 4, -1, true);
    MakeList(5, 5);
    EXPECT_EQ("-1", Global("gCurrent"));
    EXPECT_EQ("2", Global("gCount"));
}

TEST_F(ChangePlayerTest, NamesArriveAsTheyStandAndRunNothing) {
    // The names hold a quote, a backslash, a newline and Lua code. They must come back byte for
    // byte, and gRan must stay unset, which Global shows as (nil).
    const std::vector<std::string> names = {"O'Neil", "back\\slash", "two\nlines",
                                            "'..(function() gRan = 1 end)()..'"};
    for (const std::string& name : names)
        AddPlayer(name);
    MakeList(5, 5);
    EXPECT_EQ(names, Names());
    EXPECT_EQ("(nil)", Global("gRan"));
    // gfn_setPlayerChoices hands them over again.
    Run("gfn_setPlayerChoices()");
    EXPECT_EQ("2", Global("gCalled"));
    EXPECT_EQ(names, Names());
}

TEST_F(ChangePlayerTest, TheSixthButtonChoosesTheSixthPlayer) {
    for (const char* name : {"Ann", "Bob", "Cy", "Dee", "Eve", "Fay"})
        AddPlayer(name);
    // The avatar value 1 goes to the current player, the last one added (Fay), and it reads back
    // as "girl".
    Run("qvd_setCurrentUserInt('UserAvatar', 1)");
    wndChangePlayer* list = MakeList(6, 6);
    Button(list, 6)->SetToggleState(true);
    Run("gChosen = gfn_getCurrentSelectedUser(); gName = gfn_getSelectedPlayerName();"
        "gAvatar = gfn_getSelectedPlayerAvatar()");
    // Buttons are counted from 1 and the chosen user from 0, so the sixth button gives 5.
    EXPECT_EQ("5", Global("gChosen"));
    EXPECT_EQ("Fay", Global("gName"));
    EXPECT_EQ("girl", Global("gAvatar"));
    // The choice becomes the current player; an index past the players
    // changes nothing.
    Run("gfn_updateSelectedPlayerName(1)");
    EXPECT_EQ(1, gGameSettings->GetCurrentUserIndex());
    // With six players the indices run from 0 to 5, so 6 is past them.
    Run("gfn_updateSelectedPlayerName(6)");
    EXPECT_EQ(1, gGameSettings->GetCurrentUserIndex());
}

TEST_F(ChangePlayerTest, OnlyTheHighlightedButtonStaysOn) {
    for (const char* name : {"Ann", "Bob", "Cy"})
        AddPlayer(name);
    wndChangePlayer* list = MakeList(3, 3);
    // The script's global highlights player 2. With all three buttons switched on, OnAnimate turns
    // off every one but button 2, and the chosen user becomes its zero-based index 1.
    Run("gv_Current_Player = 2");
    for (int i = 1; i <= 3; ++i)
        Button(list, i)->SetToggleState(true);
    list->OnAnimate();
    EXPECT_EQ(2, list->GetHighlighted());
    EXPECT_FALSE(Button(list, 1)->GetToggleState());
    EXPECT_TRUE(Button(list, 2)->GetToggleState());
    EXPECT_FALSE(Button(list, 3)->GetToggleState());
    Run("gChosen = gfn_getCurrentSelectedUser()");
    EXPECT_EQ("1", Global("gChosen"));
}

TEST_F(ChangePlayerTest, AMissingButtonOrLabelIsSkipped) {
    AddPlayer("Ann");
    Run("gMaximumNumberOfPlayers = 3");
    auto* list = Make<wndChangePlayer>(wndChangePlayer::Create, "name = 'players'", screen, false);
    Make<TButton>(TButton::Create, "name = 'btnUser1', type = kRadio", list);
    Make<TText>(TText::Create, "name = 'lblUser2', w = 200, h = 30", list);
    Make<TText>(TText::Create, "name = 'btnUser3', w = 200, h = 30", list); // not a button
    PostInit(list);
    // The buttons vector has maximum + 1 entries, here 4 for 3, and index 0 is never filled. Slot
    // 2 has only a label, and slot 3's btnUser3 is a text rather than a button, so both give null
    // buttons. OnAnimate still returns true over the gaps.
    ASSERT_EQ(4u, list->GetButtons().size());
    EXPECT_EQ(nullptr, list->GetButtons()[0]);
    EXPECT_NE(nullptr, list->GetButtons()[1]);
    EXPECT_EQ(nullptr, list->GetLabels()[1]);
    EXPECT_EQ(nullptr, list->GetButtons()[2]);
    EXPECT_EQ(nullptr, list->GetButtons()[3]);
    EXPECT_TRUE(list->OnAnimate());
}

// The script says how many slots the list has: a count past the windows a
// script may make, below 0 or not a number makes no more than those (each
// slot is looked for among the windows and kept), with a log line.
TEST_F(ChangePlayerTest, TheSlotsStopAtTheWindowsAScriptMayMake) {
    struct Case {
        const char* maximum;
        size_t slots;
    };
    const size_t most = TWindowScript::kMaxScriptWindows;
    support::TempFolder logs("corvalo-changeplayer-");
    StartLog(logs.Path().string().c_str());
    // 1e12, 2^31 and 1/0 (infinity) all lie past the windows a script may make and are cut to
    // kMaxScriptWindows; -5 and 0/0 (NaN) give 0 slots.
    for (const Case& c : {Case{"1e12", most}, Case{"2^31", most}, Case{"1/0", most}, Case{"-5", 0},
                          Case{"0/0", 0}}) {
        // The log's length before each case marks where that case's lines begin, so each case
        // checks only its own log line.
        const size_t mark = support::ReadLogText().size();
        Run(std::string("gMaximumNumberOfPlayers = ") + c.maximum);
        auto* list =
            Make<wndChangePlayer>(wndChangePlayer::Create, "name = 'players'", screen, false);
        PostInit(list);
        EXPECT_EQ(c.slots + 1, list->GetButtons().size()) << c.maximum;
        EXPECT_EQ(static_cast<int32_t>(c.slots), list->GetMaximum()) << c.maximum;
        const std::string log = support::ReadLogText().substr(mark);
        EXPECT_NE(log.find("gMaximumNumberOfPlayers is"), std::string::npos) << c.maximum << log;
        EXPECT_TRUE(list->OnAnimate());
    }
    // Logging is switched off again once the cases are done.
    StartLog(nullptr);
}

} // namespace
