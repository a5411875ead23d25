#pragma once

#include "framework/core/math/TPoint.h"
#include "framework/ui/window/TWindow.h"

#include <cstdint>
#include <memory>
#include <vector>

class ScreenCurtain;
class clsPanelModeGame;

// The quick play screen: a panel per mode (clsPanelModeGame) with its
// three difficulty buttons, opened from the current player's completed
// difficulties; a tip ("gpxToolTip" with its texts "lblBest", "txtScore"
// and "txtGoal") for the difficulty under the pointer with the player's
// best score there and the mode's goal, or, over a locked difficulty's
// plate, its name and what opens it; and the
// curtains it opens behind and closes before Play ("closeQuickPlay()") or
// Back (back to the main menu). The script's buttons call
// "gfn_onQuickPlayButton_Play" and "gfn_onQuickPlayButton_Back".
class wndQuickPlay : public TWindow {
public:
    enum QuickPlayCurtainState : int32_t {
        kOpening = 0,
        kClosingToPlay = 1,
        kClosingToBack = 2,
        kRunning = 3,
    };
    // No difficulty under the pointer.
    static constexpr int32_t kNoTip = 1000;

    // One mode's panel: its window name, the first tip index of its three
    // difficulties, the player's completed-difficulty key, the best score
    // keys of its easy, medium and hard boards and the label of the mode's
    // goal, which the tip's "txtGoal" shows.
    struct ModePanel {
        const char* name;
        int32_t base;
        const char* unlockKey;
        const char* scoreKeys[3];
        const char* goalLabel;
    };
    // In screen order: Classic, Blitz, Strategy, Rome, Joker.
    static const ModePanel kPanels[5];
    // The tip's labels: the title over a best score, the title over a
    // locked difficulty, the difficulties' names and what opens each
    // (easy, medium, hard; easy is always open).
    static const char* const kBestLabel;
    static const char* const kLockedLabel;
    static const char* const kDifficultyLabels[3];
    static const char* const kOpensLabels[3];

    // Quick style; registers the script functions; the menu music plays.
    wndQuickPlay();

    const char* GetClassName() const override { return "wndQuickPlay"; }
    bool IsKindOf(TWindowClassId id) const override {
        return id == GetClassId() || TWindow::IsKindOf(id);
    }
    static TWindow* Create();
    static TWindowCreator GetCreator() { return &Create; }
    static TWindowClassId GetClassId() { return &Create; }

    void PostInit(TWindowStyle& style) override;
    void DrawOverlay() override;
    bool OnAnimate() override;
    // The whole screen while a curtain moves and at the frame after; the
    // panels and the tip ask for their own changes.
    void OnBeforeFrame() override;
    // The 16 ms step by the elapsed time.
    void Step(uint32_t elapsedMs);

    // Ignored while a curtain plays.
    void OnBack();
    // Only while the screen runs.
    void OnPlay();

    int32_t GetCurtainState() const { return mCurtainState; }
    const ScreenCurtain* GetCurtain() const { return mCurtain.get(); }
    int32_t GetToolTipIndex() const { return mToolTipIndex; }
    const std::vector<TPoint>& GetToolTipPositions() const { return mToolTipPositions; }
    // How many times the tip was moved and given a text.
    int32_t GetToolTipChanges() const { return mToolTipChanges; }

protected:
    ~wndQuickPlay() override;

private:
    void SetupModePanel(const char* name, int32_t bits);
    void StartCurtain();
    void OnCurtainFinished();
    void UpdateToolTip();
    // Moves the tip to the index's place with the three texts, unless it
    // shows that index already.
    void ShowTip(int32_t index, const TString& title, const TString& value, const TString& line);
    // The tip index of the locked difficulty whose plate (or a word or the
    // mark on it) is under the pointer; kNoTip for none.
    int32_t LockedPlateUnderPointer() const;
    clsPanelModeGame* FindPanel(const char* name) const;

    int32_t mToolTipIndex = kNoTip;
    std::vector<TPoint> mToolTipPositions;
    int32_t mCurtainState = kOpening;
    std::unique_ptr<ScreenCurtain> mCurtain;
    // A curtain was drawn at the last frame.
    uint8_t mCurtainShown = 0;
    uint32_t mLastTime = 0;
    int32_t mToolTipChanges = 0;
};
