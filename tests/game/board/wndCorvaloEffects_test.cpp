/*
 * Checks the board screen's effects, sounds and pop-ups. A fixture writes small effect, scene,
 * particle, texture and asset-list files into a temporary folder. It points the game's file
 * system, effect map and asset lists at them, then builds a board with the child windows its
 * effects look for. Each test calls the board's show, start, stop and close methods and advances
 * it with Frame, which steps 16 ms and draws once. It then checks the board's getters, the child
 * windows and what the recording fakes heard. Two tests place the board under a window manager,
 * and the last one plays real sound through SDL's disk driver.
 */
#include "game/board/wndCorvalo.h"

#include "framework/core/files/TAssetScan.h"
#include "framework/core/files/TFileSystem.h"
#include "framework/core/files/TFlatFileMap.h"
#include "framework/core/tasks/TClock.h"
#include "framework/core/tasks/TTaskList.h"
#include "framework/graphics/TTexture.h"
#include "framework/script/animation/TAnimatedSprite.h"
#include "framework/sound/asset/TSound.h"
#include "framework/sound/manager/TSoundManager.h"
#include "framework/sound/source/TOggDataSource.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/widgets/TImage.h"
#include "framework/ui/widgets/TText.h"
#include "framework/ui/window/TModalWindow.h"
#include "game/gmCorvalo.h"
#include "game/random/GameRandom.h"
#include "game/state/dtUserState.h"
#include "platform/graphics/PngWriter.h"
#include "platform/time/manual/ManualTimeSource.h"
#include "velk/assets/TAssetLists.h"
#include "velk/cutscene/vlkCutscene.h"
#include "velk/cutscene/vlkCutsceneText.h"
#include "velk/cutscene/vlkCutsceneTextSequence.h"
#include "velk/display/vlkClip.h"
#include "velk/game/FxMap.h"
#include "velk/game/GameTuning.h"
#include "velk/globals/GameGlobals.h"
#include "velk/particles/TParticleSystem.h"
#include "velk/particles/vlkParticleFx.h"
#include "velk/particles/vlkTrailBurstFx.h"

#include "framework/graphics/draw/NullDrawFixture.h"
#include "framework/sound/SoundTestSupport.h"
#include "framework/ui/WindowFixture.h"
#include "game/support/BoardScreenMaker.h"
#include "game/support/FakeLevelServices.h"
#include "velk/cutscene/CutsceneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using cutscenetest::Action;
using cutscenetest::Keyframe;

namespace {

// The spin clip's test data without extension: assets.xml appends ".xml" for the three clip
// entries and ".png" for the one achievement picture.
const char kSpin[] = CORVALO_TEST_DATA "/animation/spin";

// Wraps the body in a cutscene document at 30 fps; for example Scene(Keyframe(0) + Keyframe(200))
// is the empty 200 ms scene used for freeze, logo and curtains.
std::string Scene(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<Cutscene name=\"test\" fps=\"30\">" + body + "</Cutscene>\n";
}

// Builds one spline segment: each (x, y) pair becomes a point with z 0. Callers pass four points
// per segment, and a second segment starts where the first ended, as (500, 400) does in the score
// trail.
std::string Spline(const std::vector<std::pair<int, int>>& points) {
    std::string xml = "<spline>";
    for (const auto& [x, y] : points)
        xml += "<point x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" z=\"0\"/>";
    return xml + "</spline>";
}

// A label without a font: it keeps the text it is given.
class RecordingText : public TText {
public:
    void SetText(const TString& value) override { text = value.ToStd(); }
    // What the board last set, compared in the panel test with the achievement's name.
    std::string text;
};

// The board screen under a root window with the recording services, its
// effects made from small files written for the test: a 300 ms text
// template, a 400 ms achievement panel whose "panel" sprite slides from
// (100, -200) to (100, 250), 200 ms scenes for freeze, logo and curtains,
// four red dots for every particle effect, a score trail of two 100 ms
// segments ending at (700, 20), the five theme textures of sizes 2 to 6,
// and the spinning four-frame clip for "Circle", "Frame" and "HeartL".
// The frame step is driven by hand, 16 ms at a time.
class BoardEffectsTest : public NullDrawFixture {
protected:
    // The steps run in order: tuning saved, files written, working folder moved into the temporary
    // folder, then the file system, effect map and asset lists loaded from it, then the services
    // and the board.
    void SetUp() override {
        NullDrawFixture::SetUp();
        // Saved before the change below and restored in TearDown, so the zeroed value holds for
        // this test only.
        mSavedTuning = gGameTuning;
        gGameTuning.animation.spritetext = 0;
        WriteFiles();
        mPreviousFolder = fs::current_path();
        // From here on, the relative "assets" folder and "fx.xml" resolve inside the temporary
        // folder; the previous folder is kept for TearDown.
        fs::current_path(mFiles.Path());
        mSavedAssetsFolder = GetAssetsFolder();
        SetAssetsFolder(TString("assets"));
        // The registry and pack list are emptied before InitFileSystem so that it scans only the
        // files just written.
        ClearNameRegistry();
        ClearPackList();
        InitFileSystem();
        LoadFxMap(TString("fx.xml"));
        // The previous lists are kept and put back in TearDown; the fixture's own lists are
        // deleted there.
        mSavedLists = gAssetLists;
        gAssetLists = new TAssetLists(
            TString(("::" + (mFiles.Path() / "assets" / "assets.xml").string()).c_str()));
        // Loads the three clips and the one picture that assets.xml names.
        gAssetLists->LoadFixedAssets();

        // The recording fakes start in Classic, quick, easy and unpaused; tests change the mode
        // and the "pause" value to steer the board.
        fakes.progress.user = &user;
        fakes.scripts.SetGame("Classic", "quick", "easy");
        fakes.states.values["pause"] = "0";
        mServices = std::make_unique<ScopedLevelServices>(fakes.Services());
        // The level maker is swapped for one that makes no level, and the previous maker is kept
        // in mMaker for TearDown.
        mMaker = gmCorvalo::SetLevelMaker([](int, gmCorvalo&) { return nullptr; });
        root = new TWindow(TString("root"));
        root->SetSize(1024, 768);
        // A failed ASSERT here ends SetUp, so the children below are never built for a missing
        // board.
        board = support::MakeBoardScreenByTypeName();
        ASSERT_NE(nullptr, board);
        board->SetSize(1024, 768);
        root->AddChild(board, false);
        BuildChildren();
    }
    // The root is deleted first, while the recording services and asset lists are still installed,
    // because a deleted board stops its sounds through the services (see the scare test). Tests
    // that hand the root to a window manager set it to null.
    void TearDown() override {
        // The board's log lines say which effect did not load.
        if (HasFailure())
            std::cout << Log();
        if (root)
            root->DeleteThis();
        // Restores the maker that SetLevelMaker returned in SetUp.
        gmCorvalo::SetLevelMaker(std::move(mMaker));
        mServices.reset();
        // Deletes whichever lists the test left installed, including ones a test put in place of
        // the fixture's, then restores the saved pointer.
        delete gAssetLists;
        gAssetLists = mSavedLists;
        ClearFxMap();
        // The working folder goes back before the assets folder, matching the order SetUp changed
        // them in reverse.
        fs::current_path(mPreviousFolder);
        SetAssetsFolder(mSavedAssetsFolder);
        ClearNameRegistry();
        ClearPackList();
        gGameTuning = mSavedTuning;
        NullDrawFixture::TearDown();
    }

