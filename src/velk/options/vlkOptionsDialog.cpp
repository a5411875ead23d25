/*
 * Runs the options dialog: PostInit finds the toggle buttons and sliders by name and loads them
 * from the application's display mode and the stored audio settings. OnMessage applies slider
 * moves to the asset map's group volumes at once and turns rail presses into paged values. The
 * stored settings change only when the script calls the save function. The constructor defines
 * that function in the game script's Lua state with the dialog boxed as its up-value, and the
 * destructor takes it away again.
 */
#include "velk/options/vlkOptionsDialog.h"

#include "framework/app/TApplication.h"
#include "framework/core/log/TLog.h"
#include "framework/script/engine/LuaApi.h"
#include "framework/script/engine/LuaState.h"
#include "framework/script/host/TScript.h"
#include "framework/script/message/TMessage.h"
#include "framework/sound/asset/TSound.h"
#include "framework/ui/widgets/TButton.h"
#include "framework/ui/widgets/TSlider.h"
#include "framework/ui/window/TWindowStyle.h"
#include "velk/assets/TGameAssetMap.h"
#include "velk/container/WindowVisibility.h"
#include "velk/globals/GameGlobals.h"
#include "velk/settings/vlkGameSettings.h"

#include <lua.h>

#include <cmath>
#include <new>

namespace {

const char* const kSaveFunction = "gfn_saveVolumeLevels";
constexpr int32_t kChildDepth = 2;

// "gfn_saveVolumeLevels": up-value 1 boxes the dialog.
int CallSaveVolumeLevels(lua_State* L) {
    // A null box finds no dialog and the call does nothing; either way the function hands no
    // values back to Lua.
    if (auto* dialog = static_cast<vlkOptionsDialog*>(LuaToPointerBox(L, lua_upvalueindex(1))))
        dialog->SaveVolumeLevels();
    return 0;
}

// A missing child gives null silently, but a child of that name with another class is logged, so a
// control of the wrong kind is reported rather than ignored.
TSlider* FindSlider(TWindow* dialog, const char* name) {
    TWindow* child = dialog->FindChild(TString(name), kChildDepth);
    if (!child)
        return nullptr;
    if (!child->IsKindOf(TSlider::GetClassId())) {
        LogPrintf("vlkOptionsDialog: '%s' is no slider", name);
        return nullptr;
    }
    return static_cast<TSlider*>(child);
}

} // namespace

vlkOptionsDialog::vlkOptionsDialog() {
    RegisterSaveFunction();
}

vlkOptionsDialog::~vlkOptionsDialog() {
    UnregisterSaveFunction();
}

// Nothrow allocation: if the allocation fails, the caller gets null rather than an exception.
TWindow* vlkOptionsDialog::Create() {
    return new (std::nothrow) vlkOptionsDialog;
}

// Without a game script or a state, nothing is defined and mScriptState stays null, which makes
// UnregisterSaveFunction return at once.
void vlkOptionsDialog::RegisterSaveFunction() {
    TScript* script = GetGameScript();
    lua_State* L = script ? script->GetState() : nullptr;
    if (!L)
        return;
    mScriptState = L;
    LuaSetGlobalClosure(L, kSaveFunction, CallSaveVolumeLevels, {this});
}

void vlkOptionsDialog::UnregisterSaveFunction() {
    // Only while the state is still the window script's, and only while
    // the global is still this dialog's (a later dialog may own it).
    TScript* script = GetGameScript();
    lua_State* L = mScriptState;
    if (!L || !script || script->GetState() != L)
        return;
    LuaClearGlobalClosure(L, kSaveFunction, CallSaveVolumeLevels, this);
}

