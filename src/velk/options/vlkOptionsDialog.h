#pragma once

#include "framework/ui/window/TWindow.h"

#include <memory>

class TSlider;
class TSound;
struct lua_State;

// The options dialog: its children "chkFullScreen" and "chkAudioMute"
// (toggle buttons) and "sliderSoundLevel" and "sliderMusicLevel" (sliders)
// start from the application's display mode and the stored audio settings.
// Moving a slider changes the volume at once; a press on a slider's rail
// pages its value a tenth toward the press, and the sound slider then plays
// the style's "sound" at the new volume. The script function
// "gfn_saveVolumeLevels", which the dialog defines while it lives, stores
// the two volumes (its OK button calls it). Any child may be missing.
class vlkOptionsDialog : public TWindow {
public:
    vlkOptionsDialog();

    const char* GetClassName() const override { return "vlkOptionsDialog"; }
    bool IsKindOf(TWindowClassId id) const override {
        return id == GetClassId() || TWindow::IsKindOf(id);
    }
    static TWindow* Create();
    static TWindowCreator GetCreator() { return &Create; }
    static TWindowClassId GetClassId() { return &Create; }

    void PostInit(TWindowStyle& style) override;
    // A slider's value change sets its volume; a page moves its value.
    bool OnMessage(TMessage* message) override;

    // Stores the sliders' volumes ("vlkSound", "vlkMusic") and makes the
    // music slider's value the music volume; a missing slider stores
    // nothing. No click or key is taken until they are in the file
    // (HoldInputUntilSaved), with the full screen and mute the dialog
    // stored as they changed.
    void SaveVolumeLevels();

    TSlider* GetSoundSlider() const { return mSoundSlider; }
    TSlider* GetMusicSlider() const { return mMusicSlider; }
    const std::shared_ptr<TSound>& GetPageSound() const { return mPageSound; }

protected:
    // Takes "gfn_saveVolumeLevels" away while it still calls this dialog.
    ~vlkOptionsDialog() override;

private:
    void RegisterSaveFunction();
    void UnregisterSaveFunction();

    // One page of a slider: a tenth of its length.
    static constexpr float kPageStep = 0.1f;

    // The slider of that name, when it is one of the two.
    TSlider* SliderNamed(const TString& name) const;

    TSlider* mSoundSlider = nullptr;
    TSlider* mMusicSlider = nullptr;
    // Played as the sound slider pages, in the group the sound slider sets:
    // the player hears the new volume.
    std::shared_ptr<TSound> mPageSound;
    // The state the script function was defined in.
    lua_State* mScriptState = nullptr;
};