    // Under the assets folder, where the game's names are looked for.
    void Write(const std::string& name, const std::string& bytes) {
        mFiles.Write(fs::path("assets") / name, bytes);
    }
    void WriteFiles() {
        // Only the assets folder is created here; the "anim" and "tex" entries below live beneath
        // it.
        fs::create_directories(mFiles.Path() / "assets");
        // One object, made visible at 0 ms, in a scene that ends at 300 ms. The same bytes are
        // written twice: as "text.xml" for the effect-map entries, and as the grid clear's own
        // file, which the board loads by that path.
        const std::string text =
            Scene(R"(<object name="sprite" type="text" resource="none"/>)" +
                  Keyframe(0, Action("sprite", "visible", "set")) + Keyframe(300));
        Write("text.xml", text);
        Write("anim/anim_gridcleartext.xml", text);
        // The "panel" sprite is set at (100, -200) and moved to (100, 250) with time "200", and
        // the scene closes at 400, so the sprite rests at its end point for the rest of the scene.
        Write("panel.xml",
              Scene(R"(<object name="panel" type="sprite"/>)" +
                    Keyframe(0, Action("panel", "position", "set", {{"x", "100"}, {"y", "-200"}}) +
                                    Action("panel", "position", "to",
                                           {{"x", "100"}, {"y", "250"}, {"time", "200"}})) +
                    Keyframe(400)));
        // Holds only keyframes at 0 and 200, so these scenes just last and end.
        Write("scene.xml", Scene(Keyframe(0) + Keyframe(200)));
        Write("anim/curtainsclose.xml", Scene(Keyframe(0) + Keyframe(200)));
        // One particle file shared by every particle effect in the map and by the three paths.
        fs::copy_file(fs::path(CORVALO_TEST_DATA) / "particles" / "dot.xml",
                      mFiles.Path() / "assets" / "dot.xml");
        // Path time "100" per segment: two segments from (0, 700) to (700, 20), so the trail
        // reaches its end after about 200 ms, 13 frames of 16 ms.
        Write("score.xml", "<?xml version=\"1.0\"?>\n<path name=\"score\" time=\"100\"><parsys "
                           "file=\"dot.xml\"/>" +
                               Spline({{0, 700}, {100, 600}, {300, 500}, {500, 400}}) +
                               Spline({{500, 400}, {600, 300}, {650, 100}, {700, 20}}) + "</path>");
        // All four points are at the origin.
        Write("trail.xml", "<?xml version=\"1.0\"?>\n<path name=\"trail\" time=\"100\"><parsys "
                           "file=\"dot.xml\"/>" +
                               Spline({{0, 0}, {0, 0}, {0, 0}, {0, 0}}) + "</path>");
        // Lives under anim, so it reaches the shared dot.xml one folder up; it rises from (0, 0)
        // to (0, -150) over 500.
        Write("anim/p_snow.xml", "<?xml version=\"1.0\"?>\n<path name=\"snow\" "
                                 "time=\"500\"><parsys file=\"../dot.xml\"/>" +
                                     Spline({{0, 0}, {0, -50}, {0, -100}, {0, -150}}) + "</path>");
        const char* themes[] = {"mountain", "forest", "city", "beach", "space"};
        // Texture sides grow with the index: mountain 2, forest 3, city 4, beach 5, space 6. The
        // ambient test tells the themes apart only by that width.
        for (int i = 0; i < 5; ++i) {
            const int side = i + 2;
            // Every pixel holds the same value; only the side matters here.
            const std::vector<uint32_t> pixels(static_cast<size_t>(side * side), 0xFF80C040u);
            fs::create_directories(mFiles.Path() / "assets" / "tex");
            const std::string path =
                (mFiles.Path() / "assets" / "tex" / themes[i]).string() + ".png";
            ASSERT_TRUE(platform::WritePngFile(path, pixels.data(), side, side, side));
        }
        std::string fx = "<?xml version=\"1.0\"?>\n<FXFiles>";
        // The countdown, combo and almost-there pop-ups all use the 300 ms text template.
        for (const char* name :
             {"Go", "GoText", "Combo", "ComboText", "AlmostThere", "AlmostThereText"})
            fx += std::string("<fx name=\"") + name + "\" path=\"text.xml\"/>";
        // Five entries, AchievePa0 to AchievePa4, all using the same sliding panel scene.
        for (int i = 0; i < 5; ++i)
            fx += "<fx name=\"AchievePa" + std::to_string(i) + "\" path=\"panel.xml\"/>";
        for (const char* name : {"Freeze", "Unfreeze", "HUDLogo"})
            fx += std::string("<fx name=\"") + name + "\" path=\"scene.xml\"/>";
        // The particle effects all draw the shared dots.
        for (const char* name :
             {"Tilescompleted", "Flower", "ScoreXplot", "RayOfLight", "LogoCorvalo"})
            fx += std::string("<fx name=\"") + name + "\" path=\"dot.xml\"/>";
        fx += "<fx name=\"Score\" path=\"score.xml\"/><fx name=\"Trail\" path=\"trail.xml\"/>";
        // Each theme is listed under its capitalised name; for example 'm' - 'a' + 'A' gives 'M',
        // so the entry is "Mountain" with path "tex/mountain" and no ".png".
        for (int i = 0; i < 5; ++i) {
            std::string name = themes[i];
            name[0] = static_cast<char>(name[0] - 'a' + 'A');
            fx += "<fx name=\"" + name + "\" path=\"tex/" + themes[i] + "\"/>";
        }
        Write("fx.xml", fx + "</FXFiles>");

        std::string list = "<?xml version=\"1.0\"?>\n<assets><fixedAssets>";
        // "Circle", "Frame" and "HeartL" all name the same spinning clip.
        for (const char* clip : mClips)
            list += std::string("<image name=\"") + clip + "\" path=\"::" + kSpin + ".xml\"/>";
        // Only "Achieve Game 1" has a picture; the panel test expects a logged miss and no bitmap
        // for every other achievement.
        list += std::string("<image name=\"Achieve Game 1\" path=\"::") + kSpin + ".png\"/>";
        Write("assets.xml", list + "</fixedAssets></assets>");
    }