void vlkOptionsDialog::PostInit(TWindowStyle& style) {
    TWindow::PostInit(style);
    TApplication* application = TApplication::Get();
    if (TButton* fullScreen = CastToButton(FindChild(TString("chkFullScreen"), kChildDepth))) {
        const bool full = application && application->IsFullScreen();
        fullScreen->SetToggleState(full);
        LogPrintf(full ? "Full screen" : "No Full screen");
    }
    if (TButton* mute = CastToButton(FindChild(TString("chkAudioMute"), kChildDepth)))
        mute->SetToggleState(gGameSettings && gGameSettings->GetAudioSetting(3) != 0);
    // Stored volumes are whole hundredths, so a stored 75 puts the slider at 0.75. The assignment
    // sits inside the condition, so the slider pointer is kept even when there are no settings.
    if ((mSoundSlider = FindSlider(this, "sliderSoundLevel")) && gGameSettings)
        mSoundSlider->SetValue(static_cast<float>(gGameSettings->GetAudioSetting(1) / 100.0));
    if ((mMusicSlider = FindSlider(this, "sliderMusicLevel")) && gGameSettings)
        mMusicSlider->SetValue(static_cast<float>(gGameSettings->GetAudioSetting(2) / 100.0));
    // The page sound is loaded only when there is a sound slider to page; an empty "sound" leaves
    // it null, and paging is then silent.
    const TString sound = style.GetString("sound");
    if (mSoundSlider && !sound.IsEmpty())
        mPageSound = TSound::Get(sound, true, TSound::kWidgetGroup);
}

TSlider* vlkOptionsDialog::SliderNamed(const TString& name) const {
    if (mSoundSlider && name == mSoundSlider->GetName())
        return mSoundSlider;
    if (mMusicSlider && name == mMusicSlider->GetName())
        return mMusicSlider;
    return nullptr;
}

bool vlkOptionsDialog::OnMessage(TMessage* message) {
    if (!message)
        return false;
    const int32_t type = message->GetType();
    if (type == TMessage::kSliderPageUp || type == TMessage::kSliderPageDown) {
        // A press before the knob (left of it, or above it) lowers the
        // value; after it, raises it. The value changes as a drag would
        // change it (the volume follows), in whole hundredths, as stored.
        TSlider* slider = SliderNamed(message->GetName());
        if (!slider)
            return false;
        // Page up subtracts the step. Example: 0.73 paged up gives round(63.0) / 100 = 0.63, and
        // the rounding keeps float drift from building up over many pages.
        const float step = type == TMessage::kSliderPageUp ? -kPageStep : kPageStep;
        slider->SetValue(std::round((slider->GetValue() + step) * 100.0f) / 100.0f);
        if (slider == mSoundSlider && mPageSound)
            mPageSound->Play(false);
        return true;
    }
    if (type != TMessage::kSliderValChanged)
        return false;
    // The sound slider's one value sets both groups 1 and 0; the music slider sets group 2 alone.
    if (message->GetName() == "sliderSoundLevel" && mSoundSlider) {
        if (gGameAssetMap) {
            gGameAssetMap->SetGroupVolume(1, mSoundSlider->GetValue());
            gGameAssetMap->SetGroupVolume(0, mSoundSlider->GetValue());
        }
        return true;
    }
    if (message->GetName() == "sliderMusicLevel" && mMusicSlider) {
        if (gGameAssetMap)
            gGameAssetMap->SetGroupVolume(2, mMusicSlider->GetValue());
        return true;
    }
    return false;
}

void vlkOptionsDialog::SaveVolumeLevels() {
    if (!gGameSettings) {
        LogPrintf("vlkOptionsDialog: no settings to store the volumes in");
        return;
    }
    if (mSoundSlider)
        gGameSettings->SetAudioSetting(1, static_cast<int>(mSoundSlider->GetValue() * 100.0f));
    if (mMusicSlider) {
        gGameSettings->SetAudioSetting(2, static_cast<int>(mMusicSlider->GetValue() * 100.0f));
        if (gGameAssetMap)
            gGameAssetMap->SetMusicVolume(mMusicSlider->GetValue());
    }
    // The options close on this: what they set is saved before the next
    // click or key is taken.
    gGameSettings->HoldInputUntilSaved("the options close");
}
