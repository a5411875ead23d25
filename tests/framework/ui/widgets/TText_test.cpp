/*
 * Tests the static text widget against a fixture whose host carries a string table, loaded in
 * SetUp, with one row mapping "menu_play" to "Play the game". It covers label translation under
 * the script flag, font defaults and size clamping, a window with no size that logs an error and
 * does nothing, dirty marking limited to real changes within the text's own rectangle, links that
 * press the button they name, and drawing.
 */
#include "framework/ui/widgets/TText.h"

#include "framework/core/xml/TStringTable.h"
#include "framework/graphics/text/TTextLayout.h"
#include "framework/ui/widgets/TButton.h"
#include "framework/ui/widgets/WidgetFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class TextWindow : public WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        // Each Row holds a key cell followed by its translation cell.
        const std::string strings = "<Row><Cell><Data>menu_play</Data></Cell>"
                                    "<Cell><Data>Play the game</Data></Cell></Row>";
        ASSERT_TRUE(table.LoadBuffer(strings.data(), strings.size()));
        // The host keeps a pointer to the fixture's table, which lives as long as each test.
        host->strings = &table;
    }

    TStringTable table;
};

// With the option on, a leading '#' is stripped and the rest shown as written, numbers pass
// through, and keys are looked up; with it off, the label is shown exactly, '#' included.
TEST_F(TextWindow, LabelsAreTranslatedOnlyWhileTheOptionIsOn) {
    struct {
        const char* label;
        bool option;
        const char* shown;
    } cases[] = {
        {"#Hello", true, "Hello"},
        {"12.5", true, "12.5"},
        {"menu_play", true, "Play the game"},
        {"menu_play", false, "menu_play"},
        {"#Hello", false, "#Hello"},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        manager->SetScriptFlag(c.option);
        TText* text = Make<TText>(std::string("w=200, h=40, label='") + c.label + "'");
        EXPECT_EQ(text->GetText().ToStd(), c.shown);
        // SetScriptFlag returns the value it replaces, so this confirms that creating the text
        // left the option as set.
        EXPECT_EQ(manager->SetScriptFlag(c.option), c.option) << "the option is put back";
    }
}

