-- The options: full screen, mute and the two volumes. The sliders act at
-- once; OK stores the volumes.

ReadFile('scripts/common.lua')

local function VolumeSlider(name, x, y)
    return Slider { name = name, x = x, y = y, w = 300, h = 34, hslider = true,
                    railtop = 'gpx/ui/slider_rail_top.png', railmid = 'gpx/ui/slider_rail_mid.png',
                    railbot = 'gpx/ui/slider_rail_bottom.png',
                    sliderimage = 'gpx/ui/slider_knob_h.png',
                    sliderrollimage = 'gpx/ui/slider_knob_h_over.png' }
end

local left = kHAlignLeft + kVAlignCenter

-- The player's mute as the dialog shows it once built. A host learns the
-- change ("mute") before the game's own volume follows: what it keeps to
-- give back is the volume from before the mute.
local muted = false
function ToggleMute()
    muted = not muted
    SetState(kMute, muted)
    qvd_toggleSoundMute()
end

-- The dialog covers the screen: a veil over what lies behind, the panel
-- where the pause panel stands.
local px, py = 212, 184

MakeDialog {
    vlkOptionsDialog {
        name = 'dlgOptions', x = 0, y = 0, w = 1024, h = 768,
        Veil(),
        Bitmap { name = 'bmpPanel', image = 'gpx/ui/panel_600x400.png', x = px, y = py },
        Label('lblTitle', 'options_title', px + 20, py + 16, 560, 50, kTitleFont),
        Button { name = 'chkFullScreen', type = kToggle, graphics = kCheckBox, x = px + 60,
                 y = py + 90, command = function() qvd_toggleFullScreen() end },
        Label('lblFullScreen', 'options_full_screen', px + 104, py + 86, 200, 40, nil, left),
        Button { name = 'chkAudioMute', type = kToggle, graphics = kCheckBox, x = px + 330,
                 y = py + 90, command = function() ToggleMute() end },
        Label('lblMute', 'options_mute', px + 374, py + 86, 200, 40, nil, left),
        Label('lblSound', 'options_sound', px + 60, py + 160, 160, 40, nil, left),
        VolumeSlider('sliderSoundLevel', px + 230, py + 163),
        Label('lblMusic', 'options_music', px + 60, py + 230, 160, 40, nil, left),
        VolumeSlider('sliderMusicLevel', px + 230, py + 233),
        -- The only way out: Enter and Escape both press it (the sliders
        -- act at once, so there is nothing to undo).
        LabelledButton('btnOk', 'common_ok', px + 220, py + 320, false, {
            default = true, cancel = true,
            command = function()
                gfn_saveVolumeLevels()
                CloseWindow()
            end,
        }),
    },
}
muted = GetButtonToggleState('chkAudioMute')
