#pragma once

#include "framework/core/text/TString.h"
#include "framework/ui/window/TWindow.h"

class TText;

// The word the game shows while it waits for the disk to take its saves
// (the input is held until they are in, or the player's quit waits for
// them): a panel at the top of the screen with the text, drawn by the
// program alone, above everything as an overlay and without a veil, so
// that the screen under it (a quit question) stays readable. Clicks go
// past it.
class vlkDiskWaitNotice : public TWindow {
public:
    static constexpr const char* kText = "Saving: the game waits for the disk to take its saves.";
    // The notice's window name, which no screen's window carries.
    static constexpr const char* kName = "_diskwaitnotice_";
    static constexpr int32_t kPanelWidth = 700;
    static constexpr int32_t kPanelHeight = 60;
    static constexpr int32_t kPanelTop = 16;

    vlkDiskWaitNotice(const TRect& screen, const TString& fontName);

    const char* GetClassName() const override { return "vlkDiskWaitNotice"; }
    void Draw() override;
    TText* GetText() const { return mText; }

    // Puts the notice over the window manager's screen, once, with a line
    // in the log; Hide takes it away (and deletes it). Null without a
    // manager or a screen.
    static vlkDiskWaitNotice* Show();
    static void Hide();
    static vlkDiskWaitNotice* Find();

private:
    TText* mText = nullptr;
};
