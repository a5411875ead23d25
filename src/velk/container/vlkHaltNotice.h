#pragma once

#include "framework/core/text/TString.h"
#include "framework/ui/window/TWindow.h"

class TText;

// The word the game leaves on its screen when it cannot go on (the screen
// script died, so nothing answers the player any more): a veil over the
// whole screen and a panel in the middle with the text, drawn by the
// program alone, without the screen scripts or the pictures of the assets
// folder, so that a broken mod cannot take it away too. The window manager
// draws it above everything as an overlay and deletes it at the end.
class vlkHaltNotice : public TWindow {
public:
    // The text the notice shows.
    static constexpr const char* kText =
        "The game cannot go on; press Alt+F4 or close its window to quit.";
    // The notice's window name, which no screen's window carries.
    static constexpr const char* kName = "_haltnotice_";
    // The panel's size in the game's screen pixels.
    static constexpr int32_t kPanelWidth = 800;
    static constexpr int32_t kPanelHeight = 140;

    // A notice over a screen of that size, the text laid out in the font
    // given (a missing font falls back to the built-in one).
    vlkHaltNotice(const TRect& screen, const TString& fontName);

    const char* GetClassName() const override { return "vlkHaltNotice"; }
    void Draw() override;

    // The panel's rectangle inside the notice.
    TRect GetPanelRect() const;
    TText* GetText() const { return mText; }

    // Puts a notice over the window manager's screen, once: a second call
    // while one stands does nothing. Logs the text it shows. Null without a
    // manager or a screen.
    static vlkHaltNotice* Show();

private:
    TText* mText = nullptr;
};