// Without a font the layout uses "__DEFAULT" at 16 in green; a size of 0 or NaN falls back to 12,
// 20.7 is cut to 20, 1e300 is held at 4096, and flags replaces defflags instead of combining with
// it.
TEST_F(TextWindow, FontDefaultsAndAlignmentFlags) {
    struct {
        const char* fields;
        const char* font;
        int32_t size;
        TColor colour;
        int32_t alignment;
    } cases[] = {
        {"", "__DEFAULT", 16, TColor(0, 1, 0, 1), 0},
        {"font={'__DEFAULT'}", "__DEFAULT", 16, TColor(0, 1, 0, 1), 0},
        {"font={'__DEFAULT', 0}", "__DEFAULT", 12, TColor(0, 1, 0, 1), 0},
        {"font={'__DEFAULT', 20.7, {1, 0, 0, 1}}", "__DEFAULT", 20, TColor(1, 0, 0, 1), 0},
        {"font={'__DEFAULT', 1e300}", "__DEFAULT", 4096, TColor(0, 1, 0, 1), 0},
        {"font={'__DEFAULT', 0/0}", "__DEFAULT", 12, TColor(0, 1, 0, 1), 0},
        {"defflags=5", "__DEFAULT", 16, TColor(0, 1, 0, 1), 5},
        {"defflags=5, flags=2", "__DEFAULT", 16, TColor(0, 1, 0, 1), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        // The '#' label keeps the string table out of these cases.
        TText* text = Make<TText>(std::string("w=100, h=30, label='#a', ") + c.fields);
        ASSERT_NE(text->GetLayout(), nullptr);
        EXPECT_EQ(text->GetLayout()->GetFontName().ToStd(), c.font);
        EXPECT_EQ(text->GetLayout()->GetFontSize(), c.size);
        EXPECT_EQ(text->GetLayout()->GetColor(), c.colour);
        EXPECT_EQ(text->GetLayout()->GetAlignment(), c.alignment);
    }
}

TEST_F(TextWindow, AWindowWithoutASizeLogsAndHasNoLayout) {
    // Only the height is given, so the width is zero: no layout is made, and every later call does
    // nothing or returns false.
    TText* text = Make<TText>("name='empty', label='#never', h=20");
    EXPECT_EQ(text->GetLayout(), nullptr);
    EXPECT_TRUE(Logged("ERROR: Attempting to create text window of size(0,0): named 'empty', "
                       "label '#never'"));
    text->SetText("still nothing");
    EXPECT_EQ(text->GetText().ToStd(), "");
    EXPECT_FALSE(text->OnMouseDown(TPoint(1, 1)));
    EXPECT_FALSE(text->CreateLayout("x", 0, 10, 0, "__DEFAULT", 12, TColor(1, 1, 1, 1)));
    // Drawing draws nothing.
    ASSERT_TRUE(graphics->BeginDraw());
    Device().ClearDraws();
    text->Draw();
    EXPECT_TRUE(Device().Draws().empty());
    graphics->EndDraw(false);
}

// The frame before each step clears the flag; setting the same text again, or empty over empty,
// leaves it clear.
TEST_F(TextWindow, EveryChangeOfTheTextMarksTheScreenDirty) {
    TText* text = Make<TText>("w=200, h=40");
    ASSERT_NE(text->GetLayout(), nullptr);
    struct {
        const char* text;
        bool dirty;
    } steps[] = {{"", false},
                 {"filled from empty", true},
                 {"filled from empty", false},
                 {"changed", true},
                 {"", true}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.text);
        // A frame clears the flag.
        Frame();
        ASSERT_FALSE(manager->IsDirty());
        text->SetText(s.text);
        EXPECT_EQ(manager->IsDirty(), s.dirty);
        EXPECT_EQ(text->GetText().ToStd(), s.text);
    }
    // The colour marks it only when it changes.
    Frame();
    // Setting the colour the layout already has does not mark the screen.
    text->SetColor(text->GetLayout()->GetColor());
    EXPECT_FALSE(manager->IsDirty());
    text->SetColor(TColor(1, 1, 1, 1));
    EXPECT_TRUE(manager->IsDirty());
}

TEST_F(TextWindow, AChangeMarksTheTextsOwnRectangleAlone) {
    // What a window draws is cut to its screen rectangle: a frame that
    // draws that rectangle again shows the change.
    TText* text = Make<TText>("x=30, y=50, w=200, h=40, label='#before'");
    ASSERT_NE(text->GetLayout(), nullptr);
    // Taken before any change, so each dirty rectangle must match the text's first place exactly.
    const TRect place = text->GetScreenRect();
    ASSERT_LT(place.left, place.right);
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"text", [&] { text->SetText("after"); }},
        {"colour", [&] { text->SetColor(TColor(0.5f, 0.25f, 1, 1)); }},
        {"text again", [&] { text->SetText(""); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        Frame();
        ASSERT_FALSE(manager->IsDirty());
        c.change();
        EXPECT_TRUE(manager->IsDirty());
        EXPECT_FALSE(manager->IsWholeDirty());
        EXPECT_EQ(manager->GetDirtyRects(), std::vector<TRect>{place});
    }
}