    // Names, places and sizes the child, then attaches it to the parent. The child is returned so
    // callers can keep it as its own type.
    TWindow* AddChild(TWindow* parent, TWindow* child, const char* name, int x, int y, int w,
                      int h) {
        child->SetName(TString(name));
        child->SetPosition(x, y);
        child->SetSize(w, h);
        parent->AddChild(child, false);
        return child;
    }
    // Shorthand for a plain window whose window name and child name are the same.
    TWindow* AddChild(TWindow* parent, const char* name, int x, int y, int w, int h) {
        return AddChild(parent, new TWindow(TString(name)), name, x, y, w, h);
    }
    // Builds the named children the board's effects look up. Runs again in RemakeBoard, so the
    // fixture's pointers always refer to the current board's windows.
    void BuildChildren() {
        // Three frames, each larger and further up and left than the one before (400x320, 440x360,
        // 500x400). All start hidden, and tests show the ones a case needs.
        frames[0] = AddChild(board, "bmpFrame7x8", 100, 50, 400, 320);
        frames[1] = AddChild(board, "bmpFrame9x10", 80, 40, 440, 360);
        frames[2] = AddChild(board, "bmpFrame11x12", 60, 20, 500, 400);
        ShowFrames(false, false, false);
        // Hearts 1 to 3 sit at x 700, 740 and 780, y 10; the lost-life test checks the clip's
        // position against these.
        for (int i = 0; i < 3; ++i)
            hearts[i] = AddChild(board, ("bmpHeart" + std::to_string(i + 1)).c_str(), 700 + 40 * i,
                                 10, 32, 32);
        for (int i = 0; i < 5; ++i) {
            // Each of the five panels holds an image named "bmpIcon" and a recording label named
            // "lblText", and starts hidden until a celebration shows the taken slots.
            panels[i] =
                AddChild(board, ("bmpAchievePanel" + std::to_string(i)).c_str(), 0, 0, 300, 100);
            icons[i] =
                static_cast<TImage*>(AddChild(panels[i], new TImage(), "bmpIcon", 10, 10, 64, 64));
            labels[i] = static_cast<RecordingText*>(
                AddChild(panels[i], new RecordingText(), "lblText", 80, 10, 200, 40));
            SetVisible(panels[i], false);
        }
        // The bottom panel's corner (10, 600) is added to the covered frame's corner when the
        // warning clip is placed.
        bottom = AddChild(board, "btmCorvalo", 10, 600, 1004, 168);
    }
    // Sets or clears only the visible bit, leaving the window's other flags as they were.
    static void SetVisible(TWindow* window, bool visible) {
        window->SetFlags(visible ? window->GetFlags() | kWindowVisible
                                 : window->GetFlags() & ~kWindowVisible);
    }
    void ShowFrames(bool a, bool b, bool c) {
        SetVisible(frames[0], a);
        SetVisible(frames[1], b);
        SetVisible(frames[2], c);
    }

    // A board made anew, as the files now stand.
    void RemakeBoard() {
        // The old board and all its children go with the old root, so every stored child pointer
        // is rebuilt by BuildChildren below. The new board is made through wndCorvalo::Create
        // after any change to the effect map or the asset lists.
        root->DeleteThis();
        root = new TWindow(TString("root"));
        board = dynamic_cast<wndCorvalo*>(wndCorvalo::Create());
        root->AddChild(board, false);
        BuildChildren();
    }

    // One step and one picture, as the window manager makes them (the
    // particles find out that they have ended while drawing).
    void Frame() {
        // Time only moves forward, 16 ms per call, so 25 frames cover 400 ms of board time.
        mNow += 16;
        board->Step(mNow);
        // A failed BeginDraw ends only this Frame call; later frames still run.
        ASSERT_TRUE(graphics->BeginDraw(false));
        // Both passes run, because particles learn that they have ended only while drawing.
        board->Draw();
        board->DrawOverlay();
        graphics->EndDraw(false);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    // Frames until the condition holds; false when it does not within
    // the limit.
    bool FramesUntil(const std::function<bool()>& done, int limit = 400) {
        // The condition is checked before each frame, so a condition already true costs no frame.
        // The default limit of 400 frames is 6.4 s of board time.
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            Frame();
        }
        // One last check after the final frame.
        return done();
    }

    // A copy of every sound name played so far, in order, as the recording sound service kept
    // them.
    std::vector<std::string> Played() const { return fakes.sounds.played; }

