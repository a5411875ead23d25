// The board screen's pop-up scripts and the score card from the build's
// assets, run by GameMain on the null window with a main script of the
// test's own: the pause pop-up holds "pause" at 1 while it is open and puts
// it back on each way out and offers the achievement board only in quest
// play; the lose-life pop-up shows the hearts left, the lost one breaking; the
// score card, built by a real top panel, shows its values and Continue
// clears it and ends the level.

#include "game/startup/ShippedGameFixture.h"

#include "framework/host/TGameState.h"
#include "framework/script/host/TScript.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/widgets/TButton.h"
#include "framework/ui/widgets/TText.h"
#include "game/board/topCorvalo.h"
#include "game/state/dtUserState.h"
#include "platform/time/manual/ManualTimeSource.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/WindowMessage.h"
#include "velk/GameStartup.h"
#include "velk/display/vlkClip.h"
#include "velk/globals/GameGlobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class BoardPopupsTest : public ShippedGameFixture {
protected:
    void SetUp() override {
        ShippedGameFixture::SetUp();
        // The test writes main.lua over the game's.
        UseBuildAssets(Assets::kCopied);
        OpenGameWindow();
    }

    // Runs the game with a main script whose coroutine runs `body`, then
    // ends the game. `step` is called at each idle wait with the top
    // modal's name until it returns true for the last time (it counts its
    // own phases).
    void RunGame(const std::string& body, const std::function<void()>& step) {
        WriteAsset("scripts/main.lua",
                   "gQuitVerifyActive = 0\n"
                   "gCurrentDefaultStyle = { font = { 'loc/en/font/helsinki.mvec', 22, "
                   "{ 0, 0, 0, 1 } } }\n"
                   "SetState(kPause, false)\n"
                   "return function()\n" +
                       body +
                       "\n    PostMessage(CreateNamedMessage(kQuitNow, ''))\n"
                       "    while true do WaitForMessage() end\nend\n");
        platform::ManualTimeSource clock(5000);
        platform::ScopedTimeSource scope(clock);
        int waits = 0;
        mWindow->SetWaitHook([&](uint32_t timeout) {
            clock.Advance(timeout ? timeout : 1);
            if (++waits > 3000) {
                mWindow->Inject(platform::kWmQuit);
                return;
            }
            step();
        });
        EXPECT_EQ(GameMain(mApplication, ""), 0);
        mWindow->SetWaitHook(nullptr);
        const std::string log = ReadFile((UserFolder() / "logfile.txt").string());
        EXPECT_LE(waits, 3000) << "the game did not end by itself; top: " << TopModal() << "\n"
                               << log;
        EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
    }

    TWindowManager* Manager() const { return mApplication->GetWindowManager(); }
    std::string TopModal() const {
        TWindow* top = Manager()->GetTopModal();
        return top ? top->GetName().ToStd() : "(none)";
    }
    TWindow* Find(const char* name) const {
        TWindow* top = Manager()->GetTopModal();
        return top ? top->FindChild(TString(name), int32_t{-1}) : nullptr;
    }
    std::string TextOf(const char* name) const {
        TWindow* window = Find(name);
        if (!window || !window->IsKindOf(TText::GetClassId()))
            return "(no text " + std::string(name) + ")";
        return static_cast<TText*>(window)->GetText().ToStd();
    }
    static std::string Pause() {
        TGameState* states = TGameState::GetInstance();
        return states ? states->GetState(TString("pause")).ToStd() : "(no registry)";
    }
    std::string Global(const char* name) const {
        return GetGameScript()->GetGlobalString(name).ToStd();
    }
    void Key(uint32_t key, char character) {
        mWindow->Inject(platform::kWmKeyDown, key);
        mWindow->Inject(platform::kWmChar, static_cast<uintptr_t>(character));
    }
    // A press of a button of the top modal, as a click ends it.
    void Press(const char* name) {
        auto* button = dynamic_cast<TButton*>(Find(name));
        ASSERT_NE(nullptr, button) << name;
        button->Press();
    }
};

