/*
 * Checks the halt notice that the static Show puts on screen. It must appear as the only window of
 * the manager, sized to the whole screen. Its panel must be centred, with its text inside the
 * panel, and drawing must fill the veil before the panel's face. When the screen has no size or
 * the manager is gone, Show gives nothing. The fixture builds a window manager and a 1024 x 768
 * main screen before each test, and releases the manager before the drawing fixture tears down.
 */
#include "velk/container/vlkHaltNotice.h"

#include "framework/graphics/draw/NullDrawFixture.h"
#include "framework/graphics/text/TTextLayout.h"
#include "framework/ui/WindowFixture.h"
#include "framework/ui/manager/TWindowManager.h"
#include "framework/ui/widgets/TText.h"
#include "framework/ui/window/TScreen.h"

namespace {

class HaltNotice : public NullDrawFixture {
protected:
    void SetUp() override {
        NullDrawFixture::SetUp();
        // Stops when the base setup failed fatally, so no manager or screen is built on a broken
        // drawing fixture.
        if (HasFatalFailure())
            return;
        manager = MakeTestManager(host, script);
        screen = static_cast<TScreen*>(TScreen::Create());
        manager->SetMainWindow(screen);
        screen->SetSize(1024, 768);
    }
    void TearDown() override {
        // The manager goes first, while the drawing fixture it was built on still stands.
        manager.reset();
        NullDrawFixture::TearDown();
    }

    TestWindowHost* host = nullptr;
    TWindowScript* script = nullptr;
    std::unique_ptr<TWindowManager> manager;
    TScreen* screen = nullptr;
};

TEST_F(HaltNotice, StandsOnceOverTheWholeScreenWithItsTextInTheMiddle) {
    vlkHaltNotice* notice = vlkHaltNotice::Show();
    ASSERT_NE(notice, nullptr);
    // A second Show hands back the same notice, and the log line counted next appears only once.
    EXPECT_EQ(vlkHaltNotice::Show(), notice);
    EXPECT_EQ(manager->GetWindowList(), (std::list<TWindow*>{notice}));
    EXPECT_EQ(CountLogged(std::string("Shown on the screen: ") + vlkHaltNotice::kText), 1u)
        << Log();
    EXPECT_EQ(notice->GetRect(), TRect(0, 0, 1024, 768));
    const TRect panel = notice->GetPanelRect();
    // An 800 x 140 panel centred on 1024 x 768: (1024 - 800) / 2 = 112 and (768 - 140) / 2 = 314,
    // so right is 912 and bottom 454.
    EXPECT_EQ(panel, TRect(112, 314, 912, 454));
    // The text lies inside the panel, laid out in the font it was given.
    TText* text = notice->GetText();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->GetLayout(), nullptr);
    EXPECT_EQ(text->GetText().ToStd(), vlkHaltNotice::kText);
    const TRect place = text->GetRect();
    // Strict comparisons: the text may not touch any panel edge.
    EXPECT_TRUE(place.left > panel.left && place.right < panel.right && place.top > panel.top &&
                place.bottom < panel.bottom)
        << place.left << "," << place.top << " " << place.right << "," << place.bottom;
}

TEST_F(HaltNotice, DrawsTheVeilThenThePanel) {
    vlkHaltNotice* notice = vlkHaltNotice::Show();
    ASSERT_NE(notice, nullptr);
    host->readyToDraw = true;
    // Fills are counted from here, so only those of this one Draw are measured.
    const int fills = graphics->GetFillCount();
    manager->Draw();
    // The veil, the panel's edge and its face; the face in the panels'
    // cream, inset by the edge.
    EXPECT_GE(graphics->GetFillCount() - fills, 3);
    const TRect panel = notice->GetPanelRect();
    // The face is the last fill and sits 3 pixels in from each panel side.
    EXPECT_EQ(graphics->GetLastFillRect(),
              TRect(panel.left + 3, panel.top + 3, panel.right - 3, panel.bottom - 3));
    EXPECT_EQ(graphics->GetLastFillColour(), 0xFFFFF7E8u);
}

TEST_F(HaltNotice, NothingWithoutAScreenOrAWindowManager) {
    // A zero-sized screen makes Show refuse and leaves the window list empty.
    screen->SetSize(0, 0);
    EXPECT_EQ(vlkHaltNotice::Show(), nullptr);
    EXPECT_TRUE(manager->GetWindowList().empty());
    manager.reset();
    // With the manager released Show again refuses, and no refused call logs a showing.
    EXPECT_EQ(vlkHaltNotice::Show(), nullptr);
    EXPECT_FALSE(Logged("Shown on the screen:")) << Log();
}

} // namespace