    const char* mClips[3] = {"Circle", "Frame", "HeartL"};
    FakeLevelServices fakes;
    dtUserState user;
    TWindow* root = nullptr;
    wndCorvalo* board = nullptr;
    TWindow* frames[3] = {};
    TWindow* hearts[3] = {};
    TWindow* panels[5] = {};
    TImage* icons[5] = {};
    RecordingText* labels[5] = {};
    TWindow* bottom = nullptr;
    uint32_t mNow = 0;
    // Seeds the game's random numbers for the whole test, so particle and firework choices repeat
    // from run to run.
    ScopedGameRandom mRandom{11};
    // Holds the written files; SetUp makes it the working folder.
    support::TempFolder mFiles;

private:
    TGameTuning mSavedTuning;
    fs::path mPreviousFolder;
    TString mSavedAssetsFolder;
    TAssetLists* mSavedLists = nullptr;
    std::unique_ptr<ScopedLevelServices> mServices;
    gmCorvalo::LevelMaker mMaker;
};

TEST_F(BoardEffectsTest, CountdownSoundsFollowItsParts) {
    // "3_2_1_GO" splits at "_" into four parts.
    board->StartCountdown(TString("3_2_1_GO"));
    EXPECT_TRUE(board->IsAwaitingStart());
    // The board waits for its start until the countdown ends; this can take at most 400 frames.
    ASSERT_TRUE(FramesUntil([&] { return !board->IsAwaitingStart(); }));
    const std::vector<std::string> expected = {"gameplay_song loop", "popup_countdown", // the start
                                               "popup_countdown",    "popup_countdown",
                                               "popup_countdown", // parts 2, 3 and 4
                                               "gameplay_intro",  // past the third
                                               "popup_start"};
    EXPECT_EQ(expected, Played());
    // Twenty more frames, 320 ms, show that nothing plays after the countdown ends.
    Frames(20);
    EXPECT_EQ(expected, Played()) << "nothing more once it has finished";
}

TEST_F(BoardEffectsTest, CountdownWithoutItsTemplateIsLoggedAndTheStartSoundStillPlays) {
    // With the map emptied, the lookup of "GoText" made by StartCountdown fails, but the start's
    // countdown sound still plays once.
    ClearFxMap();
    board->StartCountdown(TString("3_2_1_GO"));
    EXPECT_EQ(nullptr, board->GetCountdown());
    EXPECT_TRUE(Logged("the effect list has no \"GoText\""));
    Frames(5);
    EXPECT_EQ(1, fakes.sounds.Count("popup_countdown"));
}

TEST_F(BoardEffectsTest, ComboWaitsForTheGridClearToFinish) {
    // Alone, the combo plays its 300 ms in about twenty frames.
    board->ShowCombo(4);
    ASSERT_NE(nullptr, board->GetComboText());
    EXPECT_EQ(TString("Anim_Combo4"), board->GetComboText()->GetText());
    // Counts the frames the combo needs on its own; this number is the yardstick for the held case
    // below.
    int alone = 0;
    while (!board->GetComboText()->IsDone() && alone < 100) {
        Frame();
        ++alone;
    }
    ASSERT_LT(alone, 100);

    // The grid clear is shown before the combo and the chained combo, so both wait behind it.
    board->ShowGridClear();
    board->ShowCombo(5);
    board->ShowChainedCombo(6);
    ASSERT_NE(nullptr, board->GetGridClear(0));
    ASSERT_NE(nullptr, board->GetGridClear(1));
    int held = 0;
    // While the grid clear plays, the combo must not finish and the chained combo must stay at its
    // first part.
    while (board->IsGridClearPlaying() && held < 400) {
        EXPECT_FALSE(board->GetComboText()->IsDone());
        EXPECT_EQ(0u, board->GetChainedComboText()->GetCurrentIndex());
        Frame();
        ++held;
    }
    ASSERT_LT(held, 400);
    EXPECT_GT(held, alone) << "the grid clear's two parts take longer than the combo";
    EXPECT_TRUE(board->GetGridClear(0)->IsFinished());
    EXPECT_TRUE(board->GetGridClear(1)->IsFinished());
    EXPECT_FALSE(board->GetComboText()->IsDone()) << "not advanced while the grid clear played";
    // One frame more than the combo needed alone is enough, which shows the combo resumed where it
    // was held.
    Frames(alone + 1);
    EXPECT_TRUE(board->GetComboText()->IsDone());
}

TEST_F(BoardEffectsTest, AlmostThereHoldsTheOtherPopUpsUntilItEnds) {
    board->ShowAlmostThere();
    board->ShowGridClear();
    board->ShowSuperCombo(3);
    ASSERT_NE(nullptr, board->GetAlmostThereText());
    ASSERT_NE(nullptr, board->GetSuperComboText());
    // "Anim_AlmostThere" has two parts: well over 20 frames.
    Frames(25);
    EXPECT_TRUE(board->IsAlmostTherePlaying());
    EXPECT_EQ(0u, board->GetGridClear(0)->GetCurrentIndex());
    EXPECT_EQ(0u, board->GetSuperComboText()->GetCurrentIndex());
    EXPECT_TRUE(board->IsGridClearPlaying());

    board->StopAlmostThere();
    EXPECT_FALSE(board->IsAlmostTherePlaying()) << "stopped, it holds nothing";
    // Once the hold is stopped, the grid clear and the super combo each have to finish within 400
    // frames.
    ASSERT_TRUE(FramesUntil([&] { return !board->IsGridClearPlaying(); }));
    ASSERT_TRUE(FramesUntil([&] { return board->GetSuperComboText()->IsFinished(); }));
}

TEST_F(BoardEffectsTest, FiveAchievementPanelsAtMostEachWithItsIconAndText) {
    // Six achievements for five slots: the sixth is not shown.
    for (int i = 1; i <= 6; ++i)
        board->ShowAchievement(TString(("Achieve Game " + std::to_string(i)).c_str()));
    EXPECT_EQ(5, board->GetPanelCount());
    for (int i = 0; i < 5; ++i) {
        // Without a string table the label is its own text.
        EXPECT_EQ("Achieve Game " + std::to_string(i + 1), labels[i]->text);
        ASSERT_NE(nullptr, board->GetPanelCutscene(i));
        EXPECT_FALSE(board->GetPanelCutscene(i)->IsEnabled()) << "waits for the celebration";
        EXPECT_FALSE(panels[i]->IsVisible());
    }
    ASSERT_NE(nullptr, icons[0]->GetBitmap());
    // The height comes from the spin picture that assets.xml gives "Achieve Game 1".
    EXPECT_EQ(36u, icons[0]->GetBitmap()->GetHeight()) << "the picture of that label";
    EXPECT_EQ(nullptr, icons[1]->GetBitmap()) << "no picture for that label";
    EXPECT_TRUE(Logged("no picture \"Achieve Game 2\""));

    // A new level frees the slots; the first is taken again.
    board->ResetAchievementPanels();
    board->ShowAchievement(TString("Achieve Game 1"));
    EXPECT_EQ(1, board->GetPanelCount());
}

TEST_F(BoardEffectsTest, PanelsFollowTheirSpriteAndHideWhenTheirSceneEnds) {
    board->ShowAchievement(TString("Achieve Game 1"));
    board->ShowAchievement(TString("Achieve Game 2"));
    // Blitz is one of the modes the score test expects to burst at once, with no trail to wait
    // for.
    fakes.scripts.SetGame("Blitz", "quick", "easy");
    // Only the celebration shows the taken panels and starts their scenes.
    board->StartCelebration();
    EXPECT_TRUE(panels[0]->IsVisible());
    EXPECT_TRUE(panels[1]->IsVisible());
    EXPECT_FALSE(panels[2]->IsVisible()) << "only taken slots";
    Frames(3);
    EXPECT_EQ(100, panels[0]->GetRect().left);
    EXPECT_LT(panels[0]->GetRect().top, 0) << "still sliding in";
    // At half speed the 200 ms slide takes 25 frames.
    Frames(27);
    EXPECT_EQ(250, panels[0]->GetRect().top);
    // The panel hides once its 400 ms scene ends, and its cutscene is turned off and hidden with
    // it.
    ASSERT_TRUE(FramesUntil([&] { return !panels[0]->IsVisible(); }));
    EXPECT_FALSE(panels[1]->IsVisible());
    EXPECT_FALSE(board->GetPanelCutscene(0)->IsEnabled());
    EXPECT_FALSE(board->GetPanelCutscene(0)->IsVisible());
}

TEST_F(BoardEffectsTest, ANewLevelPutsAwayThePanelsStillShowing) {
    board->ShowAchievement(TString("Achieve Game 1"));
    fakes.scripts.SetGame("Blitz", "quick", "easy");
    board->StartCelebration();
    Frames(3);
    ASSERT_TRUE(panels[0]->IsVisible());
    // The reset hides the panel and turns its scene off mid-slide.
    board->ResetAchievementPanels();
    EXPECT_FALSE(panels[0]->IsVisible());
    EXPECT_FALSE(board->GetPanelCutscene(0)->IsEnabled());
    // Nothing is left to wait for.
    board->CloseBoard();
    EXPECT_TRUE(board->IsClosing());
    EXPECT_FALSE(board->IsClosePending());
}

TEST_F(BoardEffectsTest, ScoreBurstsAtOnceOrWhenTheTrailArrives) {
    struct Case {
        const char* mode;
        bool trail;
    };
    // The same board runs every mode in turn. Blitz, Joker and Rome expect the burst at once;
    // Classic and Strategy wait for the trail.
    for (const Case c : {Case{"Blitz", false}, Case{"Classic", true}, Case{"Strategy", true},
                         Case{"Joker", false}, Case{"Rome", false}}) {
        SCOPED_TRACE(c.mode);
        fakes.scripts.SetGame(c.mode, "quick", "easy");
        board->StartCelebration();
        ASSERT_NE(nullptr, board->GetScoreTrail());
        if (!c.trail) {
            // The burst is reported once: a second take right after finds nothing.
            EXPECT_TRUE(board->TakeScoreBurst());
            EXPECT_FALSE(board->TakeScoreBurst()) << "taken once";
            EXPECT_FALSE(board->AreFireworksStopped());
            EXPECT_TRUE(board->GetFirework(0)->IsActive()) << "the first firework goes up";
        } else {
            EXPECT_FALSE(board->TakeScoreBurst());
            EXPECT_TRUE(board->GetScoreTrail()->IsActive());
            EXPECT_TRUE(board->IsCelebrating());
            int frames = 0;
            bool burst = false;
            // At 16 ms a frame, the two 100 ms segments need at least 12 frames (200 / 16 = 12.5),
            // which the check below relies on.
            while (!burst && frames < 100) {
                Frame();
                ++frames;
                burst = board->TakeScoreBurst();
            }
            EXPECT_TRUE(burst);
            // Two segments of 100 ms.
            EXPECT_GE(frames, 12);
            EXPECT_FALSE(board->TakeScoreBurst());
            Frames(3);
            // Three more frames bring no second burst from the same trail.
            EXPECT_FALSE(board->TakeScoreBurst()) << "one burst per trail";
            ASSERT_NE(nullptr, board->GetScoreExplosion());
            EXPECT_TRUE(board->GetScoreExplosion()->IsVisible());
            EXPECT_FALSE(board->AreFireworksStopped());
        }
        // Each mode waits for its celebration to end, up to 2000 frames (32 s), then skips what
        // remains before the next mode starts.
        ASSERT_TRUE(FramesUntil([&] { return !board->IsCelebrating(); }, 2000));
        board->SkipCelebration();
    }
}

TEST_F(BoardEffectsTest, ClassicWithoutATrailBurstsAtOnce) {
    // The board is remade after the map is cleared, so the new board meets the empty effect list.
    // Classic then bursts at once, and the missing "Score" entry is logged.
    ClearFxMap();
    RemakeBoard();
    fakes.scripts.SetGame("Classic", "quick", "easy");
    board->StartCelebration();
    EXPECT_TRUE(board->TakeScoreBurst());
    EXPECT_TRUE(Logged("the effect list has no \"Score\""));
}

TEST_F(BoardEffectsTest, AClickStopsTheFireworksOnlyOnceThePanelsAreGone) {
    board->ShowAchievement(TString("Achieve Game 1"));
    fakes.scripts.SetGame("Blitz", "quick", "easy");
    board->StartCelebration();
    Frames(2);
    // A skip while a panel still plays leaves the fireworks running.
    board->SkipCelebration();
    EXPECT_FALSE(board->AreFireworksStopped()) << "a panel still plays";
    EXPECT_TRUE(board->GetFirework(0)->IsActive());
    ASSERT_TRUE(FramesUntil([&] { return !panels[0]->IsVisible(); }));
    // The same skip, once the panel has hidden, stops the fireworks: each one is either inactive
    // or done.
    board->SkipCelebration();
    EXPECT_TRUE(board->AreFireworksStopped());
    for (int i = 0; i < wndCorvalo::kFireworks; ++i) {
        const vlkTrailBurstFx* firework = board->GetFirework(i);
        EXPECT_TRUE(!firework->IsActive() || firework->IsDone()) << i;
    }
}

TEST_F(BoardEffectsTest, WhilePausedOnlyPanelsAndClosingCurtainsMove) {
    board->ShowAchievement(TString("Achieve Game 1"));
    fakes.scripts.SetGame("Blitz", "quick", "easy");
    board->StartCelebration();
    board->ShowCombo(3);
    board->StartCountdown(TString("3_2_1"));
    // Pause is set after everything has started, so the panel, the combo and the countdown are all
    // under way when the pause begins.
    fakes.states.values["pause"] = "1";
    // The panel still runs to its end while paused, but the combo and the countdown stay where
    // they stood.
    ASSERT_TRUE(FramesUntil([&] { return !panels[0]->IsVisible(); }));
    EXPECT_FALSE(board->GetComboText()->IsDone());
    EXPECT_EQ(0u, board->GetCountdown()->GetCurrentIndex());

    board->CloseBoard();
    EXPECT_TRUE(board->IsClosing());
    // Closing curtains also play while paused, until the close script is called once.
    ASSERT_TRUE(FramesUntil([&] { return fakes.scripts.Count("closeCorvalo()") == 1; }));
    EXPECT_FALSE(board->GetComboText()->IsDone());

    // Unpausing lets the combo finish from where it was held.
    fakes.states.values["pause"] = "0";
    ASSERT_TRUE(FramesUntil([&] { return board->GetComboText()->IsDone(); }));
}

// The board in the game's dialog of a window manager, as the game shows it:
// before each frame the manager asks every window of its dialogs what
// changed. The pause pop-up stops the board's steps where they stood (the
// count-down half-way, the snow and the ambient particles in the air); from
// its first frame on, nothing under it moves, and nothing asks for a frame.
TEST_F(BoardEffectsTest, UnderThePausePopUpTheBoardAsksForNoFrame) {
    // Manual time starting at 1000 ms; each managerFrame advances it by one frame interval plus 1
    // ms, so every Draw call is due.
    platform::ManualTimeSource time{1000};
    platform::ScopedTimeSource scopedTime{time};
    TestWindowHost* host = nullptr;
    TWindowScript* script = nullptr;
    std::unique_ptr<TWindowManager> manager = MakeTestManager(host, script);
    host->readyToDraw = true;
    auto* game = new TModalWindow();
    game->SetName(TString("game"));
    game->AddChild(root, false);
    // The manager deletes the dialogs and what they hold.
    root = nullptr;
    manager->SetMainWindow(game);
    const auto drawn = [&] {
        // Counts every frame the manager draws, whole or partial.
        return manager->GetWholeFrameCount() + manager->GetPartialFrameCount();
    };
    const auto managerFrame = [&] {
        time.Advance(TWindowManager::kFrameIntervalMs + 1);
        manager->Draw();
    };

    board->ResetBackground();
    board->StartFreeze();
    board->StartCountdown(TString("3_2_1_GO"));
    // Five board frames start the countdown but leave it unfinished before the manager first
    // draws.
    Frames(5);
    ASSERT_TRUE(board->GetCountdown()->IsPlaying());
    ASSERT_FALSE(board->GetCountdown()->IsFinished());
    managerFrame();
    // In play each step asks for the frame that shows it.
    for (int i = 0; i < 3; ++i) {
        const uint32_t before = drawn();
        Frame();
        managerFrame();
        EXPECT_EQ(before + 1, drawn()) << i;
    }

    auto* pause = new TModalWindow();
    pause->SetName(TString("pause"));
    // The pop-up goes on top and the game's pause state is set. The first manager frame after that
    // may still draw; the count is taken after it.
    manager->PushModal(pause);
    fakes.states.values["pause"] = "1";
    managerFrame();
    const uint32_t paused = drawn();
    for (int i = 0; i < 10; ++i)
        managerFrame();
    // Ten more manager frames draw nothing, the manager is no longer marked as needing a frame,
    // and the countdown is still unfinished.
    EXPECT_EQ(paused, drawn()) << "nothing under the pop-up moves";
    EXPECT_FALSE(manager->IsDirty());
    EXPECT_FALSE(board->GetCountdown()->IsFinished());
}

// The board in its dialog as the game shows it, its clips' scripts in the
// animation task list the game runs them in, on the dialog's clock: the
// celebration plays with the circle, the warning frame and a lost heart;
// the page asks for the menu, which closes the dialog, deletes it at the
// next event, and the task list makes its next passes. Nothing that stays
// in the list reads the deleted dialog's clock (the sanitizers fail such a
// read), and every task the board's effects put there went with them. A
// clip kept past its board by another owner stands, its scripts waiting,
// until it goes.
TEST_F(BoardEffectsTest, ABoardDeletedWithItsDialogLeavesNoTaskOnItsClock) {
    // A local task list installed for every animated sprite; it is cleared and uninstalled at the
    // end, before the list goes out of scope.
    TTaskList animations;
    TAnimatedSprite::SetTaskList(&animations);
    TestWindowHost* host = nullptr;
    TWindowScript* script = nullptr;
    std::unique_ptr<TWindowManager> manager = MakeTestManager(host, script);
    auto* menu = new TModalWindow();
    menu->SetName(TString("menu"));
    manager->SetMainWindow(menu);
    auto* game = new TModalWindow();
    game->SetName(TString("game"));
    game->AddChild(root, false);
    // The manager deletes the dialog and what it holds.
    root = nullptr;
    manager->PushModal(game);
    // Counts the tasks present before the board's effects add any.
    const size_t before = animations.Count();
    // The board's first step takes its dialog's clock.
    board->Update();
    ASSERT_TRUE(board->GetClock() == TClockRef(game->GetClock()));

    board->ShowAchievement(TString("Achieve Game 1"));
    fakes.scripts.SetGame("Blitz", "quick", "easy");
    board->StartCelebration();
    // The celebration, the circle, the warning frame and a lost heart each start a clip in the
    // task list.
    board->ShowCircle(true);
    board->SetBoardWarning(true);
    board->ShowLives(1);
    Frames(3);
    animations.RunAll(0);
    ASSERT_GT(animations.Count(), before) << "the clips play in the task list";
    // A clip someone else keeps past the board.
    std::shared_ptr<TAnimatedSprite> kept = board->GetCircleClip()->GetAnimatedSprite();
    ASSERT_TRUE(kept->GetClock() == TClockRef(game->GetClock()));

    // The dialog is popped and then deleted at the idle event, so the board pointer is cleared
    // because it no longer points to a live window.
    manager->DoPopModal(game->GetIdString());
    manager->HandleEvent(MakeTestEvent(kEventIdle));
    board = nullptr;
    // Several passes let the list run or drop every task whose clip went with the board.
    for (int pass = 0; pass < 3; ++pass) {
        animations.RunAll(0);
        animations.RunAll(1);
    }
    // The kept clip's tasks stay in the list but are never due, because its clock is gone.
    EXPECT_EQ(animations.MsUntilReady(), TTask::kNotDue) << "the kept clip waits for good";
    EXPECT_TRUE(kept->GetClock().IsGone());
    kept.reset();
    animations.RunAll(0);
    // Releasing the last owner removes its tasks, so the count is back to its starting value.
    EXPECT_EQ(animations.Count(), before) << "every task of the board's effects went with them";
    // The manager is destroyed before the list is emptied and uninstalled.
    manager.reset();
    animations.DeleteAll();
    TAnimatedSprite::SetTaskList(nullptr);
}

TEST_F(BoardEffectsTest, ClosingWhileAPanelPlaysWaitsForTheLastPanel) {
    board->ShowAchievement(TString("Achieve Game 1"));
    board->ShowAchievement(TString("Achieve Game 2"));
    fakes.scripts.SetGame("Blitz", "quick", "easy");
    board->StartCelebration();
    Frames(2);
    // The first close is only marked pending while a panel plays; a second close does not force it
    // through.
    board->CloseBoard();
    EXPECT_TRUE(board->IsClosePending());
    EXPECT_FALSE(board->IsClosing());
    board->CloseBoard();
    EXPECT_FALSE(board->IsClosing());
    // Closing begins once the last panel has ended and hidden, and the close script runs on a
    // later frame, not at that moment.
    ASSERT_TRUE(FramesUntil([&] { return board->IsClosing(); }));
    EXPECT_FALSE(board->IsClosePending());
    EXPECT_FALSE(panels[0]->IsVisible());
    EXPECT_FALSE(panels[1]->IsVisible());
    EXPECT_EQ(0, fakes.scripts.Count("closeCorvalo()"));
    ASSERT_TRUE(FramesUntil([&] { return fakes.scripts.Count("closeCorvalo()") == 1; }));
}

TEST_F(BoardEffectsTest, TheWarningFrameCoversTheVisibleBoardFrameEdgeToEdge) {
    struct Case {
        bool shown[3];
        const TWindow* frame; // the one it covers
    };
    // The covered frame is the last shown one, or the first when none is shown. For example, with
    // frames 1 and 2 shown, the clip covers frames[2] at (60, 20), 500x400.
    const Case cases[] = {
        {{false, false, false}, frames[0]},
        {{true, false, false}, frames[0]},
        {{true, true, false}, frames[1]},
        {{false, true, true}, frames[2]},
    };
    // The clip is drawn from the bottom panel's corner, at (10, 600).
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shown[0]) + std::to_string(c.shown[1]) +
                     std::to_string(c.shown[2]));
        ShowFrames(c.shown[0], c.shown[1], c.shown[2]);
        board->SetBoardWarning(true);
        const vlkClip* clip = board->GetWarningClip();
        ASSERT_NE(nullptr, clip);
        EXPECT_TRUE(clip->IsVisible());
        // The glow's drawn rectangle is the frame's, whatever the frame's
        // proportions: neither short of it nor past it on any side.
        const TRect& f = c.frame->GetRect();
        // The clip sits at the frame's corner plus the bottom panel's (10, 600); for frames[0] at
        // (100, 50) that is (110, 650).
        EXPECT_FLOAT_EQ(static_cast<float>(f.left + 10), clip->GetX());
        EXPECT_FLOAT_EQ(static_cast<float>(f.top + 600), clip->GetY());
        // Width times scale must equal the frame's width, whatever the clip's own size.
        EXPECT_NEAR(static_cast<float>(c.frame->GetWidth()), clip->GetWidth() * clip->GetScaleX(),
                    0.01f);
        EXPECT_NEAR(static_cast<float>(c.frame->GetHeight()), clip->GetHeight() * clip->GetScaleY(),
                    0.01f);
        board->SetBoardWarning(false);
        EXPECT_FALSE(clip->IsVisible());
    }
    // Each of the four cases turns the warning on once, so its loop is played four times.
    EXPECT_EQ(4, fakes.sounds.Count("warning loop"));
}