TEST_F(BoardPopupsTest, PauseHoldsThePauseStateWhileOpenAndResetsItOnEveryWayOut) {
    // The pop-up opens three times; each time it is left another way.
    const std::function<void()> ways[] = {
        [this] { Key(platform::kVkReturn, '\r'); },
        [this] { Key(platform::kVkEscape, 27); },
        [this] { Press("btnMainMenu"); },
    };
    std::vector<std::string> whileOpen;
    std::vector<std::string> achievements;
    // Main menu asks first; the question holds the pause too.
    std::string pauseWhileAsked;
    std::pair<int32_t, int32_t> veilSize;
    RunGame("    gAfter = ''\n"
            "    for i = 1, 3 do\n"
            "        gGameStyle = i == 2 and 'quest' or 'quick'\n"
            "        DoModal('scripts/pause.lua')\n"
            "        gAfter = gAfter .. GetState(kPause)\n"
            "    end\n",
            [&] {
                // A pop-up dealt with loses its Resume's name.
                if (TopModal() == "scripts/pause.lua" && Find("btnResume") &&
                    whileOpen.size() < 3) {
                    Find("btnResume")->SetName(TString("handled"));
                    whileOpen.push_back(Pause());
                    const bool on = Find("btnAchievements") && Find("btnAchievements")->IsVisible();
                    const bool off = Find("btnAchievementsDisabled") &&
                                     Find("btnAchievementsDisabled")->IsVisible();
                    achievements.push_back(on ? (off ? "both" : "on") : (off ? "off" : "none"));
                    ways[whileOpen.size() - 1]();
                } else if (TopModal() == "scripts/confirm.lua" && Find("btnYes")) {
                    // The question's veil darkens the whole screen below it.
                    if (TWindow* veil = Find("bmpPanelBlack"))
                        veilSize = {veil->GetWidth(), veil->GetHeight()};
                    Find("btnYes")->SetName(TString("handled"));
                    pauseWhileAsked = Pause();
                    auto* yes = dynamic_cast<TButton*>(Find("handled"));
                    ASSERT_NE(nullptr, yes);
                    yes->Press();
                }
            });
    EXPECT_EQ((std::vector<std::string>{"1", "1", "1"}), whileOpen);
    EXPECT_EQ((std::vector<std::string>{"off", "on", "off"}), achievements);
    EXPECT_EQ("1", pauseWhileAsked) << "Main menu did not ask first";
    EXPECT_GE(veilSize.first, 1024);
    EXPECT_GE(veilSize.second, 768);
    EXPECT_EQ("000", Global("gAfter"));
}

TEST_F(BoardPopupsTest, LoseLifeShowsTheHeartsLeftOrTheEndOfTheGame) {
    std::vector<int> hearts;
    std::vector<bool> gameOver;
    std::vector<std::string> titles;
    RunGame("    for _, lives in ipairs({ 2, 1, 0 }) do\n"
            "        gLifeCount = lives\n"
            "        DoModal('scripts/lose_life.lua')\n"
            "    end\n",
            [&] {
                // A pop-up dealt with loses its OK's name.
                if (TopModal() == "scripts/lose_life.lua" && Find("btnOk")) {
                    Find("btnOk")->SetName(TString("handled"));
                    int shown = 0;
                    for (const char* name : {"bmp1", "bmp2", "bmp3"})
                        shown += Find(name) && Find(name)->IsVisible();
                    hearts.push_back(shown);
                    gameOver.push_back(Find("lblGameOver") && Find("lblGameOver")->IsVisible());
                    titles.push_back(TextOf("lblTitle"));
                    Key(platform::kVkReturn, '\r');
                }
            });
    EXPECT_EQ((std::vector<int>{2, 1, 0}), hearts);
    EXPECT_EQ((std::vector<bool>{false, false, true}), gameOver);
    EXPECT_EQ((std::vector<std::string>{"You lost a life!", "You lost a life!", "Game over"}),
              titles);
}