// The link ids name windows: "ok" is a button, "gone" names nothing and "plain" names a window
// that is not a button.
TEST_F(TextWindow, ALinkPressesTheButtonItNamesOnce) {
    TButton* ok = Make<TButton>("name='ok', w=50, h=20, x=300");
    ASSERT_NE(ok, nullptr);
    TText* text = Make<TText>("w=400, h=60, label='#<a id=\"ok\">OK</a> <a id=\"gone\">Gone</a> "
                              "<a id=\"plain\">Plain</a>'");
    TWindow* plain = new TWindow(TString("plain"));
    screen->AddChild(plain);
    ASSERT_NE(text->GetLayout(), nullptr);
    // Find a point on each link.
    auto pointOn = [&](const char* id) {
        // Scans every second pixel of the 400 by 60 layout and returns the first point the layout
        // reports as lying on the link.
        for (int32_t y = 0; y < 60; y += 2)
            for (int32_t x = 0; x < 400; x += 2)
                if (text->GetLayout()->GetLinkAt(TVec2(x, y), 0).ToStd() == id)
                    return TPoint(x, y);
        ADD_FAILURE() << "no point on " << id;
        return TPoint(-1, -1);
    };
    const TPoint okAt = pointOn("ok");
    const TPoint goneAt = pointOn("gone");
    const TPoint plainAt = pointOn("plain");
    TakeQueued();

    // Pressed and released on the same link: the button is pressed once.
    EXPECT_TRUE(text->OnMouseDown(okAt));
    EXPECT_EQ(text->GetPressedLink().ToStd(), "ok");
    EXPECT_TRUE(text->OnMouseUp(okAt));
    // The button's press reaches the queue as one "3:ok" message, only when release and press fall
    // on the same link.
    EXPECT_EQ(TakeQueued(), std::vector<std::string>{"3:ok"});
    EXPECT_TRUE(text->GetPressedLink().IsEmpty());

    // Released on another link: nothing, and the link is forgotten.
    EXPECT_TRUE(text->OnMouseDown(okAt));
    EXPECT_TRUE(text->OnMouseUp(goneAt));
    EXPECT_TRUE(TakeQueued().empty());
    EXPECT_TRUE(text->GetPressedLink().IsEmpty());
    // The failed release above cleared the held link, so this release has nothing to act on.
    EXPECT_FALSE(text->OnMouseUp(okAt)) << "no link held";

    // A link naming no window, and one naming a window that is no button.
    EXPECT_TRUE(text->OnMouseDown(goneAt));
    EXPECT_TRUE(text->OnMouseUp(goneAt));
    EXPECT_TRUE(Logged("ERROR: Command window gone not found"));
    EXPECT_TRUE(text->OnMouseDown(plainAt));
    EXPECT_TRUE(text->OnMouseUp(plainAt));
    EXPECT_TRUE(Logged("ERROR: Command window plain not a derived class of TButton"));
    EXPECT_TRUE(TakeQueued().empty());

    // Off any link the press is not taken.
    EXPECT_FALSE(text->OnMouseDown(TPoint(399, 59)));
    // Moving over a link takes the capture; leaving lets it go.
    EXPECT_TRUE(text->OnMouseMove(okAt));
    EXPECT_EQ(manager->GetCaptures().size(), 1u);
    EXPECT_TRUE(text->OnMouseExit());
    EXPECT_TRUE(manager->GetCaptures().empty());
}

TEST_F(TextWindow, DrawsItsInkInsideItsRectangle) {
    TText* text = Make<TText>("x=40, y=30, w=200, h=40, label='#Hello', font={'__DEFAULT', 20, "
                              "{1, 1, 1, 1}}");
    // The ink must start at or after the left edge and have width.
    EXPECT_EQ(text->GetTextExtent().left >= 0, true);
    EXPECT_GT(text->GetTextExtent().right, text->GetTextExtent().left);
    ASSERT_TRUE(graphics->BeginDraw());
    graphics->PushViewport(text->GetScreenRect());
    Device().ClearDraws();
    text->SetAlpha(0.5f);
    text->Draw();
    // Drawing leaves the graphics out of 2D mode.
    EXPECT_FALSE(graphics->IsIn2d());
    EXPECT_FALSE(Device().Draws().empty());
    graphics->PopViewport();
    graphics->EndDraw(false);
}

} // namespace