TEST_F(BoardEffectsTest, ABannersLongestPartKeepsInsideTheBoardFrame) {
    // The frames are 400, 440 and 500 wide; 30 is kept free on each side.
    struct Case {
        bool shown[3];
        const char* text;
        int32_t width;
    };
    // The expected widths are the free width divided by the longest part's letter count, rounded
    // down, capped at the asked 50. For example 400 - 60 = 340, and 340 / 12 = 28.3 gives 28; 380
    // / 13 gives 29; 440 / 10 gives 44. "GO!" has 3 letters, and 340 / 3 is over 50, so 50 stands.
    const Case cases[] = {
        {{false, false, false}, "CLASSIC MODE_3_2_1_GO!", 50}, // no frame: as asked
        {{true, false, false}, "3_2_1_GO!", 50},               // short parts fit
        {{true, false, false}, "CLASSIC MODE_3_2_1_GO!", 28},  // 12 letters in 340
        {{false, true, false}, "STRATEGY MODE_ROUND 1", 29},   // 13 letters in 380
        {{false, true, true}, "JOKER MODE__ROUND 2", 44},      // 10 letters in 440
        // Eight two-byte letters in 340: each counts once.
        {{true, false, false},
         "\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89",
         42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ShowFrames(c.shown[0], c.shown[1], c.shown[2]);
        // The second argument, 50, is the width asked for, which the result never exceeds.
        const int32_t width = board->FittedLetterWidth(TString(c.text), 50);
        EXPECT_EQ(c.width, width);
    }
}

TEST_F(BoardEffectsTest, ABoardClosedDuringAScareStopsItsMusicAndItsWarning) {
    board->StartCountdown(TString("3_2_1_GO"));
    board->SetBoardWarning(true);
    ASSERT_EQ(1, fakes.sounds.Count("warning loop"));
    // Counts how many times a sound name was stopped, so the checks below compare against the
    // count before deletion.
    const auto stopsOf = [&](const char* name) {
        return std::count(fakes.sounds.stopped.begin(), fakes.sounds.stopped.end(), name);
    };
    const auto warningStops = stopsOf("warning");
    const auto musicStops = stopsOf("gameplay_song");
    // Deleting the board, with no explicit stop, must stop both loops exactly once.
    root->DeleteThis();
    root = nullptr;
    EXPECT_EQ(warningStops + 1, stopsOf("warning"));
    EXPECT_EQ(musicStops + 1, stopsOf("gameplay_song"));
}

TEST_F(BoardEffectsTest, TheWarningFrameIsNotPlacedWithoutItsPictureOrPanel) {
    // Without the bottom panel the clip is made but stays hidden and a line is logged, yet the
    // warning sound still plays.
    board->RemoveChild(bottom);
    bottom->DeleteThis();
    board->SetBoardWarning(true);
    ASSERT_NE(nullptr, board->GetWarningClip());
    EXPECT_FALSE(board->GetWarningClip()->IsVisible());
    EXPECT_TRUE(Logged("it is not shown"));
    EXPECT_EQ(1, fakes.sounds.Count("warning loop"));

    // No "Frame" animation in the lists: no clip at all.
    delete gAssetLists;
    // Lists read from a file that does not exist hold no "Frame", "Circle" or "HeartL", so a board
    // remade now builds no clips.
    gAssetLists = new TAssetLists(TString("::/nonexistent/assets.xml"));
    RemakeBoard();
    board->SetBoardWarning(true);
    EXPECT_EQ(nullptr, board->GetWarningClip());
    EXPECT_TRUE(Logged("no animation \"Frame\""));
    board->ShowCircle(true);
    board->ShowLives(1);
    EXPECT_EQ(nullptr, board->GetCircleClip());
    EXPECT_EQ(nullptr, board->GetHeartLossClip());
    // One life still hides the heart above it, even with no clip to play on.
    EXPECT_FALSE(hearts[1]->IsVisible());
}

TEST_F(BoardEffectsTest, ALostLifeHidesTheHeartsAboveAndPlaysOnTheLostOne) {
    struct Case {
        int lives;
        bool shown[3];
        int clipAt; // heart index, -1 none
    };
    // With 2 lives, heart 3 (index 2) hides and the clip plays at x 780, y 10. With 0 lives all
    // hearts hide and the clip plays on the first heart, at x 700.
    const Case cases[] = {
        {3, {true, true, true}, -1},
        {2, {true, true, false}, 2},
        {0, {false, false, false}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lives);
        // Every heart is shown again before each case, so only ShowLives decides what is hidden.
        for (TWindow* heart : hearts)
            SetVisible(heart, true);
        board->ShowLives(c.lives);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.shown[i], hearts[i]->IsVisible()) << "heart " << i + 1;
        const vlkClip* clip = board->GetHeartLossClip();
        if (c.clipAt < 0) {
            EXPECT_EQ(nullptr, clip);
            continue;
        }
        ASSERT_NE(nullptr, clip);
        EXPECT_FLOAT_EQ(static_cast<float>(700 + 40 * c.clipAt), clip->GetX());
        EXPECT_FLOAT_EQ(10.0f, clip->GetY());
        EXPECT_TRUE(clip->IsVisible());
    }
}