// The best a quick game keeps is the total of its last won level: the pop-up
// of a quick game's end says that the points since then do not count (in
// Joker's words, whose levels are its rounds); a life lost with lives left,
// and the quest's end (which keeps no such best), say nothing of it, and
// offer the level again (Joker's round again). A quick
// Joker game ends with its last round whatever lives are left: that pop-up
// says so instead of offering the level again.
TEST_F(BoardPopupsTest, AQuickGameOverSaysThePointsSinceTheLastWinAreNotItsBest) {
    const std::string levelWon =
        "The points since your last won level do not count toward your best.";
    const std::string roundWon =
        "Your best keeps the Total of your last won round: a lost round's points do not count.";
    const std::string lastRound = "That was the last round: the game ends here.";
    struct Seen {
        std::string note;
        std::string lives;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> said;
    RunGame("    for _, game in ipairs({ { 'quick', 1, 'Blitz' }, { 'quick', 0, 'Blitz' },\n"
            "                           { 'quest', 0, 'Blitz' }, { 'quick', 0, 'Joker' },\n"
            "                           { 'quick', 1, 'Joker' }, { 'quick', 2, 'Joker', 1 },\n"
            "                           { 'quest', 2, 'Joker', 1 } }) do\n"
            "        gGameStyle = game[1]\n"
            "        gLifeCount = game[2]\n"
            "        gGameMode = game[3]\n"
            "        gJokerLastRound = game[4] == 1\n"
            "        DoModal('scripts/lose_life.lua')\n"
            "    end\n",
            [&] {
                if (TopModal() == "scripts/lose_life.lua" && Find("btnOk")) {
                    Find("btnOk")->SetName(TString("handled"));
                    TWindow* note = Find("lblNotKept");
                    TWindow* lives = Find("lblLivesLeft");
                    said.push_back({note && note->IsVisible() ? TextOf("lblNotKept") : "-",
                                    lives && lives->IsVisible() ? TextOf("lblLivesLeft") : "-"});
                    Key(platform::kVkReturn, '\r');
                }
            });
    const std::string one = "One life is left: play the level again!";
    // Joker plays a lost round again, in quick play and in the quest.
    const std::string oneRound = "One life is left: play the round again!";
    const std::string twoRounds = "Two lives are left: play the round again!";
    EXPECT_EQ((std::vector<Seen>{{"-", one},
                                 {levelWon, "-"},
                                 {"-", "-"},
                                 {roundWon, "-"},
                                 {"-", oneRound},
                                 {roundWon, lastRound},
                                 {"-", twoRounds}}),
              said);
}

// Where a pop-up's words stand: the quit question and the question of the
// way to the menu read inside their panel's inner frame (20 px in from the
// picture's sides, 58 px below its top) with room all round and above the
// buttons; a panel's title stands in the band above that frame; the credits
// roll ends above Back, so no line passes under it.
TEST_F(BoardPopupsTest, TheQuestionsStandClearOfTheirFrameAndTheCreditsClearOfBack) {
    constexpr int32_t kRoom = 16;
    constexpr int32_t kSide = 20;
    constexpr int32_t kBand = 58;
    // The text a label draws, on the screen.
    const auto drawn = [this](const char* name) {
        auto* label = dynamic_cast<TText*>(Find(name));
        if (!label)
            return TRect();
        const TRect text = label->GetTextExtent();
        const TRect at = label->GetScreenRect();
        return TRect(at.left + text.left, at.top + text.top, at.left + text.right,
                     at.top + text.bottom);
    };
    struct Seen {
        std::string screen;
        TRect text;
        TRect panel;
        int32_t buttonsTop = 0;
    };
    std::vector<Seen> questions;
    std::vector<Seen> titles;
    TRect credits;
    TRect back;
    RunGame(
        "    DoModal('scripts/quit_verify.lua')\n"
        "    gConfirmText = GetString('pause_quit_question')\n"
        "    DoModal('scripts/confirm.lua')\n"
        "    gReward = 1\n"
        "    DoModal('scripts/reward.lua')\n"
        "    gGameStyle = 'quick'\n"
        "    DoModal('scripts/pause.lua')\n"
        "    gLifeCount = 0\n"
        "    DoModal('scripts/lose_life.lua')\n"
        "    DoModal('scripts/credits.lua')\n",
        [&] {
            const std::string top = TopModal();
            if ((top == "scripts/quit_verify.lua" || top == "scripts/confirm.lua") &&
                Find("btnNo")) {
                ASSERT_NE(nullptr, Find("bmpPanel")) << top;
                questions.push_back({top, drawn("lblQuestion"), Find("bmpPanel")->GetScreenRect(),
                                     Find("btnYes")->GetScreenRect().top});
                Press("btnNo");
            } else if (top == "scripts/reward.lua" && Find("btnOk") && titles.empty()) {
                ASSERT_NE(nullptr, Find("bmpContainer"));
                titles.push_back({top, drawn("lblTitle"), Find("bmpContainer")->GetScreenRect()});
                Press("btnOk");
            } else if (top == "scripts/pause.lua" && Find("btnResume") && titles.size() == 1) {
                ASSERT_NE(nullptr, Find("bmpPanel"));
                titles.push_back({top, drawn("lblTitle"), Find("bmpPanel")->GetScreenRect()});
                Press("btnResume");
            } else if (top == "scripts/lose_life.lua" && Find("btnOk") && titles.size() == 2) {
                ASSERT_NE(nullptr, Find("bmpBG"));
                titles.push_back({top, drawn("lblTitle"), Find("bmpBG")->GetScreenRect()});
                Press("btnOk");
            } else if (top == "scripts/credits.lua" && Find("btnBack") && Find("wndCredits") &&
                       credits.bottom == 0) {
                credits = Find("wndCredits")->GetScreenRect();
                back = Find("btnBack")->GetScreenRect();
                Press("btnBack");
            }
        });
    ASSERT_EQ(2u, questions.size());
    for (const Seen& q : questions) {
        const TRect frame(q.panel.left + kSide, q.panel.top + kBand, q.panel.right - kSide,
                          q.panel.bottom - kSide);
        EXPECT_GT(q.text.bottom, q.text.top) << q.screen << ": no text";
        EXPECT_GE(q.text.left - frame.left, kRoom) << q.screen;
        EXPECT_GE(frame.right - q.text.right, kRoom) << q.screen;
        EXPECT_GE(q.text.top - frame.top, kRoom) << q.screen;
        EXPECT_GE(q.buttonsTop - q.text.bottom, kRoom) << q.screen;
    }
    ASSERT_EQ(3u, titles.size());
    for (const Seen& t : titles) {
        EXPECT_GT(t.text.bottom, t.text.top) << t.screen << ": no title";
        EXPECT_GE(t.text.top, t.panel.top) << t.screen;
        EXPECT_LE(t.text.bottom, t.panel.top + kBand) << t.screen << ": the title meets the frame";
    }
    ASSERT_GT(credits.bottom, 0) << "the credits never stood";
    EXPECT_LE(credits.bottom, back.top) << "the roll passes under Back";
}

// The words of a level's panels fit the box that holds them: each mode's
// first-play instructions and each reward, to win and won.
TEST_F(BoardPopupsTest, TheLevelPanelsWordsFitTheirBoxes) {
    struct Seen {
        std::string what;
        TRect text;
        int32_t width = 0;
        int32_t height = 0;
    };
    std::vector<Seen> seen;
    const auto look = [&](const char* name, const std::string& what) {
        auto* label = dynamic_cast<TText*>(Find(name));
        ASSERT_NE(nullptr, label) << what;
        seen.push_back({what, label->GetTextExtent(), label->GetWidth(), label->GetHeight()});
    };
    RunGame("    for _, mode in ipairs({ 'Classic', 'Blitz', 'Strategy', 'Rome', 'Joker' }) do\n"
            "        gGameMode = mode\n"
            "        DoModal('scripts/instruction_level.lua')\n"
            "    end\n"
            "    for reward = 1, 5 do\n"
            "        gReward = reward\n"
            "        gRewardWon = nil\n"
            "        DoModal('scripts/reward.lua')\n"
            "        gRewardWon = true\n"
            "        DoModal('scripts/reward.lua')\n"
            "    end\n",
            [&] {
                // OK once the panel has faded in and says it takes clicks.
                const std::string top = TopModal();
                const std::string log = ReadFile((UserFolder() / "logfile.txt").string());
                size_t ready = 0;
                for (size_t at = log.find("Screen takes clicks: " + top); at != std::string::npos;
                     at = log.find("Screen takes clicks: " + top, at + 1))
                    ++ready;
                const auto count = [&](const std::string& prefix) {
                    return static_cast<size_t>(
                        std::count_if(seen.begin(), seen.end(),
                                      [&](const Seen& s) { return s.what.rfind(prefix, 0) == 0; }));
                };
                if (!Find("btnOk") || ready <= count(top))
                    return;
                if (top == "scripts/instruction_level.lua")
                    look("lblPage", top + " " + Global("gGameMode"));
                else if (top == "scripts/reward.lua")
                    look("lblReward", top + " " + Global("gReward") +
                                          (Global("gRewardWon").empty() ? "" : " won"));
                else
                    return;
                Press("btnOk");
            });
    ASSERT_EQ(15u, seen.size());
    for (const Seen& s : seen) {
        EXPECT_GT(s.text.bottom, s.text.top) << s.what << ": no words";
        EXPECT_LE(s.text.bottom - s.text.top, s.height) << s.what;
        EXPECT_LE(s.text.right - s.text.left, s.width) << s.what;
    }
}

TEST_F(BoardPopupsTest, TheScoreCardShowsItsValuesAndContinueClearsItAndEndsTheLevel) {
    WriteAsset(
        "scripts/card_host.lua",
        "MakeDialog { topCorvalo { name = 'topCorvalo', x = 0, y = 0, w = 1024, h = 768 } }\n");
    dtUserState user;
    user.level = 7;
    user.levelScore = 1500;
    user.bestCombo = 12;
    int phase = 0;
    std::string title, score, total, combo;
    bool avatarSpot = false;
    TRect figure{}, card{}, plates{};
    RunGame("    gEnded = 0\n"
            "    function onEndLevel() gEnded = gEnded + 1 end\n"
            "    gVeil = ''\n"
            "    function showAlphaBackground(show) gVeil = gVeil .. tostring(show) .. ' ' end\n"
            "    DoModal('scripts/card_host.lua')\n",
            [&] {
                auto* panel = dynamic_cast<topCorvalo*>(Find("topCorvalo"));
                if (!panel)
                    return;
                if (phase == 0) {
                    panel->SetUserState(&user);
                    panel->SetTotalScore(42000);
                    panel->ShowScoreCard();
                    phase = 1;
                } else if (phase == 1 && panel->GetCard() && !panel->IsMoving()) {
                    title = TextOf("Level Complete1");
                    score = TextOf("lblScore");
                    total = TextOf("lblTotalScore");
                    combo = TextOf("lblBestCombo");
                    avatarSpot = Find("Avatar") != nullptr;
                    // Where the avatar's figure, the card and its score
                    // plates stand on the screen.
                    if (const vlkClip* clip = panel->GetAvatarClip())
                        figure = const_cast<vlkClip*>(clip)->GetBounds();
                    if (TWindow* picture = Find("bmpScoreCard"))
                        card = picture->GetScreenRect();
                    if (TWindow* caption = Find("lblScoreCaption"))
                        plates = caption->GetScreenRect();
                    Press("btnContinue");
                    phase = 2;
                } else if (phase == 2 && !panel->GetCard() && Global("gEnded") == "1") {
                    GetGameScript()->DoLuaString("CloseWindow()");
                    phase = 3;
                }
            });
    EXPECT_EQ(3, phase);
    EXPECT_EQ("Level 7 complete!", title);
    EXPECT_EQ("1500", score);
    EXPECT_EQ("42000", total);
    EXPECT_EQ("12", combo);
    EXPECT_TRUE(avatarSpot);
    // The figure stands on the card, left of the score plates.
    ASSERT_GT(figure.right, figure.left) << "no figure on the card";
    EXPECT_GE(figure.left, card.left);
    EXPECT_GE(figure.top, card.top);
    EXPECT_LE(figure.bottom, card.bottom) << "the figure hangs below the card";
    EXPECT_LE(figure.right, plates.left) << "the figure stands over the score plates";
    // The veil: hidden as the panel starts, shown with the card.
    EXPECT_EQ("false true ", Global("gVeil"));
}

} // namespace