TEST_F(BoardEffectsTest, TheAmbientThemeFollowsTheLevelOrTheQuestNode) {
    struct Case {
        const char* style;
        int level;
        bool node;
        int side; // the texture's side: Mountain 2 .. Space 6
    };
    // The order matters: the "as it was" cases expect side 2, which the case just before them left
    // in place.
    const Case cases[] = {
        {"quick", 1, true, 2},   {"quick", 21, true, 3}, {"quick", 41, true, 4},
        {"quick", 101, true, 2}, {"quest", 10, true, 3}, {"quest", 9, true, 2},
        {"quest", 56, true, 2},  // past the map: as it was
        {"quest", 43, false, 2}, // no node: as it was
        {"quest", 43, true, 6},  {"quest", 32, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.style) + " " + std::to_string(c.level));
        fakes.scripts.globals["gGameStyle"] = c.style;
        fakes.questMap.hasCurrentNode = c.node;
        // In quest play the node's level counts, not the player's.
        fakes.questMap.nodeLevel = c.level;
        // In quest play the user's level is held at 1, so only the quest node's level can choose
        // the theme there.
        user.level = std::string(c.style) == "quest" ? 1 : c.level;
        board->ResetBackground();
        const TParticleSystem* ambient = board->GetAmbient();
        ASSERT_NE(nullptr, ambient);
        EXPECT_TRUE(ambient->IsActive());
        ASSERT_NE(nullptr, ambient->GetEmitter(0)->GetTexture());
        EXPECT_EQ(static_cast<uint32_t>(c.side), ambient->GetEmitter(0)->GetTexture()->GetWidth());
    }
}

TEST_F(BoardEffectsTest, FreezeBringsSnowAndTheIceAndANewLevelPutsThemAway) {
    // Freeze turns on every snow effect and the ice scene, and keeps the thaw scene hidden.
    board->StartFreeze();
    for (int i = 0; i < wndCorvalo::kSnow; ++i) {
        ASSERT_NE(nullptr, board->GetSnow(i));
        EXPECT_TRUE(board->GetSnow(i)->IsActive()) << i;
        EXPECT_TRUE(board->GetSnow(i)->IsVisible()) << i;
    }
    ASSERT_NE(nullptr, board->GetFreeze());
    EXPECT_TRUE(board->GetFreeze()->IsEnabled());
    EXPECT_TRUE(board->GetFreeze()->IsVisible());
    EXPECT_FLOAT_EQ(137.0f, board->GetFreeze()->GetOffsetX());
    EXPECT_FLOAT_EQ(707.0f, board->GetFreeze()->GetOffsetY());
    ASSERT_NE(nullptr, board->GetUnfreeze());
    EXPECT_FALSE(board->GetUnfreeze()->IsVisible());

    // Ending the freeze swaps the ice for the thaw scene.
    board->EndFreeze();
    EXPECT_FALSE(board->GetFreeze()->IsVisible());
    EXPECT_TRUE(board->GetUnfreeze()->IsVisible());
    EXPECT_TRUE(board->GetUnfreeze()->IsEnabled());

    // A new background hides the snow and turns off both scenes.
    board->ResetBackground();
    for (int i = 0; i < wndCorvalo::kSnow; ++i)
        EXPECT_FALSE(board->GetSnow(i)->IsVisible()) << i;
    EXPECT_FALSE(board->GetFreeze()->IsEnabled());
    EXPECT_FALSE(board->GetUnfreeze()->IsEnabled());
    EXPECT_FALSE(board->GetUnfreeze()->IsVisible());
}

TEST_F(BoardEffectsTest, ACombosLogoFlashEndsWithItsScene) {
    board->ShowCombo(2);
    ASSERT_NE(nullptr, board->GetLogoFlash());
    ASSERT_NE(nullptr, board->GetRayOfLight());
    EXPECT_TRUE(board->GetRayOfLight()->IsVisible());
    EXPECT_TRUE(board->GetLogoParticles()->IsVisible());
    // The ray of light and the logo particles are both hidden when the logo flash's scene ends,
    // and the ray is no longer active.
    ASSERT_TRUE(FramesUntil([&] { return !board->GetRayOfLight()->IsVisible(); }));
    EXPECT_FALSE(board->GetLogoParticles()->IsVisible());
    EXPECT_FALSE(board->GetRayOfLight()->IsActive());
}

TEST_F(BoardEffectsTest, TheCircleAndTheTilesCompletedBurst) {
    // The circle clip is shown at x 122 with scale 1.5, and hidden again when turned off.
    board->ShowCircle(true);
    ASSERT_NE(nullptr, board->GetCircleClip());
    EXPECT_TRUE(board->GetCircleClip()->IsVisible());
    EXPECT_FLOAT_EQ(122.0f, board->GetCircleClip()->GetX());
    EXPECT_FLOAT_EQ(1.5f, board->GetCircleClip()->GetScaleX());
    board->ShowCircle(false);
    EXPECT_FALSE(board->GetCircleClip()->IsVisible());

    board->ShowTilesCompleted();
    ASSERT_NE(nullptr, board->GetTilesCompleted());
    EXPECT_TRUE(board->GetTilesCompleted()->IsActive());
}

TEST_F(BoardEffectsTest, EveryPopUpDrawsWithoutItsFilesAndLogsEachOnce) {
    // No effect-map entries and no grid-clear file, so every pop-up misses its files.
    ClearFxMap();
    fs::remove(mFiles.Path() / "assets" / "anim" / "anim_gridcleartext.xml");
    // Two rounds, so that a miss logged again in the second round would raise the count checked
    // below above one.
    for (int round = 0; round < 2; ++round) {
        board->ShowGridClear();
        board->ShowCombo(2);
        board->ShowChainedCombo(2);
        board->ShowSuperCombo(2);
        board->ShowGood();
        board->ShowAlmostThere();
        board->StopAlmostThere();
        board->ShowAchievement(TString("Achieve Game 1"));
        board->StartFreeze();
        board->EndFreeze();
        board->ShowTilesCompleted();
        board->ResetBackground();
        fakes.scripts.SetGame("Blitz", "quick", "easy");
        board->StartCelebration();
        Frames(3);
    }
    // Missing effects leave their getters empty rather than partly built.
    EXPECT_EQ(nullptr, board->GetGridClear(0));
    EXPECT_EQ(nullptr, board->GetGoodText());
    EXPECT_EQ(nullptr, board->GetAmbient());
    EXPECT_EQ(1u, CountLogged("the effect list has no \"ComboText\""));
    EXPECT_EQ(1u, CountLogged("the effect list has no \"Flower\""));
    // The grid clear's own file, loaded by path, logs its failure once as well.
    EXPECT_EQ(1u, CountLogged("anim_gridcleartext.xml\" does not load"));
}

} // namespace

// The board's looping sounds on the real output (SDL's disk driver writes
// the mix to a file as it plays): three level starts, each with a scare and
// a lost life. The music and the warning are stopped by the names that
// played them (the asset lists' names, not file names), so each level
// starts one music loop at the same loudness, nothing clips, and nothing
// plays on after the last stop.
TEST_F(BoardEffectsTest, LoopingSoundsStopByTheirNamesAndNeverPileUp) {
    // Registers the decoder for the two copied ogg fixtures.
    RegisterOggDataSourceBuilder();
    fs::create_directories(mFiles.Path() / "assets" / "music");
    fs::create_directories(mFiles.Path() / "assets" / "sfx");
    fs::copy_file(soundtest::Fixture("tone1000_stereo_3s.ogg"),
                  mFiles.Path() / "assets" / "music" / "loop_a.ogg");
    fs::copy_file(soundtest::Fixture("tone440_mono_1s.ogg"),
                  mFiles.Path() / "assets" / "sfx" / "alarm.ogg");
    Write("sounds.xml", "<?xml version=\"1.0\"?>\n<assets><fixedAssets>"
                        "<music name=\"gameplay_song\" path=\"music/loop_a.ogg\"/>"
                        "<sound name=\"warning\" path=\"sfx/alarm.ogg\"/>"
                        "</fixedAssets></assets>");
    // The new files are found once the assets folder is read again.
    ClearNameRegistry();
    InitFileSystem();
    support::TempFolder output("corvalo-board-disk-");
    const std::string file = (output.Path() / "out.raw").string();
    // The environment is set before Init, so SDL picks the disk driver and writes the mix to the
    // file named here.
    soundtest::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    soundtest::ScopedEnv path("SDL_DISKAUDIOFILE", file.c_str());
    TSoundManager manager;
    ASSERT_TRUE(manager.Init());
    delete gAssetLists;
    // Swaps the fixture's lists for ones naming only the two sounds; TearDown deletes these.
    gAssetLists = new TAssetLists(
        TString(("::" + (mFiles.Path() / "assets" / "sounds.xml").string()).c_str()));
    gAssetLists->LoadFixedAssets();
    const std::shared_ptr<TSound> song = gAssetLists->GetSound(TString("gameplay_song"));
    const std::shared_ptr<TSound> warning = gAssetLists->GetSound(TString("warning"));
    ASSERT_TRUE(song && warning);
    // Only the sound service is real here; sounds now go to the game's default sounds.
    LevelServices real;
    real.sounds = &GetDefaultGameSounds();
    ScopedLevelServices useRealSounds(real);

    // 44100 Hz stereo, 16 bits.
    constexpr uintmax_t kBytesPerSecond = 44100 * 4;
    auto written = [&] {
        std::error_code error;
        const uintmax_t size = fs::file_size(file, error);
        return error ? uintmax_t{0} : size;
    };
    // Waits until the output has grown by that many bytes (the device plays
    // in real time; the limit only stops a hung device) and gives them.
    auto next = [&](uintmax_t bytes) {
        // Measures from the file's size at the call, so each call returns the bytes written after
        // the previous one.
        const uintmax_t from = written();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (written() < from + bytes && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::string all = soundtest::ReadBytes(file);
        std::vector<int16_t> samples;
        // If the deadline passes first, the vector stays empty, which the callers assert against.
        if (all.size() >= from + bytes) {
            samples.resize(static_cast<size_t>(bytes / 2));
            std::memcpy(samples.data(), all.data() + from, samples.size() * 2);
        }
        return samples;
    };
    // Root mean square of the samples, or 0 for none.
    auto rms = [](const std::vector<int16_t>& samples) {
        double sum = 0.0;
        for (int16_t s : samples)
            sum += static_cast<double>(s) * s;
        return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
    };
    int peak = 0;
    std::vector<double> levels;
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE("level " + std::to_string(level + 1));
        board->StartCountdown(TString("3_2_1_GO"));
        EXPECT_EQ(song->GetInstanceCount(), 1u);
        // A quarter second (44100 bytes) is skipped to pass what the device held before the
        // countdown started the music.
        next(kBytesPerSecond / 4); // what the device held before the start
        // Half a second of output is 88200 bytes, or 44100 samples, measured for loudness and
        // peak.
        const std::vector<int16_t> music = next(kBytesPerSecond / 2);
        ASSERT_FALSE(music.empty()) << "the disk driver wrote too little";
        levels.push_back(rms(music));
        for (int16_t s : music)
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        // A scare, told twice, plays one warning loop.
        board->SetBoardWarning(true);
        // Turning the warning on a second time must not start a second instance.
        board->SetBoardWarning(true);
        EXPECT_EQ(warning->GetInstanceCount(), 1u);
        // The life is lost: the music and the warning stop.
        board->StopGameplayMusic();
        board->SetBoardWarning(false);
        EXPECT_EQ(song->GetInstanceCount(), 0u);
        EXPECT_EQ(warning->GetInstanceCount(), 0u);
    }
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_GT(levels[0], 1000.0) << "the music is heard";
    for (double later : {levels[1], levels[2]})
        EXPECT_NEAR(later, levels[0], levels[0] * 0.1) << "one music loop at a time";
    EXPECT_LT(peak, 32767) << "no sample at full scale";
    // Nothing plays on once everything was stopped.
    next(kBytesPerSecond / 4);
    const std::vector<int16_t> after = next(kBytesPerSecond / 4);
    ASSERT_FALSE(after.empty());
    EXPECT_LT(rms(after), 1.0);
    EXPECT_FALSE(Logged("No valid sound file"));
}
